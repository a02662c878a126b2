/*
 * Checks two families of animated page stacks: those that slide or fade the page itself, and those
 * that move pictures of both pages and swap the pages at the end. A test starts a switch, looks at
 * the state while the animation is still under way, moves the animation to a chosen time and looks
 * again, so most tests do not wait for real time. Signal spies must exist before the switch they
 * count, because start and change signals can arrive inside setCurrentIndex(). Current index,
 * pending index and running animation together describe a switch, and most checks compare these
 * three.
 */
#include "kit/components/stack/popupanistackedwidget.h"
#include "kit/components/stack/transitionstackedwidget.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QSequentialAnimationGroup>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

namespace {

// A shown 400 x 300 stack with three pages added with the window's offsets.
struct Fixture
{
    // The stack becomes the parent of the pages and deletes them; the list below only keeps plain
    // pointers for the checks.
    PopUpAniStackedWidget stack;
    QList<QWidget *> pages;

    // Tests that add a page of their own pass 1, so that their page gets index 1; the removal test
    // passes 4, so that pages remain on both sides of the pending one.
    explicit Fixture(int count = 3)
    {
        stack.resize(400, 300);
        for (int i = 0; i < count; ++i) {
            pages << new QLabel(QStringLiteral("page %1").arg(i));
            stack.addWidget(pages.last(), 0, 76);
        }
        stack.show();
    }

