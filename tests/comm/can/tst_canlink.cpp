/*
 * Tests how a CAN link opens, receives, reports and closes. Three tests open plain links on the
 * virtual bus, where results arrive later from a session thread, so they wait with `QTRY_` macros
 * or `wait()`. The others use a `ControlledLink`, whose backend the test drives by hand: it hands
 * in frames, changes the bus state or emits a failure, and reads the signal spies straight after
 * the call. Spies are attached after opening where just the later signals count. Tests with a
 * `_data` partner run once per row of it.
 */
#include "controlledcanbackend.h"

#include "comm/can/canlink.h"
#include "core/can/j1939.h"
#include "core/command/encodedcommand.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vtl;
using vtltest::openThreaded;
using vtltest::ControlledBackend;
using vtltest::ControlledLink;

namespace {

// In DBC notation `0|8@1+` is an unsigned little-endian field of 8 bits from bit 0. A is therefore
// byte 0 and B byte 1, so a payload starting 05 06 decodes to A=5, B=6.
const QString kSignals = QStringLiteral("0x100 A : 0|8@1+\n0x100 B : 8|8@1+");

CanFrame frame(quint32 id, const QByteArray &data, bool extended = false)
{
    CanFrame f;
    f.id = id;
    f.extended = extended;
    f.data = data;
    f.monotonicMs = monotonicMillis();
    return f;
}

// Links that are given the same `bus` name meet on one virtual bus, which is how a sender and a
// receiver find each other.
CanSettings virtualBus(const QString &bus = QStringLiteral("Bus1"))
{
    CanSettings settings;
    settings.adapter = kAdapterVirtual;
    settings.device = bus;
    return settings;
}

CanMessageCommand signalCommand(const QString &message, const QString &signalText)
{
    CanMessageCommand c;
    c.message = message;
    c.signalText = signalText;
    return c;
}

// `countingFromOne(10)` gives 01 to 0A. No byte repeats, so a segment that is lost, swapped or
// doubled shows up when the payload is compared.
QByteArray countingFromOne(int n)
{
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes.append(char(i + 1));
    return bytes;
}

} // namespace

class TestCanLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Follows one command from `prepareMessage` on one link to the decoded message on the other,
    // then checks the counters on both ends.
    void decodesFramesFromTheVirtualBus()
    {
        CanLink sender;
        CanLink receiver;
        QVERIFY(openThreaded(sender, virtualBus(), kSignals));
        QVERIFY(openThreaded(receiver, virtualBus(), kSignals));
        // Both links are open and the spies in place before the send, because the one frame is
        // sent a single time.
        QSignalSpy messages(&receiver, &Link::messageReceived);
        QSignalSpy raw(&receiver, &Link::rawReceived);
        QSignalSpy batches(&receiver, &CanLink::canFrames);
        QSignalSpy sent(&sender, &Link::bytesSent);
        QString error;
        auto prepared = sender.prepareMessage(signalCommand("0x100", "A=5,B=6"), &error);
        QVERIFY2(prepared, qPrintable(error));
        QVERIFY2(sender.sendCopy(*prepared, &error), qPrintable(error));
        QVERIFY(messages.wait(5000));
        const Message m = messages.first().first().value<Message>();
        QCOMPARE(m.value("A"), QVariant(qint64(5)));
        // A signal can be looked up by its bare name or, as here, qualified with its message.
        QCOMPARE(m.value("0x100.B"), QVariant(qint64(6)));
        QCOMPARE(raw.first().first().toByteArray(), QByteArray("0x100 [8] 05 06 00 00 00 00 00 00"));
        // The second argument of `canFrames` gives the direction: false for received frames, true
        // for sent ones.
        QCOMPARE(batches.first().at(1).toBool(), false);
        QCOMPARE(receiver.receivedFrames(), quint64(1));
        // The sender hears of its own frame separately from the receiver, so this has to be waited
        // for even though the message has already arrived.
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(sender.sentFrames(), quint64(1));
        QCOMPARE(receiver.description(), QStringLiteral("虚拟 CAN bus1"));
    }

    void openStepsRefuseBadSettings_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("maxAge");
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("error");
        // The first two columns are numbers: an interval of 250 is above the limit of 200, and -1
        // means the default interval is kept.
        QTest::newRow("packet interval") << 250 << 2000 << QString() << QString()
                                         << QStringLiteral("多帧包间隔须为 0–200 ms");
        // An age of 0 lies just below the lowest allowed value, 1 ms.
        QTest::newRow("feedback age") << -1 << 0 << QString() << QString()
                                      << QStringLiteral("发送初值反馈最大间隔须为 1–60000 ms");
        // A is to take its initial value from C in 0x200, but the filter `100`, read as
        // hexadecimal, lets 0x100 through and not 0x200. The value could never arrive, so opening
        // is refused.
        QTest::newRow("source filtered out")
            << -1 << 2000 << QStringLiteral("0x100.A=0x200.C") << QStringLiteral("100")
            << QStringLiteral("发送初值来源 0x200 被接收过滤器排除，请先允许接收此报文");
    }

    // A refused setting makes `open` return false at once. The same failure is told twice, through
    // the `message` argument and through exactly one `errorOccurred`, and the link must not be
    // left in the opening state.
    void openStepsRefuseBadSettings()
    {
        QFETCH(int, interval);
        QFETCH(int, maxAge);
        QFETCH(QString, mapping);
        QFETCH(QString, filter);
        QFETCH(QString, error);
        CanSettings settings = virtualBus();
        settings.transport = QStringLiteral("J1939");
        if (interval >= 0)
            settings.tpIntervalMs = interval;
        settings.txInitialMaxAgeMs = maxAge;
        settings.txInitialState = mapping;
        CanLink link;
        QSignalSpy errors(&link, &Link::errorOccurred);
        QString message;
        // The signal text also defines C in 0x200, so the mapping row names an existing source and
        // the filter is what it fails on.
        QVERIFY(!link.open(settings, QString(), kSignals + QStringLiteral("\n0x200 C : 0|8@1+"), filter,
                           &message));
        QCOMPARE(message, error);
        QCOMPARE(errors.size(), 1);
        QVERIFY(!link.isOpening());
    }

    // Walks through the states of a session: opening, connected, closing, unconnected and open
    // again. `open` returning true means just that the attempt has begun; `isConnected` turns true
    // later, once the event loop has run.
    void threadedOpenAndCloseFollowTheSession()
    {
        CanLink link;
        QSignalSpy connected(&link, &Link::connectedChanged);
        QSignalSpy lifecycle(&link, &CanLink::lifecycleChanged);
        QString error;
        QVERIFY(link.open(virtualBus(), QString(), QString(), QString(), &error));
        QVERIFY(link.isOpening());
        QVERIFY(!link.open(virtualBus(), QString(), QString(), QString(), &error));
        QCOMPARE(error, QStringLiteral("CAN 连接操作正在进行中"));
        QTRY_VERIFY(link.isConnected());
        // Calling `open` on a connected link returns false but also starts closing it. The caller
        // has to wait until `isClosing` is false and then call again.
        QVERIFY(!link.open(virtualBus(), QString(), QString(), QString(), &error));
        QCOMPARE(error, QStringLiteral("请等待 CAN 通道断开后再连接"));
        QVERIFY(link.isClosing());
        // `connectedChanged(false)` is already out here, while the close itself is still running.
        QCOMPARE(connected.last().first().toBool(), false);
        QTRY_VERIFY(!link.isClosing());
        QCOMPARE(link.description(), QStringLiteral("CAN 未连接"));
        QVERIFY(link.open(virtualBus(), QString(), QString(), QString(), &error));
        QTRY_VERIFY(link.isConnected());

        // Closing one that never finished opening: no connectedChanged(false).
        link.close();
        QTRY_VERIFY(!link.isClosing());
        QVERIFY(link.open(virtualBus(), QString(), QString(), QString(), &error));
        // The spies are cleared after `open`, so what they hold next comes from `close` alone.
        // Nothing runs the event loop in between, so the link is still opening when it is closed.
        connected.clear();
        lifecycle.clear();
        link.close();
        QVERIFY(connected.isEmpty());
        QVERIFY(!lifecycle.isEmpty());
        QTRY_VERIFY(!link.isClosing());
    }

    void errorFramesAreDroppedEntirely()
    {
        ControlledLink link;
        QVERIFY(link.openWith(CanSettings(), kSignals));
        QSignalSpy batches(&link, &CanLink::canFrames);
        QSignalSpy raw(&link, &Link::rawReceived);
        // Identifier and payload would decode as a normal 0x100 message; the `error` flag set
        // below is the sole difference. Such a frame must not reach the counter either.
        CanFrame error = frame(0x100, QByteArray(8, 1));
        error.error = true;
        link.backend()->receive({error});
        QVERIFY(batches.isEmpty());
        QVERIFY(raw.isEmpty());
        QCOMPARE(link.receivedFrames(), quint64(0));
    }

    // The filter admits 7E0 while the response comes in on 7E8. The transport must see that frame
    // all the same, or a multi-frame response would stall waiting for flow control.
    void filterAppliesAfterTheTransports()
    {
        ControlledLink link;
        CanSettings settings;
        settings.transport = QStringLiteral("ISO-TP");
        QString error;
        QVERIFY2(link.openWith(settings, QString(), &error, QStringLiteral("7E0")), qPrintable(error));
        QSignalSpy batches(&link, &CanLink::canFrames);
        // A first frame of a 20-byte response: the transport answers with flow control.
        link.backend()->receive({frame(0x7E8, QByteArray::fromHex("1014010203040506"))});
        QVERIFY(batches.isEmpty());
        QCOMPARE(link.backend()->sent.size(), 1);
        QCOMPARE(link.backend()->sent.first().id, 0x7E0u);
        // In ISO-TP a high nibble of 3 marks a flow control frame. The mask drops the low nibble,
        // which carries the flow status.
        QCOMPARE(quint8(link.backend()->sent.first().data.at(0)) & 0xF0, 0x30);
    }

    // Sends a 10-byte payload as a J1939 broadcast: one announcement and two data segments. The
    // reassembled payload must come in the same batch as the segment that completed it, directly
    // after it.
    void completedJ1939PayloadFollowsItsLastSegment()
    {
        ControlledLink link;
        CanSettings settings;
        settings.transport = QStringLiteral("J1939");
        QVERIFY(link.openWith(settings, QString()));
        QSignalSpy batches(&link, &CanLink::canFrames);
        QSignalSpy raw(&link, &Link::rawReceived);
        const quint8 source = 0x42;
        const QByteArray payload = countingFromOne(10);
        // The announcement carries the size low byte first, 0A 00 for 10 bytes, then 02 for the
        // number of segments. Both must agree with what is sent below.
        QByteArray bam = QByteArray::fromHex("200A0002FFCAFE00");
        link.backend()->receive({frame(j1939ComposeId(7, 0xEC00, 0xFF, source), bam, true)});
        // Each data segment starts with its sequence number, counted from 1, followed by up to
        // seven payload bytes.
        link.backend()->receive({frame(j1939ComposeId(7, 0xEB00, 0xFF, source),
                                       char(1) + payload.left(7), true)});
        // The second segment holds 02 08 09 0A and is filled to eight bytes with four FF.
        // Comparing with `payload` below proves that the filling is cut off again.
        QByteArray last = char(2) + payload.mid(7);
        last.append(QByteArray(8 - last.size(), char(0xFF)));
        link.backend()->receive({frame(j1939ComposeId(7, 0xEB00, 0xFF, source), last, true)});
        // There is one batch for each `receive` call. The last has two entries: the raw segment
        // and the finished payload.
        QCOMPARE(batches.size(), 3);
        const auto frames = batches.last().first().value<QList<CanFrame>>();
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames[1].data, payload);
        QVERIFY(frames[1].transportFrames > 0);
        QVERIFY(raw.last().first().toByteArray().contains("[TP]"));
        QVERIFY(link.isTransportSegment(frames[0]));
        QVERIFY(!link.isTransportSegment(frames[1]));
        // The counter covers the three frames from the bus; the reassembled payload does not add
        // to it.
        QCOMPARE(link.receivedFrames(), quint64(3));
    }

    void busLoadOverOneSecondWindows_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<double>("nominal"); // 0: no estimate

        // The rate is the clock divided by the prescaler times the quanta per bit: 10 × (1 + 13 +
        // 2) = 160, and 8 MHz / 160 = 50 kbit/s.
        QTest::newRow("PCAN custom timing")
            << kAdapterPcan << QString() << QStringLiteral("10,13,2,1") << 50000.0; // 8 MHz / 160
        QTest::newRow("ZLG register pair")
            << kAdapterZlg << QStringLiteral("USBCAN-II") << QStringLiteral("0x01,0x1C") << 250000.0;
        // By the same sum, 4 × (1 + 13 + 2) = 64 and 8 MHz / 64 = 125 kbit/s.
        QTest::newRow("ZLG quanta")
            << kAdapterZlg << QStringLiteral("USBCAN-I") << QStringLiteral("4,13,2,1") << 125000.0;
        QTest::newRow("ZLG timing it cannot resolve")
            << kAdapterZlg << QStringLiteral("USBCAN-II") << QStringLiteral("1,2,3") << 0.0;
        // The timing is the one that gives 250 kbit/s for USBCAN-II above. With an unknown model
        // it gives no rate, so no load is estimated.
        QTest::newRow("ZLG model not in the table")
            << kAdapterZlg << QStringLiteral("USBCAN-X") << QStringLiteral("0x01,0x1C") << 0.0;
        QTest::newRow("rate not settable, no custom timing")
            << kAdapterSocketCan << QString() << QString() << 0.0;
    }

    // Delivers frames worth about a quarter of a second of bus time, waits for the one-second
    // window to close and compares the percentage. Where the nominal rate is unknown, the link
    // must return no value instead of a wrong one.
    void busLoadOverOneSecondWindows()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, model);
        QFETCH(QString, custom);
        QFETCH(double, nominal);
        ControlledLink link;
        CanSettings settings;
        settings.adapter = adapter;
        settings.model = model;
        settings.customTiming = custom;
        QVERIFY(link.openWith(settings, QString()));
        // No window has closed yet, so there is no value, which is different from a load of 0.
        QVERIFY(!link.busLoad());
        const CanFrame f = frame(0x123, QByteArray(8, 0x55));
        // Frames worth a quarter of a second at the expected rate (or at 50 kbit/s).
        const double each = canFrameBusSeconds(f, nominal > 0 ? nominal : 50000, settings.dataBitrate);
        QList<CanFrame> batch;
        // The 1e-9 absorbs rounding in the running sum, so that a last frame that exactly fills
        // the quarter second is not left out.
        for (double total = 0; total + each <= 0.25 + 1e-9; total += each)
            batch.append(f);
        const double busy = each * batch.size();
        link.backend()->receive(batch);
        QTest::qWait(1010);
        const auto load = link.busLoad();
        if (nominal <= 0) {
            QVERIFY(!load);
            return;
        }
        QVERIFY(load);
        // `busy` is in seconds, so dividing by a window of 1000 ms gives the highest possible
        // percentage and 1300 ms the lowest accepted one. For 0.25 s that is 25 % down to about
        // 19.2 %, which leaves room for a late timer.
        QVERIFY2(*load <= busy * 100000 / 1000 && *load > busy * 100000 / 1300,
                 qPrintable(QString::number(*load)));
        QCOMPARE(link.busLoad(), load); // the next window has not closed
    }

    void busStateChangesAreReported_data()
    {
        QTest::addColumn<bool>("autoRecover");
        QTest::newRow("auto recover") << true;
        QTest::newRow("manual") << false;
    }

    // Bus-off goes out as a warning when the link recovers by itself and as an error when the user
    // has to reconnect. The return to normal is merely information.
    void busStateChangesAreReported()
    {
        QFETCH(bool, autoRecover);
        ControlledLink link;
        CanSettings settings;
        settings.autoRecover = autoRecover;
        QVERIFY(link.openWith(settings, QString()));
        QSignalSpy states(&link, &CanLink::busStateChanged);
        QSignalSpy warnings(&link, &Link::warningMessage);
        QSignalSpy errors(&link, &Link::errorOccurred);
        QSignalSpy infos(&link, &Link::infoMessage);
        link.backend()->setBusState(CanBusState::BusOff);
        link.backend()->setBusState(CanBusState::BusOff); // unchanged: nothing
        QCOMPARE(states.size(), 1);
        QCOMPARE(link.busState(), CanBusState::BusOff);
        const QString text = QStringLiteral("CAN 总线状态: controlled（总线关闭）");
        if (autoRecover)
            QCOMPARE(warnings.last().first().toString(), text + QStringLiteral("，自动恢复已启用"));
        else
            QCOMPARE(errors.last().first().toString(), text + QStringLiteral("，断开后重新连接可恢复"));
        link.backend()->setBusState(CanBusState::Normal);
        QCOMPARE(infos.last().first().toString(), QStringLiteral("CAN 总线状态: controlled（正常）"));
        QCOMPARE(states.size(), 2);
    }

    // Repeats are recognised by their text: the second "x" is held back, while "y" passes although
    // it follows at once. That makes two reports from three failures.
    void sameErrorIsReportedOncePerTwoSeconds()
    {
        ControlledLink link;
        QVERIFY(link.openWith(CanSettings(), QString()));
        QSignalSpy errors(&link, &Link::errorOccurred);
        Q_EMIT link.backend()->sendFailed(QStringLiteral("x"));
        Q_EMIT link.backend()->sendFailed(QStringLiteral("x"));
        Q_EMIT link.backend()->sendFailed(QStringLiteral("y"));
        QCOMPARE(errors.size(), 2);
    }

    // A failure of the backend closes the link before the emit returns, with one
    // `connectedChanged` and the backend's own text as the error.
    void backendFailureClosesTheLink()
    {
        ControlledLink link;
        QVERIFY(link.openWith(CanSettings(), QString()));
        QSignalSpy errors(&link, &Link::errorOccurred);
        QSignalSpy connected(&link, &Link::connectedChanged);
        Q_EMIT link.backend()->failed(QStringLiteral("unplugged"));
        QVERIFY(!link.isConnected());
        QCOMPARE(connected.size(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("unplugged"));
        // On a closed link `writeRaw` returns -2.
        QCOMPARE(link.writeRaw("x"), qint64(-2));
    }

    void deletingTheLinkInsideAFrameSignalIsClean_data()
    {
        QTest::addColumn<int>("where");
        QTest::newRow("canFrames") << 0;
        QTest::newRow("frameDecoded") << 1;
        QTest::newRow("messageReceived") << 2;
        QTest::newRow("bytesSent") << 3;
    }

    // A slot may delete the link while the link is still emitting. After each signal the link has
    // to notice that it is gone and touch no member again.
    void deletingTheLinkInsideAFrameSignalIsClean()
    {
        QFETCH(int, where);
        auto *link = new ControlledLink;
        QVERIFY(link->openWith(CanSettings(), kSignals));
        QPointer<ControlledLink> guard(link);
        QPointer<ControlledBackend> backend(link->backend());
        // The slots run directly inside the emit, so the link is destroyed in the middle of its
        // own call.
        auto kill = [link] { delete link; };
        if (where == 0)
            connect(link, &CanLink::canFrames, this, kill);
        else if (where == 1)
            connect(link, &CanLink::frameDecoded, this, kill);
        else if (where == 2)
            connect(link, &Link::messageReceived, this, kill);
        else
            connect(link, &Link::bytesSent, this, kill);
        // `bytesSent` needs a confirmed frame, so this row sends with automatic confirmation. The
        // other rows hand in two frames, which leaves one still to be handled when the link
        // disappears.
        if (where == 3) {
            backend->autoConfirm = true;
            auto prepared = link->prepareMessage(signalCommand("0x100", "A=1"));
            QVERIFY(prepared);
            link->sendCopy(*prepared);
        } else {
            backend->receive({frame(0x100, QByteArray(8, 1)), frame(0x100, QByteArray(8, 2))});
        }
        QVERIFY(!guard);
        // Delivers events that were queued before the deletion, in case one of them still refers
        // to the link.
        QCoreApplication::processEvents();
    }

    // The answer depends on the transport the link was opened with. Changing `settings` has no
    // effect until the second `openWith`.
    void isoTpResponseMatchFollowsTheTransport()
    {
        ControlledLink link;
        CanSettings settings;
        QVERIFY(link.openWith(settings, QString()));
        QCOMPARE(link.isoTpResponseMatch({0x7E0, false}, {0x7E8, false}), qMakePair(false, false));
        settings.transport = QStringLiteral("ISO-TP");
        QVERIFY(link.openWith(settings, QString()));
        QCOMPARE(link.isoTpResponseMatch({0x7E0, false}, {0x7E8, false}), qMakePair(true, true));
        QCOMPARE(link.isoTpResponseMatch({0x7E0, false}, {0x7E9, false}).second, true);
        // The identifier decides here: the same bytes count as a transport segment on 0x7E8 but
        // not on 0x123.
        QVERIFY(link.isTransportSegment(frame(0x7E8, QByteArray::fromHex("0211"))));
        QVERIFY(!link.isTransportSegment(frame(0x123, QByteArray::fromHex("0211"))));
        QCOMPARE(link.subchannels(), QStringList{QString()});
    }
};

QTEST_MAIN(TestCanLink)
#include "tst_canlink.moc"
