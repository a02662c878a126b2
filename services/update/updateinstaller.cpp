#include "services/update/updateinstaller.h"

#include "core/common/pathtext.h"
#include "services/diskspace.h"
#include "services/update/packagecheck.h"
#include "services/update/releaseinfo.h"
#include "services/update/stagingfiles.h"
#include "services/update/swapscript.h"
#include "services/update/unpacker.h"
#include "services/update/updatelock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace vtl {

namespace {

QString &installRootOverride()
{
    static QString folder;
    return folder;
}

QString unfinishedSwapMessage()
{
    return UpdateInstaller::tr("上次更新的替换还没有完成，请重新启动 Studio 后再试");
}

// What makes a folder an installation, or an unpacked package one: the Studio, the Runtime's
// list and the package's manifest.
bool holdsInstallation(const QString &folder)
{
    const QDir dir(folder);
    return QFileInfo(dir.filePath(studioExecutableName())).isFile()
        && QFileInfo(dir.filePath(QStringLiteral("runtime-files.txt"))).isFile()
        && QFileInfo(dir.filePath(kPackageManifestName)).isFile();
}

// The folder the running Studio is taken from; empty when its text names another folder
// than the one the system names it by.
QString runningFolder()
{
    return installRootOverride().isEmpty() ? runningProgramFolder(nullptr) : installRootOverride();
}

// Whether the running folder's text names that folder, and nothing else.
bool checkRunningFolder(QString *message)
{
    if (installRootOverride().isEmpty() && runningProgramFolder(message).isEmpty())
        return false;
    return checkPathText(runningFolder(), message);
}

QString notInstalledMessage()
{
    if (platformAssetSuffix().isEmpty())
        return UpdateInstaller::tr("这个平台没有安装包");
    // A folder whose name is not text is not found under the text: that is the reason.
    QString message;
    if (!checkRunningFolder(&message))
        return message;
    return UpdateInstaller::tr("当前运行的不是安装包中的 Studio（例如从构建目录运行）");
}

// True when the update lock of this installation cannot be taken: another update holds it
// (this process's own installers included), or something else stands in its place.
bool updateLockHeldElsewhere(const QString &staging)
{
    QLockFile lock(updateLockPath(staging));
    QString ignored;
    return !takeUpdateLock(lock, &ignored);
}

QString stagingBeside(const QString &root)
{
    return QFileInfo(root).absolutePath() + QStringLiteral("/.vantelo-update");
}

// The staging folder of this installation, or empty with the reason the update cannot use
// it. Emptying a staging folder that is the installation (one named ".vantelo-update"), or
// that holds it or lies in it, would delete the installation with the user's files.
QString usableStaging(QString *problem)
{
    const QString root = installRoot();
    if (root.isEmpty()) {
        *problem = notInstalledMessage();
        return QString();
    }
    const QString staging = stagingBeside(root);
    if (foldersOverlap(staging, root)) {
        *problem = UpdateInstaller::tr("更新暂存目录 %1 就是安装目录 %2，或与它互相包含：更新会清空暂存目录，所以不会更新。"
                                       "请给安装目录换个名称或位置后重试")
                                        .arg(QDir::toNativeSeparators(staging), QDir::toNativeSeparators(root));
        return QString();
    }
    for (const QString &path : {root, staging}) {
        *problem = swapPathProblem(path);
        if (!problem->isEmpty())
            return QString();
    }
    return staging;
}

// The first folder of the unpacked archive, as the file system lists them, that holds a
// package. A link is never taken for the package.
QString findPackageRoot(const QString &folder)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    for (const QString &name : names) {
        const QString candidate = dir.filePath(name);
        if (holdsInstallation(candidate))
            return QDir(candidate).absolutePath();
    }
    return QString();
}

} // namespace

bool swapIsUnfinished(const QString &stagingFolder)
{
    const QFileInfo journal(QDir(stagingFolder).filePath(kSwapJournalName));
    return !stagingFolder.isEmpty() && (journal.exists() || journal.isSymLink());
}

QString studioExecutableName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("VanteloStudio.exe");
#else
    return QStringLiteral("VanteloStudio");
#endif
}

QString installRoot()
{
    if (platformAssetSuffix().isEmpty())
        return QString();
    const QString folder = runningFolder();
    if (folder.isEmpty() || !checkRunningFolder(nullptr) || !holdsInstallation(folder))
        return QString();
    return QDir(folder).absolutePath();
}

