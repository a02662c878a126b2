/*
 * Drives the navigation widgets through their public setters and simulated mouse input, then
 * compares sizes, positions, signal counts and painted pixels with fixed numbers. Most tree tests
 * start from the shared fixture, which builds a collapsed item with two hidden children in a shown
 * window. Animations are not waited for: a test sets an animation's current time to its end and
 * reads the resulting geometry straight away. The expected numbers follow from 36-pixel rows, a
 * 40-pixel compacted width and the expand width set by the test.
 */
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/imagelabel.h"
#include "kit/components/navigation/navigationbar.h"
#include "kit/components/navigation/navigationitems.h"
#include "kit/components/navigation/navigationwidget.h"
#include "kit/kittest.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

namespace {

using kittest::grabOf;

// An expanded tree item with two children, shown in a host widget.
struct Tree
{
    QWidget host;
    NavigationTreeWidget *parent;
    NavigationTreeWidget *first;
    NavigationTreeWidget *second;

    explicit Tree(bool selectable = true)
    {
        parent = new NavigationTreeWidget(QIcon(), QStringLiteral("Plant"), selectable, &host);
        first = new NavigationTreeWidget(QIcon(), QStringLiteral("Line 1"), true);
        second = new NavigationTreeWidget(QIcon(), QStringLiteral("Line 2"), true);
        parent->insertChild(-1, first);
        parent->insertChild(-1, second);
        // An item starts compacted, so the width of 300 shows only once compacting is switched
        // off.
        for (NavigationTreeWidget *item : {parent, first, second}) {
            item->setExpandWidth(300);
            item->setCompacted(false);
        }
        host.resize(320, 200);
        host.show();
        // Clicks and grabs need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
    }
};

} // namespace

class TestNavigationWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Runs before every test function and data row, so a test that leaves the dark theme behind
    // does not affect the next one.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void baseItemSizesAndSelection()
    {
        NavigationWidget item(true);
        QCOMPARE(item.size(), QSize(40, 36));
        // Without an explicit expand width the item opens to 312. Setting another width while it
        // is open resizes it at once.
        item.setCompacted(false);
        QCOMPARE(item.size(), QSize(312, 36));
        item.setExpandWidth(200);
        QCOMPARE(item.size(), QSize(200, 36));
        // The bar is centred in the row: 10 above, 16 of bar and 10 below make 36.
        QCOMPARE(item.indicatorRect(), QRectF(0, 10, 3, 16));

        QSignalSpy selected(&item, &NavigationWidget::selectedChanged);
        item.setAboutSelected(true);
        item.setSelected(false); // unchanged, but ends the about-selected look
        QVERIFY(!item.isAboutSelected());
        QCOMPARE(selected.count(), 0);
        item.setSelected(true);
        QCOMPARE(selected.count(), 1);

        // An item built as not selectable ignores setSelected and keeps the plain arrow cursor.
        NavigationWidget fixed(false);
        fixed.setSelected(true);
        QVERIFY(!fixed.isSelected());
        QCOMPARE(fixed.cursor().shape(), Qt::ArrowCursor);
    }

    void toolButtonKeepsItsWidthAndClicksWhenNotSelectable()
    {
        // Braces are needed here: with round brackets the line would declare a function instead of
        // a button.
        NavigationToolButton button{QIcon()};
        // Unlike the base item, the button stays 40 wide when it is not compacted.
        button.setCompacted(false);
        QCOMPARE(button.size(), QSize(40, 36));
        QSignalSpy clicked(&button, &NavigationWidget::clicked);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 18));
        QCOMPARE(clicked.count(), 1);
        // A click needs press and release on the same button. The release at x 60 lies beyond the
        // 40-pixel width, so the count stays at 1.
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(20, 18));
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(60, 18)); // released outside
        QCOMPARE(clicked.count(), 1);
    }

    void expandedTreeStacksItsChildren()
    {
        Tree t;
        QCOMPARE(t.parent->height(), 36);
        QVERIFY(t.first->isHidden());
        t.parent->setExpanded(true);
        // The height is the row plus a 4-pixel gap and a row for each child: 36 + (4 + 36) + (4 +
        // 36) = 116. That also puts the children at y 40 and y 80.
        QCOMPARE(t.parent->sizeHint(), QSize(300, 116));
        QCOMPARE(t.parent->height(), 116);
        QCOMPARE(t.first->pos(), QPoint(0, 40));
        QCOMPARE(t.second->pos(), QPoint(0, 80));
        QVERIFY(t.first->isVisible());
        QCOMPARE(t.first->depth(), 1);
        // The bar of a child at depth 1 starts at x 28 instead of 0, so nesting shows as an indent
        // inside a row of full width.
        QCOMPARE(t.first->indicatorRect(), QRectF(28, 10, 3, 16));
        // Compacting the parent reaches its children too. It changes the widths only: the item
        // stays expanded and keeps its height of 116.
        t.parent->setCompacted(true);
        QCOMPARE(t.first->width(), 40);
        QCOMPARE(t.parent->size(), QSize(40, 116));
    }

    void childrenAreKeptOnceAndCanLeave()
    {
        Tree t;
        // Inserting a child a second time or inserting null leaves the list as it is.
        t.parent->insertChild(0, t.first); // already there
        t.parent->insertChild(0, nullptr);
        QCOMPARE(t.parent->treeChildren().size(), 2);
        // Removal clears both the tree link and the widget parent, so nothing else deletes the
        // child any more and the test has to do it.
        t.parent->removeChild(t.first);
        QCOMPARE(t.parent->treeChildren(), QList<NavigationTreeWidget *>{t.second});
        QCOMPARE(t.first->treeParent(), nullptr);
        QCOMPARE(t.first->parent(), nullptr);
        delete t.first;
        t.parent->setExpanded(true);
        // One child is left: 36 + 4 + 36 = 76.
        QCOMPARE(t.parent->height(), 76);
    }

    // The first four columns set up the item and choose where to click; the last two hold the
    // expected state and the expected number of clicked signals. Values are matched to columns by
    // position, so a new column must be added to every row.
    void rowAndChevronClicks_data()
    {
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("onArrow");
        QTest::addColumn<bool>("startExpanded");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("clicks");
        QTest::newRow("row of an unselected item expands") << true << false << false << false << true << 1;
        // Clicking the row of an unselected item may open it but does not close it, so the
        // children stay in view.
        QTest::newRow("row of an unselected item never collapses") << true << false << false << true << true << 1;
        QTest::newRow("row of the selected item toggles") << true << true << false << true << false << 1;
        QTest::newRow("chevron toggles silently") << true << true << true << false << true << 0;
        QTest::newRow("chevron of an unselected item") << true << false << true << true << false << 0;
        QTest::newRow("row of a plain item toggles") << false << false << false << true << false << 1;
    }

    void rowAndChevronClicks()
    {
        QFETCH(bool, selectable);
        QFETCH(bool, selected);
        QFETCH(bool, onArrow);
        QFETCH(bool, startExpanded);
        QFETCH(bool, expanded);
        QFETCH(int, clicks);
        Tree t(selectable);
        t.parent->setSelected(selected);
        t.parent->setExpanded(startExpanded);
        // The spy is created after the setup, so it counts only what the mouse click causes.
        QSignalSpy clicked(t.parent, &NavigationWidget::clicked);
        // With a width of 300 the chevron is hit at x 280, while x 60 is plain row. At y 18 the
        // click lands in the middle of the 36-pixel row, even when the expanded item is 116 high.
        const QPoint at = onArrow ? QPoint(t.parent->width() - 20, 18) : QPoint(60, 18);
        QTest::mouseClick(t.parent, Qt::LeftButton, {}, at);
        QCOMPARE(t.parent->isExpanded(), expanded);
        QCOMPARE(clicked.count(), clicks);
    }

    void compactedTreeOnlyClicks()
    {
        Tree t;
        t.parent->setCompacted(true);
        QSignalSpy clicked(t.parent, &NavigationWidget::clicked);
        // The same click on an open, unselected row would expand it; in the compacted strip it
        // only reports.
        QTest::mouseClick(t.parent, Qt::LeftButton, {}, QPoint(20, 18));
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!t.parent->isExpanded());
        // Below the row: nothing.
        t.parent->setCompacted(false);
        t.parent->setExpanded(true);
        // At y 38 the click falls into the gap between the row, which ends at 35, and the first
        // child at 40, so it reaches the parent itself. The count stays at 1 from the earlier
        // click.
        QTest::mouseClick(t.parent, Qt::LeftButton, {}, QPoint(60, 38));
        QCOMPARE(clicked.count(), 1);
    }

    void expandAnimationEndsAtTheSizeHint()
    {
        Tree t;
        // The second argument asks for an animated change, so the final height is not there until
        // the animation has run.
        t.parent->setExpanded(true, true);
        auto *ani = t.parent->findChild<QPropertyAnimation *>();
        QVERIFY(ani);
        const QList<QPropertyAnimation *> anis = t.parent->findChildren<QPropertyAnimation *>();
        // The search also finds animations inside the child items. Only running ones are moved on,
        // and reaching the full duration applies their end value at once.
        for (QPropertyAnimation *a : anis) {
            if (a->state() == QAbstractAnimation::Running)
                a->setCurrentTime(a->duration());
        }
        QCOMPARE(t.parent->height(), 116);
        QCOMPARE(t.parent->arrowAngle(), 180.0);
    }

    void hiddenSelectedChildShowsOnItsParent()
    {
        Tree t;
        t.first->setSelected(true);
        const QColor accent = themeColor();
        // Collapsed: the parent row carries the indicator bar at x 0..3.
        QImage image = grabOf(*t.parent);
        QCOMPARE(image.pixel(1, 18), accent.rgb());
        t.parent->setExpanded(true);
        image = grabOf(*t.parent);
        // With the child visible the parent gives up the bar. In the child's own picture x 29 lies
        // inside its bar, which covers 28 to 30.
        QVERIFY(image.pixel(1, 18) != accent.rgb());
        // The child draws it itself, one level in.
        QCOMPARE(grabOf(*t.first).pixel(29, 18), accent.rgb());
    }

    void chevronColourFollowsTheTheme()
    {
        Tree t;
        // The extreme grey levels of the chevron's square at (width - 20, 18).
        bool neutral = true;
        // Scans 12 by 12 pixels around the chevron, x 274 to 285 and y 12 to 23 at a width of 300.
        // Only red is measured, which is enough as long as the three channels are equal; the
        // neutral flag collects that condition over both calls.
        const auto range = [&t, &neutral] {
            const QImage image = grabOf(*t.parent);
            int low = 255;
            int high = 0;
            for (int y = 12; y < 24; ++y)
                for (int x = image.width() - 26; x < image.width() - 14; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    neutral = neutral && c.red() == c.green() && c.green() == c.blue();
                    low = qMin(low, c.red());
                    high = qMax(high, c.red());
                }
            return qMakePair(low, high);
        };
        // The plain background fixes the level the stroke blends with: white gives the darkest
        // pixel its meaning, black the brightest.
        t.host.setStyleSheet(QStringLiteral("background: rgb(255, 255, 255);"));
        const auto light = range();
        ThemeManager::instance()->setTheme(Theme::Dark);
        t.host.setStyleSheet(QStringLiteral("background: rgb(0, 0, 0);"));
        const auto dark = range();
        // The thin stroke covers its strongest pixel only partly; the white chevron on black
        // tells how much. The same coverage of #646464 on white gives the light theme's level
        // (black would be far darker).
        const double coverage = dark.second / 255.0;
        // Fails if hardly any chevron was painted. It also keeps the colours apart: black would
        // differ from #646464 by coverage times 100, so by more than 20 here, beyond the tolerance
        // of 15 below.
        QVERIFY2(coverage > 0.2, qPrintable(QString::number(dark.second)));
        // If the brightest pixel on black is 204, coverage is 0.8 and the expected level is 255 -
        // 0.8 * 155 = 131. A black chevron would give 51.
        const double expected = 255 - coverage * (255 - 0x64);
        QVERIFY2(qAbs(light.first - expected) <= 15,
                 qPrintable(QStringLiteral("%1 vs %2").arg(light.first).arg(expected)));
        QVERIFY(neutral); // a grey in both themes
    }

    void headerFoldsAwayInTheStrip()
    {
        NavigationItemHeader header(QStringLiteral("Devices"));
        QVERIFY(header.isHidden());
        QCOMPARE(header.size(), QSize(40, 0));
        header.setExpandWidth(300);
        header.setCompacted(false);
        // The heading is shown as soon as it starts to unfold, but on the way back it is hidden
        // only after the height has reached 0.
        QVERIFY(!header.isHidden());
        header.heightAnimation()->setCurrentTime(150);
        QCOMPARE(header.size(), QSize(300, 30));
        header.setCompacted(true);
        header.heightAnimation()->setCurrentTime(150);
        QCOMPARE(header.size(), QSize(40, 0));
        QVERIFY(header.isHidden());

        // Presses go through to what lies under the heading.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // A new event counts as accepted, so finding it not accepted afterwards shows that the
        // header ignored the press.
        QCoreApplication::sendEvent(&header, &press);
        QVERIFY(!press.isAccepted());
        QVERIFY(!header.isPressed());
    }

    void userCardGrowsItsAvatarWhenExpanded()
    {
        NavigationUserCard card;
        card.setTitle(QStringLiteral("Operator"));
        card.setSubtitle(QStringLiteral("Shift B"));
        QCOMPARE(card.name(), QStringLiteral("Operator"));
        QCOMPARE(card.size(), QSize(40, 36));
        card.setExpandWidth(300);
        card.setCompacted(false);
        // The card takes its new size at once; the avatar and the text opacity get there with the
        // animation group.
        QCOMPARE(card.size(), QSize(300, 80));
        card.animationGroup()->setCurrentTime(card.animationGroup()->duration());
        QCOMPARE(card.avatar()->radius(), 32);
        QCOMPARE(card.textOpacity(), 1.0);
        QCOMPARE(card.avatar()->pos(), QPoint(16, (80 - card.avatar()->height()) / 2));
        card.setCompacted(true);
        card.animationGroup()->setCurrentTime(card.animationGroup()->duration());
        QCOMPARE(card.size(), QSize(40, 36));
        QCOMPARE(card.avatar()->radius(), 12);
        // A radius of 12 makes a circle 24 across, centred in 40 by 36 with 8 left and right and 6
        // above and below.
        QCOMPARE(card.avatar()->pos(), QPoint(8, 6));
        card.setTitleFontSize(0); // becomes 1; nothing to break
    }

    void emptyNavigationBarChangesNothing()
    {
        NavigationBar bar;
        QSignalSpy changed(&bar, &NavigationBar::currentItemChanged);
        // No item has this key, so neither call changes the current key or emits anything.
        bar.setCurrentItem(QStringLiteral("home"));
        bar.setCurrentItem(QString());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(bar.currentRouteKey(), QString());
        QVERIFY(bar.isSelectedTextVisible());
        bar.setSelectedTextVisible(true); // unchanged: nothing
        bar.setSelectedTextVisible(false);
        QVERIFY(!bar.isSelectedTextVisible());
        QCOMPARE(bar.width(), 48);
    }
};

// Creates the application object and runs the slots. The moc include after it is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestNavigationWidgets)
#include "tst_navigationwidgets.moc"
