/*
 * Checks the base Link class without a real device: a FakeLink stands in for it, takes bytes
 * through receiveBytes and collects what would be written. PeerLink extends it with endpoints that
 * have their own parsers, so broadcasts and tokens for separate peers can be tested, and TestSlave
 * answers Modbus requests from a small register image. Nearly all the tests follow one path: set
 * up the link, attach a Transcript, feed or send bytes, then compare the recorded lines with the
 * exact expected order. A Transcript sees just what is emitted after it is attached, so where it
 * is created decides which setup signals show up in it.
 */
#include "comm/link/link.h"
#include "comm/modbus/modbusmaster.h"
#include "comm/modbus/modbusslave.h"
#include "comm/link/linktestkit.h"
#include "core/parsing/modbusframing.h"
#include "core/parsing/modbusrequests.h"

#include <QElapsedTimer>
#include <QTest>
#include <QRegularExpression>
#include <QTimer>
#include <map>

using namespace vtl;
using linktest::json;
using linktest::Transcript;
using linktest::kFooterFormat;
using linktest::zh;

namespace {

// A link over nothing: the test opens and closes it, feeds it bytes as if read, and
// decides what the device takes of a write. Endpoints other than the own stream are
// peers the test registers, each with its own parser.
class FakeLink : public Link
{
public:
    using Link::endSource;
    using Link::parser;
    using Link::receiveBytes;
    using Link::resetDefaultSource;

    // Some tests set this directly to change the state without the signals that connectNow() and
    // close() emit.
    bool open = false;
    // Reported as the busy state for whatever endpoint is asked about.
    bool busy = false;
    qint64 takes = -100; // -100: the device takes every byte
    // What was offered to writeRaw, not what was taken: a write that fails because of `takes` is
    // listed here too.
    QByteArrayList written;

    QString description() const override { return QStringLiteral("fake"); }
    bool isConnected() const override { return open; }
    void close() override
    {
        // A second close is a no-op, so a receiver may call close() from inside a signal without
        // causing another "disconnected".
        if (!open)
            return;
        // Cleared before the signals, so that a receiver of streamClosed or connectedChanged
        // already sees isConnected() as false. The stream ends first, which gives the order
        // "closed @", "disconnected" that the tests compare.
        open = false;
        resetDefaultSource();
        Q_EMIT connectedChanged(false);
    }
    bool isBusy(const QString &) const override { return busy; }
    qint64 writeRaw(const QByteArray &bytes) override
    {
        // Recorded before the result is chosen. With takes = 4 a write of 10 bytes is listed whole
        // but returns 4; with the default -100 it returns 10.
        written << bytes;
        return takes == -100 ? bytes.size() : takes;
    }
    qint64 replyTo(Parser *, const QByteArray &bytes) override
    {
        // A closed device refuses the reply with -1 and leaves nothing in `written`, so an empty
        // list shows that no answer went out.
        if (!open)
            return -1;
        return writeRaw(bytes);
    }

    void connectNow()
    {
        // Set before the signals so that receivers find the link open. The reset ends any own
        // stream that existed earlier, so tokens read before connectNow() are out of date
        // afterwards.
        open = true;
        resetDefaultSource();
        Q_EMIT connectedChanged(true);
    }
};

// A link whose endpoints are peers, like a server with clients.
class PeerLink : public FakeLink
{
public:
    // Owns the parsers. The map is ordered by endpoint name, so subchannels() lists "a" before "b"
    // whatever the order in which they were added.
    std::map<QString, std::unique_ptr<Parser>> peers;

    // Returns a pointer that stays valid until dropPeer() or the end of the link. An endpoint in
    // use has to be dropped before it is added again: assigning over its entry destroys the old
    // parser without endSource() being called for it.
    Parser *addPeer(const QString &endpoint)
    {
        std::unique_ptr<Parser> parser = makeParserFor(endpoint);
        // Taken before the move, which leaves `parser` empty.
        Parser *raw = parser.get();
        peers[endpoint] = std::move(parser);
        registerSource(raw, endpoint, QStringLiteral("peer ") + endpoint);
        return raw;
    }
    void dropPeer(const QString &endpoint)
    {
        // The source has to end while its parser still exists, because endSource() is given the
        // parser's pointer and erase() destroys the object.
        endSource(peers.at(endpoint).get());
        peers.erase(endpoint);
    }
    QStringList subchannels() const override
    {
        QStringList names;
        for (const auto &p : peers)
            names << p.first;
        return names;
    }
    // Depends on the peers alone: an open link without a peer has nobody to send to.
    bool canSend() const override { return !peers.empty(); }
    // Peers that take only part of a broadcast: endpoint -> bytes taken (or -1).
    QHash<QString, qint64> partial;
    // Filled by a broadcast and handed over by takeIncompleteWrites().
    QHash<QString, qint64> incomplete;

