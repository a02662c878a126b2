// The polling base with a scripted adapter: queue limit, bus-off handling, recovery pacing,
// a lost channel, and what a stop leaves unreported.
#include "comm/can/canpollingbackend.h"
#include "comm/can/cansettings.h"
#include "comm/can/cantestkit.h"
#include "comm/can/fakecanbackends.h"
#include "common/tsanhandover.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

using namespace vtl;
using cantest::allFrames;
using vtltest::canFrame;

namespace {

const QString kBusOff = QStringLiteral("CAN 总线关闭，未发送报文");
const QString kQueueFull =
    QStringLiteral("发送队列已满，适配器没有把报文发出去（总线上没有其他节点或总线关闭？）");

// Scripted adapter. The worker started by the base class calls the protected overrides, while the
// test thread changes the atomics, semaphores and mutex-guarded lists they read. Scripted values
// survive close() and open(), so a test that reopens has to reset what it changed.
class FakePolling : public CanPollingBackend
{
public:
    // The worker calls overrides that live in this class, so it has to end here, before the
    // members they use go away. In a base destructor those overrides can no longer be reached.
    ~FakePolling() override { stopWorker(); }

    bool open(const CanSettings &settings, QString *) override
    {
        // Ends a worker left from an earlier open, so autoRecover and m_open are written while no
        // worker runs and startWorker() does not meet a second one.
        close();
        autoRecover = settings.autoRecover;
        m_open = true;
        startWorker();
        return true;
    }
    void close() override
    {
        stopWorker();
        m_open = false;
    }
    bool isOpen() const override { return m_open; }
    QString description() const override { return QStringLiteral("fake polling"); }

    // Script, set from the test thread.
    std::atomic<int> state{0};
    std::atomic<bool> blockNext{false}; // the next transmit waits for `gate`
    // Released from inside transmit(); acquiring it proves that the worker has taken the frame off
    // the queue and is now waiting at `gate`.
    QSemaphore entered;
    QSemaphore gate;
    std::atomic<int> transmitSleepMs{0};
    std::atomic<bool> failTransmit{false};
    std::atomic<bool> loseChannel{false};
    // Guards `inbox`, filled by the test thread and drained by the worker. pollReceive() holds it
    // through its sleeps, so a writer may wait about 2 ms per frame.
    QMutex inboxMutex;
    QList<CanFrame> inbox;
    QMutex recoveryMutex;
    QList<qint64> recoveries;

    // As an adapter that learns the state while reading; the polled state agrees.
    void reportState(int s)
    {
        // Stored before the report, so a state check by the worker in between reads the new value
        // and does not bring the old one back.
        state.store(s);
        reportBusState(s);
    }

protected:
    // Hands over the inbox before looking at loseChannel, so a pass that returns false can still
    // carry frames along with its error.
    bool pollReceive(QList<CanFrame> &frames, QString &error) override
    {
        {
            QMutexLocker lock(&inboxMutex);
            for (const CanFrame &frame : std::as_const(inbox)) {
                frames.append(frame);
                QThread::msleep(2); // stamps must still be shared by the whole pass
            }
            inbox.clear();
        }
        if (loseChannel.load()) {
            error = QStringLiteral("adapter unplugged");
            return false;
        }
        return true;
    }
    bool transmit(const CanFrame &, QString &error) override
    {
        // exchange() lets one store(true) hold exactly one frame. The sleep and failure settings
        // are read after the gate, so values stored while a frame is held apply to that frame too.
        if (blockNext.exchange(false)) {
            entered.release();
            gate.acquire();
        }
        if (const int ms = transmitSleepMs.load())
            QThread::msleep(ms);
        if (failTransmit.load()) {
            error = QStringLiteral("write failed");
            return false;
        }
        return true;
    }
    int busState() override { return state.load(); }
    // Notes the time on entry and always fails without touching `state`, so a scripted bus-off
    // lasts and the worker has reason to try again.
    bool recoverBus(QString &error) override
    {
        QMutexLocker lock(&recoveryMutex);
        recoveries.append(monotonicMillis());
        error = QStringLiteral("recovery failed");
        return false;
    }

private:
    bool m_open = false;
};

CanSettings settingsWithRecovery(bool autoRecover)
{
    CanSettings settings;
    settings.autoRecover = autoRecover;
    return settings;
}

// Holds the worker inside one transmit, so that whatever is sent next stays queued.
bool holdWorker(FakePolling &backend)
{
    // Raised before the send, or the worker could pass the frame through without seeing it. On
    // success the caller owes one gate.release() and has to count this 0x700 frame in its sent or
    // failed totals.
    backend.blockNext.store(true);
    return backend.send(canFrame(0x700), nullptr) && backend.entered.tryAcquire(1, 10000);
}

} // namespace

