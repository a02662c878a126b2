// The serial and TCP connection cards on a running page, and the TCP connections dialog,
// for looking at by eye:
//   runtime_hmi_cards_shot [--theme light|dark] [--language zh_CN|en_US] [--show cards|dialog]
//                          [--screenshot file.png]
#include "comm/link/tcpserverlink.h"
#include "gui/appdialog.h"
#include "gui/language.h"
#include "kit/common/thememanager.h"
#include "runtime/commhub.h"
#include "runtime/hmi/cards/serialcard.h"
#include "runtime/hmi/cards/tcpcard.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "tests/shotkit.h"
#include "tests/common/ports.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>

using namespace vtl;

namespace {

QJsonObject device(const QString &name, int port)
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                       {QStringLiteral("port"), port}};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser, {{"show", "cards or dialog", "name", "cards"}});
    SableQt::ThemeManager::instance()->applyTo(&app);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    window.setAutoFillBackground(true);
    window.resize(1200, 860);

    RuntimeContext context;
    context.commHub()->setDefaultParser(QJsonObject{{QStringLiteral("parser"), QStringLiteral("modbus_tcp")}});
    QTcpServer peer;
    peer.listen(QHostAddress::LocalHost, 0);
    const int peerPort = peer.serverPort();
    const int failedPort = vtltest::freeLoopbackPort();

    struct Placed
    {
        const char *type;
        QJsonObject properties;
        QRect geometry;
    };
    const QList<Placed> cards{
        {"SerialConfigCard", QJsonObject{{QStringLiteral("defaultPortName"), QStringLiteral("virtual:A")}},
         QRect(20, 20, 380, 0)},
        {"SerialConfigCard",
         QJsonObject{{QStringLiteral("displayMode"), QStringLiteral("简洁")}, {QStringLiteral("title"), QStringLiteral("串口 2")}},
         QRect(20, 330, 380, 0)},
        {"SerialConfigCard", QJsonObject{{QStringLiteral("displayMode"), QStringLiteral("单行")}},
         QRect(20, 500, 520, 0)},
        {"TcpConfigCard", QJsonObject{{QStringLiteral("defaultPort"), peerPort}}, QRect(420, 20, 380, 0)},
        {"TcpConfigCard",
         QJsonObject{{QStringLiteral("defaultMode"), QStringLiteral("服务端")},
                     {QStringLiteral("defaultHost"), QString()},
                     {QStringLiteral("defaultPort"), int(vtltest::freeLoopbackPort())},
                     {QStringLiteral("displayMode"), QStringLiteral("简洁")},
                     {QStringLiteral("title"), QStringLiteral("TCP 服务端")}},
         QRect(420, 270, 380, 0)},
        {"TcpConfigCard",
         QJsonObject{{QStringLiteral("title"), QStringLiteral("TCP 设备")},
                     {QStringLiteral("tcpTargets"),
                      QJsonArray{device(QStringLiteral("1 号泵"), peerPort), device(QStringLiteral("2 号泵"), failedPort),
                                 device(QStringLiteral("3 号泵"), 5020)}}},
         QRect(820, 20, 360, 0)},
        {"TcpConfigCard",
         QJsonObject{{QStringLiteral("title"), QStringLiteral("TCP 设备（简洁）")},
                     {QStringLiteral("displayMode"), QStringLiteral("简洁")},
                     {QStringLiteral("tcpTargets"), QJsonArray{device(QStringLiteral("A"), 5021)}}},
         QRect(820, 200, 360, 0)},
    };

    QList<HmiWidget *> widgets;
    int index = 0;
    for (const Placed &placed : cards) {
        HmiWidget *widget = createWidget(QString::fromLatin1(placed.type), placed.properties, &window, QString());
        widget->QObject::setProperty("vtlWidgetId", QStringLiteral("card%1").arg(++index));
        const QSize size = fittedWidgetSize(widget, QSize(placed.geometry.width(), 1));
        widget->setGeometry(QRect(placed.geometry.topLeft(), size));
        widget->show();
        widget->attachRuntime(&context);
        widgets.append(widget);
    }

    // Some life on the page: the virtual end waits, the client and one device connect,
    // another device fails, the server gets a client.
    if (auto *serial = dynamic_cast<SerialConfigCardWidget *>(widgets.at(0)))
        serial->toggleConnection();
    auto *client = qobject_cast<TcpConfigCardWidget *>(widgets.at(3));
    auto *server = qobject_cast<TcpConfigCardWidget *>(widgets.at(4));
    auto *devices = qobject_cast<TcpConfigCardWidget *>(widgets.at(5));
    client->toggleConnection();
    server->toggleConnection();
    devices->connectTarget(0);
    devices->connectTarget(1);
    QTcpSocket serverClient;
    if (auto *listening = qobject_cast<TcpServerLink *>(server->link()))
        serverClient.connectToHost(QHostAddress::LocalHost, listening->serverPort());

    window.show();
    if (parser.value("show") == "dialog")
        QTimer::singleShot(300, devices, [devices] { devices->toggleConnection(); });

    shotkit::saveLater(parser, window, 1200);
    const int result = app.exec();
    for (HmiWidget *widget : widgets)
        widget->detachRuntime();
    return result;
}
