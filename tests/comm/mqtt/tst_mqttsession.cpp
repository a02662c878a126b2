/*
 * Checks the pure helper functions behind an MQTT session, with no broker and no network. Settings
 * go through prepareMqttSettings, which either refuses them with a reason or fills a cleaned copy;
 * the reconnect delay and the packet id search are called directly with chosen numbers. Each test
 * builds its own inputs, so the tests share no state and can run in any order.
 */
#include "comm/mqtt/mqttsession.h"
#include "comm/mqtt/mqttsettings.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace vtl;

class TestMqttSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty reason marks a row that must be accepted; any other text must match the refusal
    // word for word.
    void refusesBadSettings_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("qos");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("reason");
        const QString ok = QStringLiteral("a/b");
        QTest::newRow("blank host") << "  " << 1883 << 0 << "" << ok << "请填写 MQTT 服务器地址";
        QTest::newRow("port 0") << "h" << 0 << 0 << "" << ok << "端口必须在 1–65535 之间";
        QTest::newRow("port 65536") << "h" << 65536 << 0 << "" << ok << "端口必须在 1–65535 之间";
        QTest::newRow("qos 3") << "h" << 1 << 3 << "" << ok << "QoS 只能是 0、1 或 2";
        QTest::newRow("qos -1") << "h" << 65535 << -1 << "" << ok << "QoS 只能是 0、1 或 2";
        // Host, port and QoS are all bad here, so the expected text pins down which one gets
        // reported.
        QTest::newRow("host checked first") << "" << 0 << 9 << "" << ok << "请填写 MQTT 服务器地址";
        QTest::newRow("long client id") << "h" << 1883 << 0 << QString(65536, u'c') << ok
                                        << "MQTT 文本字段不能超过 65535 字节";
        // Three UTF-8 bytes a character: 21846 characters are 65538 bytes.
        QTest::newRow("long topic in bytes") << "h" << 1883 << 0 << "" << QString(21846, QChar(0x6E29))
                                             << "MQTT 文本字段不能超过 65535 字节";
        // 21845 characters of three bytes make exactly 65535, the largest length accepted.
        QTest::newRow("topic at the limit") << "h" << 1883 << 2 << "" << QString(21845, QChar(0x6E29)) << "";
    }
    void refusesBadSettings()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(int, qos);
        QFETCH(QString, clientId);
        QFETCH(QString, topic);
        QFETCH(QString, reason);
        MqttSettings s;
        s.host = host;
        s.port = port;
        s.qos = qos;
        s.clientId = clientId;
        s.publishTopic = topic;
        MqttSettings prepared;
        // A marker value: a refused call must leave the caller's output as it was.
        prepared.host = QStringLiteral("untouched");
        QString got;
        QCOMPARE(prepareMqttSettings(s, &prepared, &got), reason.isEmpty());
        QCOMPARE(got, reason);
        if (!reason.isEmpty())
            QCOMPARE(prepared.host, QStringLiteral("untouched"));
    }

    void preparesTopicsAndClientId()
    {
        MqttSettings s;
        s.host = QStringLiteral(" broker ");
        s.publishTopic = QStringLiteral("  dev/{session}/cmd ");
        // The placeholder is replaced only where it fills a whole topic level, so "{session}y" has
        // to come through unchanged.
        s.subscribeTopics = {QStringLiteral("dev/{session}/data"), QStringLiteral("x/{session}y")};
        s.sessionId = QStringLiteral("0f3c5a9e12b4d678");
        s.clientId = QStringLiteral("  ");
        MqttSettings a;
        MqttSettings b;
        QVERIFY(prepareMqttSettings(s, &a, nullptr));
        QVERIFY(prepareMqttSettings(s, &b, nullptr));
        QCOMPARE(a.host, QStringLiteral("broker"));
        QCOMPARE(a.publishTopic, QStringLiteral("dev/0f3c5a9e12b4d678/cmd"));
        QCOMPARE(a.subscribeTopics,
                 (QStringList{"dev/0f3c5a9e12b4d678/data", "x/{session}y"}));
        QVERIFY(QRegularExpression(QStringLiteral("^vantelo-[0-9a-f]{8}$")).match(a.clientId).hasMatch());
        // A blank client id gets a generated one, and preparing the same settings twice must not
        // give the same id.
        QVERIFY(a.clientId != b.clientId);

        // Unlike the host and the topic, a client id that is not blank keeps its outer spaces.
        s.clientId = QStringLiteral(" panel 7 ");
        QVERIFY(prepareMqttSettings(s, &a, nullptr));
        QCOMPARE(a.clientId, QStringLiteral(" panel 7 "));
    }

    void backsOffUpToHalfAMinute()
    {
        const MqttTimings t;
        QCOMPARE(t.connectTimeoutMs, 15000);
        QCOMPARE(t.retransmitCheckMs, 2000);
        QCOMPARE(t.resendAfterMs, 10000);
        QList<int> delays{t.firstBackoffMs};
        // Each delay doubles the last one until the cap: 16000 would become 32000 and is held at
        // 30000.
        while (delays.size() < 8)
            delays << nextMqttBackoff(delays.last(), t.maxBackoffMs);
        QCOMPARE(delays, (QList<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
        QCOMPARE(nextMqttBackoff(20, 50), 40);
        QCOMPARE(nextMqttBackoff(40, 50), 50);
    }

    void findsFreePacketIds()
    {
        QSet<quint16> taken{2, 3, 65535, 1};
        const auto isTaken = [&](quint16 id) { return taken.contains(id); };
        quint16 last = 1;
        QCOMPARE(nextFreeMqttPacketId(last, isTaken), quint16(4));
        // The search starts after last and stores the id it finds there, so the second call below
        // continues from 65534.
        last = 65533;
        QCOMPARE(nextFreeMqttPacketId(last, isTaken), quint16(65534));
        // Wraps past 65535 and 0, skipping taken ids.
        QCOMPARE(nextFreeMqttPacketId(last, isTaken), quint16(4));
        QCOMPARE(last, quint16(4));

        int asked = 0;
        last = 100;
        // Offering 0 would end the search early, at the 65436th question (101 to 65535, then 0).
        // With nothing free the result is 0 and last stays put.
        QCOMPARE(nextFreeMqttPacketId(last, [&](quint16 id) {
                     ++asked;
                     return id != 0; // every real id is taken
                 }),
                 quint16(0));
        QCOMPARE(asked, 65535);
        QCOMPARE(last, quint16(100));
    }
};

QTEST_GUILESS_MAIN(TestMqttSession)
#include "tst_mqttsession.moc"
