#pragma once

#include <QVariant>

namespace vtl {

// The value of a plain decimal text ("-12", "21.5", "1e3") when it can be read exactly
// without Qt's number readers: a qint64 for digits alone, else a double, with at most 15
// significant digits and a power of ten up to 1e22, so that one multiplication or division
// of exact doubles rounds correctly, as those readers round. No value for any other text
// (signs other than a leading '-', "5.", ".5", more digits, words): the caller asks Qt.
struct PlainDecimal
{
    enum Kind { None, Integer, Double } kind = None;
    qint64 integer = 0;
    double number = 0;

    QVariant toVariant() const { return kind == Integer ? QVariant(integer) : QVariant(number); }
};

template<typename Char>
PlainDecimal readPlainDecimal(const Char *p, qsizetype n)
{
    auto digit = [p](qsizetype i) { return p[i] >= Char('0') && p[i] <= Char('9'); };
    qsizetype i = 0;
    const bool negative = n > 0 && p[0] == Char('-');
    if (negative)
        ++i;
    const qsizetype digitsFrom = i;
    quint64 mantissa = 0;
    while (i < n && digit(i))
        mantissa = mantissa * 10 + quint64(p[i++] - Char('0'));
    qsizetype digits = i - digitsFrom;
    int exponent = 0;
    bool integral = true;
    if (digits > 0 && i < n && p[i] == Char('.')) {
        ++i;
        const qsizetype fractionFrom = i;
        while (i < n && digit(i))
            mantissa = mantissa * 10 + quint64(p[i++] - Char('0'));
        exponent = -int(i - fractionFrom);
        digits = exponent == 0 ? 0 : digits - exponent;
        integral = false;
    }
    if (digits > 0 && i < n && (p[i] == Char('e') || p[i] == Char('E'))) {
        ++i;
        const bool negativeExponent = i < n && p[i] == Char('-');
        if (i < n && (p[i] == Char('-') || p[i] == Char('+')))
            ++i;
        const qsizetype exponentFrom = i;
        int e = 0;
        while (i < n && i - exponentFrom < 4 && digit(i))
            e = e * 10 + int(p[i++] - Char('0'));
        if (i == exponentFrom)
            digits = 0;
        exponent += negativeExponent ? -e : e;
        integral = false;
    }
    if (i != n || digits == 0 || digits > 15 || exponent < -22 || exponent > 22)
        return {};
    if (integral)
        return {PlainDecimal::Integer, negative ? -qint64(mantissa) : qint64(mantissa), 0};
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double value = exponent < 0 ? double(mantissa) / kPowers[-exponent]
                                       : double(mantissa) * kPowers[exponent];
    return {PlainDecimal::Double, 0, negative ? -value : value};
}

} // namespace vtl
