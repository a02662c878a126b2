#include "comm/link/tcpclientlink.h"

#include "core/can/tcptarget.h"

#include <QElapsedTimer>
#include <QPointer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/socket.h>
#endif

namespace vtl {

TcpClientLink::TcpClientLink(QObject *parent, const QString &name)
    : Link(parent), m_name(name)
{
    m_connectTimer.setSingleShot(true);
    m_readMore.setSingleShot(true);
    m_readMore.setInterval(0);
    connect(&m_readMore, &QTimer::timeout, this, &TcpClientLink::readSlice);
    // No more than a slice waits in the socket: beyond it the peer is held back by TCP, and
    // the peer's close is seen only once what it sent before has been read.
    m_socket.setReadBufferSize(kReadSliceBytes);
    connect(&m_socket, &QTcpSocket::connected, this, &TcpClientLink::onConnected);
    connect(&m_socket, &QTcpSocket::disconnected, this, &TcpClientLink::onDisconnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TcpClientLink::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpClientLink::onSocketError);
    connect(&m_connectTimer, &QTimer::timeout, this, &TcpClientLink::onConnectTimeout);
}

TcpClientLink::~TcpClientLink()
{
    m_connectTimer.stop();
    m_socket.blockSignals(true);
    m_socket.abort();
}

void TcpClientLink::connectToHost(const QString &host, quint16 port)
{
    m_connectTimer.stop();
    if (m_ending) {
        // The peer's last bytes are dropped, and the connection's end is reported first.
        m_socket.abort();
        endConnection();
    }
    m_socket.abort(); // a live connection ends through onDisconnected
    m_host = host;
    m_port = port;
    m_connectTimer.start(m_connectTimeoutMs);
    m_socket.connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

bool TcpClientLink::isConnecting() const
{
    const QAbstractSocket::SocketState state = m_socket.state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
}

QString TcpClientLink::description() const
{
    return QStringLiteral("TCP %1:%2").arg(m_host, QString::number(m_port));
}

bool TcpClientLink::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void TcpClientLink::close()
{
    m_connectTimer.stop();
    m_readMore.stop();
    if (m_ending) {
        m_socket.abort(); // what the peer sent last is not delivered any more
        endConnection();
        return;
    }
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        return;
    const bool wasConnected = isConnected();
    m_socket.abort();
    // A connected socket reports its end through onDisconnected; an attempt does not.
    if (!wasConnected)
        Q_EMIT connectedChanged(false);
}

QStringList TcpClientLink::subchannels() const
{
    return {m_name};
}

bool TcpClientLink::isBusy(const QString &) const
{
    return m_socket.bytesToWrite() > 0;
}

bool TcpClientLink::requiresSubchannel() const
{
    return !m_name.isEmpty();
}

QString TcpClientLink::peerText() const
{
    if (!m_name.isEmpty())
        return m_name;
    return formatHostPort(m_socket.peerAddress().toString(), m_socket.peerPort());
}

qint64 TcpClientLink::writeRaw(const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    // With nothing queued the bytes go straight to the kernel: the socket's own queue
    // would arm and then disarm its write notifier, each a wake-up of the event loop,
    // per frame. Whatever the kernel does not take, and every failure, goes the
    // socket's usual way, so that it queues the rest and reports errors as always.
    if (m_socket.state() == QAbstractSocket::ConnectedState && m_socket.bytesToWrite() == 0) {
        qint64 sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(int(m_socket.socketDescriptor()), bytes.constData() + sent,
                                     size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            sent += n;
        }
        if (sent == bytes.size())
            return sent;
        const qint64 rest = m_socket.write(bytes.constData() + sent, bytes.size() - sent);
        return rest < 0 ? (sent > 0 ? sent : rest) : sent + rest;
    }
#endif
    return m_socket.write(bytes);
}

QString TcpClientLink::defaultSubchannel() const
{
    return m_name;
}

void TcpClientLink::onConnected()
{
    m_connectTimer.stop();
    m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    resetDefaultSource();
    // A receiver of the old source's end may have closed the link already.
    if (!isConnected())
        return;
    Q_EMIT connectedChanged(true);
}

void TcpClientLink::onDisconnected()
{
    m_connectTimer.stop();
    // What the peer sent before it closed is still delivered, slice by slice, and the end
    // is reported after it.
    if (m_socket.bytesAvailable() > 0) {
        m_ending = true;
        m_readMore.start();
        return;
    }
    endConnection();
}

void TcpClientLink::endConnection()
{
    m_ending = false;
    m_readMore.stop();
    resetDefaultSource();
    Q_EMIT connectedChanged(false);
}

void TcpClientLink::onReadyRead()
{
    readSlice();
}

void TcpClientLink::readSlice()
{
    const QPointer<TcpClientLink> self(this);
    QElapsedTimer clock;
    clock.start();
    qint64 taken = 0;
    // In chunks; an abort by a receiver empties the socket and ends the loop.
    while ((isConnected() || m_ending) && m_socket.bytesAvailable() > 0) {
        if (taken >= kReadSliceBytes || clock.nsecsElapsed() >= kReadSliceNs) {
            m_readMore.start();
            return;
        }
        const QByteArray chunk = readChunk(m_socket);
        taken += chunk.size();
        receiveBytes(parser(), chunk, 0);
        if (!self)
            return;
    }
    if (m_ending)
        endConnection();
}

void TcpClientLink::onSocketError(QAbstractSocket::SocketError error)
{
    m_connectTimer.stop();
    if (error != QAbstractSocket::RemoteHostClosedError)
        Q_EMIT errorOccurred(m_socket.errorString());
}

void TcpClientLink::onConnectTimeout()
{
    if (!isConnecting())
        return;
    m_socket.abort();
    Q_EMIT errorOccurred(tr("TCP 连接超时 (%1:%2)").arg(m_host, QString::number(m_port)));
    // Unless a receiver started a new attempt meanwhile, which this end must not cut short.
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        Q_EMIT connectedChanged(false);
}

} // namespace vtl
