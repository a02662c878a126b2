/*
 * Runs table-driven checks on the functions that validate a project's widgets, which are fed as
 * JSON, and compares the exact messages, issue codes and field paths they give back. Most tests
 * come in pairs: a data slot fills a table, and the slot of the same name without the suffix runs
 * once for each row. The widget tree, Modbus, setting and review checks are covered this way.
 * Binding sources, line edit lookup and receive formats are tested by direct calls that change one
 * project or context step by step. The expected texts are compared character by character, so
 * rewording a message in the checkers means changing the rows here too.
 */
#include "core/catalog/widgetmeta.h"
#include "core/project/modbuschecks.h"
#include "core/project/project.h"
#include "core/project/widgetreview.h"
#include "core/project/widgetsettingchecks.h"
#include "core/project/widgettreechecks.h"
#include "projecttesthelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using vtl::testing::json;
using vtl::testing::obj;

namespace {

// Builds a chain of group boxes with one label at the bottom. For levels = 2 the label w2 is
// wrapped by w1 and then by w0, so the label sits at depth 2 when the outermost box is depth 0.
// The ids differ at each level so that a tree can fail on its depth and not on a repeated id.
QJsonArray nestedGroups(int levels)
{
    QJsonArray tree{QJsonObject{{"type", "Label"}, {"id", QStringLiteral("w%1").arg(levels)}}};
    // Works from the innermost box outwards, because the children must be complete before they are
    // stored in their parent. With levels = 0 the loop does not run and the bare label is
    // returned.
    for (int i = levels - 1; i >= 0; --i)
        tree = QJsonArray{QJsonObject{{"type", "GroupBox"}, {"id", QStringLiteral("w%1").arg(i)}, {"children", tree}}};
    return tree;
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs a test with its table by name:
// treeCheck takes its rows from treeCheck_data. Renaming one of a pair without the other breaks
// that link.
class TestWidgetChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows for the tree check. An empty message means that the tree must be accepted; otherwise
    // the text is the error expected. typeMode picks between two sets of rules, called type mode
    // (true) and settings mode (false) in the row names.
    void treeCheck_data()
    {
        // Column names and types must agree with the QFETCH lines in treeCheck, since Qt Test
        // matches them at run time and the compiler cannot catch a difference.
        QTest::addColumn<QJsonValue>("widgets");
        QTest::addColumn<bool>("typeMode");
        QTest::addColumn<QString>("message");
        // The fixtures use single quotes to stay readable inside C++ strings. Strict JSON does not
        // allow these, so the text has to pass through json() before it is stored.
        const auto row = [](const char *name, const char *widgets, bool typeMode, const QString &message) {
            QTest::newRow(name) << json(widgets) << typeMode << message;
        };
        row("empty array", "[]", true, QString());
        row("not an array", "{}", true, "无效控件树");
        // A children key that is present must hold an array. Null is refused here, while the empty
        // array in the next row is fine.
        row("null children", "[{'type':'Label','id':'a','children':null}]", true, "无效控件树");
        row("empty children", "[{'type':'Label','id':'a','children':[]}]", true, QString());
        row("element not object", "[5]", false, "控件缺少有效类型");
        row("type not text", "[{'type':3}]", false, "控件缺少有效类型");
        row("unknown type", "[{'type':'Nope'}]", false, "未知控件类型: Nope");
        row("type mode no id", "[{'type':'Label'}]", true, "控件 ID 无效或重复");
        row("type mode blank id", "[{'type':'Label','id':'  '}]", true, "控件 ID 无效或重复");
        // Settings mode lets an id be absent or null, but an id that is given must be usable: the
        // empty string two rows down is refused, as is a number.
        row("settings mode no id", "[{'type':'Label'}]", false, QString());
        row("settings mode null id", "[{'type':'Label','id':null}]", false, QString());
        row("settings mode empty id", "[{'type':'Label','id':''}]", false, "控件 ID 无效或重复");
        row("number id", "[{'type':'Label','id':5}]", false, "控件 ID 无效或重复");
        row("id @all", "[{'type':'Label','id':'@all'}]", false, "控件 ID 无效或重复");
        // Type mode trims ids before comparing, so ' a' and 'a' collide. Settings mode compares
        // them as written, and the same pair passes in the next row.
        row("trimmed repeat in type mode", "[{'type':'Label','id':' a'},{'type':'Label','id':'a'}]", true,
            "控件 ID 无效或重复");
        row("untrimmed ids differ in settings mode", "[{'type':'Label','id':' a'},{'type':'Label','id':'a'}]", false,
            QString());
        // The parent and its child share the id 'a', which shows that ids must be unique over the
        // whole tree and not just among siblings.
        row("repeat across levels", "[{'type':'GroupBox','id':'a','children':[{'type':'Label','id':'a'}]}]", false,
            "控件 ID 无效或重复");
        row("properties array", "[{'type':'Label','id':'a','properties':[]}]", false, "控件属性必须是对象");
        row("binding text", "[{'type':'Label','id':'a','binding':'x'}]", false, "控件绑定必须是对象");
        // A null binding counts as no binding, whereas text in the same place is an error.
        row("binding null", "[{'type':'Label','id':'a','binding':null}]", false, QString());
        row("geometry array", "[{'type':'Label','id':'a','geometry':[]}]", false, "控件位置必须是对象");
        // Geometry may be partial: a missing width is not read as zero. A width that is given as 0
        // is refused two rows below.
        row("geometry x only", "[{'type':'Label','id':'a','geometry':{'x':10}}]", false, QString());
        row("geometry null x", "[{'type':'Label','id':'a','geometry':{'x':null}}]", false, "控件位置必须是有限数值");
        row("geometry zero width", "[{'type':'Label','id':'a','geometry':{'w':0}}]", false, "控件尺寸必须大于零");
        row("tab 2", "[{'type':'Label','id':'a','tabIndex':2}]", false, QString());
        // A tab index must be a whole number from 0 up and stored as a number, so 2 passes while
        // 2.5, -1 and the text '2' fail.
        row("tab 2.5", "[{'type':'Label','id':'a','tabIndex':2.5}]", false, "无效选项卡索引");
        row("tab -1", "[{'type':'Label','id':'a','tabIndex':-1}]", false, "无效选项卡索引");
        row("tab text", "[{'type':'Label','id':'a','tabIndex':'2'}]", false, "无效选项卡索引");
        // Type mode field checks.
        row("switch stored as 1", "[{'type':'ToggleSwitch','id':'s','properties':{'sendOnChange':1}}]", true,
            QString());
        row("decimals number", "[{'type':'NumericDisplay','id':'n','properties':{'decimals':3}}]", true, QString());
        row("default type mismatch", "[{'type':'GaugeMeter','id':'n','properties':{'minimum':'3'}}]", true,
            "n 的字段 minimum 类型错误");
        row("can ids differ in case", "[{'type':'CanConfigCard','id':'c','properties':{'canChannels':[{'id':'can0'},{'id':'CAN0'}]}}]",
            true, "重复的 CAN 子通道 CAN0");
        row("unnamed can channels", "[{'type':'CanConfigCard','id':'c','properties':{'canChannels':[{},{}]}}]", true,
            QString());
        // A channel without an id is named after its position counted from 0. The third entry, at
        // index 2, becomes CAN2 and clashes with 'can2', because ids are compared without regard
        // to case. Two unnamed channels, as in the row above, become CAN0 and CAN1 and do not
        // clash.
        row("unnamed channel clashes", "[{'type':'CanConfigCard','id':'c','properties':{'canChannels':[{'id':'x'},{'id':'can2'},{}]}}]",
            true, "重复的 CAN 子通道 CAN2");
        // Empty text is accepted as a range limit, but a boolean is not.
        row("colour min empty text", "[{'type':'GaugeMeter','id':'g','properties':{'colorRanges':[{'min':'','color':'#ff0000'}]}}]",
            true, QString());
        row("colour min true", "[{'type':'GaugeMeter','id':'g','properties':{'colorRanges':[{'min':true,'color':'#ff0000'}]}}]",
            true, "g 的字段 colorRanges.min 类型错误");
        row("colour range not object", "[{'type':'GaugeMeter','id':'g','properties':{'colorRanges':[3]}}]", true,
            "g 的字段 colorRanges 必须是对象列表");
        row("template ids entry", "[{'type':'SerialConfigCard','id':'c','properties':{'receiveFrameTemplateIds':[1]}}]",
            true, "c 的字段 receiveFrameTemplateIds 类型错误");
        row("command target number", "[{'type':'PushButton','id':'b','properties':{'commandTargetId':1}}]", true,
            "b 的字段 commandTargetId 类型错误");
        row("binding canSigned text", "[{'type':'Label','id':'a','binding':{'canSigned':'yes'}}]", true,
            "a 的字段 canSigned 类型错误");
        // The check goes down into the nested s7 object, and the message names the inner key
        // without its path.
        row("binding s7 period text", "[{'type':'Label','id':'a','binding':{'s7':{'period':'5'}}}]", true,
            "a 的字段 period 类型错误");
        row("binding expression null", "[{'type':'Label','id':'a','binding':{'expression':null}}]", true, QString());
        row("tcp port text", "[{'type':'TcpConfigCard','id':'t','properties':{'tcpTargets':[{'port':'502'}]}}]", true,
            "t 的字段 port 类型错误");
        row("sequence field list", "[{'type':'PushButton','id':'b','properties':{'sendFrameSequence':[{'sendFrameFieldBindings':{}}]}}]",
            true, "b 的字段 sendFrameFieldBindings 类型错误");
        // Type mode checks the curve's binding fields even when the index lies beyond curveCount:
        // curve 7 is reported with a count of 1. The Modbus check differs, as its last row skips a
        // curve outside the count.
        row("curve 7 binding checked", "[{'type':'RealtimeChart','id':'r','properties':{'curveCount':1,'_curve_7_canSigned':'x'}}]",
            true, "r 的字段 canSigned 类型错误");
        // Options saved as one block of text still pass the type check. The doubled backslash
        // leaves \n in the JSON, which the parser turns into a line break between A and B.
        row("older combo options text", "[{'type':'ComboBox','id':'c','properties':{'options':'A\\nB'}}]", true,
            QString());
        row("older record columns text", "[{'type':'DataTable','id':'d','properties':{'recordColumns':'t,v'}}]", true,
            QString());
        row("combo options number", "[{'type':'ComboBox','id':'c','properties':{'options':{}}}]", true,
            "c 的字段 options 类型错误");
    }

    void treeCheck()
    {
        QFETCH(QJsonValue, widgets);
        QFETCH(bool, typeMode);
        QFETCH(QString, message);
        // The checker collects the ids it meets in this set, so it must start empty for each row.
        // Being local, it does, as the function is called again for every row.
        QSet<QString> ids;
        QString error;
        const bool ok = checkWidgetTree(widgets, 0, ids, Project(), &error, typeMode);
        // The message is compared before the result, so a failing row shows the text that was
        // produced. For accepted trees this also demands that the error string stays untouched.
        QCOMPARE(error, message);
        QCOMPARE(ok, message.isEmpty());
    }

    // Pins the nesting limit from both sides. With the outermost box at depth 0, a label at depth
    // 64 is accepted and one at depth 65 is refused, in both modes.
    void treeDepthLimit()
    {
        for (const bool typeMode : {true, false}) {
            QSet<QString> ids;
            // Passing nullptr for the error is part of the test: callers may ask for the result
            // alone.
            QVERIFY(checkWidgetTree(nestedGroups(64), 0, ids, Project(), nullptr, typeMode));
            // Both trees use the ids w0, w1 and so on. Without clearing the set, the second call
            // could fail on repeated ids before it reaches the depth limit.
            ids.clear();
            QString error;
            QVERIFY(!checkWidgetTree(nestedGroups(65), 0, ids, Project(), &error, typeMode));
            QCOMPARE(error, QStringLiteral("无效控件树"));
        }
    }

    // Rows for the Modbus rules. An empty message means no error. Several rows leave out parseMode
    // on purpose, to show which rules hold even when the binding is not in Modbus mode.
    void modbusMessages_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QString>("message");
        const auto row = [](const char *name, const char *widget, const QString &message) {
            QTest::newRow(name) << obj(widget) << message;
        };
        row("scale 0", "{'id':'w','binding':{'parseMode':'Modbus','mbScale':0}}", "w · 缩放系数必须为有限非零数值");
        row("scale 0.5", "{'id':'w','binding':{'parseMode':'Modbus','mbScale':0.5}}", QString());
        // Scale, offset, access and the type of some keys are checked without parseMode being
        // Modbus, as this row and the next ones show.
        row("scale text", "{'id':'w','binding':{'mbScale':'2'}}", "w · 缩放系数必须为有限非零数值");
        row("offset text", "{'id':'w','binding':{'mbOffset':'2'}}", "w · 偏移量必须为有限数值");
        row("access lower case", "{'id':'w','binding':{'mbAccess':'rw'}}", "w · 无效的 Modbus 访问权限");
        row("poll parameter null", "{'id':'w','binding':{'mbPollEnableParameter':null}}", "w 的字段 mbPollEnableParameter 类型错误");
        row("map key number", "{'id':'w','binding':{'mbMapKey':3}}", "w 的字段 mbMapKey 类型错误");
        row("write func 4", "{'id':'w','binding':{'mbWriteFunc':4}}", "w 的 mbWriteFunc 必须为 5、6 或 16");
        // Function 6 is one of the allowed values, and without the Modbus parse mode it is not
        // compared with the area. The next row adds the mode and write access, and the same pair
        // is then refused.
        row("write func 4 outside Modbus only checked for value", "{'id':'w','binding':{'mbWriteFunc':6,'mbArea':'输入寄存器'}}",
            QString());
        row("write on input register", "{'id':'w','binding':{'parseMode':'Modbus','mbWriteFunc':6,'mbArea':'输入寄存器','mbAccess':'W'}}",
            "w · 输入寄存器和离散输入只允许读取");
        // With read access the read-only rule for input registers does not apply, so the check
        // goes on to the function code, which does not fit this area either.
        row("read access, func 6 on input register", "{'id':'w','binding':{'parseMode':'Modbus','mbWriteFunc':6,'mbArea':'输入寄存器','mbAccess':'R'}}",
            "w · 写入功能码与区域或寄存器宽度不匹配");
        // A float32 fills two 16-bit registers while function 6 writes one, so the widths do not
        // match. Choosing a single bit, as in the next row, lifts the conflict, and function 16
        // can write both registers.
        row("func 6 float32", "{'id':'w','binding':{'parseMode':'Modbus','mbWriteFunc':6,'mbDataType':'float32'}}",
            "w · 写入功能码与区域或寄存器宽度不匹配");
        row("func 6 float32 with bit", "{'id':'w','binding':{'parseMode':'Modbus','mbWriteFunc':6,'mbDataType':'float32','mbBit':3}}",
            QString());
        row("func 16 float32", "{'id':'w','binding':{'parseMode':'Modbus','mbWriteFunc':16,'mbDataType':'float32'}}", QString());
        row("func 5 on coils", "{'id':'w','binding':{'parseMode':'Modbus','mbWriteFunc':5,'mbArea':'线圈'}}", QString());
        row("area unknown", "{'id':'w','binding':{'parseMode':'Modbus','mbArea':'x'}}",
            "控件 w 的 mbArea 只能是 保持寄存器、输入寄存器、线圈、离散输入");
        row("period 60000", "{'id':'w','binding':{'parseMode':'Modbus','mbPeriod':60000}}", QString());
        row("period 60001", "{'id':'w','binding':{'parseMode':'Modbus','mbPeriod':60001}}", "控件 w 的 mbPeriod 必须是 0–60000 的整数");
        row("period null", "{'id':'w','binding':{'parseMode':'Modbus','mbPeriod':null}}", QString());
        // A binding with a map key follows other period rules: 120000 is allowed though it is
        // above the usual limit of 60000, and null, which is fine without a map key, becomes an
        // error.
        row("map key period 120000", "{'id':'w','binding':{'parseMode':'Modbus','mbMapKey':'k','mbPeriod':120000}}", QString());
        row("map key period null", "{'id':'w','binding':{'parseMode':'Modbus','mbMapKey':'k','mbPeriod':null}}",
            "数据点 w 的采集周期必须为非负整数");
        row("bit -1", "{'id':'w','binding':{'parseMode':'Modbus','mbBit':-1}}", QString());
        row("bit 2.5", "{'id':'w','binding':{'parseMode':'Modbus','mbBit':2.5}}", "控件 w 的 mbBit 必须是 -1–15 的整数");
        row("data type", "{'id':'w','binding':{'parseMode':'Modbus','mbDataType':'u16'}}",
            "控件 w 的 mbDataType 只能是 uint16、int16、uint32、int32、float32、uint64、int64、float64");
        // In the register bit area a switch must name a real bit, so -1 is out of range here
        // although a binding accepts it. With no such area set, as in the next row, the switch's
        // bit is not looked at.
        row("switch register bit -1", "{'id':'s','type':'ToggleSwitch','properties':{'commandMode':'Modbus','mbArea':'保持寄存器位','mbBit':-1}}",
            "控件 s 的 mbBit 必须是 0–15 的整数");
        row("switch other area skips bit", "{'id':'s','type':'ToggleSwitch','properties':{'commandMode':'Modbus','mbBit':2.5}}", QString());
        row("button bit 2.5", "{'id':'b','type':'PushButton','properties':{'commandMode':'Modbus','mbBit':2.5}}",
            "控件 b 的 mbBit 必须是 -1–15 的整数");
        row("bit action", "{'id':'b','type':'PushButton','properties':{'commandMode':'Modbus','mbBitAction':'x'}}",
            "控件 b 的 mbBitAction 只能是 置位、复位、取反");
        // The message counts rows from 1: the text input at index 1 is row 2. The empty third
        // entry is no error, so a missing data type is allowed.
        row("fc16 input row 2", "{'id':'b','type':'PushButton','properties':{'commandMode':'Modbus','mbFunc':'16 写多个寄存器','commandInputs':[{'dataType':'uint16'},{'dataType':'text'},{}]}}",
            "第 2 行的数据类型不适用于 FC16，请选择寄存器数据类型");
        // Curve settings of a timing chart count only when its source is set to per-channel
        // binding, so the bit value 40 goes unnoticed here. The next row sets that source and has
        // curve 31 checked.
        row("timing chart without per-channel", "{'id':'t','type':'DigitalTimingChart','properties':{'_curve_0_parseMode':'Modbus','_curve_0_mbBit':40}}", QString());
        row("timing chart curve 31 checked", "{'id':'t','type':'DigitalTimingChart','properties':{'timingSource':'逐路绑定','curveCount':40,'_curve_31_parseMode':'Modbus','_curve_31_mbArea':'x'}}",
            "控件 t 的 _curve_31_mbArea 只能是 保持寄存器、输入寄存器、线圈、离散输入");
        // For this chart the message gives the plain field name, while the timing chart's message
        // above keeps the _curve_31_ prefix.
        row("chart curve period", "{'id':'r','type':'RealtimeChart','properties':{'_curve_0_parseMode':'Modbus','_curve_0_mbPeriod':70000}}",
            "控件 r 的 mbPeriod 必须是 0–60000 的整数");
        // With curveCount 1 only index 0 is in use, so the bad bit on curve 1 is left alone.
        row("chart curve beyond count skipped", "{'id':'r','type':'RealtimeChart','properties':{'curveCount':1,'_curve_1_parseMode':'Modbus','_curve_1_mbBit':99}}",
            QString());
    }

