// Every menu of the Studio on a real X server, in the main window with its real pages on a
// project: each opens as the user opens it (a right click on the canvas, a widget or a row, a
// click on a button), closes by Escape, by a click elsewhere or by one of its items, and then
// a dialog (the user guide from F1, or the dialog the menu was opened in, or the one its item
// opened) is drawn on the screen and takes a key. Run under xvfb-run; on any other platform
// it skips.
#include "studio/app/mainwindow.h"

#include "common/testpaths.h"
#include "core/i18n/translator.h"
#include "gui/paintthreads.h"
#include "gui/sharedkeys.h"
#include "kit/common/sableconfig.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/commandbar/commandbar.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/navigation/navigationwidget.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/stack/popupanistackedwidget.h"
#include "kit/kittest.h"
#include "kit/menuroundtrip.h"
#include "runtime/hmi/charts/digitaltimingchartwidget.h"
#include "runtime/hmi/runtimesurface.h"
#include "studio/app/previewpage.h"
#include "studio/app/startup.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/workspace/datapointspage.h"
#include "studio/workspace/projectdatapage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>
#include <QSettings>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

namespace studiomenus {

using menutrip::Steps;
using menutrip::Trip;

// The Studio's main window on a copy of the menus project.
struct Studio
{
    // The result of openProject is only stored here; roundTrip checks opened before it builds a
    // trip, since the builds and steps use the project's items without testing for null.
    explicit Studio(const QString &project)
    {
        window.show();
        designer = window.designerPage();
        opened = designer->openProject(project);
    }

    // The point of the scene on the screen.
    QPoint onScreen(const QPointF &scenePoint) const
    {
        // mapFromScene answers in the viewport's coordinates, so the viewport, not the view, has
        // to turn them into a screen position; the view's own frame would shift the point.
        vtl::DesignView *view = designer->view();
        return view->viewport()->mapToGlobal(view->mapFromScene(scenePoint));
    }

    // Callers use the result unchecked, so ids such as "speed", "send", "level", "tabs" and
    // "onFirstPage" have to exist in the menus project.
    vtl::CanvasItem *item(const char *id) const { return designer->scene()->itemById(QString::fromLatin1(id)); }

    // Owns the pages the tests reach through designer. The steps hold the Studio by reference, so
    // it has to outlive the trip that is run on it.
    vtl::MainWindow window;
    vtl::DesignerPage *designer = nullptr;
    bool opened = false;
};

// The page is the window's current one and has stopped sliding in.
bool pageShown(Studio &studio, QWidget *page)
{
    // The current widget alone is not enough: a page still waiting or sliding has its widgets at
    // passing positions, and a click aimed at one of them would land beside it.
    SableQt::PopUpAniStackedWidget *stack = studio.window.stackedWidget();
    return stack->currentWidget() == page && stack->pendingIndex() < 0 && !menutrip::animating(stack);
}

// The widget scrolled into its scroll area's view, for a click on it.
void bringIntoView(QWidget *widget)
{
    // The search starts at the parent and ends at the innermost scroll area; areas further out are
    // not scrolled. A widget without one is left where it is.
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up)) {
            area->ensureWidgetVisible(widget, 20, 20);
            return;
        }
    }
}

// The point comes as a function so that it is worked out when the step runs. Many points depend on
// what earlier steps show or scroll, and do not exist yet while the steps are being listed.
void rightClickAt(Steps &steps, std::function<QPoint()> at)
{
    // Mouse buttons are numbered as X numbers them: 1 is the left, 3 the right.
    steps.act(QStringLiteral("a right click"), [at] { menutrip::clickAt(at(), 3); });
}

// Why a widget cannot be clicked: missing, or the first of it and its parents that is hidden.
QString whyNotShown(QWidget *widget)
{
    // The text is for the failure message; an empty one means that nothing stands in the way of a
    // click.
    if (!widget)
        return QStringLiteral("not there");
    // isHidden is true just for a widget that is itself hidden, while isVisible is also false for
    // the children of a hidden parent. Walking up with isHidden therefore names the widget that is
    // the cause, for example a closed panel and not the button inside it.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->isHidden())
            return QStringLiteral("%1 \"%2\" hidden").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    }
    // Needs no walk of its own, because disabling a parent disables its children too.
    return widget->isEnabled() ? QString() : QStringLiteral("disabled");
}

