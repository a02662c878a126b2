/*
 * Checks the kit's scroll bars from the inside out: handle geometry and signals of a lone
 * ScrollBar first, then the animated SmoothScrollBar, the wheel engine, and finally whole scroll
 * areas that tie a kit bar to a native one. Tests on lone bars set size, range and page step
 * before reading pixel positions, because all three feed the geometry. Area tests show the widget
 * and wait for exposure, since ranges and bar positions depend on a finished layout. Mouse, wheel
 * and enter events are synthesized, and the expected numbers are worked out by hand from the sizes
 * set in each test.
 */
#include "kit/common/thememanager.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/scroll/scrollbar.h"
#include "kit/kittest.h"

#include <QLabel>
#include <QListWidget>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace SableQt;

namespace {

// Sends a wheel event; returns whether it ended accepted.
bool wheel(QWidget *target, int angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool horizontal = false)
{
    const QPointF pos(10, 10);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), horizontal ? QPoint(angle, 0) : QPoint(0, angle),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    // Qt events start out accepted, so the flag is cleared first; a true result then means that a
    // handler really took the event.
    event.setAccepted(false);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// Returns a widget without a parent; both callers pass it straight to setWidget(). The minimum
// height is what forces a vertical scroll range in a small area.
QWidget *tallContent(int height)
{
    auto *content = new QWidget;
    content->setMinimumSize(100, height);
    return content;
}

} // namespace

