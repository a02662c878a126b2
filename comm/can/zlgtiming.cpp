#include "comm/can/zlgtiming.h"

namespace vtl {

const QList<ZlgStandardBtr> &zlgStandardBtrTable()
{
    static const QList<ZlgStandardBtr> table = {
        {10000, 0x311C},  {20000, 0x181C},  {50000, 0x091C},
        {100000, 0x041C}, {125000, 0x031C}, {250000, 0x011C},
        {500000, 0x001C}, {800000, 0x0016}, {1000000, 0x0014},
    };
    return table;
}

CanBitTiming canBitTimingFromBtr(quint16 btr0btr1)
{
    const int btr0 = btr0btr1 >> 8;
    const int btr1 = btr0btr1 & 0xFF;
    return CanBitTiming{(btr0 & 0x3F) + 1, (btr1 & 0x0F) + 1, ((btr1 >> 4) & 0x07) + 1,
                        ((btr0 >> 6) & 0x03) + 1};
}

const CanBitTimingLimits &zlgClassicLimits()
{
    static const CanBitTimingLimits limits{1, 64, 1, 16, 1, 8, 4, 8};
    return limits;
}

} // namespace vtl
