#pragma once

// The table dialogs of a CAN card's initial-state mapping ("canTxInitialState") and receive
// filter ("canFilter"). Both run one combined check before they accept, since a feedback
// source of the mapping must pass the filter.
#include <QChar>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

class QTableWidget;
class QWidget;

namespace vtl {

class Project;

// The new "canTxInitialState" text; nothing when cancelled.
std::optional<QString> editCanInitialMapping(const Project *project, const QJsonObject &card, QWidget *parent);
// The new "canFilter" text; nothing when cancelled.
std::optional<QString> editCanReceiveFilter(const Project *project, const QJsonObject &card, QWidget *parent);

// The first problem of the mapping and filter on the card, empty when none. The mapping is
// read against each channel's own DBC file and signal text (the card's own without channels).
QString checkCanCardReceiveSettings(const Project *project, const QJsonObject &cardProperties,
                                    const QString &mappingText, const QString &filterText);

// Appends a row of two plain cells and makes its first cell current.
void appendMappingRow(QTableWidget *table, const QString &first, const QString &second);
// One text per row: the first cell, then the separator and the second cell when that is
// not empty or the separator is "=" (cells trimmed).
QStringList tableRowTexts(const QTableWidget *table, QChar separator);

} // namespace vtl
