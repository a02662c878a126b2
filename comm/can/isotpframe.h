#pragma once

#include "core/can/canframe.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vtl {

enum class IsoTpPduKind { SingleFrame = 0, FirstFrame = 1, FirstFrameTooLong = 2, ConsecutiveFrame = 3, FlowControl = 4 };

// One received frame read by its protocol control information.
struct IsoTpPdu
{
    IsoTpPduKind kind = IsoTpPduKind::SingleFrame;
    QByteArray payload;      // empty for FirstFrameTooLong and FlowControl
    quint32 totalLength = 0; // announced by a first frame
    quint8 sequenceNumber = 0;
    quint8 flowStatus = 0; // 0 continue, 1 wait, 2 overflow
    quint8 blockSize = 0;
    quint8 stMin = 0; // raw
};

constexpr int kIsoTpMaxPayload = 16384;

// Reads only the frame's data and fd flag; none when the frame is no ISO-TP frame.
std::optional<IsoTpPdu> classifyIsoTpFrame(const CanFrame &frame);

// An empty result means the frame cannot be built.
QByteArray isoTpSingleFrame(const QByteArray &payload, bool fd);
QByteArray isoTpFirstFrame(const QByteArray &payload, int frameLength);
QByteArray isoTpConsecutiveFrame(quint8 sequenceNumber, const QByteArray &data);
QByteArray isoTpFlowControlFrame(quint8 flowStatus, quint8 blockSize, quint8 stMin);

// "0xCC", "0xFF", "0x00" or "0xAA"; anything else means no padding.
std::optional<quint8> isoTpPadding(const QString &option);
void padIsoTpFrame(QByteArray &frame, bool fdLengths, std::optional<quint8> padding);
// The separation time an STmin byte asks for; reserved values wait the longest.
int isoTpStMinMillis(quint8 stMin);

} // namespace vtl
