/*
 * Paints a check box and a radio button by hand for the light and dark themes. Event handlers
 * record hover, press and keyboard focus in member flags, pass the event to the Qt base class and
 * ask for a repaint; paintEvent then combines the flags with Qt's enabled and checked state. The
 * check box does this through visualState, on which borderColor and fillColor switch, while the
 * radio button picks its colours inside paintEvent. Toggling and its signals stay with QCheckBox
 * and QRadioButton.
 */
#include "kit/components/basic/checkbox.h"

#include "kit/common/stylesheet.h"
#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"

#include <QFocusEvent>
#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>

namespace SableQt {

namespace {

// Loads each icon once per path and keeps it for the life of the program, so a repaint does not
// build the QIcon again. The icon is returned by value, so no reference into the hash outlives the
// lock.
QIcon checkMark(const QString &path)
{
    static QMutex mutex;
    static QHash<QString, QIcon> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, QIcon(path));
    return it.value();
}

// Tells focus gained by Tab, Shift+Tab or a shortcut from focus gained by a click or from code, so
// that a mouse user sees no focus frame.
bool focusByKeyboard(const QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// Gives the #AARRGGBB form, which keeps the alpha in the style sheet; opaque black becomes
// #ff000000.
QString argbName(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// A filled annulus between radius outer and outer - thickness, and the inner disc.
void drawRing(QPainter &painter, const QPointF &centre, double outer, double thickness, const QColor &ring,
              const QColor &inner)
{
    painter.setPen(Qt::NoPen);
    QPainterPath annulus;
    annulus.addEllipse(centre, outer, outer);
    QPainterPath hole;
    hole.addEllipse(centre, outer - thickness, outer - thickness);
    painter.setBrush(ring);
    // The hole is cut out of the ring instead of painted over it: many of these colours are
    // translucent and would blend where the two shapes overlap.
    painter.drawPath(annulus.subtracted(hole));
    painter.setBrush(inner);
    painter.drawPath(hole);
}

} // namespace

// Shared by both controls and called last in their paintEvent. The painter's state is saved and
// restored, so the caller's pen, brush and opacity survive.
void drawFocusFrame(QPainter *painter, const QWidget *widget)
{
    painter->save();
    // The caller may still have a lowered opacity, as a disabled radio button does with 0.36; the
    // frame is drawn at full strength regardless.
    painter->setOpacity(1);
    painter->setPen(QPen(themed(QColor(0, 0, 0, 228), QColor(255, 255, 255, 255)), 2));
    painter->setBrush(Qt::NoBrush);
    // A pen 2 wide reaches 1 to either side of its path, so the rectangle is inset by 1 to keep
    // the line inside the widget.
    painter->drawRoundedRect(QRectF(widget->rect().adjusted(1, 1, -1, -1)), 4, 4);
    painter->restore();
}

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox(QWidget *parent)
    : QCheckBox(parent)
{
    setFont(getFont(14, 400));
    setCursor(Qt::PointingHandCursor);
    // Turns off the native macOS focus ring, as paintEvent draws its own frame.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyStyleClass(this, QStringLiteral("CheckBox"));
}

CheckBox::CheckBox(const QString &text, QWidget *parent)
    : CheckBox(parent)
{
    setText(text);
}

// Keeps the colours in two places: the members, which paintEvent reads, and a style sheet rule for
// each theme. The one-colour setters come through here with the other stored colour, so both
// places stay in step.
void CheckBox::setTextColor(QColor light, QColor dark)
{
    m_lightTextColor = light;
    m_darkTextColor = dark;
    const QString rule = QStringLiteral("QCheckBox[sqw=\"CheckBox\"]{color:%1;}");
    setCustomStyleSheet(this, rule.arg(argbName(light)), rule.arg(argbName(dark)));
    update();
}

void CheckBox::setLightTextColor(QColor color)
{
    setTextColor(color, m_darkTextColor);
}

void CheckBox::setDarkTextColor(QColor color)
{
    setTextColor(m_lightTextColor, color);
}

void CheckBox::setLightCheckedColor(QColor color)
{
    m_lightCheckedColor = color;
    update();
}

void CheckBox::setDarkCheckedColor(QColor color)
{
    m_darkCheckedColor = color;
    update();
}

void CheckBox::setCheckedColor(QColor light, QColor dark)
{
    m_lightCheckedColor = light;
    m_darkCheckedColor = dark;
    update();
}

// Reduces the flags to one number. Disabled outranks everything and pressed outranks hover: an
// enabled, checked box that is both hovered and pressed gives 5.
int CheckBox::visualState() const
{
    if (!isEnabled())
        return isChecked() ? 7 : 6;
    if (isChecked())
        return m_isPressed ? 5 : m_isHover ? 4 : 3;
    return m_isPressed ? 2 : m_isHover ? 1 : 0;
}

// Picks the accent for the current theme. A valid custom colour wins and is returned unshaded, so
// hover and press then look the same as plain checked; otherwise the theme colour is used, with
// shade 0 meaning no shading.
QColor CheckBox::accent(int shadeLight, int shadeDark) const
{
    const bool dark = isDarkTheme();
    const QColor custom = dark ? m_darkCheckedColor : m_lightCheckedColor;
    if (custom.isValid())
        return custom;
    const int shade = dark ? shadeDark : shadeLight;
    return shade == 0 ? themeColor() : colorShade(themeColor(), ThemeColorShade(shade));
}

QColor CheckBox::borderColor() const
{
    const bool dark = isDarkTheme();
    switch (visualState()) {
    case 0:
        return dark ? QColor(255, 255, 255, 141) : QColor(0, 0, 0, 122);
    case 1:
        return dark ? QColor(255, 255, 255, 141) : QColor(0, 0, 0, 143);
    case 2:
        return dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 69);
    case 3:
        return accent(0, 0);
    case 4:
        return accent(int(ThemeColorShade::Light1), int(ThemeColorShade::Dark1));
    case 5:
        return accent(int(ThemeColorShade::Light2), int(ThemeColorShade::Dark2));
    case 6:
        return dark ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 56);
    // State 7, disabled and checked, has no border, as its fill alone shows the box.
    default:
        return Qt::transparent;
    }
}

