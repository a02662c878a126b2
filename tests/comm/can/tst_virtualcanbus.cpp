// The in-process virtual CAN bus: loopback, named buses shared across letter case, and the
// frames a closing or reopening member must not see.
#include "comm/can/canbackend.h"
#include "comm/can/canbackendfactory.h"
#include "comm/can/fakecanbackends.h"
#include "common/tsanhandover.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace vtl;
using vtltest::canFrame;
using vtltest::canSettings;
using vtltest::frameCounter;

namespace {

// Returns null when the backend can't be created or opened, so each test checks the pointer before
// use. The backend gets no parent, which leaves the unique_ptr as its sole owner.
std::unique_ptr<CanBackend> openVirtual(const QString &device)
{
    std::unique_ptr<CanBackend> backend(createCanBackend(QStringLiteral("虚拟 CAN"), nullptr));
    QString error;
    if (!backend || !backend->open(canSettings(QStringLiteral("虚拟 CAN"), device), &error))
        return nullptr;
    return backend;
}

// Joins the batches of all recorded signals into one list, in the order they were emitted, so a
// test need not care how the frames were grouped.
QList<CanFrame> frames(const QSignalSpy &spy)
{
    QList<CanFrame> out;
    for (const QList<QVariant> &args : spy)
        out += args.at(0).value<QList<CanFrame>>();
    return out;
}

} // namespace

// Senders and receivers live in the test's own thread. A frame for another member of a named bus
// therefore waits in the event queue until the test runs the loop, and the gap between send and
// that moment is where most of these cases close, reopen or destroy something.
class TstVirtualCanBus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { vtltest::installTsanQtHandOver(); }
    void loopsBackInOrder_data();
    void loopsBackInOrder();
    void sharesNamedBusAcrossLetterCase();
    void sendsIntoEmptyBus();
    void refusesSendAfterClose();
    void dropsFramesPostedBeforeReopen_data();
    void dropsFramesPostedBeforeReopen();
    void dropsFramesWhileClosing();
    void closingSenderInSlotStopsDelivery_data();
    void closingSenderInSlotStopsDelivery();
    void destroyedReceiverIsSkipped();
    void keepsSendersOrderAtReceiver();
};

// An empty name and the word loopback both select the private loopback, whatever the letter case
// and the white space around it.
void TstVirtualCanBus::loopsBackInOrder_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("empty") << QString();
    QTest::newRow("word") << QStringLiteral("loopback");
    QTest::newRow("mixed case") << QStringLiteral("LoopBack");
    QTest::newRow("spaces") << QStringLiteral("  LOOPBACK \t");
}

// On the loopback a single backend both confirms and receives its frame. The slots write into one
// shared list, order, because separate counters could not show which signal came first.
void TstVirtualCanBus::loopsBackInOrder()
{
    QFETCH(QString, device);
    auto backend = openVirtual(device);
    QVERIFY(backend);
    QVERIFY(backend->isOpen());
    QCOMPARE(backend->description(), QStringLiteral("虚拟 CAN 回环"));

    QStringList order;
    QList<CanFrame> sent;
    QList<CanFrame> received;
    connect(backend.get(), &CanBackend::framesSent, this, [&](const QList<CanFrame> &f) {
        order << QStringLiteral("sent");
        sent += f;
    });
    connect(backend.get(), &CanBackend::framesReceived, this, [&](const QList<CanFrame> &f) {
        order << QStringLiteral("received");
        received += f;
    });
    QSignalSpy others(backend.get(), &CanBackend::frameSendFailed);

    CanFrame frame = canFrame(0x123, 7, 42);
    // These fields get values other than their defaults so that the checks below can tell a copied
    // field from a cleared one.
    frame.transferId = 9;
    frame.transportFrames = 3;
    frame.isoTp = true;
    frame.initialStateMapped = true;
    QVERIFY(backend->send(frame, nullptr));
    // Everything happens inside send, confirmation first.
    QCOMPARE(order, QStringList({QStringLiteral("sent"), QStringLiteral("received")}));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(received.size(), 1);
    QCOMPARE(sent[0].txSequence, 42u);
    QCOMPARE(sent[0].transferId, 9u);
    QVERIFY(sent[0].timestampMs > 0);
    QVERIFY(sent[0].monotonicMs >= 0);
    // The received copy loses the sender's bookkeeping, 42 and 9 becoming 0, so it can't be taken
    // for a confirmation. What describes the frame itself, such as the transport frame count and
    // the ISO-TP mark, is kept.
    QCOMPARE(received[0].txSequence, 0u);
    QCOMPARE(received[0].transferId, 0u);
    QCOMPARE(received[0].transportFrames, quint16(3));
    QVERIFY(received[0].isoTp);
    QVERIFY(received[0].initialStateMapped);
    QCOMPARE(received[0].data, frame.data);
    QCOMPARE(received[0].timestampMs, sent[0].timestampMs);
    // Running the loop once more would bring out a second copy if one had also been posted.
    QCoreApplication::processEvents();
    QCOMPARE(received.size(), 1);
    QCOMPARE(others.size(), 0);
}

