// The numeric display: formatting, colour ranges that keep a reading in its band, enum
// texts, the muted look of waiting or stale data, the badge style, the value font that
// shrinks to fit and the threshold line.
#include "runtime/hmi/widgets/numericdisplaywidget.h"

#include "kit/common/laidouttext.h"
#include "kit/common/stylesheet.h"
#include "kit/components/basic/infobadge.h"
#include "kit/components/basic/label.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/ledtheme.h"
#include "runtime/hmi/widgets/numericcard.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cmath>

#include "kit/kittest.h"
#include "runtime/hmi/displaytestkit.h"

using namespace vtl;
using displaytest::make;
using displaytest::bands;
using displaytest::DS;
using displaytest::kGreen;
using displaytest::kRed;
using displaytest::kYellow;

namespace {

// The colour expected in the light theme for waiting or stale data, and for a reading that is no
// number while colour ranges are set. The dark theme uses another grey, which
// themeChangeRecolours() checks.
const QColor kMutedLight(0x90, 0x90, 0x90);

// An empty table name means no project table. The callers that pass one supply the rows through
// the textList property instead, and unknown and stale values then read differently.
QJsonObject enumDisplay(const QString &table)
{
    return QJsonObject{{"displayFormat", "枚举"}, {"enumTable", table}};
}

// One row per line, as value=text with an optional |colour. Row 0 has no colour, so the tests
// expect the accent there, and 7 is left out on purpose as the unknown value.
const QJsonObject kTables{{"motor", "0=停止\n1=运行|#00aa00"}};

// A display of the size on a page shown around it, with the project's tables.
std::unique_ptr<NumericDisplayWidget> displayOnPage(QWidget &page, const QJsonObject &properties, QSize size)
{
    page.resize(size + QSize(40, 40));
    auto w = make<NumericDisplayWidget>("NumericDisplay", properties, size);
    // The page becomes a second owner beside the returned pointer. Callers must declare the page
    // before the display, so that the display goes first and leaves its parent; the other way
    // round it would be deleted twice. Parenting also has to come before page.show(), since a
    // child added to a visible page stays hidden until shown itself.
    w->setParent(&page);
    w->setValueMaps(kTables);
    page.show();
    return w;
}

// How far the text ink of a widget strays from the colour: antialiased text in colour c on
// a background b lies on the line from b to c, so the worst distance of a strongly inked
// pixel from that line is small for the right colour and large for another one. The
// background is sampled at the top middle, above the centred text.
int inkStray(QWidget &widget, const QColor &colour)
{
    // Worked example for black on white: a grey edge pixel (128, 128, 128) lies on the line, so
    // its stray is 0. A pure red pixel projects to t = 2/3 and is left with the rest (170, -85,
    // -85), a stray of about 208, far above the limit of 30 the callers use.
    const QImage image = kittest::grabOf(widget);
    const QColor background = image.pixelColor(image.width() / 2, 1);
    const double bx = background.red(), by = background.green(), bz = background.blue();
    const double dx = colour.red() - bx, dy = colour.green() - by, dz = colour.blue() - bz;
    const double length2 = dx * dx + dy * dy + dz * dz;
    int inked = 0;
    double worst = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Transparent pixels, such as those outside rounded corners, and pixels close to the
            // background say too little about the text colour to be judged.
            if (c.alpha() < 250 || displaytest::near(c, background, 40))
                continue;
            ++inked;
            const double px = c.red() - bx, py = c.green() - by, pz = c.blue() - bz;
            // Clamping keeps the nearest point between background and colour, so ink stronger than
            // the wanted colour counts as stray too. A colour equal to the background gives length
            // 0, and the check avoids dividing by it.
            const double t = length2 > 0 ? std::clamp((px * dx + py * dy + pz * dz) / length2, 0.0, 1.0) : 0;
            const double ex = px - t * dx, ey = py - t * dy, ez = pz - t * dz;
            worst = std::max(worst, std::sqrt(ex * ex + ey * ey + ez * ez));
        }
    }
    // Without enough ink there is nothing to judge, and a worst distance of 0 would pass for a
    // perfect match. Two colours are at most about 442 apart, so 1000 fails the check and can't be
    // mistaken for a measured value.
    return inked > 3 ? int(worst) : 1000;
}

