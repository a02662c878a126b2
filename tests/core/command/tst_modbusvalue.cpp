// Modbus value tables and register encoding: exact registers per type and order, the
// refusals with their messages, and encode-then-decode over every type and order.
#include "core/command/modbusvalue.h"

#include <QTest>

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace vtl;
namespace CE = vtl::CommandEncoder;

namespace {

// Order labels are matched as whole strings, and functionTable expects exactly these four in this
// sequence, so a label changed in the encoder has to change here too.
const QString kBig = QStringLiteral("大端(AB CD)");
const QString kLittle = QStringLiteral("小端(CD AB)");
const QString kBigSwap = QStringLiteral("大端字节交换(BA DC)");
const QString kLittleSwap = QStringLiteral("小端字节交换(DC BA)");

// Each register is padded to four digits, so 0x7B prints as "007B" and rows compare as plain text.
// An empty list would print as an empty string, which the encodes table reserves for a refusal.
QString hexRegisters(const QList<quint16> &registers)
{
    QStringList parts;
    for (quint16 r : registers)
        parts.append(QStringLiteral("%1").arg(r, 4, 16, QLatin1Char('0')).toUpper());
    return parts.join(u' ');
}

// The engineering value read back from the bits, as the receive side would.
double decodedValue(const QString &type, quint64 bits)
{
    // A 64-bit value above 2^53 can lose its low bits in a double, which is why roundTrips
    // compares unscaled integers through decodedIntegerText instead.
    if (type == u"uint16" || type == u"uint32" || type == u"uint64")
        return double(bits);
    // Narrowing to 16 bits before the signed cast restores the sign: bits 0xFFFE give -2, while a
    // direct conversion to double would give 65534.
    if (type == u"int16")
        return double(qint16(quint16(bits)));
    if (type == u"int32")
        return double(qint32(quint32(bits)));
    if (type == u"int64")
        return double(qint64(bits));
    // The pattern is narrowed to 32 bits before the copy, so the result doesn't depend on which
    // half of the 64-bit value the host stores first. memcpy reinterprets the bits without
    // breaking aliasing rules.
    if (type == u"float32") {
        const quint32 pattern = quint32(bits);
        float f;
        std::memcpy(&f, &pattern, sizeof f);
        return double(f);
    }
    // Every name not handled above ends here and is read as a 64-bit float, so callers must pass a
    // known type.
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Gives the exact decimal text. The uint64 maximum 18446744073709551615 would turn into
// 18446744073709551616 if it went through a double. A float type falls to the last line and would
// print its raw bit pattern, so only integer types belong here.
QString decodedIntegerText(const QString &type, quint64 bits)
{
    if (type == u"int16")
        return QString::number(qint16(quint16(bits)));
    if (type == u"int32")
        return QString::number(qint32(quint32(bits)));
    if (type == u"int64")
        return QString::number(qint64(bits));
    return QString::number(bits);
}

} // namespace

// Qt Test runs the private slots in declaration order and pairs a test with its table by the
// "_data" suffix, so renaming one of a pair means renaming both.
class TestModbusValue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodes_data();
    void encodes();
    void roundTrips_data();
    void roundTrips();
    void registersToBitsNeedsAKnownOrder();
    void functionTable();
    void dataTypeTable();
    void functionFitsPoint_data();
    void functionFitsPoint();
};

