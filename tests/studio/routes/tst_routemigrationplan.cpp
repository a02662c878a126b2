/*
 * Checks what planRouteMigration proposes for a project and a set of mappings, without applying
 * anything. Table rows pair a spec with the expected plan, which changeLines turns into one text
 * line per change, so source, target and problem are compared at once. The project comes from a
 * JSON fixture, except in the slave cases, which build their cards and points in code. Further
 * tests look at the followers of moved points, at the notes on a change and at the project staying
 * as it was. Results are compared as ordered lists, so the order of changes and followers is
 * checked too.
 */
#include "core/project/project.h"
#include "studio/routes/routemigration.h"
#include "common/testpaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vtl;

namespace {

Project migrationProject()
{
    QFile file(vtltest::sourcePath("tests/studio/routes/data/migration.json"));
    // A missing fixture ends the run at once. An empty project would give an empty plan, and the
    // rows that expect no changes would pass for the wrong reason.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("migration fixture missing");
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    Project p;
    p.logic = root.value("logic").toObject();
    p.widgets = root.value("widgets").toArray();
    return p;
}

// With any set, the mapping takes the routes of the card whatever their endpoint. Otherwise the
// endpoint has to match, and an empty one stands for a route stored without endpoint.
RouteMapping mapping(const char *card, const char *endpoint, const char *targetCard, const char *targetEndpoint,
                     bool any = false)
{
    return RouteMapping{card, endpoint, targetCard, targetEndpoint, any};
}

// A line reads kind, owner, index, stored source, target, problem. The kind is the number of the
// enum value, so reordering RouteKind changes the expected texts. The source is printed as stored,
// so a route without card and endpoint shows as a bare slash. The arguments go into a single arg
// call, so a percent sign in a name is not taken for a placeholder.
QStringList changeLines(const RouteMigrationPlan &plan)
{
    QStringList out;
    for (const RouteChange &c : plan.changes)
        out.append(QStringLiteral("%1 %2 %3 %4/%5 -> %6/%7 | %8")
                       .arg(QString::number(int(c.kind)), c.owner, QString::number(c.index), c.sourceCardId,
                            c.sourceEndpoint, c.targetCardId, c.targetEndpoint, c.problem));
    return out;
}

} // namespace

Q_DECLARE_METATYPE(RouteMigrationSpec)

class TestRouteMigrationPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plansChanges_data();
    void plansChanges();
    void followersOfMovedPoints();
    void planningChangesNothing();
    void flagsPointsWithTheirOwnSlave_data();
    void flagsPointsWithTheirOwnSlave();
};

