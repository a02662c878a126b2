#include "runtime/hmi/cards/cancard.h"

#include "comm/can/canlink.h"
#include "core/can/canadaptercaps.h"
#include "gui/elidedwidgets.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "runtime/commhub.h"
#include "runtime/hmi/can/canchannelform.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"

#include <QDir>
#include <QLocale>
#include <QTimer>
#include <algorithm>

namespace vtl {

namespace {

QString countText(quint64 count)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(count);
}

// Error warning and error passive still carry traffic; bus off carries none.
LinkCardBase::StatusFault busStateFault(CanBusState state)
{
    switch (state) {
    case CanBusState::Normal:
        return LinkCardBase::StatusFault::None;
    case CanBusState::BusOff:
        return LinkCardBase::StatusFault::Error;
    default:
        return LinkCardBase::StatusFault::Warning;
    }
}

} // namespace

// ---- run time ----

void CanConfigCardWidget::hideEvent(QHideEvent *event)
{
    closeChannelsDialog();
    LinkCardBase::hideEvent(event);
}

void CanConfigCardWidget::closeChannelsDialog()
{
    if (m_channelsDialog)
        m_channelsDialog->reject();
}

QString CanConfigCardWidget::resolveProjectPath(const QString &path) const
{
    const QString folder = baseDirectory();
    if (path.isEmpty() || !QDir::isRelativePath(path) || folder.isEmpty())
        return path;
    return QDir(folder).absoluteFilePath(path);
}

void CanConfigCardWidget::onRuntimeAttached()
{
    createLinks();
    refreshChannels(false);
    trackConnection(connect(connectButton(), &QAbstractButton::clicked, this, [this] { toggleConnection(); }));
    trackConnection(connect(m_manageButton, &QAbstractButton::clicked, this, [this] { openChannelsDialog(); }));
    LinkCardBase::onRuntimeAttached();
    if (isMultiChannel())
        refreshChannelStatus();
}

void CanConfigCardWidget::onRuntimeDetached()
{
    closeChannelsDialog();
    removeLinks();
    if (isMultiChannel()) {
        ++m_detectionGeneration; // a detection still running is dropped
        m_detecting = false;
        m_detectedDevices.clear();
        m_activeChannels = m_configuredChannels;
        if (!m_destroying)
            rebuildChannelOverview();
    }
    LinkCardBase::onRuntimeDetached();
    // A link dropped while opening or closing must not leave the button disabled.
    connectButton()->setEnabled(true);
    if (!m_destroying)
        updateForm();
}

void CanConfigCardWidget::createLinks()
{
    RuntimeContext *context = runtime();
    CommHub *hub = context ? context->commHub() : nullptr;
    const QString cardId = widgetId();
    if (!isMultiChannel()) {
        m_link = new CanLink(this, QString());
        if (hub)
            hub->addLink(m_link, cardId);
        connect(m_link, &Link::connectedChanged, this, &CanConfigCardWidget::onConnectedChanged);
        connect(m_link, &CanLink::lifecycleChanged, this, &CanConfigCardWidget::onLifecycleChanged);
        connect(m_link, &CanLink::busStateChanged, this, &CanConfigCardWidget::refreshSingleStatus);
        connect(m_link, &Link::errorOccurred, this, [this](const QString &text) { onLinkError(text); });
        return;
    }
    for (int i = 0; i < m_activeChannels.size(); ++i) {
        auto *link = new CanLink(this, m_activeChannels.at(i).id);
        m_channelLinks.append(ChannelLink{link, QString()});
        if (hub)
            hub->addLink(link, cardId);
        connect(link, &CanLink::lifecycleChanged, this, &CanConfigCardWidget::updateForm);
        connect(link, &CanLink::busStateChanged, this, &CanConfigCardWidget::refreshChannelStatus);
        connect(link, &Link::errorOccurred, this, [this, i](const QString &text) { onChannelError(i, text); });
    }
}

