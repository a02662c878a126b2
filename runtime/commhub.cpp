/*
 * Keeps the registered links and local Modbus slaves as guarded pointers and turns their signals
 * into hub signals that name their source. A link is wired up once by relay; a slave gets a source
 * with its own token when added, and its table messages go out under it as received data. Queries
 * walk the lists in registration order and skip null entries, since an object can die before its
 * entry is pruned. Receivers run while the hub is emitting and may remove links or slaves, which
 * is why pointers are rechecked and some walks use copies.
 */
#include "runtime/commhub.h"

#include "comm/can/canlink.h"
#include "comm/link/link.h"
#include "comm/link/virtualserialpair.h"
#include "comm/modbus/modbusregisterimage.h"
#include "comm/modbus/modbusslave.h"
#include "core/can/canchanneltarget.h"
#include "core/common/sequence.h"

#include <QUuid>

namespace vtl {

namespace {

const QString kAllCards = QStringLiteral("@all");

// The match is exact: "@all" means every card, while "@ALL" would be taken as an ordinary card id.
bool anyCard(const QString &cardId)
{
    return cardId.isEmpty() || cardId == kAllCards;
}

} // namespace

CommHub::CommHub(QObject *parent)
    : QObject(parent)
    , m_defaultParser(QStringLiteral("line"))
    , m_serialPair(new VirtualSerialPair(this))
{
}

CommHub::~CommHub() = default;

// ---- link registry ----

void CommHub::addLink(Link *link, const QString &cardId)
{
    if (!link)
        return;
    // A second registration would connect the signals again and relay every message twice. It is
    // ignored entirely, even when it brings another card id.
    for (const QPointer<Link> &entry : std::as_const(m_linkList)) {
        if (entry.data() == link)
            return;
    }
    // Set before the link is wired and announced, so receivers of linksChanged already see the
    // right card.
    if (!cardId.isEmpty())
        link->setCardId(cardId);
    m_linkList.append(link);
    relay(link);
    Q_EMIT linksChanged();
}

void CommHub::relay(Link *link)
{
    // Tokens of 0 come from emitters that did not name a peer; receivers get the link's
    // default peer instead, so every relayed source names its origin.
    const QPointer<Link> guard(link);
    // A source with token 7 passes unchanged; one with token 0 is replaced by the link's default
    // peer. If the link is gone, the source stays as it came.
    const auto withOrigin = [guard](const DataSource &source) {
        if (source.token != 0 || !guard)
            return source;
        return guard->sourceFor(nullptr);
    };

    connect(link, &Link::streamClosed, this,
            [this, guard](const DataSource &source) { Q_EMIT streamClosed(source, guard.data()); });
    // These three are forwarded signal to signal, with the source exactly as the link gave it.
    connect(link, &Link::wireReceived, this, &CommHub::wireReceived);
    connect(link, &Link::unitReceived, this, &CommHub::unitReceived);
    connect(link, &Link::frameRejected, this, &CommHub::frameRejected);
    connect(link, &Link::messageReceived, this,
            [this, withOrigin](const Message &message, const DataSource &source) {
                Q_EMIT messageReceived(message, withOrigin(source));
            });
    connect(link, &Link::rawReceived, this,
            [this, withOrigin](const QByteArray &bytes, const DataSource &source) {
                Q_EMIT rawReceived(bytes, withOrigin(source));
            });
    connect(link, &Link::bytesSent, this,
            [this, withOrigin](const QByteArray &bytes, const DataSource &source) {
                Q_EMIT bytesSent(bytes, withOrigin(source));
            });
    // Errors, warnings and infos carry only an endpoint name, so the link has to turn it into a
    // source; once the link is gone, the text is dropped.
    connect(link, &Link::errorOccurred, this, [this, guard](const QString &message, const QString &endpoint) {
        if (guard)
            Q_EMIT linkError(message, guard->sourceForEndpoint(endpoint));
    });
    connect(link, &Link::warningMessage, this, [this, guard](const QString &message, const QString &endpoint) {
        if (guard)
            Q_EMIT linkWarning(message, guard->sourceForEndpoint(endpoint));
    });
    connect(link, &Link::infoMessage, this, [this, guard](const QString &message, const QString &endpoint) {
        if (guard)
            Q_EMIT linkInfo(message, guard->sourceForEndpoint(endpoint));
    });

    // CAN links get these connections on top of the general ones; for other links the cast yields
    // null.
    if (CanLink *can = qobject_cast<CanLink *>(link)) {
        const QPointer<CanLink> canGuard(can);
        connect(can, &CanLink::periodicResult, this, &CommHub::canPeriodicResult);
        connect(can, &CanLink::legacyCyclesChanged, this, &CommHub::canLegacyCyclesChanged);
        connect(can, &CanLink::canFrames, this, [this, canGuard](const QList<CanFrame> &frames, bool sent) {
            if (canGuard)
                Q_EMIT canFrames(canGuard.data(), frames, sent, canGuard->sourceFor(nullptr));
        });
        connect(can, &CanLink::frameDecoded, this, [this, canGuard](const CanFrame &frame, const Message &message) {
            if (canGuard)
                Q_EMIT canFrameDecoded(frame, message, canGuard->sourceFor(nullptr));
        });
        // Ahead of the general connection relay: a CAN channel that comes up is announced
        // as such before it counts as one more connected link.
        connect(can, &Link::connectedChanged, this, [this, canGuard](bool connected) {
            if (connected && canGuard)
                Q_EMIT canLinkConnected(canGuard.data());
        });
    }

    connect(link, &Link::connectedChanged, this, [this, guard](bool connected) {
        if (!guard)
            return;
        // Source and description are taken before the first emit, because a receiver may remove or
        // delete the link.
        const DataSource source = guard->sourceForEndpoint(QString());
        const QString description = guard->description();
        if (connected)
            Q_EMIT linkConnected(description, source);
        else
            Q_EMIT linkDisconnected(description, source);
        // Reports the state of all links together: when one of two connected links drops,
        // linkDisconnected is followed by connectionStateChanged(true).
        Q_EMIT connectionStateChanged(hasConnectedLink());
        Q_EMIT linksChanged();
    });
    connect(link, &Link::canSendChanged, this, &CommHub::linksChanged);
    connect(link, &QObject::destroyed, this, &CommHub::onLinkDestroyed);
}

void CommHub::onLinkDestroyed()
{
    // The dying link already reads as null through its guarded pointer.
    m_linkList.removeIf([](const QPointer<Link> &entry) { return entry.isNull(); });
    Q_EMIT connectionStateChanged(hasConnectedLink());
    Q_EMIT linksChanged();
}

void CommHub::removeLink(Link *link)
{
    if (!link)
        return;
    // Cuts every connection from the link to the hub, including the one for its destruction, so a
    // later delete is not announced again.
    disconnect(link, nullptr, this, nullptr);
    m_linkList.removeIf([link](const QPointer<Link> &entry) { return entry.data() == link; });
    Q_EMIT connectionStateChanged(hasConnectedLink());
    Q_EMIT linksChanged();
}

void CommHub::closeAll()
{
    // A copy: links that unregister or go away while closing leave the walk intact.
    const QList<QPointer<Link>> links = m_linkList;
    // Closing one link can destroy another one in the copy, hence the check at each step.
    for (const QPointer<Link> &link : links) {
        if (link)
            link->close();
    }
}

// The result holds plain pointers, so use it before anything runs that could delete a link.
QList<Link *> CommHub::connectedLinks(const QString &cardId) const
{
    const bool all = anyCard(cardId);
    QList<Link *> out;
    for (const QPointer<Link> &link : m_linkList) {
        if (link && link->isConnected() && (all || link->cardId() == cardId))
            out.append(link.data());
    }
    return out;
}

QList<CanLink *> CommHub::canLinks(const CanChannelTarget &target) const
{
    QList<CanLink *> out;
    for (Link *link : connectedLinks(target.cardId)) {
        CanLink *can = qobject_cast<CanLink *>(link);
        // An empty channel accepts any connected CAN link of the card; otherwise the link must be
        // able to send to that channel.
        if (can && (target.channel.isEmpty() || can->canSendTo(target.channel)))
            out.append(can);
    }
    return out;
}

bool CommHub::hasConnectedLink() const
{
    for (const QPointer<Link> &link : m_linkList) {
        if (link && link->isConnected())
            return true;
    }
    return false;
}

// The card id must be equal here; empty and "@all" do not stand for every card. The link need not
// be connected.
Link *CommHub::linkForSource(const DataSource &source) const
{
    for (const QPointer<Link> &link : m_linkList) {
        if (link && link->cardId() == source.cardId
            && link->matchesEndpoint(source.token, source.subchannel))
            return link.data();
    }
    return nullptr;
}

void CommHub::setDefaultParser(const QJsonObject &object)
{
    // Dropping the cached id makes the next instanceId call create a new one.
    m_cachedInstanceId.clear();
    const QJsonValue parser = object.value(QStringLiteral("parser"));
    // A missing or non-string parser falls back to "line", the same default the constructor sets.
    m_defaultParser = parser.isString() ? parser.toString() : QStringLiteral("line");
    m_defaultParserConfig = object.value(QStringLiteral("parserConfig")).toObject();
}

QString CommHub::instanceId() const
{
    // Created on first use. Id128 gives 32 hex digits without braces or dashes, of which the first
    // 16 are kept.
    if (m_cachedInstanceId.isEmpty())
        m_cachedInstanceId = QUuid::createUuid().toString(QUuid::Id128).left(16);
    return m_cachedInstanceId;
}

// ---- local Modbus slave tables ----

void CommHub::addSlave(ModbusSlave *slave, const QString &cardId)
{
    if (!slave)
        return;
    // Unlike addLink, there is no check for a repeat, so a slave must be added just once.
    m_slaveList.append(slave);
    DataSource source;
    source.cardId = cardId;
    source.token = nextToken();
    source.fromLocalSlave = true;
    // Stored before the signals are connected, so that the first change or log line already finds
    // its source.
    m_slaveSources.insert(slave, source);

    const QPointer<ModbusSlave> guard(slave);
    connect(slave, &ModbusSlave::changed, this, [this, guard](const Message &message) {
        if (guard)
            emitReceived(message, guard.data());
    });
    connect(slave, &ModbusSlave::logged, this,
            [this, guard](const QString &text, const QString &level, const QString &endpoint) {
                // Works on a copy: the endpoint of this log line does not alter the source stored
                // for the slave.
                DataSource source = slaveSource(guard.data());
                source.subchannel = endpoint;
                Q_EMIT slaveLog(text, level, source);
            });
    // Only the address is kept: the object is past use when this runs.
    const ModbusSlave *key = slave;
    connect(slave, &QObject::destroyed, this, [this, key] { onSlaveDestroyed(key); });
    Q_EMIT slavesChanged();
}

DataSource CommHub::slaveSource(const ModbusSlave *slave) const
{
    // A slave that is not registered, or null, yields a default source.
    return m_slaveSources.value(slave, DataSource());
}

void CommHub::onSlaveDestroyed(const ModbusSlave *slave)
{
    // The address serves only as a key. Its entry must go, since a new slave could be created at
    // the same address and inherit the old source.
    const DataSource source = m_slaveSources.take(slave);
    Q_EMIT streamClosed(source, nullptr);
    m_slaveList.removeIf([](const QPointer<ModbusSlave> &entry) { return entry.isNull(); });
    Q_EMIT slavesChanged();
}

void CommHub::emitReceived(const Message &message, ModbusSlave *slave)
{
    // The source is copied before the first emit and the slave is not used after that, so a
    // receiver may delete it between the two signals.
    const DataSource source = slaveSource(slave);
    // The bytes are empty because a table change has no frame behind it.
    Q_EMIT unitReceived(QByteArray(), message, source);
    Q_EMIT messageReceived(message, source);
}

void CommHub::refreshSlaves()
{
    // Guarded: a receiver may release a card, and with it its slave, on the way.
    QList<QPointer<ModbusSlave>> all;
    for (ModbusSlave *slave : slaves(QString(), QString()))
        all.append(slave);
    for (const QPointer<ModbusSlave> &slave : std::as_const(all)) {
        if (!slave)
            continue;
        // The whole snapshot is built before anything is emitted, so changes made by receivers
        // during the walk do not alter it.
        const QList<Message> messages =
            modbusSlaveSnapshotMessages(slave->image(), slave->settings().slave);
        for (const Message &message : messages) {
            // The messages would outlive the slave, but without it there is no source to publish
            // them under.
            if (!slave)
                break;
            emitReceived(message, slave.data());
        }
    }
}

QList<ModbusSlave *> CommHub::slaves(const QString &cardId, const QString &endpoint) const
{
    QList<ModbusSlave *> out;
    for (const QPointer<ModbusSlave> &slave : m_slaveList) {
        if (!slave)
            continue;
        const DataSource source = slaveSource(slave.data());
        const bool cardMatches = anyCard(cardId) || cardId == source.cardId;
        // An empty endpoint matches every slave. The peer name counts only when the source has a
        // sub-channel: with sub-channel S and peer P both S and P match, with an empty sub-channel
        // P does not.
        const bool endpointMatches = endpoint.isEmpty() || endpoint == source.subchannel
            || (!source.subchannel.isEmpty() && endpoint == source.peer);
        if (cardMatches && endpointMatches)
            out.append(slave.data());
    }
    return out;
}

} // namespace vtl
