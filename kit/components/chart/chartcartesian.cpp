/*
 * Paints bar, line and scatter charts on a shared frame of plot area, grid, axis labels and
 * legend. paintCartesianChart() parses the option and hands over to one of two painters: one for
 * charts made of scatter series alone, one for everything else. Both fix a value range first, then
 * map values into the plot rectangle as fractions of that range, with y turned over because
 * painter coordinates grow downwards. The progress value drives the loading animation, and hover
 * marks appear only once it is nearly complete. Nothing is kept between calls, so each repaint
 * works from the option again.
 */
#include "kit/components/chart/chartrender.h"

#include "kit/components/kitpaint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <limits>

namespace SableQt {

namespace {

// An unnamed series is numbered from one, so index 0 becomes "Series 1".
QString seriesLabel(const ChartSeries &series, int index)
{
    return series.name.isEmpty() ? QStringLiteral("Series %1").arg(index + 1) : series.name;
}

// The comparison is relative to the size of the numbers, so a bound of exactly 0 matches only
// another exact 0.
bool sameBound(double a, double b)
{
    return qFuzzyCompare(a, b);
}

// The thick outline in the plot's surface colour sets the dot apart from points it overlaps, and
// the ring around it is translucent. The painter's pen and brush are left changed, so callers set
// their own afterwards.
void drawHighlight(QPainter *painter, const QPointF &point, const QColor &color)
{
    painter->setPen(chartPen(chartColor(ChartColor::PlotSurface), 4));
    painter->setBrush(color);
    painter->drawEllipse(point, 7, 7);
    painter->setBrush(Qt::NoBrush);
    QColor ring = color;
    ring.setAlpha(110);
    painter->setPen(chartPen(ring, 2));
    painter->drawEllipse(point, 12, 12);
}

void paintScatterChart(QPainter *painter, const QRectF &inner, const QJsonObject &option,
                       const QList<ChartSeries> &series, double progress, bool hovering, const QPointF &hoverPos)
{
    const double reveal = easeOutCubic(progress);
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = -std::numeric_limits<double>::max(), maxY = maxX;
    for (const ChartSeries &s : series) {
        for (const QPointF &p : s.points) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    if (!std::isfinite(minX) || !std::isfinite(minY))
        return;
    // Both axes take in zero, and the upper ends are rounded up. Values from 3 to 42 give 0 to 50,
    // and values from -8 to -2 give -8 to 1, because niceCeil() answers 1 for a maximum that is
    // not positive.
    minX = std::min(minX, 0.0);
    minY = std::min(minY, 0.0);
    maxX = niceCeil(maxX);
    maxY = niceCeil(maxY);
    if (sameBound(minX, maxX))
        maxX = minX + 1;
    if (sameBound(minY, maxY))
        maxY = minY + 1;

    // Legend space is reserved from two series on, the same condition under which
    // drawSeriesLegend() draws anything.
    const QRectF plot = cartesianPlotRect(inner, chartTitleText(option), series.size() > 1);
    drawPlotBackground(painter, plot);

    const QFontMetricsF metrics(painter->font());
    const double h = metrics.height();
    // Five lines in each direction split the range into quarters: 0 to 50 is labelled 0, 12.5, 25,
    // 37.5 and 50. The value labels end 10 pixels left of the plot, and the labels below it are
    // centred on their lines.
    for (int i = 0; i <= 4; ++i) {
        const double f = i * 0.25;
        const double lineY = plot.bottom() - plot.height() * f;
        const double lineX = plot.left() + plot.width() * f;
        painter->setPen(chartPen(chartColor(ChartColor::GridLine), 1));
        painter->drawLine(QPointF(plot.left(), lineY), QPointF(plot.right(), lineY));
        painter->drawLine(QPointF(lineX, plot.top()), QPointF(lineX, plot.bottom()));
        painter->setPen(chartPen(chartColor(ChartColor::MutedText), 1));
        painter->drawText(QRectF(0, lineY - h / 2, plot.left() - 10, h), Qt::AlignRight | Qt::AlignVCenter,
                          formatChartNumber(minY + f * (maxY - minY)));
        painter->drawText(QRectF(lineX - 34, plot.bottom() + 8, 68, h), Qt::AlignCenter,
                          formatChartNumber(minX + f * (maxX - minX)));
    }

    const QString xName = chartText(axisObject(option, QStringLiteral("xAxis"), 0).value(QStringLiteral("name")));
    const QString yName = chartText(axisObject(option, QStringLiteral("yAxis"), 0).value(QStringLiteral("name")));
    painter->setPen(chartPen(chartColor(ChartColor::MutedText), 1));
    if (!xName.isEmpty())
        painter->drawText(QRectF(plot.right() - 120, plot.bottom() + h + 10, 120, h), Qt::AlignRight, xName);
    if (!yName.isEmpty())
        painter->drawText(QRectF(plot.left(), plot.top() - h - 8, 160, h), Qt::AlignLeft, yName);

    const QList<QColor> palette = chartPalette();
    // The y fraction is taken off the bottom edge, so larger values lie higher on the screen.
    auto map = [&](const QPointF &p) {
        return QPointF(plot.left() + plot.width() * chartFraction(p.x(), minX, maxX),
                       plot.bottom() - plot.height() * chartFraction(p.y(), minY, maxY));
    };
    // The nearest point is searched across all series while they are drawn, so at most one point
    // is highlighted.
    double nearest = std::numeric_limits<double>::max();
    QPointF nearestPoint, nearestValue;
    int nearestSeries = -1;
    painter->setPen(Qt::NoPen);
    for (int s = 0; s < series.size(); ++s) {
        const QList<QPointF> &points = series.at(s).points;
        // Colours repeat from the seventh series on, and the palette must hold at least six
        // entries.
        const QColor color = palette.at(s % 6);
        for (int j = 0; j < points.size(); ++j) {
            // Points appear one after another: each grows to a radius of 5.5 with its own share of
            // the progress, while its opacity does not start below a tenth.
            const double a = staggeredProgress(progress, j, points.size());
            const QPointF centre = map(points.at(j));
            painter->setBrush(chartFaded(color, std::max(a, 0.1)));
            painter->drawEllipse(centre, 5.5 * a, 5.5 * a);
            if (hovering && reveal > 0.98) {
                const double d = std::hypot(centre.x() - hoverPos.x(), centre.y() - hoverPos.y());
                // The strict comparison keeps the earlier point when two are equally far away.
                if (d < nearest) {
                    nearest = d;
                    nearestPoint = centre;
                    nearestValue = points.at(j);
                    nearestSeries = s;
                }
            }
        }
    }
    // Drawn after the loop so that the mark and its tool tip lie above every point. The pointer
    // has to be within 18 pixels of the point's centre.
    if (hovering && reveal > 0.98 && nearestSeries >= 0 && nearest <= 18) {
        drawHighlight(painter, nearestPoint, palette.at(nearestSeries % 6));
        drawChartTooltip(painter, inner, nearestPoint,
                         {seriesLabel(series.at(nearestSeries), nearestSeries),
                          QStringLiteral("%1: %2").arg(xName.isEmpty() ? QStringLiteral("x") : xName,
                                                       formatChartNumber(nearestValue.x())),
                          QStringLiteral("%1: %2").arg(yName.isEmpty() ? QStringLiteral("y") : yName,
                                                       formatChartNumber(nearestValue.y()))});
    }
    drawSeriesLegend(painter, inner, series);
}

void paintCategoryChart(QPainter *painter, const QRectF &inner, const QJsonObject &option,
                        const QList<ChartSeries> &series, double progress, bool hovering, const QPointF &hoverPos)
{
    const double reveal = easeOutCubic(progress);
    QStringList categories = axisCategories(option, QStringLiteral("xAxis"));
    // The number of columns is the larger of the category count and the longest value list, so
    // values beyond the last name still get a column.
    int count = categories.size();
    for (const ChartSeries &s : series)
        count = std::max(count, int(s.values.size()));
    // Numbers stand in only when there are no names at all: three values are then labelled 1, 2
    // and 3.
    if (categories.isEmpty()) {
        for (int i = 1; i <= count; ++i)
            categories.append(QString::number(i));
    }

    const QPair<double, double> range = categoryValueRange(series);
    const double yMin = range.first;
    const double yMax = range.second;

    const QRectF plot = cartesianPlotRect(inner, chartTitleText(option), series.size() > 1);
    auto yOf = [&](double v) { return plot.bottom() - plot.height() * chartFraction(v, yMin, yMax); };
    // The range from categoryValueRange() includes zero, so the baseline lies within the plot or
    // on its edge. Bars and areas start from it.
    const double baseline = yOf(0);
    const QList<QColor> palette = chartPalette();

    drawPlotBackground(painter, plot);
    drawCategoryGrid(painter, plot, yMin, yMax, categories);

    // Bars: the bar slots of one category are centred on its slot; each bar fills 82 % of its own.
    QList<int> bars;
    // Stores positions in the series list and not copies, so that a bar keeps the colour of its
    // series whatever other types stand before it.
    for (int s = 0; s < series.size(); ++s)
        if (series.at(s).type == QLatin1String("bar"))
            bars.append(s);
    const int barCount = bars.size();
    if (barCount > 0 && count > 0) {
        const double slot = plot.width() / count;
        // The bars of a category share 72 % of its slot but get no more than 34 pixels each. A
        // slot of 100 with three bars gives 24 each, drawn about 19.7 wide, and the group runs
        // from 14 to 86 within the slot.
        const double barWidth = std::min(34.0, slot * 0.72 / barCount);
        for (int k = 0; k < barCount; ++k) {
            const ChartSeries &s = series.at(bars.at(k));
            painter->setPen(Qt::NoPen);
            painter->setBrush(palette.at(bars.at(k) % 6));
            for (int j = 0; j < s.values.size(); ++j) {
                // Bars start later the further right they are and the later their series comes.
                // The highest index is the number of values plus barCount minus 2, so it stays
                // below the total passed.
                const double a = staggeredProgress(progress, k + j, s.values.size() + barCount);
                const double h = (baseline - yOf(s.values.at(j))) * a;
                const QRectF bar(plot.left() + slot * (j + 0.5) - barCount * barWidth * 0.5 + k * barWidth,
                                 baseline - h, barWidth * 0.82, h);
                // A value below zero gives a negative height. With the baseline at y = 300 and the
                // value at 340, h is -40 and the rectangle starts at 340; normalized() turns it
                // into 300 to 340, hanging from the baseline.
                painter->drawRoundedRect(bar.normalized(), 2, 2);
            }
        }
    }

    // Lines and areas, uncovered from the left while the chart loads.
    for (int s = 0; s < series.size(); ++s) {
        const ChartSeries &line = series.at(s);
        if (line.type != QLatin1String("line") || line.values.isEmpty())
            continue;
        const int n = line.values.size();
        // Spreads the points from edge to edge: five values over 400 pixels lie 100 apart, from 0
        // to 400. A single value has no spacing and goes to the middle.
        auto xOf = [&](int k) { return n > 1 ? plot.left() + plot.width() * k / std::max(n - 1, 1) : plot.center().x(); };
        QPainterPath path;
        QPainterPath area;
        // The area begins and ends on the baseline, so it closes along the zero line and parts
        // below zero are filled up towards it.
        area.moveTo(xOf(0), baseline);
        for (int k = 0; k < n; ++k) {
            const QPointF point(xOf(k), yOf(line.values.at(k)));
            if (k == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
            area.lineTo(point);
        }
        area.lineTo(xOf(n - 1), baseline);
        area.closeSubpath();

        painter->save();
        // The clip's right edge follows the loading: at a reveal of 0.25, a plot 400 wide loses
        // 300 pixels on the right. The extra 2 and 8 pixels keep strokes at the left, top and
        // bottom edges whole. The surrounding save and restore stop the clip from reaching later
        // series.
        painter->setClipRect(plot.adjusted(-2, -8, -plot.width() * (1 - reveal), 8), Qt::ReplaceClip);
        const QColor color = palette.at(s % 6);
        // The translucent fill goes first so that the line stays clear on top of it.
        if (line.areaStyle) {
            QColor fill = color;
            fill.setAlpha(isDarkTheme() ? 54 : 42);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawPath(area);
        }
        painter->setPen(QPen(QBrush(color), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }

    // Scatter series over the categories, each scaled to its own extent.
    for (int s = 0; s < series.size(); ++s) {
        const ChartSeries &scatter = series.at(s);
        if (scatter.type != QLatin1String("scatter") || scatter.points.isEmpty())
            continue;
        // Starting from the first point needs the list to have one, which the test above ensures.
        // Only this series' own values set the extent, so zero is not forced into it.
        double minX = scatter.points.first().x(), maxX = minX;
        double minY = scatter.points.first().y(), maxY = minY;
        for (const QPointF &p : scatter.points) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
        // A single point, or points that share a coordinate, would leave a range of zero width to
        // divide by; the upper bound is moved up by 1.
        if (sameBound(minX, maxX))
            maxX = minX + 1;
        if (sameBound(minY, maxY))
            maxY = minY + 1;
        const QColor color = palette.at(s % 6);
        const int n = scatter.points.size();
        // The search starts again for each series, so every scatter series is tested against the
        // pointer by itself, with a limit of 16 pixels.
        double nearest = std::numeric_limits<double>::max();
        QPointF nearestPoint, nearestValue;
        painter->setPen(Qt::NoPen);
        for (int j = 0; j < n; ++j) {
            const QPointF &p = scatter.points.at(j);
            const double a = staggeredProgress(progress, j, n);
            const QPointF centre(plot.left() + plot.width() * chartFraction(p.x(), minX, maxX),
                                 plot.bottom() - plot.height() * chartFraction(p.y(), minY, maxY));
            painter->setBrush(chartFaded(color, std::max(a, 0.1)));
            painter->drawEllipse(centre, 5.5 * a, 5.5 * a);
            if (hovering && reveal > 0.98) {
                const double d = std::hypot(centre.x() - hoverPos.x(), centre.y() - hoverPos.y());
                if (d < nearest) {
                    nearest = d;
                    nearestPoint = centre;
                    nearestValue = p;
                }
            }
        }
        if (hovering && reveal > 0.98 && nearest <= 16) {
            drawHighlight(painter, nearestPoint, color);
            drawChartTooltip(painter, inner, nearestPoint,
                             {seriesLabel(scatter, s), QStringLiteral("x: %1").arg(formatChartNumber(nearestValue.x())),
                              QStringLiteral("y: %1").arg(formatChartNumber(nearestValue.y()))});
        }
    }

    // The hovered column: guide line, markers and one tool tip for every series but scatter.
    if (hovering && reveal > 0.98 && plot.contains(hoverPos) && count > 0) {
        const double slot = plot.width() / count;
        // The clamp matters at the right edge, which contains() accepts: with four slots of 100
        // pixels an offset of 400 gives 4, which is brought back to 3, the last column.
        const int idx = qBound(0, int((hoverPos.x() - plot.left()) / slot), count - 1);
        const double gx = plot.left() + slot * (idx + 0.5);
        painter->setPen(QPen(QBrush(chartColor(ChartColor::GridLine)), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(QPointF(gx, plot.top()), QPointF(gx, plot.bottom()));
        QStringList lines;
        // There can be more columns than names; such a column has no heading line.
        if (idx < categories.size())
            lines.append(categories.at(idx));
        // Begins at the pointer and moves up to the highest marker, so the tool tip is placed by
        // the topmost value. Smaller y is higher.
        double anchorY = hoverPos.y();
        for (int s = 0; s < series.size(); ++s) {
            const ChartSeries &item = series.at(s);
            // Series shorter than the hovered column are passed over, which also keeps the index
            // below within the list.
            if (item.type == QLatin1String("scatter") || item.values.size() <= idx)
                continue;
            const double v = item.values.at(idx);
            const QPointF marker(gx, yOf(v));
            painter->setPen(chartPen(chartColor(ChartColor::PlotSurface), 3));
            painter->setBrush(palette.at(s % 6));
            painter->drawEllipse(marker, 4.5, 4.5);
            // The arg() call with two strings fills both places in one pass, so a percent sign
            // followed by a digit in a series name is not replaced.
            lines.append(QStringLiteral("%1: %2").arg(seriesLabel(item, s), formatChartNumber(v)));
            anchorY = std::min(anchorY, marker.y());
        }
        // A category name alone opens no tool tip; at least one series must have added a line.
        if (lines.size() > 1)
            drawChartTooltip(painter, inner, QPointF(gx, anchorY), lines);
    }

    drawSeriesLegend(painter, inner, series);
}

} // namespace

// Both ends start at 0, so zero is part of the range even when no value comes near it. Values from
// -3 to 42 give -5 to 50, and values from -3 to -1 give -5 to 0. Without data, or with only zeros,
// the result is 0 to 1, so the range is never empty.
QPair<double, double> categoryValueRange(const QList<ChartSeries> &series)
{
    double lo = 0, hi = 0;
    for (const ChartSeries &s : series) {
        for (double v : s.values) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        for (const QPointF &p : s.points) {
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
    }
    const double yMin = lo < 0 ? -niceCeil(-lo) : 0.0;
    const double yMax = (hi > 0 || yMin == 0) ? niceCeil(hi) : 0.0;
    return {yMin, yMax};
}

// Integer division thins the labels out: up to 13 categories show each label, 14 to 20 every
// second one, and 30 every fourth. The result is at least 1, which the label loop in
// drawCategoryGrid() needs in order to advance.
int categoryLabelStep(int categoryCount)
{
    const int step = categoryCount / 7;
    return step < 2 ? 1 : step;
}

// Rounds up to 1, 2, 5 or 10 times a power of ten. For 42 the power is 10 and the ratio 4.2, which
// gives 50; 0.3 gives 0.5, 730 gives 1000, and 100 stays as it is. Zero, negative, infinite and
// NaN input gives 1, so callers get a positive bound.
double niceCeil(double x)
{
    if (x <= 0 || !std::isfinite(x))
        return 1;
    const double a = std::pow(10.0, std::floor(std::log10(x)));
    const double r = x / a;
    if (r > 5)
        return 10 * a;
    if (r > 2)
        return 5 * a;
    if (r > 1)
        return 2 * a;
    return a;
}

// The margins hold the value labels on the left, the title above, and the category labels and
// legend below. An inner area of 600 by 400 at the origin, without title but with legend, gives a
// plot from (58, 24) to (572, 338). The legend takes 18 pixels more at the bottom.
QRectF cartesianPlotRect(const QRectF &inner, const QString &title, bool legend)
{
    return inner.adjusted(58, title.isEmpty() ? 24 : 56, -28, legend ? -62 : -44);
}

void drawCategoryGrid(QPainter *painter, const QRectF &plot, double yMin, double yMax,
                      const QStringList &categories)
{
    const QPen grid = chartPen(chartColor(ChartColor::GridLine), 1);
    const QPen muted = chartPen(chartColor(ChartColor::MutedText), 1);
    painter->setPen(grid);
    painter->setBrush(Qt::NoBrush);
    const QFontMetricsF metrics(painter->font());
    const double h = metrics.height();
    // Lines and labels need different pens, so the grid pen is put back after each label for the
    // next line.
    for (int i = 0; i <= 4; ++i) {
        const double y = plot.bottom() - plot.height() * i * 0.25;
        painter->drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter->setPen(muted);
        painter->drawText(QRectF(0, y - h / 2, plot.left() - 10, h), Qt::AlignRight | Qt::AlignVCenter,
                          formatChartNumber(yMin + (yMax - yMin) * i * 0.25));
        painter->setPen(grid);
    }
    const int n = categories.size();
    // Without categories the value lines and their labels are still drawn; only the row below the
    // plot is left out.
    if (n == 0)
        return;
    painter->setPen(muted);
    const int step = categoryLabelStep(n);
    for (int idx = 0; idx < n; idx += step) {
        // Labels sit at the middle of their slots. Four categories over 400 pixels are centred at
        // 50, 150, 250 and 350.
        const double x = n == 1 ? plot.center().x() : plot.left() + plot.width() * (idx + 0.5) / n;
        painter->drawText(QRectF(x - 38, plot.bottom() + 8, 76, h), Qt::AlignHCenter | Qt::AlignTop,
                          categories.at(idx));
    }
}

// Draws one centred row of colour marks and names. A first pass measures the whole row, because
// its left end depends on the total width.
void drawSeriesLegend(QPainter *painter, const QRectF &inner, const QList<ChartSeries> &series)
{
    if (series.size() < 2)
        return;
    const QFontMetricsF metrics(painter->font());
    QStringList labels;
    double total = 0;
    for (int s = 0; s < series.size(); ++s) {
        labels.append(seriesLabel(series.at(s), s));
        // The 38 pixels are 18 from the start of the mark to the text and 20 of space behind it.
        // Names 40 and 60 pixels wide add up to 176, so the row starts 88 left of the centre.
        total += metrics.horizontalAdvance(labels.last()) + 38;
    }
    double x = inner.center().x() - total / 2;
    const double y0 = inner.bottom() - 28;
    const QList<QColor> palette = chartPalette();
    for (int s = 0; s < labels.size(); ++s) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.at(s % 6));
        painter->drawRoundedRect(QRectF(x, y0 + 6, 12, 4), 2, 2);
        painter->setPen(chartPen(chartColor(ChartColor::MutedText), 1));
        // Drawing at a point places the text's baseline there, so the ascent is added to make y0
        // the top of the line.
        painter->drawText(QPointF(x + 18, y0 + metrics.ascent()), labels.at(s));
        x += metrics.horizontalAdvance(labels.at(s)) + 38;
    }
}

void paintCartesianChart(QPainter *painter, const QRectF &inner, const QJsonObject &option, double progress,
                         bool hovering, const QPointF &hoverPos)
{
    // An empty series list leaves the painter untouched, without even a grid. The check has to
    // come before the test below, which would take an empty list for one made of scatter series
    // alone.
    const QList<ChartSeries> series = parseChartSeries(option);
    if (series.isEmpty())
        return;
    bool allScatter = true;
    for (const ChartSeries &s : series)
        allScatter = allScatter && s.type == QLatin1String("scatter");
    // One series of another type is enough to choose the category painter, which then draws
    // scatter series among its bars and lines.
    if (allScatter)
        paintScatterChart(painter, inner, option, series, progress, hovering, hoverPos);
    else
        paintCategoryChart(painter, inner, option, series, progress, hovering, hoverPos);
}

} // namespace SableQt
