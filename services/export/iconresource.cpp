/*
 * Turns a picture or ICO file into icon images and puts them into a program's resources. Images
 * travel as a list of entries, either parsed from ICO bytes or drawn at fixed sizes, encoded as
 * ICO and parsed back, so both routes pass the same checks. The writing step first collects the
 * existing icon groups through a reader, then removes them and writes the new images and their
 * directory in a single update. Images and directory are tied only by position: entry k is stored
 * as icon k + 1 and listed under that number.
 */
#include "services/export/iconresource.h"

#include "core/common/errortext.h"
#include "core/common/imagefile.h"
#include "core/common/regularfile.h"
#include "core/i18n/translator.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

namespace vtl {

namespace {

constexpr int kIcoHeaderSize = 6;
constexpr int kIcoEntrySize = 16;
constexpr int kGroupEntrySize = 14;
const int kRenderedSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Does no bounds check: the caller makes sure that at + 2 bytes exist, and u32At likewise needs at
// + 4. The position may be unaligned.
quint16 u16At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The argument's type picks the overload and so the number of bytes appended, which is why callers
// cast: a plain int would be ambiguous.
void appendLe(QByteArray &bytes, quint16 value)
{
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, 2);
}

void appendLe(QByteArray &bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

// Widened before multiplying, so large pictures do not overflow int; a null image counts as 0.
qint64 area(const QImage &image)
{
    return qint64(image.width()) * image.height();
}

struct IconGroup
{
    ResourceName name;
    quint16 language = 0;
    QList<quint16> iconIds;
};

} // namespace

QImage loadAppIcon(const QString &path)
{
    ImageFileReader file(path);
    QImageReader &reader = file.reader();
    reader.setDecideFormatFromContent(true);
    QImage best = reader.read();
    const int count = reader.imageCount();
    // The first image is already read, so the search starts at 1. Only a strictly larger image
    // replaces the best, and a failed jump keeps what was found so far.
    for (int i = 1; count > 1 && i < count; ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QImage next = reader.read();
        if (area(next) > area(best))
            best = next;
    }
    return best;
}

QList<IconEntry> readIcoEntries(const QByteArray &bytes)
{
    if (bytes.size() < kIcoHeaderSize || u16At(bytes, 0) != 0 || u16At(bytes, 2) != 1)
        return {};
    const int count = u16At(bytes, 4);
    QList<IconEntry> entries;
    for (int i = 0; i < count; ++i) {
        // The second entry (i = 1) starts at 6 + 16 = 22, so the file needs at least 38 bytes. One
        // truncated or out-of-range entry rejects the whole file, not just that image.
        const qsizetype at = kIcoHeaderSize + qsizetype(kIcoEntrySize) * i;
        if (bytes.size() < at + kIcoEntrySize)
            return {};
        const quint32 size = u32At(bytes, at + 8);
        const quint32 offset = u32At(bytes, at + 12);
        // In 64 bits: an offset near 4 GiB must not wrap round into the file.
        if (size == 0 || quint64(offset) + size > quint64(bytes.size()))
            return {};
        IconEntry entry;
        entry.width = quint8(bytes.at(at));
        entry.height = quint8(bytes.at(at + 1));
        entry.colorCount = quint8(bytes.at(at + 2));
        entry.planes = u16At(bytes, at + 4);
        // Zero in planes or bit count means the file left it unstated; 1 and 32 are filled in, and
        // these go on into the group directory.
        if (entry.planes == 0)
            entry.planes = 1;
        entry.bitCount = u16At(bytes, at + 6);
        if (entry.bitCount == 0)
            entry.bitCount = 32;
        entry.data = bytes.mid(offset, size);
        entries << entry;
    }
    return entries;
}

QList<IconEntry> icoFromImage(const QImage &image)
{
    QList<IconEntry> entries;
    for (const int size : kRenderedSizes) {
        QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        // A 200 x 100 picture at size 16 becomes 16 x 8 and is drawn at (0, 4), leaving
        // transparent bands above and below.
        const QImage scaled = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        {
            // The block ends the painter before the canvas is written out.
            QPainter painter(&canvas);
            painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
        }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "ico");
        const bool written = writer.write(canvas);
        // Parsing the one-image ICO back yields the encoded data without its file header, with the
        // directory fields the writer chose.
        const QList<IconEntry> one = readIcoEntries(buffer.data());
        if (!written || one.size() != 1)
            return {};
        entries << one.first();
    }
    return entries;
}

