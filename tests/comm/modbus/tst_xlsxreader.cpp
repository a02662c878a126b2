// XLSX reading: workbooks written by LibreOffice, openpyxl and xlsxwriter read to the
// same rows; broken archives and parts fail with the message of the step that broke.
#include "comm/modbus/xlsxreader.h"
#include "comm/modbus/zipbuilder.h" // tests/comm/modbus
#include "common/testpaths.h"

#include "common/pythonoracle.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vtl;
using testing::ZipBuilder;

namespace {

// The tests assemble workbooks in memory: the helpers below paste XML fragments into parts,
// ZipBuilder packs them, and readXlsxBytes gives back either a workbook or nothing and an error
// text. Fixture files and scripts run through Python cover what real writers save. A test compares
// rows, marks and sheet names, or the exact message of the failing step. The helpers escape
// nothing, so a fragment may close an element early and open others, which several cases rely on.
const QByteArray kMainNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
// The workbook part must declare the r prefix, because its sheets name their relationship through
// r:id and a namespace-aware parser refuses an undeclared prefix.
const QByteArray kRelNs = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Each pair is an Id and a Target. Every relationship gets the same Type "x", so a workbook that
// reads correctly shows that the reader does not need the Type to find a part.
QByteArray relsXml(const QList<QPair<QByteArray, QByteArray>> &relations)
{
    QByteArray xml = "<?xml version=\"1.0\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto &r : relations)
        xml += "<Relationship Id=\"" + r.first + "\" Type=\"x\" Target=\"" + r.second + "\"/>";
    return xml + "</Relationships>";
}

// Each pair is a sheet name and the Id of its relationship. All sheets share sheetId 1, so tests
// with several sheets also show that the reader does not need this number to be unique.
QByteArray workbookXml(const QList<QPair<QByteArray, QByteArray>> &sheets)
{
    QByteArray xml = "<?xml version=\"1.0\"?><workbook " + kMainNs + " " + kRelNs + "><sheets>";
    for (const auto &s : sheets)
        xml += "<sheet name=\"" + s.first + "\" sheetId=\"1\" r:id=\"" + s.second + "\"/>";
    return xml + "</sheets></workbook>";
}

// The rows go in unchecked. A fragment that starts with a closing sheetData tag and ends with an
// opening one can therefore place sibling elements such as mergeCells or cols in the worksheet.
QByteArray sheetXml(const QByteArray &rows)
{
    return "<?xml version=\"1.0\"?><worksheet " + kMainNs + "><sheetData>" + rows + "</sheetData></worksheet>";
}

// Each string stands inside one si and t pair without escaping. An entry may thus end its t
// element early and add runs of its own, as long as the final t is left open for the closing tag
// added here.
QByteArray sharedXml(const QList<QByteArray> &strings)
{
    QByteArray xml = "<sst " + kMainNs + ">";
    for (const QByteArray &s : strings)
        xml += "<si><t>" + s + "</t></si>";
    return xml + "</sst>";
}

// One sheet "S1" at xl/worksheets/sheet1.xml; shared strings only when given.
ZipBuilder oneSheet(const QByteArray &rows, const QList<QByteArray> &shared = {}, bool withShared = false)
{
    ZipBuilder zip;
    // The target has no leading slash, so it resolves against the folder of the workbook part:
    // worksheets/sheet1.xml becomes xl/worksheets/sheet1.xml, the name added below.
    zip.add("xl/_rels/workbook.xml.rels", relsXml({{"rId1", "worksheets/sheet1.xml"}}));
    zip.add("xl/workbook.xml", workbookXml({{"S1", "rId1"}}));
    // With withShared set and an empty list, the part is still written and holds no strings;
    // without it an empty list leaves the part out.
    if (withShared || !shared.isEmpty())
        zip.add("xl/sharedStrings.xml", sharedXml(shared));
    zip.add("xl/worksheets/sheet1.xml", sheetXml(rows));
    return zip;
}

using Rows = QList<QStringList>;
using Cells = QSet<QPair<int, int>>;

// Merged ranges, to stand after the rows of oneSheet (it puts them into a sheetData element).
QByteArray merges(const QList<QByteArray> &refs)
{
    QByteArray xml = "</sheetData><mergeCells count=\"" + QByteArray::number(refs.size()) + "\">";
    for (const QByteArray &ref : refs)
        xml += "<mergeCell ref=\"" + ref + "\"/>";
    // Opening sheetData again gives the closing tag from sheetXml its partner. The worksheet then
    // has two sheetData elements, and rows may stand in either, so merges can come after or before
    // them.
    return xml + "</mergeCells><sheetData>";
}

// The active sheet of a vendor's table with its merged title, data type and access.
Rows vendorRows()
{
    // The title stands in all five columns because a merged range gives each of its cells the text
    // of its first cell.
    const QString title = QStringLiteral("PM-300 电表 Modbus 点表");
    return {
        {title, title, title, title, title},
        {"名称", "地址", "数据类型", "读写", "单位"},
        {"正向有功电能", "40101", "float32", "R", "kWh"},
        {"反向有功电能", "40103", "float32", "R", "kWh"},
        {"正向无功电能", "40105", "float32", "R", "kvarh"},
        {"反向无功电能", "40107", "float32", "R", "kvarh"},
        {"电压上限", "40201", "uint16", "RW", "V"},
        {"电压下限", "40202", "uint16", "RW", "V"},
        {"运行频率", "40301", "uint16", "R", "Hz"},
    };
}

// Rows keep their own length: a row without cells is an empty list, and nothing is padded on the
// right. Cell texts are compared as stored, with outer spaces kept, booleans as TRUE or FALSE and
// the time column as a bare number such as 45429.5. In the last row nine empty texts precede
// "far", which puts it at index 9, column J.
Rows fixtureRows()
{
    return {
        {QStringLiteral("Modbus 点表 <A&B>")},
        {},
        {QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("地址"), QStringLiteral("数据类型"),
         QStringLiteral("系数"), QStringLiteral("说明"), QStringLiteral("启用"), QStringLiteral("更新时间")},
        {QStringLiteral("1"), QStringLiteral("温度"), QStringLiteral("40001"), QStringLiteral("float32"),
         QStringLiteral("0.1"), QStringLiteral("  leading & trailing  "), QStringLiteral("TRUE"),
         QStringLiteral("45429.5")},
        {QStringLiteral("2"), QStringLiteral("压力"), QStringLiteral("40003"), QStringLiteral("int16"),
         QStringLiteral("1"), QString(), QStringLiteral("FALSE"), QStringLiteral("45292")},
        {},
        {QStringLiteral("3"), QStringLiteral("Speed ✓"), QStringLiteral("30001"), QStringLiteral("uint16"),
         QStringLiteral("-12.5"), QStringLiteral("bold normal")},
        {QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
         QStringLiteral("far")},
    };
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot whose name ends in _data fills a
// table first, and the slot of the same name without the ending then runs once per row, so such a
// pair must be renamed together. No slot leaves state for another, as each builds or loads its own
// workbook.
class TestXlsxReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsSameRowsFromEveryWriter_data();
    void readsSameRowsFromEveryWriter();
    void readsCells_data();
    void readsCells();
    void brokenSheetsFail_data();
    void brokenSheetsFail();
    void relationshipTargetsResolve_data();
    void relationshipTargetsResolve();
    void archiveComment();
    void brokenArchivesFail_data();
    void brokenArchivesFail();
    void brokenPartsFail_data();
    void brokenPartsFail();
    void onlyPartsReadAreExamined();
    void sheetListedTwiceReadsTwice();
    void extractionBudgetIsPerWorkbook();
    void itemBudgetIsPerWorkbook();
    void unreadableFile();
    void marksUncalculatedFormulas();
    void skipsChartSheets();
    void readsScriptWrittenWorkbook();
    void readsVendorWorkbook_data();
    void readsVendorWorkbook();
    void spreadsMergedCells_data();
    void spreadsMergedCells();
    void marksHiddenRowsAndColumns();
    void marksHiddenSheetsAndOpensOnTheActiveOne_data();
    void marksHiddenSheetsAndOpensOnTheActiveOne();
};

void TestXlsxReader::readsSameRowsFromEveryWriter_data()
{
    // The column name and type must match the QFETCH in the test, which looks the value up by name
    // at run time.
    QTest::addColumn<QString>("file");
    QTest::newRow("LibreOffice") << QStringLiteral("table_libreoffice.xlsx");
    QTest::newRow("openpyxl") << QStringLiteral("table_openpyxl.xlsx");
    // This file and the next differ in where the text is kept, in the shared strings part or in
    // the cells, and both must give the same rows.
    QTest::newRow("xlsxwriter shared strings") << QStringLiteral("table_xlsxwriter.xlsx");
    QTest::newRow("xlsxwriter inline strings") << QStringLiteral("table_xlsxwriter_inline.xlsx");
}

void TestXlsxReader::readsSameRowsFromEveryWriter()
{
    QFETCH(QString, file);
    QString error;
    const auto workbook = readXlsxFile(vtltest::sourcePath("tests/comm/modbus/data/") + file, &error);
    // On failure this prints the reader's message and leaves the function, so the lines below can
    // use the result without another check.
    QVERIFY2(workbook, qPrintable(error));
    // The size is compared first because a failed QCOMPARE returns at once, which keeps the
    // indexing below within the list.
    QCOMPARE(workbook->sheets.size(), 2);
    QCOMPARE(workbook->sheets[0].name, QStringLiteral("点表"));
    QCOMPARE(workbook->sheets[0].rows, fixtureRows());
    QCOMPARE(workbook->sheets[1].name, QStringLiteral("Second"));
    // The second row has its only value in B2, so an empty text fills A2 before it.
    QCOMPARE(workbook->sheets[1].rows, Rows({{QStringLiteral("only")}, {QString(), QStringLiteral("1234567")}}));
}

// Each case gives the content of sheetData, the shared strings, and the rows expected. An empty
// shared list means that the archive has no shared strings part at all.
void TestXlsxReader::readsCells_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QList<QByteArray>>("shared");
    QTest::addColumn<Rows>("expected");

