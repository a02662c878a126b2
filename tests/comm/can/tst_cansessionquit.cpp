// Quitting the application with CAN sessions open: the event loop returns, each session's
// adapter is closed on its own thread, and a session that hangs holds quit up only for a
// bounded time, with a message that names it.
#include "comm/can/canbackendfactory.h"
#include "comm/can/cansession.h"
#include "comm/can/fakecanbackends.h"
#include "common/tsanhandover.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace vtl;
using vtltest::canSettings;
using vtltest::GateControl;

class TstCanSessionQuit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { vtltest::installTsanQtHandOver(); }
    void quitReturnsWithSessionsOpen();
};

void TstCanSessionQuit::quitReturnsWithSessionsOpen()
{
    auto quick = std::make_shared<GateControl>();
    auto stuck = std::make_shared<GateControl>();
    // Ends well before twice the quit's wait: a quit that waited so long would see it end,
    // and give no warning. The room between is for a busy machine to end the wait late.
    stuck->destructorSleepMs.store(CanSession::kQuitWaitMs + 2500);

    CanSession onBus(createCanBackend);
    CanSession loopback(createCanBackend);
    CanSession gate(vtltest::gateFactory(quick));
    CanSession hanging(vtltest::gateFactory(stuck));
    QSignalSpy hangingOpened(&hanging, &CanSession::opened);
    QList<CanSession *> sessions{&onBus, &loopback, &gate, &hanging};
    QVERIFY(onBus.open(canSettings(QStringLiteral("虚拟 CAN"), QStringLiteral("Bus1")), nullptr));
    QVERIFY(loopback.open(canSettings(QStringLiteral("虚拟 CAN")), nullptr));
    QVERIFY(gate.open(canSettings(QStringLiteral("gate")), nullptr));
    QVERIFY(hanging.open(canSettings(QStringLiteral("hang"), QStringLiteral("dev")), nullptr));
    QTRY_VERIFY(std::all_of(sessions.begin(), sessions.end(), [](CanSession *s) { return s->isOpen(); }));
    QVERIFY(onBus.send(vtltest::canFrame(0x1), nullptr));

    QTest::ignoreMessage(QtWarningMsg, "CAN 会话 hang/dev/0 未能在 3000 毫秒内停止");
    // Connected after the sessions: runs once each of them has waited for its thread.
    int stuckDoneWhenWaited = -1;
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [&] { stuckDoneWhenWaited = stuck->destroyed.load(); });
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(QCoreApplication::exec(), 0);
    const qint64 took = timer.elapsed();
    QVERIFY2(took < CanSession::kQuitWaitMs + 4000, qPrintable(QString::number(took)));
    QVERIFY(took >= CanSession::kQuitWaitMs - 100);
    QCOMPARE(stuckDoneWhenWaited, 0);
    // The quick adapter was closed by its destructor on the session thread before quit ended.
    QCOMPARE(quick->destroyed.load(), 1);
    QCOMPARE(quick->closedByDestruction.load(), 1);
    QCOMPARE(quick->destroyedOffMainThread.load(), 1);
    // Nothing is sent once quit began.
    QString error;
    QVERIFY(!onBus.send(vtltest::canFrame(0x1), &error));
    QCOMPARE(error, QStringLiteral("CAN 通道未打开"));

    // Let the hanging adapter finish so the process ends cleanly.
    QVERIFY(stuck->destructorDone.tryAcquire(1, 10000));
    QCOMPARE(stuck->destroyedOffMainThread.load(), 1);
}

QTEST_GUILESS_MAIN(TstCanSessionQuit)
#include "tst_cansessionquit.moc"
