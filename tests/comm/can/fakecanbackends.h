/*
 * Steers a CAN backend through the settings and frames it is given, and counts its life cycle in a
 * `GateControl` shared by `shared_ptr`. The control outlives the backend, so a test can still read
 * the counters after the session has destroyed it. The helpers at the end build settings and
 * numbered frames.
 */
#pragma once

// A scripted adapter backend for the session tests: it can hold the session thread inside
// a send (so that frames pile up before the thread takes them) and reports where it died.
#include "comm/can/canbackend.h"
#include "comm/can/cansession.h"
#include "comm/can/cansettings.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <cstring>
#include <memory>

namespace vtltest {

struct GateControl
{
    // A frame with this identifier blocks its send until `gate` is released.
    static constexpr quint32 kBlockingId = 0x7FF;
    // Released when a send reaches the gate. A test acquires it first, queues its frames while the
    // thread is held, then releases `gate`.
    QSemaphore entered;
    QSemaphore gate;
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> destroyedOffMainThread{0};
    std::atomic<int> closedByDestruction{0};
    std::atomic<int> destructorSleepMs{0};
    // Released as the destructor's last step, so whoever acquires it sees that backend's counters
    // complete.
    QSemaphore destructorDone;
};

class GateBackend : public vtl::CanBackend
{
public:
    explicit GateBackend(std::shared_ptr<GateControl> control)
        : m_control(std::move(control))
    {
        m_control->created.fetch_add(1);
    }

    ~GateBackend() override
    {
        // Still open here means that nobody called `close` before the deletion.
        if (m_open)
            m_control->closedByDestruction.fetch_add(1);
        if (const int ms = m_control->destructorSleepMs.load())
            QThread::msleep(ms);
        if (QThread::currentThread() != m_mainThread)
            m_control->destroyedOffMainThread.fetch_add(1);
        m_control->destroyed.fetch_add(1);
        m_control->destructorDone.release();
    }

    bool open(const vtl::CanSettings &settings, QString *error) override
    {
        if (settings.device == QLatin1String("fail")) {
            if (error)
                *error = QStringLiteral("no such adapter");
            return false;
        }
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool send(const vtl::CanFrame &frame, QString *error) override
    {
        // Checked before the refusal below, so a remote frame with this identifier first waits at
        // the gate and is then refused.
        if (frame.id == GateControl::kBlockingId) {
            m_control->entered.release();
            m_control->gate.acquire();
        }
        if (frame.remote) {
            if (error)
                *error = QStringLiteral("refused by adapter");
            return false;
        }
        // The confirmation goes out before `send` returns, so handlers connected directly run
        // inside the call.
        Q_EMIT framesSent({frame});
        return true;
    }
    QString description() const override { return QStringLiteral("gate"); }

private:
    std::shared_ptr<GateControl> m_control;
    // Taken at construction, so the application object must exist before the first backend.
    QThread *const m_mainThread = QCoreApplication::instance()->thread();
    bool m_open = false;
};

inline vtl::CanBackendFactory gateFactory(const std::shared_ptr<GateControl> &control)
{
    // The captured copy of the pointer keeps the control alive as long as the factory exists.
    return [control](const QString &, QString *) -> vtl::CanBackend * {
        return new GateBackend(control);
    };
}

inline vtl::CanSettings canSettings(const QString &adapter, const QString &device = QString())
{
    vtl::CanSettings settings;
    settings.adapter = adapter;
    settings.device = device;
    return settings;
}

inline vtl::CanFrame canFrame(quint32 id, quint32 counter = 0, quint64 txSequence = 0)
{
    vtl::CanFrame frame;
    frame.id = id;
    // Copies the counter's four bytes in host order; `frameCounter` reads them back the same way.
    frame.data = QByteArray(reinterpret_cast<const char *>(&counter), sizeof counter);
    frame.txSequence = txSequence;
    return frame;
}

inline quint32 frameCounter(const vtl::CanFrame &frame)
{
    quint32 counter = 0;
    // Data of another size yields 0, which looks the same as a real counter of 0.
    if (frame.data.size() == sizeof counter)
        memcpy(&counter, frame.data.constData(), sizeof counter);
    return counter;
}

} // namespace vtltest
