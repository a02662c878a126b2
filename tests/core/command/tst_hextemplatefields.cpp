// HEX commands and frame-template fields: "{value}" substitution, the field layout
// (length placeholder, identifier placement, overlaps), defaults, required fields,
// input look-ups, CAN limits, and a property test that every frame built from a
// template parses back through the HEX frame parser to the values that went in.
#include "core/command/commandencoder.h"
#include "core/parsing/hexframeparser.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

#include "common/jsonfixture.h"

#include <cmath>
#include <cstring>
#include <random>

using namespace vtl;
namespace CE = vtl::CommandEncoder;

namespace {

using vtltest::obj;
using vtltest::hexOf;

// Text that is not a valid JSON array yields an empty array without complaint, so a typo in a
// test's entries shows up as the refusal for having nothing to send.
QJsonArray arr(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).array();
}

// The config is handed to the encoder directly in most tests, so these properties need no template
// id. Little else than the mode matters here.
const QJsonObject kHex{{QStringLiteral("commandMode"), QStringLiteral("HEX")}};

// Runs the encoder on a config given as an object, so no template look-up takes part. It cannot
// express a missing template, because the config is always passed as a value; refusalsInOrder
// calls the encoder itself for that reason.
CommandResult fields(const QJsonObject &config, const QString &entries, const CE::InputLookup &inputs = {},
                     CE::FieldEncoding encoding = CE::FieldEncoding::Send, CE::BinaryFrameLayout *layout = nullptr,
                     const QJsonObject &properties = kHex)
{
    return CE::encodeTemplateFields(properties, arr(entries), inputs, layout, config, true, encoding);
}

// Header AA, footer 55, a command byte and a 16-bit value.
const char *const kSimple = "{\"header\":\"AA\",\"footer\":\"55\","
                            "\"fields\":[[\"cmd\",0,1,\"uint8\"],[\"val\",1,2,\"uint16\"]]}";

} // namespace

// QtTest runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The slots share constants and no mutable state: each one builds its own config,
// layout and look-up, so they can run alone or in any order.
class TestHexTemplateFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hexValueTypes();
    void substitutesValueIntoHexText_data();
    void substitutesValueIntoHexText();
    void refusalsInOrder_data();
    void refusalsInOrder();
    void defaultsFillUnsetFields();
    void requiredFieldsAndValueSources_data();
    void requiredFieldsAndValueSources();
    void asciiAndHexFields_data();
    void asciiAndHexFields();
    void lengthPlaceholderIsRemoved();
    void identifierPlacedAroundOccupiedBytes();
    void fixedLengthPadsPayload();
    void inputsReadOncePerCall();
    void conversionAppliedAndReported();
    void checkModeReadsNoInput();
    void canPayloadLimits_data();
    void canPayloadLimits();
    void templateValuesAndDefaultsFrame();
    void framesParseBackToTheirValues();
};

void TestHexTemplateFields::hexValueTypes()
{
    // The comparison covers order as well as content, so inserting a type in the middle of the
    // list fails here even if all the names are still present.
    QCOMPARE(CE::hexValueTypeNames(),
             (QStringList{QStringLiteral("HEX字符串"), "uint8", "int8", "uint16", "int16", "uint32", "int32",
                          "float32"}));
}

void TestHexTemplateFields::substitutesValueIntoHexText_data()
{
    QTest::addColumn<QString>("props");
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected"); // "-" for none
    // Byte counts of the pieces of the text: the literal parts and the inserted values, in order.
    // "AA {value} 55" with a 16-bit value gives 1, 2, 1. The rows with 99 expect the list to stay
    // as the test preset it.
    QTest::addColumn<QList<qsizetype>>("segments");

    // 258 is 0x0102, so the low byte 02 comes first.
    QTest::newRow("uint16 little-endian 258") << "{\"dataType\":\"uint16\",\"byteOrder\":\"小端(LE)\"}"
                                              << "AA {value} 55" << "258" << "AA 0201 55"
                                              << QList<qsizetype>{1, 2, 1};
    // Without a byteOrder property the high byte comes first. The empty text on either side of the
    // placeholder adds no entry, so a single size remains.
    QTest::newRow("uint16 big-endian default") << "{\"dataType\":\"uint16\"}" << "{value}" << "258" << "0102"
                                               << QList<qsizetype>{2};
    // The value goes in exactly as typed, inner space included; "a b" still counts as one byte.
    QTest::newRow("HEX string unchanged") << "{}" << "01 {value}" << "a b" << "01 a b" << QList<qsizetype>{1, 1};
    QTest::newRow("every placeholder") << "{}" << "{value}{value}" << "0F" << "0F0F" << QList<qsizetype>{1, 1};
    // "C" is half a byte on its own, so the sizes cannot describe the joined text "ABC".
    QTest::newRow("odd pieces that do not add up keep no sizes") << "{}" << "AB{value}" << "C" << "ABC"
                                                                  << QList<qsizetype>{99};
    // The text is still returned although it is not HEX; only the sizes are withheld. Judging the
    // finished text is not part of this call.
    QTest::newRow("value that is no HEX keeps no sizes") << "{}" << "AA{value}" << "zz" << "AAzz"
                                                         << QList<qsizetype>{99};
    // 300 exceeds the uint8 maximum of 255, so there is no text at all, and the layout is not
    // touched.
    QTest::newRow("out of range") << "{\"dataType\":\"uint8\"}" << "{value}" << "300" << "-" << QList<qsizetype>{99};
    // An unrelated placeholder passes through unchanged, and since it is not HEX the sizes stay
    // unset.
    QTest::newRow("other placeholders stay") << "{}" << "{x}{value}" << "01" << "{x}01" << QList<qsizetype>{99};
}

void TestHexTemplateFields::substitutesValueIntoHexText()
{
    QFETCH(QString, props);
    QFETCH(QString, templateText);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(QList<qsizetype>, segments);
    CE::BinaryFrameLayout layout;
    layout.segmentSizes = {99}; // left alone unless every piece converts and adds up
    CE::ConversionReport report;
    // An undefined JSON value stands for "no conversion expression".
    const std::optional<QString> text = CE::hexTemplateText(obj(props), templateText, value,
                                                            QJsonValue(QJsonValue::Undefined), report, &layout);
    QCOMPARE(text.value_or(QStringLiteral("-")), expected);
    QCOMPARE(layout.segmentSizes, segments);
    // This holds for the refused row too: a value out of range gives an empty result without an
    // error text, so a caller has to test the result and not just the report.
    QVERIFY(report.error.isEmpty());
}

