#pragma once

// Private file system nodes for the tests of writers and readers: device nodes, FIFOs and
// sockets made in a temporary folder, what stands at a path, and a small file system that
// can be filled to the last byte.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace vtltest {

// Makes a node of the kind at path: "device" (a private character device with the numbers
// of /dev/null), "fifo" or "socket". False with errno set when the system refuses.
inline bool makeNode(const QString &kind, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("device"))
        return ::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(native.constData(), 0600) == 0;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof(address.sun_path)) {
        ::close(fd);
        errno = ENAMETOOLONG;
        return false;
    }
    memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// The type and device numbers of what is at path itself (a link is not followed).
inline QString nodeOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("mode %1 rdev %2").arg(info.st_mode & S_IFMT, 0, 8).arg(quint64(info.st_rdev));
}

// Tells whether anything opens the FIFO at path while the watch lives. A thread of the watch
// keeps trying to open it for writing without waiting, which goes through only while a reader
// has it open or waits to, and closes it at once: the reader reads its end instead of waiting
// for ever, and so does each later one, so that code which opens the FIFO never holds the
// test. It stops once something else stands at the path. opened() ends the watch.
class FifoWatch
{
public:
    // Returns once the thread runs: a child forked while a thread is still being made may find
    // a lock of the making (the sanitizer's, the allocator's) held for ever.
    explicit FifoWatch(const QString &path) : m_path(QFile::encodeName(path)), m_thread([this] { watch(); })
    {
        while (!m_running)
            std::this_thread::yield();
    }
    ~FifoWatch() { opened(); }
    FifoWatch(const FifoWatch &) = delete;
    FifoWatch &operator=(const FifoWatch &) = delete;

    // Whether a reader came before this call.
    bool opened()
    {
        m_ending = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_opened;
    }

private:
    void watch()
    {
        m_running = true;
        while (!m_ending) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                struct stat info;
                const bool fifo = ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
                m_opened = true;
                ::close(fd);
                if (!fifo)
                    return;
            }
            // No reader yet (ENXIO): a reader that comes waits in its open until the next try.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    QByteArray m_path;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_ending{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread; // last: starts once the rest is made
};

// Every entry of the folder, hidden ones included, sorted.
inline QStringList entriesIn(const QString &folder)
{
    QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    entries.sort();
    return entries;
}

// Where a writer is sent to write a file of the given name: in a temporary folder of its own,
// the name itself or, with a link name, a link of that name beside it that leads to the file.
// path is what the writer is given, file what it finally writes, entries what the folder
// holds once it is written.
struct NamedTarget
{
    explicit NamedTarget(const QString &name, const QString &link = QString())
        : file(dir.filePath(name)), path(link.isEmpty() ? file : dir.filePath(link)),
          entries(link.isEmpty() ? QStringList{name} : QStringList{name, link})
    {
        if (!link.isEmpty())
            linked = QFile::link(name, path);
        entries.sort();
    }

    QTemporaryDir dir;
    QString file;
    QString path;
    QStringList entries;
    bool linked = false;
};

// A file system of 256 KB of its own (tmpfs) in a temporary folder, unmounted when it goes.
// Mounting needs root: isMounted tells whether it worked.
class SmallFileSystem
{
public:
    SmallFileSystem()
    {
        m_mounted = m_dir.isValid()
                    && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                               "size=256k,mode=0700")
                           == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    // Refuses every change from now on; what is on it stays readable. True when it did.
    bool makeReadOnly() const
    {
        return m_mounted
               && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                          MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, "size=256k,mode=0700")
                      == 0;
    }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes every free block but `spareBlocks` of 4 KB with one file; true when the file
    // system is then full up to them.
    bool fill(int spareBlocks = 0) const
    {
        const int fd = ::open(QFile::encodeName(m_dir.filePath(QStringLiteral(".filler"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        static const char block[4096] = {};
        for (;;) {
            const ssize_t n = ::write(fd, block, sizeof block);
            if (n > 0)
                continue;
            bool full = n < 0 && errno == ENOSPC;
            if (full && spareBlocks > 0) {
                const off_t size = ::lseek(fd, 0, SEEK_END);
                full = size >= off_t(spareBlocks) * 4096 && ::ftruncate(fd, size - off_t(spareBlocks) * 4096) == 0;
            }
            ::close(fd);
            return full;
        }
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace vtltest
