#pragma once

// Watches a long task of a window from its own timer, which beats every 10 ms while the task
// lets the window turn: how long the GUI thread went without a turn between two beats (in its
// own CPU time, which a busy machine does not stretch), when the task's box over the window
// was first seen, its title and the steps it showed, and a hook for each beat.
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

#include "tests/common/threadclock.h"

namespace vtltest {

// The long task's box shown over the window, if any.
inline QDialog *longTaskBoxOver(const QWidget *window)
{
    if (!window)
        return nullptr;
    for (auto *dialog : window->findChildren<QDialog *>(QStringLiteral("longTaskDialog"))) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The text of the box's label of that name ("longTaskTitle", "longTaskText").
inline QString longTaskText(const QWidget *box, const char *name)
{
    const auto *label = box ? box->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return label ? label->text() : QString();
}

class LongTaskWatch : public QObject
{
public:
    // The window is asked for at each beat: it may come only while the task runs.
    explicit LongTaskWatch(std::function<QWidget *()> window)
        : m_window(std::move(window))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { beat(); });
    }

    void start()
    {
        m_started.start();
        m_sinceCpuMs = threadCpuMs();
        m_timer.start();
    }
    void stop()
    {
        gaps << threadCpuMs() - m_sinceCpuMs;
        m_timer.stop();
        std::sort(gaps.begin(), gaps.end(), std::greater<qint64>());
        longestMs = gaps.value(0);
        secondMs = gaps.value(1);
    }
    qint64 elapsedMs() const { return m_started.elapsed(); }

    // Run first at each beat; true ends the beat there (it answered something that stood in
    // the task's way).
    std::function<bool()> answer;
    // Run last at each beat, with the box if it shows and the time since start().
    std::function<void(QDialog *box, qint64 elapsedMs)> onBeat;
    QList<qint64> gaps;
    qint64 longestMs = 0;
    qint64 secondMs = 0;
    qint64 firstSeenMs = -1;
    QString title;
    QStringList steps;
    int beats = 0;

private:
    void beat()
    {
        ++beats;
        const qint64 now = threadCpuMs();
        gaps << now - m_sinceCpuMs;
        m_sinceCpuMs = now;
        if (answer && answer())
            return;
        QDialog *box = longTaskBoxOver(m_window());
        if (box) {
            if (firstSeenMs < 0)
                firstSeenMs = m_started.elapsed();
            title = longTaskText(box, "longTaskTitle");
            const QString step = longTaskText(box, "longTaskText");
            if (steps.isEmpty() || steps.constLast() != step)
                steps << step;
        }
        if (onBeat)
            onBeat(box, m_started.elapsed());
    }

    std::function<QWidget *()> m_window;
    QTimer m_timer;
    QElapsedTimer m_started;
    qint64 m_sinceCpuMs = 0;
};

} // namespace vtltest
