#pragma once

// Runs a committed oracle script of tests/core/command/data with the Debian python3
// and returns its output lines. A missing interpreter fails the calling test.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace commandoracle {

inline bool run(const QString &script, const QByteArray &input, QStringList *lines, QString *error)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) {
        *error = QStringLiteral("/usr/bin/python3 is missing (scripts/setup.sh installs it)");
        return false;
    }
    QProcess process;
    process.start(python, {QStringLiteral(VTL_SOURCE_DIR "/tests/core/command/data/") + script});
    if (!process.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start python3: ") + process.errorString();
        return false;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *error = script + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    *lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return true;
}

} // namespace commandoracle

#define VTL_COMMAND_ORACLE(script, input, lines)                                                   \
    do {                                                                                           \
        QString oracleError_;                                                                      \
        if (!commandoracle::run((script), (input), (lines), &oracleError_))                        \
            QFAIL(qPrintable(oracleError_));                                                       \
    } while (false)