    // modbusBindingError returns the message itself, and an empty string means that nothing is
    // wrong.
    void modbusMessages()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QString, message);
        QCOMPARE(modbusBindingError(widget), message);
    }

    // A button needs a bit number and must not use function 16 to count as a register bit command.
    // A switch qualifies through its area alone, even with no bit given.
    void registerBitCommand()
    {
        QVERIFY(usesRegisterBitCommand("PushButton", obj("{'commandMode':'Modbus','mbBit':4}")));
        QVERIFY(!usesRegisterBitCommand("PushButton", obj("{'commandMode':'Modbus','mbBit':4,'mbFunc':'16 写多个寄存器'}")));
        QVERIFY(usesRegisterBitCommand("ToggleSwitch", obj("{'commandMode':'Modbus','mbArea':'保持寄存器位'}")));
    }

    // Rows for the property check. An empty code means that no issue may be found. An empty
    // message next to a code means that just the start of the text is compared.
    void settingIssues_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        const auto row = [](const char *name, const char *widget, const char *code, const char *field,
                            const QString &message) {
            QTest::newRow(name) << obj(widget) << QString(code) << QString(field) << message;
        };
        // A switch tied to a parameter does not send a frame, so its unknown template 'x' is not
        // looked up. When the parameter name is empty, as in the next row, the template must
        // exist.
        row("parameter switch skips template", "{'type':'ToggleSwitch','id':'s','properties':{'parameterName':'P','sendFrameTemplateId':'x'}}",
            "", "", QString());
        row("sending switch template", "{'type':'ToggleSwitch','id':'s','properties':{'parameterName':'','sendFrameTemplateId':'x'}}",
            "widget.template", "sendFrameTemplateId", "s 引用的帧格式模板不存在：x");
        row("parameter name number", "{'type':'ToggleSwitch','id':'s','properties':{'parameterName':3}}",
            "widget.parameter", "parameterName", "s 的字段 parameterName 类型错误");
        row("pulses 0", "{'type':'RotaryEncoder','id':'r','properties':{'pulsesPerTurn':0}}", "widget.pulsesPerTurn",
            "pulsesPerTurn", "每圈脉冲必须是正的安全整数");
        row("pulses 1.5", "{'type':'RotaryEncoder','id':'r','properties':{'pulsesPerTurn':1.5}}", "widget.pulsesPerTurn",
            "pulsesPerTurn", "每圈脉冲必须是正的安全整数");
        // 2^53 is the first value at which a double can no longer tell an integer from its
        // neighbour: 2^53 + 1 would be stored as the same number. The largest value accepted is
        // therefore 2^53 - 1, tested two rows below.
        row("pulses 2^53", "{'type':'RotaryEncoder','id':'r','properties':{'pulsesPerTurn':9007199254740992}}",
            "widget.pulsesPerTurn", "pulsesPerTurn", "每圈脉冲必须是正的安全整数");
        row("pulses text", "{'type':'RotaryEncoder','id':'r','properties':{'pulsesPerTurn':'100'}}", "widget.pulsesPerTurn",
            "pulsesPerTurn", "每圈脉冲必须是正的安全整数");
        row("pulses 2^53-1", "{'type':'RotaryEncoder','id':'r','properties':{'pulsesPerTurn':9007199254740991}}", "", "",
            QString());
        row("trigger mode", "{'type':'PushButton','id':'b','properties':{'triggerMode':'x'}}", "widget.triggerMode",
            "triggerMode", "控件 b 的 triggerMode 只能是 单击发送、按住点动、按下即发");
        row("trigger mode null", "{'type':'PushButton','id':'b','properties':{'triggerMode':null}}", "", "", QString());
        row("release action", "{'type':'PushButton','id':'b','properties':{'releaseMbBitAction':'x'}}",
            "widget.releaseBitAction", "releaseMbBitAction", "控件 b 的 releaseMbBitAction 只能是 置位、复位、取反");
        row("can address number", "{'type':'CanConfigCard','id':'c','properties':{'canLocalAddress':5}}", "widget.canAddress",
            "canLocalAddress", "本地节点地址必须是十六进制文本");
        row("label with sequence", "{'type':'Label','id':'l','properties':{'sendFrameSequence':[]}}", "widget.sendSequence",
            "sendFrameSequence", "多模板混发只能配置在按钮上");
        row("button sequence object", "{'type':'PushButton','id':'b','properties':{'sendFrameSequence':{}}}",
            "widget.sendSequence", "sendFrameSequence", "多模板混发只能配置在按钮上");
        // Template L exists, but its parser is 'line', and a mixed sequence accepts HEX templates
        // only.
        row("sequence names line template", "{'type':'PushButton','id':'b','properties':{'sendFrameSequence':[{'sendFrameTemplateId':'L'}]}}",
            "widget.template", "sendFrameSequence[0].sendFrameTemplateId", "b 的混发序列引用了无效的 HEX 模板");
        row("sequence fields object", "{'type':'PushButton','id':'b','properties':{'sendFrameSequence':[{'sendFrameTemplateId':'H','sendFrameFieldBindings':{}}]}}",
            "widget.frameFields", "sendFrameSequence[0].sendFrameFieldBindings", "混发模板的字段配置必须是数组");
        row("hex send expression", "{'type':'PushButton','id':'b','properties':{'commandMode':'HEX','sendValueExpression':'value +'}}",
            "widget.sendExpression", "sendValueExpression", "数值换算表达式无效");
        // Field paths count from 0, so the second input is commandInputs[1]. The expression fails
        // because it reads a data point, while a send expression may refer to nothing but value.
        row("hex input expression point", "{'type':'PushButton','id':'b','properties':{'commandMode':'HEX','commandInputs':[{},{'valueExpression':'T[\\'p\\'] * 2'}]}}",
            "widget.sendExpression", "commandInputs[1].valueExpression", "数值换算表达式只支持用 value 引用当前输入值");
        row("hex sequence expression", "{'type':'PushButton','id':'b','properties':{'commandMode':'HEX','sendFrameSequence':[{'sendFrameTemplateId':'H','sendFrameFieldBindings':[{'valueExpression':5}]}]}}",
            "widget.sendExpression", "sendFrameSequence[0].sendFrameFieldBindings[0].valueExpression", "数值换算表达式必须是文本");
        row("card parser config text", "{'type':'SerialConfigCard','id':'c','properties':{'parserConfig':'x'}}", "widget.parser",
            "parserConfig", "卡片 c 的 parserConfig 必须是对象");
        // A single template and a group exclude each other. An empty group counts as not set,
        // which the row 'empty group is none' confirms.
        row("card single and group", "{'type':'TcpConfigCard','id':'c','properties':{'receiveFrameTemplateId':'H','receiveFrameTemplateIds':['H','H2']}}",
            "widget.parser", "receiveFrameTemplateIds", "卡片 c 同时设置了单个接收模板和接收模板组");
        row("label with group", "{'type':'Label','id':'l','properties':{'receiveFrameTemplateIds':['H','H2']}}", "widget.parser",
            "receiveFrameTemplateIds", "只有字节连接卡可以选择接收模板组");
        row("empty group is none", "{'type':'SerialConfigCard','id':'c','properties':{'receiveFrameTemplateIds':[]}}", "", "", QString());
        // The detail of this message is left open; settingIssues compares only its prefix with the
        // card's id.
        row("card own parser unusable", "{'type':'UdpConfigCard','id':'c','properties':{'defaultParser':'nope','parserConfig':{'a':1}}}",
            "widget.parser", "parserConfig", "");
        // Modbus problems are reported under the field 'properties', even when the faulty value
        // sits in the binding as it does here.
        row("modbus", "{'type':'NumericDisplay','id':'n','binding':{'parseMode':'Modbus','mbBit':20}}", "widget.modbus",
            "properties", "控件 n 的 mbBit 必须是 -1–15 的整数");
    }

    void settingIssues()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QString, code);
        QFETCH(QString, field);
        QFETCH(QString, message);
        Project project;
        // Gives the rows one line template, L, and one HEX template, H. The ids 'x' and 'H2' used
        // in some rows are not defined here.
        project.frameTemplates = obj("{'L':{'name':'L','parser':'line','parserConfig':{}},"
                                     "'H':{'name':'H','parser':'hex','parserConfig':{}}}");
        const ProjectIssues issues = checkWidgetProperties(widget, project);
        if (code.isEmpty()) {
            // value(0) yields a default issue when the list is empty, where first() would be
            // invalid. That matters because the text can be evaluated even if the check passes.
            QVERIFY2(issues.isEmpty(), qPrintable(issues.value(0).message));
            return;
        }
        // Must come before the first() calls below. Those look at the first issue alone, so
        // further issues in the list do not fail the row.
        QVERIFY(!issues.isEmpty());
        QCOMPARE(issues.first().code, code);
        QCOMPARE(issues.first().field, field);
        QCOMPARE(issues.first().subject, widget.value("id").toString());
        QCOMPARE(issues.first().subjectKind, int(ProjectIssue::Widget));
        if (!message.isEmpty())
            QCOMPARE(issues.first().message, message);
        else
            QVERIFY(issues.first().message.startsWith("卡片 c: "));
    }

    // The calls share one context and one error string, so the order matters: fragment is switched
    // on after the missing point has been reported.
    void bindingSource()
    {
        QString error;
        BindingCheckContext context;
        context.pointNames = {"P1"};
        // The context keeps a pointer to the local string, and each failing call overwrites the
        // text left by the one before.
        context.error = &error;
        const QJsonObject binding = obj("{'parseMode':'工程数据点','key':'P9'}");
        QVERIFY(!checkBindingSource(binding, -1, "w", context));
        QCOMPARE(error, QStringLiteral("w 绑定的数据点不存在：P9"));
        // The second argument is the curve index from 0, shown to the user from 1: index 2 reads
        // as curve 3. With -1, as above, no curve is mentioned.
        QVERIFY(!checkBindingSource(binding, 2, "w", context));
        QCOMPARE(error, QStringLiteral("w 的曲线 3 绑定的数据点不存在：P9"));
        // A widget label holding placeholders stays as written.
        QVERIFY(!checkBindingSource(binding, 2, "w%1", context));
        QCOMPARE(error, QStringLiteral("w%1 的曲线 3 绑定的数据点不存在：P9"));
        // Filling a message with chained arg() calls would put later values into a %1 or %2 inside
        // the label, so the label must come out unchanged.
        QVERIFY(!checkBindingSource(binding, 0, "%2 %%", context));
        QCOMPARE(error, QStringLiteral("%2 %% 的曲线 1 绑定的数据点不存在：P9"));
        // A fragment may refer to points that it does not contain, so the binding refused above is
        // now accepted.
        context.fragment = true;
        QVERIFY(checkBindingSource(binding, -1, "w", context));
        QVERIFY(!checkCanPrefix(&error, obj("{'parseMode':'CAN信号','canPrefix':'ZZ'}"), "w"));
        QCOMPARE(error, QStringLiteral("w · 报文前缀须为有效的 HEX 字节（最多 16 字节），如 62 F1 90"));
        // The same bad prefix passes here because it is checked only in CAN signal mode.
        QVERIFY(checkCanPrefix(&error, obj("{'parseMode':'Modbus','canPrefix':'ZZ'}"), "w"));
    }

    // Rows for the review rules. Each lists the complete set of codes in the order they must
    // appear, and an empty list means that nothing is reported.
    void reviewRules_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QStringList>("codes");
        const auto row = [](const char *name, const char *widget, const QStringList &codes) {
            QTest::newRow(name) << obj(widget) << codes;
        };
        row("nothing to review", "{'type':'Label','id':'a'}", {});
        row("tcp targets then enum", "{'type':'TcpConfigCard','id':'t','properties':{'tcpTargets':5,'enumTable':'Nope'}}",
            {"widget.tcpTargets", "widget.enumTable"});
        row("enum table empty", "{'type':'Label','id':'a','properties':{'enumTable':''}}", {});
        row("enum table known", "{'type':'Label','id':'a','properties':{'enumTable':'Modes'}}", {});
        row("enum table number", "{'type':'Label','id':'a','properties':{'enumTable':5}}", {"widget.enumTable"});
        // In the two-state mode the text list is not used, so its wrong type is not reported.
        row("led two-state", "{'type':'LEDIndicator','id':'l','properties':{'stateMode':'开关量','textList':5}}", {});
        row("led bad mode", "{'type':'LEDIndicator','id':'l','properties':{'stateMode':'other'}}", {"widget.stateMode"});
        row("enum format array", "{'type':'NumericDisplay','id':'n','properties':{'displayFormat':'枚举','textList':[]}}",
            {"widget.enumMapping"});
        // A known enum table takes the place of the text list. The unusable text 'x' is therefore
        // ignored, and only the LED effects are reported.
        row("multi-state led table wins", "{'type':'LEDIndicator','id':'l','properties':{'stateMode':'多状态','enumTable':'Modes','textList':'x','ledEffects':5}}",
            {"widget.ledEffects"});
        row("charge reversed", "{'type':'Label','id':'a','properties':{'chargeColors':true,'chargeLow':30,'chargeWarning':20}}",
            {"widget.chargeThreshold"});
        // Without explicit thresholds the defaults apply, and they have to satisfy 0 ≤ low ≤
        // warning ≤ 100 themselves.
        row("charge defaults", "{'type':'Label','id':'a','properties':{'chargeColors':true}}", {});
        row("charge 101", "{'type':'Label','id':'a','properties':{'chargeColors':true,'chargeWarning':101}}",
            {"widget.chargeThreshold"});
        row("colour ranges", "{'type':'GaugeMeter','id':'g','properties':{'colorRanges':5}}", {"widget.colorRanges"});
        row("line input", "{'type':'LineEdit','id':'e','properties':{'inputType':'bogus'}}", {"widget.lineInput"});
        row("can reply rule", "{'type':'PushButton','id':'b','properties':{'commandMode':'CAN','waitForReply':true,'replySuccess':'ZZ'}}",
            {"widget.reply"});
    }

    void reviewRules()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QStringList, codes);
        const ProjectIssues issues = reviewWidget(widget, obj("{'Modes':'1=A'}"));
        QStringList found;
        for (const ProjectIssue &issue : issues)
            found << issue.code;
        // Compares the whole list, so an extra, missing or reordered code fails the row.
        QCOMPARE(found, codes);
    }

    void reviewMessages_data()
    {
        // The plain string literals in the rows below are stored as QString by Qt Test's own
        // overload for const char *, so they match this column's type.
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QString>("message");
        QTest::newRow("led mode") << obj("{'type':'LEDIndicator','id':'l','properties':{'stateMode':'other'}}")
                                  << "小灯状态模式无效";
        QTest::newRow("enum mapping array")
            << obj("{'type':'NumericDisplay','id':'n','properties':{'displayFormat':'枚举','textList':[]}}")
            << "枚举映射必须是文本";
        QTest::newRow("enum mapping row")
            << obj("{'type':'NumericDisplay','id':'n','properties':{'displayFormat':'枚举','textList':'1=A\\n1=B'}}")
            << "枚举映射第 2 行无效：使用 数值=文字|#RRGGBB，数值不能重复";
        QTest::newRow("charge order")
            << obj("{'type':'Label','id':'a','properties':{'chargeColors':true,'chargeLow':30,'chargeWarning':20}}")
            << "电量阈值必须满足 0 ≤ 低电量 ≤ 预警 ≤ 100";
        QTest::newRow("enum table") << obj("{'type':'Label','id':'a','properties':{'enumTable':5}}") << "枚举表引用无效：";
    }

    void reviewMessages()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QString, message);
        const ProjectIssues found = reviewWidget(widget, {});
        QVERIFY(!found.isEmpty());
        QCOMPARE(found.first().message, message);
    }

    void reviewIssueFields()
    {
        const ProjectIssues issues = reviewWidget(obj("{'type':'Label','id':'a','properties':{'enumTable':5}}"), {});
        QCOMPARE(issues.first().message, QStringLiteral("枚举表引用无效："));
        // The enum table is the number 5 and has no text to show, so the value is empty and the
        // message ends after its colon.
        QCOMPARE(issues.first().value, QString());
        const ProjectIssues targets = reviewWidget(obj("{'type':'TcpConfigCard','id':'t','properties':{'tcpTargets':5}}"), {});
        QVERIFY(targets.first().message.startsWith("t · "));
    }

    // The search goes into nested groups, and it looks at line edits only: the id 'g' exists in
    // the tree but belongs to a group box, so it does not count.
    void lineEditIds()
    {
        const QJsonArray tree = json("[{'type':'GroupBox','id':'g','children':[{'type':'LineEdit','id':'@data:x'}]}]").toArray();
        QVERIFY(!noLineEditWithId(tree, "@data:x"));
        QVERIFY(noLineEditWithId(tree, "g"));
    }

    // Walks through the order of precedence for receive settings: template, own settings of the
    // card, then the project's serial settings.
    void receiveFormats()
    {
        Project project;
        // With no serial settings at all, the parser falls back to 'line' with an empty
        // configuration.
        project.serial = QJsonObject();
        QCOMPARE(project.serialParseMode(), QStringLiteral("line"));
        QVERIFY(project.serialParserConfig().isEmpty());

        project.frameTemplates = obj("{'T':{'name':'T','parser':'','parserConfig':{'x':1}},"
                                     "'A':{'name':'A','parser':'hex','parserConfig':{'a':1}}}");
        // A chosen template replaces the serial parser and its configuration completely. Template
        // T has an empty parser, so the mode becomes empty and does not fall back to 'hex'.
        project.serial = obj("{'parser':'hex','parserConfig':{'p':1},'receiveFrameTemplateId':'T'}");
        QCOMPARE(project.serialParseMode(), QString());
        QCOMPARE(project.serialParserConfig(), obj("{'x':1}"));

        project.serial = obj("{'parser':'hex','parserConfig':{'p':1}}");
        // A card that names a parser but has no configuration takes over the project's {'p':1}.
        // Once it has its own, as in the next line, that one wins.
        QCOMPARE(project.cardParserFormat(obj("{'defaultParser':'hex'}")).parserConfig, obj("{'p':1}"));
        QCOMPARE(project.cardParserFormat(obj("{'defaultParser':'hex','parserConfig':{'q':2}}")).parserConfig, obj("{'q':2}"));
        // When the card is set to use the project settings, its own template id is ignored, so the
        // unknown 'Z' does no harm.
        QCOMPARE(project.cardParserFormat(obj("{'defaultParser':'项目设置','receiveFrameTemplateId':'Z'}")).parserConfig,
                 obj("{'p':1}"));
        // Two ids produce the group mode. B is not among the templates, yet it keeps its place in
        // the list as an entry with nothing but its id.
        const LinkParser::Format group = project.cardParserFormat(obj("{'receiveFrameTemplateIds':['A','B']}"));
        QCOMPARE(group.parseMode, QStringLiteral("hex_group"));
        QCOMPARE(group.parserConfig.value("templates").toArray().at(1).toObject(), obj("{'id':'B'}"));

        project.serial = obj("{'receiveFrameTemplateId':'A'}");
        QCOMPARE(project.cardReceiveTemplateIds({}), QStringList{"A"});
        QCOMPARE(project.cardReceiveTemplateId({}), QStringLiteral("A"));
        // A card with its own parser and configuration does not inherit the project's template,
        // unlike the empty card above.
        QVERIFY(project.cardReceiveTemplateIds(obj("{'defaultParser':'line','parserConfig':{'s':1}}")).isEmpty());
    }

    void modbusModeLabels_data()
    {
        QTest::addColumn<QJsonObject>("card");
        QTest::addColumn<QString>("label");
        QTest::newRow("tcp master") << obj("{'type':'TcpConfigCard','properties':{'defaultParser':'modbus','modbusRole':'主站'}}")
                                    << "Modbus RTU over TCP";
        QTest::newRow("tcp slave") << obj("{'type':'TcpConfigCard','properties':{'defaultParser':'modbus','modbusRole':'从站'}}")
                                   << "本机 Modbus 从站表";
        // The slave role changes the label for the TCP card but not for MQTT, which still shows
        // plain Modbus RTU.
        QTest::newRow("mqtt") << obj("{'type':'MqttConfigCard','properties':{'defaultParser':'modbus','modbusRole':'从站'}}")
                              << "Modbus RTU";
        QTest::newRow("ascii") << obj("{'type':'SerialConfigCard','properties':{'defaultParser':'modbus_ascii'}}")
                               << "Modbus ASCII";
        // The card has no parser of its own and the project uses 'line', so there is no Modbus
        // mode to name and the label asks for one to be chosen.
        QTest::newRow("line") << obj("{'type':'SerialConfigCard','properties':{}}") << "连接时选择 Modbus 解析";
    }

    void modbusModeLabels()
    {
        QFETCH(QJsonObject, card);
        QFETCH(QString, label);
        Project project;
        project.serial = obj("{'parser':'line'}");
        QCOMPARE(cardModbusModeLabel(card, project), label);
    }
};

// Starts the tests with a QCoreApplication, so they run without a display but cannot create real
// widgets. The moc file has to be included below because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestWidgetChecks)
#include "tst_widgetchecks.moc"
