// Painting a canvas of many live widgets: a frame renders a share of them and stand-ins for
// the rest, the following turns paint those, and the canvas ends as a paint of all at once
// gives it, also for widgets out of sight meanwhile, with widgets gone before their turn, after
// a new theme, and for a pile of overlapping widgets, after which the idle page paints nothing
// more, even when the pixmap cache holds less than the page needs; a small page is painted
// whole at once, and the window keeps turning throughout. While a long task runs, its turns
// are its own: the shares wait for its end.
#include "gui/longtask.h"
#include "kit/common/thememanager.h"
#include "studio/designer/designview.h"
#include "studio/designer/renderbudget.h"

#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QImage>
#include <QPixmapCache>
#include <QScreen>
#include <QTimer>

#include <limits>

#include "tests/common/longtaskwatch.h"
#include "tests/common/sanitized.h"
#include "tests/studio/designer/pagetestkit.h"

using namespace vtl;
using namespace pagetest;

namespace {

// The longest the window may go without a turn while the stand-ins are painted (a share is
// a few dozen labels; the rest is room for a busy machine).
constexpr int kPaintTurnBoundMs = 400;

// Labels spread over a canvas much larger than the window: fitted, all are in sight.
Project spreadLabels(int count)
{
    Project project;
    project.canvasWidth = 4000;
    project.canvasHeight = 3000;
    for (int i = 0; i < count; ++i) {
        project.widgets.append(QJsonObject{
            {"id", QStringLiteral("spread%1").arg(i)},
            {"type", "Label"},
            {"geometry", QJsonObject{{"x", 10 + 95 * (i % 40)}, {"y", 10 + 140 * (i / 40)}, {"w", 80}, {"h", 30}}},
            {"properties", QJsonObject{{"text", QStringLiteral("S%1").arg(i)}}}});
    }
    return project;
}

// Three widgets pasted over themselves again and again, each paste one grid step off the
// last: a pile of 3 * 2^rounds widgets, many on the very same spot.
Project pastedPile(int rounds)
{
    QJsonArray widgets{
        QJsonObject{{"id", "label"}, {"type", "Label"}, {"geometry", QJsonObject{{"x", 100}, {"y", 100}}}},
        QJsonObject{{"id", "led"}, {"type", "LEDIndicator"}, {"geometry", QJsonObject{{"x", 100}, {"y", 150}}}},
        QJsonObject{{"id", "display"}, {"type", "NumericDisplay"}, {"geometry", QJsonObject{{"x", 100}, {"y", 200}}}}};
    for (int round = 0; round < rounds; ++round) {
        const QJsonArray copied = widgets;
        for (const QJsonValue &value : copied) {
            QJsonObject widget = value.toObject();
            QJsonObject geometry = widget.value("geometry").toObject();
            geometry.insert("x", geometry.value("x").toInt() + 10);
            geometry.insert("y", geometry.value("y").toInt() + 10);
            widget.insert("geometry", geometry);
            widget.insert("id", QStringLiteral("%1_%2").arg(widget.value("id").toString()).arg(widgets.size()));
            widgets.append(widget);
        }
    }
    Project project;
    project.widgets = widgets;
    return project;
}

// Small labels in a grid over the whole of a large canvas.
Project labelGrid(int columns, int rows)
{
    Project project;
    project.canvasWidth = 4000;
    project.canvasHeight = 3000;
    for (int i = 0; i < columns * rows; ++i) {
        project.widgets.append(QJsonObject{
            {"id", QStringLiteral("grid%1").arg(i)},
            {"type", "Label"},
            {"geometry", QJsonObject{{"x", 10 + 4000 / columns * (i % columns)},
                                     {"y", 10 + 3000 / rows * (i / columns)},
                                     {"w", 30},
                                     {"h", 20}}},
            {"properties", QJsonObject{{"text", QStringLiteral("G%1").arg(i)}}}});
    }
    return project;
}

// What the window shows of the viewport: its own paints, not a grab that paints it anew.
QImage shownOnScreen(const DesignerPage &page)
{
    const QWidget *viewport = page.view()->viewport();
    const QPoint at = viewport->mapTo(viewport->window(), QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(viewport->window()->winId(), at.x(), at.y(), viewport->width(), viewport->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage canvasPicture(const DesignerPage &page)
{
    return page.view()->viewport()->grab().toImage();
}

// The canvas as a paint that renders every widget at once gives it.
QImage paintedWhole(const DesignerPage &page)
{
    const renderbudget::Limits before = renderbudget::limits();
    renderbudget::setLimits({std::numeric_limits<qint64>::max(), std::numeric_limits<int>::max(), before.cacheBytes});
    for (QGraphicsItem *item : page.scene()->items())
        item->update();
    const QImage picture = canvasPicture(page);
    renderbudget::setLimits(before);
    return picture;
}

// Turns the event loop until no stand-in waits, noting the longest turn.
bool settle(qint64 *longestTurnMs)
{
    QElapsedTimer since;
    since.start();
    QElapsedTimer total;
    total.start();
    *longestTurnMs = 0;
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        *longestTurnMs = std::max(*longestTurnMs, since.restart());
    });
    beat.start();
    // A frame's share is measured in time, so a busy machine paints fewer at each turn, and
    // the frame of the last share handed out may leave some of it to a turn after.
    do {
        while (renderbudget::waiting() > 0 && total.elapsed() < 120000)
            QTest::qWait(20);
        *longestTurnMs = std::max(*longestTurnMs, since.elapsed());
        // The last share's frame.
        QTest::qWait(100);
    } while (renderbudget::waiting() > 0 && total.elapsed() < 120000);
    return renderbudget::waiting() == 0;
}

// A shown page with the project, fitted to its window; nothing painted yet.
std::unique_ptr<DesignerPage> shownPage(const Project &project)
{
    auto page = std::make_unique<DesignerPage>();
    page->resize(1300, 800);
    if (!page->loadProject(project))
        return nullptr;
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        return nullptr;
    page->fitToWindow();
    return page;
}

} // namespace

class TestCanvasPaint : public QObject
{
    Q_OBJECT

