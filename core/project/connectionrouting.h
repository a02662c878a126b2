#pragma once

#include "core/project/widgetwalk.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// Which connection card serves a binding, command or data point, and how a stored
// route (card id and sub-channel) resolves against the widget tree.
namespace vtl {

struct DataRoute
{
    QString cardId;
    QString endpoint;

    bool operator==(const DataRoute &o) const { return cardId == o.cardId && endpoint == o.endpoint; }
};

enum class RouteMode { Text = 0, Stream = 1, Can = 2, S7 = 3, Modbus = 4, LocalSlave = 5 };

struct RouteRequest
{
    int mode = int(RouteMode::Text);
    int slave = 0;
    int functionCode = 0;
    // A Modbus command that a slave-role card serves only for its own address and a write function.
    bool matchLocalSlave = false;
};

// The request of a widget's command: its mode, and for Modbus the slave and function
// that a slave-role card must match.
RouteRequest commandRouteRequest(const QJsonObject &properties, const QString &widgetType);

enum class RoutePurpose { Send = 0, Source = 1, PointSource = 2, Check = 3 };

inline const QString kBroadcastRoute = QStringLiteral("@all");

// The card types that can carry routes of a mode.
bool isConnectionCardType(const QString &type, int mode);
// The connection cards of the tree, flat and without children, for resolving many
// routes without walking every widget each time; a tree without cards keeps one
// blank entry so that it still counts as not empty.
QJsonArray connectionCardsOnly(const QJsonArray &widgets);
QJsonArray connectionCardsOnly(const WidgetEntries &widgets);

// 1 "HEX字节提取", 2 the CAN signal modes, 3 "S7", 4 "Modbus", 0 any other label.
int routeModeOfParseMode(const QString &parseModeLabel);

bool cardSupportsMode(const QJsonObject &widget, const RouteRequest &request, bool wantsSubChannel,
                      const QString &projectParseMode);
// (id, type) of every serving card, in tree order.
QList<QPair<QString, QString>> matchingConnectionCards(const QJsonArray &widgets, const RouteRequest &request,
                                                       bool wantsSubChannel, const QString &projectParseMode);
// The route to use, the given one or the one chosen automatically; none with a message when refused.
std::optional<DataRoute> resolveRoute(const QJsonArray &widgets, const QString &projectParseMode,
                                      const RouteRequest &request, DataRoute route, RoutePurpose purpose,
                                      QString *error, bool acceptPlainLinks);

} // namespace vtl
