/*
 * Fills a fixed prompt template with the widget catalogue, the selected ids, the project as
 * compact JSON and two lists of Modbus names. Before the project is written out, its widget tree
 * is rebuilt without the credential keys: stripLevel and stripCard call each other down the
 * children, and stripKeys goes through everything inside a widget's properties. All of this works
 * on copies, so the project passed in stays as it was. What outlives a call is constant: the
 * decoded template and the key list.
 */
#include "services/ai/aiprompt.h"

#include "core/catalog/widgetmeta.h"
#include "core/command/modbusvalue.h"
#include "core/project/project.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>

namespace vtl {

namespace {

// Sent as it stands whatever the interface language: the model reads Chinese best here,
// and rule 1 refers to the three sections at the end by their headings.
const char kTemplate[] = R"TPL(你是 Vantelo Studio 内置的 AI 助手，精通工业 HMI 设计、协议解析（串口、TCP、UDP、HEX 帧、JSON、键值、Modbus RTU/TCP、西门子 S7、带 DBC 的 CAN/CAN FD、MQTT）、数据绑定与故障排查。

## 回复准则
1. 回答简洁、准确、专业。关于当前控件、量程、协议和绑定的问题，请依据下方的【当前工程 JSON】和【当前选中控件】回答。
2. 当用户要求创建、修改或删除控件，配置绑定，生成接收帧模板（`frameTemplates`），或新增数据点（`points`）、报警（`alarms`）、联动规则（`logic` 中的 `rules`）时，回复除简短说明外，必须以且仅以一个代码块结尾，代码块以三个反引号加 vtl-patch 开头：```vtl-patch
3. 代码块内是一个合法的 JSON 对象，只包含增量字段（未改动的控件不要重复）。示例：
{"title":"新增电流仪表","canvas":{"width":1200,"height":800,"gridSize":10},"upsertWidgets":[{"id":"gaugeMeter1","type":"GaugeMeter","geometry":{"x":40,"y":40,"w":220,"h":220},"properties":{"title":"电流","unit":"A","minimum":0,"maximum":2000,"value":0},"binding":{"parseMode":"键值匹配","sourceCardId":"","key":"current","expression":"value * 1"}}],"removeWidgetIds":[],"frameTemplates":{},"enumTables":{},"points":[{"name":"current","group":"电气","binding":{"parseMode":"键值匹配","key":"current"}}],"alarms":[{"id":"current_high","condition":"T[\"current\"] > 1500","level":3,"ackRequired":true,"text":"电流过高"}]}
4. 修改控件时，在 `upsertWidgets` 中给出它的 `id`，只写要修改的 `properties`、`geometry` 或 `binding` 成员，系统会与现有内容合并。新增控件需要目录中的 `type` 和合理的 `geometry`（不与现有控件重叠，坐标对齐 10 px 网格）。把控件放进容器（GroupBox、CardContainer、TabWidget）时，加上 `parentId`，其值为容器的 id。
5. `binding` 的 `parseMode` 只能取以下值，并带上各自的配套键："键值匹配"（`key`）、"JSON路径"（`jsonPath`）、"HEX字节提取"（`byteOffset`、`dataType`、`byteOrder`、`frameHeader`、`frameTail`）、"Modbus"（`mbArea`、`mbRegIndex`、`mbDataType`、`mbRegOrder`、`mbBit`、`mbPeriod`）、"S7"（嵌套的 `s7` 对象，含 `address` 如 "DB1.DBD0" 和 `dataType` 如 "REAL"）、"工程数据点"（`key` 为工程数据点名称）、"CAN信号"（`canId`、`canStartBit`、`canBitLength`、`canByteOrder` 取 `Intel`、`Motorola MSB` 或 `Motorola LSB`、`canSigned`、`canFactor`、`canOffset`）、"CAN 信号名称"（`key` 如 Msg.Sig）。绑定的 `expression` 中用 `value` 表示原始值（例如 "value * 0.1"）。
6. 多曲线的 RealtimeChart 在 `properties` 中配置 `curveCount`，每条曲线用各自的键：第一条曲线为 `_curve_0_name`、`_curve_0_parseMode`、`_curve_0_key`，第二条曲线为 `_curve_1_name`、`_curve_1_parseMode`、`_curve_1_key`，依此类推。
7. `points` 的条目形式：设备点写 `name` 和含 `parseMode`、`key` 的 `binding`；计算点写 `name` 和 `expression`，用 T["名称"] 引用其他数据点；操作参数写 `name` 和 `initialValue`。顶层 `points` 与 `logic` 中的 `points` 都按数据点名称更新；可选的 `group` 为分类，省略则保留原分类，null 或空白文字则清除分类。`alarms` 的条目形式：`id`、`condition`、`level`、`ackRequired`、`text`，其中 `level` 为整数 1、2 或 3，3 最紧急；条件必须用 T["名称"] 引用数据点。
8. 多状态 LED 和枚举徽标绑定同一个整数值。多个控件共用的枚举在补丁顶层的 `enumTables` 中定义为命名表，表的值是一段文字，每行形如 value=text|#RRGGBB，行之间用换行分隔；控件在 `enumTable` 属性中写表名。LEDIndicator 设置 `stateMode` 为 "多状态" 和 `ledEffects`，后者是以数值为键的对象，效果取 "off"、"steady"、"slow"、"fast"（慢闪和快闪的完整周期分别为 1 s 和 0.5 s）。NumericDisplay 设置 `displayFormat` 为 "枚举"、`displayStyle` 为 "状态徽标"。单个控件也可以改用本地的 `textList`，文字形式相同。
9. NumericDisplay、GaugeMeter 和 ProgressBar 的 `colorRanges` 属性是按下限升序排列的数组，每项含 `min` 和 `color`；下限包含在内，第一项可省略 `min`，颜色按转换后、显示取整前的值选择。带单位的连续值使用 `displayFormat` "自动"；枚举格式使用枚举表的颜色。ComboBox 的 `enumTable` 指向工程枚举表，按表中顺序列出，发送的选项和回读都使用枚举值；启用 `sendOnSelect` 时，文本模式的 `commandTemplate` 可以写 MODE={value}，行尾由 `commandNewline` 决定。
10. Modbus 的 `mbDataType` 以及 FC16 输入列表的 `dataType` 取值为 %4，`mbRegOrder` 取值为 %5。32 位和 64 位数值分别占 2 个和 4 个连续寄存器，用 FC16 写入；FC06 只支持 uint16 和 int16；FC16 输入列表与按钮共用 `mbRegOrder`；固定的 64 位整数写入值以十进制文字写在 `mbValue` 中，以保持精度。串口、TCP、UDP 和 MQTT 卡片可以在 `modbusMapFile` 中指定已有的 .mbmap.json 文件；`tcpTargets` 条目的 `modbusMapFile` 留空时继承卡片的设置；选中的点表点保存为 `mbMapKey`，并同时保存地址、类型、字序、`mbScale` 和 `mbOffset`；轮询按设备的 `maxGapRegisters` 把寄存器合并成块；从站可以用点表初始化。
11. PushButton 的 `triggerMode` 默认为单击发送；按下即发在按下时发送一次；按住点动保持原有发送设置，松开时通过 `releaseCommand` 发送固定值（对同一地址的 Modbus 或 S7 写入，通常为文字 0）；FC06 位写入用 `releaseMbBitAction`，默认复位；点动不使用确认、周期或等待应答。需要自锁状态时使用 ToggleSwitch，`switchStyle` 设为 "自锁按钮" 或 "胶囊自锁"，`label` 为常态文字，`checkedLabel` 为接通时的文字。
12. 绑定、曲线、计算点和报警可以使用条件形式 A if C else B 和 ifelse(C, A, B)：先求条件，再只求所选分支（例如 100 / value if value != 0 else 0）；计算点和报警用 T["名称"] 引用数据。
13. ORVP 1.4 补丁按唯一的 `name` 增量更新 `logic` 中的 `rules`。示例规则：{"id":"rule_1","name":"超温启动风扇","enabled":true,"trigger":"conditionRising","condition":"T[\"温度\"] > 80","actions":[{"kind":"writePoint","target":"风扇","expression":"1"}]}。`trigger` 取 startup、shutdown、pageEnter、pageLeave、conditionRising、conditionFalling、periodic 之一；两种条件边沿需要 `condition`，其他触发可以省略；选项卡事件需要 TabWidget 的 `tabWidgetId` 和从 0 开始的 `tabIndex`；periodic 使用 `intervalMs`，范围 50 到 86400000，默认 1000，可以限定在某个选项卡。动作按数组顺序执行；`setParameter` 的目标是操作参数，`writePoint` 的目标是可写的 Modbus 或 S7 设备点，两者都需要 `expression`，且只能用 T["名称"] 引用数据点；`triggerButton` 的目标是 PushButton 的 id，运行时触发它发送一次。

## 可用控件目录 (type, 名称, 默认尺寸, 绑定属性: 属性列表)
%1

## 当前选中控件 ID
%2

## 当前工程 JSON
%3)TPL";

// Far deeper than a project may nest; deeper children are left out of the copy rather
// than copied unread, so no card can carry its credentials past the strip.
constexpr int kMaxStripDepth = 256;

// Removes the credential keys from the value at every depth; true when it changed. Values
// nested deeper than the limit are dropped whole rather than passed on unread.
bool stripKeys(QJsonValue &value, int depth)
{
    // toObject gives a copy, so an edit reaches the caller just through the assignment back to
    // value at the end. The returned flag tells the level above to store its own copy again;
    // without it a key removed deep inside would come back with the old member.
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        bool changed = false;
        for (const QString &key : aiCredentialKeys()) {
            if (object.contains(key)) {
                object.remove(key);
                changed = true;
            }
        }
        // Replacements are collected and put in after the loop, since inserting into the object
        // while its iterators are in use could invalidate them.
        QList<QPair<QString, QJsonValue>> replaced;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            QJsonValue member = it.value();
            // With properties at depth 0, a list or object found inside a value at depth 256
            // becomes null under its old key, while plain texts and numbers beside it stay. The
            // test comes ahead of the recursive call, which also bounds the stack.
            if ((member.isObject() || member.isArray()) && depth >= kMaxStripDepth)
                replaced.append({it.key(), QJsonValue()});
            else if (stripKeys(member, depth + 1))
                replaced.append({it.key(), member});
        }
        for (const auto &entry : std::as_const(replaced))
            object.insert(entry.first, entry.second);
        changed = changed || !replaced.isEmpty();
        if (changed)
            value = object;
        return changed;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        bool changed = false;
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonValue element = array.at(i);
            // Null takes the place of a dropped element rather than a removal, so the elements
            // behind it keep their index.
            if ((element.isObject() || element.isArray()) && depth >= kMaxStripDepth) {
                array.replace(i, QJsonValue());
                changed = true;
            } else if (stripKeys(element, depth + 1)) {
                array.replace(i, element);
                changed = true;
            }
        }
        if (changed)
            value = array;
        return changed;
    }
    return false;
}

QJsonArray stripLevel(const QJsonArray &widgets, int depth);

// The credentials go by their keys, whatever the widget's type says: a card whose type a
// proposal changed still holds them.
QJsonObject stripCard(QJsonObject widget, int depth)
{
    const QLatin1String propertiesKey("properties");
    // The type decides just one thing here: an MqttConfigCard leaves with a properties object even
    // when it came without one or with another kind of value. A widget of another type gets no
    // properties added, and a list standing there is still searched.
    const bool card = widget.value(QLatin1String("type")).toString() == QLatin1String("MqttConfigCard");
    if (card || widget.contains(propertiesKey)) {
        QJsonValue properties = widget.value(propertiesKey);
        if (!properties.isObject())
            properties = card ? QJsonValue(QJsonObject()) : properties;
        // Depth starts at 0 again for each widget, so the limit inside properties does not shrink
        // for widgets that sit deep in the tree.
        stripKeys(properties, 0);
        widget.insert(propertiesKey, properties);
    }
    // The keys may also stand beside type instead of inside properties; removing an absent key
    // does nothing.
    for (const QString &key : aiCredentialKeys())
        widget.remove(key);
    // A children member that is no list comes out as an empty one. Widgets at depth 0 to 256 are
    // kept; those at 256 get an empty list in place of their own children, so nothing below them
    // is copied.
    if (widget.contains(QLatin1String("children"))) {
        widget.insert(QLatin1String("children"),
                      depth < kMaxStripDepth
                          ? stripLevel(widget.value(QLatin1String("children")).toArray(), depth + 1)
                          : QJsonArray());
    }
    return widget;
}

QJsonArray stripLevel(const QJsonArray &widgets, int depth)
{
    QJsonArray out;
    // An element that is no object turns into an empty object, so the list keeps its length and
    // order.
    for (const QJsonValue &element : widgets)
        out.append(stripCard(element.toObject(), depth));
    return out;
}

} // namespace

const QStringList &aiCredentialKeys()
{
    static const QStringList keys{QStringLiteral("defaultUsername"), QStringLiteral("defaultPassword")};
    return keys;
}

QJsonArray stripMqttCredentials(const QJsonArray &widgets)
{
    return stripLevel(widgets, 0);
}

QString aiCatalogueLine(const WidgetMeta &meta)
{
    QStringList keys;
    keys.reserve(meta.props.size());
    for (const PropDef &row : meta.props) {
        // Per-curve keys are the same for every curve: the first curve stands for all.
        if (row.key.startsWith(QLatin1String("_curve_")) && !row.key.startsWith(QLatin1String("_curve_0_")))
            continue;
        // A key with the options a and b is written as key=[a|b], which shows the model the values
        // to choose from; one without options stands bare.
        keys.append(row.options.isEmpty() ? row.key
                                          : row.key + QStringLiteral("=[%1]").arg(row.options.join(u'|')));
    }
    const QString bind = meta.valueProperty();
    // One arg call takes all six texts, for which the two sizes are made strings first: a percent
    // sign with a digit inside a name or an option is then left as it is, where chained calls
    // would take it for a placeholder.
    return QStringLiteral("- %1 (%2, default %3x%4, bind:%5): %6")
        .arg(meta.type, meta.displayName, QString::number(meta.defaultWidth), QString::number(meta.defaultHeight),
             bind.isEmpty() ? QStringLiteral("none") : bind, keys.join(QLatin1String(", ")));
}

QString buildSystemPrompt(const Project &project, const QStringList &selectedIds)
{
    QStringList catalogue;
    for (const WidgetMeta &meta : widgetCatalog())
        catalogue.append(aiCatalogueLine(meta));

    QJsonObject root = project.toJson();
    // Replaces the widget list that toJson wrote, and has to happen before the text is made: the
    // credentials of the project's cards would otherwise go out with the request.
    root.insert(QLatin1String("widgets"), stripMqttCredentials(project.widgets));
    const QString json = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));

    // Placeholders are matched by number, not by place: %4 and %5 stand in rule 10, ahead of the
    // %1 of the catalogue. The arguments below must keep that order, and a percent sign followed
    // by a digit added to the template would count as a placeholder too and shift what the
    // arguments fill.
    static const QString tpl = QString::fromUtf8(kTemplate);
    // One pass: text put in for one placeholder is never read for another.
    return tpl.arg(catalogue.join(u'\n'),
                   selectedIds.isEmpty() ? QStringLiteral("none") : selectedIds.join(QLatin1String(", ")), json,
                   CommandEncoder::modbusDataTypeNames().join(u'/'),
                   CommandEncoder::registerOrderLabels().join(QLatin1String(" / ")));
}

} // namespace vtl