// The name is trimmed and lowered before it is looked up, so "Bus1" and " bus1 " meet on bus1, and
// the description shows that form. Bus2 is there to prove that buses stay apart.
void TstVirtualCanBus::sharesNamedBusAcrossLetterCase()
{
    auto a = openVirtual(QStringLiteral("Bus1"));
    auto b = openVirtual(QStringLiteral(" bus1 "));
    auto other = openVirtual(QStringLiteral("Bus2"));
    QVERIFY(a && b && other);
    QCOMPARE(a->description(), QStringLiteral("虚拟 CAN bus1"));
    QCOMPARE(b->description(), QStringLiteral("虚拟 CAN bus1"));
    QSignalSpy aSent(a.get(), &CanBackend::framesSent);
    QSignalSpy aReceived(a.get(), &CanBackend::framesReceived);
    QSignalSpy bReceived(b.get(), &CanBackend::framesReceived);
    QSignalSpy otherReceived(other.get(), &CanBackend::framesReceived);

    QVERIFY(a->send(canFrame(0x10, 1, 5), nullptr));
    QCOMPARE(aSent.size(), 1);
    QCOMPARE(bReceived.size(), 0); // delivered through the receiver's event loop
    QTRY_COMPARE(bReceived.size(), 1);
    const CanFrame got = frames(bReceived).at(0);
    QCOMPARE(frameCounter(got), 1u);
    QCOMPARE(got.txSequence, 0u);
    // A frame delivered by mistake would come through the event loop, so the loop has to run
    // before the zero counts mean anything.
    QCoreApplication::processEvents();
    QCOMPARE(aReceived.size(), 0);
    QCOMPARE(otherReceived.size(), 0);
}

// With no other member a send still succeeds and is confirmed. Unlike the loopback, a named bus
// gives the sender no copy of its own frame.
void TstVirtualCanBus::sendsIntoEmptyBus()
{
    auto a = openVirtual(QStringLiteral("lonely"));
    QVERIFY(a);
    QSignalSpy sent(a.get(), &CanBackend::framesSent);
    QSignalSpy received(a.get(), &CanBackend::framesReceived);
    QVERIFY(a->send(canFrame(0x1), nullptr));
    QCOMPARE(sent.size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(received.size(), 0);
}

void TstVirtualCanBus::refusesSendAfterClose()
{
    auto a = openVirtual(QStringLiteral("bus"));
    QVERIFY(a);
    a->close();
    QVERIFY(!a->isOpen());
    QSignalSpy sent(a.get(), &CanBackend::framesSent);
    QString error;
    QVERIFY(!a->send(canFrame(0x1), &error));
    QCOMPARE(error, QStringLiteral("CAN 未连接"));
    QCOMPARE(sent.size(), 0);
    a->close(); // harmless twice
}

// Reopening on the same bus is the hard case, since the old frames then carry the right bus name
// and only the change of membership tells them apart.
void TstVirtualCanBus::dropsFramesPostedBeforeReopen_data()
{
    QTest::addColumn<QString>("reopenOn");
    QTest::newRow("same bus") << QStringLiteral("bus1");
    QTest::newRow("same bus, other case") << QStringLiteral("BUS1");
    QTest::newRow("other bus") << QStringLiteral("bus2");
    QTest::newRow("loopback") << QString();
}

// The backend is opened again without a close in between, so open itself has to end the old
// membership.
void TstVirtualCanBus::dropsFramesPostedBeforeReopen()
{
    QFETCH(QString, reopenOn);
    auto a = openVirtual(QStringLiteral("bus1"));
    auto b = openVirtual(QStringLiteral("bus1"));
    QVERIFY(a && b);
    QSignalSpy bReceived(b.get(), &CanBackend::framesReceived);
    QVERIFY(a->send(canFrame(0x1, 1), nullptr));
    QVERIFY(a->send(canFrame(0x1, 2), nullptr));
    // Reopened before the posted frames ran: they belong to the old membership.
    QVERIFY(b->open(canSettings(QStringLiteral("虚拟 CAN"), reopenOn), nullptr));
    QCoreApplication::processEvents();
    // The second pass runs whatever the first one may have posted.
    QCoreApplication::processEvents();
    QCOMPARE(bReceived.size(), 0);
    // Back on bus1 the new membership must work: the one frame that arrives has counter 3, while 1
    // and 2 stay dropped.
    if (reopenOn.compare(QLatin1String("bus1"), Qt::CaseInsensitive) == 0) {
        QVERIFY(a->send(canFrame(0x1, 3), nullptr));
        QTRY_COMPARE(bReceived.size(), 1);
        QCOMPARE(frameCounter(frames(bReceived).at(0)), 3u);
    }
}

void TstVirtualCanBus::dropsFramesWhileClosing()
{
    auto a = openVirtual(QStringLiteral("bus1"));
    auto b = openVirtual(QStringLiteral("bus1"));
    QVERIFY(a && b);
    QSignalSpy bReceived(b.get(), &CanBackend::framesReceived);
    QVERIFY(a->send(canFrame(0x1, 1), nullptr));
    // Sets only the flag, without calling close, so the receiver is still a member when its posted
    // frame runs and the flag alone has to stop the delivery.
    b->transmitState()->closing.store(true);
    QCoreApplication::processEvents();
    QCOMPARE(bReceived.size(), 0);
    // Closed outright: nothing posted reaches it either.
    auto c = openVirtual(QStringLiteral("bus1"));
    QSignalSpy cReceived(c.get(), &CanBackend::framesReceived);
    QVERIFY(a->send(canFrame(0x1, 2), nullptr));
    c->close();
    QCoreApplication::processEvents();
    QCOMPARE(cReceived.size(), 0);
}

void TstVirtualCanBus::closingSenderInSlotStopsDelivery_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("destroy");
    QTest::newRow("loopback, close") << QString() << false;
    QTest::newRow("bus, close") << QStringLiteral("bus1") << false;
    QTest::newRow("loopback, destroy") << QString() << true;
    QTest::newRow("bus, destroy") << QStringLiteral("bus1") << true;
}

