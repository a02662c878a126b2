// CAN commands and payload framing: endpoint and identifier checks, the cycle clamp,
// the FD flag, template payloads with required fields, and the widget's own frame
// settings around HEX payloads.
#include "core/command/commandencoder.h"

#include <QJsonDocument>
#include <QTest>

#include "common/jsonfixture.h"

using namespace vtl;
namespace CE = vtl::CommandEncoder;

namespace {

using vtltest::obj;
using vtltest::hexOf;

// A CAN widget with the given extra members.
QJsonObject canProps(const QString &members)
{
    // The comma goes in just when there are extra members, which keeps the text valid JSON. A
    // member that repeats canId comes later and wins over the default, so "canId":null gives a
    // widget without an identifier. Both values go in through one arg() call, so a percent sign
    // inside members is not taken for a place marker.
    return obj(QStringLiteral("{\"commandMode\":\"CAN\",\"canId\":\"18FF50E5\"%1%2}")
                   .arg(members.isEmpty() ? QString() : QStringLiteral(","), members));
}

} // namespace

// Qt Test runs the private slots as test functions and calls each one once per row of the function
// with the same name plus _data. Slots without such a partner run once.
class TestCanCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checksEndpointAndIdentifier_data();
    void checksEndpointAndIdentifier();
    void cycleClampAndTrigger_data();
    void cycleClampAndTrigger();
    void fdFlag_data();
    void fdFlag();
    void framesPayloadWithoutHeaderAndTail();
    void requiredTemplateFieldsNeedPayload();
    void templatePayloadCarriesIdentifierWarning_data();
    void templatePayloadCarriesIdentifierWarning();
    void widgetFrameSettings_data();
    void widgetFrameSettings();
    void byteOrder_data();
    void byteOrder();
    void hexPayloadCommand();
};

// A row has either an error or a message. The message of a refused row stays empty and is not
// compared.
void TestCanCommand::checksEndpointAndIdentifier_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    const QString endpointError = QStringLiteral("当前模式不支持子通道");
    const QString idError = QStringLiteral("CAN 模式请填写报文名或 CAN ID");
    // No endpoint is accepted and stays empty in the command. The canId given here replaces the
    // default 18FF50E5.
    QTest::newRow("no endpoint") << "\"canId\":\"EngineSpeed\"" << "" << "EngineSpeed";
    QTest::newRow("CAN3") << "\"commandEndpoint\":\"CAN3\"" << "" << "18FF50E5";
    QTest::newRow("CAN0") << "\"commandEndpoint\":\"CAN0\"" << "" << "18FF50E5";
    QTest::newRow("CAN7") << "\"commandEndpoint\":\"CAN7\"" << "" << "18FF50E5";
    // Just past the upper end: CAN0 and CAN7 pass, CAN8 does not. The next rows show that the name
    // must match in case and carry a single digit.
    QTest::newRow("CAN8") << "\"commandEndpoint\":\"CAN8\"" << endpointError << "";
    QTest::newRow("can1") << "\"commandEndpoint\":\"can1\"" << endpointError << "";
    QTest::newRow("CAN10") << "\"commandEndpoint\":\"CAN10\"" << endpointError << "";
    // Both members are wrong here, so the expected text pins the order of the two checks.
    QTest::newRow("endpoint checked before identifier") << "\"commandEndpoint\":\"x\",\"canId\":\"\"" << endpointError
                                                        << "";
    // Blank text counts as no identifier, the same as null in the next row.
    QTest::newRow("spaces only") << "\"canId\":\"   \"" << idError << "";
    QTest::newRow("missing id") << "\"canId\":null" << idError << "";
    // A JSON number becomes its decimal text, 291, and is not rewritten as hexadecimal.
    QTest::newRow("number id") << "\"canId\":291" << "" << "291";
    QTest::newRow("trimmed name") << "\"canId\":\" Msg \"" << "" << "Msg";
}

