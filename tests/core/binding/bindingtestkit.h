#pragma once

// Small helpers the binding tests share: fixtures written as JSON or HEX text, and
// variants of one exact type for the tables of expected values.
#include "common/jsonfixture.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

namespace bindingtest {

inline QJsonObject json(const QByteArray &text)
{
    return vtltest::value(text).toObject();
}

inline QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

inline QVariant I(qint64 v) { return QVariant(v); }
inline QVariant D(double v) { return QVariant(v); }
inline QVariant S(const char *v) { return QVariant(QString::fromUtf8(v)); }

} // namespace bindingtest
