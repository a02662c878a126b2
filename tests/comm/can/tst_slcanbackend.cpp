/*
 * Tests SlcanBackend from both ends: on one side through its calls and signals, on the other
 * through a Rig whose adapter reports the lines it received as "got ..." and takes commands that
 * change how it answers. Tests that need the wire start a rig, open it, attach signal spies and
 * then steer the adapter, so the traffic of the opening stays out of the spies. Confirmations,
 * refusals, timeouts and status polls arrive through the event loop, which is why checks on them
 * wait instead of comparing at once. Each test builds its own backend or rig, so no state passes
 * from one test to the next.
 */
#include "comm/can/cantestkit.h"
#include "comm/can/slcanrig.h"
#include "comm/can/slcan/slcancodec.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace vtl;
using cantest::allFrames;
using slcantest::Rig;
using slcantest::dataFrame;

namespace {

// Decodes as UTF-8 because the expected messages are Chinese and are compared as QString; a
// Latin-1 conversion would garble them and every comparison would fail.
QString zh(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// QTest runs initTestCase first. A slot ending in _data fills the table for the slot of the same
// name without that ending, which then runs once per row.
class TstSlcanBackend : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void refusesSettingsBeforeOpeningPort_data();
    void refusesSettingsBeforeOpeningPort();
    void reportsPortThatCannotOpen();
    void tellsAdapterKindsApart_data();
    void tellsAdapterKindsApart();
    void failsOpenOnRefusedCommand_data();
    void failsOpenOnRefusedCommand();
    void confirmsFramesOneAtATime();
    void reportsRefusedFrame();
    void timesOutOnWrongConfirmationLetter();
    void mapsStatusFlagsToBusState();
    void bareCarriageReturnDoesNotAnswerStatus();
    void refusedStatusEndsPolling();
    void silentAdapterConfirmsOnWrite();
    void receivesFrameLines();
    void dropsSignalsAfterClosingInSlot();
    void refusesSendWhenClosedOrClosing();
    void failsWhenPortGoesAway();
};

void TstSlcanBackend::initTestCase()
{
    // QSignalSpy keeps signal arguments as QVariant, so the custom argument types are registered
    // before the first spy is built.
    qRegisterMetaType<CanFrame>();
    qRegisterMetaType<QList<CanFrame>>();
    qRegisterMetaType<CanBusState>();
}

void TstSlcanBackend::refusesSettingsBeforeOpeningPort_data()
{
    // Each row has a single bad setting, so the message shows which check refused it.
    QTest::addColumn<bool>("canFd");
    QTest::addColumn<quint32>("bitrate");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("message");
    // The device does not exist: a check that came after opening the port would show its error.
    const QString missing = QStringLiteral("/nonexistent/ttySLCAN");
    QTest::newRow("can fd") << true << 500000u << missing << zh("slcan 不支持 CAN FD");
    QTest::newRow("83333 bit/s") << false << 83333u << missing
                                 << zh("slcan 只能设置 10k、20k、50k、100k、125k、250k、500k、800k、1M");
    // A device name made of blanks only counts as no port chosen.
    QTest::newRow("no port") << false << 500000u << QStringLiteral("   ") << zh("请先选择串口");
}

void TstSlcanBackend::refusesSettingsBeforeOpeningPort()
{
    QFETCH(bool, canFd);
    QFETCH(quint32, bitrate);
    QFETCH(QString, device);
    QFETCH(QString, message);
    SlcanBackend backend;
    CanSettings settings;
    settings.canFd = canFd;
    settings.bitrate = bitrate;
    settings.device = device;
    QString error;
    QVERIFY(!backend.open(settings, &error));
    QCOMPARE(error, message);
    QVERIFY(!backend.isOpen());
    // The error pointer is optional: the refusal must work the same with null.
    QVERIFY(!backend.open(settings, nullptr));
}

void TstSlcanBackend::reportsPortThatCannotOpen()
{
    SlcanBackend backend;
    CanSettings settings;
    // The trailing blank is deliberate: the expected message keeps it before the colon, so the
    // name is reported as given, not trimmed.
    settings.device = QStringLiteral("/nonexistent/ttySLCAN ");
    QString error;
    QVERIFY(!backend.open(settings, &error));
    QVERIFY2(error.startsWith(zh("无法打开串口 /nonexistent/ttySLCAN : ")), qPrintable(error));
    // Being longer than the prefix shows that some reason follows it, without tying the test to
    // the wording of the system.
    QVERIFY(error.size() > zh("无法打开串口 /nonexistent/ttySLCAN : ").size());
}

void TstSlcanBackend::tellsAdapterKindsApart_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("listenOnly");
    QTest::addColumn<bool>("acknowledging");
    QTest::addColumn<QByteArray>("channelCommand");
    // One answer during opening is enough to count as acknowledging: the rows that answer just S
    // or just O expect true, and only the row with no answer at all expects false.
    QTest::newRow("answers all") << QStringList() << false << true << QByteArray("O");
    QTest::newRow("answers bit rate only") << QStringList{"--answer", "S"} << false << true << QByteArray("O");
    QTest::newRow("answers open only") << QStringList{"--answer", "O"} << false << true << QByteArray("O");
    QTest::newRow("listen only") << QStringList() << true << true << QByteArray("L");
    QTest::newRow("silent") << QStringList{"--silent"} << false << false << QByteArray("O");
}

