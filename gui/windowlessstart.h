#pragma once

// A command line that only prints or writes files needs no display: on desktops whose
// platform would connect to one, such a run gets the offscreen platform before the
// application object exists, so that it also works over ssh and on build servers.
#include <QStringList>

#include <vector>

namespace vtl {

class WindowlessStart
{
public:
    // needsNoWindow gets the words the program reads once the application object has taken
    // its own options ("-style fusion", "-reverse" …), the program first, and says whether
    // the program answers them without a window. When it does and no platform was chosen
    // ("-platform", QT_QPA_PLATFORM), argc and argv are pointed at a copy that asks for the
    // offscreen platform; it lives as long as this object.
    //
    // A line that needs a window on a platform that connects to a display: should there be
    // none (no DISPLAY, or one that cannot be reached), the application object's start says
    // so in one line, with how to start the program without one, and the program exits 1
    // instead of aborting. What the platform printed meanwhile is passed on once the
    // application object stands (started()).
    WindowlessStart(int &argc, char **&argv, bool (*needsNoWindow)(const QStringList &words));
    ~WindowlessStart();

    // Called once the application object exists.
    void started();

private:
    std::vector<char *> m_arguments;
    bool m_watching = false;
};

} // namespace vtl
