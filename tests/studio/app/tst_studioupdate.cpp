// The built Studio's --update, run as a user would against a release feed on 127.0.0.1: up
// to date, no feed, and a newer release that replaces a temporary installation (a copy of the
// program with its Runtime list) once the program has ended.
#include "common/files.h"
#include "common/testpaths.h"
#include "services/update/updatefixtures.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace vtl;
using vtltest::ReleaseServer;

namespace {

struct UpdateRun
{
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

// Platform notes of the offscreen plugin and of missing folders are not the program's.
QStringList programLines(const QByteArray &bytes)
{
    QStringList kept;
    for (const QString &line : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("This plugin does not support"))
            && !line.startsWith(QLatin1String("QStandardPaths:")))
            kept << line;
    }
    return kept;
}

} // namespace

class TestStudioUpdate : public QObject
{
    Q_OBJECT

private:
    // Beside the built program, so that the installation can link to it.
    QTemporaryDir m_dir{QFileInfo(vtltest::programPath("VanteloStudio")).absolutePath() + QStringLiteral("/update-test-XXXXXX")};

    UpdateRun run(const QString &program, const QUrl &feed)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("VTL_UPDATE_URL"), feed.toString());
        // The installation holds a link to the built program only; its libraries stay in the
        // build, where a test build's program does not look for them by itself.
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), QFileInfo(vtltest::programPath("VanteloStudio")).absolutePath());
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   QString(QStringLiteral("print_suppressions=0:suppressions=") + vtltest::sourcePath("tests/lsan.supp")));
        process.setProcessEnvironment(env);
        // The feed is served by this process: its event loop runs while the program does.
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(program, {QStringLiteral("--update")});
        UpdateRun result;
        if (!process.waitForStarted(10000) || !finished.wait(60000)) {
            process.kill();
            process.waitForFinished(5000);
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = programLines(process.readAllStandardOutput());
        result.err = programLines(process.readAllStandardError());
        return result;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void upToDatePrintsOneLine()
    {
        ReleaseServer server;
        QVERIFY(server.start());
        server.serve(QStringLiteral("v0.10.6"));
        const UpdateRun result = run(vtltest::programPath("VanteloStudio"), server.feedUrl());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QStringList{"Vantelo Studio 0.10.6 is up to date (latest v0.10.6)"});
        QCOMPARE(result.err, QStringList());
    }

    void withoutAFeedItFails()
    {
        QUrl feed;
        {
            ReleaseServer server;
            QVERIFY(server.start());
            feed = server.feedUrl();
        }
        const UpdateRun result = run(vtltest::programPath("VanteloStudio"), feed);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QStringList());
        QCOMPARE(result.err.size(), 1);
    }

    // A newer release: downloaded, verified, unpacked, and swapped in once the program has
    // ended; the user's files stay.
    void newerReleaseReplacesTheInstallation()
    {
        const QString parent = m_dir.filePath(QStringLiteral("apps"));
        const QString root = parent + QStringLiteral("/Vantelo Studio");
        const QString staging = parent + QStringLiteral("/.vantelo-update");
        const QString program = root + QLatin1Char('/') + studioExecutableName();
        QVERIFY(QDir().mkpath(root));
        // A hard link where the file system allows one: the program is large.
        if (::link(QFile::encodeName(vtltest::programPath("VanteloStudio")).constData(), QFile::encodeName(program).constData()) != 0)
            QVERIFY(QFile::copy(vtltest::programPath("VanteloStudio"), program));
        QVERIFY(vtltest::writeTree(root, {{QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
                                          {QStringLiteral("package-files.txt"),
                                           "VanteloStudio\nVanteloRuntime\nruntime-files.txt\n"},
                                          {QStringLiteral("VanteloRuntime"), "old runtime"},
                                          {QStringLiteral("projects/demo.orvp"), "{\"appName\":\"demo\"}"}}));

        ReleaseServer server;
        QVERIFY(server.start());
        const QMap<QString, QByteArray> package{
            {QStringLiteral("Vantelo-Studio-0.11.0/VanteloStudio"), "#!/bin/sh\necho new studio\n"},
            {QStringLiteral("Vantelo-Studio-0.11.0/runtime-files.txt"), "VanteloRuntime\nlib/libnew.so\n"},
            {QStringLiteral("Vantelo-Studio-0.11.0/package-files.txt"),
             "VanteloStudio\nVanteloRuntime\nruntime-files.txt\nlib/libnew.so\n"},
            {QStringLiteral("Vantelo-Studio-0.11.0/VanteloRuntime"), "#!/bin/sh\necho new runtime\n"},
            {QStringLiteral("Vantelo-Studio-0.11.0/lib/libnew.so"), "new library"}};
        QVERIFY(server.setPackage(package));
        server.serve(QStringLiteral("v0.11.0"));

        const UpdateRun result = run(program, server.feedUrl());
        QVERIFY2(result.exitCode == 0, qPrintable(result.err.join(QLatin1Char('\n'))));
        QCOMPARE(result.out, QStringList({QStringLiteral("downloading ") + server.assetName(),
                                          QStringLiteral("checksum verified, unpacking"),
                                          QStringLiteral("installing: the new version replaces this one once this "
                                                         "process has exited")}));
        QCOMPARE(result.err, QStringList());

        // The swap runs after the program has ended; a clean one leaves no staging folder.
        QElapsedTimer timer;
        timer.start();
        while (QFileInfo::exists(staging) && timer.elapsed() < 60000)
            QTest::qWait(100);
        QVERIFY2(!QFileInfo::exists(staging), qPrintable(vtltest::readTree(staging).keys().join(QLatin1Char(','))));
        const QMap<QString, QByteArray> after = vtltest::readTree(root);
        QMap<QString, QByteArray> expected;
        for (auto it = package.constBegin(); it != package.constEnd(); ++it)
            expected.insert(it.key().mid(QStringLiteral("Vantelo-Studio-0.11.0/").size()), it.value());
        expected.insert(QStringLiteral("projects/demo.orvp"), "{\"appName\":\"demo\"}");
        QCOMPARE(after.keys(), expected.keys());
        QCOMPARE(after, expected);
        QVERIFY(QDir(parent).entryList({QStringLiteral("Vantelo-Studio-backup-*")}, QDir::Dirs).isEmpty());
    }

    // The program in a folder named with bytes that are not UTF-8, alone or beside a folder
    // named with the text it is given for its own path (its twin), which holds another
    // installation: the update is refused for that reason, naming the folder by its bytes,
    // and neither is touched.
    void installationNamedWithOtherBytesIsNotTakenForItsTwin_data()
    {
        QTest::addColumn<bool>("twinThere");
        QTest::newRow("alone") << false;
        QTest::newRow("its twin there") << true;
    }

    void installationNamedWithOtherBytesIsNotTakenForItsTwin()
    {
        QFETCH(bool, twinThere);
        const QString parent = m_dir.filePath(QStringLiteral("twins"));
        const QByteArray raw = QFile::encodeName(parent) + "/inst\xff";
        const QString received = QFile::decodeName(raw);
        const auto removeRaw = qScopeGuard([raw] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(raw.toStdString()), ignored);
        });
        const QMap<QString, QByteArray> installation{
            {QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
            {QStringLiteral("package-files.txt"), "VanteloStudio\nVanteloRuntime\nruntime-files.txt\n"},
            {QStringLiteral("VanteloRuntime"), "old runtime"}};
        QVERIFY(QDir().mkpath(parent));
        QCOMPARE(::mkdir(raw.constData(), 0755), 0);
        for (auto it = installation.constBegin(); it != installation.constEnd(); ++it) {
            FILE *file = std::fopen(QByteArray(raw + '/' + QFile::encodeName(it.key())).constData(), "wb");
            QVERIFY(file);
            std::fwrite(it.value().constData(), 1, size_t(it.value().size()), file);
            std::fclose(file);
        }
        const QByteArray program = raw + '/' + QFile::encodeName(studioExecutableName());
        QCOMPARE(::link(QFile::encodeName(vtltest::programPath("VanteloStudio")).constData(), program.constData()), 0);
        QMap<QString, QByteArray> twin;
        const auto removeTwin = qScopeGuard([received] { QDir(received).removeRecursively(); });
        if (twinThere) {
            twin = installation;
            twin.insert(studioExecutableName(), "#!/bin/sh\necho the twin\n");
            QVERIFY(vtltest::writeTree(received, twin));
        }

        ReleaseServer server;
        QVERIFY(server.start());
        QVERIFY(server.setPackage({{QStringLiteral("Vantelo-Studio-0.11.0/VanteloStudio"), "#!/bin/sh\necho new\n"},
                                   {QStringLiteral("Vantelo-Studio-0.11.0/runtime-files.txt"), "VanteloRuntime\n"},
                                   {QStringLiteral("Vantelo-Studio-0.11.0/package-files.txt"), "VanteloStudio\n"},
                                   {QStringLiteral("Vantelo-Studio-0.11.0/VanteloRuntime"), "new runtime"}}));
        server.serve(QStringLiteral("v0.11.0"));

        // Started through a link of a plain name: the program's text would name the twin's.
        const QString start = parent + QStringLiteral("/start-studio");
        QVERIFY(vtltest::writeFileAt(m_dir.filePath(QStringLiteral("config/Vantelo/sable.json")),
                                     R"({"SableQtWidgets": {"LocaleName": "zh_CN"}})"));
        const auto english = qScopeGuard([this] { QFile::remove(m_dir.filePath(QStringLiteral("config/Vantelo/sable.json"))); });
        QFile::remove(start);
        QCOMPARE(::symlink(program.constData(), QFile::encodeName(start).constData()), 0);
        const UpdateRun result = run(start, server.feedUrl());
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QStringList());
        QCOMPARE(result.err, QStringList{QStringLiteral("路径中有不是有效 UTF-8 的名称，无法按原样使用: %1")
                                             .arg(QDir::toNativeSeparators(parent + QStringLiteral("/inst\\xff")))});
        QCOMPARE(server.requestsOf("/pkg"), 0);
        if (twinThere)
            QCOMPARE(vtltest::readTree(received), twin);
        else
            QVERIFY(!QFileInfo::exists(received));
        QVERIFY(!QFileInfo::exists(parent + QStringLiteral("/.vantelo-update")));
        QVERIFY(!QFileInfo::exists(parent + QStringLiteral("/.vantelo-update.lock")));
    }
};

QTEST_GUILESS_MAIN(TestStudioUpdate)
#include "tst_studioupdate.moc"
