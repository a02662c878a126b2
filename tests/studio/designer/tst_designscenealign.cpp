// Aligning and spreading the selection, the free-place search, and a new widget placed
// below another on its page.
#include "studio/designer/designscene.h"

#include "runtime/hmi/hmiwidget.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/freespot.h"
#include "tests/studio/designer/designertestkit.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace vtl;
using designertest::array;

namespace {

// Labels w1, w2, ... with the given scene rectangles, all selected.
void selectLabels(DesignScene &scene, const QList<QRectF> &rects)
{
    // Ids count from 1 in the order of rects, so rects.at(0) becomes w1. alignAndSpread builds the
    // same names to pair the items with its expected positions, so the two must stay in step.
    QJsonArray widgets;
    QStringList ids;
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF &r = rects.at(i);
        const QString id = QStringLiteral("w%1").arg(i + 1);
        widgets.append(QJsonObject{{"id", id}, {"type", "Label"},
                                   {"geometry", QJsonObject{{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()}}}});
        ids << id;
    }
    // QVERIFY returns from this helper alone, not from the calling test: after a failed load the
    // failure is recorded, nothing is selected, and the caller carries on with its own checks.
    QVERIFY(scene.loadProject(widgets));
    scene.selectIds(ids);
}

// QRectF::intersects wants a shared area, so rectangles that merely touch do not overlap: one
// ending at x 120 and one starting there are apart. An empty list gives false.
bool overlapsAny(const QRectF &r, const QList<QRectF> &obstacles)
{
    return std::any_of(obstacles.cbegin(), obstacles.cend(), [&r](const QRectF &o) { return r.intersects(o); });
}

// Without a gap the downward steps can skip no free place, so the search finds, column by
// column and start by start, the lowest free top among the start and the obstacles'
// bottoms: computed here by trying them all.
std::optional<QPointF> referenceSpotWithoutGap(const QRectF &area, const QSizeF &size, const QPointF &preferred,
                                               const QList<QRectF> &obstacles)
{
    // For a size wider than the area, right minus width falls left of the area. Raising it to
    // area.left() keeps the upper bound from dropping below the lower one, which std::clamp
    // requires.
    const double maxX = std::max(area.right() - size.width(), area.left());
    const double x0 = std::clamp(preferred.x(), area.left(), maxX);
    // The start is raised to the area's top but not limited downwards; a start too low fails the
    // contains test below, and the loop goes on to the second start.
    const double y0 = std::max(area.top(), preferred.y());
    // The order is the priority, since the first free place wins: the preferred x, the area's
    // left, the rightmost x, then the right edges of the obstacles in list order. Duplicate
    // columns merely repeat a failed try.
    QList<double> columns{x0, area.left(), maxX};
    for (const QRectF &o : obstacles)
        columns << o.right();
    for (double x : columns) {
        // Both starts are tried before the next column, so a place higher up at the preferred x
        // beats one at the preferred height in another column.
        for (double start : {y0, area.top()}) {
            QList<double> tops{start};
            for (const QRectF &o : obstacles) {
                // The search runs downwards from start, so bottoms above it are no candidates.
                // With start 50 and bottoms 20, 50 and 90 the tops become 50, 50 and 90.
                if (o.bottom() >= start)
                    tops << o.bottom();
            }
            // Ascending order makes the first free top the nearest one below start, and it
            // justifies the break below: once a rectangle leaves the area at the bottom, the later
            // tops leave it too. A column too far right fails for every top, so the break holds
            // there as well.
            std::sort(tops.begin(), tops.end());
            for (double y : tops) {
                const QRectF r(QPointF(x, y), size);
                if (!area.contains(r))
                    break;
                if (!overlapsAny(r, obstacles))
                    return r.topLeft();
            }
        }
    }
    // Having no place is kept apart from a place at (0, 0), so the caller can put its own fallback
    // in.
    return std::nullopt;
}

} // namespace

