#pragma once

#include "core/project/projectissue.h"
#include "core/project/widgetwalk.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vtl {

// The property rules a widget must satisfy to work at all. The designer lists the
// issues; the project check refuses a project on the first one.
ProjectIssues reviewWidget(const QJsonObject &widget, const QJsonObject &enumTables);
ProjectIssues reviewWidget(const WidgetEntry &widget, const QJsonObject &enumTables);

// False as soon as a "LineEdit" anywhere in the tree has exactly this id.
bool noLineEditWithId(const QJsonArray &widgets, const QString &id);

} // namespace vtl
