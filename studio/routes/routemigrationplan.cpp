#include "studio/routes/routemigration.h"

#include "comm/modbus/modbusmapbinding.h"
#include "core/i18n/translator.h"
#include "core/project/datapoints.h"
#include "core/project/project.h"
#include "studio/review/projectreview.h"
#include "studio/studioshared.h"

#include <QPair>

namespace vtl {

namespace {

bool sameResolution(const RouteCheck &a, const RouteCheck &b)
{
    return a.resolved && b.resolved && *a.resolved == *b.resolved;
}

// The change of one route, or none when the migration request leaves it where it is.
std::optional<RouteChange> planRoute(const ProjectRoute &route, const RouteMigrationSpec &spec, RouteContext &before,
                                     RouteContext &after, bool hasAfterEdit)
{
    const bool devicePoint = route.kind == RouteKind::DevicePoint;
    if (!devicePoint && !spec.includeCanvas)
        return std::nullopt;
    if (devicePoint && spec.points && !spec.points->contains(route.owner))
        return std::nullopt;
    if (spec.fromCardEdit && route.kind == RouteKind::Listener && route.endpoint.isEmpty())
        return std::nullopt;

    // A route without a card is matched by the card it resolves to.
    QString source = route.cardId;
    if (source.isEmpty()) {
        const RouteCheck resolved = checkConnectionReference(before, route, QString(), route.endpoint);
        if (resolved.resolved)
            source = resolved.resolved->cardId;
    }
    if (spec.points && !devicePoint && source.isEmpty())
        return std::nullopt;

    const RouteMapping *match = nullptr;
    QString problem;
    for (const RouteMapping &mapping : spec.routes) {
        const bool cardMatches = mapping.sourceCardId == source
            || (!spec.points && mapping.sourceCardId.isEmpty() && route.cardId.isEmpty());
        if (!cardMatches || !(mapping.anyEndpoint || mapping.sourceEndpoint == route.endpoint))
            continue;
        if (!match) {
            match = &mapping;
            continue;
        }
        if (mapping.targetCardId != match->targetCardId || mapping.targetEndpoint != match->targetEndpoint) {
            problem = translateText("同一原路由指定了多个目标");
            break;
        }
    }
    if (!match)
        return std::nullopt;
    if (problem.isEmpty() && match->targetCardId == route.cardId && match->targetEndpoint == route.endpoint)
        return std::nullopt;
    if (spec.fromCardEdit && hasAfterEdit && route.endpoint.isEmpty()
        && sameResolution(checkConnectionReference(before, route, route.cardId, QString()),
                          checkConnectionReference(after, route, route.cardId, QString())))
        return std::nullopt;

    if (problem.isEmpty()) {
        if (match->targetCardId.isEmpty() || match->targetCardId == kBroadcastRoute)
            problem = translateText("请选择目标连接");
        else
            problem = checkConnectionReference(after, route, match->targetCardId, match->targetEndpoint).message;
    }
    return RouteChange{route.kind,          route.owner,          route.index,          route.cardId,
                       route.endpoint,      match->targetCardId,  match->targetEndpoint, problem,
                       QString()};
}

// The slave a Modbus device point names itself (its filter set to a unit), by point name;
// points that follow their connection's slave are not listed.
QHash<QString, int> ownModbusSlaves(const Project &project)
{
    QHash<QString, int> slaves;
    for (const QJsonValue &value : pointsOf(project)) {
        const QJsonObject point = value.toObject();
        const QJsonObject binding = point.value(QLatin1String("binding")).toObject();
        if (!isDevicePoint(point) || binding.value(QLatin1String("parseMode")).toString() != u"Modbus")
            continue;
        const int slave = bindingSlaveFilter(binding, -1);
        if (slave >= 0)
            slaves.insert(point.value(QLatin1String("name")).toString(), slave);
    }
    return slaves;
}

QList<RouteFollower> findFollowers(const Project &project, const QStringList &movedPoints)
{
    const QList<PointReference> references = collectPointReferences(project, QString());
    QHash<QString, QList<int>> byPoint;
    for (int i = 0; i < references.size(); ++i)
        byPoint[references.at(i).point].append(i);

    QList<RouteFollower> followers;
    QHash<QStringList, int> followerIndex;
    for (const QString &moved : movedPoints) {
        QStringList queue{moved};
        QSet<QString> visited{moved};
        for (int next = 0; next < queue.size(); ++next) {
            const QList<int> found = byPoint.value(queue.at(next));
            for (int i : found) {
                const PointReference &reference = references.at(i);
                const QStringList key{QString::number(reference.ownerKind), reference.owner, reference.field};
                auto it = followerIndex.find(key);
                if (it == followerIndex.end()) {
                    it = followerIndex.insert(key, int(followers.size()));
                    followers.append(RouteFollower{reference.ownerKind, reference.owner, reference.field,
                                                   reference.label, QStringList()});
                }
                QStringList &via = followers[it.value()].via;
                if (via.isEmpty() || via.last() != moved)
                    via.append(moved);
                // Whatever references a calculated point that follows, follows as well.
                if (reference.ownerKind == ProjectIssue::DataPoint && !visited.contains(reference.owner)) {
                    visited.insert(reference.owner);
                    queue.append(reference.owner);
                }
            }
        }
    }
    return followers;
}

} // namespace

RouteMigrationPlan planRouteMigration(const Project &project, const RouteMigrationSpec &spec, const Project *afterEdit)
{
    RouteMigrationPlan plan;
    if (spec.routes.isEmpty())
        return plan;
    RouteContext before(project);
    RouteContext after(afterEdit ? *afterEdit : project);

    QStringList movedPoints;
    const QHash<QString, int> ownSlaves = ownModbusSlaves(project);
    const QJsonObject target = projectRoot(afterEdit ? *afterEdit : project);
    for (const ProjectRoute &route : collectRoutes(project)) {
        std::optional<RouteChange> change = planRoute(route, spec, before, after, afterEdit != nullptr);
        if (!change)
            continue;
        const auto own = ownSlaves.constFind(change->owner);
        if (change->kind == RouteKind::DevicePoint && change->problem.isEmpty() && own != ownSlaves.constEnd()) {
            const int cardSlave = cardModbusSlaveAddress(target, change->targetCardId);
            if (*own != cardSlave)
                change->note = translateText("数据点使用自己的从站 %1，目标连接的从站为 %2")
                                   .arg(QString::number(*own), QString::number(cardSlave));
        }
        plan.changes.append(*change);
        if (change->kind == RouteKind::DevicePoint)
            movedPoints.append(change->owner);
    }
    if (!movedPoints.isEmpty())
        plan.followers = findFollowers(project, movedPoints);
    return plan;
}

} // namespace vtl
