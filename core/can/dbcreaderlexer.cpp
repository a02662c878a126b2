// The DBC reader's lexer: a DBC text statement by statement, with the lines its quotes held.
#include "core/can/dbcreaderlexer.h"

#include "core/can/cansignaldef.h"
#include "core/common/decimaltext.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace vtl::dbc {

namespace {

// Whether a line that begins with `keyword`, read as a statement, would change the database:
// a message, a signal, an attribute or value statement that names what it sets.
bool takesEffect(QStringView keyword, QStringView rest)
{
    // A message line counts once it parses with an identifier and length in range, the same test
    // the reader function applies.
    if (keyword == u"BO_")
        return readMessageLine(rest).has_value();
    if (keyword == u"SG_") {
        CanSignalDef signal;
        QString mark;
        QString error;
        return parseCanSignalBody(rest.toString(), &signal, &mark, nullptr, &error, true);
    }
    // Inside a quoted text the name's own quotes may be escaped, so `\"` is accepted as an opening
    // quote as well as `"`.
    const QStringView r = rest.trimmed();
    const bool quotedName = r.startsWith(u'"') || r.startsWith(u"\\\"");
    if (keyword == u"BA_" || keyword == u"BA_DEF_DEF_")
        return quotedName;
    // A definition may put an object type before the attribute name, so the type words count as
    // well as a quoted name.
    if (keyword == u"BA_DEF_")
        return quotedName || r.startsWith(u"BO_") || r.startsWith(u"SG_") || r.startsWith(u"BU_")
               || r.startsWith(u"EV_");
    // The first word must be a 32-bit number: `VAL_ 100 Gear` takes effect, `VAL_ Gear` does not.
    if (keyword == u"VAL_" || keyword == u"SIG_VALTYPE_") {
        qsizetype n = 0;
        while (n < r.size() && !r.at(n).isSpace())
            ++n;
        return readUInt32(r.left(n)).has_value();
    }
    // Other keywords, such as `CM_` or `BU_`, start a line but are reported here as having no
    // effect.
    return false;
}

} // namespace

// `BO_`, `BU_`, `NS_`, `BS_`, `VERSION` and `SG_` are left out; lineStartKeywords() adds the first
// five.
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

// Keywords that begin a new statement at the start of a line. `SG_` is absent, so an unquoted
// signal line does not cut a statement short; code that must also notice signal lines tests for it
// separately. The views point into the strings of statementKeywords(), which is built first and
// stays unchanged, so they remain valid.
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

// Reads ASCII digits alone, with no sign or space. Ten characters are enough for 4294967295 and
// too few to overflow the 64-bit sum; 4294967296 passes the length test and is refused by the
// final range test. Leading zeros count towards the ten.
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

// A carriage return counts as blank, so `\r\n` line ends need no special case where blanks are
// skipped, while `\n` stays visible to the code that counts lines.
bool isLineBlank(QChar c)
{
    return c != u'\n' && c.isSpace();
}

// Letters and digits belong to the word, so `BO_TX_BU_` is read whole and is not mistaken for
// `BO_`.
bool isKeywordChar(QChar c)
{
    return c == u'_' || c.isLetterOrNumber();
}

std::optional<qint64> readDescribedValue(QStringView text)
{
    if (const std::optional<qint64> value = parseDecimalInt64(text))
        return value;
    // A value that fits just the unsigned range keeps its 64 bits and changes sign:
    // 18446744073709551615 becomes -1.
    if (const std::optional<quint64> u = parseDecimalUInt64(text))
        return qint64(*u);
    return std::nullopt;
}

// Tells whether the text from p can follow the closing quote of a value text: the end of the text,
// a ';' with only blanks after it on its line, or another number, white space and an opening
// quote. So ` 2 "On"` fits, while ` disc" 2 "On"` does not, because `disc` is no number.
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
    // At least one white space must stand between number and quote, so ` 2"` is refused and such a
    // quote is treated as part of the text.
    return i > space && i < n && s.at(i) == u'"';
}

// Takes what follows `BO_`, such as `100 Engine: 8 ECU`, which gives 100, `Engine` and 8. White
// space around the colon is optional.
std::optional<DbcMessageLine> readMessageLine(QStringView rest)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d+)\s+([A-Za-z_][A-Za-z0-9_]*)\s*:\s*(\d+)\s*(\S*))"));
    const QRegularExpressionMatch m = re.match(rest);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern proves only that these are digits; numbers too large for their type, or a length
    // above the limit, are refused here. A length of 0 is accepted.
    const std::optional<quint32> written = readUInt32(m.capturedView(1));
    const std::optional<qint64> length = parseDecimalInt64(m.capturedView(3));
    if (!written || !length || *length > kMaxExtendedLength)
        return std::nullopt;
    return DbcMessageLine{*written, m.captured(2), *length};
}

