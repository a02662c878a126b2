// What a page of large or full widgets takes, built by the Runtime (its window) and by the Studio
// (the design canvas), against what the page is estimated to need before it is built. Each page
// in a fresh process: the heap in use, the resident memory and the address space (what an
// address-space limit counts) after the page is shown and painted, over what the process held
// before. The estimate is printed beside each figure; a page whose taking passes its estimate
// could end the program on a machine the estimate let it open on.
//   bench_pagememory [page ...]   pages: TYPE:COUNT:SIDE[:ITEMS[:STYLE]] (see pageWidgets); by
//   default 12 gauges of 180 and of 3000 pixels, 20 tables of 0, 2,000 and 10,000 record
//   columns, 300 tables of 2,000
// One child alone: `--child runtime|studio PAGE`.
#include "bench/benchutil.h"
#include "bench/runtimepage.h"

#include "core/common/atomicfile.h"
#include "runtime/hmi/pagememory.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// What fills a widget of the type with count items: record columns, options, tab pages, text.
QJsonObject contentOf(const QString &type, int count, const QString &style)
{
    if (type == QLatin1String("DataTable")) {
        QJsonArray columns;
        for (int c = 0; c < count; ++c)
            columns.append(QJsonObject{{"field", QStringLiteral("f%1").arg(c)}, {"label", QStringLiteral("Column %1").arg(c)}});
        return QJsonObject{{"recordMode", "逐行记录"}, {"recordColumns", columns}};
    }
    if (type == QLatin1String("ComboBox")) {
        QJsonArray options;
        for (int c = 0; c < count; ++c)
            options.append(QJsonObject{{"label", QStringLiteral("Option %1").arg(c)}, {"value", QString::number(c)}});
        QJsonObject content{{"options", options}};
        if (!style.isEmpty())
            content.insert(QStringLiteral("selectionStyle"), style);
        return content;
    }
    if (type == QLatin1String("TabWidget")) {
        QStringList names;
        for (int c = 0; c < count; ++c)
            names << QStringLiteral("Page %1").arg(c);
        return QJsonObject{{"tabNames", names.join(QLatin1Char(','))}};
    }
    return QJsonObject{{type == QLatin1String("PushButton") || type == QLatin1String("Label") ? "text" : "title",
                        QString(count, QLatin1Char('x'))}};
}

// "GaugeMeter:12:3000": twelve GaugeMeters of 3000 x 3000 pixels (0: the catalog's size);
// "DataTable:300:0:2000": 300 DataTables of 2,000 record columns; "ComboBox:20:0:500:单选组":
// 20 combo boxes of 500 options shown as radio buttons. Widgets overlap, each 20 pixels
// further right and down.
QJsonArray pageWidgets(const QString &page)
{
    const QStringList parts = page.split(QLatin1Char(':'));
    const QString type = parts.value(0);
    const int count = parts.value(1, QStringLiteral("1")).toInt();
    const int side = parts.value(2).toInt();
    const bool filled = parts.size() > 3;
    const QJsonObject content = filled ? contentOf(type, parts.value(3).toInt(), parts.value(4)) : QJsonObject();
    QJsonArray widgets;
    for (int i = 0; i < count; ++i) {
        QJsonObject geometry{{"x", (i % 50) * 20}, {"y", (i / 50) * 20}};
        if (side > 0) {
            geometry.insert(QStringLiteral("w"), side);
            geometry.insert(QStringLiteral("h"), side);
        }
        QJsonObject widget{{"id", QStringLiteral("w%1").arg(i)}, {"type", type}, {"geometry", geometry}};
        if (filled)
            widget.insert(QStringLiteral("properties"), content);
        widgets.append(widget);
    }
    return widgets;
}

// One widget of the page's type at the catalog's size: what the first of a type loads (its
// sheets, its fonts) is left out of the figures.
QJsonArray warmUpWidgets(const QString &page)
{
    QJsonObject first = pageWidgets(page).first().toObject();
    first.remove(QStringLiteral("geometry"));
    first.remove(QStringLiteral("properties"));
    return QJsonArray{first};
}

struct Reading
{
    double heapMb = 0;
    double residentMb = 0;
    double addressMb = 0;
};

Reading read()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return Reading{double(info.uordblks + info.hblkhd) / 1048576.0, double(bench::statusKb("VmRSS:")) / 1024,
                   double(bench::statusKb("VmSize:")) / 1024};
}

void settle(QWidget *window)
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        window->repaint();
    }
    QCoreApplication::processEvents();
}

// A canvas that holds every widget whole.
QSize canvasFor(const QJsonArray &widgets)
{
    QRect extent(0, 0, 1, 1);
    for (const QJsonValue &value : widgets) {
        const QJsonObject g = value.toObject().value(QStringLiteral("geometry")).toObject();
        extent |= QRect(g.value(QStringLiteral("x")).toInt(), g.value(QStringLiteral("y")).toInt(),
                        g.value(QStringLiteral("w")).toInt(400), g.value(QStringLiteral("h")).toInt(400));
    }
    return QSize(std::max(1200, extent.right() + 1), std::max(800, extent.bottom() + 1));
}

