/*
 * Feeds small widget layouts to checkWidgetReferences and compares both the verdict and the exact
 * error text for references to cards, sub-channels, data points, parameters and input widgets.
 * Each table row is appended to a shared set of cards and checked against a shared set of points,
 * so its result depends on those two fixtures as well as on its own widgets. The strict flag adds
 * checks that loading leaves out, and the fragment flag lets a reference point outside the given
 * widgets. Separate tests send a missing card through Project::validateJson and put 20000 bound
 * widgets through the checker.
 */
#include "core/project/project.h"
#include "core/project/widgetreferences.h"
#include "projecttesthelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using vtl::testing::json;

namespace {

// Cards of every kind, input widgets and a line edit whose id looks like a data reference.
QJsonArray baseWidgets()
{
    // The mix of cards decides which rows are ambiguous: 'can' and 'can1' give a CAN command
    // without a target two candidates, and 'mb' and 'mb2' do the same for a Modbus binding. Only
    // 'can' lists channels, and only 'slave' has the slave role, at address 3. Adding or removing
    // a card here can change the outcome of rows that name no card.
    return json("[{'id':'ser','type':'SerialConfigCard','properties':{'defaultParser':'line'}},"
                "{'id':'mq','type':'MqttConfigCard'},"
                "{'id':'can','type':'CanConfigCard','properties':{'canChannels':[{'id':'CAN0'},{'id':'CAN1'}]}},"
                "{'id':'can1','type':'CanConfigCard'},"
                "{'id':'plc','type':'S7ConfigCard','properties':{'s7Ip':'192.168.0.10'}},"
                "{'id':'mb','type':'SerialConfigCard','properties':{'defaultParser':'modbus'}},"
                "{'id':'mb2','type':'TcpConfigCard','properties':{'defaultParser':'modbus_tcp'}},"
                "{'id':'slave','type':'TcpConfigCard','properties':{'defaultParser':'modbus_tcp','modbusRole':'从站',"
                "'modbusSlave':3}},"
                "{'id':'edit','type':'LineEdit'},{'id':'combo','type':'ComboBox'},{'id':'@data:X','type':'LineEdit'}]")
        .toArray();
}

QJsonObject baseLogic()
{
    // P, N and X have an initial value and no binding, which is what makes them usable as
    // parameters: P is boolean, N is a number. X also shares its name with the line edit
    // '@data:X'. D, RO and S are bound to cards, so they are device points; RO is read-only and S
    // takes REAL values.
    return json("{'points':[{'name':'P','initialValue':true},{'name':'N','initialValue':100},{'name':'X','initialValue':1},"
                "{'name':'D','binding':{'parseMode':'键值匹配','key':'d','sourceCardId':'ser'}},"
                "{'name':'RO','binding':{'parseMode':'Modbus','mbArea':'保持寄存器','sourceCardId':'mb','mbAccess':'R'}},"
                "{'name':'S','binding':{'parseMode':'S7','sourceCardId':'plc','s7':{'address':'DB1.DBD4','dataType':'REAL'}}}]}")
        .toObject();
}

// Load is the absence of the strict bit, so it cannot be tested with &. The other two are
// independent bits: Fragment | Strict is 3 and turns both on, while Fragment alone checks a
// fragment at load level.
enum Flags { Load = 0, Strict = 1, Fragment = 2 };

} // namespace

