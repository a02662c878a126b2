/*
 * Runs each credential store call on its own thread and applies the outcome to per-entry state on
 * the keyring's side. key, setKey and adoptPlainKey change an Entry and start a Task; complete or
 * expire later hands the Task back to readEnded, writeEnded or a time-out report. Version numbers
 * decide whether an answer still matters: every key the session takes moves the entry's version
 * on, and a result is compared with it. Only a Task's finished flag and result are shared with the
 * worker, under its mutex.
 */
#include "services/ai/aikeyring.h"

#include "services/ai/credentialstore.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

namespace vtl {

namespace {

// At exit a key the user has just given gets this long to reach the store.
constexpr int kExitWaitMs = 2000;

QString timeoutDetail();
QString writeMessage(bool remove, bool plain, const QString &detail);

} // namespace

// One call to the store. The worker, the finished handler and the time-out timer each hold a
// shared pointer, so the Task outlives the Entry that started it, even after a reset.
struct AiKeyring::Task
{
    QString entry;
    bool write = false;
    bool remove = false;     // a write of an empty key
    bool plain = false;      // the key written came from the plain settings file
    quint64 version = 0;     // of the key written
    quint64 generation = 0;

    QMutex mutex;
    QWaitCondition done;
    bool finished = false;           // under the mutex
    CredentialStore::Result result;  // under the mutex until finished

    // GUI thread only.
    bool expired = false; // the time-out was reported
    // Waiting, the thread's finished signal and the time-out can all reach complete; this flag
    // lets the result count once.
    bool applied = false;
};

struct AiKeyring::Entry
{
    bool known = false;
    QString secret;
    quint64 version = 0; // moves on with every key the session takes

    TaskPtr read;
    quint64 readBase = 0; // the version when the read started

    bool hasPlain = false;     // a plain key waits for the read to decide
    QString plain;
    bool sessionPlain = false; // the session holds that key for want of the store
    bool plainOrigin = false;  // the session's key came from the plain settings file

    TaskPtr write;
    // The version last known to be in the store. While it lags behind version, the session's key
    // has not been stored.
    quint64 storedVersion = 0;
};

AiKeyring &AiKeyring::instance()
{
    // Lives as long as the process: a call to a hung store may outlive everything else.
    static AiKeyring *const keyring = new AiKeyring;
    return *keyring;
}

AiKeyring::AiKeyring()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { waitIdle(kExitWaitMs, true); });
}

AiKeyring::~AiKeyring() = default;

void AiKeyring::setTimeout(int ms)
{
    m_timeoutMs = ms;
}

void AiKeyring::reset()
{
    // Calls under way cannot be stopped. The new generation makes complete and expire drop their
    // results, so an old store's answer never lands in a new entry.
    ++m_generation;
    m_entries.clear();
}

AiKeyring::Entry &AiKeyring::entryFor(const QString &entry)
{
    std::unique_ptr<Entry> &slot = m_entries[entry];
    if (!slot)
        slot = std::make_unique<Entry>();
    return *slot;
}

