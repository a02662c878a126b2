// Point map files: reading with defaults and problems, the checks per rule, the JSON and
// CSV forms, and saving that never leaves a half-written or refused file behind.
#include "comm/modbus/modbusmap.h"
#include "comm/modbus/pointtableimport.h"
#include "core/common/atomicfile.h"
#include "maptesthelpers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace vtl;

// The data columns of checksEveryRule hold a QList of this type, and the list gets its meta type
// from that of its element.
Q_DECLARE_METATYPE(vtl::ModbusMapIssue)

namespace {

using maptest::describe;
using maptest::kDataDir;

// Text that does not parse, or whose top level is no object, gives an empty object here. A slip in
// a test literal therefore shows up as a document the reader refuses, not as a parse error.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Takes the optional members, such as device and enums, from extra. The schema and the points are
// inserted last, so they win over members of the same name in extra.
QJsonObject document(const QJsonArray &points, const QJsonObject &extra = {})
{
    QJsonObject root = extra;
    root.insert(QStringLiteral("schema"), QStringLiteral("vantelo.modbus-map/v1"));
    root.insert(QStringLiteral("points"), points);
    return root;
}

// The shared valid map of the CSV, save, load and following tests. Its CSV bytes are fixed by
// map_golden.csv, so a changed field here needs that file changed too. The points do not overlap:
// a float32 on registers 100 and 101, coil 5 in an area of its own, and bit 3 of register 7.
ModbusMap goldenMap()
{
    ModbusMap map;
    map.name = QStringLiteral("Boiler, line 2");
    map.vendor = QStringLiteral("ACME");
    map.defaultSlave = 3;
    // Held as the full label. The short text CD AB is what goes into the JSON form.
    map.defaultRegOrder = QStringLiteral("小端(CD AB)");
    map.defaultPollMs = 500;
    map.maxGapRegisters = 4;
    map.enums.insert(QStringLiteral("run"), QStringLiteral("0=停止\n1=运行"));

    ModbusMapPoint t;
    t.key = QStringLiteral("t1");
    t.name = QStringLiteral("温度");
    t.group = QStringLiteral("G");
    t.address = 100;
    t.dataType = QStringLiteral("float32");
    t.scale = 0.1;
    t.offset = -40;
    t.decimals = 1;
    t.unit = QStringLiteral("°C");
    // The quotes here, the commas in the map's name and in "Pump, main", and the line break in the
    // description of b3 are the characters that make a CSV writer quote a cell.
    t.description = QStringLiteral("say \"hi\"");
    t.min = -40;
    t.max = 125;

    ModbusMapPoint run;
    run.key = QStringLiteral("run");
    run.name = QStringLiteral("Pump, main");
    run.area = QStringLiteral("co");
    run.address = 5;
    run.dataType = QStringLiteral("bool");
    run.access = ModbusMapPoint::RW;
    // Modbus function 5 writes a single coil, function 6 a single register; that is why this coil
    // has 5 and the register point b3 has 6.
    run.writeFunction = 5;
    run.enumTable = QStringLiteral("run");
    // The default value is optional, so 0 is a value that was set and differs from having none.
    run.defaultValue = 0;

    ModbusMapPoint b3;
    b3.key = QStringLiteral("b3");
    b3.name = QStringLiteral("Bit3");
    b3.address = 7;
    b3.bit = 3;
    b3.dataType = QStringLiteral("bool");
    // Names an order of its own, unlike the first point, so the golden map covers both a point
    // that leaves the order to the map and one that overrides it.
    b3.regOrder = QStringLiteral("小端字节交换(DC BA)");
    b3.access = ModbusMapPoint::W;
    b3.writeFunction = 6;
    b3.description = QStringLiteral("line1\nline2");

    map.points = {t, run, b3};
    return map;
}

} // namespace

// QTest runs the private slots in the order declared, and a slot ending in _data fills the table
// for the slot named without that ending. The slots share no state: those that write files work in
// a QTemporaryDir of their own, and those that change the golden map change a copy.
class TestModbusMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checksEveryRule_data();
    void checksEveryRule();
    void checksWhatOnlyCodeCanHold();
    void skipsPointsWithPriorIssues();
    void refusesBadDocuments_data();
    void refusesBadDocuments();
    void readsDefaults();
    void readsPointDefaults();
    void readsRegisterOrders_data();
    void readsRegisterOrders();
    void readsAccess();
    void readsLimits();
    void readsEnumObjects();
    void collectsPointProblems();
    void convertsTexts();
    void writesCsvGoldenBytes();
    void writesCsvWithoutPoints();
    void keepsPointsFollowingTheConnection_data();
    void keepsPointsFollowingTheConnection();
    void savesAndLoadsJson();
    void refusedSaveLeavesOldFile();
    void failedSaveReportsFileError();
    void loadsFiles();
};

