#pragma once

#include "comm/can/canbittiming.h"

#include <QList>
#include <QtGlobal>

namespace vtl {

// Register values that the classic (BTR) ZLG models use for the standard rates.
struct ZlgStandardBtr
{
    quint32 bitrate;
    quint16 btr0btr1;
};

const QList<ZlgStandardBtr> &zlgStandardBtrTable();

// BTR0 (high byte) and BTR1 (low byte) back into quanta; triple sampling is not decoded.
CanBitTiming canBitTimingFromBtr(quint16 btr0btr1);
// The controller clock behind the BTR registers of the classic models.
constexpr quint32 kZlgBtrClockHz = 8000000;
// What the classic models' SJA1000 accepts.
const CanBitTimingLimits &zlgClassicLimits();

} // namespace vtl
