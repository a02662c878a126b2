/*
 * Turns table text or cells into a Modbus point map. Bytes are decoded, then split with the
 * separator whose header names the most columns; the header, one or two rows deep, maps roles to
 * column numbers; the import then walks the data rows and parses addresses, numbers and enum texts
 * into points. Device data and enum tables go through a JSON document that readModbusMap reads,
 * and the points are moved into its result afterwards. Header recognition is shared by the
 * separator trials and the import, so a change to it also changes which separator wins.
 */
#include "comm/modbus/pointtableimport.h"

#include "comm/modbus/modbusenumtext.h"
#include "core/common/decimaltext.h"
#include "core/i18n/translator.h"
#include "core/parsing/textcodec.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

#include <climits>
#include <tuple>
#include <cmath>

namespace vtl {

namespace {

// A row without cells counts as blank too.
bool isBlankRow(const QStringList &row)
{
    for (const QString &cell : row) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

// Maps a lower-case header text to its role key. Built once, on first use; where two roles claim
// the same text, the one listed first keeps it.
const QHash<QString, QString> &aliasLookup()
{
    static const QHash<QString, QString> lookup = [] {
        QHash<QString, QString> map;
        for (const auto &entry : modbusTableHeaderAliases()) {
            const auto add = [&map, &entry](const QString &text) {
                const QString lower = text.toLower();
                if (!lower.isEmpty() && !map.contains(lower))
                    map.insert(lower, entry.first);
            };
            // The role key is a header text of its own, so a table headed "dataType" is recognised
            // without an alias for it.
            add(entry.first);
            for (const QString &alias : entry.second.split(u'|', Qt::SkipEmptyParts))
                add(alias);
        }
        return map;
    }();
    return lookup;
}

// No group separators: "1,234" in a ";"-separated file is a mistake, not 1234.
std::optional<double> finiteNumber(const QString &text)
{
    const std::optional<double> value = parseDecimalReal(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// Why a text is no delimited table: the physical line and the reason (untranslated).
struct SplitFailure
{
    int line = 0;
    // Null means that no scan has failed yet; decodeTableText tests it for that.
    const char *reason = nullptr;
};

// Reads delimited text cell by cell and hands each row to the sink. The sink says before
// each row whether it wants the row's cells; a row it does not want is only counted, so
// that a separator can be judged without building every cell of a large table.
template <typename Sink>
bool scanDelimited(const QString &text, QChar separator, SplitFailure *failure, Sink &sink)
{
    // The sink is asked before the first row and again after each finished row, so its answer
    // holds for a whole row and no row is built in part.
    bool collect = sink.wantCells();
    QStringList row;
    QString cell;
    // Counted apart from the cell text because the text stays empty for rows the sink does not
    // want; the end-of-text test below must come out the same in both cases.
    qsizetype cellLength = 0;
    bool onlySpaces = true; // the unquoted cell so far holds nothing but spaces
    qsizetype rowCells = 0;
    bool inQuotes = false;
    // Set between a closing quote and the end of its cell. It also tells a quoted empty cell from
    // no cell at all.
    bool closed = false;
    int line = 1;      // physical line of the text, for the message
    int quoteLine = 1; // where the open quote began
    const auto failAt = [failure](int at, const char *why) {
        *failure = SplitFailure{at, why};
        return false;
    };
    const auto addChar = [&](QChar c) {
        if (collect)
            cell.append(c);
        ++cellLength;
        onlySpaces = onlySpaces && c == u' ';
    };
    const auto endCell = [&] {
        if (collect) {
            row.append(cell);
            cell.clear();
        }
        ++rowCells;
        cellLength = 0;
        onlySpaces = true;
        closed = false;
    };
    // Ends the last cell as well, so a line break right after a separator still yields the empty
    // cell between them: "a," gives two cells.
    const auto endRow = [&] {
        endCell();
        sink.row(std::move(row), rowCells);
        // The sink may have moved the list away, so the next row starts from a fresh one.
        row = QStringList();
        rowCells = 0;
        collect = sink.wantCells();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A CR LF pair counts once: at its LF, or below where the pair is taken as one.
        if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text.at(i + 1) == u'\n')))
            ++line;
        if (inQuotes) {
            if (c == u'"') {
                // A doubled quote stands for one quote character; the second is skipped so that it
                // cannot close the cell.
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    addChar(u'"');
                    ++i;
                } else {
                    inQuotes = false;
                    closed = true;
                }
            } else {
                addChar(c);
            }
            // Inside quotes separators and line breaks are plain cell text, so nothing below may
            // see them.
            continue;
        }
        if (c == separator) {
            endCell();
        } else if (c == u'\r' || c == u'\n') {
            endRow();
            // The LF of a pair is consumed here, or it would end a second, empty row. The count at
            // the top of the loop skipped this CR, hence the extra line.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
                ++i;
                ++line;
            }
        } else if (closed) {
            // Only a separator or a line break may follow a closing quote.
            return failAt(line, QT_TRANSLATE_NOOP("vtl", "右引号后只能是分隔符或换行"));
        } else if (c == u'"') {
            // Spaces before an opening quote are dropped (a space after the separator, as
            // many writers put it); any other text before a quote is an error.
            if (!onlySpaces)
                return failAt(line, QT_TRANSLATE_NOOP("vtl", "未加引号的单元格中出现引号"));
            // From here on the cell holds just the quoted text; the spaces collected before the
            // quote must not lead it.
            cell.clear();
            cellLength = 0;
            inQuotes = true;
            quoteLine = line;
        } else {
            addChar(c);
        }
    }
    // Reported at the line where the quote began, since the scan has by now run to the end of the
    // text.
    if (inQuotes)
        return failAt(quoteLine, QT_TRANSLATE_NOOP("vtl", "引号没有闭合"));
    // A last row without a line break is still delivered, even if it is a lone pair of quotes. A
    // text that ends with a line break gets no extra empty row.
    if (cellLength > 0 || closed || rowCells > 0)
        endRow();
    return true;
}

