// The built Studio's command-line export of a real project with the built Runtime beside
// it: one line with the folder on success (and a line on standard error for each file taken
// from outside the project's folder), the loader's text for a broken project, an existing
// application folder left alone, and the examples exported, handed on and started.
#include "common/files.h"
#include "common/programrun.h"
#include "common/testpaths.h"
#include "core/project/project.h"
#include "exportfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using vtltest::readBytes;
using vtltest::treeSnapshot;
using vtltest::writeFileAt;

using Run = vtltest::ProgramRun;

class TestStudioExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void exportsOnTheCommandLine();
    void reportsABrokenProject_data();
    void reportsABrokenProject();
    void leavesAnExistingApplicationAlone();
    void refusesPathsNamedWithOtherBytes_data();
    void refusesPathsNamedWithOtherBytes();
    void exportsIntoANewFolderOfAReplacementCharacter();
    void namesFilesFromOutsideTheProject();
    void namesWhatItLeftBesideTheTarget();
    void exportsTheExamples_data();
    void exportsTheExamples();

private:
    Run studio(const QStringList &arguments) const;
    QTemporaryDir m_dir;
    QString m_project;
};

void TestStudioExport::initTestCase()
{
    QVERIFY(QFileInfo(vtltest::programPath("VanteloStudio")).isExecutable());
    // Programs of the build sit together, as an installation has them.
    QCOMPARE(QFileInfo(vtltest::programPath("VanteloStudio")).absolutePath(),
             QFileInfo(vtltest::programPath("VanteloRuntime")).absolutePath());
    // Qt's own notice about a missing runtime folder would join the error output.
    QDir().mkpath(m_dir.filePath("xdg-runtime"));
    QFile::setPermissions(m_dir.filePath("xdg-runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFileAt(m_dir.filePath("config/Vantelo/sable.json"),
                R"({"SableQtWidgets": {"LocaleName": "zh_CN", "ThemeMode": "Dark", "ThemeColor": "#336699"}})");
    const QJsonObject image{{"id", "img"},
                            {"type", "ImageDisplay"},
                            {"geometry", QJsonObject{{"x", 10}, {"y", 10}, {"w", 100}, {"h", 80}}},
                            {"properties", QJsonObject{{"imagePath", "pics/logo.png"}}}};
    const QJsonObject root{{"version", "1.5"}, {"appName", "泵站 Pump: 2"}, {"widgets", QJsonArray{image}}};
    m_project = m_dir.filePath("project/pump.orvp");
    writeFileAt(m_project, QJsonDocument(root).toJson());
    writeFileAt(m_dir.filePath("project/pics/logo.png"), vtltest::pictureBytes());
}

Run TestStudioExport::studio(const QStringList &arguments) const
{
    QProcessEnvironment env = vtltest::offscreenEnvironment(m_dir.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", m_dir.filePath("xdg-runtime"));
    vtltest::suppressForeignLeaks(env);
    return vtltest::runProgram(vtltest::programPath("VanteloStudio"), arguments, env, 120000, m_dir.path());
}

void TestStudioExport::exportsOnTheCommandLine()
{
    const Run run = studio({"--export", "out", m_project}); // relative folder, relative result
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.out, QByteArray("out/泵站 Pump_ 2\n"));
    const QString app = m_dir.filePath("out/泵站 Pump_ 2");
    QVERIFY(QFileInfo(app + "/泵站 Pump_ 2").isExecutable());
    QCOMPARE(readBytes(app + "/assets/logo.png"), vtltest::pictureBytes());
    // No appearance is handed over on the command line: the kit settings are written.
    QCOMPARE(QJsonDocument::fromJson(readBytes(app + "/appearance.json")).object(),
             (QJsonObject{{"ThemeMode", "Dark"}, {"ThemeColor", "#336699"}, {"Language", "zh_CN"}}));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    program.setProcessEnvironment(env);
    program.start(app + "/泵站 Pump_ 2", {"--check"});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput(), QByteArray("ok: 泵站 Pump: 2\n"));
}

void TestStudioExport::reportsABrokenProject_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("{\"appName\": ");
    QTest::newRow("fails the check")
        << QByteArray(R"({"version": "1.5", "widgets": [{"id": "a", "type": "Label"}, {"id": "a", "type": "Label"}]})");
}

