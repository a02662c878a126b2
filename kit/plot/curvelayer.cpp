#include "kit/plot/curvelayer.h"
#include "kit/plot/layerpixels.h"

#include <algorithm>
#include <cmath>

namespace SableQt {

namespace {

// over() on a run of pixels taken byte by byte, `keep` holding 255 - alpha of src for each of
// a pixel's four bytes: the form the compiler turns into 16-bit vector multiplies.
void overBytes(const quint8 *src, const quint8 *keep, quint8 *dst, int count)
{
    for (int b = 0; b < count; ++b) {
        const unsigned t = unsigned(dst[b]) * keep[b] + 0x80u;
        dst[b] = quint8(src[b] + ((t + (t >> 8)) >> 8));
    }
}

} // namespace

void CurveLayer::begin(const QRect &clip, double gradientTop, double gradientBottom)
{
    m_clip = clip;
    m_gradientTop = gradientTop;
    m_gradientBottom = gradientBottom;
    m_used = 0;
}

void CurveLayer::addCurve(const QList<QPointF> &path, const QColor &color, int fillAlpha)
{
    if (m_used == m_curves.size())
        m_curves.emplace_back();
    Curve &c = m_curves[m_used++];
    const int w = std::max(0, m_clip.width());
    const int h = std::max(0, m_clip.height());
    c.line = qPremultiply(color.rgba());
    c.fillTop.assign(size_t(w), h);
    c.lineLo.assign(size_t(w), 1);
    c.lineHi.assign(size_t(w), 0);
    c.fill = false;
    if (path.size() < 2 || w == 0 || h == 0)
        return;
    c.fill = fillAlpha > 0;
    if (c.fill) {
        // The gradient's colour at each row centre: the series colour, its alpha falling
        // linearly from fillAlpha at the top to 0 at the bottom.
        layerpixels::gradientRows(c.rows, h, m_clip.top(), m_gradientTop, m_gradientBottom, color, fillAlpha);
        c.keep.resize(4 * size_t(h));
        for (int i = 0; i < h; ++i)
            std::fill_n(c.keep.begin() + 4 * i, 4, quint8(255 - (c.rows[size_t(i)] >> 24)));
        spanFill(c, path);
    }
    spanLines(c, path);
}

// Without antialiasing a pixel is filled when its centre lies inside the polygon: below the
// path's height at the column centre (the segment that reaches the centre first decides) and
// between the path's ends.
void CurveLayer::spanFill(Curve &c, const QList<QPointF> &path) const
{
    const int w = m_clip.width();
    const int h = m_clip.height();
    const QPointF &head = path.first();
    const QPointF &tail = path.last();
    const int from = layerpixels::clampedFloor(head.x() - 0.5 - m_clip.left(), -1, w) + 1;
    qsizetype j = 0;
    for (int col = std::max(0, from - 1); col < w; ++col) {
        const double cx = m_clip.left() + col + 0.5;
        if (cx < head.x())
            continue;
        if (cx >= tail.x())
            break;
        const double y = layerpixels::pathYAt(path, j, cx);
        // First row whose centre is below y.
        c.fillTop[size_t(col)] = layerpixels::clampedFloor(y - 0.5 - m_clip.top(), -1, h) + 1;
    }
}

// A one-pixel line without antialiasing: a segment lights the pixel at each column centre it
// passes, a steep one also the pixel at each row centre it passes. A column keeps the span
// from its highest to its lowest lit pixel, which also closes the steps between segments.
void CurveLayer::spanLines(Curve &c, const QList<QPointF> &path) const
{
    const int w = m_clip.width();
    const int h = m_clip.height();
    const double left = m_clip.left();
    const double top = m_clip.top();
    auto light = [&](int col, int lo, int hi) {
        if (col < 0 || col >= w || hi < 0 || lo >= h || lo > hi)
            return;
        int &curLo = c.lineLo[size_t(col)];
        int &curHi = c.lineHi[size_t(col)];
        const int l = std::max(lo, 0);
        const int u = std::min(hi, h - 1);
        if (curLo > curHi) {
            curLo = l;
            curHi = u;
        } else {
            curLo = std::min(curLo, l);
            curHi = std::max(curHi, u);
        }
    };
    for (qsizetype k = 0; k + 1 < path.size(); ++k) {
        const QPointF &a = path[k];
        const QPointF &b = path[k + 1];
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const int c0 = layerpixels::clampedFloor(a.x() - left, -1, w);
        const int c1 = layerpixels::clampedFloor(b.x() - left, -1, w);
        if (c1 < 0 || c0 >= w)
            continue;
        if (dx > 0) {
            // Columns whose centre lies in [a.x, b.x): every column the path crosses has a pixel,
            // however short and steep its segments there.
            const double slope = dy / dx;
            for (int col = std::max(0, c0); col <= std::min(w - 1, c1); ++col) {
                const double cx = left + col + 0.5;
                if (cx < a.x() || cx >= b.x())
                    continue;
                const int row = layerpixels::clampedFloor(a.y() + (cx - a.x()) * slope - top, -1, h);
                light(col, row, row);
            }
        }
        if (std::abs(dx) >= std::abs(dy))
            continue;
        // Steep: rows whose centre lies in [min y, max y), each in the column its x falls in.
        const double yLo = std::min(a.y(), b.y());
        const double yHi = std::max(a.y(), b.y());
        const double inverse = dx / dy; // x per unit of y
        for (int col = std::max(0, c0); col <= std::min(w - 1, c1); ++col) {
            double lo = yLo;
            double hi = yHi;
            if (dx != 0) {
                // The y interval over which x stays within [col, col + 1).
                const double ya = a.y() + (left + col - a.x()) / inverse;
                const double yb = a.y() + (left + col + 1 - a.x()) / inverse;
                lo = std::max(lo, std::min(ya, yb));
                hi = std::min(hi, std::max(ya, yb));
            }
            // Row centres r + 0.5 within [lo, hi).
            const int first = layerpixels::clampedFloor(lo - 0.5 - top, -2, h + 1);
            const int rFirst = (lo - 0.5 - top) == first ? first : first + 1;
            const int last = layerpixels::clampedFloor(hi - 0.5 - top, -2, h + 1);
            const int rLast = (hi - 0.5 - top) == last ? last - 1 : last;
            light(col, rFirst, rLast);
        }
    }
}

// The rows [from, to) of the fills in `mask` over one another, in curve order.
void CurveLayer::composeRows(quint64 mask, int from, int to, quint32 *dst) const
{
    std::fill(dst + from, dst + to, 0u);
    for (quint64 m = mask; m; m &= m - 1) {
        const Curve &c = m_curves[size_t(__builtin_ctzll(m))];
        overBytes(reinterpret_cast<const quint8 *>(c.rows.data() + from), c.keep.data() + 4 * from,
                  reinterpret_cast<quint8 *>(dst + from), 4 * (to - from));
    }
}

const QImage &CurveLayer::compose()
{
    const int w = std::max(0, m_clip.width());
    const int h = std::max(0, m_clip.height());
    if (m_image.width() != w || m_image.height() != h)
        m_image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    if (w == 0 || h == 0)
        return m_image;
    // Columns are composed a batch at a time and moved to the image's rows while the batch is
    // still in the cache.
    constexpr int Batch = 16;
    m_columns.resize(size_t(Batch) * size_t(h));
    const qsizetype stride = m_image.bytesPerLine() / 4;
    quint32 *dst = reinterpret_cast<quint32 *>(m_image.bits());
    auto flushBatch = [&](int first, int end) {
        for (int y = 0; y < h; ++y) {
            quint32 *line = dst + y * stride;
            for (int x = first; x < end; ++x)
                line[x] = m_columns[size_t(x - first) * size_t(h) + size_t(y)];
        }
    };
    const int n = int(m_used);
    // Rows whose centre lies above the gradient's bottom: the fills end there.
    const int fillEnd =
        std::clamp(int(std::ceil(std::clamp(m_gradientBottom - 0.5 - m_clip.top(), -1.0, double(h)))), 0, h);

    // Down a column the fills start one after another, so the rows between two fill tops show
    // a fixed set of fills. The sets change little from one column to the next: the rows of
    // the m-th set are kept in slot m and reused while the set stays the same.
    if (m_slots.size() < size_t(n))
        m_slots.resize(size_t(n));
    for (Slot &slot : m_slots) {
        slot.mask = 0;
        slot.rows.resize(size_t(h));
    }
    for (int col = 0; col < w; ++col) {
        quint32 *out = m_columns.data() + size_t(col % Batch) * size_t(h);
        m_order.clear();
        for (int k = 0; k < n; ++k) {
            const Curve &c = m_curves[size_t(k)];
            if (c.fill && c.fillTop[size_t(col)] < fillEnd)
                m_order.push_back((c.fillTop[size_t(col)] << 8) | k);
        }
        std::sort(m_order.begin(), m_order.end());
        const int sets = int(m_order.size());
        const int firstTop = sets ? (m_order[0] >> 8) : fillEnd;
        std::fill(out, out + firstTop, 0u);
        quint64 mask = 0;
        m_masks.resize(size_t(sets));
        for (int m = 0; m < sets; ++m) {
            mask |= quint64(1) << (m_order[size_t(m)] & 0xff);
            m_masks[size_t(m)] = mask;
            const int from = m_order[size_t(m)] >> 8;
            const int to = m + 1 < sets ? (m_order[size_t(m) + 1] >> 8) : fillEnd;
            if (from >= to)
                continue;
            Slot &slot = m_slots[size_t(m)];
            if (slot.mask != mask || from > slot.to || to < slot.from) {
                slot.mask = mask;
                composeRows(mask, from, to, slot.rows.data());
                slot.from = from;
                slot.to = to;
            } else {
                if (from < slot.from) {
                    composeRows(mask, from, slot.from, slot.rows.data());
                    slot.from = from;
                }
                if (to > slot.to) {
                    composeRows(mask, slot.to, to, slot.rows.data());
                    slot.to = to;
                }
            }
            std::copy(slot.rows.data() + from, slot.rows.data() + to, out + from);
        }
        std::fill(out + fillEnd, out + h, 0u);

        // The lines, in curve order: an opaque one hides everything before it, so its pixel
        // is the line under the later curves' fills that cover the row.
        int set = 0;
        for (int k = 0; k < n; ++k) {
            const Curve &c = m_curves[size_t(k)];
            const int lo = c.lineLo[size_t(col)];
            const int hi = c.lineHi[size_t(col)];
            if (lo > hi)
                continue;
            const quint32 line = c.line;
            const bool opaque = (line >> 24) == 255;
            for (int i = lo; i <= hi; ++i) {
                if (i < firstTop || i >= fillEnd) {
                    out[i] = opaque ? line : layerpixels::over(line, out[i]);
                    continue;
                }
                quint32 v = 0;
                if (opaque) {
                    // The fills on at row i are those of the last set starting at or above it.
                    while (set + 1 < sets && (m_order[size_t(set) + 1] >> 8) <= i)
                        ++set;
                    while (set > 0 && (m_order[size_t(set)] >> 8) > i)
                        --set;
                    v = line;
                    const quint64 later = k + 1 < 64 ? ~((quint64(2) << k) - 1) : 0;
                    for (quint64 m = m_masks[size_t(set)] & later; m; m &= m - 1)
                        v = layerpixels::over(m_curves[size_t(__builtin_ctzll(m))].rows[size_t(i)], v);
                } else {
                    // A translucent line: everything at this pixel in order.
                    for (int j = 0; j < n; ++j) {
                        const Curve &d = m_curves[size_t(j)];
                        if (d.fill && d.fillTop[size_t(col)] <= i)
                            v = layerpixels::over(d.rows[size_t(i)], v);
                        if (d.lineLo[size_t(col)] <= i && i <= d.lineHi[size_t(col)])
                            v = layerpixels::over(d.line, v);
                    }
                }
                out[i] = v;
            }
        }
        if (col % Batch == Batch - 1 || col == w - 1)
            flushBatch(col - col % Batch, col + 1);
    }
    return m_image;
}

} // namespace SableQt
