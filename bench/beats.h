#pragma once

// The longest the GUI thread goes without turning while a step runs, for the benchmarks of
// long tasks: a timer beats every 10 ms, and the widest gap between two beats counts, in the
// thread's own CPU time and on the wall clock. Each turn longer than a threshold is kept too,
// with whether the step's box showed as it ended.
#include "bench/benchutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <QList>

#include <algorithm>
#include <functional>

namespace bench {

class Beats : public QObject
{
public:
    struct Turn
    {
        double atMs;  // its start, on the wall clock since start()
        double cpuMs; // in the thread's own time
        double wallMs;
        bool boxShown; // the box was over the window at its start or its end
    };

    Beats()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { beat(); });
    }
    // Turns longer than this (CPU time) are kept, with whether boxShown answered yes at their
    // start or at their end.
    void keepTurnsOver(double cpuMs, std::function<bool()> boxShown)
    {
        m_keepOverMs = cpuMs;
        m_boxShown = std::move(boxShown);
    }
    const QList<Turn> &turns() const { return m_turns; }

    void start()
    {
        m_cpu = 0;
        m_wall = 0;
        m_turns.clear();
        m_boxBefore = m_boxShown && m_boxShown();
        m_started.start();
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
        const double cpuMs = (now - m_sinceCpu) * 1000;
        const double wallMs = m_sinceWall.nsecsElapsed() / 1e6;
        m_cpu = std::max(m_cpu, now - m_sinceCpu);
        m_wall = std::max(m_wall, wallMs);
        const bool box = m_boxShown && m_boxShown();
        if (m_boxShown && cpuMs > m_keepOverMs)
            m_turns.append(Turn{m_started.nsecsElapsed() / 1e6 - wallMs, cpuMs, wallMs, box || m_boxBefore});
        m_boxBefore = box;
        // From the end of this beat: the look for the box walks every widget of the window, which
        // at thousands of widgets costs more than a slice, and is the bench's own work.
        m_sinceCpu = threadSeconds();
        m_sinceWall.start();
    }

    QTimer m_timer;
    double m_sinceCpu = 0;
    QElapsedTimer m_sinceWall;
    double m_cpu = 0;
    double m_wall = 0;
    QElapsedTimer m_started;
    double m_keepOverMs = 0;
    std::function<bool()> m_boxShown;
    bool m_boxBefore = false;
    QList<Turn> m_turns;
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
