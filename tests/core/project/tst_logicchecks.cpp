/*
 * Checks the validation of a project's logic section (points, alarms and linkage rules) with
 * tables of small JSON texts and the exact message each should give; an empty message means the
 * input passes. checkLogic is the lighter check of types and names, checkLogicObjects the full
 * one, which also covers expressions, ranges and rules. checkRuleForLogic judges one rule against
 * the points, and checkRuleActions looks up its targets among the widgets. Messages are compared
 * in full, so a change of wording or of the order of checks shows up here.
 */
#include "core/project/logicchecks.h"
#include "core/project/project.h"
#include "projecttesthelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vtl;
// Fixtures are written with single quotes; T[\"x\"] references use \\\" in JSON.
using vtl::testing::obj;

namespace {

// A key-matched device point: expressions can read it, but writePoint refuses it because it is
// neither Modbus nor S7.
const char *kDevice = "{'name':'d','binding':{'parseMode':'键值匹配','key':'t'}}";
// Has no mbAccess and is still accepted as a write target, so a holding register counts as
// writable unless it says otherwise.
const char *kWritable = "{'name':'w','binding':{'parseMode':'Modbus','mbArea':'保持寄存器','mbRegIndex':1}}";
// Same area as the writable point, but marked 'R'. The pair shows that the access field alone can
// rule out a write.
const char *kReadOnly = "{'name':'r','binding':{'parseMode':'Modbus','mbArea':'保持寄存器','mbAccess':'R'}}";

// Builds a logic object with the points d, w, r and p, where p is a parameter because it has an
// initialValue. The rule text lands between the brackets of 'rules', so it may hold several
// objects separated by commas.
QJsonObject logicWith(const QString &rule)
{
    // The four-argument arg() replaces all markers in one pass, so a percent sign followed by a
    // digit in the rule text is not taken for a marker. The UTF-8 buffer behind constData() lives
    // until the end of the full expression, long enough for obj() to read it.
    return obj(QStringLiteral("{'points':[%1,%2,%3,{'name':'p','initialValue':1}],'rules':[%4]}")
                   .arg(QString::fromUtf8(kDevice), QString::fromUtf8(kWritable), QString::fromUtf8(kReadOnly), rule)
                   .toUtf8()
                   .constData());
}

} // namespace

