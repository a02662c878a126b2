/*
 * Tests the assembled windows: pages, navigation panel, history, title bar, background and splash
 * screen working together. Most tests open a real window with three pages, switch by key or by
 * mouse click, let the animations jump to their end and then compare the stack, the selected entry
 * and the history. The theme is shared by the whole process and is set back before each test.
 * Colours are checked by rendering a widget to an image and reading single pixels.
 */
#include "kit/common/thememanager.h"
#include "kit/components/navigation/navigationhistory.h"
#include "kit/components/navigation/navigationpanel.h"
#include "kit/components/splashscreen.h"
#include "kit/components/stack/popupanistackedwidget.h"
#include "kit/components/window/framelesswindow.h"
#include "kit/components/window/titlebar.h"
#include "kit/components/window/windowframehandler.h"
#include "kit/kittest.h"

#include <QLabel>
#include <QLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

namespace {

using kittest::grabOf;

// A shown window with three pages. The window's stack takes over the labels once they are added,
// so the pointers here serve for comparison only.
struct SableWindowFixture
{
    SableWindow window;
    QLabel *home = new QLabel(QStringLiteral("home"));
    QLabel *trends = new QLabel(QStringLiteral("trends"));
    QLabel *alarms = new QLabel(QStringLiteral("alarms"));

    SableWindowFixture()
    {
        window.resize(1000, 700);
        window.addSubInterface(home, QIcon(), QStringLiteral("Home"), QStringLiteral("home"));
        window.addSubInterface(trends, QIcon(), QStringLiteral("Trends"), QStringLiteral("trends"));
        // The last argument marks this page as transparent, which the test of the stack and corner
        // backgrounds relies on.
        window.addSubInterface(alarms, QIcon(), QStringLiteral("Alarms"), QStringLiteral("alarms"), Bottom, true);
        window.show();
        // Positions and sizes are reliable only after the window has been shown and laid out. A
        // failure here leaves the constructor early but does not stop the test that is building
        // the fixture.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    PopUpAniStackedWidget *stack() const { return window.stackedWidget(); }
    NavigationPanel *panel() const { return window.navigationInterface()->panel(); }
    // Ends the page slide and the movement of the navigation indicator without waiting. Call it
    // after each switch and before the next check or click, so that a test does not meet a
    // half-finished change.
    void settle()
    {
        if (QPropertyAnimation *ani = stack()->currentAnimation())
            ani->setCurrentTime(ani->duration());
        QVariantAnimation *indicator = panel()->indicator()->animation();
        // Setting the time of a stopped animation would still write its end value, so an indicator
        // at rest is left alone.
        if (indicator->state() == QAbstractAnimation::Running)
            indicator->setCurrentTime(indicator->duration());
    }
};

} // namespace

class TestFramelessWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Runs before each test. The theme manager is a single shared object and one test leaves it
    // dark, so without this the later checks for light colours would depend on the order of the
    // tests.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void firstPageIsCurrentAndSelected()
    {
        SableWindowFixture f;
        QCOMPARE(f.stack()->currentWidget(), f.home);
        QCOMPARE(f.panel()->currentRouteKey(), QStringLiteral("home"));
        QVERIFY(f.panel()->widget(QStringLiteral("home"))->isSelected());
        QCOMPARE(f.window.history()->stackHistory(f.stack()).routeKeys, QStringList{"home"});
        QVERIFY(!f.panel()->returnButton()->isEnabled());
        QCOMPARE(f.window.minimumSize(), QSize(900, 620));
        // The title bar begins 48 pixels from the left, which leaves 1000 - 48 = 952 for its
        // width.
        QCOMPARE(f.window.titleBar()->geometry(), QRect(48, 0, 952, 48));
    }

    // A page is refused with -1 if its key is taken, if the widget is already a page or if it is
    // null. A refusal must leave the stack and the panel in step, both with three entries.
    void refusedPagesChangeNothing()
    {
        SableWindowFixture f;
        auto *again = new QLabel;
        QCOMPARE(f.window.addSubInterface(again, QIcon(), QStringLiteral("Again"), QStringLiteral("home")), -1);
        QCOMPARE(f.window.addSubInterface(f.trends, QIcon(), QStringLiteral("Trends")), -1);
        QCOMPARE(f.window.addSubInterface(nullptr, QIcon(), QStringLiteral("None")), -1);
        QCOMPARE(f.stack()->count(), 3);
        QCOMPARE(f.panel()->routeKeys().size(), 3);
        // A navigation entry that is not a page blocks its key too.
        f.window.navigationInterface()->addItem(QStringLiteral("export"), QIcon(), QStringLiteral("Export"));
        QCOMPARE(f.window.addSubInterface(again, QIcon(), QStringLiteral("Export"), QStringLiteral("export")), -1);
        // A refused widget is not taken over by the window, so the test still owns it.
        delete again;
    }

