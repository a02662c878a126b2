#pragma once

#include <QString>

namespace vtl {

// The most an application name takes as a file or folder name, in the bytes the system stores
// (UTF-8): a file name holds 255, and what is added to it must still fit (".conf" and a save
// file's suffix for the settings, ".<six>.partial.lock" and ".old.<n>" for an export).
constexpr int kMaxAppFileNameBytes = 200;

// The application name as a folder and program name: trimmed, characters that no file
// name may hold replaced by "_", cut to whole characters within kMaxAppFileNameBytes, dots
// removed at its end and at its start (a name of dots alone would name the folder itself or
// its parent, one with a leading dot a hidden file), "Vantelo App" when nothing is left.
QString defaultAppName(const QString &appName);

// Whether the name is one entry of a folder as it stands: not empty, neither "." nor "..",
// no leading dot, no separator (either slash), no drive ("C:"), no control character, and
// within kMaxAppFileNameBytes.
bool isPlainEntryName(const QString &name);

// The project's application name where the programs keep something under it (the Runtime's
// settings file and alarm history): the name as it stands when it is a plain file name, so
// that what was kept under it is found again, else defaultAppName of it. A project file is
// anyone's input: the name never leads out of the folder it is put in. An empty name stays
// empty (Qt names the program after its executable then).
QString applicationFileName(const QString &appName);

} // namespace vtl
