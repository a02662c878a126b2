#pragma once

#include <QString>
#include <QStringList>

namespace vtl {

// What an MQTT card asks its link to connect with.
struct MqttSettings
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 1883;
    QString clientId;
    QString userName;
    QString password;
    QStringList subscribeTopics;
    QString publishTopic;
    int qos = 0;
    bool tls = false;
    quint16 keepAlive = 60;
    QString sessionId; // stands for "{session}" topic levels
};

// The settings as the link keeps them: host and publish topic trimmed, "{session}"
// levels filled in, a blank client id replaced by a new random one. On a bad value
// returns false with the reason (without the "invalid settings" frame around it).
// Whether a text fits an MQTT string field (at most 65,535 bytes of UTF-8).
bool fitsMqttString(const QString &text);
bool prepareMqttSettings(const MqttSettings &given, MqttSettings *prepared, QString *reason);

} // namespace vtl
