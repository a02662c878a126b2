#pragma once

#include "comm/can/canbackend.h"

#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class QThread;

namespace vtl {

// Base of the adapters driven by calls rather than notifications: one worker thread per open
// channel sends the queued frames, reads received ones, watches the bus state and retries
// bus-off recovery; its results reach the backend's own thread in batches, where the
// signals are emitted. A subclass opens and closes the channel and fills in the hooks.
class CanPollingBackend : public CanBackend
{
    Q_OBJECT
public:
    static constexpr int kQueueLimit = 4096;
    static constexpr int kWaitingReportLimit = 8;
    static constexpr qint64 kStateCheckMs = 500;
    static constexpr qint64 kRecoveryMs = 1000;
    // How long stopWorker waits before it reports a worker stuck in an adapter call.
    static constexpr int kStopReportMs = 2000;

    CanPollingBackend();
    ~CanPollingBackend() override;

    bool send(const CanFrame &frame, QString *error) override;

protected:
    // Worker thread. Appends what the adapter received, in order; false means the channel
    // is lost: `error` becomes the fatal message and the worker stops.
    virtual bool pollReceive(QList<CanFrame> &frames, QString &error) = 0;
    // Worker thread. false fails this frame with `error`.
    virtual bool transmit(const CanFrame &frame, QString &error) = 0;
    // Worker thread: the adapter's CanBusState as 0..3.
    virtual int busState() = 0;
    virtual bool recoverBus(QString &error);
    // Sleeps until there is work or `ms` passed.
    virtual void waitForEvents(int ms);
    // Interrupts a sleeping waitForEvents; any thread.
    virtual void wake();

    // Called at the end of a successful open.
    void startWorker();
    // Called by close before the channel is released, and by the destructor: after it no
    // hook runs any more. Frames still queued are dropped without a report.
    void stopWorker();
    // For a subclass that learns the bus state while reading or writing; any thread.
    void reportBusState(int state);

    bool autoRecover = false;

private:
    struct Failure
    {
        CanFrame frame;
        QString message;
    };
    // What the worker learnt and the backend's thread has not yet reported.
    struct Events
    {
        QList<CanFrame> received;
        QList<CanFrame> sent;
        QList<Failure> failures;
        QStringList messages; // frame-less send errors, at most kWaitingReportLimit
        QString fatal;
        bool stateChanged = false;

        bool isEmpty() const;
    };

    bool shouldRun(const CanTransmitState &state) const;
    void runWorker(const std::shared_ptr<CanTransmitState> &state);
    void failFrameLocked(const CanFrame &frame, const QString &message);
    void changeBusStateLocked(int state, CanTransmitState &transmit);
    void queueEvents(QList<CanFrame> &received, QList<CanFrame> &sent);
    void deliver();

    QThread *m_worker = nullptr;
    // The transmit state the running worker was started with, and the channel it serves
    // (named in the report of a worker that does not stop).
    std::shared_ptr<CanTransmitState> m_workerState;
    QString m_workerName;
    std::atomic<bool> m_running{false};
    // Standard primitives rather than Qt's: the thread sanitizer sees them whole, including
    // the release and re-acquisition inside a wait.
    std::mutex m_mutex;
    std::condition_variable m_wakeup;
    QList<CanFrame> m_queue;
    Events m_events;
    int m_busState = 0;
    bool m_deliveryPosted = false;
};

} // namespace vtl
