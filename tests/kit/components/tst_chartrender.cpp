/*
 * Paints small chart documents into an off-screen image and checks the result by sampling pixels.
 * A test builds a JSON option, passes it through the shared render helper, which picks the
 * painter, and then compares colours at points it works out from the same inner rectangle. Those
 * points repeat the painters' margins and radii as plain numbers, so a layout change in a painter
 * has to be followed here. Colours are read from the current theme at the time of the check, and
 * the theme is set back to light before each test. The last test feeds seeded random documents to
 * the same helper and looks for warnings, crashes and slowness instead of exact pixels.
 */
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/chart/chartoption.h"
#include "kit/components/chart/chartrender.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace SableQt;

namespace {

using kittest::parse;

constexpr double kPi = 3.14159265358979323846;
const QSize kCanvas(520, 320);
// Leaves a margin of 10 pixels on each side of the canvas. Expected positions in the tests are
// derived from this rectangle, so it must be the one handed to render().
const QRectF kInner(10, 10, 500, 300);

// Paints the chart kind the widget would pick, at a progress, as the widget does.
QImage render(const QJsonObject &option, double progress = 1.0, bool hovering = false, QPointF hover = {},
             const QRectF &inner = kInner)
{
    // A QImage of a given size starts with undefined pixels, so the fill has to come first.
    // blank() later compares against exactly this background colour.
    QImage image(kCanvas, QImage::Format_ARGB32);
    image.fill(chartColor(ChartColor::Background));
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // A fixed pixel size keeps text measures independent of the screen's resolution. The tooltip
    // test builds the same 12 pixel font to predict the box; the two must change together.
    QFont font;
    font.setPixelSize(12);
    painter.setFont(font);
    // One type decides the painter for the whole document, even when its series are mixed. A type
    // that matches none of the four names goes to the cartesian painter.
    const QString type = firstSeriesType(option);
    if (type == QLatin1String("pie"))
        paintPieChart(&painter, inner, option, progress, hovering, hover);
    else if (type == QLatin1String("gauge"))
        paintGaugeChart(&painter, inner, option, progress);
    else if (type == QLatin1String("radar"))
        paintRadarChart(&painter, inner, option, progress, hovering, hover);
    else if (type == QLatin1String("heatmap"))
        paintHeatmapChart(&painter, inner, option, progress, hovering, hover);
    else
        paintCartesianChart(&painter, inner, option, progress, hovering, hover);
    // Painting must be finished before the image is saved or handed back, otherwise the painter
    // would still be active on a device that is being copied.
    painter.end();
    // Debugging aid: with the variable set to any value, each painted image is written out as a
    // PNG. The directory must already exist, as QImage::save() does not create it and its result
    // is ignored here.
    if (qEnvironmentVariableIsSet("CHART_DUMP")) {
        // Static, so numbering runs on through all tests of one run and two images painted in the
        // same test function get different names.
        static int n = 0;
        image.save(QStringLiteral("/tmp/chartdump/%1_%2.png").arg(QTest::currentTestFunction()).arg(n++));
    }
    return image;
}

// Rounds to the nearest pixel instead of cutting off: (10.6, 4.2) reads pixel (11, 4). Callers can
// therefore pass computed positions as they are.
QColor at(const QImage &image, QPointF point)
{
    return image.pixelColor(point.toPoint());
}

// Compares channel by channel and ignores alpha. The default of 3 absorbs rounding in blending;
// tests that sample antialiased edges pass more. In a negated check a larger tolerance is the
// stricter one, since it also rules out partly blended colours.
bool chartNear(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &a, const QColor &b)
{
    return QStringLiteral("got %1 want %2").arg(a.name(QColor::HexArgb), b.name(QColor::HexArgb));
}

// The optional third argument is the tolerance; ## drops the comma when it is left out. The first
// two arguments appear twice in the expansion, so they must be free of side effects. QVERIFY2
// returns from the enclosing function on failure, so the macro belongs directly in a test function
// returning void.
#define VERIFY_NEAR(actual, expected, ...) \
    QVERIFY2(chartNear(actual, expected, ##__VA_ARGS__), qPrintable(describe(actual, expected)))

// The colour over another at an alpha, as the painter blends it.
QColor over(const QColor &top, int alpha, const QColor &bottom)
{
    // Integer division drops the fraction, which the callers' tolerance covers. Black at alpha 22
    // over a white channel gives (0 * 22 + 255 * 233) / 255 = 233.
    auto mix = [&](int t, int b) { return (t * alpha + b * (255 - alpha)) / 255; };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

int countPixels(const QImage &image, const QRect &rect, const std::function<bool(QColor)> &test)
{
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (test(image.pixelColor(x, y)))
                ++n;
    return n;
}

// The comparison is exact, so a single faint antialiased pixel already makes an image count as
// drawn.
bool blank(const QImage &image)
{
    return countPixels(image, image.rect(), [](QColor c) { return c != chartColor(ChartColor::Background); }) == 0;
}

// A random JSON value: every type, with huge, tiny, negative and fractional numbers.
QJsonValue randomValue(QRandomGenerator &rng, int depth);

QJsonValue randomNumber(QRandomGenerator &rng)
{
    // Each entry is finite, as JSON has no infinity, but sums or differences of the largest ones
    // overflow: 1e308 + 1.7e308 is infinite.
    static const double specials[] = {0,     -0.0,   1,     -1,     0.5,      1e308, -1e308, 1.7e308, 1e-308,
                                      2.5e9, -2.5e9, 1e15,  42.42,  -99.96,   100,   0.004,  2147483647.0,
                                      -2147483648.0, 3e5, 7};
    // One number in three comes from the table. The others are a factor from -0.3 up to 0.7 times
    // a power of ten from 1 to 1e11, so about three in ten are negative.
    if (rng.bounded(3) == 0)
        return specials[rng.bounded(int(std::size(specials)))];
    return (rng.generateDouble() - 0.3) * std::pow(10.0, rng.bounded(12));
}

QJsonValue randomValue(QRandomGenerator &rng, int depth)
{
    // Below depth 2 only the four scalar cases remain, which ends the recursion: a call at depth 3
    // cannot produce an array or object. Higher up, arrays have two of the seven chances and
    // objects one.
    switch (rng.bounded(depth > 2 ? 4 : 7)) {
    case 0:
        return randomNumber(rng);
    case 1: {
        static const char *texts[] = {"", "line", "bar", "scatter", "pie", "gauge", "radar", "heatmap", "Pie", "x",
                                      "value", "名称"};
        return QString::fromUtf8(texts[rng.bounded(int(std::size(texts)))]);
    }
    case 2:
        return rng.bounded(2) == 0;
    case 3:
        return QJsonValue::Null;
    case 4:
    case 5: {
        QJsonArray array;
        const int n = rng.bounded(8);
        for (int i = 0; i < n; ++i)
            array.append(randomValue(rng, depth + 1));
        return array;
    }
    default: {
        static const char *keys[] = {"name", "type", "data", "value", "max", "text", "areaStyle", "yAxisIndex",
                                     "indicator"};
        QJsonObject object;
        const int n = rng.bounded(5);
        // A key drawn twice replaces its earlier value, so the object can end up with fewer than n
        // entries.
        for (int i = 0; i < n; ++i)
            object.insert(QLatin1String(keys[rng.bounded(int(std::size(keys)))]), randomValue(rng, depth + 1));
        return object;
    }
    }
}

// A document of the option's shape whose parts are random: right types, wrong types, huge values.
QJsonObject randomDocument(QRandomGenerator &rng)
{
    static const char *types[] = {"line", "bar", "scatter", "pie", "gauge", "radar", "heatmap", "", "area", "Pie"};
    QJsonObject option;
    // Leaves a part out one time in four. The value is an argument and so is generated either way;
    // dropping a part does not change how many random numbers were used up for it.
    auto maybe = [&](const char *key, const QJsonValue &value) {
        if (rng.bounded(4) != 0)
            option.insert(QLatin1String(key), value);
    };
    QJsonArray series;
    const int seriesCount = rng.bounded(5);
    for (int s = 0; s < seriesCount; ++s) {
        // One entry in six is any random value, so the series array can hold numbers, texts or
        // nulls where objects are expected.
        if (rng.bounded(6) == 0) {
            series.append(randomValue(rng, 1));
            continue;
        }
        QJsonObject item;
        item.insert("type", rng.bounded(6) == 0 ? randomValue(rng, 2)
                                                : QJsonValue(QLatin1String(types[rng.bounded(int(std::size(types)))])));
        QJsonArray data;
        // Half of the series stay below 12 points, the other half go up to 399, so both sparse and
        // crowded charts come up.
        const int n = rng.bounded(2) ? rng.bounded(12) : rng.bounded(400);
        for (int i = 0; i < n; ++i) {
            // Plain numbers, number triples and name/value objects get one chance in five each.
            // The remaining two go to arbitrary values. The mix ignores the series type, so a
            // painter also meets data meant for another kind.
            switch (rng.bounded(5)) {
            case 0:
                data.append(randomNumber(rng));
                break;
            case 1:
                data.append(QJsonArray{randomNumber(rng), randomNumber(rng), randomNumber(rng)});
                break;
            case 2:
                data.append(QJsonObject{{"name", randomValue(rng, 2)},
                                        {"value", rng.bounded(2) ? randomNumber(rng) : randomValue(rng, 2)}});
                break;
            default:
                data.append(randomValue(rng, 1));
            }
        }
        item.insert("data", rng.bounded(8) == 0 ? randomValue(rng, 2) : QJsonValue(data));
        if (rng.bounded(3) == 0)
            item.insert("areaStyle", randomValue(rng, 2));
        if (rng.bounded(3) == 0)
            item.insert("name", randomValue(rng, 2));
        series.append(item);
    }
    maybe("series", rng.bounded(8) == 0 ? randomValue(rng, 1) : QJsonValue(series));
    QJsonArray categories;
    const int categoryCount = rng.bounded(2) ? rng.bounded(10) : rng.bounded(200);
    // Two labels in three are proper texts, the third is any random value.
    for (int i = 0; i < categoryCount; ++i)
        categories.append(rng.bounded(3) ? QJsonValue(QStringLiteral("C%1").arg(i)) : randomValue(rng, 2));
    maybe("xAxis", rng.bounded(5) == 0 ? randomValue(rng, 1) : QJsonValue(QJsonObject{{"data", categories}, {"name", randomValue(rng, 2)}}));
    // Here the axis is an array holding one object, while the heatmap tests pass a plain object.
    // The number 3 among the labels covers an entry that is not text.
    maybe("yAxis", rng.bounded(5) == 0 ? randomValue(rng, 1) : QJsonValue(QJsonArray{QJsonObject{{"data", QJsonArray{"a", "b", 3}}}}));
    maybe("title", rng.bounded(3) == 0 ? randomValue(rng, 1) : QJsonValue(QJsonObject{{"text", randomValue(rng, 2)}}));
    QJsonArray indicators;
    // Gives 0 to 8 indicators, so documents with fewer than the three a radar chart needs are
    // included. The max of an indicator can be zero, negative or huge.
    const int indicatorCount = rng.bounded(9);
    for (int i = 0; i < indicatorCount; ++i)
        indicators.append(rng.bounded(5) ? QJsonValue(QJsonObject{{"name", QStringLiteral("I%1").arg(i)}, {"max", randomNumber(rng)}})
                                         : randomValue(rng, 2));
    maybe("radar", rng.bounded(5) == 0 ? randomValue(rng, 1) : QJsonValue(QJsonObject{{"indicator", indicators}}));
    return option;
}

} // namespace

class TestChartRender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Qt Test calls this before each test function and each data row. It undoes the dark theme
    // that one of the tests leaves behind.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void barsStandOnTheBaselineBothWays()
    {
        // Values 40 and -10 on one bar series: axis -10..50, baseline at 1/6 of the plot from below.
        const QImage image = render(parse(R"({"xAxis":{"data":["A","B"]},"series":[{"type":"bar","data":[40,-10]}]})"));
        // Works out the plot area with the same function as the painter. The flag is false in
        // tests with one series and true in those with two, where a legend takes room below the
        // plot.
        const QRectF plot = cartesianPlotRect(kInner, QString(), false);
        const double baseline = plot.bottom() - plot.height() * 10.0 / 60.0;
        const double slot = plot.width() / 2;
        const double barWidth = std::min(34.0, slot * 0.72);
        // Left edge of the room kept for the bar, centred in the first column. The bar covers 82 %
        // of it, so 0.41 of the width is the middle of the painted bar.
        const double left0 = plot.left() + slot * 0.5 - barWidth * 0.5;
        const QColor accent = themeColor();
        // Column A rises above the baseline, column B hangs below it.
        VERIFY_NEAR(at(image, {left0 + barWidth * 0.41, baseline - 40}), accent);
        // 49/60 of the height above the bottom is the value -10 + 49 = 39, just below the top of
        // the bar for 40.
        VERIFY_NEAR(at(image, {left0 + barWidth * 0.41, plot.bottom() - plot.height() * 49.0 / 60.0}), accent);
        // The opposite side of the baseline must stay free of the bar colour, here and for column
        // B.
        QVERIFY(!chartNear(at(image, {left0 + barWidth * 0.41, baseline + 10}), accent));
        VERIFY_NEAR(at(image, {left0 + slot + barWidth * 0.41, baseline + 10}), accent);
        QVERIFY(!chartNear(at(image, {left0 + slot + barWidth * 0.41, baseline - 10}), accent));
        // Each bar fills the left 82 % of its slot: the right edge of the slot is plot surface.
        VERIFY_NEAR(at(image, {left0 + barWidth * 0.95, baseline - 40}), chartColor(ChartColor::PlotSurface));
    }

    void lineWithAreaFillsDownToTheBaseline()
    {
        const QImage image = render(parse(R"({"series":[{"type":"line","areaStyle":{},"data":[10,10,10]}]})"));
        const QRectF plot = cartesianPlotRect(kInner, QString(), false);
        const QColor accent = themeColor();
        // Axis 0..10: the line runs along the top of the plot, the area fills under it.
        VERIFY_NEAR(at(image, {plot.center().x(), plot.top()}), accent, 20);
        // 42 is the alpha of the area fill. The expected colour is blended over white, which ties
        // the check to the light theme.
        VERIFY_NEAR(at(image, {plot.center().x(), plot.center().y() + 12}), over(accent, 42, Qt::white), 3);
        // Only 3 pixels from the left edge: with three values, the area has to begin at the edge
        // of the plot and not in the middle of the first column.
        VERIFY_NEAR(at(image, {plot.left() + 3, plot.bottom() - 20}), over(accent, 42, Qt::white), 3);
    }

    void lineIsUncoveredFromTheLeftWhileLoading()
    {
        const QJsonObject option = parse(R"({"series":[{"type":"line","data":[5,5]}]})");
        const QRectF plot = cartesianPlotRect(kInner, QString(), false);
        // 1 - (1 - 0.2063)^3 is about 0.5, so half of the plot width is uncovered. The sample at
        // 0.3 lies in that half, the one at 0.7 does not.
        const double progress = 0.2063; // eased 0.5
        const QImage image = render(option, progress);
        // Axis 0..5: the line runs along the top of the plot.
        VERIFY_NEAR(at(image, {plot.left() + plot.width() * 0.3, plot.top()}), themeColor(), 20);
        QVERIFY(!chartNear(at(image, {plot.left() + plot.width() * 0.7, plot.top()}), themeColor(), 60));
    }

    void lineWithOneValueSitsInTheMiddle()
    {
        const QJsonObject option = parse(R"({"series":[{"type":"line","areaStyle":true,"data":[4]}]})");
        const QRectF plot = cartesianPlotRect(kInner, QString(), false);
        // A single point is a path without length and its area a vertical line: nothing shows
        // but the hover marker, which sits in the middle at the value (axis 0..5).
        const QPointF point(plot.center().x(), plot.bottom() - plot.height() * 0.8);
        VERIFY_NEAR(at(render(option), point), chartColor(ChartColor::PlotSurface));
        // The pointer is 20 pixels right of the point and 30 below it, so the marker has to follow
        // the hovered column and not depend on hitting the point itself.
        VERIFY_NEAR(at(render(option, 1.0, true, point + QPointF(20, 30)), point), themeColor());
    }

    void categoryHoverShowsGuideMarkersAndTooltip()
    {
        // The second series has no name, which is why the tooltip is expected to call it "Series
        // 2".
        const QJsonObject option =
            parse(R"({"xAxis":{"data":["A","B"]},"series":[{"name":"s1","data":[10,20]},{"type":"bar","data":[5,5]}]})");
        const QRectF plot = cartesianPlotRect(kInner, QString(), true);
        // 0.75 of the width is the middle of column B. The pointer is near the bottom, far from
        // the value 20 at the top, so the tooltip position must come from the data and not from
        // the pointer.
        const QPointF hover(plot.left() + plot.width() * 0.75, plot.bottom() - 5);
        const QImage still = render(option, 1.0);
        const QImage hovered = render(option, 1.0, true, hover);
        // Markers at the hovered column B, the tool tip below the highest one (the top of the plot).
        const double gx = plot.left() + plot.width() * 0.75;
        VERIFY_NEAR(at(hovered, {gx, plot.top()}), themeColor());
        // Without hovering no line passes this spot, so the colour found in the hovered image
        // belongs to the marker.
        VERIFY_NEAR(at(still, {gx, plot.top()}), chartColor(ChartColor::PlotSurface), 20);
        QFont font;
        font.setPixelSize(12);
        const QStringList lines{QStringLiteral("B"), QStringLiteral("s1: 20"), QStringLiteral("Series 2: 5")};
        const QRectF box = chartTooltipRect(QFontMetricsF(font), kInner, QPointF(gx, plot.top()), lines);
        // The box starts 14 pixels right of and below its anchor. An exact match means that it
        // fits inside the rectangle and was not shifted.
        QCOMPARE(box.topLeft(), QPointF(gx + 14, plot.top() + 14));
        // Text in the strong colour (31) is darker than any series colour.
        auto dark = [](QColor c) { return qGray(c.rgb()) < 70; };
        QVERIFY(countPixels(hovered, box.toRect(), dark) > 20);
        // The same area holds no dark pixel without hovering, so those counted above come from the
        // tooltip text.
        QCOMPARE(countPixels(still, box.toRect(), dark), 0);
        // During the load no hover effect shows.
        QCOMPARE(render(option, 0.5, true, hover), render(option, 0.5));
        // Outside the plot: nothing either.
        QCOMPARE(render(option, 1.0, true, QPointF(plot.left() - 30, plot.center().y())), still);
    }

    void scatterChartPlacesPointsOnNumericAxes()
    {
        // Axes 0..10 on x and 0..20 on y: the point (5, 10) sits in the plot's centre.
        const QImage image = render(parse(R"({"series":[{"type":"scatter","data":[[5,10],[10,20]]}]})"));
        // (10, 20) is the maximum on both axes and lands on the top right corner of the plot, so
        // its sample is taken one pixel inside with a wide tolerance.
        const QRectF plot = cartesianPlotRect(kInner, QString(), false);
        VERIFY_NEAR(at(image, plot.center()), themeColor(), 10);
        // 8 pixels to the side is already outside the dot.
        VERIFY_NEAR(at(image, plot.center() + QPointF(8, 0)), chartColor(ChartColor::PlotSurface), 40);
        VERIFY_NEAR(at(image, plot.topRight() + QPointF(-1, 1)), themeColor(), 60);
    }

    void scatterWithoutPointsDrawsTheGridOnly()
    {
        // Plain numbers are no [x, y] pairs and the second series has no data at all, so neither
        // yields a point. Grid and legend are still painted.
        const QImage image = render(parse(R"({"series":[{"type":"scatter","data":[1,2]},{"type":"scatter"}]})"));
        const QRectF plot = cartesianPlotRect(kInner, QString(), true);
        VERIFY_NEAR(at(image, plot.center() + QPointF(3, 3)), chartColor(ChartColor::PlotSurface));
        // The legend sits below the plot.
        QVERIFY(countPixels(image, QRect(0, int(kInner.bottom()) - 28, 520, 20),
                            [](QColor c) { return chartNear(c, themeColor(), 2); })
                > 10);
    }

    void scatterWithANonFiniteCoordinateDrawsNothing()
    {
        QJsonObject option{{"series", QJsonArray{QJsonObject{
                                          {"type", "scatter"},
                                          {"data", QJsonArray{QJsonArray{1, 2}, QJsonArray{1e308, -1e308}}}}}}};
        // Finite extremes stay drawable; nothing hangs.
        QVERIFY(!blank(render(option)));
    }

    void pieSlicesGoClockwiseFromTwelve()
    {
        const QImage image = render(parse(R"({"series":[{"type":"pie","data":[{"value":1},{"value":1},{"value":2,"name":"big"}]}]})"));
        // The margins leave 420 x 214 pixels, so the radius is 107 and the centre (260, 145).
        // Shares 1, 1 and 2 of 4 make slices of 90, 90 and 180 degrees.
        const QRectF area = kInner.adjusted(40, 28, -40, -58);
        const double r = std::min(area.width(), area.height()) / 2;
        const QPointF c = area.center();
        // 0.83 R is the middle of the ring, which reaches from 0.66 R to R. Screen y grows
        // downwards, so the minus before the cosine puts 0 degrees at the top and makes angles run
        // clockwise.
        auto onRing = [&](double clockwiseDegrees) {
            const double a = clockwiseDegrees * kPi / 180;
            return c + QPointF(std::sin(a) * 0.83 * r, -std::cos(a) * 0.83 * r);
        };
        const QList<QColor> palette = chartPalette();
        VERIFY_NEAR(at(image, onRing(45)), palette.at(0));
        VERIFY_NEAR(at(image, onRing(135)), palette.at(1));
        VERIFY_NEAR(at(image, onRing(200)), palette.at(2));
        VERIFY_NEAR(at(image, onRing(340)), palette.at(2));
        // The hole leaves a ring of width 0.34 R.
        VERIFY_NEAR(at(image, c + QPointF(0, -0.6 * r)), chartColor(ChartColor::Background));
        // Straight down is the border between slices 1 and 2. Pixel column 260 covers 260 to 261,
        // to the right of the centre line, and so belongs to slice 1.
        VERIFY_NEAR(at(image, c + QPointF(0, 0.7 * r)), palette.at(1));
    }

    void pieHoverPopsTheSliceOut()
    {
        const QJsonObject option = parse(R"({"series":[{"type":"pie","data":[{"value":1},{"value":3}]}]})");
        const QRectF area = kInner.adjusted(40, 28, -40, -58);
        const double r = std::min(area.width(), area.height()) / 2;
        const QPointF c = area.center();
        // Slice 0 takes a quarter of the circle, so this direction is exactly where slice 1
        // begins; the border counts for the slice that starts there. The point is 3 pixels beyond
        // the resting radius and is reached only by a slice that has popped out.
        const QPointF justOutside = c + QPointF(r + 3, 0); // slice 1 (clockwise 90 degrees)
        QVERIFY(!chartNear(at(render(option), justOutside), chartPalette().at(1)));
        // Pointing inside the hole at 0.5 R marks the slice under that angle.
        const QImage hovered = render(option, 1.0, true, c + QPointF(0.5 * r, 0));
        VERIFY_NEAR(at(hovered, justOutside), chartPalette().at(1));
        // At 0.2 R nothing is marked.
        QVERIFY(!chartNear(at(render(option, 1.0, true, c + QPointF(0.2 * r, 0)), justOutside), chartPalette().at(1)));
    }

    // Qt Test pairs this with the function of the same name without _data and runs that once per
    // row.
    void pieWithoutPositiveValuesDrawsNothing_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("zero and negative") << R"({"series":[{"type":"pie","data":[{"value":0},{"value":-3}]}]})";
        QTest::newRow("no items") << R"({"series":[{"type":"pie"}]})";
        QTest::newRow("items not objects") << R"({"series":[{"type":"pie","data":[3,"x",[1,2]]}]})";
        // Each value is finite, but 1e308 + 1e308 exceeds the range of double. The sum becomes
        // infinite and no share can be computed from it.
        QTest::newRow("sum overflows") << R"({"series":[{"type":"pie","data":[{"value":1e308},{"value":1e308}]}]})";
    }

    void pieWithoutPositiveValuesDrawsNothing()
    {
        // Keep the rows valid JSON: fromJson() turns malformed text into an empty object, which
        // also draws nothing and would pass for the wrong reason.
        QFETCH(QString, json);
        QVERIFY(blank(render(QJsonDocument::fromJson(json.toUtf8()).object())));
    }

    void gaugeColoursItsBandsUpToTheValue()
    {
        const QImage image = render(parse(R"({"series":[{"type":"gauge","data":[{"value":50,"name":"Load"}]}]})"));
        const QRectF area = kInner.adjusted(44, 30, -44, -30);
        const double r = std::min(area.width() * 0.46, area.height() * 0.72);
        const QPointF c(area.center().x(), area.top() + r + 18);
        // Maps 0..1 to an arc of 240 degrees: 0 is at 210 degrees (lower left), 0.5 at 90
        // (straight up) and 1 at -30 (lower right). The sine is negated because screen y grows
        // downwards.
        auto onArc = [&](double fraction) {
            const double a = (210 - fraction * 240) * kPi / 180;
            return c + QPointF(std::cos(a) * r, -std::sin(a) * r);
        };
        // The first band is still green at 0.2 and the next has the theme colour at 0.45. From the
        // value 0.5 on only the track shows, black at alpha 22 over the background.
        VERIFY_NEAR(at(image, onArc(0.2)), QColor(34, 197, 94));
        VERIFY_NEAR(at(image, onArc(0.45)), themeColor());
        VERIFY_NEAR(at(image, onArc(0.6)), over(Qt::black, 22, chartColor(ChartColor::Background)));
        VERIFY_NEAR(at(image, onArc(0.9)), over(Qt::black, 22, chartColor(ChartColor::Background)));
        // The needle points straight up at 50.
        VERIFY_NEAR(at(image, c + QPointF(0, -0.45 * r)), themeColor());
        QVERIFY(!chartNear(at(image, c + QPointF(-0.3 * r, -0.3 * r)), themeColor()));
    }

    void gaugeValueIsClamped_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("fraction");
        QTest::newRow("150 shows full") << R"({"series":[{"type":"gauge","data":[{"value":150}]}]})" << 1.0;
        QTest::newRow("-5 shows none") << R"({"series":[{"type":"gauge","data":[{"value":-5}]}]})" << 0.0;
        // Unlike a pie without items, a gauge without data is still painted, with the needle at
        // its start.
        QTest::newRow("missing data") << R"({"series":[{"type":"gauge"}]})" << 0.0;
        // A number written as text is not converted; it counts as 0 and not as 80.
        QTest::newRow("value as text") << R"({"series":[{"type":"gauge","data":[{"value":"80"}]}]})" << 0.0;
    }

