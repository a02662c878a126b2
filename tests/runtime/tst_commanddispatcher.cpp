/*
 * Follows commands through CommandDispatcher and checks which targets they resolve to, what is
 * written there and which notification appears. Each test builds its own Rig, registers links or
 * slave tables under card ids, sends, and then reads the collected notifications with take(). Fake
 * links serve for the routing rules; the CAN test uses real links on a virtual adapter, and two of
 * the stop tests use real Modbus TCP over loopback. Those stop tests depend on sendTracked,
 * because waitForPendingWrites does not wait for commands sent with sendCommand.
 */
#include "hubtestkit.h"

#include "comm/can/canlink.h"
#include "comm/can/controlledcanbackend.h"
#include "comm/link/tcpclientlink.h"
#include "comm/modbus/modbusmaster.h"
#include "comm/modbus/modbusslave.h"
#include "comm/s7/s7client.h"
#include "core/command/encodedcommand.h"
#include "runtime/commanddispatcher.h"
#include "runtime/commhub.h"

#include "common/peers.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

using namespace vtl;
using hubtest::FakeLink;

namespace {

// A link that can be told to fail. While refuse is set, write returns -1 and the bytes never reach
// FakeLink, so they do not show up in its list of written data.
class TestLink : public FakeLink
{
public:
    using FakeLink::FakeLink;
    bool refuse = false;
    qint64 write(const QByteArray &bytes, const QString &endpoint) override
    {
        return refuse ? -1 : FakeLink::write(bytes, endpoint);
    }
};

QJsonObject card(const QString &id, const QString &type, const QJsonObject &properties = {})
{
    return QJsonObject{{"id", id}, {"type", type}, {"properties", properties}};
}

QJsonObject tcpCard(const QString &id, int targets, QJsonObject properties = {})
{
    QJsonArray list;
    for (int i = 0; i < targets; ++i)
        list.append(QJsonObject{{"host", "127.0.0.1"}, {"port", 5020 + i}});
    properties.insert(QStringLiteral("tcpTargets"), list);
    return card(id, QStringLiteral("TcpConfigCard"), properties);
}

// An empty card means that no target was chosen, and "@all" asks for a broadcast. The kind is
// Bytes, so the payload goes out as it stands.
EncodedCommand pingCommand(const QString &card, const QString &endpoint = QString())
{
    EncodedCommand c;
    c.kind = EncodedCommand::Bytes;
    c.bytes = "PING";
    c.targetId = card;
    c.endpoint = endpoint;
    return c;
}

EncodedCommand modbusCommandTo(const QString &card, int function, int address = 1, int value = 7)
{
    EncodedCommand c;
    c.kind = EncodedCommand::Modbus;
    c.modbus.slave = 1;
    c.modbus.function = function;
    c.modbus.address = address;
    // For function 6 this field carries the value to write: modbusCommandTo("sl", 6, 2, 1234) puts
    // 1234 into register 2.
    c.modbus.count = value;
    c.targetId = card;
    return c;
}

// Answers as slave 1, the address that modbusCommandTo uses. Only area 2 gets registers, and
// values must have as many entries as count states. The caller owns the slave, since the hub is
// handed a bare pointer.
std::unique_ptr<ModbusSlave> makeRegisterSlave(int registers)
{
    ModbusSlaveSettings settings;
    settings.slave = 1;
    ModbusRegisterImage image;
    image.areas[2].count = registers;
    image.areas[2].values = QList<quint16>(registers, 0);
    return std::make_unique<ModbusSlave>(settings, image);
}

// The order of the members matters: the dispatcher takes the addresses of hub and s7, and the spy
// watches the dispatcher. They are built from top to bottom and destroyed in reverse, so nothing
// outlives what it points to.
struct Rig
{
    CommHub hub;
    S7Client s7;
    CommandDispatcher dispatcher{&hub, &s7};
    QSignalSpy notes{&dispatcher, &CommandDispatcher::notificationRequested};

    // The default is one channel with an empty name, which stands for a link without sub-channels.
    // The link is registered with the hub before it connects, and the returned pointer lets a test
    // set refuse or look at what was written.
    TestLink *addLink(const QString &card, const QStringList &channels = {QString()})
    {
        auto *link = new TestLink(&hub);
        link->channels = channels;
        link->name = card + QStringLiteral(" link");
        hub.addLink(link, card);
        link->connectNow();
        return link;
    }
    // "title|text|type|duration" of every notification.
    QStringList take()
    {
        // Empties the spy as well, so each call reports only what came since the previous one, and
        // an empty list means that the user was told nothing.
        QStringList out;
        for (const auto &args : std::as_const(notes))
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(args.at(0).toString(), args.at(1).toString(), args.at(2).toString())
                       .arg(args.at(3).toInt());
        notes.clear();
        return out;
    }
};

} // namespace

class TestCommandDispatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesAmbiguousRoutes_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        QTest::newRow("two cards, none chosen")
            << "two cards" << "有多个匹配的发送连接，请选择目标连接或明确启用广播";
        QTest::newRow("two links of one card, none chosen")
            << "two links" << "有多个匹配的发送连接，请选择目标连接或明确启用广播";
        QTest::newRow("several sub-channels") << "sub-channels" << "当前连接有多个子通道，请选择发送子通道";
        QTest::newRow("several devices of a listed card")
            << "listed devices" << "TCP 连接 srv 配置了多台设备，请选择子通道";
        QTest::newRow("read to a slave-only card")
            << "slave read" << "本机 Modbus 从站表仅接受写入命令，可直接绑定寄存器取值";
        QTest::newRow("read to a listed slave-role card")
            << "listed slave read" << "本机 Modbus 从站 sl 不匹配此功能码、从站地址或子通道";
    }

    void refusesAmbiguousRoutes()
    {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        Rig rig;
        EncodedCommand command = pingCommand(QString());
        std::unique_ptr<ModbusSlave> slave;
        QList<TestLink *> links;
        if (setup == QLatin1String("two cards")) {
            rig.dispatcher.setCards({tcpCard("a", 1), tcpCard("b", 1)});
            links << rig.addLink("a") << rig.addLink("b");
        } else if (setup == QLatin1String("two links")) {
            // Cards that the page does not list (a preview without a tree) still count.
            links << rig.addLink("a") << rig.addLink("b");
        } else if (setup == QLatin1String("sub-channels") || setup == QLatin1String("listed devices")) {
            // Both cases have the same link with two channels and a command that names the card
            // but no channel. Only the page's card list differs: a listed card with two targets is
            // named in the message, an unlisted one gets the general text.
            if (setup == QLatin1String("listed devices"))
                rig.dispatcher.setCards({tcpCard("srv", 2)});
            links << rig.addLink("srv", {"127.0.0.1:5020", "127.0.0.1:5021"});
            command = pingCommand(QStringLiteral("srv"));
        } else {
            // The page's own check refuses a listed slave-role card before the targets do.
            if (setup == QLatin1String("listed slave read"))
                rig.dispatcher.setCards({card("sl", "SerialConfigCard",
                                              {{"defaultParser", "modbus"}, {"modbusRole", "从站"}})});
            slave = makeRegisterSlave(4);
            rig.hub.addSlave(slave.get(), QStringLiteral("sl"));
            // Function 3 is a read, and a local slave table takes only writes.
            command = modbusCommandTo(QStringLiteral("sl"), 3);
        }
        QString text;
        QVERIFY(!rig.dispatcher.resolveTargets(command, &text));
        QCOMPARE(text, error);
        QVERIFY(!rig.dispatcher.sendCommand(CommandResult::success(command)));
        // One entry after both calls: resolveTargets only fills in the text, and the notification
        // comes from sendCommand.
        QCOMPARE(rig.take(), QStringList{QStringLiteral("提示|%1|警告|2000").arg(error)});
        // An ambiguous command reaches none of the candidates, not even the first.
        for (TestLink *link : std::as_const(links))
            QVERIFY(link->written.isEmpty());
    }

    void resolvesASingleLinkAndBroadcast()
    {
        Rig rig;
        TestLink *a = rig.addLink("a");
        QString error;
        // No card is named, but with a single link there is nothing to choose, and the route comes
        // back with that link's card.
        auto route = rig.dispatcher.resolveTargets(pingCommand(QString()), &error);
        QVERIFY(route);
        QCOMPARE(route->cardId, QStringLiteral("a"));
        TestLink *b = rig.addLink("b");
        // With two links the empty target would now be ambiguous, so the broadcast has to be asked
        // for by name.
        route = rig.dispatcher.resolveTargets(pingCommand(QStringLiteral("@all")), &error);
        QVERIFY(route);
        QCOMPARE(route->cardId, QStringLiteral("@all"));
        QList<QByteArray> sent;
        QVERIFY(rig.dispatcher.sendCommand(CommandResult::success(pingCommand("@all")), &sent));
        // One entry per link that took the bytes, not one per command.
        QCOMPARE(sent, QByteArrayList({"PING", "PING"}));
        QCOMPARE(a->written.size(), 1);
        QCOMPARE(b->written.size(), 1);
        QVERIFY(rig.take().isEmpty());
    }

    void writesIntoALocalSlaveTable()
    {
        Rig rig;
        rig.dispatcher.setCards({card("sl", "SerialConfigCard",
                                      {{"defaultParser", "modbus"}, {"modbusRole", "从站"}})});
        auto slave = makeRegisterSlave(4);
        rig.hub.addSlave(slave.get(), QStringLiteral("sl"));
        const EncodedCommand write = modbusCommandTo(QStringLiteral("sl"), 6, 2, 1234);
        const SendTargets targets = rig.dispatcher.sendTargets(write);
        QCOMPARE(targets.count(), 1);
        QCOMPARE(rig.dispatcher.targetLabels(write, targets),
                 QStringList{QStringLiteral("sl \u00B7 本地 Modbus 从站 1")});
        QVERIFY(rig.dispatcher.sendCommand(CommandResult::success(write)));
        // The value is in the table as soon as sendCommand returns; this rig has no link and the
        // test runs no event loop in between.
        QCOMPARE(slave->image().areas[2].values.at(2), quint16(1234));
        QVERIFY(rig.take().isEmpty());
    }

    void reportsAPartialDelivery()
    {
        Rig rig;
        rig.addLink("a");
        // The refusing link is registered between two working ones. Two of three deliveries show
        // that sending goes on past a failure, while the result as a whole is still false.
        rig.addLink("b")->refuse = true;
        rig.addLink("c");
        QList<QByteArray> sent;
        QVERIFY(!rig.dispatcher.sendCommand(CommandResult::success(pingCommand("@all")), &sent));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(rig.take(), QStringList{"提示|仅 2/3 个发送目标已提交|警告|2000"});
    }

    void namesWhyNothingWasSent()
    {
        Rig rig;
        QVERIFY(!rig.dispatcher.sendCommand(CommandResult::success(pingCommand("a"))));
        QCOMPARE(rig.take(), QStringList{"提示|未连接，命令未发送|警告|2000"});
        // The card now has a link that is connected but takes nothing, which earns a different
        // text from having no link at all.
        rig.addLink("a")->refuse = true;
        QVERIFY(!rig.dispatcher.sendCommand(CommandResult::success(pingCommand("a"))));
        QCOMPARE(rig.take(), QStringList{"提示|没有链路接收该命令|警告|2000"});

        // A failed encoding: shown when it has a text, silent otherwise.
        QVERIFY(!rig.dispatcher.sendCommand(CommandResult::failure(QStringLiteral("值超出范围"))));
        QCOMPARE(rig.take(), QStringList{"提示|值超出范围|错误|2000"});
        // A default result carries neither a command nor an error text, so there is nothing to
        // show.
        QVERIFY(!rig.dispatcher.sendCommand(CommandResult()));
        QVERIFY(rig.take().isEmpty());
    }

    void refusesAnS7WriteToAnUnconnectedCard()
    {
        Rig rig;
        EncodedCommand write;
        write.kind = EncodedCommand::S7Write;
        write.targetId = QStringLiteral("plc");
        write.s7Data = QByteArray::fromHex("0102");
        QList<QByteArray> sent;
        QVERIFY(!rig.dispatcher.sendCommand(CommandResult::success(write), &sent));
        QVERIFY(sent.isEmpty());
        const QStringList notes = rig.take();
        QCOMPARE(notes.size(), 1);
        // The title and the type are fixed here, but the text between them only has to be present;
        // its wording is not part of this test.
        QVERIFY2(notes.first().startsWith(QStringLiteral("S7 写入|")) && notes.first().endsWith("|警告|2000")
                     && notes.first() != QStringLiteral("S7 写入||警告|2000"),
                 qPrintable(notes.first()));
    }

    // A broadcast goes to one channel with CAN FD and one without. The frame is FD with 12 data
    // bytes, and classic CAN carries at most 8, so the second target cannot take it. The command
    // is then refused as a whole: the first channel, which could have sent it, must stay quiet
    // too.
    void sendsNoCanFrameWhenOneTargetCannotPrepare()
    {
        Rig rig;
        CanSettings fd;
        fd.adapter = kAdapterVirtual;
        fd.device = QStringLiteral("dispatch");
        fd.canFd = true;
        // Differs only in canFd. The device name stays the same, so that all three links are
        // opened on the same virtual device.
        CanSettings classic = fd;
        classic.canFd = false;
        CanLink first(nullptr);
        CanLink second(nullptr);
        // Not registered with the hub, so the broadcast does not count it as a target; it only
        // listens for frames.
        CanLink listener(nullptr);
        rig.hub.addLink(&first, QStringLiteral("fd"));
        rig.hub.addLink(&second, QStringLiteral("classic"));
        QVERIFY(vtltest::openThreaded(first, fd, QString()));
        QVERIFY(vtltest::openThreaded(second, classic, QString()));
        QVERIFY(vtltest::openThreaded(listener, fd, QString()));
        QSignalSpy heard(&listener, &CanLink::canFrames);

        EncodedCommand command;
        command.kind = EncodedCommand::CanFrame;
        command.canFrame.id = 0x123;
        command.canFrame.fd = true;
        command.canFrame.data = QByteArray(12, '\x11');
        command.targetId = QStringLiteral("@all");
        QVERIFY(!rig.dispatcher.sendCommand(CommandResult::success(command)));
        const QStringList notes = rig.take();
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().startsWith(QStringLiteral("提示|classic \u00B7 "))
                     && notes.first().endsWith(QStringLiteral("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）|错误|2000")),
                 qPrintable(notes.first()));
        // Gives a frame that was sent after all the time to arrive. Checked at once, the count
        // could be zero merely because the frame was still on its way.
        QTest::qWait(200);
        QCOMPARE(heard.count(), 0);
        QCOMPARE(first.sentFrames(), quint64(0));
        first.close();
        second.close();
        listener.close();
    }

    void showsTheDestination()
    {
        Rig rig;
        // A chosen card is named even when it has no connection, and a chosen channel is added
        // after the slash.
        QCOMPARE(rig.dispatcher.targetText(EncodedCommand::Bytes, {"a", QString()}),
                 QStringLiteral("目标 a · 未连接"));
        QCOMPARE(rig.dispatcher.targetText(EncodedCommand::Bytes, {"a", "x:1"}),
                 QStringLiteral("目标 a · 未连接 / x:1"));
        QCOMPARE(rig.dispatcher.targetText(EncodedCommand::Bytes, {}), QStringLiteral("没有可发送的目标连接"));
        rig.addLink("a");
        rig.addLink("b", {"p", "q"});
        QCOMPARE(rig.dispatcher.targetText(EncodedCommand::Bytes, {"a", QString()}),
                 QStringLiteral("目标连接 a \u00B7 a link"));
        // Each channel is a destination of its own. A channel without a name is shown by its
        // link's name, a named one by the channel, so b appears twice.
        QCOMPARE(rig.dispatcher.targetText(EncodedCommand::Bytes, {"@all", QString()}),
                 QStringLiteral("目标连接 a \u00B7 a link, b \u00B7 p, b \u00B7 q"));
        // With several candidates and none chosen, the preview shows the same text that
        // sendCommand would refuse with.
        QCOMPARE(rig.dispatcher.targetText(EncodedCommand::Bytes, {}),
                 QStringLiteral("有多个匹配的发送连接，请选择目标连接或明确启用广播"));
    }

    void stopWaitsForQueuedModbusWrites()
    {
        vtltest::ModbusSlaveScript peer;
        QString error;
        QVERIFY2(peer.start({QStringLiteral("tcp")}, &error), qPrintable(error));
        Rig rig;
        TcpClientLink link;
        QVERIFY(link.setParseMode(QStringLiteral("modbus_tcp"), {}));
        rig.hub.addLink(&link, QStringLiteral("plc"));
        link.connectToHost(QStringLiteral("127.0.0.1"), peer.port);
        QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), 5000);

        for (int i = 0; i < 4; ++i)
            QVERIFY(rig.dispatcher.sendTracked(CommandResult::success(modbusCommandTo("plc", 6, 41 + i, 10 + i))));
        // Asked before the event loop has turned, while writes are still queued. If nothing were
        // pending here, the wait below would prove nothing.
        QVERIFY(rig.dispatcher.hasPendingWrites());
        QElapsedTimer clock;
        clock.start();
        rig.dispatcher.waitForPendingWrites();
        // Ending before the limit shows that the wait stopped because the writes were out and not
        // because it gave up.
        QVERIFY2(clock.elapsed() < CommandDispatcher::MaxStopWaitMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!rig.dispatcher.hasPendingWrites());
        // The stop waits until the writes are out; the last one's answer may still be on
        // its way from the peer.
        QTRY_VERIFY_WITH_TIMEOUT(link.modbusMaster()->isIdle(), 10000);
        QVERIFY(rig.take().isEmpty());
    }

    void stopGivesUpOnASilentDeviceAfterThreeSeconds()
    {
        // Accepts the connection but never answers, so each write runs into its timeout.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> accepted;
        connect(&silent, &QTcpServer::newConnection, this,
                [&] { accepted << silent.nextPendingConnection(); });
        Rig rig;
        TcpClientLink link;
        QVERIFY(link.setParseMode(QStringLiteral("modbus_tcp"), {}));
        rig.hub.addLink(&link, QStringLiteral("plc"));
        link.connectToHost(QStringLiteral("127.0.0.1"), silent.serverPort());
        QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), 5000);
        // The client can be connected before the server has handed over its socket, and
        // accepted.first() below needs that socket.
        QTRY_COMPARE(accepted.size(), 1);

        // Each write waits 1000 ms for its answer before the next goes, so ten outlast the stop.
        for (int i = 0; i < 10; ++i)
            QVERIFY(rig.dispatcher.sendTracked(CommandResult::success(modbusCommandTo("plc", 6, i, i))));
        QElapsedTimer clock;
        clock.start();
        rig.dispatcher.waitForPendingWrites();
        const qint64 waited = clock.elapsed();
        // Ends the sending at this point, so that writes still queued do not add to the count, and
        // gives the peer the disconnect it waits for below.
        link.close();
        // The 50 ms allow for timers that fire slightly early.
        QVERIFY2(waited >= CommandDispatcher::MaxStopWaitMs - 50, qPrintable(QString::number(waited)));
        // How long the stop waited, counted in the writes' own answer time: those that went
        // before it ended. A busy machine only makes them fewer; a stop that waits twice as
        // long lets six or more go.
        QByteArray received;
        // The comma expression runs at each poll: it first collects what has arrived, and only its
        // last part, the disconnect, decides whether the waiting is over.
        QTRY_VERIFY_WITH_TIMEOUT((received += accepted.first()->readAll(),
                                  accepted.first()->state() != QAbstractSocket::ConnectedState),
                                 10000);
        // Picks up bytes that came in between the last read and the disconnect.
        received += accepted.first()->readAll();
        // Each such request is 12 bytes: a 7-byte header, the function code, two bytes of address
        // and two of value. 36 bytes received are 3 writes, and an incomplete one at the end is
        // not counted.
        const qsizetype writes = received.size() / 12; // a Modbus TCP write of one register
        qInfo("%lld writes went in the %lld ms of the stop", qint64(writes), waited);
        // One write can go at the start and one after each full second, which explains the extra
        // one: a limit of 3000 ms allows 4 writes, at about 0, 1000, 2000 and 3000 ms.
        QVERIFY2(writes >= 1 && writes <= CommandDispatcher::MaxStopWaitMs / 1000 + 1,
                 qPrintable(QStringLiteral("%1 writes in %2 ms").arg(writes).arg(waited)));
        QCOMPARE(rig.take(), QStringList{"提示|停止运行时仍有写入命令待发送，请检查设备状态|警告|2000"});
    }

    void untrackedWritesAreNotWaitedFor()
    {
        Rig rig;
        rig.addLink("a");
        // The command does go out, but only sendTracked enters a command among the pending writes,
        // so the stop has nothing to wait for.
        QVERIFY(rig.dispatcher.sendCommand(CommandResult::success(pingCommand("a"))));
        QVERIFY(!rig.dispatcher.hasPendingWrites());
        QElapsedTimer clock;
        clock.start();
        rig.dispatcher.waitForPendingWrites();
        // A write waited for would hold the stop for the whole MaxStopWaitMs.
        QVERIFY2(clock.elapsed() < CommandDispatcher::MaxStopWaitMs / 2, qPrintable(QString::number(clock.elapsed())));
    }
};

// The guiless main creates a QCoreApplication, which gives the sockets and timers their event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestCommandDispatcher)
#include "tst_commanddispatcher.moc"
