/*
 * Checks the function that turns one raw Modbus request into an answer, along with the texts that
 * describe requests and exceptions. Request bytes, a register image and the slave's address go
 * into answerModbusRequest; out come the response bytes, log lines, reply text and change
 * messages, while writes alter the image in place. The tests start from the same sample image,
 * rebuilt per row or test, so a write in one row cannot affect another. Expected log and reply
 * texts are put together from the frame bytes, which keeps the tables to the parts that differ.
 */
#include "comm/modbus/modbusslaveanswer.h"
#include "core/parsing/hextext.h"
#include "core/parsing/modbusframing.h"
#include "modbustestkit.h"

#include <QtTest>

using namespace vtl;
using modbustest::rtu;

namespace {

// Takes the bytes exactly as written. It serves TCP frames, which have no checksum, frames that
// are cut short, and RTU frames whose checksum is spelled out; texts given to rtu() leave the
// checksum off.
QByteArray hex(const char *text)
{
    return hexToByteArray(QString::fromLatin1(text));
}

QString spaced(const QByteArray &bytes)
{
    return bytesToHex(bytes, true);
}

// co 0-1999 (co0, co2, co9 on), di 0-99 (di1 on), hr 0-99 (hr10 = 0x1234), ir 0-199 (ir5 = 7).
ModbusRegisterImage sampleImage()
{
    ModbusSlaveAreaRanges ranges;
    ranges.insert(QStringLiteral("co"), {0, 2000});
    ranges.insert(QStringLiteral("di"), {0, 100});
    ranges.insert(QStringLiteral("hr"), {0, 100});
    ranges.insert(QStringLiteral("ir"), {0, 200});
    // Values are decimal: 4660 is 0x1234, which the read rows expect as the bytes 12 34. Addresses
    // that are not listed hold 0.
    return parseSlaveInit(ranges, QStringLiteral("co0=1\nco2=1\nco9=1\ndi1=1\nhr10=4660\nir5=7"));
}

QStringList logLines(const ModbusSlaveAnswer &answer)
{
    QStringList lines;
    // A log entry holds the text first and the level second; they are swapped here to read like
    // "info: ...".
    for (const auto &line : answer.log)
        lines.append(line.second + QStringLiteral(": ") + line.first);
    return lines;
}

} // namespace

// The tables feed the slot of the same name without _data, one run per row; the last test needs no
// table.
class TestModbusSlaveAnswer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersRequests_data();
    void answersRequests();
    void writesReachTheImage_data();
    void writesReachTheImage();
    void describesRequests_data();
    void describesRequests();
    void exceptionLeavesImageUntouched();
};

