/*
 * Covers a Flyout from its placement beside a target, through its appearance animation, to its
 * closing, and the FlyoutView that can fill it. BoxView has a fixed size, so that expected
 * positions can be worked out by hand. Requested positions are then passed through
 * flyoutClampToScreen, which is tested first on a made-up screen and afterwards used to state what
 * exec and make must produce on the real one. Flyouts on the stack are built with false as their
 * last argument, because one that deletes itself on closing has to live on the heap.
 */
#include "kit/components/flyout/flyout.h"
#include "kit/components/iconwidget.h"
#include "kit/kittest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

namespace {

// A view of a fixed size, so that placements are plain arithmetic.
class BoxView : public FlyoutViewBase
{
public:
    // With the flyout's margins the hint becomes 100 + 15 + 15 = 130 by 50 + 8 + 20 = 78 for the
    // usual 100 x 50 box.
    explicit BoxView(QSize size) { setFixedSize(size); }
};

// Counts the animation managers owned directly by the flyout, found by object name. More than one
// would mean that an earlier exec left its manager behind.
int managerCount(const Flyout &flyout)
{
    return int(flyout.findChildren<QObject *>(QStringLiteral("sqwFlyoutAnimationManager"), Qt::FindDirectChildrenOnly)
                   .size());
}

// Read at run time, since the size of the screen depends on the platform the tests run on.
QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class TestFlyout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void clampsToTheScreen_data();
    void clampsToTheScreen();
    void makeWithoutTargetStaysHidden();
    void buildsLayoutAndShadow();
    void execReplacesTheManager();
    void appearances_data();
    void appearances();
    void placesNextToTarget_data();
    void placesNextToTarget();
    void outsidePressCloses();
    void viewCloseFadesOut();
    void keptFlyoutShowsAgain();
    void popupModeSwitchReshows();
    void flyoutViewLayout();
};

void TestFlyout::clampsToTheScreen_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QPoint>("expected");
    // Screen of these rows: QRect(0, 0, 800, 600), right() 799, bottom() 599.
    QTest::newRow("free: lifted by 4") << QPoint(100, 100) << QSize(200, 100) << QPoint(100, 96);
    // The lower limit for y is 599 - 100 + 5 = 504, and the requested 580 is pulled up to it.
    QTest::newRow("near bottom") << QPoint(100, 580) << QSize(200, 100) << QPoint(100, 599 - 100 + 5);
    // The bottom limit gives 599 - 900 + 5 = -296, which is then raised to 0. The top edge wins
    // when both cannot be met, so the start of the content stays visible.
    QTest::newRow("taller than screen") << QPoint(100, 300) << QSize(200, 900) << QPoint(100, 0);
    QTest::newRow("above top") << QPoint(100, -50) << QSize(200, 100) << QPoint(100, 0);
    // The right limit is 799 - (200 + 5) = 594.
    QTest::newRow("near right") << QPoint(700, 100) << QSize(200, 100) << QPoint(799 - 205, 96);
    // Works as for the height: 799 - 1005 = -206 is raised to 0, so the left edge wins.
    QTest::newRow("wider than screen") << QPoint(300, 100) << QSize(1000, 100) << QPoint(0, 96);
    QTest::newRow("left of screen") << QPoint(-40, 100) << QSize(100, 100) << QPoint(0, 96);
}

void TestFlyout::clampsToTheScreen()
{
    QFETCH(QPoint, pos);
    QFETCH(QSize, hint);
    QFETCH(QPoint, expected);
    QCOMPARE(flyoutClampToScreen(pos, hint, QRect(0, 0, 800, 600)), expected);
}

void TestFlyout::makeWithoutTargetStaysHidden()
{
    // Without a target there is no position to work out, so make returns a hidden flyout that
    // still remembers its animation type. The test owns it and deletes it.
    QPointer<Flyout> flyout = Flyout::make(new BoxView(QSize(100, 50)), nullptr, nullptr, FlyoutAnimationType::DropDown);
    QVERIFY(flyout);
    QVERIFY(!flyout->isVisible());
    QCOMPARE(flyout->animationType(), int(FlyoutAnimationType::DropDown));
    delete flyout;
}

