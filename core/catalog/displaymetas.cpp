// The display widgets of palette category 2.
#include "core/catalog/catalogbuilders.h"

#include <QJsonObject>

namespace vtl {

namespace {

// Puts the widget into category 2. The alarm widgets and the ring raise the minimum size of 30 by
// 20, while the progress bar, only 20 high by default, lowers the height limit to 10.
WidgetMeta display(const char *type, const char *name, const char *icon, int width, int height,
                   QList<PropDef> rows, int minWidth = 30, int minHeight = 20)
{
    return makeWidgetMeta(type, name, 2, icon, width, height, std::move(rows), minWidth, minHeight,
                          false);
}

QList<PropDef> ledRows()
{
    // Filled in by hand because the row is of kind Structured and its default is a JSON object,
    // not a text, number or switch as in the builder calls below.
    PropDef effects;
    effects.key = QStringLiteral("ledEffects");
    effects.label = QStringLiteral("灯效");
    effects.kind = PropKind::Structured;
    effects.defaultValue = QJsonObject();
    // textList and enumTable use the same keys as in numericDisplayRows. onValue, offValue and
    // stateValue are text rows, so a state need not be a number.
    return {
        makePropDef("label", "标签", "状态"),
        withHelpTopic(makeChoicePropDef("stateMode", "状态显示", "开关量", {"开关量", "多状态"}),
                      "display.enum"),
        withHelpTopic(makeTextBlockPropDef("textList", "枚举映射", QString()), "display.enum"),
        makePropDef("enumTable", "工程枚举表", QString()),
        effects,
        makePropDef("stateValue", "预览值", "0"),
        makeChoicePropDef("color", "颜色", "green",
                          {"green", "red", "yellow", "blue", "orange", "cyan", "purple", "white",
                           "gray"}),
        makeChoicePropDef("ledShape", "形状", "圆形", {"圆形", "圆角方形", "方形", "胶囊灯牌"}),
        makeChoicePropDef("ledSize", "灯珠尺寸", "随控件缩放",
                          {"随控件缩放", "小", "标准", "大", "超大"}),
        makeChoicePropDef("labelPosition", "标签位置", "右侧", {"右侧", "底部", "内部居中", "隐藏"}),
        makeIntPropDef("fontSize", "字号", 14, 10, 64),
        makeSwitchPropDef("blink", "点亮闪烁", false),
        makeSwitchPropDef("on", "点亮", true),
        makePropDef("onValue", "亮值", "1"),
        makePropDef("offValue", "灭值", "0"),
    };
}

QList<PropDef> numericDisplayRows()
{
    // displayFormat offers 枚举 on top of the formats a label has. The rule on the colour range row
    // at the end repeats that option text to hide the row, so the two must be changed together.
    return {
        makePropDef("title", "标题", "温度"),
        withHelpTopic(makeChoicePropDef("displayStyle", "显示样式", "数值", {"数值", "状态徽标"}),
                      "display.enum"),
        withHelpTopic(makeChoicePropDef("cardStyle", "卡片风格", "标准", {"标准", "透明", "描边"}),
                      "widget.appearance"),
        makePropDef("value", "数值", "0.00", true),
        makePropDef("unit", "单位", "°C"),
        makeIntPropDef("fontSize", "字号", 28, 12, 72),
        makeChoicePropDef("displayFormat", "显示格式", "自动",
                          {"自动", "十进制", "十六进制(HEX)", "二进制(BIN)", "枚举"}),
        withHelpTopic(makeTextBlockPropDef("textList", "枚举映射", QString()), "display.enum"),
        makePropDef("unknownText", "未匹配文字", QString()),
        makePropDef("enumTable", "工程枚举表", QString()),
        [] {
            // makePropDef is given no kind, so the row is turned into a colour row afterwards.
            // Calling the lambda in place keeps it at its position in the list.
            PropDef color = makePropDef("unknownColor", "未匹配颜色", "#d13438");
            color.kind = PropKind::Color;
            return color;
        }(),
        makeChoicePropDef("decimals", "小数位数", "自动",
                          {"自动", "0", "1", "2", "3", "4", "5", "6"}),
        // An enum display colours by its mapping, not by ranges.
        withVisibilityRule(colorRangePropDefs(), "displayFormat", {QStringLiteral("枚举")}, true),
    };
}

QList<PropDef> imageRows()
{
    // Angles run from 0 to 359, so a quarter turn to the left is entered as 270. The order of
    // mirroring and rotation matters: an arrow pointing right, flipped left-right and then turned
    // by 90, points up; turned first, it would point down.
    return {
        makePropDef("imagePath", "图片路径", QString()),
        withDescription(makeChoicePropDef("scaleMode", "缩放方式", "适应",
                                          {"适应", "拉伸", "原始大小"}),
                        "适应：保持比例放到最大；拉伸：铺满控件框；原始大小：按图片的像素大小，"
                        "放不下时缩小"),
        withDescription(makeIntPropDef("rotation", "旋转(°)", 0, 0, 359),
                        "顺时针，绕中心转；控件框不动，整张图片缩小到放得进框里"),
        withDescription(makeSwitchPropDef("mirrorH", "水平镜像", false), "左右翻转，在旋转之前"),
        withDescription(makeSwitchPropDef("mirrorV", "垂直镜像", false), "上下翻转，在旋转之前"),
    };
}

} // namespace

QList<WidgetMeta> buildDisplayMetas()
{
    // The alarm widgets get no property rows here. For the bar and the ring, maximum starts at 1,
    // which rules out zero, and the limit of value is a fixed 99999 that does not follow maximum.
    return {
        display("LEDIndicator", "LED指示灯", "led", 140, 30, ledRows()),
        display("AlarmBanner", "报警栏", "info", 650, 65, {}, 320, 50),
        display("AlarmList", "报警列表", "info", 800, 320, {}, 480, 160),
        display("NumericDisplay", "数值显示", "seven_segment", 160, 90, numericDisplayRows()),
        display("ProgressBar", "进度条", "progress_bar", 250, 20,
                {makeIntPropDef("value", "当前值", 50, 0, 99999, true),
                 makeIntPropDef("maximum", "最大值", 100, 1, 99999), colorRangePropDefs()},
                30, 10),
        display("ProgressRingDisplay", "进度环", "progress_ring", 120, 130,
                {makePropDef("label", "标签", "进度"),
                 makeIntPropDef("value", "当前值", 0, 0, 99999, true),
                 makeIntPropDef("maximum", "最大值", 100, 1, 99999)},
                80, 80),
        display("ImageDisplay", "图片显示", "photo", 200, 150, imageRows()),
    };
}

} // namespace vtl