    renderbudget::Limits m_defaults{};

private Q_SLOTS:
    void initTestCase()
    {
        setUpTests(QStringLiteral("Vantelo Studio canvas paint tests"));
        m_defaults = renderbudget::limits();
    }

    void cleanup()
    {
        LongTask::setPaintCostForTests(0);
        renderbudget::setLimits(m_defaults);
        qint64 turn = 0;
        QVERIFY(settle(&turn));
    }

    void aCanvasEndsPaintedWhole_data()
    {
        QTest::addColumn<int>("labels");
        QTest::addColumn<qint64>("frameNsecs");
        QTest::addColumn<int>("fewest");
        // -1: as many as the machine's speed leaves.
        QTest::addColumn<int>("waitingAfterFirstFrame");
        QTest::newRow("small page, whole at once") << 3 << m_defaults.frameNsecs << m_defaults.fewest << 0;
        QTest::newRow("large page, in shares") << 400 << qint64(0) << 20 << 380;
        QTest::newRow("large page, own limits") << 1200 << m_defaults.frameNsecs << m_defaults.fewest << -1;
    }
    void aCanvasEndsPaintedWhole()
    {
        QFETCH(int, labels);
        QFETCH(qint64, frameNsecs);
        QFETCH(int, fewest);
        QFETCH(int, waitingAfterFirstFrame);
        renderbudget::setLimits({frameNsecs, fewest, m_defaults.cacheBytes});
        auto page = shownPage(spreadLabels(labels));
        QVERIFY(page);

        canvasPicture(*page);
        if (waitingAfterFirstFrame >= 0)
            QCOMPARE(renderbudget::waiting(), waitingAfterFirstFrame);
        qint64 longestTurn = 0;
        QVERIFY2(settle(&longestTurn), qPrintable(QStringLiteral("%1 still wait").arg(renderbudget::waiting())));
        QVERIFY2(longestTurn <= kPaintTurnBoundMs,
                 qPrintable(QStringLiteral("the window did not turn for %1 ms").arg(longestTurn)));
        const QImage shown = canvasPicture(*page);
        QCOMPARE(shown, paintedWhole(*page));
    }

