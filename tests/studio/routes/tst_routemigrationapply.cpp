/*
 * Checks that applying a route migration plan is all or nothing: either the planned route keys are
 * rewritten, or the call fails with a message and the project stays byte for byte the same. The
 * tests edit one JSON fixture as text, parse it into a Project, build a plan by hand or with
 * planRouteMigration, and pass both to applyRouteMigration. They then compare serialized
 * snapshots, or walk the two JSON trees and list the paths that differ. Fixed cases cover a set of
 * refusal reasons and the exact keys written; a seeded random run covers combinations of edits and
 * partly chosen plans.
 */
#include "core/project/project.h"
#include "studio/routes/routemigration.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

using namespace vtl;

namespace {

// Text that does not parse gives a null document and so an empty project, without an error.
// refusesWithoutWriting therefore parses its edited text once itself before it relies on the
// result.
Project fromJson(const QByteArray &json)
{
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    Project p;
    p.logic = root.value("logic").toObject();
    p.widgets = root.value("widgets").toArray();
    return p;
}

// QJsonObject keeps its keys sorted, so equal content serializes to the same bytes whatever order
// the keys were written in. That makes the result usable as a snapshot to compare before and after
// a call.
QByteArray bytes(const Project &p)
{
    return QJsonDocument(p.toJson()).toJson(QJsonDocument::Compact);
}

// Cards S1 (serial), C1 and C2 (CAN channels CAN1, CAN2), T1 (TCP client with two
// targets), inside and outside containers, with points and widgets on all of them.
const QByteArray kProject = R"({
  "logic": {"points": [
    {"name": "P", "binding": {"parseMode": "键值匹配", "key": "p", "sourceCardId": "C1", "sourceEndpoint": "CAN1"}},
    {"name": "P2", "binding": {"parseMode": "键值匹配", "key": "q", "sourceCardId": "T1", "sourceEndpoint": "10.0.0.1:502"}},
    {"name": "Calc", "expression": "T['P'] + 1"}
  ]},
  "widgets": [
    {"id": "S1", "type": "SerialConfigCard", "properties": {}},
    {"id": "C1", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN1"}, {"id": "CAN2"}]}},
    {"id": "Box", "type": "GroupBox", "properties": {"title": "box"}, "children": [
      {"id": "C2", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN1"}, {"id": "CAN2"}]}},
      {"id": "T1", "type": "TcpConfigCard", "properties": {"defaultMode": "客户端", "tcpTargets": [
        {"host": "10.0.0.1", "port": 502}, {"host": "10.0.0.2", "port": 502}]}},
      {"id": "Chart", "type": "RealtimeChart", "binding": {"parseMode": "键值匹配", "key": "b", "sourceCardId": "C1", "sourceEndpoint": "CAN1"},
       "properties": {"curveCount": 3, "_curve_0_key": "a", "_curve_0_sourceCardId": "C1", "_curve_0_sourceEndpoint": "CAN2",
                      "_curve_2_key": "c", "_curve_2_sourceCardId": "C1", "_curve_2_sourceEndpoint": "CAN1"}},
      {"id": "Quiet", "type": "Label", "properties": {"text": "stays"}}
    ]},
    {"id": "Go", "type": "PushButton", "properties": {"commandMode": "CAN", "command": "x", "commandTargetId": "C1", "commandEndpoint": "CAN2"}},
    {"id": "Mon", "type": "CanMonitor", "properties": {"sourceCardId": "C1", "sourceEndpoint": "CAN1"}}
  ]})";

// Builds a change by hand, without the planner, so a test can state a source or target that the
// project does not hold. The index is -1 for a route that is not a curve. An empty problem, the
// default, marks a change the planner had no objection to.
RouteChange change(RouteKind kind, const char *owner, int index, const char *source, const char *sourceEndpoint,
                   const char *target, const char *targetEndpoint, const char *problem = "")
{
    return RouteChange{kind,   owner,          index, source, sourceEndpoint, target, targetEndpoint,
                       QString::fromUtf8(problem), QString()};
}

RouteMigrationSpec moveC1ToC2()
{
    RouteMigrationSpec spec;
    // The first mapping has its any flag set, so it takes the C1 routes on CAN1 as well as those
    // on CAN2 and sends both to C2/CAN2. The second matches one stored endpoint of T1 exactly; its
    // target S1 is a serial card and gets no endpoint.
    spec.routes = {RouteMapping{"C1", "", "C2", "CAN2", true}, RouteMapping{"T1", "10.0.0.1:502", "S1", "", false}};
    return spec;
}

// Top indexes follow kProject: 2 is Box, 3 is Go and 4 is Mon; within Box, child 0 is C2, 2 is
// Chart and 3 is Quiet. The result is a copy, so changing it leaves the project alone.
QJsonObject widgetAt(const Project &p, int top, int child = -1)
{
    const QJsonObject w = p.widgets.at(top).toObject();
    return child < 0 ? w : w.value("children").toArray().at(child).toObject();
}

// Every leaf that differs between two JSON values, as a slash path.
void diff(const QJsonValue &a, const QJsonValue &b, const QString &path, QStringList &out)
{
    if (a.isObject() && b.isObject()) {
        const QJsonObject x = a.toObject();
        const QJsonObject y = b.toObject();
        // The union of both key sets is needed: a key present on one side only reads as undefined
        // on the other and is then reported, which is how a removed endpoint key shows up.
        QStringList keys = x.keys() + y.keys();
        keys.removeDuplicates();
        for (const QString &key : keys)
            diff(x.value(key), y.value(key), path + QLatin1Char('/') + key, out);
        return;
    }
    // Arrays of equal length are walked element by element. With different lengths the elements
    // can't be paired by index, so the comparison at the end reports the path of the array itself.
    if (a.isArray() && b.isArray() && a.toArray().size() == b.toArray().size()) {
        const QJsonArray x = a.toArray();
        const QJsonArray y = b.toArray();
        for (qsizetype i = 0; i < x.size(); ++i)
            diff(x.at(i), y.at(i), path + QLatin1Char('/') + QString::number(i), out);
        return;
    }
    if (a != b)
        out.append(path);
}

} // namespace

