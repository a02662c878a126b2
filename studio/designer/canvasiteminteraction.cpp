// The canvas item on screen: frames and handles over the live widget, cursors, and
// moving and resizing with the mouse on the grid.
#include "studio/designer/canvasitem.h"

#include "core/catalog/widgetmeta.h"
#include "gui/longtask.h"
#include "runtime/hmi/widgets/tabcontainer.h"
#include "studio/designer/canvasitemshared.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

const QColor kAccent(0, 120, 212);
// Half the side of a handle, so a square is 8 units wide. With the slack below, a press counts up
// to 6 units from the handle's centre in x and in y.
constexpr double kHandleHalf = 4;
// A handle is hit 2 units around its square too.
constexpr double kHandleSlack = 2;
// Handles smaller than this on the screen, in device pixels, are not drawn: zoomed out over a
// page of thousands they are specks that nobody can grab, and with every widget selected
// (an apply that changed them all) their eight squares each were most of every repaint.
constexpr double kSmallestHandle = 2;

} // namespace

// A grid below 2 is stored as step 1. The value goes down to the whole subtree unchanged, and each
// descendant bounds it in the same way. Containers call this on a child that joins, so that
// dragging inside them uses their grid.
void CanvasItem::setGridSize(int grid)
{
    m_gridSize = grid < 2 ? 1 : grid;
    for (CanvasItem *child : std::as_const(m_children))
        child->setGridSize(grid);
}

// Items that cannot be moved are left alone: applyLayout clears that flag for children whose place
// a layout decides.
void CanvasItem::snapToGrid()
{
    if (!(flags() & QGraphicsItem::ItemIsMovable))
        return;
    const double g = m_gridSize;
    setPos(canvas::snapToStep(pos().x(), g), canvas::snapToStep(pos().y(), g));
}

void CanvasItem::setDropHighlight(bool on)
{
    if (m_dropHighlight == on)
        return;
    m_dropHighlight = on;
    update();
}

// The squares are centred on the frame's corners and edge middles. A corner's value is the sum of
// its two edges, such as 12 for right and bottom.
QList<CanvasItem::Handle> CanvasItem::handles() const
{
    const double w = m_size.width();
    const double h = m_size.height();
    const auto handle = [](int edges, double x, double y) {
        return Handle{edges, QRectF(x - kHandleHalf, y - kHandleHalf, 2 * kHandleHalf, 2 * kHandleHalf)};
    };
    // The vertical layout sets the width of its children itself, so only the top and bottom edges
    // can be dragged there.
    if (isInVerticalLayout())
        return {handle(2, w / 2, 0), handle(8, w / 2, h)};
    return {
        handle(3, 0, 0),     handle(2, w / 2, 0), handle(6, w, 0),     handle(4, w, h / 2),
        handle(12, w, h),    handle(8, w / 2, h), handle(9, 0, h),     handle(1, 0, h / 2),
    };
}

// Returns the edges of the handle under the point, or 0 for none, which makes a press select or
// move the item instead. The first match in the order of handles() wins where squares overlap: on
// an item 10 wide, x = 3 at the top edge is within both the left corner and the top middle, and
// gives the corner, 3.
int CanvasItem::handleAt(const QPointF &point) const
{
    if (!isSelected() || !m_meta->resizable)
        return 0;
    for (const Handle &handle : handles()) {
        if (handle.rect.adjusted(-kHandleSlack, -kHandleSlack, kHandleSlack, kHandleSlack).contains(point))
            return handle.edges;
    }
    return 0;
}

// The margin of 5 holds what is painted outside the frame: handles reach out 4 units, and half of
// their outline adds 0.5. Larger handles or thicker pens need a larger margin, or traces stay
// behind on the canvas.
QRectF CanvasItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size).adjusted(-5, -5, 5, 5);
}

void CanvasItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    LongTask::spendItemPaintedCost();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QRectF rect(QPointF(0, 0), m_size);
    if (m_dropHighlight) {
        QPen pen(kAccent, 2, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
        painter->setPen(pen);
        QColor fill = kAccent;
        fill.setAlpha(25);
        painter->setBrush(fill);
        // Drawn 1 unit inwards, so that the pen of width 2 stays within the item's own rectangle.
        painter->drawRect(rect.adjusted(1, 1, -1, -1));
    }
    if (!isSelected())
        return;
    painter->setPen(QPen(kAccent, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect);
    // At 8 units a handle falls below 2 pixels when the zoom is under 0.25. This only leaves out
    // the drawing: handleAt does not look at the zoom.
    if (!m_meta->resizable
        || 2 * kHandleHalf * QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform())
               < kSmallestHandle)
        return;
    painter->setPen(QPen(Qt::white, 1, Qt::SolidLine));
    painter->setBrush(kAccent);
    for (const Handle &handle : handles())
        painter->drawRect(handle.rect);
}

// Opposite edges and opposite corners share a cursor. Without a handle under the mouse, the cursor
// tells whether the item can be dragged.
void CanvasItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    switch (handleAt(event->pos())) {
    case 1:
    case 4:
        setCursor(Qt::SizeHorCursor);
        break;
    case 2:
    case 8:
        setCursor(Qt::SizeVerCursor);
        break;
    case 3:
    case 12:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case 6:
    case 9:
        setCursor(Qt::SizeBDiagCursor);
        break;
    default:
        setCursor((flags() & QGraphicsItem::ItemIsMovable) ? Qt::SizeAllCursor : Qt::ArrowCursor);
        break;
    }
    QGraphicsObject::hoverMoveEvent(event);
}

void CanvasItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    unsetCursor();
    QGraphicsObject::hoverLeaveEvent(event);
}

// Clearing m_moved here lets the release tell a click from a drag.
void CanvasItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_moved = false;
    if (event->button() == Qt::LeftButton) {
        m_activeHandle = handleAt(event->pos());
        if (m_activeHandle != 0) {
            // A handle press neither changes the selection nor starts a move.
            m_pressScenePos = event->scenePos();
            // The start geometry stays fixed during the drag. Each move computes from it afresh,
            // so the rounding to the grid does not add up.
            m_startPos = pos();
            m_startSize = m_size;
            event->accept();
            return;
        }
    } else {
        m_activeHandle = 0;
    }
    QGraphicsObject::mousePressEvent(event);
}

void CanvasItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // Any move counts, even one too small to reach the next grid step, so the release then reports
    // a change and does not switch tabs.
    m_moved = true;
    if (m_activeHandle == 0) {
        QGraphicsObject::mouseMoveEvent(event);
        return;
    }
    const double g = m_gridSize;
    const double x0 = m_startPos.x();
    const double y0 = m_startPos.y();
    const double w0 = m_startSize.width();
    const double h0 = m_startSize.height();
    // Measured in scene coordinates, because the item's own origin moves along when its left or
    // top edge is dragged.
    const QPointF delta = event->scenePos() - m_pressScenePos;
    const double minW = minimumWidth();
    const double minH = minimumHeight();
    double x = x0;
    double y = y0;
    double w = w0;
    double h = h0;
    // The dragged edge lands on the grid, the opposite edge stays.
    if (m_activeHandle & 4)
        w = std::max(canvas::snapToStep(x0 + w0 + delta.x(), g) - x0, minW);
    // The edge is put on the grid, not the height: with top 15, height 30, grid 10 and a drag of
    // 5, the bottom lands on 50 and the height becomes 35.
    if (m_activeHandle & 8)
        h = std::max(canvas::snapToStep(y0 + h0 + delta.y(), g) - y0, minH);
    // The left edge stops where the minimum width is reached, which keeps the right edge in place.
    // With x 40, width 100 and minimum 20, x goes no further than 120; dragged to 60, the width
    // becomes 80.
    if (m_activeHandle & 1) {
        x = std::min(x0 + w0 - minW, canvas::snapToStep(x0 + delta.x(), g));
        w = x0 + w0 - x;
    }
    if (m_activeHandle & 2) {
        y = std::min(y0 + h0 - minH, canvas::snapToStep(y0 + delta.y(), g));
        h = y0 + h0 - y;
    }
    setPos(x, y);
    resizeTo(QSizeF(w, h), true);
    event->accept();
}

void CanvasItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The handle is cleared before anything else runs, so listeners of changed() already find no
    // resize in progress.
    const int handle = m_activeHandle;
    m_activeHandle = 0;
    if (handle != 0)
        event->accept();
    else
        QGraphicsObject::mouseReleaseEvent(event);

    if (m_moved) {
        // A child dragged inside a laid-out container goes back to its computed place.
        if (m_container)
            m_container->layoutChildren();
        // Reset before the signal, and nothing of the item is touched after it.
        m_moved = false;
        Q_EMIT changed(this, handle != 0);
        return;
    }
    // A plain click on a tab of the live widget shows that page. The widget gets no input of its
    // own, so the click is passed on as a position; clicks with a modifier key are left to
    // selection.
    if (handle == 0 && event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier
        && isTabContainer()) {
        const QPointF at = event->pos();
        const QPoint pixel(int(std::lround(at.x())), int(std::lround(at.y())));
        if (auto *tabs = dynamic_cast<TabContainerWidget *>(m_widget)) {
            const int page = tabs->tabAt(pixel);
            if (page >= 0)
                setEditorPage(page);
        }
    }
    m_moved = false;
}

QVariant CanvasItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Rounds to the grid only while this item is the one being dragged. Positions set by code stay
    // exact: a handle drag has already rounded its edges, and applyLayout makes children immovable
    // before it places them. Other selected items that move along do not hold the mouse, so they
    // are not rounded here.
    if (change == ItemPositionChange && m_activeHandle == 0 && (flags() & ItemIsMovable) && scene()
        && scene()->mouseGrabberItem() == this) {
        const QPointF wanted = value.toPointF();
        const double g = m_gridSize;
        return QGraphicsObject::itemChange(change,
                                           QPointF(canvas::snapToStep(wanted.x(), g), canvas::snapToStep(wanted.y(), g)));
    }
    if (change == ItemSelectedHasChanged)
        update();
    // Restacking among siblings and switching pages send none of these changes, so stackInOrder
    // and setEditorPage count for themselves.
    if (change == ItemSceneHasChanged || change == ItemParentHasChanged || change == ItemZValueHasChanged)
        ++s_stackingGeneration;
    return QGraphicsObject::itemChange(change, value);
}

} // namespace vtl
