#include "core/parsing/hextext.h"
#include "core/parsing/modbusframing.h"
#include "core/parsing/modbusrequestframer.h"
#include "core/parsing/modbusrturequestframer.h"
#include "core/parsing/modbustcprequestframer.h"

#include <QtTest>

using namespace vtl;

namespace {

QByteArray strictHex(const char *text)
{
    return hexToByteArray(QString::fromLatin1(text));
}

// An RTU frame: the bytes and their CRC.
QByteArray rtuFrame(const char *text)
{
    const QByteArray body = strictHex(text);
    return body + crc16Modbus(body);
}

QList<QByteArray> feedAll(Parser &framer, const QList<QByteArray> &chunks)
{
    QList<QByteArray> frames;
    for (const QByteArray &chunk : chunks)
        frames += framer.feed(chunk);
    return frames;
}

} // namespace

class TestModbusRequestFramers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rtuCutsRequests_data();
    void rtuCutsRequests();
    void rtuUnknownFunctionWaitsForSilence();
    void rtuFlushDropsWhatHasNoValidCrc();
    void rtuBufferLimits();
    void rtuExpectedLength_data();
    void rtuExpectedLength();
    void tcpCutsRequests_data();
    void tcpCutsRequests();
    void factoryServesRtuAndTcpOnly();
};

void TestModbusRequestFramers::rtuCutsRequests_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("frames");

    const QByteArray read = strictHex("01 03 00 00 00 02 C4 0B");
    const QByteArray write16 = rtuFrame("01 10 00 0A 00 02 04 12 34 56 78");
    const QByteArray write15 = rtuFrame("11 0F 00 13 00 0A 02 CD 01");
    QTest::newRow("one read") << QList<QByteArray>{read} << QList<QByteArray>{read};
    QTest::newRow("two in one chunk") << QList<QByteArray>{read + write16} << QList<QByteArray>{read, write16};
    QTest::newRow("split byte by byte") << [&] {
        QList<QByteArray> chunks;
        for (char c : write16)
            chunks.append(QByteArray(1, c));
        return chunks;
    }() << QList<QByteArray>{write16};
    QTest::newRow("function 15") << QList<QByteArray>{write15} << QList<QByteArray>{write15};
    QTest::newRow("garbage in front") << QList<QByteArray>{strictHex("FF 00 13 01") + read} << QList<QByteArray>{read};
    QTest::newRow("garbage that looks like a read") << QList<QByteArray>{strictHex("01 03 00") + read + write15}
                                                    << QList<QByteArray>{read, write15};
    QTest::newRow("bad CRC then good") << QList<QByteArray>{strictHex("01 03 00 00 00 02 C4 0C") + read}
                                       << QList<QByteArray>{read};
    QTest::newRow("unknown function then a request") << QList<QByteArray>{rtuFrame("01 2B 0E 01 00") + read}
                                                     << QList<QByteArray>{read};
}

void TestModbusRequestFramers::rtuCutsRequests()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, frames);
    ModbusRtuRequestFramer framer;
    QCOMPARE(feedAll(framer, chunks), frames);
    QCOMPARE(framer.flush(), QList<QByteArray>());
}

void TestModbusRequestFramers::rtuUnknownFunctionWaitsForSilence()
{
    ModbusRtuRequestFramer framer;
    QCOMPARE(framer.idleWaitMs(), 50);
    const QByteArray request = rtuFrame("01 2B 0E 01 00");
    QCOMPARE(framer.feed(request), QList<QByteArray>());
    QCOMPARE(framer.flush(), QList<QByteArray>{request});
    QCOMPARE(framer.flush(), QList<QByteArray>());
}

void TestModbusRequestFramers::rtuFlushDropsWhatHasNoValidCrc()
{
    ModbusRtuRequestFramer framer;
    // Half a request, then silence: dropped, and the next request starts clean.
    QCOMPARE(framer.feed(strictHex("01 03 00 00")), QList<QByteArray>());
    QCOMPARE(framer.flush(), QList<QByteArray>());
    const QByteArray read = strictHex("01 03 00 00 00 02 C4 0B");
    QCOMPARE(framer.feed(read), QList<QByteArray>{read});

    QCOMPARE(framer.feed(strictHex("01 03 00")), QList<QByteArray>());
    framer.reset();
    QCOMPARE(framer.feed(read), QList<QByteArray>{read});
}

