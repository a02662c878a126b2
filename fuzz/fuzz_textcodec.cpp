// Text codecs: arbitrary bytes decoded as UTF-8, GBK and ASCII, and the texts encoded back.
#include "fuzz/fuzzinput.h"

#include "core/parsing/textcodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtl;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    for (const QString &encoding : textEncodingNames())
        encodeText(decodeText(bytes, encoding), encoding);
    // A text that went once through UTF-8 or GBK survives the next round unchanged.
    for (const QString &encoding : {QStringLiteral("utf-8"), QStringLiteral("gbk")}) {
        const QString once = decodeText(encodeText(decodeText(bytes, encoding), encoding), encoding);
        if (decodeText(encodeText(once, encoding), encoding) != once)
            std::abort();
    }
    const QString gbk = decodeGbk(bytes);
    encodeGbk(gbk);
    hasNonAscii(gbk);
    QString error;
    encodeLine(decodeUtf8(bytes), QJsonObject{{QStringLiteral("encoding"), QStringLiteral("ascii")}}, &error);
    encodeLine(gbk, QJsonObject{{QStringLiteral("encoding"), QStringLiteral("gbk")}}, &error);
    return 0;
}
