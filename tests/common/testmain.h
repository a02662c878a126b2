#pragma once

// The test programs of a folder are built together, a few test sources to a program, each
// source's main under a name of its own; so are the screenshot programs of a library. A
// program runs one of its tests per run, chosen by the name it is started under (a link of
// the test's name to the program, as CTest starts it), by that name as the first argument,
// or, for a test that starts its own program again as a child, by the name the first run
// left in the environment.

namespace vtltest {

struct NamedMain
{
    const char *name;
    int (*main)(int argc, char **argv);
};

int runNamedMain(const NamedMain *mains, int count, int argc, char **argv);

} // namespace vtltest
