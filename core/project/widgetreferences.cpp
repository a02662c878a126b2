/*
 * Checks the routes and references of a widget list and stops at the first one that does not hold.
 * Each call builds one ReferenceCheck: run() lets collect() fill look-up tables of points, cards
 * and inputs, then hands the widgets in order to checkWidget(), which calls the checks for
 * bindings, commands, button inputs, record points and curves. A failing check leaves its text in
 * m_error through fail(), and the false travels straight up to checkWidgetReferences(), which
 * copies the text out. The fragment and strict flags, and their combination m_inStrict, decide how
 * deep each check goes.
 */
#include "core/project/widgetreferences.h"

#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/catalog/widgetsemantics.h"
#include "core/command/commandencoder.h"
#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/logicchecks.h"
#include "core/project/widgetsettingchecks.h"
#include "core/project/widgetwalk.h"
#include "core/project/writepoints.h"
#include "core/s7/s7settings.h"

#include <QHash>
#include <QSet>

namespace vtl {

namespace {

using jsonread::k;

QString labelled(const QString &label, const QString &reason)
{
    return label + QStringLiteral(" · ") + reason;
}

// What a binding uses the parameter for. checkParameterReference() turns PollPeriod into true and
// Boolean into false for the last argument of checkParameterChoice().
enum class ParameterKind { Boolean, PollPeriod };

// Keeps references to the caller's items and logic, so both must outlive the object. The tables
// are filled by run() and are read-only afterwards.
class ReferenceCheck
{
public:
    // A null routeCards makes the constructor filter the cards out of the items itself. m_inStrict
    // is true just for a strict check of a whole project: strict with fragment gives false.
    ReferenceCheck(const WidgetEntries &items, const QString &projectParseMode, const QJsonObject &logic,
                   bool fragment, bool strict, const QJsonArray *routeCards)
        : m_items(items)
        , m_routeCards(routeCards ? *routeCards : connectionCardsOnly(items))
        , m_parseMode(projectParseMode)
        , m_logic(logic)
        , m_fragment(fragment)
        , m_strict(strict)
        , m_inStrict(strict && !fragment)
    {
    }

    bool run();
    const QString &error() const { return m_error; }

private:
    // Returns false every time, so a check can store its message and leave with one "return
    // fail(...)".
    bool fail(const QString &message)
    {
        m_error = message;
        return false;
    }
    void collect();
    bool checkWidget(const WidgetEntry &widget);
    bool checkCommand(const QString &id, const QString &type, const QJsonObject &properties);
    bool checkButtonInputs(const QString &id, const QJsonObject &properties);
    bool checkRecordPoints(const QJsonObject &properties);
    bool checkCurves(const WidgetEntry &widget);
    bool checkBindingReferences(const QJsonObject &binding, const QString &parseMode, const QString &label);
    bool checkParameterReference(const QString &label, const QString &name, ParameterKind kind);
    bool checkRouteKeys(const QJsonObject &object, QLatin1String cardKey, QLatin1String subChannelKey, int mode);
    bool checkCanSubChannel(int mode, const QString &cardId, const QString &subChannel, RoutePurpose purpose);
    bool resolves(const RouteRequest &request, const QString &cardId, const QString &subChannel,
                  RoutePurpose purpose, QString *message, bool acceptPlainLinks) const;

    const WidgetEntries &m_items;
    // Routes read only cards: resolving against them instead of the whole item list
    // keeps a large project linear.
    const QJsonArray m_routeCards;
    const QString m_parseMode;
    const QJsonObject &m_logic;
    const bool m_fragment;
    const bool m_strict;
    // Guards the checks that need the whole project at hand, such as resolving a write point or a
    // route to its end.
    const bool m_inStrict;
    QString m_error;

