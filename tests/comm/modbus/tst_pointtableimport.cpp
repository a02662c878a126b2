// Point tables from CSV, TSV, clipboard text and XLSX sheets: header recognition, address
// forms, enum cells, per-point issues, and the CSV form of a map read back unchanged.
#include "comm/modbus/pointtableimport.h"
#include "comm/modbus/xlsxreader.h"
#include "maptesthelpers.h"
#include "common/pythonoracle.h"

#include <QFile>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QTest>

using namespace vtl;

// Lets a test data column hold the enum, as parsesAddresses_data needs for its base column. The
// macro specialises a global Qt template, so it stands here with the full name and not inside the
// anonymous namespace below.
Q_DECLARE_METATYPE(vtl::ModbusAddressBase)

namespace {

using maptest::describe;
using maptest::kDataDir;

// Splits at commas alone, without the decoding and the choice of separator that decodeTableText
// adds. Text that does not parse gives an empty table instead of a failure here, so a quoting slip
// in a test's CSV shows up later, as a table without a header row.
ModbusTable rows(const QString &csv)
{
    return splitDelimitedText(csv, u',').value_or(ModbusTable());
}

// The map that roundTripsCsvForm writes as CSV and reads back. Its values are ones that a careless
// writer or reader would damage: separators, quotes and line breaks inside texts, addresses at
// both ends of the 16-bit range, fractional and negative numbers. It has to pass validate(), which
// the test checks first.
ModbusMap boilerMap()
{
    ModbusMap map;
    map.name = QStringLiteral("Boiler, line 2");
    map.vendor = QStringLiteral("ACME \"X\"");
    map.defaultSlave = 3;
    map.defaultRegOrder = QStringLiteral("小端(CD AB)");
    map.defaultPollMs = 500;
    map.maxGapRegisters = 4;
    map.enums.insert(QStringLiteral("run"), QStringLiteral("0=停止\n1=运行|#00C000"));
    // No point refers to this table, yet the round trip must bring it back: enum tables belong to
    // the map and may not be collected from the points alone.
    map.enums.insert(QStringLiteral("spare"), QStringLiteral("7=x"));

    ModbusMapPoint t;
    t.key = QStringLiteral("t1");
    t.name = QStringLiteral("温度");
    t.group = QStringLiteral("G");
    t.address = 100;
    t.dataType = QStringLiteral("float32");
    t.regOrder = QStringLiteral("大端字节交换(BA DC)");
    t.scale = 0.1;
    t.offset = -40;
    t.decimals = 1;
    t.unit = QStringLiteral("°C");
    // A comma, quotes and a line break in one cell: the writer has to quote the cell and double
    // its quotes, and the reader must not end the row at the line break.
    t.description = QStringLiteral("say \"hi\",\nthen go");
    t.min = -40;
    t.max = 125.5;
    t.pollMs = 250;

    ModbusMapPoint run;
    run.key = QStringLiteral("run key");
    run.name = QStringLiteral("Pump, main");
    run.area = QStringLiteral("co");
    // The highest address 16 bits can hold; adding or losing one on the way through the CSV would
    // push it out of range or change it.
    run.address = 65535;
    run.dataType = QStringLiteral("bool");
    run.access = ModbusMapPoint::RW;
    run.writeFunction = 5;
    run.enumTable = QStringLiteral("run");
    run.defaultValue = 1;

    ModbusMapPoint b3;
    b3.key = QStringLiteral("b3");
    b3.name = QStringLiteral("Bit3");
    b3.area = QStringLiteral("ir");
    b3.address = 7;
    // The highest bit of a 16-bit register, on a read-only area, so that the bit is carried along
    // with an area other than the default one.
    b3.bit = 15;
    b3.dataType = QStringLiteral("bool");

    ModbusMapPoint big;
    big.key = QStringLiteral("e");
    big.name = QStringLiteral("Energy");
    big.area = QStringLiteral("hr");
    big.address = 0;
    big.dataType = QStringLiteral("uint64");
    big.access = ModbusMapPoint::W;
    big.writeFunction = 16;
    big.scale = 1e-3;

    // The order matters to the test: it expects the points back in this order, and its one-based
    // check reads t's address 100 through index 0.
    map.points = {t, run, b3, big};
    return map;
}

} // namespace

// The class has no fields and no init(), so each test builds its own table and can run alone. Qt
// Test pairs a slot with the data function of the same name plus "_data"; renaming one without the
// other leaves the test without its rows, and its QFETCH calls then fail.
class TestPointTableImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsHeaderRow_data();
    void findsHeaderRow();
    void parsesAddresses_data();
    void parsesAddresses();
    void normalizesAreas();
    void normalizesEnumCells_data();
    void normalizesEnumCells();
    void splitsDelimitedText_data();
    void splitsDelimitedText();
    void choosesSeparator();
    void namesTheBadLine_data();
    void namesTheBadLine();
    void readsUtf16Text_data();
    void readsUtf16Text();
    void flagsUnknownCells();
    void importsGbkLikeUtf8();
    void roundTripsCsvForm();
    void roundTripsMapWithoutPoints();
    void collectsIssuesPerPoint();
    void flagsGroupedNumbers_data();
    void flagsGroupedNumbers();
    void importsEnumCells();
    void stopsAtFirstProblemWithoutList();
    void refusesTables_data();
    void refusesTables();
    void appliesOptions();
    void takesTheConnectionsSlaveWhenTheTableNamesNone_data();
    void takesTheConnectionsSlaveWhenTheTableNamesNone();
    void readsPointsFollowingTheConnection_data();
    void readsPointsFollowingTheConnection();
    void importsXlsxSheet();
    void importsVendorWorkbook();
    void readsHeaderOfTwoRows_data();
    void readsHeaderOfTwoRows();
    void importsWorkbookWithHeaderOfTwoRows();
    void prefersVisibleColumns_data();
    void prefersVisibleColumns();
    void namesEachPointsRow();
};

// headerRow is a zero-based index that counts blank rows too, with -1 for no header. A column is
// given as text, so that an empty string can say that the role was not found.
void TestPointTableImport::findsHeaderRow_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<int>("headerRow");
    QTest::addColumn<QString>("nameColumn");
    QTest::addColumn<QString>("addressColumn");
    QTest::addColumn<QString>("offsetColumn");

    // The header is the fourth row, index 3. Its 序号 cell has no role checked here but still takes
    // up column 0, which puts the name in column 1 and the address in column 2.
    QTest::newRow("title, blank, remark, header")
        << "Boiler map\n\nremark: v2\n序号,名称,地址,数据类型\n1,A,1,uint16\n" << 3 << "1" << "2" << "";
    // The header is the eleventh row with content, one past the ten rows that are searched.
    QTest::newRow("after ten non-blank rows")
        << "t\nt\nt\nt\nt\nt\nt\nt\nt\nt\n名称,地址\n" << -1 << "" << "" << "";
    // Blank rows do not use up the limit of ten but do count in the index: nine filled and two
    // blank rows come first, so the header is the tenth filled row and stands at index 11.
    QTest::newRow("tenth non-blank row, blanks between")
        << "t\n\nt\nt\nt\n\nt\nt\nt\nt\nt\n名称,地址\n" << 11 << "0" << "1" << "";
    QTest::newRow("one recognised column") << "名称,Foo,Bar\n" << -1 << "" << "" << "";
    // Offset has two meanings. Without another address column it is the register address; next to
    // one it is the value offset added to the reading, on whichever side of the address it stands,
    // as the next two rows check.
    QTest::newRow("lone Offset is the address") << "Name,Offset\n" << 0 << "0" << "1" << "";
    QTest::newRow("Offset beside an address") << "Name,Address,Offset\n" << 0 << "0" << "1" << "2";
    QTest::newRow("Offset before the address") << "Offset,Name,ADDRESS\n" << 0 << "1" << "2" << "0";
    // When a role turns up twice the first column keeps it. Hidden columns change that choice, see
    // prefersVisibleColumns.
    QTest::newRow("two name columns") << "名称,地址,名称\n" << 0 << "0" << "1" << "";
    QTest::newRow("aliases in any case, trimmed") << " tag , reg \n" << 0 << "0" << "1" << "";
}

