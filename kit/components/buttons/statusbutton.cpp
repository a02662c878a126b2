/*
 * Paints status-coloured buttons by hand and keeps a style property in step with their status. A
 * status change is stored in the widget first and then pushed through one shared function that
 * re-polishes the style and requests a repaint. The paint event reads the stored status afresh,
 * together with the enabled, down, hover and checked state and the theme colours. Push and tool
 * variants of a look share one paint helper, told apart by a flag, and most push buttons share one
 * icon and text layout. Severities are converted to a status up front, so the colour code deals
 * with one enum.
 */
#include "kit/components/buttons/statusbutton.h"

#include "kit/common/sableicon.h"
#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace SableQt {

namespace {

// For content on a neutral or faintly tinted face; inverseColor() is the counterpart for content
// on a solid status colour.
QColor contrastColor()
{
    return themed(QColor(Qt::black), QColor(Qt::white));
}

QColor inverseColor()
{
    return themed(QColor(Qt::white), QColor(Qt::black));
}

QColor shiftHsv(const QColor &color, int dv)
{
    return shiftColor(color, dv, 0);
}

// Alpha 0.43 when disabled, 0.63 when pressed, as the foreground of most status buttons.
QColor stateForeground(QColor color, bool enabled, bool pressed)
{
    // Disabled is tested first, so a button that is disabled while held down gets 0.43.
    // setAlphaF() replaces the alpha instead of scaling it, so a caller that sets it again
    // afterwards overrides this choice.
    if (!enabled)
        color.setAlphaF(0.43f);
    else if (pressed)
        color.setAlphaF(0.63f);
    return color;
}

QRectF faceRect(const QWidget *widget)
{
    // One pixel is taken off the width and height so that the outline on the right and bottom
    // edges falls inside the widget: a 100 x 32 button gives a 99 x 31 face.
    return QRectF(widget->rect().adjusted(0, 0, -1, -1));
}

void beginPaint(QPainter &painter)
{
    // Render hints belong to a single QPainter, so a paint routine that opens its own has to call
    // this before it draws any shape.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
}

// The order of the tests settles overlapping states: disabled beats pressed, and pressed beats
// hover, because the pointer is normally still over a button that is held down.
QColor filledFace(QAbstractButton *button, ButtonStatus status)
{
    const QColor c = buttonStatusColor(status);
    if (!button->isEnabled())
        return themed(QColor(205, 205, 205), QColor(52, 52, 52));
    if (button->isDown())
        return shiftHsv(c, -28);
    if (button->underMouse())
        return shiftHsv(c, 16);
    return c;
}

void paintFilled(QAbstractButton *button, ButtonStatus status, const QIcon &icon, bool push)
{
    QPainter painter(button);
    beginPaint(painter);
    const QColor face = filledFace(button, status);
    // Pen and brush share the face colour, so no separate border shows; the painter's default pen
    // would leave a visible line.
    painter.setPen(face);
    painter.setBrush(face);
    painter.drawRoundedRect(faceRect(button), 5, 5);
    QColor fg = inverseColor();
    if (!button->isEnabled())
        fg.setAlphaF(0.43f);
    else if (button->isDown())
        fg.setAlphaF(0.63f);
    // A tool button shows its icon alone in the centre, while a push button lays out icon and text
    // together.
    if (push)
        drawButtonContent(&painter, button, icon, fg, fg);
    else
        drawCenteredTintedIcon(&painter, button, icon, fg);
}

void paintOutlined(QAbstractButton *button, ButtonStatus status, const QIcon &icon, bool push)
{
    QPainter painter(button);
    beginPaint(painter);
    const bool enabled = button->isEnabled();
    const bool pressed = button->isDown();
    const bool checked = button->isChecked();
    // Information borrows the Attention colour here, so a checked button with that status still
    // stands out from an unchecked one instead of turning grey.
    QColor c = stateForeground(buttonStatusColor(status == ButtonStatus::Information ? ButtonStatus::Attention : status),
                               enabled, pressed);
    QColor fg = checked ? c : contrastColor();
    QColor face = Qt::transparent;
    // The checked tint wins over hover, and a disabled button matches neither branch and keeps the
    // transparent face.
    if (enabled && checked)
        face = withAlpha(c, themed(22, 34));
    else if (enabled && button->underMouse())
        face = buttonFillColor(enabled, true, pressed);
    QColor border = checked ? c : buttonBorderColor(enabled, pressed);
    // This overwrites the alpha that stateForeground() or buttonBorderColor() chose, so a disabled
    // button ends at 0.36 for content and outline whether or not it is checked.
    if (!enabled) {
        fg.setAlphaF(0.36f);
        border.setAlphaF(0.36f);
    }
    painter.setPen(border);
    painter.setBrush(face);
    if (push) {
        // Half the height as radius rounds the ends fully: a 32 px high button gets a radius of
        // 16.
        const double r = button->height() * 0.5;
        painter.drawRoundedRect(faceRect(button), r, r);
        drawButtonContent(&painter, button, icon, fg, fg);
    } else {
        // The shorter side sets the radius, so a tool button that is taller than wide also gets
        // fully rounded ends.
        const double r = std::min(button->width(), button->height()) * 0.5;
        painter.drawRoundedRect(faceRect(button), r, r);
        drawCenteredTintedIcon(&painter, button, icon, fg);
    }
}

void paintText(QAbstractButton *button, ButtonStatus status, const QIcon &icon, bool push)
{
    QPainter painter(button);
    beginPaint(painter);
    const QColor base = status == ButtonStatus::Information ? contrastColor() : buttonStatusColor(status);
    const QColor fg = stateForeground(base, button->isEnabled(), button->isDown());
    // The hover background has to be painted before the content, or it would cover the icon and
    // text.
    drawHoverBackground(&painter, button);
    if (push)
        drawButtonContent(&painter, button, icon, fg, fg);
    else
        drawCenteredTintedIcon(&painter, button, icon, fg);
}

// Takes no status: the face and border come from the neutral colour functions, and the content
// uses the contrast colour.
void paintRound(QAbstractButton *button, const QIcon &icon, bool push)
{
    QPainter painter(button);
    beginPaint(painter);
    const bool enabled = button->isEnabled();
    const bool pressed = button->isDown();
    QColor fg = contrastColor();
    if (!enabled)
        fg.setAlphaF(0.36f);
    else if (pressed)
        fg.setAlphaF(0.63f);
    painter.setPen(buttonBorderColor(enabled, pressed));
    painter.setBrush(buttonFillColor(enabled, button->underMouse(), pressed));
    const double r = button->height() * 0.5;
    painter.drawRoundedRect(faceRect(button), r, r);
    if (push)
        drawButtonContent(&painter, button, icon, fg, fg);
    else
        drawCenteredTintedIcon(&painter, button, icon, fg);
}

// The icon colour of the status buttons for callers of the virtual drawIcon (their own painters
// draw the icon themselves): alpha 0.43 disabled, else 0.63 while pressed.
void drawStatusIcon(QAbstractButton *button, bool pressed, const QIcon &icon, QPainter *painter, const QRectF &rect,
                    QColor color, bool checkedState)
{
    // The pressed flag comes from the caller and is not read from isDown(). With checkedState
    // false the icon stays in its Off state even on a checked button.
    if (!button->isEnabled())
        color.setAlphaF(0.43f);
    else if (pressed)
        color.setAlphaF(0.63f);
    drawTintedIcon(painter, icon, rect, color, button->isEnabled() ? QIcon::Normal : QIcon::Disabled,
                   checkedState && button->isChecked() ? QIcon::On : QIcon::Off);
}

// Information has a grey of its own in buttonStatusColor(); for an icon it is swapped for the
// stronger contrast colour.
QColor statusOrContrast(ButtonStatus status)
{
    return status == ButtonStatus::Information ? contrastColor() : buttonStatusColor(status);
}

} // namespace

