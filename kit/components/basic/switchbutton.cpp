/*
 * Implements an on/off switch as a row holding a painted indicator and a text label. The
 * indicator, a checkable tool button, owns the checked state; the row forwards to it and reacts to
 * its toggled signal by sliding the thumb, re-emitting checkedChanged and changing the text. The
 * row also filters its own events, so a click on the label or the gap works the switch too, while
 * a click on the indicator is handled by the button itself.
 */
#include "kit/components/basic/switchbutton.h"

#include "kit/common/stylesheet.h"
#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace SableQt {

// ---------------------------------------------------------------- SwitchIndicator

SwitchIndicator::SwitchIndicator(QWidget *parent)
    : QToolButton(parent)
{
    // Without this, setChecked has no effect and toggled is not emitted.
    setCheckable(true);
    setFixedSize(42, 22);
    setCursor(Qt::PointingHandCursor);
}

QSize SwitchIndicator::sizeHint() const
{
    return QSize(42, 22);
}

void SwitchIndicator::toggleIndicator()
{
    setChecked(!isChecked());
}

// Hides QAbstractButton::setDown, which is not virtual, so this version runs for calls made
// through SwitchIndicator, such as those in SwitchButton's event filter. m_pressed is what
// fillColor reads.
void SwitchIndicator::setDown(bool isDown)
{
    m_pressed = isDown;
    QToolButton::setDown(isDown);
    update();
}

void SwitchIndicator::setHover(bool isHover)
{
    m_hover = isHover;
    update();
}

void SwitchIndicator::setLightCheckedColor(QColor color)
{
    m_lightCheckedColor = color;
    update();
}

void SwitchIndicator::setDarkCheckedColor(QColor color)
{
    m_darkCheckedColor = color;
    update();
}

void SwitchIndicator::setCheckedColor(QColor light, QColor dark)
{
    m_lightCheckedColor = light;
    m_darkCheckedColor = dark;
    update();
}

void SwitchIndicator::setSliderX(double x)
{
    // 5 is the off position, so the thumb cannot go further left; there is no upper bound here.
    m_sliderX = std::max(x, 5.0);
    update();
}

void SwitchIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    QToolButton::mouseReleaseEvent(event);
}

// The order of the tests sets the priority. Disabled comes first, then a valid custom colour,
// which therefore shows no pressed or hover shade. Pressed is tested before hover because both are
// usually set during a press. Unchecked with neither gives a transparent fill, leaving the outline
// to show the shape.
QColor SwitchIndicator::fillColor() const
{
    const bool dark = isDarkTheme();
    if (isChecked()) {
        if (!isEnabled())
            return dark ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 56);
        const QColor custom = dark ? m_darkCheckedColor : m_lightCheckedColor;
        if (custom.isValid())
            return custom;
        if (m_pressed)
            return colorShade(themeColor(), ThemeColorShade::Light2);
        if (m_hover)
            return colorShade(themeColor(), ThemeColorShade::Light1);
        return themeColor();
    }
    if (isEnabled() && m_pressed)
        return dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 23);
    if (isEnabled() && m_hover)
        return dark ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 15);
    return Qt::transparent;
}

void SwitchIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme();
    const bool enabled = isEnabled();
    // The inset leaves room for the outline: 42 by 22 becomes 40 by 20, and a radius of 10 rounds
    // the ends fully.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = r.height() * 0.5;
    const QColor fill = fillColor();
    QColor border;
    // Unchecked needs an outline of its own because its fill is mostly or wholly transparent;
    // checked and enabled, the border takes the fill colour and blends in.
    if (!isChecked())
        border = enabled ? (dark ? QColor(255, 255, 255, 153) : QColor(0, 0, 0, 133))
                         : (dark ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 56));
    else
        border = enabled ? fill : QColor(Qt::transparent);
    painter.setPen(border);
    painter.setBrush(fill);
    painter.drawRoundedRect(r, radius, radius);

    QColor thumb;
    if (isChecked())
        thumb = enabled ? (dark ? QColor(Qt::black) : QColor(Qt::white))
                        : (dark ? QColor(255, 255, 255, 77) : QColor(255, 255, 255, 255));
    else
        thumb = enabled ? (dark ? QColor(255, 255, 255, 201) : QColor(0, 0, 0, 156))
                        : (dark ? QColor(255, 255, 255, 96) : QColor(0, 0, 0, 91));
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb);
    // m_sliderX is the thumb's left edge. Off, at 5, the thumb covers 5 to 17; on, at 25, it
    // covers 25 to 37, which leaves the same 5 pixels to the right edge of the 42-pixel indicator.
    painter.drawEllipse(QPointF(m_sliderX + 6, 11), 6, 6);
}

// ---------------------------------------------------------------- SwitchButton

