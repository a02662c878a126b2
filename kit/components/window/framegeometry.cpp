/*
 * Pure functions on points and rectangles, with no state between calls. frameHitTest() classifies
 * a point and frameHitEdges() turns that code into resize edges; the others compute maximised
 * placement, pack and unpack message coordinates, and scale screen pixels to logical ones.
 */
#include "kit/components/window/framegeometry.h"

#include <cmath>
#include <limits>

namespace SableQt {

std::optional<FrameHit> frameHitTest(const FrameHitInput &input)
{
    // The tests run by priority: the maximise button beats the resize border, the border beats the
    // caption, and the caption beats the client area.
    if (input.overMaximizeButton)
        return FrameHit::MaxButton;

    const int x = input.local.x();
    const int y = input.local.y();
    const int w = input.windowSize.width();
    const int h = input.windowSize.height();
    if (!input.maximizedOrFullScreen) {
        const bool left = x >= 0 && x < FrameResizeBorder;
        const bool top = y >= 0 && y < FrameResizeBorder;
        // The far borders include x == w and y == h. With w = 800 and a border of 5, left covers 0
        // to 4 and right covers 796 to 800.
        const bool right = x > w - FrameResizeBorder && x <= w;
        const bool bottom = y > h - FrameResizeBorder && y <= h;
        // Corners are tested before sides, since a corner point also satisfies both side
        // conditions.
        if (top && left)
            return FrameHit::TopLeft;
        if (top && right)
            return FrameHit::TopRight;
        if (bottom && left)
            return FrameHit::BottomLeft;
        if (bottom && right)
            return FrameHit::BottomRight;
        if (left)
            return FrameHit::Left;
        if (right)
            return FrameHit::Right;
        if (top)
            return FrameHit::Top;
        if (bottom)
            return FrameHit::Bottom;
    }
    if (input.overCaption)
        return FrameHit::Caption;
    if (x >= 0 && y >= 0 && x < w && y < h)
        return FrameHit::Client;
    return std::nullopt;
}

Qt::Edges frameHitEdges(FrameHit hit)
{
    switch (hit) {
    case FrameHit::Left: return Qt::LeftEdge;
    case FrameHit::Right: return Qt::RightEdge;
    case FrameHit::Top: return Qt::TopEdge;
    case FrameHit::Bottom: return Qt::BottomEdge;
    case FrameHit::TopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case FrameHit::TopRight: return Qt::TopEdge | Qt::RightEdge;
    case FrameHit::BottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case FrameHit::BottomRight: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

FrameThickness frameThickness(int cxFrame, int cyFrame, int paddedBorder)
{
    FrameThickness frame;
    frame.x = cxFrame + paddedBorder;
    frame.y = cyFrame + paddedBorder;
    if (frame.x <= 0)
        frame.x = 8;
    if (frame.y <= 0)
        frame.y = 8;
    return frame;
}

FrameRect maximizedClientRect(const FrameRect &proposed, FrameThickness frame, bool fullScreen)
{
    if (fullScreen)
        return proposed;
    // Example: a proposed (-8, -8, 1928, 1048) with a frame of 8 gives (0, 0, 1920, 1040).
    return {proposed.left + frame.x, proposed.top + frame.y, proposed.right - frame.x, proposed.bottom - frame.y};
}

MaxPlacement maximizedPlacement(const FrameRect &monitor, const FrameRect &work, FrameThickness frame)
{
    // The window is made one frame larger than the work area on each side, which
    // maximizedClientRect() takes off again. A 1920 by 1040 work area at the monitor's origin
    // gives position (-8, -8) and size 1936 by 1056.
    return {QPoint(work.left - monitor.left - frame.x, work.top - monitor.top - frame.y),
            QSize(work.width() + 2 * frame.x, work.height() + 2 * frame.y)};
}

QPoint pointFromLParam(qintptr lParam)
{
    const auto bits = quint32(quintptr(lParam) & 0xffffffffu);
    // The qint16 casts restore the sign, as on monitors left of or above the primary one: 0xFFF8
    // becomes -8.
    return QPoint(qint16(bits & 0xffffu), qint16((bits >> 16) & 0xffffu));
}

qintptr lParamFromPoint(QPoint point)
{
    // Going through quint16 keeps a negative x from filling the upper half with ones: (-8, 5)
    // packs to 0x0005FFF8. Coordinates beyond 16 bits lose their upper bits.
    const quint32 bits = (quint32(quint16(qint16(point.x())))) | (quint32(quint16(qint16(point.y()))) << 16);
    return qintptr(bits);
}

namespace {

int roundClamped(double value)
{
    const double rounded = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    // Clamped before the cast, because converting a double outside the int range is undefined.
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

} // namespace

QPoint toLogicalPoint(QPoint screen, qreal ratio)
{
    // Written as a negation so that NaN also falls back to 1.
    if (!(ratio > 0))
        ratio = 1;
    return QPoint(roundClamped(screen.x() / ratio), roundClamped(screen.y() / ratio));
}

} // namespace SableQt
