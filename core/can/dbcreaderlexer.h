#pragma once

// The DBC reader's lexer: a DBC text statement by statement, with the lines its quotes held,
// and the pieces of a statement that the reader reads the same way. Used by the reader alone.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>

namespace vtl::dbc {

constexpr int kMaxExtendedLength = 1785;

// The statement keywords of the format: a statement that begins with one is read up to its ';'.
const QSet<QString> &statementKeywords();
// Keywords that begin a new statement at the start of a line. SG_ is left out: it also
// appears inside attribute and comment statements, and a signal line follows its BO_ line.
const QSet<QStringView> &lineStartKeywords();

// Digits only, within 32 bits.
std::optional<quint32> readUInt32(QStringView text);
// A blank before a keyword: white space that does not end the line. The main loop and the
// statement lexer's test for a line that starts a statement both use it.
bool isLineBlank(QChar c);
bool isKeywordChar(QChar c);

// A value of a value description: signed 64 bits, or unsigned stored with the same bits.
std::optional<qint64> readDescribedValue(QStringView text);
// Whether a value text may end at the quote before `p`: the statement ends there (at its
// end, or at a ';' that ends its line), or a value and the next text's quote follow, the
// value touching the quote or not.
bool valueTextEndsBefore(QStringView s, qsizetype p);

struct DbcMessageLine
{
    quint32 written = 0; // the id as written
    QString name;
    qint64 length = 0;
};

// A "BO_" line after its keyword; nothing when it is malformed.
std::optional<DbcMessageLine> readMessageLine(QStringView rest);
// The name an "SG_" line gives its signal.
QStringView signalNameOf(QStringView rest);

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

    void skipSpace();

    QStringView keyword();

    QStringView restOfLine();

    // The next line without consuming it.
    QStringView peekLine() const;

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
    QStringView statement(DbcStatementEnd *how, DbcForm form, int leadWords = 0);

    // From here on, the first line whose quotes do not pair, where a text that a stray ';' cut
    // would close as its author wrote it; 0 when no later line has one. Each call starts
    // after the line the last one found, so the whole text is looked at once at most.
    int lineOfClosingQuote();

    // The line where the statement cut before the current line would have ended, read by
    // the lexical rules alone: its next ';' outside quotes, or the end of the text.
    int lineOfLexicalEnd() const;

private:
    // A value description ended by its form (valueFormEnd); false where the form breaks.
    bool valueStatement(DbcStatementEnd *how, int leadWords, QStringView *out);

    // The statement by the lexical rules alone.
    QStringView lexicalStatement(DbcStatementEnd *how, DbcForm form);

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
    const QChar *valueFormEnd(const QChar *p, int leadWords, DbcStatementEnd::Kind *kind);

    // Whether a value text may close at the quote before `after`: the next value and its quote
    // follow, or the statement ends (its ';', the end of the text, or a line that begins with
    // a keyword after blanks).
    bool closesValueText(const QChar *after) const;

    // The line at p begins with a keyword that starts a statement.
    bool lineStartsStatement(const QChar *p) const;

    // A statement that ends before the line break at `lineBreak`; `nextLine` is the line after it.
    QStringView endBeforeBreak(const QChar *start, const QChar *lineBreak, int nextLine, DbcStatementEnd *how);

    bool lineBreakAt(const QChar *p) const;

    // The text from p to the end of its line.
    QStringView lineFrom(const QChar *p) const;

    // Only blanks from p to the end of its line; stops at the first other character.
    bool blankToLineEnd(const QChar *p) const;

    // The last ';' of the line from p on, when only blanks follow it; else null.
    const QChar *lineEndingSemicolon(const QChar *p) const;

    // After a ';' that ends quoted text as written: the rest of its line is blank, or another
    // statement whose quotes pair.
    bool plainAfterSemicolon(const QChar *p) const;

    // After a statement's ';', text on its line that no statement begins: more ';' and
    // blanks are none.
    bool junkAt(const QChar *p) const;

    // The keyword that the line at p begins with after blanks; empty when there is none.
    QStringView lineKeyword(const QChar *p) const;

    const QChar *m_at;
    const QChar *m_end;
    const QChar *m_noClosingQuoteFrom = m_end;
    const QChar *m_noValueCloseFrom = nullptr;
    int m_line = 1;
};

} // namespace vtl::dbc
