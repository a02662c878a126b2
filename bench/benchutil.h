#pragma once

// Timing shared by the benchmarks.
#include <QtGlobal>
#include <ctime>
#include <functional>

namespace bench {

// CPU time of this thread, so that other work on a shared machine counts less.
inline double threadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Timing
{
    qint64 rounds = 0;
    double seconds = 0;
};

// Runs `round` for at least `seconds` of CPU time and three rounds, after one warm-up.
inline Timing timeRounds(double seconds, const std::function<void()> &round)
{
    round();
    Timing t;
    const double start = threadSeconds();
    while (t.seconds < seconds || t.rounds < 3) {
        round();
        ++t.rounds;
        t.seconds = threadSeconds() - start;
    }
    return t;
}

} // namespace bench
