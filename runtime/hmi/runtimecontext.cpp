/*
 * Owns the services of a running project, wires them together and carries a project through
 * loading, running and shutdown. loadProject hands the project to the services and turns device
 * points into bindings, and bindWidget resolves the source of each binding and files its position
 * in several indexes, so that incoming data need only visit the bindings it concerns. setActive
 * starts and stops polling, alarms and automation around that state, while shutdown empties it for
 * the next project. Commands, writes and reply waits are passed on to the dispatcher and the
 * waiter.
 */
#include "runtime/hmi/runtimecontext.h"

#include "comm/link/link.h"
#include "comm/s7/s7client.h"
#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/can/canid.h"
#include "core/project/connectionrouting.h"
#include "core/project/datapoints.h"
#include "core/project/project.h"
#include "runtime/alarmhistory.h"
#include "runtime/alarmstate.h"
#include "runtime/commanddispatcher.h"
#include "runtime/commhub.h"
#include "runtime/hmi/automationengine.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/notificationtypes.h"
#include "runtime/hmi/widgets/pushbutton.h"
#include "runtime/modbuspoller.h"
#include "runtime/periodicsender.h"
#include "runtime/projectdata.h"
#include "runtime/replywaiter.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QMetaMethod>
#include <QTimer>

namespace vtl {

namespace {

// Parse modes whose bindings take their values from received units or their messages; the
// others are fed from project data, the CAN identifier index or the S7 samples.
bool takesReceivedUnits(const QString &parseMode)
{
    return parseModeReadsMessages(parseMode) || parseMode == kParseModeHexBytes;
}

// Lets messages of the S7 client, which identifies connections by a plain id, travel through the
// hub's signals as the source of a card.
DataSource cardSource(const QString &cardId)
{
    DataSource source;
    source.cardId = cardId;
    return source;
}

} // namespace

// The order of creation follows the dependencies: later objects receive pointers to earlier ones,
// and the hub comes first because the sender, the poller, the dispatcher and the waiter all need
// it.
RuntimeContext::RuntimeContext(QObject *parent) : QObject(parent)
{
    m_hub = new CommHub(this);

    m_periodicSender = new PeriodicSender(m_hub, this);
    connect(m_periodicSender, &PeriodicSender::failed, this, &RuntimeContext::onPeriodicFailed);

    m_projectData = new ProjectData(this);

    m_alarmSoundTimer = new QTimer(this);
    m_alarmSoundTimer->setInterval(5000);
    // Keeps the project's sound setting on the timer, apart from whether the timer is running.
    // loadProject writes it; setActive and onAlarmRaised read it.
    m_alarmSoundTimer->setProperty("enabled", false);
    connect(m_alarmSoundTimer, &QTimer::timeout, this, &RuntimeContext::onAlarmSoundTick);

    connect(m_projectData, &ProjectData::storageError, this, [this](const QString &message) {
        notify(tr("报警历史"), message, kNotificationError, 2000);
    });
    // valuesChanged reaches the widgets bound to points by name with the receive roads.
    connect(m_projectData, &ProjectData::alarmRaised, this, &RuntimeContext::onAlarmRaised);

    m_automationEngine = new AutomationEngine(this);
    {
        // Rules press push buttons through the button's own rule path.
        AutomationHooks hooks;
        hooks.triggerButton = [](QObject *widget) {
            auto *button = qobject_cast<PushButtonWidget *>(widget);
            // An object that is not a push button yields false, the same answer as a button that
            // refuses the press.
            return button && button->triggerFromRule();
        };
        m_automationEngine->setHooks(std::move(hooks));
    }

    ModbusPollerHooks hooks;
    // The poller asks for its read points and the time through these functions instead of holding
    // copies, so a change here reaches it with the next call.
    hooks.readPoints = [this] { return modbusReadPoints(); };
    hooks.nowMs = [this] { return nowMs(); };
    hooks.readUnavailable = [this](Link &link, const QString &endpoint, const ModbusReadBlock &block,
                                   int fallbackSlave) {
        onModbusReadUnavailable(link, endpoint, block, fallbackSlave);
    };
    m_modbusPoller = new ModbusPoller(m_hub, m_projectData, std::move(hooks), this);

    m_s7Client = new S7Client(this);

    // The pending-write watch (10 ms) and the reply waits live in the dispatcher and the
    // waiter; the dispatcher needs the S7 client for S7 writes, so both follow it.
    m_dispatcher = new CommandDispatcher(m_hub, m_s7Client, this);
    // Hands over a function rather than the cards, so that the dispatcher sees the parse modes of
    // the links connected at that moment.
    m_dispatcher->setModbusCardView([this] { return routingCards(); });
    connect(m_dispatcher, &CommandDispatcher::notificationRequested, this,
            &RuntimeContext::notificationRequested);
    m_replyWaiter = new ReplyWaiter(m_hub, m_dispatcher, this);
    connect(m_replyWaiter, &ReplyWaiter::notificationRequested, this,
            &RuntimeContext::notificationRequested);

    m_s7PollTimer = new QTimer(this);
    // Only the interval is set here. The timer runs between setActive(true) and setActive(false).
    m_s7PollTimer->setInterval(100);

    connect(m_s7Client, &S7Client::statusChanged, this,
            [this](const QString &id, bool, const QString &status) { onS7Status(id, status); });
    connect(m_s7Client, &S7Client::errorOccurred, this, &RuntimeContext::onS7Error);
    connect(m_s7Client, &S7Client::writeFinished, this, &RuntimeContext::onS7WriteFinished);

    // Starting point of nowMs, which counts from here and so is not a time of day.
    m_clock.start();

    // The waiter follows linksChanged and wire data itself; a disconnect prunes as well.
    connect(m_hub, &CommHub::linkDisconnected, this,
            [this](const QString &, const DataSource &) { onLinksChanged(); });
    connectReceiveRoads();
}

// The explicit deletes reverse the order of creation exactly. Left to QObject's cleanup of
// children, the order would not take these dependencies into account.
RuntimeContext::~RuntimeContext()
{
    // Latest first, so nothing outlives what it was built on (the poller keeps plain
    // pointers to the hub and the project data).
    delete m_s7PollTimer;
    delete m_replyWaiter;
    delete m_dispatcher;
    delete m_s7Client;
    delete m_modbusPoller;
    m_modbusPoller = nullptr; // the widgets' show and hide events no longer reach it
    delete m_automationEngine;
    delete m_alarmSoundTimer;
    delete m_projectData;
    delete m_periodicSender;
    delete m_hub;
}

void RuntimeContext::notify(const QString &title, const QString &content, const QString &type,
                            int durationMs)
{
    Q_EMIT notificationRequested(title, content, type, durationMs);
}

void RuntimeContext::onAlarmRaised(const AlarmState &alarm)
{
    // Level 3 and above is reported as an error, levels below it as a warning, in both cases for
    // five seconds.
    notify(tr("%1 级报警 · %2").arg(QString::number(alarm.level), alarm.id), alarm.text,
           alarm.level >= 3 ? kNotificationError : kNotificationWarning, 5000);
    // Sounds at once for the new alarm; the timer repeats the sound every five seconds as long as
    // an audible alarm remains.
    if (m_alarmSoundTimer->property("enabled").toBool() && m_projectData->hasAudibleAlarm())
        beep();
}

void RuntimeContext::onAlarmSoundTick()
{
    if (m_active && m_projectData->hasAudibleAlarm())
        beep();
}

void RuntimeContext::beep()
{
    // An installed function takes the place of the system beep.
    if (m_beep)
        m_beep();
    else
        QApplication::beep();
}

void RuntimeContext::onS7Status(const QString &id, const QString &status)
{
    // Emits the hub's own signal, so S7 states reach the same listeners as those of the other
    // links.
    Q_EMIT m_hub->linkInfo(status, cardSource(id));
}

void RuntimeContext::onS7Error(const QString &id, const QString &message)
{
    Q_EMIT m_hub->linkError(message, cardSource(id));
}

void RuntimeContext::onS7WriteFinished(const QString &id, bool success, const QString &error)
{
    if (success) {
        Q_EMIT m_hub->linkInfo(tr("S7 写入已收到设备应答"), cardSource(id));
        return;
    }
    // A failure goes to the hub's listeners and also to the user as a notification, whereas a
    // success is only reported through the hub.
    Q_EMIT m_hub->linkError(error, cardSource(id));
    notify(tr("S7 写入"), error, kNotificationError, 2000);
}

void RuntimeContext::onLinksChanged()
{
    m_replyWaiter->pruneReplies();
}

qint64 RuntimeContext::nowMs() const
{
    // An installed override replaces the clock completely, for the poller too, since its time hook
    // ends here.
    return m_clockOverride ? m_clockOverride() : m_clock.elapsed();
}

bool RuntimeContext::trackWrites() const
{
    return m_dispatcher->trackWrites();
}

// The steps depend on each other: the cards and the default parse mode must be set before a
// binding can find its source, and the project data must be loaded before bindWidget may mark a
// point as misconfigured. Bindings are added to those present; shutdown is what empties them.
void RuntimeContext::loadProject(const Project &project)
{
    m_baseDirectory = project.baseDirectory();

    // canonicalFilePath is empty for a file that does not exist, so an unsaved or missing project
    // keeps an empty prefix and widgetKey then gives no key. Paths that reach one file through
    // links resolve to the same prefix.
    m_stateKeyPrefix.clear();
    const QString canonical = project.filePath.isEmpty()
        ? QString()
        : QFileInfo(project.filePath).canonicalFilePath();
    if (!canonical.isEmpty()) {
        m_stateKeyPrefix = QStringLiteral("runtimeProjects/")
            + QString::fromLatin1(
                  QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex());
    }

    m_cards = QJsonArray();
    // A std::function, because the lambda has to call itself by name. It visits children as well,
    // so cards nested inside other widgets are found, each parent before its children.
    std::function<void(const QJsonArray &)> walk = [&](const QJsonArray &widgets) {
        for (const QJsonValue &value : widgets) {
            const QJsonObject object = value.toObject();
            const QString type = object.value(QLatin1String("type")).toString();
            if (isConnectionCardType(type, int(RouteMode::Text)) || isConnectionCardType(type, int(RouteMode::S7)))
                m_cards.append(object);
            walk(object.value(QLatin1String("children")).toArray());
        }
    };
    walk(project.widgets);

    m_logic = project.logic;
    m_frameTemplates = project.frameTemplates;
    m_defaultParseMode = project.serialParseMode();
    // The dispatcher gets the cards separately, so whoever changes m_cards must pass them on
    // again, as shutdown does.
    m_dispatcher->setCards(m_cards);
    m_dispatcher->setDefaultParseMode(m_defaultParseMode);

    m_alarmHistoryPath = vtl::alarmHistoryPath(m_logic, project.filePath, project.appName);
    m_projectData->load(m_logic, m_alarmHistoryPath);
    m_automationEngine->load(project);

    m_alarmSoundTimer->setProperty("enabled",
                                   m_logic.value(QLatin1String("soundEnabled")).toBool(false));

    const QJsonArray points = m_logic.value(QLatin1String("points")).toArray();
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        if (!isDevicePoint(point))
            continue;
        // Wraps the point's binding in a minimal widget object, so that points go through the same
        // reader as widgets.
        QJsonObject carrier;
        carrier.insert(QStringLiteral("type"), QStringLiteral("NumericDisplay"));
        carrier.insert(QStringLiteral("binding"), point.value(QLatin1String("binding")));
        std::optional<BindingSpec> spec = readBindingSpec(carrier);
        if (!spec)
            continue;
        // The name is what marks a binding as belonging to a point: it selects the routing purpose
        // in resolveBindingSource and decides in bindWidget where a problem is reported.
        spec->pointName = point.value(QLatin1String("name")).toString();
        bindWidget(std::move(*spec));
    }
}

