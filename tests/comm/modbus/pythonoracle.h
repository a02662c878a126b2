#pragma once

// Finds the Python interpreter that carries the Debian oracle modules (zlib, openpyxl ...).
// A user-level python3 earlier on PATH may lack them, so the system one comes first.
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace vtl::testing {

inline QString pythonProgram()
{
    const QString system = QStringLiteral("/usr/bin/python3");
    if (QFileInfo(system).isExecutable())
        return system;
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Runs python3 with the arguments; returns false with the reason when it is missing or fails.
inline bool runPython(const QStringList &arguments, QString *failure, QByteArray *output = nullptr,
                      int timeoutMs = 120000)
{
    const QString program = pythonProgram();
    if (program.isEmpty()) {
        *failure = QStringLiteral("python3 is not installed");
        return false;
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *failure = QStringLiteral("python3 failed: ") + QString::fromLocal8Bit(process.readAllStandardError())
                   + process.errorString();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

} // namespace vtl::testing
