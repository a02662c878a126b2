/*
 * Accepts TCP connections and makes each one an endpoint with its own parser, kept in one table
 * keyed by socket. Bytes go from readyRead through readClient to that parser; after a slice's
 * worth of bytes or time the rest waits for a zero-interval timer, so one busy device cannot hold
 * up the event loop. A hang-up with unread bytes only marks the client as ending, and it leaves
 * the table after its last chunk. Receivers of the signals may close the link, drop a client or
 * delete the object, hence the checks of session, table and QPointer after emits.
 */
#include "comm/link/tcpserverlink.h"

#include "core/can/tcptarget.h"
#include "core/common/errortext.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

namespace vtl {

TcpServerLink::TcpServerLink(QObject *parent) : Link(parent)
{
    // Fires once when control is back in the event loop; several starts before that collapse into
    // one pass over the pending clients.
    m_readMore.setSingleShot(true);
    m_readMore.setInterval(0);
    connect(&m_readMore, &QTimer::timeout, this, &TcpServerLink::readPendingClients);
    connect(&m_server, &QTcpServer::newConnection, this, &TcpServerLink::acceptClients);
}

TcpServerLink::~TcpServerLink()
{
    const QList<QTcpSocket *> sockets = m_clients.keys();
    for (QTcpSocket *socket : sockets) {
        // Blocked before the abort, or the disconnected handler would run on a link that is being
        // destroyed.
        socket->blockSignals(true);
        socket->abort();
        delete socket;
    }
    m_clients.clear();
}

// Ends the previous listen and its clients first, so they are gone even if the new address is
// refused. Only numeric addresses are accepted, since setAddress resolves no names. Port 0 lets
// the system choose, which is why the message reads the port back from the server.
bool TcpServerLink::listen(const QString &address, quint16 port, QString *error)
{
    close();
    const QString text = address.trimmed();
    QHostAddress host;
    if (text.isEmpty() || text == QLatin1String("0.0.0.0")) {
        host = QHostAddress(QHostAddress::AnyIPv4);
    } else if (!host.setAddress(text)) {
        return setError(error, tr("无效的监听地址: %1").arg(text));
    }
    if (!m_server.listen(host, port))
        return setError(error, m_server.errorString());
    Q_EMIT connectedChanged(true);
    if (!m_server.isListening())
        return true; // a receiver closed it again; the listen itself succeeded
    Q_EMIT infoMessage(tr("正在监听 %1:%2").arg(host.toString(), QString::number(m_server.serverPort())));
    return true;
}

void TcpServerLink::acceptClients()
{
    // A receiver of each signal may close the link or drop the client.
    const quint64 session = connectionToken();
    while (isLive(session) && m_server.hasPendingConnections()) {
        QTcpSocket *socket = m_server.nextPendingConnection();
        if (!socket)
            break;
        socket->setParent(nullptr); // owned through the client table
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        // No more than a slice waits in the socket: beyond it TCP holds the device back, and
        // its hang-up is seen only once what it sent before has been read.
        socket->setReadBufferSize(kReadSliceBytes);
        const QString endpoint = formatHostPort(socket->peerAddress().toString(), socket->peerPort());
        std::shared_ptr<Parser> parser = makeParserFor(endpoint);
        // The socket is not in the table yet, so it is dropped right here and the loop goes on
        // with the next connection.
        if (!parser) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Entered before the handlers are connected and anything is emitted, because both handlers
        // look the socket up and ignore one they cannot find.
        m_clients.insert(socket, Client{parser, endpoint});
        registerSource(parser.get(), endpoint, socket->peerAddress().toString());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readClient(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            const auto client = m_clients.find(socket);
            if (client == m_clients.end())
                return;
            // The client stays in the table so that the timer's pass can still find it and deliver
            // the rest.
            if (socket->bytesAvailable() > 0) {
                client->ending = true;
                m_readPending.insert(socket);
                m_readMore.start();
                return;
            }
            finishClient(socket);
        });
        Q_EMIT infoMessage(tr("设备已连入: %1").arg(endpoint), endpoint);
        // A dropped client only skips its own signals; a closed session also ends the loop through
        // its condition.
        if (!isLive(session) || !m_clients.contains(socket))
            continue;
        Q_EMIT clientCountChanged(clientCount());
        if (isLive(session))
            Q_EMIT canSendChanged();
    }
}

