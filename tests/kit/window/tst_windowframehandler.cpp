/*
 * Feeds Windows messages straight into the frame handler of a SableWidget, with a
 * RecordingWindowSystem in place of the real system calls. The recorder logs calls as strings and
 * gives the answers a test sets on it, such as the maximised flag, the monitor and the client
 * origin. Most tests go through Fixture::send(), where a value means the handler took the message
 * with that result and nullopt means it left it to the system. The recorder must be installed
 * before the window is built, because construction already makes calls.
 */
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/window/framelesswindow.h"
#include "kit/components/window/titlebar.h"
#include "kit/components/window/windowframehandler.h"
#include "kit/kittest.h"
#include "recordingwindowsystem.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;
using kittest::RecordingWindowSystem;

namespace {

namespace M = WindowMessage;

// What applyBackdrop asks of the system for a window without Mica in the light theme.
const QStringList plainLightBackdrop = {
    QStringLiteral("Composition 26 [0]"), QStringLiteral("Dwm 20=0"), QStringLiteral("Dwm 33=2"),
    QStringLiteral("Composition 19 [0,0,0,0]"), QStringLiteral("Extend 0 0 0 0"), QStringLiteral("Dwm 38=1"),
    QStringLiteral("Dwm 1029=0")};

// A shown 800 x 600 frameless window wired to the recording system.
struct Fixture
{
    // The order of these members matters: the recorder exists before it is installed, and the
    // window comes last. Destruction runs in reverse, so the window goes while the recorder is
    // still in place.
    RecordingWindowSystem system;
    kittest::InstalledWindowSystem installed{&system};
    SableWidget window;

    Fixture()
    {
        window.setWindowTitle(QStringLiteral("Pump station"));
        window.setGeometry(100, 100, 800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Read after show(), when the window has its place on the screen. The handler needs this
        // origin to turn the screen position in a message into a window position.
        system.clientOrigin = window.mapToGlobal(QPoint(0, 0));
        // Drops what construction and showing logged, so a test sees only the calls it causes.
        system.calls.clear();
    }

    QAbstractButton *maxButton() const { return window.titleBar()->maximizeButton(); }

    // A given local point is turned into screen coordinates and replaces lParam. The default (-1,
    // -1) means no point and lets lParam through, so tests that pass a pointer must keep it.
    std::optional<qintptr> send(quint32 message, QPoint local = QPoint(-1, -1), quintptr wParam = 0,
                                qintptr lParam = 0)
    {
        if (local != QPoint(-1, -1))
            lParam = lParamFromPoint(window.mapToGlobal(local));
        // A value no test expects, so a handler that claims a message without setting a result
        // fails the comparison.
        qintptr result = -12345;
        if (!window.frameHandler()->handleMessage({window.winId(), message, wParam, lParam}, &result))
            return std::nullopt;
        return result;
    }

    QPoint centreOf(QWidget *child) const { return child->mapTo(&window, child->rect().center()); }
};

} // namespace

class TestWindowFrameHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Some tests switch to Dark, and the logged backdrop calls depend on the theme.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void constructionAddsTheFrameStylesBetweenTwoBackdrops()
    {
        // Fixture would not do here, as it clears the very calls this test compares.
        RecordingWindowSystem system;
        kittest::InstalledWindowSystem installed(&system);
        SableWidget window;
        // Mica needs Windows 11, so here it stays off.
        QVERIFY(!window.isMicaEffectEnabled());
        // Fifteen entries in strict order: seven backdrop calls, the added style, then the same
        // seven again.
        const QStringList expected = plainLightBackdrop + QStringList{QStringLiteral("AddStyle c70000")}
            + plainLightBackdrop;
        QCOMPARE(system.calls, expected);
    }

    void forcedMicaBackdropClearsFirst_data()
    {
        QTest::addColumn<bool>("composition");
        QTest::addColumn<QStringList>("expected");
        // The first two entries are the ones that end the plain backdrop, so the old state is
        // cleared before the new one is set by the last two.
        QTest::newRow("with the composition call")
            << true
            << QStringList{"Dwm 38=1", "Dwm 1029=0", "Composition 26 [1]", "Dwm 20=1", "Dwm 33=2",
                           "Composition 19 [5,0,0,0]", "Extend 16777215 16777215 0 0", "Dwm 38=2", "Dwm 1029=1"};
        // Only the two Composition entries drop out; the other seven keep their order.
        QTest::newRow("composition call missing")
            << false
            << QStringList{"Dwm 38=1", "Dwm 1029=0", "Dwm 20=1", "Dwm 33=2", "Extend 16777215 16777215 0 0",
                           "Dwm 38=2", "Dwm 1029=1"};
    }

