#pragma once

// MQTT 3.1.1 (protocol level 4) packets as a client needs them. Pure functions:
// no state, no I/O. Only CONNECT, PUBLISH, SUBSCRIBE, the acknowledgements,
// PINGREQ and DISCONNECT are built; there is no will, no UNSUBSCRIBE, no MQTT 5.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace vtl {

// One received packet: the first byte split into type and flags, and exactly
// remaining-length bytes of body.
struct MqttPacket
{
    quint8 type = 0;
    quint8 flags = 0;
    QByteArray body;
};

struct MqttPublish
{
    QString topic;
    QByteArray payload;
    int qos = 0;
    quint16 packetId = 0; // meaningful for QoS 1 and 2 only
    bool retain = false;
    bool duplicate = false;
};

struct MqttConnectOptions
{
    QString clientId;
    QString userName;
    QString password;
    quint16 keepAlive = 60;
    bool cleanSession = true;
};

// Largest remaining length the reader accepts; the encoding itself allows 256 MiB.
inline constexpr int kMqttMaxRemainingLength = 4 * 1024 * 1024;

QByteArray mqttRemainingLength(int n);
// Appends a two-byte length and at most 65535 of the bytes.
void mqttString(QByteArray &body, const QByteArray &bytes);
QByteArray mqttPacket(quint8 type, quint8 flags, const QByteArray &body);

QByteArray mqttConnectPacket(const MqttConnectOptions &options);
QByteArray mqttPublishPacket(const MqttPublish &publish);
QByteArray mqttSubscribePacket(quint16 packetId, const QStringList &topics, int qos);
// PUBACK, PUBREC, PUBREL (flags 2) or PUBCOMP.
QByteArray mqttAckPacket(quint8 type, quint16 packetId);
QByteArray mqttPingPacket();
QByteArray mqttDisconnectPacket();

// A PUBLISH packet decoded; nothing for another type or a body too short.
std::optional<MqttPublish> mqttParsePacket(const MqttPacket &packet);
// The first two body bytes, as carried by PUBACK, PUBREC, PUBREL, PUBCOMP and SUBACK.
std::optional<quint16> mqttPacketId(const MqttPacket &packet);
// Translated meaning of a CONNACK return code.
QString connackText(int code);

} // namespace vtl