void CanConfigCardWidget::removeLinks()
{
    m_statusTimer->stop();
    RuntimeContext *context = runtime();
    CommHub *hub = context ? context->commHub() : nullptr;
    QList<CanLink *> links;
    for (const ChannelLink &entry : std::as_const(m_channelLinks))
        links.append(entry.link);
    links.append(m_link);
    m_channelLinks.clear();
    m_link = nullptr;
    for (CanLink *link : std::as_const(links)) {
        if (!link)
            continue;
        disconnect(link, nullptr, this, nullptr);
        link->close();
        if (hub)
            hub->removeLink(link);
        delete link;
    }
    m_lastFailure.clear();
    setCountersText(QString());
}

void CanConfigCardWidget::toggleConnection()
{
    if (isMultiChannel()) {
        const bool all = !m_channelLinks.isEmpty()
                         && std::all_of(m_channelLinks.cbegin(), m_channelLinks.cend(),
                                        [](const ChannelLink &e) { return e.link && e.link->isConnected(); });
        for (int i = 0; i < m_channelLinks.size(); ++i) {
            if (all)
                disconnectChannel(i);
            else
                connectChannel(i);
        }
        return;
    }
    if (!m_link)
        return;
    m_lastFailure.clear();
    if (m_link->isConnected()) {
        m_link->close();
        return;
    }
    QString error;
    const QString dbc = resolveProjectPath(stringProperty(QStringLiteral("dbcFile")).trimmed());
    if (!m_link->open(cardSettings(), dbc, stringProperty(QStringLiteral("canSignals")),
                      stringProperty(QStringLiteral("canFilter")), &error))
        reportFailure(error);
}

int CanConfigCardWidget::channelState(int index) const
{
    CanLink *link = channelLink(index);
    if (!link)
        return ChannelIdle;
    if (link->isConnected())
        return ChannelConnected;
    if (link->isClosing())
        return ChannelDisconnecting;
    if (link->isOpening())
        return ChannelConnecting;
    return m_channelLinks.at(index).failure.isEmpty() ? ChannelIdle : ChannelFailed;
}

bool CanConfigCardWidget::canConnectChannel(int index) const
{
    if (!channelLink(index))
        return false;
    if (m_detecting && comboCurrentValue(m_adapter) == kAdapterPcan
        && std::any_of(m_activeChannels.cbegin(), m_activeChannels.cend(),
                       [](const CanChannel &c) { return c.channel.trimmed().isEmpty(); }))
        return false;
    const int state = channelState(index);
    return state == ChannelIdle || state == ChannelFailed;
}

QString CanConfigCardWidget::channelError(int index) const
{
    if (index < 0 || index >= m_channelLinks.size())
        return {};
    return m_channelLinks.at(index).failure;
}

QString CanConfigCardWidget::countersText(quint64 received, quint64 sent, std::optional<double> load)
{
    QString text = tr("收 %1").arg(countText(received)) + QStringLiteral(" · ") + tr("发 %1").arg(countText(sent));
    if (load)
        text += QStringLiteral(" · ") + tr("估算负载 %1%").arg(QString::number(*load, 'f', 1));
    return text;
}

QString CanConfigCardWidget::channelStatusText(int index, bool withLoad) const
{
    switch (channelState(index)) {
    case ChannelConnecting:
        return tr("正在连接");
    case ChannelDisconnecting:
        return tr("正在断开");
    case ChannelFailed:
        return tr("连接失败");
    case ChannelConnected:
        break;
    default:
        return tr("未连接");
    }
    CanLink *link = channelLink(index);
    QString text = tr("收 %1").arg(countText(link->receivedFrames())) + QStringLiteral(" · ")
                   + tr("发 %1").arg(countText(link->sentFrames()));
    if (link->busState() != CanBusState::Normal)
        text += QStringLiteral(" · ") + canBusStateText(link->busState());
    if (withLoad) {
        if (const std::optional<double> load = link->busLoad())
            text += QStringLiteral(" · ") + tr("估算负载 %1%").arg(QString::number(*load, 'f', 1));
    }
    return text;
}

