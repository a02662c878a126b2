// Single Modbus writes: the requests and refusals of widgets and switches, and the
// encoded requests sent to a real slave (pymodbus on 127.0.0.1) that then holds exactly
// the coils and registers the widgets asked for.

#include "writetestutil.h"

#include "core/command/commandencoder.h"
#include "core/parsing/modbusframing.h"
#include "common/peers.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

using namespace vtl;
using writetest::props;
using writetest::requestText;
namespace CE = vtl::CommandEncoder;

namespace {

// Limits the connection attempt and, separately, the whole wait for one reply rather than each
// read.
constexpr int kWaitMs = 5000;

const char *kAddressMessage = "Modbus 从站地址或寄存器地址超出范围";

// A Modbus TCP master reduced to what the test needs: one request, one reply PDU.
class Master
{
public:
    // Blocks until the connection stands or the wait runs out; it must succeed before exchange can
    // be used.
    bool connectTo(quint16 port)
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return socket.waitForConnected(kWaitMs);
    }

    // The reply PDU (function code onward) of one request; empty on time-out.
    QByteArray exchange(const ModbusRequest &request)
    {
        // Takes the next number from the process-wide counter, so each exchange moves it on. The
        // counter test therefore has to run before any exchange.
        const quint16 id = CE::nextModbusTransactionId();
        socket.write(CE::modbusTcpFrame(request, id));
        QByteArray buffer;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kWaitMs) {
            // A Modbus TCP frame starts with a 2-byte transaction id, a 2-byte protocol id and a
            // 2-byte length, so the length can be read once six bytes are in.
            if (buffer.size() >= 6) {
                // The casts to quint8 matter because char may be signed: a byte of 0xFF would
                // otherwise count as -1 and spoil the sum.
                const int length = (quint8(buffer[4]) << 8) | quint8(buffer[5]);
                // TCP may deliver a reply in pieces, so the loop goes on until all bytes promised
                // by the length have arrived.
                if (buffer.size() >= 6 + length) {
                    // A reply with another id ends the exchange with an empty result; the loop
                    // doesn't look for a later matching frame.
                    if (((quint8(buffer[0]) << 8) | quint8(buffer[1])) != id)
                        return {};
                    // Skips the six header bytes and the unit id, which the length includes. A
                    // one-register read has length 5 and leaves 4 bytes: function, byte count and
                    // two data bytes.
                    return buffer.mid(7, length - 1);
                }
            }
            // Waits in short slices so that the elapsed time is checked again often. Data already
            // received is taken at once without waiting.
            if (socket.bytesAvailable() == 0)
                socket.waitForReadyRead(100);
            buffer += socket.readAll();
        }
        return {};
    }

    // The register bit write as the link's master carries it out: read, change one bit, write.
    bool writeRegisterBit(const ModbusRequest &request)
    {
        ModbusRequest read;
        read.slave = request.slave;
        read.function = 3;
        read.address = request.address;
        read.count = 1;
        const QByteArray reply = exchange(read);
        // One register comes back as exactly four bytes. An exception reply has two bytes and
        // function 0x83, and a time-out gives none, so both fail here before the data is read.
        if (reply.size() != 4 || quint8(reply[0]) != 3)
            return false;
        quint16 value = quint16((quint8(reply[2]) << 8) | quint8(reply[3]));
        // The bit must be 0 to 15; bit 15 gives 0x8000.
        const quint16 mask = quint16(1u << request.bit);
        // Action 0 sets the bit, 1 clears it and any other number toggles it. The other 15 bits
        // keep the value just read.
        if (request.bitAction == 0)
            value |= mask;
        else if (request.bitAction == 1)
            value &= quint16(~mask);
        else
            value ^= mask;
        ModbusRequest write = request;
        // For function 6 the count field carries the value to write, not a quantity. Clearing the
        // bit field turns the copy into a plain register write.
        write.count = value;
        write.bit = -1;
        // A successful write echoes function 6. An exception reply starts with 0x86, and an empty
        // reply also gives false.
        return exchange(write).startsWith('\x06');
    }

    // Uses the request's default slave, 1. A time-out or an exception gives an empty list, which
    // the caller's comparison then reports.
    QList<quint16> readRegisters(int address, int count)
    {
        ModbusRequest read;
        read.function = 3;
        read.address = address;
        read.count = count;
        const QByteArray reply = exchange(read);
        QList<quint16> registers;
        // Data starts after the function code and byte count, high byte first. For 60 registers
        // the reply has 122 bytes and the last pair starts at i = 118; an empty reply makes the
        // limit negative and the loop never runs.
        for (int i = 0; i + 1 < reply.size() - 2; i += 2)
            registers.append(quint16((quint8(reply[2 + i]) << 8) | quint8(reply[3 + i])));
        return registers;
    }

    QList<bool> readCoils(int address, int count)
    {
        ModbusRequest read;
        read.function = 1;
        read.address = address;
        read.count = count;
        const QByteArray reply = exchange(read);
        QList<bool> coils;
        // Coils are packed eight to a byte, lowest bit first: coil 13 of a read from 0 is bit 5 of
        // reply byte 3. Stopping at count leaves out the padding, as 20 coils fill three bytes
        // with 24 bits.
        for (int i = 0; i < count && 2 + i / 8 < reply.size(); ++i)
            coils.append((quint8(reply[2 + i / 8]) >> (i % 8)) & 1);
        return coils;
    }

    QTcpSocket socket;
};

} // namespace

