// The progress bar and ring: values clamped into the range, colour bands and their tick
// marks, the grey of waiting, stale or non-numeric data, and the ring's size.
#include "runtime/hmi/widgets/progressbarwidget.h"
#include "runtime/hmi/widgets/progressringwidget.h"

#include "kit/components/basic/label.h"
#include "kit/components/basic/progress.h"
#include "runtime/hmi/widgets/ledtheme.h"

#include <QJsonArray>
#include <QTest>

#include "kit/kittest.h"
#include "runtime/hmi/displaytestkit.h"

using namespace vtl;
using displaytest::make;
using displaytest::DS;
using displaytest::kGreen;
using displaytest::kRed;
using displaytest::kYellow;

namespace {

// The bar colour expected for muted data under the light theme, which init() sets.
const QColor kGreyLight(128, 128, 128);

// Three bands for a range of 0 to 100: 12.5 comes out green, 70.4 yellow and 85 red. The bounds 60
// and 80 are also where the tick marks are expected.
QJsonArray percentBands()
{
    return QJsonArray{QJsonObject{{"min", ""}, {"color", kGreen.name()}},
                      QJsonObject{{"min", 60}, {"color", kYellow.name()}},
                      QJsonObject{{"min", 80}, {"color", kRed.name()}}};
}

} // namespace

