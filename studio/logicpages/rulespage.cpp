/*
 * Shows the project's automation rules in a searchable table with a detail panel beside it, and
 * lets the user add, edit, delete, reorder and enable them. Rules are addressed by handles
 * computed from the rule array, not by table rows, because the search hides rules. Reading goes
 * through m_edits.current in refresh, which rewrites the rows; updateDetails then fills the panel
 * from the cells. Each change goes through m_edits.edit, whose callback looks the handle up again
 * in the project it receives and leaves that project alone if the handle no longer resolves. The
 * writing methods do not call refresh themselves, so selecting the changed rule afterwards relies
 * on the table being up to date by then.
 */
#include "studio/logicpages/rulespage.h"

#include "core/i18n/translator.h"
#include "core/project/jsonmerge.h"
#include "core/project/logicchecks.h"
#include "gui/tablelook.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/view/itemviews.h"
#include "studio/logicpages/ruledialog.h"
#include "studio/studioshared.h"
#include "studio/workspace/logicjson.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace vtl {

namespace {

// These roles are stored on the item in column 1 only. The handle role ties a table row to its
// rule, so code that looks up a row has to read that column.
constexpr int kNameRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kProblemRole = Qt::UserRole + 2;
constexpr int kHandleRole = Qt::UserRole + 3;

// A key without a label comes back as it is, untranslated, so an unknown trigger or action kind
// stays visible in the table instead of turning blank.
QString labelForKey(const QList<QPair<QString, QString>> &labels, const QString &key)
{
    for (const auto &label : labels) {
        if (label.first == key)
            return translateString(label.second);
    }
    return key;
}

// The display strings of one rule. The two tips hold the same parts as their cells, one per line,
// and the detail panel shows them too; problem is empty when the checks report nothing; search is
// the text the filter looks in and is not displayed.
struct RuleTexts
{
    QString trigger;
    QString condition;
    QString conditionTip;
    QString actions;
    QString actionsTip;
    QString problem;
    QString search;
};

// For example, a periodic rule with intervalMs 500, no scope and the condition "a > 1" gives the
// condition cell "500 ms · 全部页面 · a > 1". A rule without any of these parts gives an empty cell,
// for which the detail panel substitutes its own wording.
RuleTexts ruleTexts(const QJsonObject &rule, const Project &project, const QList<TabPageScope> &scopes)
{
    RuleTexts texts;
    const QString trigger = rule.value(QLatin1String("trigger")).toString();
    texts.trigger = labelForKey(ruleTriggerLabels(), trigger);
    QStringList parts;
    if (trigger == QLatin1String("periodic"))
        parts.append(AutomationRulesPage::tr("%1 ms").arg(rule.value(QLatin1String("intervalMs")).toInt(1000)));
    // Scope is shown just for page triggers and periodic rules; under another trigger a stored
    // scope does not appear in this column.
    if (isPageTrigger(trigger) || trigger == QLatin1String("periodic")) {
        const QJsonObject scope = ruleScope(rule);
        if (scope.isEmpty()) {
            parts.append(AutomationRulesPage::tr("全部页面"));
        } else {
            QString label;
            // A scope matches a page only if the whole JSON objects are equal, so an extra key or
            // a different value type falls through to ruleScopeText, as does a page that no longer
            // exists.
            for (const TabPageScope &page : scopes) {
                if (page.scope == scope) {
                    label = page.label;
                    break;
                }
            }
            parts.append(label.isEmpty() ? ruleScopeText(scope) : label);
        }
    }
    const QString condition = rule.value(QLatin1String("condition")).toString();
    if (!condition.isEmpty())
        parts.append(condition);
    texts.condition = parts.join(QStringLiteral(" · "));
    texts.conditionTip = parts.join(QLatin1Char('\n'));

    QStringList actions;
    QStringList tips;
    const QJsonArray list = rule.value(QLatin1String("actions")).toArray();
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject action = list.at(i).toObject();
        const QString kind = action.value(QLatin1String("kind")).toString();
        const QString text = labelForKey(ruleActionLabels(), kind) + QLatin1Char(' ')
                             + action.value(QLatin1String("target")).toString();
        actions.append(text);
        // Both values go into one arg call, which replaces the markers in a single pass. Chained
        // calls would also expand a "%1" or "%2" that happens to occur in a target name.
        QString tip = QStringLiteral("%1. %2").arg(QString::number(i + 1), text);
        const QString expression = action.value(QLatin1String("expression")).toString();
        // The expression appears in the tip only, and not for triggerButton, even if one is stored
        // there.
        if (kind != QLatin1String("triggerButton") && !expression.isEmpty())
            tip += QStringLiteral(" ← ") + expression;
        tips.append(tip);
    }
    texts.actions = actions.join(QStringLiteral(" → "));
    texts.actionsTip = tips.join(QLatin1Char('\n'));

