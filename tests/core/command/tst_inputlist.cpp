// Input lists: variable checks, template rendering per command kind with deferred byte
// errors, the CAN separator check, missing inputs and the function-16 write limits.

#include "writetestutil.h"

#include "core/command/commandencoder.h"

#include <QTest>

using namespace vtl;
using writetest::props;
using writetest::requestText;
namespace CE = vtl::CommandEncoder;

namespace {

CommandInput input(const char *id, const char *type = "uint16", const char *variable = "p1",
                   QJsonValue expression = QJsonValue(QJsonValue::Undefined))
{
    // The expression defaults to an undefined QJsonValue, because a default-constructed one would
    // be JSON null, which is a different state.
    CommandInput in;
    in.inputId = QString::fromUtf8(id);
    in.dataType = QString::fromUtf8(type);
    in.variable = QString::fromUtf8(variable);
    in.valueExpression = expression;
    return in;
}

// Answers from a table and counts every question per id.
struct Lookup
{
    QHash<QString, QVariant> values;
    QHash<QString, QString> labels;
    QHash<QString, int> asked;

    // The returned function holds a pointer to this object, so the Lookup must outlive it. Values
    // and labels added after the call are still seen.
    CE::InputLookup function()
    {
        return [this](const QString &id) -> std::optional<CE::InputValue> {
            // Counted before the table is checked, so a question without an answer leaves a trace
            // too. An empty hash therefore means that nothing was asked.
            ++asked[id];
            if (!values.contains(id))
                return std::nullopt;
            // An id without a label gets an empty one. The expected entries then show the id
            // without its prefix, such as a for @widget:a.
            return CE::InputValue{values.value(id), labels.value(id)};
        };
    }
};

// Flattens each entry to name|type|value|address|converted value, joined by semicolons, so one
// string comparison covers content and order. The address is left blank when there is none, which
// keeps it distinct from address 0: a|uint16|5|| against a|uint16|12.5|0|.
QString assignmentsText(const EncodedCommand &command)
{
    QStringList lines;
    for (const ValueAssignment &a : command.assignments)
        lines.append(QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(a.name, a.dataType, a.valueText, a.hasAddress ? QString::number(a.address) : QString(),
                              a.convertedText));
    return lines.join(u';');
}

} // namespace

class TestInputList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs a slot ending in _data first, then calls the slot of the same name once for
    // each row it added.
    void refusesBadVariables_data();
    void refusesBadVariables();
    void rendersTemplates_data();
    void rendersTemplates();
    void jsonReadsEachInputOnce();
    void reportsMissingInputs_data();
    void reportsMissingInputs();
    void writesRegisterLists_data();
    void writesRegisterLists();
    void limitsRegisterCount();
};

void TestInputList::refusesBadVariables_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("error");

    // The row in the message counts from 1 and points at the second of the two equal names, not
    // the first.
    QTest::newRow("repeated") << QStringList{"p1", "p1"} << "输入列表第 2 行的模板变量无效或重复";
    QTest::newRow("starts with a digit") << QStringList{"1a", "p2"} << "输入列表第 1 行的模板变量无效或重复";
    // Names are compared case-sensitively, so p1 and P1 count as two variables.
    QTest::newRow("case differs is fine") << QStringList{"p1", "P1"} << "";
    QTest::newRow("space inside") << QStringList{"p1", "a b"} << "输入列表第 2 行的模板变量无效或重复";
}

void TestInputList::refusesBadVariables()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, error);
    QList<CommandInput> inputs;
    Lookup lookup;
    for (const QString &v : variables) {
        // All inputs share one id that has a value, so the variable name is the sole thing that
        // can cause a refusal.
        CommandInput in = input("@widget:w");
        in.variable = v;
        inputs.append(in);
    }
    lookup.values.insert(QStringLiteral("@widget:w"), 1);
    const CommandResult r = CE::encodeInputList(props("{'commandTemplate':'{p1}'}"), CommandKind::Text, inputs,
                                                lookup.function(), nullptr, std::nullopt);
    QCOMPARE(r.error, error);
    if (!error.isEmpty())
        QVERIFY(lookup.asked.isEmpty()); // refused before any input is read
}

