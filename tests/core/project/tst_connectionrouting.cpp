/*
 * Checks how a connection card and sub-channel are chosen from a project's widget tree. The main
 * table hands resolveRoute a tree, a request and a partly filled route, and expects either the
 * completed route or an exact refusal text. A second group encodes a Modbus push button and shows
 * that the function it sends differs from the one its route is resolved with, and that this
 * difference decides which card is used. The last tests look at the two underlying questions
 * separately: whether one card serves a mode, and which cards of a tree match, in what order.
 */
#include "core/project/connectionrouting.h"

#include "core/command/commandencoder.h"

#include <QJsonArray>
#include <QTest>

using namespace vtl;

namespace {

// The smallest widget the routing can read: ID, type and properties. An empty ID is allowed and is
// used below for a card that must not be listed.
QJsonObject card(const char *id, const char *type, const QJsonObject &properties = {})
{
    return QJsonObject{{"id", id}, {"type", type}, {"properties", properties}};
}

QJsonObject modbusCard(const char *id, const char *type, const char *parser, const QJsonObject &extra = {})
{
    QJsonObject properties{{"defaultParser", parser}};
    // Extras go in after the parser, so an extra with the same key would replace it.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        properties.insert(it.key(), it.value());
    return card(id, type, properties);
}

// With no channels the canChannels key is left out altogether, which stands for a CAN card without
// multi-channel setup. {"CAN0"} gives a list with one entry.
QJsonObject canCard(const char *id, const QStringList &channels)
{
    QJsonArray list;
    for (const QString &channel : channels)
        list.append(QJsonObject{{"id", channel}});
    return card(id, "CanConfigCard", channels.isEmpty() ? QJsonObject() : QJsonObject{{"canChannels", list}});
}

// Targets share one host and differ by port, counting up from 502, so two targets give ports 502
// and 503. The routing names a target as host:port. With 0 targets the list is present but empty,
// unlike in canCard.
QJsonObject tcpCard(const char *id, int targets, const QJsonObject &extra = {})
{
    QJsonArray list;
    for (int i = 0; i < targets; ++i)
        list.append(QJsonObject{{"host", "10.0.0.1"}, {"port", 502 + i}});
    QJsonObject properties{{"tcpTargets", list}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        properties.insert(it.key(), it.value());
    return card(id, "TcpConfigCard", properties);
}

const QJsonObject kSlaveTcp{{"modbusRole", "从站"}};

// RouteRequest stores the mode as a plain int, hence the cast; it also lets a row pass a number
// outside the enum. The braces fill the struct by position, so the order must follow its fields.
// The defaults suit modes that have no slave address or function code.
RouteRequest request(RouteMode mode, int slave = 0, int functionCode = 0, bool matchLocalSlave = false)
{
    return RouteRequest{int(mode), slave, functionCode, matchLocalSlave};
}

} // namespace

// Lets these types travel through the test table, which stores its cells as QVariant. The macro
// has to stand at global scope, after the anonymous namespace is closed.
Q_DECLARE_METATYPE(RouteRequest)
Q_DECLARE_METATYPE(RoutePurpose)

class TestConnectionRouting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty cardId asks for automatic choice and "@all" for broadcast. A row with a message
    // expects a refusal, and its two expect columns are then not looked at; a row without one
    // expects success with exactly that card and endpoint.
    void resolves_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<RouteRequest>("req");
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<RoutePurpose>("purpose");
        QTest::addColumn<bool>("plainLinks");
        QTest::addColumn<QString>("expectCard");
        QTest::addColumn<QString>("expectEndpoint");
        QTest::addColumn<QString>("message");

        const QJsonArray none;
        // The "line" parser makes this a plain link: it carries data but does not count as a
        // Modbus card unless plainLinks is set.
        const QJsonArray serial{card("ser", "SerialConfigCard", {{"defaultParser", "line"}})};
        // No targets on either card, so the ambiguity in the rows below is between cards and not
        // between devices of one card.
        const QJsonArray twoTcp{tcpCard("t1", 0), tcpCard("t2", 0)};
        const QJsonArray oneTcp{tcpCard("t1", 0)};
        const QJsonArray rtu{modbusCard("mb", "SerialConfigCard", "modbus")};
        // Sets no modbusSlave, so the card answers to address 1: the rows below match it with 1
        // and refuse 2.
        const QJsonArray slave{modbusCard("sl", "SerialConfigCard", "modbus", {{"modbusRole", "从站"}})};
        const QJsonArray s7{card("plc", "S7ConfigCard")};
        const auto Send = RoutePurpose::Send;
        const auto Source = RoutePurpose::Source;
        const auto Point = RoutePurpose::PointSource;
        const auto Check = RoutePurpose::Check;

