#pragma once

// Curves drawn sample by sample (short windows): each one's antialiased gradient fill and its
// antialiased line two pixels wide with round joins and caps, rasterised in curve order into
// a premultiplied layer the size of the clip. Qt's stroker spends most of a frame on the round
// joins of thirty-two polylines of two thousand points; here a line pixel takes the coverage
// of the nearest segment (the union of round-ended segments is the round-joined line), and a
// fill pixel the part of four sample columns below the curve.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>

#include <vector>

namespace SableQt {

class SmoothCurveLayer
{
public:
    // Starts an empty layer over `clip` (device pixels); the gradient runs from `gradientTop`
    // (the curve's fill alpha) to `gradientBottom` (alpha 0), where fills also end.
    void begin(const QRect &clip, double gradientTop, double gradientBottom);
    // A path in device pixels whose x never goes back; fillAlpha 0 draws the line only.
    void addCurve(const QList<QPointF> &path, const QColor &color, int fillAlpha, double lineWidth);
    bool isEmpty() const { return m_touched.isEmpty(); }
    const QImage &image() const { return m_image; }
    // The part of the layer anything was drawn on, in layer pixels.
    QRect touched() const { return m_touched; }

private:
    void fill(const QList<QPointF> &path, const QColor &color, int fillAlpha);
    void stroke(const QList<QPointF> &path, const QColor &color, double lineWidth);

    QRect m_clip;
    double m_gradientTop = 0;
    double m_gradientBottom = 0;
    QImage m_image;
    QRect m_touched;
    std::vector<quint8> m_coverage; // row-major, the line's coverage while one curve is stroked
    std::vector<int> m_coverLo;     // per column, rows with coverage (lo > hi: none)
    std::vector<int> m_coverHi;
    std::vector<quint32> m_rows; // the fill colour per row
};

} // namespace SableQt
