/*
 * Implements the base push and tool buttons, their primary and transparent variants, and the icon
 * painting the button family shares. An icon goes into m_icon while the Qt base class is left with
 * an empty one, so the style draws the face and text, and paintEvent then places the icon through
 * the virtual drawIcon. Primary variants override drawIcon to tint the icon at paint time.
 * Constructors call setUpButton at each level of the class chain, so the most derived style class
 * is applied last.
 */
#include "kit/components/buttons/button.h"

#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/components/kitpaint.h"

#include <QIconEngine>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>

#include <cmath>

namespace SableQt {

namespace {

// Wraps an icon and tints every pixmap for a primary (accent) face.
class PrimaryButtonIconEngine : public QIconEngine
{
public:
    explicit PrimaryButtonIconEngine(const QIcon &icon) : m_icon(icon) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // QRect::isValid is false for an empty rectangle, so nothing is rendered for a zero-sized
        // target.
        if (!painter || !rect.isValid())
            return;
        // Rendering at the painter's ratio keeps the icon sharp on scaled screens: a 16x16 rect at
        // ratio 2 asks for up to 32x32 device pixels.
        const QPixmap pixmap = tinted(rect.size(), mode, state, painterPixelRatio(painter));
        if (!pixmap.isNull())
            painter->drawPixmap(rect, pixmap);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // This call carries no scale, so the tint is rendered at ratio 1; scaledPixmap is the way
        // to get a denser one.
        return tinted(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return tinted(size, mode, state, scale);
    }
    // QIcon clones its engine when it detaches; the new engine belongs to the caller and shares
    // the wrapped icon's data.
    QIconEngine *clone() const override { return new PrimaryButtonIconEngine(m_icon); }

private:
    QPixmap tinted(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) const
    {
        if (m_icon.isNull() || !size.isValid())
            return QPixmap();
        // A NaN, infinite, zero or negative scale would give no usable pixmap size, so it falls
        // back to 1.
        if (!std::isfinite(scale) || scale <= 0)
            scale = 1;
        const QPixmap source = m_icon.pixmap(size, scale, mode, state);
        if (source.isNull())
            return QPixmap();
        // The theme is read on each render and not stored, so after a theme change a repaint is
        // enough to get the new tint.
        const bool dark = isDarkTheme();
        QColor tint = dark ? QColor(Qt::black) : QColor(Qt::white);
        // Normal and Active keep the full tint. The alpha set here becomes the opacity of the
        // icon's solid parts, since the tint is later multiplied by the shape's alpha.
        if (mode == QIcon::Disabled)
            tint.setAlphaF(dark ? 0.43f : 0.9f);
        else if (mode == QIcon::Selected)
            tint.setAlphaF(0.63f);
        QPixmap result(source.size());
        // With the ratio set, the painter below works in logical units: a 32x32 pixmap at ratio 2
        // is filled by a 16x16 target.
        result.setDevicePixelRatio(source.devicePixelRatio());
        // A new QPixmap has undefined content; it must be cleared, or stray pixels would count as
        // part of the shape.
        result.fill(Qt::transparent);
        QPainter painter(&result);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QRect target(QPoint(0, 0), size);
        painter.drawPixmap(target, source, source.rect());
        // SourceIn keeps the new colour only where the icon has already left alpha, so the icon
        // must be drawn first. Its own colours are lost and only its shape remains.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(target, tint);
        return result;
    }

    QIcon m_icon;
};

// Runs again for each class in a constructor chain, twice for a PrimaryPushButton. It resets
// cursor, icon size and font each time, so a custom icon size or font has to be set after
// construction.
void setUpCommon(QAbstractButton *button, const QString &styleClass)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(16, 16));
    button->setFont(getFont(14, 400));
    applyStyleClass(button, styleClass);
}

// Passes state Off whatever the button's checked state; checkable buttons that want the On artwork
// need their own drawIcon.
void drawPlainIcon(QAbstractButton *button, const QIcon &icon, QPainter *painter, const QRectF &rect)
{
    icon.paint(painter, rect.toRect(), Qt::AlignCenter, button->isEnabled() ? QIcon::Normal : QIcon::Disabled,
               QIcon::Off);
}

