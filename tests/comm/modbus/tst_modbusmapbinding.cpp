// Binding map points to project data points: matching by key, then name, then address,
// ambiguities, new names, the binding keys written, and maps built back from data points.
#include "comm/modbus/modbusmapbinding.h"
#include "comm/modbus/pointtableimport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>

using namespace vtl;

namespace {

// Stops the whole run on a syntax error in a literal. An empty project would otherwise go on into
// the test, where "nothing matches" can look like a valid result.
QJsonObject parseFixture(const char *json)
{
    QJsonParseError e;
    const QJsonObject o = QJsonDocument::fromJson(json, &e).object();
    if (e.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", qPrintable(e.errorString()));
    return o;
}

// A panel holds the Modbus card mb1 (slave 2); mb2 sits at the top level without a slave.
QJsonObject sampleProject()
{
    // The tests name these points by position, so their order matters. For the route mb1 without
    // an endpoint, 0 to 2 can match; 3 is on another card, 4 on an endpoint, 5 has no route, 6
    // names slave 5, and 7 is calculated. The names and addresses of the latter are repeated in
    // sampleMap to show that this alone is not enough.
    return parseFixture(R"j({
      "widgets": [{"id": "panel", "children": [{"id": "mb1", "properties": {"modbusSlave": 2}}]},
                  {"id": "mb2", "properties": {}}],
      "logic": {"points": [
        {"name": "温度", "binding": {"parseMode": "Modbus", "sourceCardId": "mb1", "mbMapKey": "t1",
                                     "mbArea": "保持寄存器", "mbRegIndex": 100, "mbSlaveFilter": -1}},
        {"name": " 压力 ", "binding": {"parseMode": "Modbus", "sourceCardId": "mb1", "mbRegIndex": 200}},
        {"name": "Flow", "unit": "m3/h", "binding": {"parseMode": "Modbus", "sourceCardId": "mb1", "mbArea": "保持寄存器",
                                     "mbRegIndex": 300, "mbScale": 0.5, "mbOffset": 2, "mbWriteFunc": 6}},
        {"name": "Other card", "binding": {"parseMode": "Modbus", "sourceCardId": "mb2", "mbRegIndex": 500}},
        {"name": "New", "binding": {"parseMode": "Modbus", "sourceCardId": "mb1", "sourceEndpoint": "ep", "mbRegIndex": 500}},
        {"name": "New_2", "initialValue": 0, "binding": {}},
        {"name": "Slave 5", "binding": {"parseMode": "Modbus", "sourceCardId": "mb1", "mbSlaveFilter": 5, "mbRegIndex": 400}},
        {"name": "Calc", "expression": "1+1", "binding": {"parseMode": "Modbus", "sourceCardId": "mb1", "mbRegIndex": 600}}
      ]},
      "enumTables": {"same": "1=a", "changed": "1=old"}
    })j");
}

// A bit of -1 stands for the whole register or coil. What is not passed keeps the default of
// ModbusMapPoint, so a test sets only the fields it is about.
ModbusMapPoint mapPoint(const QString &key, const QString &name, const QString &area, int address, int bit = -1,
                        const QString &type = QStringLiteral("uint16"))
{
    ModbusMapPoint p;
    p.key = key;
    p.name = name;
    p.area = area;
    p.address = address;
    p.bit = bit;
    p.dataType = type;
    return p;
}

ModbusMap sampleMap()
{
    ModbusMap map;
    // Equal to the slave of card mb1, so the map's points can match data points that follow their
    // card. With another slave they would not be on the same device.
    map.defaultSlave = 2;
    map.defaultPollMs = 1000;
    // The first table has the same text in the project, the second a different one, so a plan has
    // to bring along just the second.
    map.enums.insert(QStringLiteral("same"), QStringLiteral("1=a"));
    map.enums.insert(QStringLiteral("changed"), QStringLiteral("1=new"));
    ModbusMapPoint t1 = mapPoint("t1", "温度 (new name ignored)", "hr", 100, -1, "float32");
    t1.regOrder = QStringLiteral("小端(CD AB)");
    t1.unit = QStringLiteral("°C");
    t1.enumTable = QStringLiteral("same");
    // The project has 压力 at 200, so with 201 here the name is the only thing the two have in
    // common. The name there has blanks around it, which the match must ignore.
    ModbusMapPoint p = mapPoint("p", "压力", "hr", 201);
    p.pollMs = 250;
    p.min = 0;
    // The opposite case: no data point has this name, but Flow sits at register 300, so only the
    // address can match.
    ModbusMapPoint f = mapPoint("f", "FlowX", "hr", 300);
    f.access = ModbusMapPoint::RW;
    // Name and address 500 both occur in the project, on an endpoint and on another card, but not
    // on the route that is planned.
    ModbusMapPoint n = mapPoint("n", "New", "hr", 500);
    n.enumTable = QStringLiteral("changed");
    // Equal to data point 6 in name and address; the slave is all that keeps the two apart.
    ModbusMapPoint s = mapPoint("s", "Slave 5", "hr", 400);
    ModbusMapPoint c = mapPoint("c", "Calc", "co", 7, -1, "bool");
    map.points = {t1, p, f, n, s, c};
    return map;
}

// Gives an empty array when the project has no logic or no points.
QJsonArray points(const QJsonObject &project)
{
    return project.value(QStringLiteral("logic")).toObject().value(QStringLiteral("points")).toArray();
}

// Applies every row of a plan, as the import dialog does when the user keeps all rows.
QJsonObject applyPlan(QJsonObject project, const ModbusMapBindPlan &plan)
{
    QJsonArray list = points(project);
    // Updates replace in place and new points go to the end, so the indexes in the plan stay right
    // while it is applied. Rows that are unchanged or have an issue do nothing.
    for (const ModbusMapBindRow &row : plan.rows) {
        if (row.status == ModbusMapBindStatus::Add)
            list.append(row.point);
        else if (row.status == ModbusMapBindStatus::Update)
            list[row.pointIndex] = row.point;
    }
    QJsonObject logic = project.value(QStringLiteral("logic")).toObject();
    // The JSON containers hand out copies, so the changed list goes back into logic and logic back
    // into the project; otherwise the change would be lost.
    logic.insert(QStringLiteral("points"), list);
    project.insert(QStringLiteral("logic"), logic);
    // Merged into the tables already there: one of the same name is replaced, the others stay.
    QJsonObject enums = project.value(QStringLiteral("enumTables")).toObject();
    for (auto it = plan.enumTables.constBegin(); it != plan.enumTables.constEnd(); ++it)
        enums.insert(it.key(), it.value());
    project.insert(QStringLiteral("enumTables"), enums);
    return project;
}

// Sums up a plan as key:status:index per row, so one comparison covers all rows and their order.
// The status is the number of the enumerator: 0 for a new point, 1 for an update, 2 for unchanged,
// 3 for an issue. An index of -1 means no data point. Reordering the enumerators changes the
// expected texts of the tests.
QString statuses(const ModbusMapBindPlan &plan)
{
    QStringList parts;
    for (const ModbusMapBindRow &row : plan.rows)
        parts.append(QStringLiteral("%1:%2:%3").arg(row.key).arg(int(row.status)).arg(row.pointIndex));
    return parts.join(u' ');
}

} // namespace