    QTest::newRow("numbers and inline strings, no shared strings")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>12.5</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>泵</t></is></c></row>")
        << QList<QByteArray>() << Rows({{"12.5", "泵"}});
    // A is index 0 and C is index 2, so the missing B becomes an empty text at index 1.
    QTest::newRow("boolean in C after A")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"b\"><v>1</v></c></row>")
        << QList<QByteArray>({"a"}) << Rows({{"a", "", "TRUE"}});
    // Words and digits give the same two texts. A boolean cell without a value stays empty and
    // does not become FALSE.
    QTest::newRow("boolean words")
        << QByteArray("<row><c t=\"b\"><v>true</v></c><c t=\"b\"><v>false</v></c><c t=\"b\"><v>0</v></c><c t=\"b\"/></row>")
        << QList<QByteArray>() << Rows({{"TRUE", "FALSE", "FALSE", ""}});
    // Row numbers count from 1, so r="5" is index 4 and rows 1 to 4 appear as empty lists.
    QTest::newRow("first row r 5 gives four empty rows")
        << QByteArray("<row r=\"5\"><c r=\"A5\"><v>x</v></c></row>") << QList<QByteArray>()
        << Rows({{}, {}, {}, {}, {"x"}});
    // Positions continue from the last one seen. The first row is row 1, r="3" leaves row 2 empty,
    // and the last row becomes row 4. In row 3 the cell after B3 lands in C. The bare c element
    // still counts as a cell, so row 4 is one empty text and not an empty list.
    QTest::newRow("rows and cells without references follow on")
        << QByteArray("<row><c><v>a</v></c><c><v>b</v></c></row><row r=\"3\"><c r=\"B3\"><v>c</v></c><c><v>d</v></c></row><row><c/></row>")
        << QList<QByteArray>() << Rows({{"a", "b"}, {}, {"", "c", "d"}, {""}});
    // The formula's own text never reaches the rows: A1 shows its saved result 3 and B1, which has
    // none, an empty text.
    QTest::newRow("formula with cached value, formula without")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><f>1+2</f><v>3</v></c><c r=\"B1\"><f>A1*2</f></c></row>")
        << QList<QByteArray>() << Rows({{"3", ""}});
    // XFD is 24 × 676 + 6 × 26 + 4 = 16,384, the last column, so 16,383 empty texts stand before
    // its value.
    QTest::newRow("column XFD is the last")
        << QByteArray("<row r=\"1\"><c r=\"XFD1\"><v>z</v></c></row>") << QList<QByteArray>()
        << Rows({QStringList(16383, QString()) << "z"});
    // Cells need not come in column order. The reference decides the place, so A1 goes before B1,
    // and the second B1 overwrites the 1 with 3.
    QTest::newRow("later cell of a column replaces the earlier")
        << QByteArray("<row r=\"1\"><c r=\"B1\"><v>1</v></c><c r=\"A1\"><v>2</v></c><c r=\"B1\"><v>3</v></c></row>")
        << QList<QByteArray>() << Rows({{"2", "3"}});
    // The row element says row 2 and the cell says B9. Only the column of the reference is used,
    // so the value stands in B2.
    QTest::newRow("row number in reference not compared")
        << QByteArray("<row r=\"2\"><c r=\"B9\"><v>q</v></c></row>") << QList<QByteArray>() << Rows({{}, {"", "q"}});
    // Put into sharedXml, the entry becomes a t element, a run, a phonetic run and another t. The
    // reader joins "x", "<y>" and " z" and drops the phonetic text, which would otherwise end up
    // in the middle of the cell.
    QTest::newRow("rich shared string, phonetic run skipped, entities kept")
        << QByteArray("<row><c t=\"s\"><v>0</v></c></row>")
        << QList<QByteArray>({"x</t><r><t>&lt;y&gt;</t></r><rPh><t>ignored</t></rPh><t> z"})
        << Rows({{"x<y> z"}});
    // An empty value is not taken as an index, although index text that is no number fails the
    // sheet. Error cells keep their text, so #DIV/0! arrives as written.
    QTest::newRow("empty shared index is the value as it stands")
        << QByteArray("<row><c t=\"s\"><v></v></c><c t=\"e\"><v>#DIV/0!</v></c></row>") << QList<QByteArray>({"a"})
        << Rows({{"", "#DIV/0!"}});
    // The c element inside extLst is no cell of the row: its text is left out and it does not move
    // the column on, so "yes" stands in A.
    QTest::newRow("other elements of rows and sheets skipped")
        << QByteArray("<row><extLst><c><v>no</v></c></extLst><c><v>yes</v></c></row>") << QList<QByteArray>()
        << Rows({{"yes"}});
}

void TestXlsxReader::readsCells()
{
    QFETCH(QByteArray, rows);
    QFETCH(QList<QByteArray>, shared);
    QFETCH(Rows, expected);
    QString error;
    // Without the third argument the shared strings part exists only when the case lists strings.
    const auto workbook = readXlsxBytes(oneSheet(rows, shared).build(), &error);
    QVERIFY2(workbook, qPrintable(error));
    QCOMPARE(workbook->sheets.size(), 1);
    QCOMPARE(workbook->sheets[0].rows, expected);
}

