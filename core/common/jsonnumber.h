#pragma once

#include <QJsonValue>

namespace vtl {

// The value's number; the fallback when it is missing or not a number.
inline double numberOr(const QJsonValue &value, double fallback)
{
    return value.isDouble() ? value.toDouble() : fallback;
}

} // namespace vtl