// The confirmation is emitted inside send, so the slot closes or deletes the sender while send is
// still on the stack. send must then return true without delivering the frame and, in the destroy
// rows, without touching its own object again.
void TstVirtualCanBus::closingSenderInSlotStopsDelivery()
{
    QFETCH(QString, device);
    QFETCH(bool, destroy);
    auto receiver = openVirtual(QStringLiteral("bus1"));
    QVERIFY(receiver);
    QSignalSpy busReceived(receiver.get(), &CanBackend::framesReceived);
    // Ownership leaves the unique_ptr because the slot may delete the object, and a second delete
    // at the end of the scope would follow.
    CanBackend *sender = openVirtual(device).release();
    QVERIFY(sender);
    int looped = 0;
    connect(sender, &CanBackend::framesReceived, this, [&] { ++looped; });
    connect(sender, &CanBackend::framesSent, this, [&] {
        if (destroy)
            delete sender;
        else
            sender->close();
    });
    QVERIFY(sender->send(canFrame(0x1), nullptr));
    QCoreApplication::processEvents();
    QCOMPARE(looped, 0);
    QCOMPARE(busReceived.size(), 0);
    // In the destroy rows the slot has already freed it.
    if (!destroy)
        delete sender;
}

void TstVirtualCanBus::destroyedReceiverIsSkipped()
{
    auto a = openVirtual(QStringLiteral("bus1"));
    auto b = openVirtual(QStringLiteral("bus1"));
    QVERIFY(a && b);
    QVERIFY(a->send(canFrame(0x1), nullptr));
    // Qt removes the events still queued for a QObject when it is destroyed; the later send checks
    // that the bus has forgotten the member too.
    b.reset(); // its posted frame is discarded with it
    QCoreApplication::processEvents();
    QSignalSpy sent(a.get(), &CanBackend::framesSent);
    QVERIFY(a->send(canFrame(0x1), nullptr));
    QCOMPARE(sent.size(), 1);
}

void TstVirtualCanBus::keepsSendersOrderAtReceiver()
{
    auto a = openVirtual(QStringLiteral("bus1"));
    auto b = openVirtual(QStringLiteral("bus1"));
    auto c = openVirtual(QStringLiteral("bus1"));
    QVERIFY(a && b && c);
    QSignalSpy cReceived(c.get(), &CanBackend::framesReceived);
    // Even counters come from b and odd ones from a, so the receiver sees 0 to 99 only if the
    // order holds across both senders and not just within each.
    for (quint32 i = 0; i < 100; ++i)
        QVERIFY((i % 2 ? a : b)->send(canFrame(0x1, i), nullptr));
    // Counts signals, not frames, so this also expects each posted frame to arrive in a batch of
    // its own.
    QTRY_COMPARE(cReceived.size(), 100);
    const QList<CanFrame> got = frames(cReceived);
    for (quint32 i = 0; i < 100; ++i)
        QCOMPARE(frameCounter(got.at(int(i))), i);
}

QTEST_GUILESS_MAIN(TstVirtualCanBus)
#include "tst_virtualcanbus.moc"
