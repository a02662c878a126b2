/*
 * Checks how three layouts place their children: FlowLayout wraps items into rows,
 * AdaptiveFlowLayout fits equal columns to the width, and ExpandLayout stacks widgets and grows
 * the parent with them. Most tests call setGeometry or heightForWidth directly on a layout and
 * compare exact pixels, so results do not depend on the window system sizing the host. Alignment,
 * spacing and limits are set before setGeometry, since that call does the placing. With animation
 * on, placement happens later, and those tests wait with the QTRY macros or qWait.
 */
#include "kit/components/layout/expandlayout.h"
#include "kit/components/layout/flowlayout.h"
#include "kit/kittest.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace SableQt;

namespace {

// Creates a child of exactly w x h. A plain QWidget has no size hint, so the fixed size is what
// gives its layout item a definite size. The parent owns the box.
QWidget *box(QWidget *parent, int w, int h)
{
    auto *widget = new QWidget(parent);
    widget->setFixedSize(w, h);
    return widget;
}

} // namespace

// Each test function, and each data row, builds its own host and layout, so there is no shared
// state to reset and no init slot.
class TestLayouts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void flowWrapsAtTheRightEdge_data();
    void flowWrapsAtTheRightEdge();
    void flowRowAlwaysHoldsOneItem();
    void flowPlacesRowsWithMarginsAndSpacing();
    void flowVerticalAlignment_data();
    void flowVerticalAlignment();
    void flowReducesAlignment_data();
    void flowReducesAlignment();
    void flowTightSkipsHiddenWidgets();
    void flowOutOfRangeAndNullItems();
    void flowAnimationDefersAndRetargets();
    void flowAnimationSettings();
    void flowTakeAtDropsAnimation();
    void flowSurvivesDeletedAnimatedWidget();
    void adaptiveColumns_data();
    void adaptiveColumns();
    void adaptiveSetters();
    void expandStacksAndGrowsParent();
    void expandIgnoresDuplicatesAndHidden();
    void expandTakeAtStopsWatching();
};

void TestLayouts::flowWrapsAtTheRightEdge_data()
{
    // Heights follow from rows of 30 with a spacing of 10: one row is 30, two are 30 + 10 + 30 =
    // 70, three are 110. In the last row not even one item fits, yet each still gets a row of its
    // own.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // right() is left + width - 1, so a row of content width c needs a width of c + 1:
    // three items (320) need 321, two (210) need 211.
    QTest::newRow("all in one row") << 321 << 30;
    QTest::newRow("one pixel short of three") << 320 << 70;
    QTest::newRow("two fit") << 211 << 70;
    QTest::newRow("two need right() = 209") << 210 << 110;
    QTest::newRow("narrower than one item") << 50 << 110;
}

void TestLayouts::flowWrapsAtTheRightEdge()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QWidget host;
    auto *layout = new FlowLayout(&host);
    // Zero margins keep the style's default margins out of the expected numbers.
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        layout->addWidget(box(&host, 100, 30));
    QCOMPARE(layout->heightForWidth(width), height);
}

// An item wider than the layout goes alone on its row and sticks out; it is neither shrunk nor
// allowed to cause an empty row. The rows start at 0, 30 and 60, so the height is 60 + 20 = 80.
void TestLayouts::flowRowAlwaysHoldsOneItem()
{
    QWidget host;
    auto *layout = new FlowLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *wide = box(&host, 500, 20);
    QWidget *small = box(&host, 50, 20);
    layout->addWidget(small);
    layout->addWidget(wide);
    layout->addWidget(box(&host, 50, 20));
    layout->setGeometry(QRect(0, 0, 200, 100));
    QCOMPARE(small->geometry(), QRect(0, 0, 50, 20));
    QCOMPARE(wide->geometry(), QRect(0, 30, 500, 20));
    QCOMPARE(layout->heightForWidth(200), 80);
}

void TestLayouts::flowPlacesRowsWithMarginsAndSpacing()
{
    QWidget host;
    // The arguments are the margin for all four sides, the horizontal spacing, the vertical
    // spacing and the parent.
    auto *layout = new FlowLayout(7, 4, 6, &host);
    QCOMPARE(layout->contentsMargins(), QMargins(7, 7, 7, 7));
    QCOMPARE(layout->horizontalSpacing(), 4);
    QCOMPARE(layout->verticalSpacing(), 6);
    QList<QWidget *> boxes;
    for (int i = 0; i < 4; ++i) {
        boxes << box(&host, 60, 20);
        layout->addWidget(boxes.last());
    }
    // 7 + 60 + 4 + 60 + 4 + 60 = 195 fits exactly in right() - 7 of a 203 wide rectangle.
    layout->setGeometry(QRect(0, 0, 203, 200));
    // The third box starts at 7 + 2 x (60 + 4) = 135. The fourth no longer fits and starts the
    // next row at 7 + 20 + 6 = 33.
    QCOMPARE(boxes[2]->pos(), QPoint(135, 7));
    QCOMPARE(boxes[3]->pos(), QPoint(7, 33));
    QCOMPARE(layout->heightForWidth(203), 7 + 20 + 6 + 20 + 7);
    // The minimum is one item plus the margins on both sides, because the layout can always wrap
    // down to a single column.
    QCOMPARE(layout->minimumSize(), QSize(60 + 14, 20 + 14));
    QCOMPARE(layout->sizeHint(), layout->minimumSize());
    QCOMPARE(layout->expandingDirections(), Qt::Orientations());
    QVERIFY(layout->hasHeightForWidth());
}

