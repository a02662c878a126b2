#include "comm/can/cansettings.h"
#include "comm/can/cantestkit.h"
#include "comm/can/fakecanwire.h"
#include "core/can/j1939.h"
#include "comm/can/j1939transport.h"

#include <QRandomGenerator>
#include <QTest>
#include <memory>

using namespace vtl;
using cantest::Finished;
using vtltest::FakeCanWire;

namespace {

constexpr quint32 kPgnA = 0xEF00; // proprietary A, peer to peer
constexpr quint8 kTester = 0x80;
constexpr quint8 kEcu = 0x20;

QByteArray j1939Payload(int count, int seed = 0)
{
    QByteArray out(count, '\0');
    for (int i = 0; i < count; ++i)
        out[i] = char((i * 5 + seed) & 0xFF);
    return out;
}

CanSettings j1939Settings(const QString &localAddress, const QString &transport = QStringLiteral("J1939"))
{
    CanSettings s;
    s.transport = transport;
    s.localAddress = localAddress;
    return s;
}

CanFrame message(quint32 pgn, quint8 destination, quint8 source, const QByteArray &data, quint8 priority = 6)
{
    CanFrame f;
    f.id = j1939ComposeId(priority, pgn, destination, source);
    f.extended = true;
    f.data = data;
    return f;
}

// A TP.CM or TP.DT frame as a peer sends it; `data` is the 8 bytes in hex.
CanFrame tpFrame(quint32 tpPgn, quint8 source, quint8 destination, const QByteArray &hexData)
{
    CanFrame f = j1939TpBaseFrame(tpPgn, source, destination);
    f.data = QByteArray::fromHex(hexData);
    return f;
}

QByteArray pgnBytes(quint32 pgn)
{
    QByteArray b(3, '\0');
    j1939WritePgn(reinterpret_cast<uchar *>(b.data()), pgn);
    return b.toHex();
}

struct J1939Rig
{
    FakeCanWire wire;
    std::vector<std::unique_ptr<J1939Transport>> transports;
    QList<QList<Finished>> finished;

    J1939Transport *add(const CanSettings &settings)
    {
        const int index = int(transports.size());
        wire.nodes.append(FakeCanWire::Node());
        finished.append(QList<Finished>());
        auto transport =
            std::make_unique<J1939Transport>(wire.sender(index), J1939Transport::ComposeId(), wire.clock());
        transport->configure(settings);
        J1939Transport *t = transport.get();
        FakeCanWire::Node &node = wire.nodes[index];
        node.receive = [t](const CanFrame &f) { return t->receiveFrame(f); };
        node.confirmed = [t](const CanFrame &f) { t->onFrameSent(f); };
        node.refused = [t](const CanFrame &f, const QString &m) { return t->onFrameFailed(f, m); };
        node.deadline = [t] { return t->pendingDeadline(); };
        node.timer = [t] { t->onTimer(); };
        QObject::connect(t, &J1939Transport::transmitFinished, t,
                         [this, index](const CanFrame &f, const QString &e) {
                             finished[index].append(Finished{f, e});
                         });
        transports.push_back(std::move(transport));
        return t;
    }

    // The TP.CM frames node sent, as "control byte, byte 1" pairs in hex.
    QStringList controls(int node) const
    {
        QStringList out;
        for (const CanFrame &f : wire.sentBy(node)) {
            if (j1939DecomposeId(f.id).pgn == 0xEC00)
                out.append(QString::fromLatin1(f.data.left(2).toHex()));
        }
        return out;
    }
};

} // namespace