// Columns up to request are inputs, the rest is the expected answer. An empty response with empty
// reply text means that nothing is to be sent.
void TestModbusSlaveAnswer::answersRequests_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<bool>("replyExceptions");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<bool>("exception");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("replyText");
    QTest::addColumn<QString>("replyLevel");

    const auto rx = [](const QByteArray &frame, const QString &description) -> QString {
        return QStringLiteral("收 ") + spaced(frame) + QStringLiteral(" · ") + description;
    };
    const auto tx = [](const QByteArray &frame, const QString &status) -> QString {
        return QStringLiteral("发 ") + spaced(frame) + QStringLiteral(" · ") + status;
    };
    // Adds a row for a request that succeeds: one info line for the received frame, and a reply
    // text built from the same bytes as the expected response, at level ok.
    const auto normal = [&](const char *name, bool tcp, const QByteArray &request, const QString &description,
                            const QByteArray &reply) {
        QTest::newRow(name) << tcp << true << request << true << false
                            << QStringList{QStringLiteral("info: ") + rx(request, description)} << reply
                            << tx(reply, QStringLiteral("正常")) << QStringLiteral("ok");
    };
    // Like normal, but the exception flag is set and the reply text ends in the exception name at
    // level warn. The received frame is still logged as info, because the exception is reported
    // with the reply.
    const auto failed = [&](const char *name, bool tcp, const QByteArray &request, const QString &description,
                            const QByteArray &reply, const QString &exception) {
        QTest::newRow(name) << tcp << true << request << true << true
                            << QStringList{QStringLiteral("info: ") + rx(request, description)} << reply
                            << tx(reply, exception) << QStringLiteral("warn");
    };
    const QString illegalAddress = QStringLiteral("异常 02 非法数据地址");
    const QString illegalValue = QStringLiteral("异常 03 非法数据值");

    // The checksums are literal bytes here, so this row does not lean on a computed one.
    normal("read hr", false, hex("01 03 00 00 00 02 C4 0B"), QStringLiteral("读保持寄存器 地址 0 数量 2"),
           hex("01 03 04 00 00 00 00 FA 33"));
    normal("read hr 10", false, rtu("01 03 00 0A 00 01"), QStringLiteral("读保持寄存器 地址 10 数量 1"),
           rtu("01 03 02 12 34"));
    // Coils are packed lowest address first into the lowest bit. Coils 0 and 2 give 0x05 in the
    // first byte; coil 9 is bit 1 of the second byte, 0x02.
    normal("read coils lsb first", false, rtu("01 01 00 00 00 0A"), QStringLiteral("读线圈 地址 0 数量 10"),
           rtu("01 01 02 05 02"));
    // 2000 coils is the most one read may ask for. It fills 250 bytes, so the byte count is FA,
    // and the sample area is exactly that large.
    normal("read 2000 coils", false, rtu("01 01 00 00 07 D0"), QStringLiteral("读线圈 地址 0 数量 2000"),
           []() -> QByteArray {
               QByteArray pdu = hex("01 01 FA");
               QByteArray bits(250, 0);
               bits[0] = 0x05;
               bits[1] = 0x02;
               QByteArray frame = pdu + bits;
               return frame + crc16Modbus(frame);
           }());
    normal("read discrete inputs", false, rtu("01 02 00 00 00 03"), QStringLiteral("读离散输入 地址 0 数量 3"),
           rtu("01 02 01 02"));
    // 125 registers is the limit for a register read, again 250 data bytes. ir5 = 7 sits in the
    // low byte of the sixth register, index 5 * 2 + 1 = 11.
    normal("read 125 input registers", false, rtu("01 04 00 00 00 7D"),
           QStringLiteral("读输入寄存器 地址 0 数量 125"), []() -> QByteArray {
               QByteArray frame = hex("01 04 FA");
               QByteArray data(250, 0);
               data[11] = 7;
               frame += data;
               return frame + crc16Modbus(frame);
           }());
    normal("write coil on", false, rtu("01 05 00 0A FF 00"), QStringLiteral("写单线圈 地址 10 值 FF00"),
           rtu("01 05 00 0A FF 00"));
    normal("write register", false, rtu("01 06 00 05 AB CD"), QStringLiteral("写单寄存器 地址 5 值 43981"),
           rtu("01 06 00 05 AB CD"));
    // A multiple write is answered with the address and quantity only, without the data, whereas
    // the single writes above are echoed whole.
    normal("write coils", false, rtu("01 0F 00 13 00 0A 02 CD 01"), QStringLiteral("写多个线圈 地址 19 数量 10"),
           rtu("01 0F 00 13 00 0A"));
    normal("write registers", false, rtu("01 10 00 0A 00 02 04 00 0A 01 02"),
           QStringLiteral("写多个寄存器 地址 10 数量 2"), rtu("01 10 00 0A 00 02"));
    // The TCP reply repeats the transaction number 12 34, and its length field counts the bytes
    // after it: unit, function, byte count and two data bytes make 5.
    normal("tcp unit 1", true, hex("12 34 00 00 00 06 01 03 00 0A 00 01"), QStringLiteral("读保持寄存器 地址 10 数量 1"),
           hex("12 34 00 00 00 05 01 03 02 12 34"));
    // Over TCP, unit 255 is served as well as the slave's own address, and the reply carries the
    // unit that was asked for.
    normal("tcp unit 255", true, hex("00 07 00 00 00 06 FF 03 00 0A 00 01"),
           QStringLiteral("读保持寄存器 地址 10 数量 1"), hex("00 07 00 00 00 05 FF 03 02 12 34"));
    // Unit 0 gets a normal reply over TCP. On RTU the same unit is a broadcast and stays
    // unanswered, as the rows further down show.
    normal("tcp unit 0 is answered", true, hex("00 08 00 00 00 06 00 06 00 01 00 05"),
           QStringLiteral("写单寄存器 地址 1 值 5"), hex("00 08 00 00 00 06 00 06 00 01 00 05"));

    // Registers 98 to 100 run one past the area. An exception reply has the function with its top
    // bit set, 03 becoming 83, followed by the code.
    failed("read beyond the area", false, hex("01 03 00 62 00 03 A4 15"), QStringLiteral("读保持寄存器 地址 98 数量 3"),
           hex("01 83 02 C0 F1"), illegalAddress);
    failed("read quantity 0", false, rtu("01 03 00 00 00 00"), QStringLiteral("读保持寄存器 地址 0 数量 0"),
           rtu("01 83 03"), illegalValue);
    // The ir area has 200 registers, so 126 would fit; it is the quantity limit that refuses it.
    failed("read 126 registers", false, rtu("01 04 00 00 00 7E"), QStringLiteral("读输入寄存器 地址 0 数量 126"),
           rtu("01 84 03"), illegalValue);
    // 2001 coils break both the quantity limit and the area's end. Code 03 shows that the quantity
    // is checked first.
    failed("read 2001 coils", false, rtu("01 01 00 00 07 D1"), QStringLiteral("读线圈 地址 0 数量 2001"),
           rtu("01 81 03"), illegalValue);
    // Address 5000 is outside the area and 1234 is not a coil state; the value is judged first,
    // giving 03. The next row sends a valid value to the same address and gets 02.
    failed("coil value 1234 outside the area", false, rtu("01 05 13 88 12 34"),
           QStringLiteral("写单线圈 地址 5000 值 1234"), rtu("01 85 03"), illegalValue);
    failed("coil outside the area", false, rtu("01 05 13 88 FF 00"), QStringLiteral("写单线圈 地址 5000 值 FF00"),
           rtu("01 85 02"), illegalAddress);
    // Two registers need four data bytes. This frame declares three, and the next declares four
    // but carries two; both are a bad value, not a bad address.
    failed("write 16 byte count 3", false, rtu("01 10 00 00 00 02 03 00 01 02"),
           QStringLiteral("写多个寄存器 地址 0 数量 2"), rtu("01 90 03"), illegalValue);
    failed("write 16 short", false, rtu("01 10 00 00 00 02 04 00 01"), QStringLiteral("写多个寄存器 地址 0 数量 2"),
           rtu("01 90 03"), illegalValue);
    // Ten coils need two bytes, and the frame declares one.
    failed("write 15 byte count wrong", false, rtu("01 0F 00 00 00 0A 01 FF"),
           QStringLiteral("写多个线圈 地址 0 数量 10"), rtu("01 8F 03"), illegalValue);
    failed("read with trailing byte", false, rtu("01 03 00 00 00 01 00"), QStringLiteral("读保持寄存器 地址 0 数量 1"),
           rtu("01 83 03"), illegalValue);
    // An unknown function is still answered, with 2B turned into AB and code 01.
    failed("unsupported function", false, rtu("01 2B 0E 01 00"), QStringLiteral("功能码 2B"),
           hex("01 AB 01 9E F0"), QStringLiteral("异常 01 非法功能码"));
    failed("tcp exception", true, hex("00 09 00 00 00 06 01 03 00 62 00 03"),
           QStringLiteral("读保持寄存器 地址 98 数量 3"), hex("00 09 00 00 00 03 01 83 02"), illegalAddress);

    // With exception replies off, the exception moves into the single log line, which rises to
    // warn, and no reply text is produced. The request still counts as handled.
    const QByteArray beyond = hex("01 03 00 62 00 03 A4 15");
    QTest::newRow("exception left unanswered")
        << false << false << beyond << true << true
        << QStringList{QStringLiteral("warn: ") + rx(beyond, QStringLiteral("读保持寄存器 地址 98 数量 3"))
                       + QStringLiteral(" · 异常 02 非法数据地址 · 不应答")}
        << QByteArray() << QString() << QString();

    // An RTU broadcast is handled but never answered. The log line says so, and
    // writesReachTheImage checks that such a write takes effect.
    const QByteArray broadcastWrite = rtu("00 06 00 05 00 07");
    QTest::newRow("broadcast write") << false << true << broadcastWrite << true << false
                                     << QStringList{QStringLiteral("info: ")
                                                    + rx(broadcastWrite, QStringLiteral("写单寄存器 地址 5 值 7"))
                                                    + QStringLiteral(" · 广播 · 不应答")}
                                     << QByteArray() << QString() << QString();
    const QByteArray broadcastRead = rtu("00 03 00 00 00 02");
    QTest::newRow("broadcast read") << false << true << broadcastRead << true << false
                                    << QStringList{QStringLiteral("info: ")
                                                   + rx(broadcastRead, QStringLiteral("读保持寄存器 地址 0 数量 2"))
                                                   + QStringLiteral(" · 广播 · 不应答")}
                                    << QByteArray() << QString() << QString();
    // Address 0x0100 is 256, beyond hr. Although exception replies are switched on, the broadcast
    // rule wins and nothing is sent.
    const QByteArray broadcastBad = rtu("00 06 01 00 00 07");
    QTest::newRow("broadcast exception") << false << true << broadcastBad << true << true
                                         << QStringList{QStringLiteral("warn: ")
                                                        + rx(broadcastBad, QStringLiteral("写单寄存器 地址 256 值 7"))
                                                        + QStringLiteral(" · 异常 02 非法数据地址 · 广播 · 不应答")}
                                         << QByteArray() << QString() << QString();

    // Adds a row for a frame that is not for this slave or is too short. Such a frame must leave
    // no trace: not handled, no log line and no reply.
    const auto ignored = [](const char *name, bool tcp, const QByteArray &request) {
        QTest::newRow(name) << tcp << true << request << false << false << QStringList() << QByteArray()
                            << QString() << QString();
    };
    ignored("other slave", false, rtu("02 03 00 00 00 01"));
    // Unit 255 stands for this slave over TCP only; on RTU it is just another address.
    ignored("rtu unit 255", false, rtu("FF 03 00 00 00 01"));
    ignored("tcp other unit", true, hex("00 01 00 00 00 06 02 03 00 00 00 01"));
    ignored("rtu too short", false, hex("01 03 00"));
    // Seven bytes hold the TCP header up to the unit but no function code.
    ignored("tcp too short", true, hex("00 01 00 00 00 01 01"));
}

