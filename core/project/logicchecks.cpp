/*
 * Validates the logic section of a project on two levels and returns the first problem as
 * translated text. checkLogic looks at field types and names and reports through an error pointer,
 * while checkLogicObjects also resolves expressions, references and rule contents and returns an
 * empty string on success. The full check runs in a fixed order: points come first because they
 * fill the set of names that later expressions, alarm conditions and rules are matched against.
 * Questions that need the widget tree, such as whether a button, tab or write connection exists,
 * are left to checkRuleActions, which is called separately. No state is kept between calls apart
 * from the two constant label tables.
 */
#include "core/project/logicchecks.h"

#include "core/binding/bindingspec.h"
#include "core/binding/valueconversion.h"
#include "core/catalog/tabnames.h"
#include "core/common/errortext.h"
#include "core/expr/expressionreferences.h"
#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/widgettreechecks.h"
#include "core/project/widgetwalk.h"
#include "core/project/writepoints.h"

#include <cmath>

namespace vtl {

namespace {

using jsonread::k;

// Inclusive upper limit for staleAfterMs; 86400000 ms is 24 hours.
constexpr double kMaxStaleMs = 86400000.0;

// Matches the key half of each pair exactly, so "startup" is accepted but "Startup" or the
// displayed label is not. A trigger added to ruleTriggerLabels is accepted here without further
// change.
bool isTriggerKey(const QString &trigger)
{
    for (const auto &entry : ruleTriggerLabels()) {
        if (entry.first == trigger)
            return true;
    }
    return false;
}

// Same lookup as isTriggerKey, over the action table. An accepted key that checkAction has no
// branch for would only have its expression checked.
bool isActionKey(const QString &kind)
{
    for (const auto &entry : ruleActionLabels()) {
        if (entry.first == kind)
            return true;
    }
    return false;
}

// Test and insert in one step: the first call with "A" returns false and records it, the second
// returns true. An empty name counts as repeated, so callers need one message for both cases.
// Callers trim first, which makes "A" and " A " collide.
bool isNameRepeated(const QString &name, QSet<QString> &seen)
{
    if (name.isEmpty() || seen.contains(name))
        return true;
    seen.insert(name);
    return false;
}

// Type check for one point, used by checkLogic through its table. It does not ask whether a
// binding is complete or an expression parses; checkPoints and checkLogicObjects do that.
bool checkPointTypes(const QJsonObject &point, const QString &label, QString *error)
{
    if (point.contains(k("group")) && !point.value(k("group")).isString())
        return setError(error, translateText("数据点 %1 的分类 group 必须是字符串").arg(label));
    if (!checkJsonFieldTypes(point, JsonType::String, {QStringLiteral("unit"), QStringLiteral("expression")}, label,
                             error)
        || !checkJsonFieldTypes(point, JsonType::Object, {QStringLiteral("binding")}, label, error)
        || !checkJsonFieldTypes(point, JsonType::Number, {QStringLiteral("staleAfterMs")}, label, error)
        || !checkBindingFieldTypes(point.value(k("binding")).toObject(), label, error))
        return false;
    if (point.contains(k("initialValue"))) {
        const QJsonValue initial = point.value(k("initialValue"));
        // A string, a bool or a finite number may serve as initial value; null, arrays and objects
        // are refused once the key is present.
        const bool valid = initial.isString() || initial.isBool()
            || (initial.isDouble() && std::isfinite(initial.toDouble()));
        if (!valid)
            return setError(error, translateText("工程参数 %1 的初始值无效").arg(label));
    }
    return true;
}

bool checkAlarmTypes(const QJsonObject &alarm, const QString &label, QString *error)
{
    return checkJsonFieldTypes(alarm, JsonType::String, {QStringLiteral("condition"), QStringLiteral("text")}, label,
                               error)
        && checkJsonFieldTypes(alarm, JsonType::Number, {QStringLiteral("level")}, label, error)
        && checkJsonFieldTypes(alarm, JsonType::Bool, {QStringLiteral("ackRequired")}, label, error);
}

// Covers the fields of a rule and, through checkObjectListFields, those of its actions. Values
// such as an unknown trigger pass here and are refused by checkRule.
bool checkRuleTypes(const QJsonObject &rule, const QString &label, QString *error)
{
    return checkJsonFieldTypes(rule, JsonType::String,
                               {QStringLiteral("id"), QStringLiteral("trigger"), QStringLiteral("condition"),
                                QStringLiteral("tabWidgetId")},
                               label, error)
        && checkJsonFieldTypes(rule, JsonType::Number, {QStringLiteral("tabIndex"), QStringLiteral("intervalMs")},
                               label, error)
        && checkJsonFieldTypes(rule, JsonType::Bool, {QStringLiteral("enabled")}, label, error)
        && checkObjectListFields(rule, QStringLiteral("actions"),
                                 {QStringLiteral("kind"), QStringLiteral("target"), QStringLiteral("expression")},
                                 label, error);
}

// For points that read from a device instead of being calculated. The parse mode "工程数据点" is
// refused because a source point must not take its value from another project point.
QString checkSourcePoint(const QJsonObject &point, const QString &name)
{
    const QJsonObject binding = point.value(k("binding")).toObject();
    if (jsonread::text(binding, k("parseMode")) == QStringLiteral("工程数据点") || !dataPointSource(point))
        return translateText("数据点 %1 的来源绑定不完整").arg(name);
    // The binding's own expression converts the raw reading and is optional. It differs from the
    // point's expression, which checkPoints has found blank before coming here.
    const QString conversion = jsonread::text(binding, k("expression")).trimmed();
    if (conversion.isEmpty())
        return QString();
    bool syntaxOk = true;
    const QStringList references = expressionReferences(conversion, &syntaxOk);
    // A conversion sees only its own reading, so a reference such as T["Pump"] is refused even
    // when that point exists.
    if (!syntaxOk || !references.isEmpty())
        return translateText("数据点 %1 的换算表达式无效").arg(name);
    return QString();
}

// Checks each point by itself and collects the trimmed names in names, which has to start empty.
// References between points are not checked here, because an expression may name a point that
// comes later in the list, and names is complete only after the loop.
QString checkPoints(const QJsonArray &points, QSet<QString> &names)
{
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        const QString name = jsonread::text(point, k("name")).trimmed();
        if (isNameRepeated(name, names))
            return translateText("数据点名称不能为空或重复");
        if (point.contains(k("group")) && !point.value(k("group")).isString())
            return translateText("数据点 %1 的分类 group 必须是字符串").arg(name);
        if (point.contains(k("staleAfterMs"))) {
            const QJsonValue stale = point.value(k("staleAfterMs"));
            const double ms = stale.toDouble(-1.0);
            // Whole milliseconds from 0 to kMaxStaleMs: 1500 passes, 1500.5 fails because floor
            // gives 1500. A value that is not a number fails isDouble, whatever the -1 default.
            if (!stale.isDouble() || std::floor(ms) != ms || ms < 0.0 || ms > kMaxStaleMs)
                return translateText("数据点 %1 的有效时间无效").arg(name);
        }
        if (isParameterPoint(point)) {
            const QJsonValue initial = point.value(k("initialValue"));
            // A parameter holds its value itself, so a binding or expression key is refused by
            // mere presence, even when it is empty.
            const bool valid = (initial.isString() || initial.isBool() || initial.isDouble())
                && !point.contains(k("binding")) && !point.contains(k("expression"));
            if (!valid)
                return translateText("工程参数 %1 的初始值无效").arg(name);
            // Parameters have no source, so the binding check below must not see them.
            continue;
        }
        // Only points without an expression need a source binding. Calculated points get their
        // expression checked in checkLogicObjects.
        if (jsonread::isBlank(jsonread::text(point, k("expression")))) {
            const QString problem = checkSourcePoint(point, name);
            if (!problem.isEmpty())
                return problem;
        }
    }
    return QString();
}

// Needs the complete set of point names. Alarm ids are kept in their own set, so an alarm may
// share its name with a point.
QString checkAlarms(const QJsonArray &alarms, const QSet<QString> &pointNames)
{
    QSet<QString> ids;
    for (const QJsonValue &value : alarms) {
        const QJsonObject alarm = value.toObject();
        const QString id = jsonread::text(alarm, k("id")).trimmed();
        if (isNameRepeated(id, ids))
            return translateText("报警名称不能为空或重复");
        // Level 2 stands in when jsonWholeInt yields no number, so an alarm without a level
        // passes. A level of 0 or 4 is refused.
        const int level = jsonWholeInt(alarm.value(k("level"))).value_or(2);
        if (level < 1 || level > 3)
            return translateText("报警级别必须为 1、2 或 3，3 级最高");
        const QString problem = checkExpressionReferences(jsonread::text(alarm, k("condition")), pointNames);
        if (!problem.isEmpty())
            return translateText("报警 %1：%2").arg(id, problem);
    }
    return QString();
}

// Checks one action without the widget tree. The target's meaning depends on the kind: a button id
// for triggerButton, a point name for the other two.
QString checkAction(const QJsonObject &action, const PointTable &pointsByName, const QSet<QString> &pointNames)
{
    const QString kind = jsonread::text(action, k("kind"));
    const QString target = jsonread::text(action, k("target"));
    // An unknown target gives an empty object, which has no initialValue and so fails the
    // setParameter test below without a separate lookup.
    const QJsonObject point = pointsByName.value(target);
    if (!isActionKey(kind))
        return translateText("请选择有效的动作类型");
    // Returns before the expression check, since pressing a button needs no value. Whether the
    // button exists is settled in checkRuleActions.
    if (kind == QLatin1String("triggerButton"))
        return jsonread::isBlank(target) ? translateText("请选择要触发的按钮") : QString();
    // The initialValue key is what marks a point as a parameter here; device points and calculated
    // points are no valid target.
    if (kind == QLatin1String("setParameter") && !point.contains(k("initialValue")))
        return translateText("请选择已有的工程参数");
    if (kind == QLatin1String("writePoint") && pointWriteCommand(point).isEmpty())
        return translateText("请选择可写的 Modbus 或 S7 设备数据点");
    const QString expression = jsonread::text(action, k("expression")).trimmed();
    if (expression.isEmpty())
        return translateText("请填写动作表达式");
    return checkExpressionReferences(expression, pointNames);
}

} // namespace

