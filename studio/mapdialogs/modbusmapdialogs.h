#pragma once

// The Modbus point-map dialogs: the import of a point map, table file or clipboard text into
// the project's data points, and the export of a route's points as a point-map file.
#include "comm/modbus/modbusmap.h"
#include "core/project/connectionrouting.h"
#include "studio/designer/projectedits.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vtl {

class Project;

// The names of the points the import added or updated; empty when cancelled.
QStringList importModbusPoints(const ProjectEdits &edits, const DataRoute &route, QWidget *parent);

// Writes one route's Modbus points as a point-map file; true when a file was written.
bool exportModbusPoints(const Project &project, const DataRoute &route, QWidget *parent);
// Asks for a file and writes the map (JSON, or CSV too with allowCsv); the written path,
// empty when cancelled or writing failed (the failure has been shown).
QString saveModbusMapFile(const ModbusMap &map, const QString &folder, QWidget *parent, bool allowCsv);
// Stores the path, relative to the project folder, as the point map of the route on the
// card, only while the card's property still holds what the card object shows.
bool assignCardModbusMapFile(Project &project, const QJsonObject &card, const DataRoute &route,
                             const QString &path);
void showModbusMapNotice(QWidget *parent, const QString &title, const QString &text);

// "×0.1 −40 · °C · 枚举: Mode": the scaling, unit and enum table of a point.
QString modbusConversionText(const ModbusMapPoint &point);

// The file dialogs the point-map dialogs ask; tests put their own answers in.
struct MapFileDialogs
{
    std::function<QString(QWidget *parent, const QString &caption, const QString &start, const QString &filter)>
        openFile;
    // selectedFilter: in, the filter to preselect; out, the one the user left the dialog on.
    std::function<QString(QWidget *parent, const QString &caption, const QString &start, const QString &filters,
                          QString *selectedFilter)>
        saveFile;
};
MapFileDialogs &mapFileDialogs();

} // namespace vtl
