// Reads a 100,000-row point table workbook and reports the time and the peak memory.
// The workbook is made here with zlib (as any spreadsheet program would deflate it).
#include "comm/modbus/xlsxreader.h"
#include "zlibutil.h"
#include "core/common/atomicfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <zlib.h>

namespace {

// Zip headers store numbers low byte first, so 20 becomes 14 00 in hex. The array may start
// uninitialized because both bytes are overwritten at once.
QByteArray le16(quint16 v)
{
    QByteArray b(2, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

// Writes each entry's local header, name and packed data while collecting its record for the
// central directory, which follows all the data, with the end record last. Sizes and offsets have
// 32 bits and the entry count 16, so the content has to stay within those limits.
QByteArray zipArchive(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    QByteArray out;
    QByteArray directory;
    for (const auto &e : entries) {
        const QByteArray packed = bench::rawDeflate(e.second);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(e.second.data()), uInt(e.second.size())));
        const quint32 offset = quint32(out.size());
        // These fields stand in the same order in the local header and in the directory record.
        // The checksum and the second size describe the data before packing.
        const QByteArray common = le16(0) + le16(8) + le32(0) + le32(crc) + le32(quint32(packed.size()))
                                  + le32(quint32(e.second.size())) + le16(quint16(e.first.size())) + le16(0);
        out += le32(0x04034B50) + le16(20) + common + e.first + packed;
        directory += le32(0x02014B50) + le16(20) + le16(20) + common + le16(0) + le16(0) + le16(0) + le32(0)
                     + le32(offset) + e.first;
    }
    // The directory starts where the entries end, so the position is taken before out grows.
    const quint32 at = quint32(out.size());
    out += directory + le32(0x06054B50) + le16(0) + le16(0) + le16(quint16(entries.size()))
           + le16(quint16(entries.size())) + le32(quint32(directory.size())) + le32(at) + le16(0);
    return out;
}

// Each row mixes number, shared text, inline text and boolean cells. Rows count from 1 but shared
// texts from 0: row 1 holds index 0, 40002 and int16.
QByteArray pointTable(int rows)
{
    static const char *const types[] = {"uint16", "int16", "float32", "uint32"};
    QByteArray shared = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (int i = 0; i < rows; ++i)
        shared += "<si><t>Point " + QByteArray::number(i) + " 温度</t></si>";
    shared += "</sst>";
    QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 1; r <= rows; ++r) {
        const QByteArray n = QByteArray::number(r);
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\" t=\"s\"><v>"
                 + QByteArray::number(r - 1) + "</v></c><c r=\"C" + n + "\"><v>" + QByteArray::number(40001 + r)
                 + "</v></c><c r=\"D" + n + "\" t=\"inlineStr\"><is><t>" + types[r % 4] + "</t></is></c><c r=\"E" + n
                 + "\"><v>0.1</v></c><c r=\"F" + n + "\" t=\"b\"><v>1</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    return zipArchive({
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"Points\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/sharedStrings.xml", shared},
        {"xl/worksheets/sheet1.xml", sheet},
    });
}

// Gives the kernel's text with its unit, or ? when the file or the line cannot be found.
QByteArray peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed();
    return "?";
}

} // namespace

// The workbook is made in this same process and the peak never falls, so the first reading already
// includes that work and a read shows only where it goes beyond it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rows = 100000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("points.xlsx"));
    if (!vtl::writeFileAtomically(path, pointTable(rows)))
        return 1;
    out << "workbook: " << QFileInfo(path).size() << " bytes, peak memory before reading " << peakMemory() << '\n';
    out.flush();

    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        QString error;
        const auto workbook = vtl::readXlsxFile(path, &error);
        const qint64 ms = timer.elapsed();
        // The time is taken before this check, so counting the rows is not in it. Without a sheet,
        // value(0) gives an empty one, which fails the row count.
        if (!workbook || workbook->sheets.value(0).rows.size() != rows) {
            out << "read failed: " << error << '\n';
            return 1;
        }
        out << "read " << rows << " rows in " << ms << " ms, peak memory " << peakMemory() << '\n';
        out.flush();
    }
    return 0;
}
