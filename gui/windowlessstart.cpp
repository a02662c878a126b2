#include "gui/windowlessstart.h"

#include "gui/commandlineanswers.h"

#include <QString>

#include <cstdlib>
#include <cstring>

namespace vtl {

namespace {

bool isOption(const char *argument, const char *option)
{
    const std::size_t length = std::strlen(option);
    return std::strncmp(argument, option, length) == 0
        && (argument[length] == '\0' || (argument[length] == '=' && option[1] == '-'));
}

} // namespace

WindowlessStart::WindowlessStart(int &argc, char **&argv, std::initializer_list<const char *> options)
{
#if defined(_WIN32) || defined(__APPLE__)
    // Their platforms start without a display server; the offscreen one may not be shipped.
    (void)argc;
    (void)argv;
    (void)options;
#else
    const char *chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen && *chosen)
        return;
    bool windowless = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0)
            return;
        windowless = windowless || isHelpOrVersionWord(QString::fromLocal8Bit(argv[i]));
        for (const char *option : options)
            windowless = windowless || isOption(argv[i], option);
    }
    if (!windowless)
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