// All cases fail with the same message. In the last one the range covers 130 × 16,384 = 2,129,920
// cells, more than the 2 × 1,048,576 = 2,097,152 items that itemBudgetIsPerWorkbook shows to fit.
// Its XFD1 cell and row 130 are needed because ranges are cut to the table, and a smaller table
// would bring the range back under the budget.
void TestXlsxReader::brokenSheetsFail_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QList<QByteArray>>("shared");

    // Five strings have the indexes 0 to 4, so 5 is the first index past the end.
    const QList<QByteArray> five = {"a", "b", "c", "d", "e"};
    QTest::newRow("shared index past the end") << QByteArray("<row><c t=\"s\"><v>5</v></c></row>") << five;
    QTest::newRow("shared index not a number") << QByteArray("<row><c t=\"s\"><v>x</v></c></row>") << five;
    QTest::newRow("shared index negative") << QByteArray("<row><c t=\"s\"><v>-1</v></c></row>") << five;
    QTest::newRow("shared string without shared strings part")
        << QByteArray("<row><c t=\"s\"><v>0</v></c></row>") << QList<QByteArray>();
    QTest::newRow("boolean other than 0 1 true false") << QByteArray("<row><c t=\"b\"><v>yes</v></c></row>") << five;
    // Row numbers must rise strictly. Cells are treated differently: they may come in any order
    // and may repeat within a row.
    QTest::newRow("row before an earlier row") << QByteArray("<row r=\"5\"/><row r=\"2\"/>") << five;
    QTest::newRow("same row twice") << QByteArray("<row r=\"2\"/><row r=\"2\"/>") << five;
    QTest::newRow("row number not decimal") << QByteArray("<row r=\"x\"/>") << five;
    // The last row is 1,048,576. That number itself is accepted, as itemBudgetIsPerWorkbook shows,
    // and this is one more.
    QTest::newRow("row number past the last row") << QByteArray("<row r=\"1048577\"/>") << five;
    QTest::newRow("lower-case reference") << QByteArray("<row><c r=\"a1\"><v>1</v></c></row>") << five;
    // XFE is column 16,385, one past XFD.
    QTest::newRow("column XFE") << QByteArray("<row><c r=\"XFE1\"><v>1</v></c></row>") << five;
    QTest::newRow("reference without letters") << QByteArray("<row><c r=\"12\"><v>1</v></c></row>") << five;
    // The row part of a reference is checked for its range even though it is not compared with the
    // row element, so A0 fails here while B9 in row 2 reads.
    QTest::newRow("reference row 0") << QByteArray("<row><c r=\"A0\"><v>1</v></c></row>") << five;
    QTest::newRow("reference row past the last") << QByteArray("<row><c r=\"A1048577\"><v>1</v></c></row>") << five;
    // A value may hold text only; an element within it fails the sheet even though the XML is well
    // formed.
    QTest::newRow("element inside a value") << QByteArray("<row><c><v>1<b/></v></c></row>") << five;
    QTest::newRow("malformed XML") << QByteArray("<row><c><v>1</v></row>") << five;
    // Merged ranges follow the same rules as cell references: capital letters, rows from 1 and
    // columns up to XFD. A valid range that merely reaches past the table is cut instead, as
    // spreadsMergedCells shows.
    QTest::newRow("merged range in lower case") << QByteArray("<row><c><v>1</v></c></row>" + merges({"a1:b1"})) << five;
    QTest::newRow("merged range without its end") << QByteArray("<row><c><v>1</v></c></row>" + merges({"A1:"})) << five;
    QTest::newRow("merged range from row 0") << QByteArray("<row><c><v>1</v></c></row>" + merges({"A0:B1"})) << five;
    QTest::newRow("merged range past the last column")
        << QByteArray("<row><c><v>1</v></c></row>" + merges({"A1:XFE1"})) << five;
    // 130 rows of the widest sheet: more cells than the item budget holds.
    QTest::newRow("merged range beyond the item budget")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>x</v></c><c r=\"XFD1\"><v>y</v></c></row><row r=\"130\"/>"
                      + merges({"A1:XFD130"}))
        << five;
}

void TestXlsxReader::brokenSheetsFail()
{
    QFETCH(QByteArray, rows);
    QFETCH(QList<QByteArray>, shared);
    QString error;
    // The third argument writes the shared strings part in each case, whether or not the list
    // holds strings.
    QVERIFY(!readXlsxBytes(oneSheet(rows, shared, true).build(), &error));
    // The message names the sheet by its name in the workbook part, not by its file in the
    // archive.
    QCOMPARE(error, QStringLiteral("无法读取 XLSX 工作表 S1"));
}

void TestXlsxReader::relationshipTargetsResolve_data()
{
    QTest::addColumn<QByteArray>("target");
    // A leading slash starts at the root of the archive instead of the xl folder.
    QTest::newRow("absolute") << QByteArray("/xl/worksheets/sheet1.xml");
    QTest::newRow("relative") << QByteArray("worksheets/sheet1.xml");
    // The two dots climb from xl to the root, and the rest of the path goes down into xl again.
    QTest::newRow("dot-dot") << QByteArray("../xl/worksheets/sheet1.xml");
    // The single dot and the empty segment drop out, and x is cancelled by the dots after it,
    // which leaves worksheets/sheet1.xml.
    QTest::newRow("dots and doubled separators") << QByteArray("./worksheets//x/../sheet1.xml");
}

void TestXlsxReader::relationshipTargetsResolve()
{
    QFETCH(QByteArray, target);
    ZipBuilder zip;
    // The external relationship is passed over without harm, as no sheet uses it. rId1 appears
    // twice, and its first target names a part that the archive does not hold, so the test passes
    // only when the later entry wins. The root has no namespace here, which the reader accepts.
    zip.add("xl/_rels/workbook.xml.rels",
            "<Relationships><Relationship Id=\"rId9\" TargetMode=\"External\" Target=\"http://x/y\"/>"
            "<Relationship Id=\"rId1\" Target=\"nowhere.xml\"/><Relationship Id=\"rId1\" Target=\""
                + target + "\"/></Relationships>");
    zip.add("xl/workbook.xml", workbookXml({{"S1", "rId1"}}));
    zip.add("xl/worksheets/sheet1.xml", sheetXml("<row><c><v>ok</v></c></row>"));
    QString error;
    const auto workbook = readXlsxBytes(zip.build(), &error);
    QVERIFY2(workbook, qPrintable(error));
    QCOMPARE(workbook->sheets[0].rows, Rows({{"ok"}}));
}

void TestXlsxReader::archiveComment()
{
    const ZipBuilder zip = oneSheet("<row><c><v>1</v></c></row>");
    // The comment length is a 16-bit field, so 65,535 bytes is the longest comment. It puts the
    // 22-byte end record as far from the end of the data as it can be.
    QVERIFY(readXlsxBytes(zip.build(QByteArray(65535, 'c'))));
    // The comment begins with the signature of an end record. A search from the end of the data
    // meets these bytes before the real record and must go on past them.
    QVERIFY(readXlsxBytes(zip.build("PK\x05\x06 looks like an end record")));
    QString error;
    // The record declares a comment of four bytes but five follow. The archive must end exactly
    // where the comment does.
    QVERIFY(!readXlsxBytes(QByteArray(zip.build("note") + "x"), &error));
    QCOMPARE(error, QStringLiteral("无效或过大的 XLSX 压缩包"));
    QVERIFY(!readXlsxBytes(QByteArray(zip.build() + "trailing"), &error));
    QCOMPARE(error, QStringLiteral("无效或过大的 XLSX 压缩包"));
}

