// A multi-channel CAN card on a running page with its channels dialog, the parameter
// dialog of a failed channel, or the ZLG model picker, for looking at by eye:
//   runtime_hmi_candlg_shot [--theme light|dark] [--language zh_CN|en_US]
//                           [--show channels|edit|picker] [--screenshot file.png]
#include "gui/appdialog.h"
#include "gui/language.h"
#include "kit/common/thememanager.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/cards/cancard.h"
#include "runtime/hmi/cards/candevicedetection.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "tests/shotkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QTimer>
#include <QWidget>

using namespace vtl;

namespace {

QJsonObject entry(const QString &id, const QJsonObject &fields)
{
    QJsonObject object = fields;
    object.insert(QStringLiteral("id"), id);
    return object;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser, {{"show", "channels, edit or picker", "name", "channels"}});
    SableQt::ThemeManager::instance()->applyTo(&app);

    // No adapter library here: the picker is shown with two recognised models.
    setCanDeviceEnumerator([](const QString &, CanDetectionResult *result) {
        result->zlgModels = {QStringLiteral("USBCAN-II"), QStringLiteral("USBCANFD-200U")};
    });

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    window.setAutoFillBackground(true);
    window.resize(1200, 800);
    RuntimeContext context;

    const QString show = parser.value("show");
    QJsonObject properties;
    if (show == "picker") {
        properties = QJsonObject{{QStringLiteral("defaultAdapter"), QStringLiteral("ZLG")},
                                 {QStringLiteral("title"), QStringLiteral("CAN 总线")}};
    } else {
        properties = QJsonObject{
            {QStringLiteral("defaultAdapter"), QStringLiteral("虚拟 CAN")},
            {QStringLiteral("title"), QStringLiteral("整车 CAN")},
            {QStringLiteral("canChannels"),
             QJsonArray{entry(QStringLiteral("CAN0"), {{QStringLiteral("name"), QStringLiteral("动力总线")}}),
                        entry(QStringLiteral("CAN1"), {{QStringLiteral("name"), QStringLiteral("车身")},
                                                       {QStringLiteral("channel"), QStringLiteral("vcan1")},
                                                       {QStringLiteral("dbcFile"), QStringLiteral("body-missing.dbc")}}),
                        entry(QStringLiteral("CAN2"), {{QStringLiteral("channel"), QStringLiteral("vcan2")},
                                                       {QStringLiteral("bitrate"), QStringLiteral("250k")},
                                                       {QStringLiteral("canTransport"), QStringLiteral("J1939")}}),
                        entry(QStringLiteral("CAN3"), {{QStringLiteral("name"), QStringLiteral("诊断")},
                                                       {QStringLiteral("channel"), QStringLiteral("vcan3")},
                                                       {QStringLiteral("canFd"), true}})}}};
    }
    HmiWidget *widget = createWidget(QStringLiteral("CanConfigCard"), properties, &window, QString());
    auto *card = qobject_cast<CanConfigCardWidget *>(widget);
    card->QObject::setProperty("vtlWidgetId", QStringLiteral("can1"));
    card->setBaseDirectory(QDir::tempPath());
    card->setGeometry(QRect(QPoint(20, 20), fittedWidgetSize(card, QSize(380, 1))));
    card->show();
    card->attachRuntime(&context);
    window.show();

    if (show == "picker") {
        QTimer::singleShot(300, card, [card] { card->refreshChannels(true); });
    } else {
        // Some life: CAN0 and CAN2 connect, CAN1 fails on its DBC file.
        card->connectChannel(0);
        card->connectChannel(1);
        card->connectChannel(2);
        QTimer::singleShot(300, card, [card, show] {
            card->openChannelsDialog();
            AppDialog *dialog = card->channelsDialog();
            if (!dialog || show != "edit")
                return;
            auto *table = dialog->findChild<SableQt::TableWidget *>(QStringLiteral("canChannelRows"));
            table->selectionModel()->select(table->model()->index(1, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            if (auto *edit = dialog->findChild<QAbstractButton *>(QStringLiteral("canEditChannel")))
                edit->click();
        });
    }

    shotkit::saveLater(parser, window, 1500);
    const int result = app.exec();
    card->detachRuntime();
    return result;
}
