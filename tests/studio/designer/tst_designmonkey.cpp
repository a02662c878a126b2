// Seeded random use of the canvas: clicks, drags, pans, keys, palette drops, menu actions,
// outline buttons, copy and paste, alignment, page operations and reloads, one after the
// other on an offscreen view. Nothing may crash (the sanitizer build watches memory), and
// the tree stays consistent after every step.
#include "core/project/project.h"
#include "kit/components/menu/roundmenu.h"
#include "studio/designer/canvascontextmenu.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/designer/widgetclipboard.h"
#include "studio/designer/widgetoutline.h"
#include "tests/studio/designer/designertestkit.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace vtl;

namespace {

// Shared by the palette drops and by the default step. TabWidget has to stay in the list, because
// step 12 looks for items of that type name.
const QStringList kTypes{"Label", "PushButton", "GroupBox", "VBoxLayout", "HBoxLayout", "FlexLayout",
                         "CardContainer", "TabWidget", "NumericDisplay", "LEDIndicator", "Slider", "Separator"};

// QVERIFY2, QCOMPARE and QVERIFY return only from this function when they fail. The caller
// therefore has to ask QTest::currentTestFailed() to learn that a check did not hold.
void verifyTree(DesignScene &scene)
{
    QSet<QString> ids;
    for (CanvasItem *item : scene.allItems()) {
        QVERIFY2(!ids.contains(item->id()), qPrintable(item->id()));
        ids.insert(item->id());
        CanvasItem *container = item->container();
        // The cast gives both sides the same type, which QCOMPARE needs. For a top-level item both
        // must be null.
        QCOMPARE(static_cast<QGraphicsItem *>(container), item->parentItem());
        if (container) {
            // The link must hold in both directions: 0 means the container lost a child that still
            // points to it, 2 means it lists the child twice.
            QCOMPARE(container->canvasChildren().count(item), 1);
            // A container without tab pages counts as having one page, so its children must have
            // tab index 0. With three pages, 0 to 2 are valid.
            const int pages = std::max(1, int(container->tabPageNames().size()));
            QVERIFY(item->tabIndex() >= 0 && item->tabIndex() < pages);
        }
        QVERIFY(item->size().width() >= 1 && item->size().height() >= 1);
    }
}

} // namespace

