/*
 * Converts chart data between text and values: CSV records, numbers and JSON strings, plus
 * buffered output to a device. Reading and writing mirror each other: quoteCsvField quotes the
 * characters that parseCsvRecords treats specially, and parseNumberText accepts what
 * formatShortestNumber writes. parseNumberText checks the syntax itself and leaves only the
 * conversion to decimalToDouble. Apart from ChunkedWriter, which keeps a buffer and a lasting
 * error flag, the routines hold no state between calls other than a C locale made once.
 */
#include "runtime/charts/chartdatatext.h"

#include <QIODevice>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#if !defined(_WIN32)
#include <locale.h>
#endif

namespace vtl {

namespace {

// append flushes when the buffer is larger than this, so from 65536 bytes on.
constexpr qsizetype kChunkBytes = 65535;

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

bool isJsonPath(const QString &path)
{
    return path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
}

QList<QStringList> splitCsvRows(const QString &text)
{
    QString normalized = text;
    // Pairs go first: if lone CRs were replaced before them, each CR LF would become two LFs and
    // add a blank record.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return parseCsvRecords(normalized);
}

// A state machine fed one line at a time, each line including its LF. After each line the second
// switch closes the record unless a quoted field is still open, so a,"b LF c" gives one record
// whose second field contains the line break. A CR ends the record, and whatever stands between it
// and the next LF is skipped; splitCsvRows therefore turns lone CRs into LFs first.
QList<QStringList> parseCsvRecords(const QString &text)
{
    enum State { StartRecord, StartField, InField, InQuotedField, QuoteInQuotedField, EatLineEnd };
    QList<QStringList> records;
    QStringList record;
    QString field;
    State state = StartRecord;
    auto endField = [&] {
        record.append(field);
        field.clear();
    };
    auto endRecord = [&] {
        records.append(record);
        record.clear();
        state = StartRecord;
    };
    auto isLineEnd = [](QChar c) { return c == u'\n' || c == u'\r'; };

    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype newline = text.indexOf(u'\n', pos);
        const qsizetype end = newline < 0 ? n : newline + 1;
        for (qsizetype i = pos; i < end; ++i) {
            const QChar c = text.at(i);
            switch (state) {
            case StartRecord:
            case StartField:
                if (isLineEnd(c)) {
                    // After a comma the line end closes one more, empty field: "a," has two
                    // fields. At the start of a record nothing is added, which makes a blank line
                    // a record without fields.
                    if (state == StartField)
                        endField();
                    state = EatLineEnd;
                } else if (c == u'"') {
                    // A quote opens a quoted field only as its first character; in a"b it is
                    // ordinary text.
                    state = InQuotedField;
                } else if (c == u',') {
                    endField();
                    state = StartField;
                } else {
                    field.append(c);
                    state = InField;
                }
                break;
            case InField:
                if (isLineEnd(c)) {
                    endField();
                    state = EatLineEnd;
                } else if (c == u',') {
                    endField();
                    state = StartField;
                } else {
                    field.append(c);
                }
                break;
            case InQuotedField:
                if (c == u'"')
                    state = QuoteInQuotedField;
                else
                    field.append(c);
                break;
            case QuoteInQuotedField:
                // The previous quote either closed the field or was the first of a doubled pair;
                // this character decides. A second quote adds one quote to the field and the
                // quoted part goes on.
                if (c == u'"') {
                    field.append(c);
                    state = InQuotedField;
                } else if (c == u',') {
                    endField();
                    state = StartField;
                } else if (isLineEnd(c)) {
                    endField();
                    state = EatLineEnd;
                } else {
                    // Text behind a closing quote is kept as plain text, so "ab"c reads as abc.
                    field.append(c);
                    state = InField;
                }
                break;
            case EatLineEnd:
                break;
            }
        }
        switch (state) {
        case InQuotedField:
            break; // the quoted field goes on with the next line
        case StartField:
        case InField:
        // The text ended without a line end, so the last field is still open and must be stored
        // before the record.
        case QuoteInQuotedField:
            endField();
            endRecord();
            break;
        case EatLineEnd:
        case StartRecord:
            endRecord();
            break;
        }
        pos = end;
    }
    if (state == InQuotedField) {
        endField();
        endRecord();
    }
    return records;
}

// Quotes only when a comma, quote, CR or LF makes it necessary. quoteEmpty asks for a visible ""
// in place of an empty field.
QString quoteCsvField(const QString &field, bool quoteEmpty)
{
    if (quoteEmpty && field.isEmpty())
        return QStringLiteral("\"\"");
    for (const QChar c : field) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            QString quoted = field;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return field;
}

QString csvRecordLine(const QStringList &fields)
{
    // Only a record with a single field can be mistaken for a blank line; with two empty fields
    // the comma already tells them apart. An empty list gives just CR LF, which reads back as a
    // record without fields.
    const bool quoteEmpty = fields.size() == 1;
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line.append(QLatin1Char(','));
        line.append(quoteCsvField(fields.at(i), quoteEmpty));
    }
    line.append(QLatin1String("\r\n"));
    return line;
}

