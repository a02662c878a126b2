#include "services/update/updatelock.h"

#include "services/diskspace.h"
#include "services/filelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QSysInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vtl {

namespace {

// A lock file holds a process id, a program name and the computer's names: a few lines.
constexpr qint64 kLockFileLimit = 4096;

QString lockText(const char *text)
{
    return QCoreApplication::translate("vtl::UpdateInstaller", text);
}

enum class Holder { Gone, Running, Elsewhere, Unreadable, Stale, Kept };

#if defined(Q_OS_UNIX)
enum class Probe { Held, Free, Unknown };

// Whether a process holds the file's own lock (flock), as the lock's owner does for as long
// as it holds it.
Probe probeLock(int fd)
{
    switch (lockOpenFile(fd, false)) {
    case FileLockState::Taken:
        return Probe::Free;
    case FileLockState::Held:
        return Probe::Held;
    case FileLockState::Refused:
        break;
    }
    return Probe::Unknown;
}

// Whether the lock just taken holds its file's own lock too: QLockFile goes on without it
// when another process looked at the file in the moment between its making and its locking,
// and a lock without it would look stale to the next update. Where the file system refuses
// flock, the lock is held by this process's having it open (QLockFile keeps it open).
bool holdsItsFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = probeLock(fd) != Probe::Free;
    ::close(fd);
    return held;
}
#endif

// Who holds a lock that could not be taken. Only a process that holds the file's own lock
// (or, where the file system refuses flock, has the file open) is an update at work: a process id the file names may be another program's by now, a
// Studio that is not updating, or this very process, started again under the same id (the
// first process of a container). A lock of this machine that nothing holds is taken over
// (Stale) where it can be removed, and named (Kept) where it cannot. It is removed only while
// this process holds the file's lock, as the same file with the same text: a new lock made
// meanwhile at the path is never taken for the old one. (An owner writes its file after
// locking it: a look at a whole lock never keeps a starting owner from its lock, and an
// owner of this program checks that it got it.)
Holder holderOf(const QLockFile &lock, QString *computer)
{
    const QString path = lock.fileName();
#if defined(Q_OS_UNIX)
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Holder::Gone : Holder::Unreadable;
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    const QByteArray text = readLockText(fd, kLockFileLimit);
    const QList<QByteArray> lines = text.split('\n');
    bool number = false;
    const qint64 pid = lines.size() > 2 ? lines.at(0).toLongLong(&number) : 0;
    if (text.size() > kLockFileLimit || !number || pid <= 0) {
        // Its owner may be between making the file and writing it.
        return probeLock(fd) == Probe::Held ? Holder::Running : Holder::Unreadable;
    }
    const Probe probe = probeLock(fd);
    if (probe == Probe::Held)
        return Holder::Running;
    // Where the file system refuses flock, whether the process it names (of this computer and
    // boot) has it open tells whether it is held.
    const HolderState state = holderState(LockHolder{pid, lines.at(2), lines.value(3), lines.value(4)}, fd);
    if (state == HolderState::Elsewhere) {
        *computer = QString::fromUtf8(lines.at(2));
        return Holder::Elsewhere;
    }
    if (probe == Probe::Unknown && state == HolderState::Holds)
        return Holder::Running;
    struct stat locked;
    struct stat there;
    if (::fstat(fd, &locked) != 0 || ::lstat(native.constData(), &there) != 0)
        return errno == ENOENT ? Holder::Gone : Holder::Unreadable;
    if (locked.st_dev != there.st_dev || locked.st_ino != there.st_ino || readLockText(fd, kLockFileLimit) != text)
        return Holder::Gone;
    if (::unlink(native.constData()) == 0 || errno == ENOENT)
        return Holder::Stale;
    return Holder::Kept;
#else
    // No lock of the file itself to ask here: a lock of this machine counts as held.
    qint64 pid = 0;
    QString host;
    QString program;
    if (!lock.getLockInfo(&pid, &host, &program))
        return QFileInfo::exists(path) ? Holder::Unreadable : Holder::Gone;
    if (host.isEmpty() || host == QSysInfo::machineHostName())
        return Holder::Running;
    *computer = host;
    return Holder::Elsewhere;
#endif
}

QString cannotCreate(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (lacksRoomFor(path))
        return noRoomMessage(folder);
    return lockText("没有写入 %1 的权限").arg(QDir::toNativeSeparators(folder));
}

} // namespace

QString updateLockPath(const QString &stagingFolder)
{
    return stagingFolder + QStringLiteral(".lock");
}

QString updateInProgressMessage()
{
    return lockText("另一个更新正在进行，请等它完成后再试");
}

bool takeUpdateLock(QLockFile &lock, QString *problem)
{
    const QString path = lock.fileName();
    const QString shown = QDir::toNativeSeparators(path);
    // An update may wait long for the user; only an ended process frees its lock.
    lock.setStaleLockTime(0);
    // A released lock may be gone by the time it is looked at: then it is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QFileInfo info(path);
        if (info.isSymLink() || info.isJunction()) {
            *problem = lockText("更新锁的位置上是一个链接: %1。删除这个链接后再试").arg(shown);
            return false;
        }
        if (info.isDir()) {
            *problem = lockText("更新锁的位置上是一个文件夹: %1。移走或删除它后再试").arg(shown);
            return false;
        }
        if (info.exists() && !info.isFile()) {
            *problem = lockText("更新锁的位置上是一个既不是文件也不是文件夹的条目: %1。删除它后再试").arg(shown);
            return false;
        }
        if (lock.tryLock(0)) {
#if defined(Q_OS_UNIX)
            if (!holdsItsFile(path)) {
                lock.unlock();
                continue;
            }
#endif
            return true;
        }
        if (lock.error() != QLockFile::LockFailedError) {
            *problem = cannotCreate(path);
            return false;
        }
        QString computer;
        switch (holderOf(lock, &computer)) {
        case Holder::Gone:
        case Holder::Stale:
            continue;
        case Holder::Kept:
            *problem = lockText("更新锁 %1 是一个不再运行的更新留下的，但无法删除它。请让这个文件的所有者或管理员删除它后再试")
                           .arg(shown);
            return false;
        case Holder::Running:
            *problem = updateInProgressMessage();
            return false;
        case Holder::Elsewhere:
            *problem = lockText("更新锁 %1 由另一台计算机（%2）上的更新持有。如果那台计算机上没有在更新，请删除这个文件后再试")
                           .arg(shown, computer);
            return false;
        case Holder::Unreadable:
            *problem = lockText("更新锁 %1 是空的或无法读取，无法判断是否有更新正在进行。如果没有 Studio 在更新，请删除这个文件后再试")
                           .arg(shown);
            return false;
        }
    }
    *problem = updateInProgressMessage();
    return false;
}

} // namespace vtl
