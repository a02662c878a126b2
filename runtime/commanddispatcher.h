#pragma once

#include "core/command/commandresult.h"
#include "core/command/encodedcommand.h"
#include "core/project/connectionrouting.h"
#include "runtime/sendtarget.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace vtl {

class CommandAnswers;
class CommHub;
class ModbusSlave;
class S7Client;

// Every concrete destination of one command.
struct SendTargets
{
    QList<SendTarget> links;
    QList<QPointer<ModbusSlave>> slaveTables; // take a Modbus write instead of a link
    quint64 s7Epoch = 0;                      // connection epoch of the S7 card; 0: none

    int count() const { return int(links.size() + slaveTables.size()) + (s7Epoch != 0 ? 1 : 0); }
    bool operator==(const SendTargets &other) const;
    bool operator!=(const SendTargets &other) const { return !(*this == other); }
};

// The send core of a running page: resolves a command's card and sub-channel, turns
// the route into targets (links, local slave tables, a connected S7 card), delivers the
// command once and reports every failure or partial delivery as one notification.
// Writes sent with tracking are remembered until their links have put them out.
// GUI thread only.
class CommandDispatcher : public QObject
{
    Q_OBJECT
public:
    CommandDispatcher(CommHub *hub, S7Client *s7, QObject *parent = nullptr);
    ~CommandDispatcher() override;

    // The page's connection cards as loaded.
    void setCards(const QJsonArray &cards) { m_cards = cards; }
    // The run-time view of the cards that Modbus commands resolve against; the loaded
    // cards when not set.
    void setModbusCardView(std::function<QJsonArray()> view) { m_modbusView = std::move(view); }
    void setDefaultParseMode(const QString &mode) { m_defaultParseMode = mode; }
    void setTrackWrites(bool track) { m_trackWrites = track; }
    bool trackWrites() const { return m_trackWrites; }

    // The route ("@all" for every match) or none with the reason in error.
    std::optional<DataRoute> resolveTargets(const EncodedCommand &command, QString *error) const;
    // The command must carry its resolved route.
    SendTargets sendTargets(const EncodedCommand &command) const;
    QStringList targetLabels(const EncodedCommand &command, const SendTargets &targets) const;
    // The destination a widget shows for a command of this kind and route.
    QString targetText(int commandKind, const DataRoute &route) const;

    // With answers, every device that answers a command it took (a Modbus master, an S7
    // card) adds its answer to wait for; the rest count as done when handed over.
    bool sendNow(const CommandResult &result, QList<QByteArray> *sent, bool track,
                 const std::shared_ptr<CommandAnswers> &answers = {});
    bool sendCommand(const CommandResult &result, QList<QByteArray> *sent = nullptr);
    bool sendTracked(const CommandResult &result);
    bool dispatch(const EncodedCommand &command, const SendTargets &targets,
                  QList<QByteArray> *sent = nullptr, const std::shared_ptr<CommandAnswers> &answers = {});

    // Prunes the records of writes that are out; true while any is left.
    bool hasPendingWrites();
    // Forgets every tracked write and stops watching (a page is reset).
    void clearPendingWrites();
    // Lets link, Modbus and S7 results arrive (no user input) until the tracked writes
    // are out, at most MaxStopWaitMs; warns when some are still pending.
    void waitForPendingWrites();
    static constexpr int MaxStopWaitMs = 3000;

Q_SIGNALS:
    // type: "成功", "信息", "警告" or "错误".
    void notificationRequested(const QString &title, const QString &content, const QString &type,
                               int durationMs);

private:
    void notify(const QString &title, const QString &content, const QString &type);
    void onPendingWriteTick();
    QString slaveCardId(const ModbusSlave *slave) const;

    QPointer<CommHub> m_hub;
    QPointer<S7Client> m_s7;
    QJsonArray m_cards;
    std::function<QJsonArray()> m_modbusView;
    QString m_defaultParseMode = QStringLiteral("line");
    bool m_trackWrites = false;
    QList<SendTarget> m_pendingTargets;
    QMap<QString, quint64> m_pendingS7; // card id -> epoch at the send
    QTimer *m_pendingTimer = nullptr;
};

} // namespace vtl