// The locale is created on the first call and kept for the life of the process. No end pointer is
// passed, so text behind the number would go unnoticed; that is why callers check the syntax
// first.
double decimalToDouble(const QByteArray &text)
{
    // strtod rounds correctly and saturates to a signed infinity or zero; it runs in the
    // C locale so that the user's decimal comma never applies.
#if defined(_WIN32)
    static const _locale_t cLocale = _create_locale(LC_NUMERIC, "C");
    return _strtod_l(text.constData(), nullptr, cLocale);
#else
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return strtod_l(text.constData(), nullptr, cLocale);
#endif
}

// Works in passes: map Unicode blanks and digits to ASCII, trim, remove digit separators, try the
// special words, then check the decimal syntax. " 1_000.5 " gives 1000.5. *value is written only
// on success, and a null pointer makes this a pure check.
bool parseNumberText(const QString &text, double *value)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const QList<uint> codePoints = text.toUcs4();
    for (const uint cp : codePoints) {
        if (cp < 127) {
            bytes.append(char(cp));
        } else if (QChar::isSpace(char32_t(cp))) {
            bytes.append(' ');
        } else if (QChar::category(char32_t(cp)) == QChar::Number_DecimalDigit) {
            bytes.append(char('0' + QChar::digitValue(char32_t(cp))));
        } else {
            return false;
        }
    }

    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && isAsciiBlank(bytes.at(from)))
        ++from;
    while (to > from && isAsciiBlank(bytes.at(to - 1)))
        --to;
    QByteArray body = bytes.mid(from, to - from);

    if (body.contains('_')) {
        for (qsizetype i = 0; i < body.size(); ++i) {
            if (body.at(i) != '_')
                continue;
            // An underscore must stand between two digits, so 1_000 passes while _1, 1__0 and 1_.5
            // fail. The check has to run before the underscores are removed.
            if (i == 0 || i + 1 >= body.size() || !isAsciiDigit(body.at(i - 1)) || !isAsciiDigit(body.at(i + 1)))
                return false;
        }
        body.replace('_', QByteArray());
    }

    const bool negative = body.startsWith('-');
    QByteArray rest = body;
    // One sign at most is taken off, so "+-1" fails below for lack of digits. body keeps its sign
    // for the conversion.
    if (rest.startsWith('-') || rest.startsWith('+'))
        rest.remove(0, 1);
    const QByteArray lower = rest.toLower();
    if (lower == "inf" || lower == "infinity") {
        if (value)
            *value = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (lower == "nan") {
        if (value)
            *value = std::nan("");
        return true;
    }

    qsizetype i = 0;
    const qsizetype n = rest.size();
    // Counts digits on both sides of the point, so "5." and ".5" are numbers but "." is not.
    qsizetype digits = 0;
    while (i < n && isAsciiDigit(rest.at(i))) {
        ++i;
        ++digits;
    }
    if (i < n && rest.at(i) == '.') {
        ++i;
        while (i < n && isAsciiDigit(rest.at(i))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (rest.at(i) == 'e' || rest.at(i) == 'E')) {
        ++i;
        if (i < n && (rest.at(i) == '+' || rest.at(i) == '-'))
            ++i;
        const qsizetype exponentFrom = i;
        while (i < n && isAsciiDigit(rest.at(i)))
            ++i;
        // An exponent needs at least one digit: "1e5" and "1e+5" pass, "1e" and "1e+" do not.
        if (i == exponentFrom)
            return false;
    }
    // Anything left over fails here, such as "1.2.3" or "0x10"; strtod by itself would read the
    // latter as hexadecimal.
    if (i != n)
        return false;
    if (value)
        *value = decimalToDouble(body);
    return true;
}

QString formatShortestNumber(double value)
{
    // Callers pass finite values; anything else gets the chart JSON literals rather than
    // digits that would read back as something else.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss, so -0.0
    // is written as "-0.0".
    const QString sign = std::signbit(value) ? QStringLiteral("-") : QString();
    if (value == 0)
        return sign + QLatin1String("0.0");

    // Shortest round-trip digits in scientific form: "d[.ddd]e[+-]x".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific);
    const std::string_view scientific(buffer, size_t(result.ptr - buffer));
    // Splits the text into bare digits and an exponent: 1.25e+02 gives the digits 125 and the
    // exponent 2.
    const size_t e = scientific.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i) {
        if (scientific[i] != '.')
            digits.push_back(scientific[i]);
    }
    int exponent = 0;
    // from_chars accepts a minus but not a plus, so a plus is stepped over.
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0),
                    scientific.data() + scientific.size(), exponent);
    const int n = int(digits.size());

    QString out = sign;
    // Very small and very large values stay in scientific form, with at least two exponent digits
    // as in 1e-05.
    if (exponent < -4 || exponent > 15) {
        out.append(QLatin1Char(digits[0]));
        if (n > 1) {
            out.append(QLatin1Char('.'));
            out.append(QLatin1String(digits.data() + 1, n - 1));
        }
        out.append(QLatin1Char('e'));
        out.append(exponent < 0 ? QLatin1Char('-') : QLatin1Char('+'));
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out.append(QLatin1Char('0'));
        out.append(QString::number(magnitude));
    } else if (exponent < 0) {
        // 0.00012 has the digits 12 and exponent -4, so three zeros follow the point.
        out.append(QLatin1String("0."));
        out.append(QString(-exponent - 1, QLatin1Char('0')));
        out.append(QLatin1String(digits.data(), n));
    } else if (exponent + 1 < n) {
        // The point falls inside the digits: 1235 with exponent 2 becomes 123.5.
        out.append(QLatin1String(digits.data(), exponent + 1));
        out.append(QLatin1Char('.'));
        out.append(QLatin1String(digits.data() + exponent + 1, n - exponent - 1));
    } else {
        // A whole number: 15 with exponent 3 gets two zeros and becomes 1500.0. The ".0" keeps it
        // recognisable as a real number, since parseChartJson reads digits without a fraction as
        // an integer.
        out.append(QLatin1String(digits.data(), n));
        out.append(QString(exponent + 1 - n, QLatin1Char('0')));
        out.append(QLatin1String(".0"));
    }
    return out;
}

