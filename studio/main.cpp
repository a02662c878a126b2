// The Studio's entry point: the application object, then start-up, command line and window.
#include "studio/app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return vtl::runStudio(app, QCoreApplication::arguments());
}
