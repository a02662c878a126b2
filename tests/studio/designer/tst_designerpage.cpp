// The design page's panels and wiring: what a new page holds, the command bar's actions,
// shortcuts and panel toggles, the side panel tabs, palette insertion, selection driving the
// panels, the canvas menu's selection rules, the key filter for Save, Undo and Redo (text
// fields, held keys, dialogs, modal windows, windows given the actions), merge breaks on
// focus loss, and a page that goes while events are queued.
#include "core/i18n/translator.h"
#include "kit/components/commandbar/commandbar.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/navigation/pivot.h"
#include "runtime/hmi/widgets/widgeticons.h"
#include "studio/assistant/aiassistantpanel.h"
#include "studio/designer/designview.h"
#include "studio/designer/widgetoutline.h"
#include "studio/designer/widgetpalette.h"
#include "studio/property/propertyeditor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "tests/studio/designer/designertestkit.h"
#include "tests/studio/designer/pagetestkit.h"
#include "common/testpaths.h"

using namespace vtl;
using namespace pagetest;

namespace {

// Brings a window to the front and waits until it is the active one; false means it never became
// active, so callers wrap the call in QVERIFY. Key tests need this first, since shortcuts with
// window context and keyboard focus only work in the active window.
bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    // activateWindow() only asks the window system, which may ignore it, so the active window is
    // also set inside Qt before waiting.
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// The platform's Save As key, or Ctrl+Shift+S where it names none.
QKeySequence saveAsKeys()
{
    const QKeySequence standard(QKeySequence::SaveAs);
    return standard.isEmpty() ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) : standard;
}

// Renders an icon at one fixed size and pixel format, so that two icons can be compared pixel by
// pixel with ==. Without the conversion, two equal pictures in different formats would count as
// different.
QImage pictureOf(const QIcon &icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Searches all descendants of the page by object name and gives null when there is none, so the
// caller has to check the result.
QAction *actionNamed(const DesignerPage &page, const QString &name)
{
    return page.findChild<QAction *>(name);
}

// A line edit of the page that commits the first label's text with one merge key per
// keystroke, as a property row does.
QLineEdit *committingEdit(DesignerPage &page, QWidget *host)
{
    // The host owns the edit and must already have a layout, because the next line uses it
    // unchecked.
    auto *edit = new QLineEdit(host);
    host->layout()->addWidget(edit);
    edit->show();
    // textEdited fires for typed changes but not for setText(), so each keystroke in a test
    // commits once. With the page as context object, the connection ends when the page goes, and
    // the captured reference is not used after that.
    QObject::connect(edit, &QLineEdit::textEdited, &page, [&page](const QString &text) {
        // The last argument is the merge key. It is the same for each keystroke, which lets the
        // history fold a run of typing into one entry.
        page.propertyEditor()->applyProperty(QStringLiteral("text"), text, QStringLiteral("text"));
    });
    return edit;
}

// Finds the menu that is on screen, or null if none is. Visibility is checked because the page may
// also own menus that are not open.
SableQt::RoundMenu *openMenuOf(const DesignerPage &page)
{
    const QList<SableQt::RoundMenu *> menus = page.findChildren<SableQt::RoundMenu *>();
    for (SableQt::RoundMenu *menu : menus) {
        if (menu->isVisible())
            return menu;
    }
    return nullptr;
}

QStringList textsOf(const SableQt::RoundMenu *menu)
{
    QStringList out;
    for (const QAction *action : menu->menuActions())
        out << action->text();
    return out;
}

} // namespace

