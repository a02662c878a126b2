/*
 * Shows one image of a list at a time and pages through the list by button, wheel or call. Paging
 * goes through changeIndex, which drops indexes outside the list, refreshes buttons and cursor and
 * emits the signal; adding the first image and clearing set the index directly. The mouse events
 * keep the hover and press state, updateButtons turns that state and the index into a target
 * opacity per button, and the animations write the opacity back through the property setters.
 * paintEvent reads this state and draws the image first, then the buttons over it.
 */
#include "kit/components/flipview.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/components/kitpaint.h"

#include <QCursor>
#include <QEnterEvent>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace SableQt {

FlipView::FlipView(QWidget *parent)
    : FlipView(Qt::Horizontal, parent)
{
}

// The animations find their target by property name, so the two strings must match the Q_PROPERTY
// declarations; each animation step then runs setPreviousButtonOpacity or setNextButtonOpacity,
// which repaint.
FlipView::FlipView(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent),
      m_orientation(orientation),
      m_previousAnimation(new QPropertyAnimation(this, "previousButtonOpacity", this)),
      m_nextAnimation(new QPropertyAnimation(this, "nextButtonOpacity", this))
{
    m_previousAnimation->setDuration(150);
    m_nextAnimation->setDuration(150);
    setAttribute(Qt::WA_StyledBackground);
    // Without tracking, move events arrive only while a button is held, and refreshHover could not
    // follow a plain hover.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(m_itemSize);
    applyStyleClass(this, QStringLiteral("FlipView"));
}

HorizontalFlipView::HorizontalFlipView(QWidget *parent)
    : FlipView(Qt::Horizontal, parent)
{
}

VerticalFlipView::VerticalFlipView(QWidget *parent)
    : FlipView(Qt::Vertical, parent)
{
}

// The strip sits 2 px from the edge and is centred along it: in a horizontal view 270 px high, y
// is 135 - 19 = 116. Painting and hit testing both use this rectangle, so they stay in step.
QRect FlipView::previousButtonRect() const
{
    if (m_orientation == Qt::Horizontal)
        return QRect(2, height() / 2 - 19, 16, 38);
    return QRect(width() / 2 - 19, 2, 38, 16);
}

QRect FlipView::nextButtonRect() const
{
    if (m_orientation == Qt::Horizontal)
        return QRect(width() - 18, height() / 2 - 19, 16, 38);
    return QRect(width() / 2 - 19, height() - 18, 38, 16);
}

void FlipView::setItemSize(const QSize &size)
{
    // Each side is at least 1, so an empty or negative size becomes 1x1 and sizeHint stays valid.
    const QSize bounded(std::max(size.width(), 1), std::max(size.height(), 1));
    if (bounded == m_itemSize)
        return;
    m_itemSize = bounded;
    setMinimumSize(m_itemSize);
    updateGeometry();
    update();
}

void FlipView::setBorderRadius(int radius)
{
    radius = std::max(radius, 0);
    if (radius == m_borderRadius)
        return;
    m_borderRadius = radius;
    update();
}

void FlipView::setSpacing(int spacing)
{
    spacing = std::max(spacing, 0);
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    update();
}

void FlipView::setAspectRatioMode(Qt::AspectRatioMode mode)
{
    if (mode == m_aspectRatioMode)
        return;
    m_aspectRatioMode = mode;
    update();
}

void FlipView::setPreviousButtonOpacity(double opacity)
{
    // Clamped because the property can be written from outside as well as by the animation.
    m_previousOpacity = qBound(0.0, opacity, 1.0);
    update(previousButtonRect());
}

void FlipView::setNextButtonOpacity(double opacity)
{
    m_nextOpacity = qBound(0.0, opacity, 1.0);
    update(nextButtonRect());
}

// A button is wanted only while the mouse is over the view and there is an image to go to on that
// side. At index 0 of 3 the previous target is 0 and the next target is 1 when hovered; an empty
// list gives 0 for both.
void FlipView::updateButtons(bool animate)
{
    const double previousTarget = m_hovered && m_currentIndex > 0 ? 1.0 : 0.0;
    const double nextTarget = m_hovered && m_currentIndex >= 0 && m_currentIndex < count() - 1 ? 1.0 : 0.0;
    if (!animate) {
        // A running animation would overwrite the values set below on its next step.
        m_previousAnimation->stop();
        m_nextAnimation->stop();
        m_previousOpacity = previousTarget;
        m_nextOpacity = nextTarget;
        update(previousButtonRect());
        update(nextButtonRect());
        return;
    }
    auto run = [](QPropertyAnimation *animation, double current, double target) {
        // qFuzzyCompare is unreliable when one value is 0, so both are shifted by 1.
        if (qFuzzyCompare(1.0 + current, 1.0 + target))
            return;
        animation->stop();
        // Starting from the current opacity lets a half-finished fade turn round without a jump.
        animation->setStartValue(current);
        animation->setEndValue(target);
        animation->start();
    };
    run(m_previousAnimation, m_previousOpacity, previousTarget);
    run(m_nextAnimation, m_nextOpacity, nextTarget);
}

