#pragma once

// Runs a committed python3 oracle script of this folder with the Debian python
// (where python3-crcmod and python3-pymodbus live) and returns its output lines.
// A missing interpreter or module fails the calling test.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace oracle {

inline QString python()
{
    // The Debian packages are installed for the system interpreter, which may not be
    // the first python3 on PATH.
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

inline bool run(const QString &script, const QByteArray &input, QStringList *lines)
{
    QProcess process;
    process.start(python(), {QStringLiteral(VTL_SOURCE_DIR "/tests/core/parsing/data/") + script});
    if (!process.waitForStarted(10000)) {
        qWarning("cannot start %s", qPrintable(python()));
        return false;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(script), process.readAllStandardError().constData());
        return false;
    }
    *lines = QString::fromLatin1(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return true;
}

} // namespace oracle