class TestModbusWrite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First, while the process-wide counter is still untouched.
    void transactionIdsWrapAfter65535();

    void encodesWidgetWrites_data();
    void encodesWidgetWrites();
    void checksRangesAndValues_data();
    void checksRangesAndValues();
    void switchesWriteTheirArea_data();
    void switchesWriteTheirArea();
    void carriesTargetAndLeavesPropertiesAlone();
    void framesAgreeAcrossTransports();

    void slaveHoldsWrittenValues();
};

void TestModbusWrite::transactionIdsWrapAfter65535()
{
    // Requires that nothing in this process has asked for an id yet, so the first one is 1.
    QCOMPARE(CE::nextModbusTransactionId(), quint16(1));
    QCOMPARE(CE::nextModbusTransactionId(), quint16(2));
    quint16 last = 0;
    // Makes calls 3 to 65536. The 65536th returns 0 because the 16-bit counter wraps, and the next
    // one is 1 again, so 0 is a valid id.
    for (int i = 3; i <= 65536; ++i)
        last = CE::nextModbusTransactionId();
    QCOMPARE(last, quint16(0));
    QCOMPARE(CE::nextModbusTransactionId(), quint16(1));
}

void TestModbusWrite::encodesWidgetWrites_data()
{
    QTest::addColumn<QJsonObject>("properties");
    // An absent value means the widget's own "mbValue" or its default applies, which differs from
    // a given empty text.
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<QString>("request"); // empty when an error is expected
    QTest::addColumn<QString>("error");

    // Rows need the exact column type, so the absent value is a typed optional rather than
    // std::nullopt.
    const std::optional<QString> none;
    auto v = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };

    // The request text lists slave, function, address, count, registers in hexadecimal, bit and
    // bit action. A bit of -1 means no bit write, and for function 6 the count position holds the
    // value.
    QTest::newRow("defaults write 1 with 06") << props("{}") << none << "1 6 0 1 [] -1 0" << "";
    // Numbers may come as JSON numbers or as text, and spaces around the text are ignored.
    QTest::newRow("06 given value") << props("{'mbSlave':17,'mbAddress':'  12 '}") << v("1234")
                                    << "17 6 12 1234 [] -1 0" << "";
    // -2 as int16 has the bits 0xFFFE, shown here as the unsigned 65534.
    QTest::newRow("06 int16 negative") << props("{'mbDataType':'int16','mbValue':-2}") << none
                                       << "1 6 0 65534 [] -1 0" << "";
    QTest::newRow("06 mbValue true") << props("{'mbValue':true}") << none << "1 6 0 1 [] -1 0" << "";
    QTest::newRow("06 mbValue false") << props("{'mbValue':false}") << none << "1 6 0 0 [] -1 0" << "";
    // (13.5 - 1) / 0.5 = 25.
    QTest::newRow("06 scaled") << props("{'mbScale':0.5,'mbOffset':1}") << v("13.5") << "1 6 0 25 [] -1 0"
                               << "";
    // Function 6 must not send half of a wider value, so 32-bit and 64-bit types are refused with
    // a hint to use 16.
    QTest::newRow("06 float32 refused") << props("{'mbDataType':'float32'}") << v("1") << ""
                                        << "32 位数据占两个寄存器，请用 16 写多个寄存器";
    QTest::newRow("06 int64 refused") << props("{'mbDataType':'int64'}") << v("1") << ""
                                      << "64 位数据占四个寄存器，请用 16 写多个寄存器";
    QTest::newRow("16 float32") << props("{'mbFunc':'16 写多个寄存器','mbDataType':'float32'}") << v("1")
                                << "1 16 0 2 [3F80 0000] -1 0" << "";
    // 305419896 is 0x12345678; this order sends the low word 0x5678 first.
    QTest::newRow("16 uint32 word swap")
        << props("{'mbFunc':'16 写多个寄存器','mbDataType':'uint32','mbRegOrder':'小端(CD AB)'}")
        << v("305419896") << "1 16 0 2 [5678 1234] -1 0" << "";
    // The last register counts, not the first: 65534 and 65535 both exist, so two registers fit.
    // One address higher, the second would be 65536.
    QTest::newRow("16 at 65534 fits") << props("{'mbFunc':'16 写多个寄存器','mbDataType':'float32','mbAddress':65534}")
                                      << v("1") << "1 16 65534 2 [3F80 0000] -1 0" << "";
    QTest::newRow("16 at 65535 runs past")
        << props("{'mbFunc':'16 写多个寄存器','mbDataType':'float32','mbAddress':65535}") << v("1") << ""
        << kAddressMessage;
    // Modbus writes a coil as 0xFF00 = 65280 for on and 0 for off. Both 1 and 65280 are accepted
    // as on, as the next row shows.
    QTest::newRow("05 on") << props("{'mbFunc':'05 写单线圈'}") << v("1") << "1 5 0 65280 [] -1 0" << "";
    QTest::newRow("05 FF00") << props("{'mbFunc':'05 写单线圈'}") << v("65280") << "1 5 0 65280 [] -1 0" << "";
    QTest::newRow("05 off") << props("{'mbFunc':'05 写单线圈'}") << v(" 0 ") << "1 5 0 0 [] -1 0" << "";
    QTest::newRow("05 two") << props("{'mbFunc':'05 写单线圈'}") << v("2") << "" << "Modbus 线圈值应为 0 或 1";
    // A coil value must be integer text, so "1.0" is refused though it equals 1.
    QTest::newRow("05 not integer") << props("{'mbFunc':'05 写单线圈'}") << v("1.0") << ""
                                    << "Modbus 地址和值必须是整数";
    // For a read function the value is the quantity, with 125 registers as the maximum.
    QTest::newRow("03 reads 125") << props("{'mbFunc':'03 读保持寄存器'}") << v("125") << "1 3 0 125 [] -1 0"
                                  << "";
    QTest::newRow("03 reads 126") << props("{'mbFunc':'03 读保持寄存器'}") << v("126") << ""
                                  << "Modbus 值或读取数量超出功能码允许范围";
    // 36 registers from 65500 end exactly at 65535. The next row asks for one more and is refused
    // as a bad quantity, not as a bad address.
    QTest::newRow("03 near end 36") << props("{'mbFunc':'03 读保持寄存器','mbAddress':65500}") << v("36")
                                    << "1 3 65500 36 [] -1 0" << "";
    QTest::newRow("03 near end 37") << props("{'mbFunc':'03 读保持寄存器','mbAddress':65500}") << v("37") << ""
                                    << "Modbus 值或读取数量超出功能码允许范围";
    QTest::newRow("03 reads 0") << props("{'mbFunc':'03 读保持寄存器'}") << v("0") << ""
                                << "Modbus 值或读取数量超出功能码允许范围";
    QTest::newRow("01 reads 2000") << props("{'mbFunc':'01 读线圈'}") << v("2000") << "1 1 0 2000 [] -1 0" << "";

    // Register bits: the action comes from "mbBitAction" only when no value is given.
    QTest::newRow("bit toggle action") << props("{'mbBit':3,'mbBitAction':'取反'}") << none
                                       << "1 6 0 0 [] 3 2" << "";
    QTest::newRow("bit clear action") << props("{'mbBit':3,'mbBitAction':'复位'}") << none << "1 6 0 0 [] 3 1"
                                      << "";
    QTest::newRow("bit set action") << props("{'mbBit':3,'mbBitAction':'置位'}") << none << "1 6 0 0 [] 3 0"
                                    << "";
    // An unknown action label falls back to setting the bit, unlike an unknown function label,
    // which is refused.
    QTest::newRow("bit unknown action sets") << props("{'mbBit':3,'mbBitAction':'翻转'}") << none
                                             << "1 6 0 0 [] 3 0" << "";
    // A given 0 clears the bit, overriding the toggle configured in the widget.
    QTest::newRow("bit given 0 beats action") << props("{'mbBit':3,'mbBitAction':'取反'}") << v("0")
                                              << "1 6 0 0 [] 3 1" << "";
    QTest::newRow("bit given 1") << props("{'mbBit':15}") << v("1") << "1 6 0 0 [] 15 0" << "";
    QTest::newRow("bit mbValue 0") << props("{'mbBit':'7','mbValue':0}") << none << "1 6 0 0 [] 7 1" << "";
    QTest::newRow("bit mbValue 2") << props("{'mbBit':3,'mbValue':2}") << none << ""
                                   << "寄存器位的写入值应为 0 或 1";
    // A bit has no data type, so float32 with function 6 is not refused here.
    QTest::newRow("bit with float type ignores type") << props("{'mbBit':3,'mbDataType':'float32'}") << v("1")
                                                      << "1 6 0 0 [] 3 0" << "";
    // Bits beyond 15 don't exist in a register; the setting is ignored and the value 7 goes to the
    // whole register.
    QTest::newRow("bit 16 is a plain write") << props("{'mbBit':16}") << v("7") << "1 6 0 7 [] -1 0" << "";
    QTest::newRow("bit slave 0") << props("{'mbBit':3,'mbSlave':0}") << none << "" << kAddressMessage;

    // Slaves run from 1 to 247, so 0 and 248 are refused with the same message as a bad register
    // address.
    QTest::newRow("slave 0") << props("{'mbSlave':0}") << none << "" << kAddressMessage;
    QTest::newRow("slave 248") << props("{'mbSlave':248}") << none << "" << kAddressMessage;
    QTest::newRow("address 65536") << props("{'mbAddress':65536}") << none << "" << kAddressMessage;
    QTest::newRow("slave text") << props("{'mbSlave':'abc'}") << none << "" << "Modbus 地址和值必须是整数";
    QTest::newRow("address hex text") << props("{'mbAddress':'0x10'}") << none << ""
                                      << "Modbus 地址和值必须是整数";
    QTest::newRow("address array") << props("{'mbAddress':[1]}") << none << "" << "Modbus 地址和值必须是整数";
    // A JSON null counts as a missing key, so slave 1, address 0 and function 6 apply.
    QTest::newRow("null keys take defaults") << props("{'mbSlave':null,'mbAddress':null,'mbFunc':null}") << v("5")
                                             << "1 6 0 5 [] -1 0" << "";
    QTest::newRow("empty label is 06") << props("{'mbFunc':''}") << v("5") << "1 6 0 5 [] -1 0" << "";
    // The label must match the table exactly. This one differs from the known 06 label by a single
    // character and must not fall back to a write.
    QTest::newRow("unknown label refused") << props("{'mbFunc':'06 写单个寄存器'}") << v("5") << ""
                                           << "未知的 Modbus 功能码：06 写单个寄存器";
    // The function label is checked for bit writes too, even though they use function 6.
    QTest::newRow("unknown label refused for a bit") << props("{'mbFunc':'6','mbBit':3}") << none << ""
                                                     << "未知的 Modbus 功能码：6";
}

