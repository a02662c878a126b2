// The Windows side of the frameless windows; the file is empty elsewhere.
#include "kit/components/window/windowsystem.h"

#ifdef Q_OS_WIN

#include <mutex>
#include <QByteArray>
#include <windows.h>
#include <dwmapi.h>

namespace SableQt {

namespace {

HWND toHwnd(WId window)
{
    return reinterpret_cast<HWND>(window);
}

FrameRect fromRect(const RECT &rect)
{
    return {int(rect.left), int(rect.top), int(rect.right), int(rect.bottom)};
}

struct CompositionData
{
    int attribute;
    PVOID data;
    SIZE_T size;
};
using SetCompositionFn = BOOL(WINAPI *)(HWND, CompositionData *);

SetCompositionFn compositionFunction()
{
    static SetCompositionFn function = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        if (HMODULE user32 = GetModuleHandleW(L"user32.dll"))
            function = reinterpret_cast<SetCompositionFn>(
                reinterpret_cast<void *>(GetProcAddress(user32, "SetWindowCompositionAttribute")));
    });
    return function;
}

class Win32WindowSystem final : public WindowSystem
{
public:
    FrameThickness frameThickness() override
    {
        const int padded = GetSystemMetrics(SM_CXPADDEDBORDER);
        return SableQt::frameThickness(GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME), padded);
    }

    bool isMaximized(WId window) override
    {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        return GetWindowPlacement(toHwnd(window), &placement) && placement.showCmd == SW_SHOWMAXIMIZED;
    }

    std::optional<FrameRect> windowRect(WId window) override
    {
        RECT rect{};
        if (!GetWindowRect(toHwnd(window), &rect))
            return std::nullopt;
        return fromRect(rect);
    }

    std::optional<MonitorRects> monitorRects(WId window) override
    {
        HMONITOR monitor = MonitorFromWindow(toHwnd(window), MONITOR_DEFAULTTONEAREST);
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        if (!monitor || !GetMonitorInfoW(monitor, &info))
            return std::nullopt;
        return MonitorRects{fromRect(info.rcMonitor), fromRect(info.rcWork)};
    }

    qintptr defaultWindowProc(WId window, quint32 message, quintptr wParam, qintptr lParam) override
    {
        return qintptr(DefWindowProcW(toHwnd(window), UINT(message), WPARAM(wParam), LPARAM(lParam)));
    }

    std::optional<QPoint> screenToClient(WId window, QPoint screen) override
    {
        POINT point{screen.x(), screen.y()};
        if (!window || !ScreenToClient(toHwnd(window), &point))
            return std::nullopt;
        return QPoint(int(point.x), int(point.y));
    }

    void sendMessage(WId window, quint32 message, quintptr wParam, qintptr lParam) override
    {
        SendMessageW(toHwnd(window), UINT(message), WPARAM(wParam), LPARAM(lParam));
    }

    void addWindowStyle(WId window, quint32 bits) override
    {
        const LONG_PTR style = GetWindowLongPtrW(toHwnd(window), GWL_STYLE);
        SetWindowLongPtrW(toHwnd(window), GWL_STYLE, style | LONG_PTR(bits));
    }

    void setCompositorAttribute(WId window, int attribute, qint32 value) override
    {
        DwmSetWindowAttribute(toHwnd(window), DWORD(attribute), &value, sizeof(value));
    }

    bool hasCompositionAttribute() override { return compositionFunction() != nullptr; }

    void setCompositionAttribute(WId window, int attribute, const void *data, int size) override
    {
        if (SetCompositionFn function = compositionFunction()) {
            CompositionData record{attribute, const_cast<void *>(data), SIZE_T(size)};
            function(toHwnd(window), &record);
        }
    }

    void extendFrameIntoClientArea(WId window, int left, int right, int top, int bottom) override
    {
        const MARGINS margins{left, right, top, bottom};
        DwmExtendFrameIntoClientArea(toHwnd(window), &margins);
    }

    std::optional<FrameRect> proposedWindowRect(qintptr lParam) override
    {
        if (!lParam)
            return std::nullopt;
        return fromRect(*reinterpret_cast<const RECT *>(lParam));
    }

    void setProposedWindowRect(qintptr lParam, const FrameRect &rect) override
    {
        if (!lParam)
            return;
        auto *target = reinterpret_cast<RECT *>(lParam);
        target->left = rect.left;
        target->top = rect.top;
        target->right = rect.right;
        target->bottom = rect.bottom;
    }

    void setMaxPlacement(qintptr lParam, const MaxPlacement &placement) override
    {
        if (!lParam)
            return;
        auto *info = reinterpret_cast<MINMAXINFO *>(lParam);
        info->ptMaxPosition = POINT{placement.position.x(), placement.position.y()};
        info->ptMaxSize = POINT{placement.size.width(), placement.size.height()};
    }
};

} // namespace

WindowSystem *win32WindowSystem()
{
    static Win32WindowSystem system;
    return &system;
}

std::optional<NativeMessage> nativeMessage(const QByteArray &eventType, void *message)
{
    if (!message || (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG"))
        return std::nullopt;
    const MSG *msg = static_cast<const MSG *>(message);
    return NativeMessage{reinterpret_cast<WId>(msg->hwnd), quint32(msg->message), quintptr(msg->wParam),
                         qintptr(msg->lParam)};
}

} // namespace SableQt

#endif // Q_OS_WIN
