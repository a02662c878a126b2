// The transmit side of CanLink: per-identifier ordering, cyclic tasks and legacy cycles.
#include "comm/can/canlink.h"

#include "comm/can/isotptransport.h"
#include "comm/can/j1939transport.h"
#include "core/can/cansignalset.h"
#include "core/command/encodedcommand.h"
#include "core/common/sequence.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace vtl {

namespace {

QString ownedText(const CanFrame &frame, const QString &owner)
{
    return CanLink::tr("CAN 报文 %1 的周期发送由 %2 控制")
        .arg(formatCanId(frame.id, frame.extended), owner);
}

QString queueFullText()
{
    return QCoreApplication::translate("CanBackend", "CAN 发送队列已满");
}

// An empty mask stands for a whole frame with no signal mask, so it counts as overlapping, as do
// masks of unequal length. Masks F0 and 0F are disjoint, while F0 and 18 share bit 10 and are not.
bool masksDisjoint(const QByteArray &a, const QByteArray &b)
{
    if (a.isEmpty() || a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i] & b[i])
            return false;
    }
    return true;
}

} // namespace

// Turns a message command into a frame ready for sendCopy or startCyclic. The result carries the
// current generation, so checkPrepared and startCyclic can refuse it once the link has been closed
// or reopened.
std::optional<CanLink::Prepared> CanLink::prepareMessage(const CanMessageCommand &command,
                                                         QString *error)
{
    auto fail = [error](const QString &text) -> std::optional<Prepared> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!m_signalSet)
        return fail(tr("CAN 未连接"));
    QString message;
    const auto encoded = m_signalSet->encode(command, &message, usesJ1939Ids(),
                                             usesIsoTp() ? &m_isoTp->pairMap() : nullptr);
    if (!encoded)
        return fail(message);
    Prepared prepared;
    prepared.frame = encoded->frame;
    // A negative cycle becomes 0, which means send once.
    prepared.cycleMs = quint32(qMax(0, encoded->cycleMs));
    prepared.writeMask = encoded->writeMask;
    prepared.baseData = encoded->baseData;
    prepared.linkGeneration = m_generation;
    // Lets the send path pass cycleMs on to the slot, where a period above 0 starts or retimes a
    // legacy cycle.
    prepared.fromMessage = true;
    if (prepared.frame.fd && !m_settings.canFd)
        return fail(tr("报文 %1 是 CAN FD 报文，请在 CAN 卡片上勾选 CAN FD 后重新连接")
                        .arg(encoded->label));
    // The route is checked in the order sendTracked uses: ISO-TP channel identifiers first, then
    // classic frames over 8 bytes through J1939. Both places must agree, or a frame accepted here
    // could take another path when sent.
    if (m_isoTp->isChannelId(prepared.frame)) {
        if (!m_isoTp->checkSend(prepared.frame, &message))
            return fail(message);
    } else if (!prepared.frame.fd && prepared.frame.data.size() > 8
               && !m_j1939->checkSend(prepared.frame, &message)) {
        return fail(message);
    }
    prepared.frame.brs = prepared.frame.fd && m_settings.brs;
    prepared.frame.initialStateMapped =
        !prepared.writeMask.isEmpty()
        && m_initialMapping.targets.contains(canIdKey(prepared.frame.id, prepared.frame.extended));
    // Merging now brings out a missing initial state while the caller can still be told. Doing it
    // again at send time is harmless: bits under the mask stay as they are, and the others are
    // taken afresh from the base of that moment.
    const auto merged = mergeWithBase(prepared, &message);
    if (!merged)
        return fail(message);
    prepared.frame = *merged;
    return prepared;
}