// The row is 40 high because of its taller box, so the 20 high box has 20 pixels to spare: none
// above it for top, 10 for centre, 20 for bottom. An ownAlignment of 0 means the item has none of
// its own.
void TestLayouts::flowVerticalAlignment_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("ownAlignment");
    QTest::addColumn<int>("top");
    QTest::newRow("top") << int(Qt::AlignTop) << 0 << 0;
    QTest::newRow("centre") << int(Qt::AlignVCenter) << 0 << 10;
    QTest::newRow("bottom") << int(Qt::AlignBottom) << 0 << 20;
    QTest::newRow("item's own wins") << int(Qt::AlignTop) << int(Qt::AlignBottom) << 20;
}

void TestLayouts::flowVerticalAlignment()
{
    QFETCH(int, alignment);
    QFETCH(int, ownAlignment);
    QFETCH(int, top);
    QWidget host;
    auto *layout = new FlowLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *low = box(&host, 30, 20);
    layout->addWidget(low);
    layout->addWidget(box(&host, 30, 40));
    // QLayout looks the widget up among its items, so this works only after addWidget.
    if (ownAlignment)
        layout->setAlignment(low, Qt::Alignment(ownAlignment));
    layout->setVerticalAlignment(Qt::Alignment(alignment));
    layout->setGeometry(QRect(0, 0, 300, 100));
    QCOMPARE(low->y(), top);
}

// Only one vertical flag is kept. Bottom goes before centre, a value without a vertical part
// becomes top, and AlignCenter loses its horizontal half.
void TestLayouts::flowReducesAlignment_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("stored");
    QTest::newRow("bottom and centre") << int(Qt::AlignBottom | Qt::AlignVCenter) << int(Qt::AlignBottom);
    QTest::newRow("left alone") << int(Qt::AlignLeft) << int(Qt::AlignTop);
    QTest::newRow("centre") << int(Qt::AlignCenter) << int(Qt::AlignVCenter);
}

void TestLayouts::flowReducesAlignment()
{
    QFETCH(int, given);
    QFETCH(int, stored);
    FlowLayout layout;
    layout.setVerticalAlignment(Qt::Alignment(given));
    QCOMPARE(int(layout.verticalAlignment()), stored);
}

void TestLayouts::flowTightSkipsHiddenWidgets()
{
    QWidget host;
    auto *layout = new FlowLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *a = box(&host, 50, 20);
    QWidget *hidden = box(&host, 50, 20);
    QWidget *c = box(&host, 50, 20);
    layout->addWidget(a);
    layout->addWidget(hidden);
    layout->addWidget(c);
    host.show();
    // Hiding the widget explicitly makes its layout item empty while it stays in the layout.
    hidden->hide();
    layout->setGeometry(QRect(0, 0, 400, 100));
    // The hidden widget's empty item still takes its spacing.
    QCOMPARE(c->x(), 70);
    // The rectangle is the same as before, so the move comes from tight mode alone: 50 + 10 + 10 =
    // 70 drops to 50 + 10 = 60.
    layout->setTight(true);
    layout->setGeometry(QRect(0, 0, 400, 100));
    QCOMPARE(c->x(), 60);
}

// Bad input leaves the layout unchanged. takeAt must return null past the end, because the usual
// clearing loop calls it until it does.
void TestLayouts::flowOutOfRangeAndNullItems()
{
    FlowLayout layout;
    layout.addItem(nullptr);
    QCOMPARE(layout.count(), 0);
    QCOMPARE(layout.itemAt(0), nullptr);
    QCOMPARE(layout.itemAt(-1), nullptr);
    QCOMPARE(layout.takeAt(3), nullptr);
}

