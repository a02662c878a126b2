#pragma once

#include "core/can/canid.h"
#include "core/command/replyrule.h"
#include "runtime/commanddispatcher.h"
#include "runtime/sendtarget.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QTimer;

namespace vtl {

class CommHub;
class Link;
struct CanFrame;
struct DataSource;
struct EncodedCommand;

// A link, with the device sub-channel where sub-channels are devices or the link is CAN.
struct ReplyKey
{
    const Link *link = nullptr;
    QString endpoint;

    bool operator==(const ReplyKey &other) const
    {
        return link == other.link && endpoint == other.endpoint;
    }
};

inline size_t qHash(const ReplyKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.link, key.endpoint);
}

struct PendingReply
{
    SendTarget target;
    QString encoding;
    ReplyRule rule;
    QByteArray buffer;
    int outcome = ReplyRule::NoDecision;
    QTimer *timer = nullptr;
    std::optional<CanId> expectedCanId; // the id the request itself went out with
    bool responsePending = false;       // a UDS response-pending answer was seen
};

// Watches what comes back after a command that waits for a device reply, one wait per
// link (and device sub-channel), and reports success, failure or silence once.
// GUI thread only.
class ReplyWaiter : public QObject
{
    Q_OBJECT
public:
    // A UDS response-pending answer keeps the wait alive at least this long.
    static constexpr int ResponsePendingMs = 5000;
    static constexpr qsizetype MaxBuffer = 65536;
    static constexpr qsizetype KeptBuffer = 32768;

    ReplyWaiter(CommHub *hub, CommandDispatcher *dispatcher, QObject *parent = nullptr);
    ~ReplyWaiter() override;

    ReplyKey replyKey(const SendTarget &target) const;
    // False, with a notification, while a wait runs for one of the link targets.
    bool beginReplyWait(const SendTargets &targets);
    bool sendAndWaitForReply(const EncodedCommand &command, const SendTargets &targets,
                             const ReplyRule &rule);
    int waitCount() const { return int(m_replies.size()); }

    void onWireReceived(const QByteArray &bytes, const vtl::DataSource &source);
    // Called for every decoded CAN frame after it reached widgets and data points.
    void onCanReply(const vtl::CanFrame &frame, const vtl::DataSource &source);
    // Drops, silently, waits of links that went away, reconnected or disconnected.
    void pruneReplies();
    // Drops every wait without a message (the page stops or is reset).
    void cancelAll();

Q_SIGNALS:
    void notificationRequested(const QString &title, const QString &content, const QString &type,
                               int durationMs);

private:
    void finishReply(const ReplyKey &key);
    void dropReply(const ReplyKey &key);
    void onReplyTimeout(const ReplyKey &key, QTimer *timer);
    std::optional<CanId> expectedCanId(const EncodedCommand &command, const SendTarget &target) const;
    PendingReply *findReply(const Link *link, const QString &subchannel);

    QPointer<CommHub> m_hub;
    QPointer<CommandDispatcher> m_dispatcher;
    QHash<ReplyKey, PendingReply> m_replies;
};

} // namespace vtl