// The slots work on JSON values and maps in memory: each builds its project and map anew, so
// nothing carries over from one to the next.
class TestModbusMapBinding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plansByKeyNameAndAddress();
    void replanningGivesUnchanged();
    void ambiguousKeyBecomesIssue();
    void issuePointsKeepTheirDataPoint();
    void keyMatchIsNotMatchedAgain();
    void mapLevelIssuePreventsPlan();
    void writesBindingKeys();
    void exportsRoutePoints();
    void exportNeedsOneSlave();
    void followingPointsKeepFollowing_data();
    void followingPointsKeepFollowing();
    void findsCardSlave();
};

// Plans one map that holds a case for each way to match, then looks into the planned points: what
// an update keeps, what it replaces and what it removes.
void TestModbusMapBinding::plansByKeyNameAndAddress()
{
    const QJsonObject project = sampleProject();
    QString error;
    QList<ModbusMapIssue> issues;
    const auto plan = bindModbusMapPoints(project, sampleMap(), {QStringLiteral("mb1"), QString()}, &error, &issues);
    QVERIFY2(plan, qPrintable(error));
    QVERIFY(issues.isEmpty());
    // t1 by key, p by name, f by address; n, s and c are new: the points of another endpoint,
    // another slave and a calculated point never match.
    QCOMPARE(statuses(*plan), QStringLiteral("t1:1:0 p:1:1 f:1:2 n:0:-1 s:0:-1 c:0:-1"));

    // An update leaves the name of the data point alone, even where the map has another one or the
    // blanks differ. Other parts of a project may refer to a point by its name.
    QCOMPARE(plan->rows[0].point.value(QStringLiteral("name")).toString(), QStringLiteral("温度"));
    QCOMPARE(plan->rows[1].point.value(QStringLiteral("name")).toString(), QStringLiteral(" 压力 "));
    const QJsonObject pressure = plan->rows[1].point.value(QStringLiteral("binding")).toObject();
    QCOMPARE(pressure.value(QStringLiteral("mbMapKey")).toString(), QStringLiteral("p"));
    QCOMPARE(pressure.value(QStringLiteral("mbRegIndex")).toInt(), 201);
    // The point's own poll time of 250 comes before the map's 1000. FlowX sets none, so its
    // binding gets 1000 further down.
    QCOMPARE(pressure.value(QStringLiteral("mbPeriod")).toInt(), 250);
    QCOMPARE(plan->rows[1].point.value(QStringLiteral("min")).toDouble(), 0.0);

    // Scale 1, offset 0 and write function 0 remove what the old binding had; other keys stay.
    const QJsonObject flow = plan->rows[2].point;
    QCOMPARE(flow.value(QStringLiteral("name")).toString(), QStringLiteral("Flow"));
    // The map point has no unit, and the map decides: the old m3/h is removed and not kept beside
    // the new binding.
    QVERIFY(!flow.contains(QStringLiteral("unit")));
    const QJsonObject flowBinding = flow.value(QStringLiteral("binding")).toObject();
    QVERIFY(!flowBinding.contains(QStringLiteral("mbScale")));
    QVERIFY(!flowBinding.contains(QStringLiteral("mbOffset")));
    QVERIFY(!flowBinding.contains(QStringLiteral("mbWriteFunc")));
    QCOMPARE(flowBinding.value(QStringLiteral("mbAccess")).toString(), QStringLiteral("RW"));
    QCOMPARE(flowBinding.value(QStringLiteral("mbPeriod")).toInt(), 1000);

    // Names of every point count as taken, whatever their route or kind.
    QCOMPARE(plan->rows[3].point.value(QStringLiteral("name")).toString(), QStringLiteral("New_3"));
    QCOMPARE(plan->rows[4].point.value(QStringLiteral("name")).toString(), QStringLiteral("Slave 5_2"));
    QCOMPARE(plan->rows[5].point.value(QStringLiteral("name")).toString(), QStringLiteral("Calc_2"));
    const QJsonObject added = plan->rows[3].point.value(QStringLiteral("binding")).toObject();
    QCOMPARE(added.value(QStringLiteral("parseMode")).toString(), QStringLiteral("Modbus"));
    QCOMPARE(added.value(QStringLiteral("sourceCardId")).toString(), QStringLiteral("mb1"));
    // The route has no endpoint, so the key is left out, not written as an empty text.
    QVERIFY(!added.contains(QStringLiteral("sourceEndpoint")));

    // The table "same" already has this text in the project and is left out; a plan carries only
    // tables that would change something.
    QCOMPARE(plan->enumTables, parseFixture(R"j({"changed": "1=new"})j"));
    QCOMPARE(points(project).size(), 8); // planning changed nothing
}

