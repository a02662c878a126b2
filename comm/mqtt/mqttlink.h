#pragma once

#include "comm/link/link.h"
#include "comm/mqtt/mqttcodec.h"
#include "comm/mqtt/mqttpacketreader.h"
#include "comm/mqtt/mqttsession.h"
#include "comm/mqtt/mqttsettings.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <memory>

class QSslSocket;
class QTimer;

namespace vtl {

// An MQTT 3.1.1 client over TCP or TLS. Every subscribed topic is a stream of its
// own; what the system sends goes to the publish topic or to a topic named as
// endpoint. Once a session has been accepted, a lost one is rebuilt with a
// growing delay; before that, any failure ends the link.
class MqttLink : public Link
{
    Q_OBJECT
public:
    explicit MqttLink(QObject *parent = nullptr);
    ~MqttLink() override;

    bool configure(const MqttSettings &settings, QString *error = nullptr);
    // Tests shorten the waits; the defaults are the product's.
    void setTimings(const MqttTimings &timings) { m_timings = timings; }

    // Configured and not closed: connecting, connected or waiting to reconnect.
    bool isStarted() const { return m_active; }
    // A session was accepted since the last configure (a lost one is being rebuilt).
    bool wasConnectedSinceStart() const { return m_wasConnected; }

    QString description() const override;
    bool isConnected() const override;
    void close() override;
    QStringList subchannels() const override;
    bool canSendTo(const QString &endpoint) const override;
    bool isBusy(const QString &endpoint) const override;
    bool subchannelsAreDevices() const override;
    bool requiresSubchannel() const override;
    qint64 writeRaw(const QByteArray &bytes) override;
    qint64 write(const QByteArray &bytes, const QString &endpoint) override;
    void adjustMessage(ParsedUnit &unit, const DataSource &source) override;

private:
    struct InFlight
    {
        quint8 awaited = 0; // 4 PUBACK, 5 PUBREC, 7 PUBCOMP
        QByteArray packet;  // the PUBLISH, or the PUBREL once PUBREC came
        qint64 sentAt = 0;
        int retries = 0;
        QString topic;      // configured form, to name the topic when it fails
    };

    void connectToBroker();
    void onSocketConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void onConnectTimeout();
    void handlePacket(const MqttPacket &packet);
    qint64 nowMs() const;
    void retransmit();
    void checkKeepAlive();
    void reconnectLater(const QString &reason);
    void nextBackoff();
    void fail(const QString &message);
    bool sendPacket(const QByteArray &bytes);
    quint16 nextPacketId();
    void deliverPublish(const MqttPublish &publish);
    qint64 publish(const QByteArray &bytes, const QString &endpoint);

    void abortSocket();
    void dropTopicStreams();
    void stopSessionTimers();
    QHash<quint16, InFlight> forgetSession();
    void reportUnacknowledged(const QHash<quint16, InFlight> &lost);

    QSslSocket *m_socket = nullptr;
    MqttPacketReader m_reader;
    MqttSettings m_settings;
    bool m_active = false;
    bool m_sessionUp = false;
    bool m_wasConnected = false;
    quint16 m_lastPacketId = 0;
    QHash<quint16, QStringList> m_pendingSubscriptions;
    QSet<quint16> m_receivedQos2;
    QHash<quint16, InFlight> m_inFlight;
    QHash<QString, std::shared_ptr<Parser>> m_topicStreams;
    QTimer *m_connectTimer = nullptr;
    QTimer *m_retransmitTimer = nullptr;
    QTimer *m_keepAliveTimer = nullptr;
    QTimer *m_reconnectTimer = nullptr;
    QElapsedTimer m_clock;
    QElapsedTimer m_lastReceived;
    MqttTimings m_timings;
    int m_backoffMs = 1000;
};

} // namespace vtl