void TestFlyout::buildsLayoutAndShadow()
{
    auto *view = new BoxView(QSize(100, 50));
    Flyout flyout(view, nullptr, false);
    // The flyout becomes the parent of the view, so the plain new above needs no delete.
    QCOMPARE(view->parentWidget(), &flyout);
    QCOMPARE(flyout.hBoxLayout()->contentsMargins(), QMargins(15, 8, 15, 20));
    QCOMPARE(view->graphicsEffect(), flyout.shadowEffect());
    QCOMPARE(flyout.shadowEffect()->blurRadius(), 35.0);
    QCOMPARE(flyout.shadowEffect()->offset(), QPointF(0, 8));
    QVERIFY(flyout.windowFlags() & Qt::Popup);
    QVERIFY(flyout.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(flyout.property("sqw").toString(), QStringLiteral("Flyout"));
    // A flyout without a view has no layout either, so callers must check hBoxLayout() for null.
    Flyout bare;
    QCOMPARE(bare.hBoxLayout(), nullptr);
    QCOMPARE(bare.view(), nullptr);
    AcrylicFlyout acrylic;
    QCOMPARE(acrylic.property("sqw").toString(), QStringLiteral("AcrylicFlyout"));
}

void TestFlyout::execReplacesTheManager()
{
    Flyout flyout(new BoxView(QSize(100, 50)), nullptr, false);
    flyout.exec(QPoint(200, 200), FlyoutAnimationType::DropDown);
    QCOMPARE(managerCount(flyout), 1);
    // Runs while the first appearance may still be going on. No events are processed before the
    // count, so the old manager must be gone as soon as exec returns.
    flyout.exec(QPoint(220, 200), FlyoutAnimationType::SlideLeft);
    QCOMPARE(managerCount(flyout), 1);
    QCOMPARE(flyout.animationType(), int(FlyoutAnimationType::SlideLeft));
    flyout.close();
}

void TestFlyout::appearances_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QPoint>("startOffset");
    QTest::addColumn<bool>("moves");
    // Offsets run from the final position to the start, with y growing downwards: PullUp starts 8
    // pixels below and rises, DropDown starts 8 above and sinks.
    QTest::newRow("PullUp") << int(FlyoutAnimationType::PullUp) << QPoint(0, 8) << true;
    QTest::newRow("DropDown") << int(FlyoutAnimationType::DropDown) << QPoint(0, -8) << true;
    QTest::newRow("SlideLeft") << int(FlyoutAnimationType::SlideLeft) << QPoint(8, 0) << true;
    QTest::newRow("SlideRight") << int(FlyoutAnimationType::SlideRight) << QPoint(-8, 0) << true;
    QTest::newRow("FadeIn") << int(FlyoutAnimationType::FadeIn) << QPoint() << false;
    QTest::newRow("None") << int(FlyoutAnimationType::None) << QPoint() << false;
    // A value that matches no enumerator is treated like None.
    QTest::newRow("out of range") << 17 << QPoint() << false;
}

void TestFlyout::appearances()
{
    QFETCH(int, type);
    QFETCH(QPoint, startOffset);
    QFETCH(bool, moves);
    Flyout flyout(new BoxView(QSize(100, 50)), nullptr, false);
    flyout.exec(QPoint(200, 200), FlyoutAnimationType(type));
    const QPoint end = flyoutClampToScreen(QPoint(200, 200), flyout.sizeHint(), available());
    if (moves) {
        // Checked before any event is processed, while the animation still stands at its first
        // frame: offset and fully transparent.
        QCOMPARE(flyout.pos(), end + startOffset);
        QCOMPARE(flyout.windowOpacity(), 0.0);
    } else {
        QCOMPARE(flyout.pos(), end);
    }
    if (type == int(FlyoutAnimationType::FadeIn)) {
        // Part of the way through the fade the window must not have moved.
        QTest::qWait(60);
        QCOMPARE(flyout.pos(), end);
    }
    // Picks None together with the out-of-range 17, which are opaque at once and do not fade in.
    if (type >= int(FlyoutAnimationType::None))
        QCOMPARE(flyout.windowOpacity(), 1.0);
    QTRY_COMPARE(flyout.pos(), end);
    QTRY_COMPARE(flyout.windowOpacity(), 1.0);
    flyout.close();
}

