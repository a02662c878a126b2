// The Studio's entry point: the application object, then start-up, command line and window.
#include "core/common/filesizesignal.h"
#include "gui/windowlessstart.h"
#include "studio/app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    vtl::ignoreFileSizeSignal();
    // "-?" asks for help on Windows; elsewhere the parser's error for it needs no display either.
    const vtl::WindowlessStart windowless(argc, argv, {"-?", "--export", "--update"});
    QApplication app(argc, argv);
    return vtl::runStudio(app, QCoreApplication::arguments());
}
