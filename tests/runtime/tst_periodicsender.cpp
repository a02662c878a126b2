/*
 * Checks how the periodic sender starts, repeats, skips and stops jobs, using fake links whose
 * writes the tests control and, for CAN, virtual adapters. A job is started with a key, a command,
 * the targets resolved at that moment and an interval; for byte commands the first cycle runs
 * inside start() and later ones from a timer. Skipped cycles leave the job in place, while a
 * failed write or a changed target ends it with the failed signal. Results are read from the task
 * rows, from the recorded writes and from signal spies. Several cases act from within a write or a
 * signal, where the sender must cope with its own state changing.
 */
#include "hubtestkit.h"

#include "comm/can/canlink.h"
#include "comm/can/controlledcanbackend.h"
#include "core/command/encodedcommand.h"
#include "runtime/commhub.h"
#include "runtime/periodicsender.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace vtl;
using hubtest::FakeLink;
using hubtest::kChanged;

namespace {

// A fake connection that can be busy, refuse writes, or act in the middle of a write.
class SenderLink : public FakeLink
{
public:
    using FakeLink::FakeLink;
    bool busy = false;
    bool refuse = false;
    // Runs inside write(), in the middle of the sender's loop over its targets, so a test can
    // change or delete things there.
    std::function<void()> onWrite;

    bool isBusy(const QString &) const override { return busy; }
    // The callback comes first and may still set refuse for the same write. A refused write
    // returns -1 and does not reach the fake link's record, so written holds what was accepted.
    qint64 write(const QByteArray &bytes, const QString &endpoint) override
    {
        if (onWrite)
            onWrite();
        if (refuse)
            return -1;
        return FakeLink::write(bytes, endpoint);
    }
};

EncodedCommand cardBytesCommand(const QByteArray &bytes, const QString &card)
{
    EncodedCommand c;
    c.kind = EncodedCommand::Bytes;
    c.bytes = bytes;
    c.targetId = card;
    return c;
}

// The shape a re-encode callback returns: a success that carries the command for the coming cycle.
CommandResult encoded(const QByteArray &bytes, const QString &card)
{
    return CommandResult::success(cardBytesCommand(bytes, card));
}

// The sender is built on the hub, and the spies on the sender, so the order of the members matters
// both for construction and for destruction.
struct SenderRig
{
    CommHub hub;
    PeriodicSender sender{&hub};
    QSignalSpy changed{&sender, &PeriodicSender::changed};
    QSignalSpy failed{&sender, &PeriodicSender::failed};

    // The channels and the name are set before the hub gets the link, and the connection comes
    // last, so the hub already knows the link when it connects.
    SenderLink *addLink(const QString &card, const QStringList &channels = {QString()})
    {
        auto *link = new SenderLink(&hub);
        link->channels = channels;
        link->name = card + QStringLiteral(" link");
        hub.addLink(link, card);
        link->connectNow();
        return link;
    }
    bool start(const QString &key, const EncodedCommand &command, int intervalMs,
               QString *error = nullptr, PeriodicSender::Reencode reencode = {},
               PeriodicSender::FirstSent first = {})
    {
        QString dummy;
        // Targets are resolved right here, so they match the current connections. A test for
        // outdated targets has to call sender.start() itself with a list taken earlier.
        return sender.start(key, key + QStringLiteral(" label"), command, QStringLiteral("HEX"),
                            hub.targetsFor(command), intervalMs, std::move(first),
                            error ? error : &dummy, std::move(reencode));
    }
    // Gives a default row for an unknown key, so a stopped job looks like an empty one; hasJob()
    // tells the two apart.
    PeriodicSender::TaskInfo task(const QString &key) const
    {
        for (const auto &row : sender.tasks()) {
            if (row.key == key)
                return row;
        }
        return {};
    }
};

// The signal's first argument is the key of the job concerned; an empty one belongs to no single
// job.
QStringList changedKeys(const QSignalSpy &spy)
{
    QStringList keys;
    for (const auto &args : spy)
        keys << args.at(0).toString();
    return keys;
}

} // namespace