// Applies a plan and plans again with the same map: nothing may be left to do. This fails if a
// written binding differs in any detail from what the next plan would write.
void TestModbusMapBinding::replanningGivesUnchanged()
{
    const DataRoute route{QStringLiteral("mb1"), QString()};
    const auto plan = bindModbusMapPoints(sampleProject(), sampleMap(), route);
    QVERIFY(plan);
    const QJsonObject applied = applyPlan(sampleProject(), *plan);
    const auto again = bindModbusMapPoints(applied, sampleMap(), route);
    QVERIFY(again);
    // The project had eight points, so the three new ones sit at 8, 9 and 10. All six rows now
    // find their data point, and the enum table that was applied is no longer listed.
    QCOMPARE(statuses(*again), QStringLiteral("t1:2:0 p:2:1 f:2:2 n:2:8 s:2:9 c:2:10"));
    QVERIFY(again->enumTables.isEmpty());

    // A route on an endpoint gets its endpoint written and matches only there.
    const DataRoute endpoint{QStringLiteral("mb1"), QStringLiteral("ep")};
    const auto onEndpoint = bindModbusMapPoints(sampleProject(), sampleMap(), endpoint);
    QVERIFY(onEndpoint);
    // Seen from the endpoint ep, data point 4 is on the route and is updated, where the plan
    // without an endpoint had to add a second point named New_3.
    QCOMPARE(onEndpoint->rows[3].status, ModbusMapBindStatus::Update);
    QCOMPARE(onEndpoint->rows[3].pointIndex, 4);
    QCOMPARE(onEndpoint->rows[0].point.value(QStringLiteral("binding")).toObject().value(QStringLiteral("sourceEndpoint")),
             QJsonValue(QStringLiteral("ep")));
}

