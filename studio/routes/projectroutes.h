#pragma once

#include "core/project/connectionrouting.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// Every data route of a project (a connection card id and, optionally, one of its
// sub-channels) in a fixed order, and the checks of a route's connection reference.
// What a route asks of its connection is the routing's RouteRequest; how it uses the
// connection is its RoutePurpose (Source for a widget's own reading, Check for a listener).
namespace vtl {

class Project;

enum class RouteKind { DevicePoint = 0, WidgetBinding = 1, Curve = 2, Listener = 3, DirectSend = 4 };

// "设备数据点", "控件绑定", "曲线 %1" (index + 1), "监听路由" or "直接发送", translated.
QString routeKindLabel(RouteKind kind, int index);

struct ProjectRoute
{
    RouteKind kind = RouteKind::DevicePoint;
    QString owner; // the point's name or the widget's id
    int index = -1; // the curve, 0-based; -1 for the other kinds
    QString cardId;   // as stored; empty relies on the only card that serves the route
    QString endpoint; // as stored
    RouteRequest requirement;
    RoutePurpose use = RoutePurpose::PointSource;
};

struct RouteCheck
{
    std::optional<DataRoute> resolved;
    QString message;
};

// The connection cards of one project, for many checks within one call.
class RouteContext
{
public:
    explicit RouteContext(const Project &project);

    QJsonArray cards; // every card of the tree, depth first, without its children
    QSet<QString> cardIds;
    QString serialParseMode;
    QHash<QString, RouteCheck> memo;
    // How often the routing itself was asked; the memo answers the rest.
    int resolutions = 0;
};

QList<ProjectRoute> collectRoutes(const Project &project);
// The route of one data point (device points only), as collectRoutes lists it.
void appendPointRoute(const QJsonObject &point, QList<ProjectRoute> &routes);
// The routes of one widget alone (not of its children), in the order of collectRoutes.
void appendWidgetRoutes(const QJsonObject &widget, QList<ProjectRoute> &routes);
// Checks the route's requirement and use against a card id and endpoint, the route's
// own or a proposed target. A card id that no card carries is refused before routing.
RouteCheck checkConnectionReference(RouteContext &context, const ProjectRoute &route, const QString &cardId,
                                    const QString &endpoint);
// The distinct (card id, endpoint) pairs of the routes, in route order.
QList<DataRoute> collectRouteSources(const Project &project);

} // namespace vtl
