// The layout containers of palette category 1.
#include "core/catalog/catalogbuilders.h"

namespace vtl {

namespace {

PropDef titleRow(const QString &defaultText)
{
    return makePropDef("title", "标题", defaultText);
}

// Fixes the palette category at 1 and treats the widget as a container unless told otherwise; of
// the entries below only the separator passes false.
WidgetMeta layout(const char *type, const char *name, const char *icon, int width, int height,
                  QList<PropDef> rows, int minWidth, int minHeight, bool container = true)
{
    return makeWidgetMeta(type, name, 1, icon, width, height, std::move(rows), minWidth, minHeight,
                          container);
}

} // namespace

QList<WidgetMeta> buildLayoutMetas()
{
    // Four entries share this row by copy. withVisibilityRule also works on a copy, so the rule
    // added for the card container does not reach the other three.
    const PropDef spacing = makeIntPropDef("spacing", "间距", 8, 0, 100);
    // Each default choice has to be repeated word for word among its options, since
    // makeChoicePropDef does not check it. The card's layout defaults to the very value its
    // spacing rule hides on: the match is true and hideOnMatch is true, so the row starts hidden
    // and appears for the vertical and horizontal layouts. The separator's default height equals
    // its minimum of 2, so it can only grow thicker.
    return {
        layout("HBoxLayout", "水平布局", "columns", 300, 80, {titleRow("水平布局"), spacing}, 60,
               40),
        layout("VBoxLayout", "垂直布局", "rows", 200, 200, {titleRow("垂直布局"), spacing}, 60,
               40),
        layout("FlexLayout", "弹性布局", "layout", 400, 200,
               {titleRow("弹性布局"),
                makeChoicePropDef("direction", "方向", "row", {"row", "column"}), spacing},
               100, 60),
        layout("GroupBox", "分组框", "group_box", 280, 180, {titleRow("分组")}, 80, 60),
        layout("TabWidget", "分页容器", "tabs", 350, 250,
               {withHelpTopic(makeChoicePropDef("navigationStyle", "导航风格", "经典选项卡",
                                                {"经典选项卡", "下划线导航", "分段导航",
                                                 "文档页签"}),
                              "layout.pages"),
                makeTextBlockPropDef("tabNames", "标签名称", "标签1\n标签2\n标签3"),
                makeIntPropDef("currentTab", "运行时启动页", 0, 0, 9999),
                makeChoicePropDef("tabLayout", "当前页布局", "自由",
                                  {"自由", "垂直", "水平", "弹性(Flex)"})},
               150, 80),
        layout("Separator", "分割线", "remove", 200, 2,
               {makeChoicePropDef("orientation", "方向", "horizontal", {"horizontal", "vertical"})},
               20, 2, false),
        layout("CardContainer", "卡片容器", "card", 300, 200,
               {titleRow(QString()),
                withHelpTopic(makeChoicePropDef("cardStyle", "卡片风格", "标准",
                                                {"标准", "透明", "描边"}),
                              "widget.appearance"),
                makeChoicePropDef("layout", "布局", "自由", {"自由", "垂直", "水平"}),
                // Free placement needs no spacing.
                withVisibilityRule(spacing, "layout", {QStringLiteral("自由")}, true)},
               80, 60),
    };
}

} // namespace vtl
