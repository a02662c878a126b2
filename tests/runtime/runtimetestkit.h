#pragma once

// Small helpers that several run-time tests share: a file of the folder's test data, a
// CAN frame by id and payload, and a cap on the size of the files the process writes.
#include "core/can/canframe.h"
#include "common/testpaths.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#endif

namespace runtimetest {

// The bytes of tests/runtime/data/<name>; empty when it cannot be read.
inline QByteArray fixture(const char *name)
{
    QFile file(vtltest::sourcePath("tests/runtime/data/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline vtl::CanFrame frame(quint32 id, const QByteArray &data)
{
    vtl::CanFrame f;
    f.id = id;
    f.data = data;
    return f;
}

#if defined(Q_OS_UNIX)
// Limits the size of files this process writes while it lives, for a disk that fills up
// mid-write; writes past it fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
#endif

} // namespace runtimetest
