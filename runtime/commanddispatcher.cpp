/*
 * Takes an encoded command, settles which card and sub-channel it goes to, and hands it to links,
 * local Modbus slave tables or the S7 client. A send runs through resolveTargets, then sendTargets
 * with the resolved route, then dispatch, which counts acceptances and reports shortfalls through
 * notify. The destination text of targetText comes from the same first two steps, so display and
 * sending follow one rule. Tracked sends leave records in m_pendingTargets and m_pendingS7; a 10
 * ms timer prunes them and stops once both are empty, which is what waitForPendingWrites looks
 * for.
 */
#include "runtime/commanddispatcher.h"

#include "comm/link/link.h"
#include "comm/modbus/modbusmaster.h"
#include "comm/modbus/modbusslave.h"
#include "comm/s7/s7client.h"
#include "core/command/modbusvalue.h"
#include "runtime/commandanswers.h"
#include "runtime/commhub.h"

#include <QEventLoop>
#include <QSet>
#include <QTimer>

namespace vtl {

namespace {

QString typeWarning() { return QStringLiteral("警告"); }
QString typeError() { return QStringLiteral("错误"); }

// Only Modbus passes a slave address and function code on to the route matching. A kind without a
// case of its own is routed as a stream command.
RouteRequest routeRequestOf(const EncodedCommand &command)
{
    switch (command.kind) {
    case EncodedCommand::S7Write:
        return RouteRequest{int(RouteMode::S7), 0, 0, false};
    case EncodedCommand::Modbus:
        return RouteRequest{int(RouteMode::Modbus), command.modbus.slave, command.modbus.function, true};
    case EncodedCommand::CanMessage:
    case EncodedCommand::CanFrame:
        return RouteRequest{int(RouteMode::Can), 0, 0, false};
    default:
        return RouteRequest{int(RouteMode::Stream), 0, 0, false};
    }
}

// Works on its own copy, so the caller's command keeps the route it asked for.
EncodedCommand withRoute(EncodedCommand command, const DataRoute &route)
{
    command.targetId = route.cardId;
    command.endpoint = route.endpoint;
    return command;
}

bool isReadFunction(int function)
{
    return CommandEncoder::functionCodeInfo(function).kind == 1;
}

} // namespace

// Order counts: the same two links listed the other way round compare as different. Slave tables
// are compared by identity, not by content, and a destroyed one reads as null.
bool SendTargets::operator==(const SendTargets &other) const
{
    if (links != other.links || s7Epoch != other.s7Epoch
        || slaveTables.size() != other.slaveTables.size())
        return false;
    for (qsizetype i = 0; i < slaveTables.size(); ++i) {
        if (slaveTables.at(i).data() != other.slaveTables.at(i).data())
            return false;
    }
    return true;
}

CommandDispatcher::CommandDispatcher(CommHub *hub, S7Client *s7, QObject *parent)
    : QObject(parent),
      m_hub(hub),
      m_s7(s7),
      m_pendingTimer(new QTimer(this))
{
    m_pendingTimer->setInterval(10);
    // Must stay the first connection to this timer: Qt runs slots in connection order, and
    // waitForPendingWrites relies on the pruning having been done.
    connect(m_pendingTimer, &QTimer::timeout, this, &CommandDispatcher::onPendingWriteTick);
}

CommandDispatcher::~CommandDispatcher() = default;

void CommandDispatcher::notify(const QString &title, const QString &content, const QString &type)
{
    Q_EMIT notificationRequested(title, content, type, 2000);
}

std::optional<DataRoute> CommandDispatcher::resolveTargets(const EncodedCommand &command,
                                                           QString *error) const
{
    // Only Modbus commands use the run-time view, and only when one is set; the other kinds
    // resolve against the loaded cards.
    const QJsonArray cards = command.kind == EncodedCommand::Modbus && m_modbusView
        ? m_modbusView()
        : m_cards;
    QString reason;
    const std::optional<DataRoute> resolved =
        resolveRoute(cards, m_defaultParseMode, routeRequestOf(command),
                     DataRoute{command.targetId, command.endpoint}, RoutePurpose::Send, &reason, true);
    auto refuse = [error](const QString &text) -> std::optional<DataRoute> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!resolved)
        return refuse(reason);
    // A broadcast wants several matches, so it leaves before the checks below that insist on a
    // single destination.
    if (resolved->cardId == kBroadcastRoute)
        return resolved;

