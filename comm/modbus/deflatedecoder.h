#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vtl {

// Decodes a raw DEFLATE stream (no zlib or gzip wrapper) whose decoded size is known
// in advance, as ZIP entries are. Strict: the stream must produce exactly expectedSize
// bytes and end in its last input byte; anything else gives no output at all.
std::optional<QByteArray> inflateRaw(QByteArrayView compressed, qint64 expectedSize);

struct ZlibInflated
{
    QByteArray data;
    bool cut = false; // the stream holds more than the limit; data is its first bytes
};

// Decodes a zlib stream (two-byte header, DEFLATE data, Adler-32 of the output) of
// unknown decoded size, keeping at most outputLimit bytes. Where the output would pass the
// limit, decoding stops there: data is the output's first outputLimit bytes and cut is set,
// so a small stream that expands without end costs no more than the limit. Bytes after the
// last block are allowed; when four or more follow it, the first four must be the
// checksum of the output (fewer are taken as a stream written without one). No result for
// a bad header, a preset dictionary, data that breaks the format or ends before the last
// block (unless the limit was reached first), or a checksum that does not match.
std::optional<ZlibInflated> inflateZlib(QByteArrayView compressed, qint64 outputLimit);

} // namespace vtl
