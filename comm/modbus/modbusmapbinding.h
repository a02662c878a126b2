#pragma once

#include "comm/modbus/dataroute.h"
#include "comm/modbus/modbusmap.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace vtl {

// The functions below read a project as its JSON root object: "widgets" (the widget tree),
// "logic" with its "points" array, and "enumTables".

enum class ModbusMapBindStatus { Add = 0, Update = 1, Unchanged = 2, Issue = 3 };

struct ModbusMapBindRow
{
    ModbusMapBindStatus status = ModbusMapBindStatus::Add;
    QString key;
    qint64 pointIndex = -1; // into logic.points; -1 for Add and Issue rows
    QJsonObject point;      // the data point object to store; empty for Issue rows
    QString name;           // the point's "name" (empty for Issue rows)
};

// What importing a map into the project's data points would change; computing it changes nothing.
struct ModbusMapBindPlan
{
    QList<ModbusMapBindRow> rows; // one per map point, in map order
    QJsonObject enumTables;       // tables to add or replace in the project's enumTables
};

QJsonObject pointFromMapPoint(QJsonObject existing, const QString &name, const ModbusMapPoint &point,
                              const ModbusMap &map, const DataRoute &route);

// What the rows of a plan carry: every point object, or none for Add rows (the object of a
// point costs more than the rest of the plan; pointFromMapPoint with an empty object, the
// row's name, the map point, the map and the route makes it when it is wanted).
enum class ModbusBindPoints { All, MatchedOnly };

std::optional<ModbusMapBindPlan> bindModbusMapPoints(const QJsonObject &project, const ModbusMap &map,
                                                     const DataRoute &route, QString *error = nullptr,
                                                     QList<ModbusMapIssue> *issues = nullptr,
                                                     ModbusBindPoints points = ModbusBindPoints::All);

// The Modbus data points of one route (and slave, when given) as a point map.
std::optional<ModbusMap> modbusMapFromPoints(const QJsonObject &project, const DataRoute &route,
                                             QString *error = nullptr, std::optional<int> slave = std::nullopt);

int bindingSlaveFilter(const QJsonObject &binding, int fallback);
int cardModbusSlaveAddress(const QJsonObject &project, const QString &cardId);
bool pointMatchesModbusRoute(const QJsonObject &point, const QJsonObject &binding, const DataRoute &route);
// "hr100.-1", "hr100.3", "co5.-1".
QString modbusAddressKey(const QString &areaCode, int registerIndex, int bit);

} // namespace vtl
