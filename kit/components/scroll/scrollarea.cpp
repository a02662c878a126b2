/*
 * Wheel events on an area's viewport are caught by SmoothScrollDelegate and turned into gradual
 * scrolling. Its filter takes one of two routes: it animates an overlay bar directly, or hands the
 * notch to the engine of that axis, which queues it and lets a timer feed small wheel events to
 * the native bar. What the filter lets through goes on to the area, where
 * SingleDirectionScrollArea may turn it sideways. ScrollArea keeps guarded pointers to its
 * delegate and the overlay bars, and replaceDelegate swaps them together.
 */
#include "kit/components/scroll/scrollarea.h"

#include "kit/common/stylesheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace SableQt {

// ---------------------------------------------------------------- SmoothScrollEngine

SmoothScrollEngine::SmoothScrollEngine(QAbstractScrollArea *area, Qt::Orientation orientation, QObject *parent)
    : QObject(parent),
      m_area(area),
      m_orientation(orientation),
      m_timer(new QTimer(this))
{
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
}

bool SmoothScrollEngine::isRunning() const
{
    return m_timer->isActive();
}

// The vertical delta wins; the horizontal one counts when the vertical is zero. Deltas that are
// not whole multiples of 120, such as a touchpad's fine steps, skip the queue and reach the native
// bar unchanged.
void SmoothScrollEngine::handleWheel(QWheelEvent *event)
{
    const int d = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (d == 0)
        return;
    QScrollBar *native = m_orientation == Qt::Vertical ? m_area->verticalScrollBar() : m_area->horizontalScrollBar();
    if (m_mode == SmoothMode::NoSmooth || std::abs(d) % 120 != 0) {
        if (native)
            QApplication::sendEvent(native, event);
        return;
    }
    m_lastPos = event->position().toPoint();
    m_lastGlobalPos = event->globalPosition().toPoint();
    // 60 * 400 / 1000 gives 24 steps, and a notch of 120 is queued as 180. A notch that comes
    // during a run overlaps those under way instead of replacing them.
    m_stepCount = int(std::lround(m_tickRate * m_spreadMs / 1000.0));
    m_pending.push_back({d * m_gain, m_stepCount});
    // Starting an active timer would restart its interval, so quick notches could hold back the
    // next tick.
    if (!m_timer->isActive())
        m_timer->start();
}

int SmoothScrollEngine::tick()
{
    if (m_pending.empty()) {
        m_timer->stop();
        return 0;
    }
    double sum = 0;
    const double T = m_stepCount;
    const double h = T / 2;
    for (Step &step : m_pending) {
        // T - remaining is the number of ticks already played, so x is the distance from the
        // middle of the run: with T = 24 it goes from 12 down to 0 and back up to 11.
        const double x = std::abs(T - step.remaining - h);
        double share = 0;
        switch (m_mode) {
        case SmoothMode::Constant:
            share = step.delta / T;
            break;
        case SmoothMode::Linear:
            // For a delta of 180 the share is 0 at the first tick, 7.5 at the seventh (x = 6) and
            // 15 at the thirteenth (x = 0); the 24 shares add up to 180.
            share = 2 * step.delta / T * (h - x) / h;
            break;
        case SmoothMode::Quadratic:
            // A parabola: 0 at x = h and, for a delta of 180, 11.25 in the middle.
            share = 0.75 / h * (1 - x * x / (h * h)) * step.delta;
            break;
        case SmoothMode::Cosine:
            share = (std::cos(x * M_PI / h) + 1) / (2 * h) * step.delta;
            break;
        // Reached when the mode changes while notches are queued: they run out without moving
        // anything.
        case SmoothMode::NoSmooth:
            break;
        }
        sum += share;
        --step.remaining;
    }
    // Every notch gets the same number of steps, so the oldest ends first and looking at the front
    // is enough.
    while (!m_pending.empty() && m_pending.front().remaining <= 0)
        m_pending.pop_front();
    QScrollBar *native = m_orientation == Qt::Vertical ? m_area->verticalScrollBar() : m_area->horizontalScrollBar();
    if (!native) {
        m_timer->stop();
        return 0;
    }
    // The sum is rounded, not each share: two shares of 1.25 give 3, where rounding them singly
    // would give 2.
    const int n = int(std::lround(sum));
    const QPoint angle = m_orientation == Qt::Vertical ? QPoint(0, n) : QPoint(n, 0);
    QWheelEvent wheel(QPointF(m_lastPos), QPointF(m_lastGlobalPos), QPoint(0, 0), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                      QPointingDevice::primaryPointingDevice());
    // Sent to the bar, not the viewport, where the delegate's filter would catch it again.
    QApplication::sendEvent(native, &wheel);
    if (m_pending.empty())
        m_timer->stop();
    return n;
}

