#pragma once

#include "core/common/message.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <array>
#include <optional>

namespace vtl {

struct ModbusMap;

// One area of a local slave: `count` values from address `start` on.
struct ModbusSlaveArea
{
    qint32 start = 0;
    qint32 count = 0;
    QList<quint16> values;

    bool operator==(const ModbusSlaveArea &o) const
    {
        return start == o.start && count == o.count && values == o.values;
    }
};

// The four areas of a local slave, indexed co, di, hr, ir. Coils and discrete inputs
// hold 0 or 1 by convention only.
struct ModbusRegisterImage
{
    std::array<ModbusSlaveArea, 4> areas;

    bool operator==(const ModbusRegisterImage &o) const { return areas == o.areas; }
};

// (start, count) of each area by area code.
using ModbusSlaveAreaRanges = QHash<QString, QPair<int, int>>;

inline constexpr int kModbusSlaveMaxAreaCount = 10000;

ModbusRegisterImage modbusRegisterImageFromCard(const QJsonObject &properties);
ModbusRegisterImage parseSlaveInit(const ModbusSlaveAreaRanges &ranges, const QString &text);
QString modbusSlaveInitText(const ModbusRegisterImage &image);
// The card properties that set a slave up from a point map; none when a default value
// cannot be stored, with the reason in *warning. Otherwise *warning names areas cut short.
std::optional<QJsonObject> modbusSlavePropertiesFromMap(const ModbusMap &map, QString *warning);

// Area codes "co", "di", "hr", "ir" (exact); every other text names no area.
int modbusSlaveAreaIndex(const QString &area);
int modbusSlaveAreaReadFunction(const QString &area);
QPair<int, int> modbusSlaveAreaRange(const ModbusRegisterImage &image, const QString &area);
bool modbusSlaveAreaContains(const ModbusRegisterImage &image, const QString &area, int address, int count);
quint16 modbusSlaveValue(const ModbusRegisterImage &image, const QString &area, int address);
// All or nothing: a range that does not fit the area writes nothing.
void modbusSlaveWriteValues(ModbusRegisterImage &image, const QString &area, int address,
                            const QList<quint16> &values);

// The written addresses and their neighbours inside the area, as a receive message.
Message modbusSlaveChangeMessage(const ModbusRegisterImage &image, int slave, const QString &area,
                                 const QList<int> &addresses);
// One message per non-empty area with all of its values.
QList<Message> modbusSlaveSnapshotMessages(const ModbusRegisterImage &image, int slave);

} // namespace vtl
