/*
 * Turns Modbus point maps into JSON and back, checks them against the addressing rules, and writes
 * them as JSON or CSV files. Loading runs from the file's bytes through a JSON document to
 * readModbusMap, which compares member types with a map this code wrote itself and then fills in
 * defaults. checkModbusMap holds the rules for values; validate reduces its list to one message,
 * and both save methods call validate before they write. Values that cannot be understood are kept
 * or made out of range while reading, so that the check can report them.
 */
#include "comm/modbus/modbusmap.h"

#include "comm/modbus/modbusenumtext.h"
#include "core/binding/valueconversion.h"
#include "core/command/modbusvalue.h"
#include "core/common/atomicfile.h"
#include "core/common/errortext.h"
#include "core/common/regularfile.h"
#include "core/i18n/translator.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <climits>
#include <cmath>
#include <vector>

namespace vtl {

namespace {

QString typeMessage(const QString &key) { return translateText("点表字段 %1 的类型无效").arg(key); }

// The device member that says the points follow their connection's slave.
const QString kSlaveFromConnection = QStringLiteral("slaveFromConnection");

// A present value that is not a whole 32-bit number reads as INT_MIN, which every range
// check refuses, so a wrong value is never mistaken for a default.
int readInt(const QJsonObject &object, const QString &key, int missing)
{
    const QJsonValue value = object.value(key);
    return value.isUndefined() ? missing : jsonWholeInt(value).value_or(INT_MIN);
}

// Falls back to the default for a wrong type too; that is tolerable because checkMapFieldTypes has
// already reported the member by then.
double readDouble(const QJsonObject &object, const QString &key, double missing)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : missing;
}

// The default stands in for an absent member only: one that is present but not a string reads as
// empty text.
QString readText(const QJsonObject &object, const QString &key, const QString &missing = QString())
{
    const QJsonValue value = object.value(key);
    return value.isUndefined() ? missing : value.toString();
}

// A known spelling becomes its full label. An unknown one is kept as written, so that
// checkModbusMap can refuse it and quote it in the message.
QString orderAsHeld(const QString &text)
{
    const QString label = normalizeRegisterOrder(text);
    return label.isEmpty() ? text : label;
}

bool isRegisterArea(const QString &area) { return area == u"hr" || area == u"ir"; }
bool isBitArea(const QString &area) { return area == u"co" || area == u"di"; }

// Registers a point occupies for the address and overlap rules.
int pointSpan(const ModbusMapPoint &point)
{
    // Only a point that takes whole registers has a width by data type; a single bit or a coil
    // counts as one. A count of 0 is passed on, and checkModbusMap reports it as a data type that
    // does not fit.
    if (isRegisterArea(point.area) && point.bit == -1)
        return CommandEncoder::modbusRegisterCount(point.dataType);
    return 1;
}

// Seventeen significant digits bring any finite double back exactly when read, at the price of
// longer text: 0.1 is written as 0.10000000000000001.
QString csvNumber(double value) { return QString::number(value, 'g', 17); }

// Quotes a field only when a comma, quote or line break would split it, and doubles the quotes
// inside: a,"b" becomes "a,""b""".
QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// An absent member arrives here as an undefined value and gives an empty cell, so toCsv can look
// up every column in every row without asking first.
QString csvCell(const QJsonValue &value)
{
    if (value.isDouble())
        return csvNumber(value.toDouble());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isString())
        return value.toString();
    return QString();
}

} // namespace

// The point's own order wins over the map's default. The result is empty when the text chosen is
// no known order; the default does not step in for a misspelt one.
QString ModbusMapPoint::registerOrder(const ModbusMap &map) const
{
    return normalizeRegisterOrder(regOrder.isEmpty() ? map.defaultRegOrder : regOrder);
}

bool ModbusMapPoint::followsConnection(const ModbusMap &map) const
{
    return map.slaveFromConnection || slaveFromConnection;
}

// Register 100 of area hr reads "HR 100 (0x0064)"; bit 3 of it reads "HR 100.3", without the
// hexadecimal form.
QString ModbusMapPoint::addressText() const
{
    QString text = area.toUpper() + u' ' + QString::number(address);
    if (bit < 0)
        return text + QStringLiteral(" (0x%1)").arg(address, 4, 16, QLatin1Char('0'));
    return text + u'.' + QString::number(bit);
}

