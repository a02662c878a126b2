// The workspace host: the data page and its floating window, the workspace's tabs and
// pages, which project changes refresh which page, navigation between the pages and to the
// canvas, the undo merge key around moves, fields committed before save and undo, and a
// designer that is gone.
#include "kit/components/buttons/button.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/window/framelesswindow.h"
#include "studio/designer/pagetestkit.h"
#include "studio/logicpages/alarmspage.h"
#include "studio/logicpages/rulespage.h"
#include "studio/workspace/datapointspage.h"
#include "studio/templates/frametemplatelibrary.h"
#include "studio/workspace/projectdatapage.h"
#include "studio/workspace/modaltestkit.h"
#include "studio/workspace/projectlogicworkspace.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include "kit/kittest.h"

using namespace vtl;
using namespace pagetest;

namespace {

// Tests address these labels by id: "a" gets its text changed, "b" is selected on the canvas or
// changed second. They stand apart, since a ends at y 40 and b starts at y 60.
const QByteArray kWidgets = R"([
    {"id":"a","type":"Label","geometry":{"x":10,"y":10,"w":120,"h":30},"properties":{"text":"A"}},
    {"id":"b","type":"Label","geometry":{"x":10,"y":60,"w":120,"h":30},"properties":{"text":"B"}}
])";
// Fixture::edit() changes the first entry of points, so this array must hold at least one point.
// The rules start empty, and tests that need rules or alarms seed them.
const QByteArray kLogic = R"({"points":[{"name":"P","initialValue":1}],"rules":[]})";

// Finds the table by object name and gives null if no child carries that name. Callers dereference
// the result at once, so renaming the table in the page breaks them here.
QTableWidget *framesTable(ProjectLogicWorkspace *w)
{
    return w->framesPage()->findChild<QTableWidget *>(QStringLiteral("projectFrameTemplates"));
}

QString currentTab(ProjectLogicWorkspace *w)
{
    return w->tabs()->currentItem();
}

// Alarms and rules for the pages to select: a1, a9 and P; r and P.
void seedAlarmsAndRules(ProjectLogicWorkspace *w)
{
    // The id P is used for a point, an alarm and a rule name alike, so a navigation request for
    // "P" can be told apart only by its kind. The empty key makes the seeding a step of its own.
    w->edits().edit(
        [](Project &p) {
            // insert() replaces the whole array under the key, so alarms or rules that were there
            // before are gone afterwards.
            p.logic.insert("alarms", QJsonArray{QJsonObject{{"id", "a1"}}, QJsonObject{{"id", "a9"}},
                                                QJsonObject{{"id", "P"}}});
            // A rule's name differs from its id here. The tests ask for "r", and shownOn() answers
            // with the name, so a mix-up with "rule_r" would show.
            p.logic.insert("rules", QJsonArray{QJsonObject{{"name", "r"}, {"id", "rule_r"}},
                                               QJsonObject{{"name", "P"}, {"id", "rule_p"}}});
        },
        QString());
}

// What a tab's page shows of the last request: the selected point, the selected alarm or
// rule with an empty slot; the frame templates page still standing in records the request.
QStringList shownOn(ProjectLogicWorkspace *w, const QString &tab)
{
    if (tab == QLatin1String("points")) {
        // With several points selected, the first one stands for the selection.
        const QStringList selected = w->pointsPage()->selectedPointNames();
        return selected.isEmpty() ? QStringList() : QStringList{selected.first()};
    }
    if (tab == QLatin1String("frames")) {
        QTableWidget *frames = framesTable(w);
        // Without a current row, currentRow() is -1 and item() returns null, which the next line
        // turns into an empty list.
        const QTableWidgetItem *selected = frames->item(frames->currentRow(), 0);
        // The template's key is read from the user role, because the cell's text is the display
        // name: key "t1" shows as "T".
        return selected ? QStringList{selected->data(Qt::UserRole).toString()} : QStringList();
    }
    if (tab == QLatin1String("alarms")) {
        const QString id = w->alarmsPage()->currentAlarmId();
        // The empty second slot keeps the shape the data rows expect, so alarm a1 gives {"a1",
        // ""}. No selection gives an empty list, not a list of two empty strings.
        return id.isEmpty() ? QStringList() : QStringList{id, QString()};
    }
    const QJsonArray rules = w->rulesPage()->snapshot().logic.value("rules").toArray();
    // The rules page reports a handle, which has to be resolved against the rules of that page's
    // own snapshot. A negative index means that no rule is selected.
    const int index = ruleIndexOfHandle(rules, w->rulesPage()->selectedRuleHandle());
    return index < 0 ? QStringList() : QStringList{rules.at(index).toObject().value("name").toString(), QString()};
}