// Yields the leading run of keyword characters, so ` Speed : 0|16@1+` gives `Speed`; the view is
// empty when something else comes first. It points into `rest`, whose text must outlive it.
QStringView signalNameOf(QStringView rest)
{
    const QStringView body = rest.trimmed();
    qsizetype n = 0;
    while (n < body.size() && isKeywordChar(body.at(n)))
        ++n;
    return body.left(n);
}

void DbcLexer::skipSpace()
{
    while (m_at < m_end && (isLineBlank(*m_at) || *m_at == u'\n')) {
        if (*m_at == u'\n')
            ++m_line;
        ++m_at;
    }
}

// Returns an empty view and leaves the cursor in place when it stands on another character, so a
// caller's loop must advance by other means.
QStringView DbcLexer::keyword()
{
    const QChar *start = m_at;
    while (m_at < m_end && isKeywordChar(*m_at))
        ++m_at;
    return QStringView(start, m_at);
}

// Consumes the line break and counts it, but leaves it out of the view; a `\r` before it stays in.
// A last line without a break does not raise the line number.
QStringView DbcLexer::restOfLine()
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

QStringView DbcLexer::peekLine() const
{
    const QChar *p = m_at;
    while (p < m_end && *p != u'\n')
        ++p;
    return QStringView(m_at, p);
}

// Reads one statement from the cursor. The lexical rules run first; a value description they did
// not read cleanly is read again by its form, and the lexical result stands if the form does not
// fit. leadWords is the number of words before the first value and matters only for that second
// reading.
QStringView DbcLexer::statement(DbcStatementEnd *how, DbcForm form, int leadWords)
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
    // The second reading starts from the same cursor and line as the first. valueStatement()
    // clears *how even when it fails, so cursor, line and outcome are all saved here and put back
    // together.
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

int DbcLexer::lineOfClosingQuote()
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
    // Remembers the failed search, so that later calls from this point on return 0 without
    // scanning the remaining text again.
    m_noClosingQuoteFrom = m_at;
    return 0;
}

