/*
 * Implements the items of a navigation column: state, mouse handling and painting for a base item,
 * an icon-only button and an entry that can nest further entries. An item works out its own fixed
 * size, so a change of the compacted flag, the expand width or the open state has to end in
 * setFixedSize(). A click is decided on mouse release and only emits clicked(); no item selects
 * itself, so the listener has to call setSelected(). A tree entry is the real parent widget of its
 * children: its first 36 pixels are its own row and the children are stacked below, which is why
 * its hover, click and paint code is confined to that row.
 */
#include "kit/components/navigation/navigationwidget.h"

#include "kit/common/sableicon.h"
#include "kit/common/theme.h"
#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace SableQt {

NavigationWidget::NavigationWidget(bool isSelectable, QWidget *parent) : QWidget(parent), m_isSelectable(isSelectable)
{
    // Makes Qt send hover enter, move and leave events. NavigationTreeWidget::event() needs the
    // moves to notice the pointer crossing from its row to its children while it stays inside the
    // widget.
    setAttribute(Qt::WA_Hover);
    setCursor(isSelectable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Inside this constructor the call resolves to the base sizeHint(), even for a subclass. The
    // compacted flag starts out true, so the result is 40 by 36, and subclasses set their size
    // again themselves.
    setFixedSize(sizeHint());
}

QSize NavigationWidget::sizeHint() const
{
    return QSize(m_isCompacted ? 40 : m_expandWidth, 36);
}

// Centred in the 36-pixel row: 10 above, 16 for the bar, 10 below.
QRectF NavigationWidget::indicatorRect() const
{
    return QRectF(0, 10, 3, 16);
}

void NavigationWidget::setRouteKey(const QString &key)
{
    m_routeKey = key;
}

void NavigationWidget::setExpandWidth(int width)
{
    if (width == m_expandWidth)
        return;
    m_expandWidth = width;
    // The flag is already false, so this takes the "unchanged" branch of setCompacted(), which
    // still applies the size. The call is virtual, so a tree entry recomputes its height as well.
    // While compacted, the new width is just stored until the item expands.
    if (!m_isCompacted)
        setCompacted(false);
}

void NavigationWidget::setCompacted(bool compacted)
{
    // Not a plain early return: setExpandWidth() relies on the size being refreshed even when the
    // state stays the same.
    if (compacted == m_isCompacted) {
        updateGeometry();
        setFixedSize(sizeHint());
        return;
    }
    m_isCompacted = compacted;
    setFixedSize(sizeHint());
    update();
}

void NavigationWidget::setSelected(bool selected)
{
    if (!m_isSelectable)
        return;
    // An unchanged selection emits no signal but still has to clear the "about" mark, or the item
    // would keep its preview background after the slide towards it ends.
    if (selected == m_isSelected) {
        if (m_isAboutSelected) {
            m_isAboutSelected = false;
            update();
        }
        return;
    }
    m_isSelected = selected;
    m_isAboutSelected = false;
    update();
    Q_EMIT selectedChanged(selected);
}

void NavigationWidget::setAboutSelected(bool aboutSelected)
{
    if (aboutSelected == m_isAboutSelected)
        return;
    m_isAboutSelected = aboutSelected;
    update();
}

void NavigationWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && m_isSelectable) {
        m_isPressed = true;
        update();
    }
}

void NavigationWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_isSelectable)
        return;
    m_isPressed = false;
    // Dragging off the item before letting go cancels the click.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked(true);
    update();
}

void NavigationWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_isEnter = true;
    update();
}

void NavigationWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_isEnter = false;
    m_isPressed = false;
    update();
}

// The fill is white on the dark theme and black on the light one, at an alpha of 10 out of 255 for
// hover and 6 for an item about to be selected. The second wins if both apply.
void NavigationWidget::drawHoverBackground(QPainter *painter) const
{
    if (!m_isEnter && !m_isAboutSelected)
        return;
    const int c = isDarkTheme() ? 255 : 0;
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(c, c, c, m_isAboutSelected ? 6 : 10));
    painter->drawRoundedRect(rect(), 5, 5);
}