    // Each share repaints the canvas, which on a page of thousands outlasts a slice of a long
    // task by itself: while a task runs (here one that only turns, a few seconds long), no share
    // is handed out, and once it is over the canvas is painted whole as ever.
    void sharesWaitWhileALongTaskRuns()
    {
        renderbudget::setLimits({0, 20, m_defaults.cacheBytes});
        auto page = shownPage(spreadLabels(400));
        QVERIFY(page);
        canvasPicture(*page);
        const int waiting = renderbudget::waiting();
        QCOMPARE(waiting, 380);
        {
            LongTask task(page.get(), QStringLiteral("task"), 60000);
            QElapsedTimer took;
            took.start();
            int turns = 0;
            QElapsedTimer turn;
            turn.start();
            while (took.elapsed() < 1500) {
                task.proceed();
                if (turn.elapsed() >= LongTask::kSliceMs) {
                    ++turns;
                    turn.restart();
                }
                QCOMPARE(renderbudget::waiting(), waiting);
            }
            QVERIFY2(turns >= 5, qPrintable(QString::number(turns)));
        }
        qint64 longestTurn = 0;
        QVERIFY2(settle(&longestTurn), qPrintable(QStringLiteral("%1 still wait").arg(renderbudget::waiting())));
        QCOMPARE(canvasPicture(*page), paintedWhole(*page));
    }

