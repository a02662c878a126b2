#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace vtl {

// The call through which the program's own lock files (the export's and the update's) take
// and probe a file's lock (flock, with its operation flags); a test puts in one that answers
// as a file system without such locks does.
using FileLockCall = int (*)(int fd, int operation);
// Null: the system's flock again.
void overrideFileLockCall(FileLockCall call);

enum class FileLockState {
    Taken,  // this open file holds the lock now
    Held,   // another open file holds it (the call would block)
    Refused // the file system takes no such locks (ENOLCK where its lock service is missing,
            // EOPNOTSUPP, EINVAL, ...): only the lock by process id can tell who holds the file
};

// Takes the open file's own exclusive lock, waiting for a holder to let go when wait.
FileLockState lockOpenFile(int fd, bool wait);

// A lock file's text from its start: up to the limit and one byte more, so that a longer file
// shows as longer.
QByteArray readLockText(int fd, qsizetype limit);

// Whoever a lock file names as its holder: its process, and the computer and the boot it
// ran in where the file says them (empty where it does not).
struct LockHolder
{
    qint64 pid = 0;
    QByteArray host;
    QByteArray machine;
    QByteArray boot;
};

// This computer and this boot as a lock file of this process names them.
LockHolder thisProcessAsHolder();

enum class HolderState {
    Holds,     // the process named runs here and has the lock file open
    Gone,      // it has ended, or runs without the lock file open: the lock was left
    Elsewhere, // it runs on another computer, which nobody here can ask
};

// The lock by process id, where the file system refuses flock: a lock file is held while the
// process it names, on this computer and in this boot, has that very file (fd, open here)
// open, as a lock's owner keeps it for as long as it holds it. The process id alone proves
// nothing: it may be another program's by now, or this very process's. A process whose open
// files cannot be looked at holds it while it runs.
HolderState holderState(const LockHolder &holder, int fd);

} // namespace vtl
