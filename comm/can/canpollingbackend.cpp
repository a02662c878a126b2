#include "comm/can/canpollingbackend.h"

#include <QDateTime>
#include <QPointer>
#include <QThread>
#include <utility>

namespace vtl {

CanPollingBackend::CanPollingBackend() = default;

CanPollingBackend::~CanPollingBackend()
{
    stopWorker();
}

bool CanPollingBackend::send(const CanFrame &frame, QString *error)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running.load() || transmitState()->closing.load()) {
            if (error)
                *error = tr("CAN 通道未打开");
            return false;
        }
        if (m_busState == int(CanBusState::BusOff)) {
            if (error)
                *error = canBusOffText();
            return false;
        }
        if (m_queue.size() >= kQueueLimit) {
            if (error)
                *error = tr("发送队列已满，适配器没有把报文发出去（总线上没有其他节点或总线关闭？）");
            return false;
        }
        m_queue.append(frame);
        m_wakeup.notify_one();
    }
    wake();
    return true;
}

bool CanPollingBackend::recoverBus(QString &error)
{
    Q_UNUSED(error)
    return false;
}

void CanPollingBackend::waitForEvents(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_queue.isEmpty() && m_running.load() && !(m_workerState && m_workerState->closing.load()))
        m_wakeup.wait_for(lock, std::chrono::milliseconds(ms));
}

void CanPollingBackend::wake() {}

void CanPollingBackend::startWorker()
{
    stopWorker();
    std::shared_ptr<CanTransmitState> state = transmitState();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_busState = int(CanBusState::Normal);
        m_workerState = state;
    }
    state->busOff.store(false);
    m_workerName = description();
    m_running.store(true);
    m_worker = QThread::create([this, state] { runWorker(state); });
    m_worker->start(QThread::HighPriority);
}

void CanPollingBackend::stopWorker()
{
    if (!m_worker)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running.store(false);
        m_wakeup.notify_all();
    }
    wake();
    if (!m_worker->wait(kStopReportMs)) {
        // The worker is inside an adapter call. The channel must not be released beneath
        // it, so the wait goes on; the log names the channel that holds up its close.
        qCWarning(lcCan).noquote()
            << tr("CAN 通道 %1 未能在 %2 毫秒内停止").arg(m_workerName, QString::number(kStopReportMs));
        m_worker->wait();
    }
    delete m_worker;
    m_worker = nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_events = Events();
}

void CanPollingBackend::reportBusState(int state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_workerState)
        changeBusStateLocked(state, *m_workerState);
}

bool CanPollingBackend::shouldRun(const CanTransmitState &state) const
{
    return m_running.load() && !state.closing.load();
}

void CanPollingBackend::failFrameLocked(const CanFrame &frame, const QString &message)
{
    // Tracked frames are always reported so that the sender's bookkeeping stays complete;
    // untracked ones only while few wait, so that a dead adapter cannot flood the receiver.
    if (frame.txSequence != 0 || frame.transferId != 0 || m_events.failures.size() < kWaitingReportLimit)
        m_events.failures.append({frame, message});
}

void CanPollingBackend::changeBusStateLocked(int state, CanTransmitState &transmit)
{
    if (state == m_busState)
        return;
    m_busState = state;
    m_events.stateChanged = true;
    const bool off = state == int(CanBusState::BusOff);
    const bool wasOff = transmit.busOff.exchange(off);
    if (!off)
        return;
    if (!wasOff)
        transmit.busOffEpoch.fetch_add(1);
    const QString message = canBusOffText();
    for (const CanFrame &frame : std::as_const(m_queue))
        failFrameLocked(frame, message);
    m_queue.clear();
}

void CanPollingBackend::runWorker(const std::shared_ptr<CanTransmitState> &statePtr)
{
    CanTransmitState &state = *statePtr;
    qint64 nextStateCheck = 0;
    qint64 nextRecovery = 0;
    QList<CanFrame> received;
    QList<CanFrame> sent;
    while (shouldRun(state)) {
        QList<CanFrame> batch;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            batch.swap(m_queue);
        }
        for (const CanFrame &frame : std::as_const(batch)) {
            if (!shouldRun(state))
                break;
            QString error;
            if (state.busOff.load()) {
                error = canBusOffText();
            } else if (transmit(frame, error)) {
                CanFrame done = frame;
                done.timestampMs = QDateTime::currentMSecsSinceEpoch();
                sent.append(done);
                continue;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            failFrameLocked(frame, error);
        }
        if (!shouldRun(state))
            break;

        QString error;
        if (!pollReceive(received, error)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.fatal = error;
            m_running.store(false);
        }
        const qint64 wallNow = QDateTime::currentMSecsSinceEpoch();
        const qint64 now = monotonicMillis();
        for (CanFrame &frame : received) {
            frame.timestampMs = wallNow;
            frame.monotonicMs = now;
        }
        const bool didWork = !received.isEmpty() || !batch.isEmpty();
        queueEvents(received, sent);

        if (now >= nextStateCheck && shouldRun(state)) {
            nextStateCheck = now + kStateCheckMs;
            const int s = busState();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                changeBusStateLocked(s, state);
            }
            queueEvents(received, sent);
        }
        if (autoRecover && state.busOff.load() && shouldRun(state)) {
            const qint64 recoveryNow = monotonicMillis();
            if (recoveryNow >= nextRecovery) {
                nextRecovery = recoveryNow + kRecoveryMs;
                QString recoveryError;
                if (!recoverBus(recoveryError) && !recoveryError.isEmpty()) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_events.messages.size() < kWaitingReportLimit)
                        m_events.messages.append(recoveryError);
                }
                queueEvents(received, sent);
            }
        }
        if (!didWork && shouldRun(state))
            waitForEvents(2);
    }
    // Delivers a fatal message set by the last pass; what a pass cut short had sent is not
    // reported, as for any frame still waiting when a channel closes.
    received.clear();
    sent.clear();
    queueEvents(received, sent);
}

void CanPollingBackend::queueEvents(QList<CanFrame> &received, QList<CanFrame> &sent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.received.append(received);
    m_events.sent.append(sent);
    received.clear();
    sent.clear();
    if (m_events.isEmpty() || m_deliveryPosted)
        return;
    m_deliveryPosted = true;
    QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

bool CanPollingBackend::Events::isEmpty() const
{
    return received.isEmpty() && sent.isEmpty() && failures.isEmpty() && messages.isEmpty()
           && fatal.isEmpty() && !stateChanged;
}

void CanPollingBackend::deliver()
{
    Events events;
    int state = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deliveryPosted = false;
        std::swap(events, m_events);
        state = m_busState;
    }
    // A receiver may close or delete this backend from any slot.
    const QPointer<CanPollingBackend> self(this);
    if (!events.sent.isEmpty())
        Q_EMIT framesSent(events.sent);
    if (!self)
        return;
    if (!events.received.isEmpty())
        Q_EMIT framesReceived(events.received);
    if (!self)
        return;
    if (events.stateChanged)
        Q_EMIT busStateChanged(CanBusState(state));
    for (const Failure &failure : std::as_const(events.failures)) {
        if (!self)
            return;
        Q_EMIT frameSendFailed(failure.frame, failure.message);
    }
    for (const QString &message : std::as_const(events.messages)) {
        if (!self)
            return;
        Q_EMIT sendFailed(message);
    }
    if (self && !events.fatal.isEmpty())
        Q_EMIT failed(events.fatal);
}

} // namespace vtl
