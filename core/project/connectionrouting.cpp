/*
 * Decides which connection card, and which sub-channel of it, a command or data source uses.
 * cardSupportsMode judges a single card against a RouteRequest, and matchingConnectionCards
 * collects the cards that pass. resolveRoute takes these candidates, checks a named card against
 * them or picks the only one, and then lets checkSubChannel verify or fill in the endpoint. A
 * refusal returns no route and puts a translated message in *error. An empty widget list means
 * there is nothing to check against, and many checks are then skipped.
 */
#include "core/project/connectionrouting.h"

#include "core/can/canchannel.h"
#include "core/can/tcptarget.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/parsing/parser.h"
#include "core/project/frametemplates.h"
#include "core/project/jsonread.h"
#include "core/project/widgetwalk.h"

#include <QJsonValue>
#include <algorithm>

namespace vtl {

namespace {

using jsonread::k;

bool typeIn(const QString &type, std::initializer_list<const char *> types)
{
    return std::any_of(types.begin(), types.end(), [&](const char *t) { return type == QLatin1String(t); });
}

// An empty choice, or the label that stands for the project's setting, defers to the project's
// parse mode.
QString cardParseMode(const QJsonObject &properties, const QString &projectParseMode)
{
    const QString own = jsonread::text(properties, k("defaultParser"));
    return own.isEmpty() || own == QStringLiteral("项目设置") ? projectParseMode : own;
}

int cardSlaveAddress(const QJsonObject &properties)
{
    const QJsonValue v = properties.value(k("modbusSlave"));
    // The double is clamped before the cast, since converting an out-of-range double to int is
    // undefined. The second clamp keeps the Modbus unit range: 0 gives 1, 300 gives 247, and a
    // value that is no number gives 1.
    const int address = v.isDouble() ? int(std::clamp(v.toDouble(), -1.0e6, 1.0e6)) : 1;
    return std::clamp(address, 1, 247);
}

QString withCard(const QString &message, const QString &cardId)
{
    return message.arg(cardId);
}

// The card's channel or target rules; fills in the only sub-channel where one is needed.
QString checkSubChannel(const QJsonArray &widgets, const QString &projectParseMode, const RouteRequest &request,
                        DataRoute &route, RoutePurpose purpose)
{
    const QJsonObject card = findWidgetById(widgets, route.cardId);
    const QString type = jsonread::text(card, k("type"));
    const QJsonObject properties = card.value(k("properties")).toObject();
    if (type == QLatin1String("CanConfigCard")) {
        const QList<CanChannel> channels = readCanChannels(properties);
        // Without configured channels there is nothing an endpoint could name, so only an empty
        // one passes.
        if (channels.isEmpty())
            return route.endpoint.isEmpty() ? QString()
                                            : withCard(translateText("CAN 连接 %1 未启用多通道，请清空子通道"), route.cardId);
        if (!route.endpoint.isEmpty()) {
            const bool known = std::any_of(channels.begin(), channels.end(),
                                           [&](const CanChannel &c) { return c.id == route.endpoint; });
            return known ? QString()
                         : translateText("CAN 连接 %1 中没有子通道 %2").arg(route.cardId, route.endpoint);
        }
        // A mere check accepts an open choice; the other purposes need one definite channel.
        if (purpose == RoutePurpose::Check)
            return QString();
        if (channels.size() > 1)
            return withCard(translateText("CAN 连接 %1 配置了多个通道，请选择子通道"), route.cardId);
        route.endpoint = channels.first().id;
        return QString();
    }
    if (type != QLatin1String("TcpConfigCard"))
        return QString();
    const QList<TcpTarget> targets = readTcpTargets(properties);
    // Unlike a CAN card without channels, a TCP card without targets accepts any endpoint as it
    // stands.
    if (targets.isEmpty() || (purpose == RoutePurpose::Check && route.endpoint.isEmpty()))
        return QString();
    // A card that acts as the local slave itself needs no target device, so the endpoint stays
    // empty even when several targets are listed.
    if (request.mode == int(RouteMode::Modbus) && route.endpoint.isEmpty()
        && cardSupportsMode(card, RouteRequest{int(RouteMode::LocalSlave), 0, 0, false}, false, projectParseMode))
        return QString();
    if (route.endpoint.isEmpty()) {
        if (targets.size() > 1)
            return withCard(translateText("TCP 连接 %1 配置了多台设备，请选择子通道"), route.cardId);
        // The stored text has the same form that the lookup below compares with, so a filled-in
        // route passes when it is resolved again.
        route.endpoint = targets.first().endpointText();
        return QString();
    }
    const bool known = std::any_of(targets.begin(), targets.end(),
                                   [&](const TcpTarget &t) { return t.endpointText() == route.endpoint; });
    return known ? QString() : translateText("TCP 连接 %1 中没有子通道 %2").arg(route.cardId, route.endpoint);
}

// Returns the empty result so that callers can report and leave in one statement; error may be
// null.
std::optional<DataRoute> refuse(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

} // namespace

// Text is the widest mode and the only one here that shares CAN cards with the byte-stream cards.
// A mode number outside the enum matches no case and gives false.
bool isConnectionCardType(const QString &type, int mode)
{
    switch (RouteMode(mode)) {
    case RouteMode::Text:
        return typeIn(type, {"CanConfigCard", "SerialConfigCard", "TcpConfigCard", "UdpConfigCard", "MqttConfigCard"});
    case RouteMode::Stream:
    case RouteMode::Modbus:
        return typeIn(type, {"SerialConfigCard", "TcpConfigCard", "UdpConfigCard", "MqttConfigCard"});
    case RouteMode::Can:
        return type == QLatin1String("CanConfigCard");
    case RouteMode::S7:
        return type == QLatin1String("S7ConfigCard");
    case RouteMode::LocalSlave:
        return typeIn(type, {"SerialConfigCard", "TcpConfigCard", "UdpConfigCard"});
    }
    return false;
}

QJsonArray connectionCardsOnly(const QJsonArray &widgets)
{
    return connectionCardsOnly(indexWidgets(widgets));
}

QJsonArray connectionCardsOnly(const WidgetEntries &widgets)
{
    QJsonArray cards;
    for (const WidgetEntry &widget : widgets) {
        const QString &type = widget.type;
        // Text and S7 together cover every card type that any mode accepts, so no usable card is
        // lost.
        if (isConnectionCardType(type, int(RouteMode::Text)) || isConnectionCardType(type, int(RouteMode::S7))) {
            QJsonObject card = widget.widget;
            card.remove(k("children"));
            cards.append(card);
        }
    }
    // The empty object keeps the list non-empty. resolveRoute lets routes pass unchecked when it
    // gets no widgets at all, and a project with widgets but no connections must not look like
    // that.
    if (cards.isEmpty() && !widgets.isEmpty())
        cards.append(QJsonObject());
    return cards;
}

// Only a Modbus command carries slave address and function code, and only it sets matchLocalSlave,
// which makes cardSupportsMode compare them with a local slave card. Kinds without a case of their
// own are sent as a byte stream.
RouteRequest commandRouteRequest(const QJsonObject &properties, const QString &widgetType)
{
    const CommandRoute route = CommandEncoder::commandRoute(properties, widgetType);
    RouteRequest request;
    switch (route.kind) {
    case CommandRoute::Can:
        request.mode = int(RouteMode::Can);
        break;
    case CommandRoute::S7:
        request.mode = int(RouteMode::S7);
        break;
    case CommandRoute::Modbus:
        request = RouteRequest{int(RouteMode::Modbus), route.slave, route.function, true};
        break;
    default:
        request.mode = int(RouteMode::Stream);
        break;
    }
    return request;
}

// Labels are compared exactly; an unknown or empty one counts as text.
int routeModeOfParseMode(const QString &parseModeLabel)
{
    if (parseModeLabel == QStringLiteral("HEX字节提取"))
        return int(RouteMode::Stream);
    if (parseModeLabel == QStringLiteral("CAN信号") || parseModeLabel == QStringLiteral("CAN 信号名称"))
        return int(RouteMode::Can);
    if (parseModeLabel == QLatin1String("S7"))
        return int(RouteMode::S7);
    if (parseModeLabel == QLatin1String("Modbus"))
        return int(RouteMode::Modbus);
    return int(RouteMode::Text);
}

// Tests run from general to specific: card type, sub-channel support, then the Modbus settings.
// Modes other than Modbus and LocalSlave are settled by the type alone.
bool cardSupportsMode(const QJsonObject &widget, const RouteRequest &request, bool wantsSubChannel,
                      const QString &projectParseMode)
{
    const QString type = jsonread::text(widget, k("type"));
    if (!isConnectionCardType(type, request.mode))
        return false;
    if (wantsSubChannel && !typeIn(type, {"TcpConfigCard", "UdpConfigCard", "MqttConfigCard", "CanConfigCard"}))
        return false;
    if (request.mode != int(RouteMode::Modbus) && request.mode != int(RouteMode::LocalSlave))
        return true;
    const QJsonObject properties = widget.value(k("properties")).toObject();
    const QString parseMode = cardParseMode(properties, projectParseMode);
    // A card with receive templates does not count as a Modbus card, even when its parse mode is a
    // Modbus one.
    if (!receiveTemplateIds(properties).isEmpty() || !isModbusMode(parseMode))
        return false;
    // The local slave role needs one of these two parse modes; a card in another Modbus mode is
    // treated as a master whatever its role text says.
    const bool slaveRole = typeIn(type, {"SerialConfigCard", "TcpConfigCard", "UdpConfigCard"})
        && (parseMode == QLatin1String("modbus") || parseMode == QLatin1String("modbus_tcp"))
        && jsonread::text(properties, k("modbusRole")) == QStringLiteral("从站");
    if (request.mode == int(RouteMode::LocalSlave))
        return slaveRole;
    if (!slaveRole)
        return true;
    // A local slave card cannot be addressed through a sub-channel.
    if (wantsSubChannel)
        return false;
    if (!request.matchLocalSlave)
        return true;
    const int fc = request.functionCode;
    // A command can reach the local slave only with its own address and a write function: 5
    // (single coil), 6 (single register) or 16 (several registers). Slave 3 with function 3 is
    // refused even when the card's address is 3.
    return cardSlaveAddress(properties) == request.slave && (fc == 5 || fc == 6 || fc == 16);
}

QList<QPair<QString, QString>> matchingConnectionCards(const QJsonArray &widgets, const RouteRequest &request,
                                                       bool wantsSubChannel, const QString &projectParseMode)
{
    QList<QPair<QString, QString>> cards;
    forEachWidget(widgets, [&](const QJsonObject &widget) {
        const QString id = jsonread::text(widget, k("id"));
        // A card without an id is left out because a route could not name it.
        if (!id.isEmpty() && cardSupportsMode(widget, request, wantsSubChannel, projectParseMode))
            cards.append({id, jsonread::text(widget, k("type"))});
        return true;
    });
    return cards;
}

// The order matters: mode rules come first, then the candidates, then broadcast, an open card and
// a named card, and last the sub-channel, which needs a settled card. The route is a copy, so the
// caller's stays unchanged when this refuses.
std::optional<DataRoute> resolveRoute(const QJsonArray &widgets, const QString &projectParseMode,
                                      const RouteRequest &request, DataRoute route, RoutePurpose purpose,
                                      QString *error, bool acceptPlainLinks)
{
    const int mode = request.mode;
    const bool subChannelMode = mode == int(RouteMode::Text) || mode == int(RouteMode::Stream)
        || mode == int(RouteMode::Can) || mode == int(RouteMode::Modbus);
    if (!route.endpoint.isEmpty() && !subChannelMode)
        return refuse(error, translateText("当前模式不支持子通道"));
    // S7 never picks a card by itself, not even when there is only one.
    if (mode == int(RouteMode::S7) && route.cardId.isEmpty())
        return refuse(error, translateText("请选择 S7 连接"));

    const bool wantsSubChannel = !route.endpoint.isEmpty();
    QList<QPair<QString, QString>> candidates =
        matchingConnectionCards(widgets, request, wantsSubChannel, projectParseMode);
    // Broadcast is no card id, so it must not be looked up among the candidates.
    const bool named = !route.cardId.isEmpty() && route.cardId != kBroadcastRoute;

    if (mode == int(RouteMode::Modbus)) {
        if (acceptPlainLinks && (named || candidates.isEmpty())) {
            // A plain byte-stream link may carry Modbus frames the engine builds itself.
            const RouteRequest stream{int(RouteMode::Stream), 0, 0, false};
            const RouteRequest modbus{int(RouteMode::Modbus), 0, 0, false};
            forEachWidget(widgets, [&](const QJsonObject &widget) {
                const QString id = jsonread::text(widget, k("id"));
                if (id.isEmpty() || (named && id != route.cardId))
                    return true;
                // The second test uses a request without slave matching. A local slave card that
                // was rejected for its address or function code therefore does not come back as a
                // plain link, and no card is listed twice.
                if (cardSupportsMode(widget, stream, wantsSubChannel, projectParseMode)
                    && !cardSupportsMode(widget, modbus, false, projectParseMode))
                    candidates.append({id, jsonread::text(widget, k("type"))});
                return true;
            });
        }
        // A named card is left to the lookup below, which can put its id in the message.
        if (!named && candidates.isEmpty() && !widgets.isEmpty())
            return refuse(error, translateText("请选择启用 Modbus RTU、ASCII 或 TCP 的连接"));
    }

    // Broadcast leaves before the sub-channel check, so no endpoint is filled in for it. A project
    // data point refuses it because it needs a single source.
    if (route.cardId == kBroadcastRoute) {
        if (purpose == RoutePurpose::PointSource)
            return refuse(error, translateText("工程数据点需要唯一来源，可用计算点汇总多路数据"));
        if (mode == int(RouteMode::S7))
            return refuse(error, withCard(translateText("连接 %1 与收发模式不匹配"), route.cardId));
        return route;
    }

    if (route.cardId.isEmpty()) {
        // Only a source must have a match here. For the other purposes an empty candidate list
        // gives the route back with its card still open.
        if (purpose == RoutePurpose::Source && candidates.isEmpty() && !widgets.isEmpty())
            return refuse(error, translateText("没有与绑定模式匹配的连接"));
        // With several matches the user has to choose; taking the first would make the target
        // depend on widget order.
        if (candidates.size() > 1) {
            return refuse(error, purpose == RoutePurpose::Send
                                     ? translateText("有多个匹配的发送连接，请选择目标连接或明确启用广播")
                                     : translateText("有多个匹配的来源连接，请明确选择"));
        }
        if (candidates.isEmpty())
            return route;
        route.cardId = candidates.first().first;
    } else {
        const bool known = std::any_of(candidates.begin(), candidates.end(),
                                       [&](const QPair<QString, QString> &c) { return c.first == route.cardId; });
        if (!known) {
            if (widgets.isEmpty())
                return route;
            // This second search only picks a better message: the card is a local slave, but the
            // command does not fit its address or function code.
            if (request.matchLocalSlave) {
                const auto slaves = matchingConnectionCards(widgets, RouteRequest{int(RouteMode::LocalSlave), 0, 0, false},
                                                            false, projectParseMode);
                const bool isSlave = std::any_of(slaves.begin(), slaves.end(), [&](const QPair<QString, QString> &c) {
                    return c.first == route.cardId;
                });
                if (isSlave)
                    return refuse(error, withCard(translateText("本机 Modbus 从站 %1 不匹配此功能码、从站地址或子通道"), route.cardId));
            }
            return refuse(error, mode == int(RouteMode::Modbus) ? withCard(translateText("连接 %1 未启用 Modbus 解析"), route.cardId)
                                                                : withCard(translateText("连接 %1 与收发模式不匹配"), route.cardId));
        }
    }

    // A local slave has no sub-channel to settle. For the other modes checkSubChannel may write
    // route.endpoint, so the route returned can be more specific than the one passed in.
    if (mode != int(RouteMode::LocalSlave)) {
        const QString message = checkSubChannel(widgets, projectParseMode, request, route, purpose);
        if (!message.isEmpty())
            return refuse(error, message);
    }
    return route;
}

} // namespace vtl
