// The numeric input rule: its configuration problems and what it does with typed text.
#include "core/catalog/inputrule.h"
#include "catalogtestkit.h"

#include <QTest>

using namespace vtl;
using catalogtest::kAbsent;

namespace {

// Builds InputRule objects from JSON and checks what they make of their configuration and of typed
// text. Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once
// per row, which constructs a fresh rule and compares type, problem, text or message. integerRule
// supplies many of the objects; an undefined argument leaves its key out. The other slots check
// stored bounds, crossed bounds and the integer comparison directly. Slots share no state, so
// their order does not matter.
QJsonObject integerRule(const QJsonValue &min, const QJsonValue &max, const char *outOfRange = nullptr)
{
    QJsonObject p{{"inputType", "integer"}};
    // Undefined differs from JSON null here: null passes this test and is inserted, which is how
    // the "null minimum" row gets a stored null to the rule.
    if (!min.isUndefined())
        p.insert("inputMin", min);
    if (!max.isUndefined())
        p.insert("inputMax", max);
    if (outOfRange)
        p.insert("outOfRange", outOfRange);
    return p;
}

} // namespace

// Table columns carry their values by metatype, so addColumn and QFETCH need this for the enum.
// The macro specialises a Qt template and has to stand at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(InputRule::Type)

class TestInputRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Values must be streamed in the order and type of the columns. problemKey is the JSON key
    // that gets the blame, and two empty strings mean a sound rule. A faulty bound still leaves
    // the type as Integer or Decimal; Invalid is expected where inputType itself is wrong.
    void configuration_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<InputRule::Type>("type");
        QTest::addColumn<QString>("problemKey");
        QTest::addColumn<QString>("problem");
        // A null QString equals an empty one under QCOMPARE, so this matches either form.
        const QString none;
        QTest::newRow("absent type is text") << QJsonObject() << InputRule::Type::Text << none << none;
        QTest::newRow("text ignores bad bounds")
            << QJsonObject{{"inputType", "text"}, {"inputMin", "x"}, {"outOfRange", "?"}}
            << InputRule::Type::Text << none << none;
        // The capital letter is the point: type names are matched case-sensitively.
        QTest::newRow("unknown type") << QJsonObject{{"inputType", "Integer"}}
            << InputRule::Type::Invalid << "inputType" << "输入类型无效";
        QTest::newRow("non-text type") << QJsonObject{{"inputType", 1}}
            << InputRule::Type::Invalid << "inputType" << "输入类型无效";
        // A stored null is a wrong type, whereas a missing key in the first row means Text.
        QTest::newRow("null type") << QJsonObject{{"inputType", QJsonValue::Null}}
            << InputRule::Type::Invalid << "inputType" << "输入类型无效";
        // Both outOfRange and inputMin are wrong. Expecting the first key fixes the order: the
        // out-of-range mode is judged before the bounds.
        QTest::newRow("bad out-of-range ignores the bounds")
            << QJsonObject{{"inputType", "integer"}, {"outOfRange", "wrap"}, {"inputMin", "x"}}
            << InputRule::Type::Integer << "outOfRange" << "超范围处理方式无效";
        QTest::newRow("fractional integer minimum") << integerRule(2.5, kAbsent)
            << InputRule::Type::Integer << "inputMin" << "输入下限与数值类型不匹配";
        // 1e3 is a whole number by value, but an integer bound is judged by its written form. The
        // decimal row further down accepts the same text.
        QTest::newRow("exponent integer minimum") << integerRule("1e3", kAbsent)
            << InputRule::Type::Integer << "inputMin" << "输入下限与数值类型不匹配";
        QTest::newRow("null minimum") << integerRule(QJsonValue::Null, kAbsent)
            << InputRule::Type::Integer << "inputMin" << "输入下限与数值类型不匹配";
        QTest::newRow("boolean maximum") << integerRule(kAbsent, true)
            << InputRule::Type::Integer << "inputMax" << "输入上限与数值类型不匹配";
        QTest::newRow("the first problem is kept") << integerRule("a", "b")
            << InputRule::Type::Integer << "inputMin" << "输入下限与数值类型不匹配";
        // Each bound is valid alone, so the clash is reported against the maximum.
        QTest::newRow("crossed bounds") << integerRule(10, 5)
            << InputRule::Type::Integer << "inputMax" << "输入上限必须大于或等于下限";
        QTest::newRow("crossed decimal bounds")
            << QJsonObject{{"inputType", "decimal"}, {"inputMin", "1.5"}, {"inputMax", 1.25}}
            << InputRule::Type::Decimal << "inputMax" << "输入上限必须大于或等于下限";
        // 5 and "05" compare as numbers, not as text, and equal bounds do not count as crossed.
        QTest::newRow("equal bounds are sound") << integerRule(5, "05")
            << InputRule::Type::Integer << none << none;
        QTest::newRow("blank bound is no bound") << integerRule("  ", kAbsent)
            << InputRule::Type::Integer << none << none;
        QTest::newRow("decimal accepts an exponent")
            << QJsonObject{{"inputType", "decimal"}, {"inputMin", "1e3"}}
            << InputRule::Type::Decimal << none << none;
        // QString's own conversion to double accepts "inf", so a successful conversion is not
        // enough; the value must also be finite.
        QTest::newRow("decimal refuses infinity")
            << QJsonObject{{"inputType", "decimal"}, {"inputMax", "inf"}}
            << InputRule::Type::Decimal << "inputMax" << "输入上限与数值类型不匹配";
    }

    void configuration()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(InputRule::Type, type);
        QFETCH(QString, problemKey);
        QFETCH(QString, problem);
        const InputRule rule(properties);
        QCOMPARE(rule.type(), type);
        QCOMPARE(rule.problemKey(), problemKey);
        QCOMPARE(rule.problemMessage(), problem);
        // The expected flag is derived from the message column, so a row cannot ask for a problem
        // without a text.
        QCOMPARE(rule.hasProblem(), !problem.isEmpty());
        if (rule.hasProblem()) {
            // A faulty rule refuses everything with its problem.
            const InputRule::Result r = rule.apply(QStringLiteral("5"));
            QVERIFY(!r.text);
            // The configuration problem takes precedence over a range message. With bounds 10 and
            // 5, the typed 5 is also below the minimum, yet the crossed-bounds text must come
            // back.
            QCOMPARE(r.message, problem);
        }
    }

    void boundsAreRead()
    {
        const InputRule spaced(integerRule("  5 ", kAbsent));
        // QVERIFY leaves the slot on failure, so the dereference on the next line is not reached
        // with an empty optional.
        QVERIFY(spaced.lowerBound());
        QCOMPARE(spaced.lowerBound()->text, QStringLiteral("5"));
        QVERIFY(!spaced.upperBound());
        // A JSON number keeps its integer text, however large.
        const InputRule big(integerRule(1000000, kAbsent));
        QVERIFY(!big.hasProblem());
        // Default formatting of a double with six significant digits would give 1e+06, which the
        // integer form refuses. The full digits are required.
        QCOMPARE(big.lowerBound()->text, QStringLiteral("1000000"));
        QCOMPARE(InputRule(integerRule("", kAbsent)).lowerBound(), std::nullopt);
        QVERIFY(InputRule(integerRule(kAbsent, kAbsent, "clamp")).clamps());
        QVERIFY(!InputRule(integerRule(kAbsent, kAbsent, "reject")).clamps());
    }

    void apply_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // This rule and the next differ in outOfRange alone, so typing 0 or 101 shows both
        // outcomes. Without the key, out-of-range input is refused.
        const QJsonObject oneToHundred = integerRule(1, 100);
        const QJsonObject clamping = integerRule(1, 100, "clamp");
        const QJsonObject decimal{{"inputType", "decimal"}};
        const auto row = [](const char *name, const QJsonObject &p, const char *typed, bool ok,
                            const char *text, const char *message) {
            QTest::newRow(name) << p << QString::fromUtf8(typed) << ok << QString::fromUtf8(text)
                                << QString::fromUtf8(message);
        };
        row("below refuses", oneToHundred, "0", false, "", "输入值不能小于 1");
        row("above refuses", oneToHundred, "101", false, "", "输入值不能大于 100");
        row("bounds are inside", oneToHundred, "100", true, "100", "");
        // Clamping accepts the input and still returns a message, so a non-empty message does not
        // by itself mean refusal.
        row("below clamps", clamping, "0", true, "1", "低于输入下限，已调整为 1");
        row("above clamps", clamping, "101", true, "100", "超出输入上限，已调整为 100");
        // The value 50 is what gets compared, but the text is returned as typed, zeros included.
        row("leading zeros stay", oneToHundred, "0050", true, "0050", "");
        row("plus sign stays", oneToHundred, "+7", true, "+7", "");
        row("typed text is trimmed", oneToHundred, " 42 ", true, "42", "");
        // Thirty digits do not fit a 64-bit integer, so the comparison cannot depend on such a
        // conversion.
        row("thirty digits exceed 99", integerRule(kAbsent, 99), "123456789012345678901234567890",
            false, "", "输入值不能大于 99");
        // The two numbers differ in the last of thirty digits, which a double would round away.
        // The bound is given as text because a JSON number would lose those digits too.
        row("thirty-digit bound compares exactly", integerRule(kAbsent, "123456789012345678901234567890"),
            "123456789012345678901234567891", false, "", "输入值不能大于 123456789012345678901234567890");
        row("minus zero equals zero", integerRule(0, 0), "-0", true, "-0", "");
        // Between negatives the order of the digits turns round: 7 is greater than 3, so -7 is
        // less than -3.
        row("-7 is below -3", integerRule(-3, kAbsent), "-7", false, "", "输入值不能小于 -3");
        row("-3 is above -7", integerRule(kAbsent, -7), "-3", false, "", "输入值不能大于 -7");
        row("-10 is below -9", integerRule(-9, kAbsent), "-10", false, "", "输入值不能小于 -9");
        row("integer refuses a fraction", oneToHundred, "1.0", false, "", "请输入整数");
        row("integer refuses an exponent", oneToHundred, "1e3", false, "", "请输入整数");
        // Empty input is malformed, unlike an empty bound, which counts as no bound.
        row("integer refuses empty", oneToHundred, "", false, "", "请输入整数");
        row("integer refuses full-width digits", oneToHundred, "５", false, "", "请输入整数");
        row("decimal refuses words", decimal, "abc", false, "", "请输入有限数值");
        row("decimal refuses infinity", decimal, "inf", false, "", "请输入有限数值");
        row("decimal refuses nan", decimal, "nan", false, "", "请输入有限数值");
        row("decimal accepts an exponent", decimal, "1e3", true, "1e3", "");
        row("decimal bounds", QJsonObject({{"inputType", "decimal"}, {"inputMin", 0.5}}), "0.25",
            false, "", "输入值不能小于 0.5");
        // Text passes through untouched, while the integer row above trims " 42 " to 42.
        row("text keeps spaces", QJsonObject(), "  a b  ", true, "  a b  ", "");
    }

    void apply()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const InputRule::Result r = InputRule(properties).apply(typed);
        QCOMPARE(r.text.has_value(), accepted);
        // Refused rows hold no text, so the optional may be dereferenced for accepted rows alone.
        if (accepted)
            QCOMPARE(*r.text, text);
        QCOMPARE(r.message, message);
    }

    void crossedBoundsRefuseEveryInput()
    {
        const InputRule rule(integerRule(10, 5, "clamp"));
        // 7 lies between the crossed bounds, 10 equals the minimum and abc is no number. One
        // message for all three shows that the fault is decided before the text is looked at, even
        // in clamp mode.
        for (const char *typed : {"7", "10", "abc"}) {
            const InputRule::Result r = rule.apply(QString::fromLatin1(typed));
            QVERIFY(!r.text);
            QCOMPARE(r.message, QStringLiteral("输入上限必须大于或等于下限"));
        }
    }

    void integerOrder()
    {
        // Dereferences without a check, so pass it texts that parse. The refused texts at the end
        // call parseNumber directly.
        const auto n = [](const char *t) {
            return *InputRule::parseNumber(QString::fromLatin1(t), InputRule::Type::Integer);
        };
        QVERIFY(InputRule::isLess(n("-1"), n("0"), InputRule::Type::Integer));
        // Zero is tested in both directions, because equality means that neither side is less.
        QVERIFY(!InputRule::isLess(n("0"), n("-0"), InputRule::Type::Integer));
        QVERIFY(!InputRule::isLess(n("-0"), n("0"), InputRule::Type::Integer));
        // Plain text order would put "10" before "9"; the number with more digits has to win.
        QVERIFY(InputRule::isLess(n("9"), n("10"), InputRule::Type::Integer));
        QVERIFY(InputRule::isLess(n("-10"), n("-9"), InputRule::Type::Integer));
        QVERIFY(!InputRule::isLess(n("007"), n("7"), InputRule::Type::Integer));
        // Stripping leading zeros must leave one digit, and the sign goes with them. That is what
        // makes -0 equal to 0.
        QCOMPARE(n("-000").digits, QStringLiteral("0"));
        QVERIFY(!n("-000").negative);
        QCOMPARE(n("+0012").digits, QStringLiteral("12"));
        QVERIFY(!InputRule::parseNumber(QStringLiteral("1 2"), InputRule::Type::Integer));
        // parseNumber does not trim, and a pattern ending in $ could let a final line feed
        // through.
        QVERIFY(!InputRule::parseNumber(QStringLiteral("12\n"), InputRule::Type::Integer));
        QVERIFY(!InputRule::parseNumber(QStringLiteral("-"), InputRule::Type::Integer));
    }
};

QTEST_GUILESS_MAIN(TestInputRule)
#include "tst_inputrule.moc"