void TestXlsxReader::brokenArchivesFail_data()
{
    QTest::addColumn<QByteArray>("data");
    // This archive has three entries: relationships, workbook and sheet. The cases below copy it
    // and change a few bytes each, so that one fault at a time is tested.
    const QByteArray good = oneSheet("<row/>").build();
    // The end record has 22 bytes when there is no comment, so this is its offset. Within it, 4 is
    // the disk number, 8 and 10 are the two entry counts, and 16 is the offset of the directory.
    const qsizetype end = good.size() - 22;

    // Both entries are intact on their own; the repeated name alone makes the archive fail.
    ZipBuilder duplicate = oneSheet("<row/>");
    duplicate.add("xl/workbook.xml", "again");
    QTest::newRow("two entries of the same name") << duplicate.build();
    QTest::newRow("empty data") << QByteArray();
    // The data is longer than an end record, so it cannot fail merely for being too short.
    QTest::newRow("no end record") << QByteArray(100, 'x');
    QTest::newRow("truncated") << good.left(good.size() - 1);
    QByteArray disk = good;
    disk[end + 4] = 1;
    QTest::newRow("split archive") << disk;
    QByteArray counts = good;
    // Only the count for this disk rises, to 4, while the total stays at 3.
    counts[end + 8] = char(counts[end + 8] + 1);
    QTest::newRow("entry counts differ") << counts;
    QByteArray more = good;
    // Both counts rise to 4 so that they agree with each other and the fault shows only when the
    // three headers are walked.
    more[end + 8] = char(more[end + 8] + 1);
    more[end + 10] = char(more[end + 10] + 1);
    QTest::newRow("fewer headers than declared") << more;
    QByteArray fewer = good;
    // Both counts fall to 2, which leaves one header between the last one counted and the end
    // record.
    fewer[end + 8] = char(fewer[end + 8] - 1);
    fewer[end + 10] = char(fewer[end + 10] - 1);
    QTest::newRow("more headers than declared") << fewer;
    QByteArray offset = good;
    // The directory keeps its length but is said to start one byte later, so start plus length no
    // longer meets the end record.
    offset[end + 16] = char(offset[end + 16] + 1);
    QTest::newRow("directory does not end at the end record") << offset;
    // ZIP stores numbers with the low byte first. The value read is the position of the first
    // directory header, which the next two cases damage.
    const qint64 directory = qFromLittleEndian<quint32>(good.constData() + end + 16);
    QByteArray signature = good;
    signature[directory] = 'X';
    QTest::newRow("bad directory signature") << signature;
    QByteArray diskStart = good;
    // Offset 34 of a directory header holds the number of the disk on which the entry starts.
    diskStart[directory + 34] = 1;
    QTest::newRow("entry on another disk") << diskStart;
    QByteArray big = good;
    // 128 MiB is 0x8000000 bytes, so this is one byte over.
    big.resize(0x8000001);
    QTest::newRow("larger than 128 MiB") << big;
}

void TestXlsxReader::brokenArchivesFail()
{
    QFETCH(QByteArray, data);
    QString error;
    QVERIFY(!readXlsxBytes(data, &error));
    QCOMPARE(error, QStringLiteral("无效或过大的 XLSX 压缩包"));
}

// The expected message shows how far the reader got. Where several parts are missing, the earliest
// step is the one reported: relationships before the sheet list, and the sheet list before any
// sheet.
void TestXlsxReader::brokenPartsFail_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");

    const QString rels = QStringLiteral("无法读取 XLSX 工作簿关系");
    const QString list = QStringLiteral("无法读取 XLSX 工作表目录");
    const QString shared = QStringLiteral("无法读取 XLSX 共享字符串");
    const QString sheet = QStringLiteral("无法读取 XLSX 工作表 S1");

    {
        ZipBuilder zip;
        zip.add("xl/workbook.xml", workbookXml({{"S1", "rId1"}}));
        QTest::newRow("no relationships") << zip.build() << rels;
    }
    {
        ZipBuilder zip;
        // There is no workbook part either, yet the relationships are blamed, because they are
        // read first.
        zip.add("xl/_rels/workbook.xml.rels", "<Other/>");
        QTest::newRow("relationships with another root") << zip.build() << rels;
    }
    {
        ZipBuilder zip;
        zip.add("xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"a\"></Relationships>");
        QTest::newRow("relationships malformed") << zip.build() << rels;
    }
    {
        ZipBuilder zip;
        zip.add("xl/_rels/workbook.xml.rels", relsXml({{"rId1", "worksheets/sheet1.xml"}}));
        QTest::newRow("no workbook") << zip.build() << list;
    }
    {
        ZipBuilder zip;
        zip.add("xl/_rels/workbook.xml.rels", relsXml({{"rId1", "worksheets/sheet1.xml"}}));
        // A workbook that lists nothing fails, whereas one that lists only a chart sheet reads, as
        // skipsChartSheets shows.
        zip.add("xl/workbook.xml", workbookXml({}));
        QTest::newRow("workbook without sheets") << zip.build() << list;
    }
    {
        ZipBuilder zip;
        zip.add("xl/_rels/workbook.xml.rels", relsXml({{"rId1", "worksheets/sheet1.xml"}}));
        // S1 could be read, but S2 refers to an Id with no relationship. The whole workbook fails
        // at the list, before a sheet is opened.
        zip.add("xl/workbook.xml", workbookXml({{"S1", "rId1"}, {"S2", "rId2"}}));
        zip.add("xl/worksheets/sheet1.xml", sheetXml(""));
        QTest::newRow("sheet without relationship") << zip.build() << list;
    }
    {
        ZipBuilder zip;
        // The target would resolve to the sheet that is present in the archive, so only the
        // External mode makes it unusable.
        zip.add("xl/_rels/workbook.xml.rels",
                "<Relationships><Relationship Id=\"rId1\" TargetMode=\"External\" Target=\"worksheets/sheet1.xml\"/>"
                "</Relationships>");
        zip.add("xl/workbook.xml", workbookXml({{"S1", "rId1"}}));
        zip.add("xl/worksheets/sheet1.xml", sheetXml(""));
        QTest::newRow("sheet with an external relationship") << zip.build() << list;
    }
    {
        // No cell refers to a shared string, and still the broken part fails the workbook: the
        // part is parsed whenever it exists. oneSheet writes none for an empty list, so adding one
        // here makes no duplicate.
        ZipBuilder zip = oneSheet("");
        zip.add("xl/sharedStrings.xml", "<sst><si><t>a</si></sst>");
        QTest::newRow("shared strings malformed") << zip.build() << shared;
    }
    {
        ZipBuilder zip = oneSheet("");
        zip.add("xl/sharedStrings.xml", "<strings/>");
        QTest::newRow("shared strings with another root") << zip.build() << shared;
    }
    {
        // The relationship resolves to a proper name, so the list passes, and the missing entry
        // shows only when the sheet itself is opened.
        ZipBuilder zip;
        zip.add("xl/_rels/workbook.xml.rels", relsXml({{"rId1", "worksheets/sheet1.xml"}}));
        zip.add("xl/workbook.xml", workbookXml({{"S1", "rId1"}}));
        QTest::newRow("sheet entry missing") << zip.build() << sheet;
    }
    {
        ZipBuilder zip;
        zip.add("xl/_rels/workbook.xml.rels", relsXml({{"rId1", "worksheets/sheet1.xml"}}));
        zip.add("xl/workbook.xml", workbookXml({{"S1", "rId1"}}));
        // Only a chart sheet is left out quietly. Another root element in a listed part fails the
        // sheet.
        zip.add("xl/worksheets/sheet1.xml", "<dialogsheet/>");
        QTest::newRow("sheet with another root") << zip.build() << sheet;
    }
    {
        ZipBuilder zip = oneSheet("<row/>");
        zip.add("xl/worksheets/sheet1.xml", "x"); // never read: duplicates are refused first
        QTest::newRow("duplicate part name") << zip.build() << QStringLiteral("无效或过大的 XLSX 压缩包");
    }

    // One way to damage a ZIP entry. The function changes the entry held by the builder, so it
    // must run before build turns the entries into bytes. A plain function pointer is enough
    // because the lambdas capture nothing.
    struct Break
    {
        const char *name;
        void (*apply)(testing::ZipEntry &);
    };
    // Where a case sets payload, those bytes are to stand in the archive in place of what would be
    // made from data. The budget case declares 0x4000001 bytes, one over 64 MiB, for a payload of
    // two; its length is given explicitly because the literal contains a zero byte.
    const Break breaks[] = {
        {"encrypted", [](testing::ZipEntry &e) { e.flags = 0x0001; }},
        {"patched data flag", [](testing::ZipEntry &e) { e.flags = 0x0020; }},
        {"method 12", [](testing::ZipEntry &e) { e.method = 12; e.payload = e.data; }},
        {"wrong CRC-32", [](testing::ZipEntry &e) { e.wrongCrc = true; }},
        {"stored sizes differ", [](testing::ZipEntry &e) { e.declaredSize = e.data.size() + 1; }},
        {"over the extraction budget", [](testing::ZipEntry &e) { e.method = 8; e.payload = QByteArray("\x03\x00", 2); e.declaredSize = 0x4000001; }},
        {"undecodable DEFLATE", [](testing::ZipEntry &e) { e.method = 8; e.payload = "\xff\xff\xff"; }},
    };
    // Each fault is tried twice, once in the first part that is read and once in a sheet, to show
    // that the message depends on the step that opened the part and not on the kind of damage.
    for (const Break &b : breaks) {
        ZipBuilder zip;
        b.apply(zip.add("xl/_rels/workbook.xml.rels", relsXml({{"rId1", "worksheets/sheet1.xml"}})));
        zip.add("xl/workbook.xml", workbookXml({{"S1", "rId1"}}));
        zip.add("xl/worksheets/sheet1.xml", sheetXml(""));
        // The prefix keeps the row names of the two archives apart, as both are built from the
        // same fault.
        QTest::newRow(qPrintable(QStringLiteral("relationships: ") + QLatin1String(b.name))) << zip.build() << rels;

        ZipBuilder sheetZip;
        sheetZip.add("xl/_rels/workbook.xml.rels", relsXml({{"rId1", "worksheets/sheet1.xml"}}));
        sheetZip.add("xl/workbook.xml", workbookXml({{"S1", "rId1"}}));
        b.apply(sheetZip.add("xl/worksheets/sheet1.xml", sheetXml("<row><c><v>1</v></c></row>")));
        QTest::newRow(qPrintable(QStringLiteral("sheet: ") + QLatin1String(b.name))) << sheetZip.build() << sheet;
    }
}

