// The CAN connection card in its forms, for looking at by eye:
//   runtime_hmi_cancard_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
// The virtual cards connect on the in-process bus only; one of the three channels is
// error-passive and the single virtual card is bus-off.
#include "comm/can/canbackend.h"
#include "comm/can/canlink.h"
#include "gui/language.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "runtime/hmi/cards/cancard.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonArray>
#include <QTimer>
#include <QWidget>

using namespace vtl;

namespace {

CanConfigCardWidget *placeCanCard(RuntimeContext &context, QWidget *page, const char *id, QRect r,
                                  const QJsonObject &properties, bool attach = true)
{
    HmiWidget *widget = createWidget(QStringLiteral("CanConfigCard"), properties, page, QString());
    widget->setGeometry(QRect(r.topLeft(), fittedWidgetSize(widget, r.size())));
    widget->show();
    if (attach) {
        context.addWidget(QString::fromLatin1(id), widget);
        widget->attachRuntime(&context);
    }
    return static_cast<CanConfigCardWidget *>(widget);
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
    window.resize(1240, 960);

    RuntimeContext context;
    // Left column: PCAN with FD, a classic ZLG card with its register timing, SocketCAN.
    placeCanCard(context, &window, "pcan", QRect(20, 20, 400, 270),
                 QJsonObject{{"title", "PCAN 总线"}, {"canFd", true}, {"canTransport", "J1939"}, {"canLocalAddress", "F4"}},
                 false);
    placeCanCard(context, &window, "zlg", QRect(20, 310, 400, 270),
                 QJsonObject{{"title", "ZLG USBCAN-II"}, {"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-II"},
                             {"zlgCustomTiming", "00,1C"}},
                 false);
    placeCanCard(context, &window, "socketcan", QRect(20, 600, 400, 270),
                 QJsonObject{{"title", "SocketCAN"}, {"defaultAdapter", "SocketCAN"}, {"canFd", true}, {"autoRecover", true}},
                 false);
    // Right column: a connected virtual card, a compact PCAN card, three virtual channels.
    auto *single = placeCanCard(context, &window, "virtual", QRect(440, 20, 400, 230),
                                QJsonObject{{"title", "虚拟 CAN 回环"}, {"defaultAdapter", "虚拟 CAN"},
                                            {"canTransport", "ISO-TP"}});
    placeCanCard(context, &window, "compact", QRect(440, 280, 400, 170),
                 QJsonObject{{"title", "简洁 PCAN"}, {"displayMode", "简洁"}, {"canFd", true}}, false);
    QJsonArray channels;
    for (int i = 0; i < 3; ++i)
        channels.append(QJsonObject{{"id", QStringLiteral("CAN%1").arg(i)},
                                    {"name", QStringLiteral("总线 %1").arg(i + 1)},
                                    {"channel", QStringLiteral("shotbus%1").arg(i)},
                                    {"bitrate", i == 2 ? "250k" : ""}});
    auto *multi = placeCanCard(context, &window, "multi", QRect(440, 480, 400, 260),
                               QJsonObject{{"title", "三通道"}, {"defaultAdapter", "虚拟 CAN"}, {"canChannels", channels}});

    window.show();
    QTimer::singleShot(100, single, [single] { single->connectButton()->click(); });
    QTimer::singleShot(100, multi, [multi] {
        multi->connectChannel(0);
        multi->connectChannel(1);
    });
    const auto reportBusState = [](CanLink *link, CanBusState state) {
        if (!link)
            return;
        if (auto *backend = link->findChild<CanBackend *>(QString(), Qt::FindDirectChildrenOnly))
            Q_EMIT backend->busStateChanged(state);
    };
    QTimer::singleShot(600, multi, [multi, reportBusState] {
        reportBusState(multi->channelLink(0), CanBusState::ErrorPassive);
    });
    QTimer::singleShot(600, single, [single, reportBusState] { reportBusState(single->singleLink(), CanBusState::BusOff); });

    shotkit::saveLater(parser, window, 1200);
    const int code = app.exec();
    context.shutdown();
    return code;
}