QString writeProject(const QTemporaryDir &dir, const QString &name, const QJsonArray &widgets)
{
    const QString path = dir.filePath(name);
    const QSize canvas = canvasFor(widgets);
    const QJsonObject root{{"appName", "bench"},
                           {"version", "1.5"},
                           {"canvas", QJsonObject{{"width", canvas.width()}, {"height", canvas.height()}}},
                           {"widgets", widgets}};
    return vtl::writeFileAtomically(path, QJsonDocument(root).toJson()) ? path : QString();
}

int runtimeChild(const QString &page)
{
    QTemporaryDir dir;
    const QString path = writeProject(dir, QStringLiteral("page.orvp"), pageWidgets(page));
    const QString warmUp = writeProject(dir, QStringLiteral("first.orvp"), warmUpWidgets(page));
    if (path.isEmpty() || warmUp.isEmpty())
        return 1;
    bench::RuntimePageTimes times;
    vtl::PlayerWindow *first = bench::showRuntimePage(warmUp, &times);
    if (!first)
        return 1;
    settle(first);
    delete first;
    QCoreApplication::processEvents();
    const Reading before = read();
    vtl::PlayerWindow *window = bench::showRuntimePage(path, &times);
    if (!window)
        return 1;
    settle(window);
    const Reading after = read();
    std::printf("%.1f %.1f %.1f\n", after.heapMb - before.heapMb, after.residentMb - before.residentMb,
                after.addressMb - before.addressMb);
    std::fflush(stdout);
    std::_Exit(0);
}

int studioChild(const QString &page)
{
    vtl::DesignScene scene;
    scene.setCanvasSize(QSize(1200, 800));
    vtl::DesignView view(&scene);
    vtl::setUpDesignView(&view);
    view.resize(1600, 1000);
    bench::showUntilExposed(&view);
    QString error;
    if (!scene.restoreWidgets(warmUpWidgets(page), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    settle(view.viewport());
    const Reading before = read();
    if (!scene.restoreWidgets(pageWidgets(page), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    settle(view.viewport());
    const Reading after = read();
    std::printf("%.1f %.1f %.1f\n", after.heapMb - before.heapMb, after.residentMb - before.residentMb,
                after.addressMb - before.addressMb);
    std::fflush(stdout);
    std::_Exit(0);
}

bool runChild(const QString &builder, const QString &page, Reading *figures)
{
    const std::vector<double> read = bench::childFigures({QStringLiteral("--child"), builder, page}, 3);
    if (read.empty())
        return false;
    *figures = Reading{read.at(0), read.at(1), read.at(2)};
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        const QString page = QString::fromUtf8(argv[3]);
        return qstrcmp(argv[2], "runtime") == 0 ? runtimeChild(page) : studioChild(page);
    }
    QStringList pages;
    for (int i = 1; i < argc; ++i)
        pages.append(QString::fromUtf8(argv[i]));
    if (pages.isEmpty())
        pages = {"GaugeMeter:12:180", "GaugeMeter:12:3000", "DataTable:20:0:0", "DataTable:20:0:2000",
                 "DataTable:20:0:10000", "DataTable:300:0:2000"};
    // The widgets are measured over an empty page: the base every estimate adds is left out.
    const qint64 base = vtl::estimatePageMemory(QJsonArray(), vtl::PageBuilder::Runtime);
    for (const QString &page : pages) {
        const QJsonArray widgets = pageWidgets(page);
        for (const QString &builder : {QStringLiteral("runtime"), QStringLiteral("studio")}) {
            const vtl::PageBuilder kind = builder == QLatin1String("runtime") ? vtl::PageBuilder::Runtime
                                                                                : vtl::PageBuilder::Designer;
            // The Runtime's canvas holds every widget whole; the Studio's is of the usual size.
            const QSize canvas = kind == vtl::PageBuilder::Runtime ? canvasFor(widgets) : QSize();
            const double estimate = double(vtl::estimatePageMemory(widgets, kind, canvas) - base) / 1048576.0;
            Reading taken;
            if (!runChild(builder, page, &taken)) {
                std::printf("%s %s: failed\n", qPrintable(builder), qPrintable(page));
                continue;
            }
            std::printf("%s_%s_estimate: %.1f MB\n", qPrintable(builder), qPrintable(page), estimate);
            std::printf("%s_%s_heap: %.1f MB\n", qPrintable(builder), qPrintable(page), taken.heapMb);
            std::printf("%s_%s_resident: %.1f MB\n", qPrintable(builder), qPrintable(page), taken.residentMb);
            std::printf("%s_%s_address_space: %.1f MB\n", qPrintable(builder), qPrintable(page), taken.addressMb);
            std::fflush(stdout);
        }
    }
    return 0;
}
