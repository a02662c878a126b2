#include "services/ai/keychaincredentialstore.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace vtl {

namespace {

struct JobOutcome
{
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString;
    QString text;
};

// Runs one job to its end or the time limit in a local event loop. The job owns its own
// end: one that answers after the limit deletes itself then and reports to nobody.
CredentialStore::Result runJob(QKeychain::Job *job, int timeoutMs)
{
    auto outcome = std::make_shared<JobOutcome>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    job->setAutoDelete(false);
    // A secret never goes to a plain file beside the settings.
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome, waiting](QKeychain::Job *done) {
        outcome->finished = true;
        outcome->error = done->error();
        outcome->errorString = done->errorString();
        if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            outcome->text = reader->textData();
        done->deleteLater();
        if (waiting)
            waiting->quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!outcome->finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    CredentialStore::Result result;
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
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(entry);
    return runJob(job, m_timeoutMs);
}

CredentialStore::Result KeychainCredentialStore::write(const QString &entry, const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(entry);
    job->setTextData(secret);
    return runJob(job, m_timeoutMs);
}

CredentialStore::Result KeychainCredentialStore::remove(const QString &entry)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(entry);
    return runJob(job, m_timeoutMs);
}

} // namespace vtl