// Escapes the quote, the backslash and the control characters below 32. Everything else, non-ASCII
// text included, is copied unit by unit, so surrogate pairs stay intact.
QString quoteJsonString(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('"'));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case 8: out.append(QLatin1String("\\b")); break;
        case 9: out.append(QLatin1String("\\t")); break;
        case 10: out.append(QLatin1String("\\n")); break;
        case 12: out.append(QLatin1String("\\f")); break;
        case 13: out.append(QLatin1String("\\r")); break;
        case u'"': out.append(QLatin1String("\\\"")); break;
        case u'\\': out.append(QLatin1String("\\\\")); break;
        default:
            if (u < 32) {
                out.append(QLatin1String("\\u00"));
                out.append(QLatin1Char(hex[u >> 4]));
                out.append(QLatin1Char(hex[u & 15]));
            } else {
                out.append(c);
            }
        }
    }
    out.append(QLatin1Char('"'));
    return out;
}

// The class has no destructor that writes the rest, so the caller must finish with flush() and
// look at its result.
void ChunkedWriter::append(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    if (m_buffer.size() > kChunkBytes)
        flush();
}

bool ChunkedWriter::flush()
{
    // m_ok never returns to true, so nothing is written behind a gap. A null device fails with the
    // first bytes to be written, while an empty buffer leaves the state as it is.
    if (m_ok && !m_buffer.isEmpty())
        m_ok = m_device && m_device->write(m_buffer) == m_buffer.size();
    // Cleared after a failure too, so that later appends do not pile up in memory.
    m_buffer.clear();
    return m_ok;
}

} // namespace vtl
