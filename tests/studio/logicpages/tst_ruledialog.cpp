// The rule dialog: a new rule's defaults, the trigger's rows and scopes, stored values the
// dialog does not offer, action rows and their targets, the checks that keep Yes disabled,
// and focusing the field of a review issue.
#include "core/project/project.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "gui/elidedwidgets.h"
#include "gui/tablelook.h"
#include "studio/logicpages/editsfixture.h"
#include "studio/logicpages/ruledialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "common/englishtable.h"
#include "kit/kittest.h"

using namespace vtl;
using editsfixture::arr;

namespace {

// Text that does not parse as an object gives an empty one, without an error.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Two tab widgets (one nested in a frame), buttons with a text, a title or an empty text,
// two parameters and a calculated point.
Project fixture(const char *rules = "[]")
{
    // The buttons differ on purpose: btn1 has a text, btn2 a title and no text, and btn3 an empty
    // text beside a title. They tell apart a missing text, which the title replaces, and an empty
    // one, which it does not.
    Project p;
    p.widgets = arr(R"([
        {"id":"tabs1","type":"TabWidget","properties":{"tabNames":"A\nB"},
         "children":[{"id":"btn1","type":"PushButton","properties":{"text":"Go"}}]},
        {"id":"frame","type":"Frame","children":[{"id":"tabs2","type":"TabWidget","properties":{"tabNames":""}},
                                                 {"id":"btn2","type":"PushButton","properties":{"title":"Reset"}}]},
        {"id":"btn3","type":"PushButton","properties":{"text":"","title":"ignored"}}
    ])");
    // A point with an expression is calculated, so hb and on are left as the parameters that a
    // rule can set. None of the three is a device point.
    p.logic.insert("points", arr(R"([{"name":"hb","initialValue":0},{"name":"on","initialValue":false},
                                    {"name":"calc","expression":"T['hb'] + 1"}])"));
    p.logic.insert("rules", arr(rules));
    return p;
}

// Ends the program on a missing name or a wrong type, so the helpers below may chain calls on the
// result.
template <typename T>
T *child(QWidget &parent, const char *name)
{
    T *widget = parent.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

// The label holds the current problem and is empty when the rule can be saved, so tests compare
// its text in both cases.
QString problemOf(RuleDialog &dialog)
{
    return child<QLabel>(dialog, "automationRuleProblem")->text();
}

// In the action table column 0 is the kind, 1 the target and 2 the expression. The input sits
// inside the cell's widget, hence cellInnerWidget; the cast gives null if the cell holds something
// else. Rows shift on removal, so look a cell up again after one.
SableQt::ComboBox *cellCombo(RuleDialog &dialog, int row, int column)
{
    return qobject_cast<SableQt::ComboBox *>(
        cellInnerWidget(child<QTableWidget>(dialog, "automationRuleActions"), row, column));
}

QLineEdit *cellEdit(RuleDialog &dialog, int row)
{
    return qobject_cast<QLineEdit *>(cellInnerWidget(child<QTableWidget>(dialog, "automationRuleActions"), row, 2));
}

// Asks the form layout whether the row is visible, not the widget: isVisible() is false for every
// child of a dialog that has not been shown, and most tests here never show theirs.
bool rowShown(RuleDialog &dialog, const char *field)
{
    auto *form = qobject_cast<QFormLayout *>(child<QWidget>(dialog, "automationRuleName")->parentWidget()->layout());
    QFormLayout *found = nullptr;
    // The dialog may hold more than one form, so the one that contains the field is searched for.
    for (QFormLayout *layout : dialog.findChildren<QFormLayout *>()) {
        if (layout->indexOf(child<QWidget>(dialog, field)) >= 0)
            found = layout;
    }
    Q_UNUSED(form);
    return found && found->isRowVisible(child<QWidget>(dialog, field));
}

// Selects by the entry's data and not by its text, so tests don't depend on captions. The index
// change sends the same signals to the dialog as a user's choice. A value that is not offered is
// recorded as a failure, and the return leaves this helper, not the calling test.
void selectData(SableQt::ComboBox *box, const QVariant &data)
{
    const int index = box->findData(data);
    QVERIFY2(index >= 0, qPrintable(data.toString()));
    box->setCurrentIndex(index);
}

} // namespace

