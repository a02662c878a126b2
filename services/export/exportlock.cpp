#include "services/export/exportlock.h"

#include "services/filelock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vtl {

namespace {

// What an export writes into its lock file: this line and its process id.
const QByteArray kLockHeader = QByteArrayLiteral("Vantelo export lock\n");
// A lock file holds a few lines.
constexpr qsizetype kExportLockLimit = 4096;

#if defined(Q_OS_UNIX)
// An export's lock text; earlier versions held their working folders with QLockFile, whose
// file starts with the process id on a line of its own, then the program and the computer.
bool isExportLockText(const QByteArray &text)
{
    if (text.startsWith(kLockHeader))
        return true;
    const qsizetype end = text.indexOf('\n');
    if (end <= 0 || text.count('\n') < 3)
        return false;
    for (qsizetype i = 0; i < end; ++i) {
        if (text.at(i) < '0' || text.at(i) > '9')
            return false;
    }
    return true;
}

// Whether the path still names the open file (and not one made after it was removed).
bool namesOpenFile(int fd, const QByteArray &path)
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}
#endif

} // namespace

ExportLock::~ExportLock()
{
    release();
}

bool ExportLock::isTaken() const
{
    return m_fd >= 0 || m_lockFile;
}

ExportLock::Outcome ExportLock::take(const QString &path, bool takeOverLeft)
{
    return open(path, true, takeOverLeft);
}

ExportLock::Outcome ExportLock::takeLeft(const QString &path)
{
    return open(path, false, true);
}

#if defined(Q_OS_UNIX)

ExportLock::Outcome ExportLock::open(const QString &path, bool create, bool takeOverLeft)
{
    release();
    const QByteArray native = QFile::encodeName(path);
    // A lock given up and removed while it was looked at is looked at again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat entry = {};
        if (::lstat(native.constData(), &entry) != 0) {
            if (errno != ENOENT)
                return Outcome::Failed;
            if (!create)
                return Outcome::Missing;
            const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return Outcome::Failed;
            }
            // Another export may look at the new, still empty file for a moment: it lets go.
            if (lockOpenFile(fd, true) != FileLockState::Taken || !namesOpenFile(fd, native)) {
                ::close(fd);
                continue;
            }
            m_fd = fd;
            m_path = path;
            const QByteArray text = kLockHeader + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
            if (::write(fd, text.constData(), size_t(text.size())) != ssize_t(text.size())) {
                release();
                return Outcome::Failed;
            }
            return Outcome::Taken;
        }
        if (!S_ISREG(entry.st_mode) || !takeOverLeft)
            return Outcome::Foreign;
        // Read only, without waiting, never through a link: the entry may have changed since.
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            return errno == ELOOP ? Outcome::Foreign : Outcome::Failed;
        }
        struct stat opened = {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return Outcome::Foreign;
        }
        if (const FileLockState state = lockOpenFile(fd, false); state != FileLockState::Taken) {
            const bool held = state == FileLockState::Held;
            ::close(fd);
            return held ? Outcome::Held : Outcome::Failed;
        }
        if (!namesOpenFile(fd, native)) {
            ::close(fd);
            continue;
        }
        QByteArray text(kExportLockLimit + 1, '\0');
        const ssize_t n = ::pread(fd, text.data(), size_t(text.size()), 0);
        if (n < 0 || n > kExportLockLimit || !isExportLockText(text.left(n))) {
            ::close(fd);
            return Outcome::Foreign;
        }
        // Left by an export that ended: this one's now.
        m_fd = fd;
        m_path = path;
        return Outcome::Taken;
    }
    return Outcome::Held;
}

void ExportLock::release()
{
    if (m_fd < 0)
        return;
    // The one place an export removes a lock file: its own (made by it, or an ended
    // export's that it took over), while it still holds it, and only when the path still
    // names that file, so a lock another export made meanwhile stays.
    const QByteArray native = QFile::encodeName(m_path);
    if (namesOpenFile(m_fd, native))
        ::unlink(native.constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

#else

ExportLock::Outcome ExportLock::open(const QString &path, bool create, bool takeOverLeft)
{
    release();
    const QFileInfo entry(path);
    if (entry.isSymLink() || entry.isJunction() || (entry.exists() && !entry.isFile()))
        return Outcome::Foreign;
    if (!entry.exists() && !create)
        return Outcome::Missing;
    if (entry.exists() && !takeOverLeft)
        return Outcome::Foreign;
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lockFile = std::move(lock);
        m_path = path;
        return Outcome::Taken;
    }
    return lock->error() == QLockFile::LockFailedError ? Outcome::Held : Outcome::Failed;
}

void ExportLock::release()
{
    m_lockFile.reset();
    m_path.clear();
}

#endif

} // namespace vtl
