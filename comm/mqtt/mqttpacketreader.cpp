#include "comm/mqtt/mqttpacketreader.h"

namespace vtl {

QList<MqttPacket> MqttPacketReader::feed(const QByteArray &bytes)
{
    QList<MqttPacket> packets;
    if (broken)
        return packets;
    buffer.append(bytes);

    // Packets are taken from an offset and the buffer is cut once at the end, so
    // a chunk of many small packets costs one move, not one per packet.
    qsizetype at = 0;
    const auto malformed = [&] {
        broken = true;
        buffer.clear();
        return packets;
    };
    while (buffer.size() - at >= 2) {
        qint64 length = 0;
        qint64 scale = 1;
        int lengthBytes = 0;
        bool complete = false;
        while (lengthBytes < 4 && at + 1 + lengthBytes < buffer.size()) {
            const quint8 digit = quint8(buffer.at(at + 1 + lengthBytes));
            ++lengthBytes;
            length += (digit & 0x7F) * scale;
            scale *= 128;
            if (!(digit & 0x80)) {
                complete = true;
                break;
            }
        }
        if (!complete) {
            if (lengthBytes == 4)
                return malformed();
            break; // the length field continues in a later chunk
        }
        if (length > kMqttMaxRemainingLength)
            return malformed();
        const qsizetype total = 1 + lengthBytes + length;
        if (buffer.size() - at < total)
            break;
        MqttPacket packet;
        const quint8 first = quint8(buffer.at(at));
        packet.type = first >> 4;
        packet.flags = first & 0x0F;
        packet.body = buffer.mid(at + 1 + lengthBytes, length);
        packets.append(packet);
        at += total;
    }
    if (at > 0)
        buffer.remove(0, at);
    return packets;
}

} // namespace vtl
