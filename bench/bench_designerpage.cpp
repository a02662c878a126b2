// The design page's undo history under load (offscreen):
//   1. one committed keystroke of a property field, from the commit to the end of the
//      recorded step, on pages of 100, 500 and 1,000 widgets (keystrokes of one field merge;
//      the first of a field starts a step);
//   2. one undo (and redo) on a page of 500 widgets;
//   3. the memory held after 100 separate edits of a 1,000-widget project.
//   bench_designerpage
#include "studio/designer/canvasitem.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "studio/property/propertyeditor.h"
#include "bench/benchutil.h"
#include "bench/gridwidgets.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vtl;

namespace {

// The canvas height is computed from the same count as the widgets, so the two must be changed
// together.
Project generatedProject(int count)
{
    Project project;
    project.widgets = bench::gridWidgets(count, true);
    project.canvasWidth = bench::gridWidth();
    project.canvasHeight = bench::gridHeight(count);
    return project;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication is built, since Qt picks its platform plugin there; set
    // later, a machine without a display could not run this.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    for (const int count : {100, 500, 1000}) {
        DesignerPage page;
        if (!page.loadProject(generatedProject(count)))
            return 1;
        // Runs the events the load has queued, so that they don't land in the first timed
        // keystroke.
        QCoreApplication::processEvents();
        page.scene()->itemById(QStringLiteral("w0"))->setSelected(true);
        PropertyEditor *panel = page.propertyEditor();
        bench::StepTimes typing;
        bench::StepTimes starting;
        // Grows through all six fields and is never reset, so each commit carries a text different
        // from the one before and none repeats the current value.
        QString text = QStringLiteral("Widget 0 ");
        // Six fields of eight keystrokes give 6 samples in `starting` and 42 in `typing`.
        for (int field = 0; field < 6; ++field) {
            // Each field's merge key: its first keystroke starts a step, the others merge.
            const QString key = QStringLiteral("field%1").arg(field);
            for (int keystroke = 0; keystroke < 8; ++keystroke) {
                text += QChar(u'a' + keystroke);
                bench::measureStep(keystroke == 0 ? starting : typing,
                                   [&] { panel->applyProperty(QStringLiteral("text"), text, key); });
            }
            // Outside the timed step: work left in the queue by one field is done before the next
            // field's first keystroke and is not counted in either.
            QCoreApplication::processEvents();
        }
        std::printf("%d widgets: one keystroke to the recorded step: median %.2f ms CPU (%.2f wall), worst %.2f ms; "
                    "the first of a field %.2f ms CPU (%.2f wall)%s\n",
                    int(page.scene()->allItems().size()), bench::median(typing.cpu), bench::median(typing.wall),
                    bench::worst(typing.wall), bench::median(starting.cpu), bench::median(starting.wall),
                    count == 500 ? " (goal < 16 at 500)" : "");

        if (count == 500) {
            bench::StepTimes undo;
            bench::StepTimes redo;
            // Each redo puts back what the undo before it took, so all five rounds start from the
            // same place in the history that the typing above has filled.
            for (int round = 0; round < 5; ++round) {
                bench::measureStep(undo, [&] { page.undoAction()->trigger(); });
                QCoreApplication::processEvents();
                bench::measureStep(redo, [&] { page.redoAction()->trigger(); });
                QCoreApplication::processEvents();
            }
            std::printf("%d widgets: one undo median %.1f ms CPU (%.1f wall), one redo %.1f ms CPU (%.1f wall)\n",
                        int(page.scene()->allItems().size()), bench::median(undo.cpu), bench::median(undo.wall),
                        bench::median(redo.cpu), bench::median(redo.wall));
        }
    }

    {
        DesignerPage page;
        const Project project = generatedProject(1000);
        if (!page.loadProject(project))
            return 1;
        QCoreApplication::processEvents();
        // The baseline is read after the load's events have run, so the difference printed below
        // leaves the load out.
        const double loaded = bench::residentMegabytes();
        const QList<CanvasItem *> items = page.scene()->allItems();
        for (int edit = 0; edit < 100; ++edit) {
            // The stride of 37 shares no factor with 1,000, so with that many items the 100 edits
            // hit 100 different ones: edit 27 takes item 999, edit 28 wraps to 36.
            CanvasItem *item = items.at((edit * 37) % items.size());
            item->setProperty(QStringLiteral("text"), QStringLiteral("Edit %1").arg(edit));
            // The text was set on the item directly, not through the panel, so the signal is
            // emitted here by hand, after the change, for its listeners to find the new text.
            Q_EMIT page.scene()->modified(QString());
            QCoreApplication::processEvents();
        }
        const double edited = bench::residentMegabytes();
        std::printf("1,000 widgets, 100 separate edits: %d history entries; resident %.0f MB after the load, "
                    "%.0f MB after the edits (%.1f MB more)\n",
                    page.history().size(), loaded, edited, edited - loaded);
    }
    return 0;
}