void TestModbusValue::encodes_data()
{
    // QFETCH looks columns up by these names and types, and each row must stream its values in
    // this order with exactly these types.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("order");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("offset");
    QTest::addColumn<QString>("registers"); // empty when the encoding fails
    QTest::addColumn<QString>("error");

    // The placeholder takes the type name, so range.arg("uint16") is the full message expected for
    // a refused uint16.
    const QString range = QStringLiteral("Modbus 值无效或超出 %1 的范围");
    const double nan = std::nan("");
    // HUGE_VAL is positive infinity for IEEE doubles. It and the NaN test scale and offset values
    // that are not finite.
    const double inf = HUGE_VAL;

    // 1.0 as a 32-bit float is 0x3F800000. The four rows show the effect of each order: unchanged,
    // words swapped, bytes swapped within each word, and both.
    QTest::newRow("float32 1.0 AB CD") << "1.0" << "float32" << kBig << 1.0 << 0.0 << "3F80 0000" << QString();
    QTest::newRow("float32 1.0 CD AB") << "1.0" << "float32" << kLittle << 1.0 << 0.0 << "0000 3F80" << QString();
    QTest::newRow("float32 1.0 BA DC") << "1.0" << "float32" << kBigSwap << 1.0 << 0.0 << "803F 0000" << QString();
    QTest::newRow("float32 1.0 DC BA") << "1.0" << "float32" << kLittleSwap << 1.0 << 0.0 << "0000 803F" << QString();
    // The number is 0x0102030405060708, so each byte is distinct and any misplaced one shows.
    // Swapping words and bytes reverses all eight.
    QTest::newRow("uint64 word and byte order") << "72623859790382856" << "uint64" << kLittleSwap << 1.0 << 0.0
                                                << "0807 0605 0403 0201" << QString();
    QTest::newRow("int32 -2 DC BA") << "-2" << "int32" << kLittleSwap << 1.0 << 0.0 << "FEFF FFFF" << QString();
    // The encoder takes an empty order as the first label, whereas registersToBits refuses an
    // empty order.
    QTest::newRow("empty order is the first") << "-2" << "int32" << QString() << 1.0 << 0.0 << "FFFF FFFE" << QString();
    // The raw value is (text - offset) / scale, rounded to a whole number: 12.34 / 0.1 = 123.4,
    // which becomes 123 = 0x007B.
    QTest::newRow("scaled 12.34 by 0.1 rounds to 123") << "12.34" << "uint16" << kBig << 0.1 << 0.0 << "007B" << QString();
    QTest::newRow("uint16 65535") << "65535" << "uint16" << kBig << 1.0 << 0.0 << "FFFF" << QString();
    QTest::newRow("uint16 65536") << "65536" << "uint16" << kBig << 1.0 << 0.0 << QString() << range.arg("uint16");
    QTest::newRow("uint16 -1") << "-1" << "uint16" << kBig << 1.0 << 0.0 << QString() << range.arg("uint16");
    QTest::newRow("int16 -2") << "-2" << "int16" << kBig << 1.0 << 0.0 << "FFFE" << QString();
    QTest::newRow("int16 -32769") << "-32769" << "int16" << kBig << 1.0 << 0.0 << QString() << range.arg("int16");
    QTest::newRow("int32 -2") << "-2" << "int32" << kBig << 1.0 << 0.0 << "FFFF FFFE" << QString();
    QTest::newRow("uint32 4294967296") << "4294967296" << "uint32" << kBig << 1.0 << 0.0 << QString() << range.arg("uint32");
    // Unscaled integers have to be parsed exactly. As a double this text would round up to 2^64,
    // one past the largest uint64.
    QTest::newRow("uint64 maximum") << "18446744073709551615" << "uint64" << kBig << 1.0 << 0.0
                                    << "FFFF FFFF FFFF FFFF" << QString();
    QTest::newRow("uint64 2^64 fails") << "18446744073709551616" << "uint64" << kBig << 1.0 << 0.0 << QString()
                                       << range.arg("uint64");
    // With a scale the arithmetic may use doubles: the text reads as 2^64, and half of that is
    // 2^63 = 0x8000000000000000.
    QTest::newRow("uint64 maximum halved") << "18446744073709551615" << "uint64" << kBig << 2.0 << 0.0
                                           << "8000 0000 0000 0000" << QString();
    // The minus sign alone is enough for a refusal with an unsigned type, even though the number
    // is zero.
    QTest::newRow("uint64 -0") << "-0" << "uint64" << kBig << 1.0 << 0.0 << QString() << range.arg("uint64");
    QTest::newRow("int64 minimum") << "-9223372036854775808" << "int64" << kBig << 1.0 << 0.0
                                   << "8000 0000 0000 0000" << QString();
    QTest::newRow("int64 2^63 fails") << "9223372036854775808" << "int64" << kBig << 1.0 << 0.0 << QString()
                                      << range.arg("int64");
    // 1e39 is an ordinary double but lies beyond the largest 32-bit float, about 3.4e38. It must
    // be refused rather than sent as infinity.
    QTest::newRow("float32 1e39") << "1e39" << "float32" << kBig << 1.0 << 0.0 << QString() << range.arg("float32");
    QTest::newRow("float32 at its limit") << "3.4028235e38" << "float32" << kBig << 1.0 << 0.0 << "7F7F FFFF" << QString();
    // The largest float is 2^128 - 2^104, and the midpoint to 2^128 is 2^128 - 2^103. A double
    // just below that midpoint still rounds down to 7F7F FFFF.
    QTest::newRow("float32 just below 2^128 - 2^103") << "3.4028235677973362e38" << "float32" << kBig << 1.0 << 0.0
                                                       << "7F7F FFFF" << QString();
    // At the midpoint itself, round-half-to-even would give infinity, so this is the first refused
    // value.
    QTest::newRow("float32 2^128 - 2^103") << "3.4028235677973366e38" << "float32" << kBig << 1.0 << 0.0 << QString()
                                           << range.arg("float32");
    QTest::newRow("float64 trimmed") << " 1.5 " << "float64" << kBig << 1.0 << 0.0 << "3FF8 0000 0000 0000" << QString();
    QTest::newRow("float64 overflow") << "1e309" << "float64" << kBig << 1.0 << 0.0 << QString() << range.arg("float64");
    // Texts that name infinity or NaN are refused although a float64 register set could hold their
    // bit patterns.
    QTest::newRow("float64 inf") << "inf" << "float64" << kBig << 1.0 << 0.0 << QString() << range.arg("float64");
    QTest::newRow("float64 nan") << "nan" << "float64" << kBig << 1.0 << 0.0 << QString() << range.arg("float64");
    QTest::newRow("float32 group separator") << "1,000" << "float32" << kBig << 1.0 << 0.0 << QString() << range.arg("float32");
    // With a single register there is nothing to reorder, so the encoder lets an unknown order
    // pass. The next row shows that two registers make the same order an error.
    QTest::newRow("unknown order, one register") << "7" << "uint16" << "XY" << 1.0 << 0.0 << "0007" << QString();
    QTest::newRow("unknown order, two registers") << "7" << "uint32" << "XY" << 1.0 << 0.0 << QString()
                                                  << QStringLiteral("未知的 Modbus 寄存器序: XY");
    // Labels match case-sensitively, and the message repeats the rejected text unchanged.
    QTest::newRow("order in another case") << "7" << "uint32" << "大端(ab cd)" << 1.0 << 0.0 << QString()
                                           << QStringLiteral("未知的 Modbus 寄存器序: 大端(ab cd)");
    QTest::newRow("bool is no data type") << "1" << "bool" << kBig << 1.0 << 0.0 << QString()
                                          << QStringLiteral("未知的 Modbus 数据类型: bool");
    QTest::newRow("type in upper case") << "1" << "UINT16" << kBig << 1.0 << 0.0 << QString()
                                        << QStringLiteral("未知的 Modbus 数据类型: UINT16");
    // A zero scale would mean dividing by zero. It is reported with the same range message as a
    // bad value, so the text doesn't reveal which input was wrong.
    QTest::newRow("scale 0") << "1" << "float32" << kBig << 0.0 << 0.0 << QString() << range.arg("float32");
    QTest::newRow("scale NaN") << "1" << "uint16" << kBig << nan << 0.0 << QString() << range.arg("uint16");
    QTest::newRow("offset infinite") << "1" << "uint16" << kBig << 1.0 << inf << QString() << range.arg("uint16");
    // Spaces around the text are ignored here too: (30 - 10) / 2 = 10 = 0x000A.
    QTest::newRow("scale 2 offset 10") << " 30 " << "uint16" << kBig << 2.0 << 10.0 << "000A" << QString();
    QTest::newRow("scaled text 30x") << "30x" << "uint16" << kBig << 2.0 << 10.0 << QString() << range.arg("uint16");
    // Without scaling an integer type does not round, so a fraction is refused.
    QTest::newRow("unscaled fraction") << "12.5" << "uint16" << kBig << 1.0 << 0.0 << QString() << range.arg("uint16");
    // Any offset other than 0 selects the scaled path, where rounding applies: 12.5 - 0.0001 =
    // 12.4999 becomes 12 = 0x000C. Compare the row above, where the same text is refused.
    QTest::newRow("tiny offset makes it scaled") << "12.5" << "uint16" << kBig << 1.0 << 0.0001 << "000C" << QString();
    // 1.25 / 0.5 = 2.5 rounds to 3, and the next row's -2.5 rounds to -3 = 0xFFFD. Rounding half
    // to even would give 2 and -2.
    QTest::newRow("halves away from zero, up") << "1.25" << "int16" << kBig << 0.5 << 0.0 << "0003" << QString();
    QTest::newRow("halves away from zero, down") << "-1.25" << "int16" << kBig << 0.5 << 0.0 << "FFFD" << QString();
    // The range check must apply after rounding: about 32767.6 rounds to 32768, one above the
    // int16 maximum. The tiny offset is there to select the scaled path.
    QTest::newRow("scaled past int16") << "32767.6" << "int16" << kBig << 1.0 << 1e-9 << QString() << range.arg("int16");
    // About -0.6 rounds to -1, which no unsigned type holds.
    QTest::newRow("scaled negative for unsigned") << "-0.6" << "uint16" << kBig << 1.0 << 1e-9 << QString()
                                                  << range.arg("uint16");
    // Integer text is decimal digits with an optional sign; a hexadecimal prefix or an exponent,
    // as in the next row, is refused.
    QTest::newRow("unscaled hexadecimal") << "0x10" << "uint16" << kBig << 1.0 << 0.0 << QString() << range.arg("uint16");
    QTest::newRow("unscaled exponent for an integer") << "1e3" << "uint16" << kBig << 1.0 << 0.0 << QString()
                                                      << range.arg("uint16");
    QTest::newRow("unscaled plus sign") << "+12" << "int32" << kBig << 1.0 << 0.0 << "0000 000C" << QString();
    QTest::newRow("empty text") << "" << "uint16" << kBig << 1.0 << 0.0 << QString() << range.arg("uint16");
}

