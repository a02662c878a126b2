#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace vtl {

// One worksheet as plain text: rows[i] holds the cells of spreadsheet row i + 1.
// Rows the file skips are empty lists; cells it skips inside a row are empty texts.
struct XlsxSheet
{
    QString name;
    // A merged range's value stands in every cell of the range (within the rows and columns
    // the sheet holds), as the spreadsheet shows it.
    QList<QStringList> rows;
    // (row index, column index) of formula cells saved without their result, as a workbook
    // written by a script is: their text is empty, their value unknown.
    QSet<QPair<int, int>> uncalculated;
    // Hidden in the workbook ("hidden" or "veryHidden"): its owner does not see it as a tab.
    bool hidden = false;
    // Rows (indexes into rows) the sheet hides, those a filter hides included, and columns
    // it hides (indexes below the widest row's length).
    QSet<int> hiddenRows;
    QSet<int> hiddenColumns;
};

// The sheets of a workbook in the order of the workbook's sheet list. Chart sheets hold no
// cells: they are left out and named in chartSheets.
struct XlsxWorkbook
{
    QList<XlsxSheet> sheets;
    QStringList chartSheets;
    // The position in sheets of the sheet the workbook opens on: its active tab when that is a
    // visible worksheet, else the first visible worksheet, else 0.
    int activeSheet = 0;
};

// Reads the stored cell texts of every sheet; nothing is evaluated or formatted.
// On failure there is no workbook and the error (when asked for) holds one message.
std::optional<XlsxWorkbook> readXlsxFile(const QString &path, QString *error = nullptr);
std::optional<XlsxWorkbook> readXlsxBytes(const QByteArray &data, QString *error = nullptr);

} // namespace vtl
