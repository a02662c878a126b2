// Frame sequences: frames back to back with their labels, warnings and assignments,
// the first failing frame ending the call, inputs read once per sequence, and the
// template check of the frame template editor.
#include "core/command/commandencoder.h"

#include <QJsonDocument>
#include <QTest>

#include "common/jsonfixture.h"

using namespace vtl;
namespace CE = vtl::CommandEncoder;

namespace {

using vtltest::obj;
using vtltest::hexOf;

// A: AA cmd 55 (identifier 01 at byte 1); B: BB v16 55; Write: CC 1-byte required "x";
// L: a line template.
QJsonObject templates()
{
    // The entries are picked so that each test can hit one case: "a" has an identifier to warn
    // about, "b" has a two-byte field, "w" has a required field, "l" has a parser other than hex,
    // and "n" is not an object at all.
    return obj("{"
               "\"a\":{\"name\":\"A\",\"parser\":\"hex\",\"parserConfig\":{\"header\":\"AA\",\"footer\":\"55\","
               "\"matchOffset\":1,\"matchBytes\":\"01\",\"fields\":[[\"cmd\",0,1,\"uint8\"]]}},"
               "\"b\":{\"name\":\"B\",\"parser\":\"hex\",\"parserConfig\":{\"header\":\"BB\",\"footer\":\"55\","
               "\"fields\":[[\"v\",0,2,\"uint16\"]]}},"
               "\"w\":{\"name\":\"Write\",\"parser\":\"hex\",\"parserConfig\":{\"header\":\"CC\",\"footer\":\"55\","
               "\"sendRequiredFields\":[\"x\"],\"fields\":[[\"x\",0,1,\"uint8\"]]}},"
               "\"l\":{\"name\":\"L\",\"parser\":\"line\",\"parserConfig\":{}},"
               "\"n\":5"
               "}");
}

// Wraps a JSON array of frames in the settings of a HEX widget. The target and endpoint must reach
// the finished command. The header FF is there to be ignored: if it leaked in, the expected bytes
// would no longer match.
QJsonObject sequence(const QString &frames)
{
    return obj(QStringLiteral("{\"commandMode\":\"HEX\",\"commandTargetId\":\"card\",\"commandEndpoint\":\"e\","
                              "\"frameHeader\":\"FF\",\"sendFrameSequence\":%1}")
                   .arg(frames));
}

} // namespace

// Most tests build settings with sequence(), encode them against templates() and compare the
// bytes, labels or error text. checkTemplateCommand instead passes complete widget settings and
// compares a message, where empty means that the settings passed. No state is kept between the
// tests.
class TestFrameSequence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesBackToBack();
    void failuresNameTheFrame_data();
    void failuresNameTheFrame();
    void inputsReadOncePerSequence();
    void onlyFramesWithWarningsContribute();
    void emptySequenceIsAnEmptyCommand();
    void checkModeReadsNoInput();
    void checkTemplateCommand_data();
    void checkTemplateCommand();
};

void TestFrameSequence::framesBackToBack()
{
    const QJsonObject props = sequence(
        "[{\"sendFrameTemplateId\":\"a\",\"sendFrameFieldBindings\":[{\"field\":\"cmd\",\"value\":\"1\"}]},"
        "{\"sendFrameTemplateId\":\"b\",\"sendFrameFieldBindings\":[{\"field\":\"v\",\"value\":\"258\"}]}]");
    const CommandResult r = CE::frameSequence(props, templates(), {}, CE::FieldEncoding::Send);
    // Shows the error text on failure and leaves the function before the command is dereferenced.
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The widget's own header plays no part; each template frames its own frame.
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 01 55 BB 01 02 55"));
    QCOMPARE(r.command->kind, EncodedCommand::Bytes);
    QCOMPARE(r.command->targetId, QStringLiteral("card"));
    QCOMPARE(r.command->endpoint, QStringLiteral("e"));
    // Each frame record keeps its label and length, so the joined bytes can be split again: 3
    // bytes for AA 01 55 and 4 for BB 01 02 55, where 258 is 0x0102 with the high byte first. The
    // lengths must add up to the 7 bytes sent.
    QCOMPARE(r.command->frames.size(), 2);
    QCOMPARE(r.command->frames.at(0).label, QStringLiteral("1. A"));
    QCOMPARE(r.command->frames.at(0).length, 3);
    QCOMPARE(r.command->frames.at(1).label, QStringLiteral("2. B"));
    QCOMPARE(r.command->frames.at(1).length, 4);
    QCOMPARE(r.command->assignments.size(), 2);
    // Field names get the frame label in front, since two frames may use the same template and the
    // bare name would be ambiguous.
    QCOMPARE(r.command->assignments.at(0).name, QStringLiteral("1. A · cmd"));
    QCOMPARE(r.command->assignments.at(1).name, QStringLiteral("2. B · v"));
    QCOMPARE(r.command->assignments.at(1).valueText, QStringLiteral("258"));
    QVERIFY(r.command->warning.isEmpty());
}

