// Palette entries and property rows of the industrial symbols.
#include "core/catalog/industrialcatalog.h"
#include "core/catalog/industrialmetas.h"

#include <QSet>
#include <QTest>

using namespace vtl;

namespace {

// Built at the first call and kept until the program ends. The tests hold references to entries
// and pointers to their rows, and these stay valid because the list is not built again.
const QList<WidgetMeta> &metas()
{
    static const QList<WidgetMeta> built = buildIndustrialMetas();
    return built;
}

// Searches from the front and compares the type exactly. If nothing matches, it returns a
// default-made entry; that entry is static because the caller gets a reference, which must outlive
// the call.
const WidgetMeta &symbolMeta(const QString &type)
{
    static const WidgetMeta none;
    for (const WidgetMeta &m : metas())
        if (m.type == type)
            return m;
    return none;
}

// Keeps the order of the rows and any repeated key. The row tables compare the order, and the
// check for repeated keys needs the duplicates to be there.
QStringList keys(const WidgetMeta &m)
{
    QStringList out;
    for (const PropDef &def : m.props)
        out.append(def.key);
    return out;
}

// The nine rows that follow the value rows of nearly every symbol, in this order.
// DigitalTimingChart has just the first two, so its expected list is written out in full, and
// TractionBattery has its charge rows after them.
const QStringList kDisplayRows = {"showTitle", "showValue", "textLayout", "titleOffsetX", "titleOffsetY",
                                  "valueOffsetX", "valueOffsetY", "textPositionLocked", "showToolTip"};

} // namespace