// Prepares a raw frame. writeMask stays empty, so mergeWithBase passes the data through unchanged,
// and fromMessage stays false, so a plain send of it neither starts a legacy cycle nor replaces
// the slot's lastFrame.
std::optional<CanLink::Prepared> CanLink::prepareFrame(const CanFrame &frame, QString *error)
{
    auto fail = [error](const QString &text) -> std::optional<Prepared> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    QString message;
    if (!sendAllowed(&message))
        return fail(message);
    if (frame.fd && !m_settings.canFd)
        return fail(tr("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）"));
    Prepared prepared;
    prepared.frame = frame;
    if (m_isoTp->isChannelId(frame)) {
        if (!m_isoTp->checkSend(frame, &message))
            return fail(message);
    } else if (frame.fd) {
        // CAN FD has fixed payload lengths above 8 bytes, so a size in between is filled up to the
        // next one; more than 64 bytes cannot be sent.
        if (!padToCanFdLength(prepared.frame.data))
            return fail(tr("CAN FD 数据最多 64 字节"));
    } else if (frame.data.size() > 8 && !m_j1939->checkSend(frame, &message)) {
        return fail(message);
    }
    prepared.linkGeneration = m_generation;
    return prepared;
}

// Fills the bits the command does not write, so that signals sent separately under one identifier
// do not overwrite each other. The base is the last frame confirmed as sent from this slot or,
// failing that, baseData with the mapped initial state applied.
std::optional<CanFrame> CanLink::mergeWithBase(const Prepared &prepared, QString *error) const
{
    if (prepared.writeMask.isEmpty())
        return prepared.frame;
    const quint64 key = canIdKey(prepared.frame.id, prepared.frame.extended);
    QByteArray base;
    const auto slot = m_slots.constFind(key);
    // A last frame of another length may have another layout, so it is not used as the base.
    if (slot != m_slots.constEnd() && slot->lastFrame
        && slot->lastFrame->data.size() == prepared.baseData.size()) {
        base = slot->lastFrame->data;
    } else {
        base = prepared.baseData;
        if (!applyCanInitialState(m_initialMapping, CanId{prepared.frame.id, prepared.frame.extended},
                                  base, monotonicMillis(), m_settings.txInitialMaxAgeMs, error))
            return std::nullopt;
    }
    CanFrame frame = prepared.frame;
    QByteArray data = frame.data;
    data.resize(qMax(data.size(), base.size()), '\0');
    for (int i = 0; i < base.size(); ++i) {
        // Bytes past the end of the mask count as not written and come from the base.
        const char mask = i < prepared.writeMask.size() ? prepared.writeMask[i] : char(0);
        // With data 12, mask 0F and base A5 (hex), the low digit comes from the data and the high
        // digit from the base, giving A2.
        data[i] = char((data[i] & mask) | (base[i] & ~mask));
    }
    frame.data = data;
    return frame;
}

// Tells whether sendCopy may take the frame now: same connection, sending allowed, no signal held
// by a cyclic task, and room in the queue if it must wait.
bool CanLink::checkPrepared(const Prepared &prepared, QString *error) const
{
    if (prepared.linkGeneration != m_generation) {
        if (error)
            *error = tr("CAN 未连接");
        return false;
    }
    if (!sendAllowed(error))
        return false;
    const auto slot = m_slots.constFind(canIdKey(prepared.frame.id, prepared.frame.extended));
    if (slot == m_slots.constEnd())
        return true;
    // A one-off send may share an identifier with a cyclic task as long as their signals do not
    // overlap. A raw frame has an empty mask and is therefore refused while a task holds the
    // identifier.
    if (slot->cyclicTask
        && !masksDisjoint(prepared.writeMask, slot->cyclicTask->prepared.writeMask)) {
        if (error)
            *error = ownedText(prepared.frame, slot->cyclicTask->owner);
        return false;
    }
    // m_queued counts waiting frames over all identifiers. The limit matters just for a frame that
    // would have to wait; one whose slot is free goes out even when the other queues are full.
    if ((slot->inFlightSequence != 0 || !slot->queue.isEmpty()) && m_queued >= kQueueLimit) {
        if (error)
            *error = queueFullText();
        return false;
    }
    return true;
}

