#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vtl {

struct BindingSpec;

// One Modbus binding that wants to be read cyclically.
struct ModbusReadPoint
{
    QString id;
    int slave = -1;   // below 1: the device's default slave
    QString area;     // "co", "di", "hr" or "ir"
    int address = 0;
    int count = 1;
    int periodMs = 0; // 0: the device's default period
    bool enabled = true;
    QString sourceCardId;
    QString sourceEndpoint;
    QString enableParameter;
    QString periodParameter;

    friend bool operator==(const ModbusReadPoint &a, const ModbusReadPoint &b)
    {
        return a.id == b.id && a.slave == b.slave && a.area == b.area && a.address == b.address
            && a.count == b.count && a.periodMs == b.periodMs && a.enabled == b.enabled
            && a.sourceCardId == b.sourceCardId && a.sourceEndpoint == b.sourceEndpoint
            && a.enableParameter == b.enableParameter && a.periodParameter == b.periodParameter;
    }
    friend bool operator!=(const ModbusReadPoint &a, const ModbusReadPoint &b) { return !(a == b); }
};

// One read request covering neighbouring points of one slave and function.
struct ModbusReadBlock
{
    int slave = 0;
    int function = 0;
    int start = 0;
    int count = 0;
    int periodMs = 0;

    friend bool operator==(const ModbusReadBlock &a, const ModbusReadBlock &b)
    {
        return a.slave == b.slave && a.function == b.function && a.start == b.start
            && a.count == b.count && a.periodMs == b.periodMs;
    }
    friend bool operator!=(const ModbusReadBlock &a, const ModbusReadBlock &b) { return !(a == b); }
};

std::optional<ModbusReadPoint> modbusReadPointFromBinding(const BindingSpec &binding);
// 1, 2, 3 or 4 for "co", "di", "hr", "ir"; 0 for anything else.
int modbusReadFunctionForArea(const QString &area);
// Merges points into as few reads as the gap and span limits allow, ordered by slave, function, start.
QList<ModbusReadBlock> planModbusReadBlocks(const QList<ModbusReadPoint> &points, int defaultPeriodMs,
                                            std::optional<int> maxGap = std::nullopt);

} // namespace vtl
