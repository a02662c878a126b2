// Send-value conversion: number encoding of every send type at its limits in both
// byte orders, and the conversion expression with each of its refusals.
#include "core/command/commandencoder.h"

#include <QJsonValue>
#include <QTest>

#include <cfloat>

using namespace vtl;
namespace CE = vtl::CommandEncoder;

namespace {

// "-" stands for "no bytes".
QString hexOrDash(const std::optional<QByteArray> &bytes)
{
    // A missing value gives "-", while an empty array that is present would give an empty string,
    // so the two cannot be mixed up. Bytes come out as upper-case hex with a space between them:
    // 0x01 0x02 becomes "01 02".
    return bytes ? QString::fromLatin1(bytes->toHex(' ').toUpper()) : QStringLiteral("-");
}

} // namespace

// Qt Test pairs a test slot with the slot of the same name plus _data and runs it once per row, so
// renaming a test means renaming its table as well.
class TestSendValue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodesNumbersAtTheirLimits_data();
    void encodesNumbersAtTheirLimits();
    void checksExpressions_data();
    void checksExpressions();
    void convertsWithExpressions_data();
    void convertsWithExpressions();
};

void TestSendValue::encodesNumbersAtTheirLimits_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("big");    // big-endian bytes, or "-"
    QTest::addColumn<QString>("little"); // little-endian bytes, or "-"

    QTest::newRow("uint8 0") << "uint8" << "0" << "00" << "00";
    QTest::newRow("uint8 255") << "uint8" << "255" << "FF" << "FF";
    // 256 and -1 sit one step outside 0..255. They must be refused, not wrapped: cut to eight bits
    // they would be sent as 00 and FF.
    QTest::newRow("uint8 256") << "uint8" << "256" << "-" << "-";
    QTest::newRow("uint8 -1") << "uint8" << "-1" << "-" << "-";
    QTest::newRow("int8 -128") << "int8" << "-128" << "80" << "80";
    QTest::newRow("int8 127") << "int8" << "127" << "7F" << "7F";
    QTest::newRow("int8 128") << "int8" << "128" << "-" << "-";
    QTest::newRow("int8 -129") << "int8" << "-129" << "-" << "-";
    QTest::newRow("uint16 65535") << "uint16" << "65535" << "FF FF" << "FF FF";
    // 258 is 1 * 256 + 2, so its two bytes differ and show the order; 65535 gives FF FF either way
    // and tests just the limit.
    QTest::newRow("uint16 258") << "uint16" << "258" << "01 02" << "02 01";
    QTest::newRow("uint16 65536") << "uint16" << "65536" << "-" << "-";
    // An integer type reads its text as an integer, so a decimal point is refused even when the
    // value is whole. A conversion result is treated differently: 4 * 0.5 is accepted as 2 in the
    // expression table.
    QTest::newRow("uint16 1.0 is no integer") << "uint16" << "1.0" << "-" << "-";
    QTest::newRow("uint16 padded") << "uint16" << " 7 " << "00 07" << "07 00";
    QTest::newRow("uint16 plus sign") << "uint16" << "+7" << "00 07" << "07 00";
    QTest::newRow("uint16 hex text") << "uint16" << "0x10" << "-" << "-";
    QTest::newRow("uint16 empty") << "uint16" << "" << "-" << "-";
    QTest::newRow("int16 -2") << "int16" << "-2" << "FF FE" << "FE FF";
    QTest::newRow("int16 -32768") << "int16" << "-32768" << "80 00" << "00 80";
    QTest::newRow("int16 32767") << "int16" << "32767" << "7F FF" << "FF 7F";
    QTest::newRow("int16 32768") << "int16" << "32768" << "-" << "-";
    QTest::newRow("int16 -32769") << "int16" << "-32769" << "-" << "-";
    QTest::newRow("uint32 1") << "uint32" << "1" << "00 00 00 01" << "01 00 00 00";
    QTest::newRow("uint32 max") << "uint32" << "4294967295" << "FF FF FF FF" << "FF FF FF FF";
    QTest::newRow("uint32 max + 1") << "uint32" << "4294967296" << "-" << "-";
    QTest::newRow("int32 min") << "int32" << "-2147483648" << "80 00 00 00" << "00 00 00 80";
    QTest::newRow("int32 max") << "int32" << "2147483647" << "7F FF FF FF" << "FF FF FF 7F";
    QTest::newRow("int32 max + 1") << "int32" << "2147483648" << "-" << "-";
    QTest::newRow("int32 min - 1") << "int32" << "-2147483649" << "-" << "-";
    QTest::newRow("int32 beyond 64 bits") << "int32" << "99999999999999999999" << "-" << "-";
    QTest::newRow("float32 1") << "float32" << "1" << "3F 80 00 00" << "00 00 80 3F";
    // -2.5 is -1.25 * 2^1: sign bit 1, biased exponent 128, fraction 0.25, which packs to
    // C0200000.
    QTest::newRow("float32 -2.5") << "float32" << "-2.5" << "C0 20 00 00" << "00 00 20 C0";
    QTest::newRow("float32 largest") << "float32" << "3.4028234663852886e38" << "7F 7F FF FF" << "FF FF 7F 7F";
    QTest::newRow("float32 negative largest") << "float32" << "-3.4028234663852886e38" << "FF 7F FF FF"
                                              << "FF FF 7F FF";
    // float32 ends near 3.4028e38. The value is refused instead of turning into infinity; the same
    // text is accepted below as float64.
    QTest::newRow("float32 3.5e38") << "float32" << "3.5e38" << "-" << "-";
    QTest::newRow("float32 smallest subnormal") << "float32" << "1.401298464324817e-45" << "00 00 00 01"
                                                << "01 00 00 00";
    QTest::newRow("float32 inf") << "float32" << "inf" << "-" << "-";
    QTest::newRow("float32 nan") << "float32" << "nan" << "-" << "-";
    QTest::newRow("float32 word") << "float32" << "abc" << "-" << "-";
    QTest::newRow("float64 1") << "float64" << "1" << "3F F0 00 00 00 00 00 00" << "00 00 00 00 00 00 F0 3F";
    QTest::newRow("float64 3.5e38") << "float64" << "3.5e38" << "47 F0 74 F8 C4 D3 CD 7B"
                                    << "7B CD D3 C4 F8 74 F0 47";
    QTest::newRow("float64 largest") << "float64" << "1.7976931348623157e308" << "7F EF FF FF FF FF FF FF"
                                     << "FF FF FF FF FF FF EF 7F";
    QTest::newRow("float64 overflow") << "float64" << "1e309" << "-" << "-";
    // The sign of zero survives from the text as the top bit. Parsing the text through an integer
    // would lose it.
    QTest::newRow("float64 -0") << "float64" << "-0" << "80 00 00 00 00 00 00 00" << "00 00 00 00 00 00 00 80";
    QTest::newRow("float64 comma decimal") << "float64" << "1,5" << "-" << "-";
    // 1 would fit, so it is the type name that is refused. Names are also matched with case, as
    // the UINT8 row shows.
    QTest::newRow("int64 is no send type") << "int64" << "1" << "-" << "-";
    QTest::newRow("uint64 is no send type") << "uint64" << "1" << "-" << "-";
    QTest::newRow("upper-case name") << "UINT8" << "1" << "-" << "-";
    QTest::newRow("HEX string type") << "HEX字符串" << "1" << "-" << "-";
}

