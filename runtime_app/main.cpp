// The Runtime's entry point: finds one project, loads it and shows it in a PlayerWindow.
#include "core/common/filesizesignal.h"
#include "gui/windowlessstart.h"
#include "runtime_app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    vtl::ignoreFileSizeSignal();
    vtl::WindowlessStart windowless(argc, argv, vtl::runtimeNeedsNoWindow);
    QApplication app(argc, argv);
    windowless.started();
    return vtl::runRuntime(app, QCoreApplication::arguments());
}
