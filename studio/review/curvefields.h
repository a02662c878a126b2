#pragma once

#include "core/binding/bindingobject.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Single keys of a chart curve's binding, read the way the curve's binding object holds
// them, for the many curves whose mode alone decides that nothing more is needed.
namespace vtl {

// An absent or null "_curve_<curve>_<key>" gives the fallback; any other value as it is.
inline QJsonValue curveField(const QJsonObject &properties, int curve, QLatin1String key, const QJsonValue &fallback)
{
    const QJsonValue v = properties.value(QStringLiteral("_curve_%1_").arg(curve) + key);
    return v.isUndefined() || v.isNull() ? fallback : v;
}

inline QString curveFieldText(const QJsonObject &properties, int curve, QLatin1String key)
{
    const QJsonValue v = properties.value(QStringLiteral("_curve_%1_").arg(curve) + key);
    return v.isString() ? v.toString() : QString();
}

// The parse mode of the curve's binding object, a value that is not text read as "键值匹配".
inline QString curveParseMode(const QJsonObject &properties, int curve)
{
    const QJsonValue mode = curveField(properties, curve, QLatin1String("parseMode"),
                                       isPerChannelTiming(properties) ? kParseModeUnbound : kParseModeKeyValue);
    return mode.isString() ? mode.toString() : kParseModeKeyValue;
}

} // namespace vtl
