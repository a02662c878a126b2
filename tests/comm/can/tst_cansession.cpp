// The session proxy: its thread, its queue limit, bus-off epochs, and two sessions talking
// over a named virtual bus from two threads.
#include "comm/can/canbackendfactory.h"
#include "comm/can/cansession.h"
#include "comm/can/fakecanbackends.h"
#include "common/tsanhandover.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace vtl;
using vtltest::canFrame;
using vtltest::canSettings;
using vtltest::frameCounter;
using vtltest::GateControl;

namespace {

const QString kVirtual = QStringLiteral("虚拟 CAN");

// Opens and waits for the outcome.
bool openAndWait(CanSession &session, const CanSettings &settings, QString *error = nullptr)
{
    // Connected before open(), so the outcome cannot slip past. Its arguments are the success flag
    // and the error text.
    QSignalSpy opened(&session, &CanSession::opened);
    if (!session.open(settings, nullptr))
        return false;
    // wait() reports only a signal that arrives during the call; isEmpty() covers one that was
    // recorded before it. `error` stays unwritten when open() refuses or no outcome comes.
    if (!opened.wait(10000) && opened.isEmpty())
        return false;
    if (error)
        *error = opened.at(0).at(1).toString();
    return opened.at(0).at(0).toBool();
}

bool closeAndWait(CanSession &session)
{
    QSignalSpy closed(&session, &CanSession::closed);
    session.close();
    // The second test accepts a closed() that was recorded before wait() began, though only after
    // the full timeout.
    return closed.wait(10000) || !closed.isEmpty();
}

// Sends `count` numbered frames as fast as the session takes them; a full queue only means
// "later". Returns false on any other refusal.
class Pump : public QObject
{
public:
    Pump(CanSession &session, quint32 count)
        : m_session(session), m_count(count)
    {
        connect(&m_timer, &QTimer::timeout, this, &Pump::run);
        // A zero timeout fires once per turn of the event loop, so filling the queue alternates
        // with the delivery of received and confirmed frames on the same thread.
        m_timer.start(0);
    }
    bool done() const { return m_next == m_count; }
    QString error() const { return m_error; }

private:
    void run()
    {
        QString error;
        while (m_next < m_count) {
            // The sequence is the counter plus one, because 0 would mark the first frame as
            // untracked.
            if (!m_session.send(canFrame(0x100, m_next, m_next + 1), &error)) {
                if (error != QStringLiteral("CAN 发送队列已满")) {
                    m_error = error;
                    m_timer.stop();
                }
                // On a full queue the timer keeps running and m_next stays put, so the next turn
                // retries the same frame and no number is skipped or sent twice.
                return;
            }
            ++m_next;
        }
        m_timer.stop();
    }

    // Held by reference, so the session has to outlive the pump.
    CanSession &m_session;
    QTimer m_timer;
    quint32 m_count;
    quint32 m_next = 0;
    QString m_error;
};

// Counts received frames and checks they come in the order they were numbered.
struct OrderCheck
{
    quint32 expected = 0;
    int outOfOrder = 0;
    void take(const QList<CanFrame> &frames)
    {
        for (const CanFrame &frame : frames) {
            // Picks up again after a mismatch, so one gap counts once: 0, 1, 3, 4 gives outOfOrder
            // 1 and expected 5. Reaching the expected total therefore proves nothing lost only
            // together with outOfOrder 0.
            if (frameCounter(frame) != expected)
                ++outOfOrder;
            expected = frameCounter(frame) + 1;
        }
    }
};

} // namespace

// The tests drive CanSession through two kinds of adapter: the virtual bus from createCanBackend
// for real traffic, and a gate adapter that can hold the session thread inside a call. GateControl
// is shared with the adapter, so its counters can still be read after the adapter is deleted.
class TstCanSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { vtltest::installTsanQtHandOver(); }
    void exchangesFramesOverNamedBus();
    void confirmsBeforeLoopingBack();
    void reportsOpenFailures_data();
    void reportsOpenFailures();
    void refusesWhileNotOpen();
    void refusesSendBeyondQueueLimit();
    void failsFramesAcceptedBeforeBusOff();
    void reportsAdapterRefusal();
    void dropsQueuedFramesAtClose();
    void ignoresOpenResultAfterClose();
    void refusesOpenWhileThreadRuns();
    void survivesOpenCloseRaces();
};