void TstSlcanBackend::tellsAdapterKindsApart()
{
    QFETCH(QStringList, options);
    QFETCH(bool, listenOnly);
    QFETCH(bool, acknowledging);
    QFETCH(QByteArray, channelCommand);
    Rig rig;
    QVERIFY(rig.start(options));
    // 250000 becomes S5: counting from 0 through 10k, 20k, 50k, 100k, 125k, 250k gives index 5.
    QVERIFY2(rig.open(250000, listenOnly), qPrintable(rig.error));
    QVERIFY(rig.backend.isOpen());
    QCOMPARE(rig.backend.description(),
             QStringLiteral("slcan %1 @ 250k").arg(rig.pty.first) + (listenOnly ? zh(" 只听") : QString()));
    // Three CRs (three empty lines), "C", the bit rate, then the channel.
    for (const QByteArray line : {"got ", "got ", "got ", "got C", "got S5"})
        QVERIFY2(rig.adapter.waitFor(line, 3000), line.constData());
    QVERIFY(rig.adapter.waitFor("got " + channelCommand, 3000));

    QSignalSpy sent(&rig.backend, &CanBackend::framesSent);
    QVERIFY(rig.backend.send(dataFrame(0x123, false, QByteArray::fromHex("1122"), 7), &rig.error));
    // A silent adapter's frame is confirmed as it is written, an answering one's by its "z".
    QCOMPARE(sent.size(), acknowledging ? 0 : 1);
    // For an answering adapter this runs the event loop until the "z" is read; for a silent one
    // the count is already 1 and must not have grown.
    QTRY_COMPARE(sent.size(), 1);
    // The line reads as t, the three id digits 123, the length 2 and the data 1122.
    QVERIFY(rig.adapter.waitFor("got t12321122", 3000));
    const CanFrame confirmed = allFrames(sent).first();
    QCOMPARE(confirmed.txSequence, 7u);
    QVERIFY(qAbs(confirmed.timestampMs - QDateTime::currentMSecsSinceEpoch()) < 5000);

    // Status polling only for an adapter that answers.
    QTest::qWait(1300);
    // The two sides agree when an answering adapter got at least one F within the 1300 ms and a
    // silent one got none.
    QCOMPARE(rig.adapter.linesStartingWith("got F").isEmpty(), !acknowledging);

    // Discards the lines collected so far, so the C awaited below can come only from close() and
    // not from the opening sequence.
    rig.adapter.forget();
    rig.backend.close();
    QVERIFY(!rig.backend.isOpen());
    QVERIFY(rig.adapter.waitFor("got C", 3000));
}

