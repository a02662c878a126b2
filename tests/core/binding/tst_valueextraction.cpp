// Taking a binding's raw value out of a message, a Modbus read, raw bytes or a CAN frame.
#include "core/binding/bindingspec.h"
#include "core/binding/valueextraction.h"
#include "bindingtestkit.h"

#include <QTest>
#include <cmath>

using namespace vtl;
using bindingtest::D;
using bindingtest::hex;
using bindingtest::I;
using bindingtest::S;

namespace {

using Fields = QList<QPair<QString, QVariant>>;

// Each field keeps the C++ type it was written with, so the literals in the test tables matter: 5,
// 5.0 and quint32(5) give different results when a field is read as a register.
Message message(const Fields &fields)
{
    Message m;
    for (const auto &f : fields)
        m.set(f.first, f.second);
    return m;
}

// Type and value must both match: 2 and 2.0 are different results for a widget.
void compareTypeAndValue(const QVariant &actual, const QVariant &expected)
{
    // QCOMPARE and QVERIFY return only from this helper when they fail. The failure is recorded,
    // but the calling test goes on with its next statement.
    QCOMPARE(actual.isValid(), expected.isValid());
    if (!expected.isValid())
        return;
    QCOMPARE(actual.typeId(), expected.typeId());
    // NaN is not equal to itself, so an expected NaN has to be tested with isnan instead of being
    // compared.
    if (expected.typeId() == QMetaType::Double && std::isnan(expected.toDouble()))
        QVERIFY(std::isnan(actual.toDouble()));
    else
        QCOMPARE(actual, expected);
}

// Holds one case of each kind a path can meet: a list, a null, a text and a map. The map's only
// key is the empty string, which can be reached only if the path splitter keeps empty segments.
QVariantMap nestedSample()
{
    return QVariantMap{{QStringLiteral("b"), QVariantList{1, 2, 3}},
                       {QStringLiteral("n"), QVariant::fromValue(nullptr)},
                       {QStringLiteral("s"), QStringLiteral("text")},
                       {QStringLiteral("m"), QVariantMap{{QStringLiteral(""), 9}}}};
}

// An empty header or tail means that the frame has no such marker. The order text holds Chinese
// characters and is therefore read as UTF-8, while the type names are plain ASCII.
BindingSpec hexSpec(const QByteArray &header, const QByteArray &tail, int offset, const char *type,
                    const char *order = "大端(BE)")
{
    BindingSpec s;
    s.parseMode = QStringLiteral("HEX字节提取");
    s.frameHeader = header;
    s.frameTail = tail;
    s.byteOffset = offset;
    s.dataType = QString::fromLatin1(type);
    s.byteOrder = QString::fromUtf8(order);
    return s;
}

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row.
// The column names and types declared there must match the QFETCH lines exactly, or the test
// aborts at run time.
class TestValueExtraction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void extractsFromMessages_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("expected");

