/*
 * Drives the title bar of a shown SableWidget with synthesised mouse events, window state changes
 * and a language switch, then reads the result back from the bar, its buttons and the window. Each
 * test builds its own TitleBarFixture, so no window state carries over from one test to the next.
 * Gestures meant for the bar are sent to the bar in its own coordinates, even over a button, while
 * button clicks go to the child widget itself. Expected positions follow from the fixture's 640 x
 * 480 window.
 */
#include "kit/common/sabletranslator.h"
#include "kit/common/thememanager.h"
#include "kit/components/navigation/navigationpanel.h"
#include "kit/components/tooltip/tooltip.h"
#include "kit/components/basic/label.h"
#include "kit/components/window/framelesswindow.h"
#include "kit/components/window/titlebar.h"
#include "kit/kittest.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

namespace {

using kittest::grabOf;

// The 32 px source is larger than the 18 px icon label, so the bar has to scale it; one flat
// colour keeps the centre pixel predictable after scaling.
QIcon solidIcon(QColor color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(color);
    return QIcon(pixmap);
}

struct TitleBarFixture
{
    SableWidget window;

    TitleBarFixture()
    {
        window.setWindowTitle(QStringLiteral("Boiler house"));
        window.setGeometry(200, 150, 640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    SableTitleBar *bar() const { return window.titleBar(); }
    // Bar coordinates, worked out from the current width: (320, 24) at 640 px, and still the
    // middle of the bar once the window is maximised.
    QPoint emptyPart() const { return QPoint(bar()->width() / 2, 24); }
};

} // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void layoutOfTheBar()
    {
        TitleBarFixture f;
        QCOMPARE(f.bar()->geometry(), QRect(0, 0, 640, 48));
        QCOMPARE(f.bar()->property("sqw").toString(), QStringLiteral("SableTitleBar"));
        QAbstractButton *close = f.bar()->closeButton();
        QCOMPARE(close->size(), QSize(46, 32));
        QCOMPARE(close->geometry().topRight(), QPoint(639, 0));
        // QRect::right() is x + width - 1, hence the + 1. The close button starts at 640 - 46 =
        // 594, so the maximise button must end at 593, leaving no gap.
        QCOMPARE(f.bar()->maximizeButton()->geometry().right() + 1, close->x());
        QCOMPARE(f.bar()->maximizeButton()->objectName(), QStringLiteral("MaximizeButton"));
        QCOMPARE(f.bar()->minimizeButton()->toolTip(), QStringLiteral("Minimize"));
        QCOMPARE(close->toolTip(), QStringLiteral("Close"));
        QCOMPARE(f.bar()->maximizeButton()->toolTip(), QStringLiteral("Maximize"));
        QCOMPARE(f.bar()->iconLabel()->size(), QSize(18, 18));
    }

    void followsTitleAndIcon()
    {
        TitleBarFixture f;
        QCOMPARE(f.bar()->titleLabel()->text(), QStringLiteral("Boiler house"));
        // Markup in a title must show literally. The plain text format matters as much as the
        // text, since an auto-detecting label would render the tags as bold.
        f.window.setWindowTitle(QStringLiteral("Boiler house <b>2</b>"));
        QCOMPARE(f.bar()->titleLabel()->text(), QStringLiteral("Boiler house <b>2</b>"));
        QCOMPARE(f.bar()->titleLabel()->textFormat(), Qt::PlainText);
        QVERIFY(f.bar()->iconLabel()->pixmap().isNull());
        f.window.setWindowIcon(solidIcon(Qt::red));
        const QImage icon = f.bar()->iconLabel()->pixmap().toImage();
        QCOMPARE(icon.size(), QSize(18, 18));
        QCOMPARE(icon.pixelColor(9, 9), QColor(Qt::red));
    }

