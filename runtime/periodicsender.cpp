/*
 * Repeats encoded commands at an interval and keeps one job per key in m_jobs, the state that the
 * methods here share. start() checks the targets against the hub, stores the job, then hands it to
 * CAN links or gives it a timer that calls tick(). Timer sends and CAN link reports meet in
 * recordOutcome(), which counts them, and a failed one ends the job through stop(). Signals and
 * callbacks may stop a job or delete the sender, so code that goes on after one checks a QPointer
 * to the sender, and isCurrent() where it still needs the job.
 */
#include "runtime/periodicsender.h"

#include "core/can/canchanneltarget.h"
#include "core/can/canid.h"
#include "core/command/commandencoder.h"
#include "core/common/sequence.h"
#include "runtime/commhub.h"

#include <QTimer>
#include <algorithm>

namespace vtl {

// Derives from TaskInfo so that tasks() can copy the display part out as a row. Held by shared
// pointer: timer and CAN callbacks may still hold a job that has left m_jobs.
struct PeriodicSender::Job : PeriodicSender::TaskInfo
{
    EncodedCommand command; // as started; a re-encoded command serves one cycle only
    QList<SendTarget> targets;
    QPointer<QTimer> timer; // none for a job that CAN links repeat
    FirstSent onFirstSent;
    Reencode reencode;
    QString displayFormat;

    void setCommandTexts(const EncodedCommand &sentCommand)
    {
        commandText = sentCommand.assignments.isEmpty()
            ? CommandEncoder::commandDetails(sentCommand, displayFormat)
            : CommandEncoder::commandSummary(sentCommand, false);
        // An error from a skipped cycle stays visible until a command is encoded again.
        lastError.clear();
    }
};

namespace {

// Pair by pair the same live link (a destroyed one counts as null), endpoint and token.
bool sameTargets(const QList<SendTarget> &a, const QList<SendTarget> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).link.data() != b.at(i).link.data() || a.at(i).subchannel != b.at(i).subchannel
            || a.at(i).token != b.at(i).token)
            return false;
    }
    return true;
}

// The result decides the job's fate: Failed ends it, Skipped is only counted. The busy check comes
// last, so a target whose token changed fails at once instead of being skipped while the link is
// busy. Token 0 fails even if the link reports 0 as well.
SendStatus sendOnce(const SendTarget &target, const QByteArray &bytes)
{
    Link *link = target.link.data();
    if (!link || target.token == 0 || link->sendToken(target.subchannel) != target.token)
        return SendStatus::Failed;
    if (!link->canSendTo(target.subchannel))
        return SendStatus::Failed;
    if (link->isBusy(target.subchannel))
        return SendStatus::Skipped;
    return link->send(bytes, target.subchannel) ? SendStatus::Sent : SendStatus::Failed;
}

} // namespace

std::optional<CanLink::Prepared> prepareCanCommand(CanLink *link, const EncodedCommand &command,
                                                   QString *error)
{
    if (command.kind == EncodedCommand::CanFrame)
        return link->prepareFrame(command.canFrame, error);
    return link->prepareMessage(command.can, error);
}

PeriodicSender::PeriodicSender(CommHub *hub, QObject *parent)
    : QObject(parent),
      m_hub(hub)
{
    connect(hub, &CommHub::linksChanged, this, &PeriodicSender::checkTargets);
    connect(hub, &CommHub::canLegacyCyclesChanged, this, [this] { Q_EMIT changed(QString()); });
    connect(hub, &CommHub::canPeriodicResult, this, &PeriodicSender::onCanPeriodicResult);
}

PeriodicSender::~PeriodicSender() = default;

// Compares the job itself, not just its key: a slot may stop a job and start another under the
// same key, and the old one must then count as gone.
bool PeriodicSender::isCurrent(const JobPtr &job) const
{
    const auto it = m_jobs.constFind(job->key);
    return it != m_jobs.constEnd() && it.value() == job;
}

QList<CanLink *> PeriodicSender::hubCanLinks() const
{
    return m_hub ? m_hub->canLinks(CanChannelTarget()) : QList<CanLink *>();
}

