#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <optional>

class QWidget;

namespace vtl {

// Adds or edits one row of a HEX configuration's field table (row < 0: a new row starting
// from entry) and returns the whole configuration with the change; none when cancelled.
// With forTemplate the field's send default and whether senders must fill it are edited
// too, following a rename.
std::optional<QJsonObject> editField(const QJsonObject &config, const QJsonArray &entry, int row, bool forTemplate,
                                     QWidget *parent);

} // namespace vtl
