#include "runtime/modbuspoller.h"

#include "comm/link/link.h"
#include "comm/modbus/modbusmaster.h"
#include "comm/modbus/modbusslave.h"
#include "core/binding/valueconversion.h"
#include "core/common/message.h"
#include "runtime/commhub.h"
#include "runtime/projectdata.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>
#include <limits>

namespace vtl {

struct ModbusPoller::Channel
{
    QPointer<Link> link;
    QPointer<ModbusMaster> master;
    QString endpoint;
    ModbusPollOptions options;
    QList<ModbusReadBlock> blocks;
    QList<qint64> nextDue;
    QList<std::optional<ModbusResult>> results;
    QString status;
    QString blockText;
    bool failed = false; // the status reports a failed read
    int generation = 0;
    int plannedAt = -1; // the poller's plan generation this plan was made for
};

namespace {

const QString kAll = QStringLiteral("@all");

bool cardMatches(const QString &pointCard, const QString &linkCard)
{
    return pointCard.isEmpty() || pointCard == kAll || pointCard == linkCard;
}

} // namespace

ModbusPoller::ModbusPoller(CommHub *hub, ProjectData *data, ModbusPollerHooks hooks, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
    , m_data(data)
    , m_hooks(std::move(hooks))
{
    m_repeat.setTimerType(Qt::PreciseTimer);
    m_wake.setTimerType(Qt::PreciseTimer);
    m_wake.setSingleShot(true);
    // The page's read points are read again only when the page says they changed: on a large
    // page that reading is a walk of all its bindings, which the period's tick, each link that
    // comes or goes and each card's options would otherwise repeat.
    connect(&m_repeat, &QTimer::timeout, this, &ModbusPoller::pass);
    connect(&m_wake, &QTimer::timeout, this, &ModbusPoller::pass);
    if (m_hub) {
        // A link that comes brings channels of its own, planned as they are made, and endpoints,
        // looked at in every pass; the plans of the others stay.
        connect(m_hub, &CommHub::linksChanged, this, [this] {
            m_statusDirty = true;
            pass();
        });
        // A local slave takes its points out of the plans of every card.
        connect(m_hub, &CommHub::slavesChanged, this, [this] {
            replanAll();
            pass();
        });
    }
    if (m_data)
        connect(m_data, &ProjectData::valuesChanged, this, &ModbusPoller::onValuesChanged);
}

ModbusPoller::~ModbusPoller() = default;

void ModbusPoller::onValuesChanged(const Message &values)
{
    const bool watched = std::any_of(m_watched.cbegin(), m_watched.cend(),
                                     [&](const QString &name) { return values.contains(name); });
    if (!watched)
        return;
    replanAll();
    if (m_polling)
        m_wake.start(0);
    else
        pass();
}

void ModbusPoller::readPointsChanged()
{
    m_pointsStale = true;
}

void ModbusPoller::replanAll()
{
    ++m_planGeneration;
    m_statusDirty = true;
}

void ModbusPoller::replanLink(const Link *link)
{
    m_statusDirty = true;
    if (!link)
        return;
    for (const std::shared_ptr<Channel> &channel : m_channelsOfLink.value(link))
        channel->plannedAt = -1;
}

void ModbusPoller::setLinkOptions(QObject *owner, Link *link, const ModbusPollOptions &options)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const OptionEntry &e) { return e.owner == owner; });
    if (it == m_entries.end()) {
        m_entries.append({owner, link, options});
    } else {
        // The link it had falls back to the options of another entry, or the defaults.
        replanLink(it->link.data());
        it->link = link;
        it->options = options;
    }
    // Only that card's channels are planned again: a connect costs no more on a large page.
    replanLink(link);
    pass();
}

void ModbusPoller::removeLink(QObject *owner)
{
    for (const OptionEntry &entry : std::as_const(m_entries)) {
        if (entry.owner == owner)
            replanLink(entry.link.data());
    }
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const OptionEntry &e) { return e.owner == owner; }),
                    m_entries.end());
    m_statusDirty = true;
    pass();
}

