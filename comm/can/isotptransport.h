#pragma once

#include "core/can/canframe.h"
#include "core/can/isotppairmap.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTimer;

namespace vtl {

struct CanSettings;
struct IsoTpPdu;

enum class IsoTpTransferState { AwaitingFlowControl = 0, PeerWaiting = 1, SendingConsecutive = 2 };

// One transmission under way.
struct IsoTpTransfer
{
    CanFrame frame;
    std::optional<quint64> flowControlKey;
    IsoTpTransferState state = IsoTpTransferState::SendingConsecutive;
    int frameLength = 8;
    qint64 offset = 0;
    quint8 nextSequenceNumber = 1;
    quint16 segmentsSent = 0;
    int blockRemaining = 0;
    int waitCount = 0;
    int separationMs = 0;
    std::optional<qint64> lastSent;
    quint64 awaitedToken = 0;
    qint64 deadline = 0;
};

// One reception under way.
struct IsoTpReassembly
{
    QByteArray buffer;
    int totalLength = 0;
    int frameLength = 0;
    quint8 nextSequenceNumber = 1;
    quint16 segmentsReceived = 0;
    bool fd = false;
    bool replying = false;
    qint64 deadline = 0;
};

// ISO 15765-2 segmentation and reassembly over one CAN channel. It never talks to an adapter:
// the owning link hands it every received frame and every confirmation or refusal of the
// frames it gave to `sendFrame`. Everything runs on the link's thread; any call out may
// re-enter, reset or delete the transport.
class IsoTpTransport : public QObject
{
    Q_OBJECT

public:
    using SendFrame = std::function<bool(const CanFrame &, QString *)>;
    using Clock = std::function<qint64()>;

    IsoTpTransport(SendFrame sendFrame, Clock clock, QObject *parent = nullptr);

    bool configure(const CanSettings &settings, QString *error = nullptr);
    bool checkSend(const CanFrame &frame, QString *error = nullptr) const;
    bool send(const CanFrame &frame, QString *error = nullptr);
    std::optional<CanFrame> receiveFrame(const CanFrame &frame);
    void onFrameSent(const CanFrame &frame);
    bool onFrameFailed(const CanFrame &frame, const QString &message);
    void failPending(const QString &message);
    void reset();

    bool isChannelFrame(const CanFrame &frame) const;
    bool isChannelId(const CanFrame &frame) const;
    const IsoTpPairMap &pairMap() const { return m_rules; }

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
    bool sendSegment(quint64 key, QByteArray segment, bool first, QString *error);
    void sendNextConsecutiveFrame(quint64 key);
    void finishTransfer(quint64 key, const QString &message);
    void onFirstFrame(const CanFrame &frame, quint64 key, const IsoTpPdu &pdu);
    std::optional<CanFrame> onConsecutiveFrame(const CanFrame &frame, quint64 key,
                                               const IsoTpPdu &pdu);
    void sendFlowControl(const CanFrame &received, const CanId &replyId, quint8 status);
    void handleFlowControl(const CanId &id, const IsoTpPdu &pdu);
    bool handOver(const CanFrame &frame, QString *error);
    void scheduleDeadline(qint64 time);
    qint64 now() const { return m_clock(); }

    SendFrame m_sendFrame;
    Clock m_clock;
    QTimer *m_timer = nullptr;
    qint64 m_timerDue = 0;
    IsoTpPairMap m_rules;
    QString m_role;
    std::optional<quint8> m_padding;
    std::optional<quint8> m_localAddress;
    bool m_enabled = false;
    bool m_listenOnly = false;
    bool m_channelFd = false;
    int m_grantedStMinMs = 0;
    QHash<quint64, IsoTpReassembly> m_reassemblies;
    QHash<quint64, IsoTpTransfer> m_transfers;
    QHash<quint64, quint64> m_flowControlKeys;
    quint64 m_tokenCounter = 0;
    quint64 m_epoch = 0;
};

} // namespace vtl
