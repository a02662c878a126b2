#pragma once

// Timing and bookkeeping rules of an MQTT client session, kept apart from the
// socket so they can be checked without a broker.

#include <QtGlobal>
#include <functional>

namespace vtl {

struct MqttTimings
{
    int connectTimeoutMs = 15000;  // DNS, TCP, TLS and the CONNACK share it
    int retransmitCheckMs = 2000;
    int resendAfterMs = 10000;     // an unacknowledged packet is sent again after this
    int firstBackoffMs = 1000;
    int maxBackoffMs = 30000;
    // Milliseconds that resends are counted in; empty: a steady clock of the link's own.
    // Tests set it to see each resend at the very reading it is due, however busy the machine.
    std::function<qint64()> clockMs;
};

inline constexpr int kMqttMaxInFlight = 8;
inline constexpr int kMqttMaxUnsentBytes = 256 * 1024;
inline constexpr int kMqttMaxTopicStreams = 256;
inline constexpr int kMqttMaxResends = 2;

// The delay after the one just used: doubled, capped.
int nextMqttBackoff(int currentMs, int maxMs);
// Advances last (65535 wraps to 1; 0 is never used) to the next id that is not taken.
// 0 when all 65535 are taken; last then ends where it started.
quint16 nextFreeMqttPacketId(quint16 &last, const std::function<bool(quint16)> &taken);

} // namespace vtl
