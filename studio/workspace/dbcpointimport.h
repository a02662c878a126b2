#pragma once

#include "core/project/connectionrouting.h"
#include "studio/designer/projectedits.h"

#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace vtl {

class Project;

// Imports signals of a DBC file as device data points of one CAN card and sub-channel,
// previewed first and applied as one undo step (a DBC file picked in the dialog is stored in
// the card in the same step). The names of the imported points; empty when cancelled.
QStringList importDbcPoints(const ProjectEdits &edits, const DataRoute &route, QWidget *parent);

// The keys of the named CAN signals that device points of the project already read from
// that card and sub-channel.
QSet<QString> existingCanSignalKeys(const Project &project, const DataRoute &route);
// Stores the DBC path in the card (no sub-channel) or in its channel; false when the card or
// channel is not there or has changed.
bool storeCardDbcFile(Project &project, const DataRoute &route, const QString &path);

} // namespace vtl