// Builds one row per case of map_check_cases.json. A case has a name, its points, optionally
// device and enums, and the issues expected from the checks, so a new rule can be covered by
// adding a case to the data file.
void TestModbusMap::checksEveryRule_data()
{
    QTest::addColumn<QJsonObject>("root");
    QTest::addColumn<QList<ModbusMapIssue>>("expected");

    const QJsonArray cases = QJsonDocument::fromJson(maptest::readBytes(kDataDir + QStringLiteral("map_check_cases.json"))).array();
    // Content that is no JSON array ends up as an empty array. Stopping here tells that apart from
    // a test that has no cases.
    QVERIFY(!cases.isEmpty());
    for (const QJsonValue &value : cases) {
        const QJsonObject c = value.toObject();
        QJsonObject extra;
        // Copied only when the case has it, so the other cases are read with the defaults that
        // apply when device or enums is absent.
        if (c.contains(QStringLiteral("device")))
            extra.insert(QStringLiteral("device"), c.value(QStringLiteral("device")));
        if (c.contains(QStringLiteral("enums")))
            extra.insert(QStringLiteral("enums"), c.value(QStringLiteral("enums")));
        QList<ModbusMapIssue> expected;
        for (const QJsonValue &issue : c.value(QStringLiteral("issues")).toArray()) {
            const QJsonArray a = issue.toArray();
            // An issue is written in the data file as an array of three: point index, field,
            // message. The order must match the member order of ModbusMapIssue, since the braces
            // fill the members by position.
            expected.append({a.at(0).toInteger(), a.at(1).toString(), a.at(2).toString()});
        }
        QTest::newRow(qPrintable(c.value(QStringLiteral("name")).toString()))
            << document(c.value(QStringLiteral("points")).toArray(), extra) << expected;
    }
}

// Runs each case along three paths that must agree: the list from checkModbusMap, the yes or no of
// validate, and the reader called without an issue list.
void TestModbusMap::checksEveryRule()
{
    QFETCH(QJsonObject, root);
    QFETCH(QList<ModbusMapIssue>, expected);
    QString error;
    QList<ModbusMapIssue> readIssues;
    const auto map = readModbusMap(root, &error, &readIssues);
    QVERIFY2(map, qPrintable(error));
    // A case must be readable without a problem. Otherwise an issue raised by the reader, such as
    // a wrong type, could be mistaken for the work of the checks.
    QVERIFY2(readIssues.isEmpty(), qPrintable(describe(readIssues)));
    const QList<ModbusMapIssue> issues = checkModbusMap(*map);
    // Compared as one text, so the order of the issues counts as well as their content, and a
    // failure prints both lists in readable form.
    QCOMPARE(describe(issues), describe(expected));
    QCOMPARE(map->validate(), expected.isEmpty());
    // Without an issue list the reader runs the same checks and stops at the first problem.
    QCOMPARE(readModbusMap(root).has_value(), expected.isEmpty());
}

// Covers values that a JSON document cannot bring in: JSON has no NaN or infinity, and the reader
// turns an unknown access text into R. The map is valid before the first change, so the issues
// seen later come from the changes alone.
void TestModbusMap::checksWhatOnlyCodeCanHold()
{
    ModbusMapPoint p;
    p.key = QStringLiteral("a");
    p.name = QStringLiteral("A");
    p.address = 0;
    ModbusMap map;
    map.points = {p};
    QVERIFY(map.validate());

    // A cast value that is none of the enumerators. Code can produce it, so the checks must not
    // assume that access is R, W or RW.
    map.points[0].access = ModbusMapPoint::Access(7);
    QCOMPARE(describe(checkModbusMap(map)), QStringLiteral("[0 access 无效的 Modbus 访问权限]"));
    // Put back first, so that the access issue does not appear in the next expected list.
    map.points[0].access = ModbusMapPoint::R;
    map.points[0].scale = std::nan("");
    map.points[0].offset = HUGE_VAL;
    map.points[0].defaultValue = std::nan("");
    map.points[0].max = -HUGE_VAL;
    // Four problems on one point give four issues, so the checks go on after the first one. The
    // scale has a message of its own because it must also differ from zero; offset, default value
    // and limits need only be finite.
    QCOMPARE(describe(checkModbusMap(map)),
             QStringLiteral("[0 scale 缩放系数必须为有限非零数值] [0 offset 偏移量必须为有限数值] "
                            "[0 defaultValue 点表字段 defaultValue 必须为有限数值] [0 max 点表字段 max 必须为有限数值]"));
}

// Callers that already found problems while reading pass them on as prior issues. The checks
// return those first and leave out the points they name, so that one bad cell does not cause a
// second message about the same point.
void TestModbusMap::skipsPointsWithPriorIssues()
{
    QList<ModbusMapIssue> issues;
    // With an issue list the reader returns the map although points 0 and 1 share key and address
    // and point 2 has a scale of 0. It leaves such findings to checkModbusMap.
    const auto listed = readModbusMap(
        document(QJsonDocument::fromJson(R"([{"key": "a", "name": "A", "address": 5},
                                             {"key": "a", "name": "A", "address": 5},
                                             {"key": "b", "name": "B", "address": 9, "scale": 0}])")
                     .array()),
        nullptr, &issues);
    QVERIFY(listed);
    // Field and message are arbitrary here: the index is what names the point to skip, and the two
    // issues must come back unchanged with nothing added.
    const QList<ModbusMapIssue> prior = {{0, QStringLiteral("points"), QStringLiteral("x")},
                                         {2, QStringLiteral("points"), QStringLiteral("y")}};
    // Point 0 is skipped, so point 1 is neither a duplicate nor an overlap; point 2 is skipped.
    QCOMPARE(describe(checkModbusMap(*listed, prior)), describe(prior));
}