// Pairs of stored key and displayed label. The keys are what rules hold in their trigger field and
// are also compared literally in isConditionTrigger, isPageTrigger and the periodic branches, so a
// renamed key has to change there too. The list is built on the first call, and the reference
// stays valid afterwards.
const QList<QPair<QString, QString>> &ruleTriggerLabels()
{
    static const QList<QPair<QString, QString>> labels{
        {QStringLiteral("startup"), QStringLiteral("工程启动")},
        {QStringLiteral("shutdown"), QStringLiteral("工程停止")},
        {QStringLiteral("pageEnter"), QStringLiteral("进入页签")},
        {QStringLiteral("pageLeave"), QStringLiteral("离开页签")},
        {QStringLiteral("conditionRising"), QStringLiteral("条件成立")},
        {QStringLiteral("conditionFalling"), QStringLiteral("条件恢复")},
        {QStringLiteral("periodic"), QStringLiteral("定时循环")},
    };
    return labels;
}

// Stored action keys with their labels, in the same form as the trigger table. checkAction and
// checkRuleActions compare these keys literally.
const QList<QPair<QString, QString>> &ruleActionLabels()
{
    static const QList<QPair<QString, QString>> labels{
        {QStringLiteral("setParameter"), QStringLiteral("设置工程参数")},
        {QStringLiteral("writePoint"), QStringLiteral("写入设备数据点")},
        {QStringLiteral("triggerButton"), QStringLiteral("触发按钮指令")},
    };
    return labels;
}

