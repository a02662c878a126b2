/*
 * Checks how routes are collected from a project and how a reference to a card and endpoint is
 * resolved. The collecting tests turn each route into a line of text and compare kind, owner,
 * index, card, endpoint, mode and use in order. The checking tests build a RouteContext from the
 * same JSON fixture and pass routes to checkConnectionReference, which answers with a resolved
 * route or a message. The context also carries results from one check to the next and counts the
 * resolutions it had to make, so tests that look at the count start with a fresh context.
 */
#include "core/project/project.h"
#include "studio/routes/projectroutes.h"
#include "common/testpaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace vtl;

namespace {

Project fixture()
{
    QFile file(vtltest::sourcePath("tests/studio/routes/data/routes.json"));
    // Without the data the expectations below mean nothing, and this function has no way to report
    // a failure, so the run is aborted. Only the logic and widgets members are taken over.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("routes fixture missing");
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    Project p;
    p.logic = root.value("logic").toObject();
    p.widgets = root.value("widgets").toArray();
    return p;
}

Project projectOf(const QByteArray &widgets, const QByteArray &points = "[]")
{
    // Used where a row needs a project of its own. JSON that is no array gives an empty list here.
    Project p;
    p.widgets = QJsonDocument::fromJson(widgets).array();
    p.logic = QJsonObject{{"points", QJsonDocument::fromJson(points).array()}};
    return p;
}

// "kind owner index card endpoint mode use", with " slave/function" for Modbus commands.
QString line(const ProjectRoute &r)
{
    // Empty fields still take their separators, so a route without card and endpoint shows three
    // spaces after the index, as in "0 Auto -1   2 2". The overload with several strings fills all
    // places at once, so a percent sign in a name is not taken for a placeholder.
    QString text = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                       .arg(QString::number(int(r.kind)), r.owner, QString::number(r.index), r.cardId, r.endpoint,
                            QString::number(r.requirement.mode), QString::number(int(r.use)));
    // Slave and function are printed only if they take part in the match. B2 below ends in 3/6,
    // for slave 3 and function 6.
    if (r.requirement.matchLocalSlave)
        text += QStringLiteral(" %1/%2").arg(r.requirement.slave).arg(r.requirement.functionCode);
    return text;
}

QStringList lines(const QList<ProjectRoute> &routes)
{
    QStringList out;
    for (const ProjectRoute &r : routes)
        out.append(line(r));
    return out;
}

ProjectRoute routeOf(RouteKind kind, RouteMode mode, RoutePurpose use, int slave = 0, int function = 0)
{
    ProjectRoute r;
    r.kind = kind;
    // A slave above zero also switches on the address match. Calls that leave out slave and
    // function therefore describe a route without a Modbus address.
    r.requirement = RouteRequest{int(mode), slave, function, slave > 0};
    r.use = use;
    return r;
}

} // namespace

class TestProjectRoutes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsEveryRouteInOrder();
    void emptyProjectHasNoRoutes();
    void widgetBindingWithoutSourceOnlyWhenUsable_data();
    void widgetBindingWithoutSourceOnlyWhenUsable();
    void listsDistinctSourcesInRouteOrder();
    void checksReferencesAgainstCards_data();
    void checksReferencesAgainstCards();
    void asksTheRoutingOncePerDistinctKey();
};

void TestProjectRoutes::listsEveryRouteInOrder()
{
    // Device points first, then the tree depth first; a container's cards count, and the
    // timing chart with per-channel bindings lists channels instead of its own binding.
    const QStringList expected{
        "0 Temp -1 S1  0 2",
        "0 Auto -1   2 2",
        "0 Bare -1   0 2",
        "0 Wire -1 T1 10.0.0.2:502 4 2",
        "1 N1 -1 S1  0 1",
        "1 RC -1   0 1",
        "2 RC 0 S1  0 1",
        "2 RC 2 T1 10.0.0.2:502 0 1",
        "1 DT1 -1 S1  0 1",
        "2 DT2 0 S1  1 1",
        "3 Mon -1 C1 CAN1 2 3",
        "3 Slave -1 S1  5 3",
        "3 Recv -1  CAN0 0 3",
        "4 B1 -1 S1  1 0",
        "4 B2 -1   4 0 3/6",
        "4 B5 -1 C1 CAN0 2 0",
    };
    const QStringList actual = lines(collectRoutes(fixture()));
    // QCOMPARE names just the first difference between two lists. Printing the whole list makes a
    // change in the fixture or the order easier to judge.
    if (actual != expected)
        qWarning().noquote() << actual.join('\n');
    QCOMPARE(actual, expected);
}

