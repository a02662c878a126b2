/*
 * Checks parseChartJson with texts it must read, texts it must refuse with an exact message, and
 * seeded random texts. What it reads is JSON plus NaN, Infinity and -Infinity, turned into a tree
 * of ChartJsonValue nodes whose children hold array elements or member values. Refusals are
 * compared as whole strings built by jsonError, so a change to the wording or to the way positions
 * are counted breaks these tests. The random part checks only what holds for any text: the size of
 * the tree, or the start of the message.
 */
#include "runtime/charts/chartjson.h"

#include <QTest>

#include <cmath>
#include <random>

using namespace vtl;

namespace {

// The position starts at 1 and counts UTF-16 units. Both arguments go into one arg() call, so a
// percent sign in the first could not be taken for a place marker.
QString jsonError(const QString &specific, int position)
{
    return QStringLiteral("JSON 格式错误: %1（第 %2 个字符）").arg(specific, QString::number(position));
}

// Counts the node itself and everything below it: a plain number is 1, [1,2] is 3. It recurses as
// deep as the tree, which is bounded by the parser's limit on nesting.
qsizetype nodeCount(const ChartJsonValue &node)
{
    qsizetype n = 1;
    for (const ChartJsonValue &child : node.children)
        n += nodeCount(child);
    return n;
}

} // namespace

class TestChartJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsArrayOfEveryKind()
    {
        ChartJsonValue root;
        QString error;
        QVERIFY2(parseChartJson(QStringLiteral("  [1, 2.5, -0, NaN, Infinity, -Infinity, null, true]  "), &root, &error),
                 qPrintable(error));
        QCOMPARE(root.kind, ChartJsonValue::Array);
        QCOMPARE(root.children.size(), size_t(8));
        const auto &c = root.children;
        QCOMPARE(c[0].kind, ChartJsonValue::Integer);
        QCOMPARE(c[0].number, 1.0);
        QCOMPARE(c[1].kind, ChartJsonValue::Real);
        QCOMPARE(c[1].number, 2.5);
        // Without a point or an exponent, -0 is an Integer and loses its sign. The text -0.0 in
        // the number table further down is a Real and keeps it.
        QCOMPARE(c[2].kind, ChartJsonValue::Integer);
        QCOMPARE(c[2].number, 0.0);
        QVERIFY(!std::signbit(c[2].number));
        QCOMPARE(c[3].kind, ChartJsonValue::Real);
        QVERIFY(std::isnan(c[3].number));
        QCOMPARE(c[4].kind, ChartJsonValue::Real);
        QVERIFY(std::isinf(c[4].number) && c[4].number > 0);
        QCOMPARE(c[5].kind, ChartJsonValue::Real);
        QVERIFY(std::isinf(c[5].number) && c[5].number < 0);
        QCOMPARE(c[6].kind, ChartJsonValue::Null);
        QCOMPARE(c[7].kind, ChartJsonValue::Bool);
        QVERIFY(c[7].boolValue);
    }

    void keepsRepeatedMembersInOrder()
    {
        ChartJsonValue root;
        QVERIFY(parseChartJson(QStringLiteral("{\"a\":1,\"a\":2}"), &root));
        QCOMPARE(root.kind, ChartJsonValue::Object);
        // memberNames and children run in parallel: name i belongs to child i. A repeated name
        // therefore needs its own entry in both, and the later value does not replace the earlier
        // one.
        QCOMPARE(root.memberNames, QStringList({"a", "a"}));
        QCOMPARE(root.children.at(0).number, 1.0);
        QCOMPARE(root.children.at(1).number, 2.0);
    }

    void readsStringsAndEscapes()
    {
        ChartJsonValue root;
        QVERIFY(parseChartJson(QStringLiteral("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\\u0000\\ud800x\u00fc\""),
                               &root));
        QCOMPARE(root.kind, ChartJsonValue::String);
        QString expected = QStringLiteral("\"\\/\b\f\n\r\t\u00e9") + QString::fromUcs4(U"\U0001F600");
        // Appended as single QChars because neither is ordinary text: the escaped NUL stays inside
        // the string without ending it, and the high surrogate without a partner is kept as it is,
        // neither refused nor replaced.
        expected += QChar(0);
        expected += QChar(0xD800);
        expected += QStringLiteral("x\u00fc");
        QCOMPARE(root.text, expected);
    }

    void readsNumberEdges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("number");
        const double inf = std::numeric_limits<double>::infinity();
        // Too large for a double becomes infinity and too small becomes zero with its sign kept;
        // neither is an error. The kind follows the notation and not the size, so 400 plain digits
        // are still an Integer although their number is infinite.
        QTest::newRow("1e400") << QStringLiteral("1e400") << int(ChartJsonValue::Real) << inf;
        QTest::newRow("-1e-400") << QStringLiteral("-1e-400") << int(ChartJsonValue::Real) << -0.0;
        QTest::newRow("-0.0") << QStringLiteral("-0.0") << int(ChartJsonValue::Real) << -0.0;
        QTest::newRow("400 digits") << QString(400, QLatin1Char('7')) << int(ChartJsonValue::Integer) << inf;
        QTest::newRow("exponent sign") << QStringLiteral("2E-1") << int(ChartJsonValue::Real) << 0.2;
        QTest::newRow("negative integer") << QStringLiteral("-17") << int(ChartJsonValue::Integer) << -17.0;
    }
    void readsNumberEdges()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(double, number);
        ChartJsonValue root;
        QVERIFY(parseChartJson(text, &root));
        QCOMPARE(int(root.kind), kind);
        QCOMPARE(root.number, number);
        // 0.0 and -0.0 pass the comparison above as equal, so the sign needs its own check.
        QCOMPARE(std::signbit(root.number), std::signbit(number));
    }

    void reportsFirstFaultWithItsPosition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("specific");
        QTest::addColumn<int>("position");
        const QString extra = QStringLiteral("多余的数据");
        const QString missing = QStringLiteral("缺少值");
        // The comma promises another value, so the fault is the bracket in fourth place and not
        // the comma before it.
        QTest::newRow("trailing comma in array") << QStringLiteral("[1,]") << missing << 4;
        // A number ends where its grammar ends: 0 is complete, and the 1 after it is left over at
        // position 2. In the same way "1." reads as 1 with a point left over.
        QTest::newRow("leading zero") << QStringLiteral("01") << extra << 2;
        QTest::newRow("point without digits") << QStringLiteral("1.") << extra << 2;
        QTest::newRow("literal prefix") << QStringLiteral("nullx") << extra << 5;
        QTest::newRow("extra after blanks") << QStringLiteral("[] \n x") << extra << 6;
        // When the text runs out, the position is one past its last character: four characters
        // here, so 5.
        QTest::newRow("unterminated string") << QStringLiteral("\"abc") << QStringLiteral("字符串没有结束") << 5;
        QTest::newRow("lone minus") << QStringLiteral("-") << missing << 1;
        QTest::newRow("minus NaN") << QStringLiteral("-NaN") << missing << 1;
        QTest::newRow("lower-case infinity") << QStringLiteral("infinity") << missing << 1;
        QTest::newRow("plus Infinity") << QStringLiteral("+Infinity") << missing << 1;
        QTest::newRow("empty text") << QString() << missing << 1;
        QTest::newRow("only blanks") << QStringLiteral(" \r\n\t") << missing << 5;
        QTest::newRow("byte-order mark") << QStringLiteral("\ufeff{}") << missing << 1;
        QTest::newRow("form feed is no blank") << QStringLiteral("\f1") << missing << 1;
        QTest::newRow("missing colon") << QStringLiteral("{\"a\" 1}") << QStringLiteral("缺少 ':'") << 6;
        QTest::newRow("number as name") << QStringLiteral("{1:2}") << QStringLiteral("缺少用双引号括起的名称") << 2;
        QTest::newRow("trailing comma in object")
            << QStringLiteral("{\"a\":1,}") << QStringLiteral("缺少用双引号括起的名称") << 8;
        QTest::newRow("object needs comma")
            << QStringLiteral("{\"a\":1 \"b\":2}") << QStringLiteral("缺少 ',' 或 '}'") << 8;
        QTest::newRow("array needs comma") << QStringLiteral("[1 2]") << QStringLiteral("缺少 ',' 或 ']'") << 4;
        QTest::newRow("unclosed array") << QStringLiteral("[1") << QStringLiteral("缺少 ',' 或 ']'") << 3;
        QTest::newRow("raw tab in string") << QStringLiteral("[\"a\tb\"]") << QStringLiteral("字符串里有控制字符") << 4;
        // Faults in an escape are reported at its backslash. In the row with the bad hex digit
        // that is position 5, although the g itself stands ninth.
        QTest::newRow("escape x") << QStringLiteral("\"\\x\"") << QStringLiteral("无效的转义") << 2;
        QTest::newRow("backslash at end") << QStringLiteral("\"\\") << QStringLiteral("无效的转义") << 2;
        QTest::newRow("upper-case escape") << QStringLiteral("\"\\N\"") << QStringLiteral("无效的转义") << 2;
        QTest::newRow("bad hex digit") << QStringLiteral("[\"ab\\u12g4\"]") << QStringLiteral("无效的 \\u 转义") << 5;
        QTest::newRow("short \\u at end") << QStringLiteral("\"\\u12") << QStringLiteral("无效的 \\u 转义") << 2;
        // The emoji takes two UTF-16 units, so the x is at 7; counted by characters it would be at
        // 6.
        QTest::newRow("astral character counts twice")
            << QString::fromUcs4(U"[\"\U0001F600\" x") << QStringLiteral("缺少 ',' 或 ']'") << 7;
    }
    void reportsFirstFaultWithItsPosition()
    {
        QFETCH(QString, text);
        QFETCH(QString, specific);
        QFETCH(int, position);
        ChartJsonValue out;
        // Preset to something the default does not hold, so that a partial result, such as the
        // array begun by "[1,]", would show up in the checks below.
        out.kind = ChartJsonValue::Bool;
        out.boolValue = true;
        QString error;
        QVERIFY(!parseChartJson(text, &out, &error));
        QCOMPARE(error, jsonError(specific, position));
        // A failed read leaves the output as it was.
        QCOMPARE(out.kind, ChartJsonValue::Bool);
        QVERIFY(out.boolValue);
    }

    void boundsNesting()
    {
        ChartJsonValue root;
        // 513 levels are the most that is read; the fault for 514 is placed at the bracket that
        // opens the level too many.
        QVERIFY(parseChartJson(QString(513, QLatin1Char('[')) + QString(513, QLatin1Char(']')), &root));
        QString error;
        QVERIFY(!parseChartJson(QString(514, QLatin1Char('[')) + QString(514, QLatin1Char(']')), &root, &error));
        QCOMPARE(error, jsonError(QStringLiteral("嵌套太深"), 514));
        // Objects count the same, and a hostile depth fails as early.
        QString objects;
        for (int i = 0; i < 514; ++i)
            objects += QStringLiteral("{\"a\":");
        QVERIFY(!parseChartJson(objects + QStringLiteral("1"), &root, &error));
        // Each level is the five characters {"a": so the 514th brace follows 513 x 5 = 2565 others
        // and stands at 2566.
        QCOMPARE(error, jsonError(QStringLiteral("嵌套太深"), 514 * 5 + 1 - 5));
        QVERIFY(!parseChartJson(QString(1000000, QLatin1Char('[')), &root, &error));
        QCOMPARE(error, jsonError(QStringLiteral("嵌套太深"), 514));
    }

    // Seeded noise and mutated documents: no crash, and the tree never has more nodes
    // than the text has characters.
    void survivesSeededNoise()
    {
        static const QString alphabet = QStringLiteral("{}[]\",:0123456789.-+eE \\unltrfaNIy\tx\u00e9");
        const QStringList seeds{QStringLiteral("{\"A\":[1,2.5,null,true,\"3\"],\"B\":[]}"),
                                QStringLiteral("[{\"name\":\"A\",\"values\":[1e3,-0.0,NaN]}]"),
                                QStringLiteral("\"\\ud83d\\ude00\\n\"")};
        // The seed is fixed so that a failure comes back on the next run. Other standard libraries
        // may still draw different texts, as the distributions are not specified exactly.
        std::mt19937 rng(49);
        std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
        std::uniform_int_distribution<int> length(0, 48);
        int parsed = 0;
        for (int round = 0; round < 60000; ++round) {
            QString text;
            // Odd rounds are pure noise of 0 to 48 characters; even rounds make one to three edits
            // to a valid document, which gets further into the parser.
            if (round % 2) {
                const int n = length(rng);
                for (int i = 0; i < n; ++i)
                    text.append(alphabet.at(pick(rng)));
            } else {
                // Only even rounds come here, yet all three seeds get their turn: rounds 0, 2 and
                // 4 pick seeds 0, 2 and 1.
                text = seeds.at(round % seeds.size());
                for (int edits = 1 + int(rng() % 3); edits > 0; --edits) {
                    // The extra one lets an insertion land behind the last character and keeps the
                    // divisor above zero when the text is empty. A removal at that place is not
                    // possible, so it turns into an insertion.
                    const int at = int(rng() % quint32(text.size() + 1));
                    if (rng() % 2 && at < text.size())
                        text.remove(at, 1);
                    else
                        text.insert(at, alphabet.at(pick(rng)));
                }
            }
            ChartJsonValue root;
            QString error;
            if (parseChartJson(text, &root, &error)) {
                ++parsed;
                QVERIFY(nodeCount(root) <= std::max<qsizetype>(text.size(), 1));
            } else {
                QVERIFY(error.startsWith(QStringLiteral("JSON 格式错误: ")));
            }
        }
        // Without this, the loop could pass with every text refused and the node count never
        // checked.
        QVERIFY(parsed > 0);
    }
};

QTEST_GUILESS_MAIN(TestChartJson)
#include "tst_chartjson.moc"
