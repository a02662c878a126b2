// The MQTT link against a real mosquitto broker on 127.0.0.1.
#include "linkwatch.h"
#include "mosquittobroker.h"

#include <QSslConfiguration>
#include <QTest>

using namespace vtl;
using namespace mqtttest;

namespace {

// Fixed so that the tests can spell out a topic as it goes on the wire: "dev/{session}/data"
// becomes "dev/0f3c5a9e12b4d678/data".
const QString kSession = QStringLiteral("0f3c5a9e12b4d678");

// Leaves the host at its default. The client id carries the process id, and the tests look for it
// in the broker's log to see a subscription arrive.
MqttSettings settingsFor(const MosquittoBroker &broker, int qos)
{
    MqttSettings s;
    s.port = broker.port();
    s.qos = qos;
    s.clientId = QStringLiteral("vantelo-test-%1").arg(QCoreApplication::applicationPid());
    s.sessionId = kSession;
    return s;
}

// Counts the `true` entries since `watch` was made, so a drop in between does not disturb it:
// count 2 means the second session, after a reconnection. Waiting runs the event loop, which the
// link needs to make progress.
bool waitConnected(LinkWatch &watch, int count = 1, int timeoutMs = 5000)
{
    return QTest::qWaitFor([&] { return watch.connected.count(true) >= count; }, timeoutMs);
}

// Log lines and notices of a test, to prove a secret never shows.
QStringList g_logLines;
// A plain function, because qInstallMessageHandler() takes a function pointer and a capturing
// lambda would not fit; hence the global list.
void keepLogLine(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_logLines << text;
}

} // namespace