void TstSlcanBackend::failsOpenOnRefusedCommand_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<bool>("listenOnly");
    QTest::addColumn<QString>("message");
    QTest::newRow("bit rate") << QStringLiteral("S") << false << zh("slcan 适配器拒绝了波特率设置");
    QTest::newRow("open") << QStringLiteral("O") << false << zh("slcan 适配器无法打开 CAN 通道");
    QTest::newRow("listen only") << QStringLiteral("L") << true << zh("slcan 适配器不支持只听模式（L 命令）");
}

void TstSlcanBackend::failsOpenOnRefusedCommand()
{
    QFETCH(QString, refused);
    QFETCH(bool, listenOnly);
    QFETCH(QString, message);
    Rig rig;
    QVERIFY(rig.start({QStringLiteral("--refuse"), refused}));
    // A refusal is not treated like silence: an adapter that leaves S or O unanswered still opens,
    // while one that rejects S, O or L makes open fail with a message for that command.
    QVERIFY(!rig.open(500000, listenOnly));
    QCOMPARE(rig.error, message);
    QVERIFY(!rig.backend.isOpen());
    // The port is closed again: the far end can be opened anew by a second open.
    QVERIFY(!rig.open(500000, listenOnly));
    QCOMPARE(rig.error, message);
}

void TstSlcanBackend::confirmsFramesOneAtATime()
{
    Rig rig;
    QVERIFY(rig.start({}));
    QVERIFY2(rig.open(), qPrintable(rig.error));
    QSignalSpy sent(&rig.backend, &CanBackend::framesSent);
    QSignalSpy failed(&rig.backend, &CanBackend::failed);
    // Three sends in a row are accepted without waiting for an answer; the later ones queue, and
    // the sequence numbers checked below show that confirmations are matched in sending order.
    QVERIFY(rig.backend.send(dataFrame(0x123, false, QByteArray::fromHex("01"), 1), nullptr));
    QVERIFY(rig.backend.send(dataFrame(0x1234567, true, QByteArray::fromHex("02"), 2), nullptr));
    // A remote frame has no payload, so its two zero bytes only carry the length: the line is R,
    // the eight id digits 00000010 and the length 2, with nothing after it.
    CanFrame remote = dataFrame(0x10, true, QByteArray(2, '\0'), 3);
    remote.remote = true;
    QVERIFY(rig.backend.send(remote, nullptr));
    QTRY_COMPARE(sent.size(), 3);
    const QList<CanFrame> frames = allFrames(sent);
    QCOMPARE(frames.at(0).txSequence, 1u);
    QCOMPARE(frames.at(1).txSequence, 2u);
    QCOMPARE(frames.at(2).txSequence, 3u);
    QVERIFY(rig.adapter.waitFor("got t123101", 3000));
    QVERIFY(rig.adapter.waitFor("got T01234567102", 3000));
    QVERIFY(rig.adapter.waitFor("got R000000102", 3000));

    // A bare CR confirms a frame too.
    QVERIFY(rig.adapter.command("letter cr"));
    QVERIFY(rig.backend.send(dataFrame(0x1234567, true, {}, 4), nullptr));
    QTRY_COMPARE(sent.size(), 4);
    QCOMPARE(allFrames(sent).last().txSequence, 4u);
    QVERIFY(failed.isEmpty());

    // Frames of a CAN FD kind or out of range never queue.
    CanFrame fd = dataFrame(0x1, false, {});
    fd.fd = true;
    QString error;
    QVERIFY(!rig.backend.send(fd, &error));
    QCOMPARE(error, zh("slcan 不支持 CAN FD"));
    // 0x800 is one above 0x7FF, the largest 11-bit id, and the frame is not marked extended.
    QVERIFY(!rig.backend.send(dataFrame(0x800, false, {}), &error));
    QCOMPARE(error, zh("slcan 无法发送此报文"));

    // The queue holds 4096 commands behind the one in flight.
    QVERIFY(rig.adapter.command("mute on"));
    // With the adapter muted the first frame stays in flight and is not counted in the queue, so
    // 4096 + 1 sends are accepted and the next one is refused.
    for (int i = 0; i < SlcanBackend::kQueueLimit + 1; ++i)
        QVERIFY(rig.backend.send(dataFrame(0x1, false, {}), nullptr));
    QVERIFY(!rig.backend.send(dataFrame(0x1, false, {}), &error));
    QCOMPARE(error, zh("CAN 发送队列已满"));
}

