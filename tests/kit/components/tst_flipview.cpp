/*
 * Checks how a FlipView stores images, pages through them and paints them, along with its
 * horizontal and vertical variants. The helpers build synthetic enter, wheel and mouse events and
 * send them straight to the view, so nothing depends on a real pointer and no test calls show().
 * Hover state ties the tests together: the page buttons appear and take clicks only after an enter
 * event and only where there is a page to go to. Fades are jumped to their end with
 * finishArrowAnimations, while the wheel lock is waited out in real time.
 */
#include "kit/common/thememanager.h"
#include "kit/components/flipview.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace SableQt;

namespace {

using kittest::grabOf;

// The default 64 x 36 has the same 16:9 shape as the view's 480 x 270 item size, so scaling to it
// causes no distortion or bars.
QImage solid(const QColor &colour, QSize size = QSize(64, 36))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Marks the view as hovered at pos. It can be sent again without a leave in between, which
// buttonsPageOnClick uses to move the pointer about.
void enterAt(FlipView &view, QPoint pos)
{
    QEnterEvent event(pos, view.mapToGlobal(pos), view.mapToGlobal(pos));
    QCoreApplication::sendEvent(&view, &event);
}

void finishArrowAnimations(FlipView &view)
{
    // 150 ms is the full duration of a fade, so this puts a running one at its final opacity.
    view.previousButtonAnimation()->setCurrentTime(150);
    view.nextButtonAnimation()->setCurrentTime(150);
}

// Turns the wheel over the middle of the view and tells whether the event was taken. A delta of
// 120 is one notch of an ordinary wheel; here a negative delta pages forward and a positive one
// back.
bool wheelAtCentre(FlipView &view, int delta)
{
    const QPointF pos(view.width() / 2.0, view.height() / 2.0);
    QWheelEvent event(pos, view.mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Cleared first, so that the result does not rest on the state in which an event is
    // constructed.
    event.setAccepted(false);
    QCoreApplication::sendEvent(&view, &event);
    return event.isAccepted();
}

bool press(FlipView &view, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, pos, view.mapToGlobal(pos), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
    // QWidget's own handler ignores mouse presses, so false means that the view passed the event
    // on to its base class.
    return event.isAccepted();
}

bool release(FlipView &view, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    // The list of held buttons is empty, since on a release it describes the state after the
    // button went up.
    QMouseEvent event(QEvent::MouseButtonRelease, pos, view.mapToGlobal(pos), button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
    return event.isAccepted();
}

} // namespace

class TestFlipView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void constructsEachOrientation_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("orientation");
        QTest::newRow("plain") << "FlipView" << int(Qt::Horizontal);
        QTest::newRow("horizontal") << "HorizontalFlipView" << int(Qt::Horizontal);
        QTest::newRow("vertical") << "VerticalFlipView" << int(Qt::Vertical);
    }

    void constructsEachOrientation()
    {
        QFETCH(QString, className);
        // The data rows carry class names as text; this turns one into the meta-object that builds
        // the view. All three are then examined through the FlipView base.
        const QMetaObject *meta = className == QLatin1String("FlipView") ? &FlipView::staticMetaObject
            : className == QLatin1String("HorizontalFlipView")          ? &HorizontalFlipView::staticMetaObject
                                                                         : &VerticalFlipView::staticMetaObject;
        std::unique_ptr<QObject> object(meta->newInstance(Q_ARG(QWidget *, nullptr)));
        auto *view = qobject_cast<FlipView *>(object.get());
        QVERIFY(view);
        QTEST(int(view->orientation()), "orientation");
        QCOMPARE(view->itemSize(), QSize(480, 270));
        QCOMPARE(view->minimumSize(), QSize(480, 270));
        QCOMPARE(view->sizeHint(), QSize(480, 270));
        QCOMPARE(view->currentIndex(), -1);
        QCOMPARE(view->aspectRatioMode(), Qt::IgnoreAspectRatio);
        // The property keeps the base name in the two derived classes as well.
        QCOMPARE(view->property("sqw").toString(), QStringLiteral("FlipView"));
        QCOMPARE(view->previousButtonAnimation()->duration(), 150);
    }

