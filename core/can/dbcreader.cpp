// The DBC reader: messages, signals, attribute definitions, defaults and values, value
// descriptions and signal value types. Everything else is read past without effect.
#include "core/can/candatabase.h"

#include "core/common/decimaltext.h"
#include "core/common/errortext.h"
#include "core/common/regularfile.h"
#include "core/i18n/translator.h"
#include "core/parsing/textcodec.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <limits>

namespace vtl {

namespace {

constexpr quint32 kIndependentSignalsId = 0xC0000000u; // signals that belong to no message
constexpr int kMaxExtendedLength = 1785;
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

const QSet<QString> &statementKeywords()
{
    static const QSet<QString> keywords{
        QStringLiteral("CM_"),          QStringLiteral("BA_DEF_"),         QStringLiteral("BA_DEF_DEF_"),
        QStringLiteral("BA_"),          QStringLiteral("VAL_"),            QStringLiteral("VAL_TABLE_"),
        QStringLiteral("SIG_VALTYPE_"), QStringLiteral("BO_TX_BU_"),       QStringLiteral("EV_"),
        QStringLiteral("ENVVAR_DATA_"), QStringLiteral("SGTYPE_"),         QStringLiteral("SGTYPE_VAL_"),
        QStringLiteral("SIG_GROUP_"),   QStringLiteral("SIG_TYPE_REF_"),   QStringLiteral("BA_DEF_SGTYPE_"),
        QStringLiteral("BA_SGTYPE_"),   QStringLiteral("BA_DEF_REL_"),     QStringLiteral("BA_REL_"),
        QStringLiteral("BA_DEF_DEF_REL_"), QStringLiteral("BU_SG_REL_"),   QStringLiteral("BU_EV_REL_"),
        QStringLiteral("BU_BO_REL_"),   QStringLiteral("SG_MUL_VAL_"),     QStringLiteral("CAT_DEF_"),
        QStringLiteral("CAT_"),         QStringLiteral("FILTER"),          QStringLiteral("EV_DATA_")};
    return keywords;
}

// Keywords that begin a new statement at the start of a line. SG_ is left out: it also
// appears inside attribute and comment statements, and a signal line follows its BO_ line.
const QSet<QStringView> &lineStartKeywords()
{
    static const QSet<QStringView> keywords = [] {
        QSet<QStringView> set;
        for (const QString &keyword : statementKeywords())
            set.insert(keyword);
        for (const QStringView keyword : {QStringView(u"BO_"), QStringView(u"NS_"), QStringView(u"BS_"),
                                          QStringView(u"BU_"), QStringView(u"VERSION")})
            set.insert(keyword);
        return set;
    }();
    return keywords;
}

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

// Digits only, within 32 bits.
std::optional<quint32> readUInt32(QStringView text)
{
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + quint64(c.unicode() - u'0');
    }
    if (value > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return quint32(value);
}

bool isKeywordChar(QChar c)
{
    return c == u'_' || c.isLetterOrNumber();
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

// A line inside a statement: its number and its text after the keyword.
struct DbcQuotedLine
{
    int line = 0;
    QStringView rest;
};

// How a statement up to ';' ended, for its warning.
struct DbcStatementEnd
{
    enum Kind { Complete, NoSemicolon, UnpairedQuote };
    Kind kind = Complete;
    int nextLine = 0; // the line read after it
    // UnpairedQuote: the "BO_" lines that the quote, paired with a later one, held.
    QList<DbcQuotedLine> messageLines;
};

// Walks the decoded text statement by statement and counts lines.
class DbcLexer
{
public:
    explicit DbcLexer(const QString &text)
        : m_at(text.constData()), m_end(text.constData() + text.size())
    {
    }

    bool atEnd() const { return m_at >= m_end; }
    int line() const { return m_line; }

    void skipSpace()
    {
        while (m_at < m_end && m_at->isSpace()) {
            if (*m_at == u'\n')
                ++m_line;
            ++m_at;
        }
    }

    QStringView keyword()
    {
        const QChar *start = m_at;
        while (m_at < m_end && isKeywordChar(*m_at))
            ++m_at;
        return QStringView(start, m_at);
    }

    QStringView restOfLine()
    {
        const QChar *start = m_at;
        while (m_at < m_end && *m_at != u'\n')
            ++m_at;
        const QStringView out(start, m_at);
        if (m_at < m_end) {
            ++m_at;
            ++m_line;
        }
        return out;
    }

    // The next line without consuming it.
    QStringView peekLine() const
    {
        const QChar *p = m_at;
        while (p < m_end && *p != u'\n')
            ++p;
        return QStringView(m_at, p);
    }

    // Up to the first ';' outside double quotes; a backslash in quotes escapes the next character.
    // A statement whose ';' is missing ends before the next line that starts with a keyword,
    // so that it cannot swallow the messages after it. Inside quotes such a line is text (a
    // multi-line comment may quote a message line with its unit) when the statement ends as
    // quoted text ends one: its closing quote right before the ';' (or before the next
    // statement, when only the ';' is missing), and no stray quote after the ';' on its line.
    // Ending any other way, or not at all, shows a quote that never closed and paired with the
    // quotes of later statements: then the statement ends before the first such line, so that
    // nothing is lost. So does an escaped quote met outside quotes after that line: only a
    // later text seen the wrong way round has one there.
    // Where its author plainly ended the statement, it ends there, as it would otherwise pair
    // with a later stray quote and swallow the lines between: at a quote that would open
    // right before a ';' that ends its line or stands alone on the next (an unescaped quote in
    // the text, an inch mark: "Pipe 2" diameter";), and at a quote escaped there by the last
    // backslash of a Windows path ("Logged to C:\can\logs\";).
    QStringView statement(DbcStatementEnd *how)
    {
        *how = DbcStatementEnd();
        const QChar *start = m_at;
        const QChar *p = m_at;
        int line = m_line;
        bool quoted = false;
        QChar last; // the last character other than white space
        // The line break before the first keyword line met inside quotes, and the line after it.
        const QChar *quotedBreak = nullptr;
        int quotedBreakLine = 0;
        bool pairedWrongly = false;
        QList<DbcQuotedLine> messageLines;
        // `early`: ended before a keyword line, no ';' met.
        const auto endAt = [&](const QChar *end, int nextLine, bool early) {
            const bool atSemicolon = !early && end < m_end;
            if (quotedBreak
                && (quoted || last != u'"' || pairedWrongly || (atSemicolon && strayQuoteAfter(end + 1)))) {
                end = quotedBreak;
                nextLine = quotedBreakLine;
                how->kind = DbcStatementEnd::UnpairedQuote;
                how->messageLines = std::move(messageLines);
            } else if (early) {
                how->kind = DbcStatementEnd::NoSemicolon;
            }
            const QStringView out(start, end);
            m_at = end < m_end ? end + 1 : end;
            m_line = nextLine;
            how->nextLine = nextLine;
            return out;
        };
        int breaks = 0;
        while (p < m_end) {
            const QChar c = *p;
            if (c == u'"') {
                if (!quoted && !quotedBreak) {
                    if (const QChar *semicolon = plainEnd(p + 1, &breaks))
                        return endAt(semicolon, line + breaks, false);
                }
                if (quotedBreak && !quoted && p > start && p[-1] == u'\\')
                    pairedWrongly = true;
                quoted = !quoted;
            } else if (quoted && c == u'\\') {
                if (m_end - p >= 2 && p[1] == u'"') {
                    if (const QChar *semicolon = plainEnd(p + 2, &breaks)) {
                        quoted = false;
                        last = u'"';
                        return endAt(semicolon, line + breaks, false);
                    }
                }
                last = c;
                p += (m_end - p >= 2) ? 2 : 1;
                continue;
            } else if (c == u'\n') {
                ++line;
                const QStringView word = lineKeyword(p + 1);
                if (lineStartKeywords().contains(word)) {
                    if (!quoted)
                        return endAt(p, line, true);
                    if (!quotedBreak) {
                        quotedBreak = p;
                        quotedBreakLine = line;
                    }
                    if (word == u"BO_")
                        messageLines.append(DbcQuotedLine{line, lineFrom(word.data() + word.size())});
                }
            } else if (c == u';' && !quoted) {
                return endAt(p, line, false);
            }
            if (!c.isSpace())
                last = c;
            ++p;
        }
        return endAt(p, line, false);
    }

private:
    const QChar *skipBlanks(const QChar *p) const
    {
        while (p < m_end && (*p == u' ' || *p == u'\t' || *p == u'\r'))
            ++p;
        return p;
    }

    // The text from p to the end of its line.
    QStringView lineFrom(const QChar *p) const
    {
        const QChar *end = p;
        while (end < m_end && *end != u'\n')
            ++end;
        return QStringView(p, end);
    }

    // After a quote that ends at p: the ';' that follows it after blanks and ends its line, or
    // stands alone on the next line (*breaks is then 1); else null.
    const QChar *plainEnd(const QChar *p, int *breaks) const
    {
        *breaks = 0;
        p = skipBlanks(p);
        if (p < m_end && *p == u'\n') {
            *breaks = 1;
            p = skipBlanks(p + 1);
        }
        if (p == m_end || *p != u';')
            return nullptr;
        const QChar *semicolon = p;
        for (++p; p < m_end && *p != u'\n'; ++p) {
            if (!p->isSpace())
                return nullptr;
        }
        return semicolon;
    }

    // The rest of the line at p holds an odd number of quotes: one of them stray.
    bool strayQuoteAfter(const QChar *p) const
    {
        bool odd = false;
        for (const QChar c : lineFrom(p)) {
            if (c == u'"')
                odd = !odd;
        }
        return odd;
    }

    // The keyword that the line at p begins with after blanks; empty when there is none.
    QStringView lineKeyword(const QChar *p) const
    {
        while (p < m_end && (*p == u' ' || *p == u'\t'))
            ++p;
        const QChar *word = p;
        while (p < m_end && isKeywordChar(*p))
            ++p;
        return QStringView(word, p);
    }

    const QChar *m_at;
    const QChar *m_end;
    int m_line = 1;
};

QList<DbcToken> tokenize(QStringView s)
{
    QList<DbcToken> tokens;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'"') {
            DbcToken t;
            t.quoted = true;
            ++i;
            while (i < n && s.at(i) != u'"') {
                if (s.at(i) == u'\\') {
                    if (++i >= n)
                        break;
                }
                t.text.append(s.at(i));
                ++i;
            }
            ++i; // the closing quote, when there is one
            tokens.append(t);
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

struct DbcMessageLine
{
    quint32 written = 0; // the id as written
    QString name;
    qint64 length = 0;
};

// A "BO_" line after its keyword; nothing when it is malformed.
std::optional<DbcMessageLine> readMessageLine(QStringView rest)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d+)\s+([A-Za-z_][A-Za-z0-9_]*)\s*:\s*(\d+)\s*(\S*))"));
    const QRegularExpressionMatch m = re.match(rest);
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<quint32> written = readUInt32(m.capturedView(1));
    const std::optional<qint64> length = parseDecimalInt64(m.capturedView(3));
    if (!written || !length || *length > kMaxExtendedLength)
        return std::nullopt;
    return DbcMessageLine{*written, m.captured(2), *length};
}

class DbcReader
{
public:
    std::optional<CanDatabase> read(const QString &text, QString *error);

private:
    void readMessage(QStringView rest, int line, QString *fatal);
    void readSignal(QStringView rest, int line);
    void readStatement(QStringView keyword, const QList<DbcToken> &tokens);
    void warn(int line, const QString &what);
    void warnOfEnd(int line, QStringView keyword, const DbcStatementEnd &end);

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
};

void DbcReader::warn(int line, const QString &what)
{
    m_db.warnings.append(translateText("DBC 第 %1 行: %2，已跳过").arg(QString::number(line), what));
}

// A statement cut short names where it ends; one cut at an unpaired quote also names the
// messages read after it, which may be lines of a text whose quotes do not pair.
void DbcReader::warnOfEnd(int line, QStringView keyword, const DbcStatementEnd &end)
{
    const QString lineText = QString::number(line);
    const QString nextLine = QString::number(end.nextLine);
    if (end.kind == DbcStatementEnd::NoSemicolon) {
        m_db.warnings.append(translateText("DBC 第 %1 行: %2 语句缺少结尾的分号，在第 %3 行前结束")
                                 .arg(lineText, keyword.toString(), nextLine));
        return;
    }
    if (end.kind != DbcStatementEnd::UnpairedQuote)
        return;
    constexpr qsizetype kNamedAtMost = 8;
    QStringList named;
    qsizetype count = 0;
    for (const DbcQuotedLine &quoted : end.messageLines) {
        const std::optional<DbcMessageLine> message = readMessageLine(quoted.rest);
        if (!message || message->written == kIndependentSignalsId)
            continue;
        if (++count <= kNamedAtMost)
            named.append(translateText("%1（第 %2 行）").arg(message->name, QString::number(quoted.line)));
    }
    if (count == 0) {
        m_db.warnings.append(translateText("DBC 第 %1 行: %2 语句的引号未配对，在第 %3 行前结束")
                                 .arg(lineText, keyword.toString(), nextLine));
        return;
    }
    QString list = named.join(translateText("、"));
    if (count > kNamedAtMost)
        list = translateText("%1 …（共 %2 条）").arg(list, QString::number(count));
    m_db.warnings.append(
        translateText("DBC 第 %1 行: %2 语句的引号未配对，在第 %3 行前结束，其后这些行读作报文: %4")
            .arg(lineText, keyword.toString(), nextLine, list));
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

void DbcReader::readStatement(QStringView keyword, const QList<DbcToken> &t)
{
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
    } else if (keyword == u"VAL_") {
        const std::optional<quint32> id = n > 1 ? readUInt32(t.at(0).text) : std::nullopt;
        if (!id)
            return;
        QMap<qint64, QString> &table = m_valueTables[DbcSignalKey{*id, t.at(1).text}];
        for (qsizetype i = 2; i + 1 < n; i += 2) {
            std::optional<qint64> value = parseDecimalInt64(t.at(i).text);
            if (!value) {
                if (const std::optional<quint64> u = parseDecimalUInt64(t.at(i).text))
                    value = qint64(*u);
            }
            if (value && t.at(i + 1).quoted)
                table.insert(*value, t.at(i + 1).text);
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
        if (lex.atEnd())
            break;
        const int line = lex.line();
        const QStringView keyword = lex.keyword();
        if (keyword == u"BO_") {
            QString fatal;
            readMessage(lex.restOfLine(), line, &fatal);
            if (!fatal.isEmpty()) {
                setError(error, fatal);
                return std::nullopt;
            }
        } else if (keyword == u"SG_") {
            readSignal(lex.restOfLine(), line);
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
            const QStringView statement = lex.statement(&end);
            warnOfEnd(line, keyword, end);
            if (keyword == u"BA_DEF_" || keyword == u"BA_DEF_DEF_" || keyword == u"BA_"
                || keyword == u"VAL_" || keyword == u"SIG_VALTYPE_") {
                readStatement(keyword, tokenize(statement));
            }
        } else {
            lex.restOfLine();
        }
    }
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

std::optional<CanDatabase> parseDbc(const QByteArray &bytes, QString *error)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    bool valid = true;
    QString text = decodeUtf8(body, &valid);
    if (!valid)
        text = decodeGbk(body);
    return DbcReader().read(text, error);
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