// Unlike pointSpan this looks at the data type alone, so a bool counts as one register whatever
// its area or bit.
int modbusPointRegisterCount(const ModbusMapPoint &point)
{
    if (point.dataType == u"bool")
        return 1;
    return CommandEncoder::modbusRegisterCount(point.dataType);
}

QString modbusAccessText(ModbusMapPoint::Access access)
{
    switch (access) {
    case ModbusMapPoint::R:
        return QStringLiteral("R");
    case ModbusMapPoint::RW:
        return QStringLiteral("RW");
    case ModbusMapPoint::W:
        return QStringLiteral("W");
    }
    return QString();
}

// Case and outer spaces do not matter. No value means the text is unknown, which callers must keep
// apart from an absent member.
std::optional<ModbusMapPoint::Access> parseModbusAccess(const QString &text)
{
    const QString t = text.trimmed().toUpper();
    if (t == u"R" || t == u"RO" || t == u"只读")
        return ModbusMapPoint::R;
    if (t == u"RW" || t == u"R/W" || t == u"读写")
        return ModbusMapPoint::RW;
    if (t == u"W" || t == u"WO" || t == u"只写")
        return ModbusMapPoint::W;
    return std::nullopt;
}

// Maps the accepted spellings of a register order to its full label; empty text and unknown text
// both give an empty string, so a caller that must tell them apart has to look at its input.
QString normalizeRegisterOrder(const QString &text)
{
    // Every point of a map asks for its order: a label as it stands is answered at once.
    static const QStringList labels = CommandEncoder::registerOrderLabels();
    for (const QString &label : labels) {
        if (text == label)
            return label;
    }
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty())
        return QString();
    if (t == u"BE")
        return labels.at(0);
    if (t == u"LE")
        return labels.at(1);
    // A label has the shape NAME(CODE), and either part is enough on its own. There the bracket is
    // at 4 and the size is 10, so the inner part is the 10 - 4 - 2 = 4 characters from position 5.
    for (const QString &label : labels) {
        const QString upper = label.toUpper();
        const qsizetype open = upper.indexOf(u'(');
        const QString before = upper.left(open);
        const QString inside = upper.mid(open + 1, upper.size() - open - 2);
        if (t == upper || t == before || t == inside)
            return label;
    }
    return QString();
}

// Gives the short form that files carry, the part in brackets; normalizeRegisterOrder accepts it
// again on reading. An unknown order becomes empty text, so its original spelling is lost when an
// unchecked map is written.
QString modbusRegOrderText(const QString &order)
{
    const QString label = normalizeRegisterOrder(order);
    if (label.isEmpty())
        return QString();
    const qsizetype open = label.indexOf(u'(');
    return label.mid(open + 1, label.size() - open - 2);
}

// Compares only the members the reference has: absent ones pass, since the reader has defaults for
// them, and members unknown to the reference are ignored. An explicit null is a type of its own
// and fails.
bool checkMapFieldTypes(const QJsonObject &object, const QJsonObject &reference, QString *error)
{
    for (auto it = reference.constBegin(); it != reference.constEnd(); ++it) {
        const QJsonValue value = object.value(it.key());
        if (!value.isUndefined() && value.type() != it.value().type())
            return setError(error, typeMessage(it.key()));
    }
    return true;
}