    // Setting the time to the full duration stops a running animation and emits its finished
    // signal inside the call, so the stack's end-of-switch work is done when this returns. The
    // pointer must not be used afterwards: currentAnimation() is null by then. If QVERIFY fails it
    // leaves only this helper, and the calling test runs on.
    void finishAnimation()
    {
        QPropertyAnimation *animation = stack.currentAnimation();
        QVERIFY(animation);
        animation->setCurrentTime(animation->duration());
    }
};

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. Each run builds its own stack, so no page, offset or animation carries over from one row to
// the next.
class TestStackedWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void switchesThatChangeNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("current") << 0;
        QTest::newRow("negative") << -1;
        // Three pages have the indexes 0 to 2, so 3 is the first value past the end.
        QTest::newRow("count") << 3;
        QTest::newRow("far beyond") << 99;
    }

    void switchesThatChangeNothing()
    {
        QFETCH(int, index);
        Fixture f;
        QSignalSpy started(&f.stack, &PopUpAniStackedWidget::aniStart);
        QSignalSpy changed(&f.stack, &QStackedWidget::currentChanged);
        f.stack.setCurrentIndex(index);
        // The pop-out form has to refuse the index as well. It would leave the current index alone
        // until its slide ended, so the start count and the null animation below are what reveal a
        // wrongly started switch.
        f.stack.setCurrentIndex(index, true, false);
        QCOMPARE(f.stack.currentIndex(), 0);
        QCOMPARE(started.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.stack.currentAnimation(), nullptr);
        // Being a child of the stack does not make the label a page: it was never added, so
        // indexOf() gives -1 for it. Its parent still deletes it.
        f.stack.setCurrentWidget(new QLabel(&f.stack)); // not a page
        QCOMPARE(started.count(), 0);
    }

    // Without animation the switch is complete on return, and neither signal is sent. Code that
    // waits for aniFinished after a switch would therefore wait for ever while animations are off.
    void disabledAnimationSwitchesAtOnce()
    {
        Fixture f;
        f.stack.setAnimationEnabled(false);
        QSignalSpy started(&f.stack, &PopUpAniStackedWidget::aniStart);
        QSignalSpy finished(&f.stack, &PopUpAniStackedWidget::aniFinished);
        f.stack.setCurrentIndex(2);
        QCOMPARE(f.stack.currentIndex(), 2);
        QCOMPARE(started.count(), 0);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(f.stack.currentAnimation(), nullptr);
    }

    void popInStartsFromThePageOffset_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("window pages") << QPoint(0, 76);
        QTest::newRow("from the right") << QPoint(40, 0);
        QTest::newRow("diagonal") << QPoint(-30, 20);
    }

    // A pop-in makes the new page current first and then slides it from its resting place plus the
    // offset back to the resting place. With the offset (-30, 20) it runs from (-30, 20) to (0,
    // 0).
    void popInStartsFromThePageOffset()
    {
        QFETCH(QPoint, offset);
        Fixture f(1);
        auto *page = new QLabel(QStringLiteral("new"));
        QCOMPARE(f.stack.addWidget(page, offset.x(), offset.y()), 1);
        QCOMPARE(f.stack.pageOffset(page), offset);
        QSignalSpy started(&f.stack, &PopUpAniStackedWidget::aniStart);
        QSignalSpy finished(&f.stack, &PopUpAniStackedWidget::aniFinished);
        f.stack.setCurrentIndex(1, false, true, 300, QEasingCurve::OutQuad);
        QCOMPARE(f.stack.currentIndex(), 1); // the new page is current at once
        QCOMPARE(started.count(), 1);
        QPropertyAnimation *animation = f.stack.currentAnimation();
        QCOMPARE(animation->targetObject(), page);
        // The page lay at (0, 0) in the stack.
        QCOMPARE(animation->startValue().toPoint(), offset);
        QCOMPARE(animation->endValue().toPoint(), QPoint(0, 0));
        QCOMPARE(animation->duration(), 300);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutQuad);
        animation->setCurrentTime(0);
        QCOMPARE(page->pos(), QPoint(0, 0) + offset);
        f.finishAnimation();
        QCOMPARE(page->pos(), QPoint(0, 0));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(f.stack.currentAnimation(), nullptr);
        // -1 means that no switch is waiting to be completed.
        QCOMPARE(f.stack.pendingIndex(), -1);
    }

    void pageAddedThePlainWayGetsTheDefaultOffset()
    {
        Fixture f(1);
        auto *page = new QLabel;
        // The cast reaches the base class's addWidget(), which takes no offsets and is not
        // virtual, so the stack gets no chance to record one at that moment. The page must still
        // slide in from (0, 76).
        static_cast<QStackedWidget &>(f.stack).addWidget(page);
        f.stack.setCurrentIndex(1);
        QCOMPARE(f.stack.currentAnimation()->startValue().toPoint(), QPoint(0, 76));
    }

    // A pop-out is the reverse order: the old page stays current and slides away while the target
    // is only remembered as pending and stays hidden. The index changes once, when the slide ends,
    // so currentChanged comes late compared with a pop-in.
    void popOutKeepsTheOldPageUntilItIsGone()
    {
        Fixture f;
        QSignalSpy changed(&f.stack, &QStackedWidget::currentChanged);
        f.stack.setCurrentIndex(1, true, false);
        QCOMPARE(f.stack.currentIndex(), 0);
        QCOMPARE(f.stack.pendingIndex(), 1);
        QVERIFY(f.pages.at(1)->isHidden());
        QPropertyAnimation *animation = f.stack.currentAnimation();
        QCOMPARE(animation->targetObject(), f.pages.at(0));
        QCOMPARE(animation->endValue().toPoint(), f.pages.at(0)->pos() + QPoint(0, 76));
        f.finishAnimation();
        QCOMPARE(f.stack.currentIndex(), 1);
        QCOMPARE(changed.count(), 1);
    }

    // A new switch must first complete the one under way. Here the pop-out to page 1 ends early
    // (first change, first aniFinished), then the pop-in to page 2 makes that page current at once
    // (second change, second aniStart). Dropping the pending switch instead would give one change
    // and lose the aniFinished that belongs to the first aniStart.
    void interruptionCompletesThePendingSwitch()
    {
        Fixture f;
        QSignalSpy changed(&f.stack, &QStackedWidget::currentChanged);
        QSignalSpy started(&f.stack, &PopUpAniStackedWidget::aniStart);
        QSignalSpy finished(&f.stack, &PopUpAniStackedWidget::aniFinished);
        f.stack.setCurrentIndex(1, true, false);
        f.stack.currentAnimation()->setCurrentTime(100); // half-way
        f.stack.setCurrentIndex(2);
        // Page 1 became current first, then page 2.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
        QCOMPARE(changed.at(1).at(0).toInt(), 2);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(started.count(), 2);
        // The interrupted slide ended where it was going.
        QCOMPARE(f.pages.at(0)->pos(), QPoint(0, 76));
        f.finishAnimation();
        QCOMPARE(finished.count(), 2);
    }

    void interruptedPopInLeavesNoPageHalfWay()
    {
        Fixture f;
        f.stack.setCurrentIndex(1);
        f.stack.currentAnimation()->setCurrentTime(50);
        // Proves that the page really is between its offset and its resting place; otherwise the
        // position check after the interruption would pass without testing anything.
        QVERIFY(f.pages.at(1)->y() > 0);
        f.stack.setCurrentIndex(2);
        QCOMPARE(f.pages.at(1)->pos(), QPoint(0, 0));
        QCOMPARE(f.stack.currentAnimation()->targetObject(), f.pages.at(2));
    }

    void removalShiftsOrCancelsThePendingSwitch_data()
    {
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("animating");
        // Page 0 slides out towards page 2.
        QTest::newRow("the sliding page") << 0 << -1 << false;
        // Removing page 1 moves the target from index 2 to 1, so the pending index must follow it
        // down. Removing the target itself clears the pending index but lets page 0 finish its
        // slide, while removing the sliding page ends both.
        QTest::newRow("a page before the pending one") << 1 << 1 << true;
        QTest::newRow("the pending page") << 2 << -1 << true;
    }

    void removalShiftsOrCancelsThePendingSwitch()
    {
        QFETCH(int, removed);
        QFETCH(int, pending);
        QFETCH(bool, animating);
        Fixture f(4);
        f.stack.setCurrentIndex(2, true, false);
        QCOMPARE(f.stack.pendingIndex(), 2);
        QWidget *page = f.pages.at(removed);
        f.stack.removeWidget(page);
        QCOMPARE(f.stack.pendingIndex(), pending);
        QCOMPARE(f.stack.currentAnimation() != nullptr, animating);
        QSignalSpy changed(&f.stack, &QStackedWidget::currentChanged);
        if (animating)
            f.finishAnimation();
        // Compares the widget, not the index: the target now sits at index 1 but is still the
        // fourth-page fixture's pages.at(2).
        if (pending >= 0)
            QCOMPARE(f.stack.currentWidget(), f.pages.at(2));
        // removeWidget() takes the page out of the stack without deleting it. A widget deleted by
        // hand leaves its parent's list of children, so it cannot be deleted a second time with
        // the stack.
        delete page;
    }

    // The direction decides which page carries the effect. Going from 0 to 1 the new page is
    // current at once and fades in; going from 1 to 0 the old page stays current until it has
    // faded out. In both cases the effect must be gone afterwards. This test waits for real time.
    void opacityStackFadesAndCleansUp()
    {
        OpacityAniStackedWidget stack;
        auto *first = new QLabel(QStringLiteral("a"));
        auto *second = new QLabel(QStringLiteral("b"));
        stack.addWidget(first);
        stack.addWidget(second);
        stack.show();
        stack.setCurrentIndex(1);
        QCOMPARE(stack.currentIndex(), 1); // forward: the new page fades in at once
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(second->graphicsEffect());
        QVERIFY(effect);
        QTRY_VERIFY(!second->graphicsEffect());
        QCOMPARE(stack.pendingIndex(), -1);

        stack.setCurrentIndex(0);
        QCOMPARE(stack.currentIndex(), 1); // backward: the old page fades out on top
        QVERIFY(second->graphicsEffect());
        // A request for the page that is still current must not cancel the fade under way, so
        // index 0 still arrives.
        stack.setCurrentIndex(1); // nothing: it is still current
        QTRY_COMPARE(stack.currentIndex(), 0);
        QVERIFY(!second->graphicsEffect());
    }

    // A widget holds one graphics effect, and setting another deletes the first. The stack must
    // therefore switch without a fade when the page already has an effect, leaving the same object
    // in place and nothing pending.
    void opacityStackLeavesAForeignEffectAlone()
    {
        OpacityAniStackedWidget stack;
        auto *first = new QLabel;
        auto *second = new QLabel;
        auto *effect = new QGraphicsOpacityEffect(second);
        second->setGraphicsEffect(effect);
        stack.addWidget(first);
        stack.addWidget(second);
        stack.setCurrentIndex(1);
        QCOMPARE(stack.currentIndex(), 1);
        QCOMPARE(second->graphicsEffect(), effect);
        QCOMPARE(stack.pendingIndex(), -1);
    }

    void transitionsDoNothingForBadOrCurrentIndexes()
    {
        DrillInTransitionStackedWidget stack;
        stack.addWidget(new QLabel(QStringLiteral("a")));
        stack.addWidget(new QLabel(QStringLiteral("b")));
        QSignalSpy started(&stack, &TransitionStackedWidget::aniStart);
        // With two pages these are below the range, the current page and the first index past the
        // end.
        for (int index : {-1, 0, 2})
            stack.setCurrentIndex(index);
        QCOMPARE(started.count(), 0);
        stack.setAnimationEnabled(false);
        stack.setCurrentIndex(1);
        QCOMPARE(stack.currentIndex(), 1);
        QCOMPARE(started.count(), 0);
    }

    // The zoom keeps the centre, so half of the growth goes to each side. Forward the old picture
    // grows to 400 x 1.04 = 416 and 300 x 1.04 = 312, which puts its corner at (-8, -6); the new
    // one starts at 376 x 282 from (12, 9). Durations of -1 and 0 both select 333 ms.
    void drillInZoomsBothPictures_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<bool>("isBack");
        QTest::addColumn<int>("expectedDuration");
        QTest::addColumn<QRect>("oldEnd");
        QTest::addColumn<QRect>("newStart");
        // 400 x 300: factors 1.04 / 0.94 forward, 0.96 / 1.06 back.
        QTest::newRow("forward, default") << -1 << false << 333 << QRect(-8, -6, 416, 312) << QRect(12, 9, 376, 282);
        QTest::newRow("forward, duration 0") << 0 << false << 333 << QRect(-8, -6, 416, 312)
                                             << QRect(12, 9, 376, 282);
        QTest::newRow("back, 500 ms") << 500 << true << 500 << QRect(8, 6, 384, 288) << QRect(-12, -9, 424, 318);
    }

    void drillInZoomsBothPictures()
    {
        QFETCH(int, duration);
        QFETCH(bool, isBack);
        QFETCH(int, expectedDuration);
        QFETCH(QRect, oldEnd);
        QFETCH(QRect, newStart);
        DrillInTransitionStackedWidget stack;
        stack.resize(400, 300);
        auto *first = new QLabel(QStringLiteral("a"));
        auto *second = new QLabel(QStringLiteral("b"));
        stack.addWidget(first);
        stack.addWidget(second);
        stack.show();
        QSignalSpy started(&stack, &TransitionStackedWidget::aniStart);
        QSignalSpy finished(&stack, &TransitionStackedWidget::aniFinished);
        stack.setCurrentIndex(1, duration, isBack);
        QCOMPARE(started.count(), 1);
        QCOMPARE(stack.currentIndex(), 0); // pictures move; the page changes at the end
        QVERIFY(first->isHidden());
        QVERIFY(stack.oldSnapshot()->isVisible());
        QParallelAnimationGroup *group = stack.animationGroup();
        // The order within the group matters to the checks below: entry 0 is the old picture's
        // geometry and entry 2 the new picture's.
        QCOMPARE(group->animationCount(), 4);
        auto *oldGeometry = qobject_cast<QPropertyAnimation *>(group->animationAt(0));
        // The old picture takes 100 ms in every row; the requested duration applies to the new
        // picture only.
        QCOMPARE(oldGeometry->duration(), 100);
        QCOMPARE(oldGeometry->endValue().toRect(), oldEnd);
        auto *newGeometry = qobject_cast<QPropertyAnimation *>(group->animationAt(2));
        QCOMPARE(newGeometry->duration(), expectedDuration);
        QCOMPARE(newGeometry->startValue().toRect(), newStart);
        QCOMPARE(newGeometry->endValue().toRect(), QRect(0, 0, 400, 300));
        group->setCurrentTime(group->duration());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(stack.currentIndex(), 1);
        QVERIFY(second->isVisible());
        QCOMPARE(second->geometry(), QRect(0, 0, 400, 300));
        QVERIFY(stack.newSnapshot()->isHidden());
        // The group object outlives the transition and is emptied, so the pointer taken above is
        // still valid here.
        QCOMPARE(group->animationCount(), 0);
    }

    void entranceRisesAfterAPause_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("expected");
        QTest::newRow("duration 0") << 0 << 300;
        QTest::newRow("given") << 420 << 420;
    }

    // The new page's part is a sequence: a pause of 150 ms, then the rise, so a duration of 0
    // gives 150 + 300 = 450 ms. The page is hidden during the pause, since it would otherwise be
    // seen before it starts to move.
    void entranceRisesAfterAPause()
    {
        QFETCH(int, duration);
        QFETCH(int, expected);
        EntranceTransitionStackedWidget stack;
        stack.resize(400, 300);
        auto *first = new QLabel(QStringLiteral("a"));
        auto *second = new QLabel(QStringLiteral("b"));
        stack.addWidget(first);
        stack.addWidget(second);
        stack.show();
        stack.setCurrentIndex(1, duration);
        QParallelAnimationGroup *group = stack.animationGroup();
        auto *sequence = qobject_cast<QSequentialAnimationGroup *>(group->animationAt(1));
        QVERIFY(sequence);
        QCOMPARE(sequence->duration(), 150 + expected);
        QVERIFY(second->isHidden());
        // Exactly at 150 ms the rise begins, with the page shown 140 pixels below its resting
        // place.
        group->setCurrentTime(150);
        QVERIFY(second->isVisible()); // shown when the pause ends
        QCOMPARE(second->pos(), QPoint(0, 140));
        group->setCurrentTime(group->duration());
        QCOMPARE(stack.currentWidget(), second);
        QCOMPARE(second->pos(), QPoint(0, 0));
    }

    void newTransitionFinishesTheRunningOne()
    {
        EntranceTransitionStackedWidget stack;
        stack.resize(400, 300);
        for (int i = 0; i < 3; ++i)
            stack.addWidget(new QLabel(QString::number(i)));
        stack.show();
        QSignalSpy changed(&stack, &QStackedWidget::currentChanged);
        QSignalSpy finished(&stack, &TransitionStackedWidget::aniFinished);
        stack.setCurrentIndex(1);
        // 200 ms lies past the 150 ms pause, so page 1 is already rising but is not yet current.
        stack.animationGroup()->setCurrentTime(200);
        // This call must first finish the running transition: page 1 lands at (0, 0) and becomes
        // current, with one change and one aniFinished. Only then does the move to page 2 start,
        // and it changes the index at its own end.
        stack.setCurrentIndex(2, -1, true);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stack.currentIndex(), 1);
        QCOMPARE(stack.widget(1)->pos(), QPoint(0, 0)); // not left half-way up
        stack.animationGroup()->setCurrentTime(stack.animationGroup()->duration());
        QCOMPARE(stack.currentIndex(), 2);
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestStackedWidget)
#include "tst_stackedwidget.moc"