void TestModbusWrite::encodesWidgetWrites()
{
    QFETCH(QJsonObject, properties);
    QFETCH(std::optional<QString>, value);
    QFETCH(QString, request);
    QFETCH(QString, error);

    const CommandResult result = CE::encodeModbusWrite(properties, value);
    // The error is compared first, so a wrong refusal shows its message instead of a bare true or
    // false mismatch.
    QCOMPARE(result.error, error);
    QCOMPARE(result.ok(), !request.isEmpty());
    if (result.ok()) {
        QCOMPARE(result.command->kind, EncodedCommand::Modbus);
        QCOMPARE(requestText(result.command->modbus), request);
    }
}

void TestModbusWrite::checksRangesAndValues_data()
{
    // Rows cast their numbers to qint64 because Qt Test requires the exact column type; a plain
    // int would not match.
    QTest::addColumn<qint64>("slave");
    QTest::addColumn<qint64>("function");
    QTest::addColumn<qint64>("address");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("dataType");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("error");

    // Four registers from 65532 end at 65535, the last address. Starting at 65533 would run one
    // past it.
    QTest::newRow("16 uint64 at 65532") << qint64(1) << qint64(16) << qint64(65532) << "1" << "uint64"
                                        << "1 16 65532 4 [0000 0000 0000 0001] -1 0" << "";
    QTest::newRow("16 uint64 at 65533") << qint64(1) << qint64(16) << qint64(65533) << "1" << "uint64" << ""
                                        << kAddressMessage;
    // With request and error both empty, the test demands some message but leaves its wording
    // open.
    QTest::newRow("06 unknown type") << qint64(1) << qint64(6) << qint64(0) << "1" << "bcd16" << ""
                                     << "";
    QTest::newRow("06 value out of uint16") << qint64(1) << qint64(6) << qint64(0) << "65536" << "uint16" << ""
                                            << "";
    // A code outside the table is refused with the quantity message, since it has no permitted
    // quantity.
    QTest::newRow("unknown code") << qint64(1) << qint64(0) << qint64(0) << "1" << "uint16" << ""
                                  << "Modbus 值或读取数量超出功能码允许范围";
    QTest::newRow("code 7 not in table") << qint64(1) << qint64(7) << qint64(0) << "1" << "uint16" << ""
                                         << "Modbus 值或读取数量超出功能码允许范围";
    QTest::newRow("negative address") << qint64(1) << qint64(3) << qint64(-1) << "1" << "uint16" << ""
                                      << kAddressMessage;
    // The highest slave and the highest address are both valid as long as a single register is
    // read.
    QTest::newRow("slave 247 fine") << qint64(247) << qint64(4) << qint64(65535) << "1" << "uint16"
                                    << "247 4 65535 1 [] -1 0" << "";
}

