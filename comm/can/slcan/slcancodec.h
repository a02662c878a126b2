#pragma once

// The SLCAN (LAWICEL) line forms: frames, status replies and bit-rate codes. Pure functions.
#include "core/can/canframe.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vtl {

// The line that sends the frame, carriage return included; none for a CAN FD or error
// frame, more than 8 bytes, or an identifier out of range.
std::optional<QByteArray> slcanFrameLine(const CanFrame &frame);

// A received frame line without its terminator; a trailing 4-digit time stamp is ignored.
std::optional<CanFrame> slcanParseLine(QByteArrayView line);

// "F" and two hex digits: the status flags.
std::optional<quint8> slcanStatusReply(QByteArrayView line);

// The digit of the "S" command for the bit rate (bit/s), or -1 when the adapter has none.
int slcanBitrateCode(quint32 bitrate);

} // namespace vtl
