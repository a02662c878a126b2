/*
 * Draws and drives two sliders, one fully painted here and one that keeps Qt's look. In Slider, a
 * press or drag turns the pointer position into a value, setValue emits valueChanged, and that
 * signal moves the child handle, so changes made by keys or code move it too. SliderHandle knows
 * nothing of values: it animates its dot and reports presses, which Slider turns into its drag
 * flag and Qt's slider signals. ClickableSlider lets QSlider handle a press first and then
 * overrides the resulting value.
 */
#include "kit/components/basic/slider.h"

#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"
#include "kit/components/scroll/fieldwheel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <cmath>

namespace SableQt {

// ---------------------------------------------------------------- SliderHandle

SliderHandle::SliderHandle(QSlider *parent)
    : QWidget(parent),
      m_radiusAnimation(new QPropertyAnimation(this, "radius", this))
{
    // paintEvent centres the dot on (11, 11), half of this size, so the two have to change
    // together. Slider reads the width for its own geometry.
    setFixedSize(22, 22);
    // The animation reaches setRadius through the property name "radius", which has to match the
    // Q_PROPERTY in the header.
    m_radiusAnimation->setDuration(100);
}

void SliderHandle::setRadius(double radius)
{
    m_radius = radius;
    update();
}

void SliderHandle::setLightHandleColor(QColor color)
{
    m_lightColor = color;
    update();
}

void SliderHandle::setDarkHandleColor(QColor color)
{
    m_darkColor = color;
    update();
}

// Starts from the radius as it is now, not from a fixed size, so an interrupted change does not
// jump: leaving while the dot is at 5.8 shrinks it from 5.8 to 5.0.
void SliderHandle::animateTo(double radius)
{
    m_radiusAnimation->stop();
    m_radiusAnimation->setStartValue(m_radius);
    m_radiusAnimation->setEndValue(radius);
    m_radiusAnimation->start();
}

void SliderHandle::enterEvent(QEnterEvent *)
{
    animateTo(6.5);
}

void SliderHandle::leaveEvent(QEvent *)
{
    animateTo(5.0);
}

void SliderHandle::mousePressEvent(QMouseEvent *event)
{
    animateTo(4.0);
    Q_EMIT pressed();
    // Acceptance keeps the press from travelling on to Slider::mousePressEvent, which would move
    // the value and emit clicked.
    event->accept();
}

void SliderHandle::mouseReleaseEvent(QMouseEvent *event)
{
    animateTo(6.5);
    Q_EMIT released();
    event->accept();
}

void SliderHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme();
    painter.setPen(QColor(0, 0, 0, dark ? 90 : 25));
    painter.setBrush(dark ? QColor(69, 69, 69) : QColor(Qt::white));
    painter.drawEllipse(QRectF(rect().adjusted(1, 1, -1, -1)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(pickThemeColor(m_lightColor, m_darkColor));
    painter.drawEllipse(QPointF(11, 11), m_radius, m_radius);
}

// ---------------------------------------------------------------- Slider

Slider::Slider(QWidget *parent)
    : QSlider(parent),
      m_handle(new SliderHandle(this))
{
    // QSlider's parent-only constructor makes a vertical slider, so setUp takes the minimum-width
    // branch here.
    setUp();
    guardFieldWheel(this);
}

Slider::Slider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent),
      m_handle(new SliderHandle(this))
{
    setUp();
    guardFieldWheel(this);
}

void Slider::setUp()
{
    setProperty("sqw", QStringLiteral("Slider"));
    if (orientation() == Qt::Horizontal)
        setMinimumHeight(22);
    else
        setMinimumWidth(22);
    // A press on the handle does not reach the slider's own press handler, so this connection is
    // what lets mouseMoveEvent follow the drag.
    connect(m_handle, &SliderHandle::pressed, this, [this] {
        m_isPressed = true;
        Q_EMIT sliderPressed();
    });
    connect(m_handle, &SliderHandle::released, this, [this] {
        m_isPressed = false;
        Q_EMIT sliderReleased();
    });
    connect(this, &QSlider::valueChanged, this, &Slider::placeHandle);
}

void Slider::setLightGrooveColor(QColor color)
{
    m_lightGrooveColor = color;
    // The dot takes the groove's colour, so handle and filled part match.
    m_handle->setLightHandleColor(color);
    update();
}

void Slider::setDarkGrooveColor(QColor color)
{
    m_darkGrooveColor = color;
    m_handle->setDarkHandleColor(color);
    update();
}

int Slider::length() const
{
    return orientation() == Qt::Horizontal ? width() : height();
}

int Slider::grooveLength() const
{
    return length() - m_handle->width();
}

// The handle travels the length less its own width. With a range of 0 to 100, a length of 222 and
// a value of 50 it moves to 100, which puts its centre at 111, the middle. The lower bound of 1 on
// the span avoids a division by zero for an empty range, where the handle stays at 0.
void Slider::placeHandle()
{
    const int hw = m_handle->width();
    const double span = std::max(maximum() - minimum(), 1);
    const int t = int((value() - minimum()) / span * (length() - hw));
    if (orientation() == Qt::Horizontal)
        m_handle->move(t, 0);
    else
        m_handle->move(0, t);
}

// Inverse of placeHandle, measured to the handle's centre: at length 222 and range 0 to 100,
// position 111 gives (111 - 11) / 200 = 0.5, so 50. Near the ends the ratio leaves 0..1, as
// position 0 gives -5, and the callers rely on setValue to clamp it.
int Slider::valueAt(const QPoint &pos) const
{
    const int p = orientation() == Qt::Horizontal ? pos.x() : pos.y();
    const double hw = m_handle->width();
    const double ratio = (p - hw / 2) / std::max(length() - hw, 1.0);
    // std::trunc: the value is cut toward zero, not rounded.
    return int(std::trunc(minimum() + (maximum() - minimum()) * ratio));
}

void Slider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    m_pressedPos = event->position().toPoint();
    // Set before clicked is emitted, so listeners find the new value and the handle already in
    // place.
    setValue(valueAt(m_pressedPos));
    m_isPressed = true;
    Q_EMIT clicked(value());
    event->accept();
}

