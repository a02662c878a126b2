// Reading a widget's send settings: lenient and strict keys, defaults, null versus
// missing, command kinds, repeat periods and the input lists with their paths.
#include "core/command/commandencoder.h"
#include "common/jsonfixture.h"

#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using vtltest::obj;
namespace CE = vtl::CommandEncoder;

// Qt Test runs the private slots in declaration order. A slot ending in _data fills a table first,
// and the slot of the same name without the suffix then runs once per row, fetching columns by
// name. The slots share no member state, so each can be run alone. Every check calls the encoder's
// static functions on a small JSON object built in place.
class TestCommandSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void propertyTextReadsVariantText_data();
    void propertyTextReadsVariantText();
    void stringPropertyAcceptsOnlyStrings_data();
    void stringPropertyAcceptsOnlyStrings();
    void intPropertyRules_data();
    void intPropertyRules();
    void parseIntegerIsStrictDecimal_data();
    void parseIntegerIsStrictDecimal();
    void sendModeIsExact_data();
    void sendModeIsExact();
    void commandKindFromModeAndFunction_data();
    void commandKindFromModeAndFunction();
    void triggerModeDefaultsToClick();
    void periodOnlyForClickedStreamCommands_data();
    void periodOnlyForClickedStreamCommands();
    void modbusBitRange_data();
    void modbusBitRange();
    void inputListsAndPaths_data();
    void inputListsAndPaths();
    void inputIdsDeduplicatedForTemplateFields();
    void periodicReadsInputsNeedsPeriodAndId();
    void defaultRecords();
    void bytesCommandCarriesTarget();
    void valueTextWritesIntegersExactly_data();
    void valueTextWritesIntegersExactly();
    void templateVariableNames_data();
    void templateVariableNames();
    void commandSenders_data();
    void commandSenders();
};

// Pins the lenient reader. The default replaces a missing key or a null, and nothing else in this
// table: a present but empty string wins over the default, and spaces are kept.
void TestCommandSettings::propertyTextReadsVariantText_data()
{
    // Columns must be declared before the first row, and each row streams its values in that same
    // order. The names must match the QFETCH names in the test function.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    // The key is "k"; the default is "dflt".
    QTest::newRow("missing") << "{}" << "dflt";
    QTest::newRow("null") << "{\"k\":null}" << "dflt";
    QTest::newRow("empty string stays") << "{\"k\":\"\"}" << "";
    QTest::newRow("string") << "{\"k\":\" a \"}" << " a ";
    QTest::newRow("integer") << "{\"k\":291}" << "291";
    QTest::newRow("fraction") << "{\"k\":1.5}" << "1.5";
    QTest::newRow("negative") << "{\"k\":-7}" << "-7";
    QTest::newRow("true") << "{\"k\":true}" << "true";
    QTest::newRow("false") << "{\"k\":false}" << "false";
    // Arrays and objects have no text form here, so they give an empty string rather than "dflt".
    // A caller therefore can't take an empty result to mean that the key was missing.
    QTest::newRow("array") << "{\"k\":[1]}" << "";
    QTest::newRow("object") << "{\"k\":{}}" << "";
}

void TestCommandSettings::propertyTextReadsVariantText()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    // The temporary byte array from toUtf8 lives until the end of the full expression, so the
    // pointer handed to obj stays valid for the whole comparison.
    QCOMPARE(CE::propertyText(obj(json.toUtf8().constData()), QStringLiteral("k"), QStringLiteral("dflt")),
             expected);
}

// The strict counterpart of propertyText: a value of any other JSON type is not converted. The
// number 5 gives an empty string here, while propertyText turns 291 into "291". Missing, null and
// wrong type all look the same to the caller.
void TestCommandSettings::stringPropertyAcceptsOnlyStrings_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << "{}" << "";
    QTest::newRow("null") << "{\"k\":null}" << "";
    QTest::newRow("number") << "{\"k\":5}" << "";
    QTest::newRow("bool") << "{\"k\":true}" << "";
    QTest::newRow("string kept untrimmed") << "{\"k\":\" x \"}" << " x ";
}

void TestCommandSettings::stringPropertyAcceptsOnlyStrings()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(CE::stringProperty(obj(json.toUtf8().constData()), QStringLiteral("k")), expected);
}