void TestHexTemplateFields::refusalsInOrder_data()
{
    QTest::addColumn<QString>("config"); // empty: no template
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("error");

    // The entries are empty here as well, yet the message is about the template: that check comes
    // before the one for having nothing to send.
    QTest::newRow("no template") << "" << "[]" << "请选择包含字段的 HEX 帧模板";
    // A single digit is not a whole byte. As in the row above, the empty entries do not change
    // which error is reported.
    QTest::newRow("bad format") << "{\"header\":\"A\",\"footer\":\"55\"}" << "[]" << "HEX 帧头或帧尾不是十六进制";
    // The entry for a would be enough for a frame, but malformed defaults are refused anyway and
    // not ignored.
    QTest::newRow("defaults not an object")
        << "{\"header\":\"AA\",\"footer\":\"55\",\"sendDefaults\":[1],\"fields\":[[\"a\",0,1,\"uint8\"]]}"
        << "[{\"field\":\"a\",\"value\":\"1\"}]" << "HEX 模板的发送默认值必须是按字段名设置的对象";
    // A default made of blanks does not satisfy a required field, and the missing b is reported
    // even though a has a value.
    QTest::newRow("required without value")
        << "{\"header\":\"AA\",\"footer\":\"55\",\"sendRequiredFields\":[\"b\"],\"sendDefaults\":{\"b\":\"  \"},"
           "\"fields\":[[\"a\",0,1,\"uint8\"],[\"b\",1,1,\"uint8\"]]}"
        << "[{\"field\":\"a\",\"value\":\"1\"}]" << "必填字段 b 缺少发送值";
    // This config has no defaults, so an empty list leaves no field set. With a default the same
    // empty list is accepted, see defaultsFillUnsetFields.
    QTest::newRow("nothing to send") << kSimple << "[]" << "请为至少一个模板字段设置发送值";
    // lengthOffset counts from the start of the frame. The header takes positions 0 and 1, so
    // position 1 falls on its second byte.
    QTest::newRow("length field inside header")
        << "{\"header\":\"AA55\",\"footer\":\"\",\"lengthOffset\":1,\"fields\":[[\"a\",0,1,\"uint8\"]]}"
        << "[{\"field\":\"a\",\"value\":\"1\"}]" << "长度字段位置须在帧头之后、数据末尾以内";
    // The unset field counts too. The payload must reach the end of far, 4 bytes, so the frame
    // needs 2 + 4 + 1 = 7 bytes against a limit of 5; a alone would fit with 4.
    QTest::newRow("fields beyond the frame limit")
        << "{\"header\":\"AA55\",\"footer\":\"0D\",\"maxFrameLength\":5,\"fields\":[[\"a\",0,1,\"uint8\"],"
           "[\"far\",3,1,\"uint8\"]]}"
        << "[{\"field\":\"a\",\"value\":\"1\"}]" << "模板字段超出可发送的帧长度";
    QTest::newRow("unknown field") << kSimple << "[{\"field\":\"nope\",\"value\":\"1\"}]" << "模板字段 nope 不存在或不可写";
    // Field offsets count from the end of the header. Frame position 1 is payload offset 0 behind
    // a one-byte header, so len shares its byte with the length field and cannot be set.
    QTest::newRow("field over the length field")
        << "{\"header\":\"AA\",\"footer\":\"\",\"lengthOffset\":1,\"fields\":[[\"len\",0,1,\"uint8\"],"
           "[\"a\",1,1,\"uint8\"]]}"
        << "[{\"field\":\"len\",\"value\":\"1\"}]" << "模板字段 len 不存在或不可写";
    // With two fields of one name neither can be addressed, so even the first is refused.
    QTest::newRow("duplicate field name is not writable")
        << "{\"header\":\"AA\",\"footer\":\"55\",\"fields\":[[\"a\",0,1,\"uint8\"],[\"a\",1,1,\"uint8\"]]}"
        << "[{\"field\":\"a\",\"value\":\"1\"}]" << "模板字段 a 不存在或不可写";
    // Repeating a field is caught as an overlap with itself; there is no separate message for it.
    QTest::newRow("same field twice")
        << kSimple << "[{\"field\":\"cmd\",\"value\":\"1\"},{\"field\":\"cmd\",\"value\":\"2\"}]"
        << "模板字段 cmd 与另一发送字段的字节范围重叠";
    // w occupies payload bytes 0 and 1, lo occupies byte 1. The error names the entry that comes
    // later in the list.
    QTest::newRow("overlapping fields")
        << "{\"header\":\"AA\",\"footer\":\"55\",\"fields\":[[\"w\",0,2,\"uint16\"],[\"lo\",1,1,\"uint8\"]]}"
        << "[{\"field\":\"w\",\"value\":\"1\"},{\"field\":\"lo\",\"value\":\"2\"}]"
        << "模板字段 lo 与另一发送字段的字节范围重叠";
    QTest::newRow("value out of range") << kSimple << "[{\"field\":\"cmd\",\"value\":\"256\"}]"
                                        << "字段 cmd 无法按 uint8 编码，请检查输入值";
    // The value 1 would fit the field, so the refusal comes from the expression alone and has its
    // own wording.
    QTest::newRow("bad expression") << kSimple << "[{\"field\":\"cmd\",\"value\":\"1\",\"valueExpression\":\"value *\"}]"
                                    << "字段 cmd：数值换算表达式无效";
    // The test passes an empty look-up, and the field is refused as one whose input has no value.
    QTest::newRow("input without value") << kSimple << "[{\"field\":\"cmd\",\"inputId\":\"@widget:x\"}]"
                                         << "字段 cmd 的输入来源 @widget:x 没有有效值";
    // The blob sits behind the length byte at payload offset 0. The text holds exactly 300 bytes
    // because a HEX field must be filled completely; the field itself is then fine, and the frame
    // fails because one length byte ends at 255.
    QTest::newRow("frame too long for a one-byte length")
        << "{\"header\":\"AA\",\"footer\":\"\",\"lengthOffset\":1,\"fields\":[[\"blob\",1,300,\"HEX\"]]}"
        << QStringLiteral("[{\"field\":\"blob\",\"value\":\"%1\"}]").arg(QStringLiteral("00").repeated(300))
        << "长度 300 超出 1 字节字段的范围";
}