    void maximiseButtonFollowsTheWindowState()
    {
        TitleBarFixture f;
        QAbstractButton *max = f.bar()->maximizeButton();
        f.window.showMaximized(); // by any route, not the button
        // No retry here: the tool tip and the property must already be up to date when
        // showMaximized() returns.
        QCOMPARE(max->toolTip(), QStringLiteral("Restore"));
        QCOMPARE(max->property("windowMaximized").toBool(), true);
        f.window.showNormal();
        QCOMPARE(max->toolTip(), QStringLiteral("Maximize"));
        QTest::mouseClick(max, Qt::LeftButton);
        QVERIFY(f.window.isMaximized());
        QTRY_COMPARE(max->toolTip(), QStringLiteral("Restore"));
        QTest::mouseClick(max, Qt::LeftButton);
        QVERIFY(!f.window.isMaximized());
    }

    void buttonsMinimiseAndClose()
    {
        TitleBarFixture f;
        QTest::mouseClick(f.bar()->minimizeButton(), Qt::LeftButton);
        QVERIFY(f.window.isMinimized());
        // Brings the window back so that the next click lands on a shown button.
        f.window.showNormal();
        QTest::mouseClick(f.bar()->closeButton(), Qt::LeftButton);
        // The window is a member of the fixture, so closing may only hide it; it is destroyed
        // together with f.
        QVERIFY(!f.window.isVisible());
    }

    void dragAreaExcludesTheButtons()
    {
        TitleBarFixture f;
        QVERIFY(f.bar()->isDragArea(f.emptyPart()));
        // The title label is a child of the bar like the buttons, yet it counts as part of the
        // drag area.
        QVERIFY(f.bar()->isDragArea(f.bar()->titleLabel()->geometry().center()));
        for (QAbstractButton *button :
             {f.bar()->minimizeButton(), f.bar()->maximizeButton(), f.bar()->closeButton()})
            QVERIFY(!f.bar()->isDragArea(button->geometry().center()));
        QVERIFY(!f.bar()->isDragArea(QPoint(-1, 10)));
    }

    void dragMovesTheWindowByHandWhenTheSystemCannot()
    {
        TitleBarFixture f;
        const QPoint start = f.window.pos();
        const QPoint grab = f.bar()->titleLabel()->geometry().center();
        QTest::mousePress(f.bar(), Qt::LeftButton, {}, grab);
        // One move only: positions are local to the bar, and once the window has moved, the same
        // local point is a different place on the screen.
        QTest::mouseMove(f.bar(), grab + QPoint(30, 20));
        QTest::mouseRelease(f.bar(), Qt::LeftButton, {}, grab + QPoint(30, 20));
        QTRY_COMPARE(f.window.pos(), start + QPoint(30, 20));
    }

    void pressOnAButtonOrAMaximisedWindowDoesNotMove()
    {
        TitleBarFixture f;
        const QPoint start = f.window.pos();
        QAbstractButton *min = f.bar()->minimizeButton();
        const QPoint onButton = min->geometry().center();
        // Sent to the bar, not to the button, so it is the bar's own check of the position that
        // must refuse the drag.
        QTest::mousePress(f.bar(), Qt::LeftButton, {}, onButton);
        QTest::mouseMove(f.bar(), onButton + QPoint(-40, 10));
        QTest::mouseRelease(f.bar(), Qt::LeftButton, {}, onButton + QPoint(-40, 10));
        QCOMPARE(f.window.pos(), start);

        f.window.showMaximized();
        const QRect maximized = f.window.geometry();
        QTest::mousePress(f.bar(), Qt::LeftButton, {}, f.emptyPart());
        QTest::mouseMove(f.bar(), f.emptyPart() + QPoint(50, 50));
        QTest::mouseRelease(f.bar(), Qt::LeftButton, {}, f.emptyPart() + QPoint(50, 50));
        QCOMPARE(f.window.geometry(), maximized);
    }

    void doubleClickTogglesOnlyOffTheButtons()
    {
        TitleBarFixture f;
        QTest::mouseDClick(f.bar(), Qt::LeftButton, {}, f.bar()->closeButton()->geometry().center());
        QVERIFY(!f.window.isMaximized());
        QTest::mouseDClick(f.bar(), Qt::LeftButton, {}, f.emptyPart());
        QVERIFY(f.window.isMaximized());
        // emptyPart() is evaluated again because maximising may have changed the width of the bar.
        QTest::mouseDClick(f.bar(), Qt::LeftButton, {}, f.emptyPart());
        QVERIFY(!f.window.isMaximized());
    }

