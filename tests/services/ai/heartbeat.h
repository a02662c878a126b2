#pragma once

// The longest time the GUI thread went without turning its event loop while a Heartbeat
// lives, counted in the thread's own CPU time: a busy machine that holds the thread back does
// not count as a stall, a long turn of the thread's own does.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "common/threadclock.h"

namespace vtltest {

class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { beat(); });
        restart();
        m_timer.start();
    }
    // Forgets the stalls so far.
    void restart()
    {
        m_last = threadCpuMs();
        m_beat.start();
        m_longest = 0;
        m_longestWall = 0;
    }
    // Counts the stall up to now, for a check right after the work under test.
    void beat()
    {
        const qint64 now = threadCpuMs();
        m_longest = qMax(m_longest, now - m_last);
        m_last = now;
        m_longestWall = qMax(m_longestWall, m_beat.restart());
    }
    qint64 longest() const { return m_longest; }
    qint64 longestWall() const { return m_longestWall; }

    // The calling thread's own CPU time, which a busy machine does not stretch.
    static qint64 threadCpuMs() { return vtltest::threadCpuMs(); }

private:

    QTimer m_timer;
    QElapsedTimer m_beat;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestWall = 0;
};

} // namespace vtltest
