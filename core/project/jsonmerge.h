#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Three-way merges of project JSON: what a copy changed relative to the state it was taken
// from is carried over to the current state, and whatever else the current state has
// changed in the meantime stays.
namespace vtl {

// Keys that changed removed disappear from current; keys whose value changed take the
// changed value, objects merged member by member and "children" arrays by widget id.
QJsonObject mergeObjectChanges(const QJsonObject &current, const QJsonObject &base, const QJsonObject &changed);
// Elements matched by the text of keyField. Only elements that base and current both hold
// and that changed edited are merged; additions, removals and reordering in changed are
// not carried over.
QJsonArray mergeArrayChanges(const QJsonArray &current, const QJsonArray &base, const QJsonArray &changed,
                             const QString &keyField);

} // namespace vtl