// Three outcomes are kept apart: a missing key or null succeeds with the default, a usable value
// succeeds with its integer, and a present but unusable value fails without falling back to 42.
void TestCommandSettings::intPropertyRules_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    // The default is 42.
    QTest::newRow("missing gives default") << "{}" << true << qint64(42);
    QTest::newRow("null gives default") << "{\"k\":null}" << true << qint64(42);
    QTest::newRow("number") << "{\"k\":12}" << true << qint64(12);
    // Fractions are accepted from JSON numbers and cut toward zero, so 7.9 gives 7 and -7.9 gives
    // -7. Rounding down would give -8 for the second. The string "4.0" below fails, because text
    // goes by stricter rules than numbers.
    QTest::newRow("7.9 truncates") << "{\"k\":7.9}" << true << qint64(7);
    QTest::newRow("-7.9 truncates toward zero") << "{\"k\":-7.9}" << true << qint64(-7);
    QTest::newRow("true") << "{\"k\":true}" << true << qint64(1);
    QTest::newRow("false") << "{\"k\":false}" << true << qint64(0);
    QTest::newRow("string with spaces") << "{\"k\":\" 12 \"}" << true << qint64(12);
    QTest::newRow("string 1e3") << "{\"k\":\"1e3\"}" << false << qint64(0);
    QTest::newRow("string fraction") << "{\"k\":\"4.0\"}" << false << qint64(0);
    QTest::newRow("empty string") << "{\"k\":\"\"}" << false << qint64(0);
    QTest::newRow("array") << "{\"k\":[1]}" << false << qint64(0);
    QTest::newRow("object") << "{\"k\":{}}" << false << qint64(0);
    // This is 2^53 + 1, which a double can't hold; it would become 9007199254740992. The row
    // passes only if the integer survives JSON parsing and reading without a detour through
    // double.
    QTest::newRow("large exact integer") << "{\"k\":9007199254740993}" << true << qint64(9007199254740993LL);
    // A number outside the 64-bit range must fail. Casting such a double to qint64 is undefined in
    // C++, so the range has to be checked before the conversion.
    QTest::newRow("beyond 64 bits") << "{\"k\":1e30}" << false << qint64(0);
    // The two ends of the text range: -2^63 is still valid, while 2^63 is one past the maximum and
    // must be reported as a failure, not wrapped or clamped.
    QTest::newRow("int64 minimum text") << "{\"k\":\"-9223372036854775808\"}" << true
                                        << std::numeric_limits<qint64>::min();
    QTest::newRow("int64 overflow text") << "{\"k\":\"9223372036854775808\"}" << false << qint64(0);
}

void TestCommandSettings::intPropertyRules()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    const CE::IntResult r = CE::intProperty(obj(json.toUtf8().constData()), QStringLiteral("k"), 42);
    QCOMPARE(r.ok, ok);
    // The value is compared only on success. The zeros in the failing rows are fillers, and this
    // test promises nothing about what value holds after a failure.
    if (ok)
        QCOMPARE(r.value, value);
}

// The accepted form is an optional sign followed by ASCII decimal digits, with spaces allowed
// around it but not inside. The text must be used up completely: "4.0" and "1e3" fail instead of
// yielding 4 and 1.
void TestCommandSettings::parseIntegerIsStrictDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    QTest::newRow("spaces around") << " 42 " << true << qint64(42);
    QTest::newRow("negative") << "-5" << true << qint64(-5);
    QTest::newRow("plus sign") << "+5" << true << qint64(5);
    QTest::newRow("hex prefix") << "0x10" << false << qint64(0);
    QTest::newRow("fraction") << "4.0" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("sign only") << "-" << false << qint64(0);
    QTest::newRow("inner space") << "1 2" << false << qint64(0);
    QTest::newRow("exponent") << "1e3" << false << qint64(0);
    QTest::newRow("int64 max") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("int64 max + 1") << "9223372036854775808" << false << qint64(0);
    // U+FF11 is a decimal digit in Unicode, so a test such as QChar::isDigit would let it through.
    // The parser has to compare against '0' to '9'.
    QTest::newRow("full-width digit") << QString::fromUtf8("１") << false << qint64(0);
}

void TestCommandSettings::parseIntegerIsStrictDecimal()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    const CE::IntResult r = CE::parseInteger(text);
    QCOMPARE(r.ok, ok);
    if (ok)
        QCOMPARE(r.value, value);
}