void TestInputList::rendersTemplates_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<CommandInput>>("inputs");
    QTest::addColumn<QVariantList>("values"); // for @widget:a, @widget:b
    QTest::addColumn<QString>("bytes");       // hex of the sent bytes, or the CAN "signal|payload|payloadError"
    QTest::addColumn<QString>("assignments");
    QTest::addColumn<QString>("error");

    const int text = int(CommandKind::Text);
    const int hex = int(CommandKind::Hex);
    const int can = int(CommandKind::Can);
    const QList<CommandInput> one{input("@widget:a")};
    const QList<CommandInput> two{input("@widget:a", "uint16", "p1"), input("@widget:b", "uint16", "p2")};

    // Without a template the encoder falls back to one that uses {value}, which a list defining p1
    // cannot fill.
    QTest::newRow("default template names no input")
        << props("{}") << text << one << QVariantList{1} << "" << "" << "发送模板中的变量 {value} 未在输入列表中定义";
    QTest::newRow("no placeholder") << props("{'commandTemplate':'PING'}") << text << one << QVariantList{1} << ""
                                    << "" << "发送模板至少需要引用一个输入列表变量，如 {p1}";
    QTest::newRow("text") << props("{'commandTemplate':'SET {p1},{p2}','lineEnding':'无'}") << text << two
                          << QVariantList{5, 7} << "SET 5,7" << "a|uint16|5||;b|uint16|7||" << "";
    // The bytes follow the template, 7 before 5, while the assignments stay in input list order.
    QTest::newRow("text lists inputs in input order")
        << props("{'commandTemplate':'SET {p2},{p1}'}") << text << two << QVariantList{5, 7} << "SET 7,5"
        << "a|uint16|5||;b|uint16|7||" << "";
    // An input that the template does not mention gets no assignment, so the log shows b alone.
    QTest::newRow("unused input not listed") << props("{'commandTemplate':'V {p2}'}") << text << two
                                             << QVariantList{5, 7} << "V 7" << "b|uint16|7||" << "";
    // 300 is 0x012C, so a uint16 adds 01 2C after the literal 01.
    QTest::newRow("hex big endian") << props("{'commandMode':'HEX','commandTemplate':'01 {p1}'}") << hex << one
                                    << QVariantList{300} << "01012c" << "a|uint16|300||" << "";
    // The byte order applies within the value: 300 becomes 2C 01, and the literal byte stays in
    // front.
    QTest::newRow("hex little endian")
        << props("{'commandMode':'HEX','commandTemplate':'01 {p1}','byteOrder':'小端(LE)'}") << hex << one
        << QVariantList{300} << "012c01" << "a|uint16|300||" << "";
    // The blank inside the value is dropped from the bytes, but the assignment keeps the text as
    // it was entered.
    QTest::newRow("hex string input") << props("{'commandMode':'HEX','commandTemplate':'{p1} 0D'}") << hex
                                      << QList<CommandInput>{input("@widget:a", "HEX字符串")}
                                      << QVariantList{QStringLiteral("AB CD")} << "abcd0d" << "a|HEX字符串|AB CD||"
                                      << "";
    // 2.5 * 10 is 25, or 0x19. The range check has to follow the expression, since 2.5 itself is
    // no uint8. The assignment carries the raw value and, in its last field, the converted one.
    QTest::newRow("hex expression") << props("{'commandMode':'HEX','commandTemplate':'{p1}'}") << hex
                                    << QList<CommandInput>{input("@widget:a", "uint8", "p1", QStringLiteral("value * 10"))}
                                    << QVariantList{2.5} << "19" << "a|uint8|2.5||25" << "";
    // 30 fits a uint8 but 30 * 10 = 300 does not. A failing expression is reported with its row;
    // the expected text is a prefix, as its final colon tells the test.
    QTest::newRow("hex expression out of range")
        << props("{'commandMode':'HEX','commandTemplate':'{p1}'}") << hex
        << QList<CommandInput>{input("@widget:a", "uint8", "p1", QStringLiteral("value * 10"))} << QVariantList{30}
        << "" << "" << "输入列表第 1 行（a）：";
    // The same overflow without an expression gives another message, which names the input but no
    // row.
    QTest::newRow("hex value does not fit") << props("{'commandMode':'HEX','commandTemplate':'{p1}'}") << hex
                                            << QList<CommandInput>{input("@widget:a", "uint8")} << QVariantList{300}
                                            << "" << "" << "a 无法按 uint8 编码，请检查输入值";
    // ZZ is invalid HEX, yet the missing value is what gets reported: the inputs are read before
    // any byte error is raised.
    QTest::newRow("hex literal error waits for the inputs")
        << props("{'commandMode':'HEX','commandTemplate':'ZZ {p1}'}") << hex << one << QVariantList{} << "" << ""
        << "输入列表第 1 行没有可用的输入值（a）";
    // With the input available, the held-back error of the literal comes out.
    QTest::newRow("hex literal error") << props("{'commandMode':'HEX','commandTemplate':'ZZ {p1}'}") << hex << one
                                       << QVariantList{1} << "" << "" << "HEX 格式错误，请检查内容、帧头和帧尾";
    // Both parts are bad here, 300 for a uint8 and ZZ as a literal. The one further left in the
    // template decides the message.
    QTest::newRow("hex first byte error wins")
        << props("{'commandMode':'HEX','commandTemplate':'{p1} ZZ'}") << hex
        << QList<CommandInput>{input("@widget:a", "uint8")} << QVariantList{300} << "" << ""
        << "a 无法按 uint8 编码，请检查输入值";
    // No value is supplied, so this row checks the missing-value message of a data point, which
    // shows the id without its @point: prefix.
    QTest::newRow("labels name entries") << props("{'commandTemplate':'{p1}'}") << text
                                         << QList<CommandInput>{input("@point:温度", "float32")}
                                         << QVariantList{} << "" << "" << "第 1 行的工程数据点 温度 没有有效值";
    // A comma inside a value would split the signal text in the wrong place, so the command is
    // refused as a whole.
    QTest::newRow("can separator") << props("{'commandMode':'CAN','canId':'0x100','commandTemplate':'speed={p1}'}")
                                   << can << one << QVariantList{QStringLiteral("1,2")} << "" << ""
                                   << "a 的输入值包含 CAN 信号分隔符";
    // A line feed counts as a separator too, and one at the very end is not trimmed away first.
    QTest::newRow("can line feed") << props("{'commandMode':'CAN','canId':'0x100','commandTemplate':'{p1}'}") << can
                                   << one << QVariantList{QStringLiteral("1\n")} << "" << ""
                                   << "a 的输入值包含 CAN 信号分隔符";
    // Text that is not HEX does not fail a CAN command. The result is ok, with the signal text
    // filled in and the problem kept in payloadError beside an empty payload.
    QTest::newRow("can signal text, literal not hex")
        << props("{'commandMode':'CAN','canId':'0x100','commandTemplate':'speed={p1}'}") << can << one
        << QVariantList{12} << "speed=12||CAN 数据不是有效的 HEX: speed=" << "a|uint16|12||" << "";
    // One template gives two renderings: the signal text takes the decimal digits, 01 and 258,
    // while the payload takes the uint16 bytes 01 02 after the literal 01.
    QTest::newRow("can payload") << props("{'commandMode':'CAN','canId':'0x100','commandTemplate':'01{p1}'}") << can
                                 << one << QVariantList{258} << "01258|010102|" << "a|uint16|258||" << "";
    // Applying value * 10 would give 30, payload 1E. The expected 03 and the blank converted field
    // show that CAN sends the raw value.
    QTest::newRow("can ignores the expression")
        << props("{'commandMode':'CAN','canId':'0x100','commandTemplate':'{p1}'}") << can
        << QList<CommandInput>{input("@widget:a", "uint8", "p1", QStringLiteral("value * 10"))} << QVariantList{3}
        << "3|03|" << "a|uint8|3||" << "";
}

