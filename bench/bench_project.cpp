// Load, check and save of a large generated project, as the designer does on
// every undo step. Run by hand: bench_project [widgets] [points]
#include "core/project/project.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstdio>

using namespace vtl;

namespace {

QJsonObject generatedRoot(int widgetCount, int pointCount)
{
    QJsonArray points;
    for (int i = 0; i < pointCount; ++i) {
        QJsonObject point{{"name", QStringLiteral("P%1").arg(i)}, {"group", QStringLiteral(" 组%1 ").arg(i % 20)}};
        if (i % 10 == 0)
            point.insert("initialValue", i);
        else
            point.insert("binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", QStringLiteral("k%1").arg(i)}});
        points.append(point);
    }
    QJsonArray widgets;
    QJsonArray groupChildren;
    for (int i = 0; i < widgetCount; ++i) {
        QJsonObject widget{{"id", QStringLiteral("w%1").arg(i)},
                           {"geometry", QJsonObject{{"x", i % 100}, {"y", i / 100}, {"w", 80}, {"h", 30}}}};
        switch (i % 4) {
        case 0:
            widget.insert("type", "NumericDisplay");
            widget.insert("binding", QJsonObject{{"parseMode", "工程数据点"}, {"key", QStringLiteral("P%1").arg(i % pointCount)}});
            break;
        case 1:
            widget.insert("type", "PushButton");
            widget.insert("properties", QJsonObject{{"text", "写入"}, {"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"},
                                                    {"mbWritePoint", QStringLiteral("P%1").arg(i % pointCount)}});
            break;
        case 2:
            widget.insert("type", "LineEdit");
            widget.insert("properties", QJsonObject{{"text", "0"}});
            break;
        default:
            widget.insert("type", "LEDIndicator");
            widget.insert("properties", QJsonObject{{"stateMode", "多状态"}, {"textList", "0=停|#808080\n1=运行|#00C000"}});
            break;
        }
        // Every tenth widget sits inside a group box, to give the tree some depth.
        if (i % 10 == 9) {
            groupChildren.append(widget);
            if (groupChildren.size() == 10) {
                widgets.append(QJsonObject{{"id", QStringLiteral("g%1").arg(i)}, {"type", "GroupBox"}, {"children", groupChildren}});
                groupChildren = QJsonArray();
            }
        } else {
            widgets.append(widget);
        }
    }
    return QJsonObject{{"version", "1.4"},
                       {"appName", "Bench"},
                       {"widgets", widgets},
                       {"logic", QJsonObject{{"points", points}}},
                       {"enumTables", QJsonObject{{"States", "0=停\n1=运行"}}}};
}

template<typename F>
double timeMs(int rounds, F f)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        f();
    return double(timer.nsecsElapsed()) / 1e6 / rounds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int widgetCount = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int pointCount = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int rounds = 5;

    QTemporaryDir dir;
    const QString path = dir.filePath("bench.orvp");
    QString error;
    if (!writeProjectFile(path, generatedRoot(widgetCount, pointCount), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const double parse = timeMs(rounds, [&] { (void)QJsonDocument::fromJson(bytes); });

    Project project;
    const double load = timeMs(rounds, [&] {
        if (!loadProjectFile(path, project, &error))
            std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
    });
    const double loadForEditing = timeMs(rounds, [&] { loadProjectFileForEditing(path, project, &error); });
    const QJsonObject root = project.toJson();
    const double toJson = timeMs(rounds, [&] { (void)project.toJson(); });
    const double checkLoad = timeMs(rounds, [&] {
        QJsonObject copy = root;
        Project::validateJson(copy, &error, false, ProjectCheckMode::Load);
    });
    const double checkEdit = timeMs(rounds, [&] {
        QJsonObject copy = root;
        Project::validateJson(copy, &error, false, ProjectCheckMode::Edit);
    });
    const double fromJson = timeMs(rounds, [&] { (void)Project::fromJson(root); });
    const double save = timeMs(rounds, [&] {
        if (!project.save(dir.filePath("saved.orvp"), &error))
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
    });

    std::printf("project: %d widgets, %d data points, file %lld bytes, mean of %d rounds\n", widgetCount, pointCount,
                QFileInfo(path).size(), rounds);
    std::printf("  parse JSON only          %8.1f ms\n", parse);
    std::printf("  load file (check Load)   %8.1f ms\n", load);
    std::printf("  load file (check Edit)   %8.1f ms\n", loadForEditing);
    std::printf("  check only (Load)        %8.1f ms\n", checkLoad);
    std::printf("  check only (Edit)        %8.1f ms\n", checkEdit);
    std::printf("  toJson                   %8.1f ms\n", toJson);
    std::printf("  fromJson                 %8.1f ms\n", fromJson);
    std::printf("  save (toJson+check+write)%8.1f ms\n", save);
    return 0;
}
