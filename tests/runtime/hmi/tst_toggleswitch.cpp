// The toggle switch: device feedback rules, the send with and without confirmation, a
// refused send, captions of the looks, and the Boolean parameter editor.
#include "runtime/hmi/widgets/toggleswitch.h"

#include "core/binding/bindingspec.h"
#include "kit/components/basic/infobadge.h"
#include "kit/components/basic/switchbutton.h"
#include "runtime/projectdata.h"

#include <QDateTime>
#include <memory>

#include <QAbstractButton>

#include "runtime/hmi/inputtestkit.h"

using namespace vtl;
using inputtest::obj;
using inputtest::Page;
using inputtest::textTo;
using hubtest::PeerLink;

namespace {

// The properties most tests share: a switch that sends ON or OFF as text and announces a
// successful send. The extra keys are merged in for what a single test needs.
QJsonObject switchTo(const QJsonObject &extra = QJsonObject())
{
    return inputtest::merged(textTo(obj("{'onCommand':'ON','offCommand':'OFF','notify':true,"
                                        "'notifyTitle':'泵','notifyContent':'开关已切换','notifyType':'信息'}")),
                             extra);
}

// The success notice as the page records it: title, content and level joined by bars, matching the
// three notify properties in switchTo().
const QString kNotice = QStringLiteral("泵|开关已切换|信息");

} // namespace

