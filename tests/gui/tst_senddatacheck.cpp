// Typed send-card data: trimming, the CAN channel and payload limits, CAN FD padding in
// the preview only, send templates that never frame remote frames, and the modes.
#include "gui/senddatacheck.h"

#include <QTest>

#include "common/jsonfixture.h"

using namespace vtl;
using vtltest::hexOf;
using vtltest::obj;

namespace {

// "hdr": AA <data> 55 as a CAN send template; "cmd": a template whose reply match wants 01 at byte 1.
QJsonObject hexTemplates()
{
    // "hdr" turns 01 02 into AA 01 02 55. In "cmd" the match offset counts from the frame start,
    // so with the one-byte header it looks at the first data byte.
    return obj("{"
               "\"hdr\":{\"name\":\"H\",\"parser\":\"hex\",\"parserConfig\":{\"header\":\"AA\",\"footer\":\"55\"}},"
               "\"cmd\":{\"name\":\"C\",\"parser\":\"hex\",\"parserConfig\":{\"header\":\"AA\",\"footer\":\"55\","
               "\"matchOffset\":1,\"matchBytes\":\"01\"}}"
               "}");
}

// The endpoint is always stored, even when empty, while the template key is left out when no
// template is wanted, so both forms of a card occur in the tests.
QJsonObject canCard(const QString &endpoint = QString(), const QString &templateId = QString())
{
    QJsonObject card{{"commandMode", "CAN"}, {"commandTargetId", "can1"}, {"commandEndpoint", endpoint}};
    if (!templateId.isEmpty())
        card.insert("sendFrameTemplateId", templateId);
    return card;
}

// Builds the text form of a frame with identifier 123; each byte takes two digits, so 4096 bytes
// become 8192 digits behind the "#".
QString canBytes(int count)
{
    return QStringLiteral("123#") + QString(QStringLiteral("11")).repeated(count);
}

} // namespace