void TestPointTableImport::findsHeaderRow()
{
    QFETCH(QString, csv);
    QFETCH(int, headerRow);
    QFETCH(QString, nameColumn);
    QFETCH(QString, addressColumn);
    QFETCH(QString, offsetColumn);
    const auto found = findHeaderRow(rows(csv));
    QCOMPARE(found.row, headerRow);
    // The short form has to agree with the full search, since callers may ask for the row alone.
    QCOMPARE(tableHeaderRow(rows(csv)), headerRow);
    // Asks contains() first because value() gives 0 for a missing key, which could not be told
    // from a role found in the first column.
    const auto column = [&found](const char *key) {
        return found.columns.contains(QLatin1String(key)) ? QString::number(found.columns.value(QLatin1String(key)))
                                                          : QString();
    };
    QCOMPARE(column("name"), nameColumn);
    QCOMPARE(column("address"), addressColumn);
    QCOMPARE(column("offset"), offsetColumn);
}

// Expected addresses are the zero-based ones that go on the wire, and a bit of -1 means the whole
// register. With Auto the notation decides how a number is counted; the later rows fix the
// counting by the base instead.
void TestPointTableImport::parsesAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("area");
    QTest::addColumn<ModbusAddressBase>("base");
    QTest::addColumn<QString>("expected"); // "area address bit", empty when refused

    const auto a = ModbusAddressBase::Auto;
    // Five or six digits with a leading area digit count from one: 4 selects hr, and 0001 - 1 = 0.
    // The six-digit form below has the same meaning with a wider number.
    QTest::newRow("40001") << "40001" << "" << a << "hr 0 -1";
    QTest::newRow("400001") << "400001" << "" << a << "hr 0 -1";
    QTest::newRow("30010") << "30010" << "" << a << "ir 9 -1";
    QTest::newRow("10001") << "10001" << "" << a << "di 0 -1";
    QTest::newRow("00001") << "00001" << "" << a << "co 0 -1";
    // Five digits, but 2 names no area (modiconDigitArea gives an empty string for it), so the
    // text is a plain address in the default area hr and nothing is subtracted.
    QTest::newRow("20000") << "20000" << "" << a << "hr 20000 -1";
    QTest::newRow("1") << "1" << "" << a << "hr 1 -1";
    // A letter prefix names the area and leaves the number alone, so HR1 is address 1. The 4X form
    // two rows down counts from one, so 4X1 is address 0. Treating both prefixes alike would shift
    // one of them by a register.
    QTest::newRow("HR1") << "HR1" << "" << a << "hr 1 -1";
    QTest::newRow("ir 7 lower case") << "ir 7" << "" << a << "ir 7 -1";
    QTest::newRow("4X1") << "4X1" << "" << a << "hr 0 -1";
    QTest::newRow("3x 10") << "3x 10" << "" << a << "ir 9 -1";
    // Hexadecimal is read as a zero-based address in both spellings: 0x10 and 10H are both 16. Map
    // files written by toCsv rely on this when they are read back with Auto.
    QTest::newRow("0x10") << "0x10" << "" << a << "hr 16 -1";
    QTest::newRow("10H") << "10H" << "" << a << "hr 16 -1";
    QTest::newRow("0xFFFF") << "0xffff" << "" << a << "hr 65535 -1";
    QTest::newRow("100.3") << "100.3" << "" << a << "hr 100 3";
    QTest::newRow("100:3") << "100:3" << "" << a << "hr 100 3";
    QTest::newRow("100.bit3") << "100.bit3" << "" << a << "hr 100 3";
    // The bit is split off before the address is interpreted: 40001 becomes hr 0, and 15 is the
    // last bit a register has. The next row shows 16 refused.
    QTest::newRow("40001.15") << "40001.15" << "" << a << "hr 0 15";
    QTest::newRow("bit 16") << "100.16" << "" << a << "";
    QTest::newRow("65536") << "65536" << "" << a << "";
    // The limit applies after the conversion: 65536 - 1 = 65535 still fits, while 465537 gives
    // 65536 and is refused, as is the plain 65536 above.
    QTest::newRow("465536") << "465536" << "" << a << "hr 65535 -1";
    QTest::newRow("465537") << "465537" << "" << a << "";
    QTest::newRow("empty") << "" << "" << a << "";
    QTest::newRow("letters") << "abc" << "" << a << "";
    QTest::newRow("minus") << "-1" << "" << a << "";
    QTest::newRow("hex digit in decimal") << "12A" << "" << a << "";
    QTest::newRow("prefix only") << "HR" << "" << a << "";
    // An explicit base overrides the reading by notation. One-based takes one off HR1 as well and
    // refuses 0, which would become -1.
    QTest::newRow("one-based 1") << "1" << "" << ModbusAddressBase::OneBased << "hr 0 -1";
    QTest::newRow("one-based 0") << "0" << "" << ModbusAddressBase::OneBased << "";
    QTest::newRow("one-based HR1") << "HR1" << "" << ModbusAddressBase::OneBased << "hr 0 -1";
    // With zero-based counting the leading 4 is an ordinary digit, so the address stays 40001. The
    // 4X prefix in the next row still selects the area, but its number is no longer reduced.
    QTest::newRow("zero-based 40001") << "40001" << "" << ModbusAddressBase::ZeroBased << "hr 40001 -1";
    QTest::newRow("zero-based 4X1") << "4X1" << "" << ModbusAddressBase::ZeroBased << "hr 1 -1";
    // This base requires the text itself to name an area. 123 has neither an area digit nor a
    // prefix and is refused, while 40010, 4X10 and HR10 all come to hr 9.
    QTest::newRow("Modicon 123") << "123" << "" << ModbusAddressBase::Modicon << "";
    QTest::newRow("Modicon 40010") << "40010" << "" << ModbusAddressBase::Modicon << "hr 9 -1";
    QTest::newRow("Modicon 4X10") << "4X10" << "" << ModbusAddressBase::Modicon << "hr 9 -1";
    QTest::newRow("Modicon HR10") << "HR10" << "" << ModbusAddressBase::Modicon << "hr 9 -1";
    QTest::newRow("area FC03") << "5" << "FC03" << a << "hr 5 -1";
    QTest::newRow("area label") << "5" << "保持寄存器" << a << "hr 5 -1";
    QTest::newRow("area coil") << "5" << "Coil" << a << "co 5 -1";
    // The area column and the area in the address must agree. A contradiction is refused instead
    // of letting one side win, because either choice could poll the wrong registers.
    QTest::newRow("area against Modicon digit") << "40001" << "Coil" << a << "";
    QTest::newRow("area agrees with Modicon digit") << "40001" << "hr" << a << "hr 0 -1";
    QTest::newRow("area against prefix") << "IR5" << "hr" << a << "";
    QTest::newRow("area 15") << "5" << "15" << a << "";
    // Coils are single bits already, so a bit number is refused whether the coil area comes from
    // the prefix or from the area column.
    QTest::newRow("bit on a coil") << "co5.1" << "" << a << "";
    QTest::newRow("bit with coil area") << "5.1" << "coil" << a << "";
    QTest::newRow("bit on input register") << "5:2" << "input register" << a << "ir 5 2";
}

