/*
 * Drives IsoTpTransport through whole transfers on a fake wire that supplies both the send
 * function and the clock. A test calls send() or injects a frame, then runs the wire up to a point
 * in its own time; the wire hands frames, confirmations, refusals and due timers to each node's
 * transport. Outcomes are read from the wire's log, the messages each node received and the
 * reports that IsoTpRig collects per node. Time moves only when a test runs the wire, so gaps and
 * timeouts can be compared to the millisecond. The last two tests use a transport without the
 * wire, to delete it inside its own callbacks and to feed it random frames.
 */
#include "comm/can/cansettings.h"
#include "comm/can/isotpframe.h"
#include "comm/can/isotptransport.h"
#include "comm/can/cantestkit.h"
#include "comm/can/fakecanwire.h"
#include "common/pythonoracle.h"
#include "common/testpaths.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace vtl;
using cantest::Finished;
using vtltest::FakeCanWire;

namespace {

// The factor 7 is odd, so 256 consecutive bytes all differ, and a lost, repeated or swapped
// segment changes the payload. The seed shifts the whole pattern.
QByteArray isoTpPayload(int count, int seed = 0)
{
    QByteArray out(count, '\0');
    for (int i = 0; i < count; ++i)
        out[i] = char((i * 7 + seed) & 0xFF);
    return out;
}

// Pads with 0xCC, the default padding of CanSettings, so that the result can be compared with
// whole frames the transport sends.
QByteArray hex(const char *text, int padTo = 0)
{
    QByteArray out = QByteArray::fromHex(text);
    if (out.size() < padTo)
        out.append(padTo - out.size(), char(0xCC));
    return out;
}

CanFrame frameOn(quint32 id, const QByteArray &data, bool fd = false, bool extended = false)
{
    CanFrame f;
    f.id = id;
    // An id above 0x7FF does not fit 11 bits, so the frame becomes extended whatever the caller
    // passed.
    f.extended = extended || id > 0x7FF;
    f.fd = fd;
    f.data = data;
    return f;
}

// Leaves tpIntervalMs unset, which for ISO-TP means 0: the receiver then grants frames without a
// gap.
CanSettings isoTpSettings(const QString &role, bool fd = false)
{
    CanSettings s;
    s.transport = QStringLiteral("ISO-TP");
    s.isoTpRole = role;
    s.canFd = fd;
    return s;
}

// One transport per wire node; node 0 is the tester, node 1 the ECU unless a test leaves it out.
struct IsoTpRig
{
    // Declared before the transports so that it is destroyed after them, since their send and
    // clock functions come from it.
    FakeCanWire wire;
    std::vector<std::unique_ptr<IsoTpTransport>> transports;
    // This list and the next have one entry per node, at the same index as in transports and
    // wire.nodes.
    QList<QList<Finished>> finished;
    QList<QStringList> responseFailures;

    // Adds a node and returns its transport, which the rig keeps owning. The index is read before
    // anything is appended, and the wire's node, both report lists and the transport then grow
    // together. Nodes are numbered in the order of the calls, so the tester has to be added first
    // to be node 0.
    IsoTpTransport *add(const CanSettings &settings)
    {
        const int index = int(transports.size());
        wire.nodes.append(FakeCanWire::Node());
        finished.append(QList<Finished>());
        responseFailures.append(QStringList());
        auto transport = std::make_unique<IsoTpTransport>(wire.sender(index), wire.clock());
        QString error;
        // A failed configuration only warns, and the node is wired up all the same; the test then
        // fails at its own checks.
        if (!transport->configure(settings, &error))
            qWarning("configure failed: %s", qPrintable(error));
        IsoTpTransport *t = transport.get();
        // Used only within this call, as a later append to nodes may move the entries. The
        // callbacks below capture the transport's pointer instead, which stays the same when the
        // unique_ptr is moved.
        FakeCanWire::Node &node = wire.nodes[index];
        node.receive = [t](const CanFrame &f) { return t->receiveFrame(f); };
        node.confirmed = [t](const CanFrame &f) { t->onFrameSent(f); };
        node.refused = [t](const CanFrame &f, const QString &m) { return t->onFrameFailed(f, m); };
        node.deadline = [t] { return t->pendingDeadline(); };
        node.timer = [t] { t->onTimer(); };
        // Success and failure both arrive here; an empty error means success. The slot captures
        // the index, not a reference into the list, because add() may make the list reallocate.
        QObject::connect(t, &IsoTpTransport::transmitFinished, t,
                         [this, index](const CanFrame &f, const QString &e) {
                             finished[index].append(Finished{f, e});
                         });
        QObject::connect(t, &IsoTpTransport::responseFailed, t,
                         [this, index](const QString &e) { responseFailures[index].append(e); });
        transports.push_back(std::move(transport));
        return t;
    }
};

// Works out the number of data frames independently of the transport. For 20 classic bytes the
// first frame carries 6, and (20 - 6 + 6) / 7 rounds the other 14 up to 2 consecutive frames, 3 in
// all. Flow control is not counted.
int expectedFrames(int size, bool fd)
{
    const int frameLength = fd ? 64 : 8;
    if (size <= (fd ? 62 : 7))
        return 1;
    // From 4096 bytes on the header takes six bytes instead of two, so a classic first frame
    // carries only 2 payload bytes.
    const int first = frameLength - (size >= 4096 ? 6 : 2);
    return 1 + (size - first + frameLength - 2) / (frameLength - 1);
}

} // namespace