void TstCanSession::exchangesFramesOverNamedBus()
{
#if defined(__SANITIZE_THREAD__)
    // When the receiving thread lags thousands of frames behind, the sanitizer's history no
    // longer holds the sender's side of Qt's (uninstrumented) hand-over and it reports the
    // frame; the full count runs in the other builds.
    const quint32 count = 1000;
#else
    const quint32 count = 100000;
#endif
    CanSession a(createCanBackend);
    CanSession b(createCanBackend);
    QVERIFY(openAndWait(a, canSettings(kVirtual, QStringLiteral("Bus1"))));
    // The name differs only in case; both sessions must join the same bus, and the descriptions
    // below show it in lower case.
    QVERIFY(openAndWait(b, canSettings(kVirtual, QStringLiteral("bus1"))));
    QCOMPARE(a.description(), QStringLiteral("虚拟 CAN bus1"));
    QCOMPARE(b.description(), QStringLiteral("虚拟 CAN bus1"));

    // Both sides number their frames from 0, so a session that also received its own frames would
    // see numbers repeat and count them as out of order.
    OrderCheck aGot, bGot, aConfirmed;
    connect(&a, &CanBackend::framesReceived, this, [&](const QList<CanFrame> &f) { aGot.take(f); });
    connect(&b, &CanBackend::framesReceived, this, [&](const QList<CanFrame> &f) { bGot.take(f); });
    connect(&a, &CanBackend::framesSent, this, [&](const QList<CanFrame> &f) { aConfirmed.take(f); });
    QSignalSpy aFailed(&a, &CanBackend::frameSendFailed);
    QSignalSpy bFailed(&b, &CanBackend::frameSendFailed);

    Pump aPump(a, count);
    Pump bPump(b, count);
    // True once the last number, count - 1, has arrived on both sides; the outOfOrder checks below
    // rule out gaps on the way.
    QTRY_VERIFY_WITH_TIMEOUT(aGot.expected == count && bGot.expected == count, 120000);
    QVERIFY2(aPump.error().isEmpty(), qPrintable(aPump.error()));
    QVERIFY2(bPump.error().isEmpty(), qPrintable(bPump.error()));
    QCOMPARE(aGot.outOfOrder, 0);
    QCOMPARE(bGot.outOfOrder, 0);
    // Confirmations reach this thread separately from the other side's frames and may still be on
    // their way, hence the wait.
    QTRY_COMPARE(aConfirmed.expected, count);
    QCOMPARE(aConfirmed.outOfOrder, 0);
    QCOMPARE(aFailed.size(), 0);
    QCOMPARE(bFailed.size(), 0);
    QVERIFY(closeAndWait(a));
    QVERIFY(closeAndWait(b));
}

void TstCanSession::confirmsBeforeLoopingBack()
{
    CanSession session(createCanBackend);
    // Without a bus name the virtual adapter loops frames back to the same session.
    QVERIFY(openAndWait(session, canSettings(kVirtual)));
    QCOMPARE(session.description(), QStringLiteral("虚拟 CAN 回环"));
    QStringList order;
    QList<CanFrame> sent, received;
    connect(&session, &CanBackend::framesSent, this, [&](const QList<CanFrame> &f) {
        order << QStringLiteral("sent");
        sent += f;
    });
    connect(&session, &CanBackend::framesReceived, this, [&](const QList<CanFrame> &f) {
        order << QStringLiteral("received");
        received += f;
    });
    for (quint32 i = 0; i < 3; ++i)
        QVERIFY(session.send(canFrame(0x55, i, 10 + i), nullptr));
    QTRY_COMPARE(received.size(), 3);
    // Strict alternation shows that each frame is confirmed before its own copy returns, and that
    // the three are not merged into one signal.
    QCOMPARE(order, QStringList({"sent", "received", "sent", "received", "sent", "received"}));
    for (quint32 i = 0; i < 3; ++i) {
        QCOMPARE(sent.at(int(i)).txSequence, 10u + i);
        // The confirmation keeps the sender's sequence (10, 11, 12), while the looped-back copy
        // carries 0 and cannot be mistaken for a confirmation.
        QCOMPARE(received.at(int(i)).txSequence, 0u);
        QCOMPARE(frameCounter(received.at(int(i))), i);
    }
    QVERIFY(closeAndWait(session));
    QVERIFY(!session.isOpen());
    QCOMPARE(session.description(), QStringLiteral("虚拟 CAN 回环")); // kept after close
}

