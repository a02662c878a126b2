#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QProcess;
class QTimer;

namespace vtl {

// Tries an unpacked package before it is swapped in: its programs made executable (archives
// written on Windows carry no file modes), then the new Studio started from the package
// folder with --version, without a display. Reports once: passed, or failed with the reason.
// kill() stops it without any further report. However the check ends, nothing it started
// runs on: the new Studio runs in a process group of its own, and the group is ended, also
// when this process is ended by Ctrl+C, a closed terminal or a kill.
class PackageCheck : public QObject
{
    Q_OBJECT

public:
    explicit PackageCheck(QObject *parent = nullptr);
    ~PackageCheck() override;

    void start(const QString &packageRoot);
    void kill();
    bool isRunning() const { return m_process != nullptr; }

    // How long the new Studio may take to answer.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Gives the Studio and the Runtime of the package folder their run bits, as far as their
    // read bits go. False when one of them is missing or cannot be changed.
    static bool makeProgramsExecutable(const QString &packageRoot, QString *failedPath = nullptr);

Q_SIGNALS:
    void passed();
    void failed(const QString &reason);

private:
    void finish(const QString &reason);

    QProcess *m_process = nullptr;
    qint64 m_group = 0; // the process group of the running check, 0 when none
    QTimer *m_timer = nullptr;
    QByteArray m_output;
    int m_timeoutMs = 30000;
};

} // namespace vtl
