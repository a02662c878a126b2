#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of clients: routes by path, records what it
// was asked, and answers whole, in held or timed pieces, from a generator with flow control,
// cut short, or not at all. Optionally over TLS with a certificate the test makes.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

namespace vtltest {

class HttpStub
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path; // with the query
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    struct Response
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body; // sent whole with its length, unless one of the modes below is set
        // Pieces sent one by one after the headers, the body then ending with the connection.
        // With holdPieces the first goes at once and each further one on releasePiece().
        QList<QByteArray> pieces;
        int pieceGapMs = 0;
        bool holdPieces = false;
        // A body made on the fly: generate(offset, count) gives the bytes at offset.
        qint64 generatedSize = -1;
        std::function<QByteArray(qint64 offset, qint64 count)> generate;
        // Without it the response names no length, and its body ends with the connection.
        bool sendLength = true;
        // Headers (with body's length) and then only this many body bytes, the connection
        // left open (stall) or closed (short body).
        qint64 sendOnly = -1;
        bool closeAfterSendOnly = false;

        Response &header(const QByteArray &name, const QByteArray &value)
        {
            headers.append(qMakePair(name, value));
            return *this;
        }
    };

    using Handler = std::function<Response(const Request &)>;

    HttpStub() = default;
    ~HttpStub()
    {
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
            if (socket)
                socket->abort();
        }
    }
    HttpStub(const HttpStub &) = delete;
    HttpStub &operator=(const HttpStub &) = delete;

    // Plain HTTP on a free port of 127.0.0.1.
    bool listen() { return start(std::make_unique<QTcpServer>()); }

    // HTTPS with the certificate and key (PEM files).
    bool listenTls(const QString &certificatePath, const QString &keyPath)
    {
        QFile certFile(certificatePath);
        QFile keyFile(keyPath);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
        config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(config);
        m_tls = true;
        return start(std::move(server));
    }

    void route(const QByteArray &path, Handler handler) { m_routes.insert(path, std::move(handler)); }
    // A fixed answer for a path.
    void route(const QByteArray &path, const Response &response)
    {
        m_routes.insert(path, [response](const Request &) { return response; });
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(m_server->serverPort())
                        .arg(path));
    }
    QString origin() const { return url(QString()).toString(); }
    quint16 port() const { return m_server->serverPort(); }

    // Sends the next held piece of every held response; false when none is left.
    bool releasePiece()
    {
        bool sent = false;
        for (auto it = m_held.begin(); it != m_held.end();) {
            if (!it->socket || it->pieces.isEmpty()) {
                it = m_held.erase(it);
                continue;
            }
            it->socket->write(it->pieces.takeFirst());
            it->socket->flush();
            sent = true;
            if (it->pieces.isEmpty()) {
                it->socket->disconnectFromHost();
                it = m_held.erase(it);
            } else {
                ++it;
            }
        }
        return sent;
    }

    // Drops every open connection at once.
    void dropConnections()
    {
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
            if (socket)
                socket->abort();
        }
    }

    QList<Request> requests;
    // Body bytes handed to the sockets so far, over all responses.
    qint64 bodyBytesSent = 0;

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        default: return "Status";
        }
    }

    static Response redirect(const QUrl &to, int status = 302)
    {
        Response r;
        r.status = status;
        r.header("Location", to.toEncoded());
        return r;
    }

    static Response text(int status, const QByteArray &body, const QByteArray &type = "application/json")
    {
        Response r;
        r.status = status;
        r.header("Content-Type", type);
        r.body = body;
        return r;
    }