// Sends the frame at once or queues it behind earlier ones of the same identifier, so there is one
// frame in flight per identifier and their order is kept. True means accepted; a queued frame can
// still fail later, which transmitNext reports.
bool CanLink::sendCopy(const Prepared &prepared, QString *error)
{
    if (!checkPrepared(prepared, error))
        return false;
    Prepared copy = prepared;
    const quint64 key = canIdKey(copy.frame.id, copy.frame.extended);
    const auto slot = m_slots.find(key);
    if (slot != m_slots.end()) {
        // The cyclic task already repeats this identifier, so the send must not start a legacy
        // cycle next to it.
        if (slot->cyclicTask)
            copy.cycleMs = 0;
        if (slot->inFlightSequence != 0 || !slot->queue.isEmpty()) {
            // The frame waits unmerged, and transmitNext merges it when its turn comes, so it
            // picks up what the frames ahead of it changed. The bus-off epoch is stored to tell
            // whether the bus went off in the meantime.
            slot->queue.append({copy, busOffEpoch()});
            ++m_queued;
            return true;
        }
    }
    const auto merged = mergeWithBase(copy, error);
    if (!merged)
        return false;
    // An empty cycle marks a raw frame, while 0 marks a message sent once. onTransmitCompleted and
    // isBusy treat the two differently.
    return sendTracked(*merged, copy.fromMessage ? std::optional<quint32>(copy.cycleMs) : std::nullopt,
                       error, 0);
}

// Ends the send in flight on a slot, then updates the merge base, legacy cycle and cyclic task
// from its result and lets the next frame go. Signals come last, since their receivers may close
// or delete the link.
void CanLink::onTransmitCompleted(const CanFrame &frame, bool success, const QString &error)
{
    // Frames without a sequence number were not started by sendTracked and own no slot.
    if (frame.txSequence == 0)
        return;
    const quint64 key = canIdKey(frame.id, frame.extended);
    const auto it = m_slots.find(key);
    // A report for an older send, or a second one for the same send, must not release the frame
    // now in flight.
    if (it == m_slots.end() || it->inFlightSequence != frame.txSequence)
        return;
    CanTxSlot &slot = *it;
    // Read these before the fields are cleared; the clearing frees the slot for the next send.
    const std::optional<quint32> cycle = slot.inFlightCycle;
    const quint64 task = slot.inFlightTask;
    slot.inFlightSequence = 0;
    slot.inFlightCycle.reset();
    slot.inFlightTask = 0;

    bool cyclesChanged = false;
    if (success) {
        if (cycle || task != 0) {
            // This copy becomes the merge base and the frame that a legacy cycle repeats, so the
            // marks of the finished transfer are taken off.
            CanFrame last = frame;
            last.transportFrames = 0;
            last.transferId = 0;
            last.isoTp = false;
            slot.lastFrame = last;
        }
        // A period above 0 starts the legacy cycle or changes its interval. A message with cycle 0
        // leaves a running cycle alone, but the cycle repeats the new data from then on.
        if (cycle && *cycle > 0) {
            if (slot.legacyCycleId == 0 || slot.legacyPeriodMs != *cycle)
                cyclesChanged = true;
            if (slot.legacyCycleId == 0) {
                slot.legacyCycleId = nextToken();
                slot.legacySent = 0;
                slot.legacySkipped = 0;
            }
            ++slot.legacySent;
            slot.legacyPeriodMs = *cycle;
            updateCycleTimer(key, slot);
        }
        // Repeats sent by cyclicTick carry the cycle's own id in place of a task id.
        if (task != 0 && task == slot.legacyCycleId)
            ++slot.legacySent;
    }
    bool reportTask = false;
    if (task != 0 && slot.cyclicTask && slot.cyclicTask->task == task) {
        // The first success confirms the task, which then replaces the legacy cycle on this
        // identifier. A failure ends the task, even after earlier successes.
        if (success) {
            if (slot.legacyCycleId != 0)
                cyclesChanged = true;
            slot.legacyCycleId = 0;
            slot.legacyPeriodMs = 0;
            slot.cyclicTask->confirmed = true;
        } else {
            slot.cyclicTask.reset();
        }
        reportTask = true;
        updateCycleTimer(key, slot);
    }
    // An unconfirmed task can be left here when it was started while another frame was in flight:
    // its first transmitNext found the slot busy and returned. The slot may be erased below, so
    // the reference must not be used after this point.
    if (!slot.queue.isEmpty() || (slot.cyclicTask && !slot.cyclicTask->confirmed))
        scheduleTransmitNext(key);
    else
        removeSlotIfIdle(key);

    QPointer<CanLink> self(this);
    if (reportTask)
        Q_EMIT periodicResult(task, success ? SendStatus::Sent : SendStatus::Failed, error);
    if (cyclesChanged && self)
        Q_EMIT legacyCyclesChanged();
}