void TstCanSession::reportsOpenFailures_data()
{
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("error");
    QTest::newRow("socketcan") << QStringLiteral("SocketCAN") << QString()
                               << QStringLiteral("SocketCAN 只在 Linux 上可用");
    QTest::newRow("unknown") << QStringLiteral("CANdo") << QString()
                             << QStringLiteral("未知的 CAN 适配器: CANdo");
    QTest::newRow("adapter open fails") << QStringLiteral("gate") << QStringLiteral("fail")
                                        << QStringLiteral("no such adapter");
}

void TstCanSession::reportsOpenFailures()
{
    QFETCH(QString, adapter);
    QFETCH(QString, device);
    QFETCH(QString, error);
    auto control = std::make_shared<GateControl>();
    // Only "gate" is replaced; other names go to the real factory, so this same session can open a
    // virtual bus later in the test.
    CanSession session([control](const QString &name, QString *message) -> CanBackend * {
        if (name == QLatin1String("gate"))
            return new vtltest::GateBackend(control);
        return createCanBackend(name, message);
    });
    QString message;
    QVERIFY(!openAndWait(session, canSettings(adapter, device), &message));
    QCOMPARE(message, error);
    QVERIFY(!session.isOpen());
    QString sendError;
    QVERIFY(!session.send(canFrame(0x1), &sendError));
    QCOMPARE(sendError, QStringLiteral("CAN 通道未打开"));
    // The thread runs on after a failed open until the owner closes it.
    QString untouched = QStringLiteral("untouched");
    // Refused with no text written: a false return here means that the previous thread has not
    // been closed yet, not that the adapter failed.
    QVERIFY(!session.open(canSettings(kVirtual), &untouched));
    QCOMPARE(untouched, QStringLiteral("untouched"));
    QVERIFY(closeAndWait(session));
    QVERIFY(openAndWait(session, canSettings(kVirtual)));
    QVERIFY(closeAndWait(session));
    // Each gate adapter created has been deleted again, including the one whose open failed. In
    // the other rows both counts are 0.
    QCOMPARE(control->created.load(), control->destroyed.load());
}

void TstCanSession::refusesWhileNotOpen()
{
    CanSession session(createCanBackend);
    QString error;
    QVERIFY(!session.send(canFrame(0x1), &error));
    QCOMPARE(error, QStringLiteral("CAN 通道未打开"));
    // Empty because nothing has been opened yet; after a first open the text is kept even when the
    // session closes.
    QVERIFY(session.description().isEmpty());
    session.close(); // harmless while idle
    QVERIFY(!session.isOpen());
}

void TstCanSession::refusesSendBeyondQueueLimit()
{
    auto control = std::make_shared<GateControl>();
    CanSession session(vtltest::gateFactory(control));
    QVERIFY(openAndWait(session, canSettings(QStringLiteral("gate"))));
    QSignalSpy sent(&session, &CanBackend::framesSent);
    QSignalSpy failed(&session, &CanBackend::frameSendFailed);

    // The session thread is held inside the adapter; nothing else is taken up.
    QVERIFY(session.send(canFrame(GateControl::kBlockingId), nullptr));
    QVERIFY(control->entered.tryAcquire(1, 10000));
    // The blocking frame is already with the adapter, so 4096 more fit. They carry sequences 1 to
    // 4096, which leaves 4097 for the refused one.
    for (quint32 i = 0; i < 4096; ++i)
        QVERIFY(session.send(canFrame(0x1, i, i + 1), nullptr));
    QString error;
    QVERIFY(!session.send(canFrame(0x1, 4096, 4097), &error));
    QCOMPARE(error, QStringLiteral("CAN 发送队列已满"));

    control->gate.release();
    int confirmed = 0;
    // Adds up the frames afresh on each try, since one framesSent signal may carry several. The
    // blocking frame and the 4096 queued ones make 4097.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 confirmed = 0;
                                 for (const QList<QVariant> &args : sent)
                                     confirmed += args.at(0).value<QList<CanFrame>>().size();
                                 return confirmed == 4097;
                             }()),
                             30000);
    // The refused frame never turns up.
    for (const QList<QVariant> &args : sent)
        for (const CanFrame &frame : args.at(0).value<QList<CanFrame>>())
            QVERIFY(frame.txSequence != 4097);
    QCOMPARE(failed.size(), 0);
    QVERIFY(session.send(canFrame(0x1), nullptr)); // room again
    QVERIFY(closeAndWait(session));
}