void RuntimeContext::addWidget(const QString &id, QObject *widget)
{
    if (id.isEmpty() || !widget)
        return;
    widget->QObject::setProperty("vtlWidgetId", id);
    // An id used twice refers to the widget added last. The QPointer makes lookups return null
    // once the widget is deleted.
    m_widgets.insert(id, QPointer<QObject>(widget));
    // Shown again after a hidden tab page: see markUnreadWhileHidden.
    if (widget->isWidgetType())
        widget->installEventFilter(this);
}

QObject *RuntimeContext::widgetObject(const QString &id) const
{
    return m_widgets.value(id).data();
}

HmiWidget *RuntimeContext::widget(const QString &id) const
{
    return qobject_cast<HmiWidget *>(m_widgets.value(id).data());
}

// Builds the key from project prefix, widget type and id, or returns an empty string if one of the
// conditions is not met. The id is written in hex, so an id such as "a1" becomes "6131" and a
// slash inside an id cannot add a level to the key.
QString RuntimeContext::widgetKey(const QObject *widget) const
{
    if (!widget)
        return QString();
    const QString id = widget->QObject::property("vtlWidgetId").toString();
    const auto *hmi = qobject_cast<const HmiWidget *>(widget);
    if (m_stateKeyPrefix.isEmpty() || id.isEmpty() || !hmi)
        return QString();
    return m_stateKeyPrefix + QLatin1Char('/') + hmi->typeName() + QLatin1Char('/')
        + QString::fromLatin1(id.toUtf8().toHex());
}