class TestIsoTpTransport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripsBackToBack_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<int>("stMin");
        QTest::newRow("single classic") << 7 << false << 0;
        QTest::newRow("two consecutive classic") << 20 << false << 0;
        // 4095 is the largest length that fits 12 bits; the next row is the first to need the
        // escaped header.
        QTest::newRow("longest short form") << 4095 << false << 0;
        QTest::newRow("escaped length") << 4096 << false << 0;
        QTest::newRow("largest classic") << 16384 << false << 0;
        QTest::newRow("largest classic paced") << 16384 << false << 3;
        QTest::newRow("single fd") << 62 << true << 0;
        // One byte more than a CAN FD single frame holds: the first frame carries 62, and the
        // consecutive frame just the last one.
        QTest::newRow("short fd") << 63 << true << 0;
        QTest::newRow("largest fd") << 16384 << true << 2;
    }

    void roundTripsBackToBack()
    {
        QFETCH(int, size);
        QFETCH(bool, fd);
        QFETCH(int, stMin);
        IsoTpRig rig;
        IsoTpTransport *tester = rig.add(isoTpSettings(kIsoTpRoleTester, fd));
        CanSettings ecu = isoTpSettings(kIsoTpRoleEcu, fd);
        // The receiver's interval becomes the separation time in its flow control, which the
        // tester then has to keep.
        ecu.tpIntervalMs = stMin;
        rig.add(ecu);

        const QByteArray payload = isoTpPayload(size, 3);
        QString error;
        QVERIFY2(tester->send(frameOn(0x7E0, payload, fd), &error), qPrintable(error));
        // The limit is in the wire's time and leaves ample room: 16384 classic bytes need 2341
        // consecutive frames, about 7 seconds at 3 ms each.
        rig.wire.run(rig.wire.now + 120000);

        const int frames = expectedFrames(size, fd);
        QCOMPARE(rig.finished[0].size(), 1);
        QCOMPARE(rig.finished[0][0].error, QString());
        // The sender reports the whole payload once, with the number of data frames it took, not
        // one report per segment.
        QCOMPARE(int(rig.finished[0][0].frame.transportFrames), frames);
        QVERIFY(rig.finished[0][0].frame.isoTp);
        QCOMPARE(rig.finished[0][0].frame.data, payload);
        QCOMPARE(rig.wire.nodes[1].messages.size(), 1);
        const CanFrame got = rig.wire.nodes[1].messages[0];
        QCOMPARE(got.data, payload);
        QCOMPARE(int(got.transportFrames), frames);
        QVERIFY(got.isoTp);
        QCOMPARE(got.id, 0x7E0u);
        QCOMPARE(tester->transfersInProgress(), 0);

        // Consecutive frames keep the granted separation, counted from the confirmation.
        const QList<FakeCanWire::Sent> &log = rig.wire.log;
        qint64 previous = -1;
        for (const FakeCanWire::Sent &s : log) {
            // Leaves out the ECU's flow control and the tester's first frame; a high nibble of 2
            // marks a consecutive frame.
            if (s.from != 0 || (quint8(s.frame.data.at(0)) >> 4) != 2)
                continue;
            if (previous >= 0)
                QVERIFY(s.at - previous >= stMin);
            previous = s.at;
        }
    }

    void twentyBytesAsTheWireShowsThem()
    {
        IsoTpRig rig;
        IsoTpTransport *tester = rig.add(isoTpSettings(kIsoTpRoleTester));
        rig.add(isoTpSettings(kIsoTpRoleEcu));
        QVERIFY(tester->send(frameOn(0x7E0, isoTpPayload(20))));
        rig.wire.run(rig.wire.now + 5000);
        const QList<CanFrame> tester0 = rig.wire.sentBy(0);
        const QList<CanFrame> ecu = rig.wire.sentBy(1);
        QCOMPARE(tester0.size(), 3);
        // 0x14 is 20, the total length. The payload is split into 6, 7 and 7 bytes, and the
        // sequence starts at 1, as the first frame counts as 0.
        QCOMPARE(tester0[0].data, QByteArray::fromHex("1014") + isoTpPayload(20).left(6));
        QCOMPARE(tester0[1].data, QByteArray::fromHex("21") + isoTpPayload(20).mid(6, 7));
        QCOMPARE(tester0[2].data, QByteArray::fromHex("22") + isoTpPayload(20).mid(13, 7));
        for (const CanFrame &f : tester0) {
            QCOMPARE(f.id, 0x7E0u);
            QVERIFY(f.isoTp);
            // Segments carry the id of their transfer, while flow control, checked below, has 0
            // because it belongs to no transfer of its sender.
            QVERIFY(f.transferId != 0);
        }
        QCOMPARE(ecu.size(), 1);
        QCOMPARE(ecu[0].id, 0x7E8u);
        QCOMPARE(ecu[0].data, hex("300000", 8));
        QCOMPARE(ecu[0].transferId, quint64(0));
        QCOMPARE(int(rig.finished[0].value(0).frame.transportFrames), 3);
    }

    // The segments must be what an independent ISO 15765-2 encoder makes of the payload.
    void framingMatchesIndependentEncoder()
    {
        // A fixed seed makes every run compare the same payloads.
        QRandomGenerator random(1515);
        QByteArray request;
        struct Case
        {
            QByteArray payload;
            bool fd;
        };
        QList<Case> cases;
        // Mostly sizes around the points where the format changes, for classic and CAN FD frames
        // alike; the loop below adds random sizes up to 700.
        const QList<int> sizes = {1, 6, 7, 8, 12, 62, 63, 64, 100, 200, 4095, 4096, 5000, 16384};
        for (bool fd : {false, true}) {
            for (int size : sizes)
                cases.append(Case{isoTpPayload(size, int(random.bounded(256))), fd});
            for (int i = 0; i < 40; ++i)
                cases.append(Case{isoTpPayload(1 + int(random.bounded(700)), i), fd});
        }
        // One line per case goes in, and one line with the frames in hex, separated by blanks,
        // must come back in the same order.
        for (const Case &c : cases)
            request += (c.fd ? "fd " : "classic ") + c.payload.toHex() + '\n';

        QByteArray output;
        QString error;
        const QString script = vtltest::sourcePath("tests/comm/can/data/isotp_reference.py");
        QVERIFY2(vtltest::runPython({script}, request, &output, &error), qPrintable(error));
        const QList<QByteArray> expected = output.trimmed().split('\n');
        // Checked before the loop, which reads expected by the index of the case.
        QCOMPARE(expected.size(), cases.size());

        for (int i = 0; i < cases.size(); ++i) {
            // Each case gets a new rig, so the wire's log holds the segments of that payload
            // alone.
            IsoTpRig rig;
            IsoTpTransport *tester = rig.add(isoTpSettings(kIsoTpRoleTester, cases[i].fd));
            rig.add(isoTpSettings(kIsoTpRoleEcu, cases[i].fd));
            QVERIFY(tester->send(frameOn(0x7E0, cases[i].payload, cases[i].fd)));
            rig.wire.run(rig.wire.now + 120000);
            QByteArrayList ours;
            for (const CanFrame &f : rig.wire.sentBy(0))
                ours.append(f.data.toHex());
            // Compares whole frames, so the padding of the last one must match as well.
            QCOMPARE(ours.join(' '), expected[i].trimmed());
            QCOMPARE(rig.wire.nodes[1].messages.value(0).data, cases[i].payload);
        }
    }

    void refusesWhatItCannotSend_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("listenOnly");
        QTest::addColumn<bool>("channelFd");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("message"); // empty: accepted
        const QString iso = QStringLiteral("ISO-TP");
        QTest::newRow("not iso-tp") << QStringLiteral("J1939") << false << false << 0x7E0u << 3 << false
                                    << false << QStringLiteral("ISO-TP 未配置报文 ID 0x7E0 的通道");
        // An id outside the configured pairs belongs to no channel and is refused by id, before
        // its payload matters.
        QTest::newRow("id of no channel") << iso << false << false << 0x123u << 3 << false << false
                                          << QStringLiteral("ISO-TP 未配置报文 ID 0x123 的通道");
        QTest::newRow("remote") << iso << false << false << 0x7E0u << 3 << false << true
                                << QStringLiteral("ISO-TP 未配置报文 ID 0x7E0 的通道");
        QTest::newRow("empty") << iso << false << false << 0x7E0u << 0 << false << false
                               << QStringLiteral("ISO-TP 报文载荷不能为空");
        QTest::newRow("too long") << iso << false << false << 0x7E0u << 16385 << false << false
                                  << QStringLiteral("ISO-TP 报文最大支持 16384 字节");
        QTest::newRow("listen only") << iso << true << false << 0x7E0u << 3 << false << false
                                     << QStringLiteral("当前为只听模式，无法发送报文");
        QTest::newRow("fd on classic") << iso << false << false << 0x7E0u << 3 << true << false
                                       << QStringLiteral("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）");
        // 0x7DF addresses several ECUs at once, and their flow controls could not be told apart.
        // Eight bytes need more than one classic frame and are refused; the three bytes of the
        // next row go out as a single frame.
        QTest::newRow("functional multi-frame") << iso << false << false << 0x7DFu << 8 << false << false
                                                << QStringLiteral("ISO-TP 功能寻址不支持发送多帧报文，请使用物理寻址 ID");
        QTest::newRow("functional single") << iso << false << false << 0x7DFu << 3 << false << false << QString();
        // 0x712 lies in the range 710-71F that the test adds to the default pairs. It is therefore
        // a known channel id, but eight bytes need flow control and no partner is set for it.
        QTest::newRow("response id has no flow-control partner")
            << iso << false << false << 0x712u << 8 << false << false
            << QStringLiteral("ISO-TP 多帧发送需要为 ID 0x712 配置配对的流控响应 ID");
        QTest::newRow("fd single of 62") << iso << false << true << 0x7E0u << 62 << true << false << QString();
        QTest::newRow("largest") << iso << false << false << 0x7E0u << 16384 << false << false << QString();
    }

    void refusesWhatItCannotSend()
    {
        QFETCH(QString, transport);
        QFETCH(bool, listenOnly);
        QFETCH(bool, channelFd);
        QFETCH(quint32, id);
        QFETCH(int, size);
        QFETCH(bool, fd);
        QFETCH(bool, remote);
        QFETCH(QString, message);
        IsoTpRig rig;
        CanSettings s = isoTpSettings(kIsoTpRoleTester, channelFd);
        s.isoTpPairs = kDefaultIsoTpPairs + QStringLiteral(" 700:710-71F");
        s.transport = transport;
        s.listenOnly = listenOnly;
        IsoTpTransport *t = rig.add(s);
        CanFrame frame = frameOn(id, QByteArray(size, 'x'), fd);
        frame.remote = remote;
        QString error;
        // checkSend() and send() must give the same verdict and the same text. Because send()
        // follows on the same transport, this also shows that a check starts no transfer that
        // would block it.
        QCOMPARE(t->checkSend(frame, &error), message.isEmpty());
        QCOMPARE(error, message);
        error.clear();
        QCOMPARE(t->send(frame, &error), message.isEmpty());
        QCOMPARE(error, message);
        // Whether an id belongs to a channel does not depend on payload size or listen-only mode,
        // so it holds for many frames that send() refuses.
        QCOMPARE(t->isChannelId(frame), transport == QLatin1String("ISO-TP") && !remote && id != 0x123u);
    }

    void configurationFailuresLeaveItDisabled()
    {
        IsoTpRig rig;
        IsoTpTransport *t = rig.add(isoTpSettings(kIsoTpRoleTester));
        CanSettings bad = isoTpSettings(kIsoTpRoleTester);
        bad.isoTpPairs = QStringLiteral("7E0:zz");
        QString error;
        // The transport was working before this call. A failed configure() must not fall back to
        // the old pairs: afterwards even 0x7E0 is no channel.
        QVERIFY(!t->configure(bad, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!t->isChannelId(frameOn(0x7E0, "ab")));
        bad = isoTpSettings(kIsoTpRoleTester);
        bad.localAddress = QStringLiteral("FF");
        error.clear();
        QVERIFY(!t->configure(bad, &error));
        QVERIFY(!error.isEmpty());
        // With 18DA pairs the node's own address is part of the id, so an ECU has to know it
        // before it can tell which frames are meant for it.
        bad = isoTpSettings(kIsoTpRoleEcu);
        bad.isoTpPairs = QStringLiteral("18DA");
        error.clear();
        QVERIFY(!t->configure(bad, &error));
        QCOMPARE(error, QStringLiteral("ISO-TP 模拟节点使用 18DA 通道时请配置本地节点地址"));
        // Failures leave no lasting mark: a valid configuration enables the transport again.
        QVERIFY(t->configure(isoTpSettings(kIsoTpRoleTester), &error));
        QVERIFY(t->isChannelId(frameOn(0x7E0, "ab")));
    }

    // A scripted peer answers the tester's first frame; the table says how.
    void followsThePeersFlowControl_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArrayList>("answers"); // one flow control per wait point
        QTest::addColumn<int>("framesSent");
        QTest::addColumn<QString>("error"); // empty: success
        // 40 bytes make a first frame and five consecutive ones. Block size 2 releases two of
        // them, then block size 0, which means no limit, releases the other three.
        QTest::newRow("block of two then the rest")
            << 40 << QByteArrayList{"300200", "300000"} << 6 << QString();
        // Two answers are enough for two consecutive frames, as no flow control is awaited after
        // the last one.
        QTest::newRow("blocks of one") << 20 << QByteArrayList{"300100", "300100"} << 3 << QString();
        QByteArrayList tenWaits(10, "310000");
        QTest::newRow("ten waits then clear to send") << 20 << (tenWaits + QByteArrayList{"300000"}) << 3
                                                       << QString();
        // Ten waits in a row are tolerated, and the eleventh ends the transfer with only the first
        // frame sent.
        QTest::newRow("eleven waits") << 20 << QByteArrayList(11, "310000") << 1
                                      << QStringLiteral("ISO-TP 对端连续等待流控超过上限 (FC.WT)");
        QTest::newRow("overflow") << 20 << QByteArrayList{"320000"} << 1
                                  << QStringLiteral("ISO-TP 对端接收缓冲区溢出 (FC.OVFLW)");
        QTest::newRow("overflow after a block") << 40 << QByteArrayList{"300200", "320000"} << 3
                                                << QStringLiteral("ISO-TP 对端接收缓冲区溢出 (FC.OVFLW)");
        QTest::newRow("no answer") << 20 << QByteArrayList{} << 1
                                   << QStringLiteral("等待 ISO-TP 对端流控超时");
        QTest::newRow("no answer after a block") << 40 << QByteArrayList{"300200"} << 3
                                                 << QStringLiteral("等待 ISO-TP 对端流控超时");
        // A wait only postpones the timeout; if nothing follows it, the transfer still fails.
        QTest::newRow("wait then silence") << 20 << QByteArrayList{"310000"} << 1
                                           << QStringLiteral("等待 ISO-TP 对端流控超时");
    }

    void followsThePeersFlowControl()
    {
        QFETCH(int, size);
        QFETCH(QByteArrayList, answers);
        QFETCH(int, framesSent);
        QFETCH(QString, error);
        IsoTpRig rig;
        IsoTpTransport *tester = rig.add(isoTpSettings(kIsoTpRoleTester));
        QVERIFY(tester->send(frameOn(0x7E0, isoTpPayload(size))));
        for (const QByteArray &answer : answers) {
            // The first answer comes at 500 ms and the tenth at 5000 ms. The row with ten waits
            // therefore passes only if each wait starts the timeout anew.
            rig.wire.run(rig.wire.now + 500); // everything the last answer released, then a pause
            rig.wire.inject(frameOn(0x7E8, hex(answer.constData(), 8)));
        }
        rig.wire.run(rig.wire.now + 5000);
        QCOMPARE(rig.wire.sentBy(0).size(), framesSent);
        // Exactly one report per transfer, success or not, and the transport must keep neither the
        // transfer nor a deadline behind.
        QCOMPARE(rig.finished[0].size(), 1);
        QCOMPARE(rig.finished[0][0].error, error);
        QCOMPARE(rig.finished[0][0].frame.data, isoTpPayload(size));
        QCOMPARE(tester->transfersInProgress(), 0);
        QVERIFY(!tester->pendingDeadline());
    }

    void flowControlWhileSendingIsIgnored()
    {
        IsoTpRig rig;
        IsoTpTransport *tester = rig.add(isoTpSettings(kIsoTpRoleTester));
        QVERIFY(tester->send(frameOn(0x7E0, isoTpPayload(40))));
        rig.wire.run(rig.wire.now + 10);
        rig.wire.inject(frameOn(0x7E8, hex("300014", 8)));       // 20 ms apart
        rig.wire.run(rig.wire.now);                                 // one consecutive frame out
        // Were it honoured, this wait would stop the transfer, and with no clear-to-send after it
        // the transfer would time out. All six frames must go out instead.
        rig.wire.inject(frameOn(0x7E8, hex("310000", 8)));       // ignored while sending
        rig.wire.run(rig.wire.now + 5000);
        QCOMPARE(rig.finished[0].value(0).error, QString());
        QCOMPARE(rig.wire.sentBy(0).size(), 6);
    }

    void separationTimeFromTheConfirmation_data()
    {
        QTest::addColumn<QByteArray>("flowControl");
        QTest::addColumn<int>("gapMs");
        QTest::newRow("20 ms") << QByteArray("300014") << 20;
        QTest::newRow("100 microseconds waits 1 ms") << QByteArray("3000F3") << 1;
        // 0x80 is a reserved value and is treated as 0x7F, the longest separation.
        QTest::newRow("reserved waits the longest") << QByteArray("300080") << 127;
        QTest::newRow("none") << QByteArray("300000") << 0;
    }

    void separationTimeFromTheConfirmation()
    {
        QFETCH(QByteArray, flowControl);
        QFETCH(int, gapMs);
        IsoTpRig rig;
        IsoTpTransport *tester = rig.add(isoTpSettings(kIsoTpRoleTester));
        QVERIFY(tester->send(frameOn(0x7E0, isoTpPayload(60))));
        rig.wire.run(rig.wire.now + 10);
        rig.wire.inject(frameOn(0x7E8, hex(flowControl.constData(), 8)));
        rig.wire.run(rig.wire.now + 5000);
        QList<qint64> times;
        for (const FakeCanWire::Sent &s : rig.wire.log) {
            if (s.from == 0 && (quint8(s.frame.data.at(0)) >> 4) == 2)
                times.append(s.at);
        }
        // 60 bytes leave 54 after the first frame, which takes eight consecutive frames and gives
        // seven gaps.
        QCOMPARE(times.size(), 8);
        // The gap has to match exactly, neither shorter nor longer, which works because the wire's
        // clock moves only when it is run.
        for (int i = 1; i < times.size(); ++i)
            QCOMPARE(times[i] - times[i - 1], qint64(gapMs));
        QCOMPARE(rig.finished[0].value(0).error, QString());
    }

    void adapterTroubleEndsTheTransfer_data()
    {
        QTest::addColumn<int>("mode"); // 0 never confirmed, 1 refused by the adapter, 2 refused on hand-over
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("error");
        QTest::newRow("single never confirmed") << 0 << 5 << QStringLiteral("等待 CAN 适配器确认 ISO-TP 数据包超时");
        QTest::newRow("first frame never confirmed")
            << 0 << 20 << QStringLiteral("等待 CAN 适配器确认 ISO-TP 数据包超时");
        QTest::newRow("refused by the adapter") << 1 << 20 << QStringLiteral("总线关闭");
        QTest::newRow("refused without a message") << 1 << 5 << QStringLiteral("ISO-TP 数据包发送失败");
    }

    void adapterTroubleEndsTheTransfer()
    {
        QFETCH(int, mode);
        QFETCH(int, size);
        QFETCH(QString, error);
        IsoTpRig rig;
        IsoTpTransport *tester = rig.add(isoTpSettings(kIsoTpRoleTester));
        rig.add(isoTpSettings(kIsoTpRoleEcu));
        // Taken after both add() calls, since appending a node may move the earlier ones and leave
        // the reference dangling.
        FakeCanWire::Node &node = rig.wire.nodes[0];
        if (mode == 0)
            node.confirm = false;
        if (mode == 1) {
            node.refuse = true;
            // The last row expects the transport's own text, so the adapter gives an empty reason
            // there and the transport has to fill one in.
            node.refusal = error == QStringLiteral("ISO-TP 数据包发送失败") ? QString() : error;
        }
        QVERIFY(tester->send(frameOn(0x7E0, isoTpPayload(size))));
        const qint64 start = rig.wire.now;
        rig.wire.run(start + 5000);
        QCOMPARE(rig.finished[0].size(), 1);
        QCOMPARE(rig.finished[0][0].error, error);
        if (mode == 0)
            QCOMPARE(rig.wire.now >= start + 1000, true);
        QCOMPARE(tester->transfersInProgress(), 0);
    }

    void refusedFirstSegmentLeavesNothingBehind()
    {
        IsoTpRig rig;
        IsoTpTransport *tester = rig.add(isoTpSettings(kIsoTpRoleTester));
        rig.add(isoTpSettings(kIsoTpRoleEcu));
        // The send function itself returns false here, in contrast to a refusal that arrives after
        // the frame was accepted.
        rig.wire.nodes[0].accept = false;
        rig.wire.nodes[0].refusal = QStringLiteral("适配器未打开");
        QString error;
        QVERIFY(!tester->send(frameOn(0x7E0, isoTpPayload(20)), &error));
        QCOMPARE(error, QStringLiteral("适配器未打开"));
        QCOMPARE(tester->transfersInProgress(), 0);
        rig.wire.nodes[0].refusal.clear();
        QVERIFY(!tester->send(frameOn(0x7E0, isoTpPayload(3)), &error));
        QCOMPARE(error, QStringLiteral("ISO-TP 数据包发送失败"));
        // The caller already learned of the failure from send(), so transmitFinished must not
        // report it a second time.
        QVERIFY(rig.finished[0].isEmpty());
        rig.wire.nodes[0].accept = true;
        // The channel has to be free again after the refusals; a leftover transfer would make this
        // call fail as busy.
        QVERIFY(tester->send(frameOn(0x7E0, isoTpPayload(20)), &error));
        rig.wire.run(rig.wire.now + 5000);
        QCOMPARE(rig.finished[0].size(), 1);
        QCOMPARE(rig.finished[0][0].error, QString());
    }

    void oneTransferPerChannel()
    {
        IsoTpRig rig;
        CanSettings s = isoTpSettings(kIsoTpRoleTester);
        s.isoTpPairs = QStringLiteral("7E0:7E8 7E8:7F0 7E2:7EA");
        IsoTpTransport *tester = rig.add(s);
        QVERIFY(tester->send(frameOn(0x7E0, isoTpPayload(20))));
        QString error;
        // Even a single frame, which needs no flow control, has to wait while a transfer runs on
        // its channel. The wire has not been run, so the first transfer is still open.
        QVERIFY(!tester->send(frameOn(0x7E0, isoTpPayload(3)), &error));
        QCOMPARE(error, QStringLiteral("此 ISO-TP 通道已有正在发送的报文"));
        error.clear();
        // 0x7F0 shares the flow-control id 0x7E8 with the running transfer.
        QVERIFY(!tester->send(frameOn(0x7F0, isoTpPayload(20)), &error));
        QCOMPARE(error, QStringLiteral("此 ISO-TP 通道已有正在发送的报文"));
        // A pair that shares no id with the first one is independent, so two transfers run side by
        // side.
        QVERIFY(tester->send(frameOn(0x7E2, isoTpPayload(20)), &error));
        QCOMPARE(tester->transfersInProgress(), 2);
    }

    void receivesAndAnswers_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("listenOnly");
        QTest::addColumn<int>("tpIntervalMs"); // -1: unset
        QTest::addColumn<QByteArray>("expectedFlowControl"); // empty: none sent
        QTest::newRow("tester answers the ecu") << kIsoTpRoleTester << false << -1 << hex("300000", 8);
        // The separation byte can express at most 127 ms, so an interval of 150 is sent as 0x7F.
        QTest::newRow("granted separation is capped") << kIsoTpRoleTester << false << 150 << hex("30007F", 8);
        QTest::newRow("granted separation") << kIsoTpRoleTester << false << 20 << hex("300014", 8);
        QTest::newRow("listen role stays silent") << kIsoTpRoleListen << false << -1 << QByteArray();
        // Both silent rows must still deliver the message; only the answer is left out.
        QTest::newRow("listen-only adapter stays silent") << kIsoTpRoleTester << true << -1 << QByteArray();
    }

    void receivesAndAnswers()
    {
        QFETCH(QString, role);
        QFETCH(bool, listenOnly);
        QFETCH(int, tpIntervalMs);
        QFETCH(QByteArray, expectedFlowControl);
        IsoTpRig rig;
        CanSettings s = isoTpSettings(role);
        s.listenOnly = listenOnly;
        if (tpIntervalMs >= 0)
            s.tpIntervalMs = tpIntervalMs;
        IsoTpTransport *t = rig.add(s);
        const QByteArray payload = isoTpPayload(20);
        rig.wire.inject(frameOn(0x7E8, QByteArray::fromHex("1014") + payload.left(6)));
        // Runs what is due without moving the clock, so the flow control must be a direct answer
        // to the first frame.
        rig.wire.run(rig.wire.now);
        const QList<CanFrame> answers = rig.wire.sentBy(0);
        if (expectedFlowControl.isEmpty()) {
            QVERIFY(answers.isEmpty());
        } else {
            QCOMPARE(answers.size(), 1);
            QCOMPARE(answers[0].id, 0x7E0u);
            QCOMPARE(answers[0].data, expectedFlowControl);
        }
        // The two remaining segments carry 7 bytes each: 6 + 7 + 7 makes the 20 announced, and the
        // message is complete.
        rig.wire.inject(frameOn(0x7E8, QByteArray::fromHex("21") + payload.mid(6, 7)));
        rig.wire.inject(frameOn(0x7E8, QByteArray::fromHex("22") + payload.mid(13, 7)));
        rig.wire.run(rig.wire.now);
        QCOMPARE(rig.wire.nodes[0].messages.size(), 1);
        QCOMPARE(rig.wire.nodes[0].messages[0].data, payload);
        QCOMPARE(int(rig.wire.nodes[0].messages[0].transportFrames), 3);
        QCOMPARE(t->receptionsInProgress(), 0);
    }

    void tooLongFirstFrameIsRefused()
    {
        IsoTpRig rig;
        IsoTpTransport *t = rig.add(isoTpSettings(kIsoTpRoleTester));
        // 0x4E20 is 20000, above the limit of 16384. The sender is told so with flow status 2,
        // overflow, and no reception is opened.
        rig.wire.inject(frameOn(0x7E8, QByteArray::fromHex("100000004E20") + "ab"));
        rig.wire.run(rig.wire.now);
        // If nothing was sent, value(0) returns an empty frame and the comparison fails, where an
        // index would run past the end.
        QCOMPARE(rig.wire.sentBy(0).value(0).data, hex("320000", 8));
        QCOMPARE(t->receptionsInProgress(), 0);
    }

    void receptionDeadlines_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("flowControlSeen");
        QTest::addColumn<bool>("completes");
        // The limit itself is already too late: a receiver that answers gives up at 1000 ms, one
        // that only listens at 1500 ms.
        QTest::newRow("replying within 1000 ms") << kIsoTpRoleTester << 999 << false << true;
        QTest::newRow("replying after 1000 ms") << kIsoTpRoleTester << 1000 << false << false;
        QTest::newRow("passive within 1500 ms") << kIsoTpRoleListen << 1499 << false << true;
        QTest::newRow("passive after 1500 ms") << kIsoTpRoleListen << 1500 << false << false;
        // The listener sees another node's flow control 1000 ms after the first frame, which
        // starts its wait again. The data then comes 900 ms later, within the limit although 1900
        // ms have passed in all.
        QTest::newRow("flow control seen extends the wait") << kIsoTpRoleListen << 1900 << true << true;
    }

    void receptionDeadlines()
    {
        QFETCH(QString, role);
        QFETCH(int, gapMs);
        QFETCH(bool, flowControlSeen);
        QFETCH(bool, completes);
        IsoTpRig rig;
        rig.add(isoTpSettings(role));
        const QByteArray payload = isoTpPayload(20);
        rig.wire.inject(frameOn(0x7E8, QByteArray::fromHex("1014") + payload.left(6)));
        rig.wire.run(rig.wire.now);
        if (flowControlSeen) {
            rig.wire.run(rig.wire.now + 1000);
            // The receiving node's flow control on 0x7E0 for data on 0x7E8.
            rig.wire.inject(frameOn(0x7E0, hex("300000", 8)));
            rig.wire.run(rig.wire.now + gapMs - 1000);
        } else {
            rig.wire.run(rig.wire.now + gapMs);
        }
        rig.wire.inject(frameOn(0x7E8, QByteArray::fromHex("21") + payload.mid(6, 7)));
        rig.wire.inject(frameOn(0x7E8, QByteArray::fromHex("22") + payload.mid(13, 7)));
        rig.wire.run(rig.wire.now);
        // After the deadline the reception is gone, so the late frames count as consecutive frames
        // without a first one and deliver nothing.
        QCOMPARE(rig.wire.nodes[0].messages.size(), completes ? 1 : 0);
    }

    void brokenReceptionsAreDropped_data()
    {
        QTest::addColumn<QByteArrayList>("frames");
        QTest::addColumn<QByteArrayList>("delivered");
        // Announces 20 bytes and brings the first six, 00 to 05, so the next frame has to carry
        // sequence number 1.
        const QByteArray ff = "1014000102030405";
        // Sequence 2 comes where 1 is due and ends the reception. The correct frames after it must
        // not revive it, or a message with a hole could be delivered.
        QTest::newRow("wrong sequence drops, the rest is ignored")
            << QByteArrayList{ff, "2206070809", "2106070809" "0a0b0c", "220d0e0f10111213"} << QByteArrayList{};
        // The single frame is delivered at once and the half-built message given up, so the
        // consecutive frame after it finds no reception.
        QTest::newRow("single frame replaces the reception")
            << QByteArrayList{ff, "03aabbcc", "2106070809" "0a0b0c"} << QByteArrayList{"aabbcc"};
        // Two bytes arrive while 14 are still missing. Only the last frame may be short, so the
        // reception is dropped.
        QTest::newRow("short consecutive frame before the end")
            << QByteArrayList{ff, "210607", "220d0e0f10111213"} << QByteArrayList{};
        QTest::newRow("consecutive frame without a first frame")
            << QByteArrayList{"2106070809" "0a0b0c"} << QByteArrayList{};
        // The second first frame announces nine bytes: six come with it and 16, 17, 18 with the
        // next frame. The byte 19 is beyond the total and is cut off as padding.
        QTest::newRow("new first frame restarts")
            << QByteArrayList{ff, "2106070809" "0a0b0c", "1009101112131415", "2116171819"}
            << QByteArrayList{"101112131415161718"};
    }

    void brokenReceptionsAreDropped()
    {
        QFETCH(QByteArrayList, frames);
        QFETCH(QByteArrayList, delivered);
        IsoTpRig rig;
        // The listening role sends no flow control, so the wire carries just the injected frames.
        rig.add(isoTpSettings(kIsoTpRoleListen));
        for (const QByteArray &f : frames)
            rig.wire.inject(frameOn(0x7E8, QByteArray::fromHex(f)));
        rig.wire.run(rig.wire.now);
        QByteArrayList got;
        for (const CanFrame &f : rig.wire.nodes[0].messages)
            got.append(f.data.toHex());
        QCOMPARE(got, delivered);
    }

    void normalFixedIdsShareOneChannel()
    {
        IsoTpRig rig;
        CanSettings s = isoTpSettings(kIsoTpRoleEcu);
        s.isoTpPairs = QStringLiteral("18DA");
        s.localAddress = QStringLiteral("10");
        rig.add(s);
        const QByteArray payload = isoTpPayload(10);
        // The last two bytes of the id are target 10 and source F1. The answer swaps them and goes
        // out on 0x18DAF110. Ten bytes then need one more frame, which arrives below with a
        // different priority in the id and must still join this reception.
        rig.wire.inject(frameOn(0x18DA10F1, QByteArray::fromHex("100a") + payload.left(6), false, true));
        rig.wire.run(rig.wire.now);
        const QList<CanFrame> answers = rig.wire.sentBy(0);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].id, 0x18DAF110u);
        QVERIFY(answers[0].extended);
        // Another priority, the same reception.
        rig.wire.inject(frameOn(0x1CDA10F1, QByteArray::fromHex("21") + payload.mid(6, 4), false, true));
        rig.wire.run(rig.wire.now);
        QCOMPARE(rig.wire.nodes[0].messages.size(), 1);
        QCOMPARE(rig.wire.nodes[0].messages[0].data, payload);
    }

    void failPendingReportsEachTransferOnce()
    {
        IsoTpRig rig;
        CanSettings s = isoTpSettings(kIsoTpRoleTester);
        s.isoTpPairs = QStringLiteral("7E0:7E8 7E2:7EA");
        IsoTpTransport *tester = rig.add(s);
        QVERIFY(tester->send(frameOn(0x7E0, isoTpPayload(20))));
        QVERIFY(tester->send(frameOn(0x7E2, isoTpPayload(30))));
        // Lets both first frames go out and be confirmed, so the transfers are waiting for flow
        // control when they are failed.
        rig.wire.run(rig.wire.now + 10);
        tester->failPending(QStringLiteral("总线关闭"));
        // Runs well past the timeouts: a deadline left armed would add a second report for a
        // transfer.
        rig.wire.run(rig.wire.now + 10000);
        QCOMPARE(rig.finished[0].size(), 2);
        for (const Finished &f : rig.finished[0])
            QCOMPARE(f.error, QStringLiteral("总线关闭"));
        QVERIFY(!tester->pendingDeadline());
    }

    void resetInsideAReportStopsTheRest()
    {
        IsoTpRig rig;
        CanSettings s = isoTpSettings(kIsoTpRoleTester);
        s.isoTpPairs = QStringLiteral("7E0:7E8 7E2:7EA");
        IsoTpTransport *tester = rig.add(s);
        QVERIFY(tester->send(frameOn(0x7E0, isoTpPayload(20))));
        QVERIFY(tester->send(frameOn(0x7E2, isoTpPayload(30))));
        int reports = 0;
        // The slot resets the transport while failPending() is still going through its transfers.
        // The second transfer is gone by then, so it must not be reported.
        connect(tester, &IsoTpTransport::transmitFinished, tester, [&] {
            ++reports;
            tester->reset();
        });
        tester->failPending(QStringLiteral("总线关闭"));
        QCOMPARE(reports, 1);
    }

    void survivesBeingDeletedFromItsOwnCallOuts_data()
    {
        QTest::addColumn<int>("where"); // 0 inside sendFrame, 1 inside transmitFinished, 2 inside responseFailed
        QTest::newRow("send function") << 0;
        QTest::newRow("finished report") << 1;
        QTest::newRow("response failure") << 2;
    }

    void survivesBeingDeletedFromItsOwnCallOuts()
    {
        QFETCH(int, where);
        qint64 now = 1000;
        // The callbacks capture this variable by reference and set it to null when they delete the
        // object, which lets the test see whether the deletion took place.
        IsoTpTransport *t = nullptr;
        bool refuse = false;
        t = new IsoTpTransport(
            [&](const CanFrame &, QString *) {
                if (where == 0) {
                    delete t;
                    t = nullptr;
                    return false;
                }
                return !refuse;
            },
            [&now] { return now; });
        QVERIFY(t->configure(isoTpSettings(kIsoTpRoleTester)));
        connect(t, &IsoTpTransport::transmitFinished, [&] {
            if (where == 1) {
                delete t;
                t = nullptr;
            }
        });
        connect(t, &IsoTpTransport::responseFailed, [&] {
            if (where == 2) {
                delete t;
                t = nullptr;
            }
        });
        if (where == 0) {
            // The object is deleted while send() is still running, so send() must return false
            // without touching its members again.
            QVERIFY(!t->send(frameOn(0x7E0, isoTpPayload(20))));
            QVERIFY(!t);
            return;
        }
        if (where == 1) {
            QVERIFY(t->send(frameOn(0x7E0, isoTpPayload(20))));
            // The send function accepted the first frame, but no confirmation was reported. After
            // 2000 ms the wait for it is over, and onTimer() reports the failure to the slot that
            // deletes the object.
            now += 2000;
            t->onTimer();
            QVERIFY(!t);
            return;
        }
        // From here on the send function refuses the flow control that answers the first frame.
        // This raises responseFailed, whose slot deletes the object inside receiveFrame().
        refuse = true;
        QVERIFY(!t->receiveFrame(frameOn(0x7E8, QByteArray::fromHex("1014000102030405"))));
        QVERIFY(!t);
    }

    // Random streams into the receive side: state stays bounded, a reception always has a
    // deadline armed, and a reset leaves nothing to complete.
    void randomStreamsStayBounded()
    {
        // A fixed seed repeats the same stream in each run, so a failure can be reproduced.
        QRandomGenerator random(27930);
        qint64 now = 1000;
        int handedOver = 0;
        IsoTpTransport t([&](const CanFrame &, QString *) { ++handedOver; return true; }, [&now] { return now; });
        CanSettings s = isoTpSettings(kIsoTpRoleTester, true);
        s.isoTpPairs = QStringLiteral("7E0:7E8 7DF:7E8-7EF 18DA");
        QVERIFY(t.configure(s));
        // Request, response, functional and normal fixed ids are mixed, two of which differ only
        // in priority. 0x123 belongs to no channel.
        const quint32 ids[] = {0x7E0, 0x7E8, 0x7E9, 0x7DF, 0x18DA10F1, 0x18DAF110, 0x1CDA10F1, 0x123};
        const int rounds = 1000000;
        int delivered = 0;
        for (int i = 0; i < rounds; ++i) {
            const quint32 id = ids[random.bounded(8)];
            const bool fd = random.bounded(4) == 0;
            // CAN FD lengths are drawn through the DLC, so only valid ones occur; classic frames
            // get 0 to 8 bytes.
            int length = fd ? canDlcToLength(int(random.bounded(16))) : int(random.bounded(9));
            QByteArray data(length, '\0');
            for (int b = 0; b < length; ++b)
                data[b] = char(random.bounded(256));
            if (length > 0) {
                // Mostly well-formed protocol control bytes, so that receptions get far.
                const quint32 kind = random.bounded(8);
                // Half of the non-empty frames become consecutive frames with a random sequence
                // number. One in eight becomes a first frame whose length has a high nibble of 0
                // or 1, at most 511 bytes, short enough to be completed now and then.
                if (kind < 4)
                    data[0] = char(0x20 | (data.at(0) & 0x0F));
                else if (kind == 4 && length > 1)
                    data[0] = char(0x10 | (data.at(0) & 0x01));
            }
            CanFrame frame = frameOn(id, data, fd, id > 0x7FF);
            if (const std::optional<CanFrame> out = t.receiveFrame(frame)) {
                ++delivered;
                QVERIFY(out->data.size() <= kIsoTpMaxPayload);
                QVERIFY(out->isoTp);
            }
            // Eight ids are in use, so more receptions than that would mean that old ones pile up.
            QVERIFY(t.receptionsInProgress() <= 8);
            // Without an armed deadline a reception whose sender falls silent would stay open for
            // good.
            if (t.receptionsInProgress() > 0)
                QVERIFY(t.pendingDeadline().has_value());
            if (random.bounded(64) == 0) {
                // Steps of up to 1699 ms go past the 1000 ms receive limit at times, so receptions
                // end by timeout as well as by completion.
                now += random.bounded(1700);
                // Calls the timer only when it is due, as the owner of the transport would.
                if (t.pendingDeadline() && *t.pendingDeadline() <= now)
                    t.onTimer();
            }
            if (random.bounded(5000) == 0) {
                t.reset();
                QCOMPARE(t.receptionsInProgress(), 0);
                QVERIFY(!t.pendingDeadline());
            }
        }
        // Guards against a stream that never completes a message or triggers an answer, for which
        // the checks above would prove little.
        QVERIFY(delivered > 0);
        QVERIFY(handedOver > 0);
        // After a reset a reception in progress cannot complete.
        t.reset();
        QVERIFY(!t.receiveFrame(frameOn(0x7E8, QByteArray::fromHex("1009000102030405"))));
        t.reset();
        // These three bytes would complete the nine announced by the first frame, had the reset
        // not dropped it.
        QVERIFY(!t.receiveFrame(frameOn(0x7E8, QByteArray::fromHex("21060708"))));
        QCOMPARE(t.receptionsInProgress(), 0);
    }
};

QTEST_GUILESS_MAIN(TestIsoTpTransport)
#include "tst_isotptransport.moc"
