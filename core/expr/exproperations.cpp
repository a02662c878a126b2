/*
 * Carries out the operators and built-in functions on ExprValue, without any state. Trouble is
 * reported through the returned value: a missing operand is passed on, and an impossible or
 * overflowing integer operation gives Error. Bool and Integer share the exact 64-bit path through
 * their integer field, and as soon as a Real takes part the arithmetic is done in double.
 * Comparisons rest on order(), whose result holds() translates for an operator and minimum,
 * maximum and clamp use directly.
 */
#include "core/expr/exproperations.h"

#include <cmath>
#include <limits>

namespace vtl {
namespace ExprOps {

namespace {

constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
// 2 to the 63rd: the first double that no longer fits a signed 64-bit integer.
constexpr double kTwo63 = 9223372036854775808.0;

// Error in either operand wins, then Null; nullptr when both are present.
const ExprValue *missingOperand(const ExprValue &a, const ExprValue &b)
{
    if (a.kind == ExprValue::Error)
        return &a;
    if (b.kind == ExprValue::Error)
        return &b;
    if (a.kind == ExprValue::Null)
        return &a;
    if (b.kind == ExprValue::Null)
        return &b;
    return nullptr;
}

// Takes the builtin's result first so the value is read after it was written.
template <typename Op>
ExprValue checkedInteger(Op op)
{
    qint64 v = 0;
    // The overflow builtins return true when the exact result does not fit; the wrapped v is then
    // dropped.
    const bool overflow = op(&v);
    return overflow ? ExprValue::error() : ExprValue::fromInteger(v);
}

// Floor division and modulo of doubles, with the sign rules of floor division.
void realDivMod(double a, double b, double *floorOut, double *modOut)
{
    double m = std::fmod(a, b);
    double q = (a - m) / b;
    if (m != 0.0 || std::isnan(m)) {
        // fmod takes its sign from a, but a floor remainder needs the sign of b. For -7.0 and 2.0,
        // m is -1 and q is -3; the correction turns them into 1 and -4.
        if ((b < 0) != (m < 0)) {
            m += b;
            q -= 1.0;
        }
    } else {
        // A zero remainder still takes the sign of the divisor.
        m = std::copysign(0.0, b);
    }
    double f;
    if (q != 0.0 || std::isnan(q)) {
        f = std::floor(q);
        // q should be whole here but may be off by a rounding error. If it fell just below the
        // whole number, floor went one too low, and this puts it back.
        if (q - f > 0.5)
            f += 1.0;
    } else {
        f = std::copysign(0.0, a / b);
    }
    *floorOut = f;
    *modOut = m;
}

// Expects operands that are not missing, which binary() has ensured. One body serves both
// operators so that quotient and remainder always match.
ExprValue floorDivide(const ExprValue &a, const ExprValue &b, bool wantModulo)
{
    if (a.isIntegral() && b.isIntegral()) {
        const qint64 x = a.integer;
        const qint64 y = b.integer;
        if (y == 0)
            return ExprValue::error();
        // Kept away from the division below: the smallest qint64 divided by -1 does not fit, and
        // in C++ both / and % are undefined for it.
        if (y == -1) {
            if (wantModulo)
                return ExprValue::fromInteger(0);
            return x == kMin ? ExprValue::error() : ExprValue::fromInteger(-x);
        }
        qint64 q = x / y;
        qint64 r = x % y;
        // C++ truncates towards zero, so an inexact result with differing signs is moved down by
        // one: -7 and 2 give -3 rest -1, corrected to -4 rest 1.
        if (r != 0 && ((r < 0) != (y < 0))) {
            --q;
            r += y;
        }
        return ExprValue::fromInteger(wantModulo ? r : q);
    }
    const double y = b.toDouble();
    if (y == 0.0)
        return ExprValue::error();
    double f, m;
    realDivMod(a.toDouble(), y, &f, &m);
    return ExprValue::fromReal(wantModulo ? m : f);
}

ExprValue shiftLeft(qint64 x, qint64 count)
{
    if (count < 0)
        return ExprValue::error();
    // Comes before the limit on count, so zero shifted by any distance is still zero.
    if (x == 0)
        return ExprValue::fromInteger(0);
    // Shifting a 64-bit value by 64 or more is undefined, so this must precede the shifts in the
    // bounds check.
    if (count >= 64)
        return ExprValue::error();
    // Doubling count times stays in range exactly when x lies within these bounds.
    if (x > (kMax >> count) || x < (kMin >> count))
        return ExprValue::error();
    // Shifted as unsigned, because a left shift of a negative signed value is undefined before
    // C++20.
    return ExprValue::fromInteger(qint64(quint64(x) << count));
}

// Squares base and multiplies it in for each set bit of the exponent, which must not be negative.
// 3 ** 5 (binary 101) takes 3, skips 9 and takes 81, giving 243. Exponent 0 gives 1 for every
// base.
ExprValue integerPower(qint64 base, qint64 exponent)
{
    qint64 result = 1;
    quint64 e = quint64(exponent);
    for (;;) {
        if (e & 1u) {
            if (__builtin_mul_overflow(result, base, &result))
                return ExprValue::error();
        }
        e >>= 1;
        // Leaving before the last squaring matters: 2 ** 62 ends with base at 2^32, whose square
        // would overflow although the result fits.
        if (!e)
            break;
        // Squared only while bits remain: an overflow here means the result cannot fit.
        if (__builtin_mul_overflow(base, base, &base))
            return ExprValue::error();
    }
    return ExprValue::fromInteger(result);
}

// Converting i to double can round it, so a tie between doubles is not yet equality.
// 9007199254740993 rounds to 9007199254740992.0 and ties with that real, but the integer
// comparison at the end still finds it greater.
Order orderIntegerReal(qint64 i, double r)
{
    if (std::isnan(r))
        return Order::Unordered;
    const double di = double(i);
    if (di < r)
        return Order::Less;
    if (di > r)
        return Order::Greater;
    // Equal as doubles: r is a whole number in [-2^63, 2^63], compare exactly.
    if (r >= kTwo63)
        return Order::Less;
    const qint64 ri = qint64(r);
    return i < ri ? Order::Less : (i > ri ? Order::Greater : Order::Equal);
}

// Equal and Unordered read the same from both sides and stay as they are.
Order flip(Order o)
{
    switch (o) {
    case Order::Less: return Order::Greater;
    case Order::Greater: return Order::Less;
    default: return o;
    }
}

// A double rounded to an Integer, halves away from zero.
ExprValue roundToInteger(double x)
{
    if (!std::isfinite(x))
        return ExprValue::error();
    const double r = std::round(x);
    // Converting a double outside the qint64 range is undefined, so the size is checked before the
    // cast.
    if (std::fabs(r) >= kTwo63)
        return ExprValue::error();
    return ExprValue::fromInteger(qint64(r));
}

} // namespace

// Missing operands are dealt with first; below that line both sides are Bool, Integer or Real.
// Integer sums and products that do not fit become Error, while those of reals may become
// infinite.
ExprValue binary(Binary op, const ExprValue &a, const ExprValue &b)
{
    if (const ExprValue *m = missingOperand(a, b))
        return *m;
    const bool integral = a.isIntegral() && b.isIntegral();
    switch (op) {
    case Binary::Add:
        if (integral)
            return checkedInteger([&](qint64 *r) { return __builtin_add_overflow(a.integer, b.integer, r); });
        return ExprValue::fromReal(a.toDouble() + b.toDouble());
    case Binary::Subtract:
        if (integral)
            return checkedInteger([&](qint64 *r) { return __builtin_sub_overflow(a.integer, b.integer, r); });
        return ExprValue::fromReal(a.toDouble() - b.toDouble());
    case Binary::Multiply:
        if (integral)
            return checkedInteger([&](qint64 *r) { return __builtin_mul_overflow(a.integer, b.integer, r); });
        return ExprValue::fromReal(a.toDouble() * b.toDouble());
    // Always gives a Real, even for 4 / 2. A zero divisor is Error for integers and reals alike.
    case Binary::Divide: {
        const double y = b.toDouble();
        if (y == 0.0)
            return ExprValue::error();
        return ExprValue::fromReal(a.toDouble() / y);
    }
    case Binary::FloorDivide:
        return floorDivide(a, b, false);
    case Binary::Modulo:
        return floorDivide(a, b, true);
    case Binary::ShiftLeft:
        if (!integral)
            return ExprValue::error();
        return shiftLeft(a.integer, b.integer);
    case Binary::ShiftRight:
        if (!integral || b.integer < 0)
            return ExprValue::error();
        // A distance of 63 already leaves just 0 or -1, so larger ones are cut to it; shifting by
        // 64 or more would be undefined.
        return ExprValue::fromInteger(a.integer >> (b.integer >= 63 ? 63 : b.integer));
    case Binary::BitAnd:
    case Binary::BitXor:
    case Binary::BitOr: {
        if (!integral)
            return ExprValue::error();
        const qint64 v = op == Binary::BitAnd ? (a.integer & b.integer)
                       : op == Binary::BitXor ? (a.integer ^ b.integer)
                                              : (a.integer | b.integer);
        // Two Bools stay Bool; if either side is an Integer, the result is one too.
        if (a.kind == ExprValue::Bool && b.kind == ExprValue::Bool)
            return ExprValue::fromBool(v != 0);
        return ExprValue::fromInteger(v);
    }
    }
    return ExprValue::error();
}

// Integers with an exponent of at least zero are computed exactly. A negative exponent goes
// through double, so 2 ** -1 is 0.5.
ExprValue power(const ExprValue &a, const ExprValue &b)
{
    if (const ExprValue *m = missingOperand(a, b))
        return *m;
    if (a.isIntegral() && b.isIntegral() && b.integer >= 0)
        return integerPower(a.integer, b.integer);
    const double x = a.toDouble();
    const double y = b.toDouble();
    // Zero to a negative power would be a division by zero, so it is Error as in binary().
    if (x == 0.0 && y < 0.0 && std::isfinite(y))
        return ExprValue::error();
    // A negative base with a fractional exponent has no real result, for instance (-8) ** 0.5.
    if (x < 0.0 && std::isfinite(x) && std::isfinite(y) && y != std::floor(y))
        return ExprValue::error();
    const double r = std::pow(x, y);
    // An infinity that arises from finite operands counts as overflow. Infinite operands may still
    // give an infinite result.
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y))
        return ExprValue::error();
    return ExprValue::fromReal(r);
}

