#pragma once

// A window system that writes down every call the frameless windows make and answers from
// fields the test sets: the stand-in for the Windows calls on every other system.
#include "kit/components/window/windowsystem.h"

#include <QStringList>

namespace kittest {

class RecordingWindowSystem : public SableQt::WindowSystem
{
public:
    SableQt::FrameThickness frame{8, 8};
    bool maximized = false;
    std::optional<SableQt::FrameRect> rect;
    std::optional<SableQt::MonitorRects> monitor;
    bool composition = true;
    // Where the client area's origin lies on the screen, in screen pixels; empty: the call fails.
    std::optional<QPoint> clientOrigin = QPoint(0, 0);
    qintptr defaultResult = 1;
    QStringList calls;

    SableQt::FrameThickness frameThickness() override { return frame; }
    bool isMaximized(WId) override { return maximized; }
    std::optional<SableQt::FrameRect> windowRect(WId) override { return rect; }
    std::optional<SableQt::MonitorRects> monitorRects(WId) override { return monitor; }

    qintptr defaultWindowProc(WId, quint32 message, quintptr wParam, qintptr lParam) override
    {
        calls << QStringLiteral("DefWindowProc %1 %2 %3").arg(message, 0, 16).arg(wParam).arg(lParam);
        return defaultResult;
    }

    std::optional<QPoint> screenToClient(WId, QPoint screen) override
    {
        if (!clientOrigin)
            return std::nullopt;
        return screen - *clientOrigin;
    }

    void sendMessage(WId, quint32 message, quintptr wParam, qintptr lParam) override
    {
        calls << QStringLiteral("SendMessage %1 %2 %3").arg(message, 0, 16).arg(wParam).arg(lParam);
    }

    void addWindowStyle(WId, quint32 bits) override
    {
        calls << QStringLiteral("AddStyle %1").arg(bits, 0, 16);
    }

    void setCompositorAttribute(WId, int attribute, qint32 value) override
    {
        calls << QStringLiteral("Dwm %1=%2").arg(attribute).arg(value);
    }

    bool hasCompositionAttribute() override { return composition; }

    void setCompositionAttribute(WId, int attribute, const void *data, int size) override
    {
        QStringList values;
        const auto *words = static_cast<const qint32 *>(data);
        for (int i = 0; i < size / 4; ++i)
            values << QString::number(words[i]);
        calls << QStringLiteral("Composition %1 [%2]").arg(attribute).arg(values.join(QLatin1Char(',')));
    }

    void extendFrameIntoClientArea(WId, int left, int right, int top, int bottom) override
    {
        calls << QStringLiteral("Extend %1 %2 %3 %4").arg(left).arg(right).arg(top).arg(bottom);
    }

    // lParam of the size messages points at a FrameRect or a MaxPlacement of the test.
    std::optional<SableQt::FrameRect> proposedWindowRect(qintptr lParam) override
    {
        return *reinterpret_cast<const SableQt::FrameRect *>(lParam);
    }

    void setProposedWindowRect(qintptr lParam, const SableQt::FrameRect &value) override
    {
        *reinterpret_cast<SableQt::FrameRect *>(lParam) = value;
    }

    void setMaxPlacement(qintptr lParam, const SableQt::MaxPlacement &placement) override
    {
        *reinterpret_cast<SableQt::MaxPlacement *>(lParam) = placement;
    }
};

// Installs the double for one scope.
class InstalledWindowSystem
{
public:
    explicit InstalledWindowSystem(SableQt::WindowSystem *system) { SableQt::setWindowSystem(system); }
    ~InstalledWindowSystem() { SableQt::setWindowSystem(nullptr); }
    InstalledWindowSystem(const InstalledWindowSystem &) = delete;
    InstalledWindowSystem &operator=(const InstalledWindowSystem &) = delete;
};

} // namespace kittest