void TestPointTableImport::parsesAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, area);
    QFETCH(ModbusAddressBase, base);
    QFETCH(QString, expected);
    const auto parsed = parseModbusAddress(text, area, base);
    // A refused address becomes a null QString, which compares equal to the empty expected text,
    // so one comparison covers both outcomes.
    const QString got = parsed ? QStringLiteral("%1 %2 %3").arg(parsed->area).arg(parsed->address).arg(parsed->bit)
                               : QString();
    QCOMPARE(got, expected);
}

// An area may be given as a function code, with or without FC, or as an English, Chinese or
// two-letter name. Read and write codes lead to the same area: 3, 6 and 16 are all hr. An empty
// result means not recognised, as for a part of a name ("holding") or a bare "fc".
void TestPointTableImport::normalizesAreas()
{
    const QList<QPair<QString, QString>> cases = {
        {"01", "co"}, {"1", "co"}, {"05", "co"}, {"5", "co"}, {" Coil ", "co"}, {"CO", "co"},
        {"02", "di"}, {"2", "di"}, {"Discrete Input", "di"}, {"DI", "di"},
        {"03", "hr"}, {"3", "hr"}, {"06", "hr"}, {"6", "hr"}, {"16", "hr"}, {"Holding Register", "hr"}, {"FC 3", "hr"},
        {"04", "ir"}, {"4", "ir"}, {"input register", "ir"}, {"fc04", "ir"},
        {"保持寄存器", "hr"}, {"输入寄存器", "ir"}, {"线圈", "co"}, {"离散输入", "di"},
        {"15", ""}, {"", ""}, {"holding", ""}, {"fc", ""},
    };
    // The cases share one test function, so the message carries the input; without it a failure
    // would not tell which of them broke. The first failure ends the test.
    for (const auto &c : cases)
        QVERIFY2(normalizeAreaText(c.first) == c.second, qPrintable(c.first));
    QCOMPARE(modiconDigitArea(u'0'), QStringLiteral("co"));
    QCOMPARE(modiconDigitArea(u'1'), QStringLiteral("di"));
    QCOMPARE(modiconDigitArea(u'3'), QStringLiteral("ir"));
    QCOMPARE(modiconDigitArea(u'4'), QStringLiteral("hr"));
    QCOMPARE(modiconDigitArea(u'2'), QString());
}

// The normal form has one "number=text" entry per line. An empty result means that the cell holds
// no enum; importsEnumCells shows the import turning this into an issue of the point.
void TestPointTableImport::normalizesEnumCells_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("text");
    QTest::newRow("semicolons") << "0:停止;1:运行" << "0=停止\n1=运行";
    QTest::newRow("full-width and equals") << "0 = 停止；1= 运行，2:故障" << "0=停止\n1=运行\n2=故障";
    // A comma separates entries only where another number with its colon or equals sign follows.
    // Here 关 follows, so the comma stays in the text; in the row above 2: follows, so it splits.
    QTest::newRow("comma inside a text") << "1:开,关" << "1=开,关";
    QTest::newRow("line breaks") << "0:a\r\n-1:b" << "0=a\n-1=b";
    QTest::newRow("no number before the colon") << "停止" << "";
    QTest::newRow("colon first") << ":停止" << "";
    QTest::newRow("single row") << "5=x" << "5=x";
}

void TestPointTableImport::normalizesEnumCells()
{
    QFETCH(QString, cell);
    QFETCH(QString, text);
    QCOMPARE(normalizeEnumText(cell), text);
}

// Parsing and its result are separate columns because an empty table is a valid outcome: empty
// text parses to no rows, while a misplaced quote fails to parse.
void TestPointTableImport::splitsDelimitedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<ModbusTable>("table");
    QTest::newRow("final line break adds no row") << "a,b\r\nc,d\r\n" << true << ModbusTable({{"a", "b"}, {"c", "d"}});
    // An empty line becomes a row with one empty cell and is not dropped. Row numbers in messages
    // count such lines, so removing them here would make the messages point at the wrong line.
    QTest::newRow("empty lines in the middle") << "a\n\n\nb" << true << ModbusTable({{"a"}, {""}, {""}, {"b"}});
    QTest::newRow("quoted separators, breaks and quotes")
        << "\"x,1\",\"l1\nl2\",\"say \"\"hi\"\"\"\n" << true << ModbusTable({{"x,1", "l1\nl2", "say \"hi\""}});
    QTest::newRow("empty quoted cell at the end") << "a,\"\"" << true << ModbusTable({{"a", ""}});
    // A separator opens a new cell even when nothing follows it, so "a," has two cells; the line
    // break that ends the text opens no new row.
    QTest::newRow("trailing separator") << "a," << true << ModbusTable({{"a", ""}});
    QTest::newRow("cells not trimmed") << " a , b " << true << ModbusTable({{" a ", " b "}});
    QTest::newRow("empty text") << "" << true << ModbusTable();
    QTest::newRow("quote inside an unquoted cell") << "ab\"c" << false << ModbusTable();
    QTest::newRow("character after a closing quote") << "\"a\"b" << false << ModbusTable();
    // The second quote right after the closing one is an escaped quote, so the cell is open again
    // when the text ends.
    QTest::newRow("quote after a closing quote") << "\"a\"\"" << false << ModbusTable();
    QTest::newRow("quote never closed") << "\"abc" << false << ModbusTable();
    QTest::newRow("blank after a closing quote") << "\"a\" ,b" << false << ModbusTable();
    // Spaces after the separator before an opening quote are dropped, as Python's csv
    // module does with skipinitialspace; elsewhere spaces stay.
    QTest::newRow("space before an opening quote")
        << "\"名称\", \"地址\"\n\"A\",  \"1\"\n" << true << ModbusTable({{"名称", "地址"}, {"A", "1"}});
    // The spaces before a go because a quote follows them; the space before b stays, since no
    // quote comes after it.
    QTest::newRow("spaces before a quote at the line start") << "  \"a\", b" << true << ModbusTable({{"a", " b"}});
    QTest::newRow("text and space before a quote") << "x \"a\"" << false << ModbusTable();
}

void TestPointTableImport::splitsDelimitedText()
{
    QFETCH(QString, text);
    QFETCH(bool, parses);
    QFETCH(ModbusTable, table);
    const auto parsed = splitDelimitedText(text, u',');
    QCOMPARE(parsed.has_value(), parses);
    // The table is compared only for text that should parse. The check above has returned by now
    // if the two disagree, so the optional is not dereferenced while empty.
    if (parses)
        QCOMPARE(*parsed, table);
}

void TestPointTableImport::choosesSeparator()
{
    // Split at commas the first row would be the single cell "名称;地址", which is no header. The
    // semicolon gives two recognised columns and is chosen for that.
    QCOMPARE(decodeTableText("名称;地址\nA;1\n"), ModbusTable({{"名称", "地址"}, {"A", "1"}}));
    // A comma split would also give two cells here, through "x,y", but no recognised header.
    // Recognised column names count for more than the number of cells.
    QCOMPARE(decodeTableText("名称\t地址\tx,y\nA\t1\t2\n"), ModbusTable({{"名称", "地址", "x,y"}, {"A", "1", "2"}}));
    // Nothing recognised: the widest parse wins, and on a full tie the earlier separator.
    QCOMPARE(decodeTableText("a,b;c,d\n"), ModbusTable({{"a", "b;c", "d"}}));
    QCOMPARE(decodeTableText("abc\n"), ModbusTable({{"abc"}}));
    // A byte order mark is dropped, so the first header cell is still recognised.
    QCOMPARE(decodeTableText("\xEF\xBB\xBFName,Address\r\n"), ModbusTable({{"Name", "Address"}}));
    // Text that no separator can parse gives an empty table.
    QCOMPARE(decodeTableText("\"open"), ModbusTable());
}

