// Start-up of the Studio on a new, untitled project: the time from starting the process to its
// first shown window, and the memory it holds once shown and after two seconds. The peer is a
// plain QMainWindow with a menu bar, a few docks and a status bar, started the same way and
// measured in the same run; the two alternate, each in a fresh process.
//   bench_studiostart [rounds]
#include "bench/benchutil.h"
#include "bench/firstshown.h"

#include "studio/app/startup.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSettleMs = 2000;

// Reports the first exposure of a top-level window of the given class to standard output
// (milliseconds since main, resident kB), then the resident kB once settled, and quits.
bench::FirstShown reporter(const char *className, QElapsedTimer &sinceMain)
{
    return bench::FirstShown(className, [&sinceMain](QWidget *) {
        const double ms = sinceMain.nsecsElapsed() / 1e6;
        QTimer::singleShot(0, [ms] {
            std::printf("shown %.1f %ld\n", ms, bench::statusKb("VmRSS:"));
            std::fflush(stdout);
        });
        QTimer::singleShot(kSettleMs, [] {
            std::printf("settled %ld\n", bench::statusKb("VmRSS:"));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
}

int runPlain(int argc, char **argv, QElapsedTimer &sinceMain)
{
    QApplication app(argc, argv);
    bench::FirstShown watcher = reporter("QMainWindow", sinceMain);
    app.installEventFilter(&watcher);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("未命名 — plain"));
    for (const char *menu : {"File", "Edit", "View", "Help"})
        window.menuBar()->addMenu(QString::fromLatin1(menu))->addAction(QStringLiteral("Action"));
    window.setCentralWidget(new QTextEdit);
    for (const char *dock : {"Palette", "Outline", "Properties"}) {
        auto *widget = new QDockWidget(QString::fromLatin1(dock), &window);
        auto *tree = new QTreeWidget(widget);
        for (int i = 0; i < 40; ++i)
            new QTreeWidgetItem(tree, {QStringLiteral("Item %1").arg(i)});
        widget->setWidget(tree);
        window.addDockWidget(Qt::LeftDockWidgetArea, widget);
    }
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Ready")));
    window.resize(1440, 900);
    window.show();
    return app.exec();
}

int runStudio(int argc, char **argv, QElapsedTimer &sinceMain)
{
    QApplication app(argc, argv);
    bench::FirstShown watcher = reporter("vtl::MainWindow", sinceMain);
    app.installEventFilter(&watcher);
    // The Studio's own start-up, on a new, untitled project.
    return vtl::runStudio(app, {QCoreApplication::applicationFilePath()});
}

struct Reading
{
    double wallMs = 0;   // process start to the first shown window, seen from outside
    double insideMs = 0; // main() to the first shown window
    long shownKb = 0;
    long settledKb = 0;
};

bool measure(const QString &mode, const QString &configHome, Reading *reading)
{
    QProcess process;
    bench::prepareStudioChild(process, configHome);
    QElapsedTimer wall;
    wall.start();
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
    if (!process.waitForStarted(10000))
        return false;
    bool shown = false;
    while (process.state() != QProcess::NotRunning || process.canReadLine()) {
        if (!process.canReadLine() && !process.waitForReadyRead(30000))
            break;
        while (process.canReadLine()) {
            const QList<QByteArray> words = process.readLine().trimmed().split(' ');
            if (words.value(0) == "shown" && words.size() == 3) {
                reading->wallMs = wall.nsecsElapsed() / 1e6;
                reading->insideMs = words.at(1).toDouble();
                reading->shownKb = words.at(2).toLong();
                shown = true;
            } else if (words.value(0) == "settled" && words.size() == 2) {
                reading->settledKb = words.at(1).toLong();
            }
        }
    }
    process.waitForFinished(10000);
    return shown && reading->settledKb > 0;
}

void printRow(const char *name, const std::vector<Reading> &rows)
{
    std::vector<double> wall, inside, shown, settled;
    for (const Reading &r : rows) {
        wall.push_back(r.wallMs);
        inside.push_back(r.insideMs);
        shown.push_back(r.shownKb / 1024.0);
        settled.push_back(r.settledKb / 1024.0);
    }
    std::printf("  %-12s %8.1f ms %8.1f ms %9.1f MB %9.1f MB\n", name, bench::median(wall), bench::median(inside),
                bench::median(shown), bench::median(settled));
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        if (qstrcmp(argv[2], "plain") == 0)
            return runPlain(argc, argv, sinceMain);
        return runStudio(argc, argv, sinceMain);
    }

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir configHome;
    std::vector<Reading> studio;
    std::vector<Reading> plain;
    // One warm-up of each (file cache, fonts), then alternate rounds.
    for (int i = -1; i < rounds; ++i) {
        Reading s;
        Reading p;
        if (!measure(QStringLiteral("studio"), configHome.path(), &s)
            || !measure(QStringLiteral("plain"), configHome.path(), &p)) {
            std::fprintf(stderr, "a child did not report its window\n");
            return 1;
        }
        if (i >= 0) {
            studio.push_back(s);
            plain.push_back(p);
        }
    }
    std::printf("studio start-up, untitled project, medians of %d rounds (platform %s)\n", rounds,
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "default" : qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")));
    std::printf("  %-12s %11s %11s %12s %12s\n", "", "to shown", "from main", "RSS shown", "RSS +2 s");
    printRow("Studio", studio);
    printRow("QMainWindow", plain);
    return 0;
}
