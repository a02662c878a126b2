// The update installer on temporary installations: whether one can be updated (and that a
// build folder cannot), the staging folder and its leftovers, never reached through a link,
// unpacking with the system's bsdtar (and a double for kill and abort), the new Studio tried
// before it is prepared, the notices a swap leaves, and a swap asked for without a prepared
// package.
#include "common/filenodes.h"
#include "common/forkedchild.h"
#include "common/testpaths.h"
#include "services/update/releaseinfo.h"
#include "services/update/stagingfiles.h"
#include "services/update/swapscript.h"
#include "services/update/packagecheck.h"
#include "services/update/updateinstaller.h"
#include "services/update/updateservice.h"
#include "services/filelock.h"
#include "updatefixtures.h"
#include "common/pythonoracle.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace vtl;
using vtltest::FakeUnpacker;

using vtltest::Tree;

namespace {

using vtltest::processAlive;

const QString kPackageFolder = QStringLiteral("Vantelo-Studio-0.11.0");

Tree packageEntries(const QString &top = kPackageFolder)
{
    const QString prefix = top.isEmpty() ? QString() : top + QLatin1Char('/');
    return {{prefix + studioExecutableName(), "#!/bin/sh\nexit 0\n"},
            {prefix + QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
            {prefix + QStringLiteral("package-files.txt"), "VanteloStudio\nVanteloRuntime\n"},
            {prefix + QStringLiteral("VanteloRuntime"), "#!/bin/sh\nexit 0\n"},
            {prefix + QStringLiteral("docs/"), QByteArray()}};
}

// A file system without flock: every lock call is refused with this error.
int g_lockRefusal = ENOLCK;
int refusingFlock(int, int)
{
    errno = g_lockRefusal;
    return -1;
}

QString oneLine(const QString &path)
{
    return QDir::toNativeSeparators(path).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

} // namespace

class TestUpdateInstaller : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A folder with a space in its name, as installations often are.
    QString parentFolder() const { return m_dir.path() + QStringLiteral("/Program Files"); }
    QString root() const { return parentFolder() + QStringLiteral("/Vantelo Studio"); }
    QString staging() const { return parentFolder() + QStringLiteral("/.vantelo-update"); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        QDir(parentFolder()).removeRecursively();
        QVERIFY(vtltest::writeTree(root(), {{studioExecutableName(), "#!/bin/sh\n"},
                                            {QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
                                            {QStringLiteral("package-files.txt"), "VanteloStudio\nVanteloRuntime\n"}}));
        overrideInstallRoot(root());
    }

    void cleanupTestCase() { overrideInstallRoot(QString()); }

    // An installation holds what a package installs: the Studio, the Runtime's list and the
    // package's own manifest. A build folder has the first two only.
    void whatMakesAnInstallation_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<bool>("installation");
        QTest::newRow("all three") << QString() << true;
        QTest::newRow("no package manifest, as in a build folder") << "package-files.txt" << false;
        QTest::newRow("no Runtime list") << "runtime-files.txt" << false;
        QTest::newRow("no Studio") << studioExecutableName() << false;
    }

    void whatMakesAnInstallation()
    {
        QFETCH(QString, removed);
        QFETCH(bool, installation);
        if (!removed.isEmpty())
            QVERIFY(QFile::remove(root() + QLatin1Char('/') + removed));
        QCOMPARE(installRoot(), installation ? root() : QString());
        QCOMPARE(stagingDirectory(), installation ? staging() : QString());
    }

    // Without the marks of an installation there is nothing to update, and the staging folder
    // is not touched, whatever it holds.
    void notAnInstallationCannotBeUpdated_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::newRow("no Runtime list") << "runtime-files.txt";
        QTest::newRow("no package manifest") << "package-files.txt";
    }

    void notAnInstallationCannotBeUpdated()
    {
        QFETCH(QString, removed);
        QVERIFY(vtltest::writeTree(staging(), {{QStringLiteral("new/x"), "x"}}));
        QVERIFY(QFile::remove(root() + QLatin1Char('/') + removed));
        UpdateInstaller installer;
        QString message;
        QVERIFY(!installer.canInstall(&message));
        QCOMPARE(message, QStringLiteral("当前运行的不是安装包中的 Studio（例如从构建目录运行）"));
        QVERIFY(QFile::exists(staging() + QStringLiteral("/new/x")));
    }

    // The folder this build puts its programs into, with the Runtime's list the build writes
    // beside them, is no installation: the Studio started from there is never swapped out.
    void theBuildFolderIsNoInstallation()
    {
        const QString built = QFileInfo(vtltest::programPath("VanteloStudio")).absolutePath();
        QVERIFY(QFileInfo(built + QLatin1Char('/') + studioExecutableName()).isExecutable());
        QVERIFY(QFileInfo(built + QStringLiteral("/runtime-files.txt")).isFile());
        overrideInstallRoot(built);
        QCOMPARE(installRoot(), QString());
        UpdateInstaller installer;
        QString message;
        QVERIFY(!installer.canInstall(&message));
        QCOMPARE(message, QStringLiteral("当前运行的不是安装包中的 Studio（例如从构建目录运行）"));
        QVERIFY(!QFileInfo::exists(QFileInfo(built).absolutePath() + QStringLiteral("/.vantelo-update")));
    }

