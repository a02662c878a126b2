/*
 * Turns the bytes of an XLSX file into sheets of cell texts in three layers: a ZIP reader that
 * finds and unpacks entries, a template that runs an XML pull parser over one entry, and a
 * workbook reader that assembles the result. The order of steps is fixed: relationships give the
 * entry names the sheet list needs, and shared strings must be loaded before a cell can refer to
 * them. One budget of extracted bytes and one of items cover the whole workbook, so many small
 * parts are limited like a single big one. A part that fails to read ends the import with an error
 * text, not with a partial workbook.
 */
#include "comm/modbus/xlsxreader.h"

#include "comm/modbus/deflatedecoder.h"
#include "core/common/decimaltext.h"
#include "core/common/errortext.h"
#include "core/common/regularfile.h"
#include "core/i18n/translator.h"

#include <QDir>
#include <QHash>
#include <QXmlStreamReader>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdint>

namespace vtl {

namespace {

// Limits that keep a hostile or broken file from taking unbounded memory or time.
constexpr qint64 kMaxArchiveBytes = 0x8000000;    // 128 MiB of input
constexpr qint64 kMaxExtractedBytes = 0x4000000;  // 64 MiB of XML per workbook
constexpr qint64 kMaxItems = 0x200000;            // shared strings, row slots and cell slots
// Both limits are inclusive for the one-based numbers of a reference: row 1048576 and column XFD
// (24 * 676 + 6 * 26 + 4 = 16384) are the last accepted.
constexpr int kMaxRows = 0x100000;
constexpr int kMaxColumns = 16384;

// The signatures are the numbers their bytes give when read little-endian: 0x06054B50 is stored as
// 50 4B 05 06, which begins with the letters PK.
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kDirectoryHeaderSignature = 0x02014B50;
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
// Sizes of the fixed parts only; names, extra fields and comments follow them with lengths of
// their own.
constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kDirectoryHeaderSize = 46;
constexpr qint64 kLocalHeaderSize = 30;

// The table is built on the first call and then shared; the language makes the initialisation of a
// local static happen once even with several threads.
const std::array<uint32_t, 256> &crcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Each entry is the remainder after eight single-bit steps with the reflected CRC-32
            // polynomial, which lets crc32 take a whole byte per lookup.
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// The register starts with all bits set and is inverted at the end, so empty data gives 0 and an
// empty entry must carry a stored checksum of 0.
uint32_t crc32(const QByteArray &data)
{
    const std::array<uint32_t, 256> &table = crcTable();
    uint32_t c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = table[(c ^ uint8_t(byte)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Keeps the archive bytes and an index from entry name to the offset of its directory header. open
// must have returned true before entries are read; sizes, flags and checksum are looked at only
// when an entry is asked for.
class ZipReader
{
public:
    bool open(const QByteArray &data);
    bool contains(const QByteArray &name) const { return m_directory.contains(name); }
    // Not const because a successful read spends the byte budget; reading the same entry twice is
    // charged twice.
    std::optional<QByteArray> readEntry(const QByteArray &name);

private:
    // Neither accessor checks bounds: the caller must first have shown that the two or four bytes
    // at the offset lie inside the data.
    uint16_t u16(qint64 at) const { return qFromLittleEndian<uint16_t>(m_data.constData() + at); }
    uint32_t u32(qint64 at) const { return qFromLittleEndian<uint32_t>(m_data.constData() + at); }

    QByteArray m_data;
    QHash<QByteArray, qint64> m_directory;
    // Start of the central directory, and so also the upper limit for local headers and entry
    // data, which must lie before it.
    qint64 m_directoryOffset = 0;
    qint64 m_budget = kMaxExtractedBytes;
};

// Finds the end record, checks that the directory it describes fits the file exactly, and indexes
// the directory entries by name. False means the archive must not be read from, even if some names
// were already indexed.
bool ZipReader::open(const QByteArray &data)
{
    m_data = data;
    m_directory.clear();
    const qint64 size = data.size();
    if (size > kMaxArchiveBytes || size < kEndRecordSize)
        return false;

    // The end record sits at the very end, followed only by its own comment.
    qint64 end = -1;
    // The comment length is a 16-bit field, so the end record starts at most 22 + 65535 bytes
    // before the end of the data.
    const qint64 lowest = qMax<qint64>(0, size - (kEndRecordSize + 0xFFFF));
    for (qint64 at = size - kEndRecordSize; at >= lowest; --at) {
        // The signature alone is not enough, since the same four bytes may occur inside a comment;
        // the record's comment must also end precisely at the end of the data.
        if (u32(at) == kEndRecordSignature && at + kEndRecordSize + u16(at + 20) == size) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return false;

    const int entries = u16(end + 10);
    // Both disk numbers must be 0 and the count for this disk must equal the total, so only
    // archives in one piece are accepted.
    if (u16(end + 4) != 0 || u16(end + 6) != 0 || u16(end + 8) != entries)
        return false;
    const qint64 directorySize = u32(end + 12);
    m_directoryOffset = u32(end + 16);
    // The directory must touch the end record. This refuses archives with bytes in between, such
    // as ZIP64 records, and also ensures that the directory offset is not past the end record.
    if (m_directoryOffset + directorySize != end)
        return false;

    qint64 at = m_directoryOffset;
    for (int i = 0; i < entries; ++i) {
        // The fixed header must fit before the end record before any of its fields is read.
        if (end - at < kDirectoryHeaderSize)
            return false;
        if (u32(at) != kDirectoryHeaderSignature || u16(at + 34) != 0)
            return false;
        const qint64 nameLength = u16(at + 28);
        // Name, extra field and comment follow the fixed part: an entry named xl/workbook.xml (15
        // bytes) with neither of the others takes 46 + 15 = 61 bytes.
        const qint64 next = at + kDirectoryHeaderSize + nameLength + u16(at + 30) + u16(at + 32);
        if (next > end)
            return false;
        const QByteArray name = data.mid(at + kDirectoryHeaderSize, nameLength);
        // Two entries of one name would leave open which of them is meant, so the whole archive is
        // refused.
        if (m_directory.contains(name))
            return false;
        m_directory.insert(name, at);
        at = next;
    }
    // Bytes left over after the last counted entry mean that the count and the directory size
    // disagree.
    return at == end;
}

// Takes sizes and checksum from the directory header, checks them against the local header in
// front of the data, then unpacks and verifies the checksum. An unknown name and any disagreement
// give the same empty result.
std::optional<QByteArray> ZipReader::readEntry(const QByteArray &name)
{
    const auto found = m_directory.constFind(name);
    if (found == m_directory.constEnd())
        return std::nullopt;
    const qint64 header = *found;
    const uint16_t flags = u16(header + 8);
    const uint16_t method = u16(header + 10);
    const uint32_t crc = u32(header + 16);
    const qint64 compressedSize = u32(header + 20);
    const qint64 size = u32(header + 24);
    const qint64 local = u32(header + 42);

    // The subtraction also refuses a local offset beyond the directory, as it then turns negative.
    // The declared size is held against the remaining budget before any unpacking work is done.
    if (m_directoryOffset - local < kLocalHeaderSize || size > m_budget)
        return std::nullopt;
    // Only the DEFLATE option bits, the data descriptor and UTF-8 names; no encryption.
    if ((flags & 0xF7F1) != 0)
        return std::nullopt;
    if (u32(local) != kLocalHeaderSignature || u16(local + 6) != flags || u16(local + 8) != method)
        return std::nullopt;
    const qint64 localNameLength = u16(local + 26);
    const qint64 dataStart = local + kLocalHeaderSize + localNameLength + u16(local + 28);
    // This also shows that the local name lies inside the data, which the comparison below relies
    // on.
    if (dataStart + compressedSize > m_directoryOffset)
        return std::nullopt;
    if (QByteArrayView(m_data.constData() + local + kLocalHeaderSize, localNameLength) != name)
        return std::nullopt;
    // With bit 3 set, checksum and sizes follow the data in a descriptor and the local header need
    // not hold them, so only the directory's values are used. Without it the two headers must
    // agree.
    if (!(flags & 0x0008)
        && (u32(local + 14) != crc || u32(local + 18) != compressedSize || u32(local + 22) != size))
        return std::nullopt;

    // A view into the archive bytes; the packed data is not copied before it is unpacked.
    const QByteArrayView stored(m_data.constData() + dataStart, compressedSize);
    std::optional<QByteArray> out;
    // Method 0 is stored and 8 is DEFLATE. Any other method leaves the result empty and fails at
    // the checksum test.
    if (method == 0) {
        if (compressedSize != size)
            return std::nullopt;
        out = stored.toByteArray();
    } else if (method == 8) {
        out = inflateRaw(stored, size);
    }
    if (!out || crc32(*out) != crc)
        return std::nullopt;
    // Charged only after the checksum matched, so a failed read leaves the budget as it was.
    m_budget -= size;
    return out;
}

// Decimal digits alone (no sign) that fit a 32-bit signed integer.
std::optional<int> decimalInt(QStringView text)
{
    if (text.startsWith(u'+'))
        return std::nullopt;
    // The upper limit makes the cast to int exact: 2147483647 is accepted, 2147483648 gives no
    // value.
    const std::optional<quint64> value = parseDecimalUInt64(text);
    if (!value || *value > 0x7FFFFFFF)
        return std::nullopt;
    return int(*value);
}

// Looks up an attribute without a namespace; a missing one gives an empty view. The view points
// into the reader's storage, so use or copy it before the reader moves on.
QStringView plainAttribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    return xml.attributes().value(QString(), name);
}

// An XML schema boolean as the workbook writes it.
bool isXmlTrue(QStringView value)
{
    return value == u"1" || value == u"true";
}

// Reads the whole part: the root must be the expected element; the callback walks
// its children. Any XML error anywhere in the part fails it.
template <typename Walk>
bool readPart(ZipReader &zip, const QByteArray &entry, std::initializer_list<QLatin1StringView> roots, Walk walk)
{
    const std::optional<QByteArray> data = zip.readEntry(entry);
    if (!data)
        return false;
    QXmlStreamReader xml(*data);
    // A well-formed part with another root is refused before the callback sees it.
    if (!xml.readNextStartElement()
        || std::none_of(roots.begin(), roots.end(), [&xml](QLatin1StringView root) { return xml.name() == root; }))
        return false;
    if (!walk(xml))
        return false;
    // The callback stops at the end of the root, so the remainder is read here to notice errors
    // behind it.
    while (!xml.atEnd())
        xml.readNext();
    // readNextStartElement returns false both at an end tag and on an error, so the callback's
    // loops end quietly on broken XML; this test tells the two apart.
    return !xml.hasError();
}

// Text of the direct t children and of the t children of r runs; phonetic runs are skipped.
QString readRichText(QXmlStreamReader &xml)
{
    // Expects the reader on the start tag of the enclosing element and leaves it on the end tag.
    // Runs are joined without a separator: "Temp" and "1" give "Temp1".
    QString text;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"t") {
            text += xml.readElementText();
        } else if (xml.name() == u"r") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"t")
                    text += xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return text;
}

// The column is zero-based too: C7 is row 6, column 2.
struct CellPosition
{
    int row = 0; // zero-based
    int column = 0;
};

// Row and column of a reference such as "C7"; none for a bad reference.
std::optional<CellPosition> cellFromReference(QStringView ref)
{
    // Letters are digits of base 26 with A as 1, not 0: AB gives 1 * 26 + 2 = 28, which is column
    // index 27. Testing the limit after each letter keeps a long run of letters from overflowing.
    int letters = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z'; ++i) {
        letters = letters * 26 + (ref[i].unicode() - u'A' + 1);
        if (letters > kMaxColumns)
            return std::nullopt;
    }
    // Lower-case letters and a leading dollar sign end the loop at once, so "c7" and "$C$7" are
    // refused here.
    if (i == 0)
        return std::nullopt;
    const std::optional<int> row = decimalInt(ref.mid(i));
    if (!row || *row < 1 || *row > kMaxRows)
        return std::nullopt;
    return CellPosition{*row - 1, letters - 1};
}

// A merged range as the sheet lists it: "B5:B8", or a single cell.
struct CellRange
{
    CellPosition first;
    CellPosition last;
};

// The corners may come in any order: B8:A5 becomes rows 4 to 7 and columns 0 to 1. A reference
// without a colon is a range of one cell.
std::optional<CellRange> rangeFromReference(QStringView ref)
{
    const qsizetype colon = ref.indexOf(u':');
    const std::optional<CellPosition> a = cellFromReference(colon < 0 ? ref : ref.left(colon));
    const std::optional<CellPosition> b = colon < 0 ? a : cellFromReference(ref.mid(colon + 1));
    if (!a || !b)
        return std::nullopt;
    return CellRange{{qMin(a->row, b->row), qMin(a->column, b->column)},
                     {qMax(a->row, b->row), qMax(a->column, b->column)}};
}

// Reads one workbook per object: the sheet list, the strings and the budgets carry over from step
// to step and are not cleared for a second workbook.
class WorkbookReader
{
public:
    std::optional<XlsxWorkbook> read(const QByteArray &data, QString *error);

private:
    // All or nothing: a request larger than what is left takes nothing and returns false, which
    // callers pass on as a failure.
    bool takeItems(qint64 n)
    {
        if (n > m_items)
            return false;
        m_items -= n;
        return true;
    }
    bool readRelationships();
    bool readSheetList();
    bool readSharedStrings();
    // A chart sheet is listed by name and reading goes on, while an unreadable sheet ends the
    // whole read.
    enum class SheetKind { Worksheet, Chart, Unreadable };
    SheetKind readWorksheet(const QByteArray &entry, XlsxSheet &sheet);
    bool readRow(QXmlStreamReader &xml, XlsxSheet &sheet);
    bool spreadMergedCells(const QList<CellRange> &ranges, XlsxSheet &sheet);
    static void markHiddenColumns(const QList<QPair<int, int>> &ranges, XlsxSheet &sheet);

