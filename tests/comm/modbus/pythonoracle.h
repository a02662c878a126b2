#pragma once

#include "common/pythonoracle.h"

namespace vtl::testing {

using vtltest::pythonProgram;

// Runs python3 with the arguments; returns false with the reason when it is missing or fails.
inline bool runPython(const QStringList &arguments, QString *failure, QByteArray *output = nullptr,
                      int timeoutMs = 120000)
{
    return vtltest::runPython(arguments, QByteArray(), output, failure, timeoutMs);
}

} // namespace vtl::testing
