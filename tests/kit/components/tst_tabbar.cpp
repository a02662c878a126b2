/*
 * Checks the tab bar and the paged widget built on it: selection, insertion, moving, closing,
 * sizing, scrolling and drops. Tabs are addressed by index but identified by a unique route key,
 * and many tests compare the list of keys with the expected order. A recurring rule is that the
 * current tab stays the same tab while its index shifts, and currentChanged reports a change of
 * tab, not of number. One test runs random operations against a plain list to cover the index
 * arithmetic. Tests that need real geometry or focus on visibility show the bar first.
 */
#include "kit/common/thememanager.h"
#include "kit/components/tabview/tabview.h"
#include "kit/kittest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMimeData>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace SableQt;

namespace {

// Lists the route keys from left to right, so one comparison covers both the order and the number
// of tabs.
QStringList keysOf(const TabBar &bar)
{
    QStringList keys;
    for (int i = 0; i < bar.count(); ++i)
        keys << bar.tabItem(i)->routeKey();
    return keys;
}

// Delivers enter or leave straight to the widget, so the result does not depend on where the real
// pointer is.
void hover(QWidget *w, bool in)
{
    if (in) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(w, &event);
    } else {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(w, &event);
    }
}

} // namespace

class TestTabBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void firstTabBecomesCurrent();
    void duplicateAndEmptyKeys();
    void insertBeforeCurrentKeepsTheTab();
    void clickEmitsOnlyOnChange();
    void indexArithmeticMatchesReference();
    void closeButtonModes_data();
    void closeButtonModes();
    void setTabsClosableSwitchesModes();
    void widthsAndScrolling();
    void wheelScrollsOnlyWhenScrollable();
    void dropIndex_data();
    void dropIndex();
    void refusesDropsWhenNotMovableOrForeign();
    void dragAndDropMovesTheTab();
    void closeRequestThenRemove();
    void deletedTabLeavesTheBar();
    void tabWidgetFollowsMoves();
    void longTextFadesOut();
};