void TestModbusValue::encodes()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(QString, order);
    QFETCH(double, scale);
    QFETCH(double, offset);
    QFETCH(QString, registers);
    QFETCH(QString, error);
    QString message;
    const auto out = CE::encodeModbusValue(text, type, order, &message, scale, offset);
    // An empty registers column stands for an expected refusal. This check also ends the test
    // before a missing result could be read.
    QCOMPARE(out.has_value(), !registers.isEmpty());
    if (out)
        QCOMPARE(hexRegisters(*out), registers);
    // Successful rows carry an empty error, so this also proves that success leaves the message
    // empty.
    QCOMPARE(message, error);
    // Without an error text the result is the same.
    QCOMPARE(CE::encodeModbusValue(text, type, order, nullptr, scale, offset).has_value(), !registers.isEmpty());
}

void TestModbusValue::roundTrips_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("offset");

    // Holds pointers to string literals, which outlive the table. The texts go to the rows as
    // written, so no digits are lost before encoding.
    struct Case
    {
        const char *type;
        QList<const char *> plain;  // exact values, not scaled
        QList<const char *> scaled; // engineering values with scale 2 and offset -3
    };
    // The scaled texts mostly hit the raw limits. For uint16, (131067 + 3) / 2 = 65535 and (-3 +
    // 3) / 2 = 0; for int16, (-65539 + 3) / 2 = -32768.
    const QList<Case> cases = {
        {"uint16", {"0", "1", "65535"}, {"-3", "131067", "0.5"}},
        {"int16", {"-32768", "-1", "32767"}, {"-65539", "65531", "7"}},
        {"uint32", {"0", "4294967295"}, {"8589934587", "-3"}},
        {"int32", {"-2147483648", "2147483647"}, {"-4294967299", "4294967291"}},
        {"float32", {"0", "1.5", "-3.4028234663852886e38", "3.4028235677973362e38", "1e-45"},
         {"6.8056469327705772e38", "-6.8056469327705772e38", "0.1"}},
        {"uint64", {"0", "9223372036854775809", "18446744073709551615"},
         {"3.0e19", "36893488147419086848", "-3"}},
        {"int64", {"-9223372036854775808", "9223372036854775807", "-1"},
         {"-18446744073709551619", "1.8e19", "-3"}},
        {"float64", {"1.7976931348623157e308", "-2.2250738585072014e-308", "0.1"},
         {"1e300", "-1e300", "123.456"}},
    };
    // Plain texts get scale 1 and offset 0, which keeps them on the exact path; scaled texts get 2
    // and -3. The suffix "scaled" keeps row names distinct when both lists hold the same text.
    for (const Case &c : cases) {
        for (const char *text : c.plain)
            QTest::addRow("%s %s", c.type, text) << QString::fromLatin1(c.type) << QString::fromLatin1(text) << 1.0 << 0.0;
        for (const char *text : c.scaled)
            QTest::addRow("%s %s scaled", c.type, text)
                << QString::fromLatin1(c.type) << QString::fromLatin1(text) << 2.0 << -3.0;
    }
}

