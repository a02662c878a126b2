#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace vtl {

// One classic or CAN FD frame, or a payload reassembled by a multi-frame transport.
// A flat value: copied on every receive and send path, the payload is shared.
struct CanFrame
{
    quint32 id = 0; // 11 or 29 bits, no flag bits
    bool extended = false;
    bool fd = false;
    bool brs = false;
    bool remote = false;
    bool error = false;
    QByteArray data; // a remote frame holds as many zero bytes as it requests
    qint64 timestampMs = 0;  // wall clock, ms since the epoch; 0 = not set
    qint64 monotonicMs = -1; // monotonicMillis(); -1 = not set
    quint64 txSequence = 0;  // tracked transmission of the sending link; 0 = untracked
    bool initialStateMapped = false;
    quint16 transportFrames = 0; // frames a reassembled payload came in; 0 = single frame
    quint64 transferId = 0;      // transport transfer that sent this frame
    bool isoTp = false;          // ISO-TP segment (transportFrames 0) or payload
};

int canDlcToLength(int dlc);
int canLengthToDlc(int length);
bool isValidCanFdLength(int length);
// -1 when negative or above 64.
int roundUpCanFdLength(int length);
// Appends zero bytes up to the next valid CAN FD length; false above 64 bytes.
bool padToCanFdLength(QByteArray &data);

// Identifier, marks and data bytes; no time stamp.
QString canFrameText(const CanFrame &frame);

// Worst-case bus time of the frame with bit stuffing, in seconds.
double canFrameBusSeconds(const CanFrame &frame, double nominalBitrate, double dataBitrate);

// Monotonic clock in whole milliseconds; never goes backwards.
qint64 monotonicMillis();

} // namespace vtl

Q_DECLARE_METATYPE(vtl::CanFrame)
