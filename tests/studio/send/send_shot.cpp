// The send configuration editor over a plain window, for looking at by eye:
//   studio_send_shot [--theme light|dark] [--language zh_CN|en_US]
//                    [--show hexfields|hexparts|can|modbus|sequence|text|s7] [--screenshot file.png]
#include "studio/designer/canvasitem.h"
#include "studio/send/frametemplateeditor.h"
#include "tests/shotkit.h"

#include "sendtestkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonArray>

using namespace vtl;

namespace {

QJsonObject propertiesFor(const QString &which)
{
    if (which == QLatin1String("hexfields"))
        return {{"commandMode", "HEX"},
                {"commandTargetId", "serial"},
                {"sendFrameTemplateId", "tplSpeed"},
                {"sendUseTemplateFields", true},
                {"sendFrameFieldBindings", QJsonArray{QJsonObject{{"field", "speed"}, {"value", "1200"}},
                                                      QJsonObject{{"field", "mode"}, {"value", "2"}}}}};
    if (which == QLatin1String("hexparts"))
        return {{"commandMode", "HEX"},
                {"commandTargetId", "serial"},
                {"frameHeader", "AA55"},
                {"frameTail", "0D"},
                {"dataType", "uint16"},
                {"txFrame", QJsonObject{{"checksum", "和校验"}, {"checksumStart", 0}, {"checksumEndian", "大端(BE)"}}},
                {"commandTemplate", "01 {p1} 02"},
                {"commandInputs", QJsonArray{QJsonObject{{"inputId", "speedBox"}, {"dataType", "uint16"}, {"variable", "p1"}}}}};
    if (which == QLatin1String("can"))
        return {{"commandMode", "CAN"}, {"canId", "Engine"}, {"command", "Speed=12.5,Gear=3"}};
    if (which == QLatin1String("modbus"))
        return {{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}, {"mbSlave", 3}, {"mbAddress", 100},
                {"commandTargetId", "rtu"},
                {"commandInputs", QJsonArray{QJsonObject{{"inputId", "speedBox"}, {"dataType", "float32"}, {"variable", "p1"}},
                                             QJsonObject{{"inputId", "modeBox"}, {"dataType", "uint16"}, {"variable", "p2"}}}}};
    if (which == QLatin1String("sequence"))
        return {{"commandMode", "HEX"},
                {"commandTargetId", "serial"},
                {"sendFrameSequence",
                 QJsonArray{QJsonObject{{"sendFrameTemplateId", "tplSpeed"},
                                        {"sendFrameFieldBindings", QJsonArray{QJsonObject{{"field", "speed"}, {"value", "300"}}}}},
                            QJsonObject{{"sendFrameTemplateId", "tplMode"},
                                        {"sendFrameFieldBindings", QJsonArray{QJsonObject{{"field", "mode"}, {"value", "4"}}}}}}}};
    if (which == QLatin1String("s7"))
        return {{"commandMode", "S7"}, {"commandTargetId", "plc"},
                {"s7Command", QJsonObject{{"address", "DB1.DBD0"}, {"dataType", "REAL"}, {"value", "12.5"}}}};
    return {{"commandMode", "文本"},
            {"commandTargetId", "serial"},
            {"commandInputs", QJsonArray{QJsonObject{{"inputId", "speedBox"}, {"dataType", "uint16"}, {"variable", "speed"}}}},
            {"commandTemplate", "SET speed={speed}"}};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser, {{"show", "hexfields, hexparts, can, modbus, sequence, text or s7", "show", "hexfields"}});

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    window.resize(1240, 900);
    window.move(0, 0);
    window.show();

    const QString which = parser.value("show");
    Project project = sendtest::plant();
    project.widgets.append(sendtest::card("speedBox", "LineEdit", {{"title", "转速设定"}, {"text", "1200"}}));
    project.widgets.append(sendtest::card("modeBox", "LineEdit", {{"title", "运行模式"}, {"text", "2"}}));
    QMap<QString, CommandInputSample> samples;
    samples.insert("speedBox", CommandInputSample{QVariant("1200"), QStringLiteral("转速设定"), std::nullopt});
    samples.insert("modeBox", CommandInputSample{QVariant("2"), QStringLiteral("运行模式"), std::nullopt});
    QList<CanPreviewSource> sources;
    if (which == QLatin1String("can"))
        sources.append(sendtest::canSource());

    CanvasItem item(QStringLiteral("PushButton"), propertiesFor(which), QStringLiteral("sendButton"), QString());
    openFrameTemplateEditor(&item, project, sources, samples, true, &window,
                            [](const QJsonObject &, const QMap<QString, PendingCommandInput> &) {
                                return SendConfigurationVerdict{};
                            });
    shotkit::saveLater(parser, window, 1500);
    return app.exec();
}
