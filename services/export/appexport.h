#pragma once

#include "core/common/appfilename.h" // defaultAppName, the application's folder and program name
#include "gui/appearancefile.h"
#include "services/export/exportfilesystem.h"
#include "services/export/resourceeditor.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vtl {

class Project;

// Where an export finds the Runtime and the adapter libraries, and through what it
// touches files and program resources. Empty or null members take the running program's
// folder, the real file system and this platform's resources.
struct ExportEnvironment
{
    QString programFolder;
    const ExportFileSystem *files = nullptr;
    const ResourceEditor *resources = nullptr;
};

// The licence texts of the libraries linked into the Runtime (Snap7's licence, LGPL-3.0, the
// GPL-3.0 it builds on, and how to relink the program with another Snap7 build), as paths
// below ":/vantelo/". An export puts
// each beside the program under the same relative path.
const QStringList &runtimeLicenceTexts();

// The Runtime program in the Studio's own folder (or the given one); empty when missing.
QString findRuntimeExecutable();
QString findRuntimeExecutable(const QString &programFolder);

// The folder an export of that application name into the folder creates (defaultAppName).
QString defaultExportPath(const QString &appName, const QString &folder);

// Whether something is at the export's target already: a file, a folder, or a link (one whose
// target is gone included). The export then needs the permission to replace it.
bool exportTargetExists(const QString &target);

// The files the project refers to (pictures, DBC files, point maps, its icon) that lie
// outside its folder, as absolute paths; an export copies them into the application.
QStringList filesFromOutsideProject(const Project &project);

// Builds the standalone application folder of the project inside targetFolder and returns
// its path (relative when targetFolder is), or an empty text with the message in *error.
// Built in a working folder of its own beside the target and moved into place last, so a
// failure leaves the target as it was; one export at a time works on a target (a second is
// refused while the first runs). A finished export leaves *error empty, or naming, a line
// each, what it found at a working folder's name that no export made and left alone.
// Without an appearance the kit settings are read, which only the GUI thread may do.
// Prints nothing; blocks the calling thread.
QString exportStandaloneApplication(const Project &project, const QString &targetFolder, QString *error,
                                    bool overwrite, const std::optional<ExportAppearance> &appearance = std::nullopt);
QString exportStandaloneApplication(const Project &project, const QString &targetFolder, QString *error,
                                    bool overwrite, const std::optional<ExportAppearance> &appearance,
                                    const ExportEnvironment &environment);

} // namespace vtl
