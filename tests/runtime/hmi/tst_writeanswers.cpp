// A widget's write is done when the device says so: a push button's notice and a toggle
// switch's new state wait for the answer of a pymodbus slave or of Snap7's own server on
// loopback; a refusal, an exception or silence shows the device's answer and leaves the
// switch where it was. A line that gives no answers is done when the write goes out.
#include "comm/link/tcpclientlink.h"
#include "comm/s7/s7client.h"
#include "comm/s7/s7testpeer.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "kit/components/basic/switchbutton.h"
#include "kit/components/buttons/button.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/hmi/widgets/pushbutton.h"
#include "runtime/hmi/widgets/toggleswitch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "common/peers.h"
#include "runtime/hubtestkit.h"

using namespace vtl;

namespace {

// JSON with single quotes, so that fixtures read without escapes.
QJsonObject quotedObject(const QByteArray &text)
{
    // Every apostrophe becomes a double quote, so a fixture value cannot hold an apostrophe of its
    // own. Text that does not parse gives an empty object and no error, which would show up later
    // as a widget without its properties.
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

// Title, content and level joined by bars, just as the test's recorder joins them. The three parts
// must stay equal to notifyTitle, notifyContent and notifyType in the widget's properties.
const QString kExecutedNotice = QStringLiteral("泵|已执行|信息");

} // namespace

class TestWriteAnswers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Both servers start once and serve all rows. A failed check here makes Qt Test skip the
        // rows, so a missing server is reported once and not as a timeout in each row.
        QString error;
        QVERIFY2(m_modbus.start({QStringLiteral("tcp")}, &error), qPrintable(error));
        QVERIFY2(m_s7.start(), "Snap7 test server did not start (run scripts/setup.sh)");
    }

    // The streamed values of a row must follow the column order below, while the test fetches them
    // by name. Accepted rows leave the failure text empty because that branch never reads it.
    void answersDecideTheOutcome_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("command"); // the widget's command properties
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("waits");          // the device answers: nothing is decided before
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("failure");     // the notification's start

        // The command texts are fragments without outer braces; the test puts them inside an
        // object together with the notice properties.
        const QByteArray modbus = "'commandMode':'Modbus','commandTargetId':'plc','mbFunc':'06 写单寄存器',"
                                  "'mbValue':'7'";
        const QByteArray answers = modbus + ",'mbSlave':1,'mbAddress':10";
        const QByteArray exception = modbus + ",'mbSlave':1,'mbAddress':5000"; // beyond its registers
        const QByteArray silent = modbus + ",'mbSlave':5,'mbAddress':10";      // no such slave
        // Just the start of the notice, as what follows depends on the device's answer. The
        // silence text below is known in full, level included.
        const QString refusedText = QStringLiteral("提示|设备返回");
        const QString silenceText = QStringLiteral("提示|无响应（1000 ms 超时）|错误");
        // The inner s7Command object is left open on purpose: each S7 row appends its address and
        // the closing brace.
        const QByteArray s7 = "'commandMode':'S7','commandTargetId':'s7','s7Command':{'dataType':'INT',";

        QTest::newRow("switch, register written") << "ToggleSwitch" << answers << false << true << true << QString();
        QTest::newRow("switch, exception") << "ToggleSwitch" << exception << false << true << false << refusedText;
        QTest::newRow("switch, silent slave") << "ToggleSwitch" << silent << false << true << false << silenceText;
        QTest::newRow("button, register written") << "PushButton" << answers << false << true << true << QString();
        QTest::newRow("button, exception") << "PushButton" << exception << false << true << false << refusedText;
        QTest::newRow("button, silent slave") << "PushButton" << silent << false << true << false << silenceText;
        QTest::newRow("confirmed switch, register written")
            << "ToggleSwitch" << answers << true << true << true << QString();
        QTest::newRow("confirmed switch, exception") << "ToggleSwitch" << exception << true << true << false << refusedText;
        // The S7 road shows a failed write itself, once.
        QTest::newRow("switch, S7 write") << "ToggleSwitch" << s7 + "'address':'DB1.DBW20'}" << false << true << true
                                          << QString();
        QTest::newRow("switch, S7 block missing") << "ToggleSwitch" << s7 + "'address':'DB9.DBW20'}" << false << true
                                                  << false << QStringLiteral("S7 写入|S7 写入失败");
        // Text on a line: nothing answers it, so the write is done when it goes out.
        QTest::newRow("switch, text line") << "ToggleSwitch"
                                           << QByteArray("'commandMode':'文本','commandTargetId':'line',"
                                                         "'onCommand':'ON','offCommand':'OFF'")
                                           << false << false << true << QString();
    }

    // Builds a fresh context with three targets, presses one widget, then checks twice: right
    // after the press, and again once a notice has arrived. The notices gathered in the list are
    // the evidence for both outcomes.
    void answersDecideTheOutcome()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, command);
        QFETCH(bool, confirm);
        QFETCH(bool, waits);
        QFETCH(bool, accepted);
        QFETCH(QString, failure);

        RuntimeContext context;
        QStringList notes;
        connect(&context, &RuntimeContext::notificationRequested, &context,
                [&notes](const QString &title, const QString &content, const QString &level, int) {
                    notes << QStringLiteral("%1|%2|%3").arg(title, content, level);
                });
        Project project;
        // These ids tie everything together: the links and the S7 card are registered under them
        // below, and the rows name them as commandTargetId.
        project.widgets = QJsonArray{
            quotedObject("{'id':'plc','type':'TcpConfigCard','properties':{'defaultParser':'modbus_tcp'}}"),
            quotedObject("{'id':'s7','type':'S7ConfigCard','properties':{}}"),
            quotedObject("{'id':'line','type':'TcpConfigCard','properties':{}}")};
        context.loadProject(project);

        TcpClientLink plc;
        QVERIFY(plc.setParseMode(QStringLiteral("modbus_tcp"), {}));
        context.commHub()->addLink(&plc, QStringLiteral("plc"));
        plc.connectToHost(QStringLiteral("127.0.0.1"), m_modbus.port);
        // The hub is handed over as the parent of this link, so unlike the stack object above it
        // is not taken out by hand at the end.
        auto *line = new hubtest::FakeLink(context.commHub());
        context.commHub()->addLink(line, QStringLiteral("line"));
        // Opened after it was added, so that connectedChanged fires when the hub already has the
        // link.
        line->connectNow();
        QSignalSpy s7Status(context.s7Client(), &S7Client::statusChanged);
        context.s7Client()->connectCard(
            QStringLiteral("s7"),
            QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")}, {QStringLiteral("port"), m_s7.port},
                        {QStringLiteral("timeout"), 1000}, {QStringLiteral("autoConnect"), true}});
        // Both connections come up asynchronously. Each row waits for both, though its command
        // uses no more than one of them, so that a press cannot meet a target that is still
        // connecting.
        QTRY_VERIFY_WITH_TIMEOUT(plc.isConnected() && context.s7Client()->cardState(QStringLiteral("s7")) != 0, 5000);

        QWidget window;
        window.resize(400, 200);
        QJsonObject properties = quotedObject("{" + command + ",'notify':true,'notifyTitle':'泵','notifyContent':'已执行',"
                                                              "'notifyType':'信息'}");
        properties.insert(QStringLiteral("confirmBeforeSend"), confirm);
        // Declared after the window and therefore destroyed before it. The other way round, a
        // window that is its parent would delete it first and the unique_ptr would delete it
        // again.
        std::unique_ptr<HmiWidget> widget(createWidget(type, properties, &window, QString()));
        QVERIFY(widget);
        widget->setGeometry(10, 10, 300, 40);
        context.addWidget(QStringLiteral("w"), widget.get());
        widget->attachRuntime(&context);
        context.setActive(true);
        window.show();

        auto *toggle = qobject_cast<ToggleSwitchWidget *>(widget.get());
        // The widget's state and its inner switch must agree to count as on. For a push button the
        // pointer is null and this is false, which is why the checks compare it with bool(toggle).
        const auto isOn = [&] { return toggle && toggle->isChecked() && toggle->switchButton()->isChecked(); };
        if (toggle)
            toggle->switchButton()->setChecked(true);
        else
            QTest::mouseClick(static_cast<PushButtonWidget *>(widget.get())->button(), Qt::LeftButton);
        // The QPointer turns null when the dialog is deleted, so the wait below ends when the
        // dialog is really gone. Events run meanwhile, and the device's answer may come in with
        // them.
        if (confirm) {
            QPointer<AppDialog> dialog = qobject_cast<AppDialog *>(context.confirmationDialog());
            QVERIFY(dialog);
            QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
            QTRY_VERIFY(!dialog);
        }
        if (waits && !confirm) {
            // Sent, not yet answered (the confirmation's own wait may outlast the answer): no
            // notice, and the switch shows the new state.
            QCOMPARE(notes, QStringList());
            QCOMPARE(isOn(), bool(toggle));
        } else if (!waits) {
            // A plain compare without waiting: for the text line the notice has to be there as
            // soon as the press returns.
            QCOMPARE(notes, QStringList{kExecutedNotice});
        }
        // Five seconds leave ample room for the 1000 ms timeout of the silent slave.
        QTRY_VERIFY_WITH_TIMEOUT(!notes.isEmpty(), 5000);
        QTest::qWait(100); // nothing else is to follow
        if (accepted) {
            QCOMPARE(notes, QStringList{kExecutedNotice});
            QCOMPARE(isOn(), bool(toggle));
        } else {
            // Exactly one notice, so a failure shown by two roads at once would fail here, as
            // would an executed notice next to the error.
            QCOMPARE(notes.size(), 1);
            QVERIFY2(notes.first().startsWith(failure), qPrintable(notes.first()));
            QVERIFY(notes.first().endsWith(QStringLiteral("|错误")));
            // This tells something for the switch rows only, where it proves that the switch went
            // back; for a button it holds anyway.
            QVERIFY(!isOn());
        }
        // One write and no more: switching on sends onCommand with a line end added, and
        // offCommand must not follow.
        if (!waits)
            QCOMPARE(line->written, QByteArrayList{"ON\r\n"});

        // The page is stopped first, then the targets go. The Modbus link lives on this function's
        // stack, so it has to leave the hub before it is closed and destroyed.
        context.setActive(false);
        context.s7Client()->removeCard(QStringLiteral("s7"));
        context.commHub()->removeLink(&plc);
        plc.close();
    }

private:
    // Members, so that the servers outlive the single rows; their ports are read from here for
    // every connection.
    vtltest::ModbusSlaveScript m_modbus;
    vtltest::S7TestServer m_s7;
};

QTEST_MAIN(TestWriteAnswers)
#include "tst_writeanswers.moc"
