/*
 * Flows items into rows, collecting a row until it is full and placing it only then, because
 * vertical alignment needs the height of the whole row. The same pass serves measuring, where
 * nothing moves, and placing, where a widget either gets its geometry at once or has its animation
 * aimed at the new target. With animation on, geometry changes go through a timer before the pass
 * runs. The adaptive variant replaces only this pass, computing a column count and a common width,
 * and shares row placement, skipping and animation with the base.
 */
#include "kit/components/layout/flowlayout.h"

#include <QEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

namespace SableQt {

// ---------------------------------------------------------------- FlowLayout

FlowLayout::FlowLayout(QWidget *parent, bool animationEnabled, bool tight)
    : QLayout(parent),
      m_aniGroup(new QParallelAnimationGroup(this)),
      m_debounceTimer(new QTimer(this)),
      m_animationEnabled(animationEnabled),
      m_tight(tight)
{
    m_debounceTimer->setSingleShot(true);
    // Uses the geometry stored by the latest setGeometry() call, and the virtual call reaches the
    // pass of a derived layout.
    connect(m_debounceTimer, &QTimer::timeout, this, [this] { doLayout(geometry(), true); });
    if (parent)
        watchParent(parent);
}

FlowLayout::FlowLayout(int margin, int horizontalSpacing, int verticalSpacing, QWidget *parent,
                       bool animationEnabled, bool tight)
    : FlowLayout(parent, animationEnabled, tight)
{
    setContentsMargins(margin, margin, margin, margin);
    m_horizontalSpacing = horizontalSpacing;
    m_verticalSpacing = verticalSpacing;
}

FlowLayout::~FlowLayout()
{
    m_aniGroup->stop();
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    // Deletes the items; the widgets behind QWidgetItems are not owned by them and stay.
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
}

void FlowLayout::watchParent(QWidget *parent)
{
    m_watchedParent = parent;
    parent->installEventFilter(this);
}

void FlowLayout::addItem(QLayoutItem *item)
{
    if (!item)
        return;
    m_items.append(item);
    // Only widgets can be animated; spacers and nested layouts are placed directly by placeRow().
    if (m_animationEnabled && item->widget())
        ensureAnimation(item->widget());
}

void FlowLayout::ensureAnimation(QWidget *widget)
{
    // A layout built without a parent takes the parent of its first animated widget as the one to
    // watch.
    if (!m_watchedParent && widget->parentWidget())
        watchParent(widget->parentWidget());
    if (m_animations.contains(widget))
        return;
    auto *animation = new QPropertyAnimation(widget, "geometry", this);
    animation->setDuration(m_duration);
    animation->setEasingCurve(m_easing);
    // No start value is set, so each run begins at the widget's geometry of that moment. The end
    // value is a first entry for placeRow() to compare its target with.
    animation->setEndValue(QRect(0, 0, widget->width(), widget->height()));
    m_aniGroup->addAnimation(animation);
    m_animations.insert(widget, animation);
    // A widget deleted by its owner must not leave a dangling key or a running animation.
    connect(widget, &QObject::destroyed, this, [this, widget] {
        if (QPropertyAnimation *a = m_animations.take(widget)) {
            m_aniGroup->removeAnimation(a);
            a->deleteLater();
        }
    });
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

// Hands the item to the caller and removes the widget's animation, so a later pass or a running
// group no longer moves it.
QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    if (QWidget *widget = item->widget()) {
        if (QPropertyAnimation *animation = m_animations.take(widget)) {
            // The destroyed handler has nothing left to clean up; dropping it also keeps a widget
            // that is added again from having two.
            disconnect(widget, &QObject::destroyed, this, nullptr);
            animation->stop();
            m_aniGroup->removeAnimation(animation);
            animation->deleteLater();
        }
    }
    invalidate();
    return item;
}

int FlowLayout::count() const
{
    return m_items.size();
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

// Only a tight layout closes the gap of an invisible widget. Items without a widget are never
// skipped.
bool FlowLayout::skips(QLayoutItem *item) const
{
    return m_tight && item->widget() && !item->widget()->isVisible();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : m_items) {
        // The same test as in skips(), so a wide hidden widget does not hold the minimum size up
        // in a tight layout.
        if (m_tight && item->widget() && !item->widget()->isVisible())
            continue;
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // Each call restarts the timer: calls at 0, 50 and 100 ms lead to a single pass at about 180
    // ms.
    if (m_animationEnabled)
        m_debounceTimer->start(80);
    else
        doLayout(rect, true);
}

bool FlowLayout::eventFilter(QObject *watched, QEvent *event)
{
    // isVisible() is false while an ancestor is hidden, so a tight layout skips all its widgets
    // until the parent is shown. This pass then places them, without waiting for the timer.
    if (watched == m_watchedParent && event->type() == QEvent::Show)
        doLayout(geometry(), true);
    return QLayout::eventFilter(watched, event);
}

bool FlowLayout::placeRow(const QList<RowEntry> &row, int y, int height, bool move) const
{
    // Measuring ends here, so heightForWidth() neither moves a widget nor touches an animation.
    if (!move)
        return false;
    bool changed = false;
    for (const RowEntry &entry : row) {
        // An item's own vertical alignment wins over the layout's. In a row at y 100 and 60 high,
        // an item 40 high gets top 100, 110 when centred or 120 at the bottom.
        const Qt::Alignment own = entry.item->alignment() & Qt::AlignVertical_Mask;
        const Qt::Alignment align = own ? own : m_verticalAlignment;
        const int h = entry.rect.height();
        int top = y;
        if (align & Qt::AlignBottom)
            top = y + height - h;
        else if (align & Qt::AlignVCenter)
            top = y + (height - h) / 2;
        const QRect target(entry.rect.x(), top, entry.rect.width(), h);
        QPropertyAnimation *animation =
            m_animationEnabled && entry.item->widget() ? m_animations.value(entry.item->widget()) : nullptr;
        if (!animation) {
            // Also the path for widgets while animation is off, even if they still have an
            // animation from before.
            entry.item->setGeometry(target);
        } else if (animation->endValue().toRect() != target) {
            // Compared with the end value and not with the current geometry, so a widget still
            // sliding to the right place does not count as changed.
            animation->stop();
            animation->setEndValue(target);
            changed = true;
        }
    }
    return changed;
}

// A running group ignores start(), so it is stopped first; the new run then begins at the widgets'
// present places.
void FlowLayout::restartAnimations() const
{
    m_aniGroup->stop();
    m_aniGroup->start();
}

int FlowLayout::doLayout(const QRect &rect, bool move) const
{
    const QMargins m = contentsMargins();
    int x = rect.x() + m.left();
    int y = rect.y() + m.top();
    int rowHeight = 0;
    bool changed = false;
    QList<RowEntry> row;
    for (QLayoutItem *item : m_items) {
        if (skips(item))
            continue;
        const QSize size = item->sizeHint().expandedTo(item->minimumSize());
        // With width 300, no margins and spacing 10, items 90 wide start at 0, 100 and 200, and
        // the fourth wraps. An item wider than the line is still placed, alone in its row, since
        // an empty row never wraps.
        if (x + size.width() > rect.right() - m.right() && !row.isEmpty()) {
            changed |= placeRow(row, y, rowHeight, move);
            x = rect.x() + m.left();
            y += rowHeight + m_verticalSpacing;
            rowHeight = 0;
            row.clear();
        }
        row.append({item, QRect(QPoint(x, y), size)});
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + m_horizontalSpacing;
    }
    // The last row has no following item to trigger its placement. With no items at all, the row
    // is empty and the result is just the two vertical margins.
    changed |= placeRow(row, y, rowHeight, move);
    if (m_animationEnabled && changed)
        restartAnimations();
    return y + rowHeight + m.bottom() - rect.y();
}

void FlowLayout::setHorizontalSpacing(int spacing)
{
    if (spacing == m_horizontalSpacing)
        return;
    m_horizontalSpacing = spacing;
    invalidate();
}

void FlowLayout::setVerticalSpacing(int spacing)
{
    if (spacing == m_verticalSpacing)
        return;
    m_verticalSpacing = spacing;
    invalidate();
}

void FlowLayout::setTight(bool tight)
{
    if (tight == m_tight)
        return;
    m_tight = tight;
    invalidate();
}

void FlowLayout::setVerticalAlignment(Qt::Alignment alignment)
{
    // Reduced to one vertical flag before the comparison: bottom wins over centre, and anything
    // else, such as a purely horizontal flag, becomes top.
    Qt::Alignment reduced = Qt::AlignTop;
    if (alignment & Qt::AlignBottom)
        reduced = Qt::AlignBottom;
    else if (alignment & Qt::AlignVCenter)
        reduced = Qt::AlignVCenter;
    if (reduced == m_verticalAlignment)
        return;
    m_verticalAlignment = reduced;
    invalidate();
}

// A negative duration becomes 0. The values are stored as well as applied, so widgets added later
// get them too.
void FlowLayout::setAnimation(int durationMs, QEasingCurve::Type easing)
{
    m_duration = durationMs < 1 ? 0 : durationMs;
    m_easing = easing;
    for (QPropertyAnimation *animation : std::as_const(m_animations)) {
        animation->setDuration(m_duration);
        animation->setEasingCurve(QEasingCurve(easing));
    }
}

void FlowLayout::setAnimationEnabled(bool enabled)
{
    if (enabled == m_animationEnabled)
        return;
    m_animationEnabled = enabled;
    if (enabled) {
        // Covers the widgets that were added while animation was off.
        for (QLayoutItem *item : std::as_const(m_items))
            if (item->widget())
                ensureAnimation(item->widget());
    } else {
        // Drops a pending pass and stops widgets midway; invalidating below lets the next pass
        // place them directly. The animations stay in the hash for a later switch back on.
        m_debounceTimer->stop();
        m_aniGroup->stop();
        for (QPropertyAnimation *animation : std::as_const(m_animations))
            animation->stop();
    }
    invalidate();
}

// ---------------------------------------------------------------- AdaptiveFlowLayout

AdaptiveFlowLayout::AdaptiveFlowLayout(QWidget *parent, bool animationEnabled, bool tight)
    : FlowLayout(parent, animationEnabled, tight)
{
}

void AdaptiveFlowLayout::setWidgetMinimumWidth(int width)
{
    // Values below 2, zero and negative ones included, become 1, which keeps the column width
    // positive.
    width = width < 2 ? 1 : width;
    if (width == m_widgetMinimumWidth)
        return;
    m_widgetMinimumWidth = width;
    invalidate();
}

void AdaptiveFlowLayout::setWidgetMaximumWidth(int width)
{
    // -1 stands for no limit, and zero or any negative value is turned into it.
    width = width < 1 ? -1 : width;
    if (width == m_widgetMaximumWidth)
        return;
    m_widgetMaximumWidth = width;
    invalidate();
}

void AdaptiveFlowLayout::clearWidgetMaximumWidth()
{
    setWidgetMaximumWidth(-1);
}

int AdaptiveFlowLayout::doLayout(const QRect &rect, bool move) const
{
    const QMargins m = contentsMargins();
    const int hs = horizontalSpacing();
    const int available = std::max(0, rect.width() - m.left() - m.right());
    int columns = 1;
    // Spacing may be negative, so this guards the division against a zero or negative divisor.
    if (hs + m_widgetMinimumWidth >= 1)
        columns = std::max(1, (available + hs) / (hs + m_widgetMinimumWidth));
    // With 650 available, spacing 10 and minimum 200, 660 / 210 gives 3 columns of (650 - 20) / 3
    // = 210. With 150 available the count is raised from 0 to 1, and the column is 150 wide, below
    // the minimum.
    const int columnWidth = columns > 1 ? (available - hs * (columns - 1)) / columns : available;
    // A maximum of 180 narrows those columns to 180; the count stays 3 and the space left over
    // remains at the right.
    const int itemWidth =
        m_widgetMaximumWidth > 0 && m_widgetMaximumWidth < columnWidth ? m_widgetMaximumWidth : columnWidth;

    int x = rect.x() + m.left();
    int y = rect.y() + m.top();
    int rowHeight = 0;
    bool changed = false;
    QList<RowEntry> row;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem *item = itemAt(i);
        if (skips(item))
            continue;
        // The row counts only placed items, so a skipped one does not use up a column.
        if (row.size() >= columns) {
            changed |= placeRow(row, y, rowHeight, move);
            x = rect.x() + m.left();
            y += verticalSpacing() + rowHeight;
            rowHeight = 0;
            row.clear();
        }
        // Only the height comes from the item; its own width is replaced by the common one.
        const int h = item->sizeHint().expandedTo(item->minimumSize()).height();
        row.append({item, QRect(x, y, itemWidth, h)});
        rowHeight = std::max(rowHeight, h);
        x += itemWidth + hs;
    }
    changed |= placeRow(row, y, rowHeight, move);
    if (animationEnabled() && changed)
        restartAnimations();
    return y + rowHeight + m.bottom() - rect.y();
}

} // namespace SableQt