// Mode names are compared whole, with case and spaces significant, so "json" and " HEX" are
// Unknown. The empty name is the one alias and means Text. The stream column is true for Text,
// Json, Hex and Can, and false for Modbus, S7 and anything unknown.
void TestCommandSettings::sendModeIsExact_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("stream");
    QTest::newRow("empty") << "" << int(SendMode::Text) << true;
    QTest::newRow("text") << QString::fromUtf8("文本") << int(SendMode::Text) << true;
    QTest::newRow("JSON") << "JSON" << int(SendMode::Json) << true;
    QTest::newRow("json lower case") << "json" << int(SendMode::Unknown) << false;
    QTest::newRow("HEX") << "HEX" << int(SendMode::Hex) << true;
    QTest::newRow("CAN") << "CAN" << int(SendMode::Can) << true;
    QTest::newRow("Modbus") << "Modbus" << int(SendMode::Modbus) << false;
    QTest::newRow("S7") << "S7" << int(SendMode::S7) << false;
    QTest::newRow("s7 lower case") << "s7" << int(SendMode::Unknown) << false;
    QTest::newRow("padded") << " HEX" << int(SendMode::Unknown) << false;
}

void TestCommandSettings::sendModeIsExact()
{
    QFETCH(QString, mode);
    QFETCH(int, expected);
    QFETCH(bool, stream);
    QCOMPARE(int(CE::sendModeFromText(mode)), expected);
    // isStreamMode takes the raw mode text, not the enum, so it has to agree with sendModeFromText
    // on the same spelling. Checking both in each row keeps the two from drifting apart.
    QCOMPARE(CE::isStreamMode(mode), stream);
}

// The kind comes from commandMode, and for Modbus also from mbFunc. Missing and null modes count
// as Text, in line with the empty mode name.
void TestCommandSettings::commandKindFromModeAndFunction_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("kind");
    QTest::newRow("no mode") << "{}" << int(CommandKind::Text);
    QTest::newRow("null mode") << "{\"commandMode\":null}" << int(CommandKind::Text);
    QTest::newRow("text") << "{\"commandMode\":\"文本\"}" << int(CommandKind::Text);
    QTest::newRow("json") << "{\"commandMode\":\"JSON\"}" << int(CommandKind::Json);
    QTest::newRow("hex") << "{\"commandMode\":\"HEX\"}" << int(CommandKind::Hex);
    QTest::newRow("can") << "{\"commandMode\":\"CAN\"}" << int(CommandKind::Can);
    QTest::newRow("s7") << "{\"commandMode\":\"S7\"}" << int(CommandKind::S7);
    // The number is first turned into the text "5", which matches no mode name, so the result is
    // Unknown and not the Text default. periodMs treats the same stored value differently, as its
    // own table shows.
    QTest::newRow("number 5 read as text") << "{\"commandMode\":5}" << int(CommandKind::Unknown);
    // Modbus falls back to a single write unless mbFunc is the complete label of function 16. The
    // bare number "16" further down is not that label, so it also gives ModbusSingle.
    QTest::newRow("modbus without function") << "{\"commandMode\":\"Modbus\"}" << int(CommandKind::ModbusSingle);
    QTest::newRow("modbus 16") << "{\"commandMode\":\"Modbus\",\"mbFunc\":\"16 写多个寄存器\"}"
                               << int(CommandKind::ModbusMulti);
    QTest::newRow("modbus 05") << "{\"commandMode\":\"Modbus\",\"mbFunc\":\"05 写单线圈\"}"
                               << int(CommandKind::ModbusSingle);
    QTest::newRow("modbus unknown label") << "{\"commandMode\":\"Modbus\",\"mbFunc\":\"16\"}"
                                          << int(CommandKind::ModbusSingle);
}

void TestCommandSettings::commandKindFromModeAndFunction()
{
    QFETCH(QString, json);
    QFETCH(int, kind);
    const CommandKind k = CE::commandKind(obj(json.toUtf8().constData()));
    QCOMPARE(int(k), kind);
    // The expected answer is worked out from the numeric value of the kind, which ties the stream
    // kinds to the numbers 1 to 4. Renumbering CommandKind changes what this line demands, even if
    // isStreamKind stays the same.
    QCOMPARE(CE::isStreamKind(k), kind >= 1 && kind <= 4);
}

