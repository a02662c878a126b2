#include "services/export/appexport.h"

#include "core/common/errortext.h"
#include "core/common/pathtext.h"
#include "core/i18n/translator.h"
#include "core/project/project.h"
#include "services/diskspace.h"
#include "services/export/assetfiles.h"
#include "services/export/elffile.h"
#include "services/export/exportlock.h"
#include "services/export/iconresource.h"
#include "services/export/runtimefiles.h"
#include "services/export/versionresource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace vtl {

namespace {

#if defined(Q_OS_WIN)
const QString kRuntimeProgram = QStringLiteral("VanteloRuntime.exe");
#else
const QString kRuntimeProgram = QStringLiteral("VanteloRuntime");
#endif
const QString kWorkingSuffix = QStringLiteral(".partial");
const QString kLockSuffix = QStringLiteral(".lock");
constexpr int kWorkingNameLength = 6;

bool existsOrLink(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink() || info.isJunction();
}

// Every export has a working folder of its own beside the target, "<target>.<six letters or
// digits>.partial", held by a lock file "<working folder>.lock" while the export runs.
bool isWorkingFolderName(const QString &name, const QString &appName)
{
    const qsizetype middle = name.size() - appName.size() - 1 - kWorkingSuffix.size();
    if (middle != kWorkingNameLength || !name.startsWith(appName + u'.') || !name.endsWith(kWorkingSuffix))
        return false;
    for (const QChar c : name.mid(appName.size() + 1, kWorkingNameLength)) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// What is in a folder, by path relative to it: files, folders and links (never followed),
// and anything else.
enum class EntryKind { File, Folder, Link, Other };
using FolderEntries = QHash<QString, EntryKind>;

EntryKind kindOf(const QFileInfo &info)
{
    if (info.isSymLink() || info.isJunction())
        return EntryKind::Link;
    if (info.isDir())
        return EntryKind::Folder;
    return info.isFile() ? EntryKind::File : EntryKind::Other;
}

constexpr QDir::Filters kEveryEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Adds what is below the folder (its own entries only, unless whole), each folder listed once
// (and the files told of it), never through a link.
void addEntriesBelow(const QString &root, const QString &below, bool whole, const ExportFileSystem &files,
                     FolderEntries *entries)
{
    const QString path = below.isEmpty() ? root : QDir(root).filePath(below);
    const QFileInfoList infos = QDir(path).entryInfoList(kEveryEntry, QDir::Name);
    files.listed(path);
    for (const QFileInfo &info : infos) {
        const QString relative = below.isEmpty() ? info.fileName() : below + u'/' + info.fileName();
        const EntryKind kind = kindOf(info);
        entries->insert(relative, kind);
        if (whole && kind == EntryKind::Folder)
            addEntriesBelow(root, relative, whole, files, entries);
    }
}

FolderEntries entriesBelow(const QString &folder, const ExportFileSystem &files, bool whole = true)
{
    FolderEntries entries;
    addEntriesBelow(folder, QString(), whole, files, &entries);
    return entries;
}

// What a look at the old application saw: the entry itself and, for a folder, everything
// below it, in one walk. The check judges this, and what is moved aside must be this.
struct LookedAt
{
    EntryIdentity identity;
    EntryKind kind = EntryKind::Other;
    FolderEntries entries;
};

LookedAt lookAt(const QString &path, const ExportFileSystem &files, bool whole = true)
{
    LookedAt seen;
    seen.identity = identityOf(path);
    seen.kind = kindOf(QFileInfo(path));
    if (seen.kind == EntryKind::Folder)
        seen.entries = entriesBelow(path, files, whole);
    return seen;
}

// What an export wrote into an application folder: what this export has just written, and
// the copies in "assets" that the folder's own project refers to (an earlier export of the
// project carried other pictures than this one may).
FolderEntries exportsEntries(const QString &application, const QString &working, const ExportFileSystem &files)
{
    FolderEntries entries = entriesBelow(working, files);
    Project earlier;
    if (!loadProjectFile(QDir(application).filePath(QStringLiteral("project.orvp")), earlier, nullptr))
        return entries;
    QStringList referenced = assetFilePaths(earlier.widgets, earlier.baseDirectory());
    if (!earlier.iconPath().isEmpty())
        referenced << earlier.iconPath();
    const QDir folder(application);
    for (const QString &path : std::as_const(referenced)) {
        const QString relative = folder.relativeFilePath(QDir::cleanPath(path));
        if (relative.startsWith(QLatin1String("assets/")) && relative.count(u'/') == 1) {
            entries.insert(QStringLiteral("assets"), EntryKind::Folder);
            entries.insert(relative, EntryKind::File);
        }
    }
    return entries;
}

// The first entry of those seen, in name order and a folder before what it holds, that the
// export did not write there as what it is; empty when there is none. Names are compared
// exactly: another spelling is another file.
QString firstForeignEntry(const FolderEntries &seen, const FolderEntries &written)
{
    QList<QStringList> paths;
    for (auto it = seen.constBegin(); it != seen.constEnd(); ++it)
        paths << it.key().split(u'/');
    std::sort(paths.begin(), paths.end(), [](const QStringList &a, const QStringList &b) {
        return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend());
    });
    for (const QStringList &parts : std::as_const(paths)) {
        const QString relative = parts.join(u'/');
        const auto found = written.constFind(relative);
        if (found == written.constEnd() || *found != seen.value(relative))
            return relative;
    }
    return QString();
}

// The resolved path of the folder, or of its parent with the rest, for comparisons.
bool sameOrInsideFolder(const QString &path, const QString &folder)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return (!resolved.isEmpty() && resolved == QFileInfo(folder).canonicalFilePath()) || isInsideFolder(path, folder);
}

