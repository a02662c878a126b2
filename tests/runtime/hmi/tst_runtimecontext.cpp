// The run-time context of a page: what it builds, what loading a project registers,
// the keys it hands out, and the order in which a page starts, stops and is reset.

#include "runtime/hmi/runtimecontext.h"

#include "comm/s7/s7client.h"
#include "core/binding/bindingspec.h"
#include "core/can/canid.h"
#include "core/command/encodedcommand.h"
#include "core/command/replyrule.h"
#include "core/project/connectionrouting.h"
#include "core/project/project.h"
#include "gui/longtask.h"
#include "kit/components/basic/infobadge.h"
#include "runtime/commanddispatcher.h"
#include "runtime/commhub.h"
#include "runtime/hmi/automationengine.h"
#include "runtime/modbuspoller.h"
#include "runtime/periodicsender.h"
#include "runtime/projectdata.h"
#include "runtime/replywaiter.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

#include "runtime/hmi/hmitestkit.h"
#include "tests/common/threadclock.h"
#include "runtime/hubtestkit.h"

using namespace vtl;
using hmitest::jsonObject;

namespace {

// Malformed JSON does not fail here: Qt hands back a null document, whose array is empty. A typing
// mistake in a fixture therefore shows up later as missing cards, not as a parse error.
QJsonArray jsonArray(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

// Hashes the UTF-8 bytes and gives 64 lower-case hex digits. The alarm history file name and the
// state key prefix are both compared against this, so encoding and letter case have to match
// exactly.
QString sha(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A serial card at the top, a TCP card inside a container and an S7 card inside a
// tab page after it: the depth-first order is serial, tcp, s7, can.
const char *kTree = R"([
  {"id":"ser","type":"SerialConfigCard","properties":{}},
  {"id":"box","type":"GroupBox","properties":{},"children":[
     {"id":"tcp","type":"TcpConfigCard","properties":{}},
     {"id":"tabs","type":"TabWidget","properties":{},"children":[
        {"id":"s7","type":"S7ConfigCard","properties":{}}]},
     {"id":"lbl","type":"Label","properties":{}}]},
  {"id":"can","type":"CanConfigCard","properties":{}}
])";

// Leaves filePath unset; tests that need a file set it themselves. The fixed application name
// matters too, because historyPath expects it as the key when there is neither a text id nor a
// file.
Project makePumpProject(const QJsonArray &widgets, const QJsonObject &logic)
{
    Project project;
    project.appName = QStringLiteral("Pump station");
    project.widgets = widgets;
    project.logic = logic;
    return project;
}

// Collects the page's notifications as lines of text, so one list comparison covers content, count
// and order together. The connection keeps a bare pointer to this object, so it has to stay at its
// address while the context emits.
struct NotificationLog
{
    QStringList lines;
    void attach(RuntimeContext &context)
    {
        QObject::connect(&context, &RuntimeContext::notificationRequested, &context,
                         [this](const QString &title, const QString &content, const QString &type, int ms) {
                             // Each notification becomes title, content, type and duration joined
                             // by bars, for example "周期发送|link gone|警告|2000". The three texts go
                             // in with one call, so a percent marker inside one of them is not
                             // filled by another.
                             lines << QStringLiteral("%1|%2|%3|%4").arg(title, content, type).arg(ms);
                         });
    }
};

// A display that notes each value it is given.
class NotingDisplay : public hmitest::ProbeWidget
{
public:
    // The widget is a NumericDisplay by its meta data whatever a test binds it as. The name
    // becomes the part before the equals sign in the log; an empty name gives entries such as
    // "=21".
    NotingDisplay(QStringList *shown, const QString &name)
        : ProbeWidget(hmitest::metaOf("NumericDisplay"))
        , m_shown(shown)
    {
        setObjectName(name);
    }
    // Notes the value first and then hands it on, so the probe still does its own work with it.
    // Values are logged as text: the integer 21 and the real 21.0 both read "21".
    void setValue(const QVariant &value, const BindingSpec &binding) override
    {
        m_shown->append(objectName() + QLatin1Char('=') + value.toString());
        ProbeWidget::setValue(value, binding);
    }

private:
    // Not owned. Many displays may share one list, which is what makes the order of deliveries
    // across displays visible. The list has to outlive them.
    QStringList *m_shown;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own context, so nothing loaded or registered carries
// over to the next one.
class TestRuntimeContext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. Test mode moves the standard locations to separate
    // directories, so projects with alarms loaded below do not touch the alarm history in the
    // user's real application data.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
    }

    // A QObject lists its children in the order they were added, so comparing positions in that
    // list shows the order in which the engine objects were created.
    void buildsItsEngineInOrder()
    {
        RuntimeContext context;
        const QObjectList children = context.children();
        auto at = [&](QObject *o) { return children.indexOf(o); };
        QList<QObject *> order{context.commHub(), context.periodicSender(), context.projectData(),
                               context.alarmSoundTimer(), context.automationEngine(),
                               context.modbusPoller(), context.s7Client(), context.s7PollTimer()};
        for (int i = 0; i < order.size(); ++i) {
            // Null and parent are checked before the positions are compared: an object that is not
            // a child would have position -1 and could pass as coming before its successor.
            QVERIFY2(order[i] && order[i]->parent() == &context, qPrintable(QString::number(i)));
            if (i > 0)
                QVERIFY2(at(order[i - 1]) < at(order[i]), qPrintable(QString::number(i)));
        }
        // Both timers have their intervals from construction but stand still until a page is
        // started: 5000 ms for the repeated alarm sound, 100 ms for the S7 tick.
        QCOMPARE(context.alarmSoundTimer()->interval(), 5000);
        QCOMPARE(context.s7PollTimer()->interval(), 100);
        QVERIFY(!context.alarmSoundTimer()->isActive());
        QVERIFY(!context.s7PollTimer()->isActive());
        QVERIFY(!context.isActive());
        QCOMPARE(context.defaultParseMode(), QStringLiteral("line"));
        QVERIFY(!context.trackWrites());

        // The clock runs from construction, and a test may replace it.
        QTest::qWait(5);
        // Only a lower bound is checked, because a loaded machine may take much longer than the 5
        // ms waited.
        QVERIFY(context.nowMs() >= 5);
        context.setClock([] { return qint64(4242); });
        QCOMPARE(context.nowMs(), qint64(4242));
    }