void TestModbusValue::roundTrips()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(double, scale);
    QFETCH(double, offset);
    // Mirrors the encoder's choice of path, so the comparison below is exact where the encoder is
    // exact and tolerant where it rounds.
    const bool scaled = scale != 1.0 || offset != 0.0;
    const bool isFloat = type.startsWith(u"float");

    // Every order runs for every type, including 16-bit types, where the order must make no
    // difference.
    for (const QString &order : CE::registerOrderLabels()) {
        QString error;
        const auto registers = CE::encodeModbusValue(text, type, order, &error, scale, offset);
        QVERIFY2(registers, qPrintable(order + QStringLiteral(": ") + error));
        QCOMPARE(registers->size(), CE::modbusRegisterCount(type));
        // Decoding with the same order must undo the swap; a value decoded in another order would
        // generally fail the comparisons below.
        const auto bits = CE::registersToBits(*registers, order);
        QVERIFY(bits);
        const double value = decodedValue(type, *bits) * scale + offset;
        const double input = text.toDouble();
        if (!scaled && !isFloat) {
            // Text comparison needs the plain integers in canonical form: no plus sign, spaces or
            // leading zeros, or the row would fail despite correct registers.
            QCOMPARE(decodedIntegerText(type, *bits), text);
        } else if (!scaled) {
            // The float32 expectation is the input rounded to a float, so 3.4028235677973362e38 is
            // expected back as the largest float.
            const double expected = type == u"float32" ? double(float(input)) : input;
            QCOMPARE(decodedValue(type, *bits), expected);
        } else if (isFloat) {
            // The encoder rounds the raw value, not the input, so the offset counts in the error.
            // For 0.1 the raw value is 1.55 and the tolerance is 3.1 * 1e-7; a tolerance from 0.1
            // alone would be too tight.
            const double tolerance = (std::abs(input) + std::abs(offset)) * (type == u"float32" ? 1e-7 : 1e-15);
            QVERIFY2(std::abs(value - input) <= tolerance, qPrintable(QString::number(value, 'g', 17)));
        } else {
            // Rounding to whole raw values moves the result by at most half a scale step.
            const double tolerance = scale / 2 + std::abs(input) * 1e-15;
            // For 0.5 as uint16 the raw value 1.75 becomes 2 and decodes to 1, off by 0.5 where 1
            // is allowed. The second term covers double rounding in large inputs such as 3.0e19.
            QVERIFY2(std::abs(value - input) <= tolerance, qPrintable(QString::number(value, 'g', 17)));
        }
    }
}