void drawPrimaryIcon(QAbstractButton *button, const QIcon &icon, QPainter *painter, const QRectF &rect)
{
    const bool disabled = !button->isEnabled();
    // setOpacity replaces the value that paintEvent set and does not multiply with it; save and
    // restore bring that value back. Together with the disabled tint, a solid pixel ends at about
    // 0.43 * 0.786 = 0.34 in the dark theme and 0.9 * 0.9 = 0.81 in the light one.
    if (disabled) {
        painter->save();
        painter->setOpacity(isDarkTheme() ? 0.786 : 0.9);
    }
    // The wrapper is made for each paint, so m_icon itself stays untinted and icon() returns what
    // was set.
    drawPlainIcon(button, primaryButtonIcon(icon), painter, rect);
    if (disabled)
        painter->restore();
}

} // namespace

QIcon primaryButtonIcon(const QIcon &icon)
{
    // The returned QIcon owns the engine. A null icon is passed on as null, because a wrapper
    // around it would no longer report isNull.
    return icon.isNull() ? QIcon() : QIcon(new PrimaryButtonIconEngine(icon));
}

qreal painterPixelRatio(QPainter *painter)
{
    if (!painter || !painter->device())
        return 1;
    const qreal ratio = painter->device()->devicePixelRatioF();
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1;
}

void drawTintedIcon(QPainter *painter, const QIcon &icon, const QRectF &rect, const QColor &color, QIcon::Mode mode,
                    QIcon::State state)
{
    if (!painter || icon.isNull() || !rect.isValid())
        return;
    // Rounded to whole units for rendering; the last drawPixmap scales the result back to the
    // exact fractional rect.
    const QSize size = rect.size().toSize();
    const QPixmap source = icon.pixmap(size, painterPixelRatio(painter), mode, state);
    if (source.isNull())
        return;
    QPixmap tinted(source.size());
    tinted.setDevicePixelRatio(source.devicePixelRatio());
    tinted.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the finished pixmap is drawn with the outer
        // one.
        QPainter p(&tinted);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QRect target(QPoint(0, 0), size);
        p.drawPixmap(target, source, source.rect());
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(target, color);
    }
    // The source rectangle is in the pixmap's own pixels, not logical units: 32x32 for a 16x16
    // icon at ratio 2.
    painter->drawPixmap(rect, tinted, QRectF(tinted.rect()));
}

void drawCenteredTintedIcon(QPainter *painter, QAbstractButton *button, const QIcon &icon, const QColor &color)
{
    if (!painter || !button || icon.isNull())
        return;
    const QSize size = button->iconSize().isValid() ? button->iconSize() : QSize(16, 16);
    // A 16x16 icon in a 40x32 button lands at (12, 8); odd differences give half positions, which
    // QRectF keeps.
    const QRectF rect((button->width() - size.width()) * 0.5, (button->height() - size.height()) * 0.5,
                      size.width(), size.height());
    drawTintedIcon(painter, icon, rect, color, button->isEnabled() ? QIcon::Normal : QIcon::Disabled,
                   button->isChecked() ? QIcon::On : QIcon::Off);
}

void drawHoverBackground(QPainter *painter, QAbstractButton *button)
{
    if (!painter || !button)
        return;
    // Stays transparent for a disabled button or when the mouse is elsewhere, so the rectangle is
    // still drawn but shows nothing.
    QColor fill = Qt::transparent;
    if (button->isEnabled() && button->underMouse())
        fill = themed(QColor(0, 0, 0, 10), QColor(255, 255, 255, 21));
    // Pen and brush are not restored, so the caller's painter keeps them after this call.
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(button->rect().adjusted(0, 0, -1, -1)), 5, 5);
}

// ---------------------------------------------------------------- PushButton

PushButton::PushButton(QWidget *parent)
    : QPushButton(parent)
{
    setUpButton(QStringLiteral("PushButton"));
}

PushButton::PushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setUpButton(QStringLiteral("PushButton"));
}

PushButton::PushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PushButton(text, parent)
{
    // Runs after the delegated constructor has applied the style class with hasIcon false, and so
    // has to repolish. Inside a constructor the virtual call resolves to PushButton::setIcon, not
    // to a subclass override.
    setIcon(icon);
}

