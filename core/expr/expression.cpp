#include "core/expr/expression.h"

namespace vtl {

QVariant evaluateExpression(const QString &text, const QVariant &value,
                            const ExpressionLookup &lookup)
{
    const ExprValue input = ExprValue::fromVariant(value);
    if (!lookup && input.kind == ExprValue::Error)
        return QVariant();

    ExpressionParser parser(text, input, lookup);
    // Both conditional forms contain "if"; only then is a recording pass worth its cost.
    if (text.contains(QLatin1String("if"))) {
        parser.setCheckOnly(true);
        if (!parser.parse())
            return QVariant();
        parser.setCheckOnly(false);
    }
    ExprValue result;
    if (!parser.parse(&result))
        return QVariant();
    return result.toVariant();
}

} // namespace vtl
