#pragma once

#include "core/parsing/parser.h"
#include "core/project/widgetwalk.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace vtl {

// Every route and reference of the items (the widget tree followed by one pseudo
// widget per device data point): card routes and sub-channels of bindings, curves
// and commands, write points, button inputs, line-edit parameters and data-table
// points. False with the first problem. In a fragment, references to cards, points
// and parameters outside it pass; strict adds the full route resolution. A caller
// that already holds connectionCardsOnly(items) passes it as routeCards.
bool checkWidgetReferences(const QJsonArray &items, const LinkParser::Format &projectFormat, const QJsonObject &logic,
                           QString *error, bool fragment, bool strict, const QJsonArray *routeCards = nullptr);
// The same over the items in walk order (indexWidgets of the items).
bool checkWidgetReferences(const WidgetEntries &items, const LinkParser::Format &projectFormat,
                           const QJsonObject &logic, QString *error, bool fragment, bool strict,
                           const QJsonArray *routeCards = nullptr);

} // namespace vtl
