#include "comm/mqtt/mqttlink.h"

#include "comm/mqtt/mqtttopic.h"
#include "core/common/errortext.h"

#include <QMap>
#include <QSignalBlocker>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace vtl {

namespace {

constexpr quint8 kConnack = 2;
constexpr quint8 kPublish = 3;
constexpr quint8 kPuback = 4;
constexpr quint8 kPubrec = 5;
constexpr quint8 kPubrel = 6;
constexpr quint8 kPubcomp = 7;
constexpr quint8 kSuback = 9;

bool isUsableTopic(const QString &topic)
{
    return !topic.isEmpty() && !topic.contains(u'+') && !topic.contains(u'#');
}

} // namespace

MqttLink::MqttLink(QObject *parent)
    : Link(parent)
    , m_socket(new QSslSocket(this))
    , m_connectTimer(new QTimer(this))
    , m_retransmitTimer(new QTimer(this))
    , m_keepAliveTimer(new QTimer(this))
    , m_reconnectTimer(new QTimer(this))
{
    m_settings.keepAlive = 60;
    m_backoffMs = m_timings.firstBackoffMs;
    m_clock.start();
    m_connectTimer->setSingleShot(true);
    m_reconnectTimer->setSingleShot(true);

    connect(m_socket, &QSslSocket::connected, this, [this] {
        if (!m_settings.tls)
            onSocketConnected();
    });
    connect(m_socket, &QSslSocket::encrypted, this, [this] {
        if (m_settings.tls)
            onSocketConnected();
    });
    connect(m_socket, &QSslSocket::readyRead, this, &MqttLink::onReadyRead);
    connect(m_socket, &QSslSocket::disconnected, this, &MqttLink::onDisconnected);
    connect(m_socket, &QSslSocket::errorOccurred, this, &MqttLink::onSocketError);
    connect(m_connectTimer, &QTimer::timeout, this, &MqttLink::onConnectTimeout);
    connect(m_retransmitTimer, &QTimer::timeout, this, &MqttLink::retransmit);
    connect(m_keepAliveTimer, &QTimer::timeout, this, &MqttLink::checkKeepAlive);
    connect(m_reconnectTimer, &QTimer::timeout, this, &MqttLink::connectToBroker);
}

MqttLink::~MqttLink()
{
    m_socket->blockSignals(true);
    m_socket->abort();
}

bool MqttLink::configure(const MqttSettings &settings, QString *error)
{
    MqttSettings prepared;
    QString reason;
    if (!prepareMqttSettings(settings, &prepared, &reason))
        return setError(error, tr("MQTT 参数无效: %1").arg(reason));
    close();
    m_settings = prepared;
    m_active = true;
    m_wasConnected = false;
    m_backoffMs = m_timings.firstBackoffMs;
    connectToBroker();
    return true;
}

QString MqttLink::description() const
{
    return QStringLiteral("MQTT %1:%2").arg(m_settings.host, QString::number(m_settings.port));
}

bool MqttLink::isConnected() const
{
    return m_sessionUp;
}

QStringList MqttLink::subchannels() const
{
    return {collapseSessionTopic(m_settings.publishTopic, m_settings.sessionId)};
}

bool MqttLink::canSendTo(const QString &endpoint) const
{
    return m_sessionUp && isUsableTopic(endpoint.isEmpty() ? m_settings.publishTopic : endpoint);
}

bool MqttLink::isBusy(const QString &) const
{
    return m_socket->bytesToWrite() > 0 || m_inFlight.size() >= kMqttMaxInFlight;
}

bool MqttLink::subchannelsAreDevices() const
{
    return false;
}

bool MqttLink::requiresSubchannel() const
{
    return false;
}

qint64 MqttLink::writeRaw(const QByteArray &bytes)
{
    return write(bytes, m_settings.publishTopic);
}

qint64 MqttLink::write(const QByteArray &bytes, const QString &endpoint)
{
    return publish(bytes, endpoint);
}

void MqttLink::adjustMessage(ParsedUnit &unit, const DataSource &source)
{
    // A bare value gets the topic as its name too, so bindings can name the topic.
    if (unit.message.size() == 1 && unit.message.entries().first().first == QLatin1String("ch0"))
        unit.message.set(source.subchannel, unit.message.entries().first().second);
}

