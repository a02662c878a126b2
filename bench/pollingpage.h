#pragma once

// A page whose Modbus master cards poll the tests' pymodbus slave on 127.0.0.1, with Connect
// pressed on its TCP cards as a user would: for the benchmarks that run a page with traffic.
#include "kit/components/buttons/button.h"
#include "runtime/hmi/cards/tcpcard.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime_app/playerwindow.h"

#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace bench {

inline bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Starts the tests' pymodbus slave on 127.0.0.1 for the given time (with changingMs, its
// holding registers go up by one that often); its port, or 0 with the reason printed.
inline int startModbusSlave(QProcess &slave, double seconds, int changingMs = 0)
{
    QStringList args{QStringLiteral(VTL_SOURCE_DIR "/tests/core/parsing/data/modbus_slave.py"), QStringLiteral("tcp"),
                     QStringLiteral("--max-seconds"), QString::number(int(seconds))};
    if (changingMs > 0)
        args << QStringLiteral("--changing") << QString::number(changingMs);
    slave.start(QStringLiteral("/usr/bin/python3"), args);
    if (!slave.waitForReadyRead(15000)) {
        std::fprintf(stderr, "the pymodbus slave did not start\n");
        return 0;
    }
    return slave.readLine().trimmed().mid(6).toInt();
}

// The TCP cards Connect is pressed on: those that listen, and those that talk to this machine.
struct CardsToConnect
{
    QStringList servers;
    QStringList clients;
};

// Rewrites the page: periods divided by the speed, and with a port, the master cards pointed
// at it on 127.0.0.1 and the page's own slave cards left out. Returns the number of master
// cards pointed.
inline int rewritePage(QJsonObject &root, int speed, const QList<int> &ports, CardsToConnect *toConnect)
{
    int masters = 0;
    const int port = ports.isEmpty() ? 0 : ports.first();
    QJsonArray widgets;
    for (const QJsonValue &value : root.value(QStringLiteral("widgets")).toArray()) {
        QJsonObject widget = value.toObject();
        QJsonObject props = widget.value(QStringLiteral("properties")).toObject();
        const bool card = widget.value(QStringLiteral("type")).toString() == QStringLiteral("TcpConfigCard");
        const QString role = props.value(QStringLiteral("modbusRole")).toString();
        if (card && port > 0 && role == QStringLiteral("从站"))
            continue;
        if (card && props.contains(QStringLiteral("modbusPeriod")))
            props.insert(QStringLiteral("modbusPeriod"),
                         std::max(10, props.value(QStringLiteral("modbusPeriod")).toInt() / speed));
        if (card && port > 0 && !role.isEmpty()) {
            props.insert(QStringLiteral("defaultHost"), QStringLiteral("127.0.0.1"));
            props.insert(QStringLiteral("defaultPort"), ports.at(masters % ports.size()));
            ++masters;
        }
        if (card) {
            const QString id = widget.value(QStringLiteral("id")).toString();
            if (props.value(QStringLiteral("defaultMode")).toString() == QStringLiteral("服务端"))
                toConnect->servers << id;
            else if (isLoopbackHost(props.value(QStringLiteral("defaultHost")).toString(QStringLiteral("127.0.0.1"))))
                toConnect->clients << id;
        }
        widget.insert(QStringLiteral("properties"), props);
        widgets.append(widget);
    }
    root.insert(QStringLiteral("widgets"), widgets);
    QJsonObject logic = root.value(QStringLiteral("logic")).toObject();
    QJsonArray rules;
    for (const QJsonValue &value : logic.value(QStringLiteral("rules")).toArray()) {
        QJsonObject rule = value.toObject();
        if (rule.contains(QStringLiteral("intervalMs")))
            rule.insert(QStringLiteral("intervalMs"), std::max(10, rule.value(QStringLiteral("intervalMs")).toInt() / speed));
        rules.append(rule);
    }
    logic.insert(QStringLiteral("rules"), rules);
    root.insert(QStringLiteral("logic"), logic);
    return masters;
}

inline int rewritePage(QJsonObject &root, int speed, int port, CardsToConnect *toConnect)
{
    return rewritePage(root, speed, port > 0 ? QList<int>{port} : QList<int>(), toConnect);
}

// One slave serves this many master cards at their pace; a page of more gets more slaves.
constexpr int kCardsPerSlave = 100;

// Slaves enough for the master cards, each on a port of its own (the cards spread over them by
// rewritePage); the ports, none when one did not start.
inline QList<int> startModbusSlaves(std::vector<std::unique_ptr<QProcess>> &slaves, int cards, double seconds,
                                    int changingMs = 0)
{
    QList<int> ports;
    for (int i = 0; i < std::max(1, (cards + kCardsPerSlave - 1) / kCardsPerSlave); ++i) {
        slaves.push_back(std::make_unique<QProcess>());
        const int port = startModbusSlave(*slaves.back(), seconds, changingMs);
        if (port == 0)
            return {};
        ports << port;
    }
    return ports;
}

// The master cards of a page (those rewritePage points at a slave).
inline int masterCardCount(const QJsonArray &widgets)
{
    int count = 0;
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        if (widget.value(QStringLiteral("type")).toString() == QStringLiteral("TcpConfigCard")
            && widget.value(QStringLiteral("properties")).toObject().value(QStringLiteral("modbusRole")).toString()
                   == QStringLiteral("主站"))
            ++count;
    }
    return count;
}

// Presses Connect as a user would, the servers first so that the clients find them; the cards
// it was pressed on.
inline QList<vtl::TcpConfigCardWidget *> pressConnect(vtl::PlayerWindow *window, const CardsToConnect &toConnect)
{
    QHash<QString, vtl::TcpConfigCardWidget *> cards;
    for (const QPointer<vtl::HmiWidget> &widget : window->surface()->widgets()) {
        if (auto *card = qobject_cast<vtl::TcpConfigCardWidget *>(widget.data()))
            cards.insert(card->widgetId(), card);
    }
    QList<vtl::TcpConfigCardWidget *> pressed;
    const auto press = [&](const QStringList &ids) {
        for (const QString &id : ids) {
            vtl::TcpConfigCardWidget *card = cards.value(id);
            if (card && !card->isConnected() && card->connectButton() && card->connectButton()->isVisible()) {
                card->connectButton()->click();
                pressed << card;
            }
        }
    };
    press(toConnect.servers);
    QEventLoop listening;
    QTimer::singleShot(500, &listening, &QEventLoop::quit);
    listening.exec();
    press(toConnect.clients);
    return pressed;
}

inline int connectedCount(const QList<vtl::TcpConfigCardWidget *> &cards)
{
    return int(std::count_if(cards.cbegin(), cards.cend(),
                             [](const vtl::TcpConfigCardWidget *card) { return card->isConnected(); }));
}

} // namespace bench
