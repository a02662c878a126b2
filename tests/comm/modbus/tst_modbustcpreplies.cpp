#include "comm/link/tcpclientlink.h"
#include "comm/modbus/modbusmaster.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <optional>

using namespace vtl;

namespace {

// A Modbus TCP device on 127.0.0.1 whose replies the test writes by hand: it takes the
// master's requests and answers only when and in the pieces the test says.
class ScriptedTcpDevice
{
public:
    quint16 listen()
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            return 0;
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            m_peer = m_server.nextPendingConnection();
            m_peer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        });
        return m_server.serverPort();
    }

    // The next request of 12 bytes (a read), once it has arrived; empty when none came.
    QByteArray takeRequest()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            if (m_peer)
                m_buffer += m_peer->readAll();
            if (m_buffer.size() >= 12) {
                const QByteArray request = m_buffer.left(12);
                m_buffer.remove(0, 12);
                return request;
            }
            QTest::qWait(1);
        }
        return {};
    }

    void write(const QByteArray &bytes)
    {
        m_peer->write(bytes);
        m_peer->flush();
    }

private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer;
    QByteArray m_buffer;
};

// The reply to a read request (function 3) carrying these register values.
QByteArray registerReply(const QByteArray &request, const QList<quint16> &values)
{
    QByteArray pdu;
    pdu.append(char(3));
    pdu.append(char(2 * values.size()));
    for (quint16 v : values) {
        pdu.append(char(v >> 8));
        pdu.append(char(v & 0xFF));
    }
    const int length = int(pdu.size()) + 1;
    return request.left(4) + char(length >> 8) + char(length & 0xFF) + request.mid(6, 1) + pdu;
}

ModbusRequest holdingRead(int address, int count)
{
    ModbusRequest r;
    r.slave = 1;
    r.function = 3;
    r.address = address;
    r.count = count;
    return r;
}

QList<qint64> holdingValues(const ModbusResult &result, int address, int count)
{
    QList<qint64> out;
    for (int i = 0; i < count; ++i)
        out << result.message.value(QStringLiteral("hr%1").arg(address + i), -1).toLongLong();
    return out;
}

} // namespace

class TestModbusTcpReplies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void replyInPieces_data();
    void replyInPieces();
    void lateReplyAndTheAnswerInOneWrite();
    void replyInDuringABusyTurn_data();
    void replyInDuringABusyTurn();

private:
    std::optional<ScriptedTcpDevice> m_device;
    std::optional<TcpClientLink> m_link;
};

void TestModbusTcpReplies::init()
{
    m_device.emplace();
    const quint16 port = m_device->listen();
    QVERIFY(port);
    m_link.emplace();
    QVERIFY(m_link->setParseMode(QStringLiteral("modbus_tcp"), {}));
    m_link->connectToHost(QStringLiteral("127.0.0.1"), port);
    QTRY_VERIFY_WITH_TIMEOUT(m_link->isConnected(), 10000);
}

void TestModbusTcpReplies::cleanup()
{
    m_link.reset();
    m_device.reset();
}

void TestModbusTcpReplies::replyInPieces_data()
{
    QTest::addColumn<QList<int>>("pieces"); // sizes; the rest of the reply goes last

    QTest::newRow("whole") << QList<int>{};
    QTest::newRow("header, then the data") << QList<int>{7};
    QTest::newRow("a byte at a time") << QList<int>(28, 1);
}

// However the reply is cut, the master takes it whole once its last byte is in, and not before.
void TestModbusTcpReplies::replyInPieces()
{
    QFETCH(QList<int>, pieces);
    QSignalSpy wire(&*m_link, &Link::wireReceived);
    std::optional<ModbusResult> result;
    QVERIFY(!m_link->modbusMaster()
                 ->send(holdingRead(100, 10), 10000, false,
                        [&](const ModbusResult &r) { result = r; })
                 .isEmpty());
    const QByteArray request = m_device->takeRequest();
    QCOMPARE(request.size(), 12);
    const QList<quint16> values{1, 2, 3, 0x100, 0xFFFF, 6, 7, 8, 9, 10};
    QByteArray reply = registerReply(request, values);
    QCOMPARE(reply.size(), 29);
    // Each piece is in before the next goes out, so each comes in a read of its own.
    for (int size : std::as_const(pieces)) {
        const qsizetype before = wire.size();
        m_device->write(reply.left(size));
        reply.remove(0, size);
        QTRY_VERIFY_WITH_TIMEOUT(wire.size() > before, 10000);
        QVERIFY(!result);
    }
    m_device->write(reply);
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    QVERIFY2(result->ok, qPrintable(result->error));
    QCOMPARE(holdingValues(*result, 100, 10),
             (QList<qint64>{1, 2, 3, 0x100, 0xFFFF, 6, 7, 8, 9, 10}));
}