// The recurring pattern is to hold the worker, queue frames or change the script, open the gate,
// and then run the event loop so that queued signals reach the spies. Each test has its own
// backend, so no script carries over.
class TstCanPollingBackend : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { vtltest::installTsanQtHandOver(); }
    void refusesBeforeStart();
    void refusesBeyondQueueLimit();
    void failsQueuedFramesAtBusOff_data();
    void failsQueuedFramesAtBusOff();
    void countsBusOffEpochs();
    void refusesAndFailsWhileBusOff();
    void pacesRecovery_data();
    void pacesRecovery();
    void reportsLostChannelAfterItsFrames();
    void reportsTransmitFailures();
    void stampsFrames();
    void stopReportsNothingQueued();
    void stopsWhenClosing();
    void namesChannelStuckInAdapter();
};

void TstCanPollingBackend::refusesBeforeStart()
{
    FakePolling backend;
    QString error;
    QVERIFY(!backend.send(canFrame(0x1), &error));
    QCOMPARE(error, QStringLiteral("CAN 通道未打开"));
    backend.close(); // harmless when nothing is open
}

void TstCanPollingBackend::refusesBeyondQueueLimit()
{
    FakePolling backend;
    QVERIFY(backend.open(CanSettings(), nullptr));
    QSignalSpy sent(&backend, &CanBackend::framesSent);
    QVERIFY(holdWorker(backend));
    // The held frame has already left the queue, so the full limit still fits behind it. Counters
    // start at 0, which makes 4096 the first one too many.
    for (int i = 0; i < CanPollingBackend::kQueueLimit; ++i)
        QVERIFY(backend.send(canFrame(0x1, quint32(i)), nullptr));
    QString error;
    QVERIFY(!backend.send(canFrame(0x1, 4096), &error));
    QCOMPARE(error, kQueueFull);
    backend.gate.release();
    // Taking the batch makes room again.
    QElapsedTimer timer;
    timer.start();
    // Opening the gate does not make room at once: sends are refused until the worker finishes the
    // held frame and takes the queue. The loop stops at the first accepted send, so 4097 is queued
    // only once.
    while (!backend.send(canFrame(0x1, 4097), nullptr) && timer.elapsed() < 10000)
        QTest::qWait(1);
    // One held frame, 4096 queued ones and the retried 4097 make 4098.
    QTRY_COMPARE(allFrames(sent).size(), 4098);
    for (const CanFrame &frame : allFrames(sent))
        QVERIFY(vtltest::frameCounter(frame) != 4096);
}

void TstCanPollingBackend::failsQueuedFramesAtBusOff_data()
{
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<int>("reported");
    // A zero txSequence means untracked. At most eight untracked failures wait for delivery, so
    // counters 0 to 7 are reported and 8 and 9 are not.
    QTest::newRow("untracked: eight of ten") << false << 8;
    QTest::newRow("tracked: all ten") << true << 10;
}

