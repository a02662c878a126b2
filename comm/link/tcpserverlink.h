#pragma once

#include "comm/link/link.h"

#include <QHash>
#include <QSet>
#include <QTcpServer>
#include <QTimer>
#include <memory>

class QTcpSocket;

namespace vtl {

// Listens on a TCP port; every device that connects is an endpoint of its own, with its
// own parser, source token and Modbus master.
class TcpServerLink : public Link
{
    Q_OBJECT
public:
    explicit TcpServerLink(QObject *parent = nullptr);
    ~TcpServerLink() override;

    bool listen(const QString &address, quint16 port, QString *error = nullptr);
    void removeClient(QTcpSocket *socket);
    int clientCount() const { return int(m_clients.size()); }
    quint16 serverPort() const { return m_server.serverPort(); }

    QString description() const override;
    bool isConnected() const override;
    bool canSend() const override;
    void close() override;
    QStringList subchannels() const override;
    quint64 sendToken(const QString &endpoint) const override;
    bool isBusy(const QString &endpoint) const override;
    bool requiresSubchannel() const override;
    qint64 writeRaw(const QByteArray &bytes) override;
    qint64 write(const QByteArray &bytes, const QString &endpoint) override;
    qint64 replyTo(Parser *peer, const QByteArray &bytes) override;

Q_SIGNALS:
    void clientCountChanged(int count);

protected:
    QHash<QString, qint64> takeIncompleteWrites() override;

private:
    struct Client
    {
        std::shared_ptr<Parser> parser; // shared: a read in progress keeps it alive
        QString endpoint;
        // The device hung up; what it sent before is still being delivered. No longer a
        // target: it is left out of the endpoints and of sends.
        bool ending = false;
    };

    void acceptClients();
    // One slice of what the client's socket holds; the rest waits for the next turn.
    void readClient(QTcpSocket *socket);
    void readPendingClients();
    // The device hung up and everything it sent has been delivered.
    void finishClient(QTcpSocket *socket);
    QTcpSocket *clientAt(const QString &endpoint) const;
    // Still listening, and not closed and opened again since the session was noted.
    bool isLive(quint64 session) const;

    QTcpServer m_server;
    QHash<QTcpSocket *, Client> m_clients;
    QSet<QTcpSocket *> m_readPending; // clients with more to read on the next turn
    QTimer m_readMore;
    QHash<QString, qint64> m_incompleteWrites;
};

} // namespace vtl
