#pragma once

#include <cstdio>

namespace vtl {

// The Studio's --update: installs the latest release when it is newer, without any window,
// and returns the process's exit code: 0 when the Studio is up to date or the swap has been
// started (it replaces the installation once this process has ended), 1 on any failure.
// Progress goes to out, failures to err.
int runCommandLineUpdate(FILE *out = stdout, FILE *err = stderr);

} // namespace vtl
