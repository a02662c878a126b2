// Row groups that several catalog entries share.
#include "core/catalog/catalogbuilders.h"
#include "core/catalog/catalogoptions.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vtl {

namespace co = catalogoptions;

namespace {

// Unlike makeRecordListPropDef, this sets no columns and takes any JSON value as default, which
// the rows holding an object need.
PropDef structuredRow(const QString &key, const QString &label, const QJsonValue &value)
{
    PropDef def;
    def.key = key;
    def.label = label;
    def.kind = PropKind::Structured;
    def.defaultValue = value;
    return def;
}

// A real-number row without limits: the editor applies its own default range.
PropDef unboundedRealRow(const QString &key, const QString &label, double value)
{
    // Filled by hand because makeRealPropDef demands both limits. Here they stay unset, so
    // clampedNumber returns a stored number unchanged.
    PropDef def;
    def.key = key;
    def.label = label;
    def.kind = PropKind::Decimal;
    def.defaultValue = value;
    return def;
}

} // namespace

QList<PropDef> frameRowPropDefs(const QStringList &dataTypes, const QString &defaultDataType,
                                bool lineEndingFirst)
{
    // The doubled backslashes make the default the four visible characters \r\n, not a real
    // carriage return and line feed.
    const PropDef lineEnding =
        makeChoicePropDef("commandNewline", "换行符", "\\r\\n", co::lineEndingOptions());
    QList<PropDef> rows{
        makePropDef("frameHeader", "帧头(HEX)", QString()),
        makePropDef("frameTail", "帧尾(HEX)", QString()),
    };
    // This test and its opposite below add the row exactly once; the flag changes only its place,
    // either right after the frame tail or at the end.
    if (lineEndingFirst)
        rows += lineEnding;
    rows += makeChoicePropDef("dataType", "数据类型", defaultDataType, dataTypes);
    rows += makeChoicePropDef("byteOrder", "字节序", "大端(BE)", {"大端(BE)", "小端(LE)"});
    if (!lineEndingFirst)
        rows += lineEnding;
    return rows;
}

// Gives 6 rows without the slave part and 18 with it. The order of the calls is the order of the
// rows, and the slave rows are woven in between the common ones.
QList<PropDef> cardReceivePropDefs(bool withSlaveRows)
{
    QList<PropDef> rows;
    rows += withHelpTopic(makeChoicePropDef("defaultParser", "默认解析模式", "项目设置",
                                            {"项目设置", "line", "hex", "modbus", "modbus_tcp",
                                             "modbus_ascii"}),
                          "receive.framing");
    if (withSlaveRows) {
        // This overload appends to rows itself and returns nothing, hence no += as on the plain
        // rows.
        withDescription(rows,
                        withHelpTopic(makeChoicePropDef("modbusRole", "Modbus 角色", "主站",
                                                        {"主站", "从站"}),
                                      "modbus.addressing"),
                        "从站：解析模式为 modbus 或 modbus_tcp 时应答外部主站");
    }
    withDescription(rows, makePropDef("modbusMapFile", "Modbus 点表", QString()),
                    "关联 .mbmap.json 点表，供选点、轮询分块、从站初始化与导出打包使用");
    rows += makeIntPropDef("modbusPeriod", "默认轮询(ms)", 500, 10, 60000);
    rows += makeIntPropDef("modbusTimeout", "响应超时(ms)", 1000, 10, 60000);
    // 1 to 247 is the range of individual slave addresses in Modbus; the broadcast address 0 is
    // excluded.
    rows += makeIntPropDef("modbusSlave", "默认从站", 1, 1, 247);
    if (withSlaveRows) {
        rows += makeIntPropDef("modbusDelay", "响应延时(ms)", 0, 0, 5000);
        withDescription(rows, makeSwitchPropDef("modbusExceptions", "异常响应", true),
                        "关掉后出错的请求不应答");
        struct Area
        {
            const char *code;
            const char *startLabel;
            const char *countLabel;
        };
        const Area areas[] = {{"Co", "线圈起始", "线圈数量"},
                              {"Di", "离散输入起始", "离散输入数量"},
                              {"Hr", "保持寄存器起始", "保持寄存器数量"},
                              {"Ir", "输入寄存器起始", "输入寄存器数量"}};
        // Each area yields two rows, with keys built from its code: "Hr" gives slaveHrStart and
        // slaveHrCount. The codes are thus part of the property names, and changing one would
        // orphan values stored under the old key. A count of 0 is within the limits.
        for (const Area &area : areas) {
            const QString code = QLatin1String(area.code);
            rows += makeIntPropDef(QStringLiteral("slave%1Start").arg(code), area.startLabel, 0, 0,
                                   65535);
            rows += makeIntPropDef(QStringLiteral("slave%1Count").arg(code), area.countLabel, 100,
                                   0, 10000);
        }
        withDescription(rows, makeTextBlockPropDef("slaveInit", "初始值", QString()),
                        "每行一条 `区地址=值`，如 `hr100=1234`、`co3=1`；寄存器 −32768–65535，"
                        "线圈、离散输入 0 或 1");
    }
    withDescription(rows, structuredRow("parserConfig", "帧格式", QJsonObject()),
                    "帧格式设置，键同工程的 serial.parserConfig；默认解析模式不是「项目设置」时生效，"
                    "空对象表示沿用工程设置（模式相同时）或默认值");
    return rows;
}