void TestProjectRoutes::emptyProjectHasNoRoutes()
{
    QVERIFY(collectRoutes(Project()).isEmpty());
    QVERIFY(collectRouteSources(Project()).isEmpty());
    // Wrong types read as empty: no routes, no crash.
    Project odd;
    odd.logic = QJsonObject{{"points", "text"}};
    // The three odd entries are a number, an array and an object whose children are no list, so
    // both the top level and the descent into children are covered.
    odd.widgets = QJsonArray{5, QJsonArray{}, QJsonObject{{"children", 3}}};
    QVERIFY(collectRoutes(odd).isEmpty());
}

void TestProjectRoutes::widgetBindingWithoutSourceOnlyWhenUsable_data()
{
    QTest::addColumn<QByteArray>("binding");
    QTest::addColumn<int>("routes");
    // Without a source card a binding counts as soon as it has a key, and a missing parseMode does
    // not prevent that.
    QTest::newRow("usable key") << QByteArray(R"({"parseMode": "键值匹配", "key": "k"})") << 1;
    QTest::newRow("key missing") << QByteArray(R"({"parseMode": "键值匹配"})") << 0;
    QTest::newRow("default mode with key") << QByteArray(R"({"key": "k"})") << 1;
    // An endpoint is enough on its own, even with no key and no card.
    QTest::newRow("endpoint alone") << QByteArray(R"({"parseMode": "键值匹配", "sourceEndpoint": "CAN0"})") << 1;
    QTest::newRow("empty object") << QByteArray("{}") << 0;
    QTest::newRow("not an object") << QByteArray(R"("text")") << 0;
    // These two modes read no connection, so the binding gives no route although it names a source
    // card.
    QTest::newRow("data point mode") << QByteArray(R"({"parseMode": "工程数据点", "key": "P", "sourceCardId": "S"})")
                                     << 0;
    QTest::newRow("unbound") << QByteArray(R"({"parseMode": "未绑定", "sourceCardId": "S"})") << 0;
}

void TestProjectRoutes::widgetBindingWithoutSourceOnlyWhenUsable()
{
    QFETCH(QByteArray, binding);
    QFETCH(int, routes);
    const Project p = projectOf("[{\"id\": \"W\", \"type\": \"NumericDisplay\", \"binding\": " + binding + "}]");
    QCOMPARE(collectRoutes(p).size(), routes);
    // A device point's binding is always listed, whatever it holds (unless it reads a point or nothing).
    const Project points = projectOf("[]", "[{\"name\": \"P\", \"binding\": {}}]");
    QCOMPARE(collectRoutes(points).size(), 1);
}

void TestProjectRoutes::listsDistinctSourcesInRouteOrder()
{
    QStringList sources;
    for (const DataRoute &r : collectRouteSources(fixture()))
        sources.append(r.cardId + QLatin1Char('/') + r.endpoint);
    // The sixteen routes of the fixture shrink to six pairs of card and endpoint, each at the
    // place where it first occurs. Mode and use do not count: S1 is used in several modes but is
    // listed once. The single slash stands for routes that name neither card nor endpoint.
    QCOMPARE(sources, (QStringList{"S1/", "/", "T1/10.0.0.2:502", "C1/CAN1", "/CAN0", "C1/CAN0"}));
}

void TestProjectRoutes::checksReferencesAgainstCards_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("use");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("endpoint");
    // Each row fills either this column or the message: an empty value here means the reference is
    // refused.
    QTest::addColumn<QString>("resolved");
    QTest::addColumn<QString>("message");

    const int text = int(RouteMode::Text);
    const int can = int(RouteMode::Can);
    QTest::newRow("nested card") << 0 << can << int(RoutePurpose::PointSource) << "C1" << "CAN0" << "C1/CAN0" << "";
    QTest::newRow("missing card") << 0 << text << int(RoutePurpose::PointSource) << "Gone" << "" << ""
                                  << "连接引用不存在：Gone";
    // A point needs one definite source, so the broadcast id is refused for it. The next row uses
    // the same id for sending, where it is accepted and kept as it is.
    QTest::newRow("broadcast to a point") << 0 << text << int(RoutePurpose::PointSource) << "@all" << "" << ""
                                          << "工程数据点需要唯一来源，可用计算点汇总多路数据";
    QTest::newRow("broadcast send") << 4 << int(RouteMode::Stream) << int(RoutePurpose::Send) << "@all" << ""
                                    << "@all/" << "";
    // The card exists here but the channel does not, so the message names both.
    QTest::newRow("missing channel") << 1 << can << int(RoutePurpose::Source) << "C1" << "CAN5" << ""
                                     << "CAN 连接 C1 中没有子通道 CAN5";
    QTest::newRow("card of another class") << 1 << can << int(RoutePurpose::Source) << "S1" << "" << ""
                                           << "连接 S1 与收发模式不匹配";
    // The card is left open and found through the mode: C1 is chosen and the requested channel is
    // kept.
    QTest::newRow("automatic single CAN card") << 0 << can << int(RoutePurpose::PointSource) << "" << "CAN1"
                                               << "C1/CAN1" << "";
    QTest::newRow("TCP target") << 0 << text << int(RoutePurpose::PointSource) << "T1" << "10.0.0.1:502"
                                << "T1/10.0.0.1:502" << "";
    // An open endpoint is not filled with the first target when the card has more than one.
    QTest::newRow("TCP with two targets") << 0 << text << int(RoutePurpose::PointSource) << "T1" << "" << ""
                                          << "TCP 连接 T1 配置了多台设备，请选择子通道";
}