// The first tab added to an empty bar is selected by itself and signals once; later ones leave the
// selection alone. An empty bar has index -1 and no current tab.
void TestTabBar::firstTabBecomesCurrent()
{
    TabBar bar;
    QCOMPARE(bar.currentIndex(), -1);
    QCOMPARE(bar.currentTab(), nullptr);
    QSignalSpy spy(&bar, &TabBar::currentChanged);
    QCOMPARE(bar.addTab(QStringLiteral("a"), QStringLiteral("A")), 0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    QVERIFY(bar.tabItem(0)->isSelected());
    // The selection is also readable as a property, which must agree with isSelected().
    QCOMPARE(bar.tabItem(0)->property("selected").toBool(), true);
    QCOMPARE(bar.addTab(QStringLiteral("b"), QStringLiteral("B")), 1);
    QCOMPARE(spy.count(), 1);
    // An index out of range gives null instead of failing.
    QCOMPARE(bar.tabItem(5), nullptr);
}

// A key already in use is refused with -1 and the bar stays as it was.
void TestTabBar::duplicateAndEmptyKeys()
{
    TabBar bar;
    QCOMPARE(bar.addTab(QStringLiteral("a"), QStringLiteral("A")), 0);
    QCOMPARE(bar.addTab(QStringLiteral("a"), QStringLiteral("again")), -1);
    QCOMPARE(bar.count(), 1);
    QCOMPARE(bar.addTab(QString(), QStringLiteral("fresh")), 1);
    const QString key = bar.tabItem(1)->routeKey();
    // An empty key is replaced by a generated UUID in its form without braces: 32 hexadecimal
    // digits and 4 hyphens make 36 characters.
    QCOMPARE(key.size(), 36);
    QVERIFY(!key.startsWith(QLatin1Char('{')));
    QCOMPARE(bar.tab(key), bar.tabItem(1));
}

void TestTabBar::insertBeforeCurrentKeepsTheTab()
{
    TabBar bar;
    bar.addTab(QStringLiteral("a"), QStringLiteral("A"));
    bar.addTab(QStringLiteral("b"), QStringLiteral("B"));
    bar.setCurrentIndex(1);
    QSignalSpy spy(&bar, &TabBar::currentChanged);
    QCOMPARE(bar.insertTab(0, QStringLiteral("c"), QStringLiteral("C")), 0);
    // The new tab pushes b from 1 to 2. The current tab is still b, so no signal is due although
    // the index changed.
    QCOMPARE(bar.currentIndex(), 2);
    QCOMPARE(bar.currentTab()->routeKey(), QStringLiteral("b"));
    QCOMPARE(spy.count(), 0);
    // Insert positions are clamped, not refused: with three tabs 99 becomes 3, and -4 becomes 0.
    QCOMPARE(bar.insertTab(99, QStringLiteral("d"), QStringLiteral("D")), 3);
    QCOMPARE(bar.insertTab(-4, QStringLiteral("e"), QStringLiteral("E")), 0);
    QCOMPARE(keysOf(bar), QStringList({"e", "c", "a", "b", "d"}));
}

// Each click reports tabBarClicked, but currentChanged follows only when the selection moves.
void TestTabBar::clickEmitsOnlyOnChange()
{
    TabBar bar;
    bar.resize(600, 46);
    bar.addTab(QStringLiteral("a"), QStringLiteral("A"));
    bar.addTab(QStringLiteral("b"), QStringLiteral("B"));
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy clicked(&bar, &TabBar::tabBarClicked);
    QSignalSpy changed(&bar, &TabBar::currentChanged);
    QTest::mouseClick(bar.tabItem(0), Qt::LeftButton, {}, QPoint(20, 18));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(changed.count(), 0);
    // A second click on a checkable button would normally uncheck it; the current tab has to stay
    // checked.
    QVERIFY(bar.tabItem(0)->isChecked());
    QTest::mouseClick(bar.tabItem(1), Qt::LeftButton, {}, QPoint(20, 18));
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    QSignalSpy doubled(&bar, &TabBar::tabBarDoubleClicked);
    QTest::mouseDClick(bar.tabItem(1), Qt::LeftButton, {}, QPoint(20, 18));
    QCOMPARE(doubled.count(), 1);
    QCOMPARE(doubled.at(0).at(0).toInt(), 1);
    bar.setCurrentTab(QStringLiteral("a"));
    QCOMPARE(bar.currentIndex(), 0);
    // An unknown key is ignored and the selection stays.
    bar.setCurrentTab(QStringLiteral("none"));
    QCOMPARE(bar.currentIndex(), 0);
}

// Insert, move, remove and select at random; the bar's order and current tab must always
// match a plain list that applies the same rules.
void TestTabBar::indexArithmeticMatchesReference()
{
    // Fixed seeds make each run repeat the same operations, so a failure can be reproduced.
    for (quint32 seed : {1u, 7u, 42u, 2026u}) {
        QRandomGenerator rng(seed);
        TabBar bar;
        QStringList reference;
        QString current;
        int serial = 0;
        for (int step = 0; step < 400; ++step) {
            const int op = rng.bounded(10);
            const int n = int(reference.size());
            // An empty list forces an insert. This also guarantees n > 0 in the removal branch,
            // where rng.bounded(n) needs a range that is not empty. Otherwise about 4 of 10 steps
            // insert, 3 move, 2 select and 1 removes.
            if (op < 4 || n == 0) {
                // The upper bound is exclusive, so the index runs from -2 to n + 2 and goes two
                // past each valid end to exercise the clamping.
                const int index = rng.bounded(-2, n + 3);
                const QString key = QString::number(serial++);
                QCOMPARE(bar.insertTab(index, key, key), std::clamp(index, 0, n));
                reference.insert(std::clamp(index, 0, n), key);
                // The reference has no current tab only while it is empty, so this is the rule
                // that the first tab becomes current.
                if (current.isEmpty())
                    current = key;
            } else if (op < 7) {
                // From -1 to n, one invalid value at each end. A move with either index out of
                // range must leave the bar untouched, just as the reference skips it.
                const int from = rng.bounded(-1, n + 1);
                const int to = rng.bounded(-1, n + 1);
                bar.moveTab(from, to);
                if (from >= 0 && from < n && to >= 0 && to < n && from != to)
                    reference.move(from, to);
            } else if (op < 9) {
                const int index = rng.bounded(-1, n + 1);
                bar.setCurrentIndex(index);
                if (index >= 0 && index < n)
                    current = reference.at(index);
            } else {
                const int index = rng.bounded(n);
                // Has to be read before the removal shifts the positions.
                const int currentAt = int(reference.indexOf(current));
                bar.removeTab(index);
                reference.removeAt(index);
                // When the current tab goes, its right neighbour slides into the same index and
                // takes over; at the end the new last tab does. Removing index 2 of 3 gives min(2,
                // 1) = 1. Removing another tab keeps the current key.
                if (index == currentAt)
                    current = reference.isEmpty() ? QString() : reference.at(std::min(index, int(reference.size()) - 1));
            }
            QCOMPARE(keysOf(bar), reference);
            // For an empty list indexOf() gives -1, which is also the bar's index for no current
            // tab.
            QCOMPARE(bar.currentIndex(), int(reference.indexOf(current)));
            for (int i = 0; i < bar.count(); ++i)
                QCOMPARE(bar.tabItem(i)->isSelected(), i == bar.currentIndex());
        }
    }
}

// Expected visibility of the close button in three situations: not selected and not hovered,
// hovered, and selected. OnHover is the mode where they differ.
void TestTabBar::closeButtonModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("idle");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("selected");
    QTest::newRow("Always") << int(TabCloseButtonDisplayMode::Always) << true << true << true;
    QTest::newRow("OnHover") << int(TabCloseButtonDisplayMode::OnHover) << false << true << true;
    QTest::newRow("Never") << int(TabCloseButtonDisplayMode::Never) << false << false << false;
}