// Two data points with the same map key leave no way to tell which one is meant. The row becomes
// an issue and does not fall back to name or address, while the rest of the map is still planned.
void TestModbusMapBinding::ambiguousKeyBecomesIssue()
{
    const QJsonObject project = parseFixture(R"j({"logic": {"points": [
        {"name": "A", "binding": {"parseMode": "Modbus", "sourceCardId": "c", "mbMapKey": "dup", "mbRegIndex": 1}},
        {"name": "B", "binding": {"parseMode": "Modbus", "sourceCardId": "c", "mbMapKey": "dup", "mbRegIndex": 2}}]}})j");
    ModbusMap map;
    // Laid out so that each remaining point has one way to match: k2 shares the name A but not its
    // address, k3 shares the address 2 but not the name B.
    map.points = {mapPoint("dup", "X", "hr", 9), mapPoint("k2", "A", "hr", 8), mapPoint("k3", "Y", "hr", 2)};
    const DataRoute route{QStringLiteral("c"), QString()};

    QList<ModbusMapIssue> issues;
    const auto plan = bindModbusMapPoints(project, map, route, nullptr, &issues);
    QVERIFY(plan);
    // The two data points stay free: A is found by name, B by address.
    QCOMPARE(statuses(*plan), QStringLiteral("dup:3:-1 k2:1:0 k3:1:1"));
    // An issue row carries no point, so there is nothing in it to write into a project.
    QVERIFY(plan->rows[0].point.isEmpty());
    QCOMPARE(issues.size(), 1);
    // The index is the position in the map, not in the project, which is how the issues of the
    // reader and the checks count too.
    QCOMPARE(issues[0].pointIndex, 0);
    QCOMPARE(issues[0].field, QStringLiteral("binding"));
    QCOMPARE(issues[0].message, QStringLiteral("多个工程数据点匹配 dup"));

    QString error;
    // Without an issue list there is no place to report a single row, so the same ambiguity
    // refuses the whole plan.
    QVERIFY(!bindModbusMapPoints(project, map, route, &error));
    QCOMPARE(error, QStringLiteral("多个工程数据点匹配 dup"));
}

// The issue list goes in as well as out: problems found during an import are passed in, and the
// points they name are not planned. Their data points must still count as taken, or another map
// point could quietly take them over.
void TestModbusMapBinding::issuePointsKeepTheirDataPoint()
{
    const QJsonObject project = parseFixture(R"j({"logic": {"points": [
        {"name": "A", "binding": {"parseMode": "Modbus", "sourceCardId": "c", "mbMapKey": "a", "mbRegIndex": 1}}]}})j");
    ModbusMap map;
    // The second point has the name and address of data point 0 and would match it either way. The
    // first point claims that data point by its key.
    map.points = {mapPoint("a", "Bad", "hr", 1), mapPoint("b", "A", "hr", 1)};
    // The import reported a problem on point 0; it is left out and still holds data point 0.
    QList<ModbusMapIssue> issues = {{0, QStringLiteral("address"), QStringLiteral("bad cell")}};
    const auto plan = bindModbusMapPoints(project, map, {QStringLiteral("c"), QString()}, nullptr, &issues);
    QVERIFY(plan);
    // Point a holds data point 0 although it is an issue, so b is added as a new point. The name A
    // is in use, hence A_2.
    QCOMPARE(statuses(*plan), QStringLiteral("a:3:-1 b:0:-1"));
    QCOMPARE(plan->rows[1].point.value(QStringLiteral("name")).toString(), QStringLiteral("A_2"));
    QCOMPARE(issues.size(), 1); // point 0 skipped by the checks, so no overlap for point 1
}

// Keys are matched for the whole map before names and addresses are tried, so the order of the
// points in the map does not decide who gets a data point.
void TestModbusMapBinding::keyMatchIsNotMatchedAgain()
{
    const QJsonObject project = parseFixture(R"j({"logic": {"points": [
        {"name": "A", "binding": {"parseMode": "Modbus", "sourceCardId": "c", "mbMapKey": "k", "mbRegIndex": 1}}]}})j");
    ModbusMap map;
    // The first point fits data point 0 by name and by address, but the second has its key k.
    // Matching point by point would give the data point to the wrong one.
    map.points = {mapPoint("other", "A", "hr", 1), mapPoint("k", "K", "hr", 5)};
    const auto plan = bindModbusMapPoints(project, map, {QStringLiteral("c"), QString()});
    QVERIFY(plan);
    QCOMPARE(statuses(*plan), QStringLiteral("other:0:-1 k:1:0"));
}

void TestModbusMapBinding::mapLevelIssuePreventsPlan()
{
    ModbusMap map;
    map.defaultSlave = 0;
    map.points = {mapPoint("a", "A", "hr", 1)};
    QList<ModbusMapIssue> issues;
    QString error;
    // A slave of 0 is outside 1 to 247 and affects every point, so there is no row to attach it
    // to. The plan is refused even with an issue list, which is enough for a problem of a single
    // point.
    QVERIFY(!bindModbusMapPoints(sampleProject(), map, {QStringLiteral("mb1"), QString()}, &error, &issues));
    QCOMPARE(error, QStringLiteral("从站地址必须在 1 到 247 之间"));
    QVERIFY(!bindModbusMapPoints(sampleProject(), map, {QStringLiteral("mb1"), QString()}, &error));
    QCOMPARE(error, QStringLiteral("从站地址必须在 1 到 247 之间"));

    map.defaultSlave = 1;
    // Now the map itself is valid and one point repeats a key. That refuses the plan without a
    // list and becomes an issue row with one.
    map.points.append(mapPoint("a", "B", "hr", 2));
    QVERIFY(!bindModbusMapPoints(sampleProject(), map, {QStringLiteral("mb1"), QString()}, &error));
    QCOMPARE(error, QStringLiteral("数据点 B · 点表标识不能为空或重复"));
    // Needed because issues passed in count as already found; the one about the slave would
    // otherwise still be in the list.
    issues.clear();
    const auto plan = bindModbusMapPoints(sampleProject(), map, {QStringLiteral("mb1"), QString()}, &error, &issues);
    QVERIFY(plan);
    // Of two points with the same key it is the second that is reported.
    QCOMPARE(plan->rows[1].status, ModbusMapBindStatus::Issue);
}

