/*
 * Reads a chart's JSON option and supplies the numbers, colours, fonts and boxes that painting
 * needs. No reader reports an error: a missing or mistyped node converts to an empty object or
 * array, the lookup carries on through it, and the leaf readers end at a default, zero or empty
 * text. The scaling and rounding helpers absorb overflow and division by zero in the same quiet
 * way. drawChartTooltip restores the painter's state, while drawPlotBackground and drawValueLegend
 * leave what they set on it.
 */
#include "kit/components/chart/chartoption.h"

#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <limits>

namespace SableQt {

double chartNumber(const QJsonValue &value, double defaultValue)
{
    if (!value.isDouble())
        return defaultValue;
    const double number = value.toDouble();
    return std::isfinite(number) ? number : defaultValue;
}

int chartInteger(const QJsonValue &value, int defaultValue)
{
    if (!value.isDouble())
        return defaultValue;
    const double number = value.toDouble();
    // The range test must precede the cast, since converting an out-of-range double to int is
    // undefined. 2.0 gives 2; 2.5 differs from its floor and gives the default.
    if (!std::isfinite(number) || number != std::floor(number) || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return defaultValue;
    return int(number);
}

QString chartText(const QJsonValue &value, const QString &defaultValue)
{
    return value.isString() ? value.toString() : defaultValue;
}

QString chartVariantText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
    case QJsonValue::Double:
    case QJsonValue::String:
        return value.toVariant().toString();
    default:
        return QString();
    }
}

// Gives one value per element, with 0 for unusable ones, so indexes still match the data. [3, 7]
// gives 7, {"value": 5} gives 5, and null or [3] gives 0.
QList<double> seriesValues(const QJsonArray &data)
{
    QList<double> values;
    values.reserve(data.size());
    for (const QJsonValue &element : data) {
        if (element.isDouble())
            values.append(chartNumber(element, 0));
        else if (element.isArray()) {
            const QJsonArray pair = element.toArray();
            values.append(pair.size() >= 2 ? chartNumber(pair.at(1), 0) : 0.0);
        } else if (element.isObject())
            values.append(chartNumber(element.toObject().value(QStringLiteral("value")), 0));
        else
            values.append(0.0);
    }
    return values;
}

// Drops elements that are not arrays of at least two, so unlike seriesValues the result can be
// shorter than the data. A coordinate that is not a number becomes 0.
QList<QPointF> seriesPoints(const QJsonArray &data)
{
    QList<QPointF> points;
    for (const QJsonValue &element : data) {
        if (!element.isArray())
            continue;
        const QJsonArray pair = element.toArray();
        if (pair.size() >= 2)
            points.append(QPointF(chartNumber(pair.at(0), 0), chartNumber(pair.at(1), 0)));
    }
    return points;
}

QList<ChartSeries> parseChartSeries(const QJsonObject &option)
{
    QList<ChartSeries> list;
    for (const QJsonValue &element : option.value(QStringLiteral("series")).toArray()) {
        const QJsonObject object = element.toObject();
        ChartSeries series;
        series.name = chartText(object.value(QStringLiteral("name")));
        series.type = chartText(object.value(QStringLiteral("type")), QStringLiteral("line"));
        const QJsonArray data = object.value(QStringLiteral("data")).toArray();
        series.values = seriesValues(data);
        series.points = seriesPoints(data);
        series.areaStyle = object.contains(QStringLiteral("areaStyle"));
        series.yAxisIndex = chartInteger(object.value(QStringLiteral("yAxisIndex")), 0);
        list.append(series);
    }
    return list;
}

// An array is indexed, while a single object is returned whatever the index. An index outside the
// array gives an empty object.
QJsonObject axisObject(const QJsonObject &option, const QString &key, int index)
{
    const QJsonValue value = option.value(key);
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return index >= 0 && index < array.size() ? array.at(index).toObject() : QJsonObject();
    }
    return value.toObject();
}

QStringList axisCategories(const QJsonObject &option, const QString &key)
{
    QStringList categories;
    for (const QJsonValue &element : axisObject(option, key, 0).value(QStringLiteral("data")).toArray())
        categories.append(chartVariantText(element));
    return categories;
}

