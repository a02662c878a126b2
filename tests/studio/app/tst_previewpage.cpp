// The preview page: its buttons and status through runs and design changes, the page size,
// the engine's notices, and what it reports to the designer from real traffic: peers on
// 127.0.0.1, a socat pty pair, pymodbus, the in-process virtual CAN bus and a local slave.
#include "studio/app/previewpage.h"

#include "comm/can/canlink.h"
#include "comm/link/link.h"
#include "core/common/datasource.h"
#include "core/common/message.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/infobar/infobar.h"
#include "runtime/commhub.h"
#include "runtime/hmi/cards/cancard.h"
#include "runtime/hmi/cards/connectioncard.h"
#include "runtime/hmi/cards/mqttcard.h"
#include "runtime/hmi/cards/serialcard.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QJsonDocument>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "comm/mqtt/mosquittobroker.h"
#include "common/peers.h"
#include "common/ports.h"
#include "common/testpaths.h"
#include "kit/kittest.h"

using namespace vtl;

namespace {

// Builds the project through Project::fromJson from a JSON root. A fixture that does not parse
// only warns and leaves an empty widget list or logic object, so a typo shows as a warning
// followed by failing checks further on.
Project projectOf(const QByteArray &widgets, const QByteArray &logic = "{}", int width = 640, int height = 480,
                  const QString &filePath = QString())
{
    QJsonParseError error;
    const QJsonArray array = QJsonDocument::fromJson(widgets, &error).array();
    if (error.error != QJsonParseError::NoError)
        qWarning("bad widgets fixture: %s", qPrintable(error.errorString()));
    QJsonObject root{{"appName", "Preview"},
                     {"version", "1.5"},
                     {"canvas", QJsonObject{{"width", width}, {"height", height}, {"gridSize", 10}}},
                     {"widgets", array}};
    // An empty byte array leaves the "logic" member out altogether, while the default "{}" puts in
    // an empty object. The "no logic" row of the data monitor test rests on this difference.
    if (!logic.isEmpty()) {
        root.insert("logic", QJsonDocument::fromJson(logic, &error).object());
        if (error.error != QJsonParseError::NoError)
            qWarning("bad logic fixture: %s", qPrintable(error.errorString()));
    }
    Project project = Project::fromJson(root);
    // The path is set on the finished project and nothing is written there. The CAN test uses it
    // so that the relative name "engine.dbc" has a project folder to be found in.
    project.filePath = filePath;
    return project;
}

// QIcon has no comparison of its own, so icons are drawn at one fixed size and in one pixel
// format, which lets QImage's == compare them pixel by pixel.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// "card|endpoint" per signal, sorted: a link holds its clients in no fixed order.
QStringList pairsOf(const QSignalSpy &spy)
{
    QStringList pairs;
    for (const QList<QVariant> &args : spy)
        pairs << args.at(0).toString() + QLatin1Char('|') + args.at(1).toString();
    pairs.sort();
    return pairs;
}

// A page inside a window of its own, as the main window holds it.
struct Host
{
    // The spies are attached before a project is set, so they also record what a start or a
    // connect reports. Tests that care only about later traffic clear them first.
    Host()
        : page(new PreviewPage(&window))
        , endpoints(page, &PreviewPage::endpointObserved)
        , samples(page, &PreviewPage::textSampleObserved)
        , messages(page->surface()->context()->commHub(), &CommHub::messageReceived)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        window.resize(1000, 700);
    }

    // Gives null both for an unknown id and for a widget of another type. Stopping takes the
    // page's widgets away, so look the card up again after each start instead of keeping the
    // pointer.
    template<typename T>
    T *card(const char *id) const
    {
        return dynamic_cast<T *>(page->surface()->context()->widget(QString::fromLatin1(id)));
    }

    // True means only that the card was found and its button clicked. The link comes up later in
    // the event loop, so callers wait for isConnected() before they send anything.
    bool press(const char *id) const
    {
        auto *linkCard = card<LinkCardBase>(id);
        if (!linkCard)
            return false;
        linkCard->connectButton()->click();
        return true;
    }

    // Searches the whole window at any depth, so a bar put on the page instead of the window is
    // found too; the notice test therefore checks the parent as well.
    QList<SableQt::InfoBar *> bars() const { return window.findChildren<SableQt::InfoBar *>(); }

