// Automation rules on a running page: which triggers fire when, tab pages seen through
// nested containers, the nesting limit and the guards on intervals and point writes.
// Push buttons and tab widgets are test doubles on the widget base.

#include "runtime/hmi/automationengine.h"

#include "core/catalog/inputrule.h"
#include "core/project/project.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/modbuspoller.h"
#include "runtime/projectdata.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "runtime/hmi/hmitestkit.h"
#include "runtime/hubtestkit.h"

using namespace vtl;

namespace {

// Malformed JSON ends the whole test run through qFatal, so a typing slip in a fixture cannot pass
// for an engine that loaded no rules. Valid JSON whose top level is not an object comes back as an
// empty object.
QJsonObject logicObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return object;
}

// A tab widget whose pages are plain child widgets; the test picks the current page.
class FakeTabs : public hmitest::ProbeWidget
{
public:
    // The widget reports the type "TabWidget", and both pages are its children, so they are
    // deleted together with it.
    explicit FakeTabs(QWidget *parent = nullptr) : ProbeWidget(hmitest::metaOf("TabWidget"), parent)
    {
        for (int i = 0; i < 2; ++i)
            pages << new QWidget(this);
    }
    QList<QWidget *> pages;
    int current = 0;

    int currentPage() const override { return current; }
    QWidget *childContainer(int index) override
    {
        // An index outside 0 and 1 gives a null container instead of reading past the list.
        return index >= 0 && index < pages.size() ? pages[index] : nullptr;
    }
};

// The Modbus writes a fake link was given, without their CRC; the poller's reads of the
// page's points go out on the same link and are left out.
QStringList modbusWrites(const hubtest::FakeLink &link)
{
    QStringList writes;
    for (const QByteArray &frame : link.written) {
        // The second byte of a frame is the Modbus function code; frames too short to have one
        // count as code 0 and are dropped. Codes 5 and 6 write a single coil or register, 15 and
        // 16 write several.
        const int function = frame.size() > 1 ? quint8(frame.at(1)) : 0;
        // Six bytes are slave, function, two of address and two of value. That is a whole request
        // for codes 5 and 6 once the CRC is off; for 15 and 16 it holds the count but not the
        // data.
        if (function == 5 || function == 6 || function == 15 || function == 16)
            writes << QString::fromLatin1(frame.left(6).toHex());
    }
    return writes;
}

// The point is read first when the page starts; a short poll time-out lets the write follow.
void answerPollsQuickly(RuntimeContext &context, hubtest::FakeLink &link)
{
    ModbusPollOptions options;
    options.timeoutMs = 20;
    context.modbusPoller()->setLinkOptions(&link, &link, options);
}

// One running page: a context, push buttons named after what they log, and rules.
struct AutomationPage
{
    RuntimeContext context;
    QStringList pressed;
    QList<hmitest::ProbeWidget *> buttons;
    QStringList notes;

    // The hook and the notification slot both capture this, so the page has to stay where it was
    // built. Hooks are set before a test loads its rules; tests that need other hooks replace the
    // whole set afterwards.
    AutomationPage()
    {
        AutomationHooks hooks;
        // The hook stands in for a real click: it logs the id and reports success. The probe is
        // built without an id, so the id read here is the one passed to addWidget in button().
        hooks.triggerButton = [this](QObject *button) {
            pressed << button->QObject::property("vtlWidgetId").toString();
            return true;
        };
        context.automationEngine()->setHooks(hooks);
        // Each notification is flattened to "title|content|type", which lets a test compare it
        // with one string. The last argument is ignored.
        QObject::connect(&context, &RuntimeContext::notificationRequested, &context,
                         [this](const QString &title, const QString &content, const QString &type, int) {
                             notes << title + QLatin1Char('|') + content + QLatin1Char('|') + type;
                         });
    }
    // The buttons have no parent widget, so they are freed here. A destructor body runs before the
    // members are destroyed, hence the context still exists while its widgets go away.
    ~AutomationPage() { qDeleteAll(buttons); }

