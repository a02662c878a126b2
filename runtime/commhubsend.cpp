/*
 * Picks the links an encoded command can go out on and sends it there, as CAN frames, Modbus
 * requests or raw bytes. targetsFor turns a command into a sorted list of link, subchannel and
 * token; sendToTarget takes such a list, checks that its targets are still valid and sends to one
 * after the other. CAN goes through a prepare pass before its send pass, while Modbus either hands
 * the request to the link's master, whose reply comes back through a callback, or sends a bare RTU
 * frame. The returned count is of targets that took the command, not of device replies.
 */
#include "runtime/commhub.h"

#include "comm/can/canlink.h"
#include "comm/link/link.h"
#include "comm/modbus/modbusmaster.h"
#include "core/command/commandencoder.h"
#include "core/command/encodedcommand.h"
#include "runtime/commandanswers.h"

#include <algorithm>
#include <optional>

namespace vtl {

namespace {

constexpr int kModbusCommandTimeoutMs = 1000;

// A single-register write (function 6) that names one bit, 0 to 15. The cast folds the lower bound
// into the one comparison: a bit of -1 turns into 4294967295 and fails it, so such a request
// counts as a whole-register write.
bool isBitWrite(const ModbusRequest &request)
{
    return request.function == 6 && quint32(request.bit) <= 15;
}

bool wantsCan(const EncodedCommand &command)
{
    return command.kind == EncodedCommand::CanMessage || command.kind == EncodedCommand::CanFrame;
}

} // namespace

QList<SendTarget> CommHub::targetsFor(const EncodedCommand &command) const
{
    QList<SendTarget> targets;
    // S7 writes get no target here, and sendToTarget returns 0 for them as well.
    if (command.kind == EncodedCommand::S7Write)
        return targets;
    const bool can = wantsCan(command);
    for (Link *link : connectedLinks(command.targetId)) {
        if (link->isCanLink() != can)
            continue;
        // A link that answers as a local slave takes requests, it does not send them.
        if (command.kind == EncodedCommand::Modbus && link->isModbusSlave())
            continue;
        // Without an endpoint the command goes to each subchannel of the link; a token of 0 keeps
        // a subchannel out of the list.
        const QStringList names =
            command.endpoint.isEmpty() ? link->subchannels() : QStringList{command.endpoint};
        for (const QString &name : names) {
            const quint64 token = link->sendToken(name);
            if (token != 0)
                targets.append(SendTarget{link, name, token});
        }
    }
    // Orders the targets by token, then by case-sensitive name, whatever order the links came in.
    // Tokens 7, 3, 3 with names b, z, a come out as 3/a, 3/z, 7/b.
    std::stable_sort(targets.begin(), targets.end(), [](const SendTarget &a, const SendTarget &b) {
        if (a.token != b.token)
            return a.token < b.token;
        return QString::compare(a.subchannel, b.subchannel, Qt::CaseSensitive) < 0;
    });
    return targets;
}

int CommHub::sendToTarget(const EncodedCommand &command, const QList<SendTarget> &targets,
                          QList<QByteArray> *sent, QString *error,
                          const std::shared_ptr<CommandAnswers> &answers)
{
    const QString changed = tr("发送目标已变化，请重新下发");
    // The whole list is checked before the first send, so one stale target stops the command while
    // nothing has gone out.
    for (const SendTarget &target : targets) {
        if (!target.isValid()) {
            if (error)
                *error = changed;
            return 0;
        }
    }
    if (command.kind == EncodedCommand::S7Write)
        return 0;
    if (wantsCan(command))
        return sendCan(command, targets, sent, error);

    int count = 0;
    for (const SendTarget &target : targets) {
        // An earlier send may have changed or closed this one.
        if (!target.isValid()) {
            if (error)
                *error = changed;
            break;
        }
        QByteArray bytes;
        if (command.kind == EncodedCommand::Modbus)
            bytes = sendModbusTo(command.modbus, target, answers);
        else if (target.link->send(command.bytes, target.subchannel))
            bytes = command.bytes;
        // Empty bytes mean this target did not take the command. The loop goes on, and both count
        // and sent leave it out: with three targets of which the second refuses, the result is 2.
        if (bytes.isEmpty())
            continue;
        ++count;
        if (sent)
            sent->append(bytes);
    }
    return count;
}

int CommHub::sendCan(const EncodedCommand &command, const QList<SendTarget> &targets,
                     QList<QByteArray> *sent, QString *error)
{
    // All or nothing: a frame that one channel cannot take goes to none of them.
    QList<CanLink::Prepared> prepared;
    prepared.reserve(targets.size());
    for (const SendTarget &target : targets) {
        CanLink *can = qobject_cast<CanLink *>(target.link.data());
        QString reason;
        std::optional<CanLink::Prepared> ready;
        if (can) {
            ready = command.kind == EncodedCommand::CanFrame ? can->prepareFrame(command.canFrame, &reason)
                                                            : can->prepareMessage(command.can, &reason);
        }
        // The order of the test matters: ready is filled only when the cast gave a CanLink, so can
        // is not null once checkPrepared is reached. After a failed cast reason is still empty.
        if (!ready || !can->checkPrepared(*ready, &reason)) {
            if (error)
                *error = QStringLiteral("%1 \u00B7 %2").arg(target.label(), reason);
            if (target.link)
                Q_EMIT linkError(reason, target.link->sourceForEndpoint(QString()));
            return 0;
        }
        prepared.append(*ready);
    }

    int count = 0;
    // prepared has one entry per target at the same index, since the loop above returns at the
    // first failure.
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const SendTarget &target = targets.at(i);
        // Frames sent by earlier rounds cannot be taken back, so their count is returned along
        // with the error.
        if (!target.isValid()) {
            if (error)
                *error = tr("发送目标已变化，请重新下发");
            return count;
        }
        CanLink *can = qobject_cast<CanLink *>(target.link.data());
        QString reason;
        // A refused copy does not stop the remaining targets, and its reason is stored only while
        // error is empty, so an earlier text is kept.
        if (can && can->sendCopy(prepared.at(i), &reason)) {
            ++count;
            if (sent)
                sent->append(canFrameText(prepared.at(i).frame).toUtf8());
        } else if (error && error->isEmpty()) {
            *error = QStringLiteral("%1 \u00B7 %2").arg(target.label(), reason);
        }
    }
    return count;
}

