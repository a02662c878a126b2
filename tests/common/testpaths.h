#pragma once

// Where a test finds the checkout's files and the programs built beside it. The folders sit
// in one small source made when the build is configured, not in the tests' own objects: those
// then hold no absolute path, so another checkout finds them in the compiler cache.
#include <QString>

namespace vtltest {

// The checkout's root folder.
const char *sourceDir();
// The build's root folder: the compiler's working folder, against which the relative source
// file names the compiler cache leaves in the objects resolve (QFINDTESTDATA uses it).
const char *buildDir();
// A program built for the tests by the target of that name (registered with
// vtl_test_uses_program in the test folder's CMakeLists.txt); empty for any other name.
const char *programFile(const char *target);

// A file or folder of the checkout, given relative to its root: "tests/core/data/a.json".
inline QString sourcePath(const char *relative = "")
{
    QString path = QString::fromUtf8(sourceDir());
    if (*relative)
        path += QLatin1Char('/') + QString::fromUtf8(relative);
    return path;
}

inline QString programPath(const char *target)
{
    return QString::fromUtf8(programFile(target));
}

} // namespace vtltest