// Why the export must not replace the application folder at target, empty when it may.
// content is where that folder is now (the target itself, or where it was moved aside to
// be looked at once more) and seen the look at it, which is what is judged: what is below
// it is never listed a second time. A link goes alone (what it names stays), so it may always be
// replaced. A folder only when an export made it: it holds the program and the project an
// export writes and, when what this export wrote is given, nothing that an export did not
// write (the layout is the mark, so applications exported before keep being replaceable);
// and never one that holds the Studio, the Runtime the export copies, the project being
// exported or a file it refers to, whatever is in it.
QString replaceProblem(const QString &target, const QString &content, const LookedAt &seen,
                       const QString &programName, const Project &project, const QStringList &programFolders,
                       const QString &working, const ExportFileSystem &files)
{
    const QString shown = QDir::toNativeSeparators(target);
    if (seen.kind == EntryKind::Link)
        return QString();
    if (seen.kind != EntryKind::Folder)
        return translateText("%1 不是导出的应用，不会覆盖").arg(shown);
    for (const QString &folder : programFolders) {
        if (!folder.isEmpty() && (sameOrInsideFolder(folder, target) || sameOrInsideFolder(folder, content)))
            return translateText("%1 是 Vantelo Studio 所在的文件夹或包含它，不会覆盖").arg(shown);
    }
    if (!project.filePath.isEmpty() && isInsideFolder(project.filePath, target)) {
        return translateText("%1 包含要导出的项目 %2，不会覆盖")
            .arg(shown, QDir::toNativeSeparators(project.filePath));
    }
    QStringList referenced = assetFilePaths(project.widgets, project.baseDirectory());
    if (!project.iconPath().isEmpty())
        referenced << project.iconPath();
    for (const QString &path : std::as_const(referenced)) {
        if (isInsideFolder(path, target))
            return translateText("%1 包含项目引用的文件 %2，不会覆盖").arg(shown, QDir::toNativeSeparators(path));
    }

    if (seen.entries.value(programName, EntryKind::Other) != EntryKind::File
        || seen.entries.value(QStringLiteral("project.orvp"), EntryKind::Other) != EntryKind::File)
        return translateText("%1 不是导出的应用，不会覆盖").arg(shown);
    if (working.isEmpty())
        return QString();
    const QString foreign = firstForeignEntry(seen.entries, exportsEntries(content, working, files));
    if (!foreign.isEmpty())
        return translateText("%1 不是导出的应用（其中有 %2），不会覆盖").arg(shown, QDir::toNativeSeparators(foreign));
    return QString();
}

