#pragma once

// What the point-map tests share: their data folder and a readable issue list.
#include "comm/modbus/modbusmap.h"
#include "common/files.h"
#include "common/testpaths.h"

#include <QStringList>

namespace maptest {

inline const QString kDataDir = vtltest::sourcePath("tests/comm/modbus/data/");

using vtltest::readBytes;

inline QString describe(const QList<vtl::ModbusMapIssue> &issues)
{
    QStringList parts;
    for (const vtl::ModbusMapIssue &i : issues)
        parts.append(QStringLiteral("[%1 %2 %3]").arg(i.pointIndex).arg(i.field, i.message));
    return parts.join(u' ');
}

} // namespace maptest
