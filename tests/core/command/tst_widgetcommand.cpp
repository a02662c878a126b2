// The widget command entry: which encoder a press, a release, a switch state, a value
// or a choice reaches in every send mode, as one table of results.

#include "writetestutil.h"

#include "core/command/commandencoder.h"

#include <QTest>

using namespace vtl;
using writetest::props;
using writetest::requestText;
namespace CE = vtl::CommandEncoder;

namespace {

// A short text for any result: what was sent, or the error, or nothing.
QString describe(const CommandResult &r)
{
    // The error is read only when no command was made, so a result that held both would show as
    // the command alone. A result with neither is valid and reads "nothing", which the rows for
    // blank commands rely on.
    if (!r.command)
        return r.error.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("error:") + r.error;
    const EncodedCommand &c = *r.command;
    QString text;
    switch (c.kind) {
    case EncodedCommand::Bytes:
        text = QStringLiteral("bytes:") + QString::fromLatin1(c.bytes.toHex());
        break;
    case EncodedCommand::Modbus:
        text = QStringLiteral("modbus:") + requestText(c.modbus);
        break;
    case EncodedCommand::S7Write:
        text = QStringLiteral("s7:") + QString::fromLatin1(c.s7Data.toHex());
        break;
    case EncodedCommand::CanMessage:
        // Four parts: signal text, payload bytes, payload error, cycle. An absent payload or cycle
        // prints "-", which keeps an unset cycle apart from a cycle of 0. The four texts go into
        // one arg() call, so a percent sign inside one of them is not taken for a place marker.
        text = QStringLiteral("can:%1|%2|%3|%4")
                   .arg(c.can.signalText,
                        c.can.payload ? QString::fromLatin1(c.can.payload->toHex()) : QStringLiteral("-"),
                        c.can.payloadError,
                        c.can.cycleMs ? QString::number(*c.can.cycleMs) : QStringLiteral("-"));
        break;
    default:
        // Any other kind shows its number, so a row that gets an unexpected kind fails with a
        // readable text.
        text = QStringLiteral("kind %1").arg(int(c.kind));
    }
    // Each input that went into the command adds its name and value, as in "{a=5}"; the converted
    // text follows after ">" only where there is one.
    for (const ValueAssignment &a : c.assignments)
        text += QStringLiteral(" {%1=%2%3}")
                    .arg(a.name, a.valueText, a.convertedText.isEmpty() ? QString() : u'>' + a.convertedText);
    return text;
}

// An input look-up with two known ids that counts how often each id is asked.
struct Inputs
{
    QHash<QString, int> asked;

    CE::InputLookup function()
    {
        // The function captures this, so the Inputs object must outlive every call made through
        // it.
        return [this](const QString &id) -> std::optional<CE::InputValue> {
            // Counted before the id is judged, so unknown ids are counted too.
            ++asked[id];
            if (id == u"@widget:a")
                return CE::InputValue{5, QString()};
            // This input carries a display name, which the assignments show: "{温度计=21.5}". The one
            // above has an empty name and appears as "a", the part of its id after the colon.
            if (id == u"@widget:t")
                return CE::InputValue{21.5, QStringLiteral("温度计")};
            // Any other id has no value; the rows with "@widget:w1" and "@point:空" count on this
            // to reach their errors.
            return std::nullopt;
        };
    }
};

} // namespace

// Qt Test runs each private slot as a test and calls decidesByMode once for every row that
// decidesByMode_data adds.
class TestWidgetCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decidesByMode_data();
    void decidesByMode();
    void asksEachInputOncePerPress();
    void resetsLayoutAndKeepsProperties();
};