// The table decoder names the line of text that no separator could read, and why, when
// that leaves no header row; a table with a header row has no problem to tell.
void TestPointTableImport::namesTheBadLine_data()
{
    // The line number in a message starts at 1 and includes the header line. An empty problem
    // means there is nothing to tell, whether a header was found or the text simply has none.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    QTest::newRow("quote inside a cell")
        << QByteArray("名称,地址\nA,1\nB\"x,2\n") << QStringLiteral("表格第 3 行：未加引号的单元格中出现引号");
    QTest::newRow("text after a closing quote")
        << QByteArray("名称,地址\n\"A\" x,1\n") << QStringLiteral("表格第 2 行：右引号后只能是分隔符或换行");
    QTest::newRow("quote never closed")
        << QByteArray("名称,地址\r\nA,1\r\n\"B,2\r\nC,3\r\n") << QStringLiteral("表格第 3 行：引号没有闭合");
    QTest::newRow("tab-separated")
        << QByteArray("名称\t地址\nA\"x\t1\n") << QStringLiteral("表格第 2 行：未加引号的单元格中出现引号");
    QTest::newRow("good table") << QByteArray("\"名称\", \"地址\"\n\"A\", 1\n") << QString();
    QTest::newRow("no header, nothing failed") << QByteArray("a,b\n") << QString();
}

void TestPointTableImport::namesTheBadLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    // Starts with a text that no row expects, so a call that leaves the argument untouched is
    // caught even in the rows that expect an empty problem.
    QString told = QStringLiteral("unset");
    decodeTableText(bytes, &told);
    QCOMPARE(told, problem);
}

// "Unicode text" as spreadsheet programs save it: UTF-16 with a byte-order mark, tabs.
void TestPointTableImport::readsUtf16Text_data()
{
    QTest::addColumn<bool>("littleEndian");
    QTest::newRow("UTF-16 LE") << true;
    QTest::newRow("UTF-16 BE") << false;
}

void TestPointTableImport::readsUtf16Text()
{
    QFETCH(bool, littleEndian);
    // The last row has a quoted cell with a comma and a space, which must stay one cell in a
    // tab-separated table, and ends in a tab, which must give an empty unit cell.
    const QString text = QStringLiteral("名称\t地址\t单位\r\n锅炉温度\t40001\t℃\r\n\"出水, 压力\"\t40002\t\r\n");
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    // The bytes are put together one by one, so the result does not depend on the byte order of
    // the machine running the test. For characters such as tab the high byte is zero, so the
    // decoder cannot treat the data as zero-terminated.
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    }
    const ModbusTable table = decodeTableText(bytes);
    QCOMPARE(table, ModbusTable({{"名称", "地址", "单位"}, {"锅炉温度", "40001", "℃"}, {"出水, 压力", "40002", ""}}));
    QString error;
    const auto map = importModbusTable(table, {}, &error);
    QVERIFY2(map, qPrintable(error));
    QCOMPARE(map->points.size(), 2);
    QCOMPARE(map->points[1].address, 1);
}

// A formula cell a workbook holds without its result is an issue of its point wherever a
// role uses it, so that no default silently takes its place.
void TestPointTableImport::flagsUnknownCells()
{
    // The table has five rows. The third data row is empty in every cell and would be skipped as
    // blank, if the set below did not mark two of its cells as unknown.
    const ModbusTable table = rows(QStringLiteral("名称,地址,系数,备用\nA,1,,\nB,2,,\n,,,\nD,4,0.5,\n"));
    // Row 2's scale, row 3's spare cell (no role reads it), and every used cell of row 4.
    const ModbusCellSet unknown{{1, 2}, {2, 3}, {3, 0}, {3, 1}};
    QList<ModbusMapIssue> issues;
    QString error;
    const auto map = importModbusTable(table, {}, &error, &issues, &unknown);
    QVERIFY2(map, qPrintable(error));
    // Four points, not three: the unknown name and address cells keep the empty-looking row in the
    // map, so its trouble is reported and the row does not vanish silently.
    QCOMPARE(map->points.size(), 4);
    // The default scale stays in the point, which looks like any valid value; only the issue tells
    // that the real one is not known.
    QCOMPARE(map->points[0].scale, 1.0);
    QCOMPARE(map->points[3].scale, 0.5);
    // Cells in the set are zero-based {row, column} pairs, while the messages count rows from 1:
    // {1, 2} is reported as row 2. The cell {2, 3} belongs to no role and is missing here. The
    // unknown address of point 2 is reported twice, once as a formula and once as invalid, since
    // its text is empty.
    QCOMPARE(describe(issues),
             QStringLiteral("[0 scale 点表第 2 行的 scale 是公式，文件中没有它的计算结果] "
                            "[2 address 点表第 4 行的 address 是公式，文件中没有它的计算结果] "
                            "[2 name 点表第 4 行的 name 是公式，文件中没有它的计算结果] "
                            "[2 address 点表第 4 行的 address 无效]"));
    // Without a list the first one ends the import.
    QVERIFY(!importModbusTable(table, {}, &error, nullptr, &unknown));
    QCOMPARE(error, QStringLiteral("点表第 2 行的 scale 是公式，文件中没有它的计算结果"));
    // An unknown cell outside every role changes nothing.
    const ModbusCellSet unused{{2, 3}};
    // Succeeds without an issue list, which also shows that the empty row is skipped as blank
    // again now that none of its cells is marked.
    QVERIFY(importModbusTable(table, {}, &error, nullptr, &unused));
}

void TestPointTableImport::importsGbkLikeUtf8()
{
    const ModbusTable utf8 = decodeTableText(maptest::readBytes(kDataDir + QStringLiteral("points_utf8.csv")));
    const ModbusTable gbk = decodeTableText(maptest::readBytes(kDataDir + QStringLiteral("points_gbk.csv")));
    // Comparing the decoded tables first lets the checks after it run on the GBK table alone and
    // still hold for the UTF-8 one.
    QCOMPARE(gbk, utf8);
    QCOMPARE(gbk.value(1).value(1), QStringLiteral("进水温度"));
    QCOMPARE(gbk.value(1).value(5), QStringLiteral("℃"));

    QString error;
    const auto map = importModbusTable(gbk, {}, &error);
    QVERIFY2(map, qPrintable(error));
    QCOMPARE(map->points.size(), 3);
    QCOMPARE(map->points[0].key, QStringLiteral("进水温度"));
    QCOMPARE(map->points[0].address, 0);
    QCOMPARE(map->points[0].dataType, QStringLiteral("float32"));
    QCOMPARE(map->points[0].scale, 0.1);
    QCOMPARE(map->points[1].area, QStringLiteral("co"));
    QCOMPARE(map->points[1].access, ModbusMapPoint::RW);
    QCOMPARE(map->points[1].enumTable, QStringLiteral("运行状态"));
    QCOMPARE(map->enums.value(QStringLiteral("运行状态")), QStringLiteral("0=停止\n1=运行"));
    QCOMPARE(map->points[2].address, 2);
    QCOMPARE(map->points[2].bit, 2);
    QCOMPARE(map->points[2].dataType, QStringLiteral("bool"));
}

