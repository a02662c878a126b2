#pragma once

#include <QtGlobal>

#include <ctime>

namespace vtl {

// For the test seams that make work long on any machine: busy, not asleep, so that the time
// shows as the process's own CPU time.
inline void spendCpuUs(qint64 us)
{
    if (us <= 0)
        return;
    const std::clock_t end = std::clock() + std::clock_t(us * CLOCKS_PER_SEC / 1000000);
    while (std::clock() < end) {
    }
}

} // namespace vtl
