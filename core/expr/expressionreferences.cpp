#include "core/expr/expressionreferences.h"

#include "core/expr/expressionparser.h"

namespace vtl {

namespace {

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

QString renameExpressionReferences(const QString &text, const QString &oldName,
                                   const QString &newName)
{
    QList<ReferenceSpan> spans;
    ExpressionParser parser(text, ExprValue::error(), noLookup());
    parser.setCheckOnly(true);
    parser.setReferenceCollector(&spans);
    if (!parser.parse())
        return text;

    QString out = text;
    // From the last span to the first, so earlier positions stay valid.
    for (auto it = spans.crbegin(); it != spans.crend(); ++it) {
        if (it->name != oldName)
            continue;
        QString escaped = newName;
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        escaped.replace(it->quote, QString(QLatin1Char('\\')) + it->quote);
        out.replace(it->start, it->length, escaped);
    }
    return out;
}

bool usesConditionalExpression(const QString &text)
{
    if (!text.contains(QLatin1String("if")))
        return false;
    ExpressionParser parser(text, ExprValue::error(), noLookup());
    parser.setCheckOnly(true);
    return parser.parse() && !parser.conditionals().isEmpty();
}

} // namespace vtl