QList<IconEntry> appIconEntries(const QString &iconPath, const QImage &image)
{
    QList<IconEntry> entries;
    // The suffix alone decides whether the file is parsed; a PNG named ".ico" fails the header
    // check and falls back to the rendered picture.
    if (iconPath.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive)) {
        if (const std::optional<QByteArray> bytes = readRegularFile(iconPath, kMaxAssetFileBytes))
            entries = readIcoEntries(*bytes);
    }
    if (entries.isEmpty())
        entries = icoFromImage(image);
    return entries;
}

QByteArray iconGroupDirectory(const QList<IconEntry> &entries)
{
    QByteArray directory;
    directory.reserve(kIcoHeaderSize + kGroupEntrySize * entries.size());
    appendLe(directory, quint16(0));
    appendLe(directory, quint16(1));
    appendLe(directory, quint16(entries.size()));
    // Each record matches an ICO entry except at its end, where a 16-bit icon number replaces the
    // 32-bit file offset: 14 bytes instead of 16.
    for (qsizetype k = 0; k < entries.size(); ++k) {
        const IconEntry &entry = entries.at(k);
        directory.append(char(entry.width));
        directory.append(char(entry.height));
        directory.append(char(entry.colorCount));
        directory.append('\0');
        appendLe(directory, entry.planes);
        appendLe(directory, entry.bitCount);
        appendLe(directory, quint32(entry.data.size()));
        appendLe(directory, quint16(k + 1));
    }
    return directory;
}

bool writeIconResource(const QString &executablePath, const QList<IconEntry> &entries, QString *error,
                       const ResourceEditor &editor)
{
    const QString message = translateText("无法写入程序图标: %1").arg(QDir::toNativeSeparators(executablePath));

    QList<IconGroup> groups;
    {
        // The reader lives only in this block, so the program is released before the update
        // begins. A file that cannot be opened fails here even where programs hold no resources.
        const std::unique_ptr<ResourceReader> reader = editor.open(executablePath);
        if (!reader)
            return setError(error, message);
        for (const ResourceName &name : reader->names(ResourceType::GroupIcon)) {
            for (const quint16 language : reader->languages(ResourceType::GroupIcon, name)) {
                IconGroup group{name, language, {}};
                const std::optional<QByteArray> directory = reader->read(ResourceType::GroupIcon, name, language);
                if (directory && directory->size() > 5) {
                    // Icon numbers sit 12 bytes into each record, at 18, 32 and so on. Two images
                    // take 34 bytes, and k = 1 just fits (20 + 14 = 34); a count larger than the
                    // data stops there.
                    const int count = u16At(*directory, 4);
                    for (int k = 0; k < count && 20 + kGroupEntrySize * k <= directory->size(); ++k)
                        group.iconIds << u16At(*directory, 18 + kGroupEntrySize * k);
                }
                // A group whose directory could not be read is kept without icon numbers, so the
                // group itself is still removed.
                groups << group;
            }
        }
    }
    // A program format without resources keeps no icon: the application shows the
    // project's icon itself.
    if (!editor.holdsResources())
        return true;

    const std::unique_ptr<ResourceUpdate> update = editor.begin(executablePath);
    if (!update)
        return setError(error, message);
    // Removal comes before writing because the new numbers 1 to N may equal old ones in the same
    // language.
    for (const IconGroup &group : groups) {
        update->remove(ResourceType::GroupIcon, group.name, group.language);
        for (const quint16 id : group.iconIds)
            update->remove(ResourceType::Icon, ResourceName::fromNumber(id), group.language);
    }
    // The new group takes over the first old group's name and language, and its images use that
    // language too.
    const ResourceName name = groups.isEmpty() ? ResourceName::fromText(QStringLiteral("IDI_ICON1"))
                                               : groups.first().name;
    const quint16 language = groups.isEmpty() ? 0 : groups.first().language;
    bool allWritten = true;
    for (qsizetype k = 0; k < entries.size() && allWritten; ++k)
        allWritten = update->write(ResourceType::Icon, ResourceName::fromNumber(quint16(k + 1)), language,
                                   entries.at(k).data);
    const bool groupWritten =
        allWritten && update->write(ResourceType::GroupIcon, name, language, iconGroupDirectory(entries));
    // Runs on failure as well: a failed write discards the whole update, leaving the old icons in
    // place.
    const bool ended = update->end(!groupWritten);
    if (!groupWritten || !ended)
        return setError(error, message);
    return true;
}

} // namespace vtl
