/*
 * Runs a project's automation rules: when a trigger occurs and the rule's condition holds, its
 * actions press buttons, set parameters or write data points. load() turns the project's logic
 * into m_rules, and start() and stop() switch m_state between Stopped, Running and Stopping;
 * load() has to come first, as start() does nothing without rules. Value changes, page changes,
 * timers and the start and stop themselves all lead to runActions(). Actions can call back into
 * the engine, so the loops that run them work on copies and m_depth limits the nesting.
 * m_activePages is what page rules and page-bound periodic rules are judged against.
 */
#include "runtime/hmi/automationengine.h"

#include "core/binding/valueconversion.h"
#include "core/catalog/inputrule.h"
#include "core/command/commandencoder.h"
#include "core/command/modbusvalue.h"
#include "core/common/message.h"
#include "core/expr/expressionreferences.h"
#include "core/project/datapoints.h"
#include "core/project/logicchecks.h"
#include "core/project/project.h"
#include "core/project/valuetext.h"
#include "core/project/writepoints.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/projectdata.h"

#include <QTimer>

namespace vtl {

namespace {

const QString kTabWidget = QStringLiteral("TabWidget");

// Walks the widget tree depth first, so an outer tab widget is listed before those nested in it.
// Widgets of other types are searched too, since a tab widget may sit inside them.
void collectTabWidgets(const QJsonArray &widgets, QStringList &ids)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        if (widget.value(QLatin1String("type")).toString() == kTabWidget) {
            // Through QVariant, so that a numeric id such as 7 is found as "7"; toString() on the
            // JSON value would give an empty string.
            const QString id = widget.value(QLatin1String("id")).toVariant().toString();
            if (!id.isEmpty() && !ids.contains(id))
                ids.append(id);
        }
        collectTabWidgets(widget.value(QLatin1String("children")).toArray(), ids);
    }
}

// Text of a value for a parameter: booleans as words, everything else as its text form.
QString parameterText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return variantToText(value);
}

} // namespace

// The context is the QObject parent and so owns the engine. The message is handed on by address
// and is valid only during the call.
AutomationEngine::AutomationEngine(RuntimeContext *context) : QObject(context), m_context(context)
{
    if (ProjectData *data = context ? context->projectData() : nullptr)
        connect(data, &ProjectData::valuesChanged, this,
                [this](const Message &values) { evaluateConditions(&values); });
}

AutomationEngine::~AutomationEngine() = default;

void AutomationEngine::clearRules()
{
    // Copies of a rule carry the same timer pointer, so timers are deleted here and not by the
    // rule. A copy still held by a running loop must not touch its timer afterwards.
    for (AutomationRule &rule : m_rules)
        delete rule.timer;
    m_rules.clear();
    m_tabWidgets.clear();
    m_activePages.clear();
}

void AutomationEngine::load(const Project &project)
{
    // Stopping comes before the rules and m_logic are replaced, so the old project's pageLeave and
    // shutdown rules still run with their own data. The new rules wait for start().
    stop();
    clearRules();
    m_logic = project.logic;

    bool needsPages = false;
    const QJsonArray rules = m_logic.value(QLatin1String("rules")).toArray();
    for (const QJsonValue &value : rules) {
        const QJsonObject object = value.toObject();
        // A rule without an "enabled" entry counts as enabled.
        if (object.value(QLatin1String("enabled")).toBool(true) == false)
            continue;
        AutomationRule rule;
        rule.trigger = object.value(QLatin1String("trigger")).toString();
        rule.condition = object.value(QLatin1String("condition")).toString().trimmed();
        if (isConditionTrigger(rule.trigger))
            rule.references = expressionReferences(rule.condition);
        rule.tabWidgetId = object.value(QLatin1String("tabWidgetId")).toVariant().toString();
        rule.tabIndex = object.value(QLatin1String("tabIndex")).toInt(0);
        rule.actions = object.value(QLatin1String("actions")).toArray();
        if (rule.trigger == QLatin1String("periodic")) {
            const QJsonValue stored = object.value(QLatin1String("intervalMs"));
            bool number = true;
            // A missing or null interval means 1000 ms; text is accepted if it reads as a number,
            // so "500" works and "abc" clears the flag.
            const double interval =
                stored.isUndefined() || stored.isNull() ? 1000.0 : stored.toVariant().toDouble(&number);
            // The project check is not the only way a file gets here.
            if (!number || !(interval >= MinIntervalMs && interval <= MaxIntervalMs)) {
                if (m_context) {
                    Q_EMIT m_context->notificationRequested(
                        tr("联动规则"),
                        tr("周期规则的间隔 %1 ms 超出 50 到 86400000 ms，已跳过")
                            .arg(object.value(QLatin1String("intervalMs")).toVariant().toString()),
                        QStringLiteral("警告"), 2000);
                }
                continue;
            }
            rule.timer = new QTimer(this);
            rule.timer->setInterval(int(interval));
            // This is the position the rule gets from the append below, so nothing between here
            // and there may skip the rule. Rejected rules take no index.
            const int index = int(m_rules.size());
            connect(rule.timer, &QTimer::timeout, this, [this, index] { periodicCheck(index); });
        }
        // The widget tree is searched only if some rule depends on a page; otherwise m_tabWidgets
        // stays empty and no page ever counts as active.
        if (isPageTrigger(rule.trigger)
            || (rule.trigger == QLatin1String("periodic") && !rule.tabWidgetId.isEmpty()))
            needsPages = true;
        m_rules.append(rule);
    }
    if (needsPages)
        collectTabWidgets(project.widgets, m_tabWidgets);
}

