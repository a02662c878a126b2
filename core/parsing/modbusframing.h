#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

namespace vtl {

// Request frames of a Modbus master. `value` is sent for the single writes 5 and 6,
// `count` for every other code but 16, which sends the register list instead.
QByteArray buildModbusRtuRequest(int slave, int function, int address, int value, int count,
                                 const QList<quint16> &values);
QByteArray buildModbusAsciiRequest(int slave, int function, int address, int value, int count,
                                   const QList<quint16> &values);
QByteArray buildModbusTcpRequest(int slave, int function, int address, int value, int count,
                                 int transactionId, const QList<quint16> &values);

// CRC-16/MODBUS as the two bytes of the wire, low byte first.
QByteArray crc16Modbus(const QByteArray &bytes);
// The CRC-16/MODBUS register value.
quint16 crc16ModbusValue(const char *data, qsizetype size);
// Whether the last two bytes of an RTU frame are the CRC of the bytes before them.
bool modbusRtuCrcHolds(QByteArrayView frame);
quint8 modbusLrc(const QByteArray &bytes);
// Slave address and PDU of an ASCII frame whose LRC holds; the LRC is dropped.
std::optional<QByteArray> decodeModbusAscii(const QByteArray &frame);

} // namespace vtl
