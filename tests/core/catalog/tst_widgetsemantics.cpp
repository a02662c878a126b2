// Value semantics of the widget types and the normalisation of their properties.
#include "core/catalog/widgetsemantics.h"
#include "core/i18n/translator.h"
#include "catalogtestkit.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTest>

using namespace vtl;
using catalogtest::meta;

namespace {

// An entry of an industrial category without needing the industrial rows.
WidgetMeta industrialMeta(const char *type, int category = 5)
{
    // The last argument leaves the property rows empty, so what a check learns about such an entry
    // can come from its type name and category alone. Category 5 is the lowest one that
    // industrialCategories() accepts.
    return WidgetMeta(QString::fromLatin1(type), QStringLiteral("x"), category,
                      QStringLiteral("speed_high"), 160, 140, {});
}

// Lets the tests pass type and property names as plain literals. Both go through fromLatin1(), so
// Chinese text has to travel inside properties, where QJsonValue reads a literal as UTF-8. Callers
// that leave changed out normalise without reporting an edit.
QJsonObject normalized(const char *type, const QJsonObject &properties, const char *changed = "")
{
    return normalizeWidgetProperties(QString::fromLatin1(type), properties,
                                     QString::fromLatin1(changed));
}

} // namespace

// QtTest runs the private slots in the order of declaration and calls a slot once per row of the
// slot with the same name plus _data. The tests share no members, but
// newWidgetsCarryTranslatedTexts() switches the application to English and does not switch back,
// so a test that relies on Chinese source texts has to stand before it.
class TestWidgetSemantics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valueProperties_data()
    {
        // The rows stream plain literals into QString columns, which QTestData converts. The
        // column names must match the variable names in QFETCH, because they are looked up as text
        // at run time, not by the compiler.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("property");
        QTest::newRow("button shows its text") << "PushButton" << "text";
        QTest::newRow("label") << "Label" << "text";
        QTest::newRow("combo box") << "ComboBox" << "currentIndex";
        QTest::newRow("led") << "LEDIndicator" << "on";
        QTest::newRow("switch") << "ToggleSwitch" << "checked";
        QTest::newRow("gauge") << "GaugeMeter" << "value";
        QTest::newRow("spin box") << "SpinBox" << "value";
        QTest::newRow("line edit has none") << "LineEdit" << "";
        QTest::newRow("receive card has none") << "DataRecvCard" << "";
    }

    void valueProperties()
    {
        QFETCH(QString, type);
        QFETCH(QString, property);
        QCOMPARE(meta(type).valueProperty(), property);
    }

    // The category decides before the type name does: an unknown name in category 9 still shows
    // "value", and PushButton in category 7 gives "value" instead of the "text" it has in
    // valueProperties_data().
    void industrialTypesShowTheirValue()
    {
        QCOMPARE(industrialMeta("Pump").valueProperty(), QStringLiteral("value"));
        QCOMPARE(industrialMeta("Anything", 9).valueProperty(), QStringLiteral("value"));
        // The table is not consulted for an industrial category, nor the category outside it.
        QCOMPARE(industrialMeta("PushButton", 7).valueProperty(), QStringLiteral("value"));
        // Category 4 lies just below the industrial ones, so the name Pump alone earns no value
        // property. A null QString compares equal to an empty one, so the check accepts either.
        QCOMPARE(industrialMeta("Pump", 4).valueProperty(), QString());
    }

    // Probes both sides of each limit: 4 is out and 5 is in, 9 is in and 10 is out. The value -1
    // makes sure that a negative category is not taken for an industrial one.
    void industrialCategories()
    {
        QVERIFY(!isIndustrialCategory(-1));
        QVERIFY(!isIndustrialCategory(4));
        QVERIFY(isIndustrialCategory(5));
        QVERIFY(isIndustrialCategory(9));
        QVERIFY(!isIndustrialCategory(10));
    }

    // The properties named here do not all point the same way. A true sendOnSelect or sendOnChange
    // makes the widget send, while a true inputOnly keeps a LineEdit from sending, as the rows of
    // sendingAndBindings_data() show.
    void sendTriggers()
    {
        QCOMPARE(sendTriggerProperty(QStringLiteral("LineEdit")), QStringLiteral("inputOnly"));
        QCOMPARE(sendTriggerProperty(QStringLiteral("ComboBox")), QStringLiteral("sendOnSelect"));
        QCOMPARE(sendTriggerProperty(QStringLiteral("Slider")), QStringLiteral("sendOnChange"));
        QCOMPARE(sendTriggerProperty(QStringLiteral("SpinBox")), QStringLiteral("sendOnChange"));
        QCOMPARE(sendTriggerProperty(QStringLiteral("PushButton")), QString());
        // The type name is matched with its case, so "spinbox" is as unknown here as it is in
        // unknownTypesAreOnlyUpgraded().
        QCOMPARE(sendTriggerProperty(QStringLiteral("spinbox")), QString());
    }

    // Integer mode is what a spin box falls back to: a missing numberMode and the non-text value 1
    // both count as integer, and "小数" switches it off. The type is checked too, so a Slider
    // without properties is not an integer spin box.
    void integerSpinBox()
    {
        const WidgetMeta &spin = meta(QStringLiteral("SpinBox"));
        QVERIFY(isIntegerSpinBox(spin, {}));
        QVERIFY(isIntegerSpinBox(spin, {{"numberMode", "整数"}}));
        QVERIFY(isIntegerSpinBox(spin, {{"numberMode", 1}}));
        QVERIFY(!isIntegerSpinBox(spin, {{"numberMode", "小数"}}));
        QVERIFY(!isIntegerSpinBox(meta(QStringLiteral("Slider")), {}));
    }

    // The rows follow an order of precedence. A stored inputOnly decides alone; without it a true
    // readOnly means input-only; then a commandMode of Modbus or S7 means sending; what remains
    // depends on sendOnEnter.
    void inputOnly_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("inputOnly");
        QTest::newRow("explicit true") << QJsonObject{{"inputOnly", true}} << true;
        QTest::newRow("explicit false wins over readOnly")
            << QJsonObject{{"inputOnly", false}, {"readOnly", true}} << false;
        // Numbers are read as booleans, with 2 counting as true, but text is not: "true" in the
        // next row gives false. As the key is present, that row does not fall back to the legacy
        // keys, which would have given true for an otherwise empty object.
        QTest::newRow("explicit number") << QJsonObject{{"inputOnly", 2}} << true;
        QTest::newRow("explicit text is not true") << QJsonObject{{"inputOnly", "true"}} << false;
        QTest::newRow("legacy readOnly") << QJsonObject{{"readOnly", true}} << true;
        // The false sendOnEnter is there to show that it has no say in Modbus mode; in text mode
        // the same setting would make the line edit input-only.
        QTest::newRow("legacy Modbus sends")
            << QJsonObject{{"commandMode", "Modbus"}, {"sendOnEnter", false}} << false;
        QTest::newRow("legacy S7 sends") << QJsonObject{{"commandMode", "S7"}} << false;
        QTest::newRow("legacy text without sendOnEnter") << QJsonObject{{"commandMode", "文本"}} << true;
        QTest::newRow("legacy text with sendOnEnter")
            << QJsonObject{{"commandMode", "文本"}, {"sendOnEnter", true}} << false;
        QTest::newRow("nothing at all") << QJsonObject() << true;
    }

    void inputOnly()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(bool, inputOnly);
        QCOMPARE(isInputOnly(properties), inputOnly);
    }

    // Sending and having a binding are separate answers, and the rows cover all four combinations.
    // Changing the rule for one must not be assumed to carry over to the other.
    void sendingAndBindings_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<bool>("binding");
        QTest::newRow("button") << "PushButton" << QJsonObject() << true << true;
        QTest::newRow("label") << "Label" << QJsonObject() << true << true;
        QTest::newRow("sending line edit")
            << "LineEdit" << QJsonObject{{"inputOnly", false}} << true << false;
        // A text parameterName takes away the sending that inputOnly set to false would otherwise
        // allow; compare the row before it.
        QTest::newRow("line edit for a parameter")
            << "LineEdit" << QJsonObject{{"inputOnly", false}, {"parameterName", "P"}} << false << false;
        // A display line edit gets its binding from readOnly, not from being input-only. The row
        // with inputOnly true and no readOnly does not send either, yet has no binding.
        QTest::newRow("read-only display line edit")
            << "LineEdit" << QJsonObject{{"readOnly", true}} << false << true;
        QTest::newRow("read-only line edit of a parameter")
            << "LineEdit" << QJsonObject{{"readOnly", true}, {"parameterName", "P"}} << false << false;
        QTest::newRow("input-only line edit that is not read-only")
            << "LineEdit" << QJsonObject{{"inputOnly", true}} << false << false;
        QTest::newRow("switch") << "ToggleSwitch" << QJsonObject() << true << true;
        QTest::newRow("switch for a parameter")
            << "ToggleSwitch" << QJsonObject{{"parameterName", "P"}} << false << false;
        // The number 5 is not a text and so names no parameter. The switch behaves as it does
        // without the key, where the text "P" would turn both answers to false.
        QTest::newRow("switch with a non-text parameter name")
            << "ToggleSwitch" << QJsonObject{{"parameterName", 5}} << true << true;
        // For types with a sendOn property, a missing key means no sending, while the binding
        // stays. Numbers count as booleans here as well: 1 sends and 0 does not.
        QTest::newRow("combo box without sendOnSelect") << "ComboBox" << QJsonObject() << false << true;
        QTest::newRow("combo box sending") << "ComboBox" << QJsonObject{{"sendOnSelect", 1}} << true << true;
        QTest::newRow("slider sending") << "Slider" << QJsonObject{{"sendOnChange", true}} << true << true;
        QTest::newRow("spin box with zero") << "SpinBox" << QJsonObject{{"sendOnChange", 0}} << false << true;
        // DataRecvCard has no value property either, but that alone does not rule out a binding:
        // LineEdit has none and is still bound when it is a read-only display.
        QTest::newRow("receive card") << "DataRecvCard" << QJsonObject() << true << false;
    }

    void sendingAndBindings()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(bool, sends);
        QFETCH(bool, binding);
        // sendsCommands() gets by with the type name, while hasWidgetBinding() needs the catalog
        // entry, which is why meta() is called for the second check alone.
        QCOMPARE(sendsCommands(type, properties), sends);
        QCOMPARE(hasWidgetBinding(meta(type), properties), binding);
    }

    // The binding of the chart depends on timingSource. A missing key and "状态字" both leave the
    // chart its own binding, and "逐路绑定" takes it away.
    void timingChartBoundPerChannelHasNoOwnBinding()
    {
        const WidgetMeta chart = industrialMeta("DigitalTimingChart", 9);
        QVERIFY(hasWidgetBinding(chart, {}));
        QVERIFY(hasWidgetBinding(chart, {{"timingSource", "状态字"}}));
        QVERIFY(!hasWidgetBinding(chart, {{"timingSource", "逐路绑定"}}));
    }

    void numericPropertyStaysAbsentAtItsDefault()
    {
        // The three numbers are the default 100 and the limits 0 and 1000. The calls below build
        // on each other: 100 is not written into the empty object because it is the default, 50
        // creates the key, and from then on even 100 has to be written, or the old 50 would
        // remain.
        const PropDef row = makeIntPropDef("maximum", "最大值", 100, 0, 1000);
        QJsonObject p;
        setNumericProperty(p, row, 100);
        QVERIFY(!p.contains("maximum"));
        setNumericProperty(p, row, 50);
        QCOMPARE(p.value("maximum"), QJsonValue(50));
        setNumericProperty(p, row, 100);
        QCOMPARE(p.value("maximum"), QJsonValue(100)); // present keys are always rewritten
        // A key with an unusable value counts as present too. Leaving "abc" in place because 100
        // is the default would keep a text where a number belongs.
        QJsonObject text{{"maximum", "abc"}};
        setNumericProperty(text, row, 100);
        QCOMPARE(text.value("maximum"), QJsonValue(100));
    }

    // The default 7 stands in for a missing value and for one that is not a number: the text "3"
    // is not parsed. Real numbers are moved to the nearest limit, so -4 gives 0 and 40 gives 10. A
    // text row has no number to offer and yields 0.
    void clampedNumberUsesDefaultAndLimits()
    {
        const PropDef row = makeIntPropDef("v", "v", 7, 0, 10);
        QCOMPARE(row.clampedNumber({}), 7.0);
        QCOMPARE(row.clampedNumber({{"v", "3"}}), 7.0);
        QCOMPARE(row.clampedNumber({{"v", -4}}), 0.0);
        QCOMPARE(row.clampedNumber({{"v", 40}}), 10.0);
        QCOMPARE(makePropDef("v", "v", "x").clampedNumber({}), 0.0);
    }

    void spinBoxRanges_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QJsonObject>("expected"); // only the keys to compare
        // The limit that was just edited wins and the other one follows it. With 10 and 5 stored
        // and the maximum edited, the minimum drops to 5, and then the value 8 is clamped into 5
        // to 5. The value has to be clamped after the limits are settled, otherwise 8 would
        // survive.
        QTest::newRow("crossed after editing the maximum")
            << QJsonObject{{"minimum", 10}, {"maximum", 5}, {"value", 8}} << "maximum"
            << QJsonObject{{"minimum", 5}, {"maximum", 5}, {"value", 5}};
        QTest::newRow("crossed after editing the minimum")
            << QJsonObject{{"minimum", 10}, {"maximum", 5}, {"value", 8}} << "minimum"
            << QJsonObject{{"minimum", 10}, {"maximum", 10}, {"value", 10}};
        QTest::newRow("crossed without an edit: the minimum wins")
            << QJsonObject{{"minimum", 10}, {"maximum", 5}, {"value", 8}} << ""
            << QJsonObject{{"minimum", 10}, {"maximum", 10}, {"value", 10}};
        QTest::newRow("integer value rounds half up")
            << QJsonObject{{"value", 2.5}} << "" << QJsonObject{{"value", 3}};
        // The minimum of -10 keeps the result inside the range. Rounding -2.5 gives -3 and not -2,
        // so the halves move away from zero on both sides.
        QTest::newRow("integer value rounds half away from zero")
            << QJsonObject{{"minimum", -10}, {"value", -2.5}} << ""
            << QJsonObject{{"minimum", -10}, {"value", -3}};
        QTest::newRow("decimal value keeps its fraction")
            << QJsonObject{{"numberMode", "小数"}, {"value", 2.5}} << "" << QJsonObject{{"value", 2.5}};
        // No maximum is stored, so the value is clamped to the default maximum of 100.
        QTest::newRow("value above the range")
            << QJsonObject{{"value", 500}} << "" << QJsonObject{{"value", 100}};
        // The limits are themselves bounded by their property rows, here to -99999 and 99999,
        // whatever was stored.
        QTest::newRow("limits outside the row limits")
            << QJsonObject{{"minimum", -200000}, {"maximum", 200000}} << ""
            << QJsonObject{{"minimum", -99999}, {"maximum", 99999}};
        // Two decimals make a grid of 0.01. The step 0.001 would round to 0.00, a step that moves
        // nothing, so the result is the smallest step on the grid. In the next row one decimal
        // makes a grid of 0.1, and 0.26 becomes 0.3.
        QTest::newRow("decimal step on the decimals grid")
            << QJsonObject{{"numberMode", "小数"}, {"decimals", 2}, {"singleStep", 0.001}} << ""
            << QJsonObject{{"singleStep", 0.01}};
        QTest::newRow("decimal step rounds to the grid")
            << QJsonObject{{"numberMode", "小数"}, {"decimals", 1}, {"singleStep", 0.26}} << ""
            << QJsonObject{{"singleStep", 0.3}};
        // Rounding 0.4 gives 0, so the lower bound of 1 has to hold after the rounding.
        QTest::newRow("integer step is whole and at least 1")
            << QJsonObject{{"singleStep", 0.4}} << "" << QJsonObject{{"singleStep", 1}};
        QTest::newRow("integer step rounds")
            << QJsonObject{{"singleStep", 2.6}} << "" << QJsonObject{{"singleStep", 3}};
    }

    void spinBoxRanges()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, changed);
        QFETCH(QJsonObject, expected);
        const QJsonObject out = normalizeWidgetProperties(QStringLiteral("SpinBox"), properties, changed);
        // Walks the expected keys alone, so other keys in the result do not matter. A key missing
        // from the result reads as undefined and fails the comparison.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(out.value(it.key()), it.value());
    }

    // Normalising must not fill in defaults: an empty spin box gains none of its four number keys.
    // Keys that are stored stay even if they equal the default, as the Slider shows with 100 and
    // 50, and its missing minimum is not added.
    void defaultsThatWereAbsentStayAbsent()
    {
        const QJsonObject out = normalized("SpinBox", {});
        QVERIFY(!out.contains("minimum"));
        QVERIFY(!out.contains("maximum"));
        QVERIFY(!out.contains("value"));
        QVERIFY(!out.contains("singleStep"));
        const QJsonObject present = normalized("Slider", {{"maximum", 100}, {"value", 50}});
        QCOMPARE(present.value("maximum"), QJsonValue(100));
        QCOMPARE(present.value("value"), QJsonValue(50));
        QVERIFY(!present.contains("minimum"));
    }

    // The progress bar is given just a maximum, and its range starts at 0, so the value 70 is
    // brought down to 40.
    void progressBarRangeStartsAtZero()
    {
        const WidgetMeta &bar = meta(QStringLiteral("ProgressBar"));
        const auto range = numericRange(bar, {{"maximum", 40}}, QString());
        // An empty optional must not be dereferenced; QVERIFY leaves the test before the next line
        // would do so.
        QVERIFY(range);
        QCOMPARE(*range, NumericRange(0, 40));
        QCOMPARE(normalized("ProgressBar", {{"maximum", 40}, {"value", 70}}).value("value"),
                 QJsonValue(40));
        // NumericDisplay and Label have no range at all, which is reported as an empty optional
        // and not as a range of zero width.
        QVERIFY(!numericRange(meta(QStringLiteral("NumericDisplay")), {}, QString()));
        QVERIFY(!numericRange(meta(QStringLiteral("Label")), {}, QString()));
        QCOMPARE(*widgetValueLimits(meta(QStringLiteral("GaugeMeter")), {{"minimum", -5}}),
                 NumericRange(-5, 100));
    }

    // A stored line ending turns into its visible escape: the two characters CR LF become the four
    // characters of \r\n. The value is matched as a whole, not character by character, which is
    // why LF CR stays as it is. Already escaped text is left alone, so normalising twice gives the
    // same result as once.
    void newlineEscapes_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QJsonValue>("expected");
        QTest::newRow("CR LF") << QJsonValue("\r\n") << QJsonValue("\\r\\n");
        QTest::newRow("LF") << QJsonValue("\n") << QJsonValue("\\n");
        QTest::newRow("CR") << QJsonValue("\r") << QJsonValue("\\r");
        QTest::newRow("already escaped") << QJsonValue("\\r\\n") << QJsonValue("\\r\\n");
        QTest::newRow("a space") << QJsonValue(" ") << QJsonValue(" ");
        QTest::newRow("LF CR is not a line ending") << QJsonValue("\n\r") << QJsonValue("\n\r");
        QTest::newRow("none") << QJsonValue("无") << QJsonValue("无");
        QTest::newRow("not a text") << QJsonValue(10) << QJsonValue(10);
    }

    void newlineEscapes()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QJsonValue, expected);
        // Every type, even one the catalog does not know.
        for (const char *type : {"PushButton", "DataSendCard", "NoSuchType"}) {
            const QJsonObject out = normalized(type, {{"commandNewline", stored}});
            QCOMPARE(out.value("commandNewline"), expected);
        }
    }

    // The older keys are folded into a boolean inputOnly. sendOnEnter is dropped once it has been
    // used, and readOnly goes when the line edit turns out to send.
    void legacyLineEdits_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("Modbus line edit sends")
            << QJsonObject{{"readOnly", false}, {"commandMode", "Modbus"}}
            << QJsonObject{{"commandMode", "Modbus"}, {"inputOnly", false}};
        // Differs from the row above in commandMode alone. Text mode without sendOnEnter gives
        // inputOnly true, and then readOnly is kept, even though it is false.
        QTest::newRow("text line edit without Enter is input-only")
            << QJsonObject{{"readOnly", false}, {"commandMode", "文本"}}
            << QJsonObject{{"commandMode", "文本"}, {"inputOnly", true}, {"readOnly", false}};
        QTest::newRow("Enter sends")
            << QJsonObject{{"sendOnEnter", true}} << QJsonObject{{"inputOnly", false}};
        // readOnly outranks sendOnEnter, as in isInputOnly(). It must also survive, because the
        // binding of a display line edit hangs on it.
        QTest::newRow("read-only display keeps readOnly")
            << QJsonObject{{"readOnly", true}, {"sendOnEnter", true}}
            << QJsonObject{{"readOnly", true}, {"inputOnly", true}};
        QTest::newRow("a number becomes a boolean")
            << QJsonObject{{"inputOnly", 1}} << QJsonObject{{"inputOnly", true}};
    }

    void legacyLineEdits()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QJsonObject, expected);
        // Compares whole objects, unlike spinBoxRanges(), so an old key left behind or an extra
        // key fails the row.
        QCOMPARE(normalized("LineEdit", properties), expected);
    }

    void pushButtonUpgrades_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QJsonObject>("expected");
        // The base of the next rows: a button in hold-to-jog mode with Modbus and no mbFunc. Such
        // a button is given function 03 unless a valid mbBit or an mbWritePoint says what it
        // writes.
        const QJsonObject jog{{"triggerMode", "按住点动"}, {"commandMode", "Modbus"}};
        QTest::newRow("jogged Modbus gets function 03")
            << jog << QJsonObject{{"triggerMode", "按住点动"}, {"commandMode", "Modbus"},
                                  {"mbFunc", "03 读保持寄存器"}};
        QJsonObject withBit = jog;
        withBit.insert("mbBit", 3);
        QTest::newRow("a bit write keeps no function") << withBit << withBit;
        QJsonObject withPoint = jog;
        withPoint.insert("mbWritePoint", "P1");
        QTest::newRow("a write point keeps no function") << withPoint << withPoint;
        // A register has the bits 0 to 15, so 16 is the first invalid number. It does not count as
        // a bit write, and mbFunc is added as if mbBit were missing; the stored 16 itself stays.
        QJsonObject outOfRangeBit = jog;
        outOfRangeBit.insert("mbBit", 16);
        QJsonObject outOfRangeExpected = outOfRangeBit;
        outOfRangeExpected.insert("mbFunc", "03 读保持寄存器");
        QTest::newRow("an invalid bit is no bit") << outOfRangeBit << outOfRangeExpected;
        // Without the jog triggerMode no function is filled in, although commandMode is Modbus.
        const QJsonObject click{{"commandMode", "Modbus"}};
        QTest::newRow("click to send is left alone") << click << click;

        const QJsonArray inputs{QJsonObject{{"inputId", "a"}}};
        // mbWriteInputs is renamed to commandInputs for the multi-register function 16. With
        // function 06 in the next row the old key stays, so the rename depends on mbFunc.
        QTest::newRow("multi-register write moves its inputs")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}, {"mbWriteInputs", inputs}}
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}, {"commandInputs", inputs}};
        QTest::newRow("other writes keep the old key")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbWriteInputs", inputs}}
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbWriteInputs", inputs}};
        // The presence of commandInputs counts, not its content: even an empty array wins, and the
        // old inputs are dropped, not merged. No mbFunc is needed for this.
        QTest::newRow("commandInputs win over the old key")
            << QJsonObject{{"commandInputs", QJsonArray()}, {"mbWriteInputs", inputs}}
            << QJsonObject{{"commandInputs", QJsonArray()}};
    }

    void pushButtonUpgrades()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QJsonObject, expected);
        QCOMPARE(normalized("PushButton", properties), expected);
    }

    // autoSaveRows is derived from maxMessages when it is missing. Whole numbers are bounded to 1
    // to 50000, so 80000 gives 50000 and 0 gives 1. Missing, fractional and text values give 1000.
    // A stored autoSaveRows is kept, here 7, whatever maxMessages says.
    void canMonitorSaveRows_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QJsonValue>("rows");
        QTest::newRow("bounded above") << QJsonObject{{"maxMessages", 80000}} << QJsonValue(50000);
        QTest::newRow("bounded below") << QJsonObject{{"maxMessages", 0}} << QJsonValue(1);
        QTest::newRow("taken over") << QJsonObject{{"maxMessages", 2500}} << QJsonValue(2500);
        QTest::newRow("absent") << QJsonObject() << QJsonValue(1000);
        QTest::newRow("not whole") << QJsonObject{{"maxMessages", 2.5}} << QJsonValue(1000);
        QTest::newRow("text") << QJsonObject{{"maxMessages", "200"}} << QJsonValue(1000);
        QTest::newRow("existing is kept")
            << QJsonObject{{"maxMessages", 10}, {"autoSaveRows", 7}} << QJsonValue(7);
    }

    void canMonitorSaveRows()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QJsonValue, rows);
        QCOMPARE(normalized("CanMonitor", properties).value("autoSaveRows"), rows);
    }

    // A type outside the catalog has no rows to check against, so even crossed limits and a text
    // value come back unchanged. The upgrades that depend on no type still apply, as
    // newlineEscapes() shows with NoSuchType.
    void unknownTypesAreOnlyUpgraded()
    {
        const QJsonObject in{{"minimum", 10}, {"maximum", 5}, {"value", "x"}};
        QCOMPARE(normalized("NoSuchType", in), in);
        QCOMPARE(normalized("spinbox", in), in);
    }

    void industrialValues()
    {
        const WidgetMeta pump = industrialMeta("Pump");
        // A Pump without properties has the states 0 to 2. For a widget that is not read as
        // states, maxState is -1, which holds for the Slider and for a Motor without feedbackMode;
        // the running bit gives a Motor the highest state 1.
        QCOMPARE(*widgetValueLimits(pump, {}), NumericRange(0, 2));
        QCOMPARE(widgetFeedbackMode(meta(QStringLiteral("Slider")), {}).maxState, -1);
        const WidgetMeta motor = industrialMeta("Motor");
        QCOMPARE(widgetFeedbackMode(motor, {{"feedbackMode", "运行位"}}).maxState, 1);
        QCOMPARE(widgetFeedbackMode(motor, {}).maxState, -1);

        // normalized() works from the type name, so the following checks need Pump in the real
        // catalog; the entry from industrialMeta() is no help there.
        QVERIFY(findWidgetMeta(QStringLiteral("Pump")));
        QCOMPARE(normalized("Pump", {{"value", 2}}).value("value"), QJsonValue(2));
        // A bad state is replaced by the default 1 and not moved to the nearest limit: 7 does not
        // become 2, and -1 does not become 0. The text "2" is not parsed.
        for (const QJsonValue &bad : {QJsonValue(1.5), QJsonValue(-1), QJsonValue(7), QJsonValue("2")})
            QCOMPARE(normalized("Pump", {{"value", bad}}).value("value"), QJsonValue(1));
        // The sample value is the default: an absent value stays absent.
        QVERIFY(!normalized("Pump", {}).contains("value"));
        // A motor read by its running bit has two states; in its speed mode any number in range.
        QCOMPARE(normalized("Motor", {{"feedbackMode", "运行位"}, {"value", 1450}}).value("value"),
                 QJsonValue(0));
        // In speed mode the value is clamped like an ordinary number, so 5000 becomes 1800. With
        // the running bit above, 1450 is no valid state and falls back to 0, where clamping would
        // have given 1.
        QCOMPARE(normalized("Motor", {{"value", 1450}}).value("value"), QJsonValue(1450));
        QCOMPARE(normalized("Motor", {{"value", 5000}}).value("value"), QJsonValue(1800));
        // Structured symbols have no value row and are left alone.
        const QJsonObject supply{{"value", "anything"}};
        QCOMPARE(normalized("DcPowerSupply", supply), supply);
    }

    void paletteCategories()
    {
        QCOMPARE(paletteCategoryName(0), QStringLiteral("基础控件"));
        QCOMPARE(paletteCategoryName(9), QStringLiteral("嵌入式"));
        QCOMPARE(paletteCategoryName(10), QString());
        QCOMPARE(paletteCategoryName(-1), QString());

        // The categories come in the order 0, 0, 2, 1, 2, so the expected 0, 2, 1 proves that the
        // order of first appearance counts and that nothing is sorted.
        const QList<WidgetMeta> catalog{
            WidgetMeta("A", "a", 0, "i", 40, 40, {}), WidgetMeta("B", "b", 0, "i", 40, 40, {}),
            WidgetMeta("C", "c", 2, "i", 40, 40, {}), WidgetMeta("D", "d", 1, "i", 40, 40, {}),
            WidgetMeta("E", "e", 2, "i", 40, 40, {})};
        QCOMPARE(usedCategories(catalog), (QList<int>{0, 2, 1}));
        // The result holds pointers into the list that was passed in, which the address
        // comparisons confirm. They are valid only as long as that list lives and is not changed.
        const QList<const WidgetMeta *> twos = widgetsInCategory(catalog, 2);
        QCOMPARE(twos.size(), 2);
        QCOMPARE(twos.at(0), &catalog.at(2));
        QCOMPARE(twos.at(1), &catalog.at(4));
        QVERIFY(widgetsInCategory(catalog, 7).isEmpty());
        // Looks at the first five categories of the real catalog, so whatever follows them does
        // not affect the check.
        QCOMPARE(usedCategories(widgetCatalog()).mid(0, 5), (QList<int>{0, 1, 2, 3, 4}));
    }

    void newWidgetsCarryTranslatedTexts()
    {
        // Chinese first: no translator installed, the source texts stay.
        const QJsonObject zh = newWidgetProperties(meta(QStringLiteral("ComboBox")));
        QCOMPARE(zh.value("options").toArray().at(0).toObject().value("label"), QJsonValue("选项1"));

        // Needs the application object that the main macro creates. If another language comes
        // back, the test ends here and not in a row of confusing text mismatches. The Chinese
        // check has to come before this call.
        QCOMPARE(setupTranslator(QCoreApplication::instance(), kLanguageEnglish), kLanguageEnglish);
        const QJsonObject combo = newWidgetProperties(meta(QStringLiteral("ComboBox")));
        const QJsonArray options = combo.value("options").toArray();
        QCOMPARE(options.size(), 3);
        QCOMPARE(options.at(0).toObject(), (QJsonObject{{"label", "Option 1"}, {"value", ""}}));
        QCOMPARE(options.at(2).toObject(), (QJsonObject{{"label", "Option 3"}, {"value", ""}}));
        // Choices keep their stored option texts.
        QCOMPARE(combo.value("selectionStyle"), QJsonValue("下拉框"));

        // Display texts are translated, but working values are not: the placeholder in
        // commandTemplate and the stored choice in mbRegOrder must stay as they are, since a
        // translated choice would no longer match its option.
        const QJsonObject button = newWidgetProperties(meta(QStringLiteral("PushButton")));
        QCOMPARE(button.value("text"), QJsonValue("Button"));
        QCOMPARE(button.value("replySuccessText"), QJsonValue("Setup succeeded"));
        QCOMPARE(button.value("commandTemplate"), QJsonValue("{value}"));
        QCOMPARE(button.value("mbRegOrder"), QJsonValue("大端(AB CD)"));

        const QJsonObject tabs = newWidgetProperties(meta(QStringLiteral("TabWidget")));
        // The tab names are one text with a line feed between them, and the three lines must
        // survive the translation.
        QCOMPARE(tabs.value("tabNames"), QJsonValue("Tab 1\nTab 2\nTab 3"));

        const QJsonObject chart = newWidgetProperties(meta(QStringLiteral("RealtimeChart")));
        QCOMPARE(chart.value("_curve_0_name"), QJsonValue("Curve 1"));
        QCOMPARE(chart.value("curveName"), QJsonValue("Curve 1"));

        // Records that are not objects become a record with an empty label.
        WidgetMeta odd(QStringLiteral("Odd"), QStringLiteral("o"), 0, QStringLiteral("i"), 40, 40,
                       {makeRecordListPropDef("rows", "r", QJsonArray{7, QJsonObject{{"label", "选项2"}}},
                                              {{"label", "L"}})});
        // Both records are kept in their order: 7 turns into a record with an empty label, and the
        // label "选项2" inside a record is translated to "Option 2".
        QCOMPARE(newWidgetProperties(odd).value("rows"),
                 QJsonValue(QJsonArray{QJsonObject{{"label", ""}}, QJsonObject{{"label", "Option 2"}}}));
    }
};

// Creates a QCoreApplication without a GUI, which is enough because the tests handle properties
// and catalog entries and no real widgets. The moc include has to follow the class, since Q_OBJECT
// is used in a source file.
QTEST_GUILESS_MAIN(TestWidgetSemantics)
#include "tst_widgetsemantics.moc"
