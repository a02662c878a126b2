#pragma once

// A credential store in memory for tests: it can be unavailable or refuse writes, and it
// counts what it was asked.
#include "services/ai/credentialstore.h"

#include <QMap>

namespace vtltest {

class MemoryCredentialStore : public vtl::CredentialStore
{
public:
    Result read(const QString &entry) override
    {
        ++reads;
        if (unavailable)
            return {Status::Unavailable, {}, QStringLiteral("no store")};
        if (!entries.contains(entry))
            return {Status::NotFound, {}, {}};
        return {Status::Ok, entries.value(entry), {}};
    }

    Result write(const QString &entry, const QString &secret) override
    {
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
        if (unavailable)
            return {Status::Unavailable, {}, QStringLiteral("no store")};
        if (refuseWrites)
            return {Status::Failed, {}, QStringLiteral("remove refused")};
        return {entries.remove(entry) ? Status::Ok : Status::NotFound, {}, {}};
    }

    QMap<QString, QString> entries;
    bool unavailable = false;
    bool refuseWrites = false;
    int reads = 0;
    int writes = 0;
};

// Puts a store in place for one scope.
class ScopedCredentialStore
{
public:
    explicit ScopedCredentialStore(vtl::CredentialStore *store) { vtl::setAiCredentialStore(store); }
    ~ScopedCredentialStore() { vtl::setAiCredentialStore(nullptr); }
    ScopedCredentialStore(const ScopedCredentialStore &) = delete;
    ScopedCredentialStore &operator=(const ScopedCredentialStore &) = delete;
};

} // namespace vtltest
