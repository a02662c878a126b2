#include "core/parsing/modbusframing.h"
#include "core/parsing/modbusrequests.h"
#include "parsingtestkit.h"

#include <QTest>

using namespace vtl;
using parsingtest::kAscii;
using parsingtest::kRtu;
using parsingtest::kTcp;
using parsingtest::rtuRead;

namespace {

QByteArray tcpRead(int id, int slave, int function, int start, int count)
{
    return buildModbusTcpRequest(slave, function, start, count, count, id, {});
}

QByteArray withCrc(const QByteArray &body)
{
    return body + crc16Modbus(body);
}

QString paired(const std::optional<PairedRead> &read)
{
    return read ? QStringLiteral("%1,%2").arg(read->start).arg(read->count) : QStringLiteral("-");
}

} // namespace

class TestModbusRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void logsOnlyWellFormedReads_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("transactionId");
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("expected");

        const QByteArray read = rtuRead(1, 3, 100, 2);
        QByteArray badCrc = read;
        badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 1);

        QTest::newRow("rtu read") << kRtu << read << -1 << 3 << "100,2";
        QTest::newRow("rtu coils") << kRtu << rtuRead(1, 1, 7, 12) << -1 << 1 << "7,12";
        QTest::newRow("rtu inputs") << kRtu << rtuRead(1, 2, 0, 1) << -1 << 2 << "0,1";
        QTest::newRow("rtu input registers") << kRtu << rtuRead(1, 4, 65535, 1) << -1 << 4
                                             << "65535,1";
        QTest::newRow("rtu wrong crc") << kRtu << badCrc << -1 << 3 << "-";
        QTest::newRow("rtu write 6")
            << kRtu << buildModbusRtuRequest(1, 6, 100, 7, 7, {}) << -1 << 6 << "-";
        QTest::newRow("rtu write 16")
            << kRtu << buildModbusRtuRequest(1, 16, 100, 2, 2, {1, 2}) << -1 << 16 << "-";
        QTest::newRow("rtu read too long")
            << kRtu << withCrc(QByteArray::fromHex("01030064000200")) << -1 << 3 << "-";
        QTest::newRow("rtu read too short")
            << kRtu << withCrc(QByteArray::fromHex("0103006400")) << -1 << 3 << "-";
        QTest::newRow("rtu read and write")
            << kRtu << withCrc(QByteArray::fromHex("011700050003000900020400010002")) << -1 << 23
            << "5,3";
        QTest::newRow("rtu read and write, short values")
            << kRtu << withCrc(QByteArray::fromHex("0117000500030009000204000100")) << -1 << 23
            << "-";
        QTest::newRow("ascii read")
            << kAscii << buildModbusAsciiRequest(1, 3, 100, 2, 2, {}) << -1 << 3 << "100,2";
        QTest::newRow("ascii wrong lrc") << kAscii << QByteArray(":0103006400029A\r\n") << -1 << 3
                                         << "-";
        QTest::newRow("rtu frame in ascii mode") << kAscii << read << -1 << 3 << "-";
        QTest::newRow("tcp read") << kTcp << tcpRead(7, 1, 3, 100, 2) << 7 << 3 << "100,2";
        QByteArray protocol = tcpRead(7, 1, 3, 100, 2);
        protocol[3] = 1;
        QTest::newRow("tcp protocol id") << kTcp << protocol << 7 << 3 << "-";
        QByteArray length = tcpRead(7, 1, 3, 100, 2);
        length[5] = 7;
        QTest::newRow("tcp length field") << kTcp << length << 7 << 3 << "-";
        QTest::newRow("tcp write")
            << kTcp << buildModbusTcpRequest(1, 6, 100, 7, 7, 7, {}) << 7 << 6 << "-";
        QTest::newRow("unknown mode") << QStringLiteral("hex") << read << -1 << 3 << "-";
    }

    void logsOnlyWellFormedReads()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, frame);
        QFETCH(int, transactionId);
        QFETCH(int, function);
        QFETCH(QString, expected);

        ModbusRequests log;
        log.noteRequest(frame, mode);
        QCOMPARE(paired(log.pairReply(1, function, transactionId, nullptr)), expected);
    }

    void pairsSerialReadOnce()
    {
        ModbusRequests log;
        QHash<int, int> memory;
        QCOMPARE(paired(log.pairReply(1, 3, -1, &memory)), QStringLiteral("-"));
        log.noteRequest(rtuRead(1, 3, 100, 2), kRtu);
        QCOMPARE(paired(log.pairReply(1, 3, -1, &memory)), QStringLiteral("100,2"));
        QCOMPARE(paired(log.pairReply(1, 3, -1, &memory)), QStringLiteral("-"));
        // Another parser of the same log has its own memory.
        QHash<int, int> other;
        QCOMPARE(paired(log.pairReply(1, 3, -1, &other)), QStringLiteral("100,2"));
        // Other slaves and functions are apart.
        QCOMPARE(paired(log.pairReply(2, 3, -1, &memory)), QStringLiteral("-"));
        QCOMPARE(paired(log.pairReply(1, 4, -1, &memory)), QStringLiteral("-"));
        // The same read written again is a new request.
        log.noteRequest(rtuRead(1, 3, 100, 2), kRtu);
        QCOMPARE(paired(log.pairReply(1, 3, -1, &memory)), QStringLiteral("100,2"));
    }

    void exceptionPairsWithItsBaseFunction()
    {
        ModbusRequests log;
        log.noteRequest(rtuRead(1, 3, 100, 2), kRtu);
        QHash<int, int> memory;
        QCOMPARE(paired(log.pairReply(1, 0x83, -1, &memory)), QStringLiteral("100,2"));
        QCOMPARE(paired(log.pairReply(1, 3, -1, &memory)), QStringLiteral("-"));

        log.noteRequest(tcpRead(9, 1, 4, 5, 6), kTcp);
        QCOMPARE(paired(log.pairReply(1, 0x84, 9, nullptr)), QStringLiteral("5,6"));
    }

    void keepsOnlyTheNewestReadPerSlaveAndFunction()
    {
        ModbusRequests log;
        log.noteRequest(rtuRead(1, 3, 0, 10), kRtu);
        log.noteRequest(rtuRead(1, 3, 100, 2), kRtu);
        QCOMPARE(log.latestRead().size(), 1);
        log.forgetRequest(rtuRead(1, 3, 0, 10), kRtu);
        QCOMPARE(paired(log.pairReply(1, 3, -1, nullptr)), QStringLiteral("100,2"));
        log.forgetRequest(rtuRead(1, 3, 100, 2), kRtu);
        QCOMPARE(paired(log.pairReply(1, 3, -1, nullptr)), QStringLiteral("-"));
    }

    void forgetsSerialReadsOnlyWithAValidFrame()
    {
        ModbusRequests log;
        log.noteRequest(buildModbusAsciiRequest(1, 3, 100, 2, 2, {}), kAscii);
        QByteArray badCrc = rtuRead(1, 3, 100, 2);
        badCrc[6] = char(badCrc[6] ^ 1);
        log.forgetRequest(badCrc, kRtu);
        log.forgetRequest(QByteArray(":0103006400029A\r\n"), kAscii);
        QCOMPARE(paired(log.pairReply(1, 3, -1, nullptr)), QStringLiteral("100,2"));
        log.forgetRequest(buildModbusAsciiRequest(1, 3, 100, 2, 2, {}), kAscii);
        QCOMPARE(paired(log.pairReply(1, 3, -1, nullptr)), QStringLiteral("-"));
    }

    void pairsTransactionsByIdSlaveAndFunction()
    {
        ModbusRequests log;
        log.noteRequest(tcpRead(7, 1, 3, 100, 2), kTcp);
        QCOMPARE(paired(log.pairReply(1, 3, 7, nullptr)), QStringLiteral("100,2"));
        // Nothing is marked: a repeated reply pairs again.
        QCOMPARE(paired(log.pairReply(1, 3, 7, nullptr)), QStringLiteral("100,2"));
        QCOMPARE(paired(log.pairReply(2, 3, 7, nullptr)), QStringLiteral("-"));
        QCOMPARE(paired(log.pairReply(1, 4, 7, nullptr)), QStringLiteral("-"));
        QCOMPARE(paired(log.pairReply(1, 3, 8, nullptr)), QStringLiteral("-"));
        // A serial reply does not see transactions.
        QCOMPARE(paired(log.pairReply(1, 3, -1, nullptr)), QStringLiteral("-"));
    }

    void forgottenTransactionIsFinished()
    {
        ModbusRequests log;
        log.noteRequest(tcpRead(7, 1, 3, 100, 2), kTcp);
        QVERIFY(!log.isFinished(7));
        log.forgetRequest(QByteArray::fromHex("0007"), kTcp);
        QVERIFY(log.isFinished(7));
        QCOMPARE(paired(log.pairReply(1, 3, 7, nullptr)), QStringLiteral("-"));
        // A new request with that id is live again.
        log.noteRequest(tcpRead(7, 1, 3, 200, 1), kTcp);
        QVERIFY(!log.isFinished(7));
        QCOMPARE(paired(log.pairReply(1, 3, 7, nullptr)), QStringLiteral("200,1"));
        // Too short to carry an id.
        log.forgetRequest(QByteArray("\x00", 1), kTcp);
        QVERIFY(!log.isFinished(0));
    }

    void transactionLogEvictsTheOldest()
    {
        ModbusRequests log;
        for (int id = 0; id <= ModbusRequests::kMaxTransactions; ++id)
            log.noteRequest(tcpRead(id, 1, 3, id, 1), kTcp);
        QCOMPARE(log.transactionOrder().size(), ModbusRequests::kMaxTransactions);
        QCOMPARE(log.transactions().size(), ModbusRequests::kMaxTransactions);
        QCOMPARE(paired(log.pairReply(1, 3, 0, nullptr)), QStringLiteral("-"));
        QCOMPARE(paired(log.pairReply(1, 3, 1, nullptr)), QStringLiteral("1,1"));
        QCOMPARE(paired(log.pairReply(1, 3, 256, nullptr)), QStringLiteral("256,1"));

        // A reused id moves to the end, so the next eviction takes id 2, not id 1.
        log.noteRequest(tcpRead(1, 1, 3, 500, 1), kTcp);
        QCOMPARE(log.transactionOrder().back(), 1);
        QCOMPARE(log.transactionOrder().count(1), 1);
        log.noteRequest(tcpRead(300, 1, 3, 300, 1), kTcp);
        QCOMPARE(paired(log.pairReply(1, 3, 1, nullptr)), QStringLiteral("500,1"));
        QCOMPARE(paired(log.pairReply(1, 3, 2, nullptr)), QStringLiteral("-"));
        QCOMPARE(log.transactionOrder().size(), ModbusRequests::kMaxTransactions);

        // A write with a reused id drops the old read and records nothing.
        log.noteRequest(buildModbusTcpRequest(1, 6, 0, 1, 1, 300, {}), kTcp);
        QCOMPARE(paired(log.pairReply(1, 3, 300, nullptr)), QStringLiteral("-"));
        QVERIFY(!log.transactionOrder().contains(300));
    }

    void forgettingIdsAlsoHonoursTheCap()
    {
        ModbusRequests log;
        for (int id = 0; id < 1000; ++id) {
            QByteArray frame(2, '\0');
            frame[0] = char(id >> 8);
            frame[1] = char(id);
            log.forgetRequest(frame, kTcp);
        }
        QCOMPARE(log.transactions().size(), ModbusRequests::kMaxTransactions);
        QVERIFY(log.isFinished(999));
        QVERIFY(!log.isFinished(0));
    }
};

QTEST_GUILESS_MAIN(TestModbusRequests)
#include "tst_modbusrequests.moc"
