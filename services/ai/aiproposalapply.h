#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vtl {

class Project;

// Applies one change proposal to a copy of the project. The outputs that are given receive
// the patched project, the change lines a user reads and the ids of the widgets changed or
// added; they are written only on success, the error only on failure. With an expected
// snapshot the proposal is also refused when it touches what the user changed since that
// snapshot. File path, name, icon, serial settings and bit profiles are never changed.
bool applyAiPatch(const Project &project, const QJsonObject &patch, Project *patched = nullptr,
                  QStringList *changes = nullptr, QStringList *widgetIds = nullptr, QString *error = nullptr,
                  const Project *expectedSnapshot = nullptr);

// Removes the first widget with the id (depth first), wherever it sits. False and no change
// when no widget has it (an empty id names none).
bool removeWidgetById(QJsonArray &tree, const QString &id);

// Appends the widget to the children of the first widget with the parent id (depth first).
// False and no change when no widget has it (an empty id names none).
bool appendChildWidget(QJsonArray &tree, const QString &parentId, const QJsonObject &widget);

// Adds the non-empty id of every widget at every level.
void collectWidgetIds(const QJsonArray &tree, QSet<QString> &ids);

// The MQTT credentials that the prompt leaves out, put back from the old tree into the
// cards of the new tree that keep their id and type and do not name them themselves.
QJsonArray restoreMqttCredentials(const QJsonArray &newTree, const QJsonArray &oldTree);

} // namespace vtl
