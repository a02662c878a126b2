/*
 * Keeps the samples of one series, summarises their y values and finds those a window of x covers.
 * An append writes one slot, updates the count of backward steps in x, then the min/max summary of
 * the block holding that slot. Searches use logical indices, oldest first, while block scans use
 * storage slots; in ring mode the head offset links the two. The capacity passed in must be the
 * one the storage was laid out with, so changing it calls for resetStorage first.
 */
#include "kit/plot/plotseries.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SableQt {
namespace plotstore {

namespace {

constexpr double BlockBound = std::numeric_limits<double>::max();

// Rounds up, so a partly used last block counts: 1000 slots give 4 blocks. Zero slots still give
// one block.
int blocksFor(int slots)
{
    return std::max(1, (slots + BlockSize - 1) / BlockSize);
}

// Slots that hold a sample: the occupied arc of the ring, or the first `count` in chunk mode.
bool slotOccupied(const PlotSeries &s, int capacity, int slot)
{
    if (capacity > 0)
        return ((slot - s.head + capacity) % capacity) < s.count;
    return slot < s.count;
}

// Takes a storage slot, not a logical index as sampleAt does, and does not check that the slot
// exists.
double slotY(const PlotSeries &s, int capacity, int slot)
{
    if (capacity > 0)
        return s.ring[slot].y();
    return s.chunks[slot / ChunkSize][slot % ChunkSize].y();
}

} // namespace

// Next to zero this holds only for exact equality, so callers add 1 to both sides: 0 and 1e-20
// differ here, but 0 + 1 and 1e-20 + 1 compare equal.
bool relativeEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

PlotSeries newSeries(const QString &name, const QColor &color, int capacity)
{
    PlotSeries s;
    s.name = name;
    s.color = color;
    resetBlocks(s, capacity, 0);
    return s;
}

void clearStorage(PlotSeries &s)
{
    s.ring.clear();
    s.chunks.clear();
}

void resetBlocks(PlotSeries &s, int capacity, int chunkCount)
{
    const int blocks = blocksFor(capacity > 0 ? capacity : chunkCount);
    s.blockMin.fill(BlockBound, blocks);
    s.blockMax.fill(-BlockBound, blocks);
    s.blockMinIndex.fill(-1, blocks);
    s.blockMaxIndex.fill(-1, blocks);
}

// The four summary lists grow together and must stay the same length. New blocks start with index
// -1, which marks them as empty.
void ensureBlock(PlotSeries &s, int block)
{
    if (block < s.blockMin.size() || block < 0)
        return;
    s.blockMin.resize(block + 1, BlockBound);
    s.blockMax.resize(block + 1, -BlockBound);
    s.blockMinIndex.resize(block + 1, -1);
    s.blockMaxIndex.resize(block + 1, -1);
}

// Rebuilds one summary from at most 256 slots. A block without samples ends with index -1 and
// bounds that any real y would replace.
void recomputeBlock(PlotSeries &s, int capacity, int block)
{
    if (block < 0 || block >= s.blockMin.size())
        return;
    double lo = BlockBound;
    double hi = -BlockBound;
    int loIndex = -1;
    int hiIndex = -1;
    const int slots = capacity > 0 ? capacity : s.count;
    const int end = std::min(block * BlockSize + BlockSize, slots);
    for (int slot = block * BlockSize; slot < end; ++slot) {
        if (!slotOccupied(s, capacity, slot))
            continue;
        const double y = slotY(s, capacity, slot);
        if (loIndex < 0 || y < lo) {
            lo = y;
            loIndex = slot;
        }
        if (hiIndex < 0 || y > hi) {
            hi = y;
            hiIndex = slot;
        }
    }
    s.blockMin[block] = lo;
    s.blockMax[block] = hi;
    s.blockMinIndex[block] = loIndex;
    s.blockMaxIndex[block] = hiIndex;
}

bool appendToSeries(PlotSeries &s, int capacity, double x, double y, bool bump)
{
    if (!std::isfinite(x) || !std::isfinite(y) || capacity < 0)
        return false;
    // Counts neighbouring pairs whose x goes back; equal x is no inversion. This has to run before
    // the new sample is stored, while the last index still names the previous one.
    if (s.count > 0 && x < sampleAt(s, capacity, s.count - 1).x())
        ++s.xInversions;

    int slot = 0;
    double yOld = 0;
    bool overwritten = false;
    if (capacity > 0) {
        const int n = s.count;
        if (n >= capacity) {
            // The oldest sample is about to go, and its pair with the next one goes too. For x
            // values 3, 2, 4 in a full ring of three, dropping the 3 removes the one inversion and
            // the series counts as sorted again.
            if (n > 1 && sampleAt(s, capacity, 0).x() > sampleAt(s, capacity, 1).x())
                --s.xInversions;
            slot = s.head;
            yOld = s.ring[slot].y();
            overwritten = true;
            s.ring[slot] = QPointF(x, y);
        } else {
            // Until the ring is full the oldest sample sits in slot 0 and the ring grows by
            // appending: a plot that never fills its capacity never pays for it.
            Q_ASSERT(s.head == 0 && s.ring.size() == n);
            slot = n;
            // Doubling keeps the copying rare, and the capacity caps it: a ring limited to 100
            // reserves 64 and then 100.
            if (s.ring.size() == s.ring.capacity())
                s.ring.reserve(std::min(capacity, std::max(64, 2 * n)));
            s.ring.append(QPointF(x, y));
        }
        if (n < capacity)
            ++s.count;
        else
            s.head = (s.head + 1) % capacity;
    } else {
        // A full chunk is left alone and a new one started, so growth does not copy old samples.
        // Index 4999 lands in the second chunk at position 903.
        if (s.chunks.isEmpty() || s.chunks.last().size() >= ChunkSize) {
            s.chunks.append(QList<QPointF>());
            s.chunks.last().reserve(ChunkSize);
        }
        s.chunks.last().append(QPointF(x, y));
        slot = s.count;
        ++s.count;
    }
    s.xSorted = s.xInversions == 0;

    if (slot < (capacity > 0 ? capacity : s.count)) {
        const int b = slot / BlockSize;
        ensureBlock(s, b);
        // Overwriting an extreme can shrink the block's range, which a comparison with the new y
        // alone cannot show. The rescan comes after the ring was written, so it already sees the
        // new sample.
        if (overwritten
            && (s.blockMinIndex[b] == slot || s.blockMaxIndex[b] == slot || relativeEqual(yOld + 1, s.blockMin[b] + 1)
                || relativeEqual(yOld + 1, s.blockMax[b] + 1))) {
            recomputeBlock(s, capacity, b);
        } else {
            if (s.blockMinIndex[b] < 0 || y < s.blockMin[b]) {
                s.blockMin[b] = y;
                s.blockMinIndex[b] = slot;
            }
            if (s.blockMaxIndex[b] < 0 || y > s.blockMax[b]) {
                s.blockMax[b] = y;
                s.blockMaxIndex[b] = slot;
            }
        }
    }
    // A caller that appends many samples passes false and calls invalidatePath once at the end.
    if (bump)
        invalidatePath(s);
    return true;
}

// Works from the bounds passed in, so several calls can accumulate into one result. An empty range
// leaves them untouched.
void rangeMinMaxY(const PlotSeries &s, int capacity, int from, int to, double *yMin, double *yMax)
{
    if (!yMin || !yMax || from >= to)
        return;
    auto take = [&](double y) {
        *yMin = std::min(*yMin, y);
        *yMax = std::max(*yMax, y);
    };
    while (from < to && from % BlockSize != 0)
        take(slotY(s, capacity, from++));
    // Whole blocks are answered from their summaries, the ragged ends slot by slot. For [100,
    // 1000) that means slots 100 to 255, two blocks, then slots 768 to 999.
    while (from + BlockSize <= to) {
        const int b = from / BlockSize;
        if (b < s.blockMin.size() && s.blockMinIndex[b] >= 0) {
            take(s.blockMin[b]);
            take(s.blockMax[b]);
        }
        from += BlockSize;
    }
    while (from < to)
        take(slotY(s, capacity, from++));
}

void logicalRangeMinMaxY(const PlotSeries &s, int capacity, int first, int last, double *yMin, double *yMax)
{
    if (first >= last)
        return;
    if (capacity <= 0) {
        rangeMinMaxY(s, capacity, first, last, yMin, yMax);
        return;
    }
    // With capacity 1000 and head 900, logical [50, 300) starts at slot 950 and would end at 1200,
    // so it is read as [950, 1000) and [0, 200).
    const int start = (first + s.head) % capacity;
    const int end = start + (last - first);
    if (end > capacity) {
        rangeMinMaxY(s, capacity, start, capacity, yMin, yMax);
        rangeMinMaxY(s, capacity, 0, end - capacity, yMin, yMax);
    } else {
        rangeMinMaxY(s, capacity, start, end, yMin, yMax);
    }
}

// Yields a half-open index range that includes samples lying exactly on xLo or xHi. With `extend`
// it takes one neighbour more on either side where there is one: x values 0 to 9 and a window of
// 2.5 to 5 give [3, 6), extended [2, 7).
void visibleIndexRange(const PlotSeries &s, int capacity, double xLo, double xHi, int *first, int *last,
                       bool extend)
{
    *first = 0;
    *last = 0;
    if (s.count <= 0)
        return;
    // Bisection needs ordered x. Without it the whole series is returned, including samples
    // outside the window.
    if (!s.xSorted) {
        *last = s.count;
        return;
    }
    // First index in [from, count) whose x passes the test, by bisection.
    auto search = [&](int from, auto passes) {
        int lo = from;
        int hi = s.count;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (passes(sampleAt(s, capacity, mid).x()))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const int lo = search(0, [xLo](double x) { return x >= xLo; });
    const int hi = search(lo, [xHi](double x) { return x > xHi; });
    if (extend) {
        *first = std::max(lo - 1, 0);
        *last = std::min(hi + 1, s.count);
    } else {
        *first = lo;
        *last = hi;
    }
}

// Returns a logical index within [first, last) clipped to the stored samples, or -1 when that is
// empty. Sorted series are bisected, others scanned in full.
int nearestSampleIndex(const PlotSeries &s, int capacity, double x, int first, int last)
{
    if (first >= last)
        return -1;
    const int from = std::max(0, std::min(first, s.count));
    const int to = std::min(last, s.count);
    if (from >= to)
        return -1;
    if (s.xSorted) {
        int lo = from;
        int hi = to;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (sampleAt(s, capacity, mid).x() >= x)
                hi = mid;
            else
                lo = mid + 1;
        }
        if (lo == from)
            return from;
        if (lo >= to)
            return to - 1;
        const double before = std::abs(x - sampleAt(s, capacity, lo - 1).x());
        const double after = std::abs(sampleAt(s, capacity, lo).x() - x);
        // The neighbours on both sides of x compete, and a tie goes to the earlier sample, as it
        // does in the scan below.
        return after < before ? lo : lo - 1;
    }
    int best = from;
    double bestDistance = std::abs(x - sampleAt(s, capacity, from).x());
    for (int i = from + 1; i < to; ++i) {
        const double d = std::abs(x - sampleAt(s, capacity, i).x());
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// The new revision and the -1 window both make the stored cache key stale, so the old path cannot
// pass for current.
void invalidatePath(PlotSeries &s)
{
    ++s.revision;
    s.cachedFirst = -1;
    s.cachedLast = -1;
    s.path.clear();
    s.fillPath.clear();
}

// Leaves nextX, the revision and the cached path alone; callers deal with those themselves. Blocks
// are rebuilt last to fit the new layout.
void resetStorage(PlotSeries &s, int capacity, int reserveCount)
{
    clearStorage(s);
    // Emptying keeps the allocation for the refill; more than the new capacity would hold, or
    // any at all in chunk mode, is given back.
    if (s.ring.capacity() > capacity)
        s.ring = QList<QPointF>();
    if (capacity > 0)
        s.ring.reserve(std::min(capacity, reserveCount));
    else
        s.chunks.reserve((reserveCount + ChunkSize - 1) / ChunkSize);
    s.head = 0;
    s.count = 0;
    s.xSorted = true;
    s.xInversions = 0;
    resetBlocks(s, capacity, reserveCount);
}

} // namespace plotstore
} // namespace SableQt
