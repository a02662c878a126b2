/*
 * Pins down the chart helpers that need no widget: reading series, axes and titles from JSON,
 * formatting numbers, choosing axis ranges and label steps, and placing the plot and the tool-tip.
 * Most of it is tables of input and expected result, compared through QTEST with the column of the
 * given name. The thread running through them is tolerance: input of the wrong type, out of range
 * or not finite gives a default and never an error. Only the colour helpers depend on the theme,
 * which is set to light before each test.
 */
#include "kit/common/thememanager.h"
#include "kit/components/chart/chartoption.h"
#include "kit/components/chart/chartrender.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace SableQt;

namespace {

using kittest::parse;

// Sets the values and leaves all other fields as a new ChartSeries has them.
ChartSeries valuesSeries(const QList<double> &values)
{
    ChartSeries series;
    series.values = values;
    return series;
}

} // namespace

class TestChartOption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Done before each test and not after, so a test may end in the dark theme without cleaning
    // up.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void seriesElementsReadByTheirForm()
    {
        const QList<ChartSeries> series =
            parseChartSeries(parse(R"({"series":[{"data":[1,[2,5],{"value":4},"x",null]}]})"));
        QCOMPARE(series.size(), 1);
        QCOMPARE(series.at(0).type, QStringLiteral("line"));
        QCOMPARE(series.at(0).name, QString());
        // Each element of data gives exactly one value, so positions keep matching the axis
        // categories. A pair gives its second number, an object its "value", and text or null
        // counts as 0.
        QCOMPARE(series.at(0).values, (QList<double>{1, 5, 4, 0, 0}));
        // Only the pair becomes a point, with both of its numbers; the same 5 is also found in
        // values.
        QCOMPARE(series.at(0).points, (QList<QPointF>{QPointF(2, 5)}));
        QVERIFY(!series.at(0).areaStyle);
    }

    void wrongTypedKeysFallBack_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("area");
        QTest::addColumn<int>("yAxisIndex");
        QTest::addColumn<QList<double>>("values");
        // The presence of the areaStyle key is what counts, not its content, so even false or null
        // turns the fill on.
        QTest::newRow("area false still fills") << R"({"name":"A","areaStyle":false})" << "A" << "line" << true << 0
                                                << QList<double>{};
        QTest::newRow("area null still fills") << R"({"areaStyle":null})" << "" << "line" << true << 0
                                               << QList<double>{};
        QTest::newRow("fractional axis index") << R"({"yAxisIndex":1.5})" << "" << "line" << false << 0
                                               << QList<double>{};
        QTest::newRow("whole axis index") << R"({"yAxisIndex":2})" << "" << "line" << false << 2 << QList<double>{};
        // 1e12 is a whole number but doesn't fit an int, so it is treated like the fractional
        // index and gives 0.
        QTest::newRow("axis index past int") << R"({"yAxisIndex":1e12})" << "" << "line" << false << 0
                                             << QList<double>{};
        QTest::newRow("axis index as text") << R"({"yAxisIndex":"1"})" << "" << "line" << false << 0
                                            << QList<double>{};
        QTest::newRow("name and type numbers") << R"({"name":7,"type":3})" << "" << "line" << false << 0
                                               << QList<double>{};
        QTest::newRow("data an object") << R"({"type":"bar","data":{"value":3}})" << "" << "bar" << false << 0
                                        << QList<double>{};
        // A pair needs two elements and a numeric second one: [9] fails the first condition and
        // [1,"q"] the second. Numbers written as text aren't converted, so "3" becomes 0 as well.
        QTest::newRow("short pair") << R"({"data":[[9],[1,"q"],{"value":"3"},true]})" << "" << "line" << false << 0
                                    << QList<double>{0, 0, 0, 0};
        QTest::newRow("huge numbers kept") << R"({"data":[1e308,-1e308]})" << "" << "line" << false << 0
                                           << QList<double>{1e308, -1e308};
    }

    void wrongTypedKeysFallBack()
    {
        QFETCH(QString, json);
        const QJsonObject series = QJsonDocument::fromJson(json.toUtf8()).object();
        // Each row describes a single series; the array around it is added here to keep the rows
        // short.
        const QList<ChartSeries> parsed = parseChartSeries(QJsonObject{{"series", QJsonArray{series}}});
        QCOMPARE(parsed.size(), 1);
        QTEST(parsed.at(0).name, "name");
        QTEST(parsed.at(0).type, "type");
        QTEST(parsed.at(0).areaStyle, "area");
        QTEST(parsed.at(0).yAxisIndex, "yAxisIndex");
        QTEST(parsed.at(0).values, "values");
    }

    void numbersThatAreNotFiniteGiveTheDefault()
    {
        // JSON text can't express NaN or infinity, so these values are built directly and not
        // parsed.
        QCOMPARE(chartNumber(QJsonValue(std::numeric_limits<double>::quiet_NaN()), 7), 7.0);
        QCOMPARE(chartNumber(QJsonValue(std::numeric_limits<double>::infinity()), 7), 7.0);
        QCOMPARE(chartInteger(QJsonValue(-std::numeric_limits<double>::infinity()), 3), 3);
        // The lowest int is still accepted, while 2147483648 in the next check is one past the
        // highest. It is written as a subtraction because 2147483648 itself doesn't fit an int
        // literal.
        QCOMPARE(chartInteger(QJsonValue(-2147483648.0), 3), -2147483647 - 1);
        QCOMPARE(chartInteger(QJsonValue(2147483648.0), 3), 3);
    }

    void seriesThatAreNotObjectsReadAsEmpty()
    {
        const QList<ChartSeries> parsed = parseChartSeries(parse(R"({"series":[3,"x",null,[1,2]]})"));
        // Elements that aren't objects still take up a place, so the index of a series in the
        // result equals its index in the option.
        QCOMPARE(parsed.size(), 4);
        for (const ChartSeries &s : parsed) {
            QCOMPARE(s.type, QStringLiteral("line"));
            QVERIFY(s.values.isEmpty());
        }
        QVERIFY(parseChartSeries(parse(R"({"series":{"type":"pie"}})")).isEmpty());
        // A missing type is reported here as empty text, whereas parseChartSeries fills in "line".
        // The spelling is passed on unchanged, so "Pie" keeps its capital.
        QCOMPARE(firstSeriesType(parse(R"({"series":[{"data":[]}]})")), QString());
        QCOMPARE(firstSeriesType(parse(R"({"series":[{"type":"Pie"}]})")), QStringLiteral("Pie"));
        QCOMPARE(firstSeriesType(parse(R"({"series":"pie"})")), QString());
    }

    void axisCategoriesAndObjects_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("name");
        // Seven elements give seven labels. Those without a sensible text become empty and aren't
        // dropped, so later labels stay with their values.
        QTest::newRow("object") << R"({"xAxis":{"name":"t","data":["Mon",2,true,null,2.5,{"a":1},[1]]}})"
                                << QStringList{"Mon", "2", "true", "", "2.5", "", ""} << "t";
        QTest::newRow("array uses its first") << R"({"xAxis":[{"data":["a"]},{"data":["b"]}]})"
                                              << QStringList{"a"} << "";
        QTest::newRow("empty array") << R"({"xAxis":[]})" << QStringList{} << "";
        QTest::newRow("not an object") << R"({"xAxis":"Mon"})" << QStringList{} << "";
        // The numeric name isn't turned into text either, although numbers inside data are.
        QTest::newRow("data not an array") << R"({"xAxis":{"data":"Mon","name":4}})" << QStringList{} << "";
        QTest::newRow("missing") << R"({})" << QStringList{} << "";
    }

    void axisCategoriesAndObjects()
    {
        QFETCH(QString, json);
        const QJsonObject option = QJsonDocument::fromJson(json.toUtf8()).object();
        // Both columns come from the same option: the labels from the whole axis entry, the name
        // from its axis object at index 0.
        QTEST(axisCategories(option, QStringLiteral("xAxis")), "categories");
        QTEST(chartText(axisObject(option, QStringLiteral("xAxis"), 0).value(QStringLiteral("name"))), "name");
    }

    void axisObjectOutsideTheArrayIsEmpty()
    {
        const QJsonObject option = parse(R"({"yAxis":[{"name":"a"},{"name":"b"}]})");
        QCOMPARE(axisObject(option, QStringLiteral("yAxis"), 1).value("name").toString(), QStringLiteral("b"));
        // With two axes the valid indices are 0 and 1. An index read from a series may be
        // anything, so both sides of the range give an empty object.
        QVERIFY(axisObject(option, QStringLiteral("yAxis"), 2).isEmpty());
        QVERIFY(axisObject(option, QStringLiteral("yAxis"), -1).isEmpty());
    }

    void titleText()
    {
        QCOMPARE(chartTitleText(parse(R"({"title":{"text":"T"}})")), QStringLiteral("T"));
        // A bare string as title isn't accepted as a short form; the text is read only from an
        // object.
        QCOMPARE(chartTitleText(parse(R"({"title":"T"})")), QString());
        QCOMPARE(chartTitleText(parse(R"({"title":{"text":5}})")), QString());
    }

    void numberFormatting_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("250") << 250.0 << "250";
        QTest::newRow("100") << 100.0 << "100";
        // One decimal is kept at this size: 99.96 becomes 100.0, and the trailing zero and point
        // are then cut.
        QTest::newRow("99.96 rounds up and trims") << 99.96 << "100";
        QTest::newRow("12.34") << 12.34 << "12.3";
        QTest::newRow("10.04") << 10.04 << "10";
        QTest::newRow("0.5") << 0.5 << "0.5";
        QTest::newRow("3") << 3.0 << "3";
        QTest::newRow("-7") << -7.0 << "-7";
        // Ties go away from zero. -12.25 is exact in binary, so rounding to even would give -12.2
        // instead.
        QTest::newRow("-12.25") << -12.25 << "-12.3";
        QTest::newRow("0.004") << 0.004 << "0";
        QTest::newRow("0.125") << 0.125 << "0.13";
        QTest::newRow("1234.5 no decimals") << 1234.5 << "1235";
        // Trimming may touch only zeros behind a decimal point; otherwise 1500 would shrink to 15.
        QTest::newRow("1500 keeps its zeros") << 1500.0 << "1500";
        QTest::newRow("1e20") << 1e20 << "100000000000000000000";
    }

    void numberFormatting()
    {
        QFETCH(double, value);
        QTEST(formatChartNumber(value), "text");
    }

    void niceCeilTable_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("nice");
        QTest::newRow("7") << 7.0 << 10.0;
        // Results step through 1, 2 and 5 times a power of ten: 0.3 goes up to 0.5, 21 up to 50,
        // and 20 is already such a number and stays.
        QTest::newRow("0.3") << 0.3 << 0.5;
        QTest::newRow("20") << 20.0 << 20.0;
        QTest::newRow("21") << 21.0 << 50.0;
        QTest::newRow("40") << 40.0 << 50.0;
        QTest::newRow("12") << 12.0 << 20.0;
        QTest::newRow("1") << 1.0 << 1.0;
        // Zero, negative and non-finite input all give 1, so a caller can divide by the result.
        QTest::newRow("0") << 0.0 << 1.0;
        QTest::newRow("negative") << -4.0 << 1.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 1.0;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 1.0;
    }

    void niceCeilTable()
    {
        QFETCH(double, x);
        QFETCH(double, nice);
        // qFuzzyCompare is relative and unfit for comparisons with zero, which is fine here
        // because no expected value is 0.
        QVERIFY2(qFuzzyCompare(niceCeil(x), nice), qPrintable(QString::number(niceCeil(x))));
    }

    void valueAxisAlwaysHoldsZero_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("yMin");
        QTest::addColumn<double>("yMax");
        // Each side is rounded on its own: 40 goes up to 50, and 12 up to 20 with its sign put
        // back.
        QTest::newRow("mixed") << QList<double>{3, -12, 40} << -20.0 << 50.0;
        // The upper end stays at exactly 0. The fallback to 1 applies only when the range would
        // otherwise have no height, as in the next two rows.
        QTest::newRow("only negative") << QList<double>{-1, -7} << -10.0 << 0.0;
        QTest::newRow("all zero") << QList<double>{0, 0} << 0.0 << 1.0;
        QTest::newRow("none") << QList<double>{} << 0.0 << 1.0;
        QTest::newRow("small positive") << QList<double>{0.3} << 0.0 << 0.5;
        QTest::newRow("large") << QList<double>{1800, 40} << 0.0 << 2000.0;
    }

    void valueAxisAlwaysHoldsZero()
    {
        QFETCH(QList<double>, values);
        const QPair<double, double> range = categoryValueRange({valuesSeries(values)});
        QTEST(range.first, "yMin");
        QTEST(range.second, "yMax");
    }

    void scatterPointsCountForTheValueAxis()
    {
        ChartSeries scatter;
        scatter.type = QStringLiteral("scatter");
        scatter.points = {QPointF(100, -3), QPointF(0, 8)};
        // Only the y values of the points count: -3 widens the range to -5 and 8 to 10. Had the x
        // of 100 been counted, the top would be at least 100.
        const QPair<double, double> range = categoryValueRange({valuesSeries({1}), scatter});
        QCOMPARE(range.first, -5.0);
        QCOMPARE(range.second, 10.0);
    }

    void categoryLabelSteps_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("step");
        QTest::newRow("3") << 3 << 1;
        QTest::newRow("13") << 13 << 1;
        // The rows agree with whole-number division by 7, held to at least 1: 13 / 7 = 1, 14 / 7 =
        // 2, 30 / 7 = 4 and 70 / 7 = 10.
        QTest::newRow("14") << 14 << 2;
        QTest::newRow("30") << 30 << 4;
        QTest::newRow("70") << 70 << 10;
    }

    void categoryLabelSteps()
    {
        QFETCH(int, count);
        QTEST(categoryLabelStep(count), "step");
    }

    void plotRectMakesRoomForTitleAndLegend()
    {
        const QRectF inner(10, 10, 500, 300);
        // Seen from the inner rectangle the margins are 58 left, 24 top, 28 right and 44 bottom.
        // Title and legend together take another 32 at the top and 18 at the bottom, and the width
        // stays 414.
        QCOMPARE(cartesianPlotRect(inner, QString(), false), QRectF(68, 34, 414, 232));
        QCOMPARE(cartesianPlotRect(inner, QStringLiteral("T"), true), QRectF(68, 66, 414, 182));
    }

    void easingAndStagger_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("expected");
        QTest::newRow("full, first") << 1.0 << 0 << 5 << 1.0;
        QTest::newRow("full, last") << 1.0 << 4 << 5 << 1.0;
        // The last of five hasn't moved at 0.42, while the first is finished at 0.58. The starts
        // are thus spread over the run, and everything still ends at 1.
        QTest::newRow("0.42, last starts") << 0.42 << 4 << 5 << 0.0;
        QTest::newRow("0.58, first ends") << 0.58 << 0 << 5 << 1.0;
        QTest::newRow("zero") << 0.0 << 0 << 3 << 0.0;
        // A lone element has no delay. The value is a cubic ease-out: 1 - (1 - 0.5)^3 = 0.875.
        QTest::newRow("single element plain ease") << 0.5 << 0 << 1 << 0.875;
        QTest::newRow("index past the end is the last") << 0.42 << 9 << 5 << 0.0;
        QTest::newRow("progress past 1 clamps") << 3.0 << 0 << 1 << 1.0;
        QTest::newRow("negative progress clamps") << -1.0 << 0 << 1 << 0.0;
    }

    void easingAndStagger()
    {
        QFETCH(double, progress);
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(double, expected);
        // An absolute tolerance is used because several expected values are 0.
        QVERIFY(std::fabs(staggeredProgress(progress, index, count) - expected) < 1e-12);
    }

    void scaledRectKeepsItsCentre()
    {
        // Half of 100 x 50 is 50 x 25, and the freed space is split evenly: 25 on each side and
        // 12.5 above and below. The factor is held between 0 and 1, so 2 leaves the rectangle as
        // it is and -1 empties it.
        QCOMPARE(scaledRect(QRectF(0, 0, 100, 50), 0.5), QRectF(25, 12.5, 50, 25));
        QCOMPARE(scaledRect(QRectF(0, 0, 100, 50), 2), QRectF(0, 0, 100, 50));
        QCOMPARE(scaledRect(QRectF(0, 0, 100, 50), -1).size(), QSizeF(0, 0));
    }

    void fadedAlphaIsClamped()
    {
        QCOMPARE(chartFaded(QColor(10, 20, 30, 200), 0.5).alpha(), 100);
        // The limit applies to the resulting alpha and not to the factor: 200 * 4 = 800 is cut to
        // 255, so a factor above 1 can make a colour more opaque than it was.
        QCOMPARE(chartFaded(QColor(10, 20, 30, 200), 4).alpha(), 255);
        QCOMPARE(chartFaded(QColor(10, 20, 30, 200), -1).alpha(), 0);
        QCOMPARE(chartRound(std::numeric_limits<double>::quiet_NaN()), 0);
        // Converting an out-of-range double to int is undefined in C++, so the helper has to limit
        // the value before the conversion.
        QCOMPARE(chartRound(1e300), std::numeric_limits<int>::max());
    }

    void paletteAndThemeColours()
    {
        const QList<QColor> palette = chartPalette();
        QCOMPARE(palette.size(), 6);
        QCOMPARE(palette.at(3), QColor(239, 68, 68));
        QCOMPARE(chartColor(ChartColor::Background), QColor(249, 249, 249));
        QCOMPARE(chartColor(ChartColor::GridLine), QColor(0, 0, 0, 22));
        ThemeManager::instance()->setTheme(Theme::Dark);
        // The colours are looked up at each call, so the new theme shows at once and a caller
        // mustn't keep one across a theme change.
        QCOMPARE(chartColor(ChartColor::Background), QColor(32, 32, 32));
        QCOMPARE(chartColor(ChartColor::TooltipFill), QColor(45, 45, 45, 238));
        QCOMPARE(chartColor(ChartColor::MutedText), QColor(180, 180, 180));
    }

    // Box 100 wide and 2 x h + 18 high; the anchor decides the side, the area clamps it.
    void tooltipFlipsNearEdges_data()
    {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QString>("side");
        QTest::newRow("room everywhere: above right") << QPointF(200, 200) << "above right";
        // Starting 14 right of 560 leaves 18 pixels before the 8 pixel margin at 592. The padding
        // alone uses up 18, so any text forces the box to the left.
        QTest::newRow("near the right edge: left") << QPointF(560, 200) << "above left";
        QTest::newRow("near the top edge: below") << QPointF(200, 20) << "below right";
        QTest::newRow("top right corner") << QPointF(560, 20) << "below left";
        // The box fits neither way here: 14 right of -40 is still -26, so its left edge is moved
        // to the margin at 8.
        QTest::newRow("left edge, clamped inside") << QPointF(-40, 200) << "clamped";
    }

    void tooltipFlipsNearEdges()
    {
        QFETCH(QPointF, anchor);
        QFETCH(QString, side);
        const QRectF area(0, 0, 600, 400);
        QFont font;
        font.setPixelSize(14);
        const QFontMetricsF metrics(font);
        const QStringList lines{QStringLiteral("Mon"), QStringLiteral("Sales: 12")};
        const QRectF box = chartTooltipRect(metrics, area, anchor, lines);
        // The expected width is the widest line plus 18 of padding. It is measured with the same
        // font metrics as the box, so the test doesn't depend on the installed fonts.
        const double width = std::max(metrics.horizontalAdvance(lines.at(0)), metrics.horizontalAdvance(lines.at(1))) + 18;
        QCOMPARE(box.width(), width);
        QCOMPARE(box.height(), metrics.height() * 2 + 18);
        // Holds for every row: whichever side is chosen, the box keeps 8 pixels from each edge of
        // the area.
        QVERIFY(area.adjusted(8, 8, -8, -8).contains(box));
        if (side == QLatin1String("above right"))
            QCOMPARE(box.topLeft(), QPointF(anchor.x() + 14, anchor.y() - box.height() - 12));
        else if (side == QLatin1String("above left"))
            QCOMPARE(box.topLeft(), QPointF(anchor.x() - width - 14, anchor.y() - box.height() - 12));
        else if (side == QLatin1String("below right"))
            QCOMPARE(box.topLeft(), QPointF(anchor.x() + 14, anchor.y() + 14));
        else if (side == QLatin1String("below left"))
            QCOMPARE(box.topLeft(), QPointF(anchor.x() - width - 14, anchor.y() + 14));
        else
            QCOMPARE(box.left(), 8.0);
    }

    void tooltipLargerThanTheAreaSticksToItsTopLeft()
    {
        QFont font;
        font.setPixelSize(14);
        // Inside its margins the area offers 44 x 14, less than the padding needs in height alone.
        // When both edges can't be respected the top left wins, so the start of the text stays in
        // view.
        const QRectF box = chartTooltipRect(QFontMetricsF(font), QRectF(0, 0, 60, 30), QPointF(30, 15),
                                            {QStringLiteral("a long line of tool-tip text")});
        QCOMPARE(box.topLeft(), QPointF(8, 8));
    }
};

QTEST_MAIN(TestChartOption)
#include "tst_chartoption.moc"