void TestStudioExport::reportsABrokenProject()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath("broken.orvp");
    QVERIFY(vtltest::writeBytes(path, content));
    vtl::Project project;
    QString loaderText;
    {
        // The Studio runs in Chinese here, Qt's own texts (the JSON parser's) included.
        QTranslator qtChinese;
        QVERIFY(qtChinese.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                               QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QVERIFY(QCoreApplication::installTranslator(&qtChinese));
        QVERIFY(!vtl::loadProjectFile(path, project, &loaderText));
        QCoreApplication::removeTranslator(&qtChinese);
    }

    const Run run = studio({"--export", m_dir.filePath("broken-out"), path});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QString::fromUtf8(run.err), loaderText + "\n");
    QVERIFY(!QFileInfo::exists(m_dir.filePath("broken-out")));
}

void TestStudioExport::leavesAnExistingApplicationAlone()
{
    const QString out = m_dir.filePath("again");
    Run run = studio({"--export", out, m_project});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString app = out + "/泵站 Pump_ 2";
    writeFileAt(app + "/operator-notes.txt", "kept");
    const auto before = treeSnapshot(out);

    run = studio({"--export", out, m_project});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("目标已存在: %1\n").arg(QDir::toNativeSeparators(app)));
    QCOMPARE(treeSnapshot(out), before);
}

// The folder, the project, the Studio's own folder or the current folder named with bytes
// that are not UTF-8, as a shell passes them: refused for that reason, naming the bytes, and nothing written under the text the Studio received, also
// where a folder is named with that text itself (its twin), which the text alone would take
// for the one meant.
void TestStudioExport::refusesPathsNamedWithOtherBytes_data()
{
    QTest::addColumn<QString>("script"); // $0 the Studio, $1 the project, $2 the Studio's folder, $3 its picture
    QTest::addColumn<QString>("named");  // the path as the message shows it, %DIR% the work folder
    QTest::addColumn<QString>("twin");   // made first under the text the Studio receives
    QTest::newRow("export folder") << R"sh(exec "$0" --export "$(printf 'bad\377\376')" "$1")sh"
                                   << QStringLiteral("bad\\xff\\xfe") << QString();
    QTest::newRow("export folder, its twin there") << R"sh(exec "$0" --export "$(printf 'bad\377\376')" "$1")sh"
                                                   << QStringLiteral("bad\\xff\\xfe")
                                                   << QStringLiteral("bad\uFFFD\uFFFD/");
    QTest::newRow("export folder after =, its twin there")
        << R"sh(exec "$0" "--export=$(printf 'bad\377\376')" "$1")sh" << QStringLiteral("bad\\xff\\xfe")
        << QStringLiteral("bad\uFFFD\uFFFD/");
    QTest::newRow("project") << R"sh(folder=$(printf 'plant\377'); mkdir -p "$folder" && cp "$1" "$folder/" &&
                                  exec "$0" --export bad-out "$folder/pump.orvp")sh"
                             << QStringLiteral("plant\\xff/pump.orvp") << QString();
    QTest::newRow("project, its twin there")
        << R"sh(folder=$(printf 'plant\377'); mkdir -p "$folder" && cp "$1" "$folder/" &&
               exec "$0" --export bad-out "$folder/pump.orvp")sh"
        << QStringLiteral("plant\\xff/pump.orvp") << QStringLiteral("plant\uFFFD/pump.orvp");
    // The Studio's own folder, beside a twin holding a Studio and a Runtime: the Runtime of
    // neither is exported.
    QTest::newRow("the Studio's folder, its twin there")
        << R"sh(folder=$(printf 's\377'); mkdir -p "$folder" && ln "$0" "$folder/VanteloStudio" &&
               LD_LIBRARY_PATH="$2" exec "$folder/VanteloStudio" --export "$PWD/bad-out" "$1")sh"
        << QStringLiteral("%DIR%/s\\xff") << QStringLiteral("s\uFFFD/VanteloStudio");
    QTest::newRow("the Studio's folder")
        << R"sh(folder=$(printf 's\377'); mkdir -p "$folder" && ln "$0" "$folder/VanteloStudio" &&
               LD_LIBRARY_PATH="$2" exec "$folder/VanteloStudio" --export "$PWD/bad-out" "$1")sh"
        << QStringLiteral("%DIR%/s\\xff") << QString();
    // Relative paths from such a current folder, whose twin holds another project and picture.
    QTest::newRow("relative paths from the current folder, its twin there")
        << R"sh(folder=$(printf 'c\377'); mkdir -p "$folder/pics" && cp "$1" "$folder/" && cp "$3" "$folder/pics/" &&
               cd "$folder" && exec "$0" --export out pump.orvp)sh"
        << QStringLiteral("%DIR%/c\\xff") << QStringLiteral("c\uFFFD/pump.orvp");
    QTest::newRow("a relative project from the current folder")
        << R"sh(folder=$(printf 'c\377'); mkdir -p "$folder/pics" && cp "$1" "$folder/" && cp "$3" "$folder/pics/" &&
               cd "$folder" && exec "$0" --export "$OLDPWD/bad-out" pump.orvp)sh"
        << QStringLiteral("%DIR%/c\\xff") << QString();
}

