#pragma once

// Runs a committed oracle script of tests/core/command/data with the Debian python3
// and returns its output lines. A missing interpreter fails the calling test.

#include "common/pythonoracle.h"
#include "common/testpaths.h"

#include <QTest>

namespace commandoracle {

inline bool run(const QString &script, const QByteArray &input, QStringList *lines, QString *error)
{
    return vtltest::runOracleScript(vtltest::sourcePath("tests/core/command/data/") + script,
                                    input, lines, error);
}

} // namespace commandoracle

#define VTL_COMMAND_ORACLE(script, input, lines)                                                   \
    do {                                                                                           \
        QString oracleError_;                                                                      \
        if (!commandoracle::run((script), (input), (lines), &oracleError_))                        \
            QFAIL(qPrintable(oracleError_));                                                       \
    } while (false)