    DataRoute route = *resolved;
    // A trial lookup with the resolved route: the checks below judge the destinations that exist
    // right now, not just the card configuration.
    const SendTargets targets = sendTargets(withRoute(command, route));
    // A slave table takes writes only. A read aimed at a card that has a table but no master link
    // therefore gets its own explanation instead of a general "not connected" later.
    if (command.kind == EncodedCommand::Modbus && !route.cardId.isEmpty() && targets.links.isEmpty()
        && isReadFunction(command.modbus.function) && m_hub
        && !m_hub->slaves(route.cardId, QString()).isEmpty())
        return refuse(tr("本机 Modbus 从站表仅接受写入命令，可直接绑定寄存器取值"));

    // One link can appear several times in the targets, once per sub-channel, so links are counted
    // separately from targets.
    QList<Link *> distinct;
    for (const SendTarget &target : targets.links) {
        if (target.link && !distinct.contains(target.link.data()))
            distinct.append(target.link.data());
    }
    // Without a card the destination has to be unique. One link with two sub-channels plus one
    // slave table counts 1 + 1 = 2 and is refused; the link alone counts 1, lends its card id to
    // the route and goes on to the sub-channel check.
    if (route.cardId.isEmpty()) {
        if (distinct.size() + targets.slaveTables.size() > 1)
            return refuse(tr("有多个匹配的发送连接，请选择目标连接或明确启用广播"));
        if (distinct.size() == 1)
            route.cardId = distinct.first()->cardId();
    }
    if (route.endpoint.isEmpty() && distinct.size() == 1 && targets.links.size() >= 2)
        return refuse(tr("当前连接有多个子通道，请选择发送子通道"));
    return route;
}

SendTargets CommandDispatcher::sendTargets(const EncodedCommand &command) const
{
    SendTargets targets;
    if (!m_hub)
        return targets;
    targets.links = m_hub->targetsFor(command);
    if (command.kind == EncodedCommand::Modbus) {
        // Modbus requests go out through master links only; targets whose link is gone are dropped
        // as well.
        targets.links.erase(std::remove_if(targets.links.begin(), targets.links.end(),
                                           [](const SendTarget &t) {
                                               return !t.link || !isModbusMasterLink(*t.link);
                                           }),
                            targets.links.end());
        for (ModbusSlave *slave : m_hub->slaves(command.targetId, command.endpoint)) {
            // A table that would refuse the write is left out here, so it does not count as a
            // missed target in dispatch.
            if (slave->acceptsWrite(command.modbus))
                targets.slaveTables.append(slave);
        }
    } else if (command.kind == EncodedCommand::S7Write && m_s7) {
        targets.s7Epoch = m_s7->cardState(command.targetId);
    }
    return targets;
}

QString CommandDispatcher::slaveCardId(const ModbusSlave *slave) const
{
    // The hub answers by card, so the card is found among the page's cards.
    if (!m_hub)
        return QString();
    for (const QJsonValue &value : m_cards) {
        const QString id = value.toObject().value(QStringLiteral("id")).toString();
        // The hub takes an empty id or the broadcast id as every card, so asking with one of them
        // would match any slave.
        if (id.isEmpty() || id == kBroadcastRoute)
            continue;
        // The cast only makes the pointer type fit contains(); the slave is compared by address
        // and not modified.
        if (m_hub->slaves(id, QString()).contains(const_cast<ModbusSlave *>(slave)))
            return id;
    }
    return QString();
}

QStringList CommandDispatcher::targetLabels(const EncodedCommand &command,
                                            const SendTargets &targets) const
{
    QStringList labels;
    for (const SendTarget &target : targets.links) {
        if (target.link)
            labels.append(target.label());
    }
    for (const QPointer<ModbusSlave> &slave : targets.slaveTables) {
        const QString text = tr("本地 Modbus 从站 %1").arg(command.modbus.slave);
        // A slave destroyed since the lookup still gets a label, just without its card.
        const QString card = slave ? slaveCardId(slave.data()) : QString();
        labels.append(card.isEmpty() ? text : card + QStringLiteral(" \u00B7 ") + text);
    }
    if (targets.s7Epoch != 0)
        labels.append(command.targetId);
    return labels;
}

