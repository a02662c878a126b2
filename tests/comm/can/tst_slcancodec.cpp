/*
 * Checks the SLCAN text codec with tables of fixed lines and with random round trips.
 * slcanFrameLine turns a CanFrame into a line that ends in a carriage return, while slcanParseLine
 * takes the line without it, so a caller that joins the two has to cut that character off. Both
 * return an empty optional for input they refuse, as slcanStatusReply does. Each _data method
 * fills the rows that the test of the same name fetches one at a time, so the tests share no state
 * and can run in any order.
 */
#include "comm/can/slcan/slcancodec.h"

#include <QRandomGenerator>
#include <QTest>

using namespace vtl;

namespace {

// Sets the fields an SLCAN line can express and leaves the rest at the defaults of CanFrame, so a
// case that needs another flag sets it afterwards.
CanFrame frameOf(quint32 id, bool extended, bool remote, const QByteArray &data)
{
    CanFrame frame;
    frame.id = id;
    frame.extended = extended;
    frame.remote = remote;
    frame.data = data;
    return frame;
}

} // namespace

// Qt Test pairs a slot with its _data slot by name alone, so renaming one without the other leaves
// QFETCH with no row to read.
class TstSlcanCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesFrameLines_data();
    void writesFrameLines();
    void parsesFrameLines_data();
    void parsesFrameLines();
    void readsStatusReplies_data();
    void readsStatusReplies();
    void mapsBitrates_data();
    void mapsBitrates();
    void randomFramesSurviveRoundTrip();
};

// A line is the letter, the id in three or eight hex digits, one length digit, the data and a
// carriage return: t, 123, 2, 1122 for the first row. Ids are padded with zeros, so 0x7 becomes
// 007 and 0x1ABCDEF becomes 01ABCDEF, and hex letters come out in upper case.
void TstSlcanCodec::writesFrameLines_data()
{
    QTest::addColumn<CanFrame>("frame");
    QTest::addColumn<QByteArray>("line"); // empty: no line

    QTest::newRow("standard data") << frameOf(0x123, false, false, QByteArray::fromHex("1122"))
                                   << QByteArray("t12321122\r");
    QTest::newRow("standard empty") << frameOf(0x7, false, false, {}) << QByteArray("t0070\r");
    QTest::newRow("standard eight bytes") << frameOf(0x7FF, false, false, QByteArray::fromHex("00ff10a0b0c0d0e0"))
                                          << QByteArray("t7FF800FF10A0B0C0D0E0\r");
    QTest::newRow("extended data") << frameOf(0x1ABCDEF, true, false, QByteArray::fromHex("fe"))
                                   << QByteArray("T01ABCDEF1FE\r");
    QTest::newRow("extended top id") << frameOf(0x1FFFFFFF, true, false, {}) << QByteArray("T1FFFFFFF0\r");
    // A remote frame states its length but carries no bytes, so three zero bytes give the digit 3
    // and nothing after it.
    QTest::newRow("standard remote") << frameOf(0x123, false, true, QByteArray(3, '\0'))
                                     << QByteArray("r1233\r");
    QTest::newRow("extended remote empty") << frameOf(0x123, true, true, {}) << QByteArray("R000001230\r");
    QTest::newRow("extended remote eight") << frameOf(0x10, true, true, QByteArray(8, '\0'))
                                           << QByteArray("R000000108\r");

    // Eight bytes would fit a classic line, so the fd flag alone causes this refusal; the error
    // row isolates its flag the same way.
    CanFrame fd = frameOf(0x123, false, false, QByteArray(8, '\1'));
    fd.fd = true;
    QTest::newRow("fd refused") << fd << QByteArray();
    CanFrame error = frameOf(0x123, false, false, {});
    error.error = true;
    QTest::newRow("error frame refused") << error << QByteArray();
    QTest::newRow("nine bytes refused") << frameOf(0x123, false, false, QByteArray(9, '\0')) << QByteArray();
    // 0x800 is one above the largest 11-bit id and 0x20000000 one above the largest 29-bit id.
    // Both must be refused, not masked into some other valid id.
    QTest::newRow("standard id 0x800 refused") << frameOf(0x800, false, false, {}) << QByteArray();
    QTest::newRow("extended id 0x20000000 refused") << frameOf(0x20000000, true, false, {}) << QByteArray();
}