void TstCanPollingBackend::failsQueuedFramesAtBusOff()
{
    QFETCH(bool, tracked);
    QFETCH(int, reported);
    FakePolling backend;
    QVERIFY(backend.open(CanSettings(), nullptr));
    QSignalSpy sent(&backend, &CanBackend::framesSent);
    QSignalSpy failed(&backend, &CanBackend::frameSendFailed);
    QSignalSpy states(&backend, &CanBackend::busStateChanged);
    // Starts just after the worker does, so it reads slightly less than the worker's age and the
    // wait below errs on the long side. If holding the worker took 30 ms, the wait is
    // kStateCheckMs + 70; qMax() keeps it from going negative.
    QElapsedTimer started;
    started.start();
    QVERIFY(holdWorker(backend));
    for (quint32 i = 0; i < 10; ++i)
        QVERIFY(backend.send(canFrame(0x2, i, tracked ? i + 1 : 0), nullptr));
    // Changes only what busState() returns, which the held worker cannot ask for yet; the ten
    // frames are therefore accepted first and fail later.
    backend.state.store(int(CanBusState::BusOff));
    // The next state check falls due while the worker is held.
    QTest::qWait(int(qMax<qint64>(0, CanPollingBackend::kStateCheckMs + 100 - started.elapsed())));
    backend.gate.release();

    QTRY_COMPARE(states.size(), 1);
    QCOMPARE(states.at(0).at(0).value<CanBusState>(), CanBusState::BusOff);
    QTRY_COMPARE(failed.size(), reported);
    // Gives surplus reports time to arrive; without it the count could match just before a ninth
    // untracked failure came in.
    QTest::qWait(50);
    QCOMPARE(failed.size(), reported);
    for (int i = 0; i < reported; ++i) {
        QCOMPARE(failed.at(i).at(1).toString(), kBusOff);
        QCOMPARE(vtltest::frameCounter(failed.at(i).at(0).value<CanFrame>()), quint32(i));
    }
    QCOMPARE(allFrames(sent).size(), 1); // the one the adapter held
    QVERIFY(backend.transmitState()->busOff.load());
}

void TstCanPollingBackend::countsBusOffEpochs()
{
    FakePolling backend;
    QVERIFY(backend.open(CanSettings(), nullptr));
    QSignalSpy states(&backend, &CanBackend::busStateChanged);
    CanTransmitState &state = *backend.transmitState();
    QCOMPARE(state.busOffEpoch.load(), 0u);
    backend.reportState(int(CanBusState::BusOff));
    // A plain compare is enough because the flag and the epoch are up to date when reportState()
    // returns. The signal comes later through the event loop, so the spy checks below have to
    // wait.
    QCOMPARE(state.busOffEpoch.load(), 1u);
    QVERIFY(state.busOff.load());
    backend.reportState(int(CanBusState::BusOff)); // no change, nothing counted
    QCOMPARE(state.busOffEpoch.load(), 1u);
    backend.reportState(int(CanBusState::ErrorPassive));
    QVERIFY(!state.busOff.load());
    // Leaving bus-off clears the flag but keeps the epoch; the 2 reached below therefore counts
    // separate falls into bus-off, not reports of it.
    QCOMPARE(state.busOffEpoch.load(), 1u);
    backend.reportState(int(CanBusState::BusOff));
    QCOMPARE(state.busOffEpoch.load(), 2u);
    QTRY_VERIFY(!states.isEmpty());
    QTest::qWait(20);
    // Delivery is batched: the receiver sees the latest state.
    QCOMPARE(states.last().at(0).value<CanBusState>(), CanBusState::BusOff);
    backend.reportState(int(CanBusState::Normal));
    QTRY_COMPARE(states.last().at(0).value<CanBusState>(), CanBusState::Normal);
    QVERIFY(!state.busOff.load());
    // A new worker starts with the bus up (and the adapter says so too).
    backend.reportState(int(CanBusState::BusOff));
    QVERIFY(backend.transmitState()->busOff.load());
    // open() leaves the scripted state alone, and a BusOff left here would be read by the new
    // worker and end its fresh start.
    backend.state.store(int(CanBusState::Normal));
    QVERIFY(backend.open(CanSettings(), nullptr));
    QVERIFY(!backend.transmitState()->busOff.load());
    QVERIFY(backend.send(canFrame(0x1), nullptr));
}

void TstCanPollingBackend::refusesAndFailsWhileBusOff()
{
    FakePolling backend;
    QVERIFY(backend.open(CanSettings(), nullptr));
    QSignalSpy failed(&backend, &CanBackend::frameSendFailed);
    QVERIFY(holdWorker(backend));
    QVERIFY(backend.send(canFrame(0x3, 1, 1), nullptr));
    // Only the shared flag is up (as a session layer above would see it): the worker
    // fails what it takes from the queue.
    backend.transmitState()->busOff.store(true);
    backend.gate.release();
    // One failure, not two: the held frame was already inside the adapter when the flag went up.
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), kBusOff);
    // The stored state refuses at once.
    backend.reportState(int(CanBusState::BusOff));
    QString error;
    QVERIFY(!backend.send(canFrame(0x3, 2, 2), &error));
    QCOMPARE(error, kBusOff);
}

