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
    QList<QStringList> rows;
    // (row index, column index) of formula cells saved without their result, as a workbook
    // written by a script is: their text is empty, their value unknown.
    QSet<QPair<int, int>> uncalculated;
};

// The sheets of a workbook in the order of the workbook's sheet list. Chart sheets hold no
// cells: they are left out and named in chartSheets.
struct XlsxWorkbook
{
    QList<XlsxSheet> sheets;
    QStringList chartSheets;
};

// Reads the stored cell texts of every sheet; nothing is evaluated or formatted.
// On failure there is no workbook and the error (when asked for) holds one message.
std::optional<XlsxWorkbook> readXlsxFile(const QString &path, QString *error = nullptr);
std::optional<XlsxWorkbook> readXlsxBytes(const QByteArray &data, QString *error = nullptr);

} // namespace vtl