void MqttLink::connectToBroker()
{
    if (!m_active)
        return;
    abortSocket();
    m_reader.clear();
    m_connectTimer->start(m_timings.connectTimeoutMs);
    const auto port = quint16(m_settings.port);
    if (m_settings.tls) {
        // The default configuration as it is now, so the broker's certificate is
        // checked against the CAs the process trusts.
        m_socket->setSslConfiguration(QSslConfiguration::defaultConfiguration());
        m_socket->connectToHostEncrypted(m_settings.host, port, QIODevice::ReadWrite,
                                         QAbstractSocket::AnyIPProtocol);
    } else {
        m_socket->connectToHost(m_settings.host, port, QIODevice::ReadWrite,
                                QAbstractSocket::AnyIPProtocol);
    }
}

void MqttLink::onSocketConnected()
{
    m_lastReceived.restart();
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    MqttConnectOptions options;
    options.clientId = m_settings.clientId;
    options.userName = m_settings.userName;
    options.password = m_settings.password;
    options.keepAlive = m_settings.keepAlive;
    options.cleanSession = true; // the broker keeps nothing between connections
    sendPacket(mqttConnectPacket(options));
}

void MqttLink::onConnectTimeout()
{
    if (!m_active || m_sessionUp)
        return;
    abortSocket();
    if (m_wasConnected)
        nextBackoff();
    else
        fail(tr("MQTT 连接超时"));
}

void MqttLink::fail(const QString &message)
{
    Q_EMIT errorOccurred(message, QString());
    close();
}

void MqttLink::onReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    m_lastReceived.restart();
    const QList<MqttPacket> packets = m_reader.feed(bytes);
    for (const MqttPacket &packet : packets) {
        handlePacket(packet);
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
    if (m_reader.broken)
        reconnectLater(tr("收到无效数据"));
}

void MqttLink::handlePacket(const MqttPacket &packet)
{
    switch (packet.type) {
    case kConnack: {
        m_connectTimer->stop();
        const int code = packet.body.size() < 2 ? -1 : quint8(packet.body.at(1));
        if (code != 0) {
            fail(tr("MQTT 连接失败: %1").arg(connackText(code)));
            return;
        }
        m_sessionUp = true;
        m_wasConnected = true;
        m_backoffMs = m_timings.firstBackoffMs;
        dropTopicStreams();
        if (!m_sessionUp)
            return; // a receiver of a stream's end closed the link
        // A clean new session: the old one's unacknowledged subscriptions will never get a
        // SUBACK, and their ids must not stay taken.
        m_pendingSubscriptions.clear();
        if (!m_settings.subscribeTopics.isEmpty()) {
            const quint16 id = nextPacketId();
            if (id != 0
                && sendPacket(mqttSubscribePacket(id, m_settings.subscribeTopics, m_settings.qos)))
                m_pendingSubscriptions.insert(id, m_settings.subscribeTopics);
        }
        if (m_settings.keepAlive != 0)
            m_keepAliveTimer->start(int(m_settings.keepAlive) * 750);
        Q_EMIT connectedChanged(true);
        return;
    }
    case kPublish: {
        const std::optional<MqttPublish> publish = mqttParsePacket(packet);
        if (!publish)
            return;
        if (publish->qos == 0) {
            deliverPublish(*publish);
        } else if (publish->qos == 1) {
            sendPacket(mqttAckPacket(kPuback, publish->packetId));
            deliverPublish(*publish);
        } else {
            // Delivered once until its PUBREL, however often the broker repeats it.
            if (!m_receivedQos2.contains(publish->packetId)) {
                m_receivedQos2.insert(publish->packetId);
                deliverPublish(*publish);
            }
            sendPacket(mqttAckPacket(kPubrec, publish->packetId));
        }
        return;
    }
    case kPuback:
    case kPubcomp: {
        const std::optional<quint16> id = mqttPacketId(packet);
        if (!id)
            return;
        const auto it = m_inFlight.constFind(*id);
        if (it == m_inFlight.constEnd() || it->awaited != packet.type)
            return;
        m_inFlight.erase(it);
        if (m_inFlight.isEmpty())
            m_retransmitTimer->stop();
        return;
    }
    case kPubrec: {
        const std::optional<quint16> id = mqttPacketId(packet);
        if (!id)
            return;
        const auto it = m_inFlight.find(*id);
        if (it == m_inFlight.end() || (it->awaited != kPubrec && it->awaited != kPubcomp))
            return;
        it->awaited = kPubcomp;
        it->packet = mqttAckPacket(kPubrel, *id);
        it->sentAt = nowMs();
        it->retries = 0;
        if (!sendPacket(it->packet))
            reconnectLater(tr("MQTT 发布确认失败"));
        return;
    }
    case kPubrel: {
        const std::optional<quint16> id = mqttPacketId(packet);
        if (!id)
            return;
        m_receivedQos2.remove(*id);
        sendPacket(mqttAckPacket(kPubcomp, *id));
        return;
    }
    case kSuback: {
        const std::optional<quint16> id = mqttPacketId(packet);
        if (!id)
            return;
        const QStringList topics = m_pendingSubscriptions.take(*id);
        const int codes = int(qMin<qsizetype>(packet.body.size() - 2, topics.size()));
        for (int i = 0; i < codes && m_sessionUp; ++i) {
            if (quint8(packet.body.at(2 + i)) == 0x80)
                Q_EMIT errorOccurred(tr("订阅 %1 失败").arg(topics.at(i)), QString());
        }
        return;
    }
    default:
        return; // PINGRESP and the rest: their arrival already counted as traffic
    }
}

