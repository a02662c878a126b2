#include "core/expr/exprvalue.h"

#include <cmath>
#include <limits>

namespace vtl {

ExprValue ExprValue::fromVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return fromBool(v.toBool());
    case QMetaType::Int:
        return fromInteger(v.toInt());
    case QMetaType::UInt:
        return fromInteger(v.toUInt());
    case QMetaType::LongLong:
        return fromInteger(v.toLongLong());
    case QMetaType::ULongLong: {
        const quint64 u = v.toULongLong();
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            return fromInteger(qint64(u));
        return fromReal(double(u));
    }
    case QMetaType::Double:
        return fromReal(v.toDouble());
    case QMetaType::Float:
        return fromReal(double(v.toFloat()));
    default:
        return error();
    }
}

QVariant ExprValue::toVariant() const
{
    switch (kind) {
    case Integer:
        return QVariant(qint64(integer));
    case Real:
        return std::isfinite(real) ? QVariant(real) : QVariant();
    case Bool:
        return QVariant(integer != 0);
    case Null:
    case Error:
        break;
    }
    return QVariant();
}

} // namespace vtl
