#pragma once

// The calling thread's own CPU time, which a busy machine does not stretch: what a stall of
// the thread's own costs, apart from the time the machine held the thread back.
#include <QtGlobal>

#include <ctime>

namespace vtltest {

inline qint64 threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace vtltest
