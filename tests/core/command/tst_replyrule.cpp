// Which commands wait for a device reply, how their reply rule is read and refused, and
// how replies are classified: containment for streams, prefixes and UDS
// response-pending answers for CAN.
#include "core/command/commandencoder.h"
#include "core/command/replyrule.h"
#include "core/project/widgetreview.h"

#include "commandoracle.h"
#include "writetestutil.h"

#include <QJsonArray>
#include <QTest>

using namespace vtl;
using writetest::props;
namespace CE = vtl::CommandEncoder;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

ReplyRule ruleOf(const char *json)
{
    QString error;
    const std::optional<ReplyRule> rule = CE::replyRule(props(json), &error);
    if (!rule)
        qFatal("fixture rule %s refused: %s", json, qPrintable(error));
    return *rule;
}

const QString kBadCanId = QStringLiteral("CAN ID 无效: %1（十六进制，如 102 或 18FF50E5）");

} // namespace

class TestReplyRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whichCommandsWait_data();
    void whichCommandsWait();
    void timeoutIsClamped_data();
    void timeoutIsClamped();
    void readingRefusals_data();
    void readingRefusals();
    void refusalWithoutErrorString();
    void readsConditionsByMode();
    void readsReplyIdentifier_data();
    void readsReplyIdentifier();
    void messagesTrimmedWithDefaults();
    void matchTextContainment_data();
    void matchTextContainment();
    void matchTextDecodesGbk();
    void matchBytesPrefixAndPending_data();
    void matchBytesPrefixAndPending();
    void reviewReportsReplyRuleOfWaitingCanCommands_data();
    void reviewReportsReplyRuleOfWaitingCanCommands();
};

void TestReplyRule::whichCommandsWait_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<bool>("supports");
    QTest::addColumn<bool>("waits");

    const auto row = [](const char *name, const char *json, bool supports, bool waits) {
        QTest::newRow(name) << props(json) << supports << waits;
    };
    row("text default mode", "{'waitForReply':true}", true, true);
    row("text by name", "{'commandMode':'文本','waitForReply':true}", true, true);
    row("json", "{'commandMode':'JSON','waitForReply':true}", true, true);
    row("hex", "{'commandMode':'HEX','waitForReply':true}", true, true);
    row("can", "{'commandMode':'CAN','waitForReply':true}", true, true);
    row("not asked", "{'commandMode':'HEX'}", true, false);
    row("asked false", "{'commandMode':'HEX','waitForReply':false}", true, false);
    // The flag is a JSON bool; other forms do not ask for a wait.
    row("flag as number", "{'commandMode':'HEX','waitForReply':1}", true, false);
    row("flag as text", "{'commandMode':'HEX','waitForReply':'true'}", true, false);

    row("modbus", "{'commandMode':'Modbus','waitForReply':true}", false, false);
    row("s7", "{'commandMode':'S7','waitForReply':true}", false, false);
    row("lower-case json is unknown", "{'commandMode':'json','waitForReply':true}", false, false);
    row("mode stored as number", "{'commandMode':3,'waitForReply':true}", false, false);

    row("hold to jog", "{'commandMode':'HEX','triggerMode':'按住点动','waitForReply':true}", false, false);
    row("send on press", "{'commandMode':'HEX','triggerMode':'按下即发','waitForReply':true}", true, true);

    row("repeat period", "{'commandMode':'文本','sendIntervalMs':500,'waitForReply':true}", false, false);
    row("period 60000", "{'commandMode':'HEX','sendIntervalMs':60000,'waitForReply':true}", false, false);
    row("period over the limit is none", "{'commandMode':'HEX','sendIntervalMs':60001,'waitForReply':true}", true,
        true);
    row("period ignored on press", "{'commandMode':'HEX','triggerMode':'按下即发','sendIntervalMs':500,'waitForReply':true}",
        true, true);
    row("period as text is none", "{'commandMode':'HEX','sendIntervalMs':'500','waitForReply':true}", true, true);

    row("can cycle on click", "{'commandMode':'CAN','canCycle':100,'waitForReply':true}", false, false);
    row("can cycle on press", "{'commandMode':'CAN','triggerMode':'按下即发','canCycle':100,'waitForReply':true}", true,
        true);
    row("can cycle as text", "{'commandMode':'CAN','canCycle':' 100 ','waitForReply':true}", false, false);
    row("can cycle true is 1", "{'commandMode':'CAN','canCycle':true,'waitForReply':true}", false, false);
    row("can cycle zero", "{'commandMode':'CAN','canCycle':0,'waitForReply':true}", true, true);
    row("can cycle negative", "{'commandMode':'CAN','canCycle':-5,'waitForReply':true}", true, true);
    row("can cycle unreadable", "{'commandMode':'CAN','canCycle':'fast','waitForReply':true}", true, true);
    row("can cycle null", "{'commandMode':'CAN','canCycle':null,'waitForReply':true}", true, true);
    row("cycle only matters for can", "{'commandMode':'HEX','canCycle':100,'waitForReply':true}", true, true);
}

