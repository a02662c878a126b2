#include "services/ai/keychaincredentialstore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <functional>
#include <memory>
#include <qt6keychain/keychain.h>

namespace vtl {

namespace {

struct JobOutcome
{
    QMutex mutex;
    QWaitCondition done;
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString;
    QString text;
};

QThread *&keychainThread()
{
    static QThread *thread = nullptr;
    return thread;
}

// Ends the keychain thread's loop before the application, and the bus connections the
// library talks through, go.
void stopKeychainThread()
{
    if (QThread *thread = keychainThread()) {
        thread->quit();
        thread->wait(1000);
    }
}

// Every use of the keychain library happens on one thread of its own: its jobs queue on an
// object that belongs to the thread that first used it and answer there, so calls from the
// GUI thread and from any other thread meet in the same place. The thread lives as long as
// the application.
QObject *keychainContext()
{
    static QObject *const context = [] {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("vtl-keychain"));
        auto *object = new QObject;
        object->moveToThread(thread);
        QObject::connect(thread, &QThread::finished, object, &QObject::deleteLater);
        thread->start();
        keychainThread() = thread;
        qAddPostRoutine(stopKeychainThread);
        return object;
    }();
    return context;
}

// Runs one job to its end or the time limit; the caller waits, the keychain thread works.
// A job that answers after the limit deletes itself then and reports to nobody.
CredentialStore::Result runJob(std::function<QKeychain::Job *()> makeJob, int timeoutMs)
{
    auto outcome = std::make_shared<JobOutcome>();
    QObject *context = keychainContext();
    QMetaObject::invokeMethod(
        context,
        [outcome, context, makeJob = std::move(makeJob)] {
            QKeychain::Job *job = makeJob();
            job->setAutoDelete(false);
            // A secret never goes to a plain file beside the settings.
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, context, [outcome](QKeychain::Job *done) {
                QMutexLocker lock(&outcome->mutex);
                outcome->finished = true;
                outcome->error = done->error();
                outcome->errorString = done->errorString();
                if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                    outcome->text = reader->textData();
                outcome->done.wakeAll();
                done->deleteLater();
            });
            job->start();
        },
        Qt::QueuedConnection);

    CredentialStore::Result result;
    QMutexLocker lock(&outcome->mutex);
    const QDeadlineTimer deadline(timeoutMs);
    while (!outcome->finished) {
        if (!outcome->done.wait(&outcome->mutex, deadline))
            break;
    }
    if (!outcome->finished) {
        result.status = CredentialStore::Status::Failed;
        result.message = QStringLiteral("the credential store did not answer in time");
        return result;
    }
    switch (outcome->error) {
    case QKeychain::NoError:
        result.status = CredentialStore::Status::Ok;
        result.secret = outcome->text;
        break;
    case QKeychain::EntryNotFound:
        result.status = CredentialStore::Status::NotFound;
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        result.status = CredentialStore::Status::Unavailable;
        result.message = outcome->errorString;
        break;
    default:
        result.status = CredentialStore::Status::Failed;
        result.message = outcome->errorString;
        break;
    }
    return result;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(const QString &service, int timeoutMs)
    : m_service(service)
    , m_timeoutMs(timeoutMs)
{
}

CredentialStore::Result KeychainCredentialStore::read(const QString &entry)
{
    const QString service = m_service;
    return runJob(
        [service, entry]() -> QKeychain::Job * {
            auto *job = new QKeychain::ReadPasswordJob(service);
            job->setKey(entry);
            return job;
        },
        m_timeoutMs);
}

CredentialStore::Result KeychainCredentialStore::write(const QString &entry, const QString &secret)
{
    const QString service = m_service;
    return runJob(
        [service, entry, secret]() -> QKeychain::Job * {
            auto *job = new QKeychain::WritePasswordJob(service);
            job->setKey(entry);
            job->setTextData(secret);
            return job;
        },
        m_timeoutMs);
}

CredentialStore::Result KeychainCredentialStore::remove(const QString &entry)
{
    const QString service = m_service;
    return runJob(
        [service, entry]() -> QKeychain::Job * {
            auto *job = new QKeychain::DeletePasswordJob(service);
            job->setKey(entry);
            return job;
        },
        m_timeoutMs);
}

} // namespace vtl
