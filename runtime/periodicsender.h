#pragma once

#include "comm/can/canlink.h"
#include "core/command/commandresult.h"
#include "core/command/encodedcommand.h"
#include "runtime/sendtarget.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace vtl {

class CommHub;

// Prepares a command for one CAN link: a ready frame as it is, anything else as a message.
std::optional<CanLink::Prepared> prepareCanCommand(CanLink *link, const EncodedCommand &command,
                                                   QString *error);

// Repeats encoded commands at a fixed interval, one job per key (the engine uses the
// widget id). A job keeps the targets it was started with and stops when a send fails,
// when the hub resolves other targets, or when it is stopped. CAN links repeat a job's
// frame themselves and report each cycle through the hub. GUI thread only.
class PeriodicSender : public QObject
{
    Q_OBJECT
public:
    struct TaskInfo
    {
        QString key;
        QString label;
        QString targetsText;
        QString commandText;
        int intervalMs = 0;
        qint64 sentCount = 0;
        qint64 failureCount = 0;
        quint64 serial = 0;
        bool takeoverPending = false;
        QString lastError;
    };
    using FirstSent = std::function<void()>;
    using Reencode = std::function<CommandResult()>;

    explicit PeriodicSender(CommHub *hub, QObject *parent = nullptr);
    ~PeriodicSender() override;

    // False with error set when the targets are not what the hub resolves now or a CAN
    // link refuses; false with error untouched when the key has a job already. The first
    // cycle of a timer job goes out before this returns.
    bool start(const QString &key, const QString &label, const EncodedCommand &command,
               const QString &displayFormat, const QList<SendTarget> &targets, int intervalMs,
               FirstSent onFirstSent, QString *error, Reencode reencode);
    bool stop(const QString &key);
    void stopAll();
    void stopBySerial(quint64 serial);
    bool hasJob(const QString &key) const;
    bool isAwaitingFirstSend(const QString &key) const;
    // Jobs and the CAN links' own cyclic tasks, by serial.
    QList<TaskInfo> tasks() const;
    qint64 taskCount() const;

public Q_SLOTS:
    void checkTargets();
    void onCanPeriodicResult(qulonglong owner, vtl::SendStatus status, const QString &message);

Q_SIGNALS:
    void changed(const QString &key);
    void failed(const QString &message);

private:
    struct Job;
    using JobPtr = std::shared_ptr<Job>;

    bool isCurrent(const JobPtr &job) const;
    // By value: a slot may stop the job, or delete this sender, while it runs.
    void tick(JobPtr job, bool reencodeRound);
    void recordOutcome(JobPtr job, SendStatus status, const QString &message);
    QList<CanLink *> hubCanLinks() const;

    QPointer<CommHub> m_hub;
    QHash<QString, JobPtr> m_jobs;
};

} // namespace vtl
