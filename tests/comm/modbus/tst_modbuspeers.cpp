/*
 * Runs the Modbus master and slave classes against independent programs over real transports: the
 * master queries a scripted slave through TCP and a pseudo-terminal pair, and the slave answers
 * the mbpoll command-line tool through the same two kinds of link. Each test starts the peer or
 * opens the link, sets a parse mode that fits the wire format, then makes requests one at a time
 * and compares what comes back with known values. Links and their Modbus objects work in the
 * test's own thread, so the waits here keep the event loop turning instead of blocking.
 */
#include "comm/link/seriallink.h"
#include "comm/link/tcpclientlink.h"
#include "comm/link/tcpserverlink.h"
#include "comm/modbus/modbusmaster.h"
#include "comm/modbus/modbusslave.h"

#include "common/peers.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace vtl;

namespace {

// Returns false when either step fails, but only a failed open logs its cause. The baud rate
// matches the 9600 that the RTU test hands to mbpoll.
bool openSerial(SerialLink &link, const QString &device, const QString &mode)
{
    SerialSettings settings;
    settings.portName = device;
    settings.baudRate = 9600;
    QString error;
    if (!link.open(settings, &error)) {
        qWarning("cannot open %s: %s", qPrintable(device), qPrintable(error));
        return false;
    }
    return link.setParseMode(mode, {});
}

// The count argument carries the value for the single writes, functions 5 and 6: masterRequest(1,
// 6, 22, 9) puts 9 into register 22. For function 16 it is the number of registers and has to
// agree with the length of values.
ModbusRequest masterRequest(int slave, int function, int address, int count, QList<quint16> values = {})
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
    // The callback fills this local by reference, so an empty optional means that no answer or
    // time-out has been reported yet.
    std::optional<ModbusResult> result;
    // An empty return from send() means that the request was not taken and there is nothing to
    // wait for. The made-up error text lets the caller's QVERIFY2 tell this apart from a bus
    // error.
    if (master->send(r, timeoutMs, false, [&](const ModbusResult &res) { result = res; }).isEmpty()) {
        ModbusResult refused;
        refused.error = QStringLiteral("refused");
        return refused;
    }
    QElapsedTimer t;
    t.start();
    // qWait runs the event loop, without which the link could neither read the reply nor fire its
    // timer. The extra 2000 ms leaves the master room to report its own time-out first.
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
    void masterAgainstPymodbusSerial_data();
    void masterAgainstPymodbusSerial();
    void mbpollReadsOurTcpSlave();
    void mbpollPollsOurRtuSlave();
};