// Compares the maps in their written form, so a difference in anything writeModbusMap puts out
// fails the test, without a list of fields to maintain here.
void TestPointTableImport::roundTripsCsvForm()
{
    const ModbusMap original = boilerMap();
    QString error;
    QVERIFY2(original.validate(&error), qPrintable(error));
    // Both bases take the hexadecimal addresses of the CSV as they stand, so both must give back
    // the same map.
    for (const ModbusAddressBase base : {ModbusAddressBase::Auto, ModbusAddressBase::ZeroBased}) {
        ModbusTableImportOptions options;
        options.addressBase = base;
        QList<ModbusMapIssue> issues;
        const auto map = importModbusTable(decodeTableText(original.toCsv()), options, &error, &issues);
        QVERIFY2(map, qPrintable(error));
        QVERIFY2(issues.isEmpty(), qPrintable(describe(issues)));
        QCOMPARE(writeModbusMap(*map), writeModbusMap(original));
    }
    // Counted one-based, the hexadecimal addresses move down by one.
    ModbusTableImportOptions oneBased;
    oneBased.addressBase = ModbusAddressBase::OneBased;
    QList<ModbusMapIssue> issues;
    // An issue list is passed and not checked: point e has address 0, which one-based counting
    // refuses, so an import without a list would stop there. Only the shift of t from 100 to 99
    // matters.
    const auto shifted = importModbusTable(decodeTableText(original.toCsv()), oneBased, &error, &issues);
    QVERIFY(shifted);
    QCOMPARE(shifted->points[0].address, 99);
}

// With no points there are no point rows to carry the device's settings, so they have to travel on
// a row of their own that the import must not take for a point. The enum entries run from 1 down
// to 0, so sorting them would be noticed.
void TestPointTableImport::roundTripsMapWithoutPoints()
{
    ModbusMap original;
    original.name = QStringLiteral("Empty device");
    original.defaultSlave = 17;
    original.defaultRegOrder = QStringLiteral("大端字节交换(BA DC)");
    original.defaultPollMs = 1000;
    original.maxGapRegisters = 0;
    original.enums.insert(QStringLiteral("s"), QStringLiteral("1=on\n0=off"));
    QString error;
    const auto map = importModbusTable(decodeTableText(original.toCsv()), {}, &error);
    QVERIFY2(map, qPrintable(error));
    QVERIFY(map->points.isEmpty());
    QCOMPARE(writeModbusMap(*map), writeModbusMap(original));
}

void TestPointTableImport::collectsIssuesPerPoint()
{
    const ModbusTable table = rows(QStringLiteral(
        "名称,地址,位,系数,小数\n"
        "A,abc,,,\n"
        "B,5.3,4,,\n"
        "C,6,x,0,\n"
        "D,7,,2,1.5\n"
        "E,7,,,\n"));
    ModbusTableImportOptions options;
    // In this mode the cell is a divisor: D's 2 gives a scale of 1/2 = 0.5, and C's 0 has no
    // reciprocal and becomes an issue of the scale.
    options.scaleMode = ModbusScaleMode::Divide;
    options.columns.insert(QStringLiteral("decimals"), 4); // a column role chosen by the user
    QList<ModbusMapIssue> issues;
    QString error;
    const auto map = importModbusTable(table, options, &error, &issues);
    QVERIFY2(map, qPrintable(error));
    QCOMPARE(map->points.size(), 5);
    // A point with an unreadable address stays in the list with -1, so that the indexes of the
    // issues go on matching the points.
    QCOMPARE(map->points[0].address, -1);
    // B names bit 3 in its address and bit 4 in its column. The column's value is kept, and the
    // contradiction is reported as an issue of the bit.
    QCOMPARE(map->points[1].bit, 4);
    QCOMPARE(map->points[2].bit, 0);
    QCOMPARE(map->points[3].scale, 0.5);
    // 1.5 is not a whole number. The import stores INT_MIN, which lies outside the permitted
    // range, and raises no issue itself; checkModbusMap reports it further down.
    QCOMPARE(map->points[3].decimals, INT_MIN);
    // Reader issues first (none here), then the import's, each on its point.
    QCOMPARE(describe(issues),
             QStringLiteral("[0 address 点表第 2 行的 address 无效] [1 bit 点表第 3 行的 bit 无效] "
                            "[2 bit 点表第 4 行的 bit 无效] [2 scale 点表第 4 行的 scale 无效]"));
    // Checked with these as prior issues, the bad points raise nothing more.
    const QList<ModbusMapIssue> checked = checkModbusMap(*map, issues);
    // E shares D's register, but D has an issue and so is no partner for an overlap.
    QCOMPARE(describe(checked.mid(issues.size())), QStringLiteral("[3 decimals 小数位数必须在 -1 到 6 之间]"));
}

void TestPointTableImport::flagsGroupedNumbers_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<double>("value"); // NaN: the cell is an issue
    // NaN stands for "no value expected" because no cell in the table reads as NaN, while a number
    // such as 0 or 1 could be mistaken for a real result.
    const double bad = std::nan("");
    QTest::newRow("scale 1,234") << "系数" << "1,234" << bad;
    QTest::newRow("offset 1,000") << "偏移" << "1,000" << bad;
    QTest::newRow("scale 0,1") << "系数" << "0,1" << bad;
    QTest::newRow("offset 1 000") << "偏移" << "1 000" << bad;
    QTest::newRow("offset inf") << "偏移" << "inf" << bad;
    QTest::newRow("scale 0.5") << "系数" << "0.5" << 0.5;
    QTest::newRow("offset -1e3") << "偏移" << "-1e3" << -1000.0;
    QTest::newRow("offset .25") << "偏移" << ".25" << 0.25;
}

// In a ";"-separated file a "," inside a number is a decimal comma or a group separator;
// either way the number is not read, and the cell is listed as an issue.
void TestPointTableImport::flagsGroupedNumbers()
{
    QFETCH(QString, column);
    QFETCH(QString, cell);
    QFETCH(double, value);
    // Split at ";" so that a comma in the cell reaches the number parser. Through rows() the text
    // 1,234 would become two cells and the test would check something else.
    const std::optional<ModbusTable> table =
        splitDelimitedText(QStringLiteral("名称;地址;") + column + QStringLiteral("\nA;1;") + cell + u'\n', u';');
    QVERIFY(table);
    QList<ModbusMapIssue> issues;
    QString error;
    const auto map = importModbusTable(*table, ModbusTableImportOptions(), &error, &issues);
    QVERIFY2(map, qPrintable(error));
    QCOMPARE(map->points.size(), 1);
    const QString key = column == QStringLiteral("系数") ? QStringLiteral("scale") : QStringLiteral("offset");
    const double read = key == QLatin1String("scale") ? map->points[0].scale : map->points[0].offset;
    if (std::isnan(value)) {
        QCOMPARE(describe(issues), QStringLiteral("[0 %1 点表第 2 行的 %1 无效]").arg(key));
        // The defaults are the neutral values, 1 for the scale and 0 for the offset. They show
        // that no part of the cell got through, such as the 1 of 1,234.
        QCOMPARE(read, key == QLatin1String("scale") ? 1.0 : 0.0); // the default stays
    } else {
        QVERIFY2(issues.isEmpty(), qPrintable(describe(issues)));
        QCOMPARE(read, value);
    }
}

