#pragma once

#include <QByteArray>
#include <QString>

namespace vtl {

// What the swap script is told: the Studio's process to wait for, the installation, the
// prepared new version, the backup folder to create, the staging folder, and whether to
// start the Studio again afterwards.
struct SwapRun
{
    qint64 processId = 0;
    QString root;
    QString newRoot;
    QString backup;
    QString staging;
    bool relaunch = false;
};

// Why the swap script could not work on the path, empty when it can: an empty or relative
// path, the root folder, or a line feed (the script keeps its paths one to a line). The
// script refuses such a path at once, so nothing is started with one.
QString swapPathProblem(const QString &path);

// The swap script in its Windows PowerShell form and in its POSIX shell form, as carried in
// the program: plain ASCII with line feeds.
QByteArray windowsSwapScript();
QByteArray posixSwapScript();
// This platform's form and the name it is written under in the staging folder.
QByteArray swapScriptText();
QString swapScriptFileName();

// Writes this platform's form to the path byte for byte, as a new file (whatever was at the
// path, a link included, goes first).
bool writeSwapScript(const QString &scriptPath);

// Starts the script written at scriptPath, detached so that it outlives the Studio, through
// the system's shell found by its absolute path, in the installation's parent folder. False
// with the reason when it cannot be started; *pid is the script's process.
bool startSwapScript(const QString &scriptPath, const SwapRun &run, qint64 *pid, QString *error);

// Runs the script written at scriptPath on the journal in the staging folder, to finish or
// roll back the swap it describes, and waits for it (at most limitMs; then it is stopped, and
// the journal stays for the next run). True when the script ran to its end.
bool runSwapScriptToEnd(const QString &scriptPath, const QString &staging, int limitMs);

} // namespace vtl