void TestModbusPeers::masterAgainstPymodbusTcp()
{
    vtltest::ModbusSlaveScript peer;
    QString error;
    // The script has to be running before its port is read, since the client link needs that
    // number to connect.
    QVERIFY2(peer.start({QStringLiteral("tcp")}, &error), qPrintable(error));
    const quint16 port = peer.port;
    TcpClientLink link;
    QVERIFY(link.setParseMode(QStringLiteral("modbus_tcp"), {}));
    link.connectToHost(QStringLiteral("127.0.0.1"), port);
    // connectToHost returns before the connection stands, so the first request waits for up to 5 s
    // here.
    QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), 5000);
    ModbusMaster *master = link.modbusMaster();

    // Addresses count from 0, and holding registers of slave 1 start out as 1000 plus their
    // address. Reading three from 10 covers 10 to 12, so hr12 is 1012.
    ModbusResult r = exchange(master, masterRequest(1, 3, 10, 3));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.message.value(QStringLiteral("hr12")).toInt(), 1012);
    // The script sets each coil in this range whose address divides by 3, so coil 3 reads 1 and
    // coil 1 reads 0.
    r = exchange(master, masterRequest(1, 1, 0, 4));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.message.value(QStringLiteral("co3")).toInt(), 1);
    QCOMPARE(r.message.value(QStringLiteral("co1")).toInt(), 0);
    // The multiple write fills registers 20 and 21 and the single write after it fills 22, so one
    // read of three registers at 20 checks both kinds.
    r = exchange(master, masterRequest(1, 16, 20, 2, {7, 8}));
    QVERIFY2(r.ok, qPrintable(r.error));
    r = exchange(master, masterRequest(1, 6, 22, 9));
    QVERIFY2(r.ok, qPrintable(r.error));
    // Function 5 has just two legal values on the wire: 0xFF00 for on and 0 for off.
    r = exchange(master, masterRequest(1, 5, 1, 0xFF00));
    QVERIFY2(r.ok, qPrintable(r.error));
    r = exchange(master, masterRequest(1, 3, 20, 3));
    QCOMPARE(r.message.value(QStringLiteral("hr20")).toInt(), 7);
    QCOMPARE(r.message.value(QStringLiteral("hr22")).toInt(), 9);

    // Register-bit toggle: one read, one write, one callback.
    ModbusRequest toggle = masterRequest(17, 6, 5, 0);
    // With bitAction 2 the master reads the register, flips the given bit and writes the result.
    // Register 5 of slave 17 holds 2005, which is odd, so flipping bit 0 gives 2004. The 0 passed
    // as count above is not what gets written.
    toggle.bit = 0;
    toggle.bitAction = 2;
    r = exchange(master, toggle);
    QVERIFY2(r.ok, qPrintable(r.error));
    r = exchange(master, masterRequest(17, 3, 5, 1));
    QCOMPARE(r.message.value(QStringLiteral("hr5")).toInt(), 2005 ^ 1);

    // Past the slave's 1000 registers: an exception reply.
    r = exchange(master, masterRequest(1, 3, 999, 5));
    // Addresses 999 to 1003 run over the end at 999, and the slave refuses the whole read instead
    // of returning the one register it has. Code 02 is the Modbus exception for an illegal data
    // address.
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(QStringLiteral("设备返回异常 02")), qPrintable(r.error));
    // A slave that does not answer: the time-out.
    r = exchange(master, masterRequest(9, 3, 0, 1), 200);
    // The error text quotes the time-out given to this request, so the 200 here has to follow the
    // argument above.
    QCOMPARE(r.error, QStringLiteral("无响应（200 ms 超时）"));
    QVERIFY(r.timedOut);
}

void TestModbusPeers::masterAgainstPymodbusSerial_data()
{
    // The two columns must describe the same framing: slaveMode is the script's argument and
    // parseMode is the name the link knows it by.
    QTest::addColumn<QString>("slaveMode");
    QTest::addColumn<QString>("parseMode");
    QTest::newRow("rtu") << QStringLiteral("rtu") << QStringLiteral("modbus");
    QTest::newRow("ascii") << QStringLiteral("ascii") << QStringLiteral("modbus_ascii");
}

