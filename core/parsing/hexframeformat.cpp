#include "core/parsing/hexframeformat.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace vtl {

namespace {

// A missing key gives the default; a number counts only when it is integral and
// within a billion, anything else (text, bool, null, fraction) is invalid.
struct IntSetting
{
    qint64 value = 0;
    bool valid = true;
};

IntSetting readIntSetting(const QJsonValue &v, qint64 defaultValue)
{
    if (v.isUndefined())
        return {defaultValue, true};
    if (!v.isDouble())
        return {defaultValue, false};
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 1e9)
        return {defaultValue, false};
    return {qint64(d), true};
}

IntSetting readIntSetting(const QJsonObject &object, const QString &key, qint64 defaultValue)
{
    return readIntSetting(object.value(key), defaultValue);
}

// Index of a stored label: a missing key is the first label, anything that is not one
// of the labels exactly is invalid (-1).
int readLabelIndex(const QJsonObject &object, const QString &key, const QStringList &labels)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined())
        return 0;
    if (!v.isString())
        return -1;
    return int(labels.indexOf(v.toString()));
}

bool sameLabel(const QJsonValue &v, const QString &label)
{
    return v.isString() && v.toString() == label;
}

} // namespace

qint64 HexFrameLayout::extraLength() const
{
    switch (lengthCovers) {
    case HexFrameFormat::CoversWholeFrame:
        return 0;
    case HexFrameFormat::CoversAfterLength:
        return lengthOffset + lengthSize;
    default:
        return lengthOffset + lengthSize + checksumSize + footerSize;
    }
}

std::optional<HexByteRange> HexFrameLayout::checksumRange(qint64 frameLength) const
{
    const qint64 end = frameLength - footerSize - checksumSize;
    if (checksumSize == 0 || end < checksumStart)
        return std::nullopt;
    return HexByteRange{checksumStart, end - checksumStart};
}

std::optional<HexByteRange> HexFrameLayout::lengthRange(qint64 frameLength) const
{
    if (lengthSize == 0 || frameLength < lengthOffset + lengthSize)
        return std::nullopt;
    const qint64 b = lengthOffset + lengthSize;
    switch (lengthCovers) {
    case HexFrameFormat::CoversData:
        if (frameLength < b + checksumSize + footerSize)
            return std::nullopt;
        return HexByteRange{b, frameLength - b - checksumSize - footerSize};
    case HexFrameFormat::CoversAfterLength:
        return HexByteRange{b, frameLength - b};
    case HexFrameFormat::CoversWholeFrame:
        return HexByteRange{0, frameLength};
    default:
        return std::nullopt;
    }
}

HexFrameLayout HexFrameFormat::layout() const
{
    HexFrameLayout l;
    l.headerSize = header.size();
    l.footerSize = footer.size();
    l.checksumSize = vtl::checksumSize(checksum);
    l.lengthOffset = lengthOffset;
    l.lengthSize = lengthOffset < 0 ? 0 : lengthSize;
    l.checksumStart = checksumStart;
    l.checksumKind = checksum;
    l.lengthCovers = lengthCovers;
    return l;
}

const QStringList &byteOrderNames()
{
    static const QStringList names{
        QStringLiteral(QT_TRANSLATE_NOOP("vtl", "大端(BE)")),
        QStringLiteral(QT_TRANSLATE_NOOP("vtl", "小端(LE)")),
    };
    return names;
}

const QStringList &lengthCoverOptions()
{
    static const QStringList names{
        QStringLiteral(QT_TRANSLATE_NOOP("vtl", "数据")),
        QStringLiteral(QT_TRANSLATE_NOOP("vtl", "长度字段之后")),
        QStringLiteral(QT_TRANSLATE_NOOP("vtl", "整帧")),
    };
    return names;
}

const QStringList &checksumNames()
{
    static const QStringList names{
        QStringLiteral(QT_TRANSLATE_NOOP("vtl", "无")),
        QStringLiteral(QT_TRANSLATE_NOOP("vtl", "和校验")),
        QStringLiteral(QT_TRANSLATE_NOOP("vtl", "异或")),
        QStringLiteral("CRC8"),
        QStringLiteral("CRC16-Modbus"),
        QStringLiteral("CRC16-CCITT"),
    };
    return names;
}

const QStringList &fieldDataTypeNames()
{
    static const QStringList names{
        QStringLiteral("uint8"),   QStringLiteral("int8"),    QStringLiteral("uint16"),
        QStringLiteral("int16"),   QStringLiteral("uint32"),  QStringLiteral("int32"),
        QStringLiteral("float32"), QStringLiteral("float64"), QStringLiteral("ASCII"),
        QStringLiteral("HEX"),
    };
    return names;
}

int checksumSize(int kind)
{
    switch (kind) {
    case HexFrameFormat::Sum:
    case HexFrameFormat::Xor:
    case HexFrameFormat::Crc8:
        return 1;
    case HexFrameFormat::Crc16Modbus:
    case HexFrameFormat::Crc16Ccitt:
        return 2;
    default:
        return 0;
    }
}