void ModbusPoller::indexChannels()
{
    m_channelsOfLink.clear();
    for (const std::shared_ptr<Channel> &channel : std::as_const(m_channels))
        m_channelsOfLink[channel->link.data()].append(channel);
}

void ModbusPoller::dropChannels()
{
    m_channels.clear();
    m_channelsOfLink.clear();
    m_channelOfMaster.clear();
    m_watched.clear();
    m_points.clear();
    m_pointsOfCard.clear();
    m_pointsOfAnyCard.clear();
    m_pointEndpoints.clear();
    m_pointsStale = true;
    m_statusDirty = true;
}

void ModbusPoller::clear()
{
    m_repeat.stop();
    m_wake.stop();
    dropChannels();
    m_active = false;
    m_noChannels = false;
    m_entries.clear();
    m_lastStatus.clear();
    m_lastToolTip.clear();
}

void ModbusPoller::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active) {
        m_repeat.stop();
        m_wake.stop();
        dropChannels();
        return;
    }
    int period = 500;
    for (const OptionEntry &entry : qAsConst(m_entries)) {
        if (entry.link && entry.link->isConnected() && isModbusMasterLink(*entry.link)) {
            period = entry.options.periodMs;
            break;
        }
    }
    m_repeat.start(std::max(period, 1));
    replanAll();
    poll();
}

ModbusPollOptions ModbusPoller::optionsForLink(Link *link) const
{
    for (const OptionEntry &entry : m_entries) {
        if (!entry.link)
            continue;
        if (link ? entry.link == link : entry.link->isConnected() && isModbusMasterLink(*entry.link))
            return entry.options;
    }
    return ModbusPollOptions();
}

QList<std::shared_ptr<ModbusPoller::Channel>> ModbusPoller::channelsOf(const Link *link) const
{
    // Every card asks for its own on each status change: a lookup, not a walk of every channel.
    QList<std::shared_ptr<Channel>> out = m_channelsOfLink.value(link);
    out.removeIf([link](const std::shared_ptr<Channel> &channel) { return channel->link != link; });
    return out;
}

QString ModbusPoller::linkStatusText(Link *link) const
{
    if (!link)
        return m_lastStatus;
    const QList<std::shared_ptr<Channel>> channels = channelsOf(link);
    QStringList lines;
    for (const std::shared_ptr<Channel> &channel : channels) {
        if (!channel->endpoint.isEmpty() && channels.size() > 1)
            lines.append(channel->endpoint + QStringLiteral(": ") + channel->status);
        else
            lines.append(channel->status);
    }
    return lines.join(QLatin1Char('\n'));
}

bool ModbusPoller::linkHasFailedRead(Link *link) const
{
    const QList<std::shared_ptr<Channel>> channels = channelsOf(link);
    return std::any_of(channels.cbegin(), channels.cend(),
                       [](const std::shared_ptr<Channel> &channel) { return channel->failed; });
}

QString ModbusPoller::linkBlockText(Link *link) const
{
    if (!link)
        return m_lastToolTip;
    QStringList lines;
    for (const std::shared_ptr<Channel> &channel : channelsOf(link))
        lines.append(channel->blockText);
    return lines.join(QLatin1Char('\n'));
}

void ModbusPoller::poll()
{
    m_pointsStale = true;
    pass();
}

