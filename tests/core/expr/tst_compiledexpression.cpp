// A compiled expression against evaluating the text directly: the same result (type and
// value, or none) for generated texts, references with and without values, input values
// and broken texts.
#include "core/expr/compiledexpression.h"
#include "core/expr/expression.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>

using namespace vtl;

namespace {

// Stricter than comparing the variants directly, since QVariant may convert between number types
// and call the integer 1 equal to the double 1.0. Two invalid results count as the same, because
// giving no value is an outcome both ways must agree on.
bool sameResult(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    if (a.metaType() != b.metaType())
        return false;
    // 0.0 == -0.0 holds, so the sign bit is compared too; otherwise a lost minus sign would go
    // unnoticed.
    if (a.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble() && std::signbit(a.toDouble()) == std::signbit(b.toDouble());
    return a == b;
}

// Puts the type name first, so a failure between an integer 1 and a double 1 does not print two
// identical values.
QString describe(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("invalid");
    return QString::fromLatin1(v.typeName()) + QLatin1Char(' ') + v.toString();
}

// Random texts of the whole language, small enough to hit edge values often.
class Generator
{
public:
    // All choices come from this one seeded sequence, so a failing seed can be run again. Adding
    // or removing a draw anywhere changes every text and value that follows it.
    explicit Generator(quint32 seed) : m_random(seed) {}

    QString expression(int depth = 0)
    {
        // From depth 5 on only the first four cases remain, all without recursion, which bounds
        // the nesting. Above that, 14 and 15 fall to the default and make plain numbers more
        // frequent.
        const int pick = int(m_random.bounded(depth > 4 ? 4 : 16));
        switch (pick) {
        case 0: return number();
        case 1: return reference();
        case 2: return QStringLiteral("value");
        case 3: return m_random.bounded(2) ? QStringLiteral("True") : QStringLiteral("False");
        case 4: case 5: {
            static const char *const ops[] = {"+", "-", "*", "/", "//", "%", "**", "<<", ">>", "&", "^", "|"};
            // Operands get no parentheses, so precedence decides the real structure: "1 + 2"
            // generated as the left operand of "*" 3 yields "1 + 2 * 3". The bound of 12 must
            // match the length of the array.
            return expression(depth + 1) + space() + QLatin1String(ops[m_random.bounded(12)]) + space()
                + expression(depth + 1);
        }
        case 6: {
            static const char *const ops[] = {"<", "<=", ">", ">=", "==", "!="};
            QString text = expression(depth + 1);
            // One to three further operands, which produces chained comparisons such as "1 < 2 <=
            // 3" as well as simple ones.
            const int links = 1 + int(m_random.bounded(3));
            for (int i = 0; i < links; ++i)
                text += space() + QLatin1String(ops[m_random.bounded(6)]) + space() + expression(depth + 1);
            return text;
        }
        // The spaces are fixed here, unlike around the symbols, because a word operator would
        // otherwise run into its neighbours.
        case 7: return expression(depth + 1) + (m_random.bounded(2) ? QStringLiteral(" and ") : QStringLiteral(" or "))
                + expression(depth + 1);
        case 8: return QStringLiteral("not ") + expression(depth + 1);
        case 9: {
            static const char *const ops[] = {"-", "+", "~"};
            return QLatin1String(ops[m_random.bounded(3)]) + expression(depth + 1);
        }
        case 10: return QLatin1Char('(') + expression(depth + 1) + QLatin1Char(')');
        case 11: return QLatin1Char('(') + expression(depth + 1) + QStringLiteral(" if ") + expression(depth + 1)
                + QStringLiteral(" else ") + expression(depth + 1) + QLatin1Char(')');
        case 12: return QStringLiteral("ifelse(") + expression(depth + 1) + QStringLiteral(", ")
                + expression(depth + 1) + QStringLiteral(", ") + expression(depth + 1) + QLatin1Char(')');
        case 13: {
            static const char *const names[] = {"abs", "min", "max", "round", "clamp"};
            const int count = int(m_random.bounded(4)); // 0 to 3 arguments: some counts are wrong
            QStringList args;
            // The loop runs count + 1 times, so a call gets one to four arguments and never an
            // empty list.
            for (int i = 0; i <= count; ++i)
                args.append(expression(depth + 1));
            return QLatin1String(names[m_random.bounded(5)]) + QLatin1Char('(') + args.join(QStringLiteral(", "))
                + QLatin1Char(')');
        }
        default: return number();
        }
    }

    // Drops, doubles or swaps one character now and then, for syntax errors.
    QString maybeBroken(QString text)
    {
        // Four texts in five pass unchanged. A changed text may still be valid, as "63" with a
        // character dropped is "3", so the test asks only for agreement and never expects an
        // error.
        if (text.isEmpty() || m_random.bounded(5) != 0)
            return text;
        const int at = int(m_random.bounded(int(text.size())));
        switch (m_random.bounded(3)) {
        case 0: text.remove(at, 1); break;
        case 1: text.insert(at, text.at(at)); break;
        default: text[at] = QLatin1Char("()+*<,'\"["[m_random.bounded(9)]); break;
        }
        return text;
    }

    // Mixes a missing value, small integers from -3 to 3, quarter steps from -1.0 to 1.0, bools
    // and the largest qint64, where adding 1 overflows. Both int and qint64 occur, so the handling
    // of the narrower type is covered as well.
    QVariant pointValue()
    {
        switch (m_random.bounded(8)) {
        case 0: return QVariant();
        case 1: return QVariant(qint64(m_random.bounded(7)) - 3);
        case 2: return QVariant(double(m_random.bounded(9)) / 4.0 - 1.0);
        case 3: return QVariant(m_random.bounded(2) == 1);
        case 4: return QVariant(std::numeric_limits<qint64>::max());
        case 5: return QVariant(0.0);
        case 6: return QVariant(int(m_random.bounded(100)));
        default: return QVariant(-0.5);
        }
    }

    quint32 bounded(quint32 n) { return m_random.bounded(n); }

private:
    QString number()
    {
        // Chosen for edges: the largest qint64 and the number just above it, a double close to
        // overflow, one too small to represent, shift counts 63 and 64, and the different
        // notations.
        static const char *const numbers[] = {"0", "1", "2", "3", "7", "63", "64", "0.5", "-0.0", "1e308",
                                              "2.5", "0x1F", "0b101", "0o17", "1_000", "9223372036854775807",
                                              "9223372036854775808", "1e-400", "00", "1.5e3"};
        return QLatin1String(numbers[m_random.bounded(20)]);
    }
    QString reference()
    {
        // Two spellings name the same point a, one name needs an escaped quote, and 'none' is
        // never given a value by the test, so its lookup returns an invalid variant.
        static const char *const refs[] = {"T['a']", "T[\"b\"]", "T['c']", "T [ 'a' ]", "T['it\\'s']", "T['none']"};
        return QLatin1String(refs[m_random.bounded(6)]);
    }
    QString space() { return m_random.bounded(4) ? QStringLiteral(" ") : QString(); }

    QRandomGenerator m_random;
};

} // namespace

class TestCompiledExpression : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void referencesInOrderOfFirstUse()
    {
        // The order follows the text, not the evaluation: c comes last although the condition is
        // what decides the branch. The second use of b adds no entry.
        const CompiledExpression e(QStringLiteral("T['b'] + T['a'] * T['b'] if T['c'] else 0"));
        QVERIFY(e.isValid());
        QCOMPARE(e.references(), QStringList({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
        QVERIFY(!CompiledExpression(QStringLiteral("1 +")).isValid());
        QVERIFY(!CompiledExpression().evaluate(QVariant(1), CompiledExpression::IndexLookup()).isValid());
    }

    void lookupByIndexFollowsReferences()
    {
        const CompiledExpression e(QStringLiteral("T['x'] * 10 + T['y']"));
        // Index 0 stands for x and 1 for y, giving 4 * 10 + 2 = 42; swapped indices would give 24.
        const QVariant result = e.evaluate(QVariant(), [](int index) { return QVariant(index == 0 ? 4 : 2); });
        QCOMPARE(result, QVariant(qint64(42)));
    }

    void matchesDirectEvaluation_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
            QTest::addRow("seed %u", seed) << seed;
    }

    // Compares up to three ways to a result for each text: direct evaluation, the compiled form
    // with lookup by name, and the compiled form with values handed in. Differences are collected
    // rather than ending the run at the first one.
    void matchesDirectEvaluation()
    {
        QFETCH(quint32, seed);
        Generator generator(seed);
        QStringList failures;
        int valid = 0;
        for (int round = 0; round < 1500; ++round) {
            const QString text = generator.maybeBroken(generator.expression());
            // Compiled once and reused for all four trials, so anything an evaluation left behind
            // would show up as a difference in the next.
            const CompiledExpression compiled(text);
            for (int trial = 0; trial < 4; ++trial) {
                QHash<QString, QVariant> points;
                for (const char *name : {"a", "b", "c", "it's"})
                    points.insert(QString::fromUtf8(name), generator.pointValue());
                // The last trial passes an empty lookup, and trial 2 below uses a string as input,
                // so both unusual cases occur for every text.
                const ExpressionLookup lookup = trial == 3 ? ExpressionLookup()
                                                           : ExpressionLookup([&points](const QString &name) {
                                                                 return points.value(name);
                                                             });
                const QVariant input = trial == 2 ? QVariant(QStringLiteral("text")) : generator.pointValue();
                const QVariant direct = evaluateExpression(text, input, lookup);
                const QVariant byName = compiled.evaluate(input, lookup);
                valid += direct.isValid();
                if (!sameResult(direct, byName)) {
                    failures.append(QStringLiteral("%1 [input %2]: direct %3, compiled %4")
                                        .arg(text, describe(input), describe(direct), describe(byName)));
                }
                if (lookup) {
                    QList<ExprValue> values;
                    // evaluateValues receives a bare pointer without a count, so the list must
                    // hold one entry for each reference, in the order of references().
                    for (const QString &name : compiled.references())
                        values.append(CompiledExpression::referenceValue(points.value(name)));
                    const QVariant given = compiled.evaluateValues(input, values.constData());
                    if (!sameResult(direct, given)) {
                        failures.append(QStringLiteral("%1 [input %2]: direct %3, given values %4")
                                            .arg(text, describe(input), describe(direct), describe(given)));
                    }
                }
            }
        }
        // Each seed makes 6000 direct evaluations. Without this floor the test could pass on texts
        // that are nearly all invalid, where agreement proves little.
        QVERIFY2(valid > 1000, "too few generated texts give a value");
        // Prints the full count but only the first 20 differences, to keep the output readable.
        QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + QStringLiteral(" differ:\n")
                                                + failures.mid(0, 20).join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestCompiledExpression)
#include "tst_compiledexpression.moc"
