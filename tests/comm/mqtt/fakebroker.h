#pragma once

// A scripted MQTT broker on 127.0.0.1 for behaviour a real broker will not show on
// demand: it answers CONNECT and SUBSCRIBE as told, never acknowledges a publish on
// its own, and records every packet with the time it came.

#include "comm/mqtt/mqttcodec.h"
#include "comm/mqtt/mqttpacketreader.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace mqtttest {

struct SeenPacket
{
    vtl::MqttPacket packet;
    qint64 atMs = 0;
    int connection = 0; // 1 for the first client connection, 2 for the next ...
};

class FakeBroker : public QObject
{
public:
    QByteArray subackCodes = QByteArray::fromHex("00"); // one code per topic, or as given
    int connackCode = 0;
    int connacksPerConnect = 1;  // more: a broker that keeps starting new sessions
    bool answerSubscribe = true; // false: SUBSCRIBE is never acknowledged
    QList<SeenPacket> seen;
    int connections = 0;

    FakeBroker()
    {
        m_clock.start();
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                if (m_client)
                    m_client->abort();
                m_client = s;
                m_reader.clear();
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    qint64 now() const { return m_clock.elapsed(); }

    void send(const QByteArray &bytes)
    {
        if (m_client)
            m_client->write(bytes);
    }
    // Ends the client's connection at once, as a broker that goes away does.
    void dropClient()
    {
        if (m_client)
            m_client->abort();
    }

    QList<SeenPacket> packetsOfType(quint8 type) const
    {
        QList<SeenPacket> out;
        for (const SeenPacket &p : seen) {
            if (p.packet.type == type)
                out << p;
        }
        return out;
    }

private:
    void onRead(QTcpSocket *s)
    {
        if (s != m_client)
            return;
        for (const vtl::MqttPacket &p : m_reader.feed(s->readAll())) {
            seen.append({p, now(), connections});
            if (p.type == 1) {
                const QByteArray connack =
                    QByteArray::fromHex("2002") + QByteArray(1, 0) + QByteArray(1, char(connackCode));
                send(connack.repeated(connacksPerConnect));
            } else if (p.type == 8 && answerSubscribe) {
                QByteArray body = p.body.left(2) + subackCodes;
                send(vtl::mqttPacket(9, 0, body));
            }
        }
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    vtl::MqttPacketReader m_reader;
    QElapsedTimer m_clock;
};

} // namespace mqtttest
