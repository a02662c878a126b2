#pragma once

// The few window-system calls the frameless windows make, behind one interface of ours.
// Windows has a real implementation (windowsystem_win.cpp, built on Windows only); other
// systems have none and use Qt's frameless hint with system move and resize instead. Tests
// install a recording double.
#include "kit/components/window/framegeometry.h"

#include <optional>
#include <QtGui/qwindowdefs.h>

namespace SableQt {

// One message as the frame handler reads it.
struct NativeMessage
{
    WId window = 0;
    quint32 message = 0;
    quintptr wParam = 0;
    qintptr lParam = 0;
};

// The message numbers the handler answers.
namespace WindowMessage {
constexpr quint32 GetMinMaxInfo = 0x0024;
constexpr quint32 NcCalcSize = 0x0083;
constexpr quint32 NcHitTest = 0x0084;
constexpr quint32 NcActivate = 0x0086;
constexpr quint32 NcLButtonDown = 0x00A1;
constexpr quint32 NcLButtonUp = 0x00A2;
constexpr quint32 NcLButtonDblClk = 0x00A3;
constexpr quint32 NcRButtonUp = 0x00A5;
constexpr quint32 CancelMode = 0x001F;
constexpr quint32 NcMouseLeave = 0x02A2;
constexpr quint32 LButtonUp = 0x0202;
} // namespace WindowMessage

struct MonitorRects
{
    FrameRect monitor;
    FrameRect work;
};

class WindowSystem
{
public:
    virtual ~WindowSystem() = default;

    // Frame metrics of the system (frame plus padded border per axis).
    virtual FrameThickness frameThickness() = 0;
    // The window's placement says maximised.
    virtual bool isMaximized(WId window) = 0;
    virtual std::optional<FrameRect> windowRect(WId window) = 0;
    // The monitor nearest to the window.
    virtual std::optional<MonitorRects> monitorRects(WId window) = 0;
    virtual qintptr defaultWindowProc(WId window, quint32 message, quintptr wParam, qintptr lParam) = 0;
    virtual std::optional<QPoint> screenToClient(WId window, QPoint screen) = 0;
    virtual void sendMessage(WId window, quint32 message, quintptr wParam, qintptr lParam) = 0;
    // ORs style bits into the window's style.
    virtual void addWindowStyle(WId window, quint32 bits) = 0;
    // A 4-byte window attribute of the desktop compositor; failures are ignored.
    virtual void setCompositorAttribute(WId window, int attribute, qint32 value) = 0;
    // Whether the undocumented composition call exists on this system.
    virtual bool hasCompositionAttribute() = 0;
    virtual void setCompositionAttribute(WId window, int attribute, const void *data, int size) = 0;
    virtual void extendFrameIntoClientArea(WId window, int left, int right, int top, int bottom) = 0;

    // The memory a message's lParam points at.
    virtual std::optional<FrameRect> proposedWindowRect(qintptr lParam) = 0;
    virtual void setProposedWindowRect(qintptr lParam, const FrameRect &rect) = 0;
    virtual void setMaxPlacement(qintptr lParam, const MaxPlacement &placement) = 0;
};

// The system's implementation (null where the system needs none), or the one installed.
WindowSystem *windowSystem();
// Installs a replacement (null restores the system's own); the caller keeps ownership.
void setWindowSystem(WindowSystem *system);

// Windows only: the message behind a native event, if the event type is the Windows one.
std::optional<NativeMessage> nativeMessage(const QByteArray &eventType, void *message);

} // namespace SableQt