void TestFlyout::placesNextToTarget_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QPoint>("requested");
    // Target 80 x 30 at global (300, 200); flyout hint = view 100 x 50 + margins = 130 x 78.
    QTest::newRow("DropDown") << int(FlyoutAnimationType::DropDown) << QPoint(300 + 40 - 65, 230 - 8 + 8);
    QTest::newRow("PullUp") << int(FlyoutAnimationType::PullUp) << QPoint(300 + 40 - 65, 200 - 78 + 20);
    // Beside the target the hint is centred in height: 200 + 15 - 39 = 176, then 8 lower at 184.
    // To the left x is 300 - 130 + 8 = 178, to the right 300 + 80 - 8 = 372.
    QTest::newRow("SlideLeft") << int(FlyoutAnimationType::SlideLeft) << QPoint(300 - 130 + 8, 200 + 15 - 39 + 8);
    QTest::newRow("SlideRight") << int(FlyoutAnimationType::SlideRight) << QPoint(300 + 80 - 8, 200 + 15 - 39 + 8);
    QTest::newRow("None") << int(FlyoutAnimationType::None) << QPoint(300 - 15, 200 + 20 - 78 - 8);
}

void TestFlyout::placesNextToTarget()
{
    QFETCH(int, type);
    QFETCH(QPoint, requested);
    QWidget window;
    window.setGeometry(300, 200, 80, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The data rows assume this origin, so a window placed elsewhere is caught here and not as a
    // wrong flyout position.
    QCOMPARE(window.mapToGlobal(QPoint(0, 0)), QPoint(300, 200));
    Flyout *flyout = Flyout::make(new BoxView(QSize(100, 50)), &window, nullptr, FlyoutAnimationType(type), false);
    QCOMPARE(flyout->sizeHint(), QSize(130, 78));
    // Retried because the animated types begin 8 pixels away from the final place.
    QTRY_COMPARE(flyout->pos(), flyoutClampToScreen(requested, flyout->sizeHint(), available()));
    delete flyout;
}

void TestFlyout::outsidePressCloses()
{
    QWidget window;
    window.setGeometry(0, 0, 600, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The QPointer turns null when the flyout deletes itself, which is how the test notices it.
    QPointer<Flyout> flyout = new Flyout(new BoxView(QSize(100, 50)));
    QSignalSpy closed(flyout.data(), &Flyout::closed);
    flyout->exec(QPoint(200, 200), FlyoutAnimationType::None);
    QVERIFY(flyout->isVisible());
    // The view covers (15, 8) to (114, 57) of the flyout, so (50, 30) is a press on its content
    // and must not close it.
    QTest::mousePress(flyout.data(), Qt::LeftButton, {}, QPoint(50, 30));
    QVERIFY(flyout->isVisible());
    QTest::mouseRelease(flyout.data(), Qt::LeftButton, {}, QPoint(50, 30));
    // A press anywhere else closes it; a delete-on-close flyout is then deleted.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), window.mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The event goes to the other window and not to the flyout, which must notice it all the same.
    // The closed signal comes during this call; the deletion follows later from the event loop.
    QApplication::sendEvent(&window, &press);
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(flyout.isNull());
}

void TestFlyout::viewCloseFadesOut()
{
    auto *view = new BoxView(QSize(100, 50));
    QPointer<Flyout> flyout = new Flyout(view);
    flyout->exec(QPoint(100, 100), FlyoutAnimationType::None);
    Q_EMIT view->closed();
    // Still visible right after the signal: the view's request starts a fade, and the flyout is
    // deleted only when that is over.
    QVERIFY(flyout->isVisible());
    QTRY_VERIFY(flyout.isNull());
}

void TestFlyout::keptFlyoutShowsAgain()
{
    Flyout flyout(new BoxView(QSize(100, 50)), nullptr, false);
    flyout.exec(QPoint(100, 100), FlyoutAnimationType::None);
    flyout.close();
    // Lets the work queued by closing run before the same object is shown again.
    QApplication::processEvents();
    flyout.exec(QPoint(150, 100), FlyoutAnimationType::None);
    QVERIFY(flyout.isVisible());
    QCOMPARE(managerCount(flyout), 1);
    flyout.close();
}

void TestFlyout::popupModeSwitchReshows()
{
    Flyout flyout(new BoxView(QSize(100, 50)), nullptr, false);
    flyout.exec(QPoint(100, 100), FlyoutAnimationType::None);
    flyout.setPopupMode(false);
    // Qt hides a widget when its window flags change, so the switch has to show the flyout again
    // by itself.
    QVERIFY(flyout.isVisible());
    QCOMPARE(flyout.windowType(), Qt::Tool);
    // As a tool window it must appear without taking the focus; the attribute is removed again on
    // the way back to a popup.
    QVERIFY(flyout.testAttribute(Qt::WA_ShowWithoutActivating));
    flyout.setPopupMode(true);
    QCOMPARE(flyout.windowType(), Qt::Popup);
    QVERIFY(!flyout.testAttribute(Qt::WA_ShowWithoutActivating));
    flyout.close();
}

void TestFlyout::flyoutViewLayout()
{
    FlyoutView titleOnly(QStringLiteral("标题"), QString());
    QCOMPARE(titleOnly.iconWidget()->height(), 36);
    // The view is never shown, so isVisible() would be false for every child. isVisibleTo asks
    // whether a child would appear along with its parent.
    QVERIFY(!titleOnly.contentLabel()->isVisibleTo(&titleOnly));
    QVERIFY(titleOnly.titleLabel()->isVisibleTo(&titleOnly));
    QVERIFY(!titleOnly.closeButton()->isVisibleTo(&titleOnly));
    QCOMPARE(titleOnly.viewLayout()->contentsMargins(), QMargins(20, 5, 20, 5));
    // The title wraps at 120 columns at most (the offscreen screen gives 60).
    const QString longTitle(300, QLatin1Char('a'));
    // The blanks put in between the letters give the wrapping places to break the line.
    FlyoutView wrapped(QString(longTitle).replace(QLatin1Char('a'), QStringLiteral("a ")), QStringLiteral("c"),
                       QIcon(), QImage(), true);
    const int sw = QGuiApplication::primaryScreen()->size().width();
    // The limit depends on the screen: 800 pixels give min(600, 900) / 10 = 60 columns and 1920
    // give 900 / 10 = 90; a very narrow screen still gets 30.
    const int columns = std::clamp(std::min(sw - 200, 900) / 10, 30, 120);
    for (const QString &line : wrapped.titleLabel()->text().split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= columns, qPrintable(line));
    QVERIFY(wrapped.closeButton()->isVisibleTo(&wrapped));
    // With a close button the right margin shrinks from 20 to 6.
    QCOMPARE(wrapped.viewLayout()->contentsMargins(), QMargins(20, 5, 6, 5));
    QSignalSpy closed(&wrapped, &FlyoutViewBase::closed);
    // The button only makes the view emit closed; in a flyout that signal starts the fade seen in
    // viewCloseFadesOut.
    wrapped.closeButton()->click();
    QCOMPARE(closed.count(), 1);
    FlyoutView empty;
    QVERIFY(empty.title().isEmpty());
    auto *extra = new QLabel(QStringLiteral("x"));
    empty.addWidget(extra);
    QCOMPARE(extra->parentWidget(), &empty);
    // Null has to be tolerated: the step passes if the call returns.
    empty.addWidget(nullptr);
}

QTEST_MAIN(TestFlyout)
#include "tst_flyout.moc"