void TestModbusValue::registersToBitsNeedsAKnownOrder()
{
    // In this order the first register is the low word, so 0x1234, 0x5678 gives 0x56781234.
    QCOMPARE(CE::registersToBits({0x1234, 0x5678}, kLittle), std::optional<quint64>(0x56781234));
    // A lone register keeps its bytes even in a byte-swapping order.
    QCOMPARE(CE::registersToBits({0x1234}, kBigSwap), std::optional<quint64>(0x1234));
    // Decoding is stricter than encoding: an empty or shortened order is refused even for one
    // register.
    QVERIFY(!CE::registersToBits({0x1234}, QString()));
    QVERIFY(!CE::registersToBits({0x1234}, QStringLiteral("AB CD")));
}

void TestModbusValue::functionTable()
{
    // An unknown label is never a silent register write; only the empty label defaults.
    QCOMPARE(CE::functionCodeFromLabel(QStringLiteral("03")), CE::kUnknownFunctionCode);
    // A bare code number does not count as a label, and neither does a full label with a trailing
    // space.
    QCOMPARE(CE::functionCodeFromLabel(QStringLiteral("16")), CE::kUnknownFunctionCode);
    QCOMPARE(CE::functionCodeFromLabel(QStringLiteral("06 写单寄存器 ")), CE::kUnknownFunctionCode);
    QCOMPARE(CE::functionCodeFromLabel(QString()), 6);
    QCOMPARE(CE::functionCodeFromLabel(QStringLiteral("16 写多个寄存器")), 16);
    QCOMPARE(CE::functionCodeFromLabel(QStringLiteral("01 读线圈")), 1);
    QCOMPARE(CE::functionCodeLabels({6}), QStringList{QStringLiteral("06 写单寄存器")});
    // The result follows the table's order, not the order of the codes asked for: {16, 1} gives 01
    // first. An empty list means no filter and returns all seven.
    QCOMPARE(CE::functionCodeLabels({16, 1}),
             QStringList({QStringLiteral("01 读线圈"), QStringLiteral("16 写多个寄存器")}));
    QCOMPARE(CE::functionCodeLabels({}).size(), 7);

    // Kind 1 is a read, kind 2 a write and kind 0 an unknown code. Reads have a quantity limit and
    // no data types.
    const CE::FunctionCodeInfo read = CE::functionCodeInfo(3);
    QCOMPARE(read.kind, 1);
    QCOMPARE(read.maxQuantity, 125);
    QVERIFY(read.dataTypes.isEmpty());
    QCOMPARE(CE::functionCodeInfo(1).maxQuantity, 2000);
    QCOMPARE(CE::functionCodeInfo(5).kind, 2);
    // Function 6 writes one register, so it offers just the two 16-bit types, while 16 offers them
    // all.
    QCOMPARE(CE::functionCodeInfo(6).dataTypes, QStringList({QStringLiteral("uint16"), QStringLiteral("int16")}));
    QCOMPARE(CE::functionCodeInfo(16).dataTypes, CE::modbusDataTypeNames());
    const CE::FunctionCodeInfo unknown = CE::functionCodeInfo(15);
    QCOMPARE(unknown.kind, 0);
    QCOMPARE(unknown.maxQuantity, 0);
    QVERIFY(unknown.dataTypes.isEmpty());

    // The positions matter: they match the bit action numbers in the requests, 0 for set, 1 for
    // clear and 2 for toggle.
    QCOMPARE(CE::bitActionLabels(),
             QStringList({QStringLiteral("置位"), QStringLiteral("复位"), QStringLiteral("取反")}));
    QCOMPARE(CE::registerOrderLabels(), QStringList({kBig, kLittle, kBigSwap, kLittleSwap}));
    QVERIFY(CE::findRegisterOrder(kLittle)->wordSwap);
    QVERIFY(!CE::findRegisterOrder(kLittle)->byteSwap);
}