void AutomationEngine::start()
{
    if (m_state != Stopped || m_rules.isEmpty())
        return;
    // Set before anything fires, because evaluateConditions() and onPageChanged() return at once
    // while Stopped.
    m_state = Running;
    // Forgets the truths of the last run: a condition already true at the start counts as rising,
    // while one that is false does not count as falling.
    for (AutomationRule &rule : m_rules)
        rule.lastCondition.reset();
    evaluateConditions(nullptr);
    fire(QStringLiteral("startup"), std::nullopt);
    // Fires pageEnter for the pages already showing and starts the periodic timers, which load()
    // only prepared.
    onPageChanged();
}

void AutomationEngine::stop()
{
    if (m_state != Running)
        return;
    // While Stopping, page changes and timers are ignored and a nested stop() returns, but
    // condition rules still react to values set by the leave and shutdown actions.
    m_state = Stopping;
    for (AutomationRule &rule : m_rules) {
        if (rule.timer)
            rule.timer->stop();
    }
    // The leave rules run before the shutdown rules, over a copy, since actions may change the
    // list.
    const QList<PageKey> pages = m_activePages;
    for (const PageKey &page : pages)
        fire(QStringLiteral("pageLeave"), page);
    m_activePages.clear();
    fire(QStringLiteral("shutdown"), std::nullopt);
    m_state = Stopped;
}

// Walks up the QObject parents and compares pages; whether the window itself is visible plays no
// part. With page 0 current in an outer tab widget, one nested in its page 1 is not shown,
// whatever its own current page.
bool AutomationEngine::isShown(QObject *tabWidget) const
{
    // Every tab container above must show the page that holds this one.
    for (QObject *above = tabWidget->parent(); above; above = above->parent()) {
        auto *container = qobject_cast<HmiWidget *>(above);
        if (!container || container->typeName() != kTabWidget)
            continue;
        const int index = container->currentPage();
        QObject *page = index >= 0 ? container->childContainer(index) : nullptr;
        if (!page)
            return false;
        bool inside = false;
        // The current page has to lie on the path from the tab widget up to this container; if it
        // does not, the tab widget belongs to another page.
        for (QObject *walk = tabWidget; walk && walk != container; walk = walk->parent()) {
            if (walk == page) {
                inside = true;
                break;
            }
        }
        if (!inside)
            return false;
    }
    return true;
}

QList<PageKey> AutomationEngine::computeActivePages() const
{
    QList<PageKey> pages;
    if (!m_context)
        return pages;
    for (const QString &id : m_tabWidgets) {
        HmiWidget *tab = m_context->widget(id);
        // Ids without a live widget, or whose widget is not attached to this context, give no
        // active page.
        if (!tab || tab->runtime() != m_context)
            continue;
        const int index = tab->currentPage();
        if (index < 0 || !isShown(tab))
            continue;
        pages.append(PageKey{id, index});
    }
    return pages;
}

