/*
 * Checks the project review against small projects written as inline JSON. Each table row gives a
 * widget list, a list of data points, a mode flag and the expected lines, and one test function
 * builds the project and compares the result. With the flag true the expected lines are issues and
 * start with an issue code; with it false they are references to data points and have no code. A
 * second test reviews a larger project read from disk and compares it with a stored list of
 * issues.
 */
#include "reviewfixtures.h"

#include "studio/review/projectreview.h"
#include "common/testpaths.h"

#include <QFile>
#include <QTest>

using namespace vtl;
using namespace reviewtest;

namespace {

// One serial card so that automatic routes resolve; rows add their own widgets after it.
QByteArray withCard(const QByteArray &widgets)
{
    // The prefix ends in a comma, so the argument must hold at least one widget object and no
    // trailing comma, or the array is not valid JSON. Several objects can be passed if they are
    // already joined by commas.
    return R"([{"id": "S1", "type": "SerialConfigCard", "properties": {}}, )" + widgets + "]";
}

// Both arguments are pasted in unescaped, so properties must be a complete JSON object, braces
// included.
QByteArray button(const char *id, const QByteArray &properties)
{
    return QByteArray(R"({"id": ")") + id + R"(", "type": "PushButton", "properties": )" + properties + "}";
}

QByteArray readData(const char *name)
{
    QFile file(vtltest::sourcePath("tests/studio/review/data/") + QLatin1String(name));
    // Stopping the whole run here keeps a missing file from passing as empty data. The file is
    // opened without text translation, so the bytes come back exactly as stored.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", name);
    return file.readAll();
}

} // namespace

class TestCanvasWidgetReview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this slot with reviewsWidgets by its _data suffix: it runs first to fill the
    // table and is not counted as a test itself.
    void reviewsWidgets_data();
    void reviewsWidgets();
    void brokenProjectGivesItsKnownIssues();
};