void TestModbusWrite::checksRangesAndValues()
{
    QFETCH(qint64, slave);
    QFETCH(qint64, function);
    QFETCH(qint64, address);
    QFETCH(QString, value);
    QFETCH(QString, dataType);
    QFETCH(QString, request);
    QFETCH(QString, error);

    QString message;
    const std::optional<ModbusRequest> r = CE::checkModbusWriteValue(
        slave, function, address, value, dataType, QStringLiteral("大端(AB CD)"), &message);
    QCOMPARE(r.has_value(), !request.isEmpty());
    if (r) {
        QCOMPARE(requestText(*r), request);
        QVERIFY(message.isEmpty());
    } else {
        // The register encoder's own messages pass through; only check those named here.
        QVERIFY(!message.isEmpty());
        // An empty error column skips the comparison; the check above has already made sure that a
        // message exists.
        if (!error.isEmpty())
            QCOMPARE(message, error);
    }
}

void TestModbusWrite::switchesWriteTheirArea_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("off");

    // With no area given, a switch writes a coil: 65280 for on and 0 for off.
    QTest::newRow("no area writes a coil") << props("{'mbAddress':4}") << 5 << "1 5 4 65280 [] -1 0"
                                           << "1 5 4 0 [] -1 0";
    // The coil area decides the function, so the configured 06 label has no effect.
    QTest::newRow("other area writes a coil") << props("{'mbArea':'线圈','mbFunc':'06 写单寄存器'}") << 5
                                              << "1 5 0 65280 [] -1 0" << "1 5 0 0 [] -1 0";
    // A plain holding register gets the whole value 1 or 0 through function 6; the data type and
    // the bit are ignored.
    QTest::newRow("holding register") << props("{'mbArea':'保持寄存器','mbDataType':'float32','mbBit':3}") << 6
                                      << "1 6 0 1 [] -1 0" << "1 6 0 0 [] -1 0";
    // Without "mbBit" the bit area uses bit 0. The switch state picks set or clear, so the
    // configured toggle action doesn't count.
    QTest::newRow("holding register bit without mbBit")
        << props("{'mbArea':'保持寄存器位','mbBitAction':'取反'}") << 6 << "1 6 0 0 [] 0 0" << "1 6 0 0 [] 0 1";
    QTest::newRow("holding register bit 5") << props("{'mbArea':'保持寄存器位','mbBit':5}") << 6
                                            << "1 6 0 0 [] 5 0" << "1 6 0 0 [] 5 1";
    // With a write point the configured function and type apply, so on is the float 1.0 =
    // 0x3F800000 in two registers and off is 0.0.
    QTest::newRow("write point with 16")
        << props("{'mbArea':'保持寄存器','mbWritePoint':'p','mbFunc':'16 写多个寄存器','mbDataType':'float32'}")
        << 16 << "1 16 0 2 [3F80 0000] -1 0" << "1 16 0 2 [0000 0000] -1 0";
    // The same settings without "mbWritePoint" fall back to writing 1 or 0 with function 6.
    QTest::newRow("16 without write point")
        << props("{'mbArea':'保持寄存器','mbFunc':'16 写多个寄存器','mbDataType':'float32'}") << 6
        << "1 6 0 1 [] -1 0" << "1 6 0 0 [] -1 0";
}

