#pragma once

#include "core/can/canframe.h"
#include "core/common/datasource.h"
#include "core/common/message.h"
#include "core/parsing/parser.h"
#include "runtime/sendtarget.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

Q_MOC_INCLUDE("comm/can/canlink.h")

namespace vtl {

class CanLink;
class CommandAnswers;
class Link;
class ModbusSlave;
class VirtualSerialPair;
struct CanChannelTarget;
struct EncodedCommand;
struct ModbusRequest;
enum class SendStatus;

// The one place through which a running page reaches its devices. Cards register the
// links and local slaves they own; the hub holds guarded pointers only, re-emits their
// traffic and status under a source that names card, connection and sub-channel, and
// is where every send starts. Lives in the GUI thread.
class CommHub : public QObject
{
    Q_OBJECT
public:
    explicit CommHub(QObject *parent = nullptr);
    ~CommHub() override;

    // ---- link registry ----
    // A link registered already stays as it is. A non-empty card id becomes the link's.
    void addLink(Link *link, const QString &cardId);
    // Unregisters without closing or deleting; the link keeps its card id.
    void removeLink(Link *link);
    void closeAll();
    // Connected links of one card, or of every card for an empty id or exactly "@all".
    QList<Link *> connectedLinks(const QString &cardId) const;
    // Connected CAN links of the card that can send to the channel (any, when empty).
    QList<CanLink *> canLinks(const CanChannelTarget &target) const;
    bool hasConnectedLink() const;
    // The registered link that issued the source's token (for its sub-channel, when named).
    Link *linkForSource(const DataSource &source) const;

    void setDefaultParser(const QJsonObject &object);
    QString defaultParser() const { return m_defaultParser; }
    QJsonObject defaultParserConfig() const { return m_defaultParserConfig; }
    // 16 lower-case hex digits, the same until the next setDefaultParser.
    QString instanceId() const;
    VirtualSerialPair *serialPair() const { return m_serialPair; }

    // ---- sending ----
    // Every connected destination of the command's card and endpoint, by token, then
    // sub-channel. Empty for an S7 write.
    QList<SendTarget> targetsFor(const EncodedCommand &command) const;
    // The number of targets that sent. Nothing is sent when a target changed since it
    // was resolved; error (when given) receives the reason of a failure. With answers,
    // every Modbus master that takes the request adds the device's answer to wait for.
    int sendToTarget(const EncodedCommand &command, const QList<SendTarget> &targets,
                     QList<QByteArray> *sent = nullptr, QString *error = nullptr,
                     const std::shared_ptr<CommandAnswers> &answers = {});

    // ---- local Modbus slave tables ----
    void addSlave(ModbusSlave *slave, const QString &cardId);
    // Publishes a message of the slave's table as received data under the slave's source.
    void emitReceived(const Message &message, ModbusSlave *slave);
    // Every live slave's whole table, slave by slave in registration order.
    void refreshSlaves();
    QList<ModbusSlave *> slaves(const QString &cardId, const QString &endpoint) const;

Q_SIGNALS:
    void messageReceived(const vtl::Message &message,
                         const vtl::DataSource &source = vtl::DataSource());
    void rawReceived(const QByteArray &bytes, const vtl::DataSource &source = vtl::DataSource());
    void unitReceived(const QByteArray &bytes, const vtl::Message &message,
                      const vtl::DataSource &source = vtl::DataSource());
    void wireReceived(const QByteArray &bytes, const vtl::DataSource &source);
    void frameRejected(const vtl::FrameNotice &notice, const vtl::DataSource &source);
    void bytesSent(const QByteArray &bytes, const vtl::DataSource &source = vtl::DataSource());
    void streamClosed(const vtl::DataSource &source, vtl::Link *link = nullptr);
    void linkConnected(const QString &description,
                       const vtl::DataSource &source = vtl::DataSource());
    void linkDisconnected(const QString &description,
                          const vtl::DataSource &source = vtl::DataSource());
    void linkError(const QString &message, const vtl::DataSource &source = vtl::DataSource());
    void linkWarning(const QString &message, const vtl::DataSource &source = vtl::DataSource());
    void linkInfo(const QString &message, const vtl::DataSource &source = vtl::DataSource());
    void canFrames(vtl::CanLink *link, const QList<vtl::CanFrame> &frames, bool sent,
                   const vtl::DataSource &source = vtl::DataSource());
    void canFrameDecoded(const vtl::CanFrame &frame, const vtl::Message &message,
                         const vtl::DataSource &source);
    void canLinkConnected(vtl::CanLink *link);
    void canPeriodicResult(qulonglong task, vtl::SendStatus status, const QString &error);
    void canLegacyCyclesChanged();
    void slaveLog(const QString &text, const QString &level,
                  const vtl::DataSource &source = vtl::DataSource());
    void slavesChanged();
    void connectionStateChanged(bool anyConnected);
    void linksChanged();

private:
    void relay(Link *link);
    void onLinkDestroyed();
    // connectionStateChanged, then linksChanged.
    void announceConnectionState();
    void onSlaveDestroyed(const ModbusSlave *slave);
    DataSource slaveSource(const ModbusSlave *slave) const;
    int sendCan(const EncodedCommand &command, const QList<SendTarget> &targets,
                QList<QByteArray> *sent, QString *error);
    QByteArray sendModbusTo(const ModbusRequest &request, const SendTarget &target,
                            const std::shared_ptr<CommandAnswers> &answers);

    QList<QPointer<Link>> m_linkList;
    QList<QPointer<ModbusSlave>> m_slaveList;
    QHash<const ModbusSlave *, DataSource> m_slaveSources;
    QString m_defaultParser;
    QJsonObject m_defaultParserConfig;
    VirtualSerialPair *m_serialPair = nullptr;
    mutable QString m_cachedInstanceId;
};

} // namespace vtl