void TestModbusSlaveAnswer::answersRequests()
{
    QFETCH(bool, tcp);
    QFETCH(bool, replyExceptions);
    QFETCH(QByteArray, request);
    ModbusRegisterImage image = sampleImage();
    // The slave's own address is 1 in every row; the unit in the request decides whether the frame
    // concerns it.
    const ModbusSlaveAnswer answer = answerModbusRequest(image, tcp, 1, replyExceptions, request);
    QTEST(answer.handled, "handled");
    QTEST(answer.exception, "exception");
    QTEST(logLines(answer), "log");
    QTEST(answer.response, "response");
    QTEST(answer.replyText, "replyText");
    QTEST(answer.replyLevel, "replyLevel");
}

// The values column starts at address, which may lie before the written one so that neighbours are
// checked too. changeFields also includes one neighbour on each side, as far as the area reaches.
void TestModbusSlaveAnswer::writesReachTheImage_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<QList<quint16>>("values");
    QTest::addColumn<QStringList>("changeFields");

    // Reading starts at co9, which the sample image has on; it must stay on while co10 switches on
    // and co11 stays off.
    QTest::newRow("coil on") << false << rtu("01 05 00 0A FF 00") << "co" << 9 << QList<quint16>{1, 1, 0}
                             << QStringList{"slave", "fc", "co9", "co10", "co11"};
    QTest::newRow("coil off") << false << rtu("01 05 00 00 00 00") << "co" << 0 << QList<quint16>{0, 0}
                              << QStringList{"slave", "fc", "co0", "co1"};
    // CD is 1100 1101, read from the lowest bit as 1 0 1 1 0 0 1 1 for co19 to co26; the 01 that
    // follows gives co27 = 1 and co28 = 0.
    QTest::newRow("coils") << false << rtu("01 0F 00 13 00 0A 02 CD 01") << "co" << 19
                           << QList<quint16>{1, 0, 1, 1, 0, 0, 1, 1, 1, 0}
                           << QStringList{"slave", "fc", "co18", "co19", "co20", "co21", "co22", "co23", "co24",
                                          "co25", "co26", "co27", "co28", "co29"};
    // 0x63 is 99, the last register, so the change message has no upper neighbour.
    QTest::newRow("register at the area end") << false << rtu("01 06 00 63 FF FF") << "hr" << 98
                                              << QList<quint16>{0, 65535}
                                              << QStringList{"slave", "fc", "hr98", "hr99"};
    QTest::newRow("registers") << false << rtu("01 10 00 0A 00 02 04 00 0A 01 02") << "hr" << 10
                               << QList<quint16>{10, 258} << QStringList{"slave", "fc", "hr9", "hr10", "hr11", "hr12"};
    QTest::newRow("broadcast register") << false << rtu("00 06 00 05 00 07") << "hr" << 5 << QList<quint16>{7}
                                        << QStringList{"slave", "fc", "hr4", "hr5", "hr6"};
    QTest::newRow("tcp unit 255 register") << true << hex("00 01 00 00 00 06 FF 06 00 05 00 07") << "hr" << 5
                                           << QList<quint16>{7} << QStringList{"slave", "fc", "hr4", "hr5", "hr6"};
}