// Each row gives a document and the exact message that refuses it. The rows go from the outer form
// over the types of device, enums and point members to documents that read well but fail the
// checks.
void TestModbusMap::refusesBadDocuments_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    const QString format = QStringLiteral("无效的 Modbus 点表格式");
    // The schema is compared exactly: neither another case nor a trailing blank is forgiven,
    // although the reader is lenient about both in values such as a register order.
    QTest::newRow("schema in another case") << QByteArray(R"({"schema": "Vantelo.modbus-map/v1", "points": []})") << format;
    QTest::newRow("schema with trailing blank") << QByteArray(R"({"schema": "vantelo.modbus-map/v1 ", "points": []})") << format;
    QTest::newRow("schema missing") << QByteArray(R"({"points": []})") << format;
    QTest::newRow("points missing") << QByteArray(R"({"schema": "vantelo.modbus-map/v1"})") << format;
    QTest::newRow("points an object") << QByteArray(R"({"schema": "vantelo.modbus-map/v1", "points": {}})") << format;
    // QJsonDocument gives an empty object for an array, so what the reader gets here is an object
    // with neither schema nor points.
    QTest::newRow("not an object") << QByteArray(R"([1, 2])") << format;
    QTest::newRow("device an array") << QByteArray(R"({"schema": "vantelo.modbus-map/v1", "points": [], "device": []})")
                                     << QStringLiteral("点表字段 device 的类型无效");
    QTest::newRow("enums a string") << QByteArray(R"({"schema": "vantelo.modbus-map/v1", "points": [], "enums": "x"})")
                                    << QStringLiteral("点表字段 enums 的类型无效");
    // Numbers in text are not converted: "1" is refused where 1 would be read. The message names
    // the member and not the device object around it.
    QTest::newRow("slave as text")
        << QByteArray(R"({"schema": "vantelo.modbus-map/v1", "points": [], "device": {"defaultSlave": "1"}})")
        << QStringLiteral("点表字段 defaultSlave 的类型无效");
    QTest::newRow("following the connection as text")
        << QByteArray(R"({"schema": "vantelo.modbus-map/v1", "points": [], "device": {"slaveFromConnection": "yes"}})")
        << QStringLiteral("点表字段 slaveFromConnection 的类型无效");
    // The number 1 does not stand for true. The flag must be a JSON boolean on a point just as on
    // the device.
    QTest::newRow("a point following the connection as text")
        << QByteArray(R"({"schema": "vantelo.modbus-map/v1",
                          "points": [{"key": "a", "name": "A", "address": 5, "slaveFromConnection": 1}]})")
        << QStringLiteral("点表字段 slaveFromConnection 的类型无效");
    // A null is not the same as an absent name: without the member the default applies, with null
    // the type is wrong. The limits of a point differ, since readsLimits shows null read as no
    // limit.
    QTest::newRow("device name null")
        << QByteArray(R"({"schema": "vantelo.modbus-map/v1", "points": [], "device": {"name": null}})")
        << QStringLiteral("点表字段 name 的类型无效");
    // An enum table may be a text of rows or an object whose values are texts. This row is
    // neither, and the next one is an object with a number as value. Both are reported by the
    // table's key.
    QTest::newRow("enum table a number")
        << QByteArray(R"({"schema": "vantelo.modbus-map/v1", "points": [], "enums": {"t": 1}})")
        << QStringLiteral("无效的枚举表 t");
    QTest::newRow("enum table with a number row")
        << QByteArray(R"({"schema": "vantelo.modbus-map/v1", "points": [], "enums": {"t": {"1": 2}}})")
        << QStringLiteral("无效的枚举表 t");
    QTest::newRow("point not an object")
        << QByteArray(R"({"schema": "vantelo.modbus-map/v1", "points": [5]})") << format;
    QTest::newRow("point address as text")
        << QByteArray(R"({"schema": "vantelo.modbus-map/v1", "points": [{"key": "a", "name": "A", "address": "5"}]})")
        << QStringLiteral("点表字段 address 的类型无效");
    // The type is right and the value is not, so the refusal comes from the checks. Their message
    // is put behind the name of the point, while the type problems above come without such a
    // prefix.
    QTest::newRow("point fails the checks")
        << QByteArray(R"({"schema": "vantelo.modbus-map/v1", "points": [{"key": "a", "name": "泵 1", "address": -3}]})")
        << QStringLiteral("数据点 泵 1 · 寄存器地址或占用范围超出 0 到 65535");
    // A problem of the device belongs to no point, so its message has no prefix. The value 200
    // lies above the upper bound of 120.
    QTest::newRow("device fails the checks")
        << QByteArray(R"({"schema": "vantelo.modbus-map/v1", "points": [], "device": {"maxGapRegisters": 200}})")
        << QStringLiteral("最大寄存器间隔必须在 0 到 120 之间");
}

