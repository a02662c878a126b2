#pragma once

#include "comm/modbus/modbusreadplan.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace vtl {

class CommHub;
class Link;
class Message;
class ModbusMaster;
class ProjectData;
struct ModbusResult;

// Options a connection card gives for its Modbus master link.
struct ModbusPollOptions
{
    int periodMs = 500;
    int timeoutMs = 1000;
    int slave = 1;
    std::optional<int> maxGapRegisters;
};

// What the poller needs of the running page besides the hub and the project data.
struct ModbusPollerHooks
{
    std::function<QList<ModbusReadPoint>()> readPoints;
    std::function<qint64()> nowMs;
    // A block read failed: the values bound to it are no longer current.
    std::function<void(Link &link, const QString &endpoint, const ModbusReadBlock &block,
                       int fallbackSlave)>
        readUnavailable;
};

// Reads the page's Modbus bindings cyclically in planned blocks, at most one read per
// master and only while that master is idle, so a command waits behind one read at most.
// Values travel the ordinary receive road; the poller only reports failed reads.
class ModbusPoller : public QObject
{
    Q_OBJECT
public:
    ModbusPoller(CommHub *hub, ProjectData *data, ModbusPollerHooks hooks, QObject *parent = nullptr);
    ~ModbusPoller() override;

    void setLinkOptions(QObject *owner, Link *link, const ModbusPollOptions &options);
    void removeLink(QObject *owner);
    void clear();
    void setActive(bool active);
    bool isActive() const { return m_active; }
    ModbusPollOptions optionsForLink(Link *link) const;
    QString linkStatusText(Link *link) const;
    QString linkBlockText(Link *link) const;
    // A block of the link failed in its last complete cycle (no answer or an exception).
    bool linkHasFailedRead(Link *link) const;
    // A whole pass: the page's read points read afresh, and every channel planned again where
    // they changed. The passes after a read, an idle master or a due time keep the plans.
    void poll();
    // The page's read points may have changed (a binding added, a widget shown or hidden): the
    // next pass reads them again. Cheap, so it may be called for every widget of a page.
    void readPointsChanged();
    // Read points looked at by planning since construction: for tests and benches, which
    // count that a poll's work follows what its own card polls.
    qint64 plannedPoints() const { return m_plannedPoints; }

Q_SIGNALS:
    void statusChanged(const QString &status, const QString &toolTip);

private:
    struct Channel;
    struct OptionEntry
    {
        QObject *owner;
        QPointer<Link> link;
        ModbusPollOptions options;
    };

    void pass();
    // The pass after one channel's read or idle master: that channel alone, while nothing else
    // changed since the last whole pass.
    void passFor(const std::shared_ptr<Channel> &channel);
    void onQueueIdle();
    // Sends the channel's next due block when its master is idle; else how long until one is due.
    qint64 sendDue(const std::shared_ptr<Channel> &channel, qint64 now);
    void refreshPoints();
    void replanAll();
    // The channels of the link take their options again in the next pass.
    void replanLink(const Link *link);
    void indexChannels();
    void planChannel(Channel &channel);
    void setChannelTexts(Channel &channel, const QString &status, bool failed = false);
    void reportBlock(const std::shared_ptr<Channel> &channel, int index, int generation,
                     const ModbusResult &result);
    void afterResult(const std::shared_ptr<Channel> &channel);
    void updateStatus();
    void dropChannels();
    void onValuesChanged(const Message &values);
    QList<std::shared_ptr<Channel>> channelsOf(const Link *link) const;

    CommHub *m_hub;
    ProjectData *m_data;
    ModbusPollerHooks m_hooks;
    QTimer m_repeat;
    QTimer m_wake;
    QList<OptionEntry> m_entries;
    bool m_active = false;
    bool m_noChannels = false;
    QString m_lastStatus;
    QString m_lastToolTip;
    // In creation order, so status lines keep their order from pass to pass.
    QList<std::shared_ptr<Channel>> m_channels;
    QHash<const ModbusMaster *, std::shared_ptr<Channel>> m_channelOfMaster;
    // The channels of each link, in creation order.
    QHash<const Link *, QList<std::shared_ptr<Channel>>> m_channelsOfLink;
    QStringList m_watched;
    bool m_polling = false;
    // The read points as last read, and where each card's are: a channel plans only over the
    // points of its own card and those of any card.
    QList<ModbusReadPoint> m_points;
    bool m_pointsStale = true;
    QHash<QString, QList<int>> m_pointsOfCard;
    QList<int> m_pointsOfAnyCard;
    // The card and endpoint of every enabled point that names an endpoint, each pair once.
    QList<QPair<QString, QString>> m_pointEndpoints;
    // Bumped by whatever a plan depends on: the points, the options, the links, parameters.
    int m_planGeneration = 0;
    bool m_statusDirty = true;
    qint64 m_plannedPoints = 0;
};

} // namespace vtl
