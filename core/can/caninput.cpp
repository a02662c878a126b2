#include "core/can/caninput.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"

#include <QRegularExpression>

namespace vtl {

namespace {

constexpr int kMaxMultiFrameBytes = 4096;

QString frameInputError()
{
    return translateText("CAN 链路请按 ID#数据 格式输入");
}

} // namespace

std::optional<QByteArray> parseHexBytes(const QString &text)
{
    QByteArray nibbles;
    nibbles.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'.' || c.isSpace())
            continue;
        const int v = hexDigitValue(c.unicode());
        if (v < 0)
            return std::nullopt;
        nibbles.append(char(v));
    }
    if (nibbles.size() % 2 != 0)
        return std::nullopt;
    QByteArray out(nibbles.size() / 2, '\0');
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char((nibbles.at(2 * i) << 4) | nibbles.at(2 * i + 1));
    return out;
}

std::optional<CanFrame> parseCanLinkInput(const QString &text, QString *error, bool padFd,
                                          bool multiFrame)
{
    const QString trimmed = text.trimmed();
    const qsizetype hash = trimmed.indexOf(QLatin1Char('#'));
    if (hash <= 0) {
        setError(error, frameInputError());
        return std::nullopt;
    }
    const std::optional<CanId> id = parseCanId(trimmed.left(hash), error);
    if (!id)
        return std::nullopt;
    CanFrame frame;
    frame.id = id->id;
    frame.extended = id->extended;
    const QString rest = trimmed.mid(hash + 1);

    if (rest.startsWith(QLatin1Char('#'))) {
        const int flags = rest.size() >= 2 ? hexDigitValue(rest.at(1).unicode()) : -1;
        if (flags < 0) {
            setError(error, frameInputError());
            return std::nullopt;
        }
        const std::optional<QByteArray> data = parseHexBytes(rest.mid(2));
        if (!data) {
            setError(error, frameInputError());
            return std::nullopt;
        }
        if (!multiFrame && data->size() > 64) {
            setError(error, translateText("CAN FD 数据最多 64 字节"));
            return std::nullopt;
        }
        if (multiFrame && data->size() > kMaxMultiFrameBytes) {
            setError(error, translateText("CAN 多帧输入最多 4096 字节"));
            return std::nullopt;
        }
        frame.fd = true;
        frame.brs = (flags & 1) != 0;
        frame.data = *data;
        if (padFd && frame.data.size() <= 64)
            padToCanFdLength(frame.data);
        return frame;
    }

    if (rest.startsWith(QLatin1Char('R')) || rest.startsWith(QLatin1Char('r'))) {
        const QString lengthText = rest.mid(1).trimmed();
        int length = 0;
        if (!lengthText.isEmpty()) {
            bool digitsOnly = true;
            for (const QChar c : lengthText)
                digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
            bool ok = false;
            length = digitsOnly ? lengthText.toInt(&ok) : -1;
            if (!ok || length < 0 || length > 8) {
                setError(error, frameInputError());
                return std::nullopt;
            }
        }
        frame.remote = true;
        frame.data = QByteArray(length, '\0');
        return frame;
    }

    const std::optional<QByteArray> data = parseHexBytes(rest);
    if (!data) {
        setError(error, frameInputError());
        return std::nullopt;
    }
    if (!multiFrame && data->size() > 8) {
        setError(error, translateText("CAN 数据最多 8 字节，CAN FD 请用 ID##标志数据"));
        return std::nullopt;
    }
    if (multiFrame && data->size() > kMaxMultiFrameBytes) {
        setError(error, translateText("CAN 多帧输入最多 4096 字节"));
        return std::nullopt;
    }
    frame.data = *data;
    return frame;
}

CanSampleFrame parseCanSampleFrame(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(
        "^(\\S+)\\s+((?:\\[(?:ERR|FD|BRS|EXT|RTR|TP)\\]\\s*)*)\\[(\\d{1,4})\\]\\s*(.*)$"));
    CanSampleFrame result;
    const QString trimmed = text.trimmed();
    bool dataBearing = true;
    bool transport = false;
    int declared = -1;

    if (trimmed.contains(QLatin1Char('#'))) {
        QString error;
        const std::optional<CanFrame> frame = parseCanLinkInput(trimmed, &error, false, true);
        if (!frame) {
            result.error = error;
            return result;
        }
        result.id = CanId{frame->id, frame->extended};
        result.fd = frame->fd;
        result.data = frame->data;
        dataBearing = !frame->remote && !frame->error;
    } else {
        QString hexText = trimmed;
        const QRegularExpressionMatch m = shape.match(trimmed);
        if (m.hasMatch()) {
            QString error;
            std::optional<CanId> id = parseCanId(m.captured(1), &error);
            if (!id) {
                result.error = error;
                return result;
            }
            const QString marks = m.captured(2);
            if (marks.contains(QLatin1String("[EXT]")))
                id->extended = true;
            result.id = id;
            result.fd = marks.contains(QLatin1String("[FD]"));
            transport = marks.contains(QLatin1String("[TP]"));
            dataBearing = !marks.contains(QLatin1String("[RTR]"))
                          && !marks.contains(QLatin1String("[ERR]"));
            declared = m.captured(3).toInt();
            hexText = m.captured(4);
        }
        const std::optional<QByteArray> data = parseHexBytes(hexText);
        if (!data || data->size() > kMaxMultiFrameBytes) {
            result.error = translateText("请输入完整的 HEX 字节，最多 4096 字节");
            return result;
        }
        result.data = *data;
    }

    const int size = int(result.data.size());
    if (!dataBearing) {
        result.error = translateText("远程帧或错误帧没有可解析的数据");
    } else if (declared >= 0 && declared != size) {
        result.error = translateText("样例报文的字节数与标记不符");
    } else if (!result.id && !result.fd) {
        // bare bytes: accepted
    } else if (!result.fd) {
        if (!transport && size >= 9 && size <= 64)
            result.error = translateText("CAN 数据最多 8 字节，CAN FD 请用 ID##标志数据");
    } else if (transport) {
        // a reassembled FD payload may have any length
    } else if (size >= 65) {
        if (declared >= 0)
            result.error = translateText("CAN FD 数据最多 64 字节");
    } else if (!isValidCanFdLength(size)) {
        result.error = translateText("CAN FD 样例长度应为 0–8、12、16、20、24、32、48 或 64 字节");
    }
    return result;
}

} // namespace vtl
