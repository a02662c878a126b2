// Modbus replies of a real slave (pymodbus, started by the test) read back through the
// reply parsers: RTU and ASCII over a socat pseudo-terminal pair, TCP on 127.0.0.1.

#include "common/peers.h"
#include "oraclerunner.h"

#include "core/parsing/modbusasciiparser.h"
#include "core/parsing/modbusframing.h"
#include "core/parsing/modbusrtuparser.h"
#include "core/parsing/modbustcpparser.h"
#include "core/parsing/parserfactory.h"
#include "parsingtestkit.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTest>

using namespace vtl;
using parsingtest::fields;
using parsingtest::kAscii;
using parsingtest::kRtu;
using parsingtest::kTcp;

namespace {

constexpr int kWaitMs = 5000;

// The master's end of the line, driving a parser the way a link does.
class Master
{
public:
    Master(QString mode, std::unique_ptr<Parser> parser)
        : mode(std::move(mode)), parser(std::move(parser))
    {
    }

    bool open(const vtltest::PtyPair &pty, const vtltest::ModbusSlaveScript &slave)
    {
        if (mode == kTcp) {
            m_tcp = std::make_unique<QTcpSocket>();
            m_tcp->connectToHost(QStringLiteral("127.0.0.1"), slave.port);
            return m_tcp->waitForConnected(kWaitMs);
        }
        m_serial = std::make_unique<QSerialPort>(pty.second);
        m_serial->setBaudRate(115200);
        return m_serial->open(QIODevice::ReadWrite);
    }

    QIODevice *device() const
    {
        return m_tcp ? static_cast<QIODevice *>(m_tcp.get()) : m_serial.get();
    }

    bool write(const QByteArray &frame)
    {
        QIODevice *d = device();
        if (d->write(frame) != frame.size())
            return false;
        while (d->bytesToWrite() > 0) {
            if (!d->waitForBytesWritten(kWaitMs))
                return false;
        }
        return true;
    }

    // Waits until `n` more bytes have arrived and returns them without decoding.
    QByteArray receive(qsizetype n)
    {
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (got.size() < n && timer.elapsed() < kWaitMs) {
            if (device()->bytesAvailable() == 0)
                device()->waitForReadyRead(50);
            got += device()->read(n - got.size());
        }
        return got;
    }

    // Gives a chunk to the parser as a link would and keeps the units.
    void deliver(const QByteArray &chunk)
    {
        for (const QByteArray &frame : parser->feed(chunk))
            units += parser->decode(frame);
    }

    // Delivers every chunk as it comes until `n` more bytes have arrived.
    bool pump(qsizetype n)
    {
        qsizetype got = 0;
        QElapsedTimer timer;
        timer.start();
        while (got < n && timer.elapsed() < kWaitMs) {
            if (device()->bytesAvailable() == 0)
                device()->waitForReadyRead(50);
            const QByteArray chunk = device()->read(n - got);
            got += chunk.size();
            if (!chunk.isEmpty())
                deliver(chunk);
        }
        return got == n;
    }

    QString mode;
    std::unique_ptr<Parser> parser;
    QList<ParsedUnit> units;

private:
    std::unique_ptr<QSerialPort> m_serial;
    std::unique_ptr<QTcpSocket> m_tcp;
};

// One read, or a single write for function 6.
struct Request
{
    int slave = 1;
    int function = 3;
    int start = 0;
    int count = 1;
};

QByteArray frame(const QString &mode, const Request &r, int transactionId)
{
    if (mode == kRtu)
        return buildModbusRtuRequest(r.slave, r.function, r.start, r.count, r.count, {});
    if (mode == kAscii)
        return buildModbusAsciiRequest(r.slave, r.function, r.start, r.count, r.count, {});
    return buildModbusTcpRequest(r.slave, r.function, r.start, r.count, r.count, transactionId,
                                 {});
}

// What the slave script holds.
qint64 held(int slave, int function, int address)
{
    switch (function) {
    case 1:
        return address % 3 == 0 ? 1 : 0;
    case 2:
        return address % 2 == 1 ? 1 : 0;
    case 3:
        return (slave == 17 ? 2000 : 1000) + address;
    default:
        return 3000 + address;
    }
}

bool isBits(int function)
{
    return function == 1 || function == 2;
}

// Bytes of the reply PDU (function code and data) the slave sends to a read.
int replyPdu(const Request &r, bool exception)
{
    if (exception)
        return 2;
    if (r.function == 6)
        return 5;
    return 2 + (isBits(r.function) ? (r.count + 7) / 8 : 2 * r.count);
}

qsizetype wireSize(const QString &mode, int pdu)
{
    if (mode == kRtu)
        return 1 + pdu + 2;
    if (mode == kAscii)
        return 1 + 2 * (1 + pdu + 1) + 2;
    return 7 + pdu;
}

// The fields the parsers must publish for the reply to a paired read of held values;
// the first data item is named by the parser configuration.
QString expectedRead(const Request &r, bool paired, const QString &firstName = QString())
{
    QStringList out{QStringLiteral("slave=%1").arg(r.slave),
                    QStringLiteral("fc=%1").arg(r.function)};
    const int items = isBits(r.function) ? 8 * ((r.count + 7) / 8) : r.count;
    for (int i = 0; i < items; ++i) {
        const qint64 value = i < r.count ? held(r.slave, r.function, r.start + i) : 0;
        const QString name = i == 0 && !firstName.isEmpty()
            ? firstName
            : (isBits(r.function) ? QStringLiteral("coil%1") : QStringLiteral("reg%1")).arg(i);
        out.append(name + u'=' + QString::number(value));
    }
    if (paired) {
        static const QHash<int, QString> prefixes{
            {1, QStringLiteral("co")}, {2, QStringLiteral("di")}, {3, QStringLiteral("hr")},
            {4, QStringLiteral("ir")}};
        out.append(QStringLiteral("start=%1").arg(r.start));
        for (int i = 0; i < r.count; ++i)
            out.append(prefixes[r.function] + QString::number(r.start + i) + u'='
                       + QString::number(held(r.slave, r.function, r.start + i)));
    }
    return out.join(u' ');
}

QString slaveMode(const QString &mode)
{
    return mode == kRtu ? QStringLiteral("rtu")
                        : mode == kAscii ? QStringLiteral("ascii") : QStringLiteral("tcp");
}

} // namespace