void TstSlcanBackend::reportsRefusedFrame()
{
    Rig rig;
    QVERIFY(rig.start({}));
    QVERIFY2(rig.open(), qPrintable(rig.error));
    QSignalSpy sent(&rig.backend, &CanBackend::framesSent);
    QSignalSpy refused(&rig.backend, &CanBackend::frameSendFailed);
    // frameSendFailed carries the refused frame and a reason, sendFailed just a reason. With an
    // answering adapter the frame in flight is known, so only the first is expected here.
    QSignalSpy sendFailed(&rig.backend, &CanBackend::sendFailed);
    QVERIFY(rig.adapter.command("bel-frames on"));
    QVERIFY(rig.backend.send(dataFrame(0x321, false, QByteArray::fromHex("aa"), 11), nullptr));
    QVERIFY(rig.backend.send(dataFrame(0x322, false, QByteArray::fromHex("bb"), 12), nullptr));
    // Each refusal also frees the way for the next frame: 12 is sent and refused after 11, and the
    // channel stays open throughout.
    QTRY_COMPARE(refused.size(), 2);
    QCOMPARE(refused.at(0).at(0).value<CanFrame>().txSequence, 11u);
    QCOMPARE(refused.at(1).at(0).value<CanFrame>().txSequence, 12u);
    QCOMPARE(refused.at(0).at(1).toString(), zh("slcan 适配器拒绝发送报文"));
    QVERIFY(sent.isEmpty());
    QVERIFY(rig.backend.isOpen());

    // With an answering adapter a stray BEL means nothing.
    QVERIFY(rig.adapter.command("write 07"));
    QVERIFY(rig.adapter.command("bel-frames off"));
    QVERIFY(rig.backend.send(dataFrame(0x323, false, {}, 13), nullptr));
    QTRY_COMPARE(sent.size(), 1);
    QVERIFY(sendFailed.isEmpty());
}