void TestCanvasWidgetReview::reviewsWidgets_data()
{
    // The columns must exist before the first row, and every row must stream its four values in
    // this order and with these types.
    QTest::addColumn<QByteArray>("widgets");
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<bool>("issueMode");
    QTest::addColumn<QStringList>("expected");

    // Most rows share these two points, one boolean and one numeric; any other name counts as
    // missing.
    const QByteArray params = R"([{"name": "Flag", "initialValue": true}, {"name": "Period", "initialValue": 100}])";

    // A switch that edits a parameter is checked for that parameter alone, however broken the rest.
    const QByteArray brokenSwitch = R"({"id": "TS", "type": "ToggleSwitch",
        "binding": {"parseMode": "S7", "sourceCardId": "Gone"},
        "properties": {"parameterName": "%1", "commandTargetId": "Gone", "enumTable": "nope",
                       "mbWritePoint": "Lost", "commandMode": "S7"}})";
    // replace() changes the array in place, so each row fills in its own copy of the template.
    QTest::newRow("parameter switch") << withCard(QByteArray(brokenSwitch).replace("%1", "Flag")) << params << true
                                      << QStringList();
    // Period exists but starts at 100, which is not boolean, so the issue is about the kind of
    // parameter and not about a missing point.
    QTest::newRow("parameter switch, numeric")
        << withCard(QByteArray(brokenSwitch).replace("%1", "Period")) << params << true
        << QStringList{"point.controlParameter 3 TS parameterName Period | TS · 请选择布尔工程参数：Period"};
    QTest::newRow("parameter switch, missing")
        << withCard(QByteArray(brokenSwitch).replace("%1", "Nope")) << params << true
        << QStringList{"point.missing 3 TS parameterName Nope | TS 引用的数据点不存在：Nope"};

    // Curves beyond the chart's count are not reviewed; a count of 20 means 8.
    QByteArray curves;
    // Nine curves are one more than the limit of 8, so a limit that failed would show up as an
    // extra line for Miss8. Every %1 in the text is filled by the single arg(k).
    for (int k = 0; k < 9; ++k)
        curves += QStringLiteral(R"("_curve_%1_parseMode": "工程数据点", "_curve_%1_key": "Miss%1", )").arg(k).toUtf8();
    QStringList eight;
    // %1 is the zero-based index used in property names and %2 the number shown to the user: k = 0
    // gives _curve_0 and Miss0, but curve 1 in the message.
    for (int k = 0; k < 8; ++k)
        eight.append(QStringLiteral("point.missing 3 RC _curve_%1 Miss%1 | RC 的曲线 %2 绑定的数据点不存在：Miss%1")
                         .arg(k)
                         .arg(k + 1));
    QTest::newRow("curve count 20")
        << withCard(R"({"id": "RC", "type": "RealtimeChart", "properties": {)" + curves + R"("curveCount": 20}})")
        << params << true << eight;
    // A count of 0 is treated as 1, so only the first of the eight expected lines remains.
    QTest::newRow("curve count 0")
        << withCard(R"({"id": "RC", "type": "RealtimeChart", "properties": {)" + curves + R"("curveCount": 0}})")
        << params << true << eight.mid(0, 1);
    // Nothing follows the curves here, so the last comma and space are chopped off to keep the
    // JSON valid. A missing count also means one curve.
    QTest::newRow("curve count missing")
        << withCard(R"({"id": "RC", "type": "RealtimeChart", "properties": {)" + curves.chopped(2) + "}}") << params
        << true << eight.mid(0, 1);
    // References are listed whether or not the point exists: X is not among the points and still
    // appears.
    QTest::newRow("third curve names a missing point, references")
        << withCard(R"({"id": "RC", "type": "RealtimeChart", "properties": {"curveCount": 3,
                      "_curve_2_parseMode": "工程数据点", "_curve_2_key": "X"}})")
        << params << false << QStringList{"3 RC _curve_2 X | RC · 曲线 3"};

    // Timing charts: channels are "通道"; in references mode the own binding counts as well.
    const QByteArray timing = R"({"id": "DT", "type": "DigitalTimingChart",
        "binding": {"parseMode": "工程数据点", "key": "Own"},
        "properties": {"timingSource": "逐路绑定", "curveCount": 2,
                       "_curve_1_parseMode": "工程数据点", "_curve_1_key": "Ch"}})";
    // The missing point Own gives no issue while the chart takes its channels one by one; only the
    // channel in use is reported.
    QTest::newRow("timing chart, issues")
        << withCard(timing) << params << true
        << QStringList{"point.missing 3 DT _curve_1 Ch | DT 的曲线 2 绑定的数据点不存在：Ch"};
    QTest::newRow("timing chart, references")
        << withCard(timing) << params << false
        << QStringList{"3 DT binding Own | DT · 控件绑定", "3 DT _curve_1 Ch | DT · 通道 2"};

    // Command inputs: each row is its own place, numbered by position; template fields and
    // frame sequences number by distinct source.
    const QByteArray twoRows = R"({"commandMode": "文本", "command": "x={v}",
        "commandInputs": [{"inputId": "@point:Lost"}, {"inputId": "@point:Lost"}]})";
    QTest::newRow("two rows naming one missing point")
        << withCard(button("B", twoRows)) << params << true
        << QStringList{"point.missing 3 B commandInputs[0].inputId Lost | B · 发送输入第 1 行 引用的数据点不存在：Lost",
                       "point.missing 3 B commandInputs[1].inputId Lost | B · 发送输入第 2 行 引用的数据点不存在：Lost"};
    const QByteArray fields = R"({"commandMode": "HEX", "sendUseTemplateFields": true,
        "sendFrameFieldBindings": [{"inputId": "@point:Lost"}, {"inputId": "@point:Other"}, {"inputId": "@point:Lost"}]})";
    // Lost is numbered 1 and Other 2; the third entry names Lost again and so gets 1, though its
    // place keeps index 2.
    QTest::newRow("template fields share numbers, references")
        << withCard(button("B", fields)) << params << false
        << QStringList{"3 B sendFrameFieldBindings[0].inputId Lost | B · 发送输入第 1 行",
                       "3 B sendFrameFieldBindings[1].inputId Other | B · 发送输入第 2 行",
                       "3 B sendFrameFieldBindings[2].inputId Lost | B · 发送输入第 1 行"};

    // Rows 0, 1, 4 and 6 resolve: a line edit, a combo box by bare id, a line edit through @data:,
    // and a point. Row 2 names a label, which is no input source, row 3 names nothing, and row 5
    // fits both a widget and a point.
    const QByteArray inputs = R"({"commandMode": "文本", "command": "{a}{b}{c}{d}{e}{f}{g}",
        "commandInputs": [{"inputId": "@widget:Edit"}, {"inputId": "Pick"}, {"inputId": "@widget:Caption"},
                          {"inputId": "Nowhere"}, {"inputId": "@data:Edit"}, {"inputId": "@data:Both"},
                          {"inputId": "@data:Flag"}]})";
    const QByteArray inputWidgets = R"({"id": "Edit", "type": "LineEdit", "properties": {"inputOnly": true}},
        {"id": "Both", "type": "LineEdit", "properties": {"inputOnly": true}},
        {"id": "Pick", "type": "ComboBox", "properties": {}},
        {"id": "Caption", "type": "Label", "properties": {}}, )";
    // Both is also the id of a line edit, which is what makes @data:Both ambiguous.
    const QByteArray bothPoint = R"([{"name": "Flag", "initialValue": true}, {"name": "Both", "initialValue": 1}])";
    QTest::newRow("input sources")
        << withCard(inputWidgets + button("B", inputs)) << bothPoint << true
        << QStringList{"widget.inputMissing 3 B commandInputs[2].inputId @widget:Caption | B 的发送配置第 3 行来源不存在：@widget:Caption",
                       "widget.inputMissing 3 B commandInputs[3].inputId Nowhere | B 的发送配置第 4 行来源不存在：Nowhere",
                       "widget.inputAmbiguous 3 B commandInputs[5].inputId @data:Both | B 的发送来源 @data:Both 有歧义，请重新选择"};
    // Only sources that name a data point are references, so the widget rows drop out. The
    // ambiguous Both is still listed.
    QTest::newRow("input sources, references")
        << withCard(inputWidgets + button("B", inputs)) << bothPoint << false
        << QStringList{"3 B commandInputs[5].inputId Both | B · 发送输入第 6 行",
                       "3 B commandInputs[6].inputId Flag | B · 发送输入第 7 行"};
    // Only a line edit makes "@data:" name a widget, wherever it sits and whatever shares its id.
    QTest::newRow("data reference to a nested line edit")
        << withCard(R"({"id": "Box", "type": "GroupBox", "properties": {}, "children": [
                       {"id": "Both", "type": "LineEdit", "properties": {"inputOnly": true}}]},
                       {"id": "Both", "type": "Label", "properties": {}}, )"
                    + button("B", R"({"commandMode": "文本", "command": "{a}", "commandInputs": [{"inputId": "@data:Both"}]})"))
        << params << true << QStringList();

    QTest::newRow("broadcast binding source")
        << withCard(R"({"id": "N", "type": "NumericDisplay", "properties": {},
                      "binding": {"parseMode": "键值匹配", "key": "k", "sourceCardId": "@all"}})")
        << params << true << QStringList();
    // One binding can raise several issues. The second has no target, which leaves two spaces
    // before the bar; they are part of the expected text.
    QTest::newRow("binding to a missing card")
        << withCard(R"({"id": "N", "type": "NumericDisplay", "properties": {},
                      "binding": {"parseMode": "键值匹配", "key": "k", "sourceCardId": "Gone", "expression": "T[\"Flag\"]"}})")
        << params << true
        << QStringList{"widget.bindingRoute 3 N binding Gone | N · 连接引用不存在：Gone",
                       "binding.conversion 3 N binding.expression  | N · 换算表达式无效"};

    const QByteArray plc = R"({"id": "PLC", "type": "S7ConfigCard", "properties": {}}, )";
    // The command's target card exists, so the address is the only thing left to report.
    QTest::newRow("S7 command into the input area")
        << withCard(plc + button("B", R"({"commandMode": "S7", "commandTargetId": "PLC",
                                          "s7Command": {"address": "I0.0", "dataType": "BOOL"}})"))
        << params << true << QStringList{"widget.s7Command 3 B s7Command  | B · S7 输入区 I 只读，请选择 DB、M 或 Q 写入"};
    // DBX0.0 addresses a single bit, while REAL takes 32.
    QTest::newRow("S7 binding that cannot be read")
        << withCard(plc + R"({"id": "N", "type": "NumericDisplay", "properties": {},
                             "binding": {"parseMode": "S7", "sourceCardId": "PLC", "s7": {"address": "DB1.DBX0.0", "dataType": "REAL"}}})")
        << params << true << QStringList{"binding.invalid 3 N binding  | N · S7 地址宽度与数据类型不匹配"};
    // The rack value triggers this issue: the rows above use the same card with empty properties
    // and get none. The place is the whole properties object, not the rack alone.
    QTest::newRow("S7 card settings")
        << withCard(R"({"id": "PLC", "type": "S7ConfigCard", "properties": {"rack": 99}})") << params << true
        << QStringList{"widget.s7Config 3 PLC properties  | PLC · S7 连接参数无效，请检查 IPv4 地址、机架、插槽、端口与周期"};

    // Write points: a missing point is only missing; a command writing a point has no target check.
    QTest::newRow("write point missing")
        << withCard(button("B", R"({"commandMode": "S7", "s7WritePoint": "Lost"})")) << params << true
        << QStringList{"point.missing 3 B s7WritePoint Lost | B · 写入地址 引用的数据点不存在：Lost"};
    // Flag exists but is a plain parameter with an initial value, not a device point, so it is
    // refused instead of reported missing.
    QTest::newRow("write point that cannot be written")
        << withCard(button("B", R"({"commandMode": "Modbus", "mbWritePoint": "Flag"})")) << params << true
        << QStringList{"widget.writePoint 3 B mbWritePoint Flag | B · 数据点 Flag · 请选择同一协议的可写设备数据点"};

    // Calc exists but is computed from an expression, so it cannot take input; Gone does not
    // exist. The two cases carry different codes.
    QTest::newRow("line edit parameter")
        << withCard(R"({"id": "E1", "type": "LineEdit", "properties": {"parameterName": "Calc"}},
                       {"id": "E2", "type": "LineEdit", "properties": {"parameterName": "Gone"}})")
        << QByteArray(R"([{"name": "Calc", "expression": "1"}])") << true
        << QStringList{"widget.parameter 3 E1 parameterName Calc | E1 · 请选择已有的工程参数",
                       "point.missing 3 E2 parameterName Gone | E2 · 参数输入 引用的数据点不存在：Gone"};
    // The @time column and the non-string entry name no point and are skipped, yet Period keeps
    // its array index 1. Table U has a trigger but no recordSource of points, so its trigger does
    // not count.
    QTest::newRow("record columns")
        << withCard(R"({"id": "T", "type": "DataTable", "properties": {"recordSource": "points",
                       "recordTriggerPoint": "Flag", "recordColumns": [{"field": "@time"}, {"field": "Period"}, {"field": 3}]}},
                      {"id": "U", "type": "DataTable", "properties": {"recordTriggerPoint": "Flag"}})")
        << params << false
        << QStringList{"3 T recordTriggerPoint Flag | T · 记录触发点", "3 T recordColumns[1].field Period | T · 记录列"};
    QTest::newRow("listener on a missing card")
        << withCard(R"({"id": "Mon", "type": "CanMonitor", "properties": {"sourceCardId": "Gone"}},
                       {"id": "Log", "type": "LogBox", "properties": {"sourceCardId": "@all"}})")
        << params << true << QStringList{"widget.sourceRoute 3 Mon sourceCardId Gone | Mon · 连接引用不存在：Gone"};
    // Unlike the other messages, this one does not begin with the widget id; the id appears only
    // before the bar.
    QTest::newRow("property rules are listed as they come")
        << withCard(R"({"id": "N", "type": "NumericDisplay", "properties": {"enumTable": "nope"}})") << params << true
        << QStringList{"widget.enumTable 3 N enumTable nope | 枚举表引用无效：nope"};
}

void TestCanvasWidgetReview::reviewsWidgets()
{
    // QFETCH finds a column by the variable's name, so names and types here must match those
    // declared in the data function.
    QFETCH(QByteArray, widgets);
    QFETCH(QByteArray, points);
    QFETCH(bool, issueMode);
    QFETCH(QStringList, expected);
    REVIEW_COMPARE(reviewLines(project(points, QByteArray(), widgets), issueMode), expected);
}

void TestCanvasWidgetReview::brokenProjectGivesItsKnownIssues()
{
    const QJsonObject root = json(readData("broken_project.json")).toObject();
    // Only these three sections reach the review; other top-level keys in the file have no effect,
    // and an absent section becomes an empty one.
    Project p;
    p.logic = root.value("logic").toObject();
    p.widgets = root.value("widgets").toArray();
    p.enumTables = root.value("enumTables").toObject();
    // One issue per line. Skipping empty parts keeps the final newline from adding an empty
    // expected issue.
    const QStringList expected =
        QString::fromUtf8(readData("broken_project.issues")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    REVIEW_COMPARE(describe(reviewProjectForSave(p)), expected);
}

// Runs with a core application only, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCanvasWidgetReview)
#include "tst_canvaswidgetreview.moc"
