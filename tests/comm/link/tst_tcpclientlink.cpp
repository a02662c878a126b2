/*
 * Runs a TCP client link against real loopback peers: a socat echo server, a refused port, a port
 * where attempts hang, an in-process server, and a peer that sends a burst and hangs up. Tests
 * start with connectToHost, let the event loop turn inside the QTRY macros, and then compare what
 * the link reported. A Transcript records the link's signals as text lines in the order of
 * emission; take() hands them over and empties the list, so each comparison covers the time since
 * the one before. closeAt() makes the transcript close the link inside a chosen signal, and
 * afterClose() gives what was still emitted from then on.
 */
#include "comm/link/tcpclientlink.h"
#include "comm/link/linktestkit.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace vtl;
using linktest::json;
using linktest::Transcript;
using linktest::zh;

namespace {

// Shortens the connect time-out so that a hanging attempt ends in a fraction of a second. Set in
// the constructor, the value is in place before the first connectToHost.
class QuickTimeoutLink : public TcpClientLink
{
public:
    explicit QuickTimeoutLink(int ms) { setConnectTimeoutMs(ms); }
};

// PIPE sends back what comes in. Port 0 lets the system choose, and startListening returns the
// choice. With fork each connection gets a child process of its own, so the server goes on
// listening and the token test can connect to it twice.
const QStringList kEcho{QStringLiteral("TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,fork"),
                        QStringLiteral("PIPE")};

} // namespace

// QtTest runs each private slot as a test, in the order declared. A slot ending in _data is not a
// test itself: it fills the table from which the slot of the same name is run once per row. Every
// test builds its own link and peer, so no state passes from one to the next.
class TestTcpClientLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void echoesThroughThePeer();
    void everyConnectionGetsANewToken();
    void refusedAttemptReportsOnlyTheError();
    void attemptTimesOut_data();
    void attemptTimesOut();
    void closeDuringAttemptEmitsOnce();
    void namedLinkAcceptsOnlyItsName();
    void closeInsideEverySignal_data();
    void closeInsideEverySignal();
    void burstIsReadInSlicesPerTurn();
    void closeWhileTheLastLinesArrive();
};

void TestTcpClientLink::echoesThroughThePeer()
{
    linktest::Socat peer;
    const quint16 port = peer.startListening(kEcho);
    QVERIFY2(port, "socat echo server did not start");
    TcpClientLink link;
    QSignalSpy connected(&link, &Link::connectedChanged);
    link.connectToHost(QStringLiteral("127.0.0.1"), port);
    // Checked before the event loop has turned: the call starts the attempt and the result arrives
    // later as a signal.
    QVERIFY(link.isConnecting());
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 5000);
    QVERIFY(link.isConnected());
    QCOMPARE(link.description(), QStringLiteral("TCP 127.0.0.1:%1").arg(port));
    // A link made without a name has one subchannel, the empty string, so a sender need not choose
    // one.
    QCOMPARE(link.subchannels(), QStringList{QString()});
    QVERIFY(!link.requiresSubchannel());

    QByteArray echoed;
    DataSource source;
    connect(&link, &Link::wireReceived, this, [&](const QByteArray &b, const DataSource &s) {
        // TCP keeps no message borders, so the echo may come in several pieces. They are joined,
        // and the wait below compares the whole.
        echoed += b;
        source = s;
    });
    QVERIFY(link.send("ping\n"));
    QTRY_COMPARE_WITH_TIMEOUT(echoed, QByteArray("ping\n"), 5000);
    QCOMPARE(source.peer, QStringLiteral("127.0.0.1:%1").arg(port));
    QCOMPARE(source.subchannel, QString());
}

