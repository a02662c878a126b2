#include "comm/link/tcpclientlink.h"
#include "comm/link/tcpserverlink.h"
#include "comm/modbus/modbusmaster.h"
#include "comm/modbus/modbusslave.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace vtl;

namespace {

const char *const kSlaveScript = VTL_SOURCE_DIR "/tests/core/parsing/data/modbus_slave.py";

// The pymodbus slave of the parser tests; stops when its standard input closes.
class PySlave
{
public:
    ~PySlave()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    quint16 startTcp()
    {
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QString::fromLatin1(kSlaveScript), QStringLiteral("tcp"), QStringLiteral("--max-seconds"),
                         QStringLiteral("30")});
        if (!m_process.waitForStarted(5000))
            return 0;
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (t.elapsed() < 15000 && !out.contains('\n')) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
        }
        if (!out.startsWith("READY "))
            return 0;
        return quint16(out.mid(6).trimmed().toUInt());
    }

private:
    QProcess m_process;
};

ModbusRequest request(int slave, int function, int address, int count, QList<quint16> values = {})
{
    ModbusRequest r;
    r.slave = slave;
    r.function = function;
    r.address = address;
    r.count = count;
    r.values = values;
    return r;
}

// Sends and waits for the callback.
ModbusResult exchange(ModbusMaster *master, const ModbusRequest &r, int timeoutMs = 2000)
{
    std::optional<ModbusResult> result;
    if (master->send(r, timeoutMs, false, [&](const ModbusResult &res) { result = res; }).isEmpty()) {
        ModbusResult refused;
        refused.error = QStringLiteral("refused");
        return refused;
    }
    QElapsedTimer t;
    t.start();
    while (!result && t.elapsed() < timeoutMs + 2000)
        QTest::qWait(5);
    return result.value_or(ModbusResult());
}

} // namespace

class TestModbusPeers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void masterAgainstPymodbusTcp();
    void mbpollReadsOurTcpSlave();
};

void TestModbusPeers::masterAgainstPymodbusTcp()
{
    PySlave peer;
    const quint16 port = peer.startTcp();
    QVERIFY2(port != 0, "the pymodbus slave did not start (python3-pymodbus missing?)");
    TcpClientLink link;
    QVERIFY(link.setParseMode(QStringLiteral("modbus_tcp"), {}));
    link.connectToHost(QStringLiteral("127.0.0.1"), port);
    QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), 5000);
    ModbusMaster *master = link.modbusMaster();

    ModbusResult r = exchange(master, request(1, 3, 10, 3));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.message.value(QStringLiteral("hr12")).toInt(), 1012);
    r = exchange(master, request(1, 1, 0, 4));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.message.value(QStringLiteral("co3")).toInt(), 1);
    QCOMPARE(r.message.value(QStringLiteral("co1")).toInt(), 0);
    r = exchange(master, request(1, 16, 20, 2, {7, 8}));
    QVERIFY2(r.ok, qPrintable(r.error));
    r = exchange(master, request(1, 6, 22, 9));
    QVERIFY2(r.ok, qPrintable(r.error));
    r = exchange(master, request(1, 5, 1, 0xFF00));
    QVERIFY2(r.ok, qPrintable(r.error));
    r = exchange(master, request(1, 3, 20, 3));
    QCOMPARE(r.message.value(QStringLiteral("hr20")).toInt(), 7);
    QCOMPARE(r.message.value(QStringLiteral("hr22")).toInt(), 9);

    // Register-bit toggle: one read, one write, one callback.
    ModbusRequest toggle = request(17, 6, 5, 0);
    toggle.bit = 0;
    toggle.bitAction = 2;
    r = exchange(master, toggle);
    QVERIFY2(r.ok, qPrintable(r.error));
    r = exchange(master, request(17, 3, 5, 1));
    QCOMPARE(r.message.value(QStringLiteral("hr5")).toInt(), 2005 ^ 1);

    // Past the slave's 1000 registers: an exception reply.
    r = exchange(master, request(1, 3, 999, 5));
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(QStringLiteral("设备返回异常 02")), qPrintable(r.error));
    // A slave that does not answer: the time-out.
    r = exchange(master, request(9, 3, 0, 1), 200);
    QCOMPARE(r.error, QStringLiteral("无响应（200 ms 超时）"));
    QVERIFY(r.timedOut);
}

void TestModbusPeers::mbpollReadsOurTcpSlave()
{
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    QVERIFY2(!mbpoll.isEmpty(), "mbpoll is not installed");
    TcpServerLink link;
    ModbusSlaveSettings settings;
    settings.slave = 5;
    ModbusSlave slave(settings, parseSlaveInit({{QStringLiteral("hr"), {0, 100}}, {QStringLiteral("co"), {0, 10}}},
                                               QStringLiteral("hr10=1234\nhr11=65535\nco2=1")));
    link.setModbusSlave(&slave);
    QVERIFY(link.setParseMode(QStringLiteral("modbus_tcp"), {}));
    QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));

    const auto run = [&](const QStringList &args) {
        QProcess p;
        p.start(mbpoll, QStringList{QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-a"),
                                    QStringLiteral("5"), QStringLiteral("-p"), QString::number(link.serverPort()),
                                    QStringLiteral("-1"), QStringLiteral("-0"), QStringLiteral("-t1")}
                            + args + QStringList{QStringLiteral("127.0.0.1")});
        QElapsedTimer t;
        t.start();
        while (p.state() != QProcess::NotRunning && t.elapsed() < 10000)
            QTest::qWait(10);
        if (p.state() != QProcess::NotRunning)
            p.kill();
        p.waitForFinished(2000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    };
    const QString registers = run({QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-r"),
                                   QStringLiteral("10"), QStringLiteral("-c"), QStringLiteral("2")});
    QVERIFY2(registers.contains(QStringLiteral("[10]: \t1234")), qPrintable(registers));
    QVERIFY2(registers.contains(QStringLiteral("[11]: \t-1")) || registers.contains(QStringLiteral("[11]: \t65535")),
             qPrintable(registers));
    const QString coils = run({QStringLiteral("-t"), QStringLiteral("0"), QStringLiteral("-r"), QStringLiteral("2"),
                               QStringLiteral("-c"), QStringLiteral("2")});
    QVERIFY2(coils.contains(QStringLiteral("[2]: \t1")) && coils.contains(QStringLiteral("[3]: \t0")), qPrintable(coils));
    QVERIFY(slave.answerCount() >= 2);
}

QTEST_GUILESS_MAIN(TestModbusPeers)
#include "tst_modbuspeers.moc"
