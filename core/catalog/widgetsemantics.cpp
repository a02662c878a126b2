#include "core/catalog/widgetsemantics.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/catalogoptions.h"
#include "core/common/jsonnumber.h"
#include "core/i18n/translator.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace vtl {

namespace co = catalogoptions;

namespace {

bool isTrueLike(const QJsonValue &value)
{
    return (value.isBool() && value.toBool()) || (value.isDouble() && value.toDouble() != 0);
}

bool isWhole(double value)
{
    return std::isfinite(value) && std::trunc(value) == value;
}

QString textOf(const QJsonObject &properties, const char *key)
{
    return properties.value(QLatin1String(key)).toString();
}

void escapeNewline(QJsonObject &properties)
{
    const QString newline = textOf(properties, "commandNewline");
    if (newline != QLatin1String("\n") && newline != QLatin1String("\r")
        && newline != QLatin1String("\r\n")) {
        return;
    }
    QString escaped = newline;
    escaped.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    properties.insert(QStringLiteral("commandNewline"), escaped);
}

void normalizeLineEdit(QJsonObject &properties)
{
    const bool inputOnly = isInputOnly(properties);
    properties.insert(QStringLiteral("inputOnly"), inputOnly);
    properties.remove(QStringLiteral("sendOnEnter"));
    if (!inputOnly)
        properties.remove(QStringLiteral("readOnly"));
}

void normalizePushButton(QJsonObject &properties)
{
    // A jogged register write without a bit reads like a plain Modbus read by default.
    if (co::isHoldToJog(properties) && textOf(properties, "commandMode") == QLatin1String("Modbus")
        && !properties.contains(QLatin1String("mbFunc"))
        && textOf(properties, "mbWritePoint").isEmpty() && co::modbusBit(properties) == -1) {
        properties.insert(QStringLiteral("mbFunc"), co::functionCodeLabels({3}).first());
    }
    if (properties.contains(QLatin1String("commandInputs"))) {
        properties.remove(QStringLiteral("mbWriteInputs"));
    } else if (properties.contains(QLatin1String("mbWriteInputs"))
               && co::isModbusMultiWrite(properties)) {
        properties.insert(QStringLiteral("commandInputs"),
                          properties.take(QStringLiteral("mbWriteInputs")));
    }
}

void normalizeCanMonitor(QJsonObject &properties)
{
    if (properties.contains(QLatin1String("autoSaveRows")))
        return;
    const QJsonValue maxMessages = properties.value(QLatin1String("maxMessages"));
    double rows = maxMessages.isDouble() && isWhole(maxMessages.toDouble())
        ? maxMessages.toDouble()
        : 1000;
    rows = qBound(1.0, rows, 50000.0);
    properties.insert(QStringLiteral("autoSaveRows"), qint64(rows));
}

void boundNumericValue(const WidgetMeta &meta, QJsonObject &properties, const QString &changedKey)
{
    if (const std::optional<NumericRange> range = numericRange(meta, properties, changedKey)) {
        if (const PropDef *minimum = meta.findProp(QStringLiteral("minimum")))
            setNumericProperty(properties, *minimum, range->first);
        setNumericProperty(properties, *meta.findProp(QStringLiteral("maximum")), range->second);
        const PropDef &valueRow = *meta.findProp(QStringLiteral("value"));
        double value = numberOr(properties.value(valueRow.key), numberOr(valueRow.defaultValue, 0));
        if (valueRow.kind == PropKind::Integer || isIntegerSpinBox(meta, properties))
            value = std::round(value);
        if (value > range->second)
            value = range->second;
        if (value < range->first)
            value = range->first;
        setNumericProperty(properties, valueRow, value);
    }
    if (meta.type != QLatin1String("SpinBox"))
        return;
    const PropDef *step = meta.findProp(QStringLiteral("singleStep"));
    const PropDef *decimals = meta.findProp(QStringLiteral("decimals"));
    if (!step || !decimals)
        return;
    // The step lies on the grid of the shown decimals, at least one unit of the last one.
    const double places =
        isIntegerSpinBox(meta, properties) ? 0 : std::trunc(decimals->clampedNumber(properties));
    const double scale = std::pow(10.0, places);
    const double units = std::max(1.0, std::round(step->clampedNumber(properties) * scale));
    setNumericProperty(properties, *step, units / scale);
}

void boundDiscreteValue(const WidgetMeta &meta, QJsonObject &properties, const IndustrialSpec &mode)
{
    const PropDef *valueRow = meta.findProp(QStringLiteral("value"));
    if (!valueRow)
        return;
    double value = numberOr(properties.value(valueRow->key), mode.sampleValue);
    if (value < 0 || value > mode.maxState || !isWhole(value))
        value = mode.sampleValue;
    setNumericProperty(properties, *valueRow, value);
}

} // namespace