void overrideInstallRoot(const QString &folder)
{
    installRootOverride() = folder;
}

QString stagingDirectory()
{
    const QString root = installRoot();
    if (root.isEmpty())
        return QString();
    const QString staging = stagingBeside(root);
    return foldersOverlap(staging, root) ? QString() : staging;
}

bool stagingHasLeftovers(const QString &folder)
{
    const QDir dir(folder);
    if (!isAbsoluteUpdatePath(folder) || isLinkEntry(folder) || !dir.exists())
        return false;
    if (QFileInfo(dir.filePath(QStringLiteral("update-failed.txt"))).exists()
        || QFileInfo(dir.filePath(QStringLiteral("restore-notice.txt"))).exists()
        || swapIsUnfinished(folder)) {
        return true;
    }
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : folders) {
        if (name == QLatin1String("old") || name.startsWith(QLatin1String("old-")))
            return true;
    }
    return false;
}

QString takeStagingNotice(const QString &folder, const QString &fileName, const QString &fallback)
{
    if (!isAbsoluteUpdatePath(folder) || isLinkEntry(folder))
        return QString();
    const QString path = QDir(folder).filePath(fileName);
    QFile file(path);
    if (isLinkEntry(path) || !file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll()).trimmed();
    file.close();
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    file.remove();

    // Another update at work there keeps what it prepared.
    if (stagingHasLeftovers(folder) || updateLockHeldElsewhere(folder))
        return text.isEmpty() ? fallback : text;
    if (fileName == QLatin1String("update-failed.txt") && text.isEmpty()) {
        if (QFileInfo(QDir(folder).filePath(QStringLiteral("new"))).isDir())
            return fallback;
        removeFolderNoFollow(folder);
        return QString();
    }
    removeFolderNoFollow(folder);
    return text.isEmpty() ? fallback : text;
}

QString readUpdateFailure(const QString &stagingFolder)
{
    return takeStagingNotice(stagingFolder, QStringLiteral("update-failed.txt"), UpdateInstaller::tr("无法替换旧版本"));
}

QString readRestoreNotice()
{
    return takeStagingNotice(stagingDirectory(), QStringLiteral("restore-notice.txt"), QString());
}

UpdateInstaller::UpdateInstaller(QObject *parent)
    : QObject(parent)
    , m_factory([](QObject *owner) -> Unpacker * { return new TarUnpacker(owner); })
{
}

UpdateInstaller::~UpdateInstaller()
{
    if (Unpacker *unpacker = m_unpacker.data()) {
        unpacker->disconnect(this);
        unpacker->kill();
    }
    stopCheck();
}

void UpdateInstaller::setUnpackerFactory(UnpackerFactory factory)
{
    m_factory = std::move(factory);
}

bool UpdateInstaller::holdUpdateLock(const QString &staging, QString *message)
{
    if (m_lock)
        return true;
    auto lock = std::make_unique<QLockFile>(updateLockPath(staging));
    if (!takeUpdateLock(*lock, message))
        return false;
    // The Studio that started a swap may have ended (and freed the lock) before its script
    // took over the staging folder.
    if (swapScriptRuns(staging, swapScriptFileName())) {
        *message = updateInProgressMessage();
        return false;
    }
    m_lock = std::move(lock);
    return true;
}

bool UpdateInstaller::canInstall(QString *message)
{
    QString problem;
    const QString staging = usableStaging(&problem);
    if (staging.isEmpty()) {
        if (message)
            *message = problem;
        return false;
    }
    const QString root = installRoot();
    if (isLinkEntry(staging)) {
        if (message)
            *message = stagingLinkMessage(staging);
        return false;
    }
    // Nothing of the staging folder is touched before the lock is held.
    if (!holdUpdateLock(staging, &problem)) {
        if (message)
            *message = problem;
        return false;
    }
    // A swap stopped half done may still hold the old installation there.
    if (swapIsUnfinished(staging)) {
        m_lock.reset();
        if (message)
            *message = unfinishedSwapMessage();
        return false;
    }
    const bool leftovers = stagingHasLeftovers(staging);
    if (!leftovers)
        removeFolderNoFollow(staging);
    QFile probe;
    if (!QDir().mkpath(staging) || isLinkEntry(staging)
        || !createFreshFile(probe, QDir(staging).filePath(QStringLiteral("probe")))) {
        if (!leftovers)
            removeFolderNoFollow(staging);
        m_lock.reset();
        if (message) {
            const QString parent = QFileInfo(root).absolutePath();
            *message = lacksRoomFor(staging) ? noRoomMessage(parent)
                                             : tr("没有写入 %1 的权限").arg(QDir::toNativeSeparators(parent));
        }
        return false;
    }
    probe.close();
    if (leftovers)
        probe.remove();
    else
        removeFolderNoFollow(staging);
    return true;
}

