/*
 * Collects the data routes stored in a project's points and widgets as flat ProjectRoute records,
 * and checks such a record against the connection cards. collectRoutes goes through the points
 * first and the widget tree second, and appendWidgetRoutes adds a widget's own binding, its
 * curves, its listener and its direct send in that order. checkConnectionReference works on a
 * RouteContext, which holds a copy of the cards and remembers each answer, so a context must not
 * outlive a change to the project's cards.
 */
#include "studio/routes/projectroutes.h"

#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/project.h"
#include "core/project/widgetsettingchecks.h"
#include "core/project/widgetwalk.h"
#include "studio/review/curvefields.h"

#include <QJsonValue>
#include <QPair>

namespace vtl {

namespace {

using jsonread::k;

// One binding object: no route when it reads a data point or nothing; a widget's binding
// without a card or endpoint only when it is usable by itself.
void appendBindingRoute(const QJsonObject &binding, RouteKind kind, const QString &owner, int index,
                        QList<ProjectRoute> &routes)
{
    const QString mode = bindingParseMode(binding);
    if (mode == kParseModeDataPoint || mode == kParseModeUnbound)
        return;
    ProjectRoute route;
    route.kind = kind;
    route.owner = owner;
    route.index = index;
    route.cardId = jsonread::text(binding, k("sourceCardId"));
    route.endpoint = jsonread::text(binding, k("sourceEndpoint"));
    // A device point is listed even when it names neither card nor endpoint. For widgets and
    // curves the binding must then be readable as a source, and it is tested as a NumericDisplay
    // whatever the real widget type is.
    if (kind != RouteKind::DevicePoint && route.cardId.isEmpty() && route.endpoint.isEmpty()
        && !readBindingSource(QStringLiteral("NumericDisplay"), binding))
        return;
    // Only the mode is asked of the connection; slave and function code take no part in a reading
    // route.
    route.requirement = RouteRequest{routeModeOfParseMode(mode), 0, 0, false};
    route.use = kind == RouteKind::DevicePoint ? RoutePurpose::PointSource : RoutePurpose::Source;
    routes.append(route);
}

int listenerMode(const QString &type)
{
    if (type == k("CanMonitor"))
        return int(RouteMode::Can);
    if (type == k("ModbusSlaveTable"))
        return int(RouteMode::LocalSlave);
    // Any other listening widget is treated as a text listener.
    return int(RouteMode::Text);
}

bool isRouteCard(const QString &type)
{
    // Two modes are asked because serving either one is enough to make the widget a connection
    // card.
    return isConnectionCardType(type, int(RouteMode::Text)) || isConnectionCardType(type, int(RouteMode::S7));
}

} // namespace

QString routeKindLabel(RouteKind kind, int index)
{
    switch (kind) {
    case RouteKind::DevicePoint:
        return translateText("设备数据点");
    case RouteKind::WidgetBinding:
        return translateText("控件绑定");
    case RouteKind::Curve:
        return translateText("曲线 %1").arg(index + 1);
    case RouteKind::Listener:
        return translateText("监听路由");
    case RouteKind::DirectSend:
        return translateText("直接发送");
    }
    return QString();
}

RouteContext::RouteContext(const Project &project)
    : serialParseMode(project.serialParseMode())
{
    forEachWidget(project.widgets, [&](const QJsonObject &widget) {
        if (isRouteCard(jsonread::text(widget, k("type")))) {
            QJsonObject card = widget;
            // Works on a copy, so the project keeps its tree. Cards nested inside are visited by
            // the walk themselves and would otherwise be carried twice.
            card.remove(k("children"));
            cards.append(card);
            cardIds.insert(jsonread::text(widget, k("id")));
        }
        return true;
    });
}

void appendWidgetRoutes(const QJsonObject &widget, QList<ProjectRoute> &routes)
{
    const QString id = jsonread::text(widget, k("id"));
    const QString type = jsonread::text(widget, k("type"));
    const QJsonObject props = widget.value(k("properties")).toObject();
    // A timing chart with per-channel sources takes its routes from the channels, so a binding
    // still stored on the chart itself is passed over below.
    const bool perChannel = type == k("DigitalTimingChart") && isPerChannelTiming(props);

    if (widget.contains(k("binding")) && !perChannel)
        appendBindingRoute(widget.value(k("binding")).toObject(), RouteKind::WidgetBinding, id, -1, routes);
    if (type == k("RealtimeChart") || perChannel) {
        const int count = curveCount(type, props);
        for (int curve = 0; curve < count; ++curve) {
            // The whole binding object only where its usability decides.
            const QString mode = curveParseMode(props, curve);
            // Skipped curves still count: if curve 0 reads a data point and curve 1 a connection,
            // the single route has index 1. The index therefore always points at the stored curve.
            if (mode == kParseModeDataPoint || mode == kParseModeUnbound)
                continue;
            const QString card = curveFieldText(props, curve, k("sourceCardId"));
            const QString endpoint = curveFieldText(props, curve, k("sourceEndpoint"));
            // With neither key stored, the complete binding decides, and appendBindingRoute may
            // add no route at all.
            if (card.isEmpty() && endpoint.isEmpty()) {
                appendBindingRoute(readBindingObject(props, curve), RouteKind::Curve, id, curve, routes);
                continue;
            }
            ProjectRoute route;
            route.kind = RouteKind::Curve;
            route.owner = id;
            route.index = curve;
            route.cardId = card;
            route.endpoint = endpoint;
            route.requirement = RouteRequest{routeModeOfParseMode(mode), 0, 0, false};
            route.use = RoutePurpose::Source;
            routes.append(route);
        }
    }

    const WidgetMeta *meta = findWidgetMeta(type);
    // Routes already added from the binding and the curves stay; a type without metadata just
    // cannot add a listener or a direct send.
    if (!meta)
        return;
    const QString card = jsonread::text(props, k("sourceCardId"));
    const QString endpoint = jsonread::text(props, k("sourceEndpoint"));
    // The type itself must declare the property, so a leftover key in the settings of another type
    // makes no listener. A listener that names neither card nor endpoint is not listed.
    if (meta->findProp(QStringLiteral("sourceCardId")) && !(card.isEmpty() && endpoint.isEmpty())) {
        ProjectRoute route;
        route.kind = RouteKind::Listener;
        route.owner = id;
        route.cardId = card;
        route.endpoint = endpoint;
        route.requirement = RouteRequest{listenerMode(type), 0, 0, false};
        route.use = RoutePurpose::Check;
        routes.append(route);
    }
    // A widget that writes through a Modbus or S7 point names no connection of its own here, so it
    // is no direct sender even if a command target is still stored.
    if (meta->findProp(QStringLiteral("commandMode")) && sendsCommands(type, props)
        && jsonread::text(props, k("mbWritePoint")).isEmpty() && jsonread::text(props, k("s7WritePoint")).isEmpty()
        && CommandEncoder::isCommandSender(props, type)) {
        ProjectRoute route;
        route.kind = RouteKind::DirectSend;
        route.owner = id;
        // Unlike the listener, a direct send is recorded with both values empty, which leaves the
        // choice of card to the routing.
        route.cardId = jsonread::text(props, k("commandTargetId"));
        route.endpoint = jsonread::text(props, k("commandEndpoint"));
        route.requirement = commandRouteRequest(props, type);
        route.use = RoutePurpose::Send;
        routes.append(route);
    }
}

void appendPointRoute(const QJsonObject &point, QList<ProjectRoute> &routes)
{
    if (isDevicePoint(point))
        appendBindingRoute(point.value(k("binding")).toObject(), RouteKind::DevicePoint,
                           jsonread::text(point, k("name")), -1, routes);
}

QList<ProjectRoute> collectRoutes(const Project &project)
{
    QList<ProjectRoute> routes;
    for (const QJsonValue &value : project.logic.value(k("points")).toArray())
        appendPointRoute(value.toObject(), routes);
    forEachWidget(project.widgets, [&](const QJsonObject &widget) {
        appendWidgetRoutes(widget, routes);
        return true;
    });
    return routes;
}

RouteCheck checkConnectionReference(RouteContext &context, const ProjectRoute &route, const QString &cardId,
                                    const QString &endpoint)
{
    const RouteRequest &request = route.requirement;
    // Slave and function code influence the answer only when the request matches a local slave.
    // Otherwise both enter the key as -1, so requests that differ just there share one memo entry.
    const bool modbusAddress = request.matchLocalSlave;
    // The length before the card id keeps the joined text unambiguous: card "ab" with endpoint "c"
    // ends in "2:abc", card "a" with endpoint "bc" in "1:abc". Anything new that affects the
    // result has to join this key, or a wrong answer would be reused.
    const QString key = QStringLiteral("%1|%2|%3|%4|")
                            .arg(int(route.use))
                            .arg(request.mode)
                            .arg(modbusAddress ? request.slave : -1)
                            .arg(modbusAddress ? request.functionCode : -1)
        + QString::number(cardId.size()) + QLatin1Char(':') + cardId + endpoint;
    const auto hit = context.memo.constFind(key);
    if (hit != context.memo.constEnd())
        return hit.value();

    RouteCheck check;
    // An empty id and the broadcast id match no card by design and go on to the routing. A refused
    // id leaves the resolutions counter alone but is remembered like the rest.
    if (!cardId.isEmpty() && cardId != kBroadcastRoute && !context.cardIds.contains(cardId)) {
        check.message = translateText("连接引用不存在：%1").arg(cardId);
    } else {
        ++context.resolutions;
        check.resolved = resolveRoute(context.cards, context.serialParseMode, request, DataRoute{cardId, endpoint},
                                      route.use, &check.message, true);
        // Clears whatever text the routing left, so a resolved check never carries a message.
        if (check.resolved)
            check.message.clear();
    }
    context.memo.insert(key, check);
    return check;
}

QList<DataRoute> collectRouteSources(const Project &project)
{
    QList<DataRoute> sources;
    QSet<QPair<QString, QString>> seen;
    for (const ProjectRoute &route : collectRoutes(project)) {
        // The pair is compared as stored, without resolving: a card with an empty endpoint and the
        // same card with its only endpoint written out are two entries. Routes that store neither
        // value share one empty pair.
        const QPair<QString, QString> pair{route.cardId, route.endpoint};
        if (seen.contains(pair))
            continue;
        seen.insert(pair);
        sources.append(DataRoute{route.cardId, route.endpoint});
    }
    return sources;
}

} // namespace vtl
