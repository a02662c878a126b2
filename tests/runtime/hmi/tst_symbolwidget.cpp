// The industrial symbol widget: value checks, status texts, limits, motion, stale data
// and painting.
#include "core/binding/bindingspec.h"
#include "core/catalog/widgetmeta.h"
#include "core/i18n/translator.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/symbols/industrialwidget.h"
#include "runtime/hmi/widgetregistry.h"
#include "displaytestkit.h"

#include <QImage>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

using namespace vtl;
using displaytest::kInvalid;

namespace {

// Builds an unparented symbol that the returned pointer owns. The Latin-1 temporary lives until
// the make() call returns, so the raw character pointer is valid for just that call. Nothing is
// attached to a runtime here; a test that needs one calls attachRuntime() itself.
std::unique_ptr<IndustrialWidget> symbol(const QString &type, const QJsonObject &properties = {},
                                         QSize size = QSize(200, 160))
{
    return displaytest::make<IndustrialWidget>(type.toLatin1().constData(), properties, size);
}

// Text expected between attachRuntime() and the first setValue(), as opposed to kInvalid, which
// stands for a reading that did arrive but was refused.
const QString kAwaiting = QStringLiteral("— · 待数据");

// Mean brightness difference between two same-sized images over a rectangle.
int meanDifference(const QImage &a, const QImage &b, const QRect &rect)
{
    // QRect::right() and bottom() are the last pixels inside the rectangle, so the loops compare
    // with <=. Stepping by 2 in both directions samples about a quarter of the pixels. Both images
    // must cover the rectangle.
    qint64 sum = 0;
    qint64 n = 0;
    for (int y = rect.top(); y <= rect.bottom(); y += 2) {
        for (int x = rect.left(); x <= rect.right(); x += 2) {
            sum += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
            ++n;
        }
    }
    // An empty rectangle leaves n at 0 and yields 0 instead of dividing by zero. The division
    // truncates: a sum of 25 over 10 samples gives 2.
    return n ? int(sum / n) : 0;
}

// Pixels of a band that differ clearly from the background in the top-left corner.
int inkIn(const QImage &image, const QRect &band)
{
    // The corner pixel stands for the background, so the image must not be empty and nothing may
    // be drawn at its top left. The callers switch the title off for that reason.
    const QColor background = image.pixelColor(0, 0);
    int n = 0;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            if (!displaytest::near(image.pixelColor(x, y), background, 60))
                ++n;
        }
    }
    return n;
}

} // namespace

