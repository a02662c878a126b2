#include "core/binding/bindingspec.h"

#include "core/binding/bindingobject.h"
#include "core/binding/canbindingfields.h"
#include "core/binding/valueconversion.h"
#include "core/catalog/widgetmeta.h"
#include "core/parsing/hextext.h"
#include "core/s7/s7settings.h"

#include <QJsonValue>

namespace vtl {

namespace {

QString textOr(const QJsonObject &o, const char *key, const QString &defaultValue)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : defaultValue;
}

QString specText(const QJsonObject &o, const char *key)
{
    return jsonValueText(o.value(QLatin1String(key)));
}

// An integral number that fits 32 bits; "4" or 2.5 give the default.
int intOr(const QJsonObject &o, const char *key, int defaultValue)
{
    return jsonWholeInt(o.value(QLatin1String(key))).value_or(defaultValue);
}

double specNumberOr(const QJsonObject &o, const char *key, double defaultValue)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : defaultValue;
}

bool isCompleteMode(const QString &mode, const QString &key, const QString &path, bool hasS7Address,
                    bool hasSignal)
{
    if (mode == kParseModeKeyValue || mode == kParseModeDataPoint || mode == kParseModeCanSignalName)
        return !key.isEmpty();
    if (mode == kParseModeJsonPath)
        return !path.isEmpty();
    if (mode == kParseModeHexBytes || mode == kParseModeModbus)
        return true;
    if (mode == kParseModeS7)
        return hasS7Address;
    return hasSignal;
}

// The part of a binding that decides whether it gives a spec at all.
struct BindingHead
{
    QString mode;
    QString key;
    QString path;
    QString endpoint;
    std::optional<CanBindingSignal> signal;
    std::optional<S7::Address> s7;
};

std::optional<BindingHead> readBindingHead(const QString &type, const QJsonObject &b, const QJsonObject &p)
{
    if (b.isEmpty())
        return std::nullopt;
    BindingHead head;
    head.mode = bindingParseMode(b);
    const QString &mode = head.mode;

    // A switch that edits a project parameter shows the parameter, not received data.
    if (type == QLatin1String("ToggleSwitch")) {
        const QJsonValue parameter = p.value(QLatin1String("parameterName"));
        if (parameter.isString() && !parameter.toString().isEmpty())
            return std::nullopt;
    }
    if (mode == kParseModeModbus) {
        for (const char *name : {"mbPollEnableParameter", "mbPollPeriodParameter"}) {
            if (b.contains(QLatin1String(name)) && !b.value(QLatin1String(name)).isString())
                return std::nullopt;
        }
    }
    // The channels of a per-channel timing chart are bindings of their own, not the symbol's
    // plain value: they take every mode.
    const bool timingChannel = type == QLatin1String("DigitalTimingChart") && isPerChannelTiming(p);
    if (!timingChannel && !widgetSupportsMode(type, mode))
        return std::nullopt;

    head.key = specText(b, "key");
    head.path = specText(b, "jsonPath");
    if (mode == kParseModeCanSignal)
        head.signal = canBindingSignal(b);
    if (mode == kParseModeS7)
        head.s7 = s7BindingFromJson(b.value(QLatin1String("s7")).toObject());
    if (!isCompleteMode(mode, head.key, head.path, head.s7.has_value(), head.signal.has_value()))
        return std::nullopt;
    head.endpoint = specText(b, "sourceEndpoint");
    // An S7 read goes to the PLC of the card, which has no sub-channels.
    if (!head.endpoint.isEmpty() && mode == kParseModeS7)
        return std::nullopt;
    return head;
}

} // namespace

std::optional<BindingSource> readBindingSource(const QString &widgetType, const QJsonObject &binding,
                                               const QJsonObject &properties)
{
    const std::optional<BindingHead> head = readBindingHead(widgetType, binding, properties);
    if (!head)
        return std::nullopt;
    if (head->mode == kParseModeDataPoint)
        return BindingSource{head->mode, QString(), QString()};
    return BindingSource{head->mode, specText(binding, "sourceCardId"), head->endpoint};
}

