#include "core/parsing/hextext.h"

namespace vtl {

std::optional<QByteArray> hexToBytes(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace())
            digits.append(c);
    }
    // Stored templates rely on a lone leading nibble becoming a whole byte.
    if (digits.size() % 2 != 0)
        digits.prepend(u'0');

    QByteArray out;
    out.reserve(digits.size() / 2);
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int hi = hexDigitValue(digits.at(i).unicode());
        const int lo = hexDigitValue(digits.at(i + 1).unicode());
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.append(char((hi << 4) | lo));
    }
    return out;
}

QByteArray hexToByteArray(const QString &text)
{
    return hexToBytes(text).value_or(QByteArray());
}

QString bytesToHex(const QByteArray &bytes, bool spaced)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * (spaced ? 3 : 2));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (spaced && i > 0)
            out.append(u' ');
        const auto b = uchar(bytes.at(i));
        out.append(QLatin1Char(digits[b >> 4]));
        out.append(QLatin1Char(digits[b & 0x0F]));
    }
    return out;
}

} // namespace vtl
