#pragma once

#include <QString>

namespace vtl {

// Stores the message where the caller asked for one; returns false, so a check can
// end with it.
inline bool setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace vtl