class TestPeriodicSender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendsTheFirstCycleInsideStart()
    {
        SenderRig rig;
        SenderLink *link = rig.addLink(QStringLiteral("tcp"));
        // Adding and connecting the link can already emit changed, so the spy is emptied to count
        // the signals of start() alone.
        rig.changed.clear();
        int firstSent = 0;
        QVERIFY(rig.start(QStringLiteral("w1"), cardBytesCommand("AB", "tcp"), 1000, nullptr, {},
                          [&] { ++firstSent; }));
        // No event loop has run since start(), so this write happened inside it. The interval of
        // 1000 ms keeps a second cycle out of the checks.
        QCOMPARE(link->written, QByteArrayList{"AB"});
        QCOMPARE(firstSent, 1);
        QCOMPARE(changedKeys(rig.changed), QStringList({"w1", "w1"}));
        QVERIFY(rig.sender.hasJob(QStringLiteral("w1")));
        QVERIFY(!rig.sender.isAwaitingFirstSend(QStringLiteral("w1")));
        const auto row = rig.task(QStringLiteral("w1"));
        QCOMPARE(row.sentCount, 1);
        QCOMPARE(row.label, QStringLiteral("w1 label"));
        QCOMPARE(row.targetsText, QStringLiteral("tcp \u00B7 tcp link"));
        QCOMPARE(row.intervalMs, 1000);
        QCOMPARE(rig.sender.taskCount(), 1);
    }

    void countsEveryTargetAndRunsFirstSentOnce()
    {
        SenderRig rig;
        SenderLink *link = rig.addLink(QStringLiteral("srv"), {QStringLiteral("a"), QStringLiteral("b")});
        int firstSent = 0;
        int reencodes = 0;
        // The first call returns "2", the next "3", so the bytes written show how often the
        // command was encoded again.
        QVERIFY(rig.start(QStringLiteral("w"), cardBytesCommand("1", "srv"), 10, nullptr,
                          [&] { return encoded(QByteArray::number(++reencodes + 1), "srv"); },
                          [&] { ++firstSent; }));
        // The count goes up per target, not per cycle: two channels give 2 after the first cycle.
        QCOMPARE(rig.task(QStringLiteral("w")).sentCount, 2);
        QCOMPARE(rig.task(QStringLiteral("w")).targetsText,
                 QStringLiteral("srv \u00B7 a\nsrv \u00B7 b"));
        QTRY_VERIFY(rig.task(QStringLiteral("w")).sentCount >= 6);
        // A cycle finishes its targets before the event loop goes on, so with two targets an odd
        // count would mean one was missed.
        QCOMPARE(rig.task(QStringLiteral("w")).sentCount % 2, 0);
        QCOMPARE(firstSent, 1);
        // The first cycle carries the command as started, later ones the re-encoded one.
        QCOMPARE(link->written.mid(0, 4), QByteArrayList({"1", "1", "2", "2"}));
    }

    void refusesTargetsThatChangedAndASecondStart()
    {
        SenderRig rig;
        SenderLink *link = rig.addLink(QStringLiteral("tcp"));
        const EncodedCommand command = cardBytesCommand("X", "tcp");
        // Resolved before the reconnect, so these targets carry the old send token. The link has
        // the same name and is connected again, yet the start must be refused.
        const QList<SendTarget> before = rig.hub.targetsFor(command);
        link->close();
        link->connectNow(); // new connection, new send token
        QString error = QStringLiteral("untouched");
        QVERIFY(!rig.sender.start(QStringLiteral("k"), QStringLiteral("k"), command, QString(), before,
                                  10, {}, &error, {}));
        QCOMPARE(error, kChanged);
        error = QStringLiteral("untouched");
        // An empty target list gets the same message as outdated targets.
        QVERIFY(!rig.sender.start(QStringLiteral("k"), QStringLiteral("k"), command, QString(), {}, 10,
                                  {}, &error, {}));
        QCOMPARE(error, kChanged);

        QVERIFY(rig.start(QStringLiteral("k"), command, 1000));
        rig.changed.clear();
        error = QStringLiteral("untouched");
        // A key that is already running returns false without writing an error or emitting
        // changed, so the caller has to tell this case apart by itself. The running job keeps its
        // own command.
        QVERIFY(!rig.start(QStringLiteral("k"), cardBytesCommand("Y", "tcp"), 1000, &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(rig.changed.count(), 0);
        QTest::qWait(20);
        // One X in total: the two refused starts sent nothing, and neither did the one with Y.
        QCOMPARE(link->written, QByteArrayList{"X"});
    }

    void stopsWhenTheFirstCycleFailsInsideStart()
    {
        SenderRig rig;
        SenderLink *link = rig.addLink(QStringLiteral("tcp"));
        link->refuse = true;
        int failedBeforeReturn = -1;
        // start() returns true although the job is already gone. The failure is reported through
        // the failed signal, which comes before start() returns, so a caller must not take true to
        // mean that the job still runs.
        bool started = rig.start(QStringLiteral("w"), cardBytesCommand("X", "tcp"), 10);
        failedBeforeReturn = rig.failed.count();
        QVERIFY(started);
        QCOMPARE(failedBeforeReturn, 1);
        QCOMPARE(rig.failed.first().first().toString(), QStringLiteral("w label 发送失败，周期任务已停止"));
        QVERIFY(!rig.sender.hasJob(QStringLiteral("w")));
        QVERIFY(!rig.sender.isAwaitingFirstSend(QStringLiteral("w")));
        // Three intervals without another signal show that no timer was left behind.
        QTest::qWait(30);
        QCOMPARE(rig.failed.count(), 1);
    }

    // Busy is not an error: the cycle is counted as a failure but leaves no message, and the job
    // stays. A refused write, by contrast, ends the job. The first send remains pending until a
    // later cycle gets through.
    void busyLinkSkipsTheCycle()
    {
        SenderRig rig;
        SenderLink *link = rig.addLink(QStringLiteral("tcp"));
        link->busy = true;
        QVERIFY(rig.start(QStringLiteral("w"), cardBytesCommand("X", "tcp"), 10));
        auto row = rig.task(QStringLiteral("w"));
        QCOMPARE(row.sentCount, 0);
        QCOMPARE(row.failureCount, 1);
        QVERIFY(row.lastError.isEmpty());
        QVERIFY(rig.sender.isAwaitingFirstSend(QStringLiteral("w")));
        QVERIFY(link->written.isEmpty());
        link->busy = false;
        QTRY_VERIFY(rig.task(QStringLiteral("w")).sentCount > 0);
        QVERIFY(rig.sender.hasJob(QStringLiteral("w")));
        QCOMPARE(rig.failed.count(), 0);
    }

    void reencodeFailureSkipsAndKeepsItsMessage()
    {
        SenderRig rig;
        SenderLink *link = rig.addLink(QStringLiteral("tcp"));
        int round = 0;
        PeriodicSender::TaskInfo beforeSuccess;
        // Called from the second cycle on. Round 1 fails with a message and round 2 without one;
        // round 3 takes its snapshot before anything is sent, so it shows one send, two failures
        // and the message of round 1, which the silent failure did not erase. The send that
        // follows clears the message but leaves the failure count at 2.
        auto reencode = [&]() -> CommandResult {
            ++round;
            if (round == 1)
                return CommandResult::failure(QStringLiteral("输入无效"));
            if (round == 2)
                return CommandResult(); // nothing to send, no message
            if (round == 3)
                beforeSuccess = rig.task(QStringLiteral("w"));
            return encoded("Z", "tcp");
        };
        QVERIFY(rig.start(QStringLiteral("w"), cardBytesCommand("A", "tcp"), 10, nullptr, reencode));
        QTRY_VERIFY(rig.task(QStringLiteral("w")).sentCount >= 2);
        QCOMPARE(beforeSuccess.sentCount, 1);
        QCOMPARE(beforeSuccess.failureCount, 2);
        QCOMPARE(beforeSuccess.lastError, QStringLiteral("输入无效"));
        const auto row = rig.task(QStringLiteral("w"));
        QCOMPARE(row.failureCount, 2);
        QVERIFY(row.lastError.isEmpty());
        // A goes out inside start(), the two failed rounds write nothing, and Z is next.
        QCOMPARE(link->written.mid(0, 2), QByteArrayList({"A", "Z"}));
    }

    void tokenChangeStopsTheLoopBeforeTheNextTarget()
    {
        SenderRig rig;
        SenderLink *first = rig.addLink(QStringLiteral("a"));
        SenderLink *second = rig.addLink(QStringLiteral("b"));
        // "@all" resolves to both links, with a ahead of b in the loop.
        const EncodedCommand command = cardBytesCommand("X", QStringLiteral("@all"));
        QVERIFY(rig.start(QStringLiteral("w"), command, 20));
        QCOMPARE(first->written.size(), 1);
        QCOMPARE(second->written.size(), 1);
        {
            // The reconnect goes unnoticed by the hub, so only the cycle itself sees it.
            const QSignalBlocker quiet(&rig.hub);
            first->close();
            first->connectNow();
        }
        QTRY_COMPARE(rig.failed.count(), 1);
        QCOMPARE(rig.failed.first().first().toString(), QStringLiteral("w label 发送失败，周期任务已停止"));
        // The first target's token no longer matches, so the cycle ends before it writes there and
        // does not go on to the second, whose token is still good. Both stay at the one write from
        // start().
        QCOMPARE(first->written.size(), 1);
        QCOMPARE(second->written.size(), 1);
        QVERIFY(!rig.sender.hasJob(QStringLiteral("w")));
    }

    void destroyedLinkStopsTheJobMidLoop()
    {
        SenderRig rig;
        SenderLink *first = rig.addLink(QStringLiteral("a"));
        QPointer<SenderLink> second = rig.addLink(QStringLiteral("b"));
        int cycles = 0;
        // In the second cycle the link b is deleted while the loop is still at a. The loop must
        // not use its stored target for b afterwards.
        first->onWrite = [&] {
            if (++cycles == 2)
                delete second.data();
        };
        QVERIFY(rig.start(QStringLiteral("w"), cardBytesCommand("X", QStringLiteral("@all")), 10));
        QTRY_VERIFY(!rig.sender.hasJob(QStringLiteral("w")));
        QVERIFY(second.isNull());
        QCOMPARE(rig.failed.count(), 1);
        // The message is the one for changed targets, not the one for a failed write, and it comes
        // once although the job ends in mid-loop.
        QCOMPARE(rig.failed.first().first().toString(), QStringLiteral("发送目标已变化，周期发送已停止"));
        // The write to a during which b vanished still completes, so a has two.
        QCOMPARE(first->written.size(), 2);
    }

    void reentrantStopFromAFailureSlot()
    {
        auto rig = std::make_unique<SenderRig>();
        SenderLink *link = rig->addLink(QStringLiteral("a"));
        rig->addLink(QStringLiteral("b"));
        QVERIFY(rig->start(QStringLiteral("ok"), cardBytesCommand("1", "b"), 10));
        QVERIFY(rig->start(QStringLiteral("bad"), cardBytesCommand("2", "a"), 10));
        int calls = 0;
        // The slot stops the failing job again and then the others while the sender is still
        // reporting. The one call counted shows that stopping from there causes no second report,
        // and "ok" is gone too.
        connect(&rig->sender, &PeriodicSender::failed, this, [&] {
            ++calls;
            rig->sender.stop(QStringLiteral("bad"));
            rig->sender.stopAll();
        });
        link->refuse = true;
        QTRY_COMPARE(calls, 1);
        QCOMPARE(rig->sender.taskCount(), 0);
        QTest::qWait(30);
        QCOMPARE(calls, 1);

        // A slot that deletes the sender itself while a cycle reports its failure.
        auto *sender = new PeriodicSender(&rig->hub);
        QPointer<PeriodicSender> guard(sender);
        connect(sender, &PeriodicSender::failed, this, [sender] { delete sender; });
        QString error;
        const EncodedCommand command = cardBytesCommand("3", "a");
        // The link still refuses, so the first cycle fails inside start(), the slot deletes the
        // sender, and start() has to return true without touching its own members after the
        // signal.
        QVERIFY(sender->start(QStringLiteral("x"), QStringLiteral("x"), command, QString(),
                              rig->hub.targetsFor(command), 10, {}, &error, {}));
        QVERIFY(guard.isNull());

        // The same from a later cycle, run by the job's timer.
        link->refuse = false;
        sender = new PeriodicSender(&rig->hub);
        guard = sender;
        // The pointer is captured by value, so this slot deletes the new sender and not the one
        // deleted above.
        connect(sender, &PeriodicSender::failed, this, [sender] { delete sender; });
        QVERIFY(sender->start(QStringLiteral("y"), QStringLiteral("y"), command, QString(),
                              rig->hub.targetsFor(command), 10, {}, &error, {}));
        QVERIFY(!guard.isNull());
        link->refuse = true;
        QTRY_VERIFY(guard.isNull());
        QTest::qWait(30);
    }

    void checkTargetsStopsChangedJobs()
    {
        SenderRig rig;
        QSignalSpy changed(&rig.sender, &PeriodicSender::changed);
        rig.sender.checkTargets();
        // Without jobs the check still emits changed once, with an empty key.
        QCOMPARE(changedKeys(changed), QStringList{QString()});

        SenderLink *link = rig.addLink(QStringLiteral("a"));
        QVERIFY(rig.start(QStringLiteral("w"), cardBytesCommand("X", "a"), 1000));
        // The hub passes the disconnect on at once, so the job ends inside close() without waiting
        // for its next cycle, 1000 ms away.
        link->close();
        QVERIFY(!rig.sender.hasJob(QStringLiteral("w")));
        QCOMPARE(rig.failed.count(), 1);
        QCOMPARE(rig.failed.first().first().toString(), QStringLiteral("发送目标已变化，周期发送已停止"));
    }

    // A serial names one run of a job, while a key can be used again. Stopping by the serial of an
    // old row therefore leaves a newer job under the same key alone.
    void stopBySerialLeavesANewerJobOfTheKey()
    {
        SenderRig rig;
        rig.addLink(QStringLiteral("a"));
        QVERIFY(rig.start(QStringLiteral("w"), cardBytesCommand("X", "a"), 1000));
        const quint64 oldSerial = rig.task(QStringLiteral("w")).serial;
        QVERIFY(rig.sender.stop(QStringLiteral("w")));
        // A second stop finds nothing and returns false.
        QVERIFY(!rig.sender.stop(QStringLiteral("w")));
        QVERIFY(rig.start(QStringLiteral("w"), cardBytesCommand("Y", "a"), 1000));
        const quint64 newSerial = rig.task(QStringLiteral("w")).serial;
        QVERIFY(newSerial > oldSerial);
        rig.sender.stopBySerial(oldSerial);
        QVERIFY(rig.sender.hasJob(QStringLiteral("w")));
        rig.sender.stopBySerial(newSerial);
        QVERIFY(!rig.sender.hasJob(QStringLiteral("w")));
    }

    void listsJobsAndCanCyclesBySerial()
    {
        SenderRig rig;
        rig.addLink(QStringLiteral("a"));
        CanLink can;
        rig.hub.addLink(&can, QStringLiteral("can"));
        QVERIFY(vtltest::openThreaded(can, []{
            CanSettings s;
            s.adapter = kAdapterVirtual;
            s.device = QStringLiteral("tasks");
            return s;
        }(), QStringLiteral("0x200 A : 0|8@1+")));
        QVERIFY(rig.start(QStringLiteral("A"), cardBytesCommand("1", "a"), 1000));

        // A message sent with a cycle of its own becomes a cyclic task of the CAN link.
        CanMessageCommand cyclic;
        cyclic.message = QStringLiteral("0x200");
        cyclic.signalText = QStringLiteral("A=5");
        cyclic.cycleMs = 50;
        QString error;
        const auto prepared = can.prepareMessage(cyclic, &error);
        QVERIFY2(prepared, qPrintable(error));
        QVERIFY2(can.sendCopy(*prepared, &error), qPrintable(error));
        // The link works in its own thread, so the cycle appears some time after sendCopy().
        // Waiting for it before starting B fixes the order of the rows.
        QTRY_COMPARE(can.legacyCycles().size(), 1);
        QVERIFY(rig.start(QStringLiteral("B"), cardBytesCommand("2", "a"), 1000));

        const auto rows = rig.sender.tasks();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rig.sender.taskCount(), 3);
        // Rows are in order of start, with the CAN cycle between the two jobs; sorted by key,
        // "0x200" would come first.
        QCOMPARE(rows.at(0).key, QStringLiteral("A"));
        QCOMPARE(rows.at(1).key, QStringLiteral("0x200"));
        QCOMPARE(rows.at(1).label, QStringLiteral("CAN 报文 0x200 周期"));
        QCOMPARE(rows.at(1).targetsText, QStringLiteral("can \u00B7 0x200"));
        QCOMPARE(rows.at(1).intervalMs, 50);
        QCOMPARE(rows.at(2).key, QStringLiteral("B"));

        // The serial of a CAN cycle's row stops the cycle in the link itself, so the same call
        // serves both kinds of row.
        rig.sender.stopBySerial(rows.at(1).serial);
        QVERIFY(can.legacyCycles().isEmpty());
        QCOMPARE(rig.sender.taskCount(), 2);
        rig.sender.stopAll();
        QCOMPARE(rig.sender.taskCount(), 0);
        can.close();
    }

    void canJobsRunWithoutATimer()
    {
        CommHub hub;
        PeriodicSender sender(&hub);
        QSignalSpy failed(&sender, &PeriodicSender::failed);
        CanLink link;
        CanSettings settings;
        settings.adapter = kAdapterVirtual;
        settings.device = QStringLiteral("periodic");
        hub.addLink(&link, QStringLiteral("can"));
        QVERIFY(vtltest::openThreaded(link, settings, QString()));
        // A second link on the same virtual device, not added to the hub, so it hears what really
        // goes out on the bus.
        CanLink listener;
        QVERIFY(vtltest::openThreaded(listener, settings, QString()));
        QSignalSpy heard(&listener, &CanLink::canFrames);

        EncodedCommand command;
        command.kind = EncodedCommand::CanFrame;
        command.canFrame.id = 0x321;
        command.canFrame.data = QByteArray::fromHex("0102");
        command.targetId = QStringLiteral("can");
        QString error;
        int firstSent = 0;
        QVERIFY2(sender.start(QStringLiteral("c"), QStringLiteral("C"), command, QStringLiteral("HEX"),
                              hub.targetsFor(command), 20, [&] { ++firstSent; }, &error, {}),
                 qPrintable(error));
        // Nothing goes out inside start: the CAN link repeats the frame by itself.
        QCOMPARE(sender.tasks().first().sentCount, 0);
        QVERIFY(sender.isAwaitingFirstSend(QStringLiteral("c")));
        QVERIFY(sender.tasks().first().targetsText.endsWith(QStringLiteral(" \u00B7 0x321")));
        // A byte job would have a timer here; with the link doing the repeating, a second one in
        // the sender would send twice.
        QVERIFY(sender.findChildren<QTimer *>().isEmpty());
        // The count and the first-sent callback follow from the link's reports, so they arrive
        // through the event loop, not inside start().
        QTRY_VERIFY(sender.tasks().first().sentCount >= 3);
        QCOMPARE(firstSent, 1);
        QVERIFY(heard.count() >= 2);
        QVERIFY(sender.stop(QStringLiteral("c")));
        // Three periods let frames already on their way arrive before the count is taken; the five
        // periods after it must then stay silent.
        QTest::qWait(60);
        const int after = heard.count();
        QTest::qWait(100);
        QCOMPARE(heard.count(), after);
        // Stopping on request is not a failure and sends no failed signal.
        QCOMPARE(failed.count(), 0);
        link.close();
        listener.close();
    }
};

QTEST_GUILESS_MAIN(TestPeriodicSender)
#include "tst_periodicsender.moc"
