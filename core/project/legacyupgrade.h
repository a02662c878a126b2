#pragma once

#include <QJsonArray>
#include <QSet>
#include <QString>

// Upgrades of older files, applied by the project check to its working copy.
namespace vtl {

// Files "1.0" and "1.1": drops card references (outside S7) that name no link card,
// so that routing picks the connection.
QJsonArray upgradeLegacyRoutes(const QJsonArray &widgets, const QSet<QString> &linkCardIds);

// Ambiguous "@data:" command inputs of push buttons become point or widget references.
QJsonArray migrateLegacyInputIds(const QJsonArray &widgets, const QSet<QString> &lineEditIds,
                                 const QSet<QString> &pointNames);

} // namespace vtl