// Keeps every row.
struct TableSink
{
    ModbusTable table;
    bool wantCells() const { return true; }
    void row(QStringList &&cells, qsizetype) { table.append(std::move(cells)); }
};

// Keeps the rows up to the header row (the first ten non-blank rows at most, as
// findHeaderRow looks at them) and the width of the widest row.
struct ScoreSink
{
    ModbusTable head;
    int nonBlank = 0;
    bool done = false;
    qsizetype width = 0;
    bool wantCells() const { return !done; }
    void row(QStringList &&cells, qsizetype count)
    {
        // Measured for the unwanted rows too, because the width of the whole table breaks ties
        // between separators. The count is used since the cell list is empty for such rows.
        width = qMax(width, count);
        if (done)
            return;
        const bool blank = isBlankRow(cells);
        head.append(std::move(cells));
        // The limits match those of findHeaderRow: ten non-blank rows, or a row with at least two
        // known columns. Changing one side alone would let the trial and the import disagree about
        // the header.
        if (!blank && (++nonBlank >= 10 || headerColumns(head.constLast()).size() >= 2))
            done = true;
    }
};

std::optional<ModbusTable> splitDelimited(const QString &text, QChar separator, SplitFailure *failure)
{
    TableSink sink;
    // Rows already collected before the failure are dropped with the sink; the caller gets a whole
    // table or none.
    if (!scanDelimited(text, separator, failure, sink))
        return std::nullopt;
    return std::move(sink.table);
}

QString failureText(const SplitFailure &failure)
{
    // The reason is translated here, at display time. Both texts go into one arg() call, so a
    // percent mark in the reason is not taken for a placeholder.
    return translateText("表格第 %1 行：%2").arg(QString::number(failure.line), translateText(failure.reason));
}

} // namespace

// The role keys with their header aliases, separated by "|" and matched without regard to case.
// The order matters, as the first role to claim a text keeps it. A role with an empty alias list
// is found by its key alone.
const QList<QPair<QString, QString>> &modbusTableHeaderAliases()
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("key"), QStringLiteral("ID")},
        {QStringLiteral("name"), QStringLiteral("名称|点名|信号名|变量名|参数名称|Tag|Signal")},
        {QStringLiteral("address"), QStringLiteral("地址|寄存器地址|起始地址|Reg")},
        {QStringLiteral("area"), QStringLiteral("区域|寄存器类型|功能码|Table|FC")},
        {QStringLiteral("dataType"), QStringLiteral("数据类型|类型|Format")},
        {QStringLiteral("bit"), QStringLiteral("位|位号|BitIndex")},
        {QStringLiteral("regOrder"), QStringLiteral("字节序|字序|ByteOrder|WordOrder|Endian")},
        {QStringLiteral("scale"), QStringLiteral("系数|倍率|分辨率|精度|Factor|Gain|Resolution")},
        {QStringLiteral("offset"), QStringLiteral("偏移|偏移量|Bias")},
        {QStringLiteral("unit"), QStringLiteral("单位")},
        {QStringLiteral("access"), QStringLiteral("读写|权限|R/W")},
        {QStringLiteral("group"), QStringLiteral("分组|分类|模块|Category")},
        {QStringLiteral("enum"), QStringLiteral("枚举|状态说明|状态映射|States")},
        {QStringLiteral("defaultValue"), QStringLiteral("默认值|初值|Default")},
        {QStringLiteral("description"), QStringLiteral("备注|说明|Remark")},
        {QStringLiteral("enumTable"), QString()},
        {QStringLiteral("writeFunction"), QString()},
        {QStringLiteral("decimals"), QString()},
        {QStringLiteral("min"), QString()},
        {QStringLiteral("max"), QString()},
        {QStringLiteral("pollMs"), QString()},
        {QStringLiteral("deviceName"), QString()},
        {QStringLiteral("vendor"), QString()},
        {QStringLiteral("defaultSlave"), QString()},
        {QStringLiteral("defaultRegOrder"), QString()},
        {QStringLiteral("defaultPollMs"), QString()},
        {QStringLiteral("maxGapRegisters"), QString()},
        {QStringLiteral("enumDefinitions"), QString()},
        // The mark of a point that follows its connection's slave in a map that names one.
        {QStringLiteral("slaveFromConnection"), QString()},
    };
    return table;
}

std::optional<ModbusTable> splitDelimitedText(const QString &text, QChar separator, QString *error)
{
    SplitFailure failure;
    std::optional<ModbusTable> table = splitDelimited(text, separator, &failure);
    if (!table && error)
        *error = failureText(failure);
    return table;
}

