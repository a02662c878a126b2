// The DBC reader: messages, signals, attribute definitions, defaults and values, value
// descriptions and signal value types. Everything else is read past without effect.
#include "core/can/candatabase.h"
#include "core/can/dbcreaderlexer.h"

#include "core/common/decimaltext.h"
#include "core/common/errortext.h"
#include "core/common/regularfile.h"
#include "core/i18n/translator.h"
#include "core/parsing/textcodec.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vtl {

namespace dbc {
namespace {

constexpr quint32 kIndependentSignalsId = 0xC0000000u; // signals that belong to no message
constexpr int kMaxStandardLength = 64;

struct DbcToken
{
    QString text;
    bool quoted = false;
};

struct DbcAttributeValue
{
    QString text;
    bool quoted = false;
};

struct DbcAttributeDef
{
    QStringList enumNames;
    std::optional<DbcAttributeValue> defaultValue;
};

// The message id as written (bit 31 = extended, bits 29 and 30 kept) and the signal name.
struct DbcSignalKey
{
    quint32 messageId = 0;
    QString signal;
    bool operator==(const DbcSignalKey &o) const
    {
        return messageId == o.messageId && signal == o.signal;
    }
};

size_t qHash(const DbcSignalKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.messageId, key.signal);
}

using AttributeValues = QHash<QString, DbcAttributeValue>;
using CodeTable = QHash<qint64, QString>;

const CodeTable &frameFormatCodes()
{
    static const CodeTable codes{{0, QStringLiteral("StandardCAN")},
                                 {1, QStringLiteral("ExtendedCAN")},
                                 {3, QStringLiteral("J1939PG")},
                                 {14, QStringLiteral("StandardCAN_FD")},
                                 {15, QStringLiteral("ExtendedCAN_FD")}};
    return codes;
}

const CodeTable &signalTypeCodes()
{
    static const CodeTable codes{{8, QStringLiteral("ASCII")}};
    return codes;
}

bool isIdentifier(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        if (!letter && (i == 0 || c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

bool lineBreakIn(QStringView s, qsizetype i)
{
    return s.at(i) == u'\n' || (s.at(i) == u'\r' && i + 1 < s.size() && s.at(i + 1) == u'\n');
}

// A quoted text from after its opening quote to `end`: a backslash makes the next character
// literal, but a line break stays a line break, and a CR before a LF is dropped so that a
// CRLF file reads as its LF copy.
QString unescapeQuoted(QStringView s, qsizetype from, qsizetype end)
{
    QString text;
    for (qsizetype i = from; i < end; ++i) {
        if (s.at(i) == u'\\' && (i + 1 >= end || !lineBreakIn(s, i + 1))) {
            if (++i >= end)
                break;
        } else if (s.at(i) == u'\r' && i + 1 < end && s.at(i + 1) == u'\n') {
            continue;
        }
        text.append(s.at(i));
    }
    return text;
}

// *open: the last quoted token never closed.
QList<DbcToken> tokenize(QStringView s, bool *open = nullptr)
{
    QList<DbcToken> tokens;
    const qsizetype n = s.size();
    qsizetype i = 0;
    if (open)
        *open = false;
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'"') {
            const qsizetype from = ++i;
            while (i < n && s.at(i) != u'"') {
                if (s.at(i) == u'\\' && i + 1 < n && !lineBreakIn(s, i + 1))
                    ++i;
                ++i;
            }
            const qsizetype end = qMin(i, n);
            tokens.append(DbcToken{unescapeQuoted(s, from, end), true});
            if (i >= n && open)
                *open = true;
            ++i; // the closing quote, when there is one
        } else if (c == u',' || c == u':') {
            tokens.append(DbcToken{QString(c), false});
            ++i;
        } else {
            const qsizetype start = i;
            while (i < n) {
                const QChar d = s.at(i);
                if (d.isSpace() || d == u'"' || d == u',' || d == u':')
                    break;
                ++i;
            }
            tokens.append(DbcToken{s.mid(start, i - start).toString(), false});
        }
    }
    return tokens;
}

// A quote glued to a word: a closing one right before it, an opening one right after it.
// Quoted texts stand apart from the values, names and separators around them.
bool hasGluedQuote(QStringView s)
{
    const qsizetype n = s.size();
    const auto apart = [](QChar c) { return c.isSpace() || c == u'"' || c == u',' || c == u';'; };
    bool quoted = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (quoted && c == u'\\' && i + 1 < n && !lineBreakIn(s, i + 1)) {
            ++i;
        } else if (c == u'"') {
            if (quoted ? i + 1 < n && !apart(s.at(i + 1)) : i > 0 && !apart(s.at(i - 1)))
                return true;
            quoted = !quoted;
        }
    }
    return false;
}

// A value text read by its form: a backslash escapes only a quote or a backslash and is kept
// before anything else (a Windows path), a CR before a LF is dropped.
QString formText(QStringView s, qsizetype from, qsizetype end)
{
    QString text;
    for (qsizetype i = from; i < end; ++i) {
        const QChar c = s.at(i);
        if (c == u'\\' && i + 1 < end && (s.at(i + 1) == u'"' || s.at(i + 1) == u'\\')) {
            text.append(s.at(++i));
            continue;
        }
        if (c == u'\r' && i + 1 < end && s.at(i + 1) == u'\n')
            continue;
        text.append(c);
    }
    return text;
}

// The values in `s` that stand as a value description's would, a number between blanks and
// then a quote: entries another reading of the quotes would give.
QList<qint64> valuesStandingIn(QStringView s)
{
    QList<qint64> values;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && s.at(i).isSpace())
            ++i;
        const qsizetype from = i;
        while (i < n && !s.at(i).isSpace() && s.at(i) != u'"')
            ++i;
        const std::optional<qint64> value = readDescribedValue(s.mid(from, i - from));
        const bool apart = from == 0 || s.at(from - 1).isSpace();
        qsizetype q = i;
        while (q < n && s.at(q).isSpace())
            ++q;
        if (value && apart && q > i && q < n && s.at(q) == u'"')
            values.append(*value);
        if (i == from)
            ++i;
    }
    return values;
}

