#pragma once

// Snap7's own server as a PLC on 127.0.0.1 (the s7_test_server program beside this file),
// and a listener that takes connections and never answers, to hold a connect attempt.
#include "common/peers.h"
#include "common/testpaths.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTcpServer>

namespace vtltest {

class S7TestServer
{
public:
    ~S7TestServer() { stopPeer(m_process); }

    bool start()
    {
        m_process.start(vtltest::programPath("s7_test_server"), QStringList());
        if (!m_process.waitForStarted(5000))
            return false;
        const QByteArray line = reply();
        if (!line.startsWith("READY "))
            return false;
        port = line.mid(6).toUShort();
        return port != 0;
    }

    // area: "DB1", "DB2", "M", "I" or "Q".
    bool set(const QString &area, int offset, const QByteArray &bytes)
    {
        return command(QStringLiteral("SET %1 %2 %3").arg(area, QString::number(offset), QString::fromLatin1(bytes.toHex())))
            == "OK";
    }
    QByteArray get(const QString &area, int offset, int count)
    {
        const QByteArray line = command(QStringLiteral("GET %1 %2 %3").arg(area, QString::number(offset), QString::number(count)));
        return line.startsWith("DATA ") ? QByteArray::fromHex(line.mid(5)) : QByteArray();
    }
    // Holds an area: client reads and writes of it wait (up to their time-out) until unlock.
    bool lock(const QString &area) { return command(QStringLiteral("LOCK %1").arg(area)) == "OK"; }
    bool unlock(const QString &area) { return command(QStringLiteral("UNLOCK %1").arg(area)) == "OK"; }
    // Stops listening and drops every client; resume listens again on the same port.
    bool pause() { return command(QStringLiteral("STOP")) == "OK"; }
    bool resume() { return command(QStringLiteral("START")) == "OK"; }

    quint16 port = 0;

private:
    QByteArray command(const QString &line)
    {
        m_process.write(line.toLatin1() + '\n');
        return reply();
    }
    QByteArray reply()
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && timer.elapsed() < 10000 && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(50);
        return m_process.readLine().trimmed();
    }

    QProcess m_process;
};

// Accepts TCP connections (the kernel does, even unread) and never answers the ISO
// connection request: a Snap7 connect then blocks for its whole receive time-out.
class SilentListener
{
public:
    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

} // namespace vtltest
