// Start-up of the Runtime on a generated page of 5,000 widgets: load, build, show, and the
// memory it then holds; the whole program (a --check run) timed from outside as well.
//   bench_runtimestart [widget count] [only this widget type]
#include "bench/benchutil.h"

#include "core/project/project.h"
#include "runtime_app/playerwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>

namespace {

constexpr double kShownLimitMs = 1000.0;

// A page of the everyday widget kinds on a grid; every third widget shows a parameter.
QJsonObject generatedProject(int count, const QString &onlyType)
{
    static const char *const types[] = {"Label", "NumericDisplay", "LEDIndicator", "ProgressBar",
                                        "PushButton", "GaugeMeter", "ToggleSwitch", "Slider"};
    const int columns = 100;
    QJsonArray points;
    for (int i = 0; i < 50; ++i)
        points.append(QJsonObject{{"name", QStringLiteral("p%1").arg(i)}, {"initialValue", i}});
    QJsonArray widgets;
    for (int i = 0; i < count; ++i) {
        QJsonObject widget{{"id", QStringLiteral("w%1").arg(i)},
                           {"type", onlyType.isEmpty() ? QString::fromLatin1(types[i % 8]) : onlyType},
                           {"geometry", QJsonObject{{"x", (i % columns) * 60}, {"y", (i / columns) * 40},
                                                    {"w", 56}, {"h", 36}}}};
        if (i % 3 == 0 && i % 8 != 4)
            widget.insert("binding", QJsonObject{{"parseMode", "工程数据点"}, {"key", QStringLiteral("p%1").arg(i % 50)}});
        widgets.append(widget);
    }
    return QJsonObject{{"appName", "bench"},
                       {"version", "1.5"},
                       {"canvas", QJsonObject{{"width", columns * 60}, {"height", (count / columns + 1) * 40}}},
                       {"widgets", widgets},
                       {"logic", QJsonObject{{"points", points}}}};
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.orvp"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(generatedProject(count, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString())).toJson()) <= 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const long baseKb = bench::statusKb("VmRSS:");

    QElapsedTimer timer;
    timer.start();
    vtl::Project project;
    QString error;
    if (!vtl::loadProjectFile(path, project, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double loadMs = timer.nsecsElapsed() / 1e6;
    auto *window = new vtl::PlayerWindow(project, nullptr, true);
    const double builtMs = timer.nsecsElapsed() / 1e6;
    window->show();
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    const double shownMs = timer.nsecsElapsed() / 1e6;
    const long rssKb = bench::statusKb("VmRSS:");
    const long peakKb = bench::statusKb("VmHWM:");

    std::printf("runtime start-up, %d widgets (platform %s)\n", count, qPrintable(QGuiApplication::platformName()));
    std::printf("  load project        %8.1f ms\n", loadMs);
    std::printf("  window built        %8.1f ms\n", builtMs);
    std::printf("  window shown        %8.1f ms   (limit %.0f ms: %s)\n", shownMs, kShownLimitMs,
                shownMs <= kShownLimitMs ? "within" : "OVER");
    std::printf("  memory              %8.1f MB resident, %.1f MB for the page, peak %.1f MB\n", rssKb / 1024.0,
                (rssKb - baseKb) / 1024.0, peakKb / 1024.0);
    delete window;

#ifdef VTL_RUNTIME_PROGRAM
    // The whole program: process start, settings, load and build (no showing), exit.
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        QElapsedTimer wall;
        wall.start();
        process.start(QStringLiteral(VTL_RUNTIME_PROGRAM), {QStringLiteral("--check"), path});
        process.waitForFinished(60000);
        runs.push_back(wall.nsecsElapsed() / 1e6);
        if (process.exitCode() != 0) {
            std::fprintf(stderr, "%s", process.readAllStandardError().constData());
            return 1;
        }
    }
    std::sort(runs.begin(), runs.end());
    std::printf("  program --check     %8.1f ms   (median of 3, whole process)\n", runs[1]);
#endif
    std::printf("  (%.0f ms since this program started)\n", sinceStart.nsecsElapsed() / 1e6);
    return 0;
}
