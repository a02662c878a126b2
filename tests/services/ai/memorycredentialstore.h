#pragma once

// A credential store in memory for tests: it can be unavailable, refuse writes, or hold each
// call like a hung secret service until the test lets go (or a limit passes), and it counts
// what it was asked and on which threads. Calls come from the keyring's threads: every member
// a test reads while calls may run goes through the lock.
#include "services/ai/aikeyring.h"
#include "services/ai/credentialstore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

namespace vtltest {

class MemoryCredentialStore : public vtl::CredentialStore
{
public:
    MemoryCredentialStore() = default;
    ~MemoryCredentialStore() override { release(); }

    // A fresh store's state, the lock and the waiting callers left alone.
    MemoryCredentialStore &operator=(const MemoryCredentialStore &other)
    {
        if (this == &other)
            return *this;
        QMutexLocker lock(&m_mutex);
        entries = other.entries;
        unavailable = other.unavailable;
        refuseWrites = other.refuseWrites;
        reads = other.reads;
        writes = other.writes;
        callsOnGuiThread = other.callsOnGuiThread;
        m_blocking = false;
        m_blockLimitMs = other.m_blockLimitMs;
        m_released.wakeAll();
        return *this;
    }
    MemoryCredentialStore(const MemoryCredentialStore &) = delete;

    Result read(const QString &entry) override
    {
        QMutexLocker lock(&m_mutex);
        enter(lock);
        ++reads;
        if (unavailable)
            return {Status::Unavailable, {}, QStringLiteral("no store")};
        if (!entries.contains(entry))
            return {Status::NotFound, {}, {}};
        return {Status::Ok, entries.value(entry), {}};
    }

    Result write(const QString &entry, const QString &secret) override
    {
        QMutexLocker lock(&m_mutex);
        enter(lock);
        ++writes;
        if (unavailable)
            return {Status::Unavailable, {}, QStringLiteral("no store")};
        if (refuseWrites)
            return {Status::Failed, {}, QStringLiteral("write refused")};
        entries.insert(entry, secret);
        return {Status::Ok, {}, {}};
    }

    Result remove(const QString &entry) override
    {
        QMutexLocker lock(&m_mutex);
        enter(lock);
        if (unavailable)
            return {Status::Unavailable, {}, QStringLiteral("no store")};
        if (refuseWrites)
            return {Status::Failed, {}, QStringLiteral("remove refused")};
        return {entries.remove(entry) ? Status::Ok : Status::NotFound, {}, {}};
    }

    // From now on every call waits until release(), or at most limitMs.
    void block(int limitMs = 3000)
    {
        QMutexLocker lock(&m_mutex);
        m_blocking = true;
        m_blockLimitMs = limitMs;
    }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        m_blocking = false;
        m_released.wakeAll();
    }

    // Reads under the lock, for a test that looks while calls may run.
    QMap<QString, QString> entriesNow() const
    {
        QMutexLocker lock(&m_mutex);
        return entries;
    }
    int waiting() const
    {
        QMutexLocker lock(&m_mutex);
        return m_waiting;
    }
    int guiThreadCalls() const
    {
        QMutexLocker lock(&m_mutex);
        return callsOnGuiThread;
    }

    QMap<QString, QString> entries;
    bool unavailable = false;
    bool refuseWrites = false;
    int reads = 0;
    int writes = 0;
    int callsOnGuiThread = 0;

private:
    void enter(QMutexLocker<QMutex> &lock)
    {
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            ++callsOnGuiThread;
        if (!m_blocking)
            return;
        ++m_waiting;
        const QDeadlineTimer limit(m_blockLimitMs);
        while (m_blocking && !limit.hasExpired())
            m_released.wait(lock.mutex(), limit);
        --m_waiting;
    }

    mutable QMutex m_mutex;
    QWaitCondition m_released;
    bool m_blocking = false;
    int m_blockLimitMs = 3000;
    int m_waiting = 0;
};

// Puts a store in place for one scope; the session forgets its keys on both ends.
class ScopedCredentialStore
{
public:
    explicit ScopedCredentialStore(vtl::CredentialStore *store) { vtl::setAiCredentialStore(store); }
    ~ScopedCredentialStore()
    {
        vtl::AiKeyring::instance().waitIdle(5000);
        vtl::setAiCredentialStore(nullptr);
    }
    ScopedCredentialStore(const ScopedCredentialStore &) = delete;
    ScopedCredentialStore &operator=(const ScopedCredentialStore &) = delete;
};

} // namespace vtltest
