// The Studio's entry point: the application object, then start-up, command line and window.
#include "core/project/project.h"
#include "services/export/appexport.h"
#include "services/update/commandlineupdate.h"
#include "studio/app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    vtl::StudioParts parts;
    parts.exportApplication = [](const vtl::Project &project, const QString &folder, QString *error, bool overwrite,
                                 const std::optional<vtl::ExportAppearance> &appearance) {
        return vtl::exportStandaloneApplication(project, folder, error, overwrite, appearance);
    };
    parts.exportPath = [](const vtl::Project &project, const QString &folder) {
        return vtl::defaultExportPath(project.appName, folder);
    };
    parts.commandLineUpdate = [] { return vtl::runCommandLineUpdate(); };
    return vtl::runStudio(app, QCoreApplication::arguments(), parts);
}
