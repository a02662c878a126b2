#include "common/testmain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The home a test run made for itself; a child run of the test keeps its parent's.
constexpr const char *kOwnHome = "VTLTEST_HOME";

int openUp(const char *path, const struct stat *info, int type, struct FTW *)
{
    if (type == FTW_D || type == FTW_DNR)
        ::chmod(path, (info->st_mode & 07777) | S_IRWXU);
    return 0;
}

int removeEntry(const char *path, const struct stat *, int type, struct FTW *)
{
    (type == FTW_DP || type == FTW_DNR) ? ::rmdir(path) : ::unlink(path);
    return 0;
}

// Each run of a test gets a home and user folders of its own, made fresh and removed after
// it: no test reads what an earlier run or the user left there, and none writes into the
// user's own settings and data.
class OwnHome
{
public:
    OwnHome()
    {
        if (std::getenv(kOwnHome))
            return;
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtltest-home-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("no home of its own for the test, it runs with the user's");
            return;
        }
        m_path = pattern;
        m_owner = ::getpid();
        ::setenv("HOME", m_path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_path + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_path + "/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (m_path + "/.cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (m_path + "/.local/state").c_str(), 1);
        const std::string runtime = m_path + "/runtime";
        if (::mkdir(runtime.c_str(), 0700) == 0)
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv(kOwnHome, m_path.c_str(), 1);
    }

    ~OwnHome()
    {
        // A forked child that returns through here leaves its parent's home alone.
        if (m_path.empty() || m_owner != ::getpid())
            return;
        // A test may leave folders it made unreadable; open them before removing.
        ::nftw(m_path.c_str(), openUp, 16, FTW_PHYS);
        ::nftw(m_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    OwnHome(const OwnHome &) = delete;
    OwnHome &operator=(const OwnHome &) = delete;

private:
    std::string m_path;
    pid_t m_owner = 0;
};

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
    const OwnHome home;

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