void TstCanSession::failsFramesAcceptedBeforeBusOff()
{
    auto control = std::make_shared<GateControl>();
    CanSession session(vtltest::gateFactory(control));
    QVERIFY(openAndWait(session, canSettings(QStringLiteral("gate"))));
    QSignalSpy sent(&session, &CanBackend::framesSent);
    QSignalSpy failed(&session, &CanBackend::frameSendFailed);
    const std::shared_ptr<CanTransmitState> state = session.transmitState();

    QVERIFY(session.send(canFrame(GateControl::kBlockingId), nullptr));
    QVERIFY(control->entered.tryAcquire(1, 10000));
    QVERIFY(session.send(canFrame(0x2, 1, 1), nullptr));
    // The bus goes off and comes back before the session thread reaches the frame.
    state->busOff.store(true);
    // The flag will be down again when the thread reaches frame 1, so only the changed epoch can
    // tell that the bus was off in between.
    state->busOffEpoch.fetch_add(1);
    QString error;
    QVERIFY(!session.send(canFrame(0x2, 2, 2), &error));
    QCOMPARE(error, QStringLiteral("CAN 总线关闭，未发送报文"));
    state->busOff.store(false);
    // Waits in the same queue as frame 1 but was accepted after the count went up, so it must
    // still be sent.
    QVERIFY(session.send(canFrame(0x2, 3, 3), nullptr)); // accepted in the new epoch
    control->gate.release();

    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).value<CanFrame>().txSequence, 1u);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("CAN 总线关闭，未发送报文"));
    // Two signals: the blocking frame first, then sequence 3. Frame 2 was refused by send() itself
    // and shows up in neither spy.
    QTRY_COMPARE(sent.size(), 2);
    QCOMPARE(sent.at(1).at(0).value<QList<CanFrame>>().at(0).txSequence, 3u);
    QVERIFY(closeAndWait(session));
}

void TstCanSession::reportsAdapterRefusal()
{
    auto control = std::make_shared<GateControl>();
    CanSession session(vtltest::gateFactory(control));
    QVERIFY(openAndWait(session, canSettings(QStringLiteral("gate"))));
    QSignalSpy failed(&session, &CanBackend::frameSendFailed);
    CanFrame frame = canFrame(0x3, 0, 77);
    frame.remote = true; // the fake adapter refuses it
    // send() only queues, so it succeeds here; the adapter's refusal comes back later as
    // frameSendFailed with the same sequence.
    QVERIFY(session.send(frame, nullptr));
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).value<CanFrame>().txSequence, 77u);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("refused by adapter"));
    QVERIFY(closeAndWait(session));
}

void TstCanSession::dropsQueuedFramesAtClose()
{
    auto control = std::make_shared<GateControl>();
    CanSession session(vtltest::gateFactory(control));
    QVERIFY(openAndWait(session, canSettings(QStringLiteral("gate"))));
    QSignalSpy sent(&session, &CanBackend::framesSent);
    QSignalSpy failed(&session, &CanBackend::frameSendFailed);
    QSignalSpy closed(&session, &CanSession::closed);

    QVERIFY(session.send(canFrame(GateControl::kBlockingId), nullptr));
    QVERIFY(control->entered.tryAcquire(1, 10000));
    for (quint32 i = 0; i < 10; ++i)
        QVERIFY(session.send(canFrame(0x4, i, i + 1), nullptr));
    // Returns while the session thread is still held, so this thread can go on to open the gate
    // itself. The session counts as closed at once, but closed() comes only after the thread is
    // let go.
    session.close();
    QVERIFY(!session.isOpen());
    QString error;
    QVERIFY(!session.send(canFrame(0x4), &error));
    QCOMPARE(error, QStringLiteral("CAN 通道未打开"));
    control->gate.release();
    QVERIFY(closed.wait(10000));
    // Leaves time for a second closed() or a late failure report, either of which would break the
    // counts below.
    QTest::qWait(50);
    QCOMPARE(closed.size(), 1);
    // Only the frame the adapter already held may be confirmed; the queued ones vanish.
    for (const QList<QVariant> &args : sent)
        for (const CanFrame &frame : args.at(0).value<QList<CanFrame>>())
            QCOMPARE(frame.id, GateControl::kBlockingId);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(control->destroyed.load(), 1);
    // The adapter is deleted on a thread other than the main one, not by the owner that called
    // close().
    QCOMPARE(control->destroyedOffMainThread.load(), 1);
    QCOMPARE(control->closedByDestruction.load(), 0); // closed before it was deleted
}

