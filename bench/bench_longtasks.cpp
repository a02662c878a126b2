// The long tasks of the design page at scale (offscreen, the page shown): a project of many
// copies of the demo's widgets (make_scale_page.py) opened from its file, the same widgets
// pasted onto it, that paste undone and redone, the undo of removing the shown page of a tab
// container that holds 1,500 labels, the preview's start on the opened project, and the
// assistant's apply of a proposal that moves each of its widgets (then a repaint with all of
// them selected), its undo and its redo. For each: the time it took, and the longest the GUI
// thread went without turning, in its own CPU time and on the wall clock, beside the long-task
// box's delay; then the next turn, with the first paint of the canvas, apart, and the turns in
// the 3 s after (where a large canvas paints the rest of itself).
// Each step starts once the canvas has painted what the one before left it. It fails (exit 1,
// each such turn named) when a turn outlasts the box's delay, or outlasts a slice of the task
// (with the events of its turn: twice the slice) while no box shows at its start or its end.
//   bench_longtasks [widgets, default 10000] [phases, default open,paste,undo,redo,tabpage,preview,apply]
#include "services/ai/aiproposalapply.h"
#include "studio/assistant/aiassistantpanel.h"
#include "studio/app/previewpage.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/designer/renderbudget.h"
#include "studio/designer/widgetclipboard.h"
#include "bench/beats.h"
#include "bench/benchutil.h"
#include "bench/scalepage.h"
#include "gui/longtask.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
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

using namespace vtl;

