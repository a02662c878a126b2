// The industrial symbols' filled SVG documents: well-formed for every symbol and value,
// slot and fixed placeholder values, colour roles and the generated items.
#include "core/catalog/industrialcatalog.h"
#include "core/catalog/industrialtemplate.h"
#include "core/catalog/widgetmeta.h"
#include "kit/common/thememanager.h"
#include "runtime/hmi/symbols/industrialwidget.h"
#include "displaytestkit.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>

using namespace vtl;

namespace {

// Builds a 240 by 180 widget with the given properties. The Latin-1 copy of the type is a
// temporary that lives until the full expression ends, so the pointer from constData() is valid
// only during the make() call. Callers check the result for null before using it where the type
// comes from test data.
std::unique_ptr<IndustrialWidget> templateSymbol(const QString &type, const QJsonObject &properties = {})
{
    return displaytest::make<IndustrialWidget>(type.toLatin1().constData(), properties, QSize(240, 180));
}

// Walks the widget catalogue, so a newly added industrial type joins the well-formedness test by
// itself. DigitalTimingChart is left out by name although the category check is applied to it too.
QStringList industrialTypes()
{
    QStringList types;
    for (const WidgetMeta &meta : widgetCatalog()) {
        if (isIndustrialCategory(meta.category) && meta.type != QLatin1String("DigitalTimingChart"))
            types.append(meta.type);
    }
    return types;
}

// Reads the document to its end or to the first error, since atEnd() also turns true once an error
// is raised. An empty result therefore means well-formed, and any other text is the parser's
// message.
QString xmlProblem(const QByteArray &document)
{
    QXmlStreamReader reader(document);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

// The named case's value for a symbol: composites get lists and maps of their own.
QVariant caseValue(IndustrialWidget *w, const QString &which)
{
    const QString mode = w->catalogEntry().value("mode").toString();
    const double lo = w->doubleProperty("minimum");
    const double hi = w->doubleProperty("maximum");
    // Symbols with numbered states have their highest state as the "max" case. A negative maxState
    // means there are none, and the property maximum is used instead.
    const double top = w->spec().maxState >= 0 ? w->spec().maxState : hi;
    if (mode == "cells") {
        if (which == "min") return QVariantList{0.0};
        if (which == "max") return QVariantList(40, 4.2);
        // Mixes a negative cell, a huge one and two tied cells in one list, so layout and outline
        // choice are exercised with extremes beside ordinary values.
        if (which == "out of range") return QVariantList{-5.0, 1e9, 3.3, 0.0, 3.3};
        if (which == "NaN") return QVariantList{3.3, qQNaN()};
    } else if (mode == "supply") {
        if (which == "min") return QVariantMap{{"voltage", 0.0}, {"current", 0.0}, {"mode", "CV"}};
        if (which == "max") return QVariantMap{{"voltage", 60.0}, {"current", 10.0}, {"mode", "CC"}};
        if (which == "out of range")
            return QVariantMap{{"voltage", -1e12}, {"current", 1e12}, {"mode", " cc "}};
        // Only the voltage is NaN. The finite current beside it makes this a partly valid reading,
        // not a wholly unknown one.
        if (which == "NaN") return QVariantMap{{"voltage", qQNaN()}, {"current", 1.0}, {"mode", "CV"}};
    } else {
        if (which == "min") return lo;
        if (which == "max") return top;
        // Lands above the top by a whole range and one more. With 0 to 100 and no states this is
        // 100 + 100 + 1 = 201. The extra 1 keeps the value above the top even when minimum and
        // maximum are equal.
        if (which == "out of range") return top + (hi - lo) + 1;
        if (which == "NaN") return qQNaN();
    }
    // Reached for "unknown" and for a name that matches no branch. The invalid QVariant is how
    // these tests express a missing value.
    return QVariant();
}

// Markup, braces, a placeholder, quotes and a control character: none may break a document.
QString hostileText()
{
    // The two quotes and U+0001 are put in by code point. XML 1.0 does not allow U+0001 even as a
    // character reference, so escaping alone cannot make this text valid in a document.
    return QStringLiteral("<b>&%1{{items}}%2%3}}").arg(QChar(0x22), QChar(0x27), QChar(0x01));
}

// Text that would close an attribute and open an element.
QString attributeBreaker()
{
    return QString(QChar(0x22)) + QStringLiteral("/><x");
}

} // namespace

// Each test builds its own symbol, gives it a value or profiles where needed, and compares the
// filled SVG or the slot texts with literal strings. The theme is the one state shared between
// tests, and many expected colours are those of the light theme.
class TestSymbolTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // cleanup() runs only after a test, so the first one needs the light theme set here.
    void initTestCase() { displaytest::useTheme(SableQt::Theme::Light); }
    // Runs after each data row, also when a check has made the test return early. Without it a
    // dark row would leak into later tests that expect light colours such as #273549.
    void cleanup() { displaytest::useTheme(SableQt::Theme::Light); }