// Follows the catalog entries on their way into the palette: first the list as a whole, then the
// rows of chosen types with their order, defaults and bounds, then entries made by hand that show
// the fallbacks, and last the place of the industrial types in the full widget catalog. Most tests
// read the shared list through symbolMeta; those with hand-made entries call industrialWidgetMeta
// directly, so they do not depend on the shipped data.
class TestIndustrialMetas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The palette is ordered by category and not by file position. Pump, at position 12 of the
    // file, comes first, and DigitalTimingChart comes last although four composites follow it in
    // the file.
    void oneMetaPerEntrySortedByCategory()
    {
        QCOMPARE(metas().size(), 78);
        QCOMPARE(metas().first().type, QStringLiteral("Pump"));
        QCOMPARE(metas().last().type, QStringLiteral("DigitalTimingChart"));
        QHash<int, int> perCategory;
        // Starts at 5, the lowest industrial category, so the first entry is checked by the same
        // comparison as the rest.
        int previous = 5;
        for (const WidgetMeta &m : metas()) {
            // Categories may repeat but not fall. Together with the counts below, this means that
            // each category forms one unbroken block.
            QVERIFY2(m.category >= previous, qPrintable(m.type));
            previous = m.category;
            ++perCategory[m.category];
            QCOMPARE(m.icon, QStringLiteral("speed_high"));
            QVERIFY(m.resizable);
            QVERIFY(!m.container);
            QCOMPARE(m.minWidth, 80);
            QCOMPARE(m.minHeight, 72);
            QCOMPARE(m.displayName, industrialSample(m.type).value("name").toString());
            // The title defaults to the palette name; exactly one row carries the value.
            QCOMPARE(m.props.first().key, QStringLiteral("title"));
            QCOMPARE(m.props.first().defaultValue.toString(), m.displayName);
            // Counts the rows marked as carrying the value. Adding the bool as 0 or 1 finds a
            // second such row as well as a missing one.
            int valueRows = 0;
            for (const PropDef &def : m.props)
                valueRows += def.isValue;
            // A structured value, an object or an array, has no row for a design value, so its
            // count is 0. The other symbols have exactly one.
            QCOMPARE(valueRows, industrialSpec(m.type).structuredValue ? 0 : 1);
            const QStringList rowKeys = keys(m);
            // The set drops repeated keys, so its size falls below the length of the list as soon
            // as two rows share one. findProp looks a row up by its key, which therefore has to be
            // unique.
            QVERIFY2(QSet<QString>(rowKeys.begin(), rowKeys.end()).size() == rowKeys.size(),
                     qPrintable(m.type + " repeats a key"));
        }
        // The numbers are those of the catalog groups and add up to 78, so no entry falls into a
        // category outside 5 to 9.
        QCOMPARE(perCategory, (QHash<int, int>{{5, 25}, {6, 12}, {7, 13}, {8, 14}, {9, 14}}));
        // Within a category the catalog order stays: the directional valve, last in the
        // file, ends the equipment.
        QCOMPARE(metas().at(24).type, QStringLiteral("DirectionalValve"));
        // The 25 equipment entries take positions 0 to 24, so the instruments start at 25, with
        // the type that is first in the file.
        QCOMPARE(metas().at(25).type, QStringLiteral("PressureGauge"));
    }

    // The lists are compared in order, so moving a row counts as a change. The shape of the value
    // decides most of them: a plain number has unit and decimals, minimum and maximum come only
    // with a drawing that uses the range, and limits only with an entry that gives them. In these
    // rows + binds tighter than <<, so the joined list arrives as one column.
    void rowsPerType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("rows");
        // A plain number whose drawing does not use the range, so there is no minimum or maximum
        // row although the catalog gives 0 to 1.6.
        QTest::newRow("PressureGauge")
            << "PressureGauge"
            << QStringList{"title", "unit", "value", "decimals", "showLimits", "lowLimit", "highLimit"} + kDisplayRows;
        // A state symbol has neither unit nor decimals; its value is one of a few whole numbers.
        QTest::newRow("Pump") << "Pump" << QStringList{"title", "value"} + kDisplayRows;
        // The number rows are there together with the feedback choice, because the symbol starts
        // out as a number and can be switched to states.
        QTest::newRow("Motor") << "Motor"
                               << QStringList{"title", "unit", "value", "minimum", "maximum", "decimals",
                                              "feedbackMode"} + kDisplayRows;
        QTest::newRow("Cylinder") << "Cylinder"
                                  << QStringList{"title", "unit", "value", "minimum", "maximum", "decimals",
                                                 "feedbackMode"} + kDisplayRows;
        QTest::newRow("FlowPipe") << "FlowPipe"
                                  << QStringList{"title", "unit", "value", "minimum", "maximum", "decimals",
                                                 "pipeWidth", "pipeShape", "pipeDirection"} + kDisplayRows;
        // Has the range rows and the limit rows together. The range comes first, then the
        // decimals, then the limits.
        QTest::newRow("Tank") << "Tank"
                              << QStringList{"title", "unit", "value", "minimum", "maximum", "decimals",
                                             "showLimits", "lowLimit", "highLimit"} + kDisplayRows;
        // There is no value row here, since the value is an object; the same goes for the cell
        // matrix below, where it is an array.
        QTest::newRow("DcPowerSupply") << "DcPowerSupply" << QStringList{"title"} + kDisplayRows;
        QTest::newRow("BmsCellMatrix") << "BmsCellMatrix" << QStringList{"title"} + kDisplayRows;
        // Just two of the shared display rows are offered: no text layout, offsets, lock or tool
        // tip switch.
        QTest::newRow("DigitalTimingChart")
            << "DigitalTimingChart" << QStringList{"title", "value", "bitProfile", "showTitle", "showValue"};
        QTest::newRow("StatusWordPanel") << "StatusWordPanel" << QStringList{"title", "value", "bitProfile"} + kDisplayRows;
        QTest::newRow("RotaryEncoder") << "RotaryEncoder" << QStringList{"title", "value", "pulsesPerTurn"} + kDisplayRows;
        QTest::newRow("DoorStatus") << "DoorStatus" << QStringList{"title", "value"} + kDisplayRows;
        QTest::newRow("SteeringAngle without range")
            << "SteeringAngle" << QStringList{"title", "unit", "value", "decimals"} + kDisplayRows;
        // The charge rows come after the display rows, not before them like the extra rows of
        // other types.
        QTest::newRow("TractionBattery")
            << "TractionBattery"
            << QStringList{"title", "unit", "value", "minimum", "maximum", "decimals"} + kDisplayRows
                   + QStringList{"chargeColors", "chargeLow", "chargeWarning", "chargeLowColor",
                                 "chargeWarningColor", "chargeNormalColor"};
    }
    void rowsPerType()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, rows);
        QCOMPARE(keys(symbolMeta(type)), rows);
    }

    // The bounds follow the kind of symbol. States and bit patterns are whole numbers from 0 to
    // the highest state, which is 2 for the three states of Pump. A plain number may be typed far
    // outside its drawn range, up to 1e12 either way. The encoder is a decimal row too, but it has
    // the bounds from its catalog entry.
    void valueRowFollowsTheSpec_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("defaultValue");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        const int integer = int(PropKind::Integer);
        const int decimal = int(PropKind::Decimal);
        QTest::newRow("PressureGauge") << "PressureGauge" << decimal << 0.64 << -1e12 << 1e12;
        QTest::newRow("Motor") << "Motor" << decimal << 1450.0 << -1e12 << 1e12;
        QTest::newRow("Pump") << "Pump" << integer << 1.0 << 0.0 << 2.0;
        QTest::newRow("StackLight") << "StackLight" << integer << 1.0 << 0.0 << 7.0;
        QTest::newRow("GpioBank") << "GpioBank" << integer << 165.0 << 0.0 << 255.0;
        QTest::newRow("I2cAddress") << "I2cAddress" << integer << 60.0 << 0.0 << 127.0;
        QTest::newRow("UartErrors") << "UartErrors" << integer << 5.0 << 0.0 << 15.0;
        QTest::newRow("DigitalTimingChart") << "DigitalTimingChart" << integer << 0.0 << 0.0 << 65535.0;
        QTest::newRow("RotaryEncoder") << "RotaryEncoder" << decimal << 256.0 << -9007199254740991.0
                                       << 9007199254740991.0;
    }
    // The kind is cast to int on both sides, so the table needs no column of the enumeration type.
    void valueRowFollowsTheSpec()
    {
        QFETCH(QString, type);
        QFETCH(int, kind);
        QFETCH(double, defaultValue);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        const PropDef *value = symbolMeta(type).findProp("value");
        // A failed check returns from the test, so the lines below use the pointer only if the row
        // exists.
        QVERIFY(value);
        QVERIFY(value->isValue);
        QCOMPARE(int(value->kind), kind);
        QCOMPARE(value->label, QStringLiteral("设计示意值"));
        QVERIFY(value->defaultValue.isDouble());
        QCOMPARE(value->defaultValue.toDouble(), defaultValue);
        // A bound that is not set reads as -1. No row expects -1, so a lost bound fails the
        // comparison.
        QCOMPARE(value->minimum.value_or(-1), minimum);
        QCOMPARE(value->maximum.value_or(-1), maximum);
    }

    // One row for each kind of property row, the value row excepted. Defaults that come from the
    // catalog, such as the unit or the limits, stand beside fixed ones, such as the offsets and
    // colors.
    void rowDefaultsAndBounds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kind");
        // Holding the default as a QJsonValue lets the comparison cover its type as well: a 16
        // stored as text does not equal the number 16.
        QTest::addColumn<QJsonValue>("defaultValue");
        QTest::addColumn<double>("minimum"); // NaN: none
        QTest::addColumn<double>("maximum");
        // NaN marks a row that must not have the bound. It fits into the double column and cannot
        // be mistaken for a real bound.
        const double none = qQNaN();
        const auto k = [](PropKind kind) { return int(kind); };
        QTest::newRow("unit") << "PressureGauge" << "unit" << k(PropKind::Text) << QJsonValue("MPa") << none << none;
        QTest::newRow("decimals") << "PressureGauge" << "decimals" << k(PropKind::Integer) << QJsonValue(2) << 0.0
                                  << 6.0;
        // The default of the switch follows the entry's limitsOn, which is false for this gauge
        // and true for Voltmeter in the next row.
        QTest::newRow("showLimits off") << "PressureGauge" << "showLimits" << k(PropKind::Switch) << QJsonValue(false)
                                        << none << none;
        QTest::newRow("showLimits on") << "Voltmeter" << "showLimits" << k(PropKind::Switch) << QJsonValue(true)
                                       << none << none;
        QTest::newRow("lowLimit") << "PressureGauge" << "lowLimit" << k(PropKind::Decimal) << QJsonValue(0.2)
                                  << -1e12 << 1e12;
        QTest::newRow("highLimit") << "PressureGauge" << "highLimit" << k(PropKind::Decimal) << QJsonValue(1.2)
                                   << -1e12 << 1e12;
        // Two different things are called minimum here: the default -1800 is the lower end of the
        // motor's range, and -1e12 is the lowest number that the row itself accepts.
        QTest::newRow("minimum") << "Motor" << "minimum" << k(PropKind::Decimal) << QJsonValue(-1800) << -1e12
                                 << 1e12;
        QTest::newRow("maximum") << "Motor" << "maximum" << k(PropKind::Decimal) << QJsonValue(1800) << -1e12
                                 << 1e12;
        QTest::newRow("feedbackMode Motor") << "Motor" << "feedbackMode" << k(PropKind::Choice)
                                            << QJsonValue("转速") << none << none;
        QTest::newRow("feedbackMode Cylinder") << "Cylinder" << "feedbackMode" << k(PropKind::Choice)
                                               << QJsonValue("行程") << none << none;
        QTest::newRow("pipeWidth") << "FlowPipe" << "pipeWidth" << k(PropKind::Decimal) << QJsonValue(16) << 8.0
                                   << 26.0;
        QTest::newRow("pipeShape") << "FlowPipe" << "pipeShape" << k(PropKind::Choice) << QJsonValue("弯管") << none
                                   << none;
        QTest::newRow("pipeDirection") << "FlowPipe" << "pipeDirection" << k(PropKind::Choice)
                                       << QJsonValue("正向布局") << none << none;
        QTest::newRow("bitProfile") << "StatusWordPanel" << "bitProfile" << k(PropKind::Text)
                                    << QJsonValue("default") << none << none;
        // The row starts at 1, so a turn without pulses is outside its bounds; the upper end, 2^53
        // - 1, is the largest count that the encoder's value row allows too.
        QTest::newRow("pulsesPerTurn") << "RotaryEncoder" << "pulsesPerTurn" << k(PropKind::Decimal)
                                       << QJsonValue(1024) << 1.0 << 9007199254740991.0;
        QTest::newRow("showTitle") << "Pump" << "showTitle" << k(PropKind::Switch) << QJsonValue(true) << none
                                   << none;
        QTest::newRow("textLayout") << "Pump" << "textLayout" << k(PropKind::Choice) << QJsonValue("图形周围")
                                    << none << none;
        QTest::newRow("titleOffsetX") << "Pump" << "titleOffsetX" << k(PropKind::Integer) << QJsonValue(0)
                                      << -2000.0 << 2000.0;
        // The title starts 50 above its base position, while the value starts at 0, as the next
        // row shows. The two vertical offsets do not share a default.
        QTest::newRow("titleOffsetY") << "Pump" << "titleOffsetY" << k(PropKind::Integer) << QJsonValue(-50)
                                      << -2000.0 << 2000.0;
        QTest::newRow("valueOffsetY") << "Pump" << "valueOffsetY" << k(PropKind::Integer) << QJsonValue(0)
                                      << -2000.0 << 2000.0;
        QTest::newRow("showToolTip") << "Pump" << "showToolTip" << k(PropKind::Switch) << QJsonValue(false)
                                     << none << none;
        // Both charge thresholds lie between 0 and 100, and the default for low, 20, is below the
        // one for warning, 40.
        QTest::newRow("chargeLow") << "TractionBattery" << "chargeLow" << k(PropKind::Decimal) << QJsonValue(20)
                                   << 0.0 << 100.0;
        QTest::newRow("chargeWarning") << "TractionBattery" << "chargeWarning" << k(PropKind::Decimal)
                                       << QJsonValue(40) << 0.0 << 100.0;
        QTest::newRow("chargeLowColor") << "TractionBattery" << "chargeLowColor" << k(PropKind::Color)
                                        << QJsonValue("#e55252") << none << none;
        QTest::newRow("chargeWarningColor") << "TractionBattery" << "chargeWarningColor" << k(PropKind::Color)
                                            << QJsonValue("#e8b643") << none << none;
        QTest::newRow("chargeNormalColor") << "TractionBattery" << "chargeNormalColor" << k(PropKind::Color)
                                           << QJsonValue("#3dbd84") << none << none;
    }
    void rowDefaultsAndBounds()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(int, kind);
        QFETCH(QJsonValue, defaultValue);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        const PropDef *def = symbolMeta(type).findProp(key);
        QVERIFY(def);
        QCOMPARE(int(def->kind), kind);
        QCOMPARE(def->defaultValue, defaultValue);
        // The two sides have to agree, so an unexpected bound fails just like a missing one.
        QCOMPARE(def->minimum.has_value(), !qIsNaN(minimum));
        QCOMPARE(def->maximum.has_value(), !qIsNaN(maximum));
        // Reads the bound only if it is set. Nothing is skipped by this, since the line above has
        // already settled whether it should be there.
        if (def->minimum)
            QCOMPARE(*def->minimum, minimum);
        if (def->maximum)
            QCOMPARE(*def->maximum, maximum);
        QVERIFY(!def->isValue);
        // The default of a choice has to be its first option, so putting another option first
        // means changing the default with it.
        if (def->kind == PropKind::Choice)
            QCOMPARE(def->options.first(), def->defaultValue.toString());
    }

    // The texts of the options are also the stored values. Those of feedbackMode are what
    // industrialSpec compares its feedback argument with, so a new wording has to be made in both
    // places.
    void choicesAndHelpTopics()
    {
        QCOMPARE(symbolMeta("FlowPipe").findProp("pipeShape")->options, (QStringList{"弯管", "直管"}));
        QCOMPARE(symbolMeta("FlowPipe").findProp("pipeDirection")->options, (QStringList{"正向布局", "镜像布局"}));
        QCOMPARE(symbolMeta("Motor").findProp("feedbackMode")->options, (QStringList{"转速", "运行位"}));
        QCOMPARE(symbolMeta("Cylinder").findProp("feedbackMode")->options, (QStringList{"行程", "端位状态"}));
        const PropDef *layout = symbolMeta("Tank").findProp("textLayout");
        QCOMPARE(layout->options, (QStringList{"图形周围", "中心偏移"}));
        QCOMPARE(layout->helpTopic, QStringLiteral("industrial.text-layout"));
        QCOMPARE(symbolMeta("TractionBattery").findProp("chargeColors")->helpTopic, QStringLiteral("display.threshold"));
        // Goes through the rows of every symbol to show that just the two keys checked above lead
        // to a help topic.
        for (const WidgetMeta &m : metas())
            for (const PropDef &def : m.props)
                if (def.key != "textLayout" && def.key != "chargeColors")
                    QVERIFY2(def.helpTopic.isEmpty(), qPrintable(m.type + "." + def.key));
    }

    // An entry without a size of its own gets 160 by 140; the others take the size from the
    // catalog, except for the timing chart. The last number is the category of the entry's group,
    // for example 8 for the power supply.
    void sizes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("category");
        QTest::newRow("default") << "Pump" << 160 << 140 << 5;
        QTest::newRow("DcPowerSupply") << "DcPowerSupply" << 255 << 175 << 8;
        QTest::newRow("StatusWordPanel") << "StatusWordPanel" << 330 << 205 << 9;
        QTest::newRow("RotaryEncoder") << "RotaryEncoder" << 245 << 160 << 8;
        QTest::newRow("BmsCellMatrix") << "BmsCellMatrix" << 365 << 220 << 7;
        QTest::newRow("DirectionalValve") << "DirectionalValve" << 245 << 155 << 5;
        // The catalog gives 380 by 235 for this type, but the palette uses 480 by 300. Changing
        // the size in the catalog thus has no effect on the default size here.
        QTest::newRow("DigitalTimingChart keeps its chart size") << "DigitalTimingChart" << 480 << 300 << 9;
        QTest::newRow("instrument") << "Voltmeter" << 160 << 140 << 6;
    }
    void sizes()
    {
        QFETCH(QString, type);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, category);
        const WidgetMeta &m = symbolMeta(type);
        QCOMPARE(m.defaultWidth, width);
        QCOMPARE(m.defaultHeight, height);
        QCOMPARE(m.category, category);
    }

    // Shows what happens to incomplete or odd entries. A size counts only as an array of exactly
    // two elements; an unknown or missing group becomes category 6; a missing name is replaced by
    // the type.
    void handMadeEntries_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const QJsonObject base{{"type", "X"}, {"name", "某"}, {"group", "diy"}, {"mode", "number"}};
        // Works on a copy of the base entry. insert() replaces a key that is already there, so the
        // row with another group overrides "diy" instead of adding a second one.
        const auto with = [&](const char *key, const QJsonValue &v) {
            QJsonObject e = base;
            e.insert(QLatin1String(key), v);
            return e;
        };
        QTest::newRow("own size") << with("size", QJsonArray{200, 90}) << "X" << "某" << 8 << 200 << 90;
        QTest::newRow("one number") << with("size", QJsonArray{200}) << "X" << "某" << 8 << 160 << 140;
        QTest::newRow("three numbers") << with("size", QJsonArray{200, 90, 5}) << "X" << "某" << 8 << 160 << 140;
        // The two elements are judged separately. 200.5 is not a whole number, so the width falls
        // back to 160, while the height keeps its 90.
        QTest::newRow("fraction") << with("size", QJsonArray{200.5, 90}) << "X" << "某" << 8 << 160 << 90;
        // The text "90" is not converted to a number, so the height falls back to 140 and the
        // width of 200 stays.
        QTest::newRow("text element") << with("size", QJsonArray{200, "90"}) << "X" << "某" << 8 << 200 << 140;
        QTest::newRow("size not an array") << with("size", 200) << "X" << "某" << 8 << 160 << 140;
        QTest::newRow("unknown group") << with("group", "hvac") << "X" << "某" << 6 << 160 << 140;
        QTest::newRow("no group") << QJsonObject{{"type", "X"}, {"name", "某"}} << "X" << "某" << 6 << 160 << 140;
        QTest::newRow("no name") << QJsonObject{{"type", "X"}, {"group", "equipment"}} << "X" << "X" << 5 << 160
                                 << 140;
        // With neither name nor type there is nothing to show, and both texts stay empty. The
        // entry still gets its category and the default size.
        QTest::newRow("no type") << QJsonObject{{"group", "automotive"}} << "" << "" << 7 << 160 << 140;
        // The fixed size goes by the type and wins even over a size given in the entry. Having no
        // group, the entry lands in category 6 and not in 9 like the shipped one.
        QTest::newRow("timing chart size") << QJsonObject{{"type", "DigitalTimingChart"}, {"size", QJsonArray{1, 2}}}
                                           << "DigitalTimingChart" << "DigitalTimingChart" << 6 << 480 << 300;
    }
    void handMadeEntries()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(QString, type);
        QFETCH(QString, displayName);
        QFETCH(int, category);
        QFETCH(int, width);
        QFETCH(int, height);
        const WidgetMeta m = industrialWidgetMeta(entry);
        QCOMPARE(m.type, type);
        QCOMPARE(m.displayName, displayName);
        QCOMPARE(m.category, category);
        QCOMPARE(m.defaultWidth, width);
        QCOMPARE(m.defaultHeight, height);
        // The title row takes the name after the fallback, so an entry without a name has its type
        // as the title.
        QCOMPARE(m.props.first().defaultValue.toString(), displayName);
    }

    // Checks what the property rows start with when the entry leaves its numbers out: a range from
    // 0 to 100, one decimal, the value 0 and no unit.
    void missingNumbersReadAsDefaults()
    {
        // The mode and the signed motion are needed here. Only a number that uses its range has
        // minimum and maximum rows, and the lines below read those rows without a null check.
        const WidgetMeta m = industrialWidgetMeta(
            {{"type", "X"}, {"mode", "number"}, {"motion", "signed"}, {"slots", QJsonObject{}}});
        QCOMPARE(m.findProp("minimum")->defaultValue.toDouble(), 0.0);
        QCOMPARE(m.findProp("maximum")->defaultValue.toDouble(), 100.0);
        QCOMPARE(m.findProp("decimals")->defaultValue.toDouble(), 1.0);
        QCOMPARE(m.findProp("value")->defaultValue.toDouble(), 0.0);
        QCOMPARE(m.findProp("unit")->defaultValue.toString(), QString());
        // Limits count only as a pair.
        QVERIFY(!industrialWidgetMeta({{"type", "X"}, {"limits", QJsonArray{1}}}).findProp("showLimits"));
        // Three numbers are turned down as a whole; the first two are not picked out of them.
        QVERIFY(!industrialWidgetMeta({{"type", "X"}, {"limits", QJsonArray{1, 2, 3}}}).findProp("lowLimit"));
        // The counterpart to the two lines above, with exactly two numbers. The entry has no mode,
        // so the limit rows do not depend on its being a number.
        QVERIFY(industrialWidgetMeta({{"type", "X"}, {"limits", QJsonArray{1, 2}}}).findProp("highLimit"));
    }

    // The full catalog ends with the industrial entries in the order in which metas() lists them.
    // The position is worked out from the end: 113 - 78 = 35, so the other widgets take positions
    // 0 to 34.
    void catalogHoldsTheIndustrialTypesAfterTheOthers()
    {
        const QList<WidgetMeta> &catalog = widgetCatalog();
        QCOMPARE(catalog.size(), 113);
        const qsizetype first = catalog.size() - metas().size();
        for (qsizetype i = 0; i < metas().size(); ++i) {
            const WidgetMeta &inCatalog = catalog.at(first + i);
            QCOMPARE(inCatalog.type, metas().at(i).type);
            // Shared rows may follow; the industrial rows come first, unchanged.
            QVERIFY(inCatalog.props.size() >= metas().at(i).props.size());
            // Cuts the catalog's rows to the number of industrial ones, so rows added at the end
            // are ignored, while a row put in between or moved is noticed.
            QCOMPARE(keys(inCatalog).mid(0, metas().at(i).props.size()), keys(metas().at(i)));
        }
        // The other direction: none of the widgets in front belongs to an industrial category, so
        // the block at the end is complete.
        for (qsizetype i = 0; i < first; ++i)
            QVERIFY(!isIndustrialCategory(catalog.at(i).category));
    }

    // The industrial categories run from 5 to 9 with both ends included. 4 and 10 are the nearest
    // values outside, and -1 shows that a negative number is not taken for one.
    void industrialCategories_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("industrial");
        QTest::newRow("4") << 4 << false;
        QTest::newRow("5") << 5 << true;
        QTest::newRow("7") << 7 << true;
        QTest::newRow("9") << 9 << true;
        QTest::newRow("10") << 10 << false;
        QTest::newRow("-1") << -1 << false;
    }
    void industrialCategories()
    {
        QFETCH(int, category);
        QFETCH(bool, industrial);
        QCOMPARE(isIndustrialCategory(category), industrial);
    }
};

// A QCoreApplication is enough, because the tests read entries and rows as plain data and open no
// window.
QTEST_GUILESS_MAIN(TestIndustrialMetas)
#include "tst_industrialmetas.moc"
