/*
 * Edits one automation rule in a dialog and returns it as JSON from rule(), leaving the project
 * unchanged. The constructor loads the stored rule or starts a new one in m_rule, collects the tab
 * pages and the targets offered for the action kinds, and then fills the fields and action rows.
 * User changes end in validateRule(), which builds rule() afresh and checks it, so the message and
 * the accept button match what would be returned. m_rule and the stored action kept on each row
 * carry keys the form does not show, so these survive editing.
 */
#include "studio/logicpages/ruledialog.h"

#include "core/binding/valueconversion.h"
#include "core/catalog/tabnames.h"
#include "core/i18n/translator.h"
#include "core/project/datapoints.h"
#include "core/project/logicchecks.h"
#include "core/project/writepoints.h"
#include "gui/elidedwidgets.h"
#include "gui/fieldhelp.h"
#include "gui/tablelook.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/view/itemviews.h"
#include "studio/studioshared.h"
#include "studio/workspace/pointdialogs.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QPersistentModelIndex>
#include <QSet>
#include <QUuid>
#include <functional>

namespace vtl {

namespace {

const QString kTabWidgetId = QStringLiteral("tabWidgetId");
const QString kTabIndex = QStringLiteral("tabIndex");
// Dynamic property in which a row's kind box carries the action as it was stored; addActionRow()
// sets it and rule() reads it.
const char *const kOriginalAction = "originalAction";

// Decides both whether the scope row is shown and whether rule() takes a scope from it, so a
// trigger with a hidden scope box cannot pick up a scope.
bool isScopedTrigger(const QString &trigger)
{
    return isPageTrigger(trigger) || trigger == QLatin1String("periodic");
}

// "规则 n" with the smallest n that no rule uses (names compared trimmed).
QString freshRuleName(const QJsonArray &rules)
{
    QSet<QString> taken;
    for (const QJsonValue &value : rules)
        taken.insert(value.toObject().value(QLatin1String("name")).toString().trimmed());
    // With 规则 1 and 规则 3 taken the result is 规则 2. The loop ends because each n gives a different
    // name, so a translation of this text must keep its %1.
    for (int n = 1;; ++n) {
        const QString name = RuleDialog::tr("规则 %1").arg(n);
        if (!taken.contains(name.trimmed()))
            return name;
    }
}

} // namespace

// Gives one scope for each tab of each TabWidget, in the order the widgets are walked. A widget
// tabs1 with the tabs A and B gives the indexes 0 and 1, labelled as pages 1 and 2.
QList<TabPageScope> tabPageScopes(const Project &project)
{
    QList<TabPageScope> scopes;
    walkWidgets(project.widgets, [&scopes](const QJsonObject &widget) {
        if (widget.value(QLatin1String("type")).toString() != QLatin1String("TabWidget"))
            return;
        const QString id = widget.value(QLatin1String("id")).toString();
        const QStringList names =
            tabNames(widget.value(QLatin1String("properties")).toObject().value(QLatin1String("tabNames")).toString());
        for (int i = 0; i < names.size(); ++i) {
            // One arg() call fills the three places together, so a % sign in a tab name is not
            // taken for a placeholder.
            scopes.append({QJsonObject{{kTabWidgetId, id}, {kTabIndex, i}},
                           RuleDialog::tr("%1 · %2 (第 %3 页)").arg(id, names.at(i), QString::number(i + 1))});
        }
    });
    return scopes;
}

// Cuts a rule down to the two keys that tabPageScopes() produces, so that the two can be compared
// as whole objects. Without a widget id the result is empty, whatever the index says.
QJsonObject ruleScope(const QJsonObject &rule)
{
    if (rule.value(kTabWidgetId).toString().isEmpty())
        return QJsonObject();
    QJsonObject scope{{kTabWidgetId, rule.value(kTabWidgetId)}};
    // A missing index stays missing instead of becoming 0, which would silently point the rule at
    // the first page.
    if (rule.contains(kTabIndex))
        scope.insert(kTabIndex, rule.value(kTabIndex));
    return scope;
}

// Labels a scope that matches none of the existing pages. A missing or negative index, or one
// jsonWholeInt() gives no value for, reads as a deleted page; index 4 reads as page 5, which does
// not exist.
QString ruleScopeText(const QJsonObject &scope)
{
    const int index = scope.contains(kTabIndex) ? jsonWholeInt(scope.value(kTabIndex)).value_or(-1) : -1;
    const QString id = scope.value(kTabWidgetId).toString();
    if (index < 0)
        return RuleDialog::tr("%1 · 页面已删除").arg(id);
    return RuleDialog::tr("%1 · 第 %2 页（不存在）").arg(id, QString::number(index + 1));
}

// The fields are filled before the dialog's own signals are connected, so loading does not count
// as editing. m_scopeEdited in particular has to stay false until the user acts, or rule() would
// not keep a stored scope.
RuleDialog::RuleDialog(const Project &project, int ruleIndex, QWidget *parent)
    : AppDialog(tr("联动规则"), parent)
    , m_project(project)
    , m_ruleIndex(ruleIndex)
{
    setObjectName(QStringLiteral("automationRuleDialog"));
    setContentSize(QSize(760, 575));
    m_scopes = tabPageScopes(project);
    const QJsonArray rules = project.logic.value(kRules).toArray();
    if (ruleIndex >= 0 && ruleIndex < rules.size()) {
        m_rule = rules.at(ruleIndex).toObject();
    } else {
        // An index past the end counts as a new rule just like a negative one, so later tests need
        // only look for a value below 0.
        m_ruleIndex = -1;
        // The form does not show the id; a random UUID makes it distinct without comparing it with
        // the other rules.
        m_rule.insert(QStringLiteral("id"),
                      QString(QStringLiteral("rule_") + QUuid::createUuid().toString(QUuid::WithoutBraces)));
        m_rule.insert(QStringLiteral("name"), freshRuleName(rules));
        m_rule.insert(QStringLiteral("trigger"), QStringLiteral("startup"));
    }

    const QString parseMode = project.serialParseMode();
    for (const QJsonValue &value : project.logic.value(QLatin1String("points")).toArray()) {
        const QJsonObject point = value.toObject();
        const QString name = point.value(QLatin1String("name")).toString();
        // One point may be offered for both kinds: as a parameter, and below as a write target if
        // it has a write command.
        if (isParameterPoint(point))
            m_actionTargets[QStringLiteral("setParameter")].append({name, name});
        const QJsonObject command = pointWriteCommand(point);
        if (command.isEmpty())
            continue;
        QString problem;
        // A point whose write command cannot be resolved is left out and the reason dropped. If a
        // stored action already names it, fillActionTargets() still shows it as unavailable.
        if (resolveWritePointOf(command, point, project.widgets, parseMode, &problem, u"PushButton", true).ok)
            m_actionTargets[QStringLiteral("writePoint")].append({name, name});
    }
    walkWidgets(project.widgets, [this](const QJsonObject &widget) {
        if (widget.value(QLatin1String("type")).toString() != QLatin1String("PushButton"))
            return;
        const QString id = widget.value(QLatin1String("id")).toString();
        const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        // The title is used only when there is no text key at all. A button btn1 with just the
        // title Go is listed as "btn1 · Go", while one with an empty text is listed as btn1 alone.
        const QString text = properties.contains(QLatin1String("text"))
                                 ? properties.value(QLatin1String("text")).toString()
                                 : properties.value(QLatin1String("title")).toString();
        m_actionTargets[QStringLiteral("triggerButton")].append(
            {id, text.isEmpty() ? id : id + QStringLiteral(" · ") + text});
    });

    m_form = new QFormLayout();
    // Tight rows leave the actions table room for two rows inside the fixed frame.
    m_form->setVerticalSpacing(6);
    m_name = new SableQt::LineEdit(this);
    m_name->setObjectName(QStringLiteral("automationRuleName"));
    m_name->setText(m_rule.value(QLatin1String("name")).toString());
    m_form->addRow(new SableQt::BodyLabel(tr("名称"), this), m_name);
    m_trigger = new SableQt::ComboBox(this);
    m_trigger->setObjectName(QStringLiteral("automationRuleTrigger"));
    for (const auto &trigger : ruleTriggerLabels())
        m_trigger->addItem(translateString(trigger.second), QIcon(), trigger.first);
    m_trigger->setCurrentIndex(m_trigger->findData(m_rule.value(QLatin1String("trigger")).toString()));
    m_form->addRow(new SableQt::BodyLabel(tr("触发时机"), this), m_trigger);
    m_scope = new SableQt::ComboBox(this);
    m_scope->setObjectName(QStringLiteral("automationRuleScope"));
    m_form->addRow(new SableQt::BodyLabel(tr("页签范围"), this), m_scope);
    m_interval = new SableQt::SpinBox(this);
    m_interval->setObjectName(QStringLiteral("automationRuleInterval"));
    // From 50 ms up to one day. A stored interval outside this range is limited when loaded, so 10
    // comes back from rule() as 50; a missing one starts at 1000.
    m_interval->setRange(50, 86400000);
    m_interval->setValue(m_rule.value(QLatin1String("intervalMs")).toInt(1000));
    m_form->addRow(new SableQt::BodyLabel(tr("执行周期(ms)"), this), m_interval);
    m_conditionLabel = new SableQt::BodyLabel(this);
    auto *conditionRow = new QWidget(this);
    auto *conditionLayout = new QHBoxLayout(conditionRow);
    conditionLayout->setContentsMargins(0, 0, 0, 0);
    m_condition = new SableQt::LineEdit(conditionRow);
    m_condition->setObjectName(QStringLiteral("automationRuleCondition"));
    m_condition->setPlaceholderText(tr("如 T[\"温度\"] >= 55"));
    m_condition->setText(m_rule.value(QLatin1String("condition")).toString());
    conditionLayout->addWidget(m_condition, 1);
    const QStringList pointNames = dataPointNames(project.logic, false);
    if (!pointNames.isEmpty()) {
        auto *threshold = new SableQt::PushButton(tr("按阈值生成…"), conditionRow);
        threshold->setObjectName(QStringLiteral("automationRuleThreshold"));
        conditionLayout->addWidget(threshold);
        // The names are copied into the handler because pointNames ends with the constructor.
        // Setting the text also runs validateRule() through textChanged.
        connect(threshold, &QAbstractButton::clicked, this, [this, pointNames] {
            const QString condition = editThresholdCondition(pointNames, this);
            if (!condition.isEmpty())
                m_condition->setText(condition);
        });
    }
    m_form->addRow(m_conditionLabel, conditionRow);
    viewLayout()->addLayout(m_form);

    auto *actionsHeader = new QHBoxLayout();
    actionsHeader->addWidget(new SableQt::BodyLabel(tr("执行动作"), this));
    actionsHeader->addStretch(1);
    actionsHeader->addWidget(addFieldHelpButton(HelpTopic::ProjectRules, this));
    viewLayout()->addLayout(actionsHeader);
    m_actions = new SableQt::TableWidget(this);
    m_actions->setObjectName(QStringLiteral("automationRuleActions"));
    setupTableView(m_actions, 42);
    m_actions->setColumnCount(3);
    m_actions->setHorizontalHeaderLabels({tr("动作类型"), tr("目标"), tr("表达式 / 参数")});
    m_actions->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_actions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    viewLayout()->addWidget(m_actions, 1);
    auto *actionButtons = new QHBoxLayout();
    auto *addAction = new SableQt::PushButton(tr("添加动作"), this);
    addAction->setObjectName(QStringLiteral("addRuleAction"));
    auto *removeAction = new SableQt::PushButton(tr("删除动作"), this);
    removeAction->setObjectName(QStringLiteral("removeRuleAction"));
    actionButtons->addWidget(addAction);
    actionButtons->addWidget(removeAction);
    actionButtons->addStretch(1);
    viewLayout()->addLayout(actionButtons);
    m_problem = new SableQt::CaptionLabel(this);
    m_problem->setObjectName(QStringLiteral("automationRuleProblem"));
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    m_problem->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    viewLayout()->addWidget(m_problem);

    // Has to run before the first validateRule(), since rule() reads the scope box. It gets the
    // stored scope, so a page that no longer exists still has an entry.
    updateTriggerFields(ruleScope(m_rule));
    const QJsonArray actions = m_rule.value(QLatin1String("actions")).toArray();
    for (const QJsonValue &action : actions)
        addActionRow(action.toObject());
    // A new rule starts with one default action, while a stored rule without actions stays empty.
    if (m_ruleIndex < 0)
        addActionRow(QJsonObject());

    // addActionRow() does not validate by itself, because the constructor calls it once per stored
    // action; its other callers do so afterwards.
    connect(addAction, &QAbstractButton::clicked, this, [this] {
        addActionRow(QJsonObject());
        validateRule();
    });
    connect(removeAction, &QAbstractButton::clicked, this, [this] {
        const int row = m_actions->currentRow();
        if (row >= 0)
            m_actions->removeRow(row);
        validateRule();
    });
    connect(m_name, &QLineEdit::textChanged, this, [this] { validateRule(); });
    connect(m_condition, &QLineEdit::textChanged, this, [this] { validateRule(); });
    // Only changes by the user arrive here, as updateTriggerFields() blocks the box's signals
    // while it rebuilds the list. From then on rule() takes the scope from the box.
    connect(m_scope, &SableQt::ComboBox::currentIndexChanged, this, [this] {
        m_scopeEdited = true;
        validateRule();
    });
    connect(m_interval, qOverload<int>(&QSpinBox::valueChanged), this, [this] { validateRule(); });
    // The stored scope belonged to the old trigger, so a change of trigger counts as editing the
    // scope too.
    connect(m_trigger, &SableQt::ComboBox::currentIndexChanged, this, [this] {
        m_scopeEdited = true;
        // The current scope is read before the call clears the box, so the chosen page carries
        // over between triggers that take one. Passing through a trigger without a scope drops it.
        updateTriggerFields(m_scope->currentData().toJsonObject());
        validateRule();
    });

    setAcceptCheck([this] { return validateRule(); });
    // Sets the message and the accept button for the rule as loaded, before the user changes
    // anything.
    validateRule();
}

// A late signal would otherwise reach validateRule(), which reads fields and table cells that may
// already be deleted.
RuleDialog::~RuleDialog()
{
    // Children still signal while they go (a focused field finishes its editing); by then
    // this object is gone, so their connections to it end first.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

// Fits the form to the current trigger: it shows or hides the scope and interval rows, rebuilds
// the scope list and selects selectedScope in it again.
void RuleDialog::updateTriggerFields(const QJsonObject &selectedScope)
{
    const QString trigger = m_trigger->currentData().toString();
    const bool periodic = trigger == QLatin1String("periodic");
    m_form->setRowVisible(m_scope, isScopedTrigger(trigger));
    m_form->setRowVisible(m_interval, periodic);
    m_conditionLabel->setText(isConditionTrigger(trigger) ? tr("触发条件（必填）") : tr("触发条件（可选）"));

    // Without the blocker, refilling the list would look like a user's choice and set
    // m_scopeEdited.
    const QSignalBlocker blocker(m_scope);
    m_scope->clear();
    if (!isScopedTrigger(trigger))
        return;
    // Only a periodic rule may run without a page. Its empty scope comes first in the list, so
    // index 0 below means "all pages" for it and the first page for a page trigger.
    if (periodic)
        m_scope->addItem(tr("全部页面"), QIcon(), QJsonObject());
    for (const TabPageScope &scope : std::as_const(m_scopes))
        m_scope->addItem(scope.label, QIcon(), scope.scope);
    // With a periodic trigger and the pages 0 and 1 of one widget, the scope for page 1 is found
    // at index 2, after the entry for all pages. A scope for page 5 is not found and is added
    // below as index 3.
    int selected = selectedScope.isEmpty() ? 0 : -1;
    for (int i = 0; i < m_scope->count() && selected < 0; ++i) {
        if (m_scope->itemData(i).toJsonObject() == selectedScope)
            selected = i;
    }
    // A scope without a matching page gets its own entry, so opening the dialog does not move the
    // rule to another page.
    if (selected < 0 && !selectedScope.isEmpty()) {
        m_scope->addItem(ruleScopeText(selectedScope), QIcon(), selectedScope);
        selected = m_scope->count() - 1;
    }
    // A project without tab pages leaves a page trigger with an empty list and nothing selected.
    m_scope->setCurrentIndex(m_scope->count() > 0 ? selected : -1);
}

// A persistent index follows its row when rows above it are removed and turns invalid when its own
// row goes, which gives -1 here.
int RuleDialog::rowOf(const QPersistentModelIndex &index) const
{
    return index.isValid() ? index.row() : -1;
}

// Adds a row for a stored action, or for a new one when action is empty: the new row gets a
// default kind, the first target offered and the expression 1. Its signals are connected last, so
// filling it does not run the handlers.
void RuleDialog::addActionRow(const QJsonObject &action)
{
    const int row = m_actions->rowCount();
    m_actions->insertRow(row);
    // The action's cells end a text longer than their column with an ellipsis.
    auto *kind = new ElidedComboBox(m_actions);
    kind->setAccessibleName(tr("动作类型"));
    // Keeps the whole stored action with the row, so that rule() can return keys the three columns
    // do not show.
    kind->setProperty(kOriginalAction, action);
    for (const auto &label : ruleActionLabels())
        kind->addItem(translateString(label.second), QIcon(), label.first);
    // The default is the first kind in label order that has a target to offer. If none has, the
    // search below fails and the first entry is selected.
    QString defaultKind;
    for (const auto &label : ruleActionLabels()) {
        if (!m_actionTargets.value(label.first).isEmpty()) {
            defaultKind = label.first;
            break;
        }
    }
    const QString stored = action.value(QLatin1String("kind")).toString();
    // Tests for the key, not for a non-empty value: a stored empty kind is kept as it is, and the
    // default serves only actions without the key.
    const QString wanted = action.contains(QLatin1String("kind")) ? stored : defaultKind;
    int index = kind->findData(wanted);
    // A kind this version does not know stays as stored until the user picks another.
    if (index < 0 && action.contains(QLatin1String("kind"))) {
        kind->addItem(tr("%1（不可用）").arg(stored), QIcon(), stored);
        index = kind->count() - 1;
    }
    kind->setCurrentIndex(index < 0 ? 0 : index);
    auto *target = new ElidedComboBox(m_actions);
    target->setAccessibleName(tr("目标"));
    auto *expression = new SableQt::LineEdit(m_actions);
    expression->setAccessibleName(tr("表达式 / 参数"));
    // The editors must be in their cells before fillActionTargets() runs, because it finds them
    // through the table.
    setPaddedCellWidget(m_actions, row, 0, kind);
    setPaddedCellWidget(m_actions, row, 1, target);
    setPaddedCellWidget(m_actions, row, 2, expression);
    // Only a missing expression becomes 1; one stored as empty stays empty and is left to the
    // checks.
    fillActionTargets(row, action.value(QLatin1String("target")).toString(),
                      action.contains(QLatin1String("expression"))
                          ? action.value(QLatin1String("expression")).toString()
                          : QStringLiteral("1"));

    // A plain row number would point at the wrong row once a row above is removed, so the handlers
    // keep a persistent index.
    const QPersistentModelIndex tracked(m_actions->model()->index(row, 0));
    connect(kind, &SableQt::ComboBox::currentIndexChanged, this, [this, tracked, expression] {
        const int at = rowOf(tracked);
        if (at < 0)
            return;
        // The expression is carried over to the new kind, but the target is not, as the kinds have
        // different target lists. After triggerButton has cleared the field, the next kind starts
        // again at 1.
        const QString text = expression->text();
        fillActionTargets(at, QString(), text.isEmpty() ? QStringLiteral("1") : text);
        // The editors cover the cells, so the table's current row is set by hand; the delete
        // button acts on that row.
        m_actions->setCurrentCell(at, 0);
        validateRule();
    });
    connect(target, &SableQt::ComboBox::currentIndexChanged, this, [this, tracked] {
        const int at = rowOf(tracked);
        if (at < 0)
            return;
        m_actions->setCurrentCell(at, 1);
        validateRule();
    });
    connect(expression, &QLineEdit::textChanged, this, [this, tracked] {
        const int at = rowOf(tracked);
        if (at < 0)
            return;
        m_actions->setCurrentCell(at, 2);
        validateRule();
    });
    m_actions->setCurrentCell(row, 0);
}

// Refills the target list for the row's kind and sets its expression. Signals of both editors are
// blocked, so callers validate afterwards.
void RuleDialog::fillActionTargets(int row, const QString &target, const QString &expression)
{
    auto *kindBox = qobject_cast<SableQt::ComboBox *>(cellInnerWidget(m_actions, row, 0));
    auto *targetBox = qobject_cast<SableQt::ComboBox *>(cellInnerWidget(m_actions, row, 1));
    auto *expressionField = qobject_cast<SableQt::LineEdit *>(cellInnerWidget(m_actions, row, 2));
    if (!kindBox || !targetBox || !expressionField)
        return;
    const QSignalBlocker targetBlocker(targetBox);
    const QSignalBlocker expressionBlocker(expressionField);
    const QString kind = kindBox->currentData().toString();
    targetBox->clear();
    for (const Target &offered : m_actionTargets.value(kind))
        targetBox->addItem(offered.label, QIcon(), offered.value);
    // A stored target that is no longer offered stays selectable as unavailable, instead of being
    // swapped for another one unnoticed.
    if (!target.isEmpty() && targetBox->findData(target) < 0)
        targetBox->addItem(tr("%1（不可用）").arg(target), QIcon(), target);
    // An empty target means no choice yet and selects the first one offered, or nothing when the
    // list is empty.
    targetBox->setCurrentIndex(target.isEmpty() ? (targetBox->count() > 0 ? 0 : -1) : targetBox->findData(target));
    // Pressing a button takes no expression, so the field is emptied and disabled; rule() likewise
    // leaves the key out for this kind.
    if (kind == QLatin1String("triggerButton")) {
        expressionField->setEnabled(false);
        expressionField->setPlaceholderText(QStringLiteral("—"));
        expressionField->clear();
    } else {
        expressionField->setEnabled(true);
        expressionField->setPlaceholderText(QStringLiteral("1"));
        expressionField->setText(expression);
    }
}

// Starts from m_rule and overwrites what the form edits, so other keys stay as stored. Because
// validateRule() checks this same object, what is accepted is what was checked.
QJsonObject RuleDialog::rule() const
{
    QJsonObject rule = m_rule;
    rule.insert(QStringLiteral("name"), m_name->text().trimmed());
    // The form has no control for this: a stored false is kept, and a missing or non-boolean value
    // becomes true.
    const QJsonValue enabled = m_rule.value(QLatin1String("enabled"));
    rule.insert(QStringLiteral("enabled"), enabled.isBool() ? enabled.toBool() : true);
    // A stored trigger that is not among the entries selects none, and is then returned unchanged
    // until the user picks another.
    const QString trigger = m_trigger->currentIndex() >= 0 ? m_trigger->currentData().toString()
                                                           : m_rule.value(QLatin1String("trigger")).toString();
    rule.insert(QStringLiteral("trigger"), trigger);
    rule.insert(QStringLiteral("condition"), m_condition->text().trimmed());
    // A stored scope stays exactly as stored (a missing page index too) until it is edited.
    const bool keepStoredScope = !m_scopeEdited && !ruleScope(m_rule).isEmpty();
    if (!keepStoredScope) {
        const QJsonObject scope = isScopedTrigger(trigger) ? m_scope->currentData().toJsonObject() : QJsonObject();
        // No scope is written as an empty id with index 0; ruleScope() reads that back as no
        // scope, because it looks at the id first.
        rule.insert(kTabWidgetId, scope.value(kTabWidgetId).toString());
        rule.insert(kTabIndex, scope.value(kTabIndex).toInt(0));
    }
    rule.insert(QStringLiteral("intervalMs"), m_interval->value());
    QJsonArray actions;
    for (int row = 0; row < m_actions->rowCount(); ++row) {
        auto *kindBox = qobject_cast<SableQt::ComboBox *>(cellInnerWidget(m_actions, row, 0));
        auto *targetBox = qobject_cast<SableQt::ComboBox *>(cellInnerWidget(m_actions, row, 1));
        auto *expressionField = qobject_cast<SableQt::LineEdit *>(cellInnerWidget(m_actions, row, 2));
        if (!kindBox || !targetBox || !expressionField)
            continue;
        // Starts from the stored action for the same reason as the rule itself; a new row starts
        // from an empty object.
        QJsonObject action = kindBox->property(kOriginalAction).toJsonObject();
        const QString kind = kindBox->currentData().toString();
        action.insert(QStringLiteral("kind"), kind);
        action.insert(QStringLiteral("target"), targetBox->currentData().toString());
        // The stored action may still hold an expression from an earlier kind, so the key is
        // removed, not just skipped.
        if (kind == QLatin1String("triggerButton"))
            action.remove(QStringLiteral("expression"));
        else
            action.insert(QStringLiteral("expression"), expressionField->text().trimmed());
        actions.append(action);
    }
    rule.insert(QStringLiteral("actions"), actions);
    return rule;
}

// Checks the rule as it would be returned and shows the first problem only: the rule itself, then
// its name among the other rules, then its actions. Also serves as the accept check, so the dialog
// closes with a valid rule only.
bool RuleDialog::validateRule()
{
    const QJsonObject current = rule();
    QString problem = checkRuleForLogic(current, m_project.logic);
    if (problem.isEmpty()) {
        const QString name = m_name->text().trimmed();
        const QJsonArray rules = m_project.logic.value(kRules).toArray();
        for (int i = 0; i < rules.size(); ++i) {
            // A stored rule is not compared with itself; for a new rule m_ruleIndex is -1, so no
            // entry is skipped. Both names are trimmed, so "A " and "A" count as the same.
            if (i != m_ruleIndex && rules.at(i).toObject().value(QLatin1String("name")).toString().trimmed() == name) {
                problem = tr("联动规则名称不能为空或重复");
                break;
            }
        }
    }
    if (problem.isEmpty())
        problem = checkRuleActions(current, m_project.logic, m_project.widgets, m_project.serialParseMode());
    m_problem->setText(problem);
    // An empty line would only take room from the actions table.
    m_problem->setVisible(!problem.isEmpty());
    yesButton()->setEnabled(problem.isEmpty());
    return problem.isEmpty();
}

// Moves the focus to the editor an issue's field path refers to, using the object names given in
// the constructor. A path that matches no other field goes to the actions table.
void focusRuleField(RuleDialog &dialog, const QString &issueField)
{
    QString name = QStringLiteral("automationRuleActions");
    if (issueField == QLatin1String("condition"))
        name = QStringLiteral("automationRuleCondition");
    else if (issueField == QLatin1String("trigger"))
        name = QStringLiteral("automationRuleTrigger");
    else if (issueField.startsWith(QLatin1String("tab")))
        name = QStringLiteral("automationRuleScope");
    else if (issueField == QLatin1String("intervalMs"))
        name = QStringLiteral("automationRuleInterval");
    QWidget *found = dialog.findChild<QWidget *>(name);
    if (!found)
        return;
    // Null for the single fields, which then go straight to the last line of the function.
    auto *table = qobject_cast<QTableWidget *>(found);
    if (table && issueField.startsWith(QLatin1String("actions["))) {
        const int open = int(issueField.indexOf(QLatin1Char('[')));
        const int close = int(issueField.indexOf(QLatin1Char(']'), open));
        bool ok = false;
        // In "actions[2].target" the brackets are at 7 and 9, so one character is taken from
        // position 8 and the row is 2. Without a closing bracket or a number ok stays false and
        // the table itself gets the focus.
        const int row = close > open ? issueField.mid(open + 1, close - open - 1).toInt(&ok) : -1;
        // The end of the path picks the column: target is 1, expression is 2, and anything else
        // falls to the kind in column 0.
        const int column = issueField.endsWith(QLatin1String("target"))       ? 1
                           : issueField.endsWith(QLatin1String("expression")) ? 2
                                                                              : 0;
        // The issue may name an action whose row is not in the table, so the row is checked
        // against the current count.
        if (ok && row >= 0 && row < table->rowCount()) {
            table->setCurrentCell(row, column);
            if (QWidget *cell = cellInnerWidget(table, row, column)) {
                cell->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    found->setFocus(Qt::OtherFocusReason);
}

} // namespace vtl