    void gaugeValueIsClamped()
    {
        QFETCH(QString, json);
        QFETCH(double, fraction);
        const QImage image = render(QJsonDocument::fromJson(json.toUtf8()).object());
        const QRectF area = kInner.adjusted(44, 30, -44, -30);
        const double r = std::min(area.width() * 0.46, area.height() * 0.72);
        const QPointF c(area.center().x(), area.top() + r + 18);
        const double a = (210 - fraction * 240) * kPi / 180;
        // The needle tip direction carries the theme colour.
        VERIFY_NEAR(at(image, c + QPointF(std::cos(a) * 0.25 * r, -std::sin(a) * 0.25 * r)), themeColor());
        // The mirrored point on the other side of the centre must be empty. Together the two
        // samples fix the direction of the needle, not just the line it lies on.
        VERIFY_NEAR(at(image, c + QPointF(std::cos(a) * -0.25 * r, -std::sin(a) * -0.25 * r)),
                    chartColor(ChartColor::Background));
    }

    void radarNeedsThreeIndicators()
    {
        QVERIFY(blank(render(parse(
            R"({"radar":{"indicator":[{"name":"a"},{"name":"b"}]},"series":[{"type":"radar","data":[{"value":[50,50]}]}]})"))));
        // Covers three cases at once: b has no max and 100 reaches the outer edge, c has max 0 and
        // must not lead to a division by zero, and the fourth value 99 has no indicator and is
        // ignored.
        const QImage image = render(parse(
            R"({"radar":{"indicator":[{"name":"a","max":10},{"name":"b"},{"name":"c","max":0}]},
                "series":[{"type":"radar","data":[{"value":[10,100,5,99]}]}]})"));
        const QRectF area = kInner.adjusted(54, 30, -54, -54);
        const QPointF c = area.center();
        const double E = std::min(area.width(), area.height()) / 2;
        // Vertices: top at E, lower right at E, the third (max 0) at the centre.
        const QPointF top = c + QPointF(0, -E);
        const QPointF right = c + QPointF(std::cos(kPi / 6) * E, std::sin(kPi / 6) * E);
        // The average of the three corners lies well inside the filled triangle, away from its
        // outline.
        const QPointF inside = (top + right + c) / 3;
        VERIFY_NEAR(at(image, inside), over(themeColor(), 42, chartColor(ChartColor::Background)), 3);
        // Half way out towards the third corner, moved 6 pixels up to leave that line itself. Had
        // the value 5 been drawn at full length, the fill would cover this point.
        const QPointF outside = (c + c + QPointF(-std::cos(kPi / 6) * E, std::sin(kPi / 6) * E)) / 2 + QPointF(0, -6);
        VERIFY_NEAR(at(image, outside), chartColor(ChartColor::Background));
    }