    // An addressed write ignores `partial` and is not added to `written`; it succeeds if the peer
    // exists. A broadcast succeeds as soon as one peer takes everything: for 3 bytes with a whole,
    // b = 0 and c = -1 it returns 3 and leaves {b: 0, c: -1} in `incomplete`. If every peer is in
    // `partial`, or there are none, it returns -1.
    qint64 write(const QByteArray &bytes, const QString &endpoint) override
    {
        if (!endpoint.isEmpty())
            return peers.count(endpoint) ? bytes.size() : -1;
        bool anyWhole = false;
        for (const auto &p : peers) {
            if (partial.contains(p.first))
                incomplete.insert(p.first, partial.value(p.first));
            else
                anyWhole = true;
        }
        written << bytes;
        return anyWhole ? bytes.size() : -1;
    }
    // Hands the entries over and empties the hash in one step, so that shortfalls of one broadcast
    // are not reported again for the next.
    QHash<QString, qint64> takeIncompleteWrites() override { return std::exchange(incomplete, {}); }
};

// A local slave with address 1 and every area 0-99, all 0.
ModbusSlaveSettings slaveSettings(int delayMs)
{
    ModbusSlaveSettings settings;
    settings.replyDelayMs = delayMs;
    return settings;
}

ModbusRegisterImage slaveImage()
{
    ModbusSlaveAreaRanges ranges;
    for (const char *code : {"co", "di", "hr", "ir"})
        ranges.insert(QString::fromLatin1(code), {0, 100});
    // Two different values make the answers distinguishable: register 0 reads as 0x0011 and
    // register 1 as 0x0012, so swapped replies would be noticed.
    return parseSlaveInit(ranges, QStringLiteral("hr0=17\nhr1=18"));
}

// Keeps the slave's "ok" log entries as "<text>@<endpoint>". On a link's own stream the endpoint
// is empty, so such a note ends in a bare '@'.
class TestSlave : public ModbusSlave
{
public:
    explicit TestSlave(int delayMs) : ModbusSlave(slaveSettings(delayMs), slaveImage())
    {
        connect(this, &ModbusSlave::logged, this, [this](const QString &text, const QString &level,
                                                        const QString &endpoint) {
            // Entries of other levels are ignored, so the size of `sentNotes` counts just the "ok"
            // ones.
            if (level == QLatin1String("ok"))
                sentNotes << text + QLatin1Char('@') + endpoint;
        });
    }

    QStringList sentNotes;
};

// Expects a body without its checksum: the 6 bytes of a read request become the 8 bytes of an RTU
// frame.
QByteArray withCrc(const QByteArray &body)
{
    return body + crc16Modbus(body);
}

// No fixed length is set, so a frame is completed by 20 ms of silence or by the end of a datagram.
const char *const kIdleFormat =
    R"({"header":"AA","footer":"","idleTimeout":20,"fields":[["v",0,1,"uint8"]]})";
// A frame of exactly 4 bytes: the header, v, a sum checksum and the footer.
const char *const kChecksumFormat =
    R"({"header":"AA","footer":"55","fixedLength":4,"checksum":"和校验","fields":[["v",0,1,"uint8"]]})";

} // namespace

// QTest runs the private slots in the order they are declared. A slot named like a test with
// "_data" appended fills the table, and the test then runs once per row.
class TestLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newLinkReportsLineModeAndNoModbus();
    void ownStreamKeepsItsTokenUntilReset();
    void endpointDescriptionCarriesNoToken();
    void disconnectEndsEverySourceButConnectKeepsThem();
    void parseModeChanges_data();
    void parseModeChanges();
    void textEncodingFollowsLineConfig();

    void emptyChunkEmitsNothingAndMakesNoSource();
    void chunkWithoutParserIsOneUnit();
    void framesOfAChunkInOrder();
    void receiverClosingMidEmissionStopsTheRest();
    void idleFlushAfterSilenceRestartedByChunks();
    void parserWithoutWaitStopsItsTimer();
    void datagramFlushedAtItsEnd();
    void lineDatagramDecodedWithTerminator();
    void bytesAfterTheLastUnitAreAUnitOfTheirOwn();
    void modbusRepliesAreEmittedOnePerReply();
    void rejectedFrameIsReported();
    void pendingFrameStateFollowsTheToken();

    void slaveAnswersAfterDelayInArrivalOrder();
    void slaveAnswerWithoutDelayLeavesFromEventLoop();
    void slaveUnknownFunctionIsFramedAfterSilence();
    void slaveAnswerOfEndedPeerIsDropped();

    void sendRefusedWhenClosedOrEmpty();
    void failedWritesReport_data();
    void failedWritesReport();
    void sendOnOwnStreamCarriesItsToken();
    void sendToAllPeersReportsEach();
    void broadcastReportsPeersThatMissedIt();
    void broadcastRecordsModbusRequestsOnlyWhereTaken();
    void sendIfIdleAnswers();
    void mastersPerEndpoint();
    void receiverDeletingTheLinkEndsTheSend_data();
    void receiverDeletingTheLinkEndsTheSend();
};

void TestLink::newLinkReportsLineModeAndNoModbus()
{
    FakeLink link;
    QCOMPARE(link.parseMode(), QStringLiteral("line"));
    QCOMPARE(link.textEncoding(), QStringLiteral("utf-8"));
    QVERIFY(!link.isModbusSlave());
    QVERIFY(!isModbusMasterLink(link));
    QVERIFY(link.parser() != nullptr);
    QVERIFY(link.modbusRequests() != nullptr);
    QVERIFY(link.modbusMaster() != nullptr);
    QVERIFY(link.connectionToken() > 0);
}

// Asking for the source twice must give the same token, since receivers use it to tell one stream
// from the next. After a reset the old token no longer matches, and the next source gets a larger
// one.
void TestLink::ownStreamKeepsItsTokenUntilReset()
{
    FakeLink link;
    Transcript t(&link, true);
    const quint64 first = link.sourceFor().token;
    QVERIFY(first > 0);
    QCOMPARE(link.sourceFor().token, first);
    QVERIFY(link.matchesEndpoint(first, QString()));

    // The closing report still carries the token of the stream that ended, not that of its
    // successor.
    link.resetDefaultSource();
    QCOMPARE(t.take(), QStringList{QStringLiteral("closed @ #%1").arg(first)});
    QVERIFY(!link.matchesEndpoint(first, QString()));
    QVERIFY(link.sourceFor().token > first);
}

