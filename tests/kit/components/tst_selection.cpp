/*
 * Checks check boxes, radio buttons, switches and sliders by sending them synthetic mouse, focus
 * and enter events, then comparing both the values they report and the pixels they paint. Pixel
 * checks render the widget without its background and compare colours within a tolerance, alpha
 * included. The theme lives in the shared ThemeManager instance, so it is put back to light before
 * each test and a test may switch to dark without undoing it. Positions in the tests depend on the
 * size given to the widget first, so a changed resize() needs its coordinates worked out again.
 */
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/slider.h"
#include "kit/components/basic/switchbutton.h"
#include "kit/kittest.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

namespace {

// Renders the widget on a transparent ground, so translucent fills keep their own alpha instead of
// being blended with the window colour. The attribute stays set on the widget afterwards. ARGB32
// is not premultiplied, which lets pixelColor() be compared directly with the colour that was
// painted.
QImage grabWithoutBackground(QWidget &widget)
{
    widget.setAttribute(Qt::WA_NoSystemBackground);
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The tolerance is inclusive and applies to each channel separately: with 3, red 252 matches 255
// but 251 does not. Alpha counts too, so a transparent pixel never passes for an opaque one by its
// RGB alone, unless the tolerance spans the gap.
bool nearWithAlpha(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Ends running slide animations at their end values.
void finishAnimations(QObject *root)
{
    // The search is recursive, so starting from a composite widget also reaches animations owned
    // by its inner widgets. Jumping to the total duration makes the result independent of timers.
    for (QPropertyAnimation *ani : root->findChildren<QPropertyAnimation *>())
        ani->setCurrentTime(ani->totalDuration());
}

} // namespace

class TestSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Qt Test calls this before each test function and before each data row, which is what lets
    // tests leave the dark theme behind.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    // The check column holds Qt::CheckState as a number (0 unchecked, 1 partial, 2 checked) and
    // state is the expected visualState(). An enabled box at rest gives 0 unchecked and 3 checked;
    // a disabled one gives 6 and 7.
    void checkBoxColoursPerState_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("check");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("light normal") << false << 0 << true << 0 << QColor(0, 0, 0, 122) << QColor(0, 0, 0, 6);
        QTest::newRow("dark normal") << true << 0 << true << 0 << QColor(255, 255, 255, 141) << QColor(0, 0, 0, 26);
        QTest::newRow("light disabled") << false << 0 << false << 6 << QColor(0, 0, 0, 56) << QColor(Qt::transparent);
        QTest::newRow("light disabled checked")
            << false << 2 << false << 7 << QColor(Qt::transparent) << QColor(0, 0, 0, 56);
        QTest::newRow("dark disabled checked")
            << true << 2 << false << 7 << QColor(Qt::transparent) << QColor(255, 255, 255, 41);
        // Invalid colours stand for the accent. The accent is looked up in the test body instead,
        // after the row's theme has been set.
        QTest::newRow("partial counts as checked") << false << 1 << true << 3 << QColor() << QColor();
    }

    void checkBoxColoursPerState()
    {
        QFETCH(bool, dark);
        QFETCH(int, check);
        QFETCH(bool, enabled);
        QFETCH(int, state);
        QFETCH(QColor, border);
        QFETCH(QColor, fill);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        CheckBox box(QStringLiteral("Retry"));
        box.setTristate(true);
        box.setCheckState(Qt::CheckState(check));
        box.setEnabled(enabled);
        QCOMPARE(box.visualState(), state);
        if (!border.isValid()) {
            border = themeColor();
            fill = themeColor();
        }
        QCOMPARE(box.borderColor(), border);
        QCOMPARE(box.fillColor(), fill);
        // The box's middle shows the fill (no mark there when unchecked).
        if (check == 0) {
            // Alpha decides this check: the light row expects black with alpha 6, so only 4 to 8
            // pass. A window background in the grab would make the pixel opaque and fail it.
            box.resize(120, 24);
            QVERIFY(nearWithAlpha(grabWithoutBackground(box).pixelColor(4, 12), fill, 2));
        }
    }

