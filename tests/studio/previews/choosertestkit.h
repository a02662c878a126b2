#pragma once

// A project with one connection card of every kind, for the connection chooser tests, and
// the card and project builders it is made of.
#include "core/project/project.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace choosertest {

inline QJsonObject card(const QString &id, const QString &type, const QJsonObject &properties = {})
{
    return QJsonObject{{"id", id}, {"type", type}, {"properties", properties}};
}

inline QJsonArray targets(std::initializer_list<std::pair<const char *, int>> list)
{
    QJsonArray out;
    for (const auto &[host, port] : list)
        out.append(QJsonObject{{"host", host}, {"port", port}});
    return out;
}

// tcpTargets (client with two devices), tcpPlain (client without devices), tcpServer,
// udp, mqtt, can (two channels), canSingle (no channels), serial, s7, and in a container
// two Modbus cards.
inline vtl::Project everyCard()
{
    vtl::Project p;
    p.widgets = QJsonArray{
        card("tcpTargets", "TcpConfigCard", {{"tcpTargets", targets({{"10.0.0.5", 502}, {"fe80::2", 503}})}}),
        card("tcpPlain", "TcpConfigCard"),
        card("tcpServer", "TcpConfigCard", {{"defaultMode", "服务端"}}),
        card("udp", "UdpConfigCard", {{"defaultHost", "192.168.0.9"}, {"defaultPort", 9000}}),
        card("mqtt", "MqttConfigCard", {{"defaultSubscribe", "a/#,b/c"}, {"defaultPublish", " dev/cmd "}}),
        card("can", "CanConfigCard",
             {{"canChannels", QJsonArray{QJsonObject{{"id", "CAN0"}, {"name", "Motor"}}, QJsonObject{{"id", "CAN1"}}}}}),
        card("canSingle", "CanConfigCard"),
        card("serial", "SerialConfigCard"),
        card("s7", "S7ConfigCard"),
        QJsonObject{{"id", "box"},
                    {"type", "Container"},
                    {"children", QJsonArray{card("rtu", "SerialConfigCard", {{"defaultParser", "modbus"}}),
                                            card("mbtcp", "TcpConfigCard", {{"defaultParser", "modbus_tcp"}})}}}};
    return p;
}

inline vtl::Project projectOf(const QJsonArray &widgets)
{
    vtl::Project p;
    p.widgets = widgets;
    return p;
}

} // namespace choosertest
