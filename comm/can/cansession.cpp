#include "comm/can/cansession.h"

#include <QCoreApplication>
#include <QThread>

namespace vtl {

// Lives on the session thread and owns the adapter backend there.
class SessionWorker : public CanBackend
{
    Q_OBJECT
public:
    explicit SessionWorker(CanBackendFactory factory)
        : m_factory(std::move(factory))
    {
    }

    ~SessionWorker() override { delete m_backend; }

    bool open(const CanSettings &settings, QString *error) override
    {
        delete m_backend;
        m_backend = m_factory(settings.adapter, error);
        if (!m_backend)
            return false;
        m_backend->setTransmitState(transmitState());
        connect(m_backend, &CanBackend::framesReceived, this, &CanBackend::framesReceived);
        connect(m_backend, &CanBackend::framesSent, this, &CanBackend::framesSent);
        connect(m_backend, &CanBackend::busStateChanged, this, &CanBackend::busStateChanged);
        connect(m_backend, &CanBackend::frameSendFailed, this, &CanBackend::frameSendFailed);
        connect(m_backend, &CanBackend::sendFailed, this, &CanBackend::sendFailed);
        connect(m_backend, &CanBackend::failed, this, &CanBackend::failed);
        return m_backend->open(settings, error);
    }

    void close() override
    {
        if (!m_backend)
            return;
        m_backend->close();
        delete m_backend;
        m_backend = nullptr;
    }

    bool isOpen() const override { return m_backend && m_backend->isOpen(); }

    bool send(const CanFrame &frame, QString *error) override
    {
        return m_backend && m_backend->send(frame, error);
    }

    QString description() const override { return m_backend ? m_backend->description() : QString(); }

Q_SIGNALS:
    void ready(bool success, const QString &error, const QString &description);

private:
    CanBackendFactory m_factory;
    CanBackend *m_backend = nullptr;
};

CanSession::CanSession(CanBackendFactory factory)
    : m_factory(std::move(factory))
{
}

CanSession::~CanSession()
{
    close();
}

bool CanSession::open(const CanSettings &settings, QString *error)
{
    Q_UNUSED(error)
    if (m_threadRunning)
        return false;
    m_threadRunning = true;
    auto state = std::make_shared<CanTransmitState>();
    setTransmitState(state);
    m_pending = std::make_shared<std::atomic<int>>(0);

    auto *worker = new SessionWorker(m_factory);
    worker->setTransmitState(state);
    auto *thread = new QThread;
    m_worker = worker;
    worker->moveToThread(thread);

    connect(worker, &CanBackend::framesReceived, this, &CanBackend::framesReceived);
    connect(worker, &CanBackend::framesSent, this, &CanBackend::framesSent);
    connect(worker, &CanBackend::busStateChanged, this, &CanBackend::busStateChanged);
    connect(worker, &CanBackend::frameSendFailed, this, &CanBackend::frameSendFailed);
    connect(worker, &CanBackend::sendFailed, this, &CanBackend::sendFailed);
    connect(worker, &CanBackend::failed, this, &CanBackend::failed);
    connect(worker, &SessionWorker::ready, this,
            [this, state](bool success, const QString &message, const QString &description) {
                // A result that arrives after close was asked for belongs to no one.
                if (state->closing.load())
                    return;
                m_open = success;
                m_description = description;
                Q_EMIT opened(success, message);
            });

    if (QCoreApplication *app = QCoreApplication::instance()) {
        const QString name = QStringLiteral("%1/%2/%3").arg(
            settings.adapter, settings.device, QString::number(settings.channelIndex));
        connect(app, &QCoreApplication::aboutToQuit, thread, [thread, state, name] {
            state->closing.store(true);
            thread->quit();
            // Quit goes on without a session that hangs in its adapter; the log names it.
            if (!thread->wait(kQuitWaitMs))
                qCWarning(lcCan).noquote()
                    << tr("CAN 会话 %1 未能在 %2 毫秒内停止").arg(name, QString::number(kQuitWaitMs));
        });
    }

    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, &CanSession::onThreadFinished);
    connect(thread, &QThread::started, worker, [worker, settings, state] {
        if (state->closing.load())
            return;
        QString message;
        const bool ok = worker->open(settings, &message);
        Q_EMIT worker->ready(ok, message, worker->description());
    });
    thread->start(QThread::InheritPriority);
    return true;
}

void CanSession::close()
{
    m_open = false;
    // Once closing is set the thread may be ending, and the worker going with it on that
    // thread: a second close must not read the pointer meanwhile.
    if (transmitState()->closing.load())
        return;
    SessionWorker *worker = m_worker.data();
    if (!worker)
        return;
    transmitState()->closing.store(true);
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->close();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
}

bool CanSession::isOpen() const
{
    return m_open;
}

bool CanSession::send(const CanFrame &frame, QString *error)
{
    const std::shared_ptr<CanTransmitState> state = transmitState();
    const auto refuse = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (!m_open || state->closing.load())
        return refuse(tr("CAN 通道未打开"));
    const quint64 epoch = state->busOffEpoch.load();
    if (state->busOff.load())
        return refuse(canBusOffText());
    if (m_pending->load() >= kPendingLimit)
        return refuse(tr("CAN 发送队列已满"));
    // The worker lives until the thread finishes, which only a set `closing` brings about,
    // and `closing` is set on this thread only: checked above, it cannot be gone here.
    SessionWorker *worker = m_worker.data();
    if (!worker)
        return refuse(tr("CAN 通道未打开"));
    m_pending->fetch_add(1);
    const bool posted = QMetaObject::invokeMethod(
        worker,
        [worker, pending = m_pending, frame, state, epoch] {
            pending->fetch_sub(1);
            if (state->closing.load())
                return;
            // A bus-off since acceptance fails the frame even if the bus is back by now.
            if (state->busOff.load() || state->busOffEpoch.load() != epoch) {
                Q_EMIT worker->frameSendFailed(frame, canBusOffText());
                return;
            }
            QString message;
            if (!worker->send(frame, &message))
                Q_EMIT worker->frameSendFailed(frame, message);
        },
        Qt::QueuedConnection);
    if (!posted) {
        m_pending->fetch_sub(1);
        return refuse(tr("CAN 通道未打开"));
    }
    return true;
}

QString CanSession::description() const
{
    return m_description;
}

void CanSession::onThreadFinished()
{
    m_threadRunning = false;
    m_worker.clear();
    Q_EMIT closed();
}

} // namespace vtl

#include "cansession.moc"
