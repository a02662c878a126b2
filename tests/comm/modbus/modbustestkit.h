#pragma once

// Small helpers the Modbus tests share.
#include "core/parsing/hextext.h"
#include "core/parsing/modbusframing.h"

#include <QByteArray>
#include <QString>

namespace modbustest {

// An RTU frame: the bytes of the HEX text and their CRC.
inline QByteArray rtu(const char *text)
{
    const QByteArray body = vtl::hexToByteArray(QString::fromLatin1(text));
    return body + vtl::crc16Modbus(body);
}

} // namespace modbustest