    QSet<QString> m_pointNames;
    // A subset of m_pointNames. With duplicate names, one parameter point among them is enough to
    // put the name here, while m_points still holds the first point.
    QSet<QString> m_parameterNames;
    // The first point of each name, as a look-up by name finds it.
    QHash<QString, QJsonObject> m_points;
    // Card widgets by id, limited to types that fit Text or S7 mode. With duplicate ids the last
    // card wins, because insert() replaces.
    QHash<QString, QJsonObject> m_cards;
    // Id of a line edit or combo box -> its type; these are the widgets a button input may name.
    QHash<QString, QString> m_inputs;
    // True once a CanConfigCard with a non-empty canChannels list is seen. It matters for CAN
    // routes that name no card.
    bool m_multiChannel = false;
};

// collect() has to finish first: a widget may name a card or an input that stands later in the
// list.
bool ReferenceCheck::run()
{
    collect();
    for (const WidgetEntry &widget : m_items) {
        if (!checkWidget(widget))
            return false;
    }
    return true;
}

void ReferenceCheck::collect()
{
    // One pass over the points: names, parameter names and the first point of each name.
    for (const QJsonValue &value : m_logic.value(k("points")).toArray()) {
        const QJsonObject point = value.toObject();
        const QString name = jsonread::text(point, k("name"));
        m_pointNames.insert(name);
        if (isParameterPoint(point))
            m_parameterNames.insert(name);
        // insert() would replace the earlier point, so the guard is what keeps the first one.
        if (!m_points.contains(name))
            m_points.insert(name, point);
    }
    for (const WidgetEntry &widget : m_items) {
        const QString &id = widget.id;
        const QString &type = widget.type;
        if (isConnectionCardType(type, int(RouteMode::Text)) || isConnectionCardType(type, int(RouteMode::S7)))
            m_cards.insert(id, widget.widget);
        if (type == k("CanConfigCard") && jsonread::nonEmptyArray(widget.properties.value(k("canChannels"))))
            m_multiChannel = true;
        if (type == k("LineEdit") || type == k("ComboBox"))
            m_inputs.insert(id, type);
    }
}

// Runs the checks of one widget in a fixed order: binding, the card named in the properties,
// command, type-specific references, curves. Since the first failure ends the run, changing the
// order changes which message the user gets.
bool ReferenceCheck::checkWidget(const WidgetEntry &widget)
{
    const QString &id = widget.id;
    const QString &type = widget.type;
    const QJsonObject &binding = widget.binding;
    const QJsonObject &properties = widget.properties;

    // A switch bound to a project parameter edits that parameter and nothing else.
    if (type == k("ToggleSwitch") && !sendsCommands(type, properties))
        return checkParameterReference(id, jsonread::text(properties, k("parameterName")), ParameterKind::Boolean);

    const QString parseMode = jsonread::text(binding, k("parseMode"));
    // A per-channel timing chart takes its sources from its curves, so the widget-level binding is
    // passed over and checkCurves() looks at the channels instead.
    const bool channelBound = type == k("DigitalTimingChart") && isPerChannelTiming(properties);
    if (!channelBound && parseMode != kParseModeDataPoint && readBindingSource(type, binding, properties)
        && !checkBindingReferences(binding, parseMode, id))
        return false;

    // This card is named in the properties, apart from the one in the binding. The widget type
    // sets the mode it must support, with Text as the default.
    int cardMode = int(RouteMode::Text);
    if (type == k("CanMonitor"))
        cardMode = int(RouteMode::Can);
    else if (type == k("ModbusSlaveTable"))
        cardMode = int(RouteMode::LocalSlave);
    // RoutePurpose::Check keeps an empty card with an empty sub-channel from being resolved, even
    // when a CAN card in the project has several channels.
    if (!checkRouteKeys(properties, k("sourceCardId"), k("sourceEndpoint"), cardMode)
        || !checkCanSubChannel(cardMode, jsonread::text(properties, k("sourceCardId")),
                               jsonread::text(properties, k("sourceEndpoint")), RoutePurpose::Check))
        return false;

    if (sendsCommands(type, properties) && !checkCommand(id, type, properties))
        return false;
    // Button inputs, line-edit parameters and record columns may name things outside a fragment,
    // so just the curves are left to check.
    if (m_fragment)
        return checkCurves(widget);
    if (type == k("PushButton") && !checkButtonInputs(id, properties))
        return false;
    // An empty parameterName means the line edit edits no parameter. This test does not depend on
    // strict.
    if (type == k("LineEdit")) {
        const QString parameter = jsonread::text(properties, k("parameterName"));
        if (!parameter.isEmpty() && !m_parameterNames.contains(parameter))
            return fail(translateText("工程参数不存在：%1").arg(parameter));
    }
    if (type == k("DataTable") && jsonread::text(properties, k("recordSource")) == k("points")
        && !checkRecordPoints(properties))
        return false;
    return checkCurves(widget);
}

// Checks where a command is sent. A write point is first turned into a concrete command, then the
// route keys and the CAN sub-channel are checked, and last, for some commands, the route is
// resolved to its end.
bool ReferenceCheck::checkCommand(const QString &id, const QString &type, const QJsonObject &properties)
{
    const QString commandMode = jsonread::text(properties, k("commandMode"));
    const QString writePointKey = writePointKindKey(commandMode);
    const QString writePoint = writePointKey.isEmpty() ? QString() : jsonread::text(properties, writePointKey);
    // Starts as the widget's own properties and is replaced by the resolved command, so the code
    // below reads the same keys in both cases.
    QJsonObject command = properties;
    // For an unknown name m_points.value() yields an empty object, which goes to
    // resolveWritePointOf() like any other point.
    if (!writePoint.isEmpty() && m_inStrict) {
        QString message;
        const WritePointResolution resolved =
            resolveWritePointOf(properties, m_points.value(writePoint), m_routeCards, m_parseMode, &message, type, true);
        if (!resolved.ok)
            return fail(labelled(id, message));
        // checkS7Command() needs the data type of the address, so the address is parsed first; a
        // parse error is reported in its place.
        if (commandMode == k("S7")) {
            const std::optional<S7::Address> s7 =
                s7BindingFromJson(resolved.command.value(k("s7Command")).toObject(), &message);
            if (!s7)
                return fail(labelled(id, message));
            message = checkS7Command(resolved.command, s7->type, type);
            if (!message.isEmpty())
                return fail(labelled(id, message));
        }
        command = resolved.command;
    }

    RouteRequest request = commandRouteRequest(command, type);
    // Outside strict checks a send card that has no commandMode key is treated as a text sender,
    // whatever mode commandRouteRequest() gave.
    if (!m_strict && type == k("DataSendCard") && !properties.contains(k("commandMode")))
        request.mode = int(RouteMode::Text);
    const QString target = jsonread::text(command, k("commandTargetId"));
    const QString endpoint = jsonread::text(command, k("commandEndpoint"));
    // With a write point that was not resolved, command still holds the widget's own route fields
    // rather than the point's, so they are not checked.
    if ((writePoint.isEmpty() || m_inStrict)
        && !checkRouteKeys(command, k("commandTargetId"), k("commandEndpoint"), request.mode))
        return false;
    if (writePoint.isEmpty() && !checkCanSubChannel(request.mode, target, endpoint, RoutePurpose::Send))
        return false;
    // Just two cases go on to full resolution: a request that matches a local slave, and a button
    // with no target. A button that names "card1" and does not match a local slave is done here.
    if (!m_inStrict || !(request.matchLocalSlave || (target.isEmpty() && type == k("PushButton"))))
        return true;

    // Tells whether the command has anything to send. Without this test a button placed but not
    // yet configured would be refused for lacking a route.
    const bool hasContent = !writePoint.isEmpty() || CommandEncoder::usesTemplateFields(command)
        || CommandEncoder::usesFrameSequence(command) || !CommandEncoder::commandInputIds(command).isEmpty()
        || commandMode == k("Modbus")
        || (commandMode == k("S7")
            && !jsonread::text(command.value(k("s7Command")).toObject(), k("address")).isEmpty())
        || !jsonread::isBlank(jsonread::text(command, k("command")))
        || !jsonread::isBlank(jsonread::text(command, k("releaseCommand")));
    if (!hasContent)
        return true;
    QString message;
    if (!resolves(request, target, endpoint, RoutePurpose::Send, &message, true))
        return fail(labelled(id, message));
    return true;
}

// Every input reference of a button must name either a known point or a line edit or combo box in
// the items.
bool ReferenceCheck::checkButtonInputs(const QString &id, const QJsonObject &properties)
{
    const QStringList references = CommandEncoder::commandInputIds(properties);
    for (qsizetype row = 0; row < references.size(); ++row) {
        const QString &reference = references.at(row);
        // A line edit whose id is itself "@data:…" makes the text mean two things.
        if (m_inStrict && isDataReference(reference) && m_inputs.value(reference) == k("LineEdit"))
            return fail(translateText("%1 的发送来源 %2 有歧义，请重新选择").arg(id, reference));
        // An empty point name marks the reference as a widget id, to be looked up in m_inputs;
        // otherwise m_pointNames decides.
        const QString pointName = pointNameFromReference(reference);
        const bool found = pointName.isEmpty() ? m_inputs.contains(widgetIdFromReference(reference))
                                               : m_pointNames.contains(pointName);
        if (!found) {
            // Rows are counted from 1 in the message, so index 0 is reported as row 1.
            return fail(translateText("%1 的发送配置第 %2 行来源不存在：%3")
                            .arg(id, QString::number(row + 1), pointName.isEmpty() ? reference : pointName));
        }
    }
    return true;
}

// Checks the trigger point and each column of a table that records points. An empty trigger or
// field counts as not set, and the "@time" column is exempt because it names no point.
bool ReferenceCheck::checkRecordPoints(const QJsonObject &properties)
{
    const QString trigger = jsonread::text(properties, k("recordTriggerPoint"));
    if (!trigger.isEmpty() && !m_pointNames.contains(trigger))
        return fail(translateText("记录触发点不存在：%1").arg(trigger));
    for (const QJsonValue &column : properties.value(k("recordColumns")).toArray()) {
        const QString field = jsonread::text(column.toObject(), k("field"));
        if (!field.isEmpty() && field != k("@time") && !m_pointNames.contains(field))
            return fail(translateText("记录数据点不存在：%1").arg(field));
    }
    return true;
}

// Realtime charts are checked in every mode, per-channel timing charts just under strict; other
// types pass at once.
bool ReferenceCheck::checkCurves(const WidgetEntry &widget)
{
    const QString &id = widget.id;
    const QString &type = widget.type;
    const QJsonObject &properties = widget.properties;
    const bool timingChannels = type == k("DigitalTimingChart") && isPerChannelTiming(properties);
    if (type != k("RealtimeChart") && !(timingChannels && m_strict))
        return true;
    // The loop is bounded by curveCount(), so curves stored beyond the configured count are not
    // looked at.
    const int curves = curveCount(type, properties);
    for (int curve = 0; curve < curves; ++curve) {
        const QJsonObject &binding = widget.curve(curve);
        const QString parseMode = jsonread::text(binding, k("parseMode"));
        // A curve in data point mode names a point and no card, so there is no route to check.
        if (parseMode == kParseModeDataPoint)
            continue;
        if (!readBindingSource(type, binding))
            continue;
        if (!checkBindingReferences(binding, parseMode,
                                    translateText("%1 的曲线 %2").arg(id, QString::number(curve + 1))))
            return false;
    }
    return true;
}

// Shared by widget bindings and curves. The label goes into the parameter messages only; the route
// messages below carry the card or the reason without it.
bool ReferenceCheck::checkBindingReferences(const QJsonObject &binding, const QString &parseMode,
                                            const QString &label)
{
    if (parseMode == k("Modbus")
        && (!checkParameterReference(label, jsonread::text(binding, k("mbPollEnableParameter")),
                                     ParameterKind::Boolean)
            || !checkParameterReference(label, jsonread::text(binding, k("mbPollPeriodParameter")),
                                        ParameterKind::PollPeriod)))
        return false;
    const int mode = routeModeOfParseMode(parseMode);
    const QString card = jsonread::text(binding, k("sourceCardId"));
    const QString subChannel = jsonread::text(binding, k("sourceEndpoint"));
    if (!checkRouteKeys(binding, k("sourceCardId"), k("sourceEndpoint"), mode)
        || !checkCanSubChannel(mode, card, subChannel, RoutePurpose::Source))
        return false;
    // checkRouteKeys() accepts any byte-stream card for Modbus, so a strict check of a whole
    // project also resolves the route to its end.
    if (mode == int(RouteMode::Modbus) && m_inStrict) {
        QString message;
        if (!resolves(RouteRequest{int(RouteMode::Modbus), 0, 0, false}, card, subChannel, RoutePurpose::Source,
                      &message, true))
            return fail(message);
    }
    return true;
}

// Passes without a look-up in a fragment, outside strict, or when no parameter is named. Otherwise
// checkParameterChoice() judges the first point of that name, and an empty message means it fits.
bool ReferenceCheck::checkParameterReference(const QString &label, const QString &name, ParameterKind kind)
{
    if (m_fragment || !m_strict || name.isEmpty())
        return true;
    const QString message =
        checkParameterChoice(m_points.value(name), name, kind == ParameterKind::PollPeriod);
    return message.isEmpty() || fail(labelled(label, message));
}

// Checks the two route fields of one object, in this order: both are text, the mode allows a
// sub-channel, the card exists, the card supports the mode. The key names are arguments because
// sources and commands store their route under different keys.
bool ReferenceCheck::checkRouteKeys(const QJsonObject &object, QLatin1String cardKey, QLatin1String subChannelKey,
                                    int mode)
{
    const QJsonValue cardValue = object.value(cardKey);
    const QJsonValue subValue = object.value(subChannelKey);
    // A missing key passes, but an explicit null is refused: it is neither undefined nor a string.
    if ((!cardValue.isUndefined() && !cardValue.isString()) || (!subValue.isUndefined() && !subValue.isString()))
        return fail(translateText("连接和子通道必须是文本"));
    const QString card = cardValue.toString();
    const QString subChannel = subValue.toString();
    const bool subChannelMode = mode == int(RouteMode::Text) || mode == int(RouteMode::Stream)
        || mode == int(RouteMode::Can) || mode == int(RouteMode::Modbus);
    // Stands before the exit for an empty card, so an S7 route with a sub-channel is refused even
    // when it names no card.
    if (!subChannel.isEmpty() && !subChannelMode)
        return fail(translateText("当前模式不支持子通道"));
    // A broadcast has no single card to look up. In S7 and local slave mode it gets no such pass
    // and is looked up like an ordinary card id.
    if (card == kBroadcastRoute && mode != int(RouteMode::S7) && mode != int(RouteMode::LocalSlave))
        return true;
    if (card.isEmpty())
        return true;
    const auto found = m_cards.constFind(card);
    if (found == m_cards.constEnd()) {
        // In a fragment the short circuit skips fail(), so m_error stays untouched on success.
        return m_fragment || fail(translateText("连接引用不存在：%1").arg(card));
    }
    // Here a Modbus route only needs a card that carries a byte stream.
    const int cardMode = mode == int(RouteMode::Modbus) ? int(RouteMode::Stream) : mode;
    if (cardSupportsMode(*found, RouteRequest{cardMode, 0, 0, false}, !subChannel.isEmpty(), m_parseMode))
        return true;
    return fail(mode == int(RouteMode::Modbus) ? translateText("连接 %1 未启用 Modbus 解析").arg(card)
                                               : translateText("连接 %1 与收发模式不匹配").arg(card));
}

// Resolves routes that touch CAN channels: those that name a CanConfigCard, and CAN routes without
// a card where the channel matters. All others pass without being resolved.
bool ReferenceCheck::checkCanSubChannel(int mode, const QString &cardId, const QString &subChannel,
                                        RoutePurpose purpose)
{
    const auto found = m_cards.constFind(cardId);
    const bool known = !cardId.isEmpty() && found != m_cards.constEnd();
    // An empty card id counts as unknown too, so a fragment passes every route without a card
    // here.
    if (m_fragment && !known)
        return true;
    const bool canCard = known && jsonread::text(*found, k("type")) == k("CanConfigCard");
    // Example: mode Can, no card, no sub-channel, and a project where one CAN card lists channels.
    // For Source and Send the route is resolved, because the channel may be unclear; for Check it
    // passes.
    const bool implicitCan = cardId.isEmpty() && mode == int(RouteMode::Can)
        && (!subChannel.isEmpty() || (purpose != RoutePurpose::Check && m_multiChannel));
    if (!canCard && !implicitCan)
        return true;
    QString message;
    // Plain links are not accepted here, unlike in the two other calls of resolves().
    return resolves(RouteRequest{mode, 0, 0, false}, cardId, subChannel, purpose, &message, false) || fail(message);
}

// Reduces resolveRoute() to yes or no and drops the route it found. It is const and leaves m_error
// alone, so a caller has to pass the message to fail() itself.
bool ReferenceCheck::resolves(const RouteRequest &request, const QString &cardId, const QString &subChannel,
                              RoutePurpose purpose, QString *message, bool acceptPlainLinks) const
{
    return resolveRoute(m_routeCards, m_parseMode, request, DataRoute{cardId, subChannel}, purpose, message,
                        acceptPlainLinks)
        .has_value();
}

} // namespace

bool checkWidgetReferences(const QJsonArray &items, const LinkParser::Format &projectFormat, const QJsonObject &logic,
                           QString *error, bool fragment, bool strict, const QJsonArray *routeCards)
{
    // The temporary index lives until this call returns, which is long enough for the reference
    // that ReferenceCheck keeps to it.
    return checkWidgetReferences(indexWidgets(items), projectFormat, logic, error, fragment, strict, routeCards);
}

bool checkWidgetReferences(const WidgetEntries &items, const LinkParser::Format &projectFormat,
                           const QJsonObject &logic, QString *error, bool fragment, bool strict,
                           const QJsonArray *routeCards)
{
    ReferenceCheck check(items, projectFormat.parseMode, logic, fragment, strict, routeCards);
    if (check.run())
        return true;
    return setError(error, check.error());
}

} // namespace vtl
