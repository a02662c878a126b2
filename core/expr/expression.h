#pragma once

#include "core/expr/expressionparser.h"

#include <QString>
#include <QVariant>

namespace vtl {

// Evaluates an expression of the language shared by bindings, send conversions,
// calculated points, alarm and rule conditions. value is the current input value
// (invalid where there is none); lookup gives data point values and may be empty,
// which also makes "and"/"or" pass their operands through.
// Returns a 64-bit integer, a finite double, a bool, or an invalid QVariant for a
// syntax error, a missing or erroneous result and a non-finite result.
QVariant evaluateExpression(const QString &text, const QVariant &value,
                            const ExpressionLookup &lookup);

} // namespace vtl
