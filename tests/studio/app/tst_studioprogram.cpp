// The Studio's start-up and command line: the built program run as a user would for the
// parser's answers and the export's early exits, and the start-up in this process with
// fake services for the roads that need them (update, export, the window with a project).
#include "studio/app/startup.h"

#include "core/i18n/translator.h"
#include "gui/settingsfiles.h"
#include "gui/sharedkeys.h"
#include "kit/common/sableconfig.h"
#include "kit/common/thememanager.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/infobar/infobar.h"
#include "studio/app/mainwindow.h"
#include "studio/property/panelservices.h"
#include "studio/review/migrationdialog.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>

#include "kit/kittest.h"
#include "studio/app/shellfakes.h"
#include "common/filenodes.h"
#include "common/files.h"
#include "common/forkedchild.h"
#include "common/programrun.h"
#include "common/testpaths.h"
#include "common/windowlessline.h"

using namespace vtl;
using vtltest::Console;

namespace {

QByteArray projectJson(const QString &appName)
{
    const QJsonObject root{{"appName", appName},
                           {"version", "1.5"},
                           {"canvas", QJsonObject{{"width", 400}, {"height", 300}, {"gridSize", 10}}},
                           {"widgets", QJsonArray{}}};
    return QJsonDocument(root).toJson();
}

// A project whose image widget and icon name the given files; either may be empty.
QByteArray projectWithFiles(const QString &image, const QString &icon)
{
    QJsonArray widgets;
    if (!image.isEmpty())
        widgets.append(QJsonObject{{"id", "picture"},
                                   {"type", "ImageDisplay"},
                                   {"geometry", QJsonObject{{"x", 20}, {"y", 20}, {"w", 200}, {"h", 150}}},
                                   {"properties", QJsonObject{{"imagePath", image}}}});
    QJsonObject root{{"appName", "Files"}, {"version", "1.5"}, {"widgets", widgets}};
    if (!icon.isEmpty())
        root.insert("icon", icon);
    return QJsonDocument(root).toJson();
}

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
    bool finished = false;
};

// Runs once the start-up has shown its window: hands it to the check, then closes it.
void whenTheWindowShows(const std::function<void(MainWindow *)> &check)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<MainWindow *>(widget);
            if (window && window->isVisible()) {
                timer->deleteLater();
                check(window);
                window->close();
                return;
            }
        }
    });
    timer->start(50);
}

// Makes a file dialog over the window and cancels it, then another that saves as name;
// returns the path the second chose. Each reads Qt's settings of the file dialogs when it is
// made and writes them when it goes, as the Studio's own open and save do. Not shown: a
// forked child has none of the raster engine's threads the test process started, and a
// paint of the dialog would wait on them for ever.
QString cancelOneFileDialogAndSaveAsWithAnother(QWidget *window, const QString &name)
{
    const QString folder = QFileInfo(name).path();
    const QString filter = QStringLiteral("Vantelo (*.orvp)");
    {
        QFileDialog open(window, QStringLiteral("Open"), folder, filter);
        open.reject();
        if (open.result() != QDialog::Rejected)
            return QString();
    }
    QFileDialog save(window, QStringLiteral("Save as"), folder, filter);
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setDefaultSuffix(QStringLiteral("orvp"));
    save.selectFile(name);
    static_cast<QDialog &>(save).accept();
    return save.result() == QDialog::Accepted ? save.selectedFiles().value(0) : QString();
}

} // namespace

class TestStudioProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_good;
    QString m_second;
    QString m_bad;

    Run run(const QStringList &args, int waitMs = 30000)
    {
        QProcessEnvironment env = vtltest::offscreenEnvironment(m_dir.filePath("program-config"));
        env.insert("HOME", m_dir.filePath("home"));
        vtltest::suppressForeignLeaks(env);
        const vtltest::ProgramRun r = vtltest::runProgram(vtltest::programPath("VanteloStudio"), args, env, waitMs);
        return Run{r.exitCode, QString::fromUtf8(r.out), QString::fromUtf8(r.err), r.finished};
    }

    // The interactive start in a child, with the configuration and temporary folders given
    // and standard error into a file; check sees the window once it shows. A start that
    // waits on something (a FIFO) ends with the time limit.
    static vtltest::ChildResult startWindowInChild(const QString &config, const QString &temp, const QString &errPath,
                                                   const std::function<bool(MainWindow *, QString *)> &check)
    {
        return vtltest::runInChildWithin(
            20000,
            [&] {
                qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
                qputenv("TMPDIR", QFile::encodeName(temp));
            },
            [&](QString *message) {
                bool seen = false;
                whenTheWindowShows([&](MainWindow *window) { seen = check(window, message); });
                shelltest::Parts parts;
                FILE *err = std::fopen(QFile::encodeName(errPath).constData(), "w");
                const int code = runStudio(*qApp, {"VanteloStudio"}, parts.parts, stdout, err);
                std::fclose(err);
                *message = QStringLiteral("code %1, %2").arg(code).arg(*message);
                return code == 0 && seen;
            });
    }

    // A private, empty configuration folder for the next in-process start.
    QString freshConfig(const QString &name)
    {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
        return folder;
    }