void TestInputList::rendersTemplates()
{
    QFETCH(QJsonObject, properties);
    QFETCH(int, kind);
    QFETCH(QList<CommandInput>, inputs);
    QFETCH(QVariantList, values);
    QFETCH(QString, bytes);
    QFETCH(QString, assignments);
    QFETCH(QString, error);

    Lookup lookup;
    const char *ids[] = {"@widget:a", "@widget:b"};
    // Values go to the ids by position. A shorter list leaves the remaining ids unanswered, which
    // is how rows provoke a missing input; there are two ids, so a row may hold at most two
    // values.
    for (int i = 0; i < values.size(); ++i)
        lookup.values.insert(QString::fromUtf8(ids[i]), values.at(i));
    CE::BinaryFrameLayout layout;
    const CommandResult r = CE::encodeInputList(properties, CommandKind(kind), inputs, lookup.function(), &layout,
                                                std::nullopt);
    // An expected error ending in a full-width colon is matched as a prefix, which leaves the
    // detail after it open. Any other text, the empty one included, must match exactly.
    if (error.endsWith(u'：')) {
        QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
    } else {
        QCOMPARE(r.error, error);
    }
    QCOMPARE(r.ok(), error.isEmpty());
    // The command is read through an optional, so a refused row has to stop here.
    if (!r.ok())
        return;
    const EncodedCommand &c = *r.command;
    if (CommandKind(kind) == CommandKind::Can) {
        // No row sets a cycle, and the encoder must then report a present 0, not an absent value.
        QCOMPARE(c.can.cycleMs, std::optional<qint32>(0));
        // An absent payload prints like an empty one, so this comparison does not tell the two
        // apart; the error text in the third field does the explaining.
        QCOMPARE(QStringLiteral("%1|%2|%3")
                     .arg(c.can.signalText, QString::fromLatin1(c.can.payload.value_or(QByteArray()).toHex()),
                          c.can.payloadError),
                 bytes);
    } else if (CommandKind(kind) == CommandKind::Hex) {
        QCOMPARE(QString::fromLatin1(c.bytes.toHex()), bytes);
    } else {
        // Compares the start alone, so whatever follows the rendered template, such as a line
        // ending, is not checked for text commands.
        QVERIFY2(c.bytes.startsWith(bytes.toUtf8()), c.bytes.constData());
    }
    QCOMPARE(assignmentsText(c), assignments);
}

