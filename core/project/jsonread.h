#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Reading rules shared by the project checks: a missing or non-text value reads as
// the empty text, a missing or non-boolean value as false.
namespace vtl::jsonread {

// Keys are Latin-1 literals; this keeps look-ups free of conversions.
inline QLatin1String k(const char *key)
{
    return QLatin1String(key);
}

inline QString text(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

inline QString text(const QJsonObject &object, QLatin1String key)
{
    return text(object.value(key));
}

inline QString text(const QJsonObject &object, const QString &key)
{
    return text(object.value(key));
}

inline bool isBlank(const QString &s)
{
    return s.trimmed().isEmpty();
}

inline bool flag(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

inline bool nonEmptyArray(const QJsonValue &value)
{
    return value.isArray() && !value.toArray().isEmpty();
}

inline bool nonEmptyObject(const QJsonValue &value)
{
    return value.isObject() && !value.toObject().isEmpty();
}

} // namespace vtl::jsonread
