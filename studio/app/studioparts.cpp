/*
 * Supplies the default pages and services of the Studio as a set of functions, and lays a caller's
 * replacements over that set.
 */
#include "studio/app/studioparts.h"

#include "core/project/project.h"
#include "services/export/appexport.h"
#include "services/update/commandlineupdate.h"
#include "studio/app/updatecontrol.h"
#include "studio/designer/designerpage.h"
#include "studio/workspace/projectdatapage.h"

namespace vtl {

// Nothing is built here: each lambda creates its object or runs its service when called. None of
// them captures anything, so the set can be copied and kept freely.
StudioParts studioParts()
{
    StudioParts parts;
    parts.createDesignerPage = [](QWidget *parent) -> DesignerPage * { return new DesignerPage(parent); };
    parts.createDataPage = [](DesignerPage *designer, QWidget *parent) -> ProjectDataPage * {
        return new ProjectDataPage(designer, parent);
    };
    parts.createUpdateControl = [](QWidget *host) -> UpdateControl * { return new ReleaseUpdateControl(host); };
    parts.exportApplication = [](const Project &project, const QString &folder, QString *error, bool overwrite,
                                 const std::optional<ExportAppearance> &appearance) {
        return exportStandaloneApplication(project, folder, error, overwrite, appearance);
    };
    parts.exportPath = [](const Project &project, const QString &folder) {
        return defaultExportPath(project.appName, folder);
    };
    parts.commandLineUpdate = [] { return runCommandLineUpdate(); };
    return parts;
}

// Starts from the full defaults and overwrites those the caller filled; with only
// commandLineUpdate given, the other five stay as they are. A new member of StudioParts needs its
// own test here, or a replacement given for it is dropped silently.
StudioParts completedParts(const StudioParts &parts)
{
    StudioParts done = studioParts();
    if (parts.createDesignerPage)
        done.createDesignerPage = parts.createDesignerPage;
    if (parts.createDataPage)
        done.createDataPage = parts.createDataPage;
    if (parts.createUpdateControl)
        done.createUpdateControl = parts.createUpdateControl;
    if (parts.exportApplication)
        done.exportApplication = parts.exportApplication;
    if (parts.exportPath)
        done.exportPath = parts.exportPath;
    if (parts.commandLineUpdate)
        done.commandLineUpdate = parts.commandLineUpdate;
    return done;
}

} // namespace vtl
