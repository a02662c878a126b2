/*
 * Lists the keys by which routes can name a card's sub-channels, and turns the difference between
 * a card before and after an edit into route mappings. cardRouteChanges reads the keys of both
 * states and proposes the first new key as the target for each key that disappeared.
 */
#include "studio/routes/cardroutes.h"

#include "core/can/canchannel.h"
#include "core/can/tcptarget.h"
#include "core/project/jsonread.h"
#include "core/project/project.h"

namespace vtl {

using jsonread::k;

QStringList cardRoutes(const QJsonObject &card, QHash<QString, QString> *labels)
{
    if (labels)
        labels->clear();
    const QString type = jsonread::text(card, k("type"));
    const QJsonObject props = card.value(k("properties")).toObject();
    QStringList keys;
    if (type == k("CanConfigCard")) {
        for (const CanChannel &channel : readCanChannels(props)) {
            keys.append(channel.id);
            if (labels)
                labels->insert(channel.id, canChannelLabel(channel));
        }
    } else if (type == k("TcpConfigCard")) {
        for (const TcpTarget &target : readTcpTargets(props)) {
            const QString key = target.endpointText();
            keys.append(key);
            if (labels)
                labels->insert(key, target.name.isEmpty() ? key : target.name + QStringLiteral(" \u00B7 ") + key);
        }
    }
    return keys;
}

RouteMigrationSpec cardRouteChanges(const Project &project, const QJsonObject &before, const QJsonObject &after)
{
    RouteMigrationSpec spec;
    spec.includeCanvas = true;
    spec.fromCardEdit = true;

    const QStringList oldKeys = cardRoutes(before);
    const QStringList newKeys = cardRoutes(after);
    const QString card = jsonread::text(before, k("id"));
    // value(0) gives an empty string when no key is left, and an empty target endpoint makes the
    // mapping remove the route's endpoint.
    const QString first = newKeys.value(0);

    QStringList moving = oldKeys;
    // A server card that gets targets: routes may already name endpoints on it.
    if (oldKeys.isEmpty() && !newKeys.isEmpty() && jsonread::text(before, k("type")) == k("TcpConfigCard")) {
        RouteContext context(project);
        for (const ProjectRoute &route : collectRoutes(project)) {
            if (route.endpoint.isEmpty())
                continue;
            // Resolving, instead of comparing card ids, also finds routes that store no card id
            // but end up on this card.
            const RouteCheck check = checkConnectionReference(context, route, route.cardId, route.endpoint);
            if (check.resolved && check.resolved->cardId == card && !moving.contains(route.endpoint))
                moving.append(route.endpoint);
        }
    }
    // With keys A, B before and B, C after, only A is gone and it is mapped to B, the first new
    // key.
    for (const QString &key : moving) {
        if (!newKeys.contains(key))
            spec.routes.append(RouteMapping{card, key, card, first, false});
    }
    // Routes without an endpoint get a mapping when the card had at most one key and that key did
    // not simply stay alone. From A to A, B they are mapped to A; from A to A nothing is added;
    // from A, B to B nothing either, as they had no single key to rely on.
    const bool keptSingle = oldKeys.size() == 1 && newKeys.size() == 1 && newKeys.contains(oldKeys.first());
    if (oldKeys.size() <= 1 && !newKeys.isEmpty() && !keptSingle)
        spec.routes.append(RouteMapping{card, QString(), card, first, false});
    return spec;
}

} // namespace vtl
