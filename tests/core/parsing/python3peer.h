#pragma once

// python3 is the reference peer of the codec tests: its cp936 and UTF-8 codecs are what the
// table and the decoders are checked against. The set-up script installs it; a machine
// without it fails these tests, it never skips them.
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace vtltest {

// Runs `python3 -c script` with `input` on standard input; true with its standard output
// in *output when it exits with 0, else false with a reason in *error.
inline bool runPython3(const QString &script, const QByteArray &input, QByteArray *output,
                       QString *error)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        *error = QStringLiteral("python3 is not installed (scripts/setup.sh installs it)");
        return false;
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(python, {QStringLiteral("-c"), script});
    if (!process.waitForStarted(30000)) {
        *error = QStringLiteral("python3 did not start: ") + process.errorString();
        return false;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
        *error = QStringLiteral("python3 did not finish");
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("python3 failed: ") + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    *output = process.readAllStandardOutput();
    return true;
}

} // namespace vtltest

// Fails the calling test function when python3 cannot run the script.
#define VTL_PYTHON3(script, input, output)                                                        \
    do {                                                                                          \
        QString vtlPythonError_;                                                                  \
        if (!vtltest::runPython3((script), (input), (output), &vtlPythonError_))                  \
            QFAIL(qPrintable(vtlPythonError_));                                                   \
    } while (false)
