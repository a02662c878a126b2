#include "comm/mqtt/mqttcodec.h"

#include "core/i18n/translator.h"

namespace vtl {

namespace {

void appendUint16(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

quint16 readUint16(const QByteArray &bytes, int at)
{
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

} // namespace

QByteArray mqttRemainingLength(int n)
{
    QByteArray out;
    quint32 value = n < 0 ? 0u : quint32(n);
    do {
        quint8 digit = value % 128;
        value /= 128;
        if (value > 0)
            digit |= 0x80;
        out.append(char(digit));
    } while (value > 0);
    return out;
}

void mqttString(QByteArray &body, const QByteArray &bytes)
{
    const int size = int(qMin<qsizetype>(bytes.size(), 0xFFFF));
    appendUint16(body, quint16(size));
    body.append(bytes.constData(), size);
}

QByteArray mqttPacket(quint8 type, quint8 flags, const QByteArray &body)
{
    QByteArray out;
    out.reserve(body.size() + 5);
    out.append(char((type << 4) | (flags & 0x0F)));
    out.append(mqttRemainingLength(int(body.size())));
    out.append(body);
    return out;
}

QByteArray mqttConnectPacket(const MqttConnectOptions &options)
{
    const bool hasUser = !options.userName.isEmpty();
    // A password without a user name is not allowed by the protocol; it is never sent.
    const bool hasPassword = hasUser && !options.password.isEmpty();
    quint8 flags = 0;
    if (options.cleanSession)
        flags |= 0x02;
    if (hasUser)
        flags |= 0x80;
    if (hasPassword)
        flags |= 0x40;

    QByteArray body;
    mqttString(body, QByteArrayLiteral("MQTT"));
    body.append(char(4));
    body.append(char(flags));
    appendUint16(body, options.keepAlive);
    mqttString(body, options.clientId.toUtf8());
    if (hasUser)
        mqttString(body, options.userName.toUtf8());
    if (hasPassword)
        mqttString(body, options.password.toUtf8());
    return mqttPacket(1, 0, body);
}

QByteArray mqttPublishPacket(const MqttPublish &publish)
{
    const int qos = publish.qos & 3;
    const quint8 flags = quint8((publish.duplicate ? 0x08 : 0) | (qos << 1) | (publish.retain ? 1 : 0));
    QByteArray body;
    mqttString(body, publish.topic.toUtf8());
    if (qos > 0)
        appendUint16(body, publish.packetId);
    body.append(publish.payload);
    return mqttPacket(3, flags, body);
}

QByteArray mqttSubscribePacket(quint16 packetId, const QStringList &topics, int qos)
{
    QByteArray body;
    appendUint16(body, packetId);
    for (const QString &topic : topics) {
        mqttString(body, topic.toUtf8());
        body.append(char(qos & 3));
    }
    return mqttPacket(8, 2, body);
}

QByteArray mqttAckPacket(quint8 type, quint16 packetId)
{
    QByteArray body;
    appendUint16(body, packetId);
    return mqttPacket(type, type == 6 ? 2 : 0, body);
}

QByteArray mqttPingPacket()
{
    return QByteArray::fromHex("C000");
}

QByteArray mqttDisconnectPacket()
{
    return QByteArray::fromHex("E000");
}

std::optional<MqttPublish> mqttParsePacket(const MqttPacket &packet)
{
    const QByteArray &body = packet.body;
    if (packet.type != 3 || body.size() < 2)
        return std::nullopt;
    MqttPublish out;
    out.qos = (packet.flags >> 1) & 3;
    if (out.qos == 3)
        return std::nullopt;
    out.retain = packet.flags & 0x01;
    out.duplicate = packet.flags & 0x08;
    const int topicLength = readUint16(body, 0);
    if (body.size() < topicLength + 2)
        return std::nullopt;
    out.topic = QString::fromUtf8(body.constData() + 2, topicLength);
    int at = topicLength + 2;
    if (out.qos > 0) {
        if (body.size() < topicLength + 4)
            return std::nullopt;
        out.packetId = readUint16(body, at);
        at += 2;
    }
    out.payload = body.mid(at);
    return out;
}

std::optional<quint16> mqttPacketId(const MqttPacket &packet)
{
    if (packet.body.size() < 2)
        return std::nullopt;
    return readUint16(packet.body, 0);
}

QString connackText(int code)
{
    switch (code) {
    case 1: return translateText("协议版本不支持");
    case 2: return translateText("客户端ID无效");
    case 3: return translateText("服务器不可用");
    case 4: return translateText("用户名或密码错误");
    case 5: return translateText("未授权，请检查用户名和密码");
    default: return translateText("返回码 %1").arg(code);
    }
}

} // namespace vtl
