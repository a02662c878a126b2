/*
 * Turns mouse input over the kit's realtime plot into a measurement cursor held as an x value, not
 * as a pixel, so the line stays on its data when the visible range changes. A press either grabs
 * an existing line or arms a pending click; moves then drag the line, swallow jitter or give the
 * click up to the kit's pan, and the release of a click still pending places the cursor. Painting
 * and hit testing share plotRect() and xToPosition(), so what is drawn is what can be grabbed.
 */
#include "runtime/hmi/charts/chartviewport.h"

#include "kit/components/kitpaint.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

// Reach on either side of the line, inclusive: the grab zone is 8 pixels wide.
constexpr double NearCursorPixels = 4.0;

} // namespace

ChartViewport::ChartViewport(QWidget *parent) : SableQt::RealtimePlotWidget(parent)
{
    // An explicit minimum overrides the size hint in layouts, so a page can shrink the plot as far
    // as it likes.
    setMinimumSize(1, 1);
    setLegendVisible(false);
    setValueTagsVisible(false);
}

QRectF ChartViewport::plotRect() const
{
    // A 400 x 300 widget without value tags gives x 58 to 382 and y 18 to 258. Below 76 pixels of
    // width the result is negative, which moveCursorTo has to allow for.
    return QRectF(rect()).adjusted(58, 18, valueTagsVisible() ? -58 : -18, -42);
}

double ChartViewport::xToPosition(double x, const QRectF &rect) const
{
    // The floor of 1e-6 keeps an empty range from dividing by zero. With a range of 0 to 10 and a
    // rect 324 wide from 58, x = 5 lands on 220.
    return rect.left() + (x - xMinimum()) / std::max(xMaximum() - xMinimum(), 1e-6) * rect.width();
}

void ChartViewport::drawCursor(QPainter &painter, const QRectF &rect, const QColor &color) const
{
    // A cursor outside the visible range is kept, only not drawn, and shows again once the range
    // includes it.
    if (!m_cursor || *m_cursor < xMinimum() || *m_cursor > xMaximum())
        return;
    const double p = xToPosition(*m_cursor, rect);
    painter.save();
    painter.setPen(QPen(color, 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(p, rect.top()), QPointF(p, rect.bottom()));
    painter.restore();
}

void ChartViewport::clearCursor()
{
    m_cursor.reset();
    // With the button still held, the next move would otherwise place the cursor again.
    m_draggingCursor = false;
    update();
}

bool ChartViewport::isNearCursor(const QPointF &position) const
{
    if (!m_cursor)
        return false;
    const QRectF r = plotRect();
    return r.contains(position) && std::abs(position.x() - xToPosition(*m_cursor, r)) <= NearCursorPixels;
}

void ChartViewport::moveCursorTo(double px)
{
    const QRectF r = plotRect();
    // std::clamp needs its upper bound not below the lower one, hence the inner max for a plot
    // narrower than its margins.
    const double clamped = std::clamp(px, r.left(), std::max(r.left(), r.right()));
    m_cursor = xMinimum() + (xMaximum() - xMinimum()) * (clamped - r.left()) / std::max(r.width(), 1.0);
    update();
    // Last on purpose: the owner's code runs here, and no member is touched after it.
    if (cursorMoved && m_cursor)
        cursorMoved(*m_cursor);
}

void ChartViewport::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // A press on the line grabs it and never reaches the kit, so it cannot start a pan.
    if (event->button() == Qt::LeftButton && isNearCursor(pos)) {
        m_draggingCursor = true;
        event->accept();
        return;
    }
    RealtimePlotWidget::mousePressEvent(event);
    // Set on every press that reaches the kit, so another button or a press outside the plot also
    // cancels an older pending click.
    m_clickPending = event->button() == Qt::LeftButton && plotRect().contains(pos);
    m_pressPosition = pos;
}

void ChartViewport::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // The release may have gone elsewhere; without this reset a mere hover would go on dragging
    // the line.
    if (!(event->buttons() & Qt::LeftButton)) {
        m_draggingCursor = false;
        m_clickPending = false;
    }
    if (m_draggingCursor) {
        moveCursorTo(pos.x());
        event->accept();
        return;
    }
    if (m_clickPending) {
        // Small jitter of a click neither pans nor cancels the click: the kit sees nothing.
        const QPointF d = pos - m_pressPosition;
        // With a drag distance of 10, a move by (6, 3) is swallowed and one by (6, 4) ends the
        // click and reaches the kit.
        if (std::abs(d.x()) + std::abs(d.y()) < QApplication::startDragDistance()) {
            event->accept();
            return;
        }
        m_clickPending = false;
    }
    if (event->buttons() == Qt::NoButton) {
        if (isNearCursor(pos))
            setCursor(Qt::SizeHorCursor);
        else
            unsetCursor();
    }
    RealtimePlotWidget::mouseMoveEvent(event);
}

void ChartViewport::mouseReleaseEvent(QMouseEvent *event)
{
    const bool left = event->button() == Qt::LeftButton;
    // The kit never saw the press of this drag, so it does not get the release either.
    if (m_draggingCursor && left) {
        m_draggingCursor = false;
        event->accept();
        return;
    }
    if (m_clickPending && left) {
        m_clickPending = false;
        // The kit saw the press and must see its release first; the widget may be gone when that
        // call returns.
        const QPointer<ChartViewport> alive(this);
        RealtimePlotWidget::mouseReleaseEvent(event);
        if (alive)
            moveCursorTo(event->position().x());
        return;
    }
    m_clickPending = false;
    RealtimePlotWidget::mouseReleaseEvent(event);
}

void ChartViewport::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && plotRect().contains(event->position())) {
        m_draggingCursor = false;
        // Otherwise the release that ends the double-click could place the cursor again.
        m_clickPending = false;
        m_cursor.reset();
        update();
        if (cursorCleared) {
            const QPointer<ChartViewport> alive(this);
            cursorCleared();
            if (!alive)
                return;
        }
    }
    // The kit's reset follows, so one double-click removes the cursor and resets the view.
    RealtimePlotWidget::mouseDoubleClickEvent(event);
}

QColor chartPaletteColor(int index)
{
    static const QRgb light[8] = {0x0078D4, 0xF44336, 0x4CAF50, 0xFF9800, 0x9C27B0, 0x00BCD4, 0x795548, 0x607D8B};
    static const QRgb dark[8] = {0x4AA3DF, 0xFF7069, 0x81C784, 0xFFB74D, 0xCE93D8, 0x4DD0E1, 0xBCAAA4, 0xB0BEC5};
    // The remainder of a negative index is negative in C++, so it is shifted and reduced again: -1
    // gives 7, 8 gives 0.
    const int entry = ((index % 8) + 8) % 8;
    return QColor::fromRgb(SableQt::isDarkTheme() ? dark[entry] : light[entry]);
}

} // namespace vtl
