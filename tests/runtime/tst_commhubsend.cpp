/*
 * Turns EncodedCommands into send targets with CommHub::targetsFor() and passes them to
 * sendToTarget(), then checks how many were served, what text was reported as sent and which error
 * came back. Resolving and sending are two steps, so tests can reconnect or delete a link in
 * between and see that outdated targets are refused. Fake links record what is written to them,
 * while TCP, CAN and Modbus tests exchange real traffic over loopback or a virtual bus. A failure
 * reaches the caller through the error text, through the link's own error signal, or through both,
 * and the tests pin down which applies.
 */
#include "hubtestkit.h"

#include "comm/can/canlink.h"
#include "comm/link/tcpclientlink.h"
#include "comm/link/tcpserverlink.h"
#include "comm/modbus/modbusmaster.h"
#include "comm/modbus/modbusslave.h"
#include "core/command/commandencoder.h"
#include "core/command/encodedcommand.h"
#include "runtime/commhub.h"

#include "common/peers.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

using namespace vtl;
using hubtest::FakeLink;
using hubtest::kChanged;
using hubtest::HubTranscript;

namespace {

// An empty card addresses the links of every card, and an empty endpoint every sub-channel of a
// link. Naming either one narrows what targetsFor() returns.
EncodedCommand bytesCommand(const QByteArray &bytes, const QString &card = QString(),
                            const QString &endpoint = QString())
{
    EncodedCommand c;
    c.kind = EncodedCommand::Bytes;
    c.bytes = bytes;
    c.targetId = card;
    c.endpoint = endpoint;
    return c;
}

// The value to write travels in the field `count`. A bit of -1 means a whole register:
// modbusCommand(1, 6, 40, 0x1234) asks slave 1 to store 0x1234 in register 40. A bit of 0 or more
// asks for a change of that bit alone.
EncodedCommand modbusCommand(int slave, int function, int address, int value, int bit = -1,
                             const QString &card = QString())
{
    EncodedCommand c;
    c.kind = EncodedCommand::Modbus;
    c.modbus.slave = slave;
    c.modbus.function = function;
    c.modbus.address = address;
    c.modbus.count = value;
    c.modbus.bit = bit;
    c.targetId = card;
    return c;
}

// The FD variant carries 12 bytes, more than the 8 a classic CAN frame can hold, so it cannot pass
// as a classic frame. The other carries 2.
EncodedCommand canFrameCommand(bool fd, const QString &card = QString())
{
    EncodedCommand c;
    c.kind = EncodedCommand::CanFrame;
    c.canFrame.id = 0x123;
    c.canFrame.fd = fd;
    c.canFrame.data = QByteArray(fd ? 12 : 2, '\x11');
    c.targetId = card;
    return c;
}

// The links share one device name, so an unregistered listener opened on it can count what really
// reached the bus.
CanSettings sendBus(bool fd)
{
    CanSettings settings;
    settings.adapter = kAdapterVirtual;
    settings.device = QStringLiteral("SendBus");
    settings.canFd = fd;
    return settings;
}

// The signal text gives the channel its message definitions and is needed just for commands that
// name signals. Raw frames go out without it. The spy comes before open() to catch a connection
// made during that call.
bool openSendBus(CanLink &link, bool fd, const QString &signalText = QString())
{
    QSignalSpy connected(&link, &Link::connectedChanged);
    QString error;
    if (!link.open(sendBus(fd), QString(), signalText, QString(), &error)) {
        qWarning("open failed: %s", qPrintable(error));
        return false;
    }
    return (link.isConnected() || connected.wait(5000)) && link.isConnected();
}

QStringList describe(const QList<SendTarget> &targets)
{
    QStringList out;
    for (const SendTarget &t : targets)
        out << t.label();
    return out;
}

} // namespace