// A description made from an endpoint name names no particular stream: its token stays 0 even
// while a source exists. The live token comes from sourceToken(), which gives 0 for an unknown
// endpoint.
void TestLink::endpointDescriptionCarriesNoToken()
{
    FakeLink link;
    link.setCardId(QStringLiteral("card1"));
    DataSource d = link.sourceForEndpoint(QString());
    QCOMPARE(d.token, quint64(0));
    QCOMPARE(d.subchannel, QString());
    QCOMPARE(d.cardId, QStringLiteral("card1"));
    QVERIFY(!d.fromModbusMaster);

    QVERIFY(link.setParseMode(QStringLiteral("modbus"), {}));
    QVERIFY(!link.sourceForEndpoint(QString()).fromModbusMaster); // no source yet
    // Called for its side effect: it creates the own source, after which the description reports
    // the Modbus master role.
    link.sourceFor();
    d = link.sourceForEndpoint(QString());
    QCOMPARE(d.token, quint64(0));
    QVERIFY(d.fromModbusMaster);
    QCOMPARE(link.sourceToken(QString()), link.sourceFor().token);
    QCOMPARE(link.sourceToken(QStringLiteral("x")), quint64(0));
}

void TestLink::disconnectEndsEverySourceButConnectKeepsThem()
{
    PeerLink link;
    link.connectNow();
    const quint64 own = link.sourceFor().token;
    link.addPeer(QStringLiteral("a"));
    const quint64 peer = link.sourceToken(QStringLiteral("a"));
    Transcript t(&link);

    const quint64 before = link.connectionToken();
    // Emitted directly instead of through connectNow(), which would reset the own stream. That way
    // the test sees only what the link itself does on the signal: a new connection token, with the
    // existing sources kept.
    Q_EMIT link.connectedChanged(true);
    QVERIFY(link.connectionToken() > before);
    QVERIFY(link.matchesEndpoint(own, QString()));
    QVERIFY(link.matchesEndpoint(peer, QStringLiteral("a")));
    // Token and endpoint have to belong together: the live token of "a" does not match "b".
    QVERIFY(!link.matchesEndpoint(peer, QStringLiteral("b")));

    const quint64 mid = link.connectionToken();
    Q_EMIT link.connectedChanged(false);
    QVERIFY(link.connectionToken() > mid);
    QStringList lines = t.take();
    // Sorted because this test does not fix the order in which the sources end; it checks just
    // that both do.
    lines.sort();
    QCOMPARE(lines, (QStringList{QStringLiteral("closed @"), QStringLiteral("closed @a"),
                                 QStringLiteral("connected"), QStringLiteral("disconnected")}));
    QVERIFY(!link.matchesEndpoint(own, QString()));
    QVERIFY(!link.matchesEndpoint(peer, QString()));
}

void TestLink::parseModeChanges_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("withSlave");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("slaveRole");
    QTest::addColumn<bool>("masterLink");

    // Mode names are case-sensitive, so "MODBUS" is refused although "modbus" is valid.
    QTest::newRow("unknown") << "MODBUS" << false << false << false << false;
    QTest::newRow("hex") << "hex" << true << true << false << false;
    QTest::newRow("modbus master") << "modbus" << false << true << false << true;
    QTest::newRow("modbus slave") << "modbus" << true << true << true << false;
    QTest::newRow("modbus_tcp slave") << "modbus_tcp" << true << true << true << false;
    // A slave object alone does not decide the role: in ASCII mode the link remains a master even
    // with one set.
    QTest::newRow("ascii stays master") << "modbus_ascii" << true << true << false << true;
}

void TestLink::parseModeChanges()
{
    QFETCH(QString, mode);
    QFETCH(bool, withSlave);
    QFETCH(bool, accepted);
    QFETCH(bool, slaveRole);
    QFETCH(bool, masterLink);

    FakeLink link;
    TestSlave slave(0);
    if (withSlave)
        link.setModbusSlave(&slave);
    const Parser *old = link.parser();
    // Asking for the source creates it, so that the mode change has a stream to end.
    const quint64 token = link.sourceFor().token;
    Transcript t(&link, true);
    QString error;
    const QJsonObject config = mode == QLatin1String("hex") ? json(kFooterFormat) : QJsonObject();
    QCOMPARE(link.setParseMode(mode, config, &error), accepted);
    QCOMPARE(link.isModbusSlave(), slaveRole);
    QCOMPARE(isModbusMasterLink(link), masterLink);
    // A refused mode must leave everything as it was: the same parser object, the "line" mode and
    // no signal, with the reason in `error`.
    if (!accepted) {
        QVERIFY(!error.isEmpty());
        QCOMPARE(link.parser(), old);
        QCOMPARE(link.parseMode(), QStringLiteral("line"));
        QVERIFY(t.lines.isEmpty());
        return;
    }
    QCOMPARE(link.parseMode(), mode);
    // The old stream ends and already reports under the new mode.
    QCOMPARE(t.sources.size(), 1);
    QCOMPARE(t.sources.first().token, token);
    QCOMPARE(t.sources.first().fromModbusMaster, masterLink);
}