QString chartTitleText(const QJsonObject &option)
{
    return chartText(option.value(QStringLiteral("title")).toObject().value(QStringLiteral("text")));
}

QString firstSeriesType(const QJsonObject &option)
{
    return chartText(firstSeriesObject(option).value(QStringLiteral("type")));
}

QJsonArray firstSeriesData(const QJsonObject &option)
{
    return firstSeriesObject(option).value(QStringLiteral("data")).toArray();
}

QJsonObject firstSeriesObject(const QJsonObject &option)
{
    // An index past the end of a QJsonArray gives an undefined value, which converts to an empty
    // object, so an empty `series` needs no check.
    return option.value(QStringLiteral("series")).toArray().at(0).toObject();
}

QColor chartColor(ChartColor role)
{
    const bool dark = isDarkTheme();
    switch (role) {
    case ChartColor::Background:
        return dark ? QColor(32, 32, 32) : QColor(249, 249, 249);
    case ChartColor::PlotSurface:
        return dark ? QColor(39, 39, 39) : QColor(255, 255, 255);
    case ChartColor::StrongText:
        return dark ? QColor(243, 243, 243) : QColor(31, 31, 31);
    case ChartColor::MutedText:
        return dark ? QColor(180, 180, 180) : QColor(96, 96, 96);
    case ChartColor::GridLine:
        return dark ? QColor(255, 255, 255, 34) : QColor(0, 0, 0, 22);
    case ChartColor::TooltipBorder:
        return dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 24);
    case ChartColor::TooltipFill:
        return dark ? QColor(45, 45, 45, 238) : QColor(255, 255, 255, 244);
    }
    return QColor();
}

// paintPieChart indexes this list with i % 6, so it must keep at least six entries.
QList<QColor> chartPalette()
{
    return {themeColor(),          QColor(22, 163, 74),  QColor(245, 158, 11),
            QColor(239, 68, 68),   QColor(139, 92, 246), QColor(14, 165, 233)};
}

double chartFraction(double v, double lo, double hi)
{
    // Halving first keeps the difference in range: for ends of -1.6e308 and 1.6e308 and v = 0 it
    // gives 0.8e308 / 1.6e308 = 0.5. Equal ends divide by zero and end as 0. Nothing clamps the
    // result: 15 between 0 and 10 gives 1.5.
    const double fraction = (v / 2 - lo / 2) / (hi / 2 - lo / 2);
    return std::isfinite(fraction) ? fraction : 0.0;
}

