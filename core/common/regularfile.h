#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace vtl {

// What one read of a project or of a file it names (image, icon, DBC file, point map) may
// take in. The largest projects users build are a few tens of MB and Qt refuses to decode
// an image of more than 256 MB of pixels, so a real file stays far below these; they stop
// a path to something endless (a link to /dev/zero, a growing log) from filling memory.
constexpr qint64 kMaxProjectFileBytes = qint64(256) * 1024 * 1024;
constexpr qint64 kMaxAssetFileBytes = qint64(256) * 1024 * 1024;

// Reads a whole file that is a regular file once links are resolved, of at most maxBytes.
// A FIFO, a device or a folder is refused before it is read (opening one for reading could
// wait forever for a writer or act on a device). On failure returns nothing and, when
// reason is given, stores why: the system's text or a translated one; the caller names
// the file.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, QString *reason = nullptr);

// Opens the same files for reading, and nothing else, for a reader that takes only a part of
// one (an image's header).
bool openRegularFile(const QString &path, QFile &file, qint64 maxBytes, QString *reason = nullptr);

} // namespace vtl