void ModbusPoller::refreshPoints()
{
    m_pointsStale = false;
    QList<ModbusReadPoint> points = m_hooks.readPoints ? m_hooks.readPoints() : QList<ModbusReadPoint>();
    if (points == m_points)
        return;
    m_points = std::move(points);
    replanAll();
    m_watched.clear();
    m_pointsOfCard.clear();
    m_pointsOfAnyCard.clear();
    m_pointEndpoints.clear();
    for (int i = 0; i < m_points.size(); ++i) {
        const ModbusReadPoint &point = m_points.at(i);
        for (const QString *name : {&point.enableParameter, &point.periodParameter}) {
            if (!name->isEmpty() && !m_watched.contains(*name))
                m_watched.append(*name);
        }
        if (point.sourceCardId.isEmpty() || point.sourceCardId == kAll)
            m_pointsOfAnyCard.append(i);
        else
            m_pointsOfCard[point.sourceCardId].append(i);
        const QPair<QString, QString> endpoint(point.sourceCardId, point.sourceEndpoint);
        if (point.enabled && !point.sourceEndpoint.isEmpty() && !m_pointEndpoints.contains(endpoint))
            m_pointEndpoints.append(endpoint);
    }
}

void ModbusPoller::pass()
{
    if (!m_active || m_polling)
        return;
    m_polling = true;
    m_wake.stop();

    if (m_pointsStale)
        refreshPoints();

    const int basePeriod = std::max(optionsForLink(nullptr).periodMs, 1);
    qint64 repeat = basePeriod;
    qint64 wake = basePeriod;
    const qint64 now = m_hooks.nowMs ? m_hooks.nowMs() : 0;

    QSet<const ModbusMaster *> seen;
    const QList<Link *> links = m_hub ? m_hub->connectedLinks(QString()) : QList<Link *>();
    for (Link *link : links) {
        const QPointer<Link> guard(link);
        if (!isModbusMasterLink(*link))
            continue;
        QStringList endpoints;
        if (link->subchannelsAreDevices()) {
            if (link->canSend())
                endpoints = link->subchannels();
            for (const QPair<QString, QString> &point : qAsConst(m_pointEndpoints)) {
                if (cardMatches(point.first, link->cardId()) && link->canSendTo(point.second))
                    endpoints.append(point.second);
            }
            endpoints.removeDuplicates();
        } else if (link->canSendTo(QString())) {
            endpoints.append(QString());
        }

        for (const QString &endpoint : qAsConst(endpoints)) {
            // A synchronous send failure may have taken the link down with it.
            if (!guard)
                break;
            ModbusMaster *master = link->modbusMaster(endpoint);
            if (!master)
                continue;
            seen.insert(master);
            std::shared_ptr<Channel> channel = m_channelOfMaster.value(master);
            if (!channel || channel->master != master) {
                channel = std::make_shared<Channel>();
                channel->link = link;
                channel->master = master;
                channel->endpoint = endpoint;
                m_channels.removeIf([master](const std::shared_ptr<Channel> &c) { return c->master == master; });
                m_channels.append(channel);
                m_channelOfMaster.insert(master, channel);
                indexChannels();
                m_statusDirty = true;
                connect(master, &ModbusMaster::queueIdle, this, &ModbusPoller::onQueueIdle, Qt::UniqueConnection);
            }

            if (channel->plannedAt != m_planGeneration) {
                channel->options = optionsForLink(link);
                planChannel(*channel);
            }

            repeat = std::min<qint64>(repeat, std::max(channel->options.periodMs, 1));
            for (const ModbusReadBlock &block : qAsConst(channel->blocks))
                repeat = std::min<qint64>(repeat, block.periodMs);
            wake = std::min(wake, sendDue(channel, now));
        }
    }

    const qsizetype before = m_channels.size();
    m_channels.removeIf([&](const std::shared_ptr<Channel> &c) {
        return !c->master || !seen.contains(c->master.data());
    });
    if (m_channels.size() != before) {
        m_statusDirty = true;
        for (auto it = m_channelOfMaster.begin(); it != m_channelOfMaster.end();)
            it = seen.contains(it.key()) ? std::next(it) : m_channelOfMaster.erase(it);
        indexChannels();
    }
    m_noChannels = seen.isEmpty();

    updateStatus();
    m_repeat.setInterval(int(std::max<qint64>(repeat, 1)));
    m_polling = false;
    if (!m_channels.isEmpty() && !m_wake.isActive())
        m_wake.start(int(std::clamp<qint64>(wake, 1, std::numeric_limits<int>::max())));
}