// Each test builds its own DesignScene or calls findFreeSpot directly, so the tests share no state
// and can run alone or in any order. The slots ending in _data supply the rows for the slot of the
// same name.
class TestDesignSceneAlign : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { designertest::quietSizeHintWarnings(); }

    // The expected points are the items' new top-left corners, in the order of rects and not in
    // the order on the canvas. The announced column tells whether modified must fire, which is
    // separate from whether anything moves.
    void alignAndSpread_data()
    {
        QTest::addColumn<QList<QRectF>>("rects");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<QPointF>>("expected");
        QTest::addColumn<bool>("announced");

        // Together the three span x 40 to 130 and y 10 to 210, and the rows up to mode 4 derive
        // from that. Right: 130 - 50 = 80 for w1. Bottom: 210 - 40 = 170 for w2. Centre across:
        // the middle is 85, so w3 goes to 85 - 30 = 55.
        const QList<QRectF> three{{40, 10, 50, 20}, {100, 50, 30, 40}, {70, 200, 60, 10}};
        QTest::newRow("left") << three << 0 << QList<QPointF>{{40, 10}, {40, 50}, {40, 200}} << true;
        QTest::newRow("right") << three << 1 << QList<QPointF>{{80, 10}, {100, 50}, {70, 200}} << true;
        QTest::newRow("top") << three << 2 << QList<QPointF>{{40, 10}, {100, 10}, {70, 10}} << true;
        QTest::newRow("bottom") << three << 3 << QList<QPointF>{{40, 190}, {100, 170}, {70, 200}} << true;
        QTest::newRow("centre across") << three << 4 << QList<QPointF>{{60, 10}, {70, 50}, {55, 200}} << true;
        // The middle of 0 to 100 is 50, so the tops are 50 - 10 = 40 and 50 - 20 = 30.
        QTest::newRow("centre down: heights 20 and 40 over 0 to 100")
            << QList<QRectF>{{0, 0, 50, 20}, {100, 60, 50, 40}} << 5 << QList<QPointF>{{0, 40}, {100, 30}} << true;
        // The span of 120 less three widths of 20 leaves 60, so two gaps of 30, and the middle
        // item goes to 20 + 30 = 50. It is last in the list, so the spread has to follow the
        // positions, not the selection order.
        QTest::newRow("spread across: the middle to 50")
            << QList<QRectF>{{0, 0, 20, 20}, {100, 0, 20, 20}, {30, 0, 20, 20}} << 6
            << QList<QPointF>{{0, 0}, {100, 0}, {50, 0}} << true;
        // Three heights of 50 in a span of 70 leave -80, so each gap is -40. From the top item at
        // 0 the next lands on 0 + 50 - 40 = 10 and the last on 20, where it already was: the outer
        // two stay put.
        QTest::newRow("spread down, longer than the span: even overlap")
            << QList<QRectF>{{0, 20, 50, 50}, {0, 0, 50, 50}, {0, 5, 50, 50}} << 7
            << QList<QPointF>{{0, 20}, {0, 0}, {0, 10}} << true;
        QTest::newRow("spread with two: nothing")
            << QList<QRectF>{{0, 0, 20, 20}, {100, 0, 20, 20}} << 6 << QList<QPointF>{{0, 0}, {100, 0}} << false;
        // A single item is its own left edge and would not move in any case; what this row pins
        // down is that no modified signal is sent.
        QTest::newRow("one item: nothing") << QList<QRectF>{{33, 44, 20, 20}} << 0 << QList<QPointF>{{33, 44}}
                                           << false;
        QTest::newRow("unknown mode moves nothing, still a change")
            << QList<QRectF>{{0, 0, 20, 20}, {100, 7, 20, 20}} << 9 << QList<QPointF>{{0, 0}, {100, 7}} << true;
    }
    void alignAndSpread()
    {
        QFETCH(QList<QRectF>, rects);
        QFETCH(int, mode);
        QFETCH(QList<QPointF>, expected);
        QFETCH(bool, announced);
        DesignScene scene;
        selectLabels(scene, rects);
        // The spies are attached after loading and selecting, so the counts below cover
        // alignSelection alone.
        QSignalSpy modified(&scene, &DesignScene::modified);
        QSignalSpy touched(&scene, &DesignScene::itemPropertiesChanged);
        scene.alignSelection(mode);
        // The labels have no container, so pos() equals the scene position and can be compared
        // with the expected points directly.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(scene.itemById(QStringLiteral("w%1").arg(i + 1))->pos(), expected.at(i));
        QCOMPARE(modified.count(), announced ? 1 : 0);
        QCOMPARE(touched.count(), 0);
    }

    // The label in the card starts at scene (150, 120), the other one at x 20.5. Aligning left
    // must compare scene positions, then convert back for the nested label, whose x inside the
    // card becomes 20.5 - 100 = -79.5. It may leave the card's rectangle without changing its
    // container.
    void alignWorksInSceneCoordinatesAndKeepsContainers()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([
            {"id":"card","type":"CardContainer","geometry":{"x":100,"y":100,"w":300,"h":300},
             "children":[{"id":"in","type":"Label","geometry":{"x":50,"y":20,"w":100,"h":30}}]},
            {"id":"out","type":"Label","geometry":{"x":20.5,"y":500,"w":100,"h":30}}])")));
        scene.selectIds({QStringLiteral("in"), QStringLiteral("out")});
        scene.alignSelection(0);
        CanvasItem *in = scene.itemById(QStringLiteral("in"));
        QCOMPARE(in->container(), scene.itemById(QStringLiteral("card")));
        QCOMPARE(in->scenePos(), QPointF(20.5, 120)); // no snapping
        QCOMPARE(scene.itemById(QStringLiteral("out"))->pos(), QPointF(20.5, 500));
    }

    // The child is selected along with its card but moves with it already. Aligning it separately
    // would disturb its place in the card; instead it keeps (50, 20) and ends up at scene (70,
    // 120).
    void alignMovesTheSelectedContainerNotItsChild()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([
            {"id":"card","type":"CardContainer","geometry":{"x":100,"y":100,"w":300,"h":300},
             "children":[{"id":"in","type":"Label","geometry":{"x":50,"y":20,"w":100,"h":30}}]},
            {"id":"out","type":"Label","geometry":{"x":20,"y":500,"w":100,"h":30}}])")));
        scene.selectIds({QStringLiteral("card"), QStringLiteral("in"), QStringLiteral("out")});
        scene.alignSelection(0);
        QCOMPARE(scene.itemById(QStringLiteral("card"))->pos(), QPointF(20, 100));
        QCOMPARE(scene.itemById(QStringLiteral("in"))->pos(), QPointF(50, 20));
    }

    // The rows go through the search in its order: the preferred point, further down, the area's
    // top, the other columns, and last the fallback. Most blocked rows use obstacles as high as
    // the area, which shuts a whole column and forces the next step.
    void freeSpot_data()
    {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("preferred");
        QTest::addColumn<QList<QRectF>>("obstacles");
        QTest::addColumn<double>("gap");
        QTest::addColumn<QPointF>("expected");
        const QRectF area(0, 0, 400, 300);
        const QSizeF size(100, 40);
        const QRectF anchor(20, 20, 100, 40);
        QTest::newRow("no obstacles: the preferred point") << area << size << QPointF(50, 60) << QList<QRectF>() << 10.0
                                                           << QPointF(50, 60);
        QTest::newRow("no obstacles: x kept inside") << area << size << QPointF(350, 60) << QList<QRectF>() << 10.0
                                                     << QPointF(300, 60);
        QTest::newRow("no obstacles: left of the area") << area << size << QPointF(-20, 60) << QList<QRectF>() << 10.0
                                                        << QPointF(0, 60);
        // The anchor ends at y 60, and the preferred y of 70 already includes the gap of 10, so no
        // further distance is added.
        QTest::newRow("the anchor right above") << area << size << QPointF(20, 70) << QList<QRectF>{anchor} << 10.0
                                                << QPointF(20, 70);
        // The second obstacle ends at 75 + 40 = 115, and the gap of 10 gives 125.
        QTest::newRow("below what is in the way, plus the gap")
            << area << size << QPointF(20, 70) << QList<QRectF>{anchor, {20, 75, 100, 40}} << 10.0 << QPointF(20, 125);
        // The gap of 10 is not demanded of the preferred point itself: it touches the anchor above
        // and the obstacle at x 120, and is still taken. The gap comes in when the search steps
        // past an obstacle.
        QTest::newRow("touching edges are no overlap")
            << area << size << QPointF(20, 60) << QList<QRectF>{anchor, {120, 60, 50, 40}} << 10.0 << QPointF(20, 60);
        QTest::newRow("out at the bottom: from the area's top")
            << QRectF(0, 0, 300, 200) << size << QPointF(100, 150) << QList<QRectF>{{100, 150, 100, 40}} << 10.0
            << QPointF(100, 0);
        QTest::newRow("then the area's left")
            << QRectF(0, 0, 300, 200) << size << QPointF(100, 50) << QList<QRectF>{{100, 0, 100, 200}} << 10.0
            << QPointF(0, 50);
        QTest::newRow("then the rightmost x")
            << QRectF(0, 0, 300, 200) << size << QPointF(100, 50) << QList<QRectF>{{0, 0, 200, 200}} << 10.0
            << QPointF(200, 50);
        // The free strip runs from 150 to 280. The columns 100, 0 and 300 are blocked, and 150 +
        // 10 = 160 leaves the widget ending at 260.
        QTest::newRow("then right of an obstacle plus the gap")
            << QRectF(0, 0, 400, 200) << size << QPointF(100, 50)
            << QList<QRectF>{{0, 0, 150, 200}, {280, 0, 120, 200}} << 10.0 << QPointF(160, 50);
        // The strip from 250 to 300 is too narrow for a width of 100. The fallback accepts an
        // overlap but stays inside the area, so y 190 is pulled up to 200 - 40 = 160.
        QTest::newRow("nothing free: preferred x at the lowest fitting top")
            << QRectF(0, 0, 400, 200) << size << QPointF(100, 190)
            << QList<QRectF>{{0, 0, 250, 200}, {300, 0, 100, 200}} << 10.0 << QPointF(100, 160);
        QTest::newRow("nothing free, preferred higher")
            << QRectF(0, 0, 400, 200) << size << QPointF(100, 50)
            << QList<QRectF>{{0, 0, 250, 200}, {300, 0, 100, 200}} << 10.0 << QPointF(100, 50);
        // Both upper limits fall below the area's origin and are raised to it, so the result is
        // (10, 20) even though the widget sticks out to the right and at the bottom.
        QTest::newRow("larger than the area: its top-left")
            << QRectF(10, 20, 100, 50) << QSizeF(200, 100) << QPointF(50, 60) << QList<QRectF>() << 10.0
            << QPointF(10, 20);
        QTest::newRow("area below the top of the container")
            << QRectF(0, 33, 300, 200) << size << QPointF(0, 0) << QList<QRectF>() << 10.0 << QPointF(0, 33);
    }
    void freeSpot()
    {
        QFETCH(QRectF, area);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, preferred);
        QFETCH(QList<QRectF>, obstacles);
        QFETCH(double, gap);
        QTEST(findFreeSpot(area, size, preferred, obstacles, gap), "expected");
    }

    // Seeded small obstacle sets: without a gap the search equals trying every candidate
    // top; with a gap the place it gives is free and inside whenever it is not the
    // documented fallback, and the fallback comes only when no place at all is free.
    void freeSpotAgainstBruteForce()
    {
        // The fixed seed makes the rounds repeatable, so the round number in a failure message
        // leads back to the same input.
        QRandomGenerator random(20260101);
        // The area, obstacles, sizes and preferred points are whole numbers. That lets the scan
        // below settle whether any place is free by trying whole positions: if a free place
        // exists, one exists at whole coordinates too.
        const QRectF area(0, 0, 60, 40);
        int compared = 0;
        int fallbacks = 0;
        for (int round = 0; round < 3000; ++round) {
            QList<QRectF> obstacles;
            // bounded(7) excludes 7, so a round has 0 to 6 obstacles. They may start outside the
            // area or reach over its edge.
            const int count = int(random.bounded(7));
            for (int i = 0; i < count; ++i)
                obstacles << QRectF(random.bounded(-5, 60), random.bounded(-5, 40), random.bounded(1, 25),
                                    random.bounded(1, 20));
            // At most 29 by 19, so the widget fits the area of 60 by 40 in every round; the
            // oversized case is left to the table above. The preferred point may lie outside on
            // any side.
            const QSizeF size(random.bounded(1, 30), random.bounded(1, 20));
            const QPointF preferred(random.bounded(-10, 70), random.bounded(-10, 50));
            const double gap = double(random.bounded(4));
            const QPointF got = findFreeSpot(area, size, preferred, obstacles, gap);

            const double maxX = std::max(area.right() - size.width(), area.left());
            // The fallback is worked out here independently: x clamped into the area, y raised to
            // its top and then limited to the lowest top that fits.
            const QPointF fallback(std::clamp(preferred.x(), area.left(), maxX),
                                   std::min(std::max(area.top(), preferred.y()),
                                            std::max(area.bottom() - size.height(), area.top())));
            const QRectF placed(got, size);
            // Free means inside the area and overlapping nothing. The gap is not checked, because
            // touching an obstacle is allowed at the preferred point.
            const bool free = area.contains(placed) && !overlapsAny(placed, obstacles);
            bool anyFree = false;
            for (int x = 0; x + size.width() <= 60 && !anyFree; ++x) {
                for (int y = 0; y + size.height() <= 40 && !anyFree; ++y)
                    anyFree = !overlapsAny(QRectF(QPointF(x, y), size), obstacles);
            }
            const auto context = [&] {
                return QStringLiteral("round %1: got %2,%3").arg(round).arg(got.x()).arg(got.y());
            };
            QVERIFY2(free || got == fallback, qPrintable(context()));
            // The check runs one way: without any free place the answer must be the fallback.
            if (!anyFree) {
                QVERIFY2(got == fallback, qPrintable(context()));
                ++fallbacks;
            }
            // Without a gap the result must be the very place the reference finds, not just some
            // free one, so this also checks the order of the columns and starts.
            if (gap == 0) {
                const std::optional<QPointF> reference = referenceSpotWithoutGap(area, size, preferred, obstacles);
                QCOMPARE(got, reference.value_or(fallback));
                ++compared;
            }
        }
        // These guard against a test that passes because its branches hardly ran. The gap is 0 in
        // about one round of four, some 750 of 3000, so 500 leaves room if the ranges above are
        // adjusted a little.
        QVERIFY(compared > 500);
        QVERIFY(fallbacks > 10);
    }

    // Widget a ends at y 56 and b starts at 70, so the 14 pixels between them do not hold the new
    // widget, and it has to go below b.
    void addWidgetBelowATopLevelWidget()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([{"id":"a","type":"PushButton","geometry":{"x":20,"y":20,"w":120,"h":36}},
            {"id":"b","type":"PushButton","geometry":{"x":20,"y":70,"w":120,"h":36}}])")));
        scene.selectIds({QStringLiteral("a")});
        QSignalSpy modified(&scene, &DesignScene::modified);
        CanvasItem *added = scene.addWidgetBelow(scene.itemById(QStringLiteral("a")), QStringLiteral("SpinBox"),
                                                 {{"title", "转速"}});
        QVERIFY(added);
        QCOMPARE(added->id(), QStringLiteral("spinBox1"));
        QCOMPARE(added->container(), nullptr);
        // Below b (70 + 36) plus the grid.
        QCOMPARE(added->pos(), QPointF(20, 116));
        QCOMPARE(added->property(QStringLiteral("title")).toString(), QStringLiteral("转速"));
        // addWidgetBelow neither sends modified nor touches the selection: a stays selected. An
        // unknown type yields nullptr.
        QCOMPARE(modified.count(), 0);
        QCOMPARE(scene.selectedCanvasItems(), QList<CanvasItem *>{scene.itemById(QStringLiteral("a"))});
        QCOMPARE(scene.addWidgetBelow(scene.itemById(QStringLiteral("a")), QStringLiteral("Gizmo"), {}), nullptr);
    }

    // In a layout the position comes from the layout and not from the free-place search. The new
    // label is appended after b, although a was the reference: two rows of 30 with a spacing of 8
    // put it at 22 + 76 = 98, and its width is 200 - 2 * 8 = 184.
    void addWidgetBelowInALaidOutContainer()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([{"id":"col","type":"VBoxLayout","geometry":{"x":100,"y":100,"w":200,"h":300},
            "children":[{"id":"a","type":"Label"},{"id":"b","type":"Label"}]}])")));
        CanvasItem *col = scene.itemById(QStringLiteral("col"));
        CanvasItem *added = scene.addWidgetBelow(scene.itemById(QStringLiteral("a")), QStringLiteral("Label"), {});
        QCOMPARE(added->container(), col);
        QCOMPARE(col->canvasChildren().constLast(), added);
        QCOMPARE(added->pos(), QPointF(8, 22 + 2 * (30 + 8)));
        QCOMPARE(added->size().width(), 184.0);
    }

    // The new widget takes the page of its reference widget, and that page's widgets alone stand
    // in its way. On page 2 the widget p2b ends at 85 + 30 = 115, and the grid of 10 gives 125.
    void addWidgetBelowOnAFreeTabPage()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([{"id":"tabs","type":"TabWidget","geometry":{"x":0,"y":0,"w":350,"h":300},
            "properties":{"currentTab":2},
            "children":[{"id":"p2","type":"Label","tabIndex":2,"geometry":{"x":20,"y":40,"w":100,"h":30}},
                        {"id":"p0","type":"Label","tabIndex":0,"geometry":{"x":20,"y":80,"w":100,"h":30}},
                        {"id":"high","type":"Label","tabIndex":1,"geometry":{"x":20,"y":-50,"w":100,"h":30}},
                        {"id":"p2b","type":"Label","tabIndex":2,"geometry":{"x":20,"y":85,"w":100,"h":30}}]}])")));
        CanvasItem *tabs = scene.itemById(QStringLiteral("tabs"));
        CanvasItem *added = scene.addWidgetBelow(scene.itemById(QStringLiteral("p2")), QStringLiteral("Label"), {});
        QCOMPARE(added->container(), tabs);
        QCOMPARE(added->tabIndex(), 2);
        // Page 0's widget at y 80 is no obstacle; page 2's at 85 is.
        QCOMPARE(added->pos(), QPointF(20, 125));
        // Above the header: the area starts below it.
        CanvasItem *top = scene.addWidgetBelow(scene.itemById(QStringLiteral("high")), QStringLiteral("Label"), {});
        QCOMPARE(top->tabIndex(), 1);
        QCOMPARE(top->pos(), QPointF(20, tabs->widget()->contentTopMargin()));
    }
};

// Supplies main() with the application object that the scene needs. The moc file is included after
// it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDesignSceneAlign)
#include "tst_designscenealign.moc"
