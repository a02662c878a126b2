#include "core/common/localtime.h"

#include <QTimeZone>

#include <algorithm>

namespace vtl {

QDateTime resolveLocalDateTime(const QDate &date, const QTime &time, LocalTimeResolution resolution)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    // The fields read as UTC; every real candidate lies within a day of it.
    const qint64 fields = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    constexpr qint64 dayMs = 86400000;

    const QTimeZone zone = QTimeZone::systemTimeZone();
    qint64 offsets[2];
    const QTimeZone::OffsetData next =
        zone.hasTransitions() ? zone.nextTransition(QDateTime::fromMSecsSinceEpoch(fields - dayMs, Qt::UTC))
                              : QTimeZone::OffsetData();
    if (next.atUtc.isValid() && next.atUtc.toMSecsSinceEpoch() <= fields + dayMs) {
        const qint64 at = next.atUtc.toMSecsSinceEpoch();
        offsets[0] = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(at - 1, Qt::UTC));
        offsets[1] = next.offsetFromUtc;
    } else {
        // No transition near (or no transition data): the offsets a day either side.
        offsets[0] = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(fields - dayMs, Qt::UTC));
        offsets[1] = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(fields + dayMs, Qt::UTC));
    }

    bool found = false;
    qint64 chosen = 0;
    for (const qint64 offset : offsets) {
        const qint64 candidate = fields - offset * 1000;
        // Only a candidate that reads back as the same fields in local time exists.
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(candidate, Qt::LocalTime);
        if (local.date() != date || local.time() != time)
            continue;
        if (!found)
            chosen = candidate;
        else
            chosen = resolution == LocalTimeResolution::PreferBefore ? std::min(chosen, candidate)
                                                                     : std::max(chosen, candidate);
        found = true;
    }
    if (!found)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(chosen, Qt::LocalTime);
}

} // namespace vtl
