#include "services/ai/credentialstore.h"

#include "services/ai/aikeyring.h"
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
    // Never destroyed: a call to it on another thread may outlive the program's end.
    static KeychainCredentialStore *const platformStore = new KeychainCredentialStore(QStringLiteral("Vantelo Studio"));
    return *platformStore;
}

void setAiCredentialStore(CredentialStore *store)
{
    storeInPlace() = store;
    AiKeyring::instance().reset();
}

} // namespace vtl
