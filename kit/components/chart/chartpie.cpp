/*
 * Paints the pie and gauge charts from the option's first series, keeping nothing between calls,
 * so each animation step is a full repaint. Both ease the progress and derive shapes and text from
 * it. The pie looks for the hovered slice first, since the slice loop enlarges it, then paints
 * slices, hole, labels, legend and tooltip over one another in that order. Neither function
 * restores the painter's pen, brush or font, and later steps build on the font left by earlier
 * ones.
 */
#include "kit/components/chart/chartrender.h"

#include "kit/common/themecolor.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace SableQt {

namespace {

constexpr double kPiePi = 3.14159265358979323846;

double radians(double degrees)
{
    return degrees * kPiePi / 180.0;
}

// The point at a distance along an angle counted anticlockwise from three o'clock.
QPointF alongAngle(const QPointF &centre, double degrees, double distance)
{
    // y grows downwards on screen, so the sine is negated: 90 degrees lies above the centre. A
    // negative distance gives the opposite side, as for the gauge needle's tail.
    return centre + QPointF(std::cos(radians(degrees)) * distance, -std::sin(radians(degrees)) * distance);
}

} // namespace

double pieSliceValue(const QJsonValue &item)
{
    // Negative values count as 0, so one cannot shrink the sum and push the other shares beyond a
    // full turn.
    return std::max(chartNumber(item.toObject().value(QStringLiteral("value")), 0), 0.0);
}

void paintPieChart(QPainter *painter, const QRectF &inner, const QJsonObject &option, double progress,
                   bool hovering, const QPointF &hoverPos)
{
    const QJsonArray items = firstSeriesData(option);
    if (items.isEmpty())
        return;
    double sum = 0;
    for (const QJsonValue &item : items)
        sum += pieSliceValue(item);
    // A sum that overflows has no meaningful shares either.
    if (!(sum > 0) || !std::isfinite(sum))
        return;

    const QRectF area = inner.adjusted(40, chartTitleText(option).isEmpty() ? 28 : 64, -40, -58);
    const double r = std::min(area.width(), area.height()) / 2;
    QRectF base(0, 0, 2 * r, 2 * r);
    base.moveCenter(area.center());
    const double eased = easeOutCubic(progress);
    const double scale = 0.72 + 0.28 * eased;
    const QRectF pie = scaledRect(base, scale);
    const double R = scale * r;
    const QPointF c = pie.center();

    int hovered = -1;
    if (hovering && eased > 0.98) {
        const double d = std::hypot(hoverPos.x() - c.x(), hoverPos.y() - c.y());
        if (d >= 0.34 * R && d <= R) {
            // With y downwards atan2 counts clockwise from three o'clock; adding 90 moves zero to
            // twelve o'clock and 360 keeps the operand positive. A pointer straight left of the
            // centre gives 180 + 90 + 360 = 630, so 270.
            const double w = std::fmod(std::atan2(hoverPos.y() - c.y(), hoverPos.x() - c.x()) * 180.0 / kPiePi + 90 + 360,
                                       360.0);
            double start = 0;
            for (int i = 0; i < items.size(); ++i) {
                const double range = pieSliceValue(items.at(i)) / sum * 360;
                if (w >= start && w < start + range) {
                    hovered = i;
                    break;
                }
                start += range;
            }
        }
    }

    const QList<QColor> palette = chartPalette();
    QStringList names, values, labels;
    QList<QPointF> innerPoints, elbows, ends;
    // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock, so 1440 is
    // twelve o'clock and the negative spans below run clockwise.
    int startAngle = 1440;
    double before = 0;
    const double fade = std::max(eased, 0.12);
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        const QString name = chartText(item.value(QStringLiteral("name")), QStringLiteral("Item %1").arg(i + 1));
        const double value = chartNumber(item.value(QStringLiteral("value")), 0);
        names.append(name);
        values.append(formatChartNumber(value));

        painter->setPen(Qt::NoPen);
        painter->setBrush(chartFaded(palette.at(i % 6), fade));
        const double B = std::max(value, 0.0) / sum * 360;
        const int span = chartRound(B * -16 * eased);
        painter->drawPie(i == hovered ? pie.adjusted(-5, -5, 5, 5) : pie, startAngle, span);
        // Adding the rounded span, not the exact one, makes each slice start where the last one
        // ended. In contrast `before` sums unscaled degrees, so labels stand at their final angles
        // while the slices still open.
        startAngle += span;

        const double m = radians(before + B / 2);
        before += B;
        innerPoints.append(c + QPointF(std::sin(m) * 0.78 * R, -std::cos(m) * 0.78 * R));
        const QPointF elbow = c + QPointF(std::sin(m) * 1.08 * R, -std::cos(m) * 1.08 * R);
        elbows.append(elbow);
        ends.append(elbow + QPointF(elbow.x() >= c.x() ? 20 : -20, 0));
        labels.append(QStringLiteral("%1  %2%").arg(name, QString::number(value / sum * 100, 'f', 1)));
    }

    painter->setPen(Qt::NoPen);
    painter->setBrush(chartColor(ChartColor::Background));
    // The inset leaves a disc of radius 0.66 R, which covers the middle of the slices and makes a
    // ring; the label lines start on that ring, at 0.78 R.
    painter->drawEllipse(pie.adjusted(0.34 * R, 0.34 * R, -0.34 * R, -0.34 * R));

    if (eased > 0.82) {
        painter->setFont(chartFontResized(painter->font(), -1));
        const double h = QFontMetricsF(painter->font()).height();
        const double lf = (eased - 0.82) / 0.18;
        for (int i = 0; i < items.size(); ++i) {
            painter->setPen(chartPen(chartFaded(palette.at(i % 6), lf), 1.2));
            painter->drawLine(innerPoints.at(i), elbows.at(i));
            painter->drawLine(elbows.at(i), ends.at(i));
            painter->setPen(chartPen(chartFaded(chartColor(ChartColor::MutedText), lf), 1));
            const QPointF end = ends.at(i);
            const bool right = elbows.at(i).x() >= c.x();
            // The text stands 4 off the line's end on either side: on the left the box spans
            // end.x() - 118 to end.x() - 4 and is right-aligned.
            const QRectF box(right ? end.x() + 4 : end.x() - 118, end.y() - h / 2, 114, h);
            painter->drawText(box, (right ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, labels.at(i));
        }
    }

    drawValueLegend(painter, inner, names, values, palette, eased);
    if (hovered >= 0)
        drawChartTooltip(painter, inner, hoverPos, {names.at(hovered), values.at(hovered)});
}