// Tests the writing of a binding by itself. It changes the keys of the Modbus mapping in the
// object it is given and leaves foreign keys such as keep untouched.
void TestModbusMapBinding::writesBindingKeys()
{
    ModbusMap map;
    map.defaultSlave = 9;
    map.defaultRegOrder = QStringLiteral("小端字节交换(DC BA)");
    map.defaultPollMs = 300;
    ModbusMapPoint bit = mapPoint("b", "B", "hr", 12, 3, "bool");
    bit.access = ModbusMapPoint::W;
    bit.writeFunction = 6;
    // Writing does not check values; that is the task of checkModbusMap. A NaN differs from the
    // neutral scale of 1, so it is written and replaces the 3 already in the binding.
    bit.scale = std::nan("");
    bit.offset = 1.5;
    QJsonObject binding{{"mbScale", 3}, {"keep", true}};
    bit.applyToBinding(binding, map);
    QCOMPARE(binding.value(QStringLiteral("mbMapKey")).toString(), QStringLiteral("b"));
    // The map uses short area codes, a binding the label: hr becomes 保持寄存器, co becomes 线圈.
    QCOMPARE(binding.value(QStringLiteral("mbArea")).toString(), QStringLiteral("保持寄存器"));
    QCOMPARE(binding.value(QStringLiteral("mbRegIndex")).toInt(), 12);
    QCOMPARE(binding.value(QStringLiteral("mbBit")).toInt(), 3);
    // A binding expresses a bool through the area or the bit, not through the type: bit 3 is in
    // mbBit and the type is written as uint16. The coil below gets the same type with a bit of -1.
    QCOMPARE(binding.value(QStringLiteral("mbDataType")).toString(), QStringLiteral("uint16"));
    // The point sets neither order nor poll time nor slave, so these three come from the map: DC
    // BA, 300 and 9.
    QCOMPARE(binding.value(QStringLiteral("mbRegOrder")).toString(), QStringLiteral("小端字节交换(DC BA)"));
    QCOMPARE(binding.value(QStringLiteral("mbSlaveFilter")).toInt(), 9);
    QCOMPARE(binding.value(QStringLiteral("mbPeriod")).toInt(), 300);
    QCOMPARE(binding.value(QStringLiteral("mbAccess")).toString(), QStringLiteral("W"));
    QCOMPARE(binding.value(QStringLiteral("mbWriteFunc")).toInt(), 6);
    QVERIFY(std::isnan(binding.value(QStringLiteral("mbScale")).toDouble()));
    QCOMPARE(binding.value(QStringLiteral("mbOffset")).toDouble(), 1.5);
    QVERIFY(binding.value(QStringLiteral("keep")).toBool());

    QJsonObject coil;
    mapPoint("c", "C", "co", 5, -1, "bool").applyToBinding(coil, map);
    QCOMPARE(coil.value(QStringLiteral("mbArea")).toString(), QStringLiteral("线圈"));
    QCOMPARE(coil.value(QStringLiteral("mbBit")).toInt(), -1);
    QCOMPARE(coil.value(QStringLiteral("mbDataType")).toString(), QStringLiteral("uint16"));
    QCOMPARE(coil.value(QStringLiteral("mbAccess")).toString(), QStringLiteral("R"));

    // A slave that came from the connection is not pinned: the point follows the card, and
    // still matches the card's points by address when planned again.
    ModbusMap following = map;
    following.slaveFromConnection = true;
    // Starts with a pinned slave to show that following overwrites it with -1 and does not just
    // leave the key out.
    QJsonObject followed{{"mbSlaveFilter", 9}};
    bit.applyToBinding(followed, following);
    QCOMPARE(followed.value(QStringLiteral("mbSlaveFilter")).toInt(), -1);
    QJsonObject project = sampleProject();
    following.defaultSlave = 2; // mb1's slave
    // Key and name are unknown to the project, so the match can only come from register 200. That
    // data point has no mbArea, and it still matches hr: a binding without an area counts as
    // holding registers.
    following.points = {mapPoint("new key", "New name", "hr", 200)};
    const auto plan = bindModbusMapPoints(project, following, {QStringLiteral("mb1"), QString()});
    QVERIFY(plan);
    QCOMPARE(statuses(*plan), QStringLiteral("new key:1:1"));
    QCOMPARE(plan->rows[0].point.value(QStringLiteral("binding")).toObject().value(QStringLiteral("mbSlaveFilter")).toInt(),
             -1);

    QJsonObject unknown;
    mapPoint("x", "X", "xx", 5).applyToBinding(unknown, map);
    // An area code that is not known has no label, so the text is empty and not the code itself.
    QCOMPARE(unknown.value(QStringLiteral("mbArea")).toString(), QString());
    // The key joins area, address and bit, and the -1 of a point without a bit is part of it.
    QCOMPARE(modbusAddressKey(QStringLiteral("hr"), 100, -1), QStringLiteral("hr100.-1"));
    QCOMPARE(modbusAddressKey(QStringLiteral("co"), 5, -1), QStringLiteral("co5.-1"));
}