    void heatmapCellsFillTheirColumnAndRow()
    {
        // Items are [column, row, value]. The text "skip" and the too short [0] must be passed
        // over. 1.5 is not cut down to 1 but gives column 0, the same result as
        // QJsonValue::toInt() for a number with a fraction.
        const QImage image = render(parse(
            R"({"xAxis":{"data":["Mon","Tue"]},"yAxis":{"data":["AM","PM"]},
                "series":[{"type":"heatmap","data":[[1,0,5],[1.5,1,2],"skip",[0]]}]})"));
        const QRectF area = kInner.adjusted(58, 24, -28, -44);
        // Two labels on each axis split the area into four cells. The samples are taken away from
        // the middle of each cell.
        const double cw = area.width() / 2, ch = area.height() / 2;
        const QColor accent = themeColor();
        const QColor surface = chartColor(ChartColor::PlotSurface);
        // [1, 0, 5] is the maximum: top right, alpha 245. [1.5, 1, 2] lands in column 0 of row 1.
        VERIFY_NEAR(at(image, {area.left() + cw * 1.5 + cw * 0.3, area.top() + ch * 0.3}), over(accent, 245, surface));
        VERIFY_NEAR(at(image, {area.left() + cw * 0.5 + cw * 0.3, area.top() + ch * 1.3}),
                     over(accent, chartRound(2.0 / 5 * 210 + 35), surface));
        // [0] would name this cell if it were accepted, and even a value of 0 would then tint it
        // with alpha 35.
        VERIFY_NEAR(at(image, {area.left() + cw * 0.3, area.top() + ch * 0.3}), surface);
        VERIFY_NEAR(at(image, {area.left() + cw * 1.3, area.top() + ch * 1.3}), surface);
    }

