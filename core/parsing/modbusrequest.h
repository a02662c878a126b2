#pragma once

#include <QList>
#include <QMetaType>
#include <QtGlobal>

namespace vtl {

// One Modbus request as the master sends it.
struct ModbusRequest
{
    qint32 slave = 1;
    qint32 function = 3;
    qint32 address = 0;
    // Items to read, registers of a function 16 write, or the value itself for the
    // single writes 5 and 6.
    qint32 count = 1;
    QList<quint16> values; // registers of a function 16 write
    qint32 bit = -1;       // 0-15: a function 6 write of one holding-register bit
    qint32 bitAction = 0;  // 0 set, 1 clear, 2 invert

    bool operator==(const ModbusRequest &o) const
    {
        return slave == o.slave && function == o.function && address == o.address
            && count == o.count && values == o.values && bit == o.bit
            && bitAction == o.bitAction;
    }
    bool operator!=(const ModbusRequest &o) const { return !(*this == o); }
};

// A register with one bit set, cleared or inverted (bitAction's codes); any other
// action leaves it as it is.
constexpr quint16 applyBitAction(quint16 value, int bit, int action)
{
    const quint16 mask = quint16(1u << bit);
    switch (action) {
    case 0: return quint16(value | mask);
    case 1: return quint16(value & quint16(~mask));
    case 2: return quint16(value ^ mask);
    default: return value;
    }
}

} // namespace vtl

Q_DECLARE_METATYPE(vtl::ModbusRequest)
