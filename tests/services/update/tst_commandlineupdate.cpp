// The command-line update in this process, against a release feed on 127.0.0.1 and a
// temporary installation: what it prints, where, and its exit code, for each way it ends
// short of starting the swap (the Studio program's own test runs that road to its end).
#include "services/update/commandlineupdate.h"
#include "updatefixtures.h"
#include "common/programrun.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;
using vtltest::ReleaseServer;
using vtltest::Tree;

// Each row builds a fresh installation under "apps", points the update at a local feed, runs the
// update in this process, and compares the exit code, both output streams and what is left on
// disk.
class TestCommandLineUpdate : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString root() const { return m_dir.path() + QStringLiteral("/apps/Vantelo Studio"); }
    // The staging folder lies beside the installation, not in it, so removing "apps" clears both
    // between rows.
    QString staging() const { return m_dir.path() + QStringLiteral("/apps/.vantelo-update"); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // QSettings objects made without arguments find their file through these two names, so
        // they are set before the first one is used. The path set below keeps the test's settings
        // in the temporary folder.
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/config"));
        // A release the user skipped in the window does not matter here.
        QSettings().setValue(QStringLiteral("update/skippedVersion"), QStringLiteral("v0.11.0"));
    }

    void cleanupTestCase() { overrideInstallRoot(QString()); }

    void outcomes_data()
    {
        QTest::addColumn<QString>("tag");
        // Compared word for word in outcomes(); a word that is not known there leaves the set-up
        // as it is.
        QTest::addColumn<QString>("how"); // how the release or the installation is set up
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QString>("err"); // the start of the one line on standard error
        QTest::addColumn<bool>("stagingLeft");
        const QString downloading = QStringLiteral("downloading Vantelo-Studio-0.11.0") + platformAssetSuffix();
        QTest::newRow("up to date") << "v0.10.6" << "" << 0
                                    << QStringList{"Vantelo Studio 0.10.6 is up to date (latest v0.10.6)"} << ""
                                    << false;
        // Versions have to be compared number by number: as text, "0.9.1" would sort after
        // "0.10.6" and look newer. The tag is printed as served, here without a "v".
        QTest::newRow("older release") << "0.9.1" << "" << 0
                                       << QStringList{"Vantelo Studio 0.10.6 is up to date (latest 0.9.1)"} << ""
                                       << false;
        // Only the start is given, because the rest of the message comes from the network error
        // itself.
        QTest::newRow("feed down") << "" << "no server" << 1 << QStringList() << "网络错误: " << false;
        QTest::newRow("no package for this platform, skipped or not")
            << "v0.11.0" << "no package" << 1 << QStringList() << "v0.11.0 没有适用于本平台的安装包" << false;
        QTest::newRow("not an installation") << "v0.11.0" << "not installed" << 1 << QStringList()
                                             << "当前运行的不是安装包中的 Studio（例如从构建目录运行）" << false;
        // Ends after the "downloading" line: "checksum verified" must not be printed for a package
        // whose digest differs.
        QTest::newRow("digest mismatch") << "v0.11.0" << "bad digest" << 1 << QStringList{downloading}
                                         << "安装包校验失败：SHA-256 与发布的校验文件不一致" << false;
        QTest::newRow("no Studio in the package")
            << "v0.11.0" << "bad package" << 1 << QStringList{downloading, "checksum verified, unpacking"}
            << "安装包里没有找到 Vantelo Studio" << false;
        QTest::newRow("a new Studio that does not start")
            << "v0.11.0" << "broken studio" << 1 << QStringList{downloading, "checksum verified, unpacking"}
            << "新版本无法启动，没有安装: 退出代码 5" << false;
        // The only row in which the staging folder stays, since it holds an older backup that must
        // not be lost.
        QTest::newRow("swap script cannot be written")
            << "v0.11.0" << "blocked script" << 1 << QStringList{downloading, "checksum verified, unpacking"}
            << "无法写入 " << true;
    }

    void outcomes()
    {
        QFETCH(QString, tag);
        QFETCH(QString, how);
        QFETCH(int, exitCode);
        QFETCH(QStringList, out);
        QFETCH(QString, err);
        QFETCH(bool, stagingLeft);

        // Clears what the row before left, its staging folder included.
        QDir(m_dir.path() + QStringLiteral("/apps")).removeRecursively();
        QVERIFY(vtltest::writeTree(root(), {{studioExecutableName(), "#!/bin/sh\n"},
                                            {QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
                                            {QStringLiteral("package-files.txt"), "VanteloStudio\nVanteloRuntime\n"}}));
        overrideInstallRoot(root());
        // Held by pointer so that the row "no server" can shut it down in the middle of the
        // set-up.
        auto server = std::make_unique<ReleaseServer>();
        QVERIFY(server->start());
        if (!tag.isEmpty())
            server->serve(tag, how != QLatin1String("no package"));
        // Without this list the folder no longer counts as an installation.
        if (how == QLatin1String("not installed"))
            QVERIFY(QFile::remove(root() + QStringLiteral("/runtime-files.txt")));
        // 64 hex digits have the form of a SHA-256 digest, so the run fails on the comparison and
        // not on reading the file.
        if (how == QLatin1String("bad digest"))
            server->stub.route("/sum", vtltest::HttpStub::text(200, QByteArray(64, 'a') + "  " + server->assetName().toUtf8()));
        if (how == QLatin1String("broken studio")) {
            // This package is complete in its layout, so it gets through unpacking and fails only
            // when the new program is run; the 5 comes back in the expected message.
            QVERIFY(server->setPackage({{QStringLiteral("Vantelo-Studio-0.11.0/VanteloStudio"), "#!/bin/sh\nexit 5\n"},
                                        {QStringLiteral("Vantelo-Studio-0.11.0/runtime-files.txt"), "VanteloRuntime\n"},
                                        {QStringLiteral("Vantelo-Studio-0.11.0/package-files.txt"), "VanteloStudio\n"}}));
        }
        if (how == QLatin1String("bad package"))
            QVERIFY(server->setPackage({{QStringLiteral("loose.txt"), "no folder"}}));
        if (how == QLatin1String("blocked script")) {
            // A backup left from before keeps the staging folder, and a folder holds the
            // script's place.
            QVERIFY(vtltest::writeTree(staging(), {{QStringLiteral("old-20240101-000000-000/"), QByteArray()},
                                                   {QStringLiteral("swap.sh/x"), "x"}}));
        }
        // The address has to be taken while the server still exists; after the reset below, it
        // points to a port where the server no longer listens.
        qputenv("VTL_UPDATE_URL", server->feedUrl().toEncoded());
        if (how == QLatin1String("no server"))
            server.reset();

        vtltest::Console console;
        const int code = runCommandLineUpdate(console.out, console.err);
        // Unset before the comparisons, because a failing one returns from the function at once
        // and would leave the variable set for the next row.
        qunsetenv("VTL_UPDATE_URL");
        const QString printed = vtltest::Console::read(console.out);
        const QString errors = vtltest::Console::read(console.err);

        QCOMPARE(code, exitCode);
        QCOMPARE(printed, out.isEmpty() ? QString() : out.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        if (err.isEmpty()) {
            QCOMPARE(errors, QString());
        } else {
            QVERIFY2(errors.startsWith(err), qPrintable(errors));
            // Exactly one line feed: the reason is a single line, with nothing printed after it.
            QCOMPARE(errors.count(QLatin1Char('\n')), 1);
        }
        if (!stagingLeft) {
            QVERIFY(!QFileInfo::exists(staging()));
        } else {
            // Given up: the unpacked package is thrown away, the old backup stays.
            QVERIFY(!QFileInfo::exists(staging() + QStringLiteral("/new")));
            QVERIFY(QFileInfo::exists(staging() + QStringLiteral("/old-20240101-000000-000")));
        }
        // The installation is untouched.
        QVERIFY(QFileInfo::exists(root() + QLatin1Char('/') + studioExecutableName()));
    }

    // An installation the update must not touch: one that is its own staging folder (an
    // update would empty it, then work in the current folder), one whose path the swap
    // cannot take (it would print "installing" for a swap that quits at once). Refused
    // before the download, with the reason; the installation and the current folder stay.
    void refusesInstallationsItCannotUpdate_data()
    {
        QTest::addColumn<QString>("name"); // the installation's folder in "apps"
        QTest::addColumn<QString>("err");
        // "@i" stands for the installation's path, which is known only at run time. For this name
        // the staging folder apps/.vantelo-update and the installation are the same folder.
        QTest::newRow("named .vantelo-update")
            << ".vantelo-update"
            << "更新暂存目录 @i 就是安装目录 @i，或与它互相包含：更新会清空暂存目录，所以不会更新。请给安装目录换个名称或位置后重试";
        QTest::newRow("a line feed in its name")
            << "Vantelo\nStudio" << "路径 @i 含有换行符，更新程序无法处理这样的路径，所以不会更新";
    }

    void refusesInstallationsItCannotUpdate()
    {
        QFETCH(QString, name);
        QFETCH(QString, err);
        QDir(m_dir.path() + QStringLiteral("/apps")).removeRecursively();
        const QString installation = m_dir.path() + QStringLiteral("/apps/") + name;
        // The project file stands for the user's own data, which has to survive as well.
        const Tree files{{studioExecutableName(), "#!/bin/sh\n"},
                         {QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
                         {QStringLiteral("package-files.txt"), "VanteloStudio\nVanteloRuntime\n"},
                         {QStringLiteral("projects/boiler.orvp"), "{}"}};
        QVERIFY(vtltest::writeTree(installation, files));
        const QString current = m_dir.path() + QStringLiteral("/current");
        // "new" is also the name of the folder for the unpacked package inside staging, so an
        // update working in the current folder by mistake would hit this file.
        const Tree mine{{QStringLiteral("new/mine.txt"), "mine"}};
        QVERIFY(vtltest::writeTree(current, mine));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(current));
        overrideInstallRoot(installation);
        ReleaseServer server;
        QVERIFY(server.start());
        qputenv("VTL_UPDATE_URL", server.feedUrl().toEncoded());

        vtltest::Console console;
        const int code = runCommandLineUpdate(console.out, console.err);
        qunsetenv("VTL_UPDATE_URL");
        // Restored before the comparisons, so that a failing one does not leave later rows in this
        // folder.
        QVERIFY(QDir::setCurrent(before));
        const QString errors = vtltest::Console::read(console.err);

        QCOMPARE(code, 1);
        QCOMPARE(vtltest::Console::read(console.out), QString());
        // A line feed in the path is expected as the two characters \n, so the message still takes
        // one line.
        QCOMPARE(errors, err.replace(QStringLiteral("@i"), QDir::toNativeSeparators(installation)
                                                               .replace(QLatin1Char('\n'), QStringLiteral("\\n")))
                             + QLatin1Char('\n'));
        QCOMPARE(server.requestsOf("/pkg"), 0);
        // Whole trees are compared, names and contents, so a changed or missing file shows up as
        // well as an added one.
        QCOMPARE(vtltest::readTree(installation), files);
        QCOMPARE(vtltest::readTree(current), mine);
    }
};

QTEST_GUILESS_MAIN(TestCommandLineUpdate)
#include "tst_commandlineupdate.moc"
