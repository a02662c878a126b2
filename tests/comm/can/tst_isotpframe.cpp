/*
 * Checks the stateless functions that classify, build and pad single ISO-TP frames. Classification
 * is driven by a table in which kind -1 means the frame is rejected, and the builders answer input
 * they cannot encode with an empty array. The sizes sit on both sides of each limit where the
 * format changes: 7 and 8 bytes for a classic single frame, 62 and 63 for CAN FD, 4095 and 4096
 * for the short length field, and 16384 as the largest payload. One first frame is also built and
 * read back, so that both directions agree.
 */
#include "comm/can/isotpframe.h"

#include <QTest>

using namespace vtl;

Q_DECLARE_METATYPE(vtl::IsoTpPduKind)

namespace {

// Pads only up to padTo; hex text that is already longer is left as it is, not cut.
QByteArray bytes(const char *hexText, int padTo = 0, char fill = char(0xCC))
{
    QByteArray out = QByteArray::fromHex(hexText);
    if (out.size() < padTo)
        out.append(padTo - out.size(), fill);
    return out;
}

// Byte i holds the low eight bits of i, so a wrong offset into the payload shows up as a wrong
// value.
QByteArray counting(int count)
{
    QByteArray out(count, '\0');
    for (int i = 0; i < count; ++i)
        out[i] = char(i);
    return out;
}

} // namespace

class TestIsoTpFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classifiesFrames_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<int>("kind"); // -1: none
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<uint>("total");
        // The low nibble gives the length 3, so the padding after 22F190 is cut off. The total is
        // filled in for first frames only.
        QTest::newRow("single") << bytes("0322F190", 8) << false << int(IsoTpPduKind::SingleFrame)
                                << bytes("22F190") << 0u;
        QTest::newRow("single length 0") << bytes("00", 8) << false << -1 << QByteArray() << 0u;
        QTest::newRow("single longer than frame") << bytes("0511") << false << -1 << QByteArray() << 0u;
        // A zero length nibble on CAN FD moves the length to the second byte: 0x14 is 20, which
        // leaves two of the 22 following bytes as padding.
        QTest::newRow("fd single escape") << bytes("0014", 24) << true << int(IsoTpPduKind::SingleFrame)
                                          << QByteArray(20, char(0xCC)) << 0u;
        // 0x1E asks for 30 bytes, but only 22 follow the header.
        QTest::newRow("fd single escape too short") << bytes("001E", 24) << true << -1 << QByteArray() << 0u;
        // Seven bytes fit the one-byte header, so the escaped form is rejected for them.
        QTest::newRow("fd single escape below 8") << bytes("0007", 12) << true << -1 << QByteArray() << 0u;
        QTest::newRow("first classic fits single") << bytes("1007", 8) << false << -1 << QByteArray() << 0u;
        // The text holds nine bytes and left(8) cuts it to a full classic frame: two header bytes
        // and six of the eight payload bytes.
        QTest::newRow("first classic") << bytes("100801020304050607") .left(8) << false
                                       << int(IsoTpPduKind::FirstFrame) << bytes("010203040506") << 8u;
        QTest::newRow("first fd 62 fits single") << bytes("103E", 64) << true << -1 << QByteArray() << 0u;
        QTest::newRow("first fd 63") << bytes("103F", 64) << true << int(IsoTpPduKind::FirstFrame)
                                     << QByteArray(62, char(0xCC)) << 63u;
        // 4095 still fits the 12-bit length, so the escaped form is valid only from 4096 on.
        QTest::newRow("first escape below 4096") << bytes("100000000FFF", 8) << false << -1 << QByteArray() << 0u;
        QTest::newRow("first escape") << bytes("100000001000", 8) << false << int(IsoTpPduKind::FirstFrame)
                                      << QByteArray(2, char(0xCC)) << 4096u;
        // 0x4001 is 16385, one over the limit. It gets a kind of its own and keeps its length,
        // unlike a malformed frame, so a receiver can tell the two apart.
        QTest::newRow("first too long") << bytes("100000004001", 8) << false << int(IsoTpPduKind::FirstFrameTooLong)
                                        << QByteArray() << 16385u;
        // A first frame has to fill its CAN frame; six bytes are too few.
        QTest::newRow("first short frame") << bytes("100901020304") << false << -1 << QByteArray() << 0u;
        // A consecutive frame has no length of its own, so its padding stays in the payload until
        // reassembly, which knows the total, cuts it.
        QTest::newRow("consecutive keeps padding") << bytes("2101", 8) << false << int(IsoTpPduKind::ConsecutiveFrame)
                                                   << bytes("01", 7) << 0u;
        QTest::newRow("flow cts") << bytes("300000") << false << int(IsoTpPduKind::FlowControl) << QByteArray() << 0u;
        QTest::newRow("flow status 3") << bytes("330000") << false << -1 << QByteArray() << 0u;
        QTest::newRow("flow two bytes") << bytes("3000") << false << -1 << QByteArray() << 0u;
        QTest::newRow("pci 4") << bytes("40", 8) << false << -1 << QByteArray() << 0u;
        QTest::newRow("empty") << QByteArray() << false << -1 << QByteArray() << 0u;
        QTest::newRow("classic above 8") << bytes("02", 9) << false << -1 << QByteArray() << 0u;
        QTest::newRow("fd invalid length") << bytes("02", 10) << true << -1 << QByteArray() << 0u;
    }
    void classifiesFrames()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, fd);
        QFETCH(int, kind);
        QFETCH(QByteArray, payload);
        QFETCH(uint, total);
        CanFrame frame;
        frame.data = data;
        frame.fd = fd;
        const std::optional<IsoTpPdu> pdu = classifyIsoTpFrame(frame);
        QCOMPARE(pdu.has_value(), kind >= 0);
        if (!pdu)
            return;
        QCOMPARE(int(pdu->kind), kind);
        QCOMPARE(pdu->payload.toHex(), payload.toHex());
        QCOMPARE(pdu->totalLength, quint32(total));
    }

    void readsFlowControlAndSequence()
    {
        CanFrame frame;
        // The low nibble of the first byte is the status 2, then come block size 10 and separation
        // time 0x14.
        frame.data = bytes("320A14");
        const auto fc = classifyIsoTpFrame(frame);
        QVERIFY(fc);
        QCOMPARE(int(fc->flowStatus), 2);
        QCOMPARE(int(fc->blockSize), 10);
        QCOMPARE(int(fc->stMin), 0x14);
        frame.data = bytes("2F01");
        QCOMPARE(int(classifyIsoTpFrame(frame)->sequenceNumber), 15);
    }

    void buildsFrames()
    {
        // 5000 is 0x1388 and needs the escaped length: six header bytes leave room for just two
        // payload bytes, 00 and 01.
        const QByteArray big = counting(5000);
        QCOMPARE(isoTpFirstFrame(big, 8).toHex(), bytes("1000000013880001").toHex());
        const QByteArray hundred = counting(100);
        const QByteArray ff = isoTpFirstFrame(hundred, 64);
        QCOMPARE(ff.size(), 64);
        QCOMPARE(ff.left(2).toHex(), QByteArray("1064"));
        QCOMPARE(ff.mid(2), hundred.left(62));
        // The next four are refused in turn because 62 and 7 bytes fit a single frame, 16385
        // exceeds the maximum, and 10 is no valid frame length.
        QVERIFY(isoTpFirstFrame(counting(62), 64).isEmpty());
        QVERIFY(isoTpFirstFrame(counting(7), 8).isEmpty());
        QVERIFY(isoTpFirstFrame(counting(16385), 8).isEmpty());
        QVERIFY(isoTpFirstFrame(counting(100), 10).isEmpty());
        QCOMPARE(isoTpFirstFrame(counting(16384), 8).left(6).toHex(), QByteArray("100000004000"));
        QCOMPARE(isoTpFirstFrame(counting(4095), 8).left(2).toHex(), QByteArray("1fff"));

        // a first frame reads back as one
        CanFrame frame;
        frame.data = isoTpFirstFrame(big, 8);
        const auto pdu = classifyIsoTpFrame(frame);
        QVERIFY(pdu && pdu->kind == IsoTpPduKind::FirstFrame);
        QCOMPARE(pdu->totalLength, 5000u);

        const QByteArray sf = isoTpSingleFrame(counting(20), true);
        QCOMPARE(sf.size(), 22);
        QCOMPARE(sf.left(2).toHex(), QByteArray("0014"));
        QVERIFY(isoTpSingleFrame(counting(8), false).isEmpty());
        QVERIFY(isoTpSingleFrame(QByteArray(), false).isEmpty());
        QVERIFY(isoTpSingleFrame(counting(63), true).isEmpty());
        QCOMPARE(isoTpSingleFrame(bytes("22F190"), false).toHex(), QByteArray("0322f190"));
        QCOMPARE(isoTpSingleFrame(counting(7), true).left(1).toHex(), QByteArray("07"));

        // Only the low nibble of the sequence number is sent, so 0x11 goes out as 1.
        QCOMPARE(isoTpConsecutiveFrame(0x11, bytes("AABB")).toHex(), QByteArray("21aabb"));
        QCOMPARE(isoTpFlowControlFrame(1, 8, 0x14).toHex(), QByteArray("310814"));
    }

    void padsFrames()
    {
        QByteArray fc = isoTpFlowControlFrame(0, 0, 0);
        padIsoTpFrame(fc, false, isoTpPadding(QStringLiteral("0xAA")));
        QCOMPARE(fc.toHex(), bytes("300000", 8, char(0xAA)).toHex());
        QByteArray plain = isoTpFlowControlFrame(0, 0, 0);
        padIsoTpFrame(plain, false, isoTpPadding(QStringLiteral("不填充")));
        QCOMPARE(plain.size(), 3);
        QByteArray fd = isoTpSingleFrame(counting(20), true);
        // Even with padding turned off, 22 bytes must grow to 24, the next length CAN FD can
        // carry. The two added bytes are then 0xCC.
        padIsoTpFrame(fd, true, std::nullopt);
        QCOMPARE(fd.size(), 24);
        QCOMPARE(fd.right(2).toHex(), QByteArray("cccc"));
        QByteArray classicLong(10, '\1');
        // Data already longer than a classic frame is neither padded nor cut.
        padIsoTpFrame(classicLong, false, quint8(0));
        QCOMPARE(classicLong.size(), 10);
        QByteArray zero(3, '\1');
        padIsoTpFrame(zero, true, quint8(0));
        QCOMPARE(zero.toHex(), bytes("010101", 8, '\0').toHex());

        QCOMPARE(isoTpPadding(QStringLiteral("0xCC")).value_or(0), quint8(0xCC));
        QCOMPARE(isoTpPadding(QStringLiteral("0xFF")).value_or(0), quint8(0xFF));
        QCOMPARE(isoTpPadding(QStringLiteral("0x00")).value_or(1), quint8(0x00));
        // Padding names are matched exactly, case included; an unknown one means no padding.
        QVERIFY(!isoTpPadding(QStringLiteral("0xcc")));
    }

    void readsSeparationTimes()
    {
        QCOMPARE(isoTpStMinMillis(0x00), 0);
        QCOMPARE(isoTpStMinMillis(0x14), 20);
        QCOMPARE(isoTpStMinMillis(0x7F), 127);
        // 0xF1 to 0xF9 stand for 100 to 900 microseconds and are rounded up to a whole
        // millisecond. Reserved values such as 0x80, 0xF0 and 0xFA give the longest time, 127 ms.
        QCOMPARE(isoTpStMinMillis(0xF1), 1);
        QCOMPARE(isoTpStMinMillis(0xF5), 1);
        QCOMPARE(isoTpStMinMillis(0xF9), 1);
        QCOMPARE(isoTpStMinMillis(0x80), 127);
        QCOMPARE(isoTpStMinMillis(0xFA), 127);
        QCOMPARE(isoTpStMinMillis(0xF0), 127);
    }
};

QTEST_GUILESS_MAIN(TestIsoTpFrame)
#include "tst_isotpframe.moc"
