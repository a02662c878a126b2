/*
 * Checks the route keys a connection card offers and the route moves that follow from editing such
 * a card. The first table compares the keys and their labels per card type. The second gives a
 * card before and after an edit and expects the list of moves, each from one card and endpoint to
 * another, with an empty project so that only the two cards count. The last test supplies widgets
 * with routes, because a server card has no keys of its own and the endpoints in use must be taken
 * from the project.
 */
#include "core/project/project.h"
#include "studio/routes/cardroutes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vtl;

namespace {

QJsonObject object(const QByteArray &json)
{
    // Text that does not parse gives an empty object and no error, so a typo in a fixture shows up
    // only as a card without type or keys.
    return QJsonDocument::fromJson(json).object();
}

QJsonObject canCard(const char *id, const QByteArray &channels)
{
    // The channels are pasted in unquoted and may be any JSON value; tcpCard treats its targets
    // the same way, which lets a row pass something other than a list.
    return object(QByteArray(R"({"id": ")") + id + R"(", "type": "CanConfigCard", "properties": {"canChannels": )"
                  + channels + "}}");
}

QJsonObject tcpCard(const char *id, const char *mode, const QByteArray &targets)
{
    return object(QByteArray(R"({"id": ")") + id + R"(", "type": "TcpConfigCard", "properties": {"defaultMode": ")"
                  + mode + R"(", "tcpTargets": )" + targets + "}}");
}

// The second target has no name, so its label is expected to be the bare address and port.
const QByteArray kTwoTargets = R"([{"name": "A", "host": "10.0.0.1", "port": 502}, {"host": "10.0.0.2", "port": 502}])";

QStringList mappings(const RouteMigrationSpec &spec)
{
    // An empty endpoint leaves nothing after the slash, as in "C/ -> C/CAN1". A mapping with
    // anyEndpoint set would end in " any"; no expected list has that, so the tests also require
    // the flag to be off.
    QStringList out;
    for (const RouteMapping &m : spec.routes)
        out.append(QStringLiteral("%1/%2 -> %3/%4%5")
                       .arg(m.sourceCardId, m.sourceEndpoint, m.targetCardId, m.targetEndpoint,
                            m.anyEndpoint ? QStringLiteral(" any") : QString()));
    return out;
}

} // namespace

class TestCardRoutes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsKeysWithLabels_data();
    void listsKeysWithLabels();
    void derivesMovesOfAnEdit_data();
    void derivesMovesOfAnEdit();
    void serverGettingTargetsMovesTheEndpointsRoutesUse();
};

void TestCardRoutes::listsKeysWithLabels_data()
{
    QTest::addColumn<QJsonObject>("card");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("labels");

    // These types offer no keys even though the properties hold both channels and targets: the
    // type decides, not the data present.
    for (const char *type : {"SerialConfigCard", "UdpConfigCard", "MqttConfigCard", "S7ConfigCard", "Label"}) {
        QTest::newRow(type) << object(QByteArray(R"({"id": "X", "type": ")") + type
                                      + R"(", "properties": {"canChannels": [{"id": "CAN1"}], "tcpTargets": )"
                                      + kTwoTargets + "}}")
                            << QStringList() << QStringList();
    }
    // The same targets count only in client mode; a server card ignores them.
    QTest::newRow("TCP server") << tcpCard("T", "服务端", kTwoTargets) << QStringList() << QStringList();
    QTest::newRow("TCP client") << tcpCard("T", "客户端", kTwoTargets) << QStringList{"10.0.0.1:502", "10.0.0.2:502"}
                                << QStringList{"A · 10.0.0.1:502", "10.0.0.2:502"};
    // An IPv6 host needs the brackets, or its own colons could not be told from the one before the
    // port.
    QTest::newRow("TCP IPv6") << tcpCard("T", "客户端", R"([{"name": "V6", "host": "fe80::1", "port": 1502}])")
                              << QStringList{"[fe80::1]:1502"} << QStringList{"V6 · [fe80::1]:1502"};
    QTest::newRow("TCP invalid list") << tcpCard("T", "客户端", R"("10.0.0.1:502")") << QStringList() << QStringList();
    QTest::newRow("CAN") << canCard("C", R"([{"id": "CAN1"}, {"id": "CAN2", "name": "Body"}])")
                         << QStringList{"CAN1", "CAN2"} << QStringList{"CAN1", "CAN2 · Body"};
    QTest::newRow("CAN without channels") << object(R"({"id": "C", "type": "CanConfigCard", "properties": {}})")
                                          << QStringList() << QStringList();
}

void TestCardRoutes::listsKeysWithLabels()
{
    QFETCH(QJsonObject, card);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, labels);
    // The stale entry proves that cardRoutes empties the map before filling it. Without that the
    // size check below would be one too high, also for cards that have no keys.
    QHash<QString, QString> map{{"stale", "entry"}};
    QCOMPARE(cardRoutes(card, &map), keys);
    QCOMPARE(cardRoutes(card), keys);
    QCOMPARE(map.size(), keys.size());
    // Keys and labels run in parallel, so the label at a position belongs to the key at the same
    // position.
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(map.value(keys.at(i)), labels.at(i));
}

