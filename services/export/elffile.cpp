/*
 * Reads the library search paths out of the bytes of an ELF file without loading it as a program.
 * The header leads to the section table, the first dynamic section there holds pairs of tag and
 * value, and the string table it links to turns a value into text, which is split at colons. Table
 * and string reads go through one reader that knows the file's width and byte order and checks the
 * bounds. Input that cannot be followed gives an empty or shorter list, with no error reported.
 */
#include "services/export/elffile.h"

#include <QFile>
#include <QtEndian>

namespace vtl {

namespace {

constexpr quint32 kSectionDynamic = 6; // SHT_DYNAMIC
constexpr quint64 kTagNull = 0;        // DT_NULL
constexpr quint64 kTagRpath = 15;      // DT_RPATH
constexpr quint64 kTagRunpath = 29;    // DT_RUNPATH

// Reads the little- or big-endian ELF of either class through bounds-checked accessors.
class ElfReader
{
public:
    explicit ElfReader(const QByteArray &bytes)
        : m_bytes(bytes)
    {
        // A 32-bit header has 52 bytes, the least either class needs, so bytes 4 (class) and 5
        // (byte order) exist. The literal is split because "E" is a hex digit and would otherwise
        // join the escape.
        m_valid = bytes.size() >= 52 && bytes.startsWith("\x7f" "ELF") && (bytes.at(4) == 1 || bytes.at(4) == 2)
            && (bytes.at(5) == 1 || bytes.at(5) == 2);
        if (m_valid) {
            m_wide = bytes.at(4) == 2;
            m_little = bytes.at(5) == 1;
        }
    }

    bool valid() const { return m_valid; }
    bool wide() const { return m_wide; }

    bool read(quint64 offset, int width, quint64 *value) const
    {
        // Subtracting avoids a sum that could wrap round for a huge offset. In a file of 100
        // bytes, 4 bytes at offset 98 are refused, as only 2 are left.
        if (offset > quint64(m_bytes.size()) || quint64(m_bytes.size()) - offset < quint64(width))
            return false;
        const uchar *p = reinterpret_cast<const uchar *>(m_bytes.constData()) + offset;
        switch (width) {
        case 2:
            *value = m_little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
            return true;
        case 4:
            *value = m_little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
            return true;
        case 8:
            *value = m_little ? qFromLittleEndian<quint64>(p) : qFromBigEndian<quint64>(p);
            return true;
        default:
            return false;
        }
    }

    // A word of the file's class: 8 bytes in a 64-bit file, 4 in a 32-bit one.
    bool word(quint64 offset, quint64 *value) const { return read(offset, m_wide ? 8 : 4, value); }

    QByteArray string(quint64 offset, quint64 end) const
    {
        if (offset >= end || end > quint64(m_bytes.size()))
            return QByteArray();
        const char *start = m_bytes.constData() + offset;
        const qsizetype limit = qsizetype(end - offset);
        const qsizetype length = qstrnlen(start, size_t(limit));
        // Text with no zero byte before the end counts as damaged and gives an empty result.
        // Otherwise the bytes are copied, so the result does not depend on the file staying
        // mapped.
        return length < limit ? QByteArray(start, length) : QByteArray();
    }

private:
    // A reference, not a copy: the bytes must outlive the reader.
    const QByteArray &m_bytes;
    bool m_valid = false;
    bool m_wide = false;
    bool m_little = true;
};

struct Section
{
    quint64 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint64 link = 0;
};

bool readSection(const ElfReader &elf, quint64 tableOffset, quint64 entrySize, quint64 index, Section *section)
{
    // The type is at 4 in both classes; the other fields lie further apart in a 64-bit entry,
    // whose offset and size take 8 bytes. After a failure the section may be partly filled.
    const quint64 at = tableOffset + index * entrySize;
    if (elf.wide()) {
        return elf.read(at + 4, 4, &section->type) && elf.read(at + 24, 8, &section->offset)
            && elf.read(at + 32, 8, &section->size) && elf.read(at + 40, 4, &section->link);
    }
    return elf.read(at + 4, 4, &section->type) && elf.read(at + 16, 4, &section->offset)
        && elf.read(at + 20, 4, &section->size) && elf.read(at + 24, 4, &section->link);
}

} // namespace

QStringList elfLibrarySearchPaths(const QByteArray &bytes)
{
    const ElfReader elf(bytes);
    if (!elf.valid())
        return {};
    quint64 tableOffset = 0;
    quint64 entrySize = 0;
    quint64 count = 0;
    const bool header = elf.wide()
        ? elf.read(40, 8, &tableOffset) && elf.read(58, 2, &entrySize) && elf.read(60, 2, &count)
        : elf.read(32, 4, &tableOffset) && elf.read(46, 2, &entrySize) && elf.read(48, 2, &count);
    // Entries may be larger than the class's own 64 or 40 bytes, since the size serves as the
    // step, but smaller ones would not hold all the fields.
    if (!header || entrySize < (elf.wide() ? 64u : 40u))
        return {};

    QStringList paths;
    for (quint64 i = 0; i < count; ++i) {
        Section dynamic;
        if (!readSection(elf, tableOffset, entrySize, i, &dynamic) || dynamic.type != kSectionDynamic)
            continue;
        Section strings;
        if (!readSection(elf, tableOffset, entrySize, dynamic.link, &strings))
            return {};
        const quint64 stringsEnd = strings.offset + strings.size;
        const quint64 entry = elf.wide() ? 16 : 8;
        for (quint64 at = dynamic.offset; at + entry <= dynamic.offset + dynamic.size; at += entry) {
            quint64 tag = 0;
            quint64 value = 0;
            // The null tag ends the list even when the section goes on; paths found before an
            // unreadable entry are kept.
            if (!elf.word(at, &tag) || !elf.word(at + entry / 2, &value) || tag == kTagNull)
                break;
            if (tag != kTagRunpath && tag != kTagRpath)
                continue;
            // The value counts from the start of the string table: with the table at 1000, a value
            // of 20 reads from 1020.
            const QString text = QFile::decodeName(elf.string(strings.offset + value, stringsEnd));
            for (const QString &path : text.split(u':', Qt::SkipEmptyParts))
                paths << path;
        }
        break;
    }
    return paths;
}

QStringList elfLibrarySearchPathsOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return {};
    // Mapped, not read: a program with its debug information can be hundreds of megabytes,
    // of which only the headers and the dynamic section are looked at.
    if (uchar *mapped = file.map(0, file.size())) {
        // The byte array only points into the mapping, so parsing must finish before the unmap;
        // the returned strings own their text.
        const QStringList paths =
            elfLibrarySearchPaths(QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), file.size()));
        file.unmap(mapped);
        return paths;
    }
    // Where mapping fails, at most the first 64 MiB are read, and whatever lies beyond counts as
    // unreadable.
    return elfLibrarySearchPaths(file.read(qMin<qint64>(file.size(), 64 * 1024 * 1024)));
}

} // namespace vtl
