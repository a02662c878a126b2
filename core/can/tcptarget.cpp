/*
 * Reads the target devices of a TCP client card from JSON and picks the Modbus map file for an
 * endpoint. parseTcpTargets converts the rows and hands them to checkTcpTargets, which normalises
 * hosts and refuses bad or repeated endpoints; one bad row empties the whole result. The
 * "host:port" text serves as the key by which cardModbusMapFile finds a target again.
 */
#include "core/can/tcptarget.h"

#include "core/i18n/translator.h"

#include <QJsonArray>
#include <QUrl>
#include <cmath>

namespace vtl {

namespace {

QString hostPortError(int row)
{
    return translateText("第 %1 行需要有效的主机名或 IP 地址及 1–65535 的端口").arg(row);
}

QString cardMapFile(const QJsonObject &card)
{
    return card.value(QLatin1String("modbusMapFile")).toString().trimmed();
}

QList<TcpTarget> failTargets(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return {};
}

} // namespace

QString formatHostPort(const QString &host, quint16 port)
{
    const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

QString TcpTarget::endpointText() const
{
    // The cast keeps only 16 bits, so the port must have passed the range check first.
    return formatHostPort(host, quint16(port));
}

QList<TcpTarget> readTcpTargets(const QJsonObject &card)
{
    if (card.value(QLatin1String("defaultMode")).toString() == QStringLiteral("服务端"))
        return {};
    return parseTcpTargets(card.value(QLatin1String("tcpTargets")));
}

QList<TcpTarget> parseTcpTargets(const QJsonValue &value, QString *error)
{
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        return failTargets(error, translateText("TCP 目标设备必须是列表"));
    const QJsonArray array = value.toArray();
    QList<TcpTarget> targets;
    for (int i = 0; i < array.size(); ++i) {
        const int row = i + 1;
        // A row that is not an object becomes an empty one, and checkTcpTargets then refuses it
        // for its missing host.
        const QJsonObject o = array.at(i).toObject();
        const QJsonValue map = o.value(QLatin1String("modbusMapFile"));
        if (!map.isUndefined() && !map.isString())
            return failTargets(error, translateText("第 %1 行的 %2 无效").arg(QString::number(row), QStringLiteral("modbusMapFile")));
        const QJsonValue name = o.value(QLatin1String("name"));
        if (!name.isUndefined() && !name.isString())
            return failTargets(error, hostPortError(row));
        TcpTarget t;
        t.name = name.toString().trimmed();
        t.host = o.value(QLatin1String("host")).toString();
        const QJsonValue port = o.value(QLatin1String("port"));
        const double p = port.toDouble();
        // Anything outside the int range is refused by the check as well.
        t.port = port.isDouble() && std::isfinite(p) && p == std::floor(p) && std::fabs(p) < 1e9 ? int(p) : 0;
        t.modbusMapFile = map.toString();
        targets.append(t);
    }
    const QString problem = checkTcpTargets(targets);
    if (!problem.isEmpty())
        return failTargets(error, problem);
    return targets;
}

QString checkTcpTargets(QList<TcpTarget> &targets)
{
    QStringList endpoints;
    for (int i = 0; i < targets.size(); ++i) {
        TcpTarget &t = targets[i];
        const int row = i + 1;
        QUrl url;
        url.setHost(t.host.trimmed(), QUrl::TolerantMode);
        // QUrl lowercases the host and returns an IPv6 address without brackets, so different
        // spellings of one host compare equal below.
        const QString host = url.host(QUrl::FullyEncoded);
        if (!url.isValid() || host.isEmpty() || t.port < 1 || t.port > 65535)
            return hostPortError(row);
        // Written back before the later rows are checked, so a failing list may be partly
        // normalised.
        t.host = host;
        t.modbusMapFile = t.modbusMapFile.trimmed();
        const QString endpoint = t.endpointText();
        if (endpoints.contains(endpoint))
            return translateText("重复的 TCP 目标地址 %1").arg(endpoint);
        endpoints.append(endpoint);
    }
    return QString();
}

QString tcpTargetMapFile(const QJsonObject &card, const TcpTarget &target)
{
    return target.modbusMapFile.isEmpty() ? cardMapFile(card) : target.modbusMapFile;
}

QString cardModbusMapFile(const QJsonObject &card, const QString &endpoint)
{
    if (endpoint.isEmpty())
        return cardMapFile(card);
    const QList<TcpTarget> targets = readTcpTargets(card);
    for (const TcpTarget &t : targets) {
        if (t.endpointText() == endpoint)
            return tcpTargetMapFile(card, t);
    }
    // An unknown endpoint gets no file when the card has targets. Without targets, as for a server
    // card or a list that failed to parse, the card's own file applies.
    return targets.isEmpty() ? cardMapFile(card) : QString();
}

} // namespace vtl
