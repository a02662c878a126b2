/*
 * Checks the text forms of CAN data: identifiers, displayed frames, receive filters, hex bytes,
 * typed link input and sample frames, along with CAN FD lengths, bus time and the monotonic clock.
 * Identifier and frame texts are tested in both directions, because what the formatter writes must
 * be readable by the parsers. Link input and sample frames build on the identifier and hex rules,
 * so a change there can fail rows further down. The tables give an expected value or an exact
 * message per row, and the slots keep no state between them.
 */
#include "core/can/canframe.h"
#include "core/can/canid.h"
#include "core/can/caninput.h"
#include "core/can/canreceivefilter.h"
#include "cantestkit.h"

#include <QTest>

using namespace vtl;
using cantest::hex;

namespace {

// The placeholder takes the trimmed identifier text, so the message shows what was typed without
// outer blanks.
const QString kBadId = QStringLiteral("CAN ID 无效: %1（十六进制，如 102 或 18FF50E5）");
// The common answer to malformed link input: a missing #, missing or bad flags, bad hex digits or
// a bad remote length.
const QString kFormat = QStringLiteral("CAN 链路请按 ID#数据 格式输入");
const QString kClassic8 = QStringLiteral("CAN 数据最多 8 字节，CAN FD 请用 ID##标志数据");
const QString kFd64 = QStringLiteral("CAN FD 数据最多 64 字节");
const QString kMulti = QStringLiteral("CAN 多帧输入最多 4096 字节");

// Gives count ascending bytes as upper-case hex, the way canFrameText prints them: hexText(3) is
// "01 02 03". The mask keeps each value in one byte, so long runs wrap from FF to 00.
QString hexText(int count, int first = 1)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QStringLiteral("%1").arg((first + i) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestCanFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsIdentifierTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<uint>("id");
        QTest::addColumn<bool>("extended");
        QTest::newRow("short") << "102" << true << 0x102u << false;
        QTest::newRow("largest standard") << "0x7FF" << true << 0x7FFu << false;
        // A value above 7FF does not fit 11 bits, so it is read as extended even with few digits.
        QTest::newRow("above 7FF") << "800" << true << 0x800u << true;
        // Eight digits mean extended whatever the value. This is the only way to write a small
        // extended identifier such as 0x102 without a mark.
        QTest::newRow("eight digits") << "00000102" << true << 0x102u << true;
        QTest::newRow("upper 0X mixed case") << "0X18ff50e5" << true << 0x18FF50E5u << true;
        QTest::newRow("blanks") << "  7e0 " << true << 0x7E0u << false;
        QTest::newRow("largest extended") << "1FFFFFFF" << true << 0x1FFFFFFFu << true;
        QTest::newRow("above 29 bits") << "20000000" << false << 0u << false;
        // The value would fit, but more than eight digits are refused, leading zeros included.
        QTest::newRow("nine digits") << "000000102" << false << 0u << false;
        QTest::newRow("empty") << "" << false << 0u << false;
        QTest::newRow("bare 0x") << "0x" << false << 0u << false;
        QTest::newRow("non-hex letter") << "12G" << false << 0u << false;
        QTest::newRow("sign") << "+12" << false << 0u << false;
        QTest::newRow("inner blank") << "1 2" << false << 0u << false;
    }
    void readsIdentifierTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(uint, id);
        QFETCH(bool, extended);
        // Preset text shows that parseCanId leaves the error alone on success, so a caller must
        // judge by the returned optional and not by an empty message.
        QString error = QStringLiteral("untouched");
        const std::optional<CanId> parsed = parseCanId(text, &error);
        QCOMPARE(parsed.has_value(), ok);
        if (ok) {
            QCOMPARE(parsed->id, quint32(id));
            QCOMPARE(parsed->extended, extended);
            QCOMPARE(error, QStringLiteral("untouched"));
        } else {
            QCOMPARE(error, kBadId.arg(text.trimmed()));
        }
    }

    void formatsIdentifiers_data()
    {
        QTest::addColumn<uint>("id");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QString>("text");
        QTest::newRow("standard") << 0x102u << false << "0x102";
        QTest::newRow("standard padded") << 5u << false << "0x005";
        QTest::newRow("extended") << 0x18FF50E5u << true << "0x18FF50E5";
        QTest::newRow("extended padded") << 5u << true << "0x00000005";
        // The padding carries meaning: written as 0x100 this would read back as a standard
        // identifier. Eight digits keep the extended flag through the round trip below.
        QTest::newRow("small extended") << 0x100u << true << "0x00000100";
    }
    void formatsIdentifiers()
    {
        QFETCH(uint, id);
        QFETCH(bool, extended);
        QFETCH(QString, text);
        QCOMPARE(formatCanId(id, extended), text);
        // what is written reads back as the same identifier
        const std::optional<CanId> back = parseCanId(text);
        QVERIFY(back);
        QCOMPARE(back->id, quint32(id));
        QCOMPARE(back->extended, extended);
    }

    void writesFrameText_data()
    {
        QTest::addColumn<CanFrame>("frame");
        QTest::addColumn<QString>("text");
        CanFrame fd;
        fd.id = 0x18FF50E5;
        fd.extended = fd.fd = fd.brs = true;
        fd.data = hex("0102030405060708090A0B0C");
        QTest::newRow("extended FD BRS") << fd << "0x18FF50E5 [FD] [BRS] [EXT] [12] " + hexText(12);
        CanFrame remote;
        remote.id = 0x123;
        remote.remote = true;
        remote.data = QByteArray(8, '\0');
        // A remote frame shows its requested length, 8, but no bytes, although the data array
        // holds eight zeros.
        QTest::newRow("remote") << remote << "0x123 [RTR] [8]";
        CanFrame empty;
        empty.id = 0x123;
        QTest::newRow("empty classic") << empty << "0x123 [0]";
        // Sets every mark at once to fix their order. [TP] comes from transportFrames and not from
        // a flag of its own.
        CanFrame all;
        all.id = 1;
        all.error = all.fd = all.brs = all.extended = true;
        all.transportFrames = 3;
        all.data = hex("ff");
        QTest::newRow("all marks in order") << all << "0x00000001 [ERR] [FD] [BRS] [EXT] [TP] [1] FF";
    }
    void writesFrameText()
    {
        QFETCH(CanFrame, frame);
        QFETCH(QString, text);
        QCOMPARE(canFrameText(frame), text);
    }

    // Passes a displayed frame to the sample parser, as if it had been copied from a log. A change
    // to the marks or their order in canFrameText must keep this working.
    void frameTextReadsBackAsSample()
    {
        CanFrame fd;
        fd.id = 0x18FF50E5;
        fd.extended = fd.fd = fd.brs = true;
        fd.data = hex("0102030405060708090A0B0C");
        const CanSampleFrame sample = parseCanSampleFrame(canFrameText(fd));
        QCOMPARE(sample.error, QString());
        QVERIFY(sample.id);
        QCOMPARE(sample.id->id, fd.id);
        QVERIFY(sample.id->extended);
        QVERIFY(sample.fd);
        QCOMPARE(sample.data, fd.data);
    }

    void readsReceiveFilters()
    {
        QString error;
        // Mixes the separators on purpose: a full-width comma, a blank and a semicolon. The comma
        // followed by a blank must not create an empty range between them.
        const auto filter = parseCanReceiveFilter(QStringLiteral("100-1FF， 18FF50E5;700"), &error);
        QVERIFY(filter);
        QCOMPARE(filter->ranges.size(), 3);
        QCOMPARE(filter->ranges[0].low, 0x100u);
        QCOMPARE(filter->ranges[0].high, 0x1FFu);
        QVERIFY(!filter->ranges[0].extended);
        QCOMPARE(filter->ranges[1].low, 0x18FF50E5u);
        // A single identifier becomes a range whose two ends are equal.
        QCOMPARE(filter->ranges[1].high, 0x18FF50E5u);
        QVERIFY(filter->ranges[1].extended);
        QCOMPARE(filter->ranges[2].low, 0x700u);
        QVERIFY(!filter->ranges[2].extended);
        QVERIFY(filter->accepts(0x150, false));
        // Numbers alone do not decide: 0x150 lies within 100-1FF, but that range is standard, so
        // the extended frame is refused.
        QVERIFY(!filter->accepts(0x150, true));
        QVERIFY(filter->accepts(0x18FF50E5, true));
        QVERIFY(!filter->accepts(0x200, false));

        const auto blank = parseCanReceiveFilter(QStringLiteral("  "), &error);
        // A blank filter is valid and accepts everything, so a caller must tell it apart from a
        // refused text, which gives no filter at all.
        QVERIFY(blank && blank->isEmpty());
        QVERIFY(blank->accepts(0x1FFFFFFF, true));

        // One extended end makes the whole range extended. 800 is above 7FF, so 700 becomes
        // extended too and the standard frame 0x700 no longer passes.
        const auto mixed = parseCanReceiveFilter(QStringLiteral("700-800"));
        QVERIFY(mixed);
        QCOMPARE(mixed->ranges.size(), 1);
        QVERIFY(mixed->ranges[0].extended);
        QVERIFY(!mixed->accepts(0x700, false));
        QVERIFY(mixed->accepts(0x700, true));
    }

    void refusesBadReceiveFilters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // One bad part refuses the whole text, though "100" is fine. The message names just the
        // part at fault.
        QTest::newRow("high below low") << "100 200-100" << QStringLiteral("CAN 过滤范围无效: %1").arg("200-100");
        QTest::newRow("bad low end") << "XYZ-100" << kBadId.arg("XYZ");
        // The missing end is read as an empty identifier, so the message is the one for
        // identifiers, with nothing filled in.
        QTest::newRow("bad high end") << "100-" << kBadId.arg("");
    }
    void refusesBadReceiveFilters()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!parseCanReceiveFilter(text, &error));
        QCOMPARE(error, message);
    }

    void readsHexBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("spaced") << "01 a2 FF" << true << hex("01a2ff");
        // Blanks and dots are dropped before the digits are paired, so "1 2" is the one byte 12
        // and not 01 02. Commas and a 0x prefix are refused.
        QTest::newRow("separators mean nothing") << "1 2" << true << hex("12");
        QTest::newRow("dots") << "01.02" << true << hex("0102");
        // Empty text succeeds with no bytes. Only the optional tells this from a failure.
        QTest::newRow("empty") << "" << true << QByteArray();
        QTest::newRow("odd count") << "123" << false << QByteArray();
        QTest::newRow("comma") << "01,02" << false << QByteArray();
        QTest::newRow("0x prefix") << "0x01" << false << QByteArray();
    }
    void readsHexBytes()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        const std::optional<QByteArray> out = parseHexBytes(text);
        QCOMPARE(out.has_value(), ok);
        if (ok)
            QCOMPARE(*out, bytes);
    }

    // The forms are ID#data for classic frames, ID#R with an optional length for remote frames,
    // and ID## plus one hex digit of flags for CAN FD.
    void readsLinkInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("padFd");
        QTest::addColumn<bool>("multiFrame");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("frameText");
        QTest::newRow("classic empty") << "123#" << false << false << "" << "0x123 [0]";
        QTest::newRow("classic data") << "18FF50E5#01 02" << false << false << ""
                                      << "0x18FF50E5 [EXT] [2] 01 02";
        QTest::newRow("remote empty") << "123#R" << false << false << "" << "0x123 [RTR] [0]";
        QTest::newRow("remote length") << "123#r 8" << false << false << "" << "0x123 [RTR] [8]";
        QTest::newRow("remote too long") << "123#R9" << false << false << kFormat << "";
        QTest::newRow("remote not a number") << "123#Rx" << false << false << kFormat << "";
        // Nine bytes are no CAN FD length, so with padFd they grow to 12 by three zero bytes. Flag
        // digit 1 sets BRS.
        QTest::newRow("fd padded") << "123##1" + hexText(9).remove(' ') << true << false << ""
                                   << "0x123 [FD] [BRS] [12] " + hexText(9) + " 00 00 00";
        QTest::newRow("fd not padded") << "123##0" + hexText(9) << false << false << ""
                                       << "0x123 [FD] [9] " + hexText(9);
        // Only the lowest flag bit counts, as BRS. E is 1110 in binary, so that bit is clear and
        // no mark appears.
        QTest::newRow("fd flags other bits ignored") << "123##E01" << false << false << ""
                                                     << "0x123 [FD] [1] 01";
        QTest::newRow("fd bad flags") << "123##G00" << false << false << kFormat << "";
        QTest::newRow("fd no flags") << "123##" << false << false << kFormat << "";
        QTest::newRow("fd above 64") << "123##0" + hexText(65) << false << false << kFd64 << "";
        // With multiFrame the data may exceed one frame. 65 bytes stay 65 even though padFd is on,
        // since no frame length is left to round up to.
        QTest::newRow("fd multi 65") << "123##0" + hexText(65) << true << true << ""
                                     << "0x123 [FD] [65] " + hexText(65);
        // Nothing before the # is a format error and not a bad identifier, unlike the "bad id"
        // row.
        QTest::newRow("starts with #") << "#123" << false << false << kFormat << "";
        QTest::newRow("no #") << "123 01" << false << false << kFormat << "";
        QTest::newRow("bad id") << "12345678Z#01" << false << false << kBadId.arg("12345678Z") << "";
        QTest::newRow("bad hex") << "123#0G" << false << false << kFormat << "";
        QTest::newRow("classic ten bytes") << "123#" + hexText(10) << false << false << kClassic8 << "";
        QTest::newRow("classic ten bytes multi") << "123#" + hexText(10) << false << true << ""
                                                 << "0x123 [10] " + hexText(10);
        // Two digits make a byte, so this is 4097 bytes, one above the limit.
        QTest::newRow("multi above 4096") << "123#" + QString(4097 * 2, u'A') << false << true << kMulti << "";
        QTest::newRow("fd multi above 4096") << "123##0" + QString(4097 * 2, u'A') << false << true << kMulti << "";
    }
    void readsLinkInput()
    {
        QFETCH(QString, text);
        QFETCH(bool, padFd);
        QFETCH(bool, multiFrame);
        QFETCH(QString, error);
        QFETCH(QString, frameText);
        QString message;
        const std::optional<CanFrame> frame = parseCanLinkInput(text, &message, padFd, multiFrame);
        QCOMPARE(frame.has_value(), error.isEmpty());
        QCOMPARE(message, error);
        if (frame) {
            QCOMPARE(canFrameText(*frame), frameText);
            // Typed input must carry no sequence number or time yet, so both fields keep these
            // neutral values.
            QCOMPARE(frame->txSequence, quint64(0));
            QCOMPARE(frame->monotonicMs, qint64(-1));
        }
        // no error output must be safe too
        QCOMPARE(parseCanLinkInput(text, nullptr, padFd, multiFrame).has_value(), error.isEmpty());
    }

    // An error does not always empty the sample. If only a length or frame kind is wrong, the
    // bytes and identifier are still returned, which is why they have columns of their own.
    void checksSampleFrames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("hasId");
        QTest::newRow("fd 12") << "0x123 [FD] [12] " + hexText(12) << "" << 12 << true;
        QTest::newRow("fd count differs") << "0x123 [FD] [11] " + hexText(12)
                                          << "样例报文的字节数与标记不符" << 12 << true;
        // Ten bytes without [TP] are taken for an oversized classic frame and refused, yet the 100
        // bytes two rows below pass as a multi-frame message.
        QTest::newRow("classic ten") << "0x123 [10] " + hexText(10) << kClassic8 << 10 << true;
        QTest::newRow("tp hundred") << "0x123 [TP] [100] " + hexText(100) << "" << 100 << true;
        QTest::newRow("classic multi-frame 100") << "0x123 [100] " + hexText(100) << "" << 100 << true;
        // [TP] lifts the CAN FD length rule, as reassembled data can have any length. The same 13
        // bytes without the mark are refused in the next row.
        QTest::newRow("fd tp odd length") << "0x123 [FD] [TP] [13] " + hexText(13) << "" << 13 << true;
        QTest::newRow("fd invalid length") << "0x123 [FD] [13] " + hexText(13)
                                           << "CAN FD 样例长度应为 0–8、12、16、20、24、32、48 或 64 字节" << 13 << true;
        QTest::newRow("fd 65 declared") << "0x123 [FD] [65] " + hexText(65) << kFd64 << 65 << true;
        // The link form accepts 65 bytes where the displayed form above refuses them.
        QTest::newRow("fd link form 65") << "123##0" + hexText(65) << "" << 65 << true;
        QTest::newRow("remote") << "0x123 [RTR] [0]" << "远程帧或错误帧没有可解析的数据" << 0 << true;
        QTest::newRow("error frame") << "0x123 [ERR] [1] 01" << "远程帧或错误帧没有可解析的数据" << 1 << true;
        QTest::newRow("link remote") << "123#R2" << "远程帧或错误帧没有可解析的数据" << 2 << true;
        // Plain bytes without an identifier are a valid sample, so callers must check sample.id
        // before using it.
        QTest::newRow("bare hex") << hexText(20) << "" << 20 << false;
        QTest::newRow("bad hex") << "01 0" << "请输入完整的 HEX 字节，最多 4096 字节" << 0 << false;
        QTest::newRow("too long") << QString(4097 * 2, u'0') << "请输入完整的 HEX 字节，最多 4096 字节" << 0 << false;
        // The text has the shape of a displayed frame, so the identifier is blamed instead of the
        // hex bytes.
        QTest::newRow("bad id in shape") << "0xZZ [1] 01" << kBadId.arg("0xZZ") << 0 << false;
        QTest::newRow("link input error") << "123#0G" << kFormat << 0 << false;
    }
    void checksSampleFrames()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(int, bytes);
        QFETCH(bool, hasId);
        const CanSampleFrame sample = parseCanSampleFrame(text);
        QCOMPARE(sample.error, error);
        QCOMPARE(int(sample.data.size()), bytes);
        QCOMPARE(sample.id.has_value(), hasId);
    }

    // Three digits alone would make 0x123 a standard identifier. The [EXT] mark overrides that and
    // leaves the value as it is.
    void sampleMarkExtForcesExtended()
    {
        const CanSampleFrame sample = parseCanSampleFrame(QStringLiteral("0x123 [EXT] [1] 01"));
        QVERIFY(sample.error.isEmpty());
        QVERIFY(sample.id && sample.id->extended);
        QCOMPARE(sample.id->id, 0x123u);
    }

    void convertsLengths()
    {
        // The index is the DLC. Up to 8 it equals the length; above that CAN FD has fixed steps,
        // so DLC 9 means 12 bytes.
        const int table[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
        for (int dlc = 0; dlc < 16; ++dlc) {
            QCOMPARE(canDlcToLength(dlc), table[dlc]);
            QCOMPARE(canLengthToDlc(table[dlc]), dlc);
            QVERIFY(isValidCanFdLength(table[dlc]));
        }
        // DLCs out of range are clamped: below 0 gives 0 and above 15 gives 64.
        QCOMPARE(canDlcToLength(-1), 0);
        QCOMPARE(canDlcToLength(20), 64);
        // A length between two steps takes the next larger one: 9 bytes need DLC 9, which carries
        // 12. Above 64 the result stays at 15, so it does not reveal that data is too long.
        QCOMPARE(canLengthToDlc(9), 9);
        QCOMPARE(canLengthToDlc(65), 15);
        QVERIFY(!isValidCanFdLength(-1));
        QVERIFY(!isValidCanFdLength(9));
        QVERIFY(!isValidCanFdLength(65));
        QCOMPARE(roundUpCanFdLength(-1), -1);
        QCOMPARE(roundUpCanFdLength(5), 5);
        QCOMPARE(roundUpCanFdLength(13), 16);
        QCOMPARE(roundUpCanFdLength(64), 64);
        // -1 reports that no CAN FD frame can hold this length, unlike canLengthToDlc, which
        // clamps.
        QCOMPARE(roundUpCanFdLength(65), -1);

        QByteArray data(9, '\x11');
        QVERIFY(padToCanFdLength(data));
        QCOMPARE(data, QByteArray(9, '\x11') + QByteArray(3, '\0'));
        QByteArray small(5, '\x11');
        QVERIFY(padToCanFdLength(small));
        QCOMPARE(small.size(), 5);
        QByteArray big(65, '\x11');
        // Padding works in place, so on failure the data must come back at its old size.
        QVERIFY(!padToCanFdLength(big));
        QCOMPARE(big.size(), 65);
    }

    void computesBusTime_data()
    {
        QTest::addColumn<CanFrame>("frame");
        QTest::addColumn<double>("nominal");
        QTest::addColumn<double>("data");
        QTest::addColumn<double>("seconds");
        CanFrame ext8;
        ext8.id = 0x18FF50E5;
        ext8.extended = true;
        ext8.data = QByteArray(8, '\0');
        // 160 bits with worst-case stuffing: 64 data bits, 54 + 13 frame bits and (54 + 64 - 1) /
        // 4 = 29 stuff bits. A standard frame has 34 instead of 54, which gives 64 + 34 + 13 + 24
        // = 135.
        QTest::newRow("extended classic 8") << ext8 << 500000.0 << 0.0 << 160.0 / 500000;
        CanFrame std8;
        std8.data = QByteArray(8, '\0');
        QTest::newRow("standard classic 8") << std8 << 1000000.0 << 0.0 << 135.0 / 1000000;
        CanFrame fd64;
        fd64.fd = fd64.brs = true;
        fd64.data = QByteArray(64, '\0');
        // With BRS the frame is split: 34 bits at the nominal rate take 68 µs and 679 bits at the
        // data rate take 339.5 µs. 512 is 64 bytes of 8 bits, and 130 is (512 + 8) / 4.
        QTest::newRow("fd 64 brs") << fd64 << 500000.0 << 2000000.0
                                   << 34.0 / 500000 + (512 + 21 + 6 + 130 + 10) / 2000000.0;
        CanFrame fd16 = fd64;
        fd16.brs = false;
        fd16.data = QByteArray(16, '\0');
        // Without BRS both parts run at the nominal rate and the data rate of 2000000 is ignored:
        // 34 + 194 = 228 bits, or 456 µs. Up to 16 bytes the CRC has 17 bits, above that 21.
        QTest::newRow("fd 16 no brs") << fd16 << 500000.0 << 2000000.0
                                      << 34.0 / 500000 + (128 + 17 + 5 + 34 + 10) / 500000.0;
        CanFrame remote;
        remote.remote = true;
        remote.data = QByteArray(8, '\0');
        // The eight bytes give only the requested length. Counted as data they would add 64 bits
        // and more stuffing to the 55.
        QTest::newRow("remote carries no data bits") << remote << 1000000.0 << 0.0 << (34 + 13 + 8) / 1000000.0;
        CanFrame error = std8;
        error.error = true;
        QTest::newRow("error frame") << error << 500000.0 << 0.0 << 0.0;
        CanFrame tp = std8;
        // A reassembled message is not one frame on the bus, so it gets no time of its own. Error
        // frames and a zero bit rate give 0 as well, which also avoids dividing by zero.
        tp.transportFrames = 2;
        QTest::newRow("reassembled") << tp << 500000.0 << 0.0 << 0.0;
        QTest::newRow("no bit rate") << std8 << 0.0 << 0.0 << 0.0;
    }
    void computesBusTime()
    {
        QFETCH(CanFrame, frame);
        QFETCH(double, nominal);
        QFETCH(double, data);
        QFETCH(double, seconds);
        // An absolute tolerance also suits the rows that expect 0. One bit at 2 Mbit/s lasts 5e-7
        // s, so a count that is off by a single bit still fails.
        QVERIFY(qAbs(canFrameBusSeconds(frame, nominal, data) - seconds) < 1e-12);
    }

    void monotonicClockDoesNotGoBack()
    {
        const qint64 a = monotonicMillis();
        QTest::qWait(5);
        const qint64 b = monotonicMillis();
        // One millisecond of slack allows for rounding to whole milliseconds. There is no upper
        // limit, since a busy machine may wait much longer than 5 ms.
        QVERIFY(b >= a + 4);
    }
};

QTEST_GUILESS_MAIN(TestCanFrame)
#include "tst_canframe.moc"