void NavigationWidget::drawNavigationIcon(QPainter *painter, const QIcon &icon, const QRectF &rect, bool disabled)
{
    if (!painter || icon.isNull() || rect.isEmpty())
        return;
    painter->save();
    // QIcon::paint() takes an integer rectangle. Moving the origin instead keeps a fractional
    // position such as x = 11.5, and restore() undoes the shift for the caller.
    painter->translate(rect.topLeft());
    icon.paint(painter, QRect(QPoint(0, 0), rect.size().toSize()), Qt::AlignCenter,
               disabled ? QIcon::Disabled : QIcon::Normal, QIcon::Off);
    painter->restore();
}

NavigationToolButton::NavigationToolButton(const QIcon &icon, QWidget *parent)
    : NavigationWidget(false, parent), m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFont(getFont(14));
    setFixedSize(40, 36);
}

void NavigationToolButton::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

// Leaves m_isCompacted untouched, so isCompacted() stays true and the inherited sizeHint() keeps
// giving 40 by 36.
void NavigationToolButton::setCompacted(bool)
{
    // The button keeps the strip's width in every mode.
    setFixedSize(40, 36);
    update();
}

// The button is constructed as not selectable, and the base handlers ignore such items. Both mouse
// handlers are therefore written again without that test and call QWidget directly.
void NavigationToolButton::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_isPressed = true;
        update();
    }
}

void NavigationToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_isPressed = false;
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked(true);
    update();
}

void NavigationToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    if (!isEnabled())
        painter.setOpacity(0.4);
    else if (m_isPressed)
        painter.setOpacity(0.7);
    drawHoverBackground(&painter);
    drawNavigationIcon(&painter, m_icon, QRectF(11.5, 10, 16, 16), !isEnabled());
}

NavigationTreeWidget::NavigationTreeWidget(const QIcon &icon, const QString &text, bool isSelectable, QWidget *parent)
    : NavigationWidget(isSelectable, parent),
      m_icon(icon),
      m_text(text),
      m_expandAni(new QPropertyAnimation(this, "geometry", this)),
      m_rotateAni(new QPropertyAnimation(this, "arrowAngle", this))
{
    setCursor(Qt::PointingHandCursor);
    setFont(getFont(14));
    m_expandAni->setDuration(120);
    m_expandAni->setEasingCurve(QEasingCurve::OutQuad);
    m_rotateAni->setDuration(150);
    // The size is fixed, so an animated geometry alone would be held at the old size. Moving the
    // fixed size along with each value lets the height really change.
    connect(m_expandAni, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFixedSize(value.toRect().size()); });
    connect(m_expandAni, &QAbstractAnimation::finished, this, &NavigationTreeWidget::onExpandAnimationFinished);
    setFixedSize(m_isCompacted ? 40 : m_expandWidth, sizeHint().height());
}

// The number of tree ancestors, so 0 for a top-level entry. Indicator, icon and text are each
// indented by 28 pixels per level.
int NavigationTreeWidget::depth() const
{
    int depth = 0;
    for (const NavigationTreeWidget *p = m_treeParent; p; p = p->m_treeParent)
        ++depth;
    return depth;
}

// Recursive: an open entry adds each child's full height plus a gap of 4. With two closed children
// that is 36 + 40 + 40 = 116; closed, it is 36 whatever it holds.
QSize NavigationTreeWidget::sizeHint() const
{
    int height = 36;
    if (m_isExpanded) {
        for (const NavigationTreeWidget *child : m_treeChildren)
            height += child->sizeHint().height() + 4;
    }
    return QSize(m_isCompacted ? 40 : m_expandWidth, height);
}

QRectF NavigationTreeWidget::indicatorRect() const
{
    return QRectF(depth() * 28, 10, 3, 16);
}

void NavigationTreeWidget::insertChild(int index, NavigationTreeWidget *child)
{
    // Null, a child already in the list and the entry itself are ignored.
    if (!child || m_treeChildren.contains(child) || child == this)
        return;
    child->m_treeParent = this;
    child->setParent(this);
    // setParent() hides a widget, so visibility has to be set after it.
    child->setVisible(m_isExpanded);
    // An index out of range, such as -1, appends.
    if (index < 0 || index > m_treeChildren.size())
        index = m_treeChildren.size();
    m_treeChildren.insert(index, child);
    updateChildrenGeometry();
}

