/*
 * Reads decimal text by checking each character itself, so the syntax taken is exactly the one
 * checked here. The two integer parsers deal with the sign and leave the digits to one shared
 * routine, which gives a magnitude or nothing. The real parser walks the whole text first and
 * converts only what passed. No state is kept between calls.
 */
#include "core/common/decimaltext.h"

#include <QLocale>
#include <cmath>

namespace vtl {

namespace {

std::optional<quint64> decimalMagnitude(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 d = quint64(c.unicode() - u'0');
        // Tested before multiplying, as unsigned arithmetic would wrap unnoticed: at
        // 1844674407370955161 a digit 5 passes and gives 2^64 - 1, a 6 is refused.
        if (value > (~quint64(0) - d) / 10)
            return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

qsizetype skipDigits(QStringView text, qsizetype i)
{
    while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9')
        ++i;
    return i;
}

} // namespace

std::optional<double> parseDecimalReal(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    const qsizetype whole = skipDigits(text, i);
    qsizetype end = whole;
    bool digits = whole > i;
    if (end < text.size() && text.at(end) == u'.') {
        const qsizetype fraction = skipDigits(text, end + 1);
        // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
        digits = digits || fraction > end + 1;
        end = fraction;
    }
    if (!digits)
        return std::nullopt;
    if (end < text.size() && (text.at(end) == u'e' || text.at(end) == u'E')) {
        qsizetype exponent = end + 1;
        if (exponent < text.size() && (text.at(exponent) == u'+' || text.at(exponent) == u'-'))
            ++exponent;
        end = skipDigits(text, exponent);
        // An exponent needs a digit of its own: "1e" and "1e+" are refused.
        if (end == exponent)
            return std::nullopt;
    }
    if (end != text.size())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // Overflowing exponents come back as infinite; callers refuse them as not finite.
    if (!ok && !std::isinf(value))
        return std::nullopt;
    return value;
}

std::optional<quint64> parseDecimalUInt64(QStringView text)
{
    if (text.startsWith(u'-'))
        return std::nullopt;
    if (text.startsWith(u'+'))
        text = text.mid(1);
    return decimalMagnitude(text);
}

std::optional<qint64> parseDecimalInt64(QStringView text)
{
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    const std::optional<quint64> magnitude = decimalMagnitude(text);
    if (!magnitude)
        return std::nullopt;
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    if (*magnitude > limit)
        return std::nullopt;
    // Negated while still unsigned, since 2^63 has no positive qint64: 0 - 2^63 wraps to 2^63,
    // which converts to the lowest value.
    return negative ? qint64(0 - *magnitude) : qint64(*magnitude);
}

} // namespace vtl
