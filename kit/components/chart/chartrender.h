#pragma once

// The chart widget's renderers: free functions that paint one chart kind into the widget's
// inner rectangle from the option document, at a load progress from 0 to 1.
#include "kit/components/chart/chartoption.h"

#include <QPair>

class QPainter;

namespace SableQt {

// Category chart (line, area, bar, with scatter over it) or, when every series is a scatter
// series, a scatter chart on two numeric axes.
void paintCartesianChart(QPainter *painter, const QRectF &inner, const QJsonObject &option, double progress,
                         bool hovering, const QPointF &hoverPos);
void paintPieChart(QPainter *painter, const QRectF &inner, const QJsonObject &option, double progress,
                   bool hovering, const QPointF &hoverPos);
void paintGaugeChart(QPainter *painter, const QRectF &inner, const QJsonObject &option, double progress);
void paintRadarChart(QPainter *painter, const QRectF &inner, const QJsonObject &option, double progress,
                     bool hovering, const QPointF &hoverPos);
void paintHeatmapChart(QPainter *painter, const QRectF &inner, const QJsonObject &option, double progress,
                       bool hovering, const QPointF &hoverPos);

// 1, 2 or 5 times a power of ten, at least x; 1 for x <= 0 or not finite.
double niceCeil(double x);
// The value axis of a category chart: always holds 0, ends rounded by niceCeil.
QPair<double, double> categoryValueRange(const QList<ChartSeries> &series);
// Every how many categories a label is written under the category axis.
int categoryLabelStep(int categoryCount);
QRectF cartesianPlotRect(const QRectF &inner, const QString &title, bool legend);
void drawCategoryGrid(QPainter *painter, const QRectF &plot, double yMin, double yMax,
                      const QStringList &categories);
void drawSeriesLegend(QPainter *painter, const QRectF &inner, const QList<ChartSeries> &series);

// A pie item's `value`, negative values as 0.
double pieSliceValue(const QJsonValue &item);

} // namespace SableQt
