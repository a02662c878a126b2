/*
 * Tests a UDP link that sends either to a configured remote or, with just a local port, to whoever
 * wrote last. Datagrams come from socat processes with ports of their own, or straight through
 * handleDatagram() where many senders or an immediate result are wanted. Each sender is a source
 * with its own token and its own parser state, named by numeric address and port. Further tests
 * cover host names looked up in the background, the largest datagram, the limit on known senders,
 * and closing the link in the middle of any of this.
 */
#include "comm/link/udplink.h"
#include "comm/link/linktestkit.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace vtl;
using linktest::json;
using linktest::Transcript;
using linktest::kFooterFormat;
using linktest::zh;

namespace {

// A device on its own loopback UDP port (socat); each write of the test is one datagram
// to the link, and what the link sends back shows on socat's output.
class UdpDevice
{
public:
    // The buffer of 70000 bytes is larger than the largest datagram, so socat passes one on whole.
    // Port 0 in the bind lets the system choose, and startListening returns the choice. UDP has no
    // connection to set up, so a device may be started before the link is bound to its port.
    bool start(quint16 linkPort)
    {
        port = m_socat.startListening(
            {QStringLiteral("-b"), QStringLiteral("70000"), QStringLiteral("STDIO"),
             QStringLiteral("UDP-DATAGRAM:127.0.0.1:%1,bind=127.0.0.1:0").arg(linkPort)});
        return port != 0;
    }
    void say(const QByteArray &bytes) { m_socat.process().write(bytes); }
    // Output is collected across calls, since one large datagram may reach the test in several
    // reads of the pipe.
    QByteArray heard()
    {
        m_heard += m_socat.process().readAllStandardOutput();
        return m_heard;
    }
    // Valid after a successful start(); until then the port is 0.
    QString endpoint() const { return QStringLiteral("127.0.0.1:%1").arg(port); }

    quint16 port = 0;

private:
    linktest::Socat m_socat;
    QByteArray m_heard;
};

} // namespace

class TestUdpLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void configureErrors_data();
    void configureErrors();
    void remoteWithSystemPort();
    void namesResolveWithoutBlocking_data();
    void namesResolveWithoutBlocking();
    void closeOrDeleteWhileResolving_data();
    void closeOrDeleteWhileResolving();
    void lastSenderBecomesTheDestination();
    void sendersAreSeparateSources();
    void configuredRemoteIsTheOnlyOneHeard();
    void datagramSizeLimit();
    void subchannelsNeedNumericEndpoints_data();
    void subchannelsNeedNumericEndpoints();
    void peerTableIsBounded();
    void closeEndsPeersAndForgetsLastSender();
    void closeInsideEverySignal_data();
    void closeInsideEverySignal();
};

void TestUdpLink::configureErrors_data()
{
    QTest::addColumn<int>("localPort");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("remotePort");
    QTest::addColumn<QString>("error");

    // A host of blanks counts as no host. With local port 0 as well, there would be no one to send
    // to and no known port to be reached on.
    QTest::newRow("nothing to bind to")
        << 0 << "  " << 0 << zh("UDP 参数无效: 请填写远程地址或本地端口");
    QTest::newRow("remote port 0")
        << 0 << "127.0.0.1" << 0 << zh("UDP 参数无效: 端口必须在 1–65535 之间");
    // The remote port is passed as an int, so 65536 arrives as it is and can be refused; in 16
    // bits it would have become 0.
    QTest::newRow("remote port too large")
        << 0 << "127.0.0.1" << 65536 << zh("UDP 参数无效: 端口必须在 1–65535 之间");
}

void TestUdpLink::configureErrors()
{
    QFETCH(int, localPort);
    QFETCH(QString, host);
    QFETCH(int, remotePort);
    QFETCH(QString, error);

    UdpLink link;
    QSignalSpy changes(&link, &Link::connectedChanged);
    QString text;
    QVERIFY(!link.configure(quint16(localPort), host, remotePort, &text));
    QCOMPARE(text, error);
    // A refused configuration shows in the return value and the text, with no signal for listeners
    // that follow the connection.
    QVERIFY(changes.isEmpty());
    QVERIFY(!link.isConnected());
}