void TestReplyRule::whichCommandsWait()
{
    QFETCH(QJsonObject, properties);
    QFETCH(bool, supports);
    QFETCH(bool, waits);
    QCOMPARE(CE::supportsReply(properties), supports);
    QCOMPARE(CE::waitForReply(properties), waits);
}

void TestReplyRule::timeoutIsClamped_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<int>("timeoutMs");

    QTest::newRow("missing") << props("{}") << 1000;
    QTest::newRow("null") << props("{'replyTimeoutMs':null}") << 1000;
    QTest::newRow("numeric text") << props("{'replyTimeoutMs':'3000'}") << 1000;
    QTest::newRow("bool") << props("{'replyTimeoutMs':true}") << 1000;
    QTest::newRow("in range") << props("{'replyTimeoutMs':2500}") << 2500;
    QTest::newRow("fraction truncated") << props("{'replyTimeoutMs':2500.7}") << 2500;
    QTest::newRow("below 10") << props("{'replyTimeoutMs':5}") << 10;
    QTest::newRow("negative") << props("{'replyTimeoutMs':-1}") << 10;
    QTest::newRow("fraction below 10 raised first") << props("{'replyTimeoutMs':9.9}") << 10;
    QTest::newRow("lower limit") << props("{'replyTimeoutMs':10}") << 10;
    QTest::newRow("upper limit") << props("{'replyTimeoutMs':60000}") << 60000;
    QTest::newRow("above 60000") << props("{'replyTimeoutMs':90000}") << 60000;
    QTest::newRow("huge") << props("{'replyTimeoutMs':1e300}") << 60000;
    QTest::newRow("can mode same rule") << props("{'commandMode':'CAN','replyTimeoutMs':75}") << 75;
}

void TestReplyRule::timeoutIsClamped()
{
    QFETCH(QJsonObject, properties);
    QFETCH(int, timeoutMs);
    const std::optional<ReplyRule> rule = CE::replyRule(properties);
    QVERIFY(rule);
    QCOMPARE(rule->timeoutMs, timeoutMs);
}

void TestReplyRule::readingRefusals_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QString>("error");

    const QString success = QStringLiteral("成功条件不是有效的 HEX 字节");
    const QString failure = QStringLiteral("失败条件不是有效的 HEX 字节");
    const auto row = [](const char *name, const char *json, const QString &error) {
        QTest::newRow(name) << props(json) << error;
    };
    row("can bad identifier", "{'commandMode':'CAN','replyCanId':' xyz '}", kBadCanId.arg("xyz"));
    row("can identifier nine digits", "{'commandMode':'CAN','replyCanId':'123456789'}", kBadCanId.arg("123456789"));
    row("can identifier over 29 bits", "{'commandMode':'CAN','replyCanId':'20000000'}", kBadCanId.arg("20000000"));
    row("can identifier bare 0x", "{'commandMode':'CAN','replyCanId':'0x'}", kBadCanId.arg("0x"));
    row("identifier before conditions", "{'commandMode':'CAN','replyCanId':'G1','replySuccess':'ZZ'}",
        kBadCanId.arg("G1"));
    row("hex success", "{'commandMode':'HEX','replySuccess':'ZZ'}", success);
    row("success before failure", "{'commandMode':'HEX','replySuccess':'ZZ','replyFailure':'QQ'}", success);
    row("hex failure", "{'commandMode':'HEX','replySuccess':'AA 55','replyFailure':'GG'}", failure);
    row("can failure", "{'commandMode':'CAN','replySuccess':'62','replyFailure':'7F G'}", failure);
    row("0x prefix is no hex byte", "{'commandMode':'CAN','replySuccess':'0x62'}", success);

    row("text conditions are not hex", "{'commandMode':'文本','replySuccess':'ZZ','replyFailure':'QQ'}", QString());
    row("identifier only read for can", "{'commandMode':'HEX','replyCanId':'xyz'}", QString());
    row("blank conditions", "{'commandMode':'CAN','replyCanId':'  ','replySuccess':'   ','replyFailure':''}",
        QString());
    row("odd digit count", "{'commandMode':'HEX','replySuccess':'A55'}", QString());
    row("conditions of other types read as empty", "{'commandMode':'HEX','replySuccess':62,'replyFailure':[1]}",
        QString());
}