// A missing key, an empty string and a value of the wrong type all end in the click trigger.
// isHoldToJog answers true for the jog label and false for the label that sends on press.
void TestCommandSettings::triggerModeDefaultsToClick()
{
    QCOMPARE(CE::triggerMode(obj("{}")), QString::fromUtf8("单击发送"));
    QCOMPARE(CE::triggerMode(obj("{\"triggerMode\":\"\"}")), QString::fromUtf8("单击发送"));
    QCOMPARE(CE::triggerMode(obj("{\"triggerMode\":3}")), QString::fromUtf8("单击发送"));
    QVERIFY(CE::isHoldToJog(obj("{\"triggerMode\":\"按住点动\"}")));
    QVERIFY(!CE::isHoldToJog(obj("{\"triggerMode\":\"按下即发\"}")));
}

// A period counts when it is a whole JSON number from 1 to 60000, the trigger is a click and the
// mode is a stream mode. In all other rows the result is 0, meaning no repetition; the value is
// not clamped, so 60001 gives 0 and not 60000.
void TestCommandSettings::periodOnlyForClickedStreamCommands_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("period");
    QTest::newRow("60000 HEX") << "{\"commandMode\":\"HEX\",\"sendIntervalMs\":60000}" << 60000;
    QTest::newRow("1 is valid") << "{\"commandMode\":\"HEX\",\"sendIntervalMs\":1}" << 1;
    QTest::newRow("60001") << "{\"commandMode\":\"HEX\",\"sendIntervalMs\":60001}" << 0;
    // This row and the next four leave out the mode and the trigger, which default to text and
    // click. The interval alone is therefore what makes the result 0.
    QTest::newRow("0") << "{\"sendIntervalMs\":0}" << 0;
    QTest::newRow("negative") << "{\"sendIntervalMs\":-5}" << 0;
    // Stricter than intProperty: 100.5 is refused instead of cut to 100, and the text "100" and
    // the value true are refused too.
    QTest::newRow("fraction") << "{\"sendIntervalMs\":100.5}" << 0;
    QTest::newRow("text number") << "{\"sendIntervalMs\":\"100\"}" << 0;
    QTest::newRow("bool") << "{\"sendIntervalMs\":true}" << 0;
    QTest::newRow("missing") << "{\"commandMode\":\"HEX\"}" << 0;
    QTest::newRow("click explicit, text mode")
        << "{\"triggerMode\":\"单击发送\",\"commandMode\":\"文本\",\"sendIntervalMs\":250}" << 250;
    QTest::newRow("Modbus") << "{\"commandMode\":\"Modbus\",\"sendIntervalMs\":100}" << 0;
    QTest::newRow("S7") << "{\"commandMode\":\"S7\",\"sendIntervalMs\":100}" << 0;
    QTest::newRow("unknown mode") << "{\"commandMode\":\"X\",\"sendIntervalMs\":100}" << 0;
    // The mode is read here as a string only, so the number 5 counts as no mode and the period
    // stands. commandKind reads the same setting as the text "5" and calls it Unknown, so the two
    // functions must not be assumed to agree on such data.
    QTest::newRow("mode stored as number counts as text")
        << "{\"commandMode\":5,\"sendIntervalMs\":100}" << 100;
    QTest::newRow("send on press") << "{\"triggerMode\":\"按下即发\",\"sendIntervalMs\":100}" << 0;
    QTest::newRow("hold to jog") << "{\"triggerMode\":\"按住点动\",\"sendIntervalMs\":100}" << 0;
}

void TestCommandSettings::periodOnlyForClickedStreamCommands()
{
    QFETCH(QString, json);
    QFETCH(int, period);
    QCOMPARE(CE::periodMs(obj(json.toUtf8().constData())), period);
}

// Bits run from 0 to 15, the width of one register, and -1 stands for no bit. The value follows
// the intProperty rules first, so 3.9 becomes 3, "7" becomes 7 and true becomes 1. Out of range,
// unreadable and missing all give the same -1.
void TestCommandSettings::modbusBitRange_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("bit");
    QTest::newRow("15") << "{\"mbBit\":15}" << 15;
    QTest::newRow("0") << "{\"mbBit\":0}" << 0;
    QTest::newRow("16") << "{\"mbBit\":16}" << -1;
    QTest::newRow("-1") << "{\"mbBit\":-1}" << -1;
    QTest::newRow("3.9") << "{\"mbBit\":3.9}" << 3;
    QTest::newRow("string 7") << "{\"mbBit\":\"7\"}" << 7;
    QTest::newRow("true") << "{\"mbBit\":true}" << 1;
    QTest::newRow("string x") << "{\"mbBit\":\"x\"}" << -1;
    QTest::newRow("missing") << "{}" << -1;
    QTest::newRow("null") << "{\"mbBit\":null}" << -1;
}

