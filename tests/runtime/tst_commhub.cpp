/*
 * Registers links with a CommHub, makes them connect, deliver, close or vanish, and compares what
 * the hub re-emits with an expected transcript. FakeLink lets a test fire link signals by hand,
 * while the CAN, serial and UDP tests run real link classes over virtual buses, virtual ports or
 * datagrams handed in directly. A HubTranscript turns the hub's signals into text lines, and
 * take() returns and clears them, so the next comparison covers only what came after. Every test
 * builds its own hub, so no registration carries over. Results that need the event loop are
 * awaited with a spy or a QTRY macro.
 */
#include "hubtestkit.h"

#include "comm/can/canlink.h"
#include "comm/link/seriallink.h"
#include "comm/link/udplink.h"
#include "comm/link/virtualserialpair.h"
#include "core/can/canchanneltarget.h"
#include "runtime/commhub.h"
#include "runtime/sourcearbiter.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

using namespace vtl;
using hubtest::FakeLink;
using hubtest::HubTranscript;

namespace {

// The card id is fixed to "card", the id under which several tests register their link. For
// received and sent data a token of 0 makes the hub put in another source, so a test that wants
// its source back unchanged has to pass a non-zero token, such as 42 or 7.
DataSource source(quint64 token, const QString &subchannel = QString(), const QString &peer = QString())
{
    DataSource s;
    s.cardId = QStringLiteral("card");
    s.token = token;
    s.subchannel = subchannel;
    s.peer = peer;
    return s;
}

Message message(const QString &name, const QVariant &value)
{
    Message m;
    m.set(name, value);
    return m;
}

// Links opened with these settings share one device name, so a frame sent by one can be received
// by another in the same process. That lets a link outside the hub feed one that is registered.
CanSettings virtualBus(bool fd = false)
{
    CanSettings settings;
    settings.adapter = kAdapterVirtual;
    settings.device = QStringLiteral("HubBus");
    settings.canFd = fd;
    return settings;
}

// The spy is created before open() so that a connection made inside that call is not missed. A
// link that is already connected skips the wait, otherwise up to 5000 ms are allowed. The closing
// isConnected() makes the result rest on the link's state and not merely on a signal having
// arrived.
bool openCan(CanLink &link, const CanSettings &settings)
{
    QSignalSpy connected(&link, &Link::connectedChanged);
    QString error;
    if (!link.open(settings, QString(), QString(), QString(), &error)) {
        qWarning("open failed: %s", qPrintable(error));
        return false;
    }
    return (link.isConnected() || connected.wait(5000)) && link.isConnected();
}

bool openVirtual(SerialLink &link, const QString &port, QString *error = nullptr)
{
    SerialSettings settings;
    settings.portName = port;
    return link.open(settings, error);
}

// Binding to port 0 lets the system choose an unused port. The probe is destroyed on return, which
// releases the port so that the link under test can bind it.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

} // namespace

