#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace vtl {

// Text routines shared by the chart data files: one fixed CSV dialect (comma, double
// quotes, CR LF written; LF, CR LF and CR read), numbers read leniently and written in
// their shortest round-trip form, JSON string quoting and chunked output.

// True when the name ends in ".json" in any letter case: such files are JSON, others CSV.
bool isJsonPath(const QString &path);

// Every CR LF and lone CR becomes LF before the records are read.
QList<QStringList> splitCsvRows(const QString &text);
// The records of a CSV text; a blank line is a record without fields, an unterminated
// quote takes the rest of the text.
QList<QStringList> parseCsvRecords(const QString &text);
QString quoteCsvField(const QString &field, bool quoteEmpty);
// One record with its CR LF; a record of one empty field is written as "" so that it
// does not read back as a blank line.
QString csvRecordLine(const QStringList &fields);

// The nearest double of ASCII decimal text whose syntax the caller has checked; an
// overflow gives a signed infinity, an underflow a signed zero.
double decimalToDouble(const QByteArray &text);
// Numbers as people type them: blanks around, digit groups with "_", full-width digits,
// "inf", "infinity" and "nan" in any case. False for anything else.
bool parseNumberText(const QString &text, double *value);
// The shortest text that reads back to exactly this finite value, in the form
// "1.0", "0.0001", "1e-05", "1e+16". A value that is not finite gives "NaN", "Infinity"
// or "-Infinity".
QString formatShortestNumber(double value);
// A complete JSON string literal, quotes included.
QString quoteJsonString(const QString &text);

// Buffered output that goes to the device whenever more than 64 KiB have gathered.
// After the first failed or short write everything later is dropped and flush()
// reports false.
class ChunkedWriter
{
public:
    explicit ChunkedWriter(QIODevice *device) : m_device(device) {}

    void append(const QByteArray &bytes);
    bool flush();
    bool ok() const { return m_ok; }

private:
    QIODevice *m_device = nullptr;
    QByteArray m_buffer;
    bool m_ok = true;
};

} // namespace vtl