void paintGaugeChart(QPainter *painter, const QRectF &inner, const QJsonObject &option, double progress)
{
    const QRectF area = inner.adjusted(44, chartTitleText(option).isEmpty() ? 30 : 64, -44, -30);
    const double r = std::min(area.width() * 0.46, area.height() * 0.72);
    const QPointF c(area.center().x(), area.top() + r + 18);
    const QRectF arc(c.x() - r, c.y() - r, 2 * r, 2 * r);

    // Empty data gives an empty object here, so the dial is still drawn, at 0 and without a name.
    const QJsonObject first = firstSeriesData(option).at(0).toObject();
    const double value = qBound(0.0, chartNumber(first.value(QStringLiteral("value")), 0), 100.0);
    const QString name = chartText(first.value(QStringLiteral("name")));
    const double eased = easeOutCubic(progress);
    const double shown = eased * value;

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QBrush(chartColor(ChartColor::GridLine)), 14, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    // Starts at 210 degrees and sweeps 240 clockwise, in sixteenths: 210 * 16 and -240 * 16.
    painter->drawArc(arc, 3360, -3840);

    const QPair<double, QColor> bands[] = {{0.35, QColor(34, 197, 94)}, {0.75, themeColor()}, {1.0, QColor(239, 68, 68)}};
    double lower = 0;
    for (const auto &band : bands) {
        // Each band paints just its part of the shown value. At 60 the first covers 0 to 0.35, the
        // second starts at (210 - 84) * 16 = 2016 and spans -960 to reach 0.6, and the third is
        // skipped as 0.75 is past 0.6.
        const double u = std::min(band.first, shown / 100);
        if (lower < u) {
            painter->setPen(QPen(QBrush(band.second), 14, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
            painter->drawArc(arc, chartRound((210 - lower * 240) * 16), chartRound((u - lower) * -240 * 16));
        }
        lower = band.first;
    }

    painter->setFont(chartFontResized(painter->font(), -1));
    const double h = QFontMetricsF(painter->font()).height();
    for (int k = 0; k <= 10; ++k) {
        const double angle = 210 - k * 24;
        painter->setPen(QPen(QBrush(chartColor(ChartColor::GridLine)), k % 5 == 0 ? 2 : 1, Qt::SolidLine,
                             Qt::RoundCap, Qt::BevelJoin));
        painter->drawLine(alongAngle(c, angle, 0.84 * r), alongAngle(c, angle, 0.94 * r));
        if (k % 5 == 0) {
            painter->setPen(chartPen(chartColor(ChartColor::MutedText), 1));
            const QPointF at = alongAngle(c, angle, 0.68 * r);
            painter->drawText(QRectF(at.x() - 22, at.y() - h / 2, 44, h), Qt::AlignCenter, QString::number(10 * k));
        }
    }

    // 100 units cover 240 degrees, so one unit is 2.4 and the needle ends where the coloured arc
    // does: 50 points straight up, at 90.
    const double a = 210 - value * 2.4 * eased;
    const double sa = std::sin(radians(a)), ca = std::cos(radians(a));
    const QPointF needle[] = {alongAngle(c, a, 0.62 * r), c + QPointF(-5 * sa, -5 * ca), alongAngle(c, a, -0.12 * r),
                              c + QPointF(5 * sa, 5 * ca)};
    painter->setPen(Qt::NoPen);
    painter->setBrush(themeColor());
    painter->drawPolygon(needle, 4, Qt::OddEvenFill);
    painter->setBrush(chartColor(ChartColor::PlotSurface));
    painter->drawEllipse(c, 7, 7);
    painter->setBrush(themeColor());
    painter->drawEllipse(c, 4, 4);

    QFont font = chartFontResized(painter->font(), 14);
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(chartPen(chartColor(ChartColor::StrongText), 1));
    painter->drawText(QRectF(c.x() - 80, c.y() + 0.22 * r, 160, 48), Qt::AlignCenter,
                      QStringLiteral("%1%").arg(chartRound(shown)));
    // Taking the 14 off again returns the caption to the size of the tick labels; the copy is
    // still bold, so the weight is reset too.
    font = chartFontResized(font, -14, 1);
    font.setWeight(QFont::Normal);
    painter->setFont(font);
    painter->setPen(chartPen(chartColor(ChartColor::MutedText), 1));
    painter->drawText(QRectF(c.x() - 110, c.y() + 0.5 * r, 220, 28), Qt::AlignCenter, name);
}

} // namespace SableQt