    struct SheetEntry
    {
        QString name;
        QByteArray path;
        bool hidden = false;
    };

    ZipReader m_zip;
    // Relationship id to the name of the archive entry it points to.
    QHash<QString, QByteArray> m_relationships;
    QList<SheetEntry> m_sheets;
    int m_activeTab = 0; // position in m_sheets
    QStringList m_sharedStrings;
    qint64 m_items = kMaxItems;
};

bool WorkbookReader::readRelationships()
{
    return readPart(m_zip, QByteArrayLiteral("xl/_rels/workbook.xml.rels"),
                    {QLatin1StringView("Relationships")}, [this](QXmlStreamReader &xml) {
                        while (xml.readNextStartElement()) {
                            // An external target is no entry of this archive, so its id stays
                            // unknown.
                            if (xml.name() == u"Relationship"
                                && plainAttribute(xml, QLatin1StringView("TargetMode")) != u"External") {
                                QString target = plainAttribute(xml, QLatin1StringView("Target")).toString();
                                // Entry names have no leading slash, so an absolute target just
                                // loses it; a relative one counts from the folder of the workbook
                                // part.
                                if (target.startsWith(u'/'))
                                    target.remove(0, 1);
                                else
                                    target.prepend(QStringLiteral("xl/"));
                                // cleanPath resolves dots: "worksheets/sheet1.xml" becomes
                                // "xl/worksheets/sheet1.xml" and "../a.xml" becomes "a.xml". A
                                // repeated id keeps its last target.
                                m_relationships.insert(plainAttribute(xml, QLatin1StringView("Id")).toString(),
                                                       QDir::cleanPath(target).toUtf8());
                            }
                            // Moves to the end tag of this element; otherwise the loop would take
                            // that tag for the end of the list and stop after one relationship.
                            xml.skipCurrentElement();
                        }
                        return true;
                    });
}

bool WorkbookReader::readSheetList()
{
    // Cleared when a sheet's id has no relationship; the list then fails as a whole instead of
    // silently losing a sheet.
    bool known = true;
    const bool read = readPart(m_zip, QByteArrayLiteral("xl/workbook.xml"), {QLatin1StringView("workbook")},
                               [this, &known](QXmlStreamReader &xml) {
        bool viewSeen = false;
        while (xml.readNextStartElement()) {
            // The first view is the one the workbook opens in.
            if (xml.name() == u"bookViews") {
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"workbookView" && !viewSeen) {
                        viewSeen = true;
                        // A missing or malformed number selects the first sheet.
                        m_activeTab = decimalInt(plainAttribute(xml, QLatin1StringView("activeTab"))).value_or(0);
                    }
                    xml.skipCurrentElement();
                }
                // The inner loop has already consumed the end tag of this element; falling through
                // to a skip would swallow the rest of the parent.
                continue;
            }
            if (xml.name() != u"sheets") {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() == u"sheet") {
                    const QStringView state = plainAttribute(xml, QLatin1StringView("state"));
                    QString id;
                    // The relationship id carries a namespace prefix, so it is matched by its
                    // local name; plainAttribute finds only attributes without a namespace.
                    for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                        if (attribute.name() == u"id")
                            id = attribute.value().toString();
                    }
                    const auto relation = m_relationships.constFind(id);
                    if (relation == m_relationships.constEnd())
                        known = false;
                    else
                        m_sheets.append({plainAttribute(xml, QLatin1StringView("name")).toString(), *relation,
                                         state == u"hidden" || state == u"veryHidden"});
                }
                xml.skipCurrentElement();
            }
        }
        return true;
    });
    return read && known && !m_sheets.isEmpty();
}