void TestLayouts::flowAnimationDefersAndRetargets()
{
    QWidget host;
    host.resize(400, 200);
    auto *layout = new FlowLayout(&host, true);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *a = box(&host, 100, 30);
    QWidget *b = box(&host, 100, 30);
    layout->addWidget(a);
    layout->addWidget(b);
    // With animation on, each added widget gets its own animation, whose end value is the target
    // geometry.
    QPropertyAnimation *animation = layout->animationOf(b);
    QVERIFY(animation);
    QCOMPARE(animation->duration(), 300);
    layout->setGeometry(QRect(0, 0, 400, 200));
    // Nothing moves before the quiet period ends.
    QCOMPARE(animation->endValue().toRect(), QRect(0, 0, 100, 30));
    // First the target changes, once the quiet period is over, and only then does the widget glide
    // there. The new x is 100 + 10 = 110.
    QTRY_COMPARE(animation->endValue().toRect(), QRect(110, 0, 100, 30));
    QTRY_COMPARE(b->geometry(), QRect(110, 0, 100, 30));
    // A narrower geometry moves b to the second row.
    layout->setGeometry(QRect(0, 0, 150, 200));
    // Two boxes need 210 pixels, so at 150 the second one wraps to y = 30 + 10 = 40. The existing
    // animation is given this new target.
    QTRY_COMPARE(b->geometry(), QRect(0, 40, 100, 30));
}

void TestLayouts::flowAnimationSettings()
{
    QWidget host;
    auto *layout = new FlowLayout(&host);
    QWidget *a = box(&host, 10, 10);
    layout->addWidget(a);
    QCOMPARE(layout->animationOf(a), nullptr);
    // Switching animation on also creates animations for widgets that were added earlier.
    layout->setAnimationEnabled(true);
    QVERIFY(layout->animationOf(a));
    // A negative duration becomes 0. The new settings also reach animations that already exist,
    // not just later ones.
    layout->setAnimation(-5, QEasingCurve::OutQuad);
    QCOMPARE(layout->animationDuration(), 0);
    QCOMPARE(layout->animationOf(a)->duration(), 0);
    QCOMPARE(layout->animationOf(a)->easingCurve().type(), QEasingCurve::OutQuad);
    layout->setAnimation(120);
    QCOMPARE(layout->animationOf(a)->duration(), 120);
    // Disabling keeps the animations and places at once again.
    layout->setAnimationEnabled(false);
    QVERIFY(layout->animationOf(a));
    layout->setGeometry(QRect(5, 5, 100, 100));
    // The position is checked with no waiting, which a deferred placement would fail. The
    // rectangle starts at 5, and the margins are added because this test keeps the defaults.
    QCOMPARE(a->pos(), QPoint(5 + layout->contentsMargins().left(), 5 + layout->contentsMargins().top()));
}

void TestLayouts::flowTakeAtDropsAnimation()
{
    QWidget host;
    auto *layout = new FlowLayout(&host, true);
    QWidget *a = box(&host, 10, 10);
    layout->addWidget(a);
    // QPointer turns null when the animation is destroyed, so the test can watch for that without
    // owning it.
    QPointer<QPropertyAnimation> animation = layout->animationOf(a);
    QVERIFY(animation);
    QLayoutItem *item = layout->takeAt(0);
    QCOMPARE(item->widget(), a);
    // The caller owns an item returned by takeAt. Deleting it does not delete the widget, which
    // still belongs to host.
    delete item;
    QCOMPARE(layout->animationOf(a), nullptr);
    // The layout forgets the animation at once, but its deletion may wait for the event loop, so
    // this check polls.
    QTRY_VERIFY(animation.isNull());
}

void TestLayouts::flowSurvivesDeletedAnimatedWidget()
{
    QWidget host;
    host.resize(300, 100);
    auto *layout = new FlowLayout(&host, true);
    QWidget *a = box(&host, 10, 10);
    layout->addWidget(a);
    layout->addWidget(box(&host, 10, 10));
    host.show();
    delete a; // the layout drops the item; the animation must go with it
    layout->setGeometry(QRect(0, 0, 300, 100));
    // Keeps the event loop running after the new geometry, so that timers and animations can act
    // on what is left in the layout.
    QTest::qWait(150);
    QCOMPARE(layout->count(), 1);
}

// As many columns of at least 200 as fit, with gaps of 10, share the width: 620 holds 3 x 200 + 20
// exactly, while 619 falls back to two of (619 - 10) / 2 = 304, rounded down. A maximum narrows
// the items but adds no columns, so the fourth stays on the second row. Below 200 a single column
// takes the full width, and the fourth item is at 3 x 40 = 120.
void TestLayouts::adaptiveColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("itemWidth");
    QTest::addColumn<int>("secondX");
    QTest::addColumn<int>("fourthY");
    QTest::newRow("650: three of 210") << 650 << -1 << 210 << 220 << 40;
    QTest::newRow("620: three of 200") << 620 << -1 << 200 << 210 << 40;
    QTest::newRow("619: two of 304") << 619 << -1 << 304 << 314 << 40;
    QTest::newRow("maximum 150") << 650 << 150 << 150 << 160 << 40;
    QTest::newRow("maximum above column") << 650 << 400 << 210 << 220 << 40;
    QTest::newRow("narrow: one column") << 100 << -1 << 100 << 0 << 120;
}

