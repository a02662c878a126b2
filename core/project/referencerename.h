#pragma once

#include "core/project/project.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Keeps references consistent when a data point, a point group or a widget id is renamed.
namespace vtl {

void renamePointReferences(Project &project, const QString &oldName, const QString &newName);
void renameRuleReferences(QJsonObject &logic, const QString &oldName, const QString &newName, bool point);
void renameRuleWidgetReferences(QJsonObject &logic, const QString &oldId, const QString &newId);
void renamePollParameterReferences(QJsonObject &object, const QString &oldName, const QString &newName,
                                   const QString &keyPrefix);
QJsonArray renameWidgetReferences(const QJsonArray &widgets, const QString &oldName, const QString &newName,
                                  bool keepDataInputs);

} // namespace vtl
