/*
 * Builds rows of mutually exclusive buttons, each found by a route key, and marks the current one
 * with an accent shape that slides. In Pivot, setCurrentItem checks the button and then either
 * places the bar at once or starts an animation whose step() moves m_indicatorGeometry, which
 * paintEvent draws. The segmented widgets reuse that path, override createItem and paint a box
 * worked out from the same bar. SegmentedToggleToolWidget is separate and animates its own
 * rectangle through a property. Resize and show events snap either rectangle to the current
 * button, which corrects geometry taken before the layout ran.
 */
#include "kit/components/navigation/pivot.h"

#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"
#include "kit/components/navigation/indicatorslide.h"

#include <cmath>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStyleOptionButton>
#include <QVariantAnimation>

namespace SableQt {

PivotItem::PivotItem(QWidget *parent) : PushButton(parent)
{
    setCheckable(true);
    setFlat(true);
    setProperty("isSelected", false);
    setUpButton(QStringLiteral("PivotItem"));
    setFont(getFont(18, 400));
}

Pivot::Pivot(QWidget *parent)
    : QWidget(parent),
      m_buttonGroup(new QButtonGroup(this)),
      m_hBoxLayout(new QHBoxLayout(this)),
      m_ani(new QVariantAnimation(this))
{
    m_hBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_hBoxLayout->setSpacing(0);
    m_hBoxLayout->setAlignment(Qt::AlignLeft);
    // The widget's minimum size follows the layout's, so the row cannot be squeezed below what its
    // buttons need.
    m_hBoxLayout->setSizeConstraint(QLayout::SetMinimumSize);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_buttonGroup->setExclusive(true);
    // The animated value is plain progress from 0 to 1; step() turns it into a rectangle.
    m_ani->setStartValue(0.0);
    m_ani->setEndValue(1.0);
    m_ani->setDuration(IndicatorSlideDuration);
    connect(m_ani, &QVariantAnimation::valueChanged, this, &Pivot::step);
    applyStyleClass(this, QStringLiteral("Pivot"));
}

QAbstractButton *Pivot::createItem(const QString &routeKey, const QString &text)
{
    auto *item = new PivotItem(this);
    item->setRouteKey(routeKey);
    item->setText(text);
    return item;
}

QAbstractButton *Pivot::addItem(const QString &routeKey, const QString &text)
{
    return insertItem(m_hBoxLayout->count(), routeKey, text);
}

QAbstractButton *Pivot::insertItem(int index, const QString &routeKey, const QString &text)
{
    // An empty or used key is refused with null, so a key stays bound to one button for good and
    // the hash never drops a button that is still in the row.
    if (routeKey.isEmpty() || m_items.contains(routeKey))
        return nullptr;
    QAbstractButton *button = createItem(routeKey, text);
    if (!button)
        return nullptr;
    m_items.insert(routeKey, button);
    m_buttonGroup->addButton(button);
    // The clamp makes a negative index insert at the front, where QBoxLayout alone would append.
    // The stretch of 1 gives the buttons equal claims on spare width.
    m_hBoxLayout->insertWidget(qBound(0, index, m_hBoxLayout->count()), button, 1);
    // The layout can move or resize a button while the row itself keeps its size; the filter lets
    // followLayout hear of that.
    button->installEventFilter(this);
    // The current item changes first, so a receiver of itemClicked already sees the new one.
    // Clicking the item that is already current emits itemClicked alone.
    connect(button, &QAbstractButton::clicked, this, [this, routeKey] {
        setCurrentItem(routeKey);
        Q_EMIT itemClicked(routeKey);
    });
    return button;
}

QAbstractButton *Pivot::item(const QString &routeKey) const
{
    return m_items.value(routeKey);
}

void Pivot::setIndicatorGeometry(const QRect &rect)
{
    m_indicatorGeometry = rect;
}

QRect Pivot::currentIndicatorRect() const
{
    const QAbstractButton *b = currentButton();
    if (!b)
        return QRect();
    // Centres a bar 16 wide and 3 high on the bottom edge: for a button at x 100 with width 80 in
    // a row 40 high it lies at x 100 + 32 = 132, y 37.
    return QRect(b->x() + (b->width() - 16) / 2, height() - 3, 16, 3);
}

void Pivot::setCurrentItem(const QString &routeKey)
{
    if (!m_items.contains(routeKey) || routeKey == m_currentRouteKey)
        return;
    m_currentRouteKey = routeKey;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        const bool current = it.key() == routeKey;
        // The hash order does not matter. An exclusive group refuses to uncheck its checked
        // button, so if the old button comes first it stays checked until the new one is checked,
        // and the group then unchecks it.
        it.value()->setChecked(current);
        it.value()->setProperty("isSelected", current);
        // A style sheet rule that tests a dynamic property is not evaluated again when the
        // property changes, hence the repolish.
        repolish(it.value());
    }