        // Refusals, in the order the resolution raises them.
        QTest::newRow("sub-channel on S7") << s7 << request(RouteMode::S7) << "plc" << "x" << Source << false << "" << ""
                                           << "当前模式不支持子通道";
        // A local slave has no sub-channels, so the endpoint is refused even though the card
        // itself fits the mode.
        QTest::newRow("sub-channel on local slave") << slave << request(RouteMode::LocalSlave) << "sl" << "x" << Check
                                                    << false << "" << "" << "当前模式不支持子通道";
        QTest::newRow("S7 without card") << s7 << request(RouteMode::S7) << "" << "" << Source << false << "" << ""
                                         << "请选择 S7 连接";
        QTest::newRow("modbus without modbus card") << serial << request(RouteMode::Modbus) << "" << "" << Source
                                                    << false << "" << "" << "请选择启用 Modbus RTU、ASCII 或 TCP 的连接";
        // Broadcast does not get round the need for a Modbus card; the answer is the same as for
        // automatic choice.
        QTest::newRow("modbus broadcast without modbus card") << serial << request(RouteMode::Modbus) << "@all" << ""
                                                              << Send << false << "" << ""
                                                              << "请选择启用 Modbus RTU、ASCII 或 TCP 的连接";
        // A point holds one value, so merging several sources has to be done with a computed
        // point, as the message suggests.
        QTest::newRow("broadcast point source") << twoTcp << request(RouteMode::Stream) << "@all" << "" << Point << false
                                                << "" << "" << "工程数据点需要唯一来源，可用计算点汇总多路数据";
        QTest::newRow("broadcast S7") << s7 << request(RouteMode::S7) << "@all" << "" << Send << false << "" << ""
                                      << "连接 @all 与收发模式不匹配";
        // A widget source must find a card. The same search for a point source succeeds with an
        // empty card further down.
        QTest::newRow("source without candidate") << s7 << request(RouteMode::Stream) << "" << "" << Source << false
                                                  << "" << "" << "没有与绑定模式匹配的连接";
        // The purpose picks the wording: a sender is told that broadcast is an option, while a
        // source and a check are told to choose a card.
        QTest::newRow("several for send") << twoTcp << request(RouteMode::Stream) << "" << "" << Send << false << ""
                                          << "" << "有多个匹配的发送连接，请选择目标连接或明确启用广播";
        QTest::newRow("several for source") << twoTcp << request(RouteMode::Stream) << "" << "" << Source << false
                                            << "" << "" << "有多个匹配的来源连接，请明确选择";
        QTest::newRow("several for check") << twoTcp << request(RouteMode::Stream) << "" << "" << Check << false << ""
                                           << "" << "有多个匹配的来源连接，请明确选择";
        // The address fits but function 3 is a read. With matchLocalSlave set, the slave card
        // takes the write functions tried below (5, 6 and 16).
        QTest::newRow("local slave wrong function") << slave << request(RouteMode::Modbus, 1, 3, true) << "sl" << ""
                                                    << Send << false << "" << ""
                                                    << "本机 Modbus 从站 sl 不匹配此功能码、从站地址或子通道";
        // Function 6 would fit, but the card answers to address 1 and the request is for 2. Both
        // mismatches share one message.
        QTest::newRow("local slave wrong address") << slave << request(RouteMode::Modbus, 2, 6, true) << "sl" << ""
                                                   << Send << false << "" << ""
                                                   << "本机 Modbus 从站 sl 不匹配此功能码、从站地址或子通道";
        // The rtu card is in the tree so that it does not lack a Modbus card altogether, which is
        // refused above with a different message. What is left to refuse is the named card.
        QTest::newRow("named card without modbus") << QJsonArray{serial.at(0), rtu.at(0)}
                                                   << request(RouteMode::Modbus) << "ser" << "" << Source << false
                                                   << "" << "" << "连接 ser 未启用 Modbus 解析";
        QTest::newRow("named card of other mode") << serial << request(RouteMode::Can) << "ser" << "" << Source << false
                                                  << "" << "" << "连接 ser 与收发模式不匹配";
        // A card that does not exist reads the same to the user as one of the wrong type.
        QTest::newRow("named card missing") << serial << request(RouteMode::Stream) << "gone" << "" << Source << false
                                            << "" << "" << "连接 gone 与收发模式不匹配";
        // An endpoint on a card without channels is refused and not dropped, so a stale
        // sub-channel has to be cleared by the user.
        QTest::newRow("CAN single channel with sub-channel")
            << QJsonArray{canCard("can", {})} << request(RouteMode::Can) << "can" << "CAN0" << Source << false << ""
            << "" << "CAN 连接 can 未启用多通道，请清空子通道";
        QTest::newRow("CAN unknown channel") << QJsonArray{canCard("can", {"CAN0"})} << request(RouteMode::Can) << "can"
                                             << "CAN1" << Source << false << "" << "" << "CAN 连接 can 中没有子通道 CAN1";
        // With two channels there is no default; compare the single-channel row below, where the
        // channel is filled in.
        QTest::newRow("CAN several channels") << QJsonArray{canCard("can", {"CAN0", "CAN1"})} << request(RouteMode::Can)
                                              << "can" << "" << Send << false << "" << ""
                                              << "CAN 连接 can 配置了多个通道，请选择子通道";
        QTest::newRow("TCP several targets") << QJsonArray{tcpCard("tcp", 2)} << request(RouteMode::Stream) << "tcp"
                                             << "" << Send << false << "" << ""
                                             << "TCP 连接 tcp 配置了多台设备，请选择子通道";
        QTest::newRow("TCP unknown target") << QJsonArray{tcpCard("tcp", 2)} << request(RouteMode::Stream) << "tcp"
                                            << "10.0.0.9:1" << Send << false << "" << ""
                                            << "TCP 连接 tcp 中没有子通道 10.0.0.9:1";
        // A Modbus master must know which device it talks to, so the rule for several targets
        // holds for it as well.
        QTest::newRow("modbus master TCP several targets")
            << QJsonArray{tcpCard("tcp", 2, {{"defaultParser", "modbus_tcp"}})} << request(RouteMode::Modbus) << "tcp"
            << "" << Source << false << "" << "" << "TCP 连接 tcp 配置了多台设备，请选择子通道";
        // A serial card has no sub-channels, so asking for one takes it off the candidate list,
        // and the search ends empty.
        QTest::newRow("sub-channel rules out serial")
            << serial << request(RouteMode::Stream) << "" << "x" << Source << false << "" << ""
            << "没有与绑定模式匹配的连接";