// Adds two steps, a condition and then the click. The widget is looked up afresh in each, so a
// panel that rebuilds its children between the steps leaves no stale pointer behind.
void clickOn(Steps &steps, const QString &what, std::function<QWidget *()> widget)
{
    // Holds steps by reference for the note, so these functions are valid only as long as the
    // Steps they were added to.
    steps.add(QStringLiteral("%1 shows").arg(what), [&steps, widget] {
        QWidget *w = widget();
        const QString why = whyNotShown(w);
        steps.note(why);
        return why.isEmpty() && w->isVisible();
    });
    // Uses the widget without a null check and so relies on the condition added just before it.
    steps.act(QStringLiteral("a click on %1").arg(what), [widget] {
        QWidget *w = widget();
        // Has to come before the centre is taken, since scrolling moves the widget on the screen.
        bringIntoView(w);
        menutrip::clickAt(menutrip::centreOf(w));
    });
}

// A point of the page that no widget covers, in view.
QPoint emptySpot(Studio &studio)
{
    // Tries a grid of points 20 apart, from (990, 690) leftwards and then row by row upwards, and
    // takes the first that fits. With a widget over (990, 690) the next try is (970, 690); the
    // last is (30, 30).
    vtl::DesignScene *scene = studio.designer->scene();
    vtl::DesignView *view = studio.designer->view();
    // In viewport coordinates, the same as mapFromScene returns, so the two can be compared
    // directly.
    const QRect port = view->viewport()->rect();
    for (int y = 690; y > 10; y -= 20) {
        for (int x = 990; x > 10; x -= 20) {
            const QPointF at(x, y);
            bool covered = false;
            for (QGraphicsItem *item : scene->items(at))
                covered = covered || dynamic_cast<vtl::CanvasItem *>(item);
            // Only canvas items count as covering; other graphics items at the point do not. The
            // second test drops points of the page that are scrolled out of view, where a click
            // would hit something else.
            if (!covered && port.contains(view->mapFromScene(at)))
                return studio.onScreen(at);
        }
    }
    // Reached when no grid point fits; this corner point is returned without either test.
    return studio.onScreen(QPointF(5, 5));
}

// A null parent gives null instead of a crash, so lookups can be chained: while the editor is not
// up, childNamed(shownEditor(), ...) is null and clickOn notes "not there".
template<class W>
W *childNamed(QWidget *parent, const char *name)
{
    return parent ? parent->findChild<W *>(QString::fromLatin1(name)) : nullptr;
}

// For widgets told apart by their label. The text has to be given in the language shown, so
// callers pass it translated.
template<class W>
W *childWithText(QWidget *parent, const QString &text)
{
    if (!parent)
        return nullptr;
    for (W *w : parent->findChildren<W *>()) {
        // Hidden widgets are passed over, so one with the same label on a page not shown is not
        // taken for the one on the screen.
        if (w->text() == text && w->isVisible())
            return w;
    }
    return nullptr;
}

// The widget selected by a click on it on the canvas.
void selectOnCanvas(Studio &studio, Steps &steps, const char *id)
{
    // Only the pointer id is captured, not its characters, so it has to outlive the steps, as a
    // string literal does.
    steps.act(QStringLiteral("a click on %1").arg(QLatin1String(id)), [&studio, id] {
        menutrip::clickAt(studio.onScreen(studio.item(id)->sceneBoundingRect().center()));
    });
    // Exactly one item may be selected, and it has to be this one: a click that hit a neighbour,
    // or that added to an earlier selection, does not pass. The size is tested first because
    // first() needs a list that is not empty.
    steps.add(QStringLiteral("%1 selected").arg(QLatin1String(id)), [&studio, id] {
        const QList<vtl::CanvasItem *> selected = studio.designer->scene()->selectedCanvasItems();
        return selected.size() == 1 && selected.first() == studio.item(id);
    });
}

// Null until the dialog shows. Steps ask for it again each time instead of keeping the pointer.
QWidget *shownEditor()
{
    return menutrip::shownDialog(QStringLiteral("frameTemplateEditor"));
}

// The send configuration of the button opened from its property row, as the user opens it.
void openSendEditor(Studio &studio, Steps &steps)
{
    // The selection comes first because the button is looked for in the property editor, which has
    // to show this widget's rows by then.
    selectOnCanvas(studio, steps, "send");
    clickOn(steps, QStringLiteral("\"Edit send configuration\""),
            [&studio] { return childNamed<QAbstractButton>(studio.designer->propertyEditor(), "editFrameTemplate"); });
    // Steps added after this one can look for children of the dialog.
    steps.add(QStringLiteral("the send configuration shows"), [] { return shownEditor() != nullptr; });
}

