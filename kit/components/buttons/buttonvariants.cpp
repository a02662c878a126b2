/*
 * Builds the toggle, pill, drop-down and hyperlink buttons on top of the base buttons. Toggles
 * choose the icon's look by checked state, and pills paint their own face before the base class
 * paints over it. Drop-down buttons hold a DropDownState with the menu and arrow animation; their
 * handlers come from one macro, which nudges the chevron on press and opens the menu on release.
 * Hyperlink buttons tint the icon with the theme colour and open their URL on click.
 */
#include "kit/components/buttons/buttonvariants.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"
#include "kit/components/menu/roundmenu.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace SableQt {

namespace {

QIcon::Mode modeOf(const QWidget *widget)
{
    return widget->isEnabled() ? QIcon::Normal : QIcon::Disabled;
}

// Unchecked: the icon as it is; checked: the primary button's tinted icon, state On.
void drawToggleIcon(QAbstractButton *button, const QIcon &icon, QPainter *painter, const QRectF &rect)
{
    // The unchecked icon keeps the opacity that paintEvent set, so a disabled or pressed button
    // still fades it.
    if (!button->isChecked()) {
        icon.paint(painter, rect.toRect(), Qt::AlignCenter, modeOf(button), QIcon::Off);
        return;
    }
    const bool disabled = !button->isEnabled();
    if (disabled) {
        // setOpacity replaces paintEvent's value for the checked icon; restore puts it back for
        // whatever is painted next.
        painter->save();
        painter->setOpacity(isDarkTheme() ? 0.786 : 0.9);
    }
    // The tinting engine passes On through to the wrapped icon, so an icon with separate On
    // artwork shows that shape.
    primaryButtonIcon(icon).paint(painter, rect.toRect(), Qt::AlignCenter, modeOf(button), QIcon::On);
    if (disabled)
        painter->restore();
}

void paintPill(QAbstractButton *button, bool pressed, bool hover)
{
    // This painter must end before the base paintEvent opens its own, since a widget takes one
    // painter at a time; returning from the function ends it.
    QPainter painter(button);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme();
    QRect rect = button->rect();
    QColor face;
    if (button->isChecked()) {
        painter.setPen(Qt::NoPen);
        // The order sets the priority: disabled beats pressed, and pressed beats hover, as a
        // button being pressed is usually hovered too.
        if (!button->isEnabled())
            face = dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 55);
        else if (pressed)
            face = colorShade(themeColor(), ThemeColorShade::Dark2);
        else if (hover)
            face = colorShade(themeColor(), ThemeColorShade::Dark1);
        else
            face = themeColor();
    } else {
        // The unchecked pill has an outline, and the inset of 1 keeps that line from being cut off
        // at the widget's edge.
        rect = rect.adjusted(1, 1, -1, -1);
        painter.setPen(dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 15));
        if (!button->isEnabled())
            face = dark ? QColor(255, 255, 255, 11) : QColor(249, 249, 249, 75);
        else if (pressed || hover)
            face = dark ? QColor(255, 255, 255, 21) : QColor(249, 249, 249, 128);
        else
            face = dark ? QColor(255, 255, 255, 15) : QColor(243, 243, 243, 194);
    }
    painter.setBrush(face);
    // Half the height makes the ends full half circles: in a 100x32 button the checked radius is
    // 16, and the inset unchecked one is 30 / 2 = 15.
    const qreal radius = rect.height() * 0.5;
    painter.drawRoundedRect(rect, radius, radius);
}