    // A staging folder that is a link is refused with a message and never written or emptied
    // through: whatever the link points to stays as it was, through every step of an update.
    void stagingLinkIsNeverFollowed()
    {
        const QString victim = m_dir.path() + QStringLiteral("/someone else's folder");
        QDir(victim).removeRecursively();
        const Tree victimFiles{{QStringLiteral("report.docx"), "keep me"},
                               {QStringLiteral("update-failed.txt"), "not a notice of ours"},
                               {QStringLiteral("new/VanteloStudio"), "x"},
                               {QStringLiteral("sub/data.csv"), "1,2"}};
        QVERIFY(vtltest::writeTree(victim, victimFiles));
        QVERIFY(QFile::link(victim, staging()));
        const QString expected = stagingLinkMessage(staging());
        QVERIFY(expected.contains(QDir::toNativeSeparators(staging())));

        UpdateInstaller installer;
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        QString message;
        QVERIFY(!installer.canInstall(&message));
        QCOMPARE(message, expected);
        installer.unpack(staging() + QStringLiteral("/p.zip"));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), expected);
        installer.discard();
        QCOMPARE(readUpdateFailure(staging()), QString());
        QCOMPARE(readRestoreNotice(), QString());
        QVERIFY(!installer.recordFailure(QStringLiteral("why")));
        QVERIFY(!installer.launchSwap(false, &message));
        QVERIFY(!finishInterruptedSwap(1000));

        QVERIFY(QFileInfo(staging()).isSymLink());
        QCOMPARE(vtltest::readTree(victim), victimFiles);
    }

    // An installation folder named as the staging folder is the staging folder: nothing of
    // an update may touch it (emptying the staging folder would delete the installation
    // with the user's files). Every step refuses, with the reason, and no file changes.
    void stagingThatIsTheInstallationIsNeverUsed()
    {
        const QString installation = parentFolder() + QStringLiteral("/.vantelo-update");
        const Tree files{{studioExecutableName(), "#!/bin/sh\n"},
                         {QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
                         {QStringLiteral("package-files.txt"), "VanteloStudio\nVanteloRuntime\n"},
                         {QStringLiteral("projects/boiler.orvp"), "{}"},
                         {QStringLiteral("update-failed.txt"), "the user's own file"},
                         {QStringLiteral("new/notes.txt"), "mine"},
                         {QStringLiteral("old-notes/a.txt"), "mine too"}};
        QVERIFY(vtltest::writeTree(installation, files));
        overrideInstallRoot(installation);
        QCOMPARE(installRoot(), installation);
        QCOMPARE(stagingDirectory(), QString());
        const QString expected =
            QStringLiteral("更新暂存目录 %1 就是安装目录 %1，或与它互相包含：更新会清空暂存目录，所以不会更新。"
                           "请给安装目录换个名称或位置后重试")
                .arg(QDir::toNativeSeparators(installation));

        FakeUnpacker *fake = nullptr;
        UpdateInstaller installer;
        installer.setUnpackerFactory([&fake](QObject *parent) { return fake = new FakeUnpacker(parent); });
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        QString message;
        QVERIFY(!installer.canInstall(&message));
        QCOMPARE(message, expected);
        installer.unpack(installation + QStringLiteral("/p.zip"));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), expected);
        QVERIFY(!fake);
        installer.discard();
        QCOMPARE(readUpdateFailure(stagingDirectory()), QString());
        QCOMPARE(readRestoreNotice(), QString());
        QVERIFY(!installer.recordFailure(QStringLiteral("why")));
        QVERIFY(!installer.launchSwap(false, &message));
        QVERIFY(!finishInterruptedSwap(1000));
        QCOMPARE(vtltest::readTree(installation), files);
        overrideInstallRoot(root());
    }

    // Whether two folders are one or one holds the other, by their paths and, where they
    // exist, by what they are.
    void foldersOverlap_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("overlap");
        QTest::newRow("the same folder") << "@/inst" << "@/inst" << true;
        QTest::newRow("the same, spelt with a trailing separator and a dot") << "@/inst/" << "@/./inst" << true;
        QTest::newRow("one inside the other") << "@/inst/.vantelo-update" << "@/inst" << true;
        QTest::newRow("one holding the other") << "@" << "@/inst/sub" << true;
        QTest::newRow("one inside the other, not yet made") << "@/inst/later/on" << "@/inst" << true;
        QTest::newRow("siblings") << "@/.vantelo-update" << "@/inst" << false;
        QTest::newRow("a sibling whose name starts alike") << "@/inst-2" << "@/inst" << false;
        QTest::newRow("the folder through a link to it") << "@/alias" << "@/inst" << true;
        QTest::newRow("inside the folder through a link") << "@/alias/sub" << "@/inst" << true;
    }

    void foldersOverlap()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, overlap);
        const QString base = m_dir.path() + QStringLiteral("/overlap");
        QDir(base).removeRecursively();
        QVERIFY(vtltest::writeTree(base, {{QStringLiteral("inst/sub/"), QByteArray()},
                                          {QStringLiteral("inst-2/"), QByteArray()}}));
        QVERIFY(QFile::link(base + QStringLiteral("/inst"), base + QStringLiteral("/alias")));
        a.replace(QLatin1Char('@'), base);
        b.replace(QLatin1Char('@'), base);
        QCOMPARE(vtl::foldersOverlap(a, b), overlap);
        QCOMPARE(vtl::foldersOverlap(b, a), overlap);
    }

    // Nothing of the update acts on an empty path (the current folder) or on a relative one
    // (something in it): not the notices, not a folder's removal, not a fresh file, not a
    // download.
    void emptyOrRelativeStagingPathsAreNeverUsed()
    {
        const QString current = m_dir.path() + QStringLiteral("/current");
        QDir(current).removeRecursively();
        const Tree files{{QStringLiteral("new/mine.txt"), "mine"},
                         {QStringLiteral("probe"), "mine"},
                         {QStringLiteral("update-failed.txt"), "mine"},
                         {QStringLiteral("sub/update-failed.txt"), "mine"},
                         {QStringLiteral("sub/restore-notice.txt"), "mine"}};
        QVERIFY(vtltest::writeTree(current, files));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(current));

        for (const QString &folder : {QString(), QStringLiteral("sub"), QStringLiteral(".")}) {
            QCOMPARE(takeStagingNotice(folder, QStringLiteral("update-failed.txt"), QStringLiteral("fallback")),
                     QString());
            QCOMPARE(readUpdateFailure(folder), QString());
            QVERIFY(!stagingHasLeftovers(folder));
        }
        QVERIFY(!removeFolderNoFollow(QStringLiteral("new")));
        QVERIFY(!removeFolderNoFollow(QString()));
        QFile file;
        QVERIFY(!createFreshFile(file, QStringLiteral("probe")));

        ReleaseInfo release;
        release.tag = QStringLiteral("v0.11.0");
        release.assetName = QStringLiteral("Vantelo-Studio-0.11.0") + platformAssetSuffix();
        // Never asked: the download stops before any request.
        release.assetUrl = QUrl(QStringLiteral("https://127.0.0.1:9/pkg"));
        release.checksumUrl = QUrl(QStringLiteral("https://127.0.0.1:9/sum"));
        for (const QString &folder : {QString(), QStringLiteral("staging")}) {
            UpdateService service;
            QSignalSpy failed(&service, &UpdateService::failed);
            service.download(release, folder);
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.at(0).at(0).toString(),
                     QStringLiteral("更新用到的路径“%1”为空或不是绝对路径，不会使用它").arg(folder));
        }
        QTest::qWait(100);

        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(vtltest::readTree(current), files);
    }

    // A path the swap script cannot take (it keeps its paths one to a line) is refused
    // before anything starts, with a message on one line: no "installing" for a swap that
    // would quit at once.
    void pathsTheSwapCannotTakeAreRefusedFirst_data()
    {
        QTest::addColumn<QString>("parent");  // the folder holding the installation
        QTest::addColumn<QString>("name");    // the installation's folder
        QTest::addColumn<QString>("package"); // the package folder in the archive
        QTest::addColumn<QString>("refused"); // the path the message names, "" when none
        QTest::newRow("plain paths") << "Program Files" << "Vantelo Studio" << "Vantelo-Studio-0.11.0" << "";
        QTest::newRow("a line feed in the installation's name")
            << "Program Files" << "Vantelo\nStudio" << "Vantelo-Studio-0.11.0" << "@p/@n";
        QTest::newRow("a line feed in the name of the folder holding it")
            << "Program\nFiles" << "Vantelo Studio" << "Vantelo-Studio-0.11.0" << "@p/@n";
        QTest::newRow("a line feed in the package's folder")
            << "Program Files" << "Vantelo Studio" << "Vantelo-Studio\n0.11.0" << "@p/.vantelo-update/new/@k";
    }

    void pathsTheSwapCannotTakeAreRefusedFirst()
    {
        QFETCH(QString, parent);
        QFETCH(QString, name);
        QFETCH(QString, package);
        QFETCH(QString, refused);
        const QString holder = m_dir.path() + QLatin1Char('/') + parent;
        const QString installation = holder + QLatin1Char('/') + name;
        const QString staging = holder + QStringLiteral("/.vantelo-update");
        QDir(holder).removeRecursively();
        QVERIFY(vtltest::writeTree(installation, {{studioExecutableName(), "#!/bin/sh\n"},
                                                  {QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
                                                  {QStringLiteral("package-files.txt"), "VanteloStudio\n"}}));
        overrideInstallRoot(installation);
        refused.replace(QStringLiteral("@p"), holder).replace(QStringLiteral("@n"), name).replace(QStringLiteral("@k"), package);
        const QString expected =
            refused.isEmpty() ? QString()
                              : QStringLiteral("路径 %1 含有换行符，更新程序无法处理这样的路径，所以不会更新").arg(oneLine(refused));

        UpdateInstaller installer;
        FakeUnpacker *fake = nullptr;
        installer.setUnpackerFactory([&fake](QObject *parent) { return fake = new FakeUnpacker(parent); });
        QSignalSpy prepared(&installer, &UpdateInstaller::prepared);
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        QString message;
        const bool installable = installer.canInstall(&message);
        const bool packageRefused = refused.contains(QStringLiteral("/new/"));
        QCOMPARE(installable, refused.isEmpty() || packageRefused);
        if (!installable) {
            QCOMPARE(message, expected);
            QVERIFY(!message.contains(QLatin1Char('\n')));
            QCOMPARE(vtltest::readTree(holder).keys().filter(QStringLiteral(".vantelo-update")), QStringList());
            return;
        }
        installer.unpack(staging + QStringLiteral("/p.zip"));
        QVERIFY(fake);
        Tree entries = packageEntries(package);
        QVERIFY(vtltest::writeTree(fake->folder, entries));
        fake->finish(0);
        QTRY_COMPARE(prepared.size() + failed.size(), 1);
        if (packageRefused) {
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.at(0).at(0).toString(), expected);
            QCOMPARE(installer.preparedRoot(), QString());
            QVERIFY(!installer.launchSwap(false, &message));
            QVERIFY(!QFileInfo::exists(staging + QLatin1Char('/') + swapScriptFileName()));
        } else {
            QCOMPARE(installer.preparedRoot(), staging + QStringLiteral("/new/") + package);
        }
        installer.discard();
    }

    // However the check of a new Studio ends, nothing it started keeps running: not after
    // it hung past the time limit, not after it answered or failed and left a child behind.
    void checkEndsEverythingTheNewStudioStarted_data()
    {
        QTest::addColumn<QByteArray>("last"); // how the new Studio ends, after starting a child
        QTest::addColumn<bool>("passes");
        QTest::newRow("hangs past the time limit") << QByteArray("exec sleep 300") << false;
        QTest::newRow("answers, leaving a child") << QByteArray("exit 0") << true;
        QTest::newRow("fails, leaving a child") << QByteArray("exit 3") << false;
    }

    void checkEndsEverythingTheNewStudioStarted()
    {
        QFETCH(QByteArray, last);
        QFETCH(bool, passes);
        const QString package = m_dir.path() + QStringLiteral("/checked package");
        const QString childPid = package + QStringLiteral("/child.pid");
        QDir(package).removeRecursively();
        QVERIFY(vtltest::writeTree(package, {{studioExecutableName(),
                                              "#!/bin/sh\nsleep 300 </dev/null >/dev/null 2>&1 &\necho $! > '"
                                                  + childPid.toUtf8() + "'\n" + last + "\n"}}));
        PackageCheck check;
        // Only the hanging one is meant to meet the limit; the others must end before it
        // however busy the machine.
        check.setTimeout(last.startsWith("exit") ? 60000 : 1500);
        QSignalSpy passed(&check, &PackageCheck::passed);
        QSignalSpy failed(&check, &PackageCheck::failed);
        check.start(package);
        QTRY_COMPARE_WITH_TIMEOUT(passed.size() + failed.size(), 1, 10000);
        QCOMPARE(passed.size(), passes ? 1 : 0);
        const qint64 child = vtltest::readBytes(childPid).trimmed().toLongLong();
        QVERIFY(child > 0);
        QElapsedTimer waited;
        waited.start();
        while (processAlive(child) && waited.elapsed() < 20000)
            QTest::qWait(50);
        const bool left = processAlive(child);
        if (left)
            ::kill(pid_t(child), SIGKILL);
        QVERIFY2(!left, "the new Studio's child is still running");
    }

    // The program running the check is ended from outside while the new Studio hangs: Ctrl+C
    // or a closed terminal (which signal the program's own process group, no longer the
    // check's), or a plain kill. The new Studio and what it started end with it.
    void endingTheCheckingProgramEndsTheCheck_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("the terminal closed") << int(SIGHUP);
        QTest::newRow("kill") << int(SIGTERM);
    }

    void endingTheCheckingProgramEndsTheCheck()
    {
        QFETCH(int, signal);
        const QString package = m_dir.path() + QStringLiteral("/hanging package");
        const QString studioPid = package + QStringLiteral("/studio.pid");
        const QString childPid = package + QStringLiteral("/child.pid");
        QDir(package).removeRecursively();
        QVERIFY(vtltest::writeTree(package, {{studioExecutableName(),
                                              "#!/bin/sh\nsleep 300 </dev/null >/dev/null 2>&1 &\necho $! > '"
                                                  + childPid.toUtf8() + "'\necho $$ > '" + studioPid.toUtf8()
                                                  + "'\nexec sleep 300\n"}}));
        QProcess program;
        // A process group of its own, as a shell gives the job it runs.
        program.setChildProcessModifier([] { ::setpgid(0, 0); });
        program.start(vtltest::programPath("services_packagecheck_child"), {package});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!vtltest::readBytes(studioPid).trimmed().isEmpty()
                                     && !vtltest::readBytes(childPid).trimmed().isEmpty(),
                                 10000);
        // The new Studio may write its files before the check has taken over the signals.
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += program.readAllStandardOutput()).contains("checking"), 10000);
        const qint64 studio = vtltest::readBytes(studioPid).trimmed().toLongLong();
        const qint64 child = vtltest::readBytes(childPid).trimmed().toLongLong();
        QVERIFY(processAlive(studio) && processAlive(child));
        QCOMPARE(::kill(-pid_t(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QElapsedTimer waited;
        waited.start();
        // Generous for a busy machine: the ending is waited for, not timed.
        while ((processAlive(studio) || processAlive(child)) && waited.elapsed() < 20000)
            QTest::qWait(50);
        const bool left = processAlive(studio) || processAlive(child);
        for (const qint64 pid : {studio, child}) {
            if (processAlive(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
        QVERIFY2(!left, "the new Studio or its child is still running");
    }

    // Links inside a real staging folder are removed as links: the unpack folder and the
    // files the update writes never reach what they point to.
    void linksInsideTheStagingFolderGoAlone()
    {
        const QString victim = m_dir.path() + QStringLiteral("/victim");
        QDir(victim).removeRecursively();
        QVERIFY(vtltest::writeTree(victim, {{QStringLiteral("a.txt"), "a"}, {QStringLiteral("probe"), "p"}}));
        QVERIFY(QDir().mkpath(staging()));
        QVERIFY(QFile::link(victim, staging() + QStringLiteral("/new")));
        QVERIFY(QFile::link(victim + QStringLiteral("/a.txt"), staging() + QStringLiteral("/update-failed.txt")));
        QVERIFY(QFile::link(victim + QStringLiteral("/probe"), staging() + QStringLiteral("/probe")));

        FakeUnpacker *fake = nullptr;
        UpdateInstaller installer;
        installer.setUnpackerFactory([&fake](QObject *parent) { return fake = new FakeUnpacker(parent); });
        installer.unpack(staging() + QStringLiteral("/p.zip"));
        QVERIFY(fake);
        QVERIFY(QFileInfo(staging() + QStringLiteral("/new")).isDir());
        QVERIFY(!QFileInfo(staging() + QStringLiteral("/new")).isSymLink());
        QVERIFY(installer.recordFailure(QStringLiteral("why")));
        QCOMPARE(vtltest::readBytes(staging() + QStringLiteral("/update-failed.txt")), QByteArray("why"));
        QString message;
        QVERIFY2(installer.canInstall(&message), qPrintable(message));
        QCOMPARE(vtltest::readTree(victim), (Tree{{QStringLiteral("a.txt"), "a"}, {QStringLiteral("probe"), "p"}}));
    }

    // The write probe clears a staging folder without leftovers; one with leftovers keeps
    // them and loses only the probe. discard does the same, but keeps the archive beside
    // leftovers.
    void leftoversSurviveCanInstallAndDiscard_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::newRow("none") << QString();
        QTest::newRow("backup folder") << "old-20240101-101010-123/";
        QTest::newRow("bare old folder") << "old/";
        QTest::newRow("failure notice") << "update-failed.txt";
        QTest::newRow("restore notice") << "restore-notice.txt";
    }

    void leftoversSurviveCanInstallAndDiscard()
    {
        QFETCH(QString, leftover);
        Tree before{{QStringLiteral("new/pkg/VanteloStudio"), "x"},
                                         {QStringLiteral("pkg-linux-x64.zip"), "zip"},
                                         {QStringLiteral("pkg-linux-x64.zip.part"), "pa"},
                                         {swapScriptFileName(), "script"}};
        if (!leftover.isEmpty())
            before.insert(leftover, leftover.endsWith(QLatin1Char('/')) ? QByteArray() : QByteArray("notice"));
        QVERIFY(vtltest::writeTree(staging(), before));
        UpdateInstaller installer;
        QString message;
        QVERIFY2(installer.canInstall(&message), qPrintable(message));
        if (leftover.isEmpty()) {
            QVERIFY(!QFileInfo::exists(staging()));
            return;
        }
        QCOMPARE(vtltest::readTree(staging()), before);

        installer.discard();
        Tree after = before;
        after.remove(QStringLiteral("new/pkg/VanteloStudio"));
        after.remove(swapScriptFileName());
        QCOMPARE(vtltest::readTree(staging()), after);
    }

    // While a swap's journal is there, the staging folder may hold the old installation
    // itself (a swap stopped after its one-step exchange): nothing in it is cleared, no new
    // update starts, and a notice read from it leaves the rest alone.
    void unfinishedSwapKeepsTheStagingFolder()
    {
        const Tree before{{QStringLiteral("new/Vantelo-Studio-0.11.0/VanteloStudio"), "the old installation"},
                          {QStringLiteral("new/Vantelo-Studio-0.11.0/projects/mine.orvp"), "{}"},
                          {QStringLiteral("swap-journal.txt"), "vantelo-swap 1\n"},
                          {QStringLiteral("update-failed.txt"), "why"},
                          {swapScriptFileName(), "script"}};
        QVERIFY(vtltest::writeTree(staging(), before));
        UpdateInstaller installer;
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        QString message;
        QVERIFY(!installer.canInstall(&message));
        QCOMPARE(message, QStringLiteral("上次更新的替换还没有完成，请重新启动 Studio 后再试"));
        installer.unpack(staging() + QStringLiteral("/p.zip"));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), message);
        installer.discard();
        QCOMPARE(readUpdateFailure(staging()), QStringLiteral("why"));
        Tree after = before;
        after.remove(QStringLiteral("update-failed.txt"));
        QCOMPARE(vtltest::readTree(staging()), after);
    }

    void discardWithoutLeftoversRemovesTheStagingFolder()
    {
        QVERIFY(vtltest::writeTree(staging(), {{QStringLiteral("new/pkg/a"), "a"}, {QStringLiteral("p.zip"), "z"}}));
        UpdateInstaller installer;
        installer.discard();
        QVERIFY(!QFileInfo::exists(staging()));
    }

    // A staging path that cannot be made is a missing right to write beside the installation.
    void unwritableStagingIsReported()
    {
        QVERIFY(vtltest::writeBytes(staging(), "a file where the folder goes"));
        UpdateInstaller installer;
        QString message;
        QVERIFY(!installer.canInstall(&message));
        QCOMPARE(message, QStringLiteral("没有写入 %1 的权限").arg(QDir::toNativeSeparators(parentFolder())));
        QCOMPARE(vtltest::readBytes(staging()), QByteArray("a file where the folder goes"));
    }

    // Unpacking with the system's bsdtar; the new Studio must then start from the package
    // folder (with --version) before the package counts as prepared.
    void unpackWithBsdtar_data()
    {
        QTest::addColumn<Tree>("entries");
        QTest::addColumn<bool>("unixModes");
        QTest::addColumn<QString>("message");
        QTest::newRow("package folder") << packageEntries() << true << QString();
        QTest::newRow("entries without file modes, as Windows tools write them")
            << packageEntries() << false << QString();
        QTest::newRow("files at the top") << packageEntries(QString()) << true << "安装包里没有找到 Vantelo Studio";
        QTest::newRow("folder without runtime list")
            << Tree{{kPackageFolder + QLatin1Char('/') + studioExecutableName(), "#!/bin/sh\n"}} << true
            << "安装包里没有找到 Vantelo Studio";
        Tree noManifest = packageEntries();
        noManifest.remove(kPackageFolder + QStringLiteral("/package-files.txt"));
        QTest::newRow("folder without package manifest") << noManifest << true << "安装包里没有找到 Vantelo Studio";
        Tree failing = packageEntries();
        failing.insert(kPackageFolder + QLatin1Char('/') + studioExecutableName(),
                       "#!/bin/sh\necho \"cannot load libvtl_core.so\" >&2\nexit 3\n");
        QTest::newRow("a Studio that does not start")
            << failing << true << "新版本无法启动，没有安装: 退出代码 3: cannot load libvtl_core.so";
        Tree notAProgram = packageEntries();
        notAProgram.insert(kPackageFolder + QLatin1Char('/') + studioExecutableName(), QByteArray(4096, 'z'));
        QTest::newRow("a Studio that is no program") << notAProgram << false << "新版本无法启动，没有安装: ";
    }

    void unpackWithBsdtar()
    {
        QFETCH(Tree, entries);
        QFETCH(bool, unixModes);
        QFETCH(QString, message);
        if (!QFileInfo(TarUnpacker::tarProgram()).isExecutable())
            QFAIL("bsdtar is not installed (scripts/setup.sh installs libarchive-tools)");
        const QString archive = staging() + QStringLiteral("/Vantelo-Studio-0.11.0") + platformAssetSuffix();
        QVERIFY(QDir().mkpath(staging()));
        QVERIFY(vtltest::makeZip(archive, entries, unixModes));
        UpdateInstaller installer;
        QSignalSpy prepared(&installer, &UpdateInstaller::prepared);
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        installer.unpack(archive);
        QTRY_COMPARE_WITH_TIMEOUT(prepared.size() + failed.size(), 1, 40000);
        if (message.isEmpty()) {
            QVERIFY2(prepared.size() == 1, qPrintable(failed.value(0).value(0).toString()));
            QCOMPARE(installer.preparedRoot(), staging() + QStringLiteral("/new/") + kPackageFolder);
            QVERIFY(QFileInfo(installer.preparedRoot() + QLatin1Char('/') + studioExecutableName()).isExecutable());
            QVERIFY(QFileInfo(installer.preparedRoot() + QStringLiteral("/VanteloRuntime")).isExecutable());
            QVERIFY(QFileInfo(installer.preparedRoot() + QStringLiteral("/docs")).isDir());
            QVERIFY(!QFileInfo::exists(archive));
        } else {
            QCOMPARE(prepared.size(), 0);
            const QString reported = failed.at(0).at(0).toString();
            QVERIFY2(reported.startsWith(message) && (message.endsWith(QLatin1Char(' ')) || reported == message),
                     qPrintable(reported));
            QCOMPARE(installer.preparedRoot(), QString());
            // The owner gives up with discard; until then the archive stays.
            QVERIFY(QFileInfo::exists(archive));
        }
    }

    // The new Studio is given a while to answer; one that hangs is stopped and not installed,
    // and discarding the update meanwhile stops it without a word.
    void hangingNewStudioIsNotInstalled()
    {
        const QString package = staging() + QStringLiteral("/new/") + kPackageFolder;
        Tree entries = packageEntries(QString());
        entries.insert(studioExecutableName(), "#!/bin/sh\nexec sleep 30\n");
        entries.remove(QStringLiteral("docs/"));
        FakeUnpacker *fake = nullptr;
        UpdateInstaller installer;
        installer.setUnpackerFactory([&](QObject *parent) { return fake = new FakeUnpacker(parent); });
        QSignalSpy prepared(&installer, &UpdateInstaller::prepared);
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        installer.unpack(staging() + QStringLiteral("/p.zip"));
        QVERIFY(vtltest::writeTree(package, entries));
        fake->finish(0);
        QTest::qWait(300);
        installer.discard();
        QTest::qWait(300);
        QCOMPARE(prepared.size() + failed.size(), 0);
        QVERIFY(!QFileInfo::exists(staging()));
    }

    void brokenArchiveReportsTheToolsWords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not an archive") << QByteArray("PK\x03\x04 this is no zip at all");
        QTest::newRow("missing") << QByteArray();
    }

    void brokenArchiveReportsTheToolsWords()
    {
        QFETCH(QByteArray, bytes);
        const QString archive = staging() + QStringLiteral("/broken.zip");
        QVERIFY(QDir().mkpath(staging()));
        if (!bytes.isEmpty())
            QVERIFY(vtltest::writeBytes(archive, bytes));
        // Stale content of an earlier unpack is gone before the tool runs.
        QVERIFY(vtltest::writeTree(staging(), {{QStringLiteral("new/stale/VanteloStudio"), "old"}}));
        UpdateInstaller installer;
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        installer.unpack(archive);
        QVERIFY(failed.wait(20000));
        const QString message = failed.at(0).at(0).toString();
        QVERIFY2(message.startsWith(QStringLiteral("解压安装包失败: ")) && message.size() > 10, qPrintable(message));
        QVERIFY(!QFileInfo::exists(staging() + QStringLiteral("/new/stale")));
    }

    // An unpack stopped by abortUnpack, discard, a new unpack or the installer's end is
    // killed, and whatever it reports afterwards is ignored.
    void abortedUnpacksStaySilent()
    {
        QList<FakeUnpacker *> made;
        UpdateInstaller installer;
        installer.setUnpackerFactory([&made](QObject *parent) {
            made.append(new FakeUnpacker(parent));
            return made.constLast();
        });
        QSignalSpy prepared(&installer, &UpdateInstaller::prepared);
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        QVERIFY(vtltest::writeTree(staging(), {{QStringLiteral("new/") + kPackageFolder + QStringLiteral("/runtime-files.txt"), "x"},
                                               {QStringLiteral("new/") + kPackageFolder + QStringLiteral("/package-files.txt"), "x"},
                                               {QStringLiteral("new/") + kPackageFolder + QLatin1Char('/') + studioExecutableName(), "x"}}));

        installer.unpack(QStringLiteral("/tmp/a.zip"));
        QCOMPARE(made.size(), 1);
        QVERIFY(made.at(0)->started);
        QCOMPARE(made.at(0)->folder, staging() + QStringLiteral("/new"));
        QPointer<FakeUnpacker> first = made.at(0);
        installer.abortUnpack();
        QVERIFY(first.isNull() || first->killed);
        if (first)
            first->finish(0);
        QCoreApplication::processEvents();

        installer.unpack(QStringLiteral("/tmp/b.zip"));
        QPointer<FakeUnpacker> second = made.at(1);
        installer.unpack(QStringLiteral("/tmp/c.zip")); // the second is stopped by the third
        QVERIFY(second.isNull() || second->killed);
        if (second)
            second->finish(1, false, "late words");
        QPointer<FakeUnpacker> third = made.at(2);
        installer.discard();
        QVERIFY(third.isNull() || third->killed);
        if (third)
            third->failToStart();
        QCoreApplication::processEvents();
        QCOMPARE(prepared.size(), 0);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(installer.preparedRoot(), QString());
    }

    void unpackerReports_data()
    {
        QTest::addColumn<int>("how"); // 0 start failure, 1 exit code, 2 crash
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("message");
        QTest::newRow("cannot start") << 0 << QByteArray() << "无法启动解压程序 /nowhere/bsdtar";
        QTest::newRow("exit code") << 1 << QByteArray("  bad header\n") << "解压安装包失败: bad header";
        QTest::newRow("crash") << 2 << QByteArray("  bad header\n") << "解压安装包失败: bad header";
        // A broken archive can make the tool complain about every entry.
        QByteArray many;
        for (int i = 0; many.size() < 1100 * 1024; ++i)
            many += "bsdtar: entry " + QByteArray::number(i) + ": Damaged archive\n";
        QString shown = QStringLiteral("解压安装包失败: ");
        for (int i = 0; i < 12; ++i)
            shown += QStringLiteral("bsdtar: entry %1: Damaged archive%2").arg(i).arg(i < 11 ? QStringLiteral("\n") : QString());
        QTest::newRow("a megabyte of complaints") << 1 << many << shown + QStringLiteral(" …");
        QTest::newRow("one endless line")
            << 1 << QByteArray(200 * 1024, 'x') << QStringLiteral("解压安装包失败: ") + QString(1200, u'x') + QStringLiteral(" …");
    }

    void unpackerReports()
    {
        QFETCH(int, how);
        QFETCH(QByteArray, output);
        QFETCH(QString, message);
        FakeUnpacker *fake = nullptr;
        UpdateInstaller installer;
        installer.setUnpackerFactory([&fake](QObject *parent) { return fake = new FakeUnpacker(parent); });
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        installer.unpack(staging() + QStringLiteral("/p.zip"));
        if (how == 0)
            fake->failToStart();
        else
            fake->finish(how == 1 ? 1 : 0, how == 2, output);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), message);
    }

    void installerEndKillsItsUnpack()
    {
        bool killed = false;
        {
            UpdateInstaller installer;
            installer.setUnpackerFactory([&killed](QObject *parent) {
                auto *made = new FakeUnpacker(parent);
                made->killedOut = &killed;
                return made;
            });
            installer.unpack(staging() + QStringLiteral("/p.zip"));
            QVERIFY(!killed);
        }
        QVERIFY(killed);
    }

    // Notices of the last swap, each shown once.
    void notices_data()
    {
        QTest::addColumn<Tree>("stagingBefore");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stagingKept");
        QTest::newRow("byte-order mark dropped")
            << Tree{{"update-failed.txt", "\xEF\xBB\xBFswap failed: access denied\r\n"}}
            << "update-failed.txt" << "swap failed: access denied" << false;
        QTest::newRow("empty failure with the new folder")
            << Tree{{"update-failed.txt", "\xEF\xBB\xBF\r\n"}, {"new/pkg/x", "x"}}
            << "update-failed.txt" << "无法替换旧版本" << true;
        QTest::newRow("empty failure without the new folder")
            << Tree{{"update-failed.txt", ""}} << "update-failed.txt" << "" << false;
        QTest::newRow("failure beside a backup")
            << Tree{{"update-failed.txt", "why"}, {"old-20240101-000000-000/a", "a"}}
            << "update-failed.txt" << "why" << true;
        QTest::newRow("restore notice")
            << Tree{{"restore-notice.txt", "Some user files could not be restored\nx: y\n"},
                                         {swapScriptFileName(), "s"},
                                         {"new/", ""}}
            << "restore-notice.txt" << "Some user files could not be restored\nx: y" << false;
        QTest::newRow("restore notice beside a failure notice")
            << Tree{{"restore-notice.txt", "kept"}, {"update-failed.txt", "also"}}
            << "restore-notice.txt" << "kept" << true;
        QTest::newRow("no notice") << Tree{{"new/", ""}} << "restore-notice.txt" << "" << true;
    }

    void notices()
    {
        QFETCH(Tree, stagingBefore);
        QFETCH(QString, notice);
        QFETCH(QString, text);
        QFETCH(bool, stagingKept);
        QVERIFY(vtltest::writeTree(staging(), stagingBefore));
        const QString shown = notice == QLatin1String("update-failed.txt") ? readUpdateFailure(staging())
                                                                           : readRestoreNotice();
        QCOMPARE(shown, text);
        QCOMPARE(QFileInfo::exists(staging()), stagingKept);
        QVERIFY(!QFileInfo::exists(staging() + QLatin1Char('/') + notice));
        // Once only.
        QCOMPARE(takeStagingNotice(staging(), notice, QStringLiteral("fallback")), QString());
        QCOMPARE(takeStagingNotice(QString(), notice, QStringLiteral("fallback")), QString());
    }

    // A prepared update that could not be installed is told at the next start; the folder
    // with the unused package goes then.
    void recordedFailureIsShownAtTheNextStart()
    {
        QVERIFY(vtltest::writeTree(staging(), {{QStringLiteral("new/pkg/VanteloStudio"), "x"}}));
        UpdateInstaller installer;
        QVERIFY(installer.recordFailure(QStringLiteral("无法启动更新程序: no shell")));
        QCOMPARE(readUpdateFailure(staging()), QStringLiteral("无法启动更新程序: no shell"));
        QVERIFY(!QFileInfo::exists(staging()));
    }

    void swapWithoutAPreparedPackageStartsNothing()
    {
        UpdateInstaller installer;
        QString message;
        QVERIFY(!installer.launchSwap(true, &message));
        QCOMPARE(message, QStringLiteral("没有准备好的新版本"));
        QVERIFY(!QFileInfo::exists(staging() + QLatin1Char('/') + swapScriptFileName()));
        QCOMPARE(installer.swapProcessId(), 0);
        QVERIFY(!installer.launchSwap(false)); // without a message pointer too
    }

    // One update at a time per installation: while one holds it (from the check that it can
    // install on), another is told so at every step, and nothing it does removes the first
    // one's files; once the first is discarded, the other may go ahead.
    void oneUpdateAtATime_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("can install") << "canInstall";
        QTest::newRow("unpack") << "unpack";
        QTest::newRow("discard") << "discard";
        QTest::newRow("notice at start") << "notice";
    }

    void oneUpdateAtATime()
    {
        QFETCH(QString, step);
        const QString inProgress = QStringLiteral("另一个更新正在进行，请等它完成后再试");
        auto first = std::make_unique<UpdateInstaller>();
        QString message;
        QVERIFY2(first->canInstall(&message), qPrintable(message));
        // What the first one downloaded and unpacked so far.
        const Tree prepared{{QStringLiteral("new/Vantelo-Studio-0.11.0/VanteloStudio"), "#!/bin/sh\n"},
                            {QStringLiteral("Vantelo-Studio-0.11.0") + platformAssetSuffix() + QStringLiteral(".part"),
                             "half"}};
        Tree before = prepared;
        if (step == "notice")
            before.insert(QStringLiteral("update-failed.txt"), "an earlier one");
        QVERIFY(vtltest::writeTree(staging(), before));

        UpdateInstaller second;
        FakeUnpacker *fake = nullptr;
        second.setUnpackerFactory([&fake](QObject *parent) { return fake = new FakeUnpacker(parent); });
        QSignalSpy failed(&second, &UpdateInstaller::failed);
        message.clear();
        if (step == "canInstall") {
            QVERIFY(!second.canInstall(&message));
        } else if (step == "unpack") {
            second.unpack(staging() + QStringLiteral("/p.zip"));
            QVERIFY(!fake);
            QCOMPARE(failed.size(), 1);
            message = failed.at(0).at(0).toString();
        } else if (step == "discard") {
            second.discard();
        } else {
            QCOMPARE(readUpdateFailure(staging()), QStringLiteral("an earlier one"));
            before.remove(QStringLiteral("update-failed.txt"));
        }
        if (step == "canInstall" || step == "unpack")
            QCOMPARE(message, inProgress);
        QCOMPARE(vtltest::readTree(staging()), before);

        // The first one ends: the second may go ahead.
        first->discard();
        first.reset();
        QVERIFY(!QFileInfo::exists(staging()));
        QVERIFY2(second.canInstall(&message), qPrintable(message));
    }

    // The same between processes (two --update runs, two Studio windows of one installation).
    void anotherProcessIsToldToo()
    {
        UpdateInstaller first;
        QString message;
        QVERIFY2(first.canInstall(&message), qPrintable(message));
        const Tree prepared{{QStringLiteral("new/Vantelo-Studio-0.11.0/VanteloStudio"), "#!/bin/sh\n"}};
        QVERIFY(vtltest::writeTree(staging(), prepared));
        const vtltest::ChildResult child = vtltest::runInChildWithin(
            30000, [] {},
            [](QString *said) {
                UpdateInstaller second;
                const bool refused = !second.canInstall(said);
                second.discard();
                return refused;
            });
        QVERIFY2(child.ok, qPrintable(child.message));
        QCOMPARE(child.message, QStringLiteral("另一个更新正在进行，请等它完成后再试"));
        QCOMPARE(vtltest::readTree(staging()), prepared);
    }

    // The Studio that started a swap may end before its script takes the staging folder over:
    // while that script runs, no other update clears what it is about to put in place.
    void aStartedSwapKeepsItsFiles()
    {
        const Tree before{{QStringLiteral("new/Vantelo-Studio-0.11.0/VanteloStudio"), "#!/bin/sh\n"},
                          {swapScriptFileName(), "sleep 60\n"}};
        QVERIFY(vtltest::writeTree(staging(), before));
        QProcess script;
        script.start(QStringLiteral("/bin/sh"), {staging() + QLatin1Char('/') + swapScriptFileName(),
                                                 QStringLiteral("-Staging"), staging()});
        QVERIFY(script.waitForStarted(10000));
        const auto stop = qScopeGuard([&script] {
            script.kill();
            script.waitForFinished(5000);
        });
        UpdateInstaller installer;
        QString message;
        QVERIFY(!installer.canInstall(&message));
        QCOMPARE(message, QStringLiteral("另一个更新正在进行，请等它完成后再试"));
        installer.discard();
        QCOMPARE(vtltest::readTree(staging()), before);
    }

    // A package is unpacked without the owners and special modes it names, and one holding
    // anything but files, folders and links is refused with nothing of it left. As root, the
    // tool's default would be to keep them all.
    void unpackTakesOnlyPlainEntries_data()
    {
        QTest::addColumn<QString>("format");  // zip or tar
        QTest::addColumn<QString>("special"); // the entry below the package folder
        QTest::addColumn<int>("mode");        // st_mode as the archive gives it
        QTest::addColumn<QString>("message"); // empty: prepared
        const QString refused = QStringLiteral("安装包里有文件、文件夹和链接以外的条目，没有安装: %1/").arg(kPackageFolder);
        QTest::newRow("set-user-ID Studio, other owner") << "zip" << "VanteloStudio" << 0104755 << QString();
        QTest::newRow("set-group-ID program") << "tar" << "VanteloRuntime" << 0102755 << QString();
        QTest::newRow("writable by all") << "zip" << "docs/readme.txt" << 0100666 << QString();
        QTest::newRow("sticky folder writable by all") << "tar" << "shared/" << 041777 << QString();
        QTest::newRow("character device in a ZIP") << "zip" << "dev" << 020666 << refused + "dev";
        QTest::newRow("character device") << "tar" << "dev" << 020666 << refused + "dev";
        QTest::newRow("block device") << "tar" << "disk" << 060660 << refused + "disk";
        QTest::newRow("FIFO") << "tar" << "pipe" << 010644 << refused + "pipe";
    }

    void unpackTakesOnlyPlainEntries()
    {
        QFETCH(QString, format);
        QFETCH(QString, special);
        QFETCH(int, mode);
        QFETCH(QString, message);
        if (::geteuid() != 0)
            QSKIP("owners, devices and special modes are restored only for root");
        QVERIFY(QFileInfo(TarUnpacker::tarProgram()).isExecutable());
        const QString archive = staging() + QStringLiteral("/Vantelo-Studio-0.11.0") + platformAssetSuffix();
        QVERIFY(QDir().mkpath(staging()));
        // Owner 4242 on every entry; the special one with its mode.
        const QString script = QStringLiteral(R"py(
import io, struct, sys, tarfile, zipfile
path, form, special, mode = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
top = 'Vantelo-Studio-0.11.0/'
entries = [(top, 0o40755, b''), (top + 'VanteloStudio', 0o100755, b'#!/bin/sh\nexit 0\n'),
           (top + 'VanteloRuntime', 0o100755, b'#!/bin/sh\nexit 0\n'),
           (top + 'runtime-files.txt', 0o100644, b'VanteloRuntime\n'),
           (top + 'package-files.txt', 0o100644, b'VanteloStudio\nVanteloRuntime\n'),
           (top + 'docs/', 0o40755, b''), (top + 'docs/readme.txt', 0o100644, b'read me\n')]
entries = [(n, mode if n == top + special else m, b) for n, m, b in entries]
if top + special not in [n for n, _, _ in entries]:
    entries.append((top + special, mode, b''))
if form == 'zip':
    with zipfile.ZipFile(path, 'w') as z:
        for name, m, body in entries:
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = m << 16
            info.extra = b'ux' + struct.pack('<HBBIBI', 11, 1, 4, 4242, 4, 4242)
            z.writestr(info, body)
else:
    kinds = {0o10: tarfile.REGTYPE, 0o04: tarfile.DIRTYPE, 0o02: tarfile.CHRTYPE, 0o06: tarfile.BLKTYPE,
             0o01: tarfile.FIFOTYPE}
    with tarfile.open(path, 'w') as t:
        for name, m, body in entries:
            info = tarfile.TarInfo(name.rstrip('/'))
            info.type = kinds[m >> 12]
            info.mode = m & 0o7777
            info.uid = info.gid = 4242
            info.devmajor, info.devminor = 1, 3
            info.size = len(body) if info.type == tarfile.REGTYPE else 0
            t.addfile(info, io.BytesIO(body) if info.type == tarfile.REGTYPE else None)
)py");
        QCOMPARE(QProcess::execute(vtltest::pythonProgram(),
                                   {QStringLiteral("-c"), script, archive, format, special, QString::number(mode)}),
                 0);

        UpdateInstaller installer;
        QSignalSpy prepared(&installer, &UpdateInstaller::prepared);
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        installer.unpack(archive);
        QTRY_COMPARE_WITH_TIMEOUT(prepared.size() + failed.size(), 1, 40000);
        if (!message.isEmpty()) {
            QCOMPARE(failed.value(0).value(0).toString(), message);
            QVERIFY(!QFileInfo::exists(staging() + QStringLiteral("/new")));
            return;
        }
        QVERIFY2(prepared.size() == 1, qPrintable(failed.value(0).value(0).toString()));
        QDirIterator it(staging() + QStringLiteral("/new"), QDir::AllEntries | QDir::Hidden | QDir::System
                                                                | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        int seen = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat info;
            QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
            QVERIFY2(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode), qPrintable(path));
            QVERIFY2((info.st_mode & (S_ISUID | S_ISGID | S_ISVTX | S_IWOTH)) == 0, qPrintable(path));
            QCOMPARE(info.st_uid, ::geteuid());
            ++seen;
        }
        QVERIFY(seen >= 7);
    }

    // What can stand at the update lock's path besides the lock of an update that runs. A lock
    // this machine can prove stale (written here, its process gone) is taken over; anything
    // else is named as what it is, with its path and what to do, instead of an update in
    // progress on every attempt for ever. Nothing there is followed, nor read where a read
    // could block (the start-up's notice looks there too), and it stays as it was, with what
    // the staging folder holds.
    void tellsWhatStandsAtTheUpdateLock_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message"); // "@l" the lock's path; empty: the lock is taken
        const QString deleteIt = QStringLiteral("。如果没有 Studio 在更新，请删除这个文件后再试");
        QTest::newRow("a lock of an ended process of this machine") << "stale" << "";
        QTest::newRow("an empty file") << "empty"
                                       << "更新锁 @l 是空的或无法读取，无法判断是否有更新正在进行" + deleteIt;
        QTest::newRow("a file that holds no lock")
            << "no lock" << "更新锁 @l 是空的或无法读取，无法判断是否有更新正在进行" + deleteIt;
        QTest::newRow("a file too large for a lock")
            << "large" << "更新锁 @l 是空的或无法读取，无法判断是否有更新正在进行" + deleteIt;
        QTest::newRow("a lock written on another computer")
            << "elsewhere"
            << "更新锁 @l 由另一台计算机（panel-pc-7）上的更新持有。如果那台计算机上没有在更新，请删除这个文件后再试";
        QTest::newRow("a folder") << "folder" << "更新锁的位置上是一个文件夹: @l。移走或删除它后再试";
        QTest::newRow("a link to a stale lock") << "link" << "更新锁的位置上是一个链接: @l。删除这个链接后再试";
        QTest::newRow("a link to nothing") << "dangling" << "更新锁的位置上是一个链接: @l。删除这个链接后再试";
        QTest::newRow("a FIFO") << "fifo" << "更新锁的位置上是一个既不是文件也不是文件夹的条目: @l。删除它后再试";
        // Its owner has created it and not yet written it: that update runs.
        QTest::newRow("an empty lock its owner holds") << "held empty" << "另一个更新正在进行，请等它完成后再试";
    }

    void tellsWhatStandsAtTheUpdateLock()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        const QString lock = staging() + QStringLiteral(".lock");
        const QByteArray here = QByteArray::number(99999999) + "\nVanteloStudio\n"
            + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n';
        const QString elsewhere = m_dir.path() + QStringLiteral("/elsewhere.lock");
        int heldFd = -1;
        const auto release = qScopeGuard([&] {
            if (heldFd >= 0)
                ::close(heldFd);
            QFile::remove(elsewhere);
        });
        if (what == "stale")
            QVERIFY(vtltest::writeBytes(lock, here));
        if (what == "empty" || what == "held empty")
            QVERIFY(vtltest::writeBytes(lock, QByteArray()));
        if (what == "no lock")
            QVERIFY(vtltest::writeBytes(lock, "not a lock\n"));
        if (what == "large")
            QVERIFY(vtltest::writeBytes(lock, "4242\nVanteloStudio\n" + QByteArray(64 * 1024, 'h') + '\n'));
        if (what == "elsewhere")
            QVERIFY(vtltest::writeBytes(lock, "4242\nVanteloStudio\npanel-pc-7\n0123456789abcdef0123456789abcdef\n"));
        if (what == "folder")
            QVERIFY(QDir().mkpath(lock + QStringLiteral("/inside")));
        if (what == "link") {
            QVERIFY(vtltest::writeBytes(elsewhere, here));
            QVERIFY(QFile::link(elsewhere, lock));
        }
        if (what == "dangling")
            QVERIFY(QFile::link(elsewhere, lock));
        if (what == "fifo")
            QVERIFY(vtltest::makeNode(QStringLiteral("fifo"), lock));
        if (what == "held empty") {
            heldFd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(heldFd >= 0 && ::flock(heldFd, LOCK_EX | LOCK_NB) == 0);
        }
        const Tree before{{QStringLiteral("new/Vantelo-Studio-0.11.0/VanteloStudio"), "#!/bin/sh\n"},
                          {QStringLiteral("update-failed.txt"), "an earlier one"}};
        QVERIFY(vtltest::writeTree(staging(), before));
        const QString node = vtltest::nodeOf(lock);
        const QByteArray content = what == "fifo" ? QByteArray() : vtltest::readBytes(lock);

        // In a child: a read that blocks ends there, with a time limit.
        const QString staged = staging();
        const vtltest::ChildResult child = vtltest::runInChildWithin(30000, [] {}, [staged](QString *said) {
            const QString notice = readUpdateFailure(staged);
            UpdateInstaller installer;
            QString refusal;
            const bool taken = installer.canInstall(&refusal);
            installer.discard();
            *said = notice + QLatin1Char('|') + refusal;
            return taken;
        });
        QVERIFY2(!child.timedOut, "the look at the lock did not return");
        QVERIFY2(child.ok == message.isEmpty(), qPrintable(child.message));
        QCOMPARE(child.message, QStringLiteral("an earlier one|")
                                    + QString(message).replace(QStringLiteral("@l"), QDir::toNativeSeparators(lock)));
        if (message.isEmpty()) {
            QVERIFY(!QFileInfo::exists(lock));
            QVERIFY(!QFileInfo::exists(staging()));
            return;
        }
        QCOMPARE(vtltest::nodeOf(lock), node);
        if (what != "fifo")
            QCOMPARE(vtltest::readBytes(lock), content);
        Tree left = before;
        left.remove(QStringLiteral("update-failed.txt"));
        QCOMPARE(vtltest::readTree(staging()), left);
    }

    // A lock file that no process holds is no update at work, whatever process id it names:
    // one that is gone, a Studio window that is not updating, or the checking process itself
    // (the first process of a container, started again under the id a killed update had).
    // Such a lock is taken over where it can be removed, and named with what to do where it
    // cannot (another user's, in a shared folder); one its owner holds stays "in progress".
    void aLockNobodyHoldsIsNoUpdateAtWork_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message"); // "@l" the lock's path; empty: the lock is taken
        QTest::newRow("another user's lock of an ended process, in a folder this user may not remove it from")
            << "another user's"
            << "更新锁 @l 是一个不再运行的更新留下的，但无法删除它。请让这个文件的所有者或管理员删除它后再试";
        QTest::newRow("a lock naming a running Studio that is not updating") << "idle studio" << "";
        QTest::newRow("a lock naming the checking process's own id") << "own id" << "";
        QTest::newRow("a lock its owner holds, naming a process gone") << "held" << "另一个更新正在进行，请等它完成后再试";
    }

    void aLockNobodyHoldsIsNoUpdateAtWork()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        const QString lock = staging() + QStringLiteral(".lock");
        const auto lockNaming = [](qint64 pid, const QString &program) -> QByteArray {
            return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8()
                + '\n' + QSysInfo::machineUniqueId() + '\n';
        };
        const QString folder = parentFolder();
        const QString tempFolder = m_dir.path();
        int heldFd = -1;
        QProcess studio;
        const auto restore = qScopeGuard([&] {
            if (heldFd >= 0)
                ::close(heldFd);
            studio.kill();
            studio.waitForFinished(5000);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::setPermissions(tempFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        const bool asRoot = ::geteuid() == 0;
        if (what == "another user's") {
            QVERIFY(vtltest::writeBytes(lock, lockNaming(99999999, QStringLiteral("VanteloStudio"))));
            // Root removes anything: the check runs as another user, beside a lock it may read
            // but not remove, in a folder all may write to (sticky, as shared folders are).
            // Run as that user, a folder it may not write to refuses the removal as well.
            QVERIFY(::chmod(QFile::encodeName(tempFolder).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), asRoot ? 01777 : 0555) == 0);
        }
        if (what == "idle studio") {
            // A program of the Studio's name that runs and holds no lock.
            const QString program = tempFolder + QStringLiteral("/idle/VanteloStudio");
            QVERIFY(QDir().mkpath(QFileInfo(program).absolutePath()));
            QFile::remove(program);
            QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
            studio.start(program, {QStringLiteral("60")});
            QVERIFY(studio.waitForStarted(10000));
            QVERIFY(vtltest::writeBytes(lock, lockNaming(studio.processId(), QStringLiteral("VanteloStudio"))));
        }
        if (what == "held") {
            QVERIFY(vtltest::writeBytes(lock, lockNaming(99999999, QStringLiteral("VanteloStudio"))));
            heldFd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(heldFd >= 0 && ::flock(heldFd, LOCK_EX | LOCK_NB) == 0);
        }
        const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
        const vtltest::ChildResult child = vtltest::runInChildWithin(
            30000,
            [&] {
                if (what == "another user's" && asRoot && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                    _exit(4);
                // The lock a killed update of this process's id left.
                if (what == "own id" && !vtltest::writeBytes(lock, lockNaming(::getpid(), program)))
                    _exit(5);
            },
            [](QString *said) {
                UpdateInstaller installer;
                const bool taken = installer.canInstall(said);
                installer.discard();
                return taken;
            });
        QVERIFY2(!child.timedOut, "the look at the lock did not return");
        QCOMPARE(child.message, QString(message).replace(QStringLiteral("@l"), QDir::toNativeSeparators(lock)));
        QCOMPARE(child.ok, message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(!QFileInfo::exists(lock));
            QVERIFY(!QFileInfo::exists(staging()));
        } else {
            QCOMPARE(vtltest::readBytes(lock), lockNaming(99999999, QStringLiteral("VanteloStudio")));
        }
    }

    // A file system that refuses flock (an NFS mount whose lock service does not run, one
    // without such locks): an update holds its lock by its process having it open instead.
    // It goes on; another window of the same Studio and another Studio are told that an
    // update is in progress while it holds it; the lock goes with it; and a lock whose process
    // no longer has it open (this very process's id, as a container's first process has
    // again) is taken over.
    void updatesWhereTheFileSystemRefusesFlock_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::newRow("no lock service (ENOLCK)") << ENOLCK;
        QTest::newRow("no such locks (EOPNOTSUPP)") << EOPNOTSUPP;
        QTest::newRow("not for this file (EINVAL)") << EINVAL;
    }

    void updatesWhereTheFileSystemRefusesFlock()
    {
        QFETCH(int, refusal);
        g_lockRefusal = refusal;
        overrideFileLockCall(refusingFlock);
        const auto restore = qScopeGuard([] { overrideFileLockCall(nullptr); });
        const QString lock = staging() + QStringLiteral(".lock");
        const QString inProgress = QStringLiteral("另一个更新正在进行，请等它完成后再试");
        QString message;
        {
            UpdateInstaller first;
            QVERIFY2(first.canInstall(&message), qPrintable(message));
            QVERIFY(QFileInfo(lock).isFile());
            UpdateInstaller window;
            QVERIFY(!window.canInstall(&message));
            QCOMPARE(message, inProgress);
            const vtltest::ChildResult studio = vtltest::runInChildWithin(30000, [] {}, [](QString *said) {
                UpdateInstaller installer;
                const bool taken = installer.canInstall(said);
                installer.discard();
                return taken;
            });
            QVERIFY(!studio.ok);
            QCOMPARE(studio.message, inProgress);
            first.discard();
        }
        QVERIFY(!QFileInfo::exists(lock));

        const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
        QVERIFY(vtltest::writeBytes(lock, QByteArray::number(::getpid()) + '\n' + program.toUtf8() + '\n'
                                              + QSysInfo::machineHostName().toUtf8() + '\n'
                                              + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n'));
        UpdateInstaller again;
        QVERIFY2(again.canInstall(&message), qPrintable(message));
        again.discard();
        QVERIFY(!QFileInfo::exists(lock));
    }

    // A disk with no room left is named as full, not as a folder without the right to write.
    void namesAFullDisk()
    {
        vtltest::SmallFileSystem small;
        if (!small.isMounted())
            QSKIP("mounting a small file system needs root");
        const QString installation = small.filePath(QStringLiteral("Vantelo Studio"));
        QVERIFY(vtltest::writeTree(installation, {{studioExecutableName(), "#!/bin/sh\n"},
                                                  {QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
                                                  {QStringLiteral("package-files.txt"), "VanteloStudio\n"}}));
        overrideInstallRoot(installation);
        QVERIFY(small.fill());
        UpdateInstaller installer;
        QString message;
        QVERIFY(!installer.canInstall(&message));
        QCOMPARE(message, QStringLiteral("磁盘空间不足，无法写入 %1").arg(QDir::toNativeSeparators(small.path())));
        QCOMPARE(vtltest::entriesIn(small.path()), (QStringList{QStringLiteral(".filler"), QStringLiteral("Vantelo Studio")}));
    }

    // An installation in a folder whose name is not valid UTF-8 is found under no text: the
    // update says so, naming the text and that folder, rather than taking it for a build folder.
    void installationNamedWithOtherBytes()
    {
        const QByteArray raw = QFile::encodeName(m_dir.path()) + "/Vantelo\xff";
        const auto removeRaw = qScopeGuard([raw] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(raw.toStdString()), ignored);
        });
        for (const char *name : {"VanteloStudio", "runtime-files.txt", "package-files.txt"}) {
            std::filesystem::create_directories(std::filesystem::path(raw.toStdString()));
            FILE *file = std::fopen(QByteArray(raw + '/' + name).constData(), "wb");
            QVERIFY(file);
            std::fputs("x\n", file);
            std::fclose(file);
        }
        const QString named = QFile::decodeName(raw);
        overrideInstallRoot(named);
        UpdateInstaller installer;
        QString message;
        QVERIFY(!installer.canInstall(&message));
        QCOMPARE(message, QStringLiteral("路径 %1 无法按原样使用：同一文件夹中的另一个名称 %2 读起来与它相同（不是有效 UTF-8），"
                                         "无法确定指的是哪一个")
                              .arg(QDir::toNativeSeparators(named),
                                   QDir::toNativeSeparators(m_dir.path() + QStringLiteral("/Vantelo\\xff"))));
        QCOMPARE(installRoot(), QString());
        QCOMPARE(stagingDirectory(), QString());
    }
};

QTEST_GUILESS_MAIN(TestUpdateInstaller)
#include "tst_updateinstaller.moc"
