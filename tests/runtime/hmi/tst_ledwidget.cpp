// The LED indicator: lamp size for the widget and caption, on/off decoding, multi-state
// rows and effects, blinking only while the value is showable, status texts, and what the
// lamp looks like lit and unlit.
#include "runtime/hmi/widgets/ledwidget.h"

#include "kit/components/basic/infobadge.h"
#include "kit/components/basic/label.h"

#include <QApplication>
#include <QLayout>
#include <QStyle>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

#include <optional>

#include "common/englishtable.h"
#include "kit/kittest.h"
#include "runtime/hmi/displaytestkit.h"

using namespace vtl;
using displaytest::make;
using displaytest::DS;
using displaytest::PaintCounter;

namespace {

// Rows are separated by line breaks, each as key=text|colour. The colour is optional: row 3 has
// none, and the lookup test expects an invalid QColor for it.
const QString kRows = QStringLiteral("0=停止|#9e9e9e\n1=运行|#3cc06a\n2=故障|#e8483f\n3=检修");

// Properties of a multi-state lamp over kRows. The effects object is keyed by the row's value, so
// {"1", "slow"} applies to the row 运行.
QJsonObject multiState(const QJsonObject &effects = {})
{
    return QJsonObject{{"stateMode", "多状态"}, {"textList", kRows}, {"ledEffects", effects}};
}

} // namespace