void TestTcpClientLink::everyConnectionGetsANewToken()
{
    linktest::Socat peer;
    const quint16 port = peer.startListening(kEcho);
    QVERIFY2(port, "socat echo server did not start");
    TcpClientLink link;
    Transcript t(&link);
    link.connectToHost(QStringLiteral("127.0.0.1"), port);
    QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), 5000);
    // Both tokens are kept from the first connection, to be compared with those of the second.
    const quint64 first = link.sourceFor().token;
    const quint64 firstSend = link.sendToken(QString());
    QVERIFY(firstSend != 0);

    // A new target while connected: the old connection ends first.
    link.connectToHost(QStringLiteral("127.0.0.1"), port);
    QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), 5000);
    // The transcript has been running since before the first connect, so the first "connected"
    // belongs to that connection and the other three lines to the second call. Nothing follows
    // "closed @" because the subchannel is unnamed.
    QCOMPARE(t.take(), (QStringList{"connected", "closed @", "disconnected", "connected"}));
    // Tokens grow from one connection to the next. Both connections share the same empty
    // subchannel name, so the token is what tells late work for the old one from work for the new
    // one.
    QVERIFY(link.sourceFor().token > first);
    QVERIFY(link.sendToken(QString()) > firstSend);
    QVERIFY(!link.matchesEndpoint(first, QString()));

    link.close();
    QCOMPARE(t.take(), (QStringList{"closed @", "disconnected"}));
    // Zero stands for "no connection to send to", which is why the live token was checked to be
    // non-zero above.
    QCOMPARE(link.sendToken(QString()), quint64(0));
    link.close(); // unconnected: nothing
    QVERIFY(t.lines.isEmpty());
}

void TestTcpClientLink::refusedAttemptReportsOnlyTheError()
{
    TcpClientLink link;
    Transcript t(&link);
    link.connectToHost(QStringLiteral("127.0.0.1"), linktest::closedPort());
    QTRY_VERIFY_WITH_TIMEOUT(!t.lines.isEmpty(), 5000);
    // The wait ends at the first line, so the loop gets another 20 ms in which a second one, such
    // as "disconnected", would show up and make the count 2.
    QTest::qWait(20);
    QCOMPARE(t.lines.size(), 1);
    // The rest of the line depends on the system's wording, so just the kind of line is compared.
    QVERIFY2(t.lines.first().startsWith(QLatin1String("error ")), qPrintable(t.lines.first()));
    QVERIFY(!link.isConnected());
}

void TestTcpClientLink::attemptTimesOut_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("ipv6");
    QTest::newRow("IPv4") << "127.0.0.1" << false;
    // The scope of an IPv6 address is written with "%": text, not a placeholder.
    QTest::newRow("scoped IPv6") << "::1%1" << true;
}

void TestTcpClientLink::attemptTimesOut()
{
    QFETCH(QString, host);
    QFETCH(bool, ipv6);
    linktest::HangingPort hanging;
    const quint16 port = hanging.open(ipv6);
    QVERIFY(port);
    QuickTimeoutLink link(150);
    Transcript t(&link);
    link.connectToHost(host, port);
    // Joined with + because chained arg() calls would read the host's own "%1" as a marker:
    // "%1:%2" with "::1%1" becomes "::1%1:%2", and the port would then replace the "%1" inside the
    // address.
    const QString target = host + QLatin1Char(':') + QString::number(port);
    QCOMPARE(link.description(), QStringLiteral("TCP ") + target);
    // Two lines are awaited, the error and the end of the attempt; stopping at the first could
    // compare too early.
    QTRY_VERIFY_WITH_TIMEOUT(t.lines.size() >= 2, 5000);
    QCOMPARE(t.take(), (QStringList{zh("error TCP 连接超时 (%1) @").arg(target), "disconnected"}));
    QVERIFY(!link.isConnecting());
    QTest::qWait(50);
    QVERIFY(t.lines.isEmpty());
}

void TestTcpClientLink::closeDuringAttemptEmitsOnce()
{
    linktest::HangingPort hanging;
    const quint16 port = hanging.open();
    QVERIFY(port);
    // The time-out is due at about 300 ms and the close comes at about 30 ms. The 400 ms wait
    // after it therefore reaches past the moment at which a timer left running would fire.
    QuickTimeoutLink link(300);
    Transcript t(&link);
    link.connectToHost(QStringLiteral("127.0.0.1"), port);
    QTest::qWait(30);
    QVERIFY(link.isConnecting());
    link.close();
    QTest::qWait(400); // past the time-out: it must not fire
    // The attempt never became a connection, so no "closed" line comes before the end.
    QCOMPARE(t.take(), QStringList{"disconnected"});
}

