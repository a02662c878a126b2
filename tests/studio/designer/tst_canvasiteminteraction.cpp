// The canvas item under the mouse: handles and their hit area, resizing and moving on the
// grid, cursors, tab header clicks, what the item paints, and a live widget that never
// sees the user's input.
#include "studio/designer/canvasitem.h"

#include "runtime/hmi/widgets/slider.h"
#include "runtime/hmi/widgets/tabcontainer.h"
#include "runtime/hmi/widgets/toggleswitch.h"
#include "tests/studio/designer/designertestkit.h"

#include "kit/components/basic/slider.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace vtl;

namespace {

// The accent colour the paint test expects for the selection frame, the handle squares and the
// dashes of the drop frame.
const QColor kAccent(0, 120, 212);

// The scene the canvas tests draw on, made before the view that shows it.
struct CanvasScene
{
    // A scene given a rectangle does not grow with its items, so moving one cannot shift the view.
    // It begins below zero to leave room for items that tests move to places such as (-20, 20).
    QGraphicsScene scene{-40, -40, 1000, 800};
};

// A scene in a view that shows scene units at a fixed scale from a fixed corner, so that
// whole viewport pixels name exact scene points (at scale 5 every 0.2 units).
struct Canvas : CanvasScene, designertest::SceneView
{
    // Bases are built in the order the struct lists them, so the scene exists when its address
    // reaches SceneView, and on destruction the view goes first. The larger size makes up for the
    // zoom: at scale 5, 1600 x 1000 pixels still cover about 320 x 200 scene units.
    explicit Canvas(double scale = 1)
        : SceneView(&scene, scale, scale > 1 ? QSize(1600, 1000) : QSize(800, 600))
    {
        // The paint test compares pixels next to an item with plain white, so the background must
        // not depend on the palette.
        view.setBackgroundBrush(Qt::white);
    }

    // The scene owns the new item, so callers keep a plain pointer that is valid as long as the
    // Canvas. Position and size are not put on the grid here, and tests with starts such as x 13
    // or 200.5 rely on that.
    CanvasItem *add(const QString &type, const QRectF &geometry, const QJsonObject &properties = {})
    {
        auto *item = new CanvasItem(type, properties, type.toLower(), QString());
        scene.addItem(item);
        item->setPos(geometry.topLeft());
        item->resizeTo(geometry.size(), false);
        return item;
    }
};

} // namespace