void TestPointTableImport::importsEnumCells()
{
    // The first row names no table, so its enum is stored under its key, run. r2 refers to run
    // with other texts and conflicts; r3 gives the same entries with a comma between them and
    // agrees once normalised. The last key starts with a blank, which is refused as a table name.
    const ModbusTable table = rows(QStringLiteral(
        "key,名称,地址,enumTable,枚举\n"
        "run,运行,1,,0:停止;1:运行\n"
        "r2,运行2,2,run,0:关;1:开\n"
        "r3,运行3,3,run,\"0:停止,1:运行\"\n"
        "bad,坏,4,,停止\n"
        "\" k\",空,5,,1:a\n"));
    QList<ModbusMapIssue> issues;
    const auto map = importModbusTable(table, {}, nullptr, &issues);
    QVERIFY(map);
    // The first definition stands: r2's differing texts do not replace it, since other points may
    // already show their values through it.
    QCOMPARE(map->enums.value(QStringLiteral("run")), QStringLiteral("0=停止\n1=运行"));
    QCOMPARE(map->points[1].enumTable, QStringLiteral("run"));
    QCOMPARE(map->points[3].enumTable, QStringLiteral("bad"));
    QCOMPARE(map->points[4].enumTable, QStringLiteral(" k"));
    // Only run is stored. The points with a bad cell or a bad table name keep that name in
    // enumTable but add no table to the map.
    QCOMPARE(map->enums.size(), 1);
    QCOMPARE(describe(issues),
             QStringLiteral("[1 enumTable 点表第 3 行的 enumTable 无效] [3 enum 点表第 5 行的 enum 无效] "
                            "[4 enumTable 点表第 6 行的 enumTable 无效]"));
}

void TestPointTableImport::stopsAtFirstProblemWithoutList()
{
    // Two addresses are unreadable, C's in row 4 and E's in row 6. Without a list the import ends
    // at the first, so the message names row 4 only.
    const ModbusTable table = rows(QStringLiteral("名称,地址\nA,1\nB,2\nC,abc\nD,4\nE,zz\n"));
    QString error;
    QVERIFY(!importModbusTable(table, {}, &error));
    QCOMPARE(error, QStringLiteral("点表第 4 行的 address 无效"));

    // A table that imports cleanly still has to pass the map checks.
    QVERIFY(!importModbusTable(rows(QStringLiteral("名称,地址\nA,1\nA,2\n")), {}, &error));
    // There is no key column, so both points take their name as key, and the duplicate is found by
    // the map checks, not while the cells are read.
    QCOMPARE(error, QStringLiteral("数据点 A · 点表标识不能为空或重复"));
}

// A firstDataRow of -2 means that the option is left unset; -1 could not serve for that because it
// is itself one of the refused values. The messages with a row number count from 1.
void TestPointTableImport::refusesTables_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<int>("firstDataRow");
    QTest::addColumn<QString>("message");
    QTest::newRow("no address column") << "名称,类型\nA,uint16\n" << -2 << "点表需要名称列和地址列";
    QTest::newRow("no header at all") << "a,b\n" << -2 << "点表需要名称列和地址列";
    // The table has two rows, so 3 is past its end. An index equal to the row count is accepted
    // and gives no points, see appliesOptions.
    QTest::newRow("first data row past the end") << "名称,地址\nA,1\n" << 3 << "数据起始行超出表格范围";
    QTest::newRow("first data row negative") << "名称,地址\nA,1\n" << -1 << "数据起始行超出表格范围";
    QTest::newRow("slave not an integer") << "名称,地址,defaultSlave\nA,1,1.5\n" << -2 << "点表第 2 行的 defaultSlave 无效";
    QTest::newRow("enum definitions not an object") << "名称,地址,enumDefinitions\nA,1,[1]\n" << -2
                                                    << "点表第 2 行的 enumDefinitions 无效";
    QTest::newRow("enum definitions with a number table") << "名称,地址,enumDefinitions\nA,1,\"{\"\"t\"\":1}\"\n" << -2
                                                          << "无效的枚举表 t";
}

void TestPointTableImport::refusesTables()
{
    QFETCH(QString, csv);
    QFETCH(int, firstDataRow);
    QFETCH(QString, message);
    ModbusTableImportOptions options;
    if (firstDataRow != -2)
        options.firstDataRow = firstDataRow;
    QString error;
    QList<ModbusMapIssue> issues;
    // An issue list is passed and the import still fails: problems of the table or the device
    // belong to no single point, so they cannot be collected and end the import.
    QVERIFY(!importModbusTable(rows(csv), options, &error, &issues));
    QCOMPARE(error, message);
}

void TestPointTableImport::appliesOptions()
{
    const ModbusTable table = rows(QStringLiteral(
        "名称,地址,defaultRegOrder,区域\n"
        "A,1,BA DC,\n"
        "B,2,,\n"));
    ModbusTableImportOptions options;
    // The table's own column says BA DC for the device; the option set by the caller wins over it.
    // The short form is stored as the full label, as the check below shows.
    options.defaultRegOrder = QStringLiteral("CD AB");
    QString error;
    auto map = importModbusTable(table, options, &error);
    QVERIFY2(map, qPrintable(error));
    QCOMPARE(map->defaultRegOrder, QStringLiteral("小端(CD AB)"));

    // The first data row moves past A; an index of -1 removes a detected role.
    options.firstDataRow = 2;
    options.columns.insert(QStringLiteral("defaultRegOrder"), -1);
    // The option has to be cleared as well as the column removed. With either left in place the
    // import would not reach the built-in default that is checked below.
    options.defaultRegOrder.clear();
    map = importModbusTable(table, options, &error);
    QVERIFY2(map, qPrintable(error));
    QCOMPARE(map->points.size(), 1);
    QCOMPARE(map->points[0].name, QStringLiteral("B"));
    QCOMPARE(map->defaultRegOrder, QStringLiteral("大端(AB CD)"));

    // The first data row equal to the row count gives a map without points.
    options.firstDataRow = 3;
    map = importModbusTable(table, options, &error);
    QVERIFY(map);
    QVERIFY(map->points.isEmpty());
}

// A table without a slave polls the unit of the connection it is imported for; a slave the
// table names (or a fallback the caller does not give) stays as it was.
void TestPointTableImport::takesTheConnectionsSlaveWhenTheTableNamesNone_data()
{
    // follows tells whether the slave came from the connection and not whether the numbers match:
    // a table that names 7 for a connection on 7 still gives a map that does not follow it.
    QTest::addColumn<QString>("csv");
    QTest::addColumn<std::optional<int>>("fallback");
    QTest::addColumn<int>("slave");
    QTest::addColumn<bool>("follows"); // the points follow the connection's slave
    QTest::addColumn<QString>("error"); // of the import without an issue list
    QTest::newRow("no slave column") << QStringLiteral("名称,地址\n运行频率,40301\n") << std::optional<int>(7) << 7
                                     << true << QString();
    QTest::newRow("an empty slave column")
        << QStringLiteral("名称,地址,defaultSlave\n运行频率,40301,\n") << std::optional<int>(7) << 7 << true << QString();
    QTest::newRow("the table's slave wins")
        << QStringLiteral("名称,地址,defaultSlave\n运行频率,40301,3\n") << std::optional<int>(7) << 3 << false
        << QString();
    QTest::newRow("the table names the connection's slave")
        << QStringLiteral("名称,地址,defaultSlave\n运行频率,40301,7\n") << std::optional<int>(7) << 7 << false
        << QString();
    // A row with neither name nor address but with a device setting makes no point; it still
    // supplies the slave, which wins over the fallback.
    QTest::newRow("the device line of a map without points")
        << QStringLiteral("name,address,defaultSlave\n,,12\n") << std::optional<int>(7) << 12 << false << QString();
    QTest::newRow("no fallback: the default") << QStringLiteral("名称,地址\n运行频率,40301\n") << std::optional<int>()
                                              << 1 << false << QString();
    // The import takes the fallback 0 unchecked and marks the map as following. The range is
    // checked with the rest of the map, so the import with an issue list succeeds and validate()
    // refuses the result.
    QTest::newRow("a fallback outside the slave range is checked as any slave")
        << QStringLiteral("名称,地址\n运行频率,40301\n") << std::optional<int>(0) << 0 << true
        << QStringLiteral("从站地址必须在 1 到 247 之间");
}

