// The design canvas with items, tab pages and layouts beside the palette and the outline,
// for looking at by eye:
//   studio_designer_canvas_shot [--theme light|dark] [--language zh_CN|en_US] [--zoom steps]
//                               [--screenshot file.png]
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/designer/widgetoutline.h"
#include "studio/designer/widgetpalette.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWidget>

using namespace vtl;

namespace {

const char *const kCanvasWidgets = R"([
 {"id":"start","type":"PushButton","geometry":{"x":20,"y":20,"w":120,"h":36},"properties":{"text":"启动"}},
 {"id":"speed","type":"NumericDisplay","geometry":{"x":160,"y":20,"w":160,"h":90},"properties":{"title":"转速","value":1480}},
 {"id":"tabs","type":"TabWidget","geometry":{"x":20,"y":130,"w":380,"h":240},
  "properties":{"tabNames":"概览\n参数\n报警","currentTab":1,"_tabLayout_1":"垂直"},
  "children":[{"id":"pageA","type":"Label","geometry":{"x":20,"y":60,"w":120,"h":30},"properties":{"text":"第一页"}},
              {"id":"p1","type":"LineEdit","tabIndex":1},{"id":"p2","type":"Slider","tabIndex":1},
              {"id":"p3","type":"ToggleSwitch","tabIndex":1}]},
 {"id":"column","type":"VBoxLayout","geometry":{"x":420,"y":20,"w":200,"h":200},
  "children":[{"id":"c1","type":"PushButton","properties":{"text":"A"}},{"id":"c2","type":"PushButton","properties":{"text":"B"}},
              {"id":"line","type":"Separator"}]},
 {"id":"flex","type":"FlexLayout","geometry":{"x":420,"y":240,"w":260,"h":130},
  "children":[{"id":"l1","type":"LEDIndicator"},{"id":"l2","type":"LEDIndicator"},{"id":"l3","type":"LEDIndicator"}]},
 {"id":"drop","type":"CardContainer","geometry":{"x":640,"y":20,"w":220,"h":200},"properties":{"title":"放到这里"}},
 {"id":"gauge","type":"GaugeMeter","geometry":{"x":700,"y":240,"w":160,"h":160}},
 {"id":"serial","type":"SerialConfigCard","geometry":{"x":20,"y":400}},
 {"id":"note","type":"Label","geometry":{"x":420,"y":420,"w":240,"h":30},"properties":{"text":"一个很长很长的说明文字标签内容"}}
])";

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser, {{"zoom", "zoom steps (1.15 each) after fitting the canvas", "steps", "0"}});

    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *side = new QVBoxLayout;
    auto *palette = new WidgetPalette(&window);
    auto *outline = new WidgetOutline(&window);
    side->addWidget(palette, 1);
    side->addWidget(outline, 1);
    auto *panel = new QWidget(&window);
    panel->setLayout(side);
    panel->setFixedWidth(260);
    layout->addWidget(panel);

    auto *scene = new DesignScene(&window);
    scene->setCanvasSize(QSize(900, 660));
    scene->loadProject(QJsonDocument::fromJson(kCanvasWidgets).array());
    auto *view = new DesignView(scene, &window);
    setUpDesignView(view);
    layout->addWidget(view, 1);
    outline->setScene(scene);
    QObject::connect(scene, &QGraphicsScene::selectionChanged, outline, &WidgetOutline::syncSelection);
    scene->selectIds({QStringLiteral("start"), QStringLiteral("p2")});
    scene->itemById(QStringLiteral("drop"))->setDropHighlight(true);
    shotkit::showWindow(window, QSize(1400, 900));

    const int steps = parser.value("zoom").toInt();
    QTimer::singleShot(0, view, [view, scene, steps] {
        fitDesignView(view, scene->canvasSize());
        for (int i = 0; i < steps; ++i)
            zoomDesignView(view, 1.15);
        if (steps > 0)
            view->centerOn(QPointF(200, 250));
    });
    shotkit::saveLater(parser, window, 900);
    return app.exec();
}
