// The widget → device road of a running page: requests with their confirmation dialog,
// periodic jobs, data-point writes that follow the point's source, command inputs and
// direct writes into local slave tables; ends with a write into a pymodbus slave.
#include "runtime/hmi/runtimecontext.h"
#include "runtime/modbuspoller.h"

#include "comm/can/canlink.h"
#include "comm/can/controlledcanbackend.h"
#include "comm/link/tcpclientlink.h"
#include "comm/link/tcpserverlink.h"
#include "comm/modbus/modbusslave.h"
#include "core/binding/bindingspec.h"
#include "core/command/commandencoder.h"
#include "core/command/encodedcommand.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "kit/components/buttons/button.h"
#include "runtime/commanddispatcher.h"
#include "runtime/commhub.h"
#include "runtime/periodicsender.h"
#include "runtime/projectdata.h"
#include "runtime/replywaiter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <memory>

#include "common/peers.h"
#include "runtime/hmi/hmitestkit.h"
#include "runtime/hmi/inputtestkit.h"
#include "runtime/hubtestkit.h"

using namespace vtl;
using hmitest::bytesTo;
using hmitest::metaOf;
using hubtest::PeerLink;
using inputtest::obj;

namespace {

// JSON with single quotes, so that fixtures read without escapes.
QJsonArray arr(const char *text)
{
    // Every single quote becomes a double one, so fixture text cannot hold an apostrophe. Text
    // that does not parse gives an empty array, not an error.
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).array();
}

// Connection cards go in as widgets and data points under "points" in the logic object; the tests
// refer to both by the ids and names given there.
Project makeProject(const QJsonArray &widgets, const QJsonObject &logic = QJsonObject())
{
    Project project;
    project.appName = QStringLiteral("Water works");
    project.widgets = widgets;
    project.logic = logic;
    return project;
}

// Keeps each notification as one string, "title|content|type|ms", so that a single comparison
// checks all four parts and the list size shows how many were raised.
struct NoteLog
{
    QStringList lines;
    void attach(RuntimeContext &context)
    {
        // The lambda holds a pointer to this log, so the log must stay at its address for as long
        // as the context can notify.
        QObject::connect(&context, &RuntimeContext::notificationRequested, &context,
                         [this](const QString &title, const QString &content, const QString &type, int ms) {
                             lines << QStringLiteral("%1|%2|%3|%4").arg(title, content, type, QString::number(ms));
                         });
    }
};

// A widget that gives an input value, and a title to label it with.
class InputWidget : public hmitest::ProbeWidget
{
public:
    using ProbeWidget::ProbeWidget;
    // Left empty, the widget counts as having no input.
    std::optional<QVariant> input;
    std::optional<QVariant> inputValue() const override { return input; }
};

// A running page with one fake link "c1" and a shown window holding one button.
struct RequestPage
{
    // Members are destroyed in reverse order, so the window and its button go before the context
    // they are registered with.
    RuntimeContext context;
    NoteLog notes;
    QWidget window;
    // Owned by the window. A test that deletes it sets this to null.
    hmitest::ProbeWidget *button = nullptr;
    hubtest::FakeLink *link = nullptr;
    // Counts runs of the done callback. It stays 0 for a request that was refused, cancelled or
    // overtaken by a change.
    int done = 0;

    explicit RequestPage(const QJsonObject &properties = QJsonObject())
    {
        context.loadProject(makeProject(arr("[{'id':'c1','type':'TcpConfigCard','properties':{}}]")));
        notes.attach(context);
        link = new hubtest::FakeLink(context.commHub());
        // The link is registered under the id of the card in the project, which is how a command
        // aimed at "c1" finds it.
        context.commHub()->addLink(link, QStringLiteral("c1"));
        link->connectNow();
        window.resize(800, 600);
        button = new hmitest::ProbeWidget(metaOf("PushButton"), &window);
        // Properties such as confirmBeforeSend are looked at for each request, so a test can call
        // setProperties again between two sends.
        button->setProperties(properties);
        context.addWidget(QStringLiteral("b1"), button);
        button->attachRuntime(&context);
        // The run must be active for periodic jobs: on a stopped page such a request does nothing.
        context.setActive(true);
        window.show();
    }
    // Stops the run while the window, the button and the log still exist, ahead of the member
    // destructors.
    ~RequestPage() { context.setActive(false); }

    // Sends to "c1" as mode "HEX", the word that appears in the dialog's summary. A period of 0
    // means a single send; a positive one starts a periodic job.
    void send(const QByteArray &bytes, int periodMs = 0)
    {
        button->requestSend(bytesTo(QStringLiteral("c1"), bytes), [this] { ++done; }, QStringLiteral("HEX"),
                            periodMs);
    }
    // Null when no dialog is open. The dialog is deleted after it closes, so callers that outlive
    // it hold the result in a QPointer.
    AppDialog *dialog() const { return qobject_cast<AppDialog *>(context.confirmationDialog()); }
};

// Names the point instead of an address, so the command has no target of its own until
// resolveWritePoint fills it in. The function is 06, write single register.
const QJsonObject kSpeedWrite{{QStringLiteral("commandMode"), QStringLiteral("Modbus")},
                               {QStringLiteral("mbWritePoint"), QStringLiteral("speed")},
                               {QStringLiteral("mbFunc"), QStringLiteral("06 写单寄存器")}};

// A Modbus TCP server card "srv" with two clients on loopback and the point "speed" read
// through it.
struct ServerPage
{
    RuntimeContext context;
    NoteLog notes;
    TcpServerLink *server = nullptr;
    QTcpSocket clients[2];
    // Same order as clients: endpoints.at(i) is the name under which the server knows clients[i].
    QStringList endpoints;

    ~ServerPage() { context.setActive(false); }

    // Reports failure through its result, because a QVERIFY in here would leave just this function
    // and let the test run on. Callers wrap the call in QVERIFY.
    bool start()
    {
        notes.attach(context);
        context.loadProject(makeProject(
            arr("[{'id':'srv','type':'TcpConfigCard','properties':{'defaultParser':'modbus_tcp'}}]"),
            obj("{'points':[{'name':'speed','binding':{'parseMode':'Modbus','mbArea':'保持寄存器',"
                "'mbRegIndex':5,'sourceCardId':'srv'}}]}")));
        server = new TcpServerLink(context.commHub());
        QString error;
        // Port 0 lets the system pick a free port, so parallel runs do not collide; the clients
        // ask for the chosen one through serverPort().
        if (!server->setParseMode(QStringLiteral("modbus_tcp"), {}) || !server->listen(QStringLiteral("127.0.0.1"), 0, &error)) {
            qWarning("cannot listen: %s", qPrintable(error));
            return false;
        }
        context.commHub()->addLink(server, QStringLiteral("srv"));
        for (QTcpSocket &client : clients) {
            client.connectToHost(QStringLiteral("127.0.0.1"), server->serverPort());
            if (!client.waitForConnected(3000))
                return false;
            // The server sees a client under the client's local address and port, so that pair
            // makes up the endpoint name.
            endpoints << QStringLiteral("127.0.0.1:%1").arg(client.localPort());
            // waitForConnected covers the client's side alone. The server still has to take the
            // connection in, which needs the event loop, and before that it knows no endpoint to
            // address.
            if (!QTest::qWaitFor([&] { return server->subchannels().contains(endpoints.last()); }, 3000))
                return false;
        }
        context.setActive(true);
        // These tests watch the writes each client gets: the poller's own reads of the
        // point (its first pass runs at once) are stopped and drained.
        context.modbusPoller()->setActive(false);
        // Gives requests already on their way time to arrive, so that the readAll below removes
        // them too. One left over would later look like a write.
        QTest::qWait(50);
        for (QTcpSocket &client : clients)
            client.readAll();
        return true;
    }