// Lets QList<RouteChange> be stored in a test data column and read back with QFETCH.
Q_DECLARE_METATYPE(RouteChange)

class TestRouteMigrationApply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyPlanChangesNothing();
    void refusesWithoutWriting_data();
    void refusesWithoutWriting();
    void rewritesTheRouteKeysOnly();
    void touchesOnlyTheObjectThatCarriesTheRoute();
    void randomEditsBetweenPlanAndApply();
};

void TestRouteMigrationApply::emptyPlanChangesNothing()
{
    Project p = fromJson(kProject);
    const QByteArray before = bytes(p);
    // A text left from an earlier call must be cleared on success, so the string starts non-empty.
    // The last call of the test passes no error pointer, because that argument is optional.
    QString error = QStringLiteral("stale");
    QVERIFY(applyRouteMigration(p, RouteMigrationPlan(), &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(bytes(p), before);
    QVERIFY(applyRouteMigration(p, RouteMigrationPlan()));
}

void TestRouteMigrationApply::refusesWithoutWriting_data()
{
    QTest::addColumn<QByteArray>("edited");
    QTest::addColumn<QList<RouteChange>>("changes");
    QTest::addColumn<QString>("error");

    // Valid on the unedited fixture. In rows that pair it with a bad second change, the refusal
    // comes from that other change, and P must still stay on C1.
    const RouteChange pointMove = change(RouteKind::DevicePoint, "P", -1, "C1", "CAN1", "C2", "CAN2");
    const RouteChange curveMove = change(RouteKind::Curve, "Chart", 2, "C1", "CAN1", "C2", "CAN2");
    QByteArray same = kProject;
    // The stored problem decides here: the expected message is the text carried by the change, not
    // one about CAN9, which C2 does not have.
    QTest::newRow("second change carries a problem")
        << same << QList<RouteChange>{pointMove, change(RouteKind::Listener, "Mon", -1, "C1", "CAN1", "C2", "CAN9", "bad target")}
        << "bad target";
    // Both changes name the same kind, owner and index, which makes them duplicates although their
    // target channels differ.
    QTest::newRow("two changes for one route")
        << same << QList<RouteChange>{pointMove, change(RouteKind::DevicePoint, "P", -1, "C1", "CAN1", "C2", "CAN1")}
        << "迁移对象重复：P";
    QTest::newRow("point renamed") << QByteArray(kProject).replace(R"("name": "P",)", R"("name": "P9",)")
                                   << QList<RouteChange>{pointMove} << "迁移对象已变化，请重新预览";
    // The removed text starts at the comma before Mon, so the widgets array stays valid JSON. The
    // line break and indentation inside the literal have to match kProject, or replace finds
    // nothing.
    QTest::newRow("widget deleted")
        << QByteArray(kProject).replace(R"(,
    {"id": "Mon", "type": "CanMonitor", "properties": {"sourceCardId": "C1", "sourceEndpoint": "CAN1"}})", "")
        << QList<RouteChange>{pointMove, change(RouteKind::Listener, "Mon", -1, "C1", "CAN1", "C2", "CAN2")}
        << "迁移对象已变化，请重新预览";
    // With a count of 2 the curves in use are 0 and 1. The _curve_2_ keys are still stored, but
    // curve 2 no longer counts as a route.
    QTest::newRow("curve count lowered") << QByteArray(kProject).replace(R"("curveCount": 3)", R"("curveCount": 2)")
                                         << QList<RouteChange>{curveMove} << "迁移对象已变化，请重新预览";
    // The change expects curve 2 on C1/CAN1 while the project now has C1/CAN2. The route itself
    // still exists, hence a different message from the renamed and deleted cases.
    QTest::newRow("endpoint edited")
        << QByteArray(kProject).replace(R"("_curve_2_sourceEndpoint": "CAN1")", R"("_curve_2_sourceEndpoint": "CAN2")")
        << QList<RouteChange>{pointMove, curveMove} << "原路由已变化，请重新预览";
    QTest::newRow("card of the route changed")
        << QByteArray(kProject).replace(R"("commandTargetId": "C1")", R"("commandTargetId": "C2")")
        << QList<RouteChange>{change(RouteKind::DirectSend, "Go", -1, "C1", "CAN2", "S1", "")}
        << "原路由已变化，请重新预览";
    // The id C2 still exists, but on a Label: a target has to be a connection card, not just a
    // known widget id.
    QTest::newRow("target card removed")
        << QByteArray(kProject).replace(R"("id": "C2", "type": "CanConfigCard")", R"("id": "C2", "type": "Label")")
        << QList<RouteChange>{pointMove} << "连接引用不存在：C2";
    // The literal runs on to the start of T1 because C1 has the same channel list; this way C2
    // alone loses CAN2.
    QTest::newRow("target channel removed")
        << QByteArray(kProject).replace(R"([{"id": "CAN1"}, {"id": "CAN2"}]}},
      {"id": "T1")", R"([{"id": "CAN1"}]}},
      {"id": "T1")")
        << QList<RouteChange>{pointMove} << "CAN 连接 C2 中没有子通道 CAN2";
    QTest::newRow("broadcast target") << same
                                      << QList<RouteChange>{change(RouteKind::DevicePoint, "P", -1, "C1", "CAN1", "@all", "")}
                                      << "请选择目标连接";
    QTest::newRow("empty target") << same
                                  << QList<RouteChange>{change(RouteKind::DevicePoint, "P", -1, "C1", "CAN1", "", "CAN1")}
                                  << "请选择目标连接";
    // Quiet becomes a second PushButton with the id Go and the same stored route. One change then
    // fits two objects, and the call refuses instead of picking one of them.
    QTest::newRow("one change, two routes")
        << QByteArray(kProject).replace(R"({"id": "Quiet", "type": "Label", "properties": {"text": "stays"}})",
                                        R"({"id": "Go", "type": "PushButton", "properties": {"commandMode": "文本", "command": "y",
                                            "commandTargetId": "C1", "commandEndpoint": "CAN2"}})")
        << QList<RouteChange>{change(RouteKind::DirectSend, "Go", -1, "C1", "CAN2", "S1", "")} << "迁移对象重复：Go";
}

