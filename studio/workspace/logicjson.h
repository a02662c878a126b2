#pragma once

#include "core/project/jsonmerge.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>

// Small pure helpers on the JSON of a project that the workspace pages and dialogs share:
// one object of a logic array by its key field, fresh names, and a guarded replacement of
// one widget property. Key fields are compared as text (a missing field reads as empty).
namespace vtl {

class Project;

// Changes the first object of logic[arrayKey] whose keyField equals keyValue; nothing
// happens (no array is written) when none does.
void updateLogicItem(Project &project, const QString &arrayKey, const QString &keyField, const QString &keyValue,
                     const std::function<void(QJsonObject &)> &change);
// Position of the first object whose keyField equals value; -1 when none.
int indexOfItem(const QJsonArray &array, const QString &keyField, const QString &value);
// The base name with its trailing decimal digits counted up (leading zeros kept, no digits
// count as 0) until the result is not taken; never the base name itself. Case-sensitive.
QString nextUniqueName(const QString &base, const QStringList &taken);
// Stores newValue under key in the properties of the widget with that id (searched depth
// first through "children") when its type is type and the property still holds expected.
// False, with the array unchanged, otherwise.
bool replaceWidgetProperty(QJsonArray &widgets, const QString &id, const QString &type, const QString &key,
                           const QJsonValue &expected, const QJsonValue &newValue);

} // namespace vtl
