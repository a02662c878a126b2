// The design view: zoom steps and their limits, Ctrl and the wheel, fitting the canvas,
// panning with the middle button (also driven from outside by xdotool on a private X
// server), the context-menu handler, the canvas menu per selection, and the mirrored icon.
#include "studio/designer/designview.h"

#include "kit/common/thememanager.h"
#include "kit/components/menu/roundmenu.h"
#include "studio/designer/canvascontextmenu.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "tests/studio/designer/designertestkit.h"
#include "common/testpaths.h"

#include <QContextMenuEvent>
#include <QJsonDocument>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>

using namespace vtl;
using designertest::array;

namespace {

// Each test builds its own fixture, so scroll, zoom and selection never carry over from one test
// to the next. The helpers send their events straight to the viewport with sendEvent(), which
// returns once the event is handled, so a test can read the effect in its next line unless the
// view spreads it over time.
struct ViewFixture
{
    // The scene is declared before the view that points to it, so it is built first and destroyed
    // last.
    DesignScene scene;
    DesignView view{&scene};

    ViewFixture()
    {
        // Far larger than the 800 x 600 view, so both scroll bars have a range at scale 1.
        scene.setCanvasSize(QSize(3000, 3000));
        setUpDesignView(&view);
        view.resize(800, 600);
        view.show();
        // A scroll bar clamps its value to its range, and the range depends on the view's size, so
        // this comes after the resize. At 500 there is room to scroll in both directions, so a pan
        // or wheel step is not cut off at an end.
        view.horizontalScrollBar()->setValue(500);
        view.verticalScrollBar()->setValue(500);
    }

    // Reads the horizontal factor alone; zoomSteps() checks separately that the vertical one
    // equals it.
    double scale() const { return view.transform().m11(); }
    QPoint scroll() const { return QPoint(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()); }

    // dy and dx are angle deltas, 120 to a wheel notch, positive dy being away from the user. No
    // pixel delta is given, so the view has only the angle to go by.
    void wheel(int dy, Qt::KeyboardModifiers keys, int dx = 0)
    {
        const QPoint at(400, 300);
        QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(dx, dy), Qt::NoButton, keys,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
    // `button` is the one whose state changes and `held` the buttons down after the event. A press
    // therefore lists its own button in `held`, a release does not, and a move passes
    // Qt::NoButton.
    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, const QPoint &at)
    {
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
    // The reason is Mouse, so a handler that tells mouse from keyboard must report the mouse.
    void contextMenu(const QPoint &at)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
};

// The rows as the menu shows them, separators as "|".
QStringList entries(const SableQt::RoundMenu *menu)
{
    QStringList out;
    const QListWidget *rows = menu->view();
    for (int i = 0; i < rows->count(); ++i) {
        const QListWidgetItem *row = rows->item(i);
        // A row without any flags counts as a separator whatever its text. The others are trimmed
        // because the tests compare the texts exactly, and padding in the row is layout only.
        out << (row->flags() == Qt::NoItemFlags ? QStringLiteral("|") : row->text().trimmed());
    }
    return out;
}

// Triggers the menu's action of that text; false when the menu has none.
bool trigger(const SableQt::RoundMenu *menu, const QString &text)
{
    for (QAction *action : menu->menuActions()) {
        if (action->text() == text) {
            action->trigger();
            return true;
        }
    }
    return false;
}

// Two colours side by side, left red and right blue.
QIcon halvesIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    QPainter painter(&pixmap);
    painter.fillRect(0, 0, 8, 16, Qt::red);
    // Ended before the icon takes the pixmap, so nothing is still painting on it when it is
    // shared.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

class TestDesignView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { designertest::quietSizeHintWarnings(); }

