/*
 * Checks Modbus request framing in RTU, ASCII and TCP form, and the decoding of ASCII frames.
 * Fixed tables pin known frames and the malformed input that the decoder must reject. A randomised
 * test then sends the same requests to an external oracle script and compares the results byte for
 * byte. In that last test the RTU frame of a request also serves as the reference for decoding its
 * ASCII frame, so the order in which frames are queued matters.
 */
#include "core/parsing/modbusframing.h"
#include "core/parsing/modbusrequest.h"
#include "oraclerunner.h"
#include "parsingtestkit.h"

#include <QRandomGenerator>
#include <QTest>

using namespace vtl;
using parsingtest::hex;

class TestModbusFraming : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultRequestReadsOneHoldingRegister()
    {
        const ModbusRequest r;
        QCOMPARE(r.slave, 1);
        QCOMPARE(r.function, 3);
        QCOMPARE(r.address, 0);
        QCOMPARE(r.count, 1);
        QVERIFY(r.values.isEmpty());
        QCOMPARE(r.bit, -1);
        QCOMPARE(r.bitAction, 0);
    }

    // Qt Test pairs this with framesKnownRequests() by the _data suffix, and QFETCH there looks
    // the columns up by name and type, so both must change together.
    void framesKnownRequests_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("rtu read")
            << buildModbusRtuRequest(1, 3, 0, 10, 10, {}) << hex("01030000000AC5CD");
        QTest::newRow("rtu write single")
            << buildModbusRtuRequest(17, 6, 1, 0x1234, 0x1234, {}) << hex("110600011234D7ED");
        // The quantity comes from the value list, not from the 99 passed twice: two values give
        // 0002 registers and a byte count of 04.
        QTest::newRow("rtu write multiple")
            << buildModbusRtuRequest(1, 16, 0x10, 99, 99, {0x000A, 0x0102})
            << hex("01100010000204000A010252F0");
        QTest::newRow("ascii read")
            << buildModbusAsciiRequest(1, 3, 0, 10, 10, {}) << QByteArray(":01030000000AF2\r\n");
        QTest::newRow("tcp read")
            << buildModbusTcpRequest(1, 3, 0, 10, 10, 7, {}) << hex("00070000000601030000000A");
        // An unknown code is framed like a read.
        QTest::newRow("rtu other code")
            << buildModbusRtuRequest(1, 7, 2, 0, 5, {})
            << (hex("010700020005") + crc16Modbus(hex("010700020005")));
        // The coil value goes out as given.
        QTest::newRow("rtu coil raw value")
            << buildModbusRtuRequest(1, 5, 3, 1, 1, {})
            << (hex("010500030001") + crc16Modbus(hex("010500030001")));
        // The length field counts what follows it: unit 1, function 1, address 2, quantity 2, byte
        // count 1 and data 2 make 0009.
        QTest::newRow("tcp write multiple")
            << buildModbusTcpRequest(2, 16, 0x0100, 0, 0, 0xABCD, {0xFFFF})
            << hex("ABCD0000000902100100000102FFFF");
    }
    void framesKnownRequests()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    void crcOfNothingIsInitialValue()
    {
        // With no bytes to process, the CRC register keeps its starting value.
        QCOMPARE(crc16Modbus(QByteArray()), hex("FFFF"));
        QCOMPARE(modbusLrc(QByteArray()), quint8(0));
        // The bytes sum to 0x0E, whose two's complement is 0xF2.
        QCOMPARE(modbusLrc(hex("0103000000 0A")), quint8(0xF2));
        // 0x80 + 0x80 is 0x100; the carry is dropped, so the sum and its negation are both 0.
        QCOMPARE(modbusLrc(hex("80 80")), quint8(0));
    }

    void decodesAsciiFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("read") << QByteArray(":01030000000AF2\r\n") << true << hex("01030000000A");
        QTest::newRow("lower case") << QByteArray(":01030000000af2\r\n") << true << hex("01030000000A");
        QTest::newRow("wrong lrc") << QByteArray(":01030000000AF3\r\n") << false << QByteArray();
        // A colon, two digits per byte and CR LF always add up to an odd length; the extra newline
        // makes this one 18.
        QTest::newRow("even length") << QByteArray(":01030000000AF2\r\n\n") << false << QByteArray();
        QTest::newRow("no crlf") << QByteArray(":01030000000AF2") << false << QByteArray();
        QTest::newRow("only cr") << QByteArray(":01030000000AF2\r") << false << QByteArray();
        // G stands where a 0 was, so a decoder that read it as zero would still find the LRC
        // correct.
        QTest::newRow("non hex") << QByteArray(":0103000G000AF2\r\n") << false << QByteArray();
        // Only the first character is wrong; length, digits and LRC all fit.
        QTest::newRow("no colon") << QByteArray("001030000000AF2\r\n") << false << QByteArray();
        // 00 is the correct LRC of an empty body, so the checksum alone cannot reject this frame.
        QTest::newRow("too short") << QByteArray(":00\r\n") << false << QByteArray();
        QTest::newRow("shortest") << QByteArray(":0100FF\r\n") << true << hex("0100");
    }
    void decodesAsciiFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const std::optional<QByteArray> got = decodeModbusAscii(frame);
        QCOMPARE(got.has_value(), valid);
        // The QCOMPARE above returns on a mismatch, so got holds a value whenever this branch
        // runs.
        if (valid)
            QCOMPARE(*got, bytes);
    }

    // Random requests of every function code we send, framed three ways, against the
    // frames pymodbus builds for the same requests.
    void agreesWithPymodbus()
    {
        // The seed is logged so that a failing run can be repeated by putting it back here. Adding
        // or reordering draws from rng changes the requests a seed produces.
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator rng(seed);
        const int functions[] = {1, 2, 3, 4, 5, 6, 16};
        QByteArray input;
        QList<QByteArray> ours;
        for (int round = 0; round < 60; ++round) {
            for (int fc : functions) {
                const int slave = rng.bounded(256);
                const int address = rng.bounded(65536);
                int number = rng.bounded(65536);
                QList<quint16> values;
                // A coil write takes only 0xFF00 for on and 0 for off.
                if (fc == 5)
                    number = rng.bounded(2) ? 0xFF00 : 0;
                if (fc == 16) {
                    // Gives 1 to 123 registers, the most that function 16 allows in one request.
                    const int n = 1 + rng.bounded(123);
                    for (int i = 0; i < n; ++i)
                        values.append(quint16(rng.bounded(65536)));
                }
                const int tid = rng.bounded(65536);
                QByteArray args = QByteArray::number(slave) + ' ' + QByteArray::number(fc) + ' '
                    + QByteArray::number(address) + ' ' + QByteArray::number(number);
                for (quint16 v : values)
                    args += ' ' + QByteArray::number(v);
                // Each input line must be matched by one append to ours, in the same order,
                // because results are compared by index. RTU has to come directly before ASCII for
                // the decode check below.
                input += "rtu " + args + '\n';
                ours.append(buildModbusRtuRequest(slave, fc, address, number, number, values));
                input += "ascii " + args + '\n';
                ours.append(buildModbusAsciiRequest(slave, fc, address, number, number, values));
                input += "tcp:" + QByteArray::number(tid) + ' ' + args + '\n';
                ours.append(buildModbusTcpRequest(slave, fc, address, number, number, tid, values));
            }
        }
        QStringList lines;
        QVERIFY2(oracle::run(QStringLiteral("modbus_request_oracle.py"), input, &lines),
                 "pymodbus oracle (python3-pymodbus) did not run");
        QCOMPARE(lines.size(), ours.size());
        // The final newline leaves an empty last element here, so the loop runs to ours.size()
        // instead.
        const QList<QByteArray> requests = input.split('\n');
        for (int i = 0; i < ours.size(); ++i) {
            QVERIFY2(ours.at(i).toHex().toUpper() == lines.at(i).toLatin1(),
                     qPrintable(QStringLiteral("%1: %2 vs %3")
                                    .arg(QString::fromLatin1(requests.at(i)),
                                         QString::fromLatin1(ours.at(i).toHex()), lines.at(i))));
            if (requests.at(i).startsWith("ascii")) {
                const std::optional<QByteArray> back = decodeModbusAscii(ours.at(i));
                QVERIFY(back.has_value());
                // Entry i - 1 is the RTU frame of the same request; without its two CRC bytes it
                // equals the decoded ASCII body.
                QCOMPARE(*back, ours.at(i - 1).chopped(2));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestModbusFraming)
#include "tst_modbusframing.moc"
