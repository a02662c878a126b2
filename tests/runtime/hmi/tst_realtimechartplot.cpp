// The realtime chart plot: the automatic fit of both axes and when it stops and resumes, the
// per-pixel reduction of long compare curves, and what it paints over the kit's drawing.
#include "kit/common/thememanager.h"
#include "kit/kittest.h"
#include "runtime/hmi/charts/chartplot.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "runtime/hmi/hmitestkit.h"

using namespace vtl;
using SableQt::Theme;
using SableQt::ThemeManager;
using hmitest::Height;
using hmitest::Width;

namespace {

using Curves = QList<QList<double>>;

// Each value is computed from its index, so rounding errors do not add up: ramp(11, -3, 1) runs
// from -3 to 7. The index is also the x coordinate of the value, so n values reach x = n - 1. A
// step of 0 gives a flat list.
QList<double> ramp(int n, double from, double step)
{
    QList<double> values;
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values.append(from + i * step);
    return values;
}

// A plot set up as the chart does it: one kit series per live curve, the lists filled, fitted.
void load(ChartPlot &plot, const Curves &live, const Curves &compare = {})
{
    // Clearing first lets a test load the same plot again, with series i standing for live[i] once
    // more. The fit comes last, when the kit's series and both lists are in place; while the fit
    // is stopped it leaves the axes where they are.
    plot.clearSeries();
    for (int i = 0; i < live.size(); ++i) {
        plot.addSeries(QStringLiteral("c%1").arg(i), chartPaletteColor(i));
        plot.setSamples(i, live[i]);
    }
    plot.curveSamples = live;
    plot.compareCurves = compare;
    plot.fitToData();
}

// An absolute tolerance, because several expected limits are exactly 0, where the relative
// comparison that QCOMPARE uses for doubles forgives next to no rounding error.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

QString rangeText(const ChartPlot &plot)
{
    return QStringLiteral("x %1..%2 y %3..%4")
        .arg(plot.xMinimum())
        .arg(plot.xMaximum())
        .arg(plot.yMinimum())
        .arg(plot.yMaximum());
}

// The test colour (0, 200, 0) passes with room to spare, but mixed half and half with white, about
// (128, 228, 128), it fails. Pale edge pixels of a dash therefore count as gap.
bool isGreen(const QColor &c)
{
    return c.green() > 120 && c.red() < 100 && c.blue() < 100;
}

// Also the half-covered pixels of a one-pixel antialiased line.
bool isRed(const QColor &c)
{
    return c.red() > 200 && c.red() - c.green() > 50 && c.red() - c.blue() > 50;
}

// QRect's right() and bottom() name the last column and row inside the rectangle, so both loops
// include them: QRect(60, 146, 490, 5) covers columns 60 to 549 and rows 146 to 150. Each pixel
// that passes the test adds 1.
int countPixels(const QImage &image, const QRect &area, bool (*test)(const QColor &))
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(image.pixelColor(x, y));
    return n;
}

} // namespace

