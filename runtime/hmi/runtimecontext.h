#pragma once

#include "comm/modbus/modbusreadplan.h"
#include "comm/s7/s7records.h"
#include "runtime/sourcearbiter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPair>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

Q_MOC_INCLUDE("comm/link/link.h")

namespace vtl {

class AutomationEngine;
class CommandAnswers;
class CommandDispatcher;
class CommHub;
class HmiWidget;
class Link;
class Message;
class ModbusPoller;
class PeriodicSender;
class Project;
class ProjectData;
class ReplyWaiter;
class S7Client;
struct BindingSpec;
struct AlarmState;
struct CanFrame;
struct CommandResult;
struct EncodedCommand;
struct SendAction;
struct SendTargets;
namespace CommandEncoder {
struct InputValue;
}

// The messages of one card's links, or of every card's: what a widget that takes messages
// connects to, so that each message reaches only the widgets that read its card.
class MessageRelay : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void messageReceived(const vtl::Message &message, const vtl::DataSource &source);
};

// The run-time hub of one running page. Owns the page's engine (hub, periodic sender,
// project data, automation, Modbus poller, S7 client, dispatch and reply waiting), keeps
// the registry of the page's widgets and the list of their receive bindings, and is what
// widgets, cards and charts talk to. Lives in the GUI thread; created by the surface as
// its child and kept for the surface's whole life.
class RuntimeContext : public QObject
{
    Q_OBJECT
public:
    // What a receive card offers as its action to receive into a data point.
    using ReceivePointAction = std::function<void(const QJsonObject &binding, const QString &name)>;

    explicit RuntimeContext(QObject *parent = nullptr);
    ~RuntimeContext() override;

    // ---- page life ----
    // Takes the page's project before widgets are built.
    void loadProject(const Project &project);
    // An empty id registers nothing; a later registration of an id replaces the earlier.
    void addWidget(const QString &id, QObject *widget);
    // The live widget of an id; null when unknown, deleted or not an HMI widget.
    HmiWidget *widget(const QString &id) const;
    // The live registered object of an id, whatever its class.
    QObject *widgetObject(const QString &id) const;
    // Settings key prefix of a widget's saved UI state; empty when nothing is to be saved.
    QString widgetKey(const QObject *widget) const;
    // Registers one receive binding, or marks its widget or point when it has no source.
    void bindWidget(BindingSpec spec);
    // Fills the binding's source card and endpoint from the route rules; false with the
    // reason when it has no usable source.
    bool resolveBindingSource(BindingSpec &spec, QString *reason) const;
    // The cards as command routing must see them: following what the live links parse.
    QJsonArray routingCards() const;
    // Empty when nobody listens to receivePointRequested.
    ReceivePointAction receivePointAction() const;
    void setActive(bool active);
    // Drops every command that waits for a device reply, without a message.
    void cancelPendingReplies();
    // Lets tracked writes go out (up to 3000 ms, in a local event loop) while the page stops.
    void waitForPendingWrites();
    // Back to the empty state after a page; another page can then be loaded.
    void shutdown();
    // Tests: work added to each walk of the page's bindings for the Modbus poller, so that a
    // small page costs there what a very large one does. Null takes it away.
    static void setReadPointsCostForTests(std::function<void()> cost);

    // Modbus values and S7 items that widgets (real-time charts) want read besides the
    // bindings; an empty list removes the owner's entry.
    void registerModbusReads(QObject *owner, const QList<ModbusReadPoint> &points);
    void registerS7Reads(QObject *owner, const QList<S7::ReadItem> &items);

    // ---- sending (no confirmation, no reply wait) ----
    // Sent once with the context's write tracking; an error result becomes a notification.
    bool sendCommand(const CommandResult &result);
    // Like sendCommand, but the targets always join the writes waited for at stop.
    bool sendTracked(const CommandResult &result);

    // ---- command requests and data-point writes (runtimecontext_requests.cpp) ----
    // The one entry of a running widget's command: checks for a reply wait, resolves the
    // targets, asks for confirmation when wanted, then sends once or starts a periodic job
    // (periodMs > 0). A refused request calls neither done nor reencode.
    // Given `failed`, a single send ends in exactly one of the two (a confirmation cancelled
    // calls failed): done only once every device that answers commands (Modbus masters, S7
    // cards) has accepted it, failed when it was refused, not sent, or a device refused it
    // or stayed silent (that answer is shown as a notification). Without it, done follows
    // the hand-over as before.
    void requestSend(HmiWidget *widget, const CommandResult &result, bool confirm, bool showDetails,
                     const QString &mode, std::function<void()> done, int periodMs,
                     std::function<CommandResult()> reencode, std::function<void()> failed = {});
    // One line on what the command sends, for the confirmation dialog.
    QString payloadSummary(const EncodedCommand &command, const QString &mode) const;
    QString confirmationDetails(const EncodedCommand &command, const QString &mode,
                                const QStringList &targetLabels, const SendTargets &targets,
                                bool periodic) const;
    void onPeriodicFailed(const QString &message);
    // The write command of the data point named by "mbWritePoint" or "s7WritePoint"; a
    // Modbus point is sent to the device its last value came from.
    std::optional<QJsonObject> resolveWritePoint(const QJsonObject &properties, const QString &widgetType,
                                                 QString *error) const;
    // Input look-up of the command encoder: "@widget:id", "@point:name" or "@data:name".
    std::optional<CommandEncoder::InputValue> commandInput(const QString &reference) const;
    // Puts an input widget's value into the local slave table its bindings name.
    void writeSlaveRegister(HmiWidget *widget, double value, bool sendsCommand);

