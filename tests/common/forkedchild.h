#pragma once

// Work run in a forked child of the test, so that what it changes for itself (resource
// limits, a dropped user id) stays out of the test process, and work that may never return
// (a read of a FIFO) ends with a time limit.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QString>

#include <algorithm>
#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vtltest {

struct ChildResult
{
    bool ok = false;  // the work said true and the child ended normally
    QString message;  // what the work wrote
    bool timedOut = false; // the child was still at work when the time limit came; killed
};

// Runs prepare, then work, in a child; the child sends back the message work wrote. A child
// still at work after limitMs (none when negative) is killed and reported as timed out.
inline ChildResult runInChildWithin(int limitMs, const std::function<void()> &prepare,
                                    const std::function<bool(QString *)> &work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {false, QStringLiteral("pipe failed")};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        prepare();
        QString message;
        const bool ok = work(&message);
        const QByteArray bytes = message.toUtf8();
        if (write(fds[1], bytes.constData(), size_t(bytes.size())) < 0)
            _exit(3);
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    QByteArray bytes;
    QElapsedTimer timer;
    timer.start();
    bool timedOut = false;
    for (;;) {
        const qint64 left = limitMs < 0 ? -1 : std::max<qint64>(0, limitMs - timer.elapsed());
        if (left == 0) {
            timedOut = true;
            break;
        }
        pollfd watched{fds[0], POLLIN, 0};
        const int ready = poll(&watched, 1, int(left));
        if (ready < 0)
            continue;
        if (ready == 0) {
            timedOut = true;
            break;
        }
        char buffer[512];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    close(fds[0]);
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildResult result{!timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0, QString::fromUtf8(bytes)};
    result.timedOut = timedOut;
    return result;
}

inline ChildResult runInChild(const std::function<void()> &prepare, const std::function<bool(QString *)> &work)
{
    return runInChildWithin(-1, prepare, work);
}

// Takes the lock file in a child that ends without letting it go, as a kill leaves one: the
// file stays and names a process that is gone. True when it is there.
inline bool leaveLockOfEndedProcess(const QString &path)
{
    // The child never runs the lock's destructor, which would remove the file.
    return runInChild([] {}, [&path](QString *) { return (new QLockFile(path))->tryLock(0); }).ok
        && QFileInfo(path).isFile();
}

} // namespace vtltest
