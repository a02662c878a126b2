#pragma once

// Small helpers the CAN tests share: fixtures written as JSON or HEX text.
#include "common/jsonfixture.h"

#include <QByteArray>
#include <QJsonObject>

namespace cantest {

inline QJsonObject json(const char *text)
{
    return vtltest::value(text).toObject();
}

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace cantest