QList<PropDef> notifyPropDefs(const QString &switchLabel, const QString &defaultContent,
                              const QString &defaultType)
{
    // The switch is off by default, yet the other four rows carry no visibility rule tied to it.
    // The type passed in has to be one of the four listed texts.
    return {
        makeSwitchPropDef("notify", switchLabel, false),
        makePropDef("notifyTitle", "通知标题", "提示"),
        makePropDef("notifyContent", "通知内容", defaultContent),
        makeChoicePropDef("notifyType", "通知类型", defaultType, {"成功", "信息", "警告", "错误"}),
        makeIntPropDef("notifyDuration", "通知时长(ms)", 3000, 500, 30000),
    };
}

QList<PropDef> s7WritePropDefs()
{
    // The default is a complete sample command, so all five keys are present from the start. The
    // values are texts, even where they look like numbers.
    const QJsonObject command{
        {QStringLiteral("address"), QStringLiteral("DB1.DBD4")},
        {QStringLiteral("dataType"), QStringLiteral("REAL")},
        {QStringLiteral("value"), QStringLiteral("1")},
        {QStringLiteral("onValue"), QStringLiteral("1")},
        {QStringLiteral("offValue"), QStringLiteral("0")},
    };
    return {
        makePropDef("commandTargetId", "发送连接", QString()),
        structuredRow("s7Command", "S7 写入", command),
    };
}

PropDef colorRangePropDefs()
{
    // Each record holds an inclusive lower limit and a colour but no upper limit; the list starts
    // empty.
    return withHelpTopic(makeRecordListPropDef("colorRanges", "区间颜色", QJsonArray(),
                                               {{"min", "下限（含）"}, {"color", "颜色"}}),
                         "display.ranges");
}