void UpdateInstaller::unpack(const QString &archivePath)
{
    abortUnpack();
    QString problem;
    const QString staging = usableStaging(&problem);
    if (staging.isEmpty()) {
        Q_EMIT failed(problem);
        return;
    }
    if (isLinkEntry(staging)) {
        Q_EMIT failed(stagingLinkMessage(staging));
        return;
    }
    if (!holdUpdateLock(staging, &problem)) {
        Q_EMIT failed(problem);
        return;
    }
    if (swapIsUnfinished(staging)) {
        Q_EMIT failed(unfinishedSwapMessage());
        return;
    }
    const QString folder = QDir(staging).filePath(QStringLiteral("new"));
    removeFolderNoFollow(folder);
    QDir().mkpath(folder);
    // Nobody else reaches what the unpack makes before it has been looked at.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                      | QFile::WriteUser | QFile::ExeUser);

    Unpacker *unpacker = m_factory(this);
    m_unpacker = unpacker;
    connect(unpacker, &Unpacker::startFailed, this, [this, unpacker] { onUnpackError(unpacker); });
    connect(unpacker, &Unpacker::finished, this,
            [this, unpacker, archivePath, folder](int exitCode, bool crashed, const QByteArray &output) {
                onUnpacked(unpacker, exitCode, crashed, output, archivePath, folder);
            });
    unpacker->start(archivePath, folder);
}

void UpdateInstaller::onUnpackError(Unpacker *unpacker)
{
    if (unpacker != m_unpacker)
        return;
    m_unpacker.clear();
    unpacker->deleteLater();
    Q_EMIT failed(tr("无法启动解压程序 %1").arg(QDir::toNativeSeparators(unpacker->program())));
}

void UpdateInstaller::onUnpacked(Unpacker *unpacker, int exitCode, bool crashed, const QByteArray &output,
                                 const QString &archivePath, const QString &folder)
{
    if (unpacker != m_unpacker)
        return;
    m_unpacker.clear();
    unpacker->deleteLater();
    if (crashed || exitCode != 0) {
        Q_EMIT failed(tr("解压安装包失败: %1").arg(shortenToolOutput(QString::fromLocal8Bit(output))));
        return;
    }
    QString refusal;
    if (!settleUnpackedFiles(folder, &refusal)) {
        // What the archive should not have held goes at once.
        removeFolderNoFollow(folder);
        Q_EMIT failed(refusal);
        return;
    }
    const QString packageRoot = findPackageRoot(folder);
    if (packageRoot.isEmpty()) {
        Q_EMIT failed(tr("安装包里没有找到 Vantelo Studio"));
        return;
    }
    // A package folder the swap could not move is refused now, not when the Studio exits.
    const QString problem = swapPathProblem(packageRoot);
    if (!problem.isEmpty()) {
        Q_EMIT failed(problem);
        return;
    }
    // A package whose Studio does not start is never swapped in.
    auto *check = new PackageCheck(this);
    m_check = check;
    connect(check, &PackageCheck::passed, this,
            [this, check, archivePath, packageRoot] { onChecked(check, QString(), archivePath, packageRoot); });
    connect(check, &PackageCheck::failed, this, [this, check, archivePath, packageRoot](const QString &reason) {
        onChecked(check, reason, archivePath, packageRoot);
    });
    check->start(packageRoot);
}

void UpdateInstaller::onChecked(PackageCheck *check, const QString &reason, const QString &archivePath,
                                const QString &packageRoot)
{
    if (check != m_check)
        return;
    m_check.clear();
    check->deleteLater();
    if (!reason.isEmpty()) {
        Q_EMIT failed(tr("新版本无法启动，没有安装: %1").arg(reason));
        return;
    }
    QFile::remove(archivePath);
    m_preparedRoot = packageRoot;
    Q_EMIT prepared();
}