bool MqttLink::sendPacket(const QByteArray &bytes)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    return m_socket->write(bytes) == bytes.size();
}

quint16 MqttLink::nextPacketId()
{
    return nextFreeMqttPacketId(m_lastPacketId, [this](quint16 id) {
        return m_inFlight.contains(id) || m_pendingSubscriptions.contains(id);
    });
}

void MqttLink::deliverPublish(const MqttPublish &publish)
{
    if (!m_sessionUp)
        return;
    const QString key = collapseSessionTopic(publish.topic, m_settings.sessionId);
    std::shared_ptr<Parser> parser = m_topicStreams.value(key);
    if (!parser) {
        if (m_topicStreams.size() >= kMqttMaxTopicStreams) {
            dropTopicStreams();
            if (!m_sessionUp)
                return; // a receiver of a stream's end closed the link
        }
        parser = std::shared_ptr<Parser>(makeParserFor(key));
        if (!parser)
            return;
        m_topicStreams.insert(key, parser);
        registerSource(parser.get(), key, QString());
    }
    receiveBytes(parser.get(), publish.payload, 1);
}

qint64 MqttLink::publish(const QByteArray &bytes, const QString &endpoint)
{
    const QString topic = endpoint.isEmpty() ? m_settings.publishTopic : endpoint;
    if (!canSendTo(topic)) {
        Q_EMIT errorOccurred(tr("发送失败: 未设置发布主题"), endpoint);
        return -2;
    }
    if (m_socket->bytesToWrite() >= kMqttMaxUnsentBytes || m_inFlight.size() >= kMqttMaxInFlight) {
        Q_EMIT errorOccurred(tr("MQTT 发送队列已满"), topic);
        return -2;
    }
    const QString wireTopic = expandSessionTopic(topic, m_settings.sessionId);
    if (!fitsMqttString(wireTopic)) {
        Q_EMIT errorOccurred(tr("MQTT 文本字段不能超过 65535 字节"), topic);
        return -2;
    }
    MqttPublish message;
    message.topic = wireTopic;
    message.payload = bytes;
    message.qos = m_settings.qos;
    if (message.qos > 0) {
        message.packetId = nextPacketId();
        if (message.packetId == 0) {
            Q_EMIT errorOccurred(tr("MQTT 发送队列已满"), topic);
            return -2;
        }
    }
    const QByteArray packet = mqttPublishPacket(message);
    if (!sendPacket(packet))
        return -1;
    if (message.qos > 0) {
        InFlight entry;
        entry.awaited = message.qos == 1 ? kPuback : kPubrec;
        entry.packet = packet;
        entry.sentAt = nowMs();
        entry.topic = collapseSessionTopic(wireTopic, m_settings.sessionId);
        m_inFlight.insert(message.packetId, entry);
        if (!m_retransmitTimer->isActive())
            m_retransmitTimer->start(m_timings.retransmitCheckMs);
    }
    return bytes.size();
}

qint64 MqttLink::nowMs() const
{
    return m_timings.clockMs ? m_timings.clockMs() : m_clock.elapsed();
}

void MqttLink::retransmit()
{
    if (!m_sessionUp || m_inFlight.isEmpty()) {
        m_retransmitTimer->stop();
        return;
    }
    QList<quint16> ids = m_inFlight.keys();
    std::sort(ids.begin(), ids.end());
    const qint64 now = nowMs();
    for (quint16 id : std::as_const(ids)) {
        const auto it = m_inFlight.find(id);
        if (it == m_inFlight.end() || now - it->sentAt < m_timings.resendAfterMs)
            continue;
        if (it->retries >= kMqttMaxResends) {
            reconnectLater(tr("MQTT 发布确认超时"));
            return;
        }
        ++it->retries;
        it->sentAt = now;
        // A PUBREL keeps its fixed flags; a PUBLISH is marked as a repeat.
        if (it->awaited != kPubcomp)
            it->packet[0] = char(quint8(it->packet.at(0)) | 0x08);
        if (!sendPacket(it->packet)) {
            reconnectLater(tr("MQTT 发布确认失败"));
            return;
        }
    }
}

