#include "studio/routes/routemigration.h"

#include "core/i18n/translator.h"
#include "core/project/jsonread.h"
#include "core/project/project.h"

#include <QJsonValue>
#include <QVector>

namespace vtl {

namespace {

using jsonread::k;

using ChangeIndex = QHash<QString, QList<RouteChange>>;

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool sameRoute(const ProjectRoute &route, const RouteChange &change)
{
    return route.kind == change.kind && route.index == change.index;
}

// Only the object that actually carries a change's route takes it: a second point or
// widget of the same name or id is left alone.
template<typename Routes>
void applyCarried(QJsonObject &object, const QList<RouteChange> &changes, Routes appendRoutes)
{
    QList<ProjectRoute> routes;
    appendRoutes(object, routes);
    for (const RouteChange &change : changes) {
        const bool carried = std::any_of(routes.begin(), routes.end(),
                                         [&](const ProjectRoute &route) { return sameRoute(route, change); });
        if (carried)
            rewriteRouteKeys(object, change);
    }
}

} // namespace

void rewriteRouteKeys(QJsonObject &object, const RouteChange &change)
{
    QString container = QStringLiteral("properties");
    QString cardKey = QStringLiteral("sourceCardId");
    QString endpointKey = QStringLiteral("sourceEndpoint");
    switch (change.kind) {
    case RouteKind::DevicePoint:
    case RouteKind::WidgetBinding:
        container = QStringLiteral("binding");
        break;
    case RouteKind::Curve: {
        const QString prefix = QStringLiteral("_curve_%1_").arg(change.index);
        cardKey.prepend(prefix);
        endpointKey.prepend(prefix);
        break;
    }
    case RouteKind::Listener:
        break;
    case RouteKind::DirectSend:
        cardKey = QStringLiteral("commandTargetId");
        endpointKey = QStringLiteral("commandEndpoint");
        break;
    }
    QJsonObject inner = object.value(container).toObject();
    inner.insert(cardKey, change.targetCardId);
    if (change.targetEndpoint.isEmpty())
        inner.remove(endpointKey);
    else
        inner.insert(endpointKey, change.targetEndpoint);
    object.insert(container, inner);
}

QJsonArray rewriteWidgetTree(const QJsonArray &widgets, const ChangeIndex &changesById)
{
    QJsonArray out = widgets;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QJsonObject old = out.at(i).toObject();
        QJsonObject widget = old;
        const auto changes = changesById.constFind(jsonread::text(old, k("id")));
        if (changes != changesById.constEnd())
            applyCarried(widget, changes.value(), appendWidgetRoutes);
        const QJsonArray children = widget.value(k("children")).toArray();
        if (!children.isEmpty()) {
            const QJsonArray rewritten = rewriteWidgetTree(children, changesById);
            if (rewritten != children)
                widget.insert(QStringLiteral("children"), rewritten);
        }
        if (widget != old)
            out.replace(i, widget);
    }
    return out;
}

bool applyRouteMigration(Project &project, const RouteMigrationPlan &plan, QString *error)
{
    if (error)
        error->clear();
    if (plan.changes.isEmpty())
        return true;

    // Every check comes before the first write, so a refused plan leaves the project as it was.
    const QList<RouteChange> &changes = plan.changes;
    QHash<QString, QList<int>> pointIndex;
    QHash<QString, QList<int>> widgetIndex;
    for (int i = 0; i < changes.size(); ++i) {
        const RouteChange &change = changes.at(i);
        if (!change.problem.isEmpty())
            return fail(error, change.problem);
        QList<int> &list = (change.kind == RouteKind::DevicePoint ? pointIndex : widgetIndex)[change.owner];
        for (int j : list) {
            if (changes.at(j).kind == change.kind && changes.at(j).index == change.index)
                return fail(error, translateText("迁移对象重复：%1").arg(change.owner));
        }
        list.append(i);
    }

    RouteContext context(project);
    QVector<bool> matched(changes.size(), false);
    int matchedCount = 0;
    for (const ProjectRoute &route : collectRoutes(project)) {
        const QHash<QString, QList<int>> &index = route.kind == RouteKind::DevicePoint ? pointIndex : widgetIndex;
        const auto listed = index.constFind(route.owner);
        if (listed == index.constEnd())
            continue;
        for (int i : listed.value()) {
            const RouteChange &change = changes.at(i);
            if (!sameRoute(route, change))
                continue;
            if (matched.at(i))
                return fail(error, translateText("迁移对象重复：%1").arg(change.owner));
            if (change.sourceCardId != route.cardId || change.sourceEndpoint != route.endpoint)
                return fail(error, translateText("原路由已变化，请重新预览"));
            const QString problem = change.targetCardId.isEmpty() || change.targetCardId == kBroadcastRoute
                ? translateText("请选择目标连接")
                : checkConnectionReference(context, route, change.targetCardId, change.targetEndpoint).message;
            if (!problem.isEmpty())
                return fail(error, problem);
            matched[i] = true;
            ++matchedCount;
        }
    }
    if (matchedCount != changes.size())
        return fail(error, translateText("迁移对象已变化，请重新预览"));

    if (!pointIndex.isEmpty()) {
        QJsonArray points = project.logic.value(k("points")).toArray();
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QJsonObject old = points.at(i).toObject();
            const auto listed = pointIndex.constFind(jsonread::text(old, k("name")));
            if (listed == pointIndex.constEnd())
                continue;
            QList<RouteChange> pointChanges;
            for (int c : listed.value())
                pointChanges.append(changes.at(c));
            QJsonObject point = old;
            applyCarried(point, pointChanges, appendPointRoute);
            if (point != old)
                points.replace(i, point);
        }
        project.logic.insert(QStringLiteral("points"), points);
    }
    if (!widgetIndex.isEmpty()) {
        ChangeIndex byId;
        for (auto it = widgetIndex.constBegin(); it != widgetIndex.constEnd(); ++it) {
            for (int c : it.value())
                byId[it.key()].append(changes.at(c));
        }
        project.widgets = rewriteWidgetTree(project.widgets, byId);
    }
    return true;
}

} // namespace vtl
