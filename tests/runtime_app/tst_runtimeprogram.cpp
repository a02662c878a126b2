// The built Runtime program, run as an operator would: every row of its exit codes, the
// project found beside it, the look taken from an export's appearance file, and the
// screenshot of the page at its canvas size. The two rows that need an operator (a
// cancelled open dialog, a closed error box) run the start-up in this process.
#include "runtime_app/startup.h"

#include "kit/components/dialogs/messagebox.h"
#include "runtime/hmi/pagememory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>

#include "kit/kittest.h"
#include "common/files.h"
#include "common/programrun.h"
#include "common/testpaths.h"
#include "common/sanitized.h"
#include "common/windowlessline.h"

namespace {

QByteArray projectJson(const QString &appName, int width, int height)
{
    const QJsonObject label{{"id", "hello"},
                            {"type", "Label"},
                            {"geometry", QJsonObject{{"x", 20}, {"y", 20}, {"w", 200}, {"h", 40}}},
                            {"properties", QJsonObject{{"text", "Hello"}}}};
    const QJsonObject root{{"appName", appName},
                           {"version", "1.5"},
                           {"canvas", QJsonObject{{"width", width}, {"height", height}, {"gridSize", 10}}},
                           {"widgets", QJsonArray{label}}};
    return QJsonDocument(root).toJson();
}

// A page of data tables, the dearest everyday widget: 3,000 of them needed 2 GB.
QByteArray tablesProject(int count, const QSize &canvas = QSize(1200, 800))
{
    QJsonArray widgets;
    for (int i = 0; i < count; ++i) {
        widgets.append(QJsonObject{{"id", QStringLiteral("t%1").arg(i)},
                                   {"type", "DataTable"},
                                   {"geometry", QJsonObject{{"x", (i % 50) * 10}, {"y", (i / 50) * 10}, {"w", 300}, {"h", 200}}}});
    }
    return QJsonDocument(QJsonObject{{"appName", "Tables"},
                                      {"version", "1.5"},
                                      {"canvas", QJsonObject{{"width", canvas.width()}, {"height", canvas.height()}}},
                                      {"widgets", widgets}})
        .toJson();
}

// Sanitizers reserve more address space than any limit a test may set.
constexpr bool kSanitizedRuntime = vtltest::kSanitized;

// A project whose image widget and icon name the given files.
QByteArray projectWithFiles(const QString &image, const QString &icon)
{
    const QJsonObject picture{{"id", "picture"},
                              {"type", "ImageDisplay"},
                              {"geometry", QJsonObject{{"x", 20}, {"y", 20}, {"w", 200}, {"h", 150}}},
                              {"properties", QJsonObject{{"imagePath", image}}}};
    QJsonObject root{{"appName", "Files"}, {"version", "1.5"}, {"widgets", QJsonArray{picture}}};
    if (!icon.isEmpty())
        root.insert("icon", icon);
    return QJsonDocument(root).toJson();
}

using Run = vtltest::ProgramRun;

} // namespace

class TestRuntimeProgram : public QObject
{
    Q_OBJECT

public:
    QTemporaryDir m_dir;
    QString m_good;
    QString m_bad;

    Run run(const QStringList &args, const QString &program = vtltest::programPath("VanteloRuntime"), int waitMs = 30000)
    {
        QProcessEnvironment env = vtltest::offscreenEnvironment(m_dir.filePath("config"));
        env.insert("HOME", m_dir.filePath("home"));
        return vtltest::runProgram(program, args, env, waitMs);
    }

