#include "common/testmain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Set for the test that runs, so that a child run of the same program finds it again.
constexpr const char *kChosenTest = "VTLTEST_PROGRAM";

const vtltest::NamedMain *find(const vtltest::NamedMain *mains, int count, const char *name)
{
    for (int i = 0; name && i < count; ++i) {
        if (std::strcmp(mains[i].name, name) == 0)
            return &mains[i];
    }
    return nullptr;
}

} // namespace

int vtltest::runNamedMain(const NamedMain *mains, int count, int argc, char **argv)
{
    const std::string program = argc > 0 ? argv[0] : "";
    const std::string::size_type slash = program.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
    const std::string self = program.substr(folder.size());

    int first = 1;
    const NamedMain *chosen = find(mains, count, self.c_str());
    if (!chosen && argc > 1 && (chosen = find(mains, count, argv[1])))
        first = 2;
    if (!chosen)
        chosen = find(mains, count, std::getenv(kChosenTest));
    if (!chosen) {
        std::fprintf(stderr, "%s runs one of these tests, named by its first argument:\n", self.c_str());
        for (int i = 0; i < count; ++i)
            std::fprintf(stderr, "  %s\n", mains[i].name);
        return 2;
    }
    ::setenv(kChosenTest, chosen->name, 1);

    // The test sees the program name it had as a program of its own: Qt takes the
    // application's name, and with it the settings file's, from it.
    std::string name = folder + chosen->name;
    std::vector<char *> args;
    args.push_back(name.data());
    for (int i = first; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    return chosen->main(int(args.size()) - 1, args.data());
}