// Its member names also serve as the column names of toCsv, and its value types as the reference
// for reading. Renaming a member or changing its type therefore alters both file formats.
QJsonObject modbusMapPointToJson(const ModbusMapPoint &point)
{
    QJsonObject o;
    o.insert(QStringLiteral("key"), point.key);
    o.insert(QStringLiteral("name"), point.name);
    o.insert(QStringLiteral("group"), point.group);
    o.insert(QStringLiteral("area"), point.area);
    o.insert(QStringLiteral("address"), point.address);
    o.insert(QStringLiteral("bit"), point.bit);
    o.insert(QStringLiteral("dataType"), point.dataType);
    o.insert(QStringLiteral("regOrder"), modbusRegOrderText(point.regOrder));
    o.insert(QStringLiteral("access"), modbusAccessText(point.access));
    o.insert(QStringLiteral("writeFunction"), point.writeFunction);
    o.insert(QStringLiteral("scale"), point.scale);
    o.insert(QStringLiteral("offset"), point.offset);
    o.insert(QStringLiteral("decimals"), point.decimals);
    o.insert(QStringLiteral("unit"), point.unit);
    o.insert(QStringLiteral("enumTable"), point.enumTable);
    o.insert(QStringLiteral("pollMs"), point.pollMs);
    o.insert(QStringLiteral("description"), point.description);
    // These limits have no number that could mean "not set", so an unset one is left out
    // altogether. readModbusMap checks their types by itself for that reason.
    if (point.defaultValue)
        o.insert(QStringLiteral("defaultValue"), *point.defaultValue);
    if (point.min)
        o.insert(QStringLiteral("min"), *point.min);
    if (point.max)
        o.insert(QStringLiteral("max"), *point.max);
    if (point.slaveFromConnection)
        o.insert(kSlaveFromConnection, true);
    return o;
}

// Checks nothing, so it can also write a default map, which readModbusMap uses as its pattern of
// member types.
QJsonObject writeModbusMap(const ModbusMap &map)
{
    QJsonObject device;
    device.insert(QStringLiteral("name"), map.name);
    device.insert(QStringLiteral("vendor"), map.vendor);
    device.insert(QStringLiteral("defaultSlave"), map.defaultSlave);
    device.insert(QStringLiteral("defaultRegOrder"), modbusRegOrderText(map.defaultRegOrder));
    device.insert(QStringLiteral("defaultPollMs"), map.defaultPollMs);
    device.insert(QStringLiteral("maxGapRegisters"), map.maxGapRegisters);
    if (map.slaveFromConnection)
        device.insert(kSlaveFromConnection, true);
    QJsonArray points;
    for (const ModbusMapPoint &point : map.points)
        points.append(modbusMapPointToJson(point));
    QJsonObject enums;
    for (auto it = map.enums.constBegin(); it != map.enums.constEnd(); ++it)
        enums.insert(it.key(), it.value());
    QJsonObject root;
    root.insert(QStringLiteral("schema"), kModbusMapSchema);
    root.insert(QStringLiteral("device"), device);
    root.insert(QStringLiteral("points"), points);
    root.insert(QStringLiteral("enums"), enums);
    return root;
}