void TestSendValue::encodesNumbersAtTheirLimits()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QString, big);
    QFETCH(QString, little);
    QCOMPARE(hexOrDash(CE::encodeNumber(text, type, true)), big);
    QCOMPARE(hexOrDash(CE::encodeNumber(text, type, false)), little);
    // Without an expression the conversion is the plain encoding, with no message.
    CE::ConversionReport report{QStringLiteral("kept"), QString()};
    // The report starts with the text "kept" to show that this path leaves convertedText alone.
    // The error stays empty on refused rows too: uint8 256 returns no bytes and no message, so a
    // caller has to test the returned optional, not the error.
    QCOMPARE(hexOrDash(CE::convertValue(text, type, true, QJsonValue(QJsonValue::Undefined), report)), big);
    QCOMPARE(report.convertedText, QStringLiteral("kept"));
    QVERIFY(report.error.isEmpty());
}

void TestSendValue::checksExpressions_data()
{
    QTest::addColumn<QJsonValue>("expression");
    QTest::addColumn<QString>("error");
    // QJsonObject::value() returns Undefined for a missing key, so this row stands for a setting
    // that is absent. A JSON null is a present value of the wrong type and is refused below.
    QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << "";
    QTest::newRow("blank") << QJsonValue(QStringLiteral("   ")) << "";
    QTest::newRow("value") << QJsonValue(QStringLiteral("value * 10")) << "";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "数值换算表达式必须是文本";
    QTest::newRow("number") << QJsonValue(5) << "数值换算表达式必须是文本";
    QTest::newRow("bool") << QJsonValue(true) << "数值换算表达式必须是文本";
    // A reference to something other than value gets its own message, apart from the one for text
    // that cannot be parsed, such as "value *" with its right operand missing.
    QTest::newRow("point reference") << QJsonValue(QStringLiteral("value * 2 + T[\"x\"]"))
                                     << "数值换算表达式只支持用 value 引用当前输入值";
    QTest::newRow("syntax error") << QJsonValue(QStringLiteral("value *")) << "数值换算表达式无效";
}

void TestSendValue::checksExpressions()
{
    QFETCH(QJsonValue, expression);
    QFETCH(QString, error);
    QCOMPARE(CE::conversionExpression(expression), error);
}

