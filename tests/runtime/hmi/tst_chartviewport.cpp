// The chart viewport: the measurement cursor under real mouse sequences (click, drag of the
// line, pan elsewhere, double-click), its mapping and drawing, and the series palette.
#include "kit/common/thememanager.h"
#include "kit/kittest.h"
#include "runtime/hmi/charts/chartviewport.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "runtime/hmi/hmitestkit.h"

using namespace vtl;
using SableQt::Theme;
using SableQt::ThemeManager;
using hmitest::Height;
using hmitest::Width;

namespace {

// 576 x 320 gives a plot rectangle of 500 x 260 at (58, 18); with x from 0 to 500 one pixel
// is one x unit and x = pixel - 58.
constexpr double Left = 58;

// The caller names the held buttons, so a test can deliver a move with no button down even though
// a press came before it. Hovering and a lost release are both tested this way.
void sendMove(QWidget *w, QPointF pos, Qt::MouseButtons buttons)
{
    // sendEvent delivers synchronously and takes no ownership, so the event can live on the stack.
    // The handler has finished by the time this function returns.
    QMouseEvent event(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Turns an x axis value into a widget pixel, which holds only while the range is 0 to 500 and the
// plot is 500 pixels wide. The default y of 150 lies inside the plot, which spans 18 to 278; tests
// that need a point below it pass 300.
QPoint at(double x, int y = 150)
{
    return QPoint(int(Left + x), y);
}

// Paints the cursor in pure blue over a white plot, as the chart plots do with their colours.
class PaintedViewport : public ChartViewport
{
public:
    using ChartViewport::ChartViewport;

protected:
    // The white fill covers the whole widget and not just the plot, so any blue pixel found later,
    // even in the margins, comes from drawCursor.
    void drawPlot(QPainter &painter) override
    {
        painter.fillRect(rect(), Qt::white);
        drawCursor(painter, plotRect(), QColor(0, 0, 255));
    }
};

// A viewport with its x axis in pixels and every callback counted.
struct ViewportFixture
{
    PaintedViewport view;
    QList<double> moved;
    int cleared = 0;

    ViewportFixture()
    {
        // The size and the x range belong together: 500 units over a plot 500 pixels wide is what
        // lets at() and the expected values use the same numbers. A test that changes either has
        // to work out its pixels again.
        view.resize(Width, Height);
        view.setXRange(0, 500);
        view.setYRange(0, 260);
        view.cursorMoved = [this](double x) { moved.append(x); };
        view.cursorCleared = [this] { ++cleared; };
    }

    // Needs a whole x from 0 to 500 with the fixture's own range still set, because the click
    // lands on a whole pixel and the result is compared with x itself.
    void placeCursor(double x)
    {
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(x));
        QCOMPARE(view.cursor(), std::optional<double>(x));
        // Drops the report made by the placing click, so later checks of moved see only what the
        // test itself causes.
        moved.clear();
    }

    // What a real double-click delivers: press, release, press, double-click, release.
    void doubleClick(QPoint pos)
    {
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, pos);
    }
};

// White also has a blue value of 255, so red and green decide. A half blend of the line with white
// gives about (127, 127, 255) and still counts, while a faint 30% blend has red near 178 and does
// not.
bool isBlue(const QColor &c)
{
    return c.blue() > 200 && c.red() < 160 && c.green() < 160;
}

// Whether the pixel columns at x (give or take one) show the cursor line in the plot rectangle.
bool lineAt(const QImage &image, int x)
{
    for (int c = std::max(x - 1, 0); c <= std::min(x + 1, image.width() - 1); ++c)
        for (int y = 20; y < 276; ++y)
            if (isBlue(image.pixelColor(c, y)))
                return true;
    return false;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot with the suffix _data
// supplies rows. The tests build their own viewports, but the theme is shared by the whole
// application.
class TestChartViewport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    // Runs after every test function and every data row, failed ones included. The palette test
    // ends in the dark theme, so without this its next row would compare the light colour against
    // the dark palette.
    void cleanup() { ThemeManager::instance()->setTheme(Theme::Light); }

    void startsWithoutCursorLegendOrTags()
    {
        ChartViewport view;
        view.resize(Width, Height);
        QVERIFY(!view.cursor());
        QVERIFY(!view.isDraggingCursor());
        QVERIFY(!view.legendVisible());
        QVERIFY(!view.valueTagsVisible());
        QCOMPARE(view.minimumSize(), QSize(1, 1));
        // Of the 576 x 320 pixels, 58 are left free on the left, 18 on top, 18 on the right and 42
        // at the bottom.
        QCOMPARE(view.plotRect(), QRectF(58, 18, 500, 260));
        QCOMPARE(view.plotRect(), view.plotArea());
        // Value tags take 40 more pixels on the right, for the kit and the viewport alike.
        view.setValueTagsVisible(true);
        QCOMPARE(view.plotRect(), QRectF(58, 18, 460, 260));
        QCOMPARE(view.plotRect(), view.plotArea());
    }

    void mapsXToPixels_data()
    {
        QTest::addColumn<double>("xMin");
        QTest::addColumn<double>("xMax");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("position");
        QTest::newRow("left end") << 0.0 << 500.0 << 0.0 << 58.0;
        QTest::newRow("right end") << 0.0 << 500.0 << 500.0 << 558.0;
        // x 150 is halfway through 100 to 200, so it lies 250 pixels into the plot: 58 + 250 =
        // 308.
        QTest::newRow("scaled") << 100.0 << 200.0 << 150.0 << 308.0;
        // Positions are not clamped to the plot: x 0 is one full range left of 100, so 58 - 500 =
        // -442.
        QTest::newRow("left of the range") << 100.0 << 200.0 << 0.0 << -442.0;
        // The kit widens a range under 1e-6 to one unit, which at 1e20 is no width at all.
        QTest::newRow("zero width: left edge") << 1e20 << 1e20 << 1e20 << 58.0;
    }

    void mapsXToPixels()
    {
        QFETCH(double, xMin);
        QFETCH(double, xMax);
        QFETCH(double, x);
        QFETCH(double, position);
        ChartViewport view;
        view.resize(Width, Height);
        view.setXRange(xMin, xMax);
        // Shows that the range arrived as given. In the zero width row the difference has to be 0,
        // which proves that the mapping really faces an empty range and must answer with the left
        // edge instead of dividing by it.
        QCOMPARE(view.xMaximum() - view.xMinimum(), xMax - xMin);
        QCOMPARE(view.xToPosition(x, view.plotRect()), position);
    }

    void clickPlacesTheCursor_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<double>("cursor");
        QTest::newRow("click") << at(100) << at(100) << 100.0;
        // The cursor takes the release position, 103, and not the press position, 100.
        QTest::newRow("jitter under the drag distance") << at(100) << at(103, 153) << 103.0;
        QTest::newRow("left edge") << at(0) << at(0) << 0.0;
        // Pixel 558 is the right border of the plot rectangle, and a click there still counts as
        // inside.
        QTest::newRow("right edge") << at(500) << at(500) << 500.0;
    }