// Gives the line of the first ';' outside quotes, or the last line if there is none, without
// moving the cursor. The scan takes the cursor to stand outside quotes.
int DbcLexer::lineOfLexicalEnd() const
{
    int line = m_line;
    bool quoted = false;
    for (const QChar *p = m_at; p < m_end; ++p) {
        if (*p == u'"') {
            // An escaped character is skipped so that `\"` does not close the text, but a line
            // break after a backslash is not, or the line count would fall behind.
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

// Moves the cursor and line only on success; on failure only *how has been reset.
bool DbcLexer::valueStatement(DbcStatementEnd *how, int leadWords, QStringView *out)
{
    *how = DbcStatementEnd();
    const QChar *start = m_at;
    DbcStatementEnd::Kind kind = DbcStatementEnd::Complete;
    const QChar *end = valueFormEnd(start, leadWords, &kind);
    if (!end)
        return false;
    // The break at `end` is not in the counted range, so the line after it is endLine + 1.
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

// Scans to the first ';' outside quotes, or to an unquoted keyword line if that comes sooner.
// Keyword lines met inside quotes are recorded on the way, and once the end is known they decide
// whether the quote around them was unpaired. If so, the statement is cut before the first such
// line, and the cursor is left there so that the line is read as a statement of its own.
QStringView DbcLexer::lexicalStatement(DbcStatementEnd *how, DbcForm form)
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
                // A closing quote directly followed by another, as in `""`, keeps the run going;
                // the run closes at a quote with something else after it.
                if (run == InRun && !(p + 1 < m_end && p[1] == u'"')) {
                    run = RunClosed;
                    runClose = p;
                }
            } else {
                // Remembers how this part opened: in `5"` the quote is glued to the word before it
                // and may be a mark rather than an opening quote.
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
            // Stepping by one leaves the quote to be handled in the next round, where it closes
            // the text; stepping by two skips it as escaped.
            p += closes ? 1 : 2;
            continue;
        } else if (c == u'\n') {
            // Counted before the checks below, so `line` is already the number of the line that
            // begins at p + 1.
            ++line;
            const QStringView word = lineKeyword(p + 1);
            if (!quoted && lineStartKeywords().contains(word)) {
                end = p;
                endLine = line;
                early = true;
                break;
            }
            if (quoted && (word == u"SG_" || lineStartKeywords().contains(word))) {
                // The first keyword line fixes where a cut would be made and which run is judged;
                // later ones are only recorded.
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
                    // The lists stop at the limit while the counts go on, so a count can be larger
                    // than its list. A quoted `BO_` line with two `SG_` lines under it adds one
                    // entry, not three.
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
            // Outside free text, a ';' may belong to the value. In `a;b;` the first has text after
            // it and the line ends in another, so the statement runs to the last one; in `a; b`
            // the first ';' stands and `b` is reported as junk.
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
    // A run still open, or followed by more text in the plain text form, leaves `stray` true. A
    // run closed just before a ';' that ends its line is kept whole, so a comment may quote a
    // `BO_` line. Where a run is followed by more, it is kept only if that reads on as a value
    // description.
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

// Walks leadWords words, then pairs of number and quoted text. With two lead words, `100 Gear 0
// "P" 1 "R";` ends at the ';'. Null means the form does not fit. The result is a ';', the end of
// the text, or, when *kind is changed, the line break to cut before.
const QChar *DbcLexer::valueFormEnd(const QChar *p, int leadWords, DbcStatementEnd::Kind *kind)
{
    const QChar *lineBreak = nullptr; // before a line that begins with a keyword
    // Returns false at a break before a keyword line, leaving it in lineBreak: between pairs that
    // means a missing ';', among the lead words a failed form.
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
        // A quote closes the text only if what follows fits the form, so in `1 "5" disc" 2 "On"`
        // the quote after 5 stays in the text and the one after `disc` closes it.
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
                // The text was not closed before a new statement began, so the first line-ending
                // ';' seen in it ends this statement. Had a closing quote come first, that ';'
                // would have been part of the text.
                if (lineEnd && lineStartsStatement(q + 1))
                    return lineEnd;
                // Without such a ';', only a line that would change the database cuts the text; an
                // ordinary sentence starting with a keyword remains in it.
                const QStringView keyword = lineKeyword(q + 1);
                if ((keyword == u"SG_" || lineStartKeywords().contains(keyword))
                    && takesEffect(keyword, lineFrom(keyword.data() + keyword.size()))) {
                    *kind = DbcStatementEnd::UnpairedQuote;
                    return q;
                }
            }
        }
        if (!close) {
            // Only a scan that found neither kind of end is remembered, since a line-ending ';'
            // could still serve a later text.
            if (!lineEnd)
                m_noValueCloseFrom = p + 1;
            return lineEnd;
        }
        p = close + 1;
    }
}

// Beyond the ends valueTextEndsBefore() accepts, a quote also closes when only white space
// separates it from a keyword line, which covers a description with its ';' missing.
bool DbcLexer::closesValueText(const QChar *after) const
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

bool DbcLexer::lineStartsStatement(const QChar *p) const
{
    return lineStartKeywords().contains(lineKeyword(p));
}

// Needs lineBreak to point at a `\n`, since the cursor goes just past it; nextLine is the number
// of the line there. A `\r` before the break is dropped from the view.
QStringView DbcLexer::endBeforeBreak(const QChar *start, const QChar *lineBreak, int nextLine, DbcStatementEnd *how)
{
    m_at = lineBreak + 1;
    m_line = nextLine;
    how->nextLine = nextLine;
    const QChar *end = lineBreak > start && lineBreak[-1] == u'\r' ? lineBreak - 1 : lineBreak;
    return QStringView(start, end);
}

// Reads *p unchecked, so p must lie before m_end. A `\r` without a following `\n` is no line
// break.
bool DbcLexer::lineBreakAt(const QChar *p) const
{
    return *p == u'\n' || (*p == u'\r' && p + 1 < m_end && p[1] == u'\n');
}

QStringView DbcLexer::lineFrom(const QChar *p) const
{
    const QChar *end = p;
    while (end < m_end && *end != u'\n')
        ++end;
    return QStringView(p, end);
}

bool DbcLexer::blankToLineEnd(const QChar *p) const
{
    while (p < m_end && *p != u'\n' && p->isSpace())
        ++p;
    return p == m_end || *p == u'\n';
}

// Any other character after a ';' clears the find, so the result is the last ';' with only blanks
// behind it, or null.
const QChar *DbcLexer::lineEndingSemicolon(const QChar *p) const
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

// Accepts a blank rest, or another statement on the same line with its quotes paired: `BO_ 200 B:
// 8 X` passes, `BA_ "x` does not.
bool DbcLexer::plainAfterSemicolon(const QChar *p) const
{
    const QStringView rest = lineFrom(p).trimmed();
    if (rest.isEmpty())
        return true;
    if (!lineStartKeywords().contains(lineKeyword(rest.data())))
        return false;
    return rest.count(u'"') % 2 == 0;
}

// Further semicolons and blanks are not junk, nor is a rest that begins with a keyword, which can
// be read as the next statement.
bool DbcLexer::junkAt(const QChar *p) const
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

// Stays on its line: a blank line gives an empty view. Even then the view points into the text,
// and callers rely on that to find the rest of the line from its end.
QStringView DbcLexer::lineKeyword(const QChar *p) const
{
    while (p < m_end && isLineBlank(*p))
        ++p;
    const QChar *word = p;
    while (p < m_end && isKeywordChar(*p))
        ++p;
    return QStringView(word, p);
}

} // namespace vtl::dbc