// A design page with the fixture project and a data page on it, in one main window.
struct Fixture
{
    Fixture()
    {
        main.resize(1300, 850);
        auto *layout = new QVBoxLayout(&main);
        page = pageWith(projectWith(kWidgets, kLogic));
        // The data page is a child of the main window and is deleted with it, while the design
        // page belongs to the unique_ptr.
        data = new ProjectDataPage(page.get(), &main);
        layout->addWidget(data);
        main.show();
    }

    ProjectLogicWorkspace *workspace() const { return data->workspace(); }

    void edit(const QString &key, const QString &unit)
    {
        // Edits that follow each other with the same key merge into one undo step; an empty key
        // makes a separate step.
        workspace()->edits().edit(
            [&](Project &p) {
                // Qt's JSON values are copies, so the point is taken out, changed and put back
                // level by level. Without replace() and the final insert() the project would keep
                // its old unit.
                QJsonArray points = p.logic.value("points").toArray();
                QJsonObject point = points.at(0).toObject();
                point.insert("unit", unit);
                points.replace(0, point);
                p.logic.insert("points", points);
            },
            key);
    }

    // Members are destroyed in reverse order, so the design page goes first and the main window,
    // with the data page in it, goes last. Teardown therefore also runs a data page whose designer
    // is already gone.
    QWidget main;
    std::unique_ptr<DesignerPage> page;
    ProjectDataPage *data = nullptr;
};

} // namespace

class TestProjectDataPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once ahead of the test functions, so both settings are in place before the
    // first fixture builds a widget.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void buildsTheWorkspace()
    {
        Fixture f;
        ProjectLogicWorkspace *w = f.workspace();
        QCOMPARE(w->objectName(), QStringLiteral("projectLogicWorkspace"));
        QCOMPARE(w->tabs()->objectName(), QStringLiteral("projectLogicTabs"));
        QCOMPARE(currentTab(w), QStringLiteral("points"));
        QCOMPARE(w->stack()->currentIndex(), 0);
        QCOMPARE(w->toggleButton()->objectName(), QStringLiteral("toggleProjectLogicWindow"));
        QCOMPARE(w->toggleButton()->text(), QStringLiteral("独立窗口打开"));
        QCOMPARE(w->tabs()->item(QStringLiteral("frames"))->text(), QStringLiteral("帧格式模板"));
        // Both placeholder buttons must exist although nothing has floated yet, so the placeholder
        // is built together with the page.
        QVERIFY(f.data->findChild<QPushButton *>(QStringLiteral("showProjectLogicWindow")));
        QVERIFY(f.data->findChild<QPushButton *>(QStringLiteral("dockProjectLogicWindow")));
        // The comparison is by pointer: the page carries the designer's own action objects, not
        // new actions with the same text.
        QVERIFY(f.data->actions().contains(f.page->saveAction()));
        QVERIFY(f.data->actions().contains(f.page->undoAction()));
        // Every page is filled at construction.
        QCOMPARE(w->pointsPage()->snapshot().logic, f.page->currentProject().logic);
        QCOMPARE(w->alarmsPage()->snapshot().widgets, f.page->currentProject().widgets);
        QCOMPARE(w->rulesPage()->snapshot().widgets, f.page->currentProject().widgets);
        QCOMPARE(framesTable(w)->rowCount(), int(f.page->currentProject().frameTemplates.size()));

        // The tab row switches the stack; an unknown key leaves it.
        w->tabs()->setCurrentItem(QStringLiteral("rules"));
        // The tab row and the stack are separate widgets, so the test changes one and reads the
        // other.
        QCOMPARE(w->stack()->currentWidget(), w->rulesPage());
        w->tabs()->setCurrentItem(QStringLiteral("nope"));
        QCOMPARE(w->stack()->currentWidget(), w->rulesPage());
    }

    void floatsOnceAndDocksBackAsItWas()
    {
        Fixture f;
        ProjectLogicWorkspace *w = f.workspace();
        // State a page holds: a typed filter, a selection and a scroll position.
        auto *filter = new QLineEdit(w->alarmsPage());
        auto *list = new QListWidget(w->alarmsPage());
        for (int i = 0; i < 200; ++i)
            list->addItem(QStringLiteral("row %1").arg(i));
        w->alarmsPage()->layout()->addWidget(filter);
        w->alarmsPage()->layout()->addWidget(list);
        // An empty item just switches the tab. The alarms page has to be on show and laid out
        // before the list's scroll bar has a range to move in, hence the event processing that
        // follows.
        w->showItem(QStringLiteral("alarms"), QString());
        QCoreApplication::processEvents();
        filter->setText(QStringLiteral("temp"));
        list->setCurrentRow(150);
        // This comes after setCurrentRow(), which scrolls a visible list to the new row and would
        // overwrite the position.
        list->verticalScrollBar()->setValue(120);
        // The value is read back because setValue() clamps to the range, so it may differ from
        // 120.
        const int scroll = list->verticalScrollBar()->value();
        // A position of 0 would make the later comparison pass even if the move had reset the
        // list.
        QVERIFY(scroll > 0);
        const QImage docked = kittest::grabOf(*f.data);

        QSignalSpy design(f.data, &ProjectDataPage::showDesignRequested);
        QSignalSpy shown(f.data, &ProjectDataPage::showDataRequested);
        f.data->floatLogicWindow();
        // The second call must open no further window and send no further request, so the count
        // below stays at 1.
        f.data->floatLogicWindow();
        QCOMPARE(design.count(), 1);
        // The windows are searched among the top-level widgets, because floatingWindow() returns a
        // single pointer and could not reveal a second one. The cast is unchecked and relies on
        // the object name.
        const QList<SableQt::SableWidget *> windows = [] {
            QList<SableQt::SableWidget *> out;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->objectName() == QLatin1String("projectLogicFloatingWindow"))
                    out << static_cast<SableQt::SableWidget *>(top);
            }
            return out;
        }();
        QCOMPARE(windows.size(), 1);
        // The QPointer turns null when the window is destroyed, which is how the test later sees
        // that docking deleted it.
        QPointer<SableQt::SableWidget> window = windows.first();
        QCOMPARE(f.data->floatingWindow(), window.data());
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("工程数据"));
        QVERIFY(window->width() >= 1060 && window->height() >= 660);
        QVERIFY(window->actions().contains(f.page->saveAction()));
        // The same workspace object is moved into the window, not rebuilt. That is why its tab,
        // filter, selection and scroll position can survive the trip.
        QVERIFY(window->isAncestorOf(w));
        QCOMPARE(w->toggleButton()->text(), QStringLiteral("收回主窗口"));
        // The workspace has an object name and the placeholder has none, so an empty name means
        // the placeholder is in front.
        QCOMPARE(static_cast<QStackedLayout *>(f.data->layout())->currentWidget()->objectName(), QString());
        // The page shows the placeholder instead of the workspace.
        QVERIFY(kittest::grabOf(*f.data) != docked);

        // Docking by closing the window; the main window was minimised meanwhile.
        f.main.showMinimized();
        window->close();
        // After a close by the user the window may be deleted later from the event loop, so the
        // test waits for it. dockLogicWindow() is held to a stricter rule: there the window must
        // be gone on return.
        QTRY_VERIFY(!window);
        QCOMPARE(shown.count(), 1);
        QVERIFY(!f.main.isMinimized());
        QVERIFY(f.data->isAncestorOf(w));
        QCOMPARE(static_cast<QStackedLayout *>(f.data->layout())->currentWidget(), w);
        QCOMPARE(w->toggleButton()->text(), QStringLiteral("独立窗口打开"));
        QCOMPARE(currentTab(w), QStringLiteral("alarms"));
        QCOMPARE(filter->text(), QStringLiteral("temp"));
        QCOMPARE(list->currentRow(), 150);
        QCOMPARE(list->verticalScrollBar()->value(), scroll);
    }

    void theButtonsFloatAndDock()
    {
        Fixture f;
        ProjectLogicWorkspace *w = f.workspace();
        // The same button works in both directions: it floats a docked workspace and docks a
        // floating one.
        w->toggleButton()->click();
        QPointer<SableQt::SableWidget> window = f.data->floatingWindow();
        QVERIFY(window);
        // Minimised, the placeholder's button brings it back.
        window->showMinimized();
        f.data->findChild<QPushButton *>(QStringLiteral("showProjectLogicWindow"))->click();
        QVERIFY(!window->isMinimized() && window->isVisible());
        f.data->findChild<QPushButton *>(QStringLiteral("dockProjectLogicWindow"))->click();
        QTRY_VERIFY(!window);
        // Docking deleted the first window, so this click has to create a new one and the pointer
        // is fetched again.
        w->toggleButton()->click();
        window = f.data->floatingWindow();
        QVERIFY(window);
        w->toggleButton()->click();
        QTRY_VERIFY(!window);
        QVERIFY(f.data->isAncestorOf(w));
    }

    void dockingAtShutdownDeletesTheWindowQuietly()
    {
        Fixture f;
        f.data->floatLogicWindow();
        QPointer<SableQt::SableWidget> window = f.data->floatingWindow();
        QSignalSpy shown(f.data, &ProjectDataPage::showDataRequested);
        // Unlike closing the window, this call deletes it before returning and sends no
        // showDataRequested, so the main window is not asked to change its page.
        f.data->dockLogicWindow();
        QVERIFY(!window);
        QCOMPARE(shown.count(), 0);
        QVERIFY(f.data->isAncestorOf(f.workspace()));
        // isVisibleTo() asks whether the workspace would show along with the data page, so it also
        // catches a workspace that came back but stayed hidden.
        QVERIFY(f.workspace()->isVisibleTo(f.data));
        QCOMPARE(f.workspace()->toggleButton()->text(), QStringLiteral("独立窗口打开"));
        // Nothing floats any more, and a repeated call must simply return.
        f.data->dockLogicWindow();

        // A page destroyed while floating takes its window along.
        auto *other = new ProjectDataPage(f.page.get());
        other->floatLogicWindow();
        window = other->floatingWindow();
        QVERIFY(window);
        delete other;
        QVERIFY(!window);

        // A page that goes with its main window while floating.
        auto *host = new QWidget;
        // Here the page is destroyed as a child of its host and not by a direct delete. The
        // floating window is top-level, yet it must go in the same call.
        auto *inside = new ProjectDataPage(f.page.get(), host);
        host->show();
        inside->floatLogicWindow();
        window = inside->floatingWindow();
        QVERIFY(window);
        delete host;
        QVERIFY(!window);
    }

    void anEditAfterAMoveStartsANewStep()
    {
        Fixture f;
        const int start = f.page->history().size();
        // Counting from start: "a" adds one step and "ab" merges into it. After floating, "abc"
        // adds a second and "abcd" merges. After docking, "abcde" adds a third. The key is the
        // same throughout, so only the moves can split the steps.
        f.edit(QStringLiteral("point/P/unit"), QStringLiteral("a"));
        f.edit(QStringLiteral("point/P/unit"), QStringLiteral("ab"));
        QCOMPARE(f.page->history().size(), start + 1);
        f.data->floatLogicWindow();
        f.edit(QStringLiteral("point/P/unit"), QStringLiteral("abc"));
        QCOMPARE(f.page->history().size(), start + 2);
        f.edit(QStringLiteral("point/P/unit"), QStringLiteral("abcd"));
        QCOMPARE(f.page->history().size(), start + 2);
        // The test does not wait after close(), so the merge has to be broken by the time the call
        // returns, even if the window is deleted later.
        f.data->floatingWindow()->close();
        f.edit(QStringLiteral("point/P/unit"), QStringLiteral("abcde"));
        QCOMPARE(f.page->history().size(), start + 3);
    }

    void saveAndUndoCommitAFocusedNameField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("committed");
        QTest::newRow("point name") << "pointName" << true;
        QTest::newRow("alarm id") << "alarmId" << true;
        QTest::newRow("point group") << "pointGroup" << true;
        // This field is also a focused line edit on the same page. Undo must leave it alone, so
        // the object name decides.
        QTest::newRow("another field") << "pointUnit" << false;
    }
    void saveAndUndoCommitAFocusedNameField()
    {
        QFETCH(QString, name);
        QFETCH(bool, committed);
        Fixture f;
        auto *field = new QLineEdit(f.workspace()->pointsPage());
        field->setObjectName(name);
        f.workspace()->pointsPage()->layout()->addWidget(field);
        field->show();
        // Focus can be given only in a window that is shown and active, and the case means nothing
        // unless the field really holds the focus when undo is triggered.
        QVERIFY(QTest::qWaitForWindowExposed(&f.main));
        QApplication::setActiveWindow(&f.main);
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // The pending rename, as the page commits it: one edit of its own.
        QStringList order;
        connect(field, &QLineEdit::editingFinished, field, [&] {
            // editingFinished also fires when the field loses its focus, which can happen after
            // the design page is gone.
            if (!f.page)
                return;
            order << QStringLiteral("commit");
            // The empty key keeps this edit from merging with "before", so undo takes back the
            // typed value alone.
            f.edit(QString(), QStringLiteral("typed"));
        });
        connect(f.page.get(), &DesignerPage::projectRevised, field, [&] { order << QStringLiteral("revised"); });
        // This gives undo a step to take back when the field is not committed. The order list is
        // cleared afterwards so that this edit's own "revised" entry does not count.
        f.edit(QString(), QStringLiteral("before"));
        order.clear();
        const int steps = f.page->history().size();
        f.page->undoAction()->trigger();
        if (committed) {
            // The field's edit was made and is the step that undo took back.
            QVERIFY(!order.isEmpty());
            // The commit has to come before any revision; undoing first would revert "before" and
            // then put the typed text on top.
            QCOMPARE(order.first(), QStringLiteral("commit"));
            QCOMPARE(f.page->history().size(), steps + 1);
            // If steps is 2, the commit makes 3 entries with the current one at index 2, and undo
            // moves back to index 1. The size stays 3 because the undone step is kept for redo.
            QCOMPARE(f.page->history().index(), steps - 1);
        } else {
            QVERIFY(!order.contains(QStringLiteral("commit")));
        }
        // The field loses its focus when the fixture goes; that commit is none of ours.
        delete field;
    }

    void refreshesOnlyWhatChanged()
    {
        Fixture f;
        ProjectLogicWorkspace *w = f.workspace();
        // Widgets are compared as compact JSON text, which covers ids, geometry and properties in
        // one comparison.
        const auto texts = [](const Project &p) {
            return QJsonDocument(p.widgets).toJson(QJsonDocument::Compact);
        };

        // A canvas-only change of a widget's properties: points, alarms and rules, not frames.
        setText(*f.page, QStringLiteral("a"), QStringLiteral("changed"));
        const QByteArray now = texts(f.page->currentProject());
        QCOMPARE(texts(w->pointsPage()->snapshot()), now);
        QCOMPARE(texts(w->alarmsPage()->snapshot()), now);
        QCOMPARE(texts(w->rulesPage()->snapshot()), now);

        // Frame templates reload the library; a stale row text shows what is not reloaded.
        QTableWidget *frames = framesTable(w);
        w->edits().edit([](Project &p) { p.frameTemplates.insert("t1", QJsonObject{{"name", "T"}}); }, QString());
        QCOMPARE(frames->item(0, 0)->text(), QStringLiteral("T"));
        // This alters the table cell and not the project. A reload would write "T" back, so
        // "stale" surviving proves that the table was left alone.
        frames->item(0, 0)->setText(QStringLiteral("stale"));
        setText(*f.page, QStringLiteral("b"), QStringLiteral("changed too"));
        QCOMPARE(frames->item(0, 0)->text(), QStringLiteral("stale"));

        // A change of the canvas size alone refreshes nothing.
        Project resized = f.page->currentProject();
        resized.canvasWidth += 200;
        // The application name changes together with the width, so neither of the two may cause a
        // refresh.
        resized.appName = QStringLiteral("renamed");
        QVERIFY(f.page->loadProject(resized));
        // The snapshots must still hold the old width, which is 200 less. Equality would mean that
        // the page had been refreshed.
        QVERIFY(w->pointsPage()->snapshot().canvasWidth != resized.canvasWidth);
        QVERIFY(w->alarmsPage()->snapshot().canvasWidth != resized.canvasWidth);
        QVERIFY(w->rulesPage()->snapshot().canvasWidth != resized.canvasWidth);
        QCOMPARE(frames->item(0, 0)->text(), QStringLiteral("stale"));

        // A rule change refreshes the rules page, and the review pages with it.
        w->edits().edit([](Project &p) { p.logic.insert("rules", QJsonArray{QJsonObject{{"name", "r"}}}); }, QString());
        QCOMPARE(w->rulesPage()->snapshot().logic.value("rules").toArray().size(), 1);
        // The points page must receive the new rule too, although its points did not change.
        QCOMPARE(w->pointsPage()->snapshot().logic.value("rules").toArray().size(), 1);
        QCOMPARE(frames->item(0, 0)->text(), QStringLiteral("stale"));
    }

    // A workspace nobody sees reviews nothing after a change; it catches up when it is shown,
    // or when one of its pages is asked for.
    void aHiddenWorkspaceRefreshesWhenShown()
    {
        Fixture f;
        ProjectLogicWorkspace *w = f.workspace();
        // The page is found as a child because asking the workspace through pointsPage() would
        // itself trigger the pending refresh and spoil the check for old data.
        auto *points = w->findChild<DataPointsPage *>();
        QVERIFY(points);
        const auto texts = [](const Project &p) { return QJsonDocument(p.widgets).toJson(QJsonDocument::Compact); };

        f.data->hide();
        setText(*f.page, QStringLiteral("a"), QStringLiteral("changed while hidden"));
        QVERIFY(w->refreshPending());
        const QByteArray now = texts(f.page->currentProject());
        // The change must not have reached the page yet; otherwise the refresh on show would prove
        // nothing.
        QVERIFY(texts(points->snapshot()) != now);
        f.data->show();
        // No event loop runs between show() and this check, so the catch-up has to happen while
        // the workspace is being shown.
        QVERIFY(!w->refreshPending());
        QCOMPARE(texts(points->snapshot()), now);
        QCOMPARE(texts(w->alarmsPage()->snapshot()), now);

        f.data->hide();
        setText(*f.page, QStringLiteral("b"), QStringLiteral("asked for"));
        // Calling rulesPage() is the trigger here. The points page is then read through the
        // earlier pointer, which shows that asking for one page brings the others up to date as
        // well.
        QCOMPARE(texts(w->rulesPage()->snapshot()), texts(f.page->currentProject()));
        QCOMPARE(texts(points->snapshot()), texts(f.page->currentProject()));
        QVERIFY(!w->refreshPending());
    }

    void showsItemsOnTheirTabs_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("request");
        QTest::newRow("a point") << "points" << "P" << "points" << QStringList{"P"};
        QTest::newRow("an alarm") << "alarms" << "a1" << "alarms" << QStringList{"a1", ""};
        QTest::newRow("a rule") << "rules" << "r" << "rules" << QStringList{"r", ""};
        QTest::newRow("a template (the library selects it)") << "frames" << "t1" << "frames" << QStringList{"t1"};
        // Alarms are seeded in this case too, so an empty result means that no alarm is selected
        // when none is named.
        QTest::newRow("a tab alone") << "alarms" << "" << "alarms" << QStringList{};
        // Without a tab the item is ignored: the workspace stays on points and P is not selected.
        // The request to show the data page is still sent once.
        QTest::newRow("no tab") << "" << "P" << "points" << QStringList{};
    }
    void showsItemsOnTheirTabs()
    {
        QFETCH(QString, tab);
        QFETCH(QString, item);
        QFETCH(QString, current);
        QFETCH(QStringList, request);
        Fixture f;
        ProjectLogicWorkspace *w = f.workspace();
        seedAlarmsAndRules(w);
        // The template must exist before the request, or the library would have no row to select.
        w->edits().edit([](Project &p) { p.frameTemplates.insert("t1", QJsonObject{{"name", "T"}}); }, QString());
        QSignalSpy shown(f.data, &ProjectDataPage::showDataRequested);
        f.data->showLogic(tab, item);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(currentTab(w), current);
        // The stack is checked against this map as well as the tab row, so a tab that moves
        // without its page is noticed.
        const QHash<QString, QWidget *> pages{{"points", w->pointsPage()},
                                              {"alarms", w->alarmsPage()},
                                              {"frames", w->framesPage()},
                                              {"rules", w->rulesPage()}};
        QCOMPARE(shownOn(w, current), request);
        QCOMPARE(w->stack()->currentWidget(), pages.value(current));
    }

    void showLogicRaisesTheFloatingWindow()
    {
        Fixture f;
        f.data->floatLogicWindow();
        SableQt::SableWidget *window = f.data->floatingWindow();
        window->showMinimized();
        QSignalSpy shown(f.data, &ProjectDataPage::showDataRequested);
        // This fixture has no rule named "r". The tab must still change and the window must still
        // come up.
        f.data->showLogic(QStringLiteral("rules"), QStringLiteral("r"));
        // The workspace is in its own window, so the main window is not asked to bring up the data
        // page.
        QCOMPARE(shown.count(), 0);
        QVERIFY(!window->isMinimized() && window->isVisible());
        QCOMPARE(currentTab(f.workspace()), QStringLiteral("rules"));
        // The main window goes while the workspace floats and the designer has gone first.
        QPointer<SableQt::SableWidget> guard = window;
        // The designer is destroyed before the data page, so the page's destructor has to clean up
        // its window without it. Deleting the page also takes it out of the main window's
        // children, so it is not deleted twice.
        f.page.reset();
        delete f.data;
        QVERIFY(!guard);
    }

    void navigatesToPagesAndTheCanvas_data()
    {
        // The kind travels through the table as an int and is cast back when the signal is
        // emitted.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("data point") << int(ProjectIssue::DataPoint) << "points" << QStringList{"P"};
        QTest::newRow("alarm") << int(ProjectIssue::Alarm) << "alarms" << QStringList{"P", ""};
        QTest::newRow("rule") << int(ProjectIssue::Rule) << "rules" << QStringList{"P", ""};
    }
    void navigatesToPagesAndTheCanvas()
    {
        QFETCH(int, kind);
        QFETCH(QString, tab);
        QFETCH(QStringList, shown);
        Fixture f;
        ProjectLogicWorkspace *w = f.workspace();
        seedAlarmsAndRules(w);
        // The start is a tab that no row expects. From the default points tab, the data point row
        // would pass even if navigation did nothing.
        w->tabs()->setCurrentItem(QStringLiteral("frames"));
        const auto navigate = [&] {
            // Emitting the page's signal from outside runs the workspace's real connections
            // without needing an issue list to click on.
            Q_EMIT w->pointsPage()->navigate(ProjectOwnerKind(kind), QStringLiteral("P"), QStringLiteral("binding.key"));
        };
        if (tab == QLatin1String("rules")) {
            // A rule issue opens the rule in its dialog.
            QVERIFY(modaltest::withDialog(
                QStringLiteral("automationRuleDialog"), [](QDialog *dialog) { dialog->reject(); }, navigate));
        } else {
            navigate();
        }
        QCOMPARE(currentTab(w), tab);
        QCOMPARE(shownOn(w, tab), shown);
    }

    void navigatesToAWidgetOnTheCanvas()
    {
        Fixture f;
        ProjectLogicWorkspace *w = f.workspace();
        QSignalSpy design(f.data, &ProjectDataPage::showDesignRequested);
        QSignalSpy canvas(w, &ProjectLogicWorkspace::canvasRequested);
        // One request must have two effects: the workspace passes the id on to the canvas, and the
        // data page asks for the design view, once each.
        Q_EMIT w->pointsPage()->navigate(ProjectIssue::Widget, QStringLiteral("b"), QString());
        QCOMPARE(canvas.count(), 1);
        QCOMPARE(design.count(), 1);
        QCOMPARE(f.page->scene()->selectedCanvasItems().size(), 1);
        QCOMPARE(f.page->scene()->selectedCanvasItems().first()->id(), QStringLiteral("b"));
        // Requests of the pages reach the tabs.
        seedAlarmsAndRules(w);
        // The alarm a9 is not the first in the list, so a page that merely selects its first entry
        // would fail.
        Q_EMIT w->pointsPage()->workspaceRequested(QStringLiteral("alarms"), QStringLiteral("a9"));
        QCOMPARE(w->alarmsPage()->currentAlarmId(), QStringLiteral("a9"));
        Q_EMIT w->alarmsPage()->pointRequested(QStringLiteral("P"));
        QCOMPARE(currentTab(w), QStringLiteral("points"));
        QCOMPARE(w->pointsPage()->selectedPointNames(), QStringList{"P"});
    }

    void withoutTheDesignerNothingEdits()
    {
        Fixture f;
        ProjectLogicWorkspace *w = f.workspace();
        f.page.reset();
        // The edits object is taken after the designer is gone. It must still be usable: reading
        // gives an empty project, and editing does not call the function it is given.
        const ProjectEdits edits = w->edits();
        QCOMPARE(edits.current().logic, QJsonObject());
        bool ran = false;
        edits.edit([&](Project &) { ran = true; }, QString());
        QVERIFY(!ran);
        f.data->floatLogicWindow();
        // Floating is refused without a designer, so no window may appear.
        QVERIFY(!f.data->floatingWindow());
        QSignalSpy design(f.data, &ProjectDataPage::showDesignRequested);
        Q_EMIT w->canvasRequested(QStringLiteral("a"));
        QCOMPARE(design.count(), 0);
        // A refresh now has no project to read, so it must empty the pages and not leave the last
        // known data in them.
        w->refresh();
        QCOMPARE(w->pointsPage()->snapshot().logic, QJsonObject());

        // Built without one at all.
        ProjectDataPage alone(nullptr);
        // The save and undo actions come from the designer. Without one, no null pointer may end
        // up in the action list.
        QVERIFY(!alone.actions().contains(nullptr));
        alone.floatLogicWindow();
        QVERIFY(!alone.floatingWindow());
        QCOMPARE(alone.workspace()->edits().current().widgets, QJsonArray());
    }

    // Save and undo reach the designer from inside the floating window.
    void theShortcutsWorkInTheFloatingWindow()
    {
        Fixture f;
        f.data->floatLogicWindow();
        SableQt::SableWidget *window = f.data->floatingWindow();
        auto *field = new QLineEdit(f.workspace()->pointsPage());
        f.workspace()->pointsPage()->layout()->addWidget(field);
        field->show();
        // This makes one known step for the shortcut to take back, and the index is read after it.
        f.edit(QString(), QStringLiteral("x"));
        const int index = f.page->history().index();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        // Shortcuts go by the active window, so the key press must wait until the floating window
        // is active, not the main one.
        QVERIFY(QTest::qWaitForWindowActive(window));
        field->setFocus();
        // The focused line edit has an undo of its own on this key, yet the project step is what
        // must be undone. The field has no object name, so no commit adds a step and the index
        // drops by exactly one.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.page->history().index(), index - 1);
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included after
// it; without that line the test would not link.
QTEST_MAIN(TestProjectDataPage)
#include "tst_projectdatapage.moc"
