// The update installer on temporary installations: whether one can be updated, the staging
// folder and its leftovers, unpacking with the system's bsdtar (and a double for kill and
// abort), the notices a swap leaves, and a swap asked for without a prepared package.
#include "services/update/releaseinfo.h"
#include "services/update/swapscript.h"
#include "services/update/updateinstaller.h"
#include "updatefixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;
using vtltest::FakeUnpacker;

using Tree = QMap<QString, QByteArray>;

namespace {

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
                                            {QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"}}));
        overrideInstallRoot(root());
    }

    void cleanupTestCase() { overrideInstallRoot(QString()); }

    void installationAndStagingFolders()
    {
        QCOMPARE(installRoot(), root());
        QCOMPARE(stagingDirectory(), staging());
        QVERIFY(QFile::remove(root() + QStringLiteral("/runtime-files.txt")));
        QCOMPARE(installRoot(), QString());
        QCOMPARE(stagingDirectory(), QString());
    }

    // Without "runtime-files.txt" there is nothing to update, and the staging folder is not
    // touched, whatever it holds.
    void notAnInstallationCannotBeUpdated()
    {
        QVERIFY(vtltest::writeTree(staging(), {{QStringLiteral("new/x"), "x"}}));
        QVERIFY(QFile::remove(root() + QStringLiteral("/runtime-files.txt")));
        UpdateInstaller installer;
        QString message;
        QVERIFY(!installer.canInstall(&message));
        QCOMPARE(message, QStringLiteral("当前运行的不是安装包中的 Studio（例如从构建目录运行）"));
        QVERIFY(QFile::exists(staging() + QStringLiteral("/new/x")));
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

    // Unpacking with the system's bsdtar.
    void unpackWithBsdtar_data()
    {
        QTest::addColumn<Tree>("entries");
        QTest::addColumn<QString>("message");
        QTest::newRow("package folder") << packageEntries() << QString();
        QTest::newRow("files at the top") << packageEntries(QString()) << "安装包里没有找到 Vantelo Studio";
        QTest::newRow("folder without runtime list")
            << Tree{{kPackageFolder + QLatin1Char('/') + studioExecutableName(), "#!/bin/sh\n"}}
            << "安装包里没有找到 Vantelo Studio";
    }

    void unpackWithBsdtar()
    {
        QFETCH(Tree, entries);
        QFETCH(QString, message);
        if (!QFileInfo(TarUnpacker::tarProgram()).isExecutable())
            QFAIL("bsdtar is not installed (scripts/setup.sh installs libarchive-tools)");
        const QString archive = staging() + QStringLiteral("/Vantelo-Studio-0.11.0") + platformAssetSuffix();
        QVERIFY(QDir().mkpath(staging()));
        QVERIFY(vtltest::makeZip(archive, entries));
        UpdateInstaller installer;
        QSignalSpy prepared(&installer, &UpdateInstaller::prepared);
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        installer.unpack(archive);
        QTRY_COMPARE_WITH_TIMEOUT(prepared.size() + failed.size(), 1, 20000);
        if (message.isEmpty()) {
            QCOMPARE(prepared.size(), 1);
            QCOMPARE(installer.preparedRoot(), staging() + QStringLiteral("/new/") + kPackageFolder);
            QVERIFY(QFileInfo(installer.preparedRoot() + QLatin1Char('/') + studioExecutableName()).isExecutable());
            QVERIFY(QFileInfo(installer.preparedRoot() + QStringLiteral("/docs")).isDir());
            QVERIFY(!QFileInfo::exists(archive));
        } else {
            QCOMPARE(failed.at(0).at(0).toString(), message);
            QCOMPARE(installer.preparedRoot(), QString());
            // The owner gives up with discard; until then the archive stays.
            QVERIFY(QFileInfo::exists(archive));
        }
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
        QTest::addColumn<QString>("message");
        QTest::newRow("cannot start") << 0 << "无法启动解压程序 /nowhere/bsdtar";
        QTest::newRow("exit code") << 1 << "解压安装包失败: bad header";
        QTest::newRow("crash") << 2 << "解压安装包失败: bad header";
    }

    void unpackerReports()
    {
        QFETCH(int, how);
        QFETCH(QString, message);
        FakeUnpacker *fake = nullptr;
        UpdateInstaller installer;
        installer.setUnpackerFactory([&fake](QObject *parent) { return fake = new FakeUnpacker(parent); });
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        installer.unpack(staging() + QStringLiteral("/p.zip"));
        if (how == 0)
            fake->failToStart();
        else
            fake->finish(how == 1 ? 1 : 0, how == 2, "  bad header\n");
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
};

QTEST_GUILESS_MAIN(TestUpdateInstaller)
#include "tst_updateinstaller.moc"
