/*
 * Sends and receives ISO-TP messages over single CAN frames, splitting long payloads and joining
 * received segments. A send goes from checkSend to sendSegment; after that the adapter's
 * confirmation, the peer's flow control and the timer drive it on until transmitFinished is
 * emitted. Transfers and reassemblies are held per channel key, and one timer serves all their
 * deadlines. The link's send function and signal handlers may reset or delete this object, so code
 * that continues after such a call checks a guarded pointer and m_epoch first. Until configure has
 * succeeded for ISO-TP, nothing is sent or reassembled.
 */
#include "comm/can/isotptransport.h"

#include "comm/can/cansettings.h"
#include "comm/can/isotpframe.h"
#include "core/can/nodeaddress.h"
#include "core/common/errortext.h"

#include <QPointer>

namespace vtl {

namespace {

// How long a segment handed to the adapter may stay unconfirmed before its transfer fails.
constexpr qint64 kConfirmWaitMs = 1000;
constexpr qint64 kFlowControlWaitMs = 1000;
// The longest gap between received segments when this side answers with flow control;
// kPassiveGapMs applies when it just watches.
constexpr qint64 kReplyingGapMs = 1000;
constexpr qint64 kPassiveGapMs = 1500;
constexpr int kMaxTimerStepMs = 1500;
// The eleventh wait in a row ends the transfer; a continue status sets the count back to 0.
constexpr int kMaxWaits = 10;

CanId idOf(const CanFrame &frame)
{
    return CanId{frame.id, frame.extended};
}

} // namespace

IsoTpTransport::IsoTpTransport(SendFrame sendFrame, Clock clock, QObject *parent)
    : QObject(parent), m_sendFrame(std::move(sendFrame)), m_clock(std::move(clock)),
      m_deadline(this, [this] { onTimer(); })
{
}

// Running transfers are dropped without a signal, so call failPending first if their senders must
// hear of it. The transport is disabled before the checks, so a failed configuration leaves it
// off, and a transport other than ISO-TP succeeds with it off.
bool IsoTpTransport::configure(const CanSettings &settings, QString *error)
{
    reset();
    m_enabled = false;
    m_rules = IsoTpPairMap();
    if (settings.transport != QLatin1String("ISO-TP"))
        return true;
    QString message;
    const std::optional<IsoTpPairMap> rules = parseIsoTpPairs(settings.isoTpPairs, &message);
    if (!rules) {
        setError(error, message);
        return false;
    }
    const std::optional<quint8> address = parseLocalNodeAddress(settings.localAddress, &message);
    // A blank address is allowed and means no local address; text that does not parse is an error.
    if (!address && !settings.localAddress.trimmed().isEmpty()) {
        setError(error, message);
        return false;
    }
    message = checkIsoTpPairs(*rules, settings.isoTpRole, address, settings.listenOnly);
    if (!message.isEmpty()) {
        setError(error, message);
        return false;
    }
    m_rules = *rules;
    m_role = settings.isoTpRole;
    m_padding = isoTpPadding(settings.isoTpPadding);
    m_localAddress = address;
    m_listenOnly = settings.listenOnly;
    m_channelFd = settings.canFd;
    // STmin bytes above 127 no longer count milliseconds, hence the upper bound. This is the gap
    // granted to peers; our own sending follows the gap the peer asks for.
    m_grantedStMinMs = qBound(0, settings.tpIntervalMs.value_or(0), 127);
    m_enabled = true;
    return true;
}

bool IsoTpTransport::checkSend(const CanFrame &frame, QString *error) const
{
    const CanId id = idOf(frame);
    if (!m_enabled || frame.remote || frame.error || !m_rules.covers(id)) {
        setError(error, tr("ISO-TP 未配置报文 ID %1 的通道").arg(formatCanId(id)));
        return false;
    }
    if (frame.data.isEmpty()) {
        setError(error, tr("ISO-TP 报文载荷不能为空"));
        return false;
    }
    if (frame.data.size() > kIsoTpMaxPayload) {
        setError(error, tr("ISO-TP 报文最大支持 16384 字节"));
        return false;
    }
    if (m_listenOnly) {
        setError(error, tr("当前为只听模式，无法发送报文"));
        return false;
    }
    if (frame.fd && !m_channelFd) {
        setError(error, tr("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）"));
        return false;
    }
    // A single frame needs no flow control, so it may go to functional IDs and to IDs without a
    // pair.
    if (frame.data.size() <= (frame.fd ? 62 : 7))
        return true;
    if (m_rules.isFunctional(id)) {
        setError(error, tr("ISO-TP 功能寻址不支持发送多帧报文，请使用物理寻址 ID"));
        return false;
    }
    if (m_rules.flowControlId(id))
        return true;
    setError(error, tr("ISO-TP 多帧发送需要为 ID %1 配置配对的流控响应 ID").arg(formatCanId(id)));
    return false;
}

// A true result means that the first segment was accepted, not that the message arrived; the
// outcome follows in transmitFinished. A false result is reported through the error alone, without
// the signal, as long as the transfer was still waiting on that first segment.
bool IsoTpTransport::send(const CanFrame &frame, QString *error)
{
    if (!checkSend(frame, error))
        return false;
    const CanId id = idOf(frame);
    const quint64 key = m_rules.channelKey(id);
    IsoTpTransfer transfer;
    transfer.frame = frame;
    transfer.state = IsoTpTransferState::SendingConsecutive;
    transfer.frameLength = frame.fd ? 64 : 8;
    QByteArray first = isoTpSingleFrame(frame.data, frame.fd);
    if (first.isEmpty()) {
        // The ID exists, because checkSend refuses a payload of this length without one.
        transfer.flowControlKey = m_rules.channelKey(*m_rules.flowControlId(id));
        first = isoTpFirstFrame(frame.data, transfer.frameLength);
        transfer.state = IsoTpTransferState::AwaitingFlowControl;
        // Payload bytes already inside the first frame: for a classic frame 6 with the short
        // header, or 2 from 4096 bytes on. It must match what isoTpFirstFrame writes, or bytes
        // would be lost or repeated.
        transfer.offset = transfer.frameLength - (frame.data.size() >= 4096 ? 6 : 2);
    } else {
        // With nothing left to send, the first confirmation completes the transfer.
        transfer.offset = frame.data.size();
    }
    // Two transfers waiting on the same flow control channel could not tell whose answer arrived,
    // so that is refused as well as a second transfer on the same channel.
    if (m_transfers.contains(key)
        || (transfer.flowControlKey && m_flowControlKeys.contains(*transfer.flowControlKey))) {
        setError(error, tr("此 ISO-TP 通道已有正在发送的报文"));
        return false;
    }
    if (transfer.flowControlKey) {
        m_flowControlKeys.insert(*transfer.flowControlKey, key);
        // While this transfer runs, receiveFrame ignores segments on its channel, so a half-built
        // message there could not be completed.
        m_reassemblies.remove(key);
    }
    // sendSegment looks the transfer up by key, so it has to be stored first.
    m_transfers.insert(key, transfer);
    return sendSegment(key, first, true, error);
}

// Pads one segment, hands it to the link and arms the confirmation timeout. A failure of the first
// segment goes back through the return value; a later one ends the transfer with transmitFinished.
bool IsoTpTransport::sendSegment(quint64 key, QByteArray segment, bool first, QString *error)
{
    auto it = m_transfers.find(key);
    if (it == m_transfers.end())
        return false;
    padIsoTpFrame(segment, it->frame.fd, m_padding);
    CanFrame out;
    out.id = it->frame.id;
    out.extended = it->frame.extended;
    out.fd = it->frame.fd;
    out.brs = it->frame.fd && it->frame.brs;
    out.initialStateMapped = it->frame.initialStateMapped;
    out.data = segment;
    out.isoTp = true;
    out.transferId = ++m_tokenCounter;
    // Recorded first: the confirmation may arrive before sendFrame returns.
    it->awaitedToken = out.transferId;
    ++it->segmentsSent;
    it->deadline = now() + kConfirmWaitMs;
    scheduleDeadline(it->deadline);

    const QPointer<IsoTpTransport> self(this);
    const quint64 epoch = m_epoch;
    QString message;
    if (handOver(out, &message))
        return true;
    if (message.isEmpty())
        message = tr("ISO-TP 数据包发送失败");
    setError(error, message);
    // The link may have deleted or reset this object during the call, so members are off limits
    // until this check has passed.
    if (!self || m_epoch != epoch)
        return false;
    it = m_transfers.find(key);
    // The transfer may also have ended or moved on during the call, for instance through
    // onFrameFailed; it must not be finished twice.
    if (it == m_transfers.end() || it->awaitedToken != out.transferId)
        return false;
    if (first) {
        if (it->flowControlKey)
            m_flowControlKeys.remove(*it->flowControlKey);
        m_transfers.erase(it);
        return false;
    }
    finishTransfer(key, message);
    return false;
}

// Takes the adapter's confirmation and sets the next deadline. Stale confirmations, whose token is
// no longer awaited, are ignored.
void IsoTpTransport::onFrameSent(const CanFrame &frame)
{
    if (frame.transferId == 0)
        return;
    const quint64 key = m_rules.channelKey(idOf(frame));
    auto it = m_transfers.find(key);
    if (it == m_transfers.end() || it->awaitedToken != frame.transferId)
        return;
    it->awaitedToken = 0;
    if (it->offset == it->frame.data.size()) {
        finishTransfer(key, QString());
        return;
    }
    const qint64 t = now();
    // The first frame is left out, so the separation time applies between consecutive frames and
    // not before the first of them.
    if (it->segmentsSent > 1)
        it->lastSent = t;
    // Flow control can come in before the confirmation, in which case sending is already allowed.
    // With a separation of 20, a consecutive frame confirmed at 1000 puts the next one at 1020.
    if (it->state == IsoTpTransferState::SendingConsecutive) {
        qint64 due = t;
        if (it->lastSent)
            due = qMax(due, *it->lastSent + it->separationMs);
        it->deadline = due;
    } else {
        it->deadline = t + kFlowControlWaitMs;
    }
    scheduleDeadline(it->deadline);
}

// Returns true when the failure belonged to a live transfer and was reported here, false when the
// caller still has to deal with it.
bool IsoTpTransport::onFrameFailed(const CanFrame &frame, const QString &message)
{
    if (frame.transferId == 0)
        return false;
    const quint64 key = m_rules.channelKey(idOf(frame));
    const auto it = m_transfers.constFind(key);
    if (it == m_transfers.constEnd() || it->awaitedToken != frame.transferId)
        return false;
    finishTransfer(key, message.isEmpty() ? tr("ISO-TP 数据包发送失败") : message);
    return true;
}

void IsoTpTransport::sendNextConsecutiveFrame(quint64 key)
{
    auto it = m_transfers.find(key);
    if (it == m_transfers.end())
        return;
    const qint64 remaining = it->frame.data.size() - it->offset;
    // One byte goes to the header, so a classic frame carries 7 bytes and a CAN FD frame up to 63.
    const int chunkLength = int(qMin<qint64>(it->frameLength - 1, remaining));
    const QByteArray segment =
        isoTpConsecutiveFrame(it->nextSequenceNumber, it->frame.data.mid(it->offset, chunkLength));
    it->offset += chunkLength;
    it->nextSequenceNumber = quint8((it->nextSequenceNumber + 1) & 0x0F);
    // A block size of 0 means no limit, so the count never starts. With 2, the second frame
    // switches to waiting, unless it was the last. This happens before sending, as the peer's
    // answer may overtake the confirmation.
    if (it->blockRemaining > 0) {
        --it->blockRemaining;
        if (it->blockRemaining == 0 && it->offset < it->frame.data.size())
            it->state = IsoTpTransferState::AwaitingFlowControl;
    }
    // Has to come last, because it may end the transfer and leave the iterator dangling. The error
    // needs no target, as failures here go out by signal.
    sendSegment(key, segment, false, nullptr);
}

void IsoTpTransport::finishTransfer(quint64 key, const QString &message)
{
    const auto it = m_transfers.constFind(key);
    if (it == m_transfers.constEnd())
        return;
    CanFrame frame = it->frame;
    if (message.isEmpty()) {
        frame.transportFrames = it->segmentsSent;
        frame.isoTp = true;
    }
    if (it->flowControlKey)
        m_flowControlKeys.remove(*it->flowControlKey);
    // Removed before the signal, so that a handler can start the next message on this channel at
    // once.
    m_transfers.erase(it);
    Q_EMIT transmitFinished(frame, message);
}

// Returns a complete message when this frame finishes one, otherwise nothing. Frames with a
// transportFrames count are assembled messages already and are not processed again.
std::optional<CanFrame> IsoTpTransport::receiveFrame(const CanFrame &frame)
{
    if (frame.transportFrames != 0 || !m_enabled || frame.remote || frame.error)
        return std::nullopt;
    const CanId id = idOf(frame);
    if (!m_rules.covers(id))
        return std::nullopt;
    const std::optional<IsoTpPdu> pdu = classifyIsoTpFrame(frame);
    if (!pdu)
        return std::nullopt;
    const quint64 key = m_rules.channelKey(id);
    if (pdu->kind == IsoTpPduKind::SingleFrame) {
        // A new message on the channel replaces one that was still incomplete.
        m_reassemblies.remove(key);
        CanFrame out = frame;
        out.data = pdu->payload;
        out.transportFrames = 1;
        out.transferId = 0;
        out.isoTp = true;
        return out;
    }
    // Functional addressing is limited to single frames, as on the sending side.
    if (m_rules.isFunctional(id))
        return std::nullopt;
    if (pdu->kind == IsoTpPduKind::FlowControl) {
        handleFlowControl(id, *pdu);
        return std::nullopt;
    }
    const auto transfer = m_transfers.constFind(key);
    if (transfer != m_transfers.constEnd() && transfer->flowControlKey)
        return std::nullopt; // our own segments seen again while the channel is sending
    if (pdu->kind == IsoTpPduKind::ConsecutiveFrame)
        return onConsecutiveFrame(frame, key, *pdu);
    onFirstFrame(frame, key, *pdu);
    return std::nullopt;
}

void IsoTpTransport::onFirstFrame(const CanFrame &frame, quint64 key, const IsoTpPdu &pdu)
{
    std::optional<CanId> replyId;
    // Without a reply ID the message is still assembled, but only by watching; listen-only mode
    // always ends up there.
    if (!m_listenOnly)
        replyId = m_rules.flowControlReplyId(idOf(frame), m_role, m_localAddress);
    if (pdu.kind == IsoTpPduKind::FirstFrameTooLong) {
        m_reassemblies.remove(key);
        if (replyId)
            sendFlowControl(frame, *replyId, 2);
        return;
    }
    IsoTpReassembly reassembly;
    reassembly.buffer = pdu.payload;
    reassembly.totalLength = int(pdu.totalLength);
    reassembly.frameLength = int(frame.data.size());
    reassembly.segmentsReceived = 1;
    reassembly.fd = frame.fd;
    reassembly.replying = replyId.has_value();
    reassembly.deadline = now() + (reassembly.replying ? kReplyingGapMs : kPassiveGapMs);
    // Replaces an unfinished message on the same channel. It is stored before the flow control
    // goes out, since the peer's next segment may arrive during that call.
    m_reassemblies.insert(key, reassembly);
    scheduleDeadline(reassembly.deadline);
    if (replyId)
        sendFlowControl(frame, *replyId, 0);
}

std::optional<CanFrame> IsoTpTransport::onConsecutiveFrame(const CanFrame &frame, quint64 key,
                                                           const IsoTpPdu &pdu)
{
    auto it = m_reassemblies.find(key);
    if (it == m_reassemblies.end())
        return std::nullopt;
    const qint64 t = now();
    const int missing = it->totalLength - int(it->buffer.size());
    const int length = int(frame.data.size());
    // A late, misnumbered or wrongly sized segment discards the whole message, as a gap cannot be
    // filled later. A frame shorter than the first one is accepted only if it completes the
    // message.
    if (it->deadline <= t || pdu.sequenceNumber != it->nextSequenceNumber || frame.fd != it->fd
        || pdu.payload.isEmpty() || length > it->frameLength
        || (length < it->frameLength && pdu.payload.size() < missing)) {
        m_reassemblies.erase(it);
        return std::nullopt;
    }
    // Cuts the padding: a message of 10 bytes has 6 from a classic first frame, so 4 of the next 7
    // are taken.
    it->buffer.append(pdu.payload.constData(), qMin<qsizetype>(pdu.payload.size(), missing));
    ++it->segmentsReceived;
    it->nextSequenceNumber = quint8((it->nextSequenceNumber + 1) & 0x0F);
    if (it->buffer.size() >= it->totalLength) {
        CanFrame out = frame;
        out.data = it->buffer;
        out.transportFrames = it->segmentsReceived;
        out.transferId = 0;
        out.isoTp = true;
        m_reassemblies.erase(it);
        return out;
    }
    it->deadline = t + (it->replying ? kReplyingGapMs : kPassiveGapMs);
    scheduleDeadline(it->deadline);
    return std::nullopt;
}

void IsoTpTransport::sendFlowControl(const CanFrame &received, const CanId &replyId, quint8 status)
{
    // Block size 0 lets the peer send all the rest without asking again. The separation time
    // matters only when the status is 0, continue.
    QByteArray bytes = isoTpFlowControlFrame(status, 0, status == 0 ? quint8(m_grantedStMinMs) : 0);
    CanFrame out;
    out.id = replyId.id;
    out.extended = replyId.extended;
    // The reply uses CAN FD only if the peer did and this channel was opened for it.
    out.fd = received.fd && m_channelFd;
    out.brs = out.fd && received.brs;
    padIsoTpFrame(bytes, out.fd, m_padding);
    out.data = bytes;
    out.isoTp = true;
    const QPointer<IsoTpTransport> self(this);
    const quint64 epoch = m_epoch;
    QString message;
    if (!handOver(out, &message) && self && m_epoch == epoch)
        Q_EMIT responseFailed(message);
}

void IsoTpTransport::handleFlowControl(const CanId &id, const IsoTpPdu &pdu)
{
    const qint64 t = now();
    // A watched sender that gets flow control goes on; give its receiver more time.
    if (const std::optional<CanId> dataId = m_rules.dataIdForFlowControl(id)) {
        auto watched = m_reassemblies.find(m_rules.channelKey(*dataId));
        if (watched != m_reassemblies.end() && !watched->replying && watched->deadline > t) {
            watched->deadline = t + kPassiveGapMs;
            scheduleDeadline(watched->deadline);
        }
    }
    const auto owner = m_flowControlKeys.constFind(m_rules.channelKey(id));
    if (owner == m_flowControlKeys.constEnd())
        return;
    const quint64 key = owner.value();
    auto it = m_transfers.find(key);
    if (it == m_transfers.end())
        return;
    // An overflow ends the transfer in whatever state it is, even while segments are being sent.
    if (pdu.flowStatus == 2) {
        finishTransfer(key, tr("ISO-TP 对端接收缓冲区溢出 (FC.OVFLW)"));
        return;
    }
    // No answer is expected in the middle of a block, so a repeated flow control must not restart
    // the count.
    if (it->state == IsoTpTransferState::SendingConsecutive)
        return;
    // The deadline may have passed before the timer got to run.
    if (t >= it->deadline) {
        finishTransfer(key, tr("等待 ISO-TP 对端流控超时"));
        return;
    }
    if (pdu.flowStatus == 1) {
        ++it->waitCount;
        if (it->waitCount > kMaxWaits) {
            finishTransfer(key, tr("ISO-TP 对端连续等待流控超过上限 (FC.WT)"));
            return;
        }
        it->state = IsoTpTransferState::PeerWaiting;
        it->deadline = t + kFlowControlWaitMs;
        scheduleDeadline(it->deadline);
        return;
    }
    it->waitCount = 0;
    it->state = IsoTpTransferState::SendingConsecutive;
    it->blockRemaining = pdu.blockSize;
    it->separationMs = isoTpStMinMillis(pdu.stMin);
    if (it->awaitedToken != 0)
        return; // the confirmation schedules the next frame
    // With the last frame sent at 1000 and a separation of 20, flow control at 1005 waits until
    // 1020, while at 1050 the next frame is due at once.
    qint64 due = t;
    if (it->lastSent)
        due = qMax(due, *it->lastSent + it->separationMs);
    it->deadline = due;
    scheduleDeadline(due);
}

// Drops overdue reassemblies silently, then moves each overdue transfer on or fails it. Deadlines
// still ahead are scheduled again, because the timer was stopped on entry.
void IsoTpTransport::onTimer()
{
    m_deadline.stop();
    const qint64 t = now();
    for (auto it = m_reassemblies.begin(); it != m_reassemblies.end();) {
        if (it->deadline <= t) {
            it = m_reassemblies.erase(it);
        } else {
            scheduleDeadline(it->deadline);
            ++it;
        }
    }
    const QPointer<IsoTpTransport> self(this);
    const quint64 epoch = m_epoch;
    // Works on a copy of the keys, since finishing or sending can change m_transfers; keys that
    // have vanished are skipped.
    const QList<quint64> keys = m_transfers.keys();
    for (const quint64 key : keys) {
        if (!self || m_epoch != epoch)
            return;
        const auto it = m_transfers.constFind(key);
        if (it == m_transfers.constEnd())
            continue;
        if (it->deadline > t) {
            scheduleDeadline(it->deadline);
        } else if (it->awaitedToken != 0) {
            // An unconfirmed segment is a timeout in either state, so this is tested before the
            // state.
            finishTransfer(key, tr("等待 CAN 适配器确认 ISO-TP 数据包超时"));
        } else if (it->state == IsoTpTransferState::SendingConsecutive) {
            sendNextConsecutiveFrame(key);
        } else {
            finishTransfer(key, tr("等待 ISO-TP 对端流控超时"));
        }
    }
}

bool IsoTpTransport::handOver(const CanFrame &frame, QString *error)
{
    // Through a copy: the link may delete this transport, and the function with it, before
    // the call returns.
    const SendFrame send = m_sendFrame;
    return send(frame, error);
}

void IsoTpTransport::scheduleDeadline(qint64 time)
{
    m_deadline.schedule(time, now(), qint64(kMaxTimerStepMs));
}

// Ends all transfers with one message, for example when the link goes down. They are taken out
// first because reset would discard them unreported, and handlers then find the channels free. The
// loop stops once a handler resets or deletes this object.
void IsoTpTransport::failPending(const QString &message)
{
    const QHash<quint64, IsoTpTransfer> taken = std::exchange(m_transfers, {});
    reset();
    const QPointer<IsoTpTransport> self(this);
    const quint64 epoch = m_epoch;
    for (const IsoTpTransfer &transfer : taken) {
        Q_EMIT transmitFinished(transfer.frame, message);
        if (!self || m_epoch != epoch)
            return;
    }
}

void IsoTpTransport::reset()
{
    // Tells functions still running further up the call stack that their iterators and keys are
    // outdated.
    ++m_epoch;
    m_deadline.stop();
    m_reassemblies.clear();
    m_transfers.clear();
    m_flowControlKeys.clear();
}

bool IsoTpTransport::isChannelFrame(const CanFrame &frame) const
{
    // Assembled messages carry a frame count and so do not qualify, although their ID does.
    return frame.transportFrames == 0 && isChannelId(frame);
}

bool IsoTpTransport::isChannelId(const CanFrame &frame) const
{
    return m_enabled && !frame.remote && !frame.error && m_rules.covers(idOf(frame));
}

} // namespace vtl
