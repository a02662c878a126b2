// The evaluator against python3 on generated integer and real expressions. The
// fixture and the rules that keep documented differences out of it come from
// data/gen_expr_cases.py; rerun that script after changing the generator.
#include "core/expr/compiledexpression.h"
#include "core/expr/expression.h"
#include "core/expr/expressionreferences.h"

#include "common/testpaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>

using namespace vtl;

namespace {

// Replays the generated cases of a JSON fixture and compares results by type, exact value and sign
// of zero. typedValue builds both the input and the expected result from a type name and a text;
// the text then goes through direct evaluation, the syntax check and the compiled form.
// Differences are collected and reported together at the end, while an unusable fixture stops the
// test at once.
const char *const kFixture = "tests/core/expr/data/expr_cases.json";

// Needs a non-null ok. An unknown type clears it, and the returned bool then means nothing. For
// "bool" any text other than "true" counts as false without an error.
QVariant typedValue(const QString &type, const QString &text, bool *ok)
{
    if (type == QLatin1String("int"))
        return QVariant(qint64(text.toLongLong(ok)));
    if (type == QLatin1String("float"))
        return QVariant(text.toDouble(ok));
    *ok = type == QLatin1String("bool");
    return QVariant(text == QLatin1String("true"));
}

// An invalid left side never matches, not even another invalid value, so callers must treat two
// failures as a case of their own. Reals are compared without tolerance.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || a.metaType() != b.metaType())
        return false;
    if (a.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble() && std::signbit(a.toDouble()) == std::signbit(b.toDouble());
    return a == b;
}

QString describeExact(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("invalid");
    // 17 significant digits tell any two different doubles apart.
    if (v.typeId() == QMetaType::Double)
        return QStringLiteral("double ") + QString::number(v.toDouble(), 'g', 17);
    return QString::fromLatin1(v.typeName()) + QLatin1Char(' ') + v.toString();
}

} // namespace

class TestExpressionDifferential : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesPython()
    {
        QFile file(vtltest::sourcePath(kFixture));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonArray cases = doc.object().value(QLatin1String("cases")).toArray();
        // A missing "cases" key gives an empty array, which would otherwise pass without a single
        // comparison.
        QVERIFY2(cases.size() >= 1000, "the fixture holds too few cases");

        QStringList failures;
        int reals = 0;
        for (const QJsonValue &entry : cases) {
            const QJsonObject c = entry.toObject();
            const QString text = c.value(QLatin1String("text")).toString();
            bool valueOk = false;
            bool resultOk = false;
            const QVariant value = typedValue(c.value(QLatin1String("valueType")).toString(),
                                              c.value(QLatin1String("value")).toString(), &valueOk);
            const QVariant expected = typedValue(c.value(QLatin1String("type")).toString(),
                                                 c.value(QLatin1String("result")).toString(), &resultOk);
            QVERIFY2(valueOk && resultOk, qPrintable(text));
            reals += expected.typeId() == QMetaType::Double;

            const QVariant result = evaluateExpression(text, value, ExpressionLookup());
            bool syntaxOk = false;
            expressionReferences(text, &syntaxOk);
            const QVariant compiled = CompiledExpression(text).evaluate(value, ExpressionLookup());
            // Here two failures count as agreement; the comparison with python3 below still
            // reports the case.
            if (compiled.isValid() != result.isValid() || (result.isValid() && !sameValue(compiled, result)))
                failures.append(QStringLiteral("%1  [value %2]: compiled %3").arg(text, describeExact(value), describeExact(compiled)));
            // One case can add an entry here as well as above, so the final number counts
            // messages, not cases.
            if (!sameValue(result, expected) || !syntaxOk) {
                // Passing all texts in one arg call replaces the markers in a single pass, so a %
                // inside an expression is not taken for a marker.
                failures.append(QStringLiteral("%1  [value %2]: got %3, python3 %4%5")
                                    .arg(text, describeExact(value), describeExact(result), describeExact(expected),
                                         syntaxOk ? QString() : QStringLiteral(", check-only parse failed")));
            }
        }
        QVERIFY2(reals > 100, "the fixture holds too few real results");
        // Shows at most the first 25 entries to keep the output readable.
        QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + QStringLiteral(" differ:\n")
                                                + failures.mid(0, 25).join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestExpressionDifferential)
#include "tst_expressiondifferential.moc"
