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

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vtl;

namespace {

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// The everyday widget kinds on a grid, every tenth a group box holding two labels.
Project generatedProject(int count)
{
    static const char *const types[] = {"Label", "NumericDisplay", "LEDIndicator", "ProgressBar",
                                        "PushButton", "GaugeMeter", "ToggleSwitch", "Slider"};
    Project project;
    int made = 0;
    for (int i = 0; made < count; ++i) {
        const QJsonObject geometry{{"x", (i % 40) * 130}, {"y", (i / 40) * 110}, {"w", 120}, {"h", 100}};
        QJsonObject widget{{"id", QStringLiteral("w%1").arg(i)}, {"geometry", geometry}};
        if (i % 10 == 9 && made + 3 <= count) {
            widget.insert("type", "GroupBox");
            widget.insert("children", QJsonArray{QJsonObject{{"id", QStringLiteral("w%1a").arg(i)}, {"type", "Label"}},
                                                 QJsonObject{{"id", QStringLiteral("w%1b").arg(i)}, {"type", "Label"}}});
            made += 3;
        } else {
            widget.insert("type", QString::fromLatin1(types[i % 8]));
            widget.insert("properties", QJsonObject{{"text", QStringLiteral("Widget %1").arg(i)}});
            made += 1;
        }
        project.widgets.append(widget);
    }
    project.canvasWidth = 40 * 130;
    project.canvasHeight = (count / 40 + 1) * 110;
    return project;
}

struct Times
{
    std::vector<double> cpu;
    std::vector<double> wall;
};

void measure(Times &times, const std::function<void()> &step)
{
    QElapsedTimer wall;
    wall.start();
    const double start = bench::threadSeconds();
    step();
    times.cpu.push_back((bench::threadSeconds() - start) * 1000);
    times.wall.push_back(double(wall.nsecsElapsed()) / 1e6);
}

double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    for (const int count : {100, 500, 1000}) {
        DesignerPage page;
        if (!page.loadProject(generatedProject(count)))
            return 1;
        QCoreApplication::processEvents();
        page.scene()->itemById(QStringLiteral("w0"))->setSelected(true);
        PropertyEditor *panel = page.propertyEditor();
        Times typing;
        Times starting;
        QString text = QStringLiteral("Widget 0 ");
        for (int field = 0; field < 6; ++field) {
            // Each field's merge key: its first keystroke starts a step, the others merge.
            const QString key = QStringLiteral("field%1").arg(field);
            for (int keystroke = 0; keystroke < 8; ++keystroke) {
                text += QChar(u'a' + keystroke);
                measure(keystroke == 0 ? starting : typing,
                        [&] { panel->applyProperty(QStringLiteral("text"), text, key); });
            }
            QCoreApplication::processEvents();
        }
        std::printf("%d widgets: one keystroke to the recorded step: median %.2f ms CPU (%.2f wall), worst %.2f ms; "
                    "the first of a field %.2f ms CPU (%.2f wall)%s\n",
                    int(page.scene()->allItems().size()), bench::median(typing.cpu), bench::median(typing.wall),
                    worst(typing.wall), bench::median(starting.cpu), bench::median(starting.wall),
                    count == 500 ? " (goal < 16 at 500)" : "");

        if (count == 500) {
            Times undo;
            Times redo;
            for (int round = 0; round < 5; ++round) {
                measure(undo, [&] { page.undoAction()->trigger(); });
                QCoreApplication::processEvents();
                measure(redo, [&] { page.redoAction()->trigger(); });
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
        const double loaded = residentMegabytes();
        const QList<CanvasItem *> items = page.scene()->allItems();
        for (int edit = 0; edit < 100; ++edit) {
            CanvasItem *item = items.at((edit * 37) % items.size());
            item->setProperty(QStringLiteral("text"), QStringLiteral("Edit %1").arg(edit));
            Q_EMIT page.scene()->modified(QString());
            QCoreApplication::processEvents();
        }
        const double edited = residentMegabytes();
        std::printf("1,000 widgets, 100 separate edits: %d history entries; resident %.0f MB after the load, "
                    "%.0f MB after the edits (%.1f MB more)\n",
                    page.history().size(), loaded, edited, edited - loaded);
    }
    return 0;
}