// Qt Test runs each slot ending in _data first and then calls its partner once per row. The tests
// build their own canvas or item, so no selection, grid or geometry carries over from one to the
// next.
class TestCanvasItemInteraction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { designertest::quietSizeHintWarnings(); }

    void handlesSurroundTheItem()
    {
        CanvasItem item(QStringLiteral("Label"), {}, QStringLiteral("l"), QString());
        item.resizeTo(QSizeF(100, 40), false);
        const QList<CanvasItem::Handle> handles = item.handles();
        QList<int> edges;
        QList<QPointF> centres;
        for (const CanvasItem::Handle &handle : handles) {
            edges << handle.edges;
            centres << handle.rect.center();
            QCOMPARE(handle.rect.size(), QSizeF(8, 8));
        }
        // The numbers are sums of edge bits: 1 left, 2 top, 4 right, 8 bottom. The list runs
        // clockwise from the top-left corner, 3 = 1 + 2, to the left edge, 1.
        QCOMPARE(edges, (QList<int>{3, 2, 6, 4, 12, 8, 9, 1}));
        QCOMPARE(centres, (QList<QPointF>{{0, 0}, {50, 0}, {100, 0}, {100, 20}, {100, 40}, {50, 40}, {0, 40}, {0, 20}}));
        // A handle of 8 x 8 centred on the edge reaches 4 units out; the bounding rectangle takes
        // 5 on each side, so 100 x 40 becomes 110 x 50.
        QCOMPARE(item.boundingRect(), QRectF(-5, -5, 110, 50));
    }

    void verticalLayoutChildHasTopAndBottomHandlesOnly()
    {
        Canvas canvas;
        CanvasItem *column = canvas.add(QStringLiteral("VBoxLayout"), {100, 100, 200, 300});
        CanvasItem *child = canvas.add(QStringLiteral("Label"), {0, 0, 60, 30});
        column->addChild(child);
        QList<int> edges;
        for (const CanvasItem::Handle &handle : child->handles())
            edges << handle.edges;
        // Top and bottom only: the width belongs to the column, so no handle carries a left or
        // right bit.
        QCOMPARE(edges, (QList<int>{2, 8}));

        // Dragging the bottom handle changes the height; the column stretches it back.
        child->setSelected(true);
        // The handle's place is worked out from the current size after addChild(), because the
        // column has by then laid the child out anew.
        const QPointF bottom = child->mapToScene(QPointF(child->size().width() / 2, child->size().height()));
        canvas.drag(bottom, bottom + QPointF(37, 21));
        // With the top at 22, a bottom edge at 70 leaves a height of 48. The width is the column's
        // 200 less 8 on either side, so the 37 units dragged sideways have no effect.
        QCOMPARE(child->size(), QSizeF(184, 48)); // the bottom edge lands on 70 in the column
        QCOMPARE(child->pos(), QPointF(8, 22));
    }

    void handleHitArea_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("selected");
        // An edge value of 0 stands for no handle at that point.
        QTest::addColumn<int>("edges");
        // The right handle's square of a 100 x 40 item spans x 96 to 104, y 16 to 24.
        QTest::newRow("centre") << QPointF(100, 20) << true << 4;
        QTest::newRow("2 outside, right") << QPointF(106, 20) << true << 4;
        QTest::newRow("3 outside, right") << QPointF(107, 20) << true << 0;
        QTest::newRow("2 outside, left") << QPointF(94, 20) << true << 4;
        QTest::newRow("3 outside, left") << QPointF(93, 20) << true << 0;
        QTest::newRow("2 outside, top") << QPointF(100, 14) << true << 4;
        QTest::newRow("corner wins over its neighbours") << QPointF(100, 40) << true << 12;
        // The same point as in the first row: handles can be hit only while the item is selected.
        QTest::newRow("not selected") << QPointF(100, 20) << false << 0;
        QTest::newRow("inside, off every handle") << QPointF(50, 20) << true << 0;
    }
    void handleHitArea()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, selected);
        QFETCH(int, edges);
        Canvas canvas;
        // At the origin, item and scene coordinates are the same, so the points in the table can
        // be read either way.
        CanvasItem *item = canvas.add(QStringLiteral("Label"), {0, 0, 100, 40});
        item->setSelected(selected);
        QCOMPARE(item->handleAt(point), edges);
    }

    void pressJustOutsideAHandleResizesOrMoves_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QRectF>("expected");
        // Item at (20, 20), 100 x 40: the right handle's square ends at x 116 on the left side.
        QTest::newRow("2 outside grabs the handle") << 114.0 << QRectF(20, 20, 130, 40);
        // One unit further in, the same drag moves the item from x 20 to 50 and leaves its size
        // alone.
        QTest::newRow("3 outside moves the item") << 113.0 << QRectF(50, 20, 100, 40);
    }
    void pressJustOutsideAHandleResizesOrMoves()
    {
        QFETCH(double, x);
        QFETCH(QRectF, expected);
        Canvas canvas;
        CanvasItem *item = canvas.add(QStringLiteral("Label"), {20, 20, 100, 40});
        item->setSelected(true);
        // Both rows drag by the same 30 units along the item's middle line, y 40, so only the
        // starting point decides between resizing and moving.
        canvas.drag(QPointF(x, 40), QPointF(x + 30, 40));
        QCOMPARE(QRectF(item->pos(), item->size()), expected);
    }

    void handleDragsLandOnTheGrid_data()
    {
        QTest::addColumn<QRectF>("start");
        QTest::addColumn<int>("grid");
        QTest::addColumn<QPointF>("grabbed"); // item coordinates of the handle taken
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QRectF>("expected");
        // The edge is snapped, not the width: 13 + 50 + 18.2 = 81.2 goes to 80, which leaves 80 -
        // 13 = 67. The 3 units downwards are ignored by a side handle.
        QTest::newRow("right edge to 81.2 on grid 10") << QRectF(13, 0, 50, 40) << 10 << QPointF(50, 20)
                                                       << QPointF(18.2, 3) << QRectF(13, 0, 67, 40);
        // The right edge stays at 60 and the width stops at 30, so the left edge cannot pass 30
        // although the mouse asks for 120.
        QTest::newRow("left handle stops at the minimum width") << QRectF(20, 0, 40, 40) << 10 << QPointF(0, 20)
                                                                 << QPointF(100, 0) << QRectF(30, 0, 30, 40);
        // 20 - 13 = 7 snaps to 10, and the fixed right edge at 60 gives a width of 50.
        QTest::newRow("left handle outwards") << QRectF(20, 10, 40, 40) << 10 << QPointF(0, 20) << QPointF(-13, 0)
                                              << QRectF(10, 10, 50, 40);
        // 50 - 26 = 24 snaps to 20; the bottom edge stays at 90, so the height becomes 70.
        QTest::newRow("top handle") << QRectF(0, 50, 100, 40) << 10 << QPointF(50, 0) << QPointF(0, -26)
                                    << QRectF(0, 20, 100, 70);
        QTest::newRow("bottom handle, halves up") << QRectF(0, 0, 100, 40) << 10 << QPointF(50, 40) << QPointF(0, 5)
                                                  << QRectF(0, 0, 100, 50);
        QTest::newRow("bottom handle stops at the minimum height") << QRectF(0, 0, 100, 40) << 10 << QPointF(50, 40)
                                                                    << QPointF(0, -60) << QRectF(0, 0, 100, 20);
        // A corner snaps its two edges separately: 124 goes down to 120 while 56 goes up to 60.
        QTest::newRow("bottom-right corner") << QRectF(0, 0, 100, 40) << 10 << QPointF(100, 40) << QPointF(24, 16)
                                             << QRectF(0, 0, 120, 60);
        // The left edge goes from 14 to 10, but the top edge at 26 snaps back to 30, so the height
        // does not change.
        QTest::newRow("top-left corner") << QRectF(30, 30, 100, 40) << 10 << QPointF(0, 0) << QPointF(-16, -4)
                                         << QRectF(10, 30, 120, 40);
        // With a step of 1 the edge at 81.2 goes to 81, hence a width of 68.
        QTest::newRow("grid 0 is 1") << QRectF(13, 0, 50, 40) << 0 << QPointF(50, 20) << QPointF(18.2, 0)
                                     << QRectF(13, 0, 68, 40);
        QTest::newRow("grid 1") << QRectF(13, 0, 50, 40) << 1 << QPointF(50, 20) << QPointF(18.6, 0)
                                << QRectF(13, 0, 69, 40);
    }
    void handleDragsLandOnTheGrid()
    {
        QFETCH(QRectF, start);
        QFETCH(int, grid);
        QFETCH(QPointF, grabbed);
        QFETCH(QPointF, delta);
        // Scale 5 is needed for the fractions: 18.2 units are exactly 91 pixels, whereas at scale
        // 1 the mouse could only reach whole units.
        Canvas canvas(5);
        CanvasItem *item = canvas.add(QStringLiteral("PushButton"), start);
        item->setGridSize(grid);
        item->setSelected(true);
        // The spy comes after the setup, so it counts only what the mouse gesture reports.
        QSignalSpy changed(item, &CanvasItem::changed);
        const QPointF from = item->mapToScene(grabbed);
        // Press, move and release are sent one by one, so that the active handle can be checked
        // while the button is down.
        canvas.press(from);
        QCOMPARE(item->activeHandle() != 0, true);
        canvas.move(from + delta);
        // Checked before the release, which shows that the edges snap during the drag and not just
        // at its end.
        QTEST(QRectF(item->pos(), item->size()), "expected");
        canvas.release(from + delta);
        QCOMPARE(item->activeHandle(), 0);
        QCOMPARE(changed.count(), 1);
        // The second argument of changed() is true after a resize; a plain move, as in
        // movesSnapHalvesAwayFromZero(), passes false.
        QCOMPARE(changed.at(0).at(1).toBool(), true);
        QVERIFY(item->isSelected());
    }

    void rightButtonNeverResizes()
    {
        Canvas canvas;
        CanvasItem *item = canvas.add(QStringLiteral("Label"), {20, 20, 100, 40});
        item->setSelected(true);
        // The centre of the right handle, where a left press would start a resize.
        canvas.press(QPointF(120, 40), Qt::RightButton);
        QCOMPARE(item->activeHandle(), 0);
        canvas.move(QPointF(160, 40), Qt::RightButton);
        canvas.release(QPointF(160, 40), Qt::RightButton);
        QCOMPARE(item->size(), QSizeF(100, 40));
    }

    void movesSnapHalvesAwayFromZero_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QPointF>("expected");
        // -15 lies exactly between -20 and -10. Rounding halves upwards would give -10, so this
        // row tells the two rules apart.
        QTest::newRow("-15 gives -20") << QPointF(0, 0) << QPointF(-15, 15) << QPointF(-20, 20);
        QTest::newRow("below the half") << QPointF(0, 0) << QPointF(-14, 14) << QPointF(-10, 10);
        // The final position is snapped, not the distance: (13, 17) goes to (10, 20), while a
        // snapped distance of 10 would leave the item off the grid.
        QTest::newRow("off-grid start lands on the grid") << QPointF(3, 7) << QPointF(10, 10) << QPointF(10, 20);
    }
    void movesSnapHalvesAwayFromZero()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, delta);
        Canvas canvas;
        CanvasItem *item = canvas.add(QStringLiteral("Label"), QRectF(start, QSizeF(100, 40)));
        QSignalSpy changed(item, &CanvasItem::changed);
        const QPointF grab = start + QPointF(50, 20);
        canvas.drag(grab, grab + delta);
        QTEST(item->pos(), "expected");
        // Nothing selected the item beforehand, so the press itself must have done it.
        QVERIFY(item->isSelected());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(1).toBool(), false);
    }

    void snapToGridOnlyMovesMovableItems_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<bool>("movable");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("halves away from zero") << 10 << QPointF(-15, 25) << true << QPointF(-20, 30);
        QTest::newRow("nearest") << 10 << QPointF(14.9, -14.9) << true << QPointF(10, -10);
        // The step falls back to 1, and the halves 2.5 and -2.5 still go away from zero.
        QTest::newRow("grid below 2 is 1") << -3 << QPointF(2.5, -2.5) << true << QPointF(3, -3);
        QTest::newRow("not movable") << 10 << QPointF(-15, 25) << false << QPointF(-15, 25);
    }
    void snapToGridOnlyMovesMovableItems()
    {
        QFETCH(int, grid);
        QFETCH(QPointF, from);
        QFETCH(bool, movable);
        CanvasItem item(QStringLiteral("Label"), {}, QStringLiteral("l"), QString());
        item.setGridSize(grid);
        // snapToGrid() goes by this flag, the same one a child loses when a layout takes charge of
        // its place.
        item.setFlag(QGraphicsItem::ItemIsMovable, movable);
        item.setPos(from);
        item.snapToGrid();
        QTEST(item.pos(), "expected");
    }

    void itemsMovedAlongNeitherSnapNorReport()
    {
        Canvas canvas;
        CanvasItem *grabbed = canvas.add(QStringLiteral("Label"), {0, 0, 100, 40});
        CanvasItem *along = canvas.add(QStringLiteral("Label"), {200.5, 3, 100, 40});
        grabbed->setSelected(true);
        along->setSelected(true);
        QSignalSpy grabbedChanged(grabbed, &CanvasItem::changed);
        QSignalSpy alongChanged(along, &CanvasItem::changed);
        // Pressing an item that is already selected keeps the whole selection, so both items
        // follow. The grabbed one ends at 23 and snaps to 20.
        canvas.drag(QPointF(50, 20), QPointF(73, 20));
        QCOMPARE(grabbed->pos(), QPointF(20, 0));
        QCOMPARE(along->pos(), QPointF(223.5, 3)); // by the mouse's way, unsnapped
        QCOMPARE(grabbedChanged.count(), 1);
        // Only the item that took the press reports, so one gesture with several items gives one
        // signal.
        QCOMPARE(alongChanged.count(), 0);
    }

    void childOfALaidOutContainerStaysInPlace()
    {
        Canvas canvas;
        CanvasItem *row = canvas.add(QStringLiteral("HBoxLayout"), {100, 100, 300, 80});
        CanvasItem *child = canvas.add(QStringLiteral("Label"), {0, 0, 60, 30});
        row->addChild(child);
        QVERIFY(!(child->flags() & QGraphicsItem::ItemIsMovable));
        QSignalSpy changed(child, &CanvasItem::changed);
        // The child's position counts from the row, so the point has to be mapped before the view
        // can use it.
        const QPointF inside = child->mapToScene(QPointF(30, 15));
        canvas.move(inside, Qt::NoButton);
        QCOMPARE(child->cursor().shape(), Qt::ArrowCursor);
        canvas.drag(inside, inside + QPointF(60, 30));
        // The place the row assigned, unchanged by a drag of (60, 30).
        QCOMPARE(child->pos(), QPointF(8, 22));
        // Any move between press and release reports, even one that changed nothing.
        QCOMPARE(changed.count(), 1);
    }

    void cursorsFollowTheHandles_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("shape");
        QTest::newRow("left") << QPointF(20, 40) << int(Qt::SizeHorCursor);
        QTest::newRow("bottom") << QPointF(70, 60) << int(Qt::SizeVerCursor);
        QTest::newRow("top-left") << QPointF(20, 20) << int(Qt::SizeFDiagCursor);
        QTest::newRow("top-right") << QPointF(120, 20) << int(Qt::SizeBDiagCursor);
        QTest::newRow("bottom-left") << QPointF(20, 60) << int(Qt::SizeBDiagCursor);
        QTest::newRow("body") << QPointF(70, 40) << int(Qt::SizeAllCursor);
    }
    void cursorsFollowTheHandles()
    {
        QFETCH(QPointF, point);
        Canvas canvas;
        CanvasItem *item = canvas.add(QStringLiteral("Label"), {20, 20, 100, 40});
        item->setSelected(true);
        // The mouse first rests on empty canvas, so that the next move enters the item and makes
        // it choose a cursor.
        canvas.move(QPointF(300, 300), Qt::NoButton);
        canvas.move(point, Qt::NoButton);
        QTEST(int(item->cursor().shape()), "shape");
        canvas.move(QPointF(300, 300), Qt::NoButton);
        // Leaving the item must remove its cursor altogether, not just change the shape.
        QVERIFY(!item->hasCursor());
    }

    void tabHeaderClicks_data()
    {
        QTest::addColumn<bool>("onHeader");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<double>("wiggle");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("changes");
        QTest::newRow("header click switches") << true << int(Qt::NoModifier) << 0.0 << 1 << 0;
        QTest::newRow("Ctrl+click does not") << true << int(Qt::ControlModifier) << 0.0 << 0 << 0;
        QTest::newRow("page area does not") << false << int(Qt::NoModifier) << 0.0 << 0 << 0;
        // A move of one unit already makes the gesture a move: changed() fires once and the page
        // stays at 0.
        QTest::newRow("tiny move reports instead") << true << int(Qt::NoModifier) << 1.0 << 0 << 1;
    }
    void tabHeaderClicks()
    {
        QFETCH(bool, onHeader);
        QFETCH(int, modifiers);
        QFETCH(double, wiggle);
        Canvas canvas;
        CanvasItem *tabs = canvas.add(QStringLiteral("TabWidget"), {40, 40, 350, 250}, {{"tabNames", "甲\n乙\n丙"}});
        auto *widget = dynamic_cast<TabContainerWidget *>(tabs->widget());
        QVERIFY(widget);
        QPointF target(175, 200);
        if (onHeader) {
            bool found = false;
            // Where the tabs lie depends on fonts and style, so the second tab is searched for
            // from the top left instead of assumed.
            for (int y = 0; y < 60 && !found; ++y) {
                for (int x = 0; x < 350 && !found; ++x) {
                    if (widget->tabAt(QPoint(x, y)) == 1) {
                        // Two pixels further in keeps clear of the tab's border; the point counts
                        // only if it still hits the same tab, otherwise the search goes on.
                        target = QPointF(x + 2, y + 2);
                        found = widget->tabAt(QPoint(x + 2, y + 2)) == 1;
                    }
                }
            }
            QVERIFY(found);
        }
        tabs->setSelected(false);
        QSignalSpy pages(tabs, &CanvasItem::editorPageChanged);
        QSignalSpy changed(tabs, &CanvasItem::changed);
        const QPointF at = tabs->mapToScene(target);
        const auto keys = Qt::KeyboardModifiers(modifiers);
        canvas.press(at, Qt::LeftButton, keys);
        // Without a wiggle no move event is sent at all, since even a move that changes nothing
        // would count as one.
        if (wiggle != 0)
            canvas.move(at + QPointF(wiggle, 0));
        canvas.release(at + QPointF(wiggle, 0), Qt::LeftButton, keys);
        QTEST(tabs->editorPage(), "page");
        // Works as a count because the item starts on page 0: a switch to page 1 gives one signal,
        // staying on 0 gives none.
        QCOMPARE(pages.count(), tabs->editorPage());
        QTEST(int(changed.count()), "changes");
        // The live widget must show the same page that the item holds.
        QCOMPARE(widget->currentPage(), tabs->editorPage());
    }

    void paintsFramesAndHandlesOverTheWidget()
    {
        Canvas canvas;
        CanvasItem *item = canvas.add(QStringLiteral("Label"), {40, 40, 120, 60}, {{"text", ""}});
        // Grabs the view afresh on each call, so every sample shows the state at that moment.
        const auto sample = [&](const QPointF &scenePoint) {
            return canvas.view.grab().toImage().pixelColor(canvas.at(scenePoint));
        };
        // Samples without any frame, kept for comparison. (37, 37) is outside the item but within
        // reach of the top-left handle, whose square spans 36 to 44.
        const QColor plainCorner = sample(QPointF(37, 37));
        const QColor plainEdge = sample(QPointF(70, 40));
        const QColor plainInside = sample(QPointF(100, 70));
        QCOMPARE(plainCorner, QColor(Qt::white));

        item->setSelected(true);
        // Handle squares: accent filled, white outlined; the frame on the item's edge.
        QCOMPARE(sample(QPointF(38, 38)), kAccent);
        QCOMPARE(sample(QPointF(70, 40)), kAccent);
        QCOMPARE(sample(QPointF(100, 40)), kAccent);
        // The top handle's white outline crosses the frame.
        QCOMPARE(sample(QPointF(96, 40)), QColor(Qt::white));
        QCOMPARE(sample(QPointF(100, 70)), plainInside);

        // The drop frame shows with or without the selection, under the selection frame.
        item->setSelected(false);
        item->setDropHighlight(true);
        // The drop highlight also tints the inside, and the accent has far more blue than red, so
        // the tint must lean towards blue.
        const QColor tinted = sample(QPointF(100, 70));
        QVERIFY2(tinted != plainInside && tinted.blue() > tinted.red(), qPrintable(tinted.name()));
        QCOMPARE(sample(QPointF(37, 37)), plainCorner);
        bool dashed = false;
        // Gaps between dashes make a single sample unreliable, so the row just inside the top edge
        // is scanned for at least one accent pixel, starting beyond the corner.
        for (int x = 45; x < 150; ++x)
            dashed = dashed || sample(QPointF(x, 41)) == kAccent;
        QVERIFY(dashed);
        item->setSelected(true);
        QCOMPARE(sample(QPointF(100, 70)), tinted);
        QCOMPARE(sample(QPointF(38, 38)), kAccent);
        item->setSelected(false);
        item->setDropHighlight(false);
        // With both states off, the pixels must match the first samples, so nothing painted
        // earlier is left behind.
        QCOMPARE(sample(QPointF(100, 70)), plainInside);
        QCOMPARE(sample(QPointF(70, 40)), plainEdge);
    }

    void liveWidgetNeverSeesTheUser()
    {
        Canvas canvas;
        CanvasItem *toggle = canvas.add(QStringLiteral("ToggleSwitch"), {20, 20, 140, 30});
        CanvasItem *slider = canvas.add(QStringLiteral("Slider"), {20, 100, 200, 40});
        auto *switchWidget = dynamic_cast<ToggleSwitchWidget *>(toggle->widget());
        auto *sliderWidget = dynamic_cast<SliderWidget *>(slider->widget());
        QVERIFY(switchWidget && sliderWidget);
        // Taken before any input, so the test does not depend on the widgets' default values.
        const bool checked = switchWidget->isChecked();
        const int value = sliderWidget->slider()->value();

        // The clicks sweep along the middle of both widgets, so wherever the knob or the groove
        // lies, some of them fall on it.
        for (int x = 25; x < 160; x += 15) {
            QTest::mouseClick(canvas.view.viewport(), Qt::LeftButton, {}, canvas.at(QPointF(x, 35)));
            QTest::mouseClick(canvas.view.viewport(), Qt::LeftButton, {}, canvas.at(QPointF(x + 10, 120)));
        }
        // Space would flip a focused switch and the right arrow would step a focused slider, if
        // the keys got through.
        QTest::keyClick(canvas.view.viewport(), Qt::Key_Space);
        QTest::keyClick(canvas.view.viewport(), Qt::Key_Right);
        const QPoint over = canvas.at(QPointF(120, 120));
        QWheelEvent wheel(over, canvas.view.viewport()->mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() returns only after the event is handled, so the values can be compared
        // straight away.
        QCoreApplication::sendEvent(canvas.view.viewport(), &wheel);

        QCOMPARE(switchWidget->isChecked(), checked);
        QCOMPARE(sliderWidget->slider()->value(), value);
        // The clicks still reach the canvas items: each pass ends on the slider, and a plain click
        // there drops the selection of the switch.
        QVERIFY(slider->isSelected());
        QVERIFY(!toggle->isSelected());
    }
};

// The class with Q_OBJECT lives in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestCanvasItemInteraction)
#include "tst_canvasiteminteraction.moc"
