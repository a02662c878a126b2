#pragma once

#include <QString>

namespace vtl {

// The user's protected store of secrets, one text per entry name. Every call blocks until the
// store has answered; a store that cannot be reached says so instead of failing silently.
// Calls may come from any thread (AiKeyring makes each on a thread of its own).
class CredentialStore
{
public:
    enum class Status {
        Ok,          // done; for a read, the entry was found
        NotFound,    // a read or remove found no such entry
        Unavailable, // there is no store to talk to
        Failed,      // the store answered with an error (see message)
    };

    struct Result
    {
        Status status = Status::Failed;
        QString secret;  // a read's entry, when found
        QString message; // the store's own words on a failure, for the user
    };

    virtual ~CredentialStore() = default;

    virtual Result read(const QString &entry) = 0;
    // An empty secret is stored as such; removing is a separate call.
    virtual Result write(const QString &entry, const QString &secret) = 0;
    virtual Result remove(const QString &entry) = 0;
};

// The store the AI settings keep their keys in: the platform's per-user secret store unless
// a test has put another one in place.
CredentialStore &aiCredentialStore();
// Puts a store in place of the platform's (not owned; null goes back to the platform's), and
// makes the session forget the keys it knew.
void setAiCredentialStore(CredentialStore *store);

} // namespace vtl