bool WorkbookReader::readSharedStrings()
{
    return readPart(m_zip, QByteArrayLiteral("xl/sharedStrings.xml"), {QLatin1StringView("sst")},
                    [this](QXmlStreamReader &xml) {
                        while (xml.readNextStartElement()) {
                            if (xml.name() != u"si") {
                                xml.skipCurrentElement();
                                continue;
                            }
                            if (!takeItems(1))
                                return false;
                            // Cells refer to strings by position, so an empty string is appended
                            // as well to keep the later indexes right.
                            m_sharedStrings.append(readRichText(xml));
                        }
                        return true;
                    });
}

WorkbookReader::SheetKind WorkbookReader::readWorksheet(const QByteArray &entry, XlsxSheet &sheet)
{
    bool chart = false;
    const bool read = readPart(m_zip, entry, {QLatin1StringView("worksheet"), QLatin1StringView("chartsheet")},
                               [this, &sheet, &chart](QXmlStreamReader &xml) {
        // A chart sheet only shows a chart; it has no cells to read.
        if (xml.name() == u"chartsheet") {
            chart = true;
            xml.skipCurrentElement();
            return true;
        }
        // Merged and hidden ranges are only collected in the loop, because applying them needs the
        // final number of rows and the width of the table.
        QList<CellRange> merged;
        QList<QPair<int, int>> hiddenColumns; // first and last column index of each hidden range
        while (xml.readNextStartElement()) {
            if (xml.name() == u"cols") {
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"col" && isXmlTrue(plainAttribute(xml, QLatin1StringView("hidden")))) {
                        const std::optional<int> min = decimalInt(plainAttribute(xml, QLatin1StringView("min")));
                        const std::optional<int> max = decimalInt(plainAttribute(xml, QLatin1StringView("max")));
                        // A range that makes no sense hides nothing.
                        if (min && max && *min >= 1 && *min <= *max && *min <= kMaxColumns) {
                            if (!takeItems(1))
                                return false;
                            // One-based and inclusive in the sheet, zero-based here: min 3 and max
                            // 5 become 2 and 4.
                            hiddenColumns.append({*min - 1, qMin(*max, kMaxColumns) - 1});
                        }
                    }
                    xml.skipCurrentElement();
                }
                continue;
            }
            if (xml.name() == u"mergeCells") {
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"mergeCell") {
                        const std::optional<CellRange> range =
                            rangeFromReference(plainAttribute(xml, QLatin1StringView("ref")));
                        // Unlike a senseless hidden range, a bad merge reference fails the sheet.
                        if (!range || !takeItems(1))
                            return false;
                        merged.append(*range);
                    }
                    xml.skipCurrentElement();
                }
                continue;
            }
            if (xml.name() != u"sheetData") {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() != u"row") {
                    xml.skipCurrentElement();
                    continue;
                }
                if (!readRow(xml, sheet))
                    return false;
            }
        }
        // An XML error ends the loop above early, so it is tested before ranges are spread over
        // half-read rows.
        if (xml.hasError() || !spreadMergedCells(merged, sheet))
            return false;
        markHiddenColumns(hiddenColumns, sheet);
        return true;
    });
    if (!read)
        return SheetKind::Unreadable;
    return chart ? SheetKind::Chart : SheetKind::Worksheet;
}