class TestToggleSwitch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The on value is 5 in all rows. The start state matters as much as the received value: where
    // a value is to be ignored, the expected state is simply the start state.
    void feedback_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("offValue");
        QTest::addColumn<bool>("start");
        QTest::addColumn<QVariant>("received");
        QTest::addColumn<bool>("expected");

        // Under this rule a value is compared with the on value and the off value. With 5 and 0
        // set, a 3 matches neither and leaves the switch as it was, which takes one row from each
        // start state to show.
        const QString equals = QStringLiteral("等于指定值");
        QTest::newRow("5 switches on") << equals << "0" << false << QVariant(5) << true;
        QTest::newRow("0 switches off") << equals << "0" << true << QVariant(0) << false;
        QTest::newRow("3 keeps on") << equals << "0" << true << QVariant(3) << true;
        QTest::newRow("3 keeps off") << equals << "0" << false << QVariant(3) << false;
        // With both values 5 the received 5 would mean on and off at once, so the switch does not
        // move.
        QTest::newRow("off equals on: ignored") << equals << "5" << false << QVariant(5) << false;
        // An off value that is no number disables the feedback altogether: even 5, which matches
        // the on value, changes nothing.
        QTest::newRow("off unreadable: ignored") << equals << "abc" << false << QVariant(5) << false;
        // Without an off value there is no in-between: whatever is not 5 means off, so the same 3
        // that was ignored above now switches off.
        QTest::newRow("no off value: 3 is off") << equals << "" << true << QVariant(3) << false;
        QTest::newRow("no off value: 5 is on") << equals << "" << false << QVariant(5) << true;
        // The second rule reads the value as a Boolean and leaves the on value of 5 aside: 7
        // switches on as well, and the words ON and off are understood.
        QTest::newRow("bool rule: ON") << "非零为开" << "" << false << QVariant("ON") << true;
        QTest::newRow("bool rule: 7") << "非零为开" << "" << false << QVariant(7) << true;
        QTest::newRow("bool rule: off") << "非零为开" << "" << true << QVariant("off") << false;
        QTest::newRow("bool rule: 0") << "非零为开" << "" << true << QVariant(0) << false;
        // A word that cannot be read as a Boolean keeps the state, here on, instead of counting as
        // off.
        QTest::newRow("bool rule: unreadable") << "非零为开" << "" << true << QVariant("maybe") << true;
    }
    void feedback()
    {
        QFETCH(QString, condition);
        QFETCH(QString, offValue);
        QFETCH(bool, start);
        QFETCH(QVariant, received);
        QFETCH(bool, expected);

        QJsonObject props = switchTo(obj("{'onValue':'5'}"));
        props.insert(QStringLiteral("onCondition"), condition);
        props.insert(QStringLiteral("offFeedbackValue"), offValue);
        props.insert(QStringLiteral("checked"), start);
        Page page(QStringLiteral("ToggleSwitch"), props);
        auto *widget = page.as<ToggleSwitchWidget>();
        widget->setValue(received, BindingSpec());
        // The widget's committed state and the position of the inner switch are separate, so each
        // test checks both.
        QCOMPARE(widget->isChecked(), expected);
        QCOMPARE(widget->switchButton()->isChecked(), expected);
        // Feedback never sends.
        QCOMPARE(page.takeWritten(), QStringList());
    }

    void flipSends()
    {
        Page page(QStringLiteral("ToggleSwitch"), switchTo());
        auto *widget = page.as<ToggleSwitchWidget>();
        // Changing the inner switch takes the path of a user's flip, unlike setValue(), which is
        // the path of device feedback.
        widget->switchButton()->setChecked(true);
        QCOMPARE(page.takeWritten(), QStringList{"ON"});
        QVERIFY(widget->isChecked());
        QCOMPARE(page.notes, QStringList{kNotice});
        widget->switchButton()->setChecked(false);
        // takeWritten() also empties the record, so only the OFF of the second flip is left here.
        QCOMPARE(page.takeWritten(), QStringList{"OFF"});
    }

    // A refused send puts the switch back and shows no success notice.
    void refusedSendRestores()
    {
        Page page(QStringLiteral("ToggleSwitch"), switchTo());
        // Set before the flip, since the send happens within setChecked() and the result is
        // checked right after it.
        page.link->refuse = true;
        auto *widget = page.as<ToggleSwitchWidget>();
        widget->switchButton()->setChecked(true);
        QVERIFY(!widget->isChecked());
        QVERIFY(!widget->switchButton()->isChecked());
        QVERIFY(!page.notes.contains(kNotice));
        // The refusal itself has to be reported; a switch that silently jumps back would fail
        // here.
        QVERIFY(!page.notes.isEmpty());
    }

    // The point it writes was read from another device than the one answering now: the
    // send is refused with the reason and the switch goes back.
    void writePointOfAnotherDevice()
    {
        RuntimeContext context;
        QStringList notes;
        QObject::connect(&context, &RuntimeContext::notificationRequested, &context,
                         [&notes](const QString &, const QString &content, const QString &level, int) {
                             notes << content + QLatin1Char('|') + level;
                         });
        Project project;
        // The point "level" is a holding register read through the card "rtu". The switch names
        // only the point, so the card and register for its write come from the point's binding.
        project.widgets = QJsonArray{obj("{'id':'rtu','type':'SerialConfigCard','properties':{'defaultParser':'modbus'}}")};
        project.logic = obj("{'points':[{'name':'level','binding':{'parseMode':'Modbus','mbArea':'保持寄存器',"
                            "'mbRegIndex':1,'sourceCardId':'rtu'}}]}");
        context.loadProject(project);
        auto *line = new PeerLink(context.commHub());
        QVERIFY(line->setParseMode(QStringLiteral("modbus"), {}));
        line->peer = QStringLiteral("站 9");
        context.commHub()->addLink(line, QStringLiteral("rtu"));
        line->connectNow();
        // The link's own source is taken and only the peer changed, so the device is the one thing
        // that differs: the value came from 站 7 while 站 9 is connected.
        DataSource source = line->sourceFor();
        source.peer = QStringLiteral("站 7");
        // The value is valid and stamped with the present time, so neither its quality nor its age
        // can be the reason for the refusal.
        context.projectData()->setPointValue(QStringLiteral("level"), 3, source, ProjectData::Valid,
                                             QDateTime::currentDateTimeUtc(), QString());

        // Declared before the widget so that it is destroyed after it. In the other order the
        // window would delete its child first and the unique_ptr would delete it again.
        QWidget window;
        std::unique_ptr<HmiWidget> widget(createWidget(
            QStringLiteral("ToggleSwitch"),
            obj("{'commandMode':'Modbus','mbWritePoint':'level','mbFunc':'06 写单寄存器','notify':true}"), &window,
            QString()));
        context.addWidget(QStringLiteral("sw"), widget.get());
        widget->attachRuntime(&context);
        context.setActive(true);
        // The poller's first read of the point goes out at the start; only writes count here.
        line->written.clear();
        auto *toggle = static_cast<ToggleSwitchWidget *>(widget.get());
        toggle->switchButton()->setChecked(true);
        // One notice in all: it names the point and the device the value came from. Although
        // notify is on, no success notice joins it.
        QCOMPARE(notes, QStringList{QStringLiteral("数据点 level · 当前连接的设备不是原来源 站 7|错误")});
        QVERIFY(!toggle->isChecked());
        QVERIFY(!toggle->switchButton()->isChecked());
        QVERIFY(line->written.isEmpty());
        // Polling is ended while the widget, the window and the link still exist.
        context.setActive(false);
    }

    // A flip only asks. The state and the send wait for the answer, so a rejected flip leaves the
    // switch off, writes nothing and gives no notice.
    void confirmation_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("feedbackMeanwhile");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QStringList>("written");

        QTest::newRow("accepted") << true << false << true << QStringList{"ON"};
        QTest::newRow("rejected") << false << false << false << QStringList();
        // A value received while the dialog is open stays.
        QTest::newRow("accepted, feedback meanwhile") << true << true << true << QStringList{"ON"};
    }
    void confirmation()
    {
        QFETCH(bool, accept);
        QFETCH(bool, feedbackMeanwhile);
        QFETCH(bool, expected);
        QFETCH(QStringList, written);

        Page page(QStringLiteral("ToggleSwitch"), switchTo(obj("{'confirmBeforeSend':true}")));
        auto *widget = page.as<ToggleSwitchWidget>();
        widget->switchButton()->setChecked(true);
        // Nothing unconfirmed is shown.
        QVERIFY(page.dialog());
        QVERIFY(!widget->isChecked());
        QVERIFY(!widget->switchButton()->isChecked());
        if (feedbackMeanwhile) {
            // Feedback moves the committed state while the dialog is open.
            widget->setValue(QVariant(true), BindingSpec());
        }
        // Answering settles the request made by the flip above; up to here nothing has been sent.
        QVERIFY(page.answer(accept));
        // QTRY_COMPARE evaluates its expression again and again while it waits, so this uses
        // written(), which leaves the record in place; takeWritten() would empty it between two
        // evaluations.
        QTRY_COMPARE(page.written(), written);
        // Feedback has already committed "on" while the dialog was open, and the answer must not
        // undo that.
        QCOMPARE(widget->isChecked(), feedbackMeanwhile ? true : expected);
        QCOMPARE(page.notes.contains(kNotice), accept);
    }

    // The two latching looks change to the checked caption when on. The check box keeps its plain
    // label in both states, even though a checked caption is set.
    void captions_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("caption");

        QTest::newRow("latch off") << "自锁按钮" << false << "运行";
        QTest::newRow("latch on") << "自锁按钮" << true << "运行中";
        QTest::newRow("pill on") << "胶囊自锁" << true << "运行中";
        QTest::newRow("check box on") << "复选框" << true << "运行";
    }
    void captions()
    {
        QFETCH(QString, style);
        QFETCH(bool, checked);
        QFETCH(QString, caption);
        QJsonObject props = switchTo(obj("{'label':'运行','checkedLabel':'运行中'}"));
        props.insert(QStringLiteral("switchStyle"), style);
        props.insert(QStringLiteral("checked"), checked);
        Page page(QStringLiteral("ToggleSwitch"), props);
        auto *widget = page.as<ToggleSwitchWidget>();
        // These looks are drawn by an ordinary button, reached through button(), where the other
        // tests use switchButton().
        QVERIFY(widget->button());
        QCOMPARE(widget->button()->text(), caption);
        QCOMPARE(widget->button()->isChecked(), checked);
    }

    // With a parameter name the switch edits a project point. Only a point with a Boolean start
    // value can be edited; a number or a name the project does not have disables the control and
    // shows the badge.
    void parameterEditor_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("badge");

        QTest::newRow("boolean") << "run" << true << QString();
        QTest::newRow("number") << "speed" << false << QStringLiteral("来源配置错误");
        QTest::newRow("unknown") << "nothing" << false << QStringLiteral("来源配置错误");
    }
    void parameterEditor()
    {
        QFETCH(QString, parameter);
        QFETCH(bool, enabled);
        QFETCH(QString, badge);

        QJsonObject props = switchTo();
        props.insert(QStringLiteral("parameterName"), parameter);
        Page page(QStringLiteral("ToggleSwitch"), props,
                  obj("{'points':[{'name':'run','initialValue':false},{'name':'speed','initialValue':3}]}"));
        auto *widget = page.as<ToggleSwitchWidget>();
        QCOMPARE(widget->control()->isEnabled(), enabled);
        // A badge that was not created and one that is hidden both read as an empty text, so one
        // comparison covers all rows. The null check has to come first.
        QCOMPARE(widget->qualityBadge() && widget->qualityBadge()->isVisible()
                     ? widget->qualityBadge()->text()
                     : QString(),
                 badge);
        if (!enabled)
            return;
        widget->switchButton()->setChecked(true);
        QVERIFY(widget->isChecked());
        // The parameter receives a Boolean, not the ON text that switchTo() sets as the command.
        QCOMPARE(page.context.projectData()->parameterState(parameter).value, QVariant(true));
        // It edits the parameter instead of sending.
        QCOMPARE(page.takeWritten(), QStringList());
    }
};

QTEST_MAIN(TestToggleSwitch)
#include "tst_toggleswitch.moc"
