// The input widgets in their looks and states, and the widget icons, on one page, for
// looking at by eye:
//   runtime_hmi_inputs_shot [--theme light|dark] [--screenshot file.png]
#include "core/project/project.h"
#include "kit/common/thememanager.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime/hmi/widgets/widgeticons.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

using namespace vtl;

namespace {

// Describes a page as project JSON and lets the runtime build it, instead of creating each widget
// by hand. inputItem shapes one entry of the widgets array, and options makes the list that the
// combo boxes share. main fills a Project with these entries, loads it into a RuntimeSurface and
// lays a row of icon labels below. The project must be complete before loadPage, and the
// screenshot is requested before the event loop starts, because exec blocks until the application
// quits.
QJsonObject inputItem(const QString &type, int x, int y, int w, int h, const QJsonObject &properties = {})
{
    return QJsonObject{{"type", type},
                       {"geometry", QJsonObject{{"x", x}, {"y", y}, {"w", w}, {"h", h}}},
                       {"properties", properties}};
}

// Order matters: a currentIndex in the page data counts from 0 in this list, so with the three
// modes 1 is 自动 and 2 is 检修. The labels are UTF-8 literals; fromLatin1 would turn each byte into a
// character of its own.
QJsonArray options(std::initializer_list<const char *> labels)
{
    QJsonArray list;
    for (const char *label : labels)
        list.append(QJsonObject{{"label", QString::fromUtf8(label)}, {"value", QString()}});
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    // The returned dark flag is not needed here, since this window paints no background by hand.
    shotkit::setUp(app, parser);

    // Items must fit the canvas: the widest rows end at x = 800 and the lowest at 288 + 36 = 324,
    // which is also within the surface's minimum height of 350.
    Project project;
    project.canvasWidth = 1000;
    project.canvasHeight = 420;
    const QJsonArray modes = options({"手动", "自动", "检修"});
    // Positions are absolute, so a new item must clear its neighbours: the first button ends at 20
    // + 120 = 140 and the next starts at 150. The 阀位 field starts with 300 on purpose of showing a
    // text outside its range of 1 to 255.
    project.widgets = QJsonArray{
        inputItem("PushButton", 20, 20, 120, 36, {{"text", "标准按钮"}}),
        inputItem("PushButton", 150, 20, 120, 36, {{"text", "强调按钮"}, {"buttonStyle", "强调"}}),
        inputItem("PushButton", 280, 20, 120, 36, {{"text", "轻量按钮"}, {"buttonStyle", "轻量"}}),
        inputItem("PushButton", 410, 20, 120, 36, {{"text", "描边按钮"}, {"buttonStyle", "描边"}}),
        inputItem("PushButton", 540, 20, 120, 36, {{"text", "停用"}, {"enabled", false}}),
        inputItem("ToggleSwitch", 20, 76, 160, 30, {{"label", "进料泵"}, {"checked", true}}),
        inputItem("ToggleSwitch", 190, 76, 160, 30, {{"label", "搅拌"}}),
        inputItem("ToggleSwitch", 360, 72, 120, 36,
                  {{"label", "运行"}, {"checkedLabel", "运行中"}, {"switchStyle", "自锁按钮"}, {"checked", true}}),
        inputItem("ToggleSwitch", 490, 72, 120, 36, {{"label", "加热"}, {"switchStyle", "胶囊自锁"}, {"checked", true}}),
        inputItem("ToggleSwitch", 620, 76, 140, 30, {{"label", "联锁"}, {"switchStyle", "复选框"}, {"checked", true}}),
        inputItem("LineEdit", 20, 126, 260, 36, {{"title", "配方名"}, {"text", "A-17"}}),
        inputItem("LineEdit", 300, 126, 260, 36,
                  {{"title", "阀位"}, {"inputType", "integer"}, {"inputMin", "1"}, {"inputMax", "255"},
                   {"outOfRange", "clamp"}, {"text", "300"}}),
        inputItem("LineEdit", 580, 126, 220, 36, {{"placeholderText", "请输入..."}}),
        inputItem("ComboBox", 20, 182, 180, 36, {{"options", modes}, {"currentIndex", 1}}),
        inputItem("ComboBox", 220, 182, 260, 36, {{"options", modes}, {"selectionStyle", "分段"}}),
        inputItem("ComboBox", 500, 182, 300, 36, {{"options", modes}, {"selectionStyle", "单选组"}, {"currentIndex", 2}}),
        inputItem("Slider", 20, 238, 300, 30, {{"minimum", 0}, {"maximum", 100}, {"value", 35}, {"showRange", true}}),
        inputItem("Slider", 340, 238, 200, 30, {{"minimum", 0}, {"maximum", 100}, {"value", 80}}),
        inputItem("SpinBox", 20, 288, 160, 36, {{"value", 42}, {"suffix", "rpm"}}),
        inputItem("SpinBox", 200, 288, 160, 36,
                  {{"numberMode", "小数"}, {"decimals", 2}, {"value", 23.5}, {"suffix", "℃"}}),
    };

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    auto *layout = new QVBoxLayout(&window);
    auto *surface = new RuntimeSurface(&window);
    surface->setMinimumSize(1000, 350);
    surface->loadPage(project, false);
    layout->addWidget(surface);

    auto *icons = new QGridLayout;
    // The last key stands for a failed lookup; its tooltip still names it if the pixmap is blank.
    const char *const keys[] = {"button", "text_field", "dropdown", "toggle", "slider", "spin_box", "columns",
                                "rows", "group_box", "tabs", "card", "led", "seven_segment", "progress_bar",
                                "progress_ring", "table", "serial_port", "panel_left", "panel_left_on",
                                "panel_right", "panel_right_on", "wifi", "no_such_key"};
    int column = 0;
    for (const char *key : keys) {
        auto *image = new QLabel(&window);
        image->setPixmap(widgetIcon(QString::fromLatin1(key)).pixmap(24, 24));
        image->setToolTip(QString::fromLatin1(key));
        icons->addWidget(image, 0, column++);
    }
    // After the loop column is one past the last icon, 23 for 23 keys. Stretching that empty
    // column takes up the spare width and keeps the icons together at the left.
    icons->setColumnStretch(column, 1);
    layout->addLayout(icons);
    window.show();

    shotkit::saveLater(parser, window, 800);
    return app.exec();
}