void TestLink::textEncodingFollowsLineConfig()
{
    FakeLink link;
    const QJsonObject config{{QStringLiteral("separator"), QStringLiteral(",")},
                             {QStringLiteral("encoding"), QStringLiteral("GBK")}};
    QVERIFY(link.setParseMode(QStringLiteral("line"), config));
    QCOMPARE(link.textEncoding(), QStringLiteral("gbk"));
    QCOMPARE(link.sourceFor().encoding, QStringLiteral("gbk"));
    // The same encoding key in a HEX format has no effect on the link: its text encoding goes back
    // to utf-8.
    QJsonObject hex = json(kFooterFormat);
    hex.insert(QStringLiteral("encoding"), QStringLiteral("GBK"));
    QVERIFY(link.setParseMode(QStringLiteral("hex"), hex));
    QCOMPARE(link.textEncoding(), QStringLiteral("utf-8"));
}

void TestLink::emptyChunkEmitsNothingAndMakesNoSource()
{
    FakeLink link;
    Transcript t(&link);
    link.receiveBytes(link.parser(), QByteArray(), 0);
    link.resetDefaultSource(); // would report a source had one been made
    QVERIFY(t.lines.isEmpty());
}

void TestLink::chunkWithoutParserIsOneUnit()
{
    FakeLink link;
    Transcript t(&link);
    // Without a parser nothing is decoded, so the chunk has no "msg" line and its unit carries an
    // empty message.
    link.receiveBytes(nullptr, "\x01\x02", 0);
    QCOMPARE(t.take(), (QStringList{"wire 0102 @", "raw 0102 @", "unit {} 0102 @"}));
}

void TestLink::framesOfAChunkInOrder()
{
    FakeLink link;
    QVERIFY(link.setParseMode(QStringLiteral("hex"), json(kFooterFormat)));
    Transcript t(&link);
    // The chunk is cut inside the second frame. AA 01 55 is reported at once, while AA 02 waits in
    // the parser until the lone 55 completes it; the wire lines show the chunks, the raw lines the
    // frames.
    link.receiveBytes(link.parser(), QByteArray::fromHex("AA0155AA02"), 0);
    link.receiveBytes(link.parser(), QByteArray::fromHex("55"), 0);
    QCOMPARE(t.take(), (QStringList{"wire aa0155aa02 @", "raw aa0155 @", "msg {v=1} @",
                                    "unit {v=1} aa0155 @", "wire 55 @", "raw aa0255 @",
                                    "msg {v=2} @", "unit {v=2} aa0255 @"}));
}

void TestLink::receiverClosingMidEmissionStopsTheRest()
{
    FakeLink link;
    link.connectNow();
    QVERIFY(link.setParseMode(QStringLiteral("hex"), json(kFooterFormat)));
    Transcript t(&link);
    // Connected after the Transcript, and Qt calls receivers in the order of connection, so "msg
    // {v=1}" is recorded before the close. After it neither the unit of the first frame nor
    // anything of the second, AA 02 55, may follow.
    connect(&link, &Link::messageReceived, &link, [&link] { link.close(); });
    link.receiveBytes(link.parser(), QByteArray::fromHex("AA0155AA0255"), 0);
    QCOMPARE(t.take(), (QStringList{"wire aa0155aa0255 @", "raw aa0155 @", "msg {v=1} @",
                                    "closed @", "disconnected"}));
}

void TestLink::idleFlushAfterSilenceRestartedByChunks()
{
    FakeLink link;
    QVERIFY(link.setParseMode(QStringLiteral("hex"), json(kIdleFormat)));
    Transcript t(&link);
    QElapsedTimer sinceLast;
    link.receiveBytes(link.parser(), QByteArray::fromHex("AA01"), 0);
    // Half of the 20 ms timeout. Had the second chunk not restarted the wait, the flush would come
    // about 10 ms after that chunk, well under the 19 ms checked below.
    QTest::qWait(10);
    QCOMPARE(t.lines, (QStringList{"wire aa01 @"})); // still waiting
    link.receiveBytes(link.parser(), QByteArray::fromHex("02"), 0);
    // Started after receiveBytes() returns, thus slightly later than the link's own wait; the
    // limit of 19 instead of 20 leaves room for that and for rounding to milliseconds.
    sinceLast.start();
    QTRY_COMPARE_WITH_TIMEOUT(t.lines.size(), 5, 2000);
    // Measured from the second chunk: the first chunk's wait was restarted.
    QVERIFY2(sinceLast.elapsed() >= 19, qPrintable(QString::number(sinceLast.elapsed())));
    QCOMPARE(t.take(), (QStringList{"wire aa01 @", "wire 02 @", "raw aa0102 @", "msg {v=1} @",
                                    "unit {v=1} aa0102 @"}));
    QTest::qWait(40);
    QVERIFY(t.lines.isEmpty()); // one flush only
}

void TestLink::parserWithoutWaitStopsItsTimer()
{
    FakeLink link;
    QVERIFY(link.setParseMode(QStringLiteral("hex"),
                              json(R"({"header":"AA","footer":"55","idleTimeout":20})")));
    // Looks at the timers below the link in the object tree, so the test can tell that no flush is
    // pending without waiting for one.
    auto activeTimers = [&link] {
        int n = 0;
        for (const QTimer *timer : link.findChildren<QTimer *>())
            n += timer->isActive() ? 1 : 0;
        return n;
    };
    link.receiveBytes(link.parser(), QByteArray::fromHex("AA01"), 0);
    QCOMPARE(activeTimers(), 1);
    link.receiveBytes(link.parser(), QByteArray::fromHex("55"), 0); // complete: no wait
    QCOMPARE(activeTimers(), 0);
}