void UpdateInstaller::stopCheck()
{
    if (PackageCheck *check = m_check.data()) {
        m_check.clear();
        check->disconnect(this);
        check->kill();
        check->deleteLater();
    }
}

void UpdateInstaller::abortUnpack()
{
    if (Unpacker *unpacker = m_unpacker.data()) {
        m_unpacker.clear();
        unpacker->disconnect(this);
        unpacker->kill();
        unpacker->deleteLater();
    }
    stopCheck();
    m_preparedRoot.clear();
}

void UpdateInstaller::discard()
{
    abortUnpack();
    const QString staging = stagingDirectory();
    QString ignored;
    // Another update's files are not this one's to throw away.
    if (staging.isEmpty() || isLinkEntry(staging) || !holdUpdateLock(staging, &ignored))
        return;
    if (!swapIsUnfinished(staging)) {
        if (stagingHasLeftovers(staging)) {
            removeFolderNoFollow(QDir(staging).filePath(QStringLiteral("new")));
            QFile::remove(QDir(staging).filePath(swapScriptFileName()));
        } else {
            removeFolderNoFollow(staging);
        }
    }
    m_lock.reset();
}

bool UpdateInstaller::launchSwap(bool relaunch, QString *message)
{
    const QString root = installRoot();
    if (root.isEmpty() || m_preparedRoot.isEmpty()) {
        if (message)
            *message = tr("没有准备好的新版本");
        return false;
    }
    QString problem;
    const QString stagingPath = usableStaging(&problem);
    if (stagingPath.isEmpty()) {
        if (message)
            *message = problem;
        return false;
    }
    if (isLinkEntry(stagingPath)) {
        if (message)
            *message = stagingLinkMessage(stagingPath);
        return false;
    }
    if (!holdUpdateLock(stagingPath, &problem)) {
        if (message)
            *message = problem;
        return false;
    }
    const QDir staging(stagingPath);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString backup = staging.filePath(QStringLiteral("old-") + stamp);
    for (int counter = 1; QFileInfo::exists(backup) || QFileInfo(backup).isSymLink(); ++counter)
        backup = staging.filePath(QStringLiteral("old-%1-%2").arg(stamp).arg(counter));
    // The script would quit at once on any of these; it is never started with one.
    for (const QString &path : {m_preparedRoot, backup}) {
        problem = swapPathProblem(path);
        if (!problem.isEmpty()) {
            if (message)
                *message = problem;
            return false;
        }
    }

    const QString scriptPath = staging.filePath(swapScriptFileName());
    if (!writeSwapScript(scriptPath)) {
        if (message)
            *message = tr("无法写入 %1").arg(QDir::toNativeSeparators(scriptPath));
        return false;
    }

    SwapRun run;
    run.processId = QCoreApplication::applicationPid();
    run.root = root;
    run.newRoot = m_preparedRoot;
    run.backup = backup;
    run.staging = staging.absolutePath();
    run.relaunch = relaunch;
    QString error;
    if (!startSwapScript(scriptPath, run, &m_swapProcessId, &error)) {
        if (message)
            *message = tr("无法启动更新程序: %1").arg(error);
        return false;
    }
    return true;
}

bool UpdateInstaller::recordFailure(const QString &reason) const
{
    const QString staging = stagingDirectory();
    if (staging.isEmpty() || isLinkEntry(staging) || !QDir().mkpath(staging))
        return false;
    QFile file;
    const QByteArray text = reason.toUtf8();
    return createFreshFile(file, QDir(staging).filePath(QStringLiteral("update-failed.txt")))
        && file.write(text) == text.size();
}

bool finishInterruptedSwap(int limitMs)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(limitMs);
    return false;
#else
    const QString staging = stagingDirectory();
    if (staging.isEmpty() || isLinkEntry(staging))
        return false;
    const QString journal = QDir(staging).filePath(kSwapJournalName);
    if (isLinkEntry(journal) || !QFileInfo(journal).isFile())
        return false;
    // This Studio's own script does the work: the journal tells it what is left.
    const QString scriptPath = QDir(staging).filePath(swapScriptFileName());
    if (!writeSwapScript(scriptPath))
        return false;
    return runSwapScriptToEnd(scriptPath, staging, limitMs);
#endif
}

} // namespace vtl
