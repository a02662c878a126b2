// Converting bound values with their expression, and the shared number, bool and
// text conversions and display formats.
#include "core/binding/valueconversion.h"
#include "bindingtestkit.h"

#include <QJsonValue>
#include <QTest>
#include <cmath>
#include <limits>

using namespace vtl;
using bindingtest::D;
using bindingtest::I;
using bindingtest::S;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The first value that a qint64 cannot hold; rows use it to tell unsigned handling from a wrapped
// sign.
const quint64 kTwo63 = quint64(1) << 63;
// An invalid variant, which the rows use for "no value expected".
const QVariant kNone;

QVariant U(quint64 v) { return QVariant(v); }

// Turns an empty optional into an invalid variant and keeps the type of a filled one, so
// compareExactly can serve the functions that return optionals and still tell an int from a
// qint64.
template <typename T>
QVariant fromOptional(const std::optional<T> &v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}

// Type and value alike; NaN equals NaN, and the sign of a zero counts.
void compareExactly(const QVariant &actual, const QVariant &expected)
{
    // A failing QCOMPARE returns from this helper only, not from the test slot. The slots
    // therefore call it as their last statement.
    QCOMPARE(actual.isValid(), expected.isValid());
    if (!expected.isValid())
        return;
    // Needed because comparing variants converts between number types: int 5 and double 5.0 would
    // count as equal.
    QCOMPARE(actual.metaType(), expected.metaType());
    if (expected.typeId() == QMetaType::Double) {
        const double a = actual.toDouble();
        const double e = expected.toDouble();
        // NaN leaves early, so its sign is not compared and the text "-nan" may give either one.
        if (std::isnan(e)) {
            QVERIFY(std::isnan(a));
            return;
        }
        QCOMPARE(a, e);
        // 0.0 and -0.0 compare equal, so only the sign bit tells them apart.
        QCOMPARE(std::signbit(a), std::signbit(e));
        return;
    }
    QCOMPARE(actual, expected);
}

} // namespace