bool PeriodicSender::start(const QString &key, const QString &label, const EncodedCommand &command,
                           const QString &displayFormat, const QList<SendTarget> &targets,
                           int intervalMs, FirstSent onFirstSent, QString *error, Reencode reencode)
{
    if (targets.isEmpty() || !m_hub || !sameTargets(targets, m_hub->targetsFor(command))) {
        if (error)
            *error = tr("发送目标已变化，请重新下发");
        return false;
    }
    if (m_jobs.contains(key))
        return false;

    // Every CAN target is prepared before the job is stored, so a command that one link refuses
    // leaves no job behind and emits no signal.
    QStringList texts;
    QList<QPair<QPointer<CanLink>, CanLink::Prepared>> canTargets;
    for (const SendTarget &target : targets) {
        QString text = target.label();
        if (auto *can = qobject_cast<CanLink *>(target.link.data())) {
            const auto prepared = prepareCanCommand(can, command, error);
            if (!prepared)
                return false;
            text += QStringLiteral(" \u00B7 ")
                + formatCanId(prepared->frame.id, prepared->frame.extended);
            canTargets.append({QPointer<CanLink>(can), *prepared});
        }
        texts.append(text);
    }

    auto job = std::make_shared<Job>();
    job->key = key;
    job->label = label;
    job->targetsText = texts.join(QLatin1Char('\n'));
    job->intervalMs = intervalMs;
    // Also the owner number given to CAN links: their results find the job by it, and stop() ends
    // their cycles by it.
    job->serial = nextSequenceNumber();
    job->command = command;
    job->targets = targets;
    job->onFirstSent = std::move(onFirstSent);
    job->reencode = std::move(reencode);
    job->displayFormat = displayFormat;
    job->setCommandTexts(command);
    // Stored before any link starts, so that onCanPeriodicResult() can find the job and stop() can
    // undo a partial start.
    m_jobs.insert(key, job);

    const QPointer<PeriodicSender> self(this);
    if (!canTargets.isEmpty()) {
        for (const auto &entry : std::as_const(canTargets)) {
            CanLink *can = entry.first.data();
            CanLink::Producer producer;
            if (job->reencode) {
                const QPointer<CanLink> guarded = entry.first;
                // Holds the job strongly but the link weakly. The job's texts change only once the
                // link has accepted the new command.
                producer = [job, guarded](QString *message) -> std::optional<CanLink::Prepared> {
                    const CommandResult result = job->reencode();
                    if (!result.command) {
                        if (message)
                            *message = result.error;
                        return std::nullopt;
                    }
                    if (!guarded)
                        return std::nullopt;
                    auto prepared = prepareCanCommand(guarded.data(), *result.command, message);
                    if (prepared)
                        job->setCommandTexts(*result.command);
                    return prepared;
                };
            }
            // If the second of two links refuses, stop() also ends the cycle already running on
            // the first.
            if (!can || !can->startCyclic(entry.second, job->serial, label, quint32(intervalMs),
                                          error, producer)) {
                if (self)
                    stop(key);
                return false;
            }
        }
    } else {
        auto *timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, job] { tick(job, true); });
        job->timer = timer;
        timer->start(intervalMs);
    }

    Q_EMIT changed(key);
    // A slot of changed() may have deleted the sender or stopped the job. The first cycle sends
    // the command as started; re-encoding begins with the first timeout.
    if (self && job->timer && isCurrent(job))
        tick(job, false);
    // Also true when that first cycle failed and has already ended the job; failed() tells of it.
    return true;
}

// One cycle: the bytes are settled once, then sent to the targets in order. A failure at one
// target stops the job, so the targets after it get nothing.
void PeriodicSender::tick(JobPtr job, bool reencodeRound)
{
    if (!isCurrent(job))
        return;
    const QPointer<PeriodicSender> self(this);
    QByteArray bytes = job->command.bytes;
    if (reencodeRound && job->reencode) {
        const CommandResult result = job->reencode();
        // The callback may have stopped this job or deleted the sender.
        if (!self || !isCurrent(job))
            return;
        if (!result.command) {
            // A command that can't be encoded costs one skipped cycle for the whole job, not one
            // per target, and the job goes on.
            recordOutcome(job, SendStatus::Skipped, result.error);
            return;
        }
        bytes = result.command->bytes;
        job->setCommandTexts(*result.command);
    }
    for (const SendTarget &target : std::as_const(job->targets)) {
        if (!self || !isCurrent(job))
            return;
        const SendStatus status = sendOnce(target, bytes);
        if (!self)
            return;
        // Counted per target: a cycle that reaches two targets adds 2 to sentCount.
        recordOutcome(job, status, QString());
    }
}

void PeriodicSender::recordOutcome(JobPtr job, SendStatus status, const QString &message)
{
    if (!isCurrent(job))
        return;
    switch (status) {
    case SendStatus::Sent:
        // The callback runs once per job, after changed(), and even if a slot of changed() stopped
        // the job, as long as the sender still exists.
        if (++job->sentCount == 1) {
            const QPointer<PeriodicSender> self(this);
            const FirstSent onFirstSent = job->onFirstSent;
            Q_EMIT changed(job->key);
            if (self && onFirstSent)
                onFirstSent();
        }
        break;
    case SendStatus::Skipped:
        ++job->failureCount;
        if (!message.isEmpty())
            job->lastError = message;
        break;
    case SendStatus::Failed: {
        const QPointer<PeriodicSender> self(this);
        const QString text = message.isEmpty()
            ? tr("%1 发送失败，周期任务已停止").arg(job->label)
            : message;
        // The job is gone before failed() goes out, so a slot may start the same key again.
        stop(job->key);
        if (self)
            Q_EMIT failed(text);
        break;
    }
    }
}

