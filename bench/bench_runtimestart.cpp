// Start-up of the Runtime on a generated page of 5,000 widgets: load, build, show, and the
// memory it then holds; the whole program (a --check run) timed from outside as well. The same
// page of plain Qt widgets without any sheet, in a scaled view as the Runtime shows its page,
// is built and shown first in the same run, as the reference.
//   bench_runtimestart [widget count] [only this widget type]
#include "bench/benchutil.h"
#include "bench/plainpage.h"
#include "bench/runtimepage.h"

#include "core/common/atomicfile.h"
#include "core/project/project.h"
#include "runtime_app/playerwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>

namespace {

// The goals: 300 push buttons, a page of 300 of the generated mix, the 5,000-widget page.
double shownGoalMs(int count, const QString &onlyType)
{
    if (count <= 300)
        return onlyType == QLatin1String("PushButton") ? 300.0 : 500.0;
    return 4000.0;
}
constexpr double kMemoryGoalMb = 300.0;

const char *const kTypes[] = {"Label", "NumericDisplay", "LEDIndicator", "ProgressBar",
                              "PushButton", "GaugeMeter", "ToggleSwitch", "Slider"};
const int kColumns = 100;

// A page of the everyday widget kinds on a grid; every third widget shows a parameter.
QJsonObject generatedProject(int count, const QString &onlyType)
{
    const char *const *types = kTypes;
    const int columns = kColumns;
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
    const QJsonObject generated = generatedProject(count, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    if (!vtl::writeFileAtomically(path, QJsonDocument(generated).toJson())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const QString onlyType = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    // The reference first: the kit installs nothing before its first widget.
    const long plainBaseKb = bench::statusKb("VmRSS:");
    QElapsedTimer plainTimer;
    plainTimer.start();
    const QJsonObject canvas = generated.value(QLatin1String("canvas")).toObject();
    QWidget *plain = bench::plainPageWindow(generated.value(QLatin1String("widgets")).toArray(),
                                            QSize(canvas.value(QLatin1String("width")).toInt(),
                                                  canvas.value(QLatin1String("height")).toInt()),
                                            QSize(1280, 800));
    const double plainBuiltMs = plainTimer.nsecsElapsed() / 1e6;
    bench::showUntilExposed(plain);
    const double plainShownMs = plainTimer.nsecsElapsed() / 1e6;
    const long plainKb = bench::statusKb("VmRSS:") - plainBaseKb;
    delete plain;
    QCoreApplication::processEvents();

    const long baseKb = bench::statusKb("VmRSS:");
    bench::RuntimePageTimes times;
    vtl::PlayerWindow *window = bench::showRuntimePage(path, &times);
    if (!window)
        return 1;
    const double loadMs = times.loaded;
    const double builtMs = times.built;
    const double shownMs = times.shown;
    const long rssKb = bench::statusKb("VmRSS:");
    const long peakKb = bench::statusKb("VmHWM:");

    std::printf("runtime start-up, %d widgets (platform %s)\n", count, qPrintable(QGuiApplication::platformName()));
    std::printf("  load project        %8.1f ms\n", loadMs);
    std::printf("  window built        %8.1f ms   (plain Qt page %.1f ms)\n", builtMs, plainBuiltMs);
    const double goalMs = shownGoalMs(count, onlyType);
    std::printf("  window shown        %8.1f ms   (plain Qt page %.1f ms; goal %.0f ms: %s)\n", shownMs,
                plainShownMs, goalMs, shownMs <= goalMs ? "within" : "OVER");
    std::printf("  memory              %8.1f MB resident, %.1f MB for the page (plain Qt page %.1f MB), peak %.1f MB"
                "   (goal %.0f MB: %s)\n",
                rssKb / 1024.0, (rssKb - baseKb) / 1024.0, plainKb / 1024.0, peakKb / 1024.0, kMemoryGoalMb,
                rssKb / 1024.0 <= kMemoryGoalMb ? "within" : "OVER");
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
