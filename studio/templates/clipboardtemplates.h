#pragma once

#include "core/project/project.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Frame templates that travel with copied widgets joining the templates of the project they
// are pasted into: no different template is overwritten, equal ones are shared, names stay
// unique, and the pasted widgets follow every id that had to change.
namespace vtl {

// Old template id to the id to use instead.
using TemplateIdMap = QHash<QString, QString>;

// Adds the source's templates to target; the ids that had to change.
TemplateIdMap mergeFrameTemplates(QJsonObject &target, const QJsonObject &source);
// Rewrites receive, send and sequence template ids of the widget tree through the map.
void remapClipboardTemplates(QJsonArray &widgets, const TemplateIdMap &idMap);
// Merges the pasted content's templates into the project's, points the pasted widgets at
// the ids their templates ended up under (field keys included) and returns the merged
// templates for the project.
QJsonObject mergeClipboardTemplates(Project &pasted, QJsonObject projectTemplates);

} // namespace vtl