void PushButton::setUpButton(const QString &styleClass)
{
    // Set before the sheet, so the sheet's first rules already see it and no restyle follows.
    setProperty("hasIcon", !m_icon.isNull());
    setUpCommon(this, styleClass);
    // The fixed vertical policy holds the height at sizeHint, so a layout can stretch the button
    // only sideways.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PushButton::setIcon(const QIcon &icon)
{
    m_icon = icon;
    // Emptying the base icon keeps the style from drawing a second one and marks the icon as taken
    // over, which event() relies on.
    QPushButton::setIcon(QIcon());
    setProperty("hasIcon", !icon.isNull());
    // A style sheet does not re-evaluate property selectors by itself; unpolish and polish make
    // rules on hasIcon take effect.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void PushButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    drawPlainIcon(this, m_icon, painter, rect);
}

bool PushButton::event(QEvent *event)
{
    // Code that only knows QAbstractButton::setIcon still gets the kit's icon drawing.
    if (event->type() == QEvent::Paint) {
        // The qualified call reads the base class's icon; the button's own icon() would return
        // m_icon.
        const QIcon baseIcon = QPushButton::icon();
        // Null is the usual state after setIcon, so it is not read as a request to clear m_icon.
        // The update() that setIcon schedules leads to one more paint, which finds the base icon
        // empty and stops there.
        if (!baseIcon.isNull())
            setIcon(baseIcon);
    }
    return QPushButton::event(event);
}

void PushButton::mousePressEvent(QMouseEvent *event)
{
    // Set before the base call, so slots on pressed already see isPressed() true. It is set for
    // every mouse button, while QAbstractButton goes down only for the left one.
    m_isPressed = true;
    QPushButton::mousePressEvent(event);
    update();
}

void PushButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before the base call, which emits released and clicked, so their slots see the
    // button as no longer pressed.
    m_isPressed = false;
    QPushButton::mouseReleaseEvent(event);
    update();
}

void PushButton::enterEvent(QEnterEvent *event)
{
    m_isHover = true;
    QPushButton::enterEvent(event);
    update();
}

void PushButton::leaveEvent(QEvent *event)
{
    m_isHover = false;
    QPushButton::leaveEvent(event);
    update();
}

void PushButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    if (m_icon.isNull())
        return;
    // Set only after the style has drawn, so it fades the icon and leaves face and text alone.
    if (!isEnabled())
        painter.setOpacity(0.3628);
    else if (m_isPressed)
        painter.setOpacity(0.786);
    const int iw = iconSize().width();
    const int ih = iconSize().height();
    const int mw = minimumSizeHint().width();
    // Icon and text are centred as one block of the hinted width, with the icon 12 in from its
    // edge. A 200 wide button with a hint of 120 gives (200 - 120) / 2 + 12 = 52; right to left, a
    // 16 wide icon mirrors to 200 - 52 - 16 = 132.
    int x = mw <= 0 ? 12 : (width() - mw) / 2 + 12;
    if (isRightToLeft())
        x = width() - x - iw;
    const int y = (height() - ih) / 2;
    drawIcon(&painter, QRectF(x, y, iw, ih));
}

QSize PushButton::sizeHint() const
{
    const QSize base = QPushButton::sizeHint();
    const QSize is = iconSize().isValid() ? iconSize() : QSize(16, 16);
    // A text 50 wide needs 50 + 24 = 74, and a 16 wide icon adds 16 + 8 for 98. The style option
    // has no icon, so the base hint cannot account for this space.
    int w = fontMetrics().horizontalAdvance(text()) + 24;
    if (!m_icon.isNull())
        w += is.width() + 8;
    const int h = std::max(base.height(), is.height() + 12);
    return base.expandedTo(QSize(w, h));
}

QSize PushButton::minimumSizeHint() const
{
    // Layouts will not squeeze the button below its content, and paintEvent uses this width to
    // place the icon, so the two must stay in step.
    return sizeHint();
}

// ---------------------------------------------------------------- ToolButton