void TestModbusWrite::switchesWriteTheirArea()
{
    QFETCH(QJsonObject, properties);
    QFETCH(int, function);
    QFETCH(QString, on);
    QFETCH(QString, off);

    QCOMPARE(CE::toggleFunctionCode(properties), function);
    const CommandResult onResult = CE::toggleModbusWrite(properties, true);
    const CommandResult offResult = CE::toggleModbusWrite(properties, false);
    // Success is checked before the command is read, as a refused write holds no command to
    // compare.
    QVERIFY2(onResult.ok(), qPrintable(onResult.error));
    QVERIFY2(offResult.ok(), qPrintable(offResult.error));
    QCOMPARE(requestText(onResult.command->modbus), on);
    QCOMPARE(requestText(offResult.command->modbus), off);
}

void TestModbusWrite::carriesTargetAndLeavesPropertiesAlone()
{
    const QJsonObject properties =
        props("{'mbArea':'保持寄存器位','mbBitAction':'取反','commandTargetId':'plc','commandEndpoint':'ep'}");
    // The copy keeps the contents from before the call. The configured toggle action differs from
    // the set action used for on, so an override stored in the object itself would show up below.
    const QJsonObject before = properties;
    const CommandResult result = CE::toggleModbusWrite(properties, true);
    QVERIFY(result.ok());
    QCOMPARE(result.command->targetId, QStringLiteral("plc"));
    QCOMPARE(result.command->endpoint, QStringLiteral("ep"));
    QCOMPARE(properties, before);
}

