#pragma once

#include "core/can/canframe.h"

#include <QBitArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTimer;

namespace vtl {

struct CanSettings;
struct J1939IdParts;

enum class J1939TransferState { AwaitingCts = 0, Held = 1, Sending = 2, AwaitingEndOfMsgAck = 3 };

// One transmission under way.
struct J1939Transfer
{
    CanFrame message;
    quint32 pgn = 0;
    int packets = 0;
    int nextPacket = 1;
    int window = 0;
    int confirmed = 0;
    QBitArray confirmedBits;
    bool endAcknowledged = false;
    J1939TransferState state = J1939TransferState::AwaitingCts;
    quint64 awaitedToken = 0;
    qint64 deadline = 0;
    qint64 nextSendTime = 0;
};

// One reception under way, addressed to this node or watched.
struct J1939Reassembly
{
    quint32 pgn = 0;
    quint8 priority = 0;
    int size = 0;
    int packets = 0;
    int nextSequence = 1;
    int packetsPerCts = 1;
    int window = 0;
    int received = 0;
    QByteArray buffer;
    QBitArray receivedBits;
    qint64 deadline = 0;
};

// The J1939-21 transport protocol (BAM and RTS/CTS), also used for GB/T 27930, over one
// classic CAN channel. Like the ISO-TP transport it only sees frames through the owning
// link, and any call out may re-enter, reset or delete it.
class J1939Transport : public QObject
{
    Q_OBJECT

public:
    using SendFrame = std::function<bool(const CanFrame &, QString *)>;
    using ComposeId = std::function<quint32(quint8 priority, quint32 pgn, quint8 destination, quint8 source)>;
    using Clock = std::function<qint64()>;

    J1939Transport(SendFrame sendFrame, ComposeId composeId, Clock clock, QObject *parent = nullptr);

    void configure(const CanSettings &settings);
    bool checkSend(const CanFrame &frame, QString *error = nullptr) const;
    bool send(const CanFrame &frame, QString *error = nullptr);
    std::optional<CanFrame> receiveFrame(const CanFrame &frame);
    void onFrameSent(const CanFrame &frame);
    bool onFrameFailed(const CanFrame &frame, const QString &message);
    quint8 effectiveSource(quint32 id) const;
    void failPending(const QString &message);
    void reset();

    // The timer's work; public so that a driver with its own clock can run it when due.
    void onTimer();
    // The deadline the timer is armed for; none while it is idle.
    std::optional<qint64> pendingDeadline() const;
    int receptionsInProgress() const { return int(m_reassemblies.size()); }
    int transfersInProgress() const { return int(m_transfers.size()); }

Q_SIGNALS:
    void transmitFinished(const vtl::CanFrame &frame, const QString &error);
    void responseFailed(const QString &error);

private:
    bool addressedToUs(quint16 key) const;
    bool sendTracked(quint16 key, CanFrame frame, QString *error);
    void sendControl(const CanFrame &frame);
    void continueTransfer(quint16 key);
    void sendData(quint16 key);
    void finishTransfer(quint16 key, const QString &message, quint8 reason);
    void handleCts(quint16 key, const QByteArray &data, quint32 pgn);
    void handleConnectionManagement(const J1939IdParts &id, const QByteArray &data);
    void acceptAnnouncement(const J1939IdParts &id, const QByteArray &data, quint32 pgn, bool broadcast);
    void sendCts(quint16 key, quint32 pgn, int packets, int nextPacket);
    std::optional<CanFrame> receiveData(const CanFrame &frame, const J1939IdParts &id);
    void refreshDeadline(quint16 key);
    void dropReception(quint16 key, quint32 pgn);
    bool handOver(const CanFrame &frame, QString *error);
    void scheduleDeadline(qint64 time);
    qint64 now() const { return m_clock(); }

    SendFrame m_sendFrame;
    ComposeId m_composeId;
    Clock m_clock;
    QTimer *m_timer = nullptr;
    qint64 m_timerDue = 0;
    bool m_enabled = false;
    bool m_listenOnly = false;
    int m_packetIntervalMs = 50;
    std::optional<quint8> m_localAddress;
    QHash<quint16, J1939Reassembly> m_reassemblies;
    QHash<quint16, J1939Transfer> m_transfers;
    quint64 m_tokenCounter = 0;
    quint64 m_epoch = 0;
};

// The base of every frame the transport builds: priority 7, 8 bytes of 0xFF.
CanFrame j1939TpBaseFrame(quint32 pgn, quint8 source, quint8 destination);

} // namespace vtl