// Calls the reader without an issue list, which makes any problem refuse the whole document and
// puts its message into the error.
void TestModbusMap::refusesBadDocuments()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    QString error;
    QVERIFY(!readModbusMap(QJsonDocument::fromJson(json).object(), &error));
    QCOMPARE(error, message);
}

// A document with neither device nor enums and with no points is valid, and these are the values
// it is read with. Other code may rely on them, so a changed default changes what existing files
// mean.
void TestModbusMap::readsDefaults()
{
    const auto map = readModbusMap(document({}));
    QVERIFY(map);
    QCOMPARE(map->defaultSlave, 1);
    QCOMPARE(map->defaultRegOrder, QStringLiteral("大端(AB CD)"));
    QCOMPARE(map->defaultPollMs, 0);
    QCOMPARE(map->maxGapRegisters, 8);
    QVERIFY(map->points.isEmpty());
    QVERIFY(map->enums.isEmpty());
    const QJsonObject written = writeModbusMap(*map);
    // In memory the order is the full label, in the file only the text between the parentheses:
    // 大端(AB CD) is written as AB CD.
    QCOMPARE(written.value(QStringLiteral("device")).toObject().value(QStringLiteral("defaultRegOrder")).toString(),
             QStringLiteral("AB CD"));
    QCOMPARE(written.value(QStringLiteral("schema")).toString(), QStringLiteral("vantelo.modbus-map/v1"));
}

// None of these points has a key or a name, which the checks would refuse. The issue list keeps
// the read going, so the defaults can be looked at.
void TestModbusMap::readsPointDefaults()
{
    QList<ModbusMapIssue> issues;
    const auto map = readModbusMap(
        document(QJsonDocument::fromJson(R"([{"area": "CO", "address": 3}, {"address": 3, "bit": 2}, {"address": 3},
                                             {"dataType": "FLOAT32"}])")
                     .array()),
        nullptr, &issues);
    QVERIFY(map);
    QCOMPARE(map->points[0].area, QStringLiteral("co"));
    // Without a dataType the type follows from the place: a coil is a bool, a register with a bit
    // number is a bool, and a whole register is a uint16. Area and type are lower-cased on
    // reading, so CO is held as co and FLOAT32 as float32.
    QCOMPARE(map->points[0].dataType, QStringLiteral("bool"));
    QCOMPARE(map->points[0].bit, -1);
    QCOMPARE(map->points[1].dataType, QStringLiteral("bool"));
    QCOMPARE(map->points[2].dataType, QStringLiteral("uint16"));
    QCOMPARE(map->points[2].access, ModbusMapPoint::R);
    QCOMPARE(map->points[2].scale, 1.0);
    QCOMPARE(map->points[2].decimals, -1);
    QCOMPARE(map->points[3].dataType, QStringLiteral("float32"));
    // An absent address is held as -1, because 0 is a valid address. The checks refuse -1 as
    // outside 0 to 65535, so a forgotten address cannot pass as register 0.
    QCOMPARE(map->points[3].address, -1);
    QVERIFY(!map->points[3].min);
}

// Three forms of one order: as a document gives it, as the map holds it, and as it is written
// back. Case and surrounding blanks do not matter, and LE and BE are accepted as short names for
// the two plain orders.
void TestModbusMap::readsRegisterOrders_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("written");
    QTest::newRow("lower-case inner text") << "cd ab" << "小端(CD AB)" << "CD AB";
    QTest::newRow("part before the parenthesis") << "小端" << "小端(CD AB)" << "CD AB";
    QTest::newRow("LE") << "LE" << "小端(CD AB)" << "CD AB";
    QTest::newRow("be with blanks") << " be " << "大端(AB CD)" << "AB CD";
    QTest::newRow("whole label") << "大端字节交换(BA DC)" << "大端字节交换(BA DC)" << "BA DC";
    QTest::newRow("byte-swapped little") << "小端字节交换" << "小端字节交换(DC BA)" << "DC BA";
    // An unknown order is held exactly as read but has no short text, so nothing of it remains in
    // the written form.
    QTest::newRow("unknown kept as read") << "XY" << "XY" << "";
}

void TestModbusMap::readsRegisterOrders()
{
    QFETCH(QString, order);
    QFETCH(QString, held);
    QFETCH(QString, written);
    QJsonObject point{{"key", "a"}, {"name", "A"}, {"address", 0}, {"regOrder", order}};
    QList<ModbusMapIssue> issues;
    const auto map = readModbusMap(document({point}), nullptr, &issues);
    QVERIFY(map);
    QCOMPARE(map->points[0].regOrder, held);
    QCOMPARE(modbusMapPointToJson(map->points[0]).value(QStringLiteral("regOrder")).toString(), written);
    // The map here has the default 大端(AB CD), so the little-endian rows show that the point's own
    // order comes before the map's. The expected value is normalized because an unknown order such
    // as XY has no label to return.
    QCOMPARE(map->points[0].registerOrder(*map), normalizeRegisterOrder(held));
}