    // A copy of the program in a folder of its own, to place projects beside it, with the
    // libraries its file list names beside it as an installation has them (a test build's
    // program finds them beside itself).
    QString programCopy(const QString &folder)
    {
        QDir().mkpath(folder);
        const QString copy = folder + QStringLiteral("/VanteloRuntime");
        QFile::remove(copy);
        if (!QFile::copy(vtltest::programPath("VanteloRuntime"), copy))
            return QString();
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
        const QDir built = QFileInfo(vtltest::programPath("VanteloRuntime")).absoluteDir();
        QFile list(built.filePath(QStringLiteral("runtime-files.txt")));
        if (list.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : list.readAll().split('\n')) {
                const QString entry = QString::fromUtf8(line).trimmed();
                if (entry.isEmpty() || entry == QLatin1String("VanteloRuntime"))
                    continue;
                QFile::remove(folder + u'/' + entry);
                QFile::link(built.filePath(entry), folder + u'/' + entry);
            }
        }
        return copy;
    }

    static QRgb centreOf(const QString &png)
    {
        const QImage image(png);
        return image.isNull() ? 0 : image.pixel(image.width() - 5, image.height() - 5);
    }

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        QVERIFY(m_dir.isValid());
        QVERIFY(QFileInfo(vtltest::programPath("VanteloRuntime")).isExecutable());
        // Nothing beside the built program may stand in for a project.
        QVERIFY(!QFileInfo::exists(QFileInfo(vtltest::programPath("VanteloRuntime")).absolutePath()
                                   + QStringLiteral("/project.orvp")));
        m_good = m_dir.filePath("pump.orvp");
        m_bad = m_dir.filePath("broken.orvp");
        QVERIFY(vtltest::writeFileAt(m_good, projectJson(QStringLiteral("泵站 Pump"), 1200, 800)));
        QVERIFY(vtltest::writeFileAt(m_bad, "{ \"appName\": "));
        QVERIFY(vtltest::writeFileAt(m_dir.filePath("CAPS.ORVP"), projectJson(QStringLiteral("Caps"), 300, 200)));
        QCOMPARE(mkfifo(QFile::encodeName(m_dir.filePath("fifo.png")).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), m_dir.filePath("null.png")));
    }

    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString shot = m_dir.filePath("never.png");
        QTest::newRow("check without any project") << QStringList{"--check"} << 1 << QString()
                                                  << QStringLiteral("no project.orvp found\n");
        QTest::newRow("check, project loads") << QStringList{"--check", m_good} << 0
                                              << QStringLiteral("ok: 泵站 Pump\n") << QString();
        QTest::newRow("extension in capitals") << QStringList{m_dir.filePath("CAPS.ORVP"), "--check"} << 0
                                               << QStringLiteral("ok: Caps\n") << QString();
        QTest::newRow("first project wins") << QStringList{"--check", m_good, m_bad} << 0
                                            << QStringLiteral("ok: 泵站 Pump\n") << QString();
        QTest::newRow("check with screenshot only checks")
            << QStringList{"--check", "--screenshot", shot, m_good} << 0 << QStringLiteral("ok: 泵站 Pump\n")
            << QString();
        QTest::newRow("check, project missing")
            << QStringList{"--check", m_dir.filePath("nowhere.orvp")} << 1 << QString() << QStringLiteral("*");
        QTest::newRow("check, project broken") << QStringList{"--check", m_bad} << 1 << QString()
                                               << QStringLiteral("*");
        QTest::newRow("screenshot cannot be saved")
            << QStringList{m_good, "--screenshot", m_dir.filePath("shot.unknownformat")} << 1 << QString()
            << QStringLiteral("cannot save %1\n").arg(m_dir.filePath("shot.unknownformat"));
        QTest::newRow("screenshot into a missing folder")
            << QStringList{m_good, "--screenshot", m_dir.filePath("no/such/folder/shot.png")} << 1 << QString()
            << QStringLiteral("cannot save %1\n").arg(m_dir.filePath("no/such/folder/shot.png"));
        // Refused before anything is opened: a FIFO would hold the program until read.
        for (const char *name : {"fifo.png", "null.png"})
            QTest::newRow(qPrintable(QStringLiteral("screenshot into %1").arg(QLatin1String(name))))
                << QStringList{m_good, "--screenshot", m_dir.filePath(name)} << 1 << QString()
                << QStringLiteral("cannot save %1\n").arg(m_dir.filePath(name));
    }

    void exitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run r = run(args);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(QString::fromUtf8(r.out), out);
        if (err == QLatin1String("*")) {
            // The loader's own message, on one line of its own.
            QVERIFY(r.err.endsWith('\n'));
            QVERIFY(r.err.trimmed().size() > 0);
            QCOMPARE(r.err.count('\n'), 1);
        } else {
            QCOMPARE(QString::fromUtf8(r.err), err);
        }
        QVERIFY(!QFileInfo::exists(m_dir.filePath("never.png")));
    }

    // A name whose bytes are not valid UTF-8 reaches the program as text with replacement
    // characters, which names another file where one of that text exists: the project named
    // on the command line, or beside a program in such a folder, is refused, never its twin.
    void aProjectNamedWithOtherBytesIsNotTakenForItsTwin_data()
    {
        QTest::addColumn<QString>("script"); // $0 the program, $1 a project, $2 the program's folder
        QTest::addColumn<QString>("named");  // what the message names, in the work folder
        QTest::addColumn<bool>("absolute");  // named by its whole path
        QTest::newRow("named on the command line")
            << R"sh(folder=$(printf 'plant\377'); mkdir -p "$folder" && cp "$1" "$folder/p.orvp" &&
                   exec "$0" --check "$folder/p.orvp")sh"
            << QStringLiteral("plant\\xff/p.orvp") << false;
        QTest::newRow("beside the program")
            << R"sh(folder=$(printf 'plant\377'); mkdir -p "$folder" && cp "$1" "$folder/project.orvp" &&
                   ln "$0" "$folder/VanteloRuntime" && LD_LIBRARY_PATH="$2" exec "$folder/VanteloRuntime" --check)sh"
            << QStringLiteral("plant\\xff") << true;
    }
    void aProjectNamedWithOtherBytesIsNotTakenForItsTwin()
    {
        QFETCH(QString, script);
        QFETCH(QString, named);
        QFETCH(bool, absolute);
        QTemporaryDir work;
        const QByteArray raw = QFile::encodeName(work.path()) + "/plant\xff";
        const auto removeRaw = qScopeGuard([raw] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(raw.toStdString()), ignored);
        });
        // The twin: what the text the program receives names.
        QVERIFY(vtltest::writeFileAt(work.filePath(QStringLiteral("plant\uFFFD/p.orvp")), projectJson(QStringLiteral("Twin"), 300, 200)));
        QVERIFY(vtltest::writeFileAt(work.filePath(QStringLiteral("plant\uFFFD/project.orvp")),
                                     projectJson(QStringLiteral("Twin"), 300, 200)));
        QVERIFY(vtltest::writeFileAt(work.filePath(QStringLiteral("plant\uFFFD/VanteloRuntime")), "#!/bin/sh\n"));
        QProcessEnvironment env = vtltest::offscreenEnvironment(m_dir.filePath("config"));
        env.insert("HOME", m_dir.filePath("home"));
        const QString programFolder = QFileInfo(vtltest::programPath("VanteloRuntime")).absolutePath();
        const Run r = vtltest::runProgram(QStringLiteral("/bin/sh"),
                                          {QStringLiteral("-c"), script, vtltest::programPath("VanteloRuntime"), m_good,
                                           programFolder},
                                          env, 30000, work.path());
        QVERIFY(r.finished);
        QCOMPARE(QString::fromUtf8(r.out), QString());
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(QString::fromUtf8(r.err).trimmed(),
                 QStringLiteral("路径中有不是有效 UTF-8 的名称，无法按原样使用: %1")
                     .arg(QDir::toNativeSeparators(absolute ? work.filePath(named) : named)));
    }

    // On a build server or over ssh: no display, no platform chosen. What shows no window
    // answers all the same.
    void answersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("version") << QStringList{"--version"} << 0 << QStringLiteral("Vantelo Runtime 0.10.6\n")
                                 << QString();
        QTest::newRow("version before a project") << QStringList{"--version", m_good} << 0
                                                  << QStringLiteral("Vantelo Runtime 0.10.6\n") << QString();
        QTest::newRow("short version") << QStringList{"-v"} << 0 << QStringLiteral("Vantelo Runtime 0.10.6\n")
                                       << QString();
        // Help wins over everything else on the line: nothing is loaded, nothing asked.
        QTest::newRow("help") << QStringList{"--help"} << 0 << QStringLiteral("*--screenshot <file>*") << QString();
        QTest::newRow("short help") << QStringList{"-h"} << 0 << QStringLiteral("*--theme <dark|light>*")
                                    << QString();
        QTest::newRow("help with a project to check") << QStringList{"--check", m_good, "--help"} << 0
                                                      << QStringLiteral("*Usage: *") << QString();
        // Short options run together, as Qt's parser reads them: the version is answered first.
        QTest::newRow("-hv") << QStringList{"-hv"} << 0 << QStringLiteral("Vantelo Runtime 0.10.6\n") << QString();
        QTest::newRow("-vh") << QStringList{"-vh", m_good} << 0 << QStringLiteral("Vantelo Runtime 0.10.6\n")
                             << QString();
        QTest::newRow("check, project loads") << QStringList{"--check", m_good} << 0
                                              << QStringLiteral("ok: 泵站 Pump\n") << QString();
        // Words that are no option of the Runtime's are read as they stand, and left.
        QTest::newRow("check among unknown words") << QStringList{"--bogus", "--help=1", "--check", m_good} << 0
                                                   << QStringLiteral("ok: 泵站 Pump\n") << QString();
        QTest::newRow("check without any project") << QStringList{"--check"} << 1 << QString()
                                                  << QStringLiteral("no project.orvp found\n");
        QTest::newRow("check, project broken") << QStringList{"--check", m_bad} << 1 << QString()
                                               << QStringLiteral("*");
    }

    void answersWithoutADisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcessEnvironment env = vtltest::displaylessEnvironment(m_dir.filePath("config"), m_dir.filePath("home"));
        const Run r = vtltest::runProgram(vtltest::programPath("VanteloRuntime"), args, env);
        QVERIFY(r.finished);
        QVERIFY2(r.exitCode == exitCode, r.err.constData());
        if (out.startsWith(QLatin1Char('*')))
            QVERIFY2(QString::fromUtf8(r.out).contains(out.mid(1, out.size() - 2)), r.out.constData());
        else
            QCOMPARE(QString::fromUtf8(r.out), out);
        if (err == QLatin1String("*"))
            QVERIFY2(r.err.endsWith('\n') && r.err.count('\n') == 1, r.err.constData());
        else
            QCOMPARE(QString::fromUtf8(r.err), err);
    }

    // A line that starts the window, without a display: one line that says how to start it,
    // and exit 1, instead of the platform's abort. Unknown words still start the window.
    void aWindowWithoutADisplaySaysHowToStart_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("display");
        QTest::newRow("a project") << QStringList{m_good} << QString();
        QTest::newRow("an unknown word") << QStringList{"--bogus"} << QString();
        QTest::newRow("a theme and a project") << QStringList{"--theme", "dark", m_good} << QString();
        QTest::newRow("a display that is not there") << QStringList{m_good} << QStringLiteral(":4711");
    }
    void aWindowWithoutADisplaySaysHowToStart()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, display);
        QProcessEnvironment env = vtltest::displaylessEnvironment(m_dir.filePath("config"), m_dir.filePath("home"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        const QString program = vtltest::programPath("VanteloRuntime");
        const Run r = vtltest::runProgram(program, args, env);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err, vtltest::noDisplayLine(program));
    }

    // Which lines start without a display: help, version and --check. The Runtime reads its
    // other words as they stand, so a word its help does not name starts the window.
    void linesWithoutAWindow_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("windowless");
        QTest::newRow("a project") << QStringList{"pump.orvp"} << false;
        QTest::newRow("-h") << QStringList{"pump.orvp", "-h"} << true;
        QTest::newRow("-hv") << QStringList{"-hv"} << true;
        QTest::newRow("-vh") << QStringList{"-vh"} << true;
        QTest::newRow("--help-all") << QStringList{"--help-all"} << true;
        QTest::newRow("--check") << QStringList{"--check", "pump.orvp"} << true;
        QTest::newRow("--help=1") << QStringList{"--help=1"} << false;
        QTest::newRow("--bogus") << QStringList{"--bogus", "pump.orvp"} << false;
        QTest::newRow("--theme dark") << QStringList{"--theme", "dark", "pump.orvp"} << false;
        QTest::newRow("-qwindowtitle takes -v") << QStringList{"-qwindowtitle", "-v"} << false;
        QTest::newRow("-platform chosen") << QStringList{"-platform", "xcb", "--check"} << false;
    }

    void linesWithoutAWindow()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, windowless);
        const QStringList offscreen{"-platform", "offscreen"};
        QCOMPARE(vtltest::lineAfterWindowlessStart("VanteloRuntime", args, vtl::runtimeNeedsNoWindow),
                 QStringList{"VanteloRuntime"} + args + (windowless ? offscreen : QStringList()));
    }

    // A FIFO or a link to /dev/zero never holds the start-up: only regular files are read, with
    // a limit, and the load names the file. An image or icon that cannot be read leaves its
    // placeholder. Each run has a time limit; one that does not end in it failed.
    // A settings file the start reads that is no regular file never holds the start, and
    // stays as it was; a file so refused is named.
    void settingsThatAreNoRegularFileNeverHoldTheStart_data()
    {
        QTest::addColumn<QString>("file"); // in the configuration folder
        QTest::newRow("kit settings") << "Vantelo/sable.json";
        QTest::newRow("the application's settings") << "Vantelo/Files.conf";
    }
    void settingsThatAreNoRegularFileNeverHoldTheStart()
    {
        QFETCH(QString, file);
        const QString config = m_dir.filePath(QStringLiteral("fifo-") + QString(file).replace('/', '-'));
        const QString fifo = config + QLatin1Char('/') + file;
        QVERIFY(QDir().mkpath(QFileInfo(fifo).path()));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString project = config + QStringLiteral("/files.orvp");
        QVERIFY(vtltest::writeFileAt(project, projectWithFiles(QString(), QString())));
        QProcessEnvironment env = vtltest::offscreenEnvironment(config);
        env.insert("HOME", m_dir.filePath("home"));
        const vtltest::ProgramRun r =
            vtltest::runProgram(vtltest::programPath("VanteloRuntime"), {"--check", project}, env, 15000);
        QVERIFY2(r.finished, "the start-up never ended");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("ok: Files\n"));
        QVERIFY2(QString::fromUtf8(r.err).contains(QDir::toNativeSeparators(fifo)), r.err.constData());
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    }

    void unreadableFilesNeverHoldTheStart_data()
    {
        QTest::addColumn<QString>("project"); // file name in the test folder
        QTest::addColumn<int>("exitCode");
        const QString folder = m_dir.filePath("unreadable");
        QDir().mkpath(folder);
        const QString fifo = folder + QStringLiteral("/pipe.orvp");
        const QString imageFifo = folder + QStringLiteral("/pipe.png");
        if (!QFileInfo::exists(fifo)) {
            mkfifo(QFile::encodeName(fifo).constData(), 0600);
            mkfifo(QFile::encodeName(imageFifo).constData(), 0600);
            QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.orvp"));
            QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.png"));
            vtltest::writeFileAt(folder + QStringLiteral("/fifoimage.orvp"), projectWithFiles(imageFifo, QString()));
            vtltest::writeFileAt(folder + QStringLiteral("/fifoicon.orvp"),
                                 projectWithFiles(QString(), QStringLiteral("pipe.png")));
            vtltest::writeFileAt(folder + QStringLiteral("/zeroimage.orvp"),
                                 projectWithFiles(QStringLiteral("zero.png"), QStringLiteral("zero.png")));
        }
        QTest::newRow("project is a FIFO") << fifo << 1;
        QTest::newRow("project links to /dev/zero") << folder + QStringLiteral("/zero.orvp") << 1;
        QTest::newRow("image is a FIFO") << folder + QStringLiteral("/fifoimage.orvp") << 0;
        QTest::newRow("icon is a FIFO") << folder + QStringLiteral("/fifoicon.orvp") << 0;
        QTest::newRow("image and icon link to /dev/zero") << folder + QStringLiteral("/zeroimage.orvp") << 0;
    }
    void unreadableFilesNeverHoldTheStart()
    {
        QFETCH(QString, project);
        QFETCH(int, exitCode);
        const Run r = run({"--check", project}, vtltest::programPath("VanteloRuntime"), 15000);
        QVERIFY2(r.finished, "the start-up never ended");
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode == 0) {
            QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("ok: Files\n"));
        } else {
            QVERIFY2(QString::fromUtf8(r.err).contains(project), r.err.constData());
            QCOMPARE(r.err.count('\n'), 1);
        }
    }

    // Under a file size limit a write beyond it fails and is reported; the signal the system
    // sends with it does not end the program.
    void survivesTheFileSizeLimit()
    {
        // Uncompressed, so far over the limit.
        const QString picture = m_dir.filePath("limited.bmp");
        QProcess process;
        QProcessEnvironment env = vtltest::offscreenEnvironment(m_dir.filePath("config"));
        env.insert("HOME", m_dir.filePath("home"));
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([] {
            const rlimit limit{rlim_t(1024), rlim_t(1024)};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        process.start(vtltest::programPath("VanteloRuntime"), {m_good, "--screenshot", picture});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QByteArray err = vtltest::withoutPlatformNotes(process.readAllStandardError());
        QVERIFY2(err.contains(QByteArray("cannot save ").append(picture.toUtf8())), err.constData());
    }

    // Under an address-space limit a page estimated past what is left of it is refused with
    // both figures, before a widget is made; a small page under the same limit starts. The
    // window keeps a picture of the canvas size.
    void pageBeyondTheMemoryLimitIsRefused_data()
    {
        QTest::addColumn<int>("tables");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("limitMb");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("3,000 tables") << 3000 << QSize(1200, 800) << 1536 << 1;
        QTest::newRow("3 tables") << 3 << QSize(1200, 800) << 1536 << 0;
        // The largest canvas (381 MB of picture) under a limit that leaves about 300 MB.
        QTest::newRow("3 tables on the largest canvas") << 3 << QSize(9999, 9999) << 400 << 1;
        QTest::newRow("3 tables on the usual canvas, same limit") << 3 << QSize(1200, 800) << 400 << 0;
    }
    void pageBeyondTheMemoryLimitIsRefused()
    {
        if (kSanitizedRuntime)
            QSKIP("a sanitizer reserves more address space than the limit");
        QFETCH(int, tables);
        QFETCH(QSize, canvas);
        QFETCH(int, limitMb);
        QFETCH(int, exitCode);
        const QString project = m_dir.filePath(QStringLiteral("tables%1_%2.orvp").arg(tables).arg(canvas.width()));
        QVERIFY(vtltest::writeFileAt(project, tablesProject(tables, canvas)));
        const rlim_t limitBytes = rlim_t(limitMb) * 1024 * 1024;
        QProcess process;
        QProcessEnvironment env = vtltest::offscreenEnvironment(m_dir.filePath("config"));
        env.insert("HOME", m_dir.filePath("home"));
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([limitBytes] {
            const rlimit limit{limitBytes, limitBytes};
            setrlimit(RLIMIT_AS, &limit);
        });
        process.start(vtltest::programPath("VanteloRuntime"), {"--check", project});
        QVERIFY(process.waitForFinished(120000));
        const QByteArray err = vtltest::withoutPlatformNotes(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == exitCode, err.constData());
        if (exitCode != 0) {
            const qint64 needed = vtl::estimatePageMemory(QJsonDocument::fromJson(tablesProject(tables, canvas)).object()
                                                              .value("widgets").toArray(),
                                                          vtl::PageBuilder::Runtime, canvas);
            const QByteArray neededText = QByteArray::number((needed + 1024 * 1024 - 1) / (1024 * 1024)) + " MB";
            // Both figures, in either language.
            QVERIFY2(err.contains(neededText) && err.count(" MB") == 2, err.constData());
            QCOMPARE(err.count('\n'), 1);
        }
    }

    // The operator's start: the refusal in a message box, nothing built.
    void pageBeyondTheMemoryLeftShowsAMessage()
    {
        const QString project = m_dir.filePath(QStringLiteral("boxed.orvp"));
        QVERIFY(vtltest::writeFileAt(project, tablesProject(300)));
        QString content;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<SableQt::MessageBox *>(QApplication::activeModalWidget())) {
                content = box->content();
                box->accept();
            }
        });
        closer.start(50);
        vtl::setAvailableMemoryOverride(100 * 1024 * 1024);
        const int code = vtl::runRuntime(*qApp, {QStringLiteral("VanteloRuntime"), project});
        vtl::setAvailableMemoryOverride(-1);
        QCOMPARE(code, 1);
        QVERIFY2(content.contains(QStringLiteral("only 100 MB")) || content.contains(QStringLiteral("只有 100 MB")),
                 qPrintable(content));
    }

    void screenshotIsThePageAtCanvasSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1200 x 800") << 1200 << 800;
        QTest::newRow("larger than any screen") << 3000 << 2000;
        QTest::newRow("small") << 320 << 240;
    }

    void screenshotIsThePageAtCanvasSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const QString project = m_dir.filePath(QStringLiteral("size_%1.orvp").arg(width));
        QVERIFY(vtltest::writeFileAt(project, projectJson(QStringLiteral("Size"), width, height)));
        const QString png = m_dir.filePath(QStringLiteral("size_%1.png").arg(width));
        const Run r = run({project, "--screenshot", png});
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("saved %1\n").arg(png));
        const QImage image(png);
        QCOMPARE(image.size(), QSize(width, height));
    }

    void screenshotAsLastWordTakesNone()
    {
        // Without a file the window just runs; the program is ended here.
        const Run r = run({m_good, "--screenshot"}, vtltest::programPath("VanteloRuntime"), 2500);
        QVERIFY(!r.finished);
        QCOMPARE(r.out, QByteArray());
    }

    void themeFromCommandLine_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<bool>("dark");
        QTest::newRow("default is light") << QStringList{} << false;
        QTest::newRow("--theme dark") << QStringList{"--theme", "dark"} << true;
        QTest::newRow("--theme Dark changes nothing") << QStringList{"--theme", "Dark"} << false;
        QTest::newRow("--theme as last word") << QStringList{"--theme"} << false;
        QTest::newRow("first --theme counts") << QStringList{"--theme", "dark", "--theme", "light"} << true;
    }

    void themeFromCommandLine()
    {
        QFETCH(QStringList, extra);
        QFETCH(bool, dark);
        const QString png = m_dir.filePath("theme.png");
        QFile::remove(png);
        const Run r = run(QStringList{m_good, "--screenshot", png} + extra);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(qGray(centreOf(png)) < 128, dark);
    }

    void projectBesideTheProgram()
    {
        const QString folder = m_dir.filePath("bundle/bin");
        const QString program = programCopy(folder);
        QVERIFY(!program.isEmpty());
        // A folder of that name is no project; the bundle's resources hold the real one.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/project.orvp")));
        QVERIFY(vtltest::writeFileAt(m_dir.filePath("bundle/Resources/project.orvp"), projectJson("Bundled", 400, 300)));
        Run r = run({"--check"}, program);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("ok: Bundled\n"));
        // A project named on the command line wins over the bundled one.
        r = run({"--check", m_good}, program);
        QCOMPARE(r.out, QByteArray("ok: 泵站 Pump\n"));
    }

    void appearanceOnlyForTheLocalProject()
    {
        const QString folder = m_dir.filePath("export");
        const QString program = programCopy(folder);
        QVERIFY(!program.isEmpty());
        QVERIFY(vtltest::writeFileAt(folder + QStringLiteral("/project.orvp"), projectJson("Exported", 400, 300)));
        QVERIFY(vtltest::writeFileAt(folder + QStringLiteral("/appearance.json"),
                          R"({"ThemeMode":"dark","ThemeColor":"#ff0000","Language":"en_US"})"));
        const QString png = m_dir.filePath("appearance.png");

        // Local project: its appearance file sets the dark theme (the mode ignores case).
        Run r = run({"--screenshot", png}, program);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(qGray(centreOf(png)) < 128);
        // --theme light still wins over the file.
        r = run({"--screenshot", png, "--theme", "light"}, program);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(qGray(centreOf(png)) > 128);
        // The same project named on the command line runs with the user's (light) look.
        r = run({folder + QStringLiteral("/project.orvp"), "--screenshot", png}, program);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(qGray(centreOf(png)) > 128);

        // A file that is no object is treated as absent.
        QVERIFY(vtltest::writeFileAt(folder + QStringLiteral("/appearance.json"), R"(["ThemeMode","Dark"])"));
        r = run({"--screenshot", png}, program);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(qGray(centreOf(png)) > 128);
    }

    // In this process: the open dialog, cancelled, ends with 0 and nothing else.
    void cancelledOpenDialogEndsQuietly()
    {
        int dialogs = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&dialogs] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                ++dialogs;
                dialog->reject();
            }
        });
        closer.start(50);
        // The test program has no project beside it.
        const int code = vtl::runRuntime(*qApp, {QStringLiteral("VanteloRuntime")});
        QCOMPARE(code, 0);
        QCOMPARE(dialogs, 1);
    }

    void projectThatDoesNotLoadShowsAMessage()
    {
        QString title;
        QString content;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<SableQt::MessageBox *>(QApplication::activeModalWidget())) {
                title = box->titleLabel()->text();
                content = box->content();
                box->accept();
            }
        });
        closer.start(50);
        const int code = vtl::runRuntime(*qApp, {QStringLiteral("VanteloRuntime"), m_bad});
        QCOMPARE(code, 1);
        QVERIFY(!title.isEmpty());
        QVERIFY(!content.isEmpty());
    }
};

QTEST_MAIN(TestRuntimeProgram)
#include "tst_runtimeprogram.moc"
