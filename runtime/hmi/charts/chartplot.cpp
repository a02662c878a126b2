#include "runtime/hmi/charts/chartplot.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vtl {

namespace {

// A pixel column as an int, kept in a range where the conversion is defined.
int pixelColumn(double position)
{
    return int(std::trunc(std::clamp(position, -1e9, 1e9)));
}

} // namespace

ChartPlot::ChartPlot(QWidget *parent) : ChartViewport(parent)
{
    connect(this, &SableQt::RealtimePlotWidget::rangeChanged, this, &ChartPlot::onRangeChanged);
    fitToData();
}

bool ChartPlot::isCompareHidden(int index) const
{
    return index < compareHidden.size() && compareHidden[index];
}

double ChartPlot::yToPosition(double y, const QRectF &rect) const
{
    return rect.bottom() - (y - yMinimum()) / std::max(yMaximum() - yMinimum(), 1e-6) * rect.height();
}

void ChartPlot::fitToData()
{
    if (m_autoFit) {
        qsizetype longest = 0;
        double lowest = std::numeric_limits<double>::max();
        double highest = -std::numeric_limits<double>::max();
        bool any = false;
        auto take = [&](const QList<double> &values) {
            longest = std::max(longest, values.size());
            for (double v : values) {
                if (!std::isfinite(v))
                    continue;
                any = true;
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        };
        for (int i = 0; i < curveSamples.size(); ++i)
            if (isSeriesVisible(i))
                take(curveSamples[i]);
        for (int j = 0; j < compareCurves.size(); ++j)
            if (!isCompareHidden(j))
                take(compareCurves[j]);

        m_applyingFit = true;
        setXRange(0, std::max(double(longest - 1), 1.0));
        double lower = -1;
        double upper = 1;
        if (any) {
            const double margin = std::max(0.12 * std::max(highest - lowest, 1e-6), 0.2);
            lower = lowest - margin;
            upper = highest + margin;
            // Data of one sign never shows the other sign's space.
            if (lowest >= 0)
                lower = std::max(lower, 0.0);
            else if (highest <= 0)
                upper = std::min(upper, 0.0);
        }
        setYRange(lower, upper);
        m_applyingFit = false;
        m_fitRange = {xMinimum(), xMaximum(), yMinimum(), yMaximum()};
    }
    // A range that changed has repainted the axes already; the samples are inside the plot's
    // frame, as the compare curves and the cursor, clipped there.
    repaintPart(dataArea());
}

void ChartPlot::onRangeChanged()
{
    if (m_applyingFit)
        return;
    // The kit's own reset (a double-click) switches these back on: follow the data again.
    if (autoScroll() || autoYRange()) {
        m_autoFit = true;
        fitToData();
        return;
    }
    const bool unchanged = xMinimum() == m_fitRange.xMinimum && xMaximum() == m_fitRange.xMaximum
                           && yMinimum() == m_fitRange.yMinimum && yMaximum() == m_fitRange.yMaximum;
    if (!unchanged)
        m_autoFit = false;
    else if (m_autoFit)
        fitToData();
}

QPolygonF ChartPlot::comparePolyline(const QList<double> &values, const QRectF &rect) const
{
    QPolygonF points;
    const qsizetype n = values.size();
    if (n == 0)
        return points;
    // One value beyond each visible edge; the clip hides it.
    const double top = double(n - 1);
    const qsizetype first = qsizetype(std::clamp(std::floor(xMinimum()) - 1, 0.0, top));
    const qsizetype last = qsizetype(std::clamp(std::ceil(xMaximum()) + 1, 0.0, top));
    const qsizetype count = last - first + 1;
    if (2 * rect.width() >= double(count)) {
        points.reserve(count);
        for (qsizetype i = first; i <= last; ++i)
            points.append(QPointF(xToPosition(double(i), rect), yToPosition(values[i], rect)));
        return points;
    }

    // More values than room: the minimum and maximum of each pixel column. Columns stay inside
    // the plot area (a value on its right edge, or one just beyond an edge, joins the edge
    // column), so the polyline has at most two points per column of the area.
    const int leftColumn = pixelColumn(rect.left());
    const int rightColumn = std::max(leftColumn, pixelColumn(std::ceil(rect.right())) - 1);
    points.reserve(std::min<qsizetype>(count, 2 * qsizetype(rightColumn - leftColumn + 1)));
    int column = 0;
    bool open = false;
    double lowest = 0;
    double highest = 0;
    auto emitColumn = [&] {
        points.append(QPointF(column, yToPosition(lowest, rect)));
        points.append(QPointF(column, yToPosition(highest, rect)));
    };
    for (qsizetype i = first; i <= last; ++i) {
        const int c = std::clamp(pixelColumn(xToPosition(double(i), rect)), leftColumn, rightColumn);
        const double v = values[i];
        if (open && c == column) {
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
            continue;
        }
        if (open)
            emitColumn();
        column = c;
        lowest = highest = v;
        open = true;
    }
    if (open)
        emitColumn();
    return points;
}

void ChartPlot::drawPlot(QPainter &painter)
{
    painter.save();
    RealtimePlotWidget::drawPlot(painter);
    painter.restore();
    if (!areaShown())
        return;
    const QRectF r = plotRect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(r.adjusted(1, 1, -1, -1));
    for (int i = 0; i < compareCurves.size(); ++i) {
        if (isCompareHidden(i))
            continue;
        const QColor color = i < compareColors.size() ? compareColors[i] : QColor();
        painter.setPen(QPen(color, 2.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawPolyline(comparePolyline(compareCurves[i], r));
    }
    drawCursor(painter, r, QColor(255, 0, 0, 180));
    painter.restore();
}

} // namespace vtl
