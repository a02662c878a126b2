// Memory of each widget type as the Runtime and the Studio make it, beside the nearest plain Qt
// widget, each figure in a fresh process: a page of N widgets of one type (the catalog's
// defaults, on a grid, shown and painted), the heap in use and the resident memory before and
// after, divided by N. A few widgets of the type are made first so that what a type loads once
// (its style sheet, its fonts, its icons) is left out. Also the time to make one. Ends with
// "name: value unit" lines, one per type and figure.
//   bench_widgetmemory [widgets per type, default 200] [type ...]
// One child alone, for a heap profiler: `--child runtime|studio|plain TYPE N --keep` ends with
// the page still alive, so the profiler's leak view is what the page holds (one-time costs
// included: take two counts and their difference).
#include "bench/benchutil.h"
#include "bench/plainpage.h"
#include "bench/runtimepage.h"

#include "core/catalog/widgetmeta.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/widgetregistry.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

double heapKb()
{
    // Blocks that glibc maps on their own are counted in hblkhd and not in uordblks; without the
    // sum, large buffers such as images could be missed.
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1024.0;
}

// Cells are filled row by row: with 3 columns, index 5 lies in column 2 of row 1. The canvas
// rounds the rows up, so 10 widgets in 4 columns take 3 rows. Columns must stay at 1 or more, as
// both methods divide by it.
struct Grid
{
    int columns = 1;
    int width = 0;
    int height = 0;
    QRect cell(int index) const { return QRect((index % columns) * width, (index / columns) * height, width, height); }
    QSize canvas(int count) const { return QSize(columns * width, ((count + columns - 1) / columns) * height); }
};

// Makes a nearly square page: 204 widgets give 15 columns and 14 rows. The extra 10 pixels keep
// neighbours apart, and the minimum of 20 gives a type without a default size a cell of 30 by 30.
Grid gridFor(const vtl::WidgetMeta &meta, int count)
{
    Grid grid;
    grid.width = std::max(meta.defaultWidth, 20) + 10;
    grid.height = std::max(meta.defaultHeight, 20) + 10;
    grid.columns = std::max(1, int(std::ceil(std::sqrt(double(count)))));
    return grid;
}

// Describes the widgets numbered from `first` on, so a second batch continues the ids and cells of
// the first without a clash. The size is the catalog's default, not the cell's, which includes the
// gap.
QJsonArray pageOf(const vtl::WidgetMeta &meta, const Grid &grid, int first, int count)
{
    QJsonArray widgets;
    for (int i = first; i < first + count; ++i) {
        const QRect r = grid.cell(i);
        widgets.append(QJsonObject{{"id", QStringLiteral("w%1").arg(i)},
                                   {"type", meta.type},
                                   {"geometry", QJsonObject{{"x", r.x()}, {"y", r.y()}, {"w", meta.defaultWidth},
                                                            {"h", meta.defaultHeight}}}});
    }
    return widgets;
}

// Paints what is shown, twice, so that every cache a paint fills is filled.
void settle(QWidget *window)
{
    for (int i = 0; i < 2; ++i) {
        // Delivers pending show and layout events first, so the paint sees the final state.
        // repaint() then paints at once, within the caller's timing.
        QCoreApplication::processEvents();
        window->repaint();
    }
    QCoreApplication::processEvents();
}

struct Reading
{
    double heap = 0;
    double resident = 0;
};

Reading read()
{
    // Hands free heap pages back to the system before the resident size is read; otherwise memory
    // that is already freed would count for the widgets.
    malloc_trim(0);
    return Reading{heapKb(), double(bench::statusKb("VmRSS:"))};
}

bool g_keep = false;

// Prints heap KB, resident KB and milliseconds, each per widget, in the order in which runChild
// reads them. `count` leaves out the warm-up widgets, which exist before the first reading.
void report(const Reading &before, const Reading &after, double ms, int count)
{
    std::printf("%.3f %.3f %.4f\n", (after.heap - before.heap) / count, (after.resident - before.resident) / count,
                ms / count);
    if (g_keep) {
        std::fflush(stdout);
        // Leaving through std::exit destroys no local objects, so the page in the calling function
        // is still whole when the process ends.
        std::exit(0);
    }
}

// Widgets made before the first reading. They take cells 0 to 3, so each grid is sized for count +
// kWarmUp and the measured batch starts at index 4.
constexpr int kWarmUp = 4;

