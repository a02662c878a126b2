#pragma once

// python3 is the reference peer of the format tests. The Debian interpreter carries the
// oracle modules (crcmod, pymodbus, canmatrix, openpyxl ...); a user-level python3 earlier
// on PATH may lack them, so the system one comes first. A machine without it fails the
// tests that need it; they never skip.
#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace vtltest {

inline QString pythonProgram()
{
    const QString system = QStringLiteral("/usr/bin/python3");
    if (QFileInfo(system).isExecutable())
        return system;
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Runs python3 with the arguments and `input` on standard input; true with its standard
// output in *output when it exits with 0, else false with a reason in *error.
inline bool runPython(const QStringList &arguments, const QByteArray &input, QByteArray *output,
                      QString *error, int timeoutMs = 240000)
{
    const QString python = pythonProgram();
    if (python.isEmpty()) {
        *error = QStringLiteral("python3 is not installed (scripts/setup.sh installs it)");
        return false;
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(python, arguments);
    if (!process.waitForStarted(30000)) {
        *error = QStringLiteral("python3 did not start: ") + process.errorString();
        return false;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        *error = QStringLiteral("python3 did not finish");
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("python3 failed: ") + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// Runs a committed oracle script and returns its non-empty output lines.
inline bool runOracleScript(const QString &scriptPath, const QByteArray &input, QStringList *lines,
                            QString *error)
{
    QByteArray output;
    if (!runPython({scriptPath}, input, &output, error))
        return false;
    *lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
    return true;
}

} // namespace vtltest
