#pragma once

#include "core/common/datasource.h"
#include "core/common/message.h"
#include "core/parsing/modbusrequest.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace vtl {

class Link;
class ModbusMaster;

// The outcome of one request, handed to the sender's callback.
struct ModbusResult
{
    bool ok = false;
    Message message;      // the matched reply; empty without one
    DataSource source;
    QString error;
    bool timedOut = false; // ended by time-out or abort
    bool aborted = false;  // cancelled by abortAll (timedOut is set too)
    QPointer<ModbusMaster> master;
};

// Modbus traffic of one device endpoint of a link: one request on the wire at a time,
// a bounded queue in which commands go ahead of poll reads, a response time-out without
// retry, and holding-register bit writes done as a read followed by a write.
class ModbusMaster : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const ModbusResult &)>;

    static constexpr int kMaxQueue = 256;

    struct Pending
    {
        ModbusRequest request;
        QByteArray frame;
        QString frameMode;
        int timeoutMs = 1;
        bool poll = false;
        Callback callback;
        QString endpoint;
        std::optional<ModbusRequest> deferredBitWrite;
    };

    ModbusMaster(Link *link, const QString &endpoint);

    Link *link() const { return m_link; }
    QString endpoint() const { return m_endpoint; }

    // The framed bytes when sent or queued; empty when refused, and then the callback
    // is dropped uncalled.
    QByteArray send(const ModbusRequest &request, int timeoutMs, bool poll, Callback callback,
                    const QString &endpoint = QString());
    void abortAll();
    bool hasPendingWrites() const;
    // Nothing in flight, nothing queued and the send loop not running.
    bool isIdle() const;

Q_SIGNALS:
    void queueIdle();

private:
    QByteArray frameRequest(const ModbusRequest &request, const QString &mode) const;
    void sendNext();
    void startFlight(Pending &&entry);
    void armResponseTimer(int timeoutMs);
    void onReply(const vtl::Message &message, const vtl::DataSource &source);
    void continueBitWrite(const ModbusResult &readResult);
    void finish(ModbusResult result);
    void onTimeout();

    Link *m_link = nullptr;
    QString m_endpoint;
    QTimer m_responseTimer;
    QList<Pending> m_queue;
    std::optional<Pending> m_inFlight;
    bool m_sending = false;

    // Counts the requests put in flight, so that code that wrote a frame can tell
    // whether its request is still the one in flight once the write returns.
    quint64 m_flight = 0;
    // The in-flight request times out at m_deadline. The timer only restarts when it
    // would fire after that; firing early, it restarts for the rest.
    QDeadlineTimer m_deadline;
    QDeadlineTimer m_timerDue;
    // The deadline has passed once already: the event loop was given one more turn to read
    // what came in meanwhile (see onTimeout).
    bool m_deadlineSeen = false;
    // While send() writes a request that is not yet accepted, its callback stays in
    // send(); a result reached during that write waits here (see send()).
    quint64 m_heldFlight = 0;
    std::optional<ModbusResult> m_heldResult;
};

// "异常 02 非法数据地址" for a reply with an "error" field; empty without one.
QString modbusResultText(const Message &reply);

} // namespace vtl