int fieldDataTypeSize(const QString &type)
{
    static const QHash<QString, int> sizes{
        {QStringLiteral("uint8"), 1},   {QStringLiteral("int8"), 1},
        {QStringLiteral("uint16"), 2},  {QStringLiteral("int16"), 2},
        {QStringLiteral("uint32"), 4},  {QStringLiteral("int32"), 4},
        {QStringLiteral("float32"), 4}, {QStringLiteral("float64"), 8},
    };
    return sizes.value(type, 0);
}

std::optional<QByteArray> readHexBytes(const QJsonObject &object, const QString &key,
                                       const QString &defaultText)
{
    const QJsonValue v = object.value(key);
    QString text;
    if (v.isUndefined())
        text = defaultText;
    else if (v.isString())
        text = v.toString();
    else
        return std::nullopt;
    text.removeIf([](QChar c) { return c.isSpace(); });
    // Tested before conversion so that a missing digit is never padded here.
    if (text.size() % 2 != 0)
        return std::nullopt;
    return hexToBytes(text);
}

bool hexRangesConflict(qint64 position1, const QByteArray &bytes1, qint64 position2,
                       const QByteArray &bytes2)
{
    const qint64 from = std::max(position1, position2);
    const qint64 to = std::min(position1 + bytes1.size(), position2 + bytes2.size());
    for (qint64 i = from; i < to; ++i) {
        if (bytes1.at(i - position1) != bytes2.at(i - position2))
            return true;
    }
    return false;
}

qint64 hexPrefixLength(const HexFrameFormat &format)
{
    qint64 n = format.header.size();
    if (!format.matchBytes.isEmpty())
        n = std::max<qint64>(n, qint64(format.matchOffset) + format.matchBytes.size());
    return n;
}

qint64 hexMinimumFrameLength(const HexFrameFormat &format)
{
    const qint64 lengthFieldEnd = format.hasLengthField() && format.fixedLength == 0
        ? qint64(format.lengthOffset) + format.lengthSize
        : 0;
    return format.footer.size() + checksumSize(format.checksum)
        + std::max(hexPrefixLength(format), lengthFieldEnd);
}

int matchFramePrefix(QByteArrayView view, const HexFrameFormat &format)
{
    const qsizetype h = std::min(view.size(), format.header.size());
    if (h > 0 && std::memcmp(view.data(), format.header.constData(), size_t(h)) != 0)
        return PrefixMismatch;
    if (!format.matchBytes.isEmpty()) {
        const qint64 from = std::max(format.matchOffset, 0);
        const qint64 to = std::min<qint64>(qint64(format.matchOffset) + format.matchBytes.size(),
                                           view.size());
        if (from < to
            && std::memcmp(view.data() + from,
                           format.matchBytes.constData() + (from - format.matchOffset),
                           size_t(to - from))
                != 0)
            return PrefixMismatch;
    }
    return view.size() < hexPrefixLength(format) ? PrefixPartial : PrefixComplete;
}

bool checkHexLengthAndChecksum(const QJsonObject &object, HexFrameFormat &format,
                               QString *error)
{
    auto fail = [error](const char *text) { return setError(error, translateText(text)); };
    const IntSetting lengthOffset = readIntSetting(object, QStringLiteral("lengthOffset"), -1);
    const IntSetting lengthSize = readIntSetting(object, QStringLiteral("lengthSize"), 1);
    const IntSetting fixedLength = readIntSetting(object, QStringLiteral("fixedLength"), 0);
    const IntSetting checksumStart = readIntSetting(object, QStringLiteral("checksumStart"), 0);

    if (fixedLength.valid && fixedLength.value > 0 && lengthOffset.valid && lengthOffset.value >= 0)
        return fail("固定帧长和长度字段只能选一个");

    const int lengthEndian = readLabelIndex(object, QStringLiteral("lengthEndian"), byteOrderNames());
    const int lengthCovers =
        readLabelIndex(object, QStringLiteral("lengthCovers"), lengthCoverOptions());
    if (!lengthOffset.valid || lengthOffset.value < -1 || !lengthSize.valid
        || (lengthSize.value != 1 && lengthSize.value != 2)
        || lengthOffset.value + lengthSize.value > 65536 || lengthEndian < 0 || lengthCovers < 0)
        return fail("HEX 长度字段设置无效");
    format.lengthOffset = int(lengthOffset.value);
    format.lengthSize = int(lengthSize.value);
    format.lengthLittleEndian = lengthEndian == 1;
    format.lengthCovers = lengthCovers;

    if (!fixedLength.valid || fixedLength.value < 0 || fixedLength.value > 65536)
        return fail("HEX 固定帧长无效");
    format.fixedLength = int(fixedLength.value);

    const int checksum = readLabelIndex(object, QStringLiteral("checksum"), checksumNames());
    const int checksumEndian =
        readLabelIndex(object, QStringLiteral("checksumEndian"), byteOrderNames());
    if (checksum < 0 || !checksumStart.valid || checksumStart.value < 0 || checksumEndian < 0)
        return fail("HEX 校验设置无效");
    format.checksum = checksum;
    format.checksumStart = int(checksumStart.value);
    format.checksumLittleEndian = checksumEndian == 1;
    return true;
}

