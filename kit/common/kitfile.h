#pragma once

// The kit's own reading and writing of whole files (its settings, a plot's data), of the same
// kind as the application's: the kit stands on Qt alone.
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace SableQt {

// Reads a whole file that is a regular file once links are resolved, of at most maxBytes. A
// FIFO, a device or a folder is refused before it is opened (a FIFO would wait for ever for
// a writer); nothing on any failure.
std::optional<QByteArray> readRegularKitFile(const QString &path, qint64 maxBytes);

// Whether the path's text names on disk what it says: the twin of vtl::pathSurvivesText
// (core/common/pathtext.h), one rule in two libraries. A name whose bytes are not valid UTF-8
// reaches the kit as text with replacement characters (from a file dialog), and that text
// names another file (a twin whose name holds those characters) or none. A name is judged by
// the bytes its text stands for: refused only where another name of its folder reads the
// same, so a name not there yet is a new one of those bytes. The kit's reader and writer
// refuse a path that does not.
bool kitPathNamesWhatItSays(const QString &path);

// The twin of the application's vtl::writeFileAtomically (core/common/atomicfile.h): one
// behaviour in two libraries, as the kit stands on Qt alone and cannot call that one. A
// change to one is made to both; the writers' tests run the same table against the two, and
// tests_file_writes names any other place that writes a file by its path.
// Writes a whole file only where what the path finally leads to (after its links) is a
// regular file or nothing yet, through a temporary file beside it that replaces it in one
// rename once it is wholly on disk: a refused target stays as it was, and a failed write (a
// full disk, a kill) leaves the old file whole. A link to a regular file keeps working.
// fill writes the content into the device it is given and returns false when it cannot;
// text opens the device in text mode (the platform's line ends). True when all is written.
bool writeKitFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &fill, bool text);

// Writes all of bytes to the device, over writes the system cuts short; false when it takes no more.
bool writeAllKitBytes(QIODevice &device, const QByteArray &bytes);

// Moves what is at path (a link itself, not what it leads to) to the first name in its folder
// that nothing holds, a link to nothing included: name, then name + "-2", "-3" ... Nothing is
// ever replaced: the move is one rename that refuses a taken name (or, where the file system
// has none, a second hard link and then the old name's removal). Returns the new path; empty
// when nothing could be moved. Twin of vtl::moveFileAside in core, as the writers are.
QString moveKitFileAside(const QString &path, const QString &name);

} // namespace SableQt
