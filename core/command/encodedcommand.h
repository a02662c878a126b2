#pragma once

#include "core/can/canframe.h"
#include "core/parsing/modbusrequest.h"
#include "core/s7/s7address.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace vtl {

// One value a command writes, kept only to show it in previews and summaries.
struct ValueAssignment
{
    QString name;
    QString dataType;
    QString valueText;
    qint32 address = 0;
    bool hasAddress = false;
    QString convertedText; // after the conversion expression; empty without one
};

// A CAN message by name or identifier; the CAN link resolves and encodes it.
struct CanMessageCommand
{
    QString message;
    bool fd = false;
    std::optional<qint32> cycleMs; // 0: send once; empty: the link's own rule
    QString signalText;
    std::optional<QByteArray> payload;
    QString payloadError;
    bool templatePayload = false;
};

// A command in the form that is sent and repeated.
struct EncodedCommand
{
    // One frame of a multi-frame command; the parts follow each other in the bytes.
    struct FramePart
    {
        QString label;
        qint64 length = 0;
    };

    enum Kind : qint32 { S7Write = 0, Bytes = 1, Modbus = 2, CanMessage = 3, CanFrame = 4 };

    Kind kind = Bytes;
    QString s7CardId;
    S7::Address s7Address;
    QByteArray s7Data;
    QByteArray bytes;
    QString encoding;
    QString warning;
    QList<FramePart> frames;
    ModbusRequest modbus;
    QList<ValueAssignment> assignments;
    CanMessageCommand can;
    vtl::CanFrame canFrame;
    QString targetId;
    QString endpoint;
};

} // namespace vtl