// The frame number in the message is the one-based position in the sequence, so valid frames are
// put in front to move it. Template problems name just the number; field problems also name the
// template.
void TestFrameSequence::failuresNameTheFrame_data()
{
    QTest::addColumn<QString>("frames");
    QTest::addColumn<QString>("error");
    const QString good = QStringLiteral("{\"sendFrameTemplateId\":\"a\",\"sendFrameFieldBindings\":"
                                        "[{\"field\":\"cmd\",\"value\":\"1\"}]}");
    QTest::newRow("missing template second") << "[" + good + ",{\"sendFrameTemplateId\":\"zz\"}]"
                                             << "第 2 帧缺少有效的 HEX 模板";
    QTest::newRow("line template") << "[{\"sendFrameTemplateId\":\"l\"}]" << "第 1 帧缺少有效的 HEX 模板";
    QTest::newRow("template not an object") << "[{\"sendFrameTemplateId\":\"n\"}]" << "第 1 帧缺少有效的 HEX 模板";
    QTest::newRow("element not an object") << "[5]" << "第 1 帧缺少有效的 HEX 模板";
    QTest::newRow("field error in frame 3")
        << "[" + good + "," + good + ",{\"sendFrameTemplateId\":\"w\",\"sendFrameFieldBindings\":[]}]"
        << "第 3 帧 · Write：必填字段 x 缺少发送值";
    // Both frames are bad: 70000 doesn't fit into uint16, whose maximum is 65535, and template zz
    // doesn't exist. Only the first is reported, so encoding stops there.
    QTest::newRow("first failure wins")
        << "[{\"sendFrameTemplateId\":\"b\",\"sendFrameFieldBindings\":[{\"field\":\"v\",\"value\":\"70000\"}]},"
           "{\"sendFrameTemplateId\":\"zz\"}]"
        << "第 1 帧 · B：字段 v 无法按 uint16 编码，请检查输入值";
}

void TestFrameSequence::failuresNameTheFrame()
{
    QFETCH(QString, frames);
    QFETCH(QString, error);
    const CommandResult r = CE::frameSequence(sequence(frames), templates(), {}, CE::FieldEncoding::Send);
    QVERIFY(!r.ok());
    QCOMPARE(r.error, error);
}