void MqttLink::checkKeepAlive()
{
    if (m_lastReceived.isValid()
        && m_lastReceived.elapsed() > qint64(m_settings.keepAlive) * 1500) {
        reconnectLater(tr("心跳超时"));
        return;
    }
    sendPacket(mqttPingPacket());
}

void MqttLink::reconnectLater(const QString &reason)
{
    if (!m_sessionUp)
        return;
    m_sessionUp = false;
    m_connectTimer->stop();
    stopSessionTimers();
    const QHash<quint16, InFlight> lost = forgetSession();
    abortSocket();
    // A receiver of a stream's end closed the link: close() has reported the end and the
    // publishes still in flight, and there is no reconnection to announce.
    if (!m_active)
        return;
    QString message = tr("MQTT 连接断开，正在重连");
    if (!reason.isEmpty())
        message += QStringLiteral(": ") + reason;
    Q_EMIT errorOccurred(message, QString());
    reportUnacknowledged(lost);
    if (!m_active)
        return; // a receiver closed the link; close() has reported the end
    Q_EMIT connectedChanged(false);
    nextBackoff();
}

void MqttLink::nextBackoff()
{
    if (!m_active || m_reconnectTimer->isActive())
        return;
    m_reconnectTimer->start(m_backoffMs);
    m_backoffMs = nextMqttBackoff(m_backoffMs, m_timings.maxBackoffMs);
}

void MqttLink::onDisconnected()
{
    if (!m_active)
        return;
    if (m_sessionUp)
        reconnectLater(QString());
    else if (m_wasConnected)
        nextBackoff();
    else
        fail(tr("MQTT 连接失败: 服务器关闭了连接"));
}

void MqttLink::onSocketError(QAbstractSocket::SocketError error)
{
    if (!m_active)
        return;
    if (m_wasConnected) {
        if (!m_sessionUp)
            nextBackoff();
        else if (error != QAbstractSocket::RemoteHostClosedError)
            reconnectLater(m_socket->errorString());
        return;
    }
    QString detail = m_socket->errorString();
    if (m_settings.tls)
        detail += tr("（已启用 TLS，请检查端口和服务器证书）");
    Q_EMIT errorOccurred(tr("MQTT 连接失败: %1").arg(detail), QString());
    close();
}

void MqttLink::close()
{
    const bool hadActive = m_active;
    const bool hadSession = m_sessionUp;
    m_active = false;
    m_connectTimer->stop();
    m_reconnectTimer->stop();
    stopSessionTimers();
    if (m_sessionUp) {
        sendPacket(mqttDisconnectPacket());
        m_socket->flush();
    }
    m_sessionUp = false;
    abortSocket();
    m_reader.clear();
    const QHash<quint16, InFlight> lost = forgetSession();
    reportUnacknowledged(lost);
    if (hadActive || hadSession)
        Q_EMIT connectedChanged(false);
}

void MqttLink::abortSocket()
{
    const QSignalBlocker blocker(m_socket);
    m_socket->abort();
}

void MqttLink::dropTopicStreams()
{
    // Taken out first: a receiver of streamClosed may come back into the link.
    const QHash<QString, std::shared_ptr<Parser>> streams = std::exchange(m_topicStreams, {});
    for (const std::shared_ptr<Parser> &parser : streams)
        endSource(parser.get());
}

void MqttLink::stopSessionTimers()
{
    m_retransmitTimer->stop();
    m_keepAliveTimer->stop();
}

QHash<quint16, MqttLink::InFlight> MqttLink::forgetSession()
{
    dropTopicStreams();
    m_pendingSubscriptions.clear();
    m_receivedQos2.clear();
    return std::exchange(m_inFlight, {});
}

void MqttLink::reportUnacknowledged(const QHash<quint16, InFlight> &lost)
{
    // These publishes were counted as sent; the broker may never have had them.
    QMap<QString, int> perTopic;
    for (const InFlight &entry : lost)
        ++perTopic[entry.topic];
    for (auto it = perTopic.constBegin(); it != perTopic.constEnd(); ++it)
        Q_EMIT errorOccurred(tr("%1 条 MQTT 消息未获确认，视为发送失败").arg(it.value()), it.key());
}

} // namespace vtl
