#pragma once

#include "comm/mqtt/mqttcodec.h"

#include <QList>

namespace vtl {

// The receive side of one MQTT connection: cuts a byte stream into packets.
// Once the stream turned out malformed it stays broken and yields nothing until
// the owner clears it for a new connection.
struct MqttPacketReader
{
    QByteArray buffer; // bytes not yet formed into packets
    bool broken = false;

    QList<MqttPacket> feed(const QByteArray &bytes);
    void clear()
    {
        buffer.clear();
        broken = false;
    }
};

} // namespace vtl