private Q_SLOTS:
    // A start-up may install the English table (the system's language decides "Auto");
    // every test begins without it.
    void cleanup()
    {
        for (TableTranslator *table : qApp->findChildren<TableTranslator *>()) {
            QCoreApplication::removeTranslator(table);
            delete table;
        }
    }

    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        QVERIFY(m_dir.isValid());
        QVERIFY(QFileInfo(vtltest::programPath("VanteloStudio")).isExecutable());
        m_good = m_dir.filePath("pump.orvp");
        m_second = m_dir.filePath("second.orvp");
        m_bad = m_dir.filePath("broken.orvp");
        QVERIFY(vtltest::writeFileAt(m_good, projectJson(QStringLiteral("泵站 Pump"))));
        QVERIFY(vtltest::writeFileAt(m_second, projectJson(QStringLiteral("Second"))));
        QVERIFY(vtltest::writeFileAt(m_bad, "{ \"appName\": "));
    }

    void commandLineOfTheProgram_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString out = m_dir.filePath("out");
        QTest::newRow("version") << QStringList{"--version"} << 0 << "Vantelo Studio 0.10.6\n" << "";
        QTest::newRow("undefined option") << QStringList{"--bogus", m_good} << 1 << "" << "*";
        QTest::newRow("export without a folder") << QStringList{"--export"} << 1 << "" << "*";
        QTest::newRow("export without a project") << QStringList{"--export", out} << 2 << ""
                                                  << "--export needs a project file\n";
        QTest::newRow("export, folder after =") << QStringList{"--export=" + out} << 2 << ""
                                                << "--export needs a project file\n";
        QTest::newRow("export of a broken project") << QStringList{"--export", out, m_bad} << 1 << "" << "*";
        QTest::newRow("export of a missing project")
            << QStringList{"--export", out, m_dir.filePath("nowhere.orvp")} << 1 << "" << "*";
    }

    void commandLineOfTheProgram()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run r = run(args);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, out);
        if (err == QLatin1String("*")) {
            // The parser's or the loader's own message, on one line.
            QVERIFY2(r.err.endsWith(QLatin1Char('\n')) && r.err.count(QLatin1Char('\n')) == 1, qPrintable(r.err));
        } else {
            QCOMPARE(r.err, err);
        }
        QVERIFY(!QFileInfo::exists(m_dir.filePath("out")));
    }

    // The export never waits on a path that is no regular file: a project that is a FIFO or
    // links to /dev/zero, an icon or image that is a FIFO, each refused with a message that
    // names it and nothing written. A run that does not end in its time failed.
    void unreadableFilesNeverHoldTheExport_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("named"); // the file the message names
        const QString folder = m_dir.filePath("unreadable");
        QVERIFY(QDir().mkpath(folder));
        const QString fifo = folder + QStringLiteral("/pipe.orvp");
        const QString pictureFifo = folder + QStringLiteral("/pipe.png");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(mkfifo(QFile::encodeName(pictureFifo).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.orvp")));
        QVERIFY(vtltest::writeFileAt(folder + QStringLiteral("/fifoicon.orvp"),
                                     projectWithFiles(QString(), QStringLiteral("pipe.png"))));
        QVERIFY(vtltest::writeFileAt(folder + QStringLiteral("/fifoimage.orvp"),
                                     projectWithFiles(QStringLiteral("pipe.png"), QString())));
        QTest::newRow("project is a FIFO") << fifo << fifo;
        QTest::newRow("project links to /dev/zero") << folder + QStringLiteral("/zero.orvp")
                                                    << folder + QStringLiteral("/zero.orvp");
        QTest::newRow("icon is a FIFO") << folder + QStringLiteral("/fifoicon.orvp") << pictureFifo;
        QTest::newRow("image is a FIFO") << folder + QStringLiteral("/fifoimage.orvp") << pictureFifo;
    }
    void unreadableFilesNeverHoldTheExport()
    {
        QFETCH(QString, project);
        QFETCH(QString, named);
        const QString out = m_dir.filePath("unreadable-out");
        const Run r = run({"--export", out, project}, 20000);
        QVERIFY2(r.finished, "the export never ended");
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(named) && r.err.count(QLatin1Char('\n')) == 1, qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Files")));
    }

    // Under a file size limit the export's first large write fails and is reported; the
    // signal that comes with it does not end the program, and no half folder stays behind.
    void exportSurvivesTheFileSizeLimit()
    {
        const QString out = m_dir.filePath("limited-out");
        QVERIFY(QDir().mkpath(out));
        QProcess process;
        QProcessEnvironment env = vtltest::offscreenEnvironment(m_dir.filePath("program-config"));
        env.insert("HOME", m_dir.filePath("home"));
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([] {
            const rlimit limit{rlim_t(65536), rlim_t(65536)};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        process.start(vtltest::programPath("VanteloStudio"), {"--export", out, m_good});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QByteArray err = vtltest::withoutPlatformNotes(process.readAllStandardError());
        QVERIFY2(err.endsWith('\n') && err.count('\n') == 1, err.constData());
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    void helpNamesTheOptions()
    {
        const Run r = run({"--help"});
        QCOMPARE(r.exitCode, 0);
        // The parser wraps long help lines.
        const QString help = r.out.simplified();
        QVERIFY(help.contains(QStringLiteral("Vantelo Studio")));
        QVERIFY(help.contains(QStringLiteral("--export <dir>")));
        QVERIFY(help.contains(QStringLiteral("Export <project> as a standalone application into <dir>, then exit.")));
        QVERIFY(help.contains(QStringLiteral("--update Install the latest release if it is newer, then exit.")));
        QVERIFY(help.contains(QStringLiteral("project A .orvp project to open.")));
    }

    // On a build server or over ssh: no display, no platform chosen. The options that show no
    // window answer all the same; an export writes its folder.
    void commandLineWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        const QString out = m_dir.filePath("headless");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "*--export <dir>*";
        QTest::newRow("short help") << QStringList{"-h"} << 0 << "*--update*";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "Vantelo Studio 0.10.6\n";
        QTest::newRow("export without a project") << QStringList{"--export", out} << 2 << "";
        QTest::newRow("export of a broken project") << QStringList{"--export", out, m_bad} << 1 << "";
        QTest::newRow("export") << QStringList{"--export", out, m_good} << 0
                                << QDir::toNativeSeparators(out + QStringLiteral("/泵站 Pump")) + "\n";
        QTest::newRow("export, folder after =") << QStringList{"--export=" + out + "2", m_good} << 0
                                                << QDir::toNativeSeparators(out + QStringLiteral("2/泵站 Pump")) + "\n";
        // The release feed is a closed port of this machine: a failure, said on standard error.
        QTest::newRow("update") << QStringList{"--update"} << 1 << "";
    }

    void commandLineWithoutADisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QProcessEnvironment env = vtltest::displaylessEnvironment(m_dir.filePath("headless-config"), m_dir.filePath("home"));
        env.insert("VTL_UPDATE_URL", "http://127.0.0.1:9/feed");
        vtltest::suppressForeignLeaks(env);
        const vtltest::ProgramRun r = vtltest::runProgram(vtltest::programPath("VanteloStudio"), args, env);
        QVERIFY(r.finished);
        QVERIFY2(r.exitCode == exitCode, r.err.constData());
        const QString printed = QString::fromUtf8(r.out);
        if (out.startsWith(QLatin1Char('*')))
            QVERIFY2(printed.contains(out.mid(1, out.size() - 2)), qPrintable(printed));
        else
            QCOMPARE(printed, out);
        // A failure says why, on standard error.
        QCOMPARE(r.err.trimmed().isEmpty(), exitCode == 0);
        if (exitCode == 0 && args.first().startsWith(QLatin1String("--export")))
            QVERIFY(QFileInfo::exists(printed.trimmed() + QStringLiteral("/project.orvp")));
    }

    // A line that needs the window, without a display: one line that says how to start it,
    // and exit 1, instead of the platform's abort.
    void aWindowWithoutADisplaySaysHowToStart_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("display");
        QTest::newRow("no words") << QStringList{} << QString();
        QTest::newRow("a project") << QStringList{m_good} << QString();
        QTest::newRow("a display that is not there") << QStringList{} << QStringLiteral(":4711");
    }
    void aWindowWithoutADisplaySaysHowToStart()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, display);
        QProcessEnvironment env = vtltest::displaylessEnvironment(m_dir.filePath("headless-config"), m_dir.filePath("home"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        env.insert("VTL_UPDATE_URL", "http://127.0.0.1:9/feed");
        vtltest::suppressForeignLeaks(env);
        const QString program = vtltest::programPath("VanteloStudio");
        const vtltest::ProgramRun r = vtltest::runProgram(program, args, env);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err, vtltest::noDisplayLine(program));
    }

    // Help and version of both programs: without a display, on standard output, at once (an
    // open dialog or window would hold the run until it is killed), in one form: Qt's parser's
    // usage line, the standard help and version options, the program's own, the project. The
    // Studio's parser refuses a line it cannot read the same way, on standard error with 1; the
    // Runtime reads its other words as they stand.
    void helpAndVersionOfBothPrograms_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("parts"); // in the output with its lines joined
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err"); // all of standard error
        const QStringList help{QStringLiteral("Usage: %1 [options] project"),
                               QStringLiteral("Options: -h, --help Displays help on commandline options. --help-all "
                                              "Displays help including Qt specific options. -v, --version Displays "
                                              "version information."),
                               QStringLiteral("Arguments: project A .orvp project to ")};
        const QStringList studio{QStringLiteral("--export <dir> Export <project>"), QStringLiteral("--update Install")};
        const QStringList runtime{QStringLiteral("--theme <dark|light> Run in the dark or the light theme."),
                                  QStringLiteral("--check Load the project"),
                                  QStringLiteral("--screenshot <file> Save a picture of the page")};
        const QStringList qtOptions{QStringLiteral("--platform <platformName[:options]>")};
        const QString s = QStringLiteral("VanteloStudio");
        const QString r = QStringLiteral("VanteloRuntime");
        const QStringList studioVersion{QStringLiteral("Vantelo Studio 0.10.6")};
        const QStringList runtimeVersion{QStringLiteral("Vantelo Runtime 0.10.6")};
        QTest::newRow("studio --help") << s << QStringList{"--help"} << help + studio << 0 << QString();
        QTest::newRow("studio -h") << s << QStringList{"-h"} << help + studio << 0 << QString();
        QTest::newRow("studio --help-all") << s << QStringList{"--help-all"} << help + studio + qtOptions << 0
                                           << QString();
        QTest::newRow("studio -v") << s << QStringList{"-v"} << studioVersion << 0 << QString();
        // Short options run together, as the parser reads them: the version is answered first.
        QTest::newRow("studio -hv") << s << QStringList{"-hv"} << studioVersion << 0 << QString();
        QTest::newRow("studio -vh") << s << QStringList{"-vh", m_good} << studioVersion << 0 << QString();
        QTest::newRow("studio -hh") << s << QStringList{"-hh"} << help + studio << 0 << QString();
        QTest::newRow("studio --help=1") << s << QStringList{"--help=1"} << QStringList() << 1
                                         << "Vantelo Studio: Unexpected value after '--help'.\n";
        QTest::newRow("studio --bogus") << s << QStringList{"--bogus"} << QStringList() << 1
                                        << "Vantelo Studio: Unknown option 'bogus'.\n";
        QTest::newRow("studio --bogus with a project") << s << QStringList{m_good, "--bogus"} << QStringList() << 1
                                                       << "Vantelo Studio: Unknown option 'bogus'.\n";
        QTest::newRow("studio -?") << s << QStringList{"-?"} << QStringList() << 1
                                   << "Vantelo Studio: Unknown option '?'.\n";
        // The application object takes its own options first; the parser answers the rest.
        QTest::newRow("studio -style fusion --bogus") << s << QStringList{"-style", "fusion", "--bogus"}
                                                      << QStringList() << 1
                                                      << "Vantelo Studio: Unknown option 'bogus'.\n";
        QTest::newRow("studio -reverse -v") << s << QStringList{"-reverse", "-v"} << studioVersion << 0 << QString();
        QTest::newRow("runtime --help") << r << QStringList{"--help"} << help + runtime << 0 << QString();
        QTest::newRow("runtime -h") << r << QStringList{"-h"} << help + runtime << 0 << QString();
        QTest::newRow("runtime --help-all") << r << QStringList{"--help-all"} << help + runtime + qtOptions << 0
                                            << QString();
        QTest::newRow("runtime --version") << r << QStringList{"--version"} << runtimeVersion << 0 << QString();
        QTest::newRow("runtime -v") << r << QStringList{"-v"} << runtimeVersion << 0 << QString();
        QTest::newRow("runtime -hv") << r << QStringList{"-hv"} << runtimeVersion << 0 << QString();
        QTest::newRow("runtime -vh") << r << QStringList{"-vh", m_good} << runtimeVersion << 0 << QString();
        // The Runtime reads its other words as they stand: none of them changes the answer.
        QTest::newRow("runtime, help after a project and --check")
            << r << QStringList{m_good, "--check", "--theme", "--help"} << help + runtime << 0 << QString();
        QTest::newRow("runtime, version among unknown words")
            << r << QStringList{"--bogus", "-v", m_bad} << runtimeVersion << 0 << QString();
        QTest::newRow("runtime, help=1 is no help") << r << QStringList{"--help=1", "--check", m_good}
                                                    << QStringList{"ok: 泵站 Pump"} << 0 << QString();
    }

    void helpAndVersionOfBothPrograms()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QStringList, parts);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QProcessEnvironment env = vtltest::displaylessEnvironment(m_dir.filePath("headless-config"), m_dir.filePath("home"));
        vtltest::suppressForeignLeaks(env);
        const vtltest::ProgramRun r = vtltest::runProgram(vtltest::programPath(qPrintable(program)), args, env, 15000);
        QVERIFY2(r.finished, "the program waited for something");
        // -1: it crashed or aborted.
        QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
        QCOMPARE(QString::fromUtf8(r.err), err);
        const QString printed = QString::fromUtf8(r.out).simplified();
        for (const QString &part : parts) {
            const QString wanted = part.contains(QLatin1String("%1")) ? part.arg(vtltest::programPath(qPrintable(program))) : part;
            QVERIFY2(printed.contains(wanted), qPrintable(QStringLiteral("%1\nnot in:\n%2").arg(wanted, printed)));
        }
        if (parts.size() <= 1)
            QCOMPARE(QString::fromUtf8(r.out), parts.isEmpty() ? QString() : parts.first() + QLatin1Char('\n'));
    }

    // Which lines start without a display: those the parser answers, and the export and the
    // update. The application object's own options are no words of the Studio's: alone they
    // leave the window to start on the desktop's platform; a platform chosen on the line wins.
    void linesWithoutAWindow_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("windowless");
        QTest::newRow("a project") << QStringList{"pump.orvp"} << false;
        QTest::newRow("nothing") << QStringList{} << false;
        QTest::newRow("-hv") << QStringList{"-hv"} << true;
        QTest::newRow("--help=1") << QStringList{"--help=1"} << true;
        QTest::newRow("--bogus") << QStringList{"pump.orvp", "--bogus"} << true;
        QTest::newRow("--export without a folder") << QStringList{"--export"} << true;
        QTest::newRow("--export=") << QStringList{"--export=out", "pump.orvp"} << true;
        QTest::newRow("--update") << QStringList{"--update"} << true;
        QTest::newRow("-reverse") << QStringList{"-reverse", "pump.orvp"} << false;
        QTest::newRow("--style fusion") << QStringList{"--style", "fusion", "pump.orvp"} << false;
        QTest::newRow("-stylesheet=") << QStringList{"-stylesheet=a.qss"} << false;
        QTest::newRow("-display") << QStringList{"-display", ":1", "pump.orvp"} << false;
        QTest::newRow("-qwindowtitle takes -h") << QStringList{"-qwindowtitle", "-h"} << false;
        QTest::newRow("-style fusion --bogus") << QStringList{"-style", "fusion", "--bogus"} << true;
        QTest::newRow("-platform chosen") << QStringList{"-platform", "xcb", "--help"} << false;
        QTest::newRow("--platform chosen") << QStringList{"--platform", "xcb", "--bogus"} << false;
    }

    void linesWithoutAWindow()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, windowless);
        const QStringList offscreen{"-platform", "offscreen"};
        QCOMPARE(vtltest::lineAfterWindowlessStart("VanteloStudio", args, studioNeedsNoWindow),
                 QStringList{"VanteloStudio"} + args + (windowless ? offscreen : QStringList()));
    }

    void updateWinsOverExport_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("up to date") << 0;
        QTest::newRow("update failed") << 1;
    }

    void updateWinsOverExport()
    {
        QFETCH(int, answer);
        freshConfig("update");
        shelltest::Parts parts;
        parts.exports->updateAnswer = answer;
        Console console;
        const int code = runStudio(*qApp, {"VanteloStudio", "--export", m_dir.filePath("out"), m_good, "--update"},
                                   parts.parts, console.out, console.err);
        QCOMPARE(code, answer);
        QCOMPARE(parts.exports->updates.load(), 1);
        QCOMPARE(parts.exports->calls.load(), 0);
    }

    void exportWritesTheFolderOnItsOwnLine()
    {
        freshConfig("export");
        shelltest::Parts parts;
        parts.exports->answer = m_dir.filePath("out/泵站 Pump");
        Console console;
        const int code = runStudio(*qApp, {"VanteloStudio", "--export", m_dir.filePath("out"), m_good, m_second},
                                   parts.parts, console.out, console.err);
        QCOMPARE(code, 0);
        QCOMPARE(Console::read(console.out), QDir::toNativeSeparators(parts.exports->answer) + QLatin1Char('\n'));
        QCOMPARE(Console::read(console.err), QString());
        // Only the first project, into the folder as given, never over an existing one, with
        // the look of the kit settings.
        QCOMPARE(parts.exports->calls.load(), 1);
        QCOMPARE(parts.exports->project.appName, QStringLiteral("泵站 Pump"));
        QCOMPARE(parts.exports->folder, m_dir.filePath("out"));
        QVERIFY(!parts.exports->overwrite);
        QVERIFY(!parts.exports->appearance.has_value());
        QCOMPARE(parts.exports->updates.load(), 0);
    }

    void failedExportSaysWhy()
    {
        freshConfig("export-failed");
        shelltest::Parts parts;
        parts.exports->error = QStringLiteral("目标已存在: %1").arg(m_dir.filePath("out/泵站 Pump"));
        Console console;
        const int code = runStudio(*qApp, {"VanteloStudio", "--export", m_dir.filePath("out"), m_good}, parts.parts,
                                   console.out, console.err);
        QCOMPARE(code, 1);
        QCOMPARE(Console::read(console.out), QString());
        QCOMPARE(Console::read(console.err), parts.exports->error + QLatin1Char('\n'));
    }

    // A first start: the configuration folder is made, no settings file is written, and
    // the theme follows the system with the kit's default accent.
    void firstStartRunsWithTheAutoTheme()
    {
        const QString config = freshConfig("first");
        SableQt::SableConfig::instance()->setThemeMode(SableQt::Theme::Dark);
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Dark);
        bool shown = false;
        QString title;
        QStringList opened{QStringLiteral("not asked")};
        shelltest::Parts parts;
        whenTheWindowShows([&](MainWindow *window) {
            shown = true;
            title = window->windowTitle();
            opened = parts.designer->opened;
        });
        const int code = runStudio(*qApp, {"VanteloStudio"}, parts.parts);
        QCOMPARE(code, 0);
        QVERIFY(shown);
        QCOMPARE(title, QStringLiteral("未命名 — Vantelo Studio"));
        QVERIFY(opened.isEmpty());
        QVERIFY(QFileInfo(config + QStringLiteral("/Vantelo")).isDir());
        QVERIFY(!QFileInfo::exists(config + QStringLiteral("/Vantelo/sable.json")));
        QCOMPARE(SableQt::SableConfig::instance()->themeMode(), SableQt::Theme::Auto);
        QCOMPARE(SableQt::ThemeManager::instance()->theme(), SableQt::Theme::Auto);
        QCOMPARE(SableQt::ThemeManager::instance()->accentColor(), QColor(QStringLiteral("#009faa")));
        QCOMPARE(currentLanguage(), normalizeLanguage(QStringLiteral("Auto")));
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Vantelo"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Vantelo Studio"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("0.10.6"));
    }

    // A settings file the start or a file dialog reads that is no regular file, and anything
    // but a lock where a settings file's lock goes, never holds the Studio: the window shows,
    // a file dialog opened from it is cancelled and another saves as (which writes Qt's
    // dialogs' settings under their lock), the Studio's settings are written as opening a
    // project writes them, the node stays as it was, and it is named once in the window and
    // on standard error, in the interface's language.
    void settingsThatAreNoRegularFileNeverHoldTheStart_data()
    {
        QTest::addColumn<QString>("file"); // in the configuration folder
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("english"); // a regular sable.json asks for English
        QTest::newRow("kit settings") << "Vantelo/sable.json" << "fifo" << false;
        QTest::newRow("the Studio's settings") << "Vantelo/Vantelo Studio.conf" << "fifo" << false;
        QTest::newRow("the Studio's settings, English") << "Vantelo/Vantelo Studio.conf" << "fifo" << true;
        QTest::newRow("the organisation's settings") << "Vantelo.conf" << "fifo" << false;
        QTest::newRow("the organisation's settings, English") << "Vantelo.conf" << "fifo" << true;
        QTest::newRow("Qt's file dialogs' settings") << "QtProject.conf" << "fifo" << false;
        QTest::newRow("Qt's file dialogs' settings, English") << "QtProject.conf" << "fifo" << true;
        for (const char *lock : {"QtProject.conf.lock", "Vantelo/Vantelo Studio.conf.lock"}) {
            for (const char *kind : {"fifo", "link to fifo", "folder", "dangling link"})
                QTest::addRow("%s, %s", lock, kind) << lock << kind << false;
        }
        QTest::newRow("the Studio's settings' lock, a FIFO, English")
            << "Vantelo/Vantelo Studio.conf.lock" << "fifo" << true;
    }
    void settingsThatAreNoRegularFileNeverHoldTheStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(bool, english);
        const QString config = m_dir.filePath(
            QStringLiteral("fifo-%1-%2-%3").arg(QString(file).replace('/', '-'), QString(kind).replace(' ', '-')).arg(english));
        const QString path = config + QLatin1Char('/') + file;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        const QString fifo = kind == QLatin1String("link to fifo") ? config + QStringLiteral("/elsewhere.fifo") : path;
        if (kind.contains(QLatin1String("fifo")))
            QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (kind == QLatin1String("link to fifo"))
            QVERIFY(QFile::link(fifo, path));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("dangling link"))
            QVERIFY(QFile::link(config + QStringLiteral("/gone"), path));
        const QString nodeBefore = vtltest::nodeOf(path);
        if (english) {
            QVERIFY(vtltest::writeFileAt(config + QStringLiteral("/Vantelo/sable.json"),
                                         R"({"SableQtWidgets": {"LocaleName": "en_US"}})"));
        }
        const QString errPath = config + QStringLiteral("/err.txt");
        const QString scratch = config + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(scratch));
        std::optional<vtltest::FifoWatch> watch;
        if (kind.contains(QLatin1String("fifo")))
            watch.emplace(fifo);
        const vtltest::ChildResult result =
            startWindowInChild(config, scratch, errPath, [&path, &scratch](MainWindow *window, QString *message) {
                QStringList bars;
                for (SableQt::InfoBar *bar : window->findChildren<SableQt::InfoBar *>())
                    bars.append(QString::number(bar->duration() < 0) + u'|' + bar->content());
                const QStringList wanted{QStringLiteral("1|") + settingsFileRefusal(path)};
                const QString saved = cancelOneFileDialogAndSaveAsWithAnother(window, scratch + QStringLiteral("/pump"));
                {
                    // What opening a project writes.
                    QSettings settings;
                    settings.setValue(kLastProjectDirKey, scratch);
                    settings.sync();
                }
                *message = QStringLiteral("bars %1, wanted %2, saved as %3").arg(bars.join(u';'), wanted.first(), saved);
                return bars == wanted && saved == scratch + QStringLiteral("/pump.orvp");
            });
        if (watch)
            QVERIFY2(!watch->opened(), "the FIFO was opened");
        QVERIFY2(!result.timedOut, "the start waits on the node");
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(vtltest::nodeOf(path), nodeBefore);
        const QString err = QString::fromUtf8(vtltest::readBytes(errPath));
        const QString named = QDir::toNativeSeparators(path);
        QCOMPARE(err.count(named), 1);
        if (english && !file.endsWith(QLatin1String(".lock"))) {
            QVERIFY2(err.contains(QStringLiteral("The settings file %1 is not a regular file").arg(named)), qPrintable(err));
        } else if (english) {
            QVERIFY2(err.contains(QStringLiteral("where a settings file's lock goes, %1").arg(named)), qPrintable(err));
        }
    }

    // A kit settings file the Studio cannot read is kept beside itself, under a name nothing
    // held, before the window can save over it: the window says once which file it was and
    // where it went, standard error says the same, and a setting changed afterwards is saved
    // to a new file while the kept one stays as it was. A file of no bytes holds no choice:
    // nothing is said or kept.
    void unreadKitSettingsAreKeptAndSaidOnce_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("kept");
        // Not raw strings: moc reads their open quote as one that runs on.
        QTest::newRow("garbage") << QByteArray("\x00\xff\xfe garbage", 12) << true;
        QTest::newRow("cut short") << QByteArray("{\"SableQtWidgets\": {\"LocaleName\": \"en_") << true;
        QTest::newRow("a number") << QByteArray("42") << true;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void unreadKitSettingsAreKeptAndSaidOnce()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, kept);
        static int round = 0;
        const QString config = m_dir.filePath(QStringLiteral("unread-%1").arg(++round));
        const QString folder = config + QStringLiteral("/Vantelo");
        const QString file = folder + QStringLiteral("/sable.json");
        QVERIFY(vtltest::writeFileAt(file, content));
        const QString errPath = config + QStringLiteral("/err.txt");
        const QString scratch = config + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(scratch));
        const auto keptFiles = [&folder] {
            return QDir(folder).entryList({QStringLiteral("sable.json.broken-*")}, QDir::AllEntries | QDir::System);
        };
        const vtltest::ChildResult result =
            startWindowInChild(config, scratch, errPath, [&](MainWindow *window, QString *message) {
                QStringList bars;
                for (SableQt::InfoBar *bar : window->findChildren<SableQt::InfoBar *>())
                    bars.append(QString::number(bar->duration() < 0) + u'|' + bar->content());
                const QStringList names = keptFiles();
                QStringList wanted;
                if (kept && names.size() == 1) {
                    wanted.append(QStringLiteral("1|")
                                  + translateText("无法读取设置文件 %1，已将它保留为 %2；本次运行从默认设置开始")
                                        .arg(file, folder + u'/' + names.first()));
                }
                // What the settings page does with a change.
                SableQt::SableConfig::instance()->setThemeMode(SableQt::Theme::Dark);
                const bool saved = SableQt::SableConfig::instance()->save();
                *message = QStringLiteral("bars %1, wanted %2, saved %3").arg(bars.join(u';'), wanted.join(u';')).arg(saved);
                return bars == wanted && saved;
            });
        QVERIFY2(!result.timedOut, "the start never showed its window");
        QVERIFY2(result.ok, qPrintable(result.message));
        const QStringList names = keptFiles();
        QCOMPARE(names.size(), kept ? 1 : 0);
        QVERIFY(QFileInfo(file).isFile());
        const QJsonObject saved = QJsonDocument::fromJson(vtltest::readBytes(file)).object();
        QCOMPARE(saved.value(QStringLiteral("SableQtWidgets")).toObject().value(QStringLiteral("ThemeMode")).toString(),
                 QStringLiteral("Dark"));
        const QString err = QString::fromUtf8(vtltest::readBytes(errPath));
        if (kept) {
            QVERIFY2(QRegularExpression(QStringLiteral("^sable\\.json\\.broken-\\d{8}-\\d{6}$")).match(names.first()).hasMatch(),
                     qPrintable(names.first()));
            QCOMPARE(vtltest::readBytes(folder + u'/' + names.first()), content);
            QCOMPARE(err.count(QDir::toNativeSeparators(folder + u'/' + names.first())), 1);
        } else {
            QVERIFY2(!err.contains(QDir::toNativeSeparators(file)), qPrintable(err));
        }
    }

    // A home folder whose name is not valid UTF-8 (and no XDG_CONFIG_HOME) reaches the Studio
    // as text that names a twin: the Studio makes no such twin, writes nothing into one an
    // earlier run left, runs with this run's settings alone, and names the folder by its bytes
    // once in the window and on standard error. A file dialog saves as, the Studio's and the
    // kit's settings are written as the window writes them.
    void aHomeFolderNotInUtf8MakesNoTwin_data()
    {
        QTest::addColumn<bool>("twinThere");
        QTest::newRow("alone") << false;
        QTest::newRow("the twin an earlier run left") << true;
    }
    void aHomeFolderNotInUtf8MakesNoTwin()
    {
        QFETCH(bool, twinThere);
        static int round = 0;
        const QString folder = m_dir.filePath(QStringLiteral("home-%1").arg(++round));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray home = QFile::encodeName(folder) + "/h\xff";
        const QString twin = QFile::decodeName(home);
        QCOMPARE(::mkdir(home.constData(), 0700), 0);
        const auto removeHome = qScopeGuard([&home] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(home.toStdString()), ignored);
        });
        if (twinThere) {
            QVERIFY(vtltest::writeFileAt(twin + QStringLiteral("/.config/Vantelo/Vantelo Studio.conf"),
                                         "[studio]\nlastProjectDir=/twin\n"));
        }
        const auto twinEntries = [&twin] {
            QStringList entries;
            QDirIterator it(twin, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                entries.append(path + u'=' + QString::fromUtf8(vtltest::readBytes(path)));
            }
            entries.sort();
            return entries;
        };
        const QStringList twinBefore = twinEntries();
        const QString scratch = folder + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(scratch));
        const QString errPath = folder + QStringLiteral("/err.txt");
        const QString config = twin + QStringLiteral("/.config");

        const vtltest::ChildResult result = vtltest::runInChildWithin(
            20000,
            [&] {
                for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
                    qunsetenv(name);
                qputenv("HOME", home);
                qputenv("TMPDIR", QFile::encodeName(scratch));
            },
            [&](QString *message) {
                bool seen = false;
                whenTheWindowShows([&](MainWindow *window) {
                    QStringList bars;
                    for (SableQt::InfoBar *bar : window->findChildren<SableQt::InfoBar *>())
                        bars.append(QString::number(bar->duration() < 0) + u'|' + bar->content());
                    const QStringList wanted{QStringLiteral("1|") + settingsFileRefusal(config)};
                    const QString saved =
                        cancelOneFileDialogAndSaveAsWithAnother(window, scratch + QStringLiteral("/pump"));
                    {
                        QSettings settings;
                        settings.setValue(kLastProjectDirKey, scratch);
                        settings.sync();
                    }
                    SableQt::SableConfig::instance()->setThemeMode(SableQt::Theme::Dark);
                    SableQt::SableConfig::instance()->save();
                    *message = QStringLiteral("bars %1, wanted %2, saved as %3").arg(bars.join(u';'), wanted.first(), saved);
                    seen = bars == wanted && saved == scratch + QStringLiteral("/pump.orvp");
                });
                shelltest::Parts parts;
                FILE *err = std::fopen(QFile::encodeName(errPath).constData(), "w");
                const int code = runStudio(*qApp, {"VanteloStudio"}, parts.parts, stdout, err);
                std::fclose(err);
                *message = QStringLiteral("code %1, %2").arg(code).arg(*message);
                return code == 0 && seen;
            });
        QVERIFY2(!result.timedOut, "the start never showed its window");
        QVERIFY2(result.ok, qPrintable(result.message));
        if (twinThere)
            QCOMPARE(twinEntries(), twinBefore);
        else
            QVERIFY2(!QFileInfo::exists(twin), qPrintable(twinEntries().join(u'\n')));
        const QString err = QString::fromUtf8(vtltest::readBytes(errPath));
        QCOMPARE(err.count(QDir::toNativeSeparators(QFile::decodeName(QFile::encodeName(folder))) + QStringLiteral("/h\\xff/.config")), 1);
    }

    // The private folder a killed start left in the temporary folder goes at the next start.
    void privateSettingsFolderLeftByAKillGoesAtTheStart()
    {
        const QString config = freshConfig(QStringLiteral("left-private"));
        const QString scratch = config + QStringLiteral("/tmp");
        const QString left = scratch + QStringLiteral("/vantelo-settings-Qz81kL");
        QVERIFY(vtltest::writeFileAt(left + QStringLiteral("/user/Vantelo/Vantelo Studio.conf"), "[General]\n"));
        QVERIFY(vtltest::leaveLockOfEndedProcess(left + QStringLiteral("/owner.lock")));
        const vtltest::ChildResult result = startWindowInChild(config, scratch, QStringLiteral("/dev/null"),
                                                               [](MainWindow *, QString *) { return true; });
        QVERIFY2(result.ok, qPrintable(result.message));
        QVERIFY(!QFileInfo::exists(left));
    }

    void storedLookIsApplied()
    {
        const QString config = freshConfig("stored");
        QVERIFY(vtltest::writeFileAt(config + QStringLiteral("/Vantelo/sable.json"),
                          R"({"SableQtWidgets":{"ThemeMode":"Dark","ThemeColor":"#c42b1c"}})"));
        whenTheWindowShows([](MainWindow *) {});
        shelltest::Parts parts;
        QCOMPARE(runStudio(*qApp, {"VanteloStudio"}, parts.parts), 0);
        QCOMPARE(SableQt::ThemeManager::instance()->theme(), SableQt::Theme::Dark);
        QCOMPARE(SableQt::ThemeManager::instance()->accentColor(), QColor(QStringLiteral("#c42b1c")));
    }

    // The window shows first, then the project opens; extra names are ignored.
    void projectOnTheCommandLineOpensInTheWindow()
    {
        freshConfig("project");
        shelltest::Parts parts;
        QStringList opened;
        bool shownFirst = false;
        // Asked while the window lives: the page goes with it.
        whenTheWindowShows([&](MainWindow *) {
            opened = parts.designer->opened;
            shownFirst = parts.designer->windowShownAtOpen;
        });
        QCOMPARE(runStudio(*qApp, {"VanteloStudio", m_good, m_second}, parts.parts), 0);
        QCOMPARE(opened, QStringList{m_good});
        QVERIFY(shownFirst);
    }

    // A project named with bytes that are not UTF-8 is not opened in its stead where a file is
    // named with the text the Studio received (its twin): the window says why instead.
    void projectNamedWithOtherBytesIsNotTakenForItsTwin()
    {
        const QString config = freshConfig("twin");
        QVERIFY(vtltest::writeFileAt(config + QStringLiteral("/Vantelo/sable.json"),
                                     R"({"SableQtWidgets":{"LocaleName":"zh_CN"}})"));
        const QByteArray bytes = QFile::encodeName(m_dir.filePath("plant")) + "\xff/pump.orvp";
        const QString received = QFile::decodeName(bytes);
        QVERIFY(vtltest::writeFileAt(received, projectJson(QStringLiteral("the twin"))));
        shelltest::Parts parts;
        QStringList opened{QStringLiteral("not asked")};
        QString notice;
        whenTheWindowShows([&](MainWindow *window) {
            opened = parts.designer->opened;
            for (SableQt::InfoBar *bar : window->findChildren<SableQt::InfoBar *>()) {
                if (bar->kind() == SableQt::InfoBarIcon::Error)
                    notice = bar->title() + QLatin1Char('|') + bar->content();
            }
        });
        QCOMPARE(runStudio(*qApp, {"VanteloStudio", received}, parts.parts, stdout, stderr, {"VanteloStudio", bytes}), 0);
        QDir(QFileInfo(received).absolutePath()).removeRecursively();
        QCOMPARE(opened, QStringList());
        QCOMPARE(notice, QStringLiteral("无法打开工程|路径中有不是有效 UTF-8 的名称，无法按原样使用: %1")
                             .arg(QDir::toNativeSeparators(m_dir.filePath("plant") + QStringLiteral("\\xff/pump.orvp"))));
    }

    // The panel's seams hold the Studio's own editors once it runs: the route review, and the
    // template list sorted by name rather than by id as the stand-in has it.
    void realEditorsAreInstalled()
    {
        freshConfig("editors");
        shelltest::Parts parts;
        bool reviewInstalled = false;
        QStringList listed;
        whenTheWindowShows([&](MainWindow *) {
            using RouteEdit = bool (*)(const ProjectEdits &, const QJsonObject &, const QString &,
                                       const QJsonArray &, QWidget *);
            const auto *review = panelServices().editCardRoutes.target<RouteEdit>();
            reviewInstalled = review && *review == &editCardRoutes;
            SableQt::ComboBox combo;
            const QJsonObject templates{{"t1", QJsonObject{{"name", "Zed"}, {"parser", "hex"}}},
                                        {"t2", QJsonObject{{"name", "Alpha"}, {"parser", "hex"}}},
                                        {"t3", QJsonObject{{"name", "Lines"}, {"parser", "line"}}}};
            panelServices().fillTemplateChoices(&combo, templates, "t1", "独立配置", "hex");
            for (int i = 0; i < combo.count(); ++i)
                listed << combo.itemText(i);
            listed << combo.currentText();
        });
        QCOMPARE(runStudio(*qApp, {"VanteloStudio"}, parts.parts), 0);
        QVERIFY(reviewInstalled);
        QCOMPARE(listed, (QStringList{"独立配置", "Alpha", "Zed", "Zed"}));
        panelServices() = standInPanelServices();
    }

    // With the stand-in designer: a file that does not load leaves the window open with the
    // designer's notice; one that loads names the window.
    void brokenProjectLeavesTheWindowWithANotice()
    {
        const QString config = freshConfig("broken");
        QVERIFY(vtltest::writeFileAt(config + QStringLiteral("/Vantelo/sable.json"),
                          R"({"SableQtWidgets":{"LocaleName":"zh_CN"}})"));
        QString title;
        QString notice;
        bool visible = false;
        whenTheWindowShows([&](MainWindow *window) {
            visible = window->isVisible();
            title = window->windowTitle();
            for (SableQt::InfoBar *bar : window->findChildren<SableQt::InfoBar *>()) {
                if (bar->kind() == SableQt::InfoBarIcon::Error)
                    notice = bar->title();
            }
        });
        QCOMPARE(runStudio(*qApp, {"VanteloStudio", m_bad}), 0);
        QVERIFY(visible);
        QCOMPARE(notice, QStringLiteral("无法打开工程"));
        QCOMPARE(title, QStringLiteral("未命名 — Vantelo Studio"));

        whenTheWindowShows([&](MainWindow *window) { title = window->windowTitle(); });
        QCOMPARE(runStudio(*qApp, {"VanteloStudio", m_good}), 0);
        QCOMPARE(title, QStringLiteral("pump.orvp — Vantelo Studio"));
    }

    void storedLanguageIsInstalled()
    {
        const QString config = freshConfig("english");
        QVERIFY(vtltest::writeFileAt(config + QStringLiteral("/Vantelo/sable.json"),
                          R"({"SableQtWidgets":{"LocaleName":"en_US"}})"));
        QString entry;
        whenTheWindowShows([&entry](MainWindow *window) {
            entry = qobject_cast<SableQt::NavigationTreeWidget *>(
                        window->navigationInterface()->widget(QStringLiteral("preview")))
                        ->text();
        });
        QCOMPARE(runStudio(*qApp, {"VanteloStudio"}), 0);
        QCOMPARE(currentLanguage(), QStringLiteral("en_US"));
        QCOMPARE(entry, QStringLiteral("Preview"));
    }
};

QTEST_MAIN(TestStudioProgram)
#include "tst_studioprogram.moc"
