#pragma once

#include <QByteArray>
#include <QStandardPaths>
#include <QString>

class QUrl;

namespace vtl {

// One rule wherever text becomes a path (a word of the command line, a file dialog's answer,
// the program's own folder, the current folder, a file a project names): the text is taken
// only where it names on disk the bytes it stands for. A name whose bytes are not valid UTF-8
// reaches the programs as text with replacement characters, and that text names another file
// (a twin whose name holds the replacement characters themselves) or none: read from or
// written to, it would act on something the user never chose. Such a name is refused with a
// message that shows its bytes.

// Whether the path's text names on disk what it says. A name is judged by the bytes its text
// stands for (valid UTF-8, a replacement character among them): it is refused only where
// another name of its folder, listed by its bytes, reads as the same text (which of the two
// was meant the text cannot tell), so a name that is not there yet is a new name of those
// bytes. A relative path is taken only from a current folder whose text names it.
bool pathSurvivesText(const QString &path);

// True for such a path; otherwise false with the message: the path and the other name that
// reads the same, by their bytes.
bool checkPathText(const QString &path, QString *error);

// For a path whose own bytes are known (a word of the command line, the program's own
// path): true when its text gives back exactly those bytes; otherwise false with the
// message that shows those bytes. The text alone cannot tell: a folder whose name is the
// replacement characters themselves makes a name that lost its bytes look as if it were there.
bool checkPathBytes(const QString &path, const QByteArray &bytes, QString *error);

// Whether the current folder's text (QDir::currentPath(), which makes relative paths
// absolute) names the folder the system holds as current; otherwise false with the message.
bool checkCurrentFolder(QString *error);

// The bytes the system names the running program's folder by, where it tells them (Linux:
// the link /proc/self/exe); elsewhere the bytes of the program's folder as Qt gives its text.
QByteArray programFolderBytes();

// The running program's folder as text, checked against those bytes; empty with the
// message when the text names another folder or none.
QString runningProgramFolder(QString *error);

// The program's own folders come from its environment (HOME, TMPDIR, the XDG_* folders, the
// search path), whose values are bytes: Qt gives them as text, and a name that is not valid
// UTF-8 comes back as text that names a twin. The bytes of such a path: where its text begins
// with the text of one of those folders, that folder's own bytes followed by the rest;
// otherwise the bytes of its text.
QByteArray environmentPathBytes(const QString &path);

// Whether the path, taken from the environment, names the bytes it was given; otherwise false
// with the message that shows those bytes.
bool checkEnvironmentPath(const QString &path, QString *error);

// The program's own folders as Qt gives them (QStandardPaths::writableLocation,
// QDir::homePath, QDir::tempPath), checked so: empty with the message where the text names
// another folder than the environment's bytes.
QString standardFolder(QStandardPaths::StandardLocation location, QString *error);
QString homeFolder(QString *error);
QString temporaryFolder(QString *error);

// The local file a URL names (a dropped or pasted file), by the bytes its percent-encoding
// stands for, checked as a path of known bytes: empty with the message where its text names
// another file; empty without one for a URL that names no local file.
QString localFileOfUrl(const QUrl &url, QString *error);

// The bytes of a path as they can be shown: valid UTF-8 as it reads, any other byte, and a
// control byte, as \xHH.
QString printablePathBytes(const QByteArray &bytes);

} // namespace vtl
