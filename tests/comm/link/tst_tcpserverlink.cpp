/*
 * Runs a TCP server link with several devices on loopback, each known by its address and source
 * port. Socat processes, plain sockets and a burst peer connect to the port the link reports after
 * listen(), and the tests wait on clientCount() before they use a device. Client count changes are
 * added to the same list as the transcript's lines, so the order across both can be compared.
 * Covered are listening, addressing one device or all, the order of signals when devices come and
 * go, and closing the link from inside its own signals.
 */
#include "comm/link/tcpserverlink.h"
#include "comm/link/linktestkit.h"
#include "comm/modbus/modbusmaster.h"

#include <QTcpServer>
#include <QTest>
#include <memory>

using namespace vtl;
using linktest::Transcript;
using linktest::zh;

namespace {

// A device connecting with socat from a fixed loopback source port; what the link sends
// shows on socat's standard output, what the test writes to its input goes to the link.
class Device
{
public:
    // Binding a chosen source port makes the endpoint name known before the device connects and
    // lets the same device come back later. With reuseaddr the port can be bound again while the
    // system still holds the earlier connection in its closing state.
    bool connectTo(quint16 port, quint16 sourcePort)
    {
        return m_socat.start({QStringLiteral("STDIO"),
                              QStringLiteral("TCP:127.0.0.1:%1,bind=127.0.0.1:%2,reuseaddr")
                                  .arg(port)
                                  .arg(sourcePort)});
    }
    void say(const QByteArray &bytes) { m_socat.process().write(bytes); }
    // Each read takes just the output that is new since the last one, so it is added to what came
    // before. Repeated calls from a QTRY macro lose nothing, and a test sees all bytes since the
    // start: "all" and then "only" read as "allonly".
    QByteArray heard()
    {
        m_heard += m_socat.process().readAllStandardOutput();
        return m_heard;
    }
    void hangUp() { m_socat.stop(); }

private:
    linktest::Socat m_socat;
    QByteArray m_heard;
};

// The name under which the link lists a client, built here independently so that it can be
// compared with subchannels().
QString endpointFor(quint16 sourcePort)
{
    return QStringLiteral("127.0.0.1:%1").arg(sourcePort);
}

} // namespace

class TestTcpServerLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listenAddresses_data();
    void listenAddresses();
    void portInUseFailsWithTheSystemText();
    void listenAgainRestarts();
    void twoDevicesAreSeparateEndpoints();
    void disconnectOrderAndReconnectToken();
    void closeDropsEveryClientQuietly();
    void closeInsideEverySignal_data();
    void closeInsideEverySignal();
    void burstIsReadInSlicesPerTurn();
    void closeWhileTheLastLinesArrive();
};

// Port 0 is used for all rows, so each address is tested without depending on a free port number.
// The expected text serves two ways: inside the info line if listening works, as part of the error
// if not.
void TestTcpServerLink::listenAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text"); // info on success, error on failure

    QTest::newRow("loopback") << "127.0.0.1" << true << "127.0.0.1";
    QTest::newRow("any, with blanks") << "  0.0.0.0 " << true << "0.0.0.0";
    QTest::newRow("empty is any") << "" << true << "0.0.0.0";
    // The scope of an IPv6 address is written with "%": text, not a placeholder.
    QTest::newRow("scoped loopback") << "::1%1" << true << "::1%1";
    // The blanks are gone from the expected message: the address is trimmed before it is judged,
    // and the trimmed text is what gets reported.
    QTest::newRow("host names are not resolved")
        << " localhost " << false << zh("无效的监听地址: localhost");
    QTest::newRow("garbage") << "300.1.1.1" << false << zh("无效的监听地址: 300.1.1.1");
}