// An unknown access text has two outcomes. With an issue list the point falls back to R, the
// access that cannot write, and the problem is listed; without a list the same document is
// refused.
void TestModbusMap::readsAccess()
{
    QList<ModbusMapIssue> issues;
    auto map = readModbusMap(document({QJsonObject{{"key", "a"}, {"name", "A"}, {"address", 0}, {"access", "r/w"}}}),
                             nullptr, &issues);
    QVERIFY(map);
    QCOMPARE(map->points[0].access, ModbusMapPoint::RW);

    const QJsonObject rx = document({QJsonObject{{"key", "a"}, {"name", "A"}, {"address", 0}, {"access", "RX"}}});
    // The list from the read above can be passed again, since the reader empties it before it adds
    // its own issues.
    map = readModbusMap(rx, nullptr, &issues);
    QVERIFY(map);
    QCOMPARE(map->points[0].access, ModbusMapPoint::R);
    QCOMPARE(describe(issues), QStringLiteral("[0 access 无效的 Modbus 访问权限]"));
    QString error;
    QVERIFY(!readModbusMap(rx, &error));
    // The problem arises while the text is read and not in the checks, so the message lacks the
    // prefix with the point's name.
    QCOMPARE(error, QStringLiteral("无效的 Modbus 访问权限"));
}

void TestModbusMap::readsLimits()
{
    QList<ModbusMapIssue> issues;
    const auto map = readModbusMap(document(QJsonDocument::fromJson(
                                                R"([{"key": "a", "name": "A", "address": 0, "min": null, "max": 9},
                                                    {"key": "b", "name": "B", "address": 1, "min": "5"}])")
                                                .array()),
                                   nullptr, &issues);
    QVERIFY(map);
    // A limit of null means no limit and is no problem. A limit given as text is not converted:
    // "5" becomes an issue on point 1.
    QVERIFY(!map->points[0].min);
    QCOMPARE(map->points[0].max, std::optional<double>(9));
    QCOMPARE(describe(issues), QStringLiteral("[1 min 点表字段 min 的类型无效]"));
}

// Both forms of an enum table end up as one text with a row "value=text" per line. The row for 0
// comes first although the document names 1 first.
void TestModbusMap::readsEnumObjects()
{
    const auto map = readModbusMap(parse(R"({"schema": "vantelo.modbus-map/v1", "points": [],
                                             "enums": {"run": {"1": "运行", "0": "停止"}, "s": "5=x"}})"));
    QVERIFY(map);
    QCOMPARE(map->enums.value(QStringLiteral("run")), QStringLiteral("0=停止\n1=运行"));
    QCOMPARE(map->enums.value(QStringLiteral("s")), QStringLiteral("5=x"));
    // Writing uses the text form for a table that was read as an object, so the object form is not
    // restored.
    QCOMPARE(writeModbusMap(*map).value(QStringLiteral("enums")).toObject().value(QStringLiteral("run")),
             QJsonValue(QStringLiteral("0=停止\n1=运行")));
}

// Reading with an issue list keeps every entry of the points array, the bad ones too. That keeps
// the positions in the map equal to those in the document, which is what the index in an issue
// refers to.
void TestModbusMap::collectsPointProblems()
{
    QList<ModbusMapIssue> issues = {{7, QStringLiteral("old"), QStringLiteral("emptied first")}};
    const auto map = readModbusMap(
        document(QJsonDocument::fromJson(R"([{"key": "a", "name": "A", "address": 0}, 5, {"key": 3, "address": 1}])")
                     .array()),
        nullptr, &issues);
    QVERIFY(map);
    QCOMPARE(map->points.size(), 3);
    QCOMPARE(map->points[1].address, -1); // a point of defaults
    // A member of the wrong type costs only that member: the key stays empty, while the address of
    // the same point is still read. The absent name is not reported here, as that is left to the
    // checks.
    QCOMPARE(map->points[2].key, QString());
    QCOMPARE(map->points[2].address, 1);
    QCOMPARE(describe(issues),
             QStringLiteral("[1 points 无效的 Modbus 点表格式] [2 points 点表字段 key 的类型无效]"));
}

