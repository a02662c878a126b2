#include "kit/components/window/windowframehandler.h"

#include "kit/components/window/titlebar.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>

namespace SableQt {

namespace {

// A left-button event at the centre of the button, as if the user had clicked it.
void sendSyntheticMouseEvent(QAbstractButton *button, QEvent::Type type)
{
    const QPointF centre = QRectF(button->rect()).center();
    QMouseEvent event(type, centre, button->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(button, &event);
}

void unpress(QAbstractButton *button)
{
    button->setDown(false);
    button->update();
}

} // namespace

WindowFrameHandler::WindowFrameHandler(QWidget *window, WindowSystem *system) : m_window(window), m_system(system)
{
}

void WindowFrameHandler::setTitleBar(SableTitleBar *titleBar)
{
    m_titleBar = titleBar;
}

SableTitleBar *WindowFrameHandler::titleBar() const
{
    return m_titleBar;
}

QAbstractButton *WindowFrameHandler::pressedButton() const
{
    return m_pressedButton;
}

void WindowFrameHandler::resetPressedButton()
{
    if (m_pressedButton)
        unpress(m_pressedButton);
    m_pressedButton = nullptr;
}

bool WindowFrameHandler::handleNativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    const std::optional<NativeMessage> msg = nativeMessage(eventType, message);
    return msg && handleMessage(*msg, result);
}

bool WindowFrameHandler::isMaximized(WId window) const
{
    return m_system && m_system->isMaximized(window);
}

bool WindowFrameHandler::isFullScreen(WId window) const
{
    if (!m_system)
        return false;
    const std::optional<FrameRect> rect = m_system->windowRect(window);
    const std::optional<MonitorRects> monitor = m_system->monitorRects(window);
    return rect && monitor && *rect == monitor->monitor;
}

bool WindowFrameHandler::isOverCaption(const QPoint &local) const
{
    if (!m_titleBar || !m_titleBar->isVisible())
        return false;
    const QPoint inBar = m_titleBar->mapFrom(m_window, local);
    return m_titleBar->rect().contains(inBar) && !m_titleBar->childAt(inBar);
}

bool WindowFrameHandler::handleMessage(const NativeMessage &msg, qintptr *result)
{
    if (!m_window || !m_system || !result)
        return false;
    namespace M = WindowMessage;
    const FrameThickness frame = m_system->frameThickness();

    if (msg.message == M::NcCalcSize && msg.lParam) {
        if (const std::optional<FrameRect> proposed = m_system->proposedWindowRect(msg.lParam)) {
            // A maximised window would otherwise hang its frame over the monitor's edges.
            if (isMaximized(msg.window) && !isFullScreen(msg.window))
                m_system->setProposedWindowRect(msg.lParam, maximizedClientRect(*proposed, frame, false));
        }
        *result = msg.wParam ? 0x300 : 0; // WVR_HREDRAW | WVR_VREDRAW
        return true;
    }
    if (msg.message == M::GetMinMaxInfo && msg.lParam) {
        if (const std::optional<MonitorRects> monitor = m_system->monitorRects(msg.window)) {
            m_system->setMaxPlacement(msg.lParam, maximizedPlacement(monitor->monitor, monitor->work, frame));
            *result = 0;
            return true;
        }
    }
    if (msg.message == M::NcActivate) {
        // -1 keeps the system from repainting a frame we do not have.
        *result = m_system->defaultWindowProc(msg.window, msg.message, msg.wParam, -1);
        return true;
    }

    QPoint local(-1, -1);
    bool overMaxButton = false;
    if (msg.message == M::NcHitTest || msg.message == M::NcLButtonDown || msg.message == M::NcLButtonUp
        || msg.message == M::NcLButtonDblClk || msg.message == M::NcRButtonUp) {
        const QPoint screen = pointFromLParam(msg.lParam);
        qreal ratio = m_window->devicePixelRatioF();
        if (!(ratio > 0))
            ratio = 1;
        const WId hwnd = msg.window ? msg.window : m_window->winId();
        if (const std::optional<QPoint> client = m_system->screenToClient(hwnd, screen))
            local = toLogicalPoint(*client, ratio);
        else
            local = m_window->mapFromGlobal(toLogicalPoint(screen, ratio));
        const QPoint global = m_window->mapToGlobal(local);
        if (m_titleBar && m_titleBar->isVisible()) {
            QAbstractButton *button = m_titleBar->maximizeButton();
            overMaxButton = button && button->isVisible() && button->isEnabled()
                && button->rect().contains(button->mapFromGlobal(global));
        }
    }
    QAbstractButton *maxButton = m_titleBar ? m_titleBar->maximizeButton() : nullptr;

    if ((msg.message == M::NcLButtonDown || msg.message == M::NcLButtonDblClk) && overMaxButton) {
        m_pressedButton = maxButton;
        sendSyntheticMouseEvent(maxButton, QEvent::MouseButtonPress);
        *result = 0;
        return true;
    }
    if (msg.message == M::NcLButtonUp || msg.message == M::NcRButtonUp) {
        if (m_pressedButton) {
            QAbstractButton *pressed = m_pressedButton;
            m_pressedButton = nullptr;
            if (overMaxButton && maxButton == pressed)
                sendSyntheticMouseEvent(pressed, QEvent::MouseButtonRelease);
            else
                unpress(pressed);
            *result = 0;
            return true;
        }
        if (overMaxButton) {
            sendSyntheticMouseEvent(maxButton, QEvent::MouseButtonRelease);
            *result = 0;
            return true;
        }
    }
    if (msg.message == M::CancelMode && m_pressedButton) {
        unpress(m_pressedButton);
        m_pressedButton = nullptr;
        *result = 0;
        return true;
    }
    if (msg.message == M::NcMouseLeave) {
        if (maxButton)
            unpress(maxButton);
        return false;
    }
    if (msg.message == M::NcLButtonDblClk && isOverCaption(local)) {
        m_titleBar->toggleMaximized();
        *result = 0;
        return true;
    }
    if (msg.message == M::NcHitTest) {
        FrameHitInput input;
        input.local = local;
        input.windowSize = m_window->size();
        input.maximizedOrFullScreen = isMaximized(msg.window) || isFullScreen(msg.window);
        input.overMaximizeButton = overMaxButton;
        input.overCaption = isOverCaption(local);
        if (const std::optional<FrameHit> hit = frameHitTest(input)) {
            *result = qintptr(*hit);
            return true;
        }
    }
    return false;
}

} // namespace SableQt