QColor CheckBox::fillColor() const
{
    const bool dark = isDarkTheme();
    switch (visualState()) {
    case 0:
        return dark ? QColor(0, 0, 0, 26) : QColor(0, 0, 0, 6);
    case 1:
        return dark ? QColor(255, 255, 255, 11) : QColor(0, 0, 0, 13);
    case 2:
        return dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 31);
    case 6:
        return Qt::transparent;
    case 7:
        return dark ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 56);
    // States 3 to 5, the checked ones, use the border's accent for the fill, so the box looks
    // solid.
    default:
        return borderColor();
    }
}

void CheckBox::mousePressEvent(QMouseEvent *event)
{
    m_isPressed = true;
    QCheckBox::mousePressEvent(event);
    update();
}

void CheckBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before the base handler runs, because that handler may emit toggled and clicked, and
    // a slot reading isPressed() should already find the box released.
    m_isPressed = false;
    QCheckBox::mouseReleaseEvent(event);
    update();
}

void CheckBox::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = focusByKeyboard(event);
    QCheckBox::focusInEvent(event);
    update();
}

void CheckBox::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QCheckBox::focusOutEvent(event);
    update();
}

void CheckBox::enterEvent(QEnterEvent *event)
{
    m_isHover = true;
    QCheckBox::enterEvent(event);
    update();
}

void CheckBox::leaveEvent(QEvent *event)
{
    m_isHover = false;
    QCheckBox::leaveEvent(event);
    update();
}

// Draws everything itself without calling the base class, in this order: box, mark, text, focus
// frame.
void CheckBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // An 18 px box, 1 px from the left edge and centred vertically; in a widget 32 high its top is
    // at (32 - 18) / 2 = 7.
    const QRect box(1, (height() - 18) / 2, 18, 18);
    painter.setPen(borderColor());
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(box), 4.5, 4.5);
    // Dims only the mark: the box is already drawn, with disabled colours of its own, and the
    // opacity goes back to 1 before the text.
    if (!isEnabled())
        painter.setOpacity(0.8);
    const Qt::CheckState state = checkState();
    // Checked and partially checked differ just in the icon. The mark is black in the dark theme
    // and white in the light one.
    if (state != Qt::Unchecked) {
        const QString path = QStringLiteral(":/qsablewidgets/images/check_box/%1_%2.svg")
                                 .arg(state == Qt::Checked ? QStringLiteral("Accept") : QStringLiteral("PartialAccept"),
                                      isDarkTheme() ? QStringLiteral("black") : QStringLiteral("white"));
        checkMark(path).paint(&painter, box, Qt::AlignCenter);
    }
    painter.setOpacity(1);
    // A local copy, so that fading the text of a disabled box leaves the stored colour as it was.
    QColor text = themed(m_lightTextColor, m_darkTextColor);
    if (!isEnabled())
        text.setAlphaF(isDarkTheme() ? 0.3628f : 0.36f);
    painter.setPen(text);
    painter.setFont(font());
    // The text starts 9 px after the box, which ends at 19. The clamp keeps the rectangle from
    // getting a negative width when the widget is narrower than 28.
    painter.drawText(QRect(28, 0, std::max(width() - 28, 0), height()), Qt::AlignLeft | Qt::AlignVCenter, this->text());
    if (m_keyboardFocus && hasFocus())
        drawFocusFrame(&painter, this);
}

