// The composite industrial symbols: status word panel, rotary encoder, battery cell
// matrix and DC power supply panel.
#include "core/binding/bindingspec.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/symbols/industrialwidget.h"
#include "displaytestkit.h"

#include <QJsonArray>
#include <QtTest>

using namespace vtl;
using displaytest::kInvalid;

namespace {

// All symbols get the same 320 by 200 size. Without properties they start with their built-in
// sample values, which several tests rely on.
std::unique_ptr<IndustrialWidget> compositeSymbol(const char *type, const QJsonObject &properties = {})
{
    return displaytest::make<IndustrialWidget>(type, properties, QSize(320, 200));
}

// Builds a set with a single profile named "default": profiles(16) gives {"default": {"width":
// 16}}.
QJsonObject profiles(int width)
{
    QJsonObject profile;
    profile.insert("width", width);
    QJsonObject all;
    all.insert("default", profile);
    return all;
}

} // namespace

// A symbol that is not attached behaves as in the designer and shows a sample. Attaching to a
// RuntimeContext clears it until a value arrives. Most checks compare stateText, which is the
// formatted reading or kInvalid when the value is refused.
class TestSymbolComposites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A word is valid when it is a whole number from 0 to 2^width - 1, shown with one hex digit
    // for every four bits. So 165 reads 0xA5 at 8 bits and 0x00A5 at 16, while 256 needs more than
    // 8 bits. A width of 0 stands for no profile at all.
    void statusWord_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0xA5, 8 bits") << 8 << QVariant(165) << "0xA5";
        QTest::newRow("0xA5, 16 bits") << 16 << QVariant(165) << "0x00A5";
        QTest::newRow("256, 8 bits") << 8 << QVariant(256) << kInvalid;
        QTest::newRow("256, 16 bits") << 16 << QVariant(256) << "0x0100";
        QTest::newRow("0xFFFF, 16 bits") << 16 << QVariant(65535) << "0xFFFF";
        QTest::newRow("0x10000, 16 bits") << 16 << QVariant(65536) << kInvalid;
        QTest::newRow("negative") << 16 << QVariant(-1) << kInvalid;
        QTest::newRow("fraction") << 16 << QVariant(1.5) << kInvalid;
        // A bool is refused although it could be converted to 1; the text "7" in the next row is
        // accepted as a number.
        QTest::newRow("bool") << 8 << QVariant(true) << kInvalid;
        QTest::newRow("number text") << 8 << QVariant("7") << "0x07";
        QTest::newRow("missing profile is 8 bits") << 0 << QVariant(256) << kInvalid;
    }

    void statusWord()
    {
        QFETCH(int, width);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        auto w = compositeSymbol("StatusWordPanel");
        RuntimeContext context;
        // With width 0 the context keeps no profile, which tests the symbol's own default of 8
        // bits.
        if (width)
            context.setBitProfiles(profiles(width));
        w->attachRuntime(&context);
        w->setValue(value, BindingSpec());
        QCOMPARE(w->stateText(), expected);
    }

    // Covers both ways a profile reaches the symbol: set directly on it in the designer, and
    // through the context's signal while running. In both cases the value already held is judged
    // again without a new setValue.
    void statusWordFollowsTheProfile()
    {
        // Designer: a sample too wide for 8 bits becomes valid when the profile grows.
        auto w = compositeSymbol("StatusWordPanel", {{"value", 4660}});
        QCOMPARE(w->stateText(), kInvalid);
        w->setBitProfiles(profiles(16));
        QCOMPARE(w->stateText(), QStringLiteral("0x1234"));

        // Running: a narrower profile invalidates the word shown.
        RuntimeContext context;
        context.setBitProfiles(profiles(16));
        auto running = compositeSymbol("StatusWordPanel");
        running->attachRuntime(&context);
        running->setValue(4660, BindingSpec());
        QCOMPARE(running->stateText(), QStringLiteral("0x1234"));
        context.setBitProfiles(profiles(8));
        // The signal is emitted here by hand so that the running symbol looks at the context's new
        // profiles. The 4660 it holds is above 255 and becomes invalid.
        Q_EMIT context.bitProfilesChanged();
        QCOMPARE(running->stateText(), kInvalid);
        QVERIFY(running->isInvalidData());
    }

    // Turns are the count divided by the pulses per turn, with three decimals: -1536 / 1024 =
    // -1.500. The direction is unknown in the valid rows because a first count has nothing to be
    // compared with.
    void encoderTurns_data()
    {
        QTest::addColumn<int>("pulses");
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("-1536 of 1024") << 1024 << QVariant(-1536) << "计数 -1536 · 圈数 -1.500 · 方向未知";
        // 4095 / 4096 is about 0.99976, so rounding to three decimals carries over to a full turn.
        QTest::newRow("4095 of 4096 carries") << 4096 << QVariant(4095) << "计数 4095 · 圈数 1.000 · 方向未知";
        QTest::newRow("256 of 1024") << 1024 << QVariant(256) << "计数 256 · 圈数 0.250 · 方向未知";
        // The count is 2^53 - 1, up to which a double holds each whole number exactly. Divided by
        // 1024 it is just under 2^43, and the three decimals must still come out as .999.
        QTest::newRow("largest count") << 1024 << QVariant(9007199254740991.0) << "计数 9007199254740991 · 圈数 8796093022207.999 · 方向未知";
        QTest::newRow("largest pulses") << 0 << QVariant(9007199254740990.0) << "计数 9007199254740990 · 圈数 1.000 · 方向未知";
        QTest::newRow("fraction refused") << 1024 << QVariant(1.5) << kInvalid;
        QTest::newRow("beyond 2^53 - 1 refused") << 1024 << QVariant(9007199254740992.0) << kInvalid;
        QTest::newRow("bool refused") << 1024 << QVariant(false) << kInvalid;
    }

    void encoderTurns()
    {
        QFETCH(int, pulses);
        QFETCH(QVariant, count);
        QFETCH(QString, expected);
        // The largest pulse number does not fit the int column, so a 0 in the row stands for 2^53
        // - 1.
        const QJsonObject props{{"pulsesPerTurn", pulses ? QJsonValue(pulses) : QJsonValue(9007199254740991.0)}};
        auto w = compositeSymbol("RotaryEncoder", props);
        RuntimeContext context;
        w->attachRuntime(&context);
        w->setValue(count, BindingSpec());
        QCOMPARE(w->stateText(), expected);
    }

    // Usable settings are whole numbers from 1 to 2^53 - 1, also when written as text. The other
    // rows, such as 0, 2.5 and 2^53, fall back to 1024.
    void encoderPulsesPerTurn_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<double>("used");
        QTest::newRow("4096") << QJsonValue(4096) << 4096.0;
        QTest::newRow("as text") << QJsonValue("360") << 360.0;
        QTest::newRow("zero") << QJsonValue(0) << 1024.0;
        QTest::newRow("negative") << QJsonValue(-8) << 1024.0;
        QTest::newRow("fraction") << QJsonValue(2.5) << 1024.0;
        QTest::newRow("too large") << QJsonValue(9007199254740992.0) << 1024.0;
        QTest::newRow("not a number") << QJsonValue("many") << 1024.0;
    }

    void encoderPulsesPerTurn()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(double, used);
        auto w = compositeSymbol("RotaryEncoder");
        // Starting from the symbol's own properties leaves the other settings as they are.
        QJsonObject props = w->properties();
        props.insert("pulsesPerTurn", stored);
        // Stored as given, bypassing the editor's range, as a hand-edited project would.
        w->setProperties(props);
        QCOMPARE(w->pulsesPerTurn(), used);
    }

    // The direction comes from comparing a count with the one before it. The test first runs
    // through the four outcomes, then through the events that make the symbol forget the previous
    // count.
    void encoderDirection()
    {
        RuntimeContext context;
        auto w = compositeSymbol("RotaryEncoder");
        w->attachRuntime(&context);
        // Sets a count and returns the third part of the text. In "计数 100 · 圈数 0.098 · 方向未知" the
        // parts are numbered from 0, so section 2 is the direction.
        const auto direction = [&](const QVariant &v) {
            w->setValue(v, BindingSpec());
            return w->stateText().section(QStringLiteral(" · "), 2);
        };
        // The first count has no predecessor. After it, 100 again means stopped, 90 is lower and
        // so reverse, and 95 is higher than 90 and so forward.
        QCOMPARE(direction(100), QStringLiteral("方向未知"));
        QCOMPARE(direction(100), QStringLiteral("停止"));
        QCOMPARE(direction(90), QStringLiteral("反向"));
        QCOMPARE(direction(95), QStringLiteral("正向"));
        // The forward arrow (green) lit, the reverse one (warm) dark.
        QVERIFY(w->fillTemplate().contains("stroke=\"#3dbd84\" opacity=\"1\""));
        QVERIFY(w->fillTemplate().contains("stroke=\"#f49b38\" opacity=\"0\""));
        // Stale data forgets the previous count.
        w->setDataState(HmiWidget::DataState::NotCurrent);
        // Returning to Current does not bring the old count back. Compared with 95, the 80 below
        // would read as reverse; instead the direction is unknown.
        w->setDataState(HmiWidget::DataState::Current);
        QCOMPARE(direction(80), QStringLiteral("方向未知"));
        QCOMPARE(direction(81), QStringLiteral("正向"));
        // A refused value breaks the chain too.
        QCOMPARE(w->stateText().isEmpty(), false);
        w->setValue(true, BindingSpec());
        QCOMPARE(w->stateText(), kInvalid);
        // Had 81 been remembered across the refused value, 82 would read as forward.
        QCOMPARE(direction(82), QStringLiteral("方向未知"));
        // Re-attaching starts afresh.
        w->detachRuntime();
        w->attachRuntime(&context);
        QVERIFY(!w->isDirectionKnown());
        QCOMPARE(direction(83), QStringLiteral("方向未知"));
    }

    // The text names the lowest and the highest cell, counted from 1, and their difference in
    // millivolts. In the sample, 3.701 - 3.687 = 0.014 V, shown as 14.0 mV.
    void cells_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("catalog sample")
            << QVariant(QVariantList{3.692, 3.701, 3.687, 3.694, 3.698, 3.691, 3.695, 3.69})
            << "最低 C3 3.687 V · 最高 C2 3.701 V · Δ 14.0 mV";
        QTest::newRow("one cell") << QVariant(QVariantList{3.7}) << "最低 C1 3.700 V · 最高 C1 3.700 V · Δ 0.0 mV";
        // C2 and C4 are equally low, and the first one is named.
        QTest::newRow("first of two lowest") << QVariant(QVariantList{3.8, 3.6, 3.7, 3.6})
            << "最低 C2 3.600 V · 最高 C1 3.800 V · Δ 200.0 mV";
        QTest::newRow("integers") << QVariant(QVariantList{3, 4}) << "最低 C1 3.000 V · 最高 C2 4.000 V · Δ 1000.0 mV";
        // A single bad element refuses the whole list. Text is not converted here, unlike the
        // number text that the status word accepts.
        QTest::newRow("text element refuses all") << QVariant(QVariantList{3.7, QStringLiteral("3.6")}) << kInvalid;
        QTest::newRow("bool element") << QVariant(QVariantList{3.7, true}) << kInvalid;
        QTest::newRow("null element") << QVariant(QVariantList{3.7, QVariant()}) << kInvalid;
        QTest::newRow("NaN element") << QVariant(QVariantList{3.7, qQNaN()}) << kInvalid;
        QTest::newRow("empty list") << QVariant(QVariantList{}) << kInvalid;
        QTest::newRow("a number") << QVariant(3.7) << kInvalid;
        QTest::newRow("a map") << QVariant(QVariantMap{{"a", 3.7}}) << kInvalid;
        QTest::newRow("JSON array") << QVariant(QJsonArray{3.5, 3.6}) << "最低 C1 3.500 V · 最高 C2 3.600 V · Δ 100.0 mV";
    }

    void cells()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        auto w = compositeSymbol("BmsCellMatrix");
        w->setValue(value, BindingSpec());
        QCOMPARE(w->stateText(), expected);
        if (w->isValueKnown()) {
            // The symbol's single value is the mean of its cells: 3.5 and 3.6 give 3.55. An empty
            // list is refused, so a known value implies at least one cell and the division is
            // sound.
            double sum = 0;
            for (double c : w->cells())
                sum += c;
            QCOMPARE(w->value(), sum / w->cells().size());
        } else {
            // After a refusal no cells may be left, not even those that were good or came from the
            // sample.
            QVERIFY(w->cells().isEmpty());
        }
    }

    void supply_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // The mode is inserted just when one is given, so passing an empty QVariant produces a map
        // with no mode key.
        const auto map = [](const QVariant &v, const QVariant &a, const QVariant &mode) {
            QVariantMap m{{"voltage", v}, {"current", a}};
            if (mode.isValid())
                m.insert("mode", mode);
            return QVariant(m);
        };
        // Voltage is shown with two decimals and current with three.
        QTest::newRow("constant voltage") << map(12.0, 0.425, "CV") << "12.00 V · 0.425 A · CV";
        // Blanks around the mode are dropped and its case is ignored; the text shows it in
        // capitals.
        QTest::newRow("lower-case cc with blanks") << map(11.7, 1.0, "  cc ") << "11.70 V · 1.000 A · CC";
        QTest::newRow("integers") << map(5, 2, "CC") << "5.00 V · 2.000 A · CC";
        QTest::newRow("mode CR") << map(12.0, 0.4, "CR") << kInvalid;
        QTest::newRow("no mode") << map(12.0, 0.4, QVariant()) << kInvalid;
        QTest::newRow("voltage as text") << map("12.0", 0.4, "CV") << kInvalid;
        QTest::newRow("current missing") << QVariant(QVariantMap{{"voltage", 1.0}, {"mode", "CV"}}) << kInvalid;
        QTest::newRow("infinite current") << map(12.0, qInf(), "CV") << kInvalid;
        QTest::newRow("a list") << QVariant(QVariantList{12.0, 0.4}) << kInvalid;
        QTest::newRow("a number") << QVariant(12.0) << kInvalid;
    }

    void supply()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        auto w = compositeSymbol("DcPowerSupply");
        w->setValue(value, BindingSpec());
        QCOMPARE(w->stateText(), expected);
        if (w->isValueKnown()) {
            // The single value of a supply is its voltage.
            QCOMPARE(w->value(), w->compositeValues().value("voltage").toDouble());
            // The drawing must show the same figure as the text. The part before the first space,
            // such as 12.00, is looked for as the content of an element: ">12.00<".
            QVERIFY(w->fillTemplate().contains(QByteArray(">" + expected.section(QLatin1Char(0x20), 0, 0).toUtf8() + "<")));
        } else {
            QVERIFY(w->compositeValues().isEmpty());
        }
    }

    // Neither symbol is attached, so both start from valid samples. The refused value must clear
    // that reading instead of leaving it on display.
    void refusedValueDropsTheLastGoodReading()
    {
        auto supply = compositeSymbol("DcPowerSupply");
        QCOMPARE(supply->stateText(), QStringLiteral("12.00 V · 0.425 A · CV"));
        // Voltage and current are valid here; the mode CR alone makes the whole map unusable, and
        // the drawing shows a dash.
        supply->setValue(QVariantMap{{"voltage", 1.0}, {"current", 1.0}, {"mode", "CR"}}, BindingSpec());
        QVERIFY(supply->compositeValues().isEmpty());
        QVERIFY(supply->fillTemplate().contains(">—<"));

        auto bms = compositeSymbol("BmsCellMatrix");
        QCOMPARE(bms->cells().size(), 8);
        bms->setValue(QVariantList{3.7, "x"}, BindingSpec());
        QVERIFY(bms->cells().isEmpty());
    }

    // Sample values must not pass for measurements, so attachRuntime clears them and the text says
    // that data is awaited. The check before attaching proves that there was a sample to clear.
    void attachingEmptiesTheComposites()
    {
        RuntimeContext context;
        auto bms = compositeSymbol("BmsCellMatrix");
        auto supply = compositeSymbol("DcPowerSupply");
        QVERIFY(bms->isValueKnown());
        bms->attachRuntime(&context);
        supply->attachRuntime(&context);
        QVERIFY(bms->cells().isEmpty());
        QVERIFY(supply->compositeValues().isEmpty());
        QCOMPARE(bms->stateText(), QStringLiteral("— · 待数据"));
        bms->setValue(QVariantList{3.7}, BindingSpec());
        bms->detachRuntime();
        // Detaching keeps the reading.
        QCOMPARE(bms->cells().size(), 1);
    }

    // A stale reading stays visible with a prefix marking it as old, so the last values can still
    // be read.
    void staleCompositeTexts()
    {
        auto supply = compositeSymbol("DcPowerSupply");
        supply->setDataState(HmiWidget::DataState::NotCurrent);
        QCOMPARE(supply->displayText(), QStringLiteral("旧值 · 12.00 V · 0.425 A · CV"));
    }
};

QTEST_MAIN(TestSymbolComposites)
#include "tst_symbolcomposites.moc"