ToolButton::ToolButton(QWidget *parent)
    : QToolButton(parent)
{
    setUpButton(QStringLiteral("ToolButton"));
}

ToolButton::ToolButton(const QIcon &icon, QWidget *parent)
    : QToolButton(parent)
{
    // Writes out the steps of setIcon. Tool buttons set no hasIcon property, so no repolish is
    // needed, here or there.
    m_icon = icon;
    QToolButton::setIcon(QIcon());
    update();
    setUpButton(QStringLiteral("ToolButton"));
}

void ToolButton::setUpButton(const QString &styleClass)
{
    setUpCommon(this, styleClass);
}

void ToolButton::setIcon(const QIcon &icon)
{
    m_icon = icon;
    QToolButton::setIcon(QIcon());
    update();
}

void ToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    drawPlainIcon(this, m_icon, painter, rect);
}

bool ToolButton::event(QEvent *event)
{
    // Takes over an icon set through QAbstractButton, in the same way as PushButton::event.
    if (event->type() == QEvent::Paint) {
        const QIcon baseIcon = QToolButton::icon();
        if (!baseIcon.isNull())
            setIcon(baseIcon);
    }
    return QToolButton::event(event);
}

void ToolButton::mousePressEvent(QMouseEvent *event)
{
    m_isPressed = true;
    QToolButton::mousePressEvent(event);
    update();
}

void ToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_isPressed = false;
    QToolButton::mouseReleaseEvent(event);
    update();
}

void ToolButton::enterEvent(QEnterEvent *event)
{
    m_isHover = true;
    QToolButton::enterEvent(event);
    update();
}

void ToolButton::leaveEvent(QEvent *event)
{
    m_isHover = false;
    QToolButton::leaveEvent(event);
    update();
}

void ToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.icon = QIcon();
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
    if (m_icon.isNull())
        return;
    if (!isEnabled())
        painter.setOpacity(0.43);
    else if (m_isPressed)
        painter.setOpacity(0.63);
    const int iw = iconSize().width();
    const int ih = iconSize().height();
    // The integer division puts the icon on whole units: 33 wide with a 16 wide icon gives 17 / 2
    // = 8.
    drawIcon(&painter, QRectF((width() - iw) / 2, (height() - ih) / 2, iw, ih));
}

// ---------------------------------------------------------------- variants

PrimaryPushButton::PrimaryPushButton(QWidget *parent)
    : PushButton(parent)
{
    setUpButton(QStringLiteral("PrimaryPushButton"));
}

PrimaryPushButton::PrimaryPushButton(const QString &text, QWidget *parent)
    : PushButton(text, parent)
{
    setUpButton(QStringLiteral("PrimaryPushButton"));
}

PrimaryPushButton::PrimaryPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PushButton(icon, text, parent)
{
    // m_icon is already set here, and setUpButton reads it again, so hasIcon stays true under the
    // new style class.
    setUpButton(QStringLiteral("PrimaryPushButton"));
}

void PrimaryPushButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    drawPrimaryIcon(this, m_icon, painter, rect);
}

PrimaryToolButton::PrimaryToolButton(QWidget *parent)
    : ToolButton(parent)
{
    setUpButton(QStringLiteral("PrimaryToolButton"));
}

void PrimaryToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    drawPrimaryIcon(this, m_icon, painter, rect);
}

TransparentPushButton::TransparentPushButton(QWidget *parent)
    : PushButton(parent)
{
    // Only the style class differs from PushButton; icon drawing and sizes are inherited.
    setUpButton(QStringLiteral("TransparentPushButton"));
}

TransparentPushButton::TransparentPushButton(const QString &text, QWidget *parent)
    : PushButton(text, parent)
{
    setUpButton(QStringLiteral("TransparentPushButton"));
}

TransparentToolButton::TransparentToolButton(QWidget *parent)
    : ToolButton(parent)
{
    setUpButton(QStringLiteral("TransparentToolButton"));
}

TransparentToolButton::TransparentToolButton(const QIcon &icon, QWidget *parent)
    : ToolButton(icon, parent)
{
    setUpButton(QStringLiteral("TransparentToolButton"));
}

} // namespace SableQt