void TestModbusRequestFramers::rtuBufferLimits()
{
    const QByteArray read = strictHex("01 03 00 00 00 02 C4 0B");
    // A function 16 header announcing 255 data bytes holds the buffer until 264 bytes
    // are there; then its CRC fails and the framer slides on to the read behind it.
    ModbusRtuRequestFramer held;
    QByteArray noise = strictHex("01 10 00 00 00 01 FF") + QByteArray(200, '\x10');
    QCOMPARE(held.feed(noise + read), QList<QByteArray>());
    QCOMPARE(held.feed(QByteArray(49, '\x10')), QList<QByteArray>{read});

    // A chunk over 1024 bytes: only its last 1024 bytes are framed, so the request at
    // its front is lost and the one at its end is found.
    ModbusRtuRequestFramer big;
    QCOMPARE(big.feed(read + QByteArray(1100, '\xFF') + read), QList<QByteArray>{read});

    // Noise of unknown function codes is cut to 256 bytes between feeds; a request
    // after it still comes out.
    ModbusRtuRequestFramer cut;
    QCOMPARE(cut.feed(QByteArray(600, '\xFF')), QList<QByteArray>());
    QCOMPARE(cut.feed(read), QList<QByteArray>{read});
    // What stayed buffered is at most 256 bytes, so silence flushes nothing valid.
    QCOMPARE(cut.feed(QByteArray(600, '\xFF')), QList<QByteArray>());
    QCOMPARE(cut.flush(), QList<QByteArray>());
}

void TestModbusRequestFramers::rtuExpectedLength_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    QTest::newRow("one byte") << strictHex("01") << 0 << -1;
    QTest::newRow("read") << strictHex("01 03") << 0 << 8;
    QTest::newRow("write coil") << strictHex("01 05") << 0 << 8;
    QTest::newRow("16 before byte count") << strictHex("01 10 00 00 00 02") << 0 << -1;
    QTest::newRow("16 with byte count") << strictHex("01 10 00 00 00 02 04") << 0 << 13;
    QTest::newRow("15 after a dropped byte") << strictHex("FF 01 0F 00 00 00 0A 02") << 0 << 11;
    QTest::newRow("unsupported") << strictHex("01 2B") << 0 << 0;
    QTest::newRow("function 7") << strictHex("01 07") << 0 << 0;
}

void TestModbusRequestFramers::rtuExpectedLength()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, offset);
    QFETCH(int, length);
    // Fed first, so that the length is judged on what the framer kept.
    ModbusRtuRequestFramer framer;
    framer.feed(buffer);
    QCOMPARE(framer.expectedLength(offset), length);
}

void TestModbusRequestFramers::tcpCutsRequests_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("frames");
    const QByteArray read = strictHex("00 07 00 00 00 06 01 03 00 00 00 02");
    const QByteArray write = strictHex("12 34 00 00 00 0B FF 10 00 0A 00 02 04 12 34 56 78");
    QTest::newRow("one") << QList<QByteArray>{read} << QList<QByteArray>{read};
    QTest::newRow("two in one chunk") << QList<QByteArray>{read + write} << QList<QByteArray>{read, write};
    QTest::newRow("split") << QList<QByteArray>{read.left(3), read.mid(3, 5), read.mid(8) + write.left(7),
                                                write.mid(7)}
                           << QList<QByteArray>{read, write};
    QTest::newRow("protocol id not 0 empties the buffer")
        << QList<QByteArray>{strictHex("00 07 00 01 00 06 01 03 00 00 00 02") + read, read}
        << QList<QByteArray>{read};
    QTest::newRow("length 300 empties the buffer")
        << QList<QByteArray>{strictHex("00 07 00 00 01 2C 01 03"), read} << QList<QByteArray>{read};
    QTest::newRow("length 1 empties the buffer") << QList<QByteArray>{strictHex("00 07 00 00 00 01 01"), read}
                                                 << QList<QByteArray>{read};
    QTest::newRow("length 254 is whole") << QList<QByteArray>{strictHex("00 01 00 00 00 FE") + QByteArray(254, '\x01')}
                                         << QList<QByteArray>{strictHex("00 01 00 00 00 FE") + QByteArray(254, '\x01')};
}

void TestModbusRequestFramers::tcpCutsRequests()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, frames);
    ModbusTcpRequestFramer framer;
    QCOMPARE(feedAll(framer, chunks), frames);
    QCOMPARE(framer.idleWaitMs(), 0);
    QCOMPARE(framer.flush(), QList<QByteArray>());
    QVERIFY(framer.decode(frames.value(0)).isEmpty());
}

void TestModbusRequestFramers::factoryServesRtuAndTcpOnly()
{
    QVERIFY(dynamic_cast<ModbusRtuRequestFramer *>(createModbusRequestFramer(QStringLiteral("modbus")).get()));
    QVERIFY(dynamic_cast<ModbusTcpRequestFramer *>(createModbusRequestFramer(QStringLiteral("modbus_tcp")).get()));
    QVERIFY(!createModbusRequestFramer(QStringLiteral("modbus_ascii")));
    QVERIFY(!createModbusRequestFramer(QStringLiteral("line")));
}

QTEST_GUILESS_MAIN(TestModbusRequestFramers)
#include "tst_modbusrequestframers.moc"