// A line after the first that begins with a keyword that starts a statement.
bool holdsKeywordLine(QStringView s)
{
    for (qsizetype i = s.indexOf(u'\n'); i >= 0; i = s.indexOf(u'\n', i + 1)) {
        qsizetype k = i + 1;
        while (k < s.size() && isLineBlank(s.at(k)))
            ++k;
        qsizetype e = k;
        while (e < s.size() && isKeywordChar(s.at(e)))
            ++e;
        if (lineStartKeywords().contains(s.mid(k, e - k)))
            return true;
    }
    return false;
}

struct DbcFormReading
{
    QMap<qint64, QString> table;
    // Values whose entries may be missing or wrong: a text holding what stands like another
    // entry, and the values standing in it or in the text left unread.
    QList<qint64> doubtful;
    QSet<qint64> doubted;
};

// A value description whose quotes do not pair, read by its form: after the message id and
// the signal name, a value and a quoted text, again and again. Each text ends at the first
// quote after which the statement ends or the next value and its quote follow, so that an
// inch mark right before a text's closing quote stays in the text; a quote after the last
// backslash of a path closes its text the same way.
DbcFormReading valueTextsByForm(QStringView s)
{
    DbcFormReading out;
    const auto doubt = [&](qint64 value) {
        if (!out.doubted.contains(value)) {
            out.doubted.insert(value);
            out.doubtful.append(value);
        }
    };
    const qsizetype n = s.size();
    qsizetype i = 0;
    const auto word = [&] {
        while (i < n && s.at(i).isSpace())
            ++i;
        const qsizetype from = i;
        while (i < n && !s.at(i).isSpace() && s.at(i) != u'"')
            ++i;
        return s.mid(from, i - from);
    };
    word(); // the message id
    word(); // the signal name
    while (true) {
        const qsizetype at = i;
        const std::optional<qint64> value = readDescribedValue(word());
        while (i < n && s.at(i).isSpace())
            ++i;
        if (!value || i >= n || s.at(i) != u'"') {
            if (value)
                doubt(*value);
            for (const qint64 left : valuesStandingIn(s.mid(at)))
                doubt(left);
            break;
        }
        const qsizetype from = ++i;
        qsizetype close = -1;
        for (qsizetype q = from; q < n; ++q) {
            if (s.at(q) == u'\\' && q + 1 < n && s.at(q + 1) == u'"') {
                if (valueTextEndsBefore(s, q + 2)) {
                    close = q + 1;
                    break;
                }
                ++q;
            } else if (s.at(q) == u'"' && valueTextEndsBefore(s, q + 1)) {
                close = q;
                break;
            }
        }
        if (close < 0) {
            // A quote never closed: the text is the rest of the statement, if nothing that
            // stands like another entry is in it.
            doubt(*value);
            const QList<qint64> left = valuesStandingIn(s.mid(from));
            for (const qint64 other : left)
                doubt(other);
            if (left.isEmpty() && !s.mid(from).trimmed().isEmpty())
                out.table.insert(*value, formText(s, from, n).trimmed());
            break;
        }
        // A text holding what stands like another entry may be two run together, and one
        // holding a line that begins with a keyword may hold a statement.
        const QStringView raw = s.mid(from, close - from);
        const QList<qint64> inside = valuesStandingIn(raw);
        if (!inside.isEmpty() || holdsKeywordLine(raw))
            doubt(*value);
        for (const qint64 other : inside)
            doubt(other);
        out.table.insert(*value, formText(s, from, close));
        i = close + 1;
    }
    return out;
}

