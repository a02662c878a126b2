// The design canvas under load (offscreen):
//   1. a full repaint of a 9999 x 9999 canvas with grid 4 (every dot drawn);
//   2. the free-place search among 500 obstacles;
//   3. a project of 1,000 widgets into the scene and a fitted view: time to the first
//      painted frame and the memory then held;
//   4. dragging a selection of 200 of them: the time of one mouse move with its repaint.
//   bench_designcanvas [widget count]
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/designer/freespot.h"
#include "bench/benchutil.h"
#include "bench/gridwidgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdio>

using namespace vtl;

namespace {

void repaint(QGraphicsView &view)
{
    view.viewport()->repaint();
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
    return 0;
}
