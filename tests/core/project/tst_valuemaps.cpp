/*
 * Checks how values become text keys and how the tables keyed by them are read, chosen and copied:
 * state texts with colours, LED effects and a project's shared tables. The base is valueKeyText,
 * which gives equal numbers one spelling whatever their type or notation; the same equality
 * decides what counts as a repeat, and a value has to pass through it before it is looked up in an
 * enum map. Parsing is all or nothing, so one bad line or effect empties the result and sets a
 * message.
 */
#include "core/project/valuemaps.h"

#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "common/pythonoracle.h"

using namespace vtl;

namespace {

// The placeholder takes a line number counted from 1, with blank lines included.
const QString kBadLine = QStringLiteral("枚举映射第 %1 行无效：使用 数值=文字|#RRGGBB，数值不能重复");
const QString kBadEffects = QStringLiteral("灯效需要唯一数值键，取值为 off、steady、slow 或 fast");

} // namespace

class TestValueMaps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valueKeyOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("leading zeros") << "007" << "7";
        QTest::newRow("exponent") << "1e3" << "1000";
        QTest::newRow("trailing zero") << "2.50" << "2.5";
        QTest::newRow("minus zero") << "-0" << "0";
        // This has to be read as an integer: as a double it would round up to 2^64 and come out as
        // 1.8446744073709552e+19.
        QTest::newRow("max unsigned") << "18446744073709551615" << "18446744073709551615";
        QTest::newRow("min signed") << "-9223372036854775808" << "-9223372036854775808";
        QTest::newRow("hex is no number") << "0x10" << "";
        // Seventeen significant digits expose the double nearest to 0.1, which is not exactly a
        // tenth.
        QTest::newRow("tenth") << "0.1" << "0.10000000000000001";
        // The number is whole but lies above 2^64, so it takes the exponent form instead of plain
        // digits.
        QTest::newRow("huge") << "1e20" << "1e+20";
        QTest::newRow("blanks around") << "  12 " << "12";
        QTest::newRow("whole real") << "1.0" << "1";
        // Infinity and NaN have no key, even though a text-to-double conversion may accept these
        // words.
        QTest::newRow("infinite") << "inf" << "";
        QTest::newRow("nan") << "nan" << "";
        QTest::newRow("word") << "abc" << "";
        QTest::newRow("empty") << "" << "";
    }
    void valueKeyOfText()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        // Both overloads must agree, so that a value held in a variant and one taken from JSON
        // meet on the same key.
        QCOMPARE(valueKeyText(QVariant(text)), key);
        QCOMPARE(valueKeyText(QJsonValue(text)), key);
    }

    void valueKeyOfOtherValues()
    {
        // Booleans share their keys with the numbers 1 and 0, so a row for 1 also matches true.
        QCOMPARE(valueKeyText(QVariant(true)), QStringLiteral("1"));
        QCOMPARE(valueKeyText(QVariant(false)), QStringLiteral("0"));
        QCOMPARE(valueKeyText(QJsonValue(true)), QStringLiteral("1"));
        QCOMPARE(valueKeyText(QVariant(qlonglong(-5))), QStringLiteral("-5"));
        QCOMPARE(valueKeyText(QVariant(qulonglong(18446744073709551615ULL))), QStringLiteral("18446744073709551615"));
        QCOMPARE(valueKeyText(QVariant(1.5)), QStringLiteral("1.5"));
        QCOMPARE(valueKeyText(QVariant(3)), QStringLiteral("3"));
        QCOMPARE(valueKeyText(QVariant(float(0.5f))), QStringLiteral("0.5"));
        // An invalid variant, a JSON null and an object have no key, which is told by the same
        // empty string as for text that is no number.
        QCOMPARE(valueKeyText(QVariant()), QString());
        QCOMPARE(valueKeyText(QJsonValue()), QString());
        QCOMPARE(valueKeyText(QJsonValue(QJsonObject())), QString());
        // 2^63 as a double lies in the unsigned range; 2^64 is outside both.
        QCOMPARE(valueKeyText(QVariant(9223372036854775808.0)), QStringLiteral("9223372036854775808"));
        QCOMPARE(valueKeyText(QVariant(18446744073709551616.0)), QStringLiteral("1.8446744073709552e+19"));
    }

    // Non-integral and out-of-range numbers take C's "%.17g" form.
    void valueKeyMatchesPrintfOracle()
    {
        // The list reaches both forms. 1e16 + 0.5 is stored as 1e16, because doubles of that size
        // are 2 apart, and gives plain digits; 2.5e19 and -9.5e18 are whole but outside the 64-bit
        // ranges and give exponents.
        const QList<double> values = {0.1, 1.5, -2.75, 1e20, -1e20, 1e-5, 3.141592653589793, 1e300, -1e-300,
                                      123456789.125, 5e-324, 1.7976931348623157e308, 2.5e19, 0.30000000000000004,
                                      -9.5e18, 1e16 + 0.5, 6.02214076e23};
        QStringList reprs;
        // Seventeen digits are enough to restore the same double in Python, so both sides format
        // one value.
        for (double v : values)
            reprs.append(QString::number(v, 'g', 17));
        QByteArray output;
        QString error;
        const bool ran = vtltest::runPython(
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("import sys\nfor a in sys.argv[1:]:\n"
                                       "    v=float(a)\n"
                                       "    print(str(int(v)) if v==int(v) and -2**63<=v<2**64"
                                       " else '%.17g'%v)")}
                + reprs,
            QByteArray(), &output, &error);
        // An unsuccessful Python run fails the test; it is not skipped.
        QVERIFY2(ran, qPrintable(error));
        const QStringList expected = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
        // The sizes have to match first, as the loop below indexes both lists together.
        QCOMPARE(expected.size(), values.size());
        for (int i = 0; i < values.size(); ++i) {
            QCOMPARE(valueKeyText(QVariant(values.at(i))), expected.at(i));
            QCOMPARE(valueKeyText(QVariant(reprs.at(i))), expected.at(i));
        }
    }

    void parsesMappingRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("badLine"); // 0: valid
        QTest::newRow("three states") << "0=停止|#808080\n1=运行|#00C000\n2=故障|#FF0000" << 3 << 0;
        QTest::newRow("lower-case colour") << "1=运行|#00c000" << 1 << 0;
        QTest::newRow("no colour") << "1=运行" << 1 << 0;
        // A bar with nothing behind it counts as no colour, whereas a missing text after the
        // equals sign is an error.
        QTest::newRow("empty colour") << "1=运行|" << 1 << 0;
        QTest::newRow("CRLF lines") << "1=a\r\n2=b\r\n" << 2 << 0;
        QTest::newRow("blank text") << "   \n\n" << 0 << 0;
        QTest::newRow("colour word") << "1=运行|green" << 0 << 1;
        QTest::newRow("two bars") << "1=运行|#00C000|x" << 0 << 1;
        QTest::newRow("no value") << "=运行" << 0 << 1;
        QTest::newRow("no equals") << "运行" << 0 << 1;
        QTest::newRow("value not a number") << "abc=运行" << 0 << 1;
        QTest::newRow("no text") << "1=" << 0 << 1;
        // Repeats are found by value, not by spelling: 1 and 01 both have the key 1. The second
        // line is the one reported, and the valid first row is dropped with it.
        QTest::newRow("repeat as 01") << "1=开\n01=也开" << 0 << 2;
        QTest::newRow("repeat as 1.0") << "1=开\n1.0=也开" << 0 << 2;
        QTest::newRow("blank first line counts") << "\n运行" << 0 << 2;
        QTest::newRow("short colour") << "1=a|#12345" << 0 << 1;
    }
    void parsesMappingRows()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(int, badLine);
        // The preset text shows that a valid mapping leaves the caller's message alone.
        QString message = QStringLiteral("untouched");
        const QList<EnumRow> parsed = parseEnumMapping(text, &message);
        QCOMPARE(parsed.size(), rows);
        if (badLine)
            QCOMPARE(message, kBadLine.arg(badLine));
        else
            QCOMPARE(message, QStringLiteral("untouched"));
    }

    void rowKeepsTextAfterFurtherEquals()
    {
        // Only the first equals sign separates, so a=b survives as the text, and the blanks around
        // each part go. The row keeps 01 as typed; the map built below files it under 1, which is
        // why a lookup with 1.0 finds it.
        const QList<EnumRow> rows = parseEnumMapping(QStringLiteral(" 01 = a=b | #00C000 "));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), (EnumRow{QStringLiteral("01"), QStringLiteral("a=b"), QStringLiteral("#00C000")}));
        const EnumMap map = enumMapByValue(QStringLiteral("01=a=b|#00C000"));
        QCOMPARE(map.value(valueKeyText(QVariant(1.0))), qMakePair(QStringLiteral("a=b"), QStringLiteral("#00C000")));
        QVERIFY(enumMapByValue(QStringLiteral("1=a\nx")).isEmpty());
    }

    void parsesLedEffects_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("rejected");
        // A missing value means no effects, while the explicit null further down is rejected like
        // any other value that is no object.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0 << false;
        QTest::newRow("empty object") << QJsonValue(QJsonObject()) << 0 << false;
        QTest::newRow("two effects") << QJsonValue(QJsonObject{{"1", "slow"}, {"2", "steady"}}) << 2 << false;
        // JSON sees two different keys here, but both stand for the value 1 and so count as a
        // repeat.
        QTest::newRow("same key twice") << QJsonValue(QJsonObject{{"1", "slow"}, {"01", "fast"}}) << 0 << true;
        QTest::newRow("unknown effect") << QJsonValue(QJsonObject{{"1", "blink"}}) << 0 << true;
        QTest::newRow("upper case effect") << QJsonValue(QJsonObject{{"1", "Slow"}}) << 0 << true;
        QTest::newRow("key not a number") << QJsonValue(QJsonObject{{"on", "slow"}}) << 0 << true;
        QTest::newRow("effect not text") << QJsonValue(QJsonObject{{"1", 2}}) << 0 << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0 << true;
        QTest::newRow("array") << QJsonValue(QJsonArray{"slow"}) << 0 << true;
        QTest::newRow("text") << QJsonValue(QStringLiteral("slow")) << 0 << true;
    }
    void parsesLedEffects()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, size);
        QFETCH(bool, rejected);
        QString message;
        QCOMPARE(parseLedEffects(value, &message).size(), size);
        QCOMPARE(message, rejected ? kBadEffects : QString());
    }

    void widgetTextPrefersProjectTable()
    {
        const QJsonObject tables{{"Pumps", "1=开"}, {"Bad", 5}};
        QCOMPARE(widgetEnumText(QJsonObject{{"enumTable", "Pumps"}, {"textList", "1=自己"}}, tables),
                 QStringLiteral("1=开"));
        QCOMPARE(widgetEnumText(QJsonObject{{"enumTable", ""}, {"textList", "1=自己"}}, tables),
                 QStringLiteral("1=自己"));
        // A named table that does not exist gives no text. The widget's own textList is no
        // fallback for it and serves only while enumTable is empty.
        QCOMPARE(widgetEnumText(QJsonObject{{"enumTable", "Missing"}, {"textList", "1=自己"}}, tables), QString());
        QCOMPARE(widgetEnumText(QJsonObject{{"enumTable", "Bad"}}, tables), QString());
        QVERIFY(isMultiStateDisplay(QJsonObject{{"stateMode", "多状态"}}));
        QVERIFY(!isMultiStateDisplay(QJsonObject{{"stateMode", "单状态"}}));
    }

    void mergesTableUnderFreeName()
    {
        const QJsonObject source{{"Pumps", "1=开"}};
        QJsonObject target{{"Pumps", "1=关"}, {"Pumps (2)", "2=x"}};
        // Both Pumps and Pumps (2) are taken by other content, so the copy lands at (3). The size
        // of 3 checked below shows that the merge added one entry and replaced none.
        QCOMPARE(mergeEnumTable(QStringLiteral("Pumps"), source, target), QStringLiteral("Pumps (3)"));
        QCOMPARE(target.value("Pumps (3)").toString(), QStringLiteral("1=开"));
        QCOMPARE(target.size(), 3);

        QJsonObject identical{{"Pumps", "1=开"}};
        // The same name with the same content means the table is already there, so its name is
        // returned and nothing is added.
        QCOMPARE(mergeEnumTable(QStringLiteral("Pumps"), source, identical), QStringLiteral("Pumps"));
        QCOMPARE(identical.size(), 1);

        // A candidate taken by a different table in the source project is skipped too.
        const QJsonObject crowded{{"Pumps", "1=开"}, {"Pumps (2)", "9=z"}};
        QJsonObject other{{"Pumps", "1=关"}};
        // The target alone would allow Pumps (2); passing over it leaves that name to the source's
        // own table.
        QCOMPARE(mergeEnumTable(QStringLiteral("Pumps"), crowded, other), QStringLiteral("Pumps (3)"));
    }

    // Names may hold placeholders that QString::arg would fill. With chained calls on "%1 (%2)",
    // the name A%2 would first give "A%2 (%2)" and then "A2 (2)", losing the percent sign.
    void mergedNameKeepsPercentSigns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("%1") << "T%1";
        QTest::newRow("%2") << "A%2";
        QTest::newRow("%%") << "B%%";
        QTest::newRow("%1 and %2") << "%2 %1";
    }
    void mergedNameKeepsPercentSigns()
    {
        QFETCH(QString, name);
        const QJsonObject source{{name, "1=开"}};
        QJsonObject target{{name, "1=关"}};
        QCOMPARE(mergeEnumTable(name, source, target), name + QStringLiteral(" (2)"));
        QCOMPARE(target.value(name + QStringLiteral(" (2)")).toString(), QStringLiteral("1=开"));
    }
};

QTEST_GUILESS_MAIN(TestValueMaps)
#include "tst_valuemaps.moc"