ExprValue negate(const ExprValue &a)
{
    if (a.isMissing())
        return a;
    if (a.kind == ExprValue::Real)
        return ExprValue::fromReal(-a.real);
    // The smallest qint64 has no positive counterpart.
    if (a.integer == kMin)
        return ExprValue::error();
    return ExprValue::fromInteger(-a.integer);
}

// Not quite a no-op: a Bool comes back as an Integer.
ExprValue plus(const ExprValue &a)
{
    if (a.isMissing() || a.kind == ExprValue::Real)
        return a;
    return ExprValue::fromInteger(a.integer);
}

// For integers ~x equals -x - 1, so ~5 is -6. Reals have no bit pattern to invert here and give
// Error.
ExprValue invert(const ExprValue &a)
{
    if (a.isMissing())
        return a;
    if (a.kind == ExprValue::Real)
        return ExprValue::error();
    return ExprValue::fromInteger(~a.integer);
}

ExprValue logicalNot(const ExprValue &a)
{
    if (a.isMissing())
        return a;
    return ExprValue::fromBool(!a.isTrue());
}

namespace {

// Three-valued "and"/"or"; decisive is the truth value that settles the result.
ExprValue threeValued(const ExprValue &a, const ExprValue &b, bool decisive)
{
    if (a.kind == ExprValue::Error)
        return a;
    if (a.kind != ExprValue::Null && a.isTrue() == decisive)
        return ExprValue::fromBool(decisive);
    if (b.kind == ExprValue::Error)
        return b;
    if (b.kind != ExprValue::Null && b.isTrue() == decisive)
        return ExprValue::fromBool(decisive);
    if (a.kind == ExprValue::Null || b.kind == ExprValue::Null)
        return ExprValue::null();
    return ExprValue::fromBool(!decisive);
}

} // namespace

