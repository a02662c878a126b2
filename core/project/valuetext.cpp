/*
 * Chooses the text form by the type stored in the variant; whatever falls out of the switch goes
 * to valueToText, so 3.0 gives "3" while 2.5 takes the general path.
 */
#include "core/project/valuetext.h"

#include "core/binding/valueconversion.h"

#include <cmath>

namespace vtl {

QString variantToText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // 2^63 is exact as a double, so the half-open range needs no rounding care.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0
            && d < 9223372036854775808.0)
            return QString::number(qint64(d));
        // NaN, infinities, fractions and numbers outside the range leave the switch here.
        break;
    }
    default:
        break;
    }
    return valueToText(value);
}

} // namespace vtl
