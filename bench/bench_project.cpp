// Load, check and save of a large generated project, as the designer does on
// every undo step, in each check mode. Run by hand: bench_project [widgets] [points]
#include "bench/benchutil.h"

#include "core/project/project.h"
#include "core/project/widgetwalk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vtl;
using bench::Figure;
using bench::timeMs;

namespace {

std::vector<double> g_loadMs; // the load figure of each project size, in run order
std::vector<double> g_ratios; // load with check over a plain parse, per project size

// Builds the whole project in memory, the same for the same counts. widgetCount leaves out the
// three connection cards and the group boxes: 5000 gives 4,500 plain top-level widgets, 500 inside
// 50 boxes and the 3 cards. The widgets pick their points by i % pointCount, so pointCount must be
// at least 1, and a multiple of five keeps the pairing of widgets and points described below.
QJsonObject generatedRoot(int widgetCount, int pointCount)
{
    QJsonArray points;
    for (int i = 0; i < pointCount; ++i) {
        // Of every ten points one has an initial value (0), two are Modbus registers (1 and 6) and
        // seven are matched by key. The twenty group names carry a space on either side.
        QJsonObject point{{"name", QStringLiteral("P%1").arg(i)}, {"group", QStringLiteral(" 组%1 ").arg(i % 20)}};
        if (i % 10 == 0)
            point.insert("initialValue", i);
        else if (i % 5 == 1) // the points the buttons write
            point.insert("binding", QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "rtu"},
                                                {"mbArea", "保持寄存器"}, {"mbRegIndex", i % 60000}});
        else
            point.insert("binding", QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "ser"},
                                                {"key", QStringLiteral("k%1").arg(i)}});
        points.append(point);
    }
    // A text link for the points, a Modbus link for the writes and a PLC for the S7 readings,
    // so that the strict check resolves every route.
    QJsonArray widgets{
        QJsonObject{{"id", "ser"}, {"type", "SerialConfigCard"}, {"properties", QJsonObject{{"defaultParser", "line"}}}},
        QJsonObject{{"id", "rtu"}, {"type", "SerialConfigCard"}, {"properties", QJsonObject{{"defaultParser", "modbus"}}}},
        QJsonObject{{"id", "plc"}, {"type", "S7ConfigCard"}},
    };
    QJsonArray groupChildren;
    for (int i = 0; i < widgetCount; ++i) {
        QJsonObject widget{{"id", QStringLiteral("w%1").arg(i)},
                           {"geometry", QJsonObject{{"x", i % 100}, {"y", i / 100}, {"w", 80}, {"h", 30}}}};
        switch (i % 5) {
        case 4:
            widget.insert("type", "NumericDisplay");
            // A REAL takes four bytes, so the offsets go in steps of four: widget 4 reads
            // DB1.DBD16. They start over after 1,000 widgets, so widget 1004 reads DB1.DBD16 again
            // and the offset stays at or below 3996.
            widget.insert("binding", QJsonObject{{"parseMode", "S7"}, {"sourceCardId", "plc"},
                                                 {"s7", QJsonObject{{"address", QStringLiteral("DB1.DBD%1").arg(4 * (i % 1000))},
                                                                    {"dataType", "REAL"}}}});
            break;
        case 0:
            widget.insert("type", "NumericDisplay");
            // With a multiple of five points, i % pointCount is again divisible by five, so these
            // displays show points with an initial value (P10) or a key (P15), not the Modbus
            // ones.
            widget.insert("binding", QJsonObject{{"parseMode", "工程数据点"}, {"key", QStringLiteral("P%1").arg(i % pointCount)}});
            break;
        case 1:
            // The button must write a point that has a Modbus binding. Here i % 5 is 1, and a
            // pointCount divisible by five keeps that remainder: button 2006 with 2,000 points
            // writes P6, which is a register.
            widget.insert("type", "PushButton");
            widget.insert("properties", QJsonObject{{"text", "写入"}, {"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"},
                                                    {"mbWritePoint", QStringLiteral("P%1").arg(i % pointCount)}});
            break;
        case 2:
            widget.insert("type", "LineEdit");
            widget.insert("properties", QJsonObject{{"text", "0"}});
            break;
        case 3:
            widget.insert("type", "LEDIndicator");
            widget.insert("properties", QJsonObject{{"stateMode", "多状态"}, {"textList", "0=停|#808080\n1=运行|#00C000"}});
            break;
        }
        // Every tenth widget sits inside a group box, to give the tree some depth.
        if (i % 10 == 9) {
            // An index ending in 9 also has i % 5 == 4, so the grouped widgets are S7 displays. A
            // box is added when its tenth child arrives: widgets 9, 19 and so on to 99 make g99,
            // which means one box for each full hundred widgets.
            groupChildren.append(widget);
            if (groupChildren.size() == 10) {
                widgets.append(QJsonObject{{"id", QStringLiteral("g%1").arg(i)}, {"type", "GroupBox"}, {"children", groupChildren}});
                // The box holds its own copy of the array, so starting a new one leaves its
                // children alone.
                groupChildren = QJsonArray();
            }
        } else {
            widgets.append(widget);
        }
    }
    return QJsonObject{{"version", "1.5"},
                       {"appName", "Bench"},
                       {"widgets", widgets},
                       {"logic", QJsonObject{{"points", points}}},
                       {"enumTables", QJsonObject{{"States", "0=停\n1=运行"}}}};
}

