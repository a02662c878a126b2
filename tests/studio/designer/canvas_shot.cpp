// Canvas items in a view beside the widget palette, for looking at by eye:
//   studio_designer_canvas_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
#include "studio/designer/canvasitem.h"
#include "studio/designer/widgetpalette.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWidget>

using namespace vtl;

namespace {

const char *const kWidgets = R"([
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
 {"id":"serial","type":"SerialConfigCard","geometry":{"x":20,"y":400}}
])";

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::addOptions(parser);
    parser.process(app);
    const bool dark = shotkit::apply(app, parser);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    window.resize(1280, 900);
    auto *layout = new QHBoxLayout(&window);
    auto *palette = new WidgetPalette(&window);
    palette->setFixedWidth(240);
    layout->addWidget(palette);

    auto *scene = new QGraphicsScene(&window);
    scene->setSceneRect(0, 0, 900, 820);
    scene->setBackgroundBrush(dark ? QColor(43, 43, 43) : QColor(251, 251, 251));
    QList<CanvasItem *> items;
    for (const QJsonValue &value : QJsonDocument::fromJson(kWidgets).array()) {
        CanvasItem *item = CanvasItem::fromJson(value.toObject(), QString());
        scene->addItem(item);
        items.append(item);
    }
    items.at(0)->setSelected(true);
    items.at(2)->canvasChildren().at(2)->setSelected(true);
    items.at(5)->setDropHighlight(true);
    auto *view = new QGraphicsView(scene, &window);
    view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    layout->addWidget(view, 1);
    window.show();

    shotkit::saveLater(parser, window, 800);
    return app.exec();
}
