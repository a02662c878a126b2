#include "services/export/exportlock.h"

#include "services/filelock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QSysInfo>
#include <algorithm>
#include <optional>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// The identity as a record holds it: device, inode and when it was made ("-" where not kept).
QByteArray identityText(const EntryIdentity &identity)
{
    const QByteArray born = identity.bornSeconds < 0
        ? QByteArrayLiteral("-")
        : QByteArray::number(identity.bornSeconds) + '.' + QByteArray::number(identity.bornNanoseconds);
    return QByteArray::number(identity.device) + ' ' + QByteArray::number(identity.inode) + ' ' + born;
}

QByteArray exportLockText(ExportLock::Kind kind, const QByteArray &name, bool byProcess,
                          const std::optional<ExportLock::SetAside> &aside)
{
    const LockHolder here = thisProcessAsHolder();
    QByteArray text = kLockHeader + "kind: " + kindWord(kind) + "\nname: " + textField(name) + "\nprocess: "
        + QByteArray::number(here.pid) + "\nhost: " + textField(here.host) + "\nmachine: " + textField(here.machine)
        + "\nboot: " + textField(here.boot) + "\nheld: " + (byProcess ? "process" : "flock") + '\n';
    if (aside) {
        text += "aside: " + textField(QFile::encodeName(aside->name)) + ' ' + identityText(aside->identity) + '\n';
        if (aside->removing)
            text += "removing\n";
    }
    return text;
}