// The two enums number their levels differently, so a cast would pick the wrong colour: severity
// Warning is 2, but status 2 is Attention. No severity leads to Attention; that status has to be
// set directly.
ButtonStatus statusForSeverity(InfoBarSeverity severity)
{
    switch (severity) {
    case InfoBarSeverity::Success:
        return ButtonStatus::Success;
    case InfoBarSeverity::Warning:
        return ButtonStatus::Warning;
    case InfoBarSeverity::Error:
        return ButtonStatus::Error;
    default:
        return ButtonStatus::Information;
    }
}

// Nothing is cached, so paint code that calls this on each paint follows the theme in force at
// that moment.
QColor buttonStatusColor(ButtonStatus status)
{
    switch (status) {
    case ButtonStatus::Success:
        return systemColor(SystemColor::Success, Theme::Auto);
    case ButtonStatus::Attention:
        return themed(QColor(QStringLiteral("#00a2b7")), QColor(QStringLiteral("#00d7ff")));
    case ButtonStatus::Warning:
        return systemColor(SystemColor::Caution, Theme::Auto);
    case ButtonStatus::Error:
        return systemColor(SystemColor::Critical, Theme::Auto);
    default:
        return themed(QColor(128, 128, 128), QColor(138, 138, 138));
    }
}

// These words become the value of the "severity" property, so style sheet selectors on that
// property depend on their exact spelling.
QString buttonStatusName(ButtonStatus status)
{
    switch (status) {
    case ButtonStatus::Success:
        return QStringLiteral("success");
    case ButtonStatus::Attention:
        return QStringLiteral("attention");
    case ButtonStatus::Warning:
        return QStringLiteral("warning");
    case ButtonStatus::Error:
        return QStringLiteral("error");
    default:
        return QStringLiteral("information");
    }
}

