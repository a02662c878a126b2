#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace vtl {

// One target device of a TCP client card.
struct TcpTarget
{
    QString name;
    QString host;
    int port = 0;
    QString modbusMapFile; // empty: the card's own

    // "host:port", the host in brackets when it holds a colon; the card's sub-channel name.
    QString endpointText() const;
};

// "%1:%2", the host in brackets when it contains a colon (IPv6).
QString formatHostPort(const QString &host, quint16 port);

// Empty for a server card; otherwise the card's "tcpTargets" without errors.
QList<TcpTarget> readTcpTargets(const QJsonObject &card);
// An undefined value (missing key) is an empty list and leaves the error alone.
QList<TcpTarget> parseTcpTargets(const QJsonValue &value, QString *error = nullptr);
// Normalises hosts and map files in place; empty when the list is valid.
QString checkTcpTargets(QList<TcpTarget> &targets);
QString tcpTargetMapFile(const QJsonObject &card, const TcpTarget &target);
QString cardModbusMapFile(const QJsonObject &card, const QString &endpoint);

} // namespace vtl
