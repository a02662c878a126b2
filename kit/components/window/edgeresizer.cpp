/*
 * Turns pointer events on a frameless window's native handle into resize cursors and resizes. One
 * event filter serves two objects: the widget's Show and WinIdChange events keep attach() on the
 * current QWindow, and that QWindow's mouse events drive the rest. Hovering goes through edgesAt()
 * to showCursorFor(); a press tries the system resize and, if refused, stores the edges, pointer
 * and geometry from which later moves compute the new size. Non-empty m_dragEdges means that such
 * a manual drag is running.
 */
#include "kit/components/window/edgeresizer.h"

#include "kit/components/window/framegeometry.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace SableQt {

EdgeResizer::EdgeResizer(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    attach();
}

EdgeResizer::~EdgeResizer()
{
    if (m_overrideCursor)
        QGuiApplication::restoreOverrideCursor();
}

// windowHandle() is null until the widget has a native window, and a new one can replace it, so
// this may run repeatedly. An unchanged handle is left alone.
void EdgeResizer::attach()
{
    QWindow *handle = m_window->windowHandle();
    if (handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    if (handle)
        handle->installEventFilter(this);
}

Qt::Edges EdgeResizer::edgesAt(const QPoint &local) const
{
    FrameHitInput input;
    input.local = local;
    input.windowSize = m_window->size();
    input.maximizedOrFullScreen = m_window->isMaximized() || m_window->isFullScreen();
    const std::optional<FrameHit> hit = frameHitTest(input);
    return hit ? frameHitEdges(*hit) : Qt::Edges();
}

void EdgeResizer::showCursorFor(Qt::Edges edges)
{
    if (edges == m_cursorEdges)
        return;
    m_cursorEdges = edges;
    if (!edges) {
        if (m_overrideCursor)
            QGuiApplication::restoreOverrideCursor();
        m_overrideCursor = false;
        return;
    }
    Qt::CursorShape shape = Qt::SizeVerCursor;
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical)
        shape = (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
            ? Qt::SizeFDiagCursor
            : Qt::SizeBDiagCursor;
    else if (horizontal)
        shape = Qt::SizeHorCursor;
    // The application keeps a stack of override cursors. Changing the top entry instead of pushing
    // another keeps this object at one entry, which a single restore removes.
    if (m_overrideCursor) {
        QGuiApplication::changeOverrideCursor(shape);
    } else {
        QGuiApplication::setOverrideCursor(shape);
        m_overrideCursor = true;
    }
}

QRect EdgeResizer::resizedGeometry(const QRect &start, Qt::Edges edges, const QPoint &delta, const QSize &minimum,
                                   const QSize &maximum)
{
    int left = start.left();
    int top = start.top();
    // Right and bottom are exclusive here, unlike QRect::right(), so widths are plain differences.
    // Example: left 100, width 400, left edge moved by 350, minimum width 200: right is 500, left
    // stops at 300 and the width is 200.
    int right = start.left() + start.width();
    int bottom = start.top() + start.height();
    // The opposite edge stays put; the moving one stops at the size limits.
    if (edges & Qt::LeftEdge)
        left = qBound(right - maximum.width(), left + delta.x(), right - minimum.width());
    if (edges & Qt::RightEdge)
        right = qBound(left + minimum.width(), right + delta.x(), left + maximum.width());
    if (edges & Qt::TopEdge)
        top = qBound(bottom - maximum.height(), top + delta.y(), bottom - minimum.height());
    if (edges & Qt::BottomEdge)
        bottom = qBound(top + minimum.height(), bottom + delta.y(), top + maximum.height());
    return QRect(left, top, right - left, bottom - top);
}

bool EdgeResizer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
            attach();
        return false;
    }
    if (watched != m_handle)
        return false;

    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragEdges) {
            // Global coordinates are needed because dragging the left or top edge moves the window
            // under the pointer. Measuring from the press, not from the last move, keeps clamped
            // steps from adding up.
            const QPoint delta = mouse->globalPosition().toPoint() - m_pressGlobal;
            m_window->setGeometry(resizedGeometry(m_pressGeometry, m_dragEdges, delta, m_window->minimumSize(),
                                                  m_window->maximumSize()));
            return true;
        }
        if (mouse->buttons() == Qt::NoButton)
            showCursorFor(edgesAt(mouse->position().toPoint()));
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const Qt::Edges edges = edgesAt(mouse->position().toPoint());
        if (!edges)
            return false;
        // A true result means the system has taken over the resize, so m_dragEdges stays empty and
        // later moves are not handled as a manual drag.
        if (!m_handle->startSystemResize(edges)) {
            m_dragEdges = edges;
            m_pressGlobal = mouse->globalPosition().toPoint();
            m_pressGeometry = m_window->geometry();
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragEdges) {
            m_dragEdges = {};
            return true;
        }
        return false;
    case QEvent::Leave:
        // During a manual drag the pointer may run ahead of the window, so the resize cursor is
        // kept.
        if (!m_dragEdges)
            showCursorFor({});
        return false;
    default:
        return false;
    }
}

} // namespace SableQt