// Uses a lookup that returns a new value on each call, so a second read within one sequence would
// show up in the bytes as well as in the counter.
void TestFrameSequence::inputsReadOncePerSequence()
{
    const QJsonObject props = sequence(
        "[{\"sendFrameTemplateId\":\"a\",\"sendFrameFieldBindings\":[{\"field\":\"cmd\",\"inputId\":\"@widget:s\"}]},"
        "{\"sendFrameTemplateId\":\"b\",\"sendFrameFieldBindings\":[{\"field\":\"v\",\"inputId\":\"@widget:s\"}]},"
        "{\"sendFrameTemplateId\":\"a\",\"sendFrameFieldBindings\":[{\"field\":\"cmd\",\"inputId\":\"@widget:gone\"}]}]");
    int reads = 0;
    int value = 7;
    QStringList asked;
    // The lambda captures the counters by reference, so its value keeps rising across both
    // sequences: 7 for the first call, 8 for the second. An unknown id gives nullopt, which means
    // no valid value.
    const CE::InputLookup inputs = [&](const QString &id) -> std::optional<CE::InputValue> {
        ++reads;
        asked.append(id);
        if (id == u"@widget:s")
            return CE::InputValue{QVariant(qint64(value++)), QString()};
        return std::nullopt;
    };
    CommandResult r = CE::frameSequence(props, templates(), inputs, CE::FieldEncoding::Send);
    QCOMPARE(r.error, QStringLiteral("第 3 帧 · A：字段 cmd 的输入来源 @widget:gone 没有有效值"));
    // Frames 1 and 2 share @widget:s, yet it was asked for once. The failing frame 3 adds the
    // second request.
    QCOMPARE(asked, (QStringList{"@widget:s", "@widget:gone"}));

    // Two frames with the same input see the same value, read once.
    QJsonObject twoFrames = props;
    // QJsonArray is a value type, so this is a copy; it has to be inserted back into the object
    // after the edit.
    QJsonArray list = twoFrames.value(QStringLiteral("sendFrameSequence")).toArray();
    list.removeLast();
    list.append(obj("{\"sendFrameTemplateId\":\"b\",\"sendFrameFieldBindings\":[{\"field\":\"v\",\"value\":\"1\"}]}"));
    twoFrames.insert(QStringLiteral("sendFrameSequence"), list);
    reads = 0;
    r = CE::frameSequence(twoFrames, templates(), inputs, CE::FieldEncoding::Send);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(reads, 1);
    // The 08 in both of the first two frames shows that the value was read again for this call and
    // then shared. Values are remembered for one sequence, not from one call to the next.
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 08 55 BB 00 08 55 BB 00 01 55"));
}

void TestFrameSequence::onlyFramesWithWarningsContribute()
{
    // Frame 1 carries A's identifier; frames 2 and 3 overwrite it with another command byte.
    const QJsonObject props = sequence(
        "[{\"sendFrameTemplateId\":\"a\",\"sendFrameFieldBindings\":[{\"field\":\"cmd\",\"value\":\"1\"}]},"
        "{\"sendFrameTemplateId\":\"a\",\"sendFrameFieldBindings\":[{\"field\":\"cmd\",\"value\":\"2\"}]},"
        "{\"sendFrameTemplateId\":\"b\",\"sendFrameFieldBindings\":[{\"field\":\"v\",\"value\":\"1\"}]},"
        "{\"sendFrameTemplateId\":\"a\",\"sendFrameFieldBindings\":[{\"field\":\"cmd\",\"value\":\"3\"}]}]");
    const CommandResult r = CE::frameSequence(props, templates(), {}, CE::FieldEncoding::Send);
    QVERIFY2(r.ok(), qPrintable(r.error));
    const QString notice = QStringLiteral("发送内容与接收模板的命令字不同（从字节 1 开始，接收匹配 01）。");
    // Frames 2 and 4 send 02 and 03 where template A expects 01 at byte 1, so each adds one line.
    // Frame 1 matches and template B has no match bytes, so neither leaves a blank line behind.
    QCOMPARE(r.command->warning, QStringLiteral("2. A · ") + notice + QStringLiteral("\n4. A · ") + notice);
}

// An empty array is still a sequence: the result is a command with no bytes that keeps its target,
// not an error. Callers that want to skip such a command have to look at the bytes.
void TestFrameSequence::emptySequenceIsAnEmptyCommand()
{
    const CommandResult r = CE::frameSequence(sequence("[]"), templates(), {}, CE::FieldEncoding::Send);
    QVERIFY(r.ok());
    QVERIFY(r.command->bytes.isEmpty());
    QVERIFY(r.command->frames.isEmpty());
    QCOMPARE(r.command->targetId, QStringLiteral("card"));
}