void TestUdpLink::remoteWithSystemPort()
{
    UdpLink link;
    QString error;
    QVERIFY2(link.configure(0, QStringLiteral(" localhost "), 9, &error), qPrintable(error));
    // "localhost" is a name, so the binding comes after a lookup and has to be waited for. With
    // numeric addresses, as further down, it is in place when configure returns.
    QTRY_VERIFY(link.isConnected());
    QVERIFY(link.localPort() != 0);
    QCOMPARE(link.description(), QStringLiteral("UDP :%1 → localhost:9").arg(link.localPort()));
    // The subchannel carries the address that was found, while the description keeps the name as
    // it was entered, without its blanks.
    QCOMPARE(link.subchannels(), QStringList{"127.0.0.1:9"});
    QVERIFY(link.canSend());

    // A second configure replaces the binding: false, then true.
    QSignalSpy changes(&link, &Link::connectedChanged);
    // The spy was created after the first binding, so the two changes counted here are the end of
    // the old binding and the start of the new one.
    QVERIFY(link.configure(0, QStringLiteral("127.0.0.1"), 9));
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0).first().toBool(), false);
    QCOMPARE(changes.at(1).first().toBool(), true);
    // A failed configure leaves the binding in place.
    QVERIFY(!link.configure(0, QStringLiteral("127.0.0.1"), 0));
    QVERIFY(link.isConnected());
    // Still two: the refused call ended nothing, not even for a moment.
    QCOMPARE(changes.size(), 2);

    // A scoped IPv6 remote keeps its "%" in the description.
    QVERIFY2(link.configure(0, QStringLiteral("::1%1"), 9, &error), qPrintable(error));
    // Put together with + so that the "%1" in the address is not taken for a marker of arg().
    QCOMPARE(link.description(),
             QStringLiteral("UDP :") + QString::number(link.localPort()) + QStringLiteral(" → ::1%1:9"));
}

// A host name is looked up off the GUI thread: configure returns at once, the event loop
// goes on turning, and the binding or the failure comes as a signal. A name that cannot
// resolve fails with its message and binds nothing; an empty label makes it fail before
// any query leaves the machine.
void TestUdpLink::namesResolveWithoutBlocking_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("subchannel"); // empty: the name does not resolve
    QTest::newRow("localhost") << "localhost" << "127.0.0.1:9";
    QTest::newRow("name that never resolves") << "nonexistent..invalid" << QString();
}

void TestUdpLink::namesResolveWithoutBlocking()
{
    QFETCH(QString, host);
    QFETCH(QString, subchannel);
    UdpLink link;
    QSignalSpy changes(&link, &Link::connectedChanged);
    QSignalSpy errors(&link, &Link::errorOccurred);
    QSignalSpy resolving(&link, &UdpLink::resolvingChanged);
    int turns = 0;
    QTimer ticker;
    // A timer of 0 ms fires whenever the loop has nothing else to do, so the counter grows only
    // while the loop is turning. A lookup that blocked this thread would leave it at 0.
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start(0);

    QString error;
    // Returns true for both rows, even for the name that cannot resolve: at this point the lookup
    // has merely been started.
    QVERIFY2(link.configure(0, host, 9, &error), qPrintable(error));
    QVERIFY(link.isResolving());
    QVERIFY(!link.isConnected());
    QCOMPARE(resolving.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!link.isResolving(), 20000);
    QVERIFY(turns > 0);
    // One signal when the lookup began and one when it ended, the latter with false.
    QCOMPARE(resolving.size(), 2);
    QCOMPARE(resolving.at(1).first().toBool(), false);
    if (subchannel.isEmpty()) {
        QVERIFY(!link.isConnected());
        QVERIFY(changes.isEmpty());
        // The call has long since returned, so the failure can no longer come back through its
        // error argument and is emitted as a signal instead.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).first().toString(), zh("UDP 参数无效: 无法解析地址 %1").arg(host));
    } else {
        QVERIFY(link.isConnected());
        QCOMPARE(changes.size(), 1);
        QVERIFY(errors.isEmpty());
        QCOMPARE(link.subchannels(), QStringList{subchannel});
        QCOMPARE(link.description(), QStringLiteral("UDP :%1 → %2:9").arg(link.localPort()).arg(host));
    }
}

