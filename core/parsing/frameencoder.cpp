#include "core/parsing/frameencoder.h"

#include "core/i18n/translator.h"
#include "core/parsing/modbusframing.h"

#include <QJsonValue>
#include <cmath>

namespace vtl {

namespace {

quint8 crc8(QByteArrayView bytes)
{
    quint8 crc = 0;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x07) : quint8(crc << 1);
    }
    return crc;
}

quint16 crc16Ccitt(QByteArrayView bytes)
{
    quint16 crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= quint16(quint8(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// "maxFrameLength" as the encoder reads it: 0 (no limit) unless an integral number.
qint64 readMaxFrameLength(const QJsonObject &settings)
{
    const QJsonValue v = settings.value(QStringLiteral("maxFrameLength"));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 1e15)
        return 0;
    return qint64(d);
}

} // namespace

QByteArray fieldBytes(quint16 value, int width, bool littleEndian)
{
    if (width == 1)
        return QByteArray(1, char(value & 0xFF));
    QByteArray out(2, Qt::Uninitialized);
    out[littleEndian ? 0 : 1] = char(value & 0xFF);
    out[littleEndian ? 1 : 0] = char(value >> 8);
    return out;
}

quint16 computeChecksum(int kind, QByteArrayView bytes)
{
    switch (kind) {
    case HexFrameFormat::Sum: {
        quint8 sum = 0;
        for (char c : bytes)
            sum = quint8(sum + quint8(c));
        return sum;
    }
    case HexFrameFormat::Xor: {
        quint8 x = 0;
        for (char c : bytes)
            x ^= quint8(c);
        return x;
    }
    case HexFrameFormat::Crc8:
        return crc8(bytes);
    case HexFrameFormat::Crc16Modbus:
        return crc16ModbusValue(bytes.data(), bytes.size());
    case HexFrameFormat::Crc16Ccitt:
        return crc16Ccitt(bytes);
    default:
        return 0;
    }
}

quint64 readUnsignedBytes(const char *data, int count, bool littleEndian)
{
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | quint8(data[littleEndian ? count - 1 - i : i]);
    return value;
}

std::optional<QByteArray> encodeFrame(const QByteArray &payload, const QByteArray &header,
                                      const QByteArray &footer, const QJsonObject &settings,
                                      QString *error, HexFrameLayout *layout)
{
    auto fail = [error](const QString &text) -> std::optional<QByteArray> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    HexFrameFormat format;
    QString checkError;
    if (!checkHexLengthAndChecksum(settings, format, &checkError))
        return fail(checkError);
    format.header = header;
    format.footer = footer;
    const HexFrameLayout l = format.layout();

    QByteArray body = header + payload;
    const qint64 total = body.size() + l.lengthSize + l.checksumSize + l.footerSize;

    const qint64 maxLength = readMaxFrameLength(settings);
    if (maxLength > 0 && total > maxLength)
        return fail(translateText("组帧后为 %1 字节，超出最大帧长 %2").arg(total).arg(maxLength));
    if (format.fixedLength != 0 && total != format.fixedLength)
        return fail(translateText("组帧后为 %1 字节，固定帧长为 %2 字节")
                        .arg(total)
                        .arg(format.fixedLength));

    if (format.hasLengthField()) {
        if (l.lengthOffset < l.headerSize || l.lengthOffset > body.size())
            return fail(translateText("长度字段位置须在帧头之后、数据末尾以内"));
        const qint64 value = total - l.extraLength();
        const qint64 limit = l.lengthSize == 1 ? 0xFF : 0xFFFF;
        if (value < 0 || value > limit)
            return fail(translateText("长度 %1 超出 %2 字节字段的范围").arg(value).arg(l.lengthSize));
        body.insert(l.lengthOffset, fieldBytes(quint16(value), int(l.lengthSize), format.lengthLittleEndian));
    }

    if (l.checksumSize > 0) {
        if (l.checksumStart > body.size())
            return fail(translateText("校验起点超出了数据范围"));
        const quint16 sum = computeChecksum(format.checksum, QByteArrayView(body).sliced(l.checksumStart));
        body.append(fieldBytes(sum, int(l.checksumSize), format.checksumLittleEndian));
    }

    if (layout)
        *layout = l;
    body.append(footer);
    return body;
}

} // namespace vtl
