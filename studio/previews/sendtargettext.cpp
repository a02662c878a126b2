/*
 * Turns a send widget's properties into one line naming the connection its command would reach, or
 * into an error. The route is resolved first; if that fails, or if a broadcast is set to wait for
 * a reply, the result comes back blocked and without text. Otherwise the widget tree is walked for
 * the matching ids, and these, plus the endpoint if there is one, form the line.
 */
#include "studio/previews/sendtargettext.h"

#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/jsonread.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"

#include <QSet>
#include <QStringList>

namespace vtl {

using jsonread::k;

SendTargetText describeSendTarget(const QJsonObject &properties, const QString &widgetType, const Project &project)
{
    const QString parseMode = project.serialParseMode();
    const QJsonArray &widgets = project.widgets;
    const QString mode = jsonread::text(properties, k("commandMode"));
    const RouteRequest request = commandRouteRequest(properties, widgetType);

    SendTargetText result;
    QString problem;
    // The same resolution the Runtime's dispatcher makes, plain links included.
    const std::optional<DataRoute> route = resolveRoute(
        widgets, parseMode, request,
        DataRoute{jsonread::text(properties, k("commandTargetId")), jsonread::text(properties, k("commandEndpoint"))},
        RoutePurpose::Send, &problem, true);
    if (!route) {
        result.error = problem;
        result.blocked = true;
        return result;
    }
    result.targetId = route->cardId;
    result.endpoint = route->endpoint;
    const bool broadcast = result.targetId == kBroadcastRoute;
    if (broadcast && CommandEncoder::waitForReply(properties)) {
        result.error = translateText("等待设备回复不支持广播发送，请选择具体连接");
        result.blocked = true;
        return result;
    }

    // A set, because the pairs below carry a card and an endpoint, so one card can turn up more
    // than once.
    QSet<QString> broadcastCards;
    if (broadcast) {
        const bool withEndpoint = !result.endpoint.isEmpty();
        QList<QPair<QString, QString>> cards = matchingConnectionCards(widgets, request, withEndpoint, parseMode);
        // A Modbus broadcast that matches no card is looked up again as a plain stream request.
        if (cards.isEmpty() && request.mode == int(RouteMode::Modbus))
            cards = matchingConnectionCards(widgets, RouteRequest{int(RouteMode::Stream), 0, 0, false}, withEndpoint,
                                            parseMode);
        for (const auto &card : std::as_const(cards))
            broadcastCards.insert(card.first);
    }

    QStringList matches;
    forEachWidget(widgets, [&](const QJsonObject &widget) {
        const QString id = jsonread::text(widget, k("id"));
        // The empty-id test keeps widgets without an id from matching an empty target.
        const bool match = broadcast ? broadcastCards.contains(id) : (!id.isEmpty() && id == result.targetId);
        if (match) {
            matches.append(mode == QLatin1String("Modbus")
                               ? id + QStringLiteral(" \u00B7 ") + cardModbusModeLabel(widget, project)
                               : id);
        }
        return true;
    });
    // The route resolved but no widget matches it: error is set, while blocked stays false and
    // targetId and endpoint stay filled.
    if (matches.isEmpty()) {
        result.error = translateText("尚未配置发送连接");
        return result;
    }
    result.text = (broadcast ? translateText("广播到 %1") : translateText("目标连接 %1")).arg(matches.join(QStringLiteral(", ")));
    if (!result.endpoint.isEmpty())
        result.text += QStringLiteral(" \u00B7 ") + result.endpoint;
    return result;
}

} // namespace vtl
