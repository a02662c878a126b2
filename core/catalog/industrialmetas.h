#pragma once

#include "core/catalog/widgetmeta.h"

#include <QJsonObject>
#include <QList>

namespace vtl {

// One palette entry with its property rows per industrial catalog entry, sorted
// stably by palette category (5 to 9); within a category the catalog order stays.
QList<WidgetMeta> buildIndustrialMetas();
// The palette entry of one catalog entry; missing fields read as their defaults.
WidgetMeta industrialWidgetMeta(const QJsonObject &entry);

} // namespace vtl
