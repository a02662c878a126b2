// Command previews: golden detail texts for every command kind, the value summary and
// the Modbus value texts.

#include "writetestutil.h"

#include "core/can/canframe.h"
#include "core/command/commandencoder.h"

#include <QTest>

using namespace vtl;
using writetest::props;
namespace CE = vtl::CommandEncoder;

namespace {

// Slave 1 and address 100 are fixed because the expected texts spell them out. For functions 5 and
// 6 count carries the value to write, and for a read it is the quantity. A bit of -1 means the
// whole register; the actions are 0 to set, 1 to clear and 2 to toggle.
ModbusRequest request(int function, int count, int bit = -1, int action = 0, QList<quint16> values = {})
{
    ModbusRequest r;
    r.slave = 1;
    r.function = function;
    r.address = 100;
    r.count = count;
    r.bit = bit;
    r.bitAction = action;
    r.values = values;
    return r;
}

// One assignment is enough to change the preview of a multi-register write, from listing the
// values to giving their number.
EncodedCommand modbus(const ModbusRequest &r, bool withAssignment = false)
{
    EncodedCommand c;
    c.kind = EncodedCommand::Modbus;
    c.modbus = r;
    if (withAssignment)
        c.assignments.append(ValueAssignment{QStringLiteral("a"), QStringLiteral("uint16"), QStringLiteral("1"), 100,
                                             true, QString()});
    return c;
}

// The kind keeps its default, which the rows below preview as plain bytes. The encoding matters
// when they are shown as text.
EncodedCommand bytes(const QByteArray &data, const QString &encoding = QString())
{
    EncodedCommand c;
    c.bytes = data;
    c.encoding = encoding;
    return c;
}

EncodedCommand encoded(const CommandResult &r)
{
    // QFAIL leaves a function with a bare return and cannot be used where a value is returned, so
    // a broken fixture ends the whole run.
    if (!r.command)
        qFatal("fixture command did not encode: %s", qPrintable(r.error));
    return *r.command;
}

} // namespace

// Most commands are filled in by hand, which lets the rows hold odd states such as bit action 9 or
// kind 7. The others come from the encoder and tie its output to the preview.
class TestCommandPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void detailsPerKind_data();
    void detailsPerKind();
    void summaries_data();
    void summaries();
    void canFrameUsesFrameText();
};

// The format column picks between text and HEX for plain bytes; the other kinds shown here have
// one fixed text whatever it says.
void TestCommandPreview::detailsPerKind_data()
{
    QTest::addColumn<EncodedCommand>("command");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("details");

    const QString head = QStringLiteral("06 写单寄存器\n从站 1 · 地址 100\n");
    QTest::newRow("modbus bit toggle") << modbus(request(6, 0, 3, 2)) << "文本"
                                       << head + "位 3 取反\n先用 03 读出该寄存器，只改这一位再写回";
    QTest::newRow("modbus bit set") << modbus(request(6, 0, 15, 0)) << "" << head + "位 15 = 1\n先用 03 读出该寄存器，只改这一位再写回";
    // Bit 0 is a real bit. A test for a non-zero bit would preview this as a write of the whole
    // register.
    QTest::newRow("modbus bit clear") << modbus(request(6, 0, 0, 1)) << "" << head + "位 0 = 0\n先用 03 读出该寄存器，只改这一位再写回";
    // An unknown action falls back to the value in count, here 7, and keeps the hint about reading
    // the register first.
    QTest::newRow("modbus bit bad action") << modbus(request(6, 7, 2, 9)) << ""
                                           << head + "7\n先用 03 读出该寄存器，只改这一位再写回";
    QTest::newRow("modbus 06") << modbus(request(6, 1234)) << "" << head + "写入值 1234";
    // A coil value is shown as four hexadecimal digits, 0xFF00 for on and 0x0000 for off, while a
    // register value is decimal.
    QTest::newRow("modbus 05 on") << modbus(request(5, 0xFF00)) << ""
                                  << "05 写单线圈\n从站 1 · 地址 100\n写入值 0xFF00";
    QTest::newRow("modbus 05 off") << modbus(request(5, 0)) << "" << "05 写单线圈\n从站 1 · 地址 100\n写入值 0x0000";
    QTest::newRow("modbus 16 values") << modbus(request(16, 3, -1, 0, {1, 2, 3})) << ""
                                      << "16 写多个寄存器\n从站 1 · 地址 100\n写入值 1, 2, 3";
    // The same three values as above, but with an assignment present the text gives their number
    // and leaves the values out.
    QTest::newRow("modbus 16 with assignments") << modbus(request(16, 3, -1, 0, {1, 2, 3}), true) << ""
                                                << "16 写多个寄存器\n从站 1 · 地址 100\n写入 3 个寄存器";
    QTest::newRow("modbus read") << modbus(request(3, 10)) << "HEX" << "03 读保持寄存器\n从站 1 · 地址 100\n读取数量 10";
    // Slave 2 and address 7 differ from the fixture defaults, so the text must come from the
    // encoded request.
    QTest::newRow("encoded bit button")
        << encoded(CE::encodeModbusWrite(props("{'mbSlave':2,'mbAddress':7,'mbBit':4,'mbBitAction':'复位'}"))) << ""
        << "06 写单寄存器\n从站 2 · 地址 7\n位 4 = 0\n先用 03 读出该寄存器，只改这一位再写回";

    // Tab, backslash, carriage return and line feed are each shown as an escape. The expected
    // literal doubles its backslashes once more for C++, so the single backslash in the data
    // appears as four.
    QTest::newRow("text escaped") << bytes("A\tB\\\r\n") << "文本" << "A\\tB\\\\\\r\\n";
    // The format name must match in case; hex in lower case falls through to text.
    QTest::newRow("lower-case hex is text") << bytes("AB") << "hex" << "AB";
    QTest::newRow("hex") << bytes(QByteArray::fromHex("01ab0d")) << "HEX" << "01 AB 0D";
    // The four bytes are two GBK characters of two bytes each. Read in another encoding they would
    // not give this text.
    QTest::newRow("gbk text") << bytes(QByteArray::fromHex("c4e3bac3"), QStringLiteral("gbk")) << "" << "你好";
    QTest::newRow("empty text") << bytes(QByteArray()) << "" << "";
    QTest::newRow("empty hex") << bytes(QByteArray()) << "HEX" << "";
    // The parts cut the bytes in order, 2 for the first and 3 for the second, which uses up all
    // five. Frame parts are shown as HEX even though the row asks for text.
    EncodedCommand frames = bytes(QByteArray::fromHex("0102aabbcc"));
    frames.frames = {EncodedCommand::FramePart{QStringLiteral("1. 启动"), 2}, EncodedCommand::FramePart{QStringLiteral("2. 数据"), 3}};
    QTest::newRow("frame sequence") << frames << "文本" << "1. 启动 · 01 02\n2. 数据 · AA BB CC";

    QTest::newRow("s7 int") << encoded(CE::encodeS7Write(
                                   props("{'commandTargetId':'plc','s7Command':{'address':'DB1.DBW2','dataType':'INT'}}"),
                                   QStringLiteral("-12")))
                            << "" << "写入 DB1.DBW2 (INT)\n值 -12";
    // No value is passed, and the preview of this BOOL write then shows True.
    QTest::newRow("s7 bool") << encoded(CE::encodeS7Write(
                                    props("{'commandTargetId':'plc','s7Command':{'address':'Q0.1','dataType':'BOOL'}}")))
                             << "" << "写入 Q0.1 (BOOL)\n值 True";
    QTest::newRow("s7 bool off at bit 7")
        << encoded(CE::encodeS7Write(props("{'commandTargetId':'plc','s7Command':{'address':'M3.7','dataType':'BOOL'}}"),
                                     QStringLiteral("0")))
        << "" << "写入 M3.7 (BOOL)\n值 False";

    EncodedCommand can;
    can.kind = EncodedCommand::CanMessage;
    can.can.message = QStringLiteral("Speed");
    can.can.signalText = QStringLiteral("v=3,w=4");
    QTest::newRow("can message") << can << "" << "CAN 报文 Speed\n信号赋值 v=3,w=4";

    // A kind outside the known ones gives empty details, even with bytes present and the HEX
    // format asked for.
    EncodedCommand unknown;
    unknown.kind = EncodedCommand::Kind(7);
    unknown.bytes = "x";
    QTest::newRow("unknown kind") << unknown << "HEX" << "";
}