// Goes through the event loop so that the completion being handled finishes before the next send
// starts. A call left over from before a reset sees another generation and does nothing.
void CanLink::scheduleTransmitNext(quint64 key)
{
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, key, generation] {
            if (generation == m_generation)
                transmitNext(key);
        },
        Qt::QueuedConnection);
}

// A slot with a lastFrame stays, since that frame is the base for later merges and the content of
// a legacy cycle.
void CanLink::removeSlotIfIdle(quint64 key)
{
    const auto it = m_slots.find(key);
    if (it == m_slots.end() || it->lastFrame || it->cyclicTask || it->inFlightSequence != 0
        || !it->queue.isEmpty())
        return;
    if (it->timer) {
        it->timer->stop();
        // The removal can run inside this timer's own timeout through cyclicTick, so the timer
        // must not be deleted directly.
        it->timer->deleteLater();
    }
    m_slots.erase(it);
}

// Sends the next waiting frame of one identifier, or the first frame of an unconfirmed cyclic task
// when nothing waits. It goes round again just for entries that were dropped; once a send has been
// tried, its completion schedules the rest.
void CanLink::transmitNext(quint64 key)
{
    const quint64 generation = m_generation;
    QPointer<CanLink> self(this);
    for (;;) {
        if (!isConnected())
            return;
        const auto it = m_slots.find(key);
        if (it == m_slots.end() || it->inFlightSequence != 0)
            return;
        if (it->queue.isEmpty()) {
            if (it->cyclicTask && !it->cyclicTask->confirmed)
                cyclicTick(key);
            else
                removeSlotIfIdle(key);
            return;
        }
        // Taken out by value, because the signals below may lead to the slot being cleared.
        const auto entry = it->queue.takeFirst();
        --m_queued;
        const Prepared &prepared = entry.first;
        // A different epoch means the bus went off after the frame was queued, even if it has
        // recovered since. Sending it now would put stale data on the bus.
        if (entry.second != busOffEpoch()) {
            // The send was accepted, so its loss is told rather than swallowed.
            Q_EMIT errorOccurred(tr("CAN 报文 %1 未发送：%2")
                                     .arg(formatCanId(prepared.frame.id, prepared.frame.extended),
                                          canBusOffText()),
                                 QString());
            if (!self || generation != m_generation)
                return;
            continue;
        }
        QString message;
        const auto merged = mergeWithBase(prepared, &message);
        if (merged) {
            const auto cycle = prepared.fromMessage ? std::optional<quint32>(prepared.cycleMs)
                                                    : std::nullopt;
            if (!sendTracked(*merged, cycle, &message, 0) && self && generation == m_generation)
                reportError(message);
            // Leave on failure too: sendTracked has already completed the send as failed, which
            // schedules the remaining entries.
            return;
        }
        if (takeErrorReport(message))
            Q_EMIT errorOccurred(message, QString());
        if (!self || generation != m_generation)
            return;
    }
}

