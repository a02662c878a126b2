#pragma once

#include "kit/components/window/windowsystem.h"

#include <QPointer>

class QAbstractButton;
class QWidget;

namespace SableQt {

class SableTitleBar;

// Answers the non-client messages of one frameless window on Windows: no system frame, a
// maximised window sized to the work area, resize borders, caption and the maximise button
// (so that hovering it shows the snap layouts). Other systems send it no such messages.
class WindowFrameHandler
{
public:
    explicit WindowFrameHandler(QWidget *window, WindowSystem *system = windowSystem());

    void setTitleBar(SableTitleBar *titleBar);
    SableTitleBar *titleBar() const;
    QAbstractButton *pressedButton() const;

    // From the window's nativeEvent; true when handled and the result written.
    bool handleNativeEvent(const QByteArray &eventType, void *message, qintptr *result);
    bool handleMessage(const NativeMessage &message, qintptr *result);
    // After a window state change: a button left pressed by a non-client press is released.
    void resetPressedButton();

private:
    bool isMaximized(WId window) const;
    bool isFullScreen(WId window) const;
    bool isOverCaption(const QPoint &local) const;

    QWidget *m_window;
    WindowSystem *m_system;
    QPointer<SableTitleBar> m_titleBar;
    QPointer<QAbstractButton> m_pressedButton;
};

} // namespace SableQt
