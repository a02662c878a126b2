// The frame format editors on fixture settings, for looking at by eye under Xvfb:
//   studio_frameeditors_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
//                            [--view transmit|transmitcan]
#include "studio/frameeditors/transmitframeeditor.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonDocument>
#include <QTimer>

using namespace vtl;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::addOptions(parser);
    parser.addOption({"view", "transmit or transmitcan", "view", "transmit"});
    parser.process(app);
    shotkit::apply(app, parser);
    const QString view = parser.value("view");

    QWidget window;
    window.resize(1200, 860);
    window.show();
    QTimer::singleShot(0, &window, [&] {
        if (view == QLatin1String("transmitcan")) {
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
    shotkit::saveLater(parser, window, 900);
    return app.exec();
}
