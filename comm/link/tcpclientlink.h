#pragma once

#include "comm/link/link.h"

#include <QTcpSocket>
#include <QTimer>

namespace vtl {

// One outgoing TCP connection to one device. Never reconnects by itself: failures are
// reported and the owner decides whether to try again.
class TcpClientLink : public Link
{
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 10000;

    explicit TcpClientLink(QObject *parent = nullptr, const QString &name = QString());
    ~TcpClientLink() override;

    void connectToHost(const QString &host, quint16 port);
    bool isConnecting() const;
    QString name() const { return m_name; }

    QString description() const override;
    bool isConnected() const override;
    void close() override;
    QStringList subchannels() const override;
    bool isBusy(const QString &endpoint) const override;
    bool requiresSubchannel() const override;
    QString peerText() const override;
    qint64 writeRaw(const QByteArray &bytes) override;
    QString defaultSubchannel() const override;

protected:
    // For tests that cannot wait the full time-out.
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }

private:
    void onConnected();
    void onDisconnected();
    void onReadyRead();
    // One slice of what the socket holds; schedules the next when more is left.
    void readSlice();
    // Reports the end of the connection, once what the peer sent has been delivered.
    void endConnection();
    void onSocketError(QAbstractSocket::SocketError error);
    void onConnectTimeout();

    QTcpSocket m_socket;
    QTimer m_connectTimer;
    QTimer m_readMore; // the next slice, on the next turn of the event loop
    bool m_ending = false; // the peer closed; what it sent before is still being delivered
    QString m_name;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    QString m_host;
    quint16 m_port = 0;
};

} // namespace vtl
