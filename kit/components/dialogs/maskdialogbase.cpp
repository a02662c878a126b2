/*
 * Shows a modal dialog as a centre frame on a tinted mask, normally as a child that fills the
 * parent's window and follows its size. Event filters on that window, the mask and the frame
 * handle refitting, closing on a mask click and dragging. Showing fits the dialog, fades it in and
 * takes the focus; done() fades it out and only then lets QDialog finish, so results arrive after
 * the animation. While it is a child, it keeps Tab and shortcuts away from the window below, and
 * hiding it gives the focus back.
 */
#include "kit/components/dialogs/maskdialogbase.h"

#include "kit/components/kitpaint.h"
#include "kit/components/popupsurface.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

namespace SableQt {

// The mask colour follows the theme at the moment of construction; nothing in this class
// recomputes it when the theme changes later.
MaskDialogBase::MaskDialogBase(QWidget *parent)
    : QDialog(parent),
      m_maskColor(isDarkTheme() ? QColor(0, 0, 0, 153) : QColor(255, 255, 255, 153))
{
    setModal(true);
    // These flags lack the window type, so setParent() turns the dialog into a plain child of the
    // top-level window, even if the given parent sits deep inside it.
    if (parent && parent->window())
        setParent(parent->window(), Qt::FramelessWindowHint);
    else
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    m_windowMask = new QWidget(this);
    m_windowMask->setObjectName(QStringLiteral("windowMask"));
    m_windowMask->installEventFilter(this);
    setMaskColor(m_maskColor);

    m_hBoxLayout = new QHBoxLayout(this);
    m_widget = new QFrame(this);
    m_widget->setObjectName(QStringLiteral("centerWidget"));
    m_widget->installEventFilter(this);
    m_hBoxLayout->addWidget(m_widget);
    // Over a window it is a child that dims that window; alone it is a window of its own.
    if (isWindow())
        new PopupSurface(this, m_widget);

    setShadowEffect(60, QPoint(0, 10), QColor(0, 0, 0, 100));
    fitToWindow();

    // A subclass may move the focus into the hidden dialog already; remember where it was.
    m_focusBefore = QApplication::focusWidget();
    m_watchedWindow = coveredWindow();
    if (m_watchedWindow)
        m_watchedWindow->installEventFilter(this);
}

MaskDialogBase::~MaskDialogBase()
{
    // Built but never shown, a subclass may still hold the window's focus in a hidden child.
    QWidget *current = QApplication::focusWidget();
    // A remembered widget inside the dialog is skipped, as it is about to be destroyed as well.
    if (current && isAncestorOf(current) && m_focusBefore && !isAncestorOf(m_focusBefore))
        m_focusBefore->setFocus(Qt::OtherFocusReason);
}

// Null without a parent, or when the parent's window is this dialog itself, so callers never fit
// or filter the dialog against itself.
QWidget *MaskDialogBase::coveredWindow() const
{
    QWidget *parent = parentWidget();
    QWidget *window = parent ? parent->window() : nullptr;
    return window == this ? nullptr : window;
}

void MaskDialogBase::setMaskColor(const QColor &color)
{
    m_maskColor = color;
    m_windowMask->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4);")
                                    .arg(color.red())
                                    .arg(color.green())
                                    .arg(color.blue())
                                    .arg(color.alpha()));
}

// Only stores the values; paintEvent() draws the shadow by hand, and any graphics effect on the
// frame is removed. A negative radius becomes 0, which means no shadow.
void MaskDialogBase::setShadowEffect(int blurRadius, const QPoint &offset, const QColor &color)
{
    if (!m_widget)
        return;
    m_shadowBlurRadius = std::max(blurRadius, 0);
    m_shadowOffset = offset;
    m_shadowColor = color;
    m_widget->setGraphicsEffect(nullptr);
    update();
}

// One layer for every two pixels of blur, within limits: 60 gives 30 layers, 20 gives 10, and 4 is
// raised to 4 layers.
int MaskDialogBase::shadowLayerCount(int blurRadius)
{
    return std::clamp(blurRadius / 2, 4, 30);
}