void TestCanCommand::checksEndpointAndIdentifier()
{
    QFETCH(QString, members);
    QFETCH(QString, error);
    QFETCH(QString, message);
    const QJsonObject props = canProps(members);
    // The arguments after the signal text are the payload, the reason why there is none, the
    // layout to fill in, the receive template and the single shot flag.
    const CommandResult r = CE::encodeCan(props, QStringLiteral("sig=1"), std::nullopt, QString(), nullptr,
                                          std::nullopt, false);
    // The error is compared first, because a refused command has no value and r.command must not
    // be dereferenced for those rows.
    QCOMPARE(r.error, error);
    if (!error.isEmpty())
        return;
    QCOMPARE(r.command->kind, EncodedCommand::CanMessage);
    QCOMPARE(r.command->can.message, message);
    QCOMPARE(r.command->can.signalText, QStringLiteral("sig=1"));
    // toString() gives an empty string for a missing member, so the row without an endpoint
    // expects an empty endpoint here.
    QCOMPARE(r.command->endpoint, props.value(QStringLiteral("commandEndpoint")).toString());
}

// An absent cycle and a cycle of 0 are different results. A canCycle that reads as 0 leaves the
// field unset, while a single shot or one of the two press triggers stores an explicit 0.
void TestCanCommand::cycleClampAndTrigger_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<bool>("singleShot");
    QTest::addColumn<int>("cycle"); // -1: absent
    QTest::newRow("100") << "\"canCycle\":100" << false << 100;
    // The trigger mode overrides the configured 100 ms with an explicit 0, not with an unset
    // field.
    QTest::newRow("100 hold to jog") << "\"canCycle\":100,\"triggerMode\":\"按住点动\"" << false << 0;
    QTest::newRow("100 send on press") << "\"canCycle\":100,\"triggerMode\":\"按下即发\"" << false << 0;
    QTest::newRow("100 single shot") << "\"canCycle\":100" << true << 0;
    QTest::newRow("missing") << "" << false << -1;
    // Single shot stores 0 even when the widget has no cycle at all; the row above stays unset.
    QTest::newRow("missing single shot") << "" << true << 0;
    QTest::newRow("0") << "\"canCycle\":0" << false << -1;
    QTest::newRow("null") << "\"canCycle\":null" << false << -1;
    QTest::newRow("60000") << "\"canCycle\":60000" << false << 60000;
    // 60000 is the highest value kept. Anything above it is lowered to the limit and not refused.
    QTest::newRow("60001 clamped") << "\"canCycle\":60001" << false << 60000;
    QTest::newRow("100000 clamped") << "\"canCycle\":100000" << false << 60000;
    // Converting 1e300 straight to an integer is undefined in C++, so the limit has to take effect
    // before the value is narrowed.
    QTest::newRow("1e300 clamped") << "\"canCycle\":1e300" << false << 60000;
    // The negative value is raised to 0, and 0 then means unset, hence -1 in the column.
    QTest::newRow("-5 clamped to 0") << "\"canCycle\":-5" << false << -1;
    // Fractions are cut, not rounded: 12.9 gives 12, and 0.5 in the next row gives 0 and so an
    // unset cycle.
    QTest::newRow("12.9 truncated") << "\"canCycle\":12.9" << false << 12;
    QTest::newRow("0.5 truncated to 0") << "\"canCycle\":0.5" << false << -1;
    // Text is read as a whole number, with spaces around it allowed and the same upper limit
    // applied.
    QTest::newRow("text 250") << "\"canCycle\":\"250\"" << false << 250;
    QTest::newRow("text 250 padded") << "\"canCycle\":\" 250 \"" << false << 250;
    QTest::newRow("text 100000 clamped") << "\"canCycle\":\"100000\"" << false << 60000;
    QTest::newRow("text abc") << "\"canCycle\":\"abc\"" << false << -1;
    // Text with a fraction does not count as a number, unlike the JSON number 12.9, which is cut
    // to 12.
    QTest::newRow("text 12.5") << "\"canCycle\":\"12.5\"" << false << -1;
    // A boolean reads as 1 or 0, so true gives a cycle of 1 ms and false leaves it unset.
    QTest::newRow("true") << "\"canCycle\":true" << false << 1;
    QTest::newRow("false") << "\"canCycle\":false" << false << -1;
    QTest::newRow("array") << "\"canCycle\":[5]" << false << -1;
}