void TstSlcanCodec::writesFrameLines()
{
    QFETCH(CanFrame, frame);
    QFETCH(QByteArray, line);
    const std::optional<QByteArray> written = slcanFrameLine(frame);
    // An empty expected line can stand for a refusal because a written line has at least its
    // carriage return.
    QCOMPARE(written.has_value(), !line.isEmpty());
    if (written)
        QCOMPARE(*written, line);
}

void TstSlcanCodec::parsesFrameLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<CanFrame>("frame");

    // Filler for the rejected rows; the test returns before it would compare this frame.
    const CanFrame none;
    QTest::newRow("empty data frame") << QByteArray("t1230") << true << frameOf(0x123, false, false, {});
    QTest::newRow("standard two bytes") << QByteArray("t12321122") << true
                                        << frameOf(0x123, false, false, QByteArray::fromHex("1122"));
    QTest::newRow("lower-case hex") << QByteArray("t7ff2abcd") << true
                                    << frameOf(0x7FF, false, false, QByteArray::fromHex("abcd"));
    // Four hex digits may follow the data as a time stamp. Here 12345678 is the id, 2 the length,
    // 1122 the data and ABCD the stamp, which is accepted and then dropped.
    QTest::newRow("extended with time stamp") << QByteArray("T1234567821122ABCD") << true
                                              << frameOf(0x12345678, true, false, QByteArray::fromHex("1122"));
    QTest::newRow("standard with time stamp") << QByteArray("t12300000") << true
                                              << frameOf(0x123, false, false, {});
    QTest::newRow("standard remote") << QByteArray("r1233") << true
                                     << frameOf(0x123, false, true, QByteArray(3, '\0'));
    QTest::newRow("extended remote") << QByteArray("R1FFFFFFF8") << true
                                     << frameOf(0x1FFFFFFF, true, true, QByteArray(8, '\0'));
    // Length 2 on a remote line announces no data digits, so 1234 is read as the stamp and the two
    // bytes are filled with zeros.
    QTest::newRow("remote with time stamp") << QByteArray("r12321234") << true
                                            << frameOf(0x123, false, true, QByteArray(2, '\0'));

    QTest::newRow("empty") << QByteArray() << false << none;
    QTest::newRow("other letter") << QByteArray("x1230") << false << none;
    QTest::newRow("length without data") << QByteArray("t12311") << false << none;
    // After id 123, length 1 and the byte 12, the digits 23 remain; what follows the data has to
    // be empty or exactly four digits.
    QTest::newRow("one data digit too many") << QByteArray("t12311223") << false << none;
    QTest::newRow("time stamp of three") << QByteArray("t1230ABC") << false << none;
    QTest::newRow("time stamp of five") << QByteArray("t1230ABCDE") << false << none;
    QTest::newRow("time stamp not hex") << QByteArray("t1230ABCG") << false << none;
    QTest::newRow("standard too short") << QByteArray("t123") << false << none;
    QTest::newRow("extended too short") << QByteArray("T12345678") << false << none;
    // Three hex digits can spell up to 0xFFF, so the range is checked apart from the digit count.
    // The next row does the same for eight digits.
    QTest::newRow("standard id above 0x7FF") << QByteArray("t8000") << false << none;
    QTest::newRow("extended id above 29 bits") << QByteArray("T200000000") << false << none;
    QTest::newRow("id not hex") << QByteArray("t12G0") << false << none;
    QTest::newRow("length 9") << QByteArray("t1239") << false << none;
    QTest::newRow("length not a digit") << QByteArray("t123A") << false << none;
    QTest::newRow("data not hex") << QByteArray("t1231ZZ") << false << none;
    QTest::newRow("remote with data") << QByteArray("r123111") << false << none;
    QTest::newRow("status reply") << QByteArray("F00") << false << none;
    QTest::newRow("confirmation") << QByteArray("z") << false << none;
}