// Goes through the small text conversions in turn, including what each gives for input it does not
// know: no value, an empty text or a count of 0.
void TestModbusMap::convertsTexts()
{
    ModbusMapPoint p;
    p.area = QStringLiteral("hr");
    p.address = 100;
    // The address is shown in decimal and in hexadecimal with four digits: 100 is 0x0064. With a
    // bit number the text becomes address and bit, 100.3, and the hexadecimal part is left out.
    QCOMPARE(p.addressText(), QStringLiteral("HR 100 (0x0064)"));
    p.bit = 3;
    QCOMPARE(p.addressText(), QStringLiteral("HR 100.3"));
    p.area = QStringLiteral("co");
    p.address = 5;
    // A bit of -1 stands for no bit. Without this reset the coil would still carry the 3 from
    // above and be shown as 5.3.
    p.bit = -1;
    QCOMPARE(p.addressText(), QStringLiteral("CO 5 (0x0005)"));

    QCOMPARE(parseModbusAccess(QStringLiteral(" ro ")), std::optional(ModbusMapPoint::R));
    QCOMPARE(parseModbusAccess(QStringLiteral("只读")), std::optional(ModbusMapPoint::R));
    QCOMPARE(parseModbusAccess(QStringLiteral("读写")), std::optional(ModbusMapPoint::RW));
    QCOMPARE(parseModbusAccess(QStringLiteral("wo")), std::optional(ModbusMapPoint::W));
    QCOMPARE(parseModbusAccess(QStringLiteral("只写")), std::optional(ModbusMapPoint::W));
    // An empty text is not taken as a default access. The caller gets no value and has to choose
    // one itself.
    QVERIFY(!parseModbusAccess(QString()));
    QCOMPARE(modbusAccessText(ModbusMapPoint::RW), QStringLiteral("RW"));
    QCOMPARE(modbusAccessText(ModbusMapPoint::Access(9)), QString());

    QCOMPARE(normalizeRegisterOrder(QString()), QString());
    QCOMPARE(normalizeRegisterOrder(QStringLiteral("ab cd")), QStringLiteral("大端(AB CD)"));
    QCOMPARE(normalizeRegisterOrder(QStringLiteral("大端字节交换")), QStringLiteral("大端字节交换(BA DC)"));
    // Blanks around an order are ignored, as the reader's row with " be " shows, but two blanks
    // inside it make it unknown.
    QCOMPARE(normalizeRegisterOrder(QStringLiteral("AB  CD")), QString());
    QCOMPARE(modbusRegOrderText(QStringLiteral("小端字节交换(DC BA)")), QStringLiteral("DC BA"));
    QCOMPARE(modbusRegOrderText(QStringLiteral("XY")), QString());

    ModbusMapPoint counted;
    counted.dataType = QStringLiteral("bool");
    QCOMPARE(modbusPointRegisterCount(counted), 1);
    counted.dataType = QStringLiteral("float64");
    // A register holds 16 bits, so a float64 takes 64 / 16 = 4 of them. A bool still occupies one,
    // and a type that is not known counts as 0.
    QCOMPARE(modbusPointRegisterCount(counted), 4);
    counted.dataType = QStringLiteral("text");
    QCOMPARE(modbusPointRegisterCount(counted), 0);
}

// Compares whole bytes, so column order, quoting, line ends and encoding are all fixed by the
// golden file. The map is validated first, so that a mistake in the fixture is not taken for a
// change in the writer.
void TestModbusMap::writesCsvGoldenBytes()
{
    const ModbusMap map = goldenMap();
    QVERIFY(map.validate());
    QCOMPARE(map.toCsv(), maptest::readBytes(kDataDir + QStringLiteral("map_golden.csv")));
}

// With no point to carry them, the device fields still need a place in the CSV, and the expected
// file fixes how that looks. The end of keepsPointsFollowingTheConnection imports this form.
void TestModbusMap::writesCsvWithoutPoints()
{
    ModbusMap map;
    map.name = QStringLiteral("Dev");
    QCOMPARE(map.toCsv(), maptest::readBytes(kDataDir + QStringLiteral("map_golden_empty.csv")));
}

// A map whose points follow their connection's slave keeps saying so in both forms, while
// defaultSlave stays the device's slave for every reader: the JSON form names it and marks
// the points as following; the CSV form leaves the cell empty, which the table import reads
// as the slave of the connection it imports for. Where only some points follow, the map names
// its slave and those points carry a mark of their own, in JSON a member of the point, in CSV
// one more column: without the marks the file is the one written for pinned points, which is
// what a reader that does not know them reads. A map that names its slave is written as it
// always was.
void TestModbusMap::keepsPointsFollowingTheConnection_data()
{
    QTest::addColumn<bool>("follows");
    QTest::addColumn<QList<bool>>("marks"); // of the golden map's three points
    // The flag of the map covers all its points, so the marks stay false here: a point is marked
    // only where the map itself does not follow.
    QTest::newRow("points follow the connection") << true << QList<bool>{false, false, false};
    QTest::newRow("the device names its slave") << false << QList<bool>{false, false, false};
    QTest::newRow("the first point follows the connection") << false << QList<bool>{true, false, false};
    QTest::newRow("the last two follow the connection") << false << QList<bool>{false, true, true};
}