void TstSlcanBackend::timesOutOnWrongConfirmationLetter()
{
    Rig rig;
    QVERIFY(rig.start({}));
    QVERIFY2(rig.open(), qPrintable(rig.error));
    QSignalSpy sent(&rig.backend, &CanBackend::framesSent);
    QSignalSpy failed(&rig.backend, &CanBackend::failed);
    // Extended frames go out as T and expect Z, so the lower-case letter the adapter now gives
    // does not confirm them.
    QVERIFY(rig.adapter.command("letter z"));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(rig.backend.send(dataFrame(0x1234, true, {}), nullptr));
    QVERIFY(rig.backend.send(dataFrame(0x1235, true, {}), nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 3000);
    // The lower bound shows that the wrong letter is ignored until the deadline rather than
    // failing the channel at once; 450 leaves room for timer inaccuracy.
    QVERIFY2(timer.elapsed() >= 450, QByteArray::number(timer.elapsed()).constData());
    QCOMPARE(failed.at(0).at(0).toString(), zh("slcan 适配器应答超时，请重新连接"));
    QVERIFY(!rig.backend.isOpen());
    QVERIFY(sent.isEmpty());
    // The queued frame was dropped with the channel: no later word on it.
    QTest::qWait(700);
    QVERIFY(sent.isEmpty());
    QCOMPARE(failed.size(), 1);
    QString error;
    QVERIFY(!rig.backend.send(dataFrame(0x1, false, {}), &error));
    QCOMPARE(error, zh("CAN 通道未打开"));
}

void TstSlcanBackend::mapsStatusFlagsToBusState()
{
    Rig rig;
    QVERIFY(rig.start({}));
    QVERIFY2(rig.open(), qPrintable(rig.error));
    QSignalSpy states(&rig.backend, &CanBackend::busStateChanged);

    struct Step
    {
        const char *flags;
        int state; // -1: no signal expected
    };
    // The order matters, as a signal is due only when the state changes. 00 keeps the starting
    // state; 24 gives 2 and its repeat is silent; 20 stays at 2, so bit 20 alone is enough; 04
    // gives 1; 0C stays at 1, as bit 08 adds nothing; 00 returns to 0.
    const Step steps[] = {{"00", -1}, {"24", 2}, {"24", -1}, {"20", -1}, {"04", 1}, {"0C", -1}, {"00", 0}};
    for (const Step &step : steps) {
        QVERIFY(rig.adapter.command(QByteArray("flags ") + step.flags));
        // Counting from here rather than clearing the spy lets a step tell one signal from a
        // doubled one, which would give before + 2.
        const qsizetype before = states.size();
        // The poll after the flags changed; a second one makes sure no signal trails.
        rig.adapter.forget();
        QVERIFY(rig.adapter.waitFor("got F", 2500));
        // Commands go out one at a time, so a second F means the answer to the first has been
        // dealt with.
        QVERIFY(rig.adapter.waitFor("got F", 2500));
        QVERIFY(rig.backend.isOpen());
        if (step.state < 0) {
            QCOMPARE(states.size(), before);
        } else {
            QCOMPARE(states.size(), before + 1);
            QCOMPARE(int(states.last().at(0).value<CanBusState>()), step.state);
        }
    }
}

void TstSlcanBackend::bareCarriageReturnDoesNotAnswerStatus()
{
    Rig rig;
    QVERIFY(rig.start({}));
    QVERIFY2(rig.open(), qPrintable(rig.error));
    QSignalSpy failed(&rig.backend, &CanBackend::failed);
    // A bare CR is enough to confirm a frame but holds no flags, so as an answer to F it is
    // ignored and the poll runs into the same timeout as an unanswered frame.
    QVERIFY(rig.adapter.command("status cr"));
    QVERIFY(rig.adapter.waitFor("got F", 2500));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 2000);
    QCOMPARE(failed.at(0).at(0).toString(), zh("slcan 适配器应答超时，请重新连接"));
    QVERIFY(!rig.backend.isOpen());
}

void TstSlcanBackend::refusedStatusEndsPolling()
{
    Rig rig;
    QVERIFY(rig.start({}));
    QVERIFY2(rig.open(), qPrintable(rig.error));
    QSignalSpy sent(&rig.backend, &CanBackend::framesSent);
    QSignalSpy failed(&rig.backend, &CanBackend::failed);
    QSignalSpy sendFailed(&rig.backend, &CanBackend::sendFailed);
    QVERIFY(rig.adapter.command("status bel"));
    QVERIFY(rig.adapter.waitFor("got F", 2500));
    // One poll fits into 1300 ms, so this wait would catch another if polling went on. The F seen
    // above was used up by waitFor, so the list must be empty.
    QTest::qWait(2300);
    QVERIFY(rig.adapter.linesStartingWith("got F").isEmpty());
    QVERIFY(rig.backend.isOpen());
    // Refusing the status query costs only the polling: frames are still sent and confirmed, and
    // neither failure signal fires.
    QVERIFY(rig.backend.send(dataFrame(0x55, false, QByteArray::fromHex("55")), nullptr));
    QTRY_COMPARE(sent.size(), 1);
    QVERIFY(failed.isEmpty());
    QVERIFY(sendFailed.isEmpty());

    // The next open polls again.
    QVERIFY(rig.adapter.command("status flags"));
    // The refusal is remembered for one opening only; otherwise an adapter that answers F again
    // would never be polled.
    QVERIFY2(rig.open(), qPrintable(rig.error));
    rig.adapter.forget();
    QVERIFY(rig.adapter.waitFor("got F", 2500));
}

