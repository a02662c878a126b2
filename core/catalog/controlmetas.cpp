// The basic controls of palette category 0 and the send rows they share.
#include "core/catalog/catalogbuilders.h"
#include "core/catalog/catalogoptions.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vtl {

namespace co = catalogoptions;

namespace {

// The eight shared send definitions, copied into every control that uses them.
struct SendDefs
{
    PropDef commandMode = withHelpTopic(
        makeChoicePropDef("commandMode", "发送模式", "文本",
                          {"文本", "HEX", "JSON", "Modbus", "CAN", "S7"}),
        "command.templates");
    PropDef commandTemplate =
        withHelpTopic(makePropDef("commandTemplate", "发送模板", "{value}"), "can.signal-command");
    PropDef commandJsonNewline =
        makeChoicePropDef("commandJsonNewline", "换行符", "无", co::lineEndingOptions());
    // Modbus numbers single slaves from 1 to 247; 0 is its broadcast address on a serial line, so
    // the lower limit leaves it out.
    PropDef mbSlave = makeIntPropDef("mbSlave", "从站地址", 1, 1, 247);
    // Register addresses are 16 bits wide, hence 65535. toggleSwitchRows builds its own row under
    // this key with the same limits but another label, so a change of the range has to be made
    // there too.
    PropDef mbAddress =
        withHelpTopic(makeIntPropDef("mbAddress", "寄存器地址", 0, 0, 65535), "modbus.addressing");
    PropDef mbValue = makePropDef("mbValue", "Modbus 参数", "1");
    PropDef mbDataType =
        makeChoicePropDef("mbDataType", "数据类型", "uint16", co::modbusDataTypeNames());
    // Taking the default from the list itself keeps the two in step when a label is reworded. The
    // list must not be empty, since first() needs an element.
    PropDef mbRegOrder = makeChoicePropDef("mbRegOrder", "寄存器序", co::registerOrderLabels().first(),
                                           co::registerOrderLabels());
};

// Modbus codes 3 and 4 read registers, 5 and 6 write one coil or one register, and 16 writes
// several registers. The line edit and the combo box offer these, so they can select a read as
// well as a write.
QStringList textFunctionCodes()
{
    return co::functionCodeLabels({3, 4, 5, 6, 16});
}

// The slider and the spin box send a number, so the read codes 3 and 4 are left out here.
QStringList numericFunctionCodes()
{
    return co::functionCodeLabels({5, 6, 16});
}

PropDef mbFuncRow(const QString &defaultLabel, const QStringList &labels)
{
    return makeChoicePropDef("mbFunc", "功能码", defaultLabel, labels);
}

// Frame rows of the controls that send text: HEX field types, line ending last.
QList<PropDef> textFrameRows()
{
    return frameRowPropDefs(co::fieldDataTypeNames(), "HEX字符串", false);
}

// "mbSlave", "mbFunc", "mbAddress", "mbDataType", "mbRegOrder".
QList<PropDef> modbusWriteRows(const SendDefs &s, const QStringList &functionCodes)
{
    // Code 6 is the default, so functionCodes must contain it; both lists passed in, {3, 4, 5, 6,
    // 16} and {5, 6, 16}, do. The button and the switch put together their own Modbus rows
    // instead.
    return {s.mbSlave, mbFuncRow("06 写单寄存器", functionCodes), s.mbAddress, s.mbDataType,
            s.mbRegOrder};
}

QList<PropDef> commandTail(const SendDefs &s)
{
    return {s.commandTemplate, s.commandJsonNewline};
}

QList<PropDef> pushButtonRows(const SendDefs &s)
{
    QList<PropDef> rows{
        makePropDef("text", "文本", "按钮"),
        withHelpTopic(makeChoicePropDef("buttonStyle", "按钮风格", "标准",
                                        {"标准", "强调", "轻量", "描边"}),
                      "widget.appearance"),
        makeSwitchPropDef("enabled", "启用", true),
        makeChoicePropDef("triggerMode", "触发方式", "单击发送", triggerModeOptions()),
        s.commandMode,
        makeRecordListPropDef("commandInputs", "输入列表", QJsonArray(),
                              {{"inputId", "输入框"},
                               {"dataType", "数据类型"},
                               {"variable", "模板变量"},
                               {"valueExpression", "发送数值换算"}}),
        makeCommandPropDef("command", "发送内容"),
        makeCommandPropDef("releaseCommand", "松开发送内容"),
    };
    rows += commandTail(s);
    rows += textFrameRows();
    // Unlike the write lists, the button gets the full set of function codes and starts on a read,
    // 03. Bits of a 16-bit register run from 0 to 15, so the default -1 names no bit, whereas the
    // switch starts at bit 0. The release action defaults to 复位, while the press action takes the
    // first label of the same list.
    rows += QList<PropDef>{s.mbSlave,
             mbFuncRow("03 读保持寄存器", co::functionCodeLabels()),
             s.mbAddress,
             makeIntPropDef("mbBit", "位号", -1, -1, 15),
             makeChoicePropDef("mbBitAction", "位操作", co::bitActionLabels().first(),
                               co::bitActionLabels()),
             makeChoicePropDef("releaseMbBitAction", "松开位操作", "复位", co::bitActionLabels()),
             s.mbDataType,
             s.mbRegOrder,
             s.mbValue};
    rows += canSendPropDefs();
    rows += s7WritePropDefs();
    rows += notifyPropDefs("按下通知", "按钮已按下", "成功");
    return rows;
}

QList<PropDef> labelRows()
{
    return {
        makePropDef("text", "文本", "标签", true),
        makeIntPropDef("fontSize", "字号", 14, 8, 72),
        makeSwitchPropDef("bold", "加粗", false),
        makeChoicePropDef("alignment", "对齐", "Left", {"Left", "Center", "Right"}),
        makeChoicePropDef("displayFormat", "显示格式", "自动",
                          {"自动", "十进制", "十六进制(HEX)", "二进制(BIN)"}),
        makeChoicePropDef("decimals", "小数位数", "自动",
                          {"自动", "0", "1", "2", "3", "4", "5", "6"}),
    };
}

QList<PropDef> lineEditRows(const SendDefs &s)
{
    // These values are compared with inputType, so they must match its option texts. With
    // inputType at its default, text, the two limit rows and outOfRange stay hidden; choosing
    // integer or decimal shows them.
    const QList<QJsonValue> numeric{QStringLiteral("integer"), QStringLiteral("decimal")};
    QList<PropDef> rows{
        makePropDef("title", "标题", QString()),
        makePropDef("placeholderText", "占位文本", "请输入..."),
        withHelpTopic(makeChoicePropDef("inputType", "输入类型", "text",
                                        {"text", "integer", "decimal"}),
                      "input.limits"),
        withVisibilityRule(makePropDef("inputMin", "输入下限", QString()), "inputType", numeric,
                           false),
        withVisibilityRule(makePropDef("inputMax", "输入上限", QString()), "inputType", numeric,
                           false),
        withVisibilityRule(withHelpTopic(makeChoicePropDef("outOfRange", "超范围处理", "reject",
                                                           {"reject", "clamp"}),
                                         "input.limits"),
                           "inputType", numeric, false),
        makePropDef("inputHint", "输入提示", QString()),
        withHelpTopic(makePropDef("parameterName", "工程参数", QString()), "project.logic"),
        makePropDef("text", "默认值", QString()),
        makeSwitchPropDef("inputOnly", "仅输入", false),
        s.commandMode,
    };
    rows += commandTail(s);
    rows += textFrameRows();
    rows += withHelpTopic(makePropDef("sendValueExpression", "发送数值换算", QString()),
                          "command.hex-conversion");
    rows += modbusWriteRows(s, textFunctionCodes());
    rows += canSendPropDefs();
    rows += s7WritePropDefs();
    return rows;
}

QList<PropDef> comboBoxRows(const SendDefs &s)
{
    QJsonArray options;
    // The literals are UTF-8 char strings, hence fromUtf8. Each record carries the keys label and
    // value, which the columns of the options row below name again; a key changed in one place
    // must be changed in the other.
    for (const char *label : {"选项1", "选项2", "选项3"}) {
        options.append(QJsonObject{{QStringLiteral("label"), QString::fromUtf8(label)},
                                   {QStringLiteral("value"), QString()}});
    }
    QList<PropDef> rows{
        withHelpTopic(makeChoicePropDef("selectionStyle", "选择样式", "下拉框",
                                        {"下拉框", "分段", "单选组"}),
                      "widget.selection"),
        makePropDef("enumTable", "工程枚举表", QString()),
        makeRecordListPropDef("options", "选项与发送值", options,
                              {{"label", "选项名称"}, {"value", "发送值"}}),
        makeIntPropDef("currentIndex", "默认选项", 0, 0, 99),
        makeSwitchPropDef("sendOnSelect", "选中发送", false),
        s.commandMode,
    };
    rows += commandTail(s);
    rows += textFrameRows();
    rows += modbusWriteRows(s, textFunctionCodes());
    rows += canSendPropDefs();
    rows += s7WritePropDefs();
    return rows;
}

QList<PropDef> toggleSwitchRows(const SendDefs &s)
{
    // checkedLabel appears for the two latching styles only, so its rule repeats their option
    // texts and must change with them. onValue and offFeedbackValue are text rows, which lets the
    // second start empty.
    QList<PropDef> rows{
        withHelpTopic(makeChoicePropDef("switchStyle", "开关样式", "开关",
                                        {"开关", "复选框", "自锁按钮", "胶囊自锁"}),
                      "widget.selection"),
        makePropDef("label", "标签", "开关"),
        withVisibilityRule(makePropDef("checkedLabel", "开启文本", QString()), "switchStyle",
                           {QStringLiteral("自锁按钮"), QStringLiteral("胶囊自锁")}, false),
        withHelpTopic(makePropDef("parameterName", "布尔工程参数", QString()), "project.logic"),
        makeSwitchPropDef("checked", "默认开启", false),
        makeChoicePropDef("onCondition", "状态判定", "非零为开", {"非零为开", "等于指定值"}),
        makePropDef("onValue", "开启判定值", "1"),
        makePropDef("offFeedbackValue", "关闭判定值", QString()),
        s.commandMode,
        makeCommandPropDef("onCommand", "开启命令"),
        makeCommandPropDef("offCommand", "关闭命令"),
    };
    rows += commandTail(s);
    rows += textFrameRows();
    // The switch chooses a target area instead of a function code, so modbusWriteRows is not used
    // and there is no data type or register order row.
    rows += QList<PropDef>{s.mbSlave,
             makeChoicePropDef("mbArea", "写入区", "线圈", {"线圈", "保持寄存器", "保持寄存器位"}),
             withHelpTopic(makeIntPropDef("mbAddress", "写入地址", 0, 0, 65535),
                           "modbus.addressing"),
             makeIntPropDef("mbBit", "位号", 0, 0, 15)};
    rows += canSendPropDefs();
    rows += s7WritePropDefs();
    rows += notifyPropDefs("切换通知", "开关已切换", "信息");
    return rows;
}

QList<PropDef> sliderRows()
{
    QList<PropDef> rows = numericSendPropDefs(50, false);
    // Index 3 counts on numericSendPropDefs starting with minimum, maximum and value and on no
    // suffix row being asked for: showRange lands between value and sendOnChange. A row added
    // earlier in that list would shift it.
    rows.insert(3, withDescription(makeSwitchPropDef("showRange", "显示上下限", false),
                                   "在滑块两端显示最小值和最大值"));
    return rows;
}

QList<PropDef> spinBoxRows()
{
    QList<PropDef> rows = numericSendPropDefs(0, true);
    for (PropDef &row : rows) {
        // Only the kind changes; the keys, defaults and limits of -99999 to 99999 set by
        // makeIntPropDef stay. The slider takes the same rows unchanged and so keeps integers.
        if (row.key == QLatin1String("minimum") || row.key == QLatin1String("maximum")
            || row.key == QLatin1String("value")) {
            row.kind = PropKind::Decimal;
        }
    }
    // Prepended in reverse: decimals goes in first, then numberMode ahead of it, so the list
    // starts numberMode, decimals, minimum.
    rows.prepend(makeIntPropDef("decimals", "小数位数", 2, 0, 6));
    rows.prepend(withHelpTopic(makeChoicePropDef("numberMode", "数值模式", "整数", {"整数", "小数"}),
                               "input.number"));
    // The two prepends have moved value from index 2 to 4, so 5 puts singleStep right after it and
    // before suffix. Inserting before the prepends would place it after sendOnChange. The smallest
    // step, 0.000001, is one unit at the six decimals allowed above.
    rows.insert(5, makeRealPropDef("singleStep", "步长", 1, 0.000001, 99999));
    return rows;
}

WidgetMeta control(const char *type, const char *name, const char *icon, int width, int height,
                   QList<PropDef> rows)
{
    return makeWidgetMeta(type, name, 0, icon, width, height, std::move(rows), 30, 20, false);
}

} // namespace

