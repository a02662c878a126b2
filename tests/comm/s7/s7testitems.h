#pragma once

// Read items and settings the S7 tests build from address text and type name.
#include "comm/s7/s7records.h"
#include "core/s7/s7settings.h"

#include <QTest>

namespace vtltest {

inline vtl::S7::Address s7Item(const QString &address, const QString &type, int period = 0)
{
    vtl::S7::Address item;
    const bool parsed = vtl::parseS7Address(address, &item.address, nullptr)
        && vtl::s7DataTypeFromName(type, &item.type, nullptr);
    if (!parsed)
        qFatal("bad S7 test item %s %s", qPrintable(address), qPrintable(type));
    item.period = period;
    return item;
}

inline vtl::S7Settings s7Settings(quint16 port)
{
    vtl::S7Settings settings;
    settings.port = port;
    settings.period = 100;
    settings.timeout = 1000;
    settings.reconnectInterval = 1000;
    return settings;
}

// A write request as the command road makes it: value through the type's encoder.
inline vtl::S7::WriteRequest s7Write(const QString &cardId, const QString &address, const QString &type,
                                     const QVariant &value)
{
    vtl::S7::WriteRequest request;
    request.cardId = cardId;
    request.address = s7Item(address, type);
    if (!vtl::parseS7WriteValue(value, request.address.type, &request.bytes, nullptr))
        qFatal("bad S7 test value for %s", qPrintable(address));
    return request;
}

} // namespace vtltest
