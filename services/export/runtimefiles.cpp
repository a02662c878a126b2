#include "services/export/runtimefiles.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vtl {

namespace {

// A list entry must name something inside the Runtime folder.
bool isInsideEntry(const QString &entry)
{
    if (QDir::isAbsolutePath(entry) || entry.startsWith(u'/') || entry.startsWith(u'\\'))
        return false;
    const QStringList parts = QString(entry).replace(u'\\', u'/').split(u'/');
    return !parts.contains(QStringLiteral(".."));
}

// The canonical paths of the folders not to copy; those that do not exist yet are
// left out (nothing of theirs can be in a listing).
QStringList canonicalPaths(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty())
            result << canonical;
    }
    return result;
}

bool copyTreeImpl(const QString &source, const QString &destination, QString *error, const QStringList &skip,
                  const ExportFileSystem &files)
{
    const QFileInfo info(source);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        const QString folder = info.absolutePath();
        // A target in the link's own folder or below stays relative, so the copy points
        // into the copy; "/a/lib2" is not below "/a/lib".
        QString linkTarget = target;
        if (target.startsWith(folder + u'/'))
            linkTarget = QDir(folder).relativeFilePath(target);
        if (!files.createLink(linkTarget, destination))
            return setError(error, translateText("无法创建链接: %1").arg(destination));
        return true;
    }
    if (info.isDir()) {
        if (!files.makePath(destination)) {
            return setError(error, translateText("无法创建目录: %1").arg(QDir::toNativeSeparators(destination)));
        }
        const QStringList skipped = canonicalPaths(skip);
        const QDir folder(source);
        const QStringList names =
            folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString &name : names) {
            const QString child = folder.filePath(name);
            const QFileInfo childInfo(child);
            if (childInfo.isDir() && !childInfo.isSymLink() && skipped.contains(childInfo.canonicalFilePath()))
                continue;
            if (!copyTreeImpl(child, QDir(destination).filePath(name), error, skip, files))
                return false;
        }
        return true;
    }
    if (!files.copyFile(source, destination))
        return setError(error, translateText("无法复制: %1").arg(QDir::toNativeSeparators(source)));
    files.setPermissions(destination, QFile::permissions(source));
    return true;
}

// The folder's entries that match the names as name filters of a listing: wildcards
// ("usbcan*.dll") and any letter case; each entry once (compared exactly).
void appendMatching(const QDir &folder, QDir::Filters filters, const QStringList &wanted, QStringList *names)
{
    if (wanted.isEmpty())
        return;
    const QStringList entries =
        folder.entryList(wanted, filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (!names->contains(entry))
            names->append(entry);
    }
}

// The libraries the ZLG configuration names: the first word after "=" on each line that
// is no comment, each a name filter for the files beside the adapter library (a filter never
// reaches into another folder).
QStringList configuredLibraries(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("kerneldlls/dll_cfg.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result;
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        const QString name = line.mid(eq + 1).simplified().split(u' ').first();
        if (!name.isEmpty())
            result << name;
    }
    return result;
}

} // namespace

bool sameFileName(const QString &a, const QString &b)
{
#if defined(Q_OS_WIN)
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

QStringList canAdapterFileNames()
{
#if defined(Q_OS_WIN)
    return {QStringLiteral("zlgcan.dll"), QStringLiteral("PCANBasic.dll"), QStringLiteral("ControlCAN.dll")};
#else
    // What the ZLG and PCAN backends look for beside the program on this platform.
    return {QStringLiteral("zlgcan.dll"), QStringLiteral("libzlgcan.so"), QStringLiteral("PCANBasic.dll"),
            QStringLiteral("libpcanbasic.so")};
#endif
}

QStringList canAdapterFolderNames()
{
    return {QStringLiteral("kerneldlls"), QStringLiteral("zlgcan")};
}

QStringList readRuntimeFileList(const QString &runtimeFolder)
{
    QFile file(QDir(runtimeFolder).filePath(kRuntimeFileListName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList entries;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty())
            entries << entry;
    }
    return entries;
}

bool copyTree(const QString &source, const QString &destination, QString *error, const ExportFileSystem &files)
{
    return copyTreeImpl(source, destination, error, {}, files);
}

bool copyRuntimeFiles(const QString &runtimeFolder, const QString &workingFolder, QString *error,
                      const QStringList &skip, const ExportFileSystem &files)
{
    const QStringList entries = readRuntimeFileList(runtimeFolder);
    const QDir runtime(runtimeFolder);
    const QDir working(workingFolder);
    if (entries.isEmpty()) {
        if (!copyTreeImpl(runtimeFolder, workingFolder, error, skip, files))
            return false;
        // A Studio installed beside the Runtime stays out of the application.
        files.removeFile(working.filePath(QStringLiteral("VanteloStudio")));
        files.removeFile(working.filePath(QStringLiteral("VanteloStudio.exe")));
        return true;
    }
    for (const QString &entry : entries) {
        if (!isInsideEntry(entry))
            return setError(error, translateText("运行文件清单中的条目不在 Runtime 目录内: %1").arg(entry));
    }
    for (const QString &entry : entries) {
        const QString destination = working.filePath(entry);
        const QString parent = QFileInfo(destination).absolutePath();
        if (!files.makePath(parent))
            return setError(error, translateText("无法创建目录: %1").arg(QDir::toNativeSeparators(parent)));
        if (!copyTreeImpl(runtime.filePath(entry), destination, error, skip, files))
            return false;
    }
    return true;
}

bool copyCanAdapterFiles(const QStringList &sourceFolders, const QString &destination, QString *error,
                         const ExportFileSystem &files)
{
    const QDir target(destination);
    for (const QString &source : sourceFolders) {
        const QDir folder(source);
        if (source.isEmpty() || !folder.exists())
            continue;
        QStringList names;
        appendMatching(folder, QDir::Files, canAdapterFileNames(), &names);
        appendMatching(folder, QDir::Dirs, canAdapterFolderNames(), &names);
        appendMatching(folder, QDir::Files, configuredLibraries(source), &names);
        for (const QString &name : names) {
            const QFileInfo existing(target.filePath(name));
            if (existing.exists() || existing.isSymLink())
                continue;
            if (!copyTreeImpl(folder.filePath(name), target.filePath(name), error, {}, files))
                return false;
        }
    }
    return true;
}

} // namespace vtl
