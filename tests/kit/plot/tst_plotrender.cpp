// The plot's drawing arithmetic: ticks and their labels, and the screen path that keeps every
// pixel column's extremes, checked against numpy's reduction of the same samples.
#include "common/pythonoracle.h"
#include "kit/plot/plotrender.h"
#include "kit/plot/plotseries.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <map>

using namespace SableQt;
using namespace SableQt::plotstore;

class TestPlotRender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tickStepIsOneTwoOrFive_data()
    {
        QTest::addColumn<double>("range");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<double>("step");
        QTest::newRow("0..9999 in 6") << 9999.0 << 6 << 2000.0;
        QTest::newRow("0..1 in 5") << 1.0 << 5 << 0.2;
        QTest::newRow("just below root 2") << 1.414 << 1 << 1.0;
        QTest::newRow("just below root 10") << 3.16 << 1 << 2.0;
        QTest::newRow("just below root 50") << 7.07 << 1 << 5.0;
        QTest::newRow("above root 50") << 7.2 << 1 << 10.0;
        QTest::newRow("wanted below 2 counts as 1") << 30.0 << 0 << 20.0;
        QTest::newRow("tiny") << 3e-9 << 3 << 1e-9;
        QTest::newRow("zero range") << 0.0 << 5 << 0.0;
        QTest::newRow("negative range") << -4.0 << 5 << 0.0;
        QTest::newRow("NaN") << std::nan("") << 5 << 0.0;
        QTest::newRow("infinite") << HUGE_VAL << 5 << 0.0;
    }

    void tickStepIsOneTwoOrFive()
    {
        QFETCH(double, range);
        QFETCH(int, wanted);
        QFETCH(double, step);
        QCOMPARE(niceTickStep(range, wanted), step);
    }

    void ticksAreTheMultiplesInside_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("step");
        QTest::addColumn<QList<double>>("ticks");
        QTest::newRow("0..9999 by 2000") << 0.0 << 9999.0 << 2000.0 << QList<double>{0, 2000, 4000, 6000, 8000};
        QTest::newRow("-0.3..0.5 by 0.2, zero exact") << -0.3 << 0.5 << 0.2 << QList<double>{-0.2, 0, 0.2, 0.4};
        QTest::newRow("ends on ticks") << 1.0 << 3.0 << 1.0 << QList<double>{1, 2, 3};
        QTest::newRow("102 ticks are too many") << 0.0 << 101.0 << 1.0 << QList<double>{};
        QTest::newRow("101 ticks pass") << 0.0 << 100.0 << 1.0 << QList<double>([] {
            QList<double> all;
            for (int i = 0; i <= 100; ++i)
                all.append(i);
            return all;
        }());
        QTest::newRow("no step") << 0.0 << 1.0 << 0.0 << QList<double>{};
        QTest::newRow("reversed") << 2.0 << 1.0 << 0.5 << QList<double>{};
        QTest::newRow("not finite") << -HUGE_VAL << 1.0 << 0.5 << QList<double>{};
    }

    void ticksAreTheMultiplesInside()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, step);
        QFETCH(QList<double>, ticks);
        const QList<double> got = tickValues(low, high, step);
        QCOMPARE(got.size(), ticks.size());
        for (int i = 0; i < got.size(); ++i) {
            QVERIFY2(std::abs(got[i] - ticks[i]) < 1e-12, qPrintable(QString::number(got[i])));
            if (ticks[i] == 0)
                QCOMPARE(got[i], 0.0);
        }
    }

    void axisNumbersCarryTheStepsDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.5 by 0.5") << 2.5 << 0.5 << "2.5";
        QTest::newRow("3 by 5") << 3.0 << 5.0 << "3";
        QTest::newRow("0.123456789 by 1e-7") << 0.123456789 << 1e-7 << "0.12345679";
        QTest::newRow("0.4 by 0.2") << 0.4 << 0.2 << "0.4";
        QTest::newRow("0.6000000001 by 0.2") << 0.6000000001 << 0.2 << "0.6";
        QTest::newRow("1.25 by 1") << 1.25 << 1.0 << "1.3";
        QTest::newRow("1234.5 by 2000, half away from zero") << 1234.5 << 2000.0 << "1235";
        QTest::newRow("negative step") << 0.25 << -0.05 << "0.25";
        QTest::newRow("zero step: 8 decimals") << 1.0 / 3 << 0.0 << "0.33333333";
        QTest::newRow("NaN step") << 2.0 << std::nan("") << "2";
        QTest::newRow("whole value with decimals") << 4.0 << 0.01 << "4";
    }

    void axisNumbersCarryTheStepsDecimals()
    {
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(QString, text);
        QCOMPARE(formatAxisNumber(value, step), text);
    }

    void pixelsMapBackToData()
    {
        const QRectF plot(58, 18, 500, 260);
        const PlotRanges r{-20, 80, 3, 7};
        const QPointF data(12.5, 4.25);
        const QPointF px = dataToPixel(plot, r, data);
        QCOMPARE(px, QPointF(58 + 500 * 0.325, 18 + 260 - 260 * 0.3125));
        const QPointF back = pixelToData(plot, r, px);
        QVERIFY(std::abs(back.x() - data.x()) < 1e-9 && std::abs(back.y() - data.y()) < 1e-9);
    }

    void decimationKeepsEveryColumnsExtremes_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("width");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("chunks, whole blocks") << 0 << 60000 << 120 << 11u;
        QTest::newRow("ring from slot 0, whole blocks") << 70000 << 60000 << 100 << 12u;
        QTest::newRow("wrapped ring, sample by sample") << 20000 << 50000 << 400 << 13u;
        QTest::newRow("few samples per column") << 0 << 3000 << 700 << 14u;
    }

    void decimationKeepsEveryColumnsExtremes()
    {
        QFETCH(int, capacity);
        QFETCH(int, samples);
        QFETCH(int, width);
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        PlotSeries s = newSeries(QStringLiteral("s"), QColor(), capacity);
        double x = 0;
        for (int i = 0; i < samples; ++i) {
            x += rng.bounded(4) == 0 ? 0.0 : rng.bounded(1.0); // sorted, with repeats
            // Spikes now and then, so that extremes sit inside blocks and columns.
            const double y = std::sin(i * 0.001) * 10 + (rng.bounded(500) == 0 ? rng.bounded(200.0) - 100 : rng.bounded(1.0));
            QVERIFY(appendToSeries(s, capacity, x, y, false));
        }
        QVERIFY(s.xSorted);
        const QRectF plot(58.0, 18.0, double(width), 240.0);
        const double xLo = sampleAt(s, capacity, s.count / 10).x() + 0.3;
        const double xHi = sampleAt(s, capacity, s.count - 1).x() - 0.7;
        PlotRanges r{xLo, xHi, -120, 120};
        int first = 0;
        int last = 0;
        visibleIndexRange(s, capacity, xLo, xHi, &first, &last, true);
        QVERIFY(last - first > 2 * width);
        buildSeriesPath(s, capacity, first, last, plot, r, width, true);
        QVERIFY(s.path.size() <= 4 * width + 2);
        QCOMPARE(s.path.first(), dataToPixel(plot, r, sampleAt(s, capacity, first)));
        QCOMPARE(s.path.last(), dataToPixel(plot, r, sampleAt(s, capacity, last - 1)));
        QCOMPARE(s.fillPath.size(), s.path.size() + 2);
        for (int i = 1; i < s.path.size(); ++i)
            QVERIFY(s.path[i].x() >= s.path[i - 1].x()); // never goes back

        // Extremes per column in the path, against numpy over every sample of the window.
        std::map<int, std::pair<double, double>> drawn;
        for (const QPointF &p : std::as_const(s.path)) {
            if (p.x() < plot.left() || p.x() > plot.right())
                continue;
            const int c = std::clamp(int(std::floor(p.x() - plot.left())), 0, width - 1);
            auto it = drawn.find(c);
            if (it == drawn.end())
                drawn[c] = {p.y(), p.y()};
            else
                it->second = {std::min(it->second.first, p.y()), std::max(it->second.second, p.y())};
        }
        QByteArray input = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                               .arg(plot.left(), 0, 'g', 17).arg(plot.width(), 0, 'g', 17)
                               .arg(plot.top(), 0, 'g', 17).arg(plot.height(), 0, 'g', 17)
                               .arg(r.xMin, 0, 'g', 17).arg(r.xMax, 0, 'g', 17).arg(r.yMin, 0, 'g', 17)
                               .arg(r.yMax, 0, 'g', 17).arg(width).toLatin1();
        for (int k = first; k < last; ++k) {
            const QPointF p = sampleAt(s, capacity, k);
            input += QByteArray::number(p.x(), 'g', 17) + ' ' + QByteArray::number(p.y(), 'g', 17) + '\n';
        }
        QStringList lines;
        QString error;
        QVERIFY2(vtltest::runOracleScript(QStringLiteral(VTL_SOURCE_DIR "/tests/kit/plot/column_minmax.py"), input,
                                          &lines, &error),
                 qPrintable(error));
        QCOMPARE(int(lines.size()), int(drawn.size()));
        for (const QString &line : std::as_const(lines)) {
            const QStringList f = line.split(u' ');
            const int c = f[0].toInt();
            QVERIFY2(drawn.count(c), qPrintable(line));
            QVERIFY2(std::abs(drawn[c].first - f[1].toDouble()) < 1e-9, qPrintable(line));
            QVERIFY2(std::abs(drawn[c].second - f[2].toDouble()) < 1e-9, qPrintable(line));
        }
    }

    void unsortedSeriesKeepsTheLargestTriangles()
    {
        PlotSeries s = newSeries(QStringLiteral("s"), QColor(), 0);
        QRandomGenerator rng(21);
        const int n = 5000;
        for (int i = 0; i < n; ++i)
            appendToSeries(s, 0, rng.bounded(100.0), rng.bounded(10.0), false);
        appendToSeries(s, 0, 50, 1000, false); // one outlier that must survive
        for (int i = 0; i < 200; ++i)
            appendToSeries(s, 0, rng.bounded(100.0), rng.bounded(10.0), false);
        QVERIFY(!s.xSorted);
        const QRectF plot(0, 0, 300, 200);
        const PlotRanges r{0, 100, 0, 1000};
        buildSeriesPath(s, 0, 0, s.count, plot, r, 300, true);
        QVERIFY(s.path.size() <= 600);
        QVERIFY(s.path.size() >= 300);
        QCOMPARE(s.path.first(), dataToPixel(plot, r, sampleAt(s, 0, 0)));
        QCOMPARE(s.path.last(), dataToPixel(plot, r, sampleAt(s, 0, s.count - 1)));
        QVERIFY(s.path.contains(dataToPixel(plot, r, QPointF(50, 1000))));
    }

    void smallWindowsAreDrawnSampleBySample()
    {
        PlotSeries s = newSeries(QStringLiteral("s"), QColor(), 8);
        for (int i = 0; i < 3; ++i)
            appendToSeries(s, 8, i, i, false);
        const QRectF plot(0, 0, 100, 100);
        const PlotRanges r{0, 2, 0, 2};
        buildSeriesPath(s, 8, 0, 3, plot, r, 100, true); // n <= 3: never reduced
        QCOMPARE(s.path, (QList<QPointF>{QPointF(0, 100), QPointF(50, 50), QPointF(100, 0)}));
        QCOMPARE(s.fillPath.first(), QPointF(0, 100));
        QCOMPARE(s.fillPath.last(), QPointF(100, 100));
        QCOMPARE(s.cachedFirst, 0);
        QCOMPARE(s.cachedLast, 3);
        buildSeriesPath(s, 8, 1, 2, plot, r, 100, false);
        QCOMPARE(s.path.size(), 1);
        QVERIFY(s.fillPath.isEmpty());
    }
};

QTEST_MAIN(TestPlotRender)
#include "tst_plotrender.moc"
