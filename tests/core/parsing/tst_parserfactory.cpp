/*
 * Follows createParser() from a mode string and a JSON config to the finished parser or the
 * refusal. The accepting tests check the concrete class through kind(), then feed bytes to show
 * that the config and the Modbus request log really reached the parser. The refusing tests compare
 * the error text with what the format readers report for the same config. Throughout, a successful
 * call must leave the error text alone, and a null error pointer must be accepted.
 */
#include "core/i18n/translator.h"
#include "core/parsing/hexframegroupparser.h"
#include "core/parsing/hexframeparser.h"
#include "core/parsing/lineparser.h"
#include "core/parsing/modbusasciiparser.h"
#include "core/parsing/modbusframing.h"
#include "core/parsing/modbustcpparser.h"
#include "core/parsing/parserfactory.h"
#include "parsingtestkit.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using parsingtest::json;

namespace {

const char *kGroup = R"j({"templates":[{"id":"a","parserConfig":{"header":"01"}},
                                       {"id":"b","parserConfig":{"header":"02"}}]})j";

// Turns the base pointer into a class name, so the data table can hold the expected class as text.
// A null pointer or an unlisted class gives "?", since every dynamic_cast then yields null.
QString kind(const Parser *parser)
{
    // Most derived first: the ASCII parser is an RTU parser too.
    if (dynamic_cast<const ModbusAsciiParser *>(parser))
        return QStringLiteral("ModbusAsciiParser");
    if (dynamic_cast<const ModbusRtuParser *>(parser))
        return QStringLiteral("ModbusRtuParser");
    if (dynamic_cast<const ModbusTcpParser *>(parser))
        return QStringLiteral("ModbusTcpParser");
    if (dynamic_cast<const LineParser *>(parser))
        return QStringLiteral("LineParser");
    if (dynamic_cast<const HexFrameGroupParser *>(parser))
        return QStringLiteral("HexFrameGroupParser");
    if (dynamic_cast<const HexFrameParser *>(parser))
        return QStringLiteral("HexFrameParser");
    return QStringLiteral("?");
}

} // namespace