void TestTcpClientLink::namedLinkAcceptsOnlyItsName()
{
    linktest::Socat peer;
    const quint16 port = peer.startListening(kEcho);
    QVERIFY2(port, "socat echo server did not start");
    const QString name = QStringLiteral("127.0.0.1:%1").arg(port);
    TcpClientLink link(nullptr, name);
    // The last argument names the kinds of lines to leave out. The server echoes what is sent, and
    // those receive lines would otherwise mix with the "sent" lines at moments the test cannot
    // predict.
    Transcript t(&link, false, QString(), nullptr, {"wire", "raw", "unit", "msg"});
    link.connectToHost(QStringLiteral("127.0.0.1"), port);
    QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), 5000);
    QVERIFY(link.requiresSubchannel());
    QCOMPARE(link.subchannels(), QStringList{name});
    QVERIFY(link.send("a", name));
    // Without a subchannel the bytes go out under the link's one name, so both "sent" lines below
    // carry it. The payload is shown in hex: "a" is 61 and "b" is 62.
    QVERIFY(link.send("b"));
    // A foreign name is refused, and the error carries the name that was asked for, not the link's
    // own.
    QVERIFY(!link.send("c", QStringLiteral("127.0.0.1:1")));
    QCOMPARE(t.take(), (QStringList{"connected", "sent 61 @" + name, "sent 62 @" + name,
                                    zh("error 此连接没有可指定的子通道 @127.0.0.1:1")}));
    QCOMPARE(link.sourceFor().peer, name);
    QVERIFY(link.sendToken(name) != 0);
    QCOMPARE(link.sendToken(QStringLiteral("other")), quint64(0));
}

void TestTcpClientLink::closeInsideEverySignal_data()
{
    QTest::addColumn<QString>("phase"); // connect, reconnect, receive, hang up, time-out
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QStringList>("after");

    // What may follow the close depends on whether a source exists at that moment. Before anything
    // is read there is none to end, so "disconnected" stands alone; from the first received bytes
    // on, the source is closed first.
    const QStringList ends{"disconnected"};
    const QStringList endsSource{"closed", "disconnected"};
    QTest::newRow("connect: connected") << "connect" << "connected" << ends;
    // A source left from before the connection ends first; closing there keeps the
    // connection from being reported at all.
    QTest::newRow("connect: old source ends") << "reconnect" << "closed" << ends;
    QTest::newRow("receive: wire") << "receive" << "wire" << endsSource;
    QTest::newRow("receive: raw") << "receive" << "raw" << endsSource;
    QTest::newRow("receive: msg") << "receive" << "msg" << endsSource;
    QTest::newRow("receive: unit") << "receive" << "unit" << endsSource;
    // The end already under way is reported once.
    QTest::newRow("hang up: closed") << "hang up" << "closed" << ends;
    QTest::newRow("time-out: error") << "time-out" << "error" << ends;
}