    void buttonRectsFollowTheOrientation()
    {
        HorizontalFlipView horizontal;
        horizontal.resize(480, 270);
        // A button is 16 x 38 and sits 2 pixels from the edge, centred along it: y = (270 - 38) /
        // 2 = 116, and the next one starts at x = 480 - 16 - 2 = 462. The vertical view swaps the
        // sides, giving x = (480 - 38) / 2 = 221 and y = 270 - 16 - 2 = 252.
        QCOMPARE(horizontal.previousButtonRect(), QRect(2, 116, 16, 38));
        QCOMPARE(horizontal.nextButtonRect(), QRect(462, 116, 16, 38));
        VerticalFlipView vertical;
        vertical.resize(480, 270);
        QCOMPARE(vertical.previousButtonRect(), QRect(221, 2, 38, 16));
        QCOMPARE(vertical.nextButtonRect(), QRect(221, 252, 38, 16));
    }

    void settersBoundTheirValues()
    {
        FlipView view;
        // An item size is raised to at least 1 x 1, and the widget's minimum size follows it.
        view.setItemSize(QSize(0, 0));
        QCOMPARE(view.itemSize(), QSize(1, 1));
        QCOMPARE(view.minimumSize(), QSize(1, 1));
        view.setBorderRadius(-3);
        QCOMPARE(view.borderRadius(), 0);
        view.setSpacing(-1);
        QCOMPARE(view.spacing(), 0);
        // Opacities are held within 0 to 1, so 4 becomes 1.0 and the -1 below becomes 0.0.
        view.setPreviousButtonOpacity(4);
        QCOMPARE(view.previousButtonOpacity(), 1.0);
        view.setNextButtonOpacity(-1);
        QCOMPARE(view.nextButtonOpacity(), 0.0);
    }

    void firstImageAndClearAreSilent()
    {
        FlipView view;
        QSignalSpy changed(&view, &FlipView::currentIndexChanged);
        // A null image is dropped and does not take up an index.
        view.addImage(QImage());
        QCOMPARE(view.count(), 0);
        // The first image moves the index from -1 to 0 without a signal, as the count of 0 further
        // down confirms.
        view.addImage(solid(Qt::red));
        QCOMPARE(view.currentIndex(), 0);
        QCOMPARE(view.image(0).format(), QImage::Format_ARGB32_Premultiplied);
        // Null entries in a list are skipped one by one: the blue pixmap is added, the empty one
        // is not, and the count goes from 1 to 2.
        view.addImages(QList<QPixmap>{QPixmap::fromImage(solid(Qt::blue)), QPixmap()});
        QCOMPARE(view.count(), 2);
        QCOMPARE(changed.count(), 0);
        view.setCurrentIndex(1);
        // Neither the index already shown nor 7, which is out of range for two images, changes
        // anything, so the three calls give one signal.
        view.setCurrentIndex(1);
        view.setCurrentIndex(7);
        QCOMPARE(changed.count(), 1);
        view.scrollNext();
        QCOMPARE(view.currentIndex(), 1);
        view.scrollPrevious();
        // The second step back finds the index at 0 already and stays silent, which leaves two
        // signals in total.
        view.scrollPrevious();
        QCOMPARE(view.currentIndex(), 0);
        QCOMPARE(changed.count(), 2);
        view.clear();
        QCOMPARE(view.currentIndex(), -1);
        QCOMPARE(view.count(), 0);
        QCOMPARE(changed.count(), 2);
    }