class TestParserFactory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void makesTheParserOfEachMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("parser");

        QTest::newRow("line") << "line" << QByteArray("{}") << "LineParser";
        QTest::newRow("hex") << "hex" << QByteArray(R"({"header":"AA55"})") << "HexFrameParser";
        QTest::newRow("hex_group") << "hex_group" << QByteArray(kGroup) << "HexFrameGroupParser";
        QTest::newRow("modbus") << "modbus" << QByteArray("{}") << "ModbusRtuParser";
        QTest::newRow("modbus_tcp") << "modbus_tcp" << QByteArray("{}") << "ModbusTcpParser";
        QTest::newRow("modbus_ascii") << "modbus_ascii" << QByteArray("{}") << "ModbusAsciiParser";
    }

    void makesTheParserOfEachMode()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, config);
        QFETCH(QString, parser);

        // A marker instead of an empty string: a factory that cleared or wrote the text on success
        // would be caught by the last comparison.
        QString error = QStringLiteral("untouched");
        const std::unique_ptr<Parser> made = createParser(mode, json(config), &error);
        QVERIFY(made);
        QCOMPARE(kind(made.get()), parser);
        QCOMPARE(error, QStringLiteral("untouched"));
        // Without an error text as well.
        QVERIFY(createParser(mode, json(config)));
    }

    void lineParserReadsItsFormat()
    {
        // The separator is set in the config so that "a:1" splits into key a and value 1; the
        // value arriving proves the format was passed on.
        const std::unique_ptr<Parser> parser =
            createParser(QStringLiteral("line"), json(R"({"kvSeparator":":"})"), nullptr);
        QVERIFY(parser);
        const QList<Message> messages = parser->feedMessages("a:1\n");
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].value(QStringLiteral("a")).toLongLong(), 1);
    }

    void modbusParsersTakeNamesAndTheLinkLog()
    {
        auto log = std::make_shared<ModbusRequests>();
        QString error;
        const std::unique_ptr<Parser> parser = createParser(
            QStringLiteral("modbus"), json(R"({"fields":["temp", 5, "hum"]})"), &error, log);
        QVERIFY(parser);
        // static_cast checks nothing at run time; it relies on mode "modbus" giving a
        // ModbusRtuParser, which the mode table checks with dynamic_cast.
        auto *rtu = static_cast<ModbusRtuParser *>(parser.get());
        QCOMPARE(rtu->fieldNames(), (QStringList{"temp", "", "hum"}));
        // Compares the pointers, so an equal copy of the log would not do.
        QCOMPARE(rtu->requests(), log);

        // The log the link writes its reads to is the one the parser pairs with.
        log->noteRequest(buildModbusRtuRequest(1, 3, 100, 1, 1, {}), QStringLiteral("modbus"));
        // Unit 01, function 03, two data bytes, value 002A = 42; the CRC is computed and appended
        // when the reply is fed. The reply carries no register address, so the 100 in "hr100" can
        // only come from the request noted in the log. The same value also appears under the first
        // configured name, "temp".
        const QByteArray reply = QByteArray::fromHex("010302002A");
        const QList<Message> messages = parser->feedMessages(reply + crc16Modbus(reply));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].value(QStringLiteral("temp")).toLongLong(), 42);
        QCOMPARE(messages[0].value(QStringLiteral("hr100")).toLongLong(), 42);
    }

    void modbusParsersWithoutALogKeepTheirOwn()
    {
        QString error;
        const std::unique_ptr<Parser> a = createParser(QStringLiteral("modbus"), {}, &error);
        const std::unique_ptr<Parser> b = createParser(QStringLiteral("modbus_tcp"), {}, &error);
        QVERIFY(error.isEmpty());
        const auto *rtu = static_cast<ModbusRtuParser *>(a.get());
        const auto *tcp = static_cast<ModbusTcpParser *>(b.get());
        QVERIFY(rtu->requests());
        QVERIFY(tcp->requests());
        // Each parser needs a log of its own here: with a shared one, a read noted for one link
        // could be paired with a reply on another.
        QVERIFY(rtu->requests() != tcp->requests());
        QVERIFY(rtu->fieldNames().isEmpty());
        QVERIFY(rtu->requests()->latestRead().isEmpty());
    }

    void rejectsUnknownModes_data()
    {
        QTest::addColumn<QString>("mode");
        // Modes are matched exactly: neither case, nor surrounding spaces, nor a plausible longer
        // name is forgiven.
        QTest::newRow("upper case") << "MODBUS";
        QTest::newRow("capitalised") << "Line";
        QTest::newRow("upper-case hex") << "HEX";
        QTest::newRow("empty") << "";
        QTest::newRow("near miss") << "modbus_rtu";
        QTest::newRow("padded") << " modbus";
    }

    void rejectsUnknownModes()
    {
        QFETCH(QString, mode);
        QString error;
        QVERIFY(!createParser(mode, {}, &error));
        // The mode is quoted back unchanged, so the empty mode leaves nothing after the colon and
        // " modbus" keeps its space.
        QCOMPARE(error, QStringLiteral("未知解析模式: %1").arg(mode));
        QVERIFY(!createParser(mode, {}, nullptr));
    }

    void unknownModeMessageIsTranslated()
    {
        TableTranslator english;
        QVERIFY(english.load(kEnglishTablePath));
        // Installing a translator needs the application object that QTEST_GUILESS_MAIN creates.
        QCoreApplication::installTranslator(&english);
        QString error;
        QVERIFY(!createParser(QStringLiteral("MODBUS"), {}, &error));
        // Removed before the comparison because a failing QCOMPARE returns from the function at
        // once, and later tests expect the untranslated text.
        QCoreApplication::removeTranslator(&english);
        QCOMPARE(error, QStringLiteral("Unknown parser mode: MODBUS"));
    }

    void passesOnTheReadersMessage_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("config");

        QTest::newRow("line, empty separator") << "line" << QByteArray(R"({"separator":""})");
        QTest::newRow("line, bad encoding") << "line" << QByteArray(R"({"encoding":"latin1"})");
        QTest::newRow("hex, bad header") << "hex" << QByteArray(R"({"header":"XYZ"})");
        QTest::newRow("hex_group, one template")
            << "hex_group" << QByteArray(R"({"templates":[{"id":"a"}]})");
    }

    void passesOnTheReadersMessage()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, config);
        const QJsonObject object = json(config);

        // The expected text is taken from the reader itself, so this test holds whatever the
        // wording is; it checks only that the factory passes it on unchanged.
        QString expected;
        if (mode == QLatin1String("line"))
            QVERIFY(!readLineFormat(object, &expected));
        else if (mode == QLatin1String("hex"))
            QVERIFY(!readHexFrameFormat(object, &expected));
        else
            QVERIFY(!readHexGroupFormat(object, &expected));
        // Without this, a reader that refused in silence would match a factory that also said
        // nothing.
        QVERIFY(!expected.isEmpty());

        QString error;
        QVERIFY(!createParser(mode, object, &error));
        QCOMPARE(error, expected);
        QVERIFY(!createParser(mode, object, nullptr));
    }

    void emptySeparatorGetsTheLineReadersMessage()
    {
        QString error;
        QVERIFY(!createParser(QStringLiteral("line"), json(R"({"separator":""})"), &error));
        // Here the wording is written out, so a changed reader message shows up, which the
        // comparison above would let through.
        QCOMPARE(error, QStringLiteral("行分隔符不能为空"));
    }
};

QTEST_GUILESS_MAIN(TestParserFactory)
#include "tst_parserfactory.moc"
