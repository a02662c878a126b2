#include "core/common/lockfiles.h"

#include "core/i18n/translator.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vtl {

namespace {

// A lock's record is a few short lines; a file far longer is none.
constexpr qsizetype kMaxLockRecordBytes = 4096;

// "<pid>\n<program>\n<host>\n", then more lines of newer Qt versions.
bool isLockRecord(const QByteArray &text)
{
    if (text.isEmpty())
        return true;
    const QList<QByteArray> lines = text.split('\n');
    // The last piece follows the last line feed.
    if (lines.size() < 4)
        return false;
    bool number = false;
    const qlonglong pid = lines.first().toLongLong(&number);
    return number && pid > 0;
}

bool isLockOrNothing(const QByteArray &path, QString *reason)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISREG(info.st_mode)) {
        *reason = translateText("不是普通文件");
        return false;
    }
    *reason = translateText("不是锁文件");
    // Not a link, and not something that could wait on the open.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        // Unreadable, it cannot be told from a file of someone else's.
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QByteArray text(kMaxLockRecordBytes + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, size_t(text.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    return got <= kMaxLockRecordBytes && isLockRecord(text.left(got));
}

} // namespace

QString entryInTheWayOfLock(const QString &lockPath, QString *reason)
{
    QString why;
    for (const QString &name : QStringList{lockPath, lockPath + QStringLiteral(".rmlock")}) {
        if (!isLockOrNothing(QFile::encodeName(name), &why)) {
            if (reason)
                *reason = why;
            return name;
        }
    }
    return QString();
}

} // namespace vtl