// The tests share one pattern: build a lamp from designer properties, set the data state, deliver
// a value with its binding, then read flags, caption, timer or pixels. The numbers cast to DS in
// the tables are 0 for the designer's view, 1 for waiting, 2 for current and 3 for stale.
class TestLedWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }
    // Runs before every test function and every data row. litAndUnlitPixels switches to the dark
    // theme for one row and does not switch back, so without this the later grey and colour
    // comparisons would depend on the order of the tests.
    void init() { displaytest::useTheme(SableQt::Theme::Light); }

    // The room for the lamp is the widget's height less 6, so 24 at 30 high. Named sizes are fixed
    // diameters capped by that room, while the scaling size takes a share of it.
    void diameterFollowsSizeAndCaption_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("ledSize");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<double>("expected");
        // 0.75 × (30 − 6) = 18, within min(24, 0.65 × 140 = 91).
        QTest::newRow("default 140x30") << QSize(140, 30) << "随控件缩放" << "右侧" << "状态" << 18.0;
        // The height decides here: 20 − 6 = 14, less than the extra large lamp would take.
        QTest::newRow("extra large, 20 high") << QSize(140, 20) << "超大" << "右侧" << "状态" << 14.0;
        QTest::newRow("small") << QSize(140, 30) << "小" << "右侧" << "状态" << 14.0;
        // At 60 high the room is 54, so 18 is the named size itself and not a share of the height.
        QTest::newRow("standard") << QSize(140, 60) << "标准" << "右侧" << "状态" << 18.0;
        QTest::newRow("large, limited by height") << QSize(140, 30) << "大" << "右侧" << "状态" << 24.0;
        // No caption to the right: 0.78 × min(24, 134).
        QTest::newRow("hidden caption") << QSize(140, 30) << "随控件缩放" << "隐藏" << "状态" << 0.78 * 24;
        // An empty text counts as no caption even though the position is still right, so the lamp
        // gets the larger share: 0.78 × 24 = 18.72.
        QTest::newRow("empty caption") << QSize(140, 30) << "随控件缩放" << "右侧" << "" << 0.78 * 24;
        // At least 12, never above the room.
        QTest::newRow("tiny widget") << QSize(16, 16) << "随控件缩放" << "隐藏" << "" << 10.0;
        QTest::newRow("empty position is right") << QSize(140, 30) << "随控件缩放" << "" << "状态" << 18.0;
        // A size name that is not recognised falls back to scaling with the widget: 0.75 × 24 =
        // 18.
        QTest::newRow("unknown size scales") << QSize(140, 30) << "巨大" << "右侧" << "状态" << 18.0;
    }
    void diameterFollowsSizeAndCaption()
    {
        QFETCH(QSize, size);
        QFETCH(QString, ledSize);
        QFETCH(QString, position);
        QFETCH(QString, caption);
        QFETCH(double, expected);
        auto led = make<LedWidget>("LEDIndicator",
                                   {{"ledSize", ledSize}, {"labelPosition", position}, {"label", caption}}, size);
        QVERIFY(led);
        // QCOMPARE compares doubles with a relative tolerance, so products such as 0.78 × 24 need
        // not match to the last bit.
        QCOMPARE(led->ledDiameter(), expected);
    }

    void bottomCaptionLeavesRoomForItsLine()
    {
        auto led = make<LedWidget>("LEDIndicator", {{"labelPosition", "底部"}}, QSize(80, 80));
        // The line height is taken from the label's own font because it differs between platforms;
        // a fixed number would tie the test to one font.
        const int line = QFontMetrics(led->label()->font()).height();
        QCOMPARE(led->ledDiameter(), 0.78 * std::min(80 - line - 2, 74));
        QCOMPARE(led->label()->alignment(), Qt::AlignHCenter | Qt::AlignBottom);
    }

    void onOffDecodesWithTheBindingTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("onText");
        QTest::addColumn<QString>("offText");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("on");
        // The binding's texts are compared after trimming, so " RUN " is the on text RUN.
        QTest::newRow("on text") << QVariant(" RUN ") << "RUN" << "STOP" << true << true;
        QTest::newRow("off text") << QVariant("STOP") << "RUN" << "STOP" << true << false;
        // Numbers are compared by value with the on text: 5.0 equals "5".
        QTest::newRow("number equals on value") << QVariant(5.0) << "5" << "0" << true << true;
        // A number equal to neither text is still a known state, namely off: 7 against on "5" and
        // off "0".
        QTest::newRow("number not on value") << QVariant(7) << "5" << "0" << true << false;
        // "yes" matches neither RUN nor STOP; the decoding then accepts it as a general word for
        // true.
        QTest::newRow("truth word") << QVariant("yes") << "RUN" << "STOP" << true << true;
        // Undecodable: the previous on flag (true from the designer) stays.
        QTest::newRow("undecodable") << QVariant("garbage") << "RUN" << "STOP" << false << true;
    }
    void onOffDecodesWithTheBindingTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, onText);
        QFETCH(QString, offText);
        QFETCH(bool, known);
        QFETCH(bool, on);
        auto led = make<LedWidget>("LEDIndicator", {}, QSize(140, 30));
        // The state is set to current first, so the caption carries no waiting or stale status and
        // any suffix comes from the decoding alone.
        led->setDataState(DS::Current);
        led->setValue(value, displaytest::binding(onText, offText));
        QCOMPARE(led->isKnown(), known);
        QCOMPARE(led->isOn(), on);
        // An unknown value shows up twice, as a suffix of the caption and as the accessible
        // description. Both have to go again once the value is known.
        QCOMPARE(led->label()->text(), known ? QStringLiteral("状态") : QStringLiteral("状态 · 数据未知"));
        QCOMPARE(led->accessibleDescription(), known ? QString() : QStringLiteral("数据未知"));
    }

    void undecodableValueKeepsTheLastState()
    {
        auto led = make<LedWidget>("LEDIndicator", {}, QSize(140, 30));
        led->setDataState(DS::Current);
        // Switches the lamp off first. It starts on from the designer's defaults, so only an off
        // lamp can show that the undecodable text keeps the last state and does not restore the
        // default.
        led->setValue(0, displaytest::binding());
        QVERIFY(!led->isOn());
        led->setValue(QStringLiteral("??"), displaytest::binding());
        QVERIFY(!led->isOn());
        QVERIFY(!led->isKnown());
        // A decodable value ends the unknown state and removes the suffix from the caption.
        led->setValue(1, displaytest::binding());
        QVERIFY(led->isOn());
        QCOMPARE(led->label()->text(), QStringLiteral("状态"));
    }

    void statusTextsFollowTheDataState_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("on/off waiting") << QJsonObject() << 1 << "状态 · 待采集";
        QTest::newRow("on/off stale") << QJsonObject() << 3 << "状态 · 数据已过期";
        QTest::newRow("multi waiting") << multiState() << 1 << "状态 · 待采集";
        QTest::newRow("multi stale") << multiState() << 3 << "状态 · 数据已过期";
        // Without a caption the status stands alone, with no separator in front of it.
        QTest::newRow("no caption") << QJsonObject{{"label", ""}} << 1 << "待采集";
        // The designer's view has no value yet and shows the row with key 0, 停止.
        QTest::newRow("designer multi") << multiState() << 0 << "状态 · 停止";
    }
    void statusTextsFollowTheDataState()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(int, state);
        QFETCH(QString, text);
        auto led = make<LedWidget>("LEDIndicator", properties, QSize(240, 30));
        // No value is delivered in this test: the status has to follow from the data state alone.
        led->setDataState(DS(state));
        QCOMPARE(led->label()->text(), text);
    }

    // An on/off lamp of the catalog's size keeps its size: a caption longer than the room left
    // of the lamp ends in an ellipsis and is shown whole as tool tip; one that fits is drawn
    // whole without a tool tip. The English status is the longer text.
    void aLongCaptionEndsInAnEllipsis_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("cut");
        QTest::newRow("Chinese, waiting") << false << QJsonObject() << 140 << "状态 · 待采集" << false;
        QTest::newRow("English, waiting") << true << QJsonObject() << 140 << "状态 · Waiting for data" << true;
        QTest::newRow("English, waiting, wide") << true << QJsonObject() << 320 << "状态 · Waiting for data" << false;
        QTest::newRow("long caption of the project")
            << false << QJsonObject{{"label", "Boiler feed pump running"}} << 140 << "Boiler feed pump running · 待采集"
            << true;
    }
    void aLongCaptionEndsInAnEllipsis()
    {
        QFETCH(bool, english);
        QFETCH(QJsonObject, properties);
        QFETCH(int, width);
        QFETCH(QString, caption);
        QFETCH(bool, cut);
        // Filled only for the English rows. Declared before the page and the lamp, it is destroyed
        // after both, so the table outlives the widgets that show its texts.
        std::optional<vtltest::EnglishTable> table;
        if (english) {
            table.emplace();
            QVERIFY(table->loaded());
        }
        // On a page, as the page places it.
        QWidget page;
        page.resize(600, 100);
        auto led = make<LedWidget>("LEDIndicator", properties);
        // The smart pointer still owns the lamp. It is declared after the page and so destroyed
        // first, which takes the lamp out of the page's children; in the opposite order the page
        // would delete it too.
        led->setParent(&page);
        // Has to follow setParent, which moves a widget to (0, 0) of its new parent. Both come
        // before page.show(), so the lamp is shown together with the page; a child added to a
        // visible page would stay hidden.
        led->setGeometry(10, 10, width, 30);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        led->setDataState(DS::Waiting);
        // Delivers the pending layout requests at once, so the label has its final width before
        // text and room are read.
        QApplication::sendPostedEvents();
        const QString shown = led->label()->text();
        const int room = led->label()->contentsRect().width();
        // Measures the text actually set on the label, ellipsis included, against the room inside
        // the label's margins. This holds for cut and whole captions alike.
        QVERIFY2(led->label()->fontMetrics().horizontalAdvance(shown) <= room,
                 qPrintable(QStringLiteral("\"%1\" in %2 px").arg(shown).arg(room)));
        if (cut) {
            // chopped(1) removes the ellipsis (U+2026); what is left must be the beginning of the
            // full caption. A caption shortened in the middle would fail here.
            QVERIFY2(shown.endsWith(QChar(0x2026)) && caption.startsWith(shown.chopped(1)), qPrintable(shown));
            QCOMPARE(led->toolTip(), caption);
        } else {
            QCOMPARE(shown, caption);
            QVERIFY(led->toolTip().isEmpty());
        }
        // The accessible description holds the status alone and in full, even when the visible
        // caption is cut.
        QCOMPARE(led->accessibleDescription(), english ? QStringLiteral("Waiting for data") : QStringLiteral("待采集"));
        // With the first value the status goes: the short caption is whole again, untipped.
        if (properties.isEmpty()) {
            // Limited to the rows with default properties, because the text expected below is the
            // default caption.
            led->setDataState(DS::Current);
            led->setValue(1, displaytest::binding());
            QCOMPARE(led->label()->text(), QStringLiteral("状态"));
            QVERIFY(led->toolTip().isEmpty());
        }
    }

    // A value gone stale brings the quality badge into the top right corner, over everything:
    // the caption's text ends before it (with an ellipsis and the whole caption as tool tip
    // when it no longer fits) and gets its room back when the badge goes.
    void staleBadgeLeavesTheCaptionItsRoom_data()
    {
        // The rows vary what competes for the corner: the length of the caption and of the badge
        // text, the lamp's shape, and a caption below the lamp.
        QTest::addColumn<bool>("english");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("badge");
        QTest::newRow("Chinese, catalog size") << false << QJsonObject() << QSize(140, 30) << "旧值";
        QTest::newRow("English, catalog size") << true << QJsonObject() << QSize(140, 30) << "Stale";
        QTest::newRow("English, the boiler's lamp")
            << true << QJsonObject{{"label", "Burner on"}} << QSize(240, 30) << "Stale";
        QTest::newRow("multi-state") << false << multiState() << QSize(170, 30) << "旧值";
        QTest::newRow("pill") << true << QJsonObject{{"ledShape", "胶囊灯牌"}} << QSize(160, 30) << "Stale";
        QTest::newRow("caption below, badge above it") << true << QJsonObject{{"labelPosition", "底部"}}
                                                       << QSize(140, 80) << "Stale";
    }
    // Compares the rectangle the text really covers with the badge's, since the label itself may
    // be wider than its text. The tool tip check leaves out multi-state lamps: their cut captions
    // need not begin like the full one, as narrowMultiStateCaptionElidesTheState shows.
    void staleBadgeLeavesTheCaptionItsRoom()
    {
        QFETCH(bool, english);
        QFETCH(QJsonObject, properties);
        QFETCH(QSize, size);
        QFETCH(QString, badge);
        std::optional<vtltest::EnglishTable> table;
        if (english) {
            table.emplace();
            QVERIFY(table->loaded());
        }
        QWidget page;
        page.resize(600, 200);
        auto led = make<LedWidget>("LEDIndicator", properties);
        led->setParent(&page);
        // Set after setParent, which would otherwise put the lamp back at (0, 0).
        led->setGeometry(QRect(QPoint(10, 10), size));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        led->setDataState(DS::Current);
        led->setValue(1, displaytest::binding());
        // The value arrives while the data is current and then goes stale, so the lamp has a last
        // value when the badge appears.
        led->setDataState(DS::NotCurrent);
        // Taken after the state change and before the badge, so a later difference in the margins
        // can only come from the badge.
        const QMargins before = led->layout()->contentsMargins();
        led->setQualityBadge(badge, QStringLiteral("connection lost"));
        // The layout takes up its new margins through posted events; without this the label would
        // still have its old width.
        QApplication::sendPostedEvents();

        const SableQt::BodyLabel *label = led->label();
        const QString shown = label->text();
        // Width of the shown text and height of one line: the box the characters need, not the
        // label's size.
        const QSize textSize(label->fontMetrics().horizontalAdvance(shown), label->fontMetrics().height());
        // Works out where the label's alignment puts that box inside its contents, then shifts it
        // by the label's position so that it can be compared with the badge's geometry.
        const QRect text = QStyle::alignedRect(Qt::LeftToRight, label->alignment(), textSize, label->contentsRect())
                               .translated(label->pos());
        const QRect badgeBox = led->qualityBadge()->geometry();
        QVERIFY2(!text.intersects(badgeBox), qPrintable(QStringLiteral("\"%1\" at %2,%3 %4x%5, badge at %6,%7 %8x%9")
                                                            .arg(shown).arg(text.x()).arg(text.y()).arg(text.width())
                                                            .arg(text.height()).arg(badgeBox.x()).arg(badgeBox.y())
                                                            .arg(badgeBox.width()).arg(badgeBox.height())));
        // Staying clear of the badge is not enough: the text must also end inside the lamp widget.
        QVERIFY(text.right() < led->width());
        // Cut short, the whole caption is the tool tip.
        if (shown.endsWith(QChar(0x2026)) && !properties.contains(QLatin1String("stateMode")))
            QVERIFY2(led->toolTip().startsWith(shown.chopped(1)), qPrintable(led->toolTip()));

        // The badge goes: the caption's room is what it was.
        led->setQualityBadge(QString());
        // Removing the badge also changes the layout through posted events.
        QApplication::sendPostedEvents();
        // The margins must return exactly; a remainder would narrow the caption a little more each
        // time a badge comes and goes.
        QCOMPARE(led->layout()->contentsMargins(), before);
    }

    void multiStateLooksTheValueUp_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QColor>("colour");
        // The colour is that of row 2, #e8483f, written as its three channels.
        QTest::newRow("row") << QVariant(2) << true << "故障" << QColor(0xe8, 0x48, 0x3f);
        // Keys are matched as numbers where possible: the text "1.0" finds the row with key 1.
        QTest::newRow("same key as text") << QVariant("1.0") << true << "运行" << QColor(0x3c, 0xc0, 0x6a);
        QTest::newRow("row without colour") << QVariant(3) << true << "检修" << QColor();
        // A value without a row is named in the caption, so the operator can see what the device
        // sent.
        QTest::newRow("no row") << QVariant(7) << false << "未知状态（7）" << QColor();
        // An invalid value has nothing to name, so the state reads as unknown data and not as an
        // unknown state.
        QTest::newRow("invalid value") << QVariant() << false << "数据未知" << QColor();
    }
    void multiStateLooksTheValueUp()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, known);
        QFETCH(QString, state);
        QFETCH(QColor, colour);
        // Wide enough for the whole caption, so the label can be compared with the full text
        // below.
        auto led = make<LedWidget>("LEDIndicator", multiState(), QSize(300, 30));
        led->setDataState(DS::Current);
        led->setValue(value, displaytest::binding());
        QCOMPARE(led->isKnown(), known);
        // A multi-state lamp has no off text: for these values, having found a row is what counts
        // as on.
        QCOMPARE(led->isOn(), known);
        QCOMPARE(led->stateText(), state);
        QCOMPARE(led->stateColor(), colour);
        QCOMPARE(led->label()->text(), QStringLiteral("状态 · ") + state);
        // The whole caption is the tool tip here even though it fits, unlike the on/off lamp,
        // which has a tool tip only when its caption is cut.
        QCOMPARE(led->toolTip(), QStringLiteral("状态 · ") + state);
    }

    // Qt shows a tool tip that looks like markup as rich text; device text must read as sent.
    void markupFromTheDeviceStaysText()
    {
        // 600 wide keeps the long caption whole, so the label text can be compared exactly.
        auto led = make<LedWidget>("LEDIndicator", multiState(), QSize(600, 30));
        led->setDataState(DS::Current);
        led->setValue(QStringLiteral("<b>9</b>"), displaytest::binding());
        const QString caption = QStringLiteral("状态 · 未知状态（<b>9</b>）");
        QCOMPARE(led->label()->text(), caption);
        QCOMPARE(led->label()->textFormat(), Qt::PlainText);
        // Reads the tool tip as Qt would read rich text. If the angle brackets were not escaped,
        // the b tags would vanish here and the texts would differ.
        QCOMPARE(QTextDocumentFragment::fromHtml(led->toolTip()).toPlainText(), caption);
        // Ordinary texts are left as they are.
        led->setValue(1, displaytest::binding());
        QCOMPARE(led->toolTip(), QStringLiteral("状态 · 运行"));
    }

    // An expected interval of 0 means that the timer must not run.
    void blinkIntervals_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("interval");
        QTest::newRow("on/off blink") << QJsonObject{{"blink", true}} << QVariant(1) << 450;
        // An on/off lamp blinks only while it is on; the blink property alone does not start the
        // timer.
        QTest::newRow("on/off blink, lamp off") << QJsonObject{{"blink", true}} << QVariant(0) << 0;
        QTest::newRow("on/off steady") << QJsonObject{{"blink", false}} << QVariant(1) << 0;
        QTest::newRow("slow") << multiState({{"1", "slow"}}) << QVariant(1) << 500;
        QTest::newRow("fast") << multiState({{"1", "fast"}}) << QVariant(1) << 250;
        QTest::newRow("steady") << multiState({{"1", "steady"}}) << QVariant(1) << 0;
        // The off effect keeps the lamp dark although its row is found, so there is nothing to
        // blink.
        QTest::newRow("off") << multiState({{"1", "off"}}) << QVariant(1) << 0;
        // The effect exists for 7 but kRows has no such row, and an unknown value does not blink.
        QTest::newRow("unknown value") << multiState({{"7", "fast"}}) << QVariant(7) << 0;
    }
    void blinkIntervals()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QVariant, value);
        QFETCH(int, interval);
        auto led = make<LedWidget>("LEDIndicator", properties, QSize(140, 30));
        led->setDataState(DS::Current);
        led->setValue(value, displaytest::binding());
        QCOMPARE(led->blinkTimer()->isActive(), interval > 0);
        if (interval > 0) {
            QCOMPARE(led->blinkTimer()->interval(), interval);
            // Qt's default coarse timers may be off by about 5 %; the precise type keeps the blink
            // even.
            QCOMPARE(led->blinkTimer()->timerType(), Qt::PreciseTimer);
            // Waiting and stale data never blink; current data blinks again.
            led->setDataState(DS::Waiting);
            QVERIFY(!led->blinkTimer()->isActive());
            // With the timer stopped the phase has to read on. A lamp halted in its dark half
            // would otherwise stay dark without a timer to light it again.
            QVERIFY(led->blinkPhaseOn());
            led->setDataState(DS::Current);
            // The blinking resumes without a new value: the last one is kept while the data is
            // waiting.
            QVERIFY(led->blinkTimer()->isActive());
            led->setDataState(DS::NotCurrent);
            QVERIFY(!led->blinkTimer()->isActive());
        }
    }

    void designerBlinksToo()
    {
        auto led = make<LedWidget>("LEDIndicator", {{"blink", true}}, QSize(140, 30));
        // Neither state nor value has been set: the designer's view blinks from the properties
        // alone, since the lamp is on by default.
        QVERIFY(led->blinkTimer()->isActive());
        QCOMPARE(led->blinkTimer()->interval(), 450);
        // Setting the properties again has to stop a running timer, not only start one.
        led->setProperties(QJsonObject{{"blink", true}, {"on", false}});
        QVERIFY(!led->blinkTimer()->isActive());
    }

    void repeatedMultiStateValueCausesNoRepaint()
    {
        auto led = make<LedWidget>("LEDIndicator", multiState(), QSize(200, 30));
        led->setDataState(DS::Current);
        led->show();
        // A widget that is not on screen gets no paint events, and a count of 0 would then prove
        // nothing.
        QVERIFY(QTest::qWaitForWindowExposed(led.get()));
        led->setValue(2, displaytest::binding());
        // Lets the repaint of the first value happen before the counter is installed, so that it
        // is not counted for the second one.
        QCoreApplication::processEvents();
        PaintCounter counter;
        led->installEventFilter(&counter);
        led->setValue(2, displaytest::binding());
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        // The same number as text is a new value.
        led->setValue(QStringLiteral("2"), displaytest::binding());
        // update() only schedules a repaint; the paint event arrives when events are processed.
        QCoreApplication::processEvents();
        QVERIFY(counter.paints > 0);
    }

    // A recalculated point is announced at every pass of the page's rules, changed or not.
    void onOffRepaintsOnlyWhenTheLampChanges_data()
    {
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<bool>("repaints");
        QTest::newRow("same on value") << QVariant("RUN") << QVariant("RUN") << false;
        // The texts differ but decode to the same state, so the comparison must be made on the
        // decoded flags and not on the raw value.
        QTest::newRow("other text, same state") << QVariant("RUN") << QVariant(" RUN ") << false;
        QTest::newRow("on to off") << QVariant("RUN") << QVariant("STOP") << true;
        // The on flag stays true for the undecodable text. Only the known flag changes, and that
        // alone must cause a repaint.
        QTest::newRow("known to unknown") << QVariant("RUN") << QVariant("garbage") << true;
        // Both texts are undecodable, so neither flag changes and nothing needs painting.
        QTest::newRow("still unknown") << QVariant("garbage") << QVariant("junk") << false;
        QTest::newRow("unknown to known") << QVariant("garbage") << QVariant("STOP") << true;
    }
    void onOffRepaintsOnlyWhenTheLampChanges()
    {
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        QFETCH(bool, repaints);
        auto led = make<LedWidget>("LEDIndicator", {}, QSize(200, 30));
        led->setDataState(DS::Current);
        led->show();
        QVERIFY(QTest::qWaitForWindowExposed(led.get()));
        // Brings the lamp to its first state; the events processed next flush that repaint before
        // the counter starts.
        led->setValue(first, displaytest::binding("RUN", "STOP"));
        QCoreApplication::processEvents();
        PaintCounter counter;
        led->installEventFilter(&counter);
        led->setValue(second, displaytest::binding("RUN", "STOP"));
        QCoreApplication::processEvents();
        // Compares whether there was a repaint and not how many: a single change may reach the
        // widget as more than one paint event.
        QCOMPARE(counter.paints > 0, repaints);
    }

    void narrowMultiStateCaptionElidesTheState()
    {
        const QString longState = QStringLiteral("冷却水泵二号机组高温保护停机等待复位");
        QJsonObject props = multiState();
        // Replaces the rows with a single one for key 1, without a colour, whose text is far wider
        // than the 120 px of the lamp.
        props["textList"] = QString(QStringLiteral("1=") + longState);
        // On a page: a child at its stored geometry.
        QWidget page;
        page.resize(700, 100);
        auto led = make<LedWidget>("LEDIndicator", props, QSize(120, 30));
        led->setParent(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        led->setDataState(DS::Current);
        led->setValue(1, displaytest::binding());
        const QString full = QStringLiteral("状态 · ") + longState;
        // The tool tip holds the complete caption, however little of it is visible.
        QCOMPARE(led->toolTip(), full);
        const QString shown = led->label()->text();
        QVERIFY(shown != full);
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        // When room is short the leading caption gives way first: the shown text no longer begins
        // with 状态, and the state keeps the room, itself shortened with an ellipsis.
        QVERIFY(!shown.startsWith(QStringLiteral("状态")));
        // Wide enough: the whole caption again.
        led->resize(600, 30);
        // Read straight after resize() with no events processed in between, so the caption has to
        // be fitted again within the resize itself.
        QCOMPARE(led->label()->text(), full);
    }

    // Lit and unlit lamps sampled below-right of the highlight, inside the body.
    void litAndUnlitPixels_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<int>("state");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QColor>("expected");
        // The same values as the row colours #3cc06a and #e8483f, so the on/off and multi-state
        // rows can share them.
        const QColor green(60, 192, 106);
        const QColor red(232, 72, 63);
        QTest::newRow("designer on") << 0 << QJsonObject() << 0 << QVariant() << green;
        QTest::newRow("designer off") << 0 << QJsonObject{{"on", false}} << 0 << QVariant() << QColor(205, 205, 205);
        QTest::newRow("red on") << 0 << QJsonObject{{"color", "red"}} << 2 << QVariant(1) << red;
        // Colour names are case-sensitive: "Red" is not "red" and falls back to green.
        QTest::newRow("unknown colour is green") << 0 << QJsonObject{{"color", "Red"}} << 2 << QVariant(1) << green;
        QTest::newRow("value off") << 0 << QJsonObject() << 2 << QVariant(0) << QColor(205, 205, 205);
        // The value is 1, yet a stale lamp is drawn unlit: a lit lamp would present an old value
        // as the present one.
        QTest::newRow("stale") << 0 << QJsonObject() << 3 << QVariant(1) << QColor(205, 205, 205);
        // The unlit grey depends on the theme: 70 in the dark one, 205 in the light one.
        QTest::newRow("dark unlit") << 1 << QJsonObject() << 1 << QVariant(1) << QColor(70, 70, 70);
        QTest::newRow("multi row colour") << 0 << multiState() << 2 << QVariant(2) << red;
        // Row 2 is found, but its off effect draws the lamp unlit and not in the row's red.
        QTest::newRow("multi off effect") << 0 << multiState({{"2", "off"}}) << 2 << QVariant(2)
                                          << QColor(205, 205, 205);
        QTest::newRow("multi unknown") << 0 << multiState() << 2 << QVariant(9) << QColor(205, 205, 205);
    }
    void litAndUnlitPixels()
    {
        QFETCH(int, theme);
        QFETCH(QJsonObject, properties);
        QFETCH(int, state);
        QFETCH(QVariant, value);
        QFETCH(QColor, expected);
        displaytest::useTheme(theme ? SableQt::Theme::Dark : SableQt::Theme::Light);
        auto led = make<LedWidget>("LEDIndicator", properties, QSize(140, 30));
        led->setDataState(DS(state));
        // State 0 is the designer's view, where the lamp is drawn from its properties, so no value
        // is delivered.
        if (state)
            led->setValue(value, displaytest::binding());
        led->show();
        QVERIFY(QTest::qWaitForWindowExposed(led.get()));
        const QImage image = kittest::grabOf(*led);
        // d = 18 centred at (15.04, 15): (19, 19) is in the body, clear of the highlight.
        const QColor sample = image.pixelColor(19, 19);
        // The pixel lies about 6 px from the centre, within the radius of 9. The comparison allows
        // for small differences in rendering, and the message names both colours.
        QVERIFY2(displaytest::near(sample, expected), qPrintable(sample.name() + " vs " + expected.name()));
    }

    void blinkingLampGoesDarkAndBack()
    {
        auto led = make<LedWidget>("LEDIndicator", {{"blink", true}}, QSize(140, 30));
        led->show();
        QVERIFY(QTest::qWaitForWindowExposed(led.get()));
        // Waits in a running event loop, which the blink timer needs in order to fire. Four
        // intervals of 450 ms fit into the 2000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(!led->blinkPhaseOn(), 2000);
        // The picture is taken right after the phase changed, so nearly a whole interval is left
        // before the lamp turns again.
        QVERIFY(displaytest::near(kittest::grabOf(*led).pixelColor(19, 19), QColor(205, 205, 205)));
        QTRY_VERIFY_WITH_TIMEOUT(led->blinkPhaseOn(), 2000);
        QVERIFY(displaytest::near(kittest::grabOf(*led).pixelColor(19, 19), QColor(60, 192, 106)));
    }

    // The highlight lightens the upper left of lamps from 16 px on; smaller ones are flat.
    void highlightOnlyOnLargerLamps_data()
    {
        QTest::addColumn<QString>("ledSize");
        QTest::addColumn<bool>("highlight");
        QTest::newRow("18 px") << "标准" << true;
        QTest::newRow("14 px") << "小" << false;
    }
    void highlightOnlyOnLargerLamps()
    {
        // With the caption hidden the lamp is centred at (20, 20) of the 40 × 40 widget, so one
        // offset serves for x and y.
        QFETCH(QString, ledSize);
        QFETCH(bool, highlight);
        auto led = make<LedWidget>("LEDIndicator", {{"ledSize", ledSize}, {"labelPosition", "隐藏"}}, QSize(40, 40));
        led->show();
        QVERIFY(QTest::qWaitForWindowExposed(led.get()));
        const double d = led->ledDiameter();
        const QImage image = kittest::grabOf(*led);
        // Left edge of the lamp, and its top edge as well: 20 − 9 = 11 for 18 px.
        const double left = 20 - d / 2;
        // Inside the highlight of a large lamp: for d = 18 this is pixel (17, 16), up and left of
        // the centre.
        const QColor spot = image.pixelColor(int(left + 0.34 * d), int(left + 0.32 * d));
        // The same lamp on the opposite side, clear of the highlight: 20 + 4.5 gives pixel (24,
        // 24).
        const QColor body = image.pixelColor(int(20 + d / 4), int(20 + d / 4));
        // Makes sure that the reference pixel is the lamp's own green before the two are compared.
        QVERIFY2(displaytest::near(body, QColor(60, 192, 106)), qPrintable(body.name()));
        // The margin of 20 separates a real highlight from rounding differences; on a flat lamp
        // both pixels have nearly the same lightness.
        QCOMPARE(spot.lightness() > body.lightness() + 20, highlight);
    }

    void pillDrawsTheWholeBadge()
    {
        auto led = make<LedWidget>("LEDIndicator", {{"ledShape", "胶囊灯牌"}, {"color", "blue"}}, QSize(140, 30));
        led->show();
        QVERIFY(QTest::qWaitForWindowExposed(led.get()));
        // The pill has no separate lamp beside the text, so the caption is centred on the badge.
        QCOMPARE(led->label()->alignment(), Qt::AlignCenter);
        const QImage image = kittest::grabOf(*led);
        // Blue at alpha 230 over the window background, near both ends of the pill.
        for (int x : {14, 126}) {
            // 14 px from either end of the 140 px wide widget, at half its height. A round lamp at
            // the left would leave the right sample at the background colour.
            const QColor c = image.pixelColor(x, 15);
            // Bounds and not an exact colour, because the translucent blue mixes with the window
            // background.
            QVERIFY2(c.blue() > 200 && c.red() < 90, qPrintable(c.name()));
        }
    }

    void hiddenCaptionCentresTheLamp()
    {
        auto led = make<LedWidget>("LEDIndicator", {{"labelPosition", "隐藏"}}, QSize(60, 30));
        // isHidden() reports the explicit hiding, so it can be checked before the lamp is shown;
        // isVisible() would be false for every child at this point.
        QVERIFY(led->label()->isHidden());
        led->show();
        QVERIFY(QTest::qWaitForWindowExposed(led.get()));
        const QImage image = kittest::grabOf(*led);
        // The lamp's centre is (30, 15), the middle of the widget. This pixel is 3 px to the right
        // and below, inside the lamp and away from the highlight.
        QVERIFY(displaytest::near(image.pixelColor(33, 18), QColor(60, 192, 106)));
    }
};

// Supplies main() with the application object. The moc include after it is needed because the
// class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestLedWidget)
#include "tst_ledwidget.moc"