void TestCanCommand::cycleClampAndTrigger()
{
    QFETCH(QString, members);
    QFETCH(bool, singleShot);
    QFETCH(int, cycle);
    const CommandResult r =
        CE::encodeCan(canProps(members), QString(), std::nullopt, QString(), nullptr, std::nullopt, singleShot);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // Comparing optionals keeps unset apart from 0. Comparing with value_or(0) would let the rows
    // for -1 and 0 pass for each other.
    QCOMPARE(r.command->can.cycleMs, cycle < 0 ? std::optional<qint32>() : std::optional<qint32>(cycle));
}

// The flag follows the truth of a boolean or a number. Text reads as false whatever it says.
void TestCanCommand::fdFlag_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<bool>("fd");
    QTest::newRow("missing") << "" << false;
    QTest::newRow("true") << "\"canFd\":true" << true;
    QTest::newRow("1") << "\"canFd\":1" << true;
    // The number is compared with zero as it is; cutting it to an integer first would turn 0.5
    // into false.
    QTest::newRow("0.5") << "\"canFd\":0.5" << true;
    QTest::newRow("0") << "\"canFd\":0" << false;
    QTest::newRow("text true") << "\"canFd\":\"true\"" << false;
    QTest::newRow("text 1") << "\"canFd\":\"1\"" << false;
}

void TestCanCommand::fdFlag()
{
    QFETCH(QString, members);
    QFETCH(bool, fd);
    const CommandResult r =
        CE::encodeCan(canProps(members), QString(), std::nullopt, QString(), nullptr, std::nullopt, false);
    QCOMPARE(r.command->can.fd, fd);
}

// Covers three outcomes in turn: a framed payload, a payload whose framing fails, and no payload.
void TestCanCommand::framesPayloadWithoutHeaderAndTail()
{
    // Header and tail never apply to CAN payloads; the length and checksum settings do.
    const QJsonObject props = canProps(QStringLiteral("\"frameHeader\":\"AA55\",\"frameTail\":\"0D\","
                                                      "\"txFrame\":{\"checksum\":\"异或\"}"));
    CE::BinaryFrameLayout layout;
    CommandResult r = CE::encodeCan(props, QString(), QByteArray("\x01\x02", 2), QStringLiteral("kept"), &layout,
                                    std::nullopt, false);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The checksum is the exclusive or of the data, 01 xor 02 = 03. Neither AA 55 nor 0D shows up,
    // and the header is not part of the sum either.
    QCOMPARE(hexOf(*r.command->can.payload), QStringLiteral("01 02 03"));
    // The caller's text is handed on even though the framing worked, so a filled payloadError does
    // not prove that the payload is absent.
    QCOMPARE(r.command->can.payloadError, QStringLiteral("kept"));
    QCOMPARE(layout.frame.checksumSize, 1);
    QVERIFY(!r.command->can.templatePayload);

    // A framing failure is no failure of the command: the message travels in payloadError.
    const QJsonObject bad = canProps(QStringLiteral("\"txFrame\":\"x\""));
    r = CE::encodeCan(bad, QString(), QByteArray("\x01", 1), QString(), nullptr, std::nullopt, false);
    QVERIFY(r.ok());
    // The payload is left unset and does not fall back to the unframed byte 01.
    QVERIFY(!r.command->can.payload);
    QCOMPARE(r.command->can.payloadError, QStringLiteral("无效的发送帧设置"));
    // Without a payload the caller's reason stays.
    r = CE::encodeCan(canProps(QString()), QString(), std::nullopt, QStringLiteral("CAN 数据不是有效的 HEX: zz"),
                      nullptr, std::nullopt, false);
    QVERIFY(r.ok());
    QCOMPARE(r.command->can.payloadError, QStringLiteral("CAN 数据不是有效的 HEX: zz"));
}

