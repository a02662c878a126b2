// The MQTT card against a mosquitto broker started by the test on 127.0.0.1: rows of
// each display mode, session topics, connecting, a broker restart shown as reconnecting,
// stopping the reconnect loop, refused settings, and the password kept out of sight.
#include "runtime/hmi/cards/mqttcard.h"

#include "comm/mqtt/mosquittobroker.h"
#include "comm/mqtt/mqttlink.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "runtime/commhub.h"
#include "runtime/hmi/displaytestkit.h"
#include "runtime/hmi/runtimecontext.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace vtl;
using displaytest::visibleRowLabels;

namespace {

// The id the card is registered under; the hub lists the card's links by it.
const QString kMqttId = QStringLiteral("mqtt1");

// Everything the process logs while a test runs.
QStringList g_log;
// While installed, this takes the place of Qt's own output: messages are gathered in g_log and not
// printed.
void keepLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log.append(message);
}

// A running page holding one MQTT card, shown so that rows are real.
struct MqttPage
{
    // Members are initialised in the order of their declaration, not of this list: context, card,
    // notices. The spy needs the context, and on destruction the card goes before the context it
    // is attached to.
    explicit MqttPage(const QJsonObject &properties)
        : card(displaytest::make<MqttConfigCardWidget>("MqttConfigCard", properties))
        , notices(&context, &RuntimeContext::notificationRequested)
    {
        // Registered and shown before it is attached, so the card has its id and can take real
        // mouse clicks by the time the runtime drives it.
        context.addWidget(kMqttId, card.get());
        card->show();
        card->attachRuntime(&context);
    }

    QString status() const { return card->statusLabel()->text(); }
    QString buttonText() const { return card->connectButton()->text(); }
    // A real click, not a call: a disabled button would not react to it.
    void press() { QTest::mouseClick(card->connectButton(), Qt::LeftButton); }
    // The topic edits are made read-only while the other fields are disabled, so the two kinds are
    // checked differently.
    bool settingsLocked() const
    {
        return !card->hostEdit()->isEnabled() && !card->portSpin()->isEnabled() && !card->clientIdEdit()->isEnabled()
               && !card->userEdit()->isEnabled() && !card->passwordEdit()->isEnabled()
               && !card->qosCombo()->isEnabled() && !card->tlsCheck()->isEnabled()
               && !card->parserCombo()->isEnabled() && card->subscribeEdit()->isReadOnly()
               && card->publishEdit()->isReadOnly();
    }
    // More than the opposite of settingsLocked(), which turns false as soon as one field is open.
    // Here every field must be open, so a half-locked card fails both checks.
    bool settingsEditable() const
    {
        return card->hostEdit()->isEnabled() && card->portSpin()->isEnabled() && card->clientIdEdit()->isEnabled()
               && card->userEdit()->isEnabled() && card->passwordEdit()->isEnabled()
               && card->qosCombo()->isEnabled() && card->tlsCheck()->isEnabled()
               && card->parserCombo()->isEnabled() && !card->subscribeEdit()->isReadOnly()
               && !card->publishEdit()->isReadOnly();
    }
    // The session is the hub's instance id, so it belongs to the page and not to the card.
    QString session() const { return context.commHub()->instanceId(); }

    RuntimeContext context;
    std::unique_ptr<MqttConfigCardWidget> card;
    QSignalSpy notices;
};

QJsonObject brokerAt(quint16 port, const QJsonObject &more = {})
{
    QJsonObject properties{{"defaultHost", "127.0.0.1"}, {"defaultPort", port}};
    // insert() replaces a key that is already there, so entries in "more" win over the two
    // defaults.
    for (auto it = more.begin(); it != more.end(); ++it)
        properties.insert(it.key(), it.value());
    return properties;
}

} // namespace

class TestMqttCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsFollowDisplayMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("full") << QStringLiteral("完整")
                              << QStringList{"服务器", "客户端ID", "用户名", "订阅主题", "发布主题", "QoS", "解析模式"};
        QTest::newRow("compact") << QStringLiteral("简洁") << QStringList{"服务器", "订阅主题", "发布主题"};
    }
    void rowsFollowDisplayMode()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, rows);
        // No runtime is attached: the rows and default values come from the properties alone.
        auto card = displaytest::make<MqttConfigCardWidget>(
            "MqttConfigCard", QJsonObject{{"displayMode", mode}, {"defaultQos", "2"}, {"defaultTls", true}});
        card->show();
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
        QStringList labels = visibleRowLabels(card.get());
        // Both lists are sorted because the test is about which rows show, not about their order.
        labels.sort();
        rows.sort();
        QCOMPARE(labels, rows);
        // The compact mode has no QoS row, yet the combo box still holds the value from the
        // properties.
        QCOMPARE(card->qosCombo()->currentText(), QStringLiteral("2"));
        QVERIFY(card->tlsCheck()->isChecked());
        QCOMPARE(card->subscribeEdit()->text(), QStringLiteral("device/data"));
        QCOMPARE(card->publishEdit()->text(), QStringLiteral("device/cmd"));
        QCOMPARE(card->statusLabel()->text(), QStringLiteral("未连接"));
    }

    void sessionLevelsShowThePageSession()
    {
        // Commas and a semicolon separate the topics. In the last one {session} is just part of a
        // level, "x{session}", and must stay as written; it is filled in where it makes up a whole
        // level between slashes. The edit shows the list joined with commas again.
        const QJsonObject properties{{"defaultSubscribe", "plant/{session}/temp, plant/{session}/flow;x{session}/y"},
                                     {"defaultPublish", "cmd/{session}"}};
        MqttPage one(properties);
        MqttPage two(properties);
        const QString s = one.session();
        QCOMPARE(s.size(), 16);
        QCOMPARE(one.card->subscribeEdit()->text(),
                 QStringLiteral("plant/%1/temp, plant/%1/flow, x{session}/y").arg(s));
        QCOMPARE(one.card->publishEdit()->text(), QStringLiteral("cmd/%1").arg(s));
        // Each page has its own context and hub, so the same properties lead to different topics.
        QVERIFY(two.session() != s);
        QCOMPARE(two.card->publishEdit()->text(), QStringLiteral("cmd/%1").arg(two.session()));
    }

    void connectsAndUsesSessionTopicsOnTheBroker()
    {
        mqtttest::MosquittoBroker broker;
        QVERIFY(broker.start());
        MqttPage page(brokerAt(broker.port(), {{"defaultSubscribe", "plant/{session}/in"},
                                               {"defaultPublish", "plant/{session}/out"}}));
        const QString s = page.session();
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QVERIFY(page.settingsEditable());

        page.press();
        // Checked before the event loop runs again, so the card must show the attempt within the
        // click itself and not when the network first answers.
        QCOMPARE(page.status(), QStringLiteral("连接中..."));
        QCOMPARE(page.buttonText(), QStringLiteral("取消"));
        QVERIFY(page.settingsLocked());
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), QStringLiteral("MQTT 127.0.0.1:%1").arg(broker.port()), 10000);
        QCOMPARE(page.buttonText(), QStringLiteral("断开"));
        QVERIFY(page.settingsLocked());
        QVERIFY(page.card->isConnected());

        // An empty client id became one of the link's own; the broker took the session topic.
        QVERIFY(broker.waitForLog(QByteArray("vantelo-")));
        // In mosquitto's log the number before a subscribed topic is its QoS, here 0.
        QVERIFY(broker.waitForLog(QStringLiteral(" 0 plant/%1/in").arg(s).toUtf8()));

        // What the card's link sends reaches a subscriber of the session topic.
        std::unique_ptr<QProcess> watcher = broker.subscribe(QStringLiteral("plant/%1/out").arg(s), 0, 1);
        // The subscriber has to be in place before the write below, since a broker does not hand
        // an ordinary message to those who subscribe later.
        QVERIFY(watcher);
        QVERIFY(page.card->link()->writeRaw("start") > 0);
        // The event loop must run for the link's socket to write.
        QTRY_COMPARE_WITH_TIMEOUT(watcher->state(), QProcess::NotRunning, 10000);
        // The watcher prints the topic and then the payload, so one comparison covers both.
        QCOMPARE(watcher->readAllStandardOutput().trimmed(), QStringLiteral("plant/%1/out start").arg(s).toUtf8());

        page.press();
        // No wait here: disconnecting by hand takes effect within the click.
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QCOMPARE(page.buttonText(), QStringLiteral("连接"));
        QVERIFY(page.settingsEditable());
        // Connecting and disconnecting on request raise no notice; the count covers the whole
        // test.
        QCOMPARE(page.notices.count(), 0);
    }

    void brokerRestartShowsReconnecting()
    {
        mqtttest::MosquittoBroker broker;
        QVERIFY(broker.start());
        MqttPage page(brokerAt(broker.port()));
        page.press();
        // Built once and used again after the restart, so the broker must come back on the same
        // port.
        const QString connected = QStringLiteral("MQTT 127.0.0.1:%1").arg(broker.port());
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), connected, 10000);

        broker.stop();
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), QStringLiteral("重连中..."), 10000);
        // While it waits to reconnect, the card looks as it does during a first connect: the
        // button cancels and the settings stay locked.
        QCOMPARE(page.buttonText(), QStringLiteral("取消"));
        QVERIFY(page.settingsLocked());
        QVERIFY(!page.notices.isEmpty());
        QCOMPARE(page.notices.constLast().at(0).toString(), QStringLiteral("MQTT"));

        QVERIFY(broker.start());
        // The limit is longer than for the first connect, because the link may have to sit out a
        // reconnect wait before it tries again.
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), connected, 15000);
        QCOMPARE(page.buttonText(), QStringLiteral("断开"));
    }

    void cancelStopsTheReconnectLoop()
    {
        mqtttest::MosquittoBroker broker;
        QVERIFY(broker.start());
        MqttPage page(brokerAt(broker.port()));
        page.press();
        QTRY_VERIFY_WITH_TIMEOUT(page.card->isConnected(), 10000);
        broker.stop();
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), QStringLiteral("重连中..."), 10000);

        // The same button that connects also ends the loop, and the settings open at once.
        page.press(); // "取消"
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QCOMPARE(page.buttonText(), QStringLiteral("连接"));
        QVERIFY(page.settingsEditable());
        QVERIFY(!page.card->mqttLink()->isStarted());
        // The broker is brought back on purpose. If a retry were still pending it would now
        // succeed, and the status below would change.
        QVERIFY(broker.start());
        QTest::qWait(2500); // longer than the first reconnect wait
        QCOMPARE(page.status(), QStringLiteral("未连接"));
    }

    void refusedSettingsBecomeANotice_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("message");
        // A host of nothing but spaces counts as not filled in.
        QTest::newRow("no broker") << QStringLiteral("  ") << QStringLiteral("a/b")
                                   << QStringLiteral("MQTT 参数无效: 请填写 MQTT 服务器地址");
        // Fits the edit's length limit, but not an MQTT string once in UTF-8.
        QTest::newRow("topic too long") << QStringLiteral("127.0.0.1") << QString(30000, QChar(0x4E2D))
                                        << QStringLiteral("MQTT 参数无效: MQTT 文本字段不能超过 65535 字节");
    }
    // The settings are refused within the click, before the link starts, so nothing is waited for.
    // The card is left ready for another attempt, with one notice to say why.
    void refusedSettingsBecomeANotice()
    {
        QFETCH(QString, host);
        QFETCH(QString, topic);
        QFETCH(QString, message);
        MqttPage page(QJsonObject{{"defaultHost", host}, {"defaultPublish", topic}});
        page.press();
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QCOMPARE(page.buttonText(), QStringLiteral("连接"));
        QVERIFY(page.settingsEditable());
        QVERIFY(!page.card->mqttLink()->isStarted());
        QCOMPARE(page.notices.count(), 1);
        QCOMPARE(page.notices.at(0).at(0).toString(), QStringLiteral("MQTT"));
        // Only the first 40 characters are compared, so the notice may go on with further detail.
        QVERIFY2(page.notices.at(0).at(1).toString().startsWith(message.left(40)),
                 qPrintable(page.notices.at(0).at(1).toString()));
        // A notice carries its title, text, level word and an integer, in that order.
        QCOMPARE(page.notices.at(0).at(2).toString(), QStringLiteral("错误"));
        QCOMPARE(page.notices.at(0).at(3).toInt(), 4000);
    }

    void refusedParserStartsNothing()
    {
        MqttPage page(QJsonObject{});
        // Set after the card was attached, so this also shows that the parser in force is looked
        // up when the button is pressed.
        page.context.commHub()->setDefaultParser(QJsonObject{{"parser", "bogus"}});
        page.press();
        QVERIFY(!page.card->mqttLink()->isStarted());
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QVERIFY(page.settingsEditable());
        QCOMPARE(page.notices.count(), 1);
        // A parser error has a title of its own, which sets it apart from the "MQTT" notice for
        // refused settings.
        QCOMPARE(page.notices.at(0).at(0).toString(), QStringLiteral("解析模式无效"));
    }

    void passwordStaysOutOfSight()
    {
        const QString secret = QStringLiteral("s3cr3t-Pw!");
        mqtttest::MosquittoBroker broker;
        // The user is added before the broker starts.
        QVERIFY(broker.addUser(QStringLiteral("op"), secret));
        QVERIFY(broker.start());

        g_log.clear();
        // Installed before the page exists, so lines logged while the card is built and attached
        // are gathered too.
        QtMessageHandler previous = qInstallMessageHandler(keepLog);
        // Turns on every vtl category, debug output included, as those lines are the likeliest to
        // print settings.
        QLoggingCategory::setFilterRules(QStringLiteral("vtl.*=true"));

        // The wrong password ends in the right one, so a single search for the secret finds a leak
        // of either.
        MqttPage page(brokerAt(broker.port(), QJsonObject{{"defaultUsername", "op"}, {"defaultPassword", QJsonValue(QStringLiteral("wrong-") + secret)}}));
        QCOMPARE(page.card->passwordEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(!page.card->passwordEdit()->isViewPasswordButtonVisible());
        // The button may not exist at all, so null is accepted as well as hidden.
        QVERIFY(!page.card->passwordEdit()->viewButton() || !page.card->passwordEdit()->viewButton()->isVisible());

        // A refused login: a notice that does not carry the password.
        page.press();
        QTRY_VERIFY_WITH_TIMEOUT(!page.notices.isEmpty(), 10000);
        // A refused login ends at "not connected" and not in the reconnect loop that follows a
        // lost broker.
        QTRY_COMPARE(page.status(), QStringLiteral("未连接"));

        // The right one connects.
        page.card->passwordEdit()->setText(secret);
        page.press();
        QTRY_VERIFY_WITH_TIMEOUT(page.card->isConnected(), 10000);
        // Losing the broker adds the reconnect path, with its own notices and log lines, to what
        // is searched below.
        broker.stop();
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), QStringLiteral("重连中..."), 10000);

        // Put back before the checks, because a failing check returns from the function at once
        // and would leave the handler installed for the tests after it.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        for (const QList<QVariant> &notice : std::as_const(page.notices)) {
            QVERIFY(!notice.at(0).toString().contains(secret));
            QVERIFY2(!notice.at(1).toString().contains(secret), qPrintable(notice.at(1).toString()));
        }
        for (const QString &line : std::as_const(g_log))
            QVERIFY2(!line.contains(secret), qPrintable(line));
        // Covers each widget inside the card, whatever its type; the card's own tooltip is checked
        // apart because findChildren() does not include the card.
        for (QWidget *widget : page.card->findChildren<QWidget *>())
            QVERIFY(!widget->toolTip().contains(secret));
        QVERIFY(!page.card->toolTip().contains(secret));
        QVERIFY(!page.status().contains(secret));
    }

    void detachingReleasesTheLink()
    {
        mqtttest::MosquittoBroker broker;
        QVERIFY(broker.start());
        MqttPage page(brokerAt(broker.port()));
        page.press();
        QTRY_VERIFY_WITH_TIMEOUT(page.card->isConnected(), 10000);
        // A QPointer turns null when its object is deleted, which is how the test sees that the
        // link is gone.
        QPointer<Link> link = page.card->link();
        QCOMPARE(page.context.commHub()->connectedLinks(kMqttId), QList<Link *>{link.data()});
        page.card->detachRuntime();
        // No event loop runs between the two lines, so the link must be deleted during the detach
        // and not at some later time.
        QVERIFY(!link);
        QVERIFY(page.context.commHub()->connectedLinks(kMqttId).isEmpty());
        QCOMPARE(page.status(), QStringLiteral("未连接"));
        QVERIFY(page.settingsEditable());
        // With no runtime attached a click must not create a new link, although the button can
        // still be pressed.
        page.press();
        QVERIFY(!page.card->link());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMqttCard)
#include "tst_mqttcard.moc"
