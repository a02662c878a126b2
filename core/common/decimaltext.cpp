#include "core/common/decimaltext.h"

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
        if (value > (~quint64(0) - d) / 10)
            return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

} // namespace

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
    return negative ? qint64(0 - *magnitude) : qint64(*magnitude);
}

} // namespace vtl
