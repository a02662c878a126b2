#include "core/common/atomicfile.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <filesystem>
#include <limits>
#include <system_error>

#if defined(Q_OS_UNIX)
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

} // namespace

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
