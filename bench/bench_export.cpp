// Export of a large application: a Runtime folder of at least 100 MB in many files and a
// project with 200 pictures, into a folder that already holds the previous export (so
// each round also sets the old application aside and removes it). Wall and CPU time per
// export, and the process's peak memory above what it held before, which must not grow
// with the amount copied. Run by hand: bench_export [runtime MB] [assets] [folder]
#include "bench/benchutil.h"

#include "core/common/atomicfile.h"
#include "core/project/project.h"
#include "services/export/appexport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

using namespace vtl;

namespace {

// A picture of about 100 KB that the export's check decodes: noise does not compress.
bool writePicture(const QString &path, int seed)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QImage image(180, 140, QImage::Format_RGB32);
    quint32 state = 2654435761u * quint32(seed + 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (state >> 8);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG") && writeFileAtomically(path, png);
}

bool writeFile(const QString &path, qint64 size, char fill)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    const QByteArray block(1 << 20, fill);
    return writeFileAtomicallyWith(path, [&block, size](QIODevice &file, QString *) {
        for (qint64 left = size; left > 0; left -= block.size()) {
            if (!writeAllBytes(file, block.left(qsizetype(qMin<qint64>(left, block.size())))))
                return false;
        }
        return true;
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runtimeMb = argc > 1 ? atoi(argv[1]) : 100;
    const int assetCount = argc > 2 ? atoi(argv[2]) : 200;
    QTemporaryDir temp(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/bench_export-XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/bench_export-XXXXXX"));

    // The Runtime: a 30 MB program and libraries and plugins of 1 MB each, listed.
    const QString programs = temp.filePath(QStringLiteral("install"));
    QStringList listed{QStringLiteral("VanteloRuntime"), QStringLiteral("plugins")};
    writeFile(programs + QStringLiteral("/VanteloRuntime"), qint64(qMin(runtimeMb, 30)) << 20, 'r');
    QDir().mkpath(programs + QStringLiteral("/plugins")); // listed even when a small run puts none in it
    for (int i = 0; i < runtimeMb - 30; ++i) {
        const QString name = i % 3 ? QStringLiteral("lib/libpart%1.so").arg(i)
                                   : QStringLiteral("plugins/kind%1/libplugin%2.so").arg(i % 7).arg(i);
        writeFile(programs + u'/' + name, qint64(1) << 20, char('a' + i % 26));
        if (i % 3)
            listed << name;
    }
    writeFileAtomically(programs + QStringLiteral("/runtime-files.txt"), listed.join(u'\n').toUtf8());

    // The project: 200 picture widgets, about 100 KB each, two of every name from two folders.
    const QString projectFolder = temp.filePath(QStringLiteral("project"));
    QJsonArray widgets;
    for (int i = 0; i < assetCount; ++i) {
        const QString picture = QStringLiteral("pics/set%1/p%2.png").arg(i % 2).arg(i / 2);
        writePicture(projectFolder + u'/' + picture, i);
        widgets.append(QJsonObject{{"id", QStringLiteral("img%1").arg(i)},
                                   {"type", "ImageDisplay"},
                                   {"geometry", QJsonObject{{"x", i}, {"y", i}, {"w", 80}, {"h", 60}}},
                                   {"properties", QJsonObject{{"imagePath", picture}}}});
    }
    const QJsonObject root{{"version", "1.5"}, {"appName", "Bench Line"}, {"widgets", widgets}};
    const QString projectFile = projectFolder + QStringLiteral("/bench.orvp");
    writeFileAtomically(projectFile, QJsonDocument(root).toJson());
    Project project;
    QString error;
    if (!loadProjectFile(projectFile, project, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    ExportAppearance look;
    look.themeColor = QColor(QStringLiteral("#0078d4"));
    look.language = QStringLiteral("zh_CN");
    const QString out = temp.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const ExportEnvironment environment{programs, nullptr, nullptr};

    std::vector<double> walls;
    std::vector<double> cpus;
    long peakAboveKb = 0;
    const long beforeKb = bench::statusKb("VmRSS:");
    for (int round = 0; round < 5; ++round) {
        bench::resetPeakMemory();
        const long startKb = bench::statusKb("VmRSS:");
        QElapsedTimer wall;
        wall.start();
        const double cpu = bench::threadSeconds();
        const QString result = exportStandaloneApplication(project, out, &error, true, look, environment);
        if (result.isEmpty()) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            return 1;
        }
        walls.push_back(double(wall.nsecsElapsed()) / 1e6);
        cpus.push_back((bench::threadSeconds() - cpu) * 1e3);
        peakAboveKb = qMax(peakAboveKb, bench::statusKb("VmHWM:") - startKb);
    }
    std::printf("export of a %d MB Runtime (%d files) and %d assets (%d KB each), onto the previous export:\n",
                runtimeMb, 1 + qMax(0, runtimeMb - 30), assetCount, 100);
    std::printf("  wall %.0f ms, CPU %.0f ms (median of %zu)\n", bench::median(walls), bench::median(cpus),
                walls.size());
    std::printf("  resident before %ld KB, peak above the start of an export %ld KB\n", beforeKb, peakAboveKb);
    return 0;
}