// Compares a marked map with an unmarked copy: once the marks are taken out of the written form,
// both must be equal. Then it reads the JSON and imports the CSV to see that flag, marks and slave
// come back.
void TestModbusMap::keepsPointsFollowingTheConnection()
{
    QFETCH(bool, follows);
    QFETCH(QList<bool>, marks);
    ModbusMap map = goldenMap();
    // The loops below index the points by position in marks, so both lists must have the same
    // length.
    QCOMPARE(map.points.size(), marks.size());
    // Chosen to differ from the reader's default of 1 and from the 3 that the import options
    // offer, so a result tells where its slave came from.
    map.defaultSlave = 7;
    map.slaveFromConnection = follows;
    // Copied after the map's own flag is set and before the points are marked, so the two maps
    // differ in the marks alone.
    ModbusMap unmarked = map;
    for (qsizetype i = 0; i < marks.size(); ++i)
        map.points[i].slaveFromConnection = marks[i];
    const bool marked = marks.contains(true);

    QJsonObject written = writeModbusMap(map);
    const QJsonObject device = written.value(QStringLiteral("device")).toObject();
    QCOMPARE(device.value(QStringLiteral("defaultSlave")).toInt(), 7);
    // Written only when true. A map that names its slave does not get the member with the value
    // false.
    QCOMPARE(device.contains(QStringLiteral("slaveFromConnection")), follows);
    QJsonArray writtenPoints = written.value(QStringLiteral("points")).toArray();
    for (qsizetype i = 0; i < marks.size(); ++i) {
        QJsonObject point = writtenPoints.at(i).toObject();
        // Looking up an absent member gives Undefined, so this demands that an unmarked point has
        // no such member at all; a written false would fail.
        QCOMPARE(point.value(QStringLiteral("slaveFromConnection")), marks[i] ? QJsonValue(true) : QJsonValue(QJsonValue::Undefined));
        point.remove(QStringLiteral("slaveFromConnection"));
        // The array hands out copies, so the stripped point must be put back into the array, and
        // the array into the document, before the comparison.
        writtenPoints.replace(i, point);
    }
    written.insert(QStringLiteral("points"), writtenPoints);
    QCOMPARE(written, writeModbusMap(unmarked));
    QString error;
    const auto read = readModbusMap(writeModbusMap(map), &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->slaveFromConnection, follows);
    QCOMPARE(read->defaultSlave, 7);
    for (qsizetype i = 0; i < marks.size(); ++i)
        QCOMPARE(read->points[i].slaveFromConnection, marks[i]);

    const ModbusTable table = decodeTableText(map.toCsv());
    QCOMPARE(table.value(1).value(22), follows ? QString() : QStringLiteral("7")); // the defaultSlave column
    // Row 0 is the header. The mark adds a 28th column at the end, which leaves the positions of
    // the 27 others unchanged, including column 22 used above.
    QCOMPARE(table.value(0).size(), marked ? 28 : 27);
    if (marked) {
        QCOMPARE(table.value(0).constLast(), QStringLiteral("slaveFromConnection"));
        ModbusTable withoutMarks = table;
        for (qsizetype r = 0; r < withoutMarks.size(); ++r) {
            // Takes the last cell off while checking it, so that what remains can be compared with
            // the unmarked table. Row r belongs to point r - 1 because of the header: the marks
            // false, true, true give an empty cell in row 1 and "true" in rows 2 and 3.
            QCOMPARE(withoutMarks[r].takeLast(), r == 0 ? QStringLiteral("slaveFromConnection")
                                                        : marks.value(r - 1) ? QStringLiteral("true") : QString());
        }
        QCOMPARE(withoutMarks, decodeTableText(unmarked.toCsv()));
    } else {
        QCOMPARE(map.toCsv(), unmarked.toCsv());
    }
    ModbusTableImportOptions options;
    options.fallbackSlave = 3; // the slave of the connection it is imported for
    const auto imported = importModbusTable(table, options, &error);
    QVERIFY2(imported, qPrintable(error));
    QCOMPARE(imported->slaveFromConnection, follows);
    // An empty slave cell makes the import use the 3 of its options, while a filled one keeps the
    // 7 of the file. The JSON form above gives 7 in both cases.
    QCOMPARE(imported->defaultSlave, follows ? 3 : 7);
    QCOMPARE(imported->points.size(), map.points.size());
    for (qsizetype i = 0; i < marks.size(); ++i)
        QCOMPARE(imported->points[i].slaveFromConnection, marks[i]);

    // Without points the one line keeps its slave, which makes it the device's line.
    map.points.clear();
    // This holds for the following map too: although its flag is set, the result is 7 and not the
    // 3 from the options.
    const auto empty = importModbusTable(decodeTableText(map.toCsv()), options, &error);
    QVERIFY2(empty, qPrintable(error));
    QVERIFY(empty->points.isEmpty());
    QCOMPARE(empty->defaultSlave, 7);
}