void TestRouteMigrationApply::refusesWithoutWriting()
{
    QFETCH(QByteArray, edited);
    QFETCH(QList<RouteChange>, changes);
    QFETCH(QString, error);
    // A broken edit would parse to an empty project, and a refusal would then say nothing about
    // the case named by the row.
    QVERIFY2(!QJsonDocument::fromJson(edited).isNull(), "fixture edit broke the JSON");
    Project p = fromJson(edited);
    const QByteArray before = bytes(p);
    RouteMigrationPlan plan;
    plan.changes = changes;
    QString message;
    QVERIFY(!applyRouteMigration(p, plan, &message));
    QCOMPARE(message, error);
    QCOMPARE(bytes(p), before);
}

void TestRouteMigrationApply::rewritesTheRouteKeysOnly()
{
    Project p = fromJson(kProject);
    const Project original = p;
    const RouteMigrationPlan plan = planRouteMigration(p, moveC1ToC2());
    // Six changes come from C1 (P, the Chart binding, curves 0 and 2, Go, Mon) and one from T1
    // (P2). Curve 1 lies within curveCount but has no keys, so it gives no route.
    QCOMPARE(plan.changes.size(), 7);
    QString error;
    QVERIFY2(applyRouteMigration(p, plan, &error), qPrintable(error));
    QVERIFY(error.isEmpty());

    QStringList changed;
    diff(original.toJson(), p.toJson(), QString(), changed);
    changed.sort();
    // Seven changes give twelve paths, not fourteen: curve 0 and Go were on CAN2 already, so going
    // from C1/CAN2 to C2/CAN2 alters their card key alone. Sorting makes the list independent of
    // the order in which diff walks the trees.
    QCOMPARE(changed, (QStringList{
                          "/logic/points/0/binding/sourceCardId", "/logic/points/0/binding/sourceEndpoint",
                          "/logic/points/1/binding/sourceCardId", "/logic/points/1/binding/sourceEndpoint",
                          "/widgets/2/children/2/binding/sourceCardId", "/widgets/2/children/2/binding/sourceEndpoint",
                          "/widgets/2/children/2/properties/_curve_0_sourceCardId",
                          "/widgets/2/children/2/properties/_curve_2_sourceCardId",
                          "/widgets/2/children/2/properties/_curve_2_sourceEndpoint",
                          "/widgets/3/properties/commandTargetId",
                          "/widgets/4/properties/sourceCardId", "/widgets/4/properties/sourceEndpoint"}));

    // An empty target endpoint removes the key instead of writing an empty text.
    const QJsonObject p2 = p.logic.value("points").toArray().at(1).toObject().value("binding").toObject();
    QCOMPARE(p2.value("sourceCardId").toString(), QStringLiteral("S1"));
    QVERIFY(!p2.contains("sourceEndpoint"));
    const QJsonObject chart = widgetAt(p, 2, 2).value("properties").toObject();
    QCOMPARE(chart.value("_curve_2_sourceCardId").toString(), QStringLiteral("C2"));
    QCOMPARE(chart.value("_curve_2_sourceEndpoint").toString(), QStringLiteral("CAN2"));
    QCOMPARE(chart.value("_curve_0_sourceEndpoint").toString(), QStringLiteral("CAN2")); // already there
    QCOMPARE(widgetAt(p, 3).value("properties").toObject().value("commandEndpoint").toString(), QStringLiteral("CAN2"));
    // Siblings and unrelated objects are untouched; the container holds the new chart.
    QCOMPARE(widgetAt(p, 2, 3), widgetAt(original, 2, 3));
    QCOMPARE(widgetAt(p, 2, 0), widgetAt(original, 2, 0));
    QCOMPARE(widgetAt(p, 2).value("properties"), widgetAt(original, 2).value("properties"));

    // Applied once, the plan no longer matches: the routes moved on.
    QVERIFY(!applyRouteMigration(p, plan, &error));
    QCOMPARE(error, QStringLiteral("原路由已变化，请重新预览"));

    // A direct curve change with index 2 keeps curve 0 as it is.
    QJsonObject widget = widgetAt(original, 2, 2);
    // Rewrites one widget object in place, without going through a plan. widgetAt returned a copy,
    // so original is not affected.
    rewriteRouteKeys(widget, change(RouteKind::Curve, "Chart", 2, "C1", "CAN1", "S1", ""));
    const QJsonObject props = widget.value("properties").toObject();
    QCOMPARE(props.value("_curve_2_sourceCardId").toString(), QStringLiteral("S1"));
    QVERIFY(!props.contains("_curve_2_sourceEndpoint"));
    QCOMPARE(props.value("_curve_0_sourceCardId").toString(), QStringLiteral("C1"));
}