QList<PropDef> canSendPropDefs()
{
    return {
        withDescription(
            withHelpTopic(makePropDef("canId", "CAN 报文", QString()), "can.signal-command"),
            "DBC 报文名，或十六进制 ID（如 `102`、`18FF50E5`）；有信号的报文发送模板写 `信号=值`"
            "（十进制物理值，`0x` 开头为原始值），原始 ID 按 HEX 模式组字节"),
        withDescription(makeSwitchPropDef("canFd", "CAN FD 帧", false),
                        "只用于原始 ID；DBC 报文是否 FD 由 DBC 决定"),
        withDescription(withHelpTopic(makeIntPropDef("canCycle", "循环周期(ms)", 0, 0, 60000),
                                      "can.signal-command"),
                        "大于 0 时连接期间按此周期重发；0 时用 DBC 的 GenMsgCycleTime，没有则只发一次"),
    };
}

// The slider and the spin box insert rows into this list by index, so minimum, maximum and value
// must stay first, followed by suffix if it is wanted. withSuffix moves the rows after it down by
// one.
QList<PropDef> numericSendPropDefs(int defaultValue, bool withSuffix)
{
    const SendDefs s;
    QList<PropDef> rows{
        makeIntPropDef("minimum", "最小值", 0, -99999, 99999),
        makeIntPropDef("maximum", "最大值", 100, -99999, 99999),
        makeIntPropDef("value", "默认值", defaultValue, -99999, 99999),
    };
    if (withSuffix)
        rows += makePropDef("suffix", "后缀", QString());
    rows += makeSwitchPropDef("sendOnChange", "变化时向设备下发", false);
    rows += QList<PropDef>{s.commandMode, s.commandTemplate, s.commandJsonNewline};
    rows += frameRowPropDefs(co::numericFieldTypeNames(), "uint16", true);
    rows += modbusWriteRows(s, numericFunctionCodes());
    rows += canSendPropDefs();
    rows += s7WritePropDefs();
    return rows;
}

QList<WidgetMeta> buildControlMetas()
{
    // One set of definitions serves the button, line edit, combo box and switch; the slider and
    // the spin box get an equal set made inside numericSendPropDefs.
    const SendDefs s;
    return {
        control("PushButton", "按钮", "button", 120, 36, pushButtonRows(s)),
        control("Label", "标签", "font", 120, 30, labelRows()),
        control("LineEdit", "输入框", "text_field", 200, 36, lineEditRows(s)),
        control("ComboBox", "下拉框", "dropdown", 160, 36, comboBoxRows(s)),
        control("ToggleSwitch", "开关", "toggle", 140, 30, toggleSwitchRows(s)),
        control("Slider", "滑块", "slider", 200, 30, sliderRows()),
        control("SpinBox", "数值框", "spin_box", 140, 36, spinBoxRows()),
    };
}

} // namespace vtl