void TstCanSession::ignoresOpenResultAfterClose()
{
    auto control = std::make_shared<GateControl>();
    CanSession session(vtltest::gateFactory(control));
    QSignalSpy opened(&session, &CanSession::opened);
    QSignalSpy closed(&session, &CanSession::closed);
    QVERIFY(session.open(canSettings(QStringLiteral("gate")), nullptr));
    // Comes before the event loop has run, so the outcome of the open cannot have been delivered
    // yet; afterwards it must not be delivered at all.
    session.close();
    QVERIFY(closed.wait(10000));
    QTest::qWait(50);
    QCOMPARE(opened.size(), 0);
    QCOMPARE(closed.size(), 1);
    QVERIFY(!session.isOpen());
    // Compares the two counters instead of expecting 1, because the close may win before an
    // adapter is even created.
    QCOMPARE(control->created.load(), control->destroyed.load());
    QCOMPARE(control->destroyedOffMainThread.load(), control->destroyed.load());
}

void TstCanSession::refusesOpenWhileThreadRuns()
{
    CanSession session(createCanBackend);
    QVERIFY(openAndWait(session, canSettings(kVirtual)));
    QSignalSpy closed(&session, &CanSession::closed);
    session.close();
    QString error = QStringLiteral("untouched");
    // No events are processed between close() and this call, so closed() cannot have been
    // delivered and the old thread still counts as running.
    QVERIFY(!session.open(canSettings(kVirtual), &error));
    QCOMPARE(error, QStringLiteral("untouched"));
    QVERIFY(closed.wait(10000));
    QVERIFY(openAndWait(session, canSettings(kVirtual, QStringLiteral("again"))));
    QCOMPARE(session.description(), QStringLiteral("虚拟 CAN again"));
    QVERIFY(closeAndWait(session));
}

// Opening, sending, closing and destroying in quick, shuffled succession; run under the
// thread sanitizer too.
void TstCanSession::survivesOpenCloseRaces()
{
    // A fixed seed repeats the same sequence of operations on each run; only the timing of the
    // threads varies.
    QRandomGenerator random(20261217);
    std::vector<std::unique_ptr<CanSession>> sessions;
    for (int i = 0; i < 6; ++i)
        sessions.push_back(std::make_unique<CanSession>(createCanBackend));
    int closedCount = 0;
    for (auto &session : sessions)
        connect(session.get(), &CanSession::closed, this, [&] { ++closedCount; });

    for (int round = 0; round < 150; ++round) {
        // Valid only until the switch: case 4 may replace this very session, so the reference must
        // not be used after it.
        CanSession &session = *sessions[random.bounded(int(sessions.size()))];
        switch (random.bounded(5)) {
        case 0:
        case 1:
            // Only two bus names, so sessions often meet on the same bus. The result is ignored,
            // since an open is refused while the session's thread still runs.
            session.open(canSettings(kVirtual, QStringLiteral("race%1").arg(random.bounded(2))), nullptr);
            break;
        case 2:
            session.close();
            break;
        case 3:
            for (int n = 0; n < 20; ++n)
                session.send(canFrame(0x7, quint32(n)), nullptr);
            break;
        case 4: {
            // Destroyed while its thread may still start, open or close.
            auto &slot = sessions[random.bounded(int(sessions.size()))];
            // The new session is built first, then the old one is destroyed by the assignment. Its
            // connection goes with it, so the replacement needs a new one.
            slot = std::make_unique<CanSession>(createCanBackend);
            connect(slot.get(), &CanSession::closed, this, [&] { ++closedCount; });
            break;
        }
        }
        // Events run in about one round of four, so signals from several operations pile up and
        // arrive after later calls.
        if (random.bounded(4) == 0)
            QCoreApplication::processEvents();
    }
    // Every session ends its thread and can open again.
    for (auto &session : sessions) {
        session->close();
        QSignalSpy opened(session.get(), &CanSession::opened);
        QElapsedTimer timer;
        timer.start();
        // open() is refused until the old thread has ended, and qWait() runs the events that let
        // the session notice it. If the time runs out, the wait for opened() below fails the test.
        while (!session->open(canSettings(kVirtual), nullptr) && timer.elapsed() < 20000)
            QTest::qWait(5);
        QVERIFY(opened.wait(10000));
        QVERIFY(session->isOpen());
        QVERIFY(closeAndWait(*session));
    }
    sessions.clear();
    // Runs the event loop once more after the sessions are gone, so anything they left queued
    // would surface here.
    QTest::qWait(100);
    QVERIFY(closedCount > 0);
}

QTEST_GUILESS_MAIN(TstCanSession)
#include "tst_cansession.moc"
