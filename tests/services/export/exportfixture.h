#pragma once

// Folders the export tests build and compare: files written with their parents, and a
// folder's whole content (names, bytes, link targets, modes) as one comparable listing;
// and files of the kinds a project refers to, as their readers accept them.
#include "common/files.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <unistd.h>

namespace vtltest {

// A link's target text as stored (QFileInfo gives only the resolved path in this Qt).
inline QString linkText(const QString &path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buffer, int(n)));
}

// Every entry below the folder by relative path: "dir/" for a folder, "name -> target" for
// a link (its target text as stored), "name" for a file; sorted.
inline QStringList treeListing(const QString &folder)
{
    QStringList listing;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString rel = root.relativeFilePath(path);
        if (info.isSymLink())
            listing << rel + QStringLiteral(" -> ") + linkText(path);
        else if (info.isDir())
            listing << rel + u'/';
        else
            listing << rel;
    }
    listing.sort();
    return listing;
}

// The listing with each file's bytes and permissions, for "left exactly as it was".
inline QMap<QString, QByteArray> treeSnapshot(const QString &folder)
{
    QMap<QString, QByteArray> snapshot;
    const QDir root(folder);
    for (const QString &entry : treeListing(folder)) {
        const QString path = root.filePath(entry.section(QStringLiteral(" -> "), 0, 0));
        const QFileInfo info(path);
        QByteArray content = QByteArray::number(int(info.permissions()), 16) + ':';
        if (!info.isSymLink() && info.isFile()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                content += file.readAll();
        }
        snapshot.insert(entry, content);
    }
    return snapshot;
}

// A small PNG picture of one colour; pictures of different colours differ byte for byte.
inline QByteArray pictureBytes(const QColor &colour = QColor(0x33, 0x66, 0xcc), int width = 8, int height = 6)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A CAN database with one message of that name.
inline QByteArray dbcBytes(const QByteArray &message = "Status")
{
    return "VERSION \"\"\n\nBS_:\n\nBU_: ECU\n\nBO_ 256 " + message
        + ": 8 ECU\n SG_ Speed : 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" Vector__XXX\n";
}

// A Modbus point map of the device of that name, without points.
inline QByteArray pointMapBytes(const QByteArray &device = "Pump")
{
    return R"({"schema": "vantelo.modbus-map/v1", "device": {"name": ")" + device + R"("}, "points": []})";
}

// A minimal 64-bit little-endian ELF shared object whose dynamic section names only the
// search path as its RUNPATH: the part of a program the export reads, and nothing else.
inline QByteArray elfWithRunpath(const QByteArray &runpath)
{
    const auto u16 = [](QByteArray &b, qsizetype at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); };
    const auto u32 = [](QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); };
    const auto u64 = [](QByteArray &b, qsizetype at, quint64 v) { qToLittleEndian<quint64>(v, b.data() + at); };
    const QByteArray dynstr = QByteArray(1, '\0') + runpath + '\0';
    QByteArray dynamic(32, '\0');
    u64(dynamic, 0, 29); // DT_RUNPATH
    u64(dynamic, 8, 1);  // at offset 1 of the string table
    const QByteArray names = QByteArray(".dynstr\0.dynamic\0.shstrtab\0", 27);
    const QByteArray shstrtab = QByteArray(1, '\0') + names;

    const qsizetype dynstrAt = 64;
    const qsizetype dynamicAt = (dynstrAt + dynstr.size() + 7) / 8 * 8;
    const qsizetype shstrtabAt = dynamicAt + dynamic.size();
    const qsizetype sectionsAt = (shstrtabAt + shstrtab.size() + 7) / 8 * 8;
    QByteArray elf(sectionsAt + 4 * 64, '\0');
    elf.replace(0, 4, "\x7f" "ELF");
    elf[4] = 2; // 64-bit
    elf[5] = 1; // little-endian
    elf[6] = 1; // version
    u16(elf, 16, 3);  // a shared object
    u16(elf, 18, 62); // x86-64
    u32(elf, 20, 1);
    u64(elf, 40, quint64(sectionsAt));
    u16(elf, 52, 64);
    u16(elf, 58, 64);
    u16(elf, 60, 4);
    u16(elf, 62, 3);
    elf.replace(dynstrAt, dynstr.size(), dynstr);
    elf.replace(dynamicAt, dynamic.size(), dynamic);
    elf.replace(shstrtabAt, shstrtab.size(), shstrtab);
    const auto section = [&](int index, quint32 name, quint32 type, qsizetype at, qsizetype size, quint32 link,
                             quint64 entry) {
        const qsizetype h = sectionsAt + index * 64;
        u32(elf, h, name);
        u32(elf, h + 4, type);
        u64(elf, h + 24, quint64(at));
        u64(elf, h + 32, quint64(size));
        u32(elf, h + 40, link);
        u64(elf, h + 48, 8);
        u64(elf, h + 56, entry);
    };
    section(1, 1, 3, dynstrAt, dynstr.size(), 0, 0);      // .dynstr, a string table
    section(2, 9, 6, dynamicAt, dynamic.size(), 1, 16);   // .dynamic, its strings in section 1
    section(3, 18, 3, shstrtabAt, shstrtab.size(), 0, 0); // .shstrtab
    return elf;
}

} // namespace vtltest
