#pragma once

#include <QRectF>

class QEasingCurve;

namespace SableQt {

// Total length of an indicator slide, in ms: a stretch of 200 ms, then a shrink of 400 ms.
constexpr int IndicatorSlideDuration = 600;

// Where a selection indicator is drawn t ms into its slide from start to end. On one line it
// stretches towards the end and then shrinks onto it; between lines it grows at the end.
QRectF indicatorSlideRect(const QRectF &start, const QRectF &end, double t, Qt::Orientation orientation);

// A cubic Bézier easing from (0, 0) to (1, 1) through two control points.
QEasingCurve cubicBezierEasing(const QPointF &c1, const QPointF &c2);

} // namespace SableQt