void applyButtonStatus(QWidget *button, ButtonStatus status)
{
    if (!button)
        return;
    // Qt does not re-evaluate property selectors in a style sheet when a dynamic property changes.
    // The property must therefore be set first, and the unpolish and polish pair then makes the
    // style look at the new value.
    button->setProperty("severity", buttonStatusName(status));
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

// Disabled beats pressed and pressed beats hover, so the hover argument has no effect in the first
// two cases. The colours are mostly translucent and let the background show through.
QColor buttonFillColor(bool enabled, bool hover, bool pressed)
{
    const bool dark = isDarkTheme();
    if (!enabled)
        return dark ? QColor(255, 255, 255, 11) : QColor(249, 249, 249, 75);
    if (pressed)
        return dark ? QColor(255, 255, 255, 8) : QColor(249, 249, 249, 77);
    if (hover)
        return dark ? QColor(255, 255, 255, 21) : QColor(249, 249, 249, 128);
    return dark ? QColor(255, 255, 255, 15) : QColor(255, 255, 255, 179);
}

// Hover is no parameter because the border does not react to it; in the light theme pressing just
// lowers the alpha from 19 to 18.
QColor buttonBorderColor(bool enabled, bool pressed)
{
    const bool dark = isDarkTheme();
    if (!enabled)
        return dark ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 15);
    if (pressed)
        return dark ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 18);
    return dark ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 19);
}

