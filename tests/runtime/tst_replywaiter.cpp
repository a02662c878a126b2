/*
 * Sends commands through a CommandDispatcher on behalf of a ReplyWaiter and checks how the wait
 * for the device's reply ends: success, failure, timeout or silently. A reply travels from a link
 * (a pseudo terminal pair, a FakeLink or a virtual CAN bus) through the CommHub to the waiter,
 * whose verdict comes out as a notification. The tests read two things: the notifications gathered
 * since the last look, and waitCount(), which tells whether a wait is still open. A link has to be
 * added to the hub under its card name and be connected before a command for that card can be
 * sent.
 */
#include "hubtestkit.h"
#include "runtimetestkit.h"

#include "comm/can/canlink.h"
#include "comm/can/controlledcanbackend.h"
#include "comm/link/seriallink.h"
#include "core/command/encodedcommand.h"
#include "runtime/commanddispatcher.h"
#include "runtime/commhub.h"
#include "runtime/replywaiter.h"

#include "common/peers.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace vtl;
using hubtest::FakeLink;
using runtimetest::frame;

namespace {

// The member order matters: the dispatcher and the waiter are built with pointers to the hub, and
// the spies with pointers to those two, so the hub comes first and is destroyed last.
struct WaiterRig
{
    CommHub hub;
    CommandDispatcher dispatcher{&hub, nullptr};
    ReplyWaiter waiter{&hub, &dispatcher};
    QSignalSpy notes{&waiter, &ReplyWaiter::notificationRequested};
    QSignalSpy sendNotes{&dispatcher, &CommandDispatcher::notificationRequested};

    WaiterRig()
    {
        // The engine's CAN receive path hands every decoded frame on.
        QObject::connect(&hub, &CommHub::canFrameDecoded, &waiter,
                         [this](const CanFrame &frame, const Message &, const DataSource &source) {
                             // This connection carries CAN replies alone. Text replies need no
                             // wiring here, because the waiter was given the hub itself. With the
                             // waiter as the context object, the connection ends together with it.
                             waiter.onCanReply(frame, source);
                         });
    }
    // The targets are worked out from the same command immediately before the send. False means
    // that no new wait was started, either because the send failed or because the link already had
    // one open.
    bool send(const EncodedCommand &command, const ReplyRule &rule)
    {
        return waiter.sendAndWaitForReply(command, dispatcher.sendTargets(command), rule);
    }
    // Joins the first three arguments of each notification with bars, as in "提示|设置成功|成功", and
    // empties the spy. An empty list from a later call therefore means that nothing new was
    // reported since this one.
    QStringList take()
    {
        QStringList out;
        for (const auto &args : std::as_const(notes))
            out << QStringLiteral("%1|%2|%3").arg(args.at(0).toString(), args.at(1).toString(),
                                                   args.at(2).toString());
        notes.clear();
        return out;
    }
};

EncodedCommand textCommand(const QByteArray &bytes, const QString &card)
{
    EncodedCommand c;
    c.kind = EncodedCommand::Bytes;
    c.bytes = bytes;
    c.targetId = card;
    return c;
}

// The extended flag keeps its default. A test whose id needs more than 11 bits sets it on the
// returned command.
EncodedCommand canCommand(quint32 id, const QByteArray &data, const QString &card)
{
    EncodedCommand c;
    c.kind = EncodedCommand::CanFrame;
    c.canFrame.id = id;
    c.canFrame.data = data;
    c.targetId = card;
    return c;
}

ReplyRule canRule(int timeoutMs, const QByteArray &success = {}, std::optional<quint32> replyId = {})
{
    ReplyRule rule;
    rule.isCan = true;
    rule.bytesMode = true;
    rule.timeoutMs = timeoutMs;
    rule.successBytes = success;
    // An optional rather than a zero default, because 0 is itself a valid CAN id. Without a reply
    // id the rule's id fields stay as ReplyRule sets them up.
    if (replyId) {
        rule.hasCanId = true;
        rule.canId = *replyId;
    }
    return rule;
}

// Links opened on the same bus name hear each other, which is how a second CanLink plays the
// device. Each test uses its own name.
CanSettings namedBus(const QString &bus)
{
    CanSettings settings;
    settings.adapter = kAdapterVirtual;
    settings.device = bus;
    return settings;
}

} // namespace

