/*
 * Exchanges datagrams over one bound UDP socket, with a fixed remote or, without one, with whoever
 * sent last. A numeric remote is bound at once, while a name starts a look-up whose answer does
 * the binding, both through bindTo. Incoming datagrams are filtered by remote, recorded as last
 * sender and given to a parser kept per sender. close() cancels the look-up and clears socket,
 * peers and last sender; bindTo calls it first, so each binding starts from an empty state.
 */
#include "comm/link/udplink.h"

#include "core/can/tcptarget.h"
#include "core/common/errortext.h"

#include <QHostInfo>
#include <QPointer>
#include <QNetworkDatagram>
#include <QUrl>

namespace vtl {

namespace {

constexpr int kSendBufferBytes = 66560;

QString endpointText(const QHostAddress &address, quint16 port)
{
    return formatHostPort(address.toString(), port);
}

} // namespace

// QUrl splits host from port, which also handles IPv6 addresses in brackets. The host must be
// numeric, so a name fails, and so does a missing port, which QUrl reports as -1.
UdpEndpoint parseUdpEndpoint(const QString &text)
{
    UdpEndpoint out;
    const QUrl url(QStringLiteral("udp://") + text);
    if (!url.isValid())
        return out;
    const int port = url.port();
    QHostAddress address;
    if (port < 1 || port > 65535 || !address.setAddress(url.host()))
        return out;
    out.address = address;
    out.port = quint16(port);
    out.valid = true;
    return out;
}

UdpLink::UdpLink(QObject *parent) : Link(parent)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpLink::readPending);
    connect(&m_socket, &QUdpSocket::errorOccurred, this, &UdpLink::onSocketError);
}

UdpLink::~UdpLink()
{
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    // Keeps the abort from calling slots of a link that is being destroyed.
    m_socket.blockSignals(true);
    m_socket.abort();
    m_peers.clear();
}

// True means either bound or still resolving; in the second case a later failure arrives through
// errorOccurred. Without a host a local port is required, while with a host local port 0 lets the
// system choose one. Input refused here leaves an existing binding untouched.
bool UdpLink::configure(quint16 localPort, const QString &remoteHost, int remotePort,
                        QString *error)
{
    auto fail = [error](const QString &text) { return setError(error, text); };
    auto invalid = [&fail](const QString &reason) {
        return fail(tr("UDP 参数无效: %1").arg(reason));
    };

    const QString host = remoteHost.trimmed();
    if (host.isEmpty() && localPort == 0)
        return invalid(tr("请填写远程地址或本地端口"));
    QHostAddress remote;
    if (!host.isEmpty()) {
        if (remotePort < 1 || remotePort > 65535)
            return invalid(tr("端口必须在 1–65535 之间"));
        if (!remote.setAddress(host)) {
            // A name: the resolver may take seconds, so it answers on another thread and
            // the binding follows its answer. A newer configure replaces an older look-up.
            const bool wasResolving = m_lookupId >= 0;
            if (wasResolving)
                QHostInfo::abortHostLookup(m_lookupId);
            // The current binding stays in use until the answer comes, because only bindTo closes
            // it.
            m_pending = Pending{localPort, host, remotePort};
            m_lookupId = QHostInfo::lookupHost(host, this, &UdpLink::onHostLookedUp);
            // Replacing a running look-up emits nothing, so receivers see one true and later one
            // false.
            if (!wasResolving)
                Q_EMIT resolvingChanged(true);
            return true;
        }
    }
    return bindTo(localPort, host, remote, remotePort, error);
}

// Tells the caller whether a look-up was running and leaves the signal to it.
bool UdpLink::abortLookup()
{
    if (m_lookupId < 0)
        return false;
    QHostInfo::abortHostLookup(m_lookupId);
    m_lookupId = -1;
    return true;
}

