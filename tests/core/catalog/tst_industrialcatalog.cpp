// The shipped industrial catalog and the value spec read from it.
#include "core/catalog/industrialcatalog.h"
#include "core/i18n/translator.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

using namespace vtl;

namespace {

// A missing key or a value that is not an array reads as an empty array, so entries without labels
// give an empty list and need no branch in the callers. An element that is not a string becomes an
// empty text rather than being dropped, so the length still matches the array.
QStringList texts(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out.append(v.toString());
    return out;
}

// Walks the catalog from front to back, so the result keeps the file order; groupsKeepTheirOrder
// relies on that when it looks at the first and last type. A group that no entry uses gives an
// empty list.
QStringList typesOf(const QString &group)
{
    QStringList out;
    for (const QJsonValue &v : industrialCatalog())
        if (v.toObject().value(QStringLiteral("group")).toString() == group)
            out.append(v.toObject().value(QStringLiteral("type")).toString());
    return out;
}

// Restores the Chinese user-interface language after a test that switched it.
struct LanguageGuard
{
    // Runs on every way out of the test, including the early return of a failed QCOMPARE. It sets
    // Chinese outright instead of remembering the previous language, which fits tests that expect
    // Chinese labels without switching first.
    ~LanguageGuard() { setupTranslator(QCoreApplication::instance(), kLanguageChinese); }
};

} // namespace