// While the handle is held it receives the moves but does not handle them, so Qt passes them up to
// here with the position mapped to the slider.
void Slider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_isPressed) {
        m_pressedPos = event->position().toPoint();
        setValue(valueAt(m_pressedPos));
        Q_EMIT sliderMoved(value());
    }
    event->accept();
}

void Slider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    m_isPressed = false;
    event->accept();
}

void Slider::resizeEvent(QResizeEvent *event)
{
    QSlider::resizeEvent(event);
    // Resizing changes the handle's travel without emitting valueChanged.
    placeHandle();
}

QSize Slider::sizeHint() const
{
    QSize hint = QSlider::sizeHint();
    if (orientation() == Qt::Horizontal)
        hint.setHeight(std::min(hint.height(), m_handle->height()));
    else
        hint.setWidth(std::min(hint.width(), m_handle->width()));
    return hint;
}

void Slider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double r = m_handle->width() / 2.0;
    const bool horizontal = orientation() == Qt::Horizontal;
    painter.setBrush(themed(QColor(0, 0, 0, 100), QColor(255, 255, 255, 115)));
    if (horizontal)
        painter.drawRoundedRect(QRectF(r, r - 2, width() - 2 * r, 4), 2, 2);
    else
        painter.drawRoundedRect(QRectF(r - 2, r, 4, height() - 2 * r), 2, 2);
    // An empty range shows the bare groove; going on would divide by zero.
    if (minimum() == maximum())
        return;
    painter.setBrush(pickThemeColor(m_lightGrooveColor, m_darkGrooveColor));
    const double f = double(value() - minimum()) / (maximum() - minimum());
    if (horizontal)
        painter.drawRoundedRect(QRectF(r, r - 2, f * (width() - 2 * r), 4), 2, 2);
    else
        painter.drawRoundedRect(QRectF(r - 2, r, 4, f * (height() - 2 * r)), 2, 2);
}

// ---------------------------------------------------------------- ClickableSlider

ClickableSlider::ClickableSlider(QWidget *parent)
    : QSlider(parent)
{
    guardFieldWheel(this);
}

ClickableSlider::ClickableSlider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
    guardFieldWheel(this);
}

void ClickableSlider::mousePressEvent(QMouseEvent *event)
{
    QSlider::mousePressEvent(event);
    const QPointF pos = event->position();
    // Uses the whole widget, not the handle's travel, and measures height from the bottom: at
    // height 200, y = 50 gives 0.75, which in a range of 0 to 10 is 7.5 and rounds to 8.
    double ratio = orientation() == Qt::Horizontal ? pos.x() / std::max(width(), 1)
                                                   : (height() - pos.y()) / std::max(height(), 1);
    ratio = qBound(0.0, ratio, 1.0);
    // std::round rounds halves away from zero.
    const int v = minimum() + int(std::round((maximum() - minimum()) * ratio));
    setValue(qBound(minimum(), v, maximum()));
    Q_EMIT clicked(value());
}

} // namespace SableQt