// Works in two ways. Without an issue list the first problem ends the reading, and the finished
// map must also pass validate. With a list, problems of single points are collected and the points
// kept, and the caller has to run checkModbusMap, handing it the list. Problems in the root, the
// device or the enum tables end the reading either way.
std::optional<ModbusMap> readModbusMap(const QJsonObject &root, QString *error, QList<ModbusMapIssue> *issues)
{
    if (issues)
        issues->clear();
    ModbusMap map;
    const QJsonValue schema = root.value(QStringLiteral("schema"));
    // The points must be demanded here, because the type check below lets an absent member pass.
    if (!schema.isString() || schema.toString() != kModbusMapSchema || !root.value(QStringLiteral("points")).isArray()) {
        setError(error, translateText("无效的 Modbus 点表格式"));
        return std::nullopt;
    }
    const QJsonObject reference = writeModbusMap(ModbusMap());
    // Without a device member this is an empty object, and every device value takes its default.
    const QJsonObject device = root.value(QStringLiteral("device")).toObject();
    if (!checkMapFieldTypes(root, reference, error)
        || !checkMapFieldTypes(device, reference.value(QStringLiteral("device")).toObject(), error))
        return std::nullopt;

    map.name = readText(device, QStringLiteral("name"));
    map.vendor = readText(device, QStringLiteral("vendor"));
    map.defaultSlave = readInt(device, QStringLiteral("defaultSlave"), 1);
    map.defaultRegOrder = orderAsHeld(readText(device, QStringLiteral("defaultRegOrder"), map.defaultRegOrder));
    map.defaultPollMs = readInt(device, QStringLiteral("defaultPollMs"), 0);
    map.maxGapRegisters = readInt(device, QStringLiteral("maxGapRegisters"), 8);
    // writeModbusMap leaves this mark out when it is off, so the reference cannot vouch for its
    // type and it is checked by hand.
    const QJsonValue following = device.value(kSlaveFromConnection);
    if (!following.isUndefined() && !following.isBool()) {
        setError(error, typeMessage(kSlaveFromConnection));
        return std::nullopt;
    }
    map.slaveFromConnection = following.toBool(false);

    const QJsonObject enums = root.value(QStringLiteral("enums")).toObject();
    for (auto it = enums.constBegin(); it != enums.constEnd(); ++it) {
        // A table may be mapping text or an object of value and label pairs. The object
        // {"0":"Off","1":"On"} becomes the lines "0=Off" and "1=On", the form that
        // countEnumMappingRows checks later.
        if (it.value().isString()) {
            map.enums.insert(it.key(), it.value().toString());
            continue;
        }
        if (!it.value().isObject()) {
            setError(error, translateText("无效的枚举表 %1").arg(it.key()));
            return std::nullopt;
        }
        // QJsonObject keeps its members sorted by key, which is the order the lines take.
        const QJsonObject table = it.value().toObject();
        // The keys sort as text, not as numbers, so "10" comes before "2" in the lines.
        QStringList lines;
        for (auto row = table.constBegin(); row != table.constEnd(); ++row) {
            if (!row.value().isString()) {
                setError(error, translateText("无效的枚举表 %1").arg(it.key()));
                return std::nullopt;
            }
            lines.append(row.key() + u'=' + row.value().toString());
        }
        map.enums.insert(it.key(), lines.join(u'\n'));
    }

    ModbusMapPoint defaults;
    defaults.address = 0;
    const QJsonObject pointReference = modbusMapPointToJson(defaults);
    const QJsonArray points = root.value(QStringLiteral("points")).toArray();
    for (const QJsonValue &element : points) {
        // Each element adds exactly one point, even a faulty one, so this is both the element's
        // place in the array and the index of its point. Leaving out a bad element would shift the
        // index of every later issue.
        const qint64 index = map.points.size();
        // Sends the message to the list or to the error text and returns whether reading may go
        // on; each caller must return at once on false.
        const auto problem = [&](const QString &field, const QString &message) {
            if (issues)
                issues->append({index, field, message});
            else
                setError(error, message);
            return issues != nullptr;
        };
        const QJsonObject o = element.toObject();
        QString typeError;
        // When issues are collected, an element that is no object still goes through the code
        // below: o is then empty, so the point consists of defaults, and its issue keeps it out of
        // checkModbusMap.
        if (!element.isObject()) {
            if (!problem(QStringLiteral("points"), translateText("无效的 Modbus 点表格式")))
                return std::nullopt;
        } else if (!checkMapFieldTypes(o, pointReference, &typeError)) {
            if (!problem(QStringLiteral("points"), typeError))
                return std::nullopt;
        }

        ModbusMapPoint point;
        point.key = readText(o, QStringLiteral("key"));
        point.name = readText(o, QStringLiteral("name"));
        point.group = readText(o, QStringLiteral("group"));
        // Lower case matters, because the area tests compare exact text; "HR" in a file would
        // otherwise match no area.
        point.area = readText(o, QStringLiteral("area"), QStringLiteral("hr")).toLower();
        // An address has no sensible default: an absent one reads as -1, which the range check
        // refuses.
        point.address = readInt(o, QStringLiteral("address"), -1);
        point.bit = readInt(o, QStringLiteral("bit"), -1);
        // Without a data type, a coil or an hr point with bit 3 becomes bool, while an hr point
        // without a bit becomes uint16. The area and the bit must therefore be read before this.
        const bool boolDefault = isBitArea(point.area) || point.bit >= 0;
        point.dataType = readText(o, QStringLiteral("dataType"),
                                  boolDefault ? QStringLiteral("bool") : QStringLiteral("uint16"))
                             .toLower();
        point.regOrder = orderAsHeld(readText(o, QStringLiteral("regOrder")));
        const QJsonValue access = o.value(QStringLiteral("access"));
        if (!access.isUndefined()) {
            // An absent access keeps the point's default. One of the wrong type reads as empty
            // text here, so a collecting caller gets a second issue besides the one from the type
            // check.
            const std::optional<ModbusMapPoint::Access> parsed = parseModbusAccess(access.toString());
            if (parsed)
                point.access = *parsed;
            else if (!problem(QStringLiteral("access"), translateText("无效的 Modbus 访问权限")))
                return std::nullopt;
        }
        point.writeFunction = readInt(o, QStringLiteral("writeFunction"), 0);
        point.scale = readDouble(o, QStringLiteral("scale"), 1.0);
        point.offset = readDouble(o, QStringLiteral("offset"), 0.0);
        point.decimals = readInt(o, QStringLiteral("decimals"), -1);
        point.unit = readText(o, QStringLiteral("unit"));
        point.enumTable = readText(o, QStringLiteral("enumTable"));
        point.pollMs = readInt(o, QStringLiteral("pollMs"), 0);
        point.description = readText(o, QStringLiteral("description"));
        const std::pair<const char *, std::optional<double> ModbusMapPoint::*> limits[] = {
            {"defaultValue", &ModbusMapPoint::defaultValue},
            {"min", &ModbusMapPoint::min},
            {"max", &ModbusMapPoint::max},
        };
        // Unlike other members, these may be null, which counts as not set.
        for (const auto &limit : limits) {
            const QString key = QString::fromLatin1(limit.first);
            const QJsonValue value = o.value(key);
            if (value.isDouble())
                point.*limit.second = value.toDouble();
            else if (!value.isUndefined() && !value.isNull() && !problem(key, typeMessage(key)))
                return std::nullopt;
        }
        const QJsonValue follows = o.value(kSlaveFromConnection);
        if (follows.isBool())
            point.slaveFromConnection = follows.toBool();
        else if (!follows.isUndefined() && !problem(kSlaveFromConnection, typeMessage(kSlaveFromConnection)))
            return std::nullopt;
        map.points.append(point);
    }

    // A collecting caller gets the map unchecked, as a failed validate would withhold the very
    // points it wants to show.
    if (!issues && !map.validate(error))
        return std::nullopt;
    return map;
}