void TestReplyRule::readingRefusals()
{
    QFETCH(QJsonObject, properties);
    QFETCH(QString, error);
    QString message = QStringLiteral("untouched");
    const std::optional<ReplyRule> rule = CE::replyRule(properties, &message);
    QCOMPARE(rule.has_value(), error.isEmpty());
    QCOMPARE(message, error.isEmpty() ? QStringLiteral("untouched") : error);
}

void TestReplyRule::refusalWithoutErrorString()
{
    QVERIFY(!CE::replyRule(props("{'commandMode':'CAN','replyCanId':'xyz'}"), nullptr));
    QVERIFY(!CE::replyRule(props("{'commandMode':'HEX','replySuccess':'ZZ'}"), nullptr));
    QVERIFY(!CE::replyRule(props("{'commandMode':'HEX','replyFailure':'ZZ'}"), nullptr));
}

void TestReplyRule::readsConditionsByMode()
{
    const ReplyRule text = ruleOf("{'commandMode':'JSON','replySuccess':' ok ','replyFailure':'AA'}");
    QVERIFY(!text.bytesMode);
    QVERIFY(!text.isCan);
    QCOMPARE(text.successText, QStringLiteral(" ok ")); // untrimmed
    QCOMPARE(text.failureText, QStringLiteral("AA"));
    QVERIFY(text.successBytes.isEmpty());
    QVERIFY(text.failureBytes.isEmpty());

    const ReplyRule bytes = ruleOf("{'commandMode':'HEX','replySuccess':' aa 55 ','replyFailure':'7f','replyCanId':'123'}");
    QVERIFY(bytes.bytesMode);
    QVERIFY(!bytes.isCan);
    QVERIFY(!bytes.hasCanId);
    QCOMPARE(bytes.successBytes, hex("AA55"));
    QCOMPARE(bytes.failureBytes, hex("7F"));
    QVERIFY(bytes.successText.isEmpty());
    QVERIFY(bytes.failureText.isEmpty());

    const ReplyRule can = ruleOf("{'commandMode':'CAN','replySuccess':'   '}");
    QVERIFY(can.bytesMode);
    QVERIFY(can.isCan);
    QVERIFY(!can.hasCanId);
    QVERIFY(can.successBytes.isEmpty());
}

void TestReplyRule::readsReplyIdentifier_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<quint32>("canId");
    QTest::addColumn<bool>("extended");

    QTest::newRow("standard") << props("{'commandMode':'CAN','replyCanId':'7E8'}") << 0x7E8u << false;
    QTest::newRow("0x and spaces") << props("{'commandMode':'CAN','replyCanId':'  0x123 '}") << 0x123u << false;
    QTest::newRow("largest standard") << props("{'commandMode':'CAN','replyCanId':'7FF'}") << 0x7FFu << false;
    QTest::newRow("above 7FF is extended") << props("{'commandMode':'CAN','replyCanId':'800'}") << 0x800u << true;
    QTest::newRow("eight digits are extended") << props("{'commandMode':'CAN','replyCanId':'00000123'}") << 0x123u
                                               << true;
    QTest::newRow("29-bit") << props("{'commandMode':'CAN','replyCanId':'18DAF110'}") << 0x18DAF110u << true;
    QTest::newRow("number read as its text") << props("{'commandMode':'CAN','replyCanId':123}") << 0x123u << false;
}

void TestReplyRule::readsReplyIdentifier()
{
    QFETCH(QJsonObject, properties);
    QFETCH(quint32, canId);
    QFETCH(bool, extended);
    QString error;
    const std::optional<ReplyRule> rule = CE::replyRule(properties, &error);
    QVERIFY2(rule, qPrintable(error));
    QVERIFY(rule->hasCanId);
    QCOMPARE(rule->canId, canId);
    QCOMPARE(rule->canIdExtended, extended);
}

void TestReplyRule::messagesTrimmedWithDefaults()
{
    const ReplyRule defaults = ruleOf("{'replySuccessText':'   ','replyFailureText':5}");
    QCOMPARE(defaults.successMessage, QStringLiteral("设置成功"));
    QCOMPARE(defaults.failureMessage, QStringLiteral("设置失败"));

    const ReplyRule own = ruleOf("{'replySuccessText':' 已启动 ','replyFailureText':'\\t未启动\\n'}");
    QCOMPARE(own.successMessage, QStringLiteral("已启动"));
    QCOMPARE(own.failureMessage, QStringLiteral("未启动"));
}

