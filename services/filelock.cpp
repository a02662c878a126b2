/*
 * Takes and probes locks on open lock files, and judges from a holder's recorded identity whether
 * it still has its lock. lockOpenFile asks flock first; where that is refused, holderState
 * compares the named computer, boot and process with this one. On Linux the process's open
 * descriptors decide, elsewhere on Unix only whether the process exists. Systems other than Unix
 * refuse every lock and judge by the computer alone.
 */
#include "services/filelock.h"

#include <QSysInfo>
#include <atomic>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vtl {

namespace {

// Atomic, so the call can be exchanged while another thread takes a lock; null means the system's
// flock.
std::atomic<FileLockCall> g_lockCall{nullptr};

} // namespace

void overrideFileLockCall(FileLockCall call)
{
    g_lockCall.store(call);
}

LockHolder thisProcessAsHolder()
{
    LockHolder here;
#if defined(Q_OS_UNIX)
    here.pid = ::getpid();
#endif
    here.host = QSysInfo::machineHostName().toUtf8();
    here.machine = QSysInfo::machineUniqueId();
    here.boot = QSysInfo::bootUniqueId();
    return here;
}

#if defined(Q_OS_UNIX)

FileLockState lockOpenFile(int fd, bool wait)
{
    const FileLockCall call = g_lockCall.load();
    for (;;) {
        const int operation = LOCK_EX | (wait ? 0 : LOCK_NB);
        if ((call ? call(fd, operation) : ::flock(fd, operation)) == 0)
            return FileLockState::Taken;
        // A signal interrupted the call, which says nothing about the lock, so it is tried again.
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? FileLockState::Held : FileLockState::Refused;
    }
}

// pread leaves the descriptor's file position alone. With a limit of 100, a file of 250 bytes
// gives 101 bytes and one of 80 gives 80. A read error ends the text at what was read so far.
QByteArray readLockText(int fd, qsizetype limit)
{
    QByteArray text(limit + 1, Qt::Uninitialized);
    qsizetype size = 0;
    while (size < text.size()) {
        const ssize_t n = ::pread(fd, text.data() + size, size_t(text.size() - size), off_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += n;
    }
    text.truncate(size);
    return text;
}

namespace {

enum class OpenBy { Yes, No, Unknown };

// Whether the process has the open file open too (its own probing descriptor aside): what
// its /proc folder says, where this system has one and it may be looked at.
OpenBy processHasFileOpen(qint64 pid, int fd)
{
#if defined(Q_OS_LINUX)
    struct stat locked = {};
    if (::fstat(fd, &locked) != 0)
        return OpenBy::Unknown;
    const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR *open = ::opendir(folder.constData());
    if (!open) {
        // No such process, where the system names its processes there.
        if (errno == ENOENT && ::access("/proc/self/fd", F_OK) == 0)
            return OpenBy::No;
        return OpenBy::Unknown;
    }
    // When the process asked about is this one, the probing descriptor itself leads to the file
    // and would always count as a match, so it is passed over below.
    const bool self = pid == ::getpid();
    OpenBy found = OpenBy::No;
    while (const dirent *entry = ::readdir(open)) {
        bool number = false;
        const int n = QByteArray(entry->d_name).toInt(&number);
        if (!number || (self && n == fd))
            continue;
        // Device and inode together identify the file, whatever path it was opened by.
        struct stat named = {};
        // The entry leads to what the descriptor has open; stat looks without opening it.
        if (::stat(QByteArray(folder + '/' + entry->d_name).constData(), &named) == 0 && named.st_dev == locked.st_dev
            && named.st_ino == locked.st_ino) {
            found = OpenBy::Yes;
            break;
        }
    }
    ::closedir(open);
    return found;
#else
    Q_UNUSED(pid);
    Q_UNUSED(fd);
    return OpenBy::Unknown;
#endif
}

} // namespace

// The order matters: a process id means something only on its own computer and within its own
// boot, so both are compared before any process is looked up. A lock naming neither machine nor
// host counts as from this computer.
HolderState holderState(const LockHolder &holder, int fd)
{
    const LockHolder here = thisProcessAsHolder();
    // The machine's own identity where the lock carries it, its name otherwise.
    const bool thisComputer = !holder.machine.isEmpty() ? holder.machine == here.machine
                                                        : holder.host.isEmpty() || holder.host == here.host;
    if (!thisComputer)
        return HolderState::Elsewhere;
    // Boots are compared only when both are known; a missing one does not make the holder gone.
    if (holder.pid <= 0 || (!holder.boot.isEmpty() && !here.boot.isEmpty() && holder.boot != here.boot))
        return HolderState::Gone;
    switch (processHasFileOpen(holder.pid, fd)) {
    case OpenBy::Yes:
        return HolderState::Holds;
    case OpenBy::No:
        return HolderState::Gone;
    case OpenBy::Unknown:
        break;
    }
    // Signal 0 delivers nothing and only tests for the process. Just ESRCH proves it gone; a
    // refusal such as EPERM means it exists, so it counts as holding.
    return ::kill(pid_t(holder.pid), 0) == -1 && errno == ESRCH ? HolderState::Gone : HolderState::Holds;
}

#else

FileLockState lockOpenFile(int, bool)
{
    return FileLockState::Refused;
}

QByteArray readLockText(int, qsizetype)
{
    return QByteArray();
}

// No process is looked up here: a lock from this computer counts as held, whatever its process id.
HolderState holderState(const LockHolder &holder, int)
{
    const LockHolder here = thisProcessAsHolder();
    const bool thisComputer = !holder.machine.isEmpty() ? holder.machine == here.machine
                                                        : holder.host.isEmpty() || holder.host == here.host;
    return thisComputer ? HolderState::Holds : HolderState::Elsewhere;
}

#endif

} // namespace vtl
