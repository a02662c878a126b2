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

// The first widget in walk order whose "id" text equals id; an empty object when none.
QJsonObject findWidgetById(const QJsonArray &widgets, const QString &id);

// Rebuilds a tree through an editor that changes one widget in place and returns
// whether it did, widget before its children; only what changed is rebuilt. Levels
// deeper than kMaxWidgetTreeDepth are left as they are.
QJsonArray editWidgetTree(const QJsonArray &widgets, const std::function<bool(QJsonObject &)> &edit);

// True when no "children" array lies deeper than maxDepth below the given array.
// Runs without recursion, so a hostile tree cannot exhaust the stack here.
bool widgetTreeDepthWithin(const QJsonArray &widgets, int maxDepth = kMaxWidgetTreeDepth);

} // namespace vtl