void TestTabBar::closeButtonModes()
{
    QFETCH(int, mode);
    QFETCH(bool, idle);
    QFETCH(bool, hovered);
    QFETCH(bool, selected);
    TabBar bar;
    bar.resize(600, 46);
    // The mode is set before the tabs exist, so this also checks that new tabs take it over from
    // the bar.
    bar.setCloseButtonDisplayMode(TabCloseButtonDisplayMode(mode));
    bar.addTab(QStringLiteral("a"), QStringLiteral("A"));
    bar.addTab(QStringLiteral("b"), QStringLiteral("B"));
    bar.show();
    // The second tab is used because the first is selected as soon as it is added and would have
    // no idle state.
    TabItem *tab = bar.tabItem(1);
    QCOMPARE(tab->closeButtonDisplayMode(), TabCloseButtonDisplayMode(mode));
    QCOMPARE(tab->closeButton()->isVisible(), idle);
    hover(tab, true);
    QCOMPARE(tab->closeButton()->isVisible(), hovered);
    hover(tab, false);
    QCOMPARE(tab->closeButton()->isVisible(), idle);
    bar.setCurrentIndex(1);
    QCOMPARE(tab->closeButton()->isVisible(), selected);
    // Leaving the selected tab must not hide its button, although leaving an unselected one does
    // in OnHover mode.
    hover(tab, true);
    hover(tab, false);
    QCOMPARE(tab->closeButton()->isVisible(), selected);
}

void TestTabBar::setTabsClosableSwitchesModes()
{
    TabBar bar;
    bar.addTab(QStringLiteral("a"), QStringLiteral("A"));
    bar.addTab(QStringLiteral("b"), QStringLiteral("B"));
    bar.show();
    bar.setTabsClosable(false);
    QVERIFY(!bar.tabsClosable());
    for (int i = 0; i < 2; ++i)
        QVERIFY(!bar.tabItem(i)->closeButton()->isVisible());
    // Switching back on shows the button on both tabs, including the one that is neither selected
    // nor hovered.
    bar.setTabsClosable(true);
    for (int i = 0; i < 2; ++i)
        QVERIFY(bar.tabItem(i)->closeButton()->isVisible());
    // A value outside the enumeration falls back to the name Always.
    QCOMPARE(tabCloseButtonDisplayModeName(TabCloseButtonDisplayMode(7)), QStringLiteral("Always"));
}