        // Success paths.
        QTest::newRow("empty tree, automatic") << none << request(RouteMode::Stream) << "" << "" << Source << false << ""
                                               << "" << "";
        // With no widgets there is nothing to check against, so card and endpoint come back as
        // given, even for Modbus, which would otherwise need a Modbus card.
        QTest::newRow("empty tree, named") << none << request(RouteMode::Modbus) << "x" << "e" << Send << false << "x"
                                           << "e" << "";
        QTest::newRow("empty tree, broadcast") << none << request(RouteMode::Stream) << "@all" << "" << Send << false
                                               << "@all" << "" << "";
        QTest::newRow("broadcast") << twoTcp << request(RouteMode::Stream) << "@all" << "" << Send << false << "@all"
                                   << "" << "";
        QTest::newRow("only card chosen") << oneTcp << request(RouteMode::Stream) << "" << "" << Send << false << "t1"
                                          << "" << "";
        // For a point source, finding no card is a valid result with an empty card ID. The strict
        // project check depends on this for points that no card serves.
        QTest::newRow("no candidate for point source") << s7 << request(RouteMode::Stream) << "" << "" << Point << false
                                                       << "" << "" << "";
        // The same search fails for Source above. For a point it succeeds, and the requested
        // endpoint is kept although no card was found.
        QTest::newRow("serial not a candidate with sub-channel")
            << serial << request(RouteMode::Stream) << "" << "x" << Point << false << "" << "x" << "";
        QTest::newRow("CAN only channel filled in") << QJsonArray{canCard("can", {"CAN0"})} << request(RouteMode::Can)
                                                    << "can" << "" << Source << false << "can" << "CAN0" << "";
        // Check only judges the stored route, so it does not fill in the one possible channel as
        // Source and Send do.
        QTest::newRow("CAN check keeps it empty") << QJsonArray{canCard("can", {"CAN0"})} << request(RouteMode::Can)
                                                  << "can" << "" << Check << false << "can" << "" << "";
        // Both parts are filled in: first the one matching card, then its one channel.
        QTest::newRow("CAN automatic card and channel") << QJsonArray{canCard("can", {"CAN0"})}
                                                        << request(RouteMode::Can) << "" << "" << Send << false << "can"
                                                        << "CAN0" << "";
        QTest::newRow("TCP only target filled in") << QJsonArray{tcpCard("tcp", 1)} << request(RouteMode::Stream) << ""
                                                   << "" << Send << false << "tcp" << "10.0.0.1:502" << "";
        QTest::newRow("TCP target named") << QJsonArray{tcpCard("tcp", 2)} << request(RouteMode::Stream) << "tcp"
                                          << "10.0.0.1:503" << Send << false << "tcp" << "10.0.0.1:503" << "";
        // Two devices and no choice would be refused for Send; a check accepts the open choice.
        QTest::newRow("TCP check without target") << QJsonArray{tcpCard("tcp", 2)} << request(RouteMode::Stream)
                                                  << "tcp" << "" << Check << false << "tcp" << "" << "";
        // In server mode the card ignores its target list, so the two entries neither cause
        // ambiguity nor produce an endpoint.
        QTest::newRow("TCP server has no targets") << QJsonArray{tcpCard("tcp", 2, {{"defaultMode", "服务端"}})}
                                                   << request(RouteMode::Stream) << "tcp" << "" << Send << false
                                                   << "tcp" << "" << "";
        // As a slave the card is addressed by others, so its two targets do not call for a choice,
        // unlike for the master above.
        QTest::newRow("TCP slave needs no device")
            << QJsonArray{tcpCard("tcp", 2, {{"defaultParser", "modbus_tcp"}, {"modbusRole", "从站"}})}
            << request(RouteMode::Modbus) << "" << "" << Source << false << "tcp" << "" << "";
        QTest::newRow("local slave matching write") << slave << request(RouteMode::Modbus, 1, 6, true) << "sl" << ""
                                                    << Send << false << "sl" << "" << "";
        // A configured address of 300 is limited to 247, so a request for slave 247 matches the
        // card.
        QTest::newRow("slave address clamped up") << QJsonArray{modbusCard("sl", "SerialConfigCard", "modbus",
                                                                            {{"modbusRole", "从站"}, {"modbusSlave", 300}})}
                                                  << request(RouteMode::Modbus, 247, 16, true) << "sl" << "" << Send
                                                  << false << "sl" << "" << "";
        // The lower end works the same way: 0 is read as 1, and the request for slave 1 matches.
        QTest::newRow("slave address 0 reads 1") << QJsonArray{modbusCard("sl", "SerialConfigCard", "modbus",
                                                                           {{"modbusRole", "从站"}, {"modbusSlave", 0}})}
                                                 << request(RouteMode::Modbus, 1, 5, true) << "sl" << "" << Send << false
                                                 << "sl" << "" << "";
        // The slave role has no effect with the ASCII parser. Address 9 with function 3 would be
        // refused by a local slave, but passes here because the card is treated as a master.
        QTest::newRow("ASCII slave role is a master") << QJsonArray{modbusCard("a", "SerialConfigCard", "modbus_ascii",
                                                                                {{"modbusRole", "从站"}})}
                                                      << request(RouteMode::Modbus, 9, 3, true) << "a" << "" << Send
                                                      << false << "a" << "" << "";
        // This parser value defers to the project's own parser. resolves() passes "modbus_tcp" for
        // that, which makes the card a Modbus card.
        QTest::newRow("project parse mode") << QJsonArray{modbusCard("p", "TcpConfigCard", "项目设置")}
                                            << request(RouteMode::Modbus) << "" << "" << Source << false << "p" << ""
                                            << "";
        // The same tree and mode are refused above; plainLinks alone makes the difference.
        QTest::newRow("plain link accepted for modbus") << serial << request(RouteMode::Modbus) << "" << "" << Point
                                                        << true << "ser" << "" << "";
        QTest::newRow("named plain link accepted") << serial << request(RouteMode::Modbus) << "ser" << "" << Source
                                                   << true << "ser" << "" << "";
        // LocalSlave mode looks for the slave card itself, so the request needs no address or
        // function code.
        QTest::newRow("local slave table") << slave << request(RouteMode::LocalSlave) << "" << "" << Check << false
                                           << "sl" << "" << "";
    }
    void resolves()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(RouteRequest, req);
        QFETCH(QString, cardId);
        QFETCH(QString, endpoint);
        QFETCH(RoutePurpose, purpose);
        QFETCH(bool, plainLinks);
        QFETCH(QString, expectCard);
        QFETCH(QString, expectEndpoint);
        QFETCH(QString, message);
        // A marker text shows whether resolveRoute writes to the error: on success it must still
        // be there, so callers may not count on the string being cleared.
        QString error = QStringLiteral("untouched");
        // The second argument is the project-wide parser, used by cards that defer to it.
        const std::optional<DataRoute> route = resolveRoute(widgets, QStringLiteral("modbus_tcp"), req,
                                                            DataRoute{cardId, endpoint}, purpose, &error, plainLinks);
        if (message.isEmpty()) {
            QVERIFY2(route.has_value(), qPrintable(error));
            QCOMPARE(route->cardId, expectCard);
            QCOMPARE(route->endpoint, expectEndpoint);
            QCOMPARE(error, QStringLiteral("untouched"));
        } else {
            // A refusal gives back no route at all, never a partly filled one.
            QVERIFY(!route);
            QCOMPARE(error, message);
        }
    }

    // A Modbus push button without "mbFunc" (or with a null one) and with "mbBit" set sends a
    // register-bit write (06), while its route says 03. The route is kept: with 06 a local
    // slave of the same address would serve it, so stored projects would go to another card.
    void pushButtonBitWriteKeepsItsStoredRoute_data()
    {
        // The expected bit is the one given in the properties, or -1 when there is none. Bit 0 is
        // a real bit, so it must not be mistaken for "not set".
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<int>("bit");
        QTest::newRow("no mbFunc, bit 3") << QJsonObject{{"commandMode", "Modbus"}, {"mbBit", 3}} << 3;
        QTest::newRow("null mbFunc, bit 0")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", QJsonValue::Null}, {"mbBit", 0}} << 0;
        // Even without a bit the button still sends function 6, so the difference from the stored
        // route is not limited to bit writes.
        QTest::newRow("null mbFunc, no bit")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", QJsonValue::Null}} << -1;
    }
    void pushButtonBitWriteKeepsItsStoredRoute()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(int, bit);
        // No input lookup is needed, as these properties take no value from another widget.
        const CommandResult press =
            CommandEncoder::buttonFromProperties(properties, CommandEncoder::InputLookup(), nullptr, {});
        QVERIFY2(press.ok(), qPrintable(press.error));
        // The encoded command and the route derived from it agree on 6; the stored request below
        // is the one that says 3.
        QCOMPARE(press.command->modbus.function, 6);
        QCOMPARE(press.command->modbus.bit, bit);
        QCOMPARE(CommandEncoder::commandRouteOf(*press.command).function, 6);

        const RouteRequest stored = commandRouteRequest(properties, QStringLiteral("PushButton"));
        QCOMPARE(stored.functionCode, 3);
        // Without this flag the local slave's address and function would not be compared, and the
        // two cases below could not differ.
        QVERIFY(stored.matchLocalSlave);

        // A plain serial link and a local slave of address 1: the stored route goes to the
        // link, the pressed function would go to the slave.
        const QJsonArray widgets{card("ser", "SerialConfigCard", {{"defaultParser", "line"}}),
                                 modbusCard("sl", "SerialConfigCard", "modbus", {{"modbusRole", "从站"}})};
        QString error;
        // The last argument accepts plain links for Modbus. Function 3 does not match the slave,
        // so the serial link is left as the one choice.
        const std::optional<DataRoute> kept =
            resolveRoute(widgets, QStringLiteral("line"), stored, {}, RoutePurpose::Send, &error, true);
        QVERIFY2(kept, qPrintable(error));
        QCOMPARE(kept->cardId, QStringLiteral("ser"));
        // Changes nothing but the function code, so a different card can only come from that.
        RouteRequest pressed = stored;
        pressed.functionCode = 6;
        // Now both cards could serve the request, yet there is no refusal for several matches: a
        // matching local slave takes precedence over a plain link.
        const std::optional<DataRoute> moved =
            resolveRoute(widgets, QStringLiteral("line"), pressed, {}, RoutePurpose::Send, &error, true);
        QVERIFY2(moved, qPrintable(error));
        QCOMPARE(moved->cardId, QStringLiteral("sl"));
    }

    // Tests the yes-or-no answer for a single card, without choosing among several. subChannel
    // says whether the caller wants to address a sub-channel.
    void cardsServeModes_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<RouteRequest>("req");
        QTest::addColumn<bool>("subChannel");
        QTest::addColumn<bool>("serves");
        QTest::newRow("serial text") << card("s", "SerialConfigCard") << request(RouteMode::Text) << false << true;
        // The same card as above, now asked for a sub-channel, which a serial link cannot offer.
        QTest::newRow("serial no sub-channels") << card("s", "SerialConfigCard") << request(RouteMode::Text) << true
                                                << false;
        QTest::newRow("CAN text") << card("c", "CanConfigCard") << request(RouteMode::Text) << false << true;
        // CAN carries text but not the raw stream mode, so the two must not be treated as one.
        QTest::newRow("CAN stream") << card("c", "CanConfigCard") << request(RouteMode::Stream) << false << false;
        QTest::newRow("S7 card") << card("p", "S7ConfigCard") << request(RouteMode::S7) << false << true;
        QTest::newRow("label widget") << card("l", "Label") << request(RouteMode::Text) << false << false;
        // A mode number that matches no known mode is served by no card and must not fall through
        // to some default.
        QTest::newRow("unknown mode") << card("s", "SerialConfigCard") << request(RouteMode(9)) << false << false;
        // A receive frame template takes the card out of Modbus service although its parser is
        // still "modbus".
        QTest::newRow("modbus with template") << modbusCard("m", "SerialConfigCard", "modbus",
                                                             {{"receiveFrameTemplateId", "t"}})
                                              << request(RouteMode::Modbus) << false << false;
        // The slave role is set, but an MQTT card cannot act as a local slave.
        QTest::newRow("MQTT never slave") << modbusCard("q", "MqttConfigCard", "modbus", {{"modbusRole", "从站"}})
                                          << request(RouteMode::LocalSlave) << false << false;
        // A slave card serves Modbus, but not through a sub-channel, in line with the refusals in
        // the routing table.
        QTest::newRow("slave without sub-channel") << modbusCard("u", "UdpConfigCard", "modbus", {{"modbusRole", "从站"}})
                                                   << request(RouteMode::Modbus) << true << false;
    }
    void cardsServeModes()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(RouteRequest, req);
        QFETCH(bool, subChannel);
        QFETCH(bool, serves);
        QCOMPARE(cardSupportsMode(widget, req, subChannel, QStringLiteral("line")), serves);
    }

    // The listing goes into children before moving on to the next sibling, so "inner" on the page
    // comes before "outer". The page is no connection card, and the UDP card is skipped for its
    // empty ID, since a route could not name it.
    void listsCardsInTreeOrder()
    {
        QJsonObject page = card("page", "Page");
        page.insert("children", QJsonArray{card("inner", "TcpConfigCard"), card("", "UdpConfigCard")});
        const QJsonArray widgets{page, card("outer", "SerialConfigCard")};
        const auto cards = matchingConnectionCards(widgets, request(RouteMode::Stream), false, QString());
        // Checked before the at() calls: a wrong size ends the test here instead of reading past
        // the end.
        QCOMPARE(cards.size(), 2);
        // Entries are pairs of card ID and card type; one half is checked on each entry.
        QCOMPARE(cards.at(0).first, QStringLiteral("inner"));
        QCOMPARE(cards.at(1).second, QStringLiteral("SerialConfigCard"));
    }
};

// No GUI is needed, as the cards are plain JSON and no widget is created.
QTEST_GUILESS_MAIN(TestConnectionRouting)
#include "tst_connectionrouting.moc"