void TestHexTemplateFields::refusalsInOrder()
{
    QFETCH(QString, config);
    QFETCH(QString, entries);
    QFETCH(QString, error);
    // An empty config column becomes nullopt, which is different from an empty JSON object: it
    // means that no template was found.
    const CommandResult r = CE::encodeTemplateFields(
        kHex, arr(entries), {}, nullptr,
        config.isEmpty() ? std::nullopt : std::optional<QJsonObject>(obj(config)), true, CE::FieldEncoding::Send);
    QVERIFY(!r.ok());
    QCOMPARE(r.error, error);
}

void TestHexTemplateFields::defaultsFillUnsetFields()
{
    QJsonObject config = obj(kSimple);
    config.insert(QStringLiteral("sendDefaults"), QJsonObject{{QStringLiteral("cmd"), QStringLiteral("01")}});
    // The entry list is empty, so the default alone has to be enough for a frame.
    CommandResult r = fields(config, "[]");
    QVERIFY2(r.ok(), qPrintable(r.error));
    // cmd comes from the default; val has neither entry nor default, and its two bytes are zero.
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 01 00 00 55"));
    // Zero-filled fields are not listed as assignments, so the list shows what was set and not
    // what the frame contains.
    QCOMPARE(r.command->assignments.size(), 1);
    QCOMPARE(r.command->assignments.at(0).name, QStringLiteral("cmd"));
    // The text is kept as typed, leading zero included, and not rewritten from the encoded number.
    QCOMPARE(r.command->assignments.at(0).valueText, QStringLiteral("01"));

    // An entry for the same field replaces the default instead of colliding with it.
    r = fields(config, "[{\"field\":\"val\",\"value\":\"258\"},{\"field\":\"cmd\",\"value\":\"7\"}]");
    QVERIFY2(r.ok(), qPrintable(r.error));
    // 258 is 0x0102, high byte first, and cmd carries the 7 of the entry instead of the default
    // 01.
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 07 01 02 55"));
    // Work order: unset defaults first, then the entries.
    config.insert(QStringLiteral("sendDefaults"), QJsonObject{{QStringLiteral("cmd"), QStringLiteral("3")}});
    r = fields(config, "[{\"field\":\"val\",\"value\":\"1\"}]");
    // The default precedes the entry in the list although the caller gave only the entry. In this
    // template cmd also comes first by position, but the rule is about the source of the value.
    QCOMPARE(r.command->assignments.at(0).name, QStringLiteral("cmd"));
    QCOMPARE(r.command->assignments.at(1).name, QStringLiteral("val"));
    QCOMPARE(r.command->assignments.at(1).dataType, QStringLiteral("uint16"));
    QVERIFY(!r.command->assignments.at(1).hasAddress);
}

void TestHexTemplateFields::requiredFieldsAndValueSources_data()
{
    // When set, cmd is put into sendRequiredFields. Most entries appear once with and once without
    // it, or in a close variant, because the same gap is worded differently for required fields.
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("error"); // empty: success
    // A JSON number is not accepted as a value; it has to be text. The field then counts as having
    // no value source.
    QTest::newRow("number value, optional") << false << "[{\"field\":\"cmd\",\"value\":5}]" << "请为字段 cmd 设置值来源";
    // The same entry as above: for a required field the message about the missing value takes
    // precedence.
    QTest::newRow("number value, required") << true << "[{\"field\":\"cmd\",\"value\":5}]" << "必填字段 cmd 缺少发送值";
    QTest::newRow("no value, optional") << false << "[{\"field\":\"cmd\"}]" << "请为字段 cmd 设置值来源";
    QTest::newRow("blank value, required") << true << "[{\"field\":\"cmd\",\"value\":\" \"}]" << "必填字段 cmd 缺少发送值";
    // An empty text is still a value source, unlike an absent or numeric one, so it gets as far as
    // the encoding and fails there.
    QTest::newRow("empty value, optional") << false << "[{\"field\":\"cmd\",\"value\":\"\"}]"
                                           << "字段 cmd 无法按 uint8 编码，请检查输入值";
    QTest::newRow("input without value, required") << true << "[{\"field\":\"cmd\",\"inputId\":\"@widget:none\"}]"
                                                   << "必填字段 cmd 缺少发送值";
    // The look-up knows this id but returns an invalid QVariant, which counts the same as an
    // unknown id.
    QTest::newRow("input with invalid value") << false << "[{\"field\":\"cmd\",\"inputId\":\"@widget:invalid\"}]"
                                              << "字段 cmd 的输入来源 @widget:invalid 没有有效值";
    // Both sources are given: the input delivers 9 and the text says 1. The frame must carry 9.
    QTest::newRow("input wins over value") << true << "[{\"field\":\"cmd\",\"inputId\":\"@widget:n\",\"value\":\"1\"}]"
                                           << "";
    // A value for another field makes the command non-empty but does not excuse the required one.
    QTest::newRow("required given only as other field") << true << "[{\"field\":\"val\",\"value\":\"1\"}]"
                                                        << "必填字段 cmd 缺少发送值";
}

void TestHexTemplateFields::requiredFieldsAndValueSources()
{
    QFETCH(bool, required);
    QFETCH(QString, entries);
    QFETCH(QString, error);
    QJsonObject config = obj(kSimple);
    if (required)
        config.insert(QStringLiteral("sendRequiredFields"), QJsonArray{QStringLiteral("cmd")});
    // Covers the three answers a look-up can give: a usable value, an entry whose value is
    // invalid, and no entry.
    const CE::InputLookup inputs = [](const QString &id) -> std::optional<CE::InputValue> {
        if (id == u"@widget:n")
            return CE::InputValue{QVariant(qint64(9)), QStringLiteral("N")};
        if (id == u"@widget:invalid")
            return CE::InputValue{QVariant(), QString()};
        return std::nullopt;
    };
    const CommandResult r = fields(config, entries, inputs);
    if (error.isEmpty()) {
        QVERIFY2(r.ok(), qPrintable(r.error));
        // The bytes are fixed here because a single row expects success, the one whose input
        // delivers 9. Another successful row with a different value needs an expected column.
        QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 09 00 00 55"));
        // The recorded text comes from the value 9 and not from the "N" next to it.
        QCOMPARE(r.command->assignments.at(0).valueText, QStringLiteral("9"));
    } else {
        QVERIFY(!r.ok());
        QCOMPARE(r.error, error);
    }
}