void TestXlsxReader::brokenPartsFail()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    QString error;
    QVERIFY(!readXlsxBytes(data, &error));
    QCOMPARE(error, message);
}

void TestXlsxReader::onlyPartsReadAreExamined()
{
    // The three extra entries carry faults that brokenPartsFail shows to be fatal in a part that
    // is read. No relationship leads to them, so they must not matter.
    ZipBuilder zip = oneSheet("<row><c><v>1</v></c></row>");
    zip.add("xl/media/secret.bin", "locked").flags = 0x0001;
    zip.add("docProps/odd.bin", "odd").method = 12;
    // The entry lies in the worksheets folder, which shows that sheets are found through the
    // workbook and its relationships and not by their path.
    zip.add("xl/worksheets/sheet9.xml", "<bad crc/>").wrongCrc = true;
    QString error;
    const auto workbook = readXlsxBytes(zip.build(), &error);
    QVERIFY2(workbook, qPrintable(error));
    QCOMPARE(workbook->sheets[0].rows, Rows({{"1"}}));
}

void TestXlsxReader::sheetListedTwiceReadsTwice()
{
    ZipBuilder zip;
    zip.add("xl/_rels/workbook.xml.rels", relsXml({{"rId1", "worksheets/sheet1.xml"}}));
    // Both names use rId1. Each listing gives a sheet of its own, with its own name and a full set
    // of rows.
    zip.add("xl/workbook.xml", workbookXml({{"A", "rId1"}, {"B", "rId1"}}));
    zip.add("xl/worksheets/sheet1.xml", sheetXml("<row><c><v>v</v></c></row>"));
    const auto workbook = readXlsxBytes(zip.build());
    QVERIFY(workbook);
    QCOMPARE(workbook->sheets.size(), 2);
    QCOMPARE(workbook->sheets[0].name, QStringLiteral("A"));
    QCOMPARE(workbook->sheets[1].name, QStringLiteral("B"));
    QCOMPARE(workbook->sheets[1].rows, Rows({{"v"}}));
}

void TestXlsxReader::extractionBudgetIsPerWorkbook()
{
    // A 33 MiB sheet fits the 64 MiB budget once, not twice: the first listing reads,
    // the second, of the very same entry, fails.
    ZipBuilder zip;
    zip.add("xl/_rels/workbook.xml.rels", relsXml({{"rId1", "worksheets/sheet1.xml"}}));
    zip.add("xl/workbook.xml", workbookXml({{"A", "rId1"}, {"B", "rId1"}}));
    // The filler is 34,603,008 spaces, and two readings make 69,206,016 bytes against a budget of
    // 67,108,864. Blank space between the tags adds no rows, so the item budget plays no part
    // here.
    zip.add("xl/worksheets/sheet1.xml", sheetXml(QByteArray(33 << 20, ' ')));
    QString error;
    QVERIFY(!readXlsxBytes(zip.build(), &error));
    // The message names B, which shows that A was read and that the same entry is charged again at
    // each listing.
    QCOMPARE(error, QStringLiteral("无法读取 XLSX 工作表 B"));
}

void TestXlsxReader::itemBudgetIsPerWorkbook()
{
    // Each listing of the sheet spends 1,048,576 row slots; two fill the budget exactly.
    const auto archive = [](const QByteArray &lastSheetRows) {
        ZipBuilder zip;
        zip.add("xl/_rels/workbook.xml.rels",
                relsXml({{"rId1", "worksheets/sheet1.xml"}, {"rId2", "worksheets/sheet2.xml"}}));
        zip.add("xl/workbook.xml", workbookXml({{"A", "rId1"}, {"B", "rId1"}, {"C", "rId2"}}));
        // One row element is enough, because the skipped rows before it take up slots as well.
        zip.add("xl/worksheets/sheet1.xml", sheetXml("<row r=\"1048576\"/>"));
        zip.add("xl/worksheets/sheet2.xml", sheetXml(lastSheetRows));
        return zip.build();
    };
    // A and B together use 2 × 1,048,576 = 2,097,152 items. An empty third sheet needs none, so
    // the workbook still reads.
    QVERIFY(readXlsxBytes(archive("")));
    QString error;
    // A single empty row in C is one item too many. The budget is thus not renewed from sheet to
    // sheet.
    QVERIFY(!readXlsxBytes(archive("<row/>"), &error));
    QCOMPARE(error, QStringLiteral("无法读取 XLSX 工作表 C"));
}

void TestXlsxReader::unreadableFile()
{
    QTemporaryDir dir;
    // The folder is new and empty, so the file cannot exist, and the folder is removed again when
    // dir goes out of scope.
    const QString path = dir.filePath(QStringLiteral("missing.xlsx"));
    QString error;
    QVERIFY(!readXlsxFile(path, &error));
    // The message ends with the path exactly as it was passed in, and differs from the one for a
    // file that is no archive.
    QCOMPARE(error, QStringLiteral("无法读取 XLSX 文件 ") + path);
}

