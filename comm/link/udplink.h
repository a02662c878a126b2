#pragma once

#include "comm/link/link.h"

#include <QHash>
#include <QHostAddress>
#include <QUdpSocket>
#include <memory>

namespace vtl {

// A numeric address and port read from "host:port" or "[v6]:port"; names are not resolved.
struct UdpEndpoint
{
    QHostAddress address;
    quint16 port = 0;
    bool valid = false;
};

UdpEndpoint parseUdpEndpoint(const QString &text);

// One UDP socket bound to a local port. Every sender is a source of its own with its own
// parser, and each datagram is one whole message. With a remote set, only that remote is
// heard and written to; without one, the link answers whoever sent last.
class UdpLink : public Link
{
    Q_OBJECT
public:
    static constexpr int kMaxDatagram = 65507;
    static constexpr int kMaxPeers = 256;

    explicit UdpLink(QObject *parent = nullptr);
    ~UdpLink() override;

    bool configure(quint16 localPort, const QString &remoteHost, int remotePort,
                   QString *error = nullptr);
    qint64 sendDatagram(const QByteArray &bytes, const QHostAddress &address, quint16 port);
    void handleDatagram(const QHostAddress &sender, quint16 senderPort, const QByteArray &bytes);
    void clearPeers();
    quint16 localPort() const { return m_socket.localPort(); }

    QString description() const override;
    bool isConnected() const override;
    bool canSend() const override;
    bool canSendTo(const QString &endpoint) const override;
    void close() override;
    QStringList subchannels() const override;
    bool requiresSubchannel() const override;
    qint64 writeRaw(const QByteArray &bytes) override;
    qint64 write(const QByteArray &bytes, const QString &endpoint) override;
    qint64 replyTo(Parser *peer, const QByteArray &bytes) override;

private:
    struct Peer
    {
        QHostAddress address;
        quint16 port = 0;
        std::shared_ptr<Parser> parser; // shared: a delivery in progress keeps it alive
    };

    bool hasRemote() const { return !m_remoteAddress.isNull(); }
    // Still bound, and not closed and bound again since the session was noted.
    bool isLive(quint64 session) const;
    void readPending();
    void onSocketError();

    QUdpSocket m_socket;
    bool m_bound = false;
    bool m_writing = false;
    QString m_remoteHostText;
    QHostAddress m_remoteAddress;
    quint16 m_remotePort = 0;
    bool m_hasLastSender = false;
    QHostAddress m_lastSenderAddress;
    quint16 m_lastSenderPort = 0;
    QHash<QString, Peer> m_peers;
};

} // namespace vtl
