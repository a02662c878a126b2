#pragma once

// Timing and memory readings shared by the benchmarks.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace bench {

// CPU time of this thread, so that other work on a shared machine counts less.
inline double threadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU time of the whole process, every thread: what an idle window costs.
inline double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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

// Per-round medians of ours and a peer run alternately on the same input, so that a
// change in the machine's load hits both alike.
struct Paired
{
    double oursCpu = 0;
    double oursWall = 0;
    double peerCpu = 0;
    double peerWall = 0;
    qint64 rounds = 0;

    double ratio() const { return peerCpu > 0 ? oursCpu / peerCpu : 0; }
};

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One warm-up round of each, then alternate rounds until the two together have had
// `seconds` of CPU time and each at least `minRounds` rounds.
inline Paired timePaired(double seconds, const std::function<void()> &ours,
                         const std::function<void()> &peer, int minRounds = 3)
{
    ours();
    peer();
    std::vector<double> oc, ow, pc, pw;
    double oursTotal = 0;
    double peerTotal = 0;
    QElapsedTimer wall;
    while (oursTotal + peerTotal < seconds || qint64(oc.size()) < minRounds) {
        for (int side = 0; side < 2; ++side) {
            wall.start();
            const double start = threadSeconds();
            (side == 0 ? ours : peer)();
            const double cpu = threadSeconds() - start;
            const double w = double(wall.nsecsElapsed()) / 1e9;
            (side == 0 ? oc : pc).push_back(cpu);
            (side == 0 ? ow : pw).push_back(w);
            (side == 0 ? oursTotal : peerTotal) += cpu;
        }
    }
    Paired p;
    p.oursCpu = median(oc);
    p.oursWall = median(ow);
    p.peerCpu = median(pc);
    p.peerWall = median(pw);
    p.rounds = qint64(oc.size());
    return p;
}

struct Figure
{
    double cpuMs = 0;  // median thread CPU time of one round
    double wallMs = 0; // median wall time of one round
};

// One warm-up round, then the medians of `rounds` rounds. Thread CPU time is the figure
// to compare: on a shared machine the wall time also counts other people's work.
template<typename F>
Figure timeMs(int rounds, F f)
{
    f();
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double start = threadSeconds();
        f();
        cpu.push_back((threadSeconds() - start) * 1e3);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return Figure{median(cpu), median(wall)};
}

// A line of /proc/self/status in kB (key with its colon, "VmRSS:", "VmHWM:"); -1 when it
// cannot be read.
inline long statusKb(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Lets the next peak reading (VmHWM) start from the present resident size: the kernel's own
// control file, which is no file to replace.
inline void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Runs this program again with the words (a figure in a fresh process) and gives the numbers of
// the last line it prints; empty when it fails or prints fewer than count of them.
inline std::vector<double> childFigures(const QStringList &words, std::size_t count)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), words);
    if (!child.waitForFinished(1200000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    const QList<QByteArray> line = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (std::size_t(line.size()) < count)
        return {};
    std::vector<double> figures;
    for (std::size_t i = 0; i < count; ++i)
        figures.push_back(line.at(qsizetype(i)).toDouble());
    return figures;
}

// The resident size in MB, 0 when it cannot be read.
inline double residentMegabytes()
{
    const long kb = statusKb("VmRSS:");
    return kb < 0 ? 0 : double(kb) / 1024;
}

// Ours and a peer alternately, each with its untimed preparation, medians of the rounds.
inline void printPaired(const char *what, const char *peerName, int rounds, const std::function<void()> &prepare,
                        const std::function<void()> &ours, const std::function<void()> &peerPrepare,
                        const std::function<void()> &peer)
{
    std::vector<double> oc, ow, pc, pw;
    for (int i = 0; i <= rounds; ++i) {
        for (int side = 0; side < 2; ++side) {
            const std::function<void()> &before = side == 0 ? prepare : peerPrepare;
            if (before)
                before();
            QElapsedTimer timer;
            timer.start();
            const double start = threadSeconds();
            (side == 0 ? ours : peer)();
            if (i == 0)
                continue; // warm-up
            (side == 0 ? oc : pc).push_back((threadSeconds() - start) * 1e3);
            (side == 0 ? ow : pw).push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    const double o = median(oc);
    const double p = median(pc);
    std::printf("%-62s %9.2f ms cpu %9.2f ms wall\n", what, o, median(ow));
    std::printf("  peer: %-55s %9.2f ms cpu %9.2f ms wall  (ours / peer %.2f)\n", peerName, p, median(pw),
                p > 0 ? o / p : 0.0);
}

// CPU and wall times of repeated steps, in milliseconds.
struct StepTimes
{
    std::vector<double> cpu;
    std::vector<double> wall;
};

inline void measureStep(StepTimes &times, const std::function<void()> &step)
{
    QElapsedTimer wall;
    wall.start();
    const double start = threadSeconds();
    step();
    times.cpu.push_back((threadSeconds() - start) * 1000);
    times.wall.push_back(double(wall.nsecsElapsed()) / 1e6);
}

inline double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

} // namespace bench