void paintChevron(QWidget *button, int offset, bool primary, bool hover, bool pressed)
{
    QPainter painter(button);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = button->isEnabled();
    const bool dark = isDarkTheme();
    if (!enabled)
        painter.setOpacity(dark ? 0.43 : 0.6);
    else if (hover)
        painter.setOpacity(0.8);
    else if (pressed)
        painter.setOpacity(0.7);
    // The chevron is a 10x10 square that ends 12 from the right edge. At 120x32 with offset 2 it
    // sits at x = 98, y = 16 + 2 - 5 = 13. A disabled button ignores the offset, so its arrow
    // stays at rest.
    const QRectF rect(button->width() - 22, button->height() / 2 + (enabled ? offset : 0) - 5, 10, 10);
    QIcon icon;
    // An enabled primary button asks for the icon of the opposite theme, because it lies on the
    // accent face; a disabled one uses the Dark variant in both themes.
    if (primary)
        icon = sableIconToIcon(SableIcon::ChevronDown, enabled && dark ? Theme::Light : Theme::Dark);
    else if (dark)
        icon = sableIconToIcon(SableIcon::ChevronDown, Theme::Dark);
    else
        icon = sableIconToThemedColoredIcon(SableIcon::ChevronDown, Theme::Light, QColor(0x64, 0x64, 0x64));
    // Drawn in Normal mode even when disabled, since the painter's opacity already does the
    // dimming.
    icon.paint(&painter, rect.toRect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

// The release that opens the menu: the left button, inside the button.
bool opensMenu(const QWidget *button, const QMouseEvent *event)
{
    return event->button() == Qt::LeftButton && button->rect().contains(event->position().toPoint());
}

// The base tool button centres its icon; moving it to 12 makes room for the chevron. In a 56 wide
// button a 16 wide icon moves from 20 to 12 and ends at 28, and the chevron starts at 34. Height
// and size stay as they were.
QRectF iconAtLeft(const QRectF &rect)
{
    QRectF moved = rect;
    moved.moveLeft(12);
    return moved;
}

QColor hyperlinkTint(const QAbstractButton *button, bool pressed)
{
    // Works on a copy, so the alpha set below never reaches the theme colour itself.
    QColor colour = themeColor();
    if (!button->isEnabled())
        colour.setAlphaF(0.43f);
    else if (pressed)
        colour.setAlphaF(0.63f);
    return colour;
}

void openUrl(const QUrl &url)
{
    // An empty QUrl is not valid, so clicking a link button without a URL does nothing here.
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

} // namespace

void showDropDownMenu(QWidget *button, RoundMenu *menu)
{
    // A drop-down button without a menu passes null and simply behaves as a plain button.
    if (!button || !menu)
        return;
    // Keeps the list at least as wide as the button it hangs from.
    menu->view()->setMinimumWidth(button->width());
    // A first sizing at a dummy position, because the menu's width is read just below to centre
    // it; the final position is fitted again further down.
    menu->adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
    const int left = menu->hBoxLayout() ? menu->hBoxLayout()->contentsMargins().left() : 0;
    // Centres the menu on the button and shifts it by the layout's left margin. A 100 wide button,
    // a 140 wide menu and a margin of 12 give 50 - 70 + 12 = -8, so the menu starts 8 left of the
    // button.
    const int x = button->width() / 2 - menu->width() / 2 + left;
    const QPoint below = button->mapToGlobal(QPoint(x, button->height()));
    const QPoint above = button->mapToGlobal(QPoint(x, 0));
    const int hDown = menu->view()->visibleItemsHeight(below, MenuAnimationType::DropDown);
    const int hUp = menu->view()->visibleItemsHeight(above, MenuAnimationType::PullUp);
    // Opens on the side that shows more of the items, and downwards on a tie.
    if (hDown >= hUp) {
        // The size has to be fitted again for the chosen point and direction, since the earlier
        // fit was for (0, 0) without animation.
        menu->adjustSizeAt(below, MenuAnimationType::DropDown);
        menu->exec(below, true, MenuAnimationType::DropDown);
    } else {
        menu->adjustSizeAt(above, MenuAnimationType::PullUp);
        menu->exec(above, true, MenuAnimationType::PullUp);
    }
}

// ---------------------------------------------------------------- toggle and pill buttons

TogglePushButton::TogglePushButton(QWidget *parent)
    : PushButton(parent)
{
    setUpButton(QStringLiteral("TogglePushButton"));
    // Has to come before any setChecked(true), which QAbstractButton ignores while the button is
    // not checkable.
    setCheckable(true);
    setChecked(false);
}

void TogglePushButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    drawToggleIcon(this, m_icon, painter, rect);
}

// Makes no setUpButton call, so it keeps the style class TogglePushButton.
ToggleButton::ToggleButton(QWidget *parent)
    : TogglePushButton(parent)
{
}

TransparentTogglePushButton::TransparentTogglePushButton(QWidget *parent)
    : TogglePushButton(parent)
{
    // Third call in the chain, after PushButton and TogglePushButton; the later one decides the
    // style class.
    setUpButton(QStringLiteral("TransparentTogglePushButton"));
}

ToggleToolButton::ToggleToolButton(QWidget *parent)
    : ToolButton(parent)
{
    setUpButton(QStringLiteral("ToggleToolButton"));
    setCheckable(true);
    setChecked(false);
}

void ToggleToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    drawToggleIcon(this, m_icon, painter, rect);
}

TransparentToggleToolButton::TransparentToggleToolButton(QWidget *parent)
    : ToggleToolButton(parent)
{
    setUpButton(QStringLiteral("TransparentToggleToolButton"));
}

PillPushButton::PillPushButton(QWidget *parent)
    : TogglePushButton(parent)
{
    setUpButton(QStringLiteral("PillPushButton"));
}

