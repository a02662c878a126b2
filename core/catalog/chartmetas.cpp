// The charts of palette category 3.
#include "core/catalog/catalogbuilders.h"

#include <QJsonArray>

namespace vtl {

// Each entry gives its starting size before the rows and its minimum size after them: the chart
// starts at 400 by 280 and shrinks no further than 200 by 150.
QList<WidgetMeta> buildChartMetas()
{
    QList<PropDef> chartRows{
        makePropDef("title", "标题", "实时曲线"),
        makeIntPropDef("displayPoints", "显示点数", 200, 10, 10000),
    };
    // The rows for binding a curve follow the chart's own two; false selects the curve form, not
    // the timing-chart channel form.
    chartRows += bindingPropDefs(false);

    // The gauge starts at 0 on a scale from 0 to 100.
    QList<PropDef> gaugeRows{
        makePropDef("title", "标题", "仪表"),
        makePropDef("unit", "单位", QString()),
        makeRealPropDef("value", "当前值", 0.0, -99999, 99999),
        makeRealPropDef("minimum", "最小值", 0.0, -99999, 99999),
        makeRealPropDef("maximum", "最大值", 100.0, -99999, 99999),
        colorRangePropDefs(),
    };

    // Must equal the second "recordMode" option text for text, or the two rows that depend on it
    // would never show. With the default "最新一帧" both start hidden.
    const QList<QJsonValue> perRow{QStringLiteral("逐行记录")};
    // The interval may be 0 and reaches 86400000 ms, which is 24 hours.
    QList<PropDef> tableRows{
        withVisibilityRule(makeRecordListPropDef("recordColumns", "记录列", QJsonArray(),
                                                 {{"field", "来源字段"}, {"label", "列标题"}}),
                           "recordMode", perRow, false),
        withHelpTopic(makeChoicePropDef("recordMode", "记录方式", "最新一帧",
                                        {"最新一帧", "逐行记录"}),
                      "data.recording"),
        makeChoicePropDef("recordSource", "记录来源", "messages", {"messages", "points"}),
        makeIntPropDef("recordIntervalMs", "记录间隔(ms)", 0, 0, 86400000),
        makePropDef("recordTriggerPoint", "触发点", QString()),
        withVisibilityRule(makeIntPropDef("maxRows", "最大行数", 500, 10, 50000), "recordMode",
                           perRow, false),
    };

    return {
        makeWidgetMeta("RealtimeChart", "实时曲线", 3, "market", 400, 280, std::move(chartRows), 200,
                       150, false),
        makeWidgetMeta("GaugeMeter", "仪表盘", 3, "speed_high", 180, 180, std::move(gaugeRows), 80,
                       80, false),
        makeWidgetMeta("DataTable", "数据表格", 3, "table", 350, 250, std::move(tableRows), 200, 100,
                       false),
    };
}

} // namespace vtl
