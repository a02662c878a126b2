#pragma once

#include "core/expr/exprvalue.h"

namespace vtl {
namespace ExprOps {

// Binary operators of the arithmetic, shift and bit levels.
enum class Binary { Multiply, FloorDivide, Divide, Modulo, Add, Subtract,
                    ShiftLeft, ShiftRight, BitAnd, BitXor, BitOr };
enum class Compare { LessEqual, GreaterEqual, Equal, NotEqual, Less, Greater };
enum class Order { Less, Equal, Greater, Unordered };

// Error wins over Null in either operand; then the operator's own rule.
ExprValue binary(Binary op, const ExprValue &a, const ExprValue &b);
ExprValue power(const ExprValue &a, const ExprValue &b);
ExprValue negate(const ExprValue &a);
ExprValue plus(const ExprValue &a);
ExprValue invert(const ExprValue &a);
ExprValue logicalNot(const ExprValue &a);
// Without a lookup "and"/"or" pass an operand through; with one they follow three-valued logic.
ExprValue logicalAnd(const ExprValue &a, const ExprValue &b, bool threeValued);
ExprValue logicalOr(const ExprValue &a, const ExprValue &b, bool threeValued);

// Three-way comparison of two present values (not Null, not Error); exact across
// integers and doubles.
Order order(const ExprValue &a, const ExprValue &b);
bool holds(Compare op, Order o);

// The built-in functions; the argument count has been checked by the parser.
ExprValue absolute(const ExprValue &x);
ExprValue minimum(const ExprValue *args, int count);
ExprValue maximum(const ExprValue *args, int count);
ExprValue round(const ExprValue &x);
ExprValue round(const ExprValue &x, const ExprValue &digits);
ExprValue clamp(const ExprValue &x, const ExprValue &lo, const ExprValue &hi);

} // namespace ExprOps
} // namespace vtl
