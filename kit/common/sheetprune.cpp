#include "kit/common/sheetprune.h"

#include <QStringList>

namespace SableQt {

namespace {

// Steps over quoted text and brackets of a sheet; true while the character at `i` is inside
// them or opens or closes them.
struct Nesting
{
    QChar quote;
    int brackets = 0;

    bool step(const QString &text, int &i)
    {
        const QChar ch = text.at(i);
        if (!quote.isNull()) {
            if (ch == QLatin1Char('\\'))
                ++i;
            else if (ch == quote)
                quote = QChar();
            return true;
        }
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            quote = ch;
            return true;
        }
        if (ch == QLatin1Char('[') || ch == QLatin1Char('(')) {
            ++brackets;
            return true;
        }
        if ((ch == QLatin1Char(']') || ch == QLatin1Char(')')) && brackets > 0) {
            --brackets;
            return true;
        }
        return brackets > 0;
    }
};

QString withoutComments(const QString &text)
{
    QString out;
    out.reserve(text.size());
    Nesting nesting;
    for (int i = 0; i < text.size(); ++i) {
        const int at = i;
        if (nesting.quote.isNull() && text.at(i) == QLatin1Char('/') && i + 1 < text.size()
            && text.at(i + 1) == QLatin1Char('*')) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                break;
            i = end + 1;
            out.append(QLatin1Char(' '));
            continue;
        }
        nesting.step(text, i);
        out.append(QStringView(text).mid(at, i - at + 1));
    }
    return out;
}

// Calls `rule` with each rule's selector text and its declaration block, braces included.
template <typename Rule>
void forEachRule(const QString &text, Rule rule)
{
    int i = 0;
    while (i < text.size()) {
        const int open = text.indexOf(QLatin1Char('{'), i);
        if (open < 0)
            return;
        Nesting nesting;
        int depth = 0;
        int close = -1;
        for (int k = open; k < text.size() && close < 0; ++k) {
            if (nesting.step(text, k))
                continue;
            if (text.at(k) == QLatin1Char('{'))
                ++depth;
            else if (text.at(k) == QLatin1Char('}') && --depth == 0)
                close = k;
        }
        if (close < 0)
            return;
        rule(text.mid(i, open - i), QStringView(text).mid(open, close - open + 1));
        i = close + 1;
    }
}

QStringList splitSelectors(const QString &prelude)
{
    QStringList out;
    Nesting nesting;
    int start = 0;
    for (int i = 0; i < prelude.size(); ++i) {
        if (nesting.step(prelude, i))
            continue;
        if (prelude.at(i) == QLatin1Char(',')) {
            out.append(prelude.mid(start, i - start).simplified());
            start = i + 1;
        }
    }
    out.append(prelude.mid(start).simplified());
    out.removeAll(QString());
    return out;
}

// The last compound of a selector: the part that the styled widget itself must match.
QStringView subjectOf(const QString &selector)
{
    Nesting nesting;
    int start = 0;
    for (int i = 0; i < selector.size(); ++i) {
        if (nesting.step(selector, i))
            continue;
        const QChar ch = selector.at(i);
        if (ch.isSpace() || ch == QLatin1Char('>') || ch == QLatin1Char('+') || ch == QLatin1Char('~'))
            start = i + 1;
    }
    return QStringView(selector).mid(start);
}

// Whether the compound requires `[sqw="X"]` for an X of the set.
bool requiresClassOf(QStringView compound, const QSet<QString> &classes)
{
    static const QLatin1String open("[sqw=\"");
    for (qsizetype at = compound.indexOf(open); at >= 0; at = compound.indexOf(open, at + 1)) {
        const qsizetype start = at + open.size();
        const qsizetype end = compound.indexOf(QLatin1String("\"]"), start);
        if (end > start && classes.contains(compound.mid(start, end - start).toString()))
            return true;
    }
    return false;
}

// A declaration block with every run of blanks outside quotes made one blank, and none left
// next to the braces, colons and semicolons nor after a comma between brackets (the arguments
// of rgba() and the gradients, which Qt reads again skipping blanks after each comma): Qt reads
// it the same, with a third of the tokens.
QString compactBlock(QStringView block)
{
    QString out;
    out.reserve(block.size());
    QChar quote;
    bool blank = false;
    int brackets = 0;
    const auto tight = [](QChar ch) {
        return ch == QLatin1Char('{') || ch == QLatin1Char('}') || ch == QLatin1Char(';') || ch == QLatin1Char(':');
    };
    for (qsizetype i = 0; i < block.size(); ++i) {
        const QChar ch = block.at(i);
        if (!quote.isNull()) {
            out.append(ch);
            if (ch == QLatin1Char('\\') && i + 1 < block.size())
                out.append(block.at(++i));
            else if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty() && !tight(out.back()) && !tight(ch)
            && !(brackets > 0 && out.back() == QLatin1Char(',')))
            out.append(QLatin1Char(' '));
        blank = false;
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\''))
            quote = ch;
        else if (ch == QLatin1Char('('))
            ++brackets;
        else if (ch == QLatin1Char(')') && brackets > 0)
            --brackets;
        out.append(ch);
    }
    return out;
}

} // namespace

QString pruneSheet(const QString &sheet, const QSet<QString> &others)
{
    const QString text = withoutComments(sheet);
    QString out;
    out.reserve(text.size());
    forEachRule(text, [&](const QString &prelude, QStringView block) {
        QStringList kept;
        if (prelude.trimmed().startsWith(QLatin1Char('@'))) {
            kept.append(prelude.trimmed());
        } else {
            for (const QString &selector : splitSelectors(prelude)) {
                if (!requiresClassOf(subjectOf(selector), others))
                    kept.append(selector);
            }
        }
        if (kept.isEmpty())
            return;
        out += kept.join(QLatin1Char(','));
        out += compactBlock(block);
    });
    return out;
}

} // namespace SableQt