// Maps each role found in the row to its column. When a role occurs twice, the leftmost column
// wins, and a visible column wins over a hidden one.
QMap<QString, int> headerColumns(const QStringList &row, const QSet<int> &hiddenColumns)
{
    QMap<QString, int> columns;
    // The visible columns first, then the hidden ones for the roles still free.
    for (const bool hidden : {false, true}) {
        QList<int> offsets;
        for (int i = 0; i < row.size(); ++i) {
            if (hiddenColumns.contains(i) != hidden)
                continue;
            const QString text = row.at(i).trimmed().toLower();
            if (text == u"offset") {
                // Set aside until the pass is over, because its meaning depends on an address
                // column that may stand further right.
                offsets.append(i);
                continue;
            }
            const QString key = aliasLookup().value(text);
            if (!key.isEmpty() && !columns.contains(key))
                columns.insert(key, i);
        }
        // A lone "Offset" beside a name is the register address; beside an address it is the value offset.
        for (int column : std::as_const(offsets)) {
            // "Name, Offset" gives address = 1, while "Name, Offset, Address" gives address = 2
            // and offset = 1. With two "Offset" columns and no address, the first becomes the
            // address and the second the value offset.
            const QString key = columns.contains(QStringLiteral("address")) ? QStringLiteral("offset")
                                                                            : QStringLiteral("address");
            if (!columns.contains(key))
                columns.insert(key, column);
        }
        // Without hidden columns the first pass has seen the whole row.
        if (hiddenColumns.isEmpty())
            break;
    }
    return columns;
}

namespace {

bool namesAColumn(const QString &cell)
{
    const QString text = cell.trimmed().toLower();
    return text == u"offset" || aliasLookup().contains(text);
}

// The header row `top` read together with the row below it (see findHeaderRow), or none when
// that row does not continue the header.
std::optional<QStringList> headerOfTwoRows(const QStringList &top, const QStringList &below)
{
    // Either row may be shorter; value() gives an empty text beyond its end.
    const qsizetype width = qMax(top.size(), below.size());
    const auto above = [&top](qsizetype c) { return top.value(c).trimmed(); };
    QStringList combined;
    bool named = false;
    for (qsizetype c = 0; c < width; ++c) {
        const QString over = above(c);
        const QString cell = below.value(c).trimmed();
        // Nothing new below, so the upper header text stands. A repeated text is what a cell
        // merged downwards can look like.
        if (cell.isEmpty() || cell == over) {
            combined << top.value(c);
            continue;
        }
        // The upper cell counts as part of a merged one if it is empty, repeats a neighbour, or
        // has an empty cell to its right. With "Name, Address, Value, (empty)" above "(empty),
        // (empty), Scale, Unit", the last two columns pass and the result is "Name, Address,
        // Scale, Unit". "Pump" under "Name" next to "Address" fails, which marks a data row.
        const bool merged = over.isEmpty() || (c > 0 && above(c - 1) == over)
                            || (c + 1 < width && (above(c + 1) == over || above(c + 1).isEmpty()));
        if (!merged)
            return std::nullopt; // a value under a header cell of its own: a data row
        if (namesAColumn(cell)) {
            combined << below.value(c);
            named = true;
        } else {
            combined << top.value(c);
        }
    }
    // Gaps in the header alone do not make a second header row; at least one lower cell has to
    // name a known column.
    if (!named)
        return std::nullopt;
    return combined;
}

} // namespace

// Takes the first row that names at least two roles, looking at no more than ten non-blank rows. A
// single match is too weak, since a title or a note may happen to equal one alias.
ModbusTableHeader findHeaderRow(const ModbusTable &table, const QSet<int> &hiddenColumns)
{
    int examined = 0;
    for (int r = 0; r < table.size() && examined < 10; ++r) {
        if (isBlankRow(table.at(r)))
            continue;
        ++examined;
        ModbusTableHeader header{r, r, headerColumns(table.at(r), hiddenColumns)};
        if (header.columns.size() < 2)
            continue;
        if (r + 1 < table.size()) {
            if (const std::optional<QStringList> combined = headerOfTwoRows(table.at(r), table.at(r + 1))) {
                const QMap<QString, int> columns = headerColumns(*combined, hiddenColumns);
                // The second row is accepted when it adds roles and loses none. In the example of
                // headerOfTwoRows the count goes from 2 to 4 while name and address stay;
                // otherwise lastRow stays on the first row and the row below is read as data.
                bool keeps = columns.size() > header.columns.size();
                for (auto it = header.columns.constBegin(); keeps && it != header.columns.constEnd(); ++it)
                    keeps = columns.contains(it.key());
                if (keeps) {
                    header.lastRow = r + 1;
                    header.columns = columns;
                }
            }
        }
        return header;
    }
    return {};
}

int tableHeaderRow(const ModbusTable &table) { return findHeaderRow(table).row; }

