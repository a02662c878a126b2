#include "kit/plot/plotrender.h"
#include "kit/plot/layerpixels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace SableQt {

using plotstore::sampleAt;

QPointF dataToPixel(const QRectF &p, const PlotRanges &r, const QPointF &d)
{
    return QPointF(p.left() + p.width() * (d.x() - r.xMin) / std::max(r.xMax - r.xMin, 1e-6),
                   p.bottom() - p.height() * (d.y() - r.yMin) / std::max(r.yMax - r.yMin, 1e-6));
}

QPointF pixelToData(const QRectF &p, const PlotRanges &r, const QPointF &px)
{
    return QPointF((px.x() - p.left()) / std::max(p.width(), 1.0) * std::max(r.xMax - r.xMin, 1e-6) + r.xMin,
                   (p.bottom() - px.y()) / std::max(p.height(), 1.0) * std::max(r.yMax - r.yMin, 1e-6) + r.yMin);
}

double niceTickStep(double range, int wanted)
{
    const double s = range / double(wanted < 2 ? 1 : wanted);
    if (!std::isfinite(s) || s <= 0)
        return 0;
    const double m = std::pow(10.0, std::floor(std::log10(s)));
    const double f = s / m;
    if (f < 1.4142)
        return m;
    if (f < 3.1623)
        return 2 * m;
    if (f < 7.0711)
        return 5 * m;
    return 10 * m;
}

