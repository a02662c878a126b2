// The MQTT link against a scripted broker: retransmission, refused subscriptions,
// duplicate QoS 2 deliveries, flow limits and malformed input.
#include "fakebroker.h"
#include "linkwatch.h"
#include "comm/link/linktestkit.h"

#include <QRegularExpression>
#include <QTest>

using namespace vtl;
using namespace mqtttest;

namespace {

// Expected start of the error after a lost session; where the link knows a reason, ": " and the
// reason follow.
const QString kReconnecting = QString::fromUtf8("MQTT 连接断开，正在重连");

// The fixed publish topic "dev/cmd" comes back in the expected errors as " @dev/cmd". The session
// id is left unset; a test that needs one adds it.
MqttSettings fakeBrokerSettings(const FakeBroker &broker, int qos, const QStringList &subscribe = {})
{
    MqttSettings s;
    s.port = broker.port();
    s.clientId = QStringLiteral("panel-7");
    s.publishTopic = QStringLiteral("dev/cmd");
    s.subscribeTopics = subscribe;
    s.qos = qos;
    return s;
}

// For the first connection of a test: it looks for a `true` anywhere in the history, so after a
// drop it would return at once. Tests that expect a refusal call configure() themselves, as this
// would wait out its five seconds.
bool connectTo(MqttLink &link, const MqttSettings &settings, LinkWatch &watch)
{
    QString error;
    if (!link.configure(settings, &error)) {
        qWarning("configure: %s", qPrintable(error));
        return false;
    }
    return QTest::qWaitFor([&] { return watch.connected.contains(true); }, 5000);
}

// Builds what the broker would send to the link. At QoS 0 the callers pass id 0, because such a
// publish carries no packet id.
QByteArray publishPacket(const QString &topic, const QByteArray &payload, int qos, quint16 id)
{
    MqttPublish p;
    p.topic = topic;
    p.payload = payload;
    p.qos = qos;
    p.packetId = id;
    return mqttPublishPacket(p);
}

} // namespace