// Replaces the card and endpoint of the spec with the resolved ones. On failure the spec stays as
// it was and the router is given the reason string to fill.
bool RuntimeContext::resolveBindingSource(BindingSpec &spec, QString *reason) const
{
    // Such a binding reads a project point and not a connection, so there is no route to look for.
    if (spec.parseMode == QStringLiteral("工程数据点"))
        return true;
    RouteRequest request;
    request.mode = routeModeOfParseMode(spec.parseMode);
    const RoutePurpose purpose = spec.pointName.isEmpty() ? RoutePurpose::Source : RoutePurpose::PointSource;
    const std::optional<DataRoute> route =
        resolveRoute(m_cards, m_defaultParseMode, request, DataRoute{spec.sourceCardId, spec.sourceEndpoint},
                     purpose, reason, true);
    if (!route)
        return false;
    spec.sourceCardId = route->cardId;
    spec.sourceEndpoint = route->endpoint;
    return true;
}

// Takes the spec by value and stores it only if its source can be resolved. A rejected one gets no
// index entry and receives no data; the reason appears at the point or on the widget.
void RuntimeContext::bindWidget(BindingSpec spec)
{
    HmiWidget *target = spec.widgetId.isEmpty() ? nullptr : widget(spec.widgetId);
    // Set before the source is resolved, so a badge for a missing connection comes after it.
    if (target)
        target->setDataState(HmiWidget::DataState::Waiting);
    QString reason;
    if (!resolveBindingSource(spec, &reason)) {
        if (!spec.pointName.isEmpty())
            m_projectData->setPointQuality(spec.pointName, ProjectData::SourceMisconfigured, reason);
        else if (target)
            target->setQualityBadge(tr("请选择来源连接"), reason);
        return;
    }
    // The index the spec will have after push_back: with four bindings stored, the new one gets 4.
    // The lists below keep these positions, so removing or reordering single bindings would make
    // them point to the wrong ones.
    const int position = int(m_bindings.size());
    if (spec.parseMode == QStringLiteral("CAN信号"))
        m_canBindingIndex[canIdKey(spec.canId)].append(position);
    // Only the values of messages travel the point road of received units.
    if (!spec.pointName.isEmpty() && parseModeReadsMessages(spec.parseMode))
        m_pointBindingIndexes.append(position);
    if (spec.parseMode == kParseModeDataPoint)
        m_bindingsOfDataPoint[spec.key].append(position);
    // A unit is offered only to the bindings it can feed: with every display of a data point
    // among those of any card, each table of a page's local slaves went to all of them at the start.
    if (takesReceivedUnits(spec.parseMode)) {
        // An empty card and "@all" both mean that a unit from any card may feed the binding.
        if (spec.sourceCardId.isEmpty() || spec.sourceCardId == QLatin1String("@all"))
            m_bindingsOfAnyCard.append(position);
        else
            m_bindingsOfCard[spec.sourceCardId].append(position);
    }
    // The move comes last, as the index lines above still read the spec's fields.
    m_bindings.push_back(std::move(spec));
    // Sent after the binding is stored, so a poller that asks for its points again finds it.
    m_modbusPoller->readPointsChanged();
}