void AutomationEngine::onPageChanged()
{
    if (m_state != Running)
        return;
    const QList<PageKey> before = m_activePages;
    const QList<PageKey> now = computeActivePages();
    // Stored before any rule fires, so a nested call compares with the new pages and does not
    // report the same change twice. Going from page 0 to page 1 fires pageLeave for 0 first, then
    // pageEnter for 1.
    m_activePages = now;
    for (const PageKey &page : before) {
        if (!now.contains(page))
            fire(QStringLiteral("pageLeave"), page);
    }
    for (const PageKey &page : now) {
        if (!before.contains(page))
            fire(QStringLiteral("pageEnter"), page);
    }
    // An action above may have stopped the engine or replaced its rules.
    if (m_state != Running)
        return;
    for (const AutomationRule &rule : std::as_const(m_rules)) {
        if (!rule.timer)
            continue;
        const bool run = rule.tabWidgetId.isEmpty()
            || m_activePages.contains(PageKey{rule.tabWidgetId, rule.tabIndex});
        // A timer that is already running is left alone, as start() would begin its interval anew
        // with every page change.
        if (run && !rule.timer->isActive())
            rule.timer->start();
        else if (!run)
            rule.timer->stop();
    }
}

// An empty condition holds; a result that cannot be read as a boolean counts as false.
bool AutomationEngine::conditionHolds(const AutomationRule &rule) const
{
    if (rule.condition.isEmpty())
        return true;
    if (!m_context)
        return false;
    const std::optional<bool> truth = variantToBool(m_context->projectData()->calculate(rule.condition));
    return truth.value_or(false);
}

void AutomationEngine::fire(const QString &trigger, const std::optional<PageKey> &page)
{
    // By value: actions may reload the rules.
    const QList<AutomationRule> rules = m_rules;
    for (const AutomationRule &rule : rules) {
        if (rule.trigger != trigger)
            continue;
        // Page rules must match both the tab widget and the index of the page; startup and
        // shutdown come without a page and skip this test.
        if (page && isPageTrigger(trigger)
            && (rule.tabWidgetId != page->tabWidgetId || rule.tabIndex != page->index))
            continue;
        // Evaluated just before the rule's own actions, so it can see what earlier rules in the
        // same pass have changed.
        if (conditionHolds(rule))
            runActions(rule);
    }
}

void AutomationEngine::periodicCheck(int ruleIndex)
{
    if (m_state != Running || ruleIndex < 0 || ruleIndex >= m_rules.size())
        return;
    const AutomationRule rule = m_rules.at(ruleIndex);
    // Repeats the page test of onPageChanged(), which updates m_activePages and runs actions
    // before it gets to stopping the timers.
    if (!rule.tabWidgetId.isEmpty() && !m_activePages.contains(PageKey{rule.tabWidgetId, rule.tabIndex}))
        return;
    if (conditionHolds(rule))
        runActions(rule);
}

// Finds the rules whose condition has just changed, then runs them. Null evaluates every condition
// rule, as start() needs; with values, only rules that refer to one of the changed names are
// evaluated.
void AutomationEngine::evaluateConditions(const Message *values)
{
    if (m_state == Stopped || !m_context)
        return;
    QList<int> fired;
    for (int i = 0; i < m_rules.size(); ++i) {
        AutomationRule &rule = m_rules[i];
        if (!isConditionTrigger(rule.trigger))
            continue;
        if (values) {
            bool touched = false;
            for (const QString &name : std::as_const(rule.references)) {
                if (values->contains(name)) {
                    touched = true;
                    break;
                }
            }
            if (!touched)
                continue;
        }
        const std::optional<bool> truth =
            rule.condition.isEmpty() ? std::optional<bool>(true)
                                     : variantToBool(m_context->projectData()->calculate(rule.condition));
        // An unreadable result leaves the last truth in place, so true, unreadable, true is not a
        // second rise.
        if (!truth)
            continue;
        const std::optional<bool> last = rule.lastCondition;
        // Recorded before any action runs, so a value change caused by an action does not fire the
        // same edge again.
        rule.lastCondition = *truth;
        // With no earlier truth, true is a rise but false is not a fall; true followed by false is
        // a fall. An empty condition stays true and so rises once per start.
        if (rule.trigger == QLatin1String("conditionRising") ? (*truth && !last.value_or(false))
                                                             : (!*truth && last.value_or(false)))
            fired.append(i);
    }
    if (fired.isEmpty())
        return;
    // The collected indexes refer to the rules as they are now; the copy keeps them valid if an
    // action reloads the list.
    const QList<AutomationRule> rules = m_rules;
    for (int index : std::as_const(fired))
        runActions(rules.at(index));
}

