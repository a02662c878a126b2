// The inline CAN signal of a binding: prefix, byte order, start-bit numbering and messages.
#include "core/binding/canbindingfields.h"
#include "bindingtestkit.h"

#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using bindingtest::json;

namespace {

// These texts are compared whole with what the parser reports, so rewording a message there needs
// the same change here. The %1 places are filled with arg() in the rows that expect them.
const QString kPrefixMessage = QStringLiteral("报文前缀须为有效的 HEX 字节（最多 16 字节），如 62 F1 90");
const QString kLengthMessage = QStringLiteral("信号 %1 的长度必须在 1–64 位之间");
const QString kFloatMessage = QStringLiteral("信号 %1 是 float，长度必须是 32 位");
const QString kDoubleMessage = QStringLiteral("信号 %1 是 double，长度必须是 64 位");
const QString kAsciiMessage = QStringLiteral("ASCII 信号 %1 需要字节对齐，长度为 1–255 字节");
const QString kReachMessage = QStringLiteral("信号 %1 的位置超出 4096 字节");
const QString kOrderMessage = QStringLiteral("未知的字节序: %1");
// Takes two arguments in order, the start bit as written in the binding and then the length.
const QString kLsbMessage =
    QStringLiteral("按 Motorola LSB，起始位 %1、长度 %2 的信号会超出报文开头（第 0 字节之前）");
const QString kIdMessage = QStringLiteral("CAN ID 无效: %1（十六进制，如 102 或 18FF50E5）");

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data, and QFETCH picks
// the columns by name. The parsing is checked in layers: the prefix alone, then the signal without
// any check of the id, then canBindingSignal, which adds the id and the order in which problems
// are reported.
class TestCanBindingFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsPrefix_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<bool>("ok");
        // Compared only in rows where ok is true; refused rows leave it empty.
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("absent") << QByteArray("{}") << true << QByteArray();
        QTest::newRow("empty text") << QByteArray("{\"canPrefix\":\"\"}") << true << QByteArray();
        QTest::newRow("spaced") << QByteArray("{\"canPrefix\":\"62 F1 90\"}") << true << QByteArray("\x62\xF1\x90");
        QTest::newRow("packed lower case") << QByteArray("{\"canPrefix\":\"62f190\"}") << true
                                           << QByteArray("\x62\xF1\x90");
        // The doubled backslashes leave \t and \n in the JSON text, which its parser turns into a
        // real tab and line feed. The groups hold one, two or four bytes, so blanks need not stand
        // between all bytes.
        QTest::newRow("16 bytes with any white space")
            << QByteArray("{\"canPrefix\":\" 0011 2233\\t4455 6677\\n8899AABBCC DDEE FF \"}") << true
            << QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
        // 34 digits make 17 bytes, one more than the limit that the row above just reaches.
        QTest::newRow("17 bytes") << QByteArray("{\"canPrefix\":\"00112233445566778899AABBCCDDEEFF00\"}") << false
                                  << QByteArray();
        // An odd digit count leaves half a byte, which is refused rather than padded.
        QTest::newRow("three digits") << QByteArray("{\"canPrefix\":\"62F\"}") << false << QByteArray();
        QTest::newRow("not a digit") << QByteArray("{\"canPrefix\":\"6G\"}") << false << QByteArray();
        QTest::newRow("0x form") << QByteArray("{\"canPrefix\":\"0x62\"}") << false << QByteArray();
        // A JSON number is not read as its digits, although the text "62" would be a valid byte.
        QTest::newRow("number") << QByteArray("{\"canPrefix\":62}") << false << QByteArray();
        // A null is a present value of the wrong type and is refused, while an absent key means an
        // empty prefix.
        QTest::newRow("null") << QByteArray("{\"canPrefix\":null}") << false << QByteArray();
        QTest::newRow("array") << QByteArray("{\"canPrefix\":[98]}") << false << QByteArray();
    }

    void readsPrefix()
    {
        QFETCH(QByteArray, binding);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        // A marker instead of an empty string shows whether a successful call writes to the
        // message at all.
        QString error = QStringLiteral("untouched");
        const std::optional<QByteArray> prefix = parseCanPrefix(json(binding), &error);
        QCOMPARE(prefix.has_value(), ok);
        if (ok) {
            QCOMPARE(*prefix, bytes);
            QCOMPARE(error, QStringLiteral("untouched"));
        } else {
            QCOMPARE(error, kPrefixMessage);
        }
        QCOMPARE(parseCanPrefix(json(binding)).has_value(), ok); // no message pointer
    }

    void buildsSignal_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<int>("startBit");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("motorola");
        QTest::addColumn<bool>("isSigned");
        // The enum travels as int, which QTest can store and print without further help.
        QTest::addColumn<int>("valueType");
        QTest::addColumn<QString>("name");

        // The expected name is the id as written, a space, then start bit and length joined by a
        // bar.
        QTest::newRow("intel default order")
            << QByteArray("{\"canId\":\"0x123\",\"canStartBit\":8,\"canBitLength\":16}") << 8 << 16 << false
            << false << int(CanValueType::Integer) << "0x123 8|16";
        QTest::newRow("motorola msb kept")
            << QByteArray("{\"canId\":\"123\",\"canStartBit\":7,\"canBitLength\":16,\"canByteOrder\":\"Motorola MSB\"}")
            << 7 << 16 << true << false << int(CanValueType::Integer) << "123 7|16";
        // Bit 8 is the lowest bit of byte 1. Sixteen bits up from there fill byte 1 and then byte
        // 0, so the most significant bit is bit 7 of byte 0. The stored start bit becomes 7, while
        // the name keeps the 8 that the user wrote.
        QTest::newRow("motorola lsb converted, name as written")
            << QByteArray("{\"canId\":\"123\",\"canStartBit\":8,\"canBitLength\":16,\"canByteOrder\":\"Motorola LSB\"}")
            << 7 << 16 << true << false << int(CanValueType::Integer) << "123 8|16";
        // With one bit the least and most significant bit are the same, so the conversion must
        // leave 5 as it is.
        QTest::newRow("motorola lsb single bit")
            << QByteArray("{\"canId\":\"123\",\"canStartBit\":5,\"canBitLength\":1,\"canByteOrder\":\"Motorola LSB\"}")
            << 5 << 1 << true << false << int(CanValueType::Integer) << "123 5|1";
        // A byte order that is not text falls back to Intel; unknown text is an error instead, see
        // the "intel" row further down. The missing start bit reads as 0.
        QTest::newRow("byte order not a string is intel")
            << QByteArray("{\"canId\":\"123\",\"canBitLength\":8,\"canByteOrder\":1}") << 0 << 8 << false << false
            << int(CanValueType::Integer) << "123 0|8";
        QTest::newRow("signed integer")
            << QByteArray("{\"canId\":\"123\",\"canBitLength\":8,\"canSigned\":true}") << 0 << 8 << false << true
            << int(CanValueType::Integer) << "123 0|8";
        // Only a JSON true sets the sign flag, not the word in quotes.
        QTest::newRow("signed as text is not signed")
            << QByteArray("{\"canId\":\"123\",\"canBitLength\":8,\"canSigned\":\"true\"}") << 0 << 8 << false
            << false << int(CanValueType::Integer) << "123 0|8";
        // The sign flag is cleared for a float, so the definition does not depend on a leftover
        // canSigned.
        QTest::newRow("float ignores signed")
            << QByteArray("{\"canId\":\"123\",\"canBitLength\":32,\"canSigned\":true,\"canValueType\":\"float\"}")
            << 0 << 32 << false << false << int(CanValueType::Float) << "123 0|32";
        QTest::newRow("double") << QByteArray("{\"canId\":\"1\",\"canBitLength\":64,\"canValueType\":\"double\"}")
                                << 0 << 64 << false << false << int(CanValueType::Double) << "1 0|64";
        QTest::newRow("ascii") << QByteArray("{\"canId\":\"1\",\"canStartBit\":8,\"canBitLength\":24,"
                                             "\"canValueType\":\"ASCII\"}")
                               << 8 << 24 << false << false << int(CanValueType::Ascii) << "1 8|24";
        // "Float" is not recognised and falls back to an integer without an error, which also
        // makes canSigned count again.
        QTest::newRow("value type case-sensitive")
            << QByteArray("{\"canId\":\"1\",\"canBitLength\":32,\"canValueType\":\"Float\",\"canSigned\":true}")
            << 0 << 32 << false << true << int(CanValueType::Integer) << "1 0|32";
        // Without an id the name has no leading blank.
        QTest::newRow("no id: name starts with the start bit")
            << QByteArray("{\"canStartBit\":4,\"canBitLength\":4}") << 4 << 4 << false << false
            << int(CanValueType::Integer) << "4|4";
        // canSignalFromBinding does not judge the id; canBindingSignal refuses such a binding.
        QTest::newRow("invalid id still builds a signal")
            << QByteArray("{\"canId\":\"xyz\",\"canBitLength\":4}") << 0 << 4 << false << false
            << int(CanValueType::Integer) << "xyz 0|4";
        // 2.5 is treated like a missing number, not cut to 2.
        QTest::newRow("start bit fraction reads as 0")
            << QByteArray("{\"canId\":\"1\",\"canStartBit\":2.5,\"canBitLength\":4}") << 0 << 4 << false << false
            << int(CanValueType::Integer) << "1 0|4";
    }

    void buildsSignal()
    {
        QFETCH(QByteArray, binding);
        QFETCH(int, startBit);
        QFETCH(int, length);
        QFETCH(bool, motorola);
        QFETCH(bool, isSigned);
        QFETCH(int, valueType);
        QFETCH(QString, name);
        QString error;
        const std::optional<CanSignalDef> s = canSignalFromBinding(json(binding), &error);
        // Ends the test before s is dereferenced and shows the parser's own reason for the
        // refusal.
        QVERIFY2(s, qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(s->startBit, startBit);
        QCOMPARE(s->bitLength, length);
        QCOMPARE(s->motorola, motorola);
        QCOMPARE(s->isSigned, isSigned);
        QCOMPARE(int(s->valueType), valueType);
        QCOMPARE(s->name, name);
        // No row sets a factor or offset, so these are the neutral defaults: the raw value passes
        // unscaled.
        QCOMPARE(s->factor, 1.0);
        QCOMPARE(s->offset, 0.0);
        QVERIFY(!s->valueTable);
        QVERIFY(!s->startValue);
        QVERIFY(s->unit.isEmpty());
    }

    void readsFactorAndOffset()
    {
        const std::optional<CanSignalDef> s = canSignalFromBinding(
            json("{\"canBitLength\":8,\"canFactor\":0.5,\"canOffset\":-40}"));
        QVERIFY(s);
        QCOMPARE(s->factor, 0.5);
        QCOMPARE(s->offset, -40.0);
        // A factor given as text and a null offset are ignored in favour of the defaults; neither
        // makes the binding fail.
        const std::optional<CanSignalDef> t = canSignalFromBinding(
            json("{\"canBitLength\":8,\"canFactor\":\"2\",\"canOffset\":null}"));
        QVERIFY(t);
        QCOMPARE(t->factor, 1.0);
        QCOMPARE(t->offset, 0.0);
    }

    // Several rows hold two problems at once and so fix the order of the checks: id, prefix, byte
    // order, Motorola LSB position, then length, type and reach. Moving a check changes which
    // message the user sees first.
    void refusesWithFirstProblem_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QString>("message");

        // Valid members without the braces, so that a row can append its one bad field.
        const QByteArray ok = "\"canId\":\"123\",\"canBitLength\":8";
        QTest::newRow("empty id even when the rest is valid") << QByteArray("{\"canBitLength\":8}")
                                                              << kIdMessage.arg(QString());
        QTest::newRow("id too long") << QByteArray("{\"canId\":\"123456789\",\"canBitLength\":8}")
                                     << kIdMessage.arg(QStringLiteral("123456789"));
        // Hex 20000000 is 2 to the power 29, the first value that no longer fits. The one-digit
        // prefix is wrong too, but the id is reported.
        QTest::newRow("id above 29 bits") << QByteArray("{\"canId\":\"20000000\",\"canPrefix\":\"1\"}")
                                          << kIdMessage.arg(QStringLiteral("20000000"));
        QTest::newRow("prefix before byte order")
            << QByteArray("{" + ok + ",\"canPrefix\":\"1\",\"canByteOrder\":\"intel\"}") << kPrefixMessage;
        QTest::newRow("byte order lower case")
            << QByteArray("{" + ok + ",\"canByteOrder\":\"intel\"}") << kOrderMessage.arg(QStringLiteral("intel"));
        QTest::newRow("byte order Motorola")
            << QByteArray("{" + ok + ",\"canByteOrder\":\"Motorola\"}") << kOrderMessage.arg(QStringLiteral("Motorola"));
        // Counting up from bit 0, eight bits fill byte 0 and the other eight would need a byte in
        // front of it.
        QTest::newRow("lsb runs past byte 0")
            << QByteArray("{\"canId\":\"123\",\"canStartBit\":0,\"canBitLength\":16,\"canByteOrder\":\"Motorola LSB\"}")
            << kLsbMessage.arg(0).arg(16);
        // A length of 0 is invalid as well, but the start bit is converted before the length is
        // checked, so the LSB message wins.
        QTest::newRow("lsb before validation")
            << QByteArray("{\"canId\":\"123\",\"canStartBit\":0,\"canBitLength\":0,\"canByteOrder\":\"Motorola LSB\"}")
            << kLsbMessage.arg(0).arg(0);
        // An absent length reads as 0 and fails the range check; the message names the signal as
        // "0x123 0|0".
        QTest::newRow("length absent") << QByteArray("{\"canId\":\"0x123\"}")
                                       << kLengthMessage.arg(QStringLiteral("0x123 0|0"));
        QTest::newRow("length 65") << QByteArray("{\"canId\":\"1\",\"canBitLength\":65}")
                                   << kLengthMessage.arg(QStringLiteral("1 0|65"));
        QTest::newRow("float not 32")
            << QByteArray("{\"canId\":\"1\",\"canBitLength\":16,\"canValueType\":\"float\",\"canSigned\":true}")
            << kFloatMessage.arg(QStringLiteral("1 0|16"));
        QTest::newRow("double not 64") << QByteArray("{\"canId\":\"1\",\"canBitLength\":32,\"canValueType\":\"double\"}")
                                       << kDoubleMessage.arg(QStringLiteral("1 0|32"));
        // The length is two whole bytes, so only start bit 3 breaks the byte alignment.
        QTest::newRow("ascii unaligned")
            << QByteArray("{\"canId\":\"1\",\"canStartBit\":3,\"canBitLength\":16,\"canValueType\":\"ASCII\"}")
            << kAsciiMessage.arg(QStringLiteral("1 3|16"));
        // 4096 bytes are 32768 bits. Bit 32760 opens the last byte, so the first eight bits fit
        // and the other eight do not.
        QTest::newRow("beyond 4096 bytes") << QByteArray("{\"canId\":\"1\",\"canStartBit\":32760,\"canBitLength\":16}")
                                           << kReachMessage.arg(QStringLiteral("1 32760|16"));
    }

    void refusesWithFirstProblem()
    {
        QFETCH(QByteArray, binding);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!canBindingSignal(json(binding), &error));
        QCOMPARE(error, message);
        // The check without a signal must give the same text as the call that builds one.
        QCOMPARE(canBindingError(json(binding)), message);
    }

    void bindingSignalCarriesId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<bool>("extended");
        QTest::newRow("standard") << "102" << quint32(0x102) << false;
        QTest::newRow("0x prefix") << "0X7ff" << quint32(0x7FF) << false;
        // One above the largest 11-bit id, so the value alone makes it extended.
        QTest::newRow("above 7FF") << "800" << quint32(0x800) << true;
        // The value would fit a standard id, but eight written digits mark it as extended. Leading
        // zeros therefore carry meaning and must not be stripped before the id is read.
        QTest::newRow("eight digits") << "00000102" << quint32(0x102) << true;
        QTest::newRow("j1939") << " 18FF50E5 " << quint32(0x18FF50E5) << true;
    }

    void bindingSignalCarriesId()
    {
        QFETCH(QString, id);
        QFETCH(quint32, value);
        QFETCH(bool, extended);
        QJsonObject b = json("{\"canBitLength\":8}");
        b.insert("canId", id);
        const std::optional<CanBindingSignal> s = canBindingSignal(b);
        QVERIFY(s);
        // The extra parentheses keep the comma inside the braces from splitting the macro
        // arguments.
        QCOMPARE(s->canId, (CanId{value, extended}));
        QVERIFY(canBindingError(b).isEmpty());
    }

    // Starting from a text that is not empty also catches code that clears the message on success,
    // which a check for an empty string would miss.
    void successLeavesMessageAlone()
    {
        QString error = QStringLiteral("earlier");
        QVERIFY(canBindingSignal(json("{\"canId\":\"1\",\"canBitLength\":8}"), &error));
        QCOMPARE(error, QStringLiteral("earlier"));
    }
};

// Runs without a GUI application. The class with Q_OBJECT is defined in this .cpp, so its moc
// output has to be included after it.
QTEST_GUILESS_MAIN(TestCanBindingFields)
#include "tst_canbindingfields.moc"
