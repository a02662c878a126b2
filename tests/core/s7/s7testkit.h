#pragma once

// Small helpers the S7 tests share: project parts written as JSON text.
#include "common/jsonfixture.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

namespace s7test {

inline QJsonObject json(const QByteArray &text)
{
    return vtltest::value(text).toObject();
}

inline QJsonArray tree(const QByteArray &text)
{
    return vtltest::value(text).toArray();
}

} // namespace s7test