void TestRouteMigrationPlan::plansChanges_data()
{
    QTest::addColumn<RouteMigrationSpec>("spec");
    QTest::addColumn<bool>("afterCopy");
    QTest::addColumn<QStringList>("expected");

    // One variable serves many rows. Each row stores its own copy, so later edits do not reach
    // rows already added, but settings carry over to the next row until spec is assigned afresh.
    RouteMigrationSpec spec;
    spec.points = QSet<QString>{"P", "Q"};
    QTest::newRow("no mappings") << spec << false << QStringList();

    spec = RouteMigrationSpec();
    spec.routes = {mapping("C1", "CAN1", "C2", "CAN1")};
    QTest::newRow("one route") << spec << false << QStringList{"0 P -1 C1/CAN1 -> C2/CAN1 | "};

    // E stores no card and resolves to S1. The move is still planned, because it replaces the
    // empty text by an explicit S1; compare the row where source and target are both C1/CAN1,
    // which plans nothing.
    spec.routes = {mapping("S1", "", "S1", "")};
    QTest::newRow("stored empty card matched by the card it resolves to")
        << spec << false << QStringList{"0 E -1 / -> S1/ | "};

    // A change that can't be carried out stays in the plan with its problem, as E does here,
    // instead of being dropped.
    spec.routes = {mapping("", "", "C2", "")};
    QTest::newRow("empty source without points matches every stored empty card")
        << spec << false
        << QStringList{"0 E -1 / -> C2/ | 连接 C2 与收发模式不匹配", "0 U -1 / -> C2/ | ", "1 N2 -1 / -> C2/ | "};
    // E is in the set but drops out, since it resolves to S1 and is no longer matched by its empty
    // text. N2, a widget route without a card, drops out as well.
    spec.points = QSet<QString>{"E", "U"};
    QTest::newRow("empty source with points is strict") << spec << false << QStringList{"0 U -1 / -> C2/ | "};

    spec = RouteMigrationSpec();
    spec.routes = {mapping("C1", "", "C2", "CAN1", true)};
    QTest::newRow("any endpoint")
        << spec << false
        << QStringList{"0 P -1 C1/CAN1 -> C2/CAN1 | ", "1 N1 -1 C1/CAN2 -> C2/CAN1 | ", "3 Mon -1 C1/ -> C2/CAN1 | "};
    spec.includeCanvas = false;
    QTest::newRow("without canvas") << spec << false << QStringList{"0 P -1 C1/CAN1 -> C2/CAN1 | "};
    spec.includeCanvas = true;
    // The set filters device points: P is missing from it and falls out, while N1 and Mon stay
    // because they store the card C1.
    spec.points = QSet<QString>{"Q"};
    QTest::newRow("points leave widget routes with a card")
        << spec << false << QStringList{"1 N1 -1 C1/CAN2 -> C2/CAN1 | ", "3 Mon -1 C1/ -> C2/CAN1 | "};
    // No set and an empty set are different states; reset removes the filter, so P is planned
    // again.
    spec.points.reset();
    spec.fromCardEdit = true;
    QTest::newRow("card edit leaves listeners without endpoint")
        << spec << false << QStringList{"0 P -1 C1/CAN1 -> C2/CAN1 | ", "1 N1 -1 C1/CAN2 -> C2/CAN1 | "};

    spec = RouteMigrationSpec();
    spec.routes = {mapping("C1", "CAN1", "C1", "CAN1")};
    QTest::newRow("already on the target") << spec << false << QStringList();
    spec.routes = {mapping("C1", "CAN1", "C2", "CAN1"), mapping("C1", "CAN1", "C2", "CAN1")};
    QTest::newRow("repeated preset with the same target") << spec << false
                                                          << QStringList{"0 P -1 C1/CAN1 -> C2/CAN1 | "};
    // The first mapping supplies the target shown, and the problem marks the conflict. Identical
    // mappings, as in the row before, are no conflict.
    spec.routes = {mapping("C1", "CAN1", "C2", "CAN1"), mapping("C1", "CAN1", "C1", "CAN1")};
    QTest::newRow("conflicting presets")
        << spec << false << QStringList{"0 P -1 C1/CAN1 -> C2/CAN1 | 同一原路由指定了多个目标"};
    // For P the first mapping alone would plan nothing, as it names the route's own place. The
    // second one also covers P through any, so P is listed with the conflict; N1 and Mon fit the
    // second mapping alone.
    spec.routes = {mapping("C1", "CAN1", "C1", "CAN1"), mapping("C1", "", "C2", "CAN1", true)};
    QTest::newRow("conflict where the first preset names the route itself")
        << spec << false
        << QStringList{"0 P -1 C1/CAN1 -> C1/CAN1 | 同一原路由指定了多个目标", "1 N1 -1 C1/CAN2 -> C2/CAN1 | ",
                       "3 Mon -1 C1/ -> C2/CAN1 | "};

    const struct
    {
        const char *name;
        const char *card;
        const char *endpoint;
        const char *problem;
    } targets[] = {{"target broadcast", "@all", "", "请选择目标连接"},
                   {"target empty", "", "CAN1", "请选择目标连接"},
                   {"target unknown", "Gone", "", "连接引用不存在：Gone"},
                   {"target without that channel", "C2", "CAN5", "CAN 连接 C2 中没有子通道 CAN5"},
                   {"target of another class", "S1", "", "连接 S1 与收发模式不匹配"}};
    // Only the target varies; the source is C1/CAN1 each time, so P is the one route concerned,
    // and the expected line repeats the bad target as given.
    for (const auto &t : targets) {
        spec.routes = {mapping("C1", "CAN1", t.card, t.endpoint)};
        QTest::newRow(t.name) << spec << false
                              << QStringList{QStringLiteral("0 P -1 C1/CAN1 -> %1/%2 | %3")
                                                 .arg(QLatin1String(t.card), QLatin1String(t.endpoint),
                                                      QString::fromUtf8(t.problem))};
    }

    // A route without endpoint that resolves alike before and after a card edit stays,
    // conflicting presets or not; without the edited project there is nothing to compare.
    spec = RouteMigrationSpec();
    spec.fromCardEdit = true;
    // K stores C2 without an endpoint, so both mappings fit it and they disagree about the
    // channel.
    spec.routes = {mapping("C2", "", "C1", "CAN1"), mapping("C2", "", "C1", "CAN2")};
    QTest::newRow("card edit, same resolution") << spec << true << QStringList();
    QTest::newRow("card edit, nothing to compare")
        << spec << false << QStringList{"0 K -1 C2/ -> C1/CAN1 | 同一原路由指定了多个目标"};
}