// No page is shared between the tests, so they may run in any order or singly. A slot ending in
// _data fills the rows for the slot of the same name. A failed QVERIFY or QCOMPARE returns from
// the slot at once, so cleanup written at the end of a test is skipped then.
class TestDesignerPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        pagetest::setUpTests(QStringLiteral("Vantelo Studio page tests"));
    }

    void newPageHoldsOneUnmodifiedDefaultProject()
    {
        DesignerPage page;
        QCOMPARE(page.objectName(), QStringLiteral("designerPage"));
        QCOMPARE(page.currentProject().appName, QStringLiteral("上位机"));
        QVERIFY(page.currentProject().widgets.isEmpty());
        // The starting state is itself the first history entry, at index 0, and counts as saved.
        // The other tests count from there: one edit gives size 2 and index 1. With nothing before
        // or after it, both Undo and Redo are disabled.
        QCOMPARE(page.history().size(), 1);
        QCOMPARE(page.history().savedIndex(), 0);
        QVERIFY(!page.isModified());
        QCOMPARE(page.documentTitle(), QStringLiteral("未命名"));
        QVERIFY(!page.undoAction()->isEnabled());
        QVERIFY(!page.redoAction()->isEnabled());
        QVERIFY(!page.copyAction()->isEnabled());
        QCOMPARE(page.saveAction()->objectName(), QStringLiteral("projectSave"));
        QCOMPARE(page.undoAction()->objectName(), QStringLiteral("projectUndo"));
        QCOMPARE(page.redoAction()->objectName(), QStringLiteral("projectRedo"));
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("projectLogicButton")));
        // The property panel works on the page's project through the page.
        QCOMPARE(page.propertyEditor()->scene, page.scene());
        QVERIFY(page.propertyEditor()->projectEdits.current && page.propertyEditor()->projectEdits.edit);
        QCOMPARE(page.aiPanel()->currentProject().appName, QStringLiteral("上位机"));

        auto *splitter = page.findChild<QSplitter *>(QStringLiteral("designerSplitter"));
        QVERIFY(splitter);
        // Pane 0 is the left panel and pane 2 the right one. The panes are addressed by index
        // below, so the count is checked first.
        QCOMPARE(splitter->count(), 3);
        QCOMPARE(splitter->widget(0)->objectName(), QStringLiteral("designerLeftPanel"));
        QCOMPARE(splitter->widget(2)->objectName(), QStringLiteral("designerRightPanel"));
        // Together with the minimum widths, this keeps a dragged splitter handle from squeezing a
        // side panel to nothing.
        QVERIFY(!splitter->childrenCollapsible());
        QCOMPARE(splitter->widget(0)->minimumWidth(), 180);
        QCOMPARE(splitter->widget(2)->minimumWidth(), 280);
    }

    // Commands are looked up by their visible text, so these rows hold the untranslated Chinese
    // texts. An empty key sequence states that the command must have no shortcut at all.
    void commandsCarryTheirShortcutsAndTips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("new") << "新建" << QKeySequence(QKeySequence::New);
        QTest::newRow("open") << "打开" << QKeySequence(QKeySequence::Open);
        QTest::newRow("save") << "保存" << QKeySequence(QKeySequence::Save);
        QTest::newRow("save as") << "另存为" << saveAsKeys();
        QTest::newRow("undo") << "撤销" << QKeySequence(QKeySequence::Undo);
        QTest::newRow("copy") << "复制" << QKeySequence(QKeySequence::Copy);
        QTest::newRow("paste") << "粘贴" << QKeySequence(QKeySequence::Paste);
        QTest::newRow("delete") << "删除" << QKeySequence();
        QTest::newRow("align") << "对齐" << QKeySequence();
        QTest::newRow("grid") << "网格" << QKeySequence();
        QTest::newRow("zoom in") << "放大" << QKeySequence(QKeySequence::ZoomIn);
        QTest::newRow("zoom out") << "缩小" << QKeySequence(QKeySequence::ZoomOut);
        QTest::newRow("fit") << "适应窗口" << QKeySequence(Qt::CTRL | Qt::Key_0);
        QTest::newRow("actual size") << "实际大小" << QKeySequence();
    }
    void commandsCarryTheirShortcutsAndTips()
    {
        QFETCH(QString, text);
        QFETCH(QKeySequence, keys);
        DesignerPage page;
        QAction *action = nullptr;
        for (QAction *candidate : page.commandBar()->commandActions()) {
            if (candidate->text() == text)
                action = candidate;
        }
        QVERIFY2(action, qPrintable(text));
        QCOMPARE(action->shortcut(), keys);
        // Without a key the tip is the bare text, and the action is not added to the page. With a
        // key the tip has it in brackets, as in "text (Ctrl+C)", and the page must hold the
        // action.
        if (keys.isEmpty()) {
            QCOMPARE(action->toolTip(), text);
            QVERIFY(!page.actions().contains(action));
        } else {
            QCOMPARE(action->toolTip(), QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText)));
            // Window context lets the key work wherever the focus is inside the page's window. An
            // action's shortcut only answers once the action is added to a widget, which is what
            // the next check is about.
            QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
            QVERIFY(page.actions().contains(action));
        }
    }

    // Save As answers its key, also where the platform names none for it (X11 without a
    // desktop theme, as this platform): the key opens the save dialog.
    void saveAsKeyOpensTheSaveDialog()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        QVERIFY(activate(*page));
        int dialogs = 0;
        QTimer closer;
        // The timer polls for the dialog instead of waiting after the key press. It keeps firing
        // inside a modal dialog's own event loop, so the dialog is closed even if the key press
        // does not return before that.
        connect(&closer, &QTimer::timeout, this, [&dialogs] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                ++dialogs;
                dialog->reject();
            }
        });
        closer.start(20);
        // The key must work from a text field, which handles many keys itself, and from the canvas
        // view.
        for (QWidget *focus : {static_cast<QWidget *>(page->palette()->searchField()),
                               static_cast<QWidget *>(page->view())}) {
            // The closed dialog leaves the page to be made active again.
            QVERIFY(activate(*page));
            focus->setFocus();
            // Counting from the value before the key press shows that this press opened exactly
            // one dialog, whatever the earlier pass added.
            const int before = dialogs;
            QTest::keySequence(focus, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
            QTRY_COMPARE(dialogs, before + 1);
        }
    }

    // Redo holds the platform's own bindings plus Ctrl+Y and Ctrl+Shift+Z. Where the platform
    // already names one of these, it must not be added again, since a sequence registered twice
    // can make Qt treat the shortcut as ambiguous.
    void redoTakesEachExtraBindingOnce()
    {
        DesignerPage page;
        const QList<QKeySequence> keys = page.redoAction()->shortcuts();
        QCOMPARE(keys.count(QKeySequence(Qt::CTRL | Qt::Key_Y)), 1);
        QCOMPARE(keys.count(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)), 1);
        for (const QKeySequence &standard : QKeySequence::keyBindings(QKeySequence::Redo))
            QCOMPARE(keys.count(standard), 1);
        // A set drops duplicates, so equal sizes mean that no sequence in the list occurs twice.
        QCOMPARE(keys.size(), QSet<QKeySequence>(keys.begin(), keys.end()).size());
        // Redo shows the Undo arrow mirrored, which tells the two apart.
        const QImage undo = pictureOf(page.undoAction()->icon());
        QCOMPARE(pictureOf(page.redoAction()->icon()), undo.mirrored(true, false));
        // Guards the comparison above: if the arrow were symmetrical, the mirrored picture would
        // equal the original and the two buttons would look alike.
        QVERIFY(pictureOf(page.redoAction()->icon()) != undo);
    }

    // The text and tip name what the next click does: "hide" while the panel is shown, "show" once
    // it is hidden. The icon tells the current state, with the suffix _on while the panel is
    // visible.
    void panelTogglesHideAndShowTheirPanel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("toggle");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("iconKey");
        QTest::addColumn<QString>("hide");
        QTest::addColumn<QString>("show");
        QTest::newRow("left") << "zh" << "panel_leftToggle" << "designerLeftPanel" << "panel_left" << "隐藏控件库"
                              << "显示控件库";
        QTest::newRow("right") << "zh" << "panel_rightToggle" << "designerRightPanel" << "panel_right" << "隐藏属性"
                               << "显示属性";
        QTest::newRow("left in English") << "en" << "panel_leftToggle" << "designerLeftPanel" << "panel_left"
                                         << "Hide Widgets" << "Show Widgets";
    }
    void panelTogglesHideAndShowTheirPanel()
    {
        QFETCH(QString, language);
        QFETCH(QString, toggle);
        QFETCH(QString, panel);
        QFETCH(QString, iconKey);
        QFETCH(QString, hide);
        QFETCH(QString, show);
        // Declared before the page and installed before the page is built, so that the page finds
        // the English texts when it creates its actions, and the translator outlives the page.
        TableTranslator english;
        if (language == QLatin1String("en")) {
            QVERIFY(english.load(kEnglishTablePath));
            QCoreApplication::installTranslator(&english);
        }
        auto page = std::make_unique<DesignerPage>();
        page->show();
        QAction *action = actionNamed(*page, toggle);
        auto *target = page->findChild<QWidget *>(panel);
        QVERIFY(action && target);
        // A child only counts as visible once its window is shown, hence the show() above. After
        // the click isHidden() is used, which is true only for a widget that is itself hidden.
        QVERIFY(target->isVisible());
        QCOMPARE(action->text(), hide);
        QCOMPARE(action->toolTip(), hide);
        QCOMPARE(pictureOf(action->icon()), pictureOf(widgetIcon(iconKey + QStringLiteral("_on"))));

        action->trigger();
        QVERIFY(target->isHidden());
        QCOMPARE(action->text(), show);
        QCOMPARE(action->toolTip(), show);
        QCOMPARE(pictureOf(action->icon()), pictureOf(widgetIcon(iconKey)));

        action->trigger();
        QVERIFY(target->isVisible());
        QCOMPARE(action->text(), hide);
        QCOMPARE(pictureOf(action->icon()), pictureOf(widgetIcon(iconKey + QStringLiteral("_on"))));
        // Later tests expect the Chinese source texts again. For the "zh" rows the translator was
        // never installed and this does nothing. If a check above fails, the line is skipped, but
        // a QTranslator also removes itself when destroyed.
        QCoreApplication::removeTranslator(&english);
    }

    void sideTabsSwitchTheirStack_data()
    {
        QTest::addColumn<QString>("tabs");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("page");
        QTest::newRow("outline") << "leftPanelTabs" << "outline" << 1;
        QTest::newRow("palette") << "leftPanelTabs" << "palette" << 0;
        // A route that no tab has must fall back to page 0 instead of leaving the stack where it
        // was.
        QTest::newRow("unknown key shows the palette") << "leftPanelTabs" << "elsewhere" << 0;
        QTest::newRow("assistant") << "rightPanelTabs" << "ai" << 1;
        QTest::newRow("properties") << "rightPanelTabs" << "properties" << 0;
    }
    void sideTabsSwitchTheirStack()
    {
        QFETCH(QString, tabs);
        QFETCH(QString, route);
        QFETCH(int, page);
        DesignerPage designer;
        auto *pivot = designer.findChild<SableQt::Pivot *>(tabs);
        QVERIFY(pivot);
        // The stack is found through the parent it shares with the tabs, so the left tabs cannot
        // pick up the right panel's stack.
        auto *stack = pivot->parentWidget()->findChild<QStackedWidget *>();
        QVERIFY(stack);
        QCOMPARE(stack->currentIndex(), 0);
        // From the other page, so that a switch to page 0 is seen as well.
        stack->setCurrentIndex(1 - page);
        // The signal is emitted directly, which tests the wiring from tabs to stack and also
        // allows a route that no tab could send.
        Q_EMIT pivot->currentItemChanged(route);
        QCOMPARE(stack->currentIndex(), page);
        if (tabs == QLatin1String("leftPanelTabs"))
            QCOMPARE(stack->currentWidget(), page ? static_cast<QWidget *>(designer.outline()) : designer.palette());
        else
            QCOMPARE(stack->currentWidget(),
                     page ? static_cast<QWidget *>(designer.aiPanel()) : designer.propertyEditor());
    }

    // The new widget's position is the view centre, clamped on each axis by itself. For the centre
    // (1500, -30), x is pulled back to 1160 and y is raised to 0. For (-50, 900), x is raised to 0
    // and y is pulled back to 760. A point inside, such as (600, 400), is kept.
    void paletteInsertsAtTheViewCentreWithinTheCanvas_data()
    {
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<QPointF>("placed");
        QTest::newRow("beyond the right edge, above the top") << QPointF(1500, -30) << QPointF(1160, 0);
        QTest::newRow("inside") << QPointF(600, 400) << QPointF(600, 400);
        QTest::newRow("left of the canvas, below it") << QPointF(-50, 900) << QPointF(0, 760);
    }
    void paletteInsertsAtTheViewCentreWithinTheCanvas()
    {
        QFETCH(QPointF, centre);
        QFETCH(QPointF, placed);
        DesignerPage page;
        page.resize(1300, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Room around the canvas, so that the view can centre on any of the points.
        page.scene()->setSceneRect(-3000, -3000, 8000, 8000);
        // At scale 1 one pixel is one scene unit, so the centre the view really reaches is at most
        // about one unit off the one asked for. The check below makes sure of it before the
        // position is judged.
        page.view()->resetTransform();
        page.view()->centerOn(centre);
        // Within a pixel: the grid snapping of the scene takes that back.
        const QPointF seen = page.view()->mapToScene(page.view()->viewport()->rect().center());
        QVERIFY(std::abs(seen.x() - centre.x()) <= 1 && std::abs(seen.y() - centre.y()) <= 1);
        Q_EMIT page.palette()->widgetActivated(QStringLiteral("PushButton"));
        const QList<CanvasItem *> items = page.scene()->allItems();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.constFirst()->pos(), placed);
        QVERIFY(items.constFirst()->isSelected());
        // The starting state plus one entry: inserting, placing and selecting the widget make a
        // single undo step.
        QCOMPARE(page.history().size(), 2);
    }

    // Walks one page through the selections one, two, none and a deleted item. After each, the
    // property panel, the assistant's context line and the Copy action must agree. The property
    // panel holds an item only while exactly one is selected; Copy is enabled for one or more.
    void selectionDrivesPanelsAndCopy()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        CanvasItem *a = page->scene()->itemById(QStringLiteral("a"));
        CanvasItem *b = page->scene()->itemById(QStringLiteral("b"));

        a->setSelected(true);
        QCOMPARE(page->propertyEditor()->item.data(), a);
        QCOMPARE(page->aiPanel()->contextText(), QStringLiteral("当前选中：a (标签)"));
        QVERIFY(page->copyAction()->isEnabled());

        // setSelected() adds to the selection, so a and b are now both selected and the panel must
        // drop a.
        b->setSelected(true);
        QVERIFY(!page->propertyEditor()->item);
        // The scene lists a selection in no particular order.
        const QString two = page->aiPanel()->contextText();
        QVERIFY2(two == QStringLiteral("当前选中：2 个控件 (a, b)") || two == QStringLiteral("当前选中：2 个控件 (b, a)"),
                 qPrintable(two));
        QVERIFY(page->copyAction()->isEnabled());

        page->scene()->clearSelection();
        QVERIFY(!page->propertyEditor()->item);
        QCOMPARE(page->aiPanel()->contextText(), QStringLiteral("上下文：全工程（未选中控件）"));
        QVERIFY(!page->copyAction()->isEnabled());

        // The shown item deleted: the panels let go of it while it is still whole.
        b->setSelected(true);
        // Confirms that the panel really holds b, since otherwise the checks after the deletion
        // would pass without showing anything.
        QCOMPARE(page->propertyEditor()->item.data(), b);
        page->scene()->deleteSelection();
        QVERIFY(!page->scene()->itemById(QStringLiteral("b")));
        QVERIFY(!page->propertyEditor()->item);
        QCOMPARE(page->aiPanel()->contextText(), QStringLiteral("上下文：全工程（未选中控件）"));
        QVERIFY(!page->copyAction()->isEnabled());
        // The starting state and the deletion: the selection changes before it recorded no history
        // entries.
        QCOMPARE(page->history().size(), 2);
    }

    // Two items or more all show the project form: a wider selection keeps the form it has.
    void aWiderSelectionKeepsTheProjectForm()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->scene()->selectIds({QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(!page->propertyEditor()->item);
        // The guarded pointer becomes null if the form is deleted. A rebuilt form therefore fails
        // the comparisons below even if it happens to get the same address.
        const QPointer<QWidget> form = page->propertyEditor()->form;
        page->scene()->itemById(QStringLiteral("c"))->setSelected(true);
        QCOMPARE(page->scene()->selectedCanvasItems().size(), 3);
        QCOMPARE(page->propertyEditor()->form, form.data());
        // An empty selection shows the project form as well, so going from three items to none
        // must not rebuild it either.
        page->scene()->clearSelection();
        QCOMPARE(page->propertyEditor()->form, form.data());
        // One item again: its own form.
        page->scene()->itemById(QStringLiteral("c"))->setSelected(true);
        QCOMPARE(page->propertyEditor()->item.data(), page->scene()->itemById(QStringLiteral("c")));
        QVERIFY(page->propertyEditor()->form != form.data());
    }

    // A click on a selected item keeps the whole selection, a click on an unselected item selects
    // that one alone, and a click on empty canvas changes nothing. The menu then follows the
    // resulting selection: with nothing selected only Paste is left.
    void canvasMenuSelectsByTheClickedItem_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("menu");
        const QStringList three{"复制", "粘贴", "删除"};
        QTest::newRow("on one of two selected") << QStringList{"a", "b"} << QPointF(50, 20) << QStringList{"a", "b"}
                                                << three;
        QTest::newRow("on an unselected item") << QStringList{"a", "b"} << QPointF(50, 120) << QStringList{"c"}
                                               << three;
        QTest::newRow("on empty canvas") << QStringList{"a", "b"} << QPointF(700, 500) << QStringList{"a", "b"}
                                         << three;
        QTest::newRow("on empty canvas, nothing selected")
            << QStringList{} << QPointF(700, 500) << QStringList{} << QStringList{"粘贴"};
    }
    void canvasMenuSelectsByTheClickedItem()
    {
        QFETCH(QStringList, before);
        QFETCH(QPointF, click);
        QFETCH(QStringList, after);
        QFETCH(QStringList, menu);
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // A fixed scale and centre make the scene points of the rows map to the same viewport
        // positions on each run.
        page->view()->resetTransform();
        page->view()->centerOn(600, 400);
        page->scene()->selectIds(before);
        const QPoint at = page->view()->mapFromScene(click);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, page->view()->viewport()->mapToGlobal(at));
        // The event is handled before sendEvent() returns, and the menu is examined after it. The
        // menu therefore has to open without blocking; one run in its own event loop would hang
        // the test here.
        QCoreApplication::sendEvent(page->view()->viewport(), &event);
        QStringList selected;
        for (const CanvasItem *item : page->scene()->selectedCanvasItems())
            selected << item->id();
        // The scene lists its selection in no fixed order, so the ids are sorted to match the
        // expected lists, which are in alphabetical order.
        selected.sort();
        QCOMPARE(selected, after);
        SableQt::RoundMenu *shown = openMenuOf(*page);
        QVERIFY(shown);
        QCOMPARE(textsOf(shown), menu);
        shown->close();
    }

    // Ctrl+Z in a text field belongs to the project, not to the field, and one press undoes one
    // step however long it is held. The two edits put the history at index 2, the first press
    // takes it to 1, and only a fresh press later takes it to 0.
    void ctrlZInATextFieldUndoesOneProjectStep()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
        setText(*page, QStringLiteral("a"), QStringLiteral("A2"));
        QVERIFY(activate(*page));
        QLineEdit *field = page->palette()->searchField();
        field->setFocus();
        // Typing gives the field an undo history of its own. If the field got the key its text
        // would change, so an unchanged "but" shows that it did not.
        QTest::keyClicks(field, QStringLiteral("but"));
        QCOMPARE(field->text(), QStringLiteral("but"));

        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page->history().index(), 1);
        QCOMPARE(textOf(*page, "a"), QStringLiteral("A1"));
        // The field's own undo never saw the key.
        QCOMPARE(field->text(), QStringLiteral("but"));

        // A held key repeats its press: the repeats are taken, nothing more is undone.
        for (int i = 0; i < 5; ++i) {
            // The last argument marks the event as an auto-repeat, as the platform does for a held
            // key.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QString(), true);
            QCoreApplication::sendEvent(field, &repeat);
        }
        QCOMPARE(page->history().index(), 1);
        QCOMPARE(field->text(), QStringLiteral("but"));

        // A repeat the platform did not flag: its press comes at the time of the release.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier);
        // The timestamps decide here. A press at 5000, the very time of the release, belongs to
        // the same hold and undoes nothing. The press at 5300 comes 300 ms after the release,
        // counts as a new one and moves the history from 1 to 0.
        release.setTimestamp(5000);
        QCoreApplication::sendEvent(field, &release);
        QKeyEvent unflagged(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        unflagged.setTimestamp(5000);
        QCoreApplication::sendEvent(field, &unflagged);
        QCOMPARE(page->history().index(), 1);
        QKeyEvent later(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        later.setTimestamp(5300);
        QCoreApplication::sendEvent(field, &later);
        QCOMPARE(page->history().index(), 0);
        QCOMPARE(field->text(), QStringLiteral("but"));
    }

    // Checks against a real X server what the previous test imitates with made-up events. The page
    // runs in a child process, which is driven by lines of text over its standard input and
    // output.
    void heldKeyOnARealServerUndoesOneStep()
    {
        designertest::PrivateXServer x;
        // Without the server, the child program or xdotool the test is skipped and not failed,
        // since they are a matter of the machine it runs on.
        if (const QString missing = designertest::missingForX(x, "studio_designer_page_child", "xdotool"); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QProcess child;
        // This points the child at the private X server, so that xdotool's keys reach it and not
        // the user's desktop.
        child.setProcessEnvironment(x.environment());
        child.start(vtltest::programPath("studio_designer_page_child"), {QStringLiteral("keys")});
        QCOMPARE(designertest::readLineFrom(child, 20000), QByteArray("ready 5"));
        // Three holds of a second each: the server repeats the key many times in each, and
        // the platform does not flag every repeat as one.
        for (int hold = 0; hold < 3; ++hold) {
            int code = -1;
            // One xdotool call makes the whole hold. The pause after the keys are up separates it
            // from the next hold, whose first press must count as a new one.
            x.run(QStringLiteral("xdotool"),
                  {"keydown", "ctrl", "keydown", "z", "sleep", "1.0", "keyup", "z", "keyup", "ctrl", "sleep", "0.2"},
                  &code);
            QCOMPARE(code, 0);
        }
        // Gives the child time to work through the last key events before it is asked for its
        // report.
        QTest::qWait(200);
        child.write("report\n");
        const QList<QByteArray> report = designertest::readLineFrom(child).split(' ');
        QCOMPARE(report.size(), 3);
        QVERIFY2(report.at(1).toInt() > 10, report.at(1).constData());
        // The child started at 5, and three holds of one step each leave 2. If repeats were undone
        // as well, the number would be lower.
        QCOMPARE(report.at(0), QByteArray("2"));
        QCOMPARE(report.at(2), QByteArray("abc"));
        child.write("quit\n");
        QVERIFY(child.waitForFinished(5000));
    }

    void bothRedoKeysRedo_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Ctrl+Y") << QKeySequence(Qt::CTRL | Qt::Key_Y);
        QTest::newRow("Ctrl+Shift+Z") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    }
    void bothRedoKeysRedo()
    {
        QFETCH(QKeySequence, keys);
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
        // Going back to entry 0 keeps the later entry, which is what Redo then has to bring back
        // at index 1.
        page->restoreHistory(0);
        QVERIFY(activate(*page));
        for (QWidget *focus : {static_cast<QWidget *>(page->palette()->searchField()),
                               static_cast<QWidget *>(page->view())}) {
            focus->setFocus();
            QCOMPARE(page->history().index(), 0);
            QTest::keySequence(focus, keys);
            QCOMPARE(page->history().index(), 1);
            QCOMPARE(textOf(*page, "a"), QStringLiteral("A1"));
            // Puts the step back to be redone, so that the second pass, with the focus in the
            // canvas view, starts from the same state as the first.
            page->restoreHistory(0);
        }
    }

    // The page leaves Ctrl+Z alone in two cases: the focus is inside a dialog, even one that the
    // page owns, or a modal window is open anywhere. In both, the field undoes its own typing and
    // the project history stays at index 1.
    void keysInsideADialogReachTheDialog()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
        QVERIFY(activate(*page));

        // A dialog of the page, not modal: Ctrl+Z is the field's own undo.
        auto *dialog = new QDialog(page.get());
        auto *edit = new QLineEdit(dialog);
        dialog->setLayout(new QVBoxLayout);
        dialog->layout()->addWidget(edit);
        QVERIFY(activate(*dialog));
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("xyz"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        // How many typed characters one undo of a line edit takes back is Qt's business, so the
        // test only asks that the text changed.
        QVERIFY(edit->text() != QStringLiteral("xyz"));
        QCOMPARE(page->history().index(), 1);
        delete dialog;

        // Any modal window open: a text field of the page keeps its own undo too.
        QVERIFY(activate(*page));
        QLineEdit *field = page->palette()->searchField();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("qq"));
        QWidget modal;
        // The modality must be set before show(), as it has no effect on a window that is already
        // visible.
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
        QCOMPARE(QApplication::activeModalWidget(), &modal);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        // While the modal window is open, Qt blocks ordinary input to the page's window, so the
        // event is sent straight to the field.
        QCoreApplication::sendEvent(field, &press);
        QVERIFY(field->text() != QStringLiteral("qq"));
        QCOMPARE(page->history().index(), 1);
        modal.close();
    }

    void theDataPageSavesWithCtrlS()
    {
        QTemporaryDir dir;
        Project project = projectWith(kLabels);
        auto page = pageWith(project);
        QVERIFY(page);
        // Saving once gives the project its file, so that the later Ctrl+S can write without
        // asking for a name. The edit after it is what the key has to save.
        QVERIFY(page->saveTo(dir.filePath(QStringLiteral("p.orvp"))));
        setText(*page, QStringLiteral("a"), QStringLiteral("changed"));
        QVERIFY(page->isModified());

        // The data page, in a window of its own like the floating workspace: it takes the
        // page's actions itself.
        ProjectDataPage data(page.get());
        auto *field = new QLineEdit(&data);
        // Holding the page's actions is what makes this window's keys the page's concern; the
        // window without them below is the counter-example.
        QVERIFY(data.actions().contains(page->saveAction()));
        QVERIFY(activate(data));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!page->isModified());
        QFile saved(dir.filePath(QStringLiteral("p.orvp")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("changed"));

        // Undo works there as well, once per press.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        // The undo reaches back past the save: the text goes from "changed" to the original "A".
        QCOMPARE(textOf(*page, "a"), QStringLiteral("A"));

        // Without the actions that window is none of the page's business.
        QWidget other;
        other.setLayout(new QVBoxLayout);
        auto *otherField = new QLineEdit(&other);
        other.layout()->addWidget(otherField);
        QVERIFY(activate(other));
        otherField->setFocus();
        // The undo above left a step that could be redone. An index that stays the same therefore
        // shows that the page ignored Ctrl+Y, and not merely that there was nothing to redo.
        const int index = page->history().index();
        QTest::keyClick(otherField, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(page->history().index(), index);
    }

    // Typing in one go is one undo step, but leaving the field ends that step. Typing "abc" gives
    // one entry, size 2; after the focus has been elsewhere, "d" must open another, size 3. Were
    // the merge key kept, "d" would join the first entry and the size would stay 2.
    void leavingATextFieldEndsTheMerge()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        // applyProperty() is given no item, so the edit's commits land on a only because a is
        // selected.
        page->scene()->itemById(QStringLiteral("a"))->setSelected(true);
        QVERIFY(activate(*page));
        QLineEdit *edit = committingEdit(*page, page->aiPanel());
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QCOMPARE(page->history().size(), 2);
        QCOMPARE(textOf(*page, "a"), QStringLiteral("abc"));

        page->palette()->searchField()->setFocus();
        QVERIFY(page->history().lastMergeKey().isEmpty());
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("d"));
        QCOMPARE(page->history().size(), 3);
        // Entry 1 must still hold "abc", which shows that the later "d" did not alter it.
        page->restoreHistory(1);
        QCOMPARE(textOf(*page, "a"), QStringLiteral("abc"));
    }

    // There is nothing to compare here: the test passes if handling the queued events does not
    // crash. The second window lives on and receives keys, so a page that still watched the
    // application's key events after its end would be called through it.
    void pageGoesWithKeyEventsQueued()
    {
        // Key events still queued when the page goes: the page must hear none of them.
        QWidget survivor;
        survivor.show();
        auto *page = new DesignerPage;
        page->show();
        // Posted events must be created with new, because the event queue takes ownership. This
        // one goes with its receiver, as Qt drops the events still queued for an object that is
        // destroyed.
        QCoreApplication::postEvent(page->palette()->searchField(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier));
        QCoreApplication::postEvent(&survivor, new QKeyEvent(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier));
        QCoreApplication::postEvent(&survivor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier));
        QCoreApplication::postEvent(&survivor, new QKeyEvent(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier));
        delete page;
        QCoreApplication::processEvents();

        // The same with a deferred deletion and a focus change after it.
        page = new DesignerPage;
        page->show();
        page->palette()->searchField()->setFocus();
        page->deleteLater();
        // deleteLater() waits for the event loop. Sending the deferred deletions by hand destroys
        // the page at this point, before the next key and the focus change.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::postEvent(&survivor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Y, Qt::ControlModifier));
        survivor.setFocus();
        QCoreApplication::processEvents();
    }

    // With nobody connected to the request signal, the page opens the project data in a window of
    // its own. It is created on the first request, used again for later ones and deleted with the
    // page.
    void workspaceRequestsWithoutListenerUseOneWindow()
    {
        auto page = std::make_unique<DesignerPage>();
        QVERIFY(!page->fallbackDataWindow());
        page->propertyEditor()->openProjectData();
        // The guarded pointer turns null when the window is deleted, which the last check relies
        // on.
        QPointer<ProjectDataPage> window = page->fallbackDataWindow();
        QVERIFY(window);
        QVERIFY(window->isWindow());
        QCOMPARE(window->windowTitle(), QStringLiteral("工程数据"));
        QCOMPARE(window->size(), QSize(1100, 700));
        QVERIFY(window->isVisible());
        // The window is a top-level one and still a child of the page, so deleting the page
        // deletes it too.
        QCOMPARE(window->parent(), page.get());
        page->propertyEditor()->openProjectData();
        QCOMPARE(page->fallbackDataWindow(), window.data());
        page.reset();
        QVERIFY(!window);
    }

    // The signal spy counts as a listener. The request must reach it with both arguments
    // unchanged, and the page must then not open its own window.
    void workspaceRequestsGoToTheListener()
    {
        DesignerPage page;
        QSignalSpy requests(&page, &DesignerPage::workspaceRequested);
        Q_EMIT page.propertyEditor()->workspaceRequested(QStringLiteral("frames"), QStringLiteral("t1"));
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).toString(), QStringLiteral("frames"));
        QCOMPARE(requests.at(0).at(1).toString(), QStringLiteral("t1"));
        QVERIFY(!page.fallbackDataWindow());
    }
};

// Supplies main() with a QApplication, which the widgets need. As the class with Q_OBJECT is
// defined in a .cpp file, its moc file has to be included after it.
QTEST_MAIN(TestDesignerPage)
#include "tst_designerpage.moc"