void AutomationEngine::runActions(const AutomationRule &rule)
{
    // Setting a value can fire further rules and lead back here. The limit ends rules that keep
    // setting each other off: at MaxDepth the actions are dropped.
    if (m_depth >= MaxDepth || !m_context)
        return;
    ++m_depth;
    // An action may destroy the engine, so the pointer is tested before each action and before
    // m_depth is touched again.
    QPointer<AutomationEngine> self(this);
    for (const QJsonValue &value : rule.actions) {
        if (!self || !m_context)
            return;
        const QJsonObject action = value.toObject();
        const QString kind = action.value(QLatin1String("kind")).toString();
        const QString target = action.value(QLatin1String("target")).toString();
        if (kind == QLatin1String("triggerButton")) {
            HmiWidget *button = m_context->widget(target);
            if (button && button->typeName() == QLatin1String("PushButton") && m_hooks.triggerButton)
                m_hooks.triggerButton(button);
            continue;
        }
        if (kind != QLatin1String("setParameter") && kind != QLatin1String("writePoint"))
            continue;
        const QVariant result =
            m_context->projectData()->calculate(action.value(QLatin1String("expression")).toString());
        // An expression without a valid result skips this action; those after it still run.
        if (!result.isValid())
            continue;
        if (kind == QLatin1String("setParameter"))
            m_context->projectData()->setParameter(target, parameterText(result), false, std::nullopt);
        else
            writePoint(target, result);
    }
    if (self)
        --m_depth;
}

// Looks the point up by name, turns it into a write request, resolves that into command
// properties, encodes the value and sends it. An unknown point, or one that gives no write
// request, is skipped without a message.
void AutomationEngine::writePoint(const QString &pointName, const QVariant &value)
{
    if (!m_context)
        return;
    const QJsonObject point = findDataPoint(m_logic, pointName);
    const QJsonObject request = point.isEmpty() ? QJsonObject() : pointWriteCommand(point);
    if (request.isEmpty())
        return;
    const bool s7 = request.contains(QLatin1String("s7WritePoint"));
    const QString widgetType = s7 ? QStringLiteral("LineEdit") : QStringLiteral("PushButton");

    QString error;
    std::optional<QJsonObject> properties;
    // A hook, when set, replaces the context's own resolution.
    if (m_hooks.resolveWritePoint) {
        properties = m_hooks.resolveWritePoint(request, widgetType, &error);
    } else {
        properties = m_context->resolveWritePoint(request, widgetType, &error);
    }
    if (!properties) {
        Q_EMIT m_context->notificationRequested(tr("联动规则"), error, QStringLiteral("警告"), 2000);
        return;
    }

    const QString text = variantToText(value);
    CommandResult result;
    if (s7) {
        result = CommandEncoder::encodeS7Write(*properties, text);
    } else {
        const QJsonValue bitValue = properties->value(QLatin1String("mbBit"));
        // A missing, non-numeric or fractional bit becomes -1, which means no bit was chosen.
        const int bit = bitValue.isDouble() ? bitValue.toInt(-1) : -1;
        const int function = CommandEncoder::functionCodeFromLabel(
            properties->value(QLatin1String("mbFunc")).toString());
        // A bit from 0 to 15, or Modbus function 5 (write single coil), needs an on/off value, and
        // a value that cannot be read as one sends nothing. The bit goes first: bit 3 with true
        // sets mbBitAction, whereas function 5 without a bit sends "1". Other writes pass the
        // value's text on, for example 12.5.
        if ((bit >= 0 && bit <= 15) || function == 5) {
            const std::optional<bool> on = variantToBool(value);
            if (!on)
                return;
            if (bit >= 0 && bit <= 15) {
                properties->insert(QStringLiteral("mbBitAction"),
                                   *on ? QStringLiteral("置位") : QStringLiteral("复位"));
                result = CommandEncoder::encodeModbusWrite(*properties);
            } else {
                result = CommandEncoder::encodeModbusWrite(*properties,
                                                           *on ? QStringLiteral("1") : QStringLiteral("0"));
            }
        } else {
            result = CommandEncoder::encodeModbusWrite(*properties, text);
        }
    }
    m_context->sendCommand(result);
}

} // namespace vtl