    void imagesFromFiles()
    {
        QTemporaryDir dir;
        // PNG data under a .dat name: the loader has to go by the content and not by the suffix.
        // The text file named .png tests the opposite case.
        const QString good = dir.filePath(QStringLiteral("picture.dat"));
        QVERIFY(solid(Qt::green).save(good, "PNG"));
        const QString bad = dir.filePath(QStringLiteral("notes.png"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image");
        // Closing flushes the text to disk before the view tries to read it.
        file.close();
        FlipView view;
        QVERIFY(view.addImage(good));
        QVERIFY(!view.addImage(bad));
        QVERIFY(!view.addImage(dir.filePath(QStringLiteral("missing.png"))));
        // A file that fails does not end the list: one image from before plus the two good entries
        // makes 3.
        view.addImages(QStringList{good, bad, good});
        QCOMPARE(view.count(), 3);
    }

    void buttonsFadeInOnlyWhereThereIsAPage()
    {
        FlipView view;
        view.resize(480, 270);
        view.addImage(solid(Qt::red));
        // The middle of the view counts as hovering but lies over neither button.
        enterAt(view, QPoint(240, 135));
        finishArrowAnimations(view);
        // One image: no buttons wanted.
        QCOMPARE(view.previousButtonOpacity(), 0.0);
        QCOMPARE(view.nextButtonOpacity(), 0.0);

        view.addImages(QList<QImage>{solid(Qt::green), solid(Qt::blue)});
        // Adding jumps the buttons to their targets at once.
        QCOMPARE(view.nextButtonOpacity(), 1.0);
        QCOMPARE(view.previousButtonOpacity(), 0.0);
        view.setCurrentIndex(2);
        // A change of index fades the buttons, unlike adding images, so the animation must be
        // running before it is jumped to its end.
        QCOMPARE(view.previousButtonAnimation()->state(), QAbstractAnimation::Running);
        finishArrowAnimations(view);
        QCOMPARE(view.previousButtonOpacity(), 1.0);
        QCOMPARE(view.nextButtonOpacity(), 0.0);

        // Previous is the visible button at the last image, so its fall to 0 is what shows the
        // effect of leaving.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&view, &leave);
        finishArrowAnimations(view);
        QCOMPARE(view.previousButtonOpacity(), 0.0);
    }

    void buttonsPageOnClick()
    {
        FlipView view;
        view.resize(480, 270);
        view.addImages(QList<QImage>{solid(Qt::red), solid(Qt::green)});
        // Over the next button (a next image exists) the cursor becomes a pointing hand.
        enterAt(view, view.nextButtonRect().center());
        QCOMPARE(view.cursor().shape(), Qt::PointingHandCursor);
        enterAt(view, view.previousButtonRect().center());
        QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);
        enterAt(view, QPoint(240, 135));
        QSignalSpy changed(&view, &FlipView::currentIndexChanged);
        const QPoint previous = view.previousButtonRect().center();
        const QPoint next = view.nextButtonRect().center();
        // Previous at the first image goes to the base widget.
        QVERIFY(!press(view, previous));
        // A release without an accepted press before it must not turn the page either.
        release(view, previous);
        QCOMPARE(changed.count(), 0);
        QVERIFY(press(view, next));
        // The page turns on the release, and only if that is over the button that was pressed.
        QVERIFY(release(view, next));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(view.currentIndex(), 1);
        // Released outside the button: no page.
        QVERIFY(press(view, previous));
        QVERIFY(!release(view, QPoint(240, 135)));
        QCOMPARE(view.currentIndex(), 1);
        // Not hovered: presses go to the base widget.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&view, &leave);
        // At index 1 a previous image does exist, so the missing hover is the only reason left for
        // the refusal.
        QVERIFY(!press(view, previous));
    }

    void wheelPagesOncePerHalfSecond()
    {
        FlipView view;
        view.resize(480, 270);
        view.addImages(QList<QImage>{solid(Qt::red), solid(Qt::green), solid(Qt::blue)});
        // Positive delta at the first image: ignored, left for the parent.
        QVERIFY(!wheelAtCentre(view, 120));
        QVERIFY(wheelAtCentre(view, -120));
        QCOMPARE(view.currentIndex(), 1);
        // While the lock holds, the turn is still accepted but does not page; ignoring it would
        // let the parent scroll instead.
        QVERIFY(wheelAtCentre(view, -120));
        QCOMPARE(view.currentIndex(), 1);
        QVERIFY(view.isWheelLocked());
        QTRY_VERIFY_WITH_TIMEOUT(!view.isWheelLocked(), 1000);
        QVERIFY(wheelAtCentre(view, -120));
        QCOMPARE(view.currentIndex(), 2);
        // The lock has to be gone first. Otherwise the refusals below would not show that the last
        // image, or a delta of 0, is the reason.
        QTRY_VERIFY_WITH_TIMEOUT(!view.isWheelLocked(), 1000);
        QVERIFY(!wheelAtCentre(view, -120));
        QVERIFY(!wheelAtCentre(view, 0));
        QCOMPARE(view.currentIndex(), 2);
    }

    void imageIsCentredAndBoundedByTheView()
    {
        FlipView view;
        view.addImage(solid(Qt::red));
        view.resize(600, 400);
        QImage image = grabOf(view);
        // The 480 x 270 item is centred in 600 x 400: left (600 - 480) / 2 = 60, top (400 - 270) /
        // 2 = 65, right 539, bottom 334. Probes stay two pixels inside and about two outside,
        // clear of blended edges.
        QCOMPARE(image.pixelColor(60 + 2, 65 + 2), QColor(Qt::red));
        QCOMPARE(image.pixelColor(539 - 2, 334 - 2), QColor(Qt::red));
        QVERIFY(image.pixelColor(58, 63) != QColor(Qt::red));
        QVERIFY(image.pixelColor(541, 336) != QColor(Qt::red));

        // The constructor set a minimum of 480 x 270, which would otherwise keep the view from
        // shrinking to 200 x 100.
        view.setMinimumSize(0, 0);
        view.resize(200, 100);
        image = grabOf(view);
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(image.pixelColor(199, 99), QColor(Qt::red));
    }

    void roundedClipLeavesTheCornersOut()
    {
        FlipView view;
        view.addImage(solid(Qt::red));
        view.resize(480, 270);
        view.setBorderRadius(20);
        const QImage image = grabOf(view);
        // The corner arc has its centre at (20, 20). Point (1, 1) is 19 x 1.41, about 27, away
        // from it and so beyond the radius of 20.
        QVERIFY(image.pixelColor(1, 1) != QColor(Qt::red));
        QCOMPARE(image.pixelColor(20, 20), QColor(Qt::red));
    }

    void expandingModeCropsEqually()
    {
        // Green | red | blue, 300 + 480 + 300 wide: expanding into 480 x 270 keeps only the red.
        QImage wide(1080, 270, QImage::Format_RGB32);
        QPainter painter(&wide);
        painter.fillRect(0, 0, 300, 270, Qt::green);
        painter.fillRect(300, 0, 480, 270, Qt::red);
        painter.fillRect(780, 0, 300, 270, Qt::blue);
        // The painter must finish before the image is handed to the view.
        painter.end();
        FlipView view;
        view.resize(480, 270);
        view.addImage(wide);
        view.setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
        QImage image = grabOf(view);
        // The height already fits, so the scale is 1 and 1080 - 480 = 600 surplus pixels go, 300
        // from each side. A crop that was off by two would show green or blue at one of the
        // probes.
        QCOMPARE(image.pixelColor(1, 135), QColor(Qt::red));
        QCOMPARE(image.pixelColor(478, 135), QColor(Qt::red));
        // Keeping the ratio letterboxes: the image is 480 x 120, centred.
        view.setAspectRatioMode(Qt::KeepAspectRatio);
        image = grabOf(view);
        QCOMPARE(image.pixelColor(240, 135), QColor(Qt::red));
        // 1080 x 270 scaled by 480 / 1080 is 120 high and starts at (270 - 120) / 2 = 75, so y =
        // 60 is outside and y = 80 inside. It also shows that the earlier crop did not cut the
        // stored image.
        QVERIFY(image.pixelColor(240, 60) != QColor(Qt::red));
        QCOMPARE(image.pixelColor(240, 80), QColor(Qt::red));
    }

    void buttonsAreDrawnWithTheirOpacity()
    {
        FlipView view;
        view.resize(480, 270);
        view.addImages(QList<QImage>{solid(Qt::black), solid(Qt::black)});
        const QPoint inside = view.nextButtonRect().topLeft() + QPoint(8, 4);
        // Without hover the button has opacity 0 and the black image shows through at its place.
        QCOMPARE(grabOf(view).pixelColor(inside), QColor(Qt::black));
        enterAt(view, QPoint(240, 135));
        finishArrowAnimations(view);
        const QColor lit = grabOf(view).pixelColor(inside);
        // The images are black, so a bright pixel can only come from the button itself.
        QVERIFY(lit.red() > 200);
        // No previous button at the first image.
        QCOMPARE(grabOf(view).pixelColor(view.previousButtonRect().topLeft() + QPoint(8, 4)), QColor(Qt::black));
    }
};

QTEST_MAIN(TestFlipView)
#include "tst_flipview.moc"
