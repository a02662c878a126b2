#pragma once

#include <QString>
#include <QtGlobal>

namespace vtl {

// One bit timing in time quanta: a bit lasts 1 + tseg1 + tseg2 quanta and is sampled
// after 1 + tseg1. brp <= 0 means no timing was found.
struct CanBitTiming
{
    int brp = 0;
    int tseg1 = 0;
    int tseg2 = 0;
    int sjw = 0;

    // SJA1000 registers: BTR0 in the high byte, BTR1 (triple sampling off) in the low byte.
    quint16 btr0btr1() const;
};

// What an adapter's controller accepts.
struct CanBitTimingLimits
{
    int brpMin = 1;
    int brpMax = 1;
    int tseg1Min = 1;
    int tseg1Max = 1;
    int tseg2Min = 1;
    int tseg2Max = 1;
    int sjwMax = 1;
    int minQuanta = 1;

    bool check(const CanBitTiming &timing, QString *error = nullptr) const;
};

struct CustomBitTiming
{
    CanBitTiming nominal;
    CanBitTiming data; // meaningful only with hasData
    bool hasData = false;
};

// "500k", "1M", "125000"; 0 when not a positive number that fits a signed 32-bit value.
int parseBitrateText(const QString &text);
// "87.5%" or "87.5" -> 0.875; 0 when invalid.
double parseSamplePointText(const QString &text);
// "BRP,TSEG1,TSEG2,SJW" with an optional second group after ";" for the data phase.
CustomBitTiming parseCustomBitTiming(const QString &text, bool *ok, QString *error = nullptr);
// All zero when no timing meets the bit rate exactly.
CanBitTiming searchCanBitTiming(quint32 clockHz, quint32 bitrate, double samplePoint,
                                const CanBitTimingLimits &limits, int preferredQuanta);

} // namespace vtl
