/*
 * Answers whether a failed write can be put down to a full disk, by asking the file system of the
 * nearest existing folder, and words the message for that case.
 */
#include "services/diskspace.h"

#include "core/i18n/translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#if defined(Q_OS_UNIX)
#include <sys/statvfs.h>
#include <unistd.h>
#else
#include <QStorageInfo>
#endif

namespace vtl {

namespace {

// Climbs one folder at a time: for /a/b/c with only /a present it returns /a. A root is its own
// parent, which ends the loop with an empty result.
QString nearestExistingFolder(const QString &path)
{
    QString folder = QFileInfo(path).absoluteFilePath();
    for (;;) {
        const QFileInfo info(folder);
        if (info.isDir())
            return folder;
        const QString up = info.absolutePath();
        if (up == folder)
            return QString();
        folder = up;
    }
}

} // namespace

bool lacksRoomFor(const QString &path, qint64 bytes)
{
    const QString folder = nearestExistingFolder(path);
    if (folder.isEmpty())
        return false;
#if defined(Q_OS_UNIX)
    struct statvfs info;
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0 || info.f_frsize == 0)
        return false;
    // The administrator may also write into the blocks kept back for him.
    const bool administrator = ::geteuid() == 0;
    const qint64 block = qint64(info.f_frsize);
    const qint64 freeBytes = qint64(administrator ? info.f_bfree : info.f_bavail) * block;
    // Rounds up to whole blocks: with blocks of 4096, 5000 bytes need 8192, and zero or negative
    // sizes need 4096.
    const qint64 needed = qMax<qint64>(1, (qMax<qint64>(bytes, 0) + block - 1) / block) * block;
    // File systems without a count of file entries report none at all.
    const bool entriesCounted = info.f_files != 0;
    const quint64 freeEntries = administrator ? info.f_ffree : info.f_favail;
    return freeBytes < needed || (entriesCounted && freeEntries == 0);
#else
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        return false;
    const qint64 block = qMax(1, storage.blockSize());
    // Here the size is not rounded up, only raised to one block.
    return storage.bytesAvailable() < qMax<qint64>(bytes, block);
#endif
}

QString noRoomMessage(const QString &path)
{
    return translateText("磁盘空间不足，无法写入 %1").arg(QDir::toNativeSeparators(path));
}

} // namespace vtl