void TestHexTemplateFields::asciiAndHexFields_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("bytes"); // "-" for none
    // Short text is filled up with zero bytes on the right.
    QTest::newRow("ASCII padded") << "ASCII" << 4 << "AB" << "41 42 00 00";
    QTest::newRow("ASCII full") << "ASCII" << 4 << "ABCD" << "41 42 43 44";
    // Text longer than the field is refused, not cut.
    QTest::newRow("ASCII too long") << "ASCII" << 4 << "ABCDE" << "-";
    QTest::newRow("ASCII non-ASCII") << "ASCII" << 4 << QString::fromUtf8("é") << "-";
    // A NUL inside the text is refused; zero bytes are what the padding uses, so one that was
    // typed could not be told from it.
    QTest::newRow("ASCII NUL") << "ASCII" << 4 << QStringLiteral("a") + QChar(0) << "-";
    // Empty text is legal for ASCII and gives a field of padding. The numeric field in
    // requiredFieldsAndValueSources refuses it.
    QTest::newRow("ASCII empty") << "ASCII" << 2 << "" << "00 00";
    // HEX has no padding: the byte count must match the field exactly, in both directions.
    QTest::newRow("HEX too short") << "HEX" << 2 << "AA" << "-";
    // Spaces between bytes and lower-case digits are accepted.
    QTest::newRow("HEX spaced") << "HEX" << 2 << "aa bb" << "AA BB";
    QTest::newRow("HEX too long") << "HEX" << 2 << "AABBCC" << "-";
    QTest::newRow("HEX not hex") << "HEX" << 1 << "GG" << "-";
    QTest::newRow("uint16 little-endian field") << "uint16" << 2 << "258" << "02 01";
}

// Each row goes through two paths, the field encoder alone and a whole frame around it, and both
// must agree on the bytes or on the refusal.
void TestHexTemplateFields::asciiAndHexFields()
{
    QFETCH(QString, type);
    QFETCH(int, length);
    QFETCH(QString, value);
    QFETCH(QString, bytes);
    // The members are name, offset, length, type and the little-endian flag. The flag is set for
    // the uint16 row only, and the config below must choose the same byte order or the two paths
    // would differ.
    HexField field{QStringLiteral("f"), 0, length, type, type == u"uint16"};
    CE::ConversionReport report;
    // Expressions never apply to ASCII and HEX fields; the numeric field has none here.
    const std::optional<QByteArray> out = CE::encodeFieldValue(field, value, QJsonValue(QJsonValue::Undefined), report);
    QCOMPARE(out ? hexOf(*out) : QStringLiteral("-"), bytes);

    // The inner array goes in as a QJsonValue: clang reads QJsonArray{QJsonArray{...}} as a
    // copy of the inner array, GCC as an array holding it.
    const QJsonObject config{{QStringLiteral("header"), QStringLiteral("AA")},
                             {QStringLiteral("footer"), QStringLiteral("55")},
                             {QStringLiteral("fields"), QJsonArray{QJsonValue(QJsonArray{QStringLiteral("f"), 0, length, type,
                                                                                         type == u"uint16" ? QStringLiteral("小端(LE)")
                                                                                                           : QStringLiteral("大端(BE)")})}}};
    QJsonObject entry{{QStringLiteral("field"), QStringLiteral("f")}, {QStringLiteral("value"), value}};
    const CommandResult r = CE::encodeTemplateFields(kHex, QJsonArray{entry}, {}, nullptr, config, true,
                                                     CE::FieldEncoding::Send);
    // The field encoder just gives no result; the message with the field name and type is added on
    // the way to the frame.
    if (bytes == u"-") {
        QCOMPARE(r.error, QStringLiteral("字段 f 无法按 %1 编码，请检查输入值").arg(type));
    } else {
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA ") + bytes + QStringLiteral(" 55"));
    }
}

void TestHexTemplateFields::lengthPlaceholderIsRemoved()
{
    // A 2-byte header, a 1-byte length field at frame position 2, a field at payload offset 1.
    const QJsonObject config = obj("{\"header\":\"AA55\",\"footer\":\"0D\",\"lengthOffset\":2,"
                                   "\"fields\":[[\"v\",1,2,\"uint16\"]]}");
    // Receives the positions in the finished frame, as opposed to the payload offsets written in
    // the template.
    CE::BinaryFrameLayout layout;
    // 4660 is 0x1234. The field's offset 1 counts the length byte at payload offset 0, which is
    // why the template leaves that byte free.
    const CommandResult r = fields(config, "[{\"field\":\"v\",\"value\":\"4660\"}]", {}, CE::FieldEncoding::Send, &layout);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // encodeFrame received the two field bytes and inserted the real length (2) in front.
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 55 02 12 34 0D"));
    QCOMPARE(layout.fieldRanges.size(), 1);
    // Two header bytes plus payload offset 1. Removing the placeholder and inserting the real
    // length byte must cancel out, or this range would be off by one.
    QCOMPARE(layout.fieldRanges.at(0).offset, 3);
    QCOMPARE(layout.fieldRanges.at(0).length, 2);
    QCOMPARE(layout.frame.headerSize, 2);
    QCOMPARE(layout.frame.lengthOffset, 2);
    QCOMPARE(layout.frame.lengthSize, 1);
    QCOMPARE(layout.frame.footerSize, 1);
    // Reads the field back through the reported range, which ties the range to the actual bytes
    // and not just to expected numbers.
    QCOMPARE(r.command->bytes.mid(layout.fieldRanges.at(0).offset, 2), QByteArray("\x12\x34"));
}

