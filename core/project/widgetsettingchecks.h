#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Shared operations of the per-type widget setting checks.
namespace vtl {

bool isWholeNumber(const QJsonValue &value);
int curveCount(const QString &type, const QJsonObject &properties);
bool checkFrameTemplateRef(const QJsonValue &value, const QJsonObject &frameTemplates, const QString &label,
                           QString *message);
bool usesModbusPollParameters(const QJsonObject &binding);
bool inputsHaveNoExpressions(const QJsonObject &object, const QString &listKey);
bool hasNoSendExpressions(const QJsonObject &properties);
bool widgetFitsBelowFormat15(const QJsonObject &widget);

} // namespace vtl
