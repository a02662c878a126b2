// Evaluation of the expression language: arithmetic, literals, logic, conditionals,
// functions, references and the nesting limit.
#include "core/expr/compiledexpression.h"
#include "core/expr/expression.h"
#include "core/expr/expressionreferences.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace vtl;

namespace {

// Runs expression texts through evaluateExpression and CompiledExpression and checks what comes
// back. Each _data slot fills a table that Qt Test feeds, row by row, to the slot of the same
// name. In the main table a row holds the text, the input value, a flag for the lookup and the
// expected result, with an invalid QVariant for failure of either kind, syntax or run time.
// Further slots record which points a conditional reads and probe the nesting limit from both
// sides.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// These helpers pin the stored type. evaluates() compares metatypes, so I(3) does not match a
// result of 3.0, nor D(3.0) an integer 3.
QVariant I(qint64 v) { return QVariant(v); }
QVariant D(double v) { return QVariant(v); }
QVariant B(bool v) { return QVariant(v); }
const QVariant kInvalid;

// Points for rows that run with a lookup: "n" has no value, "s" holds text.
QVariant testPoint(const QString &name)
{
    // A plain int, not a qint64. Rows such as T [ 'x' ] + 1 expect I(6), so the evaluator has to
    // widen what a lookup returns.
    if (name == QLatin1String("x"))
        return 5;
    if (name == QLatin1String("hb"))
        return 99;
    if (name == QLatin1String("it's"))
        return 7;
    // A keyword inside the quotes is an ordinary name: T['if'] + 1 gives 2.
    if (name == QLatin1String("if"))
        return 1;
    if (name == QLatin1String("on"))
        return true;
    if (name == QLatin1String("r"))
        return 2.5;
    // Looks numeric on purpose: the text "12" must not be converted to a number.
    if (name == QLatin1String("s"))
        return QStringLiteral("12");
    // An invalid QVariant is how a lookup says that a point has no value; "n" and "a" end up here.
    return QVariant();
}

QString repeated(const char *unit, int count)
{
    return QString::fromLatin1(unit).repeated(count);
}

} // namespace