// The template places a at byte 0 and b at byte 1, so a payload of one byte covers a but not b.
void TestCanCommand::requiredTemplateFieldsNeedPayload()
{
    // A template whose required field lies beyond the data given.
    QJsonObject config = obj("{\"header\":\"\",\"footer\":\"\",\"idleTimeout\":10,"
                             "\"fields\":[[\"a\",0,1,\"uint8\"],[\"b\",1,1,\"uint8\"]]}");
    CommandResult r = CE::encodeCan(canProps(QString()), QString(), QByteArray(1, '\x05'), QString(), nullptr, config,
                                    false);
    QVERIFY(r.ok());
    QCOMPARE(*r.command->can.payload, QByteArray(1, '\x05'));
    // Passing a template is not enough to set templatePayload. The flag stays false while the
    // template names no required fields.
    QVERIFY(!r.command->can.templatePayload);

    // From here on b must be covered by the data, with the rest of the template unchanged.
    config.insert(QStringLiteral("sendRequiredFields"), QJsonArray{QStringLiteral("b")});
    r = CE::encodeCan(canProps(QString()), QString(), QByteArray(1, '\x05'), QString(), nullptr, config, false);
    // A missing required field refuses the whole command, whereas bad frame settings only travel
    // in payloadError.
    QVERIFY(!r.ok());
    QCOMPARE(r.error, QStringLiteral("必填字段 b 缺少发送值"));
    // Two bytes reach offset 1, so b has a value and the command is marked as a template payload.
    r = CE::encodeCan(canProps(QString()), QString(), QByteArray(2, '\x05'), QString(), nullptr, config, false);
    QVERIFY(r.ok());
    QVERIFY(r.command->can.templatePayload);
    // Required fields and no payload at all: the caller's reason is the error.
    r = CE::encodeCan(canProps(QString()), QString(), std::nullopt, QStringLiteral("why"), nullptr, config, false);
    QCOMPARE(r.error, QStringLiteral("why"));
}

// The payloads are built with an explicit length because some contain zero bytes, at which a plain
// C string would end.
void TestCanCommand::templatePayloadCarriesIdentifierWarning_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("warning");
    // The places take the match offset and the expected bytes; the bytes that were really sent are
    // not named.
    const QString differs = QStringLiteral("发送内容与接收模板的命令字不同（从字节 %1 开始，接收匹配 %2）。");
    const QString idle = QStringLiteral("\"header\":\"\",\"footer\":\"\",\"idleTimeout\":10");
    QTest::newRow("identifier carried") << "{" + idle + ",\"matchOffset\":0,\"matchBytes\":\"A1\"}"
                                        << QByteArray("\xA1\x00", 2) << "";
    QTest::newRow("other identifier") << "{" + idle + ",\"matchOffset\":0,\"matchBytes\":\"A1\"}"
                                      << QByteArray("\xA2\x00", 2) << differs.arg(QStringLiteral("0"), QStringLiteral("A1"));
    // Byte 2 agrees but byte 3 is 0C instead of 0B, and one differing byte is enough. The warning
    // prints the bytes in upper case with spaces, however the template wrote them.
    QTest::newRow("two bytes at an offset") << "{" + idle + ",\"matchOffset\":2,\"matchBytes\":\"0a0b\"}"
                                            << QByteArray("\x00\x00\x0A\x0C", 4)
                                            << differs.arg(QStringLiteral("2"), QStringLiteral("0A 0B"));
    // The one identifier byte that is there matches, yet an identifier cut short by the end of the
    // payload counts as different.
    QTest::newRow("payload ends inside the identifier")
        << "{" + idle + ",\"matchOffset\":2,\"matchBytes\":\"0A0B\"}" << QByteArray("\x00\x00\x0A", 3)
        << differs.arg(QStringLiteral("2"), QStringLiteral("0A 0B"));
    QTest::newRow("no identifier") << "{" + idle + "}" << QByteArray("\x01", 1) << "";
    // The length field goes in front, so the identifier is found in the framed payload.
    QTest::newRow("checked after framing") << "{\"header\":\"\",\"footer\":\"\",\"lengthOffset\":0,"
                                              "\"matchOffset\":1,\"matchBytes\":\"A1\"}"
                                           << QByteArray("\xA1", 1) << "";
}

