// The timing plot: its change store, the live window, the read-out, the lanes and the
// imported recording.

#include "runtime/hmi/charts/digitaltimingplot.h"

#include "kit/components/scroll/scrollbar.h"

#include <QApplication>
#include <QJsonObject>
#include <QWheelEvent>
#include <QTest>

using namespace vtl;

namespace {

TimingSample sample(double time, quint32 levels, quint32 known)
{
    return TimingSample{time, levels, known};
}

QJsonArray channelArray(int n, const QString &prefix = QStringLiteral("ch"))
{
    QJsonArray array;
    for (int i = 0; i < n; ++i) {
        QJsonObject channel;
        channel.insert(QStringLiteral("name"), QString(prefix + QString::number(i)));
        channel.insert(QStringLiteral("color"), QStringLiteral("#ff0000"));
        array.append(channel);
    }
    return array;
}

// A plot whose plot area is 500 px wide: x = 58 + 50 px per second of a 10 s window.
struct Fixture
{
    DigitalTimingPlot plot;
    Fixture(int height = 260)
    {
        plot.resize(616, height);
        plot.setChannels(channelArray(2), -1, false);
    }
    void clickAt(double seconds)
    {
        const QRectF r = plot.plotRect();
        const QPoint at(int(std::lround(r.left() + (seconds - plot.xMinimum()) / (plot.xMaximum() - plot.xMinimum()) * r.width())),
                        int(r.center().y()));
        QTest::mouseClick(&plot, Qt::LeftButton, Qt::NoModifier, at);
    }
};

} // namespace

class TestDigitalTimingPlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only changes are stored: the time alone does not make a new sample.
    void storesChangesOnly()
    {
        DigitalTimingPlot plot;
        QVERIFY(plot.appendSample(sample(0, 1, 1)));
        QVERIFY(!plot.appendSample(sample(1, 1, 1)));
        QVERIFY(plot.appendSample(sample(2, 1, 3)));
        QVERIFY(plot.appendSample(sample(3, 0, 3)));
        QCOMPARE(plot.samples().size(), std::size_t(3));
    }

    // The 10001st change drops the oldest; 10000 stay.
    void keepsTenThousand()
    {
        DigitalTimingPlot plot;
        for (int i = 0; i <= DigitalTimingPlot::kMaxSamples; ++i)
            QVERIFY(plot.appendSample(sample(i * 0.001, quint32(i % 2), 1)));
        QCOMPARE(plot.samples().size(), std::size_t(10000));
        QCOMPARE(plot.samples().front().time, 0.001);
    }

    // The sample that gives the state at the one-hour horizon stays.
    void prunesToTheHour()
    {
        DigitalTimingPlot plot;
        plot.appendSample(sample(100, 1, 1));
        plot.appendSample(sample(300, 0, 1));
        plot.appendSample(sample(500, 1, 1));
        plot.setNow(4000);
        QCOMPARE(plot.samples().size(), std::size_t(2));
        QCOMPARE(plot.samples().front().time, 300.0);
    }

    void liveWindow_data()
    {
        QTest::addColumn<int>("windowSeconds");
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::newRow("before the window is full") << 10 << 4.0 << 0.0 << 10.0;
        QTest::newRow("following") << 10 << 25.0 << 15.0 << 25.0;
        QTest::newRow("two seconds") << 2 << 25.0 << 23.0 << 25.0;
    }

    void liveWindow()
    {
        QFETCH(int, windowSeconds);
        QFETCH(double, now);
        QFETCH(double, start);
        QFETCH(double, end);
        DigitalTimingPlot plot;
        plot.setWindowSeconds(windowSeconds);
        plot.setNow(now);
        QCOMPARE(plot.windowStart(), start);
        QCOMPARE(plot.windowEnd(), end);
        QCOMPARE(plot.xMinimum(), start);
        QCOMPARE(plot.xMaximum(), end);
    }

    // The read-out follows the cursor, else the end of the window or now, whichever is earlier;
    // before the first sample and after the newest time nothing is known.
    void readout()
    {
        Fixture f;
        f.plot.appendSample(sample(1.0, 1, 3));
        f.plot.appendSample(sample(3.0, 2, 3));
        f.plot.setNow(4.0);
        QCOMPARE(f.plot.readout().levels, 2u);
        QCOMPARE(f.plot.channelTexts(2, 3), (QStringList{QStringLiteral("ch0 0"), QStringLiteral("ch1 1")}));

        f.clickAt(2.0);
        QVERIFY(f.plot.cursor());
        QVERIFY(f.plot.isFrozen());
        QCOMPARE(f.plot.readout().levels, 1u);
        QCOMPARE(f.plot.readout().known, 3u);

        f.clickAt(0.5); // before the first sample
        QCOMPARE(f.plot.readout().known, 0u);
        f.clickAt(8.0); // after now
        QCOMPARE(f.plot.readout().known, 0u);
        QCOMPARE(timingStateText(timingChannelLevel(0, 0, 1)), QString(QChar(0x2014)));

        // A double-click returns to following and removes the cursor.
        const QRectF r = f.plot.plotRect();
        QTest::mouseDClick(&f.plot, Qt::LeftButton, Qt::NoModifier, r.center().toPoint());
        QVERIFY(!f.plot.cursor());
        QVERIFY(!f.plot.isFrozen());
    }

    // A wheel zoom freezes the live view at its now; later time keeps it where it is.
    void wheelFreezes()
    {
        Fixture f;
        f.plot.setNow(30.0);
        const QPoint centre = f.plot.plotRect().center().toPoint();
        QWheelEvent wheel(centre, f.plot.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&f.plot, &wheel);
        QVERIFY(f.plot.isFrozen());
        QCOMPARE(*f.plot.frozenAt(), 30.0);
        const double start = f.plot.xMinimum();
        f.plot.setNow(40.0);
        QCOMPARE(f.plot.xMinimum(), start);
        QVERIFY(f.plot.xMaximum() <= 30.0 + 1e-9);
    }

    void lanes_data()
    {
        QTest::addColumn<int>("plotHeight");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<int>("scrollMaximum");
        QTest::newRow("20 channels in 160 px") << 160 << 20 << 10 << 10;
        QTest::newRow("15 px") << 15 << 20 << 1 << 19;
        QTest::newRow("all fit") << 160 << 4 << 4 << 0;
    }

    void lanes()
    {
        QFETCH(int, plotHeight);
        QFETCH(int, channels);
        QFETCH(int, lanes);
        QFETCH(int, scrollMaximum);
        DigitalTimingPlot plot;
        plot.resize(616, plotHeight + 60);
        plot.setChannels(channelArray(channels), -1, false);
        QCOMPARE(int(plot.plotRect().height()), plotHeight);
        QCOMPARE(plot.laneCount(), lanes);
        QCOMPARE(plot.scrollBar()->maximum(), scrollMaximum);
        QCOMPARE(plot.scrollBar()->pageStep(), lanes);
    }

    // Over the name column the wheel scrolls channels, one per step.
    void wheelScrollsChannels()
    {
        DigitalTimingPlot plot;
        plot.resize(616, 220);
        plot.setChannels(channelArray(20), -1, false);
        const QPoint names(20, 100);
        QWheelEvent wheel(names, plot.mapToGlobal(names), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&plot, &wheel);
        QCOMPARE(plot.scrollBar()->value(), 1);
        QVERIFY(!plot.isFrozen());
    }

    void importedWindow_data()
    {
        QTest::addColumn<int>("windowSeconds");
        QTest::addColumn<double>("end");
        QTest::newRow("longer than the recording") << 10 << 3.5;
        QTest::newRow("one second") << 1 << 3.0;
    }

    void importedWindow()
    {
        QFETCH(int, windowSeconds);
        QFETCH(double, end);
        DigitalTimingPlot plot;
        plot.setWindowSeconds(windowSeconds);
        TimingData data;
        data.channels = QStringList{QStringLiteral("a")};
        data.samples = {sample(2.0, 1, 1), sample(3.5, 0, 1)};
        plot.setImported(data);
        QVERIFY(plot.isImported());
        QCOMPARE(plot.xMinimum(), 2.0);
        QCOMPARE(plot.xMaximum(), end);
        plot.setImported(std::nullopt);
        QVERIFY(!plot.isImported());
    }

    // Labels widen to the longest name plus 20, within 58 px and 30 % of the width.
    void labelColumn()
    {
        DigitalTimingPlot plot;
        plot.resize(400, 200);
        QJsonArray names = channelArray(1, QStringLiteral("a very long channel name indeed"));
        plot.setChannels(names, -1, true);
        QVERIFY(plot.labelWidth() > 58);
        QCOMPARE(plot.plotRect().left(), 120.0);
        plot.setChannels(channelArray(1, QStringLiteral("x")), -1, true);
        QCOMPARE(plot.plotRect().left(), 58.0);
    }

    // The wave is drawn in the channel's colour in its lane; a channel never known draws none.
    void paintsTheWave()
    {
        DigitalTimingPlot plot;
        plot.resize(616, 92); // 32 px plot area: two lanes of 16 px
        QJsonArray channels = channelArray(2);
        plot.setChannels(channels, -1, false);
        plot.appendSample(sample(0.0, 1, 1)); // ch0 high from 0 s, ch1 never known
        plot.setNow(10.0);
        const QImage image = plot.grab().toImage();
        const QRectF r = plot.plotRect();
        auto redInColumn = [&](int x, double top, double bottom) {
            for (int y = int(top); y < int(bottom); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    return true;
            }
            return false;
        };
        const int x = int(r.center().x());
        QVERIFY(redInColumn(x, r.top(), r.top() + 16));
        QVERIFY(!redInColumn(x, r.top() + 17, r.bottom()));
    }

    // A channel that changes faster than a pixel shows as a band covering both levels, and
    // the slower wave after it continues at its level.
    void fastChannelDrawsABand()
    {
        DigitalTimingPlot plot;
        plot.resize(616, 76); // one lane of 16 px
        plot.setChannels(channelArray(1), -1, false);
        for (int ms = 0; ms < 5000; ++ms)
            plot.appendSample(sample(ms / 1000.0, quint32(ms % 2), 1));
        plot.appendSample(sample(5.0, 1, 1));
        plot.setNow(10.0);
        const QImage image = plot.grab().toImage();
        const QRectF r = plot.plotRect();
        auto red = [&](double x, double y) {
            const QColor c = image.pixelColor(int(x), int(y));
            return c.red() > 200 && c.green() < 80 && c.blue() < 80;
        };
        const double lowY = r.top() + 16 * 0.75 - 1; // just above the low level's line
        const double highY = r.top() + 16 * 0.25;
        const double midY = r.top() + 8;
        const double fastX = r.left() + r.width() * 0.25; // 2.5 s
        QVERIFY(red(fastX, highY) && red(fastX, midY) && red(fastX, lowY));
        const double slowX = r.left() + r.width() * 0.75; // 7.5 s: high only
        QVERIFY(red(slowX, highY));
        QVERIFY(!red(slowX, midY) && !red(slowX, lowY));
    }
};

QTEST_MAIN(TestDigitalTimingPlot)
#include "tst_digitaltimingplot.moc"
