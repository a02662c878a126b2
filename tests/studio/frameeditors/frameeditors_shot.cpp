// The frame format editors on fixture settings, for looking at by eye under Xvfb:
//   studio_frameeditors_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
//                            [--view transmit|transmitcan|receive|receivenarrow|receivevalue]
// receivenarrow: the receive editor in a window under 720 pixels, its panes stacked.
#include "studio/frameeditors/receiveframeeditor.h"
#include "studio/frameeditors/transmitframeeditor.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonDocument>
#include <QTimer>

using namespace vtl;

// Opens one frame editor over an empty host window, with the fixture chosen by --view, and hands
// that window to the screenshot helper. The editor call is queued on a zero timer and runs once
// app.exec() has started. The values the editors return are ignored, since only their looks matter
// here.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser, {{"view", "transmit, transmitcan, receive, receivenarrow or receivevalue", "view", "transmit"}});
    const QString view = parser.value("view");

    QWidget window;
    // Views are matched by prefix: receivenarrow is tested first because it also starts with
    // "receive". A name that matches nothing gets the transmit size here and the plain transmit
    // editor below.
    window.resize(view == QLatin1String("receivenarrow") ? QSize(700, 900)
                  : view.startsWith(QLatin1String("receive")) ? QSize(1300, 960)
                                                               : QSize(1200, 860));
    window.show();
    QTimer::singleShot(0, &window, [&] {
        if (view.startsWith(QLatin1String("receive"))) {
            const QJsonObject hex = QJsonDocument::fromJson(R"j({"header":"AA 55","footer":"0D 0A","lengthOffset":2,"lengthSize":1,
                "checksum":"和校验","checksumStart":0,"fields":[["temp",0,2,"int16","大端(BE)"],["rpm",2,2,"uint16","大端(BE)"]]})j").object();
            // Stays empty except for receivevalue, so the other receive views open the editor
            // without value settings.
            std::optional<ReceiveValueSettings> value;
            if (view == QLatin1String("receivevalue"))
                value = ReceiveValueSettings{QJsonDocument::fromJson(R"j({"parseMode":"键值匹配","key":"temp","expression":"value * 0.1"})j").object(),
                                             QStringLiteral("NumericDisplay"), false};
            FrameEditorOptions options;
            options.templateName = QStringLiteral("Boiler frame");
            editReceiveFrameFormat(LinkParser::Format{QStringLiteral("hex"), hex}, QStringLiteral("Boiler controller, frame template"),
                                   value, &window, options);
        } else if (view == QLatin1String("transmitcan")) {
            // The fixture sets canFd and a checksum but no header or tail, and the flag after it
            // is true only for this view.
            editTransmitFrameFormat(QJsonDocument::fromJson(R"j({"canFd":true,"txFrame":{"checksum":"CRC8","checksumStart":0}})j").object(),
                                    true, &window);
        } else {
            editTransmitFrameFormat(
                QJsonDocument::fromJson(R"j({"frameHeader":"AA 55","frameTail":"0D 0A","txFrame":{"lengthOffset":2,"lengthSize":1,
                    "lengthEndian":"大端(BE)","lengthCovers":"数据","checksum":"CRC16-Modbus","checksumStart":0,"checksumEndian":"小端(LE)"}})j")
                    .object(),
                false, &window);
        }
    });
    // Has to be arranged before exec(), which does not return until the application quits.
    shotkit::saveLater(parser, window, 900);
    return app.exec();
}