    // Call this before load() and before the page starts. The type can be changed so that a test
    // can offer a target that is not a push button.
    void button(const QString &id, const char *type = "PushButton")
    {
        auto *widget = new hmitest::ProbeWidget(hmitest::metaOf(type));
        buttons << widget;
        context.addWidget(id, widget);
    }

    // May be called more than once on the same page; the later project replaces the rules of the
    // earlier one. Widgets are given as the project's JSON tree, separately from the real widgets
    // passed to addWidget.
    void load(const QByteArray &logic, const QJsonArray &widgets = QJsonArray())
    {
        Project project;
        project.logic = logicObject(logic);
        project.widgets = widgets;
        context.loadProject(project);
    }

    AutomationEngine *engine() { return context.automationEngine(); }
    bool set(const QString &name, const QString &text)
    {
        return context.projectData()->setParameter(name, text, false, std::nullopt);
    }
    // Reading also empties the log, so each call reports only what was pressed since the previous
    // one. Several presses are joined in order, as in "b,a"; none gives an empty string.
    QString take()
    {
        const QString text = pressed.join(QLatin1Char(','));
        pressed.clear();
        return text;
    }
};

// Builds a complete actions array to splice into a rule: press("up") gives
// [{"kind":"triggerButton","target":"up"}]. The id is inserted without escaping, so it must not
// contain quotes or backslashes.
QByteArray press(const char *id)
{
    return QByteArray(R"([{"kind":"triggerButton","target":")") + id + "\"}]";
}

} // namespace

