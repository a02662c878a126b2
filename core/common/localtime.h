#pragma once

#include <QDateTime>

class QDate;
class QTime;

namespace vtl {

// Which occurrence of a local time that the clock shows twice (autumn change) counts.
enum class LocalTimeResolution { PreferBefore, PreferAfter };

// The local date and time of the fields in the system time zone. A time shown twice gives
// its earlier or later occurrence; a time the clock skips (spring change) gives an invalid
// value, never a shifted one.
QDateTime resolveLocalDateTime(const QDate &date, const QTime &time, LocalTimeResolution resolution);

} // namespace vtl
