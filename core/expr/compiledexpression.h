#pragma once

#include "core/expr/exprvalue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace vtl {

// One step of a compiled expression, run on a value stack in order.
struct ExprStep
{
    enum Op : quint8 {
        Constant,   // push constant
        Value,      // push the current input value
        Reference,  // push point references()[arg]
        Binary,     // pop b, a; push ExprOps::binary(code, a, b)
        Power,
        Negate,
        Plus,
        Invert,
        Not,
        And,
        Or,
        Compare,    // pop count + 1 operands; operators are compareOps[arg .. arg + count)
        ChooseIf,   // "A if C else B": pop B, C, A
        ChooseCall, // "ifelse(C, A, B)": pop B, A, C
        Function,   // pop count arguments of built-in function code
    };
    // The built-in functions, as the code of a Function step: the parser's numbering and
    // the evaluator's must be one.
    enum Builtin : quint8 { Abs, Min, Max, Round, Clamp };

    Op op = Constant;
    quint8 code = 0;
    qint32 arg = 0;
    qint32 count = 0;
    ExprValue constant;
};

// What the parser leaves when it compiles: the steps, the chain operators of the
// comparisons, and the referenced names, each once in order of first use.
struct ExprProgram
{
    QList<ExprStep> steps;
    QList<quint8> compareOps;
    QStringList names;
};

// An expression parsed once and then evaluated any number of times with the same result
// as evaluateExpression on its text, without parsing again. Points are looked up by their
// position in references(), so a caller can resolve the names once.
class CompiledExpression
{
public:
    // Returns the value of references()[i]; an invalid QVariant when it has none.
    using IndexLookup = std::function<QVariant(int index)>;

    CompiledExpression() = default; // evaluates to nothing
    explicit CompiledExpression(const QString &text);

    // False for a syntax error: every evaluation then gives an invalid QVariant.
    bool isValid() const { return m_valid; }
    const QStringList &references() const { return m_program.names; }

    // As evaluateExpression(text, value, lookup); an empty lookup has the same meaning.
    QVariant evaluate(const QVariant &value, const IndexLookup &lookup) const;
    QVariant evaluate(const QVariant &value, const std::function<QVariant(const QString &)> &lookup) const;
    // As evaluate() with a look-up, given the value of every name of references() in that
    // order (see referenceValue), so that a caller reads each point once and no call is made.
    QVariant evaluateValues(const QVariant &value, const ExprValue *references) const;

    // A looked-up value as an evaluation takes it: none, or a null one, is Null.
    static ExprValue referenceValue(const QVariant &v);

private:
    template <typename Reference>
    QVariant run(const ExprValue &input, bool threeValued, const Reference &reference) const;

    ExprProgram m_program;
    bool m_valid = false;
};

} // namespace vtl
