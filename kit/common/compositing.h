#pragma once

#include <optional>

namespace SableQt {

// Whether what a window leaves transparent shows what lies beneath it on the screen. On X11
// only while a compositing manager runs (it holds the screen's _NET_WM_CM_S<n> selection),
// asked of the X server at each call, since one may start or stop at any time; a server that
// does not answer counts as none. The other window systems compose every window.
bool windowsComposited();

// Tests choose the answer; std::nullopt asks the window system again.
void setWindowsCompositedForTesting(std::optional<bool> composited);

} // namespace SableQt
