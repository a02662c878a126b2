// The send preview, the connection chooser with its sub-channel menu and the two input
// editors over a plain window, for looking at by eye:
//   studio_previews_shot [--theme light|dark] [--language zh_CN|en_US]
//                        [--show preview|chooser|inputs|fields] [--screenshot file.png]
// The chooser's menu is a window of its own, so that shot is taken from the screen.
#include "core/parsing/hexframeformat.h"
#include "core/project/connectionrouting.h"
#include "core/project/project.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/lineedit.h"
#include "studio/designer/canvasitem.h"
#include "studio/previews/commandinputseditor.h"
#include "studio/previews/connectionsourceedit.h"
#include "studio/previews/framefieldinputseditor.h"
#include "studio/previews/sendpreviewdialog.h"
#include "tests/shotkit.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QFormLayout>
#include <QJsonArray>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace vtl;

namespace {

// Shows one of four scenes, picked by --show, for a person to look at or to save as an image.
// After the common window is up, main runs the branch for that scene; any value other than
// chooser, inputs or fields ends in the send preview. The chooser branch has its own grab and its
// own event loop and returns early, while the other three fall through to the shared save and loop
// at the end. The sample map below feeds both editors and the preview, so an id used in a scene
// but left out of it, such as "gone", appears as an input without a sample.
QMap<QString, CommandInputSample> samples()
{
    QMap<QString, CommandInputSample> map;
    map.insert("@point:OutletTemp", CommandInputSample{QVariant(72.5), QString(), std::nullopt});
    map.insert("speedBox", CommandInputSample{QVariant("1200"), QStringLiteral("转速设定"), std::nullopt});
    map.insert("modeBox", CommandInputSample{QVariant("2"), QStringLiteral("运行模式"), std::nullopt});
    return map;
}

QWidget *previewsPanel(QWidget *window)
{
    // The window is already visible when this runs, and a child created under a visible parent
    // stays hidden until it is shown, hence the explicit show. The width follows from the 900
    // pixel window: 900 - 2 * 24 = 852.
    auto *area = new QWidget(window);
    area->setGeometry(24, 24, 852, 560);
    area->show();
    return area;
}

QJsonObject frameConfig()
{
    // The four fields lie back to back: speed at bytes 0–1, mode at 2, tag at 3–5, note at 6–9.
    // Together with the rows of the fields scene they give a mix of states: speed is required and
    // has an input, mode has only its send default, tag has a fixed value and note has nothing.
    return QJsonObject{{"header", "AA55"},
                       {"footer", "0D"},
                       {"fields", QJsonArray{QJsonArray{"speed", 0, 2, "uint16", "小端(LE)"},
                                             QJsonArray{"mode", 2, 1, "uint8"}, QJsonArray{"tag", 3, 3, "HEX"},
                                             QJsonArray{"note", 6, 4, "ASCII"}}},
                       {"sendDefaults", QJsonObject{{"mode", "1"}}},
                       {"sendRequiredFields", QJsonArray{"speed"}}};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser, {{"show", "preview, chooser, inputs or fields", "show", "preview"}});

    QWidget window;
    window.move(0, 0);
    shotkit::showWindow(window, QSize(900, 620));
    const QString which = parser.value("show");

    // Static, because the chooser is given a pointer to it: it outlives the window and the child
    // widgets, which are destroyed when main returns.
    static Project project;
    if (which == QLatin1String("chooser")) {
        project.widgets = QJsonArray{
            QJsonObject{{"id", "plcLink"},
                        {"type", "TcpConfigCard"},
                        {"properties", QJsonObject{{"defaultMode", "服务端"}}}},
            QJsonObject{{"id", "broker"},
                        {"type", "MqttConfigCard"},
                        {"properties", QJsonObject{{"defaultSubscribe", "plant/#, plant/boiler/temp, plant/pump"}}}},
            QJsonObject{{"id", "udpBridge"}, {"type", "UdpConfigCard"}}};
        project.addObservedEndpoint("plcLink", "192.168.1.20:502");
        project.addObservedEndpoint("plcLink", "[fe80::12]:502");
        // This endpoint holds "&" and a tag, so the picture shows whether the menu prints such
        // text literally or takes it for a mnemonic or markup.
        project.addObservedEndpoint("plcLink", "a&b<i>x");
        QWidget *area = previewsPanel(&window);
        auto *form = new QFormLayout(area);
        auto *chooser = new ConnectionSourceEdit(area, ConnectionSourceEdit::BindingSource);
        auto *edit = new SableQt::LineEdit(area);
        // The choices are filled before the edit is attached and the placeholder is read, so both
        // work on a chooser that already has its connections.
        chooser->fillConnectionChoices(&project, nullptr, RouteRequest{0, 0, 0, false}, "plcLink");
        chooser->attachEndpointEdit(edit);
        edit->setPlaceholderText(chooser->endpointPlaceholder());
        edit->setText("[fe80::12]:502");
        form->addRow(new SableQt::BodyLabel(QStringLiteral("来源连接"), area), chooser);
        form->addRow(new SableQt::BodyLabel(QStringLiteral("子通道"), area), edit);
        // The menu can only open once the event loop runs, so the trigger waits in a timer. The
        // action is looked up by object name, and if it is not there the scene simply stays
        // without a menu.
        QTimer::singleShot(300, edit, [edit] {
            if (QAction *button = edit->findChild<QAction *>("chooseRouteEndpoint"))
                button->trigger();
        });
        const QString shot = parser.value("screenshot");
        if (!shot.isEmpty()) {
            // A timer of its own, not a step after the trigger: it fires 900 ms after the menu
            // opens even when the menu runs a nested event loop.
            QTimer::singleShot(1200, &app, [&window, shot] {
                // Window id 0 grabs from the screen itself, so the separate menu window is
                // included. x() and y() count from the window frame, which is why the size comes
                // from frameGeometry() and not from size().
                const QPixmap grabbed = window.screen()->grabWindow(0, window.x(), window.y(), window.frameGeometry().width(),
                                                                    window.frameGeometry().height());
                // The exit code tells a calling script whether the image was written: 0 if saved,
                // 1 if not.
                QCoreApplication::exit(grabbed.save(shot) ? 0 : 1);
            });
        }
        return app.exec();
    }

