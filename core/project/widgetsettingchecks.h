#pragma once

#include "core/project/projectissue.h"
#include "core/project/widgetwalk.h"

#include <QJsonObject>
#include <QSet>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// Shared operations of the per-type widget setting checks.
namespace vtl {

bool isWholeNumber(const QJsonValue &value);
// The message for a field of the wrong JSON type.
QString fieldTypeError(const QString &label, const QString &key);
// Passes when the key is absent or null or its text is one of the allowed texts.
bool checkChoice(const QJsonObject &object, const QString &key, const QStringList &allowed, const QString &label,
                 QString *message);
int curveCount(const QString &type, const QJsonObject &properties);
bool checkFrameTemplateRef(const QJsonValue &value, const QJsonObject &frameTemplates, const QString &label,
                           QString *message);
bool usesModbusPollParameters(const QJsonObject &binding);
bool inputsHaveNoExpressions(const QJsonObject &object, const QString &listKey);
bool hasNoSendExpressions(const QJsonObject &properties);
bool widgetFitsBelowFormat15(const QJsonObject &widget);
bool widgetFitsBelowFormat15(const WidgetEntry &widget);

class Project;

// What a widget's settings mean, checked against the rules of its type; every issue found.
ProjectIssues checkWidgetProperties(const QJsonObject &widget, const Project &project);
ProjectIssues checkWidgetProperties(const WidgetEntry &widget, const Project &project);
bool checkCardParserConfig(const QJsonObject &widget, const Project &project, QString *message);
bool checkCardParserConfig(const WidgetEntry &widget, const Project &project, QString *message);
bool checkCanPrefix(QString *error, const QJsonObject &binding, const QString &label);

// The per-widget step of the pipeline's binding walk.
struct BindingCheckContext
{
    QJsonObject enumTables;
    QSet<QString> pointNames;
    bool fragment = false;
    bool strict = false;
    QString *error = nullptr;
};
bool checkWidgetBindings(const QJsonObject &widget, const BindingCheckContext &context);
bool checkWidgetBindings(const WidgetEntry &widget, const BindingCheckContext &context);
bool checkBindingSource(const QJsonObject &binding, int curveIndex, const QString &label,
                        const BindingCheckContext &context);

} // namespace vtl
