#pragma once

// Runs a committed python3 oracle script of this folder and returns its output lines.
// A missing interpreter or module fails the calling test.

#include "common/pythonoracle.h"
#include "common/testpaths.h"

#include <QTest>

namespace oracle {

inline QString python()
{
    return vtltest::pythonProgram();
}

inline bool run(const QString &script, const QByteArray &input, QStringList *lines)
{
    QString error;
    if (vtltest::runOracleScript(vtltest::sourcePath("tests/core/parsing/data/") + script,
                                 input, lines, &error))
        return true;
    qWarning("%s: %s", qPrintable(script), qPrintable(error));
    return false;
}

} // namespace oracle