    if (which == QLatin1String("inputs")) {
        const QJsonObject properties{
            {"commandMode", "HEX"},
            {"commandTemplate", "01 {p1} {p2}"},
            {"commandInputs", QJsonArray{QJsonObject{{"inputId", "speedBox"}, {"variable", "p1"}, {"dataType", "uint16"},
                                                     {"valueExpression", "round(value * 10)"}},
                                         QJsonObject{{"inputId", "@point:OutletTemp"}, {"variable", "temp"},
                                                     {"dataType", "float32"}},
                                         QJsonObject{{"inputId", "modeBox"}, {"variable", "mode"},
                                                     {"dataType", "HEX字符串"}}}}};
        const QStringList types{"HEX字符串", "uint8", "int8", "uint16", "int16", "uint32", "int32", "float32"};
        QWidget *area = previewsPanel(&window);
        auto *layout = new QVBoxLayout(area);
        layout->addWidget(new CommandInputsEditor(properties, samples(), types, {}, true, area));
        // Starting at 65530, the uint32 takes 65530–65531, the float32 65532–65533 and the int16
        // 65534, so the ranges run close to the last register, 65535, and still fit.
        auto *registers = new CommandInputsEditor(
            QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}, {"mbAddress", 65530},
                        {"commandInputs", QJsonArray{QJsonObject{{"inputId", "speedBox"}, {"dataType", "uint32"}},
                                                     QJsonObject{{"inputId", "modeBox"}, {"dataType", "float32"}},
                                                     QJsonObject{{"inputId", "gone"}, {"dataType", "int16"}}}}},
            samples(), {"uint16", "int16", "uint32", "int32", "float32"}, {}, false, area);
        layout->addWidget(registers);
    } else if (which == QLatin1String("fields")) {
        QWidget *area = previewsPanel(&window);
        auto *layout = new QVBoxLayout(area);
        // "old" is not a field of the frame set below, so the editor also has to deal with a row
        // its template does not know.
        auto *editor = new FrameFieldInputsEditor(
            QJsonArray{QJsonObject{{"field", "speed"}, {"inputId", "speedBox"}, {"valueExpression", "value / 2"}},
                       QJsonObject{{"field", "tag"}, {"value", "0A0B0C"}}, QJsonObject{{"field", "old"}, {"value", "1"}}},
            samples(), true, true, area);
        editor->setTemplate(readHexFrameFormat(frameConfig()), frameConfig());
        layout->addWidget(editor);
    } else {
        const QJsonObject properties{
            {"commandMode", "HEX"},
            {"commandTemplate", "01 {p1} {p2}"},
            {"sendIntervalMs", 500},
            {"commandInputs", QJsonArray{QJsonObject{{"inputId", "speedBox"}, {"variable", "p1"}, {"dataType", "uint16"},
                                                     {"valueExpression", "round(value * 10)"}},
                                         QJsonObject{{"inputId", "@point:OutletTemp"}, {"variable", "p2"},
                                                     {"dataType", "float32"}}}}};
        auto *item = new CanvasItem("PushButton", properties, "sendButton", QString());
        // The item has no parent to delete it. It goes at aboutToQuit, when the loop has ended but
        // the application object still exists.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [item] { delete item; });
        SendTargetText target;
        target.targetId = "plcLink";
        target.text = QStringLiteral("目标连接 plcLink · 192.168.1.20:502");
        // Runs after exec() has started. The properties and the target are captured by copy
        // because they are locals of this block and are gone by then; the item is a pointer and
        // lives until aboutToQuit.
        QTimer::singleShot(200, &window, [&window, item, properties, target] {
            openSendPreview(*item, {}, target, samples(), &window, properties, {}, {});
        });
    }
    shotkit::saveLater(parser, window, 1200);
    return app.exec();
}
