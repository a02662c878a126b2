#pragma once

#include "services/export/exportfilesystem.h"

#include <QString>
#include <QStringList>

namespace vtl {

inline const QString kRuntimeFileListName = QStringLiteral("runtime-files.txt");

// The entries of the Runtime's file list in the folder, trimmed, in file order; empty
// when the list is missing, unreadable or blank.
QStringList readRuntimeFileList(const QString &runtimeFolder);

// Copies the Runtime's files into the working folder: the listed entries, or the whole
// Runtime folder without the Studio. Nothing at a path in `skip` is copied (the
// export's own working and target folders when they lie inside the Runtime folder).
bool copyRuntimeFiles(const QString &runtimeFolder, const QString &workingFolder, QString *error,
                      const QStringList &skip = {}, const ExportFileSystem &files = ExportFileSystem::real());

// Copies one file, link or folder tree; a link is recreated, never followed.
bool copyTree(const QString &source, const QString &destination, QString *error,
              const ExportFileSystem &files = ExportFileSystem::real());

// The CAN adapter libraries and folders the adapter layer loads from beside the program,
// taken from the first source folder that has each of them.
bool copyCanAdapterFiles(const QStringList &sourceFolders, const QString &destination, QString *error,
                         const ExportFileSystem &files = ExportFileSystem::real());

// The fixed adapter names of this platform.
QStringList canAdapterFileNames();
QStringList canAdapterFolderNames();

// Whether two file names name the same file here: case-insensitively on Windows, exactly
// elsewhere.
bool sameFileName(const QString &a, const QString &b);

} // namespace vtl