void TestLink::datagramFlushedAtItsEnd()
{
    FakeLink link;
    QVERIFY(link.setParseMode(QStringLiteral("hex"), json(kIdleFormat)));
    Transcript t(&link);
    // The last argument 1 marks the end of a datagram, so the unfinished frame is emitted inside
    // this call. With 0 it would wait for the 20 ms of silence.
    link.receiveBytes(link.parser(), QByteArray::fromHex("AA07"), 1);
    QCOMPARE(t.take(), (QStringList{"wire aa07 @", "raw aa07 @", "msg {v=7} @",
                                    "unit {v=7} aa07 @"}));
    QTest::qWait(50);
    QVERIFY(t.lines.isEmpty()); // nothing left for an idle flush
}

void TestLink::lineDatagramDecodedWithTerminator()
{
    FakeLink link;
    // The terminator is given as the two characters backslash and n, not as a line feed byte.
    const QJsonObject config{{QStringLiteral("separator"), QStringLiteral(",")},
                             {QStringLiteral("terminator"), QStringLiteral("\\n")}};
    QVERIFY(link.setParseMode(QStringLiteral("line"), config));
    Transcript t(&link);
    link.receiveBytes(link.parser(), "a=1", 1);
    QCOMPARE(t.take(), (QStringList{"wire 613d31 @", "raw 613d31 @", "msg {a=1} @",
                                    "unit {a=1} 613d31 @"}));
    // As a chunk of a stream the same bytes wait for their terminator.
    link.receiveBytes(link.parser(), "b=2", 0);
    // Unterminated bytes of a stream are still shown as raw and as a unit, but with an empty
    // message and without a "msg" line.
    QCOMPARE(t.take(), (QStringList{"wire 623d32 @", "raw 623d32 @", "unit {} 623d32 @"}));
}

void TestLink::bytesAfterTheLastUnitAreAUnitOfTheirOwn()
{
    FakeLink link;
    QVERIFY(link.setParseMode(QStringLiteral("line"), {}));
    Transcript t(&link);
    // In line mode the raw line holds the whole chunk, and the units divide it without gap or
    // overlap: 4 bytes "a=1\n", 4 bytes "b=2\n" and the 4 bytes "rest".
    link.receiveBytes(link.parser(), "a=1\nb=2\nrest", 0);
    QCOMPARE(t.take(), (QStringList{"wire 613d310a623d320a72657374 @",
                                    "raw 613d310a623d320a72657374 @", "msg {a=1} @",
                                    "unit {a=1} 613d310a @", "msg {b=2} @",
                                    "unit {b=2} 623d320a @", "unit {} 72657374 @"}));
}

void TestLink::modbusRepliesAreEmittedOnePerReply()
{
    FakeLink link;
    link.connectNow();
    QVERIFY(link.setParseMode(QStringLiteral("modbus"), {}));
    auto rtu = [](const char *hex) -> QByteArray {
        const QByteArray body = QByteArray::fromHex(hex);
        return body + crc16Modbus(body);
    };
    // A reply does not say which register it is about, so the requests must be sent first. 0x0064
    // = 100 and 0x2A = 42 give hr100=42; 0x00C8 = 200 and 0x2B = 43 give hr200=43.
    QVERIFY(link.send(rtu("010300640001")));
    QVERIFY(link.send(rtu("020300C80001")));
    Transcript t(&link);
    const QByteArray reply1 = rtu("010302002A");
    const QByteArray reply2 = rtu("020302002B");
    link.receiveBytes(link.parser(), reply1 + reply2, 0);
    // Seven lines are due: one wire line, then raw, msg and unit for each of the two replies.
    QTRY_VERIFY_WITH_TIMEOUT(t.lines.size() >= 7, 1000);
    const QStringList lines = t.take();
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^raw "))),
             (QStringList{QStringLiteral("raw %1 @").arg(QString::fromLatin1(reply1.toHex())),
                          QStringLiteral("raw %1 @").arg(QString::fromLatin1(reply2.toHex()))}));
    QCOMPARE(lines.filter(QStringLiteral("unit")).size(), 2);
    QCOMPARE(lines.filter(QStringLiteral("hr100=42")).size(), 2); // message and unit
    QCOMPARE(lines.filter(QStringLiteral("hr200=43")).size(), 2);
    // take() empties the lines but not the sources, so the first one still belongs to the wire
    // line.
    QVERIFY(t.sources.first().fromModbusMaster);
}

void TestLink::rejectedFrameIsReported()
{
    FakeLink link;
    QVERIFY(link.setParseMode(QStringLiteral("hex"), json(kChecksumFormat)));
    Transcript t(&link);
    // 0xAA + 0x01 is 0xAB and the field alone is 0x01, so FF is wrong as a sum over either.
    link.receiveBytes(link.parser(), QByteArray::fromHex("AA01FF55"), 0);
    const QStringList lines = t.take();
    QCOMPARE(lines.value(0), QStringLiteral("wire aa01ff55 @"));
    QVERIFY2(lines.value(1).startsWith(QLatin1String("rejected")), qPrintable(lines.join('|')));
}