// A folder that is no link goes with everything in it; a file or a link alone (a link
// to a folder never takes the folder's content with it). Only ever given what this export
// made (its working folder, what the Runtime's folder brought into it) or the old
// application it has looked at, moved aside and replaced.
void removeEntry(const QString &path, const ExportFileSystem &files)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink() && !info.isJunction())
        files.removeTree(path);
    else if (existsOrLink(path))
        files.removeFile(path);
}

// The one place a working folder left by an earlier export goes: called only once that
// export's own lock file has been taken over (so it wrote it, and it has ended), and only a
// folder that is no link goes, with what it holds. False when something else is there.
bool removeLeftWorkingFolder(const QString &path, const ExportFileSystem &files)
{
    if (!existsOrLink(path))
        return true;
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink() || info.isJunction())
        return false;
    files.removeTree(path);
    return true;
}

// Removes what ended exports to the same target left (their working folders with their
// locks, or a lock alone), and adds to left what is at such a name that no export provably
// made: a folder without an export's lock beside it, a lock that is no file an export wrote
// as a working folder's (a FIFO there is never opened), and a folder at the one fixed name
// that the first versions used, which held no lock ("<target>.partial.lock" is the target
// lock of an application of that name). A running export's working folder stays.
void sweepLeftWorkingFolders(const QString &targetFolder, const QString &appName, const ExportFileSystem &files,
                             QStringList *left)
{
    const QDir folder(targetFolder);
    QStringList names;
    for (QString name : folder.entryList(kEveryEntry, QDir::Name)) {
        if (name == appName + kWorkingSuffix) {
            *left << folder.filePath(name);
            continue;
        }
        if (name.endsWith(kLockSuffix))
            name.chop(kLockSuffix.size());
        if (isWorkingFolderName(name, appName) && !names.contains(name))
            names << name;
    }
    for (const QString &name : std::as_const(names)) {
        const QString path = folder.filePath(name);
        ExportLock lock;
        switch (lock.takeLeft(path + kLockSuffix, ExportLock::Kind::WorkingFolder)) {
        case ExportLock::Outcome::Held:
        case ExportLock::Outcome::HeldElsewhere:
            break;
        case ExportLock::Outcome::Taken:
            // The lock goes last, with this object.
            if (!removeLeftWorkingFolder(path, files))
                *left << path;
            break;
        case ExportLock::Outcome::Missing:
            *left << path;
            break;
        case ExportLock::Outcome::Foreign:
        case ExportLock::Outcome::Failed:
            if (existsOrLink(path))
                *left << path;
            *left << path + kLockSuffix;
            break;
        }
    }
}

// The names an export sets the target aside to, in the order it tries them: "<target>.old",
// then "<target>.old.1", "<target>.old.2" ...
QString setAsideName(const QString &target, int n)
{
    return n == 0 ? target + QStringLiteral(".old") : QStringLiteral("%1.old.%2").arg(target, QString::number(n));
}

// Whether the name is one an export sets that target aside to.
bool isSetAsideName(const QString &name, const QString &target)
{
    const QString first = QFileInfo(setAsideName(target, 0)).fileName();
    if (name == first)
        return true;
    bool number = false;
    const int n = name.startsWith(first + u'.') ? name.mid(first.size() + 1).toInt(&number) : 0;
    return number && n > 0 && name == QFileInfo(setAsideName(target, n)).fileName();
}