QByteArray CommHub::sendModbusTo(const ModbusRequest &request, const SendTarget &target,
                                 const std::shared_ptr<CommandAnswers> &answers)
{
    Link *link = target.link.data();
    if (!link)
        return QByteArray();
    const bool bitWrite = isBitWrite(request);
    // Worked out now and captured by value, as is the address below: the reply comes later, when
    // request and target, both references, may be gone.
    const DataSource source = link->sourceForEndpoint(target.subchannel);

    if (isModbusMasterLink(*link)) {
        ModbusMaster *master = link->modbusMaster(target.subchannel);
        if (!master)
            return QByteArray();
        const QPointer<CommHub> hub(this);
        const qint32 address = request.address;
        // The device's answer, told after the hub's own reports; a refused request has none.
        const AnswerSlot answered = answers ? answers->expect() : AnswerSlot();
        const QByteArray frame = master->send(
            request, kModbusCommandTimeoutMs, false,
            [hub, source, bitWrite, address, answered](const ModbusResult &result) {
                // With the hub gone no signal can be emitted, but whoever waits on the slot still
                // gets the outcome.
                if (!hub) {
                    answered(result.ok, result.error);
                    return;
                }
                if (!result.ok) {
                    Q_EMIT hub->linkError(result.error, source);
                    answered(false, result.error);
                    return;
                }
                const QVariant value = result.message.value(QStringLiteral("value"));
                // toLongLong gives 0 for a missing or unreadable address, which would match a
                // write to register 0; numeric tells the two apart.
                bool numeric = false;
                const qint64 replied =
                    result.message.value(QStringLiteral("address")).toLongLong(&numeric);
                if (bitWrite && value.isValid() && numeric && replied == address) {
                    // The register's new value, as if it had been read: a bit write
                    // changes the whole register, and widgets bound to it should see so.
                    Message published = result.message;
                    published.set(QStringLiteral("hr") + QString::number(address), value);
                    Q_EMIT hub->unitReceived(QByteArray(), published, result.source);
                    // A receiver of unitReceived may have deleted the hub, so it is tested again
                    // before the next signal.
                    if (!hub) {
                        answered(true, QString());
                        return;
                    }
                }
                Q_EMIT hub->linkInfo(tr("已收到 Modbus 设备应答"), source);
                answered(true, QString());
            },
            target.subchannel);
        // No frame means no request went out, so the slot taken before the call is withdrawn.
        if (frame.isEmpty())
            answered.cancel();
        return frame;
    }

    // Function 6 carries a whole 16-bit register, so a single bit cannot go out as a bare frame
    // and is refused here.
    if (bitWrite) {
        Q_EMIT linkError(tr("按位写寄存器需要连接使用 Modbus 解析模式"), source);
        return QByteArray();
    }
    // This path takes no answer slot: a returned frame says that the link accepted the bytes, not
    // that the device replied.
    const QByteArray frame = CommandEncoder::modbusRtuFrame(request);
    return link->send(frame, target.subchannel) ? frame : QByteArray();
}

} // namespace vtl