// Decodes the bytes and picks the separator. With no usable separator the result is an empty
// table; the problem text is set on each call, and is empty when there is nothing to report.
ModbusTable decodeTableText(const QByteArray &bytes, QString *problem)
{
    QString text;
    // Spreadsheet programs save "Unicode text" as UTF-16 with a byte-order mark.
    const bool utf16le = bytes.startsWith("\xFF\xFE");
    const bool utf16be = bytes.startsWith("\xFE\xFF");
    if (utf16le || utf16be) {
        QStringDecoder utf16(utf16le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                             QStringConverter::Flag::Stateless);
        // The two bytes of the mark are cut off first, as they are not part of the first cell.
        text = utf16.decode(QByteArrayView(bytes).sliced(2));
    } else {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(bytes);
        // The strict UTF-8 attempt has to come first: its error is the signal for GBK, whereas GBK
        // bytes carry no mark of their own.
        if (utf8.hasError())
            text = decodeGbk(bytes); // not UTF-8: Chinese Windows tools write GBK
        else if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    }

    // Each separator is judged by a pass that builds only the rows up to the header; the
    // whole table is then built once, with the separator chosen.
    std::optional<QChar> best;
    // Below zero, so that the first separator that scans without error is taken even if it finds
    // no header. A text with a single column thus still becomes a table.
    int bestColumns = -1;
    qsizetype bestWidth = -1;
    SplitFailure failure;
    for (const QChar separator : {QChar(u'\t'), QChar(u','), QChar(u';')}) {
        SplitFailure why;
        ScoreSink score;
        if (!scanDelimited(text, separator, &why, score)) {
            // The parse that got furthest tells the most likely reason.
            if (!failure.reason || why.line > failure.line)
                failure = why;
            continue;
        }
        // Either 0 or at least 2, since findHeaderRow ignores a row with a single match.
        const int columns = int(findHeaderRow(score.head).columns.size());
        // Recognised columns count first, then the widest row; on a full tie the earlier separator
        // stays, in the order tab, comma, semicolon. For "name;address" tab and comma find 0
        // columns and the semicolon finds 2, so it wins.
        if (columns > bestColumns || (columns == bestColumns && score.width > bestWidth)) {
            best = separator;
            bestColumns = columns;
            bestWidth = score.width;
        }
    }
    // A failed scan is worth reporting when no separator found a header. If one did, the failures
    // of the others merely show that they were the wrong choice.
    if (problem)
        *problem = bestColumns > 0 || !failure.reason ? QString() : failureText(failure);
    if (!best)
        return ModbusTable();
    // The chosen separator has already passed a full scan of this same text, so no failure is
    // expected here.
    SplitFailure unused;
    return splitDelimited(text, *best, &unused).value_or(ModbusTable());
}

// Gives "hr", "ir", "co" or "di", or an empty text for an area it does not know. An empty input
// gives an empty result as well, so a caller has to test the input itself to tell the two apart.
QString normalizeAreaText(const QString &text)
{
    QString t = text.trimmed().toLower();
    if (t == u"保持寄存器")
        return QStringLiteral("hr");
    if (t == u"输入寄存器")
        return QStringLiteral("ir");
    if (t == u"线圈")
        return QStringLiteral("co");
    if (t == u"离散输入")
        return QStringLiteral("di");
    // "FC03" and "fc 3" become "03" and "3", which the table below maps to "hr".
    if (t.startsWith(u"fc"))
        t = t.mid(2).trimmed();
    // Keyed by function code as well as by name; a read and a write function of the same area lead
    // to the same entry, as 3 and 6 do for "hr".
    static const QHash<QString, QString> codes = {
        {QStringLiteral("01"), QStringLiteral("co")}, {QStringLiteral("1"), QStringLiteral("co")},
        {QStringLiteral("05"), QStringLiteral("co")}, {QStringLiteral("5"), QStringLiteral("co")},
        {QStringLiteral("coil"), QStringLiteral("co")}, {QStringLiteral("co"), QStringLiteral("co")},
        {QStringLiteral("02"), QStringLiteral("di")}, {QStringLiteral("2"), QStringLiteral("di")},
        {QStringLiteral("discrete input"), QStringLiteral("di")}, {QStringLiteral("di"), QStringLiteral("di")},
        {QStringLiteral("03"), QStringLiteral("hr")}, {QStringLiteral("3"), QStringLiteral("hr")},
        {QStringLiteral("06"), QStringLiteral("hr")}, {QStringLiteral("6"), QStringLiteral("hr")},
        {QStringLiteral("16"), QStringLiteral("hr")}, {QStringLiteral("holding register"), QStringLiteral("hr")},
        {QStringLiteral("hr"), QStringLiteral("hr")},
        {QStringLiteral("04"), QStringLiteral("ir")}, {QStringLiteral("4"), QStringLiteral("ir")},
        {QStringLiteral("input register"), QStringLiteral("ir")}, {QStringLiteral("ir"), QStringLiteral("ir")},
    };
    return codes.value(t);
}

// The leading digit of a Modicon reference selects the area. An empty result means the digit
// selects none, which parseModbusAddress uses to recognise such references.
QString modiconDigitArea(QChar digit)
{
    switch (digit.unicode()) {
    case u'0':
        return QStringLiteral("co");
    case u'1':
        return QStringLiteral("di");
    case u'3':
        return QStringLiteral("ir");
    case u'4':
        return QStringLiteral("hr");
    default:
        return QString();
    }
}