std::optional<BindingSpec> readBindingSpec(const QJsonObject &widget)
{
    const QJsonObject b = widget.value(QLatin1String("binding")).toObject();
    const QString type = specText(widget, "type");
    const QJsonObject p = widget.value(QLatin1String("properties")).toObject();
    std::optional<BindingHead> head = readBindingHead(type, b, p);
    if (!head)
        return std::nullopt;
    const QString &mode = head->mode;
    const QString &key = head->key;
    const QString &path = head->path;
    const QString &endpoint = head->endpoint;
    const std::optional<CanBindingSignal> &signal = head->signal;
    const std::optional<S7::Address> &s7 = head->s7;

    BindingSpec spec;
    const bool dataPoint = mode == kParseModeDataPoint;
    spec.sourceCardId = dataPoint ? QString() : specText(b, "sourceCardId");
    spec.sourceEndpoint = dataPoint ? QString() : endpoint;
    spec.s7 = s7;
    spec.widgetId = specText(widget, "id");
    spec.widgetType = type;
    const WidgetMeta *meta = findWidgetMeta(type);
    const QString valueProperty = meta ? meta->valueProperty() : QString();
    spec.valueProperty = valueProperty.isEmpty() ? QStringLiteral("text") : valueProperty;
    spec.parseMode = mode;
    spec.key = key;
    spec.jsonPath = path;
    spec.byteOffset = intOr(b, "byteOffset", 0);
    spec.dataType = textOr(b, "dataType", QStringLiteral("uint16"));
    spec.byteOrder = textOr(b, "byteOrder", kByteOrderBigEndian);
    spec.expression = specText(b, "expression");
    spec.frameHeader = hexToByteArray(specText(b, "frameHeader"));
    spec.frameTail = hexToByteArray(specText(b, "frameTail"));
    spec.mbRegIndex = intOr(b, "mbRegIndex", 0);
    spec.mbBit = intOr(b, "mbBit", -1);
    spec.mbSlaveFilter = intOr(b, "mbSlaveFilter", -1);
    spec.mbDataType = textOr(b, "mbDataType", QStringLiteral("uint16"));
    spec.mbRegOrder = textOr(b, "mbRegOrder", QStringLiteral("大端(AB CD)"));
    spec.mbScale = specNumberOr(b, "mbScale", 1.0);
    spec.mbOffset = specNumberOr(b, "mbOffset", 0.0);
    spec.mbAccess = specText(b, "mbAccess");
    spec.mbMapKey = specText(b, "mbMapKey");
    spec.mbWriteFunc = intOr(b, "mbWriteFunc", 0);
    spec.mbFcFilter = intOr(b, "mbFcFilter", -1);
    spec.mbArea = textOr(b, "mbArea", QStringLiteral("保持寄存器"));
    spec.mbPeriod = intOr(b, "mbPeriod", 0);
    spec.mbPollEnableParameter = specText(b, "mbPollEnableParameter");
    spec.mbPollPeriodParameter = specText(b, "mbPollPeriodParameter");
    if (signal) {
        spec.canId = signal->canId;
        spec.canSignal = signal->signal;
        spec.canPrefix = parseCanPrefix(b).value_or(QByteArray());
    }

    spec.displayFormat = textOr(p, "displayFormat", kDisplayFormatAuto);
    const QString decimals = specText(p, "decimals");
    spec.decimals = decimals.isEmpty() ? kDisplayFormatAuto : decimals;
    // A present null is an empty text, not the default.
    if (p.contains(QLatin1String("onValue")))
        spec.onValue = specText(p, "onValue");
    if (p.contains(QLatin1String("offValue")))
        spec.offValue = specText(p, "offValue");
    return spec;
}

QVariant BindingSpec::convert(const QVariant &raw) const
{
    return convertBindingValue(expression, raw);
}

std::optional<double> BindingSpec::numericValue(const QVariant &raw) const
{
    return bindingNumericValue(expression, raw);
}

QVariant BindingSpec::valueForWidget(const QVariant &value) const
{
    return bindingValueForWidget(widgetType, valueProperty, displayFormat, decimals, value);
}

} // namespace vtl