// ---------------------------------------------------------------- SmoothScrollDelegate

SmoothScrollDelegate::SmoothScrollDelegate(QAbstractScrollArea *area, bool useAnimation)
    : QObject(area),
      m_area(area),
      m_useAnimation(useAnimation)
{
    m_vScrollBar = new SmoothScrollBar(Qt::Vertical, area);
    m_hScrollBar = new SmoothScrollBar(Qt::Horizontal, area);
    m_vScrollBar->bindToScrollArea(area, Qt::Vertical);
    m_hScrollBar->bindToScrollArea(area, Qt::Horizontal);
    m_vEngine = new SmoothScrollEngine(area, Qt::Vertical, this);
    m_hEngine = new SmoothScrollEngine(area, Qt::Horizontal, this);
    m_vEngine->setSmoothMode(m_smoothMode);
    m_hEngine->setSmoothMode(m_smoothMode);
    // These setters are not virtual: through this pointer they reach Qt's own versions even when
    // the area is a ScrollArea, whose versions also act on the overlay bars.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // In per-item mode a bar's value counts items, so a wheel delta could not be used as a
    // distance in pixels.
    if (auto *view = qobject_cast<QAbstractItemView *>(area)) {
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        if (qobject_cast<QListView *>(area)) {
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            area->horizontalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar:horizontal{height:0px;}"));
        }
    }
    area->viewport()->installEventFilter(this);
}

SmoothScrollDelegate::~SmoothScrollDelegate()
{
    // The bars were handed the area as parent, so a replaced delegate has to remove them itself.
    // If the area has already destroyed them, the guarded pointers are null and the deletes do
    // nothing.
    delete m_vScrollBar.data();
    delete m_hScrollBar.data();
}

SmoothScrollEngine *SmoothScrollDelegate::engine(Qt::Orientation orientation) const
{
    return orientation == Qt::Vertical ? m_vEngine : m_hEngine;
}

void SmoothScrollDelegate::setSmoothMode(SmoothMode mode)
{
    if (mode == m_smoothMode)
        return;
    m_smoothMode = mode;
    m_vEngine->setSmoothMode(mode);
    m_hEngine->setSmoothMode(mode);
}

bool SmoothScrollDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || watched != m_area->viewport())
        return QObject::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    if (wheel->modifiers() & Qt::ControlModifier)
        return false;
    if (!m_vScrollBar || !m_hScrollBar)
        return false;
    const QPoint delta = wheel->angleDelta();
    // A bar with an empty range is at both limits at once, so its wheel is passed on in either
    // direction. A zero delta is at no limit.
    const auto atLimit = [](int d, const ScrollBar *bar) {
        return (d < 0 && bar->value() == bar->maximum()) || (d > 0 && bar->value() == bar->minimum());
    };
    // At a limit the wheel goes on to the parents, so an enclosing scroll area can scroll.
    if (atLimit(delta.y(), m_vScrollBar) || atLimit(delta.x(), m_hScrollBar))
        return false;
    // A positive delta means scrolling up while bar values grow downwards, hence the minus sign:
    // -120 moves the value by +120.
    if (delta.y() != 0) {
        if (m_useAnimation)
            m_vScrollBar->scrollValue(-delta.y(), true);
        else
            m_vEngine->handleWheel(wheel);
    } else if (delta.x() != 0) {
        if (m_useAnimation)
            m_hScrollBar->scrollValue(-delta.x(), true);
        else
            m_hEngine->handleWheel(wheel);
    }
    // Returning true keeps the event from the viewport, which would otherwise scroll a second
    // time.
    event->accept();
    return true;
}

// ---------------------------------------------------------------- ScrollArea

void applyTransparentBackground(QWidget *widget, bool transparent)
{
    if (!widget)
        return;
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setAutoFillBackground(!transparent);
    widget->setProperty("transparent", transparent);
    // Style sheet rules that select on a property are not evaluated again when it changes, so the
    // widget is polished anew.
    repolish(widget);
}

ScrollArea::ScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    replaceDelegate(new SmoothScrollDelegate(this, false));
    applyStyleClass(this, QStringLiteral("ScrollArea"));
}

ScrollArea::~ScrollArea() = default;