// Returns the loaded cards with the settings of the connected links laid over them. The work is
// done on a copy: m_cards keeps the project's settings, which apply again once a link is gone.
QJsonArray RuntimeContext::routingCards() const
{
    QJsonArray cards = m_cards;
    const QList<Link *> links = m_hub->connectedLinks(QString());
    for (Link *link : links) {
        if (!link)
            continue;
        const QString cardId = link->cardId();
        for (qsizetype i = 0; i < cards.size(); ++i) {
            QJsonObject card = cards.at(i).toObject();
            if (card.value(QLatin1String("id")).toString() != cardId)
                continue;
            QJsonObject properties = card.value(QLatin1String("properties")).toObject();
            properties.insert(QStringLiteral("defaultParser"), link->parseMode());
            // The link's parse mode takes precedence, so frame templates configured for the card
            // must not influence routing any more.
            properties.remove(QStringLiteral("receiveFrameTemplateId"));
            properties.remove(QStringLiteral("receiveFrameTemplateIds"));
            if (!link->isModbusSlave())
                properties.remove(QStringLiteral("modbusRole"));
            // Qt's JSON objects are values, so the changed properties go back into the card and
            // the card back into the array; otherwise the edits would be lost.
            card.insert(QStringLiteral("properties"), properties);
            cards.replace(i, card);
            break;
        }
    }
    return cards;
}