void drawButtonContent(QPainter *painter, QAbstractButton *button, const QIcon &icon, const QColor &textColor,
                       const QColor &iconColor)
{
    if (!painter || !button)
        return;
    const QRect r = button->rect().adjusted(12, 0, -12, 0);
    const QString text = button->text();
    const bool hasIcon = !icon.isNull();
    // An icon without a valid icon size falls back to 16 x 16, and a missing icon takes no width
    // at all.
    const QSize s = !hasIcon ? QSize(0, 0) : button->iconSize().isValid() ? button->iconSize() : QSize(16, 16);
    const int gap = hasIcon && !text.isEmpty() ? 8 : 0;
    // Measured with the painter's font, the same one drawText() uses below, so the centring and
    // eliding match what is drawn.
    const QFontMetrics metrics(painter->font());
    const int tw = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    // Icon, gap and text are centred as one block. Example: a 120 px button leaves r 96 px wide
    // from x = 12; 40 px of text, a 16 px icon and the 8 px gap make cw = 64, so half = 16 and x =
    // 28.
    const int cw = tw + s.width() + gap;
    const int w = std::min(r.width(), cw);
    const int half = (r.width() - cw) / 2;
    // Content wider than r makes half negative; the block then starts at the left margin and the
    // text is elided to the space that remains.
    const int x = half > 0 ? r.left() + half : r.left();
    const bool rtl = button->isRightToLeft();
    if (hasIcon) {
        // Right to left, the icon goes to the far end of the block: in the 120 px example at 28 +
        // 64 - 16 = 76, with the text in the 40 px before the gap. An icon without text stays at x
        // in both directions.
        const int iconX = rtl && !text.isEmpty() ? x + w - s.width() : x;
        drawTintedIcon(painter, icon, QRectF(iconX, (button->height() - s.height()) / 2, s.width(), s.height()),
                       iconColor, button->isEnabled() ? QIcon::Normal : QIcon::Disabled,
                       button->isChecked() ? QIcon::On : QIcon::Off);
    }
    // Without an icon the text keeps the whole of r and is centred by the alignment flag, so x is
    // not used for it.
    QRect textRect = r;
    if (hasIcon && !text.isEmpty()) {
        // Left to right, the text may run to the right edge of r, while right to left it ends at
        // the gap before the icon. QRect::right() is left + width - 1, hence the + 1 in the width.
        if (rtl)
            textRect = QRect(x, r.top(), std::max(0, w - gap - s.width()), r.height());
        else
            textRect = QRect(x + s.width() + gap, r.top(), std::max(0, r.right() + 1 - x - gap - s.width()),
                             r.height());
    }
    painter->setPen(textColor);
    // A button narrower than its 24 px of margins gives a negative width, which is clamped to 0
    // before eliding.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0, textRect.width()));
    const int align = !hasIcon ? int(Qt::AlignCenter) : int((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    painter->drawText(textRect, align, shown);
}

// ---------------------------------------------------------------- Filled

FilledPushButton::FilledPushButton(QWidget *parent)
    : PrimaryPushButton(parent)
{
    setUpButton(QStringLiteral("FilledPushButton"));
    // The free function is called instead of setStatus(), because a virtual call made in a
    // constructor does not reach an override in a derived class.
    applyButtonStatus(this, m_status);
}

void FilledPushButton::setSeverity(InfoBarSeverity severity)
{
    // Goes through the virtual setStatus(), so a subclass that overrides it also sees changes made
    // by severity.
    setStatus(statusForSeverity(severity));
}

void FilledPushButton::setStatus(ButtonStatus status)
{
    // Stored before the repaint is requested, since paintEvent() takes its colour from m_status.
    // There is no test for an unchanged value, so setting the same status again re-polishes the
    // button.
    m_status = status;
    applyButtonStatus(this, status);
}

void FilledPushButton::paintEvent(QPaintEvent *)
{
    paintFilled(this, m_status, m_icon, true);
}

FilledToolButton::FilledToolButton(QWidget *parent)
    : PrimaryToolButton(parent)
{
    setUpButton(QStringLiteral("FilledToolButton"));
    applyButtonStatus(this, m_status);
}

void FilledToolButton::setSeverity(InfoBarSeverity severity)
{
    setStatus(statusForSeverity(severity));
}

void FilledToolButton::setStatus(ButtonStatus status)
{
    m_status = status;
    applyButtonStatus(this, status);
}

void FilledToolButton::paintEvent(QPaintEvent *)
{
    // With push false the icon is centred and any text() is left undrawn.
    paintFilled(this, m_status, m_icon, false);
}

// ---------------------------------------------------------------- Lumina

LuminaPushButton::LuminaPushButton(QWidget *parent)
    : FilledPushButton(parent)
{
    setUpButton(QStringLiteral("LuminaPushButton"));
    applyButtonStatus(this, m_status);
    // The base constructor has applied the default status but knows nothing of the glow, so the
    // effect is created here.
    refreshShadow();
}

void LuminaPushButton::setSeverity(InfoBarSeverity severity)
{
    // The base version already reaches setStatus() below by virtual call, so the glow has its new
    // colour here; the refresh that follows sets the same values again.
    FilledPushButton::setSeverity(severity);
    refreshShadow();
}

void LuminaPushButton::setStatus(ButtonStatus status)
{
    FilledPushButton::setStatus(status);
    // Must follow the base call, because refreshShadow() reads m_status.
    refreshShadow();
}

void LuminaPushButton::refreshShadow()
{
    // An existing drop shadow is reused and merely recoloured. With no effect, or one of another
    // type, the cast gives null and a new shadow is installed; setGraphicsEffect() takes ownership
    // of it and deletes the effect it replaces.
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect());
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(this);
        setGraphicsEffect(shadow);
    }
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 0);
    shadow->setColor(withAlpha(buttonStatusColor(m_status), 120));
}

void LuminaPushButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    beginPaint(painter);
    const bool enabled = isEnabled();
    const bool hover = underMouse();
    const bool pressed = isDown();
    const QColor c = buttonStatusColor(m_status);
    QColor face;
    QColor border;
    // A status tints the face and border faintly with its own colour, while Information uses the
    // neutral colours. Pressed is tested after hover so that it overrides the hover tint when both
    // hold.
    if (m_status != ButtonStatus::Information) {
        face = withAlpha(c, themed(14, 28));
        if (hover)
            face = withAlpha(c, themed(22, 36));
        if (pressed)
            face = withAlpha(c, themed(10, 22));
        border = withAlpha(c, themed(80, 96));
    } else {
        face = buttonFillColor(enabled, hover, pressed);
        border = buttonBorderColor(enabled, pressed);
    }
    QColor textColor = contrastColor();
    // The icon carries the status colour and the text stays in the contrast colour, which is why
    // drawButtonContent() takes two colours.
    QColor iconColor = c;
    if (!enabled) {
        textColor.setAlphaF(0.36f);
        iconColor.setAlphaF(0.43f);
        border.setAlphaF(0.24f);
    } else if (pressed) {
        textColor.setAlphaF(0.63f);
        iconColor.setAlphaF(0.63f);
    }
    painter.setPen(border);
    painter.setBrush(face);
    painter.drawRoundedRect(faceRect(this), 7, 7);
    drawButtonContent(&painter, this, m_icon, textColor, iconColor);
}

// ---------------------------------------------------------------- Outlined and Tag

OutlinedPushButton::OutlinedPushButton(QWidget *parent)
    : PushButton(parent)
{
    setUpButton(QStringLiteral("OutlinedPushButton"));
    // The checked state decides the look here: paintOutlined() uses the status colour for content,
    // border and face tint once the button is checked.
    setCheckable(true);
    applyButtonStatus(this, m_status);
}

void OutlinedPushButton::setSeverity(InfoBarSeverity severity)
{
    // Severity Information maps to status Information, which paintOutlined() shows in the
    // Attention colour, so it looks the same as the default status.
    setStatus(statusForSeverity(severity));
}

void OutlinedPushButton::setStatus(ButtonStatus status)
{
    m_status = status;
    applyButtonStatus(this, status);
}

void OutlinedPushButton::paintEvent(QPaintEvent *)
{
    paintOutlined(this, m_status, m_icon, true);
}

OutlinedToolButton::OutlinedToolButton(QWidget *parent)
    : ToolButton(parent)
{
    setUpButton(QStringLiteral("OutlinedToolButton"));
    // Checkable for the same reason as the push variant: an unchecked button shows its status
    // nowhere in paintOutlined().
    setCheckable(true);
    applyButtonStatus(this, m_status);
}

void OutlinedToolButton::setSeverity(InfoBarSeverity severity)
{
    setStatus(statusForSeverity(severity));
}

void OutlinedToolButton::setStatus(ButtonStatus status)
{
    m_status = status;
    applyButtonStatus(this, status);
}

void OutlinedToolButton::paintEvent(QPaintEvent *)
{
    paintOutlined(this, m_status, m_icon, false);
}

Tag::Tag(QWidget *parent)
    : OutlinedPushButton(parent)
{
    setUpButton(QStringLiteral("Tag"));
    // The base constructor made the button checkable and applied Attention. Both are undone here,
    // and the status is applied again so that the "severity" property agrees with m_status.
    setCheckable(false);
    m_status = ButtonStatus::Information;
    applyButtonStatus(this, m_status);
}

void Tag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    beginPaint(painter);
    const bool enabled = isEnabled();
    const bool pressed = isDown();
    const bool plain = m_status == ButtonStatus::Information;
    QColor fg = stateForeground(plain ? contrastColor() : buttonStatusColor(m_status), enabled, pressed);
    QColor border;
    QColor face;
    if (!plain) {
        // Taken after stateForeground(), so the border fades together with the text while pressed.
        border = fg;
        const QColor c = buttonStatusColor(m_status);
        face = withAlpha(c, themed(24, 38));
        // Hover first, then pressed, so the pressed tint stands when both apply: in the light
        // theme 32 is replaced by 18.
        if (underMouse())
            face = withAlpha(c, themed(32, 48));
        if (pressed)
            face = withAlpha(c, themed(18, 30));
    } else {
        border = buttonBorderColor(enabled, pressed);
        face = buttonFillColor(enabled, underMouse(), pressed);
    }
    // Runs last to override the alphas set above; the border fades further than the text, to 0.24
    // against 0.36.
    if (!enabled) {
        fg.setAlphaF(0.36f);
        border.setAlphaF(0.24f);
    }
    painter.setPen(border);
    painter.setBrush(face);
    painter.drawRoundedRect(faceRect(this), 5, 5);
    drawButtonContent(&painter, this, m_icon, fg, fg);
}

