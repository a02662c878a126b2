#pragma once

#include <QString>
#include <QtGlobal>

namespace vtl {

// Whether the file system that holds the path (or would hold it: the nearest folder above it
// that exists) has less room left than a write of `bytes` takes, at least one block, or no
// free file entry. Asked after a write there failed, it tells a full disk from other
// reasons. False when the file system cannot be asked.
bool lacksRoomFor(const QString &path, qint64 bytes = 0);

// "Not enough disk space to write <path>", the path in native form.
QString noRoomMessage(const QString &path);

} // namespace vtl
