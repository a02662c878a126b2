// Pixel arithmetic shared by the plot's curve layers (premultiplied ARGB32, as Qt's raster engine).
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace SableQt {
namespace layerpixels {

// x * a / 255 on all four premultiplied channels, rounded like the raster engine does.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

inline quint32 over(quint32 src, quint32 dst)
{
    return src + byteMul(dst, 255 - (src >> 24));
}

// A pixel coordinate as an int within [lo, hi]; NaN (from a sample far beyond the range) is lo.
inline int clampedFloor(double v, int lo, int hi)
{
    if (!(v >= lo))
        return lo;
    if (!(v <= hi))
        return hi;
    return int(std::floor(v));
}

// The fill gradient's premultiplied colour at the centre of each of `rows` rows from `top` on:
// the colour with its alpha falling linearly from fillAlpha at gradientTop to 0 at gradientBottom.
inline void gradientRows(std::vector<quint32> &out, int rows, double top, double gradientTop,
                         double gradientBottom, const QColor &color, int fillAlpha)
{
    out.resize(size_t(rows));
    const double span = gradientBottom - gradientTop;
    for (int i = 0; i < rows; ++i) {
        const double y = top + i + 0.5;
        const double t = span > 0 ? std::clamp((y - gradientTop) / span, 0.0, 1.0) : 0.0;
        const int alpha = int(fillAlpha * (1 - t) + 0.5);
        auto channel = [&](int v) { return quint32(v * alpha / 255.0 + 0.5); };
        out[size_t(i)] =
            quint32(alpha) << 24 | channel(color.red()) << 16 | channel(color.green()) << 8 | channel(color.blue());
    }
}

// The height of a path sorted by x at x, from the segment that reaches x first; the cursor j
// only moves forward, so a left-to-right sweep costs one pass over the path.
template<typename Index>
inline double pathYAt(const QList<QPointF> &path, Index &j, double x)
{
    const Index lastIndex = Index(path.size() - 1);
    while (j + 1 < lastIndex && path[j + 1].x() < x)
        ++j;
    const QPointF &a = path[j];
    const QPointF &b = path[j + 1];
    const double t = b.x() > a.x() ? (x - a.x()) / (b.x() - a.x()) : 1.0;
    return a.y() + t * (b.y() - a.y());
}

} // namespace layerpixels
} // namespace SableQt