// Apart from the last test, which destroys its hub on purpose, the hub is declared before its
// links. Locals are destroyed in reverse order, so the links go first while the hub is still
// there.
class TestCommHubSend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void s7WriteSendsNothing()
    {
        CommHub hub;
        FakeLink link;
        link.connectNow();
        hub.addLink(&link, QStringLiteral("c"));
        EncodedCommand s7 = bytesCommand("x");
        s7.kind = EncodedCommand::S7Write;
        QVERIFY(hub.targetsFor(s7).isEmpty());
        // The S7 command resolves to nothing by itself, so a target is borrowed from a byte
        // command. This shows that sendToTarget() turns the kind down even when it is handed a
        // valid target.
        const QList<SendTarget> targets = hub.targetsFor(bytesCommand("x"));
        QCOMPARE(targets.size(), 1);
        // A preset text shows that the error is left alone, which an empty string could not tell
        // from one that was cleared.
        QString error = QStringLiteral("untouched");
        QList<QByteArray> sent;
        QCOMPARE(hub.sendToTarget(s7, targets, &sent, &error), 0);
        QCOMPARE(error, QStringLiteral("untouched"));
        QVERIFY(sent.isEmpty());
        QVERIFY(link.written.isEmpty());
    }

    void serverClientsAreTargetsInTokenOrder()
    {
        CommHub hub;
        TcpServerLink server;
        QString error;
        QVERIFY2(server.listen(QStringLiteral("127.0.0.1"), 0, &error), qPrintable(error));
        hub.addLink(&server, QStringLiteral("srv"));
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < 3; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
            QVERIFY(clients.back()->waitForConnected(3000));
            // Waits until the server has accepted this client before the next one connects. Tokens
            // are drawn on acceptance, so this makes their order match the order of the clients.
            QTRY_COMPARE(server.clientCount(), i + 1);
        }
        const QList<SendTarget> targets = hub.targetsFor(bytesCommand("hi\n", QStringLiteral("srv")));
        QCOMPARE(targets.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(targets.at(i).isValid());
            // The three targets share one link and differ in sub-channel, which is the client's
            // address and port, and in token.
            QCOMPARE(targets.at(i).link.data(), &server);
            QCOMPARE(targets.at(i).label(), QStringLiteral("srv · ") + targets.at(i).subchannel);
            if (i > 0)
                QVERIFY(targets.at(i - 1).token < targets.at(i).token);
        }
        // The first client to connect drew the first token.
        QCOMPARE(targets.first().subchannel,
                 QStringLiteral("127.0.0.1:%1").arg(clients.front()->localPort()));

        QList<QByteArray> sent;
        // This command names no card: the targets passed in decide where the bytes go. The list of
        // sent texts gets one entry per target served, here three times the same.
        QCOMPARE(hub.sendToTarget(bytesCommand("hi\n"), targets, &sent), 3);
        QCOMPARE(sent, (QList<QByteArray>{"hi\n", "hi\n", "hi\n"}));
        for (auto &client : clients) {
            QTRY_VERIFY(client->bytesAvailable() >= 3);
            QCOMPARE(client->readAll(), QByteArray("hi\n"));
        }
    }

    void equalTokensOrderBySubchannel()
    {
        CommHub hub;
        FakeLink link;
        link.channels = QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("B")};
        link.connectNow();
        hub.addLink(&link, QStringLiteral("c"));
        const QList<SendTarget> targets = hub.targetsFor(bytesCommand("x"));
        // The channels share the link's token, so the name decides, compared by character code:
        // "B" (0x42) comes before "a" (0x61) and "b" (0x62). The order in which the link lists
        // them has no effect.
        QCOMPARE(describe(targets), (QStringList{"c · B", "c · a", "c · b"}));
        // A named endpoint resolves to that name only; an unknown one to nothing.
        QCOMPARE(describe(hub.targetsFor(bytesCommand("x", QString(), QStringLiteral("a")))),
                 QStringList{"c · a"});
        QVERIFY(hub.targetsFor(bytesCommand("x", QString(), QStringLiteral("zz"))).isEmpty());
        QVERIFY(hub.targetsFor(bytesCommand("x", QStringLiteral("other"))).isEmpty());
        // A target without a sub-channel is labelled with the link's description.
        SendTarget plain{&link, QString(), link.connectionToken()};
        QCOMPARE(plain.label(), QStringLiteral("c · fake"));
    }

    void commandKindsChooseTheirLinks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        // Text goes to the links that are not CAN, those in a Modbus mode included. A Modbus
        // request leaves out a link that plays the slave itself but keeps the plain text link, and
        // the two CAN kinds reach CAN links alone. The value 9 shows that a kind without a rule of
        // its own is treated as bytes.
        QTest::newRow("text") << int(EncodedCommand::Bytes) << QStringList{"text", "master", "slave"};
        QTest::newRow("modbus skips a local slave") << int(EncodedCommand::Modbus)
                                                    << QStringList{"text", "master"};
        QTest::newRow("can message") << int(EncodedCommand::CanMessage) << QStringList{"can"};
        QTest::newRow("can frame") << int(EncodedCommand::CanFrame) << QStringList{"can"};
        QTest::newRow("other kinds are bytes") << 9 << QStringList{"text", "master", "slave"};
    }

    void commandKindsChooseTheirLinks()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        CommHub hub;
        FakeLink text, master, slaveLink;
        text.name = QStringLiteral("text");
        master.name = QStringLiteral("master");
        slaveLink.name = QStringLiteral("slave");
        QVERIFY(master.setParseMode(QStringLiteral("modbus"), {}));
        ModbusSlave slave{ModbusSlaveSettings(), ModbusRegisterImage()};
        // The slave object is attached before the parse mode is set, and isModbusSlave() then
        // confirms the role that the Modbus row depends on.
        slaveLink.setModbusSlave(&slave);
        QVERIFY(slaveLink.setParseMode(QStringLiteral("modbus_tcp"), {}));
        QVERIFY(slaveLink.isModbusSlave());
        CanLink can(nullptr, QStringLiteral("CAN0"));
        for (FakeLink *l : {&text, &master, &slaveLink}) {
            l->connectNow();
            // Each fake link uses its own name as card id, so the ids collected below can be
            // compared directly with the names in the table.
            hub.addLink(l, l->name);
        }
        hub.addLink(&can, QStringLiteral("can"));
        QVERIFY(openSendBus(can, false));
        EncodedCommand command = bytesCommand("x");
        command.kind = EncodedCommand::Kind(kind);
        QStringList got;
        for (const SendTarget &t : hub.targetsFor(command))
            got << t.link->cardId();
        QCOMPARE(got, expected);
    }

    void staleTargetsSendNothing()
    {
        CommHub hub;
        FakeLink a, b;
        for (FakeLink *l : {&a, &b}) {
            l->connectNow();
            hub.addLink(l, QStringLiteral("c"));
        }
        const QList<SendTarget> targets = hub.targetsFor(bytesCommand("x"));
        QCOMPARE(targets.size(), 2);
        // b reconnects: what was resolved before no longer names it.
        b.close();
        b.connectNow();
        // A target remembers the connection it was resolved for. Closing and connecting again
        // starts a new one, so the target is invalid although the link object is the same and is
        // connected.
        QVERIFY(!targets.at(1).isValid());
        QString error;
        QList<QByteArray> sent;
        // One outdated target stops the whole send before the first write. `a` is still valid and
        // comes first, yet it receives nothing, so a caller can resolve again and repeat without
        // sending twice.
        QCOMPARE(hub.sendToTarget(bytesCommand("x"), targets, &sent, &error), 0);
        QCOMPARE(error, kChanged);
        QVERIFY(sent.isEmpty());
        QVERIFY(a.written.isEmpty());
        QVERIFY(b.written.isEmpty());

        // A destroyed link is as stale as a reconnected one.
        auto *gone = new FakeLink;
        gone->connectNow();
        hub.addLink(gone, QStringLiteral("g"));
        const QList<SendTarget> withGone = hub.targetsFor(bytesCommand("y", QStringLiteral("g")));
        delete gone;
        // Clears the text left by the first part, which would otherwise satisfy the comparison
        // below by itself.
        error.clear();
        QCOMPARE(hub.sendToTarget(bytesCommand("y"), withGone, nullptr, &error), 0);
        QCOMPARE(error, kChanged);
    }

    void targetChangedMidWalkKeepsWhatWasSent()
    {
        CommHub hub;
        FakeLink a, b, c;
        for (FakeLink *l : {&a, &b, &c}) {
            l->connectNow();
            hub.addLink(l, QStringLiteral("c"));
        }
        const QList<SendTarget> targets = hub.targetsFor(bytesCommand("x"));
        // Sending on a makes b reconnect (a receiver of the send reacts).
        connect(&a, &Link::bytesSent, this, [&b] {
            // Runs while the hub is in the middle of its walk, after `a` has been written. All
            // three targets were valid at the start, so the check has to be made again before each
            // write.
            b.close();
            b.connectNow();
        });
        QString error;
        QList<QByteArray> sent;
        // The walk stops at `b`: the count and the sent list keep the one write already made, and
        // `c` is not reached although its target is still valid. A result of 1 together with an
        // error therefore means a partial send.
        QCOMPARE(hub.sendToTarget(bytesCommand("x"), targets, &sent, &error), 1);
        QCOMPARE(error, kChanged);
        QCOMPARE(sent, QList<QByteArray>{"x"});
        QCOMPARE(a.written.size(), 1);
        QVERIFY(b.written.isEmpty());
        QVERIFY(c.written.isEmpty());
    }

    void failedWriteIsNotCounted()
    {
        CommHub hub;
        FakeLink ok, bad;
        // Makes this link fail the write while it stays connected, so it still resolves to a
        // target.
        bad.refuse = true;
        ok.connectNow();
        bad.connectNow();
        hub.addLink(&ok, QStringLiteral("ok"));
        hub.addLink(&bad, QStringLiteral("bad"));
        const QList<SendTarget> targets = hub.targetsFor(bytesCommand("z"));
        QCOMPARE(targets.size(), 2);
        HubTranscript t(&hub);
        QString error;
        QList<QByteArray> sent;
        // An empty command writes nothing anywhere.
        QCOMPARE(hub.sendToTarget(bytesCommand(QByteArray()), targets, &sent, &error), 0);
        QVERIFY(error.isEmpty());
        QVERIFY(sent.isEmpty());
        QVERIFY(t.lines.isEmpty());
        // The device that takes nothing is not counted; the link reports it, the hub relays.
        QCOMPARE(hub.sendToTarget(bytesCommand("z"), targets, &sent, &error), 1);
        // A refused write does not fill the error text, unlike a changed target. The lower count
        // and the relayed linkError are the signs of it. The 7a in the transcript is "z" in hex.
        QVERIFY(error.isEmpty());
        QCOMPARE(sent, QList<QByteArray>{"z"});
        QCOMPARE(t.lines, (QStringList{"sent 7a [ok|||utf-8]", "linkError 写入失败 [bad|||utf-8]"}));
    }

    void canFdToAClassicChannelSendsNowhere()
    {
        CommHub hub;
        CanLink fd(nullptr, QStringLiteral("CAN0"));
        CanLink classic(nullptr, QStringLiteral("CAN1"));
        CanLink listener(nullptr, QStringLiteral("CAN2"));
        hub.addLink(&fd, QStringLiteral("c0"));
        hub.addLink(&classic, QStringLiteral("c1"));
        QVERIFY(openSendBus(fd, true));
        QVERIFY(openSendBus(classic, false));
        QVERIFY(openSendBus(listener, true));
        QSignalSpy heard(&listener, &CanLink::canFrames);
        HubTranscript t(&hub);

        // Resolution does not look at the frame format, so the classic channel is listed too. The
        // mismatch is found when sending.
        const QList<SendTarget> targets = hub.targetsFor(canFrameCommand(true));
        QCOMPARE(describe(targets), (QStringList{"c0 · CAN0", "c1 · CAN1"}));
        const QString reason = QStringLiteral("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）");
        QString error;
        QList<QByteArray> sent;
        // The first channel could carry the frame, but the second refuses it, and nothing may go
        // out unless every channel agrees. Hence zero frames on `fd` as well.
        QCOMPARE(hub.sendToTarget(canFrameCommand(true), targets, &sent, &error), 0);
        // The returned error starts with the label of the target that refused. The relayed
        // linkError has the bare reason, because its source already names the card and channel.
        QCOMPARE(error, QStringLiteral("c1 · CAN1 · ") + reason);
        QVERIFY(sent.isEmpty());
        QCOMPARE(t.lines, QStringList{QStringLiteral("linkError ") + reason + QStringLiteral(" [c1|CAN1||utf-8|can]")});
        // Gives a wrongly sent frame time to reach the listener before the count is taken.
        QTest::qWait(50);
        QCOMPARE(heard.size(), 0);
        QCOMPARE(fd.sentFrames(), quint64(0));

        // A classic frame goes to both channels, each reported as its frame text.
        QCOMPARE(hub.sendToTarget(canFrameCommand(false), hub.targetsFor(canFrameCommand(false)), &sent, &error),
                 2);
        // For CAN the sent list holds the readable frame text in UTF-8, not the raw data bytes.
        const QByteArray text = canFrameText(canFrameCommand(false).canFrame).toUtf8();
        QCOMPARE(sent, (QList<QByteArray>{text, text}));
        QTRY_COMPARE(listener.receivedFrames(), quint64(2));
    }

    void canMessagesGoToEveryChannelOrToNone()
    {
        const QString signalText = QStringLiteral("0x100 A : 0|8@1+");
        CommHub hub;
        CanLink a(nullptr, QStringLiteral("CAN0"));
        CanLink b(nullptr, QStringLiteral("CAN1"));
        CanLink listener(nullptr, QStringLiteral("CAN2"));
        hub.addLink(&a, QStringLiteral("c0"));
        hub.addLink(&b, QStringLiteral("c1"));
        QVERIFY(openSendBus(a, false, signalText));
        QVERIFY(openSendBus(b, false, signalText));
        QVERIFY(openSendBus(listener, false, signalText));
        EncodedCommand command;
        command.kind = EncodedCommand::CanMessage;
        command.can.message = QStringLiteral("0x100");
        command.can.signalText = QStringLiteral("A=7");
        // With a cycle of 0 each channel sends the message once, so two channels give the two
        // frames the listener waits for.
        command.can.cycleMs = 0;
        QList<QByteArray> sent;
        QString error;
        QCOMPARE(hub.sendToTarget(command, hub.targetsFor(command), &sent, &error), 2);
        QVERIFY(error.isEmpty());
        QCOMPARE(sent.size(), 2);
        QVERIFY2(sent.first().startsWith("0x100"), sent.first().constData());
        QCOMPARE(sent.at(0), sent.at(1));
        QTRY_COMPARE(listener.receivedFrames(), quint64(2));

        // A signal the channels do not know: the first refusal stops every channel.
        HubTranscript t(&hub);
        command.can.signalText = QStringLiteral("Nope=1");
        // Emptied so that the check below speaks for the second send and not for the two texts
        // left by the first.
        sent.clear();
        QCOMPARE(hub.sendToTarget(command, hub.targetsFor(command), &sent, &error), 0);
        QVERIFY(sent.isEmpty());
        QCOMPARE(t.lines.size(), 1);
        QVERIFY2(t.lines.first().startsWith(QLatin1String("linkError ")), qPrintable(t.lines.first()));
        // Cuts the reason out of the transcript line: mid(10) drops "linkError ", which is ten
        // characters long, and section() drops the source that starts at " [c0|". The returned
        // error must be the same reason with the label of the first channel in front.
        const QString reason = t.lines.first().mid(10).section(QStringLiteral(" [c0|"), 0, 0);
        QVERIFY(!reason.isEmpty());
        QCOMPARE(error, QStringLiteral("c0 · CAN0 · ") + reason);
        QTest::qWait(50);
        QCOMPARE(listener.receivedFrames(), quint64(2));
    }

    void canTargetChangedBeforeSendingSendsNothing()
    {
        CommHub hub;
        CanLink a(nullptr, QStringLiteral("CAN0"));
        hub.addLink(&a, QStringLiteral("c0"));
        QVERIFY(openSendBus(a, false));
        const QList<SendTarget> targets = hub.targetsFor(canFrameCommand(false));
        a.close();
        // Closing a CAN link may still be under way when close() returns, so the end of it is
        // awaited before the same link is opened again. The settings are equal, but the target
        // belongs to the earlier connection and is refused.
        QTRY_VERIFY(!a.isClosing());
        QVERIFY(openSendBus(a, false));
        QString error;
        QCOMPARE(hub.sendToTarget(canFrameCommand(false), targets, nullptr, &error), 0);
        QCOMPARE(error, kChanged);
        QCOMPARE(a.sentFrames(), quint64(0));
    }

    // A link that parses lines carries Modbus requests as RTU frames; a bit write needs
    // the read-modify-write of a Modbus master and is refused.
    void modbusThroughAPlainLink()
    {
        CommHub hub;
        FakeLink link;
        link.connectNow();
        hub.addLink(&link, QStringLiteral("line"));
        HubTranscript t(&hub);
        const EncodedCommand write = modbusCommand(1, 6, 40, 0x1234);
        QList<QByteArray> sent;
        QCOMPARE(hub.sendToTarget(write, hub.targetsFor(write), &sent), 1);
        // By the Modbus RTU standard this frame is 01 06 00 28 12 34 followed by two CRC bytes:
        // slave 1, function 6, register 40, value 0x1234. It must appear unchanged both in the
        // sent list and in what the link wrote.
        const QByteArray frame = CommandEncoder::modbusRtuFrame(write.modbus);
        QCOMPARE(sent, QList<QByteArray>{frame});
        QCOMPARE(link.written, QByteArrayList{frame});

        const EncodedCommand bit = modbusCommand(1, 6, 40, 0, 3);
        sent.clear();
        t.take();
        QCOMPARE(hub.sendToTarget(bit, hub.targetsFor(bit), &sent), 0);
        QVERIFY(sent.isEmpty());
        // Still the one frame of the first command: the bit write was refused before anything
        // reached the link.
        QCOMPARE(link.written.size(), 1);
        QCOMPARE(t.lines, QStringList{"linkError 按位写寄存器需要连接使用 Modbus 解析模式 [line|||utf-8]"});
    }

    void modbusWritesAgainstALoopbackSlave()
    {
        vtltest::ModbusSlaveScript peer;
        QString error;
        QVERIFY2(peer.start({QStringLiteral("tcp")}, &error), qPrintable(error));
        CommHub hub;
        TcpClientLink link;
        QVERIFY(link.setParseMode(QStringLiteral("modbus_tcp"), {}));
        hub.addLink(&link, QStringLiteral("plc"));
        link.connectToHost(QStringLiteral("127.0.0.1"), peer.port);
        QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), 5000);
        HubTranscript t(&hub);

        // Bit 3 of holding register 40 (1040 in the slave): read, set, written back.
        const EncodedCommand bit = modbusCommand(1, 6, 40, 0, 3, QStringLiteral("plc"));
        QList<QByteArray> sent;
        // The 1 means that the request was accepted, not that the slave has answered. The outcome
        // comes later, through the event loop, as hub signals.
        QCOMPARE(hub.sendToTarget(bit, hub.targetsFor(bit), &sent), 1);
        QCOMPARE(sent.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(t.names().contains(QStringLiteral("linkInfo 已收到 Modbus 设备应答")), 5000);
        // What the hub itself publishes: the new register value, then the notice.
        QStringList published;
        // The two spaces after "unit" stand around an empty byte field. That separates the unit
        // the hub makes up itself from units read off the wire, which show their bytes in hex at
        // that place.
        for (const QString &line : std::as_const(t.lines)) {
            if (line.startsWith(QLatin1String("unit  {")) || line.startsWith(QLatin1String("link")))
                published << line;
        }
        QCOMPARE(published.size(), 2);
        // 1040 is 0x410, in which bit 3 is clear, so setting it adds 8 and gives 1048. The new
        // value appears both as `value` and under the register's own name, hr40.
        QVERIFY2(published.at(0).startsWith(QLatin1String("unit  {slave=1,fc=6,address=40,value=1048,hr40=1048} "
                                                          "[plc||127.0.0.1:")),
                 qPrintable(published.at(0)));
        QVERIFY(published.at(0).endsWith(QLatin1String("|utf-8|master]")));
        QCOMPARE(published.at(1), QStringLiteral("linkInfo 已收到 Modbus 设备应答 [plc|||utf-8]"));

        // A whole-register write is only acknowledged.
        t.take();
        const EncodedCommand plain = modbusCommand(1, 6, 41, 77, -1, QStringLiteral("plc"));
        QCOMPARE(hub.sendToTarget(plain, hub.targetsFor(plain)), 1);
        QTRY_VERIFY_WITH_TIMEOUT(t.names().contains(QStringLiteral("linkInfo 已收到 Modbus 设备应答")), 5000);
        // A plain write gives no unit with the new value, so a receiver must not count on one
        // after each successful write.
        for (const QString &line : std::as_const(t.lines))
            QVERIFY2(!line.startsWith(QLatin1String("unit  {")), qPrintable(line));

        // A slave that does not answer: the master's time-out text.
        t.take();
        const EncodedCommand silent = modbusCommand(9, 6, 1, 1, -1, QStringLiteral("plc"));
        // The request to slave 9 still counts as sent, since nobody can know yet that no answer
        // will come. The failure follows as a linkError after the master's 1000 ms.
        QCOMPARE(hub.sendToTarget(silent, hub.targetsFor(silent)), 1);
        QTRY_VERIFY_WITH_TIMEOUT(t.names().contains(QStringLiteral("linkError 无响应（1000 ms 超时）")), 5000);
    }

    void hubGoneBeforeTheReplyHearsNothing()
    {
        // Held by pointer so that the hub can be destroyed while the link and its pending request
        // live on.
        auto hub = std::make_unique<CommHub>();
        FakeLink link;
        QVERIFY(link.setParseMode(QStringLiteral("modbus"), {}));
        link.connectNow();
        hub->addLink(&link, QStringLiteral("m"));
        const EncodedCommand write = modbusCommand(1, 6, 40, 0, 2);
        QCOMPARE(hub->sendToTarget(write, hub->targetsFor(write)), 1);
        // A bit write starts with reading the register, so one frame has been written and the
        // master is waiting for a reply that will not come.
        QCOMPARE(link.written.size(), 1); // the read of the register went out
        hub.reset();
        // The time-out completes the request with no hub to tell.
        QSignalSpy errors(&link, &Link::errorOccurred);
        // 1200 ms is longer than the master's time-out of 1000 ms, and the event loop has to run
        // for the timer to fire. The request then completes without its hub, and an idle master
        // shows that it was not left hanging.
        QTest::qWait(1200);
        QVERIFY(link.modbusMaster()->isIdle());
    }
};

// The sockets, timers and queued CAN traffic used above need the QCoreApplication that this macro
// creates; no GUI is required.
QTEST_GUILESS_MAIN(TestCommHubSend)
#include "tst_commhubsend.moc"
