/*
 * Maps a chart's type name to its fixed number of curve slots.
 */
#include "core/project/curvebinding.h"

namespace vtl {

int chartCurveSlots(const QString &type)
{
    if (type == QLatin1String("RealtimeChart"))
        return 8;
    if (type == QLatin1String("DigitalTimingChart"))
        return 32;
    return 0;
}

} // namespace vtl