    // Without a key argument the object name becomes the key; if there is none either, a UUID is
    // made and stored as the object name. Its 36 characters are 32 hexadecimal digits and 4
    // hyphens, without the braces that QUuid adds by default.
    void routeKeysFallBackToNameThenUuid()
    {
        SableWindowFixture f;
        auto *named = new QLabel;
        named->setObjectName(QStringLiteral("settings"));
        QCOMPARE(f.window.addSubInterface(named, QIcon(), QStringLiteral("Settings")), 3);
        QCOMPARE(f.window.findPage(QStringLiteral("settings")), named);
        auto *anonymous = new QLabel;
        QCOMPARE(f.window.addSubInterface(anonymous, QIcon(), QStringLiteral("Other")), 4);
        const QString key = anonymous->objectName();
        QCOMPARE(key.size(), 36);
        QVERIFY(!key.contains(QLatin1Char('{')));
        QVERIFY(f.panel()->widget(key));
        QCOMPARE(f.window.findPage(QString()), nullptr);
    }

    // switchTo() reports whether the key exists, not whether anything moved: the current page
    // gives true but starts no animation, and an unknown key gives false and keeps the page.
    void switchingAnimatesOnlyRealChanges()
    {
        SableWindowFixture f;
        QSignalSpy started(f.stack(), &PopUpAniStackedWidget::aniStart);
        QVERIFY(f.window.switchTo(QStringLiteral("home")));
        QCOMPARE(started.count(), 0);
        QVERIFY(!f.window.switchTo(QStringLiteral("nowhere")));
        QCOMPARE(f.stack()->currentWidget(), f.home);
        QVERIFY(f.window.switchTo(QStringLiteral("trends")));
        QCOMPARE(started.count(), 1);
        QCOMPARE(f.stack()->currentAnimation()->duration(), 300);
        QCOMPARE(f.stack()->currentAnimation()->startValue().toPoint().y(), 76);
        f.settle();
        QCOMPARE(f.panel()->currentRouteKey(), QStringLiteral("trends"));
    }

    void scrollPageStartsAtTheTop()
    {
        SableWindowFixture f;
        auto *area = new QScrollArea;
        auto *tall = new QWidget;
        tall->setMinimumHeight(3000);
        area->setWidget(tall);
        f.window.addSubInterface(area, QIcon(), QStringLiteral("Log"), QStringLiteral("log"));
        area->verticalScrollBar()->setValue(500);
        // Guards the final check: with too small a scroll range the value would be 0 from the
        // start and the reset would go untested.
        QVERIFY(area->verticalScrollBar()->value() > 0);
        f.window.switchTo(QStringLiteral("log"));
        // There is no settle() before this, so the page must already be at the top when it begins
        // to slide in.
        QCOMPARE(area->verticalScrollBar()->value(), 0);
    }

    // The history grows from home to home, trends, alarms. The first return drops alarms and shows
    // trends without adding it again; otherwise repeated returns would swap between two pages. The
    // second leaves home alone, and with nothing to go back to the button is disabled.
    void navigationClickSwitchesAndReturnGoesBack()
    {
        SableWindowFixture f;
        QTest::mouseClick(f.panel()->widget(QStringLiteral("trends")), Qt::LeftButton, {}, QPoint(20, 18));
        f.settle();
        QCOMPARE(f.stack()->currentWidget(), f.trends);
        QVERIFY(f.panel()->returnButton()->isEnabled());
        f.window.switchTo(QStringLiteral("alarms"));
        f.settle();
        QCOMPARE(f.window.history()->stackHistory(f.stack()).routeKeys, (QStringList{"home", "trends", "alarms"}));

        QTest::mouseClick(f.panel()->returnButton(), Qt::LeftButton, {}, QPoint(20, 18));
        f.settle();
        QCOMPARE(f.stack()->currentWidget(), f.trends);
        QCOMPARE(f.panel()->currentRouteKey(), QStringLiteral("trends"));
        // Going back does not record the page it returns to.
        QCOMPARE(f.window.history()->stackHistory(f.stack()).routeKeys, (QStringList{"home", "trends"}));
        QTest::mouseClick(f.panel()->returnButton(), Qt::LeftButton, {}, QPoint(20, 18));
        f.settle();
        QCOMPARE(f.stack()->currentWidget(), f.home);
        QVERIFY(!f.panel()->returnButton()->isEnabled());
    }

    void transparentPageClearsTheStackAndCorner()
    {
        SableWindowFixture f;
        QCOMPARE(f.stack()->property("isTransparent").toBool(), false);
        // The corner piece paints only the area outside the rounded edge, so that the square
        // corner beneath it does not show. On a transparent page it must paint nothing, or it
        // would appear as a patch of window colour.
        QImage corner = grabOf(*f.window.cornerBackdrop());
        QVERIFY(qAlpha(corner.pixel(0, 0)) > 0); // outside the rounded edge: window colour
        QCOMPARE(qAlpha(corner.pixel(11, 11)), 0); // inside it: nothing
        f.window.switchTo(QStringLiteral("alarms"));
        f.settle();
        QCOMPARE(f.stack()->property("isTransparent").toBool(), true);
        corner = grabOf(*f.window.cornerBackdrop());
        QCOMPARE(qAlpha(corner.pixel(0, 0)), 0);
        f.window.switchTo(QStringLiteral("home"));
        f.settle();
        QCOMPARE(f.stack()->property("isTransparent").toBool(), false);
    }

