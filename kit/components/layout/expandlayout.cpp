/*
 * Stacks visible widgets from top to bottom at the layout's full width, keeping each one's current
 * height instead of its size hint. One routine either places the widgets or only measures the
 * stack. The layout also filters the events of its widgets: when one changes in height alone, the
 * parent is resized by the same amount. The filter is removed again when an item leaves.
 */
#include "kit/components/layout/expandlayout.h"

#include <QResizeEvent>
#include <QWidget>

namespace SableQt {

ExpandLayout::ExpandLayout(QWidget *parent)
    : QLayout(parent)
{
}

ExpandLayout::~ExpandLayout()
{
    // Only the items are deleted; a QWidgetItem does not own its widget, which may live on and so
    // must lose the filter.
    while (!m_items.isEmpty()) {
        QLayoutItem *item = m_items.takeFirst();
        if (QWidget *widget = item->widget())
            widget->removeEventFilter(this);
        delete item;
    }
}

void ExpandLayout::addItem(QLayoutItem *item)
{
    if (!item)
        return;
    m_items.append(item);
    if (QWidget *widget = item->widget())
        widget->installEventFilter(this);
    invalidate();
}

void ExpandLayout::addWidget(QWidget *widget)
{
    if (!widget)
        return;
    // A widget added twice would count twice in the height of the stack.
    for (QLayoutItem *item : std::as_const(m_items))
        if (item->widget() == widget)
            return;
    addChildWidget(widget);
    addItem(new QWidgetItem(widget));
}

QLayoutItem *ExpandLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *ExpandLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // From here the caller owns the item, and resizes of its widget no longer reach the parent.
    QLayoutItem *item = m_items.takeAt(index);
    if (QWidget *widget = item->widget())
        widget->removeEventFilter(this);
    invalidate();
    return item;
}

int ExpandLayout::count() const
{
    return m_items.size();
}

Qt::Orientations ExpandLayout::expandingDirections() const
{
    return Qt::Vertical;
}

bool ExpandLayout::hasHeightForWidth() const
{
    return true;
}

int ExpandLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize ExpandLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize ExpandLayout::sizeHint() const
{
    return minimumSize();
}

void ExpandLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

// Heights 40 and 60 with spacing 6 and margins of 10 give 10 + 40 + 6 + 60 + 10 = 126. Subtracting
// the rect's y makes the result a height, wherever the rect lies.
int ExpandLayout::doLayout(const QRect &rect, bool move) const
{
    const QMargins m = contentsMargins();
    const int x = rect.x() + m.left();
    int y = rect.y() + m.top();
    const int width = std::max(0, rect.width() - m.left() - m.right());
    bool first = true;
    for (QLayoutItem *item : m_items) {
        QWidget *widget = item->widget();
        if (!widget || widget->isHidden())
            continue;
        // Spacing goes only between visible widgets, so a hidden one leaves no gap.
        if (!first)
            y += spacing();
        first = false;
        if (move)
            widget->setGeometry(x, y, width, widget->height());
        y += widget->height();
    }
    return y + m.bottom() - rect.y();
}

bool ExpandLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        for (QLayoutItem *item : std::as_const(m_items)) {
            if (item->widget() != watched)
                continue;
            auto *resize = static_cast<QResizeEvent *>(event);
            const QSize delta = resize->size() - resize->oldSize();
            // The first resize of a widget has no old size; it is no change in height.
            QWidget *parent = parentWidget();
            // Changes of width are left out, because the layout causes them itself when it
            // stretches widgets to a new width. A widget going from 40 to 100 high makes the
            // parent 60 higher.
            if (parent && resize->oldSize().isValid() && delta.height() != 0 && delta.width() == 0)
                parent->resize(parent->width(), parent->height() + delta.height());
            break;
        }
    }
    return QLayout::eventFilter(watched, event);
}

} // namespace SableQt