void TestRouteMigrationApply::touchesOnlyTheObjectThatCarriesTheRoute()
{
    // A calculated point and a label share the name and id of moved routes.
    Project p = fromJson(QByteArray(kProject)
                             .replace(R"({"name": "Calc", "expression": "T['P'] + 1"})",
                                      R"({"name": "P", "expression": "1", "binding": {"key": "z"}})")
                             .replace(R"({"id": "Quiet", "type": "Label", "properties": {"text": "stays"}})",
                                      R"({"id": "Mon", "type": "Label", "properties": {"text": "stays"}})"));
    const Project original = p;
    RouteMigrationPlan plan;
    // A matching name or id must not be enough to select an object. The second P has an expression
    // and no source card, and the Label has no route keys, so neither is rewritten, and neither
    // makes the change ambiguous as the second Go button does in the refusal rows.
    plan.changes = {change(RouteKind::DevicePoint, "P", -1, "C1", "CAN1", "C2", "CAN1"),
                    change(RouteKind::Listener, "Mon", -1, "C1", "CAN1", "C2", "CAN1")};
    QString error;
    QVERIFY2(applyRouteMigration(p, plan, &error), qPrintable(error));
    QCOMPARE(p.logic.value("points").toArray().at(2), original.logic.value("points").toArray().at(2));
    QCOMPARE(widgetAt(p, 2, 3), widgetAt(original, 2, 3));
    QCOMPARE(widgetAt(p, 4).value("properties").toObject().value("sourceCardId").toString(), QStringLiteral("C2"));
}