// The reply to a read that timed out comes together with the reply to the next read of
// the same registers: the next read takes its own values, the late one is dropped.
void TestModbusTcpReplies::lateReplyAndTheAnswerInOneWrite()
{
    ModbusMaster *master = m_link->modbusMaster();
    QList<ModbusResult> first;
    QList<ModbusResult> second;
    QVERIFY(!master->send(holdingRead(0, 2), 50, false, [&](const ModbusResult &r) { first << r; })
                 .isEmpty());
    const QByteArray late = m_device->takeRequest();
    QCOMPARE(late.size(), 12);
    QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 10000);
    QVERIFY(first[0].timedOut);

    QVERIFY(!master->send(holdingRead(0, 2), 10000, false,
                          [&](const ModbusResult &r) { second << r; })
                 .isEmpty());
    const QByteArray next = m_device->takeRequest();
    QCOMPARE(next.size(), 12);
    QVERIFY(next.left(2) != late.left(2));
    m_device->write(registerReply(late, {11, 12}) + registerReply(next, {21, 22}));
    QTRY_COMPARE_WITH_TIMEOUT(second.size(), 1, 10000);
    QVERIFY2(second[0].ok, qPrintable(second[0].error));
    QCOMPARE(holdingValues(second[0], 0, 2), (QList<qint64>{21, 22}));

    // Neither reply is taken twice: a third read gets only what is sent for it.
    QList<ModbusResult> third;
    QVERIFY(!master->send(holdingRead(0, 2), 10000, false,
                          [&](const ModbusResult &r) { third << r; })
                 .isEmpty());
    const QByteArray last = m_device->takeRequest();
    QCOMPARE(last.size(), 12);
    m_device->write(registerReply(last, {31, 32}));
    QTRY_COMPARE_WITH_TIMEOUT(third.size(), 1, 10000);
    QCOMPARE(holdingValues(third[0], 0, 2), (QList<qint64>{31, 32}));
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
}


void TestModbusTcpReplies::replyInDuringABusyTurn_data()
{
    QTest::addColumn<bool>("answered");

    QTest::newRow("answered in time") << true;
    QTest::newRow("never answered") << false;
}

// The GUI thread is busy past the read's time-out in one turn of the event loop (a long
// paint, many replies of other links), and the reply comes in meanwhile: the time-out found
// due at the end of that turn must not end a read whose answer waits unread in the socket.
// A read that got no answer still times out.
void TestModbusTcpReplies::replyInDuringABusyTurn()
{
    QFETCH(bool, answered);
    // A second connection on loopback whose byte starts the busy turn.
    QTcpServer nudgeServer;
    QVERIFY(nudgeServer.listen(QHostAddress::LocalHost, 0));
    QTcpSocket nudged;
    nudged.connectToHost(QHostAddress::LocalHost, nudgeServer.serverPort());
    QVERIFY(nudgeServer.waitForNewConnection(10000));
    QTcpSocket *nudge = nudgeServer.nextPendingConnection();
    QVERIFY(nudged.waitForConnected(10000));

    ModbusMaster *master = m_link->modbusMaster();
    // The busy turn must start while the read is still waiting: a read that ended before it
    // (a machine so slow that taking the request outlasted the time-out) is tried again with
    // a longer time-out.
    for (int timeoutMs = 200; timeoutMs <= 51200; timeoutMs *= 4) {
        std::optional<ModbusResult> result;
        QVERIFY(!master->send(holdingRead(7, 2), timeoutMs, false, [&](const ModbusResult &r) { result = r; })
                     .isEmpty());
        const QDeadlineTimer readDue(timeoutMs);
        const QByteArray request = m_device->takeRequest();
        QCOMPARE(request.size(), 12);
        if (result) {
            QTRY_VERIFY_WITH_TIMEOUT(master->isIdle(), 10000);
            continue;
        }
        bool busyTurnRan = false;
        const QMetaObject::Connection busy = connect(&nudged, &QTcpSocket::readyRead, this, [&] {
            nudged.readAll();
            if (answered)
                m_device->write(registerReply(request, {70, 71}));
            while (!readDue.hasExpired())
                QThread::msleep(2);
            QThread::msleep(2);
            busyTurnRan = true;
        });
        // A timer due in the same turn, as a busy page always has: the turn ends with the timers.
        QTimer due;
        due.setSingleShot(true);
        due.start(0);
        nudge->write("x");
        nudge->flush();
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000 + timeoutMs);
        disconnect(busy);
        QVERIFY(busyTurnRan);
        if (answered) {
            QVERIFY2(result->ok, qPrintable(result->error));
            QCOMPARE(holdingValues(*result, 7, 2), (QList<qint64>{70, 71}));
        } else {
            QVERIFY(result->timedOut);
            QCOMPARE(result->error, QStringLiteral("无响应（%1 ms 超时）").arg(timeoutMs));
        }
        return;
    }
    QFAIL("every read ended before the busy turn");
}
QTEST_GUILESS_MAIN(TestModbusTcpReplies)
#include "tst_modbustcpreplies.moc"
