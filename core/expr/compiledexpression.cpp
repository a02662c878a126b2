/*
 * Turns expression text into a flat list of steps once, then runs that list on a value stack for
 * each evaluation. The constructor has the parser fill the program; the public evaluation methods
 * differ in how they supply referenced values, and all end in run(). Evaluation leaves the program
 * unchanged and keeps its stack local. Nothing is skipped while running: both branches of a
 * conditional are computed before one is chosen.
 */
#include "core/expr/compiledexpression.h"

#include "core/expr/expressionparser.h"
#include "core/expr/exproperations.h"

#include <QVarLengthArray>

namespace vtl {

CompiledExpression::CompiledExpression(const QString &text)
{
    // The check-only pass reads every branch, so the steps cover the whole text.
    const ExpressionLookup none; // the parser keeps a reference to it
    ExpressionParser parser(text, ExprValue::error(), none);
    parser.setCheckOnly(true);
    parser.setProgram(&m_program);
    m_valid = parser.parse();
    // Drops the steps and names gathered before a syntax error, so references() is empty for an
    // invalid expression.
    if (!m_valid)
        m_program = ExprProgram();
}

QVariant CompiledExpression::evaluate(const QVariant &value,
                                      const std::function<QVariant(const QString &)> &lookup) const
{
    // An empty name lookup has to stay empty: wrapped in the lambda below it would test as set,
    // which changes the early return and the and/or mode in the other overload.
    if (!lookup)
        return evaluate(value, IndexLookup());
    return evaluate(value, IndexLookup([&](int index) { return lookup(m_program.names.at(index)); }));
}

ExprValue CompiledExpression::referenceValue(const QVariant &v)
{
    return !v.isValid() || v.isNull() ? ExprValue::null() : ExprValue::fromVariant(v);
}

QVariant CompiledExpression::evaluate(const QVariant &value, const IndexLookup &lookup) const
{
    const ExprValue input = ExprValue::fromVariant(value);
    // Without a lookup, an erroneous input ends the evaluation even if the expression never uses
    // the value; with one, the steps still run, since they may need only references.
    if (!lookup && input.kind == ExprValue::Error)
        return QVariant();
    if (!m_valid)
        return QVariant();
    return run(input, bool(lookup), [&lookup](int index) {
        return lookup ? referenceValue(lookup(index)) : ExprValue::error();
    });
}

// The array is indexed without a bounds check, so it must hold at least references().size()
// values. And/or always run here as they do with a lookup.
QVariant CompiledExpression::evaluateValues(const QVariant &value, const ExprValue *references) const
{
    if (!m_valid)
        return QVariant();
    return run(ExprValue::fromVariant(value), true, [references](int index) { return references[index]; });
}

// Operands come before their operator: steps that push 2, 3 and 4, then multiply, then add, take
// the stack from 2, 3, 4 to 2, 12 and then 14.
template <typename Reference>
QVariant CompiledExpression::run(const ExprValue &input, bool threeValued, const Reference &reference) const
{
    QVarLengthArray<ExprValue, 32> stack;
    // Pops the top n values; returns a pointer to the first of them, still readable.
    const auto take = [&stack](int n) {
        // Use the returned pointer before the next append, which writes into the same slots.
        stack.resize(stack.size() - n);
        return stack.data() + stack.size();
    };
    for (const ExprStep &step : m_program.steps) {
        switch (step.op) {
        case ExprStep::Constant:
            stack.append(step.constant);
            break;
        case ExprStep::Value:
            stack.append(input);
            break;
        case ExprStep::Reference:
            stack.append(reference(step.arg));
            break;
        case ExprStep::Binary: {
            const ExprValue *a = take(2);
            stack.append(ExprOps::binary(ExprOps::Binary(step.code), a[0], a[1]));
            break;
        }
        case ExprStep::Power: {
            const ExprValue *a = take(2);
            stack.append(ExprOps::power(a[0], a[1]));
            break;
        }
        case ExprStep::Negate:
            stack.last() = ExprOps::negate(stack.last());
            break;
        case ExprStep::Plus:
            stack.last() = ExprOps::plus(stack.last());
            break;
        case ExprStep::Invert:
            stack.last() = ExprOps::invert(stack.last());
            break;
        case ExprStep::Not:
            stack.last() = ExprOps::logicalNot(stack.last());
            break;
        case ExprStep::And: {
            const ExprValue *a = take(2);
            stack.append(ExprOps::logicalAnd(a[0], a[1], threeValued));
            break;
        }
        case ExprStep::Or: {
            const ExprValue *a = take(2);
            stack.append(ExprOps::logicalOr(a[0], a[1], threeValued));
            break;
        }
        case ExprStep::Compare: {
            const ExprValue *a = take(step.count + 1);
            // A chain: the first comparison that fails, or a missing operand, decides.
            ExprValue result = ExprValue::fromBool(true);
            // Operands are read pairwise, so 1 < 5 < 3 has count 2, passes 1 < 5, fails 5 < 3 and
            // gives false. In 3 < 1 < x the first pair already fails, so a missing x doesn't
            // matter.
            for (int i = 0; i < step.count; ++i) {
                const ExprValue &left = a[i];
                const ExprValue &right = a[i + 1];
                if (left.kind == ExprValue::Error || right.kind == ExprValue::Error) {
                    result = ExprValue::error();
                    break;
                }
                if (left.kind == ExprValue::Null || right.kind == ExprValue::Null) {
                    result = ExprValue::null();
                    break;
                }
                const auto op = ExprOps::Compare(m_program.compareOps.at(step.arg + i));
                if (!ExprOps::holds(op, ExprOps::order(left, right))) {
                    result = ExprValue::fromBool(false);
                    break;
                }
            }
            stack.append(result);
            break;
        }
        case ExprStep::ChooseIf:
        case ExprStep::ChooseCall: {
            const ExprValue *a = take(3);
            // Operands lie in the order they were pushed: the condition is in the middle for "A if
            // C else B" and first for the call form.
            const ExprValue &condition = step.op == ExprStep::ChooseIf ? a[1] : a[0];
            const ExprValue &whenTrue = step.op == ExprStep::ChooseIf ? a[0] : a[1];
            const ExprValue &whenFalse = a[2];
            // A missing condition becomes the result itself. The value is copied because the
            // append below reuses the slot it may come from.
            const ExprValue chosen = condition.isMissing() ? condition
                                   : condition.isTrue()    ? whenTrue
                                                           : whenFalse;
            stack.append(chosen);
            break;
        }
        case ExprStep::Function: {
            const int n = step.count;
            const ExprValue *a = take(n);
            ExprValue out;
            switch (ExprStep::Builtin(step.code)) {
            case ExprStep::Abs:
                out = ExprOps::absolute(a[0]);
                break;
            case ExprStep::Min:
                out = ExprOps::minimum(a, n);
                break;
            case ExprStep::Max:
                out = ExprOps::maximum(a, n);
                break;
            case ExprStep::Round:
                out = n == 1 ? ExprOps::round(a[0]) : ExprOps::round(a[0], a[1]);
                break;
            case ExprStep::Clamp:
                out = ExprOps::clamp(a[0], a[1], a[2]);
                break;
            }
            stack.append(out);
            break;
        }
        }
    }
    // An empty program, as after a syntax error or default construction, leaves no value and so
    // gives an invalid QVariant.
    return stack.size() == 1 ? stack.last().toVariant() : QVariant();
}

} // namespace vtl
