#pragma once

// The plot's pure drawing arithmetic: data/pixel mapping, axis ticks and their labels, and the
// reduction of a series window to a screen path of a few points per pixel column.
#include "kit/plot/plotseries.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace SableQt {

struct PlotRanges
{
    double xMin = 0;
    double xMax = 1;
    double yMin = -1;
    double yMax = 1;
};

QPointF dataToPixel(const QRectF &plot, const PlotRanges &r, const QPointF &data);
QPointF pixelToData(const QRectF &plot, const PlotRanges &r, const QPointF &pixel);

// A 1-2-5 step giving about `wanted` ticks over `range`; 0 when there is nothing to tick.
double niceTickStep(double range, int wanted);
// Multiples of step within [low, high]; empty for more than 101 ticks.
QList<double> tickValues(double low, double high, double step);
// Fixed-point with as many decimals as the step needs, trailing zeros removed.
QString formatAxisNumber(double value, double step);

// Fills s.path / s.fillPath with the pixels of samples [first, last) and stores the cache key.
void buildSeriesPath(PlotSeries &s, int capacity, int first, int last, const QRectF &plot, const PlotRanges &r,
                     int width, bool decimate);

// The fill under a path whose x never goes back, as drawn without antialiasing by a painter
// that only shifts x by `shift` on the device: the path's height at every device pixel column
// centre in [left, right] between its ends, closed down to `bottom`. Inside [left, right] it
// covers the same pixels as the full path closed to `bottom` (only the centres decide), but
// with one edge per column instead of a zigzag, which the rasterizer handles far faster.
void columnFillOutline(const QList<QPointF> &path, double left, double right, double bottom,
                       QList<QPointF> *outline, double shift = 0.0);

} // namespace SableQt