void TstCanPollingBackend::pacesRecovery_data()
{
    QTest::addColumn<bool>("autoRecover");
    QTest::newRow("auto recover") << true;
    QTest::newRow("no auto recover") << false;
}

void TstCanPollingBackend::pacesRecovery()
{
    QFETCH(bool, autoRecover);
    FakePolling backend;
    // Set before open(), so the worker finds the bus off from its first state check and the whole
    // wait below is spent on recovery.
    backend.state.store(int(CanBusState::BusOff));
    QVERIFY(backend.open(settingsWithRecovery(autoRecover), nullptr));
    QSignalSpy messages(&backend, &CanBackend::sendFailed);
    QTest::qWait(2600);
    // Stops the worker first, so no attempt is added while the list is being checked.
    backend.close();
    QMutexLocker lock(&backend.recoveryMutex);
    if (!autoRecover) {
        QCOMPARE(backend.recoveries.size(), 0);
        QCOMPARE(messages.size(), 0);
        return;
    }
    QVERIFY2(backend.recoveries.size() >= 2 && backend.recoveries.size() <= 3,
             qPrintable(QString::number(backend.recoveries.size())));
    // Stamps are taken on entry to recoverBus(), so this measures from the start of one attempt to
    // the start of the next.
    for (int i = 1; i < backend.recoveries.size(); ++i)
        QVERIFY(backend.recoveries.at(i) - backend.recoveries.at(i - 1) >= CanPollingBackend::kRecoveryMs);
    QVERIFY(messages.size() >= 1 && messages.size() <= backend.recoveries.size());
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("recovery failed"));
}

void TstCanPollingBackend::reportsLostChannelAfterItsFrames()
{
    FakePolling backend;
    QVERIFY(backend.open(CanSettings(), nullptr));
    QStringList order;
    connect(&backend, &CanBackend::framesReceived, this, [&](const QList<CanFrame> &frames) {
        order << QStringLiteral("received %1").arg(frames.size());
    });
    connect(&backend, &CanBackend::failed, this,
            [&](const QString &message) { order << QStringLiteral("failed ") + message; });
    {
        QMutexLocker lock(&backend.inboxMutex);
        backend.inbox = {canFrame(0x10, 1), canFrame(0x10, 2)};
        backend.loseChannel.store(true);
    }
    QTRY_COMPARE(order.size(), 2);
    // Both frames come in one signal, and the frames read in the failing pass arrive before the
    // failure.
    QCOMPARE(order, QStringList({QStringLiteral("received 2"), QStringLiteral("failed adapter unplugged")}));
    QString error;
    // close() has not run, so the fake's isOpen() is still true; the refusal comes from the lost
    // channel alone.
    QVERIFY(!backend.send(canFrame(0x1), &error));
    QCOMPARE(error, QStringLiteral("CAN 通道未打开"));
    backend.close();
}

void TstCanPollingBackend::reportsTransmitFailures()
{
    FakePolling backend;
    QVERIFY(backend.open(CanSettings(), nullptr));
    QSignalSpy failed(&backend, &CanBackend::frameSendFailed);
    QVERIFY(holdWorker(backend));
    // Raised while the first frame is held, so that frame fails as well.
    backend.failTransmit.store(true);
    for (quint32 i = 0; i < 12; ++i)
        QVERIFY(backend.send(canFrame(0x4, i), nullptr));
    QVERIFY(backend.send(canFrame(0x4, 99, 5), nullptr)); // tracked: always reported
    backend.gate.release();
    // No delivery runs while this thread sleeps, so all failures wait together: the held
    // frame, then seven untracked ones fit, then the tracked one.
    QThread::msleep(300);
    // Of 14 failing transmits nine are reported: the held frame and counters 0 to 6 take the eight
    // untracked places, 7 to 11 are dropped, and the tracked frame is added regardless.
    QTRY_COMPARE(failed.size(), 9);
    QTest::qWait(50);
    QCOMPARE(failed.size(), 9);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("write failed"));
    QCOMPARE(failed.last().at(0).value<CanFrame>().txSequence, 5u);
}

