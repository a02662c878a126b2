#pragma once

#include "core/project/widgetwalk.h"

#include <QJsonArray>
#include <QSet>
#include <QString>

// Upgrades of older files, applied by the project check to its working copy.
namespace vtl {

// Files "1.0" and "1.1": drops card references (outside S7) that name no link card,
// so that routing picks the connection. An empty reference stays as it is.
QJsonArray upgradeLegacyRoutes(const QJsonArray &widgets, const QSet<QString> &linkCardIds,
                               bool *anyChanged = nullptr);

// Ambiguous "@data:" command inputs of push buttons become point or widget references.
QJsonArray migrateLegacyInputIds(const QJsonArray &widgets, const QSet<QString> &lineEditIds,
                                 const QSet<QString> &pointNames);
// The same with the tree's entries (indexWidgets of widgets) at hand; changed, when given,
// tells whether any button changed.
QJsonArray migrateLegacyInputIds(const QJsonArray &widgets, const WidgetEntries &entries,
                                 const QSet<QString> &lineEditIds, const QSet<QString> &pointNames,
                                 bool *changed = nullptr);

} // namespace vtl