int chartRound(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (rounded >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return int(rounded);
}

QColor chartFaded(QColor color, double factor)
{
    color.setAlpha(qBound(0, chartRound(color.alpha() * factor), 255));
    return color;
}

QPen chartPen(const QColor &color, double width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QString formatChartNumber(double x)
{
    const double magnitude = std::fabs(x);
    const int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : 2;
    QString text = QString::number(x, 'f', decimals);
    // Without this test 100 would lose its zeros and read 1. With it 1.50 becomes 1.5, and 2.00
    // loses its point too and becomes 2.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

double easeOutCubic(double progress)
{
    const double p = qBound(0.0, progress, 1.0);
    const double rest = 1.0 - p;
    return 1.0 - rest * rest * rest;
}

double staggeredProgress(double progress, int index, int count)
{
    if (count > 1) {
        const int k = qBound(0, index, count - 1);
        // Each item runs for 0.58 of the whole and the starts spread over the other 0.42, so the
        // last one ends at 1. Of three items, the middle one runs from 0.21 to 0.79.
        progress = (progress - k * 0.42 / std::max(count - 1, 1)) / 0.58;
    }
    return easeOutCubic(progress);
}

QRectF scaledRect(const QRectF &rect, double factor)
{
    const double s = qBound(0.0, factor, 1.0);
    QRectF scaled(0, 0, rect.width() * s, rect.height() * s);
    scaled.moveCenter(rect.center());
    return scaled;
}

QFont chartFontResized(const QFont &font, double points, double minimumPoints)
{
    QFont resized = font;
    // QFont gives -1 for the unit the size was not set in, so the branch follows that unit. The
    // minimum is read in the same unit: with the default, 8.5 points less 1 gives 8, not 7.5.
    if (font.pointSizeF() > 0)
        resized.setPointSizeF(std::max(font.pointSizeF() + points, minimumPoints));
    else if (font.pixelSize() > 0)
        resized.setPixelSize(std::max(chartRound(font.pixelSize() + points), chartRound(minimumPoints)));
    return resized;
}

void drawPlotBackground(QPainter *painter, const QRectF &plot)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(chartColor(ChartColor::PlotSurface));
    painter->drawRoundedRect(plot.adjusted(-8, -8, 8, 8), 6, 6);
}

QRectF chartTooltipRect(const QFontMetricsF &metrics, const QRectF &area, const QPointF &anchor,
                        const QStringList &lines)
{
    double widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The 18 is twice the 9 of padding drawChartTooltip gives the text, so both must change
    // together.
    const double width = widest + 18;
    const double height = metrics.height() * lines.size() + 18;
    double x = anchor.x() + 14;
    double y = anchor.y() - height - 12;
    // The box starts above and right of the anchor and flips to the other side when it would cross
    // an edge: with area.right() at 300, an anchor at 280 and a width of 100, x goes from 294 to
    // 166.
    if (x + width > area.right() - 8)
        x = anchor.x() - width - 14;
    if (y < area.top() + 8)
        y = anchor.y() + 14;
    // Lower bounds are applied last, so a box too big for the area keeps its left and top in view
    // and overruns at the right or bottom.
    x = std::max(std::min(x, area.right() - width - 8), area.left() + 8);
    y = std::max(std::min(y, area.bottom() - height - 8), area.top() + 8);
    return QRectF(x, y, width, height);
}

void drawChartTooltip(QPainter *painter, const QRectF &area, const QPointF &anchor, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const QFontMetricsF metrics(painter->font());
    const QRectF box = chartTooltipRect(metrics, area, anchor, lines);
    painter->save();
    painter->setPen(chartPen(chartColor(ChartColor::TooltipBorder), 1));
    painter->setBrush(chartColor(ChartColor::TooltipFill));
    painter->drawRoundedRect(box, 6, 6);
    painter->setPen(chartPen(chartColor(ChartColor::StrongText), 1));
    for (int k = 0; k < lines.size(); ++k)
        painter->drawText(QPointF(box.left() + 9, box.top() + 9 + metrics.ascent() + k * metrics.height()),
                          lines.at(k));
    painter->restore();
}

void drawValueLegend(QPainter *painter, const QRectF &area, const QStringList &names, const QStringList &values,
                     const QList<QColor> &palette, double fade)
{
    if (names.isEmpty() || palette.isEmpty())
        return;
    // The smaller font stays on the painter after the call, so paintPieChart's tooltip is measured
    // and drawn with it.
    painter->setFont(chartFontResized(painter->font(), -1));
    const QFontMetricsF metrics(painter->font());
    QStringList labels;
    QList<double> widths;
    double sum = 0;
    for (int i = 0; i < names.size(); ++i) {
        const bool withValue = i < values.size() && !values.at(i).isEmpty();
        // Passing both texts to one arg call fills the places together, so a %1 inside a name is
        // not replaced.
        labels.append(withValue ? QStringLiteral("%1  %2").arg(names.at(i), values.at(i)) : names.at(i));
        widths.append(metrics.horizontalAdvance(labels.last()) + 36);
        sum += widths.last();
    }
    // The whole row is centred, so every width must be known before the first entry is drawn.
    double x = area.center().x() - sum / 2;
    const double y0 = area.bottom() - 28;
    for (int i = 0; i < labels.size(); ++i) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(chartFaded(palette.at(i % palette.size()), fade));
        painter->drawEllipse(QPointF(x + 6, y0 + 8), 4, 4);
        painter->setPen(chartPen(chartFaded(chartColor(ChartColor::MutedText), fade), 1));
        painter->drawText(QPointF(x + 16, y0 + metrics.ascent()), labels.at(i));
        x += widths.at(i);
    }
}

} // namespace SableQt