void TestLink::pendingFrameStateFollowsTheToken()
{
    FakeLink link;
    QVERIFY(link.setParseMode(QStringLiteral("hex"), json(kFooterFormat)));
    // The byte in the footer's place is 02, not 55, so all three bytes stay buffered.
    link.receiveBytes(link.parser(), QByteArray::fromHex("AA0102"), 0);
    const quint64 token = link.sourceFor().token;
    QCOMPARE(link.pendingFrameState(token).buffered, qint64(3));
    // An unknown token gives an empty state instead of that of the current stream; after the reset
    // below the old token is just as unknown.
    QCOMPARE(link.pendingFrameState(token + 1000).buffered, qint64(0));
    QCOMPARE(link.pendingFrameState(token + 1000).expected, 0);
    link.resetDefaultSource();
    QCOMPARE(link.pendingFrameState(token).buffered, qint64(0));
}

void TestLink::slaveAnswersAfterDelayInArrivalOrder()
{
    FakeLink link;
    link.connectNow();
    TestSlave slave(100);
    link.setModbusSlave(&slave);
    QVERIFY(link.setParseMode(QStringLiteral("modbus"), {}));
    QVERIFY(link.isModbusSlave());
    Transcript t(&link);
    QElapsedTimer clock;
    clock.start();
    const QByteArray q1 = withCrc(QByteArray::fromHex("010300000001"));
    const QByteArray other = withCrc(QByteArray::fromHex("020300000001")); // not for this slave
    const QByteArray q2 = withCrc(QByteArray::fromHex("010300010001"));
    // The request to address 2 shares a chunk with one for this slave. It is framed and reported
    // but gets no answer, which is why two replies are expected for three requests.
    link.receiveBytes(link.parser(), q1 + other, 0);
    link.receiveBytes(link.parser(), q2, 0);
    // The requests themselves are reported at once, each as it was framed.
    const auto hex = [](const QByteArray &b) { return QString::fromLatin1(b.toHex()); };
    QCOMPARE(t.take(), (QStringList{"wire " + hex(q1 + other) + " @", "raw " + hex(q1) + " @",
                                    "unit {} " + hex(q1) + " @", "raw " + hex(other) + " @",
                                    "unit {} " + hex(other) + " @", "wire " + hex(q2) + " @",
                                    "raw " + hex(q2) + " @", "unit {} " + hex(q2) + " @"}));
    QTRY_COMPARE_WITH_TIMEOUT(link.written.size(), 2, 3000);
    QVERIFY2(clock.elapsed() >= 100, qPrintable(QString::number(clock.elapsed())));
    // fromHex() skips the space, which only sets the value apart: 00 11 is 17, the content of
    // register 0.
    const QByteArray r1 = withCrc(QByteArray::fromHex("01030200 11"));
    const QByteArray r2 = withCrc(QByteArray::fromHex("01030200 12"));
    QCOMPARE(link.written, (QByteArrayList{r1, r2}));
    QCOMPARE(t.take(), (QStringList{"sent " + hex(r1) + " @", "sent " + hex(r2) + " @"}));
    QCOMPARE(slave.answerCount(), 2);
    QCOMPARE(slave.sentNotes.size(), 2);
    QVERIFY(slave.sentNotes.at(0).startsWith(QStringLiteral("发 01 03 02 00 11 ")));
    QVERIFY(slave.sentNotes.at(1).endsWith(QStringLiteral(" · 正常@")));
}

