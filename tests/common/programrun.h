#pragma once

// Running a built program as a user would, and reading what a start-up in the test's own
// process printed.
#include "common/testpaths.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace vtltest {

struct ProgramRun
{
    int exitCode = -1; // -1 also when it crashed or never started
    QByteArray out;
    QByteArray err;
    bool finished = false;
};

// The output without the notes of the offscreen platform and of a missing runtime folder,
// which are not the program's own.
inline QByteArray withoutPlatformNotes(const QByteArray &bytes)
{
    QList<QByteArray> kept;
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.startsWith("This plugin does not support") && !line.startsWith("QStandardPaths:"))
            kept.append(line);
    }
    return kept.join('\n');
}

// This process's environment with the offscreen platform and a private, empty configuration
// folder, so that no user setting of this machine decides a run.
inline QProcessEnvironment offscreenEnvironment(const QString &configFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    return env;
}

// The environment of a build server or an ssh session: no display of any kind, nor a chosen
// platform; configuration and home in the given folders.
inline QProcessEnvironment displaylessEnvironment(const QString &configFolder, const QString &homeFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    env.insert(QStringLiteral("HOME"), homeFolder);
    return env;
}

// What a program that needs a window says, on standard error, where there is no display.
inline QByteArray noDisplayLine(const QString &program)
{
    const QByteArray path = program.toLocal8Bit();
    return path + ": no display to show its window on (DISPLAY is not set, or its display cannot be reached); "
                  "start it on a desktop, or without one as: xvfb-run -a " + path + "\n";
}

// Under the sanitizers, the suppressions of what is not the program's own (see the file).
inline void suppressForeignLeaks(QProcessEnvironment &env)
{
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("print_suppressions=0:suppressions=") + sourcePath("tests/lsan.supp"));
}

// Runs the program to its end, killed after waitMs; its output without the platform's notes.
inline ProgramRun runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                             int waitMs = 30000, const QString &workingFolder = QString())
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, args);
    ProgramRun result;
    if (!process.waitForStarted(10000))
        return result;
    result.finished = process.waitForFinished(waitMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = withoutPlatformNotes(process.readAllStandardOutput());
    result.err = withoutPlatformNotes(process.readAllStandardError());
    return result;
}

// Standard output and error of a start-up run in this process: two temporary files, read
// back afterwards.
struct Console
{
    Console()
        : out(std::tmpfile())
        , err(std::tmpfile())
    {
    }
    ~Console()
    {
        std::fclose(out);
        std::fclose(err);
    }
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    // All written to the file so far.
    static QString read(FILE *file)
    {
        std::fflush(file);
        std::rewind(file);
        QByteArray bytes;
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, qsizetype(n));
        return QString::fromUtf8(bytes);
    }

    FILE *out;
    FILE *err;
};

} // namespace vtltest