    void clickPlacesTheCursor()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(double, cursor);
        ViewportFixture f;
        // The drag distance is a platform setting. The jitter row moves 3 pixels each way, 6 in
        // Manhattan length, and would turn into a pan if the setting were that small.
        QVERIFY(QApplication::startDragDistance() > 7);
        QTest::mousePress(&f.view, Qt::LeftButton, Qt::NoModifier, press);
        // A press alone places nothing, since it may still become a pan; the release decides.
        QVERIFY(!f.view.cursor());
        QTest::mouseMove(&f.view, release);
        QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::NoModifier, release);
        QCOMPARE(f.view.cursor(), std::optional<double>(cursor));
        // Comparing the whole list also proves that a click reports exactly once.
        QCOMPARE(f.moved, QList<double>{cursor});
        // The jitter reached neither the kit's pan nor its range.
        QCOMPARE(f.view.xMinimum(), 0.0);
        QCOMPARE(f.view.xMaximum(), 500.0);
        QCOMPARE(f.view.yMinimum(), 0.0);
    }

    void clicksOutsideThePlotPlaceNothing()
    {
        ViewportFixture f;
        QTest::mouseClick(&f.view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 150)); // the y-axis labels
        // y 300 is past the lower plot border at 278, although the x is in range.
        QTest::mouseClick(&f.view, Qt::LeftButton, Qt::NoModifier, at(100, 300));   // below the plot
        QTest::mouseClick(&f.view, Qt::RightButton, Qt::NoModifier, QPoint(20, 150));
        QVERIFY(!f.view.cursor());
        QVERIFY(f.moved.isEmpty());
    }

    void dragNearTheLineMovesTheCursor_data()
    {
        QTest::addColumn<int>("grab"); // pixels from the line
        QTest::addColumn<QList<int>>("path");
        QTest::addColumn<QList<double>>("reported");
        QTest::newRow("on the line") << 0 << QList<int>{150, 250} << QList<double>{150, 250};
        // The line jumps to the pointer and keeps no grab offset: pressed at 104 and moved to 120,
        // it reports 120 and not 116.
        QTest::newRow("4 px to the right") << 4 << QList<int>{120, 90} << QList<double>{120, 90};
        // From 96 to 101 is only 5 pixels, less than the drag distance, yet it is reported.
        // Dragging the line has no starting threshold, unlike panning.
        QTest::newRow("4 px to the left") << -4 << QList<int>{101} << QList<double>{101};
        // Beyond the plot the value is held at the end of the range, so 700 becomes 500 here and
        // -80 becomes 0 in the next row.
        QTest::newRow("past the right edge") << 2 << QList<int>{450, 700} << QList<double>{450, 500};
        QTest::newRow("past the left edge") << 0 << QList<int>{-80} << QList<double>{0};
    }

    void dragNearTheLineMovesTheCursor()
    {
        QFETCH(int, grab);
        QFETCH(QList<int>, path);
        QFETCH(QList<double>, reported);
        ViewportFixture f;
        f.placeCursor(100);
        QTest::mousePress(&f.view, Qt::LeftButton, Qt::NoModifier, at(100 + grab));
        QVERIFY(f.view.isDraggingCursor());
        for (int x : path)
            QTest::mouseMove(&f.view, at(x));
        // One report per move, in order.
        QCOMPARE(f.moved, reported);
        QCOMPARE(f.view.cursor(), std::optional<double>(reported.last()));
        QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::NoModifier, at(path.last()));
        QVERIFY(!f.view.isDraggingCursor());
        // A release ends the drag without placing anything more, and the kit never panned.
        QCOMPARE(f.moved.size(), reported.size());
        QCOMPARE(f.view.xMinimum(), 0.0);
        QCOMPARE(f.view.xMaximum(), 500.0);
    }

    void pressElsewherePans_data()
    {
        QTest::addColumn<bool>("withCursor");
        QTest::newRow("no cursor") << false;
        // Together with the 4 pixel rows of the drag test, this fixes the grab reach: 4 pixels
        // take the line, 5 pan the chart.
        QTest::newRow("5 px from the cursor") << true;
    }

    void pressElsewherePans()
    {
        QFETCH(bool, withCursor);
        ViewportFixture f;
        if (withCursor)
            f.placeCursor(195);
        QTest::mousePress(&f.view, Qt::LeftButton, Qt::NoModifier, at(200));
        QVERIFY(!f.view.isDraggingCursor());
        QTest::mouseMove(&f.view, at(204)); // under the drag distance: nothing yet
        QCOMPARE(f.view.xMinimum(), 0.0);
        QTest::mouseMove(&f.view, at(250));
        // The pan is measured from the press at 200, not from the move that crossed the threshold:
        // 250 - 200 = 50 units, so the range becomes -50 to 450.
        QCOMPARE(f.view.xMinimum(), -50.0);
        QCOMPARE(f.view.xMaximum(), 450.0);
        QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::NoModifier, at(250));
        // The release that ends a pan must not count as a click, and the cursor keeps its x value
        // while the view moves under it.
        QVERIFY(f.moved.isEmpty());
        QCOMPARE(f.view.cursor(), withCursor ? std::optional<double>(195) : std::nullopt);
    }

    void doubleClickClearsTheCursorAndResetsTheView()
    {
        ViewportFixture f;
        f.placeCursor(300);
        f.view.setXRange(100, 200); // the cursor is now out of view; it survives
        QCOMPARE(f.view.cursor(), std::optional<double>(300));
        // Setting a range by hand switches auto scroll off. Checking it here makes sure that the
        // later true comes from the double-click.
        QVERIFY(!f.view.autoScroll());
        // With the range 100 to 200, this pixel is x 130. The first click of the sequence moves
        // the cursor there, so the second press lands on the line, and the double-click also has
        // to leave no drag behind.
        f.doubleClick(at(150));
        QVERIFY(!f.view.cursor());
        QCOMPARE(f.cleared, 1);
        QVERIFY(f.view.autoScroll());
        QVERIFY(f.view.autoYRange());
        QVERIFY(!f.view.isDraggingCursor());

        // The bare double-click event alone does the same.
        f.view.setXRange(0, 500);
        f.placeCursor(40);
        // The double-click is 360 pixels away from the line, so clearing does not depend on
        // hitting it.
        QTest::mouseDClick(&f.view, Qt::LeftButton, Qt::NoModifier, at(400));
        QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::NoModifier, at(400));
        QVERIFY(!f.view.cursor());
        QCOMPARE(f.cleared, 2);
    }

    void doubleClickOutsideThePlotKeepsTheCursor()
    {
        ViewportFixture f;
        f.placeCursor(300);
        QTest::mouseDClick(&f.view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 150));
        QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 150));
        QCOMPARE(f.view.cursor(), std::optional<double>(300));
        QCOMPARE(f.cleared, 0);
        // Outside the plot the view reset is left out as well, not just the clearing.
        QVERIFY(!f.view.autoScroll());
    }

    // Clearing from code is silent, while a double-click reports through cursorCleared. It also
    // has to end a drag in progress, or the next move would bring the cursor back.
    void clearCursorCallsNoCallback()
    {
        ViewportFixture f;
        f.placeCursor(300);
        QTest::mousePress(&f.view, Qt::LeftButton, Qt::NoModifier, at(300));
        QVERIFY(f.view.isDraggingCursor());
        f.view.clearCursor();
        QVERIFY(!f.view.cursor());
        QVERIFY(!f.view.isDraggingCursor());
        QCOMPARE(f.cleared, 0);
        QTest::mouseMove(&f.view, at(320)); // the ended drag moves nothing
        QVERIFY(!f.view.cursor());
        QVERIFY(f.moved.isEmpty());
        QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::NoModifier, at(320));
    }

    void moveWithoutTheButtonEndsADrag()
    {
        ViewportFixture f;
        f.placeCursor(100);
        QTest::mousePress(&f.view, Qt::LeftButton, Qt::NoModifier, at(100));
        sendMove(&f.view, at(200), Qt::NoButton); // the release was lost (outside the window)
        QVERIFY(!f.view.isDraggingCursor());
        // The move that reveals the lost release only ends the drag; its own position, 200, is not
        // taken over.
        QCOMPARE(f.view.cursor(), std::optional<double>(100));
        // A later move with the button held does not resume the ended drag.
        sendMove(&f.view, at(250), Qt::LeftButton);
        QCOMPARE(f.view.cursor(), std::optional<double>(100));
        QVERIFY(f.moved.isEmpty());
        QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::NoModifier, at(250));
    }

    void hoverOverTheLineShowsTheResizeShape()
    {
        ViewportFixture f;
        sendMove(&f.view, at(100), Qt::NoButton);
        // The qualified call is needed because the viewport's own cursor() hides QWidget::cursor()
        // and returns the measurement position, not the mouse shape.
        QCOMPARE(f.view.QWidget::cursor().shape(), Qt::ArrowCursor);
        f.placeCursor(100);
        sendMove(&f.view, at(104), Qt::NoButton);
        QCOMPARE(f.view.QWidget::cursor().shape(), Qt::SizeHorCursor);
        // The shape changes at the same reach as the grab: 4 pixels on either side show it, 5 do
        // not.
        sendMove(&f.view, at(105), Qt::NoButton);
        QCOMPARE(f.view.QWidget::cursor().shape(), Qt::ArrowCursor);
        sendMove(&f.view, at(96), Qt::NoButton);
        QCOMPARE(f.view.QWidget::cursor().shape(), Qt::SizeHorCursor);
        // Below the plot rectangle, at the line's x, the line is not near.
        sendMove(&f.view, at(100, 300), Qt::NoButton);
        QCOMPARE(f.view.QWidget::cursor().shape(), Qt::ArrowCursor);
    }

    void rightButtonNearTheLineGoesToTheKit()
    {
        ViewportFixture f;
        f.placeCursor(100);
        QTest::mousePress(&f.view, Qt::RightButton, Qt::NoModifier, at(100));
        QVERIFY(!f.view.isDraggingCursor());
        QTest::mouseMove(&f.view, at(160)); // the kit's zoom drag
        // A range narrower than 500 shows that the drag zoomed, even though it began exactly on
        // the line.
        QVERIFY(f.view.xMaximum() - f.view.xMinimum() < 500);
        QTest::mouseRelease(&f.view, Qt::RightButton, Qt::NoModifier, at(160));
        QCOMPARE(f.view.cursor(), std::optional<double>(100));
        QVERIFY(f.moved.isEmpty());
    }

    void squeezedPlotPutsTheCursorAtTheLeftEnd()
    {
        ViewportFixture f;
        // 77 less the margins of 58 and 18 leaves 1 pixel, which then spans the whole range of 500
        // units.
        f.view.resize(77, Height); // a plot rectangle one pixel wide
        QCOMPARE(f.view.plotRect().width(), 1.0);
        QTest::mouseClick(&f.view, Qt::LeftButton, Qt::NoModifier, QPoint(58, 150));
        QCOMPARE(f.view.cursor(), std::optional<double>(0));
        QTest::mousePress(&f.view, Qt::LeftButton, Qt::NoModifier, QPoint(58, 150));
        // 12 pixels past the left edge would be 6000 units at this scale, so the value is held at
        // the upper end, 500.
        QTest::mouseMove(&f.view, QPoint(70, 150));
        QCOMPARE(f.view.cursor(), std::optional<double>(500));
        QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::NoModifier, QPoint(70, 150));
    }

    // Goes through both reporting paths, placing and clearing, with neither callback set.
    void callbacksMayBeLeftEmpty()
    {
        ChartViewport view;
        view.resize(Width, Height);
        view.setXRange(0, 500);
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(10));
        QCOMPARE(view.cursor(), std::optional<double>(10));
        QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, at(10));
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, at(10));
        QVERIFY(!view.cursor());
    }

    void drawsTheLineOnlyInsideTheRange()
    {
        ViewportFixture f;
        f.placeCursor(200);
        QImage image = kittest::grabOf(f.view);
        QVERIFY(lineAt(image, 258));
        // A column away from the line has to be plain, or lineAt would prove nothing.
        QVERIFY(!lineAt(image, 300));
        // Dashed: some pixels of the column are plain.
        int plain = 0;
        // Both columns have to be plain in a row, because a line on the border between two pixels
        // can colour either of them. More than 20 of the 256 rows must be gaps.
        for (int y = 20; y < 276; ++y)
            plain += !isBlue(image.pixelColor(258, y)) && !isBlue(image.pixelColor(257, y));
        QVERIFY(plain > 20);

        f.view.setXRange(200, 300); // the cursor at exactly xMinimum is drawn at the left edge
        QVERIFY(lineAt(kittest::grabOf(f.view), 58));
        f.view.setXRange(100, 200); // ... and at exactly xMaximum at the right edge
        QVERIFY(lineAt(kittest::grabOf(f.view), 558));
        f.view.setXRange(200.5, 300); // just outside: not drawn
        image = kittest::grabOf(f.view);
        // At this scale x 200 would fall about 2.5 pixels left of the plot edge. The scan starts
        // at 40 so that a line drawn into the margin is caught too.
        for (int x = 40; x < 576; ++x)
            QVERIFY2(!lineAt(image, x), qPrintable(QString::number(x)));
        f.view.setXRange(0, 1000); // zoomed out: back
        // 200 of 1000 units is a fifth of 500 pixels: 58 + 100 = 158.
        QVERIFY(lineAt(kittest::grabOf(f.view), 158));
        f.view.clearCursor();
        QVERIFY(!lineAt(kittest::grabOf(f.view), 158));
    }

    void paletteFollowsTheTheme_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        QTest::newRow("0") << 0 << QColor("#0078D4") << QColor("#4AA3DF");
        QTest::newRow("1") << 1 << QColor("#F44336") << QColor("#FF7069");
        QTest::newRow("2") << 2 << QColor("#4CAF50") << QColor("#81C784");
        QTest::newRow("3") << 3 << QColor("#FF9800") << QColor("#FFB74D");
        QTest::newRow("4") << 4 << QColor("#9C27B0") << QColor("#CE93D8");
        QTest::newRow("5") << 5 << QColor("#00BCD4") << QColor("#4DD0E1");
        QTest::newRow("6") << 6 << QColor("#795548") << QColor("#BCAAA4");
        QTest::newRow("7") << 7 << QColor("#607D8B") << QColor("#B0BEC5");
        QTest::newRow("8 wraps to 0") << 8 << QColor("#0078D4") << QColor("#4AA3DF");
        // The palette repeats after eight colours: 19 = 2 * 8 + 3.
        QTest::newRow("19 wraps to 3") << 19 << QColor("#FF9800") << QColor("#FFB74D");
    }

    void paletteFollowsTheTheme()
    {
        QFETCH(int, index);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        QCOMPARE(chartPaletteColor(index), light);
        QCOMPARE(chartPaletteColor(index).alpha(), 255);
        // The same index is asked again after the switch, so the colour has to follow the current
        // theme and not the one of the first call.
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(chartPaletteColor(index), dark);
        QCOMPARE(chartPaletteColor(index).alpha(), 255);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestChartViewport)
#include "tst_chartviewport.moc"
