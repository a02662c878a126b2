/*
 * Checks the S7 address parser, the data type names and the conversion between raw bytes and
 * values. Three of the tests are table driven: a slot ending in _data fills rows, and QTest runs
 * the slot of the same name once for each row. Expected refusals sit in the same tables as the
 * good cases, marked by a filled error text, an invalid value or empty bytes. The conversion tests
 * find their types by name, so they depend on the lookup that looksUpDataTypes checks. Messages
 * are compared in full, so new wording in the parser needs the same change here.
 */
#include "core/s7/s7address.h"

#include <QTest>

using namespace vtl;

// The area column keeps S7Area in test data, which goes through Qt's metatype system. The macro
// has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(vtl::S7Area)

namespace {

// Gives the table rows a type from its plain name. A misspelt name ends the whole run through
// qFatal, because otherwise a typo could look like one of the refusals that a row expects.
S7DataType type(const char *name)
{
    S7DataType t;
    if (!s7DataTypeFromName(QString::fromLatin1(name), &t, nullptr))
        qFatal("bad fixture type %s", name);
    return t;
}

} // namespace

class TestS7Address : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error"); // %1 = the text as passed
        QTest::addColumn<S7Area>("area");
        // The number is 0 for areas other than DB.
        QTest::addColumn<int>("db");
        QTest::addColumn<int>("offset");
        // 0–7 for a bit address, -1 for an address that names a whole byte, word or double word.
        QTest::addColumn<int>("bit");
        // Width counts bytes, and a bit address also has width 1. M0.0 and MB0 therefore differ
        // only in their bit value.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("canonical");
        const QString invalid = QStringLiteral("无效 S7 地址：%1（示例 DB1.DBX0.0、DB1.DBD4、M0.0、QW2）");
        const QString offset = QStringLiteral("S7 字节偏移超出范围：%1");
        const QString db = QStringLiteral("DB 编号必须为 1–65535：%1");
        // Blanks around the address are dropped and lower case is accepted. Blanks inside it are
        // refused, see "inner blank".
        QTest::newRow("m bit blanks") << " m0.0 " << "" << S7Area::M << 0 << 0 << 0 << 1 << "M0.0";
        // The X is optional for M and left out of the canonical text, while a DB bit keeps its
        // DBX.
        QTest::newRow("mx bit") << "MX0.0" << "" << S7Area::M << 0 << 0 << 0 << 1 << "M0.0";
        QTest::newRow("db bit") << "DB1.DBX0.0" << "" << S7Area::DB << 1 << 0 << 0 << 1 << "DB1.DBX0.0";
        QTest::newRow("db dword") << "DB1.DBD4" << "" << S7Area::DB << 1 << 4 << -1 << 4 << "DB1.DBD4";
        QTest::newRow("leading zeros") << "db01.dbd004" << "" << S7Area::DB << 1 << 4 << -1 << 4 << "DB1.DBD4";
        QTest::newRow("q word") << "QW2" << "" << S7Area::Q << 0 << 2 << -1 << 2 << "QW2";
        QTest::newRow("i byte") << "ib3" << "" << S7Area::I << 0 << 3 << -1 << 1 << "IB3";
        QTest::newRow("q bit") << "Q1.7" << "" << S7Area::Q << 0 << 1 << 7 << 1 << "Q1.7";
        QTest::newRow("m dword") << "MD100" << "" << S7Area::M << 0 << 100 << -1 << 4 << "MD100";
        QTest::newRow("largest db") << "DB65535.DBB0" << "" << S7Area::DB << 65535 << 0 << -1 << 1 << "DB65535.DBB0";
        // 2097151 is 2^21 - 1, the last byte offset accepted.
        QTest::newRow("last byte") << "DB1.DBB2097151" << "" << S7Area::DB << 1 << 2097151 << -1 << 1 << "DB1.DBB2097151";
        // The whole value has to fit: a word at 2097150 covers bytes 2097150 and 2097151, so this
        // is the last start for a word.
        QTest::newRow("last word") << "MW2097150" << "" << S7Area::M << 0 << 2097150 << -1 << 2 << "MW2097150";
        // From here on the rows are refused. Their columns after the error are only fillers, since
        // the test returns before it fetches them.
        QTest::newRow("bit 8") << "DB1.DBX0.8" << invalid << S7Area::DB << 0 << 0 << 0 << 0 << "";
        QTest::newRow("m bit 8") << "M0.8" << invalid << S7Area::DB << 0 << 0 << 0 << 0 << "";
        QTest::newRow("inner blank") << "DB1. DBD4" << invalid << S7Area::DB << 0 << 0 << 0 << 0 << "";
        QTest::newRow("db without area") << "DB1" << invalid << S7Area::DB << 0 << 0 << 0 << 0 << "";
        QTest::newRow("x with width") << "MXW2" << invalid << S7Area::DB << 0 << 0 << 0 << 0 << "";
        QTest::newRow("unknown area") << "T0.0" << invalid << S7Area::DB << 0 << 0 << 0 << 0 << "";
        QTest::newRow("empty") << "" << invalid << S7Area::DB << 0 << 0 << 0 << 0 << "";
        QTest::newRow("db 0") << "DB0.DBW0" << db << S7Area::DB << 0 << 0 << 0 << 0 << "";
        QTest::newRow("db 65536") << "DB65536.DBB0" << db << S7Area::DB << 0 << 0 << 0 << 0 << "";
        // The same offset is fine for a byte, but a word would also need byte 2097152.
        QTest::newRow("word past end") << "DB1.DBW2097151" << offset << S7Area::DB << 0 << 0 << 0 << 0 << "";
        QTest::newRow("byte past end") << "MB2097152" << offset << S7Area::DB << 0 << 0 << 0 << 0 << "";
        // Both the DB number and the offset are wrong here. The offset message is expected, which
        // fixes the order in which the parser reports them.
        QTest::newRow("offset before db") << "DB0.DBD2097152" << offset << S7Area::DB << 0 << 0 << 0 << 0 << "";
        // The number has more digits than a 64-bit integer can hold. It must still count as out of
        // range, neither wrapping to a small offset nor turning into a syntax error.
        QTest::newRow("huge offset") << "MB99999999999999999999999" << offset << S7Area::DB << 0 << 0 << 0 << 0 << "";
        QTest::newRow("bit address offset") << "I2097152.0" << offset << S7Area::DB << 0 << 0 << 0 << 0 << "";
    }
    void readsAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        S7Address address;
        // A marker to show that a refused address leaves the output alone.
        address.text = QStringLiteral("untouched");
        // The old text has to be replaced on failure and cleared on success.
        QString message = QStringLiteral("old");
        const bool ok = parseS7Address(text, &address, &message);
        QCOMPARE(ok, error.isEmpty());
        if (!ok) {
            // The message quotes the text as passed, before any trimming or change of case.
            QCOMPARE(message, error.arg(text));
            QCOMPARE(address.text, QStringLiteral("untouched"));
            return;
        }
        QFETCH(S7Area, area);
        QFETCH(int, db);
        QFETCH(int, offset);
        QFETCH(int, bit);
        QFETCH(int, width);
        QFETCH(QString, canonical);
        QCOMPARE(message, QString());
        QCOMPARE(address.area, area);
        QCOMPARE(address.dbNumber, db);
        QCOMPARE(address.byteOffset, offset);
        QCOMPARE(address.bit, bit);
        QCOMPARE(address.width, width);
        QCOMPARE(address.text, canonical);
        // the canonical text is a fixed point
        S7Address again;
        QVERIFY(parseS7Address(canonical, &again, nullptr));
        QCOMPARE(again.text, canonical);
    }

    // Only a DB area carries its number in the text. The same variable is parsed into twice, so
    // the second call must also replace the area left by the first.
    void namesAreas()
    {
        S7Address a;
        QVERIFY(parseS7Address(QStringLiteral("DB12.DBW0"), &a, nullptr));
        QCOMPARE(s7AreaText(a), QStringLiteral("DB12"));
        QVERIFY(parseS7Address(QStringLiteral("QB0"), &a, nullptr));
        QCOMPARE(s7AreaText(a), QStringLiteral("Q"));
    }

    void looksUpDataTypes()
    {
        // The order is part of the contract: the loop below expects the position of a name to
        // equal the numeric value of its S7DataKind. A new type has to take the same place in the
        // enum, this list and the widths, and the loop bound must grow.
        QCOMPARE(s7DataTypeNames(), (QStringList{"BOOL", "BYTE", "SINT", "WORD", "INT", "DWORD", "DINT", "REAL"}));
        const int widths[] = {1, 1, 1, 2, 2, 4, 4, 4};
        for (int i = 0; i < 8; ++i) {
            S7DataType t;
            // Lower case input finds the type, yet the name stored in it is the upper case one.
            QVERIFY(s7DataTypeFromName(s7DataTypeNames().at(i).toLower(), &t, nullptr));
            QCOMPARE(int(t.kind), i);
            QCOMPARE(t.width, widths[i]);
            QCOMPARE(t.name, s7DataTypeNames().at(i));
        }
        S7DataType t;
        QString error;
        QVERIFY(s7DataTypeFromName(QStringLiteral(" real "), &t, &error));
        QCOMPARE(t.name, QStringLiteral("REAL"));
        QVERIFY(!s7DataTypeFromName(QStringLiteral("FLOAT"), &t, &error));
        QCOMPARE(error, QStringLiteral("不支持的数据类型：FLOAT"));
        QVERIFY(!s7DataTypeFromName(QString(), &t, &error));
        QCOMPARE(error, QStringLiteral("不支持的数据类型："));
    }

    void decodesValues_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("bit");
        // An invalid QVariant means that the bytes cannot be decoded.
        QTest::addColumn<QVariant>("value");
        // The high byte comes first. The same two bytes are -2 when signed and 65534 when
        // unsigned, and whole numbers come back as qint64 whatever their width.
        QTest::newRow("int") << QByteArray::fromHex("fffe") << "INT" << -1 << QVariant(qint64(-2));
        QTest::newRow("word") << QByteArray::fromHex("fffe") << "WORD" << -1 << QVariant(qint64(65534));
        QTest::newRow("sint") << QByteArray::fromHex("80") << "SINT" << -1 << QVariant(qint64(-128));
        QTest::newRow("byte") << QByteArray::fromHex("80") << "BYTE" << -1 << QVariant(qint64(128));
        // As an IEEE 754 single, 41200000 has exponent 130 - 127 = 3 and fraction 1.25, so the
        // value is 1.25 * 8 = 10.
        QTest::newRow("real") << QByteArray::fromHex("41200000") << "REAL" << -1 << QVariant(10.0);
        QTest::newRow("dword") << QByteArray::fromHex("ffffffff") << "DWORD" << -1 << QVariant(qint64(4294967295LL));
        QTest::newRow("dint") << QByteArray::fromHex("ffffffff") << "DINT" << -1 << QVariant(qint64(-1));
        QTest::newRow("dint extra bytes ignored") << QByteArray::fromHex("0000000109") << "DINT" << -1 << QVariant(qint64(1));
        // Three bytes are too few for a width of four, so nothing is decoded, not even a partial
        // number.
        QTest::newRow("dint short") << QByteArray::fromHex("000001") << "DINT" << -1 << QVariant();
        // 08 is 1 << 3, so bit 3 is set and bit 2 is not.
        QTest::newRow("bool bit 3") << QByteArray::fromHex("08") << "BOOL" << 3 << QVariant(true);
        QTest::newRow("bool bit 2") << QByteArray::fromHex("08") << "BOOL" << 2 << QVariant(false);
        QTest::newRow("bool bit 8") << QByteArray::fromHex("ff") << "BOOL" << 8 << QVariant();
        QTest::newRow("no bytes") << QByteArray() << "BYTE" << -1 << QVariant();
    }
    void decodesValues()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QFETCH(int, bit);
        QFETCH(QVariant, value);
        // The local QString named type hides the helper, hence the leading colons.
        const QVariant out = decodeS7Value(bytes, ::type(type.toLatin1().constData()), bit);
        QCOMPARE(out.isValid(), value.isValid());
        if (value.isValid()) {
            // QVariant compares numbers across types, so an int 1 would equal a qint64 1. The type
            // is checked on its own for that reason.
            QCOMPARE(out.typeId(), value.typeId());
            QCOMPARE(out, value);
        }
    }

    void encodesWriteValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes"); // empty: refused
        QTest::newRow("byte 256") << QVariant(256) << "BYTE" << QByteArray();
        QTest::newRow("sint -129") << QVariant(-129) << "SINT" << QByteArray();
        QTest::newRow("word -1") << QVariant(-1) << "WORD" << QByteArray();
        // A fraction is refused instead of being rounded.
        QTest::newRow("int 1.5") << QVariant(1.5) << "INT" << QByteArray();
        QTest::newRow("dint 12a") << QVariant("12a") << "DINT" << QByteArray();
        // Text for a whole number may have a sign and outer blanks, as " +7 " shows, but no
        // decimal point and no hex prefix.
        QTest::newRow("int text 1.0") << QVariant("1.0") << "INT" << QByteArray();
        QTest::newRow("int text hex") << QVariant("0x10") << "INT" << QByteArray();
        QTest::newRow("int empty text") << QVariant("") << "INT" << QByteArray();
        // A bool is not taken as 1, for INT here and for REAL in the last row.
        QTest::newRow("int bool") << QVariant(true) << "INT" << QByteArray();
        QTest::newRow("bool 2") << QVariant(2) << "BOOL" << QByteArray();
        QTest::newRow("bool yes") << QVariant("yes") << "BOOL" << QByteArray();
        QTest::newRow("bool TRUE blanks") << QVariant(" TRUE ") << "BOOL" << QByteArray::fromHex("01");
        QTest::newRow("bool 0 text") << QVariant("0") << "BOOL" << QByteArray::fromHex("00");
        QTest::newRow("bool number 1") << QVariant(1.0) << "BOOL" << QByteArray::fromHex("01");
        QTest::newRow("bool false") << QVariant(false) << "BOOL" << QByteArray::fromHex("00");
        QTest::newRow("int -2") << QVariant(-2) << "INT" << QByteArray::fromHex("fffe");
        QTest::newRow("int text +7") << QVariant(" +7 ") << "INT" << QByteArray::fromHex("0007");
        QTest::newRow("sint -128") << QVariant(-128) << "SINT" << QByteArray::fromHex("80");
        // 2^32 - 1 arrives as a double and is past the signed 32-bit range, so it must not pass
        // through an int.
        QTest::newRow("dword max") << QVariant(4294967295.0) << "DWORD" << QByteArray::fromHex("ffffffff");
        QTest::newRow("dint min") << QVariant(qint64(-2147483648LL)) << "DINT" << QByteArray::fromHex("80000000");
        // Finite as a double, but above the largest float of about 3.4e38, so it would turn into
        // infinity.
        QTest::newRow("real 1e39") << QVariant(1e39) << "REAL" << QByteArray();
        QTest::newRow("real nan") << QVariant(qQNaN()) << "REAL" << QByteArray();
        QTest::newRow("real text") << QVariant("2.5") << "REAL" << QByteArray::fromHex("40200000");
        QTest::newRow("real largest") << QVariant(3.4028234663852886e38) << "REAL" << QByteArray::fromHex("7f7fffff");
        QTest::newRow("real bool") << QVariant(true) << "REAL" << QByteArray();
    }
    void encodesWriteValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        // A marker byte: a refused value must not touch the output.
        QByteArray out = QByteArray::fromHex("aa");
        QString error = QStringLiteral("old");
        const bool ok = parseS7WriteValue(value, ::type(type.toLatin1().constData()), &out, &error);
        QCOMPARE(ok, !bytes.isEmpty());
        if (ok) {
            QCOMPARE(out.toHex(), bytes.toHex());
            QCOMPARE(error, QString());
            // written bytes decode back to the value
            QVariant back = decodeS7Value(out, ::type(type.toLatin1().constData()), 0);
            QVERIFY(back.isValid());
        } else {
            // Both arguments go in with one call, so a value that itself contains %2 would not be
            // replaced again.
            QCOMPARE(error, QStringLiteral("值“%1”无效或超出 %2 范围").arg(value.toString(), type));
            QCOMPARE(out, QByteArray::fromHex("aa"));
        }
    }
};

QTEST_GUILESS_MAIN(TestS7Address)
#include "tst_s7address.moc"
