/*
 * Sends a command and reports, as a notification, whether the device on each target link accepted
 * it, refused it or stayed silent. A wait is registered per target before the command is
 * dispatched, and incoming bytes or CAN frames are then judged by the wait's rule. A timer that
 * isn't running marks a dispatch still in progress: the receive handlers then only record an
 * outcome, and sendAndWaitForReply acts on it afterwards. Each wait ends by being removed from
 * m_replies, with or without a notification.
 */
#include "runtime/replywaiter.h"

#include "comm/can/canlink.h"
#include "core/can/canframe.h"
#include "core/can/cansignalset.h"
#include "core/command/encodedcommand.h"
#include "core/common/datasource.h"
#include "runtime/commhub.h"

#include <QTimer>

namespace vtl {

namespace {

// A blank device name counts as the loopback bus too.
bool isLoopbackVirtualBus(const CanLink &link)
{
    const CanSettings &settings = link.settings();
    if (settings.adapter != QStringLiteral("虚拟 CAN"))
        return false;
    const QString bus = settings.device.trimmed();
    return bus.isEmpty() || bus.compare(QLatin1String("loopback"), Qt::CaseInsensitive) == 0;
}

bool usesJ1939Transport(const CanLink &link)
{
    const QString transport = link.settings().transport;
    return transport == QLatin1String("J1939") || transport == QLatin1String("GB/T 27930");
}

} // namespace

ReplyWaiter::ReplyWaiter(CommHub *hub, CommandDispatcher *dispatcher, QObject *parent)
    : QObject(parent),
      m_hub(hub),
      m_dispatcher(dispatcher)
{
    connect(hub, &CommHub::wireReceived, this, &ReplyWaiter::onWireReceived);
    connect(hub, &CommHub::linksChanged, this, &ReplyWaiter::pruneReplies);
}

ReplyWaiter::~ReplyWaiter() = default;

// On a CAN link, or one whose subchannels are separate devices, each subchannel can have its own
// wait. On other links the subchannel is left empty, so the whole link shares one.
ReplyKey ReplyWaiter::replyKey(const SendTarget &target) const
{
    const Link *link = target.link.data();
    const bool devices = link && (link->isCanLink() || link->subchannelsAreDevices());
    return ReplyKey{link, devices ? target.subchannel : QString()};
}

// Drops, without notifying, the waits whose link is gone or whose target is no longer valid. Keys
// are collected first because dropReply erases from the container being walked.
void ReplyWaiter::pruneReplies()
{
    const QList<Link *> connected = m_hub ? m_hub->connectedLinks(QString()) : QList<Link *>();
    QList<ReplyKey> stale;
    for (auto it = m_replies.cbegin(); it != m_replies.cend(); ++it) {
        Link *link = it->target.link.data();
        if (!link || !it->target.isValid() || !connected.contains(link))
            stale.append(it.key());
    }
    for (const ReplyKey &key : std::as_const(stale))
        dropReply(key);
}

// One busy target refuses the whole send, before anything is registered. Pruning comes first so
// that a wait on a vanished link can't block a new command.
bool ReplyWaiter::beginReplyWait(const SendTargets &targets)
{
    pruneReplies();
    for (const SendTarget &target : targets.links) {
        if (m_replies.contains(replyKey(target))) {
            Q_EMIT notificationRequested(tr("提示"), tr("正在等待设备回复，请稍候"),
                                         QStringLiteral("警告"), 2000);
            return false;
        }
    }
    return true;
}

// The id the request itself goes out with, against which onCanReply judges a reply when the rule
// names no id. A message name found in the link's signal set wins; otherwise the text is parsed as
// an id.
std::optional<CanId> ReplyWaiter::expectedCanId(const EncodedCommand &command,
                                                const SendTarget &target) const
{
    if (command.kind == EncodedCommand::CanFrame)
        return CanId{command.canFrame.id, command.canFrame.extended};
    if (command.kind != EncodedCommand::CanMessage)
        return std::nullopt;
    if (const auto *can = qobject_cast<const CanLink *>(target.link.data())) {
        if (const auto set = can->signalSet()) {
            if (const auto message = set->findMessage(command.can.message))
                return message->requestedId;
        }
    }
    if (const auto id = parseCanId(command.can.message))
        return *id;
    return std::nullopt;
}

bool ReplyWaiter::sendAndWaitForReply(const EncodedCommand &command, const SendTargets &targets,
                                      const ReplyRule &rule)
{
    if (!beginReplyWait(targets))
        return false;
    QList<QPair<ReplyKey, QTimer *>> made;
    for (const SendTarget &target : targets.links) {
        const ReplyKey key = replyKey(target);
        // Two targets of one command can share a key, such as two subchannels of a link that isn't
        // split into devices; the first one's wait serves both.
        if (m_replies.contains(key))
            continue;
        PendingReply entry;
        entry.target = target;
        entry.encoding = command.encoding;
        entry.rule = rule;
        entry.expectedCanId = expectedCanId(command, target);
        entry.timer = new QTimer(this);
        entry.timer->setSingleShot(true);
        entry.timer->setTimerType(Qt::PreciseTimer);
        QTimer *timer = entry.timer;
        // The timer is captured along with the key so that onReplyTimeout can tell this wait from
        // a later one under the same key.
        connect(timer, &QTimer::timeout, this, [this, key, timer] { onReplyTimeout(key, timer); });
        m_replies.insert(key, entry);
        made.append({key, timer});
    }

    // Code run by the dispatch, or by a receiver of finishReply's notification, may delete this
    // object; no member may be touched after that.
    const QPointer<ReplyWaiter> self(this);
    const bool ok = m_dispatcher && m_dispatcher->dispatch(command, targets, nullptr);
    if (!self)
        return ok;
    // Waits are looked up again by key and timer, since the dispatch may have let them be dropped
    // or replaced.
    for (const auto &pair : std::as_const(made)) {
        const auto it = m_replies.find(pair.first);
        if (it == m_replies.end() || it->timer != pair.second)
            continue;
        if (ok && it->target.isValid()) {
            // The time limit starts counting only now, so a slow dispatch doesn't use it up. An
            // outcome recorded during the dispatch is announced at once instead.
            if (it->outcome == ReplyRule::NoDecision) {
                const int timeout = it->responsePending ? qMax(it->rule.timeoutMs, ResponsePendingMs)
                                                        : it->rule.timeoutMs;
                it->timer->start(timeout);
            } else {
                finishReply(pair.first);
                if (!self)
                    return ok;
            }
        } else {
            dropReply(pair.first);
        }
    }
    return ok;
}

// Falls back to the link-wide wait when the subchannel has none of its own. The pointer is good
// only until m_replies changes.
PendingReply *ReplyWaiter::findReply(const Link *link, const QString &subchannel)
{
    auto it = m_replies.find(ReplyKey{link, subchannel});
    if (it == m_replies.end() && !subchannel.isEmpty())
        it = m_replies.find(ReplyKey{link, QString()});
    return it == m_replies.end() ? nullptr : &it.value();
}

void ReplyWaiter::onWireReceived(const QByteArray &bytes, const DataSource &source)
{
    if (m_replies.isEmpty() || bytes.isEmpty() || !m_hub)
        return;
    Link *link = m_hub->linkForSource(source);
    if (!link)
        return;
    PendingReply *entry = findReply(link, source.subchannel);
    if (!entry || entry->rule.isCan || !entry->target.isValid()
        || entry->outcome != ReplyRule::NoDecision)
        return;
    // Bytes are gathered over calls because a reply may arrive in pieces; past MaxBuffer only the
    // newest KeptBuffer bytes stay.
    entry->buffer.append(bytes);
    if (entry->buffer.size() > MaxBuffer)
        entry->buffer = entry->buffer.right(KeptBuffer);
    // The command's own encoding applies only if it is set and the link parses by line.
    const QString encoding = !entry->encoding.isEmpty() && link->parseMode() == QLatin1String("line")
        ? entry->encoding
        : source.encoding;
    entry->outcome = entry->rule.matchText(entry->buffer, encoding);
    if (entry->outcome != ReplyRule::NoDecision && entry->timer->isActive())
        finishReply(replyKey(entry->target));
}

void ReplyWaiter::onCanReply(const CanFrame &frame, const DataSource &source)
{
    if (m_replies.isEmpty() || frame.remote || frame.error || !m_hub)
        return;
    auto *link = qobject_cast<CanLink *>(m_hub->linkForSource(source));
    // Single segments of a transport transfer are passed over, so the rule sees the reassembled
    // data.
    if (!link || link->isTransportSegment(frame))
        return;
    const auto it = m_replies.find(ReplyKey{link, source.subchannel});
    if (it == m_replies.end())
        return;
    PendingReply &entry = it.value();
    if (!entry.rule.isCan || !entry.target.isValid() || entry.outcome != ReplyRule::NoDecision)
        return;

    const CanId received{frame.id, frame.extended};
    if (entry.rule.hasCanId) {
        const CanId wanted{entry.rule.canId, entry.rule.canIdExtended};
        // The mask keeps the low 26 of the 29 id bits, leaving out the three priority bits:
        // 0x18FF1234 and 0x1CFF1234 both become 0xFF1234 and match.
        bool match = received == wanted;
        // A reassembled J1939 transfer may carry another priority than the rule names.
        if (!match && frame.transportFrames != 0 && usesJ1939Transport(*link) && received.extended
            && wanted.extended)
            match = (received.id & 0x3FFFFFF) == (wanted.id & 0x3FFFFFF);
        if (!match)
            return;
    } else if (entry.expectedCanId) {
        // `second` tells whether the link could decide the match at all, `first` is its verdict.
        // Without a verdict, any id but a loopback echo goes on to the rule.
        const QPair<bool, bool> isoTp = link->isoTpResponseMatch(*entry.expectedCanId, received);
        if (isoTp.second) {
            if (!isoTp.first)
                return;
        } else if (isLoopbackVirtualBus(*link) && received == *entry.expectedCanId) {
            return; // the request's own frame, echoed by the loopback bus
        }
    }

    bool pending = false;
    const int outcome = entry.rule.matchBytes(frame.data, &pending);
    // The device has asked for more time: the outcome stays open for a later frame and the timer
    // restarts with the longer limit. During a dispatch only the flag is kept, and
    // sendAndWaitForReply picks the limit from it.
    if (pending) {
        entry.responsePending = true;
        if (entry.timer->isActive())
            entry.timer->start(qMax(entry.rule.timeoutMs, ResponsePendingMs));
        return;
    }
    entry.outcome = outcome;
    if (outcome != ReplyRule::NoDecision && entry.timer->isActive())
        finishReply(it.key());
}

void ReplyWaiter::finishReply(const ReplyKey &key)
{
    const auto it = m_replies.constFind(key);
    if (it == m_replies.constEnd())
        return;
    const bool success = it->outcome == ReplyRule::Success;
    // Copied out before dropReply destroys the entry and its rule.
    QString message = success ? it->rule.successMessage : it->rule.failureMessage;
    if (message.isEmpty())
        message = success ? tr("设置成功") : tr("设置失败");
    // Removed before the signal, so a receiver can send to the same target again without being
    // told to wait.
    dropReply(key);
    Q_EMIT notificationRequested(tr("提示"), message,
                                 success ? QStringLiteral("成功") : QStringLiteral("错误"), 2000);
}

// Ends all waits silently, taking the first entry anew each round because dropReply erases it.
void ReplyWaiter::cancelAll()
{
    while (!m_replies.isEmpty())
        dropReply(m_replies.constBegin().key());
}

// `key` may refer to the key inside the entry itself, as it does from cancelAll, so it must not be
// read after the erase.
void ReplyWaiter::dropReply(const ReplyKey &key)
{
    const auto it = m_replies.find(key);
    if (it == m_replies.end())
        return;
    if (it->timer) {
        it->timer->stop();
        // Deleted later rather than at once, because onReplyTimeout gets here from within this
        // timer's own signal.
        it->timer->deleteLater();
    }
    m_replies.erase(it);
}

void ReplyWaiter::onReplyTimeout(const ReplyKey &key, QTimer *timer)
{
    const auto it = m_replies.constFind(key);
    if (it == m_replies.constEnd() || it->timer != timer)
        return;
    // Read before the entry goes; a target that is no longer valid times out without a
    // notification.
    const bool current = it->target.isValid();
    dropReply(key);
    if (current)
        Q_EMIT notificationRequested(tr("提示"), tr("设备无响应"), QStringLiteral("警告"), 2000);
}

} // namespace vtl