class TestDesignMonkey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { designertest::quietSizeHintWarnings(); }

    // QtTest pairs this with the test by the _data suffix and runs the test once per row. The
    // column name and type must match the QFETCH there.
    void randomUseNeverBreaksTheCanvas_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {11u, 2718u, 31415u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void randomUseNeverBreaksTheCanvas()
    {
        QFETCH(quint32, seed);
        // This one generator makes all the choices, so a seed replays the same run. Adding,
        // removing or reordering a draw changes everything after it for that seed.
        QRandomGenerator random(seed);
        Project project;
        // Declared before the view and the outline, so it is destroyed after them and they never
        // outlive the scene they show.
        DesignScene scene;
        scene.setCanvasSize(QSize(900, 700));
        DesignView view(&scene);
        setUpDesignView(&view);
        view.resize(700, 500);
        view.show();
        WidgetOutline outline;
        outline.setScene(&scene);
        connect(&scene, &QGraphicsScene::selectionChanged, &outline, &WidgetOutline::syncSelection);
        connect(&scene, &DesignScene::modified, &outline, &WidgetOutline::rebuild);
        WidgetClipboard clipboard;
        designertest::SceneView dropper(&scene);
        // Found by object name, so the outline must keep calling its tree outlineTree.
        auto *tree = outline.findChild<QTreeWidget *>(QStringLiteral("outlineTree"));

        const auto anyPoint = [&] {
            return QPoint(int(random.bounded(view.viewport()->width())), int(random.bounded(view.viewport()->height())));
        };
        // Gives null on an empty canvas, so callers test the result before using it.
        const auto anyItem = [&]() -> CanvasItem * {
            const QList<CanvasItem *> items = scene.allItems();
            return items.isEmpty() ? nullptr : items.at(int(random.bounded(int(items.size()))));
        };
        // As in real Qt mouse events, button is the one that changed and held is the state after
        // the change: a left press holds left, a release holds nothing, a move has no button of
        // its own.
        const auto mouse = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at,
                               Qt::KeyboardModifiers keys = {}) {
            QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, held, keys);
            QCoreApplication::sendEvent(view.viewport(), &event);
        };

        for (int step = 0; step < 400; ++step) {
            // Draws 0 to 15. Actions with two case labels come up twice as often as the others,
            // and default takes only 15.
            switch (random.bounded(16)) {
            case 0:
            case 1: {
                const QByteArray type = kTypes.at(int(random.bounded(int(kTypes.size())))).toUtf8();
                dropper.dropType(type, QPointF(random.bounded(880), random.bounded(680)));
                break;
            }
            case 2:
            case 3: { // a left drag, sometimes with a modifier
                const Qt::KeyboardModifiers keys = random.bounded(4) == 0 ? Qt::ControlModifier : Qt::NoModifier;
                QPoint at = anyPoint();
                mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at, keys);
                // Zero to three moves, and zero makes a plain click. Each move shifts by -60 to 59
                // pixels per axis, so a drag can end outside the viewport.
                for (int i = int(random.bounded(4)); i > 0; --i) {
                    at += QPoint(int(random.bounded(-60, 60)), int(random.bounded(-60, 60)));
                    mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at, keys);
                }
                mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at, keys);
                break;
            }
            case 4: { // a middle pan with other buttons in between
                QPoint at = anyPoint();
                mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, at);
                at += QPoint(int(random.bounded(-80, 80)), int(random.bounded(-80, 80)));
                mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, at);
                if (random.bounded(2))
                    mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::MiddleButton | Qt::RightButton, at);
                // The release reports no held buttons even after the right press above, which gets
                // no release of its own.
                mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, at);
                break;
            }
            case 5: {
                static const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Delete,
                                           Qt::Key_Backspace, Qt::Key_A};
                // The bound 7 is the length of keys, so change both together. The event goes
                // straight to the scene, so no view needs the focus.
                QKeyEvent event(QEvent::KeyPress, keys[random.bounded(7)],
                                random.bounded(2) ? Qt::ShiftModifier : Qt::NoModifier);
                QCoreApplication::sendEvent(&scene, &event);
                break;
            }
            case 6:
            case 7: { // the canvas menu of the selection or an item, one action of it
                CanvasItem *item = random.bounded(3) ? anyItem() : nullptr;
                // Selecting the item only half the time opens the menu both for a selected item
                // and for one that may lie outside the selection.
                if (item && item->isVisible() && random.bounded(2)) {
                    scene.clearSelection();
                    item->setSelected(true);
                }
                const CanvasMenuCommands commands{[&] { clipboard.copySelection(project, scene); },
                                                  [&] { clipboard.pasteWidgets(project, scene, nullptr, nullptr); }};
                // Owned here, so the menu and its submenus live until the chosen action has run
                // and are gone before the tree is checked.
                std::unique_ptr<SableQt::RoundMenu> menu(createCanvasContextMenu(&scene, item, nullptr, commands));
                // Actions of the menu and of its direct submenus go into one list, so each is
                // equally likely to be drawn.
                QList<QAction *> actions = menu->menuActions();
                for (SableQt::RoundMenu *sub : menu->subMenus())
                    actions += sub->menuActions();
                QAction *action = actions.at(int(random.bounded(int(actions.size()))));
                if (action->isEnabled())
                    action->trigger();
                break;
            }
            case 8: { // an outline row, then a button
                QList<QTreeWidgetItem *> rows;
                // The iterator also visits nested rows. The pointers are collected afresh each
                // time, since a rebuild may replace the rows.
                for (QTreeWidgetItemIterator it(tree); *it; ++it)
                    rows << *it;
                if (!rows.isEmpty()) {
                    tree->clearSelection();
                    rows.at(int(random.bounded(int(rows.size()))))->setSelected(true);
                }
                static const char *const buttons[] = {"outlineMoveUp", "outlineMoveDown", "outlinePullOut"};
                // The click comes even when no row was selected. On a disabled button click() does
                // nothing.
                if (auto *button = outline.findChild<QAbstractButton *>(QLatin1String(buttons[random.bounded(3)])))
                    button->click();
                break;
            }
            case 9:
                clipboard.copySelection(project, scene);
                break;
            case 10:
                // The clipboard outlives the steps, so this can run before any copy, or after the
                // copied widgets were deleted or reloaded.
                clipboard.pasteWidgets(project, scene, nullptr, nullptr);
                break;
            case 11:
                scene.alignSelection(int(random.bounded(9)));
                break;
            case 12: { // page operations on some tab container
                for (CanvasItem *item : scene.allItems()) {
                    if (item->typeName() != QLatin1String("TabWidget"))
                        continue;
                    // Read before the operation, so the indexes drawn below run from 0 to pages -
                    // 1.
                    const int pages = int(item->tabPageNames().size());
                    switch (random.bounded(5)) {
                    case 0:
                        item->addTabPage(QString());
                        break;
                    case 1:
                        item->removeTabPage(int(random.bounded(pages)));
                        break;
                    case 2:
                        // Both indexes are drawn independently, so moving a page onto its own
                        // place is covered too.
                        item->moveTabPage(int(random.bounded(pages)), int(random.bounded(pages)));
                        break;
                    case 3:
                        item->setEditorPage(int(random.bounded(pages)));
                        break;
                    default:
                        // The property name carries the page index, such as _tabLayout_1. The
                        // values mean free, vertical, horizontal and flex.
                        item->setProperty(QStringLiteral("_tabLayout_%1").arg(random.bounded(pages)),
                                          QStringList{"自由", "垂直", "水平", "弹性(Flex)"}.at(int(random.bounded(4))));
                        break;
                    }
                    // Leaves the loop after the first tab container, so the list is not walked
                    // further once an operation has changed the tree.
                    break;
                }
                break;
            }
            case 13: { // a reload of the current tree, the outline left stale until the next change
                // The JSON is complete before loadProject starts, so the tree is saved in full
                // before it is replaced.
                scene.loadProject(scene.widgetsJson());
                break;
            }
            case 14: {
                if (CanvasItem *item = anyItem()) {
                    QString error;
                    // Only w0 to w39 are drawn, so names already taken come up often. The result
                    // is not read, because verifyTree checks that ids are still unique.
                    scene.renameWidgetId(item, QStringLiteral("w%1").arg(random.bounded(40)), &error);
                }
                break;
            }
            default: {
                if (CanvasItem *item = anyItem())
                    scene.addWidgetBelow(item, kTypes.at(int(random.bounded(int(kTypes.size())))), {});
                break;
            }
            }
            verifyTree(scene);
            // Stops at the first broken step, and the seed and step number printed below tell
            // where to look when the row is run again.
            if (QTest::currentTestFailed()) {
                qWarning("seed %u, step %d", seed, step);
                return;
            }
            // Keep the canvas small enough for a quick run.
            if (scene.allItems().size() > 40) {
                // Reached from 41 items on. The outline is rebuilt by hand because a reload leaves
                // it stale, while the clipboard keeps its content for later pastes.
                scene.loadProject(QJsonArray());
                outline.rebuild();
            }
        }
    }
};

// Supplies main() with the application object that the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDesignMonkey)
#include "tst_designmonkey.moc"