void PillPushButton::paintEvent(QPaintEvent *event)
{
    // The pill goes first, as the base paint then lays the styled button, text and icon over it;
    // the other way round the face would cover them. The flags come from the base class's mouse
    // and enter handlers.
    paintPill(this, m_isPressed, m_isHover);
    TogglePushButton::paintEvent(event);
}

PillToolButton::PillToolButton(QWidget *parent)
    : ToggleToolButton(parent)
{
    setUpButton(QStringLiteral("PillToolButton"));
}

void PillToolButton::paintEvent(QPaintEvent *event)
{
    paintPill(this, m_isPressed, m_isHover);
    ToggleToolButton::paintEvent(event);
}

// ---------------------------------------------------------------- drop-down buttons

RoundMenu *DropDownState::menu() const
{
    return m_menu;
}

void DropDownState::setMenu(RoundMenu *menu)
{
    // Nothing is wired up here: the release handler asks for the menu each time, so it can be
    // replaced or set to null between clicks.
    m_menu = menu;
}

DropDownState::DropDownState(QObject *button)
    : m_arrowAnimation(new QPropertyAnimation(button, "arrowOffset", button))
{
}

bool DropDownState::setArrowOffset(int offset)
{
    // Many animation ticks round to the same whole offset; returning false for them saves the
    // handler a repaint.
    if (offset == m_arrowOffset)
        return false;
    m_arrowOffset = offset;
    return true;
}

void DropDownState::animateArrow(int target, int durationMs, int easing)
{
    // Stopping first and starting from the current offset avoids a jump: a release while the arrow
    // is at 1 on its way to 2 runs from 1 back to 0. The one animation object is reused for both
    // directions.
    m_arrowAnimation->stop();
    m_arrowAnimation->setStartValue(m_arrowOffset);
    m_arrowAnimation->setEndValue(target);
    m_arrowAnimation->setDuration(durationMs);
    // The easing arrives as an int and is cast unchecked, so callers must pass a
    // QEasingCurve::Type value other than Custom.
    m_arrowAnimation->setEasingCurve(QEasingCurve::Type(easing));
    m_arrowAnimation->start();
}

// The four drop-down classes repeat the same handlers over different bases.
#define SABLE_DROPDOWN_HANDLERS(Class, Base, primary)                                                             \
    void Class::setArrowOffset(int offset)                                                                        \
    {                                                                                                             \
        if (m_dropDown.setArrowOffset(offset))                                                                    \
            update();                                                                                             \
    }                                                                                                             \
    void Class::mousePressEvent(QMouseEvent *event)                                                               \
    {                                                                                                             \
        m_isPressed = true;                                                                                       \
        Base::mousePressEvent(event);                                                                             \
        update();                                                                                                 \
        m_dropDown.animateArrow(2, 150, QEasingCurve::OutQuad);                                                   \
    }                                                                                                             \
    void Class::mouseReleaseEvent(QMouseEvent *event)                                                             \
    {                                                                                                             \
        QPointer<Class> self(this);                                                                               \
        m_isPressed = false;                                                                                      \
        Base::mouseReleaseEvent(event); /* emits clicked: the button may be gone afterwards */                     \
        if (!self)                                                                                                \
            return;                                                                                               \
        update();                                                                                                 \
        m_dropDown.animateArrow(0, 500, QEasingCurve::OutElastic);                                                \
        if (opensMenu(this, event))                                                                               \
            showDropDownMenu(this, m_dropDown.menu());                                                            \
    }                                                                                                             \
    void Class::paintEvent(QPaintEvent *event)                                                                    \
    {                                                                                                             \
        Base::paintEvent(event);                                                                                  \
        paintChevron(this, m_dropDown.arrowOffset(), primary, m_isHover, m_isPressed);                            \
    }

DropDownPushButton::DropDownPushButton(QWidget *parent)
    : PushButton(parent),
      m_dropDown(this)
{
    setUpButton(QStringLiteral("DropDownPushButton"));
}

DropDownPushButton::DropDownPushButton(const QString &text, QWidget *parent)
    : PushButton(text, parent),
      m_dropDown(this)
{
    setUpButton(QStringLiteral("DropDownPushButton"));
}

// Defines the arrow setter and the press, release and paint handlers. The second argument must be
// the class's direct base, whose handlers are called first. A press moves the chevron to 2 in 150
// ms; a release emits clicked, lets it spring back in 500 ms and then opens the menu. The QPointer
// check matters because a clicked slot may delete the button. The last argument selects the
// chevron for an accent face.
SABLE_DROPDOWN_HANDLERS(DropDownPushButton, PushButton, false)

