#pragma once

// A command line that only prints or writes files needs no display: on desktops whose
// platform would connect to one, such a run gets the offscreen platform before the
// application object exists, so that it also works over ssh and on build servers.
#include <initializer_list>
#include <vector>

namespace vtl {

class WindowlessStart
{
public:
    // When one of the arguments asks for help or version (isHelpOrVersionWord) or is one of
    // the program's `options` (an "--option=value" form counts) and no platform was chosen
    // ("-platform", QT_QPA_PLATFORM), argc and argv are pointed at a copy that asks for the
    // offscreen platform; it lives as long as this object.
    WindowlessStart(int &argc, char **&argv, std::initializer_list<const char *> options);

private:
    std::vector<char *> m_arguments;
};

} // namespace vtl
