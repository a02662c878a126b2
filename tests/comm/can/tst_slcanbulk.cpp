#include "comm/can/slcanrig.h"
#include "comm/can/slcan/slcancodec.h"

#include <QSerialPort>

using namespace vtl;
using slcantest::Rig;
using slcantest::dataFrame;
using slcantest::runUntil;

class TstSlcanBulk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void carriesHundredThousandFramesEachWayWholeAndInOrder();
};

// A bulk of frames over the pty, each way: the backend against the scripted adapter takes
// every one, whole and in order, and sends every one, each confirmed in order. A rate depends
// on the machine, so none is asserted; the rates are shown beside the same bytes read and
// written raw over the same pty pair in the same run (the raw reference checks nothing of
// ours, and a fifth of the frames gives its rate as well).
void TstSlcanBulk::carriesHundredThousandFramesEachWayWholeAndInOrder()
{
    constexpr int kFrames = 100000;
    constexpr int kRawFrames = kFrames / 5;
    // Each way is waited for, not timed: a frame answered at a time takes a round trip of
    // both processes, which a loaded machine stretches to minutes for the whole.
    constexpr int kWaitMs = 280000;
    Rig rig;
    QVERIFY(rig.start({}));
    QVERIFY2(rig.open(), qPrintable(rig.error));
    QSignalSpy failed(&rig.backend, &CanBackend::failed);

    // Adapter to backend.
    QList<CanFrame> frames;
    frames.reserve(kFrames);
    bool inOrder = true;
    QObject::connect(&rig.backend, &CanBackend::framesReceived, &rig.backend, [&](const QList<CanFrame> &batch) {
        for (const CanFrame &frame : batch) {
            const int k = int(frames.size());
            inOrder = inOrder && frame.id == quint32(0x100 + k % 0x400)
                && frame.data == QByteArray::fromHex(QByteArray::number(k, 16).rightJustified(8, '0'));
            frames.append(frame);
        }
    });
    QElapsedTimer timer;
    timer.start();
    QVERIFY(rig.adapter.command("burst " + QByteArray::number(kFrames)));
    QVERIFY(runUntil([&] { return frames.size() >= kFrames; }, kWaitMs));
    const double receiveSeconds = timer.nsecsElapsed() / 1e9;
    QCOMPARE(frames.size(), kFrames);
    QVERIFY(inOrder);

    // Backend to adapter: one frame in flight, the next written after its "z".
    QVERIFY(rig.adapter.command("expect " + QByteArray::number(kFrames)));
    QSignalSpy sent(&rig.backend, &CanBackend::framesSent);
    int queued = 0;
    int confirmed = 0;
    bool confirmedInOrder = true;
    bool allAccepted = true;
    const auto refill = [&] {
        while (queued < kFrames && queued - confirmed < 1000) {
            const QByteArray data = QByteArray::fromHex(QByteArray::number(queued, 16).rightJustified(8, '0'));
            allAccepted = rig.backend.send(dataFrame(0x100 + queued % 0x400, false, data, quint64(queued) + 1), nullptr)
                && allAccepted;
            ++queued;
        }
    };
    QObject::connect(&rig.backend, &CanBackend::framesSent, &rig.backend, [&](const QList<CanFrame> &batch) {
        for (const CanFrame &frame : batch)
            confirmedInOrder = confirmedInOrder && frame.txSequence == quint64(++confirmed);
        refill();
    });
    timer.restart();
    refill();
    QVERIFY(runUntil([&] { return confirmed >= kFrames || !failed.isEmpty(); }, kWaitMs));
    const double sendSeconds = timer.nsecsElapsed() / 1e9;
    QVERIFY(rig.adapter.waitFor("expect-ok " + QByteArray::number(kFrames), 10000));
    QVERIFY(confirmedInOrder);
    QVERIFY(allAccepted);
    QVERIFY(failed.isEmpty());
    // Nothing may answer the closing "C" into the raw measurement.
    QVERIFY(rig.adapter.command("mute on"));
    rig.backend.close();

    // The same bytes with no SLCAN handling at all: the burst read raw, and the frame lines
    // written raw, each after the answer to the one before.
    QSerialPort raw;
    raw.setPortName(rig.pty.first);
    QVERIFY(raw.open(QIODevice::ReadWrite));
    QTest::qWait(50);
    raw.readAll();
    const qint64 expected = qint64(kRawFrames) * 14;
    qint64 got = 0;
    auto counting = QObject::connect(&raw, &QSerialPort::readyRead, &raw, [&] { got += raw.readAll().size(); });
    timer.restart();
    QVERIFY(rig.adapter.command("raw " + QByteArray::number(kRawFrames)));
    QVERIFY(runUntil([&] { return got >= expected; }, kWaitMs));
    const double rawReceiveSeconds = timer.nsecsElapsed() / 1e9;
    QCOMPARE(got, expected);
    QObject::disconnect(counting);

    QVERIFY(rig.adapter.command("mute off"));
    QVERIFY(rig.adapter.command("expect " + QByteArray::number(kRawFrames)));
    int answered = 0;
    QByteArray replies;
    const auto writeLine = [&] {
        raw.write(*slcanFrameLine(dataFrame(0x100 + answered % 0x400, false,
                                            QByteArray::fromHex(QByteArray::number(answered, 16).rightJustified(8, '0')))));
    };
    QObject::connect(&raw, &QSerialPort::readyRead, &raw, [&] {
        replies += raw.readAll();
        while (replies.startsWith("z\r")) {
            replies.remove(0, 2);
            if (++answered < kRawFrames)
                writeLine();
        }
    });
    timer.restart();
    writeLine();
    QVERIFY(runUntil([&] { return answered >= kRawFrames; }, kWaitMs));
    const double rawSendSeconds = timer.nsecsElapsed() / 1e9;
    QVERIFY(rig.adapter.waitFor("expect-ok " + QByteArray::number(kRawFrames), 10000));

    qInfo("slcan over pty, %d frames each way: received %.0f frames/s (raw read of the same bytes %.0f/s);"
          " sent %.0f frames/s answered one at a time (raw write-and-wait of the same lines %.0f/s); raw over %d frames",
          kFrames, kFrames / receiveSeconds, kRawFrames / rawReceiveSeconds, kFrames / sendSeconds,
          kRawFrames / rawSendSeconds, kRawFrames);
}

QTEST_GUILESS_MAIN(TstSlcanBulk)
#include "tst_slcanbulk.moc"