// Appends one row and any skipped ones before it, so an index in sheet.rows is the sheet's row
// number minus one. Rows must come in ascending order; a repeated or earlier number fails.
bool WorkbookReader::readRow(QXmlStreamReader &xml, XlsxSheet &sheet)
{
    QList<QStringList> &rows = sheet.rows;
    const qsizetype rowsSoFar = rows.size();
    const QStringView rowRef = plainAttribute(xml, QLatin1StringView("r"));
    // A row without a number follows the previous one. A malformed number becomes 0, which the
    // next test refuses.
    const qint64 rowNumber = rowRef.isEmpty() ? rowsSoFar + 1 : decimalInt(rowRef).value_or(0);
    // Skipped rows are paid for as well: row 5 after row 1 takes 4 items, before the list grows.
    if (rowNumber <= rowsSoFar || rowNumber > kMaxRows || !takeItems(rowNumber - rowsSoFar))
        return false;
    rows.resize(rowNumber);
    QStringList &row = rows.last();
    if (isXmlTrue(plainAttribute(xml, QLatin1StringView("hidden"))))
        sheet.hiddenRows.insert(int(rowNumber - 1));

    while (xml.readNextStartElement()) {
        if (xml.name() != u"c") {
            xml.skipCurrentElement();
            continue;
        }
        const QStringView ref = plainAttribute(xml, QLatin1StringView("r"));
        // A cell without a reference goes into the slot after the last one held by the row.
        int column = int(row.size());
        if (!ref.isEmpty()) {
            const std::optional<CellPosition> parsed = cellFromReference(ref);
            if (!parsed || parsed->column >= kMaxColumns)
                return false;
            column = parsed->column;
        }
        // Copied, because the reader moves on to the cell's children before the type is used.
        const QString type = plainAttribute(xml, QLatin1StringView("t")).toString();

        QString value;
        bool formula = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"is") {
                value = readRichText(xml);
            } else if (xml.name() == u"v") {
                value = xml.readElementText();
            } else {
                // The formula's own text is dropped; only its presence counts, for the
                // uncalculated mark below.
                formula = formula || xml.name() == u"f";
                xml.skipCurrentElement();
            }
        }
        if (xml.hasError())
            return false;

        if (type == u"s" && !value.isEmpty()) {
            const std::optional<int> index = decimalInt(value);
            // The index is zero-based, so "3" means the fourth string. Without a shared strings
            // part the list is empty and any index fails.
            if (!index || *index >= m_sharedStrings.size())
                return false;
            value = m_sharedStrings.at(*index);
        } else if (type == u"b" && !value.isEmpty()) {
            if (value == u"1" || value == u"true")
                value = QStringLiteral("TRUE");
            else if (value == u"0" || value == u"false")
                value = QStringLiteral("FALSE");
            else
                return false;
        }

        // Only new slots are charged: column 5 in a row of 2 slots costs 5 - 2 + 1 = 4 items. A
        // cell left of the row's end reuses its slot.
        if (column >= row.size()) {
            if (!takeItems(column - row.size() + 1))
                return false;
            row.resize(column + 1);
        }
        row[column] = value;
        // An empty text result is stored as type "str" with an empty value; any other
        // formula without a value was never calculated.
        const QPair<int, int> at(int(rowNumber - 1), column);
        // The mark is also removed because a second cell at the same position replaces the first
        // one, text and mark alike.
        if (formula && value.isEmpty() && type != u"str")
            sheet.uncalculated.insert(at);
        else
            sheet.uncalculated.remove(at);
    }
    return !xml.hasError();
}