        // An invalid QVariant stands for "no value". It is distinct from a valid QVariant holding
        // null, which is a real result.
        const QVariant none;
        QTest::newRow("key") << "键值匹配" << "temp" << "" << D(21.5);
        QTest::newRow("key absent") << "键值匹配" << "humidity" << "" << none;
        QTest::newRow("data point") << "工程数据点" << "temp" << "" << D(21.5);
        // The dot belongs to the field name here. Only the JSON path mode splits its text at dots.
        QTest::newRow("named signal") << "CAN 信号名称" << "Engine.Speed" << "" << I(1200);
        // Negative indexes count from the end of the list: with three elements, -1 becomes 3 - 1 =
        // 2, the last one. The expected value is a plain int because a path hands the element over
        // without widening it.
        QTest::newRow("path last element") << "JSON路径" << "" << "a.b.-1" << QVariant(3);
        QTest::newRow("path first element") << "JSON路径" << "" << "a.b.0" << QVariant(1);
        QTest::newRow("path -3") << "JSON路径" << "" << "a.b.-3" << QVariant(1);
        // 3 - 4 = -1 is still before the first element, so a negative index is resolved once and
        // does not wrap around.
        QTest::newRow("path -4 out of range") << "JSON路径" << "" << "a.b.-4" << none;
        QTest::newRow("path index past end") << "JSON路径" << "" << "a.b.3" << none;
        // Spaces around the number are tolerated, so " 1 " is index 1 and picks the second
        // element.
        QTest::newRow("path index padded") << "JSON路径" << "" << "a.b. 1 " << QVariant(2);
        QTest::newRow("path index not a number") << "JSON路径" << "" << "a.b.x" << none;
        QTest::newRow("path missing key") << "JSON路径" << "" << "a.x" << none;
        QTest::newRow("path behind a number") << "JSON路径" << "" << "a.b.0.c" << none;
        QTest::newRow("path behind text") << "JSON路径" << "" << "a.s.c" << none;
        QTest::newRow("path behind null") << "JSON路径" << "" << "a.n.c" << none;
        QTest::newRow("path to null") << "JSON路径" << "" << "a.n" << QVariant::fromValue(nullptr);
        // The path splits into "a", "m" and "". The empty last segment is a real map key here, so
        // dropping empty segments would return the whole map instead of 9.
        QTest::newRow("path empty key") << "JSON路径" << "" << "a.m." << QVariant(9);
        // The same empty segment applied to a list is not a number and finds nothing. It does not
        // fall back to the list itself.
        QTest::newRow("path trailing dot on list") << "JSON路径" << "" << "a.b." << none;
        QTest::newRow("path whole list") << "JSON路径" << "" << "a.b" << QVariant(QVariantList{1, 2, 3});
        // A path without a dot names just the message field, whose value comes back unchanged.
        QTest::newRow("path field only") << "JSON路径" << "" << "temp" << D(21.5);
        QTest::newRow("path unknown field") << "JSON路径" << "" << "zz.b" << none;
        QTest::newRow("path into plain field") << "JSON路径" << "" << "temp.x" << none;
        // The first segment picks the message field "list", -1 picks its second element, which is
        // a map, and "k" is looked up in that map.
        QTest::newRow("path top field with list") << "JSON路径" << "" << "list.-1.k" << S("v");
        // Byte extraction works on raw frames, so a message yields nothing in this mode even
        // though the key "temp" exists in it.
        QTest::newRow("hex mode gives nothing") << "HEX字节提取" << "temp" << "" << none;
        // The mode text is only the beginning of a known mode. Modes are matched as whole strings,
        // so it selects none.
        QTest::newRow("unknown mode") << "键值" << "temp" << "" << none;
    }

    void extractsFromMessages()
    {
        QFETCH(QString, mode);
        QFETCH(QString, key);
        QFETCH(QString, path);
        QFETCH(QVariant, expected);
        BindingSpec s;
        s.parseMode = mode;
        s.key = key;
        s.jsonPath = path;
        // The same message serves all rows. 1200 is stored as a 64-bit integer because the
        // comparison checks the type as well as the number.
        const Message m = message({{"temp", 21.5},
                                   {"Engine.Speed", qlonglong(1200)},
                                   {"a", nestedSample()},
                                   {"list", QVariantList{1, QVariantMap{{"k", "v"}}}}});
        const QVariant v = s.extractValue(m);
        // An expected null is checked only for being valid and null. A lookup that failed would
        // give an invalid QVariant and be caught by the first half.
        if (expected.typeId() == QMetaType::Nullptr)
            QVERIFY(v.isValid() && v.isNull());
        else
            compareTypeAndValue(v, expected);
    }

    void jsonPathReportsFound()
    {
        // Starts as true so that the failed lookup must actively write false. Index 9 lies behind
        // the end of the three-element list.
        bool found = true;
        QVERIFY(!jsonPathValue(nestedSample(), QStringLiteral("b.9"), &found).isValid());
        QVERIFY(!found);
        QCOMPARE(jsonPathValue(nestedSample(), QStringLiteral("b.1"), &found), QVariant(2));
        QVERIFY(found);
        // Reaching a null value is a hit: the device sent null.
        QVERIFY(jsonPathValue(nestedSample(), QStringLiteral("n"), &found).isNull());
        // The flag is already true from the lookup before, so this checks that a null result does
        // not clear it.
        QVERIFY(found);
    }

    void readsModbusMessages_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("order");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QVariant>("expected");

        const QString hr = QStringLiteral("保持寄存器");
        const QString be = QStringLiteral("大端(AB CD)");
        const QVariant none;
        // 65534 is 0xFFFE. Read as a signed 16-bit number it is 65534 - 65536 = -2.
        QTest::newRow("int16") << hr << 100 << -1 << "int16" << be << 1.0 << I(-2);
        // Scaling turns the integer into a double. The expectation is written as a product so that
        // it carries the same rounding as the computed value.
        QTest::newRow("int16 scaled") << hr << 100 << -1 << "int16" << be << 0.1 << D(-2 * 0.1);
        QTest::newRow("uint16") << hr << 100 << -1 << "uint16" << be << 1.0 << I(65534);
        // hr10 holds 1 and hr11 holds 2. With the high word first this is 1 * 65536 + 2 = 65538;
        // with the words exchanged, as in the next row, it is 2 * 65536 + 1 = 131073.
        QTest::newRow("uint32 AB CD") << hr << 10 << -1 << "uint32" << be << 1.0 << I(65538);
        QTest::newRow("uint32 CD AB") << hr << 10 << -1 << "uint32" << "小端(CD AB)" << 1.0 << I(131073);
        // The bytes are swapped inside each register: 0x0001 0x0002 becomes 0x0100 0x0200, so
        // 0x01000200 = 16777728. Exchanging the words as well gives 0x02000100 = 33554688 in the
        // next row.
        QTest::newRow("uint32 BA DC") << hr << 10 << -1 << "uint32" << "大端字节交换(BA DC)" << 1.0 << I(16777728);
        QTest::newRow("uint32 DC BA") << hr << 10 << -1 << "uint32" << "小端字节交换(DC BA)" << 1.0 << I(33554688);
        // An order text that is not one of the four known ones gives no value instead of falling
        // back to a default.
        QTest::newRow("unknown order") << hr << 10 << -1 << "uint32" << "AB CD" << 1.0 << none;
        // The registers 0x3FC0 and 0x0000 together are the IEEE 754 bit pattern of 1.5.
        QTest::newRow("float32") << hr << 20 << -1 << "float32" << be << 1.0 << D(1.5);
        QTest::newRow("int32 negative") << hr << 32 << -1 << "int32" << be << 1.0 << I(-2);
        QTest::newRow("int64") << hr << 30 << -1 << "int64" << be << 1.0 << I(-2);
        // The value does not fit a signed 64-bit integer, so the result stays unsigned. Values
        // that do fit come back signed, as the next row shows, so the result type depends on the
        // number and not only on the data type.
        QTest::newRow("uint64 above int64") << hr << 30 << -1 << "uint64" << be << 1.0
                                            << QVariant(qulonglong(0xFFFFFFFFFFFFFFFEull));
        QTest::newRow("uint64 small") << hr << 40 << -1 << "uint64" << be << 1.0 << I(7);
        QTest::newRow("float64") << hr << 50 << -1 << "float64" << be << 1.0 << D(-2.5);
        // hr11 exists but hr12 does not. A value of several registers needs all of them; a missing
        // one is not taken as zero.
        QTest::newRow("missing second register") << hr << 11 << -1 << "uint32" << be << 1.0 << none;
        // uint8 is a data type for byte extraction only. Modbus types start at one whole register.
        QTest::newRow("unknown type") << hr << 100 << -1 << "uint8" << be << 1.0 << none;
        // Register 60 holds 8, binary 1000, so only bit 3 is set. Bits count from 0 at the least
        // significant end, and the result is the integer 0 or 1, not a bool.
        QTest::newRow("bit 3 of 8") << hr << 60 << 3 << "uint16" << be << 1.0 << I(1);
        QTest::newRow("bit 2 of 8") << hr << 60 << 2 << "uint16" << be << 1.0 << I(0);
        QTest::newRow("bit 15") << hr << 100 << 15 << "uint16" << be << 1.0 << I(1);
        QTest::newRow("bit of missing register") << hr << 61 << 3 << "uint16" << be << 1.0 << none;
        // Only bits 0 to 15 select a single bit. Any other number tested here, 16 as well as -1,
        // reads the whole register, which is 8.
        QTest::newRow("bit 16 reads whole") << hr << 60 << 16 << "uint16" << be << 1.0 << I(8);
        // The text "12" is not converted although it looks like a number. A register field must
        // hold an integer from 0 to 65535, so 65536, 5.0 and -1 in the next rows are refused too.
        QTest::newRow("register text") << hr << 70 << -1 << "uint16" << be << 1.0 << none;
        QTest::newRow("register above 65535") << hr << 71 << -1 << "uint16" << be << 1.0 << none;
        QTest::newRow("register double") << hr << 72 << -1 << "uint16" << be << 1.0 << none;
        QTest::newRow("register negative") << hr << 73 << -1 << "uint16" << be << 1.0 << none;
        // Integer width and signedness of the field do not matter, as long as the number is in
        // range.
        QTest::newRow("register unsigned") << hr << 74 << -1 << "uint16" << be << 1.0 << I(5);
        QTest::newRow("input register") << "输入寄存器" << 5 << -1 << "uint16" << be << 1.0 << I(77);
        // Register 100 exists only as a holding register. Each area reads fields with its own
        // prefix, and there is no ir100.
        QTest::newRow("input register wrong area") << "输入寄存器" << 100 << -1 << "uint16" << be << 1.0 << none;
        // Coils and discrete inputs are single bits already, so the bool is passed on as it is.
        // Data type and bit number have no effect, as the float64 and bit 5 in the next row show.
        QTest::newRow("coil unchanged") << "线圈" << 12 << -1 << "uint16" << be << 1.0 << QVariant(true);
        QTest::newRow("discrete input unchanged") << "离散输入" << 3 << 5 << "float64" << be << 1.0 << QVariant(false);
        QTest::newRow("coil absent") << "线圈" << 13 << -1 << "uint16" << be << 1.0 << none;
        QTest::newRow("unknown area") << "保持寄存器位" << 100 << -1 << "uint16" << be << 1.0 << none;
        // Register addresses are 16 bits wide, which makes 65535 the last valid index.
        QTest::newRow("index above 65535") << hr << 65536 << -1 << "uint16" << be << 1.0 << none;
        QTest::newRow("negative index") << hr << -1 << -1 << "uint16" << be << 1.0 << none;
        QTest::newRow("last register") << hr << 65535 << -1 << "uint16" << be << 1.0 << I(9);
        // The first register exists, but the second would be at 65536, outside the address range.
        QTest::newRow("past the last register") << hr << 65535 << -1 << "uint32" << be << 1.0 << none;
    }

    void readsModbusMessages()
    {
        QFETCH(QString, area);
        QFETCH(int, index);
        QFETCH(int, bit);
        QFETCH(QString, type);
        QFETCH(QString, order);
        QFETCH(double, scale);
        QFETCH(QVariant, expected);
        // Access and the slave and function code filters keep their defaults, which must let this
        // message through.
        BindingSpec s;
        s.parseMode = QStringLiteral("Modbus");
        s.mbArea = area;
        s.mbRegIndex = index;
        s.mbBit = bit;
        s.mbDataType = type;
        s.mbRegOrder = order;
        s.mbScale = scale;
        // Field names are an area prefix followed by the register index: hr, ir, co and di. The
        // odd values in hr70 to hr74 are there for the rows on refused and accepted field types.
        const Message m = message({
            {"slave", 1}, {"fc", 3},
            {"hr100", 65534}, {"hr10", 1}, {"hr11", 2},
            {"hr20", 0x3FC0}, {"hr21", 0},
            {"hr30", 0xFFFF}, {"hr31", 0xFFFF}, {"hr32", 0xFFFF}, {"hr33", 0xFFFE},
            {"hr40", 0}, {"hr41", 0}, {"hr42", 0}, {"hr43", 7},
            {"hr50", 0xC004}, {"hr51", 0}, {"hr52", 0}, {"hr53", 0},
            {"hr60", 8},
            {"hr70", "12"}, {"hr71", 65536}, {"hr72", 5.0}, {"hr73", -1}, {"hr74", quint32(5)},
            {"hr65535", qlonglong(9)},
            {"ir5", qulonglong(77)},
            {"co12", true}, {"di3", false},
        });
        // The direct call and the general entry point must agree, since extractValue has to choose
        // the Modbus path from the parse mode alone.
        compareTypeAndValue(s.valueFromModbusMessage(m), expected);
        compareTypeAndValue(s.extractValue(m), expected);
    }

    void modbusFilters_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<int>("slaveFilter");
        QTest::addColumn<int>("fcFilter");
        QTest::addColumn<bool>("withHeader"); // message carries "slave" and "fc"
        QTest::addColumn<bool>("valid");

        // -1 switches a filter off. 0 does not, as the rows with a missing field show.
        QTest::newRow("no filter") << "" << -1 << -1 << true << true;
        QTest::newRow("write-only") << "W" << -1 << -1 << true << false;
        QTest::newRow("read-write") << "RW" << -1 << -1 << true << true;
        QTest::newRow("lower-case w is not write-only") << "w" << -1 << -1 << true << true;
        QTest::newRow("slave matches") << "" << 1 << -1 << true << true;
        QTest::newRow("slave differs") << "" << 2 << -1 << true << false;
        QTest::newRow("fc matches") << "" << -1 << 3 << true << true;
        QTest::newRow("fc differs") << "" << -1 << 4 << true << false;
        // A missing slave field counts as 0, so a filter for 0 accepts the message while a filter
        // for 1 refuses it.
        QTest::newRow("slave 0 filter on missing field") << "" << 0 << -1 << false << true;
        QTest::newRow("slave filter on missing field") << "" << 1 << -1 << false << false;
        QTest::newRow("fc filter on missing field") << "" << -1 << 3 << false << false;
    }

    void modbusFilters()
    {
        QFETCH(QString, access);
        QFETCH(int, slaveFilter);
        QFETCH(int, fcFilter);
        QFETCH(bool, withHeader);
        QFETCH(bool, valid);
        BindingSpec s;
        s.parseMode = QStringLiteral("Modbus");
        s.mbAccess = access;
        s.mbSlaveFilter = slaveFilter;
        s.mbFcFilter = fcFilter;
        // Register 8 is present in both messages below, so an invalid result can come only from
        // the access setting or a filter.
        s.mbRegIndex = 8;
        const Message m = withHeader ? message({{"slave", qlonglong(1)}, {"fc", 3}, {"hr8", 42}})
                                     : message({{"hr8", 42}});
        QCOMPARE(s.extractValue(m).isValid(), valid);
    }

    void registersToValues_data()
    {
        QTest::addColumn<QList<quint16>>("registers");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("order");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QVariant>("expected");

        const QString be = QStringLiteral("大端(AB CD)");
        const QString swapped = QStringLiteral("小端字节交换(DC BA)");
        const QVariant none;
        QTest::newRow("empty") << QList<quint16>{} << "uint16" << be << 1.0 << 0.0 << none;
        // The number of registers must fit the type exactly. Surplus registers are refused and not
        // ignored.
        QTest::newRow("too many") << QList<quint16>{1, 2} << "uint16" << be << 1.0 << 0.0 << none;
        QTest::newRow("too few") << QList<quint16>{1} << "float32" << be << 1.0 << 0.0 << none;
        // With one register there are no words to exchange, and the byte swap is not applied
        // either: 0x1234 stays 0x1234. The order text must still be a known one, as the next row
        // shows.
        QTest::newRow("single register ignores order")
            << QList<quint16>{0x1234} << "uint16" << swapped << 1.0 << 0.0 << I(0x1234);
        QTest::newRow("single register, unknown order")
            << QList<quint16>{0x1234} << "uint16" << "AB CD" << 1.0 << 0.0 << none;
        // An offset alone is enough to make the result a double, even when the scale is 1.
        QTest::newRow("offset only") << QList<quint16>{10} << "uint16" << be << 1.0 << 0.5 << D(10.5);
        // NaN has to count as a scale other than 1. The result is then NaN as a double and not the
        // untouched integer 10.
        QTest::newRow("NaN scale scales") << QList<quint16>{10} << "uint16" << be << qQNaN() << 0.0 << D(qQNaN());
        // 0xFFFFFFF6 is -10. Scaling comes before the offset: -10 * 0.5 + 1 = -4, whereas the
        // reverse order would give -4.5.
        QTest::newRow("int32 scaled") << QList<quint16>{0xFFFF, 0xFFF6} << "int32" << be << 0.5 << 1.0 << D(-4.0);
        QTest::newRow("float32 NaN bits") << QList<quint16>{0x7FC0, 0} << "float32" << be << 1.0 << 0.0
                                          << D(qQNaN());
        QTest::newRow("float32 word swapped")
            << QList<quint16>{0, 0x3FC0} << "float32" << "小端(CD AB)" << 1.0 << 0.0 << D(1.5);
        // The registers hold 2^63, and doubling gives 2^64. Going through a signed 64-bit integer
        // would turn the result negative.
        QTest::newRow("uint64 scaled above int64")
            << QList<quint16>{0x8000, 0, 0, 0} << "uint64" << be << 2.0 << 0.0 << D(18446744073709551616.0);
        // The largest value that is still returned as a signed integer; one more would come back
        // unsigned.
        QTest::newRow("uint64 exactly int64 max")
            << QList<quint16>{0x7FFF, 0xFFFF, 0xFFFF, 0xFFFF} << "uint64" << be << 1.0 << 0.0
            << I(std::numeric_limits<qint64>::max());
        // Reversing the registers puts 0x04C0 first, and swapping its bytes gives 0xC004, the top
        // word of the double -2.5.
        QTest::newRow("float64 all swaps")
            << QList<quint16>{0x0000, 0x0000, 0x0000, 0x04C0} << "float64" << swapped << 1.0 << 0.0 << D(-2.5);
        QTest::newRow("type name case-sensitive") << QList<quint16>{1} << "UINT16" << be << 1.0 << 0.0 << none;
    }

    void registersToValues()
    {
        QFETCH(QList<quint16>, registers);
        QFETCH(QString, type);
        QFETCH(QString, order);
        QFETCH(double, scale);
        QFETCH(double, offset);
        QFETCH(QVariant, expected);
        compareTypeAndValue(modbusRegistersToValue(registers, type, order, scale, offset), expected);
    }

    void slicesAndDecodesFrames_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QByteArray>("frame");
        // Counted from the first byte of the frame, with the header and anything before it
        // included.
        QTest::addColumn<int>("start"); // -1: no slice
        QTest::addColumn<int>("length");
        QTest::addColumn<QVariant>("expected");

        const QString be = QStringLiteral("大端(BE)");
        const QString le = QStringLiteral("小端(LE)");
        const QByteArray none;
        const QVariant invalid;
        // The header ends at index 2 and the offset skips one more byte, so the value starts at 3.
        // Its two bytes 12 34 are read high byte first.
        QTest::newRow("uint16 BE behind header") << hex("AA55") << hex("0D0A") << 1 << "uint16" << be
                                                 << hex("AA550112340D0A") << 3 << 2 << I(0x1234);
        QTest::newRow("bytes before header skipped") << hex("AA55") << none << 0 << "uint8" << be
                                                     << hex("0102AA55FF") << 4 << 1 << I(255);
        QTest::newRow("int8") << none << none << 0 << "int8" << be << hex("FF") << 0 << 1 << I(-1);
        QTest::newRow("int16 LE") << none << none << 0 << "int16" << le << hex("FEFF") << 0 << 2 << I(-2);
        QTest::newRow("uint32 LE") << none << none << 1 << "uint32" << le << hex("0001020304") << 1 << 4
                                   << I(0x04030201);
        QTest::newRow("int32 BE") << none << none << 0 << "int32" << be << hex("FFFFFFFE") << 0 << 4 << I(-2);
        QTest::newRow("float32 LE") << none << none << 0 << "float32" << le << hex("0000803F") << 0 << 4 << D(1.0);
        // Unlike the Modbus register order, an unknown byte order is not an error here: 01 00 is
        // read low byte first and gives 1.
        QTest::newRow("any other order text is LE") << none << none << 0 << "uint16" << "BE" << hex("0100") << 0 << 2
                                                    << I(1);
        // Text ends at the first NUL, so the slice covers only 41 42 and the 43 behind the NUL is
        // ignored.
        QTest::newRow("ascii to NUL") << none << none << 0 << "ASCII" << be << hex("41420043") << 0 << 2 << S("AB");
        // A lone E9 is not valid UTF-8. Decoded as Latin-1, each byte maps to one character.
        QTest::newRow("ascii latin-1") << none << none << 0 << "ASCII" << be << hex("E9") << 0 << 1
                                       << QVariant(QStringLiteral("\u00E9"));
        QTest::newRow("ascii stops at tail") << hex("AA") << hex("0D") << 1 << "ASCII" << be << hex("AA3031320D3334")
                                             << 2 << 2 << S("12");
        // The offset lands exactly on the tail. For text this is an empty but valid slice, and the
        // result is an empty string, not a missing value.
        QTest::newRow("ascii empty at payload end") << hex("AA") << hex("0D") << 1 << "ASCII" << be << hex("AA300D")
                                                    << 2 << 0 << S("");
        // The value would start at index 2 and need index 3, where the tail stands. Numbers must
        // lie wholly inside the payload, so there is no slice.
        QTest::newRow("value runs into tail") << hex("AA") << hex("0D") << 1 << "uint16" << be << hex("AA01020D")
                                              << -1 << 0 << invalid;
        // Header and tail are the same byte. The search for the tail starts behind the header at
        // index 1 and finds the AA at index 2; starting at 0 would find the header itself.
        QTest::newRow("tail searched behind header") << hex("AA") << hex("AA") << 0 << "uint8" << be
                                                     << hex("AA07AA") << 1 << 1 << I(7);
        QTest::newRow("header missing") << hex("AA") << none << 0 << "uint8" << be << hex("0102") << -1 << 0 << invalid;
        QTest::newRow("tail missing") << none << hex("0D") << 0 << "uint8" << be << hex("0102") << -1 << 0 << invalid;
        // Offset 3 lies beyond the two payload bytes and fails even for text. Offset 2, exactly at
        // the end, is still allowed in the next row.
        QTest::newRow("offset past payload") << none << none << 3 << "ASCII" << be << hex("0102") << -1 << 0 << invalid;
        QTest::newRow("offset at payload end ascii") << none << none << 2 << "ASCII" << be << hex("0102") << 2 << 0
                                                     << S("");
        QTest::newRow("negative offset") << none << none << -1 << "uint8" << be << hex("0102") << -1 << 0 << invalid;
        // Four bytes starting at index 1 would need five bytes in total, but the frame has four.
        QTest::newRow("short for width") << none << none << 1 << "uint32" << be << hex("01020304") << -1 << 0
                                         << invalid;
        QTest::newRow("unknown type") << none << none << 0 << "float64" << be << hex("0102030405060708") << -1 << 0
                                      << invalid;
    }

    void slicesAndDecodesFrames()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, tail);
        QFETCH(int, offset);
        QFETCH(QString, type);
        QFETCH(QString, order);
        QFETCH(QByteArray, frame);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QVariant, expected);
        // The type given here is only a filler, because the helper takes C strings and the row
        // supplies a QString. It is overwritten right away.
        BindingSpec s = hexSpec(header, tail, offset, "uint8");
        s.dataType = type;
        s.byteOrder = order;
        const auto slice = s.sliceBytes(frame);
        QCOMPARE(slice.has_value(), start >= 0);
        if (slice) {
            QCOMPARE(slice->first, start);
            QCOMPARE(slice->second, length);
        }
        compareTypeAndValue(s.decodeBytes(frame), expected);
    }

    void slicesOnlyForByteExtraction()
    {
        BindingSpec s = hexSpec({}, {}, 0, "uint8");
        // The other settings would decode 01 without trouble, so the parse mode alone must block
        // both calls.
        s.parseMode = QStringLiteral("键值匹配");
        QVERIFY(!s.sliceBytes(hex("01")));
        QVERIFY(!s.decodeBytes(hex("01")).isValid());
    }

    void reassemblesStreamPerSource()
    {
        BindingSpec s = hexSpec(hex("AA55"), hex("0D0A"), 1, "uint16");
        // The frame has no tail yet, so its bytes wait in the buffer of source 1 for the next
        // chunk.
        QVERIFY(s.valuesFromBytes(hex("AA550112"), 1, false).isEmpty());
        // Another connection does not complete the first one's frame.
        QVERIFY(s.valuesFromBytes(hex("340D0A"), 2, false).isEmpty());
        // The buffered AA 55 01 12 and the new 34 0D 0A form one frame. The offset skips the 01
        // and leaves 12 34.
        QCOMPARE(s.valuesFromBytes(hex("340D0A"), 1, false), QList<QVariant>{I(0x1234)});
        // One chunk holds noise, a whole frame and the start of another. The leading 99 is
        // dropped, ABCD is returned, and AA 55 00 stays buffered.
        QCOMPARE(s.valuesFromBytes(hex("99AA5500ABCD0D0AAA5500"), 1, false), QList<QVariant>{I(0xABCD)});
        QCOMPARE(s.frameBuffers.value(1).buffer, hex("AA5500"));
        s.dropFrameBuffer(1);
        QVERIFY(!s.frameBuffers.contains(1));
        // Dropping one source leaves the others alone. Source 2 has an entry although it never
        // delivered a header.
        QVERIFY(s.frameBuffers.contains(2));
        s.clearFrameBuffers();
        QVERIFY(s.frameBuffers.isEmpty());
    }

    void keepsInvalidFramesOnRequest()
    {
        BindingSpec s = hexSpec(hex("AA"), hex("0D"), 1, "uint16");
        // The adjacent literals join into one string with three frames. The middle one, AA 00 0D,
        // has nothing left behind the offset and cannot give a uint16.
        const QByteArray chunk = hex("AA0001020D" "AA000D" "AA0003040D");
        QCOMPARE(s.valuesFromBytes(chunk, 1, false), (QList<QVariant>{I(0x0102), I(0x0304)}));
        // A separate source number gives this call a buffer of its own. The undecodable frame
        // stays in the list as an invalid entry at its original position, so results still line up
        // with frames.
        const QList<QVariant> all = s.valuesFromBytes(chunk, 2, true);
        QCOMPARE(all.size(), 3);
        QVERIFY(!all.at(1).isValid());
        QCOMPARE(all.at(2), I(0x0304));
    }

    void unbufferedWithoutTail()
    {
        // Without a tail nothing marks the end of a frame, so each chunk is taken as one complete
        // frame and decoded at once.
        BindingSpec s = hexSpec(hex("AA"), {}, 0, "uint8");
        QCOMPARE(s.valuesFromBytes(hex("01AA05"), 1, false), QList<QVariant>{I(5)});
        QVERIFY(s.valuesFromBytes(hex("0102"), 1, false).isEmpty());
        BindingSpec plain = hexSpec({}, {}, 1, "uint8");
        QCOMPARE(plain.valuesFromBytes(hex("0102"), 1, false), QList<QVariant>{I(2)});
        // An empty chunk is not a frame. It adds no invalid entry even when those are asked for.
        QVERIFY(plain.valuesFromBytes(QByteArray(), 1, true).isEmpty());
    }

    void dataTypeNamesInOrder()
    {
        // Both order and spelling are fixed by this check. float64 is missing because it is
        // supported for Modbus registers only.
        QCOMPARE(bindingDataTypeNames(),
                 (QStringList{"uint8", "int8", "uint16", "int16", "uint32", "int32", "float32", "ASCII"}));
    }

    void readsCanFrames_data()
    {
        QTest::addColumn<quint32>("bindingId");
        QTest::addColumn<bool>("bindingExtended");
        QTest::addColumn<quint32>("frameId");
        QTest::addColumn<bool>("frameExtended");
        QTest::addColumn<int>("transportFrames");
        QTest::addColumn<bool>("isoTp");
        // Two separate results: an id can match while the frame still gives no value, as for a raw
        // ISO-TP segment.
        QTest::addColumn<bool>("matches"); // matchesCanFrameId
        QTest::addColumn<bool>("valid");   // valueFromCanFrame

        QTest::newRow("same standard id") << 0x123u << false << 0x123u << false << 0 << false << true << true;
        QTest::newRow("other standard id") << 0x123u << false << 0x124u << false << 0 << false << false << false;
        // The extended flag is part of the identity. Equal numbers in the 11-bit and the 29-bit
        // format are different ids.
        QTest::newRow("standard binding, extended frame same number")
            << 0x123u << false << 0x123u << true << 0 << false << false << false;
        QTest::newRow("extended binding, standard frame")
            << 0x123u << true << 0x123u << false << 0 << false << false << false;
        QTest::newRow("same extended id") << 0x18FF50E5u << true << 0x18FF50E5u << true << 0 << false << true << true;
        // The two ids differ only in the priority, the top three of the 29 bits: 0x18... has
        // priority 6 and 0x0C... has 3. It is ignored when the payload was put together from
        // several frames, that is when transportFrames is above 0.
        QTest::newRow("j1939 payload, other priority")
            << 0x18FEF100u << true << 0x0CFEF100u << true << 5 << false << true << true;
        QTest::newRow("j1939 payload, priority 0 vs 7")
            << 0x00FEF100u << true << 0x1CFEF100u << true << 3 << false << true << true;
        // Only the priority is ignored. The last byte, the source address, must still be equal.
        QTest::newRow("j1939 payload, other source address")
            << 0x18FEF100u << true << 0x18FEF101u << true << 5 << false << false << false;
        // The same ids as in the reassembled case, but transportFrames is 0, so the whole id has
        // to match.
        QTest::newRow("single frame, other priority")
            << 0x18FEF100u << true << 0x0CFEF100u << true << 0 << false << false << false;
        QTest::newRow("iso-tp payload, other priority")
            << 0x18DA00F1u << true << 0x0CDA00F1u << true << 2 << true << true << true;
        // An ISO-TP frame with transportFrames 0 is one raw segment and not the finished payload.
        // The id matches, yet decoding it would read signal bits from an incomplete message, so no
        // value is given.
        QTest::newRow("iso-tp segment, same id")
            << 0x18DA00F1u << true << 0x18DA00F1u << true << 0 << true << true << false;
        QTest::newRow("iso-tp segment, other priority")
            << 0x18DA00F1u << true << 0x0CDA00F1u << true << 0 << true << false << false;
        QTest::newRow("standard payload matches by equal id")
            << 0x123u << false << 0x123u << false << 2 << true << true << true;
    }

    void readsCanFrames()
    {
        QFETCH(quint32, bindingId);
        QFETCH(bool, bindingExtended);
        QFETCH(quint32, frameId);
        QFETCH(bool, frameExtended);
        QFETCH(int, transportFrames);
        QFETCH(bool, isoTp);
        QFETCH(bool, matches);
        QFETCH(bool, valid);
        BindingSpec s;
        s.parseMode = QStringLiteral("CAN信号");
        s.canId = CanId{bindingId, bindingExtended};
        // Bits 8 to 23 are bytes 1 and 2 of the data, 34 12. The default signal layout takes the
        // low byte first, which gives 0x1234. With factor and offset left at their defaults the
        // result stays an integer.
        s.canSignal.startBit = 8;
        s.canSignal.bitLength = 16;
        CanFrame f;
        f.id = frameId;
        f.extended = frameExtended;
        f.transportFrames = quint16(transportFrames);
        f.isoTp = isoTp;
        f.data = hex("0034120000000000");
        QCOMPARE(s.matchesCanFrameId(f), matches);
        compareTypeAndValue(s.valueFromCanFrame(f), valid ? I(0x1234) : QVariant());
    }

    void canFrameConditions_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QVariant>("expected");

        const QString can = QStringLiteral("CAN信号");
        const QByteArray data = hex("62F1901234");
        // The signal covers the last two bytes, 12 34, low byte first: 0x3412 = 13330, and 13330 *
        // 0.5 - 10 = 6655.
        QTest::newRow("decoded") << can << QByteArray() << false << false << data << D(0x3412 * 0.5 - 10);
        QTest::newRow("prefix matches") << can << hex("62F190") << false << false << data << D(0x3412 * 0.5 - 10);
        QTest::newRow("prefix differs") << can << hex("62F191") << false << false << data << QVariant();
        // The prefix has six bytes and the data five. The missing byte counts as a mismatch,
        // although the first five are equal.
        QTest::newRow("prefix longer than data") << can << hex("62F1901234FF") << false << false << data << QVariant();
        QTest::newRow("remote frame") << can << QByteArray() << true << false << data << QVariant();
        QTest::newRow("error frame") << can << QByteArray() << false << true << data << QVariant();
        // The signal needs bits 24 to 39, so five bytes. With only four the value is refused and
        // not filled up with zeros.
        QTest::newRow("data too short") << can << QByteArray() << false << false << hex("62F19012") << QVariant();
        // This mode takes named signals from messages. It does not decode raw frames, even when id
        // and data fit.
        QTest::newRow("other mode") << QStringLiteral("CAN 信号名称") << QByteArray() << false << false << data
                                    << QVariant();
    }

    void canFrameConditions()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, prefix);
        QFETCH(bool, remote);
        QFETCH(bool, error);
        QFETCH(QByteArray, data);
        QFETCH(QVariant, expected);
        BindingSpec s;
        s.parseMode = mode;
        s.canId = CanId{0x7E8, false};
        s.canPrefix = prefix;
        // The start bit counts from the beginning of the data and not from the end of the prefix.
        // The three prefix bytes take bits 0 to 23, so 24 is the first bit behind them.
        s.canSignal.startBit = 24;
        s.canSignal.bitLength = 16;
        s.canSignal.factor = 0.5;
        s.canSignal.offset = -10;
        CanFrame f;
        f.id = 0x7E8;
        f.remote = remote;
        f.error = error;
        f.data = data;
        compareTypeAndValue(s.valueFromCanFrame(f), expected);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same translation
// unit, after the class.
QTEST_GUILESS_MAIN(TestValueExtraction)
#include "tst_valueextraction.moc"
