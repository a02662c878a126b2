/*
 * Checks one rule from its trigger down to its actions, in both modes of the review. reviewRules
 * sets the current owner first, because addIssue and visitPointReference stamp it on whatever they
 * record. Action targets that are points go through reviewTarget, expressions go to
 * reviewExpression, and widget ids are looked up in the index that reviewProject has already
 * filled. Most checks do not stop the ones after them, so one pass can report several problems of
 * a rule.
 */
#include "studio/review/rulereview.h"

#include "core/binding/valueconversion.h"
#include "core/catalog/tabnames.h"
#include "core/i18n/translator.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/logicchecks.h"
#include "core/project/writepoints.h"
#include "studio/review/pointreview.h"
#include "studio/review/projectreview.h"

#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

using jsonread::k;

bool isTrigger(const QString &trigger)
{
    // The first part of each pair is the stored trigger key; the second plays no part in the
    // match.
    const auto &triggers = ruleTriggerLabels();
    return std::any_of(triggers.begin(), triggers.end(),
                       [&](const QPair<QString, QString> &entry) { return entry.first == trigger; });
}

bool isIntervalMs(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double ms = value.toDouble();
    // Both limits are allowed: 50 and 86400000 (one day) pass, while 49 and 50.5 fail.
    return std::floor(ms) == ms && ms >= 50 && ms <= 86400000;
}

void reviewPageScope(ProjectReview &review, const QJsonObject &rule)
{
    const QString tabId = jsonread::text(rule, k("tabWidgetId"));
    const auto tab = review.widgetsById.constFind(tabId);
    // The end test must come before tab.value(), which may not be read on an end iterator. The
    // empty id has its own test because a widget without an id is indexed under the empty string.
    if (tabId.isEmpty() || tab == review.widgetsById.constEnd()
        || jsonread::text(tab.value(), k("type")) != k("TabWidget")) {
        review.addIssue(QStringLiteral("rule.tab"), QStringLiteral("tabWidgetId"), tabId,
                        translateText("找不到页签控件 %1").arg(tabId), false);
        return;
    }
    const qsizetype pages =
        tabNames(jsonread::text(tab.value().value(k("properties")).toObject(), k("tabNames"))).size();
    // An index that jsonWholeInt gives no value for becomes -1 and fails the range test like a
    // negative one. With three pages, 0 to 2 pass and 3 is reported.
    const int index = jsonWholeInt(rule.value(k("tabIndex"))).value_or(-1);
    if (index < 0 || index >= pages)
        review.addIssue(QStringLiteral("rule.tabIndex"), QStringLiteral("tabIndex"), tabId,
                        translateText("控件 %1 的页签序号超出范围").arg(tabId), false);
}

void reviewTarget(ProjectReview &review, const QString &kind, const QString &field, const QString &target,
                  const QString &label)
{
    // Visited before the early return below, since references mode needs the target recorded and
    // nothing else from this method.
    review.visitPointReference(field, target, label, QString());
    const auto found = review.pointsByName.constFind(target);
    // A missing point has its own issue; nothing more to say about it.
    if (!review.issueMode || (!target.isEmpty() && found == review.pointsByName.constEnd()))
        return;
    // An empty target gets this far on purpose: visitPointReference ignores empty names, so the
    // checks below are what reports it. found may be the end iterator then and must not be read,
    // hence the empty object.
    const QJsonObject point = target.isEmpty() ? QJsonObject() : found.value();
    if (kind == k("setParameter")) {
        if (!isParameterPoint(point))
            review.addIssue(QStringLiteral("rule.parameter"), field, target, translateText("请选择已有的工程参数"),
                            false);
        return;
    }
    const QJsonObject command = pointWriteCommand(point);
    QString problem;
    if (command.isEmpty())
        problem = translateText("请选择可写的 Modbus 或 S7 设备数据点");
    else
        resolveWritePointOf(command, point, review.routeCards, review.serialParseMode, &problem, u"PushButton", true);
    // Called without a test because addIssue drops an empty message, and problem stays empty
    // unless one of the two branches fills it.
    review.addIssue(QStringLiteral("rule.writePoint"), field, target, problem, false);
}

} // namespace

