#pragma once

#include "core/can/canframe.h"

#include <QList>
#include <QLoggingCategory>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

namespace vtl {

struct CanSettings;

enum class CanBusState {
    Normal = 0,
    ErrorWarning = 1,
    ErrorPassive = 2,
    BusOff = 3,
};

// Shared by every layer of one open channel (link, session, worker, adapter backend and its
// polling thread); the only state they all touch, hence atomics and no lock.
struct CanTransmitState
{
    std::atomic<bool> closing{false};    // set once when the channel closes, never reset
    std::atomic<bool> busOff{false};     // the adapter is bus off and has not left it
    std::atomic<quint64> busOffEpoch{0}; // entries into bus-off since this state was made
};

// One channel of one CAN adapter. Everything after `open` arrives as signals: an accepted
// frame ends in a `framesSent` holding it or a `frameSendFailed` naming it (unless the
// channel closes first); a refused frame (send returned false) is never named again.
class CanBackend : public QObject
{
    Q_OBJECT
public:
    CanBackend();
    ~CanBackend() override;

    virtual bool open(const CanSettings &settings, QString *error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool send(const CanFrame &frame, QString *error) = 0;
    virtual QString description() const = 0;

    const std::shared_ptr<CanTransmitState> &transmitState() const { return m_transmitState; }
    void setTransmitState(std::shared_ptr<CanTransmitState> state);

Q_SIGNALS:
    void framesReceived(const QList<vtl::CanFrame> &frames);
    void framesSent(const QList<vtl::CanFrame> &frames);
    void busStateChanged(vtl::CanBusState state);
    void frameSendFailed(const vtl::CanFrame &frame, const QString &message);
    void sendFailed(const QString &message);
    void failed(const QString &message);

private:
    std::shared_ptr<CanTransmitState> m_transmitState;
};

// Diagnostics of the CAN layers ("vtl.can"): shutdown delays and the like.
Q_DECLARE_LOGGING_CATEGORY(lcCan)

// "CAN 总线关闭，未发送报文", translated: every frame refused or failed because the bus is off.
QString canBusOffText();

} // namespace vtl

Q_DECLARE_METATYPE(vtl::CanBusState)