void TestModbusSlaveAnswer::writesReachTheImage()
{
    QFETCH(bool, tcp);
    QFETCH(QByteArray, request);
    QFETCH(QString, area);
    QFETCH(int, address);
    QFETCH(QList<quint16>, values);
    QFETCH(QStringList, changeFields);
    ModbusRegisterImage image = sampleImage();
    const ModbusSlaveAnswer answer = answerModbusRequest(image, tcp, 1, true, request);
    for (int k = 0; k < values.size(); ++k)
        QCOMPARE(modbusSlaveValue(image, area, address + k), values.at(k));
    // One request gives one change message, even when it writes ten coils.
    QCOMPARE(answer.changes.size(), 1);
    const Message change = answer.changes.constFirst();
    QCOMPARE(change.names(), changeFields);
    // The slave's own address, never the unit of the request.
    QCOMPARE(change.value(QStringLiteral("slave")).toLongLong(), 1);
    // fc is the function that reads the area, 1 for coils and 3 for holding registers, not the
    // write function found in the request.
    QCOMPARE(change.value(QStringLiteral("fc")).toLongLong(), area == QLatin1String("co") ? 1 : 3);
}

// The input is the function code and its data, without unit or checksum.
void TestModbusSlaveAnswer::describesRequests_data()
{
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<QString>("text");
    // Too short to hold an address and quantity, so only the function name is given.
    QTest::newRow("short") << hex("03 00") << QStringLiteral("读保持寄存器");
    QTest::newRow("unknown") << hex("2B 0E") << QStringLiteral("功能码 2B");
    // Unknown codes appear as two hex digits with a leading zero.
    QTest::newRow("unknown small") << hex("07") << QStringLiteral("功能码 07");
    QTest::newRow("coil off") << hex("05 00 0A 00 00") << QStringLiteral("写单线圈 地址 10 值 0000");
}