// Closing or deleting the link while the name is being looked up drops the answer: nothing
// binds and nothing is reported later.
void TestUdpLink::closeOrDeleteWhileResolving_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("close") << false;
    QTest::newRow("delete") << true;
}

void TestUdpLink::closeOrDeleteWhileResolving()
{
    QFETCH(bool, destroy);
    // Held by pointer so that the "delete" row can destroy the link while its lookup is still
    // running.
    auto link = std::make_unique<UdpLink>();
    QSignalSpy changes(link.get(), &Link::connectedChanged);
    QSignalSpy errors(link.get(), &Link::errorOccurred);
    QVERIFY(link->configure(0, QStringLiteral("localhost"), 9));
    QVERIFY(link->isResolving());
    if (destroy) {
        link.reset();
        // Leaves time for the answer to come in after the link is gone. This row has nothing to
        // compare: it passes if the late answer does no harm.
        QTest::qWait(300);
        return;
    }
    // Created after the lookup began, so the one signal expected below is the end of it, emitted
    // by close() itself.
    QSignalSpy resolving(link.get(), &UdpLink::resolvingChanged);
    link->close();
    QVERIFY(!link->isResolving());
    QCOMPARE(resolving.size(), 1);
    // An answer that still took effect would bind the link or report an error during this wait.
    QTest::qWait(300);
    QVERIFY(!link->isConnected());
    QVERIFY(changes.isEmpty());
    QVERIFY(errors.isEmpty());
    // A new configure after the close works as ever.
    QVERIFY(link->configure(0, QStringLiteral("127.0.0.1"), 9));
    QVERIFY(link->isConnected());
}

void TestUdpLink::lastSenderBecomesTheDestination()
{
    UdpLink link;
    // A local port without a remote: the link can receive at once but has no destination until
    // somebody writes to it.
    QVERIFY(link.configure(linktest::closedPort(), QString(), 0));
    QVERIFY(link.isConnected());
    QVERIFY(!link.canSend());
    QVERIFY(link.subchannels().isEmpty());
    QCOMPARE(link.description(), zh("UDP :%1 → 最后发送方").arg(link.localPort()));
    QVERIFY(!link.send("x")); // nowhere to go, no message
    // Both spies start after the failed send, so what they count belongs to the exchange with the
    // device.
    QSignalSpy errors(&link, &Link::errorOccurred);
    QSignalSpy canSend(&link, &Link::canSendChanged);

    UdpDevice d;
    QVERIFY2(d.start(link.localPort()), "socat UDP device did not start");
    d.say("hi");
    // The first datagram brings a destination, and with it the change from "cannot send" to "can
    // send".
    QTRY_COMPARE_WITH_TIMEOUT(canSend.size(), 1, 5000);
    QVERIFY(link.canSend());
    QCOMPARE(link.subchannels(), QStringList{d.endpoint()});
    QVERIFY(link.send("back"));
    QTRY_COMPARE_WITH_TIMEOUT(d.heard(), QByteArray("back"), 5000);
    d.say("again"); // same sender: no new announcement
    // The second datagram gets 50 ms to arrive; a link that announced every datagram would have
    // raised the count to 2 by then.
    QTest::qWait(50);
    QCOMPARE(canSend.size(), 1);
    QVERIFY(errors.isEmpty());
}