void TestStudioExport::refusesPathsNamedWithOtherBytes()
{
    QFETCH(QString, script);
    QFETCH(QString, named);
    QFETCH(QString, twin);
    QProcessEnvironment env = vtltest::offscreenEnvironment(m_dir.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", m_dir.filePath("xdg-runtime"));
    vtltest::suppressForeignLeaks(env);
    const QString twinFolder = m_dir.filePath(twin.section(u'/', 0, 0));
    const auto removeTwin = qScopeGuard([&] {
        if (!twin.isEmpty())
            QDir(twinFolder).removeRecursively();
    });
    if (twin.endsWith(u'/')) {
        QVERIFY(QDir().mkpath(m_dir.filePath(twin)));
    } else if (twin.endsWith(QLatin1String("/VanteloStudio"))) {
        // A Studio and a Runtime whose text the Studio's own path reads as.
        writeFileAt(m_dir.filePath(twin), "#!/bin/sh\necho the twin\n");
        writeFileAt(twinFolder + "/VanteloRuntime", "#!/bin/sh\necho the twin\n");
        writeFileAt(twinFolder + "/runtime-files.txt", "VanteloRuntime\n");
    } else if (!twin.isEmpty()) {
        // Another project that would export as well.
        writeFileAt(m_dir.filePath(twin), readBytes(m_project).replace("泵站 Pump: 2", "the twin"));
        writeFileAt(twinFolder + "/pics/logo.png", vtltest::pictureBytes(Qt::darkRed));
    }
    const auto twinBefore = treeSnapshot(twinFolder);
    const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QString studioFolder = QFileInfo(vtltest::programPath("VanteloStudio")).absolutePath();
    const Run run = vtltest::runProgram(QStringLiteral("/bin/sh"),
                                        {"-c", script, vtltest::programPath("VanteloStudio"), m_project, studioFolder,
                                         m_dir.filePath("project/pics/logo.png")},
                                        env, 120000, m_dir.path());
    // Qt cannot name what the shell made to remove it with the temporary folder.
    for (const char *made : {R"(bad\377\376)", R"(plant\377)", R"(s\377)", R"(c\377)"}) {
        QProcess::execute(QStringLiteral("/bin/sh"),
                          {"-c", QStringLiteral("cd \"$0\" && rm -rf \"$(printf '%1')\"").arg(QLatin1String(made)),
                           m_dir.path()});
    }
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("路径中有不是有效 UTF-8 的名称，无法按原样使用: %1\n")
                 .arg(QDir::toNativeSeparators(named.replace(QLatin1String("%DIR%"), m_dir.path()))));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    if (!twin.isEmpty())
        QCOMPARE(treeSnapshot(twinFolder), twinBefore);
}