class TestExpression : public QObject
{
    Q_OBJECT

private:
    // The text doubles as the row's tag. It goes through "%s" because expressions like 7 % -3
    // would otherwise be read as format directives. The input defaults to 0, since without a
    // lookup an invalid input fails even 1 + 2.
    static void row(const char *text, const QVariant &expected, const QVariant &value = I(0))
    {
        QTest::addRow("%s", text) << QString::fromUtf8(text) << value << false << expected;
    }
    // The prefix keeps tags apart where a text such as 0 or 5 stands in both kinds of row with
    // different results.
    static void lookupRow(const char *text, const QVariant &expected, const QVariant &value = QVariant())
    {
        QTest::addRow("lookup: %s", text) << QString::fromUtf8(text) << value << true << expected;
    }

private Q_SLOTS:
    void evaluates_data()
    {
        // Names and types here must match the QFETCH calls in evaluates(), and their order the <<
        // chains in row() and lookupRow().
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("withLookup");
        QTest::addColumn<QVariant>("expected");

        // Whole text, blanks, syntax.
        row("  1 + 2  ", I(3));
        row("", kInvalid);
        row(" \t ", kInvalid);
        row("1 +", kInvalid);
        row("1 2", kInvalid);
        row("(1", kInvalid);
        row("()", kInvalid);
        row("1 && 2", kInvalid);
        row("1 || 2", kInvalid);
        row("1 <> 2", kInvalid);
        row("1 = 1", kInvalid);
        // No decrement operator: the second minus is a sign, so this is 1 - (-2) = 3.
        row("1 -- 2", I(3));
        row("1 / 0 +", kInvalid); // a run-time fault does not hide a syntax error

        // Arithmetic and floor semantics.
        row("7 / 2", D(3.5));
        // Division gives a real even when it comes out even; // is the operator that keeps
        // integers.
        row("6 / 3", D(2.0));
        row("7 // 2", I(3));
        // The quotient is floored, not cut off: -3.5 goes to -4, where C++ integer division would
        // give -3.
        row("-7 // 2", I(-4));
        row("-7 % 3", I(2));
        // The remainder takes the divisor's sign: 7 / -3 floors to -3, and 7 - (-3 * -3) = -2.
        row("7 % -3", I(-2));
        row("-6 % 3", I(0));
        row("7.5 // 2", D(3.0));
        // The same rule for reals: -3.75 floors to -4, and -7.5 + 8 = 0.5.
        row("-7.5 % 2", D(0.5));
        row("7.5 % -2", D(-0.5));
        row("-7.5 // 2", D(-4.0));
        row("1 / 0", kInvalid);
        row("1 // 0", kInvalid);
        row("1 % 0", kInvalid);
        row("0.0 / 0", kInvalid);
        row("1 % -0.0", kInvalid);
        // The quotient would be 2^63, one more than kMax. The lowest integer is spelled as a
        // subtraction because 9223372036854775808 does not fit as a literal.
        row("(-9223372036854775807 - 1) // -1", kInvalid);
        // The remainder fits although the quotient does not. C++ leaves % undefined for this pair,
        // so it cannot simply be passed on to that operator.
        row("(-9223372036854775807 - 1) % -1", I(0));
        // Integer overflow is a failure; it neither wraps round nor turns into a real.
        row("9223372036854775807 + 1", kInvalid);
        row("-9223372036854775807 - 2", kInvalid);
        row("4611686018427387904 * 2", kInvalid);
        // The largest integer whose square fits: 3037000500 squared is already above kMax.
        row("3037000499 * 3037000499", I(9223372030926249001LL));
        row("1 + 2.5", D(3.5));
        row("1 + 2 * 3", I(7));
        row("(1 + 2) * 3", I(9));
        row("10 - 2 - 3", I(5));
        row("2 * -3", I(-6));

        // Powers.
        row("2 ** 62", I(4611686018427387904LL));
        row("2 ** 63", kInvalid);
        // Fits although 2 ** 63 does not, as the integer range reaches one further below zero.
        row("(-2) ** 63", I(kMin));
        row("3 ** 0", I(1));
        row("2 ** -1", D(0.5));
        row("0 ** -1", kInvalid);
        row("0 ** 0", I(1));
        row("(-8) ** 0.5", kInvalid);
        row("(-8) ** 2.0", D(64.0));
        // The power binds tighter than a minus on its left: -(2 ** 2) = -4.
        row("-2 ** 2", I(-4));
        // Groups from the right: 2 ** 9 = 512. From the left it would be 8 ** 2 = 64.
        row("2 ** 3 ** 2", I(512));
        row("-2 ** -1", D(-0.5));
        row("10.0 ** 400", kInvalid);
        // Overflow in a power fails at once, even inside a comparison, whereas 1e308 * 10 may go
        // on as infinity.
        row("1e308 ** 2 > 0", kInvalid);

        // Shifts and bits.
        row("1 << 63", kInvalid);
        row("-1 << 63", I(kMin));
        row("1 << 62", I(4611686018427387904LL));
        // Zero shifts by any tested distance without overflow, though C++ leaves a 64-bit shift by
        // 100 undefined.
        row("0 << 100", I(0));
        row("1 << 64", kInvalid);
        row("1 << -1", kInvalid);
        row("-8 >> 1", I(-4));
        row("5 >> 100", I(0));
        // Distances past the word width act like repeated floor halving, which settles at -1 for
        // negative numbers and at 0 for the others.
        row("-5 >> 100", I(-1));
        row("1 >> -1", kInvalid);
        row("1.0 << 1", kInvalid);
        row("1 & 1.0", kInvalid);
        row("~1.5", kInvalid);
        row("~5", I(-6));
        // & comes before ^, and ^ before |: 3 & 4 = 0, 2 ^ 0 = 2, 1 | 2 = 3.
        row("1 | 2 ^ 3 & 4", I(3));
        row("1 << 2 + 1", I(8));
        row("True + True", I(2));
        row("True & False", B(false));
        row("True ^ True", B(false));
        // Bit operators keep bool when both sides are bool; one integer operand makes the result
        // an integer.
        row("True | 2", I(3));
        row("~True", I(-2));
        row("-True", I(-1));
        row("+True", I(1));
        row("- - 5", I(5));
        // The negated value would be 2^63, out of range. The same holds for abs below.
        row("-(-9223372036854775807 - 1)", kInvalid);
        row("abs(-9223372036854775807 - 1)", kInvalid);

        // Comparisons.
        row("1 < 2 < 3", B(true));
        row("3 > 2 > 2", B(false));
        // A chain compares neighbours: 3 >= 2 and 2 >= 2. Grouped from the left, True >= 2 would
        // be false.
        row("3 >= 2 >= 2", B(true));
        row("1 == 1.0", B(true));
        row("1 != 1.0", B(false));
        // 2^53 + 1 has no exact double and would round to 2^53, so converting the integer first
        // would wrongly report equality. Mixed comparisons must be exact.
        row("(2 ** 53 + 1) == 2.0 ** 53", B(false));
        row("(2 ** 53 + 1) > 2.0 ** 53", B(true));
        // As a double, kMax rounds up to 2^63 and the two sides would look equal.
        row("9223372036854775807 < 2.0 ** 63", B(true));
        row("True == 1", B(true));
        // Also a chain: 1 < 2 holds, but 2 == True compares 2 with 1.
        row("1 < 2 == True", B(false));
        row("0.0 / 0 == 0", kInvalid);
        row("1e308 * 10 > 1e308", B(true));
        row("1 > 2 < 1 / 0", B(false)); // decided before the Error
        row("1 / 0 < 1 > 2", kInvalid);
        // The first link is true and decides nothing, so the faulty operand is needed and the
        // whole fails.
        row("1 < 2 < 1 / 0", kInvalid);

        // Logic without a lookup: operands pass through.
        row("0 or 5", I(5));
        row("0 and 5", I(0));
        // The result is the operand that decided, not a bool, as long as there is no lookup.
        row("2 and 5", I(5));
        row("2.5 or 0", D(2.5));
        row("0 and 1 / 0", I(0));
        row("1 / 0 or 1", kInvalid);
        row("not 0", B(true));
        row("not 2.5", B(false));
        row("not not 3", B(true));
        // not binds looser than ==. The other grouping, (not 1) == 2, would be false.
        row("not 1 == 2", B(true));
        row("not 1 / 0", kInvalid);
        row("1 or2", kInvalid);
        row("notvalue", kInvalid);

        // Logic with a lookup: three-valued.
        lookupRow("0 or 5", B(true));
        lookupRow("0 and 5", B(false));
        lookupRow("0 or 0.0", B(false));
        // A missing operand does not matter once the other side settles the answer; in the next
        // row it does, and the result stays missing.
        lookupRow("T['n'] or True", B(true));
        lookupRow("T['n'] or False", kInvalid);
        lookupRow("T['n'] and False", B(false));
        lookupRow("T['n'] and True", kInvalid);
        lookupRow("True or 1 / 0", B(true));
        // An error on the left is not covered by True on the right, unlike the missing value in
        // T['n'] or True.
        lookupRow("1 / 0 or True", kInvalid);
        lookupRow("(T['n'] < 1 < 1 / 0) or True", B(true)); // Null decided first
        lookupRow("(1 < 1 / 0 < T['n']) or True", kInvalid); // Error decided first
        lookupRow("(not T['n']) or True", B(true));

        // Functions.
        row("round(2.5)", I(3));
        row("round(-2.5)", I(-3));
        // This is the largest double below 0.5. Adding 0.5 and flooring would round the sum up to
        // 1.0 and return 1.
        row("round(0.49999999999999994)", I(0));
        // 1.25 is exact in binary, hence a real tie, and ties go away from zero; rounding half to
        // even would give 1.2.
        row("round(1.25, 1)", D(1.3));
        row("round(1234, -2)", I(1200));
        row("round(1250, -2)", I(1300));
        row("round(-1250, -2)", I(-1300));
        row("round(5, 2)", I(5));
        // With a digit count the result keeps the type of the first argument; without one, as in
        // round(2.5), it is an integer.
        row("round(123.456, -1)", D(120.0));
        // 10^400 is beyond a double, so scaling by it cannot work. So many digits leave the number
        // as it is, and -400 below leaves nothing of it.
        row("round(1.5, 400)", D(1.5));
        row("round(1.5, -400)", D(0.0));
        // 10^19 does not fit in a qint64, yet the answer does: 5 is far below half of it.
        row("round(5, -19)", I(0));
        // Rounding to tens would give 9223372036854775810, above kMax.
        row("round(9223372036854775807, -1)", kInvalid);
        row("round(True)", I(1));
        row("round(1e300)", kInvalid);
        row("round(1e308 * 10)", kInvalid);
        row("round(1.5, 0.5)", kInvalid);
        row("round(1, 2, 3)", kInvalid);
        row("round()", kInvalid);
        row("max(1, 2.5)", D(2.5));
        row("min(3, 1, 2)", I(1));
        // On a tie the first argument wins and keeps its type; the next row shows the same with
        // the real first.
        row("min(1, 1.0)", I(1));
        row("max(1.0, 1)", D(1.0));
        row("max(True, 0)", B(true));
        row("max(1)", kInvalid);
        row("max(1, 1 / 0)", kInvalid);
        row("clamp(5, 0, 3)", I(3));
        row("clamp(-1, 0, 3)", I(0));
        // The value passes through unchanged, so a real bound does not turn an integer into a
        // real.
        row("clamp(2, 0, 3.5)", I(2));
        row("clamp(1, 3, 0)", kInvalid);
        row("clamp(1, 2)", kInvalid);
        row("abs(-5)", I(5));
        row("abs(-2.5)", D(2.5));
        row("abs(True)", I(1));
        row("abs (-1)", I(1));
        row("abs(1,)", kInvalid);
        row("abs", kInvalid);
        row("sqrt(4)", kInvalid);

        // Literals.
        row("0x1F", I(31));
        row("0X1f", I(31));
        row("0b1010", I(10));
        row("0o17", I(15));
        row("0x_ff", I(255));
        row("0xf_f", I(255));
        row("1_000", I(1000));
        // Leading zeros are accepted as long as all digits are zero; 012 further down is refused.
        row("00", I(0));
        row("0_0", I(0));
        row(".5", D(0.5));
        row("1.", D(1.0));
        row("1.e2", D(100.0));
        row("1e3", D(1000.0));
        row("1E-2", D(0.01));
        // Single underscores may separate digits in all three parts: 10.01e10.
        row("1_0.0_1e1_0", D(100100000000.0));
        row("0x7fffffffffffffff", I(kMax));
        row("-9223372036854775807 - 1", I(kMin));
        // A literal too large for a double becomes infinity and can still be compared.
        row("1e400 > 1e308", B(true));
        row("1e-400 == 0", B(true));
        row("012", kInvalid);
        row("0_1", kInvalid);
        row("1__0", kInvalid);
        row("1_", kInvalid);
        row("1._5", kInvalid);
        row("1e", kInvalid);
        row("1e+", kInvalid);
        row("1e_1", kInvalid);
        row(".", kInvalid);
        row("0x", kInvalid);
        row("0x_", kInvalid);
        row("0x1_", kInvalid);
        row("0x1g", kInvalid);
        row("0b102", kInvalid);
        row("0o8", kInvalid);
        row("1j", kInvalid);
        row("1.5J", kInvalid);
        row("9223372036854775808", kInvalid);
        row("0x8000000000000000", kInvalid);
        // The minus is an operator applied to 9223372036854775808, which already fails by itself.
        row("-9223372036854775808", kInvalid);
        row("１", kInvalid); // a full-width digit is not a literal

        // Conditional forms.
        row("1 if 0 else 2", I(2));
        row("1 if 3 else 2", I(1));
        row(" 1  if  0  else  2 ", I(2));
        row("\t(\n1 if 0 else 2 )", I(2));
        row("1 if 0", kInvalid);
        row("1if 0 else 2", kInvalid);
        row("1 if0 else 2", kInvalid);
        row("1 if 0 else2", kInvalid);
        row("1 if 0 else 2 3", kInvalid);
        row("1 if 0 else 2 if 0 else 3", I(3));
        // Shows that chains group to the right: 1 if 1 else (...) gives 1, while grouping from the
        // left would give 3.
        row("1 if 1 else 2 if 0 else 3", I(1));
        row("(1 if 1 else 2) if 1 else 3", I(1));
        row("abs(1 if 0 else -2)", I(2));
        row("0 or 1 if 0 else 7", I(7));
        row("ifelse(1, 2, 3)", I(2));
        row("ifelse(0, 2, 3)", I(3));
        row("ifelse (0.0, 2, ifelse(1, 4 if 0 else 5, 6))", I(5));
        row("ifelse(1 if 0 else 0, 1, 9)", I(9));
        // A fault in the branch not taken has no effect; one in the chosen branch or the condition
        // does.
        row("ifelse(0, 1 / 0, 3)", I(3));
        row("ifelse(1, 2)", kInvalid);
        row("ifelse(1, 2, 3, 4)", kInvalid);
        row("ifelse(0, 1, 2", kInvalid);
        row("1 / 0 if 1 else 0", kInvalid);
        row("1 / 0 if 0 else 4", I(4));
        row("ifelse(1 / 0, 1, 2)", kInvalid);
        row("2 if 1e308 * 10 - 1e308 * 10 else 3", I(2)); // NaN is true
        row("ifelse(value != 0, 100 / value, 0)", I(0), I(0));
        row("ifelse(value != 0, 100 / value, 0)", D(25.0), I(4));
        row("100 / value if value != 0 else 0", I(0), I(0));
        lookupRow("1 if T['n'] else 2", kInvalid);
        // A missing condition yields a missing value, not an error, so the or can still decide.
        lookupRow("(1 if T['n'] else 2) or 5", B(true));
        lookupRow("T['if'] + 1", I(2));

        // The input value.
        row("value * 0.1", D(253 * 0.1), I(253));
        row("value * 0.1", kInvalid, QVariant(QStringLiteral("253")));
        // Without a lookup the input must be valid even if the text does not mention value.
        row("1 + 2", kInvalid, QVariant());
        row("value + 1", I(6), QVariant(quint64(5)));
        // 2^63 is one above kMax, so this unsigned input becomes a real, while the 5 above becomes
        // an integer.
        row("value", D(9223372036854775808.0), QVariant(quint64(1) << 63));
        row("value", B(true), B(true));
        row("value", D(1.5), QVariant(1.5f));
        row("value", kInvalid, QVariant::fromValue(short(3)));
        row("value", kInvalid, D(std::numeric_limits<double>::infinity()));
        // An infinite input can take part in a comparison; it is refused only as the final result.
        row("value > 0", B(true), D(std::numeric_limits<double>::infinity()));
        row("value1", kInvalid);
        row("Value", kInvalid);
        lookupRow("value", kInvalid);
        lookupRow("T['x'] * 2", I(10));

        // References.
        row("T[\"x\"]", kInvalid);
        lookupRow("(T[\"hb\"] + 1) % 100", I(0));
        lookupRow("T [ 'x' ] + 1", I(6));
        lookupRow("T['it\\'s']", I(7));
        lookupRow("T[\"it's\"]", I(7));
        lookupRow("T['on'] + 1", I(2));
        lookupRow("T['r'] * 2", D(5.0));
        lookupRow("T[\"a\"] > 1", kInvalid);
        lookupRow("T[\"a\"] > 1 or True", B(true));
        lookupRow("T['s'] or True", kInvalid); // text is not a number
        lookupRow("T[\"a\\b\"]", kInvalid);
        lookupRow("T[\"\"]", kInvalid);
        lookupRow("T['x'", kInvalid);
        lookupRow("T['x]", kInvalid);
        lookupRow("T[x]", kInvalid);
        lookupRow("T", kInvalid);
        lookupRow("Tx", kInvalid);

        // Non-finite results.
        row("1e308 * 10", kInvalid);
        row("1e308 * 10 > 0", B(true));
        row("-0.0", D(-0.0));
    }