RuntimeContext::ReceivePointAction RuntimeContext::receivePointAction() const
{
    // An empty function tells the caller that nobody listens for the request.
    if (!isSignalConnected(QMetaMethod::fromSignal(&RuntimeContext::receivePointRequested)))
        return ReceivePointAction();
    // The returned function may outlive this context; the QPointer turns a late call into no
    // action.
    QPointer<RuntimeContext> self(const_cast<RuntimeContext *>(this));
    return [self](const QJsonObject &binding, const QString &name) {
        if (self)
            Q_EMIT self->receivePointRequested(binding, name);
    };
}

void RuntimeContext::setActive(bool active)
{
    // On starting, the state is set, the points are recalculated and activeChanged is sent before
    // polling begins, and the automation starts last, when the services it may use are running.
    if (active) {
        m_active = true;
        if (m_alarmSoundTimer->property("enabled").toBool())
            m_alarmSoundTimer->start();
        else
            m_alarmSoundTimer->stop();
        m_projectData->recalculate();
        Q_EMIT activeChanged(true);
        m_modbusPoller->setActive(true);
        m_s7PollTimer->start();
        m_hub->refreshSlaves();
        m_automationEngine->start();
        return;
    }

    {
        // Commands sent while the automation stops are tracked even if tracking was off, and the
        // former setting is restored afterwards. This happens while m_active is still true.
        const bool tracked = m_dispatcher->trackWrites();
        m_dispatcher->setTrackWrites(true);
        m_automationEngine->stop();
        m_dispatcher->setTrackWrites(tracked);
    }
    m_active = false;
    m_alarmSoundTimer->stop();
    cancelPendingReplies();
    m_periodicSender->stopAll();
    if (QWidget *dialog = m_confirmationDialog.data()) {
        // Hidden at once but deleted later, because this call may come from within the dialog's
        // own event handling.
        dialog->hide();
        dialog->deleteLater();
    }
    m_confirmationDialog.clear();
    m_widgetStates.clear();
    m_projectData->resetSources();
    // Follows the reset, so anything the reset adds to the history is written too.
    m_projectData->flushHistory();
    Q_EMIT activeChanged(false);
    // Drops half-received frames; otherwise their bytes would be joined with the first data of the
    // next run.
    for (BindingSpec &spec : m_bindings)
        spec.clearFrameBuffers();
    m_modbusPoller->setActive(false);
    m_s7PollTimer->stop();
    m_s7Client->setReadItems(QList<S7::ReadItem>());
}

