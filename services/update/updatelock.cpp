#include "services/update/updatelock.h"

#include "services/diskspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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

// Whether a running process of this machine holds the file's own lock (as the lock's owner
// does for as long as it holds it, also while it is still writing what the file says).
bool lockedByAProcess(const QString &path)
{
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
#else
    Q_UNUSED(path);
    return false;
#endif
}

enum class Holder { Gone, Running, Elsewhere, Unreadable };

// Who holds a lock that could not be taken, from what its file says.
Holder holderOf(const QLockFile &lock, QString *computer)
{
    const QString path = lock.fileName();
    QFile file(path);
    if (!QFileInfo::exists(path))
        return Holder::Gone;
    if (file.size() > kLockFileLimit || !file.open(QIODevice::ReadOnly))
        return Holder::Unreadable;
    const QList<QByteArray> lines = file.read(kLockFileLimit).split('\n');
    file.close();
    qint64 pid = 0;
    QString host;
    QString program;
    if (!lock.getLockInfo(&pid, &host, &program)) {
        if (!QFileInfo::exists(path))
            return Holder::Gone;
        // Its owner may be between creating the file and writing it.
        return lockedByAProcess(path) ? Holder::Running : Holder::Unreadable;
    }
    // The machine's own identity where the lock carries it, its name otherwise.
    const bool here = lines.size() > 3 && !lines.at(3).isEmpty() ? lines.at(3) == QSysInfo::machineUniqueId()
                                                                 : host.isEmpty() || host == QSysInfo::machineHostName();
    if (here)
        return Holder::Running;
    *computer = host;
    return Holder::Elsewhere;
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
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError) {
            *problem = cannotCreate(path);
            return false;
        }
        QString computer;
        switch (holderOf(lock, &computer)) {
        case Holder::Gone:
            continue;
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
