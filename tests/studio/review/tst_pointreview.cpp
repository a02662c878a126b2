/*
 * Pins down what the project review reports for points, alarms and their expressions, one table
 * row per rule. A row gives points, alarms and widgets as JSON text, a mode, and the expected
 * lines; the test function builds a project from the texts and compares the lines of its review.
 * In issue mode a line holds the issue code, 0 for a point or 1 for an alarm, the subject, the
 * field, a detail that may be empty, and the message after the bar. In reference mode the code is
 * absent and the detail is the referenced point.
 */
#include "reviewfixtures.h"

#include "studio/review/projectreview.h"

#include <QTest>

using namespace vtl;
using namespace reviewtest;

namespace {

// A serial card that key-value and Modbus bindings of the points resolve to.
const QByteArray kCards = R"([{"id": "S1", "type": "SerialConfigCard", "properties": {}},
                              {"id": "M1", "type": "SerialConfigCard", "properties": {"defaultParser": "modbus"}}])";

// The extra text lands inside the binding, right after the card id, so it must start with a comma.
// An "expression" passed this way is the binding's conversion, not the expression of the point.
QByteArray keyPoint(const char *name, const char *extra = "")
{
    return QByteArray(R"({"name": ")") + name
        + R"(", "binding": {"parseMode": "键值匹配", "key": "k", "sourceCardId": "S1")" + extra + "}}";
}

} // namespace

class TestPointReview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reviewsPointsAlarmsAndExpressions_data();
    void reviewsPointsAlarmsAndExpressions();
};