int runtimeChild(const vtl::WidgetMeta &meta, int count)
{
    const Grid grid = gridFor(meta, count + kWarmUp);
    QWidget page;
    page.resize(grid.canvas(count + kWarmUp));
    bench::showUntilExposed(&page);
    // Creates n widgets with no properties set, places them from the page's JSON and paints them.
    // The timed call therefore covers creation, showing and two paints, not the constructor alone.
    auto make = [&](int first, int n) {
        for (const QJsonValue &value : pageOf(meta, grid, first, n)) {
            const QJsonObject object = value.toObject();
            vtl::HmiWidget *widget = vtl::createWidget(meta.type, {}, &page, QString());
            const QJsonObject g = object.value("geometry").toObject();
            widget->setGeometry(g.value("x").toInt(), g.value("y").toInt(), g.value("w").toInt(), g.value("h").toInt());
            widget->show();
        }
        settle(&page);
    };
    make(0, kWarmUp);
    // The order matters: the warm-up comes before this reading, and the clock starts after it, so
    // trimming the heap is not timed.
    const Reading before = read();
    QElapsedTimer timer;
    timer.start();
    make(kWarmUp, count);
    const double ms = timer.nsecsElapsed() / 1e6;
    // How many widgets one page widget is made of, and how many of them carry a style sheet
    // of their own (each parsed and matched on its own by Qt).
    int parts = 0;
    int sheets = 0;
    qint64 sheetChars = 0;
    // The search is recursive and includes the page widgets themselves, so a type without inner
    // widgets gives 1.0. It also finds the warm-up widgets, hence the division by count + kWarmUp
    // below.
    for (QWidget *part : page.findChildren<QWidget *>()) {
        ++parts;
        if (!part->styleSheet().isEmpty()) {
            ++sheets;
            sheetChars += part->styleSheet().size();
        }
    }
    // Goes to stderr, as stdout is kept for the line of figures.
    std::fprintf(stderr, "%s: %.1f widgets, %.1f own style sheets, %.0f characters of them per page widget\n",
                 qPrintable(meta.type), double(parts) / (count + kWarmUp), double(sheets) / (count + kWarmUp),
                 double(sheetChars) / (count + kWarmUp));
    // The second reading is taken while the arguments are evaluated, with the page still alive.
    report(before, read(), ms, count);
    return 0;
}

