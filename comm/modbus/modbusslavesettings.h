#pragma once

#include <QJsonObject>
#include <QString>

namespace vtl {

// Options of a local Modbus slave, read from its connection card.
struct ModbusSlaveSettings
{
    int slave = 1;                // own address, 1-247
    int replyDelayMs = 0;         // 0-5000
    bool replyExceptions = true;  // false: a request that fails is left unanswered
    QString mapFile;              // point map that labels the registers, as the card stores it
};

// Missing or mistyped keys give the defaults; numbers out of range are clamped.
ModbusSlaveSettings readModbusSlaveSettings(const QJsonObject &properties);
// An integer card property; missing, not a number or not whole gives the default.
qint64 modbusSlaveIntegerProperty(const QJsonObject &properties, const char *key, qint64 defaultValue);

} // namespace vtl