void TestPointReview::reviewsPointsAlarmsAndExpressions_data()
{
    // Rows must stream their values in this order and with exactly these types. A bare C string
    // would be stored as a QString and fail the type check at run time, hence the QByteArray
    // wrappers.
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QByteArray>("alarms");
    QTest::addColumn<QByteArray>("widgets");
    QTest::addColumn<bool>("issueMode");
    QTest::addColumn<QStringList>("expected");

    // The empty detail leaves two spaces before the bar; they are part of the expected text.
    const QString stale = QStringLiteral("point.staleAfterMs 0 P staleAfterMs  | 数据点 P 的有效时间无效");
    // Whole numbers from 0 to 86400000 (24 hours in milliseconds) pass. One more, a negative, a
    // fraction, a number given as text and an explicit null are each reported.
    const struct
    {
        const char *name;
        const char *value;
        bool fails;
    } staleCases[] = {{"stale 0", "0", false},          {"stale 86400000", "86400000", false},
                      {"stale 86400001", "86400001", true}, {"stale -1", "-1", true},
                      {"stale 1.5", "1.5", true},       {"stale text", "\"100\"", true},
                      {"stale null", "null", true}};
    for (const auto &c : staleCases) {
        // The value is pasted in as raw JSON, so the text case brings its own quotes and null
        // stays a JSON null.
        QTest::newRow(c.name) << QByteArray(R"([{"name": "P", "initialValue": 1, "staleAfterMs": )") + c.value + "}]"
                              << QByteArray() << QByteArray() << true
                              << (c.fails ? QStringList{stale} : QStringList());
    }
    // Leaving the field out is accepted, unlike the explicit null above.
    QTest::newRow("stale missing on a device point") << "[" + keyPoint("P") + "]" << QByteArray() << kCards << true
                                                     << QStringList();

    const QString initial = QStringLiteral("parameter.initialValue 0 P initialValue  | 工程参数 P 的初始值无效");
    // Booleans, numbers and text count as initial values, even false, 0 and empty text; null,
    // arrays and objects do not. An initial value must also stand alone: an expression or binding
    // beside it is reported even when that one is empty.
    const struct
    {
        const char *name;
        const char *point;
        bool fails;
    } parameterCases[] = {{"parameter false", R"({"name": "P", "initialValue": false})", false},
                          {"parameter 0", R"({"name": "P", "initialValue": 0})", false},
                          {"parameter empty text", R"({"name": "P", "initialValue": ""})", false},
                          {"parameter text", R"({"name": "P", "initialValue": "abc"})", false},
                          {"parameter null", R"({"name": "P", "initialValue": null})", true},
                          {"parameter array", R"({"name": "P", "initialValue": [1]})", true},
                          {"parameter object", R"({"name": "P", "initialValue": {}})", true},
                          {"parameter with expression", R"({"name": "P", "initialValue": 1, "expression": ""})", true},
                          {"parameter with binding", R"({"name": "P", "initialValue": 1, "binding": {}})", true}};
    for (const auto &c : parameterCases) {
        QTest::newRow(c.name) << QByteArray("[") + c.point + "]" << QByteArray() << QByteArray() << true
                              << (c.fails ? QStringList{initial} : QStringList());
    }

    // Kinds: a blank expression beside a binding leaves a device point whose binding is
    // reviewed; a real expression makes a calculated point whose binding is not.
    QTest::newRow("blank expression is a device point")
        << "[" + keyPoint("D", R"(, "expression": "T[\"A\"]")") + R"(, {"name": "D2", "expression": "  ",
              "binding": {"parseMode": "键值匹配", "key": "k", "sourceCardId": "S1", "expression": "T[\"A\"]"}}])"
        << QByteArray() << kCards << true
        << QStringList{"binding.conversion 0 D binding.expression  | D · 换算表达式无效",
                       "binding.conversion 0 D2 binding.expression  | D2 · 换算表达式无效"};
    // The binding names an unknown card, has no key and converts with a point reference. Reviewing
    // it would raise issues, so the empty result shows that it is skipped.
    QTest::newRow("expression beside a binding is a calculated point")
        << QByteArray(R"([{"name": "C", "expression": "1 + 2", "binding": {"parseMode": "键值匹配",
                         "sourceCardId": "Nope", "expression": "T[\"A\"]"}}])")
        << QByteArray() << kCards << true << QStringList();
    QTest::newRow("no binding and no expression has an incomplete source")
        << QByteArray(R"([{"name": "N"}])") << QByteArray() << kCards << true
        << QStringList{"point.source 0 N binding  | N · 来源绑定不完整"};

    // A is used twice and exists, so only B is reported, once.
    QTest::newRow("repeated and missing references, issues")
        << "[" + keyPoint("A") + R"(, {"name": "C", "expression": "T[\"A\"] + T[\"A\"] + T[\"B\"]"}])"
        << QByteArray() << kCards << true << QStringList{"point.missing 0 C expression B | 计算点 C 引用的数据点不存在：B"};
    // The same points in reference mode: A is listed once despite its two uses, and B is listed
    // although no such point exists.
    QTest::newRow("repeated and missing references, references")
        << "[" + keyPoint("A") + R"(, {"name": "C", "expression": "T[\"A\"] + T[\"A\"] + T[\"B\"]"}])"
        << QByteArray() << kCards << false
        << QStringList{"0 C expression A | 计算点 C", "0 C expression B | 计算点 C"};

    // Cycles: every member of a loop, self-references too; points that merely lean on a loop are not.
    QTest::newRow("cycles")
        << QByteArray(R"([{"name": "A", "expression": "T[\"B\"] + 1"}, {"name": "B", "expression": "T[\"A\"] * 2"},
                         {"name": "C", "expression": "T[\"A\"]"}, {"name": "S", "expression": "T[\"S\"] + 1"}])")
        << QByteArray() << QByteArray() << true
        << QStringList{"point.cycle 0 A expression A | A · 数据点表达式存在循环引用",
                       "point.cycle 0 B expression B | B · 数据点表达式存在循环引用",
                       "point.cycle 0 S expression S | S · 数据点表达式存在循环引用"};
    QTest::newRow("loops through other kinds are no cycles")
        << "[" + keyPoint("D") + R"(, {"name": "P", "initialValue": 1},
              {"name": "X", "expression": "T[\"D\"] + T[\"P\"] + T[\"Y\"]"}, {"name": "Y", "expression": "T[\"P\"]"}])"
        << QByteArray() << kCards << true << QStringList();
    // V and W refer to each other, yet the only line expected is the one about value in V; no
    // point.cycle is raised for either.
    QTest::newRow("value in a calculated point")
        << QByteArray(R"([{"name": "V", "expression": "value + T[\"W\"]"}, {"name": "W", "expression": "T[\"V\"]"}])")
        << QByteArray() << QByteArray() << true
        << QStringList{"expression.value 0 V expression  | V · 工程表达式请用 T[\"名称\"] 引用数据点；value 仅用于单点绑定转换"};
    // A broken expression does not hide its references: the syntax issue comes first, then the
    // missing point M.
    QTest::newRow("syntax error still visits its references")
        << QByteArray(R"([{"name": "E", "expression": "T[\"M\"] + * 2"}])") << QByteArray() << QByteArray() << true
        << QStringList{"expression.syntax 0 E expression  | E · 表达式语法无效：T[\"M\"] + * 2",
                       "point.missing 0 E expression M | 计算点 E 引用的数据点不存在：M"};

    const QString level = QStringLiteral("alarm.level 1 A1 level  | A1 · 报警级别必须为 1、2 或 3，3 级最高");
    // 0, 4, -7 and 1e12 are reported. A fraction such as 2.5, a text and null raise no issue, so
    // the check does not reject them.
    const struct
    {
        const char *name;
        const char *value;
        bool fails;
    } levelCases[] = {{"level 3", "3", false},     {"level 1", "1", false},          {"level 0", "0", true},
                      {"level 4", "4", true},      {"level 2.5", "2.5", false},      {"level text 5", "\"5\"", false},
                      {"level -7", "-7", true},    {"level 1e12", "1e12", true},     {"level null", "null", false}};
    for (const auto &c : levelCases) {
        QTest::newRow(c.name) << "[" + keyPoint("P") + "]"
                              << QByteArray(R"([{"id": "A1", "condition": "T[\"P\"] > 1", "level": )") + c.value + "}]"
                              << kCards << true << (c.fails ? QStringList{level} : QStringList());
    }
    // A missing condition is treated as an empty expression, which is a syntax issue with nothing
    // after the colon.
    QTest::newRow("alarm without condition") << QByteArray() << QByteArray(R"([{"id": "A1"}])") << QByteArray()
                                             << true << QStringList{"expression.syntax 1 A1 condition  | A1 · 表达式语法无效："};

    // The card id @all gets a message of its own asking for a single source, not the one for an
    // unknown connection.
    QTest::newRow("broadcast source is never a missing connection")
        << QByteArray(R"([{"name": "D", "binding": {"parseMode": "键值匹配", "key": "k", "sourceCardId": "@all"}}])")
        << QByteArray() << kCards << true
        << QStringList{"point.source 0 D binding @all | D · 工程数据点需要唯一来源，可用计算点汇总多路数据"};
    // The detail is the endpoint, here CAN3, when the binding names one; the rows without an
    // endpoint show the card id there, such as S1 or C1. The unknown card appears in the message.
    QTest::newRow("unknown card")
        << QByteArray(R"([{"name": "D", "binding": {"parseMode": "键值匹配", "key": "k", "sourceCardId": "Nope",
                         "sourceEndpoint": "CAN3"}}])")
        << QByteArray() << kCards << true << QStringList{"point.source 0 D binding CAN3 | D · 连接引用不存在：Nope"};
    // Replacing "S1" with an empty text leaves the source to be found automatically, and without
    // widgets there is no card to find.
    QTest::newRow("no card to read from")
        << "[" + keyPoint("D").replace("\"S1\"", "\"\"") + "]" << QByteArray() << QByteArray() << true
        << QStringList{"point.source 0 D binding  | D · 请选择来源连接"};
    // Only B, which lacks a key, is reported; A before it and C after it read from the same card
    // and stay without issues.
    QTest::newRow("same card, one binding incomplete")
        << "[" + keyPoint("A") + R"(, {"name": "B", "binding": {"parseMode": "键值匹配", "sourceCardId": "S1"}}, )"
               + keyPoint("C") + "]"
        << QByteArray() << kCards << true << QStringList{"point.source 0 B binding S1 | B · 来源绑定不完整"};
    // With no card named, both S1 and M1 match the key-value binding, so the review asks for an
    // explicit choice instead of taking the first.
    QTest::newRow("automatic source with two cards")
        << "[" + keyPoint("D").replace("\"S1\"", "\"\"") + "]" << QByteArray() << kCards << true
        << QStringList{"point.source 0 D binding  | D · 有多个匹配的来源连接，请明确选择"};

    // Both parameter names are looked up among the points. Gone does not exist; Period exists, but
    // 60001 is one above the allowed 0 to 60000 milliseconds.
    QTest::newRow("poll parameters")
        << QByteArray(R"([{"name": "D", "binding": {"parseMode": "Modbus", "sourceCardId": "M1",
                         "mbPollEnableParameter": "Gone", "mbPollPeriodParameter": "Period"}},
                         {"name": "Period", "initialValue": 60001}])")
        << QByteArray() << kCards << true
        << QStringList{"point.missing 0 D binding.mbPollEnableParameter Gone | 数据点 D 引用的数据点不存在：Gone",
                       "point.controlParameter 0 D binding.mbPollPeriodParameter Period | "
                       "D · 采集周期参数 Period 的初始值必须为 0–60000 毫秒的整数"};
    // The two binding fields count as references to points, and Gone is listed even though it is
    // missing.
    QTest::newRow("poll parameters are references")
        << QByteArray(R"([{"name": "D", "binding": {"parseMode": "Modbus", "sourceCardId": "M1",
                         "mbPollEnableParameter": "Gone", "mbPollPeriodParameter": "Period"}},
                         {"name": "Period", "initialValue": 100}])")
        << QByteArray() << kCards << false
        << QStringList{"0 D binding.mbPollEnableParameter Gone | 数据点 D", "0 D binding.mbPollPeriodParameter Period | 数据点 D"};
    QTest::newRow("modbus binding")
        << QByteArray(R"([{"name": "D", "binding": {"parseMode": "Modbus", "sourceCardId": "M1", "mbPeriod": -5}}])")
        << QByteArray() << kCards << true
        << QStringList{"binding.modbus 0 D binding  | 控件 D 的 mbPeriod 必须是 0–60000 的整数"};

    const QByteArray canCard = R"([{"id": "C1", "type": "CanConfigCard", "properties": {}}])";
    // A fragment without braces, meant to be pasted into a binding after a comma.
    const QByteArray canSignal = R"("canId": "0x100", "canStartBit": 0, "canBitLength": 8, "sourceCardId": "C1")";
    // ZZ is not hexadecimal. The bad prefix gives two issues: the source counts as incomplete, and
    // the prefix field gets its own message.
    QTest::newRow("prefix of a CAN signal")
        << QByteArray(R"([{"name": "D", "binding": {"parseMode": "CAN信号", "canPrefix": "ZZ", )" + canSignal + "}}]")
        << QByteArray() << canCard << true
        << QStringList{"point.source 0 D binding C1 | D · 来源绑定不完整",
                       "binding.canPrefix 0 D binding.canPrefix  | D · 报文前缀须为有效的 HEX 字节（最多 16 字节），如 62 F1 90"};
    QTest::newRow("whole prefix bytes pass")
        << QByteArray(R"([{"name": "D", "binding": {"parseMode": "CAN信号", "canPrefix": "62 F1", )" + canSignal + "}}]")
        << QByteArray() << canCard << true << QStringList();
    // The same ZZ passes here, because this parse mode finds its signal by key and the prefix is
    // not reviewed.
    QTest::newRow("prefix of a signal name is not checked")
        << QByteArray(R"([{"name": "D", "binding": {"parseMode": "CAN 信号名称", "canPrefix": "ZZ", "key": "Speed",
                         "sourceCardId": "C1"}}])")
        << QByteArray() << canCard << true << QStringList();
    // A conversion may use value but no other point. B fails for its reference and C for its
    // unclosed brackets, both with the same message.
    QTest::newRow("conversion with value passes, with a point or bad syntax fails")
        << "[" + keyPoint("A", R"(, "expression": "value * 2")") + "," + keyPoint("B", R"(, "expression": "T[\"A\"]")")
               + "," + keyPoint("C", R"(, "expression": "((")") + "]"
        << QByteArray() << kCards << true
        << QStringList{"binding.conversion 0 B binding.expression  | B · 换算表达式无效",
                       "binding.conversion 0 C binding.expression  | C · 换算表达式无效"};
    // Fields of the wrong type read as empty. The number 7 and the object with name 5 give one
    // line between them, with an empty name, while the binding given as text counts as incomplete.
    // The null alarm is reviewed as one without id or condition.
    QTest::newRow("wrong types read as defaults")
        << QByteArray(R"([7, {"name": 5, "expression": ["x"]}, {"name": "D", "binding": "text"}])") << QByteArray("[null]")
        << kCards << true
        << QStringList{"point.source 0  binding  |  · 来源绑定不完整", "point.source 0 D binding  | D · 来源绑定不完整",
                       "expression.syntax 1  condition  |  · 表达式语法无效："};
}

void TestPointReview::reviewsPointsAlarmsAndExpressions()
{
    // The names must match the columns declared in the _data function, which Qt Test runs first to
    // fill the table.
    QFETCH(QByteArray, points);
    QFETCH(QByteArray, alarms);
    QFETCH(QByteArray, widgets);
    QFETCH(bool, issueMode);
    QFETCH(QStringList, expected);
    REVIEW_COMPARE(reviewLines(project(points, alarms, widgets), issueMode), expected);
}

QTEST_GUILESS_MAIN(TestPointReview)
#include "tst_pointreview.moc"