// Goes the other way, from data points to a map, and then binds the result back. Of the five
// points three are exported: Elsewhere is on another card, and Param has an initialValue, which
// makes it no point read from the device.
void TestModbusMapBinding::exportsRoutePoints()
{
    const QJsonObject project = parseFixture(R"j({
      "widgets": [{"id": "c", "properties": {"modbusSlave": 4}}],
      "enumTables": {"st": "0=off\n1=on"},
      "logic": {"points": [
        {"name": "Run", "group": "G", "unit": "", "enumTable": "st", "decimals": 2, "min": 0, "max": 1, "defaultValue": "x",
         "binding": {"parseMode": "Modbus", "sourceCardId": "c", "mbArea": "保持寄存器", "mbRegIndex": 10, "mbBit": 5,
                     "mbRegOrder": "小端(CD AB)", "mbAccess": "rw", "mbWriteFunc": 6}},
        {"name": "Temp", "binding": {"parseMode": "Modbus", "sourceCardId": "c", "mbMapKey": "t", "mbRegIndex": 20,
                     "mbDataType": "float32", "mbRegOrder": "小端(CD AB)", "mbScale": 0.1, "mbOffset": -5, "mbPeriod": 200}},
        {"name": "Speed", "binding": {"parseMode": "Modbus", "sourceCardId": "c", "mbArea": "输入寄存器", "mbRegIndex": 30,
                     "mbDataType": "int32"}},
        {"name": "Elsewhere", "binding": {"parseMode": "Modbus", "sourceCardId": "d", "mbRegIndex": 1}},
        {"name": "Param", "initialValue": 1, "binding": {"parseMode": "Modbus", "sourceCardId": "c", "mbRegIndex": 50}}
      ]}})j");
    QString error;
    const auto map = modbusMapFromPoints(project, {QStringLiteral("c"), QString()}, &error);
    QVERIFY2(map, qPrintable(error));
    QCOMPARE(map->defaultSlave, 4);
    // The map's order is the one of Run and Temp, so Temp leaves its own empty, as does the bool
    // Run. Speed has no order in its binding, which means big-endian, and so it must name that
    // explicitly below.
    QCOMPARE(map->defaultRegOrder, QStringLiteral("小端(CD AB)"));
    QCOMPARE(map->points.size(), 3);
    const ModbusMapPoint &run = map->points[0];
    // Without an mbMapKey the name of the data point serves as key. Temp has one and keeps it as
    // t.
    QCOMPARE(run.key, QStringLiteral("Run"));
    // The binding names a bit and no type, and a bit is exported as a bool. This reverses what
    // applyToBinding does when it writes uint16 with a bit number.
    QCOMPARE(run.dataType, QStringLiteral("bool"));
    QCOMPARE(run.bit, 5);
    QCOMPARE(run.regOrder, QString());
    QCOMPARE(run.access, ModbusMapPoint::RW);
    QCOMPARE(run.decimals, 2);
    QCOMPARE(run.group, QStringLiteral("G"));
    // The default value in the project is the text x. It is no number, so it is dropped without
    // making the export fail.
    QVERIFY(!run.defaultValue);
    QCOMPARE(run.max, std::optional<double>(1));
    QCOMPARE(map->enums.value(QStringLiteral("st")), QStringLiteral("0=off\n1=on"));
    const ModbusMapPoint &temp = map->points[1];
    QCOMPARE(temp.key, QStringLiteral("t"));
    QCOMPARE(temp.regOrder, QString());
    QCOMPARE(temp.scale, 0.1);
    QCOMPARE(temp.offset, -5.0);
    QCOMPARE(temp.pollMs, 200);
    QCOMPARE(temp.access, ModbusMapPoint::RW); // holding register without an access text
    const ModbusMapPoint &speed = map->points[2];
    QCOMPARE(speed.area, QStringLiteral("ir"));
    QCOMPARE(speed.regOrder, QStringLiteral("大端(AB CD)"));
    // Input registers cannot be written in Modbus, so without an access text they are exported as
    // R, where the holding register above becomes RW.
    QCOMPARE(speed.access, ModbusMapPoint::R);

    // Bound back onto the same route, every exported point finds its data point.
    const auto plan = bindModbusMapPoints(project, *map, {QStringLiteral("c"), QString()});
    QVERIFY(plan);
    // An index of -1 would stand for a row that is new or has an issue. Run and Speed have no map
    // key in the project and must be found by name or address.
    QCOMPARE(statuses(*plan).count(QStringLiteral(":-1")), 0);

    // A binding whose area is no label exports with an empty area, which the checks refuse.
    const QJsonObject codeArea = parseFixture(R"j({"logic": {"points": [
        {"name": "H", "binding": {"parseMode": "Modbus", "sourceCardId": "c", "mbArea": "hr", "mbRegIndex": 1}}]}})j");
    QVERIFY(!modbusMapFromPoints(codeArea, {QStringLiteral("c"), QString()}, &error));
    QCOMPARE(error, QStringLiteral("数据点 H · 无效的 Modbus 区域"));
}

