#pragma once

#include "comm/can/canbackend.h"
#include "comm/can/cansettings.h"

#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace vtl {

class SessionWorker;

// Adapter name and error out-parameter in, a new unopened backend (or null) out.
using CanBackendFactory = std::function<CanBackend *(const QString &adapter, QString *error)>;

// The backend a CAN link holds: it runs the real adapter backend, made by the factory, on a
// thread of its own, forwards every call there as a queued invocation and re-emits the
// adapter's signals on its own thread. Opening is asynchronous: `open` starts the thread and
// `opened` tells the outcome; `close` starts the shutdown and `closed` follows.
class CanSession : public CanBackend
{
    Q_OBJECT
public:
    static constexpr int kPendingLimit = 4096;
    // How long application quit waits for a session thread before it goes on without it.
    static constexpr int kQuitWaitMs = 3000;

    explicit CanSession(CanBackendFactory factory);
    ~CanSession() override;

    bool open(const CanSettings &settings, QString *error) override;
    void close() override;
    bool isOpen() const override;
    bool send(const CanFrame &frame, QString *error) override;
    QString description() const override;

Q_SIGNALS:
    void opened(bool success, const QString &error);
    void closed();

private:
    void onThreadFinished();

    CanBackendFactory m_factory;
    std::shared_ptr<std::atomic<int>> m_pending;
    QPointer<SessionWorker> m_worker;
    // From open until the thread's finish reached this thread. The guarded pointers cannot
    // say it: the worker dies on the session thread before `closed` is due here.
    bool m_threadRunning = false;
    bool m_open = false;
    QString m_description;
};

} // namespace vtl
