#pragma once

// Decimated curves drawn without antialiasing, composed in one pass: each curve's gradient fill
// (a vertical span per pixel column, its colour fixed per row) and its one-pixel line (the
// column's vertical span of the path), in curve order, into a premultiplied layer the size of
// the clip. Thirty-two overlapping fills cost Qt's polygon filler millions of blended pixels a
// frame; here the rows between two fill tops come from a composed table that the next
// columns mostly reuse.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>

#include <vector>

namespace SableQt {

class CurveLayer
{
public:
    // Starts a layer over `clip` (device pixels) with the gradient running from `gradientTop`
    // (alpha as given per curve) to `gradientBottom` (alpha 0), where fills also end.
    void begin(const QRect &clip, double gradientTop, double gradientBottom);
    // A path in device pixels whose x never goes back; fillAlpha 0 draws the line only.
    void addCurve(const QList<QPointF> &path, const QColor &color, int fillAlpha);
    bool isEmpty() const { return m_used == 0; }
    // A layer holds at most this many curves (the per-row tables grow with it); the caller
    // composes and begins again.
    static constexpr int MaxCurves = 64;
    int curveCount() const { return int(m_used); }
    // Composes the curves added since begin(); the layer covers the clip.
    const QImage &compose();

private:
    struct Curve
    {
        quint32 line = 0; // premultiplied, opaque
        bool fill = false;
        std::vector<quint32> rows; // fill colour per clip row, premultiplied
        std::vector<quint8> keep;  // 255 - its alpha, once per byte of the row's pixel
        std::vector<int> fillTop;  // first filled row per column (clip rows; height = none)
        std::vector<int> lineLo;   // line rows per column, lo > hi = none
        std::vector<int> lineHi;
    };
    void spanLines(Curve &c, const QList<QPointF> &path) const;
    void spanFill(Curve &c, const QList<QPointF> &path) const;
    void composeRows(quint64 mask, int from, int to, quint32 *dst) const;

    QRect m_clip;
    double m_gradientTop = 0;
    double m_gradientBottom = 0;
    std::vector<Curve> m_curves;
    size_t m_used = 0;
    std::vector<quint32> m_columns; // the batch of columns being composed, column-major
    struct Slot
    {
        quint64 mask = 0; // the fills composed in rows
        int from = 0;     // rows [from, to) are valid
        int to = 0;
        std::vector<quint32> rows;
    };
    std::vector<Slot> m_slots;
    std::vector<int> m_order;     // a column's fill tops with their curves, sorted
    std::vector<quint64> m_masks; // the fills on from each of those tops down
    QImage m_image;
};

} // namespace SableQt