void TestCommandSettings::modbusBitRange()
{
    QFETCH(QString, json);
    QFETCH(int, bit);
    QCOMPARE(CE::modbusBit(obj(json.toUtf8().constData())), bit);
}

// Compares two views of the same settings: commandInputs lists what a command reads, and
// commandInputRecords says where each input id is stored. In most modes they line up entry by
// entry, but template fields and frame sequences show up in the records alone.
void TestCommandSettings::inputListsAndPaths_data()
{
    QTest::addColumn<QString>("json");
    // Each input as id|dataType|variable, and each record as id@path.
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("records");

    // The first entry has no variable and gets p1. The second has its variable trimmed to "speed"
    // and no id, yet it still gets a record with an empty id, so records and inputs keep matching
    // indexes.
    QTest::newRow("two entries, defaults")
        << "{\"commandMode\":\"HEX\",\"commandInputs\":[{\"inputId\":\"@widget:a\"},{\"variable\":\"  speed  \"}]}"
        << QStringList{"@widget:a|uint16|p1", "|uint16|speed"}
        << QStringList{"@widget:a@commandInputs[0].inputId", "@commandInputs[1].inputId"};
    // The default name uses the one-based position in the list, not a count of the unnamed
    // entries. The second entry is the first without a name, but it becomes p2.
    QTest::newRow("default name counts position")
        << "{\"commandInputs\":[{\"variable\":\"x\"},{\"inputId\":\"@point:t\"}]}"
        << QStringList{"|uint16|x", "@point:t|uint16|p2"}
        << QStringList{"@commandInputs[0].inputId", "@point:t@commandInputs[1].inputId"};
    // An empty dataType is kept, while a missing one becomes uint16. The bare 7 is not an object
    // but still takes its place in the list with default values, which keeps later positions and
    // paths correct.
    QTest::newRow("empty data type stays empty, non-string id is empty")
        << "{\"commandInputs\":[{\"inputId\":5,\"dataType\":\"\"},7]}"
        << QStringList{"||p1", "|uint16|p2"}
        << QStringList{"@commandInputs[0].inputId", "@commandInputs[1].inputId"};
    QTest::newRow("id not trimmed")
        << "{\"commandInputs\":[{\"inputId\":\" @widget:a \"}]}"
        << QStringList{" @widget:a |uint16|p1"} << QStringList{" @widget:a @commandInputs[0].inputId"};
    QTest::newRow("JSON without jsonUseInputs")
        << "{\"commandMode\":\"JSON\",\"commandInputs\":[{\"inputId\":\"@widget:a\"}]}" << QStringList{}
        << QStringList{};
    QTest::newRow("JSON with jsonUseInputs")
        << "{\"commandMode\":\"JSON\",\"jsonUseInputs\":true,\"commandInputs\":[{\"inputId\":\"@widget:a\"}]}"
        << QStringList{"@widget:a|uint16|p1"} << QStringList{"@widget:a@commandInputs[0].inputId"};
    // The switch must be a JSON true. The string "true" leaves it off, so no inputs are listed and
    // no records are made.
    QTest::newRow("JSON with jsonUseInputs as text is off")
        << "{\"commandMode\":\"JSON\",\"jsonUseInputs\":\"true\",\"commandInputs\":[{\"inputId\":\"x\"}]}"
        << QStringList{} << QStringList{};
    QTest::newRow("function 16 from mbWriteInputs")
        << "{\"commandMode\":\"Modbus\",\"mbFunc\":\"16 写多个寄存器\",\"mbWriteInputs\":[{\"inputId\":\"@widget:w\"}]}"
        << QStringList{"@widget:w|uint16|p1"} << QStringList{"@widget:w@mbWriteInputs[0].inputId"};
    // The presence of commandInputs decides, not its content: an empty array still hides
    // mbWriteInputs. Falling back whenever the list is empty would bring back the input @widget:w.
    QTest::newRow("function 16 prefers commandInputs")
        << "{\"commandMode\":\"Modbus\",\"mbFunc\":\"16 写多个寄存器\",\"commandInputs\":[],"
           "\"mbWriteInputs\":[{\"inputId\":\"@widget:w\"}]}"
        << QStringList{} << QStringList{};
    // A single write has one input and no list, so data type and variable stay empty instead of
    // taking the uint16 and p1 defaults of list entries, and the path has no index.
    QTest::newRow("single write input")
        << "{\"commandMode\":\"Modbus\",\"mbFunc\":\"06 写单寄存器\",\"mbInputId\":\"@widget:v\"}"
        << QStringList{"@widget:v||"} << QStringList{"@widget:v@mbInputId"};
    // With function 06 and a valid bit the command lists no input, so mbInputId is ignored even
    // though it is set. For function 05 in the next row mbBit has no effect and the input is
    // listed.
    QTest::newRow("register bit write takes no input")
        << "{\"commandMode\":\"Modbus\",\"mbFunc\":\"06 写单寄存器\",\"mbBit\":3,\"mbInputId\":\"@widget:v\"}"
        << QStringList{} << QStringList{};
    QTest::newRow("bit ignored for function 05")
        << "{\"commandMode\":\"Modbus\",\"mbFunc\":\"05 写单线圈\",\"mbBit\":3,\"mbInputId\":\"@widget:v\"}"
        << QStringList{"@widget:v||"} << QStringList{"@widget:v@mbInputId"};
    QTest::newRow("S7 input")
        << "{\"commandMode\":\"S7\",\"s7InputId\":\"@point:p\",\"commandInputs\":[{\"inputId\":\"x\"}]}"
        << QStringList{"@point:p||"} << QStringList{"@point:p@s7InputId"};
    // An absent single input gives no entry at all, unlike a list entry without an id, which is
    // kept with an empty one.
    QTest::newRow("S7 without input") << "{\"commandMode\":\"S7\"}" << QStringList{} << QStringList{};
    QTest::newRow("unknown mode") << "{\"commandMode\":\"x\",\"commandInputs\":[{\"inputId\":\"a\"}]}"
                                  << QStringList{} << QStringList{};
    // commandInputs still returns the plain list, but the records now come from the field
    // bindings. The first binding has no input id and is skipped, yet it is counted, so the path
    // of the second says [1]. Such a path must point at the real array element.
    QTest::newRow("template fields skip empty ids, count all")
        << "{\"commandMode\":\"CAN\",\"sendUseTemplateFields\":true,\"sendFrameFieldBindings\":"
           "[{\"field\":\"a\",\"value\":\"1\"},{\"field\":\"b\",\"inputId\":\"@widget:x\"}],"
           "\"commandInputs\":[{\"inputId\":\"ignored\"}]}"
        << QStringList{"ignored|uint16|p1"} << QStringList{"@widget:x@sendFrameFieldBindings[1].inputId"};
    // Paths are nested here: frame index, then binding index. The element 5 is not an object and
    // gives no record, but the frame after it keeps index 2.
    QTest::newRow("frame sequence prefixes")
        << "{\"commandMode\":\"HEX\",\"sendFrameSequence\":[{\"sendFrameFieldBindings\":[{\"inputId\":\"@widget:a\"}]},"
           "5,{\"sendFrameFieldBindings\":[{\"inputId\":\"\"},{\"inputId\":\"@widget:b\"}]}]}"
        << QStringList{}
        << QStringList{"@widget:a@sendFrameSequence[0].sendFrameFieldBindings[0].inputId",
                       "@widget:b@sendFrameSequence[2].sendFrameFieldBindings[1].inputId"};
    QTest::newRow("sequence only in HEX mode")
        << "{\"commandMode\":\"CAN\",\"sendFrameSequence\":[{\"sendFrameFieldBindings\":[{\"inputId\":\"a\"}]}]}"
        << QStringList{} << QStringList{};
}

