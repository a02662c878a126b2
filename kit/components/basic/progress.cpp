/*
 * Paints determinate and endless progress as bars and rings. The determinate classes keep two
 * values: the integer in QProgressBar and m_val, the value drawn, which follows it directly or
 * through a 150 ms animation; painting turns m_val into a fraction of the range. The endless ones
 * are driven by looping animation groups that write position or angle properties, each write
 * asking for a repaint. Those groups are paused while the widget is hidden, and m_pausedByHiding
 * marks such a pause so that the next show ends it.
 */
#include "kit/components/basic/progress.h"

#include "kit/common/stylesheet.h"
#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"

#include <QLocale>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

#include <cmath>

namespace SableQt {

namespace {

// The error pair equals that of InfoBadge's Error level, and the light paused colour that of its
// Warning level.
const QColor kPausedLight(157, 93, 0);
const QColor kPausedDark(252, 225, 0);
const QColor kErrorLight(196, 43, 28);
const QColor kErrorDark(255, 153, 164);

// An unset colour is looked up at each call, so it follows later changes of the theme colour.
QColor storedOrTheme(const QColor &color)
{
    return color.isValid() ? color : themeColor();
}

// The circle of a ring of stroke width s, inside the widget.
QRectF ringRect(const QWidget *widget, int s)
{
    // A pen straddles its path, so the circle is inset by half the stroke. A 100 by 100 widget
    // with stroke 6 gives side 94 and the rectangle (3, 3, 94, 94), whose stroke just touches the
    // edges.
    const double side = std::min(widget->width(), widget->height()) - s;
    return QRectF(s / 2.0, widget->height() / 2.0 - side / 2.0, side, side);
}

QPen ringPen(const QColor &color, int s)
{
    QPen pen(color, s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

} // namespace

// ---------------------------------------------------------------- ProgressBar

ProgressBar::ProgressBar(QWidget *parent, bool useAni)
    : QProgressBar(parent),
      m_useAni(useAni),
      m_ani(new QPropertyAnimation(this, "val", this))
{
    setTextVisible(false);
    setFixedHeight(4);
    applyStyleClass(this, QStringLiteral("ProgressBar"));
    // Connected before setValue(0): a new QProgressBar holds -1, so that call already passes
    // through onValueChanged().
    connect(this, &QProgressBar::valueChanged, this, &ProgressBar::onValueChanged);
    setValue(0);
}

QColor ProgressBar::lightBarColor() const
{
    return storedOrTheme(m_lightBar);
}

QColor ProgressBar::darkBarColor() const
{
    return storedOrTheme(m_darkBar);
}

void ProgressBar::setValue(int value)
{
    // An unchanged or out-of-range value changes nothing; with updates off there is no repaint.
    if (value == this->value() || value < minimum() || value > maximum() || !updatesEnabled()) {
        QProgressBar::setValue(value);
        return;
    }
    // A synchronous repaint flushes the window's whole backing store (on a scaled page, the
    // whole page's dirty list) once per bar; turned into the bar's own update for the frame.
    setUpdatesEnabled(false);
    QProgressBar::setValue(value);
    // Turning updates on again schedules one update of the bar. A caller who had them off already
    // took the branch above, so this never undoes the caller's setting.
    setUpdatesEnabled(true);
}

// Write side of the val property that m_ani animates. It touches only the drawn value; value() is
// left alone.
void ProgressBar::setVal(double value)
{
    if (value == m_val)
        return;
    m_val = value;
    update();
}

void ProgressBar::setUseAni(bool useAni)
{
    m_useAni = useAni;
}

void ProgressBar::setLightBackgroundColor(QColor color)
{
    m_lightBackground = color;
    update();
}

void ProgressBar::setDarkBackgroundColor(QColor color)
{
    m_darkBackground = color;
    update();
}

void ProgressBar::setCustomBackgroundColor(QColor light, QColor dark)
{
    m_lightBackground = light;
    m_darkBackground = dark;
    update();
}

void ProgressBar::setLightBarColor(QColor color)
{
    m_lightBar = color;
    update();
}

void ProgressBar::setDarkBarColor(QColor color)
{
    m_darkBar = color;
    update();
}

void ProgressBar::setCustomBarColor(QColor light, QColor dark)
{
    if (light == m_lightBar && dark == m_darkBar)
        return;
    m_lightBar = light;
    m_darkBar = dark;
    update();
}

void ProgressBar::pause()
{
    m_paused = true;
    update();
}

void ProgressBar::resume()
{
    // Clears the error as well, so resuming returns the bar to its normal colour.
    m_paused = false;
    m_error = false;
    update();
}

void ProgressBar::error()
{
    m_error = true;
    update();
}

void ProgressBar::setPaused(bool paused)
{
    m_paused = paused;
    update();
}

void ProgressBar::setError(bool isError)
{
    if (isError) {
        m_error = true;
    } else {
        m_error = false;
        m_paused = false;
    }
    update();
}

void ProgressBar::onValueChanged(int value)
{
    if (m_useAni) {
        // The new run begins at the value now drawn, so changes in quick succession don't jump: if
        // a move from 20 to 50 has reached 35 when 80 arrives, it goes on from 35 to 80.
        m_ani->stop();
        m_ani->setStartValue(m_val);
        m_ani->setEndValue(double(value));
        m_ani->setDuration(150);
        m_ani->setEasingCurve(QEasingCurve::Linear);
        m_ani->start();
    } else {
        setVal(value);
    }
    // The base stores the value already; this keeps the call order of a direct set.
    QProgressBar::setValue(value);
}

QColor ProgressBar::barColor() const
{
    const bool dark = isDarkTheme();
    // Paused wins over error here; the endless bar tests them the other way round.
    if (m_paused)
        return dark ? kPausedDark : kPausedLight;
    if (m_error)
        return dark ? kErrorDark : kErrorLight;
    return dark ? darkBarColor() : lightBarColor();
}

QColor ProgressBar::backgroundColor() const
{
    return themed(m_lightBackground, m_darkBackground);
}

double ProgressBar::fraction() const
{
    if (minimum() >= maximum())
        return -1;
    return qBound(0.0, (m_val - minimum()) / double(maximum() - minimum()), 1.0);
}

// %m is the length of the range, not its upper limit, and %v and %p come from m_val, so the text
// counts along with the animation. For 100 to 300 with m_val at 150.6, %m is 200, %v 150 and %p
// 25. Group separators are left out: 1000, not 1,000.
QString ProgressBar::progressValueText() const
{
    if (minimum() >= maximum())
        return QString();
    QLocale numbers = locale();
    numbers.setNumberOptions(numbers.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = format();
    const qint64 range = qint64(maximum()) - minimum();
    text.replace(QLatin1String("%m"), numbers.toString(range));
    text.replace(QLatin1String("%v"), numbers.toString(qint64(m_val)));
    text.replace(QLatin1String("%p"), numbers.toString(qint64((m_val - minimum()) * 100 / double(range))));
    return text;
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(backgroundColor());
    const int y = height() / 2;
    painter.drawLine(0, y, width(), y);
    const double f = fraction();
    if (f < 0)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(barColor());
    const double r = height() / 2.0;
    // Cut to whole pixels: 150 wide at 0.25 fills 37, not 37.5.
    painter.drawRoundedRect(QRectF(0, 0, int(width() * f), height()), r, r);
}

// ---------------------------------------------------------------- ProgressRing

ProgressRing::ProgressRing(QWidget *parent, bool useAni)
    : ProgressBar(parent, useAni)
{
    setCustomBackgroundColor(QColor(0, 0, 0, 34), QColor(255, 255, 255, 34));
    setTextVisible(false);
    // Replaces the fixed height of 4 set by the ProgressBar constructor.
    setFixedSize(100, 100);
    setFont(getFont(14, 400));
    applyStyleClass(this, QStringLiteral("ProgressRing"));
}

void ProgressRing::setStrokeWidth(int width)
{
    if (width == m_strokeWidth)
        return;
    // Never below 1, since Qt takes a zero pen width as a cosmetic hairline.
    m_strokeWidth = std::max(width, 1);
    update();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int s = m_strokeWidth;
    const QRectF circle = ringRect(this, s);
    painter.setPen(ringPen(backgroundColor(), s));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    const double f = fraction();
    if (f >= 0) {
        // Arc angles are in sixteenths of a degree, cut to whole degrees first: 0.25 gives a span
        // of -90 * 16 = -1440.
        painter.setPen(ringPen(barColor(), s));
        // Qt measures angles counter-clockwise: a negative span runs clockwise from 12 o'clock.
        painter.drawArc(circle, 90 * 16, -int(f * 360) * 16);
    }
    if (isTextVisible()) {
        painter.setFont(font());
        painter.setPen(themed(QColor(Qt::black), QColor(Qt::white)));
        m_valueLine.draw(painter, rect(), Qt::AlignCenter, progressValueText());
    }
}

// ---------------------------------------------------------------- IndeterminateProgressBar

IndeterminateProgressBar::IndeterminateProgressBar(QWidget *parent, bool start)
    : QProgressBar(parent),
      m_shortAni(new QPropertyAnimation(this, "shortPos", this)),
      m_longAni(new QPropertyAnimation(this, "longPos", this)),
      m_longGroup(new QSequentialAnimationGroup(this)),
      m_group(new QParallelAnimationGroup(this))
{
    setFixedHeight(4);
    setRange(0, 0);
    // A position is the right end of a segment as a share of the width. At 0 a segment is just off
    // the left edge. At 1.45 the short one, 0.4 wide, has its left end at 1.05, and at 1.75 the
    // long one, 0.6 wide, has it at 1.15, so both leave the bar.
    m_shortAni->setStartValue(0.0);
    m_shortAni->setEndValue(1.45);
    m_shortAni->setDuration(833);
    m_longAni->setStartValue(0.0);
    m_longAni->setEndValue(1.75);
    m_longAni->setDuration(1167);
    m_longAni->setEasingCurve(QEasingCurve::OutQuad);
    // The long segment waits 785 ms and runs 1167 ms, so one loop lasts 1952 ms; the short one is
    // done after 833 and stays out of sight for the rest.
    m_longGroup->addPause(785);
    m_longGroup->addAnimation(m_longAni);
    m_group->addAnimation(m_shortAni);
    m_group->addAnimation(m_longGroup);
    m_group->setLoopCount(-1);
    applyStyleClass(this, QStringLiteral("IndeterminateProgressBar"));
    // A widget under construction is not visible yet, so startGroup() leaves the group paused
    // until the first show.
    if (start)
        this->start();
}

QColor IndeterminateProgressBar::lightBarColor() const
{
    return storedOrTheme(m_lightBar);
}

QColor IndeterminateProgressBar::darkBarColor() const
{
    return storedOrTheme(m_darkBar);
}

void IndeterminateProgressBar::setShortPos(double p)
{
    m_shortPos = p;
    update();
}

void IndeterminateProgressBar::setLongPos(double p)
{
    m_longPos = p;
    update();
}

void IndeterminateProgressBar::setLightBarColor(QColor color)
{
    m_lightBar = color;
    update();
}

void IndeterminateProgressBar::setDarkBarColor(QColor color)
{
    m_darkBar = color;
    update();
}

void IndeterminateProgressBar::setCustomBarColor(QColor light, QColor dark)
{
    m_lightBar = light;
    m_darkBar = dark;
    update();
}

// Starts before pausing, because Qt refuses to pause a stopped animation. A hidden bar is thus
// held at the beginning, and showEvent() lets it go.
void IndeterminateProgressBar::startGroup()
{
    m_group->start();
    if (!isVisible()) {
        m_group->pause();
        m_pausedByHiding = true;
    }
}

void IndeterminateProgressBar::start()
{
    m_shortPos = 0;
    m_longPos = 0;
    m_error = false;
    m_pausedByHiding = false;
    // A paused group would go on from where it was; only a stopped one starts at the beginning.
    m_group->stop();
    startGroup();
    update();
}

void IndeterminateProgressBar::stop()
{
    m_pausedByHiding = false;
    m_group->stop();
    // At position 0 both segments lie off the left edge, so a stopped bar shows neither.
    m_shortPos = 0;
    m_longPos = 0;
    update();
}

void IndeterminateProgressBar::pause()
{
    // Clearing the flag makes this the caller's own pause: showEvent() won't end it, and
    // barColor() shows the paused colour.
    m_pausedByHiding = false;
    m_group->pause();
    update();
}

// Does nothing on a stopped group. On a hidden bar the group stays paused and only the flag
// changes, so the next show resumes it.
void IndeterminateProgressBar::resume()
{
    if (m_group->state() != QAbstractAnimation::Paused)
        return;
    if (isVisible()) {
        m_pausedByHiding = false;
        m_group->resume();
    } else {
        m_pausedByHiding = true;
    }
    update();
}

void IndeterminateProgressBar::error()
{
    m_error = true;
    m_pausedByHiding = false;
    // The positions are kept, so the segments stand still where they were, in the error colour.
    m_group->stop();
    update();
}

void IndeterminateProgressBar::setPaused(bool paused)
{
    if (paused)
        pause();
    else
        resume();
}

void IndeterminateProgressBar::setError(bool isError)
{
    m_pausedByHiding = false;
    if (isError) {
        m_error = true;
        m_group->stop();
    } else {
        // Clearing the error restarts the run from the left, even after stop() or pause().
        m_error = false;
        m_shortPos = 0;
        m_longPos = 0;
        m_group->stop();
        startGroup();
    }
    update();
}

QColor IndeterminateProgressBar::barColor() const
{
    const bool dark = isDarkTheme();
    if (m_error)
        return dark ? kErrorDark : kErrorLight;
    if (m_group->state() == QAbstractAnimation::Paused && !m_pausedByHiding)
        return dark ? kPausedDark : kPausedLight;
    return dark ? darkBarColor() : lightBarColor();
}

void IndeterminateProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(barColor());
    const double r = height() / 2.0;
    const int w = width();
    // At width 200 the short segment covers 0 to 80 at position 0.4 and 100 to 180 at 0.9; parts
    // outside the widget are clipped.
    painter.drawRoundedRect(QRectF(int((m_shortPos - 0.4) * w), 0, int(0.4 * w), height()), r, r);
    painter.drawRoundedRect(QRectF(int((m_longPos - 0.6) * w), 0, int(0.6 * w), height()), r, r);
}

void IndeterminateProgressBar::showEvent(QShowEvent *event)
{
    QProgressBar::showEvent(event);
    if (m_pausedByHiding) {
        m_pausedByHiding = false;
        m_group->resume();
    }
}

void IndeterminateProgressBar::hideEvent(QHideEvent *event)
{
    // Only a running group is paused and flagged, so a caller's pause or a stopped group stays as
    // it is across hide and show.
    if (m_group->state() == QAbstractAnimation::Running) {
        m_group->pause();
        m_pausedByHiding = true;
    }
    QProgressBar::hideEvent(event);
}

// ---------------------------------------------------------------- IndeterminateProgressRing

namespace {

// Each phase takes 1000 ms, so two in sequence make a loop of two seconds. The parent given here
// is replaced when the animation joins a group, which takes ownership.
QPropertyAnimation *angleAnimation(QObject *target, const char *property, int from, int to)
{
    auto *ani = new QPropertyAnimation(target, property, target);
    ani->setStartValue(from);
    ani->setEndValue(to);
    ani->setDuration(1000);
    return ani;
}

} // namespace

IndeterminateProgressRing::IndeterminateProgressRing(QWidget *parent, bool start)
    : QProgressBar(parent),
      m_startAni1(angleAnimation(this, "startAngle", 0, 450)),
      m_startAni2(angleAnimation(this, "startAngle", 450, 1080)),
      m_spanAni1(angleAnimation(this, "spanAngle", 0, 180)),
      m_spanAni2(angleAnimation(this, "spanAngle", 180, 0)),
      m_startGroup(new QSequentialAnimationGroup(this)),
      m_spanGroup(new QSequentialAnimationGroup(this)),
      m_group(new QParallelAnimationGroup(this))
{
    setTextVisible(false);
    setFixedSize(80, 80);
    // In the first second the arc grows to half a circle while its start turns by 450 degrees; in
    // the second it shrinks to nothing over another 630. The end, 1080, is three full turns, so
    // the loop restarts at the same angle without a jump.
    m_startGroup->addAnimation(m_startAni1);
    m_startGroup->addAnimation(m_startAni2);
    m_spanGroup->addAnimation(m_spanAni1);
    m_spanGroup->addAnimation(m_spanAni2);
    m_group->addAnimation(m_startGroup);
    m_group->addAnimation(m_spanGroup);
    m_group->setLoopCount(-1);
    applyStyleClass(this, QStringLiteral("IndeterminateProgressRing"));
    if (start)
        this->start();
}

QColor IndeterminateProgressRing::lightBarColor() const
{
    return storedOrTheme(m_lightBar);
}

QColor IndeterminateProgressRing::darkBarColor() const
{
    return storedOrTheme(m_darkBar);
}

void IndeterminateProgressRing::setLightBackgroundColor(QColor color)
{
    m_lightBackground = color;
    update();
}

void IndeterminateProgressRing::setDarkBackgroundColor(QColor color)
{
    m_darkBackground = color;
    update();
}

void IndeterminateProgressRing::setCustomBackgroundColor(QColor light, QColor dark)
{
    m_lightBackground = light;
    m_darkBackground = dark;
    update();
}

void IndeterminateProgressRing::setLightBarColor(QColor color)
{
    m_lightBar = color;
    update();
}

void IndeterminateProgressRing::setDarkBarColor(QColor color)
{
    m_darkBar = color;
    update();
}

void IndeterminateProgressRing::setCustomBarColor(QColor light, QColor dark)
{
    m_lightBar = light;
    m_darkBar = dark;
    update();
}

void IndeterminateProgressRing::setStrokeWidth(int width)
{
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = std::max(width, 1);
    update();
}

void IndeterminateProgressRing::setStartAngle(int angle)
{
    m_startAngle = angle;
    update();
}

void IndeterminateProgressRing::setSpanAngle(int angle)
{
    m_spanAngle = angle;
    update();
}

void IndeterminateProgressRing::start()
{
    m_startAngle = 0;
    m_spanAngle = 0;
    m_pausedByHiding = false;
    m_group->stop();
    m_group->start();
    if (!isVisible()) {
        m_group->pause();
        m_pausedByHiding = true;
    }
    update();
}

void IndeterminateProgressRing::stop()
{
    m_pausedByHiding = false;
    m_group->stop();
    // Stopping an animation leaves its last values in place, so the angles are reset by hand,
    // after the stop.
    setStartAngle(0);
    setSpanAngle(0);
}

void IndeterminateProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int s = m_strokeWidth;
    const QRectF circle = ringRect(this, s);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ringPen(themed(m_lightBackground, m_darkBackground), s));
    painter.drawEllipse(circle);
    painter.setPen(ringPen(themed(lightBarColor(), darkBarColor()), s));
    // std::fmod keeps the sign of the dividend, as the turning arc needs.
    const int start = int(std::fmod(180.0 - m_startAngle, 360.0));
    // Start angle 0 gives 180, nine o'clock; 450 gives 180 - 450 = -270, which is twelve o'clock.
    // The span is negative to run clockwise.
    painter.drawArc(circle, start * 16, -m_spanAngle * 16);
}

void IndeterminateProgressRing::showEvent(QShowEvent *event)
{
    QProgressBar::showEvent(event);
    if (m_pausedByHiding) {
        m_pausedByHiding = false;
        m_group->resume();
    }
}

void IndeterminateProgressRing::hideEvent(QHideEvent *event)
{
    // A ring that was stopped gets no flag, so it does not begin to turn when shown again.
    if (m_group->state() == QAbstractAnimation::Running) {
        m_group->pause();
        m_pausedByHiding = true;
    }
    QProgressBar::hideEvent(event);
}

} // namespace SableQt
