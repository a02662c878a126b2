#pragma once

// Chat services in a process of their own that stream as fast as the client takes it, over
// plain HTTP/1.1 or over TLS offering HTTP/2; a certificate for 127.0.0.1 that the test
// process alone trusts; and a window thread held as a long task of the window holds it.
#include "common/httpstub.h"
#include "common/peers.h"
#include "common/sanitized.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>

namespace vtltest {

// The resident memory of this process.
inline qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

// A chat service that streams `unit` (given on its input) over and over as fast as the
// connection takes it, `total` bytes of it or (with 0) until the client goes, then says how
// many body bytes it sent. In plain text over HTTP/1.1 (an inline script); with a certificate
// and its key, over TLS offering the protocols named (h2_chat_peer.py): "h2" alone, or
// "h2,http/1.1" as the front ends of public services do.
class FloodPeer
{
public:
    ~FloodPeer() { vtltest::stopPeer(m_process); }

    bool start(const QByteArray &unit, qint64 total, const QString &certificate = QString(),
               const QString &key = QString(), const QString &protocols = QStringLiteral("h2"))
    {
        m_tls = !certificate.isEmpty();
        if (m_tls) {
            quint16 port = 0;
            QString error;
            if (!vtltest::startReadyScript(m_process, vtltest::sourcePath("tests/services/ai/data/h2_chat_peer.py"),
                                           {certificate, key, QString::number(unit.size()), QString::number(total),
                                            QStringLiteral("240"), protocols},
                                           &port, &error)) {
                qWarning("the HTTP/2 peer did not start (python3-h2 missing?): %s", qPrintable(error));
                return false;
            }
            m_port = port;
            m_process.write(unit);
            return m_process.waitForBytesWritten(30000);
        }
        m_process.start(vtltest::pythonProgram(),
                        {QStringLiteral("-c"), QString::fromLatin1(kPlainPeer), QString::number(unit.size()),
                         QString::number(total)});
        if (!m_process.waitForStarted(30000))
            return false;
        m_process.write(unit);
        if (!m_process.waitForBytesWritten(30000) || !m_process.waitForReadyRead(30000))
            return false;
        m_port = m_process.readLine().trimmed().toInt();
        return m_port > 0;
    }
    QString origin() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port);
    }

    // Takes in what the TLS peer has said, waiting up to `waitMs` for a line; it needs no
    // event loop.
    void listen(int waitMs)
    {
        if (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(waitMs);
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("SERVED "))
                served = line.mid(7);
            else if (line.startsWith("HELD "))
                heldBack = true;
            else if (line.startsWith("SENT "))
                m_sent = line.mid(5).toLongLong();
            else
                qWarning("the HTTP/2 peer said: %s %s", line.constData(), m_process.readAllStandardError().constData());
        }
    }

    // The body bytes sent, once the peer has ended its answer; -1 before.
    qint64 sent()
    {
        if (!m_tls) {
            if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(30000))
                return -1;
            return m_process.readAll().trimmed().toLongLong();
        }
        QElapsedTimer waited;
        waited.start();
        while (m_sent < 0 && m_process.state() == QProcess::Running && waited.elapsed() < 30000)
            listen(100);
        listen(0);
        return m_sent;
    }
    // The TLS peer has sent all it was to send.
    bool done() const { return m_sent >= 0; }

    QByteArray served;      // the protocol the TLS peer serves in
    bool heldBack = false;  // the TLS peer has had to wait for the client

private:
    static constexpr const char *kPlainPeer = R"(
import socket, sys
unit = sys.stdin.buffer.read(int(sys.argv[1]))
total = int(sys.argv[2])
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(1)
print(server.getsockname()[1], flush=True)
connection, _ = server.accept()
request = b""
while b"\r\n\r\n" not in request:
    more = connection.recv(65536)
    if not more:
        sys.exit(0)
    request += more
connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n")
block = unit * max(1, 65536 // len(unit))
sent = 0
try:
    while total == 0 or sent < total:
        part = block if total == 0 else block[:total - sent]
        connection.sendall(part)
        sent += len(part)
    connection.shutdown(socket.SHUT_WR)
    connection.recv(1)
except OSError:
    pass
print(sent, flush=True)
)";

    QProcess m_process;
    int m_port = 0;
    bool m_tls = false;
    qint64 m_sent = -1;
};

// A certificate for 127.0.0.1 that this test process alone trusts while it lives (it stands
// in for the system's certificate authorities), with its key.
class TrustedCertificate
{
public:
    ~TrustedCertificate()
    {
        if (m_made)
            QSslConfiguration::setDefaultConfiguration(m_saved);
    }
    bool make()
    {
        if (!vtltest::makeLoopbackCertificate(m_dir.path(), &certificate, &key))
            return false;
        m_saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = m_saved;
        trusting.setCaCertificates(QSslCertificate::fromPath(certificate));
        QSslConfiguration::setDefaultConfiguration(trusting);
        m_made = true;
        return true;
    }

    QString certificate;
    QString key;

private:
    QTemporaryDir m_dir;
    QSslConfiguration m_saved;
    bool m_made = false;
};

// Makes the certificate and starts the peer over TLS with it, offering the protocols named.
inline bool startTrustedPeer(TrustedCertificate &trusted, FloodPeer &peer, const QByteArray &unit, qint64 total,
                             const QString &protocols = QStringLiteral("h2,http/1.1"))
{
    if (!trusted.make()) {
        qWarning("openssl could not make a certificate (scripts/setup.sh installs it)");
        return false;
    }
    return peer.start(unit, total, trusted.certificate, trusted.key, protocols);
}

// Holds the calling thread, the window's, as a long task of the window does (an apply of a
// large proposal), while the TLS peer streams: for `minMs` at least, and then until the peer
// has had to wait for the client or has sent all it had, so that a client that takes
// whatever comes has taken it all. Stops at once when the process has grown by more than
// `bound`. Gives the growth of the resident memory meanwhile.
inline qint64 holdWindowThread(FloodPeer &peer, qint64 minMs, qint64 bound)
{
    const qint64 before = residentBytes();
    qint64 grown = 0;
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 240000) {
        peer.listen(10);
        grown = qMax(grown, residentBytes() - before);
        if (grown > bound)
            break;
        if (held.elapsed() >= minMs && (peer.heldBack || peer.done()))
            break;
    }
    qInfo("window thread held %lld ms; the peer served %s, %s; memory grew %lld KB", held.elapsed(),
          peer.served.constData(), peer.heldBack ? "had to wait" : peer.done() ? "sent all" : "went on sending",
          grown / 1024);
    return grown;
}

// The window's thread held for 10 s (holdWindowThread) the first time a signal comes.
class WindowHold
{
public:
    // What the process may grow by meanwhile. Sanitizers keep freed memory aside: there the
    // bound holds only as far as the hold goes on.
    static constexpr qint64 kMemoryBound = 32 * 1024 * 1024;
    static constexpr qint64 kHoldBound = kSanitized ? 16 * kMemoryBound : kMemoryBound;

    template <typename Sender, typename Signal>
    WindowHold(FloodPeer &peer, const Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_context, [this, &peer] {
            if (m_grown < 0)
                m_grown = holdWindowThread(peer, 10000, kHoldBound);
        });
    }
    bool done() const { return m_grown >= 0; }
    // The growth of the resident memory while the thread was held; -1 before.
    qint64 grown() const { return m_grown; }
    // The process kept within the bound while the thread was held.
    bool bounded() const { return done() && (kSanitized ? m_grown <= kHoldBound : m_grown <= kMemoryBound); }

private:
    QObject m_context;
    qint64 m_grown = -1;
};

} // namespace vtltest
