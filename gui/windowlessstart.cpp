#include "gui/windowlessstart.h"

#include <QString>

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace vtl {

namespace {

#if !defined(_WIN32) && !defined(__APPLE__)
// The options the application object takes from the command line before the program reads
// it (with one dash or two), those of the X11 platform among them: left out, the program's
// parser sees the line as it will.
const char *const kQtOptionsWithValue[] = {
    "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowtitle", "-qwindowicon",
    "-session", "-style", "-stylesheet", "-display", "-geometry", "-title", "-icon", "-name", "-visual"};
const char *const kQtOptions[] = {"-reverse", "-widgetcount", "-testability", "-nograb", "-dograb"};
const char *const kQtOptionsJoined[] = {"-plugin=", "-style=", "-stylesheet=", "-qmljsdebugger="};

bool isOneOf(const char *word, const char *const *list, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strcmp(word, list[i]) == 0)
            return true;
    }
    return false;
}

bool startsWithOneOf(const char *word, const char *const *list, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strncmp(word, list[i], std::strlen(list[i])) == 0)
            return true;
    }
    return false;
}
#endif

} // namespace

WindowlessStart::WindowlessStart(int &argc, char **&argv, bool (*needsNoWindow)(const QStringList &words))
{
#if defined(_WIN32) || defined(__APPLE__)
    // Their platforms start without a display server; the offscreen one may not be shipped.
    (void)argc;
    (void)argv;
    (void)needsNoWindow;
#else
    const char *chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen && *chosen)
        return;
    QStringList words{QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (word[0] == '-' && word[1] == '-')
            ++word;
        if (std::strcmp(word, "-platform") == 0)
            return;
        if (isOneOf(word, kQtOptionsWithValue, std::size(kQtOptionsWithValue)))
            ++i;
        else if (!isOneOf(word, kQtOptions, std::size(kQtOptions))
                 && !startsWithOneOf(word, kQtOptionsJoined, std::size(kQtOptionsJoined)))
            words << QString::fromLocal8Bit(argv[i]);
    }
    if (!needsNoWindow(words))
        return;
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    m_arguments.assign(argv, argv + argc);
    m_arguments.push_back(platformOption);
    m_arguments.push_back(offscreen);
    m_arguments.push_back(nullptr);
    argc += 2;
    argv = m_arguments.data();
#endif
}

} // namespace vtl
