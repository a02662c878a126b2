#pragma once

#include "comm/modbus/modbusregisterimage.h"
#include "core/common/message.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace vtl {

// The outcome of one request PDU against a register image.
struct ModbusPduAnswer
{
    qint32 exception = 0;   // 0, or the Modbus exception code 1-3
    QByteArray response;    // reply PDU; empty on an exception
    QString area;           // "co" or "hr" when the request wrote
    QList<qint32> addresses; // written addresses, ascending
};

// What the local slave makes of one request frame; the link keeps it until the reply
// has gone out.
struct ModbusSlaveAnswer
{
    bool handled = false;   // long enough and addressed to this slave (or a broadcast)
    bool exception = false; // ended in a Modbus exception, answered or not
    QList<QPair<QString, QString>> log; // (text, level) lines to emit at once
    QByteArray response;    // whole reply frame; empty: no reply
    QString replyText;
    QString replyLevel;
    QList<Message> changes;
};

ModbusSlaveAnswer answerModbusRequest(ModbusRegisterImage &image, bool tcp, int slave, bool replyExceptions,
                                      const QByteArray &frame);
ModbusPduAnswer answerModbusPdu(ModbusRegisterImage &image, const QByteArray &pdu);
QString describeModbusRequest(const QByteArray &pdu);
// Empty for a function the slave does not serve.
QString modbusFunctionName(int function);
// "异常 02 非法数据地址"
QString modbusExceptionName(int code);

} // namespace vtl