void MaskDialogBase::fitToWindow()
{
    if (QWidget *window = coveredWindow()) {
        // A window is placed in screen coordinates, a child in those of the window it covers,
        // hence the origin (0, 0) in the other branch.
        if (isWindow()) {
            setGeometry(window->geometry());
        } else {
            setGeometry(0, 0, window->width(), window->height());
            raise();
        }
    } else if (size().isEmpty() || !testAttribute(Qt::WA_Resized)) {
        // A new window's size is Qt's default, not empty: "unless already sized" means WA_Resized.
        resize(600, 400);
    }
    keepMaskBelowFrame();
}

// The mask is not in the layout, so it has to be resized by hand. It must stay under the frame, or
// it would tint the frame and catch its clicks.
void MaskDialogBase::keepMaskBelowFrame()
{
    m_windowMask->resize(size());
    m_windowMask->lower();
    m_widget->raise();
}

void MaskDialogBase::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    keepMaskBelowFrame();
}

void MaskDialogBase::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    if (!m_widget)
        return;
    const int blur = m_shadowBlurRadius;
    QRectF frame = m_widget->geometry();
    if (blur <= 0 || m_shadowColor.alpha() == 0 || frame.isEmpty())
        return;

    QPainter painter(this);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    frame.translate(m_shadowOffset);

    // Layers drawn from the outside in; each one's alpha is chosen so that the stack reaches
    // the target cumulative opacity alpha * (k / n)^2 under layer k.
    const int n = shadowLayerCount(blur);
    const double alpha = m_shadowColor.alphaF();
    double previous = 0;
    for (int k = 1; k <= n; ++k) {
        // The spread shrinks towards the frame: with a blur of 60 and 30 layers it runs from 30
        // pixels down to 1.
        const double spread = double(n - k + 1) / n * blur / 2.0;
        const double ratio = double(k) / n;
        const double target = alpha * ratio * ratio;
        // Solves for the alpha that lifts the opacity from the previous target to this one. With
        // alpha 0.4 and 4 layers, layer 2 goes from 0.025 to 0.1, so it needs 1 - 0.9 / 0.975,
        // about 0.077. The previous target stays below 1, so the divisor is never zero.
        const double layer = std::clamp(1.0 - (1.0 - target) / (1.0 - previous), 0.0, 1.0);
        previous = target;
        QColor colour = m_shadowColor;
        colour.setAlphaF(float(layer));
        painter.setBrush(colour);
        // The radius grows with the spread, which keeps the corners of the layers parallel.
        const double radius = spread + 9;
        painter.drawRoundedRect(frame.adjusted(-spread, -spread, spread, spread), radius, radius);
    }
    painter.restore();
}

void MaskDialogBase::showEvent(QShowEvent *event)
{
    fitToWindow();
    QDialog::showEvent(event);
    fadeIn();
}

// Uses an opacity effect because window opacity has no effect on a child widget.
void MaskDialogBase::fadeIn()
{
    setWindowOpacity(1);
    setGraphicsEffect(nullptr);
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(200);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InSine);
    const QPointer<QGraphicsOpacityEffect> fading(effect);
    connect(animation, &QPropertyAnimation::finished, this, [this, fading] {
        // Closing during the fade-in installs another effect, which this handler must leave alone.
        if (fading && graphicsEffect() == fading)
            setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    takeFocus();
}

// Leaves the focus alone if it is already inside. Otherwise it notes the current holder for
// hideEvent(), then tries the dialog's last focus child, the first usable widget in the tab chain
// and finally the dialog itself.
void MaskDialogBase::takeFocus()
{
    QWidget *current = QApplication::focusWidget();
    if (current && (current == this || isAncestorOf(current)))
        return;
    if (current)
        m_focusBefore = current;
    QWidget *target = focusWidget();
    if (!target || !isAncestorOf(target) || !target->isVisible() || !target->isEnabled()) {
        target = nullptr;
        QWidget *w = this;
        // The chain is circular and also runs through the covered window's widgets; the guard
        // bounds the walk.
        for (int guard = 0; guard < 10000; ++guard) {
            w = w->nextInFocusChain();
            if (!w || w == this)
                break;
            if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                target = w;
                break;
            }
        }
    }
    (target ? target : this)->setFocus(Qt::OtherFocusReason);
}