// A trip of a menu inside the send configuration, which is then the dialog after it.
Trip editorTrip(Studio &studio, std::function<void(Steps &)> open, const QString &item)
{
    // The caller's open function only adds the steps inside the dialog; the steps that bring the
    // dialog up are put in front of them here.
    Trip trip;
    trip.open = [&studio, open](Steps &steps) {
        openSendEditor(studio, steps);
        open(steps);
    };
    trip.item = item;
    // Set here so that roundTrip does not fall back to the canvas viewport; the whole main window
    // serves as the area.
    trip.elsewhere = [&studio] { return menutrip::globalRect(&studio.window); };
    // Already open: the dialog after the menu is the one it was opened in.
    trip.openDialog = [] {};
    // Goes with openDialog: roundTrip fills in both together, and only when openDialog is empty.
    // The function that does nothing still counts as set, so this name is kept.
    trip.dialogName = QStringLiteral("frameTemplateEditor");
    return trip;
}

// The data points tree's first row of a connection (its key is "card" and the card's id).
QTreeWidgetItem *connectionRow(QTreeWidget *tree)
{
    // Looks at top-level rows only. A row with no list in its data gives an empty key, and the
    // size is tested before first() is called on it.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        const QStringList key = item->data(0, Qt::UserRole).toStringList();
        if (key.size() == 2 && key.first() == QLatin1String("card"))
            return item;
    }
    return nullptr;
}

// The page's timing chart in the preview (a class without meta data of its own: found by its
// type).
vtl::DigitalTimingChartWidget *previewTimingChart(Studio &studio)
{
    // Without a surface the loop runs over an empty list. A widget destroyed meanwhile leaves a
    // null QPointer, which the cast turns into null and the loop passes over.
    vtl::RuntimeSurface *surface = studio.window.previewPage()->surface();
    for (const QPointer<vtl::HmiWidget> &widget : surface ? surface->widgets() : QList<QPointer<vtl::HmiWidget>>()) {
        if (auto *timing = dynamic_cast<vtl::DigitalTimingChartWidget *>(widget.data()))
            return timing;
    }
    return nullptr;
}

// A trip of a menu of a page widget in the running preview, shown by a click on the rail's
// "Preview"; the click beside the menus goes to the empty band of the page above the two
// widgets.
Trip previewTrip(Studio &studio, std::function<QWidget *()> widget, const QString &item, int button = 1)
{
    // The widget is given as a function because it is looked up on the preview's surface, after
    // the steps have started the preview.
    Trip trip;
    trip.open = [&studio, widget, button](Steps &steps) {
        // The rail's entries are told apart by route key, which does not change with the language
        // as their labels may.
        clickOn(steps, QStringLiteral("\"Preview\""), [&studio]() -> QWidget * {
            for (auto *entry : studio.window.findChildren<SableQt::NavigationWidget *>()) {
                if (entry->routeKey() == QLatin1String("preview"))
                    return entry;
            }
            return nullptr;
        });
        // Waits out the slide of the page, so that the positions taken later are final.
        steps.add(QStringLiteral("the preview shows"), [&studio] { return pageShown(studio, studio.window.previewPage()); });
        steps.act(QStringLiteral("the preview runs"), [&studio] {
            vtl::PreviewPage *preview = studio.window.previewPage();
            // Comes before the chart is looked up, as the lookup goes through the widgets of the
            // surface. The folder is set in every preview trip whose page has a timing chart, not
            // just in the one for its export menu.
            preview->startPreview();
            // Its export menu offers to switch off an automatic export that is on.
            if (vtl::DigitalTimingChartWidget *timing = previewTimingChart(studio))
                timing->setAutoExportFolder(QFileInfo(studio.designer->currentProject().filePath).absolutePath());
        });
        // Null, hidden and disabled all count as not yet there; the click that follows uses the
        // widget unchecked.
        steps.add(QStringLiteral("the widget shows"), [widget] {
            QWidget *w = widget();
            return w && w->isVisible() && w->isEnabled();
        });
        steps.act(QStringLiteral("a click on the widget"), [widget, button] {
            QWidget *w = widget();
            bringIntoView(w);
            menutrip::clickAt(menutrip::centreOf(w), button);
        });
    };
    trip.item = item;
    trip.elsewhere = [&studio] {
        vtl::RuntimeSurface *surface = studio.window.previewPage()->surface();
        // The band runs from y 600 to 709 in the surface's coordinates. Only the part inside the
        // surface's parent is returned: if that ends 650 below the surface's top, rows 600 to 649
        // remain. Moving the page's widgets into this band would put the click on one of them.
        const QRect band(surface->mapToGlobal(QPoint(0, 600)), QSize(1000, 110));
        QWidget *port = surface->parentWidget();
        return band & menutrip::globalRect(port);
    };
    return trip;
}