void TestModbusValue::dataTypeTable()
{
    QCOMPARE(CE::modbusDataTypeNames(),
             QStringList({"uint16", "int16", "uint32", "int32", "float32", "uint64", "int64", "float64"}));
    // The count is in 16-bit registers, so 32-bit types take 2 and 64-bit types 4. Zero marks an
    // unknown name, and names are case-sensitive.
    QCOMPARE(CE::modbusRegisterCount(QStringLiteral("float32")), 2);
    QCOMPARE(CE::modbusRegisterCount(QStringLiteral("int64")), 4);
    QCOMPARE(CE::modbusRegisterCount(QStringLiteral("bool")), 0);
    QCOMPARE(CE::modbusRegisterCount(QStringLiteral("Float32")), 0);
    QVERIFY(CE::isMultiRegisterType(QStringLiteral("uint32")));
    QVERIFY(!CE::isMultiRegisterType(QStringLiteral("int16")));
    QVERIFY(!CE::isMultiRegisterType(QStringLiteral("bool")));
    QVERIFY(!CE::modbusTypeRange(QStringLiteral("bool")));
    // The largest doubles below 2^64 and 2^63, not 2^64 − 1 and 2^63 − 1.
    QCOMPARE(CE::modbusTypeRange(QStringLiteral("uint64"))->second, 18446744073709549568.0);
    QCOMPARE(CE::modbusTypeRange(QStringLiteral("int64"))->second, 9223372036854774784.0);
    // The minimum -2^63 is a power of two and so exact as a double, unlike the maximum.
    QCOMPARE(CE::modbusTypeRange(QStringLiteral("int64"))->first, -9223372036854775808.0);
    // The upper limit is the largest double that still rounds to a finite float, not the largest
    // float itself. It agrees with the accepted row in encodes_data.
    QCOMPARE(CE::modbusTypeRange(QStringLiteral("float32"))->second, 3.4028235677973362e38);
    QCOMPARE(CE::modbusTypeRange(QStringLiteral("int16"))->first, -32768.0);
}

