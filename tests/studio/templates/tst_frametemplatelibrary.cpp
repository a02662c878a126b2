// The frame template library on a designer's project (one undo step per change, changes
// made meanwhile kept), what may be deleted, reloads; the edit entry points with a scripted
// receive format editor: names, formats, the group check and the review; the library dialog.
#include "gui/appdialog.h"
#include "kit/components/basic/label.h"
#include "studio/designer/pagetestkit.h"
#include "studio/templates/frametemplatelibrary.h"
#include "studio/templates/templateedits.h"
#include "studio/workspace/modaltestkit.h"
#include "tests/studio/templates/templatefixtures.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <clocale>

#include "kit/kittest.h"

using namespace vtl;
using namespace templatetest;

namespace {

// The library on a designer page, as the workspace shows it.
struct Library
{
    // The library reaches the project through the two functions in edits alone, and both go to the
    // page. They capture this, so a Library has to stay where it was built; its QWidget member
    // already rules out copying.
    explicit Library(const Project &project, const LinkParser::Format &format = {"hex", {}})
    {
        // The page comes first because both edit functions dereference it, and the library is
        // built from them a few lines below.
        page = pagetest::pageWith(project);
        edits.current = [this] { return page->currentProject(); };
        // Changes pass through updateProject with their key, so they land in the page's history,
        // where steps() can count them.
        edits.edit = [this](const ProjectEdits::EditFunction &fn, const QString &key) { page->updateProject(fn, key); };
        // A real size, and the show() below, give the table a laid-out viewport; the double click
        // test aims at cell rectangles inside it.
        window.resize(700, 500);
        library = createFrameTemplateLibrary(edits, &window, format);
        library->resize(700, 500);
        window.show();
        // Found by object name: renaming the table in the library makes this null, and the helpers
        // below all use it.
        table = library->findChild<QTableWidget *>("projectFrameTemplates");
    }

    // One string per row in display order, "id=name|format", for example "2=Alpha|HEX". The id
    // sits in the first column's user data, so the comparison covers order, identity and both
    // visible texts at once.
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->item(r, 0)->data(Qt::UserRole).toString() + "=" + table->item(r, 0)->text() + "|"
                       + table->item(r, 1)->text();
        return out;
    }
    // Empty when nothing is selected: currentRow() is then -1 and item() gives null for it.
    QString currentId() const
    {
        const QTableWidgetItem *item = table->item(table->currentRow(), 0);
        return item ? item->data(Qt::UserRole).toString() : QString();
    }
    // Selects by id because row numbers shift with the sort by name. An id that is not listed
    // leaves the selection as it was.
    void select(const QString &id)
    {
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, 0)->data(Qt::UserRole).toString() == id)
                table->selectRow(r);
        }
    }
    // QPushButton::click() does nothing on a disabled button, so a test that expects an effect has
    // to select a row first where the button needs one.
    void click(const char *name) { modaltest::child<QPushButton>(library, name)->click(); }
    bool enabled(const char *name) { return modaltest::child<QPushButton>(library, name)->isEnabled(); }
    // Looks the label up by type, not by name; a second CaptionLabel inside the library could make
    // this return another text.
    QString hint() const { return library->findChild<SableQt::CaptionLabel *>()->text(); }
    // Tests compare this before and after an action; the difference is the number of undo steps it
    // recorded. The entry at steps() - 1 is the latest recorded state.
    int steps() const { return page->history().size(); }

    QWidget window;
    std::unique_ptr<DesignerPage> page;
    ProjectEdits edits;
    FrameTemplateLibrary *library = nullptr;
    QTableWidget *table = nullptr;
};

// Ids and names run in opposite order, id 1 being Beta and id 2 Alpha, so a list sorted by id
// cannot pass for one sorted by name.
const QJsonObject kAB{{"1", lineTemplate("Beta")}, {"2", hexTemplate("Alpha", "AA01", {})}};

} // namespace