// Each range takes the value (and the unknown mark) of its top-left cell, read before any
// range is spread. A range is cut to the rows and columns the sheet holds, so that a range
// drawn past the table adds no rows; every cell it reaches spends an item, as do the slots
// of a row it lengthens.
bool WorkbookReader::spreadMergedCells(const QList<CellRange> &ranges, XlsxSheet &sheet)
{
    QList<QStringList> &rows = sheet.rows;
    // Rows may differ in length; the longest one sets the width that ranges are cut to.
    qsizetype width = 0;
    for (const QStringList &row : std::as_const(rows))
        width = qMax(width, row.size());
    struct Anchor
    {
        QString text;
        bool unknown = false;
    };
    // Ranges may overlap, so without this first pass an earlier range could overwrite the top-left
    // cell of a later one before it is read.
    QList<Anchor> anchors;
    anchors.reserve(ranges.size());
    for (const CellRange &range : ranges) {
        const CellPosition &at = range.first;
        // A top-left cell below the last row or past the end of its row counts as empty text.
        anchors.append({at.row < rows.size() ? rows.at(at.row).value(at.column) : QString(),
                        sheet.uncalculated.contains({at.row, at.column})});
    }
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        const CellRange &range = ranges.at(i);
        const Anchor &anchor = anchors.at(i);
        const int bottom = int(qMin<qsizetype>(range.last.row, rows.size() - 1));
        const int right = int(qMin<qsizetype>(range.last.column, width - 1));
        // The range starts outside the held table, or there are no rows at all.
        if (bottom < range.first.row || right < range.first.column)
            continue;
        // The top-left cell is not written and so not charged: B5:B8 costs 3 items. The product is
        // computed in 64 bits because the largest range has 2^34 cells.
        if (!takeItems(qint64(bottom - range.first.row + 1) * (right - range.first.column + 1) - 1))
            return false;
        for (int r = range.first.row; r <= bottom; ++r) {
            QStringList &row = rows[r];
            for (int c = range.first.column; c <= right; ++c) {
                if (r == range.first.row && c == range.first.column)
                    continue;
                if (c >= row.size()) {
                    // Nothing to write past the row's end.
                    if (anchor.text.isEmpty() && !anchor.unknown)
                        break;
                    // Paid on top of the charge for the range, since lengthening a row also
                    // creates slots the range does not cover.
                    if (!takeItems(c - row.size() + 1))
                        return false;
                    row.resize(c + 1);
                }
                // Text a covered cell holds of its own is replaced, also by an empty one.
                row[c] = anchor.text;
                if (anchor.unknown)
                    sheet.uncalculated.insert({r, c});
                else
                    sheet.uncalculated.remove({r, c});
            }
        }
    }
    return true;
}

