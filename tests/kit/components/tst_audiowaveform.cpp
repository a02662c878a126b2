/*
 * Checks the audio waveform widget: how it cleans its samples, reduces them to bars, draws them
 * and turns mouse positions into progress. Drawing is tested by grabbing the widget and looking
 * for columns of the expected colour in the row through its middle. The positions in those tests
 * rest on a margin of 16 pixels around the content and on the default bars, 2 pixels wide with
 * gaps of 3. Each test starts in the light theme and makes its own widget, and signal spies show
 * which changes are announced.
 */
#include "kit/common/thememanager.h"
#include "kit/components/audiowaveformwidget.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace SableQt;

namespace {

using kittest::grabOf;

// Columns of the content's middle row that carry a bar of the colour (over white).
QList<int> barColumns(const QImage &image, int row, const QColor &colour)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, row);
        // Each channel may be off by 2, since blending may round differently from overWhite().
        if (std::abs(c.red() - colour.red()) <= 2 && std::abs(c.green() - colour.green()) <= 2
            && std::abs(c.blue() - colour.blue()) <= 2)
            columns.append(x);
    }
    return columns;
}

// Gives the opaque colour that a translucent one leaves on white. For 36 with alpha 190 this is
// (36 * 190 + 255 * 65) / 255 = 91, and with alpha 36 it is 224, far enough apart to tell played
// bars from remaining ones.
QColor overWhite(const QColor &top)
{
    auto mix = [&](int t) { return (t * top.alpha() + 255 * (255 - top.alpha())) / 255; };
    return QColor(mix(top.red()), mix(top.green()), mix(top.blue()));
}

} // namespace