    // The pixmap cache grows by what the pictures of the widgets in sight take, and only by
    // that: widgets on a page not shown and beyond the viewport take none.
    void theCacheGrowsByThePicturesInSight_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("in sight") << QStringLiteral("sight");
        QTest::newRow("on a page not shown") << QStringLiteral("page");
        QTest::newRow("beyond the viewport") << QStringLiteral("beyond");
    }
    void theCacheGrowsByThePicturesInSight()
    {
        QFETCH(QString, where);
        auto page = shownPage(Project());
        QVERIFY(page);
        page->view()->resetTransform();
        canvasPicture(*page);
        const qint64 baseKb = QPixmapCache::cacheLimit();
        // Eight labels of 400 x 300 at the actual size: near 4 MB of pictures when in sight.
        QJsonArray labels;
        for (int i = 0; i < 8; ++i) {
            const int x = where == QLatin1String("beyond") ? 4000 + 410 * (i % 4) : 10 + 410 * (i % 3);
            labels.append(QJsonObject{{"id", QStringLiteral("big%1").arg(i)},
                                      {"type", "Label"},
                                      {"tabIndex", where == QLatin1String("page") ? 1 : 0},
                                      {"geometry", QJsonObject{{"x", x}, {"y", 10 + 250 * (i / 3)}, {"w", 400}, {"h", 300}}}});
        }
        Project project;
        project.canvasWidth = 6000;
        project.canvasHeight = 800;
        if (where == QLatin1String("page")) {
            project.widgets.append(QJsonObject{{"id", "tabs"},
                                               {"type", "TabWidget"},
                                               {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 40}, {"h", 30}}},
                                               {"properties", QJsonObject{{"tabNames", "One\nTwo"}}},
                                               {"children", labels}});
        } else {
            project.widgets = labels;
        }
        QVERIFY(page->loadProject(project));
        page->view()->resetTransform();
        page->view()->centerOn(0, 0);
        canvasPicture(*page);
        const qint64 grownKb = QPixmapCache::cacheLimit() - baseKb;
        const QRect shown = page->view()->viewport()->rect();
        qint64 inSightKb = 0;
        for (const CanvasItem *item : page->scene()->allItems()) {
            const QRect device = page->view()->mapFromScene(item->sceneBoundingRect()).boundingRect() & shown;
            if (item->isVisible() && item->typeName() == QLatin1String("Label"))
                inSightKb += qint64(device.width()) * device.height() * 4 / 1024;
        }
        if (where == QLatin1String("sight")) {
            QVERIFY2(inSightKb > 2000, qPrintable(QString::number(inSightKb)));
            QVERIFY2(grownKb >= inSightKb && grownKb <= 2 * inSightKb,
                     qPrintable(QStringLiteral("grown by %1 KB for %2 KB").arg(grownKb).arg(inSightKb)));
        } else {
            QCOMPARE(inSightKb, 0);
            QVERIFY2(grownKb < 200, qPrintable(QStringLiteral("grown by %1 KB").arg(grownKb)));
        }
    }

    // Stand-ins of widgets the view no longer shows are dropped all the same (no frame
    // comes to hand the next share on): back in sight, they are the widgets.
    void standInsOutOfSightArePaintedWhenSeenAgain()
    {
        renderbudget::setLimits({0, 20, m_defaults.cacheBytes});
        auto page = shownPage(spreadLabels(400));
        QVERIFY(page);
        page->view()->setTransform(QTransform());
        page->view()->centerOn(0, 0);
        canvasPicture(*page);
        QVERIFY(renderbudget::waiting() > 0);

        // Below the last row: no widget in sight.
        page->view()->centerOn(2000, 2900);
        QCOMPARE(page->view()->items(page->view()->viewport()->rect()).size(), 0);
        qint64 longestTurn = 0;
        QVERIFY2(settle(&longestTurn), qPrintable(QStringLiteral("%1 still wait").arg(renderbudget::waiting())));

        page->view()->centerOn(0, 0);
        canvasPicture(*page);
        QVERIFY(settle(&longestTurn));
        QCOMPARE(canvasPicture(*page), paintedWhole(*page));
    }

    // Widgets that go before their turn (another project opened) leave nothing waiting.
    void widgetsGoneBeforeTheirTurnLeaveNothingBehind()
    {
        renderbudget::setLimits({0, 20, m_defaults.cacheBytes});
        auto page = shownPage(spreadLabels(400));
        QVERIFY(page);
        canvasPicture(*page);
        QCOMPARE(renderbudget::waiting(), 380);

        QVERIFY(page->loadProject(projectWith(kLabels)));
        QTRY_COMPARE(renderbudget::waiting(), 0);
        renderbudget::setLimits(m_defaults);
        qint64 longestTurn = 0;
        QVERIFY(settle(&longestTurn));
        QCOMPARE(canvasPicture(*page), paintedWhole(*page));
    }

    // Every widget renders anew for another theme: that too is spread over turns, although
    // each was rendered at this scale before.
    void aNewThemeIsPaintedInShares()
    {
        auto page = shownPage(spreadLabels(400));
        QVERIFY(page);
        canvasPicture(*page);
        qint64 longestTurn = 0;
        QVERIFY(settle(&longestTurn));

        renderbudget::setLimits({0, 20, m_defaults.cacheBytes});
        SableQt::ThemeManager *theme = SableQt::ThemeManager::instance();
        const SableQt::Theme before = theme->theme();
        theme->setTheme(before == SableQt::Theme::Dark ? SableQt::Theme::Light : SableQt::Theme::Dark);
        canvasPicture(*page);
        const int waitingAfterFirstFrame = renderbudget::waiting();
        QVERIFY2(settle(&longestTurn), qPrintable(QStringLiteral("%1 still wait").arg(renderbudget::waiting())));
        const QImage shown = canvasPicture(*page);
        const QImage whole = paintedWhole(*page);
        theme->setTheme(before);
        QCOMPARE(waitingAfterFirstFrame, 380);
        QCOMPARE(shown, whole);
    }

    // A pile of overlapping widgets needs the pictures of all in the cache at once; with a
    // cache too small for them the widgets whose pictures were dropped are rendered again at
    // once instead of waiting for a turn (each frame then renders the pile, so the turn bound
    // holds only where the cache holds the pile).
    // A repaint of the whole of a canvas of thousands walks and paints every widget's holder:
    // with each such paint made costly, the window still turns between bands of the canvas,
    // and in the end it shows every widget, as a paint of all at once does.
    void aRepaintOfThousandsComesInTurns_data()
    {
        QTest::addColumn<QString>("how");
        // Whether the window's picture is compared with a grab: the selection's outlines leave
        // a few grid dots a shade off at the edges of what each repaints, with the whole canvas
        // painted at once too.
        QTest::addColumn<bool>("compared");
        QTest::newRow("the view asked to repaint") << QStringLiteral("update") << true;
        QTest::newRow("every widget selected") << QStringLiteral("select") << false;
    }
    void aRepaintOfThousandsComesInTurns()
    {
        QFETCH(QString, how);
        QFETCH(bool, compared);
        constexpr int kPaintUs = 150;
        auto page = shownPage(labelGrid(80, 50));
        QVERIFY(page);
        canvasPicture(*page);
        qint64 longestTurn = 0;
        QVERIFY(settle(&longestTurn));
        const qsizetype count = page->scene()->topLevelItems().size();
        QCOMPARE(count, 4000);

        LongTask::setPaintCostForTests(kPaintUs);
        // The paints come in the turns after the change.
        if (how == QLatin1String("select")) {
            QPainterPath sheet;
            sheet.addRect(QRectF(0, 0, 4000, 3000));
            page->scene()->setSelectionArea(sheet);
        } else {
            page->view()->viewport()->update();
        }
        vtltest::LongTaskWatch watch([&page] { return page->window(); });
        watch.start();
        QTest::qWait(2000);
        watch.stop();
        LongTask::setPaintCostForTests(0);
        // The whole in one turn is count * kPaintUs (600 ms): a band is a small part of it.
        const qint64 wholeMs = count * kPaintUs / 1000;
        QVERIFY2(watch.longestMs < wholeMs / 3, qPrintable(QStringLiteral("the window did not turn for %1 ms of %2")
                                                               .arg(watch.longestMs)
                                                               .arg(wholeMs)));
        QVERIFY(settle(&longestTurn));
        if (!compared)
            return;
        // The scroll bars float over the viewport's edges.
        const QRect inner = page->view()->viewport()->rect().adjusted(0, 0, -24, -24);
        QCOMPARE(shownOnScreen(*page).copy(inner), canvasPicture(*page).convertToFormat(QImage::Format_RGB32).copy(inner));
    }

    // A frame's time is all it takes: widgets slow to render (charts, tables) give a frame a
    // couple of them, not a fixed few dozen that outlast a slice many times over, and the canvas
    // still ends painted whole.
    void aFrameOfSlowWidgetsStaysWithinItsTime_data()
    {
        QTest::addColumn<int>("renderUs");
        QTest::newRow("8 ms a widget") << 8000;
        QTest::newRow("25 ms a widget") << 25000;
    }
    void aFrameOfSlowWidgetsStaysWithinItsTime()
    {
        QFETCH(int, renderUs);
        // Nothing is rendered before the page shows.
        auto page = std::make_unique<DesignerPage>();
        page->resize(1300, 800);
        QVERIFY(page->loadProject(spreadLabels(120)));
        LongTask::setPaintCostForTests(0, renderUs);
        vtltest::LongTaskWatch watch([&page] { return page->window(); });
        watch.start();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->fitToWindow();
        qint64 longestTurn = 0;
        const bool settled = settle(&longestTurn);
        watch.stop();
        LongTask::setPaintCostForTests(0);
        QVERIFY2(settled, qPrintable(QStringLiteral("%1 still wait").arg(renderbudget::waiting())));
        // A frame's time, one widget begun at its end, and the window's own paint around it.
        const qint64 boundMs = (vtltest::kSanitized ? 3 : 1) * (m_defaults.frameNsecs / 1000000 + renderUs / 1000 + 60);
        QVERIFY2(watch.longestMs <= boundMs, qPrintable(QStringLiteral("the window did not turn for %1 ms (bound %2)")
                                                            .arg(watch.longestMs)
                                                            .arg(boundMs)));
        QCOMPARE(canvasPicture(*page), paintedWhole(*page));
    }

    void anOverlappingPileEndsPaintedAndIdle_data()
    {
        QTest::addColumn<qint64>("cacheBytes");
        QTest::newRow("the cache holds the pile") << m_defaults.cacheBytes;
        QTest::newRow("the cache holds less than the pile") << qint64(0);
    }
    void anOverlappingPileEndsPaintedAndIdle()
    {
        QFETCH(qint64, cacheBytes);
        renderbudget::setLimits({m_defaults.frameNsecs, m_defaults.fewest, cacheBytes});
        auto page = shownPage(pastedPile(8));
        QVERIFY(page);
        QCOMPARE(page->scene()->topLevelItems().size(), 768);

        canvasPicture(*page);
        qint64 longestTurn = 0;
        QVERIFY2(settle(&longestTurn), qPrintable(QStringLiteral("%1 still wait").arg(renderbudget::waiting())));
        if (cacheBytes > 0) {
            QVERIFY2(longestTurn <= kPaintTurnBoundMs,
                     qPrintable(QStringLiteral("the window did not turn for %1 ms").arg(longestTurn)));
        }
        // Idle: nothing is painted any more.
        PaintCounter counter(page->view()->viewport());
        QTest::qWait(500);
        QCOMPARE(counter.paints, 0);
        QCOMPARE(renderbudget::waiting(), 0);
        QCOMPARE(canvasPicture(*page), paintedWhole(*page));
    }
};

QTEST_MAIN(TestCanvasPaint)
#include "tst_canvaspaint.moc"
