// Listing and renaming point references, and telling conditional expressions apart.
#include "core/expr/expression.h"
#include "core/expr/expressionreferences.h"

#include <QElapsedTimer>
#include <QTest>

using namespace vtl;

// Checks the functions that work on an expression's text: listing the points it names, renaming
// them in place, and telling whether it holds a conditional. Renamed texts are fed back into the
// lister, the evaluator or a second rename, so the quoting they receive has to parse again. A
// syntax error affects the three differently: names read before it are still listed, renaming
// returns the text unchanged, and no conditional is reported.
class TestExpressionReferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("syntaxOk");
        QTest::addColumn<bool>("usesValue");

        // Quote style does not matter to identity: 'a' and "a" are one name, listed at its first
        // use.
        QTest::newRow("repeated name once") << QStringLiteral("T[\"a\"] + T['b'] * T[\"a\"]")
                                            << QStringList{"a", "b"} << true << false;
        QTest::newRow("value and a reference") << QStringLiteral("value * 2 + T[\"x\"]")
                                               << QStringList{"x"} << true << true;
        QTest::newRow("syntax error keeps earlier names") << QStringLiteral("T[\"a\"] +")
                                                          << QStringList{"a"} << false << false;
        // The second + is a valid sign; reading stops at the stray parenthesis, before b.
        QTest::newRow("names after the error are not read") << QStringLiteral("T['a'] + + ) T['b']")
                                                            << QStringList{"a"} << false << false;
        // Listing does not evaluate, so both branches count, unlike the lookups made during
        // evaluation.
        QTest::newRow("both branches of if") << QStringLiteral("1 if T[\"c\"] else T[\"d\"]")
                                             << QStringList{"c", "d"} << true << false;
        QTest::newRow("all parts of ifelse") << QStringLiteral("ifelse(T[\"e\"], 1, T[\"f\"])")
                                             << QStringList{"e", "f"} << true << false;
        QTest::newRow("case-sensitive names") << QStringLiteral("T['a'] + T['A']")
                                              << QStringList{"a", "A"} << true << false;
        // Names come back decoded: the text holds it\'s and a\\b, the list it's and a\b.
        QTest::newRow("escapes and free text") << QStringLiteral("T['it\\'s'] + T[\"温度 #1\"] + T['a\\\\b']")
                                               << QStringList{"it's", "温度 #1", "a\\b"} << true << false;
        QTest::newRow("value inside a function") << QStringLiteral("round(value * 10)")
                                                 << QStringList{} << true << true;
        QTest::newRow("valueX is not value") << QStringLiteral("valueX") << QStringList{} << false << false;
        // The NUL is joined on as a QChar. The name holding it is rejected and does not reach the
        // list.
        QTest::newRow("NUL inside a name") << (QStringLiteral("T['a") + QChar(0) + QStringLiteral("b']"))
                                           << QStringList{} << false << false;
        QTest::newRow("no references") << QStringLiteral("1 + 2") << QStringList{} << true << false;
        QTest::newRow("empty text") << QString() << QStringList{} << false << false;
        // A fault that shows up only at run time is not a syntax error.
        QTest::newRow("division by zero parses") << QStringLiteral("T['a'] / 0")
                                                 << QStringList{"a"} << true << false;
    }

    void lists()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(bool, syntaxOk);
        QFETCH(bool, usesValue);
        // Both flags start out wrong on purpose, so a call that does not set them is noticed.
        bool ok = !syntaxOk;
        bool uses = !usesValue;
        QCOMPARE(expressionReferences(text, &ok, &uses), names);
        QCOMPARE(ok, syntaxOk);
        QCOMPARE(uses, usesValue);
        QCOMPARE(expressionReferences(text), names); // the flags may be absent
    }

    void renames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("expected");

        // Each reference keeps its own quotes, and the new name is escaped only where it holds
        // that same quote: "it's" needs nothing, 'it\'s' does.
        QTest::newRow("quote in the new name")
            << QStringLiteral("T[\"a\"] + T['a']") << QStringLiteral("a") << QStringLiteral("it's")
            << QStringLiteral("T[\"it's\"] + T['it\\'s']");
        QTest::newRow("backslash in the new name")
            << QStringLiteral("T['a']") << QStringLiteral("a") << QStringLiteral("a\\b")
            << QStringLiteral("T['a\\\\b']");
        QTest::newRow("double quote in the new name")
            << QStringLiteral("T[\"a\"]+T['a']") << QStringLiteral("a") << QStringLiteral("say \"hi\"")
            << QStringLiteral("T[\"say \\\"hi\\\"\"]+T['say \"hi\"']");
        // The old name is compared in decoded form, so callers pass it's, without the backslash.
        QTest::newRow("escaped old name")
            << QStringLiteral("T['it\\'s'] * 2") << QStringLiteral("it's") << QStringLiteral("x")
            << QStringLiteral("T['x'] * 2");
        QTest::newRow("unused name") << QStringLiteral("T['b'] + 1") << QStringLiteral("a")
                                     << QStringLiteral("z") << QStringLiteral("T['b'] + 1");
        QTest::newRow("syntax error") << QStringLiteral("T['a'] +") << QStringLiteral("a")
                                      << QStringLiteral("z") << QStringLiteral("T['a'] +");
        // Only the whole name with the same case matches; ab and A stay.
        QTest::newRow("prefix and case") << QStringLiteral("T[\"ab\"] + T[\"A\"] + T[\"a\"]")
                                         << QStringLiteral("a") << QStringLiteral("z")
                                         << QStringLiteral("T[\"ab\"] + T[\"A\"] + T[\"z\"]");
        // Blanks inside and around the brackets survive, so just the name itself is replaced, not
        // the reference rebuilt.
        QTest::newRow("layout kept") << QStringLiteral("  T [ 'a' ]*2 if T[\"a\"] else 0 ")
                                     << QStringLiteral("a") << QStringLiteral("温度")
                                     << QStringLiteral("  T [ '温度' ]*2 if T[\"温度\"] else 0 ");
        // The first replacement adds two characters and moves everything behind it; positions
        // found in the old text must not be applied to the new one without regard to that.
        QTest::newRow("longer and shorter names") << QStringLiteral("T['a']+T['bb']+T['a']")
                                                  << QStringLiteral("a") << QStringLiteral("ccc")
                                                  << QStringLiteral("T['ccc']+T['bb']+T['ccc']");
        // The rename is carried out all the same, and the result is a text the parser refuses.
        QTest::newRow("empty new name no longer parses") << QStringLiteral("T['a']") << QStringLiteral("a")
                                                         << QString() << QStringLiteral("T['']");
    }

    void renames()
    {
        QFETCH(QString, text);
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        QFETCH(QString, expected);
        const QString renamed = renameExpressionReferences(text, oldName, newName);
        QCOMPARE(renamed, expected);
        // Skips rows where nothing changed, one of which does not parse, and the empty name, which
        // gives an invalid reference.
        if (renamed != text && !newName.isEmpty()) {
            bool ok = false;
            QVERIFY(expressionReferences(renamed, &ok).contains(newName));
            QVERIFY(ok);
        }
    }

    // Renaming a to b and back restores the text when b was not used before.
    void renameRoundTripRestoresTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("other");
        QTest::newRow("plain") << QStringLiteral("T['a'] + T[\"c\"] * T[\"a\"]") << QStringLiteral("b");
        // Holds both kinds of quote, so each of the two references has something to escape.
        QTest::newRow("quote") << QStringLiteral("T['a'] + T[\"a\"]") << QStringLiteral("it's \"x\"");
        // The name is two backslashes, a quote and a backslash. Left single, the last one would
        // escape the closing quote.
        QTest::newRow("backslashes") << QStringLiteral("T['a']") << QStringLiteral("\\\\'\\");
        QTest::newRow("conditional") << QStringLiteral("T['a'] if T['a'] > 1 else ifelse(T['a'], 1, 2)")
                                     << QStringLiteral("压力");
    }

    void renameRoundTripRestoresTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, other);
        const QString there = renameExpressionReferences(text, QStringLiteral("a"), other);
        // Without this, a rename that did nothing would pass the round trip.
        QVERIFY(there != text);
        // first() needs a non-empty list. In each row the reference to a comes first, so its new
        // name must lead.
        QCOMPARE(expressionReferences(there).first(), other);
        // Works only because the other name is not in the text beforehand: T['a'] + T['b'] renamed
        // to b and back would end with a twice.
        QCOMPARE(renameExpressionReferences(there, other, QStringLiteral("a")), text);
    }

    void renamedReferenceEvaluatesWithTheNewName()
    {
        // The quote and the final backslash both need escaping: T['it\'s\\'] + 1. The lookup must
        // then receive the name without the added backslashes.
        const QString text = renameExpressionReferences(QStringLiteral("T['a'] + 1"), QStringLiteral("a"),
                                                        QStringLiteral("it's\\"));
        const QVariant v = evaluateExpression(text, QVariant(), [](const QString &name) {
            return name == QLatin1String("it's\\") ? QVariant(41) : QVariant();
        });
        QCOMPARE(v, QVariant(qint64(42)));
    }

    // One expression with 100,000 distinct references and every one repeated: each name
    // once, in order of first use, and in time linear in the references (a list look-up
    // per reference took over 20 s here). Renaming one of them leaves the others.
    void manyReferencesStayLinear()
    {
        const int count = 100000;
        QString text;
        QStringList expected;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("P%1").arg(i);
            expected.append(name);
            text += QStringLiteral("T[\"%1\"] + ").arg(name);
        }
        // These three names have occurred already, one of them with other quotes, so expected
        // stays as it is.
        text += QStringLiteral("T[\"P7\"] + T['P99999'] + T[\"P0\"]");
        QElapsedTimer clock;
        // Started after the text is built, so only the calls under test and their checks are
        // timed.
        clock.start();
        bool ok = false;
        const QStringList names = expressionReferences(text, &ok);
        QVERIFY(ok);
        QCOMPARE(names, expected);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));

        const QString renamed = renameExpressionReferences(text, QStringLiteral("P7"), QStringLiteral("Q"));
        // The clock is not restarted: this limit covers the listing as well as the rename.
        QVERIFY2(clock.elapsed() < 6000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        // P7 occurs once in the loop and once in the tail. Names that merely begin with it, such
        // as P70, must not change.
        QCOMPARE(renamed.count(QStringLiteral("T[\"Q\"]")), 2);
        // Q is one character shorter than P7, and two places were replaced.
        QCOMPARE(renamed.size(), text.size() - 2);
        QCOMPARE(renameExpressionReferences(renamed, QStringLiteral("Q"), QStringLiteral("P7")), text);
    }

    void detectsConditionalForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("conditional");
        QTest::newRow("if form") << QStringLiteral("1 if 0 else 2") << true;
        QTest::newRow("ifelse form") << QStringLiteral("ifelse(1, 2, 3)") << true;
        QTest::newRow("nested in a function") << QStringLiteral("abs(1 if 0 else 2)") << true;
        QTest::newRow("trailing blanks") << QStringLiteral("1 if 0 else 2   ") << true;
        // The letters if inside a quoted name are not the keyword, so a plain text search would be
        // wrong here.
        QTest::newRow("name holding if") << QStringLiteral("T[\"lift\"] + 1") << false;
        QTest::newRow("syntax error") << QStringLiteral("1 if 0") << false;
        QTest::newRow("no if at all") << QStringLiteral("1 + 2") << false;
        // The conditional is complete, but the text around it does not parse, and that decides the
        // answer.
        QTest::newRow("form inside a syntax error") << QStringLiteral("(1 if 0 else 2) +") << false;
    }

    void detectsConditionalForms()
    {
        QFETCH(QString, text);
        QFETCH(bool, conditional);
        QCOMPARE(usesConditionalExpression(text), conditional);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestExpressionReferences)
#include "tst_expressionreferences.moc"
