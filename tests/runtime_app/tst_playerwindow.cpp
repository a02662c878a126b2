// The Runtime window: the page scaled whole into the view at any size, the first window
// size against the screen, title-bar buttons, notifications as info bars, pop-ups of page
// widgets kept out of the scaled scene, repaints limited to the widgets that changed, and
// freed memory handed back while a page runs.
#include "runtime_app/playerwindow.h"

#include "core/project/project.h"
#include "kit/common/thememanager.h"
#include "kit/components/dialogs/maskdialogbase.h"
#include "kit/components/infobar/infobar.h"
#include "kit/components/window/titlebar.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime/hmi/charts/chartheader.h"
#include "runtime/hmi/charts/chartplot.h"
#include "runtime/hmi/charts/realtimechartwidget.h"
#include "runtime/hmi/hmiwidget.h"
#include "core/binding/bindingspec.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPointer>
#include <QGraphicsView>
#include <QPainter>
#include <QPixmapCache>
#include <QJsonArray>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "common/freedmemory.h"
#include "common/sanitized.h"
#include "kit/kittest.h"

using namespace vtl;

// Every block the program asks of the heap through new is counted (a sanitizer keeps its own).
namespace {
std::atomic<long> blocksMade{0};
}
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VTL_PLAYERWINDOW_COUNTS_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VTL_PLAYERWINDOW_COUNTS_BLOCKS 0
#else
#define VTL_PLAYERWINDOW_COUNTS_BLOCKS 1
#endif
#else
#define VTL_PLAYERWINDOW_COUNTS_BLOCKS 1
#endif
#if VTL_PLAYERWINDOW_COUNTS_BLOCKS
void *operator new(std::size_t bytes)
{
    blocksMade.fetch_add(1, std::memory_order_relaxed);
    if (void *block = std::malloc(bytes ? bytes : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void *block) noexcept
{
    std::free(block);
}
void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}
#endif

namespace {

Project project(int width, int height, const QJsonObject &logic = QJsonObject())
{
    Project p;
    p.appName = QStringLiteral("Line 3");
    p.canvasWidth = width;
    p.canvasHeight = height;
    p.logic = logic;
    return p;
}

// A flat colour over the whole widget; counts its paints.
class Swatch : public QWidget
{
public:
    Swatch(QWidget *parent, const QColor &colour) : QWidget(parent), colour(colour) {}
    QColor colour;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), colour);
    }
};

// A widget that counts the move events it is sent, and its paints.
class MoveCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int moves = 0;
    int paints = 0;

protected:
    void moveEvent(QMoveEvent *event) override
    {
        ++moves;
        QWidget::moveEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), QColor(90, 160, 60));
    }
};


// Gives a chart's plot the samples as the chart gives them at a refresh.
void feedChart(ChartPlot *plot, const QList<double> &values)
{
    plot->curveSamples = {values};
    plot->setSamples(0, values);
    plot->fitToData();
}

// Shows the window with its view at the given size; the view, or null when it never got there.
QGraphicsView *showAtViewSize(PlayerWindow &window, const QSize &viewSize)
{
    auto *view = window.findChild<QGraphicsView *>(QStringLiteral("canvasView"));
    window.resize(viewSize.width(), window.titleBar()->height() + viewSize.height());
    window.show();
    if (!view || !QTest::qWaitForWindowExposed(&window)
        || !QTest::qWaitFor([&] { return view->viewport()->size() == viewSize; }))
        return nullptr;
    return view;
}

// The view's picture as it is against the whole page painted again: the pixels that differ
// where the view lies on the test screen (what lies beyond is never exposed, so never painted
// but by the whole), -1 when the whole page was not painted; first names the first that differs.
int pixelsDifferingFromTheWholePage(PlayerWindow &window, QGraphicsView *view, QString *first)
{
    const QImage shown = view->viewport()->grab().toImage();
    // What the window's own store holds where the view lies in it, as a screen shows it.
    const QPoint inWindow = view->viewport()->mapTo(&window, QPoint(0, 0));
    const QImage shownInWindow = window.screen()
                                     ->grabWindow(window.winId(), inWindow.x(), inWindow.y(),
                                                  view->viewport()->width(), view->viewport()->height())
                                     .toImage()
                                     .convertToFormat(shown.format());
    struct PagePainted : QObject
    {
        bool painted = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    } pagePainted;
    window.surface()->installEventFilter(&pagePainted);
    if (view->scene()->items().size() != 1)
        return -1;
    window.surface()->update();
    const bool painted = QTest::qWaitFor([&] { return pagePainted.painted; });
    window.surface()->removeEventFilter(&pagePainted);
    if (!painted)
        return -1;
    QTest::qWait(50);
    const QImage whole = view->viewport()->grab().toImage();
    if (shown.size() != whole.size() || shownInWindow.size() != whole.size())
        return -1;
    const QPoint origin = view->viewport()->mapToGlobal(QPoint(0, 0));
    const QRect compared =
        (QRect(origin, view->viewport()->size()) & window.screen()->geometry()).translated(-origin);
    if (compared.isEmpty())
        return -1;
    int differ = 0;
    for (int y = compared.top(); y <= compared.bottom(); ++y) {
        for (int x = compared.left(); x <= compared.right(); ++x) {
            const QRgb wanted = whole.pixel(x, y);
            if ((shown.pixel(x, y) != wanted || shownInWindow.pixel(x, y) != wanted) && differ++ == 0)
                *first = QStringLiteral("%1,%2%3").arg(x).arg(y).arg(shown.pixel(x, y) == wanted ? " (in the window)" : "");
        }
    }
    return differ;
}

} // namespace

class TestPlayerWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void pageScaledWholeAndCentred_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("pageOrigin");
        QTest::newRow("1600 x 800: bands left and right") << QSize(1600, 800) << 1.0 << QPoint(200, 0);
        QTest::newRow("600 x 600: bands above and below") << QSize(600, 600) << 0.5 << QPoint(0, 100);
        QTest::newRow("2400 x 1600: scaled up") << QSize(2400, 1600) << 2.0 << QPoint(0, 0);
    }

    void pageScaledWholeAndCentred()
    {
        QFETCH(QSize, viewSize);
        QFETCH(double, scale);
        QFETCH(QPoint, pageOrigin);
        PlayerWindow window(project(1200, 800), nullptr, false);
        auto *view = window.findChild<QGraphicsView *>(QStringLiteral("canvasView"));
        QVERIFY(view);
        QCOMPARE(window.surface()->size(), QSize(1200, 800));
        window.resize(viewSize.width(), window.titleBar()->height() + viewSize.height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(view->viewport()->size(), viewSize);
        QCOMPARE(view->transform().m11(), scale);
        QCOMPARE(view->transform().m22(), scale);
        QCOMPARE(view->mapFromScene(QPointF(0, 0)), pageOrigin);
        QCOMPARE(view->mapFromScene(QPointF(1200, 800)),
                 QPoint(viewSize.width() - pageOrigin.x(), viewSize.height() - pageOrigin.y()));
        QVERIFY(!view->horizontalScrollBar()->isVisible());
        QVERIFY(!view->verticalScrollBar()->isVisible());
    }

    void firstSizeFollowsCanvasWithinTheScreen_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::newRow("1200 x 800") << QSize(1200, 800);
        QTest::newRow("3000 x 2000") << QSize(3000, 2000);
        QTest::newRow("200 x 100") << QSize(200, 100);
    }

    void firstSizeFollowsCanvasWithinTheScreen()
    {
        QFETCH(QSize, canvas);
        PlayerWindow window(project(canvas.width(), canvas.height()), nullptr, false);
        QSize expected(canvas.width() + 24, window.titleBar()->height() + canvas.height() + 24);
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        expected = expected.boundedTo(QSize(qRound(available.width() * 0.95), qRound(available.height() * 0.95)));
        QCOMPARE(window.size(), expected);
        QCOMPARE(window.windowTitle(), QStringLiteral("Line 3"));
    }

    // The product logo stands in for a missing or unreadable project icon.
    void windowIconFallsBackToTheLogo_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::newRow("no icon") << QString();
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/app.ico");
    }

    void windowIconFallsBackToTheLogo()
    {
        QFETCH(QString, icon);
        Project p = project(400, 300);
        p.icon = icon;
        PlayerWindow window(p, nullptr, false);
        const QImage shown = window.windowIcon().pixmap(64, 64).toImage();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.size(), QSize(64, 64));
        QCOMPARE(shown, QIcon(QStringLiteral(":/vantelo/logo.png")).pixmap(64, 64).toImage());
        QVERIFY(shown.pixelColor(32, 60).alpha() > 0);
    }

    void dataMonitorButtonOnlyWithPoints_data()
    {
        QTest::addColumn<QJsonObject>("logic");
        QTest::addColumn<bool>("button");
        QTest::newRow("no logic") << QJsonObject() << false;
        QTest::newRow("empty points") << QJsonObject{{"points", QJsonArray()}} << false;
        QTest::newRow("points not a list") << QJsonObject{{"points", QJsonObject{{"a", 1}}}} << false;
        QTest::newRow("one point") << QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "p"}, {"initialValue", 1}}}}}
                                   << true;
    }

    void dataMonitorButtonOnlyWithPoints()
    {
        QFETCH(QJsonObject, logic);
        QFETCH(bool, button);
        PlayerWindow window(project(400, 300, logic), nullptr, false);
        auto *monitor = window.findChild<QPushButton *>(QStringLiteral("playerDataMonitorButton"));
        QCOMPARE(monitor != nullptr, button);
        if (monitor) {
            QCOMPARE(monitor->height(), 26);
            // The buttons sit in the title bar, before its window buttons.
            QVERIFY(window.titleBar()->isAncestorOf(monitor));
        }
    }

    void notificationsBecomeInfoBars_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("shownFor");
        QTest::newRow("error, no duration") << QStringLiteral("错误") << 0 << int(SableQt::InfoBarIcon::Error) << 2000;
        QTest::newRow("success") << QStringLiteral("成功") << 5000 << int(SableQt::InfoBarIcon::Success) << 5000;
        QTest::newRow("warning, negative") << QStringLiteral("警告") << -1 << int(SableQt::InfoBarIcon::Warning)
                                           << 2000;
        QTest::newRow("information") << QStringLiteral("信息") << 100 << int(SableQt::InfoBarIcon::Info) << 100;
        QTest::newRow("unknown type") << QStringLiteral("error") << 300 << int(SableQt::InfoBarIcon::Info) << 300;
    }

    void notificationsBecomeInfoBars()
    {
        QFETCH(QString, type);
        QFETCH(int, duration);
        QFETCH(int, kind);
        QFETCH(int, shownFor);
        PlayerWindow window(project(400, 300), nullptr, false);
        window.show();
        Q_EMIT window.surface()->notificationRequested(QStringLiteral("泵 1"), QStringLiteral("<b>not bold</b>"), type,
                                                       duration);
        auto *bar = window.findChild<SableQt::InfoBar *>();
        QVERIFY(bar);
        QCOMPARE(int(bar->kind()), kind);
        QCOMPARE(bar->duration(), shownFor);
        QCOMPARE(bar->position(), SableQt::InfoBarPosition::TopRight);
        QVERIFY(bar->isClosable());
        QCOMPARE(bar->title(), QStringLiteral("泵 1"));
    }

    void maskedDialogStaysAboveThePageOnResize()
    {
        PlayerWindow window(project(400, 300), nullptr, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *dialog = new SableQt::MaskDialogBase(&window);
        dialog->show();
        QTRY_VERIFY(dialog->isVisible());
        auto *view = window.findChild<QGraphicsView *>(QStringLiteral("canvasView"));
        view->raise();
        QCOMPARE(window.children().last(), view);
        window.resize(window.width() + 50, window.height() + 30);
        QCOMPARE(window.children().last(), dialog);
        dialog->hide();
    }

    // Two widgets in opposite corners change in the same frame: only they are painted again,
    // not everything in the rectangle around both, and the view shows the new colours over the
    // picture it keeps of the rest of the page.
    void changesRepaintOnlyTheirWidgets_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::newRow("scale 1") << QSize(1200, 800);
        QTest::newRow("scale 0.5") << QSize(600, 400);
        QTest::newRow("scale 0.25") << QSize(300, 200);
        QTest::newRow("scale 0.73") << QSize(876, 584);
    }
    void changesRepaintOnlyTheirWidgets()
    {
        QFETCH(QSize, viewSize);
        PlayerWindow window(project(1200, 800), nullptr, false);
        QList<Swatch *> swatches;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                auto *swatch = new Swatch(window.surface(), QColor::fromHsv(40 * (row * 3 + column), 200, 220));
                swatch->setGeometry(100 + 400 * column, 50 + 300 * row, 100, 100);
                swatch->show(); // the page is already shown inside the scene
                swatches.append(swatch);
            }
        }
        QGraphicsView *view = showAtViewSize(window, viewSize);
        QVERIFY(view);
        QTRY_VERIFY(swatches.last()->paints > 0);
        QTest::qWait(50);
        for (Swatch *swatch : std::as_const(swatches))
            swatch->paints = 0;
        const QImage before = view->viewport()->grab().toImage();

        swatches.first()->colour = Qt::black;
        swatches.last()->colour = Qt::white;
        swatches.first()->update();
        swatches.last()->update();
        QTRY_VERIFY(swatches.first()->paints > 0 && swatches.last()->paints > 0);
        QTest::qWait(50);
        for (int i = 1; i < swatches.size() - 1; ++i)
            QVERIFY2(swatches.at(i)->paints == 0, qPrintable(QString::number(i)));

        const QImage shown = view->viewport()->grab().toImage();
        const auto shownAt = [&](int index) {
            return shown.pixelColor(view->mapFromScene(swatches.at(index)->geometry().center()));
        };
        // Outside the pixels the two changed swatches touch, the picture is the one before, pixel
        // for pixel: nothing around them cleared and left unpainted or half painted.
        QCOMPARE(shown.size(), before.size());
        const QRect changedA = view->viewportTransform().mapRect(QRectF(swatches.first()->geometry())).toAlignedRect();
        const QRect changedB = view->viewportTransform().mapRect(QRectF(swatches.last()->geometry())).toAlignedRect();
        int unchangedDiffer = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (!changedA.contains(x, y) && !changedB.contains(x, y) && shown.pixel(x, y) != before.pixel(x, y))
                    ++unchangedDiffer;
            }
        }
        QCOMPARE(unchangedDiffer, 0);
        QCOMPARE(shownAt(0).rgb(), QColor(Qt::black).rgb());
        QCOMPARE(shownAt(8).rgb(), QColor(Qt::white).rgb());
        for (int i = 1; i < 8; ++i)
            QCOMPARE(shownAt(i).rgb(), swatches.at(i)->colour.rgb());
    }

    // A change repaints what covers the pixels it touches and nothing more: a neighbour a few
    // units beside it shares no pixel with them and keeps its picture unpainted, though at a
    // small scale it lies within the pixel Qt's picture of the page clears around a change; the
    // view then shows the change and equals the whole page painted afresh, pixel for pixel.
    void neighboursBesideAChangeStayUnpainted_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<int>("unitsPerPixel"); // the page is that many times 600 x 400
        QTest::addColumn<int>("gap");
        QTest::newRow("scale 1, one unit apart") << QSize(600, 400) << 1 << 1;
        QTest::newRow("scale 1, two units apart") << QSize(600, 400) << 1 << 2;
        QTest::newRow("scale 0.5, two units apart") << QSize(300, 200) << 1 << 2;
        QTest::newRow("scale 0.73, three units apart") << QSize(438, 292) << 1 << 3;
        QTest::newRow("scale 2, one unit apart") << QSize(1200, 800) << 1 << 1;
        QTest::newRow("scale 0.1, five units apart") << QSize(600, 400) << 10 << 5;
        QTest::newRow("scale 0.2, two units apart") << QSize(600, 400) << 5 << 2;
        QTest::newRow("scale 0.15, three units apart") << QSize(900, 600) << 10 << 3;
    }
    void neighboursBesideAChangeStayUnpainted()
    {
        QFETCH(QSize, viewSize);
        QFETCH(int, unitsPerPixel);
        QFETCH(int, gap);
        const int k = unitsPerPixel;
        PlayerWindow window(project(600 * k, 400 * k), nullptr, false);
        // The changed swatch in the middle, one neighbour on each side.
        const QRect changed(250 * k, 150 * k, 100 * k, 100 * k);
        const int step = 100 * k + gap;
        const QList<QRect> around{changed.translated(-step, 0), changed.translated(step, 0),
                                  changed.translated(0, -step), changed.translated(0, step)};
        auto *middle = new Swatch(window.surface(), QColor(40, 120, 200));
        middle->setGeometry(changed);
        middle->show();
        QList<Swatch *> neighbours;
        for (int i = 0; i < around.size(); ++i) {
            auto *swatch = new Swatch(window.surface(), QColor::fromHsv(60 * i, 180, 230));
            swatch->setGeometry(around.at(i));
            swatch->show();
            neighbours.append(swatch);
        }
        QGraphicsView *view = showAtViewSize(window, viewSize);
        QVERIFY(view);
        QTRY_VERIFY(neighbours.last()->paints > 0);
        QTest::qWait(50);
        for (Swatch *swatch : std::as_const(neighbours))
            swatch->paints = 0;
        middle->paints = 0;

        for (const QColor &colour : {QColor(Qt::black), QColor(250, 200, 20)}) {
            middle->colour = colour;
            middle->update();
            QTRY_VERIFY(middle->paints > 0);
            QTest::qWait(50);
            for (int i = 0; i < neighbours.size(); ++i)
                QVERIFY2(neighbours.at(i)->paints == 0, qPrintable(QStringLiteral("neighbour %1").arg(i)));
            middle->paints = 0;
            // Drawn: the change's pixels, its edges' included, and its neighbours' as they were.
            const QImage shown = view->viewport()->grab().toImage();
            const QRect pixels = view->viewportTransform().mapRect(QRectF(changed)).toAlignedRect();
            for (const QPoint &at : {pixels.center(), pixels.topLeft() + QPoint(1, 1), pixels.bottomRight() - QPoint(1, 1)})
                QCOMPARE(shown.pixelColor(at).rgb(), colour.rgb());
            for (int i = 0; i < neighbours.size(); ++i)
                QCOMPARE(shown.pixelColor(view->mapFromScene(QRectF(around.at(i)).center())).rgb(),
                         neighbours.at(i)->colour.rgb());
        }

        // The whole picture painted again from the page: it must not differ anywhere.
        QString first;
        QCOMPARE(pixelsDifferingFromTheWholePage(window, view, &first), 0);
    }

    // Displays whose values change on the scaled page: after each change the view is the page
    // painted afresh, pixel for pixel. A title's letters reach below the title's rectangle
    // ("g" of "Register"); a paint of the value beneath, whose cleared pixels take the title's
    // last row in, must cut them at the title's edge as a paint of the whole page does.
    void displayChangesLeaveNoStalePixel_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::newRow("scale 1") << QSize(600, 400);
        QTest::newRow("scale 0.5") << QSize(300, 200);
        QTest::newRow("scale 0.73") << QSize(438, 292);
        QTest::newRow("scale 0.35") << QSize(210, 140);
    }
    void displayChangesLeaveNoStalePixel()
    {
        QFETCH(QSize, viewSize);
        Project p = project(600, 400);
        const auto display = [](const QString &id, const QRect &g, const QString &title) {
            return QJsonObject{{QStringLiteral("id"), id},
                               {QStringLiteral("type"), QStringLiteral("NumericDisplay")},
                               {QStringLiteral("geometry"), QJsonObject{{QStringLiteral("x"), g.x()},
                                                                        {QStringLiteral("y"), g.y()},
                                                                        {QStringLiteral("w"), g.width()},
                                                                        {QStringLiteral("h"), g.height()}}},
                               {QStringLiteral("properties"), QJsonObject{{QStringLiteral("title"), title}}}};
        };
        p.widgets = QJsonArray{display(QStringLiteral("a"), QRect(20, 20, 160, 74), QStringLiteral("Holding register 0")),
                               display(QStringLiteral("b"), QRect(21, 101, 157, 71), QStringLiteral("Register 1")),
                               display(QStringLiteral("c"), QRect(203, 33, 101, 57), QStringLiteral("Flow"))};
        PlayerWindow window(p, nullptr, false);
        QGraphicsView *view = showAtViewSize(window, viewSize);
        QVERIFY(view);
        QTest::qWait(50);
        int value = 7;
        for (int change = 0; change < 4; ++change) {
            for (const QPointer<HmiWidget> &widget : window.surface()->widgets())
                widget->setValue(value += 1113, BindingSpec());
            QTest::qWait(50);
            QString first;
            const int differ = pixelsDifferingFromTheWholePage(window, view, &first);
            QVERIFY2(differ == 0, qPrintable(QStringLiteral("change %1: %2 pixels differ, the first at %3")
                                                 .arg(change)
                                                 .arg(differ)
                                                 .arg(first)));
        }
    }

    // A chart's plot that takes new samples on a page fitted at a tenth of a pixel per unit:
    // its widgets a few units beside it, above, below and on each side, share device pixels
    // with the plot's edges, not with what changed in it, and stay unpainted; the view equals
    // the page painted afresh. An x range that grows repaints the x axis's labels besides.
    void advancingChartLeavesItsNeighboursAlone_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<bool>("filling"); // more samples each time: the x range grows with them
        QTest::newRow("scale 0.1") << QSize(600, 400) << false;
        QTest::newRow("scale 0.15") << QSize(900, 600) << false;
        QTest::newRow("scale 0.2") << QSize(1200, 800) << false;
        QTest::newRow("scale 0.1, filling") << QSize(600, 400) << true;
        QTest::newRow("scale 0.2, filling") << QSize(1200, 800) << true;
    }
    void advancingChartLeavesItsNeighboursAlone()
    {
        QFETCH(QSize, viewSize);
        QFETCH(bool, filling);
        PlayerWindow window(project(6000, 4000), nullptr, false);
        const QRect plotGeometry(1000, 1000, 863, 120);
        auto *plot = new ChartPlot(window.surface());
        plot->setGeometry(plotGeometry);
        plot->show();
        const QList<QRect> around{QRect(1000, 880, 863, 115), QRect(1000, 1125, 863, 60), QRect(880, 1000, 115, 120),
                                  QRect(1868, 1000, 115, 120)};
        QList<Swatch *> neighbours;
        for (int i = 0; i < around.size(); ++i) {
            auto *swatch = new Swatch(window.surface(), QColor::fromHsv(70 * i, 160, 230));
            swatch->setGeometry(around.at(i));
            swatch->show();
            neighbours.append(swatch);
        }
        const auto feed = [plot](const QList<double> &values) { feedChart(plot, values); };
        feed({1, 3, 2, 1});
        QGraphicsView *view = showAtViewSize(window, viewSize);
        QVERIFY(view);
        QTRY_VERIFY(neighbours.last()->paints > 0);
        QTest::qWait(50);
        for (Swatch *swatch : std::as_const(neighbours))
            swatch->paints = 0;

        // In the same y range: the curve moves, and while the chart fills, the x axis's labels.
        feed(filling ? QList<double>{3, 1, 2, 1, 2} : QList<double>{3, 1, 2, 1});
        QTest::qWait(50);
        feed(filling ? QList<double>{2, 1, 3, 3, 1, 2} : QList<double>{2, 1, 3, 3});
        QTest::qWait(50);
        for (int i = 0; i < neighbours.size(); ++i)
            QVERIFY2(neighbours.at(i)->paints == 0, qPrintable(QStringLiteral("neighbour %1 painted %2 times")
                                                                   .arg(i)
                                                                   .arg(neighbours.at(i)->paints)));
        QString first;
        QCOMPARE(pixelsDifferingFromTheWholePage(window, view, &first), 0);
    }

    // A chart header's new readings on a page at a scale, a translucent swatch over the header's
    // far end as a card lies over its chart: the swatch is not painted for them, and at scale 1
    // the view equals the page painted afresh after each. (At a scale that puts the opaque
    // header's edge inside a pixel, the view and a paint of the whole differ there by a few
    // hundred pixels, as they did before the header repainted its entries alone.)
    void aHeaderReadingLeavesTheCardOverItAlone_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<bool>("compared");
        QTest::newRow("scale 1") << QSize(1200, 800) << true;
        QTest::newRow("scale 0.5") << QSize(600, 400) << false;
        QTest::newRow("scale 0.35") << QSize(420, 280) << false;
        QTest::newRow("scale 0.1") << QSize(120, 80) << false;
    }
    void aHeaderReadingLeavesTheCardOverItAlone()
    {
        QFETCH(QSize, viewSize);
        QFETCH(bool, compared);
        Project p = project(1200, 800);
        p.widgets = QJsonArray{QJsonObject{
            {QStringLiteral("id"), QStringLiteral("chart")},
            {QStringLiteral("type"), QStringLiteral("RealtimeChart")},
            {QStringLiteral("geometry"), QJsonObject{{QStringLiteral("x"), 14}, {QStringLiteral("y"), 319},
                                                     {QStringLiteral("w"), 863}, {QStringLiteral("h"), 185}}},
            {QStringLiteral("properties"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Level trend")}}}}};
        PlayerWindow window(p, nullptr, false);
        auto *card = new Swatch(window.surface(), QColor(40, 120, 220, 90));
        card->setGeometry(595, 163, 282, 200);
        card->show();
        QGraphicsView *view = showAtViewSize(window, viewSize);
        QVERIFY(view);
        ChartHeader *header = nullptr;
        for (const QPointer<HmiWidget> &widget : window.surface()->widgets()) {
            if (auto *chart = dynamic_cast<RealtimeChartWidget *>(widget.data()))
                header = chart->header();
        }
        QVERIFY(header);
        QList<ChartLegendEntry> entries{{QStringLiteral("Level"), QStringLiteral("20.5"), QColor(0, 120, 212), false, true},
                                        {QStringLiteral("Temperature"), QStringLiteral("6.75"), QColor(220, 60, 40), false, true}};
        header->setEntries(entries);
        QTRY_VERIFY(card->paints > 0);
        QTest::qWait(80);
        card->paints = 0;
        for (int change = 0; change < 4; ++change) {
            entries[change % 2].value = QString::number(change * 7.25 + 1, 'f', 2);
            header->setEntries(entries);
            QTest::qWait(80);
            QCOMPARE(card->paints, 0);
            if (!compared)
                continue;
            QString first;
            const int differ = pixelsDifferingFromTheWholePage(window, view, &first);
            QVERIFY2(differ == 0, qPrintable(QStringLiteral("change %1: %2 pixels differ, the first at %3")
                                                 .arg(change)
                                                 .arg(differ)
                                                 .arg(first)));
            // The comparison paints the whole page once.
            card->paints = 0;
        }
    }

    // A translucent card lying over a chart's plot, down to a few units above the area, as the
    // connection cards lie over the charts of a large page: at a scale where the card's last
    // pixel row also holds the frame line of the plot's area, a new sample (and a grown x range
    // with its labels) changes no pixel the card shares, and the card is not painted again;
    // the view equals the page painted afresh. A card reaching into the area is painted: the
    // pixels it shares with it change.
    void aCardOverAChartsFrameIsNotPaintedForItsSamples_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<int>("plotTop");    // the area's frame line lies 18 units below it
        QTest::addColumn<int>("cardBottom"); // the first unit below the card, from the plot's top
        QTest::addColumn<bool>("filling");
        QTest::addColumn<int>("plotHeight");
        QTest::addColumn<bool>("painted");
        QTest::newRow("scale 0.1") << QSize(600, 400) << 1001 << 19 << false << 120 << false;
        QTest::newRow("scale 0.1, filling") << QSize(600, 400) << 1001 << 19 << true << 120 << false;
        QTest::newRow("scale 0.125") << QSize(750, 500) << 1005 << 16 << false << 120 << false;
        QTest::newRow("scale 0.25") << QSize(1500, 1000) << 1001 << 19 << false << 120 << false;
        QTest::newRow("scale 0.1, into the area") << QSize(600, 400) << 1001 << 40 << false << 120 << true;
        // A plot too low for its area, as on a page of ten thousand widgets, shows its panel
        // alone: no range nor sample changes a pixel of it, under the card or beside.
        QTest::newRow("scale 0.1, filling, no area shown") << QSize(600, 400) << 1001 << 40 << true << 55 << false;
        QTest::newRow("scale 0.1, no area shown") << QSize(600, 400) << 1001 << 40 << false << 55 << false;
    }
    void aCardOverAChartsFrameIsNotPaintedForItsSamples()
    {
        QFETCH(QSize, viewSize);
        QFETCH(int, plotTop);
        QFETCH(int, cardBottom);
        QFETCH(bool, filling);
        QFETCH(int, plotHeight);
        QFETCH(bool, painted);
        PlayerWindow window(project(6000, 4000), nullptr, false);
        auto *plot = new ChartPlot(window.surface());
        plot->setGeometry(1000, plotTop, 863, plotHeight);
        plot->show();
        // Translucent all over, as a connection card is, and above the plot.
        class Card : public QWidget
        {
        public:
            using QWidget::QWidget;
            int paints = 0;

        protected:
            void paintEvent(QPaintEvent *) override
            {
                ++paints;
                QPainter painter(this);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QColor(0, 0, 0, 18));
                painter.setBrush(QColor(255, 255, 255, 200));
                painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            }
        };
        auto *card = new Card(window.surface());
        card->setGeometry(1400, plotTop - 150, 282, 150 + cardBottom);
        card->show();
        const auto feed = [plot](const QList<double> &values) { feedChart(plot, values); };
        feed({1, 3, 2, 1});
        QGraphicsView *view = showAtViewSize(window, viewSize);
        QVERIFY(view);
        QTRY_VERIFY(card->paints > 0);
        // The first frames paint the page in squares: until they are all done.
        for (int seen = -1; seen != card->paints;) {
            seen = card->paints;
            QTest::qWait(100);
        }
        card->paints = 0;

        feed(filling ? QList<double>{3, 1, 2, 1, 2} : QList<double>{3, 1, 2, 1});
        QTest::qWait(50);
        feed(filling ? QList<double>{2, 1, 3, 3, 1, 2} : QList<double>{2, 1, 3, 3});
        QTest::qWait(50);
        QCOMPARE(card->paints > 0, painted);
        QString first;
        QCOMPARE(pixelsDifferingFromTheWholePage(window, view, &first), 0);
    }

    // A frame of a small change paints the pixels it touches into the page's picture and shows
    // them; nothing makes or copies a picture of the whole page for it, though other widgets
    // fill Qt's pixmap cache between frames (the fresh pages of such a block would be faulted
    // in at every frame: a quarter of a page-sized picture's pages at the most).
    void aFrameCopiesNoPictureOfThePage_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::newRow("1200 x 800, scale 1") << QSize(1200, 800);
        QTest::newRow("600 x 400, scale 0.5") << QSize(600, 400);
    }
    void aFrameCopiesNoPictureOfThePage()
    {
#if !defined(__GLIBC__)
        QSKIP("page faults are counted as Linux counts them");
#endif
        if (vtltest::kSanitized)
            QSKIP("a sanitizer's allocator has rules of its own");
        QFETCH(QSize, viewSize);
        PlayerWindow window(project(1200, 800), nullptr, false);
        auto *swatch = new Swatch(window.surface(), Qt::red);
        swatch->setGeometry(100, 100, 40, 40);
        swatch->show();
        QGraphicsView *view = showAtViewSize(window, viewSize);
        QVERIFY(view);
        QTRY_VERIFY(swatch->paints > 0);
        QTest::qWait(100);
        const auto faults = [] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            return usage.ru_minflt;
        };
        QList<QPixmap> icons(QPixmapCache::cacheLimit() / 40 + 1, QPixmap(100, 100));
        for (QPixmap &icon : icons)
            icon.fill(Qt::transparent); // each its own, made before the count
        constexpr int frames = 8;
        const long before = faults();
        for (int frame = 0; frame < frames; ++frame) {
            const int painted = swatch->paints;
            swatch->colour = QColor::fromHsv(40 * frame, 200, 220);
            swatch->update();
            QTRY_VERIFY(swatch->paints > painted);
            QTest::qWait(60); // past the pacing of frames
            // Between frames the window's other widgets keep small pictures of their own in Qt's
            // pixmap cache (an icon at each size it is drawn at), as many as the cache holds.
            for (const QPixmap &icon : std::as_const(icons))
                QPixmapCache::insert(icon);
        }
        const long perFrame = (faults() - before) / frames;
        const long picturePages = long(viewSize.width()) * viewSize.height() * 4 / 4096;
        QVERIFY2(perFrame < picturePages / 4, qPrintable(QStringLiteral("%1 pages faulted in a frame; a picture of the "
                                                                        "page holds %2")
                                                             .arg(perFrame)
                                                             .arg(picturePages)));
        QCOMPARE(view->viewport()->grab().toImage().pixelColor(view->mapFromScene(QPointF(120, 120))).rgb(),
                 swatch->colour.rgb());
        QPixmapCache::clear();
    }

    // A frame of two changes at the far corners of a page of many widgets costs what the two
    // widgets changed cost: the widgets between them, within the bounds of what is painted but
    // sharing no pixel with it, are not looked at one by one (Qt's walk of the page made blocks
    // on the heap for each of them, at every frame).
    void aFrameCostsWhatItsChangesReach_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<int>("unitsPerPixel"); // the page is that many times 600 x 400
        QTest::newRow("scale 1") << QSize(600, 400) << 1;
        QTest::newRow("scale 0.1") << QSize(600, 400) << 10;
    }
    void aFrameCostsWhatItsChangesReach()
    {
        if (!VTL_PLAYERWINDOW_COUNTS_BLOCKS)
            QSKIP("a sanitizer's allocator counts its own blocks");
        QFETCH(QSize, viewSize);
        QFETCH(int, unitsPerPixel);
        const int k = unitsPerPixel;
        PlayerWindow window(project(600 * k, 400 * k), nullptr, false);
        constexpr int columns = 40;
        constexpr int rows = 25;
        QList<Swatch *> grid;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                auto *swatch = new Swatch(window.surface(), QColor::fromHsv((row * columns + column) % 360, 150, 230));
                swatch->setGeometry(QRect(15 * k * column, 16 * k * row, 12 * k, 12 * k));
                swatch->show();
                grid.append(swatch);
            }
        }
        Swatch *first = grid.first();
        Swatch *last = grid.last();
        QGraphicsView *view = showAtViewSize(window, viewSize);
        QVERIFY(view);
        QTRY_VERIFY(last->paints > 0);
        QTest::qWait(100);

        constexpr int frames = 4;
        long most = 0;
        for (int frame = 0; frame < frames; ++frame) {
            const int paintedFirst = first->paints;
            const int paintedLast = last->paints;
            first->colour = QColor::fromHsv(50 * frame, 200, 200);
            last->colour = QColor::fromHsv(50 * frame + 25, 200, 200);
            const long before = blocksMade.load();
            first->update();
            last->update();
            QTRY_VERIFY(first->paints > paintedFirst && last->paints > paintedLast);
            most = std::max(most, blocksMade.load() - before);
            QTest::qWait(60); // past the pacing of frames
        }
        QVERIFY2(most < grid.size() / 4, qPrintable(QStringLiteral("%1 blocks made in a frame of two changes on a page "
                                                                   "of %2 widgets")
                                                        .arg(most)
                                                        .arg(grid.size())));
        QString differ;
        QCOMPARE(pixelsDifferingFromTheWholePage(window, view, &differ), 0);
    }

    // A frame that paints a few widgets of the page looks at no widget it does not paint: Qt's
    // render of a widget it has rendered never before walks its whole window for pending moves,
    // which a widget kept with one shows (its move event comes with the walk).
    void aFrameWalksNoWidgetItDoesNotPaint()
    {
        PlayerWindow window(project(600, 400), nullptr, false);
        QList<Swatch *> grid;
        for (int i = 0; i < 40; ++i) {
            auto *swatch = new Swatch(window.surface(), QColor::fromHsv(9 * i, 150, 230));
            swatch->setGeometry(QRect(15 * (i % 10), 16 * (i / 10), 12, 12));
            swatch->show();
            grid.append(swatch);
        }
        auto *far = new MoveCounter(window.surface());
        far->setGeometry(QRect(500, 300, 40, 40));
        far->show();
        QGraphicsView *view = showAtViewSize(window, QSize(600, 400));
        QVERIFY(view);
        QTRY_VERIFY(grid.last()->paints > 0 && far->paints > 0);
        QTest::qWait(100);
        for (int frame = 0; frame < 3; ++frame) {
            // A widget's first frame of its own: Qt's render keeps a record for it after that.
            auto *changed = new Swatch(window.surface(), QColor::fromHsv(40 * frame, 200, 200));
            changed->setGeometry(QRect(200 + 20 * frame, 200, 12, 12));
            QTest::qWait(60); // past the pacing of frames
            far->setAttribute(Qt::WA_PendingMoveEvent);
            far->moves = 0;
            changed->show();
            QTRY_VERIFY(changed->paints > 0);
            QCOMPARE(far->moves, 0);
            far->setAttribute(Qt::WA_PendingMoveEvent, false);
            QTest::qWait(60); // past the pacing of frames
        }
        QString differ;
        QCOMPARE(pixelsDifferingFromTheWholePage(window, view, &differ), 0);
    }

    // What a frame paints follows the page's widgets as they come, go, move, resize, hide or are
    // raised: after each, a change over them shows what a paint of the whole page shows.
    void aFrameFollowsThePagesWidgets_data()
    {
        QTest::addColumn<QString>("step");
        for (const char *step : {"moved", "resized", "raised", "lowered", "added", "deleted", "hidden", "shown"})
            QTest::newRow(step) << QString::fromLatin1(step);
    }
    void aFrameFollowsThePagesWidgets()
    {
        QFETCH(QString, step);
        PlayerWindow window(project(600, 400), nullptr, false);
        auto *below = new Swatch(window.surface(), QColor(30, 90, 200));
        below->setGeometry(100, 100, 200, 150);
        auto *above = new Swatch(window.surface(), QColor(220, 120, 30));
        above->setGeometry(250, 200, 120, 100);
        above->setAttribute(Qt::WA_OpaquePaintEvent); // painted whole: nothing beneath it shows
        auto *apart = new Swatch(window.surface(), QColor(40, 180, 90));
        apart->setGeometry(420, 40, 80, 60);
        for (Swatch *swatch : {below, above, apart})
            swatch->show();
        if (step == QLatin1String("shown"))
            apart->hide();
        QGraphicsView *view = showAtViewSize(window, QSize(438, 292));
        QVERIFY(view);
        QTRY_VERIFY(above->paints > 0);
        QTest::qWait(60);

        // The step, with no repaint of its own: the next frame comes from a change beneath.
        if (step == QLatin1String("moved"))
            apart->move(200, 150);
        else if (step == QLatin1String("resized"))
            apart->setGeometry(420, 40, 200, 250);
        else if (step == QLatin1String("raised"))
            below->raise();
        else if (step == QLatin1String("lowered"))
            above->lower();
        else if (step == QLatin1String("added")) {
            auto *added = new Swatch(window.surface(), QColor(200, 40, 160));
            added->setGeometry(150, 120, 60, 60);
            added->show();
        } else if (step == QLatin1String("deleted"))
            delete above;
        else if (step == QLatin1String("hidden"))
            above->hide();
        else
            apart->show();
        QTest::qWait(60);
        for (const QColor &colour : {QColor(Qt::black), QColor(250, 220, 30)}) {
            const int painted = below->paints;
            below->colour = colour;
            below->update();
            QTRY_VERIFY(below->paints > painted);
            QTest::qWait(60);
        }
        QString first;
        const int differ = pixelsDifferingFromTheWholePage(window, view, &first);
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels differ, the first at %2").arg(differ).arg(first)));
    }

    void popupsOfPageWidgetsAreRealWindows()
    {
        PlayerWindow window(project(400, 300), nullptr, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *inner = new QWidget(window.surface());
        auto *popup = new QWidget(inner, Qt::Popup);
        popup->resize(50, 50);
        popup->show();
        QVERIFY(popup->windowFlags().testFlag(Qt::BypassGraphicsProxyWidget));
        popup->hide();
        // A window of anything else is left alone.
        QWidget outside;
        auto *other = new QWidget(&outside, Qt::Popup);
        other->show();
        QVERIFY(!other->windowFlags().testFlag(Qt::BypassGraphicsProxyWidget));
    }

    // A page that runs for months leaves freed memory touched; the window hands it back now
    // and then, so resident memory follows what the page holds.
    void freedMemoryGoesBackWhileThePageRuns()
    {
#if !defined(__GLIBC__)
        QSKIP("only glibc's allocator can be asked");
#endif
        if (vtltest::kSanitized)
            QSKIP("a sanitizer's allocator keeps freed memory aside");
        PlayerWindow::setHeapTrimIntervalMsForTests(50);
        PlayerWindow window(project(400, 300), nullptr, false);
        PlayerWindow::setHeapTrimIntervalMsForTests(5 * 60 * 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const double before = vtltest::residentAnonymousMb();
        vtltest::TouchedFreedMemory freed(64);
        const double held = vtltest::residentAnonymousMb();
        QVERIFY2(held - before > 32, qPrintable(QStringLiteral("%1 -> %2 MB").arg(before).arg(held)));
        QTRY_VERIFY2_WITH_TIMEOUT(held - vtltest::residentAnonymousMb() > 40,
                                  qPrintable(QStringLiteral("%1 MB still resident").arg(held)), 20000);
    }

    // Each frame of the view paints through scratch pictures; made again and again, they must
    // not come from the heap, where every frame would leave their pages behind.
    // A change of the page repaints the view alone: the window and the view's own frame beneath
    // it are not painted again for it, in either theme, with the page filling the view or with
    // bands beside it; what the window holds there is what a paint of the whole window gives.
    void aFramePaintsNothingBeneathTheView_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("viewSize");
        QTest::newRow("light, the page fills the view") << false << QSize(600, 400);
        QTest::newRow("dark, the page fills the view") << true << QSize(600, 400);
        QTest::newRow("light, bands beside") << false << QSize(700, 400);
        QTest::newRow("dark, bands above and below, at 0.37") << true << QSize(444, 400);
    }
    void aFramePaintsNothingBeneathTheView()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, viewSize);
        SableQt::ThemeManager::instance()->setTheme(dark ? SableQt::Theme::Dark : SableQt::Theme::Light);
        const auto lightAgain = qScopeGuard([] { SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light); });
        PlayerWindow window(project(1200, 800), nullptr, false);
        auto *swatch = new Swatch(window.surface(), QColor(200, 60, 40));
        swatch->setGeometry(300, 200, 333, 211);
        swatch->show();
        QGraphicsView *view = showAtViewSize(window, viewSize);
        QVERIFY(view);
        QTRY_VERIFY(swatch->paints > 0);
        QTest::qWait(80);
        struct Paints : QObject
        {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                count += event->type() == QEvent::Paint;
                return false;
            }
        } windowPaints, viewPaints, portPaints;
        window.installEventFilter(&windowPaints);
        view->installEventFilter(&viewPaints);
        view->viewport()->installEventFilter(&portPaints);
        for (int i = 0; i < 3; ++i) {
            swatch->colour = QColor::fromHsv(60 * i, 180, 200);
            swatch->update();
            const int before = portPaints.count;
            QTRY_VERIFY(portPaints.count > before);
            QTest::qWait(60);
        }
        QCOMPARE(windowPaints.count, 0);
        QCOMPARE(viewPaints.count, 0);

        const QRect area(view->mapTo(&window, QPoint(0, 0)), view->size());
        const QImage held = window.screen()
                                ->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        const QImage whole = window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(held.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differing += held.pixel(x, y) != whole.pixel(x, y);
        QCOMPARE(differing, 0);
        QCOMPARE(held.pixelColor(view->mapFromScene(QPointF(466, 305))).rgb(), swatch->colour.rgb());
        // The bands beside the page show the window's own colour, as the window painted them.
        if (view->mapFromScene(QPointF(0, 0)) != QPoint(0, 0))
            QCOMPARE(held.pixelColor(1, 1).rgb(), window.windowBackgroundColor().rgb());
    }

    void framePicturesStayOutOfTheHeap()
    {
#if !defined(__GLIBC__)
        QSKIP("only glibc's allocator can be asked");
#endif
        if (vtltest::kSanitized)
            QSKIP("a sanitizer's allocator has rules of its own");
        PlayerWindow window(project(400, 300), nullptr, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(vtltest::largeBlockMadeAgainIsMappedApart());
    }
};

QTEST_MAIN(TestPlayerWindow)
#include "tst_playerwindow.moc"