// Curves get 34 rows, channels 17. Both variants use the same property keys for the rows they
// share, and only labels, defaults, options and limits differ.
QList<PropDef> bindingPropDefs(bool channels)
{
    // One maximum count fixes both limits: curves 1..8, channels 1..32.
    const int maxCount = channels ? 32 : 8;
    // The count starts at 1 but the current index at 0, so the index limit is one less than the
    // maximum: 7 for curves, 31 for channels. That limit comes from the fixed maximum, not from
    // the count a widget has stored.
    QList<PropDef> rows{
        makeIntPropDef("curveCount", channels ? "通道数量" : "曲线数量", 1, 1, maxCount),
        makeIntPropDef("currentCurve", channels ? "当前编辑通道" : "当前编辑曲线", 0, 0,
                       maxCount - 1),
        makePropDef("curveName", channels ? "通道名称" : "曲线名称",
                    channels ? QString() : QStringLiteral("曲线1")),
        withHelpTopic(channels ? makeChoicePropDef("curveParseMode", "信号来源", "未绑定",
                                                   {"未绑定", "CAN 信号名称", "CAN信号",
                                                    "工程数据点"})
                               : makeChoicePropDef("curveParseMode", "解析模式", "键值匹配",
                                                   {"未绑定", "工程数据点", "键值匹配", "JSON路径",
                                                    "HEX字节提取", "Modbus", "CAN 信号名称",
                                                    "CAN信号", "S7"}),
                      "data.binding"),
        withHelpTopic(makePropDef("curveSourceCardId", "来源连接", QString()), "data.routing"),
        makePropDef("curveSourceEndpoint", "来源子通道", QString()),
    };
    // The channel variant offers no S7 mode above, so it gets no S7 row. The row is added here
    // rather than in the block below to keep it ahead of the matching key.
    if (!channels) {
        rows += structuredRow("curveS7", "S7 采集",
                              QJsonObject{{QStringLiteral("address"), QStringLiteral("DB1.DBD4")},
                                          {QStringLiteral("dataType"), QStringLiteral("REAL")},
                                          {QStringLiteral("period"), 0}});
    }
    rows += makePropDef("curveKey", channels ? "绑定字段" : "匹配键", QString());
    if (!channels) {
        // These rows serve the JSON, HEX and Modbus modes, which channels do not offer. Where a
        // default is taken with first(), it comes from the option list itself and cannot drift
        // from it, but that list must not be empty. The default -1 of the bit number and the two
        // filters lies outside 0 to 15 and 0 to 255, so it cannot be mistaken for a real one.
        rows += QList<PropDef>{
            makePropDef("curveJsonPath", "JSON路径", QString()),
            makeIntPropDef("curveByteOffset", "字节偏移", 0, 0, 9999),
            makeChoicePropDef("curveDataType", "数据类型(HEX)", "float32",
                              co::numericFieldTypeNames()),
            makeChoicePropDef("curveByteOrder", "字节序(HEX)", "大端(BE)", {"大端(BE)", "小端(LE)"}),
            makePropDef("curveFrameHeader", "帧头(HEX)", QString()),
            makePropDef("curveFrameTail", "帧尾(HEX)", QString()),
            makeChoicePropDef("curveMbArea", "寄存器区", co::modbusAreaLabels().first(),
                              co::modbusAreaLabels()),
            withHelpTopic(makeIntPropDef("curveRegIndex", "寄存器地址", 0, 0, 65535),
                          "modbus.addressing"),
            makeIntPropDef("curveMbBit", "位号", -1, -1, 15),
            makeChoicePropDef("curveMbDataType", "数据类型(MB)", "uint16",
                              co::modbusDataTypeNames()),
            makeChoicePropDef("curveMbRegOrder", "寄存器序(MB)", co::registerOrderLabels().first(),
                              co::registerOrderLabels()),
            makeIntPropDef("curveMbFcFilter", "功能码过滤", -1, -1, 255),
            makeIntPropDef("curveMbSlaveFilter", "从站过滤", -1, -1, 255),
            makeIntPropDef("curveMbPeriod", "采集周期(ms)", 0, 0, 60000),
            makePropDef("curveMbPollEnableParameter", "自动读取开关参数", QString()),
            makePropDef("curveMbPollPeriodParameter", "采集周期参数", QString()),
        };
    }
    // Both variants offer the CAN modes, so these rows are added unconditionally. Factor 1 and
    // offset 0 are the neutral scaling, and having no limits they also accept negative numbers.
    // The length starts at 1, since a signal of no bits would carry no value.
    rows += QList<PropDef>{
        makePropDef("curveCanId", "CAN ID", QString()),
        makePropDef("curveCanPrefix", "匹配前缀(HEX)", QString()),
        makeIntPropDef("curveCanStartBit", "起始位", 0, 0, 32767),
        makeIntPropDef("curveCanBitLength", "长度", 8, 1, 2040),
        makeChoicePropDef("curveCanByteOrder", "字节序(CAN)", "Intel",
                          {"Intel", "Motorola MSB", "Motorola LSB"}),
        makeSwitchPropDef("curveCanSigned", "有符号", false),
        makePropDef("curveCanValueType", "数据类型", QString()),
        unboundedRealRow("curveCanFactor", "因子", 1.0),
        unboundedRealRow("curveCanOffset", "偏移", 0.0),
        withHelpTopic(makePropDef("curveExpression", "转换表达式", QString()), "data.expression"),
    };
    return rows;
}

} // namespace vtl
