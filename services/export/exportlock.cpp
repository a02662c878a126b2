#include "services/export/exportlock.h"

#include "services/filelock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <algorithm>
#include <optional>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vtl {

namespace {

// A lock file holds a few lines.
constexpr qsizetype kExportLockLimit = 4096;

#if defined(Q_OS_UNIX)
// What an export writes into its lock file: this line, what it locks (kind and name) and
// who holds it.
const QByteArray kLockHeader = QByteArrayLiteral("Vantelo export lock 2\n");
// The previous version's text, the same for every kind: this line and the process id.
const QByteArray kEarlierHeader = QByteArrayLiteral("Vantelo export lock\n");

QByteArray kindWord(ExportLock::Kind kind)
{
    return kind == ExportLock::Kind::Target ? QByteArrayLiteral("target") : QByteArrayLiteral("working folder");
}

// The name of what a lock at the path locks: the path's file name without ".lock".
QByteArray lockedName(const QString &path)
{
    QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    if (name.endsWith(".lock"))
        name.chop(5);
    return name;
}

// Names and lines go into the text percent-encoded: a name may hold a line feed.
QByteArray textField(const QByteArray &bytes)
{
    return bytes.toPercentEncoding();
}

QByteArray exportLockText(ExportLock::Kind kind, const QByteArray &name)
{
    return kLockHeader + "kind: " + kindWord(kind) + "\nname: " + textField(name) + "\nprocess: "
        + QByteArray::number(QCoreApplication::applicationPid()) + "\nhost: "
        + textField(QSysInfo::machineHostName().toUtf8()) + "\nmachine: " + textField(QSysInfo::machineUniqueId())
        + "\nboot: " + textField(QSysInfo::bootUniqueId()) + '\n';
}

bool isProcessId(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 12 || text.startsWith('0'))
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

// The lines of a text that ends with a line feed; none for any other.
QList<QByteArray> wholeLines(const QByteArray &text)
{
    if (!text.endsWith('\n'))
        return {};
    return text.chopped(1).split('\n');
}

// The value of a line "<key>: <value>", or nothing for another line.
std::optional<QByteArray> valueOf(const QByteArray &line, const char *key)
{
    const QByteArray prefix = QByteArray(key) + ": ";
    if (!line.startsWith(prefix))
        return std::nullopt;
    return line.mid(prefix.size());
}

// This version's text of the kind and name, whole: every line in its place and no other.
bool isThisVersionsLock(const QByteArray &text, ExportLock::Kind kind, const QByteArray &name)
{
    if (!text.startsWith(kLockHeader))
        return false;
    const QList<QByteArray> lines = wholeLines(text.mid(kLockHeader.size()));
    if (lines.size() != 6)
        return false;
    const auto kindLine = valueOf(lines.at(0), "kind");
    const auto nameLine = valueOf(lines.at(1), "name");
    const auto process = valueOf(lines.at(2), "process");
    return kindLine && *kindLine == kindWord(kind) && nameLine && QByteArray::fromPercentEncoding(*nameLine) == name
        && process && isProcessId(*process) && valueOf(lines.at(3), "host") && valueOf(lines.at(4), "machine")
        && valueOf(lines.at(5), "boot");
}

// The running program's name as QLockFile writes it: the file name of its executable.
QString runningProgramName()
{
    static const QString name = [] {
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink("/proc/self/exe", target.data(), size_t(target.size() - 1));
        return n > 0 ? QFileInfo(QFile::decodeName(target.left(n))).fileName() : QString();
    }();
    return name;
}

// QLockFile's text, which earlier versions wrote for their working folders, whole: the
// process id, this program's name, this computer's name and, where it has them, this
// computer's identity and a boot's, each on a line of its own.
bool isEarlierQLockFile(const QByteArray &text)
{
    const QList<QByteArray> lines = wholeLines(text);
    if (lines.size() < 3 || lines.size() > 5 || !isProcessId(lines.at(0)))
        return false;
    const QString program = runningProgramName();
    if (program.isEmpty() || QString::fromUtf8(lines.at(1)) != program
        || QString::fromUtf8(lines.at(2)) != QSysInfo::machineHostName())
        return false;
    if (lines.size() > 3 && lines.at(3) != QSysInfo::machineUniqueId())
        return false;
    return lines.size() < 5
        || std::all_of(lines.at(4).cbegin(), lines.at(4).cend(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-'; });
}

// Whether the text is one an export wrote for a lock of that kind and name: this version's,
// or one an earlier version wrote there (the previous one's, the same for both kinds; before
// it, QLockFile's for working folders). Another kind's lock, or one of another name, is not.
bool isExportLockText(const QByteArray &text, ExportLock::Kind kind, const QByteArray &name)
{
    if (isThisVersionsLock(text, kind, name))
        return true;
    const QList<QByteArray> lines = wholeLines(text);
    if (text.startsWith(kEarlierHeader) && lines.size() == 2 && isProcessId(lines.at(1)))
        return true;
    return kind == ExportLock::Kind::WorkingFolder && isEarlierQLockFile(text);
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

ExportLock::Outcome ExportLock::take(const QString &path, Kind kind, bool takeOverLeft)
{
    return open(path, kind, true, takeOverLeft);
}

ExportLock::Outcome ExportLock::takeLeft(const QString &path, Kind kind)
{
    return open(path, kind, false, true);
}

#if defined(Q_OS_UNIX)

ExportLock::Outcome ExportLock::open(const QString &path, Kind kind, bool create, bool takeOverLeft)
{
    release();
    const QByteArray native = QFile::encodeName(path);
    const QByteArray name = lockedName(path);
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
            const QByteArray text = exportLockText(kind, name);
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
        if (n < 0 || n > kExportLockLimit || !isExportLockText(text.left(n), kind, name)) {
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

ExportLock::Outcome ExportLock::open(const QString &path, Kind, bool create, bool takeOverLeft)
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