void TestCommandPreview::detailsPerKind()
{
    QFETCH(EncodedCommand, command);
    QFETCH(QString, format);
    QFETCH(QString, details);
    QCOMPARE(CE::commandDetails(command, format), details);
}

void TestCommandPreview::summaries_data()
{
    QTest::addColumn<QList<ValueAssignment>>("assignments");
    QTest::addColumn<bool>("withAddresses");
    QTest::addColumn<QString>("summary");

    // The fields are name, type, entered value, address, whether the address counts, and the
    // converted value. The arrow part appears because the last one is not empty.
    const ValueAssignment converted{QStringLiteral("t1"), QStringLiteral("uint16"), QStringLiteral("25"), 10, true,
                                    QStringLiteral("250")};
    // The address stays 10 and only the flag changes, so the summary has to go by the flag and not
    // by the number.
    ValueAssignment noAddress = converted;
    noAddress.hasAddress = false;
    const ValueAssignment plain{QStringLiteral("速度"), QString(), QStringLiteral("3"), 0, false, QString()};

    QTest::newRow("converted") << QList<ValueAssignment>{converted} << false << "t1 = 25 → 250";
    QTest::newRow("with address") << QList<ValueAssignment>{converted} << true << "t1 = 25 → 250 (uint16 · 地址 10)";
    QTest::newRow("address not set") << QList<ValueAssignment>{noAddress} << true << "t1 = 25 → 250";
    // The address part is decided for each line: the first assignment has none and ends after its
    // value. Lines are joined by a line feed with none at the end.
    QTest::newRow("two lines") << QList<ValueAssignment>{plain, converted} << true
                               << "速度 = 3\nt1 = 25 → 250 (uint16 · 地址 10)";
    QTest::newRow("none") << QList<ValueAssignment>{} << true << "";
}

void TestCommandPreview::summaries()
{
    QFETCH(QList<ValueAssignment>, assignments);
    QFETCH(bool, withAddresses);
    QFETCH(QString, summary);
    // Nothing but the assignments is set, so the summary must not depend on the kind or the bytes.
    EncodedCommand c;
    c.assignments = assignments;
    QCOMPARE(CE::commandSummary(c, withAddresses), summary);
}

void TestCommandPreview::canFrameUsesFrameText()
{
    EncodedCommand c;
    c.kind = EncodedCommand::CanFrame;
    c.canFrame.id = 0x123;
    c.canFrame.data = QByteArray::fromHex("0102");
    const QString text = CE::commandDetails(c, QStringLiteral("HEX"));
    // The expected text comes from canFrameText itself, so a change of its layout does not break
    // this comparison.
    QCOMPARE(text, canFrameText(c.canFrame));
    // The data must still be visible in the text, with or without a space between the bytes.
    // Otherwise two empty strings would pass the comparison above.
    QVERIFY(text.contains(QStringLiteral("01 02")) || text.contains(QStringLiteral("0102")));
}

QTEST_GUILESS_MAIN(TestCommandPreview)
#include "tst_commandpreview.moc"