qint64 ModbusPoller::sendDue(const std::shared_ptr<Channel> &channel, qint64 now)
{
    ModbusMaster *master = channel->master;
    if (!master || channel->blocks.isEmpty() || !master->isIdle())
        return std::numeric_limits<qint64>::max();
    int chosen = -1;
    qint64 smallestDue = std::numeric_limits<qint64>::max();
    for (int i = 0; i < channel->blocks.size(); ++i) {
        const qint64 due = channel->nextDue.at(i);
        smallestDue = std::min(smallestDue, due);
        // Up to a quarter period (at most 10 ms) early, so timer jitter costs no interval.
        const qint64 tolerance = std::min(channel->blocks.at(i).periodMs / 4, 10);
        if (due <= now + tolerance
            && (chosen < 0 || due < channel->nextDue.at(chosen)))
            chosen = i;
    }
    if (chosen < 0)
        return smallestDue - now;
    const ModbusReadBlock block = channel->blocks.at(chosen);
    channel->nextDue[chosen] = now + block.periodMs;
    ModbusRequest request;
    request.slave = block.slave;
    request.function = block.function;
    request.address = block.start;
    request.count = block.count;
    request.bit = -1;
    const std::weak_ptr<Channel> weak = channel;
    const int generation = channel->generation;
    const QByteArray sent = master->send(
        request, channel->options.timeoutMs, true,
        [this, weak, chosen, generation](const ModbusResult &result) {
            if (const std::shared_ptr<Channel> ch = weak.lock())
                reportBlock(ch, chosen, generation, result);
        },
        master->endpoint());
    if (sent.isEmpty()) {
        ModbusResult failed;
        failed.ok = false;
        failed.error = tr("发送失败");
        reportBlock(channel, chosen, generation, failed);
    }
    return std::numeric_limits<qint64>::max();
}

void ModbusPoller::planChannel(Channel &channel)
{
    Link *link = channel.link;
    if (!link)
        return;
    channel.plannedAt = m_planGeneration;
    const DataSource src = link->sourceForEndpoint(channel.endpoint);
    const bool devices = link->subchannelsAreDevices();
    // The points of this channel's card and of any card, in the page's order.
    QList<int> candidates;
    const QList<int> own = m_pointsOfCard.value(src.cardId);
    candidates.reserve(own.size() + m_pointsOfAnyCard.size());
    std::merge(own.cbegin(), own.cend(), m_pointsOfAnyCard.cbegin(), m_pointsOfAnyCard.cend(),
               std::back_inserter(candidates));
    bool paused = false;
    QList<ModbusReadPoint> wanted;
    for (int index : qAsConst(candidates)) {
        ++m_plannedPoints;
        ModbusReadPoint point = m_points.at(index);
        if (!point.enabled)
            continue;
        const QString endpoint = devices ? point.sourceEndpoint : QString();
        if (!cardMatches(point.sourceCardId, src.cardId))
            continue;
        if (!endpoint.isEmpty() && endpoint != src.subchannel
            && !(!src.subchannel.isEmpty() && endpoint == src.peer))
            continue;
        point.slave = point.slave >= 1 ? point.slave : channel.options.slave;
        if (point.slave < 1 || point.slave > 247 || point.address < 0 || point.count < 1
            || qint64(point.address) + point.count > 65536)
            continue;
        if (m_hub) {
            // That slave answers locally, on this very card.
            const QList<ModbusSlave *> locals = m_hub->slaves(point.sourceCardId, point.sourceEndpoint);
            const bool local = std::any_of(locals.cbegin(), locals.cend(), [&](const ModbusSlave *s) {
                return s && s->settings().slave == point.slave;
            });
            if (local)
                continue;
        }
        if (!point.enableParameter.isEmpty()) {
            const PointState state = m_data ? m_data->parameterState(point.enableParameter) : PointState();
            // A number 1 is no switch: only a real true enables.
            const bool on = state.quality == PointQuality::Valid
                && state.value.typeId() == QMetaType::Bool && state.value.toBool();
            if (!on) {
                paused = true;
                continue;
            }
        }
        if (!point.periodParameter.isEmpty()) {
            const PointState state = m_data ? m_data->parameterState(point.periodParameter) : PointState();
            const std::optional<int> period = state.quality == PointQuality::Valid
                ? variantToPeriodMs(state.value)
                : std::nullopt;
            if (!period) {
                paused = true;
                continue;
            }
            if (*period >= 1)
                point.periodMs = *period;
        }
        point.periodMs = std::max(point.periodMs, 0);
        wanted.append(point);
    }

    const QList<ModbusReadBlock> blocks = planModbusReadBlocks(
        wanted, std::max(channel.options.periodMs, 1), channel.options.maxGapRegisters);
    const QString emptyText = paused ? tr("自动读取已暂停") : tr("没有 Modbus 绑定");
    if (blocks == channel.blocks) {
        if (blocks.isEmpty())
            setChannelTexts(channel, emptyText);
        return;
    }
    QList<qint64> nextDue;
    nextDue.reserve(blocks.size());
    for (const ModbusReadBlock &block : blocks) {
        qint64 due = 0;
        for (int i = 0; i < channel.blocks.size(); ++i) {
            const ModbusReadBlock &old = channel.blocks.at(i);
            if (old.slave == block.slave && old.function == block.function && old.start == block.start
                && old.count == block.count && channel.nextDue.at(i) != 0) {
                // Keep the phase: a shorter period brings the next read forward by the difference.
                due = channel.nextDue.at(i) + block.periodMs - old.periodMs;
                break;
            }
        }
        nextDue.append(due);
    }
    channel.blocks = blocks;
    channel.nextDue = nextDue;
    channel.results = QList<std::optional<ModbusResult>>(blocks.size());
    ++channel.generation;
    setChannelTexts(channel, blocks.isEmpty() ? emptyText : tr("%1 块 · 轮询中").arg(blocks.size()));
}

