#pragma once

#include <QString>

class QFile;

namespace vtl {

// The staging folder beside the installation is written and emptied by the update. Nothing
// there is ever reached through a link: a link in its place could point at any folder of the
// user's, whose content the update would then write over or delete.

// True for a symbolic link or a junction at the path (whatever it points to, if anything).
bool isLinkEntry(const QString &path);

// Whether the update may act on the path at all: an empty path would be taken for the
// current folder and a relative one for something in it, which belongs to someone else.
bool isAbsoluteUpdatePath(const QString &path);
// Why a path is no path the update acts on.
QString notAbsoluteMessage(const QString &path);

// Whether one folder is the other or lies inside it: by the paths, links resolved, and, on
// this platform, by the identity of what exists there (a file system that ignores letter
// case takes another spelling for the same folder).
bool foldersOverlap(const QString &a, const QString &b);

// Removes the folder with everything in it; a link at the path is removed alone, its target
// untouched. A plain file at the path is not the update's and stays. True when no folder or
// link is left there; false, with nothing removed, for a path that is not absolute.
bool removeFolderNoFollow(const QString &path);

// Creates the file afresh for writing: whatever was at the path (a link included) is removed
// first, and the file is opened only if it is new, so no write goes through a link. False for
// a path that is not absolute.
bool createFreshFile(QFile &file, const QString &path);

// Why a staging folder that is a link is not used.
QString stagingLinkMessage(const QString &path);

// Goes through what an unpack left in the folder: anything but files, folders and links (a
// device, a FIFO, a socket) refuses the package, with the message naming the first one; the
// set-user-ID, set-group-ID and sticky bits and the right of others to write are taken off
// every file and folder, whatever the archive asked for.
bool settleUnpackedFiles(const QString &folder, QString *message);

// Whether a swap script started on this staging folder still runs (it may wait for the
// Studio that started it to end before it writes its journal).
bool swapScriptRuns(const QString &stagingFolder, const QString &scriptName);

// A tool's words shortened for a message: at most a few lines of at most a few hundred
// characters, an ellipsis where something was cut.
QString shortenToolOutput(const QString &text);

} // namespace vtl