void reviewRules(ProjectReview &review, const QJsonObject &rule)
{
    const QString name = jsonread::text(rule, k("name"));
    review.currentOwnerKind = ProjectIssue::Rule;
    review.currentOwner = name;
    const QString label = translateText("联动规则 %1").arg(name);

    const QString trigger = jsonread::text(rule, k("trigger"));
    if (!isTrigger(trigger))
        review.addIssue(QStringLiteral("rule.trigger"), QStringLiteral("trigger"), trigger,
                        translateText("请选择有效的触发时机"), false);

    const QString condition = jsonread::text(rule, k("condition"));
    // A filled condition is checked whatever the trigger is; a blank one is a problem just for
    // triggers that depend on a condition.
    if (!jsonread::isBlank(condition))
        reviewExpression(review, QStringLiteral("condition"), condition, label);
    else if (isConditionTrigger(trigger))
        review.addIssue(QStringLiteral("rule.condition"), QStringLiteral("condition"), QString(),
                        translateText("请填写触发条件"), false);

    // A periodic rule is tied to a page only if it names a tab widget, whereas a page trigger
    // needs one and is reported without it.
    if (isPageTrigger(trigger) || (trigger == k("periodic") && !jsonread::text(rule, k("tabWidgetId")).isEmpty()))
        reviewPageScope(review, rule);

    // An absent interval is accepted; a stored value that is not a valid number, null included, is
    // reported.
    if (trigger == k("periodic") && rule.contains(k("intervalMs")) && !isIntervalMs(rule.value(k("intervalMs"))))
        review.addIssue(QStringLiteral("rule.interval"), QStringLiteral("intervalMs"), QString(),
                        translateText("执行周期必须为 50 到 86400000 毫秒的整数"), false);

    const QJsonArray actions = rule.value(k("actions")).toArray();
    // toArray() yields an empty array for a missing or wrongly typed value, so those cases end
    // here too.
    if (actions.isEmpty())
        review.addIssue(QStringLiteral("rule.actions"), QStringLiteral("actions"), QString(),
                        translateText("请至少添加一个执行动作"), false);

    for (qsizetype i = 0; i < actions.size(); ++i) {
        const QJsonObject action = actions.at(i).toObject();
        // The index keeps equal problems of different actions apart in addIssue's identity: the
        // second action's target is reported as "actions[1].target".
        const QString prefix = QStringLiteral("actions[%1].").arg(i);
        const QString kind = jsonread::text(action, k("kind"));
        const QString target = jsonread::text(action, k("target"));
        if (kind == k("triggerButton")) {
            const auto button = review.widgetsById.constFind(target);
            if (button == review.widgetsById.constEnd() || jsonread::text(button.value(), k("type")) != k("PushButton"))
                review.addIssue(QStringLiteral("rule.button"), prefix + QStringLiteral("target"), target,
                                translateText("找不到按钮控件 %1").arg(target), false);
            // The button sends its own command; an expression left on the action only counts as a reference.
            if (!review.issueMode && action.contains(k("expression")))
                reviewExpression(review, prefix + QStringLiteral("expression"), jsonread::text(action, k("expression")),
                                 label);
            // Leaves before the common expression check, so in issue mode a leftover expression on
            // a button action raises nothing.
            continue;
        }
        if (kind == k("setParameter") || kind == k("writePoint"))
            reviewTarget(review, kind, prefix + QStringLiteral("target"), target, label);
        else
            review.addIssue(QStringLiteral("rule.actionKind"), prefix + QStringLiteral("kind"), kind,
                            translateText("请选择有效的动作类型"), false);
        // Also runs after an unknown kind or a bad target, so that neither hides the problems and
        // references of the expression.
        reviewExpression(review, prefix + QStringLiteral("expression"), jsonread::text(action, k("expression")), label);
    }
}

} // namespace vtl
