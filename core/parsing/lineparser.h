#pragma once

#include "core/parsing/parser.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace vtl {

// Framing of parse mode "line".
struct LineFormat
{
    QString separator = QStringLiteral(",");
    QString terminator = QStringLiteral("\n");
    QString kvSeparator = QStringLiteral("=");
    QString encoding = QStringLiteral("utf-8"); // "utf-8", "gbk" or "ascii", lower case
};

// Reads and checks a "line" parser configuration; on failure fills *error (when given)
// with the first problem found and returns no value.
std::optional<LineFormat> readLineFormat(const QJsonObject &parserConfig, QString *error);

// "=" and ":".
const QStringList &kvSeparatorNames();

// Removes at both ends every Unicode white-space character and U+001C-U+001F.
QString trimLineText(const QString &text);
// A base-10 integer gives qint64, else a number in the C locale a double, else the text.
QVariant textToVariant(const QString &text);

// Cuts a text stream into lines (or JSON values that start a line) and turns each into a
// Message: key-value pairs, numbered fields "ch%1", or the members of a JSON value.
class LineParser : public Parser
{
public:
    static constexpr qsizetype kBufferLimit = 65536;

    explicit LineParser(const LineFormat &format);

    QList<ParsedUnit> decode(const QByteArray &chunk) override;
    void reset() override;

    // Fields of one trimmed line; lineBytes are the line's bytes as received (for the
    // "$...*hh" checksum).
    Message parseLineFields(QString line, const QByteArray &lineBytes) const;
    static Message parseJsonMessage(const QString &text);

    const LineFormat &format() const { return m_format; }
    // Bytes held between calls of decode (kept small while discarding).
    qsizetype bufferedBytes() const { return m_buffer.size() - m_pos; }

private:
    enum class JsonScan { Complete, Incomplete, Garbage };

    // parseLineFields for a line of 7-bit bytes and ASCII separators, read on the bytes
    // with no text copy of the line. Consecutive lines that name the same fields share
    // one Message layout: only the values are written.
    Message parseAsciiLine(QByteArrayView lineBytes);
    // Its numbered fields, for a line without the key-value sign.
    Message numberedAsciiFields(QByteArrayView line);
    // parseJsonMessage, reusing the previous value's layout when the names repeat.
    Message readJsonLine(const QString &text);

    JsonScan scanJsonValue(qsizetype *length);
    void consume(qsizetype n);
    qsizetype size() const { return m_buffer.size() - m_pos; }
    const char *data() const { return m_buffer.constData() + m_pos; }
    bool startsWithTerminator() const;
    qsizetype findTerminator(qsizetype from) const;

    LineFormat m_format;
    QByteArray m_terminatorBytes;
    QByteArray m_separatorBytes; // empty when the separators are not both ASCII
    QByteArray m_kvBytes;
    // The previous line's message and its names as bytes, for parseAsciiLine.
    Message m_lastMessage;
    QList<QByteArray> m_lastNames;
    bool m_lastNumbered = false;
    Message m_lastJson;
    bool m_lastJsonArray = false;
    QString m_jsonText; // the text of the JSON value being read
    // Characters of room m_jsonText keeps between values.
    static constexpr qsizetype kKeptJsonText = 4096;
    QString (*m_decodeText)(const QByteArray &) = nullptr; // decodeText in the line encoding
    QByteArray m_buffer;
    qsizetype m_pos = 0; // bytes at the front of m_buffer already consumed
    bool m_discard = false;

    // Where the last call left off, so that a long line fed in small chunks is not scanned
    // again from its start on every call. Offsets are relative to the unconsumed bytes and
    // only valid while nothing has been consumed since.
    qsizetype m_searchFrom = 0;
    bool m_scanValid = false;
    qsizetype m_scanPos = 0;
    int m_scanDepth = 0;
    bool m_scanInString = false;
    bool m_scanEscaped = false;
};

} // namespace vtl