void TestLayouts::adaptiveColumns()
{
    QFETCH(int, width);
    QFETCH(int, maximum);
    QFETCH(int, itemWidth);
    QFETCH(int, secondX);
    QFETCH(int, fourthY);
    QWidget host;
    auto *layout = new AdaptiveFlowLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setWidgetMaximumWidth(maximum);
    QList<QWidget *> items;
    for (int i = 0; i < 4; ++i) {
        auto *w = new QWidget(&host);
        // Only the height is fixed from below; the width is left free for the layout to set.
        w->setMinimumHeight(30);
        items << w;
        layout->addWidget(w);
    }
    layout->setGeometry(QRect(0, 0, width, 400));
    QCOMPARE(items[0]->width(), itemWidth);
    QCOMPARE(items[1]->x(), secondX);
    QCOMPARE(items[3]->y(), fourthY);
}

void TestLayouts::adaptiveSetters()
{
    AdaptiveFlowLayout layout;
    QCOMPARE(layout.widgetMinimumWidth(), 200);
    QCOMPARE(layout.widgetMaximumWidth(), -1);
    // A minimum below 1 is raised to 1, so a column always has some width.
    layout.setWidgetMinimumWidth(0);
    QCOMPARE(layout.widgetMinimumWidth(), 1);
    // A maximum of 0 means no limit, stored as -1, and clearing it gives the same value.
    layout.setWidgetMaximumWidth(0);
    QCOMPARE(layout.widgetMaximumWidth(), -1);
    layout.setWidgetMaximumWidth(90);
    QCOMPARE(layout.widgetMaximumWidth(), 90);
    layout.clearWidgetMaximumWidth();
    QCOMPARE(layout.widgetMaximumWidth(), -1);
}

void TestLayouts::expandStacksAndGrowsParent()
{
    QWidget host;
    host.resize(300, 400);
    auto *layout = new ExpandLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // ExpandLayout takes the height from the widget's current size, here set by resize, since a
    // plain QWidget has no size hint. The total is 50 + 2 + 70 = 122.
    auto *a = new QWidget;
    a->resize(10, 50);
    auto *b = new QWidget;
    b->resize(10, 70);
    layout->addWidget(a);
    layout->addWidget(b);
    QCOMPARE(layout->heightForWidth(300), 122);
    QCOMPARE(layout->expandingDirections(), Qt::Vertical);
    // The host must be visible, because Qt holds back the resize events of hidden widgets until
    // they are shown.
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    layout->setGeometry(QRect(0, 0, 300, 400));
    // Widths are stretched to the full 300 while heights are kept, so the second widget starts at
    // 50 + 2 = 52.
    QCOMPARE(b->geometry(), QRect(0, 52, 300, 70));
    const int before = host.height();
    b->resize(b->width(), 100);
    // The parent grows by the difference in height, 100 - 70 = 30, and has done so by the time
    // resize returns.
    QCOMPARE(host.height(), before + 30);
    // A pure width change leaves the parent alone.
    b->resize(b->width() + 20, 100);
    QCOMPARE(host.height(), before + 30);
}

void TestLayouts::expandIgnoresDuplicatesAndHidden()
{
    QWidget host;
    auto *layout = new ExpandLayout(&host);
    layout->setContentsMargins(1, 2, 3, 4);
    layout->setSpacing(5);
    auto *a = new QWidget;
    a->resize(10, 20);
    layout->addWidget(a);
    // The second add of the same widget and the null widget are both ignored, so the count stays
    // at 1.
    layout->addWidget(a);
    layout->addWidget(nullptr);
    QCOMPARE(layout->count(), 1);
    auto *hidden = new QWidget;
    hidden->resize(10, 40);
    layout->addWidget(hidden);
    host.show();
    hidden->hide();
    // The hidden widget adds neither its height of 40 nor the spacing of 5; if it were counted,
    // the result would be 71 and not 26.
    QCOMPARE(layout->heightForWidth(100), 2 + 20 + 4);
}

void TestLayouts::expandTakeAtStopsWatching()
{
    QWidget host;
    host.resize(100, 100);
    auto *layout = new ExpandLayout(&host);
    auto *a = new QWidget;
    a->resize(10, 20);
    layout->addWidget(a);
    host.show();
    // The item is deleted but the widget lives on and is resized below. If the layout still
    // watched it, the change from 20 to 60 would make the host 40 pixels taller.
    delete layout->takeAt(0);
    QCOMPARE(layout->takeAt(0), nullptr);
    a->resize(10, 60);
    QCOMPARE(host.height(), 100);
}

// Provides main for this separate test program; the include below supplies the meta-object code
// for TestLayouts.
QTEST_MAIN(TestLayouts)
#include "tst_layouts.moc"