void TestReplyRule::matchTextContainment_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("expected");

    const auto row = [](const char *name, const char *json, const QByteArray &reply, int expected) {
        QTest::newRow(name) << props(json) << reply << expected;
    };
    row("no conditions, any reply", "{}", "x", 1);
    row("no conditions, empty reply", "{}", "", 0);
    row("only failure, reply without it", "{'replyFailure':'ERR'}", "all fine", 0);
    row("only failure, reply with it", "{'replyFailure':'ERR'}", "E1 ERR 2", 2);
    row("failure tested first", "{'replySuccess':'OK','replyFailure':'ERR'}", "OK ERR", 2);
    row("success contained", "{'replySuccess':'OK','replyFailure':'ERR'}", "<OK>\r\n", 1);
    row("neither yet", "{'replySuccess':'OK','replyFailure':'ERR'}", "O", 0);
    row("case-sensitive", "{'replySuccess':'ok'}", "OK", 0);
    row("untrimmed condition", "{'replySuccess':' OK'}", "OK", 0);
    row("json mode", "{'commandMode':'JSON','replySuccess':'\\\"ok\\\":true'}", "{\"ok\":true}", 1);

    row("hex contained anywhere", "{'commandMode':'HEX','replySuccess':'AA 55'}", hex("01AA5502"), 1);
    row("hex split bytes do not match", "{'commandMode':'HEX','replySuccess':'AA 55'}", hex("AA0155"), 0);
    row("hex failure first", "{'commandMode':'HEX','replySuccess':'AA','replyFailure':'EE'}", hex("AAEE"), 2);
    row("hex only failure", "{'commandMode':'HEX','replyFailure':'EE'}", hex("AA"), 0);
    row("hex no conditions", "{'commandMode':'HEX'}", hex("00"), 1);
    row("hex empty reply", "{'commandMode':'HEX'}", QByteArray(), 0);
    // The text "AA" is not the byte 0xAA.
    row("hex compares bytes, not text", "{'commandMode':'HEX','replySuccess':'AA'}", "AA", 0);
    row("can stream contained", "{'commandMode':'CAN','replySuccess':'62'}", hex("0062"), 1);
}

void TestReplyRule::matchTextContainment()
{
    QFETCH(QJsonObject, properties);
    QFETCH(QByteArray, reply);
    QFETCH(int, expected);
    const std::optional<ReplyRule> rule = CE::replyRule(properties);
    QVERIFY(rule);
    QCOMPARE(rule->matchText(reply, QStringLiteral("utf-8")), expected);
}

void TestReplyRule::matchTextDecodesGbk()
{
    // The device answers in GBK; python3's cp936 codec supplies the reply bytes.
    const QString reply = QStringLiteral("状态：设置完成");
    QStringList encoded;
    VTL_COMMAND_ORACLE(QStringLiteral("cp936_line_oracle.py"),
                       QJsonDocument(QJsonArray{reply, QString()}).toJson(QJsonDocument::Compact) + '\n', &encoded);
    QCOMPARE(encoded.size(), 1);
    const QByteArray bytes = QByteArray::fromHex(encoded.first().toLatin1());

    const ReplyRule rule = ruleOf("{'replySuccess':'完成','replyFailure':'失败'}");
    QCOMPARE(rule.matchText(bytes, QStringLiteral("gbk")), 1);
    // The same bytes read as UTF-8 do not contain the condition.
    QCOMPARE(rule.matchText(bytes, QStringLiteral("utf-8")), 0);

    const ReplyRule failing = ruleOf("{'replySuccess':'设置','replyFailure':'完成'}");
    QCOMPARE(failing.matchText(bytes, QStringLiteral("gbk")), 2);
}