class TestModbusPeer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<vtltest::PtyPair> m_pty;
    std::unique_ptr<vtltest::ModbusSlaveScript> m_slave;
    std::shared_ptr<ModbusRequests> m_log;
    std::unique_ptr<Master> m_master;

    // Starts a slave (on a fresh pty pair for the serial modes) and a master whose parser
    // comes from the factory and shares the master's request log.
    bool connect(const QString &mode, const QString &noise, const QByteArray &config = "{}")
    {
        m_pty = std::make_unique<vtltest::PtyPair>();
        m_slave = std::make_unique<vtltest::ModbusSlaveScript>();
        if (mode != kTcp && !m_pty->start())
            return false;
        QStringList arguments{slaveMode(mode)};
        if (mode != kTcp)
            arguments.append(m_pty->first);
        QString error;
        if (!m_slave->start(arguments + QStringList{QStringLiteral("--noise"), noise}, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        m_log = std::make_shared<ModbusRequests>();
        std::unique_ptr<Parser> parser =
            createParser(mode, QJsonDocument::fromJson(config).object(), &error, m_log);
        if (!parser) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        m_master = std::make_unique<Master>(mode, std::move(parser));
        return m_master->open(*m_pty, *m_slave);
    }

    // Notes and writes one request as the link's send path does.
    bool send(const Request &r, int transactionId = 1)
    {
        const QByteArray bytes = frame(m_master->mode, r, transactionId);
        m_log->noteRequest(bytes, m_master->mode);
        return m_master->write(bytes);
    }

private Q_SLOTS:
    void cleanup()
    {
        // Master first, so the slave does not see its line go away mid-reply.
        m_master.reset();
        m_slave.reset();
        m_pty.reset();
        m_log.reset();
    }

    void readsTheValuesTheSlaveHolds_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("rtu") << kRtu;
        QTest::newRow("ascii") << kAscii;
        QTest::newRow("tcp") << kTcp;
    }

    void readsTheValuesTheSlaveHolds()
    {
        QFETCH(QString, mode);
        QVERIFY(connect(mode, QStringLiteral("none"), R"({"fields":["first"]})"));

        const QList<Request> reads{
            {1, 3, 100, 2}, {17, 3, 0, 3}, {1, 4, 10, 2}, {1, 1, 0, 10}, {1, 2, 5, 3},
            {17, 3, 999, 1}, {1, 1, 7, 16},
        };
        int id = 1;
        for (const Request &r : reads) {
            m_master->units.clear();
            QVERIFY(send(r, id++));
            QVERIFY(m_master->pump(wireSize(mode, replyPdu(r, false))));
            QCOMPARE(m_master->units.size(), 1);
            QCOMPARE(fields(m_master->units[0].message), expectedRead(r, true, "first"));
            QCOMPARE(m_master->units[0].raw.size(), wireSize(mode, replyPdu(r, false)));
        }

        // A read past the slave's table gives an exception that carries the start.
        m_master->units.clear();
        QVERIFY(send({1, 3, 990, 20}, id++));
        QVERIFY(m_master->pump(wireSize(mode, 2)));
        QCOMPARE(m_master->units.size(), 1);
        QCOMPARE(fields(m_master->units[0].message),
                 QStringLiteral("slave=1 fc=131 error=2 start=990"));

        // A write is decoded but not logged; the value then reads back.
        m_master->units.clear();
        QVERIFY(send({1, 6, 50, 1234}, id++));
        QVERIFY(m_master->pump(wireSize(mode, 5)));
        QCOMPARE(m_master->units.size(), 1);
        QCOMPARE(fields(m_master->units[0].message),
                 QStringLiteral("slave=1 fc=6 address=50 value=1234"));
        m_master->units.clear();
        QVERIFY(send({1, 3, 50, 1}, id++));
        QVERIFY(m_master->pump(wireSize(mode, 4)));
        QCOMPARE(m_master->units.size(), 1);
        QCOMPARE(fields(m_master->units[0].message),
                 QStringLiteral("slave=1 fc=3 first=1234 start=50 hr50=1234"));
    }

    void survivesANoisyLine_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("noise");
        QTest::addColumn<int>("extraBytes"); // noise bytes per reply

        for (const QString &mode : {kRtu, kAscii, kTcp}) {
            const QByteArray name = slaveMode(mode).toLatin1();
            QTest::newRow(QByteArray(name + ", garbage").constData()) << mode << "garbage" << 2;
            QTest::newRow(QByteArray(name + ", split").constData()) << mode << "split" << 0;
            QTest::newRow(QByteArray(name + ", corrupt").constData()) << mode << "corrupt" << 0;
        }
        QTest::newRow("ascii, 600-byte line") << kAscii << "longline" << 601;
    }

    void survivesANoisyLine()
    {
        QFETCH(QString, mode);
        QFETCH(QString, noise);
        QFETCH(int, extraBytes);
        QVERIFY(connect(mode, noise));

        // With "corrupt" every second reply is damaged; the parser must lose exactly
        // those and pick up each next reply intact.
        const bool corrupt = noise == QLatin1String("corrupt");
        QList<Request> reads;
        for (int i = 0; i < 6; ++i)
            reads.append({1, 3, 10 * i, 2 + i % 2});
        QStringList expected;
        QStringList got;
        for (int i = 0; i < reads.size(); ++i) {
            QVERIFY(send(reads[i], i + 1));
            QVERIFY(m_master->pump(wireSize(mode, replyPdu(reads[i], false)) + extraBytes));
            if (!corrupt || i % 2 == 0)
                expected.append(expectedRead(reads[i], true));
            if (mode == kAscii) {
                QVERIFY(static_cast<ModbusAsciiParser *>(m_master->parser.get())->bufferedBytes()
                        < ModbusAsciiParser::kMaxLine);
            }
        }
        for (const ParsedUnit &unit : std::as_const(m_master->units))
            got.append(fields(unit.message));
        QCOMPARE(got, expected);
    }

    // The master gave up on a read, sent the next read of the same slave and function,
    // and then the reply to the first one arrives.
    void lateReplyAfterATimeOut_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("rtu") << kRtu;
        QTest::newRow("ascii") << kAscii;
        QTest::newRow("tcp") << kTcp;
    }

    void lateReplyAfterATimeOut()
    {
        QFETCH(QString, mode);
        QVERIFY(connect(mode, QStringLiteral("none")));

        const Request first{1, 3, 0, 3};
        const Request second{1, 3, 100, 2};
        QVERIFY(send(first, 1));
        const QByteArray late = m_master->receive(wireSize(mode, replyPdu(first, false)));
        QCOMPARE(late.size(), wireSize(mode, replyPdu(first, false)));
        m_log->forgetRequest(frame(mode, first, 1), mode);
        QVERIFY(send(second, 2));
        const QByteArray current = m_master->receive(wireSize(mode, replyPdu(second, false)));

        m_master->deliver(late);
        m_master->deliver(current);
        QStringList got;
        for (const ParsedUnit &unit : std::as_const(m_master->units))
            got.append(fields(unit.message));
        QStringList expected;
        // TCP knows the late reply by its transaction id and drops it; a serial reply
        // is still published, without addresses it does not own.
        if (mode != kTcp)
            expected.append(expectedRead(first, false));
        expected.append(expectedRead(second, true));
        QCOMPARE(got, expected);
    }

    void tcpLogKeepsTheNewest256Transactions()
    {
        QVERIFY(connect(kTcp, QStringLiteral("none")));
        // 257 reads in flight; the reply to the first arrives after its entry was
        // evicted and so is decoded without addresses.
        const int total = ModbusRequests::kMaxTransactions + 1;
        qsizetype bytes = 0;
        for (int id = 0; id < total; ++id) {
            const Request r{1, 3, id, 1};
            QVERIFY(send(r, id));
            bytes += wireSize(kTcp, replyPdu(r, false));
        }
        QVERIFY(m_master->pump(bytes));
        QCOMPARE(m_master->units.size(), total);
        QCOMPARE(fields(m_master->units[0].message), expectedRead({1, 3, 0, 1}, false));
        for (int id = 1; id < total; ++id)
            QCOMPARE(fields(m_master->units[id].message), expectedRead({1, 3, id, 1}, true));
    }
};

QTEST_GUILESS_MAIN(TestModbusPeer)
#include "tst_modbuspeer.moc"
