#pragma once

#include <QString>

class QLockFile;

namespace vtl {

// The lock beside the staging folder that lets one update at a time work on an installation.
QString updateLockPath(const QString &stagingFolder);

QString updateInProgressMessage();

// Takes the update lock (the lock file's path is the lock's own), or says why not. A lock is
// "in progress" only while a process holds it; one written on this machine that nothing
// holds is stale, whatever process id it names, and is taken over, or named with what to do
// where it cannot be removed. Anything else at the path (a folder, a link, a device or FIFO,
// a file that holds no lock, a lock of another computer) is named as what it is, with its
// path and what the user can do, so that the update is never refused for ever without a
// word of why. Nothing at the path is ever followed, opened while it may block, or removed
// unless it is a stale lock.
bool takeUpdateLock(QLockFile &lock, QString *problem);

} // namespace vtl