QList<double> tickValues(double low, double high, double step)
{
    QList<double> ticks;
    if (!(step > 0) || !std::isfinite(low) || !std::isfinite(high) || low > high)
        return ticks;
    const double kFirst = std::ceil(low / step - 1e-9);
    const double kLast = std::floor(high / step + 1e-9);
    if (kLast - kFirst > 100 || kFirst > kLast)
        return ticks;
    for (double k = kFirst; k <= kLast; k += 1) {
        const double v = k * step;
        ticks.append(std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    return ticks;
}

QString formatAxisNumber(double value, double step)
{
    const double s = std::abs(step);
    int decimals;
    if (!std::isfinite(s) || s <= 1e-6)
        decimals = 8;
    else if (s >= 2)
        decimals = 0;
    else if (s >= 1)
        decimals = 1;
    else
        decimals = std::max(0, std::min(8, int(std::ceil(-std::log10(s))) + 1));
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

namespace {

struct Column
{
    int first = -1;
    int last = -1;
    int minIndex = -1;
    int maxIndex = -1;
    double minY = std::numeric_limits<double>::max();
    double maxY = -std::numeric_limits<double>::max();
    // The samples themselves, so that emitting them needs no second look-up.
    QPointF firstSample;
    QPointF lastSample;
    QPointF minSample;
    QPointF maxSample;
};

// Keeps each pixel column's first, lowest, highest and last sample, in index order. x is sorted,
// so the columns come one after the other: a column is finished as soon as the next one starts,
// and the samples are read straight from the storage runs without an index mapping.
void reduceByColumns(PlotSeries &s, int capacity, int first, int last, const QRectF &p, const PlotRanges &r,
                     int width)
{
    const int columns = std::max(1, width);
    const int n = last - first;
    // Written through a pointer into room for the most points there can be, trimmed at the end.
    s.path.resize(std::min(n, 4 * columns + 2));
    QPointF *out = s.path.data();
    QPointF *const outEnd = out + s.path.size();
    // The same arithmetic as dataToPixel, so that a sample lands in the same column and pixel.
    const double left = p.left();
    const double right = p.right();
    const double plotWidth = p.width();
    const double xMin = r.xMin;
    const double xSpan = std::max(r.xMax - r.xMin, 1e-6);
    auto pixelX = [=](double x) { return left + plotWidth * (x - xMin) / xSpan; };
    const double bottom = p.bottom();
    const double plotHeight = p.height();
    const double yMin = r.yMin;
    const double ySpan = std::max(r.yMax - r.yMin, 1e-6);
    // Only called for px >= left, where truncation is floor (and needs no library call).
    auto columnOf = [=](double px) { return std::min(int(px - left), columns - 1); };
    // Below the returned x a sample surely maps before column `next` (or inside the plot when
    // `next` is past the last column); at and above it the exact mapping decides. The margin is
    // far wider than the rounding of the mapping.
    const double margin = 1e-9 * (std::abs(xMin) + xSpan);
    const bool scaled = plotWidth > 0;
    auto thresholdFor = [=](int next) {
        if (!scaled)
            return -std::numeric_limits<double>::infinity();
        const double edge = next >= columns ? right - left : double(next);
        return xMin + edge * xSpan / plotWidth - margin;
    };

    int lastEmitted = first - 1;
    auto put = [&](int index, const QPointF &d) {
        if (index < first || index >= last || index <= lastEmitted)
            return;
        lastEmitted = index;
        if (out < outEnd)
            *out++ = QPointF(left + plotWidth * (d.x() - xMin) / xSpan, bottom - plotHeight * (d.y() - yMin) / ySpan);
    };
    Column c;
    int current = -1;
    double threshold = thresholdFor(0);
    auto flush = [&] {
        if (current < 0)
            return;
        put(c.first, c.firstSample);
        if (c.minIndex < c.maxIndex) {
            put(c.minIndex, c.minSample);
            put(c.maxIndex, c.maxSample);
        } else {
            put(c.maxIndex, c.maxSample);
            put(c.minIndex, c.minSample);
        }
        put(c.last, c.lastSample);
    };
    auto take = [&](int k, const QPointF &d) {
        if (c.first < 0 || k < c.first) {
            c.first = k;
            c.firstSample = d;
        }
        if (k > c.last) {
            c.last = k;
            c.lastSample = d;
        }
        if (d.y() < c.minY) {
            c.minY = d.y();
            c.minIndex = k;
            c.minSample = d;
        }
        if (d.y() > c.maxY) {
            c.maxY = d.y();
            c.maxIndex = k;
            c.maxSample = d;
        }
    };
    // The exact mapping: false for a sample outside the plot.
    auto place = [&](const QPointF &d) {
        const double px = pixelX(d.x());
        if (px < left || px > right)
            return false;
        const int column = columnOf(px);
        if (column != current) {
            flush();
            current = column;
            c = Column();
            threshold = thresholdFor(column + 1);
        }
        return true;
    };
    auto add = [&](int k, const QPointF &d) {
        if (place(d))
            take(k, d);
    };

    put(first, sampleAt(s, capacity, first));
    // Storage slots equal logical indices: a block that falls in one column counts as four samples.
    const bool blocksUsable = (capacity <= 0 || s.head == 0) && n > 32 * columns;
    int k = first;
    while (k < last) {
        if (blocksUsable && k % plotstore::BlockSize == 0 && k + plotstore::BlockSize <= last
            && k / plotstore::BlockSize < s.blockMin.size()) {
            const int b = k / plotstore::BlockSize;
            const int end = k + plotstore::BlockSize - 1;
            const double pxFirst = pixelX(sampleAt(s, capacity, k).x());
            const double pxLast = pixelX(sampleAt(s, capacity, end).x());
            if (pxFirst >= left && pxFirst <= right && pxLast >= left && pxLast <= right
                && columnOf(pxFirst) == columnOf(pxLast)) {
                add(k, sampleAt(s, capacity, k));
                if (s.blockMinIndex[b] >= k && s.blockMinIndex[b] <= end)
                    add(s.blockMinIndex[b], sampleAt(s, capacity, s.blockMinIndex[b]));
                if (s.blockMaxIndex[b] >= k && s.blockMaxIndex[b] <= end)
                    add(s.blockMaxIndex[b], sampleAt(s, capacity, s.blockMaxIndex[b]));
                add(end, sampleAt(s, capacity, end));
                k += plotstore::BlockSize;
                continue;
            }
        }
        // One contiguous run of storage up to the next block start (or the run's end).
        const QPointF *run = &sampleAt(s, capacity, k);
        int runEnd = last;
        if (capacity > 0)
            runEnd = std::min(runEnd, k + (capacity - (s.head + k) % capacity));
        else
            runEnd = std::min(runEnd, (k / plotstore::ChunkSize + 1) * plotstore::ChunkSize);
        if (blocksUsable)
            runEnd = std::min(runEnd, (k / plotstore::BlockSize + 1) * plotstore::BlockSize);
        for (const int stop = runEnd; k < stop; ++k, ++run) {
            // Inside the current column unless x reaches the next one's threshold.
            if (run->x() >= threshold) {
                if (place(*run))
                    take(k, *run);
            } else if (current >= 0) {
                // k is past every index the column holds: it is its new last sample.
                c.last = k;
                c.lastSample = *run;
                const double y = run->y();
                if (y < c.minY) {
                    c.minY = y;
                    c.minIndex = k;
                    c.minSample = *run;
                }
                if (y > c.maxY) {
                    c.maxY = y;
                    c.maxIndex = k;
                    c.maxSample = *run;
                }
            }
        }
    }
    flush();
    put(last - 1, sampleAt(s, capacity, last - 1));
    s.path.resize(out - s.path.data());
}

// Largest-triangle selection for x that goes back and forth: m points chosen bucket by bucket.
void reduceByTriangles(PlotSeries &s, int capacity, int first, int last, const QRectF &p, const PlotRanges &r,
                       int width)
{
    const int n = last - first;
    const int m = std::max(3, std::min(n, 2 * width));
    const double bucket = double(n - 2) / double(m - 2);
    auto pixel = [&](int k) { return dataToPixel(p, r, sampleAt(s, capacity, k)); };
    auto bounds = [&](int b, int *j0, int *j1) {
        *j0 = std::max(first + 1, std::min(last - 1, first + 1 + int(std::floor(b * bucket))));
        *j1 = std::max(*j0 + 1, std::min(last, first + 1 + int(std::floor((b + 1) * bucket))));
    };
    QList<int> kept;
    kept.reserve(m);
    kept.append(first);
    QPointF prev = pixel(first);
    for (int b = 0; b <= m - 3; ++b) {
        int j0, j1, i0, i1;
        bounds(b, &j0, &j1);
        bounds(b + 1, &i0, &i1);
        double ax = 0;
        double ay = 0;
        for (int i = i0; i < i1; ++i) {
            const QPointF q = pixel(i);
            ax += q.x();
            ay += q.y();
        }
        ax /= std::max(1, i1 - i0);
        ay /= std::max(1, i1 - i0);
        int best = j0;
        double bestArea = -1;
        for (int j = j0; j < j1; ++j) {
            const QPointF q = pixel(j);
            const double area = std::abs((q.y() - prev.y()) * (prev.x() - ax) - (prev.x() - q.x()) * (ay - prev.y()));
            if (area > bestArea) {
                bestArea = area;
                best = j;
            }
        }
        if (best != kept.last()) {
            kept.append(best);
            prev = pixel(best);
        }
    }
    if (kept.last() != last - 1)
        kept.append(last - 1);
    s.path.reserve(kept.size());
    for (int k : kept)
        s.path.append(pixel(k));
}

} // namespace

void buildSeriesPath(PlotSeries &s, int capacity, int first, int last, const QRectF &p, const PlotRanges &r,
                     int width, bool decimate)
{
    s.path.clear();
    s.fillPath.clear();
    const int n = last - first;
    if (n > 0) {
        if (decimate && n > 3 && s.xSorted) {
            reduceByColumns(s, capacity, first, last, p, r, width);
        } else if (decimate && n > 3) {
            reduceByTriangles(s, capacity, first, last, p, r, width);
        } else {
            s.path.reserve(n);
            for (int k = first; k < last; ++k)
                s.path.append(dataToPixel(p, r, sampleAt(s, capacity, k)));
        }
        if (s.path.size() > 1) {
            s.fillPath.reserve(s.path.size() + 2);
            s.fillPath.append(QPointF(s.path.first().x(), p.bottom()));
            s.fillPath.append(s.path);
            s.fillPath.append(QPointF(s.path.last().x(), p.bottom()));
        }
    }
    s.cachedRevision = s.revision;
    s.cachedPlotRect = p;
    s.cachedXMin = r.xMin;
    s.cachedXMax = r.xMax;
    s.cachedYMin = r.yMin;
    s.cachedYMax = r.yMax;
    s.cachedFirst = first;
    s.cachedLast = last;
    s.cachedWidth = width;
    s.cachedDecimated = decimate;
}

void columnFillOutline(const QList<QPointF> &path, double left, double right, double bottom,
                       QList<QPointF> *outline, double shift)
{
    outline->clear();
    if (path.size() < 2)
        return;
    const QPointF &head = path.first();
    const QPointF &tail = path.last();
    // Device column centres strictly between the ends and within [left, right], a column of
    // margin on either side.
    const double from = std::max(head.x(), left - 1);
    const double to = std::min(tail.x(), right + 1);
    const double kFirst = std::ceil(from + shift - 0.5);
    const double kEnd = to + shift - 0.5;
    outline->reserve(int(std::clamp(kEnd - kFirst, 0.0, 1e6)) + 6);
    outline->append(QPointF(head.x(), bottom));
    outline->append(head);
    int j = 0;
    for (double k = kFirst; k < kEnd; k += 1) {
        const double cx = k + 0.5 - shift;
        if (cx <= head.x())
            continue;
        if (cx >= tail.x())
            break;
        outline->append(QPointF(cx, layerpixels::pathYAt(path, j, cx)));
    }
    outline->append(tail);
    outline->append(QPointF(tail.x(), bottom));
}

} // namespace SableQt
