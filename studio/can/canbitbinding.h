#pragma once

#include <QJsonObject>
#include <optional>

class QWidget;

namespace vtl {

class Project;
struct CanSignalSource;

// Edits the CAN bit field of a binding or chart curve against the source its route reads
// (an empty source when none); the edited "can…" keys, or none when cancelled.
std::optional<QJsonObject> editCanBitBinding(const Project *project, const QJsonObject &binding,
                                             const CanSignalSource &source, QWidget *parent);

} // namespace vtl