// Check mode validates a frame without live values. The field is written as zero, giving BB 00 00
// 55, and the counter proves that the lookup was not called even though one was supplied.
void TestFrameSequence::checkModeReadsNoInput()
{
    const QJsonObject props = sequence(
        "[{\"sendFrameTemplateId\":\"b\",\"sendFrameFieldBindings\":[{\"field\":\"v\",\"inputId\":\"@widget:s\","
        "\"valueExpression\":\"value * 2\"}]}]");
    int reads = 0;
    const CE::InputLookup inputs = [&reads](const QString &) -> std::optional<CE::InputValue> {
        ++reads;
        return CE::InputValue{QVariant(qint64(1)), QString()};
    };
    const CommandResult r = CE::frameSequence(props, templates(), inputs, CE::FieldEncoding::Check);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("BB 00 00 55"));
    QCOMPARE(reads, 0);
}

void TestFrameSequence::checkTemplateCommand_data()
{
    QTest::addColumn<QString>("props");
    QTest::addColumn<QString>("error");
    // Without a sequence or template fields there is nothing for this check to look at, so the
    // unusable HEX text "zz" is not reported.
    QTest::newRow("neither sequence nor fields") << "{\"commandMode\":\"HEX\",\"command\":\"zz\"}" << "";
    // The expression is rejected although no input is read, so its form is checked by itself: it
    // may refer to the input only as value.
    QTest::newRow("sequence with bad expression")
        << "{\"commandMode\":\"HEX\",\"sendFrameSequence\":[{\"sendFrameTemplateId\":\"b\",\"sendFrameFieldBindings\":"
           "[{\"field\":\"v\",\"inputId\":\"@widget:s\",\"valueExpression\":\"T['p']\"}]}]}"
        << "第 1 帧 · B：字段 v：数值换算表达式只支持用 value 引用当前输入值";
    // Binding the required field x to an input satisfies the requirement; the input's current
    // value is not needed for that.
    QTest::newRow("sequence fine") << "{\"commandMode\":\"HEX\",\"sendFrameSequence\":[{\"sendFrameTemplateId\":\"w\","
                                      "\"sendFrameFieldBindings\":[{\"field\":\"x\",\"inputId\":\"@widget:s\"}]}]}"
                                   << "";
    QTest::newRow("template fields without template")
        << "{\"commandMode\":\"HEX\",\"sendUseTemplateFields\":true,\"sendFrameTemplateId\":\"l\"}"
        << "请选择包含字段的 HEX 帧模板";
    // The same problem as in a sequence, but the message carries no frame number or template name,
    // because there is just one frame.
    QTest::newRow("template fields, required missing")
        << "{\"commandMode\":\"HEX\",\"sendUseTemplateFields\":true,\"sendFrameTemplateId\":\"w\","
           "\"sendFrameFieldBindings\":[]}"
        << "必填字段 x 缺少发送值";
    QTest::newRow("template fields fed by input")
        << "{\"commandMode\":\"CAN\",\"canId\":\"1\",\"sendUseTemplateFields\":true,\"sendFrameTemplateId\":\"b\","
           "\"sendFrameFieldBindings\":[{\"field\":\"v\",\"inputId\":\"@widget:s\"}]}"
        << "";
    // The fields themselves are fine here. The check goes on to the CAN settings and reports the
    // missing id, which the row above supplies as canId.
    QTest::newRow("CAN template fields without id")
        << "{\"commandMode\":\"CAN\",\"sendUseTemplateFields\":true,\"sendFrameTemplateId\":\"b\","
           "\"sendFrameFieldBindings\":[{\"field\":\"v\",\"value\":\"1\"}]}"
        << "CAN 模式请填写报文名或 CAN ID";
}

void TestFrameSequence::checkTemplateCommand()
{
    QFETCH(QString, props);
    QFETCH(QString, error);
    QCOMPARE(CE::checkTemplateCommand(obj(props), templates()), error);
}

QTEST_GUILESS_MAIN(TestFrameSequence)
#include "tst_framesequence.moc"
