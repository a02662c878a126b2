#pragma once

#include "comm/link/link.h"

#include <QHash>
#include <QHostAddress>
#include <QUdpSocket>
#include <memory>

class QHostInfo;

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
// heard and written to; without one, the link answers whoever sent last. A remote given by
// name is looked up off the GUI thread: a slow resolver never holds the window.
class UdpLink : public Link
{
    Q_OBJECT
public:
    static constexpr int kMaxDatagram = 65507;
    static constexpr int kMaxPeers = 256;

    explicit UdpLink(QObject *parent = nullptr);
    ~UdpLink() override;

    // False with the reason for settings that cannot work. A numeric remote (or none) binds
    // at once; a name starts its look-up and returns true: the binding then comes as
    // connectedChanged, a name that does not resolve or a failed bind as errorOccurred.
    bool configure(quint16 localPort, const QString &remoteHost, int remotePort,
                   QString *error = nullptr);
    // A remote name is being looked up; close() drops the look-up.
    bool isResolving() const { return m_lookupId >= 0; }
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

Q_SIGNALS:
    void resolvingChanged(bool resolving);

private:
    // What a configure waiting for its look-up binds to.
    struct Pending
    {
        quint16 localPort = 0;
        QString host;
        int remotePort = 0;
    };
    struct Peer
    {
        QHostAddress address;
        quint16 port = 0;
        std::shared_ptr<Parser> parser; // shared: a delivery in progress keeps it alive
    };

    bool hasRemote() const { return !m_remoteAddress.isNull(); }
    // Closes an old binding and binds; false with the reason, the old binding then gone.
    bool bindTo(quint16 localPort, const QString &hostText, const QHostAddress &remote, int remotePort,
                QString *error);
    void onHostLookedUp(const QHostInfo &info);
    // Drops a running look-up; true when there was one.
    bool abortLookup();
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
    int m_lookupId = -1;
    Pending m_pending;
};

} // namespace vtl