class TestJ1939Transport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void broadcastOfNineBytes()
    {
        J1939Rig rig;
        J1939Transport *sender = rig.add(j1939Settings(QStringLiteral("80")));
        rig.add(j1939Settings(QString())); // watches
        const QByteArray payload = j1939Payload(9);
        const CanFrame frame = message(0xFEF1, 0xFF, kTester, payload);
        QVERIFY(sender->send(frame));
        rig.wire.run(rig.wire.now + 5000);

        const QList<FakeCanWire::Sent> &log = rig.wire.log;
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[0].frame.id, j1939ComposeId(7, 0xEC00, 0xFF, kTester));
        QCOMPARE(log[0].frame.data.toHex(), QByteArray("20090002ff") + pgnBytes(0xFEF1));
        QCOMPARE(log[1].frame.id, j1939ComposeId(7, 0xEB00, 0xFF, kTester));
        QCOMPARE(log[1].frame.data, QByteArray::fromHex("01") + payload.left(7));
        QCOMPARE(log[2].frame.data, QByteArray::fromHex("02") + payload.mid(7) + QByteArray(5, char(0xFF)));
        QCOMPARE(log[1].at - log[0].at, qint64(50));
        QCOMPARE(log[2].at - log[1].at, qint64(50));
        QCOMPARE(rig.finished[0].size(), 1);
        QCOMPARE(rig.finished[0][0].error, QString());
        QCOMPARE(int(rig.finished[0][0].frame.transportFrames), 2);
        QCOMPARE(rig.finished[0][0].frame.id, frame.id);

        QCOMPARE(rig.wire.nodes[1].messages.size(), 1);
        const CanFrame got = rig.wire.nodes[1].messages[0];
        QCOMPARE(got.data, payload);
        QCOMPARE(got.id, j1939ComposeId(7, 0xFEF1, 0xFF, kTester)); // priority of the BAM
        QCOMPARE(int(got.transportFrames), 2);
    }

    void connectionModeBackToBack_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("gapMs");
        QTest::newRow("nine bytes") << 9 << QStringLiteral("J1939") << 50;
        QTest::newRow("one hundred bytes") << 100 << QStringLiteral("J1939") << 50;
        QTest::newRow("largest") << 1785 << QStringLiteral("J1939") << 50;
        QTest::newRow("gb/t 27930 paces at 10 ms") << 1785 << QStringLiteral("GB/T 27930") << 10;
    }

    void connectionModeBackToBack()
    {
        QFETCH(int, size);
        QFETCH(QString, transport);
        QFETCH(int, gapMs);
        J1939Rig rig;
        J1939Transport *sender = rig.add(j1939Settings(QStringLiteral("80"), transport));
        rig.add(j1939Settings(QStringLiteral("20"), transport));
        const QByteArray payload = j1939Payload(size, 9);
        QVERIFY(sender->send(message(kPgnA, kEcu, kTester, payload)));
        rig.wire.run(rig.wire.now + 200000);

        const int packets = (size + 6) / 7;
        QCOMPARE(rig.finished[0].size(), 1);
        QCOMPARE(rig.finished[0][0].error, QString());
        QCOMPARE(int(rig.finished[0][0].frame.transportFrames), packets);
        QCOMPARE(rig.wire.nodes[1].messages.size(), 1);
        const CanFrame got = rig.wire.nodes[1].messages[0];
        QCOMPARE(got.data, payload);
        QCOMPARE(got.id, j1939ComposeId(7, kPgnA, kEcu, kTester)); // priority of the RTS
        QCOMPARE(rig.controls(1), (QStringList{QStringLiteral("11%1").arg(packets, 2, 16, QLatin1Char('0')),
                                               QStringLiteral("13%1").arg(size & 0xFF, 2, 16, QLatin1Char('0'))}));
        qint64 previous = -1;
        for (const FakeCanWire::Sent &s : rig.wire.log) {
            if (s.from != 0 || j1939DecomposeId(s.frame.id).pgn != 0xEB00)
                continue;
            if (previous >= 0)
                QCOMPARE(s.at - previous, qint64(gapMs));
            previous = s.at;
        }
        QCOMPARE(sender->transfersInProgress(), 0);
        QVERIFY(!sender->pendingDeadline());
    }

    // A scripted receiver at 0x20 answers the tester's RTS. Steps: "wait N" advances the
    // clock, anything else is a TP.CM payload (without the PGN) the receiver sends.
    void followsTheReceiver_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("packetsSent");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("abortsSent");
        QTest::newRow("two packets per CTS")
            << 35 << QStringList{"1102010000", "wait 500", "1102030000", "wait 500", "1101050000", "wait 500", "1323000500"}
            << QList<int>{1, 2, 3, 4, 5} << QString() << QStringList{};
        QTest::newRow("end acknowledgement with a wrong size")
            << 35 << QStringList{"1105010000", "wait 500", "1322000500"} << QList<int>{1, 2, 3, 4, 5}
            << QStringLiteral("等待 EndOfMsgACK 应答超时") << QStringList{"ff03"};
        QTest::newRow("end acknowledgement with a wrong count")
            << 35 << QStringList{"1105010000", "wait 500", "1323000400"} << QList<int>{1, 2, 3, 4, 5}
            << QStringLiteral("等待 EndOfMsgACK 应答超时") << QStringList{"ff03"};
        QTest::newRow("hold then resume")
            << 14 << QStringList{"1100ff0000", "wait 1000", "1102010000", "wait 500", "130e000200"}
            << QList<int>{1, 2} << QString() << QStringList{};
        QTest::newRow("hold without resume") << 14 << QStringList{"1100ff0000"} << QList<int>{}
                                             << QStringLiteral("等待对端 CTS 流控超时") << QStringList{"ff03"};
        QTest::newRow("packet zero asked") << 14 << QStringList{"1102000000"} << QList<int>{}
                                           << QStringLiteral("对端 CTS 请求的多帧包序号无效：0")
                                           << QStringList{"ff04"};
        QTest::newRow("packet beyond the last asked") << 14 << QStringList{"1102030000"} << QList<int>{}
                                                      << QStringLiteral("对端 CTS 请求的多帧包序号无效：3")
                                                      << QStringList{"ff04"};
        QTest::newRow("no CTS") << 14 << QStringList{} << QList<int>{} << QStringLiteral("等待对端 CTS 流控超时")
                                << QStringList{"ff03"};
        QTest::newRow("peer aborts") << 14 << QStringList{"ff02ffffff"} << QList<int>{}
                                     << QStringLiteral("TP 连接中止（原因 2）") << QStringList{};
        // A CTS while the packets it allowed are still going out breaks the session (reason 4).
        QTest::newRow("CTS while packets go out")
            << 35 << QStringList{"1105010000", "wait 60", "1105010000"} << QList<int>{1, 2}
            << QStringLiteral("数据传输过程中收到对端 CTS") << QStringList{"ff04"};
        QTest::newRow("repeat from packet two")
            << 21 << QStringList{"1103010000", "wait 500", "1102020000", "wait 500", "1315000300"}
            << QList<int>{1, 2, 3, 2, 3} << QString() << QStringList{};
    }

    void followsTheReceiver()
    {
        QFETCH(int, size);
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, packetsSent);
        QFETCH(QString, error);
        QFETCH(QStringList, abortsSent);
        J1939Rig rig;
        J1939Transport *sender = rig.add(j1939Settings(QStringLiteral("80")));
        QVERIFY(sender->send(message(kPgnA, kEcu, kTester, j1939Payload(size))));
        rig.wire.run(rig.wire.now + 10);
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1String("wait "))) {
                rig.wire.run(rig.wire.now + step.mid(5).toInt());
                continue;
            }
            rig.wire.inject(tpFrame(0xEC00, kEcu, kTester, step.toLatin1() + pgnBytes(kPgnA)));
            rig.wire.run(rig.wire.now);
        }
        rig.wire.run(rig.wire.now + 5000);
        QList<int> sent;
        QStringList aborts;
        for (const CanFrame &f : rig.wire.sentBy(0)) {
            const quint32 pgn = j1939DecomposeId(f.id).pgn;
            if (pgn == 0xEB00)
                sent.append(quint8(f.data.at(0)));
            else if (quint8(f.data.at(0)) == 0xFF)
                aborts.append(QString::fromLatin1(f.data.left(2).toHex()));
        }
        QCOMPARE(sent, packetsSent);
        QCOMPARE(aborts, abortsSent);
        QCOMPARE(rig.finished[0].size(), 1);
        QCOMPARE(rig.finished[0][0].error, error);
        QCOMPARE(sender->transfersInProgress(), 0);
    }

    void refusesWhatItCannotSend_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("localAddress");
        QTest::addColumn<bool>("listenOnly");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<QString>("message");
        const QString j = QStringLiteral("J1939");
        const quint32 id = j1939ComposeId(6, kPgnA, kEcu, kTester);
        QTest::newRow("not enabled") << QStringLiteral("ISO-TP") << QString() << false << id << true << 20 << false
                                     << QStringLiteral("经典 CAN 单帧最多 8 字节；请勾选 CAN FD 或在 CAN 卡片中启用 J1939 / GB/T 27930 多帧传输");
        QTest::newRow("standard id") << j << QString() << false << 0x123u << false << 20 << false
                                     << QStringLiteral("J1939 / GB/T 27930 多帧报文必须使用 29 位扩展帧 ID");
        QTest::newRow("id beyond 29 bits") << j << QString() << false << 0x20000000u << true << 20 << false
                                           << QStringLiteral("J1939 / GB/T 27930 多帧报文必须使用 29 位扩展帧 ID");
        QTest::newRow("1786 bytes") << j << QString() << false << id << true << 1786 << false
                                    << QStringLiteral("J1939 / GB/T 27930 多帧报文最大支持 1785 字节");
        QTest::newRow("1785 bytes") << j << QString() << false << id << true << 1785 << false << QString();
        QTest::newRow("listen only") << j << QString() << true << id << true << 20 << false
                                     << QStringLiteral("当前为只听模式，无法发送多帧报文");
        QTest::newRow("eight bytes") << j << QString() << false << id << true << 8 << false
                                     << QStringLiteral("多帧传输需要至少 9 字节的经典 CAN 数据报文");
        QTest::newRow("fd") << j << QString() << false << id << true << 20 << true
                            << QStringLiteral("多帧传输需要至少 9 字节的经典 CAN 数据报文");
        QTest::newRow("null source without a local address")
            << j << QString() << false << j1939ComposeId(6, kPgnA, kEcu, 0xFE) << true << 20 << false
            << QStringLiteral("多帧发送需要有效的源地址（00–FD），源地址 FE 可使用配置的本地节点地址");
        QTest::newRow("null source with a local address")
            << j << QStringLiteral("80") << false << j1939ComposeId(6, kPgnA, kEcu, 0xFE) << true << 20 << false
            << QString();
        QTest::newRow("global source") << j << QStringLiteral("80") << false << j1939ComposeId(6, kPgnA, kEcu, 0xFF)
                                       << true << 20 << false
                                       << QStringLiteral("多帧发送需要有效的源地址（00–FD），源地址 FE 可使用配置的本地节点地址");
    }

    void refusesWhatItCannotSend()
    {
        QFETCH(QString, transport);
        QFETCH(QString, localAddress);
        QFETCH(bool, listenOnly);
        QFETCH(quint32, id);
        QFETCH(bool, extended);
        QFETCH(int, size);
        QFETCH(bool, fd);
        QFETCH(QString, message);
        J1939Rig rig;
        CanSettings s = j1939Settings(localAddress, transport);
        s.listenOnly = listenOnly;
        J1939Transport *t = rig.add(s);
        CanFrame frame;
        frame.id = id;
        frame.extended = extended;
        frame.fd = fd;
        frame.data = j1939Payload(size);
        QString error;
        QCOMPARE(t->checkSend(frame, &error), message.isEmpty());
        QCOMPARE(error, message);
        error.clear();
        QCOMPARE(t->send(frame, &error), message.isEmpty());
        QCOMPARE(error, message);
    }

    void nullSourceTakesTheLocalAddress()
    {
        J1939Rig rig;
        J1939Transport *sender = rig.add(j1939Settings(QStringLiteral("80")));
        rig.add(j1939Settings(QStringLiteral("20")));
        const CanFrame frame = message(kPgnA, kEcu, 0xFE, j1939Payload(20));
        QVERIFY(sender->send(frame));
        rig.wire.run(rig.wire.now + 10000);
        for (const CanFrame &f : rig.wire.sentBy(0))
            QCOMPARE(j1939DecomposeId(f.id).sa, kTester);
        QCOMPARE(rig.finished[0].value(0).error, QString());
        QCOMPARE(rig.finished[0].value(0).frame.id, frame.id); // still from 0xFE
        QCOMPARE(rig.wire.nodes[1].messages.value(0).id, j1939ComposeId(7, kPgnA, kEcu, kTester));
    }

    void pdu2AlwaysBroadcasts()
    {
        J1939Rig rig;
        J1939Transport *sender = rig.add(j1939Settings(QStringLiteral("80")));
        QVERIFY(sender->send(message(0xFE00 | 0x20, 0x20, kTester, j1939Payload(20))));
        const CanFrame first = rig.wire.log.value(0).frame;
        QCOMPARE(quint8(first.data.at(0)), quint8(0x20));
        QCOMPARE(j1939DecomposeId(first.id).da, quint8(0xFF));
    }

    void oneTransferPerAddressPair()
    {
        J1939Rig rig;
        J1939Transport *sender = rig.add(j1939Settings(QStringLiteral("80")));
        QVERIFY(sender->send(message(kPgnA, kEcu, kTester, j1939Payload(20))));
        QString error;
        QVERIFY(!sender->send(message(0xEE00, kEcu, kTester, j1939Payload(20)), &error));
        QCOMPARE(error, QStringLiteral("此源地址和目的地址之间已有正在发送的多帧报文"));
        QVERIFY(sender->send(message(kPgnA, 0x21, kTester, j1939Payload(20)), &error));
        QVERIFY(sender->send(message(0xFEF1, 0xFF, kTester, j1939Payload(20)), &error));
        QCOMPARE(sender->transfersInProgress(), 3);
    }

    void adapterTroubleEndsTheTransfer_data()
    {
        QTest::addColumn<int>("mode"); // 0 never confirmed, 1 refused later, 2 refused on hand-over
        QTest::addColumn<bool>("sendReturns");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("never confirmed") << 0 << true << QStringLiteral("等待 CAN 适配器确认多帧数据包超时")
                                         << QStringList{"1014", "ff03"};
        QTest::newRow("refused by the adapter") << 1 << true << QStringLiteral("多帧数据包发送失败")
                                                << QStringList{"1014"};
        QTest::newRow("refused on hand-over") << 2 << false << QStringLiteral("适配器未打开") << QStringList{};
    }

    void adapterTroubleEndsTheTransfer()
    {
        QFETCH(int, mode);
        QFETCH(bool, sendReturns);
        QFETCH(QString, error);
        QFETCH(QStringList, controls);
        J1939Rig rig;
        J1939Transport *sender = rig.add(j1939Settings(QStringLiteral("80")));
        FakeCanWire::Node &node = rig.wire.nodes[0];
        node.confirm = mode != 0;
        node.refuse = mode == 1;
        node.accept = mode != 2;
        node.refusal = mode == 2 ? error : QString();
        QString message;
        QCOMPARE(sender->send(::message(kPgnA, kEcu, kTester, j1939Payload(20)), &message), sendReturns);
        rig.wire.nodes[0].accept = true; // lets the abort out
        rig.wire.run(rig.wire.now + 5000);
        if (sendReturns) {
            QCOMPARE(rig.finished[0].size(), 1);
            QCOMPARE(rig.finished[0][0].error, error);
        } else {
            QCOMPARE(message, error);
            QVERIFY(rig.finished[0].isEmpty());
        }
        QCOMPARE(rig.controls(0), controls);
        QCOMPARE(sender->transfersInProgress(), 0);
    }

    // Reception as the addressed node or as a watcher; steps are frames from 0x80 to 0x20
    // ("cm ..." TP.CM without the PGN, "dt ..." TP.DT) or "wait N".
    void receives_data()
    {
        QTest::addColumn<QString>("localAddress");
        QTest::addColumn<bool>("listenOnly");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("delivered"); // hex; empty: nothing
        QTest::addColumn<QStringList>("controls");
        const QString rts = QStringLiteral("cm 101400" "03ff");
        const QString p1 = QStringLiteral("dt 01000102030405" "06");
        const QString p2 = QStringLiteral("dt 02070809" "0a0b0c0d");
        const QString p3 = QStringLiteral("dt 030e0f10111213" "ff");
        const QByteArray whole = "000102030405060708090a0b0c0d0e0f10111213";
        QTest::newRow("addressed") << QStringLiteral("20") << false << QStringList{rts, p1, p2, p3} << whole
                                   << QStringList{"1103", "1314"};
        QTest::newRow("no local address watches") << QString() << false << QStringList{rts, p1, p2, p3} << whole
                                                  << QStringList{};
        QTest::newRow("listen only watches") << QStringLiteral("20") << true << QStringList{rts, p1, p2, p3}
                                             << whole << QStringList{};
        // Abort reasons as receivers read them: 7 bad sequence, 8 repeated packet, 3 time-out,
        // 9 announced size above 1785.
        QTest::newRow("addressed out of order") << QStringLiteral("20") << false << QStringList{rts, p2, p1, p3}
                                                << QByteArray() << QStringList{"1103", "ff07"};
        QTest::newRow("addressed, packet repeated") << QStringLiteral("20") << false
                                                    << QStringList{rts, p1, p1, p2, p3} << QByteArray()
                                                    << QStringList{"1103", "ff08"};
        QTest::newRow("addressed, packet zero") << QStringLiteral("20") << false
                                                << QStringList{rts, "dt 00000102030405" "06", p1, p2, p3}
                                                << QByteArray() << QStringList{"1103", "ff07"};
        QTest::newRow("addressed, packet beyond the last")
            << QStringLiteral("20") << false << QStringList{rts, p1, p2, "dt 040e0f10111213" "ff"} << QByteArray()
            << QStringList{"1103", "ff07"};
        QTest::newRow("size above 1785") << QStringLiteral("20") << false
                                         << QStringList{"cm 10fa06ffff", p1, p2} << QByteArray()
                                         << QStringList{"ff09"};
        QTest::newRow("watched, packet repeated") << QString() << false << QStringList{rts, p1, p1, p2, p3}
                                                  << QByteArray() << QStringList{};
        QTest::newRow("watched out of order") << QString() << false << QStringList{rts, p2, p1, p3} << QByteArray()
                                              << QStringList{};
        QTest::newRow("addressed, 750 ms late") << QStringLiteral("20") << false
                                                << QStringList{rts, p1, "wait 750", p2, p3} << QByteArray()
                                                << QStringList{"1103", "ff03"};
        QTest::newRow("addressed, in time") << QStringLiteral("20") << false
                                            << QStringList{rts, p1, "wait 749", p2, p3} << whole
                                            << QStringList{"1103", "1314"};
        QTest::newRow("watched waits 1500 ms") << QString() << false << QStringList{rts, p1, "wait 1499", p2, p3}
                                               << whole << QStringList{};
        QTest::newRow("watched drops after 1500 ms") << QString() << false
                                                     << QStringList{rts, p1, "wait 1500", p2, p3} << QByteArray()
                                                     << QStringList{};
        QTest::newRow("packet count does not fit the size")
            << QStringLiteral("20") << false << QStringList{rts, "cm 1014000400", p1, p2, p3} << QByteArray()
            << QStringList{"1103", "ff03"};
        QTest::newRow("size below nine") << QStringLiteral("20") << false << QStringList{"cm 10080002ff", p1, p2}
                                         << QByteArray() << QStringList{"ff03"};
        QTest::newRow("sender aborts") << QStringLiteral("20") << false << QStringList{rts, p1, "cm ff01ffffff", p2, p3}
                                       << QByteArray() << QStringList{"1103"};
        QTest::newRow("two per CTS") << QStringLiteral("20") << false
                                     << QStringList{"cm 1014000302", p1, p2, p3} << whole
                                     << QStringList{"1102", "1101", "1314"};
    }

    void receives()
    {
        QFETCH(QString, localAddress);
        QFETCH(bool, listenOnly);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, delivered);
        QFETCH(QStringList, controls);
        J1939Rig rig;
        CanSettings s = j1939Settings(localAddress);
        s.listenOnly = listenOnly;
        J1939Transport *t = rig.add(s);
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1String("wait "))) {
                rig.wire.run(rig.wire.now + step.mid(5).toInt());
                continue;
            }
            const bool cm = step.startsWith(QLatin1String("cm "));
            const QByteArray bytes = step.mid(3).toLatin1() + (cm ? pgnBytes(kPgnA) : QByteArray());
            rig.wire.inject(tpFrame(cm ? 0xEC00 : 0xEB00, kTester, kEcu, bytes));
            rig.wire.run(rig.wire.now);
        }
        rig.wire.run(rig.wire.now + 5000);
        const QList<CanFrame> &got = rig.wire.nodes[0].messages;
        if (delivered.isEmpty()) {
            QVERIFY(got.isEmpty());
        } else {
            QCOMPARE(got.size(), 1);
            QCOMPARE(got[0].data.toHex(), delivered);
            QCOMPARE(got[0].id, j1939ComposeId(7, kPgnA, kEcu, kTester));
        }
        QCOMPARE(rig.controls(0), controls);
        for (const CanFrame &f : rig.wire.sentBy(0)) {
            QCOMPARE(j1939DecomposeId(f.id).sa, kEcu);
            QCOMPARE(j1939DecomposeId(f.id).da, kTester);
        }
        QCOMPARE(t->receptionsInProgress(), 0);
    }

    void acknowledgesBeforeHandingTheMessageOver()
    {
        qint64 now = 1000;
        QStringList events;
        J1939Transport t(
            [&](const CanFrame &f, QString *) {
                events.append(QString::fromLatin1(f.data.left(1).toHex()));
                return true;
            },
            J1939Transport::ComposeId(), [&now] { return now; });
        t.configure(j1939Settings(QStringLiteral("20")));
        const auto feed = [&](quint32 pgn, const QByteArray &hexData) {
            if (t.receiveFrame(tpFrame(pgn, kTester, kEcu, hexData)))
                events.append(QStringLiteral("message"));
        };
        feed(0xEC00, "1009000202" + pgnBytes(kPgnA));
        feed(0xEB00, "01000102030405" "06");
        feed(0xEB00, "020708ffffffffff");
        QCOMPARE(events, (QStringList{"11", "13", "message"}));
    }

    void composeFunctionNamesTheMessage()
    {
        qint64 now = 1000;
        J1939Transport t([](const CanFrame &, QString *) { return true; },
                         [](quint8, quint32 pgn, quint8 destination, quint8 source) {
                             return j1939ComposeId(3, pgn, destination, source);
                         },
                         [&now] { return now; });
        t.configure(j1939Settings(QString()));
        QVERIFY(!t.receiveFrame(tpFrame(0xEC00, kTester, 0xFF, "2009000202" + pgnBytes(0xFEF1))));
        QVERIFY(!t.receiveFrame(tpFrame(0xEB00, kTester, 0xFF, "01000102030405" "06")));
        const std::optional<CanFrame> got = t.receiveFrame(tpFrame(0xEB00, kTester, 0xFF, "020708ffffffffff"));
        QVERIFY(got);
        QCOMPARE(got->id, j1939ComposeId(3, 0xFEF1, 0xFF, kTester));
    }

    void failPendingAndReset()
    {
        J1939Rig rig;
        J1939Transport *sender = rig.add(j1939Settings(QStringLiteral("80")));
        QVERIFY(sender->send(message(kPgnA, kEcu, kTester, j1939Payload(20))));
        QVERIFY(sender->send(message(kPgnA, 0x21, kTester, j1939Payload(20))));
        rig.wire.run(rig.wire.now + 10);
        sender->failPending(QStringLiteral("总线关闭"));
        rig.wire.run(rig.wire.now + 10000);
        QCOMPARE(rig.finished[0].size(), 2);
        for (const Finished &f : rig.finished[0])
            QCOMPARE(f.error, QStringLiteral("总线关闭"));
        QCOMPARE(rig.controls(0), (QStringList{"1014", "1014"})); // no aborts

        QVERIFY(sender->send(message(kPgnA, kEcu, kTester, j1939Payload(20))));
        QVERIFY(sender->send(message(kPgnA, 0x21, kTester, j1939Payload(20))));
        int reports = 0;
        connect(sender, &J1939Transport::transmitFinished, sender, [&] {
            ++reports;
            sender->reset();
        });
        sender->failPending(QStringLiteral("总线关闭"));
        QCOMPARE(reports, 1);
    }

    void survivesBeingDeletedInsideItsCallOuts()
    {
        qint64 now = 1000;
        J1939Transport *t = nullptr;
        t = new J1939Transport(
            [&](const CanFrame &f, QString *) {
                if (quint8(f.data.at(0)) == 0x11) { // the CTS of a reception
                    delete t;
                    t = nullptr;
                    return false;
                }
                return true;
            },
            J1939Transport::ComposeId(), [&now] { return now; });
        t->configure(j1939Settings(QStringLiteral("20")));
        QVERIFY(!t->receiveFrame(tpFrame(0xEC00, kTester, kEcu, "1014000303" + pgnBytes(kPgnA))));
        QVERIFY(!t);

        t = new J1939Transport([](const CanFrame &, QString *) { return true; }, J1939Transport::ComposeId(),
                               [&now] { return now; });
        t->configure(j1939Settings(QStringLiteral("80")));
        connect(t, &J1939Transport::transmitFinished, [&] {
            delete t;
            t = nullptr;
        });
        QVERIFY(t->send(message(kPgnA, kEcu, kTester, j1939Payload(20))));
        QVERIFY(t->send(message(kPgnA, 0x21, kTester, j1939Payload(20))));
        now += 5000;
        t->onTimer();
        QVERIFY(!t);
    }

    void randomStreamsStayBounded()
    {
        QRandomGenerator random(1939);
        qint64 now = 1000;
        int handedOver = 0;
        J1939Transport t([&](const CanFrame &, QString *) { ++handedOver; return true; },
                         J1939Transport::ComposeId(), [&now] { return now; });
        t.configure(j1939Settings(QStringLiteral("20")));
        const quint8 addresses[] = {0x20, 0x80, 0x81, 0xFF, 0xFE};
        int delivered = 0;
        for (int i = 0; i < 1000000; ++i) {
            const quint8 source = addresses[random.bounded(5)];
            const quint8 destination = addresses[random.bounded(5)];
            const bool cm = random.bounded(3) == 0;
            CanFrame f = j1939TpBaseFrame(cm ? 0xEC00 : 0xEB00, source, destination);
            uchar *d = reinterpret_cast<uchar *>(f.data.data());
            for (int b = 0; b < 8; ++b)
                d[b] = uchar(random.bounded(256));
            if (cm) {
                const uchar controls[] = {0x10, 0x11, 0x13, 0x20, 0xFF};
                d[0] = controls[random.bounded(5)];
                const int size = 9 + int(random.bounded(60));
                if (random.bounded(4) != 0) {
                    d[1] = uchar(size);
                    d[2] = 0;
                    d[3] = uchar((size + 6) / 7);
                }
                j1939WritePgn(d + 5, random.bounded(2) ? kPgnA : 0xFEF1);
            } else {
                d[0] = uchar(1 + random.bounded(10));
            }
            if (const std::optional<CanFrame> out = t.receiveFrame(f)) {
                ++delivered;
                QVERIFY(out->data.size() <= 1785);
                QVERIFY(out->data.size() >= 9);
            }
            QVERIFY(t.receptionsInProgress() <= 25);
            if (t.receptionsInProgress() > 0)
                QVERIFY(t.pendingDeadline().has_value());
            if (random.bounded(64) == 0) {
                now += random.bounded(1600);
                if (t.pendingDeadline() && *t.pendingDeadline() <= now)
                    t.onTimer();
            }
            if (random.bounded(5000) == 0) {
                t.reset();
                QCOMPARE(t.receptionsInProgress(), 0);
                QVERIFY(!t.pendingDeadline());
            }
        }
        QVERIFY(delivered > 0);
        QVERIFY(handedOver > 0);
        // Nothing completes after a reset.
        QVERIFY(!t.receiveFrame(tpFrame(0xEC00, kTester, 0xFF, "2009000202" + pgnBytes(0xFEF1))));
        QVERIFY(!t.receiveFrame(tpFrame(0xEB00, kTester, 0xFF, "01000102030405" "06")));
        t.reset();
        QVERIFY(!t.receiveFrame(tpFrame(0xEB00, kTester, 0xFF, "020708ffffffffff")));
    }
};

QTEST_GUILESS_MAIN(TestJ1939Transport)
#include "tst_j1939transport.moc"
