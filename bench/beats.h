#pragma once

// The longest the GUI thread goes without turning while a step runs, for the benchmarks of
// long tasks: a timer beats every 10 ms, and the widest gap between two beats counts, in the
// thread's own CPU time and on the wall clock.
#include "bench/benchutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace bench {

class Beats : public QObject
{
public:
    Beats()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { beat(); });
    }
    void start()
    {
        m_cpu = 0;
        m_wall = 0;
        m_sinceCpu = threadSeconds();
        m_sinceWall.start();
        m_timer.start();
    }
    void stop()
    {
        beat();
        m_timer.stop();
    }
    double cpuMs() const { return m_cpu * 1000; }
    double wallMs() const { return m_wall; }

private:
    void beat()
    {
        const double now = threadSeconds();
        m_cpu = std::max(m_cpu, now - m_sinceCpu);
        m_wall = std::max(m_wall, m_sinceWall.nsecsElapsed() / 1e6);
        m_sinceCpu = now;
        m_sinceWall.start();
    }

    QTimer m_timer;
    double m_sinceCpu = 0;
    QElapsedTimer m_sinceWall;
    double m_cpu = 0;
    double m_wall = 0;
};

// Lets the window turn for a while: what a step posted is done.
inline void settle(int ms = 300)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace bench