    void hoveredCloseButtonIsRedWithAWhiteIcon()
    {
        TitleBarFixture f;
        QAbstractButton *close = f.bar()->closeButton();
        QTest::mouseMove(close, QPoint(5, 5));
        QTRY_VERIFY(close->underMouse());
        const QImage image = grabOf(*close);
        // (3, 3) lies near the corner, clear of the icon, so it shows the bare hover background.
        QCOMPARE(image.pixel(3, 3), qRgb(232, 17, 35));
        // Scans the 12 x 12 square around the centre (23, 16) of the 46 x 32 button. The
        // background's red, 232, already passes the first test, so green decides: it is 17 on the
        // background and about 136 for a half-covered icon pixel. Thin antialiased lines need not
        // reach pure white.
        bool white = false;
        for (int y = 10; y < 22 && !white; ++y)
            for (int x = 17; x < 29 && !white; ++x)
                white = qRed(image.pixel(x, y)) > 230 && qGreen(image.pixel(x, y)) > 120; // towards white on red
        QVERIFY(white);
    }

    void toolTipsFollowTheLanguage()
    {
        TitleBarFixture f;
        NavigationPanel panel;
        SableTranslator *translator = installSableTranslator(qApp, QLocale(QStringLiteral("zh_CN")));
        QVERIFY(translator);
        // Widgets get LanguageChange as a posted event, so it is delivered here by hand before the
        // tool tips are read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(f.bar()->minimizeButton()->toolTip(), QStringLiteral("最小化"));
        QCOMPARE(f.bar()->maximizeButton()->toolTip(), QStringLiteral("最大化"));
        QCOMPARE(f.bar()->closeButton()->toolTip(), QStringLiteral("关闭"));
        QCOMPARE(panel.menuButton()->toolTip(), QStringLiteral("打开导航"));
        QCOMPARE(panel.returnButton()->toolTip(), QStringLiteral("返回"));
        // The state change picks a new text while the translator is installed, so that one must
        // come out translated too.
        f.window.showMaximized();
        QCOMPARE(f.bar()->maximizeButton()->toolTip(), QStringLiteral("向下还原"));
        // The test owns the translator. Removing it triggers a second LanguageChange, which must
        // bring the English texts back.
        QCoreApplication::removeTranslator(translator);
        delete translator;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(f.bar()->minimizeButton()->toolTip(), QStringLiteral("Minimize"));
        QCOMPARE(panel.menuButton()->toolTip(), QStringLiteral("Open Navigation"));
    }

    void buttonsShowTheKitToolTip()
    {
        TitleBarFixture f;
        NavigationPanel panel;
        for (QWidget *button : {static_cast<QWidget *>(f.bar()->closeButton()),
                                static_cast<QWidget *>(panel.menuButton())}) {
            // The filter is found as a child of the button it serves; returning true from
            // eventFilter() consumes the help event.
            auto *filter = button->findChild<ToolTipFilter *>();
            QVERIFY(filter);
            QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
            QVERIFY(filter->eventFilter(button, &help)); // the native tip never shows
        }
        auto *filter = f.bar()->closeButton()->findChild<ToolTipFilter *>();
        QCOMPARE(filter->position(), ToolTipPosition::Bottom);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), f.bar()->closeButton()->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(f.bar()->closeButton(), &enter);
        // The tip may be created late, so the pointer is checked before it is used on each retry.
        QTRY_VERIFY(filter->toolTip() && filter->toolTip()->isVisible());
        QCOMPARE(filter->toolTip()->text(), QStringLiteral("Close"));
    }

    void barMovesToANewWindow()
    {
        TitleBarFixture f;
        SableWidget other;
        other.setWindowTitle(QStringLiteral("Second"));
        auto *bar = new SableTitleBar(&f.window);
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Boiler house"));
        // Reparenting must both read the new window's title at once and stop following the old
        // window, which the later title change proves.
        bar->setParent(&other);
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Second"));
        f.window.setWindowTitle(QStringLiteral("not followed any more"));
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Second"));
        delete bar;
    }
};

QTEST_MAIN(TestTitleBar)
#include "tst_titlebar.moc"