void TestLink::slaveAnswerWithoutDelayLeavesFromEventLoop()
{
    FakeLink link;
    link.connectNow();
    TestSlave slave(0);
    link.setModbusSlave(&slave);
    QVERIFY(link.setParseMode(QStringLiteral("modbus_tcp"), {}));
    // The header announces 6 bytes after its first 6, so 12 are needed and this chunk has 11; the
    // next call brings the last one.
    link.receiveBytes(link.parser(), QByteArray::fromHex("0007000000060103000000"), 0);
    link.receiveBytes(link.parser(), QByteArray::fromHex("01"), 0);
    // Even with a delay of 0 the answer must not leave from inside receiveBytes().
    QVERIFY(link.written.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(link.written, (QByteArrayList{QByteArray::fromHex("000700000005010302 0011")}),
                              2000);
}

void TestLink::slaveUnknownFunctionIsFramedAfterSilence()
{
    FakeLink link;
    link.connectNow();
    TestSlave slave(0);
    link.setModbusSlave(&slave);
    QVERIFY(link.setParseMode(QStringLiteral("modbus"), {}));
    QElapsedTimer clock;
    clock.start();
    link.receiveBytes(link.parser(), withCrc(QByteArray::fromHex("012B0E0100")), 0);
    // The function code comes back with its high bit set, 0x2B + 0x80 = 0xAB, followed by
    // exception 01, illegal function.
    QTRY_COMPARE_WITH_TIMEOUT(link.written, (QByteArrayList{QByteArray::fromHex("01AB019EF0")}), 2000);
    // The lower bound shows that the link waited for silence before it took the unknown request as
    // complete.
    QVERIFY2(clock.elapsed() >= 45, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(slave.exceptionCount(), 1);
}

void TestLink::slaveAnswerOfEndedPeerIsDropped()
{
    FakeLink link;
    link.connectNow();
    TestSlave slave(30);
    link.setModbusSlave(&slave);
    QVERIFY(link.setParseMode(QStringLiteral("modbus"), {}));
    const QByteArray q = withCrc(QByteArray::fromHex("010300000001"));
    link.receiveBytes(link.parser(), q, 0);
    link.resetDefaultSource(); // the stream reopened: its answers go with it
    // Longer than the 30 ms reply delay, so an answer still pending would have been written by
    // now.
    QTest::qWait(80);
    QVERIFY(link.written.isEmpty());

    // A closed link cannot take the answer: dropped without bytesSent or a note.
    link.receiveBytes(link.parser(), q, 0);
    // Set directly, not through close(), so the stream does not end: here the answer is lost
    // because the link is closed, not because its source is gone.
    link.open = false;
    Transcript t(&link);
    QTest::qWait(80);
    QVERIFY(t.lines.isEmpty());
    QVERIFY(slave.sentNotes.isEmpty());
    QCOMPARE(slave.answerCount(), 0);
}

void TestLink::sendRefusedWhenClosedOrEmpty()
{
    FakeLink link;
    Transcript t(&link);
    QVERIFY(!link.send("abc"));
    link.connectNow();
    // Discards the lines recorded so far, among them "connected", so the check below covers the
    // empty send alone.
    t.take();
    QVERIFY(!link.send(QByteArray()));
    QVERIFY(t.lines.isEmpty());
    QVERIFY(link.written.isEmpty());
}

void TestLink::failedWritesReport_data()
{
    QTest::addColumn<qint64>("takes");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("short") << qint64(4) << QString()
                           << QStringList{zh("error 只写入了 4/10 字节 @")};
    QTest::newRow("failed") << qint64(-1) << QString() << QStringList{zh("error 写入失败 @")};
    // With -2 the send still fails, but no error line is added to what the write has reported
    // itself.
    QTest::newRow("reported by the write") << qint64(-2) << QString() << QStringList();
    // The device would take every byte; the send fails only because this link has no endpoint
    // "dev9".
    QTest::newRow("foreign endpoint") << qint64(-100) << QStringLiteral("dev9")
                                      << QStringList{zh("error 此连接没有可指定的子通道 @dev9")};
}

void TestLink::failedWritesReport()
{
    QFETCH(qint64, takes);
    QFETCH(QString, endpoint);
    QFETCH(QStringList, expected);

    FakeLink link;
    link.connectNow();
    link.takes = takes;
    Transcript t(&link);
    QVERIFY(!link.send("0123456789", endpoint));
    QCOMPARE(t.take(), expected);
}

void TestLink::sendOnOwnStreamCarriesItsToken()
{
    FakeLink link;
    link.connectNow();
    Transcript t(&link, true);
    QVERIFY(link.send("hi"));
    QCOMPARE(t.take(), QStringList{QStringLiteral("sent 6869 @ #%1").arg(link.sourceFor().token)});
}

void TestLink::sendToAllPeersReportsEach()
{
    PeerLink link;
    link.connectNow();
    link.addPeer(QStringLiteral("a"));
    link.addPeer(QStringLiteral("b"));
    Transcript t(&link, true);
    QVERIFY(link.send("x"));
    QCOMPARE(t.take(), (QStringList{QStringLiteral("sent 78 @a #%1").arg(link.sourceToken("a")),
                                    QStringLiteral("sent 78 @b #%1").arg(link.sourceToken("b"))}));
    QVERIFY(link.send("y", QStringLiteral("b")));
    QCOMPARE(t.take(), QStringList{QStringLiteral("sent 79 @b #%1").arg(link.sourceToken("b"))});
    QVERIFY(!link.send("y", QStringLiteral("c")));
    QCOMPARE(t.take(), QStringList{zh("error 写入失败 @c")});
}

void TestLink::broadcastReportsPeersThatMissedIt()
{
    PeerLink link;
    link.connectNow();
    link.addPeer(QStringLiteral("a"));
    link.addPeer(QStringLiteral("b"));
    link.addPeer(QStringLiteral("c"));
    // Both shortfalls are told apart in the text: 0 becomes "0/3" bytes written, -1 a plain
    // failure. The send still succeeds, as a takes everything.
    link.partial = {{QStringLiteral("b"), 0}, {QStringLiteral("c"), -1}};
    Transcript t(&link);
    QVERIFY(link.send("abc"));
    QStringList lines = t.take();
    QCOMPARE(lines.first(), QStringLiteral("sent 616263 @a")); // announced for a only
    lines.removeFirst();
    // The shortfalls are handed over in a QHash, whose order is not defined, so the errors are
    // compared sorted.
    lines.sort();
    QCOMPARE(lines, (QStringList{zh("error 写入失败 @c"), zh("error 只写入了 0/3 字节 @b")}));

    // Nobody took it: one failure for the whole send.
    link.partial.insert(QStringLiteral("a"), 1);
    QVERIFY(!link.send("abc"));
    QCOMPARE(t.take(), QStringList{zh("error 写入失败 @")});
}

void TestLink::broadcastRecordsModbusRequestsOnlyWhereTaken()
{
    PeerLink link;
    link.connectNow();
    QVERIFY(link.setParseMode(QStringLiteral("modbus"), {}));
    link.addPeer(QStringLiteral("a"));
    link.addPeer(QStringLiteral("b"));
    // b gets 3 of the frame's 8 bytes and cannot answer it. A request recorded there would be
    // taken as the one a later reply of b belongs to.
    link.partial = {{QStringLiteral("b"), 3}};
    const QByteArray body = QByteArray::fromHex("010300640002");
    QVERIFY(link.send(body + crc16Modbus(body)));
    QCOMPARE(link.modbusRequestsFor(QStringLiteral("a"))->latestRead().size(), 1);
    QVERIFY(link.modbusRequestsFor(QStringLiteral("b"))->latestRead().isEmpty());
}

// The results are 0 for sent, 1 for busy and 2 for not sent, be it that the link is closed, the
// write falls short or the endpoint is unknown. A busy link must not reach writeRaw().
void TestLink::sendIfIdleAnswers()
{
    FakeLink link;
    QCOMPARE(link.sendIfIdle("a"), 2);
    link.connectNow();
    link.busy = true;
    QCOMPARE(link.sendIfIdle("a"), 1);
    QVERIFY(link.written.isEmpty());
    link.busy = false;
    QCOMPARE(link.sendIfIdle("a"), 0);
    link.takes = 0;
    QCOMPARE(link.sendIfIdle("a"), 2);
    QCOMPARE(link.sendIfIdle("a", QStringLiteral("nope")), 2);
}

void TestLink::mastersPerEndpoint()
{
    PeerLink link;
    link.connectNow();
    link.addPeer(QStringLiteral("a"));
    ModbusMaster *own = link.modbusMaster(QString());
    QCOMPARE(own->endpoint(), QString());
    ModbusMaster *a = link.modbusMaster(QStringLiteral("a"));
    QVERIFY(a != own);
    QCOMPARE(a->endpoint(), QStringLiteral("a"));
    QCOMPARE(link.modbusMaster(QStringLiteral("a")), a);
    const auto requests = link.modbusRequestsFor(QStringLiteral("a"));
    QVERIFY(requests != link.modbusRequests());
    QCOMPARE(link.modbusRequestsFor(QStringLiteral("a")), requests);
    QCOMPARE(link.modbusRequestsFor(QString()), link.modbusRequests());

    // The client of the endpoint goes: its master and request list go with it.
    QPointer<ModbusMaster> guard(a);
    link.dropPeer(QStringLiteral("a"));
    // Polled, so that a deletion deferred to the event loop is accepted as well.
    QTRY_VERIFY(guard.isNull());
    QVERIFY(link.modbusRequestsFor(QStringLiteral("a")) != requests);
    ModbusMaster *again = link.modbusMaster(QStringLiteral("a"));
    QVERIFY(again != nullptr && again != own);

    // A disconnection drops all endpoint masters, never the default one.
    QPointer<ModbusMaster> guardAgain(again);
    const auto shared = link.modbusRequests();
    link.close();
    QTRY_VERIFY(guardAgain.isNull());
    QCOMPARE(link.modbusMaster(QString()), own);
    QCOMPARE(link.modbusRequests(), shared); // reset in place, never replaced
}

void TestLink::receiverDeletingTheLinkEndsTheSend_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("signal");

    QTest::newRow("broadcast, deleted at the first peer's report")
        << QStringLiteral("broadcast") << QStringLiteral("sent");
    QTest::newRow("broadcast, deleted at the first peer that missed it")
        << QStringLiteral("partial") << QStringLiteral("error");
    QTest::newRow("slave answer, deleted when it is reported")
        << QStringLiteral("slave") << QStringLiteral("sent");
}

// A card may drop its link from inside any signal of it: the send must end there without
// touching the link again (sanitizer builds catch the stale read).
void TestLink::receiverDeletingTheLinkEndsTheSend()
{
    QFETCH(QString, path);
    QFETCH(QString, signal);

    // Declared before the link and on the stack, so it outlives the deletion and its notes can
    // still be read at the end.
    TestSlave slave(0);
    // Allocated with new because the receiver deletes it. Once `guard` is null the raw pointer
    // must not be used.
    auto *link = new PeerLink;
    QPointer<Link> guard(link);
    link->connectNow();
    if (path == QLatin1String("slave")) {
        link->setModbusSlave(&slave);
        QVERIFY(link->setParseMode(QStringLiteral("modbus"), {}));
    } else {
        link->addPeer(QStringLiteral("a"));
        link->addPeer(QStringLiteral("b"));
        link->addPeer(QStringLiteral("c"));
        if (path == QLatin1String("partial"))
            link->partial = {{QStringLiteral("b"), 0}, {QStringLiteral("c"), -1}};
    }
    int reports = 0;
    // Counts before it deletes. A further report would raise the count above 1: three peers could
    // each report "sent" in the broadcast row, and two could report an error in the partial one.
    const auto drop = [&reports, link] {
        ++reports;
        delete link;
    };
    if (signal == QLatin1String("sent"))
        connect(link, &Link::bytesSent, this, drop);
    else
        connect(link, &Link::errorOccurred, this, drop);

    if (path == QLatin1String("slave")) {
        link->receiveBytes(link->parser(), withCrc(QByteArray::fromHex("010300000001")), 0);
        // The answer leaves from the event loop, so the deletion happens here and not inside
        // receiveBytes().
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 2000);
        QTest::qWait(20); // nothing more is due from the gone link
    } else {
        // The result stays true although the link is gone when send() returns, since a had taken
        // all the bytes.
        QVERIFY(link->send("abc"));
        QVERIFY(guard.isNull());
    }
    QCOMPARE(reports, 1);
    // The answer did go out: the slave still logs it.
    QCOMPARE(slave.sentNotes.size(), path == QLatin1String("slave") ? 1 : 0);
}

// Runs the tests under a QCoreApplication, whose event loop the timers need. The moc file has to
// be included because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