void TestHexTemplateFields::identifierPlacedAroundOccupiedBytes()
{
    // The identifier C1 C2 sits at frame positions 3-4, behind the last field.
    const QString base = QStringLiteral("{\"header\":\"AA\",\"footer\":\"55\",\"matchOffset\":3,\"matchBytes\":\"C1C2\","
                                        "\"fields\":[[\"a\",0,1,\"uint8\"],[\"b\",2,1,\"uint8\"]]}");
    // Position 3 is payload offset 2, the byte of b. Since b is unset the identifier may take it,
    // and the payload grows to four bytes so that C2 fits as well.
    CommandResult r = fields(obj(base), "[{\"field\":\"a\",\"value\":\"1\"}]");
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 01 00 C1 C2 55"));
    QVERIFY(r.command->warning.isEmpty());

    // A field that covers the identifier keeps its own byte, and the command gets a warning.
    r = fields(obj(base), "[{\"field\":\"b\",\"value\":\"7\"}]");
    QVERIFY2(r.ok(), qPrintable(r.error));
    // Only the covered byte yields: 07 replaces C1 while C2 is still written behind it.
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 00 00 07 C2 55"));
    QCOMPARE(r.command->warning,
             QStringLiteral("发送内容与接收模板的命令字不同（从字节 3 开始，接收匹配 C1 C2）。"));
    // A field that happens to carry the identifier's byte gives no warning.
    r = fields(obj(base), "[{\"field\":\"b\",\"value\":\"193\"}]");
    // 193 is 0xC1, so the frame still matches. The warning depends on the bytes and not on whether
    // the field touches the identifier.
    QVERIFY(r.command->warning.isEmpty());

    // The length field's bytes are never overwritten by the identifier.
    const QJsonObject withLength = obj("{\"header\":\"AA\",\"footer\":\"\",\"lengthOffset\":1,\"matchOffset\":1,"
                                       "\"matchBytes\":\"EEC3\",\"fields\":[[\"a\",2,1,\"uint8\"]]}");
    r = fields(withLength, "[{\"field\":\"a\",\"value\":\"5\"}]");
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The identifier covers positions 1 and 2. EE would fall on the length byte and is dropped, C3
    // is written, and the length 2 counts C3 and 05.
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 02 C3 05"));
}

void TestHexTemplateFields::fixedLengthPadsPayload()
{
    // The payload size is what remains of the total: 8 - 1 header - 1 checksum - 1 footer = 5. The
    // field ends after two payload bytes, and three zeros follow.
    const QJsonObject config = obj("{\"header\":\"AA\",\"footer\":\"55\",\"fixedLength\":8,\"checksum\":\"和校验\","
                                   "\"fields\":[[\"a\",1,1,\"uint8\"]]}");
    const CommandResult r = fields(config, "[{\"field\":\"a\",\"value\":\"16\"}]");
    QVERIFY2(r.ok(), qPrintable(r.error));
    // 1 header + 5 payload + 1 checksum (sum over everything before it) + 1 footer.
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 00 10 00 00 00 BA 55"));
}

void TestHexTemplateFields::inputsReadOncePerCall()
{
    // Two fields of different width use the same input, so one value has to be encoded in two
    // ways.
    const QJsonObject config = obj("{\"header\":\"AA\",\"footer\":\"55\",\"fields\":[[\"a\",0,1,\"uint8\"],"
                                   "[\"b\",1,2,\"uint16\"],[\"c\",3,1,\"uint8\"]]}");
    int calls = 0;
    const CE::InputLookup inputs = [&calls](const QString &id) -> std::optional<CE::InputValue> {
        ++calls;
        // A whole number held as a double is accepted by integer fields and is recorded as "3".
        if (id == u"@point:t")
            return CE::InputValue{QVariant(3.0), QString()};
        return std::nullopt;
    };
    const CommandResult r = fields(config,
                                   "[{\"field\":\"a\",\"inputId\":\"@point:t\"},{\"field\":\"b\",\"inputId\":\"@point:t\"},"
                                   "{\"field\":\"c\",\"value\":\"1\"}]",
                                   inputs);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // One look-up serves both fields, so a source that changes between two reads cannot put
    // different values into one frame.
    QCOMPARE(calls, 1);
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 03 00 03 01 55"));
    QCOMPARE(r.command->assignments.at(0).valueText, QStringLiteral("3"));
}

void TestHexTemplateFields::conversionAppliedAndReported()
{
    const QJsonObject config = obj(kSimple);
    // 2.5 is no uint16, but 2.5 * 10 = 25 (0x19) is. The integer and range checks must therefore
    // see the converted value, not the typed one.
    CommandResult r = fields(config, "[{\"field\":\"val\",\"value\":\"2.5\",\"valueExpression\":\"value * 10\"}]");
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 00 00 19 55"));
    // The input and the converted value are kept apart: one shows what was entered, the other what
    // was sent.
    QCOMPARE(r.command->assignments.at(0).valueText, QStringLiteral("2.5"));
    QCOMPARE(r.command->assignments.at(0).convertedText, QStringLiteral("25"));
    // 25 * 0.1 = 2.5 is refused and not rounded, and the message quotes the converted value
    // instead of the 25 that was typed.
    r = fields(config, "[{\"field\":\"val\",\"value\":\"25\",\"valueExpression\":\"value * 0.1\"}]");
    QCOMPARE(r.error, QStringLiteral("字段 val：换算结果 2.5 无法按 uint16 编码，请检查整数要求和取值范围"));
    // Expressions never apply to HEX fields.
    const QJsonObject hexField = obj("{\"header\":\"AA\",\"footer\":\"55\",\"fields\":[[\"h\",0,1,\"HEX\"]]}");
    // The expression is broken on purpose: if it were evaluated at all, the call would fail as it
    // does for val in the check-mode test.
    r = fields(hexField, "[{\"field\":\"h\",\"value\":\"0F\",\"valueExpression\":\"value *\"}]");
    QVERIFY2(r.ok(), qPrintable(r.error));
    QVERIFY(r.command->assignments.at(0).convertedText.isEmpty());
}