class TestAudioWaveform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void constructsWithItsDefaults()
    {
        // Builds the widget through its meta-object, which works only if the constructor is
        // invokable; otherwise the result is null and the check below fails. It has no parent, so
        // the unique_ptr owns it.
        std::unique_ptr<QObject> object(AudioWaveformWidget::staticMetaObject.newInstance(Q_ARG(QWidget *, nullptr)));
        auto *widget = qobject_cast<AudioWaveformWidget *>(object.get());
        QVERIFY(widget);
        QCOMPARE(widget->sizeHint(), QSize(640, 180));
        QCOMPARE(widget->minimumSizeHint(), QSize(180, 72));
        QCOMPARE(widget->barWidth(), 2.0);
        QCOMPARE(widget->barGap(), 3.0);
        QCOMPARE(widget->minBarHeight(), 2.0);
        QCOMPARE(widget->lightPlayedColor(), QColor(36, 36, 36, 190));
        QCOMPARE(widget->darkRemainingColor(), QColor(255, 255, 255, 46));
        QCOMPARE(widget->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        // The three shorter forms of the colour slot are on the meta-object too.
        const QMetaObject *meta = widget->metaObject();
        QVERIFY(meta->indexOfSlot("setCustomWaveformColor(QColor,QColor)") >= 0);
        QVERIFY(meta->indexOfSlot("setCustomWaveformColor(QColor,QColor,QColor)") >= 0);
        QVERIFY(meta->indexOfSlot("setCustomWaveformColor(QColor,QColor,QColor,QColor)") >= 0);
    }

    void samplesAreNormalised()
    {
        AudioWaveformWidget widget;
        QSignalSpy changed(&widget, &AudioWaveformWidget::samplesChanged);
        // A sample is stored as its size between 0 and 1: -0.8 becomes 0.8 and 3 becomes 1. Values
        // that are not finite become 0, so minus infinity does not end up as a full bar.
        widget.setSamples({0.5, -0.8, 3, std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::infinity()});
        QCOMPARE(widget.samples(), (QList<qreal>{0.5, 0.8, 1, 0, 0}));
        QCOMPARE(changed.count(), 1);
        // These are the values already held after cleaning, so nothing is announced.
        widget.setSamples({0.5, 0.8, 1, 0, 0});
        QCOMPARE(changed.count(), 1);
        // Text that holds a number is converted; other text and an empty variant count as 0 and
        // keep their place in the list.
        widget.setSampleLevels({0.25, QStringLiteral("x"), QStringLiteral("0.5"), QVariant()});
        QCOMPARE(widget.samples(), (QList<qreal>{0.25, 0, 0.5, 0}));
        QCOMPARE(widget.property("sampleLevels").toList().size(), 4);
        widget.clear();
        QCOMPARE(changed.count(), 3);
        // Clearing a widget that has no samples is not a change.
        widget.clear();
        QCOMPARE(changed.count(), 3);
    }

    void settersClampAndSkipTheValueHeld_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("stored");
        QTest::newRow("progress above") << "progress" << 1.7 << 1.0;
        QTest::newRow("progress below") << "progress" << -2.0 << 0.0;
        QTest::newRow("progress nan") << "progress" << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("bar width") << "barWidth" << 0.2 << 1.0;
        QTest::newRow("bar gap") << "barGap" << -3.0 << 0.0;
        QTest::newRow("min height") << "minBarHeight" << 0.0 << 1.0;
        QTest::newRow("min height kept") << "minBarHeight" << 4.5 << 4.5;
    }

    void settersClampAndSkipTheValueHeld()
    {
        QFETCH(QString, property);
        QFETCH(double, given);
        QFETCH(double, stored);
        AudioWaveformWidget widget;
        // Starts away from both ends, so that the rows expecting 0 or 1 have to move the value.
        widget.setProperty("progress", 0.5);
        QSignalSpy progress(&widget, &AudioWaveformWidget::progressChanged);
        QSignalSpy metrics(&widget, &AudioWaveformWidget::metricsChanged);
        widget.setProperty(property.toLatin1(), given);
        QCOMPARE(widget.property(property.toLatin1()).toDouble(), stored);
        // Progress and the bar measures are announced by different signals; adding both counts
        // lets one test serve all rows. Writing the stored value again must not raise the sum.
        const int first = progress.count() + metrics.count();
        widget.setProperty(property.toLatin1(), stored);
        QCOMPARE(progress.count() + metrics.count(), first);
    }

    // Unlike the setter for a single colour, this slot signals even when nothing differs. The
    // count goes 1, 2 for the repeat, 3 with the third colour, stays at 3 for the white background
    // already held, and reaches 4 with black.
    void customColourAlwaysAnnounces()
    {
        AudioWaveformWidget widget;
        QSignalSpy colours(&widget, &AudioWaveformWidget::colorsChanged);
        widget.setCustomWaveformColor(Qt::red, Qt::blue);
        QCOMPARE(widget.lightPlayedColor(), QColor(Qt::red));
        QCOMPARE(widget.darkPlayedColor(), QColor(Qt::blue));
        // The form with two colours leaves the remaining bars as they were.
        QCOMPARE(widget.lightRemainingColor(), QColor(36, 36, 36, 36));
        QCOMPARE(colours.count(), 1);
        widget.setCustomWaveformColor(Qt::red, Qt::blue);
        QCOMPARE(colours.count(), 2);
        widget.setCustomWaveformColor(Qt::red, Qt::blue, Qt::green);
        QCOMPARE(widget.lightRemainingColor(), QColor(Qt::green));
        widget.setLightBackgroundColor(Qt::white);
        QCOMPARE(colours.count(), 3);
        widget.setLightBackgroundColor(Qt::black);
        QCOMPARE(colours.count(), 4);
    }

    void barLevelsTakeTheLargestOfEachRange()
    {
        AudioWaveformWidget widget;
        QList<qreal> samples;
        // Builds 20 blocks of 50 samples. Each block rises to 0.49 at its last sample and is
        // lifted by 0.01 per block, so bar 0 must show 0.49 and bar 19 must show 0.68. An average
        // or a misplaced range would miss these values.
        for (int i = 0; i < 1000; ++i)
            samples.append((i % 50) / 100.0 + (i / 50) * 0.01);
        widget.setSamples(samples);
        const QList<qreal> levels = widget.barLevels(20);
        QCOMPARE(levels.size(), 20);
        for (int i = 0; i < 20; ++i)
            QVERIFY(qFuzzyCompare(levels.at(i), 0.49 + i * 0.01));
        QVERIFY(widget.barLevels(0).isEmpty());
        // With as many bars as samples the levels are the samples themselves, and asking for more
        // does not invent any.
        QCOMPARE(widget.barLevels(1000), samples);
        QCOMPARE(widget.barLevels(5000).size(), 1000);
        widget.setSamples({0.1, 0.9, 0.2});
        // Three samples do not divide evenly into two bars: the first takes one sample and the
        // second takes two, whose larger value is 0.9.
        QCOMPARE(widget.barLevels(2), (QList<qreal>{0.1, 0.9}));
    }

    // A 132-pixel widget has 100 pixels of content: floor(103 / 5) = 20 bars of 2 at 5-pixel steps.
    void barsCoverTheContentAndShowProgress()
    {
        AudioWaveformWidget widget;
        widget.resize(132, 100);
        QList<qreal> samples(1000, 1.0);
        widget.setSamples(samples);
        widget.setProgress(0.5);
        const QImage image = grabOf(widget);
        // Row 50 is the middle of the widget, and a bar at full level is sure to cross it.
        const QList<int> played = barColumns(image, 50, overWhite(QColor(36, 36, 36, 190)));
        const QList<int> remaining = barColumns(image, 50, overWhite(QColor(36, 36, 36, 36)));
        // Bars centred at 17, 22, ... 112: those up to x = 66 are played.
        QCOMPARE(played.size() + remaining.size(), 20 * 2);
        QCOMPARE(played.first(), 16);
        // Bar 9 starts at 16 + 9 * 5 = 61 and covers columns 61 and 62. Its centre at 62 lies
        // before the progress point, 16 + 0.5 * 100 = 66, while the next centre at 67 lies past
        // it.
        QCOMPARE(played.last(), 62);
        QCOMPARE(remaining.first(), 66);
        QCOMPARE(remaining.last(), 112);
        // Full level: from the content's top to its bottom.
        QVERIFY(image.pixelColor(17, 17) != QColor(Qt::white));
        QCOMPARE(image.pixelColor(17, 10), QColor(Qt::white));
    }

    void fewSamplesStayAtTheLeft()
    {
        AudioWaveformWidget widget;
        widget.resize(400, 100);
        widget.setSamples(QList<qreal>(10, 0.0));
        const QImage image = grabOf(widget);
        const QList<int> bars = barColumns(image, 50, overWhite(QColor(36, 36, 36, 36)));
        QCOMPARE(bars.size(), 20);
        // The tenth bar begins at 16 + 9 * 5 = 61 and is 2 wide. There would be room for many
        // more, but ten samples are not stretched to fill it.
        QCOMPARE(bars.last(), 16 + 9 * 5 + 1);
        // Level 0 still gives a bar of the minimum height (2 pixels around the middle).
        QCOMPARE(image.pixelColor(17, 47), QColor(Qt::white));
    }

    void tallMinimumBarsExceedTheContent()
    {
        AudioWaveformWidget widget;
        widget.resize(200, 72);
        widget.setMinBarHeight(60);
        widget.setSamples({0.0});
        const QImage image = grabOf(widget);
        // Content is 40 high (16..56); the bar is 60 high around row 36.
        QVERIFY(image.pixelColor(17, 10) != QColor(Qt::white));
        // The bar reaches from row 6 to row 66, so both probes lie on it although they are outside
        // the content.
        QVERIFY(image.pixelColor(17, 62) != QColor(Qt::white));
    }

    void noSamplesGiveADottedLine()
    {
        AudioWaveformWidget widget;
        widget.resize(200, 100);
        const QImage image = grabOf(widget);
        const QList<int> dots = barColumns(image, 50, overWhite(QColor(36, 36, 36, 36)));
        QVERIFY(dots.size() > 20);
        // The content is 168 pixels wide. A solid line would colour all of its columns, so a count
        // below 160 shows that there are gaps.
        QVERIFY(dots.size() < 160);
    }

    void darkThemeUsesTheDarkColours()
    {
        ThemeManager::instance()->setTheme(Theme::Dark);
        AudioWaveformWidget widget;
        widget.resize(200, 100);
        // Row 8 lies in the margin above the content, where only the background is painted.
        QCOMPARE(grabOf(widget).pixelColor(100, 8), QColor(32, 32, 32));
    }

    void clickAndDragSeek()
    {
        AudioWaveformWidget widget;
        widget.resize(232, 100);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QSignalSpy clicked(&widget, &AudioWaveformWidget::waveformClicked);
        QSignalSpy moved(&widget, &AudioWaveformWidget::waveformMoved);
        QSignalSpy progress(&widget, &AudioWaveformWidget::progressChanged);

        QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(16, 50));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toDouble(), 0.0);
        // The press at the content's left edge means 0, which is the progress already held: the
        // click is reported, but no change of progress.
        QCOMPARE(progress.count(), 0);
        QTest::mouseMove(&widget, QPoint(66, 50));
        QTRY_COMPARE(moved.count(), 1);
        // The content runs for 200 pixels from x = 16, so 66 gives (66 - 16) / 200 = 0.25.
        QCOMPARE(moved.at(0).at(0).toDouble(), 0.25);
        QCOMPARE(widget.progress(), 0.25);
        // Lies outside the widget on the right; the drag goes on there and the value is held at 1.
        QTest::mouseMove(&widget, QPoint(300, 50));
        QTRY_COMPARE(moved.count(), 2);
        QCOMPARE(moved.at(1).at(0).toDouble(), 1.0);
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(300, 50));
        // The release reports a last position of its own. It equals the previous one, so progress
        // has changed only twice, to 0.25 and to 1.
        QCOMPARE(moved.count(), 3);
        QCOMPARE(moved.at(2).at(0).toDouble(), 1.0);
        QCOMPARE(progress.count(), 2);

        // Without a pressed button moves do nothing; a right button does not seek.
        QTest::mouseMove(&widget, QPoint(100, 50));
        // Gives a late move event time to arrive, since an immediate check could pass before the
        // event was handled.
        QTest::qWait(20);
        QCOMPARE(moved.count(), 3);
        QTest::mousePress(&widget, Qt::RightButton, {}, QPoint(40, 50));
        QTest::mouseRelease(&widget, Qt::RightButton, {}, QPoint(40, 50));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(widget.progress(), 1.0);
    }
};

QTEST_MAIN(TestAudioWaveform)
#include "tst_audiowaveform.moc"
