#include "comm/modbus/modbusregisterimage.h"

#include "comm/modbus/modbusmap.h"
#include "comm/modbus/modbusslavesettings.h"
#include "core/command/modbusvalue.h"
#include "core/i18n/translator.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

const char *const kAreaCodes[4] = {"co", "di", "hr", "ir"};

QString areaCode(int index)
{
    return QString::fromLatin1(kAreaCodes[index]);
}

// "slaveHrStart" and so on.
QByteArray areaKey(int index, const char *suffix)
{
    QByteArray code(kAreaCodes[index]);
    code[0] = char(code.at(0) - 'a' + 'A');
    return QByteArray("slave") + code + suffix;
}

const ModbusSlaveArea *areaOf(const ModbusRegisterImage &image, const QString &area)
{
    const int index = modbusSlaveAreaIndex(area);
    return index < 0 ? nullptr : &image.areas[size_t(index)];
}

// Code point by code point, so that any Unicode decimal digit counts, those outside the
// BMP (two UTF-16 units each) too; none above 65535.
std::optional<int> readDigits(const QString &digits)
{
    int value = 0;
    for (const uint c : digits.toUcs4()) {
        const int digit = QChar::digitValue(char32_t(c));
        if (digit < 0)
            return std::nullopt;
        value = value * 10 + digit;
        if (value > 65535)
            return std::nullopt;
    }
    return value;
}

} // namespace

int modbusSlaveAreaIndex(const QString &area)
{
    for (int i = 0; i < 4; ++i) {
        if (area == QLatin1String(kAreaCodes[i]))
            return i;
    }
    return -1;
}

int modbusSlaveAreaReadFunction(const QString &area)
{
    return modbusSlaveAreaIndex(area) + 1;
}

QPair<int, int> modbusSlaveAreaRange(const ModbusRegisterImage &image, const QString &area)
{
    const ModbusSlaveArea *a = areaOf(image, area);
    return a ? qMakePair(int(a->start), int(a->count)) : qMakePair(0, 0);
}

bool modbusSlaveAreaContains(const ModbusRegisterImage &image, const QString &area, int address, int count)
{
    const ModbusSlaveArea *a = areaOf(image, area);
    if (!a || count < 1)
        return false;
    // 64-bit sums: an address near the int limit must not wrap into the area.
    return address >= a->start && qint64(address) + count <= qint64(a->start) + a->count;
}

quint16 modbusSlaveValue(const ModbusRegisterImage &image, const QString &area, int address)
{
    if (!modbusSlaveAreaContains(image, area, address, 1))
        return 0;
    const ModbusSlaveArea *a = areaOf(image, area);
    return a->values.value(address - a->start);
}

void modbusSlaveWriteValues(ModbusRegisterImage &image, const QString &area, int address,
                            const QList<quint16> &values)
{
    if (values.isEmpty() || !modbusSlaveAreaContains(image, area, address, int(values.size())))
        return;
    ModbusSlaveArea &a = image.areas[size_t(modbusSlaveAreaIndex(area))];
    for (qsizetype i = 0; i < values.size(); ++i)
        a.values[address - a.start + i] = values.at(i);
}

ModbusRegisterImage modbusRegisterImageFromCard(const QJsonObject &properties)
{
    ModbusSlaveAreaRanges ranges;
    for (int i = 0; i < 4; ++i) {
        // Clamped to int range here; parseSlaveInit clamps to the real limits.
        const qint64 start = modbusSlaveIntegerProperty(properties, areaKey(i, "Start").constData(), 0);
        const qint64 count = modbusSlaveIntegerProperty(properties, areaKey(i, "Count").constData(), 100);
        ranges.insert(areaCode(i), qMakePair(int(std::clamp<qint64>(start, -1, 70000)),
                                             int(std::clamp<qint64>(count, -1, 70000))));
    }
    return parseSlaveInit(ranges, properties.value(QLatin1String("slaveInit")).toString());
}

