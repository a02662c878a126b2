#pragma once

#include "studio/routes/projectroutes.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Moving data routes of device points and widgets from one connection or sub-channel to
// another: a read-only plan with each change's compatibility and the objects that follow
// a moved point, and applying a plan after checking it again against the project.
namespace vtl {

class Project;

// Which existing routes go where; an empty target endpoint removes the route's endpoint.
struct RouteMapping
{
    QString sourceCardId;
    QString sourceEndpoint;
    QString targetCardId;
    QString targetEndpoint;
    bool anyEndpoint = false; // every endpoint of the source card, none included
};

struct RouteMigrationSpec
{
    QList<RouteMapping> routes;
    // When given, only these device points take part and an empty source card matches strictly.
    std::optional<QSet<QString>> points;
    bool includeCanvas = true;
    // From a card's sub-channel edit: listeners without endpoint and routes whose
    // resolution the edit leaves as it was stay alone.
    bool fromCardEdit = false;
};

// One planned change; it names its route by owner, kind and index and keeps the route's
// stored reference, so that applying can tell whether the project moved on.
struct RouteChange
{
    RouteKind kind = RouteKind::DevicePoint;
    QString owner;
    int index = -1;
    QString sourceCardId;
    QString sourceEndpoint;
    QString targetCardId;
    QString targetEndpoint;
    QString problem; // empty when compatible
    // What the user should check of a compatible change: a Modbus point that names a slave of
    // its own other than the target card's keeps polling its own after the move.
    QString note;
};

// An object that references a moved device point and follows it unedited.
struct RouteFollower
{
    int ownerKind = 0;
    QString owner;
    QString field;
    QString label;
    QStringList via; // the moved points it follows, without consecutive repeats
};

struct RouteMigrationPlan
{
    QList<RouteChange> changes;
    QList<RouteFollower> followers;
};

// afterEdit is the project as a pending card edit will leave it; without it the current
// project stands for it. Never fails: problems are carried by the changes.
RouteMigrationPlan planRouteMigration(const Project &project, const RouteMigrationSpec &spec,
                                      const Project *afterEdit = nullptr);

// Checks every change against the project first and changes nothing unless all pass.
bool applyRouteMigration(Project &project, const RouteMigrationPlan &plan, QString *error = nullptr);
// Writes the change's target into the data point or widget object.
void rewriteRouteKeys(QJsonObject &object, const RouteChange &change);
// The tree with every change applied to the widget that carries its route; unchanged
// objects are kept as they were.
QJsonArray rewriteWidgetTree(const QJsonArray &widgets, const QHash<QString, QList<RouteChange>> &changesById);

} // namespace vtl
