#pragma once

#include "comm/modbus/modbusmap.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace vtl {

// Rows of cell texts, as read from CSV/TSV text, the clipboard or an XLSX sheet.
using ModbusTable = QList<QStringList>;
// (row, column) of cells whose value the source does not hold: a workbook's formula saved
// without its result reads as an empty text but is no empty cell.
using ModbusCellSet = QSet<QPair<int, int>>;

// How address numbers of a table are counted.
enum class ModbusAddressBase { Auto = 0, ZeroBased = 1, OneBased = 2, Modicon = 3 };
// Whether the scale column is a factor or a divisor.
enum class ModbusScaleMode { Multiply = 0, Divide = 1 };

struct ModbusTableImportOptions
{
    ModbusAddressBase addressBase = ModbusAddressBase::Auto;
    ModbusScaleMode scaleMode = ModbusScaleMode::Multiply;
    QMap<QString, int> columns; // column key -> index chosen by the user; -1 removes the role
    std::optional<int> firstDataRow;
    QString defaultRegOrder;
    // The device's slave when the table names none: the slave of the connection the points
    // are imported for, so that they poll the unit that connection talks to.
    std::optional<int> fallbackSlave;
    // Columns the sheet hides (an outdated copy kept beside the current one): a visible column
    // of the same role is taken before a hidden one.
    QSet<int> hiddenColumns;
};

struct ModbusAddress
{
    QString area;
    int address = 0;
    int bit = -1;
};

// The 29 column keys with their "|"-separated header aliases, in table order.
const QList<QPair<QString, QString>> &modbusTableHeaderAliases();

// UTF-16 with a byte-order mark, UTF-8, else GBK. When no separator gives a table with a
// header row, *problem (when given) says which line of a parse that failed and why.
ModbusTable decodeTableText(const QByteArray &bytes, QString *problem = nullptr);
// Spaces between a separator and an opening quote are dropped; *error (when given) names
// the line of a text that is no table and why.
std::optional<ModbusTable> splitDelimitedText(const QString &text, QChar separator, QString *error = nullptr);

// A column whose index is in hiddenColumns takes a role only when no visible one has it.
QMap<QString, int> headerColumns(const QStringList &row, const QSet<int> &hiddenColumns = {});

struct ModbusTableHeader
{
    int row = -1;     // the header's first row; -1 when none
    int lastRow = -1; // its last row: the row after `row` when that row names columns too
    QMap<QString, int> columns;
};
// The first row that names two columns. A header of two rows is read as one: under a cell of
// the first row merged over several columns (its text repeated beside it, as the workbook
// reader spreads it, or the cells beside it empty, as a text export leaves them) a recognised
// cell of the second row names its column, when every other cell of that row is empty or
// repeats the cell above (merged over both rows) and the columns it names are new.
ModbusTableHeader findHeaderRow(const ModbusTable &table, const QSet<int> &hiddenColumns = {});
int tableHeaderRow(const ModbusTable &table);

std::optional<ModbusAddress> parseModbusAddress(const QString &addressText, const QString &areaText,
                                                ModbusAddressBase base);
QString normalizeAreaText(const QString &text);
QString modiconDigitArea(QChar digit);
QString normalizeEnumText(const QString &text);

// Builds a map from the table; with an issue list every bad cell becomes an issue of its
// point instead of ending the import. A used cell of unknownCells is such a bad cell.
// pointRows, when given, receives the table row of each point of the map.
std::optional<ModbusMap> importModbusTable(const ModbusTable &table, const ModbusTableImportOptions &options,
                                           QString *error = nullptr, QList<ModbusMapIssue> *issues = nullptr,
                                           const ModbusCellSet *unknownCells = nullptr,
                                           QList<int> *pointRows = nullptr);

} // namespace vtl