// A map has a single slave, so points on different slaves cannot share one. Card c does not occur
// in this project and counts as slave 1, which makes A a point of slave 1 while B and C name 7.
void TestModbusMapBinding::exportNeedsOneSlave()
{
    const QJsonObject project = parseFixture(R"j({"logic": {"points": [
        {"name": "A", "binding": {"parseMode": "Modbus", "sourceCardId": "c", "mbRegIndex": 1}},
        {"name": "B", "binding": {"parseMode": "Modbus", "sourceCardId": "c", "mbRegIndex": 2, "mbSlaveFilter": 7}},
        {"name": "C", "binding": {"parseMode": "Modbus", "sourceCardId": "c", "mbRegIndex": 3, "mbSlaveFilter": 7}}]}})j");
    QString error;
    QVERIFY(!modbusMapFromPoints(project, {QStringLiteral("c"), QString()}, &error));
    QCOMPARE(error, QStringLiteral("同一点表只能包含一个从站地址"));
    // A slave given as the last argument picks the points to export in place of refusing the
    // mixture: 7 gives B and C, 1 gives A, which names no slave itself.
    const auto seven = modbusMapFromPoints(project, {QStringLiteral("c"), QString()}, &error, 7);
    QVERIFY2(seven, qPrintable(error));
    QCOMPARE(seven->points.size(), 2);
    QCOMPARE(seven->defaultSlave, 7);
    const auto one = modbusMapFromPoints(project, {QStringLiteral("c"), QString()}, &error, 1);
    QVERIFY(one);
    QCOMPARE(one->points.size(), 1);
}

// Points on card c (slave 7) as an import wrote them, each following the card (-1) or naming
// its slave. Exported, written as JSON or CSV, read again and bound back, every point keeps
// its own following: bound on the same project nothing changes; once the card's slave is 3
// the points that followed still match and follow, the pinned ones still match slave 7; into
// a project without points on a card of slave 3 they are added the same way.
void TestModbusMapBinding::followingPointsKeepFollowing_data()
{
    // The two file forms times four filter pairs give eight rows.
    QTest::addColumn<bool>("csv");
    QTest::addColumn<QList<int>>("filters"); // mbSlaveFilter of the points a and b
    QTest::addColumn<bool>("follows");       // the map says so for all its points
    for (const bool csv : {false, true}) {
        const char *form = csv ? "CSV" : "JSON";
        QTest::addRow("%s, both follow", form) << csv << QList<int>{-1, -1} << true;
        // The 7 is the slave the card has at export, so both points are on one slave and may share
        // a map. The map cannot say that all its points follow, so the one that does needs its own
        // mark.
        QTest::addRow("%s, one follows, one names the card's slave", form) << csv << QList<int>{-1, 7} << false;
        QTest::addRow("%s, one names the card's slave, one follows", form) << csv << QList<int>{7, -1} << false;
        QTest::addRow("%s, both name it", form) << csv << QList<int>{7, 7} << false;
    }
}

