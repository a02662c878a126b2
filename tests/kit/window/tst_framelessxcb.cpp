// A frameless window moved and resized through its own title bar and border on a real X
// server. Run it under xvfb-run; on any other platform it skips.
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/window/framelesswindow.h"
#include "kit/components/window/titlebar.h"
#include "kit/kittest.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

using namespace SableQt;

class TestFramelessXcb : public QObject
{
    Q_OBJECT

private:
    // Where the X server has the window now, as Qt last heard it.
    static QRect serverGeometry(QWidget &window) { return window.windowHandle()->geometry(); }

    // The pointer stays where the hand puts it while the window moves under it, so each event
    // is placed by its screen position, not by a position in the (moving) window.
    static void dragTo(QWindow *window, const QPoint &global)
    {
        QTest::mouseMove(window, window->mapFromGlobal(global));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server: run under xvfb-run");
        kittest::isolateDesktopSettings();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void movedByTheTitleBar()
    {
        SableWidget window;
        window.setWindowTitle(QStringLiteral("Drag me"));
        window.setGeometry(100, 100, 600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        const QPoint start = serverGeometry(window).topLeft();

        SableTitleBar *bar = window.titleBar();
        QWindow *handle = window.windowHandle();
        const QPoint grab = bar->titleLabel()->mapTo(&window, bar->titleLabel()->rect().center());
        const QPoint grabGlobal = handle->mapToGlobal(grab);
        QTest::mousePress(handle, Qt::LeftButton, {}, grab);
        for (int step = 1; step <= 4; ++step)
            dragTo(handle, grabGlobal + QPoint(20 * step, 10 * step));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(grabGlobal + QPoint(80, 40)));
        QTRY_COMPARE(serverGeometry(window).topLeft(), start + QPoint(80, 40));
        QCOMPARE(serverGeometry(window).size(), QSize(600, 400));
    }

    void resizedByItsBorder_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QRect>("expected"); // relative to the window's place before
        QTest::newRow("bottom-right corner") << QPoint(598, 398) << QPoint(50, 30) << QRect(0, 0, 650, 430);
        QTest::newRow("left border") << QPoint(1, 200) << QPoint(-40, 0) << QRect(-40, 0, 640, 400);
        QTest::newRow("top border, under the title bar") << QPoint(300, 2) << QPoint(0, 25) << QRect(0, 25, 600, 375);
        QTest::newRow("right border, down to the minimum") << QPoint(599, 200) << QPoint(-500, 0)
                                                           << QRect(0, 0, 300, 400);
    }

    void resizedByItsBorder()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, delta);
        QFETCH(QRect, expected);
        SableWidget window;
        window.setMinimumSize(300, 200);
        window.setGeometry(200, 150, 600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect before = serverGeometry(window);

        // Window-level events, as the border sits over whatever child is there.
        QWindow *handle = window.windowHandle();
        const QPoint pressGlobal = handle->mapToGlobal(press);
        QTest::mousePress(handle, Qt::LeftButton, {}, press);
        dragTo(handle, pressGlobal + delta / 2);
        dragTo(handle, pressGlobal + delta);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(pressGlobal + delta));
        QTRY_COMPARE(serverGeometry(window), expected.translated(before.topLeft()));
    }

    void maximiseFromTheTitleBar()
    {
        SableWidget window;
        window.setGeometry(100, 100, 600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SableTitleBar *bar = window.titleBar();
        QTest::mouseClick(bar->maximizeButton(), Qt::LeftButton);
        QTRY_VERIFY(window.isMaximized());
        QTRY_COMPARE(bar->maximizeButton()->toolTip(), QStringLiteral("Restore"));
        // A maximised window has no border to resize and no title bar to drag.
        const QRect maximized = serverGeometry(window);
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(1, 200));
        QTest::mouseMove(window.windowHandle(), QPoint(-60, 200));
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(-60, 200));
        QTest::qWait(50);
        QCOMPARE(serverGeometry(window), maximized);
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 24));
        QTRY_VERIFY(!window.isMaximized());
        QTRY_COMPARE(bar->maximizeButton()->toolTip(), QStringLiteral("Maximize"));
    }
};

QTEST_MAIN(TestFramelessXcb)
#include "tst_framelessxcb.moc"
