// The automation rules page: row texts and tool tips, the search through the rule's JSON,
// problems, the details panel, enabling, removing and moving rules as single undo steps,
// nameless rules and the empty selection, and editing in the dialog, merged with changes
// made elsewhere meanwhile.
#include "core/project/project.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "gui/tablelook.h"
#include "studio/logicpages/editsfixture.h"
#include "studio/logicpages/ruledialog.h"
#include "studio/logicpages/rulespage.h"
#include "studio/workspace/modaltestkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "common/englishtable.h"
#include "kit/kittest.h"

using namespace vtl;
using editsfixture::arr;

namespace {

// Wraps a JSON array of rules in a project with just enough around it for references to resolve:
// tabs1 with the two pages A and B, the button btn1 and the parameter hb. A rule that targets any
// other name is therefore a broken one.
Project rulesProject(const char *rules)
{
    Project p;
    p.widgets = arr(R"([
        {"id":"tabs1","type":"TabWidget","properties":{"tabNames":"A\nB"}},
        {"id":"btn1","type":"PushButton","properties":{"text":"Go"}}])");
    p.logic.insert("points", arr(R"([{"name":"hb","initialValue":0}])"));
    p.logic.insert("rules", arr(rules));
    return p;
}

// Several tests rest on the differences here: only "two" triggers a button, only "three" runs at
// shutdown, and "one" and "three" both set a parameter. No rule has an "enabled" key, and the page
// shows such rules as enabled.
const char *const kThree = R"([
    {"id":"r1","name":"one","trigger":"startup","actions":[{"kind":"setParameter","target":"hb","expression":"1"}]},
    {"id":"r2","name":"two","trigger":"startup","actions":[{"kind":"triggerButton","target":"btn1"}]},
    {"id":"r3","name":"three","trigger":"shutdown","actions":[{"kind":"setParameter","target":"hb","expression":"0"}]}])";

struct Fixture
{
    explicit Fixture(const Project &start)
        : designer(start)
        , page(designer.edits_(), nullptr)
    {
        // Page and project are joined only through this callback: it makes the page read the
        // project again after a revision, so tests can check the table right after a click or an
        // undo.
        designer.revised = [this] { page.refresh(); };
        page.resize(1100, 600);
        page.show();
        page.activateWindow();
        // Activation arrives through the event loop, so it is waited for before a test touches the
        // page.
        QVERIFY2(QTest::qWaitForWindowActive(&page), "page not active");
    }

    // Row numbers count the rows in the table, which a search reduces. With "two" in the search,
    // row 0 is the rule stored at index 1.
    QTableWidget *table() const { return page.findChild<QTableWidget *>("projectAutomationRules"); }
    // For the text columns 1 to 4. Columns 0 and 5 hold the check box and the configure button,
    // which tests reach with cellInnerWidget().
    QString cell(int row, int column) const { return table()->item(row, column)->text(); }
    // The rule names as shown, after the search; storedNames() gives those in the project,
    // whatever the search hides.
    QStringList names() const
    {
        QStringList list;
        for (int row = 0; row < table()->rowCount(); ++row)
            list.append(cell(row, 1));
        return list;
    }
    QStringList storedNames() const
    {
        QStringList list;
        for (const QJsonValue &value : designer.project.logic.value("rules").toArray())
            list.append(value.toObject().value("name").toString());
        return list;
    }
    // QAbstractButton::click() does nothing on a disabled button, so tests of refused actions hold
    // whether the page disables the button or ignores the click.
    void click(const char *name) const { page.findChild<QAbstractButton *>(name)->click(); }
    void select(int row) const { table()->setCurrentCell(row, 1); }
    // The heading of the details panel: the selected rule's name, or a prompt when nothing is
    // selected.
    QString title() const { return page.findChild<SableQt::SubtitleLabel *>()->text(); }
    // The value of a details row, found by its caption.
    SableQt::BodyLabel *detail(const QString &caption) const
    {
        // The caption is matched against the accessible name because the label's own text is the
        // value, which changes with the selection.
        for (SableQt::BodyLabel *label : page.findChildren<SableQt::BodyLabel *>()) {
            if (label->accessibleName() == caption)
                return label;
        }
        // qFatal() ends the program, so a misspelt caption can't pass as a hidden row, and no
        // return value is needed after it.
        qFatal("no details row %s", qPrintable(caption));
    }

