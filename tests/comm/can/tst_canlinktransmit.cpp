/*
 * Tests how a CAN link sends: one frame in flight for each identifier, later ones queued, repeated
 * messages, and cyclic tasks that own their signals. A command is first prepared into a frame and
 * then sent as a copy. The controlled backend keeps frames in `sent` until the test confirms or
 * fails them, after which they leave that list. Queued frames follow from the event loop, so tests
 * call `processEvents` after `confirm` before they look at what was sent next.
 */
#include "controlledcanbackend.h"

#include "comm/can/canlink.h"
#include "core/command/encodedcommand.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vtl;
using vtltest::ControlledBackend;
using vtltest::ControlledLink;

namespace {

const QString kTransmitSignals = QStringLiteral("0x100 A : 0|8@1+\n0x100 B : 8|8@1+\n0x200 C : 0|8@1+");

// Without `cycleMs` the message is sent once; with it, the link repeats the message at that
// period.
CanMessageCommand command(const QString &message, const QString &signalText,
                          std::optional<qint32> cycleMs = std::nullopt)
{
    CanMessageCommand c;
    c.message = message;
    c.signalText = signalText;
    c.cycleMs = cycleMs;
    return c;
}

CanFrame rawFrame(quint32 id, const QByteArray &data)
{
    CanFrame frame;
    frame.id = id;
    frame.data = data;
    return frame;
}

// An open link with its backend at hand. The helpers stop the program with `qFatal` on a broken
// setup, because `QVERIFY` would return from the helper alone and let the test carry on.
struct Fixture
{
    ControlledLink link;
    ControlledBackend *backend = nullptr;

    explicit Fixture(const CanSettings &settings = CanSettings(), const QString &signalText = kTransmitSignals)
    {
        QString error;
        if (!link.openWith(settings, signalText, &error))
            qFatal("fixture link does not open: %s", qPrintable(error));
        backend = link.backend();
    }

    CanLink::Prepared prepare(const CanMessageCommand &c)
    {
        QString error;
        auto prepared = link.prepareMessage(c, &error);
        if (!prepared)
            qFatal("fixture command does not prepare: %s", qPrintable(error));
        return *prepared;
    }

    // A false result means that sending was refused, since a command that cannot be prepared ends
    // the program before that.
    bool send(const CanMessageCommand &c, QString *error = nullptr)
    {
        return link.sendCopy(prepare(c), error);
    }
};

} // namespace