void CanConfigCardWidget::connectChannel(int index)
{
    if (!canConnectChannel(index))
        return;
    m_channelLinks[index].failure.clear();
    const QString dbc = resolveProjectPath(cardDbcFile(properties(), m_activeChannels.at(index)));
    m_channelLinks.at(index).link->open(channelSettings(index), dbc, stringProperty(QStringLiteral("canSignals")),
                                        stringProperty(QStringLiteral("canFilter")));
}

void CanConfigCardWidget::disconnectChannel(int index)
{
    const int state = channelState(index);
    if (state == ChannelConnecting || state == ChannelConnected)
        m_channelLinks.at(index).link->close();
}

QString CanConfigCardWidget::changeChannelConfig(int index, const CanChannel &edited)
{
    if (index < 0 || index >= m_activeChannels.size())
        return tr("通道配置已更改");
    const int state = channelState(index);
    if (state != ChannelIdle && state != ChannelFailed)
        return tr("请先断开要修改的连接。");
    QList<CanChannel> copy = m_activeChannels;
    CanChannel &entry = copy[index];
    entry.channel = edited.channel;
    entry.zlgChannel = edited.zlgChannel;
    entry.bitrate = edited.bitrate;
    entry.canFd = edited.canFd;
    entry.dataBitrate = edited.dataBitrate;
    QJsonObject card = properties();
    card.insert(QStringLiteral("defaultAdapter"), comboCurrentValue(m_adapter));
    card.insert(QStringLiteral("zlgModel"), comboCurrentValue(m_model));
    const QString problem = checkCanChannels(copy, card);
    if (!problem.isEmpty())
        return problem;
    m_activeChannels = copy;
    if (index < m_channelLinks.size())
        m_channelLinks[index].failure.clear();
    refreshChannelStatus();
    return {};
}

// ---- status ----

void CanConfigCardWidget::setCountersText(const QString &text)
{
    const bool wasVisible = !m_counters->isHidden();
    m_counters->setText(text);
    m_counters->setVisible(!text.isEmpty());
    if (wasVisible != !text.isEmpty())
        refitCardHeight(this);
}

void CanConfigCardWidget::reportFailure(const QString &text)
{
    m_lastFailure = text;
    setStatus(false, tr("连接失败"), text, StatusFault::Error);
    setCountersText(QString());
}

void CanConfigCardWidget::onConnectedChanged(bool connected)
{
    updateForm();
    if (connected) {
        m_statusTimer->start();
    } else {
        m_statusTimer->stop();
        setStatus(false, tr("未连接"), QString());
        setCountersText(QString());
    }
    refreshSingleStatus();
}

void CanConfigCardWidget::onLifecycleChanged()
{
    updateForm();
    if (!m_link)
        return;
    const bool busy = m_link->isOpening() || m_link->isClosing();
    connectButton()->setEnabled(!busy);
    if (busy) {
        setStatus(false, m_link->isClosing() ? tr("正在断开") : tr("正在连接"), QString());
        return;
    }
    if (m_link->isConnected())
        return;
    if (!m_lastFailure.isEmpty())
        reportFailure(m_lastFailure);
    else
        setStatus(false, tr("未连接"), QString());
}

void CanConfigCardWidget::onLinkError(const QString &text)
{
    if (m_link && !m_link->isConnected())
        reportFailure(text);
    reportLinkNotice(tr("CAN 错误"), text, kNoticeWindowMs);
}

void CanConfigCardWidget::onChannelError(int index, const QString &text)
{
    if (index < 0 || index >= m_channelLinks.size())
        return;
    if (!m_channelLinks.at(index).link->isConnected()) {
        m_channelLinks[index].failure = text;
        refreshChannelStatus();
    }
    const QString label = index < m_activeChannels.size() ? canChannelLabel(m_activeChannels.at(index)) : QString();
    reportLinkNotice(tr("CAN 错误"), label + QStringLiteral(" · ") + text, kNoticeWindowMs);
}