// Claims an identifier for a cyclic task. True means the claim was accepted; the outcome of the
// first send arrives later through periodicResult.
bool CanLink::startCyclic(const Prepared &prepared, quint64 task, const QString &owner,
                          quint32 periodMs, QString *error, Producer producer)
{
    if (prepared.linkGeneration != m_generation)
        return false;
    if (!sendAllowed(error))
        return false;
    const quint64 key = canIdKey(prepared.frame.id, prepared.frame.extended);
    CanTxSlot &slot = m_slots[key];
    slot.key = key;
    if (slot.cyclicTask) {
        if (error)
            *error = ownedText(prepared.frame, slot.cyclicTask->owner);
        return false;
    }
    slot.cyclicTask = CanCyclicTask{prepared, task, owner, periodMs, std::move(producer), false};
    // An unconfirmed task has no running timer, so this also pauses a legacy cycle. It resumes if
    // the task ends before its first success.
    updateCycleTimer(key, slot);
    const quint64 generation = m_generation;
    // Queued so that the caller has its return value before the first periodicResult. The task id
    // is compared because the task may be stopped, and another one started, before the call runs.
    QMetaObject::invokeMethod(
        this,
        [this, key, generation, task] {
            if (generation != m_generation)
                return;
            const auto it = m_slots.constFind(key);
            if (it != m_slots.constEnd() && it->cyclicTask && it->cyclicTask->task == task)
                transmitNext(key);
        },
        Qt::QueuedConnection);
    return true;
}

// One timer beat of a slot: repeats the legacy frame or sends the next frame of the cyclic task.
// transmitNext also calls it directly for a task's first send, before the timer runs.
void CanLink::cyclicTick(quint64 key)
{
    auto it = m_slots.find(key);
    if (it == m_slots.end())
        return;
    QPointer<CanLink> self(this);
    if (!it->cyclicTask) {
        if (it->legacyCycleId == 0)
            return;
        if (it->inFlightSequence == 0 && it->queue.isEmpty() && sendAllowed(nullptr)
            && it->lastFrame) {
            QString message;
            // No cycle value is passed, so the repeat leaves the period alone; the cycle id in the
            // task field lets the completion count it.
            if (!sendTracked(*it->lastFrame, std::nullopt, &message, it->legacyCycleId) && self)
                reportError(message);
        } else {
            ++it->legacySkipped;
        }
        return;
    }
    const quint64 task = it->cyclicTask->task;
    // The beat is dropped rather than queued, so a slow bus does not pile up old cycles.
    if (it->inFlightSequence != 0 || !it->queue.isEmpty()) {
        Q_EMIT periodicResult(task, SendStatus::Skipped, QString());
        return;
    }
    QString message;
    std::optional<CanFrame> frame;
    if (sendAllowed(&message)) {
        // The first send uses the prepared frame as accepted at the start; the producer takes over
        // once that one is confirmed.
        if (it->cyclicTask->confirmed && it->cyclicTask->producer) {
            // Mask and producer are copied because the producer may stop the task and thereby
            // destroy both while it runs.
            const QByteArray taskMask = it->cyclicTask->prepared.writeMask;
            const Producer producer = it->cyclicTask->producer;
            const auto produced = producer(&message);
            if (!self)
                return;
            if (!produced) {
                Q_EMIT periodicResult(task, SendStatus::Skipped, message);
                return;
            }
            // The claim rests on the identifier and mask given at the start, which checkPrepared
            // compares with other sends. A change would write signals nobody checked, so the beat
            // is skipped and the task goes on.
            if (canIdKey(produced->frame.id, produced->frame.extended) != key
                || produced->writeMask != taskMask) {
                Q_EMIT periodicResult(task, SendStatus::Skipped,
                                      tr("CAN 周期任务使用启动时的报文 ID 和信号。更改后请重新启动任务。"));
                return;
            }
            frame = produced->frame;
        } else {
            frame = mergeWithBase(it->cyclicTask->prepared, &message);
        }
    }
    // The producer may have added or removed slots, so the old iterator cannot be relied on.
    it = m_slots.find(key);
    // No frame means that sending is not allowed or the base could not be built, and this ends the
    // task. A producer that has nothing to give just skips a beat above.
    if (!frame) {
        if (it != m_slots.end() && it->cyclicTask && it->cyclicTask->task == task) {
            it->cyclicTask.reset();
            updateCycleTimer(key, *it);
            removeSlotIfIdle(key);
        }
        Q_EMIT periodicResult(task, SendStatus::Failed, message);
        return;
    }
    if (it == m_slots.end() || !it->cyclicTask || it->cyclicTask->task != task)
        return; // the producer stopped the task
    // The result needs no handling here: on failure sendTracked calls onTransmitCompleted, which
    // drops the task and emits periodicResult.
    sendTracked(*frame, std::nullopt, &message, task);
}

