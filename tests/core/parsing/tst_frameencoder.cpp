/*
 * Tests the frame encoder and its checksum and number helpers against fixed byte vectors, and the
 * checksums also against a python oracle on random data. The rows for encodeFrame pin down one
 * layout: header, payload with an optional length field put in at lengthOffset, checksum, footer,
 * with offsets counted from the first header byte. Refused settings must give an error text and
 * leave the caller's layout alone. The last test checks that a returned layout agrees with the
 * bytes of the frame.
 */
#include "core/i18n/translator.h"
#include "core/parsing/frameencoder.h"
#include "oraclerunner.h"
#include "parsingtestkit.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

using namespace vtl;
using parsingtest::hex;
using parsingtest::json;

class TestFrameEncoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The kind numbers are the ones encodeFrame reports as checksumKind, 5 being CRC16-CCITT. An
    // unknown or negative kind gives 0, the same as kind 0.
    void checksumsOfCheckString_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        QTest::newRow("none") << 0 << 0;
        // The characters 0x31 to 0x39 add up to 0x1DD, and the low byte is kept.
        QTest::newRow("sum") << 1 << 0xDD;
        QTest::newRow("xor") << 2 << 0x31;
        QTest::newRow("crc8") << 3 << 0xF4;
        QTest::newRow("crc16 modbus") << 4 << 0x4B37;
        QTest::newRow("crc16 ccitt") << 5 << 0x29B1;
        QTest::newRow("unknown") << 6 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    void checksumsOfCheckString()
    {
        QFETCH(int, kind);
        QFETCH(int, value);
        QCOMPARE(int(computeChecksum(kind, QByteArrayView("123456789"))), value);
    }

    // Random inputs, including the empty one, against crcmod (sum and XOR in plain python).
    void checksumsAgreeWithCrcmod()
    {
        // The seed is new on each run, so it is logged to let a failing run be repeated by hand.
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator rng(seed);
        // Edge cases come first: no data, one zero byte, and 300 bytes of FF, whose sum 76500 is
        // far beyond one byte.
        QList<QByteArray> inputs{QByteArray(), QByteArray(1, '\0'), QByteArray(300, '\xFF')};
        for (int i = 0; i < 300; ++i) {
            // bounded() excludes its limit, so every third input has 0 to 2000 bytes and the
            // others 0 to 40. The uninitialized bytes are all filled in the loop below.
            QByteArray b(rng.bounded(1 + (i % 3 == 0 ? 2000 : 40)), Qt::Uninitialized);
            for (char &c : b)
                c = char(rng.bounded(256));
            inputs.append(b);
        }
        QByteArray input;
        for (const QByteArray &b : inputs)
            input += b.toHex() + '\n';
        QStringList lines;
        QVERIFY2(oracle::run(QStringLiteral("checksum_oracle.py"), input, &lines),
                 "crcmod oracle (python3-crcmod) did not run");
        QCOMPARE(lines.size(), inputs.size());
        for (int i = 0; i < inputs.size(); ++i) {
            // Kinds 1 to 5 in upper-case hex without leading zeros, with a blank between them; the
            // oracle has to print the same form, as the comparison is by text.
            QStringList ours;
            for (int kind = 1; kind <= 5; ++kind)
                ours.append(QString::number(computeChecksum(kind, inputs.at(i)), 16).toUpper());
            QVERIFY2(ours.join(u' ') == lines.at(i),
                     qPrintable(QStringLiteral("input %1: %2 vs %3")
                                    .arg(QString::fromLatin1(inputs.at(i).toHex().left(64)),
                                         ours.join(u' '), lines.at(i))));
        }
    }

    void readsUnsignedNumbers()
    {
        const QByteArray b = hex("0102030405060708");
        QCOMPARE(readUnsignedBytes(b.constData(), 2, false), quint64(0x0102));
        QCOMPARE(readUnsignedBytes(b.constData(), 2, true), quint64(0x0201));
        QCOMPARE(readUnsignedBytes(b.constData(), 8, false), quint64(0x0102030405060708));
        QCOMPARE(readUnsignedBytes(b.constData(), 8, true), quint64(0x0807060504030201));
        QCOMPARE(readUnsignedBytes(b.constData(), 0, false), quint64(0));
        QCOMPARE(readUnsignedBytes(b.constData(), -3, true), quint64(0));
    }

    void encodesFrames_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("footer");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("frame");
        const QByteArray aa55 = hex("AA55"), f55aa = hex("55AA"), p = hex("1020");
        // AA+55+10+20 is 0x12F, so the checksum byte is 2F: it covers the header and leaves out
        // the footer behind it.
        QTest::newRow("sum") << p << aa55 << f55aa << QByteArray(R"j({"checksum":"和校验"})j")
                             << hex("AA5510202F55AA");
        // The field holds 02 for the two payload bytes. It is put in before the checksum is taken,
        // so it counts in the sum: 0x12F + 2 = 0x131.
        QTest::newRow("length covers data")
            << p << aa55 << f55aa
            << QByteArray(R"j({"checksum":"和校验","lengthOffset":2,"lengthCovers":"数据"})j")
            << hex("AA5502102031 55AA");
        QTest::newRow("length covers whole frame")
            << p << aa55 << f55aa << QByteArray(R"j({"lengthOffset":2,"lengthCovers":"整帧"})j")
            << hex("AA5507102055AA");
        // Two payload bytes and two footer bytes follow the field, hence 04.
        QTest::newRow("length after length field")
            << p << aa55 << f55aa << QByteArray(R"j({"lengthOffset":2,"lengthCovers":"长度字段之后"})j")
            << hex("AA5504102055AA");
        // The checksum byte counts in the length too: 2 + 1 + 2 + 1 + 2 = 8, and the sum is 0xFF +
        // 8 + 0x30 = 0x137.
        QTest::newRow("length covers whole with checksum")
            << p << aa55 << f55aa
            << QByteArray(R"j({"checksum":"和校验","lengthOffset":2,"lengthCovers":"整帧"})j")
            << hex("AA5508102037 55AA");
        // 298 payload bytes and the 2-byte field make 300 = 0x012C, stored low byte first. A total
        // equal to the maximum is still allowed.
        QTest::newRow("length le 300")
            << QByteArray(298, '\x01') << QByteArray() << QByteArray()
            << QByteArray(R"j({"lengthOffset":0,"lengthSize":2,"lengthEndian":"小端(LE)","lengthCovers":"整帧","maxFrameLength":300})j")
            << (hex("2C01") + QByteArray(298, '\x01'));
        QTest::newRow("length be 300")
            << QByteArray(298, '\x01') << QByteArray() << QByteArray()
            << QByteArray(R"j({"lengthOffset":0,"lengthSize":2,"lengthEndian":"大端(BE)","lengthCovers":"整帧"})j")
            << (hex("012C") + QByteArray(298, '\x01'));
        // Offset 4 is right behind the payload, the last place allowed. No payload byte follows
        // the field, so it holds 00.
        QTest::newRow("length at body end")
            << p << aa55 << f55aa << QByteArray(R"j({"lengthOffset":4,"checksum":"异或"})j")
            << hex("AA551020 00 CF 55AA");
        // The CRC is 0xCDC5; low byte first is the order Modbus RTU sends.
        QTest::newRow("modbus crc le")
            << hex("01030000000A") << QByteArray() << QByteArray()
            << QByteArray(R"j({"checksum":"CRC16-Modbus","checksumEndian":"小端(LE)"})j")
            << hex("01030000000AC5CD");
        // The frame checksum defaults to high byte first, also for the Modbus CRC.
        QTest::newRow("modbus crc default order")
            << hex("01030000000A") << QByteArray() << QByteArray()
            << QByteArray(R"j({"checksum":"CRC16-Modbus"})j") << hex("01030000000ACDC5");
        QTest::newRow("ccitt") << QByteArray("123456789") << QByteArray() << QByteArray()
                               << QByteArray(R"j({"checksum":"CRC16-CCITT"})j")
                               << (QByteArray("123456789") + hex("29B1"));
        QTest::newRow("crc8") << QByteArray("123456789") << QByteArray() << QByteArray()
                              << QByteArray(R"j({"checksum":"CRC8"})j")
                              << (QByteArray("123456789") + hex("F4"));
        QTest::newRow("checksum past header")
            << p << aa55 << f55aa << QByteArray(R"j({"checksum":"和校验","checksumStart":2})j")
            << hex("AA55102030 55AA");
        // Header, length and payload end at 5, so a start of 5 is allowed and covers no bytes. The
        // sum is then 00, while the CRC16 rows below give their starting value FFFF.
        QTest::newRow("checksum of nothing sum")
            << p << aa55 << f55aa
            << QByteArray(R"j({"checksum":"和校验","lengthOffset":2,"checksumStart":5})j")
            << hex("AA5502102000 55AA");
        QTest::newRow("checksum of nothing crc8")
            << p << aa55 << QByteArray() << QByteArray(R"j({"checksum":"CRC8","checksumStart":4})j")
            << hex("AA55102000");
        QTest::newRow("checksum of nothing modbus")
            << p << aa55 << QByteArray() << QByteArray(R"j({"checksum":"CRC16-Modbus","checksumStart":4})j")
            << hex("AA551020FFFF");
        QTest::newRow("checksum of nothing ccitt")
            << p << aa55 << QByteArray() << QByteArray(R"j({"checksum":"CRC16-CCITT","checksumStart":4})j")
            << hex("AA551020FFFF");
        QTest::newRow("max equal total") << p << aa55 << f55aa << QByteArray(R"j({"maxFrameLength":6})j")
                                         << hex("AA55102055AA");
        QTest::newRow("fixed equal total") << p << aa55 << f55aa << QByteArray(R"j({"fixedLength":6})j")
                                           << hex("AA55102055AA");
        // Read as 2 or 3, this limit would refuse the frame of 6 bytes.
        QTest::newRow("max not integral ignored")
            << p << aa55 << f55aa << QByteArray(R"j({"maxFrameLength":2.5})j") << hex("AA55102055AA");
        // encodeFrame takes header and footer from its arguments; the ones in the settings have no
        // effect.
        QTest::newRow("header and footer from caller")
            << p << hex("01") << QByteArray() << QByteArray(R"j({"header":"FFFF","footer":"EE"})j")
            << hex("011020");
        // An empty frame is a success, not a refusal.
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << QByteArray("{}")
                                 << QByteArray();
    }
    void encodesFrames()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, footer);
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, frame);
        QString error;
        const std::optional<QByteArray> got =
            encodeFrame(payload, header, footer, json(settings), &error);
        QVERIFY2(got.has_value(), qPrintable(error));
        QCOMPARE(got->toHex(' '), frame.toHex(' '));
    }

    void refusesFrames_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("message");
        const QByteArray p = hex("1020");
        // 2 header + 1 length + 2 payload + 1 checksum + 2 footer = 8, one over the limit.
        QTest::newRow("max length")
            << p << QByteArray(R"j({"maxFrameLength":7,"lengthOffset":2,"checksum":"和校验"})j")
            << translateText("组帧后为 %1 字节，超出最大帧长 %2").arg(8).arg(7);
        QTest::newRow("fixed length") << p << QByteArray(R"j({"fixedLength":10})j")
                                      << translateText("组帧后为 %1 字节，固定帧长为 %2 字节").arg(6).arg(10);
        QTest::newRow("length before header end")
            << p << QByteArray(R"j({"lengthOffset":1})j")
            << translateText("长度字段位置须在帧头之后、数据末尾以内");
        QTest::newRow("length after body")
            << p << QByteArray(R"j({"lengthOffset":5})j")
            << translateText("长度字段位置须在帧头之后、数据末尾以内");
        // 251 + 2 + 1 + 2 = 256, the first total that no longer fits one byte; 65530 payload bytes
        // do the same to two bytes in the next row.
        QTest::newRow("length 256 in one byte")
            << QByteArray(251, '\0') << QByteArray(R"j({"lengthOffset":2,"lengthCovers":"整帧"})j")
            << translateText("长度 %1 超出 %2 字节字段的范围").arg(256).arg(1);
        QTest::newRow("length 65536 in two bytes")
            << QByteArray(65530, '\0')
            << QByteArray(R"j({"lengthOffset":2,"lengthSize":2,"lengthCovers":"整帧"})j")
            << translateText("长度 %1 超出 %2 字节字段的范围").arg(65536).arg(2);
        QTest::newRow("checksum start beyond")
            << hex("10203040") << QByteArray(R"j({"checksum":"和校验","checksumStart":9})j")
            << translateText("校验起点超出了数据范围");
        // The frame also breaks both limits, yet the conflict between the settings is reported.
        QTest::newRow("settings checked first")
            << p << QByteArray(R"j({"fixedLength":3,"lengthOffset":2,"maxFrameLength":1})j")
            << translateText("固定帧长和长度字段只能选一个");
        QTest::newRow("bad checksum label")
            << p << QByteArray(R"j({"checksum":"CRC32"})j") << translateText("HEX 校验设置无效");
        // Maximum before fixed length before position before range before checksum start.
        QTest::newRow("max before fixed")
            << p << QByteArray(R"j({"maxFrameLength":3,"fixedLength":4})j")
            << translateText("组帧后为 %1 字节，超出最大帧长 %2").arg(6).arg(3);
    }
    void refusesFrames()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, settings);
        QFETCH(QString, message);
        QString error;
        HexFrameLayout layout;
        layout.headerSize = 99;
        const std::optional<QByteArray> got =
            encodeFrame(payload, hex("AA55"), hex("55AA"), json(settings), &error, &layout);
        QVERIFY(!got.has_value());
        QCOMPARE(error, message);
        QCOMPARE(layout.headerSize, 99); // untouched on failure
        // error and layout may be left out; the refusal must still come.
        QVERIFY(!encodeFrame(payload, hex("AA55"), hex("55AA"), json(settings)).has_value());
    }

    // The frame is 2 header, 2 length, 2 payload, 2 checksum and 2 footer bytes, ten in all.
    void handsBackTheLayout()
    {
        HexFrameLayout layout;
        const std::optional<QByteArray> frame = encodeFrame(
            hex("1020"), hex("AA55"), hex("55AA"),
            json(R"j({"checksum":"CRC16-CCITT","checksumStart":2,"lengthOffset":2,"lengthSize":2,"lengthCovers":"整帧"})j"),
            nullptr, &layout);
        QVERIFY(frame.has_value());
        QCOMPARE(frame->size(), 10);
        QCOMPARE(layout.headerSize, 2);
        QCOMPARE(layout.footerSize, 2);
        QCOMPARE(layout.checksumSize, 2);
        QCOMPARE(layout.lengthOffset, 2);
        QCOMPARE(layout.lengthSize, 2);
        QCOMPARE(layout.checksumStart, 2);
        QCOMPARE(layout.checksumKind, 5);
        QCOMPARE(layout.lengthCovers, 2);
        QCOMPARE(layout.lengthRange(frame->size()), (HexByteRange{0, 10}));
        // A range is start and size: from 2, the length field and the payload make 4 bytes, up to
        // the checksum at 6.
        QCOMPARE(layout.checksumRange(frame->size()), (HexByteRange{2, 4}));
        // The CRC is taken from the finished frame, so it shows that the length value was in place
        // before the checksum was computed. Bytes 6 and 7 hold it high byte first.
        const quint16 crc = computeChecksum(5, QByteArrayView(*frame).sliced(2, 4));
        QCOMPARE(quint8(frame->at(6)), quint8(crc >> 8));
        QCOMPARE(quint8(frame->at(7)), quint8(crc & 0xFF));
    }
};

QTEST_GUILESS_MAIN(TestFrameEncoder)
#include "tst_frameencoder.moc"