void CanConfigCardWidget::refreshSingleStatus()
{
    if (!m_link || !m_link->isConnected())
        return;
    QString status = tr("已连接");
    if (m_link->busState() != CanBusState::Normal)
        status += QStringLiteral(" · ") + canBusStateText(m_link->busState());
    const QString counters = countersText(m_link->receivedFrames(), m_link->sentFrames(), m_link->busLoad());
    const StatusFault fault = busStateFault(m_link->busState());
    if (statusLabel()->text() != status || !isConnected() || statusFault() != fault)
        setStatus(true, status, QString(), fault);
    if (m_counters->text() != counters || m_counters->isHidden())
        setCountersText(counters);
}

void CanConfigCardWidget::refreshChannelStatus()
{
    int connected = 0;
    bool connecting = false;
    bool disconnecting = false;
    bool mayConnect = false;
    QStringList notes;
    QStringList failures;
    StatusFault fault = StatusFault::None;
    for (int i = 0; i < m_activeChannels.size(); ++i) {
        const CanChannel &channel = m_activeChannels.at(i);
        const int state = channelState(i);
        CanLink *link = channelLink(i);
        connected += state == ChannelConnected;
        connecting |= state == ChannelConnecting;
        disconnecting |= state == ChannelDisconnecting;
        mayConnect |= canConnectChannel(i);
        const StatusFault channelFault = state == ChannelConnected ? busStateFault(link->busState())
                                         : state == ChannelFailed  ? StatusFault::Error
                                                                   : StatusFault::None;
        if (state == ChannelConnected && link->busState() != CanBusState::Normal) {
            notes << channel.id + QLatin1Char(' ') + canBusStateText(link->busState());
            fault = std::max(fault, channelFault);
        }
        const QString failure = channelError(i);
        if (!failure.isEmpty())
            failures << canChannelLabel(channel) + QStringLiteral(" · ") + failure;
        if (i < m_overviewLabels.size()) {
            const QString name = canChannelLabel(channel) + QStringLiteral(" · ") + canChannelRateText(channelSettings(i));
            m_overviewLabels.at(i).first->setTextAndToolTip(name, name);
            ElidedLabel *stateLabel = m_overviewLabels.at(i).second;
            stateLabel->setTextAndToolTip(channelStatusText(i, false), failure);
            // The kit's plain label colours while there is nothing to report.
            colourByFault(stateLabel, channelFault, QColor(0, 0, 0), QColor(255, 255, 255));
        }
    }
    const int count = int(m_activeChannels.size());
    QString status;
    if (disconnecting)
        status = tr("正在断开");
    else if (connecting)
        status = tr("正在连接");
    else if (connected > 0)
        status = tr("已连接 %1/%2").arg(connected).arg(count);
    else if (!failures.isEmpty())
        status = tr("连接失败");
    else
        status = tr("未连接");
    if (!notes.isEmpty())
        status += QStringLiteral(" · ") + notes.join(QStringLiteral(" · "));
    // Failed channels only make the line an error while none is connected: "连接失败".
    if (connected == 0 && !failures.isEmpty() && !disconnecting && !connecting)
        fault = StatusFault::Error;
    const QString tip = failures.isEmpty() ? status : failures.join(QLatin1Char('\n'));
    if (statusText() != status || detailText() != tip || isConnected() != (connected > 0) || statusFault() != fault)
        setStatus(connected > 0, status, tip, fault);

    const bool all = count > 0 && connected == count;
    connectButton()->setText(all ? tr("全部断开") : tr("全部连接"));
    connectButton()->setEnabled(!(isAttached() && (connecting || disconnecting || (!all && !mayConnect))));
    if (connected > 0) {
        if (!m_statusTimer->isActive())
            m_statusTimer->start();
    } else {
        m_statusTimer->stop();
    }
    Q_EMIT channelsChanged();
}

void CanConfigCardWidget::onStatusTimer()
{
    if (isMultiChannel())
        refreshChannelStatus();
    else
        refreshSingleStatus();
}

} // namespace vtl