void TcpServerLink::readClient(QTcpSocket *socket)
{
    const auto it = m_clients.constFind(socket);
    if (it == m_clients.constEnd())
        return;
    // Held for the whole delivery: a receiver may remove the client meanwhile, which
    // also empties the socket and ends the loop.
    const std::shared_ptr<Parser> parser = it->parser;
    const QPointer<TcpServerLink> self(this);
    QElapsedTimer clock;
    clock.start();
    qint64 taken = 0;
    while (socket->bytesAvailable() > 0 && m_clients.contains(socket)) {
        // Tested before each chunk, so the last chunk read may carry the total past the byte
        // limit.
        if (taken >= kReadSliceBytes || clock.nsecsElapsed() >= kReadSliceNs) {
            m_readPending.insert(socket);
            m_readMore.start();
            return;
        }
        const QByteArray chunk = readChunk(*socket);
        taken += chunk.size();
        receiveBytes(parser.get(), chunk, 0);
        // The link and its table are gone here; only locals may be touched.
        if (!self)
            return;
    }
    // Looked up again, as receivers may have changed the table and made the first iterator
    // invalid.
    const auto client = m_clients.constFind(socket);
    if (client != m_clients.constEnd() && client->ending)
        finishClient(socket);
}

void TcpServerLink::readPendingClients()
{
    // Copied and cleared first, because readClient puts a client with more to read back into the
    // same set. A client removed earlier in this pass is simply not found.
    const QList<QTcpSocket *> sockets(m_readPending.cbegin(), m_readPending.cend());
    m_readPending.clear();
    const QPointer<TcpServerLink> self(this);
    for (QTcpSocket *socket : sockets) {
        readClient(socket);
        if (!self)
            return;
    }
}

void TcpServerLink::finishClient(QTcpSocket *socket)
{
    const auto it = m_clients.constFind(socket);
    if (it == m_clients.constEnd())
        return;
    // Copied out because a receiver of the message may remove the entry. If one does, removeClient
    // finds nothing and returns.
    const QString endpoint = it->endpoint;
    const QPointer<TcpServerLink> self(this);
    Q_EMIT infoMessage(tr("设备已断开: %1").arg(endpoint), endpoint);
    if (self)
        removeClient(socket);
}

void TcpServerLink::removeClient(QTcpSocket *socket)
{
    const auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    // Out of the table before anything is emitted, so a receiver that closes the link does
    // not remove it a second time. Inside close() the server no longer listens and the
    // counts are still reported; a close by a receiver of these signals ends them.
    const quint64 session = connectionToken();
    const bool listening = m_server.isListening();
    // Keeps the parser alive past the erase, since endSource still needs it.
    const std::shared_ptr<Parser> parser = it->parser;
    m_clients.erase(it);
    m_readPending.remove(socket);
    // Cut off before the abort, whose disconnected signal would otherwise call back into this
    // link. Deletion is deferred because this may run inside one of the socket's own signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    endSource(parser.get());
    const auto closedMeanwhile = [&] { return listening && !isLive(session); };
    if (closedMeanwhile())
        return;
    Q_EMIT clientCountChanged(clientCount());
    if (closedMeanwhile())
        return;
    Q_EMIT canSendChanged();
}

// Stops listening before removing clients, which tells removeClient that it runs inside a close.
// With three clients the reported counts are 2, 1 and 0, then connectedChanged(false). A second
// close finds nothing to end and emits nothing.
void TcpServerLink::close()
{
    const bool wasListening = m_server.isListening();
    m_server.close();
    // A copy of the keys, since removeClient erases from the table.
    const QList<QTcpSocket *> sockets = m_clients.keys();
    for (QTcpSocket *socket : sockets)
        removeClient(socket);
    if (wasListening)
        Q_EMIT connectedChanged(false);
}

