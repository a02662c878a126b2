#pragma once

#include "core/s7/s7address.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace vtl::S7 {

// One value a card should read; the run-time engine hands the complete list every tick.
struct ReadItem
{
    QString cardId;
    Address address;
};

// One write for a card: bytes already big-endian, exactly the data type's width.
struct WriteRequest
{
    QString cardId;
    Address address;
    QByteArray bytes;
};

// A read result, or a "disconnected" marker; receivers match it by (cardId, address, dataType).
struct Sample
{
    QString cardId;
    QString address;  // canonical address text
    QString dataType; // canonical data type name
    QVariant value;   // invalid unless quality is "good"
    QString quality;  // "good", "bad" or "disconnected"
    QDateTime timestamp; // UTC
    quint64 epoch = 0;   // the connection that produced it
};

} // namespace vtl::S7

Q_DECLARE_METATYPE(vtl::S7::Sample)