void TestModbusWrite::framesAgreeAcrossTransports()
{
    // One request, three transports: the same unit id and PDU inside each frame.
    ModbusRequest r;
    r.slave = 17;
    r.function = 16;
    r.address = 300;
    r.count = 2;
    r.values = {0x3F80, 0x0001};
    // The id is given explicitly, so this test doesn't depend on the counter.
    const QByteArray tcp = CE::modbusTcpFrame(r, 0x1234);
    // Dropping the six header bytes leaves the unit id and PDU, the part that all three transports
    // share.
    const QByteArray pdu = tcp.mid(6);
    QCOMPARE(tcp.left(2), QByteArray::fromHex("1234"));
    // Slave 17 = 0x11, function 16 = 0x10, address 300 = 0x012C, two registers, four data bytes,
    // then the data. fromHex skips the spaces.
    QCOMPARE(pdu, QByteArray::fromHex("11 10 012C 0002 04 3F80 0001"));
    // The RTU frame is the same bytes followed by a two-byte CRC computed over them.
    const QByteArray rtu = CE::modbusRtuFrame(r);
    QCOMPARE(rtu.chopped(2), pdu);
    QCOMPARE(rtu.right(2), crc16Modbus(pdu));
    // A frame that can't be decoded becomes an empty array, so it fails as a mismatch instead of
    // reading a missing value.
    QCOMPARE(decodeModbusAscii(CE::modbusAsciiFrame(r)).value_or(QByteArray()), pdu);

    // The slave is left at its default, 1. For a coil the count field goes out as the value, 65280
    // = 0xFF00.
    ModbusRequest coil;
    coil.function = 5;
    coil.address = 7;
    coil.count = 65280;
    QCOMPARE(CE::modbusTcpFrame(coil, 1).mid(6), QByteArray::fromHex("01 05 0007 FF00"));
}