void TestTcpServerLink::listenAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, ok);
    QFETCH(QString, text);

    TcpServerLink link;
    Transcript t(&link);
    QString error;
    QCOMPARE(link.listen(address, 0, &error), ok);
    // A refusal is told through the return value and the error text alone; no signal is emitted.
    if (!ok) {
        QCOMPARE(error, text);
        QVERIFY(t.lines.isEmpty());
        QVERIFY(!link.isConnected());
        return;
    }
    // The two-string form of arg() fills both markers in one pass, so the "%1" inside "::1%1" is
    // left as it is. The port is read back from the link because the system chose it.
    QCOMPARE(t.take(), (QStringList{"connected", zh("info 正在监听 %1:%2 @").arg(text, QString::number(link.serverPort()))}));
    QCOMPARE(link.description(), zh("TCP 服务端 :%1").arg(link.serverPort()));
    // Listening already counts as connected, but there is nobody to send to until a device comes
    // in.
    QVERIFY(link.isConnected());
    QVERIFY(!link.canSend());
    QVERIFY(link.requiresSubchannel());
    QVERIFY(link.subchannels().isEmpty());
}

void TestTcpServerLink::portInUseFailsWithTheSystemText()
{
    TcpServerLink first;
    QVERIFY(first.listen(QStringLiteral("127.0.0.1"), 0));
    TcpServerLink second;
    QSignalSpy changes(&second, &Link::connectedChanged);
    QString error;
    // The first link still holds the port, so this bind fails. The wording is the system's, hence
    // the check below asks for some text, not for a particular one.
    QVERIFY(!second.listen(QStringLiteral("127.0.0.1"), first.serverPort(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(changes.isEmpty());
}

void TestTcpServerLink::listenAgainRestarts()
{
    TcpServerLink link;
    QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
    // Info lines are left out, so what remains is the change of state: the old listener ends
    // before the new one is announced.
    Transcript t(&link, false, QString(), nullptr, {"info"});
    QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
    QCOMPARE(t.take(), (QStringList{"disconnected", "connected"}));
}

void TestTcpServerLink::twoDevicesAreSeparateEndpoints()
{
    TcpServerLink link;
    QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
    const quint16 p1 = linktest::closedPort();
    const quint16 p2 = linktest::closedPort();
    Device d1, d2;
    QVERIFY(d1.connectTo(link.serverPort(), p1));
    // The first device is waited for before the second starts, so a failure shows which of the two
    // did not get in.
    QTRY_COMPARE_WITH_TIMEOUT(link.clientCount(), 1, 5000);
    QVERIFY(d2.connectTo(link.serverPort(), p2));
    QTRY_COMPARE_WITH_TIMEOUT(link.clientCount(), 2, 5000);
    const QString e1 = endpointFor(p1), e2 = endpointFor(p2);
    QStringList names = link.subchannels();
    // Both lists are sorted because the test does not rely on the order in which the link lists
    // its clients.
    names.sort();
    QStringList expected{e1, e2};
    expected.sort();
    QCOMPARE(names, expected);
    // The empty name stands for everyone, not for one connection, so it has no token even though a
    // send to it succeeds below.
    QCOMPARE(link.sendToken(QString()), quint64(0));
    QVERIFY(link.sendToken(e1) != 0 && link.sendToken(e2) != 0);
    QVERIFY(link.sendToken(e1) != link.sendToken(e2));
    // The peer is the address alone; the port is found in the subchannel.
    QCOMPARE(link.sourceForEndpoint(e1).peer, QStringLiteral("127.0.0.1"));

    // What each device says arrives under its own endpoint and token.
    QStringList received;
    connect(&link, &Link::wireReceived, this, [&](const QByteArray &b, const DataSource &s) {
        received << QString::fromLatin1(b) + QLatin1Char('@') + s.subchannel;
        // On a mismatch this marks the test as failed but returns from the lambda only, so the
        // test function itself goes on to its waits.
        QCOMPARE(s.token, link.sendToken(s.subchannel));
    });
    d1.say("one");
    QTRY_COMPARE_WITH_TIMEOUT(received, QStringList{"one@" + e1}, 5000);
    d2.say("two");
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 5000);
    QCOMPARE(received.last(), "two@" + e2);

    // A broadcast reaches both and is announced once per client with its source.
    Transcript t(&link, true);
    QVERIFY(link.send("all"));
    QStringList sent = t.take();
    sent.sort();
    // "all" is 61 6c 6c in hex. The second argument of the transcript above adds "#" and the
    // token, which shows that each copy is announced with the token of its own client.
    QStringList want{QStringLiteral("sent 616c6c @%1 #%2").arg(e1).arg(link.sendToken(e1)),
                     QStringLiteral("sent 616c6c @%1 #%2").arg(e2).arg(link.sendToken(e2))};
    want.sort();
    QCOMPARE(sent, want);
    QTRY_COMPARE_WITH_TIMEOUT(d1.heard(), QByteArray("all"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(d2.heard(), QByteArray("all"), 5000);

    // Addressed to one device only.
    QVERIFY(link.send("only", e2));
    QTRY_COMPARE_WITH_TIMEOUT(d2.heard(), QByteArray("allonly"), 5000);
    // Gives a copy sent to the wrong device time to arrive before the first one's output is
    // checked.
    QTest::qWait(30);
    QCOMPARE(d1.heard(), QByteArray("all"));
    QVERIFY(!link.send("x", QStringLiteral("127.0.0.1:1")));

    // Each device is a Modbus device of its own.
    ModbusMaster *m1 = link.modbusMaster(e1);
    // Three different masters: one for each device and one for the empty name. Asking again for
    // the same device returns the same object.
    QVERIFY(m1 != link.modbusMaster(e2) && m1 != link.modbusMaster(QString()));
    QCOMPARE(link.modbusMaster(e1), m1);
}

void TestTcpServerLink::disconnectOrderAndReconnectToken()
{
    TcpServerLink link;
    QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
    const quint16 p1 = linktest::closedPort();
    const quint16 p2 = linktest::closedPort();
    const QString e1 = endpointFor(p1);
    // Held by pointer so that a fresh Device can take its place later, with a new process and an
    // empty record of what was heard.
    auto d1 = std::make_unique<Device>();
    Device d2;
    QVERIFY(d1->connectTo(link.serverPort(), p1));
    QTRY_COMPARE_WITH_TIMEOUT(link.clientCount(), 1, 5000);
    QVERIFY(d2.connectTo(link.serverPort(), p2));
    QTRY_COMPARE_WITH_TIMEOUT(link.clientCount(), 2, 5000);
    const quint64 firstToken = link.sendToken(e1);
    // QPointer turns null when the object is deleted, so the test can see the end of the old
    // master without touching it.
    QPointer<ModbusMaster> oldMaster = link.modbusMaster(e1);

    QStringList lines;
    // The transcript writes into the test's own list. The lambda below appends to it as well, so
    // client counts stand between the other signals in the order they were emitted.
    Transcript t(&link, false, QString(), &lines);
    connect(&link, &TcpServerLink::clientCountChanged, this,
            [&lines](int n) { lines << QStringLiteral("clients %1").arg(n); });
    d1->hangUp();
    QTRY_COMPARE_WITH_TIMEOUT(link.clientCount(), 1, 5000);
    // The note comes first, then the end of the stream, then the new count. canSendChanged follows
    // although the second device is still there to send to.
    QCOMPARE(lines, (QStringList{zh("info 设备已断开: %1 @%1").arg(e1), "closed @" + e1, "clients 1",
                                 "canSendChanged"}));
    QCOMPARE(link.sendToken(e1), quint64(0));
    // Waits through turns of the event loop, as the deletion need not have happened by the time
    // the count changed.
    QTRY_VERIFY(oldMaster.isNull());

    // The same device comes back from the same port: same endpoint, new token and master.
    lines.clear();
    d1 = std::make_unique<Device>();
    QVERIFY(d1->connectTo(link.serverPort(), p1));
    QTRY_COMPARE_WITH_TIMEOUT(link.clientCount(), 2, 5000);
    QCOMPARE(lines, (QStringList{zh("info 设备已连入: %1 @%1").arg(e1), "clients 2", "canSendChanged"}));
    // Same endpoint name, higher token: work meant for the earlier connection cannot be taken for
    // work on this one.
    QVERIFY(link.sendToken(e1) > firstToken);
    QVERIFY(link.modbusMaster(e1) != nullptr);
}

void TestTcpServerLink::closeDropsEveryClientQuietly()
{
    TcpServerLink link;
    QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
    Device d1, d2;
    QVERIFY(d1.connectTo(link.serverPort(), linktest::closedPort()));
    QVERIFY(d2.connectTo(link.serverPort(), linktest::closedPort()));
    QTRY_COMPARE_WITH_TIMEOUT(link.clientCount(), 2, 5000);
    QStringList lines;
    Transcript t(&link, false, QString(), &lines);
    connect(&link, &TcpServerLink::clientCountChanged, this,
            [&lines](int n) { lines << QStringLiteral("clients %1").arg(n); });
    link.close();
    // filter() matches parts of lines. "closed" finds the two stream ends and not "disconnected",
    // which does not contain that word.
    QCOMPARE(lines.filter(QStringLiteral("info")), QStringList()); // no "disconnected" notes
    QCOMPARE(lines.filter(QStringLiteral("closed")).size(), 2);
    QCOMPARE(lines.last(), QStringLiteral("disconnected"));
    QVERIFY(lines.contains(QStringLiteral("clients 0")));
    QVERIFY(!link.isConnected());
    QVERIFY(!link.send("x"));
}

void TestTcpServerLink::closeInsideEverySignal_data()
{
    QTest::addColumn<QString>("phase"); // listen, accept, receive, hang up
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QStringList>("after");

    // The full sequence when the close still finds the client in its table: its stream ends, the
    // count falls to 0, sending is no longer possible, and the listener ends last.
    const QStringList dropsClient{"closed", "clients 0", "canSendChanged", "disconnected"};
    const QStringList ends{"disconnected"};
    QTest::newRow("listen: connected") << "listen" << "connected" << ends;
    QTest::newRow("accept: info") << "accept" << "info" << dropsClient;
    QTest::newRow("accept: clients") << "accept" << "clients" << dropsClient;
    QTest::newRow("accept: canSendChanged") << "accept" << "canSendChanged" << dropsClient;
    QTest::newRow("receive: wire") << "receive" << "wire" << dropsClient;
    QTest::newRow("receive: raw") << "receive" << "raw" << dropsClient;
    QTest::newRow("receive: msg") << "receive" << "msg" << dropsClient;
    QTest::newRow("receive: unit") << "receive" << "unit" << dropsClient;
    // The note about a leaving device is emitted while it is still in the table, so a close at
    // this point drops it like any other client. From "closed" on it is gone.
    QTest::newRow("hang up: info") << "hang up" << "info" << dropsClient;
    // The client is already out of the table: the close has nobody left to drop, and the
    // removal reports no count after it.
    QTest::newRow("hang up: closed") << "hang up" << "closed" << ends;
    QTest::newRow("hang up: clients") << "hang up" << "clients" << ends;
    QTest::newRow("hang up: canSendChanged") << "hang up" << "canSendChanged" << ends;
}

// A receiver that closes the link inside any signal of the connect and receive paths: the
// link emits nothing after its own close and keeps no source.
void TestTcpServerLink::closeInsideEverySignal()
{
    QFETCH(QString, phase);
    QFETCH(QString, signal);
    QFETCH(QStringList, after);
    TcpServerLink link;
    Transcript t(&link);
    // The client count has a signal of its own on the server link, so it is noted by hand. A note
    // can trigger closeAt too, which is what the "clients" rows depend on.
    connect(&link, &TcpServerLink::clientCountChanged, this,
            [&t](int n) { t.note(QStringLiteral("clients %1").arg(n)); });
    const auto closeNow = [&] { t.closeAt(signal); };
    const auto closed = [&] { return t.lines.contains(QStringLiteral("-- close")); };

    if (phase == QLatin1String("listen"))
        closeNow();
    // Returns true in the "listen" row as well, where the receiver closes the link inside the
    // "connected" signal of this very call.
    QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
    QTcpSocket device;
    QString endpoint;
    if (!closed()) {
        if (phase == QLatin1String("accept"))
            closeNow();
        device.connectToHost(QHostAddress::LocalHost, link.serverPort());
        // Succeeds without the link taking part, because the system completes the handshake for a
        // listening port. The link accepts the device later, in the turns of the wait below.
        QVERIFY(device.waitForConnected(5000));
        endpoint = endpointFor(device.localPort());
        QTRY_VERIFY_WITH_TIMEOUT(closed() || link.clientCount() == 1, 5000);
    }
    if (!closed()) {
        if (phase == QLatin1String("receive")) {
            closeNow();
            device.write("1,2\n");
        } else {
            // The device has been accepted by now, so the notes of its arrival are past and the
            // trap catches the matching signal of its leaving. Set earlier, "info" or "clients"
            // would already close on arrival.
            closeNow();
            device.disconnectFromHost();
        }
        QTRY_VERIFY_WITH_TIMEOUT(closed(), 5000);
    }
    QTest::qWait(30);
    QCOMPARE(t.afterClose(), after);
    QVERIFY(!link.isConnected());
    QCOMPARE(link.clientCount(), 0);
    // In the "listen" row no device connected and the endpoint stayed empty, so there is no source
    // to ask for.
    if (!endpoint.isEmpty())
        QCOMPARE(link.sourceToken(endpoint), quint64(0));
}

// A device's burst is handed on in slices with turns of the event loop between them; every
// line arrives, in order, before the device's hang-up is reported.
void TestTcpServerLink::burstIsReadInSlicesPerTurn()
{
    const qint64 lines = 200000; // about 7 MB
    TcpServerLink link;
    QVERIFY(link.setParseMode(QStringLiteral("line"), linktest::json(R"({"separator":","})")));
    QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
    linktest::NumberedReceiver received(&link);
    qint64 atEnd = -1;
    // The server goes on listening when a device leaves, so the end of the stream is the moment to
    // take the count, not a change of connection.
    connect(&link, &Link::streamClosed, this, [&](const DataSource &) { atEnd = received.next; });
    linktest::TurnMeter meter(&link);
    // Given a port, the burst peer connects to it as a device, so the link has to be listening
    // before this line.
    linktest::BurstPeer device(linktest::numberedLines(lines), link.serverPort());
    QTRY_VERIFY_WITH_TIMEOUT(atEnd >= 0, 60000);
    QCOMPARE(received.next, lines);
    QVERIFY(received.inOrder);
    // Equal to the total: the hang-up was reported after the last line, though the device may have
    // closed long before.
    QCOMPARE(atEnd, lines);
    QCOMPARE(link.clientCount(), 0);
    QVERIFY2(meter.widestTurn() <= linktest::TurnMeter::kSliceTurnLimit, qPrintable(QString::number(meter.widestTurn())));
}

// The device has sent everything and hung up while its lines still go out slice by slice
// (a slow receiver): a close then drops the rest, and nothing follows the link's own end.
void TestTcpServerLink::closeWhileTheLastLinesArrive()
{
    TcpServerLink link;
    QVERIFY(link.setParseMode(QStringLiteral("line"), linktest::json(R"({"separator":","})")));
    QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
    qint64 lines = 0;
    linktest::receiveSlowly(&link, this, lines);
    Transcript t(&link, false, QString(), nullptr, {"wire", "raw", "unit"});
    // Set before the device exists, so that messages are counted from the first. The close then
    // falls inside the 15000th of 20000.
    t.closeAt(QStringLiteral("msg"), 15000);
    linktest::BurstPeer device(linktest::numberedLines(20000), link.serverPort()); // about 700 KB
    QTRY_VERIFY_WITH_TIMEOUT(t.lines.contains(QStringLiteral("-- close")), 60000);
    QTest::qWait(50);
    // No "clients 0" here, as this test does not note the client count; the transcript alone does
    // not record it.
    QCOMPARE(t.afterClose(), (QStringList{"closed", "canSendChanged", "disconnected"}));
    QCOMPARE(lines, qint64(15000));
    QCOMPARE(link.clientCount(), 0);
}

// No GUI is needed: the tests run on a QCoreApplication. The included moc output belongs to the
// Q_OBJECT class defined above.
QTEST_GUILESS_MAIN(TestTcpServerLink)
#include "tst_tcpserverlink.moc"