// The dialog is built from a project and the index of a rule in it, with -1 for a new rule. Tests
// change its widgets and then read three things that have to agree: rule(), the JSON to be saved,
// the problem label and the state of the Yes button. No designer is involved, because the dialog
// hands its result back instead of recording an edit.
class TestRuleDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void newRuleDefaults()
    {
        // The first stored name has blanks around it and still takes number 1. With 3 taken too,
        // the new rule is called 规则 2.
        const Project p = fixture(R"([{"name":" 规则 1 "},{"name":"规则 3"}])");
        RuleDialog dialog(p, -1, nullptr);
        QCOMPARE(child<QLineEdit>(dialog, "automationRuleName")->text(), QStringLiteral("规则 2"));
        QCOMPARE(child<SableQt::ComboBox>(dialog, "automationRuleTrigger")->currentData().toString(),
                 QStringLiteral("startup"));
        QVERIFY(!rowShown(dialog, "automationRuleScope"));
        QVERIFY(!rowShown(dialog, "automationRuleInterval"));
        QCOMPARE(child<QTableWidget>(dialog, "automationRuleActions")->rowCount(), 1);
        // The first kind with targets: the parameters.
        QCOMPARE(cellCombo(dialog, 0, 0)->currentData().toString(), QStringLiteral("setParameter"));
        // The targets are hb and on; the calculated point is left out, since its value comes from
        // its expression.
        QCOMPARE(cellCombo(dialog, 0, 1)->count(), 2);
        QCOMPARE(cellEdit(dialog, 0)->text(), QStringLiteral("1"));
        QVERIFY(dialog.findChild<QWidget *>("automationRuleThreshold"));
        const QJsonObject rule = dialog.rule();
        const QString id = rule.value("id").toString();
        QVERIFY(id.startsWith("rule_"));
        // Five characters for "rule_" and 36 for the rest of the generated id.
        QCOMPARE(id.size(), 5 + 36);
        QCOMPARE(rule.value("enabled"), QJsonValue(true));
        // The interval is saved even though a startup rule does not use it and its row is hidden.
        QCOMPARE(rule.value("intervalMs").toInt(), 1000);
        QCOMPARE(rule.value("tabWidgetId").toString(), QString());
        // The default of -1 tells a saved 0 from a missing key, which would otherwise read as 0 as
        // well.
        QCOMPARE(rule.value("tabIndex").toInt(-1), 0);
        QCOMPARE(rule.value("actions").toArray().size(), 1);
        QVERIFY(dialog.validateRule());
        QVERIFY(dialog.yesButton()->isEnabled());
    }

    // Walks one dialog through three triggers in turn. Periodic offers all pages or one page, a
    // page trigger needs a certain page, and conditionRising has no scope at all, so the scope box
    // is refilled at each change.
    void triggerRowsAndScopes()
    {
        const Project p = fixture(R"([{"name":"r","trigger":"periodic","actions":[{"kind":"setParameter","target":"hb"}]}])");
        RuleDialog dialog(p, 0, nullptr);
        auto *trigger = child<SableQt::ComboBox>(dialog, "automationRuleTrigger");
        auto *scope = child<SableQt::ComboBox>(dialog, "automationRuleScope");
        QVERIFY(rowShown(dialog, "automationRuleScope"));
        QVERIFY(rowShown(dialog, "automationRuleInterval"));
        QStringList labels;
        for (int i = 0; i < scope->count(); ++i)
            labels.append(scope->itemText(i));
        // tabs2 has no names and so one page "标签1".
        QCOMPARE(labels, (QStringList{"全部页面", "tabs1 · A (第 1 页)", "tabs1 · B (第 2 页)", "tabs2 · 标签1 (第 1 页)"}));
        // The stored rule has no tabWidgetId, which for a periodic rule means all pages.
        QCOMPARE(scope->currentIndex(), 0);
        // From "all pages" to a page trigger: the first page.
        selectData(trigger, "pageEnter");
        QCOMPARE(scope->currentText(), QStringLiteral("tabs1 · A (第 1 页)"));
        QVERIFY(!rowShown(dialog, "automationRuleInterval"));
        // The data of a scope entry is an object with the two keys of the saved rule. Indexes
        // count from 0 and labels from 1, so index 1 is the entry "tabs1 · B (第 2 页)".
        selectData(scope, QJsonObject{{"tabWidgetId", "tabs1"}, {"tabIndex", 1}});
        const QJsonObject rule = dialog.rule();
        QCOMPARE(rule.value("tabWidgetId").toString(), QStringLiteral("tabs1"));
        QCOMPARE(rule.value("tabIndex").toInt(), 1);
        // A trigger without scope empties the box and saves no scope.
        selectData(trigger, "conditionRising");
        QCOMPARE(scope->count(), 0);
        QVERIFY(!rowShown(dialog, "automationRuleScope"));
        // The page picked before must not survive in the saved rule once its trigger has no scope.
        QCOMPARE(dialog.rule().value("tabWidgetId").toString(), QString());
        QCOMPARE(problemOf(dialog), QStringLiteral("请填写触发条件"));
        QVERIFY(!dialog.yesButton()->isEnabled());
        // The blanks around the condition are cut when the rule is read. The stored action has no
        // expression, and filling in the condition is still enough to enable Yes.
        child<QLineEdit>(dialog, "automationRuleCondition")->setText("  T['on']  ");
        QVERIFY(dialog.yesButton()->isEnabled());
        QCOMPARE(dialog.rule().value("condition").toString(), QStringLiteral("T['on']"));
    }

    void pageTriggerWithoutTabWidgets()
    {
        Project p = fixture();
        // Without tab widgets there is no page to choose, so a page trigger can't be completed,
        // and the dialog has to say so instead of saving an empty scope.
        p.widgets = QJsonArray();
        RuleDialog dialog(p, -1, nullptr);
        selectData(child<SableQt::ComboBox>(dialog, "automationRuleTrigger"), "pageEnter");
        QCOMPARE(child<SableQt::ComboBox>(dialog, "automationRuleScope")->count(), 0);
        QCOMPARE(problemOf(dialog), QStringLiteral("请选择页签范围"));
        QVERIFY(!dialog.validateRule());
    }

    // The spin box limits the value when the rule is loaded, and the rule is saved from the box: a
    // stored 10 becomes 50 and 250 stays. The last row shows that this also holds for a trigger
    // that hides the interval.
    void intervalIsClampedAndAlwaysSaved_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("saved");
        QTest::newRow("below the range") << "periodic" << 10 << 50;
        QTest::newRow("in range") << "periodic" << 250 << 250;
        QTest::newRow("not periodic") << "startup" << 10 << 50;
    }
    void intervalIsClampedAndAlwaysSaved()
    {
        QFETCH(QString, trigger);
        QFETCH(int, stored);
        QFETCH(int, saved);
        Project p = fixture();
        // Built from objects rather than text because trigger and interval come from the data row.
        p.logic.insert("rules", QJsonArray{QJsonObject{{"name", "r"}, {"trigger", trigger}, {"intervalMs", stored},
                                                       {"actions", arr(R"([{"kind":"setParameter","target":"hb"}])")}}});
        RuleDialog dialog(p, 0, nullptr);
        QCOMPARE(child<QSpinBox>(dialog, "automationRuleInterval")->value(), saved);
        QCOMPARE(dialog.rule().value("intervalMs").toInt(), saved);
    }

    // Stored scopes that match no entry. An index that is missing or is not a number, such as the
    // text "1", reads as a deleted page. A proper index without a page is named counting from 1,
    // so 4 becomes 第 5 页.
    void storedScopeStaysUntilEdited_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("label");
        QTest::newRow("no page index") << R"({"name":"r","trigger":"pageLeave","tabWidgetId":"tabs1"})"
                                       << "tabs1 · 页面已删除";
        QTest::newRow("page gone") << R"({"name":"r","trigger":"periodic","tabWidgetId":"tabs1","tabIndex":4})"
                                   << "tabs1 · 第 5 页（不存在）";
        QTest::newRow("tab widget gone") << R"({"name":"r","trigger":"pageEnter","tabWidgetId":"old","tabIndex":0})"
                                         << "old · 第 1 页（不存在）";
        QTest::newRow("text page index") << R"({"name":"r","trigger":"pageEnter","tabWidgetId":"tabs1","tabIndex":"1"})"
                                         << "tabs1 · 页面已删除";
    }
    void storedScopeStaysUntilEdited()
    {
        QFETCH(QString, rule);
        QFETCH(QString, label);
        Project p = fixture();
        p.logic.insert("rules", QJsonArray{obj(rule.toUtf8())});
        const QJsonObject stored = p.logic.value("rules").toArray().at(0).toObject();
        RuleDialog dialog(p, 0, nullptr);
        auto *scope = child<SableQt::ComboBox>(dialog, "automationRuleScope");
        QCOMPARE(scope->currentText(), label);
        // Saved exactly as stored, a missing page index staying missing.
        QJsonObject saved = dialog.rule();
        // The stored values have to come back unchanged, including their type. Turning a missing
        // index into 0 would quietly point the rule at the first page.
        QCOMPARE(saved.value("tabWidgetId"), stored.value("tabWidgetId"));
        QCOMPARE(saved.contains("tabIndex"), stored.contains("tabIndex"));
        QCOMPARE(saved.value("tabIndex"), stored.value("tabIndex"));
        QVERIFY(!dialog.yesButton()->isEnabled());
        // Once the user picks a page, that page is saved.
        selectData(scope, QJsonObject{{"tabWidgetId", "tabs1"}, {"tabIndex", 1}});
        saved = dialog.rule();
        QCOMPARE(saved.value("tabWidgetId").toString(), QStringLiteral("tabs1"));
        // Compared as a JSON number, so the text "1" would not pass.
        QCOMPARE(saved.value("tabIndex"), QJsonValue(1));
    }

    // A rule may hold values that the dialog does not know. Opening and saving must not lose them,
    // so the trigger, the action kind, the target and the extra keys keep and note all come back.
    void storedTriggerAndKindOutsideTheLists()
    {
        Project p = fixture(R"([{"name":"r","trigger":"onMoon","keep":"me",
            "actions":[{"kind":"launch","target":"rocket","expression":" 3 ","note":"x"}]}])");
        RuleDialog dialog(p, 0, nullptr);
        // An unknown trigger gets no entry of its own and leaves the box without a selection, and
        // yet rule() still returns the stored text below. An unknown kind or target is handled
        // differently: it becomes an entry marked as unavailable.
        QCOMPARE(child<SableQt::ComboBox>(dialog, "automationRuleTrigger")->currentIndex(), -1);
        QCOMPARE(problemOf(dialog), QStringLiteral("请选择有效的触发时机"));
        SableQt::ComboBox *kind = cellCombo(dialog, 0, 0);
        QCOMPARE(kind->currentText(), QStringLiteral("launch（不可用）"));
        QCOMPARE(cellCombo(dialog, 0, 1)->currentText(), QStringLiteral("rocket（不可用）"));
        QJsonObject saved = dialog.rule();
        QCOMPARE(saved.value("trigger").toString(), QStringLiteral("onMoon"));
        QCOMPARE(saved.value("keep").toString(), QStringLiteral("me"));
        const QJsonObject action = saved.value("actions").toArray().at(0).toObject();
        QCOMPARE(action.value("kind").toString(), QStringLiteral("launch"));
        QCOMPARE(action.value("target").toString(), QStringLiteral("rocket"));
        // The expression is trimmed, so " 3 " is saved as "3".
        QCOMPARE(action.value("expression").toString(), QStringLiteral("3"));
        QCOMPARE(action.value("note").toString(), QStringLiteral("x"));
        // Picking a kind replaces it; keys the dialog does not know stay.
        selectData(kind, "setParameter");
        const QJsonObject picked = dialog.rule().value("actions").toArray().at(0).toObject();
        QCOMPARE(picked.value("kind").toString(), QStringLiteral("setParameter"));
        // "rocket" is no parameter, so the first parameter replaces it, while the expression was
        // filled in and stays 3.
        QCOMPARE(picked.value("target").toString(), QStringLiteral("hb"));
        QCOMPARE(picked.value("expression").toString(), QStringLiteral("3"));
        QCOMPARE(picked.value("note").toString(), QStringLiteral("x"));
    }

    void deletedButtonStaysAsTarget()
    {
        Project p = fixture(R"([{"name":"r","trigger":"startup","actions":[{"kind":"triggerButton","target":"gone"}]}])");
        RuleDialog dialog(p, 0, nullptr);
        QCOMPARE(cellCombo(dialog, 0, 1)->currentText(), QStringLiteral("gone（不可用）"));
        QCOMPARE(problemOf(dialog), QStringLiteral("找不到按钮控件 gone"));
        QVERIFY(!dialog.yesButton()->isEnabled());
        const QJsonObject action = dialog.rule().value("actions").toArray().at(0).toObject();
        QCOMPARE(action.value("target").toString(), QStringLiteral("gone"));
        // A button press has no value, so the key is left out of the action instead of being saved
        // empty.
        QVERIFY(!action.contains("expression"));
    }

    void buttonTargetsAndExpressionField()
    {
        Project p = fixture(R"([{"name":"r","trigger":"startup","actions":[{"kind":"triggerButton","target":"btn1"}]}])");
        RuleDialog dialog(p, 0, nullptr);
        SableQt::ComboBox *targets = cellCombo(dialog, 0, 1);
        QStringList labels;
        for (int i = 0; i < targets->count(); ++i)
            labels.append(targets->itemText(i));
        // Buttons are found at any depth, inside a tab widget or a frame. btn3 has an empty text,
        // which does not fall back to its title, so its id stands alone.
        QCOMPARE(labels, (QStringList{"btn1 · Go", "btn2 · Reset", "btn3"}));
        QLineEdit *expression = cellEdit(dialog, 0);
        QVERIFY(!expression->isEnabled());
        QCOMPARE(expression->text(), QString());
        selectData(cellCombo(dialog, 0, 0), "setParameter");
        QVERIFY(expression->isEnabled());
        // The field was empty when the kind changed, so it gets the default 1. An expression
        // already there is kept, as the 3 in the test before the last one.
        QCOMPARE(expression->text(), QStringLiteral("1"));
        QCOMPARE(dialog.rule().value("actions").toArray().at(0).toObject().value("expression").toString(),
                 QStringLiteral("1"));
        selectData(cellCombo(dialog, 0, 0), "triggerButton");
        QVERIFY(!expression->isEnabled());
        // Going back to a button action clears the field as well as disabling it, so no leftover
        // expression is saved.
        QCOMPARE(expression->text(), QString());
        QCOMPARE(expression->placeholderText(), QStringLiteral("—"));
        QVERIFY(!dialog.rule().value("actions").toArray().at(0).toObject().contains("expression"));
        // A calculated point is no write target; with no device points nothing is offered.
        selectData(cellCombo(dialog, 0, 0), "writePoint");
        QCOMPARE(cellCombo(dialog, 0, 1)->count(), 0);
    }

    // An action kind or target longer than its column ends with an ellipsis and shows whole
    // as tool tip, in either language; a text that fits shows whole.
    void actionChoicesFitOrElide_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("zh_CN") << false;
        QTest::newRow("en_US") << true;
    }

    void actionChoicesFitOrElide()
    {
        QFETCH(bool, english);
        std::unique_ptr<vtltest::EnglishTable> translation;
        // Created before the dialog, so that its captions are built with the table in place, and
        // declared before it, so that it outlives the dialog.
        if (english)
            translation = std::make_unique<vtltest::EnglishTable>();
        Project p = fixture(R"([{"name":"r","trigger":"startup","actions":[{"kind":"triggerButton","target":"btn1"}]}])");
        RuleDialog dialog(p, 0, nullptr);
        dialog.resize(760, 560);
        dialog.show();
        // The column widths that decide about the ellipsis are reliable only once the dialog is on
        // screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int column : {0, 1}) {
            auto *box = dynamic_cast<ElidedComboBox *>(cellCombo(dialog, 0, column));
            QVERIFY(box);
            const QString shown = box->shownText();
            // Holds for both outcomes: whatever is shown, whole or shortened, may not be wider
            // than the box.
            QVERIFY2(box->fontMetrics().horizontalAdvance(shown) <= box->width(), qPrintable(shown));
            if (box->isElided()) {
                // U+2026 is the single ellipsis character, not three dots. The whole text then has
                // to be found in the tool tip.
                QVERIFY(shown.endsWith(QChar(0x2026)));
                QVERIFY(box->toolTip().contains(box->text()));
            } else {
                QCOMPARE(shown, box->text());
            }
        }
        // The longest kind in a narrow column: cut with an ellipsis, never clipped.
        auto *kind = dynamic_cast<ElidedComboBox *>(cellCombo(dialog, 0, 0));
        // A fixed width makes the shortened case certain, whatever the font and language gave
        // above.
        kind->setFixedWidth(90);
        QVERIFY(kind->isElided());
        QVERIFY(kind->shownText().endsWith(QChar(0x2026)));
    }

    void actionRowsAddAndRemove()
    {
        // The project passed here is a temporary that ends with this statement, so the dialog
        // can't lean on a reference to it afterwards.
        RuleDialog dialog(fixture(), -1, nullptr);
        auto *table = child<QTableWidget>(dialog, "automationRuleActions");
        child<QAbstractButton>(dialog, "addRuleAction")->click();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->currentRow(), 1);
        cellEdit(dialog, 1)->setText("T['hb'] +");
        // The unfinished expression is in row 1, and the message counts rows from 1, so it begins
        // with 动作 2. If the check fails, the rule is printed as JSON.
        QVERIFY2(problemOf(dialog).startsWith(QStringLiteral("动作 2 · ")), QJsonDocument(dialog.rule()).toJson().constData());
        // Removing the first row: the second row's signals still reach its own row.
        table->setCurrentCell(0, 0);
        child<QAbstractButton>(dialog, "removeRuleAction")->click();
        QCOMPARE(table->rowCount(), 1);
        // The row that was second is now row 0. Typing in it makes its expression cell the current
        // one, and its new text clears the problem; a handler that remembered the old row number
        // would reach for row 1, which no longer exists.
        cellEdit(dialog, 0)->setText("2");
        QCOMPARE(table->currentColumn(), 2);
        QVERIFY(dialog.yesButton()->isEnabled());
        table->setCurrentCell(0, 0);
        child<QAbstractButton>(dialog, "removeRuleAction")->click();
        QCOMPARE(problemOf(dialog), QStringLiteral("请至少添加一个执行动作"));
        // Removing with no row does nothing.
        child<QAbstractButton>(dialog, "removeRuleAction")->click();
        QCOMPARE(table->rowCount(), 0);
    }

    // Names are compared trimmed on both sides: " b  " and the stored " b " are both "b". A rule
    // does not clash with itself, so the opened index is left out; at -1 nothing is left out, and
    // "a" is refused.
    void duplicateNames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("own name") << 0 << "a" << false;
        QTest::newRow("another rule's, trimmed both sides") << 0 << " b  " << true;
        QTest::newRow("new rule onto a name") << -1 << "a" << true;
        QTest::newRow("blank") << 0 << "  " << true;
        QTest::newRow("free") << 0 << "c" << false;
    }
    void duplicateNames()
    {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        const Project p = fixture(R"([{"name":"a","trigger":"startup","actions":[{"kind":"setParameter","target":"hb"}]},
                                     {"name":" b ","trigger":"startup","actions":[]}])");
        // The second rule has no actions, but the dialog checks just the rule it edits, so the
        // name is the one thing that can go wrong in these rows.
        RuleDialog dialog(p, index, nullptr);
        child<QLineEdit>(dialog, "automationRuleName")->setText(typed);
        QCOMPARE(dialog.validateRule(), !refused);
        QCOMPARE(problemOf(dialog), refused ? QStringLiteral("联动规则名称不能为空或重复") : QString());
    }

    void noThresholdButtonWithoutPoints()
    {
        Project p = fixture();
        // Without points there is nothing to compare with a threshold and no parameter to set. The
        // button is then not created at all, and the first kind that still has targets is the
        // button press.
        p.logic.remove("points");
        RuleDialog dialog(p, -1, nullptr);
        QVERIFY(!dialog.findChild<QWidget *>("automationRuleThreshold"));
        QCOMPARE(cellCombo(dialog, 0, 0)->currentData().toString(), QStringLiteral("triggerButton"));
    }

    // An empty "focused" means that a table cell is expected, given by row and column; otherwise
    // the named widget is, and both numbers are -1. In actions[1].expression the index is the row
    // and the key the column, so it leads to row 1, column 2. A row that does not exist and an
    // unknown field both lead to the table itself.
    void focusesTheIssueField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("condition") << "condition" << "automationRuleCondition" << -1 << -1;
        QTest::newRow("trigger") << "trigger" << "automationRuleTrigger" << -1 << -1;
        QTest::newRow("page index") << "tabIndex" << "automationRuleScope" << -1 << -1;
        QTest::newRow("tab widget") << "tabWidgetId" << "automationRuleScope" << -1 << -1;
        QTest::newRow("interval") << "intervalMs" << "automationRuleInterval" << -1 << -1;
        QTest::newRow("second expression") << "actions[1].expression" << "" << 1 << 2;
        QTest::newRow("first target") << "actions[0].target" << "" << 0 << 1;
        QTest::newRow("second kind") << "actions[1].kind" << "" << 1 << 0;
        QTest::newRow("row beyond") << "actions[9].kind" << "automationRuleActions" << -1 << -1;
        QTest::newRow("anything else") << "name" << "automationRuleActions" << -1 << -1;
    }
    void focusesTheIssueField()
    {
        QFETCH(QString, field);
        QFETCH(QString, focused);
        QFETCH(int, row);
        QFETCH(int, column);
        // The rule is periodic because that trigger shows both the scope and the interval, and a
        // hidden field can't take the focus.
        const Project p = fixture(R"([{"name":"r","trigger":"periodic","actions":[
            {"kind":"setParameter","target":"hb","expression":"1"},{"kind":"setParameter","target":"on","expression":"True"}]}])");
        RuleDialog dialog(p, 0, nullptr);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        focusRuleField(dialog, field);
        QWidget *expected = focused.isEmpty()
                                ? cellInnerWidget(child<QTableWidget>(dialog, "automationRuleActions"), row, column)
                                : child<QWidget>(dialog, qPrintable(focused));
        QVERIFY(expected);
        // Focus may arrive a little later through the event loop, so the check is repeated until
        // it holds or times out.
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        if (row >= 0)
            QCOMPARE(child<QTableWidget>(dialog, "automationRuleActions")->currentRow(), row);
    }

    void scopeLabels()
    {
        // An empty tab widget id means no scope, which is an empty object and not one with an
        // empty id.
        QCOMPARE(ruleScope(obj(R"({"tabWidgetId":""})")), QJsonObject());
        // Copies the two scope keys just as they are, even an index that is no whole number, and
        // drops the rest. Judging the index is left to ruleScopeText below, which treats 2.5 and
        // -1 alike as a deleted page.
        QCOMPARE(ruleScope(obj(R"({"tabWidgetId":"t","tabIndex":2.5,"x":1})")), obj(R"({"tabWidgetId":"t","tabIndex":2.5})"));
        QCOMPARE(ruleScopeText(obj(R"({"tabWidgetId":"t","tabIndex":-1})")), QStringLiteral("t · 页面已删除"));
        QCOMPARE(ruleScopeText(obj(R"({"tabWidgetId":"t","tabIndex":2.5})")), QStringLiteral("t · 页面已删除"));
        QCOMPARE(ruleScopeText(obj(R"({"tabWidgetId":"t","tabIndex":0})")), QStringLiteral("t · 第 1 页（不存在）"));
        // Ids holding placeholders are shown as they are.
        QCOMPARE(ruleScopeText(obj(R"({"tabWidgetId":"%1%2","tabIndex":3})")), QStringLiteral("%1%2 · 第 4 页（不存在）"));
    }
};

QTEST_MAIN(TestRuleDialog)
#include "tst_ruledialog.moc"
