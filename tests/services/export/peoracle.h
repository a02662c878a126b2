/*
 * Turns a resource script into FakeResource entries by way of a Python helper that prints one
 * resource per line, so they can be compared with entries built by the code under test.
 */
#pragma once

// The reference for the resource layouts: a resource script compiled by the MinGW
// resource compiler, linked into a program and read back with pefile
// (data/pe_resources.py).
#include "common/files.h"
#include "common/pythonoracle.h"
#include "common/testpaths.h"
#include "fakeresources.h"

#include <QDir>
#include <QString>

namespace vtltest {

inline bool compileResources(const QString &folder, const QByteArray &script, QList<FakeResource> *resources,
                             QString *error)
{
    const QString path = QDir(folder).filePath(QStringLiteral("resources.rc"));
    if (!writeBytes(path, script)) {
        *error = QStringLiteral("cannot write ") + path;
        return false;
    }
    QByteArray output;
    if (!runPython({vtltest::sourcePath("tests/services/export/data/pe_resources.py"), path}, {},
                   &output, error))
        return false;
    // Cleared only once the helper has succeeded, so a failure leaves the caller's list untouched.
    resources->clear();
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // A line such as "3 s:MAIN 1033 00ff" is type 3, the text name MAIN, language 1033 and two
        // bytes. Lines without four parts, like the empty one after the last line feed, are passed
        // over.
        if (parts.size() != 4)
            continue;
        FakeResource r;
        r.type = quint16(parts.at(0).toUInt());
        r.name = parts.at(1).startsWith("s:") ? vtl::ResourceName::fromText(QString::fromUtf8(parts.at(1).mid(2)))
                                              : vtl::ResourceName::fromNumber(quint16(parts.at(1).toUInt()));
        r.language = quint16(parts.at(2).toUInt());
        r.data = QByteArray::fromHex(parts.at(3));
        resources->append(r);
    }
    return true;
}

} // namespace vtltest