// The child ends up hidden and without a parent widget, so this entry no longer deletes it and the
// caller has to.
void NavigationTreeWidget::removeChild(NavigationTreeWidget *child)
{
    if (!m_treeChildren.removeOne(child))
        return;
    child->m_treeParent = nullptr;
    child->setParent(nullptr);
    updateChildrenGeometry();
}

void NavigationTreeWidget::updateChildrenGeometry()
{
    // The row is 36 high with a gap of 4, so the first child starts at 40 and a second closed one
    // at 80. These steps have to agree with sizeHint(), which supplies the total height.
    int y = 40;
    for (NavigationTreeWidget *child : qAsConst(m_treeChildren)) {
        child->move(0, y);
        y += child->height() + 4;
    }
    setFixedSize(m_isCompacted ? 40 : m_expandWidth, sizeHint().height());
}

void NavigationTreeWidget::onExpandAnimationFinished()
{
    updateChildrenGeometry();
}

void NavigationTreeWidget::setExpanded(bool expanded, bool ani)
{
    if (expanded == m_isExpanded)
        return;
    // Has to change before sizeHint() is read below, because that is where the end height comes
    // from.
    m_isExpanded = expanded;
    m_rotateAni->stop();
    // Starting from the current angle lets a half-finished turn reverse without a jump. The arrow
    // turns smoothly even when ani is false.
    m_rotateAni->setStartValue(m_arrowAngle);
    m_rotateAni->setEndValue(expanded ? 180.0 : 0.0);
    m_rotateAni->start();
    // Children appear before the entry grows and vanish before it shrinks.
    for (NavigationTreeWidget *child : qAsConst(m_treeChildren))
        child->setVisible(expanded);
    m_expandAni->stop();
    if (ani) {
        m_expandAni->setStartValue(geometry());
        m_expandAni->setEndValue(QRect(pos(), sizeHint()));
        m_expandAni->start();
    } else {
        updateChildrenGeometry();
    }
}

void NavigationTreeWidget::setCompacted(bool compacted)
{
    if (compacted == m_isCompacted) {
        setFixedSize(m_isCompacted ? 40 : m_expandWidth, sizeHint().height());
        return;
    }
    m_isCompacted = compacted;
    setFixedSize(m_isCompacted ? 40 : m_expandWidth, sizeHint().height());
    for (NavigationTreeWidget *child : qAsConst(m_treeChildren))
        child->setCompacted(compacted);
    update();
}

void NavigationTreeWidget::setArrowAngle(double angle)
{
    // qFuzzyCompare() is unreliable when one value is 0, which is the resting angle here, so both
    // sides are shifted by 1.
    if (qFuzzyCompare(angle + 1.0, m_arrowAngle + 1.0))
        return;
    m_arrowAngle = angle;
    update();
}

void NavigationTreeWidget::setText(const QString &text)
{
    m_text = text;
    update();
}

void NavigationTreeWidget::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

bool NavigationTreeWidget::isRowHovered() const
{
    if (!m_isEnter)
        return false;
    // The pointer also counts as inside this widget while over a child, so m_isEnter is not
    // enough. The cursor is tested against the first 36 pixels in global coordinates.
    return QRect(mapToGlobal(QPoint(0, 0)), QSize(width(), 36)).contains(QCursor::pos());
}

void NavigationTreeWidget::updateHeaderHover()
{
    const bool hovered = isRowHovered();
    if (hovered != m_headerHovered) {
        m_headerHovered = hovered;
        update();
    }
}

bool NavigationTreeWidget::event(QEvent *event)
{
    // The base runs first because it delivers enterEvent() and leaveEvent(), which update the flag
    // that isRowHovered() reads.
    const bool handled = NavigationWidget::event(event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        updateHeaderHover();
        // Moving onto or off a child can change whether the parent's row is hovered, so the parent
        // checks again too.
        if (m_treeParent)
            m_treeParent->updateHeaderHover();
        break;
    default:
        break;
    }
    return handled;
}

void NavigationTreeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_isPressed = false;
    update();
    const QPointF pos = event->position();
    if (!QRectF(0, 0, width(), 36).contains(pos))
        return;
    // A 20 by 20 zone around the chevron's centre, which is painted at (width - 20, 18). At a
    // width of 312 it spans x 282 to 302. An entry without children has no such zone.
    const bool onArrow = !m_treeChildren.isEmpty() && QRectF(width() - 30, 8, 20, 20).contains(pos);
    // In the strip a click only reports itself and never opens or closes the branch.
    if (m_isCompacted) {
        Q_EMIT clicked(true);
        return;
    }
    // The first click on an unselected page opens its branch and never closes it. On a selected or
    // unselectable row a click toggles the branch; on the arrow it toggles without emitting
    // clicked().
    if (m_isSelectable && !m_isSelected && !onArrow) {
        setExpanded(true, true);
        Q_EMIT clicked(true);
        return;
    }
    setExpanded(!m_isExpanded, true);
    if (!onArrow)
        Q_EMIT clicked(true);
}

bool NavigationTreeWidget::hasSelectionInSubtree() const
{
    if (m_isSelected)
        return true;
    for (const NavigationTreeWidget *child : m_treeChildren) {
        if (child->hasSelectionInSubtree())
            return true;
    }
    return false;
}

bool NavigationTreeWidget::showsIndicator() const
{
    if (m_isSelected)
        return true;
    // A selection hidden inside a collapsed branch shows on the row that hides it.
    for (const NavigationTreeWidget *child : m_treeChildren) {
        // isHidden() reads the child's own flag, so the answer does not depend on whether the
        // window is showing. Only direct children are tested: if a selected grandchild sits in a
        // closed but visible child, that child shows the bar and this row does not.
        if (child->isHidden() && child->hasSelectionInSubtree())
            return true;
    }
    return false;
}

void NavigationTreeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        painter.setOpacity(0.4);
    else if (m_isPressed)
        painter.setOpacity(0.7);

    const bool dark = isDarkTheme();
    const int c = dark ? 255 : 0;
    const QRectF row(0, 0, width(), 36);
    const int d = depth();
    const bool hovered = isRowHovered();
    painter.setPen(Qt::NoPen);
    if (showsIndicator()) {
        painter.setBrush(QColor(c, c, c, hovered ? 6 : 10));
        painter.drawRoundedRect(row, 5, 5);
        painter.setBrush(themeColor());
        painter.drawRoundedRect(indicatorRect(), 1.5, 1.5);
    } else if ((hovered || m_isAboutSelected) && isEnabled()) {
        painter.setBrush(QColor(c, c, c, m_isAboutSelected ? 6 : 10));
        painter.drawRoundedRect(row, 5, 5);
    }

    if (!m_icon.isNull())
        drawNavigationIcon(&painter, m_icon, QRectF(d * 28 + 11.5, 10, 16, 16), !isEnabled());
    if (m_isCompacted)
        return;
    if (!m_text.isEmpty()) {
        const double x = d * 28 + (m_icon.isNull() ? 16 : 44);
        painter.setPen(QColor(c, c, c));
        painter.setFont(font());
        // The right margin is 33 with children, to keep clear of the arrow, and 13 without. For a
        // parent at depth 1 with an icon and a width of 312, the text runs from 72 to 279, just
        // short of the arrow zone at 282.
        painter.drawText(QRectF(x, 0, width() - (m_treeChildren.isEmpty() ? 13 : 33) - x, 36),
                         Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }
    if (!m_treeChildren.isEmpty()) {
        painter.save();
        // With the origin at the arrow's centre, the rotation turns it on the spot.
        painter.translate(width() - 20, 18);
        painter.rotate(m_arrowAngle);
        const QIcon chevron = dark ? sableIconToIcon(SableIcon::ChevronDown, Theme::Dark)
                                   : sableIconToColoredIcon(SableIcon::ChevronDown, QColor(0x64, 0x64, 0x64));
        QPixmap pixmap = chevron.pixmap(QSize(10, 10), devicePixelRatioF());
        painter.drawPixmap(QRectF(-5, -5, 9.6, 9.6), pixmap, QRectF(pixmap.rect()));
        painter.restore();
    }
}

} // namespace SableQt
