// The plot's drawing arithmetic: ticks and their labels, and the screen path that keeps every
// pixel column's extremes, checked against numpy's reduction of the same samples.
#include "common/pythonoracle.h"
#include "common/testpaths.h"
#include "kit/plot/plotrender.h"
#include "kit/plot/plotseries.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

using namespace SableQt;
using namespace SableQt::plotstore;

namespace {

// The column reduction read literally: every window sample goes through sampleAt and
// dataToPixel into its column, whole blocks as four samples, and the columns are emitted in order.
QList<QPointF> columnReductionByTheBook(const PlotSeries &s, int capacity, int first, int last, const QRectF &p,
                                        const PlotRanges &r, int width)
{
    // An index of -1 means no sample yet, and the inverted limits let the first ordinary value set
    // both extremes. A column with one sample ends up with four equal indices.
    struct Column
    {
        int first = -1, last = -1, minIndex = -1, maxIndex = -1;
        double minY = std::numeric_limits<double>::max(), maxY = -std::numeric_limits<double>::max();
    };
    // A width of 0 or less still gives one column, so the vector is not empty and the clamp below
    // keeps a valid range.
    const int columns = std::max(1, width);
    std::vector<Column> cols(static_cast<size_t>(columns));
    // A point exactly on the right edge would floor to one column too many: with left 58 and 120
    // columns, x = 178 gives 120, which the clamp moves into column 119.
    auto columnOf = [&](double px) { return std::clamp(int(std::floor(px - p.left())), 0, columns - 1); };
    // Samples left or right of the plot belong to no column. The window may hold such neighbours,
    // and its two ends still reach the path through put() below.
    auto add = [&](int k) {
        const QPointF d = sampleAt(s, capacity, k);
        const double px = dataToPixel(p, r, d).x();
        if (px < p.left() || px > p.right())
            return;
        Column &c = cols[size_t(columnOf(px))];
        // The block branch can hand over a maximum that lies before the minimum it has just added,
        // so first and last are worked out by comparison and not by order of arrival.
        c.first = c.first < 0 ? k : std::min(c.first, k);
        c.last = std::max(c.last, k);
        // The strict comparisons, here and for the maximum, keep the sample added first when
        // values tie. That decides which index is emitted, so a change to >= or <= would alter the
        // path on flat data.
        if (d.y() < c.minY) {
            c.minY = d.y();
            c.minIndex = k;
        }
        if (d.y() > c.maxY) {
            c.maxY = d.y();
            c.maxIndex = k;
        }
    };
    // Block extremes are stored by k / BlockSize, so they are used only without a ring or with its
    // head at slot 0. The window must also average more than 32 samples per column: at 120
    // columns, more than 3840.
    const bool blocks = (capacity <= 0 || s.head == 0) && last - first > 32 * columns;
    for (int k = first; k < last;) {
        const int b = k / BlockSize;
        const int end = k + BlockSize - 1;
        // A block counts as a whole only if it starts on a block boundary, ends inside the window
        // and has stored extremes. A window starting mid-block therefore goes sample by sample up
        // to the next boundary.
        if (blocks && k % BlockSize == 0 && k + BlockSize <= last && b < s.blockMin.size()) {
            // With x sorted, both ends of the block in one column mean that everything between
            // them is in it too. A block that straddles two columns or an edge of the plot drops
            // through to the single-sample step.
            const double x0 = dataToPixel(p, r, sampleAt(s, capacity, k)).x();
            const double x1 = dataToPixel(p, r, sampleAt(s, capacity, end)).x();
            if (x0 >= p.left() && x0 <= p.right() && x1 >= p.left() && x1 <= p.right()
                && columnOf(x0) == columnOf(x1)) {
                add(k);
                // A stored index outside k..end is passed over, so no sample of another block can
                // get into this column.
                if (s.blockMinIndex[b] >= k && s.blockMinIndex[b] <= end)
                    add(s.blockMinIndex[b]);
                if (s.blockMaxIndex[b] >= k && s.blockMaxIndex[b] <= end)
                    add(s.blockMaxIndex[b]);
                // The block's two end samples are added beside its extremes, because they may be
                // the first or last sample of the whole column.
                add(end);
                k += BlockSize;
                continue;
            }
        }
        add(k++);
    }
    QList<QPointF> path;
    int emitted = first - 1;
    // Indices must grow strictly, which removes repeats and also the -1 of an unset index. A
    // column with first 10, minimum 10, maximum 14 and last 14 emits just 10 and 14.
    auto put = [&](int k) {
        if (k >= first && k < last && k > emitted) {
            emitted = k;
            path.append(dataToPixel(p, r, sampleAt(s, capacity, k)));
        }
    };
    // The ends of the window are emitted even when they lie outside the plot, so the line runs on
    // across the edge and does not stop at the first visible sample.
    put(first);
    for (const Column &c : cols) {
        if (c.first < 0)
            continue;
        put(c.first);
        // The earlier extreme goes first. With the minimum at 12 and the maximum at 10, emitting
        // 12 first would make put() reject 10 and lose the peak.
        put(std::min(c.minIndex, c.maxIndex));
        put(std::max(c.minIndex, c.maxIndex));
        put(c.last);
    }
    put(last - 1);
    return path;
}

// A decimated curve as the plot draws it: gradient fill without antialiasing, then the
// one-pixel line of the path on top.
QImage drawnCurve(const QList<QPointF> &fill, const QList<QPointF> &path, const QRectF &plot, double shift = 0)
{
    QImage image(int(plot.right() + 20 + shift), int(plot.bottom()) + 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(248, 250, 252));
    QPainter painter(&image);
    // Translating before the clip, gradient and paths are set moves them all together, so a shift
    // changes where the drawing falls on the pixel grid but not its shape.
    painter.translate(shift, 0);
    painter.setClipRect(plot.adjusted(1, 1, -1, -1));
    // The tint fades from alpha 34 at the top of the plot to nothing at the bottom, so it gets
    // weaker the lower a pixel lies, whatever the height of the curve.
    QLinearGradient gradient(plot.topLeft(), plot.bottomLeft());
    gradient.setColorAt(0, QColor(22, 163, 74, 34));
    gradient.setColorAt(1, QColor(22, 163, 74, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPolygon(fill.constData(), int(fill.size()), Qt::OddEvenFill);
    QPen pen(QColor(22, 163, 74), 1.0);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(path.constData(), int(path.size()));
    return image;
}

} // namespace

// Each slot ending in _data fills the table of rows for the slot of the same name, which Qt Test
// then runs once per row. Random input comes from fixed seeds, so a failing row can be repeated.
class TestPlotRender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tickStepIsOneTwoOrFive_data()
    {
        QTest::addColumn<double>("range");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<double>("step");
        // 9999 / 6 = 1666.5, or 1.67 times 1000. That lies between root 2 and root 10, so the
        // factor is 2 and the step 2000. The next rows probe the switching points between the
        // factors 1, 2, 5 and 10.
        QTest::newRow("0..9999 in 6") << 9999.0 << 6 << 2000.0;
        QTest::newRow("0..1 in 5") << 1.0 << 5 << 0.2;
        QTest::newRow("just below root 2") << 1.414 << 1 << 1.0;
        QTest::newRow("just below root 10") << 3.16 << 1 << 2.0;
        QTest::newRow("just below root 50") << 7.07 << 1 << 5.0;
        QTest::newRow("above root 50") << 7.2 << 1 << 10.0;
        // Taken as one wanted tick, the range of 30 is 3 times 10, just under root 10, which gives
        // 20.
        QTest::newRow("wanted below 2 counts as 1") << 30.0 << 0 << 20.0;
        QTest::newRow("tiny") << 3e-9 << 3 << 1e-9;
        // A range without a usable size expects a step of 0, the value for which the tick test
        // below expects an empty list.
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
        // -0.3 / 0.2 = -1.5 and 0.5 / 0.2 = 2.5, so the multiples inside run from -1 to 2 and give
        // four ticks.
        QTest::newRow("-0.3..0.5 by 0.2, zero exact") << -0.3 << 0.5 << 0.2 << QList<double>{-0.2, 0, 0.2, 0.4};
        QTest::newRow("ends on ticks") << 1.0 << 3.0 << 1.0 << QList<double>{1, 2, 3};
        // Both ends count: 0 to 101 by 1 holds 102 multiples and yields no ticks at all rather
        // than a shortened list, while 0 to 100 holds 101 and is accepted.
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
        // The sizes are compared first because the loop indexes both lists with the same i.
        QCOMPARE(got.size(), ticks.size());
        for (int i = 0; i < got.size(); ++i) {
            QVERIFY2(std::abs(got[i] - ticks[i]) < 1e-12, qPrintable(QString::number(got[i])));
            // The tolerance above would let a rounding remainder such as 5e-17 pass as zero.
            // Comparing a double with 0.0 in QCOMPARE accepts nothing but zero itself.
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
        // A step of 1 still leaves one decimal, whereas the step of 2000 in the next row leaves
        // none. 1.25 and 1234.5 are exact in binary, so both rows test a true tie, which goes away
        // from zero.
        QTest::newRow("1.25 by 1") << 1.25 << 1.0 << "1.3";
        QTest::newRow("1234.5 by 2000, half away from zero") << 1234.5 << 2000.0 << "1235";
        QTest::newRow("negative step") << 0.25 << -0.05 << "0.25";
        QTest::newRow("zero step: 8 decimals") << 1.0 / 3 << 0.0 << "0.33333333";
        QTest::newRow("NaN step") << 2.0 << std::nan("") << "2";
        // Trailing zeros are dropped, so the label is not padded to the decimals that the step
        // would allow.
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
        // x lies (12.5 + 20) / 100 = 0.325 of the way across, at 220.5. y lies (4.25 - 3) / 4 =
        // 0.3125 of the way up and is measured from the bottom edge at 278, giving 196.75, since
        // pixel rows grow downwards.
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
        // The rows cover both routes of the reduction. The first two have hundreds of samples per
        // column in unwrapped storage. The third puts 50000 samples through a ring of 20000, and
        // the last has about four per column.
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
        // The window begins past the sample a tenth of the way in and ends short of the newest
        // one, so there is data beyond both edges.
        const double xLo = sampleAt(s, capacity, s.count / 10).x() + 0.3;
        const double xHi = sampleAt(s, capacity, s.count - 1).x() - 0.7;
        PlotRanges r{xLo, xHi, -120, 120};
        int first = 0;
        int last = 0;
        visibleIndexRange(s, capacity, xLo, xHi, &first, &last, true);
        // With no more than 2 * width samples, the size limit below would hold even if nothing had
        // been dropped.
        QVERIFY(last - first > 2 * width);
        buildSeriesPath(s, capacity, first, last, plot, r, width, true);
        // Up to four points per column (first, both extremes, last) plus the two ends of the
        // window.
        QVERIFY(s.path.size() <= 4 * width + 2);
        QCOMPARE(s.path.first(), dataToPixel(plot, r, sampleAt(s, capacity, first)));
        QCOMPARE(s.path.last(), dataToPixel(plot, r, sampleAt(s, capacity, last - 1)));
        // The fill has two points more than the line, one at each end, to take it down to the
        // base.
        QCOMPARE(s.fillPath.size(), s.path.size() + 2);
        for (int i = 1; i < s.path.size(); ++i)
            QVERIFY(s.path[i].x() >= s.path[i - 1].x()); // never goes back

        // Extremes per column in the path, against numpy over every sample of the window.
        std::map<int, std::pair<double, double>> drawn;
        for (const QPointF &p : std::as_const(s.path)) {
            // The path's ends may lie beyond the plot and belong to no column. Counting them would
            // clamp them into the outermost columns and spoil those extremes.
            if (p.x() < plot.left() || p.x() > plot.right())
                continue;
            const int c = std::clamp(int(std::floor(p.x() - plot.left())), 0, width - 1);
            auto it = drawn.find(c);
            if (it == drawn.end())
                drawn[c] = {p.y(), p.y()};
            else
                it->second = {std::min(it->second.first, p.y()), std::max(it->second.second, p.y())};
        }
        // The first line holds the plot rectangle, the ranges and the width, followed by one "x y"
        // line per sample. Seventeen significant digits carry a double over exactly; fewer could
        // move a sample near a column border into the neighbouring column.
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
        QVERIFY2(vtltest::runOracleScript(vtltest::sourcePath("tests/kit/plot/column_minmax.py"), input,
                                          &lines, &error),
                 qPrintable(error));
        // Equal counts, together with the lookup of each line's column below, show that no column
        // was lost and none was invented.
        QCOMPARE(int(lines.size()), int(drawn.size()));
        for (const QString &line : std::as_const(lines)) {
            const QStringList f = line.split(u' ');
            const int c = f[0].toInt();
            QVERIFY2(drawn.count(c), qPrintable(line));
            QVERIFY2(std::abs(drawn[c].first - f[1].toDouble()) < 1e-9, qPrintable(line));
            QVERIFY2(std::abs(drawn[c].second - f[2].toDouble()) < 1e-9, qPrintable(line));
        }
    }

    void decimationReadsLikeTheColumnByColumnRule_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("step");
        QTest::addColumn<quint32>("seed");
        // The first two rows have enough samples per column for whole blocks, and the ring in the
        // second does not wrap. In the fourth, 9000 samples stay far below 32 * 1084 = 34688, so
        // the rule goes sample by sample.
        QTest::newRow("chunks, whole blocks") << 0 << 90000 << 97 << 58.0 << 1.0 << 31u;
        QTest::newRow("ring from slot 0, whole blocks") << 100000 << 80000 << 120 << 40.5 << 0.5 << 32u;
        QTest::newRow("ring across its seam") << 30000 << 75000 << 700 << 58.0 << 1.0 << 33u;
        QTest::newRow("chunk boundaries, few per column") << 0 << 9000 << 1084 << 58.0 << 0.01 << 34u;
        QTest::newRow("fractional plot edge, x far from 0") << 12000 << 40000 << 333 << 57.25 << 1e-3 << 35u;
    }

    void decimationReadsLikeTheColumnByColumnRule()
    {
        QFETCH(int, capacity);
        QFETCH(int, samples);
        QFETCH(int, width);
        QFETCH(double, left);
        QFETCH(double, step);
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        PlotSeries s = newSeries(QStringLiteral("s"), QColor(), capacity);
        // Starting at 1e6 puts a large offset under small steps. Doubles there are about 1.2e-10
        // apart, so the order of the arithmetic can show in the pixel positions.
        double x = 1e6;
        for (int i = 0; i < samples; ++i) {
            x += rng.bounded(5) == 0 ? 0.0 : step * rng.bounded(2.0); // sorted, with repeats
            const double y = std::sin(i * 0.002) * 10 + rng.bounded(3.0) + (rng.bounded(300) == 0 ? 50 : 0);
            QVERIFY(appendToSeries(s, capacity, x, y, false));
        }
        const QRectF plot(left, 18.0, double(width), 300.0);
        // Windows starting before, at and inside the data, so that samples fall on both sides.
        const double oldest = sampleAt(s, capacity, 0).x();
        const double newest = sampleAt(s, capacity, s.count - 1).x();
        for (const double from : {oldest - 5 * step, oldest, oldest + (newest - oldest) * 0.37}) {
            const double to = newest - (newest - oldest) * 0.05;
            const PlotRanges r{from, to, -10, 70};
            int first = 0;
            int last = 0;
            visibleIndexRange(s, capacity, from, to, &first, &last, true);
            QVERIFY(last - first > 2 * width);
            buildSeriesPath(s, capacity, first, last, plot, r, width, true);
            // This compares the whole path, point by point and in order. It is stricter than the
            // check of extremes, since it also covers each column's first and last sample, ties
            // and dropped repeats.
            QCOMPARE(s.path, columnReductionByTheBook(s, capacity, first, last, plot, r, width));
        }
    }

    void columnFillCoversTheDrawnPixels_data()
    {
        QTest::addColumn<double>("noise");
        QTest::addColumn<double>("outside");
        QTest::addColumn<double>("shift");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("smooth") << 0.5 << 0.0 << 0.0 << 41u;
        QTest::newRow("noisy") << 60.0 << 0.0 << 0.0 << 42u;
        QTest::newRow("spiky") << 400.0 << 0.0 << 0.0 << 43u;
        QTest::newRow("ends far outside") << 20.0 << 1e7 << 0.0 << 44u;
        QTest::newRow("widget offset in the window") << 60.0 << 0.0 << 37.0 << 45u;
        // With a shift of 0.5, device pixel centres fall on whole path coordinates and no longer
        // on halves, so the outline must take its heights at other places.
        QTest::newRow("half a pixel off the grid") << 60.0 << 0.0 << 0.5 << 48u;
    }

    void columnFillCoversTheDrawnPixels()
    {
        QFETCH(double, noise);
        QFETCH(double, outside);
        QFETCH(double, shift);
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        const QRectF plot(58, 18, 500, 260);
        // A decimated path: a few points per column, x never going back, y anywhere.
        QList<QPointF> path{QPointF(plot.left() - 0.4 - outside, plot.center().y())};
        // Steps average 0.2 pixels, so the path has about five points per column and some 2500 in
        // all.
        for (double x = plot.left() + rng.bounded(0.5); x < plot.right(); x += rng.bounded(0.4))
            path.append(QPointF(x, plot.center().y() + 80 * std::sin(x * 0.02) + noise * (rng.bounded(1.0) - 0.5)));
        path.append(QPointF(plot.right() + 0.3 + outside, plot.top() + 30));
        // The reference polygon takes the full path and drops to the base under its first and last
        // points; drawPolygon closes it along the bottom.
        QList<QPointF> fill{QPointF(path.first().x(), plot.bottom())};
        fill.append(path);
        fill.append(QPointF(path.last().x(), plot.bottom()));

        QList<QPointF> outline;
        // Without antialiasing a pixel is filled according to its centre, so the curve's height at
        // each column centre is enough. The shift tells the function where those centres are.
        columnFillOutline(path, plot.left(), plot.right(), plot.bottom(), &outline, shift);
        QVERIFY(outline.size() <= plot.width() + 8); // one point per column
        QCOMPARE(outline.first(), QPointF(path.first().x(), plot.bottom()));
        QCOMPARE(outline.last(), QPointF(path.last().x(), plot.bottom()));
        // Both images get the same line from the full path, so differing pixels can come only from
        // the fill.
        const QImage expected = drawnCurve(fill, path, plot, shift);
        const QImage drawn = drawnCurve(outline, path, plot, shift);
        int differing = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                differing += expected.pixel(x, y) != drawn.pixel(x, y);
        QCOMPARE(differing, 0);
        // And the fill is there: tinted near the bottom, plain above the curve (where it stays
        // below the top).
        const int column = int(plot.center().x() + shift);
        // At 40 pixels above the base the gradient still has an alpha of about 34 * 39.5 / 260 =
        // 5, enough to change the background colour.
        QVERIFY(drawn.pixelColor(column, int(plot.bottom()) - 40) != QColor(248, 250, 252));
        // With noise 60 the curve reaches no higher than 148 - 80 - 30 = 38, well below row 21,
        // which is sampled here. With noise 400 it can pass the top, so the fill may rightly cover
        // that row.
        if (noise < 100)
            QCOMPARE(drawn.pixelColor(column, int(plot.top()) + 3), QColor(248, 250, 252));
    }

    void columnFillOfShortPaths()
    {
        // The list starts with a leftover point, so finding it empty afterwards shows that the
        // function clears its output even when it has nothing to draw.
        QList<QPointF> outline{QPointF(1, 1)};
        columnFillOutline({QPointF(3, 4)}, 0, 100, 50, &outline);
        QVERIFY(outline.isEmpty());
        // Both ends inside one column: no centre between them.
        columnFillOutline({QPointF(10.6, 4), QPointF(10.9, 8)}, 0, 100, 50, &outline);
        // The nearest centres, 10.5 and 11.5, lie outside 10.6 to 10.9, which leaves the two path
        // ends and their feet on the base at 50.
        QCOMPARE(outline, (QList<QPointF>{QPointF(10.6, 50), QPointF(10.6, 4), QPointF(10.9, 8), QPointF(10.9, 50)}));
        // A vertical step exactly on a centre takes the height reached first.
        columnFillOutline({QPointF(9.5, 0), QPointF(10.5, 10), QPointF(10.5, 20), QPointF(11.5, 30)}, 0, 100, 50,
                          &outline);
        // At the centre 10.5 the path has heights 10 and 20, and 10 is kept. The ends at 9.5 and
        // 11.5 are centres themselves and appear once on the curve.
        QCOMPARE(outline, (QList<QPointF>{QPointF(9.5, 50), QPointF(9.5, 0), QPointF(10.5, 10), QPointF(11.5, 30),
                                          QPointF(11.5, 50)}));
    }

    void unsortedSeriesKeepsTheLargestTriangles()
    {
        PlotSeries s = newSeries(QStringLiteral("s"), QColor(), 0);
        QRandomGenerator rng(21);
        const int n = 5000;
        for (int i = 0; i < n; ++i)
            appendToSeries(s, 0, rng.bounded(100.0), rng.bounded(10.0), false);
        appendToSeries(s, 0, 50, 1000, false); // one outlier that must survive
        // Samples after the outlier keep it from being the last one, which is in the path in any
        // case and would prove nothing.
        for (int i = 0; i < 200; ++i)
            appendToSeries(s, 0, rng.bounded(100.0), rng.bounded(10.0), false);
        QVERIFY(!s.xSorted);
        const QRectF plot(0, 0, 300, 200);
        const PlotRanges r{0, 100, 0, 1000};
        buildSeriesPath(s, 0, 0, s.count, plot, r, 300, true);
        // For 300 pixels, the 5201 samples must come down to between one and two points per pixel
        // of width.
        QVERIFY(s.path.size() <= 600);
        QVERIFY(s.path.size() >= 300);
        QCOMPARE(s.path.first(), dataToPixel(plot, r, sampleAt(s, 0, 0)));
        QCOMPARE(s.path.last(), dataToPixel(plot, r, sampleAt(s, 0, s.count - 1)));
        // The ordinary samples span at most 2 of the 200 pixels in height, while the outlier
        // reaches the top edge, so losing it would visibly change the curve.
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
        // The first sample already lies on the base, so the foot of the fill coincides with it.
        // The last is at the top, and its foot is at (100, 100).
        QCOMPARE(s.fillPath.first(), QPointF(0, 100));
        QCOMPARE(s.fillPath.last(), QPointF(100, 100));
        QCOMPARE(s.cachedFirst, 0);
        QCOMPARE(s.cachedLast, 3);
        // The same series is built again without a fill. The earlier call left a fill path behind,
        // so the empty one expected below shows that it is cleared and not kept beside a newer
        // line.
        buildSeriesPath(s, 8, 1, 2, plot, r, 100, false);
        QCOMPARE(s.path.size(), 1);
        QVERIFY(s.fillPath.isEmpty());
    }
};

// The macro supplies main(). Since the class with Q_OBJECT is defined in a .cpp file, its moc
// output has to be included here, after the class.
QTEST_MAIN(TestPlotRender)
#include "tst_plotrender.moc"
