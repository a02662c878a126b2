#pragma once

#include "gui/appearancefile.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vtl {

class DesignerPage;
class Project;
class ProjectDataPage;
class UpdateControl;

// Builds the application folder of a project in the folder and returns its path, or empty
// with the error filled. Without an appearance it reads the kit settings. Runs in the
// calling thread; the main window calls it on a worker thread, so it must touch no widget.
using ExportFunction = std::function<QString(const Project &project, const QString &folder, QString *error,
                                             bool overwrite, const std::optional<ExportAppearance> &appearance)>;

// The pages and services the Studio is assembled from. Each one that is left empty is taken
// from studioParts(), so a test gives only the ones it replaces.
struct StudioParts
{
    std::function<DesignerPage *(QWidget *parent)> createDesignerPage;
    std::function<ProjectDataPage *(DesignerPage *designer, QWidget *parent)> createDataPage;
    std::function<UpdateControl *(QWidget *host)> createUpdateControl;
    ExportFunction exportApplication;
    // Where an export into the folder puts the application folder.
    std::function<QString(const Project &project, const QString &folder)> exportPath;
    // The command-line update; returns the exit code.
    std::function<int()> commandLineUpdate;
};

// What the Studio runs with: the designer, the project data page, the self-update from the
// release feed and the export beside the Runtime of the Studio's own folder.
StudioParts studioParts();

// The given parts, the empty ones taken from studioParts().
StudioParts completedParts(const StudioParts &parts);

} // namespace vtl