namespace {

// Whether the long task's box shows over the window: the box is the window's own child. Asked
// at every beat: a search of the whole tree of a page of thousands took 20 ms a beat, which the
// window's turns then seemed to take.
bool boxOver(const QWidget *window)
{
    const QList<QDialog *> dialogs =
        window->findChildren<QDialog *>(QStringLiteral("longTaskDialog"), Qt::FindDirectChildrenOnly);
    return std::any_of(dialogs.cbegin(), dialogs.cend(), [](const QDialog *dialog) { return dialog->isVisible(); });
}

// A turn may last a slice of work and the events of its turn; past that, the box must show.
constexpr double kTurnMs = 2.0 * LongTask::kSliceMs;
int s_failures = 0;

// Every turn of the GUI thread: none may outlast the box's delay, and none may outlast a slice
// while no box shows.
void judge(const char *name, const char *part, const bench::Beats &beats)
{
    for (const bench::Beats::Turn &turn : beats.turns()) {
        const bool overDelay = turn.cpuMs > LongTask::kShowDelayMs;
        if (!overDelay && turn.boxShown)
            continue;
        ++s_failures;
        std::printf("FAIL %s, %s: a turn of %.0f ms CPU (%.0f ms wall) at %.0f ms, %s\n", name, part, turn.cpuMs,
                    turn.wallMs, turn.atMs,
                    overDelay ? "over the box's delay" : "over the slice with no box shown");
    }
}

// Each step starts on a canvas painted whole: what the last one left it to paint (its widgets'
// first renders, a share per turn) is not the step's.
void settleCanvas()
{
    QElapsedTimer waited;
    waited.start();
    // The frame of the last share handed out may leave some of it to a turn after.
    do {
        while (renderbudget::waiting() > 0 && waited.elapsed() < 120000)
            bench::settle(100);
        bench::settle();
    } while (renderbudget::waiting() > 0 && waited.elapsed() < 120000);
}

void measure(const char *name, QWidget *shown, const std::function<void()> &step)
{
    settleCanvas();
    const QWidget *window = shown->window();
    const auto box = [window] { return boxOver(window); };
    bench::Beats beats;
    beats.keepTurnsOver(kTurnMs, box);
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
    // The window's own paint, as a user's window makes it: a grab would paint the whole canvas
    // at once, which the window never does.
    QCoreApplication::processEvents();
    const double eventsCpuMs = (bench::threadSeconds() - paintCpu) * 1000;
    const double paintMs = double(painted.nsecsElapsed()) / 1e6;
    const double paintCpuMs = (bench::threadSeconds() - paintCpu) * 1000;
    // What the step left to the turns after it (the widgets it took away going), apart.
    bench::Beats after;
    after.keepTurnsOver(kTurnMs, box);
    after.start();
    bench::settle(3000);
    after.stop();
    std::printf("%s took: %.0f ms\n%s longest turn: %.0f ms CPU (%.0f ms wall), the box's delay %d ms, a slice %d ms\n"
                "%s next turn with the first paint: %.0f ms CPU (%.0f ms wall; its events %.0f ms CPU)\n"
                "%s longest turn in the 3 s after: %.0f ms CPU (%.0f ms wall)\n",
                name, ms, name, beats.cpuMs(), beats.wallMs(), LongTask::kShowDelayMs, LongTask::kSliceMs, name,
                paintCpuMs, paintMs, eventsCpuMs, name, after.cpuMs(), after.wallMs());
    judge(name, "its own turns", beats);
    if (paintCpuMs > kTurnMs) {
        ++s_failures;
        std::printf("FAIL %s: the next turn, with the first paint, lasted %.0f ms CPU with no box shown\n", name,
                    paintCpuMs);
    }
    judge(name, "the turns after", after);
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
    const QStringList phases = QString::fromLocal8Bit(argc > 2 ? argv[2] : "open,paste,undo,redo,tabpage,preview,apply")
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scale.orvp"));
    if (!bench::makeScalePage(widgets, path))
        return 1;
    std::printf("the design page's long tasks on %d widgets\n", widgets);

    DesignerPage page;
    // A refusal (a page beyond the memory left) is said, or a step would measure nothing.
    QObject::connect(&page, &DesignerPage::notify, [](const QString &title, const QString &content, bool error) {
        if (error)
            std::printf("refused: %s: %s\n", qPrintable(title), qPrintable(content));
    });
    page.resize(1300, 800);
    page.show();
    bench::settle();
    if (phases.contains(QLatin1String("open"))) {
        measure("open", page.view()->viewport(), [&] {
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
        bench::settle();
        measure("paste", page.view()->viewport(), [&] { page.pasteWidgets(); });
        if (phases.contains(QLatin1String("undo")))
            measure("undo of the paste", page.view()->viewport(), [&] { page.undoAction()->trigger(); });
        if (phases.contains(QLatin1String("redo")))
            measure("redo of the paste", page.view()->viewport(), [&] { page.redoAction()->trigger(); });
    }
    Project scale;
    QString error;
    if (!loadProjectFileForEditing(path, scale, &error))
        return 1;
    if (phases.contains(QLatin1String("preview"))) {
        PreviewPage preview;
        preview.resize(1300, 800);
        preview.setProject(scale);
        preview.show();
        bench::settle();
        measure("preview start", &preview, [&] { preview.startPreview(); });
        std::printf("preview running: %s\n", preview.isRunning() ? "yes" : "no");
        measure("preview stop", &preview, [&] { preview.stopPreview(); });
    }
    if (phases.contains(QLatin1String("apply"))) {
        // Set up without a question about the edits before.
        if (!page.loadProject(scale))
            return 1;
        bench::settle();
        QJsonArray moved;
        for (const QJsonValue &widget : scale.widgets) {
            const QString id = widget.toObject().value("id").toString();
            const double x = widget.toObject().value("geometry").toObject().value("x").toDouble();
            moved.append(QJsonObject{{"id", id}, {"geometry", QJsonObject{{"x", x + 10}}}});
        }
        const QJsonObject patch{{"upsertWidgets", moved}};
        // What the panel's click did in its own turn before the designer's task began: the
        // current project written out and patched (for reference, done here once in one go).
        {
            QElapsedTimer wall;
            const double cpu = bench::threadSeconds();
            wall.start();
            Project patched;
            if (!applyAiPatch(page.currentProject(), patch, &patched, nullptr, nullptr, &error))
                return 1;
            std::printf("the apply's project written out and patched in one go: %.0f ms CPU (%.0f ms wall)\n",
                        (bench::threadSeconds() - cpu) * 1000, double(wall.nsecsElapsed()) / 1e6);
        }
        const Project snapshot = page.currentProject();
        measure("apply of a proposal that moves every widget", page.view()->viewport(),
                [&] { Q_EMIT page.aiPanel()->applyPatchRequested(patch, snapshot); });
        std::printf("selected after the apply: %lld\n", (long long)page.scene()->selectedCanvasItems().size());
        const auto repaint = [&page](const char *what) {
            bench::settle();
            QElapsedTimer wall;
            const double cpu = bench::threadSeconds();
            wall.start();
            page.view()->viewport()->repaint();
            std::printf("a repaint with %s: %.0f ms CPU (%.0f ms wall)\n", what, (bench::threadSeconds() - cpu) * 1000,
                        double(wall.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
        };
        repaint("them selected");
        page.scene()->clearSelection();
        repaint("none selected");
        measure("undo of the apply", page.view()->viewport(), [&] { page.undoAction()->trigger(); });
        measure("redo of the apply", page.view()->viewport(), [&] { page.redoAction()->trigger(); });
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
        bench::settle();
        CanvasItem *tabs = page.scene()->itemById(QStringLiteral("tabs"));
        tabs->setEditorPage(1);
        tabs->removeTabPage(1);
        Q_EMIT page.scene()->modified(QString());
        bench::settle();
        measure("undo of removing a tab page of 1500 labels", page.view()->viewport(), [&] { page.undoAction()->trigger(); });
    }
    if (s_failures > 0) {
        std::printf("%d turns over a slice with no box shown, or over the box's delay\n", s_failures);
        return 1;
    }
    std::printf("every turn within a slice or under the box, none over the box's delay\n");
    return 0;
}