void MaskDialogBase::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    QWidget *current = QApplication::focusWidget();
    // If the focus has meanwhile gone to a widget outside the dialog, it is not pulled back.
    const bool focusInside = !current || current == this || isAncestorOf(current);
    if (focusInside && m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    // Forgotten on every hide, so the next show records a fresh holder.
    m_focusBefore.clear();
}

bool MaskDialogBase::focusNextPrevChild(bool next)
{
    if (isWindow())
        return QDialog::focusNextPrevChild(next);
    // A child of the covered window: Tab must not wander to the widgets under the mask.
    QWidget *start = QApplication::focusWidget();
    if (!start || !(start == this || isAncestorOf(start)))
        start = this;
    QWidget *w = start;
    for (int guard = 0; guard < 10000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start)
            break;
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // True even when no other widget qualifies: the focus then stays put.
    return true;
}

bool MaskDialogBase::event(QEvent *event)
{
    // Claiming every shortcut override keeps the covered window's shortcuts (its actions,
    // QShortcuts, mnemonics) from firing; the key then arrives as a plain key press, so
    // Escape and Return still work inside the dialog.
    if (event->type() == QEvent::ShortcutOverride && isVisible()) {
        event->accept();
        return true;
    }
    return QDialog::event(event);
}

// accept() and reject() both end up here. During the fade-out further calls are ignored, so the
// first result counts. A dialog that is not visible finishes at once, without animation.
void MaskDialogBase::done(int result)
{
    if (m_isClosing)
        return;
    if (!isVisible()) {
        QDialog::done(result);
        return;
    }
    m_isClosing = true;
    m_widget->setGraphicsEffect(nullptr);
    setWindowOpacity(1);
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1);
    setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(100);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    const QPointer<QGraphicsOpacityEffect> fading(effect);
    connect(animation, &QPropertyAnimation::finished, this, [this, fading, result] {
        if (fading && graphicsEffect() == fading)
            setGraphicsEffect(nullptr);
        setWindowOpacity(1);
        // Cleared before QDialog::done(), so a slot that reacts to the finish can show and close
        // the dialog again.
        m_isClosing = false;
        QDialog::done(result);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool MaskDialogBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && watched != this) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            fitToWindow();
        // The window's events are only observed and still reach the window.
        return QDialog::eventFilter(watched, event);
    }
    if (watched == m_windowMask) {
        if (event->type() == QEvent::MouseButtonRelease && m_closableOnMaskClicked
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            reject();
            return true;
        }
    } else if (watched == m_widget && m_draggable) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton
                && !m_widget->childrenRegion().contains(mouse->position().toPoint())) {
                m_dragPos = mouse->position().toPoint();
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (!m_dragPos.isNull()) {
                auto *mouse = static_cast<QMouseEvent *>(event);
                // Mouse positions are relative to the frame. With the frame at x = 100, grabbed at
                // 20 and the pointer now at 35, it moves to 115.
                const QPoint moved = m_widget->pos() + mouse->position().toPoint() - m_dragPos;
                // Keeps the frame inside the dialog: 300 wide in 800 allows 0 to 500. For a frame
                // wider than the dialog, max() holds the upper bound at 0, since clamp() needs it
                // no lower than the lower one.
                const int x = std::clamp(moved.x(), 0, std::max(0, width() - m_widget->width()));
                const int y = std::clamp(moved.y(), 0, std::max(0, height() - m_widget->height()));
                m_widget->move(x, y);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // A null position means that no drag is under way, so later moves are ignored.
            m_dragPos = QPoint();
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace SableQt
