#include "kit/components/scroll/scrollbar.h"

#include "kit/common/stylesheet.h"
#include "kit/components/kitpaint.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace SableQt {

namespace {

QPropertyAnimation *opacityAnimation(QObject *target)
{
    auto *ani = new QPropertyAnimation(target, "opacity", target);
    ani->setDuration(150);
    return ani;
}

void fade(QPropertyAnimation *ani, double from, double to)
{
    ani->stop();
    ani->setStartValue(from);
    ani->setEndValue(to);
    ani->start();
}

} // namespace

QString scrollBarRgba(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alpha() / 255.0, 'f', 3));
}

double effectivePaintOpacity(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property("paintOpacity");
        if (value.isValid())
            return qBound(0.0, value.toDouble(), 1.0);
    }
    return 1.0;
}

// ---------------------------------------------------------------- ArrowButton

ArrowButton::ArrowButton(SableIcon direction, QWidget *parent)
    : QToolButton(parent),
      m_direction(direction)
{
    setFixedSize(10, 10);
    setAutoRaise(true);
    setCursor(Qt::ArrowCursor);
    setProperty("sqw", QStringLiteral("ArrowButton"));
}

void ArrowButton::setOpacity(double opacity)
{
    opacity = qBound(0.0, opacity, 1.0);
    if (qFuzzyCompare(opacity + 1, m_opacity + 1))
        return;
    m_opacity = opacity;
    update();
}

void ArrowButton::setLightColor(QColor color)
{
    if (color == m_lightColor)
        return;
    m_lightColor = color;
    update();
}

void ArrowButton::setDarkColor(QColor color)
{
    if (color == m_darkColor)
        return;
    m_darkColor = color;
    update();
}

void ArrowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = themed(m_lightColor, m_darkColor);
    painter.setOpacity(m_opacity * effectivePaintOpacity(parentWidget()) * color.alphaF());
    color.setAlpha(255);
    painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double s = isDown() ? 7 : 8;
    const QRectF square((width() - s) / 2, (width() - s) / 2, s, s);
    const QPointF c = square.center();
    const double r = s / 2.8;
    const double h = r / 2;
    switch (m_direction) {
    case SableIcon::Up:
        painter.drawLine(QPointF(c.x() - r, c.y() + h), QPointF(c.x(), c.y() - r));
        painter.drawLine(QPointF(c.x() + r, c.y() + h), QPointF(c.x(), c.y() - r));
        break;
    case SableIcon::ChevronDown:
        painter.drawLine(QPointF(c.x() - r, c.y() - h), QPointF(c.x(), c.y() + r));
        painter.drawLine(QPointF(c.x() + r, c.y() - h), QPointF(c.x(), c.y() + r));
        break;
    case SableIcon::LeftArrow:
        painter.drawLine(QPointF(c.x() + h, c.y() - r), QPointF(c.x() - r, c.y()));
        painter.drawLine(QPointF(c.x() + h, c.y() + r), QPointF(c.x() - r, c.y()));
        break;
    default:
        painter.drawLine(QPointF(c.x() - h, c.y() - r), QPointF(c.x() + r, c.y()));
        painter.drawLine(QPointF(c.x() - h, c.y() + r), QPointF(c.x() + r, c.y()));
        break;
    }
}

// ---------------------------------------------------------------- ScrollBarGroove