QTcpSocket *TcpServerLink::clientAt(const QString &endpoint) const
{
    for (auto it = m_clients.constBegin(); it != m_clients.constEnd(); ++it) {
        if (it->endpoint == endpoint)
            return it.key();
    }
    return nullptr;
}

QString TcpServerLink::description() const
{
    return tr("TCP 服务端 :%1").arg(m_server.serverPort());
}

bool TcpServerLink::isConnected() const
{
    return m_server.isListening();
}

bool TcpServerLink::isLive(quint64 session) const
{
    return m_server.isListening() && connectionToken() == session;
}

// Listening alone is not enough: at least one client must still be there to receive.
bool TcpServerLink::canSend() const
{
    for (const Client &client : m_clients) {
        if (!client.ending)
            return true;
    }
    return false;
}

// The names come in hash order, not in the order the devices connected.
QStringList TcpServerLink::subchannels() const
{
    QStringList names;
    for (const Client &client : m_clients) {
        if (!client.ending)
            names << client.endpoint;
    }
    return names;
}

quint64 TcpServerLink::sendToken(const QString &endpoint) const
{
    // The own stream never carries data here; only a client endpoint names a target.
    if (endpoint.isEmpty())
        return 0;
    // An ending client keeps its source until removeClient, so its token has to be refused here; 0
    // means no target.
    for (const Client &client : m_clients) {
        if (client.endpoint == endpoint && client.ending)
            return 0;
    }
    return sourceToken(endpoint);
}

// An empty endpoint asks about all clients, and one with queued bytes makes the link busy.
bool TcpServerLink::isBusy(const QString &endpoint) const
{
    if (endpoint.isEmpty()) {
        for (auto it = m_clients.constBegin(); it != m_clients.constEnd(); ++it) {
            if (it.key()->bytesToWrite() > 0)
                return true;
        }
        return false;
    }
    const QTcpSocket *socket = clientAt(endpoint);
    return socket && socket->bytesToWrite() > 0;
}

bool TcpServerLink::requiresSubchannel() const
{
    return true;
}

// Sends to every client that is not ending and succeeds if at least one took the whole message.
// With 8 bytes and two clients, one returning 8 and the other -1, the result is 8 and the second
// endpoint is noted with -1. If none took it whole, the result is -1.
qint64 TcpServerLink::writeRaw(const QByteArray &bytes)
{
    m_incompleteWrites.clear();
    if (m_clients.isEmpty())
        return -1;
    bool anyWhole = false;
    for (auto it = m_clients.constBegin(); it != m_clients.constEnd(); ++it) {
        if (it->ending)
            continue;
        const qint64 written = it.key()->write(bytes);
        if (written == bytes.size())
            anyWhole = true;
        else
            m_incompleteWrites.insert(it->endpoint, written);
    }
    return anyWhole ? bytes.size() : -1;
}

// For a named endpoint the caller gets that socket's own result, and the table of incomplete
// writes is left alone.
qint64 TcpServerLink::write(const QByteArray &bytes, const QString &endpoint)
{
    if (endpoint.isEmpty())
        return writeRaw(bytes);
    QTcpSocket *socket = clientAt(endpoint);
    return socket ? socket->write(bytes) : -1;
}

// Matches the parser itself, so an answer goes to the device whose bytes that parser handled; a
// client already removed gives -1.
qint64 TcpServerLink::replyTo(Parser *peer, const QByteArray &bytes)
{
    for (auto it = m_clients.constBegin(); it != m_clients.constEnd(); ++it) {
        if (it->parser.get() == peer)
            return it.key()->write(bytes);
    }
    return -1;
}

QHash<QString, qint64> TcpServerLink::takeIncompleteWrites()
{
    // Leaves the table empty, so each broadcast's shortfalls are handed out once.
    return std::exchange(m_incompleteWrites, {});
}

} // namespace vtl