void TestUdpLink::sendersAreSeparateSources()
{
    UdpLink link;
    QVERIFY(link.configure(linktest::closedPort(), QString(), 0));
    QVERIFY(link.setParseMode(QStringLiteral("hex"), json(kFooterFormat)));
    Transcript t(&link, false, QString(), nullptr, {"raw", "unit", "wire"});
    UdpDevice d1, d2;
    QVERIFY2(d1.start(link.localPort()) && d2.start(link.localPort()), "socat devices");

    // d1's frame is split across two datagrams; d2's tail in between must not complete it.
    d1.say(QByteArray::fromHex("AA01"));
    // Each sender's token is awaited before the next datagram is sent. The devices are separate
    // processes, so without the waits their datagrams could arrive in any order and the split
    // would not be tested.
    QTRY_VERIFY_WITH_TIMEOUT(link.sourceToken(d1.endpoint()) != 0, 5000);
    d2.say(QByteArray::fromHex("0255"));
    QTRY_VERIFY_WITH_TIMEOUT(link.sourceToken(d2.endpoint()) != 0, 5000);
    // Completes the AA 01 that came first from this device. Had both senders shared one buffer,
    // the 55 from the other device would have reached it earlier, behind an extra 02.
    d1.say(QByteArray::fromHex("55"));
    QTRY_VERIFY_WITH_TIMEOUT(!t.lines.filter(QStringLiteral("msg")).isEmpty(), 5000);
    QTest::qWait(30);
    // Exactly one message, from the device that sent both parts; the other's 02 55 yields none.
    QCOMPARE(t.lines.filter(QStringLiteral("msg")), QStringList{"msg {v=1} @" + d1.endpoint()});
    QVERIFY(link.sourceToken(d1.endpoint()) != link.sourceToken(d2.endpoint()));

    // Without an endpoint the reply goes to the last sender (d1); a named one is
    // written to as well.
    QVERIFY(link.send("last"));
    // The final 55 made d1 the last sender again, although d2 wrote in between.
    QTRY_COMPARE_WITH_TIMEOUT(d1.heard(), QByteArray("last"), 5000);
    QVERIFY(link.send("to2", d2.endpoint()));
    QTRY_COMPARE_WITH_TIMEOUT(d2.heard(), QByteArray("to2"), 5000);
}

void TestUdpLink::configuredRemoteIsTheOnlyOneHeard()
{
    UdpLink link;
    UdpDevice d1, d2;
    // The local port is picked first because each side needs the other's number: the devices send
    // to it, and the link is then configured with the port d1 was given.
    const quint16 local = linktest::closedPort();
    QVERIFY2(d1.start(local) && d2.start(local), "socat devices");
    QVERIFY(link.configure(local, QStringLiteral("127.0.0.1"), d1.port));
    QStringList heard;
    connect(&link, &Link::wireReceived, this, [&](const QByteArray &b, const DataSource &s) {
        heard << QString::fromLatin1(b) + QLatin1Char('@') + s.subchannel;
    });
    QSignalSpy canSend(&link, &Link::canSendChanged);
    // The stranger writes first and gets 100 ms, so if its datagram were let through it would
    // stand in the list before the remote's.
    d2.say("stranger");
    QTest::qWait(100);
    d1.say("remote");
    QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, 5000);
    QTest::qWait(30);
    QCOMPARE(heard, QStringList{"remote@" + d1.endpoint()});
    QCOMPARE(link.subchannels(), QStringList{d1.endpoint()});
    // The destination was known from the configuration, so a datagram from the remote changes
    // nothing about being able to send.
    QVERIFY(canSend.isEmpty());
    QVERIFY(link.send("reply"));
    QTRY_COMPARE_WITH_TIMEOUT(d1.heard(), QByteArray("reply"), 5000);
    QCOMPARE(d2.heard(), QByteArray());
}

void TestUdpLink::datagramSizeLimit()
{
    UdpDevice d;
    UdpLink link;
    const quint16 local = linktest::closedPort();
    QVERIFY2(d.start(local), "socat UDP device did not start");
    QVERIFY(link.configure(local, QStringLiteral("127.0.0.1"), d.port));
    QSignalSpy errors(&link, &Link::errorOccurred);
    QSignalSpy sent(&link, &Link::bytesSent);

    // The limit is 65507 bytes: the 65535 an IPv4 packet can hold, less 20 for its header and 8
    // for the UDP header.
    const QByteArray largest(UdpLink::kMaxDatagram, 'x');
    QVERIFY(link.send(largest));
    QTRY_COMPARE_WITH_TIMEOUT(d.heard().size(), qsizetype(UdpLink::kMaxDatagram), 5000);
    QCOMPARE(sent.size(), 1);

    // One byte more, 65508, is refused before it is sent: the error names both sizes, and the
    // count of sent datagrams stays at 1.
    QVERIFY(!link.send(largest + 'y'));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toString(), zh("UDP 数据报过大: 65508 字节（最多 65507）"));
    // The second argument is the subchannel, empty because the send named none.
    QCOMPARE(errors.first().at(1).toString(), QString());
    QCOMPARE(sent.size(), 1);
    QTest::qWait(50);
    QCOMPARE(d.heard().size(), qsizetype(UdpLink::kMaxDatagram)); // nothing more arrived
}