// Fits the slot's timer to its state and must be called after a change to the task or the legacy
// period. A cyclic task takes precedence over the legacy period.
void CanLink::updateCycleTimer(quint64 key, CanTxSlot &slot)
{
    quint32 period = slot.legacyPeriodMs;
    if (slot.cyclicTask)
        period = slot.cyclicTask->confirmed ? slot.cyclicTask->periodMs : 0;
    if (period == 0) {
        if (slot.timer)
            slot.timer->stop();
        return;
    }
    if (!slot.timer) {
        slot.timer = new QTimer(this);
        slot.timer->setTimerType(Qt::PreciseTimer);
        connect(slot.timer, &QTimer::timeout, this, [this, key] { cyclicTick(key); });
    }
    // This runs after completed cyclic sends too. Restarting an unchanged timer would count the
    // period from the completion and stretch the cycle.
    if (!slot.timer->isActive() || slot.timer->interval() != int(period))
        slot.timer->start(int(period));
}

// A frame of the task already in flight still completes, but no longer finds its task and emits no
// periodicResult.
void CanLink::stopCyclicByOwner(quint64 task)
{
    for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
        if (it->cyclicTask && it->cyclicTask->task == task) {
            it->cyclicTask.reset();
            updateCycleTimer(it.key(), *it);
            // This may erase the element the iterator points to, so the loop must end here.
            removeSlotIfIdle(it.key());
            return;
        }
    }
}

QList<CanLegacyCycle> CanLink::legacyCycles() const
{
    QList<CanLegacyCycle> cycles;
    for (const CanTxSlot &slot : m_slots) {
        if (slot.legacyCycleId == 0)
            continue;
        cycles.append({slot.legacyCycleId, slot.lastFrame.value_or(CanFrame()), slot.legacyPeriodMs,
                       slot.legacySent, slot.legacySkipped, slot.cyclicTask.has_value()});
    }
    return cycles;
}

// Stops one legacy cycle, or every one when id is 0. Returns whether a running cycle was found.
bool CanLink::stopLegacyCycles(quint64 id)
{
    bool stopped = false;
    for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
        if (id != 0 && it->legacyCycleId != id)
            continue;
        stopped = stopped || it->legacyCycleId != 0;
        it->legacyCycleId = 0;
        it->legacyPeriodMs = 0;
        // A message still in flight or waiting would start its cycle again on completion. Setting
        // 0 rather than clearing the value lets that completion still store lastFrame.
        if (it->inFlightCycle)
            it->inFlightCycle = 0;
        for (auto &entry : it->queue)
            entry.first.cycleMs = 0;
        updateCycleTimer(it.key(), *it);
    }
    if (stopped)
        Q_EMIT legacyCyclesChanged();
    return stopped;
}

// Waiting frames count, and so does a message in flight that is sent once. Raw frames, messages
// with a period and cyclic repeats do not count while in flight.
bool CanLink::isBusy(const QString &) const
{
    for (const CanTxSlot &slot : m_slots) {
        if (!slot.queue.isEmpty())
            return true;
        if (slot.inFlightSequence != 0 && slot.inFlightCycle && *slot.inFlightCycle == 0)
            return true;
    }
    return false;
}

// Drops the whole transmit state when the link closes. The new generation makes earlier Prepared
// values, queued calls and interrupted signal loops stop; the tasks and queued frames removed here
// get no result of their own.
void CanLink::resetTransmitState()
{
    ++m_generation;
    m_j1939->reset();
    m_isoTp->reset();
    for (CanTxSlot &slot : m_slots) {
        if (slot.timer) {
            slot.timer->stop();
            slot.timer->deleteLater();
        }
    }
    m_slots.clear();
    m_queued = 0;
    clearCanInitialFeedback(m_initialMapping);
}

} // namespace vtl