    // Declared before the page, which is built on designer.edits_(): members are constructed in
    // this order and destroyed in reverse, so the designer outlives the page.
    editsfixture::Designer designer;
    AutomationRulesPage page;
};

// Runs the dialog that run() opens and hands it to steps; false when it never showed.
bool withRuleDialog(const std::function<void(RuleDialog *)> &steps, const std::function<void()> &run)
{
    // The dialog is recognised by its object name. The steps passed in by the tests finish with
    // accept() or reject(), which closes it again.
    return modaltest::withDialog(
        QStringLiteral("automationRuleDialog"),
        [&steps](QDialog *dialog) { steps(qobject_cast<RuleDialog *>(dialog)); }, run);
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a test once per row of its
// _data function. Each test builds its own Fixture, so no project, selection or undo history
// passes from one to the next.
class TestRulesPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void emptyProject()
    {
        Fixture f(rulesProject("[]"));
        QCOMPARE(f.table()->rowCount(), 0);
        QCOMPARE(f.title(), QStringLiteral("选择联动规则以查看详情"));
        // The rows exist even with no rule, but hidden. isVisibleTo() asks about the label
        // relative to the page, so the answer doesn't depend on the page's own visibility.
        for (const char *caption : {"触发时机", "触发条件 / 范围", "执行动作", "待处理异常"})
            QVERIFY(!f.detail(caption)->isVisibleTo(&f.page));
    }

    // The "配置…" buttons show their whole text in either language; Chinese keeps the
    // columns' own widths and whole headers.
    void configureButtonsShowTheirWholeText_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("zh_CN") << false;
        QTest::newRow("en_US") << true;
    }

    void configureButtonsShowTheirWholeText()
    {
        QFETCH(bool, english);
        // Declared before the fixture so that the table is in place when the page creates its
        // texts, and stays until the page is gone.
        std::unique_ptr<vtltest::EnglishTable> translation;
        if (english)
            translation = std::make_unique<vtltest::EnglishTable>();
        Fixture f(rulesProject(kThree));
        const QHeaderView *header = f.table()->horizontalHeader();
        // Indexed by column. The 0 for column 4 is only a filler, as the loop below leaves that
        // column out.
        const int widths[] = {62, 156, 118, 250, 0, 92};
        for (int column : {0, 1, 2, 3, 5}) {
            if (english)
                continue;
            QCOMPARE(header->sectionSize(column), widths[column]);
            QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                     qPrintable(f.table()->horizontalHeaderItem(column)->text()));
        }
        // What the buttons add comes off the condition column: the actions column keeps its room.
        if (english)
            QVERIFY(header->sectionSize(5) > 92);
        // The two columns share 342 pixels: if the buttons need 110, the condition column must
        // come down to 232. In Chinese both keep their own widths, which gives the same sum.
        QCOMPARE(header->sectionSize(3) + header->sectionSize(5), 250 + 92);
        for (int row = 0; row < f.table()->rowCount(); ++row) {
            auto *configure = qobject_cast<QAbstractButton *>(cellInnerWidget(f.table(), row, 5));
            QVERIFY(configure);
            QCOMPARE(configure->text(), english ? QStringLiteral("Configure…") : QStringLiteral("配置…"));
            // Below its minimum size hint a button would cut off its text; the message gives both
            // widths.
            QVERIFY2(configure->width() >= configure->minimumSizeHint().width(),
                     qPrintable(QStringLiteral("%1 px of %2").arg(configure->width()).arg(configure->minimumSizeHint().width())));
        }
    }

    void rowTexts_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("conditionTip");
        // The cell joins its parts with " · " and the tool tip puts the same parts on separate
        // lines. Without a tab widget the scope reads as all pages.
        QTest::newRow("periodic, all pages")
            << R"({"name":"p","trigger":"periodic","intervalMs":250,"condition":"T['hb'] > 1"})" << "定时循环"
            << "250 ms · 全部页面 · T['hb'] > 1" << "250 ms\n全部页面\nT['hb'] > 1";
        // A missing intervalMs shows as 1000 ms, and a missing condition adds no part and no
        // trailing separator.
        QTest::newRow("periodic, default interval") << R"({"name":"p","trigger":"periodic"})" << "定时循环"
                                                    << "1000 ms · 全部页面" << "1000 ms\n全部页面";
        // tabIndex counts from 0 and the text from 1: index 1 is page B, shown as page 2.
        QTest::newRow("page B") << R"({"name":"p","trigger":"pageEnter","tabWidgetId":"tabs1","tabIndex":1})"
                                << "进入页签" << "tabs1 · B (第 2 页)" << "tabs1 · B (第 2 页)";
        // tabs1 has pages 0 and 1 only, so index 2 is shown as page 3, marked as not existing.
        QTest::newRow("page gone") << R"({"name":"p","trigger":"pageLeave","tabWidgetId":"tabs1","tabIndex":2})"
                                   << "离开页签" << "tabs1 · 第 3 页（不存在）" << "tabs1 · 第 3 页（不存在）";
        // A missing index is told apart from one out of range: it must not fall back to page 0,
        // which would show page A.
        QTest::newRow("no page index") << R"({"name":"p","trigger":"pageEnter","tabWidgetId":"tabs1"})" << "进入页签"
                                       << "tabs1 · 页面已删除" << "tabs1 · 页面已删除";
        QTest::newRow("condition only") << R"({"name":"p","trigger":"conditionRising","condition":"T['hb']"})"
                                        << "条件成立" << "T['hb']" << "T['hb']";
        // A trigger without a label shows its raw key, so the row still tells what is stored.
        QTest::newRow("unknown trigger") << R"({"name":"p","trigger":"onMoon"})" << "onMoon" << "" << "";
    }
    void rowTexts()
    {
        QFETCH(QString, rule);
        QFETCH(QString, trigger);
        QFETCH(QString, condition);
        QFETCH(QString, conditionTip);
        // The temporary behind qPrintable() lives until the end of this full expression, by which
        // time rulesProject() has parsed the text.
        Fixture f(rulesProject(qPrintable("[" + rule + "]")));
        QCOMPARE(f.cell(0, 2), trigger);
        QCOMPARE(f.cell(0, 3), condition);
        QCOMPARE(f.table()->item(0, 3)->toolTip(), conditionTip);
        // The details show the same once the row is selected.
        f.select(0);
        QCOMPARE(f.title(), QStringLiteral("p"));
        QCOMPARE(f.detail("触发时机")->text(), trigger);
        // The details take the multi-line form of the tool tip, and a fixed phrase where the cell
        // is simply empty.
        QCOMPARE(f.detail("触发条件 / 范围")->text(), conditionTip.isEmpty() ? QStringLiteral("无附加条件") : conditionTip);
    }

    void actionTexts()
    {
        // The button action carries an expression on purpose: expressions belong to setParameter,
        // so "ignored" must appear neither in the cell nor in the tool tip.
        Fixture f(rulesProject(R"([{"name":"hb","trigger":"startup","actions":[
            {"kind":"setParameter","target":"hb","expression":"(T['hb'] + 1) % 100"},
            {"kind":"triggerButton","target":"btn1","expression":"ignored"}]},
            {"name":"odd","trigger":"startup","actions":[{"kind":"launch","target":"x"}]},
            {"name":"none","trigger":"startup"}])"));
        QCOMPARE(f.cell(0, 4), QStringLiteral("设置工程参数 hb → 触发按钮指令 btn1"));
        QCOMPARE(f.table()->item(0, 4)->toolTip(),
                 QStringLiteral("1. 设置工程参数 hb ← (T['hb'] + 1) % 100\n2. 触发按钮指令 btn1"));
        // An unknown action kind is shown by its raw key, followed by the target.
        QCOMPARE(f.cell(1, 4), QStringLiteral("launch x"));
        f.select(2);
        QCOMPARE(f.detail("执行动作")->text(), QStringLiteral("未设置"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        // The search covers both the stored JSON and the translated labels: this key occurs only
        // in the JSON, the label in the next row only on screen.
        QTest::newRow("kind key through the JSON, any case") << "TRIGGERBUTTON" << QStringList{"two"};
        QTest::newRow("trigger label") << "工程停止" << QStringList{"three"};
        QTest::newRow("action label") << "设置工程参数" << QStringList{"one", "three"};
        QTest::newRow("id") << "r2" << QStringList{"two"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        Fixture f(rulesProject(kThree));
        // The rows are read right after setText(), so the filter has to apply at once, without a
        // delay or an extra signal.
        f.page.findChild<QLineEdit *>("ruleSearch")->setText(search);
        QCOMPARE(f.names(), shown);
    }

    void problemsShowOnTheRow()
    {
        Fixture f(rulesProject(R"([{"name":"bad","trigger":"startup","actions":[{"kind":"triggerButton","target":"gone"}]},
                              {"name":"good","trigger":"startup","actions":[{"kind":"triggerButton","target":"btn1"}]}])"));
        QTableWidgetItem *bad = f.table()->item(0, 1);
        QVERIFY(!bad->icon().isNull());
        QCOMPARE(bad->toolTip(), QStringLiteral("找不到按钮控件 gone"));
        QVERIFY(f.table()->item(1, 1)->icon().isNull());
        f.select(0);
        // The pointer is kept across the next selection: the same label is hidden for the good
        // rule, not deleted and created anew.
        SableQt::BodyLabel *issue = f.detail("待处理异常");
        QVERIFY(issue->isVisibleTo(&f.page));
        QCOMPARE(issue->text(), QStringLiteral("找不到按钮控件 gone"));
        f.select(1);
        QVERIFY(!issue->isVisibleTo(&f.page));
    }

    void enablingIsOneStepAndKeepsTheRow()
    {
        Fixture f(rulesProject(kThree));
        auto *check = qobject_cast<QCheckBox *>(cellInnerWidget(f.table(), 1, 0));
        QWidget *configure = cellInnerWidget(f.table(), 1, 5);
        QVERIFY(check->isChecked());
        check->click();
        QCOMPARE(f.designer.project.logic.value("rules").toArray().at(1).toObject().value("enabled"), QJsonValue(false));
        QCOMPARE(f.designer.undoSteps(), 1);
        // The same widgets must survive the refresh that the click sets off. Rebuilding the row
        // would replace the check box while it is still handling its own click.
        QCOMPARE(cellInnerWidget(f.table(), 1, 0), check);
        QCOMPARE(cellInnerWidget(f.table(), 1, 5), configure);
        f.designer.undo();
        QVERIFY(check->isChecked());
        // Undo takes the key out again instead of storing true, so the rule returns to exactly its
        // earlier JSON.
        QVERIFY(!f.designer.project.logic.value("rules").toArray().at(1).toObject().contains("enabled"));
    }

    void removesAndMovesTheSelection()
    {
        Fixture f(rulesProject(kThree));
        f.select(0);
        // The first rule can't go up, nor the last one down. Neither attempt may leave an empty
        // undo step, as the count of 0 below checks.
        f.click("moveRuleUp");
        f.select(2);
        f.click("moveRuleDown");
        QCOMPARE(f.designer.undoSteps(), 0);
        // Acts on "three", still selected in row 2. It changes places with "two", and the
        // selection follows it to row 1, so the removal below hits "three" again.
        f.click("moveRuleUp");
        QCOMPARE(f.storedNames(), (QStringList{"one", "three", "two"}));
        QCOMPARE(f.table()->currentRow(), 1);
        QCOMPARE(f.title(), QStringLiteral("three"));
        f.click("removeAutomationRule");
        QCOMPARE(f.storedNames(), (QStringList{"one", "two"}));
        QCOMPARE(f.designer.undoSteps(), 2);
        // After a removal no neighbour is selected in its place, so a second click can't remove
        // another rule by accident.
        QCOMPARE(f.title(), QStringLiteral("选择联动规则以查看详情"));
    }

    void nothingSelectedActsOnNothing()
    {
        // Nameless rules, one without an id: the empty selection still names none of them.
        Fixture f(rulesProject(R"([{"name":"","trigger":"startup"},{"name":"","id":"x","trigger":"startup"},
                              {"name":"a","trigger":"startup"}])"));
        // -1 is Qt's row for no current cell. An empty selection also has an empty id and name,
        // which must not match the nameless rules above.
        QCOMPARE(f.table()->currentRow(), -1);
        f.click("removeAutomationRule");
        f.click("moveRuleUp");
        f.click("moveRuleDown");
        QCOMPARE(f.designer.edits, 0);
        // Adding adds a fresh rule rather than opening a nameless one.
        QVERIFY(withRuleDialog(
            [](RuleDialog *dialog) {
                QCOMPARE(dialog->findChild<QLineEdit *>("automationRuleName")->text(), QStringLiteral("规则 1"));
                QCOMPARE(dialog->rule().value("name").toString(), QStringLiteral("规则 1"));
                dialog->accept();
            },
            [&] { f.click("addAutomationRule"); }));
        // The new rule goes to the end and becomes the selection, row 3 of four.
        QCOMPARE(f.storedNames(), (QStringList{"", "", "a", "规则 1"}));
        QCOMPARE(f.table()->currentRow(), 3);
        // A selected nameless rule without an id is addressed by its row.
        f.select(0);
        f.click("moveRuleDown");
        const QJsonArray rules = f.designer.project.logic.value("rules").toArray();
        QCOMPARE(rules.at(0).toObject().value("id").toString(), QStringLiteral("x"));
        // The rule without an id has moved to index 1 and "x" to index 0. The selection must
        // follow the move by position, since there is no id or name to find the rule by.
        QVERIFY(!rules.at(1).toObject().contains("id"));
        QCOMPARE(f.table()->currentRow(), 1);
    }

    void equalNamesStayApart()
    {
        Fixture f(rulesProject(R"([{"id":"a","name":"same","trigger":"startup"},{"id":"b","name":"same","trigger":"startup"}])"));
        // Both rules are called "same", so only the id tells them apart. A lookup by name would
        // find "a" first and disable or remove the wrong one.
        f.select(1);
        qobject_cast<QCheckBox *>(cellInnerWidget(f.table(), 1, 0))->click();
        const QJsonArray rules = f.designer.project.logic.value("rules").toArray();
        QVERIFY(!rules.at(0).toObject().contains("enabled"));
        QCOMPARE(rules.at(1).toObject().value("enabled"), QJsonValue(false));
        f.click("removeAutomationRule");
        QCOMPARE(f.designer.project.logic.value("rules").toArray().at(0).toObject().value("id").toString(),
                 QStringLiteral("a"));
    }

    void showRuleClearsTheSearch()
    {
        Fixture f(rulesProject(kThree));
        f.page.findChild<QLineEdit *>("ruleSearch")->setText("one");
        // "three" is filtered out by the search for "one", so the search has to be cleared before
        // there is a row to select.
        f.page.showRule("r3", QString());
        QCOMPARE(f.page.findChild<QLineEdit *>("ruleSearch")->text(), QString());
        QCOMPARE(f.title(), QStringLiteral("three"));
        // The first argument may also be a rule's name: "two" is the name of r2.
        f.page.showRule("two", QString());
        QCOMPARE(f.title(), QStringLiteral("two"));
        // An unknown rule leaves the selection as it was.
        f.page.showRule("nope", QString());
        QCOMPARE(f.title(), QStringLiteral("two"));
    }

    void issueOpensTheDialogOnItsField()
    {
        Fixture f(rulesProject(kThree));
        QVERIFY(withRuleDialog(
            [](RuleDialog *dialog) {
                // Focus may arrive only after some events have been handled, so the comparison is
                // retried until it holds or times out.
                QTRY_COMPARE(QApplication::focusWidget(),
                             dialog->findChild<QWidget *>("automationRuleCondition"));
                dialog->reject();
            },
            [&] { f.page.showRule("r1", "condition"); }));
        // Rejecting leaves the project untouched, yet the rule the issue belongs to stays
        // selected.
        QCOMPARE(f.designer.edits, 0);
        QCOMPARE(f.title(), QStringLiteral("one"));
    }

    void acceptRenamesAndSelects()
    {
        Fixture f(rulesProject(kThree));
        // Leaves "two" alone in the table, so row 0 here is index 1 in the project; the rename
        // must land on the latter.
        f.page.findChild<QLineEdit *>("ruleSearch")->setText("two");
        f.select(0);
        QVERIFY(withRuleDialog(
            [](RuleDialog *dialog) {
                dialog->findChild<QLineEdit *>("automationRuleName")->setText("renamed");
                dialog->accept();
            },
            [&] { qobject_cast<QAbstractButton *>(cellInnerWidget(f.table(), 0, 5))->click(); }));
        QCOMPARE(f.storedNames(), (QStringList{"one", "renamed", "three"}));
        QCOMPARE(f.designer.undoSteps(), 1);
        // "renamed" no longer matches "two". Had the search stayed, the edited rule would have
        // vanished from the table and couldn't be selected.
        QCOMPARE(f.page.findChild<QLineEdit *>("ruleSearch")->text(), QString());
        QCOMPARE(f.title(), QStringLiteral("renamed"));
    }

    void changesMadeMeanwhileAreMerged()
    {
        Fixture f(rulesProject(kThree));
        f.select(0);
        QVERIFY(withRuleDialog(
            [&](RuleDialog *dialog) {
                // Elsewhere, while the dialog is open: a condition and a key of its own.
                QJsonArray rules = f.designer.project.logic.value("rules").toArray();
                QJsonObject rule = rules.at(0).toObject();
                rule.insert("condition", "T['hb'] > 2");
                rule.insert("note", "kept");
                // Qt's JSON types are values, so the changed rule must be put back into the array
                // and the array into the project. Writing to the project directly also goes past
                // the undo history.
                rules[0] = rule;
                f.designer.project.logic.insert("rules", rules);
                dialog->findChild<QLineEdit *>("automationRuleName")->setText("first");
                dialog->accept();
            },
            [&] { qobject_cast<QAbstractButton *>(cellInnerWidget(f.table(), 0, 5))->click(); }));
        const QJsonObject merged = f.designer.project.logic.value("rules").toArray().at(0).toObject();
        QCOMPARE(merged.value("name").toString(), QStringLiteral("first"));
        // Only the name was changed in the dialog, so accepting writes the name and keeps the
        // newer condition. Storing the dialog's whole copy would bring back the state from when it
        // opened.
        QCOMPARE(merged.value("condition").toString(), QStringLiteral("T['hb'] > 2"));
        // A key the dialog's fields weren't used to edit survives as well.
        QCOMPARE(merged.value("note").toString(), QStringLiteral("kept"));
        QCOMPARE(f.title(), QStringLiteral("first"));
    }

    void goneMeanwhileChangesNothing()
    {
        Fixture f(rulesProject(kThree));
        QVERIFY(withRuleDialog(
            [&](RuleDialog *dialog) {
                QJsonArray rules = f.designer.project.logic.value("rules").toArray();
                // With "two" gone, index 1 belongs to "three". An accept that went by the old
                // position would rename that rule to "changed".
                rules.removeAt(1);
                f.designer.project.logic.insert("rules", rules);
                dialog->findChild<QLineEdit *>("automationRuleName")->setText("changed");
                dialog->accept();
            },
            [&] { qobject_cast<QAbstractButton *>(cellInnerWidget(f.table(), 1, 5))->click(); }));
        QCOMPARE(f.storedNames(), (QStringList{"one", "three"}));
        // The removal above was written straight into the project and counts as no step, so 0
        // means that accepting recorded nothing.
        QCOMPARE(f.designer.undoSteps(), 0);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRulesPage)
#include "tst_rulespage.moc"