void TestReplyRule::matchBytesPrefixAndPending_data()
{
    QTest::addColumn<QString>("success");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("pending");

    const auto row = [](const char *name, const char *success, const char *failure, const char *reply,
                        int expected, bool pending) {
        QTest::newRow(name) << QString::fromLatin1(success) << QString::fromLatin1(failure) << hex(reply)
                            << expected << pending;
    };
    row("positive response", "62", "", "62F190", 1, false);
    row("prefix only", "62", "", "0062", 0, false);
    row("hex rule does not search", "AA 55", "", "01AA5502", 0, false);
    row("pending before answer", "62", "", "7F2278", 0, true);
    row("final negative response", "62", "", "7F2231", 0, false);
    row("success written for pending", "7F 22 78", "", "7F2278", 1, false);
    row("success 7F takes pending", "7F", "", "7F2278", 1, false);
    row("success for other pending service", "7F 31 78", "", "7F2278", 0, true);
    row("short failure keeps pending", "", "7F 22", "7F2278", 0, true);
    row("short failure on final answer", "", "7F 22", "7F2231", 2, false);
    row("failure 7F keeps pending", "62", "7F", "7F2278", 0, true);
    row("failure 7F on final answer", "62", "7F", "7F2231", 2, false);
    row("three-byte failure for pending", "62", "7F 22 78", "7F2278", 2, false);
    row("three-byte failure of other service", "62", "7F 31 78", "7F2278", 0, true);
    row("failure before success", "62", "62 00", "6200", 2, false);
    row("no conditions, pending", "", "", "7F2278", 0, true);
    row("no conditions, pending with data", "", "", "7F227800", 0, true);
    row("no conditions, any reply", "", "", "01", 1, false);
    row("no conditions, empty data", "", "", "", 1, false);
    row("only failure, other reply", "", "7F", "62", 0, false);
    row("two bytes are not pending", "62", "", "7F78", 0, false);
    row("two bytes without conditions", "", "", "7F78", 1, false);
    row("third byte decides pending", "62", "", "7F7822", 0, false);
    row("reply shorter than condition", "62 F1 90", "", "62F1", 0, false);
}

void TestReplyRule::matchBytesPrefixAndPending()
{
    QFETCH(QString, success);
    QFETCH(QString, failure);
    QFETCH(QByteArray, reply);
    QFETCH(int, expected);
    QFETCH(bool, pending);

    const QJsonObject properties{{QStringLiteral("commandMode"), QStringLiteral("CAN")},
                                 {QStringLiteral("replySuccess"), success},
                                 {QStringLiteral("replyFailure"), failure}};
    const std::optional<ReplyRule> rule = CE::replyRule(properties);
    QVERIFY(rule);
    bool isPending = !pending; // the flag must be written either way
    QCOMPARE(rule->matchBytes(reply, &isPending), expected);
    QCOMPARE(isPending, pending);
    QCOMPARE(rule->matchBytes(reply, nullptr), expected);
}

void TestReplyRule::reviewReportsReplyRuleOfWaitingCanCommands_data()
{
    QTest::addColumn<QJsonObject>("widget");
    QTest::addColumn<QString>("message");

    const auto row = [](const char *name, const char *json, const QString &message) {
        QTest::newRow(name) << props(json) << message;
    };
    row("bad success", "{'id':'b','type':'PushButton','properties':{'commandMode':'CAN','waitForReply':true,'replySuccess':'ZZ'}}",
        QStringLiteral("b · 成功条件不是有效的 HEX 字节"));
    row("bad failure", "{'id':'b','type':'PushButton','properties':{'commandMode':'CAN','waitForReply':true,'replyFailure':'ZZ'}}",
        QStringLiteral("b · 失败条件不是有效的 HEX 字节"));
    row("bad identifier", "{'id':'b','type':'PushButton','properties':{'commandMode':'CAN','waitForReply':true,'replyCanId':'xyz'}}",
        QStringLiteral("b · ") + kBadCanId.arg("xyz"));
    row("not waiting", "{'id':'b','type':'PushButton','properties':{'commandMode':'CAN','replySuccess':'ZZ'}}", QString());
    row("cyclic command does not wait", "{'id':'b','type':'PushButton','properties':{'commandMode':'CAN','canCycle':100,'waitForReply':true,'replySuccess':'ZZ'}}",
        QString());
    row("jogged command does not wait", "{'id':'b','type':'PushButton','properties':{'commandMode':'CAN','triggerMode':'按住点动','waitForReply':true,'replySuccess':'ZZ'}}",
        QString());
    row("only can commands reviewed", "{'id':'b','type':'PushButton','properties':{'commandMode':'HEX','waitForReply':true,'replySuccess':'ZZ'}}",
        QString());
    row("valid rule", "{'id':'b','type':'PushButton','properties':{'commandMode':'CAN','waitForReply':true,'replyCanId':'7E8','replySuccess':'62'}}",
        QString());
}

void TestReplyRule::reviewReportsReplyRuleOfWaitingCanCommands()
{
    QFETCH(QJsonObject, widget);
    QFETCH(QString, message);
    const ProjectIssues issues = reviewWidget(widget, {});
    if (message.isEmpty()) {
        QVERIFY(issues.isEmpty());
        return;
    }
    QCOMPARE(issues.size(), 1);
    QCOMPARE(issues.first().code, QStringLiteral("widget.reply"));
    QCOMPARE(issues.first().field, QStringLiteral("waitForReply"));
    QCOMPARE(issues.first().value, QString());
    QCOMPARE(issues.first().message, message);
}

QTEST_GUILESS_MAIN(TestReplyRule)
#include "tst_replyrule.moc"
