#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace vtl {

// Every file the programs write goes through here, or, in the widget kit, through its twin
// SableQt::writeKitFileAtomically (kit/common/kitfile.h): one behaviour in two libraries, as
// the kit stands on Qt alone and cannot call this. A change to one is made to both; the
// writers' tests run the same table against the two, and tests_file_writes names any other
// place that writes a file by its path. A file is written only where what the
// path finally leads to (after its links) is a regular file or nothing yet; a device, a FIFO,
// a socket or a folder there is refused with a message naming the path, and left as it was.
// The content goes to a temporary file beside the target that replaces it in one rename once
// it is wholly on disk, so a failed write (a full disk, a kill) leaves the old file whole. A
// link to a regular file keeps working: the file it leads to is written and the link stays.
//
// Messages: "无法写入 <path>: <reason>" when the file cannot be started (refused, not
// creatable), "保存失败: <reason>" when writing or committing it fails.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Content made in pieces: written into the device given, false when it cannot go on. A fill
// that fails for a reason of its own (not the device's) stores that message in reason, and
// the write fails with it as it stands.
using FileFill = std::function<bool(QIODevice &device, QString *reason)>;

// The same as writeFileAtomically for content made in pieces.
bool writeFileAtomicallyWith(const QString &path, const FileFill &fill, QString *error = nullptr);

// Writes all of bytes to the device; false when the device takes no more.
bool writeAllBytes(QIODevice &device, const QByteArray &bytes);

// Moves what is at path (a link itself, not what it leads to) to the first name in its folder
// that nothing holds, a link to nothing included: name, then name + "-2", "-3" ... Nothing is
// ever replaced nor written through a link. Twin of SableQt::moveKitFileAside, as the writers
// are. Returns the new path; empty when nothing could be moved.
QString moveFileAside(const QString &path, const QString &name);

} // namespace vtl
