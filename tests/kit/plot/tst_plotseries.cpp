// The plot's sample store, against a plain model kept beside it under random traffic, and the
// storage cases one can check by hand.
#include "kit/kittest.h"
#include "kit/plot/plotseries.h"
#include "kit/plot/realtimeplotwidget.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <deque>
#include <limits>

using namespace SableQt;
using namespace SableQt::plotstore;

namespace {

// Seed for every running minimum, and its negation for every maximum. Finite y values here stay
// within -1000 to 1000, so a minimum still equal to Largest means no sample was seen.
constexpr double Largest = std::numeric_limits<double>::max();

// What a series should hold: the kept samples in order and how many went in since the last
// reset, from which the ring slot of every sample follows.
struct Model
{
    std::deque<QPointF> samples;
    // Counts evicted samples too, unlike samples.size(); the difference is how far the ring has
    // moved on since slot 0.
    qint64 appendedSinceReset = 0;

    void append(const QPointF &p, int capacity)
    {
        samples.push_back(p);
        ++appendedSinceReset;
        // Capacity 0 means unbounded, so nothing is evicted. Otherwise one append adds one sample,
        // and dropping one is enough to restore the limit.
        if (capacity > 0 && int(samples.size()) > capacity)
            samples.pop_front();
    }
    // Mirrors a clear or a change of capacity: the newest keep samples survive and count as if
    // just written from slot 0 on. With 100 samples and keep 10, appendedSinceReset becomes 10 and
    // the oldest survivor has slot 0.
    void reset(int keep)
    {
        while (int(samples.size()) > keep)
            samples.pop_front();
        appendedSinceReset = qint64(samples.size());
    }
    int slotOf(int index, int capacity) const
    {
        // Unbounded storage never evicts, so index and slot are the same.
        if (capacity <= 0)
            return index;
        // The oldest kept sample was append number appended - size, and slots repeat every
        // capacity appends. With capacity 3 and 7 appends, index 0 gives (7 - 3 + 0) % 3 = 1 and
        // the newest, index 2, gives 6 % 3 = 0.
        return int((appendedSinceReset - qint64(samples.size()) + index) % capacity);
    }
    bool sorted() const
    {
        // Only a strict step backwards breaks the order; equal neighbours count as sorted.
        // Starting at 1 also makes empty and single-sample series sorted.
        for (size_t i = 1; i < samples.size(); ++i)
            if (samples[i].x() < samples[i - 1].x())
                return false;
        return true;
    }
};

// A coordinate that is mostly increasing, sometimes repeated, backwards, or not finite.
double nextX(QRandomGenerator &rng, double last)
{
    // Out of 100 draws: 70 step forward by less than 3, 8 repeat the last x, 14 go back by less
    // than 50, and 8 are not finite. The caller moves last only for accepted points, so NaN or
    // infinity never becomes the base of the next x.
    const int pick = rng.bounded(100);
    if (pick < 70)
        return last + rng.bounded(3.0);
    if (pick < 78)
        return last;
    if (pick < 92)
        return last - rng.bounded(50.0);
    if (pick < 95)
        return std::numeric_limits<double>::quiet_NaN();
    if (pick < 97)
        return std::numeric_limits<double>::infinity();
    return -std::numeric_limits<double>::infinity();
}

double nextY(QRandomGenerator &rng)
{
    const int pick = rng.bounded(100);
    if (pick < 3)
        return std::numeric_limits<double>::quiet_NaN();
    if (pick < 10)
        return double(rng.bounded(5)); // repeated values, to exercise ties at block extremes
    return rng.bounded(2000.0) - 1000.0;
}

} // namespace

