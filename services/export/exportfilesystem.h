#pragma once

#include <QFileDevice>
#include <QString>


namespace vtl {

class Project;
struct ExportAppearance;

// Moves a folder that is no link with QDir::rename, a file with QFile::rename, and a link
// as the link itself (one whose target is gone included).
bool renamePath(const QString &from, const QString &to);

// The points between the export's steps where what it has done so far is on the disk as a
// kill would leave it, in the order it passes them.
enum class ExportStep {
    TargetLocked,      // the target's lock taken
    Swept,             // what ended exports left removed, a folder they left aside put back
    WorkingFolderMade, // the working folder and its lock made
    RuntimeCopied,     // the Runtime's files, adapter libraries and licence texts copied
    ProgramWritten,    // the program named, its version block and icon written
    AssetsCopied,      // the referenced files and the icon copied
    ProjectWritten,    // the project and the appearance file written
    TargetChecked,     // the old application looked at where it stands
    MovedAside,        // the old application moved aside
    Confirmed,         // what was moved aside found to be what was looked at
    MovedIntoPlace,    // the new application at the target
};

// Every change the export makes to the file system goes through one of these calls, so
// that a test can make any single step fail and see what is left behind. Reading
// (listings, the file list, the adapter configuration) goes to the file system directly.
class ExportFileSystem
{
public:
    virtual ~ExportFileSystem();

    // The real file system.
    static const ExportFileSystem &real();

    virtual bool copyFile(const QString &from, const QString &to) const;
    virtual bool setPermissions(const QString &path, QFileDevice::Permissions permissions) const;
    virtual bool createLink(const QString &target, const QString &linkPath) const;
    virtual bool makePath(const QString &path) const;
    // Creates one folder; false when anything is at the path already.
    virtual bool makeFolder(const QString &path) const;
    virtual bool renameFile(const QString &from, const QString &to) const;
    virtual bool renamePath(const QString &from, const QString &to) const;
    virtual bool removeFile(const QString &path) const;
    virtual bool removeTree(const QString &path) const;
    virtual bool saveProject(const Project &project, const QString &path, QString *error) const;
    virtual bool writeAppearance(const QString &folder, const ExportAppearance &appearance,
                                 QString *error) const;
    // Called as the export passes each point; does nothing here.
    virtual void reached(ExportStep step) const;
    // Called as a look at a folder has listed what is in it, before the folders in it are
    // listed; does nothing here.
    virtual void listed(const QString &folder) const;
};

} // namespace vtl
