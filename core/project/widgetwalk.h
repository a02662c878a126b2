#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <functional>

namespace vtl {

// The deepest "children" level a widget tree may have; the top array is level 0.
constexpr int kMaxWidgetTreeDepth = 64;

// Visits every widget in pre-order, depth first through "children"; stops and
// returns false as soon as the visitor does. Never changes the tree.
bool forEachWidget(const QJsonArray &widgets, const std::function<bool(const QJsonObject &)> &visitor);

// True when no "children" array lies deeper than maxDepth below the given array.
// Runs without recursion, so a hostile tree cannot exhaust the stack here.
bool widgetTreeDepthWithin(const QJsonArray &widgets, int maxDepth = kMaxWidgetTreeDepth);

} // namespace vtl
