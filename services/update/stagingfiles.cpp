#include "services/update/stagingfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vtl {

namespace {

constexpr int kToolOutputLines = 12;
constexpr int kToolOutputChars = 1200;

} // namespace

bool isLinkEntry(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() || info.isJunction();
}

bool removeFolderNoFollow(const QString &path)
{
    if (isLinkEntry(path)) {
        // A junction is a folder to the file functions; a link is a file.
        if (!QFile::remove(path))
            QDir().rmdir(path);
        return !isLinkEntry(path);
    }
    const QFileInfo info(path);
    if (!info.isDir())
        return true;
    return QDir(path).removeRecursively();
}

bool createFreshFile(QFile &file, const QString &path)
{
    // What is there, a link or a file, goes first: the new file is created, never opened.
    const QFileInfo info(path);
    if ((isLinkEntry(path) || info.isFile()) && !QFile::remove(path))
        return false;
    file.setFileName(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

QString stagingLinkMessage(const QString &path)
{
    return QCoreApplication::translate("vtl::UpdateInstaller",
                                       "更新暂存目录 %1 是一个链接，为了不改动链接指向的目录，不会使用它。请删除这个链接后重试")
        .arg(QDir::toNativeSeparators(path));
}

QString shortenToolOutput(const QString &text)
{
    QStringList lines = text.trimmed().split(u'\n');
    bool cut = false;
    if (lines.size() > kToolOutputLines) {
        lines = lines.mid(0, kToolOutputLines);
        cut = true;
    }
    QString shortened = lines.join(u'\n').trimmed();
    if (shortened.size() > kToolOutputChars) {
        shortened.truncate(kToolOutputChars);
        cut = true;
    }
    return cut ? shortened + QStringLiteral(" …") : shortened;
}

} // namespace vtl