    void evaluates()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        QFETCH(bool, withLookup);
        QFETCH(QVariant, expected);
        // An empty lookup differs from one that finds nothing: it selects the logic in which and
        // and or return their operands.
        const ExpressionLookup lookup = withLookup ? ExpressionLookup(testPoint) : ExpressionLookup();
        // The compiled form gives the same as the text, row by row.
        for (const QVariant &result : {evaluateExpression(text, value, lookup),
                                       CompiledExpression(text).evaluate(value, lookup)}) {
            // Validity comes first, because type and value mean nothing for a failed result; the
            // continue then moves on to the compiled form.
            QCOMPARE(result.isValid(), expected.isValid());
            if (!expected.isValid())
                continue;
            // QVariant equality converts between numeric types, so without this check 3 would pass
            // for 3.0.
            QCOMPARE(result.metaType(), expected.metaType());
            if (expected.typeId() == QMetaType::Double) {
                const double r = result.toDouble();
                const double e = expected.toDouble();
                QCOMPARE(r, e);
                // QCOMPARE treats 0.0 and -0.0 as equal; the sign bit is what makes the -0.0 row
                // meaningful.
                QCOMPARE(std::signbit(r), std::signbit(e));
            } else {
                QCOMPARE(result, expected);
            }
        }
    }

    // Only the chosen branch of a conditional reads the points it references.
    void conditionalReadsOnlyTheChosenBranch_data()
    {
        QTest::addColumn<QString>("text");
        // Names in the order the lookup is called, repeats included.
        QTest::addColumn<QStringList>("looked");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("if, true") << QStringLiteral("T['a'] if T['t'] else T['b']")
                                  << QStringList{"t", "a"} << I(1);
        QTest::newRow("if, false") << QStringLiteral("T['a'] if T['f'] else T['b']")
                                   << QStringList{"f", "b"} << I(2);
        // Two uses of b mean two calls, so nothing is remembered between them: 2 + 2 = 4.
        QTest::newRow("ifelse") << QStringLiteral("ifelse(T['f'], T['a'], T['b'] + T['b'])")
                                << QStringList{"f", "b", "b"} << I(4);
        // With no answer for the condition, neither branch is read.
        QTest::newRow("missing condition") << QStringLiteral("T['a'] if T['n'] else T['b']")
                                           << QStringList{"n"} << kInvalid;
        QTest::newRow("nested") << QStringLiteral("(T['a'] if T['f'] else (T['b'] if T['t'] else T['c']))")
                                << QStringList{"f", "t", "b"} << I(2);
        // The contrast to conditionals: f already decides the result, yet a is still read.
        QTest::newRow("and reads both") << QStringLiteral("T['f'] and T['a']")
                                        << QStringList{"f", "a"} << B(false);
    }

    void conditionalReadsOnlyTheChosenBranch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, looked);
        QFETCH(QVariant, expected);
        QStringList calls;
        const ExpressionLookup lookup = [&calls](const QString &name) -> QVariant {
            // Recorded before answering, so names without a value are listed too.
            calls.append(name);
            if (name == QLatin1String("t"))
                return true;
            if (name == QLatin1String("f"))
                return false;
            if (name == QLatin1String("a"))
                return 1;
            if (name == QLatin1String("b"))
                return 2;
            if (name == QLatin1String("c"))
                return 3;
            return QVariant();
        };
        const QVariant result = evaluateExpression(text, QVariant(), lookup);
        QCOMPARE(calls, looked);
        QCOMPARE(result, expected);
    }

    // Runaway nesting fails as a syntax error with a message instead of exhausting the stack.
    void deepNestingIsASyntaxError_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        const int huge = 100000;
        // Taken from the parser so that the boundary rows follow a change of the limit.
        const int limit = ExpressionParser::kMaxNestingDepth;
        QTest::newRow("parentheses") << repeated("(", huge) + QStringLiteral("1") + repeated(")", huge) << false;
        // Also lacks its closing parentheses, but the depth must be reported first, as the test
        // checks the message.
        QTest::newRow("open parentheses only") << repeated("(", huge) << false;
        QTest::newRow("unary minus") << repeated("-", huge) + QStringLiteral("1") << false;
        QTest::newRow("unary mixed") << repeated("-+~", huge) + QStringLiteral("1") << false;
        QTest::newRow("not") << repeated("not ", huge) + QStringLiteral("1") << false;
        QTest::newRow("power chain") << repeated("2 ** ", huge) + QStringLiteral("1") << false;
        QTest::newRow("conditional chain") << repeated("1 if 0 else ", huge) + QStringLiteral("1") << false;
        QTest::newRow("ifelse") << repeated("ifelse(1, ", huge) + QStringLiteral("1") << false;
        QTest::newRow("every binary level per parenthesis")
            << repeated("1 | 2 ^ 3 & 4 << 5 + 6 * (", huge) + QStringLiteral("1") + repeated(")", huge) << false;
        // At a limit of 256 this makes 64 repeats, so one repeat may use up at most four levels,
        // although it stacks not, a comparison, bit and arithmetic operators, a minus and a power.
        QTest::newRow("every level at the limit")
            << repeated("not 0 < 0 | 0 ^ 0 & 0 << 0 + 0 * -0 ** (", limit / 4) + QStringLiteral("1")
                   + repeated(")", limit / 4) << true;
        QTest::newRow("abs") << repeated("abs(", huge) + QStringLiteral("1") + repeated(")", huge) << false;
        QTest::newRow("parentheses at the limit")
            << repeated("(", limit) + QStringLiteral("1") + repeated(")", limit) << true;
        QTest::newRow("parentheses over the limit")
            << repeated("(", limit + 1) + QStringLiteral("1") + repeated(")", limit + 1) << false;
        QTest::newRow("minus at the limit") << repeated("-", limit) + QStringLiteral("1") << true;
        QTest::newRow("minus over the limit") << repeated("-", limit + 1) + QStringLiteral("1") << false;
        // Operators side by side are not nesting: 100,001 terms must parse and evaluate.
        QTest::newRow("long flat sum") << QStringLiteral("1") + repeated(" + 1", huge) << true;
    }

    void deepNestingIsASyntaxError()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(evaluateExpression(text, I(0), ExpressionLookup()).isValid(), valid);
        QCOMPARE(CompiledExpression(text).isValid(), valid);
        // Starts as the opposite of the expected flag, so the check fails if the call leaves it
        // untouched.
        bool ok = !valid;
        QString message;
        expressionReferences(text, &ok, nullptr, &message);
        QCOMPARE(ok, valid);
        // The number is written out here while the rows use kMaxNestingDepth, so a new limit means
        // looking at this text too.
        QCOMPARE(message, valid ? QString() : QStringLiteral("表达式嵌套超过 256 层"));
    }

    void plainSyntaxErrorHasNoNestingMessage()
    {
        bool ok = true;
        // Filled beforehand to prove that an ordinary syntax error clears the message instead of
        // leaving old text in it.
        QString message = QStringLiteral("stale");
        expressionReferences(QStringLiteral("((1 +"), &ok, nullptr, &message);
        QVERIFY(!ok);
        QVERIFY(message.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestExpression)
#include "tst_expression.moc"