// Most checks come as a pair: a slot ending in _data fills a table and the slot of the same name
// runs once per row. Qt Test runs the slots in the order they are declared, which is what keeps
// the language change in englishTexts() away from the Chinese texts expected above it.
class TestSymbolWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. Later tests rely on the light theme, so a test that
    // switches to dark has to switch back itself.
    void initTestCase() { displaytest::useTheme(SableQt::Theme::Light); }

    void everyIndustrialTypeIsBuiltAsASymbol()
    {
        int count = 0;
        for (const WidgetMeta &meta : widgetCatalog()) {
            if (!isIndustrialCategory(meta.category))
                continue;
            // Created without a parent, so the unique_ptr is the sole owner and each widget is
            // gone before the next type is tried.
            std::unique_ptr<HmiWidget> w(createWidget(meta.type, {}, nullptr, QString()));
            QVERIFY(w);
            const bool symbol = dynamic_cast<IndustrialWidget *>(w.get()) != nullptr;
            // The timing chart has a widget class of its own; until that class is in the
            // factory table it falls back to the symbol like every industrial type.
            const bool ownClass = meta.type == QLatin1String("DigitalTimingChart")
                                  && widgetFactories().contains(meta.type);
            QCOMPARE(symbol, !ownClass);
            // The bool counts as 0 or 1, so a type with a class of its own does not add to the
            // total.
            count += symbol;
        }
        // Pins the number of industrial types in the catalog: 78 symbols, or 77 once the timing
        // chart is built by its own factory. Adding or removing an industrial type means changing
        // both numbers.
        QCOMPARE(count, widgetFactories().contains(QStringLiteral("DigitalTimingChart")) ? 77 : 78);
    }

    void statusText_data()
    {
        // The order of the columns is the order of the << values in each row, and the names must
        // match the QFETCH calls in statusText().
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("props");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        const QJsonObject none;
        // The valve has the states 0, 1 and 2. A value outside them, or between two of them like
        // 1.5, must be reported as invalid and not rounded or clamped to a neighbouring state.
        QTest::newRow("state 2 of 3") << "OnOffValve" << none << QVariant(2) << "动作中";
        QTest::newRow("state beyond the list") << "OnOffValve" << none << QVariant(3) << kInvalid;
        QTest::newRow("negative state") << "OnOffValve" << none << QVariant(-1) << kInvalid;
        QTest::newRow("fractional state") << "OnOffValve" << none << QVariant(1.5) << kInvalid;
        QTest::newRow("state as text") << "OnOffValve" << none << QVariant(" 1 ") << "全开";
        // Decimals are held between 0 and 6. With 9 asked for, 0.5 shows six places; with -2 asked
        // for, 0.64 is rounded to a whole 1.
        QTest::newRow("decimals above 6") << "PressureGauge" << QJsonObject{{"decimals", 9}} << QVariant(0.5) << "0.500000 MPa";
        QTest::newRow("decimals below 0") << "PressureGauge" << QJsonObject{{"decimals", -2}} << QVariant(0.64) << "1 MPa";
        QTest::newRow("empty unit, no blank") << "PressureGauge" << QJsonObject{{"unit", ""}} << QVariant(0.64) << "0.64";
        // 1234567.25 is exactly representable and lies halfway between two one-digit results; the
        // expected text rounds up to .3. It also rules out thousands separators and exponent
        // notation.
        QTest::newRow("no digit grouping") << "FlowTotalizer" << QJsonObject{{"unit", ""}, {"decimals", 1}} << QVariant(1234567.25) << "1234567.3";
        QTest::newRow("number as text with blanks") << "PressureGauge" << none << QVariant("  12.5 ") << "12.50 MPa";
        // A comma is not taken as a decimal point, so "12,5" must not slip through as 12 or 125.
        QTest::newRow("text that is no number") << "PressureGauge" << none << QVariant("12,5") << kInvalid;
        // Qt's own text-to-double conversion accepts "inf" and "nan", so a successful conversion
        // is not enough: the value must be checked for being finite as well.
        QTest::newRow("inf") << "PressureGauge" << none << QVariant("inf") << kInvalid;
        QTest::newRow("nan") << "PressureGauge" << none << QVariant("nan") << kInvalid;
        QTest::newRow("empty variant") << "PressureGauge" << none << QVariant() << kInvalid;
        QTest::newRow("list for a plain symbol") << "PressureGauge" << none << QVariant(QVariantList{1.0}) << kInvalid;
        // The scale limits the drawing, not the number: a value past the end of the gauge is still
        // shown as it was read.
        QTest::newRow("numbers beyond the scale") << "PressureGauge" << none << QVariant(99) << "99.00 MPa";
        // The value is a bit mask with one bit per door. 9 is binary 1001, bits 0 and 3, hence
        // doors 1 and 4. Four doors give 15 as the largest mask, so 16 is refused.
        QTest::newRow("doors 1 and 4") << "DoorStatus" << none << QVariant(9) << "左前门、右后门";
        QTest::newRow("doors all closed") << "DoorStatus" << none << QVariant(0) << "全部关闭";
        QTest::newRow("doors beyond 15") << "DoorStatus" << none << QVariant(16) << kInvalid;
        QTest::newRow("uart no error") << "UartErrors" << none << QVariant(0) << "无错误";
        // Byte symbols show two hexadecimal digits: 109 is 6 x 16 + 13, so 0x6D, and 5 is padded
        // to 0x05.
        QTest::newRow("byte 109") << "SevenSegmentDisplay" << none << QVariant(109) << "0x6D";
        QTest::newRow("byte 5 padded") << "GpioBank" << none << QVariant(5) << "0x05";
        QTest::newRow("i2c address beyond 127") << "I2cAddress" << none << QVariant(128) << kInvalid;
        // For symbols with a direction the sign chooses the word after the number, and zero has a
        // word of its own. The number keeps its minus sign.
        QTest::newRow("power meter at 0") << "PowerMeter" << none << QVariant(0) << "0.0 kW · 停止";
        QTest::newRow("power meter feeding") << "PowerMeter" << none << QVariant(-3) << "-3.0 kW · 输出";
        QTest::newRow("power meter drawing") << "PowerMeter" << none << QVariant(3) << "3.0 kW · 输入";
        QTest::newRow("flow pipe at 0") << "FlowPipe" << none << QVariant(0) << "0 m³/h · 零流量";
        QTest::newRow("mixer at 0") << "Mixer" << none << QVariant(0) << "0 rpm · 停止";
        QTest::newRow("mixer forward") << "Mixer" << none << QVariant(5) << "5 rpm · 正向";
        QTest::newRow("tachometer backwards") << "Tachometer" << none << QVariant(-5) << "-5 rpm · 反向";
        // Reaching a limit already counts: 0.2 is reported as low and 1.2 as high, while 0.7 in
        // between adds nothing to the text.
        const QJsonObject limits{{"showLimits", true}, {"lowLimit", 0.2}, {"highLimit", 1.2}};
        QTest::newRow("at the low limit") << "PressureGauge" << limits << QVariant(0.2) << "0.20 MPa · 低于限值";
        QTest::newRow("at the high limit") << "PressureGauge" << limits << QVariant(1.2) << "1.20 MPa · 高于限值";
        QTest::newRow("within the limits") << "PressureGauge" << limits << QVariant(0.7) << "0.70 MPa";
        // With both limits at 1, a reading of 1 would be at the low and the high limit at once.
        // Limits that leave no range between them are therefore not reported.
        QTest::newRow("equal limits") << "PressureGauge"
            << QJsonObject{{"showLimits", true}, {"lowLimit", 1}, {"highLimit", 1}} << QVariant(1) << "1.00 MPa";
        QTest::newRow("limits off") << "PressureGauge"
            << QJsonObject{{"showLimits", false}, {"lowLimit", 0.2}, {"highLimit", 1.2}} << QVariant(0.1) << "0.10 MPa";
        QTest::newRow("limit as text") << "PressureGauge"
            << QJsonObject{{"showLimits", true}, {"lowLimit", "x"}, {"highLimit", 1.2}} << QVariant(0.1) << "0.10 MPa";
        // The feedback mode changes what the same symbol accepts: as a run bit the motor takes 0
        // or 1 and refuses 2, though it would take 2 as a speed in its numeric mode.
        QTest::newRow("motor run bit on") << "Motor" << QJsonObject{{"feedbackMode", "运行位"}} << QVariant(1) << "运行";
        QTest::newRow("motor run bit 2") << "Motor" << QJsonObject{{"feedbackMode", "运行位"}} << QVariant(2) << kInvalid;
        QTest::newRow("cylinder extended") << "Cylinder" << QJsonObject{{"feedbackMode", "端位状态"}} << QVariant(2) << "伸出";
    }

    void statusText()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, props);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        auto w = symbol(type, props);
        QVERIFY(w);
        // The widget is not attached here, yet it must check and format the value. The accessible
        // description has to carry the same text, so screen readers are told about invalid data
        // and limits too.
        w->setValue(value, BindingSpec());
        QCOMPARE(w->stateText(), expected);
        QCOMPARE(w->accessibleDescription(), expected);
    }

    void designSampleAndSettingsThatInvalidateIt()
    {
        // Without a runtime, the "value" property serves as the sample reading shown in the
        // designer.
        auto w = symbol("OnOffValve", {{"value", 2}});
        QCOMPARE(w->stateText(), QStringLiteral("动作中"));
        QVERIFY(!w->isInvalidData());

        // A run-bit motor does not accept the speed it had as a numeric symbol.
        RuntimeContext context;
        auto motor = symbol("Motor");
        motor->attachRuntime(&context);
        motor->setValue(900, BindingSpec());
        QCOMPARE(motor->stateText(), QStringLiteral("900 rpm · 正向"));
        // Changing the settings checks the kept reading again without a new setValue(): 900 was a
        // valid speed but is neither 0 nor 1, so it turns invalid at once.
        motor->setProperties({{"feedbackMode", "运行位"}});
        QCOMPARE(motor->stateText(), kInvalid);
        motor->setValue(1, BindingSpec());
        QCOMPARE(motor->stateText(), QStringLiteral("运行"));
    }

    void attachingWaitsForData()
    {
        RuntimeContext context;
        auto w = symbol("PressureGauge");
        QVERIFY(w->isValueKnown());
        // Attaching drops the known sample value, so an operator does not mistake a design-time
        // number for a measurement.
        w->attachRuntime(&context);
        QVERIFY(!w->isValueKnown());
        QCOMPARE(w->stateText(), kAwaiting);
        w->setValue(0.5, BindingSpec());
        QCOMPARE(w->stateText(), QStringLiteral("0.50 MPa"));
        // A bad reading replaces the good one. Keeping 0.50 MPa on display would hide that the
        // source now delivers something unusable.
        w->setValue("junk", BindingSpec());
        QCOMPARE(w->stateText(), kInvalid);
        w->detachRuntime();
        // Detaching keeps what is shown.
        QCOMPARE(w->stateText(), kInvalid);
    }

    // A polled reading comes again with every reply, changed or not.
    void repaintsOnlyForANewReading_data()
    {
        // "before" brings the widget into a settled state and "reading" is the value whose repaint
        // is tested. The encoder derives turning from the change between readings: after 5, 6 a
        // second 6 means it has stopped, which has to be drawn; a further 6 changes nothing.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariantList>("before");
        QTest::addColumn<QVariant>("reading");
        QTest::addColumn<bool>("repaints");
        QTest::newRow("same level") << "Tank" << QVariantList{40} << QVariant(40) << false;
        QTest::newRow("new level") << "Tank" << QVariantList{40} << QVariant(41) << true;
        QTest::newRow("still not a number") << "Tank" << QVariantList{"abc"} << QVariant("abc") << false;
        QTest::newRow("encoder stops turning") << "RotaryEncoder" << QVariantList{5, 6} << QVariant(6) << true;
        QTest::newRow("encoder stands still") << "RotaryEncoder" << QVariantList{5, 6, 6} << QVariant(6) << false;
    }
    void repaintsOnlyForANewReading()
    {
        QFETCH(QString, type);
        QFETCH(QVariantList, before);
        QFETCH(QVariant, reading);
        QFETCH(bool, repaints);
        // Declared before the widget and so destroyed after it, since the widget is still attached
        // when the test ends.
        RuntimeContext context;
        auto w = symbol(type);
        w->attachRuntime(&context);
        w->setDataState(HmiWidget::DataState::Current);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        for (const QVariant &value : before)
            w->setValue(value, BindingSpec());
        // Delivers the paints still pending from showing and from the earlier readings, so that
        // the counter installed below sees just what the last reading causes.
        QCoreApplication::processEvents();
        const QString shown = w->displayText();
        displaytest::PaintCounter counter;
        w->installEventFilter(&counter);
        w->setValue(reading, BindingSpec());
        // A widget's update() posts its paint event for later; without handling events here the
        // counter would stay at 0 for every row.
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints > 0, repaints);
        if (!repaints)
            QCOMPARE(w->displayText(), shown);
    }

    void staleData()
    {
        auto w = symbol("PressureGauge", {{"value", 0.5}});
        // Stale data keeps its value and gains a prefix, on screen and in the accessible
        // description alike. Becoming current again must remove the prefix without a new reading.
        w->setDataState(HmiWidget::DataState::NotCurrent);
        QCOMPARE(w->displayText(), QStringLiteral("旧值 · 0.50 MPa"));
        QCOMPARE(w->accessibleDescription(), QStringLiteral("旧值 · 0.50 MPa"));
        w->setDataState(HmiWidget::DataState::Current);
        QCOMPARE(w->displayText(), QStringLiteral("0.50 MPa"));
    }

    // The markup check accepts either of two outcomes: the unit's angle brackets are escaped, or
    // the whole tip is text that Qt would not take for rich text.
    void toolTipOnlyWhenAsked()
    {
        auto w = symbol("PressureGauge", {{"value", 0.5}, {"unit", "<b>x</b>"}});
        QVERIFY(w->toolTip().isEmpty());
        w->setProperties({{"value", 0.5}, {"unit", "<b>x</b>"}, {"showToolTip", true}, {"title", "P1"}});
        // The unit comes from the project: shown as text, not as markup.
        QVERIFY2(w->toolTip().contains("&lt;b&gt;") || !Qt::mightBeRichText(w->toolTip()), qPrintable(w->toolTip()));
        QCOMPARE(w->accessibleName(), QStringLiteral("P1"));
    }

    void motionSpeed_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("props");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("speed");
        // Both directions of the scale are equally long, so -50 and 50 must give the same speed
        // with opposite signs.
        const QJsonObject scale{{"minimum", -100}, {"maximum", 100}};
        QTest::newRow("pump running") << "Pump" << QJsonObject() << QVariant(1) << 0.55;
        QTest::newRow("pump fault") << "Pump" << QJsonObject() << QVariant(2) << 0.0;
        QTest::newRow("compressor loaded") << "AirCompressor" << QJsonObject() << QVariant(1) << 0.55;
        QTest::newRow("compressor unloaded") << "AirCompressor" << QJsonObject() << QVariant(3) << 0.3;
        QTest::newRow("compressor fault") << "AirCompressor" << QJsonObject() << QVariant(2) << 0.0;
        // The rows at full and half scale fit 0.15 + 0.75 x share of the scale: 0.9 at 100 and
        // 0.525 at 50. Slow motion thus stays visible. A value of 400 is held at the full-scale
        // speed, while 0 gives exactly 0 and not the 0.15 offset.
        QTest::newRow("mixer at the end of the scale") << "Mixer" << scale << QVariant(100) << 0.9;
        QTest::newRow("mixer at half scale") << "Mixer" << scale << QVariant(50) << 0.525;
        QTest::newRow("mixer backwards") << "Mixer" << scale << QVariant(-50) << -0.525;
        QTest::newRow("mixer beyond the scale") << "Mixer" << scale << QVariant(400) << 0.9;
        QTest::newRow("mixer stopped") << "Mixer" << scale << QVariant(0) << 0.0;
        QTest::newRow("mixer unknown") << "Mixer" << scale << QVariant() << 0.0;
        QTest::newRow("motor run bit") << "Motor" << QJsonObject{{"feedbackMode", "运行位"}} << QVariant(1) << 0.55;
        QTest::newRow("still symbol") << "PressureGauge" << QJsonObject() << QVariant(1) << 0.0;
    }

    void motionSpeed()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, props);
        QFETCH(QVariant, value);
        QFETCH(double, speed);
        auto w = symbol(type, props);
        w->setValue(value, BindingSpec());
        // QCOMPARE allows doubles a tiny relative difference, but against 0.0 that leaves no room:
        // the standing rows need an exact zero.
        QCOMPARE(w->motionSpeed(), speed);
    }

    void motionRunsOnlyWhileShownActiveAndCurrent()
    {
        RuntimeContext context;
        QWidget page;
        page.resize(400, 300);
        // The page owns the widget, so this stays a raw pointer. The static_cast is unchecked and
        // relies on Fan being built as a symbol, which everyIndustrialTypeIsBuiltAsASymbol()
        // verifies.
        auto *w = static_cast<IndustrialWidget *>(createWidget("Fan", {}, &page, QString()));
        QVERIFY(w);
        w->show();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        w->attachRuntime(&context);
        w->setValue(960, BindingSpec());
        QVERIFY2(!w->motionTimer()->isActive(), "the page is not active yet");
        context.setActive(true);
        QTRY_VERIFY(w->motionTimer()->isActive());
        QCOMPARE(w->motionTimer()->interval(), 40);
        QTRY_VERIFY(w->motionPhase() > 0);

        // Hiding must stop the timer within the call, hence the plain QVERIFY. The restart after
        // show() is waited for, and the 0.2 tolerance further down leaves room for steps taken
        // during that wait.
        w->hide();
        QVERIFY(!w->motionTimer()->isActive());
        const double kept = w->motionPhase();
        w->show();
        QTRY_VERIFY(w->motionTimer()->isActive());
        // Resumes from the kept pose.
        QVERIFY(qAbs(w->motionPhase() - kept) < 0.2);

        w->setDataState(HmiWidget::DataState::NotCurrent);
        QVERIFY(!w->motionTimer()->isActive());
        w->setDataState(HmiWidget::DataState::Current);
        QVERIFY(w->motionTimer()->isActive());

        // Covered by a sibling: the next step notices and stops.
        auto *cover = new QWidget(&page);
        // The filled background makes the cover opaque, and it reaches 2 pixels past the fan on
        // every side, so no part of the fan is left visible.
        cover->setAutoFillBackground(true);
        cover->setGeometry(w->geometry().adjusted(-2, -2, 2, 2));
        cover->show();
        cover->raise();
        QTRY_VERIFY(!w->motionTimer()->isActive());
        delete cover;
        // With its timer stopped the fan has no step of its own to notice that the cover is gone;
        // being painted again is what restarts the motion.
        w->update();
        QTRY_VERIFY(w->motionTimer()->isActive());

        w->setValue(0, BindingSpec());
        QVERIFY(!w->motionTimer()->isActive());
        w->setValue(-960, BindingSpec());
        QVERIFY(w->motionTimer()->isActive());
        context.setActive(false);
        QVERIFY(!w->motionTimer()->isActive());
        context.setActive(true);
        QVERIFY(w->motionTimer()->isActive());
        w->detachRuntime();
        QVERIFY(!w->motionTimer()->isActive());
        const double pose = w->motionPhase();
        // 120 ms is three timer intervals of 40 ms, enough for a step still under way to show up
        // as a changed phase.
        QTest::qWait(120);
        QCOMPARE(w->motionPhase(), pose);
    }

    void backwardsMotionRunsThePhaseBackwards()
    {
        RuntimeContext context;
        context.setActive(true);
        auto w = symbol("Fan", {{"minimum", -100}, {"maximum", 100}});
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->attachRuntime(&context);
        w->setValue(-100, BindingSpec());
        // The phase starts at 0 and stays within one turn, so the first backward step wraps it to
        // just under 1.
        QTRY_VERIFY(w->motionPhase() > 0.5);
        QVERIFY(w->motionPhase() < 1.0);
    }

    void paintsTheSymbolAndKeepsItsAreaAtLeastOnePixel()
    {
        auto tiny = symbol("Tank", {}, QSize(60, 5));
        // The result is not needed: grabbing makes the widget paint, and painting sets
        // symbolRect().
        tiny->grab();
        QVERIFY(tiny->symbolRect().height() >= 1);

        auto w = symbol("Tank", {{"showTitle", false}, {"showValue", false}}, QSize(180, 110));
        w->grab();
        // No text bands: the 180 x 110 picture fits the area less the 4 px margins.
        const double width = 180 * 102.0 / 110;
        // The area is 172 x 102. Height is the tighter side (102/110 = 0.927 against 172/180 =
        // 0.956), so the width becomes about 166.9 and the left edge about 6.5.
        QCOMPARE(w->symbolRect(), QRectF(4 + (172 - width) / 2, 4, width, 102));
    }

    void staleSymbolIsFaded()
    {
        // The widget is wide and low, so the height decides the symbol's size. A line of text
        // added at the bottom must then make the symbol smaller, which the test uses to detect it.
        auto w = symbol("Tank", {{"showTitle", false}, {"showValue", false}, {"value", 90}}, QSize(300, 140));
        const QImage fresh = w->grab().toImage();
        const QRect symbolArea = w->symbolRect().toRect();
        w->setDataState(HmiWidget::DataState::NotCurrent);
        const QImage stale = w->grab().toImage();
        // The bottom line is added even with the value line off.
        QVERIFY(w->symbolRect().height() < symbolArea.height());
        // The tank's liquid, faded against the background, is clearly lighter.
        const QPoint liquid = w->symbolRect().center().toPoint() + QPoint(0, int(w->symbolRect().height() / 4));
        const QColor faded = stale.pixelColor(liquid);
        // The current look is grabbed afresh and sampled through its own symbolRect(), because the
        // symbol is larger again without the stale line. The point lies three quarters of the way
        // down, inside the liquid at a level of 90.
        w->setDataState(HmiWidget::DataState::Current);
        const QColor full = w->grab().toImage().pixelColor(w->symbolRect().center().toPoint()
                                                           + QPoint(0, int(w->symbolRect().height() / 4)));
        QVERIFY2(displaytest::near(full, QColor("#29a9d6"), 30), qPrintable(full.name()));
        QVERIFY2(!displaytest::near(faded, full, 20), qPrintable(faded.name() + " " + full.name()));
    }

    void bottomLine_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("props");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("text");
        const QJsonObject off{{"showTitle", false}, {"showValue", false}, {"value", 40}};
        const QJsonObject on{{"showTitle", false}, {"showValue", true}, {"value", 40}};
        QJsonObject centred = off;
        centred.insert("textLayout", "中心偏移");
        // No showValue here: for the gauge at its default setting the band below the picture stays
        // empty within the limits, and the limit message alone brings text there.
        const QJsonObject limits{{"showTitle", false}, {"showLimits", true}, {"lowLimit", 0.2}, {"highLimit", 1.2}};
        QJsonObject inside = limits;
        inside.insert("value", 0.7);
        QJsonObject below = limits;
        below.insert("value", 0.1);
        QTest::newRow("value line off") << "Tank" << off << false << false;
        QTest::newRow("value line on") << "Tank" << on << false << true;
        QTest::newRow("stale with the value line off") << "Tank" << off << true << true;
        QTest::newRow("stale, centre-offset layout") << "Tank" << centred << true << true;
        QTest::newRow("gauge within its limits") << "PressureGauge" << inside << false << false;
        QTest::newRow("gauge below its low limit") << "PressureGauge" << below << false << true;
    }

    void bottomLine()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, props);
        QFETCH(bool, stale);
        QFETCH(bool, text);
        // Taller than the picture needs: room below the symbol either way.
        auto w = symbol(type, props, QSize(200, 300));
        if (stale)
            w->setDataState(HmiWidget::DataState::NotCurrent);
        const QImage image = w->grab().toImage();
        // Starts 3 pixels below the symbol to keep its outline out of the count. The clipping
        // keeps inkIn() inside the image, and the height check that follows proves that nothing
        // was cut off.
        const QRect band = QRect(4, int(w->symbolRect().bottom()) + 3, 192, 20) & image.rect();
        QCOMPARE(band.height(), 20);
        // More than 20 differing pixels count as text, so a few stray ones do not fail the rows
        // that expect an empty band.
        QCOMPARE(inkIn(image, band) > 20, text);
    }

    void darkThemeRepaintsWithDarkColours()
    {
        auto w = symbol("Tank", {{"showTitle", false}, {"showValue", false}, {"value", 10}}, QSize(180, 110));
        displaytest::useTheme(SableQt::Theme::Light);
        const QImage light = w->grab().toImage();
        displaytest::useTheme(SableQt::Theme::Dark);
        const QImage dark = w->grab().toImage();
        // Restored before the check, because a failing QVERIFY returns at once and would leave the
        // dark theme on for the tests that follow.
        displaytest::useTheme(SableQt::Theme::Light);
        QVERIFY(meanDifference(light, dark, w->symbolRect().toRect()) > 10);
    }

    // Last: installs the English table for the rest of the process.
    void englishTexts()
    {
        setupTranslator(qApp, kLanguageEnglish);
        // Created after the English table is installed. The values repeat the Chinese rows: mask 9
        // again means doors 1 and 4, and mask 0 no open door.
        auto doors = symbol("DoorStatus");
        doors->setValue(9, BindingSpec());
        QCOMPARE(doors->stateText(), QStringLiteral("Front left, Rear right"));
        doors->setValue(0, BindingSpec());
        QCOMPARE(doors->stateText(), QStringLiteral("All closed"));
        auto pump = symbol("Pump");
        pump->setValue(2, BindingSpec());
        QCOMPARE(pump->stateText(), QStringLiteral("Fault"));
        pump->setValue(9, BindingSpec());
        QCOMPARE(pump->stateText(), QStringLiteral("— · Invalid data"));
        setupTranslator(nullptr, kLanguageChinese);
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestSymbolWidget)
#include "tst_symbolwidget.moc"
