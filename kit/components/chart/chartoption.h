#pragma once

// The chart widget's option document and the drawing pieces its renderers share. All of it is
// stateless: readers turn the JSON into typed values with their defaults, primitives paint
// with colours of the kit's effective theme.
#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

class QFontMetricsF;
class QPainter;
class QFont;
class QPen;

namespace SableQt {

// One element of the option's `series`.
struct ChartSeries
{
    QString name;
    QString type = QStringLiteral("line");
    QList<double> values;
    QList<QPointF> points;
    bool areaStyle = false;
    int yAxisIndex = 0;
};

// Value readers of the option forms: a value of the wrong JSON type gives the default.
// Numbers that are not finite also give the default, so no renderer meets NaN from a document.
double chartNumber(const QJsonValue &value, double defaultValue);
// A whole number within the int range, else the default.
int chartInteger(const QJsonValue &value, int defaultValue);
QString chartText(const QJsonValue &value, const QString &defaultValue = QString());
// Numbers as decimal text, true/false as text, strings as they are; null, objects, arrays empty.
QString chartVariantText(const QJsonValue &value);

QList<ChartSeries> parseChartSeries(const QJsonObject &option);
QList<double> seriesValues(const QJsonArray &data);
QList<QPointF> seriesPoints(const QJsonArray &data);
QStringList axisCategories(const QJsonObject &option, const QString &key);
QJsonObject axisObject(const QJsonObject &option, const QString &key, int index);
QString chartTitleText(const QJsonObject &option);
QString firstSeriesType(const QJsonObject &option);
// The first element of `series` as an object (none: an empty object).
QJsonObject firstSeriesObject(const QJsonObject &option);
// The first series' `data`, as the pie, gauge, radar and heatmap read it.
QJsonArray firstSeriesData(const QJsonObject &option);

enum class ChartColor { Background, PlotSurface, StrongText, MutedText, GridLine, TooltipBorder, TooltipFill };
QColor chartColor(ChartColor role);
QList<QColor> chartPalette();
// The colour with its alpha multiplied by the factor, rounded and clamped.
QColor chartFaded(QColor color, double factor);
// A solid pen with square cap and bevel join.
QPen chartPen(const QColor &color, double width);

QString formatChartNumber(double x);
double easeOutCubic(double progress);
double staggeredProgress(double progress, int index, int count);
QRectF scaledRect(const QRectF &rect, double factor);
// Where v lies between lo and hi (0 at lo, 1 at hi), computed so that ends near the largest
// double do not overflow; 0 when the answer is not finite.
double chartFraction(double v, double lo, double hi);
// Rounds to an int, clamped to the int range; 0 for a value that is not finite.
int chartRound(double value);
// A copy of the font resized by whole points (pixel-sized fonts by the same amount in pixels),
// never below the minimum.
QFont chartFontResized(const QFont &font, double points, double minimumPoints = 8);

void drawPlotBackground(QPainter *painter, const QRectF &plot);
// Where drawChartTooltip puts its box for these font metrics.
QRectF chartTooltipRect(const QFontMetricsF &metrics, const QRectF &area, const QPointF &anchor,
                        const QStringList &lines);
void drawChartTooltip(QPainter *painter, const QRectF &area, const QPointF &anchor, const QStringList &lines);
void drawValueLegend(QPainter *painter, const QRectF &area, const QStringList &names, const QStringList &values,
                     const QList<QColor> &palette, double fade);

} // namespace SableQt