QString CommandDispatcher::targetText(int commandKind, const DataRoute &route) const
{
    // A probe that carries only kind and route; it is resolved like a real command but not sent.
    EncodedCommand command;
    command.kind = EncodedCommand::Kind(commandKind);
    command.targetId = route.cardId;
    command.endpoint = route.endpoint;
    QString error;
    const std::optional<DataRoute> resolved = resolveTargets(command, &error);
    if (!resolved)
        return error;
    const EncodedCommand routed = withRoute(command, *resolved);
    const QStringList labels = targetLabels(routed, sendTargets(routed));
    if (!labels.isEmpty())
        return tr("目标连接 %1").arg(labels.join(QStringLiteral(", ")));
    // Nothing is reachable, yet the route names a card, so that card is shown as disconnected:
    // card A with endpoint 1 reads "目标 A · 未连接 / 1".
    if (!resolved->cardId.isEmpty() && resolved->cardId != kBroadcastRoute) {
        QString text = tr("目标 %1 · 未连接").arg(resolved->cardId);
        if (!resolved->endpoint.isEmpty())
            text += QStringLiteral(" / ") + resolved->endpoint;
        return text;
    }
    return tr("没有可发送的目标连接");
}

bool CommandDispatcher::sendNow(const CommandResult &result, QList<QByteArray> *sent, bool track,
                                const std::shared_ptr<CommandAnswers> &answers)
{
    // A result with neither command nor error fails silently; the return value is the only sign.
    if (!result.command) {
        if (!result.error.isEmpty())
            notify(tr("提示"), result.error, typeError());
        return false;
    }
    QString error;
    const std::optional<DataRoute> route = resolveTargets(*result.command, &error);
    if (!route) {
        notify(tr("提示"), error, typeWarning());
        return false;
    }
    const EncodedCommand command = withRoute(*result.command, *route);
    const SendTargets targets = sendTargets(command);
    if (!track)
        return dispatch(command, targets, sent, answers);

    // Recorded before dispatch, because the dispatcher may no longer exist afterwards. If the send
    // fails, the next pruning drops the record unless its link is still busy with other writes.
    for (const SendTarget &target : targets.links) {
        if (!m_pendingTargets.contains(target))
            m_pendingTargets.append(target);
    }
    // One entry per card: a later send replaces the epoch kept from an earlier one.
    if (targets.s7Epoch != 0)
        m_pendingS7.insert(command.targetId, targets.s7Epoch);
    const QPointer<CommandDispatcher> self(this);
    const bool ok = dispatch(command, targets, sent, answers);
    // With the timer already running, its next tick does the pruning, so the check is skipped.
    // Writes that are out by now do not start it at all.
    if (self && !m_pendingTimer->isActive() && hasPendingWrites())
        m_pendingTimer->start();
    return ok;
}

bool CommandDispatcher::sendCommand(const CommandResult &result, QList<QByteArray> *sent)
{
    // Follows the page's tracking setting, whereas sendTracked tracks regardless of it.
    return sendNow(result, sent, m_trackWrites);
}

bool CommandDispatcher::sendTracked(const CommandResult &result)
{
    return sendNow(result, nullptr, true);
}

