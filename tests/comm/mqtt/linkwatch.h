/*
 * Appends the errors, connection changes, raw bytes and messages a link signals to plain lists, so
 * a test can act, wait and then look. Entries keep their order of arrival within a list. connected
 * and connectedAt grow together, index for index.
 */
#pragma once

// Records what an MQTT link reports, for the link tests.

#include "comm/mqtt/mqttlink.h"

#include <QElapsedTimer>

namespace mqtttest {

struct Received
{
    QByteArray bytes;
    vtl::DataSource source;
};

struct LinkWatch
{
    QStringList errors;     // "message" or "message @endpoint"
    QList<bool> connected;
    QList<qint64> connectedAt;
    QList<Received> wire;
    QList<vtl::Message> messages;
    QElapsedTimer clock;

    // The lambdas hold this and stay connected while the link lives, so keep the watch in place
    // and alive for as long as the link can signal.
    explicit LinkWatch(vtl::MqttLink &link)
    {
        clock.start();
        QObject::connect(&link, &vtl::Link::errorOccurred, &link,
                         [this](const QString &message, const QString &endpoint) {
                             errors << (endpoint.isEmpty() ? message : message + QStringLiteral(" @") + endpoint);
                         });
        QObject::connect(&link, &vtl::Link::connectedChanged, &link, [this](bool on) {
            connected << on;
            connectedAt << clock.elapsed();
        });
        QObject::connect(&link, &vtl::Link::wireReceived, &link,
                         [this](const QByteArray &bytes, const vtl::DataSource &source) {
                             wire.append({bytes, source});
                         });
        QObject::connect(&link, &vtl::Link::messageReceived, &link,
                         [this](const vtl::Message &message, const vtl::DataSource &) { messages << message; });
    }
};

} // namespace mqtttest
