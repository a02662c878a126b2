#pragma once

#include "services/ai/credentialstore.h"

namespace vtl {

// The platform's per-user secret store through QtKeychain: the desktop's secret service on
// Linux, the credential manager on Windows. Never falls back to a file of its own. The
// library's jobs all run on one thread of their own; a call from any thread waits there.
class KeychainCredentialStore : public CredentialStore
{
public:
    // service: the name the entries are filed under; timeoutMs bounds each call (the store
    // may ask the user to unlock it first).
    explicit KeychainCredentialStore(const QString &service, int timeoutMs = 60000);

    Result read(const QString &entry) override;
    Result write(const QString &entry, const QString &secret) override;
    Result remove(const QString &entry) override;

private:
    QString m_service;
    int m_timeoutMs;
};

} // namespace vtl
