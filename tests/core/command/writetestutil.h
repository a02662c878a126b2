#pragma once

// Small helpers shared by the write-command tests: property objects written with
// single quotes, request texts that compare in one line, and optional texts as test data.

#include "core/parsing/modbusrequest.h"
#include "common/jsonfixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace writetest {

// JSON with ' for " so that test tables stay readable.
inline QJsonObject props(const char *json)
{
    return vtltest::quoted(json).toObject();
}

// "slave fn address count [values] bit action"
inline QString requestText(const vtl::ModbusRequest &r)
{
    QStringList values;
    for (quint16 v : r.values)
        values.append(QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper());
    return QStringLiteral("%1 %2 %3 %4 [%5] %6 %7")
        .arg(r.slave)
        .arg(r.function)
        .arg(r.address)
        .arg(r.count)
        .arg(values.join(u' '))
        .arg(r.bit)
        .arg(r.bitAction);
}

} // namespace writetest
