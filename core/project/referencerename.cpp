#include "core/project/referencerename.h"

#include "core/expr/expressionreferences.h"
#include "core/command/commandencoder.h"
#include "core/project/curvebinding.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/widgetreview.h"
#include "core/project/widgetwalk.h"

namespace vtl {

namespace {

using jsonread::k;
using jsonread::text;

const QString kPointMode = QStringLiteral("工程数据点");

// Only expression texts are rewritten; a value of another type stays as it is.
QJsonValue renamedExpression(const QJsonValue &expression, const QString &oldName, const QString &newName)
{
    if (!expression.isString())
        return expression;
    return renameExpressionReferences(expression.toString(), oldName, newName);
}

void replaceIfEqual(QJsonObject &object, QLatin1String key, const QString &oldName, const QString &newName)
{
    if (text(object, key) == oldName && object.value(key).isString())
        object.insert(key, newName);
}

} // namespace

void Project::renameDataPoint(const QString &oldName, const QString &newName)
{
    if (oldName == newName)
        return;
    renamePointReferences(*this, oldName, newName);
    QJsonArray points = logic.value(k("points")).toArray();
    for (qsizetype i = 0; i < points.size(); ++i) {
        QJsonObject point = points.at(i).toObject();
        if (text(point, k("name")) == oldName && point.value(k("name")).isString()) {
            point.insert(k("name"), newName);
            points.replace(i, point);
            break;
        }
    }
    logic.insert(k("points"), points);
}

void Project::renameDataPointGroup(const QString &oldGroup, const QString &newGroup)
{
    const QString oldName = oldGroup.trimmed();
    const QString newName = newGroup.trimmed();

    if (logic.contains(k("dataPointGroups"))) {
        QJsonArray groups = logic.value(k("dataPointGroups")).toArray();
        for (qsizetype i = 0; i < groups.size(); ++i) {
            if (!(groups.at(i).isString() && groups.at(i).toString() == oldName))
                continue;
            groups.removeAt(i);
            if (!newName.isEmpty() && !groups.contains(QJsonValue(newName)))
                groups.insert(i, newName);
            break;
        }
        if (groups.isEmpty())
            logic.remove(k("dataPointGroups"));
        else
            logic.insert(k("dataPointGroups"), groups);
    }

    if (logic.contains(k("points"))) {
        QJsonArray points = logic.value(k("points")).toArray();
        for (qsizetype i = 0; i < points.size(); ++i) {
            QJsonObject point = points.at(i).toObject();
            const QJsonValue group = point.value(k("group"));
            if (!(group.isUndefined() || group.isString()) || group.toString().trimmed() != oldName)
                continue;
            if (newName.isEmpty())
                point.remove(k("group"));
            else
                point.insert(k("group"), newName);
            points.replace(i, point);
        }
        logic.insert(k("points"), points);
    }
}

void renamePointReferences(Project &project, const QString &oldName, const QString &newName)
{
    if (oldName == newName)
        return;
    QJsonObject &logic = project.logic;
    renameRuleReferences(logic, oldName, newName, true);

    QJsonArray points = logic.value(k("points")).toArray();
    for (qsizetype i = 0; i < points.size(); ++i) {
        QJsonObject point = points.at(i).toObject();
        if (point.contains(k("expression")))
            point.insert(k("expression"), renamedExpression(point.value(k("expression")), oldName, newName));
        const QJsonObject bindingBefore = point.value(k("binding")).toObject();
        QJsonObject binding = bindingBefore;
        renamePollParameterReferences(binding, oldName, newName, QString());
        if (binding != bindingBefore)
            point.insert(k("binding"), binding);
        points.replace(i, point);
    }
    logic.insert(k("points"), points);

    QJsonArray alarms = logic.value(k("alarms")).toArray();
    for (qsizetype i = 0; i < alarms.size(); ++i) {
        QJsonObject alarm = alarms.at(i).toObject();
        const QJsonValue condition = alarm.value(k("condition"));
        alarm.insert(k("condition"), condition.isUndefined() ? QJsonValue(QString())
                                                             : renamedExpression(condition, oldName, newName));
        alarms.replace(i, alarm);
    }
    if (logic.contains(k("alarms")))
        logic.insert(k("alarms"), alarms);

    const bool keepDataInputs = !noLineEditWithId(project.widgets, kDataPrefix + oldName);
    project.widgets = renameWidgetReferences(project.widgets, oldName, newName, keepDataInputs);
}

void renameRuleReferences(QJsonObject &logic, const QString &oldName, const QString &newName, bool point)
{
    if (!logic.contains(k("rules")))
        return;
    QJsonArray rules = logic.value(k("rules")).toArray();
    for (qsizetype r = 0; r < rules.size(); ++r) {
        QJsonObject rule = rules.at(r).toObject();
        if (point) {
            if (rule.contains(k("condition")))
                rule.insert(k("condition"), renamedExpression(rule.value(k("condition")), oldName, newName));
        } else {
            replaceIfEqual(rule, k("tabWidgetId"), oldName, newName);
        }
        QJsonArray actions = rule.value(k("actions")).toArray();
        for (qsizetype a = 0; a < actions.size(); ++a) {
            QJsonObject action = actions.at(a).toObject();
            const QString kind = text(action, k("kind"));
            bool candidate = false;
            if (point) {
                if (action.contains(k("expression")))
                    action.insert(k("expression"), renamedExpression(action.value(k("expression")), oldName, newName));
                candidate = kind == k("setParameter") || kind == k("writePoint");
            } else {
                candidate = kind == k("triggerButton");
            }
            if (candidate)
                replaceIfEqual(action, k("target"), oldName, newName);
            actions.replace(a, action);
        }
        rule.insert(k("actions"), actions);
        rules.replace(r, rule);
    }
    logic.insert(k("rules"), rules);
}

void renameRuleWidgetReferences(QJsonObject &logic, const QString &oldId, const QString &newId)
{
    renameRuleReferences(logic, oldId, newId, false);
}

void renamePollParameterReferences(QJsonObject &object, const QString &oldName, const QString &newName,
                                   const QString &keyPrefix)
{
    for (const char *key : {"mbPollEnableParameter", "mbPollPeriodParameter"}) {
        const QString full = keyPrefix + QLatin1String(key);
        const QJsonValue value = object.value(full);
        if (value.isString() && value.toString() == oldName)
            object.insert(full, newName);
    }
}

QJsonArray renameWidgetReferences(const QJsonArray &widgets, const QString &oldName, const QString &newName,
                                  bool keepDataInputs)
{
    return editWidgetTree(widgets, [&](QJsonObject &widget) {
        const QString type = text(widget, k("type"));

        const QJsonObject bindingBefore = widget.value(k("binding")).toObject();
        QJsonObject binding = bindingBefore;
        renamePollParameterReferences(binding, oldName, newName, QString());
        if (text(binding, k("parseMode")) == kPointMode)
            replaceIfEqual(binding, k("key"), oldName, newName);
        if (binding != bindingBefore)
            widget.insert(k("binding"), binding);

        const QJsonObject propsBefore = widget.value(k("properties")).toObject();
        QJsonObject props = propsBefore;
        const int slots = chartCurveSlots(type);
        for (int c = 0; c < slots; ++c) {
            const QString prefix = QStringLiteral("_curve_%1_").arg(c);
            const QString keyKey = prefix + QLatin1String("key");
            if (text(props, prefix + QLatin1String("parseMode")) == kPointMode && props.value(keyKey).isString()
                && props.value(keyKey).toString() == oldName)
                props.insert(keyKey, newName);
            renamePollParameterReferences(props, oldName, newName, prefix);
        }
        if (type == k("LineEdit") || type == k("ToggleSwitch"))
            replaceIfEqual(props, k("parameterName"), oldName, newName);
        if (type == k("PushButton")) {
            CommandEncoder::mapInputIds(props, [&](const QString &reference) -> QString {
                QString name;
                if (reference.startsWith(kPointPrefix))
                    name = reference.mid(kPointPrefix.size());
                else if (reference.startsWith(kDataPrefix))
                    name = reference.mid(kDataPrefix.size());
                else
                    return reference;
                if (name != oldName || (keepDataInputs && reference.startsWith(kDataPrefix)))
                    return reference;
                return kPointPrefix + newName;
            });
        }
        replaceIfEqual(props, k("s7WritePoint"), oldName, newName);
        replaceIfEqual(props, k("mbWritePoint"), oldName, newName);
        if (type == k("DataTable") && text(props, k("recordSource")) == k("points")) {
            replaceIfEqual(props, k("recordTriggerPoint"), oldName, newName);
            QJsonArray columns = props.value(k("recordColumns")).toArray();
            for (qsizetype c = 0; c < columns.size(); ++c) {
                QJsonObject column = columns.at(c).toObject();
                if (column.value(k("field")).isString() && column.value(k("field")).toString() == oldName) {
                    column.insert(k("field"), newName);
                    columns.replace(c, column);
                }
            }
            if (props.contains(k("recordColumns")))
                props.insert(k("recordColumns"), columns);
        }
        if (props != propsBefore)
            widget.insert(k("properties"), props);
        return binding != bindingBefore || props != propsBefore;
    });
}

} // namespace vtl