void TestWidgetCommand::decidesByMode_data()
{
    QTest::addColumn<QString>("op"); // press, release, on, off, value:<text>, option:<label>|<value>
    QTest::addColumn<QJsonObject>("properties");
    // Written in the form describe() gives, so one column covers bytes, requests, errors and
    // nothing.
    QTest::addColumn<QString>("expected");

    // Presses: the decision order.
    QTest::newRow("sequence beats template fields")
        << "press"
        << props("{'commandMode':'HEX','sendUseTemplateFields':true,'sendFrameSequence':[{'sendFrameTemplateId':'x'}]}")
        << "error:第 1 帧缺少有效的 HEX 模板";
    // The template fields decide before the mode does: the HEX template is asked for although the
    // mode is CAN.
    QTest::newRow("template fields") << "press" << props("{'commandMode':'CAN','sendUseTemplateFields':true}")
                                     << "error:请选择包含字段的 HEX 帧模板";
    QTest::newRow("blank command sends nothing") << "press" << props("{'command':'   '}") << "nothing";
    // The blanks around PING are trimmed and CR LF is added when no commandNewline is given: 50 49
    // 4e 47 0d 0a.
    QTest::newRow("text command") << "press" << props("{'command':' PING '}") << "bytes:50494e470d0a";
    QTest::newRow("input list a string") << "press" << props("{'command':'PING','commandInputs':'x'}")
                                         << "error:输入列表必须是数组";
    // An explicit null counts as a list that is there but malformed. It does not fall back to the
    // command as the empty array in the next row does.
    QTest::newRow("input list null") << "press" << props("{'command':'PING','commandInputs':null}")
                                     << "error:输入列表必须是数组";
    QTest::newRow("empty input list uses the command") << "press" << props("{'command':'PING','commandInputs':[]}")
                                                       << "bytes:50494e470d0a";
    // {p1} becomes 21.5, so the bytes spell "V21.5" followed by CR LF.
    QTest::newRow("text input list")
        << "press" << props("{'commandTemplate':'V{p1}','commandInputs':[{'inputId':'@widget:t','variable':'p1'}]}")
        << "bytes:5632312e350d0a {温度计=21.5}";
    // The list is neither used nor reported here: only the command "7" goes out, as 37, and the
    // newline choice 无 leaves out the CR LF.
    QTest::newRow("JSON inputs unused without jsonUseInputs")
        << "press"
        << props("{'commandMode':'JSON','command':'7','commandInputs':[{'inputId':'@widget:a'}],'commandJsonNewline':'无'}")
        << "bytes:37";
    QTest::newRow("hex command") << "press" << props("{'commandMode':'HEX','command':'01 0a'}") << "bytes:010a";
    // The uint8 input 5 fills one byte after AA. HEX mode adds no line ending.
    QTest::newRow("hex list") << "press"
                              << props("{'commandMode':'HEX','commandTemplate':'AA {p1}','commandInputs':[{'inputId':'@widget:a','dataType':'uint8'}]}")
                              << "bytes:aa05 {a=5}";
    // Text that is not HEX still yields a command, with the fault kept in its payload error
    // instead of the result's error. The canCycle of 100 comes out as 0, so a press does not start
    // a cycle.
    QTest::newRow("can list sends once")
        << "press"
        << props("{'commandMode':'CAN','canId':'0x10','canCycle':100,'commandTemplate':'v={p1}','commandInputs':[{'inputId':'@widget:a'}]}")
        << "can:v=5|-|CAN 数据不是有效的 HEX: v=|0 {a=5}";
    // Read with requestText: slave 1, function 3, address 0, count 1, no values, bit -1 for no
    // bit, action 0.
    QTest::newRow("modbus button defaults to 03") << "press" << props("{'commandMode':'Modbus'}")
                                                  << "modbus:1 3 0 1 [] -1 0";
    // With a bit number the request carries bit 3 and an action: 0 sets, 1 clears and 2 (取反)
    // inverts, as this row and the bit rows below show.
    QTest::newRow("modbus bit button sets") << "press"
                                            << props("{'commandMode':'Modbus','mbFunc':'06 写单寄存器','mbBit':3}")
                                            << "modbus:1 6 0 0 [] 3 0";
    // "@widget:x" has no value in the look-up, yet there is no error, because a bit write does not
    // need the input. The bit also turns the missing function into 06 instead of the read default
    // 03.
    QTest::newRow("modbus bit button ignores its input")
        << "press" << props("{'commandMode':'Modbus','mbBit':3,'mbBitAction':'取反','mbInputId':'@widget:x'}")
        << "modbus:1 6 0 0 [] 3 2";
    // For function 06 the value travels in the fourth field, here 5, and the value list stays
    // empty.
    QTest::newRow("modbus single input") << "press"
                                         << props("{'commandMode':'Modbus','mbFunc':'06 写单寄存器','mbInputId':'@widget:a'}")
                                         << "modbus:1 6 0 5 [] -1 0 {a=5}";
    QTest::newRow("modbus single input without value")
        << "press" << props("{'commandMode':'Modbus','mbFunc':'06 写单寄存器','mbInputId':'@point:空'}")
        << "error:第 1 行的工程数据点 空 没有有效值";
    // The input has a value, 5, but a coil takes only 0 or 1, so the press fails instead of
    // sending 5 as "on".
    QTest::newRow("modbus single input refused value")
        << "press" << props("{'commandMode':'Modbus','mbFunc':'05 写单线圈','mbInputId':'@widget:a'}")
        << "error:Modbus 线圈值应为 0 或 1";
    // Function 16 puts its values in the list as registers, so the fourth field is a real count
    // here: one register, 0005.
    QTest::newRow("modbus 16 from mbWriteInputs")
        << "press" << props("{'commandMode':'Modbus','mbFunc':'16 写多个寄存器','mbWriteInputs':[{'inputId':'@widget:a'}]}")
        << "modbus:1 16 0 1 [0005] -1 0 {a=5}";
    QTest::newRow("modbus 16 inputs not an array")
        << "press" << props("{'commandMode':'Modbus','mbFunc':'16 写多个寄存器','commandInputs':{}}")
        << "error:输入列表必须是数组";
    // Without inputs the value written is 1. As a float32 that is 0x3F800000, split into two
    // registers with the high word first, which makes the count 2.
    QTest::newRow("modbus 16 without inputs")
        << "press" << props("{'commandMode':'Modbus','mbFunc':'16 写多个寄存器','mbDataType':'float32'}")
        << "modbus:1 16 0 2 [3F80 0000] -1 0";
    // A label that is not recognised is an error; it does not fall back to 03 as a missing one
    // does.
    QTest::newRow("modbus unknown label")
        << "press" << props("{'commandMode':'Modbus','mbFunc':'写寄存器','mbInputId':'@widget:a'}")
        << "error:未知的 Modbus 功能码：写寄存器";
    // The single S7 input is reported in the words of an input list, as row 1, with the name taken
    // from its id.
    QTest::newRow("s7 input without value")
        << "press" << props("{'commandMode':'S7','s7InputId':'@widget:w1','commandTargetId':'plc','s7Command':{'address':'MW0','dataType':'INT'}}")
        << "error:输入列表第 1 行没有可用的输入值（w1）";
    // An INT is two bytes with the high byte first, so 5 becomes 0005.
    QTest::newRow("s7 input") << "press"
                              << props("{'commandMode':'S7','s7InputId':'@widget:a','commandTargetId':'plc','s7Command':{'address':'MW0','dataType':'INT'}}")
                              << "s7:0005 {a=5}";
    QTest::newRow("s7 stored value") << "press"
                                     << props("{'commandMode':'S7','commandTargetId':'plc','s7Command':{'address':'Q0.0','dataType':'BOOL'}}")
                                     << "s7:01";
    // Mode names are case-sensitive. The mode is refused before the inputs are looked at, or the
    // malformed list would give its own error.
    QTest::newRow("unknown mode") << "press" << props("{'commandMode':'modbus','command':'X','commandInputs':'x'}")
                                  << "error:未知发送模式：modbus";

    // Releases.
    QTest::newRow("release read sends nothing")
        << "release" << props("{'commandMode':'Modbus','mbFunc':'03 读保持寄存器','releaseCommand':'5'}") << "nothing";
    // A release without mbFunc writes with 06, whereas a press without it reads with 03. The text
    // is trimmed before it is read as 0.
    QTest::newRow("release 06") << "release" << props("{'commandMode':'Modbus','releaseCommand':' 0 '}")
                                << "modbus:1 6 0 0 [] -1 0";
    // 2.0 as a float32 is 0x40000000, hence the registers 4000 and 0000.
    QTest::newRow("release 16")
        << "release" << props("{'commandMode':'Modbus','mbFunc':'16 写多个寄存器','mbDataType':'float32','releaseCommand':'2'}")
        << "modbus:1 16 0 2 [4000 0000] -1 0";
    // A button with no release text is the ordinary case, so this is "nothing" and not an error.
    QTest::newRow("release 06 without text") << "release" << props("{'commandMode':'Modbus'}") << "nothing";
    // A bit release needs no release text and clears by default; the press action 置位 is not
    // carried over to it.
    QTest::newRow("release bit clears") << "release"
                                        << props("{'commandMode':'Modbus','mbBit':3,'mbBitAction':'置位'}")
                                        << "modbus:1 6 0 0 [] 3 1";
    QTest::newRow("release bit own action")
        << "release" << props("{'commandMode':'Modbus','mbBit':3,'releaseMbBitAction':'取反'}")
        << "modbus:1 6 0 0 [] 3 2";
    QTest::newRow("release text") << "release" << props("{'releaseCommand':' STOP '}") << "bytes:53544f500d0a";
    // The press command is not repeated on release.
    QTest::newRow("release text without text") << "release" << props("{'command':'GO'}") << "nothing";
    QTest::newRow("release s7") << "release"
                                << props("{'commandMode':'S7','releaseCommand':'0','commandTargetId':'plc','s7Command':{'address':'Q0.0','dataType':'BOOL'}}")
                                << "s7:00";
    QTest::newRow("release unknown mode") << "release" << props("{'commandMode':'x','releaseCommand':'1'}")
                                          << "error:未知发送模式：x";

    // Switches.
    const char *s7Switch = "{'commandMode':'S7','commandTargetId':'plc','s7Command':{'address':'Q0.1','dataType':'BOOL'}}";
    // Without onValue and offValue a switch writes 1 and 0.
    QTest::newRow("s7 switch on") << "on" << props(s7Switch) << "s7:01";
    QTest::newRow("s7 switch off") << "off" << props(s7Switch) << "s7:00";
    // 300 is 0x012C, sent high byte first.
    QTest::newRow("s7 switch own values")
        << "on" << props("{'commandMode':'S7','commandTargetId':'plc','s7Command':{'address':'MW2','dataType':'INT','onValue':300}}")
        << "s7:012c";
    // A null offValue does not fall back to the default 0; it reads as empty text, which is no
    // valid INT.
    QTest::newRow("s7 switch null value")
        << "off" << props("{'commandMode':'S7','commandTargetId':'plc','s7Command':{'address':'MW2','dataType':'INT','offValue':null}}")
        << "error:值“”无效或超出 INT 范围";
    // A switch without mbFunc writes a coil with function 05, where Modbus sends "on" as 0xFF00,
    // which is 65280.
    QTest::newRow("modbus switch on") << "on" << props("{'commandMode':'Modbus','mbAddress':3}")
                                      << "modbus:1 5 3 65280 [] -1 0";
    QTest::newRow("text switch on") << "on" << props("{'onCommand':'ON','offCommand':' '}") << "bytes:4f4e0d0a";
    QTest::newRow("text switch off blank") << "off" << props("{'onCommand':'ON','offCommand':' '}") << "nothing";

    // Values and choices.
    QTest::newRow("value twice in the template")
        << "value:7" << props("{'commandTemplate':'A{value}B{value}{VALUE}','commandNewline':'无'}")
        << "bytes:413742377b56414c55457d";
    // A value without mbFunc goes out with 06, so the 12 stands in the fourth field.
    QTest::newRow("value into modbus") << "value:12" << props("{'commandMode':'Modbus','mbAddress':4}")
                                       << "modbus:1 6 4 12 [] -1 0";
    QTest::newRow("value with unknown mode") << "value:1" << props("{'commandMode':'Text'}")
                                             << "error:未知发送模式：Text";
    // No canCycle is given, so the cycle stays unset and prints "-", unlike the 0 of the press
    // row.
    QTest::newRow("value into can, bad hex")
        << "value:zz" << props("{'commandMode':'CAN','canId':'0x10','commandTemplate':'{value}'}")
        << "can:zz|-|CAN 数据不是有效的 HEX: zz|-";
    // With an empty value the label itself is sent, as UTF-8: 开 is e5 bc 80.
    QTest::newRow("option without value sends label") << "option:开|" << props("{'commandNewline':'无'}")
                                                      << "bytes:e5bc80";
    QTest::newRow("option value") << "option:开|1" << props("{'commandNewline':'无'}") << "bytes:31";
}

