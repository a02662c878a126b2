/*
 * Drives a navigation interface in a shown window and checks how its panel changes mode, places
 * its items and moves the selection. The window's width, the panel's expand width, the menu button
 * and the collapsible flag together decide whether the panel is a strip, stands beside the content
 * or lies over it. Expanding and selecting run animations, and some state changes only when these
 * end, so the tests jump an animation to its end before they look at the result.
 */
#include "kit/common/thememanager.h"
#include "kit/components/navigation/navigationpanel.h"
#include "kit/kittest.h"

#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

using namespace SableQt;

namespace {

using kittest::solidIcon;

// A window holding a navigation interface beside a content area, like the main window.
struct Fixture
{
    // Owns nav and content as their parent, so the plain pointers below are valid for as long as
    // the fixture lives.
    QWidget window;
    NavigationInterface *nav;
    QWidget *content;

    explicit Fixture(int width = 1200, bool showMenuButton = true, bool collapsible = true)
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        nav = new NavigationInterface(&window, showMenuButton, true, collapsible);
        content = new QWidget(&window);
        layout->addWidget(nav);
        // The content takes all the width left over, so the interface keeps the width it asks for
        // itself.
        layout->addWidget(content, 1);
        window.resize(width, 700);
        window.show();
        // The tests ask for isVisible() and for positions, which mean something only once the
        // window is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    NavigationPanel *panel() const { return nav->panel(); }
    // The key serves as the item's text too. The last argument makes the item selectable; an empty
    // parent puts it at the root.
    NavigationTreeWidget *add(const QString &key, const QString &parent = QString(), int position = Top)
    {
        return nav->addItem(key, solidIcon(Qt::blue), key, position, parent, true);
    }
    // Jumping to the full duration ends a running animation at once, with its final value set and
    // its finish announced. With none running it does nothing, so a test may call it without
    // knowing whether a step was animated.
    void finishExpandAnimation()
    {
        QPropertyAnimation *ani = panel()->expandAnimation();
        if (ani->state() == QAbstractAnimation::Running)
            ani->setCurrentTime(ani->duration());
    }
    // The same for the selection slide: its end is what hands the selection to the new item.
    void finishIndicator()
    {
        QVariantAnimation *ani = panel()->indicator()->animation();
        if (ani->state() == QAbstractAnimation::Running)
            ani->setCurrentTime(ani->duration());
    }
};

} // namespace

class TestNavigationPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // The theme manager is one shared instance, so the theme is set again before each test and
    // each data row.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void startsAsACompactStrip()
    {
        Fixture f;
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Compact);
        QCOMPARE(f.nav->width(), 48);
        QCOMPARE(f.panel()->width(), 48);
        QVERIFY(f.panel()->returnButton()->isVisible());
        // The button is there from the start but has nothing to go back to yet.
        QVERIFY(!f.panel()->returnButton()->isEnabled());
        QCOMPARE(f.panel()->menuButton()->toolTip(), QStringLiteral("Open Navigation"));
        QCOMPARE(f.panel()->returnButton()->toolTip(), QStringLiteral("Back"));
    }

    void expandsInPlaceOnlyWhenTheWindowIsWideEnough_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("expandWidth");
        QTest::addColumn<NavigationDisplayMode>("mode");
        // Expanding in place needs the expand width plus 686 pixels of window: 322 + 686 = 1008,
        // and 400 + 686 = 1086. One pixel less gives the pop-out menu.
        QTest::newRow("at the limit") << 1008 << 322 << NavigationDisplayMode::Expand;
        QTest::newRow("one below") << 1007 << 322 << NavigationDisplayMode::Menu;
        QTest::newRow("wide expand, at its limit") << 1086 << 400 << NavigationDisplayMode::Expand;
        QTest::newRow("wide expand, one below") << 1085 << 400 << NavigationDisplayMode::Menu;
    }

    void expandsInPlaceOnlyWhenTheWindowIsWideEnough()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, expandWidth);
        QFETCH(NavigationDisplayMode, mode);
        Fixture f(windowWidth);
        // Must come before expand(), since the limit depends on this width.
        f.nav->setExpandWidth(expandWidth);
        QSignalSpy modes(f.nav, &NavigationInterface::displayModeChanged);
        // Without the animation the final width and mode can be read right away.
        f.nav->expand(false);
        QCOMPARE(f.panel()->displayMode(), mode);
        // Counted before the collapse further down, which changes the mode once more.
        QCOMPARE(modes.count(), 1);
        QCOMPARE(modes.at(0).at(0).value<NavigationDisplayMode>(), mode);
        QCOMPARE(f.panel()->width(), expandWidth);
        QCOMPARE(f.panel()->isMenu(), mode == NavigationDisplayMode::Menu);
        QCOMPARE(f.panel()->menuButton()->toolTip(), QStringLiteral("Close Navigation"));
        if (mode == NavigationDisplayMode::Expand) {
            QCOMPARE(f.nav->width(), expandWidth); // pushes the content aside
            QCOMPARE(f.panel()->parentWidget(), f.nav);
        } else {
            QCOMPARE(f.nav->width(), 48); // lies over the content
            // The pop-out is wider than the 48-pixel strip and a child is clipped to its parent,
            // so the panel moves up to the window while it is open; collapsing gives it back to
            // the interface.
            QCOMPARE(f.panel()->parentWidget(), &f.window);
        }
        f.panel()->collapse(false);
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Compact);
        QCOMPARE(f.panel()->parentWidget(), f.nav);
        QCOMPARE(f.nav->width(), 48);
    }

    void animatedExpansionAnnouncesFirstCollapseLast()
    {
        Fixture f;
        QSignalSpy modes(f.panel(), &NavigationPanel::displayModeChanged);
        f.panel()->toggle();
        QCOMPARE(modes.count(), 1); // at the start
        // The mode is already announced while the width is still on its way.
        QCOMPARE(f.panel()->expandAnimation()->state(), QAbstractAnimation::Running);
        f.finishExpandAnimation();
        QCOMPARE(f.panel()->width(), 322);
        f.panel()->toggle();
        // The panel keeps its old mode until the collapse is over, so the listeners hear of
        // Compact only when the strip is really there.
        QCOMPARE(modes.count(), 1); // not yet
        f.panel()->collapse(); // ignored while the collapse runs
        f.finishExpandAnimation();
        // One change from the start of the expansion and one from the end of the collapse; the
        // ignored call added none.
        QCOMPARE(modes.count(), 2);
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Compact);
        QCOMPARE(f.panel()->width(), 48);
    }

    void windowWidthDrivesTheMode()
    {
        Fixture f(1200);
        f.nav->expand(false);
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Expand);
        // Widening never expands while the menu button is there; narrowing collapses.
        f.window.resize(1000, 700);
        // 1000 is below the limit of 1008, so a collapse starts; the mode follows only at its end.
        f.finishExpandAnimation();
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Compact);
        f.window.resize(1300, 700);
        // Nothing should be running here; were an expansion started by mistake, it would be
        // finished and the check below would see it.
        f.finishExpandAnimation();
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Compact);

        // Without the menu button the panel follows the width both ways.
        f.nav->setMenuButtonVisible(false);
        // A resize to the same size sends no event, so the width goes up by one pixel to make the
        // panel look at it again.
        f.window.resize(1301, 700);
        f.finishExpandAnimation();
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Expand);
    }

    void notCollapsibleExpandsAtOnceInPlace()
    {
        // Far below the 1008 needed otherwise: a panel that cannot collapse expands in place
        // whatever the width.
        Fixture f(600);
        QSignalSpy modes(f.panel(), &NavigationPanel::displayModeChanged);
        f.nav->setCollapsible(false);
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Expand);
        // No animation was started, so the full width below is there at once.
        QCOMPARE(f.panel()->expandAnimation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(f.panel()->width(), 322);
        QCOMPARE(modes.count(), 1);
        f.window.resize(500, 700); // no collapsing by width either
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Expand);
    }

    void releaseOutsideThePopOutCollapsesIt()
    {
        Fixture f(800);
        f.nav->expand(false);
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Menu);
        // The release goes to the window, not to the panel, which therefore has to notice it
        // there. The panel is 322 wide, so x = 100 lies on it and x = 600 beside it.
        QTest::mouseRelease(&f.window, Qt::LeftButton, {}, QPoint(100, 300)); // inside the panel
        // The mode alone would not show a collapse that has just begun, as it changes only at the
        // end.
        QCOMPARE(f.panel()->expandAnimation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Menu);
        QTest::mouseRelease(&f.window, Qt::LeftButton, {}, QPoint(600, 300));
        f.finishExpandAnimation();
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Compact);
    }

    void refusesEmptyAndDuplicateKeys()
    {
        Fixture f;
        QVERIFY(f.add(QStringLiteral("home")));
        // The second item is refused and the first one stays registered under the key.
        QCOMPARE(f.add(QStringLiteral("home")), nullptr);
        QCOMPARE(f.add(QString()), nullptr);
        // The key is free here; it is the null widget that is refused.
        QCOMPARE(f.panel()->insertWidget(-1, QStringLiteral("x"), nullptr), nullptr);
        QCOMPARE(f.panel()->routeKeys().size(), 1);
        // The interface's minimum height has to agree with the panel's layout after the refused
        // calls as well.
        QCOMPARE(f.nav->minimumHeight(), f.panel()->layoutMinHeight());
    }

    void itemsGoToTheirSection()
    {
        Fixture f;
        NavigationTreeWidget *top = f.add(QStringLiteral("top"), QString(), Top);
        NavigationTreeWidget *middle = f.add(QStringLiteral("middle"), QString(), Scroll);
        // 7 is none of the named positions. Such an item is still taken in, and the checks below
        // want it under the Scroll item.
        NavigationTreeWidget *odd = f.add(QStringLiteral("odd"), QString(), 7);
        NavigationTreeWidget *bottom = f.add(QStringLiteral("bottom"), QString(), Bottom);
        // Lets the layout place the new items; before that their positions say nothing.
        QTest::qWait(10);
        QVERIFY(top->mapTo(f.panel(), QPoint()).y() < middle->mapTo(f.panel(), QPoint()).y());
        QVERIFY(middle->mapTo(f.panel(), QPoint()).y() < odd->mapTo(f.panel(), QPoint()).y());
        // The bottom item starts within the last 50 pixels of the panel, however few items lie
        // above it.
        QVERIFY(bottom->mapTo(f.panel(), QPoint()).y() > f.panel()->height() - 50);
        // In the compact strip an item is 40 wide, within the panel's 48.
        QCOMPARE(top->width(), 40);
    }

    void selectionSlidesTheIndicator()
    {
        Fixture f;
        NavigationTreeWidget *a = f.add(QStringLiteral("a"));
        NavigationTreeWidget *b = f.add(QStringLiteral("b"));
        // The slide is worked out from the items' places, so they must be laid out before the
        // first selection.
        QTest::qWait(10);
        QSignalSpy clicked(f.panel(), &NavigationPanel::itemClicked);
        f.nav->setCurrentItem(QStringLiteral("a")); // nothing selected before: at once
        QVERIFY(a->isSelected());
        // With no earlier item there is no place to slide from, so the selection is complete
        // without the indicator.
        QVERIFY(f.panel()->indicator()->isHidden());

        f.nav->setCurrentItem(QStringLiteral("b"));
        QCOMPARE(clicked.count(), 0); // selecting is not clicking
        QVERIFY(!a->isSelected());
        // During the slide neither item is selected: a has given its mark up, b is only marked as
        // next, and the indicator is drawn in between.
        QVERIFY(b->isAboutSelected());
        QVERIFY(!b->isSelected());
        NavigationIndicator *indicator = f.panel()->indicator();
        QVERIFY(indicator->isVisible());
        // An item gives its indicator rectangle in its own coordinates, while the slide runs in
        // the panel's, so the item's position is added.
        const QRectF start = a->indicatorRect().translated(a->mapTo(f.panel(), QPoint()));
        const QRectF end = b->indicatorRect().translated(b->mapTo(f.panel(), QPoint()));
        QCOMPARE(indicator->startRect(), start);
        QCOMPARE(indicator->endRect(), end);
        indicator->animation()->setCurrentTime(200); // stretched over both
        // At 200 the bar reaches from the top of a's mark to the bottom of b's. No event loop runs
        // between setting the time and this line, so the animation's clock cannot move it on.
        QCOMPARE(indicator->geometry(), QRect(int(start.x()), int(start.y()), 3, int(end.bottom() - start.top())));
        f.finishIndicator();
        QVERIFY(b->isSelected());
        QVERIFY(!b->isAboutSelected());
        QVERIFY(indicator->isHidden());
    }

    void newSelectionCompletesTheRunningSlide()
    {
        Fixture f;
        f.add(QStringLiteral("a"));
        NavigationTreeWidget *b = f.add(QStringLiteral("b"));
        NavigationTreeWidget *c = f.add(QStringLiteral("c"));
        QTest::qWait(10);
        f.nav->setCurrentItem(QStringLiteral("a"));
        f.nav->setCurrentItem(QStringLiteral("b"));
        // Connected while the slide from a to b is still running, so it records b's selection and
        // also its loss.
        QSignalSpy bSelected(b, &NavigationWidget::selectedChanged);
        // Before a new slide starts the running one is brought to its end; otherwise b would stay
        // marked as next, and the new slide would leave from an item that was never selected.
        f.nav->setCurrentItem(QStringLiteral("c"));
        QCOMPARE(bSelected.count(), 2); // b got its selection, then handed it on
        QCOMPARE(bSelected.at(0).at(0).toBool(), true);
        QCOMPARE(bSelected.at(1).at(0).toBool(), false);
        QVERIFY(c->isAboutSelected());
        f.finishIndicator();
        QVERIFY(c->isSelected());
        // The current key is the last one asked for, not one the interrupted slide left behind.
        QCOMPARE(f.panel()->currentRouteKey(), QStringLiteral("c"));
    }

    void selectionWithoutASlide_data()
    {
        QTest::addColumn<bool>("animationOff");
        QTest::addColumn<bool>("hiddenPrevious");
        // Exactly one flag is set in each row, so each reason is tried on its own.
        QTest::newRow("indicator animation off") << true << false;
        QTest::newRow("previous hidden in a collapsed tree") << false << true;
    }

    void selectionWithoutASlide()
    {
        QFETCH(bool, animationOff);
        QFETCH(bool, hiddenPrevious);
        Fixture f;
        f.nav->expand(false);
        NavigationTreeWidget *parent = f.add(QStringLiteral("parent"));
        NavigationTreeWidget *child = f.add(QStringLiteral("child"), QStringLiteral("parent"));
        NavigationTreeWidget *other = f.add(QStringLiteral("other"));
        QTest::qWait(10);
        if (animationOff)
            f.nav->setIndicatorAnimationEnabled(false);
        // The tree is opened first, so that the child is on the screen when it is selected.
        parent->setExpanded(true);
        f.nav->setCurrentItem(QStringLiteral("child"));
        // This is the first selection, so normally no slide runs and the call does nothing.
        f.finishIndicator();
        if (hiddenPrevious)
            parent->setExpanded(false);
        // The hidden child shows its selection on the row that hides it.
        QVERIFY(child->isSelected());

        // Leaves the child in both rows; the branches differ in whether a slide has to be finished
        // before the new item counts as selected.
        f.nav->setCurrentItem(QStringLiteral("other"));
        if (hiddenPrevious) {
            // The previous item is hidden but its parent row is shown: that row slides.
            f.finishIndicator();
        } else {
            // With the indicator's animation off, the selection moves inside the call itself.
            QVERIFY(f.panel()->indicator()->isHidden());
        }
        // Both ways must end alike: the new item holds the selection and the old one has lost it,
        // even when it is hidden.
        QVERIFY(other->isSelected());
        QVERIFY(!child->isSelected());
    }

    void clickSelectsEmitsAndClosesThePopOut()
    {
        Fixture f(800);
        NavigationTreeWidget *a = f.add(QStringLiteral("a"));
        f.add(QStringLiteral("b"));
        // An item that only triggers something: the last argument makes it not selectable.
        auto *action = f.nav->addItem(QStringLiteral("export"), solidIcon(Qt::red), QStringLiteral("Export"), Bottom,
                                      QString(), false);
        QSignalSpy clicked(f.panel(), &NavigationPanel::itemClicked);
        f.nav->expand(false);
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Menu);
        QTest::qWait(10);
        // The point is in the item's own coordinates. The click is still reported, though it
        // selects nothing.
        QTest::mouseClick(action, Qt::LeftButton, {}, QPoint(20, 18));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("export"));
        QCOMPARE(f.panel()->currentRouteKey(), QString()); // not selectable: no selection
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Menu); // and the menu stays

        // A selectable item does three things on a click: it is reported, becomes the current one
        // and starts closing the pop-out.
        QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(20, 18));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(f.panel()->currentRouteKey(), QStringLiteral("a"));
        // The closing is animated, and the mode turns Compact only when it is over.
        f.finishExpandAnimation();
        QCOMPARE(f.panel()->displayMode(), NavigationDisplayMode::Compact);
    }

    void removingATreeItemTakesItsBranch()
    {
        Fixture f;
        f.add(QStringLiteral("plant"));
        f.add(QStringLiteral("line"), QStringLiteral("plant"));
        NavigationTreeWidget *pump = f.add(QStringLiteral("pump"), QStringLiteral("line"));
        NavigationTreeWidget *other = f.add(QStringLiteral("other"));
        // Turns null once the widget is deleted, which tells a deleted item from one that is
        // merely taken out of the tree.
        QPointer<NavigationWidget> watched(pump);
        f.nav->setCurrentItem(QStringLiteral("pump"));
        QCOMPARE(f.panel()->currentRouteKey(), QStringLiteral("pump"));

        f.nav->removeWidget(QStringLiteral("line"));
        // Of the four keys, "line" and its child "pump" are gone; "plant" and "other" stay.
        QCOMPARE(f.panel()->routeKeys().size(), 2);
        QVERIFY(!f.nav->widget(QStringLiteral("line")));
        QVERIFY(!f.nav->widget(QStringLiteral("pump")));
        // The current item was inside the removed branch, so the selection is emptied and does not
        // pass to another item, as the check on "other" below confirms.
        QCOMPARE(f.panel()->currentRouteKey(), QString());
        auto *plant = qobject_cast<NavigationTreeWidget *>(f.nav->widget(QStringLiteral("plant")));
        QVERIFY(plant->treeChildren().isEmpty());
        QVERIFY(!other->isSelected());
        // A widget given up with deleteLater() lives until its DeferredDelete event is delivered.
        // No event loop runs here, so those events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(watched.isNull());

        f.nav->removeWidget(QStringLiteral("nothing")); // unknown keys do nothing
        f.nav->removeWidget(QStringLiteral("other"));
        QCOMPARE(f.panel()->routeKeys(), QList<QString>{QStringLiteral("plant")});
        // The key is free again.
        QVERIFY(f.add(QStringLiteral("line")));
    }

    void expandWidthReachesEveryItem()
    {
        Fixture f;
        NavigationTreeWidget *a = f.add(QStringLiteral("a"));
        f.nav->setExpandWidth(30); // too narrow: ignored
        QCOMPARE(f.panel()->expandWidth(), 322);
        f.nav->setExpandWidth(260);
        // An item is 10 pixels narrower than the expanded panel: 260 gives 250. It learns this
        // width while the panel is still a strip.
        QCOMPARE(a->expandWidth(), 250);
        // Expands the panel at once and without an animation, so the widths can be checked
        // directly.
        f.nav->setCollapsible(false);
        QCOMPARE(a->width(), 250);
        QCOMPARE(f.panel()->width(), 260);
    }
};

QTEST_MAIN(TestNavigationPanel)
#include "tst_navigationpanel.moc"
