#pragma once

// Peers the tests start themselves, on 127.0.0.1 or on pseudo-terminals only.
#include "common/pythonoracle.h"
#include "common/testpaths.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace vtltest {

// Ends a helper process: its input closed first (the scripts stop on that), then a
// polite stop, then kill.
inline void stopPeer(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// A socat pseudo-terminal pair: each side of a serial line opens one end.
class PtyPair
{
public:
    ~PtyPair() { stop(); }

    // Both ends go away, as when a USB adapter is pulled.
    void stop() { stopPeer(m_socat); }

    bool start()
    {
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty()) {
            qWarning("socat is not installed (scripts/setup.sh installs it)");
            return false;
        }
        m_socat.start(socat, {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0"),
                              QStringLiteral("pty,raw,echo=0")});
        if (!m_socat.waitForStarted(5000)) {
            qWarning("cannot start socat: %s", qPrintable(m_socat.errorString()));
            return false;
        }
        static const QRegularExpression ptyLine(QStringLiteral("PTY is (\\S+)"));
        QByteArray err;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000 && m_socat.state() != QProcess::NotRunning) {
            m_socat.waitForReadyRead(50);
            err += m_socat.readAllStandardError();
            QStringList names;
            for (const QRegularExpressionMatch &m : ptyLine.globalMatch(QString::fromLocal8Bit(err)))
                names << m.captured(1);
            // socat is ready once it starts its transfer loop.
            if (names.size() == 2 && err.contains("starting data transfer loop")) {
                first = names.at(0);
                second = names.at(1);
                return true;
            }
        }
        qWarning("socat gave no pty pair: %s", err.constData());
        return false;
    }

    QString first;
    QString second;

private:
    QProcess m_socat;
};

// Starts a python peer script that prints "READY <port>" once it serves; true with its port
// then, else false with what it said.
inline bool startReadyScript(QProcess &process, const QString &script, const QStringList &arguments,
                             quint16 *port, QString *error)
{
    process.setReadChannel(QProcess::StandardOutput);
    process.start(pythonProgram(), QStringList{script} + arguments);
    if (!process.waitForStarted(5000)) {
        *error = process.errorString();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (!process.canReadLine() && timer.elapsed() < 15000 && process.state() == QProcess::Running)
        process.waitForReadyRead(100);
    const QByteArray line = process.readLine().trimmed();
    if (!line.startsWith("READY ")) {
        *error = QString::fromUtf8(line) + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    *port = line.mid(6).toUShort();
    return true;
}

// The committed pymodbus slave: "tcp" on 127.0.0.1, or "rtu"/"ascii" on a pty end.
// It stops when its standard input closes, and by itself after a minute.
class ModbusSlaveScript
{
public:
    ~ModbusSlaveScript() { stopPeer(m_process); }

    // arguments: the mode, then the device for a serial mode, then options such as
    // "--noise". True once the script reports it is ready; port holds its TCP port.
    bool start(const QStringList &arguments, QString *error)
    {
        if (!startReadyScript(m_process, vtltest::sourcePath("tests/core/parsing/data/modbus_slave.py"),
                              arguments + QStringList{QStringLiteral("--max-seconds"), QStringLiteral("60")}, &port,
                              error)) {
            *error = QStringLiteral("the Modbus slave did not come up (python3-pymodbus missing?): ") + *error;
            return false;
        }
        return true;
    }

    quint16 port = 0;

private:
    QProcess m_process;
};

} // namespace vtltest
