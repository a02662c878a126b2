// The long tasks of the design page at scale (offscreen, the page shown): a project of many
// copies of the demo's widgets (make_scale_page.py) opened from its file, the same widgets
// pasted onto it, that paste undone and redone, and the undo of removing the shown page of a
// tab container that holds 1,500 labels. For each: the time it took, and the longest the GUI
// thread went without turning, in its own CPU time and on the wall clock, beside the long-task
// box's delay, which no turn may outlast; then the first paint of the canvas, apart.
//   bench_longtasks [widgets, default 10000] [phases, default open,paste,undo,redo,tabpage]
#include "studio/designer/canvasitem.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/designer/longtask.h"
#include "studio/designer/widgetclipboard.h"
#include "bench/benchutil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace vtl;

namespace {

// Beats every 10 ms; the widest gap between two beats, in the thread's CPU time and on the wall.
class Beats : public QObject
{
public:
    Beats()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { beat(); });
    }
    void start()
    {
        m_cpu = 0;
        m_wall = 0;
        m_sinceCpu = bench::threadSeconds();
        m_sinceWall.start();
        m_timer.start();
    }
    void stop()
    {
        beat();
        m_timer.stop();
    }
    double cpuMs() const { return m_cpu * 1000; }
    double wallMs() const { return m_wall; }

private:
    void beat()
    {
        const double now = bench::threadSeconds();
        m_cpu = std::max(m_cpu, now - m_sinceCpu);
        m_wall = std::max(m_wall, m_sinceWall.nsecsElapsed() / 1e6);
        m_sinceCpu = now;
        m_sinceWall.start();
    }

    QTimer m_timer;
    double m_sinceCpu = 0;
    QElapsedTimer m_sinceWall;
    double m_cpu = 0;
    double m_wall = 0;
};

void settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void measure(const char *name, DesignerPage &page, const std::function<void()> &step)
{
    Beats beats;
    QElapsedTimer took;
    took.start();
    beats.start();
    step();
    const double ms = double(took.nsecsElapsed()) / 1e6;
    // The step's last turn ends here; the paint of what it left comes in the next.
    beats.stop();
    QElapsedTimer painted;
    const double paintCpu = bench::threadSeconds();
    painted.start();
    QCoreApplication::processEvents();
    page.view()->viewport()->grab();
    const double paintMs = double(painted.nsecsElapsed()) / 1e6;
    const double paintCpuMs = (bench::threadSeconds() - paintCpu) * 1000;
    settle();
    std::printf("%s took: %.0f ms\n%s longest turn: %.0f ms CPU (%.0f ms wall), the box's delay %d ms\n"
                "%s next turn with the first paint: %.0f ms CPU (%.0f ms wall)\n",
                name, ms, name, beats.cpuMs(), beats.wallMs(), LongTask::kShowDelayMs, name, paintCpuMs, paintMs);
    std::fflush(stdout);
}

QJsonArray labelsOnPage(int count, int page)
{
    QJsonArray labels;
    for (int i = 0; i < count; ++i) {
        labels.append(QJsonObject{
            {"id", QStringLiteral("label%1_%2").arg(page).arg(i)},
            {"type", "Label"},
            {"tabIndex", page},
            {"geometry", QJsonObject{{"x", 10 + 8 * (i % 100)}, {"y", 40 + 8 * (i / 100)}, {"w", 60}, {"h", 20}}},
            {"properties", QJsonObject{{"text", QStringLiteral("L%1").arg(i)}}}});
    }
    return labels;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int widgets = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const QStringList phases = QString::fromLocal8Bit(argc > 2 ? argv[2] : "open,paste,undo,redo,tabpage")
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scale.orvp"));
    QProcess make;
    make.start(QStringLiteral("python3"), {QStringLiteral(VTL_SOURCE_DIR "/bench/make_scale_page.py"),
                                           QStringLiteral("--count"), QString::number(widgets), QStringLiteral("--out"), path});
    if (!make.waitForFinished(120000) || make.exitCode() != 0) {
        std::fprintf(stderr, "make_scale_page.py failed\n");
        return 1;
    }
    std::printf("the design page's long tasks on %d widgets\n", widgets);

    DesignerPage page;
    page.resize(1300, 800);
    page.show();
    settle();
    if (phases.contains(QLatin1String("open"))) {
        measure("open", page, [&] {
            if (!page.openProject(path))
                std::printf("the open was refused\n");
        });
    }
    if (phases.contains(QLatin1String("paste"))) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QJsonArray copied = QJsonDocument::fromJson(file.readAll()).object().value("widgets").toArray();
        auto *data = new QMimeData;
        data->setData(kWidgetsMimeType,
                      QJsonDocument(QJsonObject{{"version", "1.5"}, {"widgets", copied}}).toJson(QJsonDocument::Compact));
        QGuiApplication::clipboard()->setMimeData(data);
        page.scene()->clearSelection();
        settle();
        measure("paste", page, [&] { page.pasteWidgets(); });
        if (phases.contains(QLatin1String("undo")))
            measure("undo of the paste", page, [&] { page.undoAction()->trigger(); });
        if (phases.contains(QLatin1String("redo")))
            measure("redo of the paste", page, [&] { page.redoAction()->trigger(); });
    }
    if (phases.contains(QLatin1String("tabpage"))) {
        // A tab container whose second page, the one shown, holds the labels.
        Project project;
        const QJsonArray children = labelsOnPage(1500, 1);
        project.widgets = QJsonArray{QJsonObject{{"id", "tabs"},
                                                 {"type", "TabWidget"},
                                                 {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 900}, {"h", 700}}},
                                                 {"properties", QJsonObject{{"tabNames", "One\nTwo"}, {"currentTab", 1}}},
                                                 {"children", children}}};
        if (!page.loadProject(project))
            return 1;
        settle();
        CanvasItem *tabs = page.scene()->itemById(QStringLiteral("tabs"));
        tabs->setEditorPage(1);
        tabs->removeTabPage(1);
        Q_EMIT page.scene()->modified(QString());
        settle();
        measure("undo of removing a tab page of 1500 labels", page, [&] { page.undoAction()->trigger(); });
    }
    return 0;
}
