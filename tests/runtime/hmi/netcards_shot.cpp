// The UDP, MQTT and S7 connection cards on one running page, for looking at by eye:
//   runtime_hmi_netcards_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
// The UDP card is bound to a free loopback port (nothing is sent); the others stay idle.
#include "gui/language.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "runtime/hmi/cards/mqttcard.h"
#include "runtime/hmi/cards/s7card.h"
#include "runtime/hmi/cards/udpcard.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "tests/shotkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <QWidget>

using namespace vtl;

namespace {

HmiWidget *placeNetCard(RuntimeContext &context, QWidget *page, const char *type, const char *id, QRect r,
                        const QJsonObject &properties, bool attach = true)
{
    HmiWidget *card = createWidget(QString::fromLatin1(type), properties, page, QString());
    card->setGeometry(QRect(r.topLeft(), fittedWidgetSize(card, r.size())));
    card->show();
    if (attach) {
        context.addWidget(QString::fromLatin1(id), card);
        card->attachRuntime(&context);
    }
    return card;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const bool dark = shotkit::setUp(app, parser);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    shotkit::paintPageBackground(window, dark);
    window.resize(1240, 900);

    RuntimeContext context;
    // Left column: a bound UDP card, a designer UDP card in the compact form, a full MQTT card.
    auto *udp = static_cast<UdpConfigCardWidget *>(
        placeNetCard(context, &window, "UdpConfigCard", "udp1", QRect(20, 20, 380, 200),
                     QJsonObject{{"title", "UDP 应答"}, {"defaultLocalPort", 0}, {"defaultPort", 9}}));
    placeNetCard(context, &window, "UdpConfigCard", "udp2", QRect(20, 250, 380, 150),
                 QJsonObject{{"displayMode", "简洁"}, {"defaultLocalPort", 5020}}, false);
    placeNetCard(context, &window, "MqttConfigCard", "mqtt1", QRect(20, 420, 380, 390),
                 QJsonObject{{"defaultUsername", "operator"}, {"defaultPassword", "hidden"},
                             {"defaultSubscribe", "plant/{session}/data, plant/alarm/#"},
                             {"defaultPublish", "plant/{session}/cmd"}, {"defaultQos", "1"}});
    // Right column: a compact MQTT card, a narrow S7 card running, a wide designer S7 card.
    placeNetCard(context, &window, "MqttConfigCard", "mqtt2", QRect(420, 20, 380, 200),
                 QJsonObject{{"displayMode", "简洁"}, {"title", "云端 MQTT"}});
    placeNetCard(context, &window, "S7ConfigCard", "plc1", QRect(420, 250, 420, 240),
                 QJsonObject{{"title", "1 号线 PLC"}, {"host", "192.168.0.10"}});
    auto *wide = static_cast<S7ConfigCardWidget *>(
        placeNetCard(context, &window, "S7ConfigCard", "plc2", QRect(420, 520, 800, 120),
                     QJsonObject{{"title", "灌装机 S7-1200"}, {"host", "192.168.0.20"}, {"connectionType", 2}}, false));
    wide->resize(800, wide->height());

    window.show();
    // Bound to loopback only through the card's own button, as an operator would.
    QTimer::singleShot(100, udp, [udp] { udp->connectButton()->click(); });

    shotkit::saveLater(parser, window, 900);
    const int code = app.exec();
    context.shutdown();
    return code;
}