QPoint FlipView::cursorPos() const
{
    return mapFromGlobal(QCursor::pos());
}

// Records the position for paintButton's highlight and shows the hand cursor only over a button
// that can page. It must also run after an index change, since a button may vanish under a resting
// mouse.
void FlipView::refreshHover(const QPoint &pos)
{
    m_mousePos = pos;
    const bool overButton = m_hovered
        && ((previousButtonRect().contains(pos) && m_currentIndex > 0)
            || (nextButtonRect().contains(pos) && m_currentIndex >= 0 && m_currentIndex < count() - 1));
    if (overButton)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void FlipView::addImage(const QImage &image)
{
    if (image.isNull())
        return;
    m_images.append(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // The first image becomes current at once; later ones leave the index alone.
    if (m_currentIndex < 0)
        m_currentIndex = 0;
    // Not animated, but still needed: a new last image can make the next button available.
    updateButtons(false);
    update();
}

void FlipView::addImage(const QPixmap &pixmap)
{
    addImage(pixmap.toImage());
}

bool FlipView::addImage(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    addImage(image);
    return true;
}

void FlipView::addImages(const QList<QImage> &images)
{
    for (const QImage &image : images)
        addImage(image);
}

void FlipView::addImages(const QList<QPixmap> &pixmaps)
{
    for (const QPixmap &pixmap : pixmaps)
        addImage(pixmap);
}

// Paths that cannot be read are skipped, and the rest are still added.
void FlipView::addImages(const QStringList &paths)
{
    for (const QString &path : paths)
        addImage(path);
}

void FlipView::clear()
{
    m_images.clear();
    m_currentIndex = -1;
    updateButtons(false);
    refreshHover(cursorPos());
    update();
}

// An index outside the list is ignored without a signal, which makes scrollPrevious on the first
// image and scrollNext on the last do nothing. The index is set before the refresh calls because
// they read it, and the signal comes last, when the view is up to date.
void FlipView::changeIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    m_currentIndex = index;
    updateButtons(true);
    refreshHover(cursorPos());
    update();
    Q_EMIT currentIndexChanged(index);
}

void FlipView::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    changeIndex(index);
}

void FlipView::scrollPrevious()
{
    changeIndex(m_currentIndex - 1);
}

void FlipView::scrollNext()
{
    changeIndex(m_currentIndex + 1);
}

void FlipView::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    updateButtons(true);
    refreshHover(event->position().toPoint());
    update();
    QWidget::enterEvent(event);
}

void FlipView::leaveEvent(QEvent *event)
{
    m_hovered = false;
    // A press does not outlive the hover, so a later release cannot page.
    m_previousPressed = m_nextPressed = false;
    updateButtons(true);
    unsetCursor();
    update();
    QWidget::leaveEvent(event);
}

void FlipView::mouseMoveEvent(QMouseEvent *event)
{
    refreshHover(event->position().toPoint());
    update(previousButtonRect());
    update(nextButtonRect());
    QWidget::mouseMoveEvent(event);
}

