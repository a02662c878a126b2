// Where the Runtime keeps what it writes: its settings file and alarm history stay in its own
// folders whatever application name a project carries, a settings file that is no regular
// file is said in the window, and the private folder that takes that run's settings is
// removed at exit or, after an end by a signal, at the next start.
#include "runtime_app/startup.h"

#include "core/common/appfilename.h"
#include "core/project/project.h"
#include "gui/settingsfiles.h"
#include "kit/components/infobar/infobar.h"
#include "runtime/alarmhistory.h"
#include "runtime_app/playerwindow.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

#include "kit/kittest.h"
#include "common/filedialog.h"
#include "common/filenodes.h"
#include "common/files.h"
#include "common/forkedchild.h"
#include "common/programrun.h"
#include "common/testpaths.h"

namespace {

// A generous bound for a start that should take a second; reached only when it hangs.
constexpr int kRunLimitMs = 60000;

// Logic whose alarm is raised at once; its history is kept under the logic's id.
const QJsonObject kAlarmAtOnce{{"id", "plant-7"},
                               {"alarms", QJsonArray{QJsonObject{{"id", "hot"}, {"level", 2}, {"condition", "1 > 0"}}}}};
const QString kHistoryFile =
    QString::fromLatin1(QCryptographicHash::hash("plant-7", QCryptographicHash::Sha256).toHex()) + QStringLiteral(".json");

QByteArray namedProject(const QString &appName, const QJsonObject &logic = QJsonObject())
{
    QJsonObject root{{"appName", appName},
                     {"version", "1.5"},
                     {"canvas", QJsonObject{{"width", 400}, {"height", 300}, {"gridSize", 10}}},
                     {"widgets", QJsonArray{}}};
    if (!logic.isEmpty())
        root.insert("logic", logic);
    return QJsonDocument(root).toJson();
}

// Every file, link and folder below the folder, as paths relative to it.
QStringList entriesBelow(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(folder).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

QStringList privateFolders(const QString &temp)
{
    return QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Whether a run has made its private folder and written whose it is.
bool privateFolderHeld(const QString &temp)
{
    const QStringList folders = privateFolders(temp);
    return folders.size() == 1 && QFileInfo(temp + u'/' + folders.first() + QStringLiteral("/owner.lock")).size() > 0;
}

bool makeFifo(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// The info bars of each Runtime window shown, as "<stays>|<content>", each window then closed.
void takeBarsOfShownWindows(QStringList &bars)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<vtl::PlayerWindow *>(widget);
        if (!window || !window->isVisible())
            continue;
        for (SableQt::InfoBar *bar : window->findChildren<SableQt::InfoBar *>())
            bars.append(QString::number(bar->duration() < 0) + u'|' + bar->content());
        window->close();
    }
}

// The folders one run of the Runtime gets, all below one root.
struct RunHome
{
    QString root;
    QString config;
    QString data;
    QString temp;

    explicit RunHome(const QString &folder)
        : root(folder)
        , config(folder + QStringLiteral("/a/b/config"))
        , data(folder + QStringLiteral("/a/b/data"))
        , temp(folder + QStringLiteral("/tmp"))
    {
        for (const QString &path : QStringList{config, data, temp, runtime()})
            QDir().mkpath(path);
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString runtime() const { return root + QStringLiteral("/home/runtime"); }

    // In a child of the test: these folders become the run's own, and its standard error
    // goes into errPath.
    void enterInChild(const QString &errPath) const
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        qputenv("TMPDIR", QFile::encodeName(temp));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime()));
        std::freopen(QFile::encodeName(errPath).constData(), "w", stderr);
    }

    // A regular kit settings file that asks for English or Chinese.
    bool askForLanguage(bool english) const
    {
        const QByteArray locale = english ? "en_US" : "zh_CN";
        return vtltest::writeFileAt(config + QStringLiteral("/Vantelo/sable.json"),
                                    "{\"SableQtWidgets\": {\"LocaleName\": \"" + locale + "\"}}");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = vtltest::offscreenEnvironment(config);
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/home/.cache"));
        env.insert(QStringLiteral("TMPDIR"), temp);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        return env;
    }
};

} // namespace