void TestHexTemplateFields::checkModeReadsNoInput()
{
    const QJsonObject config = obj(kSimple);
    int calls = 0;
    // The look-up would return a usable value, so reading it by mistake would cause no error; the
    // counter is what reveals it.
    const CE::InputLookup inputs = [&calls](const QString &) -> std::optional<CE::InputValue> {
        ++calls;
        return CE::InputValue{QVariant(qint64(1)), QString()};
    };
    // The expression is checked on its own, before there is a value to apply it to.
    CommandResult r = fields(config, "[{\"field\":\"val\",\"inputId\":\"@widget:a\",\"valueExpression\":\"value *\"}]",
                             inputs, CE::FieldEncoding::Check);
    QCOMPARE(r.error, QStringLiteral("字段 val：数值换算表达式无效"));
    r = fields(config, "[{\"field\":\"val\",\"inputId\":\"@widget:a\",\"valueExpression\":\"value * 2\"},"
                       "{\"field\":\"cmd\",\"value\":\"4\"}]",
               inputs, CE::FieldEncoding::Check);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // cmd is encoded from its text, while val, whose value would come from the input, stays at
    // zero.
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 04 00 00 55"));
    // The field fed by the input is not listed, because no value was assigned to it.
    QCOMPARE(r.command->assignments.size(), 1);
    // Covers both calls above, the refused one and the accepted one.
    QCOMPARE(calls, 0);
}

void TestHexTemplateFields::canPayloadLimits_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("fd");
    QTest::addColumn<QString>("error");
    QTest::newRow("8 bytes classic") << 8 << false << "";
    QTest::newRow("9 bytes classic") << 9 << false << "发送数据超出 CAN 帧的载荷上限";
    // The same nine bytes that fail on a classic frame. The test expects them back without
    // padding.
    QTest::newRow("9 bytes FD") << 9 << true << "";
    QTest::newRow("64 bytes FD") << 64 << true << "";
    QTest::newRow("65 bytes FD") << 65 << true << "发送数据超出 CAN 帧的载荷上限";
}

void TestHexTemplateFields::canPayloadLimits()
{
    QFETCH(int, length);
    QFETCH(bool, fd);
    QFETCH(QString, error);
    // With empty header and footer the frame is the field alone, so the length column is the
    // payload size being tested.
    const QJsonObject config{{QStringLiteral("header"), QString()},
                             {QStringLiteral("footer"), QString()},
                             {QStringLiteral("idleTimeout"), 10},
                             {QStringLiteral("fields"),
                              QJsonArray{QJsonValue(QJsonArray{QStringLiteral("d"), 0, length, QStringLiteral("HEX")})}}};
    // A cycle time is set on purpose; the encoded command must not take it over, see the cycleMs
    // check below.
    const QJsonObject props{{QStringLiteral("commandMode"), QStringLiteral("CAN")},
                            {QStringLiteral("canId"), QStringLiteral("123")},
                            {QStringLiteral("canFd"), fd},
                            {QStringLiteral("canCycle"), 100}};
    // One "5A" for each byte, because a HEX field accepts nothing but its exact length.
    QJsonObject entry{{QStringLiteral("field"), QStringLiteral("d")},
                      {QStringLiteral("value"), QStringLiteral("5A").repeated(length)}};
    const CommandResult r =
        CE::encodeTemplateFields(props, QJsonArray{entry}, {}, nullptr, config, true, CE::FieldEncoding::Send);
    // A refused row ends here, since the checks that follow read the command.
    if (!error.isEmpty()) {
        QCOMPARE(r.error, error);
        return;
    }
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.command->kind, EncodedCommand::CanMessage);
    QCOMPARE(r.command->can.payload, std::optional<QByteArray>(QByteArray(length, '\x5A')));
    QVERIFY(r.command->can.templatePayload);
    QCOMPARE(r.command->can.cycleMs, std::optional<qint32>(0)); // single shot
    // A CAN command carries its data in can.payload; the plain byte buffer stays empty.
    QVERIFY(r.command->bytes.isEmpty());
}

void TestHexTemplateFields::templateValuesAndDefaultsFrame()
{
    QJsonObject config = obj(kSimple);
    // 513 is 0x0201, two different bytes, so swapped byte order would show.
    config.insert(QStringLiteral("sendDefaults"), QJsonObject{{QStringLiteral("val"), QStringLiteral("513")}});
    config.insert(QStringLiteral("sendRequiredFields"), QJsonArray{QStringLiteral("cmd")});
    // Defaults: required fields are ignored.
    CommandResult r = CE::templateDefaultsFrame(config);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // cmd is required and has no value, yet the frame is built with a zero in its place.
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 00 02 01 55"));

    // The templates are keyed by id, and sendFrameTemplateId in the properties picks one. This
    // path includes the look-up that the tests with a direct config skip.
    const QJsonObject templates{{QStringLiteral("t1"), QJsonObject{{QStringLiteral("name"), QStringLiteral("T")},
                                                                   {QStringLiteral("parser"), QStringLiteral("hex")},
                                                                   {QStringLiteral("parserConfig"), config}}}};
    const QJsonObject props{{QStringLiteral("commandMode"), QStringLiteral("HEX")},
                            {QStringLiteral("sendFrameTemplateId"), QStringLiteral("t1")}};
    CE::BinaryFrameLayout layout;
    // Values arrive as an object keyed by field name instead of an entry list. cmd is given, val
    // falls back to its default 513.
    r = CE::encodeTemplateValues(props, QJsonObject{{QStringLiteral("cmd"), QStringLiteral("5")}}, templates, &layout);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 05 02 01 55"));
    // The field filled from a default gets a range as well.
    QCOMPARE(layout.fieldRanges.size(), 2);
    // The required field must be given.
    r = CE::encodeTemplateValues(props, QJsonObject{{QStringLiteral("val"), QStringLiteral("1")}}, templates, &layout);
    QCOMPARE(r.error, QStringLiteral("必填字段 cmd 缺少发送值"));
    // The layout still held two ranges from the call above, so a failing call must clear it and
    // not leave stale positions behind.
    QVERIFY(layout.fieldRanges.isEmpty());
    // A widget in a line mode has no HEX send template.
    QJsonObject textProps = props;
    // The template id is still set and valid; the mode alone makes the call report a missing
    // template.
    textProps.insert(QStringLiteral("commandMode"), QStringLiteral("文本"));
    r = CE::encodeTemplateValues(textProps, QJsonObject{{QStringLiteral("cmd"), QStringLiteral("5")}}, templates,
                                 nullptr);
    QCOMPARE(r.error, QStringLiteral("请选择包含字段的 HEX 帧模板"));
}