    // The limits are judged on the scale a step would reach, not on the one it starts from: 3.6 *
    // 1.1 = 3.96 is taken, 3.7 * 1.1 = 4.07 is refused. The factor 0.8695652173913044 is 1 / 1.15,
    // one step out.
    void zoomSteps_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("taken");
        QTest::newRow("3.6 to 3.96") << 3.6 << 1.1 << true;
        QTest::newRow("3.7 refused") << 3.7 << 1.1 << false;
        // 3.5 * 1.15 = 4.025. The step is refused as a whole rather than cut to 4.
        QTest::newRow("just below 4 refused") << 3.5 << 1.15 << false;
        // 0.21 / 1.1 is about 0.191, under the lower limit of 0.2.
        QTest::newRow("0.21 down refused") << 0.21 << 1 / 1.1 << false;
        QTest::newRow("below 0.2, out refused") << 0.15 << 0.8695652173913044 << false;
        // 0.15 * 1.15 = 0.1725 is still under 0.2, so even a step in the right direction is
        // refused. The next row reaches 0.18 * 1.15 = 0.207 and is taken.
        QTest::newRow("below 0.2, in below 0.2 refused") << 0.15 << 1.15 << false;
        QTest::newRow("below 0.2, in above 0.2 taken") << 0.18 << 1.15 << true;
        QTest::newRow("out from 1") << 1.0 << 0.8695652173913044 << true;
    }
    void zoomSteps()
    {
        QFETCH(double, start);
        QFETCH(double, factor);
        QFETCH(bool, taken);
        ViewFixture f;
        // Set directly, not by zooming, so a test can start at scales such as 0.15 that zoom steps
        // themselves never reach.
        f.view.setTransform(QTransform::fromScale(start, start));
        QCOMPARE(zoomDesignView(&f.view, factor), taken);
        // A refused step must leave the scale where it was. The comparison is fuzzy because a
        // taken step is a floating-point product.
        QVERIFY(qFuzzyCompare(f.scale(), taken ? start * factor : start));
        QCOMPARE(f.view.transform().m22(), f.view.transform().m11());
    }

    void nineZoomInsFromOneTheTenthRefused()
    {
        ViewFixture f;
        for (int i = 0; i < 9; ++i)
            QVERIFY(zoomDesignView(&f.view, 1.15));
        // 1.15 to the ninth is about 3.518; the tenth step would give about 4.046, beyond the
        // limit of 4.
        QVERIFY(std::abs(f.scale() - 3.5179) < 0.001);
        QVERIFY(!zoomDesignView(&f.view, 1.15));
    }