void TestUdpLink::subchannelsNeedNumericEndpoints_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("valid");

    QTest::newRow("IPv4") << "127.0.0.1:9000" << true;
    QTest::newRow("IPv6 in brackets") << "[::1]:9000" << true;
    // Endpoints must be numeric, so choosing one does not start a lookup; the name is refused even
    // though its port is fine.
    QTest::newRow("host name") << "host.example:9000" << false;
    QTest::newRow("port 0") << "127.0.0.1:0" << false;
    QTest::newRow("port too large") << "127.0.0.1:70000" << false;
    QTest::newRow("no port") << "127.0.0.1" << false;
}

void TestUdpLink::subchannelsNeedNumericEndpoints()
{
    QFETCH(QString, endpoint);
    QFETCH(bool, valid);

    // The parser and canSendTo() have to agree on every row, so that an endpoint the link offers
    // to send to is also one it can read.
    QCOMPARE(parseUdpEndpoint(endpoint).valid, valid);
    UdpLink link;
    QVERIFY(link.configure(0, QStringLiteral("127.0.0.1"), 9));
    QCOMPARE(link.canSendTo(endpoint), valid);
    if (!valid) {
        QSignalSpy errors(&link, &Link::errorOccurred);
        // An endpoint that cannot be read gives the general write error, reported once, instead of
        // falling back to the configured remote.
        QVERIFY(!link.send("x", endpoint));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(0).toString(), zh("写入失败"));
    }
}

void TestUdpLink::peerTableIsBounded()
{
    UdpLink link;
    QVERIFY(link.configure(linktest::closedPort(), QString(), 0));
    // Senders handed in directly, all in the loopback range: nothing is sent to them.
    for (int i = 0; i < UdpLink::kMaxPeers; ++i)
        link.handleDatagram(QHostAddress(QStringLiteral("127.10.%1.%2").arg(i / 200).arg(i % 200 + 1)),
                            7000, "x");
    QVERIFY(link.sourceToken(QStringLiteral("127.10.0.1:7000")) != 0);
    QStringList closed;
    connect(&link, &Link::streamClosed, this,
            [&](const DataSource &s) { closed << s.subchannel; });
    // A known sender needs no new place, so a full table alone drops nobody.
    link.handleDatagram(QHostAddress(QStringLiteral("127.10.0.1")), 7000, "same"); // known
    QVERIFY(closed.isEmpty());
    link.handleDatagram(QHostAddress(QStringLiteral("127.19.9.9")), 7000, "new");
    // The whole table is cleared for the newcomer, not just the oldest entry, and each dropped
    // peer has its stream end reported.
    QCOMPARE(closed.size(), UdpLink::kMaxPeers);
    QCOMPARE(link.sourceToken(QStringLiteral("127.10.0.1:7000")), quint64(0));
    QVERIFY(link.sourceToken(QStringLiteral("127.19.9.9:7000")) != 0);
    // An empty datagram makes no source, so it takes up no place either.
    link.handleDatagram(QHostAddress(QStringLiteral("127.19.9.8")), 7000, QByteArray()); // ignored
    QCOMPARE(link.sourceToken(QStringLiteral("127.19.9.8:7000")), quint64(0));
}