void TestCanCommand::templatePayloadCarriesIdentifierWarning()
{
    QFETCH(QString, config);
    QFETCH(QByteArray, payload);
    QFETCH(QString, warning);
    const CommandResult r =
        CE::encodeCan(canProps(QString()), QString(), payload, QString(), nullptr, obj(config), false);
    // A differing identifier does not refuse the command; it is encoded and the warning travels
    // with it.
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.command->warning, warning);
}

// The last column holds the frame as spaced HEX for rows that succeed and the error text for rows
// that fail.
void TestCanCommand::widgetFrameSettings_data()
{
    QTest::addColumn<QString>("props");
    QTest::addColumn<bool>("skipHeaderTail");
    QTest::addColumn<QString>("frame"); // or the error
    QTest::newRow("header AA 55") << "{\"frameHeader\":\"AA 55\"}" << false << "AA 55 01 02";
    QTest::newRow("header and tail") << "{\"frameHeader\":\"AA\",\"frameTail\":\"0D0A\"}" << false << "AA 01 02 0D 0A";
    // The tail is not valid HEX, so this row also shows that skipped texts are not even parsed.
    QTest::newRow("header skipped") << "{\"frameHeader\":\"AA\",\"frameTail\":\"zz\"}" << true << "01 02";
    QTest::newRow("bad header") << "{\"frameHeader\":\"AA 5G\"}" << false << "HEX 格式错误，请检查内容、帧头和帧尾";
    QTest::newRow("bad tail") << "{\"frameTail\":\"xyz\"}" << false << "HEX 格式错误，请检查内容、帧头和帧尾";
    QTest::newRow("txFrame string") << "{\"txFrame\":\"x\"}" << false << "无效的发送帧设置";
    // Skipping header and tail does not skip the check that txFrame is an object.
    QTest::newRow("txFrame array") << "{\"txFrame\":[]}" << true << "无效的发送帧设置";
    QTest::newRow("txFrame null reads as missing") << "{\"txFrame\":null}" << false << "01 02";
    // The offset counts from the start of the frame, so 1 is the place right after the header AA.
    // The value 02 counts the two data bytes and leaves out the header and the length byte itself.
    QTest::newRow("length field") << "{\"frameHeader\":\"AA\",\"txFrame\":{\"lengthOffset\":1}}" << false
                                  << "AA 02 01 02";
    // The CRC of 01 02 is 0xE181, and little-endian order sends the low byte 81 first.
    QTest::newRow("CRC16 Modbus") << "{\"txFrame\":{\"checksum\":\"CRC16-Modbus\",\"checksumEndian\":\"小端(LE)\"}}"
                                  << false << "01 02 81 E1";
    // Two bytes do not fill a fixed length of three, and the frame is refused instead of padded.
    QTest::newRow("encoder refusal passed through") << "{\"txFrame\":{\"fixedLength\":3}}" << false
                                                    << "组帧后为 2 字节，固定帧长为 3 字节";
}

void TestCanCommand::widgetFrameSettings()
{
    QFETCH(QString, props);
    QFETCH(bool, skipHeaderTail);
    QFETCH(QString, frame);
    QString error;
    CE::BinaryFrameLayout layout;
    const std::optional<QByteArray> out =
        CE::applyFrameSettings(obj(props), QByteArray("\x01\x02", 2), skipHeaderTail, std::nullopt, &error, &layout);
    QCOMPARE(out ? hexOf(*out) : error, frame);
    // The sizes reported in the layout must add up to the frame, where 2 is the payload. With
    // header AA and tail 0D 0A that is 1 + 2 + 0 + 0 + 2 = 5. Failed rows have no frame to
    // measure.
    if (out)
        QCOMPARE(layout.frame.headerSize + 2 + layout.frame.lengthSize + layout.frame.checksumSize
                     + layout.frame.footerSize,
                 qint64(out->size()));
}