// ---------------------------------------------------------------- Text and Round

TextPushButton::TextPushButton(QWidget *parent)
    : PushButton(parent)
{
    setUpButton(QStringLiteral("TextPushButton"));
    // The default status is Information, which paintText() draws in the plain contrast colour, so
    // the button looks neutral until a status is set.
    applyButtonStatus(this, m_status);
}

void TextPushButton::setSeverity(InfoBarSeverity severity)
{
    setStatus(statusForSeverity(severity));
}

void TextPushButton::setStatus(ButtonStatus status)
{
    m_status = status;
    applyButtonStatus(this, status);
}

void TextPushButton::paintEvent(QPaintEvent *)
{
    paintText(this, m_status, m_icon, true);
}

TextToolButton::TextToolButton(QWidget *parent)
    : ToolButton(parent)
{
    setUpButton(QStringLiteral("TextToolButton"));
    applyButtonStatus(this, m_status);
}

void TextToolButton::setSeverity(InfoBarSeverity severity)
{
    setStatus(statusForSeverity(severity));
}

void TextToolButton::setStatus(ButtonStatus status)
{
    m_status = status;
    applyButtonStatus(this, status);
}

void TextToolButton::paintEvent(QPaintEvent *)
{
    // Same painting as the push variant, with the icon alone in the centre.
    paintText(this, m_status, m_icon, false);
}

RoundPushButton::RoundPushButton(QWidget *parent)
    : PushButton(parent)
{
    setUpButton(QStringLiteral("RoundPushButton"));
}

void RoundPushButton::paintEvent(QPaintEvent *)
{
    paintRound(this, m_icon, true);
}

RoundToolButton::RoundToolButton(QWidget *parent)
    : ToolButton(parent)
{
    setUpButton(QStringLiteral("RoundToolButton"));
    // A square widget with a radius of half its height, 16, is painted as a circle.
    setFixedSize(32, 32);
}

void RoundToolButton::paintEvent(QPaintEvent *)
{
    paintRound(this, m_icon, false);
}

// ---------------------------------------------------------------- Chip

Chip::Chip(QWidget *parent)
    : PushButton(parent)
{
    setUpButton(QStringLiteral("Chip"));
    setCheckable(true);
}

void Chip::setClosable(bool closable)
{
    // An unchanged value returns early and spares the layout a new pass.
    if (closable == m_closable)
        return;
    m_closable = closable;
    // sizeHint() depends on m_closable, so the layout has to be told to ask for it again; update()
    // alone would repaint at the old size.
    updateGeometry();
    update();
}

void Chip::setStatus(ButtonStatus status)
{
    m_status = status;
    applyButtonStatus(this, status);
}

QRect Chip::closeRect() const
{
    // The side follows the height within 10 to 14 px: a height of 32 gives 14, 30 gives 12 and 26
    // gives 10. At 100 x 32, left to right, x = 100 - 12 - 14 = 74 and y = 9. Painting and hit
    // testing both use this rectangle, so they stay in step.
    const int s = qBound(10, height() - 18, 14);
    const int x = isRightToLeft() ? 10 : width() - 12 - s;
    return QRect(x, (height() - s) / 2, s, s);
}

QSize Chip::sizeHint() const
{
    QSize size = PushButton::sizeHint();
    if (m_closable)
        size.rwidth() += 18;
    return size;
}

void Chip::mousePressEvent(QMouseEvent *event)
{
    // A left press on the close glyph never reaches the base class, so the chip does not go down,
    // toggle or emit clicked(). m_closePressed remembers the press for the release handler.
    if (m_closable && event->button() == Qt::LeftButton && closeRect().contains(event->position().toPoint())) {
        m_closePressed = true;
        update();
        event->accept();
        return;
    }
    PushButton::mousePressEvent(event);
}