class TestScrollBars : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Qt Test runs this before each test function. The theme manager is shared by the whole
    // process, so the reset stops one test's theme from leaking into the next.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void handleGeometry()
    {
        ScrollBar bar(Qt::Vertical);
        bar.resize(12, 300);
        bar.setRange(0, 1000);
        bar.setPageStep(100);
        // The groove is 300 - 2 x 14 = 272 px, and the proportional length 100 x 272 / (1000 +
        // 100) is only about 24, so the minimum of 30 applies. That leaves 272 - 30 = 242 px of
        // slide.
        QCOMPARE(bar.handleLength(), 30);
        QCOMPARE(bar.slideLength(), 242);
        bar.setValue(500);
        // Half the range is half the slide, 121 px, counted from the 14 px end zone. Across the
        // bar, the collapsed handle is 3 px thick and keeps 3 px from the right edge, so x is 6.
        QCOMPARE(bar.handle()->geometry(), QRect(12 - 3 - 3, 14 + 121, 3, 30));
        // Expanded (groove opacity 1): the handle moves to x = 3.
        bar.groove()->setOpacity(1);
        QCOMPARE(bar.handle()->geometry().left(), 12 - 6 - 3);

        ScrollBar wide(Qt::Horizontal);
        wide.resize(400, 12);
        wide.setRange(0, 100);
        wide.setPageStep(300);
        // 300 x 372 / 400 = 279.
        QCOMPARE(wide.handleLength(), 279);
        // Both axes share one formula: value 0 puts the handle at 14, right after the end zone,
        // and the thickness rule now applies to y.
        QCOMPARE(wide.handle()->geometry(), QRect(14, 12 - 3 - 3, 279, 3));
    }

    void visibilityRule()
    {
        QWidget parent;
        auto *bar = new ScrollBar(Qt::Vertical, &parent);
        parent.show();
        // The parent is already shown, so only the bar's own rule can hide it: the range is still
        // empty.
        QVERIFY(bar->isHidden());
        bar->setRange(0, 100);
        QVERIFY(!bar->isHidden());
        bar->setForceHidden(true);
        QVERIFY(bar->isHidden());
        QCOMPARE(bar->property("forceHidden").toBool(), true);
        // Lifting the force flag first matters: the bar must then hide again purely because
        // minimum equals maximum.
        bar->setForceHidden(false);
        bar->setRange(3, 3);
        QVERIFY(bar->isHidden());
    }

    void rangeClampingSignals()
    {
        ScrollBar bar;
        bar.setRange(0, 100);
        bar.setValue(80);
        // The spies are attached after the setup calls, so they count only what the later range
        // changes emit.
        QSignalSpy values(&bar, &ScrollBar::valueChanged);
        QSignalSpy ranges(&bar, &ScrollBar::rangeChanged);
        bar.setRange(0, 50);
        // Shrinking the range pulls the value from 80 to the new maximum, and this gives exactly
        // one signal of each kind.
        QCOMPARE(bar.value(), 50);
        QCOMPARE(ranges.count(), 1);
        QCOMPARE(values.count(), 1);
        QCOMPARE(values.first().first().toInt(), 50);
        bar.setRange(10, 5); // ignored
        QCOMPARE(bar.minimum(), 0);
        bar.setRange(0, 50); // unchanged: nothing
        QCOMPARE(ranges.count(), 1);
        // Unlike a reversed setRange(), a maximum below the minimum is honoured: it drags the
        // minimum down with it, and the value of 50 is clamped to the only number left, -5.
        bar.setMaximum(-5);
        QCOMPARE(bar.minimum(), -5);
        QCOMPARE(bar.maximum(), -5);
        QCOMPARE(bar.value(), -5);
        bar.setPageStep(0);
        QCOMPARE(bar.pageStep(), 1);
    }

    void pageStepsAtTheEnds()
    {
        ScrollBar bar(Qt::Vertical);
        bar.resize(12, 300);
        bar.setRange(0, 1000);
        bar.setPageStep(100);
        // Page step 100 and single step 1 are kept far apart so that the result shows which one an
        // end press uses: 500 goes to 400, not 499.
        bar.setSingleStep(1);
        bar.setValue(500);
        QSignalSpy pressed(&bar, &ScrollBar::sliderPressed);
        // y = 5 lies within the first 14 px, the end zone ahead of the groove; y = 295 further
        // down lies in the matching zone that starts at 286.
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, 5));
        QCOMPARE(bar.value(), 400);
        QCOMPARE(pressed.count(), 1);
        // Dragging on from an end follows the mouse like any drag: 121 px are 500 units.
        QTest::mouseMove(&bar, QPoint(6, 5 + 121));
        QCOMPARE(bar.value(), 900);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(6, 5 + 121));
        bar.setValue(500);
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, 295));
        QCOMPARE(bar.value(), 600);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(6, 295));
        // A press on the track before the handle jumps there: d = 64 - 14 = 50.
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, 64));
        // Integer division gives 50000 / 242 = 206. At value 600 the handle starts near y = 159,
        // so y = 64 is plain track.
        QCOMPARE(bar.value(), 50 * 1000 / 242);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(6, 64));
    }

    void dragKeepsUpWithTheMouse()
    {
        ScrollBar bar(Qt::Vertical);
        bar.resize(12, 300);
        bar.setRange(0, 100);
        bar.setPageStep(10);
        // Range 100 over a slide of 300 - 28 - 30 = 242 px: each pixel is less than one unit.
        const int slide = bar.slideLength();
        QCOMPARE(slide, 242);
        // Five pixels into the handle, which spans y = 14 to 43 at value 0, so the press grabs it
        // and does not jump.
        const QPoint start(6, 14 + 5);
        QSignalSpy moved(&bar, &ScrollBar::sliderMoved);
        QTest::mousePress(&bar, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 200; ++step) {
            QTest::mouseMove(&bar, start + QPoint(0, step));
            // The value is computed from the whole distance since the press. Adding up per-move
            // steps would truncate each one-pixel move to 0 units, and the handle would never
            // leave the top.
            QCOMPARE(bar.value(), step * 100 / slide);
        }
        QCOMPARE(bar.value(), 82);
        // Back up by one pixel: no drift, the value follows the total movement.
        QTest::mouseMove(&bar, start + QPoint(0, 199));
        QCOMPARE(bar.value(), 199 * 100 / slide);
        // Far past the end of the slide: the value stops at the maximum.
        QTest::mouseMove(&bar, start + QPoint(0, 1000));
        QCOMPARE(bar.value(), 100);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, start + QPoint(0, 1000));
        // sliderMoved must be emitted for nearly every mouse move, even when the value stays the
        // same: 200 one-pixel steps cover only the values 0 to 82.
        QVERIFY(moved.count() >= 200);
        QVERIFY(!bar.isSliderDown());
    }

    void smoothBarTargets()
    {
        SmoothScrollBar bar(Qt::Vertical);
        bar.resize(12, 300);
        bar.setRange(0, 1000);
        bar.resetValue(500);
        bar.scrollValue(-120);
        bar.scrollValue(-120);
        // No frame has run between the two calls, so the second builds on the pending target: 500
        // - 120 - 120 = 260.
        QCOMPARE(bar.target(), 260);
        QCOMPARE(bar.animation()->endValue().toInt(), 260);
        bar.animation()->setCurrentTime(100); // a frame moves the value
        const int shown = bar.value();
        QVERIFY(shown < 500 && shown > 260);
        // Each frame also resets the target to the value shown, so the next scroll starts from
        // where the bar is now and not from the old goal of 260.
        QCOMPARE(bar.target(), shown);
        bar.scrollValue(-120);
        QCOMPARE(bar.animation()->endValue().toInt(), shown - 120);
    }

    void smoothBarDurations_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("duration");
        // Below a distance of 50 the time shrinks with the distance: 30 x 500 / 70 gives 214 and 1
        // x 500 / 70 gives 7, both truncated. From 50 upwards the full 500 applies.
        QTest::newRow("short") << 30 << 214;
        QTest::newRow("at 50") << 50 << 500;
        QTest::newRow("long") << 400 << 500;
        QTest::newRow("one") << 1 << 7;
    }

    void smoothBarDurations()
    {
        QFETCH(int, distance);
        QFETCH(int, duration);
        SmoothScrollBar bar;
        bar.setRange(0, 1000);
        bar.setValueWithAnimation(distance);
        QCOMPARE(bar.animation()->duration(), duration);
        bar.setScrollAnimation(0);
        bar.setValueWithAnimation(0);
        QCOMPARE(bar.value(), 0); // no animation: set at once
    }

    void customSheet()
    {
        // Alpha is written as a fraction with three decimals: 114 / 255 = 0.447.
        QCOMPARE(scrollBarRgba(QColor(0, 0, 0, 114)), QStringLiteral("rgba(0, 0, 0, 0.447)"));
        ScrollBar bar;
        QCOMPARE(bar.property("lightArrowColor").toString(), QStringLiteral("rgba(0, 0, 0, 0.447)"));
        // The first colour is for the light theme and the second for the dark one; the light one
        // must also reach the arrow button inside the groove.
        bar.setArrowColor(Qt::red, Qt::blue);
        QCOMPARE(bar.property("darkArrowColor").toString(), QStringLiteral("rgba(0, 0, 255, 1.000)"));
        QCOMPARE(bar.groove()->upButton()->lightColor(), QColor(Qt::red));
    }

    void hoverExpandsAndDisplayMode()
    {
        ScrollBar bar;
        bar.resize(12, 200);
        bar.setRange(0, 10);
        bar.expand();
        QCOMPARE(bar.property("expanded").toBool(), true);
        bar.collapse();
        QCOMPARE(bar.property("expanded").toBool(), false);
        bar.setHandleDisplayMode(ScrollBarHandleDisplayMode::OnHover);
        QCOMPARE(bar.property("handleDisplayMode").toString(), QStringLiteral("OnHover"));
        // Fading runs on the event loop, so the test polls for the end value; the long limit only
        // matters on slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(bar.paintOpacity(), 0.0, 20000);
        // Sent directly to the bar, so the test does not depend on where the real pointer is.
        // Entering must both expand the bar and fade it back in.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(&bar, &enter);
        QTRY_COMPARE_WITH_TIMEOUT(bar.property("expanded").toBool(), true, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(bar.paintOpacity(), 1.0, 20000);
    }

    void boundBarFollowsTheNativeBar()
    {
        ScrollArea area;
        area.resize(200, 150);
        area.setWidget(tallContent(1000));
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        ScrollBar *bar = area.vScrollBar();
        QVERIFY(bar);
        QTRY_COMPARE(bar->maximum(), area.verticalScrollBar()->maximum());
        QCOMPARE(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The bar is 12 px wide and leaves 1 px free at the right, top and bottom: x = 200 - 12 -
        // 1, height = 150 - 2.
        QCOMPARE(bar->geometry(), QRect(200 - 13, 1, 12, 148));
        QVERIFY(bar->isVisible());
        QVERIFY(!area.hScrollBar()->isVisible()); // nothing to scroll sideways
        // The link works both ways: moving the native bar updates the kit bar, and the reverse
        // below.
        area.verticalScrollBar()->setValue(300);
        QCOMPARE(bar->value(), 300);
        bar->setValue(120);
        QCOMPARE(area.verticalScrollBar()->value(), 120);
        area.resize(260, 150);
        QTRY_COMPARE(bar->geometry().left(), 260 - 13);
        // The native bar's policy stays AlwaysOff whatever is asked for, otherwise two bars would
        // appear. The request is turned into the kit bar's force-hidden flag instead.
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        QCOMPARE(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!bar->isForceHidden());
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QVERIFY(bar->isForceHidden());
        // The property is looked up by this exact string at run time, so the compiler will not
        // notice a rename on either side.
        QCOMPARE(area.property("scrollDelagate").value<QObject *>(), area.scrollDelegate());
    }

    void smoothTickTables_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("ticks");
        // Each row lists the 24 steps for one notch of 120. They add up to between 177 and 192, so
        // a notch travels further than its raw angle; the modes differ mainly in how the movement
        // is spread.
        QTest::newRow("linear") << int(SmoothMode::Linear)
                                << QList<int>{0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14,
                                              15, 14, 13, 11, 10, 9, 8, 6, 5, 4, 3, 1};
        QTest::newRow("constant") << int(SmoothMode::Constant) << QList<int>(24, 8);
        QTest::newRow("quadratic") << int(SmoothMode::Quadratic)
                                   << QList<int>{0, 2, 3, 5, 6, 7, 8, 9, 10, 11, 11, 11,
                                                 11, 11, 11, 11, 10, 9, 8, 7, 6, 5, 3, 2};
        QTest::newRow("cosine") << int(SmoothMode::Cosine)
                                << QList<int>{0, 0, 1, 2, 4, 6, 8, 9, 11, 13, 14, 15,
                                              15, 15, 14, 13, 11, 9, 8, 6, 4, 2, 1, 0};
    }

    void smoothTickTables()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, ticks);
        QListWidget view;
        // The view is declared first so that it outlives the delegate built on it.
        SmoothScrollDelegate delegate(&view);
        SmoothScrollEngine *engine = delegate.engine(Qt::Vertical);
        engine->setSmoothMode(SmoothMode(mode));
        // Both directions must give the same table with the sign flipped. The second pass also
        // shows that a finished engine can be started again.
        for (int sign : {1, -1}) {
            QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120 * sign), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            engine->handleWheel(&event);
            QVERIFY(engine->isRunning());
            QList<int> seen;
            // Ticks are pulled by hand without running the event loop, which makes the sequence
            // exact; the 24th must leave the engine stopped.
            for (int i = 0; i < 24; ++i)
                seen << engine->tick() * sign;
            QCOMPARE(seen, ticks);
            QVERIFY(!engine->isRunning());
        }
    }

    void wheelRouting()
    {
        ScrollArea inner;
        inner.resize(150, 100);
        inner.setWidget(tallContent(600));
        inner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inner));
        QTRY_VERIFY(inner.vScrollBar()->maximum() > 0);

        // Wheel up at the top: left unaccepted, so Qt hands it on to the parents (an enclosing
        // kit scroll area then scrolls).
        QVERIFY(!wheel(inner.viewport(), 120));
        QCOMPARE(inner.verticalScrollBar()->value(), 0);

        // Wheel down: consumed and spread over the ticks.
        QVERIFY(wheel(inner.viewport(), -120));
        QTRY_VERIFY(inner.verticalScrollBar()->value() > 0);
        // The run has to finish here, because the checks below take an idle engine as proof that
        // no new run was started.
        QTRY_VERIFY(!inner.scrollDelegate()->engine(Qt::Vertical)->isRunning());

        // Ctrl+wheel is never consumed by the delegate (the area's own handling decides).
        const int before = inner.verticalScrollBar()->value();
        wheel(inner.viewport(), -120, Qt::ControlModifier);
        QVERIFY(!inner.scrollDelegate()->engine(Qt::Vertical)->isRunning());
        // A touchpad delta goes straight to the native bar, no ticks.
        wheel(inner.viewport(), -60);
        QVERIFY(!inner.scrollDelegate()->engine(Qt::Vertical)->isRunning());
        QVERIFY(inner.verticalScrollBar()->value() != before);
    }

    void singleDirectionArea()
    {
        SingleDirectionScrollArea area(Qt::Horizontal);
        area.resize(200, 100);
        auto *content = new QWidget;
        content->setMinimumSize(1000, 50);
        area.setWidget(content);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // The bar of the other axis is force-hidden from construction, not merely hidden for lack
        // of range.
        QVERIFY(area.vScrollBar()->isForceHidden());
        QVERIFY(!area.hScrollBar()->isForceHidden());
        QTRY_VERIFY(area.horizontalScrollBar()->maximum() > 0);
        // Starting at 400 leaves room on both sides, so the full delta shows up without clamping:
        // 400 - 120 = 280, read at once because no ticks are involved.
        area.horizontalScrollBar()->setValue(400);
        // The content fits vertically, so the delegate lets a vertical wheel reach the area,
        // which scrolls sideways by the raw delta.
        wheel(area.viewport(), 120);
        QCOMPARE(area.horizontalScrollBar()->value(), 280);
    }

    void transparentBackgroundReachesLaterWidget()
    {
        ScrollArea area;
        // Called while the area has no widget yet, so the setting must be remembered and applied
        // when setWidget() runs.
        area.enableTransparentBackground(true);
        auto *content = new QWidget;
        area.setWidget(content);
        QCOMPARE(content->property("transparent").toBool(), true);
        QVERIFY(!content->autoFillBackground());
        // A plain QWidget paints a style sheet background only with this attribute set.
        QVERIFY(content->testAttribute(Qt::WA_StyledBackground));
    }
};

// Supplies main() with a QApplication, which widgets need. The class is declared in a .cpp file,
// so the moc output has to be included after it.
QTEST_MAIN(TestScrollBars)
#include "tst_scrollbars.moc"
