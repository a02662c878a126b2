#pragma once

// The frame arithmetic of the frameless windows, free of any window system: which part of the
// window a point hits, where a maximised window lies on its monitor, and how screen pixels
// become logical ones. The Windows frame handler and the Linux edge resizer both use it.
#include <optional>
#include <QPoint>
#include <QSize>
#include <QtGlobal>

namespace SableQt {

// The non-client hit-test codes of Windows (their numeric values are part of the protocol).
enum class FrameHit {
    Client = 1,
    Caption = 2,
    MaxButton = 9,
    Left = 10,
    Right = 11,
    Top = 12,
    TopLeft = 13,
    TopRight = 14,
    Bottom = 15,
    BottomLeft = 16,
    BottomRight = 17
};

// Width of the resize border inside the window, in logical pixels.
constexpr int FrameResizeBorder = 5;

struct FrameHitInput
{
    QPoint local;                       // window coordinates
    QSize windowSize;
    bool maximizedOrFullScreen = false; // no resize borders then
    bool overMaximizeButton = false;
    bool overCaption = false;           // on the visible title bar and on no child of it
};

// The code for a point; empty when the point lies outside the window.
std::optional<FrameHit> frameHitTest(const FrameHitInput &input);
// The resize edges of a code; none for client, caption and button.
Qt::Edges frameHitEdges(FrameHit hit);

// A rectangle the way Windows keeps it: right and bottom lie just outside.
struct FrameRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const FrameRect &a, const FrameRect &b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    friend bool operator!=(const FrameRect &a, const FrameRect &b) { return !(a == b); }
};

// The invisible frame Windows keeps around a window, per axis.
struct FrameThickness
{
    int x = 8;
    int y = 8;
};

// Frame plus padded border per axis; a value that is not positive becomes 8.
FrameThickness frameThickness(int cxFrame, int cyFrame, int paddedBorder);

// The client rectangle of a maximised window: the proposed window rectangle less the frame,
// so that it equals the monitor's work area. A full-screen window keeps the whole rectangle.
FrameRect maximizedClientRect(const FrameRect &proposed, FrameThickness frame, bool fullScreen);

// Where Windows places and how large it makes a maximised window, in monitor coordinates.
struct MaxPlacement
{
    QPoint position;
    QSize size;

    friend bool operator==(const MaxPlacement &a, const MaxPlacement &b)
    {
        return a.position == b.position && a.size == b.size;
    }
};
MaxPlacement maximizedPlacement(const FrameRect &monitor, const FrameRect &work, FrameThickness frame);

// The point packed into a mouse message's lParam: signed low and high 16 bits.
QPoint pointFromLParam(qintptr lParam);
qintptr lParamFromPoint(QPoint point);
// Screen pixels to logical ones; each coordinate rounded half away from zero and kept in the
// int range. A ratio that is not positive counts as 1.
QPoint toLogicalPoint(QPoint screen, qreal ratio);

} // namespace SableQt