// These two triggers fire on a change of the condition, so checkRule demands a condition for them;
// for other triggers it is optional.
bool isConditionTrigger(const QString &trigger)
{
    return trigger == QLatin1String("conditionRising") || trigger == QLatin1String("conditionFalling");
}

// These triggers need a tab widget and a tab index. checkRule tests that both are given,
// checkRuleActions that they exist.
bool isPageTrigger(const QString &trigger)
{
    return trigger == QLatin1String("pageEnter") || trigger == QLatin1String("pageLeave");
}

// Hands back the widget's JSON, or an empty object when findEntry has no match, so callers test
// with isEmpty.
QJsonObject findWidgetOfType(const WidgetEntries &widgets, const QString &id, const QString &type)
{
    const WidgetEntry *found = findEntry(widgets, id, type);
    return found ? found->widget : QJsonObject();
}

// Shared by calculated points, alarm conditions, rule conditions and action expressions. With the
// points "A" and "B", T["A"] passes and T["C"] is reported as missing; the first missing name ends
// the search.
QString checkExpressionReferences(const QString &expression, const QSet<QString> &pointNames)
{
    bool syntaxOk = true;
    bool usesValue = false;
    const QStringList references = expressionReferences(expression, &syntaxOk, &usesValue);
    // Tested before the syntax flag, so that someone who wrote value in a project expression gets
    // the hint about T["..."] and not a general syntax message.
    if (usesValue)
        return translateText("工程表达式请用 T[\"名称\"] 引用数据点；value 仅用于单点绑定转换");
    if (!syntaxOk)
        return translateText("表达式语法无效：%1").arg(expression);
    for (const QString &reference : references) {
        if (!pointNames.contains(reference))
            return translateText("表达式引用的数据点不存在：%1").arg(reference);
    }
    return QString();
}

