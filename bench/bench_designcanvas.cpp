// The design canvas under load (offscreen):
//   1. a full repaint of a 9999 x 9999 canvas with grid 4 (every dot drawn);
//   2. the free-place search among 500 obstacles;
//   3. a project of 1,000 widgets into the scene and a fitted view: time to the first
//      painted frame and the memory then held;
//   4. dragging a selection of 200 of them: the time of one mouse move with its repaint;
//   5. piles of overlapping widgets (a label, an LED and a numeric display pasted over
//      themselves 8 and 10 times, 768 and 3,072 widgets) beside the same widgets side by side,
//      in a fitted 1300 x 800 view: the time until no stand-in is left (given up after 20 s),
//      then over 3 s of idle the view's paints and the process's share of a core;
//   6. one label whose text is 16 or 64 MB, beside one of a short text: the time of making its
//      item and of the first paint of the canvas with it.
//   bench_designcanvas [widget count]
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/designer/freespot.h"
#include "studio/designer/renderbudget.h"
#include "bench/benchutil.h"
#include "bench/gridwidgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>

using namespace vtl;

namespace {

void repaint(QGraphicsView &view)
{
    view.viewport()->repaint();
}

// The three widgets and `rounds` pastes of all over themselves, each one grid step off; or the
// same number of widgets side by side.
QJsonArray pile(int rounds, bool sideBySide)
{
    QJsonArray widgets{
        QJsonObject{{"type", "Label"}, {"geometry", QJsonObject{{"x", 100}, {"y", 100}}}},
        QJsonObject{{"type", "LEDIndicator"}, {"geometry", QJsonObject{{"x", 100}, {"y", 150}}}},
        QJsonObject{{"type", "NumericDisplay"}, {"geometry", QJsonObject{{"x", 100}, {"y", 200}}}}};
    for (int round = 0; round < rounds; ++round) {
        const QJsonArray copied = widgets;
        for (const QJsonValue &value : copied) {
            QJsonObject widget = value.toObject();
            QJsonObject geometry = widget.value("geometry").toObject();
            geometry.insert("x", geometry.value("x").toInt() + 10);
            geometry.insert("y", geometry.value("y").toInt() + 10);
            widget.insert("geometry", geometry);
            widgets.append(widget);
        }
    }
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        QJsonObject widget = widgets.at(i).toObject();
        widget.insert("id", QStringLiteral("p%1").arg(i));
        if (sideBySide) {
            widget.insert("geometry", QJsonObject{{"x", (i % 60) * 170}, {"y", (i / 60) * 100}});
        }
        widgets.replace(i, widget);
    }
    return widgets;
}

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void measurePile(int rounds, bool sideBySide)
{
    const QJsonArray widgets = pile(rounds, sideBySide);
    DesignScene scene;
    if (sideBySide)
        scene.setCanvasSize(QSize(60 * 170, int(widgets.size() / 60 + 1) * 100));
    DesignView view(&scene);
    setUpDesignView(&view);
    view.resize(1300, 800);
    scene.loadProject(widgets);
    PaintCounter painted(view.viewport());
    // Turns the event loop for a while, waiting for events in between.
    const auto turnFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    QElapsedTimer settle;
    settle.start();
    view.show();
    fitDesignView(&view, scene.canvasSize());
    qint64 settledMs = 0;
    // The frame of the last share handed out may leave some of it to a turn after.
    do {
        while ((painted.paints == 0 || renderbudget::waiting() > 0) && settle.elapsed() < 20000)
            turnFor(10);
        settledMs = settle.elapsed();
        // The last share's frame.
        turnFor(200);
    } while (renderbudget::waiting() > 0 && settle.elapsed() < 20000);
    const int left = renderbudget::waiting();
    PaintCounter counter(view.viewport());
    const double cpuStart = bench::processSeconds();
    QElapsedTimer idle;
    idle.start();
    turnFor(3000);
    const double share = (bench::processSeconds() - cpuStart) / (double(idle.elapsed()) / 1000) * 100;
    std::printf("%s of %d widgets: %s %lld ms (%d stand-ins left); idle 3 s: %d paints, %.1f %% of a core; "
                "pixmap cache %d KB\n",
                sideBySide ? "side by side" : "pile", int(widgets.size()),
                left ? "stand-ins still shown after" : "all painted after", settledMs, left, counter.paints, share,
                QPixmapCache::cacheLimit());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;

    {
        DesignScene scene;
        scene.setCanvasSize(QSize(9999, 9999));
        scene.setGridSize(4);
        QImage image(1000, 1000, QImage::Format_ARGB32_Premultiplied);
        const bench::Timing t = bench::timeRounds(2.0, [&] { // CPU time
            QPainter painter(&image);
            scene.render(&painter, QRectF(image.rect()), scene.sceneRect());
        });
        std::printf("repaint 9999 x 9999, grid 4 (1,562,500 dots): %.1f ms\n", t.seconds / double(t.rounds) * 1000);
    }

    {
        QRandomGenerator random(500);
        QList<QRectF> obstacles;
        for (int i = 0; i < 500; ++i)
            obstacles << QRectF(random.bounded(2000), random.bounded(2000), 20 + random.bounded(100), 20 + random.bounded(60));
        const QRectF area(0, 0, 2000, 2000);
        const bench::Timing free = bench::timeRounds(1.0, [&] {
            findFreeSpot(area, QSizeF(120, 40), QPointF(300, 300), obstacles, 10);
        });
        // A widget too big to fit anywhere: every column is searched to the end.
        const bench::Timing full = bench::timeRounds(1.0, [&] {
            findFreeSpot(area, QSizeF(900, 900), QPointF(300, 300), obstacles, 10);
        });
        std::printf("findFreeSpot, 500 obstacles: %.3f ms (place found), %.3f ms (no place)\n",
                    free.seconds / double(free.rounds) * 1000, full.seconds / double(full.rounds) * 1000);
    }

    {
        const double before = bench::residentMegabytes();
        const QJsonArray widgets = bench::gridWidgets(count);
        DesignScene scene;
        scene.setCanvasSize(QSize(bench::gridWidth(), bench::gridHeight(count)));
        DesignView view(&scene);
        setUpDesignView(&view);
        view.resize(1600, 900);
        view.show();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = bench::threadSeconds();
        scene.loadProject(widgets);
        fitDesignView(&view, scene.canvasSize());
        repaint(view);
        const double openedCpu = (bench::threadSeconds() - cpuStart) * 1000;
        const double opened = double(timer.nsecsElapsed()) / 1e6;
        const double after = bench::residentMegabytes();
        std::printf("open %d widgets to the first painted frame: %.0f ms CPU, %.0f ms wall (goal < 1000); "
                    "resident %.0f MB (%.0f MB more than before; goal < 300)\n",
                    int(scene.allItems().size()), openedCpu, opened, after, after - before);

        view.setTransform(QTransform());
        view.centerOn(QPointF(800, 450));
        const QList<CanvasItem *> tops = scene.topLevelItems();
        for (int i = 0; i < std::min<int>(200, int(tops.size())); ++i)
            tops.at(i)->setSelected(true);
        CanvasItem *grabbed = tops.first();
        QPoint at = view.mapFromScene(grabbed->mapToScene(QPointF(60, 50)));
        QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &press);
        std::vector<double> frames;
        for (int step = 0; step < 120; ++step) {
            at += QPoint(step % 2 ? 3 : -2, step % 3 ? 1 : -1);
            QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            const double frameStart = bench::threadSeconds();
            QCoreApplication::sendEvent(view.viewport(), &move);
            repaint(view);
            frames.push_back((bench::threadSeconds() - frameStart) * 1000);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QElapsedTimer end;
        end.start();
        QCoreApplication::sendEvent(view.viewport(), &release);
        const double released = double(end.nsecsElapsed()) / 1e6;
        std::sort(frames.begin(), frames.end());
        std::printf("drag 200 selected widgets, CPU per frame: median %.2f ms, 95th percentile %.2f ms (goal < 16); "
                    "release with re-parenting %.1f ms\n",
                    bench::median(frames), frames.at(frames.size() * 95 / 100), released);
    }

    for (const int rounds : {8, 10}) {
        measurePile(rounds, true);
        measurePile(rounds, false);
    }

    for (const qsizetype megabytes : {0, 16, 64}) {
        const QString text = megabytes ? QString(megabytes << 20, QLatin1Char('x')) : QStringLiteral("Label");
        const QJsonArray widgets{QJsonObject{{"id", "one"},
                                             {"type", "Label"},
                                             {"geometry", QJsonObject{{"x", 10}, {"y", 10}, {"w", 200}, {"h", 40}}},
                                             {"properties", QJsonObject{{"text", text}}}}};
        DesignScene scene;
        DesignView view(&scene);
        setUpDesignView(&view);
        view.resize(1300, 800);
        view.show();
        QCoreApplication::processEvents();
        QElapsedTimer made;
        made.start();
        scene.loadProject(widgets);
        const double makeMs = double(made.nsecsElapsed()) / 1e6;
        QElapsedTimer painted;
        painted.start();
        repaint(view);
        const double paintMs = double(painted.nsecsElapsed()) / 1e6;
        std::printf("one label of %s: its item made in %.0f ms, the first paint %.0f ms\n",
                    megabytes ? qPrintable(QStringLiteral("%1 MB of text").arg(megabytes)) : "a short text", makeMs,
                    paintMs);
    }
    return 0;
}