void UdpLink::onHostLookedUp(const QHostInfo &info)
{
    // An answer to a look-up that has since been replaced or aborted carries another id.
    if (info.lookupId() != m_lookupId)
        return;
    // Reset before bindTo, whose close() would otherwise take the look-up as still running and
    // emit resolvingChanged(false) a second time.
    m_lookupId = -1;
    // Copied because a receiver may call configure() during the binding and overwrite m_pending.
    const Pending pending = m_pending;
    QHostAddress remote;
    const QList<QHostAddress> found = info.addresses();
    // The first IPv4 address wins: from IPv6, IPv4, IPv6 the second is taken. With IPv6 answers
    // alone the first is used.
    for (const QHostAddress &a : found) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            remote = a;
            break;
        }
    }
    if (remote.isNull() && !found.isEmpty())
        remote = found.first();

    QString error;
    bool bound = false;
    if (remote.isNull())
        error = tr("UDP 参数无效: %1").arg(tr("无法解析地址 %1").arg(pending.host));
    else
        bound = bindTo(pending.localPort, pending.host, remote, pending.remotePort, &error);
    // A receiver of each signal may delete the link.
    const QPointer<UdpLink> self(this);
    Q_EMIT resolvingChanged(false);
    if (self && !bound)
        Q_EMIT errorOccurred(error);
}

bool UdpLink::bindTo(quint16 localPort, const QString &host, const QHostAddress &remote, int remotePort,
                     QString *error)
{
    auto fail = [error](const QString &text) { return setError(error, text); };

    close();
    // The local side must match the remote's family. With no remote the address is null, so the
    // IPv4 wildcard is used.
    const QHostAddress any = remote.protocol() == QAbstractSocket::IPv6Protocol
        ? QHostAddress(QHostAddress::Any)
        : QHostAddress(QHostAddress::AnyIPv4);
    if (!m_socket.bind(any, localPort, QAbstractSocket::DefaultForPlatform)) {
        // Read before the abort resets the socket. The link stays closed after a failed bind.
        const QString reason = m_socket.errorString();
        m_socket.blockSignals(true);
        m_socket.abort();
        m_socket.blockSignals(false);
        return fail(tr("UDP 绑定失败: %1").arg(reason));
    }
    // Only ever raised; a larger system default is kept.
    if (m_socket.socketOption(QAbstractSocket::SendBufferSizeSocketOption).toInt()
        < kSendBufferBytes)
        m_socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
    m_remoteHostText = host;
    m_remoteAddress = remote;
    m_remotePort = host.isEmpty() ? 0 : quint16(remotePort);
    // The remote and this flag are set before the signal, so a receiver can send at once.
    m_bound = true;
    Q_EMIT connectedChanged(true);
    return true;
}

void UdpLink::close()
{
    if (abortLookup()) {
        const QPointer<UdpLink> self(this);
        Q_EMIT resolvingChanged(false);
        if (!self)
            return;
    }
    const bool wasBound = m_bound;
    // Cleared before the peers end, so receivers of those ends already see a closed link.
    m_bound = false;
    m_socket.blockSignals(true);
    m_socket.abort();
    m_socket.blockSignals(false);
    clearPeers();
    m_hasLastSender = false;
    m_lastSenderAddress.clear();
    m_lastSenderPort = 0;
    if (wasBound)
        Q_EMIT connectedChanged(false);
}

void UdpLink::clearPeers()
{
    // Taken out first: a receiver of streamClosed may touch the table.
    const QHash<QString, Peer> peers = std::exchange(m_peers, {});
    for (const Peer &peer : peers)
        endSource(peer.parser.get());
}

void UdpLink::readPending()
{
    // The flag is checked for each datagram, since a receiver of the previous one may have closed
    // the link.
    while (m_bound && m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram(-1);
        if (!datagram.isValid())
            break;
        handleDatagram(datagram.senderAddress(), quint16(datagram.senderPort()), datagram.data());
    }
}

void UdpLink::handleDatagram(const QHostAddress &sender, quint16 senderPort,
                             const QByteArray &bytes)
{
    // Dropped before the sender is recorded, so an empty datagram never changes where replies go.
    if (bytes.isEmpty())
        return;
    // A configured remote is the only device this link talks to; anyone else is not heard.
    if (hasRemote()
        && (senderPort != m_remotePort
            || !sender.isEqual(m_remoteAddress, QHostAddress::TolerantConversion)))
        return;

    // Without a remote, datagrams from ports 5000, 5000 and 6000 of one host signal on the first
    // and third only.
    const bool changed = !m_hasLastSender || senderPort != m_lastSenderPort
        || sender != m_lastSenderAddress;
    m_hasLastSender = true;
    m_lastSenderAddress = sender;
    m_lastSenderPort = senderPort;
    // A receiver of each signal may close the link; a closed link takes nothing more in.
    const quint64 session = connectionToken();
    if (changed && !hasRemote()) {
        Q_EMIT canSendChanged();
        if (!isLive(session))
            return;
    }

    // Address and port together, so two ports on one host are two peers with separate parsers.
    const QString key = sender.toString() + QLatin1Char('|') + QString::number(senderPort);
    auto it = m_peers.find(key);
    if (it == m_peers.end()) {
        // A full table is emptied as a whole and starts again with this sender; the others are
        // registered anew when they next send.
        if (m_peers.size() >= kMaxPeers) {
            clearPeers();
            if (!isLive(session))
                return;
        }
        const QString endpoint = endpointText(sender, senderPort);
        std::shared_ptr<Parser> parser = makeParserFor(endpoint);
        if (!parser)
            return;
        it = m_peers.insert(key, Peer{sender, senderPort, parser});
        registerSource(parser.get(), endpoint, QString());
    }
    // Holds the parser through the delivery even if a receiver closes the link and clears the
    // peers.
    const std::shared_ptr<Parser> parser = it->parser;
    receiveBytes(parser.get(), bytes, 1);
}