// The size limit applies while the file is read, before any parsing. In both ways of working, a
// file that cannot be read or parsed gives no map, only an error.
std::optional<ModbusMap> loadModbusMapFile(const QString &path, QString *error, QList<ModbusMapIssue> *issues)
{
    QString reason;
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxAssetFileBytes, &reason);
    if (!bytes) {
        setError(error, reason);
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        setError(error, parseError.errorString());
        return std::nullopt;
    }
    // A document whose top level is an array yields an empty object here and is refused for its
    // missing schema.
    return readModbusMap(document.object(), error, issues);
}

// The base directory matters for relative paths only, as QDir::filePath returns an absolute path
// unchanged. The reason for a failure is not passed on.
std::optional<ModbusMap> loadModbusMapRelative(const QString &baseDirectory, const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return loadModbusMapFile(QDir(baseDirectory).filePath(trimmed));
}

// Lists every broken rule rather than the first: prior issues, then those of the device and enum
// tables, then the points in order. An empty list means a valid map.
QList<ModbusMapIssue> checkModbusMap(const ModbusMap &map, const QList<ModbusMapIssue> &priorIssues)
{
    QList<ModbusMapIssue> issues = priorIssues;
    QSet<qint64> skipped;
    for (const ModbusMapIssue &issue : priorIssues)
        skipped.insert(issue.pointIndex);
    const auto deviceIssue = [&issues](const char *field, const QString &message) {
        issues.append({-1, QString::fromLatin1(field), message});
    };

    if (map.defaultSlave < 1 || map.defaultSlave > 247)
        deviceIssue("defaultSlave", translateText("从站地址必须在 1 到 247 之间"));
    if (normalizeRegisterOrder(map.defaultRegOrder).isEmpty())
        deviceIssue("defaultRegOrder", translateText("未知的 Modbus 寄存器序: %1").arg(map.defaultRegOrder));
    // Zero is allowed as a special value; 1 to 19 and negative numbers are refused.
    if (map.defaultPollMs != 0 && map.defaultPollMs < 20)
        deviceIssue("defaultPollMs", translateText("默认采集周期必须为 0 或至少 20 毫秒"));
    if (map.maxGapRegisters < 0 || map.maxGapRegisters > 120)
        deviceIssue("maxGapRegisters", translateText("最大寄存器间隔必须在 0 到 120 之间"));

    // Only the parser's message counts here, not the row count, since an empty table gives 0 rows
    // without being an error. The table's name must also be free of outer spaces, because points
    // refer to it by exact text.
    for (auto it = map.enums.constBegin(); it != map.enums.constEnd(); ++it) {
        QString parserMessage;
        countEnumMappingRows(it.value(), &parserMessage);
        if (it.key().isEmpty() || it.key() != it.key().trimmed() || !parserMessage.isEmpty())
            deviceIssue("enums", translateText("无效的枚举表 %1").arg(it.key()) + u' ' + parserMessage);
    }

    QSet<QString> keys;
    QSet<QString> names;
    keys.reserve(map.points.size());
    names.reserve(map.points.size());
    // The bits taken of every register of the four areas (only these can be taken).
    std::vector<quint16> occupied(4 * 65536, 0);
    // The four areas lie one after another in the table, 65536 entries each: address 10 of area co
    // is entry 2 * 65536 + 10 = 131082.
    const auto areaIndex = [](const QString &area) {
        return area == u"hr" ? 0 : area == u"ir" ? 1 : area == u"co" ? 2 : area == u"di" ? 3 : -1;
    };
    for (qsizetype index = 0; index < map.points.size(); ++index) {
        if (skipped.contains(index))
            continue;
        const ModbusMapPoint &p = map.points.at(index);
        const qsizetype before = issues.size();
        const auto pointIssue = [&](const QString &field, const QString &message) {
            issues.append({qint64(index), field, message});
        };
        const bool registerArea = isRegisterArea(p.area);
        const bool bitArea = isBitArea(p.area);
        const int span = pointSpan(p);

        const QString key = p.key.trimmed();
        const QString name = p.name.trimmed();
        // Keys and names are compared without outer spaces, so "a" and "a " clash. The later point
        // gets the issue and the earlier one stays valid.
        if (key.isEmpty() || keys.contains(key))
            pointIssue(QStringLiteral("key"), translateText("点表标识不能为空或重复"));
        if (name.isEmpty() || names.contains(name))
            pointIssue(QStringLiteral("name"), translateText("数据点名称不能为空或重复"));
        if (!registerArea && !bitArea)
            pointIssue(QStringLiteral("area"), translateText("无效的 Modbus 区域"));
        if (p.bit < -1 || p.bit > 15 || (p.bit >= 0 && !registerArea))
            pointIssue(QStringLiteral("bit"), translateText("只有寄存器可指定位号 0 到 15"));
        if ((bitArea && p.dataType != u"bool") || (p.bit >= 0 && p.dataType != u"bool")
            || (registerArea && p.bit == -1 && span == 0))
            pointIssue(QStringLiteral("dataType"), translateText("数据类型与 Modbus 区域或位号不匹配"));
        if (!p.regOrder.isEmpty() && normalizeRegisterOrder(p.regOrder).isEmpty())
            pointIssue(QStringLiteral("regOrder"), translateText("未知的 Modbus 寄存器序: %1").arg(p.regOrder));
        // The end of the range counts as well: two registers at 65534 end exactly at 65536 and
        // fit, at 65535 they do not. INT_MIN from a misread number fails the first test.
        const bool addressOk = p.address >= 0 && p.address <= 65535 && qint64(p.address) + span <= 65536;
        if (!addressOk)
            pointIssue(QStringLiteral("address"), translateText("寄存器地址或占用范围超出 0 到 65535"));
        const bool accessKnown = p.access == ModbusMapPoint::R || p.access == ModbusMapPoint::RW
                                 || p.access == ModbusMapPoint::W;
        if (!accessKnown)
            pointIssue(QStringLiteral("access"), translateText("无效的 Modbus 访问权限"));
        if ((p.area == u"ir" || p.area == u"di") && p.access != ModbusMapPoint::R)
            pointIssue(QStringLiteral("access"), translateText("输入寄存器和离散输入只允许读取"));
        // A write function of 0 is accepted without asking whether it fits.
        if (p.writeFunction != 0
            && !CommandEncoder::modbusFunctionFitsPoint(p.area, p.bit, p.dataType, p.writeFunction))
            pointIssue(QStringLiteral("writeFunction"), translateText("写入功能码与区域或寄存器宽度不匹配"));
        // NaN is not equal to 0, so the comparison alone would let it through.
        if (!std::isfinite(p.scale) || p.scale == 0.0)
            pointIssue(QStringLiteral("scale"), translateText("缩放系数必须为有限非零数值"));
        if (!std::isfinite(p.offset))
            pointIssue(QStringLiteral("offset"), translateText("偏移量必须为有限数值"));
        if (p.decimals < -1 || p.decimals > 6)
            pointIssue(QStringLiteral("decimals"), translateText("小数位数必须在 -1 到 6 之间"));
        if (p.pollMs < 0)
            pointIssue(QStringLiteral("pollMs"), translateText("采集周期不能为负数"));
        const std::pair<const char *, const std::optional<double> *> limits[] = {
            {"defaultValue", &p.defaultValue}, {"min", &p.min}, {"max", &p.max}};
        for (const auto &limit : limits) {
            // The pair holds a pointer to an optional: one star reaches the optional and tells
            // whether it is set, the second reaches its number.
            if (*limit.second && !std::isfinite(**limit.second))
                pointIssue(QString::fromLatin1(limit.first),
                           translateText("点表字段 %1 必须为有限数值").arg(QString::fromLatin1(limit.first)));
        }
        if (p.min && p.max && *p.min > *p.max)
            pointIssue(QStringLiteral("min"), translateText("最小值不能大于最大值"));
        if (!p.enumTable.isEmpty() && !map.enums.contains(p.enumTable))
            pointIssue(QStringLiteral("enumTable"), translateText("枚举表不存在：%1").arg(p.enumTable));

        // A whole register takes all sixteen bits and bit 3 only 0x0008, so points on different
        // bits share a register while a whole-register point clashes with each of them. The "& 15"
        // keeps the shift in range for a bad bit, which is sorted out only afterwards.
        const quint16 mask = p.bit == -1 ? quint16(0xFFFF) : quint16(1u << (p.bit & 15));
        const bool bitOk = p.bit >= -1 && p.bit <= 15;
        const int areaAt = areaIndex(p.area);
        // These conditions keep the index inside the table; a point that fails one already has its
        // own issue.
        if (addressOk && bitOk && areaAt >= 0) {
            const quint16 *taken = occupied.data() + areaAt * 65536;
            for (int a = p.address; a < p.address + span; ++a) {
                if (taken[a] & mask) {
                    pointIssue(QStringLiteral("address"), translateText("点表地址与其他数据点重叠"));
                    // One overlap issue per point is enough, however many of its registers are
                    // taken.
                    break;
                }
            }
        }

        // Only a point without any issue may be the partner of a later duplicate or overlap.
        if (issues.size() == before) {
            keys.insert(key);
            names.insert(name);
            // A point without issues has one of the four areas and an address range that fits, so
            // the conditions above need not be repeated. Loosening the area or address rules would
            // break that.
            quint16 *taken = occupied.data() + areaAt * 65536;
            for (int a = p.address; a < p.address + span; ++a)
                taken[a] |= mask;
        }
    }
    return issues;
}