    // The first colour given to setCheckedColor() serves the light theme, the second the dark one.
    // A custom colour is used unchanged while pressed, unlike the default accent, which is shaded
    // on hover.
    void checkBoxCustomAccentInEveryCheckedState()
    {
        CheckBox box(QStringLiteral("x"));
        box.resize(100, 24);
        box.setCheckedColor(Qt::red, Qt::green);
        box.setChecked(true);
        QCOMPARE(box.fillColor(), QColor(Qt::red));
        // Pressing alone moves the box to state 5 and leaves it checked; the toggle comes with the
        // release. That is why the box has to be checked again before the dark theme is tried.
        QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 12));
        QCOMPARE(box.visualState(), 5);
        QCOMPARE(box.fillColor(), QColor(Qt::red));
        QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(5, 12));
        QVERIFY(!box.isChecked());
        box.setChecked(true);
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(box.borderColor(), QColor(Qt::green));
        // Pixel of the box edge (left border, middle).
        QVERIFY(nearWithAlpha(grabWithoutBackground(box).pixelColor(1, 12), QColor(Qt::green), 60));
    }

    // Hover on a checked box gives state 4 and replaces the accent with a shade chosen by theme:
    // Light1 in light, Dark1 in dark. No leave event is sent, so the hover lasts across the theme
    // switch.
    void checkBoxHoverUsesShades()
    {
        CheckBox box(QStringLiteral("x"));
        box.setChecked(true);
        // The event is sent by hand because the box is never shown and no real pointer enters it.
        // The three points are the local, scene and global positions.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(&box, &enter);
        QVERIFY(box.isHover());
        QCOMPARE(box.visualState(), 4);
        QCOMPARE(box.fillColor(), colorShade(themeColor(), ThemeColorShade::Light1));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(box.fillColor(), colorShade(themeColor(), ThemeColorShade::Dark1));
    }

    void checkBoxMarkIsWhiteOnTheLightAccent()
    {
        CheckBox box(QStringLiteral("x"));
        box.resize(100, 24);
        box.setCheckState(Qt::Checked);
        const QImage image = grabWithoutBackground(box);
        int white = 0;
        // Scans the 18 x 18 pixels that hold the box, x 1 to 18 and y 3 to 20. On failure the
        // message gives the number of near-white pixels found.
        for (int y = 3; y < 21; ++y)
            for (int x = 1; x < 19; ++x)
                white += nearWithAlpha(image.pixelColor(x, y), QColor(Qt::white), 30) ? 1 : 0;
        QVERIFY2(white > 8, qPrintable(QString::number(white)));
    }

    // The reason passed with the focus decides whether the frame is shown: Tab turns it on, a
    // mouse click does not, and losing focus clears it.
    void focusFrameOnlyFromKeyboard()
    {
        QWidget window;
        auto *first = new CheckBox(QStringLiteral("a"), &window);
        auto *box = new CheckBox(QStringLiteral("b"), &window);
        box->move(0, 30);
        box->resize(100, 24);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setFocus(Qt::MouseFocusReason);
        QVERIFY(!box->hasKeyboardFocus());
        // Focus has to leave the box first. Calling setFocus() on a widget that already has focus
        // sends no new focus event, so the Tab reason would go unnoticed.
        first->setFocus(Qt::OtherFocusReason);
        box->setFocus(Qt::TabFocusReason);
        QVERIFY(box->hasKeyboardFocus());
        first->setFocus(Qt::OtherFocusReason);
        QVERIFY(!box->hasKeyboardFocus());
    }

    void radioButton()
    {
        RadioButton radio(QStringLiteral("CAN"));
        radio.resize(100, 24);
        QCOMPARE(radio.property("sqw").toString(), QStringLiteral("RadioButton"));
        // The position is the centre of the indicator, and the pixel probes below are measured
        // from it: (11, 12 - 7) is 7 px straight above.
        QCOMPARE(radio.indicatorPos(), QPoint(11, 12));
        radio.setChecked(true);
        // The dot of radius 5 inside the accent ring: white centre, accent at radius 7.
        const QImage image = grabWithoutBackground(radio);
        QVERIFY(nearWithAlpha(image.pixelColor(11, 12), QColor(Qt::white), 10));
        QVERIFY(nearWithAlpha(image.pixelColor(11, 12 - 7), themeColor(), 40));
        radio.setIndicatorColor(Qt::red, Qt::green);
        QVERIFY(nearWithAlpha(grabWithoutBackground(radio).pixelColor(11, 12 - 7), QColor(Qt::red), 40));
    }

    // The thumb travels from sliderX 5 when off to 25 when on. The label follows the state, and
    // any text set by hand lasts only until the next toggle.
    void switchThumbAndText()
    {
        SwitchButton button;
        button.resize(120, 22);
        QCOMPARE(button.indicator()->sliderX(), 5.0);
        QCOMPARE(button.text(), QStringLiteral("Off"));
        QStringList order;
        // Reads the label while the signal is being delivered, which pins the order: listeners
        // still see the old text.
        connect(&button, &SwitchButton::checkedChanged, this, [&] { order << button.text(); });
        button.setChecked(true);
        QCOMPARE(order, QStringList{QStringLiteral("Off")}); // signal before the label changes
        QCOMPARE(button.text(), QStringLiteral("On"));
        // Without this the thumb would still be on its way and both the position and the pixels
        // would depend on timing.
        finishAnimations(&button);
        QCOMPARE(button.indicator()->sliderX(), 25.0);
        // Thumb centre at sliderX + 6: white on the light accent.
        SwitchIndicator *indicator = button.indicator();
        const QImage on = grabWithoutBackground(*indicator);
        QVERIFY(nearWithAlpha(on.pixelColor(31, 11), QColor(Qt::white), 10));
        // x 11 is where the thumb's centre was when off (5 + 6), so the track must show there now.
        QVERIFY(nearWithAlpha(on.pixelColor(11, 11), themeColor(), 10));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(nearWithAlpha(grabWithoutBackground(*indicator).pixelColor(31, 11), QColor(Qt::black), 10));

        QSignalSpy spy(&button, &SwitchButton::checkedChanged);
        // The switch is already on, so setting the same state must not signal.
        button.setChecked(true);
        QCOMPARE(spy.count(), 0);
        button.setText(QStringLiteral("custom"));
        button.toggle();
        QCOMPARE(button.text(), QStringLiteral("Off"));
        // Positions below the left stop are clamped: 0 becomes 5.
        indicator->setSliderX(0);
        QCOMPARE(indicator->sliderX(), 5.0);
    }

    // A press on the label has to act on the indicator as well. The events go to the button
    // itself, at the label's coordinates, and the window must be shown first so that the layout
    // has placed the label.
    void switchLabelPressAndRelease()
    {
        SwitchButton button;
        button.resize(120, 22);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QPoint onLabel = button.label()->geometry().center();
        QTest::mousePress(&button, Qt::LeftButton, {}, onLabel);
        QVERIFY(button.indicator()->isDown());
        // The point lies far outside the 120 x 22 button, so the release cancels the press and the
        // state stays off.
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(500, 500));
        QVERIFY(!button.isChecked());
        QTest::mouseClick(&button, Qt::LeftButton, {}, onLabel);
        QVERIFY(button.isChecked());
        button.setEnabled(false);
        QTest::mouseClick(&button, Qt::LeftButton, {}, onLabel);
        QVERIFY(button.isChecked());
        // The switch is still checked here, so this is the fill for disabled and on.
        QCOMPARE(button.indicator()->fillColor(), QColor(0, 0, 0, 56));
    }

    void switchIndicatorRight()
    {
        SwitchButton button(nullptr, IndicatorPosition::Right);
        button.resize(200, 22);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QVERIFY(button.label()->geometry().right() < button.indicator()->geometry().left());
        // QRect::right() is left + width - 1, so an indicator flush with the edge gives 199. The
        // bound of 198 allows a gap of one pixel.
        QVERIFY(button.indicator()->geometry().right() >= 200 - 2);
    }

    // The usable length is 222 - 22 = 200, with half a handle (11) left at each end. Clicks
    // outside it are clamped: x 0 would give -0.55 and becomes 0, x 221 would give 10.5 and
    // becomes 10.
    void sliderClicksAndTruncates()
    {
        Slider slider(Qt::Horizontal);
        slider.setRange(0, 10);
        slider.resize(222, 22);
        QSignalSpy clicked(&slider, &Slider::clicked);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(0, 11));
        QCOMPARE(slider.value(), 0);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(0, 11));
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(221, 11));
        QCOMPARE(slider.value(), 10);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(221, 11));
        // (p - 11) / 200 x 10 = 3.95: truncated to 3.
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(90, 11));
        QCOMPARE(slider.value(), 3);
        // Moving with the button held drags the value along: (151 - 11) / 200 x 10 = 7. The drag
        // adds no click of its own, so three press and release pairs give a count of 3.
        QTest::mouseMove(&slider, QPoint(151, 11));
        QCOMPARE(slider.value(), 7);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(151, 11));
        QCOMPARE(clicked.count(), 3);
        QCOMPARE(slider.handle()->pos(), QPoint(7 * 200 / 10, 0));
        QCOMPARE(slider.grooveLength(), 200);
    }

    // The minimum is at the top here. Value 50 of 100 puts the handle's top at half of the 200 px
    // travel, y 100, so the filled part lies above it.
    void verticalSliderGrowsDownwards()
    {
        Slider slider(Qt::Vertical);
        slider.setRange(0, 100);
        slider.resize(22, 222);
        slider.setValue(50);
        QCOMPARE(slider.handle()->pos(), QPoint(0, 100));
        // Filled from the top: accent at y 40, groove colour at y 180.
        slider.setLightGrooveColor(Qt::red);
        const QImage image = grabWithoutBackground(slider);
        QVERIFY(nearWithAlpha(image.pixelColor(11, 40), QColor(Qt::red), 5));
        QVERIFY(!nearWithAlpha(image.pixelColor(11, 200), QColor(Qt::red), 60));
        // Setting the groove colour also recolours the handle, so both stay in one accent.
        QCOMPARE(slider.handle()->lightHandleColor(), QColor(Qt::red));
    }

    void sliderEmptyRangeAndHandleRadius()
    {
        Slider slider(Qt::Horizontal);
        // The span is zero, so a position worked out as value offset over span has no defined
        // result; the handle must rest at the start.
        slider.setRange(5, 5);
        slider.resize(100, 22);
        QCOMPARE(slider.handle()->pos(), QPoint(0, 0));
        SliderHandle *handle = slider.handle();
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(handle, &enter);
        // The radius grows to 6.5 on hover, shrinks to 4 while pressed and goes back to 6.5 on
        // release, as the pointer is still over the handle. End values are compared so that the
        // test need not wait.
        QCOMPARE(handle->radiusAnimation()->endValue().toDouble(), 6.5);
        handle->radiusAnimation()->setCurrentTime(100);
        QCOMPARE(handle->radius(), 6.5);
        QSignalSpy pressed(&slider, &QSlider::sliderPressed);
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(11, 11));
        QCOMPARE(handle->radiusAnimation()->endValue().toDouble(), 4.0);
        // A press on the handle widget must still reach users of the slider through the standard
        // QSlider signal.
        QCOMPARE(pressed.count(), 1);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(11, 11));
        QCOMPARE(handle->radiusAnimation()->endValue().toDouble(), 6.5);
        QVERIFY(slider.sizeHint().height() <= 22);
    }

    // Rounds to the nearest value, where Slider truncates: 50 / 100 x 3 = 1.5 gives 2. The signal
    // carries the new value.
    void clickableSliderRounds()
    {
        ClickableSlider slider(Qt::Horizontal);
        slider.setRange(0, 3);
        slider.resize(100, 20);
        QSignalSpy clicked(&slider, &ClickableSlider::clicked);
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(50, 10));
        QCOMPARE(slider.value(), 2);
        QCOMPARE(clicked.first().first().toInt(), 2);
        ClickableSlider vertical(Qt::Vertical);
        vertical.setRange(0, 10);
        vertical.resize(20, 100);
        // The vertical form has its minimum at the bottom, the reverse of Slider: y 99 is 1 px
        // from the end, 0.1 of a step, and rounds to 0, while y 0 gives 10.
        QTest::mouseClick(&vertical, Qt::LeftButton, {}, QPoint(10, 99));
        QCOMPARE(vertical.value(), 0);
        QTest::mouseClick(&vertical, Qt::LeftButton, {}, QPoint(10, 0));
        QCOMPARE(vertical.value(), 10);
    }
};

QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
