#include "core/common/imagefile.h"

#include "core/common/regularfile.h"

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
}

} // namespace vtl