// A new folder whose name holds the replacement character itself (valid UTF-8, nothing that
// reads the same anywhere) is a name like any other: the export makes it and writes there.
void TestStudioExport::exportsIntoANewFolderOfAReplacementCharacter()
{
    const QString folder = m_dir.filePath(QStringLiteral("new\uFFFD/out\uFFFD"));
    const Run run = studio({"--export", folder, m_project});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(QString::fromUtf8(run.out), QDir::toNativeSeparators(folder + QStringLiteral("/泵站 Pump_ 2")) + "\n");
    QVERIFY(QFileInfo(folder + QStringLiteral("/泵站 Pump_ 2/泵站 Pump_ 2")).isExecutable());
}

// A user's folder at the name of an export's working folder stays, and the export names it.
void TestStudioExport::namesWhatItLeftBesideTheTarget()
{
    const QString left = m_dir.filePath("left-out/泵站 Pump_ 2.abcdef.partial");
    writeFileAt(left + "/notes.txt", "the operator's notes");
    const Run run = studio({"--export", m_dir.filePath("left-out"), m_project});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(QString::fromUtf8(run.out), QDir::toNativeSeparators(m_dir.filePath("left-out/泵站 Pump_ 2")) + "\n");
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("%1 不是导出留下的，没有删除\n").arg(QDir::toNativeSeparators(left)));
    QCOMPARE(readBytes(left + "/notes.txt"), QByteArray("the operator's notes"));
}

void TestStudioExport::namesFilesFromOutsideTheProject()
{
    writeFileAt(m_dir.filePath("shared/plant.png"), vtltest::pictureBytes(Qt::darkGreen));
    const QJsonObject image{{"id", "plant"},
                            {"type", "ImageDisplay"},
                            {"geometry", QJsonObject{{"x", 10}, {"y", 10}, {"w", 100}, {"h", 80}}},
                            {"properties", QJsonObject{{"imagePath", "../shared/plant.png"}}}};
    const QJsonObject root{{"version", "1.5"}, {"appName", "Plant"}, {"widgets", QJsonArray{image}}};
    const QString project = m_dir.filePath("project/plant.orvp");
    writeFileAt(project, QJsonDocument(root).toJson());

    const Run run = studio({"--export", m_dir.filePath("outside-out"), project});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.out, (QDir::toNativeSeparators(m_dir.filePath("outside-out/Plant")) + "\n").toUtf8());
    QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("已复制项目文件夹之外的文件: %1\n")
                                             .arg(QDir::toNativeSeparators(m_dir.filePath("shared/plant.png"))));
}

// The examples that come with the source: exported on the command line, moved to another
// folder as an application is handed on, and started there.
void TestStudioExport::exportsTheExamples_data()
{
    QTest::addColumn<QString>("example");
    QTest::addColumn<QString>("appName");
    QTest::newRow("boiler") << "examples/boiler_modbus.orvp" << "Vantelo boiler (Modbus TCP)";
    QTest::newRow("demo") << "examples/local_demo.orvp" << "Vantelo demo (no device)";
}

void TestStudioExport::exportsTheExamples()
{
    QFETCH(QString, example);
    QFETCH(QString, appName);
    const QString out = m_dir.filePath("examples-out");
    QElapsedTimer timer;
    timer.start();
    const Run run = studio({"--export", out, vtltest::sourcePath(example.toUtf8().constData())});
    const qint64 ms = timer.elapsed();
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString exported = QString::fromUtf8(run.out).trimmed();
    const QString name = QFileInfo(exported).fileName();
    qint64 bytes = 0;
    QDirIterator it(exported, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += QFileInfo(it.next()).size();
    qInfo("%s: exported in %lld ms (the Studio's start included), %lld bytes", qPrintable(name), ms, bytes);

    const QString moved = m_dir.filePath("handed-on/") + name;
    QVERIFY(QDir().mkpath(m_dir.filePath("handed-on")));
    QVERIFY(QDir().rename(exported, moved));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    env.remove("LD_LIBRARY_PATH");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(m_dir.path());
    program.start(moved + '/' + name, {"--check"});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), QStringLiteral("ok: %1\n").arg(appName));
}

QTEST_GUILESS_MAIN(TestStudioExport)
#include "tst_studioexport.moc"
