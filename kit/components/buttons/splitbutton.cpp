/*
 * Builds split buttons: a main button and a drop button side by side, where the first forwards its
 * clicks and the second opens a menu. Pressing the drop half starts an animation that writes
 * arrowOffset, and each changed value asks for a repaint. Releasing it sends the arrow back and
 * lets Qt emit clicked, which leads through onDropButtonClicked and dropDownClicked to showFlyout.
 * The base constructor installs a plain drop button; the concrete classes then add their main
 * part, the primary ones after swapping the drop button. Both halves are kept at one height by
 * syncHeights, which does nothing until both exist.
 */
#include "kit/components/buttons/splitbutton.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/kitpaint.h"
#include "kit/components/menu/roundmenu.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace SableQt {

namespace {

// QAbstractButton::icon() is not virtual, so a call through the base pointer would read Qt's own
// icon and miss the one the kit classes keep. The casts reach the kit's getters; any other button
// falls back to Qt's.
QIcon storedIcon(const QAbstractButton *button)
{
    if (auto *push = qobject_cast<const PushButton *>(button))
        return push->icon();
    if (auto *tool = qobject_cast<const ToolButton *>(button))
        return tool->icon();
    return button->icon();
}

// Mirror of storedIcon: the icon must be written by the same class that later reads it, so the
// cast order is the same.
void applyIcon(QAbstractButton *button, const QIcon &icon)
{
    if (auto *push = qobject_cast<PushButton *>(button))
        push->setIcon(icon);
    else if (auto *tool = qobject_cast<ToolButton *>(button))
        tool->setIcon(icon);
    else
        button->setIcon(icon);
}

} // namespace

// ---------------------------------------------------------------- SplitDropButton

SplitDropButton::SplitDropButton(QWidget *parent)
    : ToolButton(parent)
{
    applyStyleClass(this, QStringLiteral("SplitDropButton"));
    // Both icon stores are emptied, the kit's and Qt's, because paintEvent draws the chevron or
    // the drop icon itself on top of the base painting.
    m_icon = QIcon();
    QToolButton::setIcon(QIcon());
    update();
    setIconSize(QSize(10, 10));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The name must match the Q_PROPERTY, since the animation writes through it into
    // setArrowOffset. The button is target and parent, so the animation is freed with it.
    m_arrowAnimation = new QPropertyAnimation(this, "arrowOffset", this);
    m_arrowAnimation->setStartValue(0.0);
    m_arrowAnimation->setEndValue(0.0);
}

void SplitDropButton::setArrowOffset(double offset)
{
    // qFuzzyCompare treats 0.0 as equal only to exact zero, so the last step of an animation back
    // to 0 is still stored, however small the remainder.
    if (qFuzzyCompare(offset, m_arrowOffset))
        return;
    m_arrowOffset = offset;
    update();
}

// A null icon brings the chevron back, because m_customDropIcon follows whether the icon is null.
void SplitDropButton::setDropIcon(const QIcon &icon)
{
    m_dropIcon = icon;
    m_customDropIcon = !icon.isNull();
    if (m_customDropIcon && m_arrowAnimation) {
        // Stopped before the reset, or a running animation would overwrite the 0. The reset means
        // a chevron that returns later starts from its rest position.
        m_arrowAnimation->stop();
        setArrowOffset(0.0);
    }
    update();
}

// Only a custom drop icon follows this size; paintEvent draws the chevron at a fixed 10 by 10.
void SplitDropButton::setDropIconSize(const QSize &size)
{
    setIconSize(size);
    update();
}

void SplitDropButton::moveArrow(double target, int durationMs, int easing)
{
    if (!m_arrowAnimation) {
        setArrowOffset(target);
        return;
    }
    m_arrowAnimation->stop();
    // Starts from where the arrow is now, not from an end point, so a release during the press
    // animation does not jump: at offset 1.3 the way back runs from 1.3 to 0.
    m_arrowAnimation->setStartValue(m_arrowOffset);
    m_arrowAnimation->setEndValue(target);
    m_arrowAnimation->setDuration(durationMs);
    m_arrowAnimation->setEasingCurve(QEasingCurve::Type(easing));
    m_arrowAnimation->start();
}

void SplitDropButton::mousePressEvent(QMouseEvent *event)
{
    if (!m_customDropIcon)
        moveArrow(2.0, 150, QEasingCurve::OutQuad);
    m_isPressed = true;
    QToolButton::mousePressEvent(event);
    update();
}

void SplitDropButton::mouseReleaseEvent(QMouseEvent *event)
{
    // OutElastic overshoots its end value before settling, so the offset may briefly drop below 0
    // and the chevron rise above its centre.
    if (!m_customDropIcon)
        moveArrow(0.0, 500, QEasingCurve::OutElastic);
    m_isPressed = false;
    // Slots on clicked may delete this button during the base call. State is therefore changed
    // before the call, and the guard is checked before update().
    QPointer<SplitDropButton> self(this);
    QToolButton::mouseReleaseEvent(event); // emits clicked, which opens the flyout
    if (self)
        update();
}