// A formula saved without its result (no value, or an empty one that is no text result) is
// an empty text whose position the sheet names; a later cell of the column replaces it.
void TestXlsxReader::marksUncalculatedFormulas()
{
    // A1 has a result. B1 has no value and C1 an empty one, so both are marked. D1 declares a text
    // result, for which empty is a proper value. E1 starts as an unfinished formula, but the
    // second E1 replaces it and clears its mark. B3 has a formula element without text, which
    // still counts as a formula.
    const QByteArray rows = "<row r=\"1\"><c r=\"A1\"><f>1+2</f><v>3</v></c><c r=\"B1\"><f>1/10</f></c>"
                            "<c r=\"C1\"><f>1/10</f><v></v></c><c r=\"D1\" t=\"str\"><f>\"\"</f><v></v></c>"
                            "<c r=\"E1\"><f>A1</f></c><c r=\"E1\"><v>5</v></c></row>"
                            "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/></c></row>";
    QString error;
    const auto workbook = readXlsxBytes(oneSheet(rows).build(), &error);
    QVERIFY2(workbook, qPrintable(error));
    const XlsxSheet &sheet = workbook->sheets.at(0);
    QCOMPARE(sheet.rows, Rows({{"3", "", "", "", "5"}, {}, {"", ""}}));
    // Positions are row and column counted from 0, so B1 is {0, 1} and B3 is {2, 1}. The outer
    // parentheses keep the commas between the braces from splitting the macro's arguments.
    QCOMPARE(sheet.uncalculated, (QSet<QPair<int, int>>{{0, 1}, {0, 2}, {2, 1}}));
}

// A chart sheet has no cells: it is left out and named; the worksheets around it read.
void TestXlsxReader::skipsChartSheets()
{
    ZipBuilder zip;
    // All three relationships have the same Type, so it cannot be what tells the chart sheet from
    // the worksheets.
    zip.add("xl/_rels/workbook.xml.rels", relsXml({{"rId1", "worksheets/sheet1.xml"},
                                                   {"rId2", "chartsheets/sheet1.xml"},
                                                   {"rId3", "worksheets/sheet2.xml"}}));
    zip.add("xl/workbook.xml", workbookXml({{"Points", "rId1"}, {"Chart1", "rId2"}, {"More", "rId3"}}));
    zip.add("xl/worksheets/sheet1.xml", sheetXml("<row><c><v>a</v></c></row>"));
    zip.add("xl/chartsheets/sheet1.xml",
            "<chartsheet " + kMainNs + "><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews></chartsheet>");
    zip.add("xl/worksheets/sheet2.xml", sheetXml("<row><c><v>b</v></c></row>"));
    QString error;
    auto workbook = readXlsxBytes(zip.build(), &error);
    QVERIFY2(workbook, qPrintable(error));
    // The chart sheet takes no place in sheets, so More, third in the workbook, is at index 1.
    QCOMPARE(workbook->sheets.size(), 2);
    QCOMPARE(workbook->sheets[0].name, QStringLiteral("Points"));
    QCOMPARE(workbook->sheets[1].rows, Rows({{"b"}}));
    QCOMPARE(workbook->chartSheets, QStringList{"Chart1"});

    // Only a chart: a workbook without worksheets, the chart named.
    ZipBuilder only;
    only.add("xl/_rels/workbook.xml.rels", relsXml({{"rId1", "chartsheets/sheet1.xml"}}));
    only.add("xl/workbook.xml", workbookXml({{"Chart1", "rId1"}}));
    only.add("xl/chartsheets/sheet1.xml", "<chartsheet " + kMainNs + "/>");
    // An empty list of sheets is a success here, so callers cannot take the first sheet for
    // granted.
    workbook = readXlsxBytes(only.build(), &error);
    QVERIFY2(workbook, qPrintable(error));
    QVERIFY(workbook->sheets.isEmpty());
    QCOMPARE(workbook->chartSheets, QStringList{"Chart1"});

    // A broken chart sheet part still fails its sheet.
    ZipBuilder broken;
    broken.add("xl/_rels/workbook.xml.rels", relsXml({{"rId1", "chartsheets/sheet1.xml"}}));
    broken.add("xl/workbook.xml", workbookXml({{"Chart1", "rId1"}}));
    // A chart sheet is parsed even though nothing of it is kept, so XML that is not well formed is
    // noticed.
    broken.add("xl/chartsheets/sheet1.xml", "<chartsheet " + kMainNs + "><unclosed></chartsheet>");
    QVERIFY(!readXlsxBytes(broken.build(), &error));
    QCOMPARE(error, QStringLiteral("无法读取 XLSX 工作表 Chart1"));
}

// A workbook as a script writes it with openpyxl: formulas without results and a chart sheet.
void TestXlsxReader::readsScriptWrittenWorkbook()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script.xlsx"));
    // The script is one string with its own line ends and takes the output path from sys.argv[1].
    // openpyxl saves a formula without calculating it, which is how '=1/10' comes to have no
    // result. The chart needs data to refer to, hence the reference to column 2.
    const QString script = QStringLiteral(
        "import openpyxl,sys\n"
        "from openpyxl.chart import BarChart, Reference\n"
        "wb=openpyxl.Workbook(); ws=wb.active; ws.title='Points'\n"
        "ws.append(['名称','地址','系数']); ws.append(['T1',40001,'=1/10']); ws.append(['T2',40002,0.5])\n"
        "cs=wb.create_chartsheet('Chart1'); ch=BarChart()\n"
        "ch.add_data(Reference(ws,min_col=2,min_row=1,max_row=3)); cs.add_chart(ch)\n"
        "wb.save(sys.argv[1])\n");
    QString error;
    // This needs a Python with openpyxl. Without one the test fails with the text in error and is
    // not skipped.
    QVERIFY2(vtltest::runPython({QStringLiteral("-c"), script, path}, QByteArray(), nullptr, &error),
             qPrintable(error));
    const auto workbook = readXlsxFile(path, &error);
    QVERIFY2(workbook, qPrintable(error));
    QCOMPARE(workbook->sheets.size(), 1);
    QCOMPARE(workbook->sheets[0].rows, Rows({{"名称", "地址", "系数"}, {"T1", "40001", ""}, {"T2", "40002", "0.5"}}));
    // The formula is in the second row and third column, C2, which is {1, 2} counted from 0. The
    // rows show an empty text there, so only this mark tells it from a cell left blank.
    QCOMPARE(workbook->sheets[0].uncalculated, (QSet<QPair<int, int>>{{1, 2}}));
    QCOMPARE(workbook->chartSheets, QStringList{"Chart1"});
}

// A vendor's workbook as two writers save it: a hidden list sheet first, an outdated copy of
// the table hidden too, the table itself active; the merged title, data type and access
// stand in every cell of their range.
void TestXlsxReader::readsVendorWorkbook_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("openpyxl") << QStringLiteral("vendor_openpyxl.xlsx");
    QTest::newRow("xlsxwriter") << QStringLiteral("vendor_xlsxwriter.xlsx");
}

void TestXlsxReader::readsVendorWorkbook()
{
    QFETCH(QString, file);
    QString error;
    const auto workbook = readXlsxFile(vtltest::sourcePath("tests/comm/modbus/data/") + file, &error);
    QVERIFY2(workbook, qPrintable(error));
    // The names and flags are gathered into lists first, so that one comparison covers the order
    // and the number of the sheets too.
    QStringList names;
    QList<bool> hidden;
    for (const XlsxSheet &sheet : workbook->sheets) {
        names << sheet.name;
        hidden << sheet.hidden;
    }
    QCOMPARE(names, (QStringList{"Lists", "点表 V1", "点表"}));
    QCOMPARE(hidden, (QList<bool>{true, true, false}));
    // The index refers to sheets with the hidden ones included, so the third sheet is 2.
    QCOMPARE(workbook->activeSheet, 2);
    QCOMPARE(workbook->sheets[2].rows, vendorRows());
    // Hidden sheets are read in full and only flagged; it is left to the caller whether to show
    // them.
    QCOMPARE(workbook->sheets[0].rows, Rows({{"数据类型", "读写"}, {"uint16", "R"}, {"float32", "RW"}}));
}

