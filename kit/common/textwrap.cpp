/*
 * Wraps text to a width in columns, where East Asian wide characters and many pictographs take
 * two. wrapText() splits the text into paragraphs, reduces their blanks and hands those that are
 * too wide to wrapLine(). That fills lines with the tokens of groupTokens(), which consist of
 * whole graphemes, so a break never falls inside a grapheme.
 */
#include "kit/common/textwrap.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace SableQt {

namespace {

struct Range
{
    uint first;
    uint last;
};

// Both ends of a range belong to it; a code point outside them all counts as one column.
const Range kWideRanges[] = {
    {0x1100, 0x115F}, {0x2329, 0x232A}, {0x2E80, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
    {0xFE10, 0xFE19}, {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

int tokenWidth(const QStringList &token)
{
    int width = 0;
    for (const QString &grapheme : token)
        width += graphemeWidth(grapheme);
    return width;
}

} // namespace

int codePointWidth(uint codePoint)
{
    for (const Range &range : kWideRanges) {
        if (codePoint >= range.first && codePoint <= range.last)
            return 2;
    }
    return 1;
}

int graphemeWidth(const QString &grapheme)
{
    if (grapheme.isEmpty())
        return 0;
    // The first code point alone decides: "e" with a combining accent is 1 wide, and an emoji
    // joined from several is as wide as its first. Beyond U+FFFF that code point takes two UTF-16
    // units, which must be combined before the lookup.
    uint codePoint = grapheme.at(0).unicode();
    if (grapheme.at(0).isHighSurrogate() && grapheme.size() >= 2 && grapheme.at(1).isLowSurrogate())
        codePoint = QChar::surrogateToUcs4(grapheme.at(0), grapheme.at(1));
    return codePointWidth(codePoint);
}

QStringList splitGraphemes(const QString &text)
{
    QStringList graphemes;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            graphemes.append(text.mid(start, end - start));
        start = end;
    }
    return graphemes;
}

QList<QStringList> groupTokens(const QStringList &graphemes)
{
    enum Kind { Space, Narrow, Wide };
    QList<QStringList> tokens;
    Kind previous = Space;
    for (const QString &grapheme : graphemes) {
        const Kind kind = (!grapheme.isEmpty() && grapheme.at(0).isSpace()) ? Space
                          : graphemeWidth(grapheme) == 1                     ? Narrow
                                                                             : Wide;
        // Only neighbouring narrow graphemes merge into a word. Blanks and wide graphemes stay
        // single, so a line can break between any two wide ones.
        if (!tokens.isEmpty() && kind == Narrow && previous == Narrow)
            tokens.last().append(grapheme);
        else
            tokens.append(QStringList{grapheme});
        previous = kind;
    }
    return tokens;
}

QString wrapLine(const QString &paragraph, int width)
{
    QStringList lines;
    QString line;
    int w = 0;
    // Ends the current line without its trailing blanks. Setting w to 0 is what marks the next
    // line as still empty.
    const auto flush = [&] {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        lines.append(line.left(end));
        line.clear();
        w = 0;
    };
    for (const QStringList &token : groupTokens(splitGraphemes(paragraph))) {
        // No line begins with a blank: the break already separates the words.
        if (w == 0 && token.size() == 1 && token.first() == QLatin1String(" "))
            continue;
        const int t = tokenWidth(token);
        // With width 5, "ab cde" puts "ab" and the blank on the line (3 columns); "cde" would make
        // 6, so "ab" is flushed and "cde" starts the next line.
        if (w + t <= width) {
            line += token.join(QString());
            w += t;
            // Closing a full line at once lets the blank that follows be skipped as a leading one;
            // otherwise it would be carried over to the next line.
            if (w == width)
                flush();
            continue;
        }
        if (w > 0)
            flush();
        // A token wider than a line is cut between graphemes: "abcdefg" at width 3 gives "abc",
        // "def" and an open line "g" that later tokens may continue.
        for (const QString &grapheme : token) {
            const int g = graphemeWidth(grapheme);
            // Without the test of w, a grapheme wider than the whole line, such as a wide one at
            // width 1, would first flush an empty line.
            if (w > 0 && w + g > width)
                flush();
            line += grapheme;
            w += g;
        }
    }
    if (w > 0)
        flush();
    return lines.join(QLatin1Char('\n'));
}

QString wrapText(const QString &text, int width)
{
    if (width <= 0)
        width = 1;
    // "\r\n" stands first so that the pair counts as one break and not as two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList paragraphs = text.split(breaks);
    for (QString &paragraph : paragraphs) {
        QString normal;
        normal.reserve(paragraph.size());
        bool inBlank = false;
        for (const QChar c : paragraph) {
            // Any run of white space becomes one plain blank, the only kind wrapLine() drops at a
            // line start.
            if (c.isSpace()) {
                if (!inBlank)
                    normal += QLatin1Char(' ');
                inBlank = true;
            } else {
                normal += c;
                inBlank = false;
            }
        }
        paragraph = normal.trimmed();
        // The whole paragraph is measured as if it were one token; one that fits, or is empty,
        // stays a single line.
        if (tokenWidth(splitGraphemes(paragraph)) > width)
            paragraph = wrapLine(paragraph, width);
    }
    return paragraphs.join(QLatin1Char('\n'));
}

} // namespace SableQt