void TestModbusValue::functionFitsPoint_data()
{
    QTest::addColumn<QString>("area");
    // A bit of -1 means the point is a whole coil or register.
    QTest::addColumn<int>("bit");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("function");
    QTest::addColumn<bool>("fits");

    QTest::newRow("5 on a coil") << "co" << -1 << "bool" << 5 << true;
    QTest::newRow("5 on a register") << "hr" << -1 << "uint16" << 5 << false;
    // Function 15 isn't in the function table, so it fits no point, not even a coil.
    QTest::newRow("15 on a coil") << "co" << -1 << "bool" << 15 << false;
    QTest::newRow("6 on uint16") << "hr" << -1 << "uint16" << 6 << true;
    // A float32 takes two registers and function 6 writes one, so such a point needs 16.
    QTest::newRow("6 on float32") << "hr" << -1 << "float32" << 6 << false;
    QTest::newRow("16 on float32") << "hr" << -1 << "float32" << 16 << true;
    QTest::newRow("16 on bool") << "hr" << -1 << "bool" << 16 << false;
    // A single bit of a holding register goes through function 6, for bits 0 to 15. Bit 16 is out
    // of range, and 16 is refused for a bit.
    QTest::newRow("6 on bit 3") << "hr" << 3 << "bool" << 6 << true;
    QTest::newRow("6 on bit 16") << "hr" << 16 << "bool" << 6 << false;
    QTest::newRow("16 on bit 3") << "hr" << 3 << "bool" << 16 << false;
    // Input registers and discrete inputs are read-only in Modbus, so no write function fits them.
    QTest::newRow("6 on an input register") << "ir" << -1 << "uint16" << 6 << false;
    QTest::newRow("16 on a discrete input") << "di" << -1 << "uint16" << 16 << false;
}

void TestModbusValue::functionFitsPoint()
{
    QFETCH(QString, area);
    QFETCH(int, bit);
    QFETCH(QString, type);
    QFETCH(int, function);
    QFETCH(bool, fits);
    QCOMPARE(CE::modbusFunctionFitsPoint(area, bit, type, function), fits);
}

// Needs no GUI, so it runs without a display. The moc include below is required because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestModbusValue)
#include "tst_modbusvalue.moc"
