#pragma once

#include "studio/routes/routemigration.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The sub-channels a connection card offers to routes, and the route moves that an edit
// of those sub-channels calls for.
namespace vtl {

class Project;

// The route keys of a card in its own order: CAN channel ids, or the endpoints of a TCP
// client's targets; none for other cards. labels, when given, is emptied and then holds
// each key's display text (the last one for a repeated key).
QStringList cardRoutes(const QJsonObject &card, QHash<QString, QString> *labels = nullptr);
// Every mapping stays on the edited card; the dialog picks the actual target sub-channel.
RouteMigrationSpec cardRouteChanges(const Project &project, const QJsonObject &before, const QJsonObject &after);

} // namespace vtl
