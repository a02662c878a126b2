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
    // The words as the system handed them over, once the application has taken its own.
    QList<QByteArray> words;
    for (int i = 0; i < argc; ++i)
        words << QByteArray(argv[i]);
    return vtl::runRuntime(app, QCoreApplication::arguments(), words);
}