    // One problem is kept per rule: the action check runs only when the logic check has returned
    // an empty text, so solving the first problem can bring up a second one.
    texts.problem = checkRuleForLogic(rule, project.logic);
    if (texts.problem.isEmpty())
        texts.problem = checkRuleActions(rule, project.logic, project.widgets, project.serialParseMode());
    // The newlines keep a search from matching across the end of one field and the start of the
    // next. The compact JSON makes ids, expressions and raw keys findable as well, so typing
    // "intervalMs" finds the rules that store that key.
    texts.search = QStringList{rule.value(QLatin1String("name")).toString(), texts.trigger, texts.condition,
                               texts.actions}
                       .join(QLatin1Char('\n'))
                   + QString::fromUtf8(QJsonDocument(rule).toJson(QJsonDocument::Compact));
    return texts;
}

QJsonArray rulesOf(const Project &project)
{
    return project.logic.value(kRules).toArray();
}

} // namespace

// Gives each rule a handle that is unique within this array: "id:" plus the id if exactly one rule
// has it, otherwise "row:" plus the index. Ids a, b, a and an empty one give row:0, id:b, row:2,
// row:3. Handles depend on the whole array: once the first rule is deleted, the remaining "a" is
// unique and its handle becomes id:a. A handle must therefore be computed again after the array
// changes.
QStringList ruleHandles(const QJsonArray &rules)
{
    QHash<QString, int> idCounts;
    for (const QJsonValue &value : rules)
        ++idCounts[value.toObject().value(QLatin1String("id")).toString()];
    QStringList handles;
    handles.reserve(rules.size());
    for (int i = 0; i < rules.size(); ++i) {
        const QString id = rules.at(i).toObject().value(QLatin1String("id")).toString();
        handles.append(!id.isEmpty() && idCounts.value(id) == 1 ? QStringLiteral("id:") + id
                                                                : QStringLiteral("row:") + QString::number(i));
    }
    return handles;
}

// An index out of range gives an empty handle, which callers treat as "no rule".
QString ruleHandle(const QJsonArray &rules, int index)
{
    return index >= 0 && index < rules.size() ? ruleHandles(rules).at(index) : QString();
}

// Returns -1 for an empty or unknown handle. An "id:" handle also stops resolving when a second
// rule takes the same id, since both rules are then addressed by row.
int ruleIndexOfHandle(const QJsonArray &rules, const QString &handle)
{
    return handle.isEmpty() ? -1 : int(ruleHandles(rules).indexOf(handle));
}