// What an ended export recorded in the target's lock that it set aside, once this export has
// taken the lock over: only that is looked at, never a folder, file or link of the user's at a
// set-aside name. Where the target is missing and the entry there is still the one recorded
// (the same device, inode and making), it goes back; one whose removal had begun is left where
// it is, as the kill left it, and said. *said is what the user is told of it; the result
// names what stops the export (the record then stays for the next one).
QString putBackWhatWasSetAside(const QString &target, ExportLock *lock, const ExportFileSystem &files, QString *said)
{
    const std::optional<ExportLock::SetAside> aside = lock->setAside();
    if (!aside)
        return QString();
    const QString from = QDir(QFileInfo(target).path()).filePath(aside->name);
    const QString shown = QDir::toNativeSeparators(target);
    if (!isSetAsideName(aside->name, target) || identityOf(from) != aside->identity) {
        lock->recordSetAside(std::nullopt);
        return QString();
    }
    if (aside->removing) {
        *said = translateText("上一次中断的导出正在删除移到 %2 的旧 %1，剩下的部分留在那里，没有放回。")
                    .arg(shown, QDir::toNativeSeparators(from));
        lock->recordSetAside(std::nullopt);
        return QString();
    }
    // The new application was in place when the export ended: the old one stays aside.
    if (existsOrLink(target)) {
        lock->recordSetAside(std::nullopt);
        return QString();
    }
    if (!files.renamePath(from, target)) {
        return translateText("%1 不在原处，上一次导出把它移到了 %2，无法放回。请把它改回原来的名称后再试")
            .arg(shown, QDir::toNativeSeparators(from));
    }
    lock->recordSetAside(std::nullopt);
    *said = translateText("上一次中断的导出把 %1 留在了 %2，现已放回原处。").arg(shown, QDir::toNativeSeparators(from));
    return QString();
}

// Takes the lock that lets one export at a time work on the target, or says why not.
QString takeTargetLock(const QString &target, ExportLock *lock)
{
    const QString path = target + kLockSuffix;
    const QString shown = QDir::toNativeSeparators(path);
    switch (lock->take(path, ExportLock::Kind::Target, true)) {
    case ExportLock::Outcome::Taken:
        return QString();
    case ExportLock::Outcome::Held:
        return translateText("另一个导出正在写入 %1，请等它完成后再试").arg(QDir::toNativeSeparators(target));
    case ExportLock::Outcome::HeldElsewhere:
        return translateText("另一台计算机（%2）上的导出正在写入 %1。如果那台计算机上没有在导出，请删除 %3 后再试")
            .arg(QDir::toNativeSeparators(target), lock->holderComputer(), shown);
    case ExportLock::Outcome::Foreign:
        return translateText("导出锁的位置上有不是导出写下的条目: %1。移走或删除它后再试").arg(shown);
    case ExportLock::Outcome::Missing:
    case ExportLock::Outcome::Failed:
        break;
    }
    if (lacksRoomFor(path))
        return noRoomMessage(target);
    return translateText("无法创建导出锁: %1").arg(shown);
}

// Makes this export's own working folder beside the target and locks it; empty when none
// can be made.
QString makeWorkingFolder(const QString &target, ExportLock *lock, const ExportFileSystem &files)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name;
        for (int i = 0; i < kWorkingNameLength; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        const QString working = target + u'.' + name + kWorkingSuffix;
        if (existsOrLink(working))
            continue;
        // Only a lock this export creates: anything at its name stays.
        const ExportLock::Outcome outcome = lock->take(working + kLockSuffix, ExportLock::Kind::WorkingFolder, false);
        if (outcome == ExportLock::Outcome::Failed)
            return QString();
        if (outcome != ExportLock::Outcome::Taken)
            continue;
        if (files.makeFolder(working))
            return working;
        lock->release();
    }
    return QString();
}

// Puts the licence texts of what the Runtime links beside the program. Whatever the
// Runtime's folder brought under those names gives way, and a link there never leads the
// writing out of the working folder.
bool writeLicenceTexts(const QString &working, const ExportFileSystem &files, QString *error)
{
    constexpr QFile::Permissions kReadable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
        | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    for (const QString &path : runtimeLicenceTexts()) {
        const QString target = QDir(working).filePath(path);
        QString level = working;
        const QStringList folders = path.split(u'/').mid(0, path.count(u'/'));
        for (const QString &folder : folders) {
            level += u'/' + folder;
            const QFileInfo info(level);
            if (info.isSymLink() || info.isJunction() || (info.exists() && !info.isDir()))
                removeEntry(level, files);
        }
        if (existsOrLink(target))
            removeEntry(target, files);
        if (!files.makePath(QFileInfo(target).absolutePath())
            || !files.copyFile(QStringLiteral(":/vantelo/") + path, target) || !files.setPermissions(target, kReadable)) {
            return setError(error, translateText("无法写入 %1").arg(QDir::toNativeSeparators(target)));
        }
    }
    return true;
}

