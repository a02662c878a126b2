#pragma once

// The visual editor of a widget's enum mapping: its own "textList" or a project enum
// table, the LED effects of an indicator, with a live preview of the widget.
#include "studio/property/paneldialogs.h"

#include <QJsonObject>
#include <QString>
#include <optional>

class QWidget;

namespace vtl {

// Nothing when cancelled. offerProjectTable false hides the project-table row (no project).
std::optional<EnumMappingResult> editEnumMapping(const QString &type, const QJsonObject &properties,
                                                 const QJsonObject &projectEnumTables, bool offerProjectTable,
                                                 QWidget *parent);

} // namespace vtl
