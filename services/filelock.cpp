#include "services/filelock.h"

#include <atomic>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace vtl {

namespace {

std::atomic<FileLockCall> g_lockCall{nullptr};

} // namespace

void overrideFileLockCall(FileLockCall call)
{
    g_lockCall.store(call);
}

#if defined(Q_OS_UNIX)

FileLockState lockOpenFile(int fd, bool wait)
{
    const FileLockCall call = g_lockCall.load();
    for (;;) {
        const int operation = LOCK_EX | (wait ? 0 : LOCK_NB);
        if ((call ? call(fd, operation) : ::flock(fd, operation)) == 0)
            return FileLockState::Taken;
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? FileLockState::Held : FileLockState::Refused;
    }
}

#else

FileLockState lockOpenFile(int, bool)
{
    return FileLockState::Refused;
}

#endif

} // namespace vtl
