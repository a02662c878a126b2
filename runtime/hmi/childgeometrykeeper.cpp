/*
 * Holds child widgets at fixed rectangles by watching the container and its pages and setting the
 * geometry again after events that can move things. The event filter only schedules a pass and
 * lets the event through. The pass itself runs from a zero timer, so a burst of resize and layout
 * events costs one pass.
 */
#include "runtime/hmi/childgeometrykeeper.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace vtl {

ChildGeometryKeeper::ChildGeometryKeeper(QWidget *container)
    : QObject(container), m_container(container)
{
    container->installEventFilter(this);
}

void ChildGeometryKeeper::addChild(QWidget *child, QWidget *page, const QRect &rect)
{
    if (!child || !page)
        return;
    if (child->parentWidget() != page)
        child->setParent(page);
    m_entries.append(Entry{child, rect});
    if (page != m_container)
        page->installEventFilter(this);
    reapply();
    scheduleReapply();
}

bool ChildGeometryKeeper::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        scheduleReapply();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ChildGeometryKeeper::scheduleReapply()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, &ChildGeometryKeeper::reapply);
}

void ChildGeometryKeeper::reapply()
{
    m_pending = false;
    ++m_passes;
    for (const Entry &entry : std::as_const(m_entries)) {
        QWidget *child = entry.child.data();
        if (!child)
            continue;
        QWidget *parent = child->parentWidget();
        // A child that went elsewhere has no place in this container any more.
        if (!parent || (parent != m_container && !m_container->isAncestorOf(parent)))
            continue;
        // The rectangle is in container coordinates, but setGeometry wants the parent's. With a
        // page at (10, 30) in the container, a child stored at (50, 60) is placed at (40, 30)
        // inside that page.
        const QPoint offset = parent == m_container ? QPoint() : parent->mapTo(m_container, QPoint());
        child->setGeometry(entry.rect.translated(-offset));
    }
}

} // namespace vtl

