#pragma once

// The common base of the chart plots: the kit's realtime plot plus a measurement cursor, one
// vertical line at an x value that the user places with a click, drags sideways and removes
// with a double-click. Panning, zooming and the kit's own drawing stay with the kit.
#include "kit/plot/realtimeplotwidget.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

class QPainter;

namespace vtl {

class ChartViewport : public SableQt::RealtimePlotWidget
{
public:
    explicit ChartViewport(QWidget *parent = nullptr);

    // The area that painting and the mouse share: the kit's own plot margins, so the kit's
    // drawing and this rectangle coincide. Subclasses that lay out differently override it.
    virtual QRectF plotRect() const;

    double xToPosition(double x, const QRectF &rect) const;

    // The cursor in x-axis units; empty when none is shown. (Hides QWidget::cursor, the mouse
    // shape, which this class only sets through setCursor.)
    std::optional<double> cursor() const { return m_cursor; }
    bool isDraggingCursor() const { return m_draggingCursor; }
    // Empties the cursor without calling cursorCleared: the owner clears its own read-outs.
    void clearCursor();

    // Assigned by the owner; called after every placement and drag step, and after a
    // double-click removed the cursor. Empty ones are never called.
    std::function<void(double)> cursorMoved;
    std::function<void()> cursorCleared;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

    // Subclasses call it last in their painting.
    void drawCursor(QPainter &painter, const QRectF &rect, const QColor &color) const;

private:
    bool isNearCursor(const QPointF &position) const;
    void moveCursorTo(double px);

    std::optional<double> m_cursor;
    bool m_draggingCursor = false;
    bool m_clickPending = false;
    QPointF m_pressPosition;
};

// The eight-colour series palette of both charts, in the table of the effective theme.
QColor chartPaletteColor(int index);

} // namespace vtl