ModbusRegisterImage parseSlaveInit(const ModbusSlaveAreaRanges &ranges, const QString &text)
{
    ModbusRegisterImage image;
    for (int i = 0; i < 4; ++i) {
        const QPair<int, int> range = ranges.value(areaCode(i), qMakePair(0, 0));
        ModbusSlaveArea &area = image.areas[size_t(i)];
        area.start = std::clamp(range.first, 0, 65535);
        area.count = std::min({std::max(range.second, 0), kModbusSlaveMaxAreaCount, 65536 - area.start});
        area.values = QList<quint16>(area.count, 0);
    }

    static const QRegularExpression lineBreak(QStringLiteral(
        "\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{1C}\\x{1D}\\x{1E}\\x{85}\\x{2028}\\x{2029}]"));
    static const QRegularExpression linePattern(
        QStringLiteral("^\\s*(co|di|hr|ir)(\\d+)\\s*=\\s*(-?)(\\d+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QStringList lines = text.split(lineBreak);
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = linePattern.match(line);
        if (!m.hasMatch())
            continue;
        const QString area = m.captured(1).toLower();
        const std::optional<int> address = readDigits(m.captured(2));
        const std::optional<int> magnitude = readDigits(m.captured(4));
        if (!address || !magnitude)
            continue;
        const int value = m.captured(3).isEmpty() ? *magnitude : -*magnitude;
        if (!modbusSlaveAreaContains(image, area, *address, 1))
            continue;
        const bool bitArea = area == QLatin1String("co") || area == QLatin1String("di");
        if (bitArea ? (value != 0 && value != 1) : value < -32768)
            continue;
        modbusSlaveWriteValues(image, area, *address, {quint16(value)});
    }
    return image;
}

QString modbusSlaveInitText(const ModbusRegisterImage &image)
{
    QStringList lines;
    for (int i = 0; i < 4; ++i) {
        const ModbusSlaveArea &area = image.areas[size_t(i)];
        for (int k = 0; k < area.values.size(); ++k) {
            if (area.values.at(k) != 0)
                lines.append(QStringLiteral("%1%2=%3").arg(areaCode(i), QString::number(area.start + k),
                                                          QString::number(area.values.at(k))));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<QJsonObject> modbusSlavePropertiesFromMap(const ModbusMap &map, QString *warning)
{
    QJsonObject result;
    result.insert(QStringLiteral("modbusSlave"), map.defaultSlave);
    QStringList tooWide;
    QStringList lines;
    for (int i = 0; i < 4; ++i) {
        const QString code = areaCode(i);
        qint64 lowest = 65536;
        qint64 end = 0;
        QMap<int, quint16> defaults;
        for (const ModbusMapPoint &point : map.points) {
            if (point.area != code)
                continue;
            lowest = std::min<qint64>(lowest, point.address);
            end = std::max<qint64>(end, qint64(point.address) + modbusPointRegisterCount(point));
            if (!point.defaultValue)
                continue;
            const double value = *point.defaultValue;
            const bool plainInteger = point.scale == 1.0 && point.offset == 0.0
                && !point.dataType.startsWith(QLatin1String("float"), Qt::CaseInsensitive);
            const QString text = plainInteger ? QString::number(std::round(value), 'f', 0)
                                              : QString::number(value, 'g', 17);
            const bool isBool = point.dataType == QLatin1String("bool");
            const std::optional<QList<quint16>> registers = CommandEncoder::encodeModbusValue(
                text, isBool ? QStringLiteral("uint16") : point.dataType, point.registerOrder(map), nullptr,
                point.scale, point.offset);
            if (!registers || registers->isEmpty() || (isBool && registers->constFirst() > 1)) {
                if (warning)
                    *warning = translateText("%1 的默认值超出原始数据类型范围").arg(point.name);
                return std::nullopt;
            }
            if (point.bit >= 0) {
                // A bit past 15 falls out of the register, as on the device.
                const quint16 shifted = point.bit < 16 ? quint16(quint32(registers->constFirst()) << point.bit) : 0;
                defaults[point.address] = quint16(defaults.value(point.address, 0) | shifted);
            } else {
                for (int k = 0; k < registers->size(); ++k)
                    defaults[point.address + k] = registers->at(k);
            }
        }
        const qint64 span = end == 0 ? 0 : end - lowest;
        if (span > kModbusSlaveMaxAreaCount)
            tooWide.append(code.toUpper());
        result.insert(QString::fromLatin1(areaKey(i, "Start")), end == 0 ? 0 : int(lowest));
        result.insert(QString::fromLatin1(areaKey(i, "Count")), int(std::min<qint64>(span, kModbusSlaveMaxAreaCount)));
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
            lines.append(QStringLiteral("%1%2=%3").arg(code, QString::number(it.key()), QString::number(it.value())));
    }
    result.insert(QStringLiteral("slaveInit"), lines.join(QLatin1Char('\n')));
    if (warning) {
        *warning = tooWide.isEmpty()
            ? QString()
            : translateText("%1 的地址跨度超过 %2，仅前 %2 个地址可用")
                  .arg(tooWide.join(QStringLiteral(", ")), QString::number(kModbusSlaveMaxAreaCount));
    }
    return result;
}

Message modbusSlaveChangeMessage(const ModbusRegisterImage &image, int slave, const QString &area,
                                 const QList<int> &addresses)
{
    QSet<int> seen;
    QList<int> reported;
    for (const int a : addresses) {
        for (const qint64 n : {qint64(a) - 1, qint64(a), qint64(a) + 1}) {
            if (n < 0 || n > 65535 || seen.contains(int(n)) || !modbusSlaveAreaContains(image, area, int(n), 1))
                continue;
            seen.insert(int(n));
            reported.append(int(n));
        }
    }
    std::sort(reported.begin(), reported.end());
    Message message;
    message.set(QStringLiteral("slave"), qint64(slave));
    message.set(QStringLiteral("fc"), qint64(modbusSlaveAreaReadFunction(area)));
    for (const int a : std::as_const(reported))
        message.set(area + QString::number(a), qint64(modbusSlaveValue(image, area, a)));
    return message;
}

QList<Message> modbusSlaveSnapshotMessages(const ModbusRegisterImage &image, int slave)
{
    QList<Message> messages;
    for (int i = 0; i < 4; ++i) {
        const ModbusSlaveArea &area = image.areas[size_t(i)];
        if (area.count <= 0)
            continue;
        Message message;
        message.set(QStringLiteral("slave"), qint64(slave));
        message.set(QStringLiteral("fc"), qint64(i + 1));
        const QString code = areaCode(i);
        for (int k = 0; k < area.count; ++k)
            message.set(code + QString::number(area.start + k), qint64(area.values.value(k)));
        messages.append(message);
    }
    return messages;
}

} // namespace vtl