void PeriodicSender::onCanPeriodicResult(qulonglong owner, SendStatus status,
                                         const QString &message)
{
    for (const JobPtr &job : std::as_const(m_jobs)) {
        if (job->serial == owner) {
            // Passes a copy, since recording may remove the job from the hash being walked; for
            // the same reason the loop ends here.
            recordOutcome(JobPtr(job), status, message);
            return;
        }
    }
}

bool PeriodicSender::stop(const QString &key)
{
    // Taken out first, so isCurrent() is false for the job during everything that follows.
    const JobPtr job = m_jobs.take(key);
    if (!job)
        return false;
    if (QTimer *timer = job->timer.data()) {
        timer->stop();
        // Deleted later because stop() can run inside this timer's own timeout, when a send fails.
        timer->deleteLater();
    }
    for (const SendTarget &target : std::as_const(job->targets)) {
        if (auto *can = qobject_cast<CanLink *>(target.link.data()))
            can->stopCyclicByOwner(job->serial);
    }
    Q_EMIT changed(key);
    return true;
}

void PeriodicSender::stopAll()
{
    const QPointer<PeriodicSender> self(this);
    // Works on a copy of the keys, as slots of changed() may alter m_jobs. A key already gone
    // makes stop() return false.
    const QStringList keys = m_jobs.keys();
    for (const QString &key : keys) {
        stop(key);
        if (!self)
            return;
    }
    for (CanLink *can : hubCanLinks())
        can->stopLegacyCycles(0);
}

void PeriodicSender::stopBySerial(quint64 serial)
{
    const QList<JobPtr> jobs = m_jobs.values();
    for (const JobPtr &job : jobs) {
        if (job->serial == serial) {
            stop(job->key);
            return;
        }
    }
    // Cycles that CAN links run on their own are not in m_jobs; the first link that reports a stop
    // ends the search.
    for (CanLink *can : hubCanLinks()) {
        if (can->stopLegacyCycles(serial))
            return;
    }
}

bool PeriodicSender::hasJob(const QString &key) const
{
    return m_jobs.contains(key);
}

// False for an unknown key; still true for a job whose cycles so far were all skipped.
bool PeriodicSender::isAwaitingFirstSend(const QString &key) const
{
    const JobPtr job = m_jobs.value(key);
    return job && job->sentCount == 0;
}

void PeriodicSender::checkTargets()
{
    const QPointer<PeriodicSender> self(this);
    const QList<JobPtr> jobs = m_jobs.values();
    for (const JobPtr &job : jobs) {
        if (!isCurrent(job))
            continue;
        // Resolved from the command as started, not a re-encoded one. Without a hub no job can
        // match, so each is stopped.
        if (m_hub && sameTargets(job->targets, m_hub->targetsFor(job->command)))
            continue;
        if (stop(job->key)) {
            if (!self)
                return;
            Q_EMIT failed(tr("发送目标已变化，周期发送已停止"));
        }
        if (!self)
            return;
    }
    // Sent even if no job was stopped; the empty key stands for no particular job.
    Q_EMIT changed(QString());
}

QList<PeriodicSender::TaskInfo> PeriodicSender::tasks() const
{
    QList<TaskInfo> rows;
    for (const JobPtr &job : m_jobs)
        rows.append(static_cast<const TaskInfo &>(*job));
    for (CanLink *can : hubCanLinks()) {
        for (const CanLegacyCycle &cycle : can->legacyCycles()) {
            const QString id = formatCanId(cycle.lastFrame.id, cycle.lastFrame.extended);
            TaskInfo row;
            // Only a display key: this cycle has no entry in m_jobs, so it is stopped by its
            // serial.
            row.key = id;
            row.label = tr("CAN 报文 %1 周期").arg(id);
            row.targetsText = can->cardId() + QStringLiteral(" \u00B7 ") + id;
            row.commandText = canFrameText(cycle.lastFrame);
            row.intervalMs = int(cycle.periodMs);
            row.sentCount = qint64(cycle.sent);
            row.failureCount = qint64(cycle.skipped);
            row.serial = cycle.id;
            row.takeoverPending = cycle.ownedByTask;
            rows.append(row);
        }
    }
    // The hash has no fixed order; sorting keeps rows from jumping between calls.
    std::sort(rows.begin(), rows.end(),
              [](const TaskInfo &a, const TaskInfo &b) { return a.serial < b.serial; });
    return rows;
}

// Matches the number of rows in tasks() without building their texts.
qint64 PeriodicSender::taskCount() const
{
    qint64 count = m_jobs.size();
    for (CanLink *can : hubCanLinks())
        count += can->legacyCycles().size();
    return count;
}

} // namespace vtl
