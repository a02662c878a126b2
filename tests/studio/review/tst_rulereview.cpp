/*
 * Checks the review of linkage rules: trigger, condition, page, interval and actions. A table
 * drives a single test function, and each row holds the JSON of one rule, the mode and the exact
 * lines expected. The points and widgets are shared by all rows and raise no issues themselves, so
 * whatever a row reports in issue mode comes from its rule. In reference mode the shared point
 * Calc always contributes one line of its own. Adding a faulty shared point or widget would
 * therefore change the result of every issue row.
 */
#include "reviewfixtures.h"

#include "studio/review/projectreview.h"

#include <QTest>

using namespace vtl;
using namespace reviewtest;

namespace {

// One point of each sort an action can meet: Flag is a boolean parameter, Calc is calculated, and
// Reg is a Modbus device point read through card M1.
const QByteArray kPoints = R"([{"name": "Flag", "initialValue": true},
    {"name": "Calc", "expression": "T['Flag']"},
    {"name": "Reg", "binding": {"parseMode": "Modbus", "sourceCardId": "M1", "mbRegIndex": 1}}])";

// Inside the raw string \n stays a JSON escape and becomes a line break only when parsed. Tabs has
// an empty name list; Three has a blank line between its names and a line break at the end.
const QByteArray kWidgets = R"([{"id": "M1", "type": "SerialConfigCard", "properties": {"defaultParser": "modbus"}},
    {"id": "Tabs", "type": "TabWidget", "properties": {"tabNames": ""}},
    {"id": "Three", "type": "TabWidget", "properties": {"tabNames": "a\n \nb\nc\n"}},
    {"id": "Go", "type": "PushButton", "properties": {}},
    {"id": "Note", "type": "Label", "properties": {}}])";

const QByteArray kAction = R"({"kind": "setParameter", "target": "Flag", "expression": "1"})";

// A rule named R with the given members and, unless given, one valid action.
QByteArray rule(const QByteArray &members, const QByteArray &actions = "[" + kAction + "]")
{
    // The members are pasted in as raw JSON between two commas, so they must not be empty or end
    // in a comma; otherwise the document does not parse.
    return R"([{"name": "R", )" + members + R"(, "actions": )" + actions + "}]";
}

} // namespace

class TestRuleReview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reviewsRules_data();
    void reviewsRules();
};