void SplitDropButton::paintEvent(QPaintEvent *event)
{
    // The base paints first so that the icon lands on top of the button face.
    ToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled primary button keeps the state opacities and does not take the dimmed values
    // below; it is set apart by its chevron's theme instead.
    if (isEnabled() || isPrimary()) {
        // Tested before hover, because the pointer is normally over the button while it is pressed
        // and the hover value would win.
        if (isDown())
            painter.setOpacity(pressedOpacity());
        else if (underMouse() || m_isHover)
            painter.setOpacity(hoverOpacity());
        else
            painter.setOpacity(normalOpacity());
    } else {
        painter.setOpacity(isDarkTheme() ? 0.43 : 0.36);
    }

    if (m_customDropIcon) {
        const QSize size = iconSize().isValid() ? iconSize() : QSize(10, 10);
        // Integer centring leaves an odd pixel on the right or bottom: width 31 with a 10 wide
        // icon gives x = 10 and 11 pixels after it.
        const QRect rect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
        m_dropIcon.paint(&painter, rect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
        return;
    }
    const double offset = isEnabled() ? m_arrowOffset : 0.0;
    // With a 30 by 32 button the chevron rests at x = 10, y = 11 and moves to y = 13 at the full
    // press offset of 2. A disabled button ignores the offset.
    const QRectF rect((width() - 10) * 0.5, height() * 0.5 - 5 + offset, 10, 10);
    QIcon icon;
    // The && binds tighter than the conditional, so Theme::Light is chosen only when the button is
    // enabled and the theme is dark; a disabled button takes Theme::Dark in both themes.
    if (isPrimary())
        icon = sableIconToIcon(SableIcon::ChevronDown, isEnabled() && isDarkTheme() ? Theme::Light : Theme::Dark);
    else
        icon = sableIconToIcon(SableIcon::ChevronDown, Theme::Auto);
    // toRect rounds to whole pixels, so y = 12.3 draws at 12. The mode is Normal even when
    // disabled, as the dimming comes from the painter's opacity.
    icon.paint(&painter, rect.toRect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

PrimarySplitDropButton::PrimarySplitDropButton(QWidget *parent)
    : SplitDropButton(parent)
{
    applyStyleClass(this, QStringLiteral("PrimarySplitDropButton"));
}

// ---------------------------------------------------------------- SplitWidgetBase

RoundMenu *SplitWidgetBase::flyout() const
{
    return m_flyout;
}

// Leaves m_widget null: a subclass or caller supplies the main part through setWidget. The drop
// button made here may be replaced by setDropButton.
SplitWidgetBase::SplitWidgetBase(QWidget *parent)
    : QWidget(parent)
{
    m_dropButton = new SplitDropButton(this);
    m_hBoxLayout = new QHBoxLayout(this);
    m_hBoxLayout->setSpacing(0);
    m_hBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_hBoxLayout->addWidget(m_dropButton);
    connect(m_dropButton, &QAbstractButton::clicked, this, &SplitWidgetBase::onDropButtonClicked);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SplitWidgetBase::onDropButtonClicked()
{
    // The signal goes out before the menu is shown, so a listener can still set or change the
    // flyout. A listener may also delete this widget, hence the guard.
    QPointer<SplitWidgetBase> self(this);
    Q_EMIT dropDownClicked();
    if (self)
        showFlyout();
}

void SplitWidgetBase::syncHeights()
{
    if (!m_dropButton || !m_widget)
        return;
    // Polishing applies the style sheet first; without it the size hint could miss the sheet's
    // padding and font.
    m_widget->ensurePolished();
    // setFixedHeight also sets the minimum height, so the last height counts as a floor next time:
    // hints of 32, then 40, then 30 give heights of 32, 40 and 40, unless the minimum is lowered
    // in between.
    const int h = std::max(m_widget->minimumHeight(), m_widget->sizeHint().height());
    m_widget->setFixedHeight(h);
    m_dropButton->setFixedHeight(h);
}

// The previous main part is hidden but not deleted and stays a child, so a subclass's m_button
// that points to it remains valid. A null widget is ignored.
void SplitWidgetBase::setWidget(QWidget *widget)
{
    if (!widget || !m_hBoxLayout)
        return;
    if (m_widget) {
        m_hBoxLayout->removeWidget(m_widget);
        m_widget->hide();
    }
    m_widget = widget;
    widget->setParent(this);
    // Index 0 keeps the main part left of the drop button, whichever was added first.
    m_hBoxLayout->insertWidget(0, widget, 1, Qt::AlignLeft);
    // setParent hides a widget when it moves it, so it has to be shown again.
    widget->show();
    syncHeights();
}

void SplitWidgetBase::setDropButton(QToolButton *button)
{
    // Passing the current button must stop here: it would otherwise be scheduled for deletion and
    // then put back in the layout.
    if (!button || !m_hBoxLayout || button == m_dropButton)
        return;
    if (m_dropButton) {
        m_hBoxLayout->removeWidget(m_dropButton);
        m_dropButton->hide();
        // Deferred, because the replacement may be made from a slot running on the old button's
        // own click. Callers must not keep a pointer to a replaced drop button.
        m_dropButton->deleteLater();
    }
    m_dropButton = button;
    button->setParent(this);
    connect(button, &QAbstractButton::clicked, this, &SplitWidgetBase::onDropButtonClicked);
    m_hBoxLayout->addWidget(button);
    button->show();
    syncHeights();
}

void SplitWidgetBase::setDropIcon(const QIcon &icon)
{
    if (m_dropButton) {
        // SplitDropButton paints its drop icon from its own field, so it needs its own setter; any
        // other tool button gets the icon through Qt's.
        if (auto *drop = qobject_cast<SplitDropButton *>(m_dropButton))
            drop->setDropIcon(icon);
        else
            m_dropButton->QAbstractButton::setIcon(icon);
    }
    syncHeights();
}

void SplitWidgetBase::setDropIconSize(const QSize &size)
{
    if (m_dropButton) {
        m_dropButton->setIconSize(size);
        m_dropButton->update();
    }
    syncHeights();
}

void SplitWidgetBase::setFlyout(RoundMenu *flyout)
{
    m_flyout = flyout;
}

// Writes the same field as setFlyout, so the last call of either wins. Null detaches the menu, and
// showFlyout then does nothing.
void SplitWidgetBase::setDropDownMenu(RoundMenu *menu)
{
    m_flyout = menu;
}

void SplitWidgetBase::showFlyout()
{
    if (!m_flyout)
        return;
    // Placed like the drop-down buttons' menus: below, or above where the rows fit better.
    showDropDownMenu(this, m_flyout);
}

// ---------------------------------------------------------------- concrete split buttons

#define SABLE_SPLIT_INNER(Class)                                                                                  \
    QIcon Class::icon() const { return storedIcon(m_button); }                                                   \
    QSize Class::iconSize() const { return m_button->iconSize(); }                                               \
    void Class::setIcon(const QIcon &icon)                                                                        \
    {                                                                                                             \
        applyIcon(m_button, icon);                                                                                \
        syncHeights();                                                                                            \
    }                                                                                                             \
    void Class::setIconSize(const QSize &size)                                                                    \
    {                                                                                                             \
        m_button->setIconSize(size);                                                                              \
        syncHeights();                                                                                            \
    }

// adjustSize comes after syncHeights so that it works with the new height; it is needed because
// the fixed size policy does not make a widget outside a layout follow its new text width.
#define SABLE_SPLIT_TEXT(Class)                                                                                   \
    QString Class::text() const { return m_button->text(); }                                                     \
    void Class::setText(const QString &text)                                                                      \
    {                                                                                                             \
        m_button->setText(text);                                                                                  \
        syncHeights();                                                                                            \
        adjustSize();                                                                                             \
    }

SplitPushButton::SplitPushButton(QWidget *parent)
    : SplitWidgetBase(parent),
      m_button(new PushButton(this))
{
    // Named before setWidget, which polishes the button through syncHeights, so a style sheet that
    // selects by object name can already match.
    m_button->setObjectName(QStringLiteral("splitPushButton"));
    setWidget(m_button);
    // Signal to signal: the checked argument of Qt's clicked is dropped.
    connect(m_button, &QAbstractButton::clicked, this, &SplitPushButton::clicked);
}
// The generated bodies use m_button without a null check, so the constructor must have set it
// before any of them runs.
SABLE_SPLIT_INNER(SplitPushButton)
SABLE_SPLIT_TEXT(SplitPushButton)

PrimarySplitPushButton::PrimarySplitPushButton(QWidget *parent)
    : SplitWidgetBase(parent),
      m_button(nullptr)
{
    // Swaps out the plain drop button made by the base constructor. With no main part yet,
    // syncHeights returns at once here, and setWidget below does the real matching of heights.
    setDropButton(new PrimarySplitDropButton(this));
    m_button = new PrimaryPushButton(this);
    m_button->setObjectName(QStringLiteral("primarySplitPushButton"));
    setWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &PrimarySplitPushButton::clicked);
}
SABLE_SPLIT_INNER(PrimarySplitPushButton)
SABLE_SPLIT_TEXT(PrimarySplitPushButton)

SplitToolButton::SplitToolButton(QWidget *parent)
    : SplitWidgetBase(parent),
      m_button(new ToolButton(this))
{
    m_button->setObjectName(QStringLiteral("splitToolButton"));
    setWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &SplitToolButton::clicked);
}
// Only the icon accessors are generated, as the tool versions have no text property.
SABLE_SPLIT_INNER(SplitToolButton)

PrimarySplitToolButton::PrimarySplitToolButton(QWidget *parent)
    : SplitWidgetBase(parent),
      m_button(nullptr)
{
    // The replaced plain drop button lives on, hidden, until the event loop handles its deferred
    // deletion.
    setDropButton(new PrimarySplitDropButton(this));
    m_button = new PrimaryToolButton(this);
    m_button->setObjectName(QStringLiteral("primarySplitToolButton"));
    setWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &PrimarySplitToolButton::clicked);
}
SABLE_SPLIT_INNER(PrimarySplitToolButton)

#undef SABLE_SPLIT_INNER
#undef SABLE_SPLIT_TEXT

} // namespace SableQt