void TestModbusPeers::masterAgainstPymodbusSerial()
{
    QFETCH(QString, slaveMode);
    QFETCH(QString, parseMode);
    vtltest::PtyPair pty;
    // The pair is two connected terminal devices. The script opens one end and the link the other,
    // so it has to exist before either of them starts.
    QVERIFY2(pty.start(), "no socat pty pair (socat missing?)");
    vtltest::ModbusSlaveScript peer;
    QString error;
    QVERIFY2(peer.start({slaveMode, pty.first}, &error), qPrintable(error));
    SerialLink link;
    QVERIFY(openSerial(link, pty.second, parseMode));
    ModbusMaster *master = link.modbusMaster();

    ModbusResult r = exchange(master, masterRequest(1, 3, 10, 3));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.message.value(QStringLiteral("hr10")).toInt(), 1010);
    QCOMPARE(r.message.value(QStringLiteral("hr12")).toInt(), 1012);
    // Input registers of slave 17 start at 3000 plus the address, which keeps them apart from its
    // holding registers at 2000 plus the address. A mix-up of functions 3 and 4 would show.
    r = exchange(master, masterRequest(17, 4, 7, 1));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.message.value(QStringLiteral("ir7")).toInt(), 3007);
    r = exchange(master, masterRequest(1, 1, 2, 5));
    QVERIFY2(r.ok, qPrintable(r.error));
    // Five coils from address 2 are 2 to 6, of which 3 and 6 are set. Starting off a multiple of 3
    // shows an address shift in the unpacked bits.
    for (int a = 2; a < 7; ++a)
        QCOMPARE(r.message.value(QStringLiteral("co%1").arg(a)).toInt(), a % 3 == 0 ? 1 : 0);

    // Writes, read back.
    r = exchange(master, masterRequest(1, 16, 30, 3, {0, 65535, 4660}));
    QVERIFY2(r.ok, qPrintable(r.error));
    r = exchange(master, masterRequest(1, 6, 33, 77));
    QVERIFY2(r.ok, qPrintable(r.error));
    r = exchange(master, masterRequest(1, 3, 30, 4));
    QVERIFY2(r.ok, qPrintable(r.error));
    // The values 0 and 65535 are the ends of the 16-bit range, and 65535 must come back unsigned,
    // not as -1.
    QCOMPARE(r.message.value(QStringLiteral("hr30")).toInt(), 0);
    QCOMPARE(r.message.value(QStringLiteral("hr31")).toInt(), 65535);
    QCOMPARE(r.message.value(QStringLiteral("hr32")).toInt(), 4660);
    QCOMPARE(r.message.value(QStringLiteral("hr33")).toInt(), 77);
    // Coil 4 starts off and coil 3 starts on, so each write reverses a coil and the read below
    // cannot pass on the initial state.
    r = exchange(master, masterRequest(1, 5, 4, 0xFF00));
    QVERIFY2(r.ok, qPrintable(r.error));
    r = exchange(master, masterRequest(1, 5, 3, 0));
    QVERIFY2(r.ok, qPrintable(r.error));
    r = exchange(master, masterRequest(1, 1, 3, 2));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.message.value(QStringLiteral("co3")).toInt(), 0);
    QCOMPARE(r.message.value(QStringLiteral("co4")).toInt(), 1);

    // Past the slave's 1000 registers: an exception reply, then the link still works.
    r = exchange(master, masterRequest(1, 3, 998, 4));
    QVERIFY(!r.ok);
    // An exception is an answer, so it must not be reported as a time-out although ok is false in
    // both cases.
    QVERIFY(!r.timedOut);
    QVERIFY2(r.error.startsWith(QStringLiteral("设备返回异常 02")), qPrintable(r.error));
    // Register 999 is the last valid one. Reading it straight after the refusal shows that the
    // master has finished with the failed request.
    r = exchange(master, masterRequest(1, 3, 999, 1));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.message.value(QStringLiteral("hr999")).toInt(), 1999);
}

void TestModbusPeers::mbpollReadsOurTcpSlave()
{
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    QVERIFY2(!mbpoll.isEmpty(), "mbpoll is not installed");
    TcpServerLink link;
    ModbusSlaveSettings settings;
    settings.slave = 5;
    // Each range is a start and a count, so hr covers 0 to 99 and co covers 0 to 9. Addresses the
    // text does not name stay 0.
    ModbusSlave slave(settings, parseSlaveInit({{QStringLiteral("hr"), {0, 100}}, {QStringLiteral("co"), {0, 10}}},
                                               QStringLiteral("hr10=1234\nhr11=65535\nco2=1")));
    link.setModbusSlave(&slave);
    QVERIFY(link.setParseMode(QStringLiteral("modbus_tcp"), {}));
    // Port 0 lets the system choose a free port, so the real number is known only after listen()
    // and is read from serverPort() below.
    QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));

    const auto run = [&](const QStringList &args) {
        QProcess p;
        // The -1 option polls once and -0 makes references start at 0, so they equal the addresses
        // in the image. The -t in args comes later and replaces -t1.
        p.start(mbpoll, QStringList{QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-a"),
                                    QStringLiteral("5"), QStringLiteral("-p"), QString::number(link.serverPort()),
                                    QStringLiteral("-1"), QStringLiteral("-0"), QStringLiteral("-t1")}
                            + args + QStringList{QStringLiteral("127.0.0.1")});
        QElapsedTimer t;
        t.start();
        // The slave answers from this thread's event loop. Blocking in waitForFinished here would
        // keep mbpoll waiting for a reply that could not be sent.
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
    // The same 16 bits may be printed signed or unsigned, so both -1 and 65535 count as correct.
    QVERIFY2(registers.contains(QStringLiteral("[11]: \t-1")) || registers.contains(QStringLiteral("[11]: \t65535")),
             qPrintable(registers));
    const QString coils = run({QStringLiteral("-t"), QStringLiteral("0"), QStringLiteral("-r"), QStringLiteral("2"),
                               QStringLiteral("-c"), QStringLiteral("2")});
    QVERIFY2(coils.contains(QStringLiteral("[2]: \t1")) && coils.contains(QStringLiteral("[3]: \t0")), qPrintable(coils));
    QVERIFY(slave.answerCount() >= 2);
}