void TestCommandSettings::inputListsAndPaths()
{
    QFETCH(QString, json);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, records);
    const QJsonObject p = obj(json.toUtf8().constData());
    QStringList gotInputs;
    // Each input and record is flattened to one string, so a failing comparison of the lists
    // prints the differing entry in readable form.
    for (const CommandInput &i : CE::commandInputs(p))
        gotInputs.append(i.inputId + u'|' + i.dataType + u'|' + i.variable);
    QStringList gotRecords;
    for (const CommandInputRef &r : CE::commandInputRecords(p))
        gotRecords.append(r.inputId + u'@' + r.path);
    QCOMPARE(gotInputs, inputs);
    QCOMPARE(gotRecords, records);
}

// For template fields the ids a, b, a shrink to a, b, in order of first appearance. Code that
// pairs ids with bindings by index can't rely on this list.
void TestCommandSettings::inputIdsDeduplicatedForTemplateFields()
{
    const QJsonObject fields = obj("{\"commandMode\":\"HEX\",\"sendUseTemplateFields\":true,"
                                   "\"sendFrameFieldBindings\":[{\"inputId\":\"a\"},{\"inputId\":\"b\"},{\"inputId\":\"a\"}]}");
    QCOMPARE(CE::commandInputIds(fields), (QStringList{"a", "b"}));
    // Input lists keep duplicates and empty ids.
    const QJsonObject list = obj("{\"commandInputs\":[{\"inputId\":\"a\"},{\"variable\":\" v \"},{\"inputId\":\"a\"}]}");
    QCOMPARE(CE::commandInputIds(list), (QStringList{"a", "", "a"}));
    const QList<CommandInput> inputs = CE::commandInputs(list);
    QCOMPARE(inputs.at(1).variable, QStringLiteral("v"));
    // A missing valueExpression stays undefined in the parsed input, so a caller can tell it from
    // an expression that was set, even to null or an empty string.
    QVERIFY(inputs.at(0).valueExpression.isUndefined());
}