// Null while the preview has no surface or no such child, which the steps treat as not shown.
template<class W>
W *previewChild(Studio &studio, const char *name)
{
    vtl::RuntimeSurface *surface = studio.window.previewPage()->surface();
    return surface ? childNamed<W>(surface, name) : nullptr;
}

// The context is spelled out because the chart has no meta data of its own, so its tr() would not
// look under this name. Without a translation the source text comes back unchanged.
QString timingText(const char *text)
{
    return QCoreApplication::translate("vtl::DigitalTimingChartWidget", text);
}

using Build = std::function<Trip(Studio &)>;

// The row of each place in scripts/menus_listed.txt and how its menu opens.
QMap<QString, Build> builds()
{
    // The keys have to match the listed rows exactly; everyListedMenuHasItsRow compares the two.
    // Each entry is called by roundTrip once the project is open, so it may read the project at
    // once, but anything that depends on the screen belongs in its steps.
    QMap<QString, Build> b;
    b.insert(QStringLiteral("canvas"), [](Studio &s) {
        Trip trip;
        trip.open = [&s](Steps &steps) { rightClickAt(steps, [&s] { return emptySpot(s); }); };
        trip.item = vtl::translateText("粘贴");
        return trip;
    });
    b.insert(QStringLiteral("widget"), [](Studio &s) {
        Trip trip;
        trip.open = [&s](Steps &steps) {
            rightClickAt(steps, [&s] { return s.onScreen(s.item("speed")->sceneBoundingRect().center()); });
        };
        trip.item = vtl::translateText("复制");
        return trip;
    });
    b.insert(QStringLiteral("outline row"), [](Studio &s) {
        Trip trip;
        trip.open = [&s](Steps &steps) {
            // The tree is reached through its tab, so the tab is switched first; the next step
            // waits for rows, because the click takes topLevelItem(0) unchecked.
            steps.act(QStringLiteral("the outline shown"), [&s] {
                childNamed<SableQt::Pivot>(s.designer, "leftPanelTabs")->setCurrentItem(QStringLiteral("outline"));
            });
            steps.add(QStringLiteral("the outline shows its rows"), [&s] {
                auto *tree = childNamed<QTreeWidget>(s.designer, "outlineTree");
                return tree && tree->isVisible() && tree->topLevelItemCount() > 0;
            });
            rightClickAt(steps, [&s] {
                auto *tree = childNamed<QTreeWidget>(s.designer, "outlineTree");
                const QRect row = tree->visualItemRect(tree->topLevelItem(0));
                // visualItemRect is relative to the viewport, below any header, so the viewport
                // does the mapping.
                return tree->viewport()->mapToGlobal(row.center());
            });
        };
        trip.item = vtl::translateText("复制");
        return trip;
    });
    b.insert(QStringLiteral("move to page"), [](Studio &s) {
        Trip trip;
        // Read while the trip is built, not in a step, because the item's text is needed before
        // any menu opens.
        const QStringList pages = s.item("tabs")->tabPageNames();
        trip.open = [&s](Steps &steps) {
            rightClickAt(steps, [&s] { return s.onScreen(s.item("onFirstPage")->sceneBoundingRect().center()); });
            steps.add(QStringLiteral("the widget's menu shows"), [] { return menutrip::settledMenu() != nullptr; });
            // The pointer is only moved onto the row, since resting on it is what brings up the
            // submenu. The condition fails as long as the row is not found.
            steps.add(QStringLiteral("the pointer on \"Move to page\""), [] {
                const std::optional<QPoint> row = menutrip::rowCentre(vtl::translateText("移动到分页"));
                if (row)
                    menutrip::moveTo(*row);
                return row.has_value();
            });
            // settledMenu can still answer with the widget's own menu at this point; isSubMenu
            // tells the list of pages from it.
            steps.add(QStringLiteral("the pages show"), [] {
                auto *menu = menutrip::settledMenu();
                return menu && menu->isSubMenu();
            });
        };
        // The second page, as the widget clicked lies on the first. With fewer than two pages
        // value(1) is an empty string, not an error.
        trip.item = pages.value(1);
        return trip;
    });
    b.insert(QStringLiteral("align"), [](Studio &s) {
        Trip trip;
        trip.open = [&s](Steps &steps) {
            clickOn(steps, QStringLiteral("\"Align\""), [&s]() -> QWidget * {
                // Found by the text of the action, translated through the page's own context as
                // the button shows it. Buttons without an action are passed over.
                for (auto *button : s.designer->commandBar()->findChildren<SableQt::CommandButton *>()) {
                    if (button->action() && button->action()->text() == vtl::DesignerPage::tr("对齐"))
                        return button;
                }
                return nullptr;
            });
        };
        trip.item = vtl::DesignerPage::tr("左对齐");
        return trip;
    });
    b.insert(QStringLiteral("recent projects"), [](Studio &s) {
        Trip trip;
        trip.open = [&s](Steps &steps) {
            clickOn(steps, QStringLiteral("\"Recent\""), [&s]() -> QWidget * {
                for (auto *item : s.window.findChildren<SableQt::NavigationWidget *>()) {
                    if (item->routeKey() == QLatin1String("recent"))
                        return item;
                }
                return nullptr;
            });
        };
        // The project itself, opened again.
        const QFileInfo file(s.designer->currentProject().filePath);
        // Has to be the menu's label to the letter, with two spaces: menus.orvp in a directory
        // "abc" gives "menus.orvp  (abc)".
        trip.item = QStringLiteral("%1  (%2)").arg(file.fileName(), file.absoluteDir().dirName());
        // This item loads a project again, so the trip counts as settled only once the designer
        // has finished.
        trip.settled = [&s] { return !s.designer->isBusy(); };
        return trip;
    });
    b.insert(QStringLiteral("app icon"), [](Studio &s) {
        Trip trip;
        trip.open = [&s](Steps &steps) {
            // The icon button belongs to the properties shown with no widget selected.
            steps.act(QStringLiteral("nothing selected"), [&s] { s.designer->scene()->clearSelection(); });
            clickOn(steps, QStringLiteral("the app icon"),
                    [&s] { return childNamed<QWidget>(s.designer->propertyEditor(), "appIconButton"); });
        };
        trip.item = QCoreApplication::translate("vtl::PropertyEditor", "使用默认图标");
        return trip;
    });
    b.insert(QStringLiteral("data point routes"), [](Studio &s) {
        Trip trip;
        trip.open = [&s](Steps &steps) {
            steps.act(QStringLiteral("the data points by their connections"), [&s] {
                s.window.dataPage()->showLogic(QStringLiteral("points"), QString());
                // Index 1 is the grouping by connection, which gives the tree the rows
                // connectionRow looks for; it depends on the order of the box's entries.
                childNamed<SableQt::ComboBox>(&s.window, "pointNavigationMode")->setCurrentIndex(1);
            });
            steps.add(QStringLiteral("the data page shows"), [&s] { return pageShown(s, s.window.dataPage()); });
            // Asks for the row itself, not just the tree, because the right click below uses it
            // without a null check.
            steps.add(QStringLiteral("the connections show"), [&s] {
                auto *tree = childNamed<QTreeWidget>(&s.window, "pointGroups");
                return tree && tree->isVisible() && connectionRow(tree);
            });
            rightClickAt(steps, [&s] {
                auto *tree = childNamed<QTreeWidget>(&s.window, "pointGroups");
                return tree->viewport()->mapToGlobal(tree->visualItemRect(connectionRow(tree)).center());
            });
        };
        trip.item = QCoreApplication::translate("vtl::DataPointsPage", "整组迁移连接/子通道…");
        // The dialog looked at after the menu is then the one this item opens, in the trips that
        // close the menu by its item.
        trip.itemOpensDialog = true;
        return trip;
    });
    b.insert(QStringLiteral("frame template variables"), [](Studio &s) {
        return editorTrip(
            s,
            [](Steps &steps) {
                clickOn(steps, QStringLiteral("\"Insert variable\""),
                        [] { return childNamed<QWidget>(shownEditor(), "insertFrameVariable"); });
            },
            QString());
    });
    b.insert(QStringLiteral("existing command inputs"), [](Studio &s) {
        return editorTrip(
            s,
            [](Steps &steps) {
                clickOn(steps, QStringLiteral("\"Choose existing\""), [] {
                    return childWithText<SableQt::DropDownPushButton>(shownEditor(), vtl::translateText("选择已有"));
                });
            },
            QString());
    });
    b.insert(QStringLiteral("sub-channel"), [](Studio &s) {
        Trip trip;
        trip.open = [&s](Steps &steps) {
            selectOnCanvas(s, steps, "level");
            clickOn(steps, QStringLiteral("\"Choose sub-channel\""), [&s]() -> QWidget * {
                const auto buttons = s.designer->propertyEditor()->findChildren<SableQt::LineEditButton *>();
                for (SableQt::LineEditButton *button : buttons) {
                    // The name sits on the button's action, not on the button, so childNamed would
                    // not find it.
                    if (button->action() && button->action()->objectName() == QLatin1String("chooseRouteEndpoint"))
                        return button;
                }
                return nullptr;
            });
        };
        trip.item = vtl::translateText("自动匹配子通道");
        return trip;
    });
    b.insert(QStringLiteral("group template"), [](Studio &s) {
        Trip trip;
        trip.open = [&s](Steps &steps) {
            selectOnCanvas(s, steps, "level");
            clickOn(steps, QStringLiteral("\"Pick the value\""),
                    [&s] { return childNamed<QWidget>(s.designer->propertyEditor(), "editReceiveFrameFormat"); });
        };
        // Given as it stands and not translated, so it has to match a name the project provides.
        trip.item = QStringLiteral("Status");
        trip.itemOpensDialog = true;
        return trip;
    });
    b.insert(QStringLiteral("preview CAN monitor table"), [](Studio &s) {
        return previewTrip(
            s, [&s]() -> QWidget * {
                // The viewport is the target, since in an item view the mouse events of the rows
                // arrive there and not at the table.
                auto *table = previewChild<QAbstractItemView>(s, "canMessages");
                return table ? table->viewport() : nullptr;
            },
            QCoreApplication::translate("vtl::CanMonitorWidget", "清空"), 3);
    });
    b.insert(QStringLiteral("preview CAN monitor folder"), [](Studio &s) {
        return previewTrip(
            s, [&s] { return previewChild<QWidget>(s, "canCaptureFolder"); },
            QCoreApplication::translate("vtl::CanMonitorWidget", "打开保存目录"));
    });
    b.insert(QStringLiteral("preview timing chart channels"), [](Studio &s) {
        return previewTrip(
            s, [&s]() -> QWidget * {
                vtl::DigitalTimingChartWidget *timing = previewTimingChart(s);
                return timing ? childWithText<SableQt::PushButton>(timing, timingText("通道")) : nullptr;
            },
            timingText("全部显示"));
    });
    // The item is on offer because previewTrip has set an export folder on the chart; without that
    // step the menu would not have it.
    b.insert(QStringLiteral("preview timing chart export"), [](Studio &s) {
        return previewTrip(s, [&s] { return previewChild<QWidget>(s, "timingExport"); }, timingText("自动导出 CSV"));
    });
    return b;
}

} // namespace studiomenus