// Deleting the old delegate takes its overlay bars with it, so both bar pointers are renewed here.
// The new delegate must not be null.
void ScrollArea::replaceDelegate(SmoothScrollDelegate *delegate)
{
    delete m_delegate.data();
    m_delegate = delegate;
    m_vScrollBar = delegate->vScrollBar();
    m_hScrollBar = delegate->hScrollBar();
}

// Hides the non-virtual base method: content set later also gets the background chosen earlier,
// but not if set through a QScrollArea pointer.
void ScrollArea::setWidget(QWidget *widget)
{
    QScrollArea::setWidget(widget);
    if (m_transparentBackgroundSet)
        applyTransparentBackground(widget, m_transparentBackground);
}

void ScrollArea::enableTransparentBackground(bool enabled)
{
    m_transparentBackgroundSet = true;
    m_transparentBackground = enabled;
    applyTransparentBackground(this, enabled);
    applyTransparentBackground(viewport(), enabled);
    applyTransparentBackground(widget(), enabled);
}

void ScrollArea::setViewportMargins(int left, int top, int right, int bottom)
{
    // The base method is protected; this overload and the next make it public.
    QAbstractScrollArea::setViewportMargins(left, top, right, bottom);
}

void ScrollArea::setViewportMargins(const QMargins &margins)
{
    QAbstractScrollArea::setViewportMargins(margins);
}

// The native bar stays off whatever the policy. ScrollBarAlwaysOff hides the overlay bar; the
// other two policies both lift that.
void ScrollArea::setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    QAbstractScrollArea::setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (m_vScrollBar)
        m_vScrollBar->setForceHidden(policy == Qt::ScrollBarAlwaysOff);
}

void ScrollArea::setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    QAbstractScrollArea::setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (m_hScrollBar)
        m_hScrollBar->setForceHidden(policy == Qt::ScrollBarAlwaysOff);
}

// ---------------------------------------------------------------- SingleDirectionScrollArea

SingleDirectionScrollArea::SingleDirectionScrollArea(QWidget *parent)
    : SingleDirectionScrollArea(Qt::Vertical, parent)
{
}

SingleDirectionScrollArea::SingleDirectionScrollArea(Qt::Orientation orientation, QWidget *parent)
    : ScrollArea(parent),
      m_orientation(orientation)
{
    applyStyleClass(this, QStringLiteral("SingleDirectionScrollArea"));
    // The base constructor has already made the bars. setOrientation would return early here, as
    // the value is already set.
    applyOrientation();
}

void SingleDirectionScrollArea::applyOrientation()
{
    const bool vertical = m_orientation == Qt::Vertical;
    if (vScrollBar())
        vScrollBar()->setForceHidden(!vertical);
    if (hScrollBar())
        hScrollBar()->setForceHidden(vertical);
}

void SingleDirectionScrollArea::setOrientation(Qt::Orientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    applyOrientation();
}

// Lets a plain vertical wheel scroll a horizontal area: a y delta of -120 raises the value by 120.
// setValue clamps to the range, and the event is accepted even at the end.
void SingleDirectionScrollArea::wheelEvent(QWheelEvent *event)
{
    QScrollBar *native = horizontalScrollBar();
    if (m_orientation == Qt::Horizontal && native) {
        const int d = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
        if (d != 0) {
            native->setValue(native->value() - d);
            event->accept();
            return;
        }
    }
    QAbstractScrollArea::wheelEvent(event);
}

void SingleDirectionScrollArea::keyPressEvent(QKeyEvent *event)
{
    if (m_orientation == Qt::Vertical && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        // Ignored, the sideways keys go on to the parent instead of shifting the content.
        event->ignore();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// ---------------------------------------------------------------- SmoothScrollArea

SmoothScrollArea::SmoothScrollArea(QWidget *parent)
    : ScrollArea(parent)
{
    // Replaces the engine-driven delegate made by the base constructor, bars included, with one
    // that animates the overlay bars.
    replaceDelegate(new SmoothScrollDelegate(this, true));
    applyStyleClass(this, QStringLiteral("SmoothScrollArea"));
}

void SmoothScrollArea::setScrollAnimation(Qt::Orientation orientation, int durationMs, QEasingCurve::Type easing)
{
    SmoothScrollDelegate *d = scrollDelegate();
    if (!d)
        return;
    SmoothScrollBar *bar = orientation == Qt::Vertical ? d->vScrollBar() : d->hScrollBar();
    if (bar)
        bar->setScrollAnimation(durationMs, easing);
}

} // namespace SableQt