void TstCanPollingBackend::stampsFrames()
{
    FakePolling backend;
    QVERIFY(backend.open(CanSettings(), nullptr));
    QSignalSpy sent(&backend, &CanBackend::framesSent);
    QSignalSpy received(&backend, &CanBackend::framesReceived);
    QVERIFY(holdWorker(backend));
    // Spaces the transmits by more than a millisecond, so stamps taken per frame rise strictly,
    // while one stamp for the whole batch would fail the check.
    backend.transmitSleepMs.store(4);
    for (quint32 i = 0; i < 3; ++i)
        QVERIFY(backend.send(canFrame(0x5, i), nullptr));
    {
        QMutexLocker lock(&backend.inboxMutex);
        // Filled while the worker is held, so one pass takes all three. That pass sleeps about 6
        // ms in total, enough for stamps taken frame by frame to differ.
        backend.inbox = {canFrame(0x6, 1), canFrame(0x6, 2), canFrame(0x6, 3)};
    }
    backend.gate.release();
    QTRY_COMPARE(allFrames(sent).size(), 4);
    QTRY_COMPARE(allFrames(received).size(), 3);
    const QList<CanFrame> out = allFrames(sent);
    // Index 0 is the held frame; the comparison covers the three frames queued behind it, 2
    // against 1 and 3 against 2.
    for (int i = 2; i < out.size(); ++i)
        QVERIFY(out.at(i).timestampMs > out.at(i - 1).timestampMs);
    const QList<CanFrame> in = allFrames(received);
    for (const CanFrame &frame : in) {
        QCOMPARE(frame.timestampMs, in.first().timestampMs);
        QCOMPARE(frame.monotonicMs, in.first().monotonicMs);
        QVERIFY(frame.monotonicMs >= 0);
    }
}

void TstCanPollingBackend::stopReportsNothingQueued()
{
    FakePolling backend;
    QVERIFY(backend.open(CanSettings(), nullptr));
    QSignalSpy sent(&backend, &CanBackend::framesSent);
    QSignalSpy failed(&backend, &CanBackend::frameSendFailed);
    QVERIFY(holdWorker(backend));
    for (quint32 i = 0; i < 5; ++i)
        QVERIFY(backend.send(canFrame(0x7, i, i + 1), nullptr));
    // close() blocks this thread until the worker leaves transmit(), so another thread has to open
    // the gate. The 100 ms let close() request the stop first; an earlier release could let queued
    // frames go out.
    std::thread release([&backend] {
        QThread::msleep(100);
        backend.gate.release();
    });
    backend.close();
    release.join();
    QTest::qWait(50);
    // Even the held frame, whose transmit() succeeds, is not confirmed, and the five tracked
    // frames are not reported as failed either.
    QCOMPARE(sent.size(), 0);
    QCOMPARE(failed.size(), 0);
    QVERIFY(!backend.isOpen());
}

void TstCanPollingBackend::stopsWhenClosing()
{
    FakePolling backend;
    QVERIFY(backend.open(CanSettings(), nullptr));
    backend.transmitState()->closing.store(true);
    QString error;
    QVERIFY(!backend.send(canFrame(0x1), &error));
    QCOMPARE(error, QStringLiteral("CAN 通道未打开"));
    QElapsedTimer timer;
    timer.start();
    backend.close();
    QVERIFY(timer.elapsed() < 1000);
}

void TstCanPollingBackend::namesChannelStuckInAdapter()
{
    FakePolling backend;
    QVERIFY(backend.open(CanSettings(), nullptr));
    QVERIFY(holdWorker(backend));
    std::thread release([&backend] {
        // Opens the gate 300 ms after the report limit, so the warning falls due while the worker
        // is still stuck.
        QThread::msleep(CanPollingBackend::kStopReportMs + 300);
        backend.gate.release();
    });
    // Has to be registered before close() can print the warning. Qt Test matches the exact text
    // and fails the test if it does not appear, so the channel name and the limit are checked too.
    QTest::ignoreMessage(QtWarningMsg, "CAN 通道 fake polling 未能在 2000 毫秒内停止");
    backend.close();
    release.join();
    QVERIFY(!backend.isOpen());
}

QTEST_GUILESS_MAIN(TstCanPollingBackend)
#include "tst_canpollingbackend.moc"