    void ctrlWheelZoomsAndNeverScrolls_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("dx");
        QTest::addColumn<double>("expected");
        QTest::newRow("up") << 1.0 << 120 << 0 << 1.1;
        QTest::newRow("down") << 1.0 << -120 << 0 << 1 / 1.1;
        // With Ctrl held, a wheel event without a positive vertical delta zooms out, even when all
        // its movement is horizontal.
        QTest::newRow("sideways counts as down") << 1.0 << 0 << 120 << 1 / 1.1;
        QTest::newRow("3.6 up") << 3.6 << 120 << 0 << 3.96;
        QTest::newRow("3.7 up: at the limit") << 3.7 << 120 << 0 << 3.7;
    }
    void ctrlWheelZoomsAndNeverScrolls()
    {
        QFETCH(double, start);
        QFETCH(int, dy);
        QFETCH(int, dx);
        QFETCH(double, expected);
        ViewFixture f;
        f.view.setTransform(QTransform::fromScale(start, start));
        // Taken from the maximum after the scale is set, because the scale changes the range. From
        // the middle, a stray scroll in either direction would show.
        f.view.horizontalScrollBar()->setValue(f.view.horizontalScrollBar()->maximum() / 2);
        f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum() / 2);
        // Lets events already queued run before the position is recorded, so they are not mistaken
        // for an effect of the wheel.
        QTest::qWait(50);
        const QPoint before = f.scroll();
        const QTransform transformBefore = f.view.transform();
        f.wheel(dy, Qt::ControlModifier, dx);
        // Long enough for a scroll that runs on after the event to become visible.
        QTest::qWait(300);
        QVERIFY(qFuzzyCompare(f.scale(), expected));
        // Only a refused step can be held to the old scroll position: a zoom that is taken changes
        // the ranges and may move the bars itself.
        if (qFuzzyCompare(expected, start)) {
            QCOMPARE(f.view.transform(), transformBefore);
            QCOMPARE(f.scroll(), before);
        }
    }

    void plainWheelScrolls()
    {
        ViewFixture f;
        const QPoint before = f.scroll();
        f.wheel(-120, Qt::NoModifier);
        // Polled, since the view need not have finished scrolling when the event returns. A
        // negative delta scrolls down, which raises the bar's value.
        QTRY_VERIFY(f.scroll().y() > before.y());
        QCOMPARE(f.scale(), 1.0);
    }

    // The expected scale is the smaller of viewport width / (canvas width + 32) and viewport
    // height / (canvas height + 32), and at most 1. For 1200 x 800 these are 800 / 1232 = 0.649
    // and 600 / 832 = 0.721, so the width decides. For 400 x 300 both exceed 1.8 and the cap
    // applies.
    void fitToCanvas_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<double>("expected");
        QTest::newRow("1200 x 800 into 800 x 600") << QSize(1200, 800) << 800.0 / 1232;
        QTest::newRow("400 x 300 stays at 1") << QSize(400, 300) << 1.0;
        // 600 / 10031 is about 0.06: fitting is not bound by the lower limit that zoom steps keep.
        QTest::newRow("very large: below 0.2") << QSize(9999, 9999) << 600.0 / 10031;
    }
    void fitToCanvas()
    {
        QFETCH(QSize, canvas);
        QFETCH(double, expected);
        DesignScene scene;
        scene.setCanvasSize(canvas);
        DesignView view(&scene);
        setUpDesignView(&view);
        view.resize(800, 600);
        view.show();
        // The expected scales divide exactly 800 and 600, so a frame or a scroll bar that took
        // room from the viewport would make them wrong.
        QCOMPARE(view.viewport()->size(), QSize(800, 600));
        // Starts zoomed and rotated, so that the checks on m11, m22 and m12 fail if the fit
        // multiplies into the old transform instead of replacing it.
        view.setTransform(QTransform::fromScale(2.5, 2.5).rotate(3));
        fitDesignView(&view, canvas);
        QVERIFY(qFuzzyCompare(view.transform().m11(), expected));
        QVERIFY(qFuzzyCompare(view.transform().m22(), expected));
        QCOMPARE(view.transform().m12(), 0.0);
        // The canvas centre is at the view's centre.
        const QPointF centre = view.mapToScene(view.viewport()->rect().center());
        // Two viewport pixels of tolerance, expressed in scene units: about 3 units at scale
        // 0.649, but about 33 at 0.06, where one pixel covers nearly 17.
        QVERIFY2(std::abs(centre.x() - canvas.width() / 2.0) < 2 / expected &&
                     std::abs(centre.y() - canvas.height() / 2.0) < 2 / expected,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
        // After the very large canvas the view sits below the zoom limit. One step in gives 0.06 *
        // 1.15, about 0.069, still under 0.2, so both directions are refused.
        if (expected < 0.2) {
            QVERIFY(!zoomDesignView(&view, 0.8695652173913044));
            QCOMPARE(zoomDesignView(&view, 1.15), expected * 1.15 > 0.2);
        }
    }

    void fitWithAnEmptyViewportDoesNothing()
    {
        DesignScene scene;
        DesignView view(&scene);
        // Without a frame the viewport can really shrink to nothing, which the next check makes
        // sure of.
        view.setFrameShape(QFrame::NoFrame);
        view.resize(0, 0);
        view.show();
        QCOMPARE(view.viewport()->size(), QSize(0, 0));
        view.setTransform(QTransform::fromScale(2, 2));
        // A viewport of width 0 would give a scale of 0, a transform that cannot be inverted; the
        // fit must leave the old one instead.
        fitDesignView(&view, QSize(1200, 800));
        QCOMPARE(view.transform().m11(), 2.0);
    }

    void middleButtonPansWithoutTouchingTheScene()
    {
        ViewFixture f;
        QVERIFY(f.scene.loadProject(array(R"([{"id":"a","type":"Label","geometry":{"x":600,"y":600,"w":200,"h":60}}])")));
        CanvasItem *item = f.scene.itemById(QStringLiteral("a"));
        int menus = 0;
        f.view.setContextMenuHandler([&menus](const QPoint &, const QPointF &, bool) { ++menus; });
        // A cursor of its own on the viewport, so the end of the pan can be seen to restore it
        // rather than merely drop the closed hand.
        f.view.viewport()->setCursor(Qt::CrossCursor);
        // The label covers (600, 600) to (800, 660), so this is its centre: without the pan, a
        // left press here would select or drag it.
        const QPoint onItem = f.view.mapFromScene(QPointF(700, 630));
        const QPoint start = f.scroll();

        f.mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, onItem);
        QVERIFY(f.view.isPanning());
        QCOMPARE(f.view.viewport()->cursor().shape(), Qt::ClosedHandCursor);
        f.mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, onItem + QPoint(-30, -20));
        // The canvas follows the pointer: 30 to the left and 20 up raises the bars by 30 and 20.
        QCOMPARE(f.scroll(), start + QPoint(30, 20));
        // Left button during the pan: no rubber band, no move, no selection.
        f.mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::MiddleButton | Qt::LeftButton, onItem);
        f.mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton | Qt::LeftButton, onItem + QPoint(-50, -20));
        f.mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MiddleButton, onItem + QPoint(-50, -20));
        // A right click opens no menu; a double click goes nowhere.
        f.contextMenu(onItem);
        f.mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::MiddleButton | Qt::LeftButton, onItem);
        QCOMPARE(menus, 0);
        f.mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, onItem + QPoint(-50, -20));
        QVERIFY(!f.view.isPanning());
        QCOMPARE(f.view.viewport()->cursor().shape(), Qt::CrossCursor);
        // The pan went on while the left button was down as well. The total is the pointer's whole
        // way from the press, (-50, -20), and not the sum of both moves' offsets.
        QCOMPARE(f.scroll(), start + QPoint(50, 20));
        QCOMPARE(item->pos(), QPointF(600, 600));
        QVERIFY(f.scene.selectedItems().isEmpty());

        // Out of the pan the menu and the scene work again.
        f.contextMenu(onItem);
        QCOMPARE(menus, 1);
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, onItem);
        QVERIFY(item->isSelected());
    }

    void aLostReleaseEndsThePanAtTheNextMove()
    {
        ViewFixture f;
        // With widgets that show hover cursors the view follows the mouse without buttons too.
        QVERIFY(f.scene.loadProject(array(R"([{"id":"a","type":"Label","geometry":{"x":600,"y":600}}])")));
        // Without mouse tracking a widget gets no move while no button is down, and the lost
        // release could not be noticed.
        QVERIFY(f.view.viewport()->hasMouseTracking());
        // The viewport has no cursor of its own here, unlike in the pan test above. Ending the pan
        // must therefore unset the cursor, not set some default in its place.
        QVERIFY(!f.view.viewport()->testAttribute(Qt::WA_SetCursor));
        const QPoint at(300, 300);
        f.mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, at);
        QVERIFY(f.view.isPanning());
        const QPoint start = f.scroll();
        // A move that reports no button held means the release went elsewhere. It ends the pan and
        // must not scroll by its own 40 pixels.
        f.mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at + QPoint(40, 40));
        QVERIFY(!f.view.isPanning());
        QCOMPARE(f.scroll(), start);
        QVERIFY(!f.view.viewport()->testAttribute(Qt::WA_SetCursor));
        // A middle press with another button held starts nothing; a middle double click is dropped.
        f.mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton | Qt::RightButton, at);
        QVERIFY(!f.view.isPanning());
        f.mouse(QEvent::MouseButtonDblClick, Qt::MiddleButton, Qt::MiddleButton, at);
        QVERIFY(!f.view.isPanning());
    }

    void contextMenuHandlerGetsTheScenePoint()
    {
        ViewFixture f;
        QPoint global;
        QPointF scenePoint;
        // Starts as the opposite of what is expected, so a handler that is never called fails the
        // test.
        bool keyboard = true;
        f.view.setContextMenuHandler([&](const QPoint &g, const QPointF &s, bool fromKeyboard) {
            global = g;
            scenePoint = s;
            keyboard = fromKeyboard;
        });
        const QPoint at(123, 77);
        f.contextMenu(at);
        QCOMPARE(global, f.view.viewport()->mapToGlobal(at));
        QCOMPARE(scenePoint, f.view.mapToScene(at));
        QVERIFY(!keyboard);
    }

    // Copy, paste and delete come first. After the separator come only the entries that apply: a
    // move up or down where there is a sibling on that side, the parent for a child, and the
    // children for a container that has some.
    void canvasMenuPerSelection_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("expected");
        const QString copy = QStringLiteral("复制");
        const QString paste = QStringLiteral("粘贴");
        const QString remove = QStringLiteral("删除");
        const QString out = QStringLiteral("移出容器");
        const QString up = QStringLiteral("在容器内上移");
        const QString down = QStringLiteral("在容器内下移");
        const QString parent = QStringLiteral("选中父容器");
        const QString children = QStringLiteral("选中子控件");
        QTest::newRow("empty canvas") << QStringList() << "" << QStringList{paste};
        QTest::newRow("two items") << QStringList{"top", "col"} << "top" << QStringList{copy, paste, remove};
        QTest::newRow("one top-level widget") << QStringList{"top"} << "top" << QStringList{copy, paste, remove};
        // The menu opens over "a", a child of the column, yet shows no container entries, because
        // "top" is what is selected.
        QTest::newRow("the selection wins over the item") << QStringList{"top"} << "a"
                                                          << QStringList{copy, paste, remove};
        QTest::newRow("first in a column") << QStringList{"a"} << "a"
                                           << QStringList{copy, paste, remove, "|", out, down, parent};
        QTest::newRow("middle of a column") << QStringList{"b"} << "b"
                                            << QStringList{copy, paste, remove, "|", out, up, down, parent};
        QTest::newRow("last in a column") << QStringList{"c"} << "c"
                                          << QStringList{copy, paste, remove, "|", out, up, parent};
        QTest::newRow("a container with children") << QStringList{"col"} << "col"
                                                    << QStringList{copy, paste, remove, "|", children};
        // The only widget on its page has no sibling to move past, so neither move is offered, but
        // the submenu of pages is.
        QTest::newRow("alone on page 2 of 3") << QStringList{"p1"} << "p1"
                                             << QStringList{copy, paste, remove, "|", out, "移动到分页", parent};
    }
    void canvasMenuPerSelection()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, item);
        DesignScene scene;
        // currentTab 1 makes the second page the one shown, so "p1" can be selected. "p0" has no
        // tabIndex and lies on the first page.
        QVERIFY(scene.loadProject(array(R"([
            {"id":"top","type":"Label","geometry":{"x":600,"y":0}},
            {"id":"col","type":"VBoxLayout","geometry":{"x":0,"y":0,"w":200,"h":200},
             "children":[{"id":"a","type":"Label"},{"id":"b","type":"Label"},{"id":"c","type":"Label"}]},
            {"id":"tabs","type":"TabWidget","geometry":{"x":300,"y":300},"properties":{"tabNames":"甲\n乙\n丙","currentTab":1},
             "children":[{"id":"p0","type":"Label"},{"id":"p1","type":"Label","tabIndex":1}]}])")));
        // The selection has to be in place before the menu is made, since the entries are chosen
        // while it is built.
        scene.selectIds(selected);
        const std::unique_ptr<SableQt::RoundMenu> menu(
            createCanvasContextMenu(&scene, scene.itemById(item), nullptr, CanvasMenuCommands()));
        QTEST(entries(menu.get()), "expected");
        if (item == QLatin1String("p1")) {
            const SableQt::RoundMenu *pages = menu->subMenus().constFirst();
            QStringList names;
            QList<bool> enabled;
            for (const QAction *action : pages->menuActions()) {
                names << action->text();
                enabled << action->isEnabled();
            }
            QCOMPARE(names, (QStringList{"甲", "乙", "丙"}));
            // The page the widget is already on is listed but disabled.
            QCOMPARE(enabled, (QList<bool>{true, false, true}));
        }
    }

    void canvasMenuActions()
    {
        DesignScene scene;
        scene.setGridSize(20);
        QVERIFY(scene.loadProject(array(R"([
            {"id":"col","type":"VBoxLayout","geometry":{"x":13,"y":17,"w":200,"h":200},
             "children":[{"id":"a","type":"Label"},{"id":"b","type":"Label"}]},
            {"id":"tabs","type":"TabWidget","geometry":{"x":300,"y":300},
             "children":[{"id":"p0","type":"Label"},{"id":"p0b","type":"Label"},{"id":"p1","type":"Label","tabIndex":1}]}])")));
        // Both spies count from here to the end, so each later figure is a running total. Moving
        // within the container, moving out, changing page and deleting add one `modified` each;
        // copying, pasting through the callbacks and selecting add none.
        QSignalSpy modified(&scene, &DesignScene::modified);
        QSignalSpy touched(&scene, &DesignScene::itemPropertiesChanged);
        int copies = 0;
        int pastes = 0;
        const CanvasMenuCommands commands{[&copies] { ++copies; }, [&pastes] { ++pastes; }};
        // Every step gets a new menu, built from the selection and order the step before left
        // behind. The menu has no parent, so the unique_ptr is its only owner.
        const auto menuFor = [&](const QString &id) {
            scene.selectIds({id});
            return std::unique_ptr<SableQt::RoundMenu>(
                createCanvasContextMenu(&scene, scene.itemById(id), nullptr, commands));
        };

        auto menu = menuFor(QStringLiteral("b"));
        QVERIFY(trigger(menu.get(), QStringLiteral("复制")));
        QVERIFY(trigger(menu.get(), QStringLiteral("粘贴")));
        QCOMPARE(copies, 1);
        QCOMPARE(pastes, 1);
        QVERIFY(trigger(menu.get(), QStringLiteral("在容器内上移")));
        QCOMPARE(scene.itemById(QStringLiteral("col"))->canvasChildren().constFirst()->id(), QStringLiteral("b"));
        QCOMPARE(modified.count(), 1);

        menu = menuFor(QStringLiteral("b"));
        QVERIFY(trigger(menu.get(), QStringLiteral("移出容器")));
        CanvasItem *b = scene.itemById(QStringLiteral("b"));
        QCOMPARE(b->container(), nullptr);
        QCOMPARE(b->pos(), QPointF(20, 40)); // (21, 39) on the grid of 20
        QCOMPARE(modified.count(), 2);
        // The only one so far: moving up inside the container did not report changed properties,
        // moving out did.
        QCOMPARE(touched.count(), 1);

        menu = menuFor(QStringLiteral("p0b"));
        // The third entry of the submenu is page 2, counted from 0. The tab widget turns to that
        // page, so the moved widget stays in sight.
        menu->subMenus().constFirst()->menuActions().at(2)->trigger();
        QCOMPARE(scene.itemById(QStringLiteral("p0b"))->tabIndex(), 2);
        QCOMPARE(scene.itemById(QStringLiteral("tabs"))->editorPage(), 2);
        QCOMPARE(modified.count(), 3);

        scene.itemById(QStringLiteral("tabs"))->setEditorPage(0); // hidden widgets cannot be selected
        menu = menuFor(QStringLiteral("p0"));
        QVERIFY(trigger(menu.get(), QStringLiteral("选中父容器")));
        QCOMPARE(scene.selectedCanvasItems(), QList<CanvasItem *>{scene.itemById(QStringLiteral("tabs"))});
        menu = menuFor(QStringLiteral("tabs"));
        QVERIFY(trigger(menu.get(), QStringLiteral("选中子控件")));
        // Page 0 shows: p0 alone, the others are on hidden pages.
        QCOMPARE(scene.selectedCanvasItems(), QList<CanvasItem *>{scene.itemById(QStringLiteral("p0"))});

        menu = menuFor(QStringLiteral("col"));
        QVERIFY(trigger(menu.get(), QStringLiteral("删除")));
        QVERIFY(!scene.itemById(QStringLiteral("col")));
        QVERIFY(!scene.itemById(QStringLiteral("a")));
        // Deleting the container with its child is one change, not one for each widget.
        QCOMPARE(modified.count(), 4);
    }

    // The view keeps its background in a cache; whatever changes the sheet (its size, the grid,
    // the theme) or the view (zoom, scroll) must show what a view without a cache paints.
    void theCachedBackgroundFollowsEveryChange()
    {
        DesignScene scene;
        scene.setCanvasSize(QSize(900, 600));
        DesignView cached(&scene);
        setUpDesignView(&cached);
        DesignView plain(&scene);
        setUpDesignView(&plain);
        // This view is the reference. The cache is turned off after the set-up, so nothing done
        // there can turn it on again.
        plain.setCacheMode(QGraphicsView::CacheNone);
        for (DesignView *view : {&cached, &plain}) {
            view->resize(700, 500);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
        }
        SableQt::ThemeManager *theme = SableQt::ThemeManager::instance();
        // Keeps the setting rather than the effective theme, so that restoring it brings back
        // exactly what was set.
        const SableQt::Theme original = theme->theme();
        // Compares the two views at one moment. Transform and scroll position come first, as
        // differing pixels say nothing about the cache if the views look at different places. A
        // failed check leaves only this lambda: the later steps still run, including the one that
        // puts the theme back.
        const auto same = [&](const char *what) {
            // Repaints and layout still queued by the change have to happen before the views are
            // grabbed.
            QCoreApplication::processEvents();
            QCOMPARE(plain.transform(), cached.transform());
            QCOMPARE(plain.horizontalScrollBar()->value(), cached.horizontalScrollBar()->value());
            // Painted through a pixmap, a pixel may come out one level apart.
            const QImage a = cached.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage b = plain.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(a.size(), b.size());
            int differing = 0;
            for (int y = 0; y < a.height(); ++y) {
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = a.pixel(x, y);
                    const QRgb q = b.pixel(x, y);
                    const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                            std::abs(qBlue(p) - qBlue(q))});
                    // Two bounds together: no channel of a pixel may be more than 2 levels off,
                    // and at most 10 pixels may differ at all. A stale patch of background breaks
                    // one or the other, rounding breaks neither.
                    QVERIFY2(d <= 2, qPrintable(QStringLiteral("%1: (%2, %3) %4 apart").arg(what).arg(x).arg(y).arg(d)));
                    differing += d > 0 ? 1 : 0;
                }
            }
            QVERIFY2(differing <= 10, qPrintable(QStringLiteral("%1: %2 pixels apart").arg(what).arg(differing)));
        };
        same("shown");
        for (DesignView *view : {&cached, &plain})
            fitDesignView(view, scene.canvasSize());
        same("fitted");
        // The views share only the scene, so zoom and scroll have to be applied to both.
        for (DesignView *view : {&cached, &plain}) {
            view->resetTransform();
            view->horizontalScrollBar()->setValue(120);
            view->verticalScrollBar()->setValue(90);
        }
        same("actual size, scrolled");
        scene.setGridSize(4);
        same("grid 4");
        scene.setGridVisible(false);
        same("grid hidden");
        scene.setGridVisible(true);
        scene.setGridSize(20);
        same("grid 20");
        // The sheet shrinks from 900 x 600, so the strip it gives up must be painted as
        // surroundings, not kept from the cache.
        scene.setCanvasSize(QSize(500, 400));
        same("smaller canvas");
        // Chosen against the effective theme, so the colours really change whichever one is in
        // force at the start.
        theme->setTheme(theme->effectiveTheme() == SableQt::Theme::Dark ? SableQt::Theme::Light : SableQt::Theme::Dark);
        same("other theme");
        theme->setTheme(original);
        same("theme back");
    }

    void mirroredIcon()
    {
        const QIcon source = halvesIcon();
        // The QIcon takes ownership of the engine.
        const QIcon mirrored(new MirroredIconEngine(source));
        const QImage pixmapImage = mirrored.pixmap(QSize(16, 16)).toImage();
        QCOMPARE(pixmapImage.pixelColor(2, 8), QColor(Qt::blue));
        QCOMPARE(pixmapImage.pixelColor(13, 8), QColor(Qt::red));

        QImage painted(40, 20, QImage::Format_ARGB32);
        painted.fill(Qt::white);
        QPainter painter(&painted);
        // An icon can be drawn as a pixmap or directly by a painter, and both ways must mirror.
        // Drawn at x = 20, the samples at 22 and 33 are the icon's columns 2 and 13, as above. The
        // one at 5 lies outside and shows that nothing spilled out of the rectangle.
        mirrored.paint(&painter, QRect(20, 2, 16, 16));
        painter.end();
        QCOMPARE(painted.pixelColor(22, 10), QColor(Qt::blue));
        QCOMPARE(painted.pixelColor(33, 10), QColor(Qt::red));
        QCOMPARE(painted.pixelColor(5, 10), QColor(Qt::white));

        const QIcon copy = mirrored; // shares the engine
        // The engine cloned from is a temporary that is gone after this statement, so the clone
        // must stand on its own. The caller owns it.
        std::unique_ptr<QIconEngine> clone(MirroredIconEngine(source).clone());
        QCOMPARE(clone->pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off).toImage().pixelColor(2, 8),
                 QColor(Qt::blue));
        QVERIFY(!copy.isNull());
    }

    // Real pointer events from outside the program on a private X server: the middle
    // button drags the canvas, moves no widget, and a right click during it opens no menu.
    void middleButtonPanFromXdotool()
    {
        designertest::PrivateXServer x;
        // Without what the test needs it is skipped with the reason, not failed.
        if (const QString missing = designertest::missingForX(x, "studio_designer_x11_child", "xdotool"); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QProcess child;
        child.setProcessEnvironment(x.environment());
        child.start(vtltest::programPath("studio_designer_x11_child"), {QStringLiteral("pan")});
        // The child reports its scroll position along with "ready". The fields are read with
        // value(), so a short or missing line fails a comparison instead of running past the list.
        const QList<QByteArray> ready = designertest::readLineFrom(child).split(' ');
        QCOMPARE(ready.value(0), QByteArray("ready"));
        const int h0 = ready.value(1).toInt();
        const int v0 = ready.value(2).toInt();
        QTest::qWait(300);
        const auto xdotool = [&](const QStringList &arguments) {
            int code = -1;
            x.run(QStringLiteral("xdotool"), arguments, &code);
            QCOMPARE(code, 0);
        };
        // The view shows scene -40 at its left and top edge: the label is under (200, 150).
        xdotool({"mousemove", "200", "150", "mousedown", "2", "sleep", "0.1", "mousemove", "160", "130", "sleep",
                 "0.1", "mousemove", "100", "100", "sleep", "0.1", "click", "3", "sleep", "0.1", "mouseup", "2",
                 "sleep", "0.2"});
        child.write("report\n");
        QList<QByteArray> report = designertest::readLineFrom(child).split(' ');
        QCOMPARE(report.size(), 6);
        QCOMPARE(report.at(0).toDouble(), 100.0);
        QCOMPARE(report.at(1).toDouble(), 100.0);
        // From (200, 150) to (100, 100) the pointer went 100 left and 50 up, so the bars rise by
        // 100 and 50 over the values sent with "ready".
        QCOMPARE(report.at(2).toInt(), h0 + 100);
        QCOMPARE(report.at(3).toInt(), v0 + 50);
        QCOMPARE(report.at(4).toInt(), 0);
        QCOMPARE(report.at(5).toInt(), 0);
        // Without a pan the right click does open the menu.
        xdotool({"click", "3", "sleep", "0.2"});
        child.write("report\n");
        report = designertest::readLineFrom(child).split(' ');
        // The same field was 0 after the click made during the pan.
        QCOMPARE(report.value(4).toInt(), 1);
        child.write("quit\n");
        QVERIFY(child.waitForFinished(5000));
    }
};

QTEST_MAIN(TestDesignView)
#include "tst_designview.moc"
