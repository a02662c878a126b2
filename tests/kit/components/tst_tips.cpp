/*
 * Drives the state tool tip, its close button and the teaching tip as real widgets, and checks the
 * tip placement function with plain numbers. Qt Test calls the private slots one after another; a
 * slot whose name ends in _data fills the rows for the slot it is named after. Widget tests send
 * synthetic mouse events or call setters, then read geometry, layouts and signal counts. The ones
 * about fading and closing let the event loop run, so their waits are tied to the delays under
 * test.
 */
#include "kit/common/sableicon.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/imagelabel.h"
#include "kit/components/iconwidget.h"
#include "kit/components/tips/statetooltip.h"
#include "kit/components/tips/teachingtip.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace SableQt;
using Tail = TeachingTipTailPosition;

Q_DECLARE_METATYPE(QMargins)

class TestTips : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test.
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Runs again before each test function and data row. The theme manager is a shared singleton,
    // so a theme set by one test would otherwise carry over into the next.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void closeButtonFeedback()
    {
        StateCloseButton button;
        QCOMPARE(button.size(), QSize(12, 12));
        // Sent straight to the button, so the result does not depend on where the real cursor is.
        // sendEvent delivers synchronously, which is why the state can be read on the next line.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(&button, &enter);
        QVERIFY(button.isEnter());
        QTest::mousePress(&button, Qt::LeftButton);
        QVERIFY(button.isPressed());
        QTest::mouseRelease(&button, Qt::LeftButton);
        QVERIFY(!button.isPressed());
        // Pressed again and left without a release: leaving has to clear the pressed state as well
        // as the hover state, or the button would stay drawn as pressed.
        QTest::mousePress(&button, Qt::LeftButton);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        QVERIFY(!button.isEnter());
        QVERIFY(!button.isPressed());
    }

    void stateToolTipLaysOutItsLabels()
    {
        StateToolTip tip(QStringLiteral("Exporting"), QStringLiteral("Please wait while the project is written"));
        QCOMPARE(tip.property("sqw").toString(), QStringLiteral("StateToolTip"));
        const int wider = std::max(tip.titleLabel()->width(), tip.contentLabel()->width());
        // The wider of the two labels sets the width, plus 56 px for the space around it; the
        // height is 51 either way. A 200 px content label above a shorter title gives 256 x 51,
        // with the close button at x = 232.
        QCOMPARE(tip.size(), QSize(wider + 56, 51));
        QCOMPARE(tip.titleLabel()->pos(), QPoint(32, 9));
        QCOMPARE(tip.contentLabel()->pos(), QPoint(12, 27));
        QCOMPARE(tip.closeButton()->pos(), QPoint(tip.width() - 24, 19));
        // Now the title is the wider label, so the tip has to resize within setTitle itself; no
        // event loop runs before the width is read.
        tip.setTitle(QStringLiteral("A much longer title than the content has ever been"));
        QCOMPARE(tip.width(), tip.titleLabel()->width() + 56);
        QCOMPARE(tip.title(), QStringLiteral("A much longer title than the content has ever been"));
    }

    void rotateAngleWraps_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("stored");
        // Angles are stored in 0 to 359. A negative one needs more than a plain remainder: in C++
        // -725 % 360 is -5, and adding 360 gives the expected 355. A full turn such as 720 comes
        // back to 0, not 360.
        QTest::newRow("-30") << -30 << 330;
        QTest::newRow("720") << 720 << 0;
        QTest::newRow("365") << 365 << 5;
        QTest::newRow("-725") << -725 << 355;
    }

    void rotateAngleWraps()
    {
        StateToolTip tip;
        QFETCH(int, given);
        tip.setRotateAngle(given);
        // QTEST compares with the "stored" column of the current row.
        QTEST(tip.rotateAngle(), "stored");
    }

    void doneFadesOutAfterASecond()
    {
        StateToolTip tip(QStringLiteral("Task"), QStringLiteral("Running"));
        tip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tip));
        QVERIFY(tip.rotateTimer()->isActive());
        QSignalSpy done(&tip, &StateToolTip::doneChanged);
        QSignalSpy closed(&tip, &StateToolTip::closedSignal);
        tip.setDone(true);
        // Setting the same state twice must announce it once, hence the single doneChanged below.
        tip.setDone(true);
        QCOMPARE(done.count(), 1);
        // 300 ms is well inside the one-second pause, so the tip must still be fully opaque here.
        QTest::qWait(300);
        QCOMPARE(tip.opacityEffect()->opacity(), 1.0);
        // The limit of 2000 ms leaves room for the pause and the fade that follows it. Closing
        // must also stop the spinner's timer and hide the tip.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 2000);
        QVERIFY(!tip.rotateTimer()->isActive());
        QVERIFY(!tip.isVisible());
    }

    void undoneWithinASecondCancelsTheFade()
    {
        StateToolTip tip(QStringLiteral("Task"), QStringLiteral("Running"));
        tip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tip));
        QSignalSpy closed(&tip, &StateToolTip::closedSignal);
        tip.setDone(true);
        QTest::qWait(200);
        // The first "done" is taken back through setState and the second through setDone, so both
        // setters have to cancel the pending fade.
        tip.setState(false);
        tip.setDone(true);
        QTest::qWait(200);
        tip.setDone(false);
        // Well past the second of either "done": no fade, no close.
        QTest::qWait(1400);
        // The last wait ends about 1800 ms after the first "done" and 1600 ms after the second, so
        // a pending timer left over from either would have fired by now.
        QCOMPARE(closed.count(), 0);
        QCOMPARE(tip.opacityEffect()->opacity(), 1.0);
        QVERIFY(tip.rotateTimer()->isActive());
        QVERIFY(tip.isVisible());
    }

    void tailNames()
    {
        QCOMPARE(teachingTipTailPositionName(Tail::Top), QStringLiteral("Top"));
        QCOMPARE(teachingTipTailPositionName(Tail::RightBottom), QStringLiteral("RightBottom"));
        QCOMPARE(teachingTipTailPositionName(Tail::None), QStringLiteral("None"));
        // A value outside the enumeration is named "Bottom". The placement function treats such
        // values differently: it places them like None.
        QCOMPARE(teachingTipTailPositionName(Tail(42)), QStringLiteral("Bottom"));
    }

    // Target (400, 300) 100 x 40; tip 200 x 120, view 80 high; margins 15, 8, 15, 20.
    void tipPositionTable_data()
    {
        QTest::addColumn<int>("tail");
        QTest::addColumn<QPoint>("pos");
        // The tail names the tip's side that faces the target, so Top puts the tip below it.
        // Margins are taken off so that the view, not the transparent border, is lined up: x = 400
        // + 50 - 100 = 350, y = 340 - 8 = 332. For Bottom, y = 300 - 120 + 20 = 200.
        QTest::newRow("Top") << int(Tail::Top) << QPoint(350, 332);
        QTest::newRow("Bottom") << int(Tail::Bottom) << QPoint(350, 200);
        // Beside the target, the view is centred rather than the whole tip: y = 300 + 20 - 80 / 2
        // - 8 = 272. Left gives x = 500 - 15 = 485 and Right gives x = 400 - 200 + 15 = 215.
        QTest::newRow("Left") << int(Tail::Left) << QPoint(485, 272);
        QTest::newRow("Right") << int(Tail::Right) << QPoint(215, 272);
        // Corner variants line up edges instead of centres. TopLeft has the view's left edge on
        // the target's, 400 - 15 = 385; TopRight has the right edges meet, 500 - 200 + 15 = 315.
        QTest::newRow("TopLeft") << int(Tail::TopLeft) << QPoint(385, 332);
        QTest::newRow("TopRight") << int(Tail::TopRight) << QPoint(315, 332);
        QTest::newRow("BottomLeft") << int(Tail::BottomLeft) << QPoint(385, 200);
        QTest::newRow("BottomRight") << int(Tail::BottomRight) << QPoint(315, 200);
        // LeftTop aligns the top edges, 300 - 8 = 292; LeftBottom aligns the bottom edges, 340 -
        // 120 + 20 = 240.
        QTest::newRow("LeftTop") << int(Tail::LeftTop) << QPoint(485, 292);
        QTest::newRow("LeftBottom") << int(Tail::LeftBottom) << QPoint(485, 240);
        QTest::newRow("RightTop") << int(Tail::RightTop) << QPoint(215, 292);
        QTest::newRow("RightBottom") << int(Tail::RightBottom) << QPoint(215, 240);
        // Without a tail the tip is centred on x and starts 8 px below the target's bottom edge at
        // 340.
        QTest::newRow("None") << int(Tail::None) << QPoint(350, 348);
        QTest::newRow("out of range") << 40 << QPoint(350, 348);
    }

    void tipPositionTable()
    {
        QFETCH(int, tail);
        QFETCH(QPoint, pos);
        // The screen is large enough that no row reaches an edge, so these are the table's own
        // points, before any pushing back.
        QCOMPARE(teachingTipPosition(Tail(tail), QPoint(400, 300), QSize(100, 40), QSize(200, 120), 80,
                                     QMargins(15, 8, 15, 20), QRect(0, 0, 1600, 1000)),
                 pos);
    }

    void tipIsKeptOnTheScreen()
    {
        const QRect screen(0, 0, 1600, 1000);
        const QMargins margins(15, 8, 15, 20);
        // At the right edge with the tail on top: pushed left to end at the screen's right edge.
        QCOMPARE(teachingTipPosition(Tail::Top, QPoint(1560, 300), QSize(40, 30), QSize(200, 120), 80, margins, screen),
                 QPoint(1400, 322));
        // Near the top with the tail below: pushed down.
        QCOMPARE(teachingTipPosition(Tail::Bottom, QPoint(700, 10), QSize(100, 30), QSize(200, 120), 80, margins, screen),
                 QPoint(650, 0));
        // Larger than the screen: at its left and top edges.
        QCOMPARE(teachingTipPosition(Tail::Top, QPoint(700, 500), QSize(100, 30), QSize(2000, 1200), 80, margins,
                                     QRect(100, 50, 1600, 1000)),
                 QPoint(100, 50));
        // Without a screen the table's point stays.
        QCOMPARE(teachingTipPosition(Tail::Top, QPoint(1560, 300), QSize(40, 30), QSize(200, 120), 80, margins, QRect()),
                 QPoint(1480, 322));
    }

    void viewIconColumnFollowsItsTexts()
    {
        TeachingTipView titleOnly(QStringLiteral("Title"), QString(), sableIconToIcon(SableIcon::Info));
        // The icon column is 36 px high beside a lone title and 54 px when there is content too.
        QCOMPARE(titleOnly.iconWidget()->height(), 36);
        // isVisibleTo is needed because the view is never shown; isVisible would be false for each
        // child.
        QVERIFY(!titleOnly.contentLabel()->isVisibleTo(&titleOnly));
        // An icon narrows the left margin from 20 to 5, and a close button narrows the right
        // margin from 20 to 6.
        QCOMPARE(titleOnly.viewLayout()->contentsMargins(), QMargins(5, 5, 6, 5));
        TeachingTipView both(QStringLiteral("Title"), QStringLiteral("Content"));
        QCOMPARE(both.iconWidget()->height(), 54);
        QCOMPARE(both.viewLayout()->contentsMargins(), QMargins(20, 5, 6, 5));
        both.setClosable(false);
        QVERIFY(!both.closeButton()->isVisibleTo(&both));
        QCOMPARE(both.viewLayout()->contentsMargins(), QMargins(20, 5, 20, 5));
        QVERIFY(!both.imageLabel()->isVisibleTo(&both));
        QCOMPARE(both.outerLayout()->indexOf(both.viewLayout()), 0);
    }

    void longTextsAreWrapped()
    {
        const QString words = QStringLiteral("word ").repeated(60).trimmed();
        TeachingTipView view(words, words);
        QVERIFY(view.titleLabel()->text().contains(QLatin1Char('\n')));
        QVERIFY(view.contentLabel()->text().contains(QLatin1Char('\n')));
        // Line breaks go into the label's text only; title() still returns the string as it was
        // given.
        QCOMPARE(view.title(), words);
    }

    void imagePlacementFollowsTheTail_data()
    {
        QTest::addColumn<int>("tail");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QList<int>>("radii");
        // "where" holds the layout the image sits in and its place relative to the text. The radii
        // run top left, top right, bottom left, bottom right: corners on the view's outer edge get
        // 8, those touching the text get 0.
        QTest::newRow("Left: image right") << int(Tail::Left) << "side after" << QList<int>{0, 8, 0, 8};
        QTest::newRow("Right: image left") << int(Tail::Right) << "side before" << QList<int>{8, 0, 8, 0};
        QTest::newRow("Top: image below") << int(Tail::Top) << "outer after" << QList<int>{0, 0, 8, 8};
        QTest::newRow("RightTop: image below") << int(Tail::RightTop) << "outer after" << QList<int>{0, 0, 8, 8};
        QTest::newRow("Bottom: image above") << int(Tail::Bottom) << "outer before" << QList<int>{8, 8, 0, 0};
        QTest::newRow("LeftBottom: image above") << int(Tail::LeftBottom) << "outer before" << QList<int>{8, 8, 0, 0};
    }

    void imagePlacementFollowsTheTail()
    {
        QFETCH(int, tail);
        QFETCH(QString, where);
        QFETCH(QList<int>, radii);
        QImage image(120, 60, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        TeachingTipView view(QStringLiteral("Title"), QStringLiteral("Content"), QIcon(), image, true, Tail(tail));
        // Set twice: re-laying out must not lose or duplicate the parts.
        view.setTailPosition(Tail(tail));
        ImageLabel *label = view.imageLabel();
        QVERIFY(label->isVisibleTo(&view));
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE((QList<int>{label->topLeftRadius(), label->topRightRadius(), label->bottomLeftRadius(),
                             label->bottomRightRadius()}),
                 radii);
        if (where.startsWith(QLatin1String("side"))) {
            QCOMPARE(view.outerLayout()->indexOf(view.sideLayout()), 0);
            // Image and text share the side layout, which must be the outer layout's one entry
            // even after the second setTailPosition.
            QCOMPARE(view.outerLayout()->count(), 1);
            const int imageAt = view.sideLayout()->indexOf(label);
            const int textAt = view.sideLayout()->indexOf(view.viewLayout());
            QCOMPARE(imageAt > textAt, where.endsWith(QLatin1String("after")));
            // Beside the text, the image takes the text layout's height, with 1 px as the lower
            // limit.
            QCOMPARE(label->height(), std::max(1, view.viewLayout()->sizeHint().height()));
        } else {
            QCOMPARE(view.outerLayout()->count(), 2);
            const int imageAt = view.outerLayout()->indexOf(label);
            const int textAt = view.outerLayout()->indexOf(view.viewLayout());
            // indexOf returns -1 for a missing item, which would otherwise pass as "before" in the
            // comparison below.
            QVERIFY(imageAt >= 0 && textAt >= 0);
            QCOMPARE(imageAt > textAt, where.endsWith(QLatin1String("after")));
        }
    }

    void tipTakesItsTailPosition()
    {
        QWidget target;
        target.resize(120, 40);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        auto *view = new TeachingTipView(QStringLiteral("Title"), QStringLiteral("Content"));
        TeachingTip tip(view, &target, -1, Tail::Top);
        QCOMPARE(tip.property("tailPosition").toString(), QStringLiteral("Top"));
        // The bubble's layout leaves 8 px free on the side where the tail is drawn, and none when
        // there is no tail.
        QCOMPARE(tip.bubble()->layout()->contentsMargins(), QMargins(0, 8, 0, 0));
        QCOMPARE(view->tailPosition(), Tail::Top);
        tip.setTailPosition(Tail::RightBottom);
        QCOMPARE(tip.property("tailPosition").toString(), QStringLiteral("RightBottom"));
        QCOMPARE(tip.bubble()->layout()->contentsMargins(), QMargins(0, 0, 8, 0));
        tip.setTailPosition(Tail::None);
        QCOMPARE(tip.bubble()->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
        // The tip has already been moved to its target position, although it has not been shown
        // yet.
        QCOMPARE(tip.pos(), tip.targetPosition());

        QSignalSpy closed(&tip, &TeachingTip::closed);
        tip.show();
        QTRY_VERIFY(tip.isVisible());
        QTest::mouseClick(view->closeButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 1000);
    }

    void tipWithoutATargetSitsAtTheOrigin()
    {
        // The target is deleted while the tip still refers to it. The tip must notice this, report
        // the origin as its position and still close by itself after its 500 ms.
        QPointer<QWidget> target = new QWidget;
        TeachingTip tip(new TeachingTipView(QStringLiteral("T"), QStringLiteral("C")), target, 500);
        delete target;
        QCOMPARE(tip.targetPosition(), QPoint(0, 0));
        QSignalSpy closed(&tip, &TeachingTip::closed);
        tip.show();
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 2000);
    }
};

// The test class is declared in a .cpp, so the moc output for its Q_OBJECT has to be included
// below it.
QTEST_MAIN(TestTips)
#include "tst_tips.moc"