void ModbusPoller::setChannelTexts(Channel &channel, const QString &status, bool failed)
{
    if (channel.status != status)
        m_statusDirty = true;
    channel.status = status;
    channel.failed = failed;
    if (channel.blocks.isEmpty()) {
        if (channel.blockText != status)
            m_statusDirty = true;
        channel.blockText = status;
        return;
    }
    QStringList lines;
    for (const ModbusReadBlock &block : qAsConst(channel.blocks)) {
        lines.append(tr("从站 %1 · 功能码 %2 · 地址 %3–%4 · 周期 %5 ms")
                         .arg(block.slave)
                         .arg(block.function)
                         .arg(block.start)
                         .arg(block.start + block.count - 1)
                         .arg(block.periodMs));
    }
    QString blockText = lines.join(QLatin1Char('\n'));
    if (channel.blockText != blockText) {
        m_statusDirty = true;
        channel.blockText = std::move(blockText);
    }
}

void ModbusPoller::reportBlock(const std::shared_ptr<Channel> &channel, int index, int generation,
                               const ModbusResult &result)
{
    if (!m_active || result.aborted)
        return;
    if (generation == channel->generation && index >= 0 && index < channel->results.size()) {
        if (!result.ok && channel->link && m_hooks.readUnavailable)
            m_hooks.readUnavailable(*channel->link, channel->endpoint, channel->blocks.at(index),
                                    channel->options.slave);
        // A failure in this cycle stays, even when a later read of the block succeeds.
        std::optional<ModbusResult> &slot = channel->results[index];
        if (!slot || slot->ok)
            slot = result;
        const bool complete = std::all_of(channel->results.cbegin(), channel->results.cend(),
                                          [](const std::optional<ModbusResult> &r) { return r.has_value(); });
        if (complete) {
            QString status = tr("%1 块 · 正常").arg(channel->blocks.size());
            bool failed = false;
            for (int i = 0; i < channel->results.size(); ++i) {
                const ModbusResult &r = *channel->results.at(i);
                if (r.ok)
                    continue;
                failed = true;
                const ModbusReadBlock &block = channel->blocks.at(i);
                const QString exception = modbusResultText(r.message);
                status = exception.isEmpty()
                    ? tr("第 %1 块无响应（从站 %2 功能码 %3 地址 %4）")
                          .arg(i + 1)
                          .arg(block.slave)
                          .arg(block.function)
                          .arg(block.start)
                    : tr("第 %1 块%2").arg(QString::number(i + 1), exception);
                break;
            }
            channel->results = QList<std::optional<ModbusResult>>(channel->blocks.size());
            setChannelTexts(*channel, status, failed);
        }
    }
    afterResult(channel);
}