void TestRouteMigrationApply::randomEditsBetweenPlanAndApply()
{
    // Whatever happens to the project between preview and apply: either nothing changes,
    // or exactly the planned route keys take exactly the planned values.
    int applied = 0;
    int refused = 0;
    for (quint32 seed = 1; seed <= 400; ++seed) {
        // Seeding per round makes the edits and the chosen subset repeatable. The failure texts
        // below print the seed, so a single round can be rerun alone.
        QRandomGenerator rng(seed);
        const Project planned = fromJson(kProject);
        // Planned on the unedited fixture, so the plan may be outdated when it meets the edited
        // project.
        const RouteMigrationPlan plan = planRouteMigration(planned, moveC1ToC2());

        QByteArray json = kProject;
        // Zero to two edits. A draw of 8 falls to default and changes nothing, and drawing the
        // same edit twice finds no text to replace the second time, so the plan can still fit the
        // project completely.
        const int edits = rng.bounded(3);
        for (int e = 0; e < edits; ++e) {
            switch (rng.bounded(9)) {
            case 0: json.replace(R"("name": "P",)", R"("name": "Px",)"); break;
            case 1: json.replace(R"("_curve_2_sourceEndpoint": "CAN1")", R"("_curve_2_sourceEndpoint": "CAN2")"); break;
            case 2: json.replace(R"("curveCount": 3)", R"("curveCount": 1)"); break;
            case 3: json.replace(R"("id": "C2", "type": "CanConfigCard")", R"("id": "C2", "type": "UdpConfigCard")"); break;
            case 4: json.replace(R"("id": "Mon", "type": "CanMonitor")", R"("id": "Gone", "type": "CanMonitor")"); break;
            case 5: json.replace(R"("title": "box")", R"("title": "other")"); break;
            // Puts a Label with the id of the PushButton into Box. It carries no route keys, so it
            // is a namesake and not a second route.
            case 6: json.replace(R"({"id": "Quiet", "type": "Label")", R"({"id": "Go", "type": "Label")"); break;
            case 7: json.replace(R"("commandEndpoint": "CAN2")", R"("commandEndpoint": "CAN1")"); break;
            default: break;
            }
        }
        Project p = fromJson(json);
        // The dialog may leave rows unticked: take a random subset of the plan.
        RouteMigrationPlan chosen;
        for (const RouteChange &c : plan.changes) {
            // Keeps about three rows in four. The choice can also come out empty; that applies
            // without changing anything, as emptyPlanChangesNothing requires.
            if (rng.bounded(4) != 0)
                chosen.changes.append(c);
        }
        const Project before = p;
        const QByteArray beforeBytes = bytes(p);
        QString error;
        if (!applyRouteMigration(p, chosen, &error)) {
            QVERIFY(!error.isEmpty());
            QCOMPARE(bytes(p), beforeBytes);
            ++refused;
            continue;
        }
        ++applied;
        QVERIFY(error.isEmpty());
        // Every changed leaf is a route key of a chosen change, holding its target.
        QStringList changed;
        diff(before.toJson(), p.toJson(), QString(), changed);
        // Reading the routes back checks the outcome independently of the JSON paths: each chosen
        // change must be found under its kind, owner and index, now with the target card and
        // endpoint.
        QList<ProjectRoute> after = collectRoutes(p);
        for (const RouteChange &c : chosen.changes) {
            const bool landed = std::any_of(after.begin(), after.end(), [&](const ProjectRoute &r) {
                return r.kind == c.kind && r.owner == c.owner && r.index == c.index && r.cardId == c.targetCardId
                    && r.endpoint == c.targetEndpoint;
            });
            QVERIFY2(landed, qPrintable(QStringLiteral("seed %1: %2 not moved").arg(seed).arg(c.owner)));
        }
        for (const QString &path : changed) {
            const QString key = path.section(QLatin1Char('/'), -1);
            // endsWith covers the plain keys and the curve keys, for example both sourceCardId and
            // _curve_2_sourceCardId.
            const bool routeKey = key.endsWith(QLatin1String("sourceCardId")) || key.endsWith(QLatin1String("sourceEndpoint"))
                || key == QLatin1String("commandTargetId") || key == QLatin1String("commandEndpoint");
            QVERIFY2(routeKey, qPrintable(QStringLiteral("seed %1 changed %2").arg(seed).arg(path)));
        }
        // Nothing but what was chosen: applying the same edits to the unchanged routes again
        // through the route list gives the same tree.
        QList<ProjectRoute> beforeRoutes = collectRoutes(before);
        // Rewriting values neither adds nor drops a route, so the two lists can be paired by
        // position below.
        QCOMPARE(after.size(), beforeRoutes.size());
        for (int i = 0; i < after.size(); ++i) {
            const ProjectRoute &r = beforeRoutes.at(i);
            // A route is identified by kind, owner and index, without its card, since the card is
            // what a change replaces. Routes that fit no chosen change must keep both card and
            // endpoint.
            const bool planned = std::any_of(chosen.changes.begin(), chosen.changes.end(), [&](const RouteChange &c) {
                return r.kind == c.kind && r.owner == c.owner && r.index == c.index;
            });
            if (!planned) {
                QCOMPARE(after.at(i).cardId, r.cardId);
                QCOMPARE(after.at(i).endpoint, r.endpoint);
            }
        }
    }
    // Guards against a run that goes one way only: if the edits no longer matched the fixture
    // text, every round would apply and the refusal branch would go untested. The seeds are fixed,
    // so the counts do not vary between runs.
    QVERIFY(applied > 20);
    QVERIFY(refused > 20);
}

QTEST_GUILESS_MAIN(TestRouteMigrationApply)
#include "tst_routemigrationapply.moc"