    // A valid value of "speed" from that client, as its reply would bring it.
    bool markSource(int client)
    {
        // The source is put together from the server's own data for this endpoint, and the token
        // ties it to the present connection.
        DataSource source = server->sourceForEndpoint(endpoints.at(client));
        source.token = server->sourceToken(endpoints.at(client));
        // A token of 0 is taken to mean that there is no such connection.
        if (source.token == 0)
            return false;
        // The value differs per client, 12 for the first and 13 for the second, though the tests
        // go by the source and not by the number.
        context.projectData()->setPointValue(QStringLiteral("speed"), 12 + client, source, ProjectData::Valid,
                                             QDateTime::currentDateTimeUtc(), QString());
        // Reads the state back: the call succeeds when the point now carries this client's token,
        // not merely because a value was handed over.
        return context.projectData()->pointState(QStringLiteral("speed")).source.token == source.token;
    }
};

// Kept as text with single quotes, because refusedRequests passes it through a QString column; the
// other tests turn it into an object with obj().
const QString kConfirm = QStringLiteral("{'confirmBeforeSend':true}");

} // namespace

// Covers resolving a write point, confirming, sending and waiting as separate steps. Every test
// sets up its own context and links, so the tests can run singly and in any order.
class TestCommandRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A write point on a TCP server card with two clients goes to the client the point's
    // last valid value came from; before that, or after a stale one, it is refused.
    void writePointFollowsItsLastValidSource_data()
    {
        QTest::addColumn<int>("sourceClient"); // -1: no value yet
        // The quality travels as an int and is cast back where it is used.
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("expectedClient"); // -1: refused

        QTest::newRow("no value yet") << -1 << int(ProjectData::Waiting) << -1;
        QTest::newRow("first client") << 0 << int(ProjectData::Valid) << 0;
        QTest::newRow("second client") << 1 << int(ProjectData::Valid) << 1;
        QTest::newRow("stale value") << 1 << int(ProjectData::Stale) << -1;
    }
    void writePointFollowsItsLastValidSource()
    {
        QFETCH(int, sourceClient);
        QFETCH(int, quality);
        QFETCH(int, expectedClient);

        ServerPage page;
        QVERIFY(page.start());
        RuntimeContext &context = page.context;
        NoteLog &notes = page.notes;
        QTcpSocket *clients = page.clients;
        const QStringList &endpoints = page.endpoints;
        if (sourceClient >= 0) {
            // The value is marked valid first even for the stale row, so the point has a known
            // source and a live connection. The refusal then rests on the quality alone.
            QVERIFY(page.markSource(sourceClient));
            if (quality != ProjectData::Valid)
                context.projectData()->setPointQuality(QStringLiteral("speed"), ProjectData::Quality(quality),
                                                       QStringLiteral("old"));
        }

        QString error;
        const QJsonObject request = kSpeedWrite;
        // The result is a copy of the request with the target card and the client's endpoint
        // filled in. On refusal it is empty and the reason is in error.
        const std::optional<QJsonObject> resolved =
            context.resolveWritePoint(request, QStringLiteral("PushButton"), &error);
        // A refused row ends here, since there is no command to encode.
        if (expectedClient < 0) {
            QVERIFY(!resolved);
            QCOMPARE(error, QStringLiteral("数据点 speed · 请先收到所选设备的有效反馈，或为数据点指定子通道"));
            return;
        }
        QVERIFY2(resolved, qPrintable(error));
        QCOMPARE(resolved->value(QLatin1String("commandTargetId")).toString(), QStringLiteral("srv"));
        QCOMPARE(resolved->value(QLatin1String("commandEndpoint")).toString(), endpoints.at(expectedClient));

        // The widget's write goes out to that client only.
        hmitest::ProbeWidget widget(metaOf("PushButton"));
        widget.setProperties(request);
        context.addWidget(QStringLiteral("w"), &widget);
        widget.attachRuntime(&context);
        int done = 0;
        // The resolved request is encoded, not the original, because just the resolved one names
        // the client. The properties ask for no confirmation, so done has run by the time
        // requestSend returns.
        widget.requestSend(CommandEncoder::encodeModbusWrite(*resolved, QStringLiteral("300")), [&] { ++done; });
        QCOMPARE(notes.lines, QStringList());
        QCOMPARE(done, 1);
        QTRY_VERIFY(clients[expectedClient].bytesAvailable() > 0);
        // The Modbus TCP header takes 7 bytes, so the comparison starts at the function code.
        // Register 5 is 0005 and 300 is 012c; the two adjacent literals join to 060005012c.
        const QByteArray frame = clients[expectedClient].readAll();
        // MBAP header, then function 6, register 5, value 300.
        QCOMPARE(frame.mid(7).toHex(), QByteArray("0600050" "12c"));
        // Bytes that must not come can only be ruled out after some time, so the other client gets
        // 50 ms before it is checked.
        QTest::qWait(50);
        QCOMPARE(clients[1 - expectedClient].bytesAvailable(), 0);
    }

    // The point's source changes while the dialog is open: accepting sends nothing, because
    // the write would no longer reach the device it was meant for.
    void writePointSourceChangesWhileConfirming_data()
    {
        // Both rows start with a command meant for the first client and end without a send, but
        // the reasons differ: a changed target in one, the usual refusal of a point without valid
        // feedback in the other.
        QTest::addColumn<bool>("moves"); // else: the value goes stale
        QTest::addColumn<QString>("expected");

        QTest::newRow("other client") << true << "提示|发送目标已变化，请重新下发|警告|2000";
        QTest::newRow("stale value")
            << false << "提示|数据点 speed · 请先收到所选设备的有效反馈，或为数据点指定子通道|警告|2000";
    }
    void writePointSourceChangesWhileConfirming()
    {
        QFETCH(bool, moves);
        QFETCH(QString, expected);
        ServerPage page;
        QVERIFY(page.start());
        QVERIFY(page.markSource(0));
        QWidget window;
        window.resize(800, 600);
        auto *widget = new hmitest::ProbeWidget(metaOf("PushButton"), &window);
        QJsonObject properties = kSpeedWrite;
        properties.insert(QStringLiteral("confirmBeforeSend"), true);
        widget->setProperties(properties);
        page.context.addWidget(QStringLiteral("w"), widget);
        widget->attachRuntime(&page.context);
        window.show();
        QString error;
        // Resolved while the first client is the source, so the command carries that client's
        // endpoint and keeps it while the dialog is open.
        const std::optional<QJsonObject> resolved =
            page.context.resolveWritePoint(widget->properties(), widget->typeName(), &error);
        QVERIFY2(resolved, qPrintable(error));
        int done = 0;
        widget->requestSend(CommandEncoder::encodeModbusWrite(*resolved, QStringLiteral("300")), [&] { ++done; });
        QPointer<AppDialog> dialog = qobject_cast<AppDialog *>(page.context.confirmationDialog());
        QVERIFY(dialog);

        // The dialog is already open here, so what follows can be noticed only by a check made on
        // acceptance.
        if (moves) {
            // The sources are decided anew (as after a restart of the run) and the other
            // client answers first.
            page.context.projectData()->resetSources();
            // The point now resolves to the second client while the open command still names the
            // first.
            QVERIFY(page.markSource(1));
        } else {
            page.context.projectData()->setPointQuality(QStringLiteral("speed"), ProjectData::Stale,
                                                        QStringLiteral("old"));
        }
        // Accepting resolves the point again and compares, so a yes given to the old target is not
        // carried over to a new one.
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(done, 0);
        QCOMPARE(page.notes.lines, QStringList{expected});
        QTest::qWait(50);
        // Neither count can be negative, so a sum of 0 means that both clients received nothing.
        QCOMPARE(page.clients[0].bytesAvailable() + page.clients[1].bytesAvailable(), 0);
    }

    // A point read from one device of a serial line is not written to another device
    // that now answers on it.
    void writePointRefusesAnotherDevice_data()
    {
        // A write is refused when both sides name a device and the names differ. If the link or
        // the source names none, there is nothing to compare and the write goes through.
        QTest::addColumn<QString>("linkPeer");
        QTest::addColumn<QString>("sourcePeer");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("same device") << "站 7" << "站 7" << true;
        QTest::newRow("other device") << "站 9" << "站 7" << false;
        QTest::newRow("link names none") << "" << "站 7" << true;
        QTest::newRow("source names none") << "站 9" << "" << true;
    }
    void writePointRefusesAnotherDevice()
    {
        QFETCH(QString, linkPeer);
        QFETCH(QString, sourcePeer);
        QFETCH(bool, accepted);

        RuntimeContext context;
        context.loadProject(makeProject(
            arr("[{'id':'rtu','type':'SerialConfigCard','properties':{'defaultParser':'modbus'}}]"),
            obj("{'points':[{'name':'level','binding':{'parseMode':'Modbus','mbArea':'保持寄存器',"
                "'mbRegIndex':1,'sourceCardId':'rtu'}}]}")));
        auto *line = new PeerLink(context.commHub());
        // The link must speak Modbus, as the point does, to count as a live link for it.
        QVERIFY(line->setParseMode(QStringLiteral("modbus"), {}));
        line->peer = linkPeer;
        context.commHub()->addLink(line, QStringLiteral("rtu"));
        line->connectNow();
        // The source is taken from the live link and then given the row's peer name, so the device
        // name is the one thing that can differ between them.
        DataSource source = line->sourceFor();
        source.peer = sourcePeer;
        context.projectData()->setPointValue(QStringLiteral("level"), 3, source, ProjectData::Valid,
                                             QDateTime::currentDateTimeUtc(), QString());

        QString error;
        const std::optional<QJsonObject> resolved = context.resolveWritePoint(
            obj("{'commandMode':'Modbus','mbWritePoint':'level','mbFunc':'06 写单寄存器'}"),
            QStringLiteral("PushButton"), &error);
        QCOMPARE(bool(resolved), accepted);
        // The message names the device the value came from, 站 7, not the one now on the line.
        if (!accepted)
            QCOMPARE(error, QStringLiteral("数据点 level · 当前连接的设备不是原来源 站 7"));
        else
            QCOMPARE(resolved->value(QLatin1String("commandTargetId")).toString(), QStringLiteral("rtu"));
    }

    // Without a live Modbus link the route of the project stands; an S7 point is never
    // checked against a source; a point that is no device point is refused by name.
    void writePointWithoutLiveSource()
    {
        // No link is added to the hub, so the routes come from the project's cards alone.
        RuntimeContext context;
        context.loadProject(makeProject(
            arr("[{'id':'rtu','type':'SerialConfigCard','properties':{'defaultParser':'modbus'}},"
                "{'id':'plc','type':'S7ConfigCard','properties':{}}]"),
            obj("{'points':[{'name':'level','binding':{'parseMode':'Modbus','mbArea':'保持寄存器',"
                "'mbRegIndex':1,'sourceCardId':'rtu'}},"
                "{'name':'db','binding':{'parseMode':'S7','sourceCardId':'plc',"
                "'s7':{'address':'DB1.DBD4','dataType':'REAL'}}},"
                "{'name':'param','initialValue':1}]}")));
        QString error;
        std::optional<QJsonObject> resolved = context.resolveWritePoint(
            obj("{'commandMode':'Modbus','mbWritePoint':'level','mbFunc':'06 写单寄存器'}"),
            QStringLiteral("PushButton"), &error);
        QVERIFY(resolved);
        QCOMPARE(resolved->value(QLatin1String("commandTargetId")).toString(), QStringLiteral("rtu"));

        // The S7 point has received no value at all and still resolves, to the card its binding
        // names.
        resolved = context.resolveWritePoint(obj("{'commandMode':'S7','s7WritePoint':'db'}"),
                                             QStringLiteral("LineEdit"), &error);
        QVERIFY(resolved);
        QCOMPARE(resolved->value(QLatin1String("commandTargetId")).toString(), QStringLiteral("plc"));

        // "param" has an initial value but no binding, so there is no device address to write to.
        resolved = context.resolveWritePoint(obj("{'commandMode':'Modbus','mbWritePoint':'param'}"),
                                             QStringLiteral("PushButton"), &error);
        QVERIFY(!resolved);
        QVERIFY2(error.startsWith(QStringLiteral("数据点 param · ")), qPrintable(error));

        // A command without a write point comes back as it was.
        const QJsonObject plain = obj("{'commandMode':'Modbus','mbAddress':4}");
        // The result must hold a value and equal the request, so nothing was added and no error
        // arose.
        QCOMPARE(context.resolveWritePoint(plain, QStringLiteral("PushButton"), &error), plain);
    }

    // Inputs of a command: a widget's input with its title, a point's value only while valid.
    void commandInputs_data()
    {
        QTest::addColumn<QString>("reference");
        // Value and label are joined by a bar. The label is the widget's title or the point's
        // name, and an empty string stands for no input at all.
        QTest::addColumn<QString>("expected"); // "value|label", empty: none

        QTest::newRow("widget") << "@widget:in" << "42|Set point";
        QTest::newRow("widget without prefix") << "in" << "42|Set point";
        QTest::newRow("widget without input") << "@widget:plain" << "";
        QTest::newRow("unknown widget") << "@widget:nobody" << "";
        QTest::newRow("valid point") << "@point:flow" << "7.5|flow";
        QTest::newRow("valid point as data") << "@data:flow" << "7.5|flow";
        QTest::newRow("stale point") << "@point:stale" << "";
        QTest::newRow("point without value") << "@point:empty" << "";
        QTest::newRow("unknown point") << "@point:none" << "";
    }
    void commandInputs()
    {
        QFETCH(QString, reference);
        QFETCH(QString, expected);

        RuntimeContext context;
        context.loadProject(makeProject(QJsonArray(), obj("{'points':["
                                                          "{'name':'flow','binding':{'parseMode':'键值匹配','key':'f'}},"
                                                          "{'name':'stale','binding':{'parseMode':'键值匹配','key':'s'}},"
                                                          "{'name':'empty','binding':{'parseMode':'键值匹配',"
                                                          "'key':'e'}}]}")));
        // Declared after the context, so it is destroyed before the context it is registered with.
        InputWidget in(metaOf("LineEdit"));
        in.setProperties(obj("{'title':'Set point'}"));
        in.input = 42;
        context.addWidget(QStringLiteral("in"), &in);
        // This widget is registered, but it is not an InputWidget and gives no input, unlike an id
        // that is not known at all. Both rows end in no input.
        hmitest::ProbeWidget plain(metaOf("Label"));
        context.addWidget(QStringLiteral("plain"), &plain);
        DataSource source;
        source.cardId = QStringLiteral("c");
        source.token = 5;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        context.projectData()->setPointValue(QStringLiteral("flow"), 7.5, source, ProjectData::Valid, now, QString());
        // The stale point keeps its value of 3 and loses just its quality, so the refusal comes
        // from the quality and not from a missing value. "empty" is never given a value.
        context.projectData()->setPointValue(QStringLiteral("stale"), 3, source, ProjectData::Valid, now, QString());
        context.projectData()->setPointQuality(QStringLiteral("stale"), ProjectData::Stale, QStringLiteral("old"));

        const std::optional<CommandEncoder::InputValue> value = context.commandInput(reference);
        // A missing input becomes a null string, which compares equal to the empty text in the
        // rows.
        QCOMPARE(value ? value->value.toString() + QLatin1Char('|') + value->label : QString(), expected);
    }

    // An input widget bound to a local slave table writes its value straight into it:
    // bit and scaled paths, and the bindings that must be left alone.
    void slaveTableWrites_data()
    {
        QTest::addColumn<QString>("binding");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("sendsCommand");
        QTest::addColumn<QList<quint16>>("expected"); // hr0 .. hr3 afterwards
        QTest::addColumn<QString>("note");

        // Register 0 starts with bits 0 and 8 set, so that a bit write shows whether it spares the
        // others: setting bit 3 gives 0x0101 + 0x0008 = 0x0109, clearing bit 0 gives 0x0100.
        const QList<quint16> untouched{0x0101, 0, 0, 0};
        QTest::newRow("bit 3 on") << "'mbRegIndex':0,'mbBit':3" << 1.0 << false
                                  << QList<quint16>{0x0109, 0, 0, 0} << "";
        QTest::newRow("bit 0 off") << "'mbRegIndex':0,'mbBit':0" << 0.0 << false
                                   << QList<quint16>{0x0100, 0, 0, 0} << "";
        QTest::newRow("plain uint16") << "'mbRegIndex':1" << 1234.0 << false << QList<quint16>{0x0101, 1234, 0, 0}
                                      << "";
        // -2 is stored in two's complement, 0x10000 - 2 = 0xFFFE.
        QTest::newRow("plain int16 negative") << "'mbRegIndex':1,'mbDataType':'int16'" << -2.0 << false
                                              << QList<quint16>{0x0101, 0xFFFE, 0, 0} << "";
        // (value - offset) / scale = (13 - 3) / 0.5 = 20
        QTest::newRow("scaled") << "'mbRegIndex':2,'mbScale':0.5,'mbOffset':3" << 13.0 << false
                                << QList<quint16>{0x0101, 0, 20, 0} << "";
        // float32 20.0 = 0x41A00000, big-endian words
        QTest::newRow("scaled float32") << "'mbRegIndex':2,'mbDataType':'float32','mbScale':0.5,'mbOffset':3"
                                        << 13.0 << false << QList<quint16>{0x0101, 0, 0x41A0, 0x0000} << "";
        // 40000 / 0.5 = 80000, which is above 65535 and does not fit the register. Nothing is
        // written, and this is the one row that expects a warning.
        QTest::newRow("scaled out of range") << "'mbRegIndex':2,'mbScale':0.5" << 40000.0 << false << untouched
                                             << "warn";
        // The rows for a read-only binding, an expression and another slave leave the table alone
        // without a notice: the binding is not meant for this write, which is no error of the
        // user's.
        QTest::newRow("read only") << "'mbRegIndex':1,'mbAccess':'R'" << 5.0 << false << untouched << "";
        QTest::newRow("with expression") << "'mbRegIndex':1,'expression':'x*2'" << 5.0 << false << untouched << "";
        QTest::newRow("other slave") << "'mbRegIndex':1,'mbSlaveFilter':9" << 5.0 << false << untouched << "";
        QTest::newRow("own slave") << "'mbRegIndex':1,'mbSlaveFilter':4" << 5.0 << false
                                   << QList<quint16>{0x0101, 5, 0, 0} << "";
        // The widget already sends a command for this value, so writing the table as well would
        // apply the input twice.
        QTest::newRow("widget sends itself") << "'mbRegIndex':1" << 5.0 << true << untouched << "";
    }
    void slaveTableWrites()
    {
        QFETCH(QString, binding);
        QFETCH(double, value);
        QFETCH(bool, sendsCommand);
        QFETCH(QList<quint16>, expected);
        QFETCH(QString, note);

        RuntimeContext context;
        NoteLog notes;
        notes.attach(context);
        context.loadProject(makeProject(
            arr("[{'id':'tbl','type':'TcpConfigCard','properties':{'defaultParser':'modbus_tcp','modbusRole':'从站'}}]")));
        ModbusSlaveSettings settings;
        // Matches the filter 4 of the "own slave" row and not the 9 of "other slave"; rows without
        // a filter reach the table too.
        settings.slave = 4;
        ModbusRegisterImage image;
        // This is the area that a binding to 保持寄存器 reaches, with four registers as in the expected
        // lists.
        image.areas[2].count = 4;
        image.areas[2].values = {0x0101, 0, 0, 0};
        ModbusSlave table(settings, image);
        context.commHub()->addSlave(&table, QStringLiteral("tbl"));

        hmitest::ProbeWidget slider(metaOf("Slider"));
        context.addWidget(QStringLiteral("sl"), &slider);
        // The row's fragment is put into the binding text before parsing. The temporary byte array
        // lives until the end of the full expression, so the pointer is valid while obj() reads
        // it.
        const QJsonObject widget{
            {QStringLiteral("type"), QStringLiteral("Slider")},
            {QStringLiteral("binding"),
             obj(QStringLiteral("{'parseMode':'Modbus','mbArea':'保持寄存器','sourceCardId':'tbl',%1}")
                     .arg(binding)
                     .toUtf8()
                     .constData())}};
        std::optional<BindingSpec> spec = readBindingSpec(widget);
        QVERIFY(spec);
        // The widget JSON here has no id, so the spec gets it by hand. It must equal the id given
        // to addWidget, as it is what links the binding to the slider.
        spec->widgetId = QStringLiteral("sl");
        context.bindWidget(*spec);
        // Without this check a binding that was not taken over would look just like a row that
        // expects an untouched table.
        QCOMPARE(context.bindings().size(), size_t(1));

        context.writeSlaveRegister(&slider, value, sendsCommand);
        // The whole area is compared, so a write that spills into a neighbouring register shows up
        // too.
        QCOMPARE(table.image().areas[2].values, expected);
        // Title, type and duration of the warning are fixed; its wording in between is left open.
        if (note == QLatin1String("warn")) {
            QCOMPARE(notes.lines.size(), 1);
            QVERIFY2(notes.lines.first().startsWith(QStringLiteral("提示|")), qPrintable(notes.lines.first()));
            QVERIFY(notes.lines.first().endsWith(QStringLiteral("|警告|2000")));
        } else {
            QCOMPARE(notes.lines, QStringList());
        }
    }

    // Two tables behind one binding: which one is meant is unclear, so neither is written.
    void slaveTableWriteNeedsOneTable()
    {
        RuntimeContext context;
        context.loadProject(makeProject(
            arr("[{'id':'tbl','type':'TcpConfigCard','properties':{'defaultParser':'modbus_tcp','modbusRole':'从站'}}]")));
        ModbusSlaveSettings settings;
        ModbusRegisterImage image;
        image.areas[2].count = 2;
        image.areas[2].values = {0, 0};
        ModbusSlave first(settings, image);
        ModbusSlave second(settings, image);
        // Both tables are registered under the same card id, so the binding's sourceCardId matches
        // the two of them.
        context.commHub()->addSlave(&first, QStringLiteral("tbl"));
        context.commHub()->addSlave(&second, QStringLiteral("tbl"));
        hmitest::ProbeWidget spin(metaOf("SpinBox"));
        context.addWidget(QStringLiteral("sp"), &spin);
        std::optional<BindingSpec> spec = readBindingSpec(
            QJsonObject{{QStringLiteral("type"), QStringLiteral("SpinBox")},
                        {QStringLiteral("binding"),
                         obj("{'parseMode':'Modbus','mbArea':'保持寄存器','sourceCardId':'tbl','mbRegIndex':1}")}});
        QVERIFY(spec);
        spec->widgetId = QStringLiteral("sp");
        context.bindWidget(*spec);
        context.writeSlaveRegister(&spin, 9, false);
        QCOMPARE(first.image().areas[2].values, (QList<quint16>{0, 0}));
        QCOMPARE(second.image().areas[2].values, (QList<quint16>{0, 0}));
    }

    // The dialog: Cancel is the default and has the focus, Enter cancels, a second request
    // while it is open is dropped, and after it the next request works.
    void confirmationDialog()
    {
        RequestPage page(obj(kConfirm.toUtf8().constData()));
        // Two bytes, which the summary below counts as 2 字节.
        page.send("\x12\x34");
        AppDialog *dialog = page.dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("sendConfirmationDialog"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("确认下发"));
        // The dialog belongs to the window of the requesting widget and not to the widget itself.
        QCOMPARE(dialog->parentWidget(), &page.window);
        QVERIFY(page.link->written.isEmpty());
        QVERIFY(dialog->cancelButton()->isDefault());
        QVERIFY(!dialog->yesButton()->isDefault());
        // Qt lets an auto-default button become the default when it gets the focus. With that on,
        // Enter could confirm a send after a press of Tab.
        QVERIFY(!dialog->yesButton()->autoDefault());
        QCOMPARE(dialog->yesButton()->text(), QStringLiteral("确认发送"));
        // The focus arrives with the activation of the window, so it is polled and not expected at
        // once.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->cancelButton()));
        auto *summary = dialog->findChild<QLabel *>(QStringLiteral("sendConfirmationSummary"));
        QVERIFY(summary);
        // Plain text keeps markup in a label or target name from being interpreted.
        QCOMPARE(summary->textFormat(), Qt::PlainText);
        QCOMPARE(summary->text(), QStringLiteral("发送目标 c1 · fake\n操作 HEX · 2 字节"));
        QVERIFY(!dialog->findChild<QPlainTextEdit *>(QStringLiteral("sendConfirmationDetails")));
        QCOMPARE(dialog->contentSize(), QSize(460, 275));

        // A second request is dropped without a word, and its callback never runs.
        page.send("\x56");
        // The same pointer shows that the first dialog was neither replaced nor reopened.
        QCOMPARE(page.dialog(), dialog);
        QCOMPARE(page.notes.lines, QStringList());

        // The pointer turns null when the dialog is deleted, which happens after closing and from
        // the event loop; hence the QTRY check.
        QPointer<AppDialog> watch(dialog);
        // The key goes to the dialog as a whole, which hands Enter to its default button, here
        // Cancel.
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(!watch);
        QCOMPARE(page.context.confirmationDialog(), nullptr);
        QVERIFY(page.link->written.isEmpty());
        QCOMPARE(page.done, 0);

        // The next request opens a new dialog; accepting sends once.
        page.send("\x78");
        // Fetched again, because the old pointer refers to the deleted dialog.
        dialog = page.dialog();
        QVERIFY(dialog);
        watch = dialog;
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        QTRY_VERIFY(!watch);
        // One entry, the third request: neither the cancelled 12 34 nor the dropped 56 was kept
        // for later.
        QCOMPARE(page.link->written, QByteArrayList{QByteArray("\x78")});
        QCOMPARE(page.done, 1);
        QCOMPARE(page.notes.lines, QStringList());
    }

    // What the dialog says about targets and inputs, with and without details.
    void confirmationDialogContent()
    {
        RequestPage page(obj("{'confirmBeforeSend':true,'showSendConfirmationDetails':true}"));
        // A copy of the encoded command, to which an input value and a warning are added so that
        // each optional section of the details appears.
        EncodedCommand command = *bytesTo(QStringLiteral("c1"), "AB").command;
        command.assignments.append(ValueAssignment{QStringLiteral("speed"), QStringLiteral("uint16"),
                                                   QStringLiteral("12"), 3, true, QString()});
        command.warning = QStringLiteral("notice text");
        page.button->requestSend(CommandResult::success(command), {}, QStringLiteral("HEX"));
        AppDialog *dialog = page.dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->contentSize(), QSize(520, 440));
        QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("sendConfirmationSummary")));
        auto *details = dialog->findChild<QPlainTextEdit *>(QStringLiteral("sendConfirmationDetails"));
        QVERIFY(details);
        QVERIFY(details->isReadOnly());
        QVERIFY(details->tabChangesFocus());
        QCOMPARE(details->accessibleName(), QStringLiteral("下发详情"));
        const QStringList sections = details->toPlainText().split(QStringLiteral("\n\n"));
        // Target, content, input values and warning make four sections. The content may hold blank
        // lines of its own, so the last two are counted from the end.
        QVERIFY2(sections.size() >= 4, qPrintable(details->toPlainText()));
        QCOMPARE(sections.at(0), QStringLiteral("发送目标\nc1 · fake"));
        QVERIFY(sections.at(1).startsWith(QStringLiteral("发送内容\n")));
        QVERIFY2(sections.at(sections.size() - 2).startsWith(QStringLiteral("输入值\nspeed")),
                 qPrintable(sections.at(sections.size() - 2)));
        QVERIFY(sections.at(sections.size() - 2).contains(QStringLiteral("3")));
        QCOMPARE(sections.last(), QStringLiteral("notice text"));
        dialog->reject();
        QTRY_COMPARE(page.context.confirmationDialog(), nullptr);

        // Without details, a command with inputs shows the input summary below the summary.
        page.button->setProperties(obj(kConfirm.toUtf8().constData()));
        page.button->requestSend(CommandResult::success(command), {}, QStringLiteral("HEX"));
        dialog = page.dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->contentSize(), QSize(480, 350));
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("sendConfirmationSummary")));
        details = dialog->findChild<QPlainTextEdit *>(QStringLiteral("sendConfirmationDetails"));
        QVERIFY(details);
        QCOMPARE(details->toPlainText(), CommandEncoder::commandSummary(command, false));
        dialog->reject();
        QTRY_COMPARE(page.context.confirmationDialog(), nullptr);
    }

    // The link reconnects while the dialog is open: the old answer does not carry over.
    void reconnectWhileConfirming()
    {
        RequestPage page(obj(kConfirm.toUtf8().constData()));
        page.send("\x01");
        QPointer<AppDialog> dialog = page.dialog();
        QVERIFY(dialog);
        // The link is up again before the click, so the send would succeed technically. What has
        // changed is the connection the user was asked about.
        page.link->close();
        page.link->connectNow();
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QVERIFY(page.link->written.isEmpty());
        QCOMPARE(page.done, 0);
        // The user did say yes, so the dropped command is explained by one warning.
        QCOMPARE(page.notes.lines, QStringList{QStringLiteral("提示|发送目标已变化，请重新下发|警告|2000")});
    }

    // The requesting widget goes away while its dialog is open: accepting sends nothing.
    void widgetDeletedWhileConfirming()
    {
        RequestPage page(obj(kConfirm.toUtf8().constData()));
        page.send("\x01");
        QPointer<AppDialog> dialog = page.dialog();
        QVERIFY(dialog);
        // Deletes the widget and not the window, so the dialog, a child of the window, stays open
        // and can still be accepted.
        delete page.button;
        page.button = nullptr;
        QVERIFY(dialog);
        dialog->accept();
        QTRY_VERIFY(!dialog);
        QVERIFY(page.link->written.isEmpty());
        QCOMPARE(page.done, 0);
        // No notice either: the request ended together with the widget that made it.
        QCOMPARE(page.notes.lines, QStringList());
    }

    // Refusals before any dialog opens: each once, for 2000 ms, nothing sent.
    void refusedRequests_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");

        // An empty expected text means that the wording is not fixed and that just the type and
        // the duration are compared.
        QTest::newRow("unknown card") << kConfirm << "gone" << "";
        // "c2" is a card of the project, but no link was ever added for it. "gone" in the row
        // above is not even a card.
        QTest::newRow("no connected target") << kConfirm << "c2" << "提示|没有可发送的目标连接|警告|2000";
        // A broadcast has no single device whose answer could be awaited, so it is refused
        // although c1 is connected. No confirmation is set in this row.
        QTest::newRow("reply wait to all")
            << "{'commandMode':'文本','waitForReply':true}" << "@all"
            << "提示|等待设备回复不支持广播发送，请选择具体连接|警告|2000";
    }
    void refusedRequests()
    {
        QFETCH(QString, properties);
        QFETCH(QString, target);
        QFETCH(QString, expected);

        RequestPage page(obj(properties.toUtf8().constData()));
        // Replaces the project of the page by one that also knows the card c2.
        page.context.loadProject(makeProject(arr("[{'id':'c1','type':'TcpConfigCard','properties':{}},"
                                                 "{'id':'c2','type':'TcpConfigCard','properties':{}}]")));
        page.button->requestSend(bytesTo(target, "9"), [&page] { ++page.done; }, QStringLiteral("文本"));
        // A dialog here would ask the user to confirm something that cannot be sent.
        QCOMPARE(page.context.confirmationDialog(), nullptr);
        QVERIFY(page.link->written.isEmpty());
        QCOMPARE(page.done, 0);
        QCOMPARE(page.notes.lines.size(), 1);
        if (expected.isEmpty())
            QVERIFY2(page.notes.lines.first().endsWith(QStringLiteral("|警告|2000")), qPrintable(page.notes.lines.first()));
        else
            QCOMPARE(page.notes.lines.first(), expected);
    }

    // Requests that wait for a device reply: without confirmation the wait starts with the
    // send; with confirmation a wait already running refuses before any dialog opens.
    void replyWaits()
    {
        RequestPage page(obj("{'commandMode':'文本','waitForReply':true,'replySuccess':'OK'}"));
        page.send("ping");
        QCOMPARE(page.link->written, QByteArrayList{QByteArray("ping")});
        // done runs on the send, not on the reply: no reply has come and the wait is still counted
        // as running.
        QCOMPARE(page.done, 1);
        QCOMPARE(page.context.replyWaiter()->waitCount(), 1);

        page.button->setProperties(
            obj("{'commandMode':'文本','waitForReply':true,'replySuccess':'OK','confirmBeforeSend':true}"));
        // The wait for "ping" is still running, so this request is turned away before the question
        // is asked.
        page.send("again");
        QCOMPARE(page.context.confirmationDialog(), nullptr);
        QCOMPARE(page.link->written.size(), 1);
        QCOMPARE(page.done, 1);
        QCOMPARE(page.notes.lines, QStringList{QStringLiteral("提示|正在等待设备回复，请稍候|警告|2000")});

        // Once the wait is over the confirmed request opens its dialog and waits again.
        page.context.cancelPendingReplies();
        // Drops the earlier refusal, so that the last check sees just what the confirmed request
        // raises.
        page.notes.lines.clear();
        page.send("again");
        QPointer<AppDialog> dialog = page.dialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(page.link->written, (QByteArrayList{QByteArray("ping"), QByteArray("again")}));
        QCOMPARE(page.done, 2);
        // With a confirmation the wait begins after the click, together with the send.
        QCOMPARE(page.context.replyWaiter()->waitCount(), 1);
        QCOMPARE(page.notes.lines, QStringList());
    }

    // A reply rule that cannot be read ends the request with its reason, as an error.
    void unreadableReplyRule()
    {
        // ZZ contains no hex digits, so the success rule cannot be turned into bytes. This is
        // found before the send; otherwise the command would go out with no way to judge its
        // reply.
        RequestPage page(obj("{'commandMode':'HEX','waitForReply':true,'replySuccess':'ZZ'}"));
        page.send("\x01");
        QVERIFY(page.link->written.isEmpty());
        QCOMPARE(page.done, 0);
        // The type is 错误, not the 警告 of a refusal, since the configuration itself cannot be read.
        QCOMPARE(page.notes.lines, QStringList{QStringLiteral("提示|成功条件不是有效的 HEX 字节|错误|2000")});
    }

    // An encoder error is shown once and never asks for confirmation; nothing to send is
    // silent.
    void failedEncodingSkipsTheDialog_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("error") << "输入值无效" << QStringList{QStringLiteral("提示|输入值无效|错误|2000")};
        // An empty text stands for a default CommandResult, which has neither a command nor an
        // error.
        QTest::newRow("nothing to send") << "" << QStringList();
    }
    void failedEncodingSkipsTheDialog()
    {
        QFETCH(QString, error);
        QFETCH(QStringList, expected);

        RequestPage page(obj(kConfirm.toUtf8().constData()));
        // Confirmation is switched on, so a missing dialog shows that the result is examined
        // before the question is asked.
        page.button->requestSend(error.isEmpty() ? CommandResult() : CommandResult::failure(error),
                                 [&page] { ++page.done; });
        QCOMPARE(page.context.confirmationDialog(), nullptr);
        QCOMPARE(page.notes.lines, expected);
        QCOMPARE(page.done, 0);
    }

    // Stopping the page closes an open dialog; its command is never sent.
    void stopClosesTheDialog()
    {
        RequestPage page(obj(kConfirm.toUtf8().constData()));
        page.send("\x01");
        QPointer<AppDialog> dialog = page.dialog();
        QVERIFY(dialog);
        page.context.setActive(false);
        // The context forgets the dialog at once, while the object itself is deleted a little
        // later.
        QCOMPARE(page.context.confirmationDialog(), nullptr);
        QTRY_VERIFY(!dialog);
        QVERIFY(page.link->written.isEmpty());
        QCOMPARE(page.done, 0);
    }

    // A periodic job: its done runs once, after the first send; a second request for the
    // same widget, or any on a stopped page, does nothing.
    void periodicDoneOnce()
    {
        RequestPage page;
        // With a period of 20 ms the first send goes out and the job is registered under the
        // widget's id.
        page.send("\xAA", 20);
        QVERIFY(page.button->isPeriodicActive());
        const QList<PeriodicSender::TaskInfo> tasks = page.context.periodicSender()->tasks();
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(tasks.first().key, QStringLiteral("b1"));
        QCOMPARE(tasks.first().label, page.button->stringProperty(QStringLiteral("text")));
        QCOMPARE(tasks.first().intervalMs, 20);
        // At least four sends while done stays at 1 shows that later rounds do not run the
        // callback.
        QTRY_VERIFY(page.link->written.size() >= 4);
        QCOMPARE(page.done, 1);

        page.send("\xBB", 20);
        // Three periods: a job for the second request would have written its byte by then.
        QTest::qWait(60);
        QVERIFY(!page.link->written.contains(QByteArray("\xBB")));
        QCOMPARE(page.done, 1);

        // Stopping the page ends the job, and the request after it starts no new one. Both happen
        // without a notice.
        page.context.setActive(false);
        QVERIFY(!page.button->isPeriodicActive());
        page.send("\xCC", 20);
        QVERIFY(!page.button->isPeriodicActive());
        QCOMPARE(page.done, 1);
        QCOMPARE(page.notes.lines, QStringList());
    }

    // A job whose send fails stops and says so once, under its own title.
    void periodicFailureStopsTheJob()
    {
        RequestPage page;
        page.send("\xAA", 20);
        QVERIFY(page.button->isPeriodicActive());
        QCOMPARE(page.done, 1);
        // Set after the first send has succeeded, so the failure hits a later round of a running
        // job, and done has already run.
        page.link->refuse = true;
        QTRY_VERIFY(!page.button->isPeriodicActive());
        // Three more periods: if the job went on failing, further notices would pile up and the
        // count of 1 would not hold.
        QTest::qWait(60);
        QCOMPARE(page.notes.lines.size(), 1);
        QVERIFY2(page.notes.lines.first().startsWith(QStringLiteral("周期发送|")), qPrintable(page.notes.lines.first()));
        QVERIFY(page.notes.lines.first().endsWith(QStringLiteral("|警告|2000")));
        QCOMPARE(page.done, 1);
    }

    // A periodic job behind a confirmation: the question names the period and says that
    // later rounds read the inputs again; the job starts only when accepted.
    void periodicConfirmation()
    {
        RequestPage page(obj(kConfirm.toUtf8().constData()));
        int reencoded = 0;
        // The first round sends the command given here, byte 01. The function passed last encodes
        // anew for each later round and gives 02, so the written bytes tell the rounds apart.
        page.button->requestSend(
            bytesTo(QStringLiteral("c1"), "\x01"), [&page] { ++page.done; }, QStringLiteral("HEX"), 30,
            [&reencoded] {
                ++reencoded;
                return bytesTo(QStringLiteral("c1"), "\x02");
            });
        QPointer<AppDialog> dialog = page.dialog();
        QVERIFY(dialog);
        // An open question is not yet a job, so nothing is sent on a timer while the user decides.
        QVERIFY(!page.button->isPeriodicActive());
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("确定每 30 ms 发送一次吗？\n确认后发送首轮，后续每轮读取当时的输入值。")),
                 qPrintable(texts.join(QStringLiteral(" / "))));
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QVERIFY(page.button->isPeriodicActive());
        // Two calls mean that at least two rounds after the first have read the inputs again.
        QTRY_VERIFY(reencoded >= 2);
        QCOMPARE(page.done, 1);
        QCOMPARE(page.link->written.first(), QByteArray("\x01"));
        QVERIFY(page.link->written.contains(QByteArray("\x02")));
    }

    void payloadSummaries_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");

        // All rows hold the same three bytes "abc". The frame count appears in the row that has
        // frames, and the CAN rows ignore those bytes and describe their own data.
        QTest::newRow("text bytes") << int(EncodedCommand::Bytes) << "文本" << "文本 · 3 字节";
        QTest::newRow("frames") << int(EncodedCommand::Bytes) << "HEX" << "HEX · 2 帧 · 3 字节";
        QTest::newRow("can message") << int(EncodedCommand::CanMessage) << "CAN" << "CAN 报文 EngineCmd";
        QTest::newRow("standard frame") << int(EncodedCommand::CanFrame) << "CAN" << "CAN 报文 0x123 · 2 字节";
        QTest::newRow("extended frame") << int(EncodedCommand::CanFrame) << "CAN" << "CAN 报文 0x18FF0001 · 2 字节";
    }
    void payloadSummaries()
    {
        QFETCH(int, kind);
        QFETCH(QString, mode);
        QFETCH(QString, expected);

        RuntimeContext context;
        // Every part is filled in whatever the kind, so a summary that looked at the wrong part
        // would show it.
        EncodedCommand command;
        command.kind = EncodedCommand::Kind(kind);
        command.bytes = "abc";
        // The row's name decides the fixture here and for the extended frame, so renaming a row
        // changes what it tests.
        if (QByteArray(QTest::currentDataTag()) == "frames")
            command.frames = {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
        command.can.message = QStringLiteral("EngineCmd");
        const bool extended = QByteArray(QTest::currentDataTag()) == "extended frame";
        // A standard CAN id has 11 bits, up to 0x7FF, which 0x123 fits. 0x18FF0001 needs the 29
        // bits of an extended frame.
        command.canFrame.id = extended ? 0x18FF0001 : 0x123;
        command.canFrame.extended = extended;
        command.canFrame.data = "\x01\x02";
        QCOMPARE(context.payloadSummary(command, mode), expected);
    }

    // A Modbus summary is the command's own description on one line.
    void modbusPayloadSummaryIsOneLine()
    {
        RuntimeContext context;
        // A float32 takes two registers, so the write uses function 16 and has more to describe
        // than a single register.
        const CommandResult result = CommandEncoder::encodeModbusWrite(
            obj("{'mbSlave':1,'mbAddress':12,'mbFunc':'16 写多个寄存器','mbDataType':'float32'}"),
            QStringLiteral("1.5"));
        QVERIFY2(result.ok(), qPrintable(result.error));
        const QString summary = context.payloadSummary(*result.command, QStringLiteral("Modbus"));
        QVERIFY(!summary.isEmpty());
        QVERIFY(!summary.contains(QLatin1Char('\n')));
        QVERIFY(!summary.contains(QStringLiteral("  ")));
        // simplified() turns line breaks and runs of blanks into single spaces, so the summary
        // holds the same words as the details.
        QCOMPARE(summary, CommandEncoder::commandDetails(*result.command, QStringLiteral("Modbus")).simplified());
    }

    // CAN details: one section per CAN link with the frame as that link prepares it, and
    // the link's own cycle for a single send only.
    void canConfirmationDetails_data()
    {
        QTest::addColumn<bool>("periodic");
        QTest::newRow("single") << false;
        QTest::newRow("periodic") << true;
    }
    void canConfirmationDetails()
    {
        QFETCH(bool, periodic);
        RuntimeContext context;
        context.loadProject(makeProject(arr("[{'id':'can','type':'CanConfigCard','properties':{}}]")));
        CanLink link;
        CanSettings settings;
        // The virtual adapter needs no CAN hardware.
        settings.adapter = kAdapterVirtual;
        settings.device = QStringLiteral("details");
        context.commHub()->addLink(&link, QStringLiteral("can"));
        QVERIFY(vtltest::openThreaded(link, settings, QString()));
        EncodedCommand command;
        command.kind = EncodedCommand::CanMessage;
        command.targetId = QStringLiteral("can");
        // The message is given by its id as text, so no message database is needed. With a payload
        // of two bytes the frame reads 0x321 [2] 01 02.
        command.can.message = QStringLiteral("0x321");
        command.can.payload = QByteArray::fromHex("0102");
        command.can.cycleMs = 100;
        // The details are built from the targets chosen here, so the link has to be open and
        // registered by now.
        const SendTargets targets = context.dispatcher()->sendTargets(command);
        QCOMPARE(targets.links.size(), 1);
        const QString details = context.confirmationDetails(
            command, QStringLiteral("CAN"), context.dispatcher()->targetLabels(command, targets), targets, periodic);
        // Target and content form two sections parted by a blank line; the frame comes first in
        // the content and the command's own description follows.
        QString expected = QStringLiteral("发送目标\n%1\n\n发送内容\n0x321 [2] 01 02\n%2")
                               .arg(targets.links.first().label(),
                                    CommandEncoder::commandDetails(command, QStringLiteral("CAN")));
        // A periodic job has its own period, so the message's cycle of 100 ms is left out of its
        // details.
        if (!periodic)
            expected += QStringLiteral("\n循环周期 100 ms");
        QCOMPARE(details, expected);
        link.close();
    }

    // End to end on loopback: a button that writes a data point, confirmed, changes the
    // register of a pymodbus slave.
    void widgetWriteChangesARealSlave()
    {
        // The slave is a separate Python process, so this test needs Python with pymodbus.
        vtltest::ModbusSlaveScript peer;
        QString error;
        QVERIFY2(peer.start({QStringLiteral("tcp")}, &error), qPrintable(error));

        RuntimeContext context;
        NoteLog notes;
        notes.attach(context);
        context.loadProject(makeProject(
            arr("[{'id':'plc','type':'TcpConfigCard','properties':{'defaultParser':'modbus_tcp'}}]"),
            obj("{'points':[{'name':'setpoint','binding':{'parseMode':'Modbus','mbArea':'保持寄存器',"
                "'mbRegIndex':12,'mbSlaveFilter':1,'sourceCardId':'plc'}}]}")));
        TcpClientLink link;
        QVERIFY(link.setParseMode(QStringLiteral("modbus_tcp"), {}));
        context.commHub()->addLink(&link, QStringLiteral("plc"));
        // The script's port is known once start() has returned, so the link connects after that
        // and not earlier.
        link.connectToHost(QStringLiteral("127.0.0.1"), peer.port);
        QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), 5000);
        context.setActive(true);

        QWidget window;
        window.resize(800, 600);
        auto *button = new hmitest::ProbeWidget(metaOf("PushButton"), &window);
        button->setProperties(obj("{'commandMode':'Modbus','mbWritePoint':'setpoint','mbFunc':'06 写单寄存器',"
                                  "'confirmBeforeSend':true}"));
        context.addWidget(QStringLiteral("b"), button);
        button->attachRuntime(&context);
        window.show();

        // The button's properties name just the point; the target and the register address come
        // from its binding to card "plc".
        const std::optional<QJsonObject> properties =
            context.resolveWritePoint(button->properties(), button->typeName(), &error);
        QVERIFY2(properties, qPrintable(error));
        int done = 0;
        button->requestSend(CommandEncoder::encodeModbusWrite(*properties, QStringLiteral("4321")), [&] { ++done; });
        QPointer<AppDialog> dialog = qobject_cast<AppDialog *>(context.confirmationDialog());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        // done tells that the command was handed over, not that the slave has carried it out. That
        // is why the read-back below first waits for the pending write and the link to finish.
        QCOMPARE(done, 1);
        QCOMPARE(notes.lines, QStringList());

        // Read back by a separate pymodbus client once the write is out.
        QTRY_VERIFY_WITH_TIMEOUT(!context.dispatcher()->hasPendingWrites() && !link.isBusy(QString()), 3000);
        QByteArray output;
        // Reads register 12 of slave 1, the address and slave of the point's binding, up to 50
        // times with 0.05 s between reads, so about 2.5 s at most. It prints the last value either
        // way, and the comparison below decides.
        const QString script = QStringLiteral(
            "import sys, time\n"
            "from pymodbus.client import ModbusTcpClient\n"
            "c = ModbusTcpClient('127.0.0.1', port=%1)\n"
            "assert c.connect()\n"
            "for _ in range(50):\n"
            "    r = c.read_holding_registers(12, 1, slave=1)\n"
            "    if r.registers[0] == 4321: break\n"
            "    time.sleep(0.05)\n"
            "print(r.registers[0])\n"
            "c.close()\n").arg(peer.port);
        // The limit of 30 s leaves room for a slow start of the interpreter on top of the 2.5 s of
        // reading.
        QVERIFY2(vtltest::runPython({QStringLiteral("-c"), script}, QByteArray(), &output, &error, 30000),
                 qPrintable(error));
        QCOMPARE(output.trimmed(), QByteArray("4321"));
        context.setActive(false);
        // The link is a local declared after the context and is destroyed first, so the hub must
        // let go of it before the function ends.
        context.commHub()->removeLink(&link);
    }
};

QTEST_MAIN(TestCommandRequests)
#include "tst_commandrequests.moc"
