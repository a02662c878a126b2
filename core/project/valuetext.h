#pragma once

#include <QString>
#include <QVariant>

namespace vtl {

// Text form of a point or parameter value. Bools as "1"/"0", 64-bit integers and whole doubles in the 64-bit range as exact
// decimal digits, anything else as the binding value text.
QString variantToText(const QVariant &value);

} // namespace vtl
