#include "kit/components/window/windowsystem.h"

#include <QByteArray>

namespace SableQt {

#ifdef Q_OS_WIN
WindowSystem *win32WindowSystem(); // windowsystem_win.cpp
#endif

namespace {

WindowSystem *g_installed = nullptr;

} // namespace

WindowSystem *windowSystem()
{
    if (g_installed)
        return g_installed;
#ifdef Q_OS_WIN
    return win32WindowSystem();
#else
    return nullptr;
#endif
}

void setWindowSystem(WindowSystem *system)
{
    g_installed = system;
}

#ifndef Q_OS_WIN
std::optional<NativeMessage> nativeMessage(const QByteArray &, void *)
{
    return std::nullopt;
}
#endif

} // namespace SableQt