void TestSendValue::convertsWithExpressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<QString>("bytes");     // or "-"
    QTest::addColumn<QString>("converted"); // report.convertedText afterwards
    QTest::addColumn<QString>("error");

    const QString noFinite = QStringLiteral("数值换算失败，表达式必须返回有限数值");
    const QString cannot = QStringLiteral("换算结果 %1 无法按 %2 编码，请检查整数要求和取值范围");

    QTest::newRow("value + 1 as uint8") << "value + 1" << "41" << "uint8" << true << "2A" << "42" << "";
    // The input need not fit the send type: 2.5 is no integer, but 2.5 * 10 = 25 = 0x19 is. The
    // type applies to the result alone.
    QTest::newRow("scale into uint16") << "value * 10" << "2.5" << "uint16" << true << "00 19" << "25" << "";
    QTest::newRow("hex input refused") << "value + 1" << "0x10" << "uint8" << true << "-" << ""
                                       << "数值换算需要有限的数值输入";
    QTest::newRow("inf input refused") << "value + 1" << "inf" << "float64" << true << "-" << ""
                                       << "数值换算需要有限的数值输入";
    QTest::newRow("bool result") << "value > 3" << "5" << "uint8" << true << "-" << "" << noFinite;
    QTest::newRow("division by zero") << "value / 0" << "5" << "uint8" << true << "-" << "" << noFinite;
    // 25 * 0.1 = 2.5 is a fraction, so uint16 refuses it. The number appears in the error while
    // convertedText stays empty. The next row sends the same 2.5 as float32.
    QTest::newRow("fraction to integer refused") << "value * 0.1" << "25" << "uint16" << true << "-" << ""
                                                 << cannot.arg(QStringLiteral("2.5"), QStringLiteral("uint16"));
    QTest::newRow("fraction to float32") << "value * 0.1" << "25" << "float32" << true << "40 20 00 00"
                                         << "2.5" << "";
    QTest::newRow("thirds refused, never rounded")
        << "value / 3" << "10" << "uint16" << true << "-" << ""
        << cannot.arg(QStringLiteral("3.3333333333333335"), QStringLiteral("uint16"));
    // 4 * 0.5 is the double 2.0, written as "2", so it passes as an integer although the typed
    // text "1.0" does not.
    QTest::newRow("integral double accepted") << "value * 0.5" << "4" << "uint16" << true << "00 02" << "2" << "";
    // 1 * -0.0 keeps its sign as float64, in the text "-0" and in the top bit. Integers have no
    // negative zero, so int16 reports "0" in the next row.
    QTest::newRow("negative zero float64") << "value * -0.0" << "1" << "float64" << true
                                           << "80 00 00 00 00 00 00 00" << "-0" << "";
    QTest::newRow("negative zero as integer type") << "value * -0.0" << "1" << "int16" << true << "00 00" << "0"
                                                   << "";
    QTest::newRow("out of range after conversion") << "value * 1000" << "70" << "uint16" << false << "-" << ""
                                                   << cannot.arg(QStringLiteral("70000"), QStringLiteral("uint16"));
    QTest::newRow("little-endian int32") << "value - 1" << "0" << "int32" << false << "FF FF FF FF" << "-1" << "";
    QTest::newRow("large exponent float64") << "value * 1e300" << "1" << "float64" << true
                                            << "7E 37 E4 3C 88 00 75 9C" << "1e+300" << "";
    // 1e300 is a whole number but far outside int32. The message keeps the exponent form instead
    // of writing out 301 digits.
    QTest::newRow("large whole double for int type")
        << "value * 1e300" << "1" << "int32" << true << "-" << ""
        << cannot.arg(QStringLiteral("1e+300"), QStringLiteral("int32"));
    // 3.4e38 still fits float32, but ten times as much does not. The error shows 3.4e+39 and not
    // infinity, so the product has to be held as a double before it is narrowed.
    QTest::newRow("float32 overflow") << "value * 10" << "3.4e38" << "float32" << true << "-" << ""
                                      << cannot.arg(QStringLiteral("3.4e+39"), QStringLiteral("float32"));
    QTest::newRow("int64 input kept exact") << "value - 1" << "4294967296" << "uint32" << true << "FF FF FF FF"
                                            << "4294967295" << "";
    // The expression runs first: the message already names the result 1, and the type is refused
    // when that result is to be encoded.
    QTest::newRow("unknown type") << "value" << "1" << "int64" << true << "-" << ""
                                  << cannot.arg(QStringLiteral("1"), QStringLiteral("int64"));
    QTest::newRow("point reference") << "T[\"a\"]" << "1" << "uint8" << true << "-" << ""
                                     << "数值换算表达式只支持用 value 引用当前输入值";
}

void TestSendValue::convertsWithExpressions()
{
    QFETCH(QString, expression);
    QFETCH(QString, input);
    QFETCH(QString, type);
    QFETCH(bool, bigEndian);
    QFETCH(QString, bytes);
    QFETCH(QString, converted);
    QFETCH(QString, error);
    CE::ConversionReport report;
    // Bytes, text and error are compared on refused rows as well, so a refusal that leaves a
    // converted text behind fails here.
    QCOMPARE(hexOrDash(CE::convertValue(input, type, bigEndian, QJsonValue(expression), report)), bytes);
    QCOMPARE(report.convertedText, converted);
    QCOMPARE(report.error, error);
}

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSendValue)
#include "tst_sendvalue.moc"
