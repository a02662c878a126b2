// The binding form of a numeric display, for looking at by eye:
//   studio_property_binding_shot [--theme light|dark] [--language zh_CN|en_US]
//                                [--binding modbus|can] [--screenshot file.png]
// "modbus" reads a Modbus TCP connection with a point map, "can" a CAN bit field.
#include "comm/modbus/modbusmap.h"
#include "core/project/project.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/property/panelservices.h"
#include "studio/property/propertyeditor.h"
#include "tests/shotkit.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWidget>

using namespace vtl;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const bool dark = shotkit::setUp(app, parser, {{"binding", "modbus or can", "kind", "modbus"}});
    // Installed before the panel is created and given its item, so the form builder is in place
    // when the rows are built.
    panelServices().buildBindingForm = buildPanelBindingForm;
    // Any value other than can, a misspelled one included, shows the Modbus form.
    const bool can = parser.value("binding") == QLatin1String("can");

    // The directory and the map in it are deleted when this object goes out of scope, so it has to
    // live until exec() returns.
    QTemporaryDir folder;
    ModbusMap map;
    for (int i = 0; i < 3; ++i) {
        ModbusMapPoint point;
        point.key = QStringLiteral("outlet_temp_%1").arg(i + 1);
        point.name = QStringLiteral("OutletTemperature%1").arg(i + 1);
        // A float32 fills two 16-bit registers, so the points sit at 100, 102 and 104. The binding
        // below uses outlet_temp_2, which is i = 1, and its mbRegIndex of 102 matches that
        // address.
        point.address = 100 + 2 * i;
        point.dataType = QStringLiteral("float32");
        point.unit = QStringLiteral("°C");
        map.points << point;
    }
    map.saveJson(folder.filePath(QStringLiteral("pump.mbmap.json")));

    Project project;
    // The project itself is not written to disk. Its path shares the folder of the saved map,
    // which the tcp1 card names by bare file name.
    project.filePath = folder.filePath(QStringLiteral("bench.orvp"));
    // In the CAN case the expression turns a raw value of 800 into 800 * 0.125 - 40 = 60. Both
    // variants use the id numericDisplay1, which the lookup further down relies on.
    const char *widgets = can ? R"([
        {"id":"can1","type":"CanConfigCard","geometry":{"x":20,"y":20,"w":360,"h":220}},
        {"id":"numericDisplay1","type":"NumericDisplay","geometry":{"x":20,"y":260,"w":160,"h":80},
         "binding":{"parseMode":"CAN信号","sourceCardId":"can1","canId":"18ff50e5","canStartBit":8,
                    "canBitLength":16,"canPrefix":" 01 02 ","expression":"value * 0.125 - 40"}}
    ])" : R"([
        {"id":"tcp1","type":"TcpConfigCard","geometry":{"x":20,"y":20,"w":360,"h":220},
         "properties":{"defaultParser":"modbus_tcp","modbusMapFile":"pump.mbmap.json"}},
        {"id":"numericDisplay1","type":"NumericDisplay","geometry":{"x":20,"y":260,"w":160,"h":80},
         "binding":{"parseMode":"Modbus","sourceCardId":"tcp1","mbMapKey":"outlet_temp_2","mbArea":"保持寄存器",
                    "mbRegIndex":102,"mbDataType":"float32","mbScale":0.1,"mbPollEnableParameter":"Missing"}}
    ])";
    project.widgets = QJsonDocument::fromJson(widgets).array();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Binding form"));
    shotkit::paintPageBackground(window, dark);
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    DesignScene scene;
    scene.loadProject(project.widgets);
    auto *panel = new PropertyEditor(&window);
    layout->addWidget(panel);
    panel->scene = &scene;
    panel->setProject(&project);
    // The item comes from the scene, so loadProject() has to run before this lookup. The panel
    // holds pointers to the scene and the project, both locals of main that stay alive while the
    // event loop runs.
    panel->setItem(scene.itemById(QStringLiteral("numericDisplay1")));
    window.resize(440, 1900);
    window.show();
    // The receive section, below the display's own rows.
    if (QWidget *mode = panel->editorFor(QStringLiteral("parseMode")))
        panel->ensureWidgetVisible(mode, 0, 40);
    // Has to be set up before exec(), which does not return until the application quits.
    shotkit::saveLater(parser, window, 600);
    return app.exec();
}
