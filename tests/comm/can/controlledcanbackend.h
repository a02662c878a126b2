#pragma once

// A CAN link over an adapter whose confirmations the test hands out one by one, and the
// threaded open the bus tests share.
#include "comm/can/canbackend.h"
#include "comm/can/canlink.h"
#include "comm/can/cansettings.h"
#include "core/can/canadaptercaps.h"

#include <QPointer>
#include <QSignalSpy>

namespace vtltest {

class ControlledBackend : public vtl::CanBackend
{
public:
    bool open(const vtl::CanSettings &, QString *) override
    {
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool send(const vtl::CanFrame &frame, QString *error) override
    {
        if (!refuseText.isEmpty()) {
            if (error)
                *error = refuseText;
            return false;
        }
        sent.append(frame);
        if (autoConfirm)
            confirm();
        return true;
    }
    QString description() const override { return QStringLiteral("controlled"); }

    // Confirms the oldest frame still waiting.
    void confirm()
    {
        const vtl::CanFrame frame = sent.takeFirst();
        confirmed.append(frame);
        Q_EMIT framesSent({frame});
    }
    void fail(const QString &message)
    {
        Q_EMIT frameSendFailed(sent.takeFirst(), message);
    }
    void receive(const QList<vtl::CanFrame> &frames) { Q_EMIT framesReceived(frames); }
    void setBusState(vtl::CanBusState state)
    {
        if (state == vtl::CanBusState::BusOff && !transmitState()->busOff.exchange(true))
            transmitState()->busOffEpoch.fetch_add(1);
        if (state != vtl::CanBusState::BusOff)
            transmitState()->busOff.store(false);
        Q_EMIT busStateChanged(state);
    }

    QList<vtl::CanFrame> sent;      // handed to the adapter, not yet confirmed
    QList<vtl::CanFrame> confirmed; // confirmed by `confirm`
    QString refuseText;             // refuse every send with this text
    bool autoConfirm = false;

private:
    bool m_open = false;
};

class ControlledLink : public vtl::CanLink
{
public:
    using vtl::CanLink::CanLink;

    // Opens synchronously over a new controlled backend.
    bool openWith(vtl::CanSettings settings, const QString &signalText, QString *error = nullptr,
                  const QString &filter = QString())
    {
        if (settings.adapter.isEmpty())
            settings.adapter = vtl::kAdapterVirtual;
        return openImpl(settings, QString(), signalText, filter, error, false);
    }
    ControlledBackend *backend() const { return m_backend; }

protected:
    vtl::CanBackend *createBackend(const QString &, QString *) override
    {
        m_backend = new ControlledBackend;
        return m_backend;
    }

private:
    QPointer<ControlledBackend> m_backend;
};

// Opens the link on its session thread and waits until it is connected.
inline bool openThreaded(vtl::CanLink &link, const vtl::CanSettings &settings,
                         const QString &signalText)
{
    QSignalSpy connected(&link, &vtl::Link::connectedChanged);
    QString error;
    if (!link.open(settings, QString(), signalText, QString(), &error)) {
        qWarning("open failed: %s", qPrintable(error));
        return false;
    }
    return connected.wait(5000) && link.isConnected();
}

} // namespace vtltest