SwitchButton::SwitchButton(QWidget *parent, IndicatorPosition position)
    : QWidget(parent),
      m_indicator(new SwitchIndicator(this)),
      m_label(new QLabel(this)),
      m_layout(new QHBoxLayout(this)),
      m_onText(tr("On")),
      m_offText(tr("Off"))
{
    m_label->setText(m_offText);
    setAttribute(Qt::WA_StyledBackground);
    // The row filters itself, so eventFilter sees its mouse and hover events before QWidget
    // handles them.
    installEventFilter(this);
    setFixedHeight(22);
    m_layout->setContentsMargins(2, 0, 0, 0);
    m_layout->setSpacing(12);
    applyStyleClass(this, QStringLiteral("SwitchButton"));
    SableQt::setStyleSheet(m_label, SableStyleSheet::SwitchButton, Theme::Auto);

    // The slide starts from the current position, so toggling again halfway turns the thumb round
    // without a jump. Each animation belongs to the indicator and deletes itself when it stops.
    connect(m_indicator, &QAbstractButton::toggled, this, [this](bool checked) {
        auto *slide = new QPropertyAnimation(m_indicator, "sliderX", m_indicator);
        slide->setDuration(120);
        slide->setStartValue(m_indicator->sliderX());
        slide->setEndValue(checked ? 25.0 : 5.0);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
    // Connections run in the order they are made, so listeners to checkedChanged are called before
    // updateText, and text() still returns the old wording there.
    connect(m_indicator, &QAbstractButton::toggled, m_indicator, &SwitchIndicator::checkedChanged);
    connect(m_indicator, &SwitchIndicator::checkedChanged, this, &SwitchButton::checkedChanged);
    connect(m_indicator, &QAbstractButton::toggled, this, &SwitchButton::updateText);
    setIndicatorPosition(position);
}

bool SwitchButton::isChecked() const
{
    return m_indicator->isChecked();
}

QString SwitchButton::text() const
{
    return m_label->text();
}

int SwitchButton::spacing() const
{
    return m_layout->spacing();
}

void SwitchButton::setChecked(bool checked)
{
    m_indicator->setChecked(checked);
}

void SwitchButton::toggle()
{
    setChecked(!isChecked());
}

void SwitchButton::toggleChecked()
{
    setChecked(!isChecked());
}

void SwitchButton::updateText()
{
    m_label->setText(isChecked() ? m_onText : m_offText);
    adjustSize();
}

// Lasts only until the next updateText, which a toggle, setOnText or setOffText triggers.
void SwitchButton::setText(const QString &text)
{
    m_label->setText(text);
    adjustSize();
}

void SwitchButton::setOnText(const QString &text)
{
    m_onText = text;
    updateText();
}

void SwitchButton::setOffText(const QString &text)
{
    m_offText = text;
    updateText();
}

void SwitchButton::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
    update();
}

void SwitchButton::setTextColor(QColor light, QColor dark)
{
    m_lightTextColor = light;
    m_darkTextColor = dark;
    const QString rule = QStringLiteral("QLabel{color:%1;}");
    // HexArgb puts alpha first and so keeps translucency: red with alpha 128 becomes #80ff0000.
    setCustomStyleSheet(m_label, rule.arg(light.name(QColor::HexArgb)), rule.arg(dark.name(QColor::HexArgb)));
}

void SwitchButton::setLightTextColor(QColor color)
{
    setTextColor(color, m_darkTextColor);
}

void SwitchButton::setDarkTextColor(QColor color)
{
    setTextColor(m_lightTextColor, color);
}

void SwitchButton::setCheckedIndicatorColor(QColor light, QColor dark)
{
    m_indicator->setCheckedColor(light, dark);
}

void SwitchButton::setIndicatorPosition(IndicatorPosition pos)
{
    m_position = pos;
    // Deleting an item taken from the layout frees the layout's wrapper, not the widget, so the
    // label and indicator remain children of the row and can be added again in the new order.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    if (pos == IndicatorPosition::Right) {
        m_layout->addWidget(m_label, 0, Qt::AlignRight);
        m_layout->addWidget(m_indicator, 0, Qt::AlignRight);
        m_layout->setAlignment(Qt::AlignRight);
    } else {
        m_layout->addWidget(m_indicator, 0, Qt::AlignLeft);
        m_layout->addWidget(m_label, 0, Qt::AlignLeft);
        m_layout->setAlignment(Qt::AlignLeft);
    }
    update();
}

void SwitchButton::setIndicatorPos(IndicatorPosition pos)
{
    setIndicatorPosition(pos);
}

bool SwitchButton::eventFilter(QObject *watched, QEvent *event)
{
    // A filter runs ahead of QWidget::event, where Qt drops mouse input for disabled widgets, so
    // the enabled state has to be tested here.
    if (watched == this && isEnabled()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends a double-click event in place of the second press, so without this case the
        // second of two quick clicks would not toggle.
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                m_indicator->setDown(true);
            break;
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            const bool inside = rect().contains(mouse->position().toPoint());
            // Read before setDown(false) clears it. The switch toggles only if the press began
            // here and the release falls inside the row, so dragging off cancels the click.
            const bool wasDown = m_indicator->isDown();
            m_indicator->setDown(false);
            if (wasDown && inside)
                m_indicator->toggle();
            break;
        }
        case QEvent::Enter:
            m_indicator->setHover(true);
            break;
        // Moving from the row onto one of its children sends the row no Leave, so the hover look
        // holds across the whole control.
        case QEvent::Leave:
            m_indicator->setHover(false);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace SableQt