// Reports the first issue only, which is one of the device or enum tables if there is any.
bool ModbusMap::validate(QString *error) const
{
    const QList<ModbusMapIssue> issues = checkModbusMap(*this);
    if (issues.isEmpty())
        return true;
    const ModbusMapIssue &first = issues.constFirst();
    if (first.pointIndex < 0 || first.pointIndex >= points.size())
        return setError(error, first.message);
    // Both texts go in through one arg call, so a point name that contains "%2" is not itself
    // replaced.
    return setError(error, translateText("数据点 %1 · %2").arg(points.at(first.pointIndex).name, first.message));
}

// An invalid map is refused before the file is touched, so an existing file at the path keeps its
// contents.
bool ModbusMap::saveJson(const QString &path, QString *error) const
{
    if (!validate(error))
        return false;
    return writeFileAtomically(path, QJsonDocument(writeModbusMap(*this)).toJson(QJsonDocument::Indented), error);
}

bool ModbusMap::saveCsv(const QString &path, QString *error) const
{
    if (!validate(error))
        return false;
    return writeFileAtomically(path, toCsv(), error);
}

// Writes one line per point, with the device values and enum tables on the first line only. It
// does not validate, so a direct caller may get lines for a faulty map.
QByteArray ModbusMap::toCsv() const
{
    // Each name is looked up in the row object as it stands. "name" is the point's, which is why
    // the device's goes under "deviceName".
    static const char *const columns[] = {
        "key",          "name",         "address",       "area",          "dataType",        "bit",
        "regOrder",     "scale",        "offset",        "unit",          "access",          "group",
        "defaultValue", "description",  "enumTable",     "writeFunction", "decimals",        "min",
        "max",          "pollMs",       "deviceName",    "vendor",        "defaultSlave",    "defaultRegOrder",
        "defaultPollMs", "maxGapRegisters", "enumDefinitions"};

    QStringList header;
    for (const char *column : columns)
        header.append(QString::fromLatin1(column));
    // Only a map whose points partly follow their connection needs the column of the marks;
    // every other map is written as it always was.
    bool marked = false;
    // When the whole map follows its connection, the marks of single points add nothing and the
    // column stays out.
    for (const ModbusMapPoint &point : points)
        marked = marked || (point.slaveFromConnection && !slaveFromConnection);
    if (marked)
        header.append(kSlaveFromConnection);
    QString text = header.join(u',') + QStringLiteral("\r\n");

    QList<QJsonObject> rows;
    for (const ModbusMapPoint &point : points)
        rows.append(modbusMapPointToJson(point));
    // The device values need a line to stand on, so a map without points gets one otherwise empty
    // line.
    if (rows.isEmpty())
        rows.append(QJsonObject());

    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows.at(i);
        // Written in hexadecimal so that the import reads it as a zero-based address,
        // whatever address base it is set to guess; a map without points has no address.
        if (row.contains(QStringLiteral("address"))) {
            // Address 100 becomes 0x0064. A negative one, possible in an unchecked map, is written
            // in decimal.
            const int address = row.value(QStringLiteral("address")).toInt();
            row.insert(QStringLiteral("address"),
                       address >= 0 ? QStringLiteral("0x%1").arg(address, 4, 16, QLatin1Char('0'))
                                    : QString::number(address));
        }
        if (i == 0) {
            row.insert(QStringLiteral("deviceName"), name);
            row.insert(QStringLiteral("vendor"), vendor);
            // An empty cell is a table that names no slave: the import takes the connection's.
            // A map without points keeps its number, which marks its one line as the device's.
            if (!slaveFromConnection || points.isEmpty())
                row.insert(QStringLiteral("defaultSlave"), defaultSlave);
            row.insert(QStringLiteral("defaultRegOrder"), modbusRegOrderText(defaultRegOrder));
            row.insert(QStringLiteral("defaultPollMs"), defaultPollMs);
            row.insert(QStringLiteral("maxGapRegisters"), maxGapRegisters);
            // All tables go into one cell as compact JSON. Its quotes and commas make csvField
            // quote the cell, so the line still splits correctly.
            if (!enums.isEmpty()) {
                QJsonObject tables;
                for (auto it = enums.constBegin(); it != enums.constEnd(); ++it)
                    tables.insert(it.key(), it.value());
                row.insert(QStringLiteral("enumDefinitions"),
                           QString::fromUtf8(QJsonDocument(tables).toJson(QJsonDocument::Compact)));
            }
        }
        QStringList cells;
        for (const char *column : columns)
            cells.append(csvField(csvCell(row.value(QLatin1String(column)))));
        // The cell comes last, as its heading does, and holds either "true" or nothing, so it
        // needs no quoting.
        if (marked)
            cells.append(csvCell(row.value(kSlaveFromConnection)));
        text += cells.join(u',') + QStringLiteral("\r\n");
    }
    // The leading bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding; without it, Chinese text may open garbled.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace vtl
