// Expressions: evaluating arbitrary texts with and without an input value and point
// look-ups, collecting and renaming their references.
#include "fuzz/fuzzinput.h"

#include "core/expr/compiledexpression.h"
#include "core/expr/expression.h"
#include "core/expr/expressionreferences.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtl;
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));

    // Points whose values depend on the name, so branches on them go both ways.
    const ExpressionLookup lookup = [](const QString &name) -> QVariant {
        switch (name.size() % 4) {
        case 0: return QVariant();
        case 1: return qint64(name.size()) - 2;
        case 2: return 0.5 * double(name.size());
        default: return name.size() % 8 == 3;
        }
    };
    evaluateExpression(text, QVariant(), ExpressionLookup());
    evaluateExpression(text, QVariant(qint64(7)), lookup);
    const QVariant direct = evaluateExpression(text, QVariant(-2.5), lookup);

    // The compiled form must agree with evaluating the text.
    const QVariant compiled = CompiledExpression(text).evaluate(QVariant(-2.5), lookup);
    if (direct.isValid() != compiled.isValid()
        || (direct.isValid() && (direct.typeId() != compiled.typeId() || direct != compiled))) {
        abort();
    }

    bool syntaxOk = false;
    bool usesValue = false;
    QString message;
    const QStringList names = expressionReferences(text, &syntaxOk, &usesValue, &message);
    usesConditionalExpression(text);
    if (!names.isEmpty())
        renameExpressionReferences(text, names.first(), QStringLiteral("new \"name\"'"));
    return 0;
}