void TestCardRoutes::derivesMovesOfAnEdit_data()
{
    QTest::addColumn<QJsonObject>("before");
    QTest::addColumn<QJsonObject>("after");
    QTest::addColumn<QStringList>("expected");

    const QByteArray two = R"([{"id": "CAN1"}, {"id": "CAN2"}])";
    const QByteArray one = R"([{"id": "CAN1"}])";
    // A route to the lost CAN2 goes to the first channel that is left. Routes without an endpoint
    // do not move.
    QTest::newRow("CAN reduced") << canCard("C", two) << canCard("C", one) << QStringList{"C/CAN2 -> C/CAN1"};
    // With a single channel a route could leave the endpoint open. A second channel makes that
    // ambiguous, so such routes are pinned to CAN1.
    QTest::newRow("CAN grown") << canCard("C", one) << canCard("C", two) << QStringList{"C/ -> C/CAN1"};
    QTest::newRow("CAN unchanged single") << canCard("C", one) << canCard("C", one) << QStringList();
    // Both the route that named CAN1 and the one that named no channel end at the new CAN3.
    QTest::newRow("CAN single replaced") << canCard("C", one) << canCard("C", R"([{"id": "CAN3"}])")
                                         << QStringList{"C/CAN1 -> C/CAN3", "C/ -> C/CAN3"};
    QTest::newRow("CAN gets channels") << canCard("C", "[]") << canCard("C", two) << QStringList{"C/ -> C/CAN1"};
    // Names appear only in labels. The ids, which routes refer to, are unchanged, so nothing
    // moves; the same holds for the renamed TCP target below.
    QTest::newRow("CAN renamed channel")
        << canCard("C", two) << canCard("C", R"([{"id": "CAN1", "name": "x"}, {"id": "CAN2", "name": "y"}])")
        << QStringList();
    QTest::newRow("TCP target renamed")
        << tcpCard("T", "客户端", kTwoTargets)
        << tcpCard("T", "客户端", R"([{"name": "B", "host": "10.0.0.1", "port": 502}, {"host": "10.0.0.2", "port": 502}])")
        << QStringList();
    // With no target left the card stays and the endpoint becomes empty. Switching to server mode
    // gives the same moves, although the targets are still stored in the card.
    QTest::newRow("TCP targets removed") << tcpCard("T", "客户端", kTwoTargets) << tcpCard("T", "客户端", "[]")
                                         << QStringList{"T/10.0.0.1:502 -> T/", "T/10.0.0.2:502 -> T/"};
    QTest::newRow("TCP to server mode") << tcpCard("T", "客户端", kTwoTargets) << tcpCard("T", "服务端", kTwoTargets)
                                        << QStringList{"T/10.0.0.1:502 -> T/", "T/10.0.0.2:502 -> T/"};
    // A card without an id still yields its moves, with an empty card id on both sides.
    QTest::newRow("card without id") << object(R"({"type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN1"}, {"id": "CAN2"}]}})")
                                     << canCard("", one) << QStringList{"/CAN2 -> /CAN1"};
}

void TestCardRoutes::derivesMovesOfAnEdit()
{
    QFETCH(QJsonObject, before);
    QFETCH(QJsonObject, after);
    QFETCH(QStringList, expected);
    const RouteMigrationSpec spec = cardRouteChanges(Project(), before, after);
    QCOMPARE(mappings(spec), expected);
    // These flags hold for each row, even where no route moves.
    QVERIFY(spec.includeCanvas);
    QVERIFY(spec.fromCardEdit);
    QVERIFY(!spec.points.has_value());
}

void TestCardRoutes::serverGettingTargetsMovesTheEndpointsRoutesUse()
{
    // Routes on the server card name endpoints of their own; those that the new targets do
    // not carry go to the first target, as do the routes without one. Routes of other cards stay.
    Project p;
    // N1 and N5 share an endpoint and give one move. N2 already names one of the new targets and
    // stays, N4 has no endpoint, and N3 and N6 belong to other cards.
    p.widgets = QJsonDocument::fromJson(R"([
        {"id": "T", "type": "TcpConfigCard", "properties": {"defaultMode": "服务端"}},
        {"id": "U", "type": "TcpConfigCard", "properties": {"defaultMode": "服务端"}},
        {"id": "N1", "type": "NumericDisplay", "properties": {}, "binding": {"key": "a", "sourceCardId": "T", "sourceEndpoint": "10.0.0.9:502"}},
        {"id": "N2", "type": "NumericDisplay", "properties": {}, "binding": {"key": "a", "sourceCardId": "T", "sourceEndpoint": "10.0.0.1:502"}},
        {"id": "N3", "type": "NumericDisplay", "properties": {}, "binding": {"key": "a", "sourceCardId": "U", "sourceEndpoint": "10.0.0.7:502"}},
        {"id": "N4", "type": "NumericDisplay", "properties": {}, "binding": {"key": "a", "sourceCardId": "T"}},
        {"id": "N5", "type": "NumericDisplay", "properties": {}, "binding": {"key": "a", "sourceCardId": "T", "sourceEndpoint": "10.0.0.9:502"}},
        {"id": "N6", "type": "NumericDisplay", "properties": {}, "binding": {"key": "a", "sourceCardId": "Gone", "sourceEndpoint": "10.0.0.8:502"}}
    ])").array();
    const RouteMigrationSpec spec =
        cardRouteChanges(p, p.widgets.at(0).toObject(), tcpCard("T", "客户端", kTwoTargets));
    // The endpoint in use comes before the empty one, and both lead to the first of the two new
    // targets.
    QCOMPARE(mappings(spec), (QStringList{"T/10.0.0.9:502 -> T/10.0.0.1:502", "T/ -> T/10.0.0.1:502"}));
}

QTEST_GUILESS_MAIN(TestCardRoutes)
#include "tst_cardroutes.moc"