void TestTabBar::widthsAndScrolling()
{
    TabBar bar;
    QCOMPARE(bar.height(), 46);
    bar.addTab(QStringLiteral("a"), QStringLiteral("A"));
    bar.addTab(QStringLiteral("b"), QStringLiteral("B"));
    QCOMPARE(bar.tabItem(0)->minimumWidth(), 64);
    QCOMPARE(bar.tabItem(0)->maximumWidth(), 240);
    QCOMPARE(bar.tabItem(0)->sizeHint(), QSize(240, 36));
    // 5 + 64 + 64 + 5 + 3 + add button 32
    QCOMPARE(bar.view()->minimumWidth(), 173);
    // A scrollable bar no longer squeezes its tabs: the minimum width rises from 64 to the maximum
    // of 240, and the view grows with it to 525.
    bar.setScrollable(true);
    QCOMPARE(bar.tabItem(1)->minimumWidth(), 240);
    QCOMPARE(bar.view()->minimumWidth(), 5 + 480 + 5 + 3 + 32);
    // The maximum has a floor of 48, so 30 is raised. The minimum follows in scrollable mode,
    // which fixes the tabs at 48.
    bar.setTabMaximumWidth(30);
    QCOMPARE(bar.tabMaximumWidth(), 48);
    QCOMPARE(bar.tabItem(0)->minimumWidth(), 48);
    QCOMPARE(bar.tabItem(0)->maximumWidth(), 48);
    bar.setAddButtonVisible(false);
    QVERIFY(!bar.isAddButtonVisible());
    QCOMPARE(bar.view()->minimumWidth(), 5 + 96 + 5 + 3);
    QSignalSpy add(&bar, &TabBar::tabAddRequested);
    // click() works on a hidden button as long as it is enabled, so the request still arrives.
    bar.addButton()->click();
    QCOMPARE(add.count(), 1);
}

void TestTabBar::wheelScrollsOnlyWhenScrollable()
{
    TabBar bar;
    // Six tabs take at least 6 x 64 = 384 px, more than the 300 given here, yet the wheel must do
    // nothing until scrolling is enabled.
    bar.resize(300, 46);
    for (int i = 0; i < 6; ++i)
        bar.addTab(QString::number(i), QStringLiteral("Tab"));
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QScrollBar *hbar = bar.scrollArea()->horizontalScrollBar();
    // Builds a vertical wheel event; 120 units are one notch. A negative value turns the wheel
    // towards the user and has to move the bar to the right.
    auto wheel = [&bar](int dy) {
        QWheelEvent event(QPointF(10, 10), bar.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, dy),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&bar, &event);
    };
    wheel(-120);
    QCOMPARE(hbar->value(), 0);
    bar.setScrollable(true);
    // Lets the layout settle after the tabs have widened, so the scroll bar has its new range
    // before it is read.
    QApplication::processEvents();
    QVERIFY(hbar->maximum() > 120);
    wheel(-120);
    QCOMPARE(hbar->value(), 120);
}

// The expected index equals the number of tab middles at or left of x, capped at the last tab: 49
// passes none, 50 passes one, and 260 passes all three but gives 2.
void TestTabBar::dropIndex_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("index");
    // Widths 100, 100, 100: middles at 50, 150, 250.
    QTest::newRow("far left") << -20 << 0;
    QTest::newRow("left of first middle") << 49 << 0;
    QTest::newRow("on first middle") << 50 << 1;
    QTest::newRow("second half of the last") << 260 << 2;
    QTest::newRow("beyond the last") << 900 << 2;
}

