#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vtl {

// Decodes a raw DEFLATE stream (no zlib or gzip wrapper) whose decoded size is known
// in advance, as ZIP entries are. Strict: the stream must produce exactly expectedSize
// bytes and end in its last input byte; anything else gives no output at all.
std::optional<QByteArray> inflateRaw(QByteArrayView compressed, qint64 expectedSize);

} // namespace vtl