int studioChild(const vtl::WidgetMeta &meta, int count)
{
    const Grid grid = gridFor(meta, count + kWarmUp);
    // Declared before the view, so it is destroyed after the view that shows it.
    vtl::DesignScene scene;
    scene.setCanvasSize(grid.canvas(count + kWarmUp));
    vtl::DesignView view(&scene);
    vtl::setUpDesignView(&view);
    view.resize(1600, 1000);
    bench::showUntilExposed(&view);
    vtl::fitDesignView(&view, scene.canvasSize());
    auto make = [&](int first, int n) {
        // restoreWidgets is given the whole page, so the new widgets are appended to what the
        // scene already holds. The timed call thus passes the warm-up widgets again: 204 entries
        // for a count of 200.
        QJsonArray widgets = scene.widgetsJson();
        for (const QJsonValue &value : pageOf(meta, grid, first, n))
            widgets.append(value);
        QString error;
        if (!scene.restoreWidgets(widgets, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            // Ends the child before report, so no figures are printed for this type.
            std::exit(1);
        }
        // A graphics view draws its scene on its viewport, so that is the widget to repaint.
        settle(view.viewport());
    };
    make(0, kWarmUp);
    const Reading before = read();
    QElapsedTimer timer;
    timer.start();
    make(kWarmUp, count);
    const double ms = timer.nsecsElapsed() / 1e6;
    report(before, read(), ms, count);
    return 0;
}

// Follows the same steps, grid and sizes as runtimeChild, so that the two differ only in the
// widgets made. Keep them in step when either changes.
int plainChild(const vtl::WidgetMeta &meta, int count)
{
    const Grid grid = gridFor(meta, count + kWarmUp);
    QWidget page;
    page.resize(grid.canvas(count + kWarmUp));
    bench::showUntilExposed(&page);
    auto make = [&](int first, int n) {
        for (int i = first; i < first + n; ++i) {
            QWidget *widget = bench::plainWidget(meta.type, i, &page);
            const QRect r = grid.cell(i);
            widget->setGeometry(r.x(), r.y(), meta.defaultWidth, meta.defaultHeight);
            widget->show();
        }
        settle(&page);
    };
    make(0, kWarmUp);
    const Reading before = read();
    QElapsedTimer timer;
    timer.start();
    make(kWarmUp, count);
    const double ms = timer.nsecsElapsed() / 1e6;
    report(before, read(), ms, count);
    return 0;
}

struct Figures
{
    double heapKb = 0;
    double residentKb = 0;
    double ms = 0;
    bool ok = false;
};

// Runs this program again with `--child` and expects the three numbers of report. An empty result
// leaves `ok` false and all figures at zero.
Figures runChild(const QString &mode, const QString &type, int count)
{
    const std::vector<double> read =
        bench::childFigures({QStringLiteral("--child"), mode, type, QString::number(count)}, 3);
    Figures f;
    if (read.empty())
        return f;
    f.heapKb = read.at(0);
    f.residentKb = read.at(1);
    f.ms = read.at(2);
    f.ok = true;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which picks the platform. A value already
    // in the environment wins over offscreen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The same program is parent and child. `--child runtime TYPE 200` makes argc 5, and `--keep`
    // is a sixth argument.
    if (argc >= 5 && qstrcmp(argv[1], "--child") == 0) {
        const vtl::WidgetMeta *meta = vtl::findWidgetMeta(QString::fromUtf8(argv[3]));
        // atoi gives 0 for text that is not a number; raising it to 1 keeps the divisions by count
        // valid.
        const int count = std::max(1, atoi(argv[4]));
        g_keep = argc >= 6 && qstrcmp(argv[5], "--keep") == 0;
        if (!meta)
            return 1;
        if (qstrcmp(argv[2], "runtime") == 0)
            return runtimeChild(*meta, count);
        if (qstrcmp(argv[2], "studio") == 0)
            return studioChild(*meta, count);
        // Any mode other than runtime or studio ends up here.
        return plainChild(*meta, count);
    }
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    QStringList types;
    for (int i = 2; i < argc; ++i)
        types.append(QString::fromUtf8(argv[i]));
    if (types.isEmpty()) {
        for (const vtl::WidgetMeta &meta : vtl::widgetCatalog())
            types.append(meta.type);
    }

    std::printf("memory per widget, %d widgets of each type on a page, shown and painted (platform %s)\n", count,
                qPrintable(QGuiApplication::platformName()));
    std::printf("%-26s %14s %14s %14s %14s %10s %10s\n", "type", "runtime heap", "runtime rss", "studio heap",
                "studio rss", "plain heap", "plain rss");
    // Gathers the named figures while the table is printed, so that they follow it as one block.
    QByteArray lines;
    double totals[6] = {};
    for (const QString &type : std::as_const(types)) {
        const Figures runtime = runChild(QStringLiteral("runtime"), type, count);
        const Figures studio = runChild(QStringLiteral("studio"), type, count);
        const Figures plain = runChild(QStringLiteral("plain"), type, count);
        std::printf("%-26s %11.1f KB %11.1f KB %11.1f KB %11.1f KB %7.1f KB %7.1f KB%s\n", qPrintable(type),
                    runtime.heapKb, runtime.residentKb, studio.heapKb, studio.residentKb, plain.heapKb,
                    plain.residentKb, runtime.ok && studio.ok && plain.ok ? "" : "   (a child failed)");
        // Shows each row as soon as its three children are done, also when stdout is a pipe or a
        // file.
        std::fflush(stdout);
        const Figures *all[3] = {&runtime, &studio, &plain};
        // Mode i adds its heap to slot 2i and its resident size to slot 2i + 1: studio, i = 1,
        // uses slots 2 and 3. The mean lines at the end read the slots in this order.
        for (int i = 0; i < 3; ++i) {
            totals[2 * i] += all[i]->heapKb;
            totals[2 * i + 1] += all[i]->residentKb;
        }
        const QByteArray name = type.toUtf8();
        lines += "runtime " + name + " heap per widget: " + QByteArray::number(runtime.heapKb, 'f', 1) + " KB\n";
        lines += "runtime " + name + " resident per widget: " + QByteArray::number(runtime.residentKb, 'f', 1) + " KB\n";
        lines += "runtime " + name + " make per widget: " + QByteArray::number(runtime.ms, 'f', 3) + " ms\n";
        lines += "studio " + name + " heap per widget: " + QByteArray::number(studio.heapKb, 'f', 1) + " KB\n";
        lines += "studio " + name + " resident per widget: " + QByteArray::number(studio.residentKb, 'f', 1) + " KB\n";
        lines += "studio " + name + " make per widget: " + QByteArray::number(studio.ms, 'f', 3) + " ms\n";
        lines += "plain " + name + " heap per widget: " + QByteArray::number(plain.heapKb, 'f', 1) + " KB\n";
        lines += "plain " + name + " resident per widget: " + QByteArray::number(plain.residentKb, 'f', 1) + " KB\n";
    }
    std::fputs(lines.constData(), stdout);
    // At least 1, so an empty list of types does not divide by zero.
    const double n = double(std::max<qsizetype>(1, types.size()));
    std::printf("runtime mean heap per widget: %.1f KB\n", totals[0] / n);
    std::printf("runtime mean resident per widget: %.1f KB\n", totals[1] / n);
    std::printf("studio mean heap per widget: %.1f KB\n", totals[2] / n);
    std::printf("studio mean resident per widget: %.1f KB\n", totals[3] / n);
    std::printf("plain mean heap per widget: %.1f KB\n", totals[4] / n);
    std::printf("plain mean resident per widget: %.1f KB\n", totals[5] / n);
    return 0;
}
