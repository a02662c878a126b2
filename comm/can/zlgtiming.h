#pragma once

#include "comm/can/canbittiming.h"
#include "core/can/zlgmodel.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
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

struct CanSettings;

// What a ZLG channel is given for its bit timing.
struct ZlgTimingResult
{
    bool hasBtr = false;
    quint16 btr = 0; // BTR0 in the high byte
    // Library values written before the channel is initialised, in order.
    QList<QPair<QByteArray, QByteArray>> values;
    QString description;
    bool ok = false;
};

namespace ZlgTiming {
ZlgTimingResult resolve(const ZlgModel &model, const CanSettings &settings, QString *error);
// Placeholder of the custom-timing field for the model.
QString customHint(const ZlgModel &model);
} // namespace ZlgTiming

struct CanTimingCandidate
{
    int brp = 0;
    int tseg1 = 0;
    int tseg2 = 0;
    int sjw = 0;
    quint16 btr = 0;
    double bitrate = 0;
    double errorPpm = 0;
};

// Every BTR timing at 8 MHz within maxErrorPpm of the target, best first.
QList<CanTimingCandidate> canTimingCandidates(double bitrate, double samplePoint, int sjw,
                                              int maxErrorPpm);
// A pasted ZCANPRO calculator result: a data-phase group exactly when `fd`, `valueCount` values.
bool matchesZcanproResult(const QString &text, bool fd, int valueCount);
// 0.875 -> "87.5%".
QString samplePointText(double samplePoint);
// The model names found in the device names, longest match per name, each once.
QStringList matchZlgModels(const QStringList &deviceNames);

} // namespace vtl