// Stops at the first problem. Types are checked from the outside in: the three lists have to be
// arrays before the loop below reads their elements.
bool checkLogic(const QJsonObject &logic, QString *error)
{
    const QString logicLabel = QStringLiteral("logic");
    if (!checkJsonFieldTypes(logic, JsonType::Array,
                             {QStringLiteral("points"), QStringLiteral("alarms"), QStringLiteral("rules")}, logicLabel,
                             error)
        || !checkJsonFieldTypes(logic, JsonType::String, {QStringLiteral("id")}, logicLabel, error)
        || !checkJsonFieldTypes(logic, JsonType::Bool, {QStringLiteral("soundEnabled")}, logicLabel, error))
        return false;

    // One row per list: its key, the field that names an element, the message for a bad name and
    // the function that checks an element's types. Alarms are named by id, points and rules by
    // name.
    struct ListKind
    {
        const char *key;
        const char *nameKey;
        QString repeated;
        bool (*types)(const QJsonObject &, const QString &, QString *);
    };
    const ListKind kinds[] = {
        {"points", "name", translateText("数据点名称不能为空或重复"), checkPointTypes},
        {"alarms", "id", translateText("报警名称不能为空或重复"), checkAlarmTypes},
        {"rules", "name", translateText("联动规则名称不能为空或重复"), checkRuleTypes},
    };
    for (const ListKind &kind : kinds) {
        // A fresh set for each list, so names must differ within a list but not between lists.
        QSet<QString> seen;
        for (const QJsonValue &value : logic.value(k(kind.key)).toArray()) {
            // An element that is no object turns into an empty one, whose empty name is then
            // reported as empty or repeated.
            const QJsonObject element = value.toObject();
            const QString label = jsonread::text(element, k(kind.nameKey));
            if (isNameRepeated(label.trimmed(), seen))
                return setError(error, kind.repeated);
            // The row's function has already written the error text, so only the result is passed
            // on.
            if (!kind.types(element, label, error))
                return false;
        }
    }
    return true;
}