    void everySymbolFillsToWellFormedSvg_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("hostileTexts");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light, unit and bit names with markup") << false << true;
    }

    // Each data row fills 77 symbols with 6 cases, which makes 462 documents. Every document is
    // parsed in-process as soon as it is filled, and xmllint then checks all the written files in
    // a single run.
    void everySymbolFillsToWellFormedSvg()
    {
        QFETCH(bool, dark);
        QFETCH(bool, hostileTexts);
        displaytest::useTheme(dark ? SableQt::Theme::Dark : SableQt::Theme::Light);
        // Deletes the directory when it goes out of scope. It is declared before the lint process,
        // which is therefore destroyed first and never outlives the files it reads.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QStringList types = industrialTypes();
        // Pins the number of symbols, so an empty or shortened catalogue cannot let the loops
        // below pass without testing anything. Adding or removing an industrial type means
        // changing this number.
        QCOMPARE(types.size(), 77);
        const QStringList cases = {"sample", "unknown", "min", "max", "out of range", "NaN"};
        const QString hostile = hostileText();
        // Puts hostile text in both the name and the colour of bits, because a name ends up as
        // element text while a colour ends up inside an attribute.
        const QJsonObject profiles{
            {"default", QJsonObject{{"width", 16},
                                    {"bits", QJsonArray{QJsonObject{{"name", hostile}, {"color", "red"}},
                                                        QJsonObject{{"name", "{{x}}"}, {"color", attributeBreaker()}}}}}}};
        QStringList files;
        for (const QString &type : types) {
            QJsonObject props;
            if (hostileTexts)
                props = {{"unit", hostile}, {"title", hostile}};
            auto w = templateSymbol(type, props);
            QVERIFY2(w, qPrintable(type));
            if (hostileTexts)
                w->setBitProfiles(profiles);
            // The cases run in order on one widget. "sample" has to come first, because it sets no
            // value and checks the widget as it was created. "unknown" then replaces that initial
            // content.
            for (const QString &which : cases) {
                if (which != "sample")
                    w->setValue(caseValue(w.get(), which), BindingSpec());
                const QByteArray svg = w->fillTemplate();
                const QString where = type + " / " + which;
                QVERIFY2(!svg.isEmpty(), qPrintable(where));
                // Two opening braces mean either a placeholder that nothing filled or a property
                // text that was inserted without escaping its braces. Both are caught by the same
                // check.
                QVERIFY2(!svg.contains("{{"), qPrintable(where + ": " + QString::fromUtf8(svg)));
                const QString problem = xmlProblem(svg);
                QVERIFY2(problem.isEmpty(), qPrintable(where + ": " + problem));
                // files.size() is a running number over all symbols, which keeps the names unique:
                // the first symbol gets 0 to 5, the second starts at 6. The case name is not used,
                // as it may hold spaces.
                const QString path = dir.filePath(QStringLiteral("%1-%2.svg").arg(type).arg(files.size()));
                // Local to the loop body, so the destructor flushes and closes the file before
                // xmllint opens it.
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(svg);
                files.append(path);
            }
        }
        const QString xmllint = QStandardPaths::findExecutable("xmllint");
        // The skip comes after the loops, so the in-process checks have already passed for this
        // row when xmllint is absent.
        if (xmllint.isEmpty())
            QSKIP("xmllint is not installed (scripts/setup.sh installs it)");
        QProcess lint;
        lint.start(xmllint, QStringList{"--noout"} + files);
        QVERIFY(lint.waitForFinished(120000));
        // The exit code has meaning only after a normal exit, so a crash is ruled out first. The
        // message is cut to 2000 bytes because one fault repeated over hundreds of files would
        // flood the log.
        QVERIFY2(lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0,
                 lint.readAllStandardError().left(2000).constData());
    }

    void slotValuesFollowTheState_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("props");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("expected");
        const QJsonObject thermo{{"minimum", -20}, {"maximum", 150}};
        const QJsonObject percent{{"minimum", 0}, {"maximum", 100}};
        const QJsonObject ends{{"feedbackMode", "端位状态"}};
        // The level is (46 + 20) / 170 = 0.388. The height is 60 times that, 23.294, and the top
        // is 77 minus the height, 53.706, so the foot of the column stays at 77.
        QTest::newRow("thermometer column top") << "Thermometer" << thermo << QVariant(46) << "columnY" << "53.7058823529";
        QTest::newRow("thermometer column height") << "Thermometer" << thermo << QVariant(46) << "columnH" << "23.2941176471";
        // The needle starts at 210 degrees and sweeps 120: 210 + 0.42 * 120 = 260.4. The later
        // Ammeter rows follow the same line, with level 0 giving 210 and a low limit of 25 giving
        // 240.
        QTest::newRow("ammeter needle") << "Ammeter" << percent << QVariant(42) << "angle" << "260.4";
        QTest::newRow("tank surface") << "Tank" << percent << QVariant(56) << "liquidTop" << "49.68";
        QTest::newRow("tank meniscus") << "Tank" << percent << QVariant(56) << "liquidBack" << "-9";
        QTest::newRow("tank empty meniscus") << "Tank" << percent << QVariant(0) << "liquidBack" << "9";
        QTest::newRow("pipe size") << "FlowPipe" << QJsonObject{{"pipeWidth", 16}} << QVariant(1) << "pipeSize" << "16";
        // The outline is 3 wider than the pipe, 16 + 3 = 19. In the next row a width of 40 is held
        // at the upper bound of 26.
        QTest::newRow("pipe outline") << "FlowPipe" << QJsonObject{{"pipeWidth", 16}} << QVariant(1) << "pipeOutline" << "19";
        QTest::newRow("pipe width beyond range") << "FlowPipe" << QJsonObject{{"pipeWidth", 40}} << QVariant(1) << "pipeSize" << "26";
        QTest::newRow("pipe mirrored") << "FlowPipe" << QJsonObject{{"pipeDirection", "镜像布局"}} << QVariant(1) << "mirrorScale" << "-1";
        QTest::newRow("pipe straight") << "FlowPipe" << QJsonObject{{"pipeShape", "直管"}} << QVariant(1) << "elbow" << "0";
        // Only the straight shape removes the elbow, so an empty property still draws one.
        QTest::newRow("pipe shape empty is an elbow") << "FlowPipe" << QJsonObject{{"pipeShape", ""}} << QVariant(1) << "elbow" << "1";
        QTest::newRow("cylinder retracted") << "Cylinder" << ends << QVariant(1) << "stroke" << "0";
        QTest::newRow("cylinder extended") << "Cylinder" << ends << QVariant(2) << "stroke" << "50";
        QTest::newRow("cylinder neither end hides piston") << "Cylinder" << ends << QVariant(0) << "pistonKnown" << "0";
        QTest::newRow("cylinder end shows piston") << "Cylinder" << ends << QVariant(1) << "pistonKnown" << "1";
        // With equal minimum and maximum the level would divide by zero. It has to come out as 0,
        // which leaves the needle at its start.
        QTest::newRow("empty range gives level 0") << "Ammeter" << QJsonObject{{"minimum", 5}, {"maximum", 5}} << QVariant(42) << "angle" << "210";
        QTest::newRow("unknown value level 0") << "Ammeter" << percent << QVariant() << "angle" << "210";
        // The marks depend on the limits and the range, not on the value, so they keep their place
        // while the value is unknown.
        QTest::newRow("limit marks stay while unknown") << "Ammeter"
            << QJsonObject{{"minimum", 0}, {"maximum", 100}, {"showLimits", true}, {"lowLimit", 25}, {"highLimit", 75}}
            << QVariant() << "lowMarkAngle" << "240";
        // Equal limits leave no band between them, so the marks are off even though showLimits is
        // true.
        QTest::newRow("equal limits hide marks") << "Ammeter"
            << QJsonObject{{"minimum", 0}, {"maximum", 100}, {"showLimits", true}, {"lowLimit", 50}, {"highLimit", 50}}
            << QVariant(42) << "limitsOn" << "0";
        QTest::newRow("pwm partial") << "PwmDuty" << percent << QVariant(30) << "partial" << "1";
        QTest::newRow("pwm full is not partial") << "PwmDuty" << percent << QVariant(100) << "partial" << "0";
        // The value equals the low limit exactly, so the comparison has to include the limit
        // itself.
        QTest::newRow("pressure alarm at the low limit") << "PressureGauge"
            << QJsonObject{{"showLimits", true}, {"lowLimit", 0.2}, {"highLimit", 1.2}} << QVariant(0.2) << "lowAlarm" << "1";
        // 5 is binary 101, so bit 2 is set.
        QTest::newRow("byte bits") << "GpioBank" << QJsonObject() << QVariant(5) << "bit2" << "1";
        // The level is 30 / 60 = 0.5, which is too low for segment 7 but just enough for segment 4
        // in the next row.
        QTest::newRow("rssi segments") << "WirelessRssi" << QJsonObject{{"minimum", -100}, {"maximum", -40}} << QVariant(-70) << "seg7" << "0";
        QTest::newRow("rssi segment at its edge") << "WirelessRssi" << QJsonObject{{"minimum", -100}, {"maximum", -40}} << QVariant(-70) << "seg4" << "1";
    }

    void slotValuesFollowTheState()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, props);
        QFETCH(QVariant, value);
        QFETCH(QString, slot);
        QFETCH(QString, expected);
        auto w = templateSymbol(type, props);
        QVERIFY(w);
        w->setValue(value, BindingSpec());
        // The slot definition is read from the symbol's own catalogue entry. A misspelt or removed
        // slot gives a value that is not an array, and the next check then reports the slot by
        // name.
        const QJsonValue definition = w->catalogEntry().value("slots").toObject().value(slot);
        QVERIFY2(definition.isArray(), qPrintable(slot));
        // Compares text, not numbers, so the number format is part of what is tested: the
        // thermometer rows expect 12 significant digits.
        QCOMPARE(industrialSlotText(definition, w->templateVariables()), expected);
    }

    void templateVariablesOfAnUnknownValue()
    {
        auto w = templateSymbol("FlowPipe", {{"pipeShape", "直管"}, {"pipeDirection", "镜像布局"}, {"pipeWidth", 16}});
        w->setValue(QVariant(), BindingSpec());
        const QHash<QString, double> vars = w->templateVariables();
        for (const QString &name : industrialSlotSources()) {
            // The first four of these come from the pipe properties, so they are not zero merely
            // because the value is unknown; they are checked after the loop. phase is passed over
            // without a check of its own.
            if (name == "straight" || name == "mirrored" || name == "thickness" || name == "elbow" || name == "phase")
                continue;
            // The fallback of -1 makes a source that is absent from the map fail, where a default
            // of 0 would hide it.
            QVERIFY2(vars.value(name, -1) == 0, qPrintable(name));
        }
        QCOMPARE(vars.value("straight"), 1.0);
        QCOMPARE(vars.value("elbow"), 0.0);
        QCOMPARE(vars.value("mirrored"), 1.0);
        // Thickness is the pipe width scaled from the range 8 to 26 onto 0 to 1: (16 - 8) / 18.
        QCOMPARE(vars.value("thickness"), 8.0 / 18.0);

        auto thermo = templateSymbol("Thermometer", {{"minimum", -20}, {"maximum", 150}});
        thermo->setValue(46, BindingSpec());
        QCOMPARE(thermo->templateVariables().value("level"), 66.0 / 170.0);
    }

    void fixedPlaceholders_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("props");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("fragment");
        // One count is 360 / 1024 = 0.3515625 degrees, and negative angles wrap into the turn: 360
        // - 0.3515625 = 359.6484375. A full turn gives 0, not 360. With 8 pulses, -3 counts are
        // -135 degrees, shown as 225.
        QTest::newRow("encoder one count back") << "RotaryEncoder" << QJsonObject() << QVariant(-1) << "rotate(359.6484375)";
        QTest::newRow("encoder full turn") << "RotaryEncoder" << QJsonObject() << QVariant(1024) << "rotate(0)";
        QTest::newRow("encoder unknown") << "RotaryEncoder" << QJsonObject() << QVariant() << "rotate(0)";
        QTest::newRow("encoder own pulses") << "RotaryEncoder" << QJsonObject{{"pulsesPerTurn", 8}} << QVariant(-3) << "rotate(225)";
        QTest::newRow("gauge reading size capped") << "PressureGauge" << QJsonObject() << QVariant(0.64) << "font-size=\"28\"";
        // Seven characters give 180 / 7 = 25.714. The four characters of 0.64 would give 45, so
        // the size is held at 28.
        QTest::newRow("gauge seven characters") << "PressureGauge" << QJsonObject() << QVariant(1234.56) << "font-size=\"25.7142857143\"";
        QTest::newRow("gauge unknown") << "PressureGauge" << QJsonObject() << QVariant() << "font-size=\"28\"";
        QTest::newRow("gauge reading text") << "PressureGauge" << QJsonObject() << QVariant(0.64) << ">0.64<";
        // The decimals property is held between 0 and 6: 9 shows six places, and -1 shows none,
        // which rounds 0.64 to 1.
        QTest::newRow("decimals above 6") << "PressureGauge" << QJsonObject{{"decimals", 9}} << QVariant(0.5) << ">0.500000<";
        QTest::newRow("decimals below 0") << "PressureGauge" << QJsonObject{{"decimals", -1}} << QVariant(0.64) << ">1<";
        QTest::newRow("unknown reading") << "FlowMeter" << QJsonObject() << QVariant() << ">—<";
        // Unlike the encoder, the steering angle keeps its sign and is not wrapped into a full
        // turn.
        QTest::newRow("steering degrees") << "SteeringAngle" << QJsonObject() << QVariant(-12.5) << "rotate(-12.5)";
        QTest::newRow("steering unknown") << "SteeringAngle" << QJsonObject() << QVariant() << "rotate(0)";
        QTest::newRow("scale labels") << "Thermometer" << QJsonObject{{"minimum", -20}, {"maximum", 150}} << QVariant(1) << ">-20<";
        QTest::newRow("unit escaped") << "Voltmeter" << QJsonObject{{"unit", "<V&>"}} << QVariant(1) << "&lt;V&amp;&gt;";
        // Filled before the scale labels: a unit naming one must stay text.
        QTest::newRow("unit holding a placeholder") << "DifferentialPressureGauge" << QJsonObject{{"unit", "{{minLabel}}"}}
            << QVariant(1) << ">&#123;&#123;minLabel&#125;&#125;<";
        QTest::newRow("battery low") << "TractionBattery" << QJsonObject{{"chargeColors", true}} << QVariant(15) << "fill=\"#e55252\"";
        QTest::newRow("battery warning") << "TractionBattery" << QJsonObject{{"chargeColors", true}} << QVariant(30) << "fill=\"#e8b643\"";
        QTest::newRow("battery normal") << "TractionBattery" << QJsonObject{{"chargeColors", true}} << QVariant(41) << "fill=\"#3dbd84\"";
        // A three-digit colour is accepted here and written in full as lower-case six digits. Bit
        // profiles treat the same form differently.
        QTest::newRow("battery named colour") << "TractionBattery" << QJsonObject{{"chargeColors", true}, {"chargeLowColor", "#ABC"}} << QVariant(15) << "fill=\"#aabbcc\"";
        // An invalid low colour falls back to the normal green, not to the standard low colour,
        // although a charge of 15 is low.
        QTest::newRow("battery invalid colour") << "TractionBattery" << QJsonObject{{"chargeColors", true}, {"chargeLowColor", attributeBreaker()}} << QVariant(15) << "fill=\"#3dbd84\"";
        // The supply voltage is shown with two decimals whatever precision the map holds, and the
        // mode is given in lower case on purpose.
        QTest::newRow("supply text") << "DcPowerSupply" << QJsonObject() << QVariant(QVariantMap{{"voltage", 11.7}, {"current", 1.0}, {"mode", "cc"}}) << ">11.70<";
        QTest::newRow("supply unknown") << "DcPowerSupply" << QJsonObject() << QVariant() << ">—<";
    }

    void fixedPlaceholders()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, props);
        QFETCH(QVariant, value);
        QFETCH(QString, fragment);
        auto w = templateSymbol(type, props);
        QVERIFY(w);
        w->setValue(value, BindingSpec());
        const QString svg = QString::fromUtf8(w->fillTemplate());
        QVERIFY2(svg.contains(fragment), qPrintable(svg));
    }

    void batteryWithoutValueKeepsGreen()
    {
        auto w = templateSymbol("TractionBattery", {{"chargeColors", true}});
        w->setValue(QVariant(), BindingSpec());
        QVERIFY(w->fillTemplate().contains("#3dbd84"));
        // Looks for the low colour only where a closing quote and a stroke attribute follow it, so
        // the same colour elsewhere in the drawing does not fail the test.
        QVERIFY(!w->fillTemplate().contains("#e55252\" stroke"));
    }

    // Fills one widget under both themes. The colours have to be looked up at each fill; a
    // document or palette kept from the light fill would still hold #f4f7fa in the dark one.
    void colourRolesFollowTheTheme()
    {
        auto w = templateSymbol("Tank");
        displaytest::useTheme(SableQt::Theme::Light);
        QVERIFY(w->fillTemplate().contains("#f4f7fa"));
        displaytest::useTheme(SableQt::Theme::Dark);
        const QByteArray dark = w->fillTemplate();
        QVERIFY(dark.contains("#172332"));
        QVERIFY(!dark.contains("#f4f7fa"));
    }

    void statusWordItems_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("ys");
        QTest::addColumn<QString>("w");
        // Both layouts have four rows, 36 apart. Four columns of 72 and two of 148 each come to
        // 300 with gaps of 4, so fewer columns mean wider items in the same area.
        QTest::newRow("16 bits, 4 columns") << 16 << QStringList{"8", "44", "80", "116"} << "72";
        QTest::newRow("8 bits, 2 columns") << 8 << QStringList{"8", "44", "80", "116"} << "148";
    }

    void statusWordItems()
    {
        QFETCH(int, width);
        QFETCH(QStringList, ys);
        QFETCH(QString, w);
        auto panel = templateSymbol("StatusWordPanel");
        panel->setBitProfiles({{"default", QJsonObject{{"width", width}}}});
        // All lit bits of 0xA5 lie in the low byte, so the same count of four holds for both
        // widths.
        panel->setValue(0xA5, BindingSpec());
        const QString svg = QString::fromUtf8(panel->fillTemplate());
        // Counts over the whole document, so a group added to the fixed artwork with the same
        // opening text would change the result.
        QCOMPARE(svg.count(QStringLiteral("<g transform=\"translate(")), width);
        for (const QString &y : ys)
            QVERIFY2(svg.contains(QStringLiteral(" %1)\"><rect width=\"%2\"").arg(y, w)), qPrintable(y));
        // 0xA5: bits 0, 2, 5 and 7 lit.
        QCOMPARE(svg.count(QStringLiteral("opacity=\"1\"")), 4);
    }

    void statusWordNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("shown");
        QTest::newRow("four CJK characters") << "电机运行" << "11" << "电机运行";
        QTest::newRow("Motor") << "Motor" << "11" << "Motor";
        // A long name is kept whole and drawn smaller, not cut. Short names stay at 11.
        QTest::newRow("long name shrinks") << "WWWWWWWWWW" << "4.4" << "WWWWWWWWWW";
        // The escaped form has 25 characters yet keeps size 11, so the size must follow the name
        // as read, not as written in the document.
        QTest::newRow("placeholder stays text") << "{{x}}" << "11" << "&#123;&#123;x&#125;&#125;";
        QTest::newRow("markup escaped") << "a<b&c" << "11" << "a&lt;b&amp;c";
    }

    void statusWordNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, size);
        QFETCH(QString, shown);
        auto panel = templateSymbol("StatusWordPanel");
        // Only the first bit has an entry although the width is 16, so the profile also covers
        // bits without a definition.
        panel->setBitProfiles(
            {{"default", QJsonObject{{"width", 16}, {"bits", QJsonArray{QJsonObject{{"name", name}}}}}}});
        const QString svg = QString::fromUtf8(panel->fillTemplate());
        QVERIFY2(svg.contains(QStringLiteral("font-size=\"%1\" fill=\"#273549\" stroke=\"none\">%2</text>").arg(size, shown)),
                 qPrintable(svg.left(600)));
    }

    void statusWordColours_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        QTest::newRow("six digits") << "#FF8800" << "#ff8800";
        // Bit profiles hold six-digit colours only; anything else gets the profile default.
        QTest::newRow("three digits") << "#f80" << "#228866";
        QTest::newRow("with alpha") << "#80ff0000" << "#228866";
        QTest::newRow("not a colour") << attributeBreaker() << "#228866";
    }

    void statusWordColours()
    {
        QFETCH(QString, stored);
        QFETCH(QString, written);
        auto panel = templateSymbol("StatusWordPanel");
        QJsonObject bit;
        bit.insert("color", stored);
        QJsonObject profile;
        profile.insert("width", 8);
        profile.insert("bits", QJsonArray{bit});
        QJsonObject profiles;
        profiles.insert("default", profile);
        panel->setBitProfiles(profiles);
        // Lights bit 0, the one bit with a stored colour, so the pattern below finds it with full
        // opacity.
        panel->setValue(1, BindingSpec());
        const QString svg = QString::fromUtf8(panel->fillTemplate());
        QVERIFY2(svg.contains(QStringLiteral("fill=\"%1\" stroke=\"#708297\" opacity=\"1\"").arg(written)),
                 qPrintable(svg.left(800)));
        // Parsing matters most for the attribute breaker: a correct fill could be present while
        // the raw text damages the document elsewhere.
        QVERIFY(xmlProblem(svg.toUtf8()).isEmpty());
    }

    void cellItems_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("w");
        QTest::addColumn<QString>("h");
        QTest::addColumn<QString>("nameSize");
        QTest::addColumn<QString>("valueSize");
        QTest::addColumn<QString>("lastX");
        // Eight cells use 4 columns and 2 rows: 4 * 74 + 3 * 2 = 302 wide and 2 * 70 + 2 = 142
        // high. The last cell starts at 8 + 3 * 76 = 236.
        QTest::newRow("8 cells") << 8 << "74" << "70" << "11" << "16" << "236";
        // Sixteen cells use 6 columns and 3 rows, so the last one is in the fourth column: 8 + 3 *
        // 50.667 = 160. Fonts shrink with the cell width, 0.2 * 48.667 = 9.733 for names and 0.23
        // * 48.667 = 11.193 for values; wider cells are capped at 11 and 16.
        QTest::newRow("16 cells") << 16 << "48.666666666667" << "46" << "9.7333333333333" << "11.193333333333" << "160";
        QTest::newRow("one cell") << 1 << "302" << "142" << "11" << "16" << "8";
    }

    void cellItems()
    {
        QFETCH(int, count);
        QFETCH(QString, w);
        QFETCH(QString, h);
        QFETCH(QString, nameSize);
        QFETCH(QString, valueSize);
        QFETCH(QString, lastX);
        auto bms = templateSymbol("BmsCellMatrix");
        QVariantList cells;
        for (int i = 0; i < count; ++i)
            cells.append(3.6 + i * 0.001);
        bms->setValue(cells, BindingSpec());
        const QString svg = QString::fromUtf8(bms->fillTemplate());
        QCOMPARE(svg.count(QStringLiteral("<rect width=\"%1\" height=\"%2\"").arg(w, h)), count);
        QVERIFY2(svg.contains(QStringLiteral("font-size=\"%1\"").arg(nameSize)), qPrintable(svg.right(500)));
        QVERIFY(svg.contains(QStringLiteral("font-size=\"%1\"").arg(valueSize)));
        QVERIFY(svg.contains(QStringLiteral("translate(%1 ").arg(lastX)));
        // Cell labels count from 1, so the last label equals the number of cells.
        QVERIFY(svg.contains(QStringLiteral(">C%1<").arg(count)));
    }

    void cellOutlines_data()
    {
        QTest::addColumn<QVariantList>("cells");
        QTest::addColumn<QStringList>("outlines");
        const QString muted = "#64748b", liquid = "#29a9d6", warm = "#f49b38";
        // Equal cells are lowest and highest at once. They get the muted outline, so a balanced
        // pack shows no extremes.
        QTest::newRow("all equal") << QVariantList{3.7, 3.7, 3.7} << QStringList{muted, muted, muted};
        // Ties share the mark: both 3.6 cells get the lowest colour, 3.7 the highest, and 3.65
        // stays muted.
        QTest::newRow("two tied lowest") << QVariantList{3.6, 3.7, 3.6, 3.65} << QStringList{liquid, warm, liquid, muted};
    }

    void cellOutlines()
    {
        QFETCH(QVariantList, cells);
        QFETCH(QStringList, outlines);
        auto bms = templateSymbol("BmsCellMatrix");
        bms->setValue(cells, BindingSpec());
        const QString svg = QString::fromUtf8(bms->fillTemplate());
        // The corner radius and fill single out cell rectangles in the light theme. Matches come
        // in document order, which has to be the order of the cells for the comparison to hold.
        static const QRegularExpression stroke(QStringLiteral("rx=\"4\" fill=\"#dbe4ed\" stroke=\"(#[0-9a-f]{6})\""));
        QStringList seen;
        for (auto it = stroke.globalMatch(svg); it.hasNext();)
            seen.append(it.next().captured(1));
        QCOMPARE(seen, outlines);
    }

    void unknownCellsGiveNoItems()
    {
        auto bms = templateSymbol("BmsCellMatrix");
        // One text entry, even one that reads as a number, makes the whole list unknown. The valid
        // 3.7 before it is not drawn either.
        bms->setValue(QVariantList{3.7, "3.6"}, BindingSpec());
        QVERIFY(!bms->fillTemplate().contains(">C1<"));
    }

    void placeholderHelpers()
    {
        // Names match exactly and by case, and all occurrences are replaced. In the third one the
        // extra closing brace is left over as plain text.
        QString text = "a {{x}} {{X}} {{x}}} {{xy}}";
        replacePlaceholder(text, "x", "1");
        QCOMPARE(text, QStringLiteral("a 1 {{X}} 1} {{xy}}"));
        const QString item = expandItemTemplate("{{ink}}/{{outline}}/{{name}}", {{"ink", "#000000"}},
                                                {{"outline", "#111111"}, {"name", "{{ink}}"}});
        // Item variables come after the roles: a value that looks like a role stays as it is.
        QCOMPARE(item, QStringLiteral("#000000/#111111/{{ink}}"));
    }
};

// The test class is declared in a source file, so its moc file has to be included after it, or the
// class would have no meta-object to list its test slots.
QTEST_MAIN(TestSymbolTemplates)
#include "tst_symboltemplates.moc"