    // Gives the page one TCP server card on a free loopback port, with the further
    // properties given as JSON members; the port.
    quint16 setTcpServerProject(const char *id, const char *moreProperties)
    {
        // The port has to be known before the project is made, as it is written into the card's
        // properties. The server listens on it only once the card's connect button is pressed.
        const quint16 port = vtltest::freeLoopbackPort();
        // The further properties are spliced in after a comma, so they must hold at least one
        // member and no trailing comma. The three-argument arg() replaces all places in one pass,
        // so a percent sign inside them is not taken for a place marker.
        page->setProject(projectOf(QStringLiteral(R"([{"id":"%1","type":"TcpConfigCard",
            "geometry":{"x":0,"y":0,"w":380,"h":200},
            "properties":{"defaultMode":"服务端","defaultHost":"127.0.0.1","defaultPort":%2,%3}}])")
                                       .arg(QLatin1String(id), QString::number(port), QString::fromUtf8(moreProperties))
                                       .toUtf8()));
        return port;
    }

    // The window must stay the first member: the page is made as its child and the spies are made
    // from the page. Destruction runs the other way, so the spies go first and the window then
    // deletes the page, which is why the plain pointer needs no delete.
    QWidget window;
    PreviewPage *page;
    QSignalSpy endpoints;
    QSignalSpy samples;
    QSignalSpy messages;
};

} // namespace