    void forcedMicaBackdropClearsFirst()
    {
        QFETCH(bool, composition);
        QFETCH(QStringList, expected);
        ThemeManager::instance()->setTheme(Theme::Dark);
        RecordingWindowSystem system;
        system.composition = composition;
        kittest::InstalledWindowSystem installed(&system);
        // A plain QWidget has no frame handler, so the log holds nothing but the calls of
        // applyBackdrop().
        QWidget window;
        applyBackdrop(&window, true, true);
        QCOMPARE(system.calls, expected);
    }

    void themeChangeReappliesTheBackdropOnceFromTheTimer()
    {
        Fixture f;
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(f.system.calls.isEmpty()); // newer builds: only from the zero-interval timer
        QTRY_VERIFY(!f.system.calls.isEmpty());
        // Leaves time for a second run to show up: two would log 14 calls instead of 7.
        QTest::qWait(20);
        QCOMPARE(f.system.calls.size(), plainLightBackdrop.size());
        QCOMPARE(f.system.calls.at(0), QStringLiteral("Composition 26 [1]"));
        QCOMPARE(f.system.calls.at(1), QStringLiteral("Dwm 20=1"));
    }

    void hitTestOverTheWindow_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<qintptr>("expected");
        // The expected values are the Windows hit-test codes: 13 top-left corner, 2 caption, 1
        // client area, 9 maximise button. The title text and the close button count as client
        // area, so their mouse events stay with Qt.
        QTest::newRow("top-left corner") << "corner" << false << qintptr(13);
        QTest::newRow("empty title bar") << "caption" << false << qintptr(2);
        QTest::newRow("title text") << "title" << false << qintptr(1);
        QTest::newRow("maximise button") << "max" << false << qintptr(9);
        QTest::newRow("close button") << "close" << false << qintptr(1);
        QTest::newRow("page") << "page" << false << qintptr(1);
        QTest::newRow("maximised: corner is caption") << "corner" << true << qintptr(2);
        QTest::newRow("maximised: maximise button") << "max" << true << qintptr(9);
    }

    void hitTestOverTheWindow()
    {
        QFETCH(QString, where);
        QFETCH(bool, maximized);
        QFETCH(qintptr, expected);
        Fixture f;
        // Only the recorder says maximised; the window keeps its 800 x 600 size, so the points
        // below stay valid and the handler has to ask the system, not Qt.
        f.system.maximized = maximized;
        QPoint local;
        if (where == "corner")
            local = QPoint(2, 2);
        else if (where == "caption")
            local = QPoint(400, 24);
        else if (where == "title")
            local = f.centreOf(f.window.titleBar()->titleLabel());
        else if (where == "max")
            local = f.centreOf(f.maxButton());
        else if (where == "close")
            local = f.centreOf(f.window.titleBar()->closeButton());
        else
            local = QPoint(400, 300);
        QCOMPARE(f.send(M::NcHitTest, local), std::optional<qintptr>(expected));
    }

    void hitTestFallsBackToQtWhenTheSystemCannotConvert()
    {
        Fixture f;
        // With no origin from the system, the handler has to convert the position through Qt.
        f.system.clientOrigin.reset();
        // In an 800 x 600 window this point is within 3 px of both the right and bottom edges,
        // which is 17, the bottom-right corner.
        QCOMPARE(f.send(M::NcHitTest, QPoint(798, 597)), std::optional<qintptr>(17));
        QCOMPARE(f.send(M::NcHitTest, QPoint(400, 24)), std::optional<qintptr>(2));
        // Beyond the window: left to the system.
        QCOMPARE(f.send(M::NcHitTest, QPoint(900, 300)), std::nullopt);
    }

    void calcSizeShrinksOnlyAMaximisedWindow_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<quintptr>("wParam");
        QTest::addColumn<QRect>("expected"); // left, top, right, bottom as x, y, w, h
        QTest::addColumn<qintptr>("result");
        QTest::newRow("normal") << false << false << quintptr(1) << QRect(-8, -8, 1928, 1048) << qintptr(0x300);
        QTest::newRow("normal, no wParam") << false << false << quintptr(0) << QRect(-8, -8, 1928, 1048)
                                           << qintptr(0);
        // The maximised window hangs 8 px over each side of the work area, and each side comes in
        // by that much: -8 to 0, 1928 to 1920, 1048 to 1040.
        QTest::newRow("maximised") << true << false << quintptr(1) << QRect(0, 0, 1920, 1040) << qintptr(0x300);
        // The system calls this one maximised as well, but its rectangle equals the whole monitor,
        // so it must not shrink.
        QTest::newRow("full screen") << true << true << quintptr(1) << QRect(-8, -8, 1928, 1048) << qintptr(0x300);
    }

    void calcSizeShrinksOnlyAMaximisedWindow()
    {
        QFETCH(bool, maximized);
        QFETCH(bool, fullScreen);
        QFETCH(quintptr, wParam);
        QFETCH(QRect, expected);
        QFETCH(qintptr, result);
        Fixture f;
        f.system.maximized = maximized;
        const FrameRect windowRect{-8, -8, 1928, 1048};
        f.system.rect = windowRect;
        f.system.monitor = MonitorRects{fullScreen ? windowRect : FrameRect{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
        // The handler edits this rectangle in place through lParam, so it must outlive the call
        // and is read only afterwards.
        FrameRect proposed = windowRect;
        QCOMPARE(f.send(M::NcCalcSize, QPoint(-1, -1), wParam, reinterpret_cast<qintptr>(&proposed)),
                 std::optional<qintptr>(result));
        QCOMPARE(QRect(proposed.left, proposed.top, proposed.right, proposed.bottom), expected);
    }

    void minMaxInfoPlacesTheMaximisedWindow()
    {
        Fixture f;
        // Odd starting values show that a message left unhandled also leaves the placement
        // untouched.
        MaxPlacement placement{QPoint(1, 1), QSize(1, 1)};
        const qintptr lParam = reinterpret_cast<qintptr>(&placement);
        QCOMPARE(f.send(M::GetMinMaxInfo, QPoint(-1, -1), 0, lParam), std::nullopt); // no monitor known
        QCOMPARE(placement.size, QSize(1, 1));
        f.system.monitor = MonitorRects{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
        QCOMPARE(f.send(M::GetMinMaxInfo, QPoint(-1, -1), 0, lParam), std::optional<qintptr>(0));
        // The reverse of the calc-size case: the 1920 x 1040 work area grows by 8 px on each side,
        // giving 1920 + 16 by 1040 + 16, placed at -8, -8.
        QCOMPARE(placement.position, QPoint(-8, -8));
        QCOMPARE(placement.size, QSize(1936, 1056));
    }

    void activationKeepsTheSystemFromPaintingAFrame()
    {
        Fixture f;
        f.system.defaultResult = 7;
        QCOMPARE(f.send(M::NcActivate, QPoint(-1, -1), 1, 0), std::optional<qintptr>(7));
        // wParam passes through, but the lParam of 0 arrives as -1, which tells DefWindowProc not
        // to repaint the non-client area. Its result, 7, must be handed back unchanged.
        QCOMPARE(f.system.calls, QStringList{QStringLiteral("DefWindowProc 86 1 -1")});
    }

    void maximiseButtonClickedThroughTheNonClientArea()
    {
        Fixture f;
        const QPoint button = f.centreOf(f.maxButton());
        // The press only gives the button its down look and remembers it; maximising waits for the
        // release over the same button.
        QCOMPARE(f.send(M::NcLButtonDown, button), std::optional<qintptr>(0));
        QVERIFY(f.maxButton()->isDown());
        QCOMPARE(f.window.frameHandler()->pressedButton(), f.maxButton());
        QVERIFY(!f.window.isMaximized());
        QCOMPARE(f.send(M::NcLButtonUp, button), std::optional<qintptr>(0));
        QVERIFY(f.window.isMaximized());
        QVERIFY(f.system.calls.contains(QStringLiteral("SendMessage 202 0 0")));
        QTRY_COMPARE(f.maxButton()->toolTip(), QStringLiteral("Restore"));
        QCOMPARE(f.window.frameHandler()->pressedButton(), nullptr);
    }

    void pressOnTheButtonReleasedElsewhereDoesNothing()
    {
        Fixture f;
        QCOMPARE(f.send(M::NcLButtonDown, f.centreOf(f.maxButton())), std::optional<qintptr>(0));
        QVERIFY(f.maxButton()->isDown());
        // Still consumed, because a press was pending: the release ends it without a click.
        QCOMPARE(f.send(M::NcLButtonUp, QPoint(400, 24)), std::optional<qintptr>(0));
        QVERIFY(!f.maxButton()->isDown());
        QVERIFY(!f.window.isMaximized());
        QCOMPARE(f.window.frameHandler()->pressedButton(), nullptr);
        // A release with nothing pressed and not over the button is the system's.
        QCOMPARE(f.send(M::NcLButtonUp, QPoint(400, 24)), std::nullopt);
    }

    void pressedLookEndsOnLeaveCancelAndStateChange()
    {
        Fixture f;
        const QPoint button = f.centreOf(f.maxButton());
        f.send(M::NcLButtonDown, button);
        // The look is cleared, yet the message is passed on, unlike CancelMode, which is consumed
        // while a button is pressed.
        QCOMPARE(f.send(M::NcMouseLeave), std::nullopt); // also the system's
        QVERIFY(!f.maxButton()->isDown());

        f.send(M::NcLButtonDown, button);
        QCOMPARE(f.send(M::CancelMode), std::optional<qintptr>(0));
        QVERIFY(!f.maxButton()->isDown());
        QCOMPARE(f.window.frameHandler()->pressedButton(), nullptr);
        QCOMPARE(f.send(M::CancelMode), std::nullopt); // nothing pressed any more

        f.send(M::NcLButtonDown, button);
        // No message is sent this time; the handler has to notice the window's own state change.
        f.window.setWindowState(Qt::WindowMinimized);
        QCOMPARE(f.window.frameHandler()->pressedButton(), nullptr);
        QVERIFY(!f.maxButton()->isDown());
    }

    void doubleClickOnTheCaptionTogglesMaximise()
    {
        Fixture f;
        // The title text is client area in the hit test, so the handler leaves a double click
        // there alone.
        QCOMPARE(f.send(M::NcLButtonDblClk, f.centreOf(f.window.titleBar()->titleLabel())), std::nullopt);
        QVERIFY(!f.window.isMaximized());
        QCOMPARE(f.send(M::NcLButtonDblClk, QPoint(400, 24)), std::optional<qintptr>(0));
        QVERIFY(f.window.isMaximized());
    }

    void disabledOrHiddenMaximiseButtonIsNoButton()
    {
        Fixture f;
        const QPoint button = f.centreOf(f.maxButton());
        f.maxButton()->setEnabled(false);
        QCOMPARE(f.send(M::NcHitTest, button), std::optional<qintptr>(1)); // a child of the bar
        QCOMPARE(f.send(M::NcLButtonDown, button), std::nullopt);
        // Enabled again first, so that the hidden bar is the only reason left for the button not
        // to count.
        f.maxButton()->setEnabled(true);
        f.window.titleBar()->hide();
        QCOMPARE(f.send(M::NcHitTest, button), std::optional<qintptr>(1));
    }

    void otherMessagesAreNotHandled()
    {
        Fixture f;
        QCOMPARE(f.send(0x0200 /* mouse move */, QPoint(10, 10)), std::nullopt);
        // send() passes 0 as lParam by default, so there is no rectangle to edit and the handler
        // must decline instead of following a null pointer.
        QCOMPARE(f.send(M::NcCalcSize), std::nullopt); // no lParam
        qintptr result = 0;
        // The pointer to result merely fills the message argument; the foreign event type alone
        // must be enough for a refusal.
        QVERIFY(!f.window.frameHandler()->handleNativeEvent("xcb_generic_event_t", &result, &result));
    }
};

QTEST_MAIN(TestWindowFrameHandler)
#include "tst_windowframehandler.moc"
