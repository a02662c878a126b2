/*
 * Shows a small progress tip with a turning icon that becomes a completed icon, then fades out and
 * closes. While the work runs, a timer advances the angle and repaints; setDone(true) switches the
 * icon and starts a one-second wait, after which startFade() runs a 200 ms opacity animation whose
 * end closes the tip. The m_done flag ties these steps together: each delayed one checks it again,
 * so setDone(false) can call the closing off. The cross closes the tip at once, with the same
 * closedSignal().
 */
#include "kit/components/tips/statetooltip.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/components/kitpaint.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

namespace SableQt {

StateCloseButton::StateCloseButton(QWidget *parent)
    : QToolButton(parent)
{
    setFixedSize(12, 12);
    setCursor(Qt::PointingHandCursor);
}

void StateCloseButton::enterEvent(QEnterEvent *event)
{
    m_enter = true;
    update();
    QToolButton::enterEvent(event);
}

void StateCloseButton::leaveEvent(QEvent *event)
{
    // Clears the pressed state too, so the cross isn't drawn as pressed once the pointer has gone.
    m_enter = false;
    m_pressed = false;
    update();
    QToolButton::leaveEvent(event);
}

void StateCloseButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    update();
    QToolButton::mousePressEvent(event);
}

void StateCloseButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Reset before the base call, because that call may emit clicked(), which closes the tip.
    m_pressed = false;
    update();
    QToolButton::mouseReleaseEvent(event);
}

void StateCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed wins over hovered: a held button under the pointer gets 0.6, not 0.8.
    painter.setOpacity(m_pressed ? 0.6 : m_enter ? 0.8 : 1.0);
    // The labels of the tool tip are inverted against the theme; so is the cross.
    sableIconToIcon(SableIcon::Close, isDarkTheme() ? Theme::Light : Theme::Dark).paint(&painter, rect());
}

StateToolTip::StateToolTip(const QString &title, const QString &content, QWidget *parent)
    : QWidget(parent),
      m_titleLabel(new QLabel(title, this)),
      m_contentLabel(new QLabel(content, this)),
      m_closeButton(new StateCloseButton(this)),
      m_opacityEffect(new QGraphicsOpacityEffect(this)),
      m_opacityAnimation(new QPropertyAnimation(m_opacityEffect, "opacity", this)),
      m_rotateTimer(new QTimer(this)),
      m_doneTimer(new QTimer(this))
{
    // Without this attribute a QWidget subclass doesn't draw the background set by a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_opacityEffect->setOpacity(1);
    setGraphicsEffect(m_opacityEffect);
    m_rotateTimer->setInterval(50);
    connect(m_rotateTimer, &QTimer::timeout, this, [this] { setRotateAngle(m_rotateAngle + m_deltaAngle); });
    m_doneTimer->setSingleShot(true);
    m_doneTimer->setInterval(1000);
    connect(m_doneTimer, &QTimer::timeout, this, [this] {
        if (m_done)
            startFade();
    });
    connect(m_opacityAnimation, &QPropertyAnimation::finished, this, [this] {
        // Both tests are needed: only a completed fade of a tip that is still done may close it.
        if (m_done && m_opacityEffect->opacity() <= 0) {
            // Emitted before close(), so receivers run while the tip is still open.
            Q_EMIT closedSignal();
            close();
        }
    });
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        Q_EMIT closedSignal();
        close();
    });
    // The style comes first, since layoutParts() measures the labels with the fonts it sets.
    applyStyleClass(this, QStringLiteral("StateToolTip"));
    layoutParts();
}

QString StateToolTip::title() const
{
    return m_titleLabel->text();
}

QString StateToolTip::content() const
{
    return m_contentLabel->text();
}

void StateToolTip::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
    layoutParts();
}

void StateToolTip::setContent(const QString &content)
{
    m_contentLabel->setText(content);
    layoutParts();
}

void StateToolTip::layoutParts()
{
    // The kit sheet sets the labels' fonts; measure with them.
    m_titleLabel->ensurePolished();
    m_contentLabel->ensurePolished();
    m_titleLabel->adjustSize();
    m_contentLabel->adjustSize();
    // The 56 extra pixels hold the icon on the left and the cross on the right. A title 100 wide
    // gives a width of 156: it spans 32 to 132, where the 12-pixel cross begins, leaving a margin
    // of 12.
    setFixedSize(std::max(m_titleLabel->width(), m_contentLabel->width()) + 56, 51);
    m_titleLabel->move(32, 9);
    m_contentLabel->move(12, 27);
    m_closeButton->move(width() - 24, 19);
}

void StateToolTip::setRotateAngle(int angle)
{
    // Brings any angle into 0 to 359. In C++ the remainder keeps the sign, so -30 stays -30,
    // becomes 330 and remains so; 370 gives 10, then 370, then 10 again. A negative delta thus
    // turns the icon backwards.
    m_rotateAngle = ((angle % 360) + 360) % 360;
    update();
}

void StateToolTip::setDeltaAngle(int delta)
{
    m_deltaAngle = delta;
}

void StateToolTip::setState(bool done)
{
    setDone(done);
}

void StateToolTip::setDone(bool done)
{
    // Repeating the current state neither restarts the one-second wait nor emits the signal again.
    if (done == m_done)
        return;
    m_done = done;
    update();
    Q_EMIT doneChanged(done);
    if (done) {
        m_doneTimer->start();
    } else {
        // Undoes either stage, the wait or a fade under way, and restores full opacity.
        m_doneTimer->stop();
        m_opacityAnimation->stop();
        m_opacityEffect->setOpacity(1);
        // A hidden tip needs no ticks; showEvent() starts the timer when it appears.
        if (isVisible())
            m_rotateTimer->start();
    }
}

void StateToolTip::startFade()
{
    m_rotateTimer->stop();
    m_opacityAnimation->stop();
    m_opacityAnimation->setDuration(200);
    m_opacityAnimation->setStartValue(1.0);
    m_opacityAnimation->setEndValue(0.0);
    m_opacityAnimation->start();
}

void StateToolTip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_done)
        m_rotateTimer->start();
}

void StateToolTip::hideEvent(QHideEvent *event)
{
    m_rotateTimer->stop();
    QWidget::hideEvent(event);
}

void StateToolTip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const Theme inverted = isDarkTheme() ? Theme::Light : Theme::Dark;
    const QRectF box(10, 10, 14, 14);
    if (m_done) {
        sableIconToIcon(SableIcon::Completed, inverted).paint(&painter, box.toRect());
        return;
    }
    // The origin moves to the icon's centre before rotating, so the icon, drawn from -7 to 7,
    // spins in place.
    painter.translate(box.center());
    painter.rotate(m_rotateAngle);
    sableIconToIcon(SableIcon::Sync, inverted).paint(&painter, QRect(-7, -7, 14, 14));
}

} // namespace SableQt