void TestInputList::jsonReadsEachInputOnce()
{
    Lookup lookup;
    lookup.values.insert(QStringLiteral("@widget:a"), 5);
    lookup.labels.insert(QStringLiteral("@widget:a"), QStringLiteral("速度"));
    QJsonObject properties = props("{'commandMode':'JSON'}");
    // The outer braces belong to the JSON text and must survive; {p1} is the part to be replaced,
    // and it occurs twice.
    properties.insert(QStringLiteral("commandTemplate"), QStringLiteral("{\"a\":{p1},\"b\":{p1}}"));
    const CommandResult r =
        CE::encodeInputList(properties,
                            CommandKind::Json, {input("@widget:a")}, lookup.function(), nullptr, std::nullopt);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // Two placeholders share one reading, so both places in a message carry the same value even if
    // the source changes in between.
    QCOMPARE(lookup.asked.value(QStringLiteral("@widget:a")), 1);
    QVERIFY2(r.command->bytes.startsWith("{\"a\":5,\"b\":5}"), r.command->bytes.constData());
    // The label replaces the id as the entry's name, and the repeated variable still yields a
    // single assignment.
    QCOMPARE(assignmentsText(*r.command), QStringLiteral("速度|uint16|5||"));
}

void TestInputList::reportsMissingInputs_data()
{
    QTest::addColumn<QString>("inputId");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("error");

    // The row is passed counting from 0 and shown counting from 1, so 2 becomes 3 in the message.
    QTest::newRow("data point") << "@point:温度" << 2 << "第 3 行的工程数据点 温度 没有有效值";
    // An @data: id gets the same wording as an @point: id; the other two kinds below share the
    // general message.
    QTest::newRow("data alias") << "@data:p" << 0 << "第 1 行的工程数据点 p 没有有效值";
    QTest::newRow("widget") << "@widget:w1" << 0 << "输入列表第 1 行没有可用的输入值（w1）";
    // An id without a known prefix is shown whole.
    QTest::newRow("plain id") << "x" << 4 << "输入列表第 5 行没有可用的输入值（x）";
}