ScrollBarGroove::ScrollBarGroove(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent),
      m_orientation(orientation)
{
    setProperty("sqw", QStringLiteral("ScrollBarGroove"));
    if (orientation == Qt::Vertical) {
        setFixedWidth(12);
        m_upButton = new ArrowButton(SableIcon::Up, this);
        m_downButton = new ArrowButton(SableIcon::ChevronDown, this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 3, 0, 3);
        layout->setSpacing(0);
        layout->addWidget(m_upButton, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        layout->addWidget(m_downButton, 0, Qt::AlignHCenter);
    } else {
        setFixedHeight(12);
        m_upButton = new ArrowButton(SableIcon::LeftArrow, this);
        m_downButton = new ArrowButton(SableIcon::RightArrow, this);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(3, 0, 3, 0);
        layout->setSpacing(0);
        layout->addWidget(m_upButton, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        layout->addWidget(m_downButton, 0, Qt::AlignVCenter);
    }
    m_opacityAni = opacityAnimation(this);
    m_upButton->setOpacity(0);
    m_downButton->setOpacity(0);
}

void ScrollBarGroove::setOpacity(double opacity)
{
    opacity = qBound(0.0, opacity, 1.0);
    if (qFuzzyCompare(opacity + 1, m_opacity + 1))
        return;
    m_opacity = opacity;
    m_upButton->setOpacity(opacity);
    m_downButton->setOpacity(opacity);
    Q_EMIT opacityChanged(opacity);
    update();
}

void ScrollBarGroove::setLightBackgroundColor(QColor color)
{
    if (color == m_lightColor)
        return;
    m_lightColor = color;
    update();
}

void ScrollBarGroove::setDarkBackgroundColor(QColor color)
{
    if (color == m_darkColor)
        return;
    m_darkColor = color;
    update();
}

void ScrollBarGroove::fadeIn()
{
    fade(m_opacityAni, m_opacity, 1.0);
}

void ScrollBarGroove::fadeOut()
{
    fade(m_opacityAni, m_opacity, 0.0);
}

void ScrollBarGroove::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity * effectivePaintOpacity(parentWidget()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(themed(m_lightColor, m_darkColor));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

// ---------------------------------------------------------------- ScrollBarHandle

ScrollBarHandle::ScrollBarHandle(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent),
      m_orientation(orientation),
      m_opacityAni(opacityAnimation(this))
{
    setProperty("sqw", QStringLiteral("ScrollBarHandle"));
    if (orientation == Qt::Vertical)
        setFixedWidth(3);
    else
        setFixedHeight(3);
}

void ScrollBarHandle::setOpacity(double opacity)
{
    opacity = qBound(0.0, opacity, 1.0);
    if (qFuzzyCompare(opacity + 1, m_opacity + 1))
        return;
    m_opacity = opacity;
    update();
}

void ScrollBarHandle::setLightColor(QColor color)
{
    if (color == m_lightColor)
        return;
    m_lightColor = color;
    update();
}

void ScrollBarHandle::setDarkColor(QColor color)
{
    if (color == m_darkColor)
        return;
    m_darkColor = color;
    update();
}

void ScrollBarHandle::fadeIn()
{
    fade(m_opacityAni, m_opacity, 1.0);
}

void ScrollBarHandle::fadeOut()
{
    fade(m_opacityAni, m_opacity, 0.0);
}

void ScrollBarHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity * effectivePaintOpacity(parentWidget()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(themed(m_lightColor, m_darkColor));
    const double r = (m_orientation == Qt::Vertical ? width() : height()) / 2.0;
    painter.drawRoundedRect(QRectF(rect()), r, r);
}

// ---------------------------------------------------------------- ScrollBar

ScrollBar::ScrollBar(QWidget *parent)
    : ScrollBar(Qt::Vertical, parent)
{
}

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent),
      m_orientation(orientation)
{
    setUp();
}

void ScrollBar::setUp()
{
    setProperty("expanded", false);
    setProperty("handleDisplayMode", QStringLiteral("Always"));
    setProperty("lightArrowColor", scrollBarRgba(m_lightArrowColor));
    setProperty("darkArrowColor", scrollBarRgba(m_darkArrowColor));
    applyStyleClass(this, QStringLiteral("ScrollBar"));
    m_groove = new ScrollBarGroove(m_orientation, this);
    m_groove->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_groove->setLightBackgroundColor(m_lightGrooveColor);
    m_groove->setDarkBackgroundColor(m_darkGrooveColor);
    for (ArrowButton *arrow : {m_groove->upButton(), m_groove->downButton()}) {
        arrow->setLightColor(m_lightArrowColor);
        arrow->setDarkColor(m_darkArrowColor);
    }
    m_handle = new ScrollBarHandle(m_orientation, this);
    m_handle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_handle->setLightColor(m_lightHandleColor);
    m_handle->setDarkColor(m_darkHandleColor);
    connect(m_groove, &ScrollBarGroove::opacityChanged, this, &ScrollBar::placeHandle);
    m_opacityAni = new QPropertyAnimation(this, "paintOpacity", this);
    m_opacityAni->setDuration(150);
    rebuildSheet();
    applyVisibility();
    placeHandle();
}

int ScrollBar::clamp(int value) const
{
    return qBound(m_minimum, value, m_maximum);
}

void ScrollBar::setValue(int value)
{
    value = clamp(value);
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged(value);
    placeHandle();
    update();
}

void ScrollBar::setMinimum(int minimum)
{
    setRange(minimum, std::max(minimum, m_maximum));
}

void ScrollBar::setMaximum(int maximum)
{
    setRange(std::min(m_minimum, maximum), maximum);
}

void ScrollBar::setRange(int minimum, int maximum)
{
    if (maximum < minimum || (minimum == m_minimum && maximum == m_maximum))
        return;
    m_minimum = minimum;
    m_maximum = maximum;
    const int clamped = clamp(m_value);
    const bool changed = clamped != m_value;
    m_value = clamped;
    Q_EMIT rangeChanged(minimum, maximum);
    // A value moved by the new range is a change like any other: the bound native bar and
    // any listener must hear of it.
    if (changed)
        Q_EMIT valueChanged(m_value);
    applyVisibility();
    placeHandle();
    update();
}

void ScrollBar::setPageStep(int step)
{
    m_pageStep = std::max(step, 1);
    placeHandle();
    update();
}

void ScrollBar::setSingleStep(int step)
{
    m_singleStep = std::max(step, 1);
}

void ScrollBar::setSliderDown(bool down)
{
    if (down == m_isPressed)
        return;
    m_isPressed = down;
    if (down)
        Q_EMIT sliderPressed();
    else
        Q_EMIT sliderReleased();
}

void ScrollBar::setHandleDisplayMode(ScrollBarHandleDisplayMode mode)
{
    if (mode == m_handleDisplayMode)
        return;
    m_handleDisplayMode = mode;
    setProperty("handleDisplayMode",
                mode == ScrollBarHandleDisplayMode::OnHover ? QStringLiteral("OnHover") : QStringLiteral("Always"));
    collapse();
    animatePaintOpacity(mode == ScrollBarHandleDisplayMode::OnHover && !underMouse() ? 0.0 : 1.0);
}

void ScrollBar::setForceHidden(bool hidden)
{
    if (hidden == m_forceHidden)
        return;
    m_forceHidden = hidden;
    setProperty("forceHidden", hidden);
    applyVisibility();
    repolish(this);
}

void ScrollBar::setPaintOpacity(double opacity)
{
    opacity = qBound(0.0, opacity, 1.0);
    if (qFuzzyCompare(opacity + 1, m_paintOpacity + 1))
        return;
    m_paintOpacity = opacity;
    m_groove->update();
    m_handle->update();
    update();
}

void ScrollBar::setHandleColor(QColor light, QColor dark)
{
    if (light == m_lightHandleColor && dark == m_darkHandleColor)
        return;
    m_lightHandleColor = light;
    m_darkHandleColor = dark;
    m_handle->setLightColor(light);
    m_handle->setDarkColor(dark);
    rebuildSheet();
}

void ScrollBar::setArrowColor(QColor light, QColor dark)
{
    if (light == m_lightArrowColor && dark == m_darkArrowColor)
        return;
    m_lightArrowColor = light;
    m_darkArrowColor = dark;
    for (ArrowButton *arrow : {m_groove->upButton(), m_groove->downButton()}) {
        arrow->setLightColor(light);
        arrow->setDarkColor(dark);
    }
    setProperty("lightArrowColor", scrollBarRgba(light));
    setProperty("darkArrowColor", scrollBarRgba(dark));
}

void ScrollBar::setGrooveColor(QColor light, QColor dark)
{
    if (light == m_lightGrooveColor && dark == m_darkGrooveColor)
        return;
    m_lightGrooveColor = light;
    m_darkGrooveColor = dark;
    m_groove->setLightBackgroundColor(light);
    m_groove->setDarkBackgroundColor(dark);
    rebuildSheet();
}

void ScrollBar::rebuildSheet()
{
    const QString sheet = QStringLiteral(
        "QWidget[sqw=\"ScrollBar\"], QWidget[sqw=\"SmoothScrollBar\"] { background: transparent;}"
        "QWidget[sqw=\"ScrollBar\"][expanded=\"true\"],QWidget[sqw=\"SmoothScrollBar\"][expanded=\"true\"] "
        "{ background: %1; border-radius: 6px;}QWidget[sqw=\"ScrollBar\"] { color: %2;}");
    setCustomStyleSheet(this, sheet.arg(scrollBarRgba(m_lightGrooveColor), scrollBarRgba(m_lightHandleColor)),
                        sheet.arg(scrollBarRgba(m_darkGrooveColor), scrollBarRgba(m_darkHandleColor)));
}

void ScrollBar::applyVisibility()
{
    setVisible(!m_forceHidden && m_maximum > m_minimum);
}

int ScrollBar::handleLength() const
{
    const int L = m_orientation == Qt::Vertical ? height() : width();
    const int track = std::max(L - 2 * m_trackInset, 0);
    return std::max(30, std::max(m_pageStep, 1) * track / std::max(m_maximum - m_minimum + m_pageStep, 1));
}

int ScrollBar::slideLength() const
{
    const int L = m_orientation == Qt::Vertical ? height() : width();
    return std::max(0, std::max(L - 2 * m_trackInset, 0) - handleLength());
}

void ScrollBar::placeHandle()
{
    if (!m_groove || !m_handle)
        return;
    m_groove->setGeometry(rect());
    const int length = handleLength();
    const int offset = (m_value - m_minimum) * slideLength() / std::max(m_maximum - m_minimum, 1);
    const double e = m_groove->opacity();
    const int t = qBound(3, int(std::lround(3 + 3 * e)), 6);
    if (m_orientation == Qt::Vertical)
        m_handle->setGeometry(width() - t - 3, m_trackInset + offset, 3, length);
    else
        m_handle->setGeometry(m_trackInset + offset, height() - t - 3, length, 3);
    m_handle->raise();
}

void ScrollBar::setExpanded(bool expanded)
{
    if (property("expanded").toBool() == expanded)
        return;
    setProperty("expanded", expanded);
    if (expanded)
        m_groove->fadeIn();
    else
        m_groove->fadeOut();
    if (expanded || m_handleDisplayMode == ScrollBarHandleDisplayMode::Always)
        m_handle->fadeIn();
    else
        m_handle->fadeOut();
    repolish(this);
    placeHandle();
    update();
}

void ScrollBar::expand()
{
    setExpanded(true);
}

void ScrollBar::collapse()
{
    setExpanded(false);
}

void ScrollBar::animatePaintOpacity(double to)
{
    m_opacityAni->stop();
    m_opacityAni->setStartValue(m_paintOpacity);
    m_opacityAni->setEndValue(to);
    m_opacityAni->start();
}

int ScrollBar::along(const QPointF &pos) const
{
    return int(m_orientation == Qt::Vertical ? pos.y() : pos.x());
}

void ScrollBar::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    setSliderDown(true);
    m_pressPos = event->position().toPoint();
    const int p = along(event->position());
    const int L = m_orientation == Qt::Vertical ? height() : width();
    if (p < m_trackInset) {
        setValue(m_value - m_pageStep);
    } else if (p >= L - m_trackInset) {
        setValue(m_value + m_pageStep);
    } else {
        const QRect handleRect = m_handle->geometry();
        const int start = m_orientation == Qt::Vertical ? handleRect.top() : handleRect.left();
        const int length = handleLength();
        const int end = start + length;
        if (p < start || p >= end) {
            const int d = p >= end ? p - m_trackInset - length : p - m_trackInset;
            setValue(m_minimum + d * std::max(m_maximum - m_minimum, 1) / std::max(slideLength(), 1));
        }
    }
    // A drag goes on from here, whether the press hit the handle, the track or an end.
    m_dragStartValue = m_value;
    m_dragStartPos = p;
}

void ScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_isPressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int p = along(event->position());
    if (p == along(m_pressPos))
        return;
    m_pressPos = event->position().toPoint();
    // The value follows the total movement since the press, so no sub-pixel step is lost.
    const qint64 moved = qint64(p - m_dragStartPos) * std::max(m_maximum - m_minimum, 1) / std::max(slideLength(), 1);
    setValue(int(qBound(qint64(m_minimum), m_dragStartValue + moved, qint64(m_maximum))));
    Q_EMIT sliderMoved();
}

void ScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_isPressed)
        setSliderDown(false);
}

void ScrollBar::wheelEvent(QWheelEvent *event)
{
    if (m_bound && m_area && m_area->viewport()) {
        QCoreApplication::sendEvent(m_area->viewport(), event);
        return;
    }
    QWidget::wheelEvent(event);
}

void ScrollBar::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_isHovered = true;
    QTimer::singleShot(200, this, [this] {
        if (!m_isHovered)
            return;
        expand();
        animatePaintOpacity(1.0);
    });
}

void ScrollBar::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_isHovered = false;
    QTimer::singleShot(200, this, [this] {
        if (m_isHovered)
            return;
        collapse();
        animatePaintOpacity(m_handleDisplayMode == ScrollBarHandleDisplayMode::OnHover ? 0.0 : 1.0);
    });
}

void ScrollBar::paintEvent(QPaintEvent *)
{
    // Groove and handle paint themselves.
}

void ScrollBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeHandle();
}

void ScrollBar::bindToScrollArea(QAbstractScrollArea *area, Qt::Orientation orientation)
{
    if (m_bound || !area)
        return;
    m_bound = true;
    m_area = area;
    m_native = orientation == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    if (!m_area || !m_native)
        return;
    setParent(area);
    raise();
    connect(m_native, &QScrollBar::rangeChanged, this, [this](int minimum, int maximum) {
        setRange(minimum, maximum);
        scheduleSync();
    });
    connect(m_native, &QScrollBar::valueChanged, this, &ScrollBar::takeNativeValue);
    connect(this, &ScrollBar::valueChanged, m_native, &QScrollBar::setValue);
    syncFromNative();
    m_areaObject = area;
    m_viewportObject = area->viewport();
    area->installEventFilter(this);
    if (area->viewport())
        area->viewport()->installEventFilter(this);
    applyVisibility();
    fitToArea();
    scheduleSync();
}

