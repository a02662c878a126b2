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

} // namespace vtl