void TestInputList::reportsMissingInputs()
{
    QFETCH(QString, inputId);
    QFETCH(int, row);
    QFETCH(QString, error);
    const CommandResult r = CE::missingInputError(row, inputId);
    QVERIFY(!r.ok());
    QCOMPARE(r.error, error);
}

void TestInputList::writesRegisterLists_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QList<CommandInput>>("inputs");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("assignments");
    QTest::addColumn<QString>("error");

    // A float32 fills two registers and a uint16 one, so this pair shows whether the second
    // address follows from the first type's width.
    const QList<CommandInput> floatAndInt{input("@widget:a", "float32"), input("@widget:b", "uint16", "p2")};
    const QList<CommandInput> twoInts{input("@widget:a"), input("@widget:b", "uint16", "p2")};
    // 1.0 as float32 is 3F80 0000 and takes registers 100 and 101, which puts the uint16 at 102
    // and makes the count 3.
    QTest::newRow("float and int") << props("{'mbAddress':100,'commandTargetId':'m'}") << floatAndInt
                                   << QVariantList{1, 5} << "1 16 100 3 [3F80 0000 0005] -1 0"
                                   << "a|float32|1|100|;b|uint16|5|102|" << "";
    // The value is divided by the scale: 12.5 / 0.5 = 25, or 0x19. The assignment keeps the
    // unscaled 12.5.
    QTest::newRow("first input scaled") << props("{'mbScale':0.5}") << QList<CommandInput>{input("@widget:a")}
                                        << QVariantList{12.5} << "1 16 0 1 [0019] -1 0" << "a|uint16|12.5|0|" << "";
    // The scale does not reach the second input, so its 12.5 stays fractional and is refused as a
    // uint16, although the first one passes as 25.
    QTest::newRow("later inputs not scaled") << props("{'mbScale':0.5}") << twoInts << QVariantList{12.5, 12.5} << ""
                                             << "" << "b 的写入值无效：";
    // Blanks around the number are ignored when encoding, giving FFFF for -1, but they remain in
    // the assignment.
    QTest::newRow("value trimmed") << props("{}") << QList<CommandInput>{input("@widget:a", "int16")}
                                   << QVariantList{QStringLiteral(" -1 ")} << "1 16 0 1 [FFFF] -1 0"
                                   << "a|int16| -1 |0|" << "";
    QTest::newRow("missing second input") << props("{}") << twoInts << QVariantList{1} << "" << ""
                                          << "输入列表第 2 行没有可用的输入值（b）";
    // Text that is no number gives the same error as a number out of range, not a silent default.
    QTest::newRow("slave text") << props("{'mbSlave':'x'}") << twoInts << QVariantList{1, 2} << "" << ""
                                << "Modbus 从站地址或寄存器地址超出范围";
    // Slave 0 is the Modbus broadcast address, and this write refuses it.
    QTest::newRow("slave 0") << props("{'mbSlave':0}") << twoInts << QVariantList{1, 2} << "" << ""
                             << "Modbus 从站地址或寄存器地址超出范围";
    // The start address is valid by itself, but the second value would need register 65536. The
    // check must therefore cover the whole run.
    QTest::newRow("runs past the last register") << props("{'mbAddress':65535}") << twoInts << QVariantList{1, 2}
                                                 << "" << "" << "Modbus 从站地址或寄存器地址超出范围";
    // Two registers from 65534 end exactly on 65535, the highest address, which is still allowed.
    QTest::newRow("ends on the last register") << props("{'mbAddress':65534}") << twoInts << QVariantList{1, 2}
                                               << "1 16 65534 2 [0001 0002] -1 0"
                                               << "a|uint16|1|65534|;b|uint16|2|65535|" << "";
}

