#pragma once

// The sample store of one plot series: a ring of at most `capacity` samples, grown as samples
// arrive, or a list of 4096-sample chunks, with per-256-slot min/max summaries of y so that
// range scans and decimation stay cheap.
// Plain values and functions; the plot widget owns the records and passes its capacity.
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace SableQt {

struct PlotSeries
{
    QString name;
    QColor color;
    QList<QPointF> ring;
    QList<QList<QPointF>> chunks;
    QList<double> blockMin;
    QList<double> blockMax;
    QList<int> blockMinIndex;
    QList<int> blockMaxIndex;
    QList<QPointF> path;
    QList<QPointF> fillPath;
    int head = 0;
    int count = 0;
    double nextX = 0;
    qint64 revision = 0;
    qint64 cachedRevision = 0;
    QRectF cachedPlotRect;
    double cachedXMin = 0;
    double cachedXMax = 0;
    double cachedYMin = 0;
    double cachedYMax = 0;
    int cachedFirst = -1;
    int cachedLast = -1;
    int cachedWidth = 0;
    bool cachedDecimated = false;
    bool visible = true;
    bool xSorted = true;
    int xInversions = 0;
};

namespace plotstore {

constexpr int ChunkSize = 4096;
constexpr int BlockSize = 256;

// |a - b| * 1e12 <= min(|a|, |b|): equal up to rounding noise.
bool relativeEqual(double a, double b);

// A record for the capacity (0 = chunks); no sample storage is held until samples arrive.
PlotSeries newSeries(const QString &name, const QColor &color, int capacity);
// False (nothing changed) for a non-finite coordinate or a negative capacity.
bool appendToSeries(PlotSeries &s, int capacity, double x, double y, bool bump);
// No range check: 0 <= index < count.
inline const QPointF &sampleAt(const PlotSeries &s, int capacity, int index)
{
    if (capacity > 0)
        return s.ring[(s.head + index) % capacity];
    return s.chunks[index / ChunkSize][index % ChunkSize];
}
void clearStorage(PlotSeries &s);
// Sized for the capacity, or in chunk mode for `chunkCount` samples; at least one block.
void resetBlocks(PlotSeries &s, int capacity, int chunkCount);
void ensureBlock(PlotSeries &s, int block);
void recomputeBlock(PlotSeries &s, int capacity, int block);
// Widens *yMin / *yMax by the y of storage slots [from, to).
void rangeMinMaxY(const PlotSeries &s, int capacity, int from, int to, double *yMin, double *yMax);
// Same over logical indices [first, last), splitting a range that wraps the ring.
void logicalRangeMinMaxY(const PlotSeries &s, int capacity, int first, int last, double *yMin, double *yMax);
void visibleIndexRange(const PlotSeries &s, int capacity, double xLo, double xHi, int *first, int *last,
                       bool extend);
int nearestSampleIndex(const PlotSeries &s, int capacity, double x, int first, int last);
void invalidatePath(PlotSeries &s);
// Empties the samples; `reserveCount` sizes the chunk list and the chunk-mode blocks.
void resetStorage(PlotSeries &s, int capacity, int reserveCount);

} // namespace plotstore
} // namespace SableQt