// Peels the text from the outside in: bit suffix, area prefix, number base, then the number
// itself. The order matters, since each step expects the earlier parts to be gone. The resulting
// address is zero-based, 0 to 65535, and the area falls back to "hr" when neither text names one.
std::optional<ModbusAddress> parseModbusAddress(const QString &addressText, const QString &areaText,
                                                ModbusAddressBase base)
{
    static const QRegularExpression bitSuffix(QStringLiteral("(?:\\.(?:BIT)?|:)(\\d+)$"));
    static const QRegularExpression areaPrefix(QStringLiteral("^(HR|IR|CO|DI|[134]X)\\s*"));

    // Upper case first, as the patterns and comparisons below are written for upper case.
    QString s = addressText.trimmed().toUpper();
    const QString hint = normalizeAreaText(areaText);
    // A filled area cell that is not understood refuses the address instead of falling back to a
    // default area.
    if (!areaText.trimmed().isEmpty() && hint.isEmpty())
        return std::nullopt;

    int bit = -1;
    const QRegularExpressionMatch bitMatch = bitSuffix.match(s);
    if (bitMatch.hasMatch()) {
        bool ok = false;
        bit = bitMatch.captured(1).toInt(&ok, 10);
        // A register has 16 bits, numbered 0 to 15. A bit of -1 means that the text named none.
        if (!ok || bit > 15)
            return std::nullopt;
        s.truncate(bitMatch.capturedStart());
    }

    QString area;
    bool oneBased = base == ModbusAddressBase::OneBased;
    const QRegularExpressionMatch prefixMatch = areaPrefix.match(s);
    const bool prefixed = prefixMatch.hasMatch();
    if (prefixed) {
        const QString prefix = prefixMatch.captured(1);
        const bool modiconForm = prefix.endsWith(u'X');
        area = modiconForm ? modiconDigitArea(prefix.at(0)) : prefix.toLower();
        // Under Auto the X form counts from one and the letter form from zero: "4X1" is hr address
        // 0, "HR1" is hr address 1. Under Modicon both forms count from one.
        oneBased = base == ModbusAddressBase::OneBased || base == ModbusAddressBase::Modicon
                   || (modiconForm && base == ModbusAddressBase::Auto);
        s.remove(0, prefixMatch.capturedLength());
    }

    int radix = 10;
    // The area prefix pattern leaves out 0X, so "0X10" arrives here as hexadecimal 16 and not as a
    // coil reference.
    if (s.startsWith(QStringLiteral("0X"))) {
        s.remove(0, 2);
        radix = 16;
    } else if (s.endsWith(u'H')) {
        s.chop(1);
        radix = 16;
    } else if (!prefixed) {
        // Five or six characters with a leading 0, 1, 3 or 4 have the Modicon shape. Under Auto
        // "40001" becomes hr address 0, and a plain "12345" likewise reads as di address 2344, not
        // as register 12345.
        const bool modicon = (s.size() == 5 || s.size() == 6) && !modiconDigitArea(s.at(0)).isEmpty();
        if (base == ModbusAddressBase::Modicon && !modicon)
            return std::nullopt;
        if (modicon && (base == ModbusAddressBase::Modicon || base == ModbusAddressBase::Auto)) {
            area = modiconDigitArea(s.at(0));
            s.remove(0, 1);
            oneBased = true;
        }
    }
    // A bare hexadecimal number has no area digit, so it cannot be a Modicon reference; with a
    // prefix such as "HR" it can.
    if (radix == 16 && base == ModbusAddressBase::Modicon && !prefixed)
        return std::nullopt;

    if (s.isEmpty())
        return std::nullopt;
    // The address and the area cell must agree: "40001" beside "ir" is refused, as neither can be
    // preferred.
    if (!area.isEmpty() && !hint.isEmpty() && area != hint)
        return std::nullopt;
    // toULongLong() also accepts signs and surrounding spaces, so the characters are checked
    // before it is called.
    for (const QChar c : std::as_const(s)) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool hexDigit = radix == 16 && c >= u'A' && c <= u'F';
        if (!digit && !hexDigit)
            return std::nullopt;
    }
    bool ok = false;
    qulonglong number = s.toULongLong(&ok, radix);
    if (!ok)
        return std::nullopt;
    if (oneBased) {
        // Tested before the decrement, which would wrap the unsigned number round to a huge value.
        if (number < 1)
            return std::nullopt;
        --number;
    }
    // Checked after the shift to zero base, so the one-based 65536 is still valid and gives 65535.
    if (number > 65535)
        return std::nullopt;

    ModbusAddress result;
    result.area = !area.isEmpty() ? area : !hint.isEmpty() ? hint : QStringLiteral("hr");
    result.address = int(number);
    result.bit = bit;
    // Coils and discrete inputs are single bits already, so a bit number within one has no
    // meaning.
    if (bit >= 0 && result.area != u"hr" && result.area != u"ir")
        return std::nullopt;
    return result;
}

