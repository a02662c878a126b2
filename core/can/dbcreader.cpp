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
#include <algorithm>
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

// A blank before a keyword: white space that does not end the line. The main loop and the
// statement lexer's test for a line that starts a statement both use it.
bool isLineBlank(QChar c)
{
    return c != u'\n' && c.isSpace();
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

// A line that begins with a keyword inside a statement's quotes.
struct DbcQuotedLine
{
    int line = 0;
    QStringView keyword;
    QStringView rest; // after the keyword, to the end of the line
};

// How a statement up to ';' ended, for its warning.
struct DbcStatementEnd
{
    enum Kind {
        Complete,
        NoSemicolon,   // ended before a keyword line outside quotes
        UnpairedQuote, // ended before the keyword lines its stray quote held
        OpenAtEnd,     // a quote still open at the end of the text
    };
    Kind kind = Complete;
    int nextLine = 0; // the line read after it
    // The first keyword lines its quotes held, and how many there were; the signal lines of a
    // message held with them are not counted. UnpairedQuote reads them as statements.
    QList<DbcQuotedLine> quotedLines;
    qsizetype quotedCount = 0;
    // Of those, the lines that read as statements would have changed the database: a closed
    // text that keeps them says so; prose that merely begins with a keyword is not named.
    QList<DbcQuotedLine> effectiveLines;
    qsizetype effectiveCount = 0;
    // Complete: its ';' is followed on its line by text that is no statement.
    bool junkAfter = false;
};

constexpr qsizetype kQuotedLinesNamed = 8;

// How the words of a statement stand between its quoted parts.
enum class DbcForm {
    Text,   // a comment, an attribute: words between quoted parts show a stray quote
    Values, // VAL_, VAL_TABLE_: a value and its text, again and again
};

bool valueTextEndsBefore(QStringView s, qsizetype p);
std::optional<qint64> readDescribedValue(QStringView text);
bool takesEffect(QStringView keyword, QStringView rest);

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
        while (m_at < m_end && (isLineBlank(*m_at) || *m_at == u'\n')) {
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

    // Up to the first ';' outside double quotes. Quotes pair as written; inside them a
    // backslash escapes the character after it, but never a line break, which is counted and
    // whose next line is looked at like any other. A statement whose ';' is missing ends
    // before the next line outside quotes that starts with a keyword, so that it cannot
    // swallow the messages after it.
    // Lines that begin with a keyword inside quotes are text when the quoted text that holds
    // them is one as its author wrote it: it is the statement's last part and ends it at its
    // own ';' (one that ends its line or that a statement follows), whatever touches its
    // quotes; without a ';' its opening quote must stand apart from the word before it. A
    // value description may go on after such a text, as its form is value, text, value,
    // text. Anything else shows a stray quote (a quote never closed, an inch mark, the last
    // backslash of a Windows path) paired with the quotes of later lines: then the statement
    // ends before the first such line and those lines are read as the statements they are.
    // A value description that these rules do not read whole to a plain ';' is read by its
    // form instead (valueFormEnd) where that reads; where not, these rules still see that it
    // ends at the ';' that ends its line, not at one inside a text that words no statement
    // begins follow, and that the last backslash of a path before its closing quote does not
    // escape it where the form goes on after it.
    QStringView statement(DbcStatementEnd *how, DbcForm form, int leadWords = 0)
    {
        const QChar *start = m_at;
        const int startLine = m_line;
        const QStringView lexical = lexicalStatement(how, form);
        const QChar *end = lexical.data() + lexical.size();
        // A value description read whole by the lexical rules, to a ';' with nothing after it
        // and no keyword line in its quotes, ends there by its form too.
        if (form != DbcForm::Values
            || (how->kind == DbcStatementEnd::Complete && !how->junkAfter && how->quotedCount == 0 && end < m_end
                && *end == u';')) {
            return lexical;
        }
        const QChar *lexicalAt = m_at;
        const int lexicalLine = m_line;
        const DbcStatementEnd lexicalHow = *how;
        m_at = start;
        m_line = startLine;
        QStringView byForm;
        if (valueStatement(how, leadWords, &byForm))
            return byForm;
        m_at = lexicalAt;
        m_line = lexicalLine;
        *how = lexicalHow;
        return lexical;
    }

    // From here on, the first line whose quotes do not pair, where a text that a stray ';' cut
    // would close as its author wrote it; 0 when no later line has one. Each call starts
    // after the line the last one found, so the whole text is looked at once at most.
    int lineOfClosingQuote()
    {
        if (m_at >= m_noClosingQuoteFrom)
            return 0;
        int line = m_line;
        bool odd = false;
        for (const QChar *p = m_at; p < m_end; ++p) {
            if (*p == u'"') {
                odd = !odd;
            } else if (*p == u'\n') {
                if (odd)
                    return line;
                ++line;
            }
        }
        if (odd)
            return line;
        m_noClosingQuoteFrom = m_at;
        return 0;
    }

    // The line where the statement cut before the current line would have ended, read by
    // the lexical rules alone: its next ';' outside quotes, or the end of the text.
    int lineOfLexicalEnd() const
    {
        int line = m_line;
        bool quoted = false;
        for (const QChar *p = m_at; p < m_end; ++p) {
            if (*p == u'"') {
                quoted = !quoted;
            } else if (quoted && *p == u'\\' && p + 1 < m_end && !lineBreakAt(p + 1)) {
                ++p;
            } else if (*p == u'\n') {
                ++line;
            } else if (*p == u';' && !quoted) {
                return line;
            }
        }
        return line;
    }

private:
    // A value description ended by its form (valueFormEnd); false where the form breaks.
    bool valueStatement(DbcStatementEnd *how, int leadWords, QStringView *out)
    {
        *how = DbcStatementEnd();
        const QChar *start = m_at;
        DbcStatementEnd::Kind kind = DbcStatementEnd::Complete;
        const QChar *end = valueFormEnd(start, leadWords, &kind);
        if (!end)
            return false;
        const int endLine = m_line + int(std::count(start, end, QChar(u'\n')));
        if (kind != DbcStatementEnd::Complete) {
            // Ends before the line break at `end`: a keyword line, or the line its text held.
            how->kind = kind;
            if (kind == DbcStatementEnd::UnpairedQuote) {
                const QStringView word = lineKeyword(end + 1);
                how->quotedLines.append(DbcQuotedLine{endLine + 1, word, lineFrom(word.data() + word.size())});
                how->quotedCount = 1;
            }
            *out = endBeforeBreak(start, end, endLine + 1, how);
            return true;
        }
        m_line = endLine;
        how->nextLine = m_line;
        how->junkAfter = end < m_end && junkAt(end + 1);
        m_at = end < m_end ? end + 1 : end;
        *out = QStringView(start, end);
        return true;
    }

    // The statement by the lexical rules alone.
    QStringView lexicalStatement(DbcStatementEnd *how, DbcForm form)
    {
        *how = DbcStatementEnd();
        const QChar *start = m_at;
        const QChar *p = m_at;
        int line = m_line;
        bool quoted = false;
        bool openedGlued = false; // the open quoted part began right after a word
        bool openedFirst = false; // with the statement's first quote
        bool seenQuote = false;
        bool runGlued = false;
        bool runFirst = false;
        // The quoted run (quoted parts with nothing between) holding the first keyword line.
        enum { NoRun, InRun, RunClosed, RunFollowed } run = NoRun;
        const QChar *runClose = nullptr; // its closing quote
        const QChar *swallowed = nullptr; // the line break before that keyword line
        int swallowedLine = 0;
        bool inMessage = false; // the last keyword line in quotes was a message's
        bool effectiveMessage = false; // and it would have made one
        const QChar *end = nullptr;
        int endLine = 0;
        bool early = false;
        while (p < m_end) {
            const QChar c = *p;
            if (c == u'"') {
                if (quoted) {
                    if (run == InRun && !(p + 1 < m_end && p[1] == u'"')) {
                        run = RunClosed;
                        runClose = p;
                    }
                } else {
                    openedGlued = p > start && !p[-1].isSpace() && p[-1] != u'"';
                    openedFirst = !seenQuote;
                    if (run == RunClosed)
                        run = RunFollowed;
                }
                quoted = !quoted;
                seenQuote = true;
            } else if (quoted && c == u'\\' && p + 1 < m_end && !lineBreakAt(p + 1)) {
                // The last backslash of a path closes a value text where the form goes on.
                const bool closes = form == DbcForm::Values && p[1] == u'"'
                                    && valueTextEndsBefore(QStringView(p + 2, m_end), 0);
                p += closes ? 1 : 2;
                continue;
            } else if (c == u'\n') {
                ++line;
                const QStringView word = lineKeyword(p + 1);
                if (!quoted && lineStartKeywords().contains(word)) {
                    end = p;
                    endLine = line;
                    early = true;
                    break;
                }
                if (quoted && (word == u"SG_" || lineStartKeywords().contains(word))) {
                    if (!swallowed) {
                        swallowed = p;
                        swallowedLine = line;
                        run = InRun;
                        runGlued = openedGlued;
                        runFirst = openedFirst;
                    }
                    // A message names the signal lines under it.
                    if (word != u"SG_" || !inMessage) {
                        const DbcQuotedLine quotedLine{line, word, lineFrom(word.data() + word.size())};
                        if (how->quotedLines.size() < kQuotedLinesNamed)
                            how->quotedLines.append(quotedLine);
                        ++how->quotedCount;
                        const bool effective = (word != u"SG_" || !effectiveMessage)
                                               && takesEffect(word, quotedLine.rest);
                        if (effective) {
                            if (how->effectiveLines.size() < kQuotedLinesNamed)
                                how->effectiveLines.append(quotedLine);
                            ++how->effectiveCount;
                        }
                        inMessage = word == u"BO_";
                        effectiveMessage = inMessage && effective;
                    }
                }
            } else if (c == u';' && !quoted) {
                if (form != DbcForm::Text && junkAt(p + 1)) {
                    if (const QChar *last = lineEndingSemicolon(p))
                        p = last;
                }
                end = p;
                endLine = line;
                break;
            } else if (!quoted && !c.isSpace() && run == RunClosed) {
                run = RunFollowed;
            }
            ++p;
        }
        if (!end) {
            end = p;
            endLine = line;
        }
        const bool atSemicolon = !early && end < m_end;
        const bool ownSemicolon = atSemicolon && plainAfterSemicolon(end + 1);
        if (swallowed) {
            bool stray = true;
            // A quote glued to the word before it is no sign where it opens the statement's
            // one text, closed at its own ';'; after an earlier text and words it is.
            if (run == RunClosed)
                stray = atSemicolon ? !ownSemicolon || (runGlued && !runFirst) : runGlued;
            else if (run == RunFollowed && form != DbcForm::Text && (ownSemicolon || !atSemicolon))
                stray = !valueTextEndsBefore(QStringView(runClose + 1, end), 0);
            if (stray) {
                how->kind = DbcStatementEnd::UnpairedQuote;
                return endBeforeBreak(start, swallowed, swallowedLine, how);
            }
        }
        if (early) {
            how->kind = DbcStatementEnd::NoSemicolon;
            return endBeforeBreak(start, end, endLine, how);
        }
        if (quoted)
            how->kind = DbcStatementEnd::OpenAtEnd;
        how->junkAfter = atSemicolon && !swallowed && junkAt(end + 1);
        m_at = atSemicolon ? end + 1 : end;
        m_line = endLine;
        how->nextLine = endLine;
        return QStringView(start, end);
    }

    // The ';' that ends a value statement read by its form: after its leading words, a value
    // and a quoted text, again and again, each text closed by the first quote (or the quote
    // after a path's last backslash) that the next value and its quote follow, or the
    // statement's end. A text whose quote never closes ends at the ';' that ends its line
    // where the next line begins with a keyword. Lines in its texts that begin with a keyword
    // are text, but one that would have made something shows a text whose quote never
    // closed: the statement ends before it (*kind UnpairedQuote, the line break returned).
    // Without its ';' the statement ends before a line that begins with a keyword between
    // its entries (*kind NoSemicolon), and at the end of the text between its entries. Null
    // where the form breaks (a word where a value should stand, a text open at the end of the
    // text): the lexical rules read it then.
    const QChar *valueFormEnd(const QChar *p, int leadWords, DbcStatementEnd::Kind *kind)
    {
        const QChar *lineBreak = nullptr; // before a line that begins with a keyword
        const auto skipSpace = [&] {
            while (p < m_end && p->isSpace()) {
                if (*p == u'\n' && lineStartsStatement(p + 1)) {
                    lineBreak = p;
                    return false;
                }
                ++p;
            }
            return true;
        };
        const auto word = [&] {
            const QChar *from = p;
            while (p < m_end && !p->isSpace() && *p != u'"' && *p != u';')
                ++p;
            return QStringView(from, p);
        };
        for (int i = 0; i < leadWords; ++i) {
            if (!skipSpace() || word().isEmpty())
                return nullptr;
        }
        while (true) {
            if (!skipSpace()) {
                *kind = DbcStatementEnd::NoSemicolon;
                return lineBreak;
            }
            if (p >= m_end)
                return m_end; // no ';': the rest of the text
            if (*p == u';')
                return p;
            if (!readDescribedValue(word()))
                return nullptr;
            if (!skipSpace() || p >= m_end || *p != u'"')
                return nullptr;
            // No quote after this one closes a text, nor does a ';' end a line: found once.
            if (m_noValueCloseFrom && p + 1 >= m_noValueCloseFrom)
                return nullptr;
            const QChar *close = nullptr;
            const QChar *lineEnd = nullptr; // a ';' that ends a line of the text
            for (const QChar *q = p + 1; q < m_end && !close; ++q) {
                if (*q == u'\\' && q + 1 < m_end && q[1] == u'"') {
                    if (closesValueText(q + 2))
                        close = q + 1;
                    else
                        ++q;
                } else if (*q == u'"') {
                    if (closesValueText(q + 1))
                        close = q;
                } else if (*q == u';' && !lineEnd && blankToLineEnd(q + 1)) {
                    lineEnd = q;
                } else if (*q == u'\n') {
                    if (lineEnd && lineStartsStatement(q + 1))
                        return lineEnd;
                    const QStringView keyword = lineKeyword(q + 1);
                    if ((keyword == u"SG_" || lineStartKeywords().contains(keyword))
                        && takesEffect(keyword, lineFrom(keyword.data() + keyword.size()))) {
                        *kind = DbcStatementEnd::UnpairedQuote;
                        return q;
                    }
                }
            }
            if (!close) {
                if (!lineEnd)
                    m_noValueCloseFrom = p + 1;
                return lineEnd;
            }
            p = close + 1;
        }
    }

    // Whether a value text may close at the quote before `after`: the next value and its quote
    // follow, or the statement ends (its ';', the end of the text, or a line that begins with
    // a keyword after blanks).
    bool closesValueText(const QChar *after) const
    {
        if (valueTextEndsBefore(QStringView(after, m_end), 0))
            return true;
        const QChar *p = after;
        while (p < m_end && p->isSpace()) {
            if (*p == u'\n' && lineStartsStatement(p + 1))
                return true;
            ++p;
        }
        return false;
    }

    // The line at p begins with a keyword that starts a statement.
    bool lineStartsStatement(const QChar *p) const
    {
        return lineStartKeywords().contains(lineKeyword(p));
    }

    // A statement that ends before the line break at `lineBreak`; `nextLine` is the line after it.
    QStringView endBeforeBreak(const QChar *start, const QChar *lineBreak, int nextLine, DbcStatementEnd *how)
    {
        m_at = lineBreak + 1;
        m_line = nextLine;
        how->nextLine = nextLine;
        const QChar *end = lineBreak > start && lineBreak[-1] == u'\r' ? lineBreak - 1 : lineBreak;
        return QStringView(start, end);
    }

    bool lineBreakAt(const QChar *p) const
    {
        return *p == u'\n' || (*p == u'\r' && p + 1 < m_end && p[1] == u'\n');
    }

    // The text from p to the end of its line.
    QStringView lineFrom(const QChar *p) const
    {
        const QChar *end = p;
        while (end < m_end && *end != u'\n')
            ++end;
        return QStringView(p, end);
    }

    // Only blanks from p to the end of its line; stops at the first other character.
    bool blankToLineEnd(const QChar *p) const
    {
        while (p < m_end && *p != u'\n' && p->isSpace())
            ++p;
        return p == m_end || *p == u'\n';
    }

    // The last ';' of the line from p on, when only blanks follow it; else null.
    const QChar *lineEndingSemicolon(const QChar *p) const
    {
        const QChar *last = nullptr;
        for (; p < m_end && *p != u'\n'; ++p) {
            if (*p == u';')
                last = p;
            else if (!p->isSpace())
                last = nullptr;
        }
        return last;
    }

    // After a ';' that ends quoted text as written: the rest of its line is blank, or another
    // statement whose quotes pair.
    bool plainAfterSemicolon(const QChar *p) const
    {
        const QStringView rest = lineFrom(p).trimmed();
        if (rest.isEmpty())
            return true;
        if (!lineStartKeywords().contains(lineKeyword(rest.data())))
            return false;
        return rest.count(u'"') % 2 == 0;
    }

    // After a statement's ';', text on its line that no statement begins: more ';' and
    // blanks are none.
    bool junkAt(const QChar *p) const
    {
        const QStringView rest = lineFrom(p).trimmed();
        for (const QChar c : rest) {
            if (c != u';' && !c.isSpace()) {
                const QStringView word = lineKeyword(rest.data());
                return word != u"SG_" && !lineStartKeywords().contains(word);
            }
        }
        return false;
    }

    // The keyword that the line at p begins with after blanks; empty when there is none.
    QStringView lineKeyword(const QChar *p) const
    {
        while (p < m_end && isLineBlank(*p))
            ++p;
        const QChar *word = p;
        while (p < m_end && isKeywordChar(*p))
            ++p;
        return QStringView(word, p);
    }

    const QChar *m_at;
    const QChar *m_end;
    const QChar *m_noClosingQuoteFrom = m_end;
    const QChar *m_noValueCloseFrom = nullptr;
    int m_line = 1;
};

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

// A value of a value description: signed 64 bits, or unsigned stored with the same bits.
std::optional<qint64> readDescribedValue(QStringView text)
{
    if (const std::optional<qint64> value = parseDecimalInt64(text))
        return value;
    if (const std::optional<quint64> u = parseDecimalUInt64(text))
        return qint64(*u);
    return std::nullopt;
}

// Whether a value text may end at the quote before `p`: the statement ends there (at its
// end, or at a ';' that ends its line), or a value and the next text's quote follow, the
// value touching the quote or not.
bool valueTextEndsBefore(QStringView s, qsizetype p)
{
    const qsizetype n = s.size();
    qsizetype i = p;
    while (i < n && s.at(i).isSpace())
        ++i;
    if (i == n)
        return true;
    if (s.at(i) == u';') {
        for (++i; i < n && s.at(i) != u'\n'; ++i) {
            if (!s.at(i).isSpace())
                return false;
        }
        return true;
    }
    const qsizetype value = i;
    while (i < n && !s.at(i).isSpace() && s.at(i) != u'"')
        ++i;
    if (!readDescribedValue(s.mid(value, i - value)))
        return false;
    const qsizetype space = i;
    while (i < n && s.at(i).isSpace())
        ++i;
    return i > space && i < n && s.at(i) == u'"';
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

// Whether a line that begins with `keyword`, read as a statement, would change the database:
// a message, a signal, an attribute or value statement that names what it sets.
bool takesEffect(QStringView keyword, QStringView rest)
{
    if (keyword == u"BO_")
        return readMessageLine(rest).has_value();
    if (keyword == u"SG_") {
        CanSignalDef signal;
        QString mark;
        QString error;
        return parseCanSignalBody(rest.toString(), &signal, &mark, nullptr, &error, true);
    }
    const QStringView r = rest.trimmed();
    const bool quotedName = r.startsWith(u'"') || r.startsWith(u"\\\"");
    if (keyword == u"BA_" || keyword == u"BA_DEF_DEF_")
        return quotedName;
    if (keyword == u"BA_DEF_")
        return quotedName || r.startsWith(u"BO_") || r.startsWith(u"SG_") || r.startsWith(u"BU_")
               || r.startsWith(u"EV_");
    if (keyword == u"VAL_" || keyword == u"SIG_VALTYPE_") {
        qsizetype n = 0;
        while (n < r.size() && !r.at(n).isSpace())
            ++n;
        return readUInt32(r.left(n)).has_value();
    }
    return false;
}

// The name an "SG_" line gives its signal.
QStringView signalNameOf(QStringView rest)
{
    const QStringView body = rest.trimmed();
    qsizetype n = 0;
    while (n < body.size() && isKeywordChar(body.at(n)))
        ++n;
    return body.left(n);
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