// Each test passes a card, the typed text, the templates and the flag that keeps CAN FD lengths to
// checkSendData(). The result holds either a command or an error text, so a test checks for the
// command before reading it.
class TestSendDataCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blankInputAsksForData_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("text") << "文本";
        QTest::newRow("hex") << "HEX";
        QTest::newRow("can") << "CAN";
    }
    void blankInputAsksForData()
    {
        QFETCH(QString, mode);
        // Spaces and a tab count as no input. The message is the same in each mode, so blank HEX
        // input is not reported as a format error.
        const CommandResult r = checkSendData({{"commandMode", mode}}, QStringLiteral("   \t "), {}, true);
        QVERIFY(!r.command);
        QCOMPARE(r.error, QStringLiteral("请输入数据"));
    }

    // The accepted names run from CAN0 to CAN7 in exact upper case, and an empty endpoint means
    // that no channel was chosen. "CAN10" makes sure that the whole name is compared and not just
    // its first digit.
    void canEndpointMustNameAChannel_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("none") << "" << true;
        QTest::newRow("CAN0") << "CAN0" << true;
        QTest::newRow("CAN7") << "CAN7" << true;
        QTest::newRow("CAN8") << "CAN8" << false;
        QTest::newRow("lower case") << "can0" << false;
        QTest::newRow("CAN10") << "CAN10" << false;
        QTest::newRow("tcp peer") << "127.0.0.1:502" << false;
    }
    void canEndpointMustNameAChannel()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, accepted);
        const CommandResult r = checkSendData(canCard(endpoint), "123#0102", {}, true);
        QCOMPARE(r.ok(), accepted);
        if (accepted) {
            QCOMPARE(r.command->kind, EncodedCommand::CanFrame);
            QCOMPARE(r.command->endpoint, endpoint);
            QCOMPARE(r.command->targetId, QStringLiteral("can1"));
            // The identifier is read as hexadecimal, so the typed 123 is 0x123 and not decimal
            // 123.
            QCOMPARE(r.command->canFrame.id, 0x123u);
            QCOMPARE(hexOf(r.command->canFrame.data), QStringLiteral("01 02"));
        } else {
            QCOMPARE(r.error, QStringLiteral("当前模式不支持子通道"));
        }
    }

    // 9 bytes already exceed one classic frame and are still accepted, because longer input is
    // meant for several frames. The limit itself is checked on both sides, at 4096 and 4097.
    void canPayloadUpToMultiFrameLimit_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("9") << 9 << "";
        QTest::newRow("4096") << 4096 << "";
        QTest::newRow("4097") << 4097 << "CAN 多帧输入最多 4096 字节";
    }
    void canPayloadUpToMultiFrameLimit()
    {
        QFETCH(int, bytes);
        QFETCH(QString, error);
        const CommandResult r = checkSendData(canCard(), canBytes(bytes), {}, true);
        QCOMPARE(r.error, error);
        if (error.isEmpty())
            QCOMPARE(r.command->canFrame.data.size(), bytes);
    }

    // CAN FD has fixed data lengths above 8 bytes: 12, 16, 20, 24, 32, 48 and 64. So 9 is filled
    // up to 12 and 33 to 48, while 8 already fits. Classic frames and input above 64 bytes keep
    // their length.
    void fdPayloadPaddedOnlyInPreview_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("keepFdLength");
        QTest::addColumn<int>("length");
        QTest::newRow("9 bytes, preview") << "123##1" + QString("AB").repeated(9) << false << 12;
        QTest::newRow("9 bytes, send card") << "123##1" + QString("AB").repeated(9) << true << 9;
        QTest::newRow("8 bytes stay") << "123##0" + QString("AB").repeated(8) << false << 8;
        QTest::newRow("33 bytes") << "123##0" + QString("AB").repeated(33) << false << 48;
        QTest::newRow("classic 9 bytes not padded") << "123#" + QString("AB").repeated(9) << false << 9;
        QTest::newRow("FD above 64 not padded") << "123##0" + QString("AB").repeated(65) << false << 65;
    }
    void fdPayloadPaddedOnlyInPreview()
    {
        QFETCH(QString, input);
        QFETCH(bool, keepFdLength);
        QFETCH(int, length);
        const CommandResult r = checkSendData(canCard(), input, {}, keepFdLength);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.command->canFrame.data.size(), length);
        QCOMPARE(r.command->canFrame.data.left(1), QByteArray("\xAB"));
        // What follows the last AB must be zeros. With 9 bytes padded to 12, the last AB is at
        // index 8 and 12 - 8 - 1 = 3 zeros are expected; without padding both sides are 0.
        QVERIFY(r.command->canFrame.data.mid(r.command->canFrame.data.lastIndexOf('\xAB') + 1).count('\0')
                == length - r.command->canFrame.data.lastIndexOf('\xAB') - 1);
    }

    // The eight-digit identifier makes an extended frame. The template wraps the data alone, and
    // without a match rule it has nothing to warn about.
    void sendTemplateFramesDataFrames()
    {
        const CommandResult r = checkSendData(canCard("CAN1", "hdr"), "18FF0A01#0102", hexTemplates(), true);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(hexOf(r.command->canFrame.data), QStringLiteral("AA 01 02 55"));
        QVERIFY(r.command->canFrame.extended);
        QVERIFY(r.command->warning.isEmpty());
    }

    // The framed data is AA 02 02 55, so byte 1 is 02 where the template wants 01. That does not
    // stop the sending: the command stays valid and carries a warning.
    void templateMismatchBecomesTheNote()
    {
        const CommandResult r = checkSendData(canCard(QString(), "cmd"), "123#0202", hexTemplates(), true);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(!r.command->warning.isEmpty());
        const CommandResult match = checkSendData(canCard(QString(), "cmd"), "123#0102", hexTemplates(), true);
        QVERIFY(match.command->warning.isEmpty());
    }

    void remoteFrameNeverFramed()
    {
        const CommandResult r = checkSendData(canCard(QString(), "hdr"), "123#R2", hexTemplates(), true);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(r.command->canFrame.remote);
        // A remote frame carries no data of its own; the 2 is the requested length. Framing would
        // add header and footer and turn it into 4.
        QCOMPARE(r.command->canFrame.data.size(), 2);
    }

    // The template adds 2 bytes, and the limit applies to the result: 4095 + 2 = 4097 is refused,
    // 4094 + 2 = 4096 is accepted. The typed 4095 bytes alone would have passed, so the check has
    // to follow the framing.
    void framedPayloadOverLimitRefused()
    {
        const CommandResult r = checkSendData(canCard(QString(), "hdr"), canBytes(4095), hexTemplates(), true);
        QVERIFY(!r.command);
        QCOMPARE(r.error, QStringLiteral("发送数据超出 CAN 帧的载荷上限"));
        QVERIFY(checkSendData(canCard(QString(), "hdr"), canBytes(4094), hexTemplates(), true).ok());
    }

    void textModeSendsTheTrimmedText_data()
    {
        QTest::addColumn<QJsonObject>("card");
        QTest::newRow("text") << QJsonObject{{"commandMode", "文本"}, {"commandTargetId", "t"}};
        QTest::newRow("missing mode") << QJsonObject{{"commandTargetId", "t"}};
        // A mode that is not a string counts as missing, so it falls back to text and does not end
        // in the unknown mode error.
        QTest::newRow("non-text mode") << QJsonObject{{"commandMode", 3}, {"commandTargetId", "t"}};
        // An empty mode is text, as the encoder reads it everywhere.
        QTest::newRow("empty mode") << QJsonObject{{"commandMode", ""}, {"commandTargetId", "t"}};
    }
    void textModeSendsTheTrimmedText()
    {
        QFETCH(QJsonObject, card);
        // With no line ending chosen nothing is appended, so the bytes can be compared exactly
        // with the trimmed text.
        card.insert("commandNewline", "无");
        const CommandResult r = checkSendData(card, QStringLiteral("  SPEED=75 \n"), {}, true);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.command->bytes, QByteArray("SPEED=75"));
        QCOMPARE(r.command->targetId, QStringLiteral("t"));
    }

    // Header and tail come from the card itself here, not from a template. The network endpoint
    // passes through unchanged, because the CAN0 to CAN7 rule belongs to CAN mode.
    void hexModeUsesFraming()
    {
        const QJsonObject card{{"commandMode", "HEX"}, {"frameHeader", "AA"}, {"frameTail", "55"},
                               {"commandEndpoint", "127.0.0.1:9000"}};
        const CommandResult r = checkSendData(card, QStringLiteral(" 01 02 "), {}, true);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(hexOf(r.command->bytes), QStringLiteral("AA 01 02 55"));
        QCOMPARE(r.command->endpoint, QStringLiteral("127.0.0.1:9000"));
    }

    void hexErrorsAreReported_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("letters") << "12 XY";
        // A single separator is not blank, so it passes the check for missing input, but it leaves
        // no digits to send and must be refused here.
        QTest::newRow("separators only") << ".";
        QTest::newRow("not hex") << "zz";
    }
    void hexErrorsAreReported()
    {
        QFETCH(QString, input);
        const CommandResult r = checkSendData({{"commandMode", "HEX"}}, input, {}, true);
        QVERIFY(!r.command);
        QCOMPARE(r.error, QStringLiteral("HEX 格式错误，请检查内容、帧头和帧尾"));
    }

    // Modes are compared exactly, so "can" is not "CAN". The unknown name is repeated in the
    // message, which the last row tests with text that looks like place markers.
    void otherModesAreUnknown_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("JSON") << "JSON";
        QTest::newRow("Modbus") << "Modbus";
        QTest::newRow("S7") << "S7";
        QTest::newRow("lower-case can") << "can";
        QTest::newRow("placeholder text") << "%1%2";
    }
    void otherModesAreUnknown()
    {
        QFETCH(QString, mode);
        const CommandResult r = checkSendData({{"commandMode", mode}}, "1", {}, true);
        QVERIFY(!r.command);
        // arg() inserts the name once and as it stands. Another arg() call on the finished message
        // would replace the markers in "%1%2" and garble it.
        QCOMPARE(r.error, QStringLiteral("未知发送模式：%1").arg(mode));
    }
};

// This main creates a QCoreApplication without a GUI, so checkSendData() has to work without
// widgets.
QTEST_GUILESS_MAIN(TestSendDataCheck)
#include "tst_senddatacheck.moc"