void TstSlcanBackend::silentAdapterConfirmsOnWrite()
{
    Rig rig;
    QVERIFY(rig.start({QStringLiteral("--silent")}));
    QElapsedTimer timer;
    timer.start();
    QVERIFY2(rig.open(), qPrintable(rig.error));
    // Two flushes and two unanswered commands.
    QVERIFY2(timer.elapsed() >= 1000, QByteArray::number(timer.elapsed()).constData());
    QSignalSpy sent(&rig.backend, &CanBackend::framesSent);
    QSignalSpy sendFailed(&rig.backend, &CanBackend::sendFailed);

    // A frame with initialStateMapped set needs a real confirmation, which a silent adapter cannot
    // give, so it is refused before anything is written or reported as sent.
    CanFrame initial = dataFrame(0x100, false, QByteArray::fromHex("01"), 5);
    initial.initialStateMapped = true;
    QString error;
    QVERIFY(!rig.backend.send(initial, &error));
    QCOMPARE(error, zh("slcan 发送初值映射需要能应答的适配器"));
    QVERIFY(sent.isEmpty());

    QVERIFY(rig.backend.send(dataFrame(0x100, false, QByteArray::fromHex("02"), 6), &error));
    // Compared without waiting: for a silent adapter framesSent is emitted inside send(), so a
    // caller's slot runs before send() returns.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(allFrames(sent).first().txSequence, 6u);
    QVERIFY(rig.adapter.waitFor("got t100102", 3000));

    // A BEL from a silent adapter names no frame.
    QVERIFY(rig.adapter.command("write 07"));
    QTRY_COMPARE(sendFailed.size(), 1);
    QCOMPARE(sendFailed.at(0).at(0).toString(), zh("slcan 适配器拒绝发送报文"));
    QVERIFY(rig.backend.isOpen());
}

void TstSlcanBackend::receivesFrameLines()
{
    Rig rig;
    QVERIFY(rig.start({}));
    QVERIFY2(rig.open(), qPrintable(rig.error));
    QSignalSpy received(&rig.backend, &CanBackend::framesReceived);
    QSignalSpy sendFailed(&rig.backend, &CanBackend::sendFailed);
    // The head of this line, t1238 and sixteen digits, reads as a full 8-byte frame, so the test
    // would notice if a cut line were decoded instead of dropped.
    const QByteArray overlong = "t1238" + QByteArray(300, 'A') + "\r";
    // Both CR and LF end a line: the T line is recognised right after an LF and ends in one
    // itself. Four of the seven lines are frames to report.
    const QByteArray bytes = "t1230\r"            // empty data frame
                             "t12311\n"           // length without data: dropped
                             "T1234567821122ABCD\n" // time stamp ignored
                             "r1233\r"            // remote, three zero bytes
                             "z\r\n"              // confirmation with nothing in flight
                             + overlong           // truncated at 256: dropped
                             + "t7FF1EE\r";
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // Hex keeps the CR and LF bytes of the data out of the text of the command.
    QVERIFY(rig.adapter.command("write " + bytes.toHex()));
    QList<CanFrame> frames;
    QTRY_VERIFY((frames = allFrames(received)).size() >= 4);
    // The wait above ends as soon as four frames are there; the extra time lets a wrongly accepted
    // fifth one show up.
    QTest::qWait(100);
    frames = allFrames(received);
    QCOMPARE(frames.size(), 4);
    QCOMPARE(frames.at(0).id, 0x123u);
    QVERIFY(frames.at(0).data.isEmpty());
    QCOMPARE(frames.at(1).id, 0x12345678u);
    QVERIFY(frames.at(1).extended);
    QCOMPARE(frames.at(1).data, QByteArray::fromHex("1122"));
    QVERIFY(frames.at(2).remote);
    QCOMPARE(frames.at(2).data, QByteArray(3, '\0'));
    // Encoding the received remote frame gives back the original line, so the three zero bytes
    // preserve the length 3.
    QCOMPARE(slcanFrameLine(frames.at(2)), QByteArray("r1233\r"));
    QCOMPARE(frames.at(3).id, 0x7FFu);
    QCOMPARE(frames.at(3).data, QByteArray::fromHex("ee"));
    for (const CanFrame &frame : frames) {
        QVERIFY(frame.timestampMs >= before);
        QVERIFY(frame.monotonicMs >= 0);
    }
    QVERIFY(sendFailed.isEmpty());
    QVERIFY(rig.backend.isOpen());
}

