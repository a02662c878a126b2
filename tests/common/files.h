#pragma once

// Reading and writing the files of a test: fixtures, golden files, what the code wrote.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace vtltest {

// The whole file; empty bytes when it cannot be read.
inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace vtltest
