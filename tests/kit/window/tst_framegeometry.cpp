/*
 * Checks the arithmetic behind a frameless window's frame with plain numbers and without creating
 * a window. It covers the answer to a hit test, the border thickness, the placement of a maximised
 * window, the conversion of mouse coordinates and the limits of a manual resize. Nearly all tests
 * are tables whose rows give the input next to the expected result, with rows placed on both sides
 * of a boundary. The functions keep no state between calls, so rows can be added or reordered
 * freely.
 */
#include "kit/components/window/edgeresizer.h"
#include "kit/components/window/framegeometry.h"

#include <climits>
#include <QTest>

using namespace SableQt;

class TestFrameGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected numbers are the codes that Windows takes as the answer to WM_NCHITTEST. The
    // rows fix an order of precedence: the maximise button beats the borders, the borders beat the
    // caption, and the caption beats the client area.
    void hitTestNamesThePartUnderThePoint_data()
    {
        QTest::addColumn<QPoint>("local");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("overButton");
        QTest::addColumn<bool>("overCaption");
        QTest::addColumn<int>("expected"); // 0: not handled

        // A 800 x 600 window; borders are 5 pixels wide inside it.
        QTest::newRow("top-left corner") << QPoint(0, 0) << false << false << true << 13;
        QTest::newRow("top-left, last border pixel") << QPoint(4, 4) << false << false << true << 13;
        QTest::newRow("top-right corner") << QPoint(799, 2) << false << false << true << 14;
        QTest::newRow("bottom-left corner") << QPoint(3, 598) << false << false << false << 16;
        // The far edges count as inside, so x = 800 and y = 600 still hit the corner. The right
        // border is thus 796 to 800, five pixels, and 795 in the row "just inside the right
        // border" is already client.
        QTest::newRow("bottom-right corner") << QPoint(800, 600) << false << false << false << 17;
        QTest::newRow("left border") << QPoint(2, 300) << false << false << false << 10;
        QTest::newRow("right border") << QPoint(796, 300) << false << false << false << 11;
        QTest::newRow("just inside the right border") << QPoint(795, 300) << false << false << false << 1;
        QTest::newRow("top border over the caption") << QPoint(400, 1) << false << false << true << 12;
        QTest::newRow("bottom border") << QPoint(400, 599) << false << false << false << 15;
        QTest::newRow("caption") << QPoint(400, 20) << false << false << true << 2;
        QTest::newRow("title text or icon") << QPoint(40, 20) << false << false << false << 1;
        QTest::newRow("maximise button") << QPoint(720, 10) << false << true << false << 9;
        QTest::newRow("maximise button in the border") << QPoint(798, 2) << false << true << false << 9;
        QTest::newRow("client") << QPoint(400, 300) << false << false << false << 1;
        // A maximised or full-screen window has no resize borders, so its corner answers as
        // whatever lies beneath it.
        QTest::newRow("maximised: corner is caption") << QPoint(0, 0) << true << false << true << 2;
        QTest::newRow("maximised: border is client") << QPoint(2, 300) << true << false << false << 1;
        QTest::newRow("maximised: button") << QPoint(720, 10) << true << true << false << 9;
        QTest::newRow("outside, left") << QPoint(-1, 300) << false << false << false << 0;
        QTest::newRow("outside, below") << QPoint(400, 601) << false << false << false << 0;
        // When maximised, the far edges are no longer part of the window: the same point was the
        // bottom-right corner in the row for the normal window.
        QTest::newRow("maximised, outside") << QPoint(800, 600) << true << false << false << 0;
    }

    void hitTestNamesThePartUnderThePoint()
    {
        QFETCH(QPoint, local);
        QFETCH(bool, maximized);
        QFETCH(bool, overButton);
        QFETCH(bool, overCaption);
        QFETCH(int, expected);
        FrameHitInput input;
        input.local = local;
        input.windowSize = QSize(800, 600);
        input.maximizedOrFullScreen = maximized;
        input.overMaximizeButton = overButton;
        input.overCaption = overCaption;
        const std::optional<FrameHit> hit = frameHitTest(input);
        // An empty result means the point is outside the window and the message is left unhandled;
        // 0 stands for it in the table.
        QCOMPARE(hit ? int(*hit) : 0, expected);
    }

    // A corner gives two edges, a side gives one, and parts that do not resize give none. The
    // single values are wrapped in Qt::Edges because QCOMPARE needs the same type on both sides.
    void edgesFollowTheBorderCodes()
    {
        QCOMPARE(frameHitEdges(FrameHit::TopLeft), Qt::TopEdge | Qt::LeftEdge);
        QCOMPARE(frameHitEdges(FrameHit::BottomRight), Qt::BottomEdge | Qt::RightEdge);
        QCOMPARE(frameHitEdges(FrameHit::Right), Qt::Edges(Qt::RightEdge));
        QCOMPARE(frameHitEdges(FrameHit::Caption), Qt::Edges());
        QCOMPARE(frameHitEdges(FrameHit::MaxButton), Qt::Edges());
    }

    // The thickness is the frame metric plus the padding: 4 + 4 = 8 and 6 + 6 = 12. A sum that is
    // not positive is replaced by 8, separately for each axis, so (5, -5) without padding gives 5
    // and 8.
    void frameThicknessFallsBackToEight_data()
    {
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        QTest::addColumn<int>("padded");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("96 dpi") << 4 << 4 << 4 << 8 << 8;
        QTest::newRow("144 dpi") << 6 << 6 << 6 << 12 << 12;
        QTest::newRow("metrics missing") << 0 << 0 << 0 << 8 << 8;
        QTest::newRow("only y missing") << 5 << -5 << 0 << 5 << 8;
    }

    void frameThicknessFallsBackToEight()
    {
        QFETCH(int, cx);
        QFETCH(int, cy);
        QFETCH(int, padded);
        QFETCH(int, x);
        QFETCH(int, y);
        const FrameThickness frame = frameThickness(cx, cy, padded);
        QCOMPARE(frame.x, x);
        QCOMPARE(frame.y, y);
    }

    // A 1920 x 1080 monitor with a 40-pixel task bar at the bottom, and a 2560 x 1440 monitor
    // right of it with a 48-pixel task bar on its left.
    void maximisedWindowFillsTheWorkArea_data()
    {
        QTest::addColumn<QRect>("monitor"); // x, y, width, height
        QTest::addColumn<QRect>("work");
        QTest::addColumn<QPoint>("maxPosition");
        QTest::addColumn<QSize>("maxSize");
        // The position is relative to the monitor and lies one frame outside the work area; the
        // size adds a frame on both sides. On the second monitor x is 1968 - 1920 - 8 = 40 and the
        // width is 2512 + 16 = 2528.
        QTest::newRow("primary") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1040) << QPoint(-8, -8)
                                 << QSize(1936, 1056);
        QTest::newRow("secondary, bar on the left")
            << QRect(1920, 0, 2560, 1440) << QRect(1968, 0, 2512, 1440) << QPoint(40, -8) << QSize(2528, 1456);
    }

    void maximisedWindowFillsTheWorkArea()
    {
        QFETCH(QRect, monitor);
        QFETCH(QRect, work);
        QFETCH(QPoint, maxPosition);
        QFETCH(QSize, maxSize);
        const FrameThickness frame{8, 8};
        // FrameRect stores right and bottom as the first coordinate past the rectangle, whereas
        // QRect::right() is one less, so the edges are computed from x plus width.
        const auto win = [](const QRect &r) { return FrameRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; };
        const MaxPlacement placement = maximizedPlacement(win(monitor), win(work), frame);
        QCOMPARE(placement.position, maxPosition);
        QCOMPARE(placement.size, maxSize);

        // Windows places the maximised window there; its client area must be the work area.
        const QPoint origin = monitor.topLeft() + placement.position;
        const FrameRect proposed{origin.x(), origin.y(), origin.x() + placement.size.width(),
                                 origin.y() + placement.size.height()};
        // Taking the frame off again must undo the enlargement. On the first monitor the window
        // runs from (-8, -8) to (1928, 1048), and 8 pixels less on each side give the work area,
        // 1920 x 1040, so the task bar stays free.
        QVERIFY(maximizedClientRect(proposed, frame, false) == win(work));
        // Full screen keeps the whole window rectangle.
        QVERIFY(maximizedClientRect(win(monitor), frame, true) == win(monitor));
    }

    // Each coordinate is a signed 16-bit half of lParam. Read as unsigned, -1280 on a monitor to
    // the left would become 64256. The rows include both ends of the range, -32768 and 32767.
    void mousePointsUnpackSigned_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::newRow("origin") << QPoint(0, 0);
        QTest::newRow("positive") << QPoint(1919, 1079);
        QTest::newRow("left monitor") << QPoint(-1280, 200);
        QTest::newRow("above") << QPoint(100, -32768);
        QTest::newRow("largest") << QPoint(32767, 32767);
    }

    void mousePointsUnpackSigned()
    {
        QFETCH(QPoint, point);
        QCOMPARE(pointFromLParam(lParamFromPoint(point)), point);
    }

    // Each coordinate is divided by the ratio and rounded to the nearest integer: 7 / 1.5 = 4.67
    // gives 5, and 13 / 1.25 = 10.4 gives 10. Halves go away from zero, so -3 / 2.0 = -1.5 gives
    // -2.
    void screenPixelsBecomeLogical_data()
    {
        QTest::addColumn<QPoint>("screen");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QPoint>("logical");
        QTest::newRow("ratio 1") << QPoint(301, 7) << 1.0 << QPoint(301, 7);
        QTest::newRow("ratio 1.5") << QPoint(300, 7) << 1.5 << QPoint(200, 5);
        QTest::newRow("ratio 1.5, half away from zero") << QPoint(-3, 3) << 2.0 << QPoint(-2, 2);
        QTest::newRow("ratio 1.25") << QPoint(1000, 13) << 1.25 << QPoint(800, 10);
        // A ratio of 0 cannot be divided by, so the point comes back unchanged.
        QTest::newRow("no ratio") << QPoint(50, 60) << 0.0 << QPoint(50, 60);
        // 30000 / 1e-6 is 3e10, more than an int holds. Converting such a double is undefined in
        // C++, so the value has to be limited before the conversion.
        QTest::newRow("tiny ratio clamps") << QPoint(30000, -30000) << 1e-6 << QPoint(INT_MAX, INT_MIN);
    }

    void screenPixelsBecomeLogical()
    {
        QFETCH(QPoint, screen);
        QFETCH(double, ratio);
        QFETCH(QPoint, logical);
        QCOMPARE(toLogicalPoint(screen, ratio), logical);
    }

    // Only the dragged edges move, so the 9 pixels of vertical movement in the first row have no
    // effect. At a limit the opposite edge still stays put: dragging the left edge by 390 would
    // leave a width of 10, the minimum makes it 200, and x becomes 500 - 200 = 300 rather than
    // 490.
    void manualResizeKeepsTheOppositeEdgeAndTheLimits_data()
    {
        QTest::addColumn<int>("edges");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("right grows") << int(Qt::RightEdge) << QPoint(50, 9) << QRect(100, 100, 450, 300);
        QTest::newRow("left grows") << int(Qt::LeftEdge) << QPoint(-20, 0) << QRect(80, 100, 420, 300);
        QTest::newRow("top-left shrinks") << int(Qt::TopEdge | Qt::LeftEdge) << QPoint(30, 40)
                                          << QRect(130, 140, 370, 260);
        QTest::newRow("left stops at the minimum") << int(Qt::LeftEdge) << QPoint(390, 0) << QRect(300, 100, 200, 300);
        QTest::newRow("bottom stops at the maximum") << int(Qt::BottomEdge) << QPoint(0, 900)
                                                     << QRect(100, 100, 400, 600);
    }

    void manualResizeKeepsTheOppositeEdgeAndTheLimits()
    {
        QFETCH(int, edges);
        QFETCH(QPoint, delta);
        QFETCH(QRect, expected);
        QCOMPARE(EdgeResizer::resizedGeometry(QRect(100, 100, 400, 300), Qt::Edges(edges), delta, QSize(200, 150),
                                              QSize(1000, 600)),
                 expected);
    }
};

// The functions under test need no window, but the macro still sets up the application object and
// runs the slots in the order of their declaration.
QTEST_MAIN(TestFrameGeometry)
#include "tst_framegeometry.moc"