void TstSlcanCodec::parsesFrameLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, accepted);
    QFETCH(CanFrame, frame);
    const std::optional<CanFrame> parsed = slcanParseLine(line);
    QCOMPARE(parsed.has_value(), accepted);
    if (!parsed)
        return;
    QCOMPARE(parsed->id, frame.id);
    QCOMPARE(parsed->extended, frame.extended);
    QCOMPARE(parsed->remote, frame.remote);
    QCOMPARE(parsed->data, frame.data);
    QVERIFY(!parsed->fd && !parsed->brs && !parsed->error);
    // Both clocks stay unset even for the rows with a time stamp, so the adapter's stamp is not
    // passed off as a time of reception.
    QCOMPARE(parsed->timestampMs, 0);
    QCOMPARE(parsed->monotonicMs, -1);
}

// A reply is a capital F and exactly two hex digits of either case. The value -1 lies outside
// quint8, which keeps a real reply of zero apart from no reply.
void TstSlcanCodec::readsStatusReplies_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("flags"); // -1: not a status reply

    QTest::newRow("zero") << QByteArray("F00") << 0;
    QTest::newRow("passive and warning") << QByteArray("F24") << 0x24;
    QTest::newRow("all") << QByteArray("FFF") << 0xFF;
    QTest::newRow("lower case") << QByteArray("Fa4") << 0xA4;
    QTest::newRow("lower-case letter") << QByteArray("f00") << -1;
    QTest::newRow("one digit") << QByteArray("F0") << -1;
    QTest::newRow("three digits") << QByteArray("F000") << -1;
    QTest::newRow("not hex") << QByteArray("F0G") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TstSlcanCodec::readsStatusReplies()
{
    QFETCH(QByteArray, line);
    QFETCH(int, flags);
    const std::optional<quint8> read = slcanStatusReply(line);
    QCOMPARE(read.has_value(), flags >= 0);
    if (read)
        QCOMPARE(int(*read), flags);
}

void TstSlcanCodec::mapsBitrates_data()
{
    QTest::addColumn<quint32>("bitrate");
    QTest::addColumn<int>("code");
    // The code is the rate's place in this list, 0 for 10000 up to 8 for 1000000, so the order
    // matters. A rate not listed gives -1 and is not rounded to a neighbour.
    const quint32 rates[] = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000};
    for (int code = 0; code < 9; ++code)
        QTest::addRow("%u", rates[code]) << rates[code] << code;
    QTest::newRow("83333") << 83333u << -1;
    QTest::newRow("zero") << 0u << -1;
    QTest::newRow("2M") << 2000000u << -1;
}

void TstSlcanCodec::mapsBitrates()
{
    QFETCH(quint32, bitrate);
    QFETCH(int, code);
    QCOMPARE(slcanBitrateCode(bitrate), code);
}

void TstSlcanCodec::randomFramesSurviveRoundTrip()
{
    // The fixed seed repeats the same frames in each run, so a failure can be reproduced.
    QRandomGenerator random(0x51CA);
    for (int i = 0; i < 20000; ++i) {
        CanFrame frame;
        frame.extended = random.bounded(2) == 1;
        frame.remote = random.bounded(4) == 0;
        frame.id = random.generate() & (frame.extended ? 0x1FFFFFFFu : 0x7FFu);
        const int length = random.bounded(9);
        frame.data.resize(length);
        // The line of a remote frame has no data, so only zero bytes can come back equal.
        for (int b = 0; b < length; ++b)
            frame.data[b] = frame.remote ? '\0' : char(random.bounded(256));

        const std::optional<QByteArray> line = slcanFrameLine(frame);
        QVERIFY(line && line->endsWith('\r'));
        QByteArray body = line->chopped(1);
        if (random.bounded(2) == 1)
            body += QByteArray::number(random.bounded(0x10000), 16).rightJustified(4, '0').toUpper();
        const std::optional<CanFrame> parsed = slcanParseLine(body);
        QVERIFY2(parsed, body.constData());
        QCOMPARE(parsed->id, frame.id);
        QCOMPARE(parsed->extended, frame.extended);
        QCOMPARE(parsed->remote, frame.remote);
        QCOMPARE(parsed->data, frame.data);
        // Writing the parsed frame again must give the line without the stamp, which shows that
        // nothing of the stamp stayed in the frame.
        QCOMPARE(slcanFrameLine(*parsed), line);
    }
}

QTEST_GUILESS_MAIN(TstSlcanCodec)
#include "tst_slcancodec.moc"