// A missing or null setting means big-endian, but any other value in these rows that is not the
// exact big-endian label means little-endian, even the text BE.
void TestCanCommand::byteOrder_data()
{
    QTest::addColumn<QString>("props");
    QTest::addColumn<bool>("bigEndian");
    QTest::newRow("missing") << "{}" << true;
    QTest::newRow("null") << "{\"byteOrder\":null}" << true;
    QTest::newRow("big") << "{\"byteOrder\":\"大端(BE)\"}" << true;
    QTest::newRow("little") << "{\"byteOrder\":\"小端(LE)\"}" << false;
    QTest::newRow("other text") << "{\"byteOrder\":\"BE\"}" << false;
    QTest::newRow("number") << "{\"byteOrder\":1}" << false;
}

void TestCanCommand::byteOrder()
{
    QFETCH(QString, props);
    QFETCH(bool, bigEndian);
    QCOMPARE(CE::byteOrderOf(obj(props)), bigEndian);
}

void TestCanCommand::hexPayloadCommand()
{
    const QJsonObject props = obj("{\"frameHeader\":\"AA\",\"commandTargetId\":\"card\",\"commandEndpoint\":\"e\"}");
    // No payload stands for HEX text that could not be parsed, so the error is the same one a bad
    // header or tail gives.
    CommandResult r = CE::encodeHexPayload(props, std::nullopt, nullptr, std::nullopt);
    QCOMPARE(r.error, QStringLiteral("HEX 格式错误，请检查内容、帧头和帧尾"));
    CE::BinaryFrameLayout layout;
    r = CE::encodeHexPayload(props, QByteArray(1, '\x01'), &layout, std::nullopt);
    QVERIFY(r.ok());
    QCOMPARE(layout.frame.headerSize, 1);
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 01"));
    QCOMPARE(r.command->targetId, QStringLiteral("card"));
    // The endpoint is copied without the CAN0 to CAN7 check, so a text such as e passes here.
    QCOMPARE(r.command->endpoint, QStringLiteral("e"));
    QVERIFY(r.command->warning.isEmpty());

    // With a template the template's own format frames it and the widget's header is ignored.
    const QJsonObject config = obj("{\"header\":\"7E\",\"footer\":\"7F\",\"matchOffset\":1,\"matchBytes\":\"10\"}");
    // The layout object is used again, so the footer size below must come from this call; the
    // widget itself sets no tail.
    r = CE::encodeHexPayload(props, QByteArray(1, '\x11'), &layout, config);
    QVERIFY(r.ok());
    QCOMPARE(layout.frame.footerSize, 1);
    QCOMPARE(hexOf(r.command->bytes), QStringLiteral("7E 11 7F"));
    // Offset 1 lies behind the template header 7E, where the frame holds 11 while the template
    // expects 10.
    QCOMPARE(r.command->warning, QStringLiteral("发送内容与接收模板的命令字不同（从字节 1 开始，接收匹配 10）。"));
    r = CE::encodeHexPayload(props, QByteArray(1, '\x10'), nullptr, config);
    QVERIFY(r.command->warning.isEmpty());
    // A template that does not read fails with the reader's message.
    r = CE::encodeHexPayload(props, QByteArray(1, '\x10'), nullptr, obj("{\"header\":\"7\"}"));
    // A single digit is half a byte, so the template cannot be read and the call ends with an
    // error.
    QCOMPARE(r.error, QStringLiteral("HEX 帧头或帧尾不是十六进制"));
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCanCommand)
#include "tst_cancommand.moc"