AiKeyring::TaskPtr AiKeyring::run(const QString &entry, bool write, const QString &secret, quint64 version)
{
    auto task = std::make_shared<Task>();
    task->entry = entry;
    task->write = write;
    task->remove = write && secret.isEmpty();
    task->version = version;
    task->generation = m_generation;
    // Looked up on the calling thread, so the call stays with the store that was current when it
    // started.
    CredentialStore *store = &aiCredentialStore();
    QThread *thread = QThread::create([task, store, entry, write, secret] {
        CredentialStore::Result result;
        if (!write)
            result = store->read(entry);
        else if (secret.isEmpty())
            result = store->remove(entry);
        else
            result = store->write(entry, secret);
        // Locked only after the store has answered; held during the call, it would block the GUI
        // thread in expire for as long as the store hangs.
        QMutexLocker lock(&task->mutex);
        task->result = result;
        task->finished = true;
        task->done.wakeAll();
    });
    thread->setObjectName(QStringLiteral("vtl-keyring"));
    // With this as context the handler runs on the keyring's thread, not on the worker, so entries
    // need no lock.
    connect(thread, &QThread::finished, this, [this, task] { complete(task); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    QTimer::singleShot(m_timeoutMs, this, [this, task] { expire(task); });
    return task;
}

void AiKeyring::startRead(const QString &name, Entry &entry)
{
    // readEnded compares this with the version then. If the read starts at version 0 and the user
    // gives a key meanwhile, the version is 1 and the store's answer is out of date.
    entry.readBase = entry.version;
    entry.read = run(name, false, QString(), 0);
}

void AiKeyring::startWrite(const QString &name, Entry &entry)
{
    // Takes the entry's current key and version, so a write that follows another carries the
    // latest key and skips those in between. An empty key turns into a removal in run.
    entry.write = run(name, true, entry.secret, entry.version);
    entry.write->plain = entry.plainOrigin;
}

void AiKeyring::store(const QString &name, Entry &entry, const QString &secret, bool plain)
{
    entry.known = true;
    entry.secret = secret;
    ++entry.version;
    // Clearing both plain flags matters when a read is still out: with sessionPlain left set,
    // readEnded would take its answer as fresh and overwrite the key just given.
    entry.hasPlain = false;
    entry.sessionPlain = false;
    entry.plainOrigin = plain;
    // One write at a time: the one under way is followed by the latest key when it ends.
    if (!entry.write) {
        startWrite(name, entry);
    } else if (entry.write->expired) {
        // The running write has already passed its time-out and will not be reported again, so the
        // user hears at once that this newer key is stuck behind it.
        Q_EMIT keyStoreFailed(name, writeMessage(secret.isEmpty(), plain, timeoutDetail()));
    }
}

namespace {

QString detailOf(const CredentialStore::Result &result)
{
    if (result.status == CredentialStore::Status::Unavailable)
        return AiKeyring::tr("没有可用的系统密钥存储");
    return result.message.isEmpty() ? AiKeyring::tr("系统密钥存储报告了错误") : result.message;
}

QString timeoutDetail()
{
    return AiKeyring::tr("系统密钥存储没有及时响应");
}

QString plainKeyMessage(const QString &detail)
{
    return AiKeyring::tr("配置文件中以明文保存的 API 密钥已删除，但无法安全保存（%1），只在本次运行中有效").arg(detail);
}

QString writeMessage(bool remove, bool plain, const QString &detail)
{
    if (remove)
        return AiKeyring::tr("无法从系统密钥存储中删除 API 密钥（%1）").arg(detail);
    if (plain)
        return plainKeyMessage(detail);
    return AiKeyring::tr("API 密钥无法安全保存（%1），只在本次运行中有效").arg(detail);
}

} // namespace

AiKeyring::State AiKeyring::key(const QString &name, QString *secret, int waitMs)
{
    {
        Entry &entry = entryFor(name);
        // A failed read clears entry.read, so the next call tries again. An expired read stays
        // there until it ends, which keeps further threads from piling up behind a hung store.
        if (!entry.known && !entry.read)
            startRead(name, entry);
        if (!entry.known && entry.read && !entry.read->expired && waitMs > 0)
            waitFor(entry.read, QDeadlineTimer(waitMs));
    }
    // Waiting may have told others, who may have changed the entries.
    const Entry &entry = entryFor(name);
    if (entry.known) {
        if (secret)
            *secret = entry.secret;
        return State::Known;
    }
    if (secret)
        secret->clear();
    return entry.read && !entry.read->expired ? State::Waiting : State::Missing;
}

bool AiKeyring::knownKey(const QString &name, QString *secret) const
{
    const auto it = m_entries.find(name);
    if (it == m_entries.end() || !it->second->known)
        return false;
    if (secret)
        *secret = it->second->secret;
    return true;
}

bool AiKeyring::isReading(const QString &name) const
{
    const auto it = m_entries.find(name);
    return it != m_entries.end() && it->second->read && !it->second->read->expired;
}

void AiKeyring::setKey(const QString &name, const QString &secret)
{
    Entry &entry = entryFor(name);
    // Skips only a key the store is known to hold. After a failed write storedVersion is behind
    // version, so giving the same key again makes another attempt.
    if (entry.known && entry.secret == secret && entry.storedVersion == entry.version && !entry.write
        && !entry.hasPlain)
        return;
    store(name, entry, secret, false);
}

void AiKeyring::adoptPlainKey(const QString &name, const QString &secret)
{
    Entry &entry = entryFor(name);
    if (entry.known) {
        // The store's key (or the one the user gave) wins over the old copy.
        if (entry.secret.isEmpty())
            store(name, entry, secret, true);
        return;
    }
    // The key is only held here. The read under way, or the one started below, decides: readEnded
    // stores it if the store has none, and expire lends it to the session if no answer comes.
    entry.hasPlain = true;
    entry.plain = secret;
    if (!entry.read) {
        startRead(name, entry);
        return;
    }
    if (entry.read->expired) {
        entry.known = true;
        entry.secret = secret;
        ++entry.version;
        // The version has moved past readBase, so this flag is what still lets a late answer from
        // the store replace the key.
        entry.sessionPlain = true;
        entry.plainOrigin = true;
        Q_EMIT keyStoreFailed(name, plainKeyMessage(timeoutDetail()));
    }
}

bool AiKeyring::waitFor(TaskPtr task, const QDeadlineTimer &deadline)
{
    {
        QMutexLocker lock(&task->mutex);
        // Checked again after every wake-up, since a wait condition may wake without the task
        // having finished.
        while (!task->finished) {
            if (!task->done.wait(&task->mutex, deadline))
                break;
        }
        if (!task->finished)
            return false;
    }
    // The finished signal is delivered through the event loop, which this wait may be blocking, so
    // the result is applied here. The lock is already released, because complete takes the same
    // mutex, which is not recursive.
    complete(task);
    return true;
}

bool AiKeyring::waitIdle(int ms, bool writesOnly)
{
    // One deadline covers the whole run of waits, not each call.
    const QDeadlineTimer deadline(ms);
    for (;;) {
        TaskPtr next;
        // The search starts afresh after each wait, because applying a result may start a
        // follow-up write, and slots may change the map. Expired calls still count as under way
        // here.
        for (const auto &slot : m_entries) {
            if (slot.second->write) {
                next = slot.second->write;
                break;
            }
            if (!writesOnly && slot.second->read) {
                next = slot.second->read;
                break;
            }
        }
        if (!next)
            return true;
        if (!waitFor(next, deadline))
            return false;
    }
}

void AiKeyring::complete(TaskPtr task)
{
    if (task->applied)
        return;
    {
        QMutexLocker lock(&task->mutex);
        if (!task->finished)
            return;
    }
    // Set before any signal goes out, so a slot that waits on the keyring again cannot apply the
    // same result twice.
    task->applied = true;
    if (task->generation != m_generation)
        return;
    const auto it = m_entries.find(task->entry);
    if (it == m_entries.end())
        return;
    Entry &entry = *it->second;
    const QString name = task->entry;
    if (task->write && entry.write == task)
        writeEnded(name, entry, task);
    else if (!task->write && entry.read == task)
        readEnded(name, entry, task);
}

void AiKeyring::expire(TaskPtr task)
{
    if (task->applied || task->generation != m_generation)
        return;
    bool finished = false;
    {
        QMutexLocker lock(&task->mutex);
        finished = task->finished;
    }
    // The call ended in time but its finished signal has not been handled yet; its result is
    // applied instead of a time-out being reported.
    if (finished) {
        complete(task);
        return;
    }
    task->expired = true;
    const auto it = m_entries.find(task->entry);
    if (it == m_entries.end())
        return;
    Entry &entry = *it->second;
    const QString name = task->entry;
    if (task->write) {
        // Newer keys wait for this write to end; the session has them meanwhile.
        if (entry.write == task && task->version == entry.version)
            Q_EMIT keyStoreFailed(name, writeMessage(task->remove, task->plain, timeoutDetail()));
        return;
    }
    if (entry.read != task)
        return;
    // hasPlain stays set after the session takes the plain key, so if the late answer is that the
    // store has none, readEnded can still move the key there.
    const bool holdPlain = entry.hasPlain && !entry.sessionPlain;
    if (holdPlain) {
        entry.known = true;
        entry.secret = entry.plain;
        ++entry.version;
        entry.sessionPlain = true;
        entry.plainOrigin = true;
        Q_EMIT keyStoreFailed(name, plainKeyMessage(timeoutDetail()));
    }
    Q_EMIT keyLoaded(name);
}

void AiKeyring::readEnded(const QString &name, Entry &entry, TaskPtr task)
{
    entry.read.reset();
    const CredentialStore::Result result = task->result;
    // A key given since the read started wins over what the store held then; a plain key
    // held only for want of an answer gives way to the answer.
    const bool fresh = entry.version == entry.readBase || entry.sessionPlain;
    QString failure;
    if (fresh) {
        const bool found = result.status == CredentialStore::Status::Ok && !result.secret.isEmpty();
        // An empty secret read without error means the same as no entry.
        const bool none = (result.status == CredentialStore::Status::Ok && result.secret.isEmpty())
            || result.status == CredentialStore::Status::NotFound;
        if (found) {
            entry.known = true;
            entry.secret = result.secret;
            entry.hasPlain = false;
            entry.sessionPlain = false;
            entry.plainOrigin = false;
            entry.storedVersion = entry.version;
        } else if (none && entry.hasPlain) {
            const QString plain = entry.plain;
            store(name, entry, plain, true);
        } else if (none) {
            entry.known = true;
            entry.secret.clear();
            // The store and the session agree that there is no key, so setting an empty key later
            // needs no call.
            entry.storedVersion = entry.version;
        } else if (entry.hasPlain && !entry.sessionPlain) {
            entry.known = true;
            entry.secret = entry.plain;
            ++entry.version;
            entry.sessionPlain = true;
            entry.plainOrigin = true;
            failure = plainKeyMessage(detailOf(result));
        }
    }
    if (!failure.isEmpty())
        Q_EMIT keyStoreFailed(name, failure);
    Q_EMIT keyLoaded(name);
}

void AiKeyring::writeEnded(const QString &name, Entry &entry, TaskPtr task)
{
    entry.write.reset();
    const CredentialStore::Result result = task->result;
    // NotFound counts as success because removing an absent entry leaves the store as wanted.
    const bool ok = result.status == CredentialStore::Status::Ok || result.status == CredentialStore::Status::NotFound;
    const bool latest = task->version == entry.version;
    if (ok)
        entry.storedVersion = task->version;
    // Example: version 1 was being written while the user went on to version 3. storedVersion
    // becomes 1, a write of version 3 starts, and nothing is announced for the overtaken key. A
    // failure after the time-out is not announced either, as expire has already reported it.
    if (!latest)
        startWrite(name, entry);
    if (ok && latest)
        Q_EMIT keyStored(name);
    else if (!ok && latest && !task->expired)
        Q_EMIT keyStoreFailed(name, writeMessage(task->remove, task->plain, detailOf(result)));
}

} // namespace vtl