// Each test and each data row builds its own AutomationPage, so no rule state, parameter or log
// carries over from one to the next.
class TestAutomationEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Steps: "start", "stop", or "name=value" for a parameter; after each step the rules
    // that pressed their button, in order.
    void triggers_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QStringList>("steps");
        // Runs parallel to steps: one entry for each step, with an empty string where nothing may
        // fire. The two lists must have the same length.
        QTest::addColumn<QStringList>("fired");

        // The shutdown rule stands first on purpose: the trigger decides when a rule runs, not its
        // place in the list. The disabled rule would add "off" to a start step if it were not left
        // out.
        QTest::newRow("startup and shutdown")
            << QByteArray(R"([{"trigger":"shutdown","actions":)" + press("down") + R"(},
                              {"trigger":"startup","actions":)" + press("up") + R"(},
                              {"trigger":"startup","enabled":false,"actions":)" + press("off") + R"(}])")
            << QStringList{"start", "stop", "start", "stop"} << QStringList{"up", "down", "up", "down"};
        // The condition is checked at the moment of starting only. Setting p to 1 while stopped
        // fires nothing by itself; the second start then finds it true.
        QTest::newRow("startup condition")
            << QByteArray(R"([{"trigger":"startup","condition":"T['p'] > 0","actions":)" + press("up") + R"(}])")
            << QStringList{"start", "stop", "p=1", "start"} << QStringList{"", "", "", "up"};
        // A condition that is already true at start counts as a rise. Going from 1 to 2 keeps it
        // true and fires nothing, 0 is a fall, a second 0 is no change, and 3 rises again.
        QTest::newRow("rising at start, falling not")
            << QByteArray(R"([{"trigger":"conditionRising","condition":"T['p'] > 0","actions":)" + press("rise") + R"(},
                              {"trigger":"conditionFalling","condition":"T['p'] > 0","actions":)" + press("fall") + R"(}])")
            << QStringList{"p=1", "start", "p=2", "p=0", "p=0", "p=3"}
            << QStringList{"", "rise", "", "fall", "", "rise"};
        // At start p is 0 and the condition is false, but nothing true came before it, so that is
        // not a fall. Only after p=1 has been seen does p=0 fire.
        QTest::newRow("falling needs a known true")
            << QByteArray(R"([{"trigger":"conditionFalling","condition":"T['p'] > 0","actions":)" + press("fall") + R"(}])")
            << QStringList{"start", "p=1", "p=0"} << QStringList{"", "", "fall"};
        QTest::newRow("only named points wake a rule")
            << QByteArray(R"([{"trigger":"conditionRising","condition":"T['p'] > 0","actions":)" + press("rise") + R"(}])")
            << QStringList{"start", "q=1", "p=1"} << QStringList{"", "", "rise"};
        // This condition is true throughout and names no point, so a parameter change does not
        // fire it. It fires again on the second start because stopping forgets the last known
        // state.
        QTest::newRow("no references: only at start")
            << QByteArray(R"([{"trigger":"conditionRising","condition":"1 > 0","actions":)" + press("rise") + R"(}])")
            << QStringList{"start", "p=1", "stop", "start"} << QStringList{"rise", "", "", "rise"};
        QTest::newRow("condition without a value keeps the state")
            << QByteArray(R"([{"trigger":"conditionRising","condition":"T['nope'] > 0","actions":)" + press("rise") + R"(}])")
            << QStringList{"start", "p=1"} << QStringList{"", ""};
        // The changes before start and after stop would each contain a rise if the engine were
        // running. Only the start itself fires, since p is 1 by then.
        QTest::newRow("stopped engine ignores changes")
            << QByteArray(R"([{"trigger":"conditionRising","condition":"T['p'] > 0","actions":)" + press("rise") + R"(}])")
            << QStringList{"p=1", "p=0", "p=1", "start", "stop", "p=0", "p=2"}
            << QStringList{"", "", "", "rise", "", "", ""};
        // Stopping sets p to 5, and 5 > 4 makes the second rule rise. Conditions must therefore
        // still be watched while the shutdown rules run.
        QTest::newRow("shutdown rules change parameters that wake conditions")
            << QByteArray(R"([{"trigger":"shutdown","actions":[{"kind":"setParameter","target":"p","expression":"5"}]},
                              {"trigger":"conditionRising","condition":"T['p'] > 4","actions":)" + press("rise") + R"(}])")
            << QStringList{"start", "stop"} << QStringList{"", "rise"};
        // "ghost" has no widget, "label" is not a push button and "unknown" is no action kind.
        // Each is passed over without ending the list, so b and a are still pressed in that order.
        QTest::newRow("actions in order, missing targets skipped")
            << QByteArray(R"([{"trigger":"startup","actions":[
                                 {"kind":"triggerButton","target":"b"},
                                 {"kind":"triggerButton","target":"ghost"},
                                 {"kind":"triggerButton","target":"label"},
                                 {"kind":"unknown","target":"a"},
                                 {"kind":"triggerButton","target":"a"}]}])")
            << QStringList{"start"} << QStringList{"b,a"};
    }

    void triggers()
    {
        QFETCH(QByteArray, rules);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, fired);
        AutomationPage page;
        for (const char *id : {"up", "down", "off", "rise", "fall", "a", "b"})
            page.button(QString::fromLatin1(id));
        // Its type makes it a target that exists but cannot be pressed.
        page.button(QStringLiteral("label"), "Label");
        page.load(R"({"points":[{"name":"p","initialValue":0},{"name":"q","initialValue":0}],"rules":)" + rules + "}");
        QStringList got;
        for (const QString &step : steps) {
            // No event loop runs between a step and the take() after it, so the actions have to be
            // carried out inside setActive or setParameter. An engine that queued them would fail
            // these rows.
            if (step == QLatin1String("start"))
                page.context.setActive(true);
            else if (step == QLatin1String("stop"))
                page.context.setActive(false);
            else
                QVERIFY(page.set(step.section(QLatin1Char('='), 0, 0), step.section(QLatin1Char('='), 1)));
            got << page.take();
        }
        QCOMPARE(got, fired);
    }

    // setParameter writes booleans as words and skips invalid values.
    void setParameterValues()
    {
        AutomationPage page;
        // The third action has no value because its point does not exist, so n must keep the 42
        // written by the action before it. The same expression 1 > 0 goes to a boolean point and
        // to a text point to show both forms.
        page.load(R"({"points":[{"name":"flag","initialValue":false},{"name":"n","initialValue":0},
                                {"name":"t","initialValue":""}],
                     "rules":[{"trigger":"startup","actions":[
                        {"kind":"setParameter","target":"flag","expression":"1 > 0"},
                        {"kind":"setParameter","target":"n","expression":"2 * 21"},
                        {"kind":"setParameter","target":"n","expression":"T['missing'] + 1"},
                        {"kind":"setParameter","target":"t","expression":"1 > 0"}]}]})");
        page.context.setActive(true);
        ProjectData *data = page.context.projectData();
        QCOMPARE(data->parameterState(QStringLiteral("flag")).value, QVariant(true));
        QCOMPARE(data->parameterState(QStringLiteral("n")).value.toDouble(), 42.0);
        QCOMPARE(data->parameterState(QStringLiteral("t")).value, QVariant(QStringLiteral("true")));
        // Skipping an action without a value is silent, unlike a write point that cannot be
        // resolved.
        QVERIFY(page.notes.isEmpty());
    }

    // Two rules that keep waking each other stop after eight nested levels.
    void nestingStopsAtEight()
    {
        AutomationPage page;
        // With a=1 and b=0 the first rule sets b to 2, which wakes the second rule, which sets a
        // to 3, and so on. Each level adds one to n before the write that wakes the other rule, so
        // n counts the levels that ran. No condition names n, so counting wakes nothing.
        page.load(R"({"points":[{"name":"a","initialValue":1},{"name":"b","initialValue":0},{"name":"n","initialValue":0}],
            "rules":[
              {"trigger":"conditionRising","condition":"T['a'] > T['b']","actions":[
                 {"kind":"setParameter","target":"n","expression":"T['n'] + 1"},
                 {"kind":"setParameter","target":"b","expression":"T['a'] + 1"}]},
              {"trigger":"conditionRising","condition":"T['b'] > T['a']","actions":[
                 {"kind":"setParameter","target":"n","expression":"T['n'] + 1"},
                 {"kind":"setParameter","target":"a","expression":"T['b'] + 1"}]}]})");
        page.context.setActive(true);
        QCOMPARE(page.context.projectData()->parameterState(QStringLiteral("n")).value.toInt(), AutomationEngine::MaxDepth);
        // The limit is per nesting, not per page: the next change runs again.
        QVERIFY(page.set(QStringLiteral("n"), QStringLiteral("0")));
        // The first run ended with a=9 and b=8. Raising b to 1000 makes the second rule rise and
        // starts a new chain, which again gets its full number of levels.
        QVERIFY(page.set(QStringLiteral("b"), QStringLiteral("1000")));
        QCOMPARE(page.context.projectData()->parameterState(QStringLiteral("n")).value.toInt(), AutomationEngine::MaxDepth);
    }

    // Pages of a tab widget inside a page of another: only what is really shown counts.
    void nestedTabPages()
    {
        AutomationPage page;
        FakeTabs outer;
        // Placed inside the second page of outer and owned by it. Outer is declared after the
        // page, so both tab widgets are gone before the context is.
        auto *inner = new FakeTabs(outer.pages[1]);
        page.context.addWidget(QStringLiteral("outer"), &outer);
        page.context.addWidget(QStringLiteral("inner"), inner);
        for (const char *id : {"enter1", "leave1", "enter0", "outer1"})
            page.button(QString::fromLatin1(id));
        // The tree says only that inner lies within outer, not on which page. That follows from
        // the real parent widget, so the two descriptions have to agree.
        const QJsonArray tree = QJsonDocument::fromJson(R"([{"id":"outer","type":"TabWidget","children":[
            {"id":"inner","type":"TabWidget"}]}])").array();
        // The third rule leaves out tabIndex and is expected to mean page 0. The rule for outer is
        // listed last, which makes the firing order below independent of the rule order.
        page.load(R"({"rules":[
            {"trigger":"pageEnter","tabWidgetId":"inner","tabIndex":1,"actions":)" + press("enter1") + R"(},
            {"trigger":"pageLeave","tabWidgetId":"inner","tabIndex":1,"actions":)" + press("leave1") + R"(},
            {"trigger":"pageEnter","tabWidgetId":"inner","actions":)" + press("enter0") + R"(},
            {"trigger":"pageEnter","tabWidgetId":"outer","tabIndex":1,"actions":)" + press("outer1") + R"(}]})",
                  tree);
        QCOMPARE(page.engine()->tabWidgets(), (QStringList{QStringLiteral("outer"), QStringLiteral("inner")}));
        outer.attachRuntime(&page.context);
        inner->attachRuntime(&page.context);
        // Page 1 is chosen while inner is still hidden; it must not count as entered until outer
        // shows the page around it.
        inner->current = 1;

        page.context.setActive(true); // outer shows page 0: the inner tabs are hidden
        QCOMPARE(page.engine()->activePages(), (QList<PageKey>{{QStringLiteral("outer"), 0}}));
        QCOMPARE(page.take(), QString());

        // The current page is a plain field that announces nothing, so each change must be
        // followed by onPageChanged().
        outer.current = 1;
        page.engine()->onPageChanged();
        // One switch of the outer page enters two pages. The outer one comes first, although its
        // rule is the last in the list.
        QCOMPARE(page.take(), QStringLiteral("outer1,enter1"));

        inner->current = 0; // leave before enter
        page.engine()->onPageChanged();
        QCOMPARE(page.take(), QStringLiteral("leave1,enter0"));

        page.engine()->onPageChanged(); // nothing changed
        QCOMPARE(page.take(), QString());

        // A detached tab widget shows no page.
        inner->current = 1;
        // Inner was last seen on page 0, which has no leave rule, so dropping it presses nothing.
        // The new page 1 is not entered either while the widget is detached.
        inner->detachRuntime();
        page.engine()->onPageChanged();
        QCOMPARE(page.take(), QString());
        QCOMPARE(page.engine()->activePages(), (QList<PageKey>{{QStringLiteral("outer"), 1}}));

        // Attached again, inner shows page 1, which counts as a fresh entry and not as a return to
        // a known page.
        inner->attachRuntime(&page.context);
        page.engine()->onPageChanged();
        QCOMPARE(page.take(), QStringLiteral("enter1"));
        page.context.setActive(false); // leaves every active page, then shuts down
        QCOMPARE(page.take(), QStringLiteral("leave1"));
        QVERIFY(page.engine()->activePages().isEmpty());
    }

    // Tab widgets are looked for only when a rule depends on pages.
    void collectsTabWidgetsOnlyWhenNeeded()
    {
        // No widget is registered with the context here, so the ids must come from the project's
        // tree alone.
        AutomationPage page;
        const QJsonArray tree =
            QJsonDocument::fromJson(R"([{"id":"t","type":"TabWidget"},{"id":"u","type":"Label"}])").array();
        page.load(R"({"rules":[{"trigger":"startup","actions":[]}]})", tree);
        QVERIFY(page.engine()->tabWidgets().isEmpty());
        // A periodic rule bound to a page needs its tab widget just as the enter and leave
        // triggers do. The label in the tree is not collected.
        page.load(R"({"rules":[{"trigger":"periodic","tabWidgetId":"t","actions":[]}]})", tree);
        QCOMPARE(page.engine()->tabWidgets(), QStringList{QStringLiteral("t")});
    }

    // A periodic rule tied to a page runs only while that page is visible, and one with a
    // condition only while the condition holds. Both rules share one interval, so each serves as
    // proof that time was passing for the other.
    void periodicFollowsItsPage()
    {
        AutomationPage page;
        FakeTabs outer;
        auto *inner = new FakeTabs(outer.pages[0]);
        page.context.addWidget(QStringLiteral("outer"), &outer);
        page.context.addWidget(QStringLiteral("inner"), inner);
        page.button(QStringLiteral("tick"));
        page.button(QStringLiteral("free"));
        const QJsonArray tree = QJsonDocument::fromJson(R"([{"id":"outer","type":"TabWidget","children":[
            {"id":"inner","type":"TabWidget"}]}])").array();
        page.load(R"({"rules":[
            {"trigger":"periodic","intervalMs":50,"tabWidgetId":"inner","tabIndex":1,"actions":)" + press("tick") + R"(},
            {"trigger":"periodic","intervalMs":50,"condition":"T['go'] > 0","actions":)" + press("free") + R"(}],
            "points":[{"name":"go","initialValue":1}]})",
                  tree);
        outer.attachRuntime(&page.context);
        inner->attachRuntime(&page.context);
        inner->current = 1;
        outer.current = 1; // the inner tabs are inside outer's page 0

        page.context.setActive(true);
        // About four intervals of 50 ms fit in 230 ms. Asking for only two presses leaves room for
        // a slow machine.
        QTest::qWait(230);
        QVERIFY(!page.pressed.contains(QStringLiteral("tick")));
        QVERIFY(page.pressed.count(QStringLiteral("free")) >= 2);

        outer.current = 0;
        page.engine()->onPageChanged();
        QTRY_VERIFY(page.pressed.contains(QStringLiteral("tick")));

        page.set(QStringLiteral("go"), QStringLiteral("0")); // the condition now holds back the free rule
        // Cleared after the condition has gone false, so that earlier presses of the free rule do
        // not count. The tick rule must go on, which shows that the timers still run.
        page.pressed.clear();
        QTest::qWait(150);
        QVERIFY(!page.pressed.contains(QStringLiteral("free")));
        QVERIFY(page.pressed.contains(QStringLiteral("tick")));

        page.context.setActive(false);
        // Presses from before the stop are dropped; any entry after the wait would come from a
        // timer that outlived it.
        page.pressed.clear();
        QTest::qWait(150);
        QVERIFY(page.pressed.isEmpty());
    }

    void intervalOutsideRangeIsSkipped_data()
    {
        // The range is 50 to 86400000 ms, both ends included; the latter is one day. The rows take
        // each end and the value just outside it. An empty array means that the field is left out
        // of the rule.
        QTest::addColumn<QByteArray>("interval");
        QTest::addColumn<bool>("kept");
        QTest::newRow("missing: 1000") << QByteArray() << true;
        QTest::newRow("50") << QByteArray("50") << true;
        QTest::newRow("86400000") << QByteArray("86400000") << true;
        QTest::newRow("49") << QByteArray("49") << false;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("86400001") << QByteArray("86400001") << false;
        QTest::newRow("not a number") << QByteArray("\"fast\"") << false;
    }

    void intervalOutsideRangeIsSkipped()
    {
        QFETCH(QByteArray, interval);
        QFETCH(bool, kept);
        AutomationPage page;
        // The comma belongs to the optional field, so the rule stays valid JSON with and without
        // it: an interval of 49 adds ,"intervalMs":49 after the trigger.
        const QByteArray field = interval.isEmpty() ? QByteArray() : ",\"intervalMs\":" + interval;
        page.load(R"({"rules":[{"trigger":"periodic")" + field + R"(,"actions":[]}]})");
        // Checked straight after loading, without starting the page: a bad interval drops the rule
        // at load time and gives one notification.
        QCOMPARE(page.engine()->ruleCount(), kept ? 1 : 0);
        QCOMPARE(page.notes.size(), kept ? 0 : 1);
        if (!kept)
            QVERIFY(page.notes[0].startsWith(QStringLiteral("联动规则|")));
    }

    // A coil point takes only values that read as true or false.
    void writePointToCoil_data()
    {
        QTest::addColumn<QByteArray>("expression");
        QTest::addColumn<QString>("sent"); // the request without its CRC; empty: nothing sent
        // The request reads slave 01, function 05, address 0003 and value ff00, which Modbus
        // defines as coil on; 0000 is off. The number 7 counts as true because it is not zero.
        QTest::newRow("true") << QByteArray("1 > 0") << QStringLiteral("01050003ff00");
        QTest::newRow("number") << QByteArray("7") << QStringLiteral("01050003ff00");
        QTest::newRow("zero") << QByteArray("0") << QStringLiteral("010500030000");
        // Expressions yield only finite numbers and booleans, so a value without a truth
        // value cannot arise from one; a value-less expression skips the action.
        QTest::newRow("no value") << QByteArray("T['missing'] + 1") << QString();
    }

    void writePointToCoil()
    {
        QFETCH(QByteArray, expression);
        QFETCH(QString, sent);
        AutomationPage page;
        // Logs the point and widget type of each route request. It shows that the engine asks in
        // the role of a push button and does not ask when there is no value.
        QStringList resolved;
        AutomationHooks hooks;
        // Stands in for the live-source check: it keeps the given properties and adds the target,
        // slave 1 and address 3, which are the first and the third and fourth bytes of the
        // expected frame.
        hooks.resolveWritePoint = [&](const QJsonObject &properties, const QString &type, QString *) {
            resolved << properties.value(QLatin1String("mbWritePoint")).toString() + QLatin1Char('/') + type;
            QJsonObject out = properties;
            out.insert(QStringLiteral("commandTargetId"), QStringLiteral("ser"));
            out.insert(QStringLiteral("mbSlave"), 1);
            out.insert(QStringLiteral("mbAddress"), 3);
            return std::optional<QJsonObject>(out);
        };
        page.engine()->setHooks(hooks);
        // The id "ser" ties the parts together: the card, the point's sourceCardId, the hook's
        // commandTargetId and the link added to the hub must all use it.
        const QJsonArray cards = QJsonDocument::fromJson(
            R"([{"id":"ser","type":"SerialConfigCard","properties":{"defaultParser":"modbus"}}])").array();
        page.load(R"({"points":[{"name":"valve","binding":{"parseMode":"Modbus","mbArea":"线圈","mbRegIndex":3,"sourceCardId":"ser"}}],
            "rules":[{"trigger":"startup","actions":[{"kind":"writePoint","target":"valve","expression":")" + expression
                  + R"("}]}]})",
                  cards);
        hubtest::FakeLink link;
        QVERIFY(link.setParseMode(QStringLiteral("modbus"), QJsonObject(), nullptr));
        page.context.commHub()->addLink(&link, QStringLiteral("ser"));
        link.connectNow();

        answerPollsQuickly(page.context, link);

        page.context.setActive(true);
        QVERIFY2(page.notes.isEmpty(), qPrintable(page.notes.join(QLatin1Char('\n'))));
        if (sent.isEmpty()) {
            QVERIFY(resolved.isEmpty());
            // An unwanted write could only show up later, so the test gives the event loop 100 ms,
            // well beyond the 20 ms poll time-out, before it checks that none was sent.
            QTest::qWait(100);
            QCOMPARE(modbusWrites(link), QStringList());
            // The poller was given a pointer to the link, which is destroyed before the page
            // because it was declared later. It is cleared on both ways out while the link still
            // exists.
            page.context.modbusPoller()->clear();
            return;
        }
        QCOMPARE(resolved, QStringList{QStringLiteral("valve/PushButton")});
        QTRY_COMPARE_WITH_TIMEOUT(modbusWrites(link), QStringList{sent}, 2000);
        page.context.modbusPoller()->clear();
    }

    // Without a live-source check the project's own routes give the write.
    void writePointThroughProjectRoutes()
    {
        // Only the button hook from the constructor is set, so resolveWritePoint is empty and the
        // route has to come from the point's binding and its card.
        AutomationPage page;
        const QJsonArray cards = QJsonDocument::fromJson(
            R"([{"id":"ser","type":"SerialConfigCard","properties":{"defaultParser":"modbus"}}])").array();
        page.load(R"({"points":[{"name":"level","binding":{"parseMode":"Modbus","mbArea":"保持寄存器","mbRegIndex":9,"sourceCardId":"ser"}}],
            "rules":[{"trigger":"startup","actions":[{"kind":"writePoint","target":"level","expression":"40 + 2"}]}]})",
                  cards);
        hubtest::FakeLink link;
        QVERIFY(link.setParseMode(QStringLiteral("modbus"), QJsonObject(), nullptr));
        page.context.commHub()->addLink(&link, QStringLiteral("ser"));
        link.connectNow();
        answerPollsQuickly(page.context, link);
        page.context.setActive(true);
        QVERIFY2(page.notes.isEmpty(), qPrintable(page.notes.join(QLatin1Char('\n'))));
        // The frame is slave 01, function 06 for a single register, address 0009 from mbRegIndex,
        // and 002a, which is 42.
        QTRY_COMPARE_WITH_TIMEOUT(modbusWrites(link), QStringList{QStringLiteral("01060009002a")}, 2000);
        page.context.modbusPoller()->clear();
    }

    // A route that cannot be resolved gives a warning carrying the hook's own text. The second
    // action names a point that does not exist and is skipped silently, so exactly one note is
    // expected.
    void writePointResolutionFailureWarns()
    {
        AutomationPage page;
        AutomationHooks hooks;
        hooks.resolveWritePoint = [](const QJsonObject &, const QString &, QString *error) {
            *error = QStringLiteral("no route");
            return std::optional<QJsonObject>();
        };
        page.engine()->setHooks(hooks);
        page.load(R"({"points":[{"name":"valve","binding":{"parseMode":"Modbus","mbArea":"线圈","mbRegIndex":3,"sourceCardId":"ser"}}],
            "rules":[{"trigger":"startup","actions":[
               {"kind":"writePoint","target":"valve","expression":"1"},
               {"kind":"writePoint","target":"nothing","expression":"1"}]}]})");
        page.context.setActive(true);
        QCOMPARE(page.notes, QStringList{QStringLiteral("联动规则|no route|警告")});
    }

    // Loading while running first stops the engine with the old rules still in place, so their
    // shutdown actions run. Only then are they forgotten.
    void loadStopsAndForgets()
    {
        AutomationPage page;
        page.button(QStringLiteral("down"));
        page.load(R"({"rules":[{"trigger":"shutdown","actions":)" + press("down") + "}]}");
        page.context.setActive(true);
        QCOMPARE(page.engine()->state(), AutomationEngine::Running);
        // Goes straight to the engine with an empty project, not through the context, so that the
        // stop can come only from the engine's own load().
        page.engine()->load(Project());
        QCOMPARE(page.take(), QStringLiteral("down"));
        QCOMPARE(page.engine()->state(), AutomationEngine::Stopped);
        QCOMPARE(page.engine()->ruleCount(), 0);
        page.engine()->start(); // no rules: stays stopped
        QCOMPARE(page.engine()->state(), AutomationEngine::Stopped);
    }
};

// The generated main creates the application object, which the widgets, the timers and the waits
// in these tests depend on.
QTEST_MAIN(TestAutomationEngine)
#include "tst_automationengine.moc"