void TestInputList::writesRegisterLists()
{
    QFETCH(QJsonObject, properties);
    QFETCH(QList<CommandInput>, inputs);
    QFETCH(QVariantList, values);
    QFETCH(QString, request);
    QFETCH(QString, assignments);
    QFETCH(QString, error);

    Lookup lookup;
    const char *ids[] = {"@widget:a", "@widget:b"};
    for (int i = 0; i < values.size(); ++i)
        lookup.values.insert(QString::fromUtf8(ids[i]), values.at(i));
    const CommandResult r = CE::encodeModbusMultiWrite(properties, inputs, lookup.function());
    if (error.endsWith(u'：'))
        QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
    else
        QCOMPARE(r.error, error);
    QCOMPARE(r.ok(), error.isEmpty());
    if (r.ok()) {
        QCOMPARE(r.command->kind, EncodedCommand::Modbus);
        // Rows without a target id expect an empty one, since toString on a missing key gives an
        // empty string.
        QCOMPARE(r.command->targetId, properties.value(QLatin1String("commandTargetId")).toString());
        QCOMPARE(requestText(r.command->modbus), request);
        QCOMPARE(assignmentsText(*r.command), assignments);
    }
}

void TestInputList::limitsRegisterCount()
{
    Lookup lookup;
    QList<CommandInput> inputs;
    // A uint64 fills four registers, so 31 inputs need 124, one more than a function-16 frame may
    // carry. Each input gets its own id and its index as value, so the last register can be traced
    // to its input.
    for (int i = 0; i < 31; ++i) {
        CommandInput in = input("", "uint64");
        in.inputId = QStringLiteral("@widget:w%1").arg(i);
        in.variable = QStringLiteral("p%1").arg(i);
        inputs.append(in);
        lookup.values.insert(in.inputId, i);
    }
    const CommandResult over = CE::encodeModbusMultiWrite(props("{}"), inputs, lookup.function());
    QCOMPARE(over.error, QStringLiteral("FC16 每帧最多写入 123 个寄存器"));
    // Dropping one input leaves 30 * 4 = 120 registers. With this type the count moves in steps of
    // four, so 123 itself is not reached.
    inputs.removeLast();
    const CommandResult fits = CE::encodeModbusMultiWrite(props("{}"), inputs, lookup.function());
    QVERIFY2(fits.ok(), qPrintable(fits.error));
    QCOMPARE(fits.command->modbus.count, 120);
    QCOMPARE(fits.command->modbus.values.size(), 120);
    // The last input holds 29, and it sits in the final one of its four registers: the most
    // significant word goes first.
    QCOMPARE(fits.command->modbus.values.at(119), quint16(29));
    // The last input begins after 29 others, at 29 * 4 = 116 from the default start address 0.
    QCOMPARE(fits.command->assignments.last().address, 116);
}

QTEST_GUILESS_MAIN(TestInputList)
#include "tst_inputlist.moc"