void TestUdpLink::closeEndsPeersAndForgetsLastSender()
{
    UdpLink link;
    QVERIFY(link.configure(linktest::closedPort(), QString(), 0));
    link.handleDatagram(QHostAddress(QStringLiteral("127.10.0.5")), 7000, "a");
    link.handleDatagram(QHostAddress(QStringLiteral("127.10.0.6")), 7000, "b");
    QVERIFY(link.canSend());
    Transcript t(&link);
    link.close();
    QStringList lines = t.take();
    QCOMPARE(lines.last(), QStringLiteral("disconnected"));
    lines.removeLast();
    // The peers may end in any order; what is fixed is that "disconnected" comes after all of
    // them, which is why it is taken off before sorting.
    lines.sort();
    QCOMPARE(lines, (QStringList{"closed @127.10.0.5:7000", "closed @127.10.0.6:7000"}));
    QVERIFY(!link.canSend());
    QVERIFY(link.subchannels().isEmpty());
    // Nothing is left to end, so a second close is silent.
    link.close();
    QVERIFY(t.lines.isEmpty());
}

void TestUdpLink::closeInsideEverySignal_data()
{
    QTest::addColumn<int>("peersBefore"); // senders known before the datagram
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QStringList>("after");

    const QStringList endsPeer{"closed", "disconnected"};
    // With canSendChanged the sender is known as a destination but has no source yet, so there is
    // no stream to end. In the four rows below the source exists and is closed first.
    QTest::newRow("new sender") << 0 << "canSendChanged" << QStringList{"disconnected"};
    QTest::newRow("wire") << 0 << "wire" << endsPeer;
    QTest::newRow("raw") << 0 << "raw" << endsPeer;
    QTest::newRow("msg") << 0 << "msg" << endsPeer;
    QTest::newRow("unit") << 0 << "unit" << endsPeer;
    // The 257th sender drops the 256 known ones; the first end closes the link, the rest
    // end with the disconnection, and the new sender is never taken in.
    QTest::newRow("table full") << UdpLink::kMaxPeers << "closed"
                                << QStringList{QStringLiteral("closed ×%1").arg(UdpLink::kMaxPeers - 1),
                                               "disconnected"};
}

// A receiver that closes the link inside any signal of the receive path: the link emits
// nothing more for the datagram and keeps no source of it.
void TestUdpLink::closeInsideEverySignal()
{
    QFETCH(int, peersBefore);
    QFETCH(QString, signal);
    QFETCH(QStringList, after);
    UdpLink link;
    QVERIFY(link.configure(linktest::closedPort(), QString(), 0));
    // Senders handed in directly, all in the loopback range: nothing is sent to them.
    for (int i = 0; i < peersBefore; ++i)
        link.handleDatagram(QHostAddress(QStringLiteral("127.10.%1.%2").arg(i / 200).arg(i % 200 + 1)),
                            7000, "x");
    // Created after the known senders were handed in, so their signals are not recorded and cannot
    // set off the close.
    Transcript t(&link);
    t.closeAt(signal);
    // Handed in directly, the datagram is processed within this call, so the results can be
    // checked at once without waiting. The text is a complete line, enough to bring out each of
    // the receive signals.
    link.handleDatagram(QHostAddress(QStringLiteral("127.19.9.9")), 7000, "1,2\n");
    QVERIFY2(t.lines.contains(QStringLiteral("-- close")), qPrintable(t.lines.join(u'|')));
    // Repeated lines are folded into one with a count. In the "table full" row one of 256 ends
    // sets off the close, and the other 255 appear as "closed ×255".
    QCOMPARE(t.afterClose(), after);
    QVERIFY(!link.isConnected());
    QCOMPARE(link.sourceToken(QStringLiteral("127.19.9.9:7000")), quint64(0));
    // In the "table full" row this was a known sender, so zero shows that the close cleared the
    // old peers too. In the other rows it was never there.
    QCOMPARE(link.sourceToken(QStringLiteral("127.10.0.1:7000")), quint64(0));
    QVERIFY(link.subchannels().isEmpty());
}

// Starts the tests without a GUI application; the moc output for the class above is compiled in by
// the include that follows.
QTEST_GUILESS_MAIN(TestUdpLink)
#include "tst_udplink.moc"
