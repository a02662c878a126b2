/*
 * Rasterises antialiased curves and their gradient fills straight into a premultiplied image the
 * size of the clip. begin() sets clip and gradient and wipes what the last run left; each
 * addCurve() then blends a fill and, over it, a line onto what is already there, so call order is
 * paint order. Points and gradient bounds share the clip's coordinates, and its top-left corner is
 * subtracted to get image pixels. Fill and line both widen m_touched, which limits what the next
 * begin() has to clear. The line is gathered in a coverage buffer that stroke() hands back zeroed.
 */
#include "kit/plot/smoothcurvelayer.h"
#include "kit/plot/layerpixels.h"

#include <algorithm>
#include <cmath>

namespace SableQt {

namespace {

// Four sample columns per pixel column for the fill's edge.
constexpr int Samples = 4;

} // namespace

void SmoothCurveLayer::begin(const QRect &clip, double gradientTop, double gradientBottom)
{
    // A clip without width or height yields a null image, on which addCurve() does nothing.
    const QSize size(std::max(0, clip.width()), std::max(0, clip.height()));
    if (m_image.size() != size) {
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(0);
        m_coverage.assign(size_t(size.width()) * size_t(size.height()), 0);
        // A low row above the high one (1 and 0) marks a column without coverage.
        m_coverLo.assign(size_t(size.width()), 1);
        m_coverHi.assign(size_t(size.width()), 0);
    } else if (!m_touched.isEmpty()) {
        // With the size unchanged only the touched rectangle is cleared. It must be read before it
        // is reset below; right() is inclusive, hence the + 1.
        for (int y = m_touched.top(); y <= m_touched.bottom(); ++y) {
            quint32 *line = reinterpret_cast<quint32 *>(m_image.scanLine(y));
            std::fill(line + m_touched.left(), line + m_touched.right() + 1, 0u);
        }
    }
    m_touched = QRect();
    m_clip = clip;
    m_gradientTop = gradientTop;
    m_gradientBottom = gradientBottom;
}

// Needs at least two points. The fill also counts on x not decreasing along the path, as it takes
// the first and last points for its ends.
void SmoothCurveLayer::addCurve(const QList<QPointF> &path, const QColor &color, int fillAlpha, double lineWidth)
{
    if (path.size() < 2 || m_image.isNull())
        return;
    if (fillAlpha > 0)
        fill(path, color, fillAlpha);
    stroke(path, color, lineWidth);
}

// A fill pixel is covered by the part of its four sample columns that lies below the curve
// (and above the gradient's bottom); the columns are taken between the path's ends only.
void SmoothCurveLayer::fill(const QList<QPointF> &path, const QColor &color, int fillAlpha)
{
    const int w = m_image.width();
    const int h = m_image.height();
    const double left = m_clip.left();
    const double top = m_clip.top();
    const double bottom = std::min(m_gradientBottom - top, double(h));
    // Clamped before the conversion, so that a huge value can't overflow int. A bottom at 99.3
    // gives 100 rows.
    const int rowEnd = std::clamp(int(std::ceil(std::clamp(bottom, -1.0, double(h)))), 0, h);
    if (rowEnd <= 0)
        return;
    layerpixels::gradientRows(m_rows, h, top, m_gradientTop, m_gradientBottom, color, fillAlpha);
    const QPointF &head = path.first();
    const QPointF &tail = path.last();
    const int c0 = layerpixels::clampedFloor(head.x() - left, -1, w);
    const int c1 = layerpixels::clampedFloor(tail.x() - left, -1, w);
    // The sampled x only grows over both loops, so the position in the path can be carried on
    // instead of searched anew.
    qsizetype j = 0;
    const qsizetype stride = m_image.bytesPerLine() / 4;
    quint32 *bits = reinterpret_cast<quint32 *>(m_image.bits());
    int touchedLo = h;
    for (int col = std::max(0, c0); col <= std::min(w - 1, c1); ++col) {
        double ys[Samples];
        int count = 0;
        double yTop = 1e300;
        double yLow = -1e300;
        for (int s = 0; s < Samples; ++s) {
            // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel. Those before the head or
            // from the tail on are left out, which thins the fill in its end columns.
            const double x = left + col + (s + 0.5) / Samples;
            if (x < head.x() || x >= tail.x())
                continue;
            // The clamp keeps the later floor and ceil within int. A NaN passes through it and is
            // then taken as -1, above the top row.
            const double y = std::clamp(layerpixels::pathYAt(path, j, x) - top, -1.0, double(h) + 1);
            ys[count++] = std::isnan(y) ? -1.0 : y;
            yTop = std::min(yTop, ys[count - 1]);
            yLow = std::max(yLow, ys[count - 1]);
        }
        if (count == 0)
            continue;
        const int first = std::max(0, int(std::floor(yTop)));
        // Rows from `full` on lie below every sample: covered by count / Samples.
        const int full = std::min(rowEnd, std::max(first, int(std::ceil(yLow))));
        touchedLo = std::min(touchedLo, first);
        quint32 *px = bits + col;
        for (int i = first; i < full; ++i) {
            double cover = 0;
            // Each sample adds the part of the row below the curve: four samples at 10.25 give row
            // 10 a cover of 4 * 0.75 = 3, which becomes 3 / 4 * 255, rounded to 191.
            for (int s = 0; s < count; ++s)
                cover += std::clamp(i + 1 - ys[s], 0.0, 1.0);
            const quint32 c = unsigned(cover / Samples * 255 + 0.5);
            if (c)
                px[i * stride] = layerpixels::over(layerpixels::byteMul(m_rows[size_t(i)], c), px[i * stride]);
        }
        // 255 with all four samples, 127 with two.
        const quint32 c = unsigned(255 * count / Samples);
        for (int i = full; i < rowEnd; ++i) {
            const quint32 src = c == 255 ? m_rows[size_t(i)] : layerpixels::byteMul(m_rows[size_t(i)], c);
            px[i * stride] = layerpixels::over(src, px[i * stride]);
        }
    }
    if (touchedLo < rowEnd)
        m_touched |= QRect(QPoint(std::max(0, c0), touchedLo), QPoint(std::min(w - 1, c1), rowEnd - 1));
}

// The line's coverage at a pixel is that of the nearest segment, each taken as a band of the
// line's width with round ends: clamp(half width + 0.5 - distance, 0, 1). Taking the largest
// over segments joins them without seams or double-darkened joints.
void SmoothCurveLayer::stroke(const QList<QPointF> &path, const QColor &color, double lineWidth)
{
    const int w = m_image.width();
    const int h = m_image.height();
    const double left = m_clip.left();
    const double top = m_clip.top();
    const double half = lineWidth / 2;
    // Half the width plus half a pixel for the soft edge: 1.5 for a line of width 2.
    const double reach = half + 0.5;
    for (qsizetype k = 0; k + 1 < path.size(); ++k) {
        const double ax = path[k].x() - left;
        const double ay = path[k].y() - top;
        const double bx = path[k + 1].x() - left;
        const double by = path[k + 1].y() - top;
        const int x0 = layerpixels::clampedFloor(std::min(ax, bx) - reach, -1, w);
        const int x1 = layerpixels::clampedFloor(std::max(ax, bx) + reach, -1, w);
        const int y0 = layerpixels::clampedFloor(std::min(ay, by) - reach, -1, h);
        const int y1 = layerpixels::clampedFloor(std::max(ay, by) + reach, -1, h);
        if (x1 < 0 || x0 >= w || y1 < 0 || y0 >= h)
            continue;
        const double dx = bx - ax;
        const double dy = by - ay;
        const double lengthSquared = dx * dx + dy * dy;
        if (!std::isfinite(lengthSquared))
            continue; // a sample far beyond the range: its segment lies outside anyway
        for (int col = std::max(0, x0); col <= std::min(w - 1, x1); ++col) {
            const double px = col + 0.5 - ax;
            int &lo = m_coverLo[size_t(col)];
            int &hi = m_coverHi[size_t(col)];
            for (int row = std::max(0, y0); row <= std::min(h - 1, y1); ++row) {
                const double py = row + 0.5 - ay;
                // Position of the nearest point along the segment. Clamping it to the ends makes
                // them round, and a segment of no length becomes a dot.
                const double t = lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0, 1.0) : 0.0;
                const double ex = px - t * dx;
                const double ey = py - t * dy;
                const double cover = reach - std::sqrt(ex * ex + ey * ey);
                if (cover <= 0)
                    continue;
                // At width 2, a pixel centre 1 away from the line gets 1.5 - 1 = 0.5, stored as
                // 128.
                const quint8 c = quint8(std::min(1.0, cover) * 255 + 0.5);
                quint8 &cell = m_coverage[size_t(row) * size_t(w) + size_t(col)];
                if (c > cell)
                    cell = c;
                if (lo > hi) {
                    lo = row;
                    hi = row;
                } else {
                    lo = std::min(lo, row);
                    hi = std::max(hi, row);
                }
            }
        }
    }
    // The colour is laid on once, after all segments are in the buffer, so overlapping segments of
    // a translucent line don't blend twice.
    const quint32 line = qPremultiply(color.rgba());
    const qsizetype stride = m_image.bytesPerLine() / 4;
    quint32 *bits = reinterpret_cast<quint32 *>(m_image.bits());
    for (int col = 0; col < w; ++col) {
        int &lo = m_coverLo[size_t(col)];
        int &hi = m_coverHi[size_t(col)];
        if (lo > hi)
            continue;
        m_touched |= QRect(col, lo, 1, hi - lo + 1);
        for (int row = lo; row <= hi; ++row) {
            quint8 &cell = m_coverage[size_t(row) * size_t(w) + size_t(col)];
            if (cell) {
                quint32 &p = bits[row * stride + col];
                p = layerpixels::over(cell == 255 ? line : layerpixels::byteMul(line, cell), p);
                // Cells and row bounds are reset while they are read; coverage left behind would
                // show up in the next curve's colour.
                cell = 0;
            }
        }
        lo = 1;
        hi = 0;
    }
}

} // namespace SableQt