void TestPointTableImport::takesTheConnectionsSlaveWhenTheTableNamesNone()
{
    QFETCH(QString, csv);
    QFETCH(std::optional<int>, fallback);
    QFETCH(int, slave);
    QFETCH(bool, follows);
    QFETCH(QString, error);
    ModbusTableImportOptions options;
    options.fallbackSlave = fallback;
    QString message;
    QList<ModbusMapIssue> issues;
    const auto map = importModbusTable(rows(csv), options, &message, &issues);
    QVERIFY2(map, qPrintable(message));
    QCOMPARE(map->defaultSlave, slave);
    QCOMPARE(map->slaveFromConnection, follows);
    QString checked;
    QCOMPARE(map->validate(&checked), error.isEmpty());
    QCOMPARE(checked, error);
    // Without an issue list the map checks are part of the import, so it must succeed in exactly
    // the cases in which validate() does.
    QCOMPARE(bool(importModbusTable(rows(csv), options, &message)), error.isEmpty());
}

// The column that marks the points following their connection in a map that names its slave:
// "true" as the map writer puts it, TRUE as a spreadsheet program saves a truth value, empty
// or false for a pinned point; anything else is an issue of its point.
void TestPointTableImport::readsPointsFollowingTheConnection_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("follows");
    QTest::addColumn<QString>("issue");
    QTest::newRow("as written") << "true" << true << QString();
    QTest::newRow("as a spreadsheet saves it") << " TRUE " << true << QString();
    QTest::newRow("empty") << "" << false << QString();
    QTest::newRow("false") << "FALSE" << false << QString();
    QTest::newRow("a word that is no truth value") << "yes" << false
                                                   << QStringLiteral("点表第 2 行的 slaveFromConnection 无效");
    QTest::newRow("a number") << "1" << false << QStringLiteral("点表第 2 行的 slaveFromConnection 无效");
}

void TestPointTableImport::readsPointsFollowingTheConnection()
{
    QFETCH(QString, cell);
    QFETCH(bool, follows);
    QFETCH(QString, issue);
    // The first row names slave 7 for the whole map and holds the cell under test; the second
    // leaves both empty and must stay pinned in every case.
    const QString csv = QStringLiteral("name,address,defaultSlave,slaveFromConnection\n"
                                       "Level,0x0000,7,%1\nSpeed,0x0001,,\n")
                            .arg(cell);
    ModbusTableImportOptions options;
    // Differs from the table's 7, so that a fallback taken by mistake shows in defaultSlave.
    options.fallbackSlave = 3;
    QString message;
    QList<ModbusMapIssue> issues;
    const auto map = importModbusTable(rows(csv), options, &message, &issues);
    QVERIFY2(map, qPrintable(message));
    QCOMPARE(map->defaultSlave, 7);
    // The flag exists on the map and on each point. Since the table names its slave the map does
    // not follow the connection, even when a single point does.
    QVERIFY(!map->slaveFromConnection);
    QCOMPARE(map->points.size(), 2);
    QCOMPARE(map->points[0].slaveFromConnection, follows);
    QVERIFY(!map->points[1].slaveFromConnection);
    // Also guards the access to issues[0] below: a missing issue ends the test here and not with a
    // read past the end of the list.
    QCOMPARE(issues.size(), issue.isEmpty() ? 0 : 1);
    if (!issue.isEmpty()) {
        QCOMPARE(issues[0].pointIndex, 0);
        QCOMPARE(issues[0].field, QStringLiteral("slaveFromConnection"));
        QCOMPARE(issues[0].message, issue);
    }
    QCOMPARE(bool(importModbusTable(rows(csv), options, &message)), issue.isEmpty());
}

void TestPointTableImport::importsXlsxSheet()
{
    QString error;
    const auto workbook = readXlsxFile(kDataDir + QStringLiteral("table_libreoffice.xlsx"), &error);
    QVERIFY2(workbook, qPrintable(error));
    // A reference into the workbook, which therefore has to stay alive until the import below is
    // done.
    const ModbusTable &table = workbook->sheets.at(0).rows;
    QCOMPARE(tableHeaderRow(table), 2);
    QList<ModbusMapIssue> issues;
    const auto map = importModbusTable(table, {}, &error, &issues);
    QVERIFY2(map, qPrintable(error));
    // The fourth point comes from the row with the stray cell. It is kept and reported, because a
    // row with any content counts as a point and only blank rows are skipped.
    QCOMPARE(map->points.size(), 4);
    QCOMPARE(map->points[0].name, QStringLiteral("温度"));
    QCOMPARE(map->points[0].address, 0);
    QCOMPARE(map->points[1].address, 2);
    QCOMPARE(map->points[1].dataType, QStringLiteral("int16"));
    QCOMPARE(map->points[2].area, QStringLiteral("ir"));
    QCOMPARE(map->points[2].scale, -12.5);
    QCOMPARE(map->points[2].description, QStringLiteral("bold normal"));
    // The stray cell in column J makes a row without name or address.
    QCOMPARE(describe(issues), QStringLiteral("[3 address 点表第 8 行的 address 无效]"));
}

// The sheet a vendor's workbook opens on, with the data type merged over four energy
// registers and the access over two settings: every row of a range has its value.
void TestPointTableImport::importsVendorWorkbook()
{
    QString error;
    const auto workbook = readXlsxFile(kDataDir + QStringLiteral("vendor_openpyxl.xlsx"), &error);
    QVERIFY2(workbook, qPrintable(error));
    QList<ModbusMapIssue> issues;
    // Uses the sheet the workbook opens on, not the first one, because a vendor's file may start
    // with other sheets.
    const auto map = importModbusTable(workbook->sheets.at(workbook->activeSheet).rows, {}, &error, &issues);
    QVERIFY2(map, qPrintable(error));
    QCOMPARE(describe(issues), QString());
    QStringList types, access;
    for (const ModbusMapPoint &point : map->points) {
        types << point.dataType;
        access << modbusAccessText(point.access);
    }
    QCOMPARE(types, (QStringList{"float32", "float32", "float32", "float32", "uint16", "uint16", "uint16"}));
    QCOMPARE(access, (QStringList{"R", "R", "R", "R", "RW", "RW", "R"}));
    // An import with an issue list does not run the checks on the finished map, so they are run
    // here.
    QVERIFY2(map->validate(&error), qPrintable(error));
}

// Columns as "key=column" in key order, for comparing a header's column map.
QString columnList(const QMap<QString, int> &columns)
{
    QStringList parts;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it)
        parts << it.key() + u'=' + QString::number(it.value());
    return parts.join(u' ');
}

