#pragma once

#include "core/project/datapoints.h"
#include "core/project/widgetwalk.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

// Checks of the logic section: data points, alarms and automation rules.
namespace vtl {

// Type checks only, so that the designer can open and save unfinished work.
bool checkLogic(const QJsonObject &logic, QString *error = nullptr);
// The full check; empty when everything passes.
QString checkLogicObjects(const QJsonObject &logic);
QString checkRule(const QJsonObject &rule, const PointTable &pointsByName, const QSet<QString> &pointNames);
QString checkRuleForLogic(const QJsonObject &rule, const QJsonObject &logic);
// The rule checks that need the widget tree.
QString checkRuleActions(const QJsonObject &rule, const QJsonObject &logic, const QJsonArray &widgets,
                         const QString &defaultParseMode);
QString checkRuleActions(const QJsonObject &rule, const QJsonObject &logic, const WidgetEntries &widgets,
                         const QString &defaultParseMode);
QString checkExpressionReferences(const QString &expression, const QSet<QString> &pointNames);
QString checkParameterChoice(const QJsonObject &point, const QString &name, bool numeric);

const QList<QPair<QString, QString>> &ruleTriggerLabels();
const QList<QPair<QString, QString>> &ruleActionLabels();
bool isConditionTrigger(const QString &trigger);
bool isPageTrigger(const QString &trigger);
// The first widget in pre-order with exactly that id and type; empty when none.
QJsonObject findWidgetOfType(const QJsonArray &widgets, const QString &id, const QString &type);

} // namespace vtl