// The rows go from whole bindings to single conversions: first a value with its expression, then
// the display formats, then the readers for text, integers, periods and booleans. Expected
// variants carry their type, so a row also fixes which number type comes out.
class TestValueConversion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jsonWholeInt_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected"); // -1 here: no number
        QTest::addColumn<bool>("valid");
        QTest::newRow("whole") << QJsonValue(4) << 4 << true;
        QTest::newRow("negative zero") << QJsonValue(-0.0) << 0 << true;
        QTest::newRow("int maximum") << QJsonValue(2147483647.0) << 2147483647 << true;
        // Written as a difference because 2147483648 does not fit an int, so its negation would
        // not be an int literal either.
        QTest::newRow("int minimum") << QJsonValue(-2147483648.0) << int(-2147483647 - 1) << true;
        QTest::newRow("one above") << QJsonValue(2147483648.0) << -1 << false;
        QTest::newRow("one below") << QJsonValue(-2147483649.0) << -1 << false;
        QTest::newRow("fraction") << QJsonValue(2.5) << -1 << false;
        QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity()) << -1 << false;
        QTest::newRow("NaN") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << -1 << false;
        QTest::newRow("text") << QJsonValue("4") << -1 << false;
        QTest::newRow("bool") << QJsonValue(true) << -1 << false;
        QTest::newRow("null") << QJsonValue() << -1 << false;
    }

    void jsonWholeInt()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        QFETCH(bool, valid);
        // The qualifier is needed: inside the class the plain name finds the test slot, which
        // hides the function. The same holds for textToNumber below.
        const std::optional<int> read = vtl::jsonWholeInt(value);
        QCOMPARE(read.has_value(), valid);
        if (valid)
            QCOMPARE(*read, expected);
    }

    void convertsWithTheExpression_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<QVariant>("expected");
        // Text that reads as a number is calculated like one. The expected value uses the same
        // multiplication, so it carries the same rounding.
        QTest::newRow("text scaled") << "value * 0.1" << S("253") << D(253.0 * 0.1);
        QTest::newRow("double scaled alike") << "value * 0.1" << D(253.0) << D(253.0 * 0.1);
        QTest::newRow("non-number text") << "value * 0.1" << S("abc") << kNone;
        // Without an expression the raw value is passed on untouched; with one, text that is no
        // number gives no value.
        QTest::newRow("no expression keeps text") << "" << S("abc") << S("abc");
        QTest::newRow("blank expression keeps text") << "  " << S("abc") << S("abc");
        // True counts as the integer 1, so the sum is 2 and stays an integer.
        QTest::newRow("bool goes in as it is") << "value + 1" << QVariant(true) << I(2);
        QTest::newRow("int stays integer") << "value + 1" << QVariant(5) << I(6);
        // Doubles of this size lie 2048 apart, so 2^63 + 1 rounds to 2^63. A detour through a
        // signed integer would make it negative.
        QTest::newRow("unsigned above 2^63 stays positive") << "value" << U(kTwo63 + 1) << D(9223372036854775808.0);
        // The word nan gives no value, whereas inf in the next row is let into the calculation.
        QTest::newRow("nan word gives no value") << "value * 2" << S(" nan ") << kNone;
        QTest::newRow("inf word compares") << "value > 0" << S("inf") << QVariant(true);
        QTest::newRow("invalid raw passes") << "value + 1" << kNone << kNone;
        // This call passes nothing that could resolve T['a'], so the whole expression has no
        // value.
        QTest::newRow("reference without lookup") << "T['a'] + value" << QVariant(5) << kNone;
        // As in Python, "or" returns the operand itself: 0 counts as false, so the result is the
        // integer 5 and not true.
        QTest::newRow("or passes operands") << "value or 5" << QVariant(0) << I(5);
        QTest::newRow("float goes in as double") << "value" << QVariant(3.5f) << D(3.5);
        // A short is not among the accepted number types and is not widened, unlike int and float
        // above.
        QTest::newRow("short is not a number type") << "value + 1" << QVariant::fromValue(short(3)) << kNone;
        QTest::newRow("syntax error") << "value +" << QVariant(1) << kNone;
        // Gives no value rather than infinity.
        QTest::newRow("division by zero") << "value / 0" << QVariant(1) << kNone;
    }

    void convertsWithTheExpression()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, raw);
        QFETCH(QVariant, expected);
        compareExactly(convertBindingValue(expression, raw), expected);
    }

    void numericValue_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("text without expression") << "" << S("12") << D(12.0);
        // Callers of this function get a double in any case, so a comparison becomes 1.0 or 0.0.
        QTest::newRow("bool result true") << "value > 5" << QVariant(7) << D(1.0);
        QTest::newRow("bool result false") << "value > 5" << QVariant(3) << D(0.0);
        QTest::newRow("integer result") << "value - 1" << S("10") << D(9.0);
        QTest::newRow("non-number") << "" << S("abc") << kNone;
        QTest::newRow("infinite raw") << "" << S("inf") << kNone;
        // convertBindingValue yields true for this same input. Here an infinite raw value is
        // refused even though the result would be finite.
        QTest::newRow("infinite raw with expression") << "value > 0" << S("inf") << kNone;
        QTest::newRow("invalid result") << "value / 0" << QVariant(1) << kNone;
    }

    void numericValue()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, raw);
        QFETCH(QVariant, expected);
        compareExactly(fromOptional(bindingNumericValue(expression, raw)), expected);
    }

    void valueForWidget_data()
    {
        QTest::addColumn<QString>("widgetType");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        // The spin box gets its number back although hex is asked for, so the format depends on
        // the widget type as well as on the property.
        QTest::newRow("spin box unchanged") << "SpinBox" << "value" << kDisplayFormatHex << "自动" << D(25.3) << D(25.3);
        // The fraction is cut before formatting: 25.3 becomes 25, which is 0x19.
        QTest::newRow("label hex") << "Label" << "text" << kDisplayFormatHex << "自动" << D(25.3) << S("0x19");
        // The sign stands in front of the prefix, and the two-digit padding counts the digits
        // only.
        QTest::newRow("label hex negative") << "Label" << "text" << kDisplayFormatHex << "自动" << I(-5) << S("-0x05");
        QTest::newRow("other property unchanged") << "Label" << "checked" << kDisplayFormatHex << "自动" << I(5) << I(5);
        // Once decimals are applied the result is text and no longer a number.
        QTest::newRow("value property decimals") << "ProgressBar" << "value" << kDisplayFormatAuto << "2" << D(3.14159) << S("3.14");
    }

    void valueForWidget()
    {
        QFETCH(QString, widgetType);
        QFETCH(QString, property);
        QFETCH(QString, format);
        QFETCH(QString, decimals);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        compareExactly(bindingValueForWidget(widgetType, property, format, decimals, value), expected);
    }

    void displayFormats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<QVariant>("expected");
        const QString hex = kDisplayFormatHex, bin = kDisplayFormatBinary, dec = kDisplayFormatDecimal;
        QTest::newRow("bin pads to 8") << I(5) << bin << "自动" << S("0b00000101");
        // 300 needs nine binary digits; the padding to eight is a minimum and cuts nothing.
        QTest::newRow("bin longer") << I(300) << bin << "自动" << S("0b100101100");
        // Cut towards zero, so -3.9 gives -3 and not -4.
        QTest::newRow("decimal truncates") << D(-3.9) << dec << "自动" << S("-3");
        QTest::newRow("decimal of text") << S(" 12.7 ") << dec << "自动" << S("12");
        QTest::newRow("hex upper case") << I(255) << hex << "自动" << S("0xFF");
        QTest::newRow("hex of zero") << I(0) << hex << "自动" << S("0x00");
        // -0.5 is cut to zero, and no minus sign may remain.
        QTest::newRow("small negative double") << D(-0.5) << hex << "自动" << S("0x00");
        QTest::newRow("hex of bool") << QVariant(true) << hex << "自动" << S("0x01");
        QTest::newRow("hex ignores decimals") << I(42) << hex << "2" << S("0x2A");
        QTest::newRow("unsigned max") << U(std::numeric_limits<quint64>::max()) << hex << "自动" << S("0xFFFFFFFFFFFFFFFF");
        // Printed from the unsigned value itself: a double would lose the 5, and a qint64 would
        // turn it negative.
        QTest::newRow("unsigned above 2^63") << U(kTwo63 + 5) << dec << "自动" << S("9223372036854775813");
        // The magnitude 2^63 does not exist as a positive qint64, so plain negation would
        // overflow. Sign and magnitude have to be formed separately.
        QTest::newRow("smallest integer") << I(std::numeric_limits<qint64>::min()) << hex << "自动" << S("-0x8000000000000000");
        QTest::newRow("smallest integer decimal") << I(std::numeric_limits<qint64>::min()) << dec << "自动" << S("-9223372036854775808");
        // 2^63 is about 9.22e18, so this value fits no signed integer and is handed back
        // unformatted.
        QTest::newRow("too large double") << D(9.3e18) << hex << "自动" << D(9.3e18);
        QTest::newRow("nan unchanged") << S("nan") << hex << "自动" << S("nan");
        QTest::newRow("text unchanged hex") << S("abc") << hex << "自动" << S("abc");
        QTest::newRow("text unchanged bin") << S("abc") << bin << "自动" << S("abc");
        QTest::newRow("text unchanged decimal") << S("abc") << dec << "自动" << S("abc");
        QTest::newRow("text unchanged auto") << S("abc") << kDisplayFormatAuto << "2" << S("abc");
        // An unknown format name returns the number as it is, and the two decimals are not applied
        // either.
        QTest::newRow("unknown format") << I(42) << "八进制" << "2" << I(42);
        QTest::newRow("auto rounds to 15 digits") << D(0.1 + 0.2) << kDisplayFormatAuto << "自动" << D(0.3);
        // Automatic rounding concerns doubles; an integer keeps its type.
        QTest::newRow("auto keeps integers") << I(7) << kDisplayFormatAuto << "自动" << I(7);
    }

    void displayFormats()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, decimals);
        QFETCH(QVariant, expected);
        compareExactly(formatDisplayValue(value, format, decimals), expected);
    }

    void decimals_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("int64 with 2") << I(42) << "2" << S("42.00");
        QTest::newRow("int64 with 0") << I(42) << "0" << S("42");
        // 2^62 + 1 needs 63 significant bits and a double holds 53, so a conversion would end in
        // 904 instead of 905.
        QTest::newRow("int64 never through a double") << I((qint64(1) << 62) + 1) << "1" << S("4611686018427387905.0");
        QTest::newRow("uint64 max") << U(std::numeric_limits<quint64>::max()) << "2" << S("18446744073709551615.00");
        QTest::newRow("int64 with 7 goes fixed") << I(42) << "7" << S("42.0000000");
        QTest::newRow("int typed") << QVariant(42) << "2" << S("42.00");
        QTest::newRow("double") << D(3.14159) << "2" << S("3.14");
        QTest::newRow("number text") << S("2.5") << "1" << S("2.5");
        QTest::newRow("blanks around decimals") << D(3.14159) << " 2 " << S("3.14");
        // Decimals that cannot be read leave the value unformatted; they do not count as 0.
        QTest::newRow("decimals not a number") << D(3.14159) << "abc" << D(3.14159);
        // Unlike the hex format, which prints true as 0x01, decimals leave a bool alone.
        QTest::newRow("bool never formatted") << QVariant(true) << "2" << QVariant(true);
        QTest::newRow("non-number text") << S("abc") << "1" << S("abc");
        QTest::newRow("infinite unchanged") << D(kInf) << "2" << D(kInf);
        QTest::newRow("empty means auto") << D(0.1 + 0.2) << "" << D(0.3);
        // The same number as text is not rounded, as automatic formatting does not parse strings.
        QTest::newRow("auto keeps text") << S("0.30000000000000004") << "自动" << S("0.30000000000000004");
        // 0.1f widens to 0.10000000149011612, and fifteen significant digits of that are kept.
        QTest::newRow("auto float") << QVariant(0.1f) << "自动" << D(0.100000001490116);
        // A negative count acts like 0. The value is rounded here, so 3.6 gives 4, while the
        // decimal display format would cut it to 3.
        QTest::newRow("negative count prints none") << D(3.6) << "-1" << S("4");
        // A count this large would build a text of two billion characters, so the value comes back
        // unchanged.
        QTest::newRow("huge count refused") << D(3.14159) << "2000000000" << D(3.14159);
    }

    void decimals()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, decimals);
        QFETCH(QVariant, expected);
        compareExactly(formatNumberValue(value, decimals), expected);
    }

    void padsWithZeros()
    {
        QCOMPARE(padLeftWithZeros(QStringLiteral("5"), 3), QStringLiteral("005"));
        // The width is a minimum; longer text is not shortened.
        QCOMPARE(padLeftWithZeros(QStringLiteral("1234"), 2), QStringLiteral("1234"));
        QCOMPARE(padLeftWithZeros(QString(), 2), QStringLiteral("00"));
    }

    void valueText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("invalid") << kNone << "None";
        QTest::newRow("null") << QVariant::fromValue(nullptr) << "None";
        QTest::newRow("true") << QVariant(true) << "True";
        QTest::newRow("false") << QVariant(false) << "False";
        QTest::newRow("whole double") << D(5.0) << "5.0";
        QTest::newRow("negative whole") << D(-3.0) << "-3.0";
        // The sign of a zero is dropped in the text.
        QTest::newRow("negative zero") << D(-0.0) << "0.0";
        QTest::newRow("nan") << D(kNaN) << "nan";
        QTest::newRow("minus infinity") << D(-kInf) << "-inf";
        QTest::newRow("infinity") << D(kInf) << "inf";
        QTest::newRow("tenth") << D(0.1) << "0.1";
        QTest::newRow("25.3") << D(25.3) << "25.3";
        // The largest double below 1e16, where neighbours are 2 apart. It is still written out in
        // full; from 1e16 on the exponent form is used.
        QTest::newRow("below 1e16") << D(9999999999999998.0) << "9999999999999998.0";
        QTest::newRow("1e16") << D(1e16) << "1e+16";
        QTest::newRow("float") << QVariant(0.5f) << "0.5";
        // Containers become compact JSON with sorted keys. Values inside follow JSON, so a bool in
        // a list is true and not True as on its own.
        QTest::newRow("map") << QVariant(QVariantMap{{"b", 1}, {"a", QVariantList{1, "x"}}}) << "{\"a\":[1,\"x\"],\"b\":1}";
        QTest::newRow("list") << QVariant(QVariantList{1, 2.5, true}) << "[1,2.5,true]";
        QTest::newRow("int") << QVariant(5) << "5";
        QTest::newRow("unsigned max") << U(std::numeric_limits<quint64>::max()) << "18446744073709551615";
        QTest::newRow("text") << S("abc") << "abc";
    }

    void valueText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(valueToText(value), expected);
    }

    void textToNumber_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("Infinity with blanks") << S("  Infinity ") << D(kInf);
        QTest::newRow("-INF") << S("-INF") << D(-kInf);
        QTest::newRow("-infinity") << S("-infinity") << D(-kInf);
        QTest::newRow("+inf") << S("+inf") << D(kInf);
        QTest::newRow("NaN") << S("NaN") << D(kNaN);
        // The sign in front of nan is accepted but has no effect on the comparison.
        QTest::newRow("-nan") << S("-nan") << D(kNaN);
        QTest::newRow("number text") << S(" 25.3 ") << D(25.3);
        QTest::newRow("exponent") << S("1E3") << D(1000.0);
        QTest::newRow("bool") << QVariant(true) << D(1.0);
        // The literal itself rounds to 2^64, the nearest double, and so does the converted value.
        QTest::newRow("uint64 max") << U(std::numeric_limits<quint64>::max()) << D(18446744073709551615.0);
        QTest::newRow("float") << QVariant(0.5f) << D(0.5);
        QTest::newRow("empty") << S("") << kNone;
        QTest::newRow("blank") << S("  ") << kNone;
        QTest::newRow("word") << S("abc") << kNone;
        QTest::newRow("group separator") << S("1,000") << kNone;
        QTest::newRow("hex text") << S("0x10") << kNone;
        // Beyond the range of a double, a written number gives no value; infinity comes only from
        // the words for it.
        QTest::newRow("out of range") << S("1e400") << kNone;
        // Bytes are not taken as text, even when they hold digits.
        QTest::newRow("bytes") << QVariant(QByteArray("12")) << kNone;
        QTest::newRow("invalid") << kNone << kNone;
    }

    void textToNumber()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        compareExactly(fromOptional(vtl::textToNumber(value)), expected);
    }

    void int64_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("bool") << QVariant(true) << I(1);
        QTest::newRow("int64 max") << I(std::numeric_limits<qint64>::max()) << I(std::numeric_limits<qint64>::max());
        // Bits are kept, not the value: 2^63 + 5 becomes the smallest qint64 plus 5. Callers that
        // need the amount must look at the unsigned type first.
        QTest::newRow("unsigned wraps") << U(kTwo63 + 5) << I(std::numeric_limits<qint64>::min() + 5);
        QTest::newRow("double truncates") << D(-2.9) << I(-2);
        QTest::newRow("float truncates") << QVariant(2.5f) << I(2);
        QTest::newRow("just below the limit") << D(9.19e18) << I(9190000000000000000LL);
        // Still below 2^63, yet refused: doubles are cut off between 9.19e18 and 9.2e18, a little
        // before the true edge. Integers and text use the full range.
        QTest::newRow("at the limit") << D(9.2e18) << kNone;
        QTest::newRow("far beyond") << D(1e300) << kNone;
        QTest::newRow("below the negative limit") << D(-9.3e18) << kNone;
        QTest::newRow("nan") << D(kNaN) << kNone;
        QTest::newRow("infinity") << D(kInf) << kNone;
        QTest::newRow("text") << S(" 42 ") << I(42);
        // Read as an integer and not through a double, which would round it up to 2^63 and out of
        // range.
        QTest::newRow("text max") << S("9223372036854775807") << I(std::numeric_limits<qint64>::max());
        QTest::newRow("text beyond") << S("9223372036854775808") << kNone;
        // A double loses its fraction without complaint, but text with a fraction is refused.
        QTest::newRow("text fraction") << S("12.5") << kNone;
        QTest::newRow("list") << QVariant(QVariantList{1}) << kNone;
    }

    void int64()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        compareExactly(fromOptional(variantToInt64(value)), expected);
    }

    void int32_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("max") << I(2147483647) << QVariant(2147483647);
        QTest::newRow("min") << S("-2147483648") << QVariant(int(-2147483647 - 1));
        QTest::newRow("above") << I(2147483648LL) << kNone;
        QTest::newRow("below") << S("-2147483649") << kNone;
        // The wrapped value lies near the smallest qint64, far below the int range, so the wrap
        // cannot produce a plausible int.
        QTest::newRow("unsigned wrapped stays out") << U(kTwo63 + 5) << kNone;
    }

    void int32()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        compareExactly(fromOptional(variantToInt32(value)), expected);
    }

    void periodMs_data()
    {
        // A period is a whole number from 0 to 60000, returned as int whatever number type came
        // in. Bool and text are refused here although variantToInt64 accepts both.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("60000") << QVariant(60000) << QVariant(60000);
        QTest::newRow("0") << QVariant(0) << QVariant(0);
        QTest::newRow("whole double") << D(100.0) << QVariant(100);
        QTest::newRow("unsigned") << U(500) << QVariant(500);
        QTest::newRow("float") << QVariant(250.0f) << QVariant(250);
        QTest::newRow("fraction") << D(60000.5) << kNone;
        QTest::newRow("negative") << QVariant(-1) << kNone;
        QTest::newRow("above") << QVariant(60001) << kNone;
        QTest::newRow("bool") << QVariant(true) << kNone;
        QTest::newRow("text") << S("100") << kNone;
        QTest::newRow("nan") << D(kNaN) << kNone;
    }

    void periodMs()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        compareExactly(fromOptional(variantToPeriodMs(value)), expected);
    }

    void toBool_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("YES with blanks") << S("  YES ") << QVariant(true);
        QTest::newRow("On") << S("On") << QVariant(true);
        QTest::newRow("Off") << S("Off") << QVariant(false);
        QTest::newRow("text 0") << S("0") << QVariant(false);
        // Text that is none of the known words is read as a number, and anything but zero is true.
        QTest::newRow("text 2.5") << S("2.5") << QVariant(true);
        QTest::newRow("maybe") << S("maybe") << kNone;
        QTest::newRow("nan") << D(kNaN) << kNone;
        // textToNumber reads this as infinity, but an infinite number is neither true nor false
        // here.
        QTest::newRow("inf text") << S("inf") << kNone;
        QTest::newRow("zero") << QVariant(0) << QVariant(false);
        QTest::newRow("bool") << QVariant(true) << QVariant(true);
        QTest::newRow("map") << QVariant(QVariantMap{}) << kNone;
    }

    void toBool()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        compareExactly(fromOptional(variantToBool(value)), expected);
    }

    void onOffValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("off");
        QTest::addColumn<QVariant>("expected");
        // Compared as numbers, since the text of this double is "1.0" and would not equal "1".
        QTest::newRow("1.0 against 1") << D(1.0) << "1" << "0" << QVariant(true);
        // A number that matches neither side is off, not undecided, when the on value is numeric.
        QTest::newRow("2 against 1") << QVariant(2) << "1" << "0" << QVariant(false);
        QTest::newRow("on text") << S("ON") << "ON" << "OFF" << QVariant(true);
        QTest::newRow("off text trimmed") << S(" OFF ") << "ON" << "OFF" << QVariant(false);
        QTest::newRow("custom words") << S("open") << "open" << "closed" << QVariant(true);
        // Matches because a bool turns into the text "True" before it is compared.
        QTest::newRow("bool text") << QVariant(true) << "True" << "False" << QVariant(true);
        // Neither custom word fits, so the general words of variantToBool decide.
        QTest::newRow("falls back to bool words") << S("yes") << "open" << "closed" << QVariant(true);
        QTest::newRow("nothing fits") << S("maybe") << "open" << "closed" << kNone;
        // The value is trimmed but the on text is not, so the texts differ by a blank. The match
        // comes from comparing both as the number 1.
        QTest::newRow("on text not trimmed, numbers equal") << S("1") << " 1" << "0" << QVariant(true);
        QTest::newRow("zero with numeric on") << D(0.0) << "1" << "0" << QVariant(false);
    }

    void onOffValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, on);
        QFETCH(QString, off);
        QFETCH(QVariant, expected);
        compareExactly(fromOptional(boolFromOnOffValues(value, on, off)), expected);
    }
};

QTEST_GUILESS_MAIN(TestValueConversion)
#include "tst_valueconversion.moc"