QString sendTriggerProperty(const QString &type)
{
    if (type == QLatin1String("LineEdit"))
        return QStringLiteral("inputOnly");
    if (type == QLatin1String("ComboBox"))
        return QStringLiteral("sendOnSelect");
    if (type == QLatin1String("Slider") || type == QLatin1String("SpinBox"))
        return QStringLiteral("sendOnChange");
    return QString();
}

bool isIntegerSpinBox(const WidgetMeta &meta, const QJsonObject &properties)
{
    return meta.type == QLatin1String("SpinBox")
        && textOf(properties, "numberMode") != QStringLiteral("小数");
}

bool isInputOnly(const QJsonObject &properties)
{
    if (properties.contains(QLatin1String("inputOnly")))
        return isTrueLike(properties.value(QLatin1String("inputOnly")));
    if (isTrueLike(properties.value(QLatin1String("readOnly"))))
        return true;
    if (co::isModbusOrS7Mode(textOf(properties, "commandMode")))
        return false;
    return !isTrueLike(properties.value(QLatin1String("sendOnEnter")));
}

bool sendsCommands(const QString &type, const QJsonObject &properties)
{
    const bool editsParameter = !textOf(properties, "parameterName").isEmpty();
    if (type == QLatin1String("LineEdit"))
        return !editsParameter && !isInputOnly(properties);
    if (type == QLatin1String("ToggleSwitch"))
        return !editsParameter;
    const QString trigger = sendTriggerProperty(type);
    return trigger.isEmpty() || isTrueLike(properties.value(trigger));
}

bool hasWidgetBinding(const WidgetMeta &meta, const QJsonObject &properties)
{
    if (meta.type == QLatin1String("DigitalTimingChart") && isPerChannelTiming(properties)) {
        return false;
    }
    if (meta.type == QLatin1String("ToggleSwitch") && !sendsCommands(meta.type, properties))
        return false;
    if (!meta.valueProperty().isEmpty())
        return true;
    if (meta.type == QLatin1String("LineEdit")) {
        return isInputOnly(properties) && isTrueLike(properties.value(QLatin1String("readOnly")))
            && textOf(properties, "parameterName").isEmpty();
    }
    return false;
}

void setNumericProperty(QJsonObject &properties, const PropDef &row, double number)
{
    const bool equalsDefault = row.defaultValue.isDouble() && row.defaultValue.toDouble() == number;
    if (properties.contains(row.key) || !equalsDefault)
        properties.insert(row.key, number);
}

std::optional<NumericRange> numericRange(const WidgetMeta &meta, const QJsonObject &properties,
                                         const QString &changedKey)
{
    const PropDef *maximum = meta.findProp(QStringLiteral("maximum"));
    if (!maximum || !meta.findProp(QStringLiteral("value")))
        return std::nullopt;
    const PropDef *minimum = meta.findProp(QStringLiteral("minimum"));
    double low = minimum ? minimum->clampedNumber(properties) : 0;
    double high = maximum->clampedNumber(properties);
    if (maximum->kind == PropKind::Integer || isIntegerSpinBox(meta, properties)) {
        low = std::round(low);
        high = std::round(high);
    }
    if (low > high) {
        if (changedKey == QLatin1String("maximum"))
            low = high;
        else
            high = low;
    }
    return NumericRange(low, high);
}