// A record's "aside" line: the name, then the identity as identityText writes it.
std::optional<ExportLock::SetAside> setAsideOf(const QByteArray &value)
{
    const QList<QByteArray> parts = value.split(' ');
    if (parts.size() != 4 || parts.at(0).isEmpty())
        return std::nullopt;
    ExportLock::SetAside aside;
    aside.name = QFile::decodeName(QByteArray::fromPercentEncoding(parts.at(0)));
    bool device = false;
    bool inode = false;
    aside.identity.known = true;
    aside.identity.device = parts.at(1).toULongLong(&device);
    aside.identity.inode = parts.at(2).toULongLong(&inode);
    if (!device || !inode)
        return std::nullopt;
    if (parts.at(3) != "-") {
        const QList<QByteArray> born = parts.at(3).split('.');
        bool seconds = false;
        bool nanoseconds = false;
        aside.identity.bornSeconds = born.value(0).toLongLong(&seconds);
        aside.identity.bornNanoseconds = born.value(1).toUInt(&nanoseconds);
        if (born.size() != 2 || !seconds || !nanoseconds || aside.identity.bornSeconds < 0)
            return std::nullopt;
    }
    return aside;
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

// Who holds a lock an export wrote: the process it names and, where this version wrote
// it, its computer and boot, and whether it holds it by its process (where the file system
// refused flock) rather than by flock.
struct LockRecord
{
    LockHolder holder;
    bool byProcess = false;
    std::optional<ExportLock::SetAside> aside;
};

// This version's text of the kind and name, whole: every line in its place and no other.
std::optional<LockRecord> thisVersionsLock(const QByteArray &text, ExportLock::Kind kind, const QByteArray &name)
{
    if (!text.startsWith(kLockHeader))
        return std::nullopt;
    const QList<QByteArray> lines = wholeLines(text.mid(kLockHeader.size()));
    if (lines.size() < 7 || lines.size() > 9 || (lines.size() == 9 && lines.at(8) != "removing"))
        return std::nullopt;
    std::optional<ExportLock::SetAside> aside;
    if (lines.size() > 7) {
        const auto asideLine = valueOf(lines.at(7), "aside");
        aside = asideLine ? setAsideOf(*asideLine) : std::nullopt;
        if (!aside)
            return std::nullopt;
        aside->removing = lines.size() == 9;
    }
    const auto kindLine = valueOf(lines.at(0), "kind");
    const auto nameLine = valueOf(lines.at(1), "name");
    const auto process = valueOf(lines.at(2), "process");
    const auto host = valueOf(lines.at(3), "host");
    const auto machine = valueOf(lines.at(4), "machine");
    const auto boot = valueOf(lines.at(5), "boot");
    const auto held = valueOf(lines.at(6), "held");
    if (!kindLine || *kindLine != kindWord(kind) || !nameLine || QByteArray::fromPercentEncoding(*nameLine) != name
        || !process || !isProcessId(*process) || !host || !machine || !boot || !held
        || (*held != "flock" && *held != "process"))
        return std::nullopt;
    return LockRecord{{process->toLongLong(), QByteArray::fromPercentEncoding(*host),
                       QByteArray::fromPercentEncoding(*machine), QByteArray::fromPercentEncoding(*boot)},
                      *held == "process", aside};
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
std::optional<LockRecord> earlierQLockFile(const QByteArray &text)
{
    const QList<QByteArray> lines = wholeLines(text);
    if (lines.size() < 3 || lines.size() > 5 || !isProcessId(lines.at(0)))
        return std::nullopt;
    const QString program = runningProgramName();
    const LockHolder here = thisProcessAsHolder();
    if (program.isEmpty() || QString::fromUtf8(lines.at(1)) != program || lines.at(2) != here.host)
        return std::nullopt;
    if (lines.size() > 3 && lines.at(3) != here.machine)
        return std::nullopt;
    const QByteArray boot = lines.value(4);
    if (!std::all_of(boot.cbegin(), boot.cend(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-'; }))
        return std::nullopt;
    return LockRecord{{lines.at(0).toLongLong(), lines.at(2), lines.value(3), boot}, false, std::nullopt};
}

// The lock an export wrote there for a lock of that kind and name: this version's, or one an
// earlier version wrote there (the previous one's, the same for both kinds, its process id
// alone; before it, QLockFile's for working folders). Nothing for another kind's lock, one of
// another name, or any other text.
std::optional<LockRecord> exportLockOf(const QByteArray &text, ExportLock::Kind kind, const QByteArray &name)
{
    if (auto record = thisVersionsLock(text, kind, name))
        return record;
    const QList<QByteArray> lines = wholeLines(text);
    if (text.startsWith(kEarlierHeader) && lines.size() == 2 && isProcessId(lines.at(1)))
        return LockRecord{{lines.at(1).toLongLong(), {}, {}, {}}, false, std::nullopt};
    if (kind == ExportLock::Kind::WorkingFolder)
        return earlierQLockFile(text);
    return std::nullopt;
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

EntryIdentity identityOf(const QString &path)
{
#if defined(Q_OS_LINUX)
    struct statx made = {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &made) == 0) {
        EntryIdentity identity{true, quint64(makedev(made.stx_dev_major, made.stx_dev_minor)), quint64(made.stx_ino)};
        if (made.stx_mask & STATX_BTIME) {
            identity.bornSeconds = qint64(made.stx_btime.tv_sec);
            identity.bornNanoseconds = made.stx_btime.tv_nsec;
        }
        return identity;
    }
#endif
#if defined(Q_OS_UNIX)
    struct stat entry = {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) == 0)
        return {true, quint64(entry.st_dev), quint64(entry.st_ino)};
#else
    Q_UNUSED(path);
#endif
    return {};
}

// Made and ended here, where QLockFile is whole.
ExportLock::ExportLock() = default;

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
    m_computer.clear();
    const QByteArray native = QFile::encodeName(path);
    const QByteArray name = lockedName(path);
    // An ended export's lock taken over makes way for this one's own, which keeps its record.
    bool tookOver = false;
    std::optional<SetAside> carried;
    // A lock given up and removed while it was looked at is looked at again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        struct stat entry = {};
        if (::lstat(native.constData(), &entry) != 0) {
            if (errno != ENOENT)
                return Outcome::Failed;
            if (!create && !tookOver)
                return Outcome::Missing;
            const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return Outcome::Failed;
            }
            // Another export may look at the new, still empty file for a moment: it lets go.
            // Where the file system refuses flock, this process holds the file by having it
            // open, and its text says so.
            const FileLockState state = lockOpenFile(fd, true);
            if (!namesOpenFile(fd, native)) {
                ::close(fd);
                continue;
            }
            m_fd = fd;
            m_path = path;
            m_kind = kind;
            m_byProcess = state == FileLockState::Refused;
            const QByteArray text = exportLockText(kind, name, m_byProcess, carried);
            // A file this export just made goes again when it cannot be its lock.
            if (state == FileLockState::Held || ::write(fd, text.constData(), size_t(text.size())) != ssize_t(text.size())) {
                release();
                if (state == FileLockState::Held)
                    continue;
                return Outcome::Failed;
            }
            m_aside = carried;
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
        const auto closeFile = qScopeGuard([fd] { ::close(fd); });
        struct stat opened = {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
            return Outcome::Foreign;
        const FileLockState state = lockOpenFile(fd, false);
        if (state == FileLockState::Held)
            return Outcome::Held;
        if (!namesOpenFile(fd, native))
            continue;
        const QByteArray text = readLockText(fd, kExportLockLimit);
        const std::optional<LockRecord> record =
            text.size() > kExportLockLimit ? std::nullopt : exportLockOf(text, kind, name);
        if (!record)
            return Outcome::Foreign;
        // Without flock (here or where it was written) its process tells whether it still
        // holds it; with flock, a lock an ended process held is free.
        if (state == FileLockState::Refused || record->byProcess) {
            switch (holderState(record->holder, fd)) {
            case HolderState::Holds:
                return Outcome::Held;
            case HolderState::Elsewhere:
                m_computer = QString::fromUtf8(record->holder.host);
                return Outcome::HeldElsewhere;
            case HolderState::Gone:
                break;
            }
            // Nothing holds it to keep another export from it meanwhile: it must still be
            // the same file, saying the same.
            if (state == FileLockState::Refused && (!namesOpenFile(fd, native) || readLockText(fd, kExportLockLimit) != text))
                continue;
        }
        // Left by an export that ended: it goes, and this one's own takes its place.
        if (::unlink(native.constData()) != 0 && errno != ENOENT) {
            // Another user's, in a folder this one may not remove it from: its flock, which
            // this export holds now, is the lock, though nothing can be recorded in it.
            if (state != FileLockState::Taken || (errno != EACCES && errno != EPERM))
                return Outcome::Failed;
            m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (m_fd < 0)
                return Outcome::Failed;
            m_path = path;
            m_kind = kind;
            m_byProcess = false;
            m_aside = record->aside;
            return Outcome::Taken;
        }
        tookOver = true;
        carried = record->aside;
    }
    return Outcome::Held;
}

bool ExportLock::recordSetAside(const std::optional<SetAside> &aside)
{
    if (m_fd < 0)
        return false;
    // Written over in place while held: a reader takes the flock (or, without flock, a text
    // caught half written is no lock to take over) before it reads.
    const QByteArray text = exportLockText(m_kind, lockedName(m_path), m_byProcess, aside);
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n = ::pwrite(m_fd, text.constData() + written, size_t(text.size() - written), off_t(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    if (::ftruncate(m_fd, off_t(text.size())) != 0 || ::fdatasync(m_fd) != 0)
        return false;
    m_aside = aside;
    return true;
}

void ExportLock::release()
{
    if (m_fd < 0)
        return;
    // The one place an export removes a lock file: its own (made by it, or an ended
    // export's that it took over), while it still holds it, and only when the path still
    // names that file, so a lock another export made meanwhile stays. One that records
    // something still set aside stays for the next export.
    const QByteArray native = QFile::encodeName(m_path);
    if (!m_aside && namesOpenFile(m_fd, native))
        ::unlink(native.constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_aside.reset();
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

bool ExportLock::recordSetAside(const std::optional<SetAside> &)
{
    // QLockFile's text is its own: nothing is recorded, so nothing is ever put back.
    return m_lockFile != nullptr;
}

void ExportLock::release()
{
    m_lockFile.reset();
    m_path.clear();
}

#endif

} // namespace vtl