void TestRouteMigrationPlan::plansChanges()
{
    QFETCH(RouteMigrationSpec, spec);
    QFETCH(bool, afterCopy);
    QFETCH(QStringList, expected);
    const Project p = migrationProject();
    // An unmodified copy stands for the project after the card edit, so routes resolve alike
    // before and after. Rows without it pass a null pointer.
    const Project after = p;
    const RouteMigrationPlan plan = planRouteMigration(p, spec, afterCopy ? &after : nullptr);
    const QStringList actual = changeLines(plan);
    // QCOMPARE on lists reports the first difference only, so the full plan is printed on a
    // mismatch.
    if (actual != expected)
        qWarning().noquote() << actual.join('\n');
    QCOMPARE(actual, expected);
}

void TestRouteMigrationPlan::followersOfMovedPoints()
{
    RouteMigrationSpec spec;
    spec.routes = {mapping("C1", "CAN1", "C2", "CAN1"), mapping("S1", "", "C2", "")};
    const RouteMigrationPlan plan = planRouteMigration(migrationProject(), spec);
    // E stores no card but resolves to S1, so the second preset takes it as well.
    QCOMPARE(changeLines(plan), (QStringList{"0 P -1 C1/CAN1 -> C2/CAN1 | ", "0 Q -1 S1/ -> C2/ | ",
                                       "0 E -1 / -> C2/ | 连接 C2 与收发模式不匹配"}));
    QStringList followers;
    // via holds the moved points a follower depends on, for example P,Q for D. E moves too but
    // appears in no follower line.
    for (const RouteFollower &f : plan.followers)
        followers.append(QStringLiteral("%1 %2 %3 %4 | %5")
                             .arg(QString::number(f.ownerKind), f.owner, f.field, f.via.join(QLatin1Char(',')), f.label));
    QCOMPARE(followers, (QStringList{"0 C expression P | 计算点 C", "1 A2 condition P,Q | 报警 A2",
                                     "0 D expression P,Q | 计算点 D", "1 A1 condition P,Q | 报警 A1",
                                     "3 G binding P | G · 控件绑定", "2 R1 actions[0].expression Q | 联动规则 R1"}));

    // No device point moves: no followers, even though widgets reference points.
    spec.routes = {mapping("C1", "CAN2", "C2", "CAN1")};
    // C1/CAN2 is used by the widget route N1 alone, so there is one change and no point that
    // anything could follow.
    const RouteMigrationPlan widgetsOnly = planRouteMigration(migrationProject(), spec);
    QCOMPARE(widgetsOnly.changes.size(), 1);
    QVERIFY(widgetsOnly.followers.isEmpty());
}

