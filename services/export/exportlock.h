#pragma once

#include <QString>
#include <memory>
#include <optional>

class QLockFile;

namespace vtl {

// Which entry a path names, the entry itself (a link is not followed): its device and inode
// and, where the file system keeps it, when it was made (an inode freed goes to the next
// entry made). Unknown where the system does not say.
struct EntryIdentity
{
    bool known = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornSeconds = -1; // -1: not kept
    quint32 bornNanoseconds = 0;

    bool operator==(const EntryIdentity &other) const
    {
        return known == other.known && device == other.device && inode == other.inode
            && bornSeconds == other.bornSeconds && bornNanoseconds == other.bornNanoseconds;
    }
    bool operator!=(const EntryIdentity &other) const { return !(*this == other); }
};

EntryIdentity identityOf(const QString &path);

// A lock file an export holds while it works on a name: beside the application folder
// ("<target>.lock", one export at a time per target) and beside its working folder
// ("<working folder>.lock"). Held means the file's flock is held, which the system drops
// when the process ends however it ends: a lock a killed export left is free at once, and
// a running export's lock is never taken for a left one. Where the file system refuses
// flock, held means that the process the file names has it open (the lock by process id).
// The file says it is an export's,
// of which kind and of what name, so that only a file an export wrote as that lock is ever
// taken over or removed.
class ExportLock
{
public:
    // What the lock locks, which its text names.
    enum class Kind {
        Target,       // the application folder
        WorkingFolder // an export's working folder, "<target>.<six letters or digits>.partial"
    };

    enum class Outcome {
        Taken,     // the lock is this object's now
        Held,      // a running export holds it
        HeldElsewhere, // an export on another computer holds it by its process (where the
                       // file system refuses flock); nobody here can tell whether it runs
        Missing,   // nothing is at the path (only when nothing may be created)
        Foreign,   // something no export wrote as this lock is at the path: a folder, a link,
                   // a FIFO, another file, another kind's lock or another name's
        Failed     // the file could not be created
    };

    // What an export set aside beside its target, as the target's lock records it before
    // the move: its name there, the entry's identity, and whether its removal has begun.
    struct SetAside
    {
        QString name;
        EntryIdentity identity;
        bool removing = false;
    };

    ExportLock();
    ~ExportLock();
    ExportLock(const ExportLock &) = delete;
    ExportLock &operator=(const ExportLock &) = delete;

    // Creates the lock file where nothing is; with takeOverLeft, takes over a lock file an
    // ended export left there as a lock of that kind. Nothing at the path is ever followed,
    // or opened before it is known to be a regular file.
    Outcome take(const QString &path, Kind kind, bool takeOverLeft);
    // Takes over a lock file of that kind an ended export left, creating nothing.
    Outcome takeLeft(const QString &path, Kind kind);

    bool isTaken() const;
    // The computer whose export holds the lock, after HeldElsewhere.
    QString holderComputer() const { return m_computer; }

    // What the ended export whose lock was taken over had recorded set aside, which this
    // lock records now in its place; nothing where it recorded nothing (or wrote a form that
    // records nothing).
    std::optional<SetAside> setAside() const { return m_aside; }
    // Records what this export sets aside (nothing: no more), on the disk before it returns,
    // so that a kill after it leaves the record to the next export. False when it could not
    // be written.
    bool recordSetAside(const std::optional<SetAside> &aside);

    // Gives the lock up and removes its file: this lock's own, which it still holds. A lock
    // that still records something set aside stays, as an ended export's, for the next
    // export to put that back.
    void release();

private:
    Outcome open(const QString &path, Kind kind, bool create, bool takeOverLeft);

    QString m_path;
    QString m_computer;
    Kind m_kind = Kind::Target;
    bool m_byProcess = false;
    std::optional<SetAside> m_aside;
    int m_fd = -1;
    std::unique_ptr<QLockFile> m_lockFile; // where there is no flock
};

} // namespace vtl
