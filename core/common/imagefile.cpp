#include "core/common/imagefile.h"

#include "core/common/regularfile.h"

#include <QFileInfo>

namespace vtl {

ImageFileReader::ImageFileReader(const QString &path)
{
    if (path.isEmpty())
        return;
    std::optional<QByteArray> bytes = readRegularFile(path, kMaxAssetFileBytes, &m_reason);
    if (!bytes)
        return;
    m_bytes = std::move(*bytes);
    m_buffer.setBuffer(&m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
    // As a reader given the file name would: the suffix suggests the format.
    m_reader.setFormat(QFileInfo(path).suffix().toLower().toLatin1());
}

} // namespace vtl