void TestRouteMigrationPlan::planningChangesNothing()
{
    const Project p = migrationProject();
    const QJsonObject before = p.toJson();
    RouteMigrationSpec spec;
    spec.routes = {mapping("C1", "", "C2", "CAN1", true), mapping("", "", "S1", "")};
    // Passing the project as its own edited state exercises that argument too. The plan must not
    // be empty, or the comparison after it would prove nothing.
    QVERIFY(!planRouteMigration(p, spec, &p).changes.isEmpty());
    QCOMPARE(p.toJson(), before);
}

// Modbus points moved to a card of another slave: one that names its own slave keeps polling
// it, so the preview says so; one that follows its card's slave (-1 or no filter) follows the
// new card, and one naming the target card's slave is fine.
void TestRouteMigrationPlan::flagsPointsWithTheirOwnSlave_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("notes"); // "point: note" of every change
    // The placeholder takes the slave of the target card: 9 for T2, and 1 for T3, which stores
    // none. Pinned9 therefore gets a note for T3 but not for T2.
    const QString pinned7 = QStringLiteral("Pinned7: 数据点使用自己的从站 7，目标连接的从站为 %1");
    QTest::newRow("to slave 9")
        << "T2" << QStringList{"Follows: ", "NoFilter: ", pinned7.arg(9), "Pinned9: ", "Text: "};
    QTest::newRow("to a card without a slave (1)")
        << "T3"
        << QStringList{"Follows: ", "NoFilter: ", pinned7.arg(1),
                       "Pinned9: 数据点使用自己的从站 9，目标连接的从站为 1", "Text: "};
}

void TestRouteMigrationPlan::flagsPointsWithTheirOwnSlave()
{
    QFETCH(QString, target);
    QFETCH(QStringList, notes);
    // A missing slave leaves the key out altogether, which is a different case from storing a
    // value; the point helper treats its filter the same way.
    const auto card = [](const char *id, std::optional<int> slave) {
        QJsonObject properties{{"defaultParser", "modbus_tcp"}};
        if (slave)
            properties.insert("modbusSlave", *slave);
        return QJsonObject{{"id", id}, {"type", "TcpConfigCard"}, {"properties", properties}};
    };
    const auto point = [](const char *name, const char *mode, std::optional<int> slave) {
        QJsonObject binding{{"parseMode", mode}, {"sourceCardId", "T1"}, {"mbRegIndex", 1}};
        if (slave)
            binding.insert("mbSlaveFilter", *slave);
        return QJsonObject{{"name", name}, {"binding", binding}};
    };
    Project p;
    p.widgets = QJsonArray{card("T1", 7), card("T2", 9), card("T3", std::nullopt)};
    p.logic = QJsonObject{{"points", QJsonArray{point("Follows", "Modbus", -1), point("NoFilter", "Modbus", std::nullopt),
                                                point("Pinned7", "Modbus", 7), point("Pinned9", "Modbus", 9),
                                                point("Text", "键值匹配", 7)}}};
    RouteMigrationSpec spec;
    spec.routes = {RouteMapping{"T1", "", target, "", false}};
    const RouteMigrationPlan plan = planRouteMigration(p, spec);
    QStringList actual;
    for (const RouteChange &c : plan.changes) {
        // A note is separate from a problem: the four Modbus points must be free of problems even
        // where a note is expected. Text is left out of this check, but its note is still
        // compared.
        if (c.owner != u"Text")
            QVERIFY2(c.problem.isEmpty(), qPrintable(c.owner + QStringLiteral(": ") + c.problem));
        actual << c.owner + QStringLiteral(": ") + c.note;
    }
    QCOMPARE(actual, notes);
}

QTEST_GUILESS_MAIN(TestRouteMigrationPlan)
#include "tst_routemigrationplan.moc"
