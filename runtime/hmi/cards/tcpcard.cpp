/*
 * Runs the TCP links of one card, in single or device mode depending on whether m_projectTargets
 * is empty. Each entry of m_entries pairs a link with its last failure, and targetState derives
 * the entry's state from these two. connectTarget creates a link, watchLink and dropCheck follow
 * its signals, and failTarget or closeTarget end it through releaseTargetLink. They finish in
 * refreshConnectionStatus, which updates the card and emits connectionChanged. In device mode the
 * index of an entry is also that of its device in m_projectTargets and m_targets. m_entries holds
 * at least one entry, which the single-mode code relies on.
 */
#include "runtime/hmi/cards/tcpcard.h"

#include "comm/link/tcpclientlink.h"
#include "comm/link/tcpserverlink.h"
#include "gui/appdialog.h"
#include "gui/elidedwidgets.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "runtime/commhub.h"
#include "runtime/hmi/cards/tcpconnectionsdialog.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/modbuspoller.h"

#include <QGridLayout>
#include <QHideEvent>
#include <QTimer>

namespace vtl {

namespace {

// Names the fields that count as a change: a difference here makes applyProperties drop all links
// and applyTargetEdits forget a failure.
bool sameTarget(const TcpTarget &a, const TcpTarget &b)
{
    return a.name == b.name && a.host == b.host && a.port == b.port && a.modbusMapFile == b.modbusMapFile;
}

// Order matters, since entries and devices are matched by index: the same devices in another order
// count as different.
bool sameTargets(const QList<TcpTarget> &a, const QList<TcpTarget> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!sameTarget(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

} // namespace

TcpConfigCardWidget::TcpConfigCardWidget(const WidgetMeta &meta, QWidget *parent)
    : LinkCardBase(meta, parent)
{
    m_modeCombo = new ElidedComboBox(this);
    addTranslatedComboItems(m_modeCombo, propOptions(meta, QStringLiteral("defaultMode")));
    m_modeCombo->hide();
    m_hostEdit = new SableQt::LineEdit(this);
    m_hostEdit->hide();
    m_portSpinBox = new SableQt::SpinBox(this);
    // Keeps port 0 out and makes the later cast to quint16 lossless for the port typed here.
    m_portSpinBox->setRange(1, 65535);
    m_portSpinBox->hide();
    // Remembered before applyProperties fixes the button's width, which overwrites the minimum;
    // single mode returns to this value.
    m_singleButtonWidth = connectButton()->minimumWidth();
    m_entries.append(TargetEntry());

    // The placeholder shows the any-address form only for a single-mode server, where the address
    // may stay empty. Changing any of the three inputs also clears the failure of the previous
    // attempt.
    connect(m_modeCombo, &SableQt::ComboBox::currentIndexChanged, this, [this] {
        m_hostEdit->setPlaceholderText(!isDeviceMode() && isServerChoice() ? QStringLiteral("0.0.0.0") : QString());
        clearStaleFailure();
    });
    connect(m_hostEdit, &QLineEdit::textChanged, this, [this] { clearStaleFailure(); });
    connect(m_portSpinBox, &QSpinBox::valueChanged, this, [this] { clearStaleFailure(); });
}

TcpConfigCardWidget::~TcpConfigCardWidget()
{
    // Detaches while the overrides and m_entries of this class still exist; a virtual call from a
    // base destructor would not reach them.
    detachRuntime();
}

Link *TcpConfigCardWidget::link() const
{
    if (isDeviceMode() || m_entries.isEmpty())
        return nullptr;
    return m_entries.first().link.data();
}

AppDialog *TcpConfigCardWidget::connectionsDialog() const
{
    return m_connectionsDialog.data();
}

// Goes by position, so the order of the defaultMode options matters: server has to stay second.
bool TcpConfigCardWidget::isServerChoice() const
{
    return m_modeCombo->currentIndex() == 1;
}

int TcpConfigCardWidget::targetState(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return NotConnected;
    const TargetEntry &entry = m_entries.at(index);
    // The link is looked at before the failure. After an error the entry has both and still reads
    // Connecting; it turns Failed only when failTarget has released the link.
    if (entry.link)
        return entry.link->isConnected() ? Connected : Connecting;
    return entry.failure.isEmpty() ? NotConnected : Failed;
}

QString TcpConfigCardWidget::targetError(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).failure : QString();
}

// Null for an index out of range, so delayed handlers can compare their link with the result
// without checking the index first.
Link *TcpConfigCardWidget::targetLink(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).link.data() : nullptr;
}

// ---- properties and layout ----

void TcpConfigCardWidget::applyProperties()
{
    const QList<TcpTarget> devices = readTcpTargets(properties());
    // With unchanged devices this block is skipped, and open connections survive a change of other
    // properties, such as the title.
    if (!sameTargets(devices, m_projectTargets)) {
        rejectConnectionsDialog();
        // Released before m_projectTargets is replaced, because releaseTargetLink asks
        // isDeviceMode. With the new list already in place, going from devices to none would skip
        // removing the links from the poller.
        for (int i = 0; i < m_entries.size(); ++i)
            releaseTargetLink(i);
        m_projectTargets = devices;
        m_targets = devices;
        // No devices still give one entry, for the single connection; three devices give three.
        m_entries = QList<TargetEntry>(std::max<qsizetype>(1, devices.size()));
    }

    titleLabel()->setText(shownStringProperty(QStringLiteral("title")));
    selectComboValue(m_modeCombo, stringProperty(QStringLiteral("defaultMode")));
    m_hostEdit->setText(stringProperty(QStringLiteral("defaultHost")));
    m_portSpinBox->setValue(intProperty(QStringLiteral("defaultPort")));

    selectDefaultParser();
    applyModbusSettings();
    const bool device = isDeviceMode();
    if (device && runtime()) {
        if (ModbusPoller *poller = runtime()->modbusPoller()) {
            // Each device link polls with options from its own map file, so open links are updated
            // one by one, using the addresses and files of this run.
            for (int i = 0; i < m_entries.size() && i < m_targets.size(); ++i) {
                if (Link *link = m_entries.at(i).link.data()) {
                    poller->setLinkOptions(link, link,
                                           modbusPollOptions(tcpTargetMapFile(properties(), m_targets.at(i))));
                }
            }
        }
    }

    clearSummaryRows();
    parserCombo()->hide();
    const bool compact = stringProperty(QStringLiteral("displayMode")) == QStringLiteral("简洁");
    // In device mode the addresses come from the device list, so the card offers no inputs for
    // them.
    if (!device) {
        addSummaryRow(tr("模式"), m_modeCombo);
        addSummaryRow(tr("地址"), m_hostEdit);
        addSummaryRow(tr("端口"), m_portSpinBox);
    }
    if (!compact)
        addSummaryRow(tr("解析模式"), parserCombo());

    // Has to come before the width is set: in device mode it gives the button the text that
    // sizeHint then measures.
    refreshConnectionStatus(0);
    connectButton()->setFixedWidth(device ? connectButton()->sizeHint().width() : m_singleButtonWidth);

    // This combination has no summary rows at all, so the button goes into the summary grid
    // itself.
    if (device && compact) {
        summaryGrid()->addWidget(connectButton(), 0, 1, Qt::AlignRight | Qt::AlignVCenter);
        connectButton()->show();
        refitCardHeight(this);
    } else {
        relayoutSummary();
    }
}

// ---- connections ----

void TcpConfigCardWidget::connectTarget(int index)
{
    RuntimeContext *context = runtime();
    CommHub *hub = context ? context->commHub() : nullptr;
    // An entry that already has a link is refused, connected or not, so there is at most one link
    // per entry.
    if (!hub || index < 0 || index >= m_entries.size() || m_entries.at(index).link)
        return;
    const bool device = isDeviceMode();
    if (device && index >= m_targets.size())
        return;

    TcpTarget target;
    if (device) {
        target = m_targets.at(index);
    } else {
        target.host = m_hostEdit->text().trimmed();
        target.port = m_portSpinBox->value();
    }
    const bool server = !device && isServerChoice();

    Link *link = nullptr;
    if (server) {
        link = new TcpServerLink(this);
    } else {
        // Only a client needs an address; a server passes an empty one on to listen. No link
        // exists yet at this point, so failTarget merely records the reason.
        if (target.host.isEmpty()) {
            const QString text = tr("TCP 参数无效: 请填写服务器地址");
            reportLinkNotice(tr("TCP 错误"), text, kNoticeWindowMs);
            failTarget(index, text);
            return;
        }
        // The endpoint keeps the project's address, so bindings follow the device
        // whatever address this run uses.
        link = new TcpClientLink(this, device ? m_projectTargets.at(index).endpointText() : QString());
    }

    QString error;
    // The link is not yet in m_entries or the hub, so deleting it is all the cleanup needed. In
    // device mode no notice appears; the reason can be read through targetError.
    if (!configureParser(link, &error)) {
        delete link;
        if (!device)
            reportLinkNotice(tr("解析模式无效"), error, kNoticeWindowMs);
        failTarget(index, error);
        return;
    }

    // The link must be in its entry before anything can signal, because the handlers ignore a link
    // that targetLink does not return. The new entry also drops the previous failure.
    m_entries[index] = TargetEntry{link, QString()};
    hub->addLink(link, widgetId());
    if (device) {
        if (ModbusPoller *poller = context->modbusPoller())
            poller->setLinkOptions(link, link, modbusPollOptions(tcpTargetMapFile(properties(), target)));
    } else {
        applyModbusSettings();
    }
    // Connected before listening or connecting starts, so that no early signal is lost. The
    // refresh after it already shows the entry as connecting.
    watchLink(index, link, !device);
    refreshConnectionStatus(index);

    if (auto *serverLink = qobject_cast<TcpServerLink *>(link)) {
        QPointer<TcpServerLink> guard(serverLink);
        // Replaces the status text with the description and the client count, ending for two
        // clients in "2 台设备". The guard skips counts from a server that is no longer the card's
        // link.
        connect(serverLink, &TcpServerLink::clientCountChanged, this, [this, guard](int count) {
            if (!guard || this->link() != guard.data())
                return;
            setStatus(true, tr("%1 · %2 台设备").arg(guard->description(), QString::number(count)), QString());
        });
        QString listenError;
        // failTarget deletes the server link, so it must not be touched after this block.
        if (!serverLink->listen(target.host, quint16(target.port), &listenError)) {
            reportLinkNotice(tr("监听失败"), listenError, kNoticeWindowMs);
            failTarget(index, listenError);
        }
        return;
    }
    // Returns without a result; success or failure arrives through the handlers set in watchLink.
    static_cast<TcpClientLink *>(link)->connectToHost(target.host, quint16(target.port));
}

void TcpConfigCardWidget::watchLink(int index, Link *link, bool single)
{
    QPointer<Link> guard(link);
    connect(link, &Link::connectedChanged, this, [this, index, guard](bool connected) {
        // Ignores a link that has been released or replaced, since the entry at this index may by
        // now hold another one or none.
        if (!guard || targetLink(index) != guard.data())
            return;
        if (connected) {
            m_entries[index].failure.clear();
            refreshConnectionStatus(index);
        } else {
            dropCheck(index, guard);
        }
    });
    connect(link, &Link::errorOccurred, this, [this, index, guard, single](const QString &message) {
        if (!guard || targetLink(index) != guard.data())
            return;
        // A device that fails before it is connected raises no notice and only shows its failure.
        // Single mode reports each error, and so does a device link that is connected.
        if (single || guard->isConnected())
            reportLinkNotice(tr("TCP 错误"), message, kNoticeWindowMs);
        // An error that leaves the connection up is not stored as a failure and does not end the
        // link.
        if (guard->isConnected())
            return;
        // Stored before the check is queued, so that dropCheck finds the reason.
        m_entries[index].failure = message;
        dropCheck(index, guard);
    });
}

void TcpConfigCardWidget::dropCheck(int index, const QPointer<Link> &link)
{
    // Deferred: a socket reports its error before it settles its state.
    QTimer::singleShot(0, this, [this, index, link] {
        // One drop can queue two checks, from the error and from the change of state. The first
        // deletes the link, and the second finds the pointer null and stops here.
        if (!link || targetLink(index) != link.data() || link->isConnected())
            return;
        if (auto *client = qobject_cast<TcpClientLink *>(link.data())) {
            // A client still trying keeps its link; a later signal queues another check.
            if (client->isConnecting())
                return;
            const QString failure = m_entries.at(index).failure;
            // The general text is used when the link closed without reporting an error.
            failTarget(index, failure.isEmpty() ? tr("远端已断开") : failure);
            return;
        }
        // A server that stopped listening by itself is no longer connecting either.
        const QString failure = m_entries.at(index).failure;
        failTarget(index, failure.isEmpty() ? tr("监听已停止") : failure);
    });
}

// Takes the link down but leaves failure and status alone; callers set these to suit, as
// failTarget and closeTarget do.
void TcpConfigCardWidget::releaseTargetLink(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    Link *link = m_entries[index].link.data();
    // Emptied first, so that whatever runs during the close already finds the entry without a
    // link.
    m_entries[index].link = nullptr;
    if (!link)
        return;
    // Without this, the close below would come back through watchLink's handlers as a lost
    // connection.
    link->disconnect(this);
    link->close();
    if (RuntimeContext *context = runtime()) {
        if (context->commHub())
            context->commHub()->removeLink(link);
        if (isDeviceMode() && context->modbusPoller())
            context->modbusPoller()->removeLink(link);
    }
    // Deleted only after hub and poller have been told to drop it.
    delete link;
    if (!isDeviceMode())
        applyModbusSettings();
}

void TcpConfigCardWidget::failTarget(int index, const QString &reason)
{
    if (index < 0 || index >= m_entries.size())
        return;
    // Released first, since targetState answers Failed only for an entry without a link.
    releaseTargetLink(index);
    m_entries[index].failure = reason;
    refreshConnectionStatus(index);
}

void TcpConfigCardWidget::closeTarget(int index)
{
    // An entry without a link is left as it is, so a failure from an earlier attempt stays
    // visible.
    if (index < 0 || index >= m_entries.size() || !m_entries.at(index).link)
        return;
    releaseTargetLink(index);
    m_entries[index].failure.clear();
    refreshConnectionStatus(index);
}

void TcpConfigCardWidget::refreshConnectionStatus(int index)
{
    // The device-mode status sums up all entries, whatever the index: with two of three devices
    // connected it reads "已连接 2/3". The index matters only for the signal at the end.
    if (isDeviceMode()) {
        int connected = 0;
        bool anyLink = false;
        for (const TargetEntry &entry : std::as_const(m_entries)) {
            anyLink = anyLink || entry.link;
            if (entry.link && entry.link->isConnected())
                ++connected;
        }
        setStatus(connected > 0, tr("已连接 %1/%2").arg(connected).arg(m_targets.size()), QString());
        connectButton()->setText(tr("连接管理…"));
        // All devices share this one parser choice, so a single link, even one still connecting,
        // locks it.
        parserCombo()->setEnabled(!anyLink);
    } else {
        const TargetEntry &entry = m_entries.first();
        switch (targetState(0)) {
        case Connected:
            setStatus(true, entry.link->description(), QString());
            break;
        case Connecting:
            setStatus(false, tr("连接中..."), QString());
            // A click in this state makes toggleConnection drop the link, hence the label.
            connectButton()->setText(tr("取消"));
            break;
        case Failed:
            setStatus(false, tr("连接失败"), entry.failure, StatusFault::Error);
            break;
        default:
            setStatus(false, tr("未连接"), entry.failure);
            break;
        }
        // Inputs are locked from the start of an attempt, not just once connected.
        const bool editable = !entry.link;
        m_modeCombo->setEnabled(editable);
        m_hostEdit->setEnabled(editable);
        m_portSpinBox->setEnabled(editable);
        parserCombo()->setEnabled(editable);
    }
    Q_EMIT connectionChanged(index);
}

void TcpConfigCardWidget::clearStaleFailure()
{
    if (isDeviceMode() || m_entries.isEmpty())
        return;
    TargetEntry &entry = m_entries.first();
    // Also reached when applyProperties writes new values into the inputs. Stopping here without a
    // failure spares a refresh on every keystroke.
    if (entry.link || entry.failure.isEmpty())
        return;
    entry.failure.clear();
    refreshConnectionStatus(0);
}

void TcpConfigCardWidget::toggleConnection()
{
    if (isDeviceMode()) {
        // While the dialog is open, another click does nothing.
        if (!m_connectionsDialog)
            m_connectionsDialog = openTcpConnectionsDialog(this);
        return;
    }
    // A link that is still connecting counts as present, so a second click cancels the attempt.
    if (!m_entries.first().link) {
        connectTarget(0);
        return;
    }
    releaseTargetLink(0);
    m_entries.first().failure.clear();
    refreshConnectionStatus(0);
}

QString TcpConfigCardWidget::applyTargetEdits(const QMap<int, TcpTarget> &edits)
{
    // Edits go into a copy that replaces m_targets only when all of them pass. One edited device
    // with a link, or a failed check, leaves every device as it was.
    QList<TcpTarget> copy = m_targets;
    for (auto it = edits.constBegin(); it != edits.constEnd(); ++it) {
        const int index = it.key();
        if (index < 0 || index >= copy.size())
            continue;
        if (targetLink(index))
            return tr("请先断开要修改的连接。");
        // The name is not taken over, so it stays the project's.
        copy[index].host = it.value().host;
        copy[index].port = it.value().port;
        copy[index].modbusMapFile = it.value().modbusMapFile;
    }
    const QString error = checkTcpTargets(copy);
    if (!error.isEmpty())
        return error;
    const QList<TcpTarget> before = m_targets;
    m_targets = copy;
    for (auto it = edits.constBegin(); it != edits.constEnd(); ++it) {
        const int index = it.key();
        // Only devices whose values really differ lose their failure; an edit that repeats the old
        // values leaves it standing.
        if (index < 0 || index >= m_targets.size() || sameTarget(before.at(index), m_targets.at(index)))
            continue;
        if (index < m_entries.size())
            m_entries[index].failure.clear();
        refreshConnectionStatus(index);
    }
    return QString();
}

void TcpConfigCardWidget::rejectConnectionsDialog()
{
    if (AppDialog *dialog = m_connectionsDialog.data())
        dialog->reject();
}

// Hiding the card closes the dialog but leaves the connections running.
void TcpConfigCardWidget::hideEvent(QHideEvent *event)
{
    LinkCardBase::hideEvent(event);
    rejectConnectionsDialog();
}

// ---- run-time life ----

void TcpConfigCardWidget::onRuntimeAttached()
{
    // No link is created on attaching; that waits for connectTarget.
    trackConnection(connect(connectButton(), &QAbstractButton::clicked, this, [this] { toggleConnection(); }));
    LinkCardBase::onRuntimeAttached();
    refreshConnectionStatus(0);
}

void TcpConfigCardWidget::onRuntimeDetached()
{
    rejectConnectionsDialog();
    // Done ahead of the base class's part, because releaseTargetLink needs runtime() to reach hub
    // and poller. Failures are cleared too, so each entry ends as NotConnected.
    for (int i = 0; i < m_entries.size(); ++i) {
        releaseTargetLink(i);
        m_entries[i].failure.clear();
    }
    // Addresses changed for the run end with it.
    m_targets = m_projectTargets;
    LinkCardBase::onRuntimeDetached();
    refreshConnectionStatus(0);
}

} // namespace vtl