// A vendor's header of two rows: names merged over both rows, and a caption merged over the
// columns whose names stand in the second row. As the workbook reader gives it (merged text
// in every cell of its range) and as a text export gives it (in the first cell only), it is
// read as one header; a row that holds values under cells of their own is data.
void TestPointTableImport::readsHeaderOfTwoRows_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<QString>("columns");

    const QString both = QStringLiteral("address=1 dataType=2 name=0 scale=3 unit=4");
    // 换算 is a caption over two columns and no role of its own; the second row gives them 系数 and
    // 单位. The other three columns repeat their names, which marks the row as a part of the header,
    // so lastRow is 1 and the data start at row 2.
    QTest::newRow("merged texts spread over their ranges")
        << "名称,地址,数据类型,换算,换算\n名称,地址,数据类型,系数,单位\nT1,40001,int16,0.1,°C\n" << 1 << both;
    QTest::newRow("merged texts in their first cell only")
        << "名称,地址,数据类型,换算,\n,,,系数,单位\nT1,40001,int16,0.1,°C\n" << 1 << both;
    QTest::newRow("a title row above")
        << "PM-300,PM-300,PM-300,PM-300,PM-300\n名称,地址,数据类型,换算,换算\n名称,地址,数据类型,系数,单位\n" << 2
        << both;
    // 寄存器 is not a known name, so column 1 keeps the address role of the caption above it, while 位
    // turns the neighbouring column under the same caption into the bit.
    QTest::newRow("an unrecognised sub-caption keeps the caption above")
        << "名称,地址,地址,类型\n名称,寄存器,位,类型\n" << 1 << QStringLiteral("address=1 bit=2 dataType=3 name=0");
    QTest::newRow("a data row under one-row captions")
        << "名称,地址,换算,换算\nT1,40001,,\n" << 0 << QStringLiteral("address=1 name=0");
    // 0.1 and V are not column names, so the row is data and 换算 stays without a role. Taking it
    // for a header would lose the point T1.
    QTest::newRow("a data row with values under a merged caption")
        << "名称,地址,换算,换算\nT1,40001,0.1,V\n" << 0 << QStringLiteral("address=1 name=0");
    // Three of the cells repeat their captions, but 40001 is a value below 地址, and that one cell
    // is enough to make the row data.
    QTest::newRow("a value under a caption of its own is data")
        << "名称,地址,系数,单位\n名称,40001,系数,单位\n" << 0 << QStringLiteral("address=1 name=0 scale=2 unit=3");
    QTest::newRow("a second row that names no new column")
        << "名称,,地址\nTag,,\n" << 0 << QStringLiteral("address=2 name=0");
    // Read as a header, the second row would turn both name columns into unit and scale and leave
    // the table without a name, so it is not joined to the first.
    QTest::newRow("a second row that would lose a column")
        << "名称,名称,地址\n单位,系数,\n" << 0 << QStringLiteral("address=2 name=0");
}

void TestPointTableImport::readsHeaderOfTwoRows()
{
    QFETCH(QString, csv);
    QFETCH(int, lastRow);
    QFETCH(QString, columns);
    const ModbusTableHeader header = findHeaderRow(rows(csv));
    // lastRow is the last row of the header, after which the data begin; for a header of one row
    // it is the header row itself.
    QCOMPARE(header.lastRow, lastRow);
    QCOMPARE(columnList(header.columns), columns);
}

// The vendor table as openpyxl writes it with its merged cells: every point keeps its scale
// and unit, and its data start below the second header row.
void TestPointTableImport::importsWorkbookWithHeaderOfTwoRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two-row.xlsx"));
    const QString script = vtltest::sourcePath("tests/comm/modbus/data/two_row_header_workbook.py");
    QString error;
    // The workbook is generated when the test runs, by a Python script that needs openpyxl. If the
    // script cannot run, the test fails with its error and is not skipped.
    QVERIFY2(vtltest::runPython({script, path}, QByteArray(), nullptr, &error),
             qPrintable(error));
    const auto workbook = readXlsxFile(path, &error);
    QVERIFY2(workbook, qPrintable(error));
    QList<ModbusMapIssue> issues;
    QList<int> pointRows;
    const auto map = importModbusTable(workbook->sheets.at(0).rows, {}, &error, &issues, nullptr, &pointRows);
    QVERIFY2(map, qPrintable(error));
    QCOMPARE(describe(issues), QString());
    QCOMPARE(map->points.size(), 2);
    QCOMPARE(map->points[0].scale, 0.1);
    QCOMPARE(map->points[0].unit, QStringLiteral("V"));
    QCOMPARE(map->points[1].scale, 0.01);
    QCOMPARE(map->points[1].unit, QStringLiteral("A"));
    // Zero-based rows of the sheet: the header takes rows 0 and 1, so the points stand in 2 and 3.
    // A second header row taken for data would appear here as row 1.
    QCOMPARE(pointRows, (QList<int>{2, 3}));
}

// A hidden column (an outdated copy) gives way to a visible one of the same role; alone, it
// still serves its role.
void TestPointTableImport::prefersVisibleColumns_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QSet<int>>("hidden");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("addresses");
    // The two address columns hold different addresses, 100 and 101 against 0 and 1, so the
    // addresses read show which column was used.
    const QString copy = QStringLiteral("名称,地址,地址\nA,HR100,40001\nB,HR101,40002\n");
    QTest::newRow("nothing hidden: the first") << copy << QSet<int>() << "address=1 name=0" << "100 101";
    QTest::newRow("the first hidden: the visible one") << copy << QSet<int>{1} << "address=2 name=0" << "0 1";
    QTest::newRow("the second hidden") << copy << QSet<int>{2} << "address=1 name=0" << "100 101";
    QTest::newRow("a hidden column alone keeps its role")
        << QStringLiteral("名称,地址,系数\nA,1,10\n") << QSet<int>{2} << "address=1 name=0 scale=2" << "1";
    // Being hidden does not change what Offset means next to an address column. Its cell X is no
    // number, so the import raises an issue, which is why the test passes an issue list.
    QTest::newRow("a hidden Offset beside a visible address is the value offset")
        << QStringLiteral("Offset,Name,Address\nX,A,7\n") << QSet<int>{0} << "address=2 name=1 offset=0" << "7";
}

void TestPointTableImport::prefersVisibleColumns()
{
    QFETCH(QString, csv);
    QFETCH(QSet<int>, hidden);
    QFETCH(QString, columns);
    QFETCH(QString, addresses);
    // The hidden columns are given twice, here directly and below through the options, so the
    // search and the import are both checked and have to choose the same column.
    QCOMPARE(columnList(findHeaderRow(rows(csv), hidden).columns), columns);
    ModbusTableImportOptions options;
    options.hiddenColumns = hidden;
    QList<ModbusMapIssue> issues;
    QString error;
    const auto map = importModbusTable(rows(csv), options, &error, &issues);
    QVERIFY2(map, qPrintable(error));
    QStringList found;
    for (const ModbusMapPoint &point : map->points)
        found << QString::number(point.address);
    QCOMPARE(found.join(u' '), addresses);
}

// Each point's row, past blank rows and the header; none when the import fails.
void TestPointTableImport::namesEachPointsRow()
{
    // Starts with a stale entry, so the test notices if the import appends to the list instead of
    // replacing it.
    QList<int> pointRows{99};
    QString error;
    QList<ModbusMapIssue> issues;
    QVERIFY(importModbusTable(rows(QStringLiteral("title\n名称,地址\nA,1\n,\nB,x\nC,3\n")), {}, &error, &issues, nullptr,
                              &pointRows));
    // Rows 0 and 1 are the title and the header, and row 3 has only empty cells. B in row 4 keeps
    // its place although its address is invalid, so the list stays parallel to the points.
    QCOMPARE(pointRows, (QList<int>{2, 4, 5}));
    QVERIFY(!importModbusTable(rows(QStringLiteral("名称,地址\nA,1\nB,x\n")), {}, &error, nullptr, nullptr, &pointRows));
    QCOMPARE(pointRows, QList<int>());
}

// Supplies a main() with a QCoreApplication, so the tests need no display. The include below
// brings in the moc output that a Q_OBJECT class defined in a source file needs.
QTEST_GUILESS_MAIN(TestPointTableImport)
#include "tst_pointtableimport.moc"
