#include "comm/can/j1939transport.h"

#include "comm/can/cansettings.h"
#include "core/can/j1939.h"
#include "core/can/nodeaddress.h"
#include "core/common/errortext.h"

#include <QPointer>
#include <limits>

namespace vtl {

namespace {

constexpr quint32 kPgnConnectionManagement = 0xEC00;
constexpr quint32 kPgnDataTransfer = 0xEB00;
constexpr quint8 kRts = 0x10;
constexpr quint8 kCts = 0x11;
constexpr quint8 kEndOfMsgAck = 0x13;
constexpr quint8 kBam = 0x20;
constexpr quint8 kAbort = 0xFF;
constexpr quint8 kGlobal = 0xFF;
constexpr quint8 kNullAddress = 0xFE;
// Abort reasons as J1939-21 defines them; peers log and act on these.
constexpr quint8 kAbortTimeout = 3;
constexpr quint8 kAbortCtsDuringTransfer = 4;
constexpr quint8 kAbortBadSequence = 7;
constexpr quint8 kAbortDuplicateSequence = 8;
constexpr quint8 kAbortTooLarge = 9;
// A CTS asking for a packet that does not exist has no reason of its own.
constexpr quint8 kAbortBadCtsRequest = kAbortCtsDuringTransfer;
constexpr int kMaxSize = 1785;
constexpr qint64 kTrackedWaitMs = 1250;
constexpr qint64 kHoldWaitMs = 1050;
constexpr qint64 kAddressedGapMs = 750;
constexpr qint64 kWatchedGapMs = 1500;

quint8 sourceOf(quint16 key)
{
    return quint8(key >> 8);
}

quint8 destinationOf(quint16 key)
{
    return quint8(key);
}

quint16 transferKey(quint8 source, quint8 destination)
{
    return quint16((quint16(source) << 8) | destination);
}

uchar byteAt(const QByteArray &data, int i)
{
    return uchar(data.at(i));
}

// A TP.CM frame: control byte, bytes 1-4, the message's PGN in bytes 5-7.
CanFrame connectionFrame(quint8 source, quint8 destination, quint8 control, int b1, int b2, int b3,
                         quint32 pgn)
{
    CanFrame frame = j1939TpBaseFrame(kPgnConnectionManagement, source, destination);
    uchar *d = reinterpret_cast<uchar *>(frame.data.data());
    d[0] = control;
    if (b1 >= 0)
        d[1] = uchar(b1);
    if (b2 >= 0)
        d[2] = uchar(b2);
    if (b3 >= 0)
        d[3] = uchar(b3);
    j1939WritePgn(d + 5, pgn);
    return frame;
}

CanFrame sizedFrame(quint8 source, quint8 destination, quint8 control, int size, int packets,
                    quint32 pgn)
{
    return connectionFrame(source, destination, control, size & 0xFF, (size >> 8) & 0xFF, packets, pgn);
}

} // namespace

CanFrame j1939TpBaseFrame(quint32 pgn, quint8 source, quint8 destination)
{
    CanFrame frame;
    frame.id = j1939ComposeId(7, pgn, destination, source);
    frame.extended = true;
    frame.data = QByteArray(8, char(0xFF));
    return frame;
}

J1939Transport::J1939Transport(SendFrame sendFrame, ComposeId composeId, Clock clock, QObject *parent)
    : QObject(parent), m_sendFrame(std::move(sendFrame)), m_composeId(std::move(composeId)),
      m_clock(std::move(clock)), m_deadline(this, [this] { onTimer(); })
{
    if (!m_composeId)
        m_composeId = j1939ComposeId;
}

void J1939Transport::configure(const CanSettings &settings)
{
    reset();
    m_enabled = settings.transport == QLatin1String("J1939")
                || settings.transport == QLatin1String("GB/T 27930");
    m_listenOnly = settings.listenOnly;
    m_packetIntervalMs = qBound(0, settings.effectiveTpIntervalMs(), 200);
    m_localAddress = parseLocalNodeAddress(settings.localAddress);
}

quint8 J1939Transport::effectiveSource(quint32 id) const
{
    const quint8 source = quint8(id);
    if (source == kNullAddress && m_localAddress)
        return *m_localAddress;
    return source;
}

bool J1939Transport::addressedToUs(quint16 key) const
{
    const quint8 source = sourceOf(key);
    const quint8 destination = destinationOf(key);
    return !m_listenOnly && m_localAddress && destination == *m_localAddress && source != destination
           && source < kNullAddress;
}

bool J1939Transport::checkSend(const CanFrame &frame, QString *error) const
{
    if (!m_enabled) {
        setError(error, tr("经典 CAN 单帧最多 8 字节；请勾选 CAN FD 或在 CAN 卡片中启用 J1939 / GB/T 27930 多帧传输"));
        return false;
    }
    if (!frame.extended || frame.id > 0x1FFFFFFFu) {
        setError(error, tr("J1939 / GB/T 27930 多帧报文必须使用 29 位扩展帧 ID"));
        return false;
    }
    if (frame.data.size() > kMaxSize) {
        setError(error, tr("J1939 / GB/T 27930 多帧报文最大支持 1785 字节"));
        return false;
    }
    if (m_listenOnly) {
        setError(error, tr("当前为只听模式，无法发送多帧报文"));
        return false;
    }
    if (frame.fd || frame.remote || frame.error || frame.data.size() < 9) {
        setError(error, tr("多帧传输需要至少 9 字节的经典 CAN 数据报文"));
        return false;
    }
    const quint8 source = effectiveSource(frame.id);
    if (source == kNullAddress || source == kGlobal) {
        setError(error, tr("多帧发送需要有效的源地址（00–FD），源地址 FE 可使用配置的本地节点地址"));
        return false;
    }
    return true;
}

bool J1939Transport::send(const CanFrame &frame, QString *error)
{
    if (!checkSend(frame, error))
        return false;
    const J1939IdParts parts = j1939DecomposeId(frame.id);
    const quint8 source = effectiveSource(frame.id);
    const quint8 destination = parts.da;
    const quint16 key = transferKey(source, destination);
    if (m_transfers.contains(key)) {
        setError(error, tr("此源地址和目的地址之间已有正在发送的多帧报文"));
        return false;
    }
    J1939Transfer transfer;
    transfer.message = frame;
    transfer.pgn = parts.pgn;
    transfer.packets = int((frame.data.size() + 6) / 7);
    transfer.confirmedBits = QBitArray(transfer.packets + 1);
    if (destination == kGlobal) {
        transfer.state = J1939TransferState::Sending;
        transfer.window = transfer.packets;
    }
    m_transfers.insert(key, transfer);
    const CanFrame announcement =
        sizedFrame(source, destination, destination == kGlobal ? kBam : kRts, int(frame.data.size()),
                   transfer.packets, transfer.pgn);

    const QPointer<J1939Transport> self(this);
    const quint64 epoch = m_epoch;
    QString message;
    if (sendTracked(key, announcement, &message))
        return true;
    if (message.isEmpty())
        message = tr("多帧数据包发送失败");
    setError(error, message);
    if (self && m_epoch == epoch)
        m_transfers.remove(key);
    return false;
}

bool J1939Transport::sendTracked(quint16 key, CanFrame frame, QString *error)
{
    const auto it = m_transfers.find(key);
    if (it == m_transfers.end())
        return false;
    frame.transferId = ++m_tokenCounter;
    frame.initialStateMapped = it->message.initialStateMapped;
    // Recorded first: the confirmation may arrive before sendFrame returns.
    it->awaitedToken = frame.transferId;
    it->deadline = now() + kTrackedWaitMs;
    scheduleDeadline(it->deadline);
    return handOver(frame, error);
}

void J1939Transport::sendControl(const CanFrame &frame)
{
    const QPointer<J1939Transport> self(this);
    const quint64 epoch = m_epoch;
    QString message;
    if (!handOver(frame, &message) && self && m_epoch == epoch)
        Q_EMIT responseFailed(message);
}

void J1939Transport::onFrameSent(const CanFrame &frame)
{
    if (frame.transferId == 0)
        return;
    const J1939IdParts parts = j1939DecomposeId(frame.id);
    const quint16 key = transferKey(parts.sa, parts.da);
    const auto it = m_transfers.find(key);
    if (it == m_transfers.end() || it->awaitedToken != frame.transferId)
        return;
    it->awaitedToken = 0;
    if (parts.pgn == kPgnDataTransfer && !frame.data.isEmpty()) {
        const int n = byteAt(frame.data, 0);
        if (n >= 1 && n <= it->packets && !it->confirmedBits.testBit(n)) {
            it->confirmedBits.setBit(n);
            ++it->confirmed;
        }
        it->nextSendTime = now() + m_packetIntervalMs;
    } else if (parts.da == kGlobal) {
        it->nextSendTime = now() + m_packetIntervalMs;
    }
    continueTransfer(key);
}

bool J1939Transport::onFrameFailed(const CanFrame &frame, const QString &message)
{
    if (frame.transferId == 0)
        return false;
    const J1939IdParts parts = j1939DecomposeId(frame.id);
    const quint16 key = transferKey(parts.sa, parts.da);
    const auto it = m_transfers.constFind(key);
    if (it == m_transfers.constEnd() || it->awaitedToken != frame.transferId)
        return false;
    finishTransfer(key, message.isEmpty() ? tr("多帧数据包发送失败") : message, 0);
    return true;
}

void J1939Transport::continueTransfer(quint16 key)
{
    const auto it = m_transfers.find(key);
    if (it == m_transfers.end() || it->awaitedToken != 0)
        return;
    const bool allConfirmed = it->confirmed == it->packets;
    if (allConfirmed && (destinationOf(key) == kGlobal || it->endAcknowledged)) {
        finishTransfer(key, QString(), 0);
        return;
    }
    if (it->state == J1939TransferState::Held)
        return;
    if (it->state == J1939TransferState::Sending && it->window == 0)
        it->state = allConfirmed ? J1939TransferState::AwaitingEndOfMsgAck : J1939TransferState::AwaitingCts;
    const qint64 t = now();
    it->deadline = it->state == J1939TransferState::Sending ? qMax(t, it->nextSendTime) : t + kTrackedWaitMs;
    scheduleDeadline(it->deadline);
}

void J1939Transport::sendData(quint16 key)
{
    auto it = m_transfers.find(key);
    if (it == m_transfers.end())
        return;
    const int n = it->nextPacket;
    ++it->nextPacket;
    --it->window;
    CanFrame frame = j1939TpBaseFrame(kPgnDataTransfer, sourceOf(key), destinationOf(key));
    frame.data[0] = char(n);
    const QByteArray chunk = it->message.data.mid((n - 1) * 7, 7);
    frame.data.replace(1, int(chunk.size()), chunk);

    const QPointer<J1939Transport> self(this);
    const quint64 epoch = m_epoch;
    const quint64 token = m_tokenCounter + 1; // the one sendTracked gives this packet
    QString message;
    if (sendTracked(key, frame, &message) || !self || m_epoch != epoch)
        return;
    it = m_transfers.find(key);
    // Only this packet's transfer: the refusal may already have ended it, and a new one
    // may have started on the key meanwhile.
    if (it == m_transfers.end() || it->awaitedToken != token)
        return;
    finishTransfer(key, message.isEmpty() ? tr("多帧数据包发送失败") : message, 0);
}

void J1939Transport::finishTransfer(quint16 key, const QString &message, quint8 reason)
{
    const auto it = m_transfers.constFind(key);
    if (it == m_transfers.constEnd())
        return;
    CanFrame frame = it->message;
    const quint32 pgn = it->pgn;
    if (message.isEmpty())
        frame.transportFrames = quint16(it->packets);
    m_transfers.erase(it);
    const QPointer<J1939Transport> self(this);
    const quint64 epoch = m_epoch;
    if (reason != 0 && destinationOf(key) != kGlobal) {
        sendControl(connectionFrame(sourceOf(key), destinationOf(key), kAbort, reason, -1, -1, pgn));
        if (!self || m_epoch != epoch)
            return;
    }
    Q_EMIT transmitFinished(frame, message);
}

void J1939Transport::handleCts(quint16 key, const QByteArray &data, quint32 pgn)
{
    const auto it = m_transfers.find(key);
    if (it == m_transfers.end() || it->pgn != pgn || destinationOf(key) == kGlobal)
        return;
    // Packets of the last window are still going out: the receiver broke the session.
    if (it->state == J1939TransferState::Sending && it->window > 0) {
        finishTransfer(key, tr("数据传输过程中收到对端 CTS"), kAbortCtsDuringTransfer);
        return;
    }
    const int allowed = byteAt(data, 1);
    const int next = byteAt(data, 2);
    if (allowed == 0) {
        it->state = J1939TransferState::Held;
        it->deadline = now() + kHoldWaitMs;
        scheduleDeadline(it->deadline);
        return;
    }
    if (next == 0 || next > it->packets) {
        finishTransfer(key, tr("对端 CTS 请求的多帧包序号无效：%1").arg(next), kAbortBadCtsRequest);
        return;
    }
    it->state = J1939TransferState::Sending;
    it->nextPacket = next;
    it->window = qMin(it->packets - next + 1, allowed);
    continueTransfer(key);
}

std::optional<CanFrame> J1939Transport::receiveFrame(const CanFrame &frame)
{
    if (!m_enabled || !frame.extended || frame.fd || frame.remote || frame.error
        || frame.transportFrames != 0 || frame.data.size() != 8) {
        return std::nullopt;
    }
    const J1939IdParts parts = j1939DecomposeId(frame.id);
    if (parts.pgn == kPgnDataTransfer)
        return receiveData(frame, parts);
    if (parts.pgn == kPgnConnectionManagement)
        handleConnectionManagement(parts, frame.data);
    return std::nullopt;
}

void J1939Transport::handleConnectionManagement(const J1939IdParts &id, const QByteArray &data)
{
    const quint8 control = byteAt(data, 0);
    const quint32 pgn = j1939ReadPgn(reinterpret_cast<const uchar *>(data.constData()) + 5);
    const quint16 reverseKey = transferKey(id.da, id.sa);
    const quint16 forwardKey = transferKey(id.sa, id.da);
    switch (control) {
    case kRts:
        if (id.da != kGlobal)
            acceptAnnouncement(id, data, pgn, false);
        return;
    case kBam:
        if (id.da == kGlobal)
            acceptAnnouncement(id, data, pgn, true);
        return;
    case kCts: {
        const bool ownCts = !m_listenOnly && m_localAddress && id.sa == *m_localAddress
                            && id.da != id.sa && id.da <= 0xFD;
        const auto watched = m_reassemblies.find(reverseKey);
        if (!ownCts && watched != m_reassemblies.end() && id.sa != kGlobal && watched->pgn == pgn) {
            if (now() < watched->deadline) {
                const int allowed = byteAt(data, 1);
                const int next = byteAt(data, 2);
                if (allowed != 0 && next != 0 && next <= watched->packets)
                    watched->nextSequence = next; // the sender repeats from there
                refreshDeadline(reverseKey);
            } else {
                m_reassemblies.erase(watched);
            }
        }
        handleCts(reverseKey, data, pgn);
        return;
    }
    case kEndOfMsgAck: {
        dropReception(reverseKey, pgn);
        const auto it = m_transfers.find(reverseKey);
        if (it == m_transfers.end() || it->pgn != pgn || id.sa == kGlobal)
            return;
        const int size = byteAt(data, 1) | (byteAt(data, 2) << 8);
        const bool lastInFlight =
            it->awaitedToken != 0 && it->window == 0 && it->confirmed + 1 == it->packets;
        if (size == it->message.data.size() && byteAt(data, 3) == it->packets
            && (it->confirmed == it->packets || lastInFlight)) {
            it->endAcknowledged = true;
            continueTransfer(reverseKey);
        }
        return;
    }
    case kAbort: {
        dropReception(forwardKey, pgn);
        dropReception(reverseKey, pgn);
        const QPointer<J1939Transport> self(this);
        const quint64 epoch = m_epoch;
        for (const quint16 key : {forwardKey, reverseKey}) {
            const auto it = m_transfers.constFind(key);
            if (it == m_transfers.constEnd() || destinationOf(key) == kGlobal || it->pgn != pgn)
                continue;
            finishTransfer(key, tr("TP 连接中止（原因 %1）").arg(byteAt(data, 1)), 0);
            if (!self || m_epoch != epoch)
                return;
        }
        return;
    }
    default:
        return;
    }
}

void J1939Transport::acceptAnnouncement(const J1939IdParts &id, const QByteArray &data, quint32 pgn,
                                        bool broadcast)
{
    const quint16 key = transferKey(id.sa, id.da);
    if (!broadcast) {
        const auto own = m_transfers.constFind(key);
        if (own != m_transfers.constEnd() && own->pgn == pgn)
            return; // our own announcement seen again
    }
    const int size = byteAt(data, 1) | (byteAt(data, 2) << 8);
    const int packets = byteAt(data, 3);
    const bool replying = !broadcast && addressedToUs(key);
    if (pgn > 0x3FFFF || size < 9 || size > kMaxSize || packets != (size + 6) / 7) {
        m_reassemblies.remove(key);
        const quint8 reason = size > kMaxSize ? kAbortTooLarge : kAbortTimeout;
        if (replying)
            sendControl(connectionFrame(id.da, id.sa, kAbort, reason, -1, -1, pgn));
        return;
    }
    J1939Reassembly reassembly;
    reassembly.pgn = pgn;
    reassembly.priority = id.priority;
    reassembly.size = size;
    reassembly.packets = packets;
    reassembly.packetsPerCts = qMax(1, int(byteAt(data, 4)));
    reassembly.window = qMin(reassembly.packetsPerCts, packets);
    reassembly.buffer = QByteArray(packets * 7, char(0xFF));
    reassembly.receivedBits = QBitArray(packets + 1);
    const int window = reassembly.window;
    m_reassemblies.insert(key, reassembly);
    refreshDeadline(key);
    if (replying)
        sendCts(key, pgn, window, 1);
}

void J1939Transport::sendCts(quint16 key, quint32 pgn, int packets, int nextPacket)
{
    sendControl(connectionFrame(destinationOf(key), sourceOf(key), kCts, packets, nextPacket, -1, pgn));
}

std::optional<CanFrame> J1939Transport::receiveData(const CanFrame &frame, const J1939IdParts &id)
{
    const quint16 key = transferKey(id.sa, id.da);
    const auto it = m_reassemblies.find(key);
    if (it == m_reassemblies.end())
        return std::nullopt;
    const bool replying = addressedToUs(key);
    const int n = byteAt(frame.data, 0);
    const qint64 t = now();
    const bool inTime = t < it->deadline;
    if (!inTime || n < 1 || n > it->packets || n != it->nextSequence) {
        const quint32 pgn = it->pgn;
        const bool repeated = n >= 1 && n < it->nextSequence;
        const quint8 reason =
            !inTime ? kAbortTimeout : repeated ? kAbortDuplicateSequence : kAbortBadSequence;
        m_reassemblies.erase(it);
        if (replying)
            sendControl(connectionFrame(id.da, id.sa, kAbort, reason, -1, -1, pgn));
        return std::nullopt;
    }
    it->buffer.replace((n - 1) * 7, 7, frame.data.constData() + 1, 7);
    if (!it->receivedBits.testBit(n)) {
        it->receivedBits.setBit(n);
        ++it->received;
    }
    it->nextSequence = n + 1;
    if (it->received == it->packets) {
        CanFrame message;
        message.id = m_composeId(it->priority, it->pgn, id.da, id.sa);
        message.extended = true;
        message.data = it->buffer.left(it->size);
        message.transportFrames = quint16(it->packets);
        message.timestampMs = frame.timestampMs;
        message.monotonicMs = frame.monotonicMs;
        const CanFrame ack = sizedFrame(id.da, id.sa, kEndOfMsgAck, it->size, it->packets, it->pgn);
        m_reassemblies.erase(it);
        if (replying)
            sendControl(ack);
        return message;
    }
    refreshDeadline(key);
    if (replying) {
        const auto again = m_reassemblies.find(key);
        if (again != m_reassemblies.end() && --again->window == 0) {
            again->window = qMin(again->packets - n, again->packetsPerCts);
            sendCts(key, again->pgn, again->window, n + 1);
        }
    }
    return std::nullopt;
}

void J1939Transport::refreshDeadline(quint16 key)
{
    const auto it = m_reassemblies.find(key);
    if (it == m_reassemblies.end())
        return;
    it->deadline = now() + (addressedToUs(key) ? kAddressedGapMs : kWatchedGapMs);
    scheduleDeadline(it->deadline);
}

void J1939Transport::dropReception(quint16 key, quint32 pgn)
{
    const auto it = m_reassemblies.constFind(key);
    if (it != m_reassemblies.constEnd() && it->pgn == pgn)
        m_reassemblies.erase(it);
}

void J1939Transport::onTimer()
{
    m_deadline.stop();
    const qint64 t = now();
    const QPointer<J1939Transport> self(this);
    const quint64 epoch = m_epoch;
    const QList<quint16> receptions = m_reassemblies.keys();
    for (const quint16 key : receptions) {
        if (!self || m_epoch != epoch)
            return;
        const auto it = m_reassemblies.constFind(key);
        if (it == m_reassemblies.constEnd())
            continue;
        if (it->deadline > t) {
            scheduleDeadline(it->deadline);
            continue;
        }
        const quint32 pgn = it->pgn;
        m_reassemblies.erase(it);
        if (addressedToUs(key))
            sendControl(connectionFrame(destinationOf(key), sourceOf(key), kAbort, kAbortTimeout, -1, -1, pgn));
    }
    const QList<quint16> transfers = m_transfers.keys();
    for (const quint16 key : transfers) {
        if (!self || m_epoch != epoch)
            return;
        const auto it = m_transfers.constFind(key);
        if (it == m_transfers.constEnd())
            continue;
        if (it->deadline > t) {
            scheduleDeadline(it->deadline);
        } else if (it->awaitedToken != 0) {
            finishTransfer(key, tr("等待 CAN 适配器确认多帧数据包超时"), kAbortTimeout);
        } else if (it->state == J1939TransferState::Sending) {
            sendData(key);
        } else if (it->state == J1939TransferState::AwaitingEndOfMsgAck) {
            finishTransfer(key, tr("等待 EndOfMsgACK 应答超时"), kAbortTimeout);
        } else {
            finishTransfer(key, tr("等待对端 CTS 流控超时"), kAbortTimeout);
        }
    }
}

bool J1939Transport::handOver(const CanFrame &frame, QString *error)
{
    // Through a copy: the link may delete this transport, and the function with it, before
    // the call returns.
    const SendFrame send = m_sendFrame;
    return send(frame, error);
}

void J1939Transport::scheduleDeadline(qint64 time)
{
    m_deadline.schedule(time, now(), qint64(std::numeric_limits<int>::max()));
}

void J1939Transport::failPending(const QString &message)
{
    const QHash<quint16, J1939Transfer> taken = std::exchange(m_transfers, {});
    reset();
    const QPointer<J1939Transport> self(this);
    const quint64 epoch = m_epoch;
    for (const J1939Transfer &transfer : taken) {
        Q_EMIT transmitFinished(transfer.message, message);
        if (!self || m_epoch != epoch)
            return;
    }
}

void J1939Transport::reset()
{
    ++m_epoch;
    m_deadline.stop();
    m_reassemblies.clear();
    m_transfers.clear();
}

} // namespace vtl
