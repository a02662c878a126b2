/*
 * Holds the path checks and file operations that keep an update inside its own folders, and looks
 * for a swap script that is still running. Removal and file creation both begin with the
 * absolute-path test and then ask whether the entry is a link, before any call that would follow
 * one. The functions share no state; they answer from the file system as it is at the moment of
 * the call, so an answer can be out of date as soon as something else changes the folder.
 */
#include "services/update/stagingfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace vtl {

namespace {

#if defined(Q_OS_UNIX)
constexpr mode_t kModeBitsTakenOff = S_ISUID | S_ISGID | S_ISVTX | S_IWOTH;
#endif

constexpr int kToolOutputLines = 12;
constexpr int kToolOutputChars = 1200;

#if defined(Q_OS_WIN)
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

// The slash added to outer keeps siblings apart: "/opt/app2" starts with "/opt/app" but not with
// "/opt/app/". A root such as "/" already ends in a slash and gets no second one. Empty text
// matches nothing, which matters because canonicalFilePath is empty for a path that does not
// exist.
bool textSameOrInside(const QString &inner, const QString &outer)
{
    if (inner.isEmpty() || outer.isEmpty())
        return false;
    const QString prefix = outer.endsWith(u'/') ? outer : outer + u'/';
    return inner.compare(outer, kPathCase) == 0 || inner.startsWith(prefix, kPathCase);
}

// Whether inner is outer or lies below it.
bool sameOrInside(const QString &inner, const QString &outer)
{
    const QString innerPath = QDir::cleanPath(QDir(inner).absolutePath());
    const QString outerPath = QDir::cleanPath(QDir(outer).absolutePath());
    if (textSameOrInside(innerPath, outerPath)
        || textSameOrInside(QFileInfo(innerPath).canonicalFilePath(), QFileInfo(outerPath).canonicalFilePath())) {
        return true;
    }
#if defined(Q_OS_UNIX)
    // Text cannot show that two spellings name one folder, for example on a file system that
    // ignores case. So inner and each of its parents are compared with outer by device and inode
    // number.
    struct stat outerInfo;
    if (::stat(QFile::encodeName(outerPath).constData(), &outerInfo) != 0)
        return false;
    for (QString path = innerPath;;) {
        struct stat info;
        // A part that does not exist yet fails stat and the walk goes on to its parent, so a
        // folder still to be created is judged by the nearest parents that exist.
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_dev == outerInfo.st_dev
            && info.st_ino == outerInfo.st_ino) {
            return true;
        }
        // The path of "/" is "/" again, which ends the loop.
        const QString up = QFileInfo(path).path();
        if (up == path)
            break;
        path = up;
    }
#endif
    return false;
}

} // namespace

bool isLinkEntry(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() || info.isJunction();
}

bool isAbsoluteUpdatePath(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path);
}

QString notAbsoluteMessage(const QString &path)
{
    return QCoreApplication::translate("vtl::UpdateInstaller", "更新用到的路径“%1”为空或不是绝对路径，不会使用它")
        .arg(QDir::toNativeSeparators(path));
}

bool foldersOverlap(const QString &a, const QString &b)
{
    return sameOrInside(a, b) || sameOrInside(b, a);
}

bool removeFolderNoFollow(const QString &path)
{
    if (!isAbsoluteUpdatePath(path))
        return false;
    // Links are dealt with before isDir is asked, because isDir follows a link and would report on
    // its target.
    if (isLinkEntry(path)) {
        // A junction is a folder to the file functions; a link is a file.
        if (!QFile::remove(path))
            QDir().rmdir(path);
        // The answer comes from looking again, not from the results of the two removal calls, so
        // it does not matter which of them did the work.
        return !isLinkEntry(path);
    }
    const QFileInfo info(path);
    // A path where nothing exists also ends here and counts as removed.
    if (!info.isDir())
        return true;
    return QDir(path).removeRecursively();
}

bool createFreshFile(QFile &file, const QString &path)
{
    if (!isAbsoluteUpdatePath(path))
        return false;
    // What is there, a link or a file, goes first: the new file is created, never opened.
    const QFileInfo info(path);
    // isFile follows links and is false for one that points nowhere or at a folder, hence the
    // separate link test. A real folder at the path is not removed; opening the file then fails.
    if ((isLinkEntry(path) || info.isFile()) && !QFile::remove(path))
        return false;
    file.setFileName(path);
    // NewOnly makes the open fail if something has appeared at the path since the removal above.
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
    // Lines are cut first, then characters: 15 short lines become the first 12, and if those still
    // exceed 1200 characters the text ends at 1200. The mark is added after the cut, so the result
    // can be 1202 characters long.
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

bool settleUnpackedFiles(const QString &folder, QString *message)
{
    const QDir root(folder);
    // System is needed to have FIFOs, sockets and broken links listed at all. FollowSymlinks is
    // not given, so the walk does not enter a linked folder. The top folder itself is not among
    // the entries. The walk stops at the first problem, with the entries before it already
    // changed, and message must not be null.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString shown = QDir::toNativeSeparators(root.relativeFilePath(path));
#if defined(Q_OS_UNIX)
        struct stat info;
        // A name the system cannot be asked about by its text is no plain entry either.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !(S_ISREG(info.st_mode)
                                                                         || S_ISDIR(info.st_mode)
                                                                         || S_ISLNK(info.st_mode))) {
            *message = QCoreApplication::translate("vtl::UpdateInstaller",
                                                   "安装包里有文件、文件夹和链接以外的条目，没有安装: %1")
                           .arg(shown);
            return false;
        }
        // chmod follows links, so calling it on one would change the target, which may lie outside
        // the folder. The mask 07777 drops the file-type bits of st_mode: permissions 04777 become
        // 0775.
        if (!S_ISLNK(info.st_mode) && (info.st_mode & kModeBitsTakenOff)
            && ::chmod(QFile::encodeName(path).constData(), info.st_mode & 07777 & ~kModeBitsTakenOff) != 0) {
            *message = QCoreApplication::translate("vtl::UpdateInstaller", "无法设置 %1 的权限").arg(shown);
            return false;
        }
#else
        const QFileInfo info(path);
        if (!info.isFile() && !info.isDir() && !info.isSymLink() && !info.isJunction()) {
            *message = QCoreApplication::translate("vtl::UpdateInstaller",
                                                   "安装包里有文件、文件夹和链接以外的条目，没有安装: %1")
                           .arg(shown);
            return false;
        }
#endif
    }
    return true;
}

bool swapScriptRuns(const QString &stagingFolder, const QString &scriptName)
{
#if defined(Q_OS_LINUX)
    // The script is started with its absolute path as its first word after the shell.
    const QByteArray script = QFile::encodeName(QFileInfo(QDir(stagingFolder).filePath(scriptName)).absoluteFilePath());
    // The folders in /proc with a number for a name are the processes; the others are skipped
    // below.
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : processes) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // A process can end between the listing and this open, so a failure only means moving on
        // to the next one.
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // The words in cmdline are separated by NUL bytes. Word 0 is the shell and word 1 the
        // script, the order in which startSwapScript passes them.
        const QList<QByteArray> words = cmdline.readAll().split('\0');
        if (words.size() > 1 && words.at(1) == script)
            return true;
    }
    return false;
#else
    Q_UNUSED(stagingFolder);
    Q_UNUSED(scriptName);
    return false;
#endif
}

} // namespace vtl
