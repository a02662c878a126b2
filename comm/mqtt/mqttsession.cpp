/*
 * Stateless arithmetic for reconnect delays and packet ids; the caller keeps the current delay and
 * the last id between calls.
 */
#include "comm/mqtt/mqttsession.h"

namespace vtl {

int nextMqttBackoff(int currentMs, int maxMs)
{
    // Testing against half the cap keeps the doubling from overflowing: with a cap of 30000, 8000
    // gives 16000 and 16000 gives 30000.
    return currentMs >= maxMs / 2 ? maxMs : currentMs * 2;
}

quint16 nextFreeMqttPacketId(quint16 &last, const std::function<bool(quint16)> &taken)
{
    for (int i = 0; i < 65535; ++i) {
        last = last == 65535 ? 1 : quint16(last + 1);
        if (!taken(last))
            return last;
    }
    return 0;
}

} // namespace vtl