// Qt Test calls each private slot as a test. A slot whose name ends in _data supplies the rows
// that the slot of the same name fetches, so the two must be renamed together, and each QFETCH
// variable must match a column name and type.
class TestCommHub : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void relaysEveryLinkSignalWithItsSource()
    {
        CommHub hub;
        FakeLink link;
        hub.addLink(&link, QStringLiteral("card"));
        // The transcript is attached after addLink(), so the linksChanged caused by the
        // registration is not among the ten lines compared below.
        HubTranscript t(&hub);
        const DataSource peer = source(42, QStringLiteral("10.0.0.1:502"), QStringLiteral("peer"));
        FrameNotice notice;
        notice.reason = FrameNotice::ChecksumMismatch;

        // The relay is synchronous: no event loop runs between these emissions and the comparison,
        // so the expected list has to keep exactly this order.
        Q_EMIT link.streamClosed(peer);
        Q_EMIT link.wireReceived(QByteArray("\x01\x02", 2), peer);
        Q_EMIT link.unitReceived(QByteArray("ab"), message(QStringLiteral("x"), 1), peer);
        Q_EMIT link.frameRejected(notice, peer);
        Q_EMIT link.messageReceived(message(QStringLiteral("y"), 2), peer);
        Q_EMIT link.rawReceived(QByteArray("r"), peer);
        Q_EMIT link.bytesSent(QByteArray("s"), peer);
        Q_EMIT link.errorOccurred(QStringLiteral("bad"), QStringLiteral("ep1"));
        Q_EMIT link.warningMessage(QStringLiteral("careful"), QStringLiteral("ep2"));
        Q_EMIT link.infoMessage(QStringLiteral("note"), QString());

        // Each bracket holds card id, sub-channel, peer and encoding, and bytes are printed in
        // hex, so "ab" reads 6162. The first seven lines carry the emitted source as it was. For
        // the last three the source is made from the link's card id and the endpoint text: "ep1"
        // lands in the sub-channel place, and an empty endpoint leaves it blank.
        QCOMPARE(t.lines, (QStringList{
                              "streamClosed fake [card|10.0.0.1:502|peer|utf-8]",
                              "wire 0102 [card|10.0.0.1:502|peer|utf-8]",
                              "unit 6162 {x=1} [card|10.0.0.1:502|peer|utf-8]",
                              "rejected 2 [card|10.0.0.1:502|peer|utf-8]",
                              "message {y=2} [card|10.0.0.1:502|peer|utf-8]",
                              "raw 72 [card|10.0.0.1:502|peer|utf-8]",
                              "sent 73 [card|10.0.0.1:502|peer|utf-8]",
                              "linkError bad [card|ep1||utf-8]",
                              "linkWarning careful [card|ep2||utf-8]",
                              "linkInfo note [card|||utf-8]",
                          }));
        // The transcript lines leave out the token, so it is checked separately: indexes 0 to 6
        // are the stream and data signals, 7 to 9 the status signals.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(t.sources.at(i).token, quint64(42));
        // Status lines name an endpoint, not an origin.
        for (int i = 7; i < 10; ++i)
            QCOMPARE(t.sources.at(i).token, quint64(0));
    }

    // Received and sent data always name their origin: a token of 0 stands for the
    // link's default peer; a source with a token passes as it is.
    void tokenZeroBecomesTheDefaultPeer_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<bool>("withToken");
        // Three signals, each with and without a token, give six rows. The signal name picks the
        // emission in the test, where a name other than "message" or "raw" falls through to
        // bytesSent, so a new row also needs its own branch there.
        for (const char *name : {"message", "raw", "sent"}) {
            QTest::addRow("%s without token", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s with token", name) << QString::fromLatin1(name) << true;
        }
    }

    void tokenZeroBecomesTheDefaultPeer()
    {
        QFETCH(QString, signal);
        QFETCH(bool, withToken);
        CommHub hub;
        FakeLink link;
        hub.addLink(&link, QStringLiteral("card"));
        HubTranscript t(&hub);
        DataSource emitted = source(withToken ? 7 : 0, QStringLiteral("sub"), QStringLiteral("p"));
        // The card id differs from the registered one on purpose. With token 7 "other" must come
        // out untouched; with token 0 it must give way to "card", which tells a replaced source
        // from one that was merely given a new token.
        emitted.cardId = QStringLiteral("other");
        if (signal == QLatin1String("message"))
            Q_EMIT link.messageReceived(message(QStringLiteral("v"), 1), emitted);
        else if (signal == QLatin1String("raw"))
            Q_EMIT link.rawReceived("x", emitted);
        else
            Q_EMIT link.bytesSent("x", emitted);
        QCOMPARE(t.sources.size(), 1);
        const DataSource got = t.sources.first();
        if (withToken) {
            QCOMPARE(got.token, quint64(7));
            QCOMPARE(got.cardId, QStringLiteral("other"));
            QCOMPARE(got.subchannel, QStringLiteral("sub"));
            return;
        }
        // sourceFor(nullptr) yields the link's default source. Its token is checked to be non-zero
        // first, since otherwise the comparison with the relayed token would also hold if nothing
        // had been replaced.
        const DataSource fallback = link.sourceFor(nullptr);
        QVERIFY(fallback.token != 0);
        QCOMPARE(got.token, fallback.token);
        // The whole source is replaced, not only the token.
        QCOMPARE(got.cardId, QStringLiteral("card"));
        QCOMPARE(got.subchannel, QString());
        QCOMPARE(got.peer, QString());
    }

    void registeringTwiceChangesNothing()
    {
        CommHub hub;
        FakeLink link;
        // The link has an id of its own before it is registered, so the test can tell whether
        // addLink() keeps or overwrites it.
        link.setCardId(QStringLiteral("own"));
        HubTranscript t(&hub);
        hub.addLink(&link, QString());
        QCOMPARE(link.cardId(), QStringLiteral("own")); // an empty card id keeps the link's
        QCOMPARE(t.take(), QStringList{"linksChanged"});
        // The second registration is ignored as a whole: the non-empty id "new" does not rename
        // the link, no linksChanged follows, and the signals are not connected again. A doubled
        // connection would show up as two lines for the single rawReceived below.
        hub.addLink(&link, QStringLiteral("new"));
        QCOMPARE(link.cardId(), QStringLiteral("own"));
        QVERIFY(t.lines.isEmpty());
        Q_EMIT link.rawReceived("a", source(3));
        QCOMPARE(t.lines.size(), 1); // relayed once

        // A null link is ignored without any announcement, so the transcript keeps the one line it
        // had.
        hub.addLink(nullptr, QStringLiteral("x"));
        QCOMPARE(t.lines.size(), 1);
    }

    void connectionChangesAreAnnounced()
    {
        CommHub hub;
        FakeLink link;
        link.name = QStringLiteral("COM7");
        hub.addLink(&link, QStringLiteral("card"));
        HubTranscript t(&hub);
        link.connectNow();
        // The order is part of the contract: the link's own event comes first, then the state of
        // the hub as a whole, then linksChanged. A receiver of linksChanged has thus already been
        // told of the new connection.
        QCOMPARE(t.take(), (QStringList{"linkConnected COM7 [card|||utf-8]", "connectionStateChanged 1",
                                        "linksChanged"}));
        // A change in the ability to send leaves the connection state as it was, so linksChanged
        // is the only line.
        Q_EMIT link.canSendChanged();
        QCOMPARE(t.take(), QStringList{"linksChanged"});
        link.close();
        QCOMPARE(t.take(), (QStringList{"linkDisconnected COM7 [card|||utf-8]", "connectionStateChanged 0",
                                        "linksChanged"}));
    }

    void destroyedLinkIsPrunedAndAnnounced()
    {
        CommHub hub;
        FakeLink kept;
        kept.connectNow();
        // Created on the heap so that the test can destroy it while it is still registered and
        // connected.
        auto *gone = new FakeLink;
        gone->connectNow();
        hub.addLink(&kept, QStringLiteral("a"));
        hub.addLink(gone, QStringLiteral("b"));
        QCOMPARE(hub.connectedLinks(QString()).size(), 2);
        HubTranscript t(&hub);
        delete gone;
        // The number is the state of the whole hub, not of the link that went: `kept` is still
        // connected, so it reads 1. No linkDisconnected line appears for a destroyed link, so a
        // receiver learns of it through linksChanged.
        QCOMPARE(t.take(), (QStringList{"connectionStateChanged 1", "linksChanged"}));
        QCOMPARE(hub.connectedLinks(QString()), QList<Link *>{&kept});

        // The last connected link going away leaves nothing connected.
        auto *last = new FakeLink;
        hub.addLink(last, QStringLiteral("c"));
        kept.close();
        last->connectNow();
        // Throws away the lines from adding `last`, closing `kept` and connecting `last`, so that
        // the next comparison holds just what the deletion causes.
        t.take();
        delete last;
        QCOMPARE(t.take(), (QStringList{"connectionStateChanged 0", "linksChanged"}));
        QVERIFY(!hub.hasConnectedLink());
    }

    void removedLinkIsNoLongerRelayed()
    {
        CommHub hub;
        FakeLink link;
        link.connectNow();
        hub.addLink(&link, QStringLiteral("card"));
        HubTranscript t(&hub);
        hub.removeLink(&link);
        // The hub counts registered links only. Its state drops to 0 here although the link itself
        // stays connected, as the next check shows.
        QCOMPARE(t.take(), (QStringList{"connectionStateChanged 0", "linksChanged"}));
        QVERIFY(link.isConnected()); // neither closed
        QCOMPARE(link.cardId(), QStringLiteral("card")); // nor renamed
        // Both a data signal and a disconnection are tried after the removal, since each would
        // leave a line if its connection to the hub had survived.
        Q_EMIT link.rawReceived("a", source(3));
        link.close();
        QVERIFY(t.lines.isEmpty());
        QVERIFY(hub.connectedLinks(QString()).isEmpty());
        // Registered again, it is relayed again.
        hub.addLink(&link, QString());
        // The link was closed while unregistered, so connecting it now is a real change.
        // Registration has already put linksChanged at index 0, which places linkConnected at
        // index 1.
        link.connectNow();
        QCOMPARE(t.names().first(), QStringLiteral("linksChanged"));
        QCOMPARE(t.names().at(1), QStringLiteral("linkConnected fake"));
        hub.removeLink(nullptr);
    }

    void connectedLinksSelectTheCard_data()
    {
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QStringList>("expected");
        // The expected lists follow the order of registration, not of name or card. An empty id
        // and "@all" both select every connected link, whereas "@ALL" is compared as an ordinary
        // card id and matches just the link registered under it.
        QTest::newRow("empty") << QString() << QStringList{"a1", "b", "a2", "@ALL"};
        QTest::newRow("@all") << QStringLiteral("@all") << QStringList{"a1", "b", "a2", "@ALL"};
        QTest::newRow("capitals are a card id") << QStringLiteral("@ALL") << QStringList{"@ALL"};
        QTest::newRow("one card") << QStringLiteral("a") << QStringList{"a1", "a2"};
        QTest::newRow("case-sensitive") << QStringLiteral("A") << QStringList{};
        QTest::newRow("unknown") << QStringLiteral("zz") << QStringList{};
    }

    void connectedLinksSelectTheCard()
    {
        QFETCH(QString, cardId);
        QFETCH(QStringList, expected);
        CommHub hub;
        // `closed` is registered under card "a" between `b` and `a2` but is never connected. It
        // must therefore be absent even from the row that asks for "a", which expects a1 and a2.
        FakeLink a1, b, closed, a2, upper;
        a1.name = QStringLiteral("a1");
        b.name = QStringLiteral("b");
        a2.name = QStringLiteral("a2");
        upper.name = QStringLiteral("@ALL");
        for (FakeLink *l : {&a1, &b, &a2, &upper})
            l->connectNow();
        hub.addLink(&a1, QStringLiteral("a"));
        hub.addLink(&b, QStringLiteral("b"));
        hub.addLink(&closed, QStringLiteral("a"));
        hub.addLink(&a2, QStringLiteral("a"));
        hub.addLink(&upper, QStringLiteral("@ALL"));
        QStringList got;
        for (Link *l : hub.connectedLinks(cardId))
            got << l->description();
        QCOMPARE(got, expected);
        QVERIFY(hub.hasConnectedLink());
    }

    void closeAllClosesEveryLiveLink()
    {
        CommHub hub;
        FakeLink first;
        auto *second = new FakeLink;
        FakeLink third;
        for (FakeLink *l : {&first, second, &third}) {
            l->connectNow();
            hub.addLink(l, QStringLiteral("c"));
        }
        // Closing the first releases the second on the way: the walk goes on.
        first.onClose = [&second] {
            // This runs inside closeAll(), while the hub is still walking its links, so the walk
            // must not touch the deleted one afterwards. Setting the pointer to null makes a
            // second call of the handler harmless, because deleting null does nothing.
            delete second;
            second = nullptr;
        };
        HubTranscript t(&hub);
        hub.closeAll();
        QVERIFY(!first.isConnected());
        QVERIFY(!third.isConnected());
        QVERIFY(!hub.hasConnectedLink());
        // One linksChanged for closing `first`, one for the destruction of `second` and one for
        // closing `third` make three.
        QCOMPARE(t.lines.count(QStringLiteral("linksChanged")), 3);
        // Closed links stay registered and come back through the hub.
        third.connectNow();
        // `first` is under card "c" too but was not connected again, so `third` stands alone in
        // the result.
        QCOMPARE(hub.connectedLinks(QStringLiteral("c")), QList<Link *>{&third});
    }

    void linkForSourceFindsTheIssuer()
    {
        CommHub hub;
        FakeLink a, b;
        // Both links get the same card id, so the card cannot decide between them and the lookup
        // has to go by token.
        hub.addLink(&a, QStringLiteral("card"));
        hub.addLink(&b, QStringLiteral("card"));
        // The endpoint is registered first because the source and the token read below belong to
        // it. The non-zero check makes sure that a token was really issued.
        a.registerSource(a.parser(), QStringLiteral("ep"), QStringLiteral("peer"));
        const DataSource fromB = b.sourceFor(nullptr);
        const DataSource fromA = a.sourceForEndpoint(QStringLiteral("ep"));
        const quint64 tokenA = a.sourceToken(QStringLiteral("ep"));
        QVERIFY(tokenA != 0);

        DataSource s = fromB;
        QCOMPARE(hub.linkForSource(s), &b);
        s = fromA;
        s.token = tokenA;
        QCOMPARE(hub.linkForSource(s), &a);
        s.subchannel.clear(); // no sub-channel named: the token alone
        QCOMPARE(hub.linkForSource(s), &a);
        // The token still belongs to `a`, but a sub-channel that is named must match as well.
        // Leaving it empty was accepted above, while a wrong name gives null.
        s.subchannel = QStringLiteral("other");
        QCOMPARE(hub.linkForSource(s), nullptr);
        s = fromB;
        s.token = nextToken(); // issued by no link, though the card matches
        QCOMPARE(hub.linkForSource(s), nullptr);
        s = fromB;
        // The token is one that `b` issued, yet a card id that does not match rules the link out.
        // Card, token and any named sub-channel all have to agree.
        s.cardId = QStringLiteral("elsewhere");
        QCOMPARE(hub.linkForSource(s), nullptr);
    }

    void defaultParserAndInstanceId_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QJsonObject>("config");
        const QJsonObject config{{QStringLiteral("separator"), QStringLiteral(";")}};
        // The two keys are judged separately. A parser that is missing or not a string falls back
        // to "line", and a configuration that is not an object becomes empty, without spoiling a
        // valid parser beside it: the last row keeps "json".
        QTest::newRow("both") << QJsonObject{{QStringLiteral("parser"), QStringLiteral("csv")},
                                             {QStringLiteral("parserConfig"), config}}
                              << QStringLiteral("csv") << config;
        QTest::newRow("missing") << QJsonObject{} << QStringLiteral("line") << QJsonObject{};
        QTest::newRow("number") << QJsonObject{{QStringLiteral("parser"), 3}} << QStringLiteral("line")
                                << QJsonObject{};
        QTest::newRow("config not an object")
            << QJsonObject{{QStringLiteral("parser"), QStringLiteral("json")},
                           {QStringLiteral("parserConfig"), QStringLiteral("x")}}
            << QStringLiteral("json") << QJsonObject{};
    }

    void defaultParserAndInstanceId()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, parser);
        QFETCH(QJsonObject, config);
        CommHub hub;
        // A fresh hub already has the parser "line" and a serial pair, before anything is
        // configured.
        QCOMPARE(hub.defaultParser(), QStringLiteral("line"));
        QVERIFY(hub.serialPair());
        const QString first = hub.instanceId();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(first).hasMatch());
        QCOMPARE(hub.instanceId(), first);
        hub.setDefaultParser(object);
        QCOMPARE(hub.defaultParser(), parser);
        QCOMPARE(hub.defaultParserConfig(), config);
        // The id is 16 lower-case hex digits and stays the same from one read to the next.
        // setDefaultParser() must change it even when the settings end up equal to the defaults,
        // as in the "missing" row, so a new id does not prove that the parser differs.
        const QString second = hub.instanceId();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(second).hasMatch());
        QVERIFY(second != first);
        QCOMPARE(hub.instanceId(), second);
    }

    void canLinkAnnouncesItselfFirst()
    {
        CommHub hub;
        CanLink can(nullptr, QStringLiteral("CAN0"));
        hub.addLink(&can, QStringLiteral("canCard"));
        HubTranscript t(&hub);
        QVERIFY(openCan(can, virtualBus()));
        // canLinkConnected must come before the general linkConnected, so that CAN receivers hear
        // of the link first. Only the first four lines are compared, which leaves room for later
        // ones. The device name HubBus shows in lower case in the description.
        QCOMPARE(t.names().mid(0, 4), (QStringList{"canLinkConnected", "linkConnected 虚拟 CAN hubbus",
                                                   "connectionStateChanged 1", "linksChanged"}));
        QCOMPARE(t.sources.first().subchannel, QStringLiteral("CAN0"));
        QVERIFY(t.sources.first().fromCan);
    }

    void canSignalsAreRelayedWithTheDefaultSource()
    {
        CommHub hub;
        // The sender is never registered, so the frames seen on the hub can come from the receiver
        // alone.
        CanLink sender(nullptr, QStringLiteral("CAN0"));
        CanLink receiver(nullptr, QStringLiteral("CAN1"));
        hub.addLink(&receiver, QStringLiteral("rx"));
        QVERIFY(openCan(sender, virtualBus()));
        QString error;
        // The signal text describes A in message 0x100 as 8 bits from bit 0, little-endian and
        // unsigned. The single data byte 0x05 sent below therefore decodes to 5, published under
        // both "0x100.A" and "A".
        QVERIFY2(receiver.open(virtualBus(), QString(), QStringLiteral("0x100 A : 0|8@1+"), QString(), &error),
                 qPrintable(error));
        // open() may return before the link is connected. The frame must not be sent until the
        // receiver is on the bus, or the wait for the decoded line would run out.
        QTRY_VERIFY(receiver.isConnected());
        HubTranscript t(&hub);
        QSignalSpy frames(&hub, &CommHub::canFrames);
        CanFrame frame;
        frame.id = 0x100;
        frame.data = QByteArray("\x05", 1);
        auto prepared = sender.prepareFrame(frame, &error);
        QVERIFY2(prepared, qPrintable(error));
        QVERIFY2(sender.sendCopy(*prepared, &error), qPrintable(error));
        QTRY_VERIFY2(t.names().contains(QStringLiteral("canFrameDecoded {0x100.A=5,A=5}")),
                     qPrintable(t.lines.join(QLatin1Char('\n'))));
        QCOMPARE(frames.first().at(0).value<CanLink *>(), &receiver);
        // Argument 0 of canFrames is the link and argument 3 the source. The source must carry the
        // token of the receiver's default source, so the frames can be traced back to their link.
        const DataSource relayed = frames.first().at(3).value<DataSource>();
        QCOMPARE(relayed.cardId, QStringLiteral("rx"));
        QVERIFY(relayed.fromCan);
        QCOMPARE(relayed.token, receiver.sourceFor(nullptr).token);

        // These two are emitted by hand to test the relay alone. SendStatus::Skipped is printed as
        // the number 1, and the last two lines are compared because the frame traffic has already
        // filled the earlier ones.
        Q_EMIT receiver.periodicResult(17, SendStatus::Skipped, QStringLiteral("e"));
        Q_EMIT receiver.legacyCyclesChanged();
        QCOMPARE(t.lines.mid(t.lines.size() - 2),
                 (QStringList{"canPeriodicResult 17 1 e", "canLegacyCyclesChanged"}));
    }

    void canLinksKeepChannelsTheLinkSendsTo_data()
    {
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("every card, any channel") << QString() << QString() << QStringList{"CAN0", "CAN1"};
        QTest::newRow("@all, one channel") << QStringLiteral("@all") << QStringLiteral("CAN1")
                                           << QStringList{"CAN1"};
        QTest::newRow("card and its channel") << QStringLiteral("c0") << QStringLiteral("CAN0")
                                              << QStringList{"CAN0"};
        QTest::newRow("card and another channel") << QStringLiteral("c0") << QStringLiteral("CAN1")
                                                  << QStringList{};
        QTest::newRow("plain link's card") << QStringLiteral("plain") << QString() << QStringList{};
    }

    void canLinksKeepChannelsTheLinkSendsTo()
    {
        QFETCH(QString, cardId);
        QFETCH(QString, channel);
        QFETCH(QStringList, expected);
        CommHub hub;
        FakeLink plain;
        plain.connectNow();
        CanLink can0(nullptr, QStringLiteral("CAN0"));
        CanLink can1(nullptr, QStringLiteral("CAN1"));
        // Shares card "c1" and channel CAN1 with `can1` but is never opened. If unconnected links
        // were let through, the first two rows would show CAN1 twice.
        CanLink closed(nullptr, QStringLiteral("CAN1"));
        hub.addLink(&plain, QStringLiteral("plain"));
        hub.addLink(&can0, QStringLiteral("c0"));
        hub.addLink(&closed, QStringLiteral("c1"));
        hub.addLink(&can1, QStringLiteral("c1"));
        QVERIFY(openCan(can0, virtualBus()));
        QVERIFY(openCan(can1, virtualBus()));
        QStringList got;
        for (CanLink *l : hub.canLinks(CanChannelTarget{cardId, channel}))
            got << l->defaultSubchannel();
        QCOMPARE(got, expected);
    }

    // Two serial cards of one page joined by the hub's virtual pair.
    void virtualSerialPairClaimsAndRefuses()
    {
        CommHub hub;
        SerialLink a(nullptr, hub.serialPair());
        SerialLink again(nullptr, hub.serialPair());
        SerialLink orphan;
        QString error;
        QVERIFY2(openVirtual(a, QStringLiteral("virtual:A"), &error), qPrintable(error));
        // Index 0 of the pair is end A. A successful open claims that end for the link, and the
        // claim is what turns away the second link below.
        QCOMPARE(hub.serialPair()->ends[0].data(), &a);
        QVERIFY(!openVirtual(again, QStringLiteral("virtual:A"), &error));
        QCOMPARE(error, QStringLiteral("虚拟串口 A 已由另一张连接卡片打开"));
        // `orphan` was built without a pair, so it is refused although end B is free, and with a
        // message of its own.
        QVERIFY(!openVirtual(orphan, QStringLiteral("virtual:B"), &error));
        QCOMPARE(error, QStringLiteral("虚拟串口需要工程内的连接卡片"));
        // A alone has nobody to talk to.
        QVERIFY(!a.canSendTo(QString()));
        // Closing gives the end back, so the link that was refused before can now open the same
        // port.
        a.close();
        QVERIFY(hub.serialPair()->ends[0].isNull());
        QVERIFY2(openVirtual(again, QStringLiteral("virtual:A"), &error), qPrintable(error));
    }

    void virtualSerialPairDelivers()
    {
        CommHub hub;
        SerialLink a(nullptr, hub.serialPair());
        SerialLink b(nullptr, hub.serialPair());
        hub.addLink(&a, QStringLiteral("cardA"));
        hub.addLink(&b, QStringLiteral("cardB"));
        QVERIFY(openVirtual(a, QStringLiteral("virtual:A")));
        // Attached once A is open and before B opens, so the single signal counted is the one
        // caused by B's arrival.
        QSignalSpy aCanSend(&a, &Link::canSendChanged);
        HubTranscript t(&hub);
        QVERIFY(openVirtual(b, QStringLiteral("virtual:B")));
        QCOMPARE(aCanSend.size(), 1);
        QVERIFY(a.canSendTo(QString()));
        // Both ends report the same token for the unnamed endpoint, while a named endpoint gives
        // 0.
        QCOMPARE(a.sendToken(QString()), b.sendToken(QString()));
        QCOMPARE(a.sendToken(QStringLiteral("x")), quint64(0));
        t.take();
        QVERIFY(a.send("k=5\n"));
        // The text arrives through the event loop, so it has to be awaited. The default line
        // parser turns "k=5" into one value, and the message names cardB because the receiving end
        // is its origin.
        QTRY_VERIFY(t.names().contains(QStringLiteral("message {k=5}")));
        const qsizetype at = t.names().indexOf(QStringLiteral("message {k=5}"));
        QCOMPARE(t.lines.at(at), QStringLiteral("message {k=5} [cardB|||utf-8]"));

        // Closed at the far end, A can no longer send.
        b.close();
        QVERIFY(!a.canSendTo(QString()));
        QVERIFY(!a.send("x\n"));
    }

    void virtualSerialPairDropsBytesAcrossAReconnect()
    {
        CommHub hub;
        SerialLink a(nullptr, hub.serialPair());
        SerialLink b(nullptr, hub.serialPair());
        hub.addLink(&b, QStringLiteral("cardB"));
        QVERIFY(openVirtual(a, QStringLiteral("virtual:A")));
        QVERIFY(openVirtual(b, QStringLiteral("virtual:B")));
        QSignalSpy received(&hub, &CommHub::rawReceived);
        // send() succeeds at once, but the bytes reach B only when the event loop runs. B is
        // closed and opened again before that, so they belong to a connection that has ended and
        // must not turn up in the new one.
        QVERIFY(a.send("old\n"));
        b.close(); // before the queued delivery runs
        QVERIFY(openVirtual(b, QStringLiteral("virtual:B")));
        QVERIFY(a.send("new\n"));
        QTRY_COMPARE(received.size(), 1);
        // Runs the event loop a little longer so that a late "old" delivery would still be
        // counted. Without the pause the size check would merely repeat the one before it.
        QTest::qWait(20);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toByteArray(), QByteArray("new\n"));
    }

    // A stream of new UDP senders: each one that the link forgets is forgotten by the
    // value arbiters too, so per-peer state stays bounded.
    void closedStreamsPruneArbiterSources()
    {
        CommHub hub;
        UdpLink link;
        QString error;
        QVERIFY2(link.configure(freeUdpPort(), QString(), 0, &error), qPrintable(error));
        hub.addLink(&link, QStringLiteral("udp"));
        SourceArbiter arbiter;
        int offers = 0;
        // Each message becomes a sample offered to the arbiter together with its source, which
        // makes the arbiter hold state for each sender.
        connect(&hub, &CommHub::messageReceived, this, [&](const Message &m, const DataSource &s) {
            PointState sample;
            sample.value = m.value(QStringLiteral("v"));
            sample.source = s;
            sample.quality = PointQuality::Valid;
            arbiter.offer(sample);
            ++offers;
        });
        int closed = 0;
        connect(&hub, &CommHub::streamClosed, this, [&](const DataSource &s, Link *from) {
            QCOMPARE(from, &link);
            // The link tells of a forgotten peer through streamClosed, and the token is what the
            // arbiter's entry is dropped by. Without this call otherSources would grow with every
            // new sender.
            arbiter.forgetToken(s.token);
            ++closed;
        });
        constexpr int kSenders = 100000;
        qsizetype most = 0;
        for (int i = 0; i < kSenders; ++i) {
            // 127.0.0.0/8 only: every sender is a distinct loopback address and port.
            const QHostAddress sender(quint32((127u << 24) | quint32(1 + i / 50000)));
            link.handleDatagram(sender, quint16(1024 + i % 50000), QByteArray("v=1\n"));
            most = std::max(most, arbiter.otherSources.size());
        }
        QCOMPARE(offers, kSenders);
        QVERIFY2(most <= UdpLink::kMaxPeers, qPrintable(QString::number(most)));
        // At most kMaxPeers senders may still be remembered at this point, so at least the rest
        // must have been closed. Closing the link then ends those too, which empties the arbiter.
        QVERIFY(closed >= kSenders - UdpLink::kMaxPeers);
        link.close();
        QVERIFY(arbiter.otherSources.isEmpty());
    }
};

// Creates a QCoreApplication, whose event loop the queued deliveries and waits rely on. The moc
// include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCommHub)
#include "tst_commhub.moc"
