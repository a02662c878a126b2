/*
 * Inspects and rewrites expression text without evaluating it. Each public function runs an
 * ExpressionParser in check-only mode, attaches just the collector it needs before parse(), and
 * builds its answer from what was gathered. The Error value and the empty lookup handed to the
 * parser are mere placeholders in that mode.
 */
#include "core/expr/expressionreferences.h"

#include "core/expr/expressionparser.h"

namespace vtl {

namespace {

// The parser keeps a reference to the lookup, so a temporary would dangle; this static one
// outlives every parser.
const ExpressionLookup &noLookup()
{
    static const ExpressionLookup none;
    return none;
}

} // namespace

QStringList expressionReferences(const QString &text, bool *syntaxOk, bool *usesValue,
                                 QString *errorMessage)
{
    QStringList names;
    // Starts as false because the parser only ever sets the flag.
    bool uses = false;
    ExpressionParser parser(text, ExprValue::error(), noLookup());
    parser.setCheckOnly(true);
    parser.setNameCollector(&names);
    parser.setUsesValueFlag(&uses);
    const bool ok = parser.parse();
    if (syntaxOk)
        *syntaxOk = ok;
    if (usesValue)
        *usesValue = uses;
    if (errorMessage)
        *errorMessage = parser.errorMessage();
    return names;
}

// Compares unescaped names but cuts raw spans. Renaming a to bc in T["a"] + 1 copies up to
// position 3, adds bc and resumes at position 4.
QString renameExpressionReferences(const QString &text, const QString &oldName,
                                   const QString &newName)
{
    QList<ReferenceSpan> spans;
    ExpressionParser parser(text, ExprValue::error(), noLookup());
    parser.setCheckOnly(true);
    parser.setReferenceCollector(&spans);
    if (!parser.parse())
        return text;

    // Built front to back in one pass: replacing in place would move the rest of the
    // text once per renamed reference.
    QString out;
    qsizetype copied = 0;
    bool renamed = false;
    for (const ReferenceSpan &span : std::as_const(spans)) {
        // The spans come in text order, so copied only moves forward.
        if (span.name != oldName || span.start < copied)
            continue;
        QString escaped = newName;
        // Backslashes first: in the other order the ones added in front of quotes would be
        // doubled.
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        escaped.replace(span.quote, QString(QLatin1Char('\\')) + span.quote);
        out += QStringView(text).mid(copied, span.start - copied);
        out += escaped;
        copied = span.start + span.length;
        renamed = true;
    }
    if (!renamed)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

bool usesConditionalExpression(const QString &text)
{
    // Both conditional forms contain "if", so its absence settles the matter without a parse. Its
    // presence does not, as T["if"] shows.
    if (!text.contains(QLatin1String("if")))
        return false;
    ExpressionParser parser(text, ExprValue::error(), noLookup());
    parser.setCheckOnly(true);
    return parser.parse() && !parser.conditionals().isEmpty();
}

} // namespace vtl