void TestWidgetCommand::decidesByMode()
{
    QFETCH(QString, op);
    QFETCH(QJsonObject, properties);
    QFETCH(QString, expected);

    // Made anew for every row, so no look-up state passes from one row to the next.
    Inputs inputs;
    // Empty on purpose for every row: a row that names a HEX template, such as 'x', can find none
    // and must end in an error.
    const QJsonObject templates;
    CommandResult r;
    if (op == u"press") {
        r = CE::buttonFromProperties(properties, inputs.function(), nullptr, templates);
    } else if (op == u"release") {
        r = CE::releaseCommand(properties, nullptr, templates);
    } else if (op == u"on" || op == u"off") {
        r = CE::toggleCommand(properties, op == u"on", templates);
    } else if (op.startsWith(u"value:")) {
        // Skips the six characters of "value:", so "value:7" passes "7".
        r = CE::encodeValue(properties, op.mid(6), nullptr, templates);
    } else {
        // Every other op lands here and must be "option:" with a "|" after the label, or
        // parts.at(1) is out of range. Empty parts are kept by split, so "开|" gives the label 开
        // and an empty value.
        const QStringList parts = op.mid(7).split(u'|');
        r = CE::encodeText(properties, ComboOption{parts.at(0), parts.at(1)}, templates);
    }
    QCOMPARE(describe(r), expected);
}

