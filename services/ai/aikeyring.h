#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

namespace vtl {

// The API keys of this session over the credential store. The store may keep a caller
// waiting as long as it likes (a locked or hung secret service), so each call to it runs on a
// thread of its own: the GUI thread waits at most the short spell a caller asks for, and a
// call that has not ended after the time-out is reported as one. A key the user gives is the
// session's at once and goes to the store in the background, the latest of several edits
// last; a key the store cannot take stays the session's, and the user is told so.
class AiKeyring : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Known,   // the session knows the key (it may be empty)
        Waiting, // a read of the store goes on; keyLoaded says when it ends
        Missing, // the store failed or did not answer in time: no key for now
    };

    static AiKeyring &instance();
    ~AiKeyring() override;

    // The entry's key as far as the session knows it. When it is not known yet, one read
    // of the store starts and the caller waits up to waitMs for it.
    State key(const QString &entry, QString *secret, int waitMs = 0);
    // The entry's key when the session knows it; asks the store nothing.
    bool knownKey(const QString &entry, QString *secret) const;
    // Whether a read of the entry goes on and has not passed the time-out.
    bool isReading(const QString &entry) const;
    // The session's key from now on; written to the store (an empty key removes the entry)
    // unless the store holds it already.
    void setKey(const QString &entry, const QString &secret);
    // A key found in the clear in the settings file, which is gone from there already: it
    // goes to the store when the store has none for the entry (the store's key wins), and
    // stays the session's when the store cannot take it.
    void adoptPlainKey(const QString &entry, const QString &secret);

    // Waits up to ms for the calls to the store that are under way (or only the writes),
    // and for those they lead to; false when some have not ended by then.
    bool waitIdle(int ms, bool writesOnly = false);
    // How long a call may take before it counts as failed (it may still end later).
    void setTimeout(int ms);
    int timeout() const { return m_timeoutMs; }
    // Forgets what the session knew: the store was replaced.
    void reset();

Q_SIGNALS:
    // A read of the entry ended, found nothing, failed or passed the time-out.
    void keyLoaded(const QString &entry);
    // The entry's latest key is in the store.
    void keyStored(const QString &entry);
    // The entry's key could not be stored or removed; the message says why, and whether
    // the session keeps the key.
    void keyStoreFailed(const QString &entry, const QString &message);

private:
    struct Task;
    struct Entry;
    using TaskPtr = std::shared_ptr<Task>;

    AiKeyring();
    Entry &entryFor(const QString &entry);
    TaskPtr run(const QString &entry, bool write, const QString &secret, quint64 version);
    void startRead(const QString &name, Entry &entry);
    void startWrite(const QString &name, Entry &entry);
    void store(const QString &name, Entry &entry, const QString &secret, bool plain);
    // Waits on the calling thread up to the deadline; applies the result when it came.
    bool waitFor(TaskPtr task, const QDeadlineTimer &deadline);
    void complete(TaskPtr task);
    void expire(TaskPtr task);
    void readEnded(const QString &name, Entry &entry, TaskPtr task);
    void writeEnded(const QString &name, Entry &entry, TaskPtr task);

    std::map<QString, std::unique_ptr<Entry>> m_entries;
    int m_timeoutMs = 5000;
    quint64 m_generation = 0; // moves on with every reset: older calls serve nobody
};

} // namespace vtl