ExprValue logicalAnd(const ExprValue &a, const ExprValue &b, bool threeValuedLogic)
{
    if (threeValuedLogic)
        return threeValued(a, b, false);
    // Hands back an operand itself: "2 and 3" is 3 and "0 and 3" is 0. A missing left side is
    // returned as it is.
    return !a.isMissing() && a.isTrue() ? b : a;
}

ExprValue logicalOr(const ExprValue &a, const ExprValue &b, bool threeValuedLogic)
{
    if (threeValuedLogic)
        return threeValued(a, b, true);
    return a.isMissing() || a.isTrue() ? a : b;
}

// Expects values that are not missing. Kinds do not matter, only the number, so a Bool compares
// through its integer field.
Order order(const ExprValue &a, const ExprValue &b)
{
    if (a.isIntegral() && b.isIntegral())
        return a.integer < b.integer ? Order::Less
             : (a.integer > b.integer ? Order::Greater : Order::Equal);
    if (a.isIntegral())
        return orderIntegerReal(a.integer, b.real);
    // The helper wants the integer first, so the operands are swapped and the answer is turned
    // round.
    if (b.isIntegral())
        return flip(orderIntegerReal(b.integer, a.real));
    if (std::isnan(a.real) || std::isnan(b.real))
        return Order::Unordered;
    return a.real < b.real ? Order::Less : (a.real > b.real ? Order::Greater : Order::Equal);
}

// With a NaN involved the order is Unordered, which makes NotEqual true and the other operators
// false.
bool holds(Compare op, Order o)
{
    switch (op) {
    case Compare::Less: return o == Order::Less;
    case Compare::LessEqual: return o == Order::Less || o == Order::Equal;
    case Compare::Greater: return o == Order::Greater;
    case Compare::GreaterEqual: return o == Order::Greater || o == Order::Equal;
    case Compare::Equal: return o == Order::Equal;
    case Compare::NotEqual: return o != Order::Equal;
    }
    return false;
}