// Each test builds its own project, so none depends on what another left behind. A slot ending in
// _data supplies the rows for the slot of the same name, which then runs once per row.
class TestFrameTemplateLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once, before the first test.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        // QTEST_MAIN has already built the application here, so this replaces the C locale that
        // start-up chose. If the system lacks C.UTF-8, setlocale changes nothing.
        std::setlocale(LC_ALL, "C.UTF-8");
    }

    void listsByName()
    {
        // With no rows there can be no selection, so the two buttons that act on a template must
        // be off while adding stays possible.
        Library empty(Project{});
        QCOMPARE(empty.table->rowCount(), 0);
        QVERIFY(!empty.enabled("editProjectFrameTemplate"));
        QVERIFY(!empty.enabled("removeProjectFrameTemplate"));
        QCOMPARE(empty.hint(), QString());
        QCOMPARE(modaltest::child<QPushButton>(empty.library, "addProjectFrameTemplate")->text(), "新建模板…");

        Library l(project("[]", kAB));
        QCOMPARE(l.rows(), (QStringList{"2=Alpha|HEX", "1=Beta|文本 / JSON"}));
        // Opening the library selects nothing by itself; editing and deleting become available
        // with the selection below.
        QCOMPARE(l.currentId(), QString());
        l.select("1");
        QVERIFY(l.enabled("editProjectFrameTemplate"));
        QVERIFY(l.enabled("removeProjectFrameTemplate"));
    }

    // Covers the three kinds of argument to reload(): a listed id selects it, an empty string
    // keeps the current template, and an unknown id clears the selection.
    void reloadSelectsOrKeeps()
    {
        Library l(project("[]", kAB));
        l.library->reload("2");
        QCOMPARE(l.currentId(), QStringLiteral("2"));
        // A rename re-sorts the list; the current template stays current.
        l.page->updateProject([](Project &p) { p.frameTemplates.insert("2", lineTemplate("Zeta")); }, QString());
        // Template 2 was in row 0 as Alpha and moves to row 1 as Zeta. Restoring the row number
        // instead of the id would leave template 1 current.
        l.library->reload(QString());
        QCOMPARE(l.rows(), (QStringList{"1=Beta|文本 / JSON", "2=Zeta|文本 / JSON"}));
        QCOMPARE(l.currentId(), QStringLiteral("2"));
        // Unlike the empty string, an id that is not in the list drops the selection, and the edit
        // button follows.
        l.library->reload("missing");
        QCOMPARE(l.currentId(), QString());
        QVERIFY(!l.enabled("editProjectFrameTemplate"));
    }

    void newTemplateIsOneUndoStep()
    {
        Library l(project("[]", kAB));
        const int before = l.steps();
        // The fake is not passed to the library; while it exists it answers in place of the real
        // editor and records each call. This one saves at once under the suggested name, so the
        // click below returns with the template already stored.
        FakeReceiveEditor editor([](const FakeReceiveEditor::Call &call, QWidget *) {
            return std::optional<ReceiveFrameEdit>(savedAs(call.options.templateName, call.format));
        });
        l.click("addProjectFrameTemplate");
        QCOMPARE(editor.calls.size(), 1);
        QCOMPARE(editor.calls.at(0).note, QStringLiteral("引用此模板的接收和发送共用这份定义。"));
        // Neither Alpha nor Beta uses the numbered default name, so counting starts at 1.
        QCOMPARE(editor.calls.at(0).options.templateName, QStringLiteral("帧模板 1"));
        // Nothing can refer to a template that does not exist yet, so there is no group to check
        // and no effect on other settings to review: both functions stay unset.
        QVERIFY(!editor.calls.at(0).options.existingTemplate);
        QVERIFY(!editor.calls.at(0).options.check);
        QVERIFY(!editor.calls.at(0).options.review);

        const QJsonObject templates = l.page->currentProject().frameTemplates;
        QCOMPARE(templates.size(), 3);
        // The new template becomes the current one, which is how the test learns its generated id.
        const QString id = l.currentId();
        // A UUID in lower case without braces, 36 characters; the anchors reject any extra text
        // around it.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(id).hasMatch());
        // The whole object is compared, so a stray key would fail too: the editor returned no
        // sample, and none may be stored, not even an empty one.
        QCOMPARE(templates.value(id).toObject(), (QJsonObject{{"name", "帧模板 1"}, {"parser", "hex"}, {"parserConfig", QJsonObject()}}));
        QCOMPARE(l.steps(), before + 1);
    }

    // An editor that returns no value means cancel. Both entry points must then leave project,
    // history and selection alone.
    void cancelRecordsNothing()
    {
        Library l(project("[]", kAB));
        // The selection must also survive the cancelled add: if it were lost, the edit button
        // would be disabled, its click would do nothing and the editor would be called once
        // instead of twice.
        l.select("2");
        const int before = l.steps();
        const Project project = l.page->currentProject();
        FakeReceiveEditor editor([](const FakeReceiveEditor::Call &, QWidget *) { return std::optional<ReceiveFrameEdit>(); });
        l.click("addProjectFrameTemplate");
        l.click("editProjectFrameTemplate");
        QCOMPARE(editor.calls.size(), 2);
        QCOMPARE(l.page->currentProject().frameTemplates, project.frameTemplates);
        QCOMPARE(l.steps(), before);
        QCOMPARE(l.currentId(), QStringLiteral("2"));
    }

    void changesMadeMeanwhileSurvive()
    {
        // Starts with one point and no templates, so the counts at the end show exactly which
        // changes arrived.
        Library l(pagetest::projectWith(pagetest::kLabels, R"({"points":[{"name":"P"}]})"));
        // The script changes the page while the library is still waiting for the editor's answer,
        // hence the capture of l, which has to be declared before the fake.
        FakeReceiveEditor editor([&l](const FakeReceiveEditor::Call &call, QWidget *) {
            // Elsewhere, while the editor is open: a new point and a new template.
            l.page->updateProject(
                [](Project &p) {
                    // QJsonObject::value() returns a copy, so the array goes back into logic and
                    // logic back into the project; changing the copies alone would have no effect.
                    QJsonObject logic = p.logic;
                    QJsonArray points = logic.value("points").toArray();
                    points.append(QJsonObject{{"name", "Added"}});
                    logic.insert("points", points);
                    p.logic = logic;
                    p.frameTemplates.insert("other", lineTemplate("Other"));
                },
                QString());
            return std::optional<ReceiveFrameEdit>(savedAs("Mine", call.format));
        });
        l.click("addProjectFrameTemplate");
        const Project after = l.page->currentProject();
        // P and Added make two points, other and Mine two templates. Writing back a project read
        // before the editor opened would lose Added and other.
        QCOMPARE(after.logic.value("points").toArray().size(), 2);
        QCOMPARE(after.frameTemplates.size(), 2);
        QVERIFY(after.frameTemplates.contains("other"));
        QCOMPARE(after.frameTemplates.value(l.currentId()).toObject().value("name").toString(), "Mine");
    }

    void editOpensTheSelectedTemplate_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("edit button") << false;
        QTest::newRow("double click") << true;
    }
    // The button and a double click must open the same editor with the same arguments. The script
    // cancels, since what matters here is what the editor was given.
    void editOpensTheSelectedTemplate()
    {
        QFETCH(bool, doubleClick);
        Library l(project("[]", kAB));
        l.select("1");
        FakeReceiveEditor editor([](const FakeReceiveEditor::Call &, QWidget *) { return std::optional<ReceiveFrameEdit>(); });
        if (doubleClick) {
            // The cell is in the format column, so a double click has to work beyond the name. Its
            // rectangle is in viewport coordinates, which is why the events go to viewport() and
            // not to the table.
            const QRect cell = l.table->visualItemRect(l.table->item(l.table->currentRow(), 1));
            // A view takes a double click only on the index the press went to.
            QTest::mouseClick(l.table->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(l.table->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            l.click("editProjectFrameTemplate");
        }
        QCOMPARE(editor.calls.size(), 1);
        QCOMPARE(editor.calls.at(0).options.templateName, QStringLiteral("Beta"));
        // The library was created with hex as its format, yet the editor opens with the template's
        // own line format.
        QCOMPARE(editor.calls.at(0).format.parseMode, QStringLiteral("line"));
        QVERIFY(editor.calls.at(0).options.existingTemplate);
        // The template's own name is left out; with Beta in the list, saving without a rename
        // would look like a clash.
        QCOMPARE(editor.calls.at(0).options.takenNames, QStringList{"Alpha"});
    }

    // Each row places template 2 somewhere in the project, or nowhere, and says whether deletion
    // may go ahead.
    void deleteOnlyUnusedTemplates_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<bool>("serialUses");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("unused") << QByteArray("[]") << false << true;
        // The reference is two levels deep and second in its list, behind an unknown id, so
        // looking at top-level widgets or at the first id would miss it.
        QTest::newRow("inside a container's children")
            << QByteArray(R"([{"id":"box","type":"CardContainer","children":[
                   {"id":"n","type":"NumericDisplay","properties":{"receiveFrameTemplateIds":["x","2"]}}]}])")
            << false << false;
        QTest::newRow("the project default") << QByteArray("[]") << true << false;
        QTest::newRow("one step of a sequence")
            << QByteArray(R"([{"id":"b","type":"PushButton","properties":{"sendFrameSequence":[{"sendFrameTemplateId":"x"},{"sendFrameTemplateId":"2"}]}}])")
            << false << false;
        QTest::newRow("a send template") << QByteArray(R"([{"id":"b","type":"PushButton","properties":{"sendFrameTemplateId":"2"}}])")
                                         << false << false;
        // A non-empty id list takes precedence over the single id. The widget really uses template
        // 1, so the leftover mention of 2 does not block deletion.
        QTest::newRow("a single receive id while the id list holds others")
            << QByteArray(R"([{"id":"n","type":"NumericDisplay","properties":{"receiveFrameTemplateId":"2","receiveFrameTemplateIds":["1"]}}])")
            << false << true;
        // With an empty list the single id counts again, so template 2 is in use here.
        QTest::newRow("a single receive id with an empty list")
            << QByteArray(R"([{"id":"n","type":"NumericDisplay","properties":{"receiveFrameTemplateId":"2","receiveFrameTemplateIds":[]}}])")
            << false << false;
    }
    void deleteOnlyUnusedTemplates()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(bool, serialUses);
        QFETCH(bool, deleted);
        Project p = project(widgets, kAB);
        // The serial settings belong to the project, not to a widget, so this use cannot come from
        // the widgets column.
        if (serialUses)
            p.serial.insert("receiveFrameTemplateId", "2");
        Library l(p);
        const int before = l.steps();
        l.select("2");
        // The button is enabled even for a template in use; the refusal comes on the click, as the
        // hint.
        l.click("removeProjectFrameTemplate");
        const Project after = l.page->currentProject();
        QCOMPARE(!after.frameTemplates.contains("2"), deleted);
        QVERIFY(after.frameTemplates.contains("1"));
        QCOMPARE(l.steps(), before + (deleted ? 1 : 0));
        if (deleted) {
            QCOMPARE(l.currentId(), QString());
            QVERIFY(!l.enabled("removeProjectFrameTemplate"));
            QCOMPARE(l.hint(), QString());
            // Entry before - 1 is the state just ahead of the deletion. Widgets must match it
            // exactly: deleting does not clean up the ignored single id that one of the rows
            // leaves behind.
            QCOMPARE(after.widgets, l.page->history().at(before - 1).project.value("widgets").toArray());
        } else {
            QCOMPARE(l.hint(), QStringLiteral("此模板正在使用，请先更改引用它的设置。"));
            QCOMPARE(l.currentId(), QStringLiteral("2"));
            // The hint speaks about one template, so selecting another clears it.
            l.select("1");
            QCOMPARE(l.hint(), QString());
        }
    }

    void newNamesAndStartingFormats_data()
    {
        QTest::addColumn<QJsonObject>("templates");
        QTest::addColumn<QString>("id");
        QTest::addColumn<LinkParser::Format>("given");
        QTest::addColumn<QString>("name");
        QTest::addColumn<LinkParser::Format>("opened");
        // Names 1 and 3 are taken, so the lowest free number is 2, not 4. The entry that is a
        // plain number has no name and must be skipped without upsetting the search.
        const QJsonObject numbered{{"a", lineTemplate("帧模板 1")}, {"b", lineTemplate("帧模板 3")}, {"c", 5}};
        QTest::newRow("the gap between 1 and 3") << numbered << "new" << LinkParser::Format{"line", {}} << "帧模板 2"
                                                 << LinkParser::Format{"line", {}};
        // A new template cannot start as modbus. The given settings go as well: {"x": 1} opens as
        // an empty config, not as hex carrying foreign keys.
        QTest::newRow("modbus opens as HEX") << QJsonObject() << "new" << LinkParser::Format{"modbus", {{"x", 1}}}
                                             << "帧模板 1" << LinkParser::Format{"hex", {}};
        QTest::newRow("a group opens as HEX") << QJsonObject() << "new" << LinkParser::Format{"hex_group", {{"templates", 1}}}
                                              << "帧模板 1" << LinkParser::Format{"hex", {}};
        // For an id the project holds, the stored format and name win and the given hex is
        // ignored.
        QTest::newRow("an existing line template stays line")
            << QJsonObject{{"t", lineTemplate("Mine")}} << "t" << LinkParser::Format{"hex", {}} << "Mine"
            << LinkParser::Format{"line", {}};
    }
    // An id that is not in the project, such as "new", opens a new template. The editor cancels in
    // every row, so the last check also shows that working out name and format does not write to
    // the project.
    void newNamesAndStartingFormats()
    {
        QFETCH(QJsonObject, templates);
        QFETCH(QString, id);
        QFETCH(LinkParser::Format, given);
        QFETCH(QString, name);
        QFETCH(LinkParser::Format, opened);
        Project p = project("[]", templates);
        FakeReceiveEditor editor([](const FakeReceiveEditor::Call &, QWidget *) { return std::optional<ReceiveFrameEdit>(); });
        QVERIFY(!editProjectFrameTemplate(p, id, given, "note", std::nullopt, nullptr));
        QCOMPARE(editor.calls.size(), 1);
        QCOMPARE(editor.calls.at(0).options.templateName, name);
        QCOMPARE(editor.calls.at(0).format.parseMode, opened.parseMode);
        QCOMPARE(editor.calls.at(0).format.parserConfig, opened.parserConfig);
        QCOMPARE(p.frameTemplates, templates);
    }

    void savingStoresTheTemplateAndItsSample()
    {
        Project p = project("[]", QJsonObject{{"t", hexTemplate("Old", "AA01", kTempFields)}});
        FakeReceiveEditor editor([](const FakeReceiveEditor::Call &call, QWidget *) {
            return std::optional<ReceiveFrameEdit>(savedAs("New", call.format, "AA 01 00 02 55 AA"));
        });
        QVERIFY(editProjectFrameTemplate(p, "t", {}, "note", std::nullopt, nullptr));
        QCOMPARE(p.frameTemplates.value("t").toObject().value("name").toString(), "New");
        QCOMPARE(p.frameTemplates.value("t").toObject().value("sample").toString(), "AA 01 00 02 55 AA");
        // Declared while the first fake still exists; from here on this one answers, as the
        // missing sample below proves.
        FakeReceiveEditor noSample([](const FakeReceiveEditor::Call &call, QWidget *) {
            return std::optional<ReceiveFrameEdit>(savedAs("New", call.format));
        });
        QVERIFY(editProjectFrameTemplate(p, "t", {}, "note", std::nullopt, nullptr));
        // Saving replaces the stored entry as a whole: without a sample in the result, the earlier
        // one goes instead of lingering beside a changed format.
        QVERIFY(!p.frameTemplates.value("t").toObject().contains("sample"));
    }

    void theCheckRefusesAGroupBreakingEdit()
    {
        // One connection receives with both templates and tells them apart by header, AA01 for a
        // and AA02 for b. That makes a change to either a question for the group.
        Project p = project(R"([{"id":"tcp","type":"TcpConfigCard","properties":{"title":"Line 1","receiveFrameTemplateIds":["a","b"]}}])",
                            QJsonObject{{"a", hexTemplate("A", "AA01", kTempFields)}, {"b", hexTemplate("B", "AA02", kTempFields)}});
        QString sameHeader;
        QString ownHeader;
        FakeReceiveEditor editor([&](const FakeReceiveEditor::Call &call, QWidget *) {
            QJsonObject config = call.format.parserConfig;
            // An empty answer means no objection. The stored format has to pass; this also shows
            // that a is compared with b and not with its own stored version.
            ownHeader = call.options.check(call.format);
            // Gives a the header of b, so the same incoming bytes would fit both. The refusal
            // names the connection by id and title, then the overlap.
            config.insert("header", "AA02");
            sameHeader = call.options.check(LinkParser::Format{"hex", config});
            return std::optional<ReceiveFrameEdit>();
        });
        editProjectFrameTemplate(p, "a", {}, "note", std::nullopt, nullptr);
        QCOMPARE(ownHeader, QString());
        QVERIFY2(sameHeader.startsWith("连接 tcp · Line 1 · "), qPrintable(sameHeader));
        QVERIFY(sameHeader.contains("重叠"));
    }

    // Accepting the review and saving in the editor are separate decisions. Refusal followed by a
    // save has no row, as a refusal leads back to editing.
    void theReviewDecidesWhatIsStored_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("saved");
        QTest::newRow("reviewed and saved") << true << true;
        QTest::newRow("reviewed, then cancelled in the editor") << true << false;
        QTest::newRow("back to editing, then cancelled") << false << false;
    }
    void theReviewDecidesWhatIsStored()
    {
        QFETCH(bool, accept);
        QFETCH(bool, saved);
        // Point P takes key Temp from card tcp, and that card receives with template t. Changing
        // the template's field to Temp2 therefore reaches the point's binding.
        const Project original =
            project(R"([{"id":"tcp","type":"TcpConfigCard","properties":{"receiveFrameTemplateId":"t"}}])",
                    QJsonObject{{"t", hexTemplate("T", "AA01", kTempFields)}},
                    R"({"points":[{"name":"P","binding":{"key":"Temp","sourceCardId":"tcp"}}]})");
        Project p = original;
        // Starts as the opposite of the expected value, so a review that did not run or did not
        // answer fails the comparison below.
        bool reviewResult = !accept;
        FakeReceiveEditor editor([&](const FakeReceiveEditor::Call &call, QWidget *parent) {
            QJsonObject config = call.format.parserConfig;
            config.insert("fields", QJsonArray{field("Temp2", 0, 2, "uint16")});
            const LinkParser::Format edited{"hex", config};
            // The review blocks until its dialog closes, so the second function opens it and the
            // first acts on it meanwhile.
            modaltest::withDialog(
                "frameTemplateImpact",
                [&](QDialog *dialog) {
                    if (accept)
                        modaltest::child<QPushButton>(dialog, "appDialogAccept")->click();
                    else
                        dialog->reject();
                },
                [&] { reviewResult = call.options.review(edited, {0}, parent); });
            // Here the review may already have been accepted; cancelling the editor afterwards
            // must still store nothing.
            if (!saved)
                return std::optional<ReceiveFrameEdit>();
            return std::optional<ReceiveFrameEdit>(savedAs(call.options.templateName, edited));
        });
        QWidget window;
        window.show();
        const bool result = editProjectFrameTemplate(p, "t", {}, "note", std::nullopt, &window).has_value();
        QCOMPARE(reviewResult, accept);
        QCOMPARE(result, saved);
        if (saved) {
            // Template and binding change together: storing the new field alone would leave P
            // bound to a key the template no longer delivers.
            QCOMPARE(p.logic.value("points").toArray().at(0).toObject().value("binding").toObject().value("key").toString(),
                     "Temp2");
            QCOMPARE(p.frameTemplates.value("t").toObject().value("parserConfig").toObject().value("fields").toArray(),
                     QJsonArray{field("Temp2", 0, 2, "uint16")});
        } else {
            QCOMPARE(p.logic, original.logic);
            QCOMPARE(p.frameTemplates, original.frameTemplates);
        }
    }

    // The dialog reports a change when a template was added and accepted. Accepting without edits
    // and cancelling after one both count as unchanged.
    void libraryDialog_data()
    {
        QTest::addColumn<int>("action"); // 0 browse and accept, 1 add and accept, 2 add and cancel
        QTest::addColumn<bool>("changed");
        QTest::newRow("browsing only") << 0 << false;
        QTest::newRow("a new template") << 1 << true;
        QTest::newRow("a new template, cancelled") << 2 << false;
    }
    void libraryDialog()
    {
        QFETCH(int, action);
        QFETCH(bool, changed);
        Project p = project("[]", kAB);
        const Project original = p;
        QWidget *editorParent = nullptr;
        FakeReceiveEditor editor([&](const FakeReceiveEditor::Call &call, QWidget *parent) {
            editorParent = parent;
            return std::optional<ReceiveFrameEdit>(savedAs(call.options.templateName, call.format));
        });
        QWidget window;
        window.resize(900, 700);
        window.show();
        QSize size;
        QString selected;
        // Filled while the dialog is open but compared after it has closed, so these pointers
        // serve for identity and are not dereferenced.
        QList<QWidget *> modal; // the dialog and the window it masks
        bool result = false;
        QVERIFY(modaltest::withDialog(
            "projectFrameTemplateLibrary",
            [&](QDialog *dialog) {
                modal = {dialog, &window};
                size = static_cast<AppDialog *>(dialog)->contentSize();
                auto *table = modaltest::child<QTableWidget>(dialog, "projectFrameTemplates");
                // Template 1 is in the second row, Beta after Alpha, so finding it current shows
                // that the id passed in is honoured and not just the first row.
                selected = table->item(table->currentRow(), 0)->data(Qt::UserRole).toString();
                if (action > 0)
                    modaltest::child<QPushButton>(dialog, "addProjectFrameTemplate")->click();
                // By now the template has been added inside the dialog. Rejecting must drop it:
                // the caller's project keeps its two templates and the result is false.
                if (action == 2)
                    dialog->reject();
                else
                    modaltest::child<QPushButton>(dialog, "appDialogAccept")->click();
            },
            [&] { result = editFrameTemplateLibrary(&p, &window, {"hex", {}}, "1"); }));
        QCOMPARE(size, QSize(670, 510));
        QCOMPARE(selected, QStringLiteral("1"));
        QCOMPARE(result, changed);
        QCOMPARE(p.frameTemplates.size(), original.frameTemplates.size() + (changed ? 1 : 0));
        // The editor opens over the modal library dialog (or the window it masks), never elsewhere.
        if (action > 0)
            QVERIFY(editorParent && modal.contains(editorParent));
    }
};

// Creates the application object and runs the slots. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFrameTemplateLibrary)
#include "tst_frametemplatelibrary.moc"
