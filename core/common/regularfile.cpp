#include "core/common/regularfile.h"

#include "core/common/errortext.h"
#include "core/common/pathtext.h"
#include "core/i18n/translator.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vtl {

namespace {

QString notRegularReason()
{
    return translateText("不是普通文件");
}

QString tooLargeReason(qint64 maxBytes)
{
    return translateText("文件超过 %1 MB 上限").arg(maxBytes / (1024 * 1024));
}

// Opens the file for reading only when it is a regular file; false with the reason
// otherwise.
bool openRegular(const QString &path, QFile &file, qint64 maxBytes, QString *reason)
{
    // A file dialog's answer among them: text that names another file than the user's.
    if (!checkPathText(path, reason))
        return false;
#if defined(Q_OS_UNIX)
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    // Looked at before opening: opening a device can act on it, a FIFO can block.
    if (::stat(native.constData(), &info) != 0)
        return setError(reason, qt_error_string(errno));
    if (!S_ISREG(info.st_mode))
        return setError(reason, notRegularReason());
    // Without waiting, and checked again on what was opened, in case the path changed between.
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return setError(reason, qt_error_string(errno));
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return setError(reason, notRegularReason());
    }
    if (info.st_size > maxBytes) {
        ::close(fd);
        return setError(reason, tooLargeReason(maxBytes));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return setError(reason, file.errorString());
    }
    return true;
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return setError(reason, notRegularReason());
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return setError(reason, file.errorString());
    if (file.size() > maxBytes)
        return setError(reason, tooLargeReason(maxBytes));
    return true;
#endif
}

} // namespace

bool openRegularFile(const QString &path, QFile &file, qint64 maxBytes, QString *reason)
{
    return openRegular(path, file, maxBytes, reason);
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, QString *reason)
{
    QFile file;
    if (!openRegular(path, file, maxBytes, reason))
        return std::nullopt;
    // In pieces up to the limit: a file that grows while it is read stops at the limit too.
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min(file.size(), maxBytes)) + 1);
    constexpr qint64 kPiece = 1 << 20;
    for (;;) {
        const qsizetype before = bytes.size();
        const qint64 wanted = std::min<qint64>(kPiece, maxBytes + 1 - before);
        bytes.resize(before + qsizetype(wanted));
        const qint64 got = file.read(bytes.data() + before, wanted);
        if (got < 0) {
            setError(reason, file.errorString());
            return std::nullopt;
        }
        bytes.resize(before + qsizetype(got));
        if (bytes.size() > maxBytes) {
            setError(reason, tooLargeReason(maxBytes));
            return std::nullopt;
        }
        if (got == 0)
            return bytes;
    }
}

} // namespace vtl
