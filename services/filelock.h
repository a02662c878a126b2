#pragma once

namespace vtl {

// The call through which the program's own lock files (the export's and the update's) take
// and probe a file's lock (flock, with its operation flags); a test puts in one that answers
// as a file system without such locks does.
using FileLockCall = int (*)(int fd, int operation);
// Null: the system's flock again.
void overrideFileLockCall(FileLockCall call);

enum class FileLockState {
    Taken,  // this open file holds the lock now
    Held,   // another open file holds it (the call would block)
    Refused // the file system takes no such locks (ENOLCK where its lock service is missing,
            // EOPNOTSUPP, EINVAL, ...): only the lock by process id can tell who holds the file
};

// Takes the open file's own exclusive lock, waiting for a holder to let go when wait.
FileLockState lockOpenFile(int fd, bool wait);

} // namespace vtl
