#pragma once

#include <QString>

#include <optional>

namespace vtl {

// Stores the message where the caller asked for one; returns false, so a check can
// end with it.
inline bool setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// The same for a function that returns an optional: std::nullopt fits any of them.
inline std::nullopt_t noValue(QString *error, const QString &message)
{
    setError(error, message);
    return std::nullopt;
}

} // namespace vtl
