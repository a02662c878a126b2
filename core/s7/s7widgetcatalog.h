#pragma once

#include "core/s7/s7settings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace vtl {

// The S7 traits of a widget as the widget catalog describes its type; none for a
// type the catalog does not list.
std::optional<S7WidgetTraits> catalogS7WidgetTraits(const QString &type, const QJsonObject &properties);
// catalogS7WidgetTraits as the look-up the S7 checks take.
S7WidgetLookup catalogS7WidgetLookup();

// The S7 checks over the process-wide widget catalog.
bool projectUsesS7(const QJsonArray &widgets);
bool checkS7Widgets(const QJsonArray &widgets, QString *error, bool allowExternalCards);

} // namespace vtl