    void narrowWindowGivesTheTitleBarNoNegativeWidth()
    {
        SableWindowFixture f;
        // The minimum size and the layouts' own constraints would each keep the window wider than
        // 30 pixels, so all of them are lifted first.
        f.window.setMinimumSize(0, 0);
        f.window.layout()->setSizeConstraint(QLayout::SetNoConstraint);
        f.window.centralWidget()->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        f.window.centralWidget()->setMinimumSize(0, 0);
        f.window.resize(30, 200);
        QTRY_COMPARE(f.window.width(), 30);
        // 30 - 48 would be -18; the width is held at 0 while the bar keeps its place at x = 48.
        QCOMPARE(f.window.titleBar()->width(), 0);
        QCOMPARE(f.window.titleBar()->x(), 48);
    }

    void micaNeedsWindowsEleven()
    {
        SableWindowFixture f;
        // The request is refused quietly: the getter stays false and the window keeps its solid
        // theme colour.
        f.window.setMicaEffectEnabled(true);
        QVERIFY(!f.window.isMicaEffectEnabled());
        QCOMPARE(f.window.windowBackgroundColor(), QColor(240, 244, 249));
        SableWidget widget;
        QVERIFY(!widget.isMicaEffectEnabled());
        widget.setMicaEffectEnabled(true);
        QVERIFY(!widget.isMicaEffectEnabled());
    }

    void windowPaintsItsThemeBackground()
    {
        SableWidget widget;
        widget.resize(300, 200);
        // The pixel lies below the title bar and away from the edges, so it shows the plain
        // background.
        QCOMPARE(grabOf(widget).pixel(150, 150), qRgb(240, 244, 249));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(grabOf(widget).pixel(150, 150), qRgb(32, 32, 32));
        // The first colour is for the light theme and the second for the dark one; the dark theme
        // is active, so blue is expected.
        widget.setCustomBackgroundColor(QColor(200, 0, 0), QColor(0, 0, 200));
        QCOMPARE(widget.darkBackgroundColor(), QColor(0, 0, 200));
        QCOMPARE(grabOf(widget).pixel(150, 150), qRgb(0, 0, 200));
    }

    void titleBarCanBeReplaced()
    {
        SableWidget widget;
        widget.resize(500, 300);
        QPointer<SableTitleBar> old(widget.titleBar());
        // Neither null nor the bar already in use may replace or delete the current title bar.
        widget.setTitleBar(nullptr);
        widget.setTitleBar(old);
        QCOMPARE(widget.titleBar(), old.data());
        auto *bar = new SableTitleBar;
        widget.setTitleBar(bar);
        QCOMPARE(widget.titleBar(), bar);
        QCOMPARE(bar->parentWidget(), &widget);
        QCOMPARE(bar->geometry(), QRect(0, 0, 500, 48));
        // The frame handler has to follow the change, or it would keep pointing at the old bar
        // after that is deleted.
        QCOMPARE(widget.frameHandler()->titleBar(), bar);
        // The old bar is deleted through deleteLater(), and no event loop runs here, so the
        // deferred deletion has to be delivered by hand before the QPointer turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
    }

    // The splash screen becomes a child that covers the whole window and follows its size. Setting
    // another one, or null, hides the previous one; that object must still exist right after the
    // call, since the test asks it whether it is hidden.
    void splashCoversTheWindowUntilReplaced()
    {
        SableWindowFixture f;
        auto *splash = new SplashScreen;
        f.window.setSplashScreen(splash);
        QCOMPARE(splash->parentWidget(), &f.window);
        QCOMPARE(splash->size(), f.window.size());
        QVERIFY(splash->isVisible());
        f.window.resize(1100, 760);
        QTRY_COMPARE(splash->size(), QSize(1100, 760));
        auto *second = new SplashScreen;
        f.window.setSplashScreen(second);
        QVERIFY(splash->isHidden());
        f.window.setSplashScreen(nullptr);
        QVERIFY(second->isHidden());
        QCOMPARE(f.window.splashScreen(), nullptr);
    }

    // In these two windows the title bar spans the full width from x = 0, unlike the 48-pixel
    // inset of SableWindow.
    void otherWindowShapes()
    {
        SplitSableWindow split;
        split.resize(1000, 700);
        split.show();
        QCOMPARE(split.titleBar()->geometry(), QRect(0, 0, 1000, 48));
        MSSableWindow ms;
        ms.resize(1000, 700);
        ms.show();
        QCOMPARE(ms.titleBar()->geometry(), QRect(0, 0, 1000, 48));
        QCOMPARE(ms.stackedWidget()->objectName(), QStringLiteral("NavigationStack"));
        QVERIFY(ms.routeKeys().isEmpty());
    }
};

QTEST_MAIN(TestFramelessWindow)
#include "tst_framelesswindow.moc"