// Random formats (header, length field or fixed length, footer, checksum, identifier,
// typed fields) filled with random values, some through inputs and defaults.
void TestHexTemplateFields::framesParseBackToTheirValues()
{
    // The fixed seed repeats the same sequence on each run with the same standard library; the
    // distributions may map it differently elsewhere. Adding or moving a draw changes the rounds
    // after it.
    std::mt19937 rng(20240611);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Returns raw bytes, not digits; callers convert with toHex where text is needed.
    auto randomHex = [&](int n) {
        QByteArray b(n, '\0');
        for (char &c : b)
            c = char(pick(0, 255));
        return b;
    };
    // The lists come from the program itself, so a new type or checksum is drawn here without a
    // change to the test. The code below still has to know how to make a value for it.
    const QStringList types = fieldDataTypeNames();
    const QStringList checksums = checksumNames();
    const QStringList covers = lengthCoverOptions();
    const QStringList orders = byteOrderNames();

    for (int round = 0; round < 300; ++round) {
        const QByteArray header = randomHex(pick(0, 3));
        const QByteArray footer = randomHex(pick(0, 2));
        const bool lengthField = pick(0, 1) == 1;
        // checksumStart ranges from the first header byte to the first byte behind the header, so
        // the header is covered fully, partly or not at all.
        QJsonObject config{{QStringLiteral("header"), QString::fromLatin1(header.toHex())},
                           {QStringLiteral("footer"), QString::fromLatin1(footer.toHex())},
                           {QStringLiteral("checksum"), checksums.at(pick(0, int(checksums.size()) - 1))},
                           {QStringLiteral("checksumStart"), pick(0, int(header.size()))},
                           {QStringLiteral("checksumEndian"), orders.at(pick(0, 1))}};

        // Payload positions (after the header) are handed out left to right.
        int pos = 0;
        int lengthSize = 0;
        if (lengthField) {
            pos = pick(0, 2);
            lengthSize = pick(1, 2);
            // Frame position, hence the header size is added. The field offsets below are payload
            // offsets and go in without it.
            config.insert(QStringLiteral("lengthOffset"), int(header.size()) + pos);
            config.insert(QStringLiteral("lengthSize"), lengthSize);
            config.insert(QStringLiteral("lengthEndian"), orders.at(pick(0, 1)));
            config.insert(QStringLiteral("lengthCovers"), covers.at(pick(0, 2)));
            // Moves past the length field so that neither the identifier nor a field can land on
            // it; the encoder refuses fields there.
            pos += lengthSize;
        }
        QByteArray matchBytes;
        int matchAt = -1;
        if (pick(0, 1) == 1) {
            matchAt = pos + pick(0, 1);
            matchBytes = randomHex(pick(1, 2));
            config.insert(QStringLiteral("matchOffset"), int(header.size()) + matchAt);
            config.insert(QStringLiteral("matchBytes"), QString::fromLatin1(matchBytes.toHex()));
            // Fields start behind the identifier and cannot cover it. The check for an empty
            // warning further down relies on this.
            pos = matchAt + int(matchBytes.size());
        }
        QJsonArray fieldList;
        QList<HexField> fieldDefs;
        const int fieldCount = pick(1, 4);
        for (int i = 0; i < fieldCount; ++i) {
            // Leaves up to two bytes that belong to no field.
            pos += pick(0, 2);
            HexField f;
            f.name = QStringLiteral("f%1").arg(i);
            f.type = types.at(pick(0, int(types.size()) - 1));
            const int width = fieldDataTypeSize(f.type);
            // Types without a fixed width, such as ASCII and HEX, get a random length.
            f.length = width > 0 ? width : pick(1, 6);
            f.offset = pos;
            f.littleEndian = pick(0, 1) == 1;
            pos += f.length;
            fieldDefs.append(f);
            // Index 1 of the byte order names is taken as little-endian, so this breaks if that
            // list is reordered.
            fieldList.append(QJsonArray{f.name, f.offset, f.length, f.type, orders.at(f.littleEndian ? 1 : 0)});
        }
        config.insert(QStringLiteral("fields"), fieldList);
        if (!lengthField) {
            // Fixed length with a few spare zero bytes at the end of the data.
            const int total = int(header.size()) + pos + pick(0, 3) + checksumSize(checksums.indexOf(
                                  config.value(QStringLiteral("checksum")).toString())) + int(footer.size());
            // Without a length field the fixed total tells the parser where the frame ends. For
            // example header 2, payload 5, spare 1, checksum 1 and footer 1 give 10.
            config.insert(QStringLiteral("fixedLength"), total);
        }

        // Values: as typed text, through an input, or as a send default.
        QJsonArray entries;
        QJsonObject defaults;
        QHash<QString, QVariant> inputValues;
        QHash<QString, QVariant> expected;
        QSet<QString> viaInput; // a whole number from an input is written as an integer: -0 reads as 0
        for (const HexField &f : std::as_const(fieldDefs)) {
            QString text;
            // Stays invalid for ASCII and HEX fields, which keeps them away from the input source
            // below.
            QVariant inputValue;
            if (f.type == u"ASCII") {
                // May be shorter than the field or even empty. The expected text has no padding,
                // so the parser has to strip the zeros, while spaces, which are among the
                // characters drawn, must survive.
                const int n = pick(0, f.length);
                for (int k = 0; k < n; ++k)
                    text.append(QChar(pick(0x20, 0x7E)));
                expected.insert(f.name, text);
            } else if (f.type == u"HEX") {
                const QByteArray b = randomHex(f.length);
                // Both spellings must encode alike; the expected text is the joined lower-case
                // form that the parser returns.
                text = QString::fromLatin1(pick(0, 1) ? b.toHex(' ') : b.toHex());
                expected.insert(f.name, QString::fromLatin1(b.toHex()));
            } else if (f.type == u"float32") {
                float v;
                do {
                    // Random bit patterns reach tiny, huge and negative-zero values that a range
                    // of numbers would hardly hit. Infinities and NaN are drawn again.
                    const quint32 bits = quint32(rng());
                    std::memcpy(&v, &bits, sizeof v);
                } while (!std::isfinite(v));
                // 17 significant digits are enough to restore any double exactly, so going through
                // text loses nothing.
                text = QString::number(double(v), 'g', 17);
                inputValue = double(v);
                expected.insert(f.name, double(v));
            } else if (f.type == u"float64") {
                double v;
                do {
                    const quint64 bits = (quint64(rng()) << 32) | rng();
                    std::memcpy(&v, &bits, sizeof v);
                } while (!std::isfinite(v));
                text = QString::number(v, 'g', 17);
                inputValue = v;
                expected.insert(f.name, v);
            } else {
                // Every remaining type is treated as an integer whose sign follows from its first
                // letter. int8 gives -128 to 127, uint8 gives 0 to 255. The shifts are done in 64
                // bits so that uint32 does not overflow.
                const int bits = fieldDataTypeSize(f.type) * 8;
                const bool isSigned = !f.type.startsWith(u'u');
                const qint64 lo = isSigned ? -(qint64(1) << (bits - 1)) : 0;
                const qint64 hi = isSigned ? (qint64(1) << (bits - 1)) - 1 : (qint64(1) << bits) - 1;
                // About a quarter of the values sit exactly on a limit, where range errors show
                // first.
                const qint64 v = pick(0, 3) == 0 ? (pick(0, 1) ? lo : hi)
                                                 : std::uniform_int_distribution<qint64>(lo, hi)(rng);
                text = QString::number(v);
                inputValue = v;
                expected.insert(f.name, v);
            }
            const int source = pick(0, 2);
            // A field without an input value falls through to the last branch and is sent as typed
            // text.
            if (source == 1 && inputValue.isValid()) {
                const QString id = QStringLiteral("@widget:") + f.name;
                inputValues.insert(id, inputValue);
                viaInput.insert(f.name);
                entries.append(QJsonObject{{QStringLiteral("field"), f.name}, {QStringLiteral("inputId"), id}});
            } else if (source == 2) {
                defaults.insert(f.name, text);
            } else {
                entries.append(QJsonObject{{QStringLiteral("field"), f.name}, {QStringLiteral("value"), text}});
            }
        }
        // Has to happen before the config is used, as encoder and parser both read this same
        // object.
        if (!defaults.isEmpty())
            config.insert(QStringLiteral("sendDefaults"), defaults);
        const CE::InputLookup lookup = [&inputValues](const QString &id) -> std::optional<CE::InputValue> {
            if (!inputValues.contains(id))
                return std::nullopt;
            return CE::InputValue{inputValues.value(id), QString()};
        };

        const QByteArray configText = QJsonDocument(config).toJson(QJsonDocument::Compact);
        CE::BinaryFrameLayout layout;
        const CommandResult r =
            CE::encodeTemplateFields(kHex, entries, lookup, &layout, config, true, CE::FieldEncoding::Send);
        // The whole config is in the message, so a failing round can be rebuilt without replaying
        // the generator.
        QVERIFY2(r.ok(), qPrintable(r.error + QStringLiteral(" / ") + QString::fromUtf8(configText)));
        QVERIFY2(r.command->warning.isEmpty(), configText.constData());
        const QByteArray frame = r.command->bytes;

        const std::optional<HexFrameFormat> format = readHexFrameFormat(config);
        QVERIFY(format);
        HexFrameParser parser(*format);
        // Some formats may hold the frame back until flush, so the results of both calls are
        // joined; together they must be exactly the one frame, neither split nor extended.
        QList<QByteArray> frames = parser.feed(frame);
        frames += parser.flush();
        QVERIFY2(frames.size() == 1 && frames.first() == frame,
                 qPrintable(QString::fromUtf8(configText) + QStringLiteral(" frame ") + hexOf(frame)));
        QVERIFY2(!parser.takeNotice(), configText.constData());
        const QList<ParsedUnit> units = parser.decode(frame);
        QCOMPARE(units.size(), 1);
        for (const HexField &f : std::as_const(fieldDefs)) {
            const QVariant got = units.first().message.value(f.name, QVariant());
            const QVariant want = expected.value(f.name);
            // Floats are compared as numbers because their texts may differ. 0.0 == -0.0 is true,
            // so the sign is compared separately, except for values from an input.
            if (f.type == u"float32" || f.type == u"float64")
                QVERIFY2(got.toDouble() == want.toDouble()
                             && (viaInput.contains(f.name) || std::signbit(got.toDouble()) == std::signbit(want.toDouble())),
                         qPrintable(f.name + u' ' + got.toString() + u' ' + want.toString()));
            else
                QCOMPARE(got.toString(), want.toString());
        }
        // The layout names where each field's bytes sit in the frame.
        QCOMPARE(layout.fieldRanges.size(), fieldDefs.size());
        for (const CE::FieldRange &range : std::as_const(layout.fieldRanges)) {
            const HexField *def = nullptr;
            // The names f0 to f3 are unique within a round, so at most one definition matches.
            for (const HexField &f : std::as_const(fieldDefs))
                def = f.name == range.name ? &f : def;
            QVERIFY(def);
            QCOMPARE(range.length, qint64(def->length));
            CE::ConversionReport report;
            const ValueAssignment *a = nullptr;
            for (const ValueAssignment &x : std::as_const(r.command->assignments))
                a = x.name == def->name ? &x : a;
            QVERIFY(a);
            // Encoding the recorded text again must give the bytes found in the frame. This checks
            // range and assignment together, and works alike for typed text, inputs and defaults.
            const std::optional<QByteArray> bytes =
                CE::encodeFieldValue(*def, a->valueText, QJsonValue(QJsonValue::Undefined), report);
            QVERIFY(bytes);
            QCOMPARE(frame.mid(range.offset, range.length), *bytes);
        }
    }
}

// The guiless main creates no GUI application, so the test runs without a display. The moc file is
// included at the end because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestHexTemplateFields)
#include "tst_hextemplatefields.moc"
