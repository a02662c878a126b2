#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace vtl {

// Work of many objects that came due together, run in the order they came: the first delayMs
// after it came due, and no more of them in one turn than turnMs hold; the rest in the next
// turns, after what else waits. An object gone before its turn is passed over. Work is a
// callable taking the object.
template <typename T, typename Work>
class TurnPacer : public QObject
{
public:
    TurnPacer(int delayMs, int turnMs, Work work)
        : m_delayMs(delayMs)
        , m_turnMs(turnMs)
        , m_work(std::move(work))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { run(); });
    }

    void add(T *object)
    {
        m_due.append(object);
        if (!m_timer.isActive())
            m_timer.start(m_delayMs);
    }

private:
    void run()
    {
        QElapsedTimer spent;
        spent.start();
        while (!m_due.isEmpty()) {
            const QPointer<T> object = m_due.takeFirst();
            if (object)
                m_work(object.data());
            if (!m_due.isEmpty() && spent.elapsed() >= m_turnMs) {
                m_timer.start(0);
                return;
            }
        }
    }

    int m_delayMs;
    int m_turnMs;
    Work m_work;
    QList<QPointer<T>> m_due;
    QTimer m_timer;
};

// Kept to the end of the program: an object may come due while it closes.
template <typename T, typename Work>
TurnPacer<T, Work> *makeTurnPacer(int delayMs, int turnMs, Work work)
{
    return new TurnPacer<T, Work>(delayMs, turnMs, std::move(work));
}

} // namespace vtl