AutomationRulesPage::AutomationRulesPage(const ProjectEdits &edits, QWidget *parent)
    : QWidget(parent)
    , m_edits(edits)
{
    setObjectName(QStringLiteral("automationRulesPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_search = new SableQt::LineEdit(this);
    m_search->setObjectName(QStringLiteral("ruleSearch"));
    m_search->setPlaceholderText(tr("搜索联动规则"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    m_table = new SableQt::TableWidget(splitter);
    m_table->setObjectName(QStringLiteral("projectAutomationRules"));
    setupTableView(m_table, 42);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnCount(6);
    m_table->setHorizontalHeaderLabels(
        {tr("启用"), tr("名称"), tr("触发时机"), tr("触发条件 / 范围"), tr("执行动作"), tr("配置")});
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(56);
    // The 0 stands for the actions column, which stretches and gets no fixed width.
    const int widths[] = {62, 156, 118, 250, 0, 92};
    for (int column = 0; column < 6; ++column) {
        if (column == 4) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
            continue;
        }
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        m_table->setColumnWidth(column, widths[column]);
    }
    // The rows' "配置…" buttons show their whole, possibly translated, text. What that adds to
    // the settings column comes off the condition column, so that the actions column keeps its
    // room; a header longer than its column ends with an ellipsis.
    SableQt::PushButton configure(tr("配置…"));
    // Polishing applies the style before measuring, so that the size hint is that of a button as
    // it will be displayed.
    configure.ensurePolished();
    // If the padded button needs 110 pixels, extra is 18: the settings column grows from 92 to 110
    // and the condition column shrinks from 250 to 232. A narrower button gives extra 0 and leaves
    // both widths alone.
    const int extra = qMax(0, paddedCellWidth(m_table, 5, configure.sizeHint().width()) - widths[5]);
    m_table->setColumnWidth(5, widths[5] + extra);
    m_table->setColumnWidth(3, qMax(header->minimumSectionSize(), widths[3] - extra));

    auto *scroll = new SableQt::ScrollArea(splitter);
    scroll->enableTransparentBackground(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *panel = new QWidget(scroll);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(14, 6, 6, 6);
    panelLayout->setSpacing(12);
    m_title = new SableQt::SubtitleLabel(panel);
    m_title->setWordWrap(true);
    // Rule names and expressions are user text; as plain text, a "<" in them is displayed and not
    // read as markup. The value labels below are set the same way.
    m_title->setTextFormat(Qt::PlainText);
    panelLayout->addWidget(m_title);
    // Captions over their values, as a form whose rows wrap: Qt 6.4's QFormLayout writes out of
    // bounds computing such a form's height once rows are hidden.
    m_details = new QVBoxLayout();
    m_details->setSpacing(8);
    // Adds the caption directly before its value. updateDetails finds a caption as the item just
    // ahead of the value in m_details, so nothing may be inserted between the two.
    auto addRow = [this, panel](const QString &caption) {
        auto *label = new SableQt::StrongBodyLabel(caption, panel);
        auto *value = new SableQt::BodyLabel(panel);
        value->setWordWrap(true);
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAccessibleName(caption);
        label->setBuddy(value);
        m_details->addWidget(label);
        m_details->addWidget(value);
        return value;
    };
    m_trigger = addRow(tr("触发时机"));
    m_condition = addRow(tr("触发条件 / 范围"));
    m_actions = addRow(tr("执行动作"));
    m_issue = addRow(tr("待处理异常"));
    panelLayout->addLayout(m_details);
    m_editButton = new SableQt::PushButton(tr("编辑规则…"), panel);
    panelLayout->addWidget(m_editButton);
    panelLayout->addStretch(1);
    scroll->setWidget(panel);
    splitter->addWidget(m_table);
    splitter->addWidget(scroll);
    splitter->setSizes({720, 275});
    layout->addWidget(splitter, 1);

    auto *tools = new QHBoxLayout();
    auto *add = new SableQt::PushButton(tr("添加规则"), this);
    add->setObjectName(QStringLiteral("addAutomationRule"));
    auto *remove = new SableQt::PushButton(tr("删除规则"), this);
    remove->setObjectName(QStringLiteral("removeAutomationRule"));
    auto *up = new SableQt::PushButton(tr("上移"), this);
    up->setObjectName(QStringLiteral("moveRuleUp"));
    auto *down = new SableQt::PushButton(tr("下移"), this);
    down->setObjectName(QStringLiteral("moveRuleDown"));
    tools->addWidget(add);
    tools->addWidget(remove);
    tools->addWidget(up);
    tools->addWidget(down);
    tools->addStretch(1);
    layout->addLayout(tools);

    // The empty handle has to be stopped here, because edit takes it as a request for a new rule.
    connect(m_editButton, &QAbstractButton::clicked, this, [this] {
        const QString handle = selectedRuleHandle();
        if (!handle.isEmpty())
            edit(handle, QString());
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &AutomationRulesPage::updateDetails);
    connect(add, &QAbstractButton::clicked, this, [this] { edit(QString(), QString()); });
    connect(remove, &QAbstractButton::clicked, this, &AutomationRulesPage::remove);
    connect(up, &QAbstractButton::clicked, this, [this] { move(-1); });
    connect(down, &QAbstractButton::clicked, this, [this] { move(1); });
    connect(m_search, &QLineEdit::textChanged, this, &AutomationRulesPage::refresh);
    // Comes last because refresh reads the search field and writes to the table, the detail labels
    // and the edit button, all of which must exist by now.
    refresh();
}

AutomationRulesPage::~AutomationRulesPage()
{
    // Children still signal while they go (a focused field finishes its editing); by then
    // this object is gone, so their connections to it end first.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

// Empty when there is no selection. The current cell alone is not enough: a table can keep a
// current cell after its selection is cleared, so the item must be selected too.
QString AutomationRulesPage::selectedRuleHandle() const
{
    const int row = m_table->currentRow();
    const QTableWidgetItem *item = row >= 0 ? m_table->item(row, 1) : nullptr;
    return item && item->isSelected() ? item->data(kHandleRole).toString() : QString();
}

// Reloads the project and rewrites the table in place, reusing rows and items. An empty search
// matches every rule. The selection follows the handle, not the row number, and is dropped when
// the filter hides the selected rule.
void AutomationRulesPage::refresh()
{
    // Read before the rows are rewritten, as the same row may hold another rule afterwards.
    const QString selected = selectedRuleHandle();
    // Keeps itemSelectionChanged from running updateDetails on half-filled rows; this is why
    // updateDetails is called explicitly at the end.
    const QSignalBlocker blocker(m_table);
    if (m_edits.current)
        m_project = m_edits.current();
    const QJsonArray rules = rulesOf(m_project);
    const QList<TabPageScope> scopes = tabPageScopes(m_project);
    const QString search = m_search->text();
    const QStringList handles = ruleHandles(rules);
    int n = 0;
    for (int index = 0; index < rules.size(); ++index) {
        const QJsonObject rule = rules.at(index).toObject();
        const RuleTexts texts = ruleTexts(rule, m_project, scopes);
        if (!texts.search.contains(search, Qt::CaseInsensitive))
            continue;
        const QString name = rule.value(QLatin1String("name")).toString();
        const QString handle = handles.at(index);
        if (m_table->rowCount() == n)
            m_table->insertRow(n);
        QTableWidgetItem *nameItem = m_table->item(n, 1);
        // The checkbox and button capture the handle when they are connected, so a row that
        // changes to another rule needs new ones. If a search hides the first rule, row 0 now
        // shows the second, and its old widgets would still act on the first. The comparison has
        // to happen before the handle role is overwritten below.
        if (!nameItem || nameItem->data(kHandleRole).toString() != handle) {
            auto *check = new SableQt::CheckBox(m_table);
            check->setAccessibleName(tr("启用"));
            connect(check, &QCheckBox::toggled, this, [this, handle](bool on) { setRuleEnabled(handle, on); });
            setPaddedCellWidget(m_table, n, 0, check, Qt::AlignCenter);
            auto *configure = new SableQt::PushButton(tr("配置…"), m_table);
            connect(configure, &QAbstractButton::clicked, this, [this, handle] { edit(handle, QString()); });
            setPaddedCellWidget(m_table, n, 5, configure);
        }
        if (auto *check = qobject_cast<QCheckBox *>(cellInnerWidget(m_table, n, 0))) {
            // Without the blocker, setChecked would emit toggled and a mere refresh would write to
            // the project through setRuleEnabled. A rule without an "enabled" value counts as
            // enabled.
            const QSignalBlocker checkBlocker(check);
            check->setChecked(rule.value(QLatin1String("enabled")).toBool(true));
        }
        const QString cells[] = {name, texts.trigger, texts.condition, texts.actions};
        for (int column = 1; column <= 4; ++column) {
            QTableWidgetItem *item = m_table->item(n, column);
            if (!item) {
                item = new QTableWidgetItem();
                m_table->setItem(n, column, item);
            }
            item->setText(cells[column - 1]);
            item->setToolTip(cells[column - 1]);
        }
        // Replaces the one-line tooltips from the loop. updateDetails reads these two tooltips as
        // its text, so they carry data and must be set before it runs.
        m_table->item(n, 3)->setToolTip(texts.conditionTip);
        m_table->item(n, 4)->setToolTip(texts.actionsTip);
        nameItem = m_table->item(n, 1);
        nameItem->setIcon(texts.problem.isEmpty() ? QIcon()
                                                  : style()->standardIcon(QStyle::SP_MessageBoxWarning));
        // A problem takes the place of the name as the tooltip. Once it is gone, the loop above
        // has already put the name back.
        if (!texts.problem.isEmpty())
            nameItem->setToolTip(texts.problem);
        nameItem->setData(kNameRole, name);
        nameItem->setData(kIdRole, rule.value(QLatin1String("id")).toString());
        nameItem->setData(kProblemRole, texts.problem);
        nameItem->setData(kHandleRole, handle);
        ++n;
    }
    // Cuts off rows left over from an earlier pass that listed more rules.
    m_table->setRowCount(n);
    const int row = selected.isEmpty() ? -1 : rowOfHandle(selected);
    if (row >= 0)
        m_table->setCurrentCell(row, 1);
    else
        m_table->setCurrentCell(-1, -1);
    updateDetails();
}

// Works from the table's cells rather than from the project, so it shows the state of the last
// refresh. Without a selection the rows and the edit button are hidden; the labels for trigger,
// condition and actions then keep their old text unseen.
void AutomationRulesPage::updateDetails()
{
    const int row = m_table->currentRow();
    QTableWidgetItem *nameItem = row >= 0 ? m_table->item(row, 1) : nullptr;
    const bool selected = nameItem && nameItem->isSelected();
    if (selected) {
        m_title->setText(nameItem->text());
        m_trigger->setText(m_table->item(row, 2)->text());
        const QString condition = m_table->item(row, 3)->toolTip();
        m_condition->setText(condition.isEmpty() ? tr("无附加条件") : condition);
        const QString actions = m_table->item(row, 4)->toolTip();
        m_actions->setText(actions.isEmpty() ? tr("未设置") : actions);
    } else {
        m_title->setText(tr("选择联动规则以查看详情"));
    }
    // Each caption sits right above its value.
    const auto showRow = [this](QWidget *value, bool visible) {
        if (QLayoutItem *caption = m_details->itemAt(m_details->indexOf(value) - 1); caption && caption->widget())
            caption->widget()->setVisible(visible);
        value->setVisible(visible);
    };
    showRow(m_trigger, selected);
    showRow(m_condition, selected);
    showRow(m_actions, selected);
    m_editButton->setVisible(selected);
    const QString problem = selected ? nameItem->data(kProblemRole).toString() : QString();
    m_issue->setText(problem);
    showRow(m_issue, !problem.isEmpty());
}

// Finds the first displayed row whose name or id equals the key; a name match in an upper row wins
// over an id match further down. An empty key can match a rule without a name, but is kept from
// matching rules merely because they have no id.
int AutomationRulesPage::rowOfRule(const QString &key) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *item = m_table->item(row, 1);
        if (item && (item->text() == key || (!key.isEmpty() && item->data(kIdRole).toString() == key)))
            return row;
    }
    return -1;
}

// Searches the displayed rows only, so -1 can also mean that the filter hides the rule.
int AutomationRulesPage::rowOfHandle(const QString &handle) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *item = m_table->item(row, 1);
        if (item && item->data(kHandleRole).toString() == handle)
            return row;
    }
    return -1;
}

void AutomationRulesPage::selectHandle(const QString &handle)
{
    int row = rowOfHandle(handle);
    if (row < 0 && !m_search->text().isEmpty()) {
        // Clearing the field emits textChanged, which runs refresh before clear returns; the
        // second lookup therefore sees the unfiltered table. The search is given up only if the
        // rule was not found with it.
        m_search->clear();
        row = rowOfHandle(handle);
    }
    if (row >= 0)
        m_table->setCurrentCell(row, 1);
}

// Selects the rule with this name or id, dropping the search if it hides the rule, and with a
// non-empty issueField also opens the editor on that field. An unknown key leaves the selection as
// it was.
void AutomationRulesPage::showRule(const QString &key, const QString &issueField)
{
    int row = rowOfRule(key);
    if (row < 0 && !m_search->text().isEmpty()) {
        m_search->clear();
        row = rowOfRule(key);
    }
    if (row < 0)
        return;
    m_table->setCurrentCell(row, 1);
    if (!issueField.isEmpty())
        edit(selectedRuleHandle(), issueField);
}

// An empty handle creates a rule. A handle that no longer resolves ends the call, so that a
// vanished rule is not mistaken for a new one.
void AutomationRulesPage::edit(const QString &handle, const QString &issueField)
{
    if (!m_edits.current)
        return;
    const Project project = m_edits.current();
    const QJsonArray rules = rulesOf(project);
    const int index = handle.isEmpty() ? -1 : ruleIndexOfHandle(rules, handle);
    if (!handle.isEmpty() && index < 0)
        return;
    const QJsonObject original = index >= 0 ? rules.at(index).toObject() : QJsonObject();

    // The dialog is a child of the window and may be destroyed with it while exec runs its own
    // event loop. The QPointer then becomes null, which the code checks before reading the result.
    QPointer<RuleDialog> dialog = new RuleDialog(project, index, window());
    // Taken before the user can change anything. It may differ from the stored rule where the
    // dialog fills in values, so comparing it with the final result isolates the user's edits.
    const QJsonObject base = dialog->rule();
    if (!issueField.isEmpty()) {
        // exec blocks, so the focus request is queued first and runs once the dialog's event loop
        // is turning. With the dialog as context, the call is dropped if the dialog goes away.
        QTimer::singleShot(0, dialog, [dialog, issueField] {
            if (dialog)
                focusRuleField(*dialog, issueField);
        });
    }
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    if (!accepted) {
        delete dialog.data();
        return;
    }
    const QJsonObject result = dialog->rule();
    delete dialog.data();
    if (!m_edits.edit)
        return;

    // Where the rule lands: an appended rule by its fresh id, an edited one by its handle.
    QString landed;
    // The callback captures locals by reference and landed is read right afterwards, so edit has
    // to run it before returning. The project may have changed while the dialog was open, hence
    // the fresh lookup of the handle.
    m_edits.edit(
        [&](Project &current) {
            QJsonArray list = rulesOf(current);
            if (index < 0) {
                list.append(result);
                current.logic.insert(kRules, list);
                landed = ruleHandle(list, int(list.size()) - 1);
                return;
            }
            const int at = ruleIndexOfHandle(list, handle);
            if (at < 0)
                return;
            const QJsonObject stored = list.at(at).toObject();
            // A rule without an id addressed by its row must still be the rule the user saw.
            if (handle.startsWith(QLatin1String("row:"))
                && stored.value(QLatin1String("name")) != original.value(QLatin1String("name")))
                return;
            // If the stored rule is still the one the dialog opened with, the result replaces it
            // whole. Otherwise it changed in the meantime, and the merge receives it together with
            // the dialog's starting and final values.
            list[at] = stored == original ? result : mergeObjectChanges(stored, base, result);
            current.logic.insert(kRules, list);
            landed = ruleHandle(list, at);
        },
        QString());
    if (!landed.isEmpty())
        selectHandle(landed);
}

void AutomationRulesPage::remove()
{
    const QString handle = selectedRuleHandle();
    if (handle.isEmpty() || !m_edits.edit)
        return;
    m_edits.edit(
        [handle](Project &project) {
            QJsonArray list = rulesOf(project);
            const int at = ruleIndexOfHandle(list, handle);
            if (at < 0)
                return;
            // The index comes from the array being changed, not from the table, whose row numbers
            // differ while a search is active.
            list.removeAt(at);
            project.logic.insert(kRules, list);
        },
        QString());
    // A row handle now names the rule that moved up into the row: nothing stays selected.
    if (handle.startsWith(QLatin1String("row:")))
        m_table->setCurrentCell(-1, -1);
}

// Moves the selected rule by delta places in the full array, not among the displayed rows. While a
// search is active it may pass a hidden neighbour, and the visible order then stays the same.
void AutomationRulesPage::move(int delta)
{
    const QString handle = selectedRuleHandle();
    if (handle.isEmpty() || !m_edits.edit)
        return;
    QString moved;
    m_edits.edit(
        [&](Project &project) {
            QJsonArray list = rulesOf(project);
            const int at = ruleIndexOfHandle(list, handle);
            const int to = at + delta;
            // Tests at as well as to: for an unknown handle at is -1, and a delta of 1 would make
            // to a valid 0. Moving past either end changes nothing and leaves moved empty.
            if (at < 0 || to < 0 || to >= list.size())
                return;
            const QJsonValue rule = list.takeAt(at);
            // The index to is right in both directions even though takeAt has shortened the list:
            // moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
            list.insert(to, rule);
            project.logic.insert(kRules, list);
            // Computed after the move, because a row handle changes with the position: row:2 moved
            // up becomes row:1, while row:2 now names the neighbour.
            moved = ruleHandle(list, to);
        },
        QString());
    if (!moved.isEmpty())
        selectHandle(moved);
}

// Called from a row's checkbox with the handle captured when it was built, so it works on a rule
// that is not selected. The other values of the rule are kept.
void AutomationRulesPage::setRuleEnabled(const QString &handle, bool enabled)
{
    if (!m_edits.edit)
        return;
    m_edits.edit(
        [handle, enabled](Project &project) {
            QJsonArray list = rulesOf(project);
            const int at = ruleIndexOfHandle(list, handle);
            if (at < 0)
                return;
            QJsonObject rule = list.at(at).toObject();
            rule.insert(QStringLiteral("enabled"), enabled);
            list[at] = rule;
            project.logic.insert(kRules, list);
        },
        QString());
}

} // namespace vtl