// Each test makes its own Host, so no page or spy passes from one to the next. The traffic tests
// share one order: set the project, start the preview, press the card's connect button, wait for
// the link, send bytes, then read the spies. Cards can be pressed only after the start, which
// builds them.
class TestPreviewPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void buttonsAndStatusFollowTheRun()
    {
        Host host;
        PreviewPage *page = host.page;
        QSignalSpy exports(page, &PreviewPage::exportRequested);
        const QImage play = iconImage(SableQt::sableIconToIcon(SableQt::SableIcon::Play));
        const QImage pause = iconImage(SableQt::sableIconToIcon(SableQt::SableIcon::Pause));
        // If both icons were drawn alike, for instance both blank, the icon checks below would
        // pass whatever the button shows.
        QVERIFY(play != pause);

        QCOMPARE(page->runButton()->text(), QStringLiteral("运行预览"));
        QCOMPARE(iconImage(page->runButton()->icon()), play);
        QCOMPARE(page->statusLabel()->text(), QStringLiteral("已停止"));
        QCOMPARE(page->exportButton()->text(), QStringLiteral("导出应用"));
        page->setProject(projectOf(R"([{"id":"l","type":"Label","geometry":{"x":10,"y":10,"w":100,"h":30}}])"));

        page->runButton()->click();
        QVERIFY(page->isRunning());
        QCOMPARE(page->surface()->widgets().size(), 1);
        QCOMPARE(page->runButton()->text(), QStringLiteral("停止预览"));
        QCOMPARE(iconImage(page->runButton()->icon()), pause);
        QCOMPARE(page->statusLabel()->text(), QStringLiteral("运行中 · 用链路卡片连接设备"));

        // Exporting is asked for while the preview runs: the click must give one request, and it
        // must not depend on the preview being stopped.
        page->exportButton()->click();
        QCOMPARE(exports.size(), 1);

        page->runButton()->click();
        QVERIFY(!page->isRunning());
        QVERIFY(page->surface()->widgets().isEmpty());
        QCOMPARE(page->runButton()->text(), QStringLiteral("运行预览"));
        QCOMPARE(iconImage(page->runButton()->icon()), play);
        QCOMPARE(page->statusLabel()->text(), QStringLiteral("已停止"));
    }

    void dataMonitorButtonNeedsPoints_data()
    {
        QTest::addColumn<QByteArray>("logic");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no logic") << QByteArray() << false;
        QTest::newRow("no points member") << QByteArray(R"({"alarms":[]})") << false;
        QTest::newRow("empty points") << QByteArray(R"({"points":[]})") << false;
        // Here the member exists and is not empty, but it is an object and not an array, so it
        // must count as no points.
        QTest::newRow("points not a list") << QByteArray(R"({"points":{"a":1}})") << false;
        QTest::newRow("one point") << QByteArray(R"({"points":[{"name":"Level","initialValue":3}]})") << true;
    }

    void dataMonitorButtonNeedsPoints()
    {
        QFETCH(QByteArray, logic);
        QFETCH(bool, shown);
        Host host;
        // A child of a window that is not shown is never visible, so without this the "one point"
        // row could not pass. The isHidden() checks look only at the button's own state.
        host.window.show();
        QVERIFY(host.page->dataMonitorButton()->isHidden());
        QCOMPARE(host.page->dataMonitorButton()->text(), QStringLiteral("工程数据监视"));
        host.page->setProject(projectOf("[]", logic));
        host.page->startPreview();
        QCOMPARE(host.page->dataMonitorButton()->isVisible(), shown);
        host.page->stopPreview();
        QVERIFY(host.page->dataMonitorButton()->isHidden());
    }

    void designChangeStopsARunAndSaysSo()
    {
        Host host;
        PreviewPage *page = host.page;
        page->setProject(projectOf("[]", "{}", 500, 400));
        // A stopped page takes the canvas size as soon as the project is set, without waiting for
        // a start.
        QCOMPARE(page->surface()->size(), QSize(500, 400));

        // Stopped: the status stays, the empty page takes the new canvas size.
        page->stopForDesignChange();
        QCOMPARE(page->statusLabel()->text(), QStringLiteral("已停止"));
        page->setProject(projectOf("[]", "{}", 700, 300));
        QCOMPARE(page->surface()->size(), QSize(700, 300));

        page->startPreview();
        // Unlike a plain stop, which ends with "已停止", this one names the design change as the
        // cause. The run button still goes back to its start text.
        page->stopForDesignChange();
        QVERIFY(!page->isRunning());
        QCOMPARE(page->statusLabel()->text(), QStringLiteral("设计已修改，预览已停止"));
        QCOMPARE(page->runButton()->text(), QStringLiteral("运行预览"));
        // A second change while stopped keeps what the first one said.
        page->stopForDesignChange();
        QCOMPARE(page->statusLabel()->text(), QStringLiteral("设计已修改，预览已停止"));
    }

    void runningPageKeepsItsSizeThroughAKeptChange()
    {
        Host host;
        PreviewPage *page = host.page;
        page->setProject(projectOf(R"([{"id":"l","type":"Label","geometry":{"x":10,"y":10,"w":100,"h":30}}])",
                                   "{}", 400, 300));
        page->startPreview();
        // The new project differs in canvas size and in its widgets, so if either were taken over
        // during the run, one of the two checks after this would show it.
        page->setProject(projectOf("[]", "{}", 900, 650));
        QVERIFY(page->isRunning());
        QCOMPARE(page->surface()->size(), QSize(400, 300));
        QCOMPARE(page->surface()->widgets().size(), 1);
        // The next run builds the copy stored meanwhile.
        page->stopPreview();
        page->startPreview();
        QCOMPARE(page->surface()->size(), QSize(900, 650));
        QVERIFY(page->surface()->widgets().isEmpty());
    }

    // The engine's notices show on the page's window, whatever page of it is visible.
    void engineNoticesShowOnTheWindow()
    {
        Host host;
        host.window.show();
        host.page->setProject(projectOf("[]"));
        host.page->startPreview();
        // The signal is emitted by hand, so no CAN device is needed. The level goes in as the text
        // "信息" and must come out as the Info kind; with 0 as the last argument the bar still
        // reports a duration of 2000.
        Q_EMIT host.page->surface()->context()->notificationRequested(QStringLiteral("CAN 设备"),
                                                                       QStringLiteral("已找到 2 个设备"),
                                                                       QStringLiteral("信息"), 0);
        const QList<SableQt::InfoBar *> bars = host.bars();
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0)->parentWidget(), &host.window);
        QCOMPARE(bars.at(0)->title(), QStringLiteral("CAN 设备"));
        QCOMPARE(bars.at(0)->kind(), SableQt::InfoBarIcon::Info);
        QCOMPARE(bars.at(0)->duration(), 2000);
    }

    void receivePointRequestsAreForwarded()
    {
        Host host;
        QSignalSpy requests(host.page, &PreviewPage::receivePointRequested);
        // Dialogs offer saving a field as a data point only when someone listens.
        QVERIFY(host.page->surface()->context()->receivePointAction());
        const QJsonObject binding{{"parseMode", "键值匹配"}, {"key", "temp"}, {"sourceCardId", "tcp"}};
        // The binding is compared whole on the far side, so a member lost or changed on its way
        // through the page would fail the test.
        Q_EMIT host.page->surface()->context()->receivePointRequested(binding, QStringLiteral("temp"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).at(0).toJsonObject(), binding);
        QCOMPARE(requests.at(0).at(1).toString(), QStringLiteral("temp"));
    }

    // A client's sub-channel is told when its first bytes arrive, and every current client
    // again whenever the links change; the observation survives a second run.
    void tcpServerReportsItsClients()
    {
        Host host;
        const quint16 port = host.setTcpServerProject("srv", R"("defaultParser":"line")");
        // The second round shows that the page still reports after its cards were taken away and
        // built anew. The sockets live inside the loop, so each run meets new clients.
        for (int run = 0; run < 2; ++run) {
            host.page->startPreview();
            QVERIFY(host.press("srv"));
            QTRY_VERIFY(host.card<LinkCardBase>("srv")->isConnected());
            // Clears whatever the connecting itself reported, so that the next comparison sees
            // only the client's arrival. The same is done before every later step, because an old
            // pair left in the spy would keep the lists from ever matching.
            host.endpoints.clear();

            QTcpSocket first;
            first.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(first.waitForConnected(3000));
            const QString a = QStringLiteral("127.0.0.1:%1").arg(first.localPort());
            // Its arrival is a link change.
            QTRY_COMPARE(pairsOf(host.endpoints), QStringList{"srv|" + a});

            host.endpoints.clear();
            // The line end matters: the card parses by line, and this one complete line is also
            // the single text sample that each run adds.
            first.write("level=3\n");
            QTRY_COMPARE(pairsOf(host.endpoints), QStringList{"srv|" + a});

            host.endpoints.clear();
            QTcpSocket second;
            second.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(second.waitForConnected(3000));
            const QString b = QStringLiteral("127.0.0.1:%1").arg(second.localPort());
            // One new client makes the page report both. The expected list is sorted because
            // pairsOf sorts as text, where port 9999 comes after 50312, so the order of arrival
            // says nothing.
            QStringList both{"srv|" + a, "srv|" + b};
            both.sort();
            QTRY_COMPARE(pairsOf(host.endpoints), both);

            host.endpoints.clear();
            second.disconnectFromHost();
            QTRY_COMPARE(pairsOf(host.endpoints), QStringList{"srv|" + a});
            // The samples are not cleared between runs, so the count grows by one line per run: 1
            // after the first and 2 after the second.
            QCOMPARE(host.samples.size(), run == 0 ? 1 : 2);
            host.page->stopPreview();
        }
    }

    void lineModeSerialGivesTextSamples()
    {
        // Declared before the Host so that it outlives it: the card lets go of its end before the
        // pair is taken down.
        vtltest::PtyPair pty;
        QVERIFY2(pty.start(), "no socat pty pair (socat missing?)");
        Host host;
        host.page->setProject(projectOf(R"([{"id":"com","type":"SerialConfigCard",
            "geometry":{"x":0,"y":0,"w":380,"h":200},
            "properties":{"defaultBaud":"9600","defaultParser":"line"}}])"));
        host.page->startPreview();
        auto *card = host.card<SerialConfigCardWidget>("com");
        QVERIFY(card);
        card->portCombo()->addItem(pty.first, QIcon(), pty.first);
        // The added entry is the last one, so its index is the count less one: a list that had 3
        // entries now has 4, and index 3 is chosen.
        card->portCombo()->setCurrentIndex(card->portCombo()->count() - 1);
        QVERIFY(host.press("com"));
        QTRY_VERIFY(card->isConnected());

        QSerialPort far;
        far.setPortName(pty.second);
        QVERIFY(far.open(QIODevice::ReadWrite));
        far.write("temp=21.5\r\n");
        QVERIFY(far.waitForBytesWritten(2000));
        QTRY_COMPARE(host.samples.size(), 1);
        QCOMPARE(host.samples.at(0).at(0).toString(), QStringLiteral("com"));
        const Message sample = host.samples.at(0).at(1).value<Message>();
        QVERIFY(!sample.isEmpty());
        // The sample must equal the message the hub delivered for the same line, so the designer
        // is offered the very fields a running page receives.
        QCOMPARE(sample, host.messages.at(0).at(0).value<Message>());
        // A serial line has no sub-channel to tell.
        QVERIFY(host.endpoints.isEmpty());
    }

    // Replies to the card's own Modbus master are no text samples.
    void modbusRepliesGiveNoTextSample()
    {
        vtltest::ModbusSlaveScript slave;
        QString error;
        QVERIFY2(slave.start({QStringLiteral("tcp")}, &error), qPrintable(error));
        Host host;
        // The card is the TCP client and Modbus master, and the slave script is the server. The
        // point is tied to the card by its sourceCardId "plc".
        host.page->setProject(projectOf(QStringLiteral(R"([{"id":"plc","type":"TcpConfigCard",
            "geometry":{"x":0,"y":0,"w":380,"h":200},
            "properties":{"defaultMode":"客户端","defaultHost":"127.0.0.1","defaultPort":%1,
                          "defaultParser":"modbus_tcp","modbusRole":"主站","modbusPeriod":100}}])")
                                            .arg(slave.port)
                                            .toUtf8(),
                                        R"({"points":[{"name":"Flow","binding":{"parseMode":"Modbus",
            "mbArea":"保持寄存器","mbRegIndex":0,"sourceCardId":"plc"}}]})"));
        host.page->startPreview();
        QVERIFY(host.press("plc"));
        QTRY_VERIFY_WITH_TIMEOUT(!host.messages.isEmpty(), 5000);
        // Makes sure that the message seen is a reply to the card's own master. Without this the
        // missing sample would prove nothing about such replies.
        QVERIFY(host.messages.at(0).at(1).value<DataSource>().fromModbusMaster);
        // That something does not happen can only be checked after a fixed wait: a count of 0
        // taken at once would also pass if the sample came a moment later. The other tests without
        // samples wait for the same reason.
        QTest::qWait(300);
        QCOMPARE(host.samples.size(), 0);
    }

    // The card's link parses text lines, yet a decoded CAN frame is no text sample.
    void canFramesGiveNoTextSample()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The file is copied under the name the card's "dbcFile" gives, into the folder of the
        // project path set below.
        QVERIFY(QFile::copy(vtltest::sourcePath("tests/gui/data/preview.dbc"),
                            folder.filePath("engine.dbc")));
        Host host;
        host.page->setProject(projectOf(R"([{"id":"can","type":"CanConfigCard",
            "geometry":{"x":0,"y":0,"w":380,"h":270},
            "properties":{"defaultAdapter":"虚拟 CAN","dbcFile":"engine.dbc"}}])",
                                        "{}", 640, 480, folder.filePath("project.orvp")));
        host.page->startPreview();
        auto *card = host.card<CanConfigCardWidget>("can");
        QVERIFY(card);
        QVERIFY(host.press("can"));
        // The link pointer is tested first because it may still be null just after the press.
        QTRY_VERIFY(card->singleLink() && card->singleLink()->isConnected());
        CanLink *link = card->singleLink();
        // A precondition of the test: the link must be in the mode that gives text samples on a
        // serial card, or their absence here would mean nothing.
        QCOMPARE(link->parseMode(), QStringLiteral("line"));

        CanFrame frame;
        frame.id = 291;
        frame.data = QByteArray::fromHex("1027140300000000");
        // The frame is sent through the card's own link and its decoded message is awaited on the
        // hub, so no second node is set up on the virtual bus. The prepared result is checked
        // before it is dereferenced.
        const auto prepared = link->prepareFrame(frame);
        QVERIFY(prepared && link->sendCopy(*prepared));
        QTRY_VERIFY(!host.messages.isEmpty());
        QVERIFY(host.messages.at(0).at(1).value<DataSource>().fromCan);
        QTest::qWait(100);
        QCOMPARE(host.samples.size(), 0);
    }

    // A device writes into the page's own Modbus slave: the slave's table change reaches
    // the hub, yet is no text sample.
    void localSlaveTrafficGivesNoTextSample()
    {
        Host host;
        const quint16 port = host.setTcpServerProject("slave", R"("defaultParser":"modbus_tcp","modbusRole":"从站")");
        host.page->startPreview();
        QVERIFY(host.press("slave"));
        QTRY_VERIFY(host.card<LinkCardBase>("slave")->isConnected());
        // Drops what starting the slave may already have handed to the hub, so that the messages
        // examined below come from the device's write.
        host.messages.clear();

        QTcpSocket master;
        master.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(master.waitForConnected(3000));
        // Transaction 1, unit 1, write single register 1 = 0x0042.
        master.write(QByteArray::fromHex("000100000006010600010042"));
        // TCP may deliver the reply in pieces, so the test waits for all 12 bytes: a 7-byte
        // header, whose length field of 6 counts the unit byte and what follows, then the 5 bytes
        // of function, register and value.
        QTRY_VERIFY(master.bytesAvailable() >= 12);
        // A Modbus slave answers a successful single-register write by echoing the request, so the
        // reply must equal the bytes sent.
        QCOMPARE(master.readAll(), QByteArray::fromHex("000100000006010600010042"));
        QTRY_VERIFY(!host.messages.isEmpty());
        for (const QList<QVariant> &args : std::as_const(host.messages))
            QVERIFY(args.at(1).value<DataSource>().fromLocalSlave);
        QTest::qWait(100);
        QCOMPARE(host.samples.size(), 0);
    }

    void hexCardGivesNoTextSample()
    {
        Host host;
        const quint16 port = host.setTcpServerProject(
            "hex", R"("defaultParser":"hex","parserConfig":{"header":"AA","footer":"55","fields":[["level",0,1,"uint8"]]})");
        host.page->startPreview();
        QVERIFY(host.press("hex"));
        QTRY_VERIFY(host.card<LinkCardBase>("hex")->isConnected());
        QSignalSpy wire(host.page->surface()->context()->commHub(), &CommHub::wireReceived);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(client.waitForConnected(3000));
        // A complete frame for this card: the header AA, one data byte 07 and the footer 55.
        client.write(QByteArray::fromHex("AA0755"));
        // The same kind of text gives a sample on a line-mode card, so sending it here shows that
        // the parse mode decides and not the look of the bytes.
        client.write("temp=21\n");
        // First the raw bytes must be seen on the wire and then a decoded message, so the zero
        // samples below cannot come from traffic that never arrived.
        QTRY_VERIFY(!wire.isEmpty());
        QTRY_VERIFY(!host.messages.isEmpty());
        QTest::qWait(300);
        QCOMPARE(host.samples.size(), 0);
        // Sub-channels are told whatever the parse mode.
        QVERIFY(!host.endpoints.isEmpty());
    }

    // The preview runs the Runtime's own cards: the MQTT password stays masked, with no way
    // to reveal it, and a refused login names it in no notice.
    void mqttPasswordStaysOutOfSight()
    {
        mqtttest::MosquittoBroker broker;
        // The broker knows this user under another password, so the card's login is bound to be
        // refused and a notice follows.
        QVERIFY(broker.addUser(QStringLiteral("operator"), QStringLiteral("right-pass")));
        QVERIFY(broker.start());
        const QString secret = QStringLiteral("Wr0ng-Secret-42");
        Host host;
        host.window.show();
        host.page->setProject(projectOf(QStringLiteral(R"([{"id":"mq","type":"MqttConfigCard",
            "geometry":{"x":0,"y":0,"w":380,"h":260},
            "properties":{"defaultHost":"127.0.0.1","defaultPort":%1,"defaultUsername":"operator",
                          "defaultPassword":"%2","defaultSubscribe":"plant/in"}}])")
                                            .arg(broker.port())
                                            .arg(secret)
                                            .toUtf8()));
        QSignalSpy notices(host.page->surface(), &RuntimeSurface::notificationRequested);
        host.page->startPreview();
        auto *card = host.card<MqttConfigCardWidget>("mq");
        QVERIFY(card);
        SableQt::PasswordLineEdit *edit = card->passwordEdit();
        // The field does hold the full password, as text() returns it whatever the echo mode. What
        // is tested is therefore the masking and not an empty field.
        QCOMPARE(edit->text(), secret);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QVERIFY(!edit->isViewPasswordButtonVisible());
        QVERIFY(host.press("mq"));
        QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty(), 10000);
        QTest::qWait(200);
        // Without a bar the loop below would check nothing and still pass.
        QVERIFY(!host.bars().isEmpty());
        for (SableQt::InfoBar *bar : host.bars()) {
            QVERIFY2(!bar->title().contains(secret) && !bar->content().contains(secret), qPrintable(bar->content()));
        }
        for (const QList<QVariant> &notice : std::as_const(notices)) {
            // Looks through each argument of the notice as text, so the password would be found in
            // whichever of them it stood.
            for (const QVariant &part : notice)
                QVERIFY(!part.toString().contains(secret));
        }
        // Covers all label text in the window, including labels that are neither part of a bar nor
        // of the card.
        for (const auto *label : host.window.findChildren<QLabel *>())
            QVERIFY2(!label->text().contains(secret), qPrintable(label->text()));
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    }
};

// QTEST_MAIN makes the QApplication that widgets need and runs the slots. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPreviewPage)
#include "tst_previewpage.moc"