void FlipView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_hovered) {
        const QPoint pos = event->position().toPoint();
        m_previousPressed = previousButtonRect().contains(pos) && m_currentIndex > 0;
        m_nextPressed = nextButtonRect().contains(pos) && m_currentIndex < count() - 1;
        if (m_previousPressed || m_nextPressed) {
            event->accept();
            update();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void FlipView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const bool previousClick = m_previousPressed && previousButtonRect().contains(pos);
    const bool nextClick = m_nextPressed && nextButtonRect().contains(pos);
    // Cleared before the button check, so releasing another mouse button also cancels a pending
    // press. A click counts only when press and release hit the same paging button.
    m_previousPressed = m_nextPressed = false;
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (previousClick) {
        scrollPrevious();
        event->accept();
    } else if (nextClick) {
        scrollNext();
        event->accept();
    } else {
        QWidget::mouseReleaseEvent(event);
    }
}

void FlipView::wheelEvent(QWheelEvent *event)
{
    int delta = event->angleDelta().y();
    if (delta == 0)
        delta = event->angleDelta().x();
    // At either end the event is ignored so that a scrolling parent can take it. This test
    // precedes the lock, so it holds during the pause too.
    if (delta == 0 || (delta > 0 && m_currentIndex <= 0) || (delta < 0 && m_currentIndex >= count() - 1)) {
        event->ignore();
        return;
    }
    event->accept();
    // Events during the pause are accepted but dropped; one fast spin moves one image and does not
    // leak to the parent.
    if (m_wheelLocked)
        return;
    m_wheelLocked = true;
    if (delta < 0)
        scrollNext();
    else
        scrollPrevious();
    // With this as context, the timer's callback is not run once the view is destroyed.
    QTimer::singleShot(500, this, [this] { m_wheelLocked = false; });
}

void FlipView::paintButton(QPainter &painter, const QRect &rect, double opacity, bool pressed, bool previous)
{
    const bool dark = isDarkTheme();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setOpacity(opacity);
    painter.setBrush(dark ? QColor(44, 44, 44, 245) : QColor(252, 252, 252, 217));
    painter.drawRoundedRect(rect, 4, 4);
    const bool active = pressed || (m_hovered && rect.contains(m_mousePos));
    const double iconOpacity = dark ? (active ? 0.773 : 0.541) : (active ? 0.616 : 0.45);
    // setOpacity replaces the earlier value and does not multiply it, so the fade is factored in
    // here: an idle icon in the light theme at half fade gets 0.45 * 0.5 = 0.225.
    painter.setOpacity(iconOpacity * opacity);
    const int side = pressed ? 6 : 8;
    // QRect::center rounds down for even sizes, and the + 1 makes up for it. For a button at x 2,
    // 16 px wide, the centre is 9 and the 8 px icon starts at 9 - 4 + 1 = 6, leaving 4 px on both
    // sides.
    const QRect iconRect(rect.center().x() - side / 2 + 1, rect.center().y() - side / 2 + 1, side, side);
    SableIcon icon;
    if (m_orientation == Qt::Horizontal)
        icon = previous ? SableIcon::CareLeftSolid : SableIcon::CareRightSolid;
    else
        icon = previous ? SableIcon::CareUpSolid : SableIcon::CareDownSolid;
    sableIconToIcon(icon, Theme::Auto).paint(&painter, iconRect);
    painter.restore();
}

void FlipView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);

    if (m_currentIndex >= 0 && m_currentIndex < count()) {
        const double w = std::min(m_itemSize.width(), width());
        const double h = std::min(m_itemSize.height(), height());
        const QRectF target((width() - w) / 2, (height() - h) / 2, w, h);
        if (!target.isEmpty()) {
            painter.save();
            QPainterPath clip;
            clip.addRoundedRect(target, m_borderRadius, m_borderRadius);
            painter.setClipPath(clip);
            painter.setPen(Qt::NoPen);
            const qreal ratio = devicePixelRatioF();
            // Scaling is done in device pixels to stay sharp on high-density screens; 480x270 at
            // ratio 1.25 gives 600x338, rounded up so that no edge is left uncovered.
            const QSize pixels(int(std::ceil(w * ratio)), int(std::ceil(h * ratio)));
            QImage scaled = m_images.at(m_currentIndex).scaled(pixels, m_aspectRatioMode, Qt::SmoothTransformation);
            if (m_aspectRatioMode == Qt::KeepAspectRatioByExpanding
                && (scaled.width() > pixels.width() || scaled.height() > pixels.height())) {
                // Cuts the overhang equally from both sides. A 400x400 image for a 480x270 target
                // at ratio 1 is scaled to 480x480, and y = (480 - 270) / 2 = 105 keeps its middle.
                const int x = std::max(0, (scaled.width() - pixels.width()) / 2);
                const int y = std::max(0, (scaled.height() - pixels.height()) / 2);
                scaled = scaled.copy(x, y, std::min(pixels.width(), scaled.width()),
                                     std::min(pixels.height(), scaled.height()));
            }
            // A kept aspect ratio leaves the image smaller than the item: centred, not stretched.
            QRectF placed(0, 0, scaled.width() / ratio, scaled.height() / ratio);
            placed.moveCenter(target.center());
            painter.drawImage(placed, scaled);
            painter.restore();
        }
    }

    if (count() > 1) {
        if (m_currentIndex > 0 && m_previousOpacity > 0)
            paintButton(painter, previousButtonRect(), m_previousOpacity, m_previousPressed, true);
        if (m_currentIndex < count() - 1 && m_nextOpacity > 0)
            paintButton(painter, nextButtonRect(), m_nextOpacity, m_nextPressed, false);
    }
}

} // namespace SableQt