void TestTabBar::dropIndex()
{
    QFETCH(int, x);
    QFETCH(int, index);
    QCOMPARE(tabDropIndex({100, 100, 100}, x), index);
    // Without tabs the result is 0, not -1.
    QCOMPARE(tabDropIndex({}, x), 0);
}

void TestTabBar::refusesDropsWhenNotMovableOrForeign()
{
    TabBar bar;
    bar.addTab(QStringLiteral("a"), QStringLiteral("A"));
    bar.addTab(QStringLiteral("b"), QStringLiteral("B"));
    bar.setMovable(true);
    QSignalSpy moved(&bar, &TabBar::tabMoved);
    QMimeData mime;
    // The data has the right type and names an existing index, so only the missing source can be
    // the ground for refusal. An event built by hand outside a drag has no source widget.
    mime.setData(QString::fromLatin1(TabIndexMimeType), "0");
    // A drop without a tab of this bar as its source is refused.
    QDropEvent drop(QPointF(300, 20), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(moved.count(), 0);
    QCOMPARE(keysOf(bar), QStringList({"a", "b"}));
}

// A real drag under the platform's drag manager: press, move past the start distance, drop
// beyond the last tab.
void TestTabBar::dragAndDropMovesTheTab()
{
    // Other platforms, such as offscreen, skip the test.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a display with a drag manager (run under xvfb-run)");
    TabBar bar;
    bar.resize(700, 46);
    for (const char *key : {"a", "b", "c"})
        bar.addTab(QString::fromLatin1(key), QString::fromLatin1(key).toUpper());
    bar.setMovable(true);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy moved(&bar, &TabBar::tabMoved);
    TabItem *first = bar.tabItem(0);
    // Has to be scheduled before the press: a drag runs its own event loop and blocks the mouse
    // move below until the drop. The timer fires inside that loop and supplies the move and the
    // release.
    QTimer::singleShot(100, &bar, [&bar] {
        QTest::mouseMove(bar.windowHandle(), QPoint(660, 20));
        QTest::mouseRelease(bar.windowHandle(), Qt::LeftButton, {}, QPoint(660, 20));
    });
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(first, QPoint(40, 12));
    QTRY_COMPARE(moved.count(), 1);
    QCOMPARE(keysOf(bar), QStringList({"b", "c", "a"}));
}

void TestTabBar::closeRequestThenRemove()
{
    TabBar bar;
    bar.addTab(QStringLiteral("a"), QStringLiteral("A"));
    bar.addTab(QStringLiteral("b"), QStringLiteral("B"));
    bar.addTab(QStringLiteral("c"), QStringLiteral("C"));
    bar.setCurrentIndex(1);
    // The close button only sends a request with the tab's index; the tab goes because this
    // connection passes the index on to removeTab().
    connect(&bar, &TabBar::tabCloseRequested, &bar, &TabBar::removeTab);
    QSignalSpy close(&bar, &TabBar::tabCloseRequested);
    QSignalSpy changed(&bar, &TabBar::currentChanged);
    QPointer<TabItem> middle = bar.tabItem(1);
    middle->closeButton()->click();
    QCOMPARE(close.count(), 1);
    QCOMPARE(close.at(0).at(0).toInt(), 1);
    QCOMPARE(keysOf(bar), QStringList({"a", "c"}));
    QCOMPARE(bar.currentIndex(), 1);
    // The index is 1 before and after, but it now belongs to c instead of b, so the change has to
    // be signalled.
    QCOMPARE(changed.count(), 1);
    // The removal runs inside a click on the tab's own button, so the tab may be destroyed only
    // later; the macro keeps processing events until it is gone.
    QTRY_VERIFY(middle.isNull());
    QCOMPARE(bar.tab(QStringLiteral("b")), nullptr);
    // The key is free again.
    QCOMPARE(bar.addTab(QStringLiteral("b"), QStringLiteral("B")), 2);
}

// Tabs deleted from outside must drop out of the bar like removed ones, with the same index rules.
// Deleting a before the current c moves the index from 2 to 1; deleting c itself passes the
// selection to b at 0.
void TestTabBar::deletedTabLeavesTheBar()
{
    TabBar bar;
    bar.addTab(QStringLiteral("a"), QStringLiteral("A"));
    bar.addTab(QStringLiteral("b"), QStringLiteral("B"));
    bar.addTab(QStringLiteral("c"), QStringLiteral("C"));
    bar.setCurrentIndex(2);
    delete bar.tabItem(0);
    QCOMPARE(keysOf(bar), QStringList({"b", "c"}));
    QCOMPARE(bar.currentIndex(), 1);
    delete bar.tabItem(1);
    QCOMPARE(bar.currentIndex(), 0);
    // Moving, showing and painting after the deletes would touch a stale pointer if the bar had
    // kept one.
    bar.moveTab(0, 0);
    bar.show();
    bar.repaint();
    // The key of a deleted tab can be used again.
    QCOMPARE(bar.addTab(QStringLiteral("a"), QStringLiteral("A")), 1);
}

void TestTabBar::tabWidgetFollowsMoves()
{
    TabWidget widget;
    auto *p0 = new QWidget;
    auto *p1 = new QWidget;
    auto *p2 = new QWidget;
    QCOMPARE(widget.addPage(p0, QStringLiteral("a"), QStringLiteral("A")), 0);
    QCOMPARE(widget.addPage(p1, QStringLiteral("b"), QStringLiteral("B")), 1);
    QCOMPARE(widget.addPage(p2, QStringLiteral("c"), QStringLiteral("C")), 2);
    // The refused page is created with the widget as its parent, so it is still deleted although
    // no tab takes it.
    QCOMPARE(widget.addPage(new QWidget(&widget), QStringLiteral("c"), QStringLiteral("C")), -1);
    QSignalSpy changed(&widget, &TabWidget::currentChanged);
    widget.setCurrentIndex(1);
    QCOMPARE(widget.stackedWidget()->currentWidget(), p1);
    QCOMPARE(changed.count(), 1);
    widget.setCurrentIndex(9);
    QCOMPARE(widget.currentIndex(), 1);
    // Sends the signal without moving a tab, so only the reaction of the page stack is tested: the
    // pages become p1, p2, p0, and p1 stays current although its index drops from 1 to 0.
    Q_EMIT widget.tabBar()->tabMoved(0, 2);
    QCOMPARE(widget.stackedWidget()->widget(2), p0);
    QCOMPARE(widget.stackedWidget()->currentWidget(), p1);
}

void TestTabBar::longTextFadesOut()
{
    // This class has no init() to reset the theme, and the dark pixel count below needs dark text
    // on a light tab.
    ThemeManager::instance()->setTheme(Theme::Light);
    TabBar bar;
    bar.resize(400, 46);
    // Takes the close buttons away, so that their symbol is not counted as text.
    bar.setTabsClosable(false);
    bar.addTab(QStringLiteral("x"), QString(60, QLatin1Char('W')));
    bar.addTab(QStringLiteral("y"), QStringLiteral("B"));
    bar.setTabMaximumWidth(120);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    TabItem *tab = bar.tabItem(0);
    const QImage image = tab->grab().toImage();
    // Text runs up to width - 20; the last 10 px of it fade, nothing is drawn beyond.
    auto inkIn = [&image](int x0, int x1) {
        int dark = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 10; y < 26; ++y)
                if (qGray(image.pixel(x, y)) < 120 && qAlpha(image.pixel(x, y)) > 100)
                    ++dark;
        return dark;
    };
    const int rw = tab->width() - 20;
    QVERIFY(inkIn(10, 10 + rw - 12) > 0);
    // Starts just after the text area and stops 3 px short of the right edge, which keeps the
    // tab's border out. For a tab 120 wide rw is 100, so columns 111 to 116 must hold no text.
    QCOMPARE(inkIn(10 + rw + 1, tab->width() - 3), 0);
}

// Supplies main() with a QApplication. The generated moc file has to be included after it because
// the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestTabBar)
#include "tst_tabbar.moc"