IndustrialSpec widgetFeedbackMode(const WidgetMeta &meta, const QJsonObject &properties)
{
    if (!isIndustrialCategory(meta.category))
        return IndustrialSpec();
    return industrialSpec(meta.type, textOf(properties, "feedbackMode"));
}

std::optional<NumericRange> widgetValueLimits(const WidgetMeta &meta,
                                              const QJsonObject &properties)
{
    const IndustrialSpec mode = widgetFeedbackMode(meta, properties);
    if (mode.maxState < 0)
        return numericRange(meta, properties, QString());
    return NumericRange(0, mode.maxState);
}

QJsonObject newWidgetProperties(const WidgetMeta &meta)
{
    QJsonObject properties;
    for (const PropDef &row : meta.props) {
        QJsonValue value = row.defaultValue;
        const bool textKind = row.kind == PropKind::Text || row.kind == PropKind::MultilineText;
        const bool labelled = std::any_of(row.columns.cbegin(), row.columns.cend(),
                                          [](const auto &c) { return c.first == QLatin1String("label"); });
        if (textKind && value.isString()) {
            value = translateString(value.toString());
        } else if (value.isArray() && labelled) {
            QJsonArray records;
            for (const QJsonValue &element : value.toArray()) {
                QJsonObject record = element.toObject();
                record.insert(QStringLiteral("label"),
                              translateString(record.value(QLatin1String("label")).toString()));
                records.append(record);
            }
            value = records;
        }
        properties.insert(row.key, value);
    }
    if (meta.type == QLatin1String("RealtimeChart"))
        properties.insert(QStringLiteral("_curve_0_name"), translateText("曲线%1").arg(1));
    return properties;
}

QJsonObject normalizeWidgetProperties(const QString &type, QJsonObject properties,
                                      const QString &changedKey)
{
    escapeNewline(properties);
    if (type == QLatin1String("LineEdit"))
        normalizeLineEdit(properties);
    else if (type == QLatin1String("PushButton"))
        normalizePushButton(properties);
    else if (type == QLatin1String("CanMonitor"))
        normalizeCanMonitor(properties);

    const WidgetMeta *meta = findWidgetMeta(type);
    if (!meta)
        return properties;
    const IndustrialSpec mode = widgetFeedbackMode(*meta, properties);
    if (mode.maxState < 0)
        boundNumericValue(*meta, properties, changedKey);
    else
        boundDiscreteValue(*meta, properties, mode);
    return properties;
}

QString paletteCategoryName(int index)
{
    static const char *const names[] = {
        QT_TRANSLATE_NOOP("vtl", "基础控件"), QT_TRANSLATE_NOOP("vtl", "布局容器"),
        QT_TRANSLATE_NOOP("vtl", "显示控件"), QT_TRANSLATE_NOOP("vtl", "图表控件"),
        QT_TRANSLATE_NOOP("vtl", "通信控件"), QT_TRANSLATE_NOOP("vtl", "工业设备"),
        QT_TRANSLATE_NOOP("vtl", "工业仪表"), QT_TRANSLATE_NOOP("vtl", "汽车电子"),
        QT_TRANSLATE_NOOP("vtl", "电子 DIY"), QT_TRANSLATE_NOOP("vtl", "嵌入式"),
    };
    if (index < 0 || index >= int(std::size(names)))
        return QString();
    return translateText(names[index]);
}

QList<const WidgetMeta *> widgetsInCategory(const QList<WidgetMeta> &catalog, int index)
{
    QList<const WidgetMeta *> out;
    for (const WidgetMeta &meta : catalog) {
        if (meta.category == index)
            out.append(&meta);
    }
    return out;
}

QList<int> usedCategories(const QList<WidgetMeta> &catalog)
{
    QList<int> out;
    for (const WidgetMeta &meta : catalog) {
        if (!out.contains(meta.category))
            out.append(meta.category);
    }
    return out;
}

} // namespace vtl
