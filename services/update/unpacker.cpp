#include "services/update/unpacker.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace vtl {

Unpacker::Unpacker(QObject *parent)
    : QObject(parent)
{
}

Unpacker::~Unpacker() = default;

TarUnpacker::TarUnpacker(QObject *parent)
    : Unpacker(parent)
{
}

TarUnpacker::~TarUnpacker()
{
    kill();
}

QString TarUnpacker::tarProgram()
{
#if defined(Q_OS_WIN)
    const QString windows = qEnvironmentVariable("SystemRoot", QStringLiteral("C:/Windows"));
    return QDir(windows).filePath(QStringLiteral("System32/tar.exe"));
#else
    // Only the system's folders: a tool of the same name elsewhere on the search path is
    // never the one that unpacks an update.
    const QString found = QStandardPaths::findExecutable(QStringLiteral("bsdtar"),
                                                         {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return found.isEmpty() ? QStringLiteral("/usr/bin/bsdtar") : found;
#endif
}

QString TarUnpacker::program() const
{
    return tarProgram();
}

void TarUnpacker::start(const QString &archive, const QString &folder)
{
    kill();
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    QProcess *process = m_process;
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || process != m_process)
            return;
        m_process = nullptr;
        process->deleteLater();
        Q_EMIT startFailed();
    });
    // A broken archive can make the tool say a great deal; only the start is kept.
    m_output.clear();
    connect(process, &QProcess::readyRead, this, [this, process] { keepOutput(process->readAll()); });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        if (process != m_process)
            return;
        m_process = nullptr;
        process->deleteLater();
        keepOutput(process->readAll());
        const QByteArray output = m_output;
        m_output.clear();
        Q_EMIT finished(exitCode, status == QProcess::CrashExit, output);
    });
    // Absolute paths never read as options of the tool. What the archive says of owners and
    // of special mode bits is not taken, even when the Studio runs as root (the tool's
    // default then).
    process->start(tarProgram(), {QStringLiteral("--no-same-owner"), QStringLiteral("--no-same-permissions"),
                                  QStringLiteral("-xf"), QFileInfo(archive).absoluteFilePath(), QStringLiteral("-C"),
                                  QFileInfo(folder).absoluteFilePath()});
}

void TarUnpacker::keepOutput(const QByteArray &bytes)
{
    if (m_output.size() < kMaxOutputBytes)
        m_output += bytes.left(kMaxOutputBytes - m_output.size());
}

void TarUnpacker::kill()
{
    QProcess *process = m_process;
    if (!process)
        return;
    m_process = nullptr;
    process->disconnect(this);
    process->kill();
    process->waitForFinished(2000);
    process->deleteLater();
}

bool TarUnpacker::isRunning() const
{
    return m_process != nullptr;
}

} // namespace vtl