void TestProjectRoutes::checksReferencesAgainstCards()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(int, use);
    QFETCH(QString, card);
    QFETCH(QString, endpoint);
    QFETCH(QString, resolved);
    QFETCH(QString, message);
    RouteContext context(fixture());
    // The context holds the cards as a flat list, with the children taken off, so a card can be
    // found without walking the widget tree.
    QCOMPARE(context.cards.size(), 3);
    QVERIFY(!context.cards.at(1).toObject().contains("children"));
    const ProjectRoute route = routeOf(RouteKind(kind), RouteMode(mode), RoutePurpose(use));
    const RouteCheck check = checkConnectionReference(context, route, card, endpoint);
    // The resolved route is optional and may be read only if it is present; a refused reference
    // becomes an empty string, matching the table.
    QCOMPARE(check.resolved ? check.resolved->cardId + QLatin1Char('/') + check.resolved->endpoint : QString(),
             resolved);
    QCOMPARE(check.message, message);
    // A card id that no card carries never reaches the routing.
    QCOMPARE(context.resolutions, message.startsWith(QStringLiteral("连接引用不存在")) ? 0 : 1);
}

void TestProjectRoutes::asksTheRoutingOncePerDistinctKey()
{
    RouteContext context(fixture());
    // The list holds 66 checks that come down to five distinct keys, plus one reference that is
    // refused before a key is needed.
    QList<QPair<ProjectRoute, QPair<QString, QString>>> checks;
    const ProjectRoute point = routeOf(RouteKind::DevicePoint, RouteMode::Text, RoutePurpose::PointSource);
    for (int i = 0; i < 50; ++i)
        checks.append({point, {"S1", ""}}); // one key
    for (int i = 0; i < 10; ++i)
        checks.append({point, {"T1", "10.0.0.1:502"}}); // a second
    checks.append({point, {"Gone", ""}}); // refused before routing
    const ProjectRoute widget = routeOf(RouteKind::WidgetBinding, RouteMode::Text, RoutePurpose::Source);
    checks.append({widget, {"S1", ""}}); // another use: a third
    const ProjectRoute modbus3 = routeOf(RouteKind::DirectSend, RouteMode::Modbus, RoutePurpose::Send, 3, 6);
    const ProjectRoute modbus4 = routeOf(RouteKind::DirectSend, RouteMode::Modbus, RoutePurpose::Send, 4, 6);
    checks.append({modbus3, {"", ""}}); // a fourth
    checks.append({modbus3, {"", ""}});
    checks.append({modbus4, {"", ""}}); // another slave: a fifth
    // Without a Modbus address slave and function are no part of the key.
    ProjectRoute plain = point;
    // The address match is off in this copy, so the changed slave and function must lead back to
    // the result already stored for S1.
    plain.requirement.slave = 9;
    plain.requirement.functionCode = 3;
    checks.append({plain, {"S1", ""}});

    // The first pass fills the context, and its results serve as the reference for the second.
    QList<RouteCheck> first;
    for (const auto &c : checks)
        first.append(checkConnectionReference(context, c.first, c.second.first, c.second.second));
    QCOMPARE(context.resolutions, 5);
    for (int i = 0; i < checks.size(); ++i) {
        const auto &c = checks.at(i);
        const RouteCheck again = checkConnectionReference(context, c.first, c.second.first, c.second.second);
        // A new context has nothing stored, so its answer shows what the routing says without any
        // earlier checks. A key that left out something relevant would make the shared context
        // answer differently from this one.
        RouteContext fresh(fixture());
        const RouteCheck alone = checkConnectionReference(fresh, c.first, c.second.first, c.second.second);
        QCOMPARE(again.message, first.at(i).message);
        QCOMPARE(alone.message, first.at(i).message);
        QCOMPARE(alone.resolved.has_value(), first.at(i).resolved.has_value());
    }
    // Repeating all checks added nothing to the count. The fresh contexts keep counts of their own
    // and do not affect it.
    QCOMPARE(context.resolutions, 5);
}

QTEST_GUILESS_MAIN(TestProjectRoutes)
#include "tst_projectroutes.moc"