    const QRect target = currentIndicatorRect();
    m_ani->stop();
    // The first selection has no place to slide from, and a hidden row has nobody watching, so the
    // bar jumps. showEvent computes the place again once the row appears.
    if (m_indicatorGeometry.isEmpty() || !isVisible()) {
        if (m_indicatorGeometry != target)
            m_indicatorGeometry = target;
        update();
    } else {
        // Starts from where the bar is now, which may be halfway through a stopped slide, so a
        // quick second choice does not make it jump back.
        m_startRect = m_indicatorGeometry;
        m_endRect = target;
        m_ani->start();
    }
    // Sent when the slide has only begun; receivers must not read the indicator geometry as final.
    Q_EMIT currentItemChanged(routeKey);
}

// Turns progress into the bar's rectangle. In slide mode the start rectangle is moved by that
// share of the way and keeps its size: from x 32 to x 132, progress 0.5 gives x 82. Otherwise the
// progress is scaled back to a time between 0 and IndicatorSlideDuration for indicatorSlideRect,
// whatever duration the animation itself has.
void Pivot::step(const QVariant &value)
{
    const double v = value.toDouble();
    QRectF rect;
    if (m_slideMode)
        rect = m_startRect.translated((m_endRect.topLeft() - m_startRect.topLeft()) * v);
    else
        rect = indicatorSlideRect(m_startRect, m_endRect, std::round(v * IndicatorSlideDuration), Qt::Horizontal);
    const QRect geometry = rect.toRect();
    if (geometry != m_indicatorGeometry)
        m_indicatorGeometry = geometry;
    update();
}

void Pivot::followLayout()
{
    m_indicatorGeometry = currentIndicatorRect();
    // While a slide runs, its next step sets the rectangle and asks for the repaint, so no extra
    // one is needed here.
    if (m_ani->state() != QAbstractAnimation::Running)
        update();
}

bool Pivot::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on each button, but only the current one carries the bar. The event is
    // passed on, so the button still handles it.
    if (watched == currentButton() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        followLayout();
    return QWidget::eventFilter(watched, event);
}

void Pivot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    followLayout();
}

void Pivot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followLayout();
}

void Pivot::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!currentButton() || m_indicatorGeometry.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor());
    painter.drawRoundedRect(m_indicatorGeometry, 1.5, 1.5);
}

SegmentedItem::SegmentedItem(QWidget *parent) : PivotItem(parent)
{
    setFont(getFont(14, 400));
    applyStyleClass(this, QStringLiteral("SegmentedItem"));
}

SegmentedToolItem::SegmentedToolItem(const QIcon &icon, QWidget *parent) : PivotItem(parent)
{
    applyStyleClass(this, QStringLiteral("SegmentedToolItem"));
    setIcon(icon);
    setIconSize(QSize(16, 16));
    setFixedSize(38, 33);
}

// The style draws the button with icon and text removed, then the icon is drawn by hand in the
// centre: 16 by 16 in 38 by 33 puts it at 11, 8.5. The opacity is set after the frame is drawn, so
// only the icon fades.
void SegmentedToolItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.icon = QIcon();
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    if (!isEnabled())
        painter.setOpacity(0.43);
    else if (isDown())
        painter.setOpacity(0.63);
    const QSize size = iconSize();
    drawIcon(&painter, QRectF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0, size.width(),
                              size.height()));
}

SegmentedWidget::SegmentedWidget(QWidget *parent) : Pivot(parent)
{
    applyStyleClass(this, QStringLiteral("SegmentedWidget"));
    // A plain QWidget subclass ignores a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    // In slide mode step() does not use IndicatorSlideDuration, so the duration below can differ
    // from it freely.
    setSlideMode(true);
    animation()->setDuration(187);
    animation()->setEasingCurve(cubicBezierEasing(QPointF(0.55, 0.55), QPointF(0, 1)));
}

QAbstractButton *SegmentedWidget::createItem(const QString &routeKey, const QString &text)
{
    auto *item = new SegmentedItem(this);
    item->setRouteKey(routeKey);
    item->setText(text);
    return item;
}

void SegmentedWidget::paintEvent(QPaintEvent *event)
{
    // Calls QWidget and not Pivot, whose paintEvent would draw a second accent bar.
    QWidget::paintEvent(event);
    const QAbstractButton *w = currentButton();
    if (!w)
        return;
    const QRect bar = indicatorGeometry();
    // Undoes the centring of currentIndicatorRect, with the same integer division so that both
    // cancel exactly: a bar at 132 over a segment 80 wide gives 132 - 32 = 100. The box therefore
    // glides along with the bar.
    const double x = bar.isNull() ? w->x() : bar.x() - (w->width() - 16) / 2;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDarkTheme()) {
        painter.setPen(QColor(255, 255, 255, 14));
        painter.setBrush(QColor(255, 255, 255, 15));
    } else {
        painter.setPen(QColor(0, 0, 0, 19));
        painter.setBrush(QColor(255, 255, 255, 179));
    }
    // Inset by one pixel on each side so the outline stays inside the segment.
    painter.drawRoundedRect(QRectF(x + 1, w->y() + 1, w->width() - 2, w->height() - 2), 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor());
    painter.drawRoundedRect(QRectF(x + w->width() * 0.5 - 8, height() - 3.5, 16, 3), 1.5, 1.5);
}

