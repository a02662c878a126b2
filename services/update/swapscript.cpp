/*
 * Carries the swap script out of the program's resources into a file and runs it through the
 * system's shell. writeSwapScript has to succeed before either way of running: startSwapScript
 * leaves the script going on its own and returns at once, while runSwapScriptToEnd blocks the
 * caller until the script ends or its time is up. Both hand over paths as separate arguments, so
 * spaces in them need no quoting here.
 */
#include "services/update/swapscript.h"

#include "services/update/stagingfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace vtl {

namespace {

QByteArray resource(const QString &path)
{
    QFile file(path);
    // A resource that cannot be opened reads as empty, which writeSwapScript takes as a failure.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString swapPathProblem(const QString &path)
{
    if (!isAbsoluteUpdatePath(path))
        return notAbsoluteMessage(path);
    if (QDir(path).isRoot()) {
        return QCoreApplication::translate("vtl::UpdateInstaller", "更新程序不会移动或清空根目录 %1")
            .arg(QDir::toNativeSeparators(path));
    }
    // The script keeps its paths one to a line, so a line feed inside a path would split it in
    // two.
    if (path.contains(u'\n')) {
        // Shown on one line, the line feed where it is.
        return QCoreApplication::translate("vtl::UpdateInstaller",
                                           "路径 %1 含有换行符，更新程序无法处理这样的路径，所以不会更新")
            .arg(QDir::toNativeSeparators(path).replace(u'\n', QStringLiteral("\\n")));
    }
    return QString();
}

QByteArray windowsSwapScript()
{
    return resource(QStringLiteral(":/vantelo/update/swap.ps1"));
}

QByteArray posixSwapScript()
{
    return resource(QStringLiteral(":/vantelo/update/swap.sh"));
}

QByteArray swapScriptText()
{
#if defined(Q_OS_WIN)
    return windowsSwapScript();
#else
    return posixSwapScript();
#endif
}

QString swapScriptFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("swap.ps1");
#else
    return QStringLiteral("swap.sh");
#endif
}

bool writeSwapScript(const QString &scriptPath)
{
    const QByteArray script = swapScriptText();
    QFile file;
    // The tests run from left to right, so an empty script leaves the file at the path untouched.
    // flush brings out a write error while it can still be returned. The file is closed when the
    // function returns, before a caller can start the script.
    return !script.isEmpty() && createFreshFile(file, scriptPath) && file.write(script) == script.size()
        && file.flush();
}

bool startSwapScript(const QString &scriptPath, const SwapRun &run, qint64 *pid, QString *error)
{
    // Names and values alternate, and both forms of the script get the same list. The switch for
    // starting again is passed as the text "1" or "0".
    const QStringList parameters{
        QStringLiteral("-ProcessId"), QString::number(run.processId),
        QStringLiteral("-Root"),      QDir::toNativeSeparators(run.root),
        QStringLiteral("-New"),       QDir::toNativeSeparators(run.newRoot),
        QStringLiteral("-Backup"),    QDir::toNativeSeparators(run.backup),
        QStringLiteral("-Staging"),   QDir::toNativeSeparators(run.staging),
        QStringLiteral("-Relaunch"),  run.relaunch ? QStringLiteral("1") : QStringLiteral("0"),
    };
#if defined(Q_OS_WIN)
    const QString windows = qEnvironmentVariable("SystemRoot", QStringLiteral("C:/Windows"));
    const QString program = QDir(windows).filePath(QStringLiteral("System32/WindowsPowerShell/v1.0/powershell.exe"));
    const QStringList arguments = QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                                              QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
                                              QStringLiteral("-File"), QDir::toNativeSeparators(scriptPath)}
        + parameters;
#else
    const QString program = QStringLiteral("/bin/sh");
    // The script's absolute path must stay the first word after the shell: swapScriptRuns
    // recognises a running script by exactly that word.
    const QStringList arguments = QStringList{QFileInfo(scriptPath).absoluteFilePath()} + parameters;
#endif
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // root is the folder to be swapped, so the script starts in its parent; on Windows a folder
    // that is some process's current folder cannot be renamed or removed.
    process.setWorkingDirectory(QFileInfo(run.root).absolutePath());
    // With all three streams on the null device the script does not depend on pipes to a program
    // that is about to end.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 started = 0;
    if (!process.startDetached(&started)) {
        if (error)
            *error = process.errorString();
        return false;
    }
    if (pid)
        *pid = started;
    return true;
}

bool runSwapScriptToEnd(const QString &scriptPath, const QString &staging, int limitMs)
{
#if defined(Q_OS_WIN)
    // On Windows nothing is run and the answer is always false.
    Q_UNUSED(scriptPath);
    Q_UNUSED(staging);
    Q_UNUSED(limitMs);
    return false;
#else
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QFileInfo(scriptPath).absoluteFilePath(), QStringLiteral("-Staging"),
                          QDir::toNativeSeparators(staging), QStringLiteral("-Resume"), QStringLiteral("1")});
    process.setWorkingDirectory(QFileInfo(staging).absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // The waits add up: 10000 ms to start, limitMs to finish and 2000 ms after a kill. A limitMs
    // of 30000 can therefore hold the calling thread for about 42 seconds.
    if (!process.waitForStarted(10000))
        return false;
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    // Ending is not enough: a crash or an exit code other than 0 also gives false.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
#endif
}

} // namespace vtl