bool CommandDispatcher::dispatch(const EncodedCommand &command, const SendTargets &targets,
                                 QList<QByteArray> *sent, const std::shared_ptr<CommandAnswers> &answers)
{
    if (command.kind == EncodedCommand::S7Write) {
        QString error;
        S7::WriteRequest request;
        request.cardId = command.targetId;
        request.address = command.s7Address;
        request.bytes = command.s7Data;
        if (!m_s7) {
            notify(tr("S7 写入"), tr("未连接，命令未发送"), typeWarning());
            return false;
        }
        // A failed write is shown when its outcome arrives (the page's S7 road): the
        // answer only says so.
        const AnswerSlot answered = answers ? answers->expect() : AnswerSlot();
        // Passes on success or failure but drops the error text, so waiting code does not show it
        // a second time.
        const auto outcome = [answered](bool success, const QString &) { answered(success, QString()); };
        if (!m_s7->write(request, &error, answers ? S7Client::WriteAnswer(outcome) : S7Client::WriteAnswer())) {
            // The answer was registered before the write was tried; a refused write brings none,
            // so the slot is given back and nobody waits for it.
            answered.cancel();
            notify(tr("S7 写入"), error, typeWarning());
            return false;
        }
        if (sent)
            sent->append(command.s7Data);
        return true;
    }

    // Slave tables and links can emit signals while they take the command, and a receiver may
    // delete this dispatcher. The guard is checked before any further member is used.
    const QPointer<CommandDispatcher> self(this);
    int accepted = 0;
    for (const QPointer<ModbusSlave> &slave : targets.slaveTables) {
        // A slave that has gone or refuses adds nothing here but still counts in targets.count(),
        // so it shows up as a partial delivery.
        if (slave && slave->applyCommand(command.modbus))
            ++accepted;
    }
    QString hubError;
    if (m_hub && !targets.links.isEmpty())
        accepted += m_hub->sendToTarget(command, targets.links, sent, &hubError, answers);
    if (!self)
        return false;
    const int count = targets.count();
    // The hub's own reason wins and is shown as an error. Without one, the text tells a missing
    // connection from connected links that did not take the command, as a warning.
    if (accepted == 0) {
        QString text = hubError;
        if (text.isEmpty()) {
            text = m_hub && m_hub->hasConnectedLink() ? tr("没有链路接收该命令")
                                                      : tr("未连接，命令未发送");
        }
        notify(tr("提示"), text, hubError.isEmpty() ? typeWarning() : typeError());
        return false;
    }
    if (accepted == count)
        return true;
    // Partial delivery also returns false, although some devices have the command. With two links
    // and one slave table, of which one link fails, the text says 2/3; resending would reach the
    // other two again.
    QString text = tr("仅 %1/%2 个发送目标已提交").arg(accepted).arg(count);
    if (!hubError.isEmpty())
        text += QLatin1Char('\n') + hubError;
    notify(tr("提示"), text, typeWarning());
    return false;
}

bool CommandDispatcher::hasPendingWrites()
{
    m_pendingTargets.erase(
        std::remove_if(m_pendingTargets.begin(), m_pendingTargets.end(),
                       [](const SendTarget &target) {
                           // A target that is no longer valid has nothing left to wait for, so its
                           // record goes.
                           if (!target.isValid())
                               return true;
                           Link *link = target.link.data();
                           if (link->isBusy(target.subchannel))
                               return false;
                           // An idle link is not enough for Modbus: the master may still hold
                           // queued writes for this sub-channel.
                           if (isModbusMasterLink(*link)) {
                               ModbusMaster *master = link->modbusMaster(target.subchannel);
                               if (master && master->hasPendingWrites())
                                   return false;
                           }
                           return true;
                       }),
        m_pendingTargets.end());
    for (auto it = m_pendingS7.begin(); it != m_pendingS7.end();) {
        // Asks with the epoch saved at the send, so the question concerns that connection of the
        // card and not a later one.
        if (m_s7 && m_s7->hasPendingWrites(it.key(), it.value()))
            ++it;
        else
            it = m_pendingS7.erase(it);
    }
    return !m_pendingTargets.isEmpty() || !m_pendingS7.isEmpty();
}

void CommandDispatcher::onPendingWriteTick()
{
    if (!hasPendingWrites())
        m_pendingTimer->stop();
}

void CommandDispatcher::clearPendingWrites()
{
    m_pendingTimer->stop();
    m_pendingTargets.clear();
    m_pendingS7.clear();
}

void CommandDispatcher::waitForPendingWrites()
{
    if (!hasPendingWrites())
        return;
    // The timer connection below uses the loop as its context, so it ends with the loop when this
    // method returns.
    QEventLoop loop;
    // Connected after the pruning slot, so it sees the timer the pruning stopped.
    connect(m_pendingTimer, &QTimer::timeout, &loop, [this, &loop] {
        if (!m_pendingTimer->isActive())
            loop.quit();
    });
    // Precise: a coarse timer may end the wait up to 5 % early.
    QTimer::singleShot(MaxStopWaitMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // The wait ends in one of two ways: a tick finds nothing pending and stops the timer, or 3000
    // ms pass. In the second case the timer keeps running and goes on pruning.
    m_pendingTimer->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop does not tell why it ended, so the records are checked once more before warning.
    if (hasPendingWrites())
        notify(tr("提示"), tr("停止运行时仍有写入命令待发送，请检查设备状态"), typeWarning());
}

} // namespace vtl
