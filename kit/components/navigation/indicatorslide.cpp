/*
 * Computes the rectangle from its arguments alone, with easing curves built once and reused.
 * Rectangles less than a pixel apart across the orientation count as one line and take the
 * two-phase slide; others take the growth branch. The helpers turn x and y into main and cross
 * axis, so the same formulas serve both orientations.
 */
#include "kit/components/navigation/indicatorslide.h"

#include <QEasingCurve>
#include <QtMath>

namespace SableQt {

QEasingCurve cubicBezierEasing(const QPointF &c1, const QPointF &c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

namespace {

double mainPos(const QPointF &p, bool horizontal)
{
    return horizontal ? p.x() : p.y();
}

double crossPos(const QPointF &p, bool horizontal)
{
    return horizontal ? p.y() : p.x();
}

double mainLength(const QRectF &r, bool horizontal)
{
    return horizontal ? r.width() : r.height();
}

QRectF withLength(const QRectF &r, const QPointF &topLeft, double length, bool horizontal)
{
    QRectF result(topLeft, r.size());
    if (horizontal)
        result.setWidth(length);
    else
        result.setHeight(length);
    return result;
}

} // namespace

QRectF indicatorSlideRect(const QRectF &start, const QRectF &end, double t, Qt::Orientation orientation)
{
    const bool horizontal = orientation == Qt::Horizontal;
    const QPointF from = start.topLeft();
    const QPointF to = end.topLeft();

    if (qAbs(crossPos(from, horizontal) - crossPos(to, horizontal)) < 1) {
        const double length = mainLength(start, horizontal);
        // From x 0 to x 100 with length 20, span is 120, enough to cover both places.
        const double span = qAbs(mainPos(to, horizontal) - mainPos(from, horizontal)) + length;
        const bool forward = mainPos(to, horizontal) > mainPos(from, horizontal);
        if (t < 200) {
            static const QEasingCurve stretch = cubicBezierEasing(QPointF(0.9, 0.1), QPointF(1.0, 0.2));
            const double e = stretch.valueForProgress(qMax(t, 0.0) / 200.0);
            // The trailing edge stays put. Going back from 100 to 0 with length 20, e = 0.5 gives
            // x 50 and length 70, so the right edge is still at 120.
            const QPointF topLeft = forward ? from : from + (to - from) * e;
            return withLength(start, topLeft, length + (span - length) * e, horizontal);
        }
        static const QEasingCurve shrink = cubicBezierEasing(QPointF(0.1, 0.9), QPointF(0.2, 1.0));
        const double e = shrink.valueForProgress(qMin((t - 200) / 400.0, 1.0));
        // Begins at the full span, so nothing jumps at 200 ms; now the leading edge holds still
        // and the trailing one catches up.
        const QPointF topLeft = forward ? from + (to - from) * e : to;
        return withLength(start, topLeft, span + (length - span) * e, horizontal);
    }

    static const QEasingCurve grow(QEasingCurve::OutQuint);
    const double e = grow.valueForProgress(qBound(0.0, t / double(IndicatorSlideDuration), 1.0));
    const double endLength = mainLength(end, horizontal);
    const bool after = mainPos(to, horizontal) > mainPos(from, horizontal);
    QPointF origin = to;
    if (!after) {
        if (horizontal)
            origin.rx() += endLength;
        else
            origin.ry() += endLength;
    }
    // When growing backwards, an end at 40 with length 30 has its origin at 70; e = 0.5 gives 55
    // and length 15, which keeps the far edge at 70.
    const QPointF topLeft = origin + (to - origin) * e;
    return withLength(end, topLeft, e * endLength, horizontal);
}

} // namespace SableQt