// The full check: points, then expressions between points, then alarms, then rules. Each stage
// relies on the names gathered by the first, so the order has to stay.
QString checkLogicObjects(const QJsonObject &logic)
{
    // toArray turns any other type into an empty list, so without these tests a wrongly typed
    // section would pass as having no entries.
    if ((logic.contains(k("points")) && !logic.value(k("points")).isArray())
        || (logic.contains(k("alarms")) && !logic.value(k("alarms")).isArray()))
        return translateText("数据点和报警定义必须是列表");
    if (logic.contains(k("rules")) && !logic.value(k("rules")).isArray())
        return translateText("联动规则必须是列表");

    const QJsonArray points = logic.value(k("points")).toArray();
    QSet<QString> names;
    QString problem = checkPoints(points, names);
    if (!problem.isEmpty())
        return problem;
    // The names are unique here, so dataPointOrder would hold every point unless the
    // expressions' references close a cycle; only the points with an expression can.
    QMap<QString, QStringList> references;
    QSet<QString> plainNames;
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        const QString name = jsonread::text(point, k("name"));
        const QString expression = jsonread::text(point, k("expression")).trimmed();
        if (expression.isEmpty()) {
            plainNames.insert(name);
            continue;
        }
        // Runs only now that names holds every point, so an expression may refer to a point
        // further down the list.
        problem = checkExpressionReferences(expression, names);
        if (!problem.isEmpty())
            return problem;
        // The syntax was accepted just above, so the flag is not asked for again.
        references.insert(name, expressionReferences(expression));
    }
    // With A = T["B"] and B = T["A"] neither can be computed first, and the check fails. With A =
    // T["B"] and B a plain point, B comes first and A follows.
    if (!dataPointReferencesOrderable(references, plainNames))
        return translateText("数据点表达式存在循环引用");

    problem = checkAlarms(logic.value(k("alarms")).toArray(), names);
    if (!problem.isEmpty())
        return problem;

    const QJsonArray rules = logic.value(k("rules")).toArray();
    if (rules.isEmpty())
        return QString();
    // Built only when there are rules, then shared by all of them.
    const PointTable pointsByName = logicPointsByName(logic);
    QSet<QString> ruleNames;
    for (const QJsonValue &value : rules) {
        const QJsonObject rule = value.toObject();
        const QString name = jsonread::text(rule, k("name")).trimmed();
        if (isNameRepeated(name, ruleNames))
            return translateText("联动规则名称不能为空或重复");
        // checkRule cannot see the other rules, so the test for duplicates happens here; its
        // message gets the rule name in front.
        problem = checkRule(rule, pointsByName, names);
        if (!problem.isEmpty())
            return translateText("联动规则 %1 · %2").arg(name, problem);
    }
    return QString();
}

// Checks one rule against the known points, without the widget tree. The enabled field only has
// its type checked, so a disabled rule has to be just as complete as an active one.
QString checkRule(const QJsonObject &rule, const PointTable &pointsByName, const QSet<QString> &pointNames)
{
    // Looks redundant after checkLogicObjects, but checkRuleForLogic comes here directly and has
    // no name check of its own.
    if (jsonread::isBlank(jsonread::text(rule, k("name"))))
        return translateText("联动规则名称不能为空或重复");
    if (rule.contains(k("enabled")) && !rule.value(k("enabled")).isBool())
        return translateText("启用状态必须为布尔值");
    const QString trigger = jsonread::text(rule, k("trigger"));
    if (!isTriggerKey(trigger))
        return translateText("请选择有效的触发时机");
    if (rule.contains(k("condition")) && !rule.value(k("condition")).isString())
        return translateText("触发条件必须是表达式文本");
    const QString condition = jsonread::text(rule, k("condition"));
    // A blank condition is an error only for the condition triggers. A filled one is checked
    // whatever the trigger, so a startup rule with a bad condition fails too.
    if (condition.trimmed().isEmpty()) {
        if (isConditionTrigger(trigger))
            return translateText("请填写触发条件");
    } else {
        const QString problem = checkExpressionReferences(condition, pointNames);
        if (!problem.isEmpty())
            return problem;
    }
    if (isPageTrigger(trigger)) {
        if (jsonread::isBlank(jsonread::text(rule, k("tabWidgetId"))))
            return translateText("请选择页签范围");
        // The -1 default makes a missing index fail the same way as a negative one. The upper
        // bound needs the tab widget and is tested in checkRuleActions.
        if (jsonWholeInt(rule.value(k("tabIndex"))).value_or(-1) < 0)
            return translateText("页签序号必须为非负整数");
    }
    // A periodic rule may leave intervalMs out. When the key is there, 50 and 86400000 are the
    // inclusive limits, so 49 is refused.
    if (trigger == QLatin1String("periodic") && rule.contains(k("intervalMs"))) {
        const int interval = jsonWholeInt(rule.value(k("intervalMs"))).value_or(-1);
        if (interval < 50 || interval > 86400000)
            return translateText("执行周期必须为 50 到 86400000 毫秒的整数");
    }
    const QJsonArray actions = rule.value(k("actions")).toArray();
    // Also catches an actions field that is missing or no array, since toArray gives an empty list
    // for both.
    if (actions.isEmpty())
        return translateText("请至少添加一个执行动作");
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const QString problem = checkAction(actions.at(i).toObject(), pointsByName, pointNames);
        if (!problem.isEmpty())
            return translateText("动作 %1 · %2").arg(QString::number(i + 1), problem);
    }
    return QString();
}