// Counts the restyles (style sheets set anew or re-polished) of the display and its labels.
class RestyleCounter : public QObject
{
public:
    int count = 0;
    // Only the children that exist now are watched; a widget created later goes uncounted.
    // Construct the counter after the first value has been shown and its events handled, or the
    // initial polish is counted as well.
    explicit RestyleCounter(QWidget *root)
    {
        root->installEventFilter(this);
        for (QWidget *child : root->findChildren<QWidget *>())
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::Polish)
            ++count;
        // The events are only observed. Returning true would swallow them and change the behaviour
        // being measured.
        return false;
    }
};

} // namespace

class TestNumericDisplayWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }
    // Runs before each test function and each data row. Some tests end in the dark theme, and the
    // expected accent and muted colours of the next ones hold for the light theme.
    void init() { displaytest::useTheme(SableQt::Theme::Light); }

    void designerShowsTheValueProperty()
    {
        // No value is set and no runtime attached, so all texts come from the default properties.
        auto w = make<NumericDisplayWidget>("NumericDisplay", {}, QSize(160, 90));
        QVERIFY(w);
        QCOMPARE(w->valueLabel()->text(), QStringLiteral("0.00"));
        QCOMPARE(w->titleLabel()->text(), QStringLiteral("温度"));
        QCOMPARE(w->unitLabel()->text(), QStringLiteral("°C"));
        QCOMPARE(w->valueColor(), themeAccentColor());
        // isHidden() reads the widget's own hidden flag and so works on a display that was never
        // shown, where isVisible() would be false for every label.
        QVERIFY(!w->valueLabel()->isHidden());
        QVERIFY(w->badge()->isHidden());
        // 28 pixels is the full size of the value font; longTextsShrinkThenElideOnTheRight()
        // checks how it goes down from here to 8.
        QCOMPARE(w->valueLabel()->font().pixelSize(), 28);
        QCOMPARE(w->valueLabel()->font().weight(), QFont::Bold);
    }

    // The state column holds the number behind DS: 1 is waiting, 2 current and 3 stale. The bands
    // change at 8 and at 10: green below, yellow between, red above.
    void formatsAndColours_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        // A default QColor is invalid. The test body replaces it by themeAccentColor(), so the
        // accent is looked up in the theme that init() has set and not while the table is built.
        const QColor accent; // stands for the accent colour
        QJsonObject ranges{{"colorRanges", bands()}};
        QJsonObject oneDecimal{{"colorRanges", bands()}, {"decimals", "1"}};
        QTest::newRow("first band") << ranges << QVariant(3.5) << 2 << "3.5" << kGreen;
        // The lower bound is inclusive: exactly 8 is already yellow, not the last green value.
        QTest::newRow("bound belongs to its band") << ranges << QVariant(8) << 2 << "8" << kYellow;
        QTest::newRow("top band") << ranges << QVariant(12.25) << 2 << "12.25" << kRed;
        // One decimal would read 8.0 in yellow: the reading keeps its band.
        QTest::newRow("7.99 stays green") << oneDecimal << QVariant(7.99) << 2 << "7.99" << kGreen;
        // 3.46 and 3.5 are both green, so the set decimals apply. 7.99 in the row above would
        // cross into yellow as 8.0 and keeps its digits for that reason.
        QTest::newRow("rounding inside a band") << oneDecimal << QVariant(3.46) << 2 << "3.5" << kGreen;
        // The state is current here, so the grey comes from the reading itself: with ranges set, a
        // value that is no number belongs to no band.
        QTest::newRow("not a number with ranges") << ranges << QVariant("abc") << 2 << "—" << kMutedLight;
        QTest::newRow("empty value with ranges") << ranges << QVariant() << 0 << "—" << kMutedLight;
        // 9 would be yellow as a current value. The state wins over the band for the colour but
        // leaves the text alone.
        QTest::newRow("stale keeps text, greys") << ranges << QVariant(9) << 3 << "9" << kMutedLight;
        QTest::newRow("waiting keeps text, greys") << QJsonObject() << QVariant(9) << 1 << "9" << kMutedLight;
        // The dash is the same as with ranges, but the colour is not muted: without ranges a
        // current display keeps its accent even for an empty value.
        QTest::newRow("empty value, no ranges") << QJsonObject() << QVariant() << 2 << "—" << accent;
        QTest::newRow("hex") << QJsonObject{{"displayFormat", "十六进制(HEX)"}} << QVariant(255) << 2 << "0xFF"
                             << accent;
        // The band is found from the number 9, not from the text, which is padded to two hex
        // digits.
        QTest::newRow("hex with ranges keeps its text")
            << QJsonObject{{"displayFormat", "十六进制(HEX)"}, {"colorRanges", bands()}} << QVariant(9) << 2 << "0x09"
            << kYellow;
        // Binary is padded to eight digits: 5 is 101 and gets five leading zeros.
        QTest::newRow("binary") << QJsonObject{{"displayFormat", "二进制(BIN)"}} << QVariant(5) << 2 << "0b00000101"
                                << accent;
        // A string where an array is expected counts as no ranges, so 9 shows in the accent and
        // not in yellow.
        QTest::newRow("invalid range table is none") << QJsonObject{{"colorRanges", "oops"}} << QVariant(9) << 2
                                                     << "9" << accent;
    }
    void formatsAndColours()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QVariant, value);
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        auto w = make<NumericDisplayWidget>("NumericDisplay", properties, QSize(160, 90));
        w->setDataState(DS(state));
        w->setValue(value, displaytest::binding());
        QCOMPARE(w->valueLabel()->text(), text);
        QCOMPARE(w->valueColor(), colour.isValid() ? colour : themeAccentColor());
    }

    void enumTexts_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("row with colour") << enumDisplay("motor") << QVariant(1) << 2 << "运行" << QColor("#00aa00");
        // The value arrives as the string "0" and still finds row 0. That row has no colour, so
        // the accent stays.
        QTest::newRow("row without colour") << enumDisplay("motor") << QVariant("0") << 2 << "停止" << QColor();
        // A value missing from a project table shows a general text with the raw value in brackets
        // and a default red.
        QTest::newRow("unknown with project table") << enumDisplay("motor") << QVariant(7) << 2 << "未知状态（7）"
                                                    << QColor("#d13438");
        // With its own text list instead of a project table, an unknown value shows as the bare
        // number; the default red is the same.
        QJsonObject ownText = enumDisplay(QString());
        ownText["textList"] = QStringLiteral("0=停止");
        QTest::newRow("unknown with own text list") << ownText << QVariant(7) << 2 << "7" << QColor("#d13438");
        QJsonObject unknownText = enumDisplay("motor");
        unknownText["unknownText"] = QStringLiteral("其他");
        unknownText["unknownColor"] = QStringLiteral("#123456");
        QTest::newRow("unknown text and colour") << unknownText << QVariant(7) << 2 << "其他" << QColor("#123456");
        QJsonObject badColour = enumDisplay("motor");
        badColour["unknownColor"] = QStringLiteral("not a colour");
        // An unreadable colour falls back to the accent, not to the default red that applies when
        // unknownColor isn't set at all.
        QTest::newRow("bad unknown colour keeps accent") << badColour << QVariant(7) << 2 << "未知状态（7）" << QColor();
        // With a project table the state replaces the text: value 1 would read 运行. The own text
        // list in the last row keeps its text when stale and only turns grey.
        QTest::newRow("stale with table") << enumDisplay("motor") << QVariant(1) << 3 << "数据已过期" << kMutedLight;
        QTest::newRow("waiting with table") << enumDisplay("motor") << QVariant(1) << 1 << "待采集" << kMutedLight;
        QTest::newRow("stale without table") << ownText << QVariant(0) << 3 << "停止" << kMutedLight;
    }
    void enumTexts()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QVariant, value);
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        auto w = make<NumericDisplayWidget>("NumericDisplay", properties, QSize(160, 90));
        w->setValueMaps(kTables);
        w->setDataState(DS(state));
        w->setValue(value, displaytest::binding());
        QCOMPARE(w->valueLabel()->text(), text);
        QCOMPARE(w->valueColor(), colour.isValid() ? colour : themeAccentColor());
        // Holds for every row: an enum text has no unit, although the unit property still has its
        // default.
        QVERIFY(w->unitLabel()->isHidden());
    }

    void badgeStyleShowsOnlyWhatIsSet_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("unit");
        QTest::newRow("badge only") << "" << "";
        QTest::newRow("title and unit") << "泵" << "rpm";
    }
    void badgeStyleShowsOnlyWhatIsSet()
    {
        QFETCH(QString, title);
        QFETCH(QString, unit);
        // An empty title or unit is set explicitly here. Leaving the property out would bring back
        // the default title and unit, which show.
        auto w = make<NumericDisplayWidget>(
            "NumericDisplay",
            {{"displayStyle", "状态徽标"}, {"title", title}, {"unit", unit}, {"colorRanges", bands()}},
            QSize(200, 40));
        // 12 lies in the red band, which the tint checks below rely on.
        w->setValue(12, displaytest::binding());
        QVERIFY(w->valueLabel()->isHidden());
        QVERIFY(!w->badge()->isHidden());
        QCOMPARE(w->titleLabel()->isHidden(), title.isEmpty());
        QCOMPARE(w->unitLabel()->isHidden(), unit.isEmpty());
        // The ranges have finite bounds, so the card style would show the threshold line at a
        // sufficient size; the badge style leaves it out.
        QVERIFY(w->thresholdsLabel()->isHidden());
        QCOMPARE(w->badge()->text(), QStringLiteral("12"));
        // Both backgrounds are set at once whatever the theme: 12 % of the value colour over white
        // for light, 20 % over a dark grey for dark.
        QCOMPARE(w->badge()->lightBackgroundColor(), blendColor(kRed, Qt::white, 0.12));
        QCOMPARE(w->badge()->darkBackgroundColor(), blendColor(kRed, QColor(43, 43, 43), 0.2));
    }

    // The badge's text takes the value colour; without ranges the dark theme lightens it for
    // contrast, with ranges the band's colour stays as it is.
    void badgeTextColourPerTheme_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("darkColour");
        QJsonObject enumBadge = enumDisplay("motor");
        enumBadge["displayStyle"] = QStringLiteral("状态徽标");
        enumBadge["value"] = QStringLiteral("1");
        const QColor row("#00aa00");
        QTest::newRow("ranges") << QJsonObject{{"displayStyle", "状态徽标"}, {"colorRanges", bands()}, {"value", "12"}}
                                << QVariant(12) << "12" << kRed << kRed;
        // lighter(160) multiplies the HSV value by 1.6. For #00aa00 that makes 170 into 272; the
        // 17 above 255 is taken off the saturation, which gives a paler green of about (17, 255,
        // 17).
        QTest::newRow("enum row") << enumBadge << QVariant(1) << "运行" << row << row.lighter(160);
    }
    void badgeTextColourPerTheme()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(QColor, darkColour);
        QWidget page;
        auto w = displayOnPage(page, properties, QSize(200, 40));
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        w->setDataState(DS::Current);
        w->setValue(value, displaytest::binding());
        QCOMPARE(w->badge()->text(), text);
        QCOMPARE(w->badge()->lightBackgroundColor(), blendColor(colour, Qt::white, 0.12));
        QCOMPARE(w->badge()->darkBackgroundColor(), blendColor(colour, QColor(43, 43, 43), 0.2));
        QVERIFY(inkStray(*w->badge(), colour) < 30);
        // No value is set after the switch: the badge has to recolour its text from the theme
        // change alone.
        displaytest::useTheme(SableQt::Theme::Dark);
        QVERIFY(inkStray(*w->badge(), darkColour) < 30);
    }

    // The third argument is the weight of the first colour; the second gets the rest. Swapping the
    // colours would turn a light tint into an almost full one.
    void blendColorRoundsEachChannel_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("t");
        QTest::addColumn<QColor>("expected");
        // 255 × 0.88 + 200 × 0.12 = 248.4; 224.4; 236.4.
        QTest::newRow("light tint") << QColor(200, 0, 100) << QColor(Qt::white) << 0.12 << QColor(248, 224, 236);
        // Halves round away from zero: 0.5 × 1 + 0.5 × 2 = 1.5 → 2.
        QTest::newRow("half") << QColor(2, 2, 2) << QColor(1, 1, 1) << 0.5 << QColor(2, 2, 2);
        // Two equal half-transparent colours still give an opaque result, so only red, green and
        // blue are blended.
        QTest::newRow("alpha dropped") << QColor(10, 20, 30, 40) << QColor(10, 20, 30, 40) << 0.3
                                       << QColor(10, 20, 30, 255);
    }
    void blendColorRoundsEachChannel()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, t);
        QFETCH(QColor, expected);
        QCOMPARE(blendColor(a, b, t), expected);
    }

    // A value that does not fit shrinks down to 8 pixels, with or without colour ranges; what
    // still does not fit is cut on the right with an ellipsis and shows whole as tool tip,
    // never cut at both ends.
    void longTextsShrinkThenElideOnTheRight_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("full");
        QTest::addColumn<bool>("elided");
        const QString digits = QStringLiteral("1234567890123456789012345678901234567890");
        const QJsonObject ranges{{"colorRanges", bands()}};
        QJsonObject english = enumDisplay("motor");
        english["unknownText"] = QStringLiteral("Unknown state (7)");
        // A width of 60 leaves 44 pixels for the text. Its six full-width characters need about 48
        // even at 8 pixels, so it must be cut. At 120 the 104 pixels left are enough for a font
        // below 28.
        QTest::newRow("unknown state, narrow") << enumDisplay("motor") << QVariant(7) << 60 << "未知状态（7）" << true;
        QTest::newRow("unknown state shrinks to fit") << enumDisplay("motor") << QVariant(7) << 120 << "未知状态（7）"
                                                      << false;
        QTest::newRow("English state, narrow") << english << QVariant(7) << 70 << "Unknown state (7)" << true;
        QTest::newRow("40 digits with ranges") << ranges << QVariant(digits) << 120 << digits << true;
        QTest::newRow("40 digits without ranges") << QJsonObject() << QVariant(digits) << 120 << digits << true;
        QTest::newRow("12 digits fit smaller") << ranges << QVariant("123456789012") << 120 << "123456789012"
                                               << false;
        // The control row: a text that already fits must not shrink, which the body checks with an
        // exact 28.
        QTest::newRow("short text keeps its size") << QJsonObject() << QVariant(42) << 120 << "42" << false;
    }
    void longTextsShrinkThenElideOnTheRight()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QVariant, value);
        QFETCH(int, width);
        QFETCH(QString, full);
        QFETCH(bool, elided);
        auto w = make<NumericDisplayWidget>("NumericDisplay", properties, QSize(width, 90));
        w->setValueMaps(kTables);
        w->setDataState(DS::Current);
        w->setValue(value, displaytest::binding());
        const QLabel *label = w->valueLabel();
        // 16 pixels of the width go to the display's side margins. thresholdLine() builds its
        // widths on the same number, so a change of the margin touches both tests.
        const int available = width - 16;
        const int size = label->font().pixelSize();
        const QString shown = label->text();
        // Measured in the label's font after the value was set, so it checks the shrunk font and
        // the possibly cut text together.
        QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(shown) <= available, qPrintable(shown));
        if (!elided) {
            QCOMPARE(shown, full);
            QVERIFY(label->toolTip().isEmpty());
            QVERIFY2(size >= 8 && size <= 28, qPrintable(QString::number(size)));
            if (full == QLatin1String("42"))
                QCOMPARE(size, 28);
            return;
        }
        // Cutting is the last resort and may only happen once the font has reached its smallest
        // size.
        QCOMPARE(size, 8);
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() > 1, qPrintable(shown));
        // Without the ellipsis the rest must be the start of the full text, as 1234567… is for the
        // long digits. A text cut at the left or at both ends fails here.
        QVERIFY2(full.startsWith(shown.chopped(1)), qPrintable(shown));
        QCOMPARE(label->toolTip(), full);
        // Once it fits again the whole text is back, without a tool tip.
        w->setValue(1, displaytest::binding());
        QVERIFY(!label->text().endsWith(QChar(0x2026)));
        QVERIFY(label->toolTip().isEmpty());
    }

    // The text colour changes with the band, the enum row and the data state, but a value
    // never restyles a widget: the colour is painted, no style sheet is parsed for it.
    void valuesNeverRestyle_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QList<int>>("states");
        const QJsonObject ranges{{"colorRanges", bands()}};
        QJsonObject badge = ranges;
        badge["displayStyle"] = QStringLiteral("状态徽标");
        QJsonObject enumBadge = enumDisplay("motor");
        enumBadge["displayStyle"] = QStringLiteral("状态徽标");
        const QList<int> current{2, 2, 2, 2};
        // All four values are below 8, so this row alone never changes colour; the body leaves it
        // out of the check for several colours.
        QTest::newRow("same band") << ranges << QVariantList{3.5, 4.5, 5.5, 6.5} << current;
        QTest::newRow("band changes") << ranges << QVariantList{3.5, 9, 12, 3.5} << current;
        QTest::newRow("enum rows") << enumDisplay("motor") << QVariantList{0, 1, 7, 1} << current;
        // Value 9 goes from yellow to the muted grey while stale and waiting, then 12 comes in
        // red: the state alone must not restyle either.
        QTest::newRow("data state changes") << ranges << QVariantList{9, 9, 9, 12} << QList<int>{2, 3, 1, 2};
        QTest::newRow("badge, band changes") << badge << QVariantList{3.5, 9, 12, 3.5} << current;
        QTest::newRow("badge, enum rows") << enumBadge << QVariantList{0, 1, 7, 1} << current;
    }
    void valuesNeverRestyle()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QVariantList, values);
        QFETCH(QList<int>, states);
        QWidget page;
        auto w = displayOnPage(page, properties, QSize(200, 100));
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        w->setDataState(DS::Current);
        // The first value and its posted events come before the counter, so that setting up the
        // display isn't counted as a restyle.
        w->setValue(1, displaytest::binding());
        QCoreApplication::processEvents();
        RestyleCounter restyles(w.get());
        QSet<QRgb> colours;
        for (int i = 0; i < values.size(); ++i) {
            w->setDataState(DS(states.at(i)));
            w->setValue(values.at(i), displaytest::binding());
            QCoreApplication::processEvents();
            colours.insert(w->valueColor().rgb());
        }
        QCOMPARE(restyles.count, 0);
        // Guards against an empty success: no restyles would prove nothing if the colour had never
        // changed.
        if (QTest::currentDataTag() != QLatin1String("same band"))
            QVERIFY(colours.size() > 1);
        // The colour reaches the pixels.
        const bool badgeStyle = properties.value("displayStyle").toString() == QStringLiteral("状态徽标");
        // The badge style hides the value label, so the ink has to be looked for in the widget
        // that shows the value. The casts give both branches one type.
        QWidget *text = badgeStyle ? static_cast<QWidget *>(w->badge()) : static_cast<QWidget *>(w->valueLabel());
        QVERIFY(inkStray(*text, w->valueColor()) < 30);
    }

    // A page changes thousands of displays at once: a new value of one line in the label's font
    // lays out no display again; one that takes more lines, or a smaller font to fit, does.
    void aValueOfOneLineLaysNoDisplayOut_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("laidOut");
        QTest::newRow("numbers") << QJsonObject() << QVariantList{13.5, 8, 100.25, 7} << false;
        // The values move through all three bands: a new colour needs a repaint but no new layout.
        QTest::newRow("bands") << QJsonObject{{"colorRanges", bands()}} << QVariantList{3.5, 9, 12, 3.5} << false;
        QTest::newRow("a text of two lines") << QJsonObject() << QVariantList{QStringLiteral("up\ndown")} << true;
        // The display is 200 pixels wide and leaves 184 for the value, too little for this number
        // at 28 pixels. The smaller font changes the height of the label, which does need a
        // layout.
        QTest::newRow("a value shrunk to fit") << QJsonObject() << QVariantList{123456789012.0} << true;
    }
    void aValueOfOneLineLaysNoDisplayOut()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QVariantList, values);
        QFETCH(bool, laidOut);
        QWidget page;
        auto w = displayOnPage(page, properties, QSize(200, 120));
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        w->setDataState(DS::Current);
        // What a change posts may post more: each is let run to its end.
        const auto settle = [] {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        };
        // Brings the label to one line at full size before the counter starts, so the counted
        // events belong to the new values only.
        w->setValue(12.25, displaytest::binding());
        settle();
        const int lineHeight = w->valueLabel()->height();
        // Parent layouts are told of a changed size hint by a posted LayoutRequest, which is why
        // each value is settled before the next one and before the count is read.
        displaytest::EventCounter layouts(w.get(), {QEvent::LayoutRequest});
        for (const QVariant &value : std::as_const(values)) {
            w->setValue(value, displaytest::binding());
            settle();
        }
        // None of the values may be cut here, not even the shrunk one.
        QCOMPARE(w->valueLabel()->text(), w->valueText());
        // What the layout gave the label is what its text asks for.
        QCOMPARE(w->valueLabel()->height(), w->valueLabel()->sizeHint().height());
        if (!laidOut) {
            QCOMPARE(layouts.count, 0);
            QCOMPARE(w->valueLabel()->height(), lineHeight);
        } else {
            QVERIFY(layouts.count > 0);
            // The height can go either way: two lines make the label taller, a shrunk font makes
            // it lower.
            QVERIFY(w->valueLabel()->height() != lineHeight);
        }
    }

    // A display beside a change is repainted with it: its value text is laid out again only
    // when it changes, in the card and in the badge alike.
    void aRepaintBesideLaysOutNoText_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("card") << QStringLiteral("数值");
        QTest::newRow("badge") << QStringLiteral("状态徽标");
    }
    void aRepaintBesideLaysOutNoText()
    {
        QFETCH(QString, style);
        auto w = make<NumericDisplayWidget>("NumericDisplay", QJsonObject{{"displayStyle", style}}, QSize(200, 100));
        w->setDataState(DS::Current);
        w->setValue(12.5, displaytest::binding());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The first paint may still lay the text out. It is done before the count is read, so that
        // the three repaints below start from a text already laid out.
        w->repaint();
        QCoreApplication::processEvents();
        // The counter belongs to the class and not to this display, so only the difference to this
        // reading says anything.
        const int before = SableQt::LaidOutText::layoutsForTests();
        for (int i = 0; i < 3; ++i)
            w->repaint();
        QCOMPARE(SableQt::LaidOutText::layoutsForTests() - before, 0);
        w->setValue(13.5, displaytest::binding());
        w->repaint();
        // Exactly one: the changed value text. More would mean that unchanged texts are laid out
        // along with it.
        QCOMPARE(SableQt::LaidOutText::layoutsForTests() - before, 1);
    }

    void thresholdLine()
    {
        QWidget page;
        page.resize(500, 200);
        auto w = make<NumericDisplayWidget>("NumericDisplay", {{"colorRanges", bands()}}, QSize(400, 160));
        w->setParent(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // One entry for each finite lower bound, with the default unit. The lowest band has none
        // and is not listed.
        const QString full = QStringLiteral("阈值 ≥8°C · ≥10°C");
        // Tool tip and accessible texts hold the whole line at any size, while the visible text is
        // shortened below.
        QCOMPARE(w->toolTip(), full);
        QCOMPARE(w->accessibleDescription(), full);
        QCOMPARE(w->thresholdsLabel()->accessibleName(), full);
        QVERIFY(!w->thresholdsLabel()->isHidden());
        QCOMPARE(w->thresholdsLabel()->text(), full);

        const QFontMetrics metrics(w->thresholdsLabel()->font());
        const QString first = QStringLiteral("阈值 ≥8°C …");
        // Wide enough, by one pixel, for the first bound and the ellipsis. The second bound is
        // dropped whole, since a number cut in the middle could be read as another threshold. A
        // visible widget handles resize() at once, so no events need to run before the check.
        w->resize(16 + metrics.horizontalAdvance(first) + 1, 160);
        QCOMPARE(w->thresholdsLabel()->text(), first);
        const QString bare = QStringLiteral("阈值 …");
        w->resize(16 + metrics.horizontalAdvance(bare) + 1, 160);
        QCOMPARE(w->thresholdsLabel()->text(), bare);
        QVERIFY(!w->thresholdsLabel()->isHidden());
        // One pixel too few even for the caption and the ellipsis: the label is hidden rather than
        // cut further.
        w->resize(16 + metrics.horizontalAdvance(bare) - 1, 160);
        QVERIFY(w->thresholdsLabel()->isHidden());
        // Too low for title, value, unit and the line.
        w->resize(400, 40);
        QVERIFY(w->thresholdsLabel()->isHidden());
        // Badge style never shows it.
        auto badge = make<NumericDisplayWidget>("NumericDisplay", {{"colorRanges", bands()}, {"displayStyle", "状态徽标"}},
                                                QSize(400, 160));
        QVERIFY(badge->thresholdsLabel()->isHidden());
        // No finite bound, no line and no tool tip.
        auto none = make<NumericDisplayWidget>("NumericDisplay", {}, QSize(400, 160));
        QVERIFY(none->thresholdsLabel()->isHidden());
        QVERIFY(none->toolTip().isEmpty());
    }

    void runTimeValueSurvivesPropertyChanges()
    {
        // Declared before the display and so destroyed after it; the display is still attached
        // while it takes new properties.
        RuntimeContext context;
        auto w = make<NumericDisplayWidget>("NumericDisplay", {}, QSize(160, 90));
        w->attachRuntime(&context);
        w->setDataState(DS::Current);
        w->setValue(42, displaytest::binding());
        // The new title must arrive, but the value property is only the design-time reading and
        // must not replace the 42 from the run time.
        w->setProperties(QJsonObject{{"title", "压力"}, {"value", "1.00"}});
        QCOMPARE(w->titleLabel()->text(), QStringLiteral("压力"));
        QCOMPARE(w->valueLabel()->text(), QStringLiteral("42"));
        // Once detached there is no run-time value to protect, and the value property shows again.
        w->detachRuntime();
        w->setProperties(QJsonObject{{"value", "1.00"}});
        QCOMPARE(w->valueLabel()->text(), QStringLiteral("1.00"));
    }

    void deviceTextStaysPlain()
    {
        // Markup in the title and in the device value must appear as typed; as rich text the label
        // would show a bold x and drop the tags.
        auto w = make<NumericDisplayWidget>("NumericDisplay", {{"title", "<i>t</i>"}}, QSize(160, 90));
        w->setValue(QStringLiteral("<b>x</b>"), displaytest::binding());
        QCOMPARE(w->valueLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(w->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(w->badge()->textFormat(), Qt::PlainText);
        // The threshold tool tip shows the project's unit as written.
        auto ranged = make<NumericDisplayWidget>("NumericDisplay", {{"colorRanges", bands()}, {"unit", "<i>m</i>"}},
                                                 QSize(160, 90));
        // Read as HTML, the tool tip must give the tags back as text, so the unit has to be
        // escaped in it. Unescaped, the tags would vanish and the text would read ≥8m.
        QCOMPARE(QTextDocumentFragment::fromHtml(ranged->toolTip()).toPlainText(),
                 QStringLiteral("阈值 ≥8<i>m</i> · ≥10<i>m</i>"));
    }

    void themeChangeRecolours()
    {
        auto w = make<NumericDisplayWidget>("NumericDisplay", {}, QSize(160, 90));
        // No value is needed: the waiting state alone mutes the colour. After the switch neither
        // state nor value is set again, so the new grey comes from the theme change.
        w->setDataState(DS::Waiting);
        QCOMPARE(w->valueColor(), kMutedLight);
        displaytest::useTheme(SableQt::Theme::Dark);
        QCOMPARE(w->valueColor(), QColor(0x8a, 0x8a, 0x8a));
    }

    // The card: filled by default, only an outline, or nothing.
    void cardStyles_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("outlined");
        QTest::newRow("standard") << "标准" << true << true;
        QTest::newRow("outlined") << "描边" << false << true;
        QTest::newRow("transparent") << "透明" << false << false;
    }
    void cardStyles()
    {
        QFETCH(QString, style);
        QFETCH(bool, filled);
        QFETCH(bool, outlined);
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        // A mid grey unlike the card's light fill: where the card paints nothing, exactly this
        // colour shows through and can be compared.
        palette.setColor(QPalette::Window, QColor(100, 100, 100));
        page.setPalette(palette);
        page.resize(200, 120);
        // The empty title keeps its text out of the picture, so the sampled pixels show card or
        // page.
        auto w = make<NumericDisplayWidget>("NumericDisplay", {{"cardStyle", style}, {"title", ""}}, QSize(160, 90));
        w->setParent(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage image = kittest::grabOf(page);
        // One pixel near the lower left inside the 160 × 90 card and one on its topmost row, at
        // the middle and away from the corners, where the outline runs.
        const QColor inside = image.pixelColor(20, 80);
        const QColor edge = image.pixelColor(80, 0);
        // The page has red 100 and the light card's fill is above 200, so the outlined and the
        // transparent card both stay below the limit.
        QCOMPARE(inside.red() > 200, filled);
        QCOMPARE(edge != QColor(100, 100, 100), outlined);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included after it, or the test does not link.
QTEST_MAIN(TestNumericDisplayWidget)
#include "tst_numericdisplaywidget.moc"