    // ---- read access ----
    CommHub *commHub() const { return m_hub; }
    // The hub's messages from the card's links; with an empty id or "@all", every message. On
    // a page of many charts, each of them called for every message is what the replies cost.
    MessageRelay *messagesOf(const QString &cardId);
    PeriodicSender *periodicSender() const { return m_periodicSender; }
    ProjectData *projectData() const { return m_projectData; }
    AutomationEngine *automationEngine() const { return m_automationEngine; }
    ModbusPoller *modbusPoller() const { return m_modbusPoller; }
    S7Client *s7Client() const { return m_s7Client; }
    CommandDispatcher *dispatcher() const { return m_dispatcher; }
    ReplyWaiter *replyWaiter() const { return m_replyWaiter; }
    bool isActive() const { return m_active; }
    QJsonObject logic() const { return m_logic; }
    QJsonObject frameTemplates() const { return m_frameTemplates; }
    QJsonArray cards() const { return m_cards; }
    QString baseDirectory() const { return m_baseDirectory; }
    QString stateKeyPrefix() const { return m_stateKeyPrefix; }
    QString defaultParseMode() const { return m_defaultParseMode; }
    QString alarmHistoryPath() const { return m_alarmHistoryPath; }
    bool trackWrites() const;
    // The surface writes the project's bit profiles, then emits bitProfilesChanged.
    QJsonObject bitProfiles() const { return m_bitProfiles; }
    void setBitProfiles(const QJsonObject &profiles) { m_bitProfiles = profiles; }
    // Milliseconds of the context's monotonic clock, or of the clock set for tests.
    qint64 nowMs() const;
    void setClock(std::function<qint64()> clock) { m_clockOverride = std::move(clock); }
    // The alarm beep; the system beep unless replaced (tests count it).
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }

    const std::vector<BindingSpec> &bindings() const { return m_bindings; }
    // By canIdKey: identifier in the low 32 bits, extended flag in bit 32.
    QList<int> canBindingPositions(quint64 key) const { return m_canBindingIndex.value(key); }
    QList<int> pointBindingPositions() const { return m_pointBindingIndexes; }
    int widgetStateCount() const { return int(m_widgetStates.size()); }
    QList<ModbusReadPoint> extraModbusReads() const;
    QList<S7::ReadItem> extraS7Reads() const;
    QTimer *alarmSoundTimer() const { return m_alarmSoundTimer; }
    QTimer *s7PollTimer() const { return m_s7PollTimer; }

    // The open send confirmation dialog; closed and dropped when the page stops.
    QWidget *confirmationDialog() const { return m_confirmationDialog.data(); }
    void setConfirmationDialog(QWidget *dialog) { m_confirmationDialog = dialog; }

    // ---- receive roads: received units, CAN frames, Modbus polling and S7 samples ----
    // Slots of the hub, the project data, the poller and the S7 client; received data is
    // ignored while the page is not active.
    void onUnitReceived(const QByteArray &bytes, const vtl::Message &message, const vtl::DataSource &source);
    void onCanFrameDecoded(const vtl::CanFrame &frame, const vtl::Message &message,
                           const vtl::DataSource &source);
    void onValuesChanged(const vtl::Message &values);
    void onStreamClosed(const vtl::DataSource &source, vtl::Link *link);
    // What the poller reads at its next pass; hidden widgets are listed as not needed.
    QList<ModbusReadPoint> modbusReadPoints() const;
    // A polled block brought no valid reply: the values read from it turn stale.
    void onModbusReadUnavailable(vtl::Link &link, const QString &endpoint, const vtl::ModbusReadBlock &block,
                                 int fallbackSlave);
    // The S7 values the page needs now: data points, shown widgets and the charts' items.
    QList<S7::ReadItem> s7ReadItems() const;
    void pollS7();
    void onS7Sample(const vtl::S7::Sample &sample);

    // The tests of the receive roads, also used by the charts, which take their own values:
    // whether a binding takes a decoded message from that source, and whether a failed Modbus
    // block holds what the binding last read from that source.
    bool bindingMatchesSource(const BindingSpec &binding, const Message &message,
                              const DataSource &source) const;
    // As above; ofPolledSlave keeps, for the rest of one message, whether it came from the slave
    // the poller reads on its link, which does not depend on the binding.
    bool bindingMatchesSource(const BindingSpec &binding, const Message &message, const DataSource &source,
                              std::optional<bool> &ofPolledSlave) const;
    bool blockCoversSource(const BindingSpec &binding, const DataSource &source, Link &link,
                           const QString &endpoint, const ModbusReadBlock &block, int fallbackSlave) const;