// Only the columns the sheet holds are marked: a range drawn over every column of the sheet
// costs the table's width, not 16,384 marks per range.
void WorkbookReader::markHiddenColumns(const QList<QPair<int, int>> &ranges, XlsxSheet &sheet)
{
    int width = 0;
    for (const QStringList &row : std::as_const(sheet.rows))
        width = qMax(width, int(row.size()));
    if (ranges.isEmpty() || width == 0)
        return;
    // Example with a width of 6 and the ranges 1 to 2 and 2 to 4: the entries are +1 at 1 and 2,
    // -1 at 3 and 5, the running sum is 0, 1, 2, 1, 1, 0, and columns 1 to 4 are hidden. The extra
    // slot takes the closing entry of a range that reaches the last column.
    QList<int> starts(width + 1, 0); // ranges opening minus ranges closing at each column
    for (const QPair<int, int> &range : ranges) {
        if (range.first >= width)
            continue;
        ++starts[range.first];
        --starts[qMin(range.second, width - 1) + 1];
    }
    int open = 0;
    for (int c = 0; c < width; ++c) {
        open += starts.at(c);
        if (open > 0)
            sheet.hiddenColumns.insert(c);
    }
}

std::optional<XlsxWorkbook> WorkbookReader::read(const QByteArray &data, QString *error)
{
    if (!m_zip.open(data)) {
        setError(error, translateText("无效或过大的 XLSX 压缩包"));
        return std::nullopt;
    }
    if (!readRelationships()) {
        setError(error, translateText("无法读取 XLSX 工作簿关系"));
        return std::nullopt;
    }
    if (!readSheetList()) {
        setError(error, translateText("无法读取 XLSX 工作表目录"));
        return std::nullopt;
    }
    // From here the shared strings and all sheets, hidden ones included, draw on this one pool.
    m_items = kMaxItems;
    // Fixed path: the shared strings are not looked up through the relationships.
    if (m_zip.contains(QByteArrayLiteral("xl/sharedStrings.xml")) && !readSharedStrings()) {
        setError(error, translateText("无法读取 XLSX 共享字符串"));
        return std::nullopt;
    }
    XlsxWorkbook workbook;
    // An index into workbook.sheets, unlike m_activeTab, which counts chart sheets too.
    int active = -1;
    for (qsizetype i = 0; i < m_sheets.size(); ++i) {
        const SheetEntry &entry = m_sheets.at(i);
        XlsxSheet sheet;
        sheet.name = entry.name;
        sheet.hidden = entry.hidden;
        switch (readWorksheet(entry.path, sheet)) {
        case SheetKind::Worksheet:
            // Taken before the append, so the size is the index this sheet will get: with a chart
            // first and a worksheet second, active tab 1 becomes sheet 0.
            if (i == m_activeTab && !sheet.hidden)
                active = int(workbook.sheets.size());
            workbook.sheets.append(std::move(sheet));
            break;
        case SheetKind::Chart:
            workbook.chartSheets.append(entry.name);
            break;
        case SheetKind::Unreadable:
            setError(error, translateText("无法读取 XLSX 工作表 %1").arg(entry.name));
            return std::nullopt;
        }
    }
    // An active tab that is hidden, a chart or missing: the first sheet its owner sees.
    for (qsizetype i = 0; active < 0 && i < workbook.sheets.size(); ++i) {
        if (!workbook.sheets.at(i).hidden)
            active = int(i);
    }
    // When every worksheet is hidden the first one is used. The value is also 0 when the workbook
    // has chart sheets only, so the sheet list must be checked for being empty before it is
    // indexed.
    workbook.activeSheet = qMax(active, 0);
    return workbook;
}

} // namespace

// A new reader for each call, since a reader's lists and budgets serve one workbook.
std::optional<XlsxWorkbook> readXlsxBytes(const QByteArray &data, QString *error)
{
    WorkbookReader reader;
    return reader.read(data, error);
}

std::optional<XlsxWorkbook> readXlsxFile(const QString &path, QString *error)
{
    // The file limit equals the archive limit in ZipReader::open, so an oversized file is reported
    // as unreadable here and oversized bytes as a bad archive there.
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxArchiveBytes);
    if (!bytes) {
        if (error)
            *error = translateText("无法读取 XLSX 文件 %1").arg(path);
        return std::nullopt;
    }
    return readXlsxBytes(*bytes, error);
}

} // namespace vtl