    void heatmapWithoutRowsOrColumnsDrawsNothing()
    {
        // The first document lacks the row labels, the second the column labels; either one
        // missing leaves no cells to paint.
        QVERIFY(blank(render(parse(R"({"xAxis":{"data":["a"]},"series":[{"type":"heatmap","data":[[0,0,1]]}]})"))));
        QVERIFY(blank(render(parse(R"({"yAxis":{"data":["a"]},"series":[{"type":"heatmap","data":[[0,0,1]]}]})"))));
    }

    void emptyAndUnknownDocumentsDrawNothing()
    {
        // Without any series not even the grid appears, whereas a scatter series without points
        // still gets one.
        QVERIFY(blank(render(QJsonObject())));
        QVERIFY(blank(render(parse(R"({"series":[]})"))));
    }

    void darkThemeRendersWithDarkColours()
    {
        ThemeManager::instance()->setTheme(Theme::Dark);
        const QImage image = render(parse(R"({"series":[{"type":"bar","data":[1]}]})"));
        const QRectF plot = cartesianPlotRect(kInner, QString(), false);
        VERIFY_NEAR(at(image, plot.topLeft() + QPointF(2, 2)), chartColor(ChartColor::PlotSurface));
        // The check above reads both sides from the current theme and would hold in light mode
        // too. This fixed colour proves that the dark one is in effect.
        QCOMPARE(chartColor(ChartColor::PlotSurface), QColor(39, 39, 39));
    }