std::optional<HexFrameFormat> readHexFrameFormat(const QJsonObject &object, QString *error)
{
    auto fail = [error](const QString &text) -> std::optional<HexFrameFormat> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    const std::optional<QByteArray> header =
        readHexBytes(object, QStringLiteral("header"), QStringLiteral("AA55"));
    const std::optional<QByteArray> footer =
        readHexBytes(object, QStringLiteral("footer"), QStringLiteral("55AA"));
    const IntSetting lengthOffset = readIntSetting(object, QStringLiteral("lengthOffset"), -1);
    const IntSetting fixedLength = readIntSetting(object, QStringLiteral("fixedLength"), 0);
    const IntSetting idleTimeout = readIntSetting(object, QStringLiteral("idleTimeout"), 0);
    const IntSetting maxFrameLength =
        readIntSetting(object, QStringLiteral("maxFrameLength"), 65536);

    if (footer && footer->isEmpty() && lengthOffset.valid && lengthOffset.value < 0
        && fixedLength.valid && fixedLength.value == 0 && idleTimeout.valid
        && idleTimeout.value == 0)
        return fail(translateText("HEX 帧需要帧尾、长度字段、固定帧长或空闲超时之一来分帧"));
    if (!header || !footer)
        return fail(translateText("HEX 帧头或帧尾不是十六进制"));

    HexFrameFormat format;
    format.header = *header;
    format.footer = *footer;
    QString lengthError;
    if (!checkHexLengthAndChecksum(object, format, &lengthError))
        return fail(lengthError);

    if (!maxFrameLength.valid || maxFrameLength.value < 1 || maxFrameLength.value > 65536
        || maxFrameLength.value < format.fixedLength)
        return fail(translateText("最大帧长须为 1–65536 字节，且不能小于固定帧长"));
    format.maxFrameLength = int(maxFrameLength.value);

    const std::optional<QByteArray> matchBytes =
        readHexBytes(object, QStringLiteral("matchBytes"), QString());
    const IntSetting matchOffset = readIntSetting(object, QStringLiteral("matchOffset"), 0);
    if (!matchBytes
        || (!matchBytes->isEmpty()
            && (!matchOffset.valid || matchOffset.value < 0 || matchOffset.value > 65535)))
        return fail(translateText("HEX 命令字位置或匹配值无效"));
    if (!matchBytes->isEmpty()) {
        format.matchBytes = *matchBytes;
        format.matchOffset = int(matchOffset.value);
        const qint64 available = format.fixedLength > 0 ? format.fixedLength : format.maxFrameLength;
        const qint64 needed = format.footer.size() + checksumSize(format.checksum) + hexPrefixLength(format);
        if (available < needed)
            return fail(translateText("HEX 命令字超出了帧的有效数据范围"));
        if (hexRangesConflict(0, format.header, format.matchOffset, format.matchBytes))
            return fail(translateText("HEX 命令字与帧头重叠且内容不同"));
    }

    if (!idleTimeout.valid || idleTimeout.value < 0 || idleTimeout.value > 60000)
        return fail(translateText("HEX 空闲超时无效"));
    format.idleTimeout = int(idleTimeout.value);

    if (format.maxFrameLength < hexMinimumFrameLength(format))
        return fail(translateText("最大帧长无法容纳当前帧格式"));

    const QJsonValue fields = object.value(QStringLiteral("fields"));
    if (!fields.isUndefined() && !fields.isNull() && !fields.isArray())
        return fail(translateText("无效 HEX 字段: %1").arg(QString()));
    const QJsonArray list = fields.toArray();
    for (const QJsonValue &element : list) {
        const QJsonArray a = element.toArray();
        const IntSetting offset = readIntSetting(a.at(1), 0);
        const IntSetting length = readIntSetting(a.at(2), 0);
        const QString type = a.at(3).isString() ? a.at(3).toString() : QString();
        const int width = fieldDataTypeSize(type);
        // The presence of the elements is checked by the count first.
        const bool ok = (a.size() == 4 || a.size() == 5) && offset.valid && length.valid
            && offset.value >= 0 && length.value >= 1 && fieldDataTypeNames().contains(type)
            && (width == 0 || width == length.value)
            && (a.size() == 4 || (a.at(4).isString() && byteOrderNames().contains(a.at(4).toString())));
        if (!ok)
            return fail(translateText("无效 HEX 字段: %1").arg(a.at(0).toVariant().toString()));
        HexField field;
        field.name = a.at(0).toVariant().toString();
        field.offset = int(offset.value);
        field.length = int(length.value);
        field.type = type;
        field.littleEndian = a.size() == 5 && sameLabel(a.at(4), byteOrderNames().at(1));
        format.fields.append(field);
    }
    return format;
}

} // namespace vtl
