#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace vtl {

// Where a widget of the size goes in the area near the preferred point without covering
// an obstacle: candidate columns (the preferred x, the area's left, its rightmost x, then
// right of each obstacle plus the gap), each searched downward from the preferred y and
// then from the area's top, stepping below whatever is in the way plus the gap. When no
// place is free, the preferred x at the lowest top that still fits (overlapping).
QPointF findFreeSpot(const QRectF &area, const QSizeF &size, const QPointF &preferred, const QList<QRectF> &obstacles,
                     double gap);

} // namespace vtl
