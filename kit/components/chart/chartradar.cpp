/*
 * Paints two chart kinds from the option document: polygons over a ring of indicators, and a grid
 * of tinted cells. Neither function keeps state between calls, so each repaint reads the option
 * again and derives all geometry from the inner rectangle and the progress. Both draw the data in
 * one loop that also remembers what lies under the pointer, and draw the highlight and tool tip
 * after that loop, so that later data shapes cannot cover them. Hovering takes effect only once an
 * item has nearly finished growing.
 */
#include "kit/components/chart/chartrender.h"

#include "kit/common/themecolor.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <limits>

namespace SableQt {

namespace {

constexpr double kRadarPi = 3.14159265358979323846;

struct Indicator
{
    QString name;
    // The value that reaches the outer ring on this axis; the parser below uses 100 as its
    // fallback too.
    double max = 100;
};

// One data entry of the heat map; rows count downwards from the top of the plot.
struct Cell
{
    int column = 0;
    int row = 0;
    double value = 0;
};

} // namespace

void paintRadarChart(QPainter *painter, const QRectF &inner, const QJsonObject &option, double progress,
                     bool hovering, const QPointF &hoverPos)
{
    QList<Indicator> indicators;
    for (const QJsonValue &element :
         option.value(QStringLiteral("radar")).toObject().value(QStringLiteral("indicator")).toArray()) {
        const QJsonObject object = element.toObject();
        indicators.append({chartText(object.value(QStringLiteral("name"))),
                           chartNumber(object.value(QStringLiteral("max")), 100)});
    }
    const QJsonArray items = firstSeriesData(option);
    const int n = indicators.size();
    // Two axes or fewer enclose no area, and the geometry below divides by n.
    if (n <= 2 || items.isEmpty())
        return;

    // The top margin grows when there is a title. The 54 pixels at the sides leave room for the
    // axis labels, whose 96-pixel boxes reach 48 pixels past the axis ends.
    const QRectF area = inner.adjusted(54, chartTitleText(option).isEmpty() ? 30 : 66, -54, -54);
    const QPointF c = area.center();
    const double E = std::min(area.width(), area.height()) / 2;
    // The point at distance q from the centre on axis i. The quarter turn subtracted puts axis 0
    // at the top, and since y grows downwards the axes run clockwise: with four axes, axis 1 has
    // angle 0 and points right.
    auto along = [&](int i, double q) {
        const double theta = i * 2 * kRadarPi / n - kRadarPi / 2;
        return c + QPointF(std::cos(theta) * q, std::sin(theta) * q);
    };
    const double G = easeOutCubic(progress);
    const QPen grid = chartPen(chartColor(ChartColor::GridLine), 1);

    painter->setPen(grid);
    painter->setBrush(Qt::NoBrush);
    for (int k = 1; k <= 4; ++k) {
        QPolygonF ring;
        for (int i = 0; i < n; ++i)
            ring.append(along(i, k * E * 0.25));
        painter->drawPolygon(ring);
    }
    const double h = QFontMetricsF(painter->font()).height();
    for (int i = 0; i < n; ++i) {
        const QPointF end = along(i, E);
        painter->drawLine(c, end);
        // The label needs its own pen; the grid pen is put back afterwards because the next spoke
        // is drawn with it.
        painter->setPen(chartPen(chartColor(ChartColor::MutedText), 1));
        painter->drawText(QRectF(end.x() - 48, end.y() - h / 2, 96, h), Qt::AlignCenter, indicators.at(i).name);
        painter->setPen(grid);
    }

    const QList<QColor> palette = chartPalette();
    QStringList names, averages;
    // Starts at the largest double, so that the first vertex tested wins and an empty chart never
    // passes the 18-pixel test below.
    double nearest = std::numeric_limits<double>::max();
    QPointF nearestPoint;
    QColor nearestColor;
    QStringList nearestLines;
    for (int j = 0; j < items.size(); ++j) {
        const QJsonObject item = items.at(j).toObject();
        const QString name = chartText(item.value(QStringLiteral("name")), QStringLiteral("Series %1").arg(j + 1));
        QList<double> values;
        for (const QJsonValue &v : item.value(QStringLiteral("value")).toArray())
            values.append(chartNumber(v, 0));
        double total = 0;
        for (double v : values)
            total += v;
        names.append(name);
        averages.append(formatChartNumber(values.isEmpty() ? 0 : total / values.size()));

        // Colours repeat after six items, so item 6 looks like item 0; the palette must hold at
        // least six.
        const QColor color = palette.at(j % 6);
        QPolygonF polygon;
        // Values without an indicator get no vertex, and an item with too few values gets a
        // polygon with fewer corners.
        const int vertices = std::min(int(values.size()), n);
        for (int i = 0; i < vertices; ++i) {
            // With a maximum of 100, a value of 80 at half growth gives the ratio 0.4. A maximum
            // of 0 or less would break the division, so such an axis keeps its vertex at the
            // centre.
            const double max = indicators.at(i).max;
            // Far beyond the rings nothing differs on screen; the bound keeps the geometry finite.
            const double ratio = max > 0 ? qBound(-1e6, values.at(i) / max * G, 1e6) : 0;
            const QPointF vertex = along(i, E * ratio);
            polygon.append(vertex);
            if (hovering && G > 0.98) {
                const double d = std::hypot(vertex.x() - hoverPos.x(), vertex.y() - hoverPos.y());
                // Strictly less, so of two vertices at the same distance the one drawn first is
                // kept.
                if (d < nearest) {
                    nearest = d;
                    nearestPoint = vertex;
                    nearestColor = color;
                    nearestLines = {name, indicators.at(i).name, formatChartNumber(values.at(i))};
                }
            }
        }
        QColor fill = color;
        fill.setAlpha(qBound(0, chartRound(42 * G), 255));
        painter->setBrush(fill);
        // The floor of 0.12 applies to the outline alone; the fill starts from alpha 0.
        painter->setPen(QPen(QBrush(chartFaded(color, std::max(G, 0.12))), 2, Qt::SolidLine, Qt::RoundCap,
                             Qt::RoundJoin));
        painter->drawPolygon(polygon, Qt::OddEvenFill);
    }

    if (hovering && G > 0.98 && nearest <= 18) {
        painter->setPen(chartPen(chartColor(ChartColor::PlotSurface), 4));
        painter->setBrush(nearestColor);
        painter->drawEllipse(nearestPoint, 5.5, 5.5);
        painter->setBrush(Qt::NoBrush);
        QColor ring = nearestColor;
        ring.setAlpha(110);
        painter->setPen(chartPen(ring, 2));
        painter->drawEllipse(nearestPoint, 11, 11);
        drawChartTooltip(painter, inner, nearestPoint, nearestLines);
    }
    drawValueLegend(painter, inner, names, averages, palette, G);
}

void paintHeatmapChart(QPainter *painter, const QRectF &inner, const QJsonObject &option, double progress,
                       bool hovering, const QPointF &hoverPos)
{
    const QStringList columns = axisCategories(option, QStringLiteral("xAxis"));
    const QStringList rows = axisCategories(option, QStringLiteral("yAxis"));
    if (columns.isEmpty() || rows.isEmpty())
        return;

    const QRectF area = inner.adjusted(58, chartTitleText(option).isEmpty() ? 24 : 56, -28, -44);
    drawPlotBackground(painter, area);
    const double cw = area.width() / columns.size();
    const double ch = area.height() / rows.size();
    const QColor accent = themeColor();

    const QJsonArray data = firstSeriesData(option);
    QList<QPair<int, Cell>> cells;
    // Starting at 1 keeps the division below away from zero. If the largest value is 0.5, that
    // cell therefore gets half strength, not full.
    double vmax = 1;
    for (int e = 0; e < data.size(); ++e) {
        const QJsonArray element = data.at(e).toArray();
        if (!data.at(e).isArray() || element.size() < 3)
            continue;
        const Cell cell{chartInteger(element.at(0), 0), chartInteger(element.at(1), 0), chartNumber(element.at(2), 0)};
        vmax = std::max(vmax, cell.value);
        // The position in the data is kept with the cell, so skipped entries do not shift the
        // staggered start of those after them.
        cells.append({e, cell});
    }

    const int N = data.size();
    const QPen outline = chartPen(chartColor(ChartColor::Background), 1);
    painter->setPen(outline);
    bool hovered = false;
    QRectF hoveredRect;
    QStringList hoveredLines;
    for (const auto &entry : cells) {
        const Cell &cell = entry.second;
        const double m = staggeredProgress(progress, entry.first, N);
        // Negative values end at 0 and share the palest tint.
        const double t = qBound(0.0, cell.value / vmax, 1.0);
        QColor fill = accent;
        // A fully grown cell has an alpha from 35 to 245, so even a zero stays visible; a cell at
        // half strength gets 140.
        fill.setAlpha(qBound(0, chartRound((t * 210 + 35) * m), 255));
        painter->setBrush(fill);
        // Two pixels off each side leave a gap of four between neighbours.
        const QRectF rect(area.left() + cell.column * cw + 2, area.top() + cell.row * ch + 2, cw - 4, ch - 4);
        const QRectF scaled = scaledRect(rect, m);
        painter->drawRoundedRect(scaled, 3, 3);
        // The number fades in over the last part of the growth: at 0.86 it is half opaque.
        if (m > 0.72) {
            QColor text = t > 0.58 ? QColor(Qt::white) : chartColor(ChartColor::StrongText);
            painter->setPen(chartPen(chartFaded(text, (m - 0.72) / 0.28), 1));
            painter->drawText(scaled, Qt::AlignCenter, formatChartNumber(cell.value));
            painter->setPen(outline);
        }
        if (hovering && m > 0.98 && scaled.contains(hoverPos)) {
            // Where several entries name the same cell, the last one wins, which is also the one
            // painted on top.
            hovered = true;
            hoveredRect = scaled;
            // The indices come straight from the data, so they are checked before the category
            // lists are read.
            hoveredLines = {cell.column >= 0 && cell.column < columns.size() ? columns.at(cell.column) : QString(),
                            cell.row >= 0 && cell.row < rows.size() ? rows.at(cell.row) : QString(),
                            formatChartNumber(cell.value)};
        }
    }

    if (hovered) {
        painter->setPen(chartPen(accent, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(hoveredRect.adjusted(-1, -1, 1, 1), 4, 4);
        drawChartTooltip(painter, inner, hoveredRect.center(), hoveredLines);
    }

    painter->setPen(chartPen(chartColor(ChartColor::MutedText), 1));
    const double h = QFontMetricsF(painter->font()).height();
    for (int i = 0; i < columns.size(); ++i)
        painter->drawText(QRectF(area.left() + i * cw, area.bottom() + 8, cw, h), Qt::AlignCenter, columns.at(i));
    for (int i = 0; i < rows.size(); ++i)
        painter->drawText(QRectF(0, area.top() + i * ch + ch / 2 - h / 2, area.left() - 12, h),
                          Qt::AlignRight | Qt::AlignVCenter, rows.at(i));
}

} // namespace SableQt