class TestRuntimeFolders : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_round = 0;

    QString freshFolder(const QString &name)
    {
        const QString folder = m_dir.filePath(QStringLiteral("%1-%2").arg(name).arg(++m_round));
        QDir().mkpath(folder);
        return folder;
    }

    // Starts the Runtime's window on the project; it runs until the test ends it.
    static bool startWindow(QProcess &process, const RunHome &home, const QString &project)
    {
        process.setProcessEnvironment(home.environment());
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process.start(vtltest::programPath("VanteloRuntime"), {project});
        return process.waitForStarted(10000);
    }

    static void end(QProcess &process)
    {
        process.kill();
        process.waitForFinished(10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        QVERIFY(m_dir.isValid());
        QVERIFY(QFileInfo(vtltest::programPath("VanteloRuntime")).isExecutable());
    }

    // The start names the application so that its settings file and alarm history lie
    // right in the program's folders; a plain name stays exactly as written (what was kept
    // under it is found again), and the window shows the name as written.
    void namesStayInsideTheProgramsFolders_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("one folder up") << "../x" << "_x";
        QTest::newRow("down and up past it") << "a/../../b" << "a_.._.._b";
        QTest::newRow("an absolute path") << "/abs" << "_abs";
        QTest::newRow("the parent") << ".." << "Vantelo App";
        QTest::newRow("the folder itself") << "." << "Vantelo App";
        QTest::newRow("a drive path") << "C:\\x" << "C__x";
        QTest::newRow("a drive without a separator") << "C:x" << "C_x";
        QTest::newRow("a backslash") << "a\\b" << "a_b";
        QTest::newRow("a hidden name") << ".hidden" << "hidden";
        QTest::newRow("a line break") << "a\nb" << "a_b";
        QTest::newRow("300 characters") << QString(300, u'n') << QString(kMaxAppFileNameBytes, u'n');
        QTest::newRow("100 Chinese characters, cut whole")
            << QString(100, QChar(0x6cf5)) << QString(kMaxAppFileNameBytes / 3, QChar(0x6cf5));
        QTest::newRow("the audit's settings name") << "../../victimconf/ld.so" << "_.._victimconf_ld.so";
        QTest::newRow("the audit's history name") << "../../../victim" << "_.._.._victim";
        QTest::newRow("plain Chinese") << "一号泵站" << "一号泵站";
        QTest::newRow("plain, with signs an export replaces") << "Line 3: Pump *A*." << "Line 3: Pump *A*.";
    }
    void namesStayInsideTheProgramsFolders()
    {
        QFETCH(QString, appName);
        QFETCH(QString, fileName);
        // In a child: the test mode, the names and the settings' paths stay its own.
        const vtltest::ChildResult result = vtltest::runInChild([] { QStandardPaths::setTestModeEnabled(true); },
                                                                [&](QString *message) {
            QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
            vtl::nameApplicationAfter(appName);
            const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
            const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            vtl::Project project;
            project.appName = appName;
            const vtl::PlayerWindow window(project, nullptr, false);
            const QStringList got{QCoreApplication::applicationName(), QDir::cleanPath(QSettings().fileName()),
                                  QDir::cleanPath(vtl::alarmHistoryPath(kAlarmAtOnce, QString(), appName)),
                                  window.windowTitle()};
            const QStringList wanted{fileName, config + QStringLiteral("/Vantelo/") + fileName + QStringLiteral(".conf"),
                                     data + QStringLiteral("/Vantelo/") + fileName + QStringLiteral("/alarms/")
                                         + kHistoryFile,
                                     appName};
            *message = got.join(u'\n') + QStringLiteral("\n-- wanted --\n") + wanted.join(u'\n');
            return config.contains(QStringLiteral(".qttest")) && got == wanted;
        });
        QVERIFY2(result.ok, qPrintable(result.message));
    }

    // The real program with the audit's names: its alarm history lands in its own data
    // folder, the settings file it reads is its own (a FIFO at the file the name would have
    // led to is never touched), and nothing else appears anywhere.
    void hostileNamesWriteNothingOutside_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::newRow("settings two folders up") << "../../victimconf/ld.so";
        QTest::newRow("history three folders up") << "../../../victim";
    }
    void hostileNamesWriteNothingOutside()
    {
        QFETCH(QString, appName);
        const RunHome home(freshFolder(QStringLiteral("hostile")));
        const QString project = home.root + QStringLiteral("/project/project.orvp");
        QVERIFY(vtltest::writeFileAt(project, namedProject(appName, kAlarmAtOnce)));
        const QString ledTo = QDir::cleanPath(home.config + QStringLiteral("/Vantelo/") + appName + ".conf");
        QVERIFY(makeFifo(ledTo));
        const QStringList before = entriesBelow(home.root);

        const QString own = home.data + QStringLiteral("/Vantelo/") + vtl::applicationFileName(appName)
                            + QStringLiteral("/alarms/") + kHistoryFile;
        const QString led =
            QDir::cleanPath(home.data + QStringLiteral("/Vantelo/") + appName + QStringLiteral("/alarms/") + kHistoryFile);
        QProcess runtime;
        runtime.setProcessChannelMode(QProcess::SeparateChannels);
        QVERIFY(startWindow(runtime, home, project));
        // The alarm is raised at once and its history saved within the batch time; where the
        // name leads out, its folder is made there first.
        const bool saved = QTest::qWaitFor(
            [&] { return QFileInfo::exists(own) || QFileInfo::exists(QFileInfo(led).absolutePath()); }, kRunLimitMs);
        end(runtime);
        const QString err = QString::fromUtf8(runtime.readAllStandardError());
        QVERIFY2(saved, qPrintable(err));
        QVERIFY2(QFileInfo::exists(own), qPrintable(entriesBelow(home.root).join(u'\n')));
        QVERIFY2(!err.contains(QDir::toNativeSeparators(ledTo)), qPrintable(err));
        QVERIFY(QFileInfo(ledTo).exists() && !QFileInfo(ledTo).isFile());

        const QString dataFolder = QDir(home.root).relativeFilePath(home.data + QStringLiteral("/Vantelo/")) + u'/';
        const QString configFolder = QDir(home.root).relativeFilePath(home.config + QStringLiteral("/Vantelo/")) + u'/';
        QStringList outside;
        for (const QString &entry : entriesBelow(home.root)) {
            if (before.contains(entry) || entry.startsWith(dataFolder) || entry.startsWith(configFolder)
                || entry.startsWith(QStringLiteral("home/")) || entry + u'/' == dataFolder
                || entry + u'/' == configFolder) {
                continue;
            }
            outside.append(entry);
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u'\n')));
    }

    // A home folder whose name is not valid UTF-8 (and no XDG_ folders) reaches the Runtime as
    // text that names a twin: the Runtime makes no twin of it, writes nothing into one an
    // earlier run left (its alarm history least of all), and names the settings folder by its
    // bytes once; the history it cannot keep is said at its end. Run as a shell starts it,
    // which hands the bytes over as they are.
    void aHomeFolderNotInUtf8MakesNoTwin_data()
    {
        QTest::addColumn<bool>("twinThere");
        QTest::newRow("alone") << false;
        QTest::newRow("the twin an earlier run left") << true;
    }
    void aHomeFolderNotInUtf8MakesNoTwin()
    {
        QFETCH(bool, twinThere);
        const RunHome run(freshFolder(QStringLiteral("home")));
        const QByteArray home = QFile::encodeName(run.root) + "/h\xff";
        const QString twin = QFile::decodeName(home);
        QCOMPARE(::mkdir(home.constData(), 0700), 0);
        std::optional<vtltest::FifoWatch> watch;
        if (twinThere) {
            // Kit settings that would hold the start if opened, and a history folder of the twin's.
            QVERIFY(makeFifo(twin + QStringLiteral("/.config/Vantelo/sable.json")));
            watch.emplace(twin + QStringLiteral("/.config/Vantelo/sable.json"));
            QVERIFY(QDir().mkpath(twin + QStringLiteral("/.local/share/Vantelo/Files/alarms")));
        }
        const QStringList twinBefore = entriesBelow(twin);
        const QString project = run.root + QStringLiteral("/project/files.orvp");
        QVERIFY(vtltest::writeFileAt(project, namedProject(QStringLiteral("Files"), kAlarmAtOnce)));
        QProcessEnvironment env = run.environment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env.remove(QString::fromLatin1(name));
        const vtltest::ProgramRun r = vtltest::runProgram(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral(R"sh(HOME="$1/$(printf 'h\377')" exec "$0" --screenshot "$1/shot.png" "$2")sh"),
             vtltest::programPath("VanteloRuntime"), run.root, project},
            env, kRunLimitMs);
        // Qt cannot name what the shell made to remove it with the temporary folder.
        const auto removeHome = qScopeGuard([&home] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(home.toStdString()), ignored);
        });
        const QString err = QString::fromUtf8(vtltest::withoutPlatformNotes(r.err));
        QVERIFY2(r.finished, "the Runtime never ended");
        QVERIFY2(r.exitCode == 0, qPrintable(err));
        if (watch)
            QVERIFY2(!watch->opened(), "the twin's settings were opened");
        if (twinThere)
            QCOMPARE(entriesBelow(twin), twinBefore);
        else
            QVERIFY2(!QFileInfo::exists(twin), qPrintable(entriesBelow(twin).join(u'\n')));
        const QString named = QDir::toNativeSeparators(run.root) + QStringLiteral("/h\\xff/.config");
        QCOMPARE(err.count(named), 1);
        QVERIFY2(err.contains(QStringLiteral("Could not finish saving all alarm history")), qPrintable(err));
    }

    // In the window once, in the interface's language, naming each file; standard error
    // says the same. The start runs in a child, whose settings paths stay its own.
    void refusedSettingsAreSaidInTheWindow_data()
    {
        QTest::addColumn<QStringList>("irregular"); // below the configuration folder
        QTest::addColumn<QString>("kind");          // fifo, folder or device
        QTest::addColumn<bool>("english");          // a regular sable.json asks for English
        QTest::newRow("the application's settings, English") << QStringList{"Vantelo/Files.conf"} << "fifo" << true;
        QTest::newRow("the application's settings, Chinese") << QStringList{"Vantelo/Files.conf"} << "fifo" << false;
        QTest::newRow("the organisation's settings, a link to a device")
            << QStringList{"Vantelo.conf"} << "device" << true;
        QTest::newRow("the kit settings") << QStringList{"Vantelo/sable.json"} << "fifo" << false;
        QTest::newRow("the kit settings, a folder") << QStringList{"Vantelo/sable.json"} << "folder" << false;
        QTest::newRow("both at once") << QStringList{"Vantelo/Files.conf", "Vantelo/sable.json"} << "fifo" << false;
        QTest::newRow("the application's settings' lock") << QStringList{"Vantelo/Files.conf.lock"} << "fifo" << false;
        QTest::newRow("the application's settings' lock, a folder")
            << QStringList{"Vantelo/Files.conf.lock"} << "folder" << false;
    }
    void refusedSettingsAreSaidInTheWindow()
    {
        QFETCH(QStringList, irregular);
        QFETCH(QString, kind);
        QFETCH(bool, english);
        const RunHome home(freshFolder(QStringLiteral("said")));
        QStringList paths;
        for (const QString &file : irregular) {
            const QString path = home.config + u'/' + file;
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (kind == QLatin1String("fifo"))
                QVERIFY(makeFifo(path));
            else if (kind == QLatin1String("folder"))
                QVERIFY(QDir().mkpath(path));
            else
                QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
            paths.append(path);
        }
        if (!irregular.contains(QStringLiteral("Vantelo/sable.json")))
            QVERIFY(home.askForLanguage(english));
        const QString project = home.root + QStringLiteral("/files.orvp");
        QVERIFY(vtltest::writeFileAt(project, namedProject(QStringLiteral("Files"))));
        const QString errPath = home.root + QStringLiteral("/err.txt");

        const vtltest::ChildResult result = vtltest::runInChildWithin(
            kRunLimitMs,
            [&] { home.enterInChild(errPath); },
            [&](QString *message) {
                QStringList bars;
                QTimer finder;
                QObject::connect(&finder, &QTimer::timeout, [&bars] { takeBarsOfShownWindows(bars); });
                finder.start(50);
                const int code = vtl::runRuntime(*qApp, {QStringLiteral("VanteloRuntime"), project});
                std::fflush(stderr);
                QStringList expected;
                for (const QString &path : paths)
                    expected.append(vtl::settingsFileRefusal(path));
                const QString wanted = QStringLiteral("1|") + expected.join(u'\n');
                *message = QStringLiteral("code %1, bars:\n%2\nwanted:\n%3").arg(code).arg(bars.join(u'\n'), wanted);
                return code == 0 && bars == QStringList{wanted};
            });
        QVERIFY2(!result.timedOut, "the start never showed its window");
        QVERIFY2(result.ok, qPrintable(result.message));
        const QString err = QString::fromUtf8(vtltest::withoutPlatformNotes(vtltest::readBytes(errPath)));
        for (const QString &path : paths) {
            const QString named = QDir::toNativeSeparators(path);
            QVERIFY2(err.contains(named), qPrintable(err));
            if (english) {
                QVERIFY2(err.contains(QStringLiteral("The settings file %1 is not a regular file").arg(named)),
                         qPrintable(err));
            }
            QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
        }
    }

    // The project picker, the Runtime's first file dialog, reads Qt's own dialogs' settings
    // before a project names the application, and writes them under their lock as it goes:
    // a file that is no regular file, or anything but a lock at the lock's name, is refused
    // before the picker opens, which then picks or is cancelled without it, the node stays as
    // it was, and the picker names it once, in the interface's language (standard error says
    // the same once); the picked project's window does not say it again.
    void projectPickerLeavesQtsOwnSettingsAlone_data()
    {
        QTest::addColumn<QString>("at"); // in the configuration folder
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<bool>("english"); // a regular sable.json asks for English
        const QString file = QStringLiteral("QtProject.conf");
        const QString lock = QStringLiteral("QtProject.conf.lock");
        QTest::newRow("a FIFO, a project picked") << file << "fifo" << true << false;
        QTest::newRow("a FIFO, a project picked, English") << file << "fifo" << true << true;
        QTest::newRow("a FIFO, the picker cancelled") << file << "fifo" << false << false;
        QTest::newRow("a link to a device node, a project picked") << file << "link to device" << true << false;
        QTest::newRow("a folder, a project picked") << file << "folder" << true << false;
        QTest::newRow("its lock a FIFO, the picker cancelled") << lock << "fifo" << false << false;
        QTest::newRow("its lock a FIFO, a project picked, English") << lock << "fifo" << true << true;
        QTest::newRow("its lock a folder, the picker cancelled") << lock << "folder" << false << false;
        QTest::newRow("its lock a link to nothing, the picker cancelled") << lock << "dangling link" << false << false;
    }
    void projectPickerLeavesQtsOwnSettingsAlone()
    {
        QFETCH(QString, at);
        QFETCH(QString, kind);
        QFETCH(bool, pick);
        QFETCH(bool, english);
        const RunHome home(freshFolder(QStringLiteral("picker")));
        const QString path = home.config + u'/' + at;
        QString target = path;
        if (kind == QLatin1String("fifo")) {
            QVERIFY(makeFifo(path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(home.root + QStringLiteral("/gone"), path));
        } else {
            // A node of the test's own: one that a fault replaced would be no loss.
            target = home.root + QStringLiteral("/null");
            if (!vtltest::makeNode(QStringLiteral("device"), target))
                QSKIP("making a device node needs root");
            QVERIFY(QFile::link(target, path));
        }
        const QString nodeBefore = vtltest::nodeOf(path);
        const QString targetBefore = vtltest::nodeOf(target);
        QVERIFY(home.askForLanguage(english));
        const QString project = home.root + QStringLiteral("/files.orvp");
        QVERIFY(vtltest::writeFileAt(project, namedProject(QStringLiteral("Files"))));
        const QString errPath = home.root + QStringLiteral("/err.txt");
        std::optional<vtltest::FifoWatch> watch;
        if (kind == QLatin1String("fifo"))
            watch.emplace(path);

        const vtltest::ChildResult result = vtltest::runInChildWithin(
            kRunLimitMs,
            [&] { home.enterInChild(errPath); },
            [&](QString *message) {
                bool asked = false;
                QStringList pickerBars;
                QStringList bars;
                QTimer answer;
                QObject::connect(&answer, &QTimer::timeout, [&] {
                    if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                        asked = true;
                        for (SableQt::InfoBar *bar : dialog->findChildren<SableQt::InfoBar *>())
                            pickerBars.append(QString::number(bar->duration() < 0) + u'|' + bar->content());
                        if (pick)
                            vtltest::chooseInFileDialog(dialog, project);
                        else
                            dialog->reject();
                        return;
                    }
                    takeBarsOfShownWindows(bars);
                });
                answer.start(50);
                const int code = vtl::runRuntime(*qApp, {QStringLiteral("VanteloRuntime")});
                const QStringList wanted{QStringLiteral("1|") + vtl::settingsFileRefusal(path)};
                *message = QStringLiteral("code %1, asked %2, the picker's bars:\n%3\nwanted:\n%4\nthe window's bars:\n%5")
                               .arg(code)
                               .arg(asked)
                               .arg(pickerBars.join(u'\n'), wanted.join(u'\n'), bars.join(u'\n'));
                const bool inEnglish = pickerBars.join(u'\n').contains(QStringLiteral("neither reads nor saves"));
                return code == 0 && asked && pickerBars == wanted && bars.isEmpty() && inEnglish == english;
            });
        if (watch)
            QVERIFY2(!watch->opened(), "the picker opened the FIFO");
        QVERIFY2(!result.timedOut, "the picker never came or never went");
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(vtltest::nodeOf(path), nodeBefore);
        QCOMPARE(vtltest::nodeOf(target), targetBefore);
        const QString err = QString::fromUtf8(vtltest::readBytes(errPath));
        QCOMPARE(err.count(QDir::toNativeSeparators(path)), 1);
    }

    // The private folder goes at a normal end; one a signal left goes at the next start of
    // the program, while the folder of a run that goes on stays.
    void privateFolderGoesAtExitOrTheNextStart_data()
    {
        QTest::addColumn<int>("signal"); // 0: a normal end
        QTest::newRow("a normal end") << 0;
        QTest::newRow("ended by SIGTERM") << int(SIGTERM);
        QTest::newRow("ended by SIGKILL") << int(SIGKILL);
    }
    void privateFolderGoesAtExitOrTheNextStart()
    {
        QFETCH(int, signal);
        const RunHome home(freshFolder(QStringLiteral("left")));
        QVERIFY(makeFifo(home.config + QStringLiteral("/Vantelo/Files.conf")));
        const QString project = home.root + QStringLiteral("/files.orvp");
        QVERIFY(vtltest::writeFileAt(project, namedProject(QStringLiteral("Files"))));
        if (signal == 0) {
            const vtltest::ProgramRun r = vtltest::runProgram(vtltest::programPath("VanteloRuntime"),
                                                              {"--check", project}, home.environment(), kRunLimitMs);
            QVERIFY(r.finished);
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(privateFolders(home.temp), QStringList());
            return;
        }
        QProcess runtime;
        QVERIFY(startWindow(runtime, home, project));
        QVERIFY(QTest::qWaitFor([&] { return privateFolderHeld(home.temp); }, kRunLimitMs));
        const QStringList left = privateFolders(home.temp);
        ::kill(pid_t(runtime.processId()), signal);
        QVERIFY(runtime.waitForFinished(kRunLimitMs));
        QCOMPARE(privateFolders(home.temp), left);

        // The next start, whose own settings are regular: the left folder goes, the rest of
        // the temporary folder stays.
        QVERIFY(vtltest::writeFileAt(home.temp + QStringLiteral("/vantelo-settings-note.txt"), "not a folder"));
        const RunHome next(freshFolder(QStringLiteral("next")));
        QProcessEnvironment env = next.environment();
        env.insert(QStringLiteral("TMPDIR"), home.temp);
        const vtltest::ProgramRun r =
            vtltest::runProgram(vtltest::programPath("VanteloRuntime"), {"--check", project}, env, kRunLimitMs);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(privateFolders(home.temp), QStringList{QStringLiteral("vantelo-settings-note.txt")});
    }

    void runningInstancesFolderStays()
    {
        const RunHome home(freshFolder(QStringLiteral("running")));
        QVERIFY(makeFifo(home.config + QStringLiteral("/Vantelo/Files.conf")));
        const QString project = home.root + QStringLiteral("/files.orvp");
        QVERIFY(vtltest::writeFileAt(project, namedProject(QStringLiteral("Files"))));
        QProcess first;
        QVERIFY(startWindow(first, home, project));
        QVERIFY(QTest::qWaitFor([&] { return privateFolderHeld(home.temp); }, kRunLimitMs));
        const QStringList held = privateFolders(home.temp);
        // A second start beside it, with settings of its own: the first one's folder stays.
        const vtltest::ProgramRun r = vtltest::runProgram(vtltest::programPath("VanteloRuntime"), {"--check", project},
                                                          home.environment(), kRunLimitMs);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(privateFolders(home.temp), held);
        QVERIFY(first.state() == QProcess::Running);
        end(first);
    }
};

QTEST_MAIN(TestRuntimeFolders)
#include "tst_runtimefolders.moc"