// Pins the catalog data and the spec derived from it against literals. Qt Test runs the private
// slots in declaration order; a slot ending in _data fills a table, and the slot of the same name
// then runs once per row and fetches the columns by name. The literals depend on one another: a
// new entry changes the total of 78, its group count, its mode and motion counts and perhaps the
// fixed positions, so these have to be updated together.
class TestIndustrialCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three sizes have to agree. The array holds 78 entries, the set of their types also holds 78,
    // so no type repeats, and the index holds 78, so no entry got lost when it was keyed by type.
    void catalogHasEveryTypeOnceInFileOrder()
    {
        const QJsonArray &catalog = industrialCatalog();
        // Has to come first: a failed comparison leaves the test, so the fixed positions up to 73
        // below are read only from a list long enough to have them.
        QCOMPARE(catalog.size(), 78);
        QStringList types;
        for (const QJsonValue &v : catalog)
            types.append(v.toObject().value(QStringLiteral("type")).toString());
        // A set drops duplicates. With one type listed twice, the array would still count 78 but
        // the set 77.
        QCOMPARE(QSet<QString>(types.begin(), types.end()).size(), 78);
        QCOMPARE(industrialCatalogIndex().size(), 78);
        // Instruments first, then the other groups; the composites close the file.
        QCOMPARE(types.first(), QStringLiteral("PressureGauge"));
        QCOMPARE(types.at(12), QStringLiteral("Pump"));
        QCOMPARE(types.at(35), QStringLiteral("StackLight"));
        QCOMPARE(types.at(73), QStringLiteral("DigitalTimingChart"));
        // Without a length, mid(74) runs to the end of the list, so positions 74 to 77 are
        // compared and it is also shown that nothing follows the directional valve.
        QCOMPARE(types.mid(74), (QStringList{"RotaryEncoder", "DcPowerSupply", "BmsCellMatrix",
                                             "DirectionalValve"}));
        // The same object comes out of the index and the array.
        QCOMPARE(industrialSample(QStringLiteral("Tank")), catalog.at(16).toObject());
    }

    // The counts add up to the whole catalog: 25 + 12 + 13 + 14 + 14 = 78. An entry with a
    // misspelled group would therefore leave one of these rows short by one.
    void groupsKeepTheirOrder_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The members of a group need not stand together in the file. Pump is at position 12 and
        // DirectionalValve at 77, with entries of other groups between them.
        QTest::newRow("equipment") << "equipment" << 25 << "Pump" << "DirectionalValve";
        QTest::newRow("instrument") << "instrument" << 12 << "PressureGauge" << "PowerMeter";
        QTest::newRow("automotive") << "automotive" << 13 << "VehicleSpeed" << "BmsCellMatrix";
        QTest::newRow("diy") << "diy" << 14 << "ServoPosition" << "DcPowerSupply";
        QTest::newRow("embedded") << "embedded" << 14 << "GpioBank" << "DigitalTimingChart";
    }
    // The size is compared before first() and last() are called, because both need a list that is
    // not empty.
    void groupsKeepTheirOrder()
    {
        QFETCH(QString, group);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const QStringList types = typesOf(group);
        QCOMPARE(types.size(), count);
        QCOMPARE(types.first(), first);
        QCOMPARE(types.last(), last);
    }

    // Checks the shape that the other code may count on in each entry, and tallies modes and
    // motions on the way. A missing key reads as Undefined, which is neither a string nor a
    // number, so the type checks also prove that the key is there.
    void everyEntryHasTheCommonFields()
    {
        // Ten modes are allowed, and five of them are counted at the end: 49 + 17 + 2 + 3 + 2 =
        // 73. The other five entries share the modes word, timing, encoder, supply and cells.
        static const QSet<QString> modes = {"number", "state", "bits",   "byte",   "flags",
                                            "word",   "timing", "encoder", "supply", "cells"};
        // The motion counts leave no room for others: 68 entries with none and 8 with signed make
        // 76, and the last two are Pump with run and AirCompressor with compressor.
        static const QSet<QString> motions = {"none", "signed", "run", "compressor"};
        QHash<QString, int> modeCount;
        QHash<QString, int> motionCount;
        for (const QJsonValue &v : industrialCatalog()) {
            const QJsonObject e = v.toObject();
            // QVERIFY2 wants a plain char pointer for its message, so the type name is kept as
            // UTF-8 bytes that live as long as the loop body.
            const QByteArray type = e.value(QStringLiteral("type")).toString().toUtf8();
            for (const char *key : {"type", "name", "en", "unit", "mode", "motion", "group", "svg"})
                QVERIFY2(e.value(QLatin1String(key)).isString(), QByteArray(type + " " + key).constData());
            for (const char *key : {"minimum", "maximum", "decimals"})
                QVERIFY2(e.value(QLatin1String(key)).isDouble(), QByteArray(type + " " + key).constData());
            // Only presence is checked at this point, since a value may be a number, an object or
            // an array; which of them is allowed depends on the mode and is compared further down.
            QVERIFY2(e.contains(QStringLiteral("value")), type);
            QVERIFY2(e.value(QStringLiteral("slots")).isObject(), type);
            const QString mode = e.value(QStringLiteral("mode")).toString();
            QVERIFY2(modes.contains(mode), type);
            QVERIFY2(motions.contains(e.value(QStringLiteral("motion")).toString()), type);
            ++modeCount[mode];
            ++motionCount[e.value(QStringLiteral("motion")).toString()];
            // Labels come in both languages, pairwise.
            const QStringList states = texts(e.value(QStringLiteral("states")));
            // A state is found by its position in the list, so both lists need the same length for
            // a number to have a label in either language.
            QCOMPARE(texts(e.value(QStringLiteral("statesEn"))).size(), states.size());
            // The comparison works in both directions: a state or bits entry without labels fails,
            // and so does an entry of another mode that carries labels it has no use for.
            QCOMPARE(states.isEmpty(), mode != QLatin1String("state") && mode != QLatin1String("bits"));
            QVERIFY2(!e.value(QStringLiteral("en")).toString().isEmpty(), type);
            // Only the composites use a value that is not a number.
            QCOMPARE(e.value(QStringLiteral("value")).isDouble(),
                     mode != QLatin1String("supply") && mode != QLatin1String("cells"));
            // A unit is allowed for number and cells but not demanded. For the other modes the
            // field has to be there, by the string check above, and be empty.
            if (mode != QLatin1String("number") && mode != QLatin1String("cells"))
                QVERIFY2(e.value(QStringLiteral("unit")).toString().isEmpty(), type);
        }
        // value() gives 0 for a mode that did not occur, so a vanished mode shows up as a wrong
        // count.
        QCOMPARE(modeCount.value("number"), 49);
        QCOMPARE(modeCount.value("state"), 17);
        QCOMPARE(modeCount.value("bits"), 2);
        QCOMPARE(modeCount.value("byte"), 3);
        QCOMPARE(modeCount.value("flags"), 2);
        QCOMPARE(motionCount.value("none"), 68);
        QCOMPARE(motionCount.value("signed"), 8);
        QCOMPARE(industrialSample("Pump").value("motion").toString(), QStringLiteral("run"));
        QCOMPARE(industrialSample("AirCompressor").value("motion").toString(), QStringLiteral("compressor"));
    }

    // The position in a label list is the number that selects the label, so reordering a list
    // changes what a stored value means. Pump with value 1 is "Running", the second label. For the
    // two flags rows the last text is the label for the case that no bit is set, which the catalog
    // keeps in a field of its own.
    void namedValuesMatchTheirLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QStringList>("zh");
        QTest::addColumn<QStringList>("en");
        QTest::newRow("Pump") << "Pump" << 1.0 << QStringList{"停止", "运行", "故障"}
                              << QStringList{"Stopped", "Running", "Fault"};
        // "Unloaded" stands after "Fault", at position 3. Position 2 is thus the fault here just
        // as it is for Pump.
        QTest::newRow("AirCompressor") << "AirCompressor" << 1.0 << QStringList{"停机", "加载", "故障", "卸载"}
                                       << QStringList{"Stopped", "Loaded", "Fault", "Unloaded"};
        // The positions are sums of lamp bits: green 1, amber 2, red 4. Position 5 is 4 + 1,
        // "Green + red", and 7 lights the three lamps together.
        QTest::newRow("StackLight")
            << "StackLight" << 1.0
            << QStringList{"全灭", "绿", "黄", "绿＋黄", "红", "绿＋红", "黄＋红", "红＋黄＋绿"}
            << QStringList{"Off", "Green", "Amber", "Green + amber", "Red", "Green + red",
                           "Amber + red", "Red + amber + green"};
        QTest::newRow("DirectionalValve") << "DirectionalValve" << 1.0
                                          << QStringList{"中位封闭", "P→A，B→T", "P→B，A→T"}
                                          << QStringList{"Closed center", "P→A, B→T", "P→B, A→T"};
        QTest::newRow("GearPosition") << "GearPosition" << 3.0 << QStringList{"P", "R", "N", "D", "S", "L"}
                                      << QStringList{"P", "R", "N", "D", "S", "L"};
        QTest::newRow("ChargeState") << "ChargeState" << 2.0
                                     << QStringList{"未连接", "已连接", "充电中", "已充满", "充电故障"}
                                     << QStringList{"Disconnected", "Connected", "Charging",
                                                    "Fully charged", "Charging fault"};
        // Works like the stack light with red 1, green 2 and blue 4. The sample value 6 is 2 + 4,
        // which is cyan.
        QTest::newRow("RgbLed") << "RgbLed" << 6.0
                                << QStringList{"熄灭", "红", "绿", "黄", "蓝", "品红", "青", "白"}
                                << QStringList{"Off", "Red", "Green", "Yellow", "Blue", "Magenta", "Cyan", "White"};
        QTest::newRow("ResetCause") << "ResetCause" << 3.0
                                    << QStringList{"上电复位", "外部复位", "软件复位", "看门狗复位", "欠压复位"}
                                    << QStringList{"Power-on reset", "External reset", "Software reset",
                                                   "Watchdog reset", "Brownout reset"};
        // The sample 9 is 8 + 1, so two of the four flags are set at once. That is why such a
        // value cannot be looked up as a position in a list of states.
        QTest::newRow("DoorStatus flags") << "DoorStatus" << 9.0
                                          << QStringList{"左前门", "右前门", "左后门", "右后门", "全部关闭"}
                                          << QStringList{"Front left", "Front right", "Rear left", "Rear right",
                                                         "All closed"};
        QTest::newRow("UartErrors flags") << "UartErrors" << 5.0
                                          << QStringList{"校验错误", "帧错误", "接收溢出", "噪声", "无错误"}
                                          << QStringList{"Parity error", "Framing error", "Overrun", "Noise",
                                                         "No errors"};
    }
    // Compares the raw catalog entry in both languages and does not go through the spec, so the
    // user-interface language has no influence on the result.
    void namedValuesMatchTheirLabels()
    {
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(QStringList, zh);
        QFETCH(QStringList, en);
        const QJsonObject e = industrialSample(type);
        QCOMPARE(e.value("value").toDouble(), value);
        // Flags entries keep their names under other keys than state entries. The clear label is
        // appended to the four flag names, which gives the five texts that the row lists.
        if (e.value("mode").toString() == QLatin1String("flags")) {
            QCOMPARE(texts(e.value("flags")) << e.value("clearLabel").toString(), zh);
            QCOMPARE(texts(e.value("flagsEn")) << e.value("clearLabelEn").toString(), en);
            // One bit for each of the four flags: 1 + 2 + 4 + 8 = 15.
            QCOMPARE(e.value("maximum").toInt(), 15);
        } else {
            QCOMPARE(texts(e.value("states")), zh);
            QCOMPARE(texts(e.value("statesEn")), en);
        }
    }

    // Each optional field is compared with a table in both directions: a listed type has to carry
    // it, and an entry outside the table must not. Giving an entry its own size or limits
    // therefore means adding it to the table too.
    void sizesAndLimitsOnlyWhereGiven()
    {
        const QHash<QString, QPair<int, int>> sizes = {
            {"StatusWordPanel", {330, 205}}, {"DigitalTimingChart", {380, 235}},
            {"RotaryEncoder", {245, 160}},   {"DcPowerSupply", {255, 175}},
            {"BmsCellMatrix", {365, 220}},   {"DirectionalValve", {245, 155}},
        };
        struct Limits { double low, high; bool on; };
        // The last member says whether the limits are switched on at first. A gauge can ship
        // limits that are off, as PressureGauge does with 0.2 and 1.2.
        const QHash<QString, Limits> limits = {
            {"PressureGauge", {0.2, 1.2, false}}, {"Ammeter", {0, 80, false}},
            {"Voltmeter", {340, 420, true}},       {"Tank", {20, 80, true}},
        };
        for (const QJsonValue &v : industrialCatalog()) {
            const QJsonObject e = v.toObject();
            const QString type = e.value("type").toString();
            const QJsonArray size = e.value("size").toArray();
            QCOMPARE(e.contains("size"), sizes.contains(type));
            if (sizes.contains(type))
                QCOMPARE(qMakePair(size.at(0).toInt(), size.at(1).toInt()), sizes.value(type));
            QCOMPARE(e.contains("limits"), limits.contains(type));
            // limitsOn goes with limits: an entry has both keys or neither, even where the switch
            // is false.
            QCOMPARE(e.contains("limitsOn"), limits.contains(type));
            if (limits.contains(type)) {
                const QJsonArray l = e.value("limits").toArray();
                // Reading past the end of a JSON array gives Undefined, which converts to 0.
                // Checking the length first keeps a missing limit from passing as a limit of 0.
                QCOMPARE(l.size(), 2);
                QCOMPARE(l.at(0).toDouble(), limits.value(type).low);
                QCOMPARE(l.at(1).toDouble(), limits.value(type).high);
                QCOMPARE(e.value("limitsOn").toBool(), limits.value(type).on);
            }
            QCOMPARE(e.contains("itemSvg"),
                     type == "StatusWordPanel" || type == "DigitalTimingChart" || type == "BmsCellMatrix");
        }
    }

    // Covers ranges that do not simply start at zero: symmetric ones for signed quantities, and
    // ones that end at or below zero.
    void rangesAndDecimals_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("unit");
        QTest::newRow("PressureGauge") << "PressureGauge" << 0.0 << 1.6 << 2 << "MPa";
        QTest::newRow("Boiler") << "Boiler" << 0.0 << 1.6 << 2 << "MPa";
        QTest::newRow("FlowMeter") << "FlowMeter" << -80.0 << 80.0 << 1 << "m³/h";
        QTest::newRow("Tachometer") << "Tachometer" << -3000.0 << 3000.0 << 0 << "rpm";
        QTest::newRow("PowerMeter") << "PowerMeter" << -50.0 << 50.0 << 1 << "kW";
        QTest::newRow("FlowPipe") << "FlowPipe" << -100.0 << 100.0 << 0 << "m³/h";
        QTest::newRow("Mixer") << "Mixer" << -120.0 << 120.0 << 0 << "rpm";
        QTest::newRow("Motor") << "Motor" << -1800.0 << 1800.0 << 0 << "rpm";
        QTest::newRow("BeltConveyor") << "BeltConveyor" << -2.0 << 2.0 << 1 << "m/s";
        QTest::newRow("ScrewConveyor") << "ScrewConveyor" << -120.0 << 120.0 << 0 << "rpm";
        QTest::newRow("DifferentialPressureGauge") << "DifferentialPressureGauge" << -20.0 << 20.0 << 1 << "kPa";
        QTest::newRow("SteeringAngle") << "SteeringAngle" << -450.0 << 450.0 << 0 << "°";
        QTest::newRow("Thermometer") << "Thermometer" << -20.0 << 150.0 << 0 << "°C";
        QTest::newRow("CoolantTemperature") << "CoolantTemperature" << -40.0 << 140.0 << 0 << "°C";
        // The upper end is 0 here, and for the next row both ends are negative. Code that reads a
        // range must not assume that the maximum is positive.
        QTest::newRow("VacuumGauge") << "VacuumGauge" << -100.0 << 0.0 << 0 << "kPa";
        QTest::newRow("WirelessRssi") << "WirelessRssi" << -100.0 << -30.0 << 0 << "dBm";
        QTest::newRow("FlowTotalizer") << "FlowTotalizer" << 0.0 << 9999.9 << 1 << "m³";
        QTest::newRow("BmsCellMatrix") << "BmsCellMatrix" << 0.0 << 5.0 << 3 << "V";
        // The bounds are plus and minus 2^53 - 1. Within them a double holds each whole number
        // exactly, and JSON numbers are read here as doubles.
        QTest::newRow("RotaryEncoder") << "RotaryEncoder" << -9007199254740991.0 << 9007199254740991.0 << 0
                                       << "";
        // The maximum is the largest value of the bit width: 255 for eight bits, and 127 for the
        // seven bits of the address below.
        QTest::newRow("GpioBank") << "GpioBank" << 0.0 << 255.0 << 0 << "";
        QTest::newRow("I2cAddress") << "I2cAddress" << 0.0 << 127.0 << 0 << "";
    }
    // An unknown type would give an empty entry whose numbers read as 0 and whose unit reads as
    // empty. The decimals comparison is the one that tells such an entry from a real one with
    // zeros.
    void rangesAndDecimals()
    {
        QFETCH(QString, type);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(int, decimals);
        QFETCH(QString, unit);
        const QJsonObject e = industrialSample(type);
        QCOMPARE(e.value("minimum").toDouble(), minimum);
        QCOMPARE(e.value("maximum").toDouble(), maximum);
        // The fallback -1 makes a missing field differ from a stored 0, which many rows expect.
        QCOMPARE(e.value("decimals").toInt(-1), decimals);
        QCOMPARE(e.value("unit").toString(), unit);
    }

    // Holds in both directions for the whole catalog: the 13 listed types have a decimals value
    // other than 0, and the remaining entries have 0.
    void onlyTheListedEntriesHaveDecimals()
    {
        const QSet<QString> withDecimals = {
            "PressureGauge", "Boiler", "BmsCellMatrix", "FlowMeter", "DifferentialPressureGauge",
            "Rotameter", "FlowTotalizer", "PowerMeter", "BeltConveyor", "VFD", "UltrasonicDistance",
            "LoadCellScale", "PwmDuty"};
        for (const QJsonValue &v : industrialCatalog()) {
            const QJsonObject e = v.toObject();
            QCOMPARE(e.value("decimals").toInt() != 0, withDecimals.contains(e.value("type").toString()));
        }
    }

    // Shows the three shapes of a composite's value: an object for the power supply, an array of
    // numbers for the cells and a plain number for the encoder.
    void structuredSamples()
    {
        const QJsonObject supply = industrialSample("DcPowerSupply").value("value").toObject();
        QCOMPARE(supply.value("voltage").toDouble(), 12.0);
        QCOMPARE(supply.value("current").toDouble(), 0.425);
        // This mode is a text inside the sample value and has nothing to do with the entry's own
        // mode field, which is a key of the same name one level up.
        QCOMPARE(supply.value("mode").toString(), QStringLiteral("CV"));
        const QJsonArray cells = industrialSample("BmsCellMatrix").value("value").toArray();
        const QList<double> expected = {3.692, 3.701, 3.687, 3.694, 3.698, 3.691, 3.695, 3.69};
        // Equal lengths have to be established first, because the loop uses one index for both
        // lists.
        QCOMPARE(cells.size(), expected.size());
        for (int i = 0; i < cells.size(); ++i)
            QCOMPARE(cells.at(i).toDouble(), expected.at(i));
        QCOMPARE(industrialSample("RotaryEncoder").value("value").toDouble(), 256.0);
    }

    // The highest state follows from the labels where there are some: three for Pump give 2.
    // Without labels it is the largest bit pattern, such as 255, and -1 says that the value is not
    // limited to a set of states. The state texts are Chinese, so the table holds for that
    // language.
    void specOfStateSymbols_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<int>("maxState");
        QTest::addColumn<double>("sample");
        QTest::newRow("Pump") << "Pump" << "" << QStringList{"停止", "运行", "故障"} << 2 << 1.0;
        // The feedback text turns a number symbol into a state symbol. The sample then falls back
        // from a speed of 1450 to state 0, and two labels give a highest state of 1.
        QTest::newRow("Motor run bit") << "Motor" << "运行位" << QStringList{"停止", "运行"} << 1 << 0.0;
        QTest::newRow("Cylinder end positions")
            << "Cylinder" << "端位状态" << QStringList{"两端未到位", "缩回", "伸出"} << 2 << 0.0;
        QTest::newRow("end positions elsewhere change nothing")
            << "Pump" << "端位状态" << QStringList{"停止", "运行", "故障"} << 2 << 1.0;
        // The run bit belongs to Motor. On Cylinder it is ignored, so the spec keeps the stroke
        // sample of 120 and has no states.
        QTest::newRow("run bit on Cylinder") << "Cylinder" << "运行位" << QStringList{} << -1 << 120.0;
        // The expected labels are read from the catalog itself, so this row checks that the spec
        // passes them on unchanged; their wording is checked in namedValuesMatchTheirLabels. Eight
        // labels give a highest state of 7.
        QTest::newRow("StackLight bits") << "StackLight" << "" << texts(industrialSample("StackLight").value("states"))
                                         << 7 << 1.0;
        // The door names are flags and not states, so the state list stays empty while the four
        // bits still limit the value to 15.
        QTest::newRow("DoorStatus") << "DoorStatus" << "" << QStringList{} << 15 << 9.0;
        QTest::newRow("GpioBank") << "GpioBank" << "" << QStringList{} << 255 << 165.0;
        QTest::newRow("I2cAddress") << "I2cAddress" << "" << QStringList{} << 127 << 60.0;
        QTest::newRow("StatusWordPanel") << "StatusWordPanel" << "" << QStringList{} << 65535 << 165.0;
        QTest::newRow("DigitalTimingChart") << "DigitalTimingChart" << "" << QStringList{} << 65535 << 0.0;
        // A plain JSON number as value, yet without a state limit: the encoder counts on and is
        // handled neither as a state nor as a structured symbol.
        QTest::newRow("RotaryEncoder") << "RotaryEncoder" << "" << QStringList{} << -1 << 256.0;
    }
    // After the row's own values come rules that hold for each of these symbols, whatever the row
    // says.
    void specOfStateSymbols()
    {
        QFETCH(QString, type);
        QFETCH(QString, feedback);
        QFETCH(QStringList, states);
        QFETCH(int, maxState);
        QFETCH(double, sample);
        const IndustrialSpec spec = industrialSpec(type, feedback);
        QCOMPARE(spec.states, states);
        QCOMPARE(spec.maxState, maxState);
        QCOMPARE(spec.sampleValue, sample);
        QVERIFY(!spec.structuredValue);
        // Written as "not a or b", which reads "if a, then b": a plain number has no states, and
        // in the next line a symbol that uses the range is a plain number.
        QVERIFY(!spec.plainNumber || states.isEmpty());
        QVERIFY(!spec.usesRange || spec.plainNumber);
        QVERIFY(spec.sampleJson.isEmpty());
    }

    // An empty feedback text and the named default have to give the same result, so a Motor whose
    // feedback was not set still shows a speed.
    void motorAndCylinderKeepNumbersByDefault_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<double>("sample");
        QTest::newRow("Motor default") << "Motor" << "" << 1450.0;
        QTest::newRow("Motor speed") << "Motor" << "转速" << 1450.0;
        QTest::newRow("Cylinder stroke") << "Cylinder" << "行程" << 120.0;
    }
    void motorAndCylinderKeepNumbersByDefault()
    {
        QFETCH(QString, type);
        QFETCH(QString, feedback);
        QFETCH(double, sample);
        const IndustrialSpec spec = industrialSpec(type, feedback);
        QVERIFY(spec.states.isEmpty());
        QCOMPARE(spec.maxState, -1);
        QCOMPARE(spec.sampleValue, sample);
        QVERIFY(spec.plainNumber);
        QVERIFY(spec.usesRange);
        // Each type needs its own feedback text here, because the text of the other one is
        // ignored. Both switch the symbol to states, which also ends its use of the range.
        const IndustrialSpec feedbackSpec = industrialSpec(type, type == "Motor" ? u"运行位" : u"端位状态");
        QVERIFY(!feedbackSpec.plainNumber);
        QVERIFY(!feedbackSpec.usesRange);
    }

    // The sample JSON is not the catalog's value written out. The supply shows 11.7 and CC here
    // but 12.0 and CV in the catalog, and the cells are three instead of eight, so a change to one
    // does not carry over to the other.
    void structuredSymbols_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("sampleJson");
        QTest::newRow("DcPowerSupply")
            << "DcPowerSupply" << R"({"bench_supply":{"voltage":11.7,"current":1.0,"mode":"CC"}})";
        QTest::newRow("BmsCellMatrix") << "BmsCellMatrix" << R"({"cell_voltages":[3.692,3.701,3.687]})";
    }
    // The JSON is compared as text, so key order, spacing and the form 1.0 all count. The number
    // fields of the spec stay at their neutral values, 0 for the sample and -1 for the highest
    // state.
    void structuredSymbols()
    {
        QFETCH(QString, type);
        QFETCH(QString, sampleJson);
        const IndustrialSpec spec = industrialSpec(type);
        QVERIFY(spec.structuredValue);
        QVERIFY(!spec.plainNumber);
        QVERIFY(!spec.usesRange);
        QVERIFY(spec.states.isEmpty());
        QCOMPARE(spec.maxState, -1);
        QCOMPARE(spec.sampleValue, 0.0);
        QCOMPARE(spec.sampleJson, sampleJson);
    }

    // Checks the derived flags over the whole catalog and counts them, so a symbol whose drawing
    // starts or stops depending on the range has to be entered in the list below.
    void rangeUseFollowsTheDrawing()
    {
        // Plain numbers whose picture does not depend on the range.
        const QSet<QString> withoutRange = {"PressureGauge", "FlowTotalizer", "Voltmeter", "SteeringAngle",
                                            "ServoPosition"};
        int plain = 0;
        int ranged = 0;
        for (const QJsonValue &v : industrialCatalog()) {
            const QJsonObject e = v.toObject();
            const QString type = e.value("type").toString();
            // The feedback is left empty, so Motor and Cylinder count as plain numbers here; with
            // their state feedback the total would be lower.
            const IndustrialSpec spec = industrialSpecFromEntry(e, {});
            QCOMPARE(spec.plainNumber, e.value("mode").toString() == QLatin1String("number"));
            QCOMPARE(spec.structuredValue, type == "DcPowerSupply" || type == "BmsCellMatrix");
            // A bool adds 0 or 1, so the two sums count the symbols for which the flag is set.
            plain += spec.plainNumber;
            ranged += spec.usesRange;
            // For a plain number exactly one of two things holds: it uses the range or it is in
            // the list. Comparing the two flags with != also catches a listed symbol that has
            // started to use its range.
            if (spec.plainNumber)
                QVERIFY2(spec.usesRange != withoutRange.contains(type), qPrintable(type));
            else
                QVERIFY2(!spec.usesRange, qPrintable(type));
        }
        QCOMPARE(plain, 49);
        // 49 plain numbers less the 5 listed ones leave 44. A listed name that is no longer in the
        // catalog shows up here, since the loop would not meet it.
        QCOMPARE(ranged, 44);
    }

    // Isolates the reasons why a symbol needs its range. Signed motion, a minimum or maximum label
    // in the drawing, or a range-driven slot is each enough alone, and an entry with none of them
    // does not use it.
    void rangeUseOfHandMadeEntries_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<bool>("usesRange");
        // Builds a number entry in which just the motion, the drawing and the slots vary, so a row
        // differs from the first one in a single reason.
        const auto entry = [](const char *motion, const char *svg, QJsonObject slots) {
            return QJsonObject{{"type", "X"}, {"mode", "number"}, {"motion", motion}, {"svg", svg},
                               {"slots", slots}};
        };
        QTest::newRow("nothing") << entry("none", "<svg/>", {}) << false;
        QTest::newRow("signed motion") << entry("signed", "<svg/>", {}) << true;
        QTest::newRow("min label") << entry("none", "<svg>{{minLabel}}</svg>", {}) << true;
        QTest::newRow("max label") << entry("none", "<svg>{{maxLabel}}</svg>", {}) << true;
        QTest::newRow("level slot") << entry("none", "<svg/>", {{"a", QJsonArray{"level", 0, 1}}}) << true;
        QTest::newRow("phase slot") << entry("none", "<svg/>", {{"a", QJsonArray{"phase", 0, 360}}}) << false;
        // The mode decides first: signed motion would be reason enough for a number, but a state
        // symbol does not use the range.
        QTest::newRow("state mode") << QJsonObject{{"mode", "state"}, {"motion", "signed"},
                                                   {"states", QJsonArray{"a"}}}
                                    << false;
    }
    void rangeUseOfHandMadeEntries()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(bool, usesRange);
        QCOMPARE(industrialSpecFromEntry(entry, {}).usesRange, usesRange);
    }

    // The lookup distinguishes upper and lower case, so "pump" is as unknown as a name that does
    // not exist.
    void unknownTypeGivesTheEmptySpec_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("unknown") << "NoSuchSymbol";
        QTest::newRow("empty") << "";
        QTest::newRow("other case") << "pump";
    }
    void unknownTypeGivesTheEmptySpec()
    {
        QFETCH(QString, type);
        QVERIFY(industrialSample(type).isEmpty());
        // A feedback text is passed on purpose: the run bit must not produce states for a type
        // that is not in the catalog.
        const IndustrialSpec spec = industrialSpec(type, u"运行位");
        QVERIFY(!spec.structuredValue && !spec.usesRange && !spec.plainNumber);
        QVERIFY(spec.states.isEmpty());
        QCOMPARE(spec.maxState, -1);
        QCOMPARE(spec.sampleValue, 0.0);
        QVERIFY(spec.sampleJson.isEmpty());
    }

    // The labels are chosen when the spec is asked for, so a spec obtained after the switch is
    // English. Entries such as Pump take their texts from the catalog's English list.
    void englishStatesFollowTheLanguage()
    {
        // Declared before the switch, so the language is restored even if one of the comparisons
        // below fails and returns.
        LanguageGuard guard;
        setupTranslator(QCoreApplication::instance(), kLanguageEnglish);
        QCOMPARE(industrialSpec("Pump").states, (QStringList{"Stopped", "Running", "Fault"}));
        QCOMPARE(industrialSpec("DirectionalValve").states.at(1), QStringLiteral("P→A, B→T"));
        // The feedback variants go through the translator.
        QCOMPARE(industrialSpec("Motor", u"运行位").states, (QStringList{"Stopped", "Running"}));
        QCOMPARE(industrialSpec("Cylinder", u"端位状态").states,
                 (QStringList{"Neither end reached", "Retracted", "Extended"}));
    }

    // Two forms are accepted: an array at the root, or an object with an array under "widgets".
    // Other input gives an empty catalog.
    void catalogDocumentForms_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("entries");
        QTest::newRow("root array") << QByteArray(R"([{"type":"A"},{"type":"B"}])") << 2;
        QTest::newRow("widgets member") << QByteArray(R"({"widgets":[{"type":"A"}]})") << 1;
        QTest::newRow("object without widgets") << QByteArray(R"({"items":[{"type":"A"}]})") << 0;
        QTest::newRow("widgets not an array") << QByteArray(R"({"widgets":{"type":"A"}})") << 0;
        // The first entry is complete, but the text breaks off after it. The result is empty and
        // not a catalog of one entry, so a damaged document does not load in part.
        QTest::newRow("unparsable") << QByteArray(R"([{"type":"A"},)") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void catalogDocumentForms()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, entries);
        QCOMPARE(industrialCatalogFromJson(json).size(), entries);
    }

    // The first element of a slot names its source, and the source decides. The eight names in the
    // loop depend on the range, and the match is exact, so "Level" and "Seg10" do not count.
    void rangeDrivenSlots_data()
    {
        // The column holds a QJsonValue and not an array, so that the rows can also hand over a
        // bare text, to be answered with false.
        QTest::addColumn<QJsonValue>("slot");
        QTest::addColumn<bool>("driven");
        for (const char *s : {"level", "meniscus", "partial", "magnitude", "lowMark", "highMark", "seg10", "seg1"})
            QTest::newRow(s) << QJsonValue(QJsonArray{s, 0, 1}) << true;
        QTest::newRow("Seg10") << QJsonValue(QJsonArray{"Seg10", 0, 1}) << false;
        QTest::newRow("phase") << QJsonValue(QJsonArray{"phase", 0, 360}) << false;
        QTest::newRow("Level") << QJsonValue(QJsonArray{"Level", 0, 1}) << false;
        QTest::newRow("not an array") << QJsonValue(QStringLiteral("level")) << false;
        QTest::newRow("empty array") << QJsonValue(QJsonArray{}) << false;
        QTest::newRow("number source") << QJsonValue(QJsonArray{1, 0, 1}) << false;
    }
    void rangeDrivenSlots()
    {
        QFETCH(QJsonValue, slot);
        QFETCH(bool, driven);
        QCOMPARE(isRangeDrivenSlot(slot), driven);
    }

    // The lower end has to be strictly below the upper one, and both have to be finite. A plain
    // comparison would already turn down NaN, but it would accept an infinite end, since -inf < 2
    // is true; hence the two rows for infinity.
    void increasingRange_data()
    {
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("increasing");
        QTest::newRow("equal") << 0.0 << 0.0 << false;
        QTest::newRow("rising") << 1.0 << 2.0 << true;
        QTest::newRow("falling") << 2.0 << 1.0 << false;
        QTest::newRow("NaN low") << nan << 2.0 << false;
        QTest::newRow("NaN high") << 1.0 << nan << false;
        QTest::newRow("-inf low") << -inf << 2.0 << false;
        QTest::newRow("+inf high") << 1.0 << inf << false;
        QTest::newRow("negative") << -5.0 << -4.5 << true;
    }
    void increasingRange()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, increasing);
        QCOMPARE(isIncreasingRange(low, high), increasing);
    }
};

// Creates a QCoreApplication without any windows. The language test needs that instance, since it
// hands it to setupTranslator.
QTEST_GUILESS_MAIN(TestIndustrialCatalog)
#include "tst_industrialcatalog.moc"
