/*
 * Carries out an export's changes to the file system, passing each virtual call on to Qt, the
 * project or the appearance writer and returning its success. The class keeps no data, so one
 * shared constant object serves every caller. The only choice made here is how to move a path,
 * which depends on what stands at the source.
 */
#include "services/export/exportfilesystem.h"

#include "core/project/project.h"
#include "gui/appearancefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace vtl {

bool renamePath(const QString &from, const QString &to)
{
    const QFileInfo info(from);
    // Tested before isDir, which follows links: a link to a folder would otherwise be taken for
    // the folder.
    if (info.isSymLink() || info.isJunction()) {
        // QFile looks through a link to decide that its source exists; a dangling one never
        // would. The link itself is what moves.
        std::error_code error;
        std::filesystem::rename(info.filesystemFilePath(), QFileInfo(to).filesystemFilePath(), error);
        return !error;
    }
    if (info.isDir())
        return QDir().rename(from, to);
    return QFile::rename(from, to);
}

ExportFileSystem::~ExportFileSystem() = default;

const ExportFileSystem &ExportFileSystem::real()
{
    static const ExportFileSystem files;
    return files;
}

bool ExportFileSystem::copyFile(const QString &from, const QString &to) const
{
    // QFile::copy does not overwrite: it fails when the target exists.
    return QFile::copy(from, to);
}

bool ExportFileSystem::setPermissions(const QString &path, QFileDevice::Permissions permissions) const
{
    return QFile::setPermissions(path, permissions);
}

bool ExportFileSystem::createLink(const QString &target, const QString &linkPath) const
{
    return QFile::link(target, linkPath);
}

bool ExportFileSystem::makePath(const QString &path) const
{
    return QDir().mkpath(path);
}

bool ExportFileSystem::makeFolder(const QString &path) const
{
    return QDir().mkdir(path);
}

bool ExportFileSystem::renameFile(const QString &from, const QString &to) const
{
    return QFile::rename(from, to);
}

bool ExportFileSystem::renamePath(const QString &from, const QString &to) const
{
    // The qualifier is needed: the plain name would find this member and call it without end.
    return vtl::renamePath(from, to);
}

bool ExportFileSystem::removeFile(const QString &path) const
{
    return QFile::remove(path);
}

bool ExportFileSystem::removeTree(const QString &path) const
{
    // A folder that does not exist counts as removed.
    return QDir(path).removeRecursively();
}

bool ExportFileSystem::saveProject(const Project &project, const QString &path, QString *error) const
{
    return project.saveForExport(path, error);
}

bool ExportFileSystem::writeAppearance(const QString &folder, const ExportAppearance &appearance,
                                       QString *error) const
{
    return writeAppearanceFile(folder, appearance.themeMode, appearance.themeColor, appearance.language, error);
}

void ExportFileSystem::reached(ExportStep) const
{
}

void ExportFileSystem::listed(const QString &) const
{
}

} // namespace vtl