// Both conditions are needed. The second case has a valid period and a list entry, but that entry
// has no input id and so there is nothing to read; the third has an id but no period.
void TestCommandSettings::periodicReadsInputsNeedsPeriodAndId()
{
    QVERIFY(CE::periodicReadsInputs(obj("{\"sendIntervalMs\":100,\"commandInputs\":[{\"inputId\":\"a\"}]}")));
    QVERIFY(!CE::periodicReadsInputs(obj("{\"sendIntervalMs\":100,\"commandInputs\":[{\"variable\":\"a\"}]}")));
    QVERIFY(!CE::periodicReadsInputs(obj("{\"commandInputs\":[{\"inputId\":\"a\"}]}")));
}

// Pins what a freshly built record holds, so that code filling in just the fields it needs can
// rely on the rest.
void TestCommandSettings::defaultRecords()
{
    const EncodedCommand c;
    QCOMPARE(c.kind, EncodedCommand::Bytes);
    // The numeric values of the enumerators are fixed as well; inserting a new one before CanFrame
    // would shift it and fail here.
    QCOMPARE(int(EncodedCommand::S7Write), 0);
    QCOMPARE(int(EncodedCommand::CanFrame), 4);
    QCOMPARE(c.modbus.slave, 1);
    QCOMPARE(c.modbus.function, 3);
    QCOMPARE(c.modbus.address, 0);
    QCOMPARE(c.modbus.count, 1);
    QVERIFY(c.modbus.values.isEmpty());
    QCOMPARE(c.modbus.bit, -1);
    QCOMPARE(c.modbus.bitAction, 0);
    QCOMPARE(c.s7Address.type.name, QStringLiteral("REAL"));
    QVERIFY(!c.can.cycleMs);
    QVERIFY(!c.can.payload);

    // A result has three states: a command, an error, or nothing to send. A default result is the
    // third, so ok() being false does not by itself mean that something failed.
    const CommandResult nothing;
    QVERIFY(nothing.nothingToSend());
    QVERIFY(!nothing.ok());
    QVERIFY(!CommandResult::failure(QStringLiteral("x")).nothingToSend());

    // The layout is filled with non-default values first, otherwise reset could do nothing and
    // still pass. Afterwards lengthOffset is -1, not 0, because 0 is a valid byte offset.
    CE::BinaryFrameLayout layout;
    layout.frame.headerSize = 3;
    layout.segmentSizes = {1};
    layout.fieldRanges = {{QStringLiteral("a"), 1, 2}};
    layout.reset();
    QCOMPARE(layout.frame.headerSize, 0);
    QCOMPARE(layout.frame.lengthOffset, -1);
    QVERIFY(layout.segmentSizes.isEmpty() && layout.fieldRanges.isEmpty());
}

void TestCommandSettings::bytesCommandCarriesTarget()
{
    const CommandResult r = CE::bytesCommand(
        obj("{\"commandTargetId\":\"card1\",\"commandEndpoint\":\"tcp:1\"}"), QByteArray("\x01\x02", 2));
    // QVERIFY leaves the test function on failure, so the lines below do not dereference a command
    // that isn't there.
    QVERIFY(r.ok());
    QCOMPARE(r.command->kind, EncodedCommand::Bytes);
    QCOMPARE(r.command->targetId, QStringLiteral("card1"));
    QCOMPARE(r.command->endpoint, QStringLiteral("tcp:1"));
    QCOMPARE(r.command->bytes, QByteArray("\x01\x02", 2));
    // A non-string target is no target.
    QCOMPARE(CE::bytesCommand(obj("{\"commandTargetId\":5}"), {}).command->targetId, QString());
}