// Qt Test runs the private slots one after another; a slot X_data fills the table from which X
// runs once per row. Each test makes its own plot, so a stopped fit or a cursor does not carry
// over. At Width by Height the plot area spans x 58 to 558 and y 18 to 278, and the pixel numbers
// below are counted from there.
class TestRealtimeChartPlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void startsFittedToNothing()
    {
        ChartPlot plot;
        QVERIFY(plot.autoFit());
        QVERIFY(!plot.autoScroll());
        QVERIFY(!plot.autoYRange());
        QCOMPARE(plot.xMinimum(), 0.0);
        QCOMPARE(plot.xMaximum(), 1.0);
        QCOMPARE(plot.yMinimum(), -1.0);
        QCOMPARE(plot.yMaximum(), 1.0);
        const ChartPlot::FitRange fit = plot.fitRange();
        QCOMPARE(fit.xMaximum, 1.0);
        QCOMPARE(fit.yMinimum, -1.0);
        QVERIFY(!plot.cursor());
    }

    void fitsTheAxesToTheData_data()
    {
        QTest::addColumn<Curves>("live");
        QTest::addColumn<Curves>("compare");
        QTest::addColumn<double>("xMax");
        QTest::addColumn<double>("yMin");
        QTest::addColumn<double>("yMax");
        // x ends at the last index of the longest list, but not below 1. The y margin is 12
        // percent of the span: 2..10 gets 0.96 on either side, a flat curve 0.2. When all values
        // lie on one side of zero the limit does not cross it, so 0..10 becomes 0..11.2 and not
        // -1.2..11.2.
        QTest::newRow("no curves") << Curves{} << Curves{} << 1.0 << -1.0 << 1.0;
        QTest::newRow("empty lists") << Curves{{}, {}} << Curves{{}} << 1.0 << -1.0 << 1.0;
        QTest::newRow("a single value") << Curves{{3}} << Curves{} << 1.0 << 2.8 << 3.2;
        QTest::newRow("all 5: margin 0.2") << Curves{{5, 5, 5}} << Curves{} << 2.0 << 4.8 << 5.2;
        QTest::newRow("0..10: held at 0") << Curves{ramp(11, 0, 1)} << Curves{} << 10.0 << 0.0 << 11.2;
        QTest::newRow("2..10") << Curves{ramp(9, 2, 1)} << Curves{} << 8.0 << 1.04 << 10.96;
        QTest::newRow("-10..0: held at 0") << Curves{ramp(11, -10, 1)} << Curves{} << 10.0 << -11.2 << 0.0;
        QTest::newRow("-10..-2") << Curves{ramp(9, -10, 1)} << Curves{} << 8.0 << -10.96 << -1.04;
        QTest::newRow("-3..7: both margins") << Curves{ramp(11, -3, 1)} << Curves{} << 10.0 << -4.2 << 8.2;
        QTest::newRow("over live and compare curves")
            << Curves{{1, 2}, {2, 3, 4}} << Curves{{10, 0, 0, 0, 0, 0}} << 5.0 << 0.0 << 11.2;
        QTest::newRow("compare curves alone") << Curves{} << Curves{{-1, 1}} << 1.0 << -1.24 << 1.24;
    }

    void fitsTheAxesToTheData()
    {
        QFETCH(Curves, live);
        QFETCH(Curves, compare);
        QFETCH(double, xMax);
        QFETCH(double, yMin);
        QFETCH(double, yMax);
        ChartPlot plot;
        plot.resize(Width, Height);
        load(plot, live, compare);
        QVERIFY(plot.autoFit());
        QVERIFY2(plot.xMinimum() == 0 && near(plot.xMaximum(), xMax), qPrintable(rangeText(plot)));
        QVERIFY2(near(plot.yMinimum(), yMin) && near(plot.yMaximum(), yMax), qPrintable(rangeText(plot)));
        const ChartPlot::FitRange fit = plot.fitRange();
        QCOMPARE(fit.xMinimum, plot.xMinimum());
        QCOMPARE(fit.xMaximum, plot.xMaximum());
        QCOMPARE(fit.yMinimum, plot.yMinimum());
        QCOMPARE(fit.yMaximum, plot.yMaximum());
    }

    void hiddenCurvesLeaveTheFit()
    {
        ChartPlot plot;
        plot.resize(Width, Height);
        load(plot, {{1, 2, 3}, ramp(20, 100, 1)}, {ramp(40, -50, 0)});
        QVERIFY2(near(plot.xMaximum(), 39) && plot.yMinimum() < -50 && plot.yMaximum() > 119, qPrintable(rangeText(plot)));
        // A compare curve hidden from the legend: not counted (the list may be shorter).
        plot.compareHidden = {true};
        plot.fitToData();
        // The values 1..3 and 100..119 remain. The longer list has 20 values, so x ends at 19; the
        // margin of 14.16 would push the lower limit below zero, so it stops at 0.
        QVERIFY2(near(plot.xMaximum(), 19) && near(plot.yMinimum(), 0), qPrintable(rangeText(plot)));
        // A live series the kit hides: the kit reports the change and the plot refits at once.
        plot.setSeriesVisible(1, false);
        // There is no call to fitToData here: hiding a series has to refit by itself, and that
        // change of range must not count as the user's. The values 1..3 leave a margin of 0.24.
        QVERIFY(plot.autoFit());
        QVERIFY2(near(plot.xMaximum(), 2) && near(plot.yMinimum(), 0.76) && near(plot.yMaximum(), 3.24),
                 qPrintable(rangeText(plot)));
        plot.compareHidden = {false};
        plot.fitToData();
        // -50..3 spans 53 and has a margin of 6.36, which gives -56.36. The live series hidden
        // through the kit still does not count.
        QVERIFY2(near(plot.xMaximum(), 39) && near(plot.yMinimum(), -56.36), qPrintable(rangeText(plot)));
    }

    void panStopsTheFitAndDoubleClickResumesIt()
    {
        ChartPlot plot;
        plot.resize(Width, Height);
        load(plot, {ramp(501, 0, 1)}); // x 0..500 on 500 pixels
        QCOMPARE(plot.xMaximum(), 500.0);
        // A press in the plot that moves past the drag distance pans.
        QTest::mousePress(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
        // One x unit is one pixel here, so a drag of 60 pixels to the right turns 0..500 into
        // -60..440. Its release must not set the cursor the way a click does.
        QTest::mouseMove(&plot, QPoint(260, 150));
        QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(260, 150));
        QVERIFY(!plot.autoFit());
        QCOMPARE(plot.xMinimum(), -60.0);
        QVERIFY(!plot.cursor());
        // New data reaches the lists but the axes stay where the user left them.
        load(plot, {ramp(1001, 0, 2)});
        QCOMPARE(plot.xMinimum(), -60.0);
        QCOMPARE(plot.xMaximum(), 440.0);
        QVERIFY(!plot.autoFit());
        // A double-click resets the kit's view, the plot follows the data again at once.
        QTest::mouseDClick(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
        QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
        QVERIFY(plot.autoFit());
        QVERIFY(!plot.autoScroll());
        QVERIFY(!plot.autoYRange());
        // 1001 values reach x = 1000 and y = 2000, and the margin of 240 makes it 2240. The data
        // loaded while the fit was stopped appear without another load.
        QVERIFY2(plot.xMinimum() == 0 && plot.xMaximum() == 1000 && plot.yMinimum() == 0
                     && near(plot.yMaximum(), 2240),
                 qPrintable(rangeText(plot)));
    }

    void zoomAndRangeChangesStopTheFit_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("wheel") << 0;
        QTest::newRow("y range only") << 1;
        QTest::newRow("same ranges set again") << 2;
    }

    void zoomAndRangeChangesStopTheFit()
    {
        QFETCH(int, how);
        ChartPlot plot;
        plot.resize(Width, Height);
        load(plot, {ramp(101, 0, 1)});
        if (how == 0) {
            QWheelEvent wheel(QPointF(300, 150), plot.mapToGlobal(QPointF(300, 150)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&plot, &wheel);
        } else if (how == 1) {
            // Setting y alone stops the fit of both axes: the longer data loaded below must leave
            // x at 0..100 as well.
            plot.setYRange(0, 50);
        } else {
            // The kit reports nothing for an unchanged range: the fit stays on.
            plot.setXRange(plot.xMinimum(), plot.xMaximum());
            QVERIFY(plot.autoFit());
            return;
        }
        QVERIFY(!plot.autoFit());
        const QString before = rangeText(plot);
        load(plot, {ramp(301, 0, 1)});
        QCOMPARE(rangeText(plot), before);
        plot.resetView(); // the kit's own reset (its menu) resumes the fit
        QVERIFY(plot.autoFit());
        QCOMPARE(plot.xMaximum(), 300.0);
    }

    void cursorClickDoesNotStopTheFit()
    {
        ChartPlot plot;
        plot.resize(Width, Height);
        load(plot, {ramp(501, 0, 1)});
        QList<double> moved;
        plot.cursorMoved = [&moved](double x) { moved.append(x); };
        // Pixel 158 lies 100 pixels into a plot area that starts at 58, at one unit per pixel,
        // hence x = 100. With 1001 values the same x sits at pixel 108, so a cursor kept in pixels
        // would read 200 by then.
        QTest::mouseClick(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(158, 150));
        QCOMPARE(moved, QList<double>{100});
        QVERIFY(plot.autoFit());
        load(plot, {ramp(1001, 0, 1)});
        QCOMPARE(plot.xMaximum(), 1000.0);
        QCOMPARE(plot.cursor(), std::optional<double>(100)); // kept in x units
    }

    void longCompareCurvesAreReducedPerPixel_data()
    {
        QTest::addColumn<double>("xMin");
        QTest::addColumn<double>("xMax");
        QTest::addColumn<bool>("pointByPoint");
        QTest::addColumn<int>("points");
        // The values taken run from floor(xMin) - 1 to ceil(xMax) + 1, cut to the list, so the
        // line continues past both edges. 10..1007 takes indices 9 to 1008: 1000 values, two per
        // pixel column, drawn as they are. 10..1008 takes 1001 and is reduced. Past the end 99989
        // to 99999 remain, 11 points; -300..0.4 leaves indices 0 to 2.
        QTest::newRow("all 100000 on 500 px") << 0.0 << 99999.0 << false << 1000;
        QTest::newRow("1000 values with the edges: point by point") << 10.0 << 1007.0 << true << 1000;
        QTest::newRow("1001 values with the edges: reduced") << 10.0 << 1008.0 << false << 1000;
        QTest::newRow("past the end: the last values") << 99990.0 << 100100.0 << true << 11;
        QTest::newRow("before the start: the first two") << -300.0 << 0.4 << true << 3;
    }

    void longCompareCurvesAreReducedPerPixel()
    {
        QFETCH(double, xMin);
        QFETCH(double, xMax);
        QFETCH(bool, pointByPoint);
        QFETCH(int, points);
        ChartPlot plot;
        plot.resize(Width, Height);
        QList<double> values;
        values.reserve(100000);
        // A sine wave with a spike of 400 on every 997th value. A reduction that merely picked
        // every n-th value would miss such single spikes, and the check of the extremes at the end
        // would notice.
        for (int i = 0; i < 100000; ++i)
            values.append(std::sin(i * 0.37) * 100 + (i % 997 == 0 ? 400 : 0));
        load(plot, {}, {values});
        plot.setXRange(xMin, xMax);
        const QRectF r = plot.plotRect();
        QCOMPARE(r.width(), 500.0);
        const QPolygonF line = plot.comparePolyline(values, r);
        if (pointByPoint) {
            QCOMPARE(int(line.size()), points);
            const int first = std::clamp(int(std::floor(xMin)) - 1, 0, 99999);
            for (int k = 0; k < line.size(); ++k) {
                QCOMPARE(line[k].x(), plot.xToPosition(first + k, r));
                QCOMPARE(line[k].y(), plot.yToPosition(values[first + k], r));
            }
            return;
        }
        QVERIFY2(line.size() <= points, qPrintable(QString::number(line.size())));
        QVERIFY(line.size() >= 2 * 499);
        // Pairs of (minimum, maximum) in whole columns inside the plot area, left to right,
        // each covering the extremes of its values.
        QCOMPARE(line.size() % 2, 0);
        for (int k = 0; k < line.size(); k += 2) {
            QCOMPARE(line[k].x(), line[k + 1].x());
            QVERIFY(line[k].x() >= 58 && line[k].x() <= 557);
            QCOMPARE(line[k].x(), std::trunc(line[k].x()));
            QVERIFY(line[k].y() >= line[k + 1].y()); // minimum first: lower on screen
            if (k > 0)
                QVERIFY(line[k].x() > line[k - 1].x());
        }
        // The reduction keeps the extremes: the polyline spans exactly the values' range.
        const int first = std::clamp(int(std::floor(xMin)) - 1, 0, 99999);
        const int last = std::clamp(int(std::ceil(xMax)) + 1, 0, 99999);
        // The end iterator has to point behind the last value, hence last + 1. Screen y grows
        // downwards, so the largest value belongs to the smallest y: top is compared with hi and
        // bottom with lo.
        const auto [lo, hi] = std::minmax_element(values.begin() + first, values.begin() + last + 1);
        double top = 1e9;
        double bottom = -1e9;
        for (const QPointF &p : line) {
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        QCOMPARE(top, plot.yToPosition(*hi, r));
        QCOMPARE(bottom, plot.yToPosition(*lo, r));
    }

    void mapsYToPixels()
    {
        ChartPlot plot;
        plot.resize(Width, Height);
        // 26 units on 260 pixels make 10 pixels per unit, so 3 lies 130 pixels above the bottom
        // edge at 278, on row 148.
        plot.setYRange(-10, 16);
        const QRectF r = plot.plotRect();
        QCOMPARE(plot.yToPosition(-10, r), 278.0);
        QCOMPARE(plot.yToPosition(16, r), 18.0);
        QCOMPARE(plot.yToPosition(3, r), 148.0);
        QVERIFY(plot.comparePolyline({}, r).isEmpty());
    }

    void paintsCompareCurvesAndTheCursor()
    {
        ChartPlot plot;
        plot.resize(Width, Height);
        plot.setFillVisible(false);
        plot.setGridVisible(false);
        // A flat compare line at y = 5 in the middle of the plot: row 148.
        load(plot, {}, {QList<double>(101, 5.0), QList<double>(101, 8.0)});
        plot.setYRange(0, 10);
        plot.compareColors = {QColor(0, 200, 0), QColor(0, 200, 0)};
        plot.compareHidden = {false, true};
        // Both curves have the same green, so if the hidden one were drawn at y = 8, on row 70,
        // the second rectangle would count it.
        const QRect middleRow(60, 146, 490, 5);
        const QRect hiddenRow(60, 68, 490, 5); // y = 8
        QImage image = kittest::grabOf(plot);
        const int dashes = countPixels(image, middleRow, isGreen);
        QVERIFY2(dashes > 200 && dashes < 2000, qPrintable(QString::number(dashes)));
        QCOMPARE(countPixels(image, hiddenRow, isGreen), 0);
        // Dashed: along the row there are gaps.
        int gaps = 0;
        for (int x = 60; x < 550; ++x) {
            bool any = false;
            for (int y = 146; y <= 150; ++y)
                any = any || isGreen(image.pixelColor(x, y));
            gaps += !any;
        }
        QVERIFY2(gaps > 60, qPrintable(QString::number(gaps)));
        QCOMPARE(countPixels(image, QRect(60, 20, 490, 256), isRed), 0);

        // The cursor: a red line over the full height.
        QTest::mouseClick(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(308, 150));
        QCOMPARE(plot.cursor(), std::optional<double>(50));
        image = kittest::grabOf(plot);
        const int red = countPixels(image, QRect(306, 20, 5, 256), isRed);
        QVERIFY2(red > 100, qPrintable(QString::number(red)));
        QCOMPARE(countPixels(image, QRect(60, 20, 240, 256), isRed), 0);

        // A missing colour draws with the default pen: dark, not green.
        plot.compareColors.clear();
        image = kittest::grabOf(plot);
        QCOMPARE(countPixels(image, middleRow, isGreen), 0);
        QVERIFY(countPixels(image, middleRow, [](const QColor &c) { return c.lightness() < 60; }) > 200);
    }

    // The chart's refresh on a page, over a sibling that reaches under the plot: new samples
    // and the fit that follows them repaint the plot's drawing area alone, neither the page
    // under the plot's rounded corners, nor the sibling beneath, nor the rest of the plot.
    void aRefreshRepaintsNothingBeneathThePlot_data()
    {
        QTest::addColumn<Curves>("next");
        // The values 1..3 over four points give the ranges of the first load again, x 0..3 and y
        // 0.76..3.24, so just the curve's shape changes. The next two rows move x to 0..5 and y to
        // 7.6..32.4.
        QTest::newRow("the same ranges") << Curves{{3, 1, 2, 1}};
        QTest::newRow("the x range grows") << Curves{{3, 1, 2, 1, 2, 3}};
        QTest::newRow("the y range moves") << Curves{{30, 10, 20, 10}};
        QTest::newRow("with a compare curve") << Curves{{1, 2, 3, 2}, {2, 2, 2, 2}};
    }
    void aRefreshRepaintsNothingBeneathThePlot()
    {
        QFETCH(Curves, next);
        QWidget page;
        page.resize(Width + 40, Height + 40);
        auto *beneath = new QWidget(&page);
        beneath->setGeometry(0, 0, 300, 120);
        auto *plot = new ChartPlot(&page);
        plot->setGeometry(20, 20, Width, Height);
        const Curves live{next.first()};
        const Curves compare = next.mid(1);
        load(*plot, {{1, 3, 2, 1}}, compare.isEmpty() ? Curves{} : Curves{{2, 1, 2, 1}});
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The paints of the newly shown window must be over before the counting starts, or they
        // would be taken for the refresh.
        QTest::qWait(50);
        kittest::PaintedParts parts(page);
        plot->setSamples(0, live.first());
        plot->curveSamples = live;
        plot->compareCurves = compare;
        plot->fitToData();
        // Something has to be painted, or the zero counts below would also hold for a refresh that
        // did nothing. The wait after it gives late paints time to arrive.
        QTRY_VERIFY(!parts.painted.isEmpty());
        QTest::qWait(20);
        QCOMPARE(parts.paints.value(&page), 0);
        QCOMPARE(parts.paints.value(beneath), 0);
        QCOMPARE(parts.paints.value(plot), 0);
    }

    void squeezedPlotShowsOnlyTheKitDrawing()
    {
        ChartPlot plot;
        // The area now runs from y 18 to 20, so the click at y 19 falls inside it. Even so,
        // neither the compare curve nor the cursor line may appear.
        plot.resize(Width, 62); // a plot area 2 pixels high
        load(plot, {}, {QList<double>(101, 5.0)});
        plot.compareColors = {QColor(0, 200, 0)};
        QTest::mouseClick(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(308, 19));
        const QImage image = kittest::grabOf(plot);
        QCOMPARE(countPixels(image, QRect(0, 0, Width, 62), isGreen), 0);
        QCOMPARE(countPixels(image, QRect(0, 0, Width, 62), isRed), 0);
    }
};

QTEST_MAIN(TestRealtimeChartPlot)
#include "tst_realtimechartplot.moc"