void TestModbusWrite::slaveHoldsWrittenValues()
{
    // The slave must have started before its port is read. It is declared before the master, so
    // the master's connection closes first at the end of the test.
    vtltest::ModbusSlaveScript slave;
    QString error;
    QVERIFY2(slave.start({QStringLiteral("tcp")}, &error), qPrintable(error));
    Master master;
    QVERIFY2(master.connectTo(slave.port), "cannot connect to the Modbus slave");

    // Slave 1 starts with register a = 1000 + a and coil a = (a % 3 == 0).
    QList<quint16> registers;
    // These two lists model what the slave should hold. The test updates them by hand and compares
    // them with the slave after the last write.
    for (int a = 0; a < 60; ++a)
        registers.append(quint16(1000 + a));
    QList<bool> coils;
    for (int a = 0; a < 20; ++a)
        coils.append(a % 3 == 0);

    struct Write
    {
        const char *properties;
        const char *value; // nullptr: the widget's own value
    };
    // No two entries touch the same register or coil, so a later write can't hide the failure of
    // an earlier one.
    const Write writes[] = {
        {"{'mbAddress':10}", "1234"},
        {"{'mbAddress':11,'mbDataType':'int16'}", "-2"},
        {"{'mbAddress':20,'mbFunc':'16 写多个寄存器','mbDataType':'float32'}", "1"},
        {"{'mbAddress':30,'mbFunc':'16 写多个寄存器','mbDataType':'uint32','mbRegOrder':'小端(CD AB)'}",
         "305419896"},
        {"{'mbAddress':40,'mbFunc':'16 写多个寄存器','mbScale':0.5}", "12.5"},
        {"{'mbAddress':7,'mbFunc':'05 写单线圈'}", "1"},
        {"{'mbAddress':9,'mbFunc':'05 写单线圈','mbValue':0}", nullptr},
        {"{'mbAddress':50,'mbBit':0,'mbBitAction':'置位'}", nullptr},
        {"{'mbAddress':51,'mbBit':1,'mbBitAction':'复位'}", nullptr},
        {"{'mbAddress':52,'mbBit':2,'mbBitAction':'取反'}", nullptr},
        {"{'mbAddress':53,'mbBit':15}", "1"},
    };
    registers[10] = 1234;
    // -2 as int16 is stored as 0xFFFE.
    registers[11] = 0xFFFE;
    registers[20] = 0x3F80;
    registers[21] = 0x0000;
    registers[30] = 0x5678;
    registers[31] = 0x1234;
    // 12.5 / 0.5 = 25, written with function 16 as a single uint16.
    registers[40] = 25;
    // Both coil writes change the starting state: coil 7 was off, as 7 % 3 = 1, and coil 9 was on.
    coils[7] = true;
    coils[9] = false;
    // Each of the four bit writes alters its register: 1050 becomes 1051, 1051 becomes 1049, 1052
    // becomes 1048 and 1053 becomes 33821. A skipped write would therefore be noticed.
    registers[50] = 1050 | 0x0001;
    registers[51] = 1051 & ~0x0002;
    registers[52] = 1052 ^ 0x0004;
    registers[53] = 1053 | 0x8000;

    for (const Write &w : writes) {
        const std::optional<QString> value =
            w.value ? std::optional<QString>(QString::fromUtf8(w.value)) : std::nullopt;
        const CommandResult result = CE::encodeModbusWrite(props(w.properties), value);
        QVERIFY2(result.ok(), qPrintable(QString::fromUtf8(w.properties) + result.error));
        const ModbusRequest &request = result.command->modbus;
        // A bit request can't be sent as it stands: its count is 0, and as a plain function 6
        // write it would clear the whole register.
        if (request.function == 6 && request.bit >= 0) {
            QVERIFY2(master.writeRegisterBit(request), w.properties);
        } else {
            const QByteArray reply = master.exchange(request);
            // A normal reply repeats the function code, while an exception adds 0x80 to it, so 6
            // would come back as 0x86.
            QVERIFY2(!reply.isEmpty() && quint8(reply[0]) == request.function,
                     qPrintable(QString::fromUtf8(w.properties) + QString::fromLatin1(reply.toHex())));
        }
    }
    // A switch turned on writes its coil too.
    const CommandResult toggle = CE::toggleModbusWrite(props("{'mbAddress':13}"), true);
    QVERIFY(toggle.ok());
    // Accepts any reply, even an exception; the coil comparison below decides whether coil 13, off
    // at the start, was really turned on.
    QVERIFY(!master.exchange(toggle.command->modbus).isEmpty());
    coils[13] = true;

    // Reading the whole range also catches writes that landed on a neighbouring address.
    QCOMPARE(master.readRegisters(0, 60), registers);
    QCOMPARE(master.readCoils(0, 20), coils);
}

// Gives the tests a core application without a GUI, which is enough for sockets and processes.
QTEST_GUILESS_MAIN(TestModbusWrite)
#include "tst_modbuswrite.moc"
