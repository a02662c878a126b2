#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace vtl {

// How a model's bit timing reaches the device.
enum class ZlgTimingKind { Btr = 0, Rate = 1, Fd = 2 };

// One supported ZLG USB CAN adapter model.
struct ZlgModel
{
    const char *name; // Latin-1, as ZLG writes it
    int deviceType;
    int channelCount; // 0: not given, no channel number is refused on its account
    int timingKind;   // ZlgTimingKind
    int termination;  // the termination resistor can be switched
};

// The 15 models; the order matters to detection (the earlier of two equal matches wins).
const QList<ZlgModel> &zlgModels();
// Exact, case-sensitive match of the whole name.
const ZlgModel *findZlgModel(const QString &name);

// Bit rates in bit/s, in table order (descending).
const QList<quint32> &zlgRateBitrates();   // classic models of kind Rate (and Btr)
const QList<quint32> &zlgFdBitrates();     // nominal, kind Fd
const QList<quint32> &zlgFdDataBitrates(); // data phase, kind Fd

} // namespace vtl