// Each failure here is reported through errorOccurred and then returned as -2.
qint64 UdpLink::sendDatagram(const QByteArray &bytes, const QHostAddress &address, quint16 port)
{
    if (bytes.size() > kMaxDatagram) {
        Q_EMIT errorOccurred(tr("UDP 数据报过大: %1 字节（最多 65507）").arg(bytes.size()));
        return -2;
    }
    // While this is set onSocketError stays silent, so a failed send is reported once, below.
    m_writing = true;
    const qint64 written = m_socket.writeDatagram(bytes, address, port);
    m_writing = false;
    if (written == bytes.size())
        return written;
    Q_EMIT errorOccurred(tr("发送失败: %1").arg(m_socket.errorString()));
    return -2;
}

void UdpLink::onSocketError()
{
    // An unbound socket is skipped too: bindTo hands its failure back to the caller instead.
    if (m_bound && !m_writing)
        Q_EMIT errorOccurred(tr("UDP 错误: %1").arg(m_socket.errorString()));
}

// Shows the remote as it was configured, so a name appears as the name and not as its resolved
// address.
QString UdpLink::description() const
{
    const QString target = hasRemote()
        ? QStringLiteral("%1:%2").arg(m_remoteHostText, QString::number(m_remotePort))
        : tr("最后发送方");
    return QStringLiteral("UDP :%1 → %2").arg(QString::number(m_socket.localPort()), target);
}

bool UdpLink::isConnected() const
{
    return m_bound;
}

bool UdpLink::isLive(quint64 session) const
{
    return m_bound && connectionToken() == session;
}

bool UdpLink::canSend() const
{
    return m_bound && (hasRemote() || m_hasLastSender);
}

// A named endpoint needs neither a remote nor an earlier sender, just a bound socket and a numeric
// address with a port.
bool UdpLink::canSendTo(const QString &endpoint) const
{
    if (endpoint.isEmpty())
        return canSend();
    return m_bound && parseUdpEndpoint(endpoint).valid;
}

// At most one entry, even when the table holds several peers.
QStringList UdpLink::subchannels() const
{
    if (hasRemote())
        return {endpointText(m_remoteAddress, m_remotePort)};
    if (m_hasLastSender)
        return {endpointText(m_lastSenderAddress, m_lastSenderPort)};
    return {};
}

bool UdpLink::requiresSubchannel() const
{
    return true;
}

// The fixed remote comes first; without one, nothing can be sent until a datagram has arrived.
qint64 UdpLink::writeRaw(const QByteArray &bytes)
{
    if (hasRemote())
        return sendDatagram(bytes, m_remoteAddress, m_remotePort);
    if (m_hasLastSender)
        return sendDatagram(bytes, m_lastSenderAddress, m_lastSenderPort);
    return -2;
}

qint64 UdpLink::write(const QByteArray &bytes, const QString &endpoint)
{
    if (endpoint.isEmpty())
        return writeRaw(bytes);
    const UdpEndpoint target = parseUdpEndpoint(endpoint);
    if (!target.valid)
        return -1;
    return sendDatagram(bytes, target.address, target.port);
}

// Answers the peer that owns this parser, even if another device has sent since. Once the peers
// are cleared the result is -1.
qint64 UdpLink::replyTo(Parser *peer, const QByteArray &bytes)
{
    for (const Peer &p : std::as_const(m_peers)) {
        if (p.parser.get() == peer)
            return sendDatagram(bytes, p.address, p.port);
    }
    return -1;
}

} // namespace vtl