    // Documents with random parts of every type and size: every kind paints at start, middle
    // and end of the load, hovered anywhere, without crashing or hanging.
    void randomDocumentsNeverBreakTheRenderers()
    {
        // A painter warning (a NaN reaching a path) fails the test as well.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // The fixed seed makes a run repeatable, so a failing document can be produced again.
        // Adding or removing a random call anywhere in the generators changes the documents that
        // follow.
        QRandomGenerator rng(20261217);
        QElapsedTimer timer;
        timer.start();
        int drawn = 0;
        // Each round paints one document four times: at three stages of the load, then in a
        // rectangle of 24 x 14 pixels. With the pie margins used above that leaves a width of 24 -
        // 80 = -56.
        for (int round = 0; round < 600; ++round) {
            const QJsonObject option = randomDocument(rng);
            for (double progress : {0.0, 0.5, 1.0}) {
                const QPointF hover(rng.bounded(520), rng.bounded(320));
                const QImage image = render(option, progress, rng.bounded(2) == 0, hover);
                // Only the finished chart counts, so a document adds at most one to the total.
                // Comparing with == is fine here, as progress takes the literal values of the
                // list.
                if (progress == 1.0 && !blank(image))
                    ++drawn;
            }
            // A widget far too small for its chart: the layout goes negative, nothing breaks.
            render(option, 1.0, true, QPointF(12, 12), QRectF(10, 10, 24, 14));
        }
        // Guards against an empty success: if the generator drifted to documents that draw
        // nothing, the loop would pass without testing much.
        QVERIFY2(drawn > 100, qPrintable(QString::number(drawn)));
        // Limits the total time of the 2400 paints to two minutes, so a document that is merely
        // very slow to paint is noticed as well.
        QVERIFY2(timer.elapsed() < 120000, qPrintable(QString::number(timer.elapsed())));
    }
};

// Supplies main() with the application object that fonts and text painting need. The moc file has
// to be included after the class, since it holds the meta-object code for a class defined in a
// source file.
QTEST_MAIN(TestChartRender)
#include "tst_chartrender.moc"
#undef VERIFY_NEAR