// Measures one project size from a file in a temporary folder, prints the table and records two
// figures for main. Only a failed write of the generated file returns 1; a load, check or save
// that fails inside a timed step at most prints its error and the run goes on.
int runOne(int widgetCount, int pointCount)
{
    const int rounds = 3;

    QTemporaryDir dir;
    const QString path = dir.filePath("bench.orvp");
    QString error;
    if (!writeProjectFile(path, generatedRoot(widgetCount, pointCount), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // The bytes are read before the timing, so the parse figure holds no file access, while the
    // load figures start from the path.
    const QByteArray bytes = file.readAll();
    const Figure parse = timeMs(rounds, [&] { (void)QJsonDocument::fromJson(bytes); });

    Project project;
    const Figure load = timeMs(rounds, [&] {
        if (!loadProjectFile(path, project, &error))
            std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
    });
    const Figure loadForEditing = timeMs(rounds, [&] { loadProjectFileForEditing(path, project, &error); });
    // The checks and fromJson work on what the last load left in project, written back to JSON,
    // and not on the generated object. The loads above must therefore come first.
    const QJsonObject root = project.toJson();
    const Figure toJson = timeMs(rounds, [&] { (void)project.toJson(); });
    const auto check = [&](ProjectCheckMode mode, const char *name) {
        return timeMs(rounds, [&] {
            // Each round checks a fresh copy, so whatever the check changes in its argument cannot
            // reach root or the next round. The copy is cheap, as QJsonObject shares its data
            // until one side is modified.
            QJsonObject copy = root;
            if (!Project::validateJson(copy, &error, false, mode))
                std::fprintf(stderr, "%s check failed: %s\n", name, qPrintable(error));
        });
    };
    const Figure checkLoad = check(ProjectCheckMode::Load, "load");
    const Figure checkStrict = check(ProjectCheckMode::Strict, "strict");
    const Figure checkEdit = check(ProjectCheckMode::Edit, "edit");
    const Figure fromJson = timeMs(rounds, [&] { (void)Project::fromJson(root); });
    const Figure save = timeMs(rounds, [&] {
        // Both saves go to names of their own, because the paired measurement further down loads
        // the file at path again.
        if (!project.save(dir.filePath("saved.orvp"), &error))
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
    });
    const Figure saveForExport = timeMs(rounds, [&] {
        if (!project.saveForExport(dir.filePath("export.orvp"), &error))
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
    });

    std::printf("project: %d widgets, %d data points, file %lld bytes, medians of %d rounds (thread CPU / wall)\n",
                widgetCount, pointCount, QFileInfo(path).size(), rounds);
    const auto row = [](const char *what, const Figure &f) {
        std::printf("  %-26s %8.1f ms %8.1f ms\n", what, f.cpuMs, f.wallMs);
    };
    row("parse JSON only", parse);
    row("load file (check Load)", load);
    row("load file (check Edit)", loadForEditing);
    row("check only (Load)", checkLoad);
    row("check only (Strict)", checkStrict);
    row("check only (Edit)", checkEdit);
    row("toJson", toJson);
    row("fromJson", fromJson);
    row("save (toJson+check+write)", save);
    row("save for export (Strict)", saveForExport);
    // Load and parse are run again here in one interleaved measurement, so that a change in the
    // machine's speed falls on both. The ratio comes from this and not from the two separate rows
    // above.
    const bench::Paired paired = bench::timePaired(
        3.0, [&] { loadProjectFile(path, project, &error); }, [&] { (void)QJsonDocument::fromJson(bytes); }, 5);
    std::printf("  load / JSON parse, interleaved: %.2f (goal at most 5)\n", paired.ratio());
    // Both lists grow together, once per completed run, and main picks entries by position.
    g_loadMs.push_back(load.cpuMs);
    g_ratios.push_back(paired.ratio());
    return 0;
}

// A project file the user gave (the demo's mix at scale, make_scale_page.py): its load
// and check beside a plain parse of the same bytes, interleaved, medians of thread CPU.
double fileRatio(const QString &path, double seconds)
{
    // Returns -1 when the file cannot be read or loaded. A ratio of two times is not negative, so
    // the caller only has to test for less than zero.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return -1;
    }
    const QByteArray bytes = file.readAll();
    int widgets = 0;
    Project project;
    QString error;
    // This untimed load shows that the file is usable and fills project for the widget count. The
    // timed loads below ignore their result.
    if (!loadProjectFile(path, project, &error)) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
        return -1;
    }
    forEachWidget(project.widgets, [&](const QJsonObject &) { return ++widgets, true; });
    const bench::Paired paired = bench::timePaired(
        seconds, [&] { loadProjectFile(path, project, &error); },
        [&] { (void)QJsonDocument::fromJson(bytes); }, 5);
    std::printf("%s: %d widgets, file %lld bytes, %lld interleaved rounds (thread CPU / wall)\n",
                qPrintable(QFileInfo(path).fileName()), widgets, qint64(bytes.size()), paired.rounds);
    // The paired figures are in seconds, unlike the milliseconds of Figure: 0.012 prints as 12.0
    // ms.
    std::printf("  %-26s %8.1f ms %8.1f ms\n", "parse JSON only", paired.peerCpu * 1e3, paired.peerWall * 1e3);
    std::printf("  %-26s %8.1f ms %8.1f ms\n", "load file (check Load)", paired.oursCpu * 1e3, paired.oursWall * 1e3);
    return paired.ratio();
}

} // namespace