// Each test starts its own broker or picks a free port, so no session or retained message carries
// over from one test to the next. LinkWatch is attached before configure(), so the first
// connection result cannot slip past it.
class TestMqttLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exchangesMessagesWithSessionTopics_data()
    {
        QTest::addColumn<int>("qos");
        QTest::newRow("qos 0") << 0;
        QTest::newRow("qos 1") << 1;
        QTest::newRow("qos 2") << 2;
    }
    // Runs one exchange in both directions at the QoS of the row. The wire side is checked with
    // the broker's own clients, so the link's encoding is not tested against itself.
    void exchangesMessagesWithSessionTopics()
    {
        QFETCH(int, qos);
        MosquittoBroker broker;
        QVERIFY(broker.start());
        MqttLink link;
        LinkWatch watch(link);
        MqttSettings s = settingsFor(broker, qos);
        // The blanks at both ends are deliberate: subchannels() below must return the topic
        // without them, and with {session} still unreplaced.
        s.publishTopic = QStringLiteral(" dev/{session}/cmd ");
        s.subscribeTopics = {QStringLiteral("dev/{session}/data"), QStringLiteral("plain/in")};
        QVERIFY(link.configure(s));
        QVERIFY(waitConnected(watch));
        // Being connected does not mean being subscribed. The broker logs client id, QoS and topic
        // when the request arrives; a message published before that would not reach the link,
        // since it is not retained.
        QVERIFY(broker.waitForLog((s.clientId + QStringLiteral(" %1 plain/in").arg(qos)).toUtf8()));
        QCOMPARE(link.subchannels(), QStringList{"dev/{session}/cmd"});
        QCOMPARE(link.description(), QStringLiteral("MQTT 127.0.0.1:%1").arg(broker.port()));

        // Out: the session id goes on the wire.
        std::unique_ptr<QProcess> watcher = broker.subscribe("dev/" + kSession + "/cmd", qos, 2);
        // The watcher must be subscribed before the link sends, for the same reason. It ends by
        // itself after two messages, which the wait below relies on.
        QVERIFY(watcher);
        QVERIFY(link.send("hello"));
        // The explicit length keeps the leading zero byte, where a plain C string would end at
        // once. Naming the configured form of the topic must lead to the same wire topic as send()
        // without one.
        QVERIFY(link.send(QByteArray("\x00\xff", 2), QStringLiteral("dev/{session}/cmd")));
        // The link writes from the event loop: wait without blocking it.
        QVERIFY(QTest::qWaitFor([&] { return watcher->state() == QProcess::NotRunning; }, 5000));
        QCOMPARE(watcher->readAllStandardOutput(),
                 "dev/" + kSession.toUtf8() + "/cmd hello\ndev/" + kSession.toUtf8() + "/cmd "
                     + QByteArray("\x00\xff", 2) + "\n");
        // At QoS 1 and 2 the watcher may have its messages before the link has its
        // acknowledgements, so idleness is waited for and not checked at once.
        QVERIFY(QTest::qWaitFor([&] { return !link.isBusy(QString()); }, 3000));

        // In: reported under the configured form of the topic.
        QVERIFY(broker.publish("dev/" + kSession + "/data", "21.5", qos));
        // 300 bytes push the packet past 127, so its length field takes two bytes instead of one.
        QVERIFY(broker.publish("plain/in", QByteArray(300, 'z'), qos));
        QVERIFY(QTest::qWaitFor([&] { return watch.wire.size() == 2; }, 5000));
        QCOMPARE(watch.wire.at(0).bytes, QByteArray("21.5"));
        QCOMPARE(watch.wire.at(0).source.subchannel, QStringLiteral("dev/{session}/data"));
        QCOMPARE(watch.wire.at(1).bytes, QByteArray(300, 'z'));
        QCOMPARE(watch.wire.at(1).source.subchannel, QStringLiteral("plain/in"));
        // Messages from different topics must stay apart as different sources, even though they
        // share one connection.
        QVERIFY(watch.wire.at(0).source.token != watch.wire.at(1).source.token);
        QVERIFY(watch.errors.isEmpty());
    }

    void receivesRetainedMessages()
    {
        MosquittoBroker broker;
        QVERIFY(broker.start());
        // Published before the link exists, so the message can reach it only as a retained one,
        // handed out on subscribing.
        QVERIFY(broker.publish("plant/state", "running", 1, true));
        MqttLink link;
        LinkWatch watch(link);
        MqttSettings s = settingsFor(broker, 1);
        s.subscribeTopics = {QStringLiteral("plant/#")};
        QVERIFY(link.configure(s));
        QVERIFY(QTest::qWaitFor([&] { return !watch.wire.isEmpty(); }, 5000));
        QCOMPARE(watch.wire.first().bytes, QByteArray("running"));
        // The source is named after the topic the message came on, not after the filter "plant/#"
        // that matched it.
        QCOMPARE(watch.wire.first().source.subchannel, QStringLiteral("plant/state"));
    }

    void refusesBadLoginsWithoutShowingThePassword_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("bad user") << "mallory" << "Corr3ct-Horse" << QString::fromUtf8("MQTT 连接失败: 未授权，请检查用户名和密码");
        QTest::newRow("bad password") << "alice" << "Wr0ng-Battery" << QString::fromUtf8("MQTT 连接失败: 未授权，请检查用户名和密码");
        QTest::newRow("no login") << "" << "" << QString::fromUtf8("MQTT 连接失败: 未授权，请检查用户名和密码");
        // An empty error text marks the row whose login must succeed.
        QTest::newRow("good login") << "alice" << "Corr3ct-Horse" << "";
    }
    void refusesBadLoginsWithoutShowingThePassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, error);
        MosquittoBroker broker;
        // The user has to be known before the broker starts. The "no login" row relies on the
        // broker then turning away clients that give no name.
        QVERIFY(broker.addUser(QStringLiteral("alice"), QStringLiteral("Corr3ct-Horse")));
        QVERIFY(broker.start());
        // The list is global and would otherwise still hold the lines of the row before.
        g_logLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLogLine);
        QStringList notices;
        {
            // The link lives in its own block so that it is destroyed while the handler is still
            // installed: what it logs on the way out is searched too. `notices` stands outside
            // because it is read afterwards.
            MqttLink link;
            LinkWatch watch(link);
            QObject::connect(&link, &Link::warningMessage, &link, [&](const QString &m) { notices << m; });
            QObject::connect(&link, &Link::infoMessage, &link, [&](const QString &m) { notices << m; });
            MqttSettings s = settingsFor(broker, 0);
            s.userName = user;
            s.password = password;
            QVERIFY(link.configure(s));
            QVERIFY(QTest::qWaitFor([&] { return !watch.connected.isEmpty(); }, 5000));
            if (error.isEmpty()) {
                QCOMPARE(watch.connected, QList<bool>{true});
                QVERIFY(watch.errors.isEmpty());
            } else {
                // Comparing the whole list also proves that one failed login gives a single result
                // and not a series of attempts.
                QCOMPARE(watch.connected, QList<bool>{false});
                QCOMPARE(watch.errors, QStringList{error});
                QVERIFY(!link.isConnected());
            }
            notices << watch.errors << link.description();
            link.close();
        }
        qInstallMessageHandler(previous);
        // Every string contains the empty string, so the "no login" row would fail on its first
        // line without this condition.
        if (!password.isEmpty()) {
            for (const QString &line : std::as_const(notices) + g_logLines)
                QVERIFY2(!line.contains(password), qPrintable(line));
        }
    }

    void checksTheBrokerCertificate_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted CA") << true;
        QTest::newRow("unknown CA") << false;
    }
    void checksTheBrokerCertificate()
    {
        QFETCH(bool, trusted);
        MosquittoBroker broker;
        TestCa signer;
        // A well-formed CA that did not sign the broker's certificate. The unknown row thus fails
        // for lack of trust and not because the CA list is empty.
        TestCa stranger;
        QVERIFY(signer.make(broker.folder(), QStringLiteral("signer")));
        QVERIFY(stranger.make(broker.folder(), QStringLiteral("stranger")));
        broker.certFile = signer.serverCert;
        broker.keyFile = signer.serverKey;
        QVERIFY(broker.start());

        // The default configuration applies to the whole process, so it is kept here and put back
        // below.
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration config = saved;
        config.setCaCertificates(QSslCertificate::fromPath(trusted ? signer.caCert : stranger.caCert));
        QSslConfiguration::setDefaultConfiguration(config);
        MqttLink link;
        LinkWatch watch(link);
        MqttSettings s = settingsFor(broker, 1);
        s.tls = true;
        s.subscribeTopics = {QStringLiteral("secure/in")};
        QVERIFY(link.configure(s));
        const bool done = QTest::qWaitFor([&] { return !watch.connected.isEmpty(); }, 8000);
        // Restored before `done` is checked: a failing QVERIFY returns from the function and would
        // leave the test CA in force for later rows.
        QSslConfiguration::setDefaultConfiguration(saved);
        QVERIFY(done);
        if (trusted) {
            QCOMPARE(watch.connected, QList<bool>{true});
            QVERIFY(broker.waitForLog((s.clientId + " 1 secure/in").toUtf8()));
            QVERIFY(watch.errors.isEmpty());
        } else {
            QCOMPARE(watch.connected, QList<bool>{false});
            QCOMPARE(watch.errors.size(), 1);
            // Just the start and the end are compared; the text between them is left open.
            QVERIFY2(watch.errors.first().startsWith(QString::fromUtf8("MQTT 连接失败: ")), qPrintable(watch.errors.first()));
            QVERIFY2(watch.errors.first().endsWith(QString::fromUtf8("（已启用 TLS，请检查端口和服务器证书）")),
                     qPrintable(watch.errors.first()));
        }
    }

    void reconnectsQuietlyAfterBrokerRestart()
    {
        MosquittoBroker broker;
        QVERIFY(broker.start());
        MqttLink link;
        LinkWatch watch(link);
        MqttSettings s = settingsFor(broker, 1);
        s.subscribeTopics = {QStringLiteral("back/in")};
        QVERIFY(link.configure(s));
        QVERIFY(waitConnected(watch));
        QVERIFY(broker.waitForLog((s.clientId + " 1 back/in").toUtf8()));

        // While the broker is away a bare listener counts the attempts and hangs up.
        broker.stop();
        // The two entries are the first connection and its loss.
        QVERIFY(QTest::qWaitFor([&] { return watch.connected.size() == 2; }, 3000));
        const qint64 droppedAt = watch.clock.elapsed();
        QTcpServer stand;
        QVERIFY(stand.listen(QHostAddress::LocalHost, broker.port()));
        QList<qint64> attempts;
        QObject::connect(&stand, &QTcpServer::newConnection, &stand, [&] {
            while (QTcpSocket *c = stand.nextPendingConnection()) {
                attempts << watch.clock.elapsed();
                // Hanging up at once makes the attempt fail now, so the next delay starts close to
                // the time just noted.
                c->abort();
                c->deleteLater();
            }
        });
        QVERIFY(QTest::qWaitFor([&] { return attempts.size() == 2; }, 5000));
        stand.close();
        QVERIFY(broker.start());
        QVERIFY(waitConnected(watch, 2, 8000));
        const qint64 backAt = watch.connectedAt.last();

        // One error for the whole outage: the two failed attempts in between add none.
        QCOMPARE(watch.errors, QStringList{QString::fromUtf8("MQTT 连接断开，正在重连")});
        QCOMPARE(watch.connected, (QList<bool>{true, false, true}));
        // Delays of 1 s, 2 s and 4 s after each failed attempt (coarse timers may
        // fire up to 5 % early).
        const QList<qint64> gaps{attempts.at(0) - droppedAt, attempts.at(1) - attempts.at(0),
                                 backAt - attempts.at(1)};
        const QList<qint64> expected{1000, 2000, 4000};
        for (int i = 0; i < 3; ++i) {
            // For the 2000 ms delay this accepts 1800 to 2699 ms. The upper margin covers the
            // connection itself and the polling of the waits.
            QVERIFY2(gaps.at(i) >= expected.at(i) * 9 / 10 && gaps.at(i) < expected.at(i) + 700,
                     qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(gaps.at(i))));
        }
        // The new session subscribes again.
        QVERIFY(broker.waitForLog((s.clientId + " 1 back/in").toUtf8(), 5000, 2));
        // Sent after the log shows the topic a second time, so it arrives through the new
        // subscription.
        QVERIFY(broker.publish("back/in", "again", 1));
        QVERIFY(QTest::qWaitFor([&] { return !watch.wire.isEmpty(); }, 5000));
        QCOMPARE(watch.wire.last().bytes, QByteArray("again"));
    }

    void endsAtOnceWhenTheFirstAttemptFails()
    {
        MqttLink link;
        // A short back-off: a retry, if one were made, would come well inside the wait below.
        MqttTimings timings;
        timings.firstBackoffMs = 150;
        link.setTimings(timings);
        LinkWatch watch(link);
        MqttSettings s;
        s.port = freePort(); // nothing listens there
        QVERIFY(link.configure(s));
        QVERIFY(QTest::qWaitFor([&] { return !watch.errors.isEmpty(); }, 5000));
        QVERIFY2(watch.errors.first().startsWith(QString::fromUtf8("MQTT 连接失败: ")), qPrintable(watch.errors.first()));
        QCOMPARE(watch.connected, QList<bool>{false});
        QTcpServer late;
        // Listens on the port that was just refused: a retry would now succeed and stay pending.
        // 400 ms leaves ample room for one after the 150 ms back-off.
        QVERIFY(late.listen(QHostAddress::LocalHost, quint16(s.port)));
        QTest::qWait(400);
        QVERIFY(!late.hasPendingConnections());
        QCOMPARE(watch.errors.size(), 1);
    }

    void descriptionKeepsTheHostAsWritten()
    {
        // A scoped IPv6 loopback: the "%1" is the scope, not a placeholder.
        MqttLink link;
        LinkWatch watch(link);
        MqttSettings s;
        s.host = QStringLiteral("::1%1");
        s.port = freePort();
        QVERIFY(link.configure(s));
        // Joined with + because arg() would replace the "%1" of the host. The text is read before
        // the attempt has ended, so it does not depend on the outcome.
        QCOMPARE(link.description(), QStringLiteral("MQTT ::1%1:") + QString::number(s.port));
        QVERIFY(QTest::qWaitFor([&] { return !watch.errors.isEmpty(); }, 5000));
    }
};

// Runs the tests under a QCoreApplication, whose event loop the sockets and timers need, without a
// GUI.
QTEST_GUILESS_MAIN(TestMqttLink)
#include "tst_mqttlink.moc"
