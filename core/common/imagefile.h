#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QString>

namespace vtl {

// An image reader over a file read whole through readRegularFile: a path naming a FIFO or a
// device never blocks it, and a file over the limit is never taken in. Otherwise it reads
// as a QImageReader given the path: the suffix suggests the format, unless the caller lets
// the content decide. When the file cannot be read, the reader has no device and reads
// nothing, and reason() says why.
class ImageFileReader
{
public:
    explicit ImageFileReader(const QString &path);
    ImageFileReader(const ImageFileReader &) = delete;
    ImageFileReader &operator=(const ImageFileReader &) = delete;

    QImageReader &reader() { return m_reader; }
    // Empty when the file was read.
    const QString &reason() const { return m_reason; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QImageReader m_reader;
    QString m_reason;
};

} // namespace vtl
