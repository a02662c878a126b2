// The containers, separators, tab containers (every navigation style) and the date and
// time input on one page, for looking at by eye:
//   runtime_hmi_tabs_shot [--theme light|dark] [--screenshot file.png]
#include "core/project/project.h"
#include "kit/common/thememanager.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime/hmi/widgets/datetimeinput.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

using namespace vtl;

namespace {

// Builds the JSON of one widget. Geometry is relative to the container it is placed in. Empty
// children and tabIndex 0 are left out, so an item without the key belongs to the first tab.
QJsonObject tabItem(const QString &type, int x, int y, int w, int h, const QJsonObject &properties = {},
                    const QJsonArray &children = {}, int tabIndex = 0)
{
    QJsonObject object{{"type", type},
                       {"geometry", QJsonObject{{"x", x}, {"y", y}, {"w", w}, {"h", h}}},
                       {"properties", properties}};
    if (!children.isEmpty())
        object.insert("children", children);
    if (tabIndex)
        object.insert("tabIndex", tabIndex);
    return object;
}

// Makes one tab container of 380 by 200 in the given navigation style, with three
// newline-separated tab names and the first tab current.
QJsonObject tabs(const QString &style, int x, int y)
{
    // Three items go on the first tab, one on the second, none on the third. The second tab's card
    // starts at (12, 50) like the first tab's group box, so items of both tabs showing together
    // would be seen as an overlap.
    const QJsonArray children{
        tabItem("GroupBox", 12, 50, 200, 110, {{"title", "第一页分组"}}),
        tabItem("CardContainer", 230, 50, 130, 110, {{"title", "第一页卡片"}}),
        tabItem("Separator", 12, 175, 348, 2),
        tabItem("CardContainer", 12, 50, 200, 100, {{"title", "第二页"}}, {}, 1),
    };
    return tabItem("TabWidget", x, y, 380, 200,
                   {{"navigationStyle", style}, {"tabNames", "概览\n参数设置\n报警记录"}, {"currentTab", 0}},
                   children);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser);

    Project project;
    project.canvasWidth = 1240;
    project.canvasHeight = 700;
    // Everything fits the 1240 by 700 canvas: the third tab container ends at 820 + 380 = 1200,
    // the lowest at 480 + 200 = 680. A new item has to keep clear of these rectangles, as nothing
    // here moves them apart.
    project.widgets = QJsonArray{
        tabItem("HBoxLayout", 20, 20, 300, 80, {},
                {tabItem("CardContainer", 10, 26, 130, 46, {{"cardStyle", "标准"}}),
                 tabItem("CardContainer", 150, 26, 140, 46, {{"cardStyle", "描边"}})}),
        tabItem("VBoxLayout", 340, 20, 200, 200, {},
                {tabItem("Separator", 10, 60, 180, 2), tabItem("Separator", 100, 80, 2, 100, {{"orientation", "vertical"}})}),
        tabItem("FlexLayout", 560, 20, 400, 200),
        tabItem("GroupBox", 20, 120, 300, 100, {{"title", "进料泵"}}),
        tabItem("GroupBox", 980, 20, 240, 90, {{"title", ""}}),
        tabItem("CardContainer", 980, 130, 240, 90, {{"title", "透明卡片"}, {"cardStyle", "透明"}}),
        tabItem("Separator", 20, 240, 1200, 2),
        tabs("经典选项卡", 20, 260),
        tabs("下划线导航", 420, 260),
        tabs("分段导航", 820, 260),
        tabs("文档页签", 20, 480),
    };

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    auto *layout = new QVBoxLayout(&window);
    auto *surface = new RuntimeSurface(&window);
    surface->loadPage(project, false);
    layout->addWidget(surface);
    auto *row = new QHBoxLayout;
    auto *input = new DateTimeInput(&window);
    // In central European time zones the clocks go back that night, so 02:30:15 occurs twice
    // there.
    input->setDateTime(QDateTime(QDate(2026, 10, 25), QTime(2, 30, 15)));
    row->addWidget(input);
    // The stretch takes the rest of the row and leaves the input at the left.
    row->addStretch(1);
    layout->addLayout(row);
    window.show();

    // Takes the parser that setUp() prepared, and has to come before exec(), which blocks until
    // the program ends.
    shotkit::saveLater(parser, window, 800);
    return app.exec();
}
