/*
 * Checks MQTT settings on a working copy and hands that copy out only when no check fails, so a
 * refused configuration leaves the caller's target untouched. Topics are expanded before they are
 * measured, because the session id can make them longer.
 */
#include "comm/mqtt/mqttsettings.h"

#include "comm/mqtt/mqtttopic.h"

#include <QCoreApplication>
#include <QSslSocket>
#include <QUuid>

namespace vtl {

namespace {

QString linkText(const char *text)
{
    return QCoreApplication::translate("MqttLink", text);
}

} // namespace

bool fitsMqttString(const QString &text)
{
    // The limit counts encoded bytes, not characters: 30000 Chinese characters of three bytes each
    // make 90000 and do not fit.
    return text.toUtf8().size() <= 0xFFFF;
}

bool prepareMqttSettings(const MqttSettings &given, MqttSettings *prepared, QString *reason)
{
    MqttSettings s = given;
    s.host = s.host.trimmed();
    s.publishTopic = expandSessionTopic(s.publishTopic.trimmed(), s.sessionId);
    for (QString &topic : s.subscribeTopics)
        topic = expandSessionTopic(topic, s.sessionId);

    QString problem;
    if (s.host.isEmpty())
        problem = linkText(QT_TRANSLATE_NOOP("MqttLink", "请填写 MQTT 服务器地址"));
    else if (s.port < 1 || s.port > 65535)
        problem = linkText(QT_TRANSLATE_NOOP("MqttLink", "端口必须在 1–65535 之间"));
    else if (s.qos < 0 || s.qos > 2)
        problem = linkText(QT_TRANSLATE_NOOP("MqttLink", "QoS 只能是 0、1 或 2"));
    else if (s.tls && !QSslSocket::supportsSsl())
        problem = linkText(QT_TRANSLATE_NOOP("MqttLink", "此平台没有可用的 TLS 支持"));
    if (problem.isEmpty()) {
        // An id of blanks alone counts as missing; any other id is kept exactly as given, outer
        // blanks included.
        if (s.clientId.trimmed().isEmpty()) {
            s.clientId = QStringLiteral("vantelo-")
                         + QUuid::createUuid().toString(QUuid::Id128).toLower().left(8);
        }
        bool fits = fitsMqttString(s.clientId) && fitsMqttString(s.userName)
                    && fitsMqttString(s.password) && fitsMqttString(s.publishTopic);
        for (const QString &topic : std::as_const(s.subscribeTopics))
            fits = fits && fitsMqttString(topic);
        if (!fits)
            problem = linkText(QT_TRANSLATE_NOOP("MqttLink", "MQTT 文本字段不能超过 65535 字节"));
    }
    if (!problem.isEmpty()) {
        if (reason)
            *reason = problem;
        return false;
    }
    // Both output pointers may be null, so a caller can use this as a plain check.
    if (prepared)
        *prepared = s;
    return true;
}

} // namespace vtl