// Where a widget of the page would open a folder: the test keeps the desktop out of it.
class StudioFolderOpener : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // QDesktopServices calls the handler by its name with the URL as the one argument, so both
    // name and signature have to stay. Doing nothing keeps a file manager from opening over the
    // window and taking the focus.
    void open(const QUrl &) {}
};

class TestStudioMenusXcb : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Registered by pointer in initTestCase and taken out again in cleanupTestCase, while it still
    // exists.
    StudioFolderOpener m_opener;

    // One path for all rows; roundTrip puts a new copy there each time.
    QString projectPath() const { return m_dir.filePath(QStringLiteral("menus.orvp")); }

private Q_SLOTS:
    void initTestCase()
    {
        // First of all, so that a platform that cannot run the tests is left before anything is
        // changed; a skip in initTestCase skips every test.
        if (const QString why = menutrip::unrunnableHere(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // As the Studio starts.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // Has to come before the first window, as does the style set above it.
        vtl::installStudioEditors();
        vtl::startPaintThreads();
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        // Both names have to be set before QSettings() below, which finds its store by them.
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio"));
        QVERIFY(m_dir.isValid());
        SableQt::SableConfig::instance()->setFileName(m_dir.filePath(QStringLiteral("sable.json")));
        // Set before any window exists, so that no update check starts with one and puts something
        // of its own on the screen.
        QSettings().setValue(vtl::kCheckAtStartupKey, false);
        // Whatever asks for the release feed stays on this machine.
        qputenv("VTL_UPDATE_URL", "http://127.0.0.1:9/feed");
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opener, "open");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void everyPlaceThatMakesAMenuIsListed()
    {
        // Three outcomes: no value means that the list could not be checked, an empty text that it
        // is right, any other text what is wrong with it.
        const std::optional<QString> problems = menutrip::menuListProblems();
        if (!problems)
            QSKIP("needs python3 to read the sources");
        QVERIFY2(problems->isEmpty(), qPrintable(*problems));
    }

    void everyListedMenuHasItsRow()
    {
        // QMap returns its keys in ascending order, so they compare directly with the sorted rows.
        // A row without a build fails here, and so does a build without a row.
        QCOMPARE(menutrip::sortedRows(QStringLiteral("studio_app_tst_menusxcb")), studiomenus::builds().keys());
    }

    // After the menu closes, the next dialog over its window is drawn and takes a key.
    void aDialogAfterAMenuClosedByEscape_data() { menutrip::addMenuRows(QStringLiteral("studio_app_tst_menusxcb")); }
    // The three tests share their rows and differ only in how the menu closes. Qt Test pairs each
    // with its function of the same name ending in _data, so the two are renamed together.
    void aDialogAfterAMenuClosedByEscape() { roundTrip(menutrip::Close::Escape); }
    void aDialogAfterAMenuClosedByAClickElsewhere_data() { menutrip::addMenuRows(QStringLiteral("studio_app_tst_menusxcb")); }
    void aDialogAfterAMenuClosedByAClickElsewhere() { roundTrip(menutrip::Close::ClickElsewhere); }
    void aDialogAfterAMenuClosedByAnItem_data() { menutrip::addMenuRows(QStringLiteral("studio_app_tst_menusxcb")); }
    void aDialogAfterAMenuClosedByAnItem() { roundTrip(menutrip::Close::Item); }

private:
    // The row's menu opened, closed that way, and a dialog after it.
    void roundTrip(menutrip::Close close)
    {
        QFETCH(QString, menu);
        // An unknown name gives an empty function, which tests as false in the next line; calling
        // it would throw.
        const studiomenus::Build build = studiomenus::builds().value(menu);
        QVERIFY2(build, "the row opens no menu");
        // QFile::copy does not overwrite, so the copy of the row before has to go first. In the
        // first row there is nothing to remove, and the result is ignored.
        QFile::remove(projectPath());
        QVERIFY(QFile::copy(vtltest::sourcePath("tests/studio/app/data/menus.orvp"), projectPath()));
        // The copy takes over the permissions of its source, which may be read-only in a source
        // tree.
        QFile::setPermissions(projectPath(), QFile::ReadOwner | QFile::WriteOwner);

        // A new window for each row, so that no selection, open dialog or running preview carries
        // over.
        studiomenus::Studio studio(projectPath());
        QVERIFY(studio.opened);
        QVERIFY(menutrip::shownActive(&studio.window));

        // Only after the checks above, because some builds read the open project at once, such as
        // the page names of "tabs".
        menutrip::Trip trip = build(studio);
        if (!trip.elsewhere)
            trip.elsewhere = [&studio] { return menutrip::globalRect(studio.designer->view()->viewport()); };
        // Trips that bring no dialog of their own get the user guide. Tested on openDialog alone,
        // so a trip that sets it has to set dialogName as well.
        if (!trip.openDialog) {
            trip.openDialog = [] { menutrip::pressKey(QStringLiteral("F1")); };
            trip.dialogName = QStringLiteral("userGuideDialog");
        }
        // The failure comes back as text and is checked here, so the row fails in this function
        // with the reason in its message.
        const QString failure = menutrip::roundTripFailure(trip, close);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_MAIN(TestStudioMenusXcb)
#include "tst_menusxcb.moc"
