#pragma once

#include "core/project/widgetwalk.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vtl {

class Project;
struct WidgetMeta;

// Walks a widget array (the top "widgets" or a "children" value). Type mode checks ids
// and JSON types; settings mode runs the per-type setting checks instead.
bool checkWidgetTree(const QJsonValue &value, int depth, QSet<QString> &ids, const Project &project,
                     QString *error, bool typeMode);
// The same over the widgets of a tree in walk order (indexWidgets of a tree whose depth
// is within the limit).
bool checkWidgetEntries(const WidgetEntries &entries, QSet<QString> &ids, const Project &project, QString *error,
                        bool typeMode);
bool checkWidgetFieldTypes(const QJsonObject &widget, const WidgetMeta &meta, const QString &label, QString *error);

enum class JsonType { Bool, Number, String, Array, Object };

// Every present key must have exactly the given type (null is a wrong type).
bool checkJsonFieldTypes(const QJsonObject &object, JsonType type, const QStringList &keys, const QString &label,
                         QString *error);
bool checkObjectListFields(const QJsonObject &object, const QString &listKey, const QStringList &stringKeys,
                           const QString &label, QString *error);
bool checkBindingFieldTypes(const QJsonObject &binding, const QString &label, QString *error);

} // namespace vtl
