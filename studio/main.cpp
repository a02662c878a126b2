// The Studio's entry point: the application object, then start-up, command line and window.
#include "core/common/filesizesignal.h"
#include "gui/windowlessstart.h"
#include "studio/app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    vtl::ignoreFileSizeSignal();
    vtl::WindowlessStart windowless(argc, argv, vtl::studioNeedsNoWindow);
    QApplication app(argc, argv);
    windowless.started();
    // The words as the system handed them over, once the application has taken its own.
    QList<QByteArray> words;
    for (int i = 0; i < argc; ++i)
        words << QByteArray(argv[i]);
    return vtl::runStudio(app, QCoreApplication::arguments(), vtl::StudioParts(), stdout, stderr, words);
}
