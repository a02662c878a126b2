#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

class QObject;
class QTimer;

namespace vtl {

// The one timer a multi-frame transport arms for its earliest deadline. It is only ever
// brought forward; the owner re-arms it for what is not yet due when it fires.
class TransportDeadline
{
public:
    // The timer is a child of the owner, so it goes with it.
    TransportDeadline(QObject *owner, std::function<void()> onDue);

    // A wait longer than maxStepMs is reached through intermediate timeouts.
    void schedule(qint64 time, qint64 now, qint64 maxStepMs);
    std::optional<qint64> pending() const;
    void stop();

private:
    QTimer *m_timer;
    qint64 m_due = 0;
};

} // namespace vtl