    // Each engine object's complaint reaches the page as one notification.
    void relaysEngineSignals()
    {
        // The signals are emitted by hand, so no device, disk or network is involved. What is
        // tested is only the wiring the context makes between its engine objects, the hub and the
        // page.
        RuntimeContext context;
        NotificationLog notes;
        notes.attach(context);
        QStringList hubLines;
        // S7 reports leave through the hub's link signals, so these are logged apart from the
        // notifications. Each line spells out the data source as well, to show which fields the
        // relay fills in.
        connect(context.commHub(), &CommHub::linkInfo, &context,
                [&](const QString &m, const DataSource &s) {
                    hubLines << QStringLiteral("info|%1|%2|%3|%4|%5").arg(m, s.cardId, s.subchannel, s.encoding).arg(s.token);
                });
        connect(context.commHub(), &CommHub::linkError, &context,
                [&](const QString &m, const DataSource &s) {
                    hubLines << QStringLiteral("error|%1|%2|%3|%4|%5").arg(m, s.cardId, s.subchannel, s.encoding).arg(s.token);
                });

        Q_EMIT context.periodicSender()->failed(QStringLiteral("link gone"));
        Q_EMIT context.projectData()->storageError(QStringLiteral("disk full"));
        // The four S7 reports take different ways. Status, error and a finished write go to the
        // hub; only the failed write also becomes a notification. Eight emissions in this test
        // thus give five notifications and four hub lines.
        Q_EMIT context.s7Client()->statusChanged(QStringLiteral("plc"), true, QStringLiteral("connected"));
        Q_EMIT context.s7Client()->errorOccurred(QStringLiteral("plc"), QStringLiteral("refused"));
        Q_EMIT context.s7Client()->writeFinished(QStringLiteral("plc"), true, QString());
        Q_EMIT context.s7Client()->writeFinished(QStringLiteral("plc"), false, QStringLiteral("bad area"));
        // The dispatcher and the reply waiter bring a complete notification, which passes through
        // unchanged. The sender, the project data and the S7 client give only a message, and the
        // context adds title, type and duration.
        Q_EMIT context.dispatcher()->notificationRequested(QStringLiteral("提示"), QStringLiteral("d"),
                                                           QStringLiteral("警告"), 2000);
        Q_EMIT context.replyWaiter()->notificationRequested(QStringLiteral("提示"), QStringLiteral("r"),
                                                            QStringLiteral("成功"), 2000);

        QCOMPARE(notes.lines, (QStringList{QStringLiteral("周期发送|link gone|警告|2000"),
                                           QStringLiteral("报警历史|disk full|错误|2000"),
                                           QStringLiteral("S7 写入|bad area|错误|2000"),
                                           QStringLiteral("提示|d|警告|2000"),
                                           QStringLiteral("提示|r|成功|2000")}));
        // The relayed source carries just the card id: the subchannel is empty, the token is 0 and
        // the encoding reads utf-8. A successful write has no text of its own, so the context
        // supplies one.
        QCOMPARE(hubLines, (QStringList{QStringLiteral("info|connected|plc||utf-8|0"),
                                        QStringLiteral("error|refused|plc||utf-8|0"),
                                        QStringLiteral("info|S7 写入已收到设备应答|plc||utf-8|0"),
                                        QStringLiteral("error|bad area|plc||utf-8|0")}));
    }

    void collectsCardsDepthFirst()
    {
        RuntimeContext context;
        Project project = makePumpProject(jsonArray(kTree), QJsonObject());
        project.frameTemplates = jsonObject(R"({"t1":{"name":"frame"}})");
        context.loadProject(project);
        QStringList ids;
        for (const QJsonValue &card : context.cards())
            ids << card.toObject().value(QLatin1String("id")).toString();
        // The containers and the label are walked through but not listed. Were the tree taken
        // level by level, "can" would come before "tcp".
        QCOMPARE(ids, (QStringList{QStringLiteral("ser"), QStringLiteral("tcp"), QStringLiteral("s7"),
                                   QStringLiteral("can")}));
        // Appended whole, children and all.
        QCOMPARE(context.cards().at(0).toObject(), project.widgets.at(0).toObject());
        QCOMPARE(context.frameTemplates(), project.frameTemplates);
        QCOMPARE(context.logic(), project.logic);
        QCOMPARE(context.baseDirectory(), project.baseDirectory());
    }

