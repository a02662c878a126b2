/*
 * Holds one single-shot timer at the earliest deadline asked for, ignoring later ones while it
 * runs.
 */
#include "comm/can/transportdeadline.h"

#include <QTimer>

namespace vtl {

TransportDeadline::TransportDeadline(QObject *owner, std::function<void()> onDue) : m_timer(new QTimer(owner))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer, &QTimer::timeout, owner, std::move(onDue));
}

void TransportDeadline::schedule(qint64 time, qint64 now, qint64 maxStepMs)
{
    if (m_timer->isActive() && m_due <= time)
        return;
    m_due = time;
    // A time already past fires at once. With 5000 ms to go and a step of 1000, it fires after
    // 1000.
    m_timer->start(int(qBound(qint64(0), time - now, maxStepMs)));
}

std::optional<qint64> TransportDeadline::pending() const
{
    if (!m_timer->isActive())
        return std::nullopt;
    return m_due;
}

void TransportDeadline::stop()
{
    m_timer->stop();
}

} // namespace vtl