// Without arguments: 1k, 5k and 20k widgets with twice as many points.
//   bench_project [widgets] [points]
//   bench_project --file scale.orvp   the given project's load and check beside a plain parse,
//                                     then the benchmark's own project of 5,000 widgets
//   bench_project --once scale.orvp   one load, nothing measured (for a profiler)
//   bench_project --write p.orvp [widgets] [points]   the benchmark's own project, written
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args.at(1) == QLatin1String("--once")) {
        Project project;
        QString error;
        if (!loadProjectFile(args.at(2), project, &error)) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    if (args.size() > 2 && args.at(1) == QLatin1String("--write")) {
        QString error;
        // The point count follows the widget count unless it is given: "--write p.orvp 300" writes
        // 600 points.
        const int widgets = args.size() > 3 ? args.at(3).toInt() : 5000;
        const int points = args.size() > 4 ? args.at(4).toInt() : 2 * widgets;
        if (!writeProjectFile(args.at(2), generatedRoot(widgets, points), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    if (args.size() > 2 && args.at(1) == QLatin1String("--file")) {
        const double ratio = fileRatio(args.at(2), 6.0);
        if (ratio < 0)
            return 1;
        // The size matches the middle one of the run without arguments, so its ratio can be set
        // beside that run's. It is the only runOne call on this path, which makes back() its
        // entry.
        if (const int rc = runOne(5000, 10000))
            return rc;
        std::printf("bench project load check ratio: %.2f x\n", g_ratios.back());
        std::printf("load check ratio: %.2f x\n", ratio);
        return 0;
    }
    // A single number changes the widgets alone: "bench_project 2000" still uses 10,000 points,
    // not 4,000.
    if (argc > 1)
        return runOne(std::atoi(argv[1]), argc > 2 ? std::atoi(argv[2]) : 10000);
    // The order of the sizes matters: the lines after the loop take entry 1 as 5,000 widgets and
    // entry 2 as 20,000. A size put in front would shift both.
    for (int widgets : {1000, 5000, 20000}) {
        if (const int rc = runOne(widgets, 2 * widgets))
            return rc;
    }
    // Four times the widgets cost four times the time if loading is linear, so 4.2 leaves five
    // percent: 200 ms for 5,000 allows 840 ms for 20,000.
    std::printf("load of 20,000 widgets / load of 5,000: %.2f (goal at most 4.2)\n", g_loadMs[2] / g_loadMs[1]);
    std::printf("load check ratio: %.2f x\n", g_ratios[1]);
    return 0;
}