void TstSlcanBackend::dropsSignalsAfterClosingInSlot()
{
    Rig rig;
    QVERIFY(rig.start({}));
    QVERIFY2(rig.open(), qPrintable(rig.error));
    // The spies are connected before the closing lambda, and slots run in connection order, so the
    // confirmation is recorded before the backend closes.
    QSignalSpy sent(&rig.backend, &CanBackend::framesSent);
    QSignalSpy received(&rig.backend, &CanBackend::framesReceived);
    // The confirmation and a received frame arrive in one read; the slot of the first
    // closes the backend, so the second is not reported.
    QObject::connect(&rig.backend, &CanBackend::framesSent, &rig.backend, [&rig] { rig.backend.close(); });
    // Muted, the adapter does not confirm the frame itself, which lets the test write the "z"
    // together with the received line.
    QVERIFY(rig.adapter.command("mute on"));
    QVERIFY(rig.backend.send(dataFrame(0x1, false, {}), nullptr));
    QVERIFY(rig.adapter.waitFor("got t0010", 3000));
    QVERIFY(rig.adapter.command("write " + QByteArray("z\rt2220\r").toHex()));
    QTRY_COMPARE(sent.size(), 1);
    QTest::qWait(200);
    QVERIFY(received.isEmpty());
    QVERIFY(!rig.backend.isOpen());
}

void TstSlcanBackend::refusesSendWhenClosedOrClosing()
{
    Rig rig;
    QVERIFY(rig.start({}));
    QString error;
    QVERIFY(!rig.backend.send(dataFrame(0x1, false, {}), &error));
    QCOMPARE(error, zh("CAN 通道未打开"));
    QVERIFY2(rig.open(), qPrintable(rig.error));
    // Sets only the shared flag, with the backend still open, to hold it in the moment between the
    // request to close and the closing itself. Sending must already be refused then, with the same
    // message as for a closed channel.
    rig.backend.transmitState()->closing.store(true);
    QVERIFY(!rig.backend.send(dataFrame(0x1, false, {}), &error));
    QCOMPARE(error, zh("CAN 通道未打开"));
    // Nor does the status poll write anything.
    rig.adapter.forget();
    QTest::qWait(1300);
    QVERIFY(rig.adapter.linesStartingWith("got F").isEmpty());
}

void TstSlcanBackend::failsWhenPortGoesAway()
{
    Rig rig;
    QVERIFY(rig.start({}));
    QVERIFY2(rig.open(), qPrintable(rig.error));
    QSignalSpy failed(&rig.backend, &CanBackend::failed);
    // Takes the far end away while the channel is open and idle; the backend must notice without a
    // send, report it once and close itself.
    rig.pty.stop();
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 3000);
    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(message.startsWith(zh("slcan 串口出错: ")) && message.size() > zh("slcan 串口出错: ").size(),
             qPrintable(message));
    QVERIFY(!rig.backend.isOpen());
}

// Supplies a QCoreApplication without a GUI, whose event loop the timers and signals of these
// tests depend on.
QTEST_GUILESS_MAIN(TstSlcanBackend)
#include "tst_slcanbackend.moc"