// Each check has a table slot and a test slot of the same name; tables() stands alone. There are
// no members, so rows cannot influence each other.
class TestLogicChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows for the lighter check. It looks at types, names and repeats, and lets through values
    // that only the full check refuses.
    void typeCheck_data()
    {
        QTest::addColumn<QJsonObject>("logic");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QJsonObject() << QString();
        // The wrong container type is reported by field name here, while the full check answers
        // the same input with a message shared by points and alarms.
        QTest::newRow("points not array") << obj("{'points':{}}") << "logic 的字段 points 类型错误";
        QTest::newRow("sound not bool") << obj("{'soundEnabled':1}") << "logic 的字段 soundEnabled 类型错误";
        // Names are trimmed before they are compared, so 'a' and ' a ' collide.
        QTest::newRow("point name trimmed repeat") << obj("{'points':[{'name':'a'},{'name':' a '}]}")
                                                   << "数据点名称不能为空或重复";
        QTest::newRow("alarm repeat") << obj("{'alarms':[{'id':'a'},{'id':'a'}]}") << "报警名称不能为空或重复";
        // Points and alarms are checked for repeats separately, so one name may appear in both
        // lists.
        QTest::newRow("point and alarm share") << obj("{'points':[{'name':'a'}],'alarms':[{'id':'a'}]}")
                                               << QString();
        QTest::newRow("rule blank") << obj("{'rules':[{'name':' '}]}") << "联动规则名称不能为空或重复";
        QTest::newRow("group number") << obj("{'points':[{'name':'a','group':1}]}")
                                      << "数据点 a 的分类 group 必须是字符串";
        // A null counts as a present field of the wrong type, not as a missing one.
        QTest::newRow("stale null") << obj("{'points':[{'name':'a','staleAfterMs':null}]}")
                                    << "a 的字段 staleAfterMs 类型错误";
        // 1.5 is a number, which is enough here. The full check refuses the same value because it
        // wants whole milliseconds.
        QTest::newRow("stale fraction passes types") << obj("{'points':[{'name':'a','staleAfterMs':1.5}]}")
                                                     << QString();
        QTest::newRow("initial array") << obj("{'points':[{'name':'a','initialValue':[]}]}")
                                       << "工程参数 a 的初始值无效";
        // The text '3' is refused only by this check; the full check lets it pass.
        QTest::newRow("alarm level text") << obj("{'alarms':[{'id':'a','level':'3'}]}")
                                          << "a 的字段 level 类型错误";
        QTest::newRow("rule tabIndex text") << obj("{'rules':[{'name':'r','tabIndex':'1'}]}")
                                            << "r 的字段 tabIndex 类型错误";
    }
    void typeCheck()
    {
        QFETCH(QJsonObject, logic);
        QFETCH(QString, message);
        QString error;
        // The return value and the error text must agree: true goes with an empty message, false
        // with a filled one.
        QCOMPARE(checkLogic(logic, &error), message.isEmpty());
        QCOMPARE(error, message);
    }

    // Rows for the full check. Most points carry 'expression':'1' so that they are otherwise
    // complete and only the field under test can fail.
    void fullCheck_data()
    {
        QTest::addColumn<QJsonObject>("logic");
        QTest::addColumn<QString>("message");
        // Missing lists are treated as empty, whereas a list of the wrong type is an error, as the
        // next rows show.
        QTest::newRow("empty") << QJsonObject() << QString();
        QTest::newRow("points object") << obj("{'points':{}}") << "数据点和报警定义必须是列表";
        QTest::newRow("alarms text") << obj("{'alarms':''}") << "数据点和报警定义必须是列表";
        QTest::newRow("rules object") << obj("{'rules':{}}") << "联动规则必须是列表";
        QTest::newRow("name repeat trimmed") << obj("{'points':[{'name':'a','expression':'1'},{'name':' a ','expression':'1'}]}")
                                             << "数据点名称不能为空或重复";
        QTest::newRow("group") << obj("{'points':[{'name':'a','group':[],'expression':'1'}]}")
                               << "数据点 a 的分类 group 必须是字符串";
        // Both ends are allowed: 0 and 86400000 ms, which is 24 × 60 × 60 × 1000, or one day.
        QTest::newRow("stale 0") << obj("{'points':[{'name':'a','staleAfterMs':0,'expression':'1'}]}") << QString();
        QTest::newRow("stale max") << obj("{'points':[{'name':'a','staleAfterMs':86400000,'expression':'1'}]}")
                                   << QString();
        // Each text is pasted in without quotes of its own, so "'100'" becomes a JSON string and
        // "null" a JSON null. The values are one step past each end, a fraction and two wrong
        // types, and all give the same message.
        for (const char *stale : {"86400001", "-1", "1.5", "'100'", "null"}) {
            QTest::addRow("stale %s", stale)
                << obj(QStringLiteral("{'points':[{'name':'a','staleAfterMs':%1,'expression':'1'}]}")
                           .arg(QLatin1String(stale))
                           .toUtf8()
                           .constData())
                << "数据点 a 的有效时间无效";
        }
        // A parameter may not have an expression key at all, not even an empty one. The next row
        // shows the same for an empty binding object.
        QTest::newRow("parameter with expression key") << obj("{'points':[{'name':'a','initialValue':5,'expression':''}]}")
                                                       << "工程参数 a 的初始值无效";
        QTest::newRow("parameter with binding") << obj("{'points':[{'name':'a','initialValue':true,'binding':{}}]}")
                                                << "工程参数 a 的初始值无效";
        // A null initialValue is judged as a bad parameter rather than as a point without one.
        QTest::newRow("parameter null") << obj("{'points':[{'name':'a','initialValue':null}]}")
                                        << "工程参数 a 的初始值无效";
        // A point's own binding has to name a real source; the mode that refers to another project
        // point counts as incomplete.
        QTest::newRow("source point data point mode") << obj("{'points':[{'name':'a','binding':{'parseMode':'工程数据点'}}]}")
                                                      << "数据点 a 的来源绑定不完整";
        // The conversion in a binding sees only its own raw value, so T['a'] is refused and value
        // * 2 passes. Calculated points follow the opposite rule: they use T[...] and may not use
        // value.
        QTest::newRow("conversion references point")
            << obj("{'points':[{'name':'a','binding':{'parseMode':'键值匹配','key':'t','expression':'T[\\'a\\'] * 2'}}]}")
            << "数据点 a 的换算表达式无效";
        QTest::newRow("conversion bad syntax")
            << obj("{'points':[{'name':'a','binding':{'parseMode':'键值匹配','key':'t','expression':'value *'}}]}")
            << "数据点 a 的换算表达式无效";
        QTest::newRow("conversion value passes")
            << obj("{'points':[{'name':'a','binding':{'parseMode':'键值匹配','key':'t','expression':'value * 2'}}]}")
            << QString();
        // a needs b and b needs a, so no order of evaluation exists. A point that names itself is
        // the shortest form of the same case.
        QTest::newRow("cycle") << obj("{'points':[{'name':'a','expression':'T[\\'b\\']'},{'name':'b','expression':'T[\\'a\\']'}]}")
                               << "数据点表达式存在循环引用";
        QTest::newRow("self reference") << obj("{'points':[{'name':'a','expression':'T[\\'a\\'] + 1'}]}")
                                        << "数据点表达式存在循环引用";
        // c is reached twice, directly from a and again through b. Meeting a point a second time
        // is not a cycle as long as the order c, b, a works.
        QTest::newRow("chain ends at a device point")
            << obj("{'points':[{'name':'a','expression':'T[\\'b\\'] + T[\\'c\\']'},"
                   "{'name':'b','expression':'T[\\'c\\'] * 2'},{'name':'c','binding':{'parseMode':'键值匹配','key':'t'}}]}")
            << QString();
        // The reference check trims names, the order does not: a padded name is not found there.
        QTest::newRow("padded name referenced")
            << obj("{'points':[{'name':' c ','binding':{'parseMode':'键值匹配','key':'t'}},{'name':'b','expression':'T[\\'c\\']'}]}")
            << "数据点表达式存在循环引用";
        // The reference check has to come before the ordering. A name the ordering cannot find
        // ends up as a cycle there, so the wrong way round this row would report a cycle instead
        // of the missing x.
        QTest::newRow("unknown before cycle") << obj("{'points':[{'name':'a','expression':'T[\\'x\\']'}]}")
                                              << "表达式引用的数据点不存在：x";
        QTest::newRow("calculated uses value") << obj("{'points':[{'name':'b','expression':'value * 2'}]}")
                                               << "工程表达式请用 T[\"名称\"] 引用数据点；value 仅用于单点绑定转换";
        // The message repeats the expression as written, which tells the user which text to
        // correct.
        QTest::newRow("calculated bad syntax") << obj("{'points':[{'name':'b','expression':'1 +'}]}")
                                               << "表达式语法无效：1 +";
        // Alarm ids are trimmed like point names: 'x ' repeats 'x'.
        QTest::newRow("alarm repeat") << obj("{'alarms':[{'id':'x','condition':'1'},{'id':'x ','condition':'1'}]}")
                                      << "报警名称不能为空或重复";
        // The level may be left out. When it is a whole number it must be 1, 2 or 3, so 0 and 4 on
        // either side are refused.
        QTest::newRow("alarm no level") << obj("{'alarms':[{'id':'x','condition':'1'}]}") << QString();
        QTest::newRow("alarm level 0") << obj("{'alarms':[{'id':'x','level':0,'condition':'1'}]}")
                                       << "报警级别必须为 1、2 或 3，3 级最高";
        QTest::newRow("alarm level 4") << obj("{'alarms':[{'id':'x','level':4,'condition':'1'}]}")
                                       << "报警级别必须为 1、2 或 3，3 级最高";
        QTest::newRow("alarm level 2.5 reads 2") << obj("{'alarms':[{'id':'x','level':2.5,'condition':'1'}]}")
                                                 << QString();
        // Text is not compared with the range: it falls back to a valid level and passes, so
        // catching the wrong type is left to checkLogic.
        QTest::newRow("alarm level text reads 2") << obj("{'alarms':[{'id':'x','level':'3','condition':'1'}]}")
                                                  << QString();
        // The expression message is the same one points get, with the alarm id put in front.
        QTest::newRow("alarm condition") << obj("{'alarms':[{'id':'x','condition':'T[\\'q\\'] > 1'}]}")
                                         << "报警 x：表达式引用的数据点不存在：q";
        // Two rules in one argument, joined by a comma. The repeat is reported without the rule
        // prefix that the next row has.
        QTest::newRow("rule repeat") << logicWith("{'name':'r','trigger':'startup','actions':[{'kind':'triggerButton','target':'b'}]},"
                                                  "{'name':' r','trigger':'startup','actions':[{'kind':'triggerButton','target':'b'}]}")
                                     << "联动规则名称不能为空或重复";
        // A condition of blanks counts as empty. The action list is empty too, so the row also
        // fixes the order: the condition is reported before the missing actions.
        QTest::newRow("rule wrapped") << logicWith("{'name':'r','trigger':'conditionRising','condition':' ','actions':[]}")
                                      << "联动规则 r · 请填写触发条件";
    }
    void fullCheck()
    {
        QFETCH(QJsonObject, logic);
        QFETCH(QString, message);
        // The function returns the first problem as text and has no separate success flag; an
        // empty string is the success case.
        QCOMPARE(checkLogicObjects(logic), message);
    }

    // Rows for a single rule, run against the points from logicWith(). Messages are given without
    // the rule prefix, which the test slot adds.
    void rule_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("message");
        // Starts with a comma because it is appended after other fields. It supplies one valid
        // action, so a row that uses it can fail only through the field it is about.
        const QString button = QStringLiteral(",'actions':[{'kind':'triggerButton','target':'b'}]");
        QTest::newRow("startup passes") << "{'name':'r','trigger':'startup'" + button + "}" << QString();
        QTest::newRow("blank name") << "{'name':'  ','trigger':'startup'" + button + "}"
                                    << "联动规则名称不能为空或重复";
        QTest::newRow("enabled number") << "{'name':'r','enabled':1,'trigger':'startup'" + button + "}"
                                        << "启用状态必须为布尔值";
        // Trigger names must match exactly. Unlike rule names they are not trimmed, and case
        // matters.
        QTest::newRow("trigger case") << "{'name':'r','trigger':'Startup'" + button + "}" << "请选择有效的触发时机";
        QTest::newRow("trigger padded") << "{'name':'r','trigger':'startup '" + button + "}" << "请选择有效的触发时机";
        // A startup rule does not need a condition, but one that is given is still checked, first
        // for its type and then, as in the zz row below, for its references.
        QTest::newRow("condition number") << "{'name':'r','trigger':'startup','condition':1" + button + "}"
                                          << "触发条件必须是表达式文本";
        QTest::newRow("falling without condition") << "{'name':'r','trigger':'conditionFalling'" + button + "}"
                                                   << "请填写触发条件";
        QTest::newRow("startup unknown reference") << "{'name':'r','trigger':'startup','condition':'T[\\'zz\\']'" + button + "}"
                                                   << "表达式引用的数据点不存在：zz";
        // Page triggers need both a tab widget id as text and a whole index from 0 up. Whether
        // that widget exists is left to checkRuleActions.
        QTest::newRow("page no tab widget") << "{'name':'r','trigger':'pageEnter','tabIndex':0" + button + "}"
                                            << "请选择页签范围";
        QTest::newRow("page tab widget number") << "{'name':'r','trigger':'pageLeave','tabWidgetId':3,'tabIndex':0" + button + "}"
                                                << "请选择页签范围";
        QTest::newRow("page no index") << "{'name':'r','trigger':'pageEnter','tabWidgetId':'t'" + button + "}"
                                       << "页签序号必须为非负整数";
        QTest::newRow("page fractional index") << "{'name':'r','trigger':'pageEnter','tabWidgetId':'t','tabIndex':0.5" + button + "}"
                                               << "页签序号必须为非负整数";
        // The interval may be left out, but a given one must lie in the closed range: 50 and
        // 86400000 pass, 49 and 86400001 do not.
        QTest::newRow("periodic no interval") << "{'name':'r','trigger':'periodic'" + button + "}" << QString();
        QTest::newRow("periodic 49") << "{'name':'r','trigger':'periodic','intervalMs':49" + button + "}"
                                     << "执行周期必须为 50 到 86400000 毫秒的整数";
        QTest::newRow("periodic 50") << "{'name':'r','trigger':'periodic','intervalMs':50" + button + "}" << QString();
        QTest::newRow("periodic max") << "{'name':'r','trigger':'periodic','intervalMs':86400000" + button + "}"
                                      << QString();
        QTest::newRow("periodic above") << "{'name':'r','trigger':'periodic','intervalMs':86400001" + button + "}"
                                        << "执行周期必须为 50 到 86400000 毫秒的整数";
        QTest::newRow("no actions") << "{'name':'r','trigger':'startup'}" << "请至少添加一个执行动作";
        // Actions are numbered from 1 in messages. The first one here is valid, so the fault is
        // reported for action 2.
        QTest::newRow("second action kind") << "{'name':'r','trigger':'startup','actions':[{'kind':'triggerButton','target':'b'},{'kind':'jump'}]}"
                                            << "动作 2 · 请选择有效的动作类型";
        // d exists but is a device point without an initialValue, so it cannot be set as a
        // parameter.
        QTest::newRow("set non parameter") << "{'name':'r','trigger':'startup','actions':[{'kind':'setParameter','target':'d','expression':'1'}]}"
                                           << "动作 1 · 请选择已有的工程参数";
        // Only the target has to be a parameter; the expression may read device points such as d.
        QTest::newRow("set parameter") << "{'name':'r','trigger':'startup','actions':[{'kind':'setParameter','target':'p','expression':'T[\\'d\\'] + 1'}]}"
                                       << QString();
        QTest::newRow("set without expression") << "{'name':'r','trigger':'startup','actions':[{'kind':'setParameter','target':'p','expression':' '}]}"
                                                << "动作 1 · 请填写动作表达式";
        QTest::newRow("set expression value") << "{'name':'r','trigger':'startup','actions':[{'kind':'setParameter','target':'p','expression':'value'}]}"
                                              << "动作 1 · 工程表达式请用 T[\"名称\"] 引用数据点；value 仅用于单点绑定转换";
        // The write rows go through all four points: d has the wrong protocol, r is read-only, p
        // is a parameter, and only w is accepted.
        QTest::newRow("write key point") << "{'name':'r','trigger':'startup','actions':[{'kind':'writePoint','target':'d','expression':'1'}]}"
                                         << "动作 1 · 请选择可写的 Modbus 或 S7 设备数据点";
        QTest::newRow("write read only") << "{'name':'r','trigger':'startup','actions':[{'kind':'writePoint','target':'r','expression':'1'}]}"
                                         << "动作 1 · 请选择可写的 Modbus 或 S7 设备数据点";
        QTest::newRow("write parameter") << "{'name':'r','trigger':'startup','actions':[{'kind':'writePoint','target':'p','expression':'1'}]}"
                                         << "动作 1 · 请选择可写的 Modbus 或 S7 设备数据点";
        QTest::newRow("write writable") << "{'name':'r','trigger':'startup','actions':[{'kind':'writePoint','target':'w','expression':'1'}]}"
                                        << QString();
        // Only a blank target is refused here. The button 'b' used by the passing rows is not
        // defined in this logic, since this check does not see the widgets.
        QTest::newRow("button blank") << "{'name':'r','trigger':'startup','actions':[{'kind':'triggerButton','target':' '}]}"
                                      << "动作 1 · 请选择要触发的按钮";
    }
    void rule()
    {
        QFETCH(QString, rule);
        QFETCH(QString, message);
        const QJsonObject logic = logicWith(rule);
        // Takes the rule back out of the parsed logic, so that both checks judge the very same
        // object.
        QCOMPARE(checkRuleForLogic(logic.value("rules").toArray().at(0).toObject(), logic), message);
        // The full check puts the rule name in front of the message, except for the name error,
        // where there is no usable name to show. A missing action list, for example, reads "联动规则 r
        // · 请至少添加一个执行动作". The literal r matches the name used in the other rows.
        const QString wrapped = message.isEmpty() || message == QStringLiteral("联动规则名称不能为空或重复")
            ? message
            : QStringLiteral("联动规则 r · ") + message;
        QCOMPARE(checkLogicObjects(logic), wrapped);
    }

    // These rules have no name, and their writes have no expression, because checkRuleActions only
    // resolves targets: tab pages, buttons and the link behind a written point.
    void ruleActions_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("message");
        // The tabs widget has the two names A and B, so indexes 0 and 1 exist and 2 is the first
        // one out of range.
        QTest::newRow("page in range") << "{'trigger':'pageEnter','tabWidgetId':'tabs','tabIndex':1}" << QString();
        QTest::newRow("page index out of range") << "{'trigger':'pageEnter','tabWidgetId':'tabs','tabIndex':2}"
                                                 << "控件 tabs 的页签序号超出范围";
        // A missing index is out of range; it is not read as the first page.
        QTest::newRow("page no index") << "{'trigger':'pageLeave','tabWidgetId':'tabs'}"
                                       << "控件 tabs 的页签序号超出范围";
        // The id exists but belongs to a button. A widget of the wrong type is reported as not
        // found.
        QTest::newRow("tab id of a button") << "{'trigger':'pageEnter','tabWidgetId':'btn','tabIndex':0}"
                                            << "找不到页签控件 btn";
        // A periodic rule may be tied to a page. Once it names a tab widget, that widget is
        // checked as for a page trigger; without one, as in the next row, nothing is looked up.
        QTest::newRow("periodic scoped") << "{'trigger':'periodic','tabWidgetId':'nested','tabIndex':0}"
                                         << "找不到页签控件 nested";
        QTest::newRow("periodic unscoped") << "{'trigger':'periodic'}" << QString();
        // inner sits in the children of a group box, so the search has to go below the top level.
        QTest::newRow("button found nested") << "{'trigger':'startup','actions':[{'kind':'triggerButton','target':'inner'}]}"
                                             << QString();
        QTest::newRow("toggle is no button") << "{'trigger':'startup','actions':[{'kind':'triggerButton','target':'sw'}]}"
                                             << "找不到按钮控件 sw";
        // hr points to the card rtu, whose default parser is Modbus, so the write has a link that
        // can carry it.
        QTest::newRow("write point routed") << "{'trigger':'startup','actions':[{'kind':'writePoint','target':'hr'}]}"
                                            << QString();
        // The card gone does not exist, and the message is the one about Modbus parsing not being
        // enabled on the connection.
        QTest::newRow("write point of an unknown card") << "{'trigger':'startup','actions':[{'kind':'writePoint','target':'lost'}]}"
                                                        << "数据点 lost · 连接 gone 未启用 Modbus 解析";
        // The slave address 300 lies above 247. This point names no source card, and the address
        // is what gets reported.
        QTest::newRow("write point slave out of range") << "{'trigger':'startup','actions':[{'kind':'writePoint','target':'far'}]}"
                                                        << "数据点 far · 写入对象的从站地址须为 1–247，或跟随连接的默认从站";
        // A valid first action must not end the loop early. The message names the point, without
        // an action number.
        QTest::newRow("second action fails") << "{'trigger':'startup','actions':[{'kind':'writePoint','target':'hr'},"
                                                "{'kind':'writePoint','target':'lost'}]}"
                                             << "数据点 lost · 连接 gone 未启用 Modbus 解析";
    }
    void ruleActions()
    {
        QFETCH(QString, rule);
        QFETCH(QString, message);
        // obj() yields an object, so the widget array is wrapped under 'w' and taken out again.
        // The doubled backslash leaves a JSON newline escape, which separates the two tab names.
        const QJsonArray widgets =
            obj("{'w':[{'id':'tabs','type':'TabWidget','properties':{'tabNames':'A\\nB'}},{'id':'btn','type':'PushButton'},"
                "{'id':'sw','type':'ToggleSwitch'},{'id':'g','type':'GroupBox','children':[{'id':'inner','type':'PushButton'},"
                "{'id':'nested','type':'Label'}]},{'id':'rtu','type':'SerialConfigCard','properties':{'defaultParser':'modbus'}}]}")
                .value("w")
                .toArray();
        // hr and lost differ only in their source card, so their different results come from the
        // card lookup.
        const QJsonObject logic =
            obj("{'points':[{'name':'hr','binding':{'parseMode':'Modbus','mbArea':'保持寄存器','sourceCardId':'rtu'}},"
                "{'name':'lost','binding':{'parseMode':'Modbus','mbArea':'保持寄存器','sourceCardId':'gone'}},"
                "{'name':'far','binding':{'parseMode':'Modbus','mbArea':'线圈','mbSlaveFilter':300}}]}");
        QCOMPARE(checkRuleActions(obj(rule.toUtf8().constData()), logic, widgets, QString()), message);
    }

    void parameterChoice_data()
    {
        QTest::addColumn<QJsonObject>("point");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QString>("message");
        // An empty name means that no parameter was chosen, which is fine even though the point is
        // empty as well.
        QTest::newRow("no name") << QJsonObject() << QString() << true << QString();
        // An empty point with a name stands for a parameter that was not found. The numeric flag
        // decides whether the message asks for a number or a boolean.
        QTest::newRow("missing numeric") << QJsonObject() << "p" << true << "请选择数值工程参数：p";
        QTest::newRow("missing bool") << QJsonObject() << "p" << false << "请选择布尔工程参数：p";
        // A numeric choice is used as a polling period, so its initial value must be a whole
        // number from 0 to 60000, both ends included.
        QTest::newRow("60000") << obj("{'initialValue':60000}") << "p" << true << QString();
        QTest::newRow("0") << obj("{'initialValue':0}") << "p" << true << QString();
        QTest::newRow("60000.5") << obj("{'initialValue':60000.5}") << "p" << true
                                 << "采集周期参数 p 的初始值必须为 0–60000 毫秒的整数";
        QTest::newRow("60001") << obj("{'initialValue':60001}") << "p" << true
                               << "采集周期参数 p 的初始值必须为 0–60000 毫秒的整数";
        QTest::newRow("-1") << obj("{'initialValue':-1}") << "p" << true
                            << "采集周期参数 p 的初始值必须为 0–60000 毫秒的整数";
        // The wrong type gives the same message as a missing parameter, not the range message.
        QTest::newRow("bool for numeric") << obj("{'initialValue':true}") << "p" << true << "请选择数值工程参数：p";
        QTest::newRow("bool") << obj("{'initialValue':false}") << "p" << false << QString();
        QTest::newRow("number for bool") << obj("{'initialValue':1}") << "p" << false << "请选择布尔工程参数：p";
    }
    void parameterChoice()
    {
        QFETCH(QJsonObject, point);
        QFETCH(QString, name);
        QFETCH(bool, numeric);
        QFETCH(QString, message);
        QCOMPARE(checkParameterChoice(point, name, numeric), message);
    }

    void tables()
    {
        // Comparing lists of pairs fixes the order as well as the texts, so a new or moved trigger
        // has to be changed here too.
        const QList<QPair<QString, QString>> triggers{
            {"startup", "工程启动"},        {"shutdown", "工程停止"},         {"pageEnter", "进入页签"},
            {"pageLeave", "离开页签"},      {"conditionRising", "条件成立"}, {"conditionFalling", "条件恢复"},
            {"periodic", "定时循环"}};
        QCOMPARE(ruleTriggerLabels(), triggers);
        const QList<QPair<QString, QString>> actions{
            {"setParameter", "设置工程参数"}, {"writePoint", "写入设备数据点"}, {"triggerButton", "触发按钮指令"}};
        QCOMPARE(ruleActionLabels(), actions);
        // Built once: later calls hand out the same table.
        QCOMPARE(&ruleTriggerLabels(), &ruleTriggerLabels());
        // Each helper is tried with one match and one miss. "pageenter" fails because names are
        // compared with case, as in the rule rows.
        QVERIFY(isConditionTrigger("conditionFalling") && !isConditionTrigger("periodic"));
        QVERIFY(isPageTrigger("pageLeave") && !isPageTrigger("pageenter"));
    }
};

// No GUI application is created: widgets appear in these tests only as JSON.
QTEST_GUILESS_MAIN(TestLogicChecks)
#include "tst_logicchecks.moc"