// Numbers are written without losing digits where the type allows it, and booleans become 1 and 0,
// unlike propertyText, which writes true and false. Invalid and null variants give an empty text.
void TestCommandSettings::valueTextWritesIntegersExactly_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("invalid") << QVariant() << "";
    QTest::newRow("null") << QVariant::fromValue(nullptr) << "";
    QTest::newRow("true") << QVariant(true) << "1";
    QTest::newRow("false") << QVariant(false) << "0";
    QTest::newRow("int64 max") << QVariant(std::numeric_limits<qint64>::max()) << "9223372036854775807";
    // This value is above the int64 maximum, so unsigned variants need their own path; going
    // through qint64 would print -1.
    QTest::newRow("uint64 max") << QVariant(std::numeric_limits<quint64>::max()) << "18446744073709551615";
    QTest::newRow("whole double") << QVariant(3.0) << "3";
    QTest::newRow("2^53 + 2 as double") << QVariant(9007199254740994.0) << "9007199254740994";
    // -2^63 is the lowest int64 and is printed exactly. 2^63 in the next row no longer fits, so it
    // is written with the shortest digits that identify the double, padded with zeros:
    // 9223372036854776000 instead of 9223372036854775808.
    QTest::newRow("-2^63 as double") << QVariant(-9223372036854775808.0) << "-9223372036854775808";
    QTest::newRow("2^63 as double") << QVariant(9223372036854775808.0) << "9223372036854776000";
    QTest::newRow("fraction") << QVariant(2.5) << "2.5";
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << "abc";
    QTest::newRow("empty text") << QVariant(QString()) << "";
}

void TestCommandSettings::valueTextWritesIntegersExactly()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(CE::valueText(value), text);
}

void TestCommandSettings::templateVariableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::newRow("value") << "value" << true;
    QTest::newRow("underscore start") << "_a1" << true;
    QTest::newRow("digit start") << "1x" << false;
    QTest::newRow("space") << "a b" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("é") << false;
    // A regular expression ending in $ also matches just before a final newline and would accept
    // this name. The check has to cover the whole string.
    QTest::newRow("trailing newline") << "a\n" << false;
}

void TestCommandSettings::templateVariableNames()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QCOMPARE(isTemplateVariableName(name), ok);
    QCOMPARE(CE::placeholder(QStringLiteral("x")), QStringLiteral("{x}"));
}

// One sign of sending is enough: the widget type, a non-blank command text, the Modbus mode, an
// endpoint, an input entry or template fields. HEX mode alone is not, since it says how to send
// but not what.
void TestCommandSettings::commandSenders_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("sender");
    QTest::newRow("send card") << "DataSendCard" << "{}" << true;
    QTest::newRow("line edit has a send trigger") << "LineEdit" << "{}" << true;
    QTest::newRow("plain button") << "PushButton" << "{}" << false;
    QTest::newRow("blank command") << "PushButton" << "{\"command\":\"  \"}" << false;
    QTest::newRow("command text") << "PushButton" << "{\"onCommand\":\"x\"}" << true;
    QTest::newRow("modbus mode") << "Label" << "{\"commandMode\":\"Modbus\"}" << true;
    QTest::newRow("HEX mode alone") << "Label" << "{\"commandMode\":\"HEX\"}" << false;
    QTest::newRow("endpoint") << "Label" << "{\"commandEndpoint\":\"CAN0\"}" << true;
    // The entry counts even though its id is empty, because list entries keep their record without
    // an id.
    QTest::newRow("input id") << "Label" << "{\"commandInputs\":[{\"inputId\":\"\"}]}" << true;
    QTest::newRow("template fields without inputs")
        << "Label" << "{\"commandMode\":\"HEX\",\"sendUseTemplateFields\":true}" << true;
}

void TestCommandSettings::commandSenders()
{
    QFETCH(QString, type);
    QFETCH(QString, json);
    QFETCH(bool, sender);
    QCOMPARE(CE::isCommandSender(obj(json.toUtf8().constData()), type), sender);
}

// Runs the tests with a QCoreApplication and no GUI, so no display is needed. The moc include
// after it is required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestCommandSettings)
#include "tst_commandsettings.moc"