private:
    void connectReceiveRoads();
    void applyUnit(const QByteArray &bytes, const DataSource &source, bool recalculateEach);
    void applyMessage(const Message &message, const DataSource &source);
    // Positions, in registration order, of the bindings that take received units and whose card
    // filter can accept the source: those of its card and those of any card. A reply of one card
    // walks only what it can feed.
    QList<int> bindingsForCard(const DataSource &source) const;
    void applyValue(const BindingSpec &binding, const QVariant &value, const DataSource &source);
    void showPointState(const BindingSpec &binding, const PointState &state);
    void applyCanIdBindings(const CanFrame &frame, const Message &message, const DataSource &source,
                            quint64 key);
    // Alive and shown (not on a hidden tab page, for example).
    bool widgetShown(const QString &id) const;
    // A widget shown again was not read while hidden: what it polls shows as old until read.
    void markUnreadWhileHidden(QObject *object);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void activeChanged(bool active);
    void s7Sample(const vtl::S7::Sample &sample);
    void modbusReadUnavailable(vtl::Link &link, const QString &endpoint,
                               const vtl::ModbusReadBlock &block, int fallbackSlave);
    void bitProfilesChanged();
    void receivePointRequested(const QJsonObject &binding, const QString &name);
    // type: "成功", "信息", "警告" or "错误".
    void notificationRequested(const QString &title, const QString &content, const QString &type,
                               int durationMs);

private:
    void notify(const QString &title, const QString &content, const QString &type, int durationMs);
    void onAlarmRaised(const AlarmState &alarm);
    void onAlarmSoundTick();
    void beep();
    void onS7Status(const QString &id, const QString &status);
    void onS7Error(const QString &id, const QString &message);
    void onS7WriteFinished(const QString &id, bool success, const QString &error);
    // Drops the replies of links that went away, reconnected or disconnected.
    void onLinksChanged();
    void openConfirmation(SendAction action, bool showDetails);
    void runSendAction(const SendAction &action);
    // Sends through `send`, then ends the widget's request when the devices have answered.
    void sendAwaitingAnswers(HmiWidget *widget,
                             const std::function<bool(const std::shared_ptr<CommandAnswers> &)> &send,
                             const std::function<void()> &done, const std::function<void()> &failed);

    AutomationEngine *m_automationEngine = nullptr;
    bool m_trackWrites = false;
    ProjectData *m_projectData = nullptr;
    QTimer *m_alarmSoundTimer = nullptr;
    CommHub *m_hub = nullptr;
    PeriodicSender *m_periodicSender = nullptr;
    S7Client *m_s7Client = nullptr;
    QTimer *m_s7PollTimer = nullptr;
    QHash<QObject *, QList<S7::ReadItem>> m_extraS7Reads;
    ModbusPoller *m_modbusPoller = nullptr;
    // Own the pending writes and the replies waited for.
    CommandDispatcher *m_dispatcher = nullptr;
    ReplyWaiter *m_replyWaiter = nullptr;
    QPointer<QWidget> m_confirmationDialog;
    QHash<QString, QPointer<QObject>> m_widgets;
    QString m_stateKeyPrefix;
    QString m_baseDirectory;
    QJsonArray m_cards;
    QJsonObject m_logic;
    QString m_defaultParseMode = QStringLiteral("line");
    QHash<QString, SourceArbiter> m_widgetStates;
    std::vector<BindingSpec> m_bindings;
    QHash<quint64, QList<int>> m_canBindingIndex;
    QList<int> m_pointBindingIndexes;
    // The bindings that show each data point, in binding order: a change of a point reaches
    // its displays without a look at every binding of the page.
    QHash<QString, QList<int>> m_bindingsOfDataPoint;
    QHash<QString, QList<int>> m_bindingsOfCard;
    // The relays asked for, by card id (empty: every card's); kept for the context's life.
    QHash<QString, MessageRelay *> m_messageRelays;
    QList<int> m_bindingsOfAnyCard;
    QList<QPair<QObject *, QList<ModbusReadPoint>>> m_extraModbusReads;
    bool m_active = false;
    QJsonObject m_frameTemplates;
    QJsonObject m_bitProfiles;
    QString m_alarmHistoryPath;
    QElapsedTimer m_clock;
    std::function<qint64()> m_clockOverride;
    std::function<void()> m_beep;
};

} // namespace vtl
