#include "kit/common/kitfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SableQt {

namespace {

// Opens the file for reading only when it is a regular file of at most maxBytes.
bool openRegularKitFile(const QString &path, QFile &file, qint64 maxBytes)
{
#if defined(Q_OS_UNIX)
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    // Looked at before opening: opening a device can act on it, a FIFO can block.
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Without waiting, and checked again on what was opened, in case the path changed between.
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly) && file.size() <= maxBytes;
#endif
}

// Flushes what the device still holds: a small file sits in the buffer until the commit,
// whose flush failure Qt 6.4 does not report.
bool flushKitFile(QSaveFile &file)
{
    for (;;) {
        const qint64 left = file.bytesToWrite();
        if (file.flush())
            return true;
        if (file.bytesToWrite() >= left)
            return false;
    }
}

// The save file's temporary name is the target's followed by a dot and six characters.
constexpr int kKitSaveSuffixLength = 7;

// Where the path's links lead, followed as the save file follows them.
QString kitSavedFile(const QString &path)
{
    QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    int hops = 128;
    while (--hops > 0 && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return hops > 0 ? info.filePath() : path;
}

int kitNameLimit(const QString &folder)
{
#if defined(Q_OS_UNIX)
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (limit > 0)
        return int(std::min<long>(limit, std::numeric_limits<int>::max()));
#else
    Q_UNUSED(folder);
#endif
    return 255;
}

int kitNameLength(const QString &name)
{
#if defined(Q_OS_UNIX)
    return int(QFile::encodeName(name).size());
#else
    return int(name.size());
#endif
}

bool writeKitSaveFile(const QString &file, const std::function<bool(QIODevice &)> &fill, bool text)
{
    QSaveFile save(file);
    if (!save.open(text ? QIODevice::WriteOnly | QIODevice::Text : QIODevice::WriteOnly))
        return false;
    if (!fill(save) || !flushKitFile(save)) {
        save.cancelWriting();
        return false;
    }
    return save.commit();
}

// Moves the entry at `from` to the name `to` only while nothing holds that name; false with
// errno EEXIST when something does, or with the reason the move failed.
bool renameWithoutReplacing(const QString &from, const QString &to)
{
#if defined(Q_OS_UNIX)
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only a file system without that rename goes on to the link.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
#endif
    // A hard link takes no name that is held; with flags 0 a link is linked itself.
    if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), 0) != 0)
        return false;
    // Should the old name stay, the file is under both: nothing is lost.
    ::unlink(source.constData());
    return true;
#else
    // Here a rename never replaces what holds the new name.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        errno = EEXIST;
        return false;
    }
    if (QFile::rename(from, to))
        return true;
    errno = EIO;
    return false;
#endif
}

bool isKitSeparator(QChar c)
{
    return c == u'/' || (QDir::separator() != u'/' && c == QDir::separator());
}

#if defined(Q_OS_UNIX)
// Whether another name of the folder reads as the name: the name on disk the user may have meant.
bool otherKitNameReadsSame(const QString &folder, const QString &name)
{
    const QByteArray own = QFile::encodeName(name);
    DIR *dir = ::opendir(folder.isEmpty() ? "." : QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    bool other = false;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName != own && QFile::decodeName(entryName) == name) {
            other = true;
            break;
        }
    }
    ::closedir(dir);
    return other;
}
#endif

} // namespace

bool kitPathNamesWhatItSays(const QString &path)
{
#if defined(Q_OS_UNIX)
    // A relative path is resolved by the system from the current folder, by Qt from its text.
    if (!path.isEmpty() && QDir::isRelativePath(path)) {
        char buffer[PATH_MAX];
        if (::getcwd(buffer, sizeof buffer) && QFile::encodeName(QDir::currentPath()) != QByteArray(buffer))
            return false;
    }
    // Text that no bytes stand for (a lone surrogate) comes back as something else.
    if (QFile::decodeName(QFile::encodeName(path)) != path)
        return false;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = path.indexOf(QChar::ReplacementCharacter, from);
        if (at < 0)
            return true;
        qsizetype start = at;
        while (start > 0 && !isKitSeparator(path.at(start - 1)))
            --start;
        qsizetype end = at;
        while (end < path.size() && !isKitSeparator(path.at(end)))
            ++end;
        // Judged by the bytes the text stands for: a name not there yet is a new one of them.
        if (otherKitNameReadsSame(path.left(start), path.mid(start, end - start)))
            return false;
        from = end;
    }
#else
    Q_UNUSED(path);
    return true;
#endif
}

std::optional<QByteArray> readRegularKitFile(const QString &path, qint64 maxBytes)
{
    QFile file;
    if (!kitPathNamesWhatItSays(path) || !openRegularKitFile(path, file, maxBytes))
        return std::nullopt;
    // In pieces up to the limit: a file that grows while it is read stops at the limit too.
    QByteArray bytes;
    constexpr qint64 kPiece = 1 << 16;
    for (;;) {
        const qsizetype before = bytes.size();
        const qint64 wanted = std::min<qint64>(kPiece, maxBytes + 1 - before);
        bytes.resize(before + qsizetype(wanted));
        const qint64 got = file.read(bytes.data() + before, wanted);
        if (got < 0)
            return std::nullopt;
        bytes.resize(before + qsizetype(got));
        if (bytes.size() > maxBytes)
            return std::nullopt;
        if (got == 0)
            return bytes;
    }
}

bool writeAllKitBytes(QIODevice &device, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 step = device.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

bool writeKitFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &fill, bool text)
{
    if (!kitPathNamesWhatItSays(path))
        return false;
    // The save file renames its temporary file over whatever the path leads to: a device or
    // a FIFO there would be replaced.
    const QFileInfo target(kitSavedFile(path));
    if (target.exists() && !target.isFile())
        return false;
    const int limit = kitNameLimit(target.absolutePath());
    const int length = kitNameLength(target.fileName());
    if (length > limit)
        return false;
    if (length + kKitSaveSuffixLength <= limit)
        return writeKitSaveFile(path, fill, text);
    // No room for the temporary name: written whole under a short name beside the target,
    // which then replaces the target in one rename.
    const QDir folder = target.absoluteDir();
    QString beside;
    do {
        beside = folder.filePath(QStringLiteral(".sable-save-%1")
                                     .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
    } while (QFileInfo::exists(beside) || QFileInfo(beside).isSymLink());
    if (!writeKitSaveFile(beside, fill, text))
        return false;
    if (target.exists())
        QFile::setPermissions(beside, target.permissions());
    std::error_code failure;
    std::filesystem::rename(QFileInfo(beside).filesystemAbsoluteFilePath(), target.filesystemAbsoluteFilePath(),
                            failure);
    if (failure) {
        QFile::remove(beside);
        return false;
    }
    return true;
}

QString moveKitFileAside(const QString &path, const QString &name)
{
    const QDir folder = QFileInfo(path).dir();
    // Far more than a folder holds of one name: past it something else is wrong.
    constexpr int kMaxTries = 1000;
    for (int n = 1; n <= kMaxTries; ++n) {
        const QString candidate =
            folder.filePath(n == 1 ? name : name + QLatin1Char('-') + QString::number(n));
        if (renameWithoutReplacing(path, candidate))
            return candidate;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

} // namespace SableQt
