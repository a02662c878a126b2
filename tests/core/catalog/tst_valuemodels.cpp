// Colour ranges, bit profiles and tab names.
#include "core/catalog/bitprofile.h"
#include "core/catalog/colorrange.h"
#include "core/catalog/tabnames.h"
#include "catalogtestkit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <cmath>
#include <limits>

using namespace vtl;
using catalogtest::kAbsent;

namespace {

// Checks free functions that read colour ranges, bit profiles, hex colours and tab names from
// stored values. Colour ranges are parsed from a JSON list, and the result is then used to find
// the colour for a number. Bit profiles are seen from two sides: checkBitProfiles reports the
// first fault, while bitProfile and objectWidth replace faulty parts with defaults. band makes one
// range row and leaves out an undefined minimum, so that an absent bound can be told from a null
// one. Each slot builds its own input.
QJsonObject band(const QJsonValue &min, const char *color)
{
    QJsonObject row{{"color", color}};
    if (!min.isUndefined())
        row.insert("min", min);
    return row;
}

// One text covers every fault within a row, so the row number put in for %1, counted from 1, is
// all that tells the cases apart.
const char *const kRowError = "颜色区间第 %1 行无效：下限须递增，仅首行可留空，颜色格式为 #RRGGBB";

} // namespace

class TestValueModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A count of 0 with a message means the whole list was refused: a fault in row 2 does not
    // leave row 1 behind. A count of 0 with no message is a valid empty list.
    void colorRanges_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        const QString ok;
        const QString row2 = QString::fromUtf8(kRowError).arg(2);
        const QString row1 = QString::fromUtf8(kRowError).arg(1);
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0 << ok;
        QTest::newRow("empty list") << QJsonValue(QJsonArray()) << 0 << ok;
        QTest::newRow("not a list") << QJsonValue("x") << 0 << QStringLiteral("颜色区间必须是列表");
        QTest::newRow("null is not a list") << QJsonValue(QJsonValue::Null) << 0
                                            << QStringLiteral("颜色区间必须是列表");
        // An absent minimum leaves the first band open downwards. Numbers and numeric text may be
        // mixed: 10 is followed by "20".
        QTest::newRow("open first row")
            << QJsonValue(QJsonArray{band(kAbsent, "#000000"), band(10, "#111111"), band("20", "#222222")})
            << 3 << ok;
        // Blank text counts as an absent minimum, while "ten" further down is a faulty one.
        QTest::newRow("blank first row") << QJsonValue(QJsonArray{band("  ", "#000000")}) << 1 << ok;
        // Bounds must rise strictly; the second 10 is not above the first, so row 2 is named.
        QTest::newRow("equal bounds")
            << QJsonValue(QJsonArray{band(10, "#000000"), band(10, "#111111")}) << 0 << row2;
        QTest::newRow("falling bounds")
            << QJsonValue(QJsonArray{band(10, "#000000"), band(5, "#111111")}) << 0 << row2;
        QTest::newRow("open second row")
            << QJsonValue(QJsonArray{band(10, "#000000"), band(kAbsent, "#111111")}) << 0 << row2;
        QTest::newRow("named colour") << QJsonValue(QJsonArray{band(1, "red")}) << 0 << row1;
        QTest::newRow("colour with a space") << QJsonValue(QJsonArray{band(1, " #FF0000")}) << 0 << row1;
        // Colours are not trimmed, and a pattern ending in $ could accept a final line feed, hence
        // a case of its own.
        QTest::newRow("colour with a line feed") << QJsonValue(QJsonArray{band(1, "#FF0000\n")}) << 0 << row1;
        QTest::newRow("lower-case colour") << QJsonValue(QJsonArray{band(1, "#ff00aa")}) << 1 << ok;
        QTest::newRow("text that is no number") << QJsonValue(QJsonArray{band("ten", "#000000")}) << 0 << row1;
        // A null minimum does not open the band, although a missing key would in this first row.
        QTest::newRow("null bound") << QJsonValue(QJsonArray{band(QJsonValue::Null, "#000000")}) << 0 << row1;
        QTest::newRow("row that is no object") << QJsonValue(QJsonArray{5}) << 0 << row1;
    }

    void colorRanges()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, count);
        QFETCH(QString, message);
        // Starting with a non-empty text proves that success clears the message; if it were left
        // alone, the valid rows would fail.
        QString got = QStringLiteral("stale");
        const QList<ColorRange> ranges = parseColorRanges(value, &got);
        QCOMPARE(ranges.size(), count);
        QCOMPARE(got, message);
        // The message pointer can be left out, and the parse has to give the same number of
        // ranges.
        QCOMPARE(parseColorRanges(value).size(), count); // no message wanted
    }

    void colourOfAValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("withOpenBand");
        QTest::addColumn<QString>("withoutOpenBand");
        QTest::newRow("5") << 5.0 << "#000000" << "";
        // A band includes its own lower bound and runs up to the next one: 10 already has the
        // second colour, and 19.99 still has it because it is below 20.
        QTest::newRow("10 belongs to its band") << 10.0 << "#111111" << "#111111";
        QTest::newRow("19.99") << 19.99 << "#111111" << "#111111";
        QTest::newRow("25") << 25.0 << "#222222" << "#222222";
        // The open band has no lower limit and so takes in minus infinity. Without that band,
        // anything below 10 has no colour.
        QTest::newRow("minus infinity")
            << -std::numeric_limits<double>::infinity() << "#000000" << "";
        // NaN compares false with every number, and even the open band must not claim it.
        QTest::newRow("NaN") << std::nan("") << "" << "";
    }

    void colourOfAValue()
    {
        QFETCH(double, value);
        QFETCH(QString, withOpenBand);
        QFETCH(QString, withoutOpenBand);
        // The two lists differ in the open first band alone, so any difference between the
        // expected columns comes from it.
        const QList<ColorRange> open = parseColorRanges(
            QJsonArray{band(kAbsent, "#000000"), band(10, "#111111"), band(20, "#222222")});
        const QList<ColorRange> closed =
            parseColorRanges(QJsonArray{band(10, "#111111"), band(20, "#222222")});
        QCOMPARE(colorForValue(open, value), withOpenBand);
        QCOMPARE(colorForValue(closed, value), withoutOpenBand);
        QCOMPARE(colorForValue({}, value), QString());
    }

    void bitProfileChecks_data()
    {
        QTest::addColumn<QJsonObject>("profiles");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << QJsonObject() << QString();
        // Two bits for a width of 16 are enough, and the empty second object shows that name and
        // colour may both be missing.
        QTest::newRow("sound")
            << QJsonObject{{"p", QJsonObject{{"width", 16},
                                             {"bits", QJsonArray{QJsonObject{{"name", "Run"}, {"color", "#00FF00"}},
                                                                 QJsonObject()}}}}}
            << QString();
        QTest::newRow("width absent") << QJsonObject{{"p", QJsonObject()}} << QString();
        // The faulty key is a single space and is quoted as it stands, which is why the message
        // has three spaces in a row.
        QTest::newRow("blank name") << QJsonObject{{" ", QJsonObject()}}
                                    << QStringLiteral("位配置   必须是8或16位对象");
        QTest::newRow("not an object") << QJsonObject{{"p", 8}} << QStringLiteral("位配置 p 必须是8或16位对象");
        QTest::newRow("width 12") << QJsonObject{{"p", QJsonObject{{"width", 12}}}}
                                  << QStringLiteral("位配置 p 必须是8或16位对象");
        // The width must be a JSON number; the text "8" is refused and not converted.
        QTest::newRow("width as text") << QJsonObject{{"p", QJsonObject{{"width", "8"}}}}
                                       << QStringLiteral("位配置 p 必须是8或16位对象");
        QTest::newRow("bits not a list") << QJsonObject{{"p", QJsonObject{{"bits", QJsonObject()}}}}
                                         << QStringLiteral("位配置 p 的 bits 必须是数组");
        QTest::newRow("bit not an object") << QJsonObject{{"p", QJsonObject{{"bits", QJsonArray{1}}}}}
                                           << QStringLiteral("位配置 p 的位名应为文本、颜色应为 #RRGGBB");
        QTest::newRow("name not a text")
            << QJsonObject{{"p", QJsonObject{{"bits", QJsonArray{QJsonObject{{"name", 3}}}}}}}
            << QStringLiteral("位配置 p 的位名应为文本、颜色应为 #RRGGBB");
        QTest::newRow("bad colour")
            << QJsonObject{{"p", QJsonObject{{"bits", QJsonArray{QJsonObject{{"color", "green"}}}}}}}
            << QStringLiteral("位配置 p 的位名应为文本、颜色应为 #RRGGBB");
        // QJsonObject keeps its keys sorted, so "a" is visited first although "b" is written
        // first. The check stops there, and the width 9 in "b" goes unmentioned.
        QTest::newRow("first profile in key order")
            << QJsonObject{{"b", QJsonObject{{"width", 9}}}, {"a", QJsonObject{{"bits", 1}}}}
            << QStringLiteral("位配置 a 的 bits 必须是数组");
        // Nine bits for a width of 8 pass the check; bitProfile cuts the surplus later.
        QTest::newRow("more bits than the width is fine")
            << QJsonObject{{"p", QJsonObject{{"width", 8}, {"bits", QJsonArray{QJsonObject(), QJsonObject(),
                                                                               QJsonObject(), QJsonObject(),
                                                                               QJsonObject(), QJsonObject(),
                                                                               QJsonObject(), QJsonObject(),
                                                                               QJsonObject()}}}}}
            << QString();
    }

    void bitProfileChecks()
    {
        QFETCH(QJsonObject, profiles);
        QFETCH(QString, message);
        QCOMPARE(checkBitProfiles(profiles), message);
    }

    void bitProfilesNormalise()
    {
        // These entries hold faults that checkBitProfiles would report, such as a width of 12 or a
        // name that is a number. bitProfile has to give a complete profile all the same.
        const QJsonObject profiles{
            {"wide", QJsonObject{{"width", 16},
                                 {"bits", QJsonArray{QJsonObject{{"name", "Run"}, {"color", "#00ff00"}},
                                                     QJsonObject{{"name", ""}, {"color", "bad"}},
                                                     QJsonObject{{"name", 7}}}}}},
            {"odd", QJsonObject{{"width", 12}}},
        };
        const QJsonObject wide = bitProfile(profiles, QStringLiteral("wide"));
        QCOMPARE(wide.value("width"), QJsonValue(16));
        const QJsonArray bits = wide.value("bits").toArray();
        // Three bits are listed, and the list is filled up to the width of 16.
        QCOMPARE(bits.size(), 16);
        QCOMPARE(bits.at(0).toObject(), (QJsonObject{{"name", "Run"}, {"color", "#00ff00"}}));
        // An empty name is still text and is kept, whereas the unusable colour gives way to the
        // default.
        QCOMPARE(bits.at(1).toObject(), (QJsonObject{{"name", ""}, {"color", "#228866"}}));
        // The name 7 is not text, so one is made from the position, counted from 0: the third bit
        // becomes B2.
        QCOMPARE(bits.at(2).toObject(), (QJsonObject{{"name", "B2"}, {"color", "#228866"}}));
        QCOMPARE(bits.at(3).toObject(), (QJsonObject{{"name", "B3"}, {"color", "#228866"}}));
        QCOMPARE(bits.at(15).toObject(), (QJsonObject{{"name", "B15"}, {"color", "#228866"}}));

        const QJsonObject odd = bitProfile(profiles, QStringLiteral("odd"));
        // Widths other than 8 and 16 fall back to 8, and the bit list follows the corrected width.
        QCOMPARE(odd.value("width"), QJsonValue(8));
        QCOMPARE(odd.value("bits").toArray().size(), 8);
        // An unknown profile name gives a full default profile of eight bits, B7 being the last.
        const QJsonObject missing = bitProfile(profiles, QStringLiteral("nope"));
        QCOMPARE(missing.value("bits").toArray().at(7).toObject().value("name"), QJsonValue("B7"));

        // Bits beyond the width are dropped.
        QJsonArray many;
        for (int i = 0; i < 20; ++i)
            many.append(QJsonObject{{"name", QString::number(i)}});
        // No width is given, so 8 applies and 8 of the 20 bits remain.
        QCOMPARE(bitProfile({{"m", QJsonObject{{"bits", many}}}}, QStringLiteral("m"))
                     .value("bits").toArray().size(),
                 8);

        // objectWidth follows the same fallback as bitProfile. In the last case the text "16"
        // gives 8, because text is not read as a number.
        QCOMPARE(objectWidth(profiles, QStringLiteral("wide")), 16);
        QCOMPARE(objectWidth(profiles, QStringLiteral("odd")), 8);
        QCOMPARE(objectWidth(profiles, QStringLiteral("nope")), 8);
        QCOMPARE(objectWidth({{"s", QJsonObject{{"width", "16"}}}}, QStringLiteral("s")), 8);
    }

    void hexColours()
    {
        QVERIFY(isHexColor(QStringLiteral("#A1b2C3")));
        // Five digits and seven digits bracket the required six, so neither a short match nor a
        // matching prefix is enough.
        QVERIFY(!isHexColor(QStringLiteral("#A1b2C")));
        QVERIFY(!isHexColor(QStringLiteral("#A1b2C3D")));
        QVERIFY(!isHexColor(QStringLiteral("#A1b2C3 ")));
        QVERIFY(!isHexColor(QStringLiteral("#A1b2C3\n")));
        QVERIFY(!isHexColor(QStringLiteral("A1b2C3")));
        QVERIFY(!isHexColor(QString()));
    }

    void tabNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // The result has at least one name: with no text, or with blank lines alone, a default
        // first tab is supplied.
        QTest::newRow("empty") << QString() << QStringList{"标签1"};
        QTest::newRow("blank lines") << QStringLiteral(" \n\t\n  ") << QStringList{"标签1"};
        QTest::newRow("trimmed") << QStringLiteral("  A \n B  ") << QStringList{"A", "B"};
        QTest::newRow("blank line dropped") << QStringLiteral("A\n\nB\n") << QStringList{"A", "B"};
        // The carriage return counts as white space at the end of a line and must not stay in the
        // name A.
        QTest::newRow("CR LF") << QStringLiteral("A\r\nB") << QStringList{"A", "B"};
        QTest::newRow("default") << QStringLiteral("标签1\n标签2\n标签3")
                                 << QStringList{"标签1", "标签2", "标签3"};
    }

    void tabNames()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        // The slot has the same name as the function under test and hides it inside the class, so
        // the vtl:: prefix is required.
        QCOMPARE(vtl::tabNames(text), names);
    }
};

// Runs the slots under a QCoreApplication, with no display needed. The .moc include that follows
// has to stay, because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestValueModels)
#include "tst_valuemodels.moc"
