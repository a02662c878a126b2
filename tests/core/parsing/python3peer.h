#pragma once

// python3 is the reference peer of the codec tests: its cp936 and UTF-8 codecs are what the
// table and the decoders are checked against. The set-up script installs it; a machine
// without it fails these tests, it never skips them.
#include "common/pythonoracle.h"

namespace vtltest {

// Runs `python3 -c script` with `input` on standard input.
inline bool runPython3(const QString &script, const QByteArray &input, QByteArray *output,
                       QString *error)
{
    return runPython({QStringLiteral("-c"), script}, input, output, error);
}

} // namespace vtltest

// Fails the calling test function when python3 cannot run the script.
#define VTL_PYTHON3(script, input, output)                                                        \
    do {                                                                                          \
        QString vtlPythonError_;                                                                  \
        if (!vtltest::runPython3((script), (input), (output), &vtlPythonError_))                  \
            QFAIL(qPrintable(vtlPythonError_));                                                   \
    } while (false)