void TestModbusPeers::mbpollPollsOurRtuSlave()
{
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    QVERIFY2(!mbpoll.isEmpty(), "mbpoll is not installed");
    vtltest::PtyPair pty;
    QVERIFY2(pty.start(), "no socat pty pair (socat missing?)");
    SerialLink link;
    ModbusSlaveSettings settings;
    settings.slave = 7;
    ModbusSlave slave(settings, parseSlaveInit({{QStringLiteral("hr"), {0, 100}}, {QStringLiteral("co"), {0, 10}}},
                                               QStringLiteral("hr1=1234\nhr2=65535\nhr4=7\nco5=1")));
    link.setModbusSlave(&slave);
    QVERIFY(openSerial(link, pty.first, QStringLiteral("modbus")));

    // Runs mbpoll once against the other end; its standard output and error together.
    const auto run = [&](const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The device arrives through args and is not appended here, because a write lists its
        // values after the device name.
        p.start(mbpoll, QStringList{QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-a"),
                                    QStringLiteral("7"), QStringLiteral("-b"), QStringLiteral("9600"),
                                    QStringLiteral("-P"), QStringLiteral("none"), QStringLiteral("-1"),
                                    QStringLiteral("-0"), QStringLiteral("-o"), QStringLiteral("1")}
                            + args);
        QElapsedTimer t;
        t.start();
        while (p.state() != QProcess::NotRunning && t.elapsed() < 10000)
            QTest::qWait(10);
        if (p.state() != QProcess::NotRunning)
            p.kill();
        p.waitForFinished(2000);
        return QString::fromLocal8Bit(p.readAll());
    };
    const QString registers = run({QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-r"),
                                   QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("4"), pty.second});
    QVERIFY2(registers.contains(QStringLiteral("[1]: \t1234")), qPrintable(registers));
    QVERIFY2(registers.contains(QStringLiteral("[2]: \t-1")) || registers.contains(QStringLiteral("[2]: \t65535")),
             qPrintable(registers));
    QVERIFY2(registers.contains(QStringLiteral("[3]: \t0")), qPrintable(registers));
    QVERIFY2(registers.contains(QStringLiteral("[4]: \t7")), qPrintable(registers));
    const QString coils = run({QStringLiteral("-t"), QStringLiteral("0"), QStringLiteral("-r"), QStringLiteral("4"),
                               QStringLiteral("-c"), QStringLiteral("3"), pty.second});
    QVERIFY2(coils.contains(QStringLiteral("[4]: \t0")) && coils.contains(QStringLiteral("[5]: \t1"))
                 && coils.contains(QStringLiteral("[6]: \t0")),
             qPrintable(coils));

    // A write of two registers lands in the image.
    const QString written = run({QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-r"),
                                 QStringLiteral("20"), pty.second, QStringLiteral("555"), QStringLiteral("666")});
    // Besides the tool's own report, the slave's memory is checked, which proves that the values
    // landed at the right address.
    QVERIFY2(written.contains(QStringLiteral("Written 2 references")), qPrintable(written));
    // Areas are indexed co, di, hr, ir, so 2 is hr. Its values list begins at the area's start,
    // hence the subtraction to turn address 20 into an offset.
    const ModbusSlaveArea &hr = slave.image().areas[2];
    QCOMPARE(hr.values.mid(20 - hr.start, 2), (QList<quint16>{555, 666}));

    // Past the image: mbpoll reports the exception.
    const int exceptions = slave.exceptionCount();
    // The request covers 98 to 101 while the image ends at 99. The count taken beforehand makes
    // the check below measure this request alone.
    const QString outside = run({QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-r"),
                                 QStringLiteral("98"), QStringLiteral("-c"), QStringLiteral("4"), pty.second});
    QVERIFY2(outside.contains(QStringLiteral("Illegal data address")), qPrintable(outside));
    QCOMPARE(slave.exceptionCount(), exceptions + 1);
    QVERIFY(slave.answerCount() >= 4);
}

// The guiless main still creates a QCoreApplication, which the sockets, serial ports and processes
// need for their event loop.
QTEST_GUILESS_MAIN(TestModbusPeers)
#include "tst_modbuspeers.moc"
