#include "services/update/packagecheck.h"

#include "services/update/stagingfiles.h"
#include "services/update/updateinstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#if defined(Q_OS_UNIX)
#include <atomic>
#include <csignal>
#include <unistd.h>
#endif

namespace vtl {

namespace {

// What the check keeps of the program's words; the rest is read and dropped.
constexpr qsizetype kMaxOutputBytes = 16 * 1024;

QString runtimeExecutableName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("VanteloRuntime.exe");
#else
    return QStringLiteral("VanteloRuntime");
#endif
}

#if defined(Q_OS_UNIX)
// The process groups of the checks running in this process, read by the signal handler.
std::atomic<pid_t> g_checkGroups[8];

// Ctrl+C, a closed terminal or a kill reach this process's group, which the checks have
// left: their groups are ended first, then the signal ends this process as it would have.
extern "C" void endChecksAndExit(int signal)
{
    for (std::atomic<pid_t> &group : g_checkGroups) {
        const pid_t number = group.load();
        if (number > 0)
            ::kill(-number, SIGKILL);
    }
    // The handler was reset on entry (SA_RESETHAND): raised again, the default action ends us.
    ::raise(signal);
}

// Only signals left to their default action are taken: one the program handles or ignores
// itself stays its own.
void endChecksWithThisProcess()
{
    static const bool installed = [] {
        for (const int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO)
                || current.sa_handler != SIG_DFL) {
                continue;
            }
            struct sigaction mine {};
            mine.sa_handler = endChecksAndExit;
            sigemptyset(&mine.sa_mask);
            mine.sa_flags = SA_RESETHAND;
            ::sigaction(signal, &mine, nullptr);
        }
        return true;
    }();
    Q_UNUSED(installed);
}

void rememberGroup(pid_t group)
{
    for (std::atomic<pid_t> &slot : g_checkGroups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, group))
            return;
    }
}

void forgetGroup(pid_t group)
{
    for (std::atomic<pid_t> &slot : g_checkGroups) {
        pid_t held = group;
        if (slot.compare_exchange_strong(held, 0))
            return;
    }
}
#endif

} // namespace

PackageCheck::PackageCheck(QObject *parent)
    : QObject(parent)
{
}

PackageCheck::~PackageCheck()
{
    kill();
}

bool PackageCheck::makeProgramsExecutable(const QString &packageRoot, QString *failedPath)
{
    const QDir root(packageRoot);
    for (const QString &name : {studioExecutableName(), runtimeExecutableName()}) {
        const QString path = root.filePath(name);
        const QFileInfo info(path);
        // The Runtime of an older package layout may be missing; the Studio never is.
        if (!info.exists() && !info.isSymLink() && name != studioExecutableName())
            continue;
        if (isLinkEntry(path) || !info.isFile()) {
            if (failedPath)
                *failedPath = path;
            return false;
        }
        QFile::Permissions permissions = info.permissions() | QFile::ReadOwner | QFile::ExeOwner | QFile::ExeUser;
        if (permissions & QFile::ReadGroup)
            permissions |= QFile::ExeGroup;
        if (permissions & QFile::ReadOther)
            permissions |= QFile::ExeOther;
        if (permissions != info.permissions() && !QFile::setPermissions(path, permissions)) {
            if (failedPath)
                *failedPath = path;
            return false;
        }
    }
    return true;
}

void PackageCheck::start(const QString &packageRoot)
{
    kill();
    QString failedPath;
    if (!makeProgramsExecutable(packageRoot, &failedPath)) {
        Q_EMIT failed(tr("无法设置 %1 为可执行程序").arg(QDir::toNativeSeparators(failedPath)));
        return;
    }
    m_output.clear();
    m_process = new QProcess(this);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    QProcess *process = m_process;
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setWorkingDirectory(packageRoot);
    // Started without a display: the version answer needs none, and a session without one
    // (the command-line update over a remote shell) must pass as well.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
#if defined(Q_OS_UNIX)
    // A process group of its own: whatever the new Studio starts is ended with it.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    connect(process, &QProcess::readyRead, this, [this, process] {
        const QByteArray bytes = process->readAll();
        m_output += bytes.left(kMaxOutputBytes - m_output.size());
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && process == m_process)
            finish(process->errorString());
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        if (process != m_process)
            return;
        m_output += process->readAll().left(kMaxOutputBytes - m_output.size());
        const QString words = shortenToolOutput(QString::fromLocal8Bit(m_output));
        if (status == QProcess::NormalExit && exitCode == 0) {
            finish(QString());
            return;
        }
        const QString how = status == QProcess::CrashExit ? tr("程序异常结束") : tr("退出代码 %1").arg(exitCode);
        finish(words.isEmpty() ? how : how + QStringLiteral(": ") + words);
    });
    connect(m_timer, &QTimer::timeout, this, [this] {
        finish(tr("%1 秒内没有响应").arg(m_timeoutMs / 1000));
    });
    m_timer->start(m_timeoutMs);
    process->start(QDir(packageRoot).filePath(studioExecutableName()), {QStringLiteral("--version")});
#if defined(Q_OS_UNIX)
    if (process == m_process && process->processId() > 0) {
        m_group = process->processId();
        // Also from this side, so that the group exists whichever of the two runs first.
        ::setpgid(pid_t(m_group), pid_t(m_group));
        endChecksWithThisProcess();
        rememberGroup(pid_t(m_group));
    }
#endif
}

void PackageCheck::finish(const QString &reason)
{
    kill();
    if (reason.isEmpty())
        Q_EMIT passed();
    else
        Q_EMIT failed(reason);
}

void PackageCheck::kill()
{
    if (QTimer *timer = m_timer) {
        m_timer = nullptr;
        timer->stop();
        timer->deleteLater();
    }
    QProcess *process = m_process;
    if (!process)
        return;
    m_process = nullptr;
    process->disconnect(this);
#if defined(Q_OS_UNIX)
    // The whole group, also when the Studio itself has ended: a child it left behind would
    // run on, re-parented, after its package folder is gone. The group's number stays
    // reserved while any member lives, so no other process is hit.
    if (m_group > 0) {
        ::kill(-pid_t(m_group), SIGKILL);
        forgetGroup(pid_t(m_group));
    }
    m_group = 0;
#endif
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(2000);
    }
    process->deleteLater();
}

} // namespace vtl