SegmentedToolWidget::SegmentedToolWidget(QWidget *parent) : SegmentedWidget(parent)
{
    applyStyleClass(this, QStringLiteral("SegmentedToolWidget"));
}

// The text is dropped, so text passed to addItem does not show on these segments.
QAbstractButton *SegmentedToolWidget::createItem(const QString &routeKey, const QString &)
{
    auto *item = new SegmentedToolItem(QIcon(), this);
    item->setRouteKey(routeKey);
    return item;
}

SegmentedToggleToolWidget::SegmentedToggleToolWidget(QWidget *parent)
    : QWidget(parent),
      m_buttonGroup(new QButtonGroup(this)),
      m_hBoxLayout(new QHBoxLayout(this)),
      m_slideAni(new QPropertyAnimation(this, "selectionGeometry", this))
{
    m_buttonGroup->setExclusive(true);
    m_hBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_hBoxLayout->setSpacing(0);
    m_hBoxLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_hBoxLayout->setSizeConstraint(QLayout::SetMinimumSize);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    applyStyleClass(this, QStringLiteral("SegmentedToolWidget"));
    setAttribute(Qt::WA_StyledBackground);
    m_slideAni->setEasingCurve(cubicBezierEasing(QPointF(0.55, 0.55), QPointF(0, 1)));
    m_slideAni->setDuration(187);
    // setSelectionGeometry only stores the rectangle; the repaint during a slide comes from here.
    connect(m_slideAni, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QAbstractButton *SegmentedToggleToolWidget::addItem(const QString &routeKey, const QIcon &icon)
{
    if (routeKey.isEmpty() || m_items.contains(routeKey))
        return nullptr;
    auto *button = new TransparentToolButton(icon, this);
    button->setCheckable(true);
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(38, 33);
    // setCurrentItem reads this property back to tell which button belongs to the chosen key.
    button->setProperty("routeKey", routeKey);
    button->setProperty("isSelected", false);
    m_buttonGroup->addButton(button);
    m_hBoxLayout->addWidget(button);
    m_itemList.append(button);
    m_items.insert(routeKey, button);
    connect(button, &QAbstractButton::clicked, this, [this, routeKey] {
        setCurrentItem(routeKey);
        Q_EMIT itemClicked(routeKey);
    });
    return button;
}

void SegmentedToggleToolWidget::setSelectionGeometry(const QRect &rect)
{
    if (rect != m_selectionGeometry)
        m_selectionGeometry = rect;
}

QRect SegmentedToggleToolWidget::currentButtonGeometry() const
{
    const QAbstractButton *button = m_items.value(m_currentRouteKey);
    return button ? button->geometry() : QRect();
}

void SegmentedToggleToolWidget::setCurrentItem(const QString &routeKey)
{
    if (!m_items.contains(routeKey) || routeKey == m_currentRouteKey)
        return;
    m_currentRouteKey = routeKey;
    for (QAbstractButton *button : qAsConst(m_itemList)) {
        const bool current = button->property("routeKey").toString() == routeKey;
        button->setChecked(current);
        button->setProperty("isSelected", current);
        repolish(button);
    }
    const QRect target = currentButtonGeometry();
    // Jumps when there is no button geometry to reach, when the duration has been set to zero, or
    // when no box has been placed yet to slide from.
    if (target.isNull() || m_slideAni->duration() <= 0 || m_selectionGeometry.isNull()) {
        setSelectionGeometry(target);
        update();
    } else {
        m_slideAni->stop();
        m_slideAni->setStartValue(m_selectionGeometry);
        m_slideAni->setEndValue(target);
        m_slideAni->start();
    }
    Q_EMIT currentItemChanged(routeKey);
}

void SegmentedToggleToolWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout may have moved the buttons, so the box is put straight onto the current one.
    setSelectionGeometry(currentButtonGeometry());
}

void SegmentedToggleToolWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setSelectionGeometry(currentButtonGeometry());
}

void SegmentedToggleToolWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QRect rect = m_selectionGeometry;
    if (rect.isNull())
        rect = currentButtonGeometry();
    if (rect.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor());
    // Children paint after their parent, so the box ends up beneath the icon of the current
    // button.
    painter.drawRoundedRect(rect, 4, 4);
}

} // namespace SableQt