TransparentDropDownPushButton::TransparentDropDownPushButton(QWidget *parent)
    : DropDownPushButton(parent)
{
    // State and handlers are inherited from DropDownPushButton, so no macro line is needed for
    // this class.
    setUpButton(QStringLiteral("TransparentDropDownPushButton"));
}

PrimaryDropDownPushButton::PrimaryDropDownPushButton(QWidget *parent)
    : PrimaryPushButton(parent),
      m_dropDown(this)
{
    setUpButton(QStringLiteral("PrimaryDropDownPushButton"));
}

SABLE_DROPDOWN_HANDLERS(PrimaryDropDownPushButton, PrimaryPushButton, true)

DropDownToolButton::DropDownToolButton(QWidget *parent)
    : ToolButton(parent),
      m_dropDown(this)
{
    setUpButton(QStringLiteral("DropDownToolButton"));
}

void DropDownToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    // Called from the base paintEvent with the centred rect; only the horizontal position changes.
    ToolButton::drawIcon(painter, iconAtLeft(rect));
}

SABLE_DROPDOWN_HANDLERS(DropDownToolButton, ToolButton, false)

TransparentDropDownToolButton::TransparentDropDownToolButton(QWidget *parent)
    : DropDownToolButton(parent)
{
    setUpButton(QStringLiteral("TransparentDropDownToolButton"));
}

PrimaryDropDownToolButton::PrimaryDropDownToolButton(QWidget *parent)
    : PrimaryToolButton(parent),
      m_dropDown(this)
{
    setUpButton(QStringLiteral("PrimaryDropDownToolButton"));
}

void PrimaryDropDownToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    // Moves the icon left first and then lets the primary base tint it.
    PrimaryToolButton::drawIcon(painter, iconAtLeft(rect));
}

SABLE_DROPDOWN_HANDLERS(PrimaryDropDownToolButton, PrimaryToolButton, true)

#undef SABLE_DROPDOWN_HANDLERS

// ---------------------------------------------------------------- hyperlink buttons

HyperlinkButton::HyperlinkButton(QWidget *parent)
    : PushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // A flat button has no raised frame in its style option, which suits a link.
    setFlat(true);
    setUpButton(QStringLiteral("HyperlinkButton"));
    // The lambda reads m_url at the time of the click, so a later setUrl needs no new connection.
    connect(this, &QAbstractButton::clicked, this, [this] { openUrl(m_url); });
}

HyperlinkButton::HyperlinkButton(const QString &url, const QString &text, QWidget *parent)
    : HyperlinkButton(parent)
{
    setText(text);
    m_url = QUrl(url, QUrl::TolerantMode);
}

void HyperlinkButton::setUrl(const QUrl &url)
{
    m_url = url;
}

void HyperlinkButton::setUrl(const QString &url)
{
    // Tolerant parsing repairs common slips, such as encoding a space as %20. Input it cannot
    // repair leaves an invalid URL, which openUrl ignores.
    m_url = QUrl(url, QUrl::TolerantMode);
}

void HyperlinkButton::setIcon(const QIcon &icon)
{
    PushButton::setIcon(icon);
}

void HyperlinkButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    // The painter still has paintEvent's opacity, which multiplies with the tint's alpha: a
    // pressed icon ends at about 0.63 * 0.786 = 0.50, a disabled one at 0.43 * 0.3628 = 0.16.
    drawTintedIcon(painter, m_icon, rect, hyperlinkTint(this, m_isPressed), modeOf(this), QIcon::Off);
}

HyperlinkToolButton::HyperlinkToolButton(QWidget *parent)
    : ToolButton(parent)
{
    setUpButton(QStringLiteral("HyperlinkToolButton"));
    connect(this, &QAbstractButton::clicked, this, [this] { openUrl(m_url); });
}

void HyperlinkToolButton::setUrl(const QUrl &url)
{
    m_url = url;
}

void HyperlinkToolButton::setUrl(const QString &url)
{
    m_url = QUrl(url, QUrl::TolerantMode);
}

void HyperlinkToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    drawTintedIcon(painter, m_icon, rect, hyperlinkTint(this, m_isPressed), modeOf(this), QIcon::Off);
}

void HyperlinkToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Replaces the base paintEvent entirely: the style draws nothing, and the hover background is
    // the whole face.
    drawHoverBackground(&painter, this);
    // No painter opacity is set here, so the tint's alpha alone dims the icon. isDown() turns
    // false when the held mouse is dragged off the button, whereas m_isPressed lasts until
    // release.
    drawCenteredTintedIcon(&painter, this, m_icon, hyperlinkTint(this, isDown()));
}

} // namespace SableQt