// A Runtime (or a library it lists) that finds its libraries in its own folder by that
// folder's absolute path: a test build's. Copied elsewhere, it would still load them from
// here, or not start at all.
QString libraryPathIntoRuntimeFolder(const QString &runtimeProgram, const QString &runtimeFolder)
{
    QStringList files{runtimeProgram};
    for (const QString &entry : readRuntimeFileList(runtimeFolder)) {
        const QString path = QDir(runtimeFolder).filePath(entry);
        if (QFileInfo(path).isFile())
            files << path;
    }
    for (const QString &file : std::as_const(files)) {
        for (const QString &entry : elfLibrarySearchPathsOfFile(file)) {
            if (entry.startsWith(QLatin1String("$ORIGIN")) || entry.startsWith(QLatin1String("${ORIGIN}")))
                continue;
            if (QDir::isAbsolutePath(entry) && sameOrInsideFolder(entry, runtimeFolder))
                return entry;
        }
    }
    return QString();
}

// Passes every change on to the files given and notes when one failed for want of room on
// the disk, so that a full disk is reported as such, not as the step it stopped.
class RoomWatch : public ExportFileSystem
{
public:
    explicit RoomWatch(const ExportFileSystem &files)
        : m_files(files)
    {
    }

    bool ranOutOfRoom() const { return m_outOfRoom; }

    bool copyFile(const QString &from, const QString &to) const override
    {
        return noted(m_files.copyFile(from, to), to, QFileInfo(from).size());
    }
    bool setPermissions(const QString &path, QFileDevice::Permissions permissions) const override
    {
        return m_files.setPermissions(path, permissions);
    }
    bool createLink(const QString &target, const QString &linkPath) const override
    {
        return noted(m_files.createLink(target, linkPath), linkPath);
    }
    bool makePath(const QString &path) const override { return noted(m_files.makePath(path), path); }
    bool makeFolder(const QString &path) const override { return noted(m_files.makeFolder(path), path); }
    bool renameFile(const QString &from, const QString &to) const override
    {
        return noted(m_files.renameFile(from, to), to);
    }
    bool renamePath(const QString &from, const QString &to) const override
    {
        return noted(m_files.renamePath(from, to), to);
    }
    bool removeFile(const QString &path) const override { return m_files.removeFile(path); }
    bool removeTree(const QString &path) const override { return m_files.removeTree(path); }
    bool saveProject(const Project &project, const QString &path, QString *error) const override
    {
        return noted(m_files.saveProject(project, path, error), path);
    }
    bool writeAppearance(const QString &folder, const ExportAppearance &appearance, QString *error) const override
    {
        return noted(m_files.writeAppearance(folder, appearance, error), QDir(folder).filePath(QStringLiteral("appearance.json")));
    }
    void reached(ExportStep step) const override { m_files.reached(step); }
    void listed(const QString &folder) const override { m_files.listed(folder); }

    // Notes a failure for want of room where the write went.
    bool noted(bool done, const QString &path, qint64 bytes = 0) const
    {
        if (!done && lacksRoomFor(path, bytes))
            m_outOfRoom = true;
        return done;
    }

private:
    const ExportFileSystem &m_files;
    mutable bool m_outOfRoom = false;
};

} // namespace

const QStringList &runtimeLicenceTexts()
{
    // LGPL-3.0 is the GPL-3.0 with added permissions: a copy of each goes with the program.
    static const QStringList texts{QStringLiteral("licenses/snap7/LICENSE.txt"),
                                   QStringLiteral("licenses/snap7/GPL-3.0.txt"),
                                   QStringLiteral("licenses/snap7/RELINKING.txt")};
    return texts;
}

bool exportTargetExists(const QString &target)
{
    return existsOrLink(target);
}

QStringList filesFromOutsideProject(const Project &project)
{
    const QString baseFolder = project.baseDirectory();
    QStringList outside = assetFilesOutside(project.widgets, baseFolder);
    const QString icon = project.iconPath();
    if (!icon.isEmpty() && !outside.contains(QDir::cleanPath(icon)) && !isInsideFolder(icon, baseFolder))
        outside << QDir::cleanPath(icon);
    return outside;
}

