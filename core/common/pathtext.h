#pragma once

#include <QByteArray>
#include <QString>

namespace vtl {

// Whether the path's text names on disk what it says. A name whose bytes are not valid
// UTF-8 reaches the programs as text with replacement characters (from the command line, a
// file dialog, the program's own folder), and that text names another file or none: read
// from or written to, it would act on something the user never chose. A replacement
// character is taken as text only where a name on disk holds it as such.
bool pathSurvivesText(const QString &path);

// True for such a path; otherwise false with the message that names it.
bool checkPathText(const QString &path, QString *error);

// For a path whose own bytes are known (a word of the command line, the program's own
// path): true when its text gives back exactly those bytes; otherwise false with the same
// message. The text alone cannot tell: a folder whose name is the replacement characters
// themselves makes a name that lost its bytes look as if it were there.
bool checkPathBytes(const QString &path, const QByteArray &bytes, QString *error);

// The bytes the system names the running program's folder by, where it tells them (Linux:
// the link /proc/self/exe); elsewhere the bytes of the program's folder as Qt gives its text.
QByteArray programFolderBytes();

} // namespace vtl