void Chip::mouseReleaseEvent(QMouseEvent *event)
{
    // A release that ends a close press is kept from the base class as well, which never saw the
    // press.
    if (m_closePressed) {
        m_closePressed = false;
        update();
        event->accept();
        // Closing needs the release on the glyph too; moving the pointer off it before letting go
        // cancels the close.
        if (closeRect().contains(event->position().toPoint())) {
            // Directly connected slots run before hide(), so they must not delete the chip on the
            // spot; deleteLater() leaves it alive until this handler has returned. The chip is
            // hidden, not destroyed, and can be shown again.
            Q_EMIT closedSignal();
            hide();
        }
        return;
    }
    PushButton::mouseReleaseEvent(event);
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    beginPaint(painter);
    const bool enabled = isEnabled();
    // The base class does not see a press on the glyph, so isDown() stays false then and
    // m_closePressed has to be added for the chip to look pressed.
    const bool pressed = isDown() || m_closePressed;
    const bool plain = m_status == ButtonStatus::Information;
    QColor fg = plain ? contrastColor() : inverseColor();
    if (!enabled)
        fg.setAlphaF(0.36f);
    else if (pressed)
        fg.setAlphaF(0.63f);
    QColor face;
    QColor border;
    if (plain) {
        face = buttonFillColor(enabled, underMouse(), pressed);
        border = buttonBorderColor(enabled, pressed);
    } else {
        const QColor c = buttonStatusColor(m_status);
        // The same colours and precedence as filledFace(), but here a press on the close glyph
        // counts as pressed.
        face = !enabled ? themed(QColor(205, 205, 205), QColor(52, 52, 52))
               : pressed ? shiftHsv(c, -28)
               : underMouse() ? shiftHsv(c, 16)
                              : c;
        border = face;
    }
    painter.setPen(border);
    painter.setBrush(face);
    painter.drawRoundedRect(faceRect(this), 5, 5);

    // The 34 px are the 12 px margin, the largest glyph of 14 px and 8 px of clearance: a 100 px
    // wide chip ends its text area at x = 66, before the glyph at 74.
    QRect textRect = rect().adjusted(12, 0, m_closable ? -34 : -12, 0);
    if (m_closable) {
        QColor glyph = fg;
        // Replaces the alpha inherited from fg, so the glyph fades by its own press state; a
        // disabled chip keeps the 0.36 from above.
        if (enabled)
            glyph.setAlphaF(m_closePressed ? 0.55f : 0.72f);
        drawTintedIcon(&painter, sableIconToIcon(SableIcon::Close), closeRect(), glyph,
                       enabled ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
    }
    if (!m_icon.isNull()) {
        const QSize is = iconSize().isValid() ? iconSize() : QSize(16, 16);
        const QRect iconRect(textRect.left(), (height() - is.height()) / 2, is.width(), is.height());
        drawTintedIcon(&painter, m_icon, iconRect, fg, enabled ? QIcon::Normal : QIcon::Disabled,
                       isChecked() ? QIcon::On : QIcon::Off);
        // The icon takes its room from the text area: at left 12 and 16 px wide, right() is 27 and
        // the text starts at 35.
        textRect.setLeft(iconRect.right() + 8);
    }
    painter.setPen(fg);
    // A long icon can leave a negative width, so it is clamped before eliding.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, textRect.width()));
    painter.drawText(textRect, m_icon.isNull() ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter), shown);
}

void FilledPushButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    // The pressed state is the base class's m_isPressed, whereas paintEvent() works from isDown().
    // The inverse colour matches the content that paintFilled() draws.
    drawStatusIcon(this, m_isPressed, m_icon, painter, rect, inverseColor(), false);
}

void FilledToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    drawStatusIcon(this, m_isPressed, m_icon, painter, rect, inverseColor(), false);
}

void OutlinedPushButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    // Passing true lets a checked button use the icon's On state, as drawButtonContent() does.
    drawStatusIcon(this, m_isPressed, m_icon, painter, rect, statusOrContrast(m_status), true);
}

void OutlinedToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    drawStatusIcon(this, m_isPressed, m_icon, painter, rect, statusOrContrast(m_status), true);
}

void TextPushButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    // The same colour choice as in paintText(): contrast for Information, the status colour
    // otherwise.
    drawStatusIcon(this, m_isPressed, m_icon, painter, rect, statusOrContrast(m_status), false);
}

void TextToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    drawStatusIcon(this, m_isPressed, m_icon, painter, rect, statusOrContrast(m_status), false);
}

} // namespace SableQt