private:
    struct Held
    {
        QPointer<QTcpSocket> socket;
        QList<QByteArray> pieces;
    };

    bool start(std::unique_ptr<QTcpServer> server)
    {
        m_server = std::move(server);
        QTcpServer *raw = m_server.get();
        if (auto *ssl = qobject_cast<QSslServer *>(raw)) {
            QObject::connect(ssl, &QSslServer::pendingConnectionAvailable, ssl, [this] { acceptAll(); });
        } else {
            QObject::connect(raw, &QTcpServer::newConnection, raw, [this] { acceptAll(); });
        }
        return m_server->listen(QHostAddress::LocalHost, 0);
    }

    void acceptAll()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            m_sockets.append(socket);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                serveIfComplete(socket, *buffer);
            });
        }
    }

    void serveIfComplete(QTcpSocket *socket, QByteArray &buffer)
    {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const qint64 length = request.headers.value("content-length").toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        requests.append(request);

        const QByteArray route = request.path.left(request.path.indexOf('?') < 0 ? request.path.size()
                                                                                 : request.path.indexOf('?'));
        const Response response = m_routes.contains(route) ? m_routes.value(route)(request)
                                                           : text(404, R"({"message":"Not Found"})");
        respond(socket, response);
    }

    void respond(QTcpSocket *socket, const Response &response)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
        for (const auto &header : response.headers)
            head += header.first + ": " + header.second + "\r\n";
        head += "Connection: close\r\n";
        const bool streamed = !response.pieces.isEmpty();
        const qint64 length = response.generatedSize >= 0 ? response.generatedSize : response.body.size();
        if (!streamed && response.sendLength)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        head += "\r\n";
        socket->write(head);

        if (response.sendOnly >= 0) {
            const QByteArray part = response.body.left(response.sendOnly);
            socket->write(part);
            bodyBytesSent += part.size();
            socket->flush();
            if (response.closeAfterSendOnly)
                socket->disconnectFromHost();
            return;
        }
        if (streamed) {
            QList<QByteArray> pieces = response.pieces;
            socket->write(pieces.takeFirst());
            socket->flush();
            if (pieces.isEmpty()) {
                socket->disconnectFromHost();
            } else if (response.holdPieces) {
                m_held.append({socket, pieces});
            } else {
                sendTimed(socket, pieces, response.pieceGapMs);
            }
            return;
        }
        if (response.generatedSize >= 0) {
            sendGenerated(socket, response);
            return;
        }
        socket->write(response.body);
        bodyBytesSent += response.body.size();
        socket->disconnectFromHost();
    }

    void sendTimed(QTcpSocket *socket, QList<QByteArray> pieces, int gapMs)
    {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(gapMs, socket, [this, guard, pieces, gapMs]() mutable {
            if (!guard)
                return;
            guard->write(pieces.takeFirst());
            guard->flush();
            if (pieces.isEmpty())
                guard->disconnectFromHost();
            else
                sendTimed(guard, pieces, gapMs);
        });
    }

    // Writes the generated body in blocks while the socket's queue stays short, so neither
    // side ever holds the body whole.
    void sendGenerated(QTcpSocket *socket, const Response &response)
    {
        auto offset = std::make_shared<qint64>(0);
        const qint64 size = response.generatedSize;
        const auto generate = response.generate;
        auto pump = [this, socket, offset, size, generate] {
            constexpr qint64 block = 64 * 1024;
            while (*offset < size && socket->bytesToWrite() < 4 * block) {
                const QByteArray bytes = generate(*offset, qMin(block, size - *offset));
                socket->write(bytes);
                *offset += bytes.size();
                bodyBytesSent += bytes.size();
            }
            if (*offset >= size && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        if (auto *ssl = qobject_cast<QSslSocket *>(socket))
            QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, socket, pump);
        pump();
    }

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QMap<QByteArray, Handler> m_routes;
    QList<QPointer<QTcpSocket>> m_sockets;
    QList<Held> m_held;
};

// A self-signed certificate for 127.0.0.1 made with openssl in the folder; false when
// openssl is missing or fails.
inline bool makeLoopbackCertificate(const QString &folder, QString *certificatePath, QString *keyPath)
{
    *certificatePath = folder + QStringLiteral("/cert.pem");
    *keyPath = folder + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), *keyPath, QStringLiteral("-out"),
                   *certificatePath, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

} // namespace vtltest