void TestXlsxReader::spreadsMergedCells_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<Rows>("expected");
    QTest::addColumn<Cells>("uncalculated");

    // The rows have different lengths: a, b, c in the first, only d in the second, and g, an empty
    // text and i in the third. The short second row shows when a range makes a row longer.
    const QByteArray grid = "<row r=\"1\"><c r=\"A1\"><v>a</v></c><c r=\"B1\"><v>b</v></c><c r=\"C1\"><v>c</v></c></row>"
                            "<row r=\"2\"><c r=\"A2\"><v>d</v></c></row>"
                            "<row r=\"3\"><c r=\"A3\"><v>g</v></c><c r=\"C3\"><v>i</v></c></row>";
    const Cells none;
    // Row 2 grows from one cell to two to take the b. It is not filled up to column C, which lies
    // outside the range.
    QTest::newRow("a column over three rows, past the short row's end")
        << QByteArray(grid + merges({"B1:B3"})) << Rows({{"a", "b", "c"}, {"d", "b"}, {"g", "b", "i"}}) << none;
    // A1 holds a, so b in B1 and d in A2 are overwritten. Row 3 is outside the range and stays as
    // it was.
    QTest::newRow("a block; cells under it take the first cell's value")
        << QByteArray(grid + merges({"A1:B2"})) << Rows({{"a", "a", "c"}, {"a", "a"}, {"g", "", "i"}}) << none;
    // The corners may come in either order: B2:A1 covers the same block, and the value still comes
    // from the top left cell A1, not from the corner written first.
    QTest::newRow("written bottom-right first")
        << QByteArray(grid + merges({"B2:A1"})) << Rows({{"a", "a", "c"}, {"a", "a"}, {"g", "", "i"}}) << none;
    // A1 does not exist in the file, so its value is empty, and b, x and y are all replaced by
    // empty texts.
    QTest::newRow("an empty first cell empties the range")
        << QByteArray("<row r=\"1\"><c r=\"B1\"><v>b</v></c></row><row r=\"2\"><c r=\"A2\"><v>x</v></c>"
                      "<c r=\"B2\"><v>y</v></c></row>" + merges({"A1:B2"}))
        << Rows({{"", ""}, {"", ""}}) << none;
    // The table has three rows and its widest row three columns, so C1:F9 shrinks to C1:C3. Row 2
    // is lengthened to reach C, which puts an empty text in B2.
    QTest::newRow("cut to the rows and columns the sheet holds")
        << QByteArray(grid + merges({"C1:F9"})) << Rows({{"a", "b", "c"}, {"d", "", "c"}, {"g", "", "c"}}) << none;
    // D1:D3 has its rows in the table but its column past the widest row. Nothing is left of it
    // after the cut, and row 2 keeps its single cell.
    QTest::newRow("a range wholly outside the table")
        << QByteArray(grid + merges({"E5:F9", "D1:D3"})) << Rows({{"a", "b", "c"}, {"d"}, {"g", "", "i"}}) << none;
    // Row 2 is absent from the file and row 3 has no cells. Both are empty lists at first, and
    // both grow to two cells to take the y.
    QTest::newRow("a row the file skips inside the range")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>x</v></c><c r=\"B1\"><v>y</v></c></row><row r=\"3\"/>"
                      + merges({"B1:B3"}))
        << Rows({{"x", "y"}, {"", "y"}, {"", "y"}}) << none;
    // A reference without a colon is accepted as a range of one cell, and spreading a cell onto
    // itself changes nothing.
    QTest::newRow("one cell")
        << QByteArray(grid + merges({"A2", "C3:C3"})) << Rows({{"a", "b", "c"}, {"d"}, {"g", "", "i"}}) << none;
    // A2 receives a from the first range, yet A3 receives d, the value A2 had in the file. The
    // first cells must therefore be taken before any range is spread, or the a would run on into
    // A3.
    QTest::newRow("overlapping ranges spread their own first cells")
        << QByteArray(grid + merges({"A1:A2", "A2:A3"})) << Rows({{"a", "b", "c"}, {"a"}, {"d", "", "i"}}) << none;
    // The mark spreads along with the empty text. A2 loses its old value and is marked too, as
    // showing it blank without a mark would pass it off as known.
    QTest::newRow("a formula without its result leaves the whole range unknown")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><f>1/10</f></c><c r=\"B1\"><v>1</v></c></row>"
                      "<row r=\"2\"><c r=\"A2\"><v>old</v></c><c r=\"B2\"><v>2</v></c></row>" + merges({"A1:A2"}))
        << Rows({{"", "1"}, {"", "2"}}) << Cells{{0, 0}, {1, 0}};
    // The ranges come before any row has been read, so they can be applied only once the whole
    // sheet is known; B1 then takes the t from A1.
    QTest::newRow("mergeCells before the rows")
        << QByteArray(merges({"A1:B1"}) + "<row r=\"1\"><c r=\"A1\"><v>t</v></c><c r=\"C1\"><v>c</v></c></row>")
        << Rows({{"t", "t", "c"}}) << none;
}

void TestXlsxReader::spreadsMergedCells()
{
    QFETCH(QByteArray, rows);
    QFETCH(Rows, expected);
    QFETCH(Cells, uncalculated);
    QString error;
    const auto workbook = readXlsxBytes(oneSheet(rows).build(), &error);
    QVERIFY2(workbook, qPrintable(error));
    QCOMPARE(workbook->sheets[0].rows, expected);
    // The marks are compared in each case, so one left behind or added by the spreading would show
    // even where the rows agree.
    QCOMPARE(workbook->sheets[0].uncalculated, uncalculated);
}