void RuntimeContext::cancelPendingReplies()
{
    m_replyWaiter->cancelAll();
}

void RuntimeContext::waitForPendingWrites()
{
    m_dispatcher->waitForPendingWrites();
}

// Returns to the state without a project. Loading an empty project and empty logic clears the
// automation and the project data. Pending writes are dropped here, so a caller that wants them
// finished calls waitForPendingWrites first.
void RuntimeContext::shutdown()
{
    m_baseDirectory.clear();
    m_automationEngine->load(Project());
    m_dispatcher->clearPendingWrites();
    cancelPendingReplies();
    m_periodicSender->stopAll();
    m_projectData->load(QJsonObject(), QString());
    m_alarmSoundTimer->stop();
    m_widgets.clear();
    m_stateKeyPrefix.clear();
    m_cards = QJsonArray();
    m_dispatcher->setCards(m_cards);
    m_logic = QJsonObject();
    m_frameTemplates = QJsonObject();
    m_widgetStates.clear();
    // The bindings and the five indexes after them have to be cleared together, since the indexes
    // hold positions in this list.
    m_bindings.clear();
    m_canBindingIndex.clear();
    m_pointBindingIndexes.clear();
    m_bindingsOfDataPoint.clear();
    m_bindingsOfCard.clear();
    m_bindingsOfAnyCard.clear();
    m_extraModbusReads.clear();
    m_extraS7Reads.clear();
    m_alarmHistoryPath.clear();
    m_s7Client->stopAll();
    m_modbusPoller->clear();
}

// Each call replaces what the owner registered before, and an empty list withdraws it. An entry
// otherwise stays until shutdown.
void RuntimeContext::registerModbusReads(QObject *owner, const QList<ModbusReadPoint> &points)
{
    // A replaced entry moves to the end: the poller sees the owners in the order they last asked.
    m_extraModbusReads.removeIf([owner](const auto &entry) { return entry.first == owner; });
    if (owner && !points.isEmpty())
        m_extraModbusReads.append(qMakePair(owner, points));
    m_modbusPoller->readPointsChanged();
}

// Keeps one list per owner, as for Modbus, but sends no notice of the change; the items are
// collected by extraS7Reads when it is called.
void RuntimeContext::registerS7Reads(QObject *owner, const QList<S7::ReadItem> &items)
{
    if (items.isEmpty())
        m_extraS7Reads.remove(owner);
    else if (owner)
        m_extraS7Reads.insert(owner, items);
}

// Joins the lists of all owners in order; points that two owners ask for appear twice.
QList<ModbusReadPoint> RuntimeContext::extraModbusReads() const
{
    QList<ModbusReadPoint> all;
    for (const auto &entry : m_extraModbusReads)
        all += entry.second;
    return all;
}

QList<S7::ReadItem> RuntimeContext::extraS7Reads() const
{
    QList<S7::ReadItem> all;
    for (auto it = m_extraS7Reads.cbegin(); it != m_extraS7Reads.cend(); ++it)
        all += it.value();
    return all;
}

bool RuntimeContext::sendCommand(const CommandResult &result)
{
    return m_dispatcher->sendCommand(result);
}

bool RuntimeContext::sendTracked(const CommandResult &result)
{
    return m_dispatcher->sendTracked(result);
}

} // namespace vtl
