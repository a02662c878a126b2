#include "core/common/atomicfile.h"

#include "core/common/errortext.h"
#include "core/common/pathtext.h"
#include "core/i18n/translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vtl {

namespace {

// Flushes what the device still holds. A small file sits in the device's buffer until the
// commit, whose flush failure Qt 6.4 does not report: flushed here, a full disk fails instead
// of leaving a cut file. A flush the system cuts short is followed by another until one fails
// outright or all is out.
bool flushWhole(QSaveFile &file)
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
constexpr int kSaveFileSuffixLength = 7;

// The file a save of path writes: where its links lead, followed as the save file follows
// them (a link to a missing file creates that file; a loop of links is replaced itself).
QString savedFile(const QString &path)
{
    QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    int hops = 128;
    while (--hops > 0 && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return hops > 0 ? info.filePath() : path;
}

// The longest file name the folder's file system takes, in the units fileNameLength counts.
int fileNameLimit(const QString &folder)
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

int fileNameLength(const QString &name)
{
#if defined(Q_OS_UNIX)
    return int(QFile::encodeName(name).size());
#else
    return int(name.size());
#endif
}

QString cannotWrite(const QString &shownPath, const QString &reason)
{
    return translateText("无法写入 %1: %2").arg(QDir::toNativeSeparators(shownPath), reason);
}

// Writes through a save file on file, so that every failure leaves the old file as it was;
// messages name shownPath, the path the user saved to.
bool writeThroughSaveFile(const QString &file, const QString &shownPath, const FileFill &fill,
                          QString *error)
{
    QSaveFile save(file);
    if (!save.open(QIODevice::WriteOnly))
        return setError(error, cannotWrite(shownPath, save.errorString()));
    QString ownError;
    const bool filled = fill(save, &ownError);
    if (!filled && !ownError.isEmpty()) {
        // The content failed, not the file: its own message stands.
        save.cancelWriting();
        return setError(error, ownError);
    }
    if (!filled || !flushWhole(save)) {
        setError(error, translateText("保存失败: %1").arg(save.errorString()));
        save.cancelWriting();
        return false;
    }
    if (!save.commit())
        return setError(error, translateText("保存失败: %1").arg(save.errorString()));
    return true;
}

// A name within seven characters of the limit leaves no room for the save file's temporary
// name: the file is written whole under a short name beside the target, which then replaces
// the target in one rename.
bool writeUnderShortName(const QFileInfo &target, const QString &shownPath,
                         const FileFill &fill, QString *error)
{
    const QDir folder = target.absoluteDir();
    QString beside;
    do {
        beside = folder.filePath(QStringLiteral(".vantelo-save-%1")
                                     .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
    } while (QFileInfo::exists(beside) || QFileInfo(beside).isSymLink());
    if (!writeThroughSaveFile(beside, shownPath, fill, error))
        return false;
    if (target.exists())
        QFile::setPermissions(beside, target.permissions());
    std::error_code failure;
    std::filesystem::rename(QFileInfo(beside).filesystemAbsoluteFilePath(), target.filesystemAbsoluteFilePath(),
                            failure);
    if (failure) {
        QFile::remove(beside);
        return setError(error, translateText("保存失败: %1").arg(qt_error_string(failure.value())));
    }
    return true;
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

} // namespace

QString moveFileAside(const QString &path, const QString &name)
{
    const QDir folder = QFileInfo(path).dir();
    // Far more than a folder holds of one name: past it something else is wrong.
    constexpr int kMaxTries = 1000;
    for (int n = 1; n <= kMaxTries; ++n) {
        const QString candidate = folder.filePath(n == 1 ? name : name + QLatin1Char('-') + QString::number(n));
        if (renameWithoutReplacing(path, candidate))
            return candidate;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

bool writeAllBytes(QIODevice &device, const QByteArray &bytes)
{
    // A write the system cuts short (a file size limit, a full disk) leaves no reason in the
    // device; the next attempt fails at once with it.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 step = device.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

bool writeFileAtomicallyWith(const QString &path, const FileFill &fill, QString *error)
{
    // A file dialog's answer among them: text that names another file than the user's.
    if (!checkPathText(path, error))
        return false;
    // The save file renames its temporary file over whatever the path leads to: a device, a
    // FIFO or a socket there would be replaced by the file.
    const QFileInfo target(savedFile(path));
    if (target.exists() && !target.isFile())
        return setError(error, cannotWrite(path, translateText("不是普通文件")));
    const int nameLimit = fileNameLimit(target.absolutePath());
    const int nameLength = fileNameLength(target.fileName());
    if (nameLength > nameLimit)
        return setError(error, cannotWrite(path, translateText("文件名过长")));
    if (nameLength + kSaveFileSuffixLength > nameLimit)
        return writeUnderShortName(target, path, fill, error);
    return writeThroughSaveFile(path, path, fill, error);
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeFileAtomicallyWith(path, [&bytes](QIODevice &device, QString *) { return writeAllBytes(device, bytes); }, error);
}

} // namespace vtl
