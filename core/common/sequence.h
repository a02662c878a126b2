#pragma once

#include <QtGlobal>

namespace vtl {

// Process-wide counter shared by job serials, CAN task ids, send tokens and origin tokens.
// The first value is 1; 0 never names anything.
quint64 nextSequenceNumber();
inline quint64 nextToken() { return nextSequenceNumber(); }

} // namespace vtl