// Rewrites a list such as "0:Off;1:On" as one "value=text" pair per line. One part without an
// assignment, or with nothing before it, makes the whole result empty, which importModbusTable
// reports as an enum issue.
QString normalizeEnumText(const QString &text)
{
    // A separator splits only where a number and an assignment follow, so labels may contain
    // commas: "0:Off, spare;1:On" gives "0=Off, spare" and "1=On".
    static const QRegularExpression separators(
        QStringLiteral("[;,；，\\r\\n]+\\s*(?=[+-]?[\\d.]+\\s*[:=])"));
    static const QRegularExpression assignment(QStringLiteral("[:=]"));
    QStringList lines;
    for (const QString &part : text.split(separators)) {
        // Splits at the first sign, so a later one stays in the label: "1=a:b" keeps "a:b".
        const qsizetype at = part.indexOf(assignment);
        if (at <= 0)
            return QString();
        lines.append(part.left(at).trimmed() + u'=' + part.mid(at + 1).trimmed());
    }
    return lines.join(u'\n');
}

// Works in two modes. Without an issue list the first problem ends the import with an error. With
// one, problems of points are collected and the map is still returned, while problems of the table
// or the device data still fail; such an early failure leaves the issue list untouched. pointRows
// runs parallel to the points and is empty after a failure.
std::optional<ModbusMap> importModbusTable(const ModbusTable &table, const ModbusTableImportOptions &options,
                                           QString *error, QList<ModbusMapIssue> *issues,
                                           const ModbusCellSet *unknownCells, QList<int> *pointRows)
{
    if (pointRows)
        pointRows->clear();
    const auto fail = [error, pointRows](const QString &message) -> std::optional<ModbusMap> {
        if (error)
            *error = message;
        if (pointRows)
            pointRows->clear();
        return std::nullopt;
    };

    const ModbusTableHeader header = findHeaderRow(table, options.hiddenColumns);
    QMap<QString, int> columns = header.columns;
    // Columns chosen by the caller override the header. A negative number switches a role off, as
    // the lookups below treat it like a missing column.
    for (auto it = options.columns.constBegin(); it != options.columns.constEnd(); ++it)
        columns.insert(it.key(), it.value());
    const auto column = [&columns](const char *key) { return columns.value(QString::fromLatin1(key), -1); };
    if (column("name") < 0 || column("address") < 0)
        return fail(translateText("点表需要名称列和地址列"));

    const int rowCount = int(table.size());
    const int first = options.firstDataRow.value_or(header.lastRow + 1);
    // A first row equal to the row count is allowed and gives a map without points.
    if (first < 0 || first > rowCount)
        return fail(translateText("数据起始行超出表格范围"));

    // Every role's column, looked up once rather than per cell.
    const int cKey = column("key"), cName = column("name"), cAddress = column("address"), cArea = column("area");
    const int cDataType = column("dataType"), cBit = column("bit"), cRegOrder = column("regOrder");
    const int cAccess = column("access"), cGroup = column("group"), cUnit = column("unit");
    const int cDescription = column("description"), cEnumTable = column("enumTable"), cEnum = column("enum");
    const int cDeviceName = column("deviceName"), cDefinitions = column("enumDefinitions");
    const int cFollows = column("slaveFromConnection");
    const std::pair<const char *, int> deviceTexts[] = {{"vendor", column("vendor")},
                                                        {"defaultRegOrder", column("defaultRegOrder")}};
    const std::pair<const char *, int> deviceNumbers[] = {{"defaultSlave", column("defaultSlave")},
                                                          {"defaultPollMs", column("defaultPollMs")},
                                                          {"maxGapRegisters", column("maxGapRegisters")}};
    // Relies on defaultSlave being the first entry of deviceNumbers; keep it there when the list
    // changes.
    const int cDefaultSlave = deviceNumbers[0].second;
    enum class Number { Scale, Offset, DefaultValue, Min, Max, Decimals, PollMs, WriteFunction };
    const std::tuple<const char *, int, Number> numbers[] = {
        {"scale", column("scale"), Number::Scale},
        {"offset", column("offset"), Number::Offset},
        {"defaultValue", column("defaultValue"), Number::DefaultValue},
        {"min", column("min"), Number::Min},
        {"max", column("max"), Number::Max},
        {"decimals", column("decimals"), Number::Decimals},
        {"pollMs", column("pollMs"), Number::PollMs},
        {"writeFunction", column("writeFunction"), Number::WriteFunction}};

    // The device section and the enum tables go through the map reader as a document; the
    // points are made here directly, as the reader would read the objects this import
    // would have written (a document of 100,000 point objects costs seconds).
    QJsonObject device;
    QJsonObject enums;
    QList<ModbusMapPoint> points;
    // Kept apart from importIssues because the two act at different times: without an issue list
    // an import issue stops at its row, while these wait until the map has been read.
    QList<ModbusMapIssue> readerIssues;
    QList<ModbusMapIssue> importIssues;

    // A quick test per row. It also keeps a row whose cells look blank, but which holds a formula
    // without a result, from being skipped.
    QSet<int> rowsWithUnknownCells;
    if (unknownCells) {
        for (const QPair<int, int> &at : *unknownCells)
            rowsWithUnknownCells.insert(at.first);
    }

    for (int r = first; r < rowCount; ++r) {
        const QStringList &row = table.at(r);
        const bool unknowns = rowsWithUnknownCells.contains(r);
        if (isBlankRow(row) && !unknowns)
            continue;
        // Rows may be shorter than the header; a missing cell and a missing column both read as
        // empty.
        const auto cell = [&row](int c) { return c >= 0 && c < row.size() ? row.at(c) : QString(); };
        const auto rowMessage = [r](const char *key) {
            return translateText("点表第 %1 行的 %2 无效").arg(r + 1).arg(QString::fromLatin1(key));
        };
        // The position this row's point is about to take. Issues refer to points by it, so a row
        // that raises an issue and goes on must append its point, even a faulty one, or later
        // issues would name the wrong point.
        const qint64 index = points.size();
        const auto issue = [&](const char *key) {
            importIssues.append({index, QString::fromLatin1(key), rowMessage(key)});
        };

        // A formula without its result would read as an empty cell and silently take a
        // default (a scale "=1/10" as 1): every used one is an issue of its point.
        if (unknowns) {
            // Limited to the columns that have a role; an unknown cell elsewhere cannot affect the
            // point.
            for (auto it = columns.constBegin(); it != columns.constEnd(); ++it) {
                if (it.value() >= 0 && unknownCells->contains({r, it.value()}))
                    importIssues.append({index, it.key(),
                                         translateText("点表第 %1 行的 %2 是公式，文件中没有它的计算结果")
                                             .arg(QString::number(r + 1), it.key())});
            }
        }

        // Device data may stand on any data row; a later filled cell replaces an earlier one.
        if (!cell(cDeviceName).isEmpty())
            device.insert(QStringLiteral("name"), cell(cDeviceName));
        for (const auto &text : deviceTexts) {
            if (!cell(text.second).isEmpty())
                device.insert(QString::fromLatin1(text.first), cell(text.second));
        }
        for (const auto &number : deviceNumbers) {
            const QString text = cell(number.second).trimmed();
            if (text.isEmpty())
                continue;
            const std::optional<qint64> value = parseDecimalInt64(text);
            // Ends the import even with an issue list, since the value belongs to the device and
            // not to a point.
            if (!value)
                return fail(rowMessage(number.first));
            device.insert(QString::fromLatin1(number.first), *value);
        }
        // One cell may hold a whole JSON object of enum tables. Definitions from several rows are
        // merged by name, the later one replacing the earlier.
        const QString definitions = cell(cDefinitions).trimmed();
        if (!definitions.isEmpty()) {
            QJsonParseError parseError;
            const QJsonDocument doc = QJsonDocument::fromJson(definitions.toUtf8(), &parseError);
            if (parseError.error != QJsonParseError::NoError || !doc.isObject())
                return fail(rowMessage("enumDefinitions"));
            const QJsonObject tables = doc.object();
            for (auto it = tables.constBegin(); it != tables.constEnd(); ++it)
                enums.insert(it.key(), it.value());
        }

        // The device line of a map without points carries no point.
        if (r == first && r == rowCount - 1 && !cell(cDefaultSlave).trimmed().isEmpty()
            && cell(cKey).trimmed().isEmpty() && cell(cName).trimmed().isEmpty()
            && cell(cAddress).trimmed().isEmpty())
            continue;

        const QString areaCell = cell(cArea).trimmed();
        std::optional<ModbusAddress> address = parseModbusAddress(cell(cAddress).trimmed(), areaCell, options.addressBase);
        if (!address) {
            issue("address");
            // The point is kept with address -1, so that its other cells are still read and its
            // index stays right.
            address = ModbusAddress{areaCell, -1, -1};
        }
        int bit = address->bit;
        const QString bitCell = cell(cBit).trimmed();
        if (!bitCell.isEmpty()) {
            const std::optional<qint64> value = parseDecimalInt64(bitCell);
            const bool fits = value && *value >= INT_MIN && *value <= INT_MAX;
            // A bit may come from the address, from its own column or from both, if they agree:
            // "40001.3" beside 3 is fine, beside 4 it is an issue.
            if (!fits || (address->bit >= 0 && *value != address->bit))
                issue("bit");
            bit = fits ? int(*value) : 0;
        }

        ModbusMapPoint point;
        point.area = address->area.toLower();
        point.address = address->address;
        point.bit = bit;
        // Texts are kept as they stand; a point without a key takes its name.
        point.name = cell(cName);
        point.key = cell(cKey);
        // Done before the enum handling below, which may use the key as the name of the enum
        // table.
        if (point.key.isEmpty())
            point.key = point.name;
        point.group = cell(cGroup);
        point.unit = cell(cUnit);
        point.description = cell(cDescription);
        const QString dataType = cell(cDataType).trimmed();
        // The bit has to be settled before this: a single bit is a bool unless the cell says
        // otherwise. In the remaining case the point keeps its default type.
        if (!dataType.isEmpty())
            point.dataType = dataType.toLower();
        else if (point.area == u"co" || point.area == u"di" || point.bit >= 0)
            point.dataType = QStringLiteral("bool");
        const QString regOrder = cell(cRegOrder).trimmed();
        if (!regOrder.isEmpty()) {
            const QString label = normalizeRegisterOrder(regOrder);
            // An unknown order is kept as written, so the text is not lost.
            point.regOrder = label.isEmpty() ? regOrder : label;
        }
        const QString access = cell(cAccess).trimmed();
        if (!access.isEmpty()) {
            if (const std::optional<ModbusMapPoint::Access> parsed = parseModbusAccess(access))
                point.access = *parsed;
            else
                readerIssues.append({index, QStringLiteral("access"), translateText("无效的 Modbus 访问权限")});
        }
        point.enumTable = cell(cEnumTable).trimmed();
        // As the map writer puts it, or as a spreadsheet program that took it for a truth value
        // saves it again.
        const QString follows = cell(cFollows).trimmed();
        if (follows.compare(u"true", Qt::CaseInsensitive) == 0)
            point.slaveFromConnection = true;
        else if (!follows.isEmpty() && follows.compare(u"false", Qt::CaseInsensitive) != 0)
            issue("slaveFromConnection");

        for (const auto &number : numbers) {
            const char *key = std::get<0>(number);
            const QString text = cell(std::get<1>(number)).trimmed();
            if (text.isEmpty())
                continue;
            std::optional<double> value = finiteNumber(text);
            // Divide mode stores the reciprocal: a cell of 10 becomes the scale 0.1. Zero has
            // none, so it is dropped and reported as an issue below.
            if (value && options.scaleMode == ModbusScaleMode::Divide && std::get<2>(number) == Number::Scale) {
                if (*value == 0.0)
                    value.reset();
                else
                    value = 1.0 / *value;
            }
            if (!value) {
                issue(key);
                continue;
            }
            // A whole-number field that is not a whole 32-bit number reads as INT_MIN, which
            // every range check refuses.
            const double v = *value;
            // The range is tested before the cast, because converting a double outside the int
            // range is undefined. A "decimals" cell of 2.5 takes the INT_MIN path.
            const int whole = v == std::floor(v) && v >= INT_MIN && v <= INT_MAX ? int(v) : INT_MIN;
            switch (std::get<2>(number)) {
            case Number::Scale: point.scale = v; break;
            case Number::Offset: point.offset = v; break;
            case Number::DefaultValue: point.defaultValue = v; break;
            case Number::Min: point.min = v; break;
            case Number::Max: point.max = v; break;
            case Number::Decimals: point.decimals = whole; break;
            case Number::PollMs: point.pollMs = whole; break;
            case Number::WriteFunction: point.writeFunction = whole; break;
            }
        }

        const QString enumCell = cell(cEnum).trimmed();
        if (!enumCell.isEmpty()) {
            const QString enumText = normalizeEnumText(enumCell);
            // An enum text without a table name is stored under the point's key, which makes it a
            // table of its own.
            const QString tableName = !point.enumTable.isEmpty() ? point.enumTable : point.key;
            if (countEnumMappingRows(enumText) == 0) {
                issue("enum");
            } else {
                // Several points may share a table as long as their texts match after normalising:
                // "0:Off;1:On" and "0=Off,1=On" are equal here. A different text under the same
                // name is an issue, and the first one stays.
                const QJsonValue existing = enums.value(tableName);
                if (tableName.trimmed().isEmpty() || tableName != tableName.trimmed()
                    || (!existing.isUndefined() && existing != QJsonValue(enumText)))
                    issue("enumTable");
                else
                    enums.insert(tableName, enumText);
            }
            point.enumTable = tableName;
        }

        // Placed after the last cell has been read, so it covers whatever the row reported, and
        // before the append, so a faulty point is not added in this mode.
        if (!issues && !importIssues.isEmpty())
            return fail(importIssues.constFirst().message);
        points.append(point);
        if (pointRows)
            pointRows->append(r);
    }

    if (!issues && !importIssues.isEmpty()) // an unknown cell of a device line
        return fail(importIssues.constFirst().message);
    // The caller's register order overrides one found in the table.
    if (!options.defaultRegOrder.isEmpty())
        device.insert(QStringLiteral("defaultRegOrder"), options.defaultRegOrder);
    // The fallback slave applies when no row named one. The flag records that, so the map can tell
    // a borrowed slave from its own.
    const bool slaveFromConnection = options.fallbackSlave && !device.contains(QLatin1String("defaultSlave"));
    if (slaveFromConnection)
        device.insert(QStringLiteral("defaultSlave"), *options.fallbackSlave);

    QJsonObject root;
    root.insert(QStringLiteral("schema"), kModbusMapSchema);
    root.insert(QStringLiteral("device"), device);
    root.insert(QStringLiteral("enums"), enums);
    // Left empty on purpose of speed: the reader handles the device and enum parts, and the
    // finished points are put in below.
    root.insert(QStringLiteral("points"), QJsonArray());
    QList<ModbusMapIssue> none;
    std::optional<ModbusMap> map = readModbusMap(root, error, &none);
    // The access issues come first and the import issues are appended further down, so the list is
    // not sorted by point.
    if (issues)
        *issues = map ? readerIssues : QList<ModbusMapIssue>();
    if (map) {
        map->slaveFromConnection = slaveFromConnection;
        // Order and number are unchanged, so the indexes in the issues and the entries of
        // pointRows still fit.
        map->points = std::move(points);
        // Without a list the first problem of the points, then the map checks, end it.
        if (!issues && !readerIssues.isEmpty()) {
            // Called for its side effects, the error text and the cleared pointRows; the reset
            // below is what makes the import fail.
            fail(readerIssues.constFirst().message);
            map.reset();
        } else if (!issues && !map->validate(error)) {
            map.reset();
        }
    }
    if (issues)
        issues->append(importIssues);
    // Covers the failures that did not go through fail(), those of the reader and of validate().
    if (!map && pointRows)
        pointRows->clear();
    return map;
}

} // namespace vtl