void ScrollBar::syncFromNative()
{
    if (!m_native)
        return;
    setRange(m_native->minimum(), m_native->maximum());
    setPageStep(std::max(m_native->pageStep(), 1));
    setSingleStep(std::max(m_native->singleStep(), 1));
    setValue(m_native->value());
}

void ScrollBar::takeNativeValue(int value)
{
    setValue(value);
    if (m_bound && m_area)
        fitToArea();
}

void ScrollBar::fitToArea()
{
    if (!m_bound || !m_area)
        return;
    const int w = m_area->width();
    const int h = m_area->height();
    if (m_orientation == Qt::Vertical)
        setGeometry(w - 13, 1, 12, std::max(h - 2, 0));
    else
        setGeometry(1, h - 13, std::max(w - 2, 0), 12);
    applyVisibility();
    placeHandle();
}

void ScrollBar::scheduleSync()
{
    if (m_syncPending || !m_area || !m_native)
        return;
    m_syncPending = true;
    QTimer::singleShot(0, this, [this] {
        m_syncPending = false;
        syncFromNative();
    });
}

bool ScrollBar::eventFilter(QObject *watched, QEvent *event)
{
    // Identity is checked through plain QObject pointers: while the area is being destroyed its
    // events still pass here, and it must not be used as a scroll area any more.
    const QEvent::Type type = event->type();
    if (m_bound && (type == QEvent::Resize || type == QEvent::Show || type == QEvent::LayoutRequest) &&
        (watched == m_areaObject || watched == m_viewportObject)) {
        if (type == QEvent::Resize && watched == m_areaObject)
            fitToArea();
        scheduleSync();
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- SmoothScrollBar

SmoothScrollBar::SmoothScrollBar(QWidget *parent)
    : ScrollBar(Qt::Vertical, parent)
{
    setUpSmooth();
}

SmoothScrollBar::SmoothScrollBar(Qt::Orientation orientation, QWidget *parent)
    : ScrollBar(orientation, parent)
{
    setUpSmooth();
}

void SmoothScrollBar::setUpSmooth()
{
    applyStyleClass(this, QStringLiteral("SmoothScrollBar"));
    m_ani = new QPropertyAnimation(this, "val", this);
    m_ani->setEasingCurve(m_easing);
    m_ani->setDuration(m_duration);
    m_target = value();
}

void SmoothScrollBar::setScrollAnimation(int durationMs, QEasingCurve::Type easing)
{
    m_duration = std::max(durationMs, 0);
    m_easing = easing;
    m_ani->setDuration(m_duration);
    m_ani->setEasingCurve(easing);
}

void SmoothScrollBar::setAnimatedValue(int v)
{
    v = clamp(v);
    if (v == value())
        return;
    setValue(v);
    m_target = v;
}

void SmoothScrollBar::setValueWithAnimation(int v, bool useAnimation)
{
    v = clamp(v);
    if (v == value()) {
        m_target = v;
        return;
    }
    if (useAnimation && m_ani && m_duration > 0) {
        m_ani->stop();
        const int d = std::abs(v - value());
        m_ani->setDuration(d >= 50 ? m_duration : std::max(1, d * m_duration / 70));
        m_ani->setStartValue(value());
        m_ani->setEndValue(v);
        m_ani->start();
        return;
    }
    setValue(v);
    m_target = v;
}

void SmoothScrollBar::scrollValue(int delta, bool useAnimation)
{
    m_target = clamp(m_target + delta);
    setValueWithAnimation(m_target, useAnimation);
}

void SmoothScrollBar::scrollTo(int v, bool useAnimation)
{
    m_target = clamp(v);
    setValueWithAnimation(m_target, useAnimation);
}

void SmoothScrollBar::resetValue(int v)
{
    m_target = clamp(v);
    m_ani->stop();
    setValue(m_target);
}

void SmoothScrollBar::mousePressEvent(QMouseEvent *event)
{
    m_ani->stop();
    m_target = value();
    ScrollBar::mousePressEvent(event);
}

void SmoothScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    m_ani->stop();
    m_target = value();
    ScrollBar::mouseMoveEvent(event);
}

} // namespace SableQt
