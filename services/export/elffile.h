#pragma once

#include <QByteArray>
#include <QStringList>

namespace vtl {

// The library search paths an ELF program or library names for itself (its RUNPATH, or
// RPATH), in order, as written ("$ORIGIN" left as it is). Empty for a file that is no ELF
// file (a Windows program), names none, or cannot be read.
QStringList elfLibrarySearchPaths(const QByteArray &bytes);
QStringList elfLibrarySearchPathsOfFile(const QString &path);

} // namespace vtl