// Checks a single rule against a whole logic section, taking the point names from the table's
// keys. It does not compare the rule's name with those of the section's other rules.
QString checkRuleForLogic(const QJsonObject &rule, const QJsonObject &logic)
{
    const PointTable pointsByName = logicPointsByName(logic);
    const QList<QString> keys = pointsByName.keys();
    return checkRule(rule, pointsByName, QSet<QString>(keys.begin(), keys.end()));
}

// Indexes the tree for this one call. A caller with several rules can build the entries once and
// use the other overload.
QString checkRuleActions(const QJsonObject &rule, const QJsonObject &logic, const QJsonArray &widgets,
                         const QString &defaultParseMode)
{
    return checkRuleActions(rule, logic, indexWidgets(widgets), defaultParseMode);
}

// Confirms that the widgets and connections a rule needs are there. It assumes checkRule has
// passed: an unknown trigger or action kind is not reported here but simply skipped.
QString checkRuleActions(const QJsonObject &rule, const QJsonObject &logic, const WidgetEntries &widgets,
                         const QString &defaultParseMode)
{
    const QString trigger = jsonread::text(rule, k("trigger"));
    const QString tab = jsonread::text(rule, k("tabWidgetId"));
    // Page triggers need their tab in any case. A periodic rule is tied to a tab only when
    // tabWidgetId is filled in; with an empty id the tab check is skipped.
    if (isPageTrigger(trigger) || (trigger == QLatin1String("periodic") && !tab.isEmpty())) {
        const QJsonObject tabWidget = findWidgetOfType(widgets, tab, QStringLiteral("TabWidget"));
        if (tabWidget.isEmpty())
            return translateText("找不到页签控件 %1").arg(tab);
        const qsizetype count =
            tabNames(jsonread::text(tabWidget.value(k("properties")).toObject(), k("tabNames"))).size();
        const int index = jsonWholeInt(rule.value(k("tabIndex"))).value_or(-1);
        // Indexes start at 0: with three tab names, 2 is the last valid one and 3 is refused. A
        // missing index becomes -1 and fails as well.
        if (index < 0 || index >= count)
            return translateText("控件 %1 的页签序号超出范围").arg(tab);
    }
    // Routes are resolved against the cards alone, gathered once for the rule.
    std::optional<QJsonArray> cards;
    for (const QJsonValue &value : rule.value(k("actions")).toArray()) {
        const QJsonObject action = value.toObject();
        const QString target = jsonread::text(action, k("target"));
        const QString kind = jsonread::text(action, k("kind"));
        if (kind == QLatin1String("triggerButton")
            && findWidgetOfType(widgets, target, QStringLiteral("PushButton")).isEmpty())
            return translateText("找不到按钮控件 %1").arg(target);
        if (kind == QLatin1String("writePoint")) {
            QString problem;
            const QJsonObject point = findDataPoint(logic, target);
            // Gathered at the first writePoint action and reused for later ones, so rules without
            // such an action skip the work.
            if (!cards)
                cards = connectionCardsOnly(widgets);
            // Resolves the write command as if a push button issued it. When no route results, the
            // text left in problem becomes the answer.
            if (!resolveWritePointOf(pointWriteCommand(point), point, *cards, defaultParseMode, &problem, u"PushButton",
                                     true)
                     .ok)
                return problem;
        }
    }
    return QString();
}

// Checks the parameter picked to steer polling: a number for the period, a bool for switching. An
// empty name means none was picked and passes. An unknown parameter arrives without an
// initialValue and fails either type test.
QString checkParameterChoice(const QJsonObject &point, const QString &name, bool numeric)
{
    if (name.isEmpty())
        return QString();
    const QJsonValue initial = point.value(k("initialValue"));
    if (numeric) {
        if (!initial.isDouble())
            return translateText("请选择数值工程参数：%1").arg(name);
        const double ms = initial.toDouble();
        // Whole milliseconds from 0 to 60000, the range checkModbusBinding also sets for a
        // widget's own mbPeriod.
        if (std::floor(ms) != ms || ms < 0.0 || ms > 60000.0)
            return translateText("采集周期参数 %1 的初始值必须为 0–60000 毫秒的整数").arg(name);
        return QString();
    }
    if (!initial.isBool())
        return translateText("请选择布尔工程参数：%1").arg(name);
    return QString();
}

} // namespace vtl