// Qt Test runs the private slots as test functions; check_data builds the table first, then check
// runs once per row.
class TestWidgetReferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void check_data()
    {
        // The column order must match the order of the << operators in the row helper, and names
        // and types must match the QFETCH lines in check(). A mismatch shows up at run time, not
        // when compiling.
        QTest::addColumn<QJsonArray>("extra");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("message");
        // An empty message means the row must pass, because check() derives the expected verdict
        // from it.
        const auto row = [](const char *name, const char *widgets, int flags, const QString &message) {
            QTest::newRow(name) << json(widgets).toArray() << flags << message;
        };
        // No widget has the id 'ghost', so the same layout is refused as a project and accepted as
        // a fragment.
        const char *ghostBinding = "[{'id':'n','type':'NumericDisplay','binding':{'parseMode':'键值匹配','key':'k','sourceCardId':'ghost'}}]";
        row("base project", "[]", Strict, QString());
        row("binding names a missing card", ghostBinding, Load, "连接引用不存在：ghost");
        row("fragment: card outside passes", ghostBinding, Fragment, QString());
        // A value of the wrong JSON type, here the number 5 and below an array, is refused at load
        // level already, with one message shared by both keys.
        row("card key not text", "[{'id':'l','type':'Label','properties':{'sourceCardId':5}}]", Load, "连接和子通道必须是文本");
        row("sub-channel key not text", "[{'id':'l','type':'Label','properties':{'sourceEndpoint':[]}}]", Load,
            "连接和子通道必须是文本");
        // The card exists and has the slave role, so the sub-channel is the one thing left to
        // refuse.
        row("sub-channel on a slave table", "[{'id':'t','type':'ModbusSlaveTable','properties':{'sourceCardId':'slave','sourceEndpoint':'x'}}]",
            Load, "当前模式不支持子通道");
        // '@all' is accepted as the source of a text binding further down, but a slave table
        // treats it like the id of a missing card.
        row("broadcast on a slave table", "[{'id':'t','type':'ModbusSlaveTable','properties':{'sourceCardId':'@all'}}]", Load,
            "连接引用不存在：@all");
        row("slave table on its card", "[{'id':'t','type':'ModbusSlaveTable','properties':{'sourceCardId':'slave'}}]", Strict,
            QString());
        row("slave table on a master card", "[{'id':'t','type':'ModbusSlaveTable','properties':{'sourceCardId':'mb'}}]", Load,
            "连接 mb 与收发模式不匹配");
        row("broadcast binding", "[{'id':'n','type':'NumericDisplay','binding':{'parseMode':'键值匹配','key':'k','sourceCardId':'@all'}}]",
            Strict, QString());
        row("text binding on an S7 card", "[{'id':'n','type':'NumericDisplay','binding':{'parseMode':'键值匹配','key':'k','sourceCardId':'plc'}}]",
            Load, "连接 plc 与收发模式不匹配");
        row("text binding with a sub-channel on a serial card",
            "[{'id':'n','type':'NumericDisplay','binding':{'parseMode':'键值匹配','key':'k','sourceCardId':'ser','sourceEndpoint':'x'}}]",
            Load, "连接 ser 与收发模式不匹配");
        row("Modbus binding on a CAN card", "[{'id':'n','type':'NumericDisplay','binding':{'parseMode':'Modbus','sourceCardId':'can1'}}]",
            Load, "连接 can1 未启用 Modbus 解析");
        // The parser of 'ser' is 'line', yet the binding passes even in strict mode, whereas
        // 'can1' above is refused at load level. A Modbus binding therefore does not depend on the
        // card's default parser being Modbus.
        row("Modbus binding on a plain link", "[{'id':'n','type':'NumericDisplay','binding':{'parseMode':'Modbus','sourceCardId':'ser'}}]",
            Strict, QString());
        row("Modbus binding without card, two serve it: load", "[{'id':'n','type':'NumericDisplay','binding':{'parseMode':'Modbus'}}]",
            Load, QString());
        // The same layout as the row above: leaving the choice open is tolerated when loading and
        // refused in strict mode.
        row("Modbus binding without card, two serve it: strict", "[{'id':'n','type':'NumericDisplay','binding':{'parseMode':'Modbus'}}]",
            Strict, "有多个匹配的来源连接，请明确选择");
        row("CAN binding on an unknown channel",
            "[{'id':'n','type':'NumericDisplay','binding':{'parseMode':'CAN信号','canId':'0x123','canStartBit':0,'canBitLength':8,"
            "'sourceCardId':'can','sourceEndpoint':'zz'}}]",
            Load, "CAN 连接 can 中没有子通道 zz");
        // With both CAN0 and CAN1 on the card, a missing channel is ambiguous, and this is refused
        // at load level.
        row("CAN binding on a multi-channel card without channel",
            "[{'id':'n','type':'NumericDisplay','binding':{'parseMode':'CAN信号','canId':'0x123','canStartBit':0,'canBitLength':8,"
            "'sourceCardId':'can'}}]",
            Load, "CAN 连接 can 配置了多个通道，请选择子通道");
        // A monitor may leave its card open even in strict mode, although there are two CAN cards.
        // The CAN command in the next row is refused for the same gap at load level.
        row("CAN monitor without card is not resolved", "[{'id':'m','type':'CanMonitor'}]", Strict, QString());
        row("CAN command without target, several CAN cards",
            "[{'id':'b','type':'PushButton','properties':{'commandMode':'CAN','canId':'0x10','command':'01'}}]", Load,
            "有多个匹配的发送连接，请选择目标连接或明确启用广播");
        row("command names a missing card", "[{'id':'b','type':'PushButton','properties':{'commandMode':'文本','commandTargetId':'ghost'}}]",
            Load, "连接引用不存在：ghost");
        row("fragment: command card outside passes",
            "[{'id':'b','type':'PushButton','properties':{'commandMode':'文本','commandTargetId':'ghost'}}]", Fragment | Strict, QString());
        row("text command without target: load", "[{'id':'b','type':'PushButton','properties':{'commandMode':'文本','command':'go'}}]",
            Load, QString());
        row("text command without target: strict", "[{'id':'b','type':'PushButton','properties':{'commandMode':'文本','command':'go'}}]",
            Strict, "b · 有多个匹配的发送连接，请选择目标连接或明确启用广播");
        // Two blanks count as an empty command, so no target is demanded, unlike 'go' in the row
        // above.
        row("empty command without target: strict", "[{'id':'b','type':'PushButton','properties':{'commandMode':'文本','command':'  '}}]",
            Strict, QString());
        row("Modbus command matches the local slave",
            "[{'id':'b','type':'PushButton','properties':{'commandMode':'Modbus','mbSlave':3,'mbFunc':'06 写单寄存器','commandTargetId':'slave'}}]",
            Strict, QString());
        // The card 'slave' answers as address 3, so a command for address 4 does not fit it. The
        // row before uses 3 and passes; the row after shows that loading lets the mismatch
        // through.
        row("Modbus command of another slave",
            "[{'id':'b','type':'PushButton','properties':{'commandMode':'Modbus','mbSlave':4,'mbFunc':'06 写单寄存器','commandTargetId':'slave'}}]",
            Strict, "b · 本机 Modbus 从站 slave 不匹配此功能码、从站地址或子通道");
        row("Modbus command of another slave: load",
            "[{'id':'b','type':'PushButton','properties':{'commandMode':'Modbus','mbSlave':4,'mbFunc':'06 写单寄存器','commandTargetId':'slave'}}]",
            Load, QString());
        row("read-only write point: strict", "[{'id':'b','type':'PushButton','properties':{'commandMode':'Modbus','mbWritePoint':'RO'}}]",
            Strict, "b · 数据点 RO · 该数据点为只读");
        row("read-only write point: load", "[{'id':'b','type':'PushButton','properties':{'commandMode':'Modbus','mbWritePoint':'RO'}}]",
            Load, QString());
        // Without a write point, the target 'ghost' is refused at load level, as the text command
        // above shows. With one set, the old target does not stop loading.
        row("write point with a stale target: load",
            "[{'id':'b','type':'PushButton','properties':{'commandMode':'Modbus','mbWritePoint':'RO','commandTargetId':'ghost'}}]", Load,
            QString());
        // S is a REAL point, so 'abc' cannot be converted, while '1.5' in the next row can.
        row("S7 write point value refused",
            "[{'id':'b','type':'PushButton','properties':{'commandMode':'S7','s7WritePoint':'S','s7Command':{'value':'abc'}}}]", Strict,
            "b · 值“abc”无效或超出 REAL 范围");
        row("S7 write point resolves",
            "[{'id':'b','type':'PushButton','properties':{'commandMode':'S7','s7WritePoint':'S','s7Command':{'value':'1.5'}}}]", Strict,
            QString());
        // '@data:X' fits both the line edit with exactly that id and the point X. Strict mode asks
        // for a clear choice; loading accepts it.
        row("ambiguous data input: strict",
            "[{'id':'b','type':'PushButton','properties':{'commandTargetId':'ser','commandInputs':[{'inputId':'@data:X'}]}}]",
            Strict, "b 的发送来源 @data:X 有歧义，请重新选择");
        row("data input taken as the point: load",
            "[{'id':'b','type':'PushButton','properties':{'commandInputs':[{'inputId':'@data:X'}]}}]", Load, QString());
        row("inputs naming widgets and points",
            "[{'id':'b','type':'PushButton','properties':{'commandInputs':[{'inputId':'edit'},{'inputId':'@widget:combo'},"
            "{'inputId':'@point:D'}]}}]",
            Load, QString());
        // The message counts input rows from 1, so the bad entry at index 1 is reported as row 2.
        row("input names an unknown widget",
            "[{'id':'b','type':'PushButton','properties':{'commandInputs':[{'inputId':'edit'},{'inputId':'nope'}]}}]", Load,
            "b 的发送配置第 2 行来源不存在：nope");
        // The label exists but cannot supply input, and it gets the same message as an unknown id.
        row("input names a label", "[{'id':'lab','type':'Label'},{'id':'b','type':'PushButton','properties':{'commandInputs':[{'inputId':'lab'}]}}]",
            Load, "b 的发送配置第 1 行来源不存在：lab");
        row("input names an unknown point", "[{'id':'b','type':'PushButton','properties':{'commandInputs':[{'inputId':'@point:Q'}]}}]",
            Load, "b 的发送配置第 1 行来源不存在：Q");
        row("fragment: unknown input passes", "[{'id':'b','type':'PushButton','properties':{'commandInputs':[{'inputId':'nope'}]}}]",
            Fragment, QString());
        row("line edit parameter missing", "[{'id':'e','type':'LineEdit','properties':{'parameterName':'Q'}}]", Load,
            "工程参数不存在：Q");
        // D exists as a point, but its binding rules it out as a parameter, so it is reported as
        // missing.
        row("line edit parameter is a device point", "[{'id':'e','type':'LineEdit','properties':{'parameterName':'D'}}]", Load,
            "工程参数不存在：D");
        row("line edit parameter", "[{'id':'e','type':'LineEdit','properties':{'parameterName':'N'}}]", Load, QString());
        row("record trigger missing", "[{'id':'t','type':'DataTable','properties':{'recordSource':'points','recordTriggerPoint':'Q'}}]",
            Load, "记录触发点不存在：Q");
        // '@time' and the empty field name no point and are passed over, and D is found, so the
        // error is about Q.
        row("record column missing",
            "[{'id':'t','type':'DataTable','properties':{'recordSource':'points','recordColumns':[{'field':'@time'},{'field':''},"
            "{'field':'D'},{'field':'Q'}]}}]",
            Load, "记录数据点不存在：Q");
        row("record columns of another source",
            "[{'id':'t','type':'DataTable','properties':{'recordSource':'manual','recordTriggerPoint':'Q','recordColumns':[{'field':'Q'}]}}]",
            Load, QString());
        // Curve keys count from 0 and the message counts from 1: '_curve_2_' is reported as curve
        // 3. N holds the number 100 where a boolean parameter is needed.
        row("third curve parameter, strict",
            "[{'id':'c','type':'RealtimeChart','properties':{'curveCount':3,'_curve_2_parseMode':'Modbus',"
            "'_curve_2_mbPollEnableParameter':'N'}}]",
            Strict, "c 的曲线 3 · 请选择布尔工程参数：N");
        row("third curve parameter, load",
            "[{'id':'c','type':'RealtimeChart','properties':{'curveCount':3,'_curve_2_parseMode':'Modbus',"
            "'_curve_2_mbPollEnableParameter':'N'}}]",
            Load, QString());
        // A count of 2 covers the indexes 0 and 1, so the keys of index 2 are ignored. The next
        // row raises the count to 3 and the same keys are refused.
        row("curve beyond the count is not checked",
            "[{'id':'c','type':'RealtimeChart','properties':{'curveCount':2,'_curve_2_parseMode':'键值匹配','_curve_2_key':'k',"
            "'_curve_2_sourceCardId':'ghost'}}]",
            Load, QString());
        row("curve names a missing card",
            "[{'id':'c','type':'RealtimeChart','properties':{'curveCount':3,'_curve_2_parseMode':'键值匹配','_curve_2_key':'k',"
            "'_curve_2_sourceCardId':'ghost'}}]",
            Load, "连接引用不存在：ghost");
        row("timing channels checked only in strict: load",
            "[{'id':'c','type':'DigitalTimingChart','properties':{'timingSource':'逐路绑定','curveCount':1,'_curve_0_parseMode':'键值匹配',"
            "'_curve_0_key':'k','_curve_0_sourceCardId':'ghost'}}]",
            Load, QString());
        row("timing channels checked only in strict: strict",
            "[{'id':'c','type':'DigitalTimingChart','properties':{'timingSource':'逐路绑定','curveCount':1,'_curve_0_parseMode':'键值匹配',"
            "'_curve_0_key':'k','_curve_0_sourceCardId':'ghost'}}]",
            Strict, "连接引用不存在：ghost");
        // The reverse of the curve case: a poll period needs a number and P is boolean.
        row("poll period parameter of the wrong kind",
            "[{'id':'n','type':'NumericDisplay','binding':{'parseMode':'Modbus','sourceCardId':'mb','mbPollPeriodParameter':'P'}}]", Strict,
            "n · 请选择数值工程参数：P");
        // The missing target 'ghost' is not reported, because the parameter replaces the command.
        // The next row, with the boolean P, passes with the same target.
        row("parameter-bound switch: only its parameter",
            "[{'id':'t','type':'ToggleSwitch','properties':{'parameterName':'N','commandMode':'文本','commandTargetId':'ghost'}}]", Strict,
            "t · 请选择布尔工程参数：N");
        row("parameter-bound switch ignores its command",
            "[{'id':'t','type':'ToggleSwitch','properties':{'parameterName':'P','commandMode':'文本','commandTargetId':'ghost'}}]", Strict,
            QString());
        row("data send card without mode on a CAN card: load",
            "[{'id':'d','type':'DataSendCard','properties':{'commandTargetId':'can1'}}]", Load, QString());
        row("data send card without mode on a CAN card: strict",
            "[{'id':'d','type':'DataSendCard','properties':{'commandTargetId':'can1'}}]", Strict, "连接 can1 与收发模式不匹配");
        row("point pseudo widget names a missing card",
            "[{'id':'@point:Z','type':'NumericDisplay','binding':{'parseMode':'键值匹配','key':'z','sourceCardId':'ghost'}}]", Load,
            "连接引用不存在：ghost");
        // The card table keeps the last of two widgets with one id.
        row("duplicate id: last card counts",
            "[{'id':'dup','type':'CanConfigCard','properties':{'canChannels':[{'id':'a'},{'id':'b'}]}},{'id':'dup','type':'SerialConfigCard'},"
            "{'id':'n','type':'NumericDisplay','binding':{'parseMode':'键值匹配','key':'k','sourceCardId':'dup'}}]",
            Load, QString());
        row("nested widgets are checked",
            "[{'id':'g','type':'GroupBox','children':[{'id':'e','type':'LineEdit','properties':{'parameterName':'Q'}}]}]", Load,
            "工程参数不存在：Q");
    }

    void check()
    {
        QFETCH(QJsonArray, extra);
        QFETCH(int, flags);
        QFETCH(QString, message);
        QJsonArray items = baseWidgets();
        for (const QJsonValue &w : extra)
            items.append(w);
        // QJsonArray is implicitly shared but copies on write, so this keeps the input as it was
        // before the call.
        const QJsonArray before = items;
        QString error;
        const bool ok = checkWidgetReferences(items, LinkParser::Format{QStringLiteral("line"), {}}, baseLogic(), &error,
                                              flags & Fragment, flags & Strict);
        // The text is compared before the flag because QCOMPARE leaves the function on a mismatch,
        // and the text says more about what went wrong.
        QCOMPARE(error, message);
        QCOMPARE(ok, message.isEmpty());
        QCOMPARE(items, before);
        // The error pointer is optional, and passing null must not change the verdict.
        QCOMPARE(checkWidgetReferences(items, LinkParser::Format{QStringLiteral("line"), {}}, baseLogic(), nullptr,
                                       flags & Fragment, flags & Strict),
                 ok);
    }

    // The whole pipeline: a pasted button may name a card outside the fragment; a
    // project may not.
    void pipelineFragment()
    {
        const QJsonObject root =
            json("{'version':'1.5','widgets':[{'id':'b','type':'PushButton','properties':{'commandMode':'文本','commandTargetId':'c9'}}]}")
                .toObject();
        // Each call starts from a new copy of root, so one validation cannot influence the next.
        QJsonObject copy = root;
        QString error;
        QVERIFY2(Project::validateJson(copy, &error, true, ProjectCheckMode::Load), qPrintable(error));
        copy = root;
        QVERIFY(!Project::validateJson(copy, &error, false, ProjectCheckMode::Load));
        QCOMPARE(error, QStringLiteral("连接引用不存在：c9"));
        // A refused project must be left exactly as it was passed in.
        QCOMPARE(copy, root);
        copy = root;
        // Edit mode accepts the missing card that Load mode has just refused.
        QVERIFY2(Project::validateJson(copy, &error, false, ProjectCheckMode::Edit), qPrintable(error));
    }

    // A large project resolves its routes against the cards only, so the check stays linear.
    void manyBoundWidgets()
    {
        QJsonArray items = baseWidgets();
        // Each widget names both card and channel, so the strict check has nothing ambiguous to
        // report. Only the verdict is asserted; a change in cost shows as running time.
        for (int i = 0; i < 20000; ++i) {
            items.append(QJsonObject{{"id", QStringLiteral("n%1").arg(i)},
                                     {"type", "NumericDisplay"},
                                     {"binding", QJsonObject{{"parseMode", "CAN信号"},
                                                             {"canId", "0x123"},
                                                             {"canStartBit", 0},
                                                             {"canBitLength", 8},
                                                             {"sourceCardId", "can"},
                                                             {"sourceEndpoint", "CAN1"}}}});
        }
        QString error;
        QVERIFY2(checkWidgetReferences(items, LinkParser::Format{QStringLiteral("line"), {}}, baseLogic(), &error, false, true),
                 qPrintable(error));
    }
};

// Runs the tests on a QCoreApplication, without a GUI. The moc include below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWidgetReferences)
#include "tst_widgetreferences.moc"
