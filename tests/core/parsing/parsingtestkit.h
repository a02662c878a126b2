#pragma once

// Small helpers the parser tests share: fixtures written as JSON or HEX text, the parse
// modes of the Modbus parsers, RTU read requests and a readable form of a message.
#include "core/common/message.h"
#include "core/parsing/modbusframing.h"
#include "common/jsonfixture.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace parsingtest {

inline const QString kRtu = QStringLiteral("modbus");
inline const QString kAscii = QStringLiteral("modbus_ascii");
inline const QString kTcp = QStringLiteral("modbus_tcp");

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

inline QJsonObject json(const QByteArray &text)
{
    return vtltest::value(text).toObject();
}

inline QByteArray rtuRead(int slave, int function, int start, int count)
{
    return vtl::buildModbusRtuRequest(slave, function, start, count, count, {});
}

// "name=value ..." of every field, in message order.
inline QString fields(const vtl::Message &message)
{
    QStringList out;
    for (const vtl::Message::Entry &entry : message.entries())
        out.append(entry.first + u'=' + entry.second.toString());
    return out.join(u' ');
}

} // namespace parsingtest
