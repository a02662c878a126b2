// The bit-timing calculator and a channel form over a plain window, for looking at by eye:
//   runtime_hmi_cantiming_shot [--theme light|dark] [--language zh_CN|en_US]
//                              [--show timing|form] [--screenshot file.png]
#include "comm/can/cansettings.h"
#include "core/can/canchannel.h"
#include "gui/appdialog.h"
#include "gui/language.h"
#include "kit/common/thememanager.h"
#include "runtime/hmi/can/canchannelform.h"
#include "runtime/hmi/can/cantimingdialog.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFormLayout>
#include <QFrame>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

using namespace vtl;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser, {{"show", "timing or form", "name", "timing"}});

    QWidget window;
    shotkit::showWindow(window, QSize(1100, 760));

    CanSettings settings;
    settings.adapter = QStringLiteral("ZLG");
    settings.model = QStringLiteral("USBCAN-II");
    if (parser.value("show") == "form") {
        auto *dialog = new AppDialog(QStringLiteral("CAN1 · 动力总线"), &window);
        dialog->setContentSize(QSize(520, 520));
        auto *body = new QWidget(dialog->view());
        auto *form = new QFormLayout(body);
        CanChannel entry;
        entry.id = QStringLiteral("CAN1");
        entry.name = QStringLiteral("动力总线");
        entry.zlgChannel = 1;
        entry.bitrate = QStringLiteral("83.333k");
        entry.canTransport = QStringLiteral("J1939");
        addCanChannelFields(form, settings, entry, CanChannelEditMode::Project, {}, QString());
        dialog->viewLayout()->addWidget(body, 1);
        dialog->open();
    } else {
        settings.customTiming = QStringLiteral("01,2B");
        auto *dialog = new CanTimingDialog(settings, &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    }

    shotkit::saveLater(parser, window, 800);
    return app.exec();
}