// The tests compare three records: the packets the broker saw, the connection changes and the
// errors. Packets are picked by their MQTT type: 1 CONNECT, 3 PUBLISH, 4 PUBACK, 5 PUBREC, 6
// PUBREL, 7 PUBCOMP, 8 SUBSCRIBE, 14 DISCONNECT.
class TestMqttLinkProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Resends are counted on a clock the test sets: each is due at the very reading where its
    // time has passed since the send before, and not one reading sooner, however busy the
    // machine (the link reads the clock at each check, so the readings count the checks).
    void resendsUnacknowledgedPublishMarkedAsRepeat()
    {
        FakeBroker broker;
        MqttLink link;
        MqttTimings timings;
        // The checks run every 20 ms of real time, while the 250 ms of the next line are measured
        // on the test's clock, which stands still until the test moves it.
        timings.retransmitCheckMs = 20;
        timings.resendAfterMs = 250;
        // The back-off runs in real time, as the comparison of `connectedAt` below shows.
        timings.firstBackoffMs = 150;
        qint64 now = 0;
        int readings = 0;
        timings.clockMs = [&now, &readings] {
            ++readings;
            return now;
        };
        link.setTimings(timings);
        LinkWatch watch(link);
        QVERIFY(connectTo(link, fakeBrokerSettings(broker, 1), watch));

        // Until the clock reaches `at`, a few checks pass without a packet; at `at` the next
        // check sends it.
        const auto nothingBefore = [&](qint64 at, int publishes) {
            // One reading short of the due time, so a resend seen here would be too early.
            now = at - 1;
            // Counting from the present number of readings makes sure that the four awaited ones
            // saw the new time and not the old.
            const int from = readings;
            if (!QTest::qWaitFor([&] { return readings >= from + 4; }, 10000))
                return false;
            return broker.packetsOfType(3).size() == publishes && watch.errors.isEmpty();
        };
        // Sent while the clock stands at 0, which puts the first resend at 250.
        QVERIFY(link.send("hi"));
        QTRY_COMPARE(broker.packetsOfType(3).size(), 1);
        // Round 1 finds one publish at 249 and two at 250; round 2 finds two at 499 and three at
        // 500. The time counts from the last send, not from the first.
        for (int i = 1; i <= 2; ++i) {
            QVERIFY2(nothingBefore(250 * i, i), qPrintable(QString::number(i)));
            now = 250 * i;
            QTRY_COMPARE_WITH_TIMEOUT(broker.packetsOfType(3).size(), i + 1, 10000);
        }
        // Two resends are all: the third time out gives up on the session.
        QVERIFY(nothingBefore(750, 3));
        now = 750;
        // Two errors are due in this order: why the session ended, then how many publishes went
        // down with it.
        QTRY_VERIFY_WITH_TIMEOUT(watch.errors.size() >= 2, 10000);
        QCOMPARE(watch.errors,
                 (QStringList{kReconnecting + ": " + QString::fromUtf8("MQTT 发布确认超时"),
                              QString::fromUtf8("1 条 MQTT 消息未获确认，视为发送失败 @dev/cmd")}));

        const QList<SeenPacket> publishes = broker.packetsOfType(3);
        QCOMPARE(publishes.size(), 3);
        // QoS 1 without the repeat mark.
        QCOMPARE(int(publishes.at(0).packet.flags), 0x2);
        for (int i = 1; i < 3; ++i) {
            QCOMPARE(publishes.at(i).packet.body, publishes.at(0).packet.body); // same id, same payload
            // The resends add 0x8, the DUP flag, which tells the broker it may have seen the
            // packet already.
            QCOMPARE(int(publishes.at(i).packet.flags), 0x8 | 0x2);
        }

        // Back after the first back-off, without sending the publish again.
        QVERIFY(QTest::qWaitFor([&] { return watch.connected.count(true) == 2; }, 3000));
        QCOMPARE(watch.connected, (QList<bool>{true, false, true}));
        // Entry 1 is the loss and entry 2 the return. The limit is 140 and not 150 because a timer
        // may fire slightly early.
        QVERIFY(watch.connectedAt.at(2) - watch.connectedAt.at(1) >= 140);
        QTest::qWait(100);
        // The publish was reported as failed, so sending it in the new session would contradict
        // that report.
        QCOMPARE(broker.packetsOfType(3).size(), 3);
        QVERIFY(!link.isBusy(QString()));
    }

    // Walks a QoS 2 publish through its four steps, PUBLISH, PUBREC, PUBREL and PUBCOMP, holding
    // back the last one to provoke a resend. This test runs on the real clock.
    void completesQos2PublishAndResendsRelease()
    {
        FakeBroker broker;
        MqttLink link;
        MqttTimings timings;
        timings.retransmitCheckMs = 20;
        timings.resendAfterMs = 200;
        link.setTimings(timings);
        LinkWatch watch(link);
        QVERIFY(connectTo(link, fakeBrokerSettings(broker, 2), watch));
        QVERIFY(link.send("x"));
        QVERIFY(QTest::qWaitFor([&] { return broker.packetsOfType(3).size() == 1; }, 2000));
        // The link chooses the id, so the scripted replies must take it from the packet; an
        // acknowledgement with another id would not belong to this publish.
        const quint16 id = mqttParsePacket(broker.packetsOfType(3).first().packet)->packetId;
        broker.send(mqttAckPacket(5, id));
        QVERIFY(QTest::qWaitFor([&] { return broker.packetsOfType(6).size() == 1; }, 2000));
        // The release goes again, with its fixed flags, until PUBCOMP comes.
        QVERIFY(QTest::qWaitFor([&] { return broker.packetsOfType(6).size() == 2; }, 2000));
        QCOMPARE(int(broker.packetsOfType(6).at(1).packet.flags), 2);
        // After PUBREC the publish itself must not go again, or the broker could take it for a new
        // message; from then on just the release is repeated.
        QCOMPARE(broker.packetsOfType(3).size(), 1);
        // One publish in flight does not make the link busy; that takes a full window.
        QVERIFY(link.isBusy(QString()) == false);
        broker.send(mqttAckPacket(7, id));
        // More than two resend intervals of 200 ms, so a release still being repeated would show
        // up.
        QTest::qWait(450);
        QCOMPARE(broker.packetsOfType(6).size(), 2);
        QVERIFY(watch.errors.isEmpty());
    }

    void reportsRefusedSubscriptionsOnly()
    {
        FakeBroker broker;
        // One answer for each topic, in the order asked: 01 grants "a" at QoS 1, 80 refuses "b".
        broker.subackCodes = QByteArray::fromHex("0180");
        MqttLink link;
        LinkWatch watch(link);
        QVERIFY(connectTo(link, fakeBrokerSettings(broker, 1, {"a", "b"}), watch));
        QVERIFY(QTest::qWaitFor([&] { return !watch.errors.isEmpty(); }, 2000));
        // Leaves time for a second, wrong error about "a" to turn up.
        QTest::qWait(50);
        QCOMPARE(watch.errors, QStringList{QString::fromUtf8("订阅 b 失败")});
        QVERIFY(link.isConnected());
        const QList<SeenPacket> subscribes = broker.packetsOfType(8);
        // Both topics travel in one SUBSCRIBE, whose flags MQTT fixes at 2.
        QCOMPARE(subscribes.size(), 1);
        QCOMPARE(int(subscribes.first().packet.flags), 2);
    }

    void deliversRepeatedQos2PublishOnce()
    {
        FakeBroker broker;
        MqttLink link;
        LinkWatch watch(link);
        QVERIFY(connectTo(link, fakeBrokerSettings(broker, 2, {"in"}), watch));
        broker.send(publishPacket("in", "one", 2, 7));
        // The same id before its release is a repeat: it is answered with another PUBREC, since
        // the first may have been lost, but not delivered again.
        broker.send(publishPacket("in", "one", 2, 7));
        QVERIFY(QTest::qWaitFor([&] { return broker.packetsOfType(5).size() == 2; }, 2000));
        QCOMPARE(watch.wire.size(), 1);
        // The release ends the exchange and frees id 7. The next publish with that id is therefore
        // a new message and must be delivered.
        broker.send(mqttAckPacket(6, 7));
        QVERIFY(QTest::qWaitFor([&] { return broker.packetsOfType(7).size() == 1; }, 2000));
        broker.send(publishPacket("in", "two", 2, 7));
        QVERIFY(QTest::qWaitFor([&] { return watch.wire.size() == 2; }, 2000));
        QCOMPARE(watch.wire.at(1).bytes, QByteArray("two"));
        QCOMPARE(watch.wire.at(1).source.subchannel, QStringLiteral("in"));
        for (const SeenPacket &p : broker.packetsOfType(5))
            QCOMPARE(p.packet.body, QByteArray::fromHex("0007"));
        // QoS 1 is acknowledged with PUBACK and delivered every time.
        broker.send(publishPacket("in", "q1", 1, 9));
        QVERIFY(QTest::qWaitFor([&] { return broker.packetsOfType(4).size() == 1; }, 2000));
        QCOMPARE(broker.packetsOfType(4).first().packet.body, QByteArray::fromHex("0009"));
        QVERIFY(watch.errors.isEmpty());
    }

    void refusesPublishesBeyondTheWindow()
    {
        FakeBroker broker;
        MqttLink link;
        LinkWatch watch(link);
        QVERIFY(connectTo(link, fakeBrokerSettings(broker, 1), watch));
        // The broker acknowledges nothing by itself here, so eight QoS 1 publishes stay open and
        // fill the window.
        for (int i = 0; i < 8; ++i)
            QVERIFY(link.send(QByteArray::number(i)));
        QVERIFY(link.isBusy(QString()));
        // sendIfIdle() on a full window leaves no error behind: the list below holds just the one
        // from send().
        QCOMPARE(link.sendIfIdle("x"), 1);
        QVERIFY(!link.send("ninth"));
        QCOMPARE(watch.errors, QStringList{QString::fromUtf8("MQTT 发送队列已满 @dev/cmd")});
        // An acknowledgement opens the window again.
        QVERIFY(QTest::qWaitFor([&] { return broker.packetsOfType(3).size() == 8; }, 2000));
        // Acknowledges the first publish by its own id, which makes room for exactly one more.
        broker.send(mqttAckPacket(4, mqttParsePacket(broker.packetsOfType(3).first().packet)->packetId));
        QVERIFY(QTest::qWaitFor([&] { return !link.isBusy(QString()); }, 2000));
        QVERIFY(link.send("ninth"));
    }

    // Wildcards are meant for subscriptions; MQTT forbids them in the topic of a publish. In the
    // last row both topics are empty, so there is nothing to fall back on.
    void refusesUnusableTopics_data()
    {
        QTest::addColumn<QString>("publishTopic");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("wildcard endpoint") << "dev/cmd" << "sensors/+";
        QTest::newRow("multi-level wildcard") << "dev/cmd" << "sensors/#";
        QTest::newRow("no publish topic") << "" << "";
    }
    void refusesUnusableTopics()
    {
        QFETCH(QString, publishTopic);
        QFETCH(QString, endpoint);
        FakeBroker broker;
        MqttLink link;
        LinkWatch watch(link);
        MqttSettings s = fakeBrokerSettings(broker, 0);
        s.publishTopic = publishTopic;
        // Connected first, so that the refusal comes from the topic and not from a missing
        // session.
        QVERIFY(connectTo(link, s, watch));
        QVERIFY(!link.canSendTo(endpoint));
        // -2 is the result for an unusable topic, distinct from the byte count of a successful
        // write.
        QCOMPARE(link.write("x", endpoint), qint64(-2));
        const QString expected = QString::fromUtf8("发送失败: 未设置发布主题");
        // The topic is appended only if the caller named one: "sensors/+" gives an ending of "
        // @sensors/+", the empty endpoint gives none.
        QCOMPARE(watch.errors, QStringList{endpoint.isEmpty() ? expected : expected + " @" + endpoint});
        // Packets leave from the event loop, so it has to run before their absence proves
        // anything.
        QTest::qWait(50);
        QVERIFY(broker.packetsOfType(3).isEmpty());
    }

    void closeSaysGoodbyeAndReportsLostPublishes()
    {
        FakeBroker broker;
        MqttLink link;
        LinkWatch watch(link);
        QVERIFY(connectTo(link, fakeBrokerSettings(broker, 1), watch));
        QVERIFY(link.send("a"));
        // A successful write returns the number of payload bytes, here 1.
        QVERIFY(link.write("b", "other/t") == 1);
        QVERIFY(link.send("c"));
        link.close();
        QCOMPARE(watch.connected, (QList<bool>{true, false}));
        // The losses are counted per topic: "a" and "c" make two for the default topic, "b" one
        // for the other. Both lists are compared right after close(), so the signals must come
        // from within that call.
        QCOMPARE(watch.errors,
                 (QStringList{QString::fromUtf8("2 条 MQTT 消息未获确认，视为发送失败 @dev/cmd"),
                              QString::fromUtf8("1 条 MQTT 消息未获确认，视为发送失败 @other/t")}));
        // The goodbye, unlike the signals, needs the event loop to reach the broker. It must also
        // be the last packet, with no publish behind it.
        QVERIFY(QTest::qWaitFor([&] { return !broker.packetsOfType(14).isEmpty(); }, 2000));
        QCOMPARE(broker.seen.last().packet.type, quint8(14));
        QVERIFY(!link.isBusy(QString()));

        // Without a session nothing is written and nothing is reported.
        link.close();
        QCOMPARE(watch.connected.size(), 2);
        QCOMPARE(watch.errors.size(), 2);
    }

    void dropsSessionOnMalformedStream_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The length bytes 81 80 80 02 carry seven bits each, lowest first: 1 + 0 + 0 + 2 ×
        // 2097152 = 4194305, one byte more than 4 MiB. The link must give up on the header alone,
        // as no body follows.
        QTest::newRow("length above 4 MiB") << QByteArray::fromHex("3081808002");
        // A set top bit means another length byte follows, and MQTT allows four. Here the fourth
        // still asks for more, so waiting for further data would never end.
        QTest::newRow("endless length") << QByteArray::fromHex("30FFFFFFFF");
    }
    void dropsSessionOnMalformedStream()
    {
        QFETCH(QByteArray, bytes);
        FakeBroker broker;
        MqttLink link;
        LinkWatch watch(link);
        QVERIFY(connectTo(link, fakeBrokerSettings(broker, 0), watch));
        broker.send(bytes);
        QVERIFY(QTest::qWaitFor([&] { return !watch.errors.isEmpty(); }, 2000));
        QCOMPARE(watch.errors, QStringList{kReconnecting + ": " + QString::fromUtf8("收到无效数据")});
        QCOMPARE(watch.connected, (QList<bool>{true, false}));
        // And comes back by itself.
        QVERIFY(QTest::qWaitFor([&] { return watch.connected.size() == 3; }, 3000));
    }

    void failsWhenTheBrokerRefuses()
    {
        FakeBroker broker;
        // Return code 2 of the CONNACK means that the client id was rejected, which the expected
        // error spells out.
        broker.connackCode = 2;
        MqttLink link;
        // A short back-off: a retry, if one were made, would come well inside the wait below.
        MqttTimings timings;
        timings.firstBackoffMs = 150;
        link.setTimings(timings);
        LinkWatch watch(link);
        QVERIFY(link.configure(fakeBrokerSettings(broker, 0)));
        QVERIFY(QTest::qWaitFor([&] { return !watch.errors.isEmpty(); }, 3000));
        QCOMPARE(watch.errors, QStringList{QString::fromUtf8("MQTT 连接失败: 客户端ID无效")});
        QCOMPARE(watch.connected, QList<bool>{false});
        QTest::qWait(400);
        QCOMPARE(broker.connections, 1); // no retry before any session
    }

    void connectsWithRandomClientIdWhenBlank()
    {
        FakeBroker broker;
        MqttLink link;
        LinkWatch watch(link);
        MqttSettings s = fakeBrokerSettings(broker, 0);
        s.clientId.clear();
        QVERIFY(connectTo(link, s, watch));
        const QByteArray body = broker.packetsOfType(1).first().packet.body;
        // Protocol name, level, flags (clean session only), keep-alive 60.
        QCOMPARE(body.left(10).toHex(), QByteArray("00044d5154540402003c"));
        // 0x0010 is 16, the length of the client id: eight characters of "vantelo-" and eight hex
        // digits.
        QCOMPARE(body.mid(10, 2).toHex(), QByteArray("0010"));
        // The id starts at offset 12, after ten header bytes and its two length bytes. The match
        // runs to the end of the body, so nothing such as a user name may follow.
        QVERIFY(QRegularExpression(QStringLiteral("^vantelo-[0-9a-f]{8}$"))
                    .match(QString::fromLatin1(body.mid(12)))
                    .hasMatch());
    }

    // Every session subscribes with a new packet id. A new session drops the subscriptions
    // the old one never had acknowledged, so the ids in use stay bounded: past 65535
    // sessions every one still subscribes.
    void newSessionFreesUnacknowledgedSubscriptionIds()
    {
        FakeBroker broker;
        // Without a SUBACK no id is ever given back in the normal way, so just the change of
        // session can free it.
        broker.answerSubscribe = false;
        // One connection is answered with 65735 CONNACKs, and the link counts every one as a new
        // session. That spares the test as many real connections.
        broker.connacksPerConnect = 65535 + 200;
        MqttLink link;
        LinkWatch watch(link);
        QVERIFY(link.configure(fakeBrokerSettings(broker, 0, {"in"})));
        QVERIFY(QTest::qWaitFor([&] { return watch.connected.size() == broker.connacksPerConnect; }, 30000));
        // One SUBSCRIBE for each session: had the ids run out, some would be missing.
        QVERIFY(QTest::qWaitFor([&] { return broker.packetsOfType(8).size() == broker.connacksPerConnect; }, 10000));
        const QList<SeenPacket> subscribes = broker.packetsOfType(8);
        // The ids run on, 65535 followed by 1.
        QCOMPARE(*mqttPacketId(subscribes.at(0).packet), quint16(1));
        // Index 65534 is the 65535th subscription and has the highest 16-bit id. The next one gets
        // 1, because MQTT does not allow 0, and the last gets 65735 − 65535 = 200.
        QCOMPARE(*mqttPacketId(subscribes.at(65534).packet), quint16(65535));
        QCOMPARE(*mqttPacketId(subscribes.at(65535).packet), quint16(1));
        QCOMPARE(*mqttPacketId(subscribes.last().packet), quint16(200));
        QVERIFY(watch.errors.isEmpty());
        QVERIFY(link.send("x"));
    }

    void closeInsideEverySignal_data()
    {
        QTest::addColumn<QString>("phase"); // session, receive, table full, session drop, suback
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QStringList>("after");

        // Expected lines after the link was closed: without an open stream there is just the
        // disconnection.
        const QStringList ends{"disconnected"};
        // With a stream open for the topic, its end is reported before the disconnection.
        const QStringList endsStream{"closed", "disconnected"};
        QTest::newRow("session: connected") << "session" << "connected" << ends;
        QTest::newRow("receive: wire") << "receive" << "wire" << endsStream;
        QTest::newRow("receive: raw") << "receive" << "raw" << endsStream;
        QTest::newRow("receive: msg") << "receive" << "msg" << endsStream;
        QTest::newRow("receive: unit") << "receive" << "unit" << endsStream;
        // The 257th topic drops the 256 streams; the first end closes the link, the rest end
        // with the disconnection, and the new topic is neither registered nor fed.
        QTest::newRow("table full: closed") << "table full" << "closed"
                                            << QStringList{"closed ×255", "disconnected"};
        // A lost session whose stream end closes the link: no reconnection is announced.
        QTest::newRow("session drop: closed") << "session drop" << "closed" << ends;
        // No message came before the drop, so there is no stream to end and the error is the first
        // signal to close at.
        QTest::newRow("session drop: error") << "session drop" << "error" << ends;
        // Both topics are refused, and the first error closes the link; the second must then stay
        // unreported.
        QTest::newRow("suback: error") << "suback" << "error" << ends;
    }

    // A receiver that closes the link inside any signal of the connect and receive paths:
    // the link emits nothing after its own close, keeps no source and does not reconnect.
    void closeInsideEverySignal()
    {
        QFETCH(QString, phase);
        QFETCH(QString, signal);
        QFETCH(QStringList, after);
        FakeBroker broker;
        if (phase == QLatin1String("suback"))
            broker.subackCodes = QByteArray::fromHex("8080");
        MqttLink link;
        MqttTimings timings;
        timings.firstBackoffMs = 50; // a reconnection, if one were made, comes inside the wait
        link.setTimings(timings);
        linktest::Transcript t(&link);
        // The transcript marks the moment of the close with this line; afterClose() gives what
        // came behind it.
        const auto closed = [&] { return t.lines.contains(QStringLiteral("-- close")); };
        // The wildcard lets every topic from t0 to t256 through, and each opens a stream of its
        // own. The other phases need no more than two plain topics.
        const bool everyTopic = phase == QLatin1String("table full");
        MqttSettings s = fakeBrokerSettings(broker, 0, everyTopic ? QStringList{"#"} : QStringList{"in", "more"});
        if (phase == QLatin1String("session") || phase == QLatin1String("suback"))
            t.closeAt(signal);
        QVERIFY(link.configure(s));
        // A receiver that closes on "connected" may do so before the link is ever seen as
        // connected here, so either state ends the wait.
        QVERIFY(QTest::qWaitFor([&] { return closed() || link.isConnected(); }, 5000));
        if (everyTopic) {
            for (int i = 0; i < 256; ++i)
                broker.send(publishPacket(QStringLiteral("t%1").arg(i), "1\n", 0, 0));
            // The packets arrive in order, so once the last topic has a token the 255 before it
            // have theirs, and the table is full.
            QVERIFY(QTest::qWaitFor([&] { return link.sourceToken(QStringLiteral("t255")) != 0; }, 5000));
            // Armed after the table is filled, so that the close falls on the 257th topic and not
            // on an earlier signal.
            t.closeAt(signal);
            broker.send(publishPacket(QStringLiteral("t256"), "1\n", 0, 0));
        } else if (phase == QLatin1String("receive")) {
            t.closeAt(signal);
            broker.send(publishPacket(QStringLiteral("in"), "1,2\n", 0, 0));
        } else if (phase == QLatin1String("session drop")) {
            // A stream can only report its end if a message has opened it first.
            if (signal == QLatin1String("closed")) {
                broker.send(publishPacket(QStringLiteral("in"), "1\n", 0, 0));
                QVERIFY(QTest::qWaitFor([&] { return link.sourceToken(QStringLiteral("in")) != 0; }, 5000));
            }
            t.closeAt(signal);
            broker.dropClient();
        }
        QVERIFY2(QTest::qWaitFor(closed, 5000), qPrintable(t.lines.join(u'|')));
        // Four times the 50 ms back-off, enough for an unwanted reconnection to reach the broker
        // and be counted below.
        QTest::qWait(200);
        QCOMPARE(t.afterClose(), after);
        QVERIFY(!link.isConnected());
        // Token 0 means that the source is not known: "in" from the other phases, "t0" from the
        // full table, "t256" as the topic that must not get in.
        for (const char *topic : {"in", "t0", "t256"})
            QCOMPARE(link.sourceToken(QLatin1String(topic)), quint64(0));
        QCOMPARE(broker.connections, 1);
    }

    void namesBareValuesAfterTheirTopic()
    {
        FakeBroker broker;
        MqttLink link;
        LinkWatch watch(link);
        MqttSettings s = fakeBrokerSettings(broker, 0, {"dev/{session}/t"});
        s.sessionId = QStringLiteral("0f3c5a9e12b4d678");
        QVERIFY(connectTo(link, s, watch));
        // The broker sends the real topic; the message must still name its value after the form
        // with {session}, so the name stays the same from one session id to another.
        broker.send(publishPacket("dev/0f3c5a9e12b4d678/t", "21.5", 0, 0));
        QVERIFY(QTest::qWaitFor([&] { return !watch.messages.isEmpty(); }, 2000));
        const Message m = watch.messages.first();
        QCOMPARE(m.value(QStringLiteral("dev/{session}/t")), m.value(QStringLiteral("ch0")));
        // Two missing values would also compare equal above, so this proves that there is one.
        QVERIFY(m.value(QStringLiteral("ch0")).isValid());
    }
};

QTEST_GUILESS_MAIN(TestMqttLinkProtocol)
#include "tst_mqttlinkprotocol.moc"