// Runs the whole way round: data points to map, map to JSON or CSV and back, and the result bound
// again. The filter values at the start must be those at the end, whatever slave the card has by
// then.
void TestModbusMapBinding::followingPointsKeepFollowing()
{
    QFETCH(bool, csv);
    QFETCH(QList<int>, filters);
    QFETCH(bool, follows);
    const DataRoute route{QStringLiteral("c"), QString()};
    ModbusMap source;
    source.points = {mapPoint("a", "A", "hr", 1), mapPoint("b", "B", "hr", 2)};
    QJsonArray list;
    for (int i = 0; i < 2; ++i) {
        // Built by the function that turns map points into data points, so the bindings hold what
        // a plan would write. Only then can the later plan find them unchanged. The slave filter
        // is set by hand afterwards, since it is what the rows vary.
        QJsonObject point = pointFromMapPoint(QJsonObject(), source.points[i].name, source.points[i], source, route);
        QJsonObject binding = point.value(QStringLiteral("binding")).toObject();
        binding.insert(QStringLiteral("mbSlaveFilter"), filters[i]);
        point.insert(QStringLiteral("binding"), binding);
        list.append(point);
    }
    // Wraps a list of points into a project with card c, so the slave of the card and the points
    // can be varied independently.
    const auto withCardSlave = [](int slave, const QJsonArray &points) {
        return QJsonObject{{"widgets", QJsonArray{QJsonObject{{"id", "c"}, {"properties", QJsonObject{{"modbusSlave", slave}}}}}},
                           {"logic", QJsonObject{{"points", points}}}};
    };

    QString error;
    const auto exported = modbusMapFromPoints(withCardSlave(7, list), route, &error);
    QVERIFY2(exported, qPrintable(error));
    QCOMPARE(exported->defaultSlave, 7);
    // The map as a whole follows only when both points do. One pinned point is enough to make it
    // name its slave.
    QCOMPARE(exported->slaveFromConnection, follows);
    // A CSV file is read for the connection it is imported into: a slave it leaves empty is that
    // connection's.
    const auto read = [&](int cardSlave) {
        if (!csv)
            return readModbusMap(writeModbusMap(*exported), &error);
        ModbusTableImportOptions options;
        options.fallbackSlave = cardSlave;
        return importModbusTable(decodeTableText(exported->toCsv()), options, &error);
    };

    // With 7 the card is as it was at export, with 3 its slave was changed in between. Each is
    // planned against the same points and against a project without any.
    for (const int cardSlave : {7, 3}) {
        const auto map = read(cardSlave);
        QVERIFY2(map, qPrintable(error));
        for (const bool empty : {false, true}) {
            const auto plan = bindModbusMapPoints(withCardSlave(cardSlave, empty ? QJsonArray() : list), *map, route,
                                                  &error);
            QVERIFY2(plan, qPrintable(error));
            // Status 2 at index 0 and 1 says that both points were found and nothing would change,
            // also for a card on slave 3 with a point pinned to 7. In the empty project both are
            // new.
            QCOMPARE(statuses(*plan), empty ? QStringLiteral("a:0:-1 b:0:-1") : QStringLiteral("a:2:0 b:2:1"));
            for (int i = 0; i < 2; ++i) {
                const QJsonObject binding = plan->rows[i].point.value(QStringLiteral("binding")).toObject();
                // Looked up in the planned point, so it covers found and added points alike: -1
                // must not turn into the slave of the card, nor 7 into -1.
                QCOMPARE(binding.value(QStringLiteral("mbSlaveFilter")).toInt(), filters[i]);
            }
        }
    }
}

// Covers how the slave of a point is worked out: first the slave of the card, with 1 when there is
// none, then the filter in the binding, which may override it.
void TestModbusMapBinding::findsCardSlave()
{
    const QJsonObject project = sampleProject();
    // The card mb1 sits inside the children of a panel, so the search must go down into nested
    // widgets. A card without the property and an id that does not exist both give 1.
    QCOMPARE(cardModbusSlaveAddress(project, QStringLiteral("mb1")), 2);
    QCOMPARE(cardModbusSlaveAddress(project, QStringLiteral("mb2")), 1);
    QCOMPARE(cardModbusSlaveAddress(project, QStringLiteral("nope")), 1);
    // The second argument is the slave to use when the binding names none. A whole number such as
    // 3 wins over it; -1, a text, a fraction and an absent key all give the 8.
    QCOMPARE(bindingSlaveFilter(parseFixture(R"j({"mbSlaveFilter": 3})j"), 8), 3);
    QCOMPARE(bindingSlaveFilter(parseFixture(R"j({"mbSlaveFilter": -1})j"), 8), 8);
    QCOMPARE(bindingSlaveFilter(parseFixture(R"j({"mbSlaveFilter": "3"})j"), 8), 8);
    QCOMPARE(bindingSlaveFilter(parseFixture(R"j({"mbSlaveFilter": 2.5})j"), 8), 8);
    QCOMPARE(bindingSlaveFilter(QJsonObject(), 8), 8);
    const QJsonObject point = parseFixture(R"j({"binding": {"parseMode": "Modbus", "sourceCardId": "c"}})j");
    QVERIFY(pointMatchesModbusRoute(point, point.value(QStringLiteral("binding")).toObject(), {QStringLiteral("c"), QString()}));
    // The card id is compared with its case, so a route to C does not match a binding to c.
    QVERIFY(!pointMatchesModbusRoute(point, point.value(QStringLiteral("binding")).toObject(), {QStringLiteral("C"), QString()}));
}

// The tests need no GUI, so an application object without one is enough. As Q_OBJECT is used in
// this source file, the generated moc code has to be included after the class.
QTEST_GUILESS_MAIN(TestModbusMapBinding)
#include "tst_modbusmapbinding.moc"