QString enumResolution(const std::optional<DbcAttributeValue> &value, const QStringList &names,
                       const CodeTable &codes)
{
    if (!value)
        return QString();
    const std::optional<qint64> n = value->quoted ? std::nullopt : parseDecimalInt64(value->text);
    if (!n)
        return value->text;
    const QString candidate = (*n >= 0 && *n < names.size()) ? names.at(int(*n)) : QString();
    if (!candidate.isEmpty() && candidate.compare(QLatin1String("reserved"), Qt::CaseInsensitive) != 0)
        return candidate;
    const auto it = codes.constFind(*n);
    return it != codes.constEnd() ? *it : candidate;
}

std::optional<double> readDecimalNumber(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

DbcForm formOf(QStringView keyword)
{
    return keyword == u"VAL_" || keyword == u"VAL_TABLE_" ? DbcForm::Values : DbcForm::Text;
}

// Lines read while the reader cannot tell them from text: after text that follows a
// statement's ';' on its line (a stray ';' inside a text whose quote the lexical rules
// closed too early), up to the line where a quote would close that text; or after a
// statement cut for its missing ';', up to where the lexical rules would have ended it.
struct DbcWatch
{
    enum Kind { Junk, Cut };
    Kind kind = Junk;
    int line = 0; // the statement's
    QString keyword;
    int nextLine = 0; // Cut: the line it was cut before
    int until = 0;    // the last line watched
    QStringList named;
    qsizetype count = 0;
    bool afterMessage = false; // a message named, whose signals it stands for
    qsizetype slot = 0; // its warning's place, in the order of detection
};

class DbcReader
{
public:
    std::optional<CanDatabase> read(const QString &text, QString *error);

private:
    void readMessage(QStringView rest, int line, QString *fatal);
    void readSignal(QStringView rest, int line);
    void readStatement(QStringView keyword, QStringView text, int line);
    void readValueDescriptions(QStringView text, int line);
    void warn(int line, const QString &what);
    void warnOfEnd(int line, QStringView keyword, const DbcStatementEnd &end);
    void watch(int line, QStringView keyword, const DbcStatementEnd &end, DbcLexer *lex);
    void noteWatched(int line, QStringView keyword, QStringView rest);
    void endWatch();
    static QString linesNamed(const QList<DbcQuotedLine> &lines, qsizetype count);
    static QString listNamed(const QStringList &named, qsizetype count);

    std::optional<DbcAttributeValue> valueOf(const AttributeValues *own, const QString &name) const;
    std::optional<DbcAttributeValue> networkValueOf(const QString &name) const;
    QStringList enumNamesOf(const QString &name) const;
    void complete(int index);

    CanDatabase m_db;
    QList<quint32> m_writtenIds; // parallel to m_db.messages
    int m_current = -1;
    QHash<QString, DbcAttributeDef> m_defs;
    AttributeValues m_network;
    QHash<quint32, AttributeValues> m_messageValues;
    QHash<DbcSignalKey, AttributeValues> m_signalValues;
    QHash<DbcSignalKey, QMap<qint64, QString>> m_valueTables;
    QHash<DbcSignalKey, int> m_valueTypes;
    QHash<quint32, int> m_positions;
    QSet<int> m_multiplexWarned;
    std::optional<DbcWatch> m_watch;
};

void DbcReader::warn(int line, const QString &what)
{
    m_db.warnings.append(translateText("DBC 第 %1 行: %2，已跳过").arg(QString::number(line), what));
}

// A statement cut short names where it ends; one whose quotes held keyword lines names them,
// the messages and signals by name, and says whether they were read as statements (a stray
// quote) or kept as the text of quotes closed as written. A cut whose lines the reader
// watches is named when the watch ends.
void DbcReader::warnOfEnd(int line, QStringView keyword, const DbcStatementEnd &end)
{
    const QString lineText = QString::number(line);
    const QString nextLine = QString::number(end.nextLine);
    if (end.kind == DbcStatementEnd::NoSemicolon) {
        m_db.warnings.append(translateText("DBC 第 %1 行: %2 语句缺少结尾的分号，在第 %3 行前结束")
                                 .arg(lineText, keyword.toString(), nextLine));
    }
    if (end.kind == DbcStatementEnd::OpenAtEnd) {
        // Only where the statement's values count: a comment open to the end loses nothing.
        if (keyword == u"BA_DEF_" || keyword == u"BA_DEF_DEF_" || keyword == u"BA_" || keyword == u"SIG_VALTYPE_") {
            m_db.warnings.append(translateText("DBC 第 %1 行: %2 语句的引号到文件末尾仍未闭合")
                                     .arg(lineText, keyword.toString()));
        }
        return;
    }
    if (end.kind == DbcStatementEnd::UnpairedQuote) {
        m_db.warnings.append(
            translateText("DBC 第 %1 行: %2 语句的引号未配对，在第 %3 行前结束，引号内的这些行读作语句: %4")
                .arg(lineText, keyword.toString(), nextLine, linesNamed(end.quotedLines, end.quotedCount)));
    } else if (!end.effectiveLines.isEmpty()) {
        // Closed as written, so kept as text; still the reader's choice where the lines
        // would have been statements, so said.
        m_db.warnings.append(
            translateText("DBC 第 %1 行: %2 语句的引号内有以关键字开头的行，按闭合的引号读作文本，未读作语句: %3")
                .arg(lineText, keyword.toString(), linesNamed(end.effectiveLines, end.effectiveCount)));
    }
}

// Starts watching the lines after a statement cut for its missing ';', or after text that
// follows its ';'. One watch at a time: lines a later one would watch before the current one
// ends are the current one's, and each looks ahead from where the last one ended.
void DbcReader::watch(int line, QStringView keyword, const DbcStatementEnd &end, DbcLexer *lex)
{
    if (end.kind != DbcStatementEnd::NoSemicolon && !end.junkAfter)
        return;
    if (m_watch) {
        if ((end.kind == DbcStatementEnd::NoSemicolon ? end.nextLine : lex->line()) < m_watch->until)
            return;
        endWatch();
    }
    DbcWatch watch;
    watch.line = line;
    watch.keyword = keyword.toString();
    if (end.kind == DbcStatementEnd::NoSemicolon) {
        watch.kind = DbcWatch::Cut;
        watch.nextLine = end.nextLine;
        watch.until = lex->lineOfLexicalEnd();
    } else if (end.junkAfter) {
        watch.kind = DbcWatch::Junk;
        const int closing = lex->lineOfClosingQuote();
        watch.until = closing ? closing : lex->line();
    } else {
        return;
    }
    // Said where it was found: warnOfEnd writes a cut's plain text there, the text after a
    // ';' gets its own; the watch's end adds what it saw.
    watch.slot = m_db.warnings.size();
    if (watch.kind == DbcWatch::Junk) {
        m_db.warnings.append(translateText("DBC 第 %1 行: %2 语句的分号之后还有文字，不是语句，已跳过")
                                 .arg(QString::number(line), watch.keyword));
    }
    m_watch = watch;
}

// A statement or line read while watched: messages, signals, statements that set something,
// and text that is no statement, by name and line.
void DbcReader::noteWatched(int line, QStringView keyword, QStringView rest)
{
    if (!m_watch || line > m_watch->until)
        return;
    DbcWatch &w = *m_watch;
    const QString at = QString::number(line);
    QString name;
    if (keyword == u"BO_") {
        const std::optional<DbcMessageLine> message = readMessageLine(rest);
        name = message ? translateText("报文 %1（第 %2 行）").arg(message->name, at)
                       : translateText("%1 语句（第 %2 行）").arg(keyword.toString(), at);
        w.afterMessage = message.has_value();
    } else if (keyword == u"SG_") {
        if (w.afterMessage)
            return;

        name = translateText("信号 %1（第 %2 行）").arg(signalNameOf(rest).toString(), at);
    } else if (keyword == u"NS_") {
        return;
    } else if (w.kind == DbcWatch::Cut) {
        // A cut lets in the messages and signals after it; the rest it reads as it would.
        w.afterMessage = false;
        return;
    } else if (lineStartKeywords().contains(keyword)) {
        w.afterMessage = false;
        if (keyword != u"BA_DEF_" && keyword != u"BA_DEF_DEF_" && keyword != u"BA_" && keyword != u"VAL_"
            && keyword != u"SIG_VALTYPE_") {
            return;
        }
        name = translateText("%1 语句（第 %2 行）").arg(keyword.toString(), at);
    } else {
        // Its own line's text after the ';' is what the warning is about.
        w.afterMessage = false;
        if (w.kind == DbcWatch::Junk && line == w.line)
            return;
        name = translateText("文字（第 %1 行）").arg(at);
    }
    if (w.named.size() < kQuotedLinesNamed)
        w.named.append(name);
    ++w.count;
}

void DbcReader::endWatch()
{
    if (!m_watch)
        return;
    const DbcWatch w = *m_watch;
    m_watch.reset();
    if (w.named.isEmpty())
        return;
    const QString lineText = QString::number(w.line);
    const QString until = QString::number(w.until);
    const QString named = listNamed(w.named, w.count);
    if (w.kind == DbcWatch::Cut) {
        m_db.warnings[w.slot] =
            translateText("DBC 第 %1 行: %2 语句缺少结尾的分号，在第 %3 行前结束；它本会延续到第 %4 行，其间这些行读作语句: %5")
                .arg(lineText, w.keyword, QString::number(w.nextLine), until, named);
    } else {
        m_db.warnings[w.slot] =
            translateText("DBC 第 %1 行: %2 语句的分号之后还有文字，不是语句，已跳过；引号到第 %3 行才闭合，其间这些行读作语句或跳过: %4")
                .arg(lineText, w.keyword, until, named);
    }
}

// The keyword lines a statement's quotes held: messages and signals by name.
QString DbcReader::linesNamed(const QList<DbcQuotedLine> &lines, qsizetype count)
{
    QStringList named;
    for (const DbcQuotedLine &quoted : lines) {
        const QString at = QString::number(quoted.line);
        std::optional<DbcMessageLine> message;
        if (quoted.keyword == u"BO_")
            message = readMessageLine(quoted.rest);
        const QStringView signal = quoted.keyword == u"SG_" ? signalNameOf(quoted.rest) : QStringView();
        if (message)
            named.append(translateText("报文 %1（第 %2 行）").arg(message->name, at));
        else if (!signal.isEmpty())
            named.append(translateText("信号 %1（第 %2 行）").arg(signal.toString(), at));
        else
            named.append(translateText("%1 语句（第 %2 行）").arg(quoted.keyword.toString(), at));
    }
    return listNamed(named, count);
}

// The first few names, and how many there were when there were more.
QString DbcReader::listNamed(const QStringList &named, qsizetype count)
{
    QString list = named.join(translateText("、"));
    if (count > named.size())
        list = translateText("%1 …（共 %2 条）").arg(list, QString::number(count));
    return list;
}

void DbcReader::readMessage(QStringView rest, int line, QString *fatal)
{
    m_current = -1;
    const std::optional<DbcMessageLine> read = readMessageLine(rest);
    if (!read) {
        warn(line, translateText("报文格式错误"));
        return;
    }
    const quint32 written = read->written;
    if (written == kIndependentSignalsId)
        return;
    const QString &name = read->name;
    const quint32 id = written & 0x1FFFFFFFu;
    const bool extended = (written & 0x80000000u) != 0;
    if (!extended) {
        if (read->length > kMaxStandardLength) {
            *fatal = translateText("DBC 报文 %1 超过 64 字节，必须使用 29 位扩展帧 ID").arg(name);
            return;
        }
        if (id > 0x7FFu) {
            warn(line, translateText("报文 %1 的 ID 无效或重复").arg(name));
            return;
        }
    }
    if (m_positions.contains(written)) {
        warn(line, translateText("报文 %1 的 ID 无效或重复").arg(name));
        return;
    }
    CanMessageDef message;
    message.name = name;
    message.id = id;
    message.extended = extended;
    message.length = int(read->length);
    m_current = int(m_db.messages.size());
    m_positions.insert(written, m_current);
    m_writtenIds.append(written);
    m_db.messages.append(message);
}

void DbcReader::readSignal(QStringView rest, int line)
{
    if (m_current < 0)
        return;
    CanSignalDef signal;
    QString mark;
    QString error;
    if (!parseCanSignalBody(rest.toString(), &signal, &mark, nullptr, &error, true)) {
        warn(line, error);
        return;
    }
    CanMessageDef &message = m_db.messages[m_current];
    if (mark.startsWith(u'm')) {
        if (!m_multiplexWarned.contains(m_current)) {
            m_multiplexWarned.insert(m_current);
            warn(line, translateText("报文 %1 的多路复用信号不支持").arg(message.name));
        }
        return;
    }
    for (const CanSignalDef &existing : std::as_const(message.signals)) {
        if (existing.name == signal.name) {
            warn(line, translateText("报文 %1 的信号 %2 重复").arg(message.name, signal.name));
            return;
        }
    }
    message.signals.append(signal);
}

void DbcReader::readStatement(QStringView keyword, QStringView text, int line)
{
    if (keyword == u"VAL_") {
        readValueDescriptions(text, line);
        return;
    }
    const QList<DbcToken> t = tokenize(text);
    const qsizetype n = t.size();
    if (keyword == u"BA_DEF_") {
        const bool bare = n == 0 || t.at(0).quoted;
        const qsizetype nameAt = bare ? 0 : 1;
        if (nameAt >= n || !t.at(nameAt).quoted)
            return;
        DbcAttributeDef &def = m_defs[t.at(nameAt).text];
        if (nameAt + 1 < n && t.at(nameAt + 1).text == u"ENUM") {
            for (qsizetype i = nameAt + 2; i < n; ++i) {
                if (t.at(i).quoted)
                    def.enumNames.append(t.at(i).text);
            }
        }
    } else if (keyword == u"BA_DEF_DEF_") {
        if (n > 1 && t.at(0).quoted)
            m_defs[t.at(0).text].defaultValue = DbcAttributeValue{t.at(1).text, t.at(1).quoted};
    } else if (keyword == u"BA_") {
        if (n == 0 || !t.at(0).quoted)
            return;
        const QString &name = t.at(0).text;
        if (n == 2) {
            m_network.insert(name, DbcAttributeValue{t.at(1).text, t.at(1).quoted});
        } else if (n >= 4 && t.at(1).text == u"BO_" && readUInt32(t.at(2).text)) {
            m_messageValues[*readUInt32(t.at(2).text)].insert(
                name, DbcAttributeValue{t.at(3).text, t.at(3).quoted});
        } else if (n >= 5 && t.at(1).text == u"SG_" && readUInt32(t.at(2).text)) {
            m_signalValues[DbcSignalKey{*readUInt32(t.at(2).text), t.at(3).text}].insert(
                name, DbcAttributeValue{t.at(4).text, t.at(4).quoted});
        }
    } else if (keyword == u"SIG_VALTYPE_") {
        const std::optional<quint32> id = n > 3 ? readUInt32(t.at(0).text) : std::nullopt;
        if (!id)
            return;
        const std::optional<qint64> code = parseDecimalInt64(t.at(n - 1).text);
        const int value = code && *code >= std::numeric_limits<int>::min()
                                  && *code <= std::numeric_limits<int>::max()
                              ? int(*code)
                              : 0;
        m_valueTypes.insert(DbcSignalKey{*id, t.at(1).text}, value);
    }
}

// Pairs of a value and its quoted text. Where the quotes do not pair as written (a text
// where a value should stand, a quote left open, or a quote glued to a word where reading by
// the form gives other entries), the statement is read by its form, and a warning says how
// many entries that gave and names the values whose entries may be missing or wrong.
void DbcReader::readValueDescriptions(QStringView text, int line)
{
    bool open = false;
    const QList<DbcToken> t = tokenize(text, &open);
    const qsizetype n = t.size();
    const std::optional<quint32> id = n > 1 ? readUInt32(t.at(0).text) : std::nullopt;
    if (!id)
        return;
    bool alternates = !open;
    for (qsizetype i = 2; i < n; i += 2)
        alternates = alternates && !t.at(i).quoted;
    QMap<qint64, QString> paired;
    for (qsizetype i = 2; i + 1 < n; i += 2) {
        const std::optional<qint64> value = readDescribedValue(t.at(i).text);
        if (value && t.at(i + 1).quoted)
            paired.insert(*value, t.at(i + 1).text);
    }
    std::optional<DbcFormReading> byForm;
    if (!alternates || hasGluedQuote(text)) {
        byForm = valueTextsByForm(text);
        if (alternates && byForm->table == paired)
            byForm.reset(); // glued, but the same entries either way
    }
    QMap<qint64, QString> &table = m_valueTables[DbcSignalKey{*id, t.at(1).text}];
    const QMap<qint64, QString> &read = byForm ? byForm->table : paired;
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        table.insert(it.key(), it.value());
    if (!byForm)
        return;
    const QString lineText = QString::number(line);
    const QString count = QString::number(read.size());
    if (byForm->doubtful.isEmpty()) {
        m_db.warnings.append(translateText("DBC 第 %1 行: VAL_ 语句的引号未配对，信号 %2 的值描述按 %3 条读取")
                                 .arg(lineText, t.at(1).text, count));
        return;
    }
    QStringList values;
    for (const qint64 value : byForm->doubtful.mid(0, kQuotedLinesNamed))
        values.append(QString::number(value));
    m_db.warnings.append(
        translateText("DBC 第 %1 行: VAL_ 语句的引号未配对，信号 %2 的值描述按 %3 条读取，这些值的描述可能缺失或有误: %4")
            .arg(lineText, t.at(1).text, count, listNamed(values, byForm->doubtful.size())));
}

std::optional<DbcAttributeValue> DbcReader::valueOf(const AttributeValues *own,
                                                    const QString &name) const
{
    if (own) {
        const auto it = own->constFind(name);
        if (it != own->constEnd())
            return *it;
    }
    const auto def = m_defs.constFind(name);
    return def != m_defs.constEnd() ? def->defaultValue : std::nullopt;
}

std::optional<DbcAttributeValue> DbcReader::networkValueOf(const QString &name) const
{
    return valueOf(&m_network, name);
}

QStringList DbcReader::enumNamesOf(const QString &name) const
{
    const auto def = m_defs.constFind(name);
    return def != m_defs.constEnd() ? def->enumNames : QStringList();
}

void DbcReader::complete(int index)
{
    static const QString cycleName = QStringLiteral("GenMsgCycleTime");
    static const QString frameFormatName = QStringLiteral("VFrameFormat");
    static const QString protocolName = QStringLiteral("ProtocolType");
    static const QString sigTypeName = QStringLiteral("SigType");
    static const QString startValueName = QStringLiteral("GenSigStartValue");

    CanMessageDef &message = m_db.messages[index];
    const quint32 written = m_writtenIds.at(index);
    const auto ownIt = m_messageValues.constFind(written);
    const AttributeValues *own = ownIt != m_messageValues.constEnd() ? &*ownIt : nullptr;

    if (const std::optional<DbcAttributeValue> cycle = valueOf(own, cycleName)) {
        const std::optional<double> v = readDecimalNumber(cycle->text);
        const double truncated = v ? std::trunc(*v) : 0.0;
        message.cycleMs = truncated >= 1 && truncated <= std::numeric_limits<int>::max()
                              ? int(truncated)
                              : 0;
    }

    const QString format = enumResolution(valueOf(own, frameFormatName),
                                          enumNamesOf(frameFormatName), frameFormatCodes());
    const bool classicDeclared = own && own->contains(frameFormatName)
                                 && (format == u"StandardCAN" || format == u"ExtendedCAN");
    QString protocol;
    if (own && own->contains(protocolName))
        protocol = own->value(protocolName).text;
    else if (const std::optional<DbcAttributeValue> v = networkValueOf(protocolName))
        protocol = v->text;

    if (format.endsWith(QLatin1String("_FD"), Qt::CaseInsensitive)) {
        message.fd = true;
        message.j1939 = false;
    } else if (format.contains(QLatin1String("J1939"), Qt::CaseInsensitive)
               || protocol.compare(QLatin1String("J1939"), Qt::CaseInsensitive) == 0
               || message.length > kMaxStandardLength) {
        message.j1939 = true;
        message.fd = false;
    } else {
        message.j1939 = false;
        message.fd = !classicDeclared && message.length > 8;
    }

    const QStringList sigTypeNames = enumNamesOf(sigTypeName);
    QList<CanSignalDef> kept;
    kept.reserve(message.signals.size());
    for (CanSignalDef signal : std::as_const(message.signals)) {
        const DbcSignalKey key{written, signal.name};
        const auto valuesIt = m_signalValues.constFind(key);
        const AttributeValues *values = valuesIt != m_signalValues.constEnd() ? &*valuesIt : nullptr;
        const QString type = enumResolution(valueOf(values, sigTypeName), sigTypeNames,
                                            signalTypeCodes());
        if (type.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0)
            signal.valueType = CanValueType::Ascii;
        if (signal.valueType == CanValueType::Ascii) {
            signal.isSigned = false;
            QString error;
            if (!signal.validate(&error)) {
                m_db.warnings.append(error);
                continue;
            }
            kept.append(signal);
            continue;
        }
        const auto table = m_valueTables.constFind(key);
        if (table != m_valueTables.constEnd())
            signal.valueTable = CanValueTable(new QMap<qint64, QString>(*table));
        if (const std::optional<DbcAttributeValue> start = valueOf(values, startValueName)) {
            if (const std::optional<double> v = readDecimalNumber(start->text))
                signal.startValue = *v;
        }
        const int code = m_valueTypes.value(key, 0);
        if (code == 1 || code == 2) {
            CanSignalDef typed = signal;
            typed.valueType = code == 1 ? CanValueType::Float : CanValueType::Double;
            QString error;
            if (typed.validate(&error))
                signal = typed;
            else
                m_db.warnings.append(error);
        }
        kept.append(signal);
    }
    message.signals = kept;
}

std::optional<CanDatabase> DbcReader::read(const QString &text, QString *error)
{
    DbcLexer lex(text);
    while (true) {
        lex.skipSpace();
        if (m_watch && (lex.atEnd() || lex.line() > m_watch->until))
            endWatch();
        if (lex.atEnd())
            break;
        const int line = lex.line();
        const QStringView keyword = lex.keyword();
        if (keyword == u"BO_") {
            const QStringView rest = lex.restOfLine();
            noteWatched(line, keyword, rest);
            QString fatal;
            readMessage(rest, line, &fatal);
            if (!fatal.isEmpty()) {
                setError(error, fatal);
                return std::nullopt;
            }
        } else if (keyword == u"SG_") {
            const QStringView rest = lex.restOfLine();
            noteWatched(line, keyword, rest);
            readSignal(rest, line);
        } else if (keyword == u"NS_") {
            lex.restOfLine();
            // The symbol list after NS_ names keywords on lines of their own.
            while (!lex.atEnd()) {
                const QStringView next = lex.peekLine().trimmed();
                if (!next.isEmpty()
                    && (!isIdentifier(next) || next == u"BS_" || next == u"BU_" || next == u"BO_")) {
                    break;
                }
                lex.restOfLine();
            }
        } else if (statementKeywords().contains(keyword.toString())) {
            DbcStatementEnd end;
            const QStringView statement = lex.statement(&end, formOf(keyword), keyword == u"VAL_" ? 2 : 1);
            noteWatched(line, keyword, statement);
            watch(line, keyword, end, &lex);
            warnOfEnd(line, keyword, end);
            if (keyword == u"BA_DEF_" || keyword == u"BA_DEF_DEF_" || keyword == u"BA_"
                || keyword == u"VAL_" || keyword == u"SIG_VALTYPE_") {
                readStatement(keyword, statement, line);
            }
        } else {
            noteWatched(line, keyword, lex.restOfLine());
        }
    }
    endWatch();
    if (m_db.messages.isEmpty()) {
        setError(error, translateText("DBC 文件中没有报文"));
        return std::nullopt;
    }
    for (int i = 0; i < m_db.messages.size(); ++i)
        complete(i);
    m_db.rebuildIndex();
    return std::move(m_db);
}

} // namespace
} // namespace dbc

std::optional<CanDatabase> parseDbc(const QByteArray &bytes, QString *error)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    bool valid = true;
    QString text = decodeUtf8(body, &valid);
    if (!valid)
        text = decodeGbk(body);
    return dbc::DbcReader().read(text, error);
}

std::optional<CanDatabase> readDbcFile(const QString &path, QString *error)
{
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxAssetFileBytes);
    if (!bytes) {
        setError(error, translateText("无法读取 DBC 文件: %1").arg(path));
        return std::nullopt;
    }
    return parseDbc(*bytes, error);
}

} // namespace vtl