class TestReplyWaiter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The success text arrives cut in two, so neither read contains it alone. The waiter has to
    // search the bytes collected since the send.
    void matchesATextReplySplitOverTwoReads()
    {
        vtltest::PtyPair pty;
        QVERIFY(pty.start());
        WaiterRig rig;
        SerialLink link;
        SerialSettings settings;
        settings.portName = pty.first;
        settings.baudRate = 115200;
        rig.hub.addLink(&link, QStringLiteral("ser"));
        QString error;
        QVERIFY2(link.open(settings, &error), qPrintable(error));
        QTRY_VERIFY(link.isConnected());
        QSerialPort device;
        device.setPortName(pty.second);
        QVERIFY(device.open(QIODevice::ReadWrite));

        ReplyRule rule;
        rule.timeoutMs = 3000;
        rule.successText = QStringLiteral("OK DONE");
        rule.failureText = QStringLiteral("ERR");
        QVERIFY(rig.send(textCommand("SET 1\r\n", "ser"), rule));
        QVERIFY(rig.waiter.waitCount() == 1);
        QByteArray request;
        // A serial read may return just part of the request, so the pieces are added up until the
        // 7 bytes of "SET 1\r\n" are there.
        QTRY_VERIFY((request += device.readAll()).size() >= 7);
        QCOMPARE(request, QByteArray("SET 1\r\n"));

        // With the next write this becomes "status: OK DONE\r\n". The expected text sits in the
        // middle, so a match is not tied to the start or the end of the reply.
        device.write("status: OK D");
        QVERIFY(device.waitForBytesWritten(1000));
        // Lets the first part be read on its own. If both writes arrived in one read, the split
        // would not be tested.
        QTest::qWait(150);
        QVERIFY(rig.take().isEmpty());
        QCOMPARE(rig.waiter.waitCount(), 1);
        device.write("ONE\r\n");
        QVERIFY(device.waitForBytesWritten(1000));
        QTRY_VERIFY(!rig.notes.isEmpty());
        QCOMPARE(rig.take(), QStringList{"提示|设置成功|成功"});
        // The finished wait is gone, which is what allows the second command on the same link
        // below.
        QCOMPARE(rig.waiter.waitCount(), 0);

        // A second command meets the failure text.
        QVERIFY(rig.send(textCommand("SET 2\r\n", "ser"), rule));
        device.write("ERR 7\r\n");
        QTRY_VERIFY(!rig.notes.isEmpty());
        QCOMPARE(rig.take(), QStringList{"提示|设置失败|错误"});
        link.close();
    }

    void refusesASecondWaitOnTheSameLink()
    {
        WaiterRig rig;
        auto *link = new FakeLink(&rig.hub);
        rig.hub.addLink(link, QStringLiteral("a"));
        link->connectNow();
        ReplyRule rule;
        rule.timeoutMs = 100;
        rule.successText = QStringLiteral("OK");
        QVERIFY(rig.send(textCommand("1", "a"), rule));
        // The second command is turned down before anything is written: the link's record further
        // down still holds "1" alone.
        QVERIFY(!rig.send(textCommand("2", "a"), rule));
        QCOMPARE(rig.take(), QStringList{"提示|正在等待设备回复，请稍候|警告"});
        QCOMPARE(link->written, QByteArrayList{"1"});
        // The refused command has neither replaced nor ended the first wait, whose own 100 ms
        // timeout still runs out and is reported.
        QTRY_VERIFY(!rig.notes.isEmpty());
        QCOMPARE(rig.take(), QStringList{"提示|设备无响应|警告"});
        // A late reply finds nothing to finish.
        link->receiveBytes(nullptr, "OK", 0);
        QTest::qWait(20);
        QVERIFY(rig.take().isEmpty());
    }

    // A wait belongs to the connection it was sent on, not to the link object. After a reconnect
    // the old reply can't be expected any more, and the user is not told of a timeout.
    void reconnectEndsTheWaitSilently()
    {
        WaiterRig rig;
        auto *link = new FakeLink(&rig.hub);
        rig.hub.addLink(link, QStringLiteral("a"));
        link->connectNow();
        ReplyRule rule;
        rule.timeoutMs = 100;
        QVERIFY(rig.send(textCommand("1", "a"), rule));
        link->close();
        link->connectNow();
        QCOMPARE(rig.waiter.waitCount(), 0);
        // Twice the 100 ms timeout, so a timer left running would have reported by now.
        QTest::qWait(200);
        QVERIFY(rig.take().isEmpty());
    }

    void responsePendingExtendsTheWait()
    {
        WaiterRig rig;
        CanLink tester;
        CanLink ecu;
        rig.hub.addLink(&tester, QStringLiteral("can"));
        QVERIFY(vtltest::openThreaded(tester, namedBus("uds"), QString()));
        QVERIFY(vtltest::openThreaded(ecu, namedBus("uds"), QString()));
        QElapsedTimer clock;
        bool answerLater = true;
        // The handler holds answerLater by reference, so changing the flag later switches the same
        // handler from answering to staying silent.
        connect(&ecu, &CanLink::canFrames, this, [&](const QList<CanFrame> &frames, bool sent) {
            // canFrames also reports the frames this link sent itself. Those are skipped, as is
            // anything but the request id.
            if (sent || frames.first().id != 0x7E0)
                return;
            QString error;
            ecu.sendCopy(*ecu.prepareFrame(frame(0x7E8, QByteArray::fromHex("7F2278")), &error), &error);
            if (answerLater) {
                // 1500 ms lies beyond the rule's 1000 ms, so the final answer counts only if the
                // pending answer has extended the wait.
                QTimer::singleShot(1500, &ecu, [&ecu] {
                    QString e;
                    ecu.sendCopy(*ecu.prepareFrame(frame(0x7E8, QByteArray::fromHex("62F190")), &e), &e);
                });
            }
        });

        // The rule gives 1000 ms; the pending answer keeps the wait alive for the final one.
        clock.start();
        QVERIFY(rig.send(canCommand(0x7E0, QByteArray::fromHex("0322F190"), "can"),
                         canRule(1000, QByteArray::fromHex("62"), 0x7E8)));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.notes.isEmpty(), 4000);
        // A success can't come before the answer sent after 1500 ms; 100 ms are left for timer
        // inaccuracy. A wait that kept its original limit would have reported no response at about
        // 1000 ms.
        QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(rig.take(), QStringList{"提示|设置成功|成功"});

        // Without the final answer the wait lasts at least 5 s.
        answerLater = false;
        clock.restart();
        QVERIFY(rig.send(canCommand(0x7E0, QByteArray::fromHex("0322F190"), "can"),
                         canRule(1000, QByteArray::fromHex("62"), 0x7E8)));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.notes.isEmpty(), 8000);
        // The extended wait is measured against ResponsePendingMs, not against the rule's 1000 ms,
        // with 20 ms of tolerance for the timer.
        QVERIFY2(clock.elapsed() >= ReplyWaiter::ResponsePendingMs - 20,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(rig.take(), QStringList{"提示|设备无响应|警告"});
        tester.close();
        ecu.close();
    }

    void ignoresTheLoopbackEchoButNotANamedBus()
    {
        {
            WaiterRig rig;
            CanLink link;
            rig.hub.addLink(&link, QStringLiteral("can"));
            // A capital letter and a trailing space in the name must not stop the bus from being
            // treated as the loopback one.
            QVERIFY(vtltest::openThreaded(link, namedBus("Loopback "), QString()));
            QSignalSpy echoed(&link, &CanLink::frameDecoded);
            QVERIFY(rig.send(canCommand(0x100, "\x01", "can"), canRule(300)));
            // Proves that the echo did come back. Without this check the timeout below would also
            // pass if no frame had arrived at all.
            QVERIFY(echoed.wait(1000));
            QTRY_VERIFY_WITH_TIMEOUT(!rig.notes.isEmpty(), 2000);
            QCOMPARE(rig.take(), QStringList{"提示|设备无响应|警告"});
            link.close();
        }
        {
            WaiterRig rig;
            CanLink link;
            CanLink device;
            rig.hub.addLink(&link, QStringLiteral("can"));
            QVERIFY(vtltest::openThreaded(link, namedBus("bench"), QString()));
            QVERIFY(vtltest::openThreaded(device, namedBus("bench"), QString()));
            connect(&device, &CanLink::canFrames, this, [&](const QList<CanFrame> &frames, bool sent) {
                // Skips the device's own frames. Otherwise it would answer its own answer without
                // end.
                if (sent)
                    return;
                QString error;
                device.sendCopy(*device.prepareFrame(frames.first(), &error), &error);
            });
            // The same id coming from the bus is a reply; no pattern takes any data.
            QVERIFY(rig.send(canCommand(0x100, "\x01", "can"), canRule(2000)));
            QTRY_VERIFY_WITH_TIMEOUT(!rig.notes.isEmpty(), 2000);
            QCOMPARE(rig.take(), QStringList{"提示|设置成功|成功"});
            link.close();
            device.close();
        }
    }

    // The rule waits for 0x0CEAFF00. The top three of the 29 id bits are the J1939 priority: 0x0C
    // >> 2 gives 3 and 0x18 >> 2 gives 6, while the rest of 0x18EAFF00 is equal. That difference
    // is forgiven when a J1939 type transport is set and the reply was put together from several
    // frames. A single frame has to match exactly.
    void matchesAJ1939TransferOfAnotherPriority_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("transportFrames");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<bool>("taken");
        QTest::newRow("J1939, other priority") << "J1939" << 3 << quint32(0x18EAFF00) << true;
        QTest::newRow("GB/T 27930, other priority") << "GB/T 27930" << 3 << quint32(0x18EAFF00) << true;
        QTest::newRow("same id") << "J1939" << 0 << quint32(0x0CEAFF00) << true;
        QTest::newRow("single frame, other priority") << "J1939" << 0 << quint32(0x18EAFF00) << false;
        QTest::newRow("no J1939 transport") << "" << 3 << quint32(0x18EAFF00) << false;
        // EB in place of EA changes the parameter group and not just the priority, so this is a
        // different message.
        QTest::newRow("other PGN") << "J1939" << 3 << quint32(0x18EBFF00) << false;
    }

    void matchesAJ1939TransferOfAnotherPriority()
    {
        QFETCH(QString, transport);
        QFETCH(int, transportFrames);
        QFETCH(quint32, id);
        QFETCH(bool, taken);
        WaiterRig rig;
        CanLink link;
        CanSettings settings = namedBus(QStringLiteral("j1939"));
        settings.transport = transport;
        rig.hub.addLink(&link, QStringLiteral("can"));
        QVERIFY(vtltest::openThreaded(link, settings, QString()));
        EncodedCommand request = canCommand(0x18EA00FF, QByteArray::fromHex("00EE00"), "can");
        request.canFrame.extended = true;
        ReplyRule rule = canRule(2000, {}, 0x0CEAFF00);
        rule.canIdExtended = true;
        QVERIFY(rig.send(request, rule));

        // 20 bytes fill three J1939 data packets of 7 bytes (7 + 7 + 6), which agrees with the 3
        // transport frames in the rows.
        CanFrame reply = frame(id, QByteArray(20, '\x01'));
        reply.extended = true;
        reply.transportFrames = quint16(transportFrames);
        // The source the hub relays decoded frames under.
        rig.waiter.onCanReply(reply, link.sourceFor());
        QCOMPARE(rig.take(), taken ? QStringList{"提示|设置成功|成功"} : QStringList());
        // A frame that doesn't match leaves the wait open, so the real reply can still arrive.
        QCOMPARE(rig.waiter.waitCount(), taken ? 0 : 1);
        link.close();
    }

    // No link is registered as "none". The dispatcher reports the failed send itself and the
    // waiter adds nothing, so the user sees one message instead of two.
    void failedSendLeavesNoWait()
    {
        WaiterRig rig;
        ReplyRule rule;
        QVERIFY(!rig.send(textCommand("1", "none"), rule));
        QCOMPARE(rig.waiter.waitCount(), 0);
        QVERIFY(rig.take().isEmpty());
        QCOMPARE(rig.sendNotes.count(), 1);
    }

    void keepsOnlyTheTailOfALongReply()
    {
        WaiterRig rig;
        auto *link = new FakeLink(&rig.hub);
        rig.hub.addLink(link, QStringLiteral("a"));
        link->connectNow();
        ReplyRule rule;
        rule.timeoutMs = 2000;
        rule.successText = QStringLiteral("HEAD");
        QVERIFY(rig.send(textCommand("1", "a"), rule));
        // The success text fell out of the kept tail by the time the rest came.
        link->receiveBytes(nullptr, "HEA", 0);
        link->receiveBytes(nullptr, QByteArray(ReplyWaiter::MaxBuffer, 'x'), 0);
        link->receiveBytes(nullptr, "D", 0);
        QTest::qWait(20);
        QVERIFY(rig.take().isEmpty());
        // Dropping old bytes must not harm later matching: the complete text at the end of a full
        // buffer is found, and it is reported within this call.
        link->receiveBytes(nullptr, "HEAD", 0);
        QCOMPARE(rig.take(), QStringList{"提示|设置成功|成功"});
    }
};

QTEST_GUILESS_MAIN(TestReplyWaiter)
#include "tst_replywaiter.moc"
