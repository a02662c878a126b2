#include "kit/common/compositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>

#if VTL_KIT_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace SableQt {

namespace {

std::optional<bool> &compositedForTesting()
{
    static std::optional<bool> answer;
    return answer;
}

#if VTL_KIT_XCB
// The X screen the program's windows are on: the only one, or the one its display names.
int programScreen(xcb_connection_t *connection)
{
    if (xcb_setup_roots_length(xcb_get_setup(connection)) <= 1)
        return 0;
    char *host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    return screen;
}

bool compositorHoldsScreen(xcb_connection_t *connection)
{
    if (!connection || xcb_connection_has_error(connection))
        return false;
    // The atom of a screen never changes while the server runs; one round trip less a showing.
    static QHash<int, xcb_atom_t> atoms;
    const int screen = programScreen(connection);
    xcb_atom_t atom = atoms.value(screen, XCB_ATOM_NONE);
    if (atom == XCB_ATOM_NONE) {
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
        if (!reply)
            return false;
        atom = reply->atom;
        std::free(reply);
        atoms.insert(screen, atom);
    }
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr);
    if (!owner)
        return false;
    const bool held = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return held;
}
#endif

} // namespace

bool windowsComposited()
{
    if (const std::optional<bool> &chosen = compositedForTesting())
        return *chosen;
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
#if VTL_KIT_XCB
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && compositorHoldsScreen(x11->connection());
#else
    // Without the X library the question cannot be asked: the opaque form shows right on
    // every screen.
    return false;
#endif
}

void setWindowsCompositedForTesting(std::optional<bool> composited)
{
    compositedForTesting() = composited;
}

} // namespace SableQt
