#pragma once

#include <QString>
#include <QVariant>

// Stand-in for the project document's value-text service, which is not in the tree
// yet; it keeps the documented behaviour and name, so that callers switch by
// changing the include when the project provides it.
namespace vtl::interim {

// Bools as "1"/"0", 64-bit integers and whole doubles in the 64-bit range as exact
// decimal digits, anything else as the binding value text.
QString variantToText(const QVariant &value);

} // namespace vtl::interim