void TestWidgetCommand::asksEachInputOncePerPress()
{
    Inputs inputs;
    const QJsonObject properties = props(
        "{'commandTemplate':'{p1}{p2}{p3}{p4}','commandNewline':'无','commandInputs':[{'inputId':'@widget:a','variable':'p1'},"
        "{'inputId':'@widget:a','variable':'p2'},{'inputId':'@widget:t','variable':'p3'},{'inputId':'@widget:t','variable':'p4'}]}");
    const CommandResult r = CE::buttonFromProperties(properties, inputs.function(), nullptr, QJsonObject());
    // The four places give "5521.521.5". Every row is still listed as an assignment, repeated
    // inputs included.
    QCOMPARE(describe(r), QStringLiteral("bytes:353532312e3532312e35 {a=5} {a=5} {温度计=21.5} {温度计=21.5}"));
    // Two rows use this input but share one answer, so a single press cannot mix two readings of
    // it.
    QCOMPARE(inputs.asked.value(QStringLiteral("@widget:a")), 1);
    QCOMPARE(inputs.asked.value(QStringLiteral("@widget:t")), 1);

    // Without any look-up the first row has no value.
    const CommandResult none = CE::buttonFromProperties(properties, CE::InputLookup(), nullptr, QJsonObject());
    // An empty look-up function must be accepted and must not be called; the error names the input
    // by its id, as no display name is known.
    QCOMPARE(none.error, QStringLiteral("输入列表第 1 行没有可用的输入值（a）"));
}

void TestWidgetCommand::resetsLayoutAndKeepsProperties()
{
    CE::BinaryFrameLayout layout;
    // Leftovers of an earlier frame. A Modbus command describes no bytes of its own, so a caller
    // that reuses the layout would show these old segments if the encoder did not clear them.
    layout.segmentSizes = {1, 2, 3};
    layout.fieldRanges.append({QStringLiteral("f"), 0, 1});
    const QJsonObject properties = props("{'commandMode':'Modbus','mbBit':3}");
    const QJsonObject before = properties;
    QVERIFY(CE::buttonFromProperties(properties, CE::InputLookup(), &layout, QJsonObject()).ok());
    QVERIFY(layout.segmentSizes.isEmpty());
    QVERIFY(layout.fieldRanges.isEmpty());
    QCOMPARE(properties, before);

    // Filled again, because the press has already emptied it and the release must do its own
    // reset.
    layout.segmentSizes = {4};
    QVERIFY(CE::releaseCommand(properties, &layout, QJsonObject()).ok());
    QVERIFY(layout.segmentSizes.isEmpty());
    QCOMPARE(properties, before);
}

QTEST_GUILESS_MAIN(TestWidgetCommand)
#include "tst_widgetcommand.moc"
