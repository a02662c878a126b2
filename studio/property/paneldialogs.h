#pragma once

// The dialogs that the panel's record, CAN, Modbus and enum rows open but that belong to
// other parts of the Studio. Each entry starts with the Studio's own dialog where one is
// built, else with a stand-in that answers "cancelled"; tests put fakes in their place.
#include "core/project/connectionrouting.h"
#include "core/project/project.h"
#include "studio/can/cansignaldialogs.h"
#include "studio/can/cansignalsources.h"
#include "studio/designer/projectedits.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace vtl {

// What the mapping dialog hands back.
struct EnumMappingResult
{
    QString textList;
    QString enumTable;
    QJsonObject enumTables;
    QJsonObject ledEffects;
};

struct PanelDialogs
{
    std::function<std::optional<CanSignalPick>(const Project *project, const QJsonArray &widgets,
                                               const DataRoute &route, const QString &currentKey, QWidget *parent,
                                               bool onlyRoute)>
        chooseCanSignal;
    std::function<QList<CanSignalPick>(const Project *project, const QJsonArray &widgets, const DataRoute &route,
                                       int maximumPicks, QWidget *parent)>
        chooseCanSignals;
    std::function<std::optional<QJsonObject>(const Project *project, const QJsonObject &binding,
                                             const CanSignalSource &source, QWidget *parent)>
        editCanBitBinding;
    std::function<std::optional<CanSignalEdit>(const Project *project, const QJsonObject &properties,
                                                QWidget *parent, const CanSignalReview &review)>
        editCanSignalDefinitions;
    // The check before a CAN card's edited signals are saved: reviews the references to them
    // in the snapshot (a project copy with the live widget tree), shows the affected ones
    // and, when the user goes on, leaves the card's new text and every rewritten reference
    // in the snapshot. False keeps the signal editor open.
    std::function<bool(Project &snapshot, const QString &cardId, const CanSignalEdit &edit, QWidget *parent)>
        reviewCanSignalChange;
    // The initial-value mapping (initial true) or the receive filter of a CAN card: the new
    // text, nothing when cancelled.
    std::function<std::optional<QString>(const Project *project, const QJsonObject &widget, bool initial,
                                         QWidget *parent)>
        editCanInitialOrFilter;
    std::function<std::optional<EnumMappingResult>(const QString &type, const QJsonObject &properties,
                                                   const QJsonObject &enumTables, bool offerProjectTable,
                                                   QWidget *parent)>
        editEnumMapping;
    // Runs the point-map import for a connection; the names of the imported points.
    std::function<QStringList(const ProjectEdits &edits, const DataRoute &route, QWidget *parent)> importModbusPoints;
    // The open-file dialog: the chosen path, empty when cancelled.
    std::function<QString(QWidget *parent, const QString &caption, const QString &start, const QString &filter)>
        openFileName;
};

// The process-wide entries, GUI thread only.
PanelDialogs &panelDialogs();
PanelDialogs standInPanelDialogs();

} // namespace vtl
