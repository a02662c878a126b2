/*
 * Checks the Modbus reply side without a device: frames are built in memory, fed to the RTU, ASCII
 * and TCP parsers, and the resulting units compared as text. The first tests exercise the shared
 * pieces, the length rule and the PDU decoder. The later ones cover how each parser cuts a stream
 * into frames and how it pairs a reply with a read noted in a ModbusRequests log. Each test builds
 * its own parser and log, so no state passes from one test to the next. Within a test the order
 * matters, since a request must be noted before its reply is decoded and parsers keep unfinished
 * bytes between calls.
 */
#include "core/parsing/modbusasciiparser.h"
#include "core/parsing/modbusframing.h"
#include "core/parsing/modbusreplyparser.h"
#include "core/parsing/modbusrtuparser.h"
#include "core/parsing/modbustcpparser.h"
#include "parsingtestkit.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

using namespace vtl;
using parsingtest::fields;
using parsingtest::hex;
using parsingtest::kAscii;
using parsingtest::kRtu;
using parsingtest::kTcp;
using parsingtest::rtuRead;

namespace {

// Turns a hex body (slave, function, data) into a complete RTU frame. The CRC is computed over the
// body and appended, so rows can spell out the meaningful bytes only.
QByteArray rtu(const char *body)
{
    const QByteArray bytes = hex(body);
    return bytes + crc16Modbus(bytes);
}

// The LRC is taken over the binary bytes, then body and LRC are turned into hex together; the
// colon and the line end are outside the checksum. For 010304000A0102 the bytes add up to 0x15,
// whose two's complement 0xEB becomes the last digit pair.
QByteArray ascii(const char *body)
{
    const QByteArray bytes = hex(body);
    return ':' + QByteArray(bytes + char(modbusLrc(bytes))).toHex().toUpper() + "\r\n";
}

// Gives one string per unit, so comparing the list checks the number and order of the units as
// well as their fields.
QStringList unitFields(const QList<ParsedUnit> &units)
{
    QStringList out;
    for (const ParsedUnit &unit : units)
        out.append(fields(unit.message));
    return out;
}

} // namespace

class TestModbusReplyParsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected length has three kinds of value: -1 when more bytes are needed to tell, 0 when
    // these bytes cannot start a reply, and otherwise the size of the whole frame with its CRC.
    void replyLength_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("length");

        QTest::newRow("too few") << hex("0103") << -1;
        // The next three rows pin the accepted slave range at both ends: 0 and 248 are refused,
        // 247 is taken.
        QTest::newRow("slave 0") << hex("000302") << 0;
        QTest::newRow("slave 248") << hex("F80302") << 0;
        QTest::newRow("slave 247") << hex("F70302") << 7;
        // A read reply is three leading bytes, the data and two CRC bytes: a byte count of 4 gives
        // 3 + 4 + 2 = 9.
        QTest::newRow("registers") << hex("010304") << 9;
        // Registers are two bytes wide, so an odd byte count rules the frame out. Bit reads and
        // the slave id report have no such rule, as the rows with a count of 3 and a length of 8
        // show.
        QTest::newRow("odd register count") << hex("010303") << 0;
        QTest::newRow("count 0") << hex("010100") << 0;
        // 250 data bytes is the largest count taken, 3 + 250 + 2 = 255. The 251 row uses function
        // 1, where an odd count is allowed, so its refusal comes from the limit alone.
        QTest::newRow("count 250") << hex("0104FA") << 255;
        QTest::newRow("count 251") << hex("0101FB") << 0;
        QTest::newRow("odd bit count") << hex("010203") << 8;
        QTest::newRow("report id odd") << hex("011103") << 8;
        QTest::newRow("read/write") << hex("011702") << 7;
        // Replies without a byte count have a length fixed by the function: address and value make
        // 1 + 1 + 2 + 2 + 2 = 8. The third byte is then plain data, which is why it can be 0 here.
        QTest::newRow("write single") << hex("010600") << 8;
        QTest::newRow("write multiple") << hex("011000") << 8;
        QTest::newRow("diagnostics") << hex("010800") << 8;
        QTest::newRow("exception status") << hex("010700") << 5;
        // A mask write reply echoes an address and two masks, so it is two bytes longer than a
        // single write: 1 + 1 + 6 + 2 = 10.
        QTest::newRow("mask write") << hex("011600") << 10;
        QTest::newRow("exception") << hex("018302") << 5;
        // An exception is the function with its high bit set. 0x97 stands for function 23 and is
        // taken; 0x89 would stand for function 9 and is refused, so the high bit alone is not
        // enough.
        QTest::newRow("exception 0x97") << hex("019702") << 5;
        QTest::newRow("exception 0x89") << hex("018902") << 0;
        QTest::newRow("unknown function") << hex("016400") << 0;
    }

    void replyLength()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        QCOMPARE(rtuReplyLength(bytes, 0), length);
        // The same at an offset.
        QCOMPARE(rtuReplyLength(QByteArray(QByteArray("xy") + bytes), 2), length);
    }

    // The data column holds what follows the function code, so rows for reads begin with their
    // byte count. A start of -1 makes the test pass no pairing at all, and the count is then
    // ignored.
    void decodesPdu_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("start"); // -1: not paired
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");

        const QStringList none;
        // Registers are big-endian: 000A is 10 and 0102 is 258. A paired read publishes each value
        // twice, once by position (reg0) and once by address (hr100, from start 100 plus index 0).
        QTest::newRow("registers paired")
            << 3 << hex("04000A0102") << none << 100 << 2
            << "slave=1 fc=3 reg0=10 reg1=258 start=100 hr100=10 hr101=258";
        QTest::newRow("registers named")
            << 3 << hex("04000A0102") << QStringList{"temp", "hum"} << 100 << 2
            << "slave=1 fc=3 temp=10 hum=258 start=100 hr100=10 hr101=258";
        // Names are given out by position; items beyond the end of the list fall back to regN with
        // their own index, so the second is reg1 and not reg0.
        QTest::newRow("one name of two")
            << 4 << hex("04000A0102") << QStringList{"temp"} << -1 << 0
            << "slave=1 fc=4 temp=10 reg1=258";
        QTest::newRow("input registers")
            << 4 << hex("02FFFF") << none << 7 << 1 << "slave=1 fc=4 reg0=65535 start=7 ir7=65535";
        QTest::newRow("read/write registers")
            << 23 << hex("020102") << none << 5 << 1 << "slave=1 fc=23 reg0=258 start=5 hr5=258";
        // The noted read asked for 3 registers, which would take 6 bytes, but the reply holds 4.
        // The pairing is then refused as a whole: not even start is published.
        QTest::newRow("count differs")
            << 3 << hex("04000A0102") << none << 100 << 3 << "slave=1 fc=3 reg0=10 reg1=258";
        // Five bytes hold two whole registers; the fifth byte is left out and does not become a
        // value.
        QTest::newRow("odd last byte ignored")
            << 3 << hex("05000A010203") << none << -1 << 0 << "slave=1 fc=3 reg0=10 reg1=258";
        // Bits are read from the lowest up, so 0x05 gives 1, 0, 1. By position all eight bits of
        // the byte appear, but by address only the three that were asked for, since the rest is
        // padding.
        QTest::newRow("coils")
            << 1 << hex("0105") << none << 0 << 3
            << "slave=1 fc=1 coil0=1 coil1=0 coil2=1 coil3=0 coil4=0 coil5=0 coil6=0 coil7=0 "
               "start=0 co0=1 co1=0 co2=1";
        // Nine bits need two bytes. The high bit of the second byte (0x80) is coil15, which lies
        // beyond the nine requested, so it has no di entry; the last one, di28, is bit 8 and is 0.
        QTest::newRow("inputs over two bytes")
            << 2 << hex("020180") << QStringList{"a"} << 20 << 9
            << "slave=1 fc=2 a=1 coil1=0 coil2=0 coil3=0 coil4=0 coil5=0 coil6=0 coil7=0 "
               "coil8=0 coil9=0 coil10=0 coil11=0 coil12=0 coil13=0 coil14=0 coil15=1 start=20 "
               "di20=1 di21=0 di22=0 di23=0 di24=0 di25=0 di26=0 di27=0 di28=0";
        // A field name that repeats one the reply gives itself, or another field name,
        // takes the place of the first and holds the later value.
        QTest::newRow("names repeat the reply's own")
            << 3 << hex("06000A01020003") << QStringList{"fc", "hr101", "fc"} << 100 << 3
            << "slave=1 fc=3 hr101=258 start=100 hr100=10 hr102=3";
        // Bit 0 is first stored as co1=1, then the address entry for bit 1 overwrites it with 0 in
        // the same place. The two x names take bits 1 and 2, so x ends as 1.
        QTest::newRow("bit names repeat")
            << 1 << hex("0105") << QStringList{"co1", "x", "x"} << 0 << 2
            << "slave=1 fc=1 co1=0 x=1 coil3=0 coil4=0 coil5=0 coil6=0 coil7=0 start=0 co0=1";
        // Nine bits would need two bytes and the reply has one, so it is decoded without start or
        // addresses.
        QTest::newRow("bits, byte count does not fit")
            << 1 << hex("0105") << none << 0 << 9
            << "slave=1 fc=1 coil0=1 coil1=0 coil2=1 coil3=0 coil4=0 coil5=0 coil6=0 coil7=0";
        // An exception has no data whose size could be compared with the read, so it takes just
        // the start and no per-address entries.
        QTest::newRow("exception paired")
            << 0x83 << hex("02") << none << 100 << 2 << "slave=1 fc=131 error=2 start=100";
        QTest::newRow("exception unpaired") << 0x83 << hex("02") << none << -1 << 0
                                            << "slave=1 fc=131 error=2";
        // A missing error code is reported as 0 instead of reading past the end of the data.
        QTest::newRow("exception empty") << 0x81 << QByteArray() << none << -1 << 0
                                         << "slave=1 fc=129 error=0";
        QTest::newRow("exception status") << 7 << hex("6D") << none << -1 << 0
                                          << "slave=1 fc=7 status=109";
        QTest::newRow("diagnostics") << 8 << hex("0000A537") << none << -1 << 0
                                     << "slave=1 fc=8 subfunction=0 data=42295";
        // After the byte count 4 come the id 2A, the run byte FF, published as 1, and the two
        // remaining bytes, kept as hex text. The rows below show run falling back to 0 when its
        // byte is absent.
        QTest::newRow("report slave id")
            << 17 << hex("04 2A FF 0102") << none << -1 << 0
            << "slave=1 fc=17 id=42 run=1 extra=0102";
        QTest::newRow("report slave id, not running") << 17 << hex("02 2A 00") << none << -1 << 0
                                                      << "slave=1 fc=17 id=42 run=0 extra=";
        QTest::newRow("report slave id, id only") << 17 << hex("01 2A") << none << -1 << 0
                                                  << "slave=1 fc=17 id=42 run=0 extra=";
        QTest::newRow("mask write") << 22 << hex("0004 00F2 0025") << none << -1 << 0
                                    << "slave=1 fc=22 address=4 andMask=242 orMask=37";
        QTest::newRow("write single") << 6 << hex("0001 1234") << none << -1 << 0
                                      << "slave=1 fc=6 address=1 value=4660";
        // The value is published as the raw 16-bit number, so a coil switched on reads 65280
        // (FF00) and not 1.
        QTest::newRow("write coil") << 5 << hex("00AC FF00") << none << -1 << 0
                                    << "slave=1 fc=5 address=172 value=65280";
        QTest::newRow("write multiple") << 16 << hex("0010 0002") << none << -1 << 0
                                        << "slave=1 fc=16 address=16 value=2";
        // Address and value need four bytes; with only two, neither is published, not even the
        // address that did arrive.
        QTest::newRow("write multiple, short") << 15 << hex("0010") << none << -1 << 0
                                               << "slave=1 fc=15";
    }

    void decodesPdu()
    {
        QFETCH(int, function);
        QFETCH(QByteArray, data);
        QFETCH(QStringList, names);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(QString, expected);

        std::optional<PairedRead> paired;
        // Address 0 is a valid start, so only a negative value leaves the pairing empty.
        if (start >= 0)
            paired = PairedRead{start, count};
        const Message message = decodeModbusPdu(1, function, data, names, paired);
        QCOMPARE(fields(message), expected);
        // Values must have one integer type whatever function they came from; the hex text in
        // extra is the one exception.
        for (const Message::Entry &entry : message.entries()) {
            if (entry.first != QLatin1String("extra"))
                QCOMPARE(entry.second.typeId(), QMetaType::LongLong);
        }
    }

    // The address names of one function never stand for another's, however many
    // addresses have been named before.
    void addressNamesFollowTheFunction()
    {
        // Functions 3 and 23 both read holding registers and share the hr prefix. The five reads
        // are asked for the same address one after another, so a name carried over from the
        // previous function would show at once.
        const struct
        {
            int function;
            QByteArray data;
            const char *prefix;
        } reads[] = {{3, hex("020007"), "hr"}, {4, hex("020007"), "ir"}, {23, hex("020007"), "hr"},
                     {1, hex("0101"), "co"},   {2, hex("0101"), "di"}};
        for (int round = 0; round < 2; ++round) {
            // The first round names each address from 0 to 9999; the second goes back to eleven of
            // them (0, 997, up to 9970) after all those names have been made.
            for (int address = 0; address < 10000; address += round == 0 ? 1 : 997) {
                for (const auto &read : reads) {
                    const Message message =
                        decodeModbusPdu(1, read.function, read.data, {}, PairedRead{address, 1});
                    const QString name = QLatin1String(read.prefix) + QString::number(address);
                    QCOMPARE(message.entries().last().first, name);
                    QCOMPARE(message.value(name).toLongLong(), read.function <= 2 ? 1 : 7);
                }
            }
        }
    }

    // On a serial line a noted read is used up by the first reply that matches it. The same frame
    // decoded again still yields its registers, but no start and no addresses.
    void rtuPairsAReplyOnce()
    {
        auto log = std::make_shared<ModbusRequests>();
        log->noteRequest(rtuRead(1, 3, 100, 2), kRtu);
        ModbusRtuParser parser({}, log);
        const QByteArray reply = rtu("010304000A0102");
        QList<ParsedUnit> units = parser.decode(reply);
        QCOMPARE(unitFields(units), QStringList{"slave=1 fc=3 reg0=10 reg1=258 start=100 hr100=10 "
                                            "hr101=258"});
        QCOMPARE(units[0].raw, reply);
        QCOMPARE(units[0].end, qint64(reply.size()));
        QCOMPARE(unitFields(parser.decode(reply)), QStringList{"slave=1 fc=3 reg0=10 reg1=258"});

        // A second parser of the same log pairs on its own; reset keeps the memory.
        ModbusRtuParser other({QStringLiteral("temp"), QStringLiteral("hum")}, log);
        // This succeeds although the first parser has already paired with the same read, so what
        // has been used up is remembered per parser and not in the shared log.
        QCOMPARE(unitFields(other.decode(reply)),
                 QStringList{"slave=1 fc=3 temp=10 hum=258 start=100 hr100=10 hr101=258"});
        other.reset();
        QCOMPARE(unitFields(other.decode(reply)), QStringList{"slave=1 fc=3 temp=10 hum=258"});
    }

    // Function 0x83 has to be matched to the noted function 3, so the high bit is disregarded for
    // pairing. Before a read is noted, the same frame decodes with its error code only.
    void rtuExceptionCarriesTheStart()
    {
        auto log = std::make_shared<ModbusRequests>();
        ModbusRtuParser parser({}, log);
        QCOMPARE(unitFields(parser.decode(rtu("018302"))), QStringList{"slave=1 fc=131 error=2"});
        log->noteRequest(rtuRead(1, 3, 100, 2), kRtu);
        QCOMPARE(unitFields(parser.decode(rtu("018302"))),
                 QStringList{"slave=1 fc=131 error=2 start=100"});
    }

    void rtuCutsTheStream_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("perChunk"); // units of each chunk, joined with "|"

        const QByteArray a = rtu("010304000A0102");
        const QByteArray b = rtu("11030200FF");
        QByteArray badCrc = a;
        // Byte 4 is the low half of the first register, so the flip turns 0A into 4A. The header
        // stays valid and still announces 9 bytes; only the CRC can expose the damage.
        badCrc[4] = char(badCrc[4] ^ 0x40);
        const QString ua = "slave=1 fc=3 reg0=10 reg1=258";
        const QString ub = "slave=17 fc=3 reg0=255";

        // Neither garbage byte can be a slave address, 00 being below the range and FF above 247,
        // so the frame is found right behind them.
        QTest::newRow("garbage before") << QList<QByteArray>{hex("00FF") + a} << QStringList{ua};
        QTest::newRow("split") << QList<QByteArray>{a.left(4), a.mid(4)} << QStringList{"", ua};
        QTest::newRow("byte by byte") << [&] {
            QList<QByteArray> out;
            for (char c : a)
                out.append(QByteArray(1, c));
            return out;
        }() << QStringList{"", "", "", "", "", "", "", "", ua};
        QTest::newRow("two in one chunk") << QList<QByteArray>{a + b} << QStringList{ua + "|" + ub};
        QTest::newRow("wrong crc dropped") << QList<QByteArray>{badCrc + b} << QStringList{ub};
        // 01 03 F0 claims 245 bytes; the valid reply after it is taken at once.
        QTest::newRow("look-ahead") << QList<QByteArray>{hex("0103F0") + b} << QStringList{ub};
        // The leading bytes announce 245 bytes, and only part of the real reply follows in the
        // same chunk. Nothing may be published or thrown away yet, or the second chunk could not
        // complete it.
        QTest::newRow("look-ahead after split")
            << QList<QByteArray>{hex("0103F0") + b.left(3), b.mid(3)} << QStringList{"", ub};
        QTest::newRow("garbage between")
            << QList<QByteArray>{a + hex("FFFE00") + b} << QStringList{ua + "|" + ub};
        QTest::newRow("short write reply") << QList<QByteArray>{rtu("0106000112 34")}
                                           << QStringList{"slave=1 fc=6 address=1 value=4660"};
        QTest::newRow("noise only")
            << QList<QByteArray>{hex("00000000FFFFFFFF")} << QStringList{""};
    }

    // One parser sees all the chunks in turn, and each chunk adds one entry, empty when no unit
    // came out. This checks when a unit appears, not just that it does.
    void rtuCutsTheStream()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, perChunk);
        ModbusRtuParser parser;
        QStringList got;
        for (const QByteArray &chunk : chunks)
            got.append(unitFields(parser.decode(chunk)).join(u'|'));
        QCOMPARE(got, perChunk);
    }

    // A unit's end is an offset into the chunk passed to that decode call, while raw holds the
    // whole frame, including bytes from earlier calls. With 5 of the 9 bytes of the first frame
    // sent before, its end is 4; the 7-byte second frame ends at 11.
    void rtuUnitEndsCountInTheCurrentChunk()
    {
        ModbusRtuParser parser;
        const QByteArray a = rtu("010304000A0102");
        const QByteArray b = rtu("11030200FF");
        parser.decode(a.left(5));
        const QList<ParsedUnit> units = parser.decode(a.mid(5) + b + b.left(2));
        QCOMPARE(units.size(), 2);
        QCOMPARE(units[0].end, qint64(a.size() - 5));
        QCOMPARE(units[1].end, qint64(a.size() - 5 + b.size()));
        QCOMPARE(units[0].raw, a);
        QCOMPARE(units[1].raw, b);
        // The two leading bytes of a third frame are still buffered here. Reset must drop them,
        // otherwise the next call would complete that frame and return a unit.
        parser.reset();
        QVERIFY(parser.decode(b.mid(2)).isEmpty());
    }

    // A reply to a read that timed out comes in after the next read of the same slave
    // and function went out.
    void lateSerialReplyNeitherTakesNorSpendsTheNextPairing_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("rtu") << kRtu;
        QTest::newRow("ascii") << kAscii;
    }

    void lateSerialReplyNeitherTakesNorSpendsTheNextPairing()
    {
        QFETCH(QString, mode);
        const bool isRtu = mode == kRtu;
        auto log = std::make_shared<ModbusRequests>();
        // Both kinds fit in this pointer because the ASCII parser derives from the RTU parser,
        // which lets one test body serve both serial modes.
        std::unique_ptr<ModbusRtuParser> parser =
            isRtu ? std::make_unique<ModbusRtuParser>(QStringList{}, log)
                  : std::make_unique<ModbusAsciiParser>(QStringList{}, log);
        auto request = [&](int start, int count) {
            return isRtu ? buildModbusRtuRequest(1, 3, start, count, count, {})
                         : buildModbusAsciiRequest(1, 3, start, count, count, {});
        };
        auto reply = [&](const char *body) { return isRtu ? rtu(body) : ascii(body); };

        log->noteRequest(request(0, 3), mode);
        log->forgetRequest(request(0, 3), mode);
        log->noteRequest(request(100, 2), mode);
        // Three registers take 6 data bytes, but the pending read of two calls for 4. The late
        // reply is therefore published without addresses and leaves the pairing in place for the
        // reply that follows.
        QCOMPARE(unitFields(parser->decode(reply("0103060001000200 03"))),
                 QStringList{"slave=1 fc=3 reg0=1 reg1=2 reg2=3"});
        QCOMPARE(unitFields(parser->decode(reply("010304000A0102"))),
                 QStringList{"slave=1 fc=3 reg0=10 reg1=258 start=100 hr100=10 hr101=258"});

        // The same for coils, where only the byte count tells the replies apart.
        const auto coils = [&](int start, int count) {
            return isRtu ? buildModbusRtuRequest(1, 1, start, count, count, {})
                         : buildModbusAsciiRequest(1, 1, start, count, count, {});
        };
        // 16 coils come back in two bytes and 3 coils in one, so the size separates the late reply
        // from the current one. In the latter, 0x06 has bits 0, 1, 1 from the lowest up, giving
        // co8=0, co9=1 and co10=1.
        log->noteRequest(coils(0, 16), mode);
        log->forgetRequest(coils(0, 16), mode);
        log->noteRequest(coils(8, 3), mode);
        QCOMPARE(parser->decode(reply("01010201FF")).value(0).message.contains("start"), false);
        QCOMPARE(unitFields(parser->decode(reply("01010106"))).value(0).endsWith(
                     "start=8 co8=0 co9=1 co10=1"),
                 true);
    }

    void asciiDecodesLikeRtu()
    {
        auto log = std::make_shared<ModbusRequests>();
        log->noteRequest(buildModbusAsciiRequest(1, 3, 100, 2, 2, {}), kAscii);
        ModbusAsciiParser parser({}, log);
        const QByteArray line(":010304000A0102EB\r\n");
        // Compares the helper with a frame written out by hand, so a mistake in the helper's
        // checksum or layout cannot hide in the tests that rely on it.
        QCOMPARE(line, ascii("010304000A0102"));
        const QList<ParsedUnit> units = parser.decode("noise" + line);
        QCOMPARE(unitFields(units),
                 QStringList{"slave=1 fc=3 reg0=10 reg1=258 start=100 hr100=10 hr101=258"});
        QCOMPARE(units[0].raw, line);
        // The end counts the 5 noise bytes before the colon, although raw leaves them out.
        QCOMPARE(units[0].end, qint64(5 + line.size()));
        QCOMPARE(unitFields(parser.decode(line)), QStringList{"slave=1 fc=3 reg0=10 reg1=258"});
    }

    void asciiCutsTheStream_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("perChunk");

        const QByteArray a(":010304000A0102EB\r\n");
        const QByteArray b = ascii("11030200FF");
        const QString ua = "slave=1 fc=3 reg0=10 reg1=258";
        const QString ub = "slave=17 fc=3 reg0=255";
        // The first line ends in EC where the correct LRC is EB; it is dropped and the line after
        // it is still found.
        QTest::newRow("wrong lrc") << QList<QByteArray>{":010304000A0102EC\r\n" + b}
                                   << QStringList{ub};
        QTest::newRow("lower case digits") << QList<QByteArray>{a.toLower()} << QStringList{ua};
        // The line has 19 bytes, and the cuts fall after 7 and 18. The second chunk ends with the
        // carriage return, so the unit may not appear until the line feed has come.
        QTest::newRow("split") << QList<QByteArray>{a.left(7), a.mid(7, 11), a.mid(18)}
                               << QStringList{"", "", ua};
        // A colon always starts a new line: the unfinished :01 is abandoned for the full frame
        // behind it, and the xx between the frames is skipped.
        QTest::newRow("stray colon") << QList<QByteArray>{":01" + a + "xx:" + b}
                                     << QStringList{ua + "|" + ub};
        // The LRC of the first line is correct, but its byte count says 4 and only 3 data bytes
        // follow. A good checksum is not enough; the length must also fit the function.
        QTest::newRow("length not what the function calls for")
            << QList<QByteArray>{ascii("010304000A01") + a} << QStringList{ua};
        QTest::newRow("no colon left") << QList<QByteArray>{"garbage\r\n", a}
                                       << QStringList{"", ua};
        QTest::newRow("empty line") << QList<QByteArray>{":\r\n" + a} << QStringList{ua};
    }

    void asciiCutsTheStream()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, perChunk);
        ModbusAsciiParser parser;
        QStringList got;
        for (const QByteArray &chunk : chunks)
            got.append(unitFields(parser.decode(chunk)).join(u'|'));
        QCOMPARE(got, perChunk);
    }

    void asciiGivesUpALineAt512Bytes()
    {
        const QByteArray a(":010304000A0102EB\r\n");
        ModbusAsciiParser parser;
        // 511 bytes without an end are still waited for.
        QVERIFY(parser.decode(":" + QByteArray(510, '0')).isEmpty());
        QCOMPARE(parser.bufferedBytes(), qsizetype(511));
        // At 512 the line is given up; with no other ":" nothing is kept.
        QVERIFY(parser.decode("0").isEmpty());
        QCOMPARE(parser.bufferedBytes(), qsizetype(0));
        // These are the remains of the line that was given up. Without a colon in front they are
        // skipped, and the next complete line decodes normally.
        QVERIFY(parser.decode("0000\r\n").isEmpty());
        QCOMPARE(parser.decode(a).size(), 1);

        // Endless unterminated lines never make the buffer grow past the cap.
        for (int i = 0; i < 100; ++i) {
            // Each round adds 100 bytes that begin with a colon and have no line end, 10000 bytes
            // in all, far beyond the cap. The buffer must stay below it after every round.
            QVERIFY(parser.decode(":" + QByteArray(99, '1')).isEmpty());
            QVERIFY(parser.bufferedBytes() < ModbusAsciiParser::kMaxLine);
        }
        QCOMPARE(parser.decode(a).size(), 1);

        // The longest reply there is (250 data bytes) still fits under the cap.
        QByteArray longest = hex("0104FA") + QByteArray(250, '\x11');
        // Three header bytes, 250 data bytes and the LRC make 254 bytes, or 508 hex digits; the
        // colon and line end bring the line to 511, one below the cap of 512.
        longest = ':' + QByteArray(longest + char(modbusLrc(longest))).toHex().toUpper() + "\r\n";
        QCOMPARE(longest.size(), 511);
        parser.reset();
        QCOMPARE(parser.decode(longest.left(300)).size(), 0);
        QCOMPARE(parser.decode(longest.mid(300)).size(), 1);
    }

    // Unlike the serial parsers, which match a reply by slave, function and size and then use up
    // the read, this one looks the read up by transaction id.
    void tcpDecodesAndPairsById()
    {
        auto log = std::make_shared<ModbusRequests>();
        log->noteRequest(buildModbusTcpRequest(1, 3, 40, 1, 1, 1, {}), kTcp);
        ModbusTcpParser parser({}, log);
        // The header is transaction id 1, protocol id 0 and length 5, which counts everything
        // after it: unit id, function, byte count and two data bytes. The whole frame is 11 bytes.
        const QByteArray frame = hex("0001 0000 0005 01 03 02 002A");
        QList<ParsedUnit> units = parser.decode(frame);
        QCOMPARE(unitFields(units), QStringList{"slave=1 fc=3 reg0=42 start=40 hr40=42"});
        QCOMPARE(units[0].raw, frame);
        // Replies carrying the same id pair again.
        QCOMPARE(unitFields(parser.decode(frame)),
                 QStringList{"slave=1 fc=3 reg0=42 start=40 hr40=42"});
        // An unknown id is decoded without addresses; any unit id is taken.
        QCOMPARE(unitFields(parser.decode(hex("0002 0000 0005 FF 03 02 002A"))),
                 QStringList{"slave=255 fc=3 reg0=42"});
        // Exceptions carry the start of their read.
        QCOMPARE(unitFields(parser.decode(hex("0001 0000 0003 01 83 02"))),
                 QStringList{"slave=1 fc=131 error=2 start=40"});
    }

    void tcpCutsTheStream_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("perChunk");

        const QByteArray a = hex("0001 0000 0005 01 03 02 002A");
        const QByteArray b = hex("0003 0000 0006 11 06 0001 1234");
        const QString ua = "slave=1 fc=3 reg0=42";
        const QString ub = "slave=17 fc=6 address=1 value=4660";
        QTest::newRow("protocol id 1") << QList<QByteArray>{hex("0001 0001 0005 01 03 02 002A")}
                                       << QStringList{""};
        QTest::newRow("protocol id 1, then a reply")
            << QList<QByteArray>{hex("0001 0001 0005 01 03 02 002A") + a} << QStringList{ua};
        // Function 3 with a byte count of 2 calls for a length of 5, so the stated 6 is refused.
        // The parser must not skip ahead by that wrong length, or it would swallow the first byte
        // of the next frame.
        QTest::newRow("length field wrong")
            << QList<QByteArray>{hex("0001 0000 0006 01 03 02 002A") + b}
                                            << QStringList{ub};
        // The length field agrees with the byte count here; the frame is refused because one byte
        // cannot hold a register.
        QTest::newRow("odd register count")
            << QList<QByteArray>{hex("0001 0000 0004 01 03 01 2A") + b}
                                            << QStringList{ub};
        QTest::newRow("unknown function") << QList<QByteArray>{hex("0001 0000 0003 01 64 00") + b}
                                          << QStringList{ub};
        // The cuts fall inside the header and just before the two data bytes, so both incomplete
        // states have to survive until the next call.
        QTest::newRow("split") << QList<QByteArray>{a.left(3), a.mid(3, 6), a.mid(9)}
                               << QStringList{"", "", ua};
        QTest::newRow("two and garbage") << QList<QByteArray>{a + hex("FF") + b}
                                         << QStringList{ua + "|" + ub};
        QTest::newRow("one and the start of the next")
            << QList<QByteArray>{a + b.left(3), b.mid(3)} << QStringList{ua, ub};
        // The first 7 bytes are a full header with its unit id but no function code yet, so the
        // frame cannot be judged and must wait.
        QTest::newRow("one, then the next cut") << QList<QByteArray>{a, b.left(7), b.mid(7), a}
                                                << QStringList{ua, "", ub, ua};
        QTest::newRow("byte by byte") << [&] {
            QList<QByteArray> bytes;
            for (char c : QByteArray(a + b))
                bytes << QByteArray(1, c);
            return bytes;
        }() << [&] {
            // One entry per byte, 11 + 12 = 23, all empty except at indexes 10 and 22, where the
            // last byte of each frame arrives.
            QStringList out(a.size() + b.size());
            out[a.size() - 1] = ua;
            out.back() = ub;
            return out;
        }();
    }

    void tcpCutsTheStream()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, perChunk);
        ModbusTcpParser parser;
        QStringList got;
        for (const QByteArray &chunk : chunks)
            got.append(unitFields(parser.decode(chunk)).join(u'|'));
        QCOMPARE(got, perChunk);
    }

    // A unit's bytes and message stay as they were while the parser takes in more.
    void tcpUnitsKeepTheirBytes()
    {
        const QByteArray a = hex("0001 0000 0005 01 03 02 002A");
        const QByteArray b = hex("0002 0000 0005 01 03 02 0007");
        ModbusTcpParser parser;
        const QList<ParsedUnit> first = parser.decode(a);
        QCOMPARE(parser.decode(b.left(4)).size(), 0);
        // This chunk both completes one frame and leaves the start of another in the buffer, while
        // the units returned earlier are still held. If their raw bytes merely pointed into the
        // parser's buffer, the comparisons below would see them change.
        const QList<ParsedUnit> second = parser.decode(b.mid(4) + a.left(2));
        const QList<ParsedUnit> third = parser.decode(a.mid(2));
        QCOMPARE(first.size(), 1);
        QCOMPARE(second.size(), 1);
        QCOMPARE(third.size(), 1);
        QCOMPARE(first[0].raw, a);
        QCOMPARE(fields(first[0].message), QStringLiteral("slave=1 fc=3 reg0=42"));
        QCOMPARE(second[0].raw, b);
        QCOMPARE(fields(second[0].message), QStringLiteral("slave=1 fc=3 reg0=7"));
        QCOMPARE(third[0].raw, a);
        QCOMPARE(parser.bufferedBytes(), 0);
    }

    // A reply whose request was forgotten yields no unit at all on TCP, because its id identifies
    // it for certain; compare the unknown id above, which is decoded without addresses.
    void tcpDropsRepliesOfForgottenRequests()
    {
        auto log = std::make_shared<ModbusRequests>();
        const QByteArray request = buildModbusTcpRequest(1, 3, 40, 1, 1, 1, {});
        log->noteRequest(request, kTcp);
        log->noteRequest(buildModbusTcpRequest(1, 3, 50, 1, 1, 2, {}), kTcp);
        log->forgetRequest(request, kTcp);
        ModbusTcpParser parser({}, log);
        const QList<ParsedUnit> units = parser.decode(hex("0001 0000 0005 01 03 02 002A"
                                                          "0002 0000 0005 01 03 02 0007"));
        QCOMPARE(unitFields(units), QStringList{"slave=1 fc=3 reg0=7 start=50 hr50=7"});
        // The end is 22, two frames of 11 bytes, so the dropped frame still counts towards the
        // position in the chunk.
        QCOMPARE(units[0].end, qint64(22));
    }

    // Noise must cost time in proportion to its size: a serial line can deliver a lot
    // of it in one read.
    void largeNoiseChunksStayLinear_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("rtu") << kRtu;
        QTest::newRow("ascii") << kAscii;
        QTest::newRow("tcp") << kTcp;
    }

    void largeNoiseChunksStayLinear()
    {
        QFETCH(QString, mode);
        // The fixed seed gives the same noise on each run, so a failure can be repeated.
        QRandomGenerator rng(7);
        QByteArray noise(1 << 20, Qt::Uninitialized);
        for (char &c : noise)
            c = char(rng.bounded(256));
        if (mode == kAscii) {
            // Colons everywhere, line ends rare.
            for (qsizetype i = 0; i < noise.size(); i += 3)
                noise[i] = ':';
        }
        std::unique_ptr<Parser> parser;
        QByteArray reply;
        if (mode == kRtu) {
            parser = std::make_unique<ModbusRtuParser>();
            reply = rtu("11030200FF");
        } else if (mode == kAscii) {
            parser = std::make_unique<ModbusAsciiParser>();
            reply = ascii("11030200FF");
        } else {
            parser = std::make_unique<ModbusTcpParser>();
            reply = hex("0001 0000 0005 11 03 02 00FF");
        }
        QElapsedTimer timer;
        timer.start();
        parser->decode(noise);
        // The reply is sent twice and only the last unit is compared, so the result does not hang
        // on what the tail of the noise does to the first copy.
        const QList<ParsedUnit> units = parser->decode(reply + reply);
        QVERIFY2(timer.elapsed() < 5000, "noise is not dropped in linear time");
        // The buffer size is read through the concrete type: the TCP parser has its own cast,
        // while the ASCII parser is reached through its RTU base.
        const qsizetype held = mode == kTcp
            ? static_cast<ModbusTcpParser *>(parser.get())->bufferedBytes()
            : static_cast<ModbusRtuParser *>(parser.get())->bufferedBytes();
        // A megabyte went in, so this small bound shows that the noise was discarded and not
        // merely scanned.
        QVERIFY(held < 512);
        QVERIFY(!units.isEmpty());
        QCOMPARE(fields(units.back().message), QStringLiteral("slave=17 fc=3 reg0=255"));
    }
};

// Runs the private slots as tests without needing a display; Qt Test calls a slot once per row of
// the slot with the same name and the _data suffix.
QTEST_GUILESS_MAIN(TestModbusReplyParsers)
#include "tst_modbusreplyparsers.moc"
