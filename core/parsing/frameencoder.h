#pragma once

#include "core/parsing/hexframeformat.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace vtl {

// Wraps a payload into a transmit frame: header, payload with the length field
// inserted, checksum and footer, following the length and checksum settings of a
// HEX format object. The layout is written only on success.
std::optional<QByteArray> encodeFrame(const QByteArray &payload, const QByteArray &header,
                                      const QByteArray &footer, const QJsonObject &settings,
                                      QString *error = nullptr, HexFrameLayout *layout = nullptr);

// Checksum of one of the HEX frame kinds (sum, XOR, CRC-8, CRC-16/MODBUS,
// CRC-16/CCITT-FALSE), zero-extended; 0 for no or an unknown kind.
quint16 computeChecksum(int kind, QByteArrayView bytes);
// A one- or two-byte length or checksum field as the frame holds it.
QByteArray fieldBytes(quint16 value, int width, bool littleEndian);

// Unsigned number of count bytes (0..8); a count of 0 or less gives 0.
quint64 readUnsignedBytes(const char *data, int count, bool littleEndian);

} // namespace vtl