class TestCanLinkTransmit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first 0x100 frame and the 0x200 frame go out, while the second 0x100 frame waits.
    // Confirming the first takes it off `sent` and lets the waiting one in, so the size is 2
    // again.
    void framesOfOneIdentifierWaitForConfirmation()
    {
        Fixture f;
        QVERIFY(f.send(command("0x100", "A=1")));
        QVERIFY(f.send(command("0x100", "B=2")));
        QVERIFY(f.send(command("0x200", "C=3"))); // another identifier goes at once
        QCOMPARE(f.backend->sent.size(), 2);
        QVERIFY(f.link.isBusy());
        f.backend->confirm();
        QCoreApplication::processEvents();
        QCOMPARE(f.backend->sent.size(), 2);
        // The second frame keeps the bits the first one set.
        QCOMPARE(f.backend->sent.last().data.left(2), QByteArray::fromHex("0102"));
        f.backend->confirm();
        f.backend->confirm();
        QCoreApplication::processEvents();
        QVERIFY(!f.link.isBusy());
        QCOMPARE(f.link.sentFrames(), quint64(3));
    }

    // A command that sets some signals of a message must not send the others as zero when the DBC
    // gives them start values. Level is not in the command and starts at 9, so Count=4 yields the
    // bytes 04 09.
    void partialWriteStartsFromStartValues()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("s.dbc");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BO_ 1024 Starts: 8 N\n"
                   " SG_ Count : 0|8@1+ (1,0) [0|0] \"\" N\n"
                   " SG_ Level : 8|8@1+ (1,0) [0|0] \"\" N\n"
                   "BA_DEF_ SG_ \"GenSigStartValue\" FLOAT 0 100;\n"
                   "BA_ \"GenSigStartValue\" SG_ 1024 Level 9;\n");
        // Closing writes the buffered text to disk, which has to happen before the link reads the
        // file.
        file.close();
        ControlledLink link;
        CanSettings settings;
        settings.adapter = kAdapterVirtual;
        QString error;
        QVERIFY2(link.openImpl(settings, path, QString(), QString(), &error, false), qPrintable(error));
        auto prepared = link.prepareMessage(command("Starts", "Count=4"), &error);
        QVERIFY2(prepared, qPrintable(error));
        QVERIFY(link.sendCopy(*prepared, &error));
        QCOMPARE(link.backend()->sent.first().data.left(2), QByteArray::fromHex("0409"));
    }

    void legacyCycleStartsChangesAndStops()
    {
        Fixture f;
        // With automatic confirmation no frame stays in flight, so each tick of the timer is free
        // to send.
        f.backend->autoConfirm = true;
        QSignalSpy changed(&f.link, &CanLink::legacyCyclesChanged);
        QVERIFY(f.send(command("0x100", "A=1", 30)));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.link.legacyCycles().size(), 1);
        QCOMPARE(f.link.legacyCycles().first().periodMs, quint32(30));
        QTRY_VERIFY(f.backend->confirmed.size() >= 4); // repeated by the timer
        QCOMPARE(f.backend->confirmed.last().data.left(1), QByteArray::fromHex("01"));

        // A new command for the same message changes the running cycle instead of adding a second
        // one, and is announced once.
        QVERIFY(f.send(command("0x100", "A=2", 50)));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(f.link.legacyCycles().first().periodMs, quint32(50));
        QVERIFY(f.link.stopLegacyCycles(0));
        QCOMPARE(changed.size(), 3);
        // Returns whether anything was stopped, so the second call gives false.
        QVERIFY(!f.link.stopLegacyCycles(0));
        const int count = f.backend->confirmed.size();
        // 120 ms is more than two periods of 50 ms, enough for a cycle that was still alive to
        // show itself.
        QTest::qWait(120);
        QCOMPARE(f.backend->confirmed.size(), count);
    }

    // Raw frames bypass the bookkeeping kept for signal commands: they start no cycle, do not
    // count as busy and leave no bits behind for later commands.
    void rawFramesNeverCycleNorMakeTheLinkBusy()
    {
        Fixture f;
        auto raw = f.link.prepareFrame(rawFrame(0x100, QByteArray::fromHex("FF")));
        QVERIFY(raw);
        QVERIFY(f.link.sendCopy(*raw));
        QVERIFY(!f.link.isBusy()); // a raw frame in flight
        f.backend->confirm();
        QCoreApplication::processEvents();
        QVERIFY(f.link.legacyCycles().isEmpty());
        // A message without cycle time in flight makes the link busy; one with a cycle not.
        QVERIFY(f.send(command("0x100", "A=1")));
        QVERIFY(f.link.isBusy());
        // Raw frames never become the base of later partial writes.
        QCOMPARE(f.backend->sent.first().data.left(2), QByteArray::fromHex("0100"));
        f.backend->confirm();
        QVERIFY(f.send(command("0x200", "C=1", 1000)));
        QVERIFY(!f.link.isBusy());
    }

    // A cyclic task owns its identifier against other tasks, and its signals against single
    // commands. Owner 42 gets one result per tick: `Sent` after the confirmation, or `Skipped`
    // when the previous frame is still in flight.
    void cyclicTaskConfirmsSkipsAndOwnsItsIdentifier()
    {
        Fixture f;
        QSignalSpy results(&f.link, &CanLink::periodicResult);
        QVERIFY(f.link.startCyclic(f.prepare(command("0x100", "A=7")), 42, "Job", 20));
        QString error;
        // Refused although B does not overlap A: a second task may not share the identifier at
        // all.
        QVERIFY(!f.link.startCyclic(f.prepare(command("0x100", "B=7")), 43, "Other", 20, &error));
        QCOMPARE(error, QStringLiteral("CAN 报文 0x100 的周期发送由 Job 控制"));
        QTRY_COMPARE(f.backend->sent.size(), 1);
        f.backend->confirm();
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0][0].toULongLong(), quint64(42));
        QCOMPARE(results[0][1].value<SendStatus>(), SendStatus::Sent);
        // The next tick sends, the one after finds it in flight and skips.
        QTRY_COMPARE(f.backend->sent.size(), 1);
        QTRY_VERIFY(results.size() >= 2);
        QCOMPARE(results.last()[1].value<SendStatus>(), SendStatus::Skipped);
        QCOMPARE(results.last()[2].toString(), QString());

        // A belongs to the running task, so a single command for it is refused. B is free and is
        // merged with the task's value, giving 07 05 below.
        QVERIFY(!f.link.checkPrepared(f.prepare(command("0x100", "A=1")), &error));
        QCOMPARE(error, QStringLiteral("CAN 报文 0x100 的周期发送由 Job 控制"));
        const auto disjoint = f.prepare(command("0x100", "B=5"));
        QVERIFY(f.link.checkPrepared(disjoint, &error));
        QVERIFY(f.link.sendCopy(disjoint)); // queued behind the task's frame
        f.backend->confirm();
        QCoreApplication::processEvents();
        QCOMPARE(f.backend->sent.size(), 1);
        QCOMPARE(f.backend->sent.first().data.left(2), QByteArray::fromHex("0705"));
        f.link.stopCyclicByOwner(42);
        f.backend->confirm();
        // Confirming moves a frame from one list to the other, so the sum stays the same unless
        // something new is sent. 80 ms would be four periods.
        const int before = f.backend->sent.size() + f.backend->confirmed.size();
        QTest::qWait(80);
        QCOMPARE(f.backend->sent.size() + f.backend->confirmed.size(), before);
    }

    // If the very first frame fails, the task is dropped instead of failing again on each tick.
    // Five periods pass without a frame or a second result, and the identifier can be taken by a
    // new task.
    void cyclicTaskWhoseFirstFrameFailsIsRemoved()
    {
        Fixture f;
        QSignalSpy results(&f.link, &CanLink::periodicResult);
        QVERIFY(f.link.startCyclic(f.prepare(command("0x100", "A=7")), 9, "Job", 10));
        QTRY_COMPARE(f.backend->sent.size(), 1);
        f.backend->fail(QStringLiteral("no ack"));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0][1].value<SendStatus>(), SendStatus::Failed);
        QCOMPARE(results[0][2].toString(), QStringLiteral("no ack"));
        QTest::qWait(50);
        QCOMPARE(f.backend->sent.size(), 0);
        QCOMPARE(results.size(), 1);
        // The identifier is free again.
        QVERIFY(f.link.startCyclic(f.prepare(command("0x100", "A=7")), 10, "Job", 10));
    }

    void producerMustKeepIdentifierAndSignals()
    {
        Fixture f;
        QSignalSpy results(&f.link, &CanLink::periodicResult);
        int calls = 0;
        // The first frame is the prepared A=7; the producer is asked from the second tick on. Its
        // first call returns A=8, which is sent. Its second returns B=8, a different signal from
        // the one the task started with, so that tick is skipped with a message.
        CanLink::Producer producer = [&f, &calls](QString *error) -> std::optional<CanLink::Prepared> {
            ++calls;
            return f.link.prepareMessage(command("0x100", calls == 1 ? "A=8" : "B=8"), error);
        };
        QVERIFY(f.link.startCyclic(f.prepare(command("0x100", "A=7")), 5, "Job", 10, nullptr, producer));
        QTRY_COMPARE(f.backend->sent.size(), 1);
        f.backend->confirm();
        QTRY_COMPARE(f.backend->sent.size(), 1);
        QCOMPARE(f.backend->sent.first().data.left(1), QByteArray::fromHex("08"));
        f.backend->confirm();
        QTRY_VERIFY(results.last()[1].value<SendStatus>() == SendStatus::Skipped);
        QCOMPARE(results.last()[2].toString(),
                 QStringLiteral("CAN 周期任务使用启动时的报文 ID 和信号。更改后请重新启动任务。"));
    }

    // One frame is in flight and `kQueueLimit` more are waiting, so the next one for 0x100 is
    // refused. The full queue does not hold up 0x200, which has nothing in flight and needs no
    // place in the queue.
    void queueLimitOnlyRefusesBusyIdentifiers()
    {
        Fixture f;
        QVERIFY(f.send(command("0x100", "A=1")));
        // One prepared command can be sent repeatedly, because each send works on a copy.
        const auto prepared = f.prepare(command("0x100", "A=2"));
        for (int i = 0; i < CanLink::kQueueLimit; ++i)
            QVERIFY(f.link.sendCopy(prepared));
        QString error;
        QVERIFY(!f.link.sendCopy(prepared, &error));
        QCOMPARE(error, QStringLiteral("CAN 发送队列已满"));
        QVERIFY(f.send(command("0x200", "C=1"), &error)); // idle identifier: sent directly
        QCOMPARE(f.backend->sent.size(), 2);
    }

    // A=1 is in flight and A=2 and A=3 are waiting when the bus goes off. The waiting frames must
    // not go out late once the bus is back, as their values would be out of date; each is reported
    // as not sent.
    void framesQueuedBeforeBusOffAreReportedNotSent()
    {
        Fixture f;
        QSignalSpy errors(&f.link, &Link::errorOccurred);
        QVERIFY(f.send(command("0x100", "A=1")));
        QVERIFY(f.send(command("0x100", "A=2")));
        QVERIFY(f.send(command("0x100", "A=3")));
        f.backend->setBusState(CanBusState::BusOff);
        QString error;
        QVERIFY(!f.send(command("0x200", "C=1"), &error));
        QCOMPARE(error, canBusOffText());
        f.backend->setBusState(CanBusState::Normal);
        f.backend->confirm();
        QCoreApplication::processEvents();
        QCOMPARE(f.backend->sent.size(), 0);
        int dropped = 0;
        for (const auto &e : errors)
            dropped += e[0].toString() == QStringLiteral("CAN 报文 0x100 未发送：") + canBusOffText();
        // Both reports have the same text and both must appear, so repeats are not held back here.
        QCOMPARE(dropped, 2);
        QVERIFY(!f.link.isBusy());
    }

    void refusesWhatCannotBeSent_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("stale generation") << QStringLiteral("stale");
        QTest::newRow("closed") << QStringLiteral("closed");
        QTest::newRow("fd on classic") << QStringLiteral("fd");
        QTest::newRow("fd above 64") << QStringLiteral("fd64");
    }

    // A prepared command is tied to the session it was made in. After reopening it is refused with
    // the same text as on a closed link, even though the link is connected.
    void refusesWhatCannotBeSent()
    {
        QFETCH(QString, reason);
        CanSettings settings;
        settings.canFd = reason == QLatin1String("fd64");
        Fixture f(settings);
        QString error;
        if (reason == QLatin1String("stale") || reason == QLatin1String("closed")) {
            const auto prepared = f.prepare(command("0x100", "A=1"));
            if (reason == QLatin1String("stale"))
                QVERIFY(f.link.openWith(settings, kTransmitSignals));
            else
                f.link.close();
            QVERIFY(!f.link.sendCopy(prepared, &error));
            QCOMPARE(error, QStringLiteral("CAN 未连接"));
            return;
        }
        // Each row breaks one rule: 8 bytes are a valid length, so the `fd` flag on a classic
        // channel is the reason; 65 bytes are one too many on an FD channel.
        CanFrame frame = rawFrame(0x123, QByteArray(reason == QLatin1String("fd") ? 8 : 65, 0));
        frame.fd = true;
        QVERIFY(!f.link.prepareFrame(frame, &error));
        QCOMPARE(error, reason == QLatin1String("fd")
                            ? QStringLiteral("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）")
                            : QStringLiteral("CAN FD 数据最多 64 字节"));
    }

    // When the adapter refuses a frame, the identifier must not stay marked as in flight.
    // Otherwise the second send would be queued behind a confirmation that never comes, and `sent`
    // would stay empty.
    void refusedSendFreesTheIdentifier()
    {
        Fixture f;
        f.backend->refuseText = QStringLiteral("adapter full");
        QString error;
        QVERIFY(!f.send(command("0x100", "A=1"), &error));
        QCOMPARE(error, QStringLiteral("adapter full"));
        QVERIFY(!f.link.isBusy());
        f.backend->refuseText.clear();
        QVERIFY(f.send(command("0x100", "A=1"), &error));
        QCOMPARE(f.backend->sent.size(), 1);
    }
};

QTEST_MAIN(TestCanLinkTransmit)
#include "tst_canlinktransmit.moc"
