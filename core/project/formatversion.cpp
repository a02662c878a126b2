/*
 * Works out which project format version, from "1.0" to "1.5", the given widgets, logic, frame
 * templates and enum tables call for. requiredFormatVersion flattens the widget tree once and asks
 * the checks of the newest version first, so the first hit decides. The checks test stored
 * properties, bindings, chart curves and logic entries, and stop at the first feature they find.
 * Smaller tests on a single object are shared between them, so widgets, curves and points are
 * judged by the same rules where they store the same keys.
 */
#include "core/project/formatversion.h"

#include "core/catalog/widgetsemantics.h"
#include "core/expr/expressionreferences.h"
#include "core/project/curvebinding.h"
#include "core/binding/bindingobject.h"
#include "core/command/commandencoder.h"
#include "core/project/frametemplates.h"
#include "core/project/jsonread.h"
#include "core/project/modbuschecks.h"
#include "core/project/valuemaps.h"
#include "core/project/widgetsettingchecks.h"
#include "core/project/widgetwalk.h"
#include "core/s7/s7widgetcatalog.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <memory>

namespace vtl {

namespace {

using jsonread::flag;
using jsonread::isBlank;
using jsonread::nonEmptyArray;
using jsonread::nonEmptyObject;
using jsonread::k;
using jsonread::text;

// A number truncated towards zero, a text holding a whole number, else the fallback.
qint64 integerOf(const QJsonValue &value, qint64 fallback)
{
    // The bound sits just under 2^63, about 9.22e18, so the cast cannot overflow, and infinities
    // and NaN take the fallback. The number 7.9 gives 7 and the text " 12 " gives 12, but the text
    // "7.9" gives the fallback.
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) && std::fabs(d) < 9.2e18 ? qint64(std::trunc(d)) : fallback;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

bool isConditional(const QJsonValue &expression)
{
    return usesConditionalExpression(text(expression));
}

// True as soon as the predicate holds for some widget of the tree.
template<typename Predicate>
bool anyWidget(const WidgetEntries &widgets, Predicate predicate)
{
    return std::any_of(widgets.begin(), widgets.end(), predicate);
}

// Curves are plain objects with the same keys as a widget's binding, so the binding tests run on
// them unchanged.
template<typename Predicate>
bool anyCurve(const WidgetEntry &widget, Predicate predicate)
{
    const QList<QJsonObject> &curves = widget.curves();
    return std::any_of(curves.begin(), curves.end(), predicate);
}

QSet<QString> idsOfTypes(const WidgetEntries &widgets, std::initializer_list<const char *> types)
{
    QSet<QString> ids;
    for (const WidgetEntry &widget : widgets) {
        for (const char *wanted : types) {
            if (widget.type == QLatin1String(wanted)) {
                // An id shared by several widgets is kept once.
                ids.insert(widget.id);
                break;
            }
        }
    }
    return ids;
}

// Used for a widget's own binding and for each curve of a chart; the card ids are needed to tell
// whether a route leads to a CAN card.
bool bindingUses14Features(const QJsonObject &binding, const QSet<QString> &canIds)
{
    return isConditional(binding.value(k("expression"))) || usesExtendedCanFields(binding, canIds)
        || usesExtendedModbusFields(binding);
}

// The tests are independent of each other and one hit is enough, so a new one can go anywhere in
// the chain. Text settings often count only when they differ from a basic value, which keeps
// widgets that merely store that value on an older version.
bool widgetUses14Features(const WidgetEntry &widget, const QSet<QString> &canIds)
{
    const QString &type = widget.type;
    const QJsonObject &props = widget.properties;

    if ((type == k("SerialConfigCard") || type == k("TcpConfigCard") || type == k("UdpConfigCard")
         || type == k("MqttConfigCard"))
        && !isBlank(text(props, k("modbusMapFile"))))
        return true;
    if (type == k("PushButton")) {
        // An unset release action and 复位 both stay below 1.4; any other action counts.
        const QString release = text(props, k("releaseMbBitAction"));
        if (CommandEncoder::triggerMode(props) != QStringLiteral("单击发送")
            || !isBlank(text(props, k("releaseCommand")))
            || (!release.isEmpty() && release != QStringLiteral("复位")))
            return true;
    }
    if (type == k("ToggleSwitch")) {
        const QString style = text(props, k("switchStyle"));
        if (style == QStringLiteral("自锁按钮") || style == QStringLiteral("胶囊自锁")
            || !isBlank(text(props, k("checkedLabel"))))
            return true;
    }
    if (type == k("CanConfigCard")) {
        // An empty transport is treated like 关闭 (off), but configured channels count even then.
        const QString transport = text(props, k("canTransport"));
        if ((!transport.isEmpty() && transport != QStringLiteral("关闭")) || nonEmptyArray(props.value(k("canChannels"))))
            return true;
    }
    // A sub-channel by itself is already a 1.2 feature. It needs 1.4 only when it leads to a CAN
    // card, or on a CAN monitor whatever card that names.
    if (!text(props, k("sourceEndpoint")).isEmpty()
        && (type == k("CanMonitor") || canIds.contains(text(props, k("sourceCardId")))))
        return true;
    if (!text(props, k("commandEndpoint")).isEmpty()
        && (text(props, k("commandMode")) == k("CAN") || canIds.contains(text(props, k("commandTargetId")))))
        return true;
    if (bindingUses14Features(widget.binding, canIds))
        return true;
    if (text(props, k("commandMode")) == k("Modbus")) {
        if (usesExtendedModbusEncoding(props))
            return true;
        // The register order belongs to the whole command and the data type to each written value,
        // so each input is tested against the same order.
        const QString order = text(props, k("mbRegOrder"));
        for (const QJsonValue &input : fc16WriteInputs(props)) {
            if (isExtendedModbusEncoding(text(input.toObject(), k("dataType")), order))
                return true;
        }
    }
    if (anyCurve(widget, [&](const QJsonObject &curve) { return bindingUses14Features(curve, canIds); }))
        return true;
    // These settings count on every widget type, unlike the type-bound tests around them.
    if (nonEmptyArray(props.value(k("colorRanges"))) || !text(props, k("enumTable")).isEmpty()
        || flag(props.value(k("waitForReply"))) || !isBlank(text(props, k("replyCanId"))))
        return true;
    if (type == k("LEDIndicator") && isMultiStateDisplay(props))
        return true;
    return type == k("TcpConfigCard") && nonEmptyArray(props.value(k("tcpTargets")));
}

bool bindingUses13Features(const QJsonObject &binding)
{
    const QString mode = text(binding, k("parseMode"));
    // Bit 0 is a valid choice, so a missing or unreadable bit has to fall back to -1: a stored 0
    // counts, an absent one does not.
    return mode == QStringLiteral("工程数据点") || mode == QStringLiteral("CAN 信号名称")
        || (mode == k("Modbus") && integerOf(binding.value(k("mbBit")), -1) >= 0);
}

bool widgetUses13Features(const WidgetEntry &widget)
{
    const QString &type = widget.type;
    const QJsonObject &props = widget.properties;

    if (!receiveTemplateIds(props).isEmpty() || !sendTemplateIds(props).isEmpty()
        || flag(props.value(k("sendUseTemplateFields"))) || nonEmptyArray(props.value(k("sendFrameFieldBindings")))
        || !text(props, k("sendFrameField")).isEmpty())
        return true;
    // Every type whose name starts this way counts, whatever its settings.
    if (type.startsWith(k("Alarm")))
        return true;
    if (type == k("DigitalTimingChart") && isPerChannelTiming(props))
        return true;
    if (bindingUses13Features(widget.binding))
        return true;
    if (usesRegisterBitCommand(type, props))
        return true;
    if (text(props, k("displayFormat")) == QStringLiteral("枚举"))
        return true;
    if (type == k("SpinBox") && text(props, k("numberMode")) == QStringLiteral("小数"))
        return true;
    if (type == k("LineEdit") && (flag(props.value(k("inputOnly"))) || !isBlank(text(props, k("title")))))
        return true;
    if (type == k("PushButton")
        && (nonEmptyArray(props.value(k("commandInputs"))) || nonEmptyArray(props.value(k("mbWriteInputs")))
            || !text(props, k("s7InputId")).isEmpty() || !text(props, k("mbInputId")).isEmpty()))
        return true;
    if (nonEmptyObject(props.value(k("txFrame"))))
        return true;
    if (type == k("DataSendCard")
        && (!isBlank(text(props, k("frameHeader"))) || !isBlank(text(props, k("frameTail")))))
        return true;
    // Only a positive period counts.
    if (CommandEncoder::periodMs(props) > 0)
        return true;
    // Automatic saving alone is a 1.2 feature; it needs 1.3 once the row setting is present too,
    // whatever value that has.
    if (flag(props.value(k("chargeColors"))) || (flag(props.value(k("autoSave"))) && props.contains(k("autoSaveRows")))
        || flag(props.value(k("confirmBeforeSend"))) || flag(props.value(k("autoRecover"))))
        return true;
    return anyCurve(widget, bindingUses13Features);
}

bool widgetUses12Routes(const WidgetEntry &widget)
{
    const QString &type = widget.type;
    const QJsonObject &props = widget.properties;
    if (routesToNamedConnection(widget.binding, QStringLiteral("parseMode"),
                                QStringLiteral("sourceCardId"), QStringLiteral("sourceEndpoint")))
        return true;
    // Here the source keys stand directly in the properties, where a card id counts in any mode,
    // S7 included.
    if (!text(props, k("sourceCardId")).isEmpty() || !text(props, k("sourceEndpoint")).isEmpty())
        return true;
    if (flag(props.value(k("autoSave"))))
        return true;
    if (routesToNamedConnection(props, QStringLiteral("commandMode"), QStringLiteral("commandTargetId"),
                                QStringLiteral("commandEndpoint")))
        return true;
    // Curve routes are stored under flattened keys such as "_curve_0_sourceCardId". A type without
    // curves has zero slots and skips the loop.
    const int slots = chartCurveSlots(type);
    for (int i = 0; i < slots; ++i) {
        const QString prefix = QStringLiteral("_curve_%1_").arg(i);
        if (routesToNamedConnection(props, prefix + QLatin1String("parseMode"), prefix + QLatin1String("sourceCardId"),
                                    prefix + QLatin1String("sourceEndpoint")))
            return true;
    }
    return false;
}

} // namespace

QString requiredFormatVersion(const QJsonArray &widgets, const QJsonObject &logic,
                              const QJsonObject &frameTemplates, const QJsonObject &enumTables)
{
    const WidgetEntries entries = indexWidgets(widgets);
    // The order matters, because an older check knows nothing of newer features. A project with an
    // S7 widget and a non-empty rules list, but nothing from 1.5, has to give "1.4"; asking for S7
    // first would give "1.1".
    if (usesFormat15Features(entries, logic))
        return QStringLiteral("1.5");
    // A non-empty set of enum tables is enough by itself, even when no widget uses one.
    if (!enumTables.isEmpty() || usesFormat14Features(entries, logic))
        return QStringLiteral("1.4");
    // Any key in the logic object asks for 1.3, even one that holds an empty list.
    if (!frameTemplates.isEmpty() || !logic.isEmpty() || usesFormat13WidgetFeatures(entries)
        || usesFormat13CanSettings(entries) || usesFormat13ListSettings(entries))
        return QStringLiteral("1.3");
    if (usesFormat12Routes(entries))
        return QStringLiteral("1.2");
    if (projectUsesS7Features(entries))
        return QStringLiteral("1.1");
    return QStringLiteral("1.0");
}

// The overloads taking an array build the index on each call, so a caller with several checks to
// run does better to index once and pass the entries.
bool usesFormat15Features(const QJsonArray &widgets, const QJsonObject &logic)
{
    return usesFormat15Features(indexWidgets(widgets), logic);
}

bool usesFormat15Features(const WidgetEntries &widgets, const QJsonObject &logic)
{
    // Missing points read as an empty array, so a project without logic goes straight on to its
    // widgets.
    for (const QJsonValue &point : logic.value(k("points")).toArray()) {
        if (usesModbusPollParameters(point.toObject().value(k("binding")).toObject()))
            return true;
    }
    // The shared test asks the opposite question, whether a widget still fits an older format,
    // hence the negation.
    return anyWidget(widgets, [](const WidgetEntry &widget) { return !widgetFitsBelowFormat15(widget); });
}

bool usesFormat14Features(const QJsonArray &widgets, const QJsonObject &logic)
{
    return usesFormat14Features(indexWidgets(widgets), logic);
}

bool usesFormat14Features(const WidgetEntries &widgets, const QJsonObject &logic)
{
    if (nonEmptyArray(logic.value(k("rules"))))
        return true;
    // The card ids are collected before any binding is tested, because a binding can name a card
    // that comes later in the tree.
    const QSet<QString> canIds = canCardIds(widgets);
    for (const QJsonValue &value : logic.value(k("points")).toArray()) {
        const QJsonObject point = value.toObject();
        const QJsonObject binding = point.value(k("binding")).toObject();
        // A conditional expression can stand on the point itself or inside its binding, so both
        // places are looked at.
        if (isConditional(point.value(k("expression"))) || isConditional(binding.value(k("expression")))
            || hasCanPrefix(binding) || routesToCanChannel(binding, canIds) || usesExtendedModbusFields(binding))
            return true;
    }
    // Alarms as such do not call for 1.4, only a conditional expression in a condition does;
    // non-empty logic already gives at least 1.3.
    for (const QJsonValue &alarm : logic.value(k("alarms")).toArray()) {
        if (isConditional(alarm.toObject().value(k("condition"))))
            return true;
    }
    return anyWidget(widgets, [&](const WidgetEntry &widget) { return widgetUses14Features(widget, canIds); });
}

bool usesFormat13WidgetFeatures(const QJsonArray &widgets)
{
    return usesFormat13WidgetFeatures(indexWidgets(widgets));
}

bool usesFormat13WidgetFeatures(const WidgetEntries &widgets)
{
    return anyWidget(widgets, widgetUses13Features);
}

bool usesFormat13CanSettings(const QJsonArray &widgets)
{
    return usesFormat13CanSettings(indexWidgets(widgets));
}

bool usesFormat13CanSettings(const WidgetEntries &widgets)
{
    return anyWidget(widgets, [](const WidgetEntry &widget) {
        if (widget.type != k("CanConfigCard"))
            return false;
        const QJsonObject &props = widget.properties;
        // A sample point left empty counts like 设备标准, so only a different choice needs 1.3.
        const QString samplePoint = text(props, k("zlgSamplePoint"));
        return !isBlank(text(props, k("canTxInitialState"))) || !isBlank(text(props, k("zlgCustomTiming")))
            || (!samplePoint.isEmpty() && samplePoint != QStringLiteral("设备标准"));
    });
}

bool usesFormat13ListSettings(const QJsonArray &widgets)
{
    return usesFormat13ListSettings(indexWidgets(widgets));
}

bool usesFormat13ListSettings(const WidgetEntries &widgets)
{
    return anyWidget(widgets, [](const WidgetEntry &widget) {
        const QString &type = widget.type;
        const QJsonObject &props = widget.properties;
        // The array form alone decides, even when the array is empty; the same key holding another
        // kind of value does not count.
        return (type == k("ComboBox") && props.value(k("options")).isArray())
            || (type == k("DataTable") && props.value(k("recordColumns")).isArray());
    });
}

bool usesFormat12Routes(const QJsonArray &widgets)
{
    return usesFormat12Routes(indexWidgets(widgets));
}

bool usesFormat12Routes(const WidgetEntries &widgets)
{
    return anyWidget(widgets, widgetUses12Routes);
}

bool projectUsesS7Features(const WidgetEntries &widgets)
{
    return projectUsesS7(widgets, s7WidgetLookup());
}

S7WidgetLookup s7WidgetLookup()
{
    return catalogS7WidgetLookup();
}

bool routesToNamedConnection(const QJsonObject &object, const QString &modeKey, const QString &cardKey,
                             const QString &endpointKey)
{
    // A sub-channel counts in every mode, a card id in every mode but S7. An S7 binding that names
    // just a card therefore gives false, while a Modbus binding with the same card gives true.
    return !text(object, endpointKey).isEmpty()
        || (text(object, modeKey) != k("S7") && !text(object, cardKey).isEmpty());
}

bool hasCanPrefix(const QJsonObject &object)
{
    // A prefix made of blanks counts as none.
    return !isBlank(text(object, k("canPrefix")));
}

bool routesToCanChannel(const QJsonObject &object, const QSet<QString> &canCardIds)
{
    // Without a sub-channel there is no channel to route to. With one, either a CAN parse mode or
    // a source card that is a CAN card is enough.
    if (text(object, k("sourceEndpoint")).isEmpty())
        return false;
    const QString mode = text(object, k("parseMode"));
    return mode == QStringLiteral("CAN信号") || mode == QStringLiteral("CAN 信号名称")
        || canCardIds.contains(text(object, k("sourceCardId")));
}

bool usesExtendedCanFields(const QJsonObject &object, const QSet<QString> &canCardIds)
{
    if (hasCanPrefix(object) || routesToCanChannel(object, canCardIds))
        return true;
    // The fallback 0 keeps missing or unreadable numbers under both limits. Start bit 511 with
    // length 64 and no value type passes as basic; start bit 512, length 65 or a value type does
    // not.
    return text(object, k("parseMode")) == QStringLiteral("CAN信号")
        && (integerOf(object.value(k("canStartBit")), 0) >= 512 || integerOf(object.value(k("canBitLength")), 0) > 64
            || !text(object, k("canValueType")).isEmpty());
}

bool usesExtendedModbusFields(const QJsonObject &object)
{
    // These keys count by their presence, in any parse mode and with any value, while the encoding
    // test after them applies to Modbus only.
    for (const char *key : {"mbScale", "mbOffset", "mbAccess", "mbWriteFunc", "mbMapKey"}) {
        if (object.contains(k(key)))
            return true;
    }
    return text(object, k("parseMode")) == k("Modbus") && usesExtendedModbusEncoding(object);
}

// Takes either a binding or a command's properties, since both keep the data type and register
// order under the same keys.
bool usesExtendedModbusEncoding(const QJsonObject &object)
{
    return isExtendedModbusEncoding(text(object, k("mbDataType")), text(object, k("mbRegOrder")));
}

bool isExtendedModbusEncoding(const QString &dataType, const QString &registerOrder)
{
    // Four registers of 16 bits make a 64-bit value. That or one of the two byte-swapped orders
    // counts as extended; a type of one or two registers in another order does not.
    return CommandEncoder::modbusRegisterCount(dataType) == 4 || registerOrder == QStringLiteral("大端字节交换(BA DC)")
        || registerOrder == QStringLiteral("小端字节交换(DC BA)");
}

QSet<QString> canCardIds(const QJsonArray &widgets)
{
    return canCardIds(indexWidgets(widgets));
}

QSet<QString> canCardIds(const WidgetEntries &widgets)
{
    return idsOfTypes(widgets, {"CanConfigCard"});
}

QSet<QString> linkCardIds(const QJsonArray &widgets)
{
    return linkCardIds(indexWidgets(widgets));
}

// Includes the CAN cards, so every id from canCardIds is also in this set.
QSet<QString> linkCardIds(const WidgetEntries &widgets)
{
    return idsOfTypes(widgets, {"CanConfigCard", "SerialConfigCard", "TcpConfigCard", "UdpConfigCard", "MqttConfigCard"});
}

} // namespace vtl
