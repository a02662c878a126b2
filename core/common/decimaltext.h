#pragma once

#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace vtl {

// Strict decimal integers: an optional sign and digits, nothing else (no blanks,
// base prefixes, group separators or fractions); out of range gives nothing.
std::optional<qint64> parseDecimalInt64(QStringView text);
// The same for unsigned values; a "+" sign is taken, a "-" sign is not.
std::optional<quint64> parseDecimalUInt64(QStringView text);
// A decimal number in C syntax: an optional sign, digits with an optional point, an
// optional exponent; nothing else (no blanks, group separators, "inf" or "nan"). A value
// too large for a double comes back infinite, for the caller to refuse.
std::optional<double> parseDecimalReal(QStringView text);

} // namespace vtl