class TestPlotSeries : public QObject
{
    Q_OBJECT

private:
    // Compares every observable of the record with the model; a description of the first mismatch.
    static QString mismatch(const PlotSeries &s, const Model &m, int capacity, QRandomGenerator &rng)
    {
        const int count = int(m.samples.size());
        if (s.count != count)
            return QStringLiteral("count %1, expected %2").arg(s.count).arg(count);
        // The flag is checked twice: against the true order of the samples, and against the
        // inversion counter, which has to come back to exactly zero once the last inversion is
        // evicted.
        if (s.xSorted != m.sorted() || s.xSorted != (s.xInversions == 0))
            return QStringLiteral("xSorted %1 (inversions %2)").arg(s.xSorted).arg(s.xInversions);
        for (int i = 0; i < count; ++i)
            if (sampleAt(s, capacity, i) != m.samples[size_t(i)])
                return QStringLiteral("sample %1").arg(i);
        // The ring list is as long as the samples held until it is full, so a half-filled ring of
        // 1000 has size 500 here. The head must be a valid slot at any fill level.
        if (capacity > 0 && (s.ring.size() != std::min(count, capacity) || s.head < 0 || s.head >= capacity))
            return QStringLiteral("ring size %1 head %2").arg(s.ring.size()).arg(s.head);
        if (s.blockMin.size() != s.blockMax.size() || s.blockMin.size() != s.blockMinIndex.size()
            || s.blockMin.size() != s.blockMaxIndex.size())
            return QStringLiteral("block lists differ in length");

        // Block extremes over the occupied slots of each block.
        const int slots = capacity > 0 ? capacity : count;
        // Rounds up, so BlockSize + 1 slots need two blocks. The floor of 1 covers an empty
        // unbounded series, which has 0 slots but is still expected to have one block.
        const int blocks = std::max(1, (slots + BlockSize - 1) / BlockSize);
        if (s.blockMin.size() < blocks)
            return QStringLiteral("%1 blocks, expected at least %2").arg(s.blockMin.size()).arg(blocks);
        QList<double> lo(blocks, Largest);
        QList<double> hi(blocks, -Largest);
        QList<double> ySlot(slots, 0);
        // An unoccupied slot reads 0 in ySlot, and 0 is also a frequent sample value, so occupancy
        // is tracked separately.
        QList<bool> used(slots, false);
        for (int i = 0; i < count; ++i) {
            // Blocks group physical slots, not logical indices. After the ring has wrapped, one
            // block can hold both the newest and the oldest samples.
            const int slot = m.slotOf(i, capacity);
            const int b = slot / BlockSize;
            lo[b] = std::min(lo[b], m.samples[size_t(i)].y());
            hi[b] = std::max(hi[b], m.samples[size_t(i)].y());
            ySlot[slot] = m.samples[size_t(i)].y();
            used[slot] = true;
        }
        for (int b = 0; b < blocks; ++b) {
            // No occupied slot in this block: both indices must be -1, while the stored min and
            // max values are left unchecked.
            if (lo[b] == Largest) {
                if (s.blockMinIndex[b] != -1 || s.blockMaxIndex[b] != -1)
                    return QStringLiteral("empty block %1 has indices").arg(b);
                continue;
            }
            if (s.blockMin[b] != lo[b] || s.blockMax[b] != hi[b])
                return QStringLiteral("block %1 min/max %2/%3, expected %4/%5")
                    .arg(b).arg(s.blockMin[b]).arg(s.blockMax[b]).arg(lo[b]).arg(hi[b]);
            // Tied values make several slots equally right, so the test asks whether the reported
            // slot is occupied and holds the extreme, not which slot it is. The indices count from
            // the start of the storage, not of the block.
            const int minSlot = s.blockMinIndex[b];
            const int maxSlot = s.blockMaxIndex[b];
            if (minSlot < 0 || minSlot >= slots || !used[minSlot] || ySlot[minSlot] != lo[b] || maxSlot < 0
                || maxSlot >= slots || !used[maxSlot] || ySlot[maxSlot] != hi[b])
                return QStringLiteral("block %1 extreme slots %2/%3 (min %4 max %5, count %6)").arg(b).arg(minSlot).arg(maxSlot).arg(lo[b]).arg(hi[b]).arg(count);
        }

        // Min/max over a random logical range, through the block summaries.
        if (count > 0) {
            // Half-open and never empty: with count 10 and first 7, last falls in 8 to 10. These
            // draws come from the generator that also drives the traffic, so adding or removing
            // one here changes what every seed does afterwards.
            const int first = rng.bounded(count);
            const int last = first + 1 + rng.bounded(count - first);
            double yMin = Largest;
            double yMax = -Largest;
            logicalRangeMinMaxY(s, capacity, first, last, &yMin, &yMax);
            double eMin = Largest;
            double eMax = -Largest;
            for (int i = first; i < last; ++i) {
                eMin = std::min(eMin, m.samples[size_t(i)].y());
                eMax = std::max(eMax, m.samples[size_t(i)].y());
            }
            if (yMin != eMin || yMax != eMax)
                return QStringLiteral("range [%1, %2) min/max").arg(first).arg(last);
        }

        // Index searches.
        for (int probe = 0; probe < 4; ++probe) {
            // Taking the limits from stored samples makes them hit x values exactly, which tests
            // whether each end is inclusive. The last probe widens the window by half a unit on
            // both sides so that it also falls between samples and beyond the ends.
            double xLo = count > 0 ? m.samples[size_t(rng.bounded(count))].x() : 0;
            double xHi = count > 0 ? m.samples[size_t(rng.bounded(count))].x() : 0;
            if (probe == 3) {
                xLo -= 0.5;
                xHi += 0.5;
            }
            if (xLo > xHi)
                std::swap(xLo, xHi);
            for (bool extend : {false, true}) {
                // -7 is never a valid result, so an output the function forgets to write shows up
                // as a mismatch.
                int first = -7;
                int last = -7;
                visibleIndexRange(s, capacity, xLo, xHi, &first, &last, extend);
                // The expectation for an unsorted series is the whole range, because samples
                // inside the window may then lie anywhere.
                int eFirst = 0;
                int eLast = count;
                if (count > 0 && m.sorted()) {
                    // Both window ends are inclusive. For x = 0, 1, 2, 3, 4 and the window [1, 2],
                    // a is 1 and b is 3; with extend the result grows by one sample on each side
                    // to 0 and 4, clamped to the series.
                    int a = 0;
                    while (a < count && m.samples[size_t(a)].x() < xLo)
                        ++a;
                    int b = a;
                    while (b < count && m.samples[size_t(b)].x() <= xHi)
                        ++b;
                    eFirst = extend ? std::max(a - 1, 0) : a;
                    eLast = extend ? std::min(b + 1, count) : b;
                } else if (count == 0) {
                    eLast = 0;
                }
                if (first != eFirst || last != eLast)
                    return QStringLiteral("visible range [%1, %2] extend %3: %4..%5, expected %6..%7")
                        .arg(xLo).arg(xHi).arg(extend).arg(first).arg(last).arg(eFirst).arg(eLast);
            }
            const double x = xLo + (xHi - xLo) * 0.37;
            // Deliberately reaches outside the series: with count 5, from runs from -1 to 5 and to
            // goes as high as 11. Empty ranges occur as well, when the second draw is 0.
            const int from = count > 0 ? rng.bounded(count + 2) - 1 : 0;
            const int to = from + rng.bounded(count + 2);
            const int k = nearestSampleIndex(s, capacity, x, from, to);
            // The search is expected to clip its range to the existing samples and to return -1
            // when nothing is left.
            const int a = std::max(0, std::min(from, count));
            const int b = std::min(to, count);
            if (from >= to || a >= b) {
                if (k != -1)
                    return QStringLiteral("nearest in empty range gave %1").arg(k);
                continue;
            }
            // The strict comparison keeps the earliest of equally near samples, and that is the
            // exact index demanded of an unsorted series.
            int best = a;
            for (int i = a + 1; i < b; ++i)
                if (std::abs(x - m.samples[size_t(i)].x()) < std::abs(x - m.samples[size_t(best)].x()))
                    best = i;
            // Has to come before the distance check, which uses k as an index into the model.
            if (k < a || k >= b)
                return QStringLiteral("nearest %1 outside [%2, %3)").arg(k).arg(a).arg(b);
            // Sorted series may pick another sample at the same x; the distance must be the least.
            if (s.xSorted ? std::abs(x - m.samples[size_t(k)].x()) != std::abs(x - m.samples[size_t(best)].x())
                          : k != best)
                return QStringLiteral("nearest to %1 in [%2, %3): %4, expected %5").arg(x).arg(a).arg(b).arg(k).arg(best);
        }
        // An empty string means the record agrees with the model; the caller tests for just that.
        return QString();
    }

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }

    void matchesPlainModelUnderRandomTraffic_data()
    {
        // Fixed seeds make a failing row repeatable. A startCapacity of 0 begins with chunk
        // storage, any other with a ring, but only until the traffic first changes the capacity.
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("startCapacity");
        QTest::newRow("ring 300, seed 1") << 1u << 300;
        QTest::newRow("ring 3, seed 2") << 2u << 3;
        QTest::newRow("ring 1000, seed 3") << 3u << 1000;
        QTest::newRow("chunks, seed 4") << 4u << 0;
        QTest::newRow("ring 256, seed 5") << 5u << 256;
        QTest::newRow("chunks, seed 6") << 6u << 0;
    }

    void matchesPlainModelUnderRandomTraffic()
    {
        QFETCH(quint32, seed);
        QFETCH(int, startCapacity);
        QRandomGenerator rng(seed);
        RealtimePlotWidget plot;
        plot.setCapacity(startCapacity);
        // Index 0 is the series the plot already has; this one becomes index 1. Two series with
        // separate models show whether traffic on one disturbs the other.
        plot.addSeries(QStringLiteral("second"));
        Model models[2];
        double lastX[2] = {0, 0};
        const int capacities[] = {0, 2, 3, 7, 255, 256, 300, 700, 1000, 5000};
        for (int step = 0; step < 60000; ++step) {
            // Of 4000 draws, 3 change the capacity, 1 clears and the rest append. Over 60000 steps
            // that is about 45 capacity draws and 15 clears, leaving room for rings to fill and
            // wrap in between.
            const int pick = rng.bounded(4000);
            if (pick < 3) {
                const int next = capacities[rng.bounded(10)];
                // Capacity 0 is unbounded, so switching to it must drop nothing.
                const int kept = next == 0 ? std::numeric_limits<int>::max() : next;
                // Has to run before setCapacity, as it compares with the old value. Growing resets
                // the model too: the samples stay, but their slots start from 0 again.
                if (next != plot.capacity()) { // an unchanged capacity leaves the ring as it is
                    for (Model &m : models)
                        m.reset(kept);
                }
                plot.setCapacity(next);
                QCOMPARE(plot.capacity(), next);
            } else if (pick < 4) {
                // lastX is left alone, so x goes on from its old level after a clear.
                for (Model &m : models)
                    m.reset(0);
                plot.clear();
            } else {
                const int series = rng.bounded(2);
                const double x = nextX(rng, lastX[series]);
                const double y = nextY(rng);
                const qint64 revision = plot.seriesData()[series].revision;
                plot.appendPoint(series, x, y);
                const bool finite = std::isfinite(x) && std::isfinite(y);
                // The revision rises by exactly one for an accepted point and stays put for a
                // refused one.
                QCOMPARE(plot.seriesData()[series].revision, revision + (finite ? 1 : 0));
                if (finite) {
                    models[series].append(QPointF(x, y), plot.capacity());
                    lastX[series] = x;
                }
            }
            // A full comparison walks all samples, so it runs only every 97 steps, plus directly
            // after each draw that may have changed the capacity or cleared the plot.
            if (step % 97 == 0 || pick < 4) {
                for (int series = 0; series < 2; ++series) {
                    const QString problem =
                        mismatch(plot.seriesData()[series], models[series], plot.capacity(), rng);
                    if (!problem.isEmpty())
                        QFAIL(qPrintable(QStringLiteral("step %1, series %2: %3").arg(step).arg(series).arg(problem)));
                }
            }
        }
    }

    void storageGrowsWithTheSamples_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("appended");
        QTest::newRow("fresh plot") << 120000 << 0;
        QTest::newRow("a few samples") << 120000 << 10;
        QTest::newRow("half full") << 1000 << 500;
        QTest::newRow("full") << 1000 << 1000;
        QTest::newRow("wrapped") << 1000 << 2500;
        QTest::newRow("capacity 3, wrapped") << 3 << 7;
    }

    // A plot holds memory for the samples it has, not for all it could hold.
    void storageGrowsWithTheSamples()
    {
        QFETCH(int, capacity);
        QFETCH(int, appended);
        RealtimePlotWidget plot;
        plot.setCapacity(capacity);
        for (int i = 0; i < appended; ++i)
            plot.appendSample(i);
        const PlotSeries &s = plot.seriesData()[0];
        QCOMPARE(s.count, std::min(appended, capacity));
        // The allocation may be at most twice the samples held, with a floor of 64 and never above
        // the capacity. Ten samples at capacity 120000 may reserve 64 slots; 500 at capacity 1000
        // may reserve all 1000.
        QVERIFY2(s.ring.capacity() <= std::min(capacity, std::max(64, 2 * s.count)),
                 qPrintable(QString::number(s.ring.capacity())));
        if (appended > 0) {
            // x and y both equal the append number here. After 2500 appends at capacity 1000, the
            // oldest sample is 1500 and the newest 2499.
            QCOMPARE(sampleAt(s, capacity, 0), QPointF(appended - s.count, appended - s.count));
            QCOMPARE(sampleAt(s, capacity, s.count - 1), QPointF(appended - 1, appended - 1));
        }
    }

    void ringKeepsTheNewestSamples()
    {
        PlotSeries s = newSeries(QStringLiteral("s"), QColor(), 3);
        for (int x = 0; x < 4; ++x)
            QVERIFY(appendToSeries(s, 3, x, x * 10, false));
        // The fourth sample overwrote slot 0, so the oldest one now sits in slot 1, where head
        // points.
        QCOMPARE(s.head, 1);
        QCOMPARE(s.count, 3);
        QCOMPARE(sampleAt(s, 3, 0), QPointF(1, 10));
        QCOMPARE(sampleAt(s, 3, 2), QPointF(3, 30));
    }

    void evictingTheInversionSortsTheSeriesAgain()
    {
        PlotSeries s = newSeries(QStringLiteral("s"), QColor(), 2);
        appendToSeries(s, 2, 5, 0, false);
        appendToSeries(s, 2, 3, 0, false);
        QVERIFY(!s.xSorted);
        // Evicts the 5 and with it the only inversion, 5 before 3; what remains is 3, 4.
        appendToSeries(s, 2, 4, 0, false);
        QVERIFY(s.xSorted);
        QCOMPARE(s.xInversions, 0);
        appendToSeries(s, 2, 4, 0, false);
        QVERIFY(s.xSorted); // equal x is no inversion
    }

    void refusesNonFiniteCoordinates_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("NaN x") << nan << 1.0;
        QTest::newRow("NaN y") << 1.0 << nan;
        QTest::newRow("+inf x") << inf << 1.0;
        QTest::newRow("-inf y") << 1.0 << -inf;
    }

    void refusesNonFiniteCoordinates()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        PlotSeries s = newSeries(QStringLiteral("s"), QColor(), 4);
        // One accepted sample first, so that there is real content a refused append could damage.
        appendToSeries(s, 4, 0, 1, true);
        const PlotSeries before = s;
        QVERIFY(!appendToSeries(s, 4, x, y, true));
        QCOMPARE(s.count, before.count);
        QCOMPARE(s.revision, before.revision);
        QCOMPARE(s.ring, before.ring);
        QCOMPARE(s.blockMin, before.blockMin);
        QCOMPARE(s.blockMaxIndex, before.blockMaxIndex);
        QCOMPARE(s.xInversions, before.xInversions);
        QVERIFY(!appendToSeries(s, -1, 1, 1, true)); // a negative capacity refuses too
    }

    void theFourThousandNinetySeventhSampleOpensASecondChunk()
    {
        PlotSeries s = newSeries(QStringLiteral("s"), QColor(), 0);
        // The inclusive bound appends ChunkSize + 1 samples, leaving exactly one for the second
        // chunk.
        for (int i = 0; i <= ChunkSize; ++i)
            appendToSeries(s, 0, i, i, false);
        QCOMPARE(s.chunks.size(), 2);
        QCOMPARE(s.chunks[1].size(), 1);
        // The first chunk must not have reserved more than it can ever hold.
        QCOMPARE(s.chunks[0].capacity(), ChunkSize);
        QCOMPARE(sampleAt(s, 0, ChunkSize), QPointF(ChunkSize, ChunkSize));
    }

    void overwritingABlockMaximumLowersIt()
    {
        PlotSeries s = newSeries(QStringLiteral("s"), QColor(), 4);
        const double ys[] = {9, 3, 5, 1};
        for (int i = 0; i < 4; ++i)
            appendToSeries(s, 4, i, ys[i], false);
        QCOMPARE(s.blockMax[0], 9.0);
        appendToSeries(s, 4, 4, 2, false); // replaces the 9
        // The slots now hold 2, 3, 5, 1. A running maximum alone would stay at 9; the lost extreme
        // has to be searched for again among the remaining slots.
        QCOMPARE(s.blockMax[0], 5.0);
        QCOMPARE(s.blockMaxIndex[0], 2);
        QCOMPARE(s.blockMin[0], 1.0);
    }

    void searchesAtTheEdges()
    {
        PlotSeries s = newSeries(QStringLiteral("s"), QColor(), 0);
        for (int i = 0; i < 5; ++i)
            appendToSeries(s, 0, i, 0, false);
        int first = -1;
        int last = -1;
        // The window lies beyond the last x, 4. Extending still yields the last sample, so first
        // is 4; without it the range is empty and both ends equal the count.
        visibleIndexRange(s, 0, 10, 20, &first, &last, true);
        QCOMPARE(first, 4);
        QCOMPARE(last, 5);
        visibleIndexRange(s, 0, 10, 20, &first, &last, false);
        QCOMPARE(first, 5);
        QCOMPARE(last, 5);
        QCOMPARE(nearestSampleIndex(s, 0, 2.5, 0, 5), 2); // midway: the earlier one
        QCOMPARE(nearestSampleIndex(s, 0, -3, 0, 5), 0);
        QCOMPARE(nearestSampleIndex(s, 0, 30, 0, 5), 4);
        QCOMPARE(nearestSampleIndex(s, 0, 1, 3, 3), -1);
        // The range is not empty in itself but starts past the five samples, so nothing is left
        // after clipping.
        QCOMPARE(nearestSampleIndex(s, 0, 1, 7, 9), -1);
    }

    void shrinkingTheCapacityKeepsTheNewestSamples()
    {
        RealtimePlotWidget plot;
        plot.setCapacity(100);
        for (int i = 0; i < 100; ++i)
            plot.appendSample(i);
        // Copied by value before the shrink: dropping samples must not move the x of the next one.
        const double nextX = plot.seriesData()[0].nextX;
        plot.setCapacity(10);
        const PlotSeries &s = plot.seriesData()[0];
        QCOMPARE(s.count, 10);
        QCOMPARE(sampleAt(s, 10, 0), QPointF(90, 90));
        QCOMPARE(sampleAt(s, 10, 9), QPointF(99, 99));
        QCOMPARE(s.nextX, nextX);
        // Going from ring to chunks keeps the ten samples in order, so the oldest is still 90. The
        // series is fetched again instead of relying on s across the change.
        plot.setCapacity(0);
        QCOMPARE(plot.seriesData()[0].count, 10);
        QCOMPARE(sampleAt(plot.seriesData()[0], 0, 0), QPointF(90, 90));
    }
};

// Supplies a main() with a QApplication, which the tests need because they construct widgets.
QTEST_MAIN(TestPlotSeries)
#include "tst_plotseries.moc"