// Rows hidden by hand and by a filter, a hidden column, a hidden group of columns and a
// hidden column past the table, as openpyxl writes them.
void TestXlsxReader::marksHiddenRowsAndColumns()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hidden.xlsx"));
    // The sheet has a heading and five rows, six in all. P4 stands in row 5 and is missing from
    // the filter's list; openpyxl stores a filter without applying it, so the script hides that
    // row itself. Column Z lies past the six columns in use.
    const QString script = QStringLiteral(
        "import openpyxl,sys\n"
        "wb=openpyxl.Workbook(); ws=wb.active\n"
        "ws.append(['名称','地址','地址','系数','单位','备注'])\n"
        "for i in range(1,6): ws.append(['P%d'%i,100+i,40000+i,1,'V','x'])\n"
        "ws.column_dimensions['B'].hidden=True\n"
        "ws.column_dimensions.group('D','E',hidden=True)\n"
        "ws.column_dimensions['Z'].hidden=True\n"
        "ws.row_dimensions[3].hidden=True\n"
        "ws.auto_filter.ref='A1:F6'; ws.auto_filter.add_filter_column(0,['P1','P2','P3','P5'])\n"
        "ws.row_dimensions[5].hidden=True\n"
        "wb.save(sys.argv[1])\n");
    QString error;
    QVERIFY2(vtltest::runPython({QStringLiteral("-c"), script, path}, QByteArray(), nullptr, &error),
             qPrintable(error));
    const auto workbook = readXlsxFile(path, &error);
    QVERIFY2(workbook, qPrintable(error));
    const XlsxSheet &sheet = workbook->sheets.at(0);
    QCOMPARE(sheet.rows.size(), 6);
    // Rows 3 and 5 of the sheet are 2 and 4 counted from 0.
    QCOMPARE(sheet.hiddenRows, (QSet<int>{2, 4}));
    // B is 1, and the group D to E gives 3 and 4. Z is dropped because the table ends at F.
    QCOMPARE(sheet.hiddenColumns, (QSet<int>{1, 3, 4}));

    // Column ranges as written by hand: one over every column of the sheet is cut to the
    // table, one that makes no sense hides nothing, "true" counts as "1".
    const QByteArray grid = "<row r=\"1\"><c r=\"A1\"><v>a</v></c><c r=\"C1\"><v>c</v></c></row>"
                            "<row r=\"2\" hidden=\"true\"/><row r=\"3\" hidden=\"0\"><c r=\"A3\"><v>g</v></c></row>";
    // The fragment closes the first sheetData while it is still empty, places cols after it, and
    // opens a second one for the grid, so the cols element comes before the rows.
    const auto columns = [&grid](const QByteArray &cols) {
        return readXlsxBytes(oneSheet("</sheetData><cols>" + cols + "</cols><sheetData>" + grid).build());
    };
    // The range runs from B to XFD. The grid is three columns wide, so only B and C remain, which
    // are 1 and 2 counted from 0.
    auto read = columns("<col min=\"2\" max=\"16384\" hidden=\"1\"/>");
    QVERIFY(read);
    QCOMPARE(read->sheets[0].hiddenColumns, (QSet<int>{1, 2}));
    QCOMPARE(read->sheets[0].hiddenRows, (QSet<int>{1}));
    // The first range ends before it starts and the second begins at column 0, though columns
    // count from 1; neither hides anything. The third hides column A, and the fourth names column
    // C but sets the flag to 0.
    read = columns("<col min=\"3\" max=\"1\" hidden=\"1\"/><col min=\"0\" max=\"1\" hidden=\"1\"/>"
                   "<col min=\"1\" max=\"1\" hidden=\"true\"/><col min=\"3\" max=\"3\" hidden=\"0\"/>");
    QVERIFY(read);
    QCOMPARE(read->sheets[0].hiddenColumns, (QSet<int>{0}));
}

void TestXlsxReader::marksHiddenSheetsAndOpensOnTheActiveOne_data()
{
    QTest::addColumn<QByteArray>("views");  // the bookViews element, or none
    QTest::addColumn<QList<QByteArray>>("states"); // per listed sheet; "chart" for a chart sheet
    QTest::addColumn<QList<bool>>("hidden"); // per worksheet read
    QTest::addColumn<int>("active");

    // A second view with tab 0 always follows. A case that expects a sheet other than the one this
    // tab leads to would fail if the last view counted instead of the first.
    const auto view = [](const char *attributes) -> QByteArray {
        return QByteArray("<bookViews><workbookView ") + attributes + "/><workbookView activeTab=\"0\"/></bookViews>";
    };
    QTest::newRow("no views: the first sheet") << QByteArray() << QList<QByteArray>{"", "visible"}
                                               << QList<bool>{false, false} << 0;
    // With no view the first sheet would open, but it is hidden, and so is the second, since
    // veryHidden counts as hidden. That leaves index 2.
    QTest::newRow("no views, hidden first sheet: the first visible one")
        << QByteArray() << QList<QByteArray>{"hidden", "veryHidden", "visible"} << QList<bool>{true, true, false} << 2;
    QTest::newRow("the active tab of the first view")
        << view("activeTab=\"1\"") << QList<QByteArray>{"", "", ""} << QList<bool>{false, false, false} << 1;
    QTest::newRow("an active tab that is hidden: the first visible sheet")
        << view("activeTab=\"0\"") << QList<QByteArray>{"hidden", "visible", "visible"}
        << QList<bool>{true, false, false} << 1;
    // Tab 7 does not exist, so the choice falls to the first visible sheet, which is index 1.
    QTest::newRow("an active tab past the sheets")
        << view("activeTab=\"7\"") << QList<QByteArray>{"veryHidden", ""} << QList<bool>{true, false} << 1;
    QTest::newRow("an active tab that is no number")
        << view("activeTab=\"-1\"") << QList<QByteArray>{"", ""} << QList<bool>{false, false} << 0;
    // The tab counts all listed sheets, so tab 2 is S3. In the list of worksheets S3 has index 1,
    // because the chart sheet is not in it.
    QTest::newRow("an active tab counts chart sheets")
        << view("activeTab=\"2\"") << QList<QByteArray>{"", "chart", ""} << QList<bool>{false, false} << 1;
    // Tab 1 is the chart sheet, which cannot be opened as a table. S1 is hidden, so S3 is taken,
    // at index 1.
    QTest::newRow("an active chart sheet: the first visible worksheet")
        << view("activeTab=\"1\"") << QList<QByteArray>{"hidden", "chart", ""} << QList<bool>{true, false} << 1;
    // With no visible sheet to fall back on, the result is 0 and not the hidden tab 1 that the
    // view names.
    QTest::newRow("every sheet hidden: the first")
        << view("activeTab=\"1\"") << QList<QByteArray>{"hidden", "hidden"} << QList<bool>{true, true} << 0;
    // States are compared with regard to case, so "Hidden" is not "hidden" and the sheet counts as
    // visible.
    QTest::newRow("an unknown state is shown")
        << QByteArray() << QList<QByteArray>{"Hidden"} << QList<bool>{false} << 0;
}

void TestXlsxReader::marksHiddenSheetsAndOpensOnTheActiveOne()
{
    QFETCH(QByteArray, views);
    QFETCH(QList<QByteArray>, states);
    QFETCH(QList<bool>, hidden);
    QFETCH(int, active);
    ZipBuilder zip;
    QList<QPair<QByteArray, QByteArray>> relations;
    QByteArray sheets;
    for (int i = 0; i < states.size(); ++i) {
        // One number, counted from 1, ties together the name, the relationship Id, the part and
        // the cell value of a sheet.
        const QByteArray n = QByteArray::number(i + 1);
        // "chart" is a marker of this table only. It selects the kind of part and is never written
        // as a state.
        const bool chart = states.at(i) == "chart";
        const QByteArray part = QByteArray(chart ? "chartsheets/sheet" : "worksheets/sheet") + n + ".xml";
        relations.append({"rId" + n, part});
        // The condition covers both an empty state and a chart, so in either case the attribute is
        // left out altogether and not written empty.
        const QByteArray state = states.at(i).isEmpty() || chart ? QByteArray() : QByteArray(" state=\"" + states.at(i) + "\"");
        sheets += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"" + state + "/>";
        zip.add("xl/" + part,
                chart ? QByteArray("<chartsheet " + kMainNs + "/>") : sheetXml("<row><c><v>" + n + "</v></c></row>"));
    }
    // The relationships and the workbook are packed after the sheets, so these cases also show
    // that the order of entries in the archive does not matter.
    zip.add("xl/_rels/workbook.xml.rels", relsXml(relations));
    // The workbook is put together here because workbookXml has no place for views or states. The
    // views stand before the sheets element.
    zip.add("xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + kMainNs + " " + kRelNs + ">" + views
                                   + "<sheets>" + sheets + "</sheets></workbook>");
    QString error;
    const auto workbook = readXlsxBytes(zip.build(), &error);
    QVERIFY2(workbook, qPrintable(error));
    // Chart sheets do not appear in this list, so the expected flags have one entry per worksheet
    // and can be fewer than the states.
    QList<bool> shownHidden;
    for (const XlsxSheet &sheet : workbook->sheets)
        shownHidden << sheet.hidden;
    QCOMPARE(shownHidden, hidden);
    QCOMPARE(workbook->activeSheet, active);
}

// The main function made here starts a core application without a GUI, so no display is needed.
// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestXlsxReader)
#include "tst_xlsxreader.moc"