    // Device points travel the widget road with the point as target; a point without a
    // usable source is marked at load with the route's reason.
    void registersDevicePoints()
    {
        RuntimeContext context;
        // Six points, of which two become bindings. "lost" names a card that does not exist,
        // "plain" has no binding, and "setp" and "calc" are left out although their source is
        // good, because one has an initial value and the other an expression.
        const QJsonObject logic = jsonObject(R"({"points":[
            {"name":"temp","binding":{"parseMode":"键值匹配","key":"t","sourceCardId":"ser"}},
            {"name":"lost","binding":{"parseMode":"键值匹配","key":"l","sourceCardId":"nowhere"}},
            {"name":"rpm","binding":{"parseMode":"CAN信号","canId":"123","canStartBit":8,"canBitLength":16,"sourceCardId":"can"}},
            {"name":"setp","initialValue":0,"binding":{"parseMode":"键值匹配","key":"s","sourceCardId":"ser"}},
            {"name":"calc","expression":"T['temp'] * 2","binding":{"parseMode":"键值匹配","key":"c","sourceCardId":"ser"}},
            {"name":"plain"}]})");
        const Project project = makePumpProject(jsonArray(kTree), logic);
        context.loadProject(project);

        QStringList targets;
        for (const BindingSpec &spec : context.bindings())
            targets << spec.pointName + QLatin1Char('@') + spec.sourceCardId;
        QCOMPARE(targets, (QStringList{QStringLiteral("temp@ser"), QStringLiteral("rpm@can")}));
        // No widget stands behind this binding; the point is given a display's type so that it can
        // go the same way as a bound widget.
        QCOMPARE(context.bindings().at(0).widgetType, QStringLiteral("NumericDisplay"));
        // The CAN point is indexed by its identifier, the key-value point as a point feed.
        QCOMPARE(context.canBindingPositions(canIdKey(0x123, false)), QList<int>{1});
        // Positions are indexes into bindings(), not into the project's list of points: "rpm" is
        // the third point but the second binding, hence position 1, while "temp" has position 0.
        QCOMPARE(context.pointBindingPositions(), QList<int>{0});

        // The same reason the route rules give.
        QString reason;
        RouteRequest request;
        // The test asks the route rules itself instead of holding a copy of their text, so
        // rewording a reason does not break it. The card list, the parse mode and the purpose have
        // to be those of a point source for the reasons to agree.
        QVERIFY(!resolveRoute(context.cards(), QStringLiteral("line"), request,
                              DataRoute{QStringLiteral("nowhere"), QString()}, RoutePurpose::PointSource,
                              &reason, true));
        // Guards the comparison below, which would also succeed if both reasons were empty.
        QVERIFY(!reason.isEmpty());
        const PointState lost = context.projectData()->pointState(QStringLiteral("lost"));
        QCOMPARE(int(lost.quality), int(ProjectData::SourceMisconfigured));
        // The detail holds the bare reason. A widget's badge, by contrast, puts a prompt in front
        // of it, as bindsWidgets checks.
        QCOMPARE(lost.detail, reason);
        QVERIFY(context.projectData()->pointState(QStringLiteral("temp")).quality
                != ProjectData::SourceMisconfigured);
    }

    void bindsWidgets()
    {
        RuntimeContext context;
        context.loadProject(makePumpProject(jsonArray(kTree), QJsonObject()));
        hmitest::ProbeWidget good(hmitest::metaOf("NumericDisplay"));
        hmitest::ProbeWidget bad(hmitest::metaOf("NumericDisplay"));
        context.addWidget(QStringLiteral("good"), &good);
        context.addWidget(QStringLiteral("bad"), &bad);

        // The reader returns an optional, so each specification is checked before it is
        // dereferenced. This first one names an existing TCP card inside a container and is
        // accepted.
        std::optional<BindingSpec> spec = readBindingSpec(
            jsonObject(R"({"id":"good","type":"NumericDisplay","binding":{"key":"v","sourceCardId":"tcp"}})"));
        QVERIFY(spec);
        context.bindWidget(*spec);
        spec = readBindingSpec(
            jsonObject(R"({"id":"bad","type":"NumericDisplay","binding":{"key":"v","sourceCardId":"gone"}})"));
        QVERIFY(spec);
        // This card id is in no part of the tree. The binding is not stored, and the widget is
        // told why through its badge.
        context.bindWidget(*spec);
        // A binding on the project's data needs no connection at all.
        spec = readBindingSpec(jsonObject(
            R"({"id":"good","type":"NumericDisplay","binding":{"parseMode":"工程数据点","key":"temp","sourceCardId":"gone"}})"));
        QVERIFY(spec);
        context.bindWidget(*spec);

        // Three calls, two bindings: the one with the unknown card is dropped, and the accepted
        // ones close up to positions 0 and 1. The project data binding stays although it names the
        // same unknown card.
        QCOMPARE(int(context.bindings().size()), 2);
        QCOMPARE(context.bindings().at(0).sourceCardId, QStringLiteral("tcp"));
        QCOMPARE(context.bindings().at(1).parseMode, QStringLiteral("工程数据点"));
        // The list holds only feeds of the project's own points. Neither of these bindings is one:
        // the first targets a widget, and the second reads a point instead of feeding it.
        QVERIFY(context.pointBindingPositions().isEmpty());
        // This widget was bound twice but entered the waiting state once. The badly bound widget
        // waits as well, so only the badge tells the two apart.
        QCOMPARE(good.dataStates,
                 (QList<HmiWidget::DataState>{HmiWidget::DataState::Waiting}));
        QCOMPARE(bad.dataStates, (QList<HmiWidget::DataState>{HmiWidget::DataState::Waiting}));
        // The badge may be missing altogether or exist and be hidden; both mean that nothing is
        // wrong.
        QVERIFY(!good.qualityBadge() || good.qualityBadge()->isHidden());
        QVERIFY(bad.qualityBadge());
        QVERIFY(bad.qualityBadge()->toolTip().startsWith(QStringLiteral("请选择来源连接 · ")));
        // The tooltip has to go on after the prompt; the prompt alone would not tell the user why
        // the route failed.
        QVERIFY(bad.qualityBadge()->toolTip().size() > QStringLiteral("请选择来源连接 · ").size());
    }

    // The rows walk through the order in which the key is chosen: a text id in the logic, then the
    // project's file path, then the application name. Without alarms there is no path, however
    // good the key would be.
    void historyPath_data()
    {
        QTest::addColumn<QByteArray>("logic");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("key"); // empty: no path

        const QByteArray alarm = R"("alarms":[{"id":"hot","level":2,"condition":"1 > 0"}])";
        QTest::newRow("logic id") << QByteArray("{\"id\":\"plant-7\"," + alarm + "}") << true
                                  << QStringLiteral("plant-7");
        // The temporary directory exists only while the test runs, so the row holds a marker that
        // the test replaces with the real path.
        QTest::newRow("file path") << QByteArray("{" + alarm + "}") << true << QStringLiteral("<file>");
        QTest::newRow("application name") << QByteArray("{" + alarm + "}") << false
                                          << QStringLiteral("Pump station");
        // The number 7 is not turned into "7". It counts as no id, and since this row has no file
        // either, the application name is used.
        QTest::newRow("numeric id is no text") << QByteArray("{\"id\":7," + alarm + "}") << false
                                               << QStringLiteral("Pump station");
        QTest::newRow("no alarms") << QByteArray(R"({"id":"plant-7","alarms":[]})") << true << QString();
        QTest::newRow("alarms missing") << QByteArray(R"({"id":"plant-7"})") << true << QString();
    }

    // The file p.orvp is never created: the history key is the path as text. The state key is
    // stricter and needs an existing file, see stateKeys.
    void historyPath()
    {
        QFETCH(QByteArray, logic);
        QFETCH(bool, withFile);
        QFETCH(QString, key);
        QTemporaryDir dir;
        Project project = makePumpProject(QJsonArray(), jsonObject(logic.constData()));
        if (withFile)
            project.filePath = dir.filePath(QStringLiteral("p.orvp"));
        if (key == QLatin1String("<file>"))
            key = project.filePath;
        RuntimeContext context;
        context.loadProject(project);
        // The key is hashed, never used as a name itself, so a path with slashes or a name with
        // spaces gives a valid file name of 64 hex digits plus ".json".
        const QString expected = key.isEmpty()
            ? QString()
            : QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                + QStringLiteral("/alarms/") + sha(key) + QStringLiteral(".json");
        QCOMPARE(context.alarmHistoryPath(), expected);
    }

    void stateKeys()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("站点.orvp"));
        QFile file(path);
        // The file has to exist, if empty, because Qt returns an empty canonical path for one that
        // does not.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A second name for the same file: the key follows the canonical path.
        const QString link = dir.filePath(QStringLiteral("alias.orvp"));
        QVERIFY(QFile::link(path, link));

        RuntimeContext context;
        Project project = makePumpProject(QJsonArray(), QJsonObject());
        // The project is opened through its alias, while the expected key is computed from the
        // real file. Saved state is therefore found again whichever name is used.
        project.filePath = link;
        context.loadProject(project);
        const QString prefix = QStringLiteral("runtimeProjects/") + sha(QFileInfo(path).canonicalFilePath());
        QCOMPARE(context.stateKeyPrefix(), prefix);
        // "runtimeProjects/" has 16 characters and the SHA-256 hex text 64, so the prefix is 80
        // long and has no slash at its end.
        QCOMPARE(context.stateKeyPrefix().size(), 16 + 64);

        hmitest::ProbeWidget button(hmitest::metaOf("PushButton"));
        QCOMPARE(context.widgetKey(&button), QString()); // no id yet
        context.addWidget(QStringLiteral("泵1"), &button);
        // The key is prefix, widget type and id, with the id as hex of its UTF-8 bytes: "泵1"
        // becomes e6b3b531. An id with a slash in it can thus not add a level to the key.
        QCOMPARE(context.widgetKey(&button),
                 prefix + QStringLiteral("/PushButton/") + QString::fromLatin1(QStringLiteral("泵1").toUtf8().toHex()));

        // A project without a file saves nothing.
        Project unsaved = makePumpProject(QJsonArray(), QJsonObject());
        // Loading again replaces the prefix. The button still has its id, but without a prefix
        // there is no key, so state cannot end up under a key shared by all unsaved projects.
        context.loadProject(unsaved);
        QCOMPARE(context.stateKeyPrefix(), QString());
        QCOMPARE(context.widgetKey(&button), QString());
        // A file that does not exist has no canonical path either.
        unsaved.filePath = dir.filePath(QStringLiteral("missing.orvp"));
        context.loadProject(unsaved);
        QCOMPARE(context.stateKeyPrefix(), QString());
    }

    void registersWidgets()
    {
        RuntimeContext context;
        // On the heap because it is deleted halfway, to see what the registry does with a widget
        // that is gone.
        auto *first = new hmitest::ProbeWidget(hmitest::metaOf("Label"));
        hmitest::ProbeWidget second(hmitest::metaOf("Label"));
        QObject plain;
        context.addWidget(QStringLiteral("w"), first);
        QCOMPARE(context.widget(QStringLiteral("w")), first);
        QCOMPARE(first->QObject::property("vtlWidgetId").toString(), QStringLiteral("w"));
        // The last registration of an id wins; the earlier widget is neither kept beside it nor
        // deleted.
        context.addWidget(QStringLiteral("w"), &second);
        QCOMPARE(context.widget(QStringLiteral("w")), &second);
        // An empty id is ignored, so a lookup with an empty id finds nothing instead of whichever
        // widget without an id came last.
        context.addWidget(QString(), first);
        QCOMPARE(context.widget(QString()), nullptr);

        context.addWidget(QStringLiteral("x"), first);
        // The registry does not own its widgets and has to notice their deletion: both lookups
        // return null afterwards, not a dangling pointer.
        delete first;
        QCOMPARE(context.widget(QStringLiteral("x")), nullptr);
        QCOMPARE(context.widgetObject(QStringLiteral("x")), nullptr);

        // Not an HMI widget: registered, but no widget to talk to.
        context.addWidget(QStringLiteral("p"), &plain);
        // widgetObject returns any registered object, widget only an HMI widget. Callers of widget
        // have to expect null even for an id that is registered.
        QCOMPARE(context.widgetObject(QStringLiteral("p")), &plain);
        QCOMPARE(context.widget(QStringLiteral("p")), nullptr);
    }

    // Route resolution of commands sees what the live links parse.
    void routingCardsFollowLiveLinks()
    {
        RuntimeContext context;
        // Card "a" has everything a live link may override, plus a baud rate that has to survive.
        // "b" gets no link, and the second "a" shows what happens with a duplicate id.
        context.loadProject(makePumpProject(jsonArray(R"([
            {"id":"a","type":"SerialConfigCard","properties":{"defaultParser":"hex","receiveFrameTemplateId":"t",
             "receiveFrameTemplateIds":["t"],"modbusRole":"slave","baud":9600}},
            {"id":"b","type":"TcpConfigCard","properties":{"defaultParser":"line","modbusRole":"master"}},
            {"id":"a","type":"SerialConfigCard","properties":{"defaultParser":"hex"}}])"),
                                        QJsonObject()));
        const QJsonArray loaded = context.cards();
        QCOMPARE(context.routingCards(), loaded);

        hubtest::FakeLink link;
        // The link parses by "line" while its card says "hex", so the two can be told apart in the
        // result.
        QVERIFY(link.setParseMode(QStringLiteral("line"), QJsonObject(), nullptr));
        context.commHub()->addLink(&link, QStringLiteral("a"));
        QCOMPARE(context.routingCards(), loaded); // not connected yet
        link.connectNow();

        const QJsonArray routed = context.routingCards();
        const QJsonObject first = routed.at(0).toObject().value(QLatin1String("properties")).toObject();
        // The live mode replaces "hex", and both frame template entries and the Modbus role are
        // gone, since they belonged to the stored settings. Properties that do not concern
        // parsing, here the baud rate, stay.
        QCOMPARE(first, jsonObject(R"({"defaultParser":"line","baud":9600})"));
        // Without a connected link a card keeps what the project says, its Modbus role included.
        QCOMPARE(routed.at(1), loaded.at(1));
        QCOMPARE(routed.at(2), loaded.at(2)); // only the first card of the id
        QCOMPARE(context.cards(), loaded);    // a copy
    }

    void receivePointAction()
    {
        // On the heap so that it can be deleted while the action it handed out is still held.
        auto *context = new RuntimeContext;
        // While nobody listens for the request the returned action is empty, so a caller can test
        // it to learn whether creating a point is possible at all.
        QVERIFY(!context->receivePointAction());

        QStringList got;
        QObject listener;
        connect(context, &RuntimeContext::receivePointRequested, &listener,
                [&](const QJsonObject &b, const QString &name) {
                    got << name + QLatin1Char('=') + b.value(QLatin1String("key")).toString();
                });
        RuntimeContext::ReceivePointAction action = context->receivePointAction();
        QVERIFY(action);
        action(jsonObject(R"({"key":"k"})"), QStringLiteral("temp"));
        QCOMPARE(got, QStringList{QStringLiteral("temp=k")});
        delete context;
        // Whoever holds the action may outlive the context, so the action has to notice the
        // deletion itself. The count of one below shows that the call did nothing.
        action(jsonObject(R"({"key":"k"})"), QStringLiteral("temp")); // the context is gone: nothing
        QCOMPARE(got.size(), 1);
    }

    void alarmNotifications_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("type");
        // Levels 1 and 2 are shown as warnings, 3 and 4 as errors. The sound switch varies
        // independently, so the rows also show that a silent project still notifies.
        QTest::newRow("level 1") << 1 << false << QStringLiteral("警告");
        QTest::newRow("level 2") << 2 << true << QStringLiteral("警告");
        QTest::newRow("level 3") << 3 << true << QStringLiteral("错误");
        QTest::newRow("level 4 silent") << 4 << false << QStringLiteral("错误");
    }

    void alarmNotifications()
    {
        QFETCH(int, level);
        QFETCH(bool, sound);
        QFETCH(QString, type);
        RuntimeContext context;
        NotificationLog notes;
        notes.attach(context);
        int beeps = 0;
        // Replaces the real sound with a counter; otherwise the test would be audible and have
        // nothing to check.
        context.setBeep([&] { ++beeps; });
        const QString logic = QStringLiteral(
            R"({"soundEnabled":%1,"points":[{"name":"x"}],
                "alarms":[{"id":"hot","text":"Too hot","level":%2,"condition":"T['x'] > 5"}]})")
                                  .arg(sound ? QStringLiteral("true") : QStringLiteral("false"))
                                  .arg(level);
        context.loadProject(makePumpProject(QJsonArray(), jsonObject(logic.toUtf8().constData())));
        // Loading only notes on the timer whether sound is wanted. The timer starts with the page,
        // and with sound off it does not start even then.
        QCOMPARE(context.alarmSoundTimer()->property("enabled").toBool(), sound);
        context.setActive(true);
        QCOMPARE(context.alarmSoundTimer()->isActive(), sound);

        DataSource source;
        source.cardId = QStringLiteral("ser");
        source.token = 1;
        // 9 is above the limit of 5, so the condition turns true. The value has to be set after
        // the start, because starting and stopping the page may reset what the points hold.
        context.projectData()->setPointValue(QStringLiteral("x"), 9, source, ProjectData::Valid,
                                             QDateTime::currentDateTimeUtc(), QString());
        context.projectData()->recalculate();
        // For level 2 the line reads "2 级报警 · hot|Too hot|警告|5000". Alarm notices stay for 5000
        // ms, the engine's complaints for 2000 ms.
        QCOMPARE(notes.lines, QStringList{QStringLiteral("%1 级报警 · hot|Too hot|%2|5000").arg(level).arg(type)});
        QCOMPARE(beeps, sound ? 1 : 0);
        context.setActive(false);
        QVERIFY(!context.alarmSoundTimer()->isActive());
    }

    // The 5000 ms repeat beeps only while the page runs and an alarm is audible.
    void alarmSoundRepeats()
    {
        RuntimeContext context;
        int beeps = 0;
        context.setBeep([&] { ++beeps; });
        // The condition is true without any data, so the alarm is on as soon as the page runs and
        // no point has to be fed.
        context.loadProject(makePumpProject(
            QJsonArray(), jsonObject(R"({"soundEnabled":true,"alarms":[{"id":"a","level":1,"condition":"1 > 0"}]})")));
        context.setActive(true);
        // How often the start itself beeps is not the subject here, so the count is taken as a
        // baseline and only the increase is checked.
        const int afterStart = beeps;
        QVERIFY(context.projectData()->hasAudibleAlarm());
        // Fires the timer's signal by name, so the test need not wait five seconds. The direct
        // connection runs the handler before the call returns, and the count can be read at once.
        QVERIFY(QMetaObject::invokeMethod(context.alarmSoundTimer(), "timeout", Qt::DirectConnection));
        QCOMPARE(beeps, afterStart + 1);
        context.setActive(false);
        // Stopping the timer does not prevent this call. The handler therefore has to check for
        // itself that the page runs, which is what keeps a late timeout silent.
        QVERIFY(QMetaObject::invokeMethod(context.alarmSoundTimer(), "timeout", Qt::DirectConnection));
        QCOMPARE(beeps, afterStart + 1);
    }

    // Start and stop in the order the page relies on, logged from the signals they cause.
    // A change of the project's points reaches the displays of those points in the order they
    // were bound, without a look at each binding of the page: with a planted cost per binding
    // looked at, 2,000 displays of other points held the change's turn.
    void aPointChangeReachesOnlyItsDisplays_data()
    {
        // The first column lists the points in the order in which they change, the second the
        // displays in the order in which they have to be served. The row with "b" before "a" shows
        // that the order of the change does not count.
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one point") << QStringList{"a"} << QStringList{"a0=1", "a1=1", "a2=1"};
        QTest::newRow("two points, in binding order")
            << QStringList{"b", "a"} << QStringList{"a0=1", "b0=2", "a1=1", "b1=2", "a2=1", "b2=2"};
        // "z" is a point of the project but no display is bound to it, so the change has to end
        // without any delivery.
        QTest::newRow("a point no display shows") << QStringList{"z"} << QStringList{};
    }

    void aPointChangeReachesOnlyItsDisplays()
    {
        QFETCH(QStringList, changed);
        QFETCH(QStringList, expected);
        RuntimeContext context;
        context.loadProject(makePumpProject(QJsonArray(), jsonObject(R"({"points":[{"name":"a"},{"name":"b"},
            {"name":"other"},{"name":"z"}]})")));
        // Declared before the displays, which keep a pointer to it and so have to be destroyed
        // first.
        QStringList shown;
        std::vector<std::unique_ptr<NotingDisplay>> displays;
        const auto bind = [&](const QString &id, const QString &point) {
            // Held by pointer because the context remembers the address of each display, and a
            // growing vector would move the objects themselves.
            displays.push_back(std::make_unique<NotingDisplay>(&shown, id));
            context.addWidget(id, displays.back().get());
            std::optional<BindingSpec> spec = readBindingSpec(QJsonObject{
                {"id", id}, {"type", "NumericDisplay"},
                {"binding", QJsonObject{{"parseMode", "工程数据点"}, {"key", point}}}});
            QVERIFY(spec);
            context.bindWidget(*spec);
        };
        for (int i = 0; i < 2000; ++i) {
            bind(QStringLiteral("o%1").arg(i), QStringLiteral("other"));
            // True at 0, 700 and 1400, which gives a0, b0, a1, b1, a2, b2 spread among the others:
            // 2006 bindings in all, of which a point matches at most three.
            if (i % 700 == 0) {
                bind(QStringLiteral("a%1").arg(i / 700), QStringLiteral("a"));
                bind(QStringLiteral("b%1").arg(i / 700), QStringLiteral("b"));
            }
        }
        context.setActive(true);
        // Starting the page may already hand values to the displays; only those of the change
        // below count.
        shown.clear();
        Message values;
        // "b" changes to 2 and every other point to 1, which is where the numbers in the expected
        // rows come from.
        for (const QString &name : std::as_const(changed))
            values.append(name, name == QLatin1String("b") ? 2 : 1);
        // With this cost, looking at all 2006 bindings would take about 200 ms, far above the
        // limit of 50 ms. Looking only at the six matching ones takes 0.6 ms.
        LongTask::setRunCostForTests(0, 0, 100); // 0.1 ms a binding looked at
        // CPU time of this thread, not wall time, so other processes on a busy machine do not push
        // the result over the limit.
        const qint64 before = vtltest::threadCpuMs();
        Q_EMIT context.projectData()->valuesChanged(values);
        const qint64 took = vtltest::threadCpuMs() - before;
        // Reset before the checks, because a failing check leaves the function at once and the
        // cost would then slow down the tests that follow.
        LongTask::setRunCostForTests(0);
        QCOMPARE(shown, expected);
        QVERIFY2(took < 50, qPrintable(QStringLiteral("%1 ms").arg(took)));
        context.setActive(false);
    }

    // A display given the value it shows already (a register that does not change, polled
    // again) is not given it again; a change of value or of quality, and the way back, is.
    // Steps: a number (with "*n": n replies of it), "stale", "invalid", "failed" (the point's
    // conversion failed). The log holds each value the display was given, and its data state
    // and badge whenever they change.
    void aRepeatedValueIsNotShownAgain_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("expected");
        // A state entry for a current value ends in an empty badge text. It appears in the log
        // only when it differs from the one before, so a hundred equal replies give two entries in
        // all.
        const QString current = QStringLiteral("state 2 badge ");
        QTest::newRow("the same value 100 times") << "NumericDisplay" << "21*100" << QStringList{"=21", current};
        QTest::newRow("a gauge, the same value") << "GaugeMeter" << "21*5" << QStringList{"=21", current};
        // The operator's edit may stand where the last value was: every reply puts it back.
        QTest::newRow("an input takes every reply") << "SpinBox" << "21*3" << QStringList{"=21", current, "=21", "=21"};
        QTest::newRow("a change, and back") << "NumericDisplay" << "21*3 22*3 21*3"
                                            << QStringList{"=21", current, "=22", "=21"};
        // The comparison takes the type into account: 21 and 21.0 print the same, yet the first
        // real is delivered again. The second one is not, so the expected list has two values from
        // four replies.
        QTest::newRow("an integer, then the same as a real") << "NumericDisplay" << "21*2 21.0*2"
                                                             << QStringList{"=21", current, "=21"};
        // The value after the gap equals the last one shown but has to be delivered again, or the
        // display would keep its stale badge. Three stale steps in a row add only one state entry,
        // and no value.
        QTest::newRow("stale, and back") << "NumericDisplay" << "21*3 stale*3 21*3"
                                         << QStringList{"=21", current, "state 3 badge 旧值", "=21", current};
        // An invalid reply carries no value, and the display is not given an empty one: only its
        // state and badge change.
        QTest::newRow("invalid, and back") << "NumericDisplay" << "21*3 invalid*3 21*3"
                                           << QStringList{"=21", current, "state 3 badge 数据无效", "=21", current};
        QTest::newRow("conversion failed, and back")
            << "NumericDisplay" << "21*3 failed*3 21*3" << QStringList{"=21", current, "state 3 badge 换算失败", "=21", current};
    }

    void aRepeatedValueIsNotShownAgain()
    {
        QFETCH(QString, type);
        QFETCH(QString, steps);
        QFETCH(QStringList, expected);
        RuntimeContext context;
        context.loadProject(makePumpProject(QJsonArray(), jsonObject(R"({"points":[{"name":"a"}]})")));
        QStringList log;
        // One widget for all rows. Only the type in the binding changes, so the different
        // treatment of an input such as SpinBox follows from the binding, not from the widget's
        // meta data.
        NotingDisplay display(&log, QString());
        context.addWidget(QStringLiteral("d"), &display);
        std::optional<BindingSpec> spec = readBindingSpec(QJsonObject{
            {"id", "d"}, {"type", type}, {"binding", QJsonObject{{"parseMode", "工程数据点"}, {"key", "a"}}}});
        QVERIFY(spec);
        context.bindWidget(*spec);
        context.setActive(true);
        ProjectData *data = context.projectData();
        const QString point = QStringLiteral("a");
        QString lastState;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const QStringList parts = step.split(QLatin1Char('*'));
            // A step without a star runs once; "21*3" gives the same reply three times.
            const int times = parts.size() > 1 ? parts[1].toInt() : 1;
            for (int i = 0; i < times; ++i) {
                if (parts[0] == QLatin1String("stale"))
                    data->setPointQuality(point, ProjectData::Stale, QString());
                else if (parts[0] == QLatin1String("invalid"))
                    data->setPointValue(point, QVariant(), DataSource(), ProjectData::Invalid,
                                        QDateTime::currentDateTimeUtc(), QString());
                else if (parts[0] == QLatin1String("failed"))
                    data->setPointValue(point, QVariant(), DataSource(), ProjectData::ConversionFailed,
                                        QDateTime::currentDateTimeUtc(), QStringLiteral("x/0"));
                else if (parts[0].contains(QLatin1Char('.')))
                    data->setPointValue(point, parts[0].toDouble(), DataSource(), ProjectData::Valid,
                                        QDateTime::currentDateTimeUtc(), QString());
                else
                    data->setPointValue(point, parts[0].toInt(), DataSource(), ProjectData::Valid,
                                        QDateTime::currentDateTimeUtc(), QString());
                // Inside the inner loop, so that each repetition is a reply of its own.
                // Recalculating only once per step would merge them, and a repeated delivery would
                // go unseen.
                data->recalculate();
                const auto *badge = display.qualityBadge();
                const QString state = QStringLiteral("state %1 badge %2")
                                          .arg(int(display.dataState()))
                                          .arg(badge && !badge->isHidden() ? badge->text() : QString());
                // Checked after the recalculation, so a value is logged before the state it
                // causes. The last state starts out empty, so the first one is always written.
                if (state != lastState)
                    log << state;
                lastState = state;
            }
        }
        QCOMPARE(log, expected);
        context.setActive(false);
    }

    void startAndStop()
    {
        RuntimeContext context;
        QTemporaryDir dir;
        Project project = makePumpProject(jsonArray(kTree), jsonObject(R"({"points":[
            {"name":"temp","binding":{"parseMode":"键值匹配","key":"t","sourceCardId":"ser"}}]})"));
        context.loadProject(project);
        QStringList log;
        // Takes its snapshot at the moment the signal is emitted, not afterwards. That way it
        // shows which parts of the start or stop lie before the signal and which after it.
        connect(&context, &RuntimeContext::activeChanged, &context, [&](bool active) {
            const PointState temp = context.projectData()->pointState(QStringLiteral("temp"));
            log << QStringLiteral("active=%1 poller=%2 s7tick=%3 dialog=%4 quality=%5 widgetStates=%6")
                       .arg(active)
                       .arg(context.modbusPoller()->isActive())
                       .arg(context.s7PollTimer()->isActive())
                       .arg(context.confirmationDialog() != nullptr)
                       .arg(int(temp.quality))
                       .arg(context.widgetStateCount());
        });

        context.setActive(true);
        QVERIFY(context.isActive());
        QVERIFY(context.modbusPoller()->isActive());
        QVERIFY(context.s7PollTimer()->isActive());

        DataSource source;
        source.cardId = QStringLiteral("ser");
        source.token = 7;
        // Gives the point a live value, so that the reset caused by the stop can be seen at all.
        context.projectData()->setPointValue(QStringLiteral("temp"), 21, source, ProjectData::Valid,
                                             QDateTime::currentDateTimeUtc(), QString());
        QCOMPARE(context.projectData()->pointState(QStringLiteral("temp")).value.toInt(), 21);

        auto *dialog = new QWidget;
        dialog->show();
        // Clears itself when the dialog is deleted, so the test can look at the dialog without
        // risking a dangling pointer.
        QPointer<QWidget> watch(dialog);
        context.setConfirmationDialog(dialog);

        context.setActive(false);
        QVERIFY(!context.isActive());
        QVERIFY(!context.modbusPoller()->isActive());
        QVERIFY(!context.s7PollTimer()->isActive());
        QCOMPARE(context.confirmationDialog(), nullptr);
        // Stopping hides the dialog at once but deletes it later, once the event loop runs; the
        // retrying check below lets it run. Deleting it right away could pull it from under its
        // own event handler.
        QVERIFY(watch && watch->isHidden());
        QTRY_VERIFY(!watch);
        // The page's sources were reset before anyone heard of the stop; the poller and the
        // S7 tick stop after.
        QCOMPARE(log, (QStringList{QStringLiteral("active=1 poller=0 s7tick=0 dialog=0 quality=0 widgetStates=0"),
                                   QStringLiteral("active=0 poller=1 s7tick=1 dialog=0 quality=0 widgetStates=0")}));
        QCOMPARE(int(context.projectData()->pointState(QStringLiteral("temp")).quality),
                 int(ProjectData::Waiting));
        QVERIFY(!context.trackWrites());
    }

    // Writes of the page-leave and shutdown rules are tracked; the flag is restored.
    void stopTracksRuleWrites()
    {
        RuntimeContext context;
        hmitest::ProbeWidget button(hmitest::metaOf("PushButton"));
        context.addWidget(QStringLiteral("b"), &button);
        QList<bool> tracked;
        AutomationHooks hooks;
        // Stands in for pressing the button and records the tracking flag as it is while the
        // rule's action runs; after the action the flag would already be back to its old value.
        hooks.triggerButton = [&](QObject *) {
            tracked << context.trackWrites();
            return true;
        };
        context.automationEngine()->setHooks(hooks);
        context.loadProject(makePumpProject(QJsonArray(), jsonObject(R"({"rules":[
            {"trigger":"startup","actions":[{"kind":"triggerButton","target":"b"}]},
            {"trigger":"shutdown","actions":[{"kind":"triggerButton","target":"b"}]}]})")));
        context.setActive(true);
        context.setActive(false);
        // The first entry is from the startup rule, the second from the shutdown rule. Startup
        // writes are not tracked; the flag is up only for rules that run as the page stops.
        QCOMPARE(tracked, (QList<bool>{false, true}));
        QVERIFY(!context.trackWrites());
    }

    // Commands waiting for a device reply are dropped without a word when the page stops.
    void stopDropsReplyWaitsSilently()
    {
        RuntimeContext context;
        context.loadProject(makePumpProject(jsonArray(R"([{"id":"a","type":"TcpConfigCard","properties":{}}])"), QJsonObject()));
        NotificationLog notes;
        notes.attach(context);
        hubtest::FakeLink link;
        context.commHub()->addLink(&link, QStringLiteral("a"));
        link.connectNow();
        context.setActive(true);

        EncodedCommand command;
        command.kind = EncodedCommand::Bytes;
        command.bytes = "ping\n";
        command.targetId = QStringLiteral("a");
        ReplyRule rule;
        // Short on purpose: the test waits 200 ms after the stop, twice the timeout, so a wait
        // that had survived would have reported by then.
        rule.timeoutMs = 100;
        rule.successText = QStringLiteral("OK");
        // The targets come from the dispatcher, which finds them through the connected link of
        // card "a". Without a connection there would be nothing to send to and no wait to drop.
        QVERIFY(context.replyWaiter()->sendAndWaitForReply(command, context.dispatcher()->sendTargets(command), rule));
        QCOMPARE(context.replyWaiter()->waitCount(), 1);
        // Shows that the command really went out, so what the stop drops is the wait for the reply
        // and not an unsent command.
        QCOMPARE(link.written, QByteArrayList{"ping\n"});

        context.setActive(false);
        QCOMPARE(context.replyWaiter()->waitCount(), 0);
        QTest::qWait(200);
        QVERIFY2(notes.lines.isEmpty(), qPrintable(notes.lines.join(QLatin1Char('\n'))));
    }

    void shutdownEmptiesEverything()
    {
        RuntimeContext context;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.orvp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Fills everything that shutdown has to clear: cards, a key-value and a CAN binding, an
        // alarm and a rule. The point "rpm" names no source card, yet it is bound, since two
        // bindings are expected after the second load.
        Project project = makePumpProject(jsonArray(kTree), jsonObject(R"({"id":"plant","points":[
            {"name":"temp","binding":{"parseMode":"键值匹配","key":"t","sourceCardId":"ser"}},
            {"name":"rpm","binding":{"parseMode":"CAN信号","canId":"123","canStartBit":8,"canBitLength":16}}],
            "alarms":[{"id":"a","condition":"T['temp'] > 1"}],
            "rules":[{"trigger":"startup","actions":[]}]})"));
        project.filePath = path;
        project.frameTemplates = jsonObject(R"({"t":{}})");
        context.loadProject(project);
        hmitest::ProbeWidget widget(hmitest::metaOf("Label"));
        context.addWidget(QStringLiteral("w"), &widget);
        QObject chart;
        // Reads beyond the bindings belong to an owner object, here a plain one. They are checked
        // before the shutdown, so that the empty lists afterwards mean something.
        context.registerModbusReads(&chart, {ModbusReadPoint{}});
        S7::ReadItem item;
        item.cardId = QStringLiteral("s7");
        context.registerS7Reads(&chart, {item});
        QCOMPARE(context.extraModbusReads().size(), 1);
        QCOMPARE(context.extraS7Reads().size(), 1);
        QCOMPARE(context.automationEngine()->ruleCount(), 1);
        QVERIFY(!context.bindings().empty());

        // The page runs once and is stopped before the shutdown, the order in which a page is
        // really left: shutdown rules still need the widgets and rules that shutdown removes.
        context.setActive(true);
        context.setActive(false);
        context.shutdown();

        QCOMPARE(context.baseDirectory(), QString());
        QCOMPARE(context.stateKeyPrefix(), QString());
        // Only the registration is gone. The widget belongs to the test and is still alive here.
        QCOMPARE(context.widget(QStringLiteral("w")), nullptr);
        QVERIFY(context.cards().isEmpty());
        QVERIFY(context.logic().isEmpty());
        QVERIFY(context.frameTemplates().isEmpty());
        QVERIFY(context.bindings().empty());
        QVERIFY(context.canBindingPositions(canIdKey(0x123, false)).isEmpty());
        QVERIFY(context.pointBindingPositions().isEmpty());
        QVERIFY(context.extraModbusReads().isEmpty());
        QVERIFY(context.extraS7Reads().isEmpty());
        QCOMPARE(context.automationEngine()->ruleCount(), 0);
        QVERIFY(context.projectData()->alarms().isEmpty());
        QVERIFY(!context.alarmSoundTimer()->isActive());
        QCOMPARE(context.replyWaiter()->waitCount(), 0);
        QVERIFY(!context.dispatcher()->hasPendingWrites());

        // Another page loads into the same context.
        context.loadProject(project);
        // The same counts as after the first load show that shutdown left nothing behind to add
        // to, and that the context can still be used.
        QCOMPARE(int(context.bindings().size()), 2);
        QCOMPARE(context.automationEngine()->ruleCount(), 1);
    }

    void extraReadsPerOwner()
    {
        RuntimeContext context;
        QObject a;
        QObject b;
        ModbusReadPoint p1;
        p1.id = QStringLiteral("p1");
        ModbusReadPoint p2;
        p2.id = QStringLiteral("p2");
        context.registerModbusReads(&a, {p1});
        context.registerModbusReads(&b, {p2});
        // A new registration replaces the owner's earlier one: two reads for the first owner and
        // one for the second make three, where adding up would make four. Equal reads within a
        // list are kept.
        context.registerModbusReads(&a, {p1, p1});
        QCOMPARE(context.extraModbusReads().size(), 3);
        // An empty list withdraws the owner's reads and leaves those of other owners alone.
        context.registerModbusReads(&a, {});
        QCOMPARE(context.extraModbusReads().size(), 1);
        QCOMPARE(context.extraModbusReads().at(0).id, QStringLiteral("p2"));
    }
};

// Supplies main with an application object, which the widgets created above need. The moc output
// is included below because the test class with Q_OBJECT is defined in a source file, not in a
// header.
QTEST_MAIN(TestRuntimeContext)
#include "tst_runtimecontext.moc"
