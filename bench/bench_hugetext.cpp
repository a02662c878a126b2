// One label whose text is many megabytes on the design page (offscreen, the page shown): the
// longest the GUI thread went without turning, in its own CPU time and on the wall clock,
// while the project is opened from a file, the label is selected (its property form built),
// pasted from the clipboard, and that paste undone and redone, then copied (only when asked);
// and the same project run in the preview and in the Runtime's window (only when asked);
// and how far the resident memory
// rose over what it held before each (a whole copy of the text shows). The text is ASCII, Chinese
// (as many megabytes in UTF-8), or ASCII with a line break near its start (which the JSON
// reader keeps in another form).
//   bench_hugetext [megabytes, default 200] [phases, default open,select,paste,undo,redo; also copy,
//                  preview, runtime]
//                  [ascii|chinese|break, default ascii]
#include "core/common/atomicfile.h"
#include "core/project/project.h"
#include "runtime_app/playerwindow.h"
#include "studio/app/previewpage.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/designer/widgetclipboard.h"
#include "bench/beats.h"
#include "bench/benchutil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace vtl;

namespace {

// A figure of /proc/self/status in MB: "VmRSS:" now, "VmHWM:" the peak since the last reset.
double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

void measure(const char *name, QWidget *shown, const std::function<void()> &step)
{
    const double before = statusMb("VmRSS:");
    bench::resetPeakMemory();
    bench::Beats beats;
    QElapsedTimer took;
    took.start();
    beats.start();
    step();
    shown->grab();
    bench::settle();
    beats.stop();
    std::printf("%-8s took %7.0f ms, the window stalled at most %6.0f ms of its own time (%6.0f ms on the wall), "
                "memory peaked %5.0f MB over the %5.0f MB before\n",
                name, double(took.nsecsElapsed()) / 1e6 - 300, beats.cpuMs(), beats.wallMs(),
                statusMb("VmHWM:") - before, before);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qsizetype megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const QStringList phases = QString::fromLocal8Bit(argc > 2 ? argv[2] : "open,select,paste,undo,redo")
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts);

    const QString kind = QString::fromLocal8Bit(argc > 3 ? argv[3] : "ascii");
    QString text = kind == QLatin1String("chinese") ? QString((megabytes << 20) / 3, QChar(0x4E2D))
                                                    : QString(megabytes << 20, QLatin1Char('x'));
    text.replace(0, 5, kind == QLatin1String("break") ? QStringLiteral("Sta\nt") : QStringLiteral("Start"));
    const QJsonArray widgets{QJsonObject{{"id", "huge"},
                                         {"type", "Label"},
                                         {"geometry", QJsonObject{{"x", 300}, {"y", 300}, {"w", 200}, {"h", 40}}},
                                         {"properties", QJsonObject{{"text", text}}}}};
    text.clear();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("huge.orvp"));
    if (!vtl::writeFileAtomically(file, QJsonDocument(QJsonObject{{"version", "1.5"}, {"widgets", widgets}}).toJson()))
        return 1;
    std::printf("one label of %lld MB of %s text\n", qlonglong(megabytes), qPrintable(kind));

    DesignerPage page;
    page.resize(1300, 800);
    page.show();
    bench::settle();
    if (phases.contains(QLatin1String("open")))
        measure("open", page.view()->viewport(), [&] {
            if (!page.openProject(file))
                std::printf("the open was refused (a project file holds at most 256 MB)\n");
        });
    if (phases.contains(QLatin1String("select")))
        measure("select", page.view()->viewport(), [&] { page.scene()->selectIds({QStringLiteral("huge")}); });
    page.scene()->clearSelection();
    bench::settle();
    if (phases.contains(QLatin1String("paste"))) {
        auto *data = new QMimeData;
        data->setData(kWidgetsMimeType,
                      QJsonDocument(QJsonObject{{"version", "1.5"}, {"widgets", widgets}}).toJson(QJsonDocument::Compact));
        QGuiApplication::clipboard()->setMimeData(data);
        measure("paste", page.view()->viewport(), [&] { page.pasteWidgets(); });
        if (phases.contains(QLatin1String("undo")))
            measure("undo", page.view()->viewport(), [&] { page.undoAction()->trigger(); });
        if (phases.contains(QLatin1String("redo")))
            measure("redo", page.view()->viewport(), [&] { page.redoAction()->trigger(); });
    }
    if (phases.contains(QLatin1String("copy"))) {
        page.scene()->selectIds({QStringLiteral("huge")});
        bench::settle();
        measure("copy", page.view()->viewport(), [&] { page.copySelection(); });
    }
    if (phases.contains(QLatin1String("preview")) || phases.contains(QLatin1String("runtime"))) {
        Project project;
        QString error;
        if (!loadProjectFile(file, project, &error)) {
            std::printf("%s\n", qPrintable(error));
            return 1;
        }
        if (phases.contains(QLatin1String("preview"))) {
            PreviewPage preview;
            preview.resize(1300, 800);
            preview.setProject(project);
            preview.show();
            bench::settle();
            measure("preview", &preview, [&] { preview.startPreview(); });
            preview.stopPreview();
        }
        if (phases.contains(QLatin1String("runtime"))) {
            std::unique_ptr<PlayerWindow> window;
            measure("runtime", &page, [&] {
                window = std::make_unique<PlayerWindow>(project);
                window->show();
                window->grab();
            });
        }
    }
    return 0;
}
