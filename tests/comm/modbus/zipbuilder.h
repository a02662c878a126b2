/*
 * Turns a list of entries into archive bytes held in memory. add() queues an entry and hands it
 * back for changes, then build() writes the local headers with their contents, the central
 * directory and the end record. Nothing is compressed here, so an entry with a method other than 0
 * needs its payload supplied already packed. build() leaves the entries alone and can run again.
 */
#pragma once

// Builds small ZIP archives for reader tests, with hooks to break them on purpose.
#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <array>

namespace vtl::testing {

inline quint32 zipCrc32(const QByteArray &data)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data)
        c = table[(c ^ quint8(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

struct ZipEntry
{
    QByteArray name;
    QByteArray data;          // what the entry holds once extracted
    QByteArray payload;       // bytes as stored; empty means data itself
    quint16 method = 0;
    quint16 flags = 0;
    qint64 declaredSize = -1; // uncompressed size written in the headers; -1: data.size()
    bool wrongCrc = false;
};

class ZipBuilder
{
public:
    // The reference points into the list, so change the entry before the next add(), which may
    // move it.
    ZipEntry &add(const QByteArray &name, const QByteArray &data)
    {
        m_entries.append(ZipEntry{name, data, {}, 0, 0, -1, false});
        return m_entries.last();
    }

    QByteArray build(const QByteArray &comment = {}) const
    {
        QByteArray out;
        QByteArray directory;
        for (const ZipEntry &e : m_entries) {
            // Only method 0 falls back to data; another method with an empty payload stores zero
            // bytes.
            const QByteArray stored = e.payload.isEmpty() && e.method == 0 ? e.data : e.payload;
            // The checksum covers the extracted data, not the stored bytes; flipping its lowest
            // bit guarantees a mismatch.
            const quint32 crc = zipCrc32(e.data) ^ (e.wrongCrc ? 1u : 0u);
            const quint32 size = quint32(e.declaredSize < 0 ? e.data.size() : e.declaredSize);
            // Taken before the local header is appended. After a first entry "a" holding "hi", the
            // second starts at 30 + 1 + 2 = 33.
            const quint32 offset = quint32(out.size());
            out += u32(0x04034B50) + u16(20) + u16(e.flags) + u16(e.method) + u32(0) + u32(crc)
                   + u32(quint32(stored.size())) + u32(size) + u16(quint16(e.name.size())) + u16(0) + e.name
                   + stored;
            directory += u32(0x02014B50) + u16(20) + u16(20) + u16(e.flags) + u16(e.method) + u32(0)
                         + u32(crc) + u32(quint32(stored.size())) + u32(size) + u16(quint16(e.name.size()))
                         + u16(0) + u16(0) + u16(0) + u16(0) + u32(0) + u32(offset) + e.name;
        }
        const quint32 directoryOffset = quint32(out.size());
        out += directory;
        out += u32(0x06054B50) + u16(0) + u16(0) + u16(quint16(m_entries.size()))
               + u16(quint16(m_entries.size())) + u32(quint32(directory.size())) + u32(directoryOffset)
               + u16(quint16(comment.size())) + comment;
        return out;
    }

private:
    static QByteArray u16(quint16 v)
    {
        QByteArray b(2, Qt::Uninitialized);
        qToLittleEndian(v, b.data());
        return b;
    }
    static QByteArray u32(quint32 v)
    {
        QByteArray b(4, Qt::Uninitialized);
        qToLittleEndian(v, b.data());
        return b;
    }

    QList<ZipEntry> m_entries;
};

} // namespace vtl::testing
