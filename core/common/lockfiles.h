#pragma once

#include <QString>

namespace vtl {

// Qt's lock files (QLockFile, which the settings objects and the alarm history take before
// they write) are made only where nothing is at their name. Whatever is there already is read
// as another process's lock and waited for: a FIFO holds that read for ever, a folder or a link
// to nothing is never found stale and is waited for as long as the caller waits, and a file
// that looks stale is deleted. So only a lock's own record may stand there: a regular file
// whose first line is a process id, followed by the program's name and host, or a file still
// empty, which a lock being made holds for an instant.

// The first of the names a lock at the path uses, itself and "<path>.rmlock" (taken to remove
// a stale one), at which something else stands (a FIFO, a device, a folder, a link to anything,
// a file of other text), looked at without following links or opening anything that could
// wait; empty when there is none. reason, when given, says what it is, in the interface's
// language.
QString entryInTheWayOfLock(const QString &lockPath, QString *reason = nullptr);

} // namespace vtl
