// The property panel beside nothing else, for looking at by eye:
//   studio_property_panel_shot [--theme light|dark] [--language zh_CN|en_US]
//                              [--widget none|PushButton|NumericDisplay|CanConfigCard|DigitalTimingChart|LineEdit|
//                                        TcpConfigCard|RealtimeChart|TabWidget|StatusWordPanel|Label]
//                              [--row key] [--screenshot file.png]
// "none" shows the project form; the label holds a text too long to edit in the panel.
#include "core/project/project.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/property/propertyeditor.h"
#include "tests/shotkit.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

using namespace vtl;

// Fills one built-in demonstration project, shows it in a property panel that is the window's only
// content, and selects the widget whose type the command line names. The scene loads its items
// from the project first, then the panel gets the scene and the project, and only then the item to
// edit. Scrolling to a row and saving the picture run from timers, so both happen once the event
// loop is turning.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    // The widget option has a default and row has none, so a plain run selects the push button and
    // scrolls nowhere.
    const bool dark = shotkit::setUp(app, parser, {{"widget", "the selected widget's type, or none", "type", "PushButton"},
                                                    {"row", "scroll to the row with this key", "key"}});

    Project project;
    project.appName = QStringLiteral("Line 3 test bench");
    // In a raw string the \n of tabNames reaches the JSON parser as an escape, so the value
    // becomes three lines. Text that does not parse would give an empty array, and no item would
    // match later.
    project.widgets = QJsonDocument::fromJson(R"([
        {"id":"can1","type":"CanConfigCard","geometry":{"x":20,"y":20,"w":360,"h":220},
         "properties":{"canTransport":"ISO-TP"}},
        {"id":"pushButton1","type":"PushButton","geometry":{"x":20,"y":260,"w":120,"h":40},
         "properties":{"text":"Start pump","commandMode":"Modbus","mbFunc":"06 写单寄存器","mbBit":3,
                       "triggerMode":"按住点动","waitForReply":true}},
        {"id":"numericDisplay1","type":"NumericDisplay","geometry":{"x":160,"y":260,"w":160,"h":80}},
        {"id":"digitalTimingChart1","type":"DigitalTimingChart","geometry":{"x":20,"y":360,"w":400,"h":200},
         "properties":{"timingSource":"逐路绑定","curveCount":3,"currentCurve":1}},
        {"id":"lineEdit1","type":"LineEdit","geometry":{"x":340,"y":260,"w":160,"h":36},
         "properties":{"inputOnly":false,"commandMode":"HEX","dataType":"int16","commandTemplate":"AA {value} 55"}},
        {"id":"tcp1","type":"TcpConfigCard","geometry":{"x":20,"y":600,"w":360,"h":250},
         "properties":{"defaultParser":"modbus_tcp","modbusRole":"从站","modbusMapFile":"plant.mbmap.json",
                       "tcpTargets":[{"host":"10.0.0.5","port":502},{"host":"10.0.0.6","port":502}]}},
        {"id":"chart1","type":"RealtimeChart","geometry":{"x":400,"y":600,"w":400,"h":240},
         "properties":{"curveCount":3,"currentCurve":1,"_curve_0_name":"Inlet","_curve_1_name":"Outlet",
                       "_curve_2_name":"Ambient","_curve_1_parseMode":"键值匹配","_curve_1_key":"outlet"}},
        {"id":"tabs1","type":"TabWidget","geometry":{"x":820,"y":20,"w":400,"h":300},
         "properties":{"tabNames":"Overview\nMotor\nAlarms","currentTab":1}},
        {"id":"status1","type":"StatusWordPanel","geometry":{"x":820,"y":340,"w":300,"h":160}}
    ])").array();
    // The sentence has 49 characters, so 1000 repeats give 49,000; building it in code keeps that
    // text out of the JSON above.
    project.widgets.append(QJsonObject{
        {"id", "label1"},
        {"type", "Label"},
        {"geometry", QJsonObject{{"x", 820}, {"y", 520}, {"w", 300}, {"h", 40}}},
        {"properties", QJsonObject{{"text", QStringLiteral("Pump 3 started at 06:00, inlet pressure 4.2 bar. ").repeated(1000)}}}});
    project.logic = QJsonDocument::fromJson(R"({"points":[{"name":"Speed","initialValue":0},
        {"name":"Pressure"}],"alarms":[{}]})").object();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Property panel"));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xF3, 0xF3, 0xF3));
    window.setPalette(palette);
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    DesignScene scene;
    scene.loadProject(project.widgets);
    auto *panel = new PropertyEditor(&window);
    layout->addWidget(panel);
    panel->scene = &scene;
    panel->setProject(&project);
    const QString type = parser.value("widget");
    // With "none" setItem is not called at all. The loop does not stop at a match, which is fine
    // while each type occurs once in the project; a type that is absent leaves the panel as "none"
    // does.
    if (type != QLatin1String("none")) {
        for (CanvasItem *item : scene.allItems()) {
            if (item->typeName() == type)
                panel->setItem(item);
        }
    }
    window.resize(440, 980);
    window.show();
    if (parser.isSet("row")) {
        // The wait lets the shown panel lay out its rows before scrolling. Capturing the parser by
        // reference holds because main stays in exec while the timer is pending.
        QTimer::singleShot(300, panel, [panel, &parser] {
            if (QWidget *editor = panel->rows.value(parser.value("row")).editor)
                panel->ensureWidgetVisible(editor, 50, 300);
        });
    }
    // The 600 given here is above the scroll timer's 300, so a requested row is in view before the
    // picture is taken.
    shotkit::saveLater(parser, window, 600);
    return app.exec();
}
