#pragma once

#include "core/project/connectionrouting.h"
#include "studio/can/cansignalsources.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QTableWidget;
class QWidget;

namespace vtl {

class Project;

// A chosen message or signal: the connection it came from and its reference key (a signal
// key such as Engine.Speed or 0x1A0.Speed, or a message's CAN id text).
struct CanSignalPick
{
    QString cardId;
    QString key;
    QString name;
    QString endpoint;
};

// The signal editor's result: the new inline signal text, and for every signal whose
// reference key changed, its key when the editor opened -> its key now.
struct CanSignalEdit
{
    QString text;
    QHash<QString, QString> renames;
};

// Called before the editor saves, with the dialog as the parent of anything it shows;
// false keeps the editor open.
using CanSignalReview = std::function<bool(const CanSignalEdit &, QWidget *)>;

// One message of the design's CAN connections (of the route's only, with onlyRoute).
std::optional<CanSignalPick> chooseCanMessage(const Project *project, const QJsonArray &widgets,
                                              const DataRoute &route, const QString &currentText,
                                              QWidget *parent, bool onlyRoute);
std::optional<CanSignalPick> chooseCanSignal(const Project *project, const QJsonArray &widgets,
                                             const DataRoute &route, const QString &currentText,
                                             QWidget *parent, bool onlyRoute);
// Up to maximumPicks signals of any connection; empty when cancelled.
QList<CanSignalPick> chooseCanSignals(const Project *project, const QJsonArray &widgets, const DataRoute &route,
                                      int maximumPicks, QWidget *parent);
// A message or signal of one card for a cell of its initial-state mapping table; the
// dialog is titled after the column's header.
std::optional<CanSignalPick> pickCanMappingReference(const Project *project, const QJsonObject &cardWidget,
                                                     const QString &cardId, const QTableWidget *table,
                                                     QWidget *parent, bool messageMode, int column,
                                                     const QString &currentText);
// Edits a CAN card's inline signal text ("canSignals") beside the messages of its DBC file.
std::optional<CanSignalEdit> editCanSignalDefinitions(const Project *project, const QJsonObject &cardProperties,
                                                      QWidget *parent, const CanSignalReview &review);

} // namespace vtl
