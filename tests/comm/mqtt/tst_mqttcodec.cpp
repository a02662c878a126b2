/*
 * Checks the MQTT 3.1.1 packet code without a network: builders are compared with hand-written
 * bytes, and the reader and parser are fed bytes in whole, split and malformed form. Long
 * publishes also go the full way round, from builder through reader to parser. The reader keeps
 * state between feeds, so the tests look at its buffer and broken flag as well as at the packets.
 * The last tests cover CONNACK texts, topic lists and the session placeholder in topics.
 */
#include "comm/mqtt/mqttcodec.h"
#include "comm/mqtt/mqttpacketreader.h"
#include "comm/mqtt/mqtttopic.h"

#include <QTest>

using namespace vtl;

// Lets a packet be a test data column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(vtl::MqttPacket)

namespace {

// Takes bytes written as spaced pairs, so "80 01" gives two bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The defaults show up in the expected packets as keep-alive 00 3C (60 seconds) and the clean
// session bit 02.
MqttConnectOptions connectOptions(const QString &clientId, const QString &user,
                                  const QString &password, quint16 keepAlive = 60,
                                  bool clean = true)
{
    MqttConnectOptions o;
    o.clientId = clientId;
    o.userName = user;
    o.password = password;
    o.keepAlive = keepAlive;
    o.cleanSession = clean;
    return o;
}

MqttPublish publish(const QString &topic, const QByteArray &payload, int qos, quint16 id,
                    bool retain = false, bool dup = false)
{
    MqttPublish p;
    p.topic = topic;
    p.payload = payload;
    p.qos = qos;
    p.packetId = id;
    p.retain = retain;
    p.duplicate = dup;
    return p;
}

// Writes each packet as type/flags/body in hex, joined by spaces: D0 00 reads "13/0/". No packets
// give an empty string, and since the parts hold no spaces, n packets have n - 1 of them.
QString describe(const QList<MqttPacket> &packets)
{
    QStringList out;
    for (const MqttPacket &p : packets)
        out << QStringLiteral("%1/%2/%3").arg(p.type).arg(p.flags).arg(QString::fromLatin1(p.body.toHex()));
    return out.join(u' ');
}

} // namespace

class TestMqttCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The builders run while this table is filled; the test itself only compares the bytes.
    void encodesPackets_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("length 0") << mqttRemainingLength(0) << hex("00");
        QTest::newRow("length 127") << mqttRemainingLength(127) << hex("7F");
        QTest::newRow("length 128") << mqttRemainingLength(128) << hex("80 01");
        // Seven bits a byte, lowest first, with the top bit meaning more follows: 321 = 65 + 2 *
        // 128, so 65 with the top bit is C1, then 02.
        QTest::newRow("length 321") << mqttRemainingLength(321) << hex("C1 02");
        QTest::newRow("length 16383") << mqttRemainingLength(16383) << hex("FF 7F");
        QTest::newRow("length 4 MiB") << mqttRemainingLength(4194304) << hex("80 80 80 02");
        // Length 13 hex is 19: ten bytes of protocol name, level, flags and keep-alive, then a
        // two-byte length and the seven characters of the id.
        QTest::newRow("connect panel-7")
            << mqttConnectPacket(connectOptions("panel-7", {}, {}))
            << hex("10 13 00 04 4D 51 54 54 04 02 00 3C 00 07 70 61 6E 65 6C 2D 37");
        // The id is still written as a zero length, which makes 10 + 2 = 12 bytes, and without a
        // clean session the flags byte is 00.
        QTest::newRow("connect empty client id")
            << mqttConnectPacket(connectOptions({}, {}, {}, 0, false))
            << hex("10 0C 00 04 4D 51 54 54 04 00 00 00 00 00");
        // MQTT 3.1.1 forbids the password flag without the user name flag, so the flags stay 02
        // and the packet ends after the id.
        QTest::newRow("connect password without user is not sent")
            << mqttConnectPacket(connectOptions("c", {}, "pw"))
            << hex("10 0D 00 04 4D 51 54 54 04 02 00 3C 00 01 63");
        QTest::newRow("connect user only")
            << mqttConnectPacket(connectOptions("c", "u", {}))
            << hex("10 10 00 04 4D 51 54 54 04 82 00 3C 00 01 63 00 01 75");
        // C2 is user name 80, password 40 and clean session 02. The strings follow in the order
        // id, user, password.
        QTest::newRow("connect user and password")
            << mqttConnectPacket(connectOptions("c", "u", "pw"))
            << hex("10 14 00 04 4D 51 54 54 04 C2 00 3C 00 01 63 00 01 75 00 02 70 77");
        QTest::newRow("publish qos 1") << mqttPublishPacket(publish("a/b", "hi", 1, 10))
                                       << hex("32 09 00 03 61 2F 62 00 0A 68 69");
        // QoS 0 has no packet id field. If the 10 were written, the receiver would take it for the
        // start of the payload.
        QTest::newRow("publish qos 0 drops id") << mqttPublishPacket(publish("a/b", "hi", 0, 10))
                                                << hex("30 07 00 03 61 2F 62 68 69");
        // 3D is type 3 in the high half, and in the low half duplicate 8, QoS 2 shifted to 4, and
        // retain 1.
        QTest::newRow("publish qos 2 retain dup")
            << mqttPublishPacket(publish("a", {}, 2, 0x1234, true, true))
            << hex("3D 05 00 01 61 12 34");
        // The topic length counts UTF-8 bytes, not characters: this one character takes three.
        QTest::newRow("publish utf-8 topic") << mqttPublishPacket(publish(QString::fromUtf8("温"), "", 0, 0))
                                             << hex("30 05 00 03 E6 B8 A9");
        // SUBSCRIBE must carry the fixed flags 2, hence 82. The QoS byte comes after each topic,
        // not once at the end.
        QTest::newRow("subscribe one") << mqttSubscribePacket(1, {"a/b"}, 1)
                                       << hex("82 08 00 01 00 03 61 2F 62 01");
        QTest::newRow("subscribe two same qos") << mqttSubscribePacket(0x0102, {"a", "b/#"}, 2)
                                                << hex("82 0C 01 02 00 01 61 02 00 03 62 2F 23 02");
        QTest::newRow("puback") << mqttAckPacket(4, 0x0A0B) << hex("40 02 0A 0B");
        QTest::newRow("pubrec") << mqttAckPacket(5, 7) << hex("50 02 00 07");
        // PUBREL is the one acknowledgement with fixed flags 2; the other three use 0.
        QTest::newRow("pubrel has flags 2") << mqttAckPacket(6, 7) << hex("62 02 00 07");
        QTest::newRow("pubcomp") << mqttAckPacket(7, 65535) << hex("70 02 FF FF");
        QTest::newRow("pingreq") << mqttPingPacket() << hex("C0 00");
        QTest::newRow("disconnect") << mqttDisconnectPacket() << hex("E0 00");
        // Flags are cut to four bits before they join the type. Unmasked, F3 would spill into the
        // type half and turn 33 into F3.
        QTest::newRow("packet flags masked") << mqttPacket(3, 0xF3, "x") << hex("33 01 78");
    }
    void encodesPackets()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QByteArray, expected);
        QCOMPARE(packet.toHex(' '), expected.toHex(' '));
    }

    // A string's length prefix has 16 bits, so the text is cut to 65535 bytes and the prefix must
    // match what is left, not the 70000 given.
    void cutsOverlongStrings()
    {
        QByteArray body;
        mqttString(body, QByteArray(70000, 'x'));
        QCOMPARE(body.size(), 2 + 65535);
        QCOMPARE(body.left(2), hex("FF FF"));
    }

    // The topic takes 12 bytes and its prefix 2, so the sizes land on either side of the steps at
    // 128, 16384 and 2097152 where the length field grows by a byte.
    void readsLongPacketsBackWhole_data()
    {
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<int>("qos");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("two length bytes") << 200 << 1;
        QTest::newRow("three length bytes") << 20000 << 2;
        QTest::newRow("four length bytes") << 3000000 << 1;
    }
    void readsLongPacketsBackWhole()
    {
        QFETCH(int, payloadSize);
        QFETCH(int, qos);
        QByteArray payload(payloadSize, Qt::Uninitialized);
        // Steps of 7 run through all 256 byte values, zero included, before they repeat, so text
        // handling or a small shift of the payload would show.
        for (int i = 0; i < payloadSize; ++i)
            payload[i] = char(i * 7);
        const MqttPublish sent = publish(QString::fromUtf8("dev/温度/x"), payload, qos, 513, true);
        MqttPacketReader reader;
        const QList<MqttPacket> packets = reader.feed(mqttPublishPacket(sent));
        QCOMPARE(packets.size(), 1);
        // Leftover bytes would mean that the length written and the length read disagree.
        QVERIFY(reader.buffer.isEmpty());
        const std::optional<MqttPublish> got = mqttParsePacket(packets.first());
        QVERIFY(got);
        QCOMPARE(got->topic, sent.topic);
        QCOMPARE(got->payload, sent.payload);
        QCOMPARE(got->qos, qos);
        // The id 513 was set for QoS 0 too, but is not sent there, so it comes back as 0.
        QCOMPARE(got->packetId, qos ? quint16(513) : quint16(0));
        QVERIFY(got->retain);
        QVERIFY(!got->duplicate);
    }

    // chunks and perFeed run in parallel: entry i of perFeed describes what feeding chunk i alone
    // yields. left is what the buffer holds at the end.
    void readerFeedsInSteps_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("perFeed"); // packets each feed yields
        QTest::addColumn<QByteArray>("left");
        QTest::newRow("pingresp empty body") << QList<QByteArray>{hex("D0 00")} << QStringList{"13/0/"}
                                             << QByteArray();
        QTest::newRow("header then length") << QList<QByteArray>{hex("D0"), hex("00")}
                                            << QStringList{"", "13/0/"} << QByteArray();
        QTest::newRow("publish split in topic")
            << QList<QByteArray>{hex("30 05 00 03 61"), hex("2F 62")}
            << QStringList{"", "3/0/0003612f62"} << QByteArray();
        // One feed can finish several packets. The third announces five body bytes and has one, so
        // it stays in the buffer from its first byte on.
        QTest::newRow("two and a half")
            << QList<QByteArray>{hex("D0 00 40 02 00 01 30 05 00")}
            << QStringList{"13/0/ 4/0/0001"} << hex("30 05 00");
        // 80 says another length byte follows, so the reader must wait rather than take the length
        // as 0. With 01 it becomes 128.
        QTest::newRow("length field split")
            << QList<QByteArray>{hex("30 80"), hex("01") + QByteArray(128, 'a')}
            << QStringList{"", "3/0/" + QString(QByteArray(128, 'a').toHex())} << QByteArray();
    }
    void readerFeedsInSteps()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, perFeed);
        QFETCH(QByteArray, left);
        MqttPacketReader reader;
        for (int i = 0; i < chunks.size(); ++i)
            QCOMPARE(describe(reader.feed(chunks.at(i))), perFeed.at(i));
        QVERIFY(!reader.broken);
        QCOMPARE(reader.buffer, left);
    }

    // Whatever the TCP segments, the packets must come out the same.
    void readerGivesSamePacketsAtEverySplit()
    {
        // The 130-byte payload makes the body 137 bytes, so the length field takes two bytes (89
        // 01) and splits fall inside it too.
        const QByteArray stream = mqttPublishPacket(publish("a/b", QByteArray(130, 'p'), 1, 9))
                                  + hex("D0 00")
                                  + mqttAckPacket(5, 0x0203);
        MqttPacketReader whole;
        const QString expected = describe(whole.feed(stream));
        // Two spaces mean three packets; this makes sure the reference itself is whole before the
        // splits are measured against it.
        QCOMPARE(expected.count(u' '), 2);
        for (int first = 0; first <= stream.size(); ++first) {
            // Starting at first makes the middle chunk empty once per round, so empty feeds are
            // covered. The step of 7 keeps the number of runs down.
            for (int second = first; second <= stream.size(); second += 7) {
                MqttPacketReader reader;
                QList<MqttPacket> got = reader.feed(stream.left(first));
                got += reader.feed(stream.mid(first, second - first));
                got += reader.feed(stream.mid(second));
                QVERIFY2(describe(got) == expected, qPrintable(QStringLiteral("split at %1, %2").arg(first).arg(second)));
                QVERIFY(reader.buffer.isEmpty());
                QVERIFY(!reader.broken);
            }
        }
    }

    void readerLengthLimit_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("broken");
        // 80 80 80 02 is 2 * 128 * 128 * 128 = 4194304, the largest body the reader accepts; the
        // next row is 4194305.
        QTest::newRow("at the limit waits for the body") << hex("30 80 80 80 02") << false;
        QTest::newRow("one above is malformed") << hex("30 81 80 80 02") << true;
        // A length has at most four bytes, so a fourth that still says "more follows" is malformed
        // whatever comes next.
        QTest::newRow("four continuation bytes") << hex("30 FF FF FF FF") << true;
        // 268435455 is a valid MQTT length but far above the reader's own limit.
        QTest::newRow("largest encodable") << hex("30 FF FF FF 7F") << true;
        // Cannot be judged yet: a fourth byte of 00 would make it 2097151, which is within the
        // limit.
        QTest::newRow("three continuation bytes wait") << hex("30 FF FF FF") << false;
    }
    void readerLengthLimit()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, broken);
        MqttPacketReader reader;
        // A packet before the bad one is still handed out.
        QCOMPARE(describe(reader.feed(hex("D0 00") + header)), QStringLiteral("13/0/"));
        QCOMPARE(reader.broken, broken);
        // A broken reader drops its bytes, while a waiting one keeps the header to finish it
        // later.
        QCOMPARE(reader.buffer, broken ? QByteArray() : header);
        // Broken lasts: even a good packet is refused, and not buffered, until clear() is called.
        if (broken) {
            QVERIFY(reader.feed(hex("D0 00")).isEmpty());
            QVERIFY(reader.buffer.isEmpty());
            reader.clear();
            QCOMPARE(describe(reader.feed(hex("D0 00"))), QStringLiteral("13/0/"));
        }
    }

    void readerTakesBodyAtTheLimit()
    {
        MqttPacketReader reader;
        QVERIFY(reader.feed(hex("30 80 80 80 02")).isEmpty());
        // The three bytes for topic "a" count towards the body, so the filler is 3 short of the
        // limit to hit it exactly.
        const QByteArray body = hex("00 01 61") + QByteArray(4194304 - 3, 'z');
        const QList<MqttPacket> packets = reader.feed(body);
        QCOMPARE(packets.size(), 1);
        QCOMPARE(packets.first().body.size(), 4194304);
        QVERIFY(reader.buffer.isEmpty());
    }

    void parsesPublish_data()
    {
        QTest::addColumn<MqttPacket>("packet");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("qos");
        QTest::addColumn<int>("packetId");
        QTest::addColumn<bool>("retain");
        QTest::addColumn<bool>("duplicate");
        // Builds the packet directly, without the reader, so bodies can be cut short in ways a
        // whole stream would not deliver.
        const auto packet = [](quint8 type, quint8 flags, const char *body) {
            return MqttPacket{type, flags, hex(body)};
        };
        QTest::newRow("qos 0") << packet(3, 0, "00 03 61 2F 62 68 69") << true << "a/b" << QByteArray("hi") << 0 << 0 << false << false;
        // 0B is duplicate 8, QoS 1 shifted to 2, and retain 1; the id 00 0A sits between topic and
        // payload.
        QTest::newRow("qos 1 dup retain") << packet(3, 0x0B, "00 01 61 00 0A 68") << true << "a" << QByteArray("h") << 1 << 10 << true << true;
        QTest::newRow("qos 2 empty payload") << packet(3, 4, "00 01 61 FF FE") << true << "a" << QByteArray() << 2 << 65534 << false << false;
        // The parser checks the layout, not the topic: an empty topic and a lone "#" both come
        // through.
        QTest::newRow("empty topic passes") << packet(3, 0, "00 00 78") << true << "" << QByteArray("x") << 0 << 0 << false << false;
        QTest::newRow("wildcard topic passes") << packet(3, 0, "00 01 23") << true << "#" << QByteArray() << 0 << 0 << false << false;
        // QoS above 0 needs two id bytes after the topic; none or just one makes the packet
        // invalid.
        QTest::newRow("qos 1 ends after topic") << packet(3, 2, "00 03 61 2F 62") << false << "" << QByteArray() << 0 << 0 << false << false;
        QTest::newRow("qos 1 half an id") << packet(3, 2, "00 01 61 00") << false << "" << QByteArray() << 0 << 0 << false << false;
        // Flags 6 set both QoS bits, a value MQTT does not allow, though the body is otherwise
        // complete.
        QTest::newRow("qos 3") << packet(3, 6, "00 01 61 00 01") << false << "" << QByteArray() << 0 << 0 << false << false;
        QTest::newRow("topic longer than body") << packet(3, 0, "00 05 61") << false << "" << QByteArray() << 0 << 0 << false << false;
        QTest::newRow("one body byte") << packet(3, 0, "00") << false << "" << QByteArray() << 0 << 0 << false << false;
        QTest::newRow("not a publish") << packet(4, 0, "00 01 61") << false << "" << QByteArray() << 0 << 0 << false << false;
    }
    void parsesPublish()
    {
        QFETCH(MqttPacket, packet);
        QFETCH(bool, valid);
        const std::optional<MqttPublish> got = mqttParsePacket(packet);
        QCOMPARE(got.has_value(), valid);
        // Stop here for a rejected packet: reading through an empty optional is undefined.
        if (!valid)
            return;
        QFETCH(QString, topic);
        QFETCH(QByteArray, payload);
        QFETCH(int, qos);
        QFETCH(int, packetId);
        QFETCH(bool, retain);
        QFETCH(bool, duplicate);
        QCOMPARE(got->topic, topic);
        QCOMPARE(got->payload, payload);
        QCOMPARE(got->qos, qos);
        QCOMPARE(int(got->packetId), packetId);
        QCOMPARE(got->retain, retain);
        QCOMPARE(got->duplicate, duplicate);
    }

    // The id is the first two body bytes, high byte first, and bytes after it are ignored. A
    // shorter body gives no id rather than 0.
    void readsPacketIds()
    {
        QCOMPARE(mqttPacketId(MqttPacket{4, 0, hex("12 34")}), std::optional<quint16>(0x1234));
        QCOMPARE(mqttPacketId(MqttPacket{9, 0, hex("00 05 01 80")}), std::optional<quint16>(5));
        QVERIFY(!mqttPacketId(MqttPacket{4, 0, hex("12")}));
        QVERIFY(!mqttPacketId(MqttPacket{4, 0, {}}));
    }

    void namesConnackCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << QString::fromUtf8("协议版本不支持");
        QTest::newRow("2") << 2 << QString::fromUtf8("客户端ID无效");
        QTest::newRow("3") << 3 << QString::fromUtf8("服务器不可用");
        QTest::newRow("4") << 4 << QString::fromUtf8("用户名或密码错误");
        QTest::newRow("5") << 5 << QString::fromUtf8("未授权，请检查用户名和密码");
        // Codes outside 1 to 5 fall back to a text with the number in it, negative ones included.
        QTest::newRow("6") << 6 << QString::fromUtf8("返回码 6");
        QTest::newRow("short body") << -1 << QString::fromUtf8("返回码 -1");
    }
    void namesConnackCodes()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(connackText(code), text);
    }

    void splitsTopicLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("topics");
        // Commas, semicolons and line breaks all separate. Entries are trimmed, empty ones
        // dropped, and the second a/b is left out while the first keeps its place.
        QTest::newRow("mixed separators") << "a/b, c/d;\na/b,, " << QStringList{"a/b", "c/d"};
        // MQTT topics are case sensitive, so these are two different topics.
        QTest::newRow("case kept apart") << "A;a" << QStringList{"A", "a"};
        QTest::newRow("inner space kept") << " x y \r\n" << QStringList{"x y"};
        QTest::newRow("blank") << "  " << QStringList{};
    }
    void splitsTopicLists()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, topics);
        QCOMPARE(splitTopicList(text), topics);
    }

    // back is what collapsing the wire topic must give, and in each row it equals configured: the
    // two functions undo each other.
    void fillsSessionLevels_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("back");
        const QString id = QStringLiteral("0f3c5a9e12b4d678");
        QTest::newRow("middle level") << "dev/{session}/cmd" << id << "dev/" + id + "/cmd" << "dev/{session}/cmd";
        QTest::newRow("every level") << "{session}/{session}" << id << id + "/" + id << "{session}/{session}";
        // The placeholder counts only as a whole level between slashes, so this one goes out as
        // typed.
        QTest::newRow("part of a level") << "dev/x{session}" << id << "dev/x{session}" << "dev/x{session}";
        // Empty levels are part of a topic's identity, so the slashes must survive both ways.
        QTest::newRow("empty levels kept") << "/{session}//" << id << "/" + id + "//" << "/{session}//";
        // With no session id the placeholder stays, and collapsing must not turn empty levels into
        // placeholders.
        QTest::newRow("no session id") << "dev/{session}" << "" << "dev/{session}" << "dev/{session}";
        QTest::newRow("no placeholder") << "dev/cmd" << id << "dev/cmd" << "dev/cmd";
    }
    void fillsSessionLevels()
    {
        QFETCH(QString, configured);
        QFETCH(QString, session);
        QFETCH(QString, wire);
        QFETCH(QString, back);
        QCOMPARE(expandSessionTopic(configured, session), wire);
        QCOMPARE(collapseSessionTopic(wire, session), back);
    }
};

// Runs without a GUI application, so no display is needed. The moc include below is required
// because the Q_OBJECT class sits in a .cpp file.
QTEST_GUILESS_MAIN(TestMqttCodec)
#include "tst_mqttcodec.moc"
