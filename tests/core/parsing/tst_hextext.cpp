/*
 * Checks the conversion between hexadecimal text and bytes in both directions, and the value of a
 * single digit. A slot whose name ends in _data fills a table, and the slot named without that
 * ending runs once for each row, so a new case is a new row. The last test joins both directions
 * and requires all 256 byte values to come back unchanged. The tests share no state and can run in
 * any order.
 */
#include "core/parsing/hextext.h"

#include <QTest>

using namespace vtl;

class TestHexText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsHexText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("spaced") << "AA 55 0d" << true << QByteArray::fromHex("AA550D");
        QTest::newRow("mixed case") << "aa550D" << true << QByteArray::fromHex("AA550D");
        QTest::newRow("tabs and breaks") << "\tAA\r\n55 \u3000 0d" << true << QByteArray::fromHex("AA550D");
        // Stored templates rely on the pad going in front.
        QTest::newRow("odd pads front") << "ABC" << true << QByteArray::fromHex("0ABC");
        // Blanks go before the digits are counted: "AA551" has five digits, so a 0 goes in front
        // and the pairs become 0A A5 51.
        QTest::newRow("odd spaced") << "AA 55 1" << true << QByteArray::fromHex("0AA551");
        QTest::newRow("single digits") << "1 2 3" << true << QByteArray::fromHex("0123");
        QTest::newRow("one nibble") << "f" << true << QByteArray::fromHex("0F");
        QTest::newRow("empty") << "" << true << QByteArray();
        QTest::newRow("spaces only") << "   " << true << QByteArray();
        QTest::newRow("not a digit") << "G1" << false << QByteArray();
        QTest::newRow("0x prefix") << "0x12" << false << QByteArray();
        QTest::newRow("bad odd tail") << "AAG" << false << QByteArray();
        QTest::newRow("full-width digit") << QString::fromUtf8("１２") << false << QByteArray();
    }
    void readsHexText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const std::optional<QByteArray> got = hexToBytes(text);
        QCOMPARE(got.has_value(), valid);
        if (valid) {
            QCOMPARE(*got, bytes);
            QVERIFY(!got->isNull() || bytes.isEmpty());
        }
        // For refused text hexToByteArray gives empty bytes, the same as for empty text; of the
        // two functions only hexToBytes tells these cases apart.
        QCOMPARE(hexToByteArray(text), bytes);
    }

    void digitValues()
    {
        const QString digits = QStringLiteral("0123456789abcdefABCDEF");
        // Index 10 is 'a' with the value 10; index 16 is 'A', and 16 - 6 gives 10 again.
        for (int i = 0; i < digits.size(); ++i)
            QCOMPARE(vtl::hexDigitValue(digits.at(i).unicode()), i < 16 ? i : i - 6);
        // No other UTF-16 unit has a value: not the neighbours of the ranges, not
        // full-width digits, not a negative byte widened to a unit.
        int withValue = 0;
        for (int u = 0; u <= 0xFFFF; ++u)
            withValue += vtl::hexDigitValue(char16_t(u)) >= 0;
        // Ten decimal digits plus six letters in two cases.
        QCOMPARE(withValue, 22);
        for (char16_t u : {u'/', u':', u'@', u'G', u'`', u'g', u'\uFF10', char16_t(char(0xB0))})
            QCOMPARE(vtl::hexDigitValue(u), -1);
    }

    void emptyTextIsAValue()
    {
        // A null QString counts as empty text, so the optional holds empty bytes and is not
        // nullopt.
        QVERIFY(hexToBytes(QString()).has_value());
        QVERIFY(hexToBytes(QString()).value().isEmpty());
    }

    void writesHexText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("spaced");
        QTest::addColumn<QString>("text");
        QTest::newRow("spaced") << QByteArray::fromHex("01AB") << true << "01 AB";
        QTest::newRow("packed") << QByteArray::fromHex("01AB") << false << "01AB";
        QTest::newRow("empty spaced") << QByteArray() << true << "";
        QTest::newRow("one byte") << QByteArray::fromHex("0f") << true << "0F";
        QTest::newRow("high bytes") << QByteArray::fromHex("ff80007f") << true << "FF 80 00 7F";
    }
    void writesHexText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, spaced);
        QFETCH(QString, text);
        QCOMPARE(bytesToHex(bytes, spaced), text);
    }

    void roundTripsEveryByte()
    {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        QCOMPARE(hexToBytes(bytesToHex(all, true)).value(), all);
        // The packed form is also lowered, so the reader has to find the byte borders and take a-f
        // without help from blanks.
        QCOMPARE(hexToBytes(bytesToHex(all, false).toLower()).value(), all);
    }
};

QTEST_GUILESS_MAIN(TestHexText)
#include "tst_hextext.moc"