// The loaded map is compared with the saved one through their written forms, which covers all the
// fields that are written without naming them one by one.
void TestModbusMap::savesAndLoadsJson()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("boiler.mbmap.json"));
    QString error;
    const ModbusMap map = goldenMap();
    QVERIFY2(map.saveJson(path, &error), qPrintable(error));
    const auto loaded = loadModbusMapFile(path, &error);
    QVERIFY2(loaded, qPrintable(error));
    QCOMPARE(writeModbusMap(*loaded), writeModbusMap(map));
    // The file has only DC BA for this point, so the full label shows that the reader restores it.
    QCOMPARE(loaded->points[2].regOrder, QStringLiteral("小端字节交换(DC BA)"));

    // Written as JSON integers, and the limits only when set.
    const QJsonObject root = parse(maptest::readBytes(path));
    const QJsonObject run = root.value(QStringLiteral("points")).toArray().at(1).toObject();
    QVERIFY(!run.contains(QStringLiteral("min")));
    QCOMPARE(run.value(QStringLiteral("defaultValue")).toDouble(), 0.0);
    // A parsed number would not tell 5 from 5.0, so the raw bytes are searched. The pattern relies
    // on the indented form with a blank after the colon and on address not being the last member
    // of its object.
    QVERIFY(maptest::readBytes(path).contains("\"address\": 5,"));
}

// Both save functions must run the checks before they touch the target, so a map that fails them
// leaves the earlier content in place.
void TestModbusMap::refusedSaveLeavesOldFile()
{
    QTemporaryDir dir;
    const QString json = dir.filePath(QStringLiteral("m.mbmap.json"));
    const QString csv = dir.filePath(QStringLiteral("m.csv"));
    // The file object goes out of scope at the end of each pass, which closes the file and flushes
    // the old content before a save is tried.
    for (const QString &path : {json, csv}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old content");
    }
    ModbusMap map = goldenMap();
    ModbusMapPoint second = map.points[0];
    second.key = QStringLiteral("t2");
    second.name = QStringLiteral("温度 2");
    // The copied float32 takes two registers: the first point covers 100 and 101, this one 101 and
    // 102, so they meet at 101. It needs its own key and name so that the overlap is the problem
    // reported.
    second.address = 101;
    map.points = {map.points[0], second};
    QString error;
    QVERIFY(!map.saveJson(json, &error));
    QCOMPARE(error, QStringLiteral("数据点 温度 2 · 点表地址与其他数据点重叠"));
    QVERIFY(!map.saveCsv(csv, &error));
    QCOMPARE(error, QStringLiteral("数据点 温度 2 · 点表地址与其他数据点重叠"));
    QCOMPARE(maptest::readBytes(json), QByteArray("old content"));
    QCOMPARE(maptest::readBytes(csv), QByteArray("old content"));
    // Counts the files in the directory, so a temporary file left beside the targets would be
    // noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// The golden map passes the checks, so the failure here comes from the file system. It must be
// reported through the same error text as a refused map.
void TestModbusMap::failedSaveReportsFileError()
{
    QTemporaryDir dir;
    // A directory stands where the file should go: the save fails and the directory stays.
    const QString path = dir.filePath(QStringLiteral("taken"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    QString error;
    QVERIFY(!goldenMap().saveCsv(path, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(path).isDir());
    // The directories of the path are not created by the write. A caller that wants a subdirectory
    // must make it first, as loadsFiles does with maps.
    QVERIFY(!writeFileAtomically(dir.filePath(QStringLiteral("missing/dir/x.csv")), "x", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(writeFileAtomically(dir.filePath(QStringLiteral("ok.csv")), "x", &error));
    QCOMPARE(maptest::readBytes(dir.filePath(QStringLiteral("ok.csv"))), QByteArray("x"));
}

void TestModbusMap::loadsFiles()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(!loadModbusMapFile(dir.filePath(QStringLiteral("none.json")), &error));
    QVERIFY(!error.isEmpty());

    const QString broken = dir.filePath(QStringLiteral("broken.json"));
    QVERIFY(writeFileAtomically(broken, "{\"schema\": ", &error));
    // Cleared so that the text tested two lines on must come from this load and not from the one
    // before.
    error.clear();
    QVERIFY(!loadModbusMapFile(broken, &error));
    QVERIFY(!error.isEmpty());

    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("maps")));
    QVERIFY(goldenMap().saveJson(dir.filePath(QStringLiteral("maps/b.mbmap.json"))));
    // Blanks around the relative path are ignored. An absolute path is used as it stands, so the
    // next call succeeds with a base directory that does not exist.
    QVERIFY(loadModbusMapRelative(dir.path(), QStringLiteral(" maps/b.mbmap.json ")));
    QVERIFY(loadModbusMapRelative(QStringLiteral("/nonexistent"), dir.filePath(QStringLiteral("maps/b.mbmap.json"))));
    // A path of blanks alone means no file and is refused, not resolved to the base directory
    // itself.
    QVERIFY(!loadModbusMapRelative(dir.path(), QStringLiteral("  ")));
    QVERIFY(!loadModbusMapRelative(dir.path(), QStringLiteral("broken.json")));
    // Well-formed JSON with the right schema, but its point has neither name nor address. The
    // relative loader must therefore apply the checks and not just parse.
    QVERIFY(writeFileAtomically(dir.filePath(QStringLiteral("bad.json")),
                                R"({"schema": "vantelo.modbus-map/v1", "points": [{"key": "a"}]})"));
    QVERIFY(!loadModbusMapRelative(dir.path(), QStringLiteral("bad.json")));
}

// Runs without a GUI application object, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestModbusMap)
#include "tst_modbusmap.moc"