void TestRuleReview::reviewsRules_data()
{
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<bool>("issueMode");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("valid startup rule") << rule(R"("trigger": "startup", "condition": "")") << true << QStringList();
    // Spaces alone count as no condition for a trigger that needs one. The startup row below
    // passes with the same text.
    QTest::newRow("blank condition of a condition trigger")
        << rule(R"("trigger": "conditionRising", "condition": "   ")") << true
        << QStringList{"rule.condition 2 R condition  | R · 请填写触发条件"};
    QTest::newRow("blank condition of startup") << rule(R"("trigger": "startup", "condition": "   ")") << true
                                                << QStringList();
    QTest::newRow("condition is an expression")
        << rule(R"("trigger": "conditionFalling", "condition": "T['Nope'] > (")") << true
        << QStringList{"expression.syntax 2 R condition  | R · 表达式语法无效：T['Nope'] > (",
                       "point.missing 2 R condition Nope | 联动规则 R 引用的数据点不存在：Nope"};
    // Trigger names are case sensitive. Once the trigger is unknown, neither the interval of 10
    // nor the unknown page is reported, as it is not clear that they apply.
    QTest::newRow("trigger with a capital letter")
        << rule(R"("trigger": "Periodic", "intervalMs": 10, "tabWidgetId": "Nope")") << true
        << QStringList{"rule.trigger 2 R trigger Periodic | R · 请选择有效的触发时机"};

    // Both the interval and the page may be left out. A page that is given is checked, as the next
    // two rows show.
    QTest::newRow("periodic without page") << rule(R"("trigger": "periodic")") << true << QStringList();
    QTest::newRow("periodic on a page") << rule(R"("trigger": "periodic", "tabWidgetId": "Three", "tabIndex": 2)")
                                        << true << QStringList();
    QTest::newRow("periodic on a label")
        << rule(R"("trigger": "periodic", "tabWidgetId": "Note", "tabIndex": 0)") << true
        << QStringList{"rule.tab 2 R tabWidgetId Note | R · 找不到页签控件 Note"};
    // A page trigger does need its tab widget. The missing index is not reported on top, because
    // there is no widget to check it against.
    QTest::newRow("page trigger without tab")
        << rule(R"("trigger": "pageEnter")") << true << QStringList{"rule.tab 2 R tabWidgetId  | R · 找不到页签控件 "};
    // The reference of this issue is the id of the tab widget, not the rejected index.
    const QString tabIndex = QStringLiteral("rule.tabIndex 2 R tabIndex Tabs | R · 控件 Tabs 的页签序号超出范围");
    const struct
    {
        const char *name;
        const char *index;
        // An empty name list still counts as one page, so index 0 passes and 1 fails. The index
        // has to be a whole JSON number: "0" as text and 0.5 are refused, not converted.
        bool fails;
    } tabCases[] = {{"empty tab names, page 0", R"(, "tabIndex": 0)", false},
                    {"empty tab names, page 1", R"(, "tabIndex": 1)", true},
                    {"index missing", "", true},
                    {"index negative", R"(, "tabIndex": -1)", true},
                    {"index as text", R"(, "tabIndex": "0")", true},
                    {"index with fraction", R"(, "tabIndex": 0.5)", true}};
    for (const auto &c : tabCases) {
        // Each index fragment brings its own leading comma, so the empty one leaves the member out
        // altogether.
        QTest::newRow(c.name) << rule(QByteArray(R"("trigger": "pageLeave", "tabWidgetId": "Tabs")") + c.index) << true
                              << (c.fails ? QStringList{tabIndex} : QStringList());
    }

    const QString interval = QStringLiteral("rule.interval 2 R intervalMs  | R · 执行周期必须为 50 到 86400000 毫秒的整数");
    const struct
    {
        const char *value;
        // Both limits are inclusive, with 49 and 86400001 just outside. An explicit null fails,
        // although a missing interval is accepted.
        bool fails;
    } intervalCases[] = {{"49", true},     {"50", false},   {"86400000", false}, {"86400001", true},
                         {"100.5", true},  {R"("1000")", true}, {"null", true}};
    for (const auto &c : intervalCases) {
        QTest::newRow(qPrintable(QStringLiteral("interval %1").arg(QLatin1String(c.value))))
            << rule(QByteArray(R"("trigger": "periodic", "intervalMs": )") + c.value) << true
            << (c.fails ? QStringList{interval} : QStringList());
    }

    QTest::newRow("no actions") << rule(R"("trigger": "startup")", "[]") << true
                                << QStringList{"rule.actions 2 R actions  | R · 请至少添加一个执行动作"};
    QTest::newRow("actions not a list") << rule(R"("trigger": "startup")", R"({"kind": "setParameter"})") << true
                                        << QStringList{"rule.actions 2 R actions  | R · 请至少添加一个执行动作"};
    // Three different outcomes: an empty target asks for a parameter, an unknown name is a missing
    // point, and Calc exists but is calculated, so it cannot be set.
    QTest::newRow("parameter target empty or missing")
        << rule(R"("trigger": "startup")",
                R"([{"kind": "setParameter", "target": "", "expression": "1"},
                    {"kind": "setParameter", "target": "Gone", "expression": "1"},
                    {"kind": "setParameter", "target": "Calc", "expression": "1"}])")
        << true
        << QStringList{"rule.parameter 2 R actions[0].target  | R · 请选择已有的工程参数",
                       "point.missing 2 R actions[1].target Gone | 联动规则 R 引用的数据点不存在：Gone",
                       "rule.parameter 2 R actions[2].target Calc | R · 请选择已有的工程参数"};
    // The valid first action shifts the others to index 1 and 2, which shows that the index in the
    // field is the position in the list. Reg passes as a Modbus point.
    QTest::newRow("write targets")
        << rule(R"("trigger": "startup")",
                "[" + kAction + R"(, {"kind": "writePoint", "target": "Calc", "expression": "2"},
                                     {"kind": "writePoint", "target": "Reg", "expression": "3"}])")
        << true << QStringList{"rule.writePoint 2 R actions[1].target Calc | R · 请选择可写的 Modbus 或 S7 设备数据点"};
    QTest::newRow("unknown action kind keeps its expression reviewed")
        << rule(R"("trigger": "startup")", R"([{"kind": "notify", "target": "x", "expression": "T['Who']"}])") << true
        << QStringList{"rule.actionKind 2 R actions[0].kind notify | R · 请选择有效的动作类型",
                       "point.missing 2 R actions[0].expression Who | 联动规则 R 引用的数据点不存在：Who"};
    // A button action has no use for its expression, so the unknown X raises no issue. Reference
    // mode lists X all the same, while the button ids themselves are not point references.
    const QByteArray buttons = R"([{"kind": "triggerButton", "target": "Go", "expression": "T['X']"},
                                   {"kind": "triggerButton", "target": "Note"}])";
    QTest::newRow("button actions, issues")
        << rule(R"("trigger": "startup")", buttons) << true
        << QStringList{"rule.button 2 R actions[1].target Note | R · 找不到按钮控件 Note"};
    QTest::newRow("button actions, references")
        << rule(R"("trigger": "startup")", buttons) << false
        << QStringList{"0 Calc expression Flag | 计算点 Calc", "2 R actions[0].expression X | 联动规则 R"};
    // Within a rule the condition comes first, then for each action its target before its
    // expression.
    QTest::newRow("targets and expressions are references")
        << rule(R"("trigger": "conditionRising", "condition": "T['Flag']")",
                R"([{"kind": "writePoint", "target": "Reg", "expression": "T['Calc'] + 1"}])")
        << false
        << QStringList{"0 Calc expression Flag | 计算点 Calc", "2 R condition Flag | 联动规则 R",
                       "2 R actions[0].target Reg | 联动规则 R",
                       "2 R actions[0].expression Calc | 联动规则 R"};
}

void TestRuleReview::reviewsRules()
{
    QFETCH(QByteArray, rules);
    QFETCH(bool, issueMode);
    QFETCH(QStringList, expected);
    // The alarms are left empty, and the mode decides whether issue lines or reference lines are
    // compared.
    REVIEW_COMPARE(reviewLines(project(kPoints, QByteArray(), kWidgets, rules), issueMode), expected);
}

QTEST_GUILESS_MAIN(TestRuleReview)
#include "tst_rulereview.moc"
