#include "services/ai/credentialstore.h"

#include "services/ai/keychaincredentialstore.h"

namespace vtl {

namespace {

CredentialStore *&storeInPlace()
{
    static CredentialStore *store = nullptr;
    return store;
}

} // namespace

CredentialStore &aiCredentialStore()
{
    if (CredentialStore *store = storeInPlace())
        return *store;
    static KeychainCredentialStore platformStore(QStringLiteral("Vantelo Studio"));
    return platformStore;
}

void setAiCredentialStore(CredentialStore *store)
{
    storeInPlace() = store;
}

} // namespace vtl