// A receiver that closes the link inside any signal of the connect and receive paths: the
// link emits nothing after its own close and keeps no source.
void TestTcpClientLink::closeInsideEverySignal()
{
    QFETCH(QString, phase);
    QFETCH(QString, signal);
    QFETCH(QStringList, after);
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
    linktest::HangingPort hanging;
    quint16 port = peer.serverPort();
    if (phase == QLatin1String("time-out")) {
        port = hanging.open();
        QVERIFY(port);
    }
    QuickTimeoutLink link(150);
    Transcript t(&link);
    // The transcript writes the line "-- close" when it closes the link, so its presence shows
    // that the chosen signal came.
    const auto closed = [&] { return t.lines.contains(QStringLiteral("-- close")); };
    // Asking an unconnected link for its source creates one, with a non-zero token. The connect
    // then has an old source to end, which produces the "closed" signal this row closes in.
    if (phase == QLatin1String("reconnect"))
        QVERIFY(link.sourceFor().token != 0);
    // In these phases the signal comes out of the attempt itself, so the trap has to be set before
    // connectToHost. The others set it once the connection stands.
    if (phase == QLatin1String("connect") || phase == QLatin1String("reconnect")
        || phase == QLatin1String("time-out"))
        t.closeAt(signal);
    link.connectToHost(QStringLiteral("127.0.0.1"), port);
    QTRY_VERIFY_WITH_TIMEOUT(closed() || link.isConnected(), 5000);
    if (!closed()) {
        QTRY_VERIFY_WITH_TIMEOUT(peer.hasPendingConnections(), 5000);
        // The server is the parent of the sockets it hands out. The pointer deletes this one at
        // the end of the block, before the server goes, which also takes it off the server's list
        // of children.
        std::unique_ptr<QTcpSocket> device(peer.nextPendingConnection());
        t.closeAt(signal);
        if (phase == QLatin1String("receive"))
            device->write("1,2\n");
        else if (link.sourceFor().token != 0) // the stream's source, as a first read makes it
            device->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(closed(), 5000);
    }
    QTest::qWait(30);
    QCOMPARE(t.afterClose(), after);
    QVERIFY(!link.isConnected());
    QVERIFY(!link.isConnecting());
    // sourceToken looks up without creating, unlike sourceFor above, so zero shows that no source
    // was kept.
    QCOMPARE(link.sourceToken(QString()), quint64(0));
}

// A burst is handed on in slices with turns of the event loop between them, so input and
// painting go on; every line arrives, in order, before the peer's close is reported.
void TestTcpClientLink::burstIsReadInSlicesPerTurn()
{
    const qint64 lines = 200000; // about 7 MB
    linktest::BurstPeer peer(linktest::numberedLines(lines));
    TcpClientLink link;
    QVERIFY(link.setParseMode(QStringLiteral("line"), json(R"({"separator":","})")));
    linktest::NumberedReceiver received(&link);
    // Stays at -1 until the link reports its end, then holds the number of lines received by that
    // moment. Equality with the total shows that no line came after the report.
    qint64 atClose = -1;
    connect(&link, &Link::connectedChanged, this, [&](bool connected) {
        if (!connected)
            atClose = received.next;
    });
    linktest::TurnMeter meter(&link);
    link.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(atClose >= 0, 60000);
    QCOMPARE(received.next, lines);
    QVERIFY(received.inOrder);
    QCOMPARE(atClose, lines);
    // The widest turn shows whether the burst was really divided: handing it on in one go would
    // pass the other checks but not this limit.
    QVERIFY2(meter.widestTurn() <= linktest::TurnMeter::kSliceTurnLimit, qPrintable(QString::number(meter.widestTurn())));
}

// The peer has sent everything and hung up while its lines still go out slice by slice (a
// slow receiver): a close then ends it at once, reported once, and nothing follows.
void TestTcpClientLink::closeWhileTheLastLinesArrive()
{
    linktest::BurstPeer peer(linktest::numberedLines(20000)); // about 700 KB
    TcpClientLink link;
    QVERIFY(link.setParseMode(QStringLiteral("line"), json(R"({"separator":","})")));
    qint64 lines = 0;
    linktest::receiveSlowly(&link, this, lines);
    Transcript t(&link, false, QString(), nullptr, {"wire", "raw", "unit"});
    // The close comes inside the 15000th message of 20000, so 5000 lines are still to be handed on
    // when it happens.
    t.closeAt(QStringLiteral("msg"), 15000);
    link.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(t.lines.contains(QStringLiteral("-- close")), 60000);
    QTest::qWait(50);
    QCOMPARE(t.afterClose(), (QStringList{"closed", "disconnected"}));
    // Still 15000 after a further 50 ms: the remaining lines were dropped, not delivered late.
    QCOMPARE(lines, qint64(15000));
    QVERIFY(!link.isConnected());
    QCOMPARE(link.sourceToken(QString()), quint64(0));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestTcpClientLink)
#include "tst_tcpclientlink.moc"