// Readings go in through setValue() with a binding, as live data would, and results are read from
// the inner bar() or ring() that does the drawing.
class TestProgressWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }
    // Runs before each data row as well as each test, so no row depends on the theme left by the
    // one before.
    void init() { displaytest::useTheme(SableQt::Theme::Light); }

    // The state column is cast to DS: 1 is the waiting row, 3 the stale one, and 2 lets the band
    // colours through. Position is the bar's whole number and smooth the exact reading, so 70.4
    // gives 70 and 70.4, while 250 is cut to 100 in both.
    void barWithBands_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("smooth");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("70.4 in the 60 band") << QVariantList{70.4} << 2 << 70 << 70.4 << kYellow;
        QTest::newRow("half rounds away from zero") << QVariantList{12.5} << 2 << 13 << 12.5 << kGreen;
        QTest::newRow("text number") << QVariantList{"85"} << 2 << 85 << 85.0 << kRed;
        QTest::newRow("above maximum clamps") << QVariantList{250} << 2 << 100 << 100.0 << kRed;
        QTest::newRow("below zero clamps") << QVariantList{-3} << 2 << 0 << 0.0 << kGreen;
        // Not a number: grey, and the bar stays where it was.
        QTest::newRow("abc greys, keeps position") << QVariantList{70.4, "abc"} << 2 << 70 << 70.4 << kGreyLight;
        QTest::newRow("good value after abc") << QVariantList{"abc", 90} << 2 << 90 << 90.0 << kRed;
        QTest::newRow("waiting greys") << QVariantList{70.4} << 1 << 70 << 70.4 << kGreyLight;
        QTest::newRow("stale greys") << QVariantList{70.4} << 3 << 70 << 70.4 << kGreyLight;
    }
    void barWithBands()
    {
        QFETCH(QVariantList, values);
        QFETCH(int, state);
        QFETCH(int, position);
        QFETCH(double, smooth);
        QFETCH(QColor, colour);
        auto w = make<ProgressBarWidget>("ProgressBar", {{"colorRanges", percentBands()}, {"value", 0}});
        QVERIFY(w);
        // Set before the readings: in states 1 and 3 a good value still moves the bar to 70 but
        // does not lift the grey.
        w->setDataState(DS(state));
        for (const QVariant &v : values)
            w->setValue(v, displaytest::binding());
        QCOMPARE(w->bar()->value(), position);
        QCOMPARE(w->bar()->val(), smooth);
        QCOMPARE(w->bar()->barColor(), colour);
    }

    // A polled value comes again with every reply, changed or not.
    void barRepaintsOnlyForANewReading_data()
    {
        QTest::addColumn<bool>("bands");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<bool>("repaints");
        QTest::newRow("bands, same reading") << true << QVariant(70.4) << QVariant(70.4) << false;
        // The text "70.4" must count as the same reading as the number, so the comparison has to
        // come after parsing.
        QTest::newRow("bands, same reading as text") << true << QVariant(70.4) << QVariant("70.4") << false;
        // Both readings lie in the yellow band, so the repaint comes from the value and not from a
        // change of colour.
        QTest::newRow("bands, new reading") << true << QVariant(70.4) << QVariant(70.6) << true;
        QTest::newRow("bands, into another band") << true << QVariant(70.4) << QVariant(85) << true;
        QTest::newRow("bands, good to bad") << true << QVariant(70.4) << QVariant("abc") << true;
        // Both texts leave the bar grey and in place, so nothing on screen differs and no paint is
        // due.
        QTest::newRow("bands, still bad") << true << QVariant("abc") << QVariant("xyz") << false;
        QTest::newRow("no bands, same reading") << false << QVariant(30) << QVariant(30) << false;
        QTest::newRow("no bands, new reading") << false << QVariant(30) << QVariant(31) << true;
    }
    void barRepaintsOnlyForANewReading()
    {
        QFETCH(bool, bands);
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        QFETCH(bool, repaints);
        QJsonObject properties{{"value", 0}};
        if (bands)
            properties.insert("colorRanges", percentBands());
        auto w = make<ProgressBarWidget>("ProgressBar", properties, QSize(200, 24));
        w->setDataState(DS::Current);
        w->show();
        // A window not yet exposed gets no paint events, and the count would stay at zero for
        // every row.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->setValue(first, displaytest::binding());
        // Paints caused by the first reading are delivered here, before the counter is installed,
        // so that only the second reading is counted.
        QCoreApplication::processEvents();
        displaytest::PaintCounter counter;
        w->installEventFilter(&counter);
        // The filter goes on the widget and on its inner bar, since a paint event reaches only the
        // widget it is meant for.
        w->bar()->installEventFilter(&counter);
        w->setValue(second, displaytest::binding());
        // An update() only posts a paint event; without this call the count would be zero even for
        // a new reading.
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints > 0, repaints);
    }

    // Without bands the bar takes whole numbers: the number 12.5 is cut to 12, where a bar with
    // bands rounds it to 13. Text must itself be a whole number, spaces around it allowed, so " 30
    // " gives 30 while "12.5" and "abc" leave the starting 50.
    void barWithoutBands_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("position");
        QTest::newRow("150 shows full") << QVariant(150) << 100;
        QTest::newRow("12.5 truncates") << QVariant(12.5) << 12;
        QTest::newRow("12.5 as text is ignored") << QVariant("12.5") << 50;
        QTest::newRow("whole text") << QVariant(" 30 ") << 30;
        QTest::newRow("negative clamps") << QVariant(-7) << 0;
        QTest::newRow("abc is ignored") << QVariant("abc") << 50;
    }
    void barWithoutBands()
    {
        QFETCH(QVariant, value);
        QFETCH(int, position);
        auto w = make<ProgressBarWidget>("ProgressBar");
        QCOMPARE(w->bar()->value(), 50);
        // A state that greys a bar with bands must change neither the value taken nor the colour
        // here.
        w->setDataState(DS::NotCurrent);
        w->setValue(value, displaytest::binding());
        QCOMPARE(w->bar()->value(), position);
        // No bands: always the accent colour, never muted.
        QCOMPARE(w->bar()->barColor(), themeAccentColor());
    }

    // A maximum below 1 is raised to 1, so the range from 0 is never empty or reversed: 0 and -5
    // both give 1, and 250 is kept.
    void rangeTop_data()
    {
        QTest::addColumn<QJsonValue>("maximum");
        QTest::addColumn<int>("top");
        QTest::newRow("0") << QJsonValue(0) << 1;
        QTest::newRow("1") << QJsonValue(1) << 1;
        QTest::newRow("negative") << QJsonValue(-5) << 1;
        QTest::newRow("250") << QJsonValue(250) << 250;
    }
    void rangeTop()
    {
        QFETCH(QJsonValue, maximum);
        QFETCH(int, top);
        auto bar = make<ProgressBarWidget>("ProgressBar", {{"maximum", maximum}});
        QCOMPARE(bar->bar()->minimum(), 0);
        QCOMPARE(bar->bar()->maximum(), top);
        // A designer value past the top shows full.
        QCOMPARE(bar->bar()->value(), std::min(50, top));
        // 500 lies above each top in the table, so the ring must show full: 1 for a maximum of -5,
        // 250 for 250.
        auto ring = make<ProgressRingWidget>("ProgressRingDisplay", {{"maximum", maximum}, {"value", 500}});
        QCOMPARE(ring->ring()->minimum(), 0);
        QCOMPARE(ring->ring()->maximum(), top);
        QCOMPARE(ring->ring()->value(), top);
    }

    void ticksAtTheBandBounds()
    {
        QWidget page;
        page.resize(300, 40);
        auto w = make<ProgressBarWidget>("ProgressBar", {{"colorRanges", percentBands()}}, QSize(250, 20));
        // The page is declared before w, so w is destroyed first and leaves the page's list of
        // children. In the other order the page would delete a child that w still owns.
        w->setParent(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QRect bar = w->bar()->geometry();
        QCOMPARE(bar.width(), 250);
        // 249 × 0.6 = 149.4 and 249 × 0.8 = 199.2.
        QCOMPARE(w->tickPositions(), (QList<int>{bar.left() + 149, bar.left() + 199}));
        const QImage image = kittest::grabOf(*w);
        // Four pixels above the bar's middle line. The two bounds are sampled at this height, and
        // so is the control point 100 pixels in, about 40 %, where no band begins and no tick may
        // show.
        const int y = bar.top() + bar.height() / 2 - 4;
        const QColor mid = w->palette().color(QPalette::Mid);
        QVERIFY2(displaytest::near(image.pixelColor(bar.left() + 149, y), mid, 20),
                 qPrintable(image.pixelColor(bar.left() + 149, y).name()));
        QVERIFY(displaytest::near(image.pixelColor(bar.left() + 199, y), mid, 20));
        QVERIFY(!displaytest::near(image.pixelColor(bar.left() + 100, y), mid, 20));
        // Bounds at 0 or at the top get no tick.
        w->setProperties(QJsonObject{{"colorRanges", QJsonArray{QJsonObject{{"min", 0}, {"color", "#000000"}},
                                                                 QJsonObject{{"min", 100}, {"color", "#ffffff"}}}}});
        // The positions are read right after setProperties() on the same widget, so the two
        // earlier ticks must be gone without a new reading.
        QVERIFY(w->tickPositions().isEmpty());
    }

    void greyBarIsPainted()
    {
        QWidget page;
        page.resize(300, 40);
        auto w = make<ProgressBarWidget>("ProgressBar", {{"colorRanges", percentBands()}}, QSize(250, 20));
        w->setParent(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        w->setValue(90, displaytest::binding());
        const QRect bar = w->bar()->geometry();
        // Fifty pixels in, about a fifth of the width: well inside the filled part at 90. Bad data
        // keeps the position, so the same point stays filled and only its colour changes from red
        // to grey.
        const QPoint inside(bar.left() + 50, bar.center().y());
        QVERIFY(displaytest::near(kittest::grabOf(*w).pixelColor(inside), kRed, 20));
        w->setValue(QStringLiteral("abc"), displaytest::binding());
        QVERIFY(displaytest::near(kittest::grabOf(*w).pixelColor(inside), kGreyLight, 20));
    }

    void ringValuesAndCaption()
    {
        auto w = make<ProgressRingWidget>("ProgressRingDisplay", {{"label", "<b>进度</b>"}, {"value", 30}});
        QCOMPARE(w->caption()->text(), QStringLiteral("<b>进度</b>"));
        // As plain text the tags of the label appear as typed and are not taken as markup.
        QCOMPARE(w->caption()->textFormat(), Qt::PlainText);
        QVERIFY(w->ring()->isTextVisible());
        QCOMPARE(w->ring()->value(), 30);
        w->setValue(12.9, displaytest::binding());
        // The ring cuts the fraction off, as the bar without bands does: 12.9 shows 12, not 13.
        QCOMPARE(w->ring()->value(), 12);
        w->setValue(QStringLiteral("12.9"), displaytest::binding());
        QCOMPARE(w->ring()->value(), 12);
        w->setValue(1000, displaytest::binding());
        QCOMPARE(w->ring()->value(), 100);
        w->setValue(-1, displaytest::binding());
        QCOMPARE(w->ring()->value(), 0);
    }

    // The rows fit a side that is the smaller of the width less 8 and the height less 36, but at
    // least 40. For 70x200 the width decides, 62; for 120x130 the height, 94; for 100x60 the
    // height would leave 24, so 40 holds.
    void ringSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("side");
        QTest::newRow("100x60: lower bound") << QSize(100, 60) << 40;
        QTest::newRow("120x130 default") << QSize(120, 130) << 94;
        QTest::newRow("narrow") << QSize(70, 200) << 62;
    }
    void ringSize()
    {
        QFETCH(QSize, size);
        QFETCH(int, side);
        QWidget page;
        page.resize(400, 400);
        auto w = make<ProgressRingWidget>("ProgressRingDisplay", {}, size);
        w->setParent(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(w->ring()->size(), QSize(side, side));
        // Minimum and maximum equal the size, so the layout can neither stretch the ring nor
        // squeeze it out of its square.
        QCOMPARE(w->ring()->minimumSize(), QSize(side, side));
        QCOMPARE(w->ring()->maximumSize(), QSize(side, side));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file and
// not in a header.
QTEST_MAIN(TestProgressWidgets)
#include "tst_progresswidgets.moc"
