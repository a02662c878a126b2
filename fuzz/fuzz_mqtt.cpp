// MQTT packet reader: an arbitrary byte stream cut into packets in chunks, each packet
// read as a PUBLISH.
#include "fuzz/fuzzinput.h"

#include "comm/mqtt/mqttpacketreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtl;
    if (size == 0)
        return 0;
    const int chunk = data[0] % 32; // 0: the whole stream in one feed
    MqttPacketReader reader;
    for (const QByteArray &piece : fuzz::chunksOf(fuzz::bytesOf(data + 1, size - 1), chunk)) {
        for (const MqttPacket &packet : reader.feed(piece))
            mqttParsePacket(packet);
    }
    return 0;
}