// ---------------------------------------------------------------- RadioButton

RadioButton::RadioButton(QWidget *parent)
    : QRadioButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    applyStyleClass(this, QStringLiteral("RadioButton"));
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

RadioButton::RadioButton(const QString &text, QWidget *parent)
    : RadioButton(parent)
{
    setText(text);
}

void RadioButton::setLightTextColor(QColor color)
{
    m_lightTextColor = color;
    update();
}

void RadioButton::setDarkTextColor(QColor color)
{
    m_darkTextColor = color;
    update();
}

// Unlike the check box, this stores the colours without writing a style sheet; paintEvent takes
// them straight from the members.
void RadioButton::setTextColor(QColor light, QColor dark)
{
    m_lightTextColor = light;
    m_darkTextColor = dark;
    update();
}

void RadioButton::setLightIndicatorColor(QColor color)
{
    m_lightIndicatorColor = color;
    update();
}

void RadioButton::setDarkIndicatorColor(QColor color)
{
    m_darkIndicatorColor = color;
    update();
}

void RadioButton::setIndicatorColor(QColor light, QColor dark)
{
    m_lightIndicatorColor = light;
    m_darkIndicatorColor = dark;
    update();
}

// Moves the centre of the indicator, not its corner. The text does not move with it, as its left
// edge is fixed in paintEvent.
void RadioButton::setIndicatorPos(QPoint pos)
{
    if (pos == m_indicatorPos)
        return;
    m_indicatorPos = pos;
    update();
}

void RadioButton::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = focusByKeyboard(event);
    QRadioButton::focusInEvent(event);
    update();
}

void RadioButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QRadioButton::focusOutEvent(event);
    update();
}

void RadioButton::enterEvent(QEnterEvent *event)
{
    m_isHover = true;
    QRadioButton::enterEvent(event);
    update();
}

void RadioButton::leaveEvent(QEvent *event)
{
    m_isHover = false;
    QRadioButton::leaveEvent(event);
    update();
}

void RadioButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const bool dark = isDarkTheme();
    // One channel value for the neutral greys: white in the dark theme, black in the light one,
    // with the alpha setting the strength.
    const int d = dark ? 255 : 0;
    // The press state comes from Qt's isDown(), so this class needs no press flag or mouse
    // handlers of its own.
    const bool pressed = isDown();
    const QPointF centre = m_indicatorPos;
    if (isChecked()) {
        QColor ring = pickThemeColor(m_lightIndicatorColor, m_darkIndicatorColor);
        if (!isEnabled())
            ring = QColor(d, d, d, dark ? 40 : 55);
        // The radius stays 10, so a thinner ring means a larger dot: 10 - 5 = 5 normally, 10 - 4 =
        // 6 while hovered, and back to 5 during a press.
        const double thickness = m_isHover && !pressed ? 4 : 5;
        drawRing(painter, centre, 10, thickness, ring, dark ? QColor(Qt::black) : QColor(Qt::white));
    } else if (isEnabled()) {
        const QColor border = pressed ? QColor(d, d, d, dark ? 40 : 55) : QColor(d, d, d, 153);
        QColor inner;
        if (pressed)
            inner = dark ? QColor(Qt::black) : QColor(Qt::white);
        else if (m_isHover)
            inner = dark ? QColor(255, 255, 255, 11) : QColor(0, 0, 0, 15);
        else
            inner = dark ? QColor(0, 0, 0, 26) : QColor(0, 0, 0, 6);
        drawRing(painter, centre, 10, 1, border, inner);
        // Adds a second band inside the 1 px border, from radius 9 down to 5, which hints at the
        // dot to come. Its inner colour is transparent, so the disc drawn before it still shows.
        if (pressed)
            drawRing(painter, centre, 9, 4, dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 24), Qt::transparent);
    } else {
        drawRing(painter, centre, 10, 1, QColor(d, d, d, dark ? 40 : 55), Qt::transparent);
    }
    // Set after the indicator is drawn, so that it fades the text alone; the disabled indicator
    // colours carry their own alpha.
    if (!isEnabled())
        painter.setOpacity(0.36);
    painter.setFont(font());
    painter.setPen(themed(m_lightTextColor, m_darkTextColor));
    painter.drawText(QRect(29, 0, width(), height()), Qt::AlignVCenter, text());
    if (m_keyboardFocus && hasFocus())
        drawFocusFrame(&painter, this);
}

} // namespace SableQt
