/*
 * Reads the slave options from a connection card's JSON so that a broken card still gives settings
 * in range: the numbers pass through one reader that falls back to a default, are clamped while
 * still 64-bit and are narrowed to int afterwards.
 */
#include "comm/modbus/modbusslavesettings.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

qint64 integerProperty(const QJsonObject &properties, const char *key, qint64 defaultValue)
{
    const QJsonValue value = properties.value(QLatin1String(key));
    if (!value.isDouble())
        return defaultValue;
    const double d = value.toDouble();
    // A fraction is refused, not rounded: 1.5 gives the default.
    if (!std::isfinite(d) || d != std::floor(d))
        return defaultValue;
    // Far outside every range read here; clamping first keeps the cast defined.
    return qint64(std::clamp(d, -1e15, 1e15));
}

} // namespace

ModbusSlaveSettings readModbusSlaveSettings(const QJsonObject &properties)
{
    ModbusSlaveSettings settings;
    settings.slave = int(std::clamp<qint64>(integerProperty(properties, "modbusSlave", 1), 1, 247));
    settings.replyDelayMs = int(std::clamp<qint64>(integerProperty(properties, "modbusDelay", 0), 0, 5000));
    const QJsonValue exceptions = properties.value(QLatin1String("modbusExceptions"));
    // A number or a text here, even 0 or "false", leaves exception replies on.
    settings.replyExceptions = exceptions.isBool() ? exceptions.toBool() : true;
    settings.mapFile = properties.value(QLatin1String("modbusMapFile")).toString().trimmed();
    return settings;
}

qint64 modbusSlaveIntegerProperty(const QJsonObject &properties, const char *key, qint64 defaultValue)
{
    return integerProperty(properties, key, defaultValue);
}

} // namespace vtl