void TestModbusSlaveAnswer::describesRequests()
{
    QFETCH(QByteArray, pdu);
    QTEST(describeModbusRequest(pdu), "text");
    QCOMPARE(modbusExceptionName(2), QStringLiteral("异常 02 非法数据地址"));
    // A code without a known name keeps the prefix and the space after it, with nothing following.
    QCOMPARE(modbusExceptionName(4), QStringLiteral("异常 04 "));
}

// A failing write must not change anything, not even the part that would fit. The first request
// covers hr99 and hr100, the second co1999 and co2000, so each begins on a valid address that
// holds 0 and would show a partial write.
void TestModbusSlaveAnswer::exceptionLeavesImageUntouched()
{
    ModbusRegisterImage image = sampleImage();
    const ModbusRegisterImage before = image;
    // Writes that reach past the area, and one coil value that is not a coil state.
    for (const QByteArray &request : {rtu("01 10 00 63 00 02 04 00 01 00 02"), rtu("01 0F 07 CF 00 02 01 03"),
                                      rtu("01 05 00 01 00 01")}) {
        const ModbusSlaveAnswer answer = answerModbusRequest(image, false, 1, true, request);
        QVERIFY(answer.exception);
        QVERIFY(answer.changes.isEmpty());
    }
    // Compared once after the loop, since the three requests share one image and any change would
    // remain in it.
    QVERIFY(image == before);
}

// Gives this test its own main function, without a GUI; the moc include must follow the class it
// was generated from.
QTEST_GUILESS_MAIN(TestModbusSlaveAnswer)
#include "tst_modbusslaveanswer.moc"