ExprValue absolute(const ExprValue &x)
{
    if (x.isMissing())
        return x;
    if (x.kind == ExprValue::Real)
        return ExprValue::fromReal(std::fabs(x.real));
    if (x.integer == kMin)
        return ExprValue::error();
    return ExprValue::fromInteger(x.integer < 0 ? -x.integer : x.integer);
}

namespace {

// Error anywhere wins over Null anywhere.
const ExprValue *missingArgument(const ExprValue *args, int count)
{
    const ExprValue *null = nullptr;
    for (int i = 0; i < count; ++i) {
        if (args[i].kind == ExprValue::Error)
            return &args[i];
        if (args[i].kind == ExprValue::Null && !null)
            null = &args[i];
    }
    return null;
}

} // namespace

// Needs at least one argument, as args[0] is read unchecked. On a tie the earlier argument stays,
// with its kind: 1 and 1.0 give the Integer. A NaN is returned only if it comes first, because
// nothing is Less than it.
ExprValue minimum(const ExprValue *args, int count)
{
    if (const ExprValue *m = missingArgument(args, count))
        return *m;
    ExprValue best = args[0];
    for (int i = 1; i < count; ++i) {
        if (order(args[i], best) == Order::Less)
            best = args[i];
    }
    return best;
}

ExprValue maximum(const ExprValue *args, int count)
{
    if (const ExprValue *m = missingArgument(args, count))
        return *m;
    ExprValue best = args[0];
    for (int i = 1; i < count; ++i) {
        const Order o = order(args[i], best);
        // Unordered replaces best as well, so a NaN is taken when it is met and dropped again for
        // the next argument: 1, NaN, 2 gives 2.
        if (o == Order::Greater || o == Order::Unordered)
            best = args[i];
    }
    return best;
}

// Gives an Integer for reals too: 2.5 becomes 3 and -2.5 becomes -3. The form with digits keeps a
// Real a Real.
ExprValue round(const ExprValue &x)
{
    if (x.isMissing())
        return x;
    if (x.isIntegral())
        return ExprValue::fromInteger(x.integer);
    return roundToInteger(x.real);
}

ExprValue round(const ExprValue &x, const ExprValue &digits)
{
    const ExprValue args[] = {x, digits};
    if (const ExprValue *m = missingArgument(args, 2))
        return *m;
    if (!digits.isIntegral())
        return ExprValue::error();
    const qint64 n = digits.integer;
    if (x.kind == ExprValue::Real) {
        const double v = x.real;
        if (!std::isfinite(v))
            return ExprValue::error();
        // Keeps the power of ten below within the range of a double.
        if (n > 300)
            return x;
        if (n >= 0) {
            const double p = std::pow(10.0, double(n));
            const double scaled = v * p;
            // A value this large has no digits left at that place, so rounding would not change
            // it.
            if (!std::isfinite(scaled))
                return x;
            return ExprValue::fromReal(std::round(scaled) / p);
        }
        if (n >= -300) {
            const double p = std::pow(10.0, double(-n));
            // Negative digits round in front of the decimal point: 1234.0 with -2 becomes 12.34,
            // then 12, then 1200.0.
            return ExprValue::fromReal(std::round(v / p) * p);
        }
        return ExprValue::fromReal(0.0);
    }
    if (n >= 0)
        return ExprValue::fromInteger(x.integer);
    if (n < -18)
        return ExprValue::fromInteger(0);
    const double p = std::pow(10.0, double(-n));
    const double r = std::round(double(x.integer) / p) * p;
    // Rounding up can leave the integer range: 9223372036854775807 with -14 digits becomes 92234 *
    // 10^14, which is above 2^63.
    if (!std::isfinite(r) || std::fabs(r) >= kTwo63)
        return ExprValue::error();
    return ExprValue::fromInteger(qint64(r));
}

// Returns one of its arguments untouched, so the kind may change with the bound: 5 clamped to 0
// and 2.5 is the Real 2.5.
ExprValue clamp(const ExprValue &x, const ExprValue &lo, const ExprValue &hi)
{
    const ExprValue args[] = {x, lo, hi};
    if (const ExprValue *m = missingArgument(args, 3))
        return *m;
    const Order bounds = order(lo, hi);
    // Crossed bounds, or a NaN among them, leave no valid range and give Error.
    if (bounds == Order::Greater || bounds == Order::Unordered)
        return ExprValue::error();
    if (order(x, lo) == Order::Less)
        return lo;
    const Order upper = order(x, hi);
    // A NaN in x is not Less than lo, so it gets this far and ends up as hi.
    if (upper == Order::Greater || upper == Order::Unordered)
        return hi;
    return x;
}

} // namespace ExprOps
} // namespace vtl