void ModbusPoller::afterResult(const std::shared_ptr<Channel> &channel)
{
    if (m_polling)
        m_wake.start(0);
    else
        passFor(channel);
}

void ModbusPoller::onQueueIdle()
{
    passFor(m_channelOfMaster.value(qobject_cast<ModbusMaster *>(sender())));
}

void ModbusPoller::passFor(const std::shared_ptr<Channel> &channel)
{
    if (!m_active || m_polling)
        return;
    // Anything that may change a plan, a channel or the links takes the whole pass.
    if (!channel || m_pointsStale || channel->plannedAt != m_planGeneration || !channel->master
        || !channel->link || !channel->link->isConnected() || m_channelOfMaster.value(channel->master) != channel) {
        pass();
        return;
    }
    m_polling = true;
    const qint64 now = m_hooks.nowMs ? m_hooks.nowMs() : 0;
    const qint64 wait = sendDue(channel, now);
    updateStatus();
    m_polling = false;
    // The wake-up of the last whole pass stays unless this channel is due sooner; the whole
    // pass it wakes sends whatever is due then.
    if (wait == std::numeric_limits<qint64>::max())
        return;
    const qint64 delay = std::clamp<qint64>(wait, 1, std::max(optionsForLink(nullptr).periodMs, 1));
    if (!m_wake.isActive() || m_wake.remainingTime() > delay)
        m_wake.start(int(delay));
}

void ModbusPoller::updateStatus()
{
    // Only a changed channel text, a channel come or gone or a link change can change the lines.
    if (!m_statusDirty)
        return;
    m_statusDirty = false;
    const QList<Link *> connected = m_hub ? m_hub->connectedLinks(QString()) : QList<Link *>();
    const QSet<const Link *> isConnected(connected.cbegin(), connected.cend());
    QList<Link *> ordered;
    QSet<const Link *> placed;
    for (const OptionEntry &entry : qAsConst(m_entries)) {
        if (entry.link && isConnected.contains(entry.link.data()) && !placed.contains(entry.link.data())) {
            ordered.append(entry.link.data());
            placed.insert(entry.link.data());
        }
    }
    for (Link *link : connected) {
        if (!placed.contains(link))
            ordered.append(link);
    }
    const bool prefixed = m_channels.size() > 1;
    QStringList statusLines;
    QStringList tipLines;
    for (Link *link : qAsConst(ordered)) {
        for (const std::shared_ptr<Channel> &channel : channelsOf(link)) {
            QString prefix;
            if (prefixed) {
                prefix = link->cardId();
                if (!channel->endpoint.isEmpty())
                    prefix += QLatin1Char('/') + channel->endpoint;
                prefix += QStringLiteral(": ");
            }
            statusLines.append(prefix + channel->status);
            tipLines.append(prefix + channel->blockText);
        }
    }
    const QString status = m_channels.isEmpty() ? tr("等待连接") : statusLines.join(QLatin1Char('\n'));
    const QString tip = m_channels.isEmpty() ? status : tipLines.join(QLatin1Char('\n'));
    if (status == m_lastStatus && tip == m_lastToolTip)
        return;
    m_lastStatus = status;
    m_lastToolTip = tip;
    Q_EMIT statusChanged(status, tip);
}

} // namespace vtl