QString findRuntimeExecutable()
{
    const QString folder = runningProgramFolder(nullptr);
    return folder.isEmpty() ? QString() : findRuntimeExecutable(folder);
}

QString findRuntimeExecutable(const QString &programFolder)
{
    const QString path = QDir::cleanPath(QDir(programFolder).filePath(kRuntimeProgram));
    return QFileInfo(path).isFile() ? path : QString();
}

QString defaultExportPath(const QString &appName, const QString &folder)
{
    return QDir(folder).filePath(defaultAppName(appName));
}

QString exportStandaloneApplication(const Project &project, const QString &targetFolder, QString *error,
                                    bool overwrite, const std::optional<ExportAppearance> &appearance)
{
    return exportStandaloneApplication(project, targetFolder, error, overwrite, appearance, ExportEnvironment());
}

QString exportStandaloneApplication(const Project &project, const QString &targetFolder, QString *error,
                                    bool overwrite, const std::optional<ExportAppearance> &appearance,
                                    const ExportEnvironment &environment)
{
    const RoomWatch files(environment.files ? *environment.files : ExportFileSystem::real());
    const ResourceEditor &resources = environment.resources ? *environment.resources : platformResourceEditor();
    // The program's own folder by the bytes the system names it by: its text may name a twin.
    QString ownFolderProblem;
    const QString ownFolder = runningProgramFolder(&ownFolderProblem);
    const QString programFolder = environment.programFolder.isEmpty() ? ownFolder : environment.programFolder;
    QString target;
    QString working;
    ExportLock targetLock;
    ExportLock workingLock;
    // Said before any refusal after it: the user would look for the folder where it had been.
    QString putBack;
    const auto fail = [&](const QString &message) {
        if (error && !message.isNull())
            *error = message;
        // Whatever step it stopped, a full disk is what the user has to see to.
        if (error && files.ranOutOfRoom())
            *error = noRoomMessage(target);
        if (error && !putBack.isEmpty())
            *error = putBack + u' ' + *error;
        if (!working.isEmpty())
            removeEntry(working, files);
        workingLock.release();
        return QString();
    };
    const auto failKeepingMessage = [&] { return fail(QString()); };

    // The Runtime is there and the project would load.
    // A path whose text names something else is refused before anything is looked up there.
    if (programFolder.isEmpty())
        return fail(ownFolderProblem);
    for (const QString &path : {targetFolder, programFolder}) {
        if (!checkPathText(path, error))
            return failKeepingMessage();
    }
    const QString runtimeProgram = findRuntimeExecutable(programFolder);
    if (runtimeProgram.isEmpty())
        return fail(translateText("找不到 Vantelo Runtime，请确认它与 Studio 一同安装"));
    const QString buildLibraries = libraryPathIntoRuntimeFolder(runtimeProgram, QFileInfo(runtimeProgram).absolutePath());
    if (!buildLibraries.isEmpty()) {
        return fail(translateText("这个 Runtime 是测试构建，它从 %1 加载库，导出的应用换了位置就无法运行。请用不带测试的构建导出")
                        .arg(QDir::toNativeSeparators(buildLibraries)));
    }
    {
        Project checked;
        if (!Project::loadFromJson(project.toJson(), checked, error, false))
            return failKeepingMessage();
    }

    // Name, widgets, icon and referenced files, all read from the project as given: its
    // own folder resolves relative paths.
    const QString appName = defaultAppName(project.appName);
    // Where programs carry no suffix, the program could take the name of a file the export
    // writes beside it and be overwritten by it.
    const QFileInfo runtimeInfo(runtimeProgram);
    const QString programName =
        runtimeInfo.suffix().isEmpty() ? appName : appName + u'.' + runtimeInfo.suffix();
    for (const char *own : {"project.orvp", "appearance.json", "assets", "licenses"}) {
        if (sameFileName(programName, QLatin1String(own)))
            return fail(translateText("应用名称与导出的文件重名: %1").arg(programName));
    }
    QJsonArray widgets = project.widgets;
    const QString baseFolder = project.baseDirectory();
    const QString iconPath = project.iconPath();
    QImage icon;
    if (!iconPath.isEmpty()) {
        if (!checkPathText(iconPath, error))
            return failKeepingMessage();
        icon = loadAppIcon(iconPath);
        if (icon.isNull())
            return fail(translateText("图标不存在或不可读: %1").arg(QDir::toNativeSeparators(iconPath)));
    }
    if (!validateAssetFiles(widgets, baseFolder, error))
        return failKeepingMessage();

    // Nothing has been written up to here.
    target = QDir(targetFolder).filePath(appName);
    const QString runtimeFolder = runtimeInfo.absolutePath();
    const QStringList programFolders{ownFolder, programFolder, runtimeFolder};
    const auto targetProblem = [&]() -> QString {
        if (!overwrite && existsOrLink(target))
            return translateText("目标已存在: %1").arg(QDir::toNativeSeparators(target));
        if (overwrite && existsOrLink(target))
            return replaceProblem(target, target, lookAt(target, files, false), programName, project,
                                  programFolders, QString(), files);
        return QString();
    };
    QString problem = targetProblem();
    if (!problem.isEmpty())
        return fail(problem);
    const ExportAppearance look = appearance ? *appearance : readAppearance();

    // One export at a time works on the target; what ended ones left is cleared first, and
    // a target they left aside is back in its place before it is looked at again.
    if (!files.makePath(QFileInfo(target).absolutePath()))
        return fail(translateText("无法创建目录: %1").arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath())));
    problem = takeTargetLock(target, &targetLock);
    if (!problem.isEmpty())
        return fail(problem);
    files.reached(ExportStep::TargetLocked);
    QStringList left;
    sweepLeftWorkingFolders(targetFolder, appName, files, &left);
    problem = putBackWhatWasSetAside(target, &targetLock, files, &putBack);
    if (problem.isEmpty())
        problem = targetProblem();
    if (!problem.isEmpty())
        return fail(problem);
    files.reached(ExportStep::Swept);
    working = makeWorkingFolder(target, &workingLock, files);
    if (working.isEmpty()) {
        // Its lock, which goes beside it, is no change the files see.
        files.noted(false, target);
        return fail(translateText("无法创建目录: %1").arg(QDir::toNativeSeparators(target + kWorkingSuffix)));
    }
    files.reached(ExportStep::WorkingFolderMade);

    // The program and what it needs.
    if (!copyRuntimeFiles(runtimeFolder, working, error, {working, target}, files))
        return failKeepingMessage();
    if (!copyCanAdapterFiles({runtimeFolder, programFolder}, working, error, files))
        return failKeepingMessage();
    if (!writeLicenceTexts(working, files, error))
        return failKeepingMessage();
    files.reached(ExportStep::RuntimeCopied);
    const QDir workingDir(working);
    const QString program = workingDir.filePath(programName);
    const QString copiedRuntime = workingDir.filePath(runtimeInfo.fileName());
    if (copiedRuntime != program && !files.renameFile(copiedRuntime, program))
        return fail(translateText("无法重命名程序"));
    if (!writeVersionResource(program, appName, error, resources))
        return failKeepingMessage();
    if (!icon.isNull()) {
        const QList<IconEntry> entries = appIconEntries(iconPath, icon);
        if (entries.isEmpty())
            return fail(translateText("无法生成应用图标"));
        if (!writeIconResource(program, entries, error, resources))
            return failKeepingMessage();
    }
    files.reached(ExportStep::ProgramWritten);

    // Assets, the project and its look.
    if (!files.makePath(working))
        return fail(translateText("无法创建目录: %1").arg(QDir::toNativeSeparators(working)));
    const QString assets = workingDir.filePath(QStringLiteral("assets"));
    AssetNames usedNames;
    if (!copyAssetFiles(widgets, baseFolder, assets, usedNames, error, files))
        return failKeepingMessage();
    Project exported = project;
    exported.widgets = widgets;
    if (!icon.isNull()) {
        const QString name = uniqueAssetName(iconPath, usedNames);
        if (!files.makePath(assets) || !files.copyFile(iconPath, QDir(assets).filePath(name)))
            return fail(translateText("无法复制图标: %1").arg(QDir::toNativeSeparators(iconPath)));
        exported.icon = QStringLiteral("assets/") + name;
    }
    files.reached(ExportStep::AssetsCopied);
    if (!files.saveProject(exported, workingDir.filePath(QStringLiteral("project.orvp")), error))
        return failKeepingMessage();
    if (!files.writeAppearance(working, look, error))
        return failKeepingMessage();
    files.reached(ExportStep::ProjectWritten);

    // The old application is looked at where it stands, then moved aside, and what was moved
    // must be what was looked at: the same entry with the same entries below it (something
    // else may have taken its place, or been put into it, meanwhile). It goes back when not.
    // The target is missing only between the two moves.
    QString backup;
    if (overwrite && existsOrLink(target)) {
        const LookedAt checked = lookAt(target, files);
        problem = replaceProblem(target, target, checked, programName, project, programFolders, working, files);
        if (!problem.isEmpty())
            return fail(problem);
        files.reached(ExportStep::TargetChecked);
        int aside = 0;
        while (existsOrLink(setAsideName(target, aside)))
            ++aside;
        backup = setAsideName(target, aside);
        // Recorded before the move, so that an export ended between the two moves leaves the
        // next one what to put back, and only that.
        ExportLock::SetAside record{QFileInfo(backup).fileName(), checked.identity, false};
        if (!targetLock.recordSetAside(record))
            return fail(translateText("无法写入 %1").arg(QDir::toNativeSeparators(target + kLockSuffix)));
        if (!files.renamePath(target, backup)) {
            targetLock.recordSetAside(std::nullopt);
            return fail(translateText("无法覆盖已存在的目标: %1").arg(QDir::toNativeSeparators(target)));
        }
        files.reached(ExportStep::MovedAside);
        const LookedAt moved = lookAt(backup, files);
        if (!(moved.identity == checked.identity) || moved.entries != checked.entries) {
            problem = replaceProblem(target, backup, moved, programName, project, programFolders, working, files);
            if (problem.isEmpty())
                problem = translateText("%1 在检查之后被改动了，不会覆盖").arg(QDir::toNativeSeparators(target));
            if (files.renamePath(backup, target)) {
                targetLock.recordSetAside(std::nullopt);
                return fail(problem);
            }
            // What is aside is what had taken the target's place: that goes back next time.
            record.identity = moved.identity;
            targetLock.recordSetAside(record);
            return fail(problem + u' '
                        + translateText("它无法放回原处，现在在 %1").arg(QDir::toNativeSeparators(backup)));
        }
        files.reached(ExportStep::Confirmed);
    }
    if (!files.renamePath(working, target)) {
        if (!backup.isEmpty() && files.renamePath(backup, target))
            targetLock.recordSetAside(std::nullopt);
        return fail(translateText("无法写入 %1").arg(QDir::toNativeSeparators(target)));
    }
    working.clear();
    files.reached(ExportStep::MovedIntoPlace);
    // What is in place now must be this export's application; anything else (another export
    // or program at work in the same folder) is no success. The older one then stays aside.
    const QFileInfo placed(QDir(target).filePath(programName));
    if (!placed.isFile() || placed.isSymLink())
        return fail(translateText("导出的文件夹中没有程序，导出没有完成: %1").arg(QDir::toNativeSeparators(target)));
    // Its removal is recorded as begun first: a kill during it leaves no half of it to be
    // put back as if it were whole. Where that cannot be recorded, it stays aside.
    if (!backup.isEmpty()) {
        ExportLock::SetAside removing{QFileInfo(backup).fileName(), identityOf(backup), true};
        if (targetLock.recordSetAside(removing)) {
            removeEntry(backup, files);
            targetLock.recordSetAside(std::nullopt);
        }
    }
    // A finished export says what it put back, and names what it found at a working folder's
    // name and left alone.
    if (error) {
        QStringList lines;
        if (!putBack.isEmpty())
            lines << putBack;
        for (const QString &path : std::as_const(left))
            lines << translateText("%1 不是导出留下的，没有删除").arg(QDir::toNativeSeparators(path));
        *error = lines.join(u'\n');
    }
    return target;
}

} // namespace vtl
