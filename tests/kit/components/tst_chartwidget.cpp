/*
 * Drives a ChartWidget through its public interface and judges it by its signals, its load
 * animation and the pixels it paints. A typical test sets a JSON option, calls showLoaded to get
 * past the first animation, then counts signals or grabs the widget into an image. A paint starts
 * the load animation, so a test has to show the widget and let events run before it looks for a
 * running one. Pixel positions rest on the 520 x 320 size that showLoaded sets, and colours on the
 * light theme that init puts back into the shared ThemeManager.
 */
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/chart/chartoption.h"
#include "kit/components/chart/chartrender.h"
#include "kit/components/chart/chartwidget.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <memory>

using namespace SableQt;

namespace {

using kittest::grabOf;
using kittest::parse;

// Differs from a new widget's empty option, so setting it counts as a change; its title also gives
// titleIsDrawnAtTheTop dark pixels to find.
const char *kLines = R"({"title":{"text":"Output"},"xAxis":{"data":["A","B","C"]},
                         "series":[{"name":"s1","type":"line","data":[3,9,4]},{"type":"bar","data":[2,5,1]}]})";

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false lets the event go on to the widget; true would swallow the paint that is
        // being counted.
        return false;
    }
};

// Shows the widget and runs its first load animation to the end.
void showLoaded(ChartWidget &widget)
{
    // Several tests hard-code positions for this size: their chart area QRectF(10, 10, 500, 300)
    // is 520 x 320 less 10 pixels on each side.
    widget.resize(520, 320);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // The animation begins with a paint and not with show(), hence the retrying check.
    QTRY_VERIFY(widget.loadAnimation()->state() == QAbstractAnimation::Running);
    // 900 is the full duration, so the jump ends the run at once and saves each caller nearly a
    // second of waiting.
    widget.loadAnimation()->setCurrentTime(900);
    QCOMPARE(widget.progress(), 1.0);
    QCoreApplication::processEvents();
}

} // namespace

class TestChartWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // kitThemeRepaintsOnlyAutoCharts leaves the shared manager on the dark theme, and the
    // background checks for 249, 249, 249 need the light one.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void constructsWithItsDefaults()
    {
        // Builds the widget through its meta-object, which works only while the constructor is
        // invokable with a QWidget * argument. Without a match newInstance returns null, the cast
        // gives null and the next check fails. The parent is null, so the unique_ptr is the sole
        // owner.
        std::unique_ptr<QObject> object(ChartWidget::staticMetaObject.newInstance(Q_ARG(QWidget *, nullptr)));
        auto *widget = qobject_cast<ChartWidget *>(object.get());
        QVERIFY(widget);
        QVERIFY(widget->option().isEmpty());
        QCOMPARE(widget->chartTheme(), QStringLiteral("auto"));
        QCOMPARE(widget->sizeHint(), QSize(520, 320));
        QCOMPARE(widget->progress(), 0.0);
        QVERIFY(widget->hasMouseTracking());
        QCOMPARE(widget->loadAnimation()->duration(), 900);
        QCOMPARE(widget->loadAnimation()->easingCurve().type(), QEasingCurve::OutCubic);
        QCOMPARE(widget->property("option").toJsonObject(), QJsonObject());
    }

    void optionChangesAnnounceAndReload()
    {
        ChartWidget widget;
        showLoaded(widget);
        // The spies come after showLoaded, so the end of the first load is not counted.
        QSignalSpy changed(&widget, &ChartWidget::optionChanged);
        QSignalSpy finished(&widget, &ChartWidget::loadFinished);
        widget.setOption(parse(kLines));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toJsonObject(), parse(kLines));
        // The next paint restarts the animation from 0 and it ends with one loadFinished(true).
        QTRY_VERIFY(widget.loadAnimation()->state() == QAbstractAnimation::Running);
        QVERIFY(widget.progress() < 1.0);
        // The run takes 900 ms; the 3000 ms limit leaves room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(widget.progress(), 1.0);

        // The same document again: nothing, no restart.
        widget.setOption(parse(kLines));
        // Delivers any repaint the call might have queued. A repaint that restarted the run would
        // leave the animation running and the progress below 1.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(widget.loadAnimation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(widget.progress(), 1.0);
    }

    void aRestartedRunDoesNotReportItsEnd()
    {
        ChartWidget widget;
        showLoaded(widget);
        QSignalSpy finished(&widget, &ChartWidget::loadFinished);
        widget.setOption(parse(kLines));
        QTRY_VERIFY(widget.loadAnimation()->state() == QAbstractAnimation::Running);
        // Parked half way, the first run cannot end by itself; the reload replaces it.
        widget.loadAnimation()->pause();
        // 450 of 900 ms marks the old run: the later check for a time below 450 can pass only if a
        // new run began from the start.
        widget.loadAnimation()->setCurrentTime(450);
        widget.reload();
        QTRY_VERIFY(widget.loadAnimation()->state() == QAbstractAnimation::Running);
        QVERIFY(widget.loadAnimation()->currentTime() < 450);
        // Still 0 here means that the abandoned run emitted nothing; the single signal that
        // follows belongs to the replacement.
        QCOMPARE(finished.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
        // Gives a late second signal the time to arrive before the count is checked again.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);
    }

    void optionJsonTakesObjectsOnly_data()
    {
        // The refused rows cover text that does not parse and valid JSON whose top level is no
        // object. The trailing garbage row opens with a complete object, so reading a valid prefix
        // is not enough to be taken.
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("taken");
        QTest::newRow("object") << R"({"series":[{"type":"pie"}]})" << true;
        QTest::newRow("array") << R"([{"series":[]}])" << false;
        QTest::newRow("not json") << "series: pie" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("trailing garbage") << R"({"a":1} x)" << false;
        QTest::newRow("number") << "5" << false;
    }

    void optionJsonTakesObjectsOnly()
    {
        QFETCH(QString, json);
        QFETCH(bool, taken);
        ChartWidget widget;
        // The title marks the old option. The accepted row has no title, so finding "kept"
        // afterwards means that the new text was refused.
        widget.setOption(parse(R"({"title":{"text":"kept"}})"));
        QSignalSpy changed(&widget, &ChartWidget::optionChanged);
        widget.setOptionJson(json);
        QCOMPARE(changed.count(), taken ? 1 : 0);
        QCOMPARE(chartTitleText(widget.option()) == QLatin1String("kept"), !taken);
    }

    void chartThemeIsNormalised_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        // The number of signals expected. It is 0 where the normalised value equals the default
        // "auto", as for "AUTO", and 1 where the stored value really changes, as from "auto" to
        // "sepia".
        QTest::addColumn<int>("signals");
        QTest::newRow("Dark with blanks") << "  Dark " << "dark" << 1;
        QTest::newRow("empty is auto") << "" << "auto" << 0;
        QTest::newRow("blank is auto") << "   " << "auto" << 0;
        QTest::newRow("AUTO") << "AUTO" << "auto" << 0;
        QTest::newRow("anything else kept") << "Sepia" << "sepia" << 1;
    }

    void chartThemeIsNormalised()
    {
        QFETCH(QString, given);
        ChartWidget widget;
        QSignalSpy changed(&widget, &ChartWidget::chartThemeChanged);
        widget.setChartTheme(given);
        QTEST(widget.chartTheme(), "stored");
        // QTEST needs the same type as the data column, so the count is cast to int.
        QTEST(int(changed.count()), "signals");
        // at(0) must not be called on an empty spy, which is the case in the rows without a
        // change.
        if (!changed.isEmpty())
            QTEST(changed.at(0).at(0).toString(), "stored");
    }

    void kitThemeRepaintsOnlyAutoCharts()
    {
        ChartWidget autoChart, darkChart;
        darkChart.setChartTheme(QStringLiteral("dark"));
        autoChart.setOption(parse(kLines));
        darkChart.setOption(parse(kLines));
        // The charts are 520 wide, so starting at x = 600 keeps them from overlapping and one from
        // exposing the other.
        darkChart.move(600, 0);
        showLoaded(autoChart);
        showLoaded(darkChart);
        PaintCounter autoPaints, darkPaints;
        autoChart.installEventFilter(&autoPaints);
        darkChart.installEventFilter(&darkPaints);
        // Lets paints left over from showing the windows arrive first; the counters start from
        // zero after that.
        QTest::qWait(50);
        autoPaints.count = darkPaints.count = 0;

        // The theme signal alone (the application's palette change repaints every widget anyway).
        Q_EMIT ThemeManager::instance()->effectiveThemeChanged(Theme::Dark);
        // The dark chart's zero proves something only after time in which a paint could have come.
        QTest::qWait(100);
        QVERIFY(autoPaints.count > 0);
        QCOMPARE(darkPaints.count, 0);
        // The next repaint of the dark chart uses the kit's colours all the same.
        ThemeManager::instance()->setTheme(Theme::Dark);
        const QImage image = grabOf(darkChart);
        // Point (2, 2) lies in the 10 pixel margin outside the chart area, so it shows the plain
        // background.
        QCOMPARE(image.pixelColor(2, 2), QColor(32, 32, 32));

        // A new accent repaints every chart.
        autoPaints.count = darkPaints.count = 0;
        Q_EMIT ThemeManager::instance()->accentColorChanged(QColor(200, 30, 90));
        QTest::qWait(100);
        QVERIFY(autoPaints.count > 0);
        QVERIFY(darkPaints.count > 0);
    }

    void emptyOptionPaintsTheBackgroundOnly()
    {
        ChartWidget widget;
        showLoaded(widget);
        const QImage image = grabOf(widget);
        // Every third pixel in both directions is sampled, which is dense enough to meet text or a
        // plot surface and keeps the number of comparisons down.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                QCOMPARE(image.pixelColor(x, y), QColor(249, 249, 249));
    }

    void titleIsDrawnAtTheTop()
    {
        ChartWidget widget;
        widget.setOption(parse(kLines));
        showLoaded(widget);
        const QImage image = grabOf(widget);
        int dark = 0;
        // The window spans x 200 to 319, centred on the widget's middle at 260, and y 26 to 49.
        // Asking for just over 20 dark pixels of its 2880 keeps the check free of the font's exact
        // shape.
        for (int y = 26; y < 50; ++y)
            for (int x = 200; x < 320; ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        QVERIFY(dark > 20);
    }

    void capitalPieIsACategoryChart()
    {
        ChartWidget widget;
        // Type names are matched with their case: "Pie" is not "pie", so the series is drawn on a
        // cartesian plot.
        widget.setOption(parse(R"({"series":[{"type":"Pie","data":[{"value":1},{"value":3}]}]})"));
        showLoaded(widget);
        const QImage image = grabOf(widget);
        // A plot surface (white) where a pie would leave the hole in the background colour.
        const QRectF plot = cartesianPlotRect(QRectF(10, 10, 500, 300), QString(), false);
        // Four pixels inside the plot's corner keeps the probe off its border.
        QCOMPARE(image.pixelColor((plot.topLeft() + QPointF(4, 4)).toPoint()), QColor(255, 255, 255));
    }

    void leavingRemovesTheHighlightAtOnce()
    {
        ChartWidget widget;
        widget.setOption(parse(R"({"series":[{"type":"pie","data":[{"value":1},{"value":3}]}]})"));
        showLoaded(widget);
        const QImage still = grabOf(widget);
        // The adjustment leaves 420 x 214 centred on (260, 145), so r is 107. The pointer goes 0.8
        // x 107 = 85.6 to the right, which is inside the pie and near its rim.
        const QRectF area = QRectF(10, 10, 500, 300).adjusted(40, 28, -40, -58);
        const double r = std::min(area.width(), area.height()) / 2;
        QTest::mouseMove(&widget, (area.center() + QPointF(0.8 * r, 0)).toPoint());
        // Grabs anew on each try, as the highlight need not be there at the first paint.
        QTRY_VERIFY(grabOf(widget) != still);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&widget, &leave);
        // Compared once and without waiting: a highlight that faded out would still show here and
        // fail.
        QCOMPARE(grabOf(widget), still);
    }

    void everyChartKindPaintsInTheWidget_data()
    {
        // One small document for each chart kind, with just the axes or indicators that the row
        // gives; the scatter row has no axes at all.
        QTest::addColumn<QString>("json");
        QTest::newRow("pie") << R"({"series":[{"type":"pie","data":[{"value":1}]}]})";
        QTest::newRow("gauge") << R"({"series":[{"type":"gauge","data":[{"value":40}]}]})";
        QTest::newRow("radar") << R"({"radar":{"indicator":[{"name":"a"},{"name":"b"},{"name":"c"}]},
                                      "series":[{"type":"radar","data":[{"value":[50,60,70]}]}]})";
        QTest::newRow("heatmap") << R"({"xAxis":{"data":["a"]},"yAxis":{"data":["b"]},
                                        "series":[{"type":"heatmap","data":[[0,0,1]]}]})";
        QTest::newRow("scatter") << R"({"series":[{"type":"scatter","data":[[1,2]]}]})";
    }

    void everyChartKindPaintsInTheWidget()
    {
        QFETCH(QString, json);
        ChartWidget widget;
        widget.setOptionJson(json);
        showLoaded(widget);
        const QImage image = grabOf(widget);
        int other = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                other += image.pixelColor(x, y) != QColor(249, 249, 249);
        // One pixel in four is sampled, 260 x 160 = 41600 in all. More than 100 off the background
        // shows that something was drawn without fixing what it looks like.
        QVERIFY(other > 100);
    }
};

// Supplies main() with an application object and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in this source file, and it has to follow that definition.
QTEST_MAIN(TestChartWidget)
#include "tst_chartwidget.moc"
