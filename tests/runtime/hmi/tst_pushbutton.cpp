// The push button on a running page: what each trigger mode sends, one release per held
// press whatever ends the hold, periodic jobs started and stopped by clicks, the send
// notification, and rule triggers.
#include "runtime/hmi/widgets/pushbutton.h"

#include "kit/components/buttons/button.h"
#include "core/catalog/inputrule.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime/periodicsender.h"
#include "runtime/projectdata.h"

#include <QPushButton>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTextDocumentFragment>

#include "runtime/hmi/inputtestkit.h"

using namespace vtl;
using inputtest::obj;
using inputtest::Page;
using inputtest::textTo;

namespace {

// Hold mode: the press sends ON and the end of the hold sends OFF. Also passed to setProperties()
// on a held button, where even identical properties must end the hold.
QJsonObject holdButton()
{
    return textTo(obj("{'triggerMode':'按住点动','command':'ON','releaseCommand':'OFF'}"));
}

} // namespace

// takeWritten() hands over what was sent since the last call and empties the record, so each
// comparison covers one step. written() leaves the record in place, which suits polling.
// page.notes collects the notices shown to the user.
class TestPushButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Text wider than the button ends in an ellipsis, whole as tool tip; never cut on both
    // sides. Grown wide enough, the button shows it whole and no tip.
    void textThatDoesNotFitEndsInAnEllipsis_data()
    {
        // Each row pairs a long text with another button style, since the style decides which kind
        // of button is built and each kind has to shorten its text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        QTest::newRow("standard") << QStringLiteral("Write 1 to HR11 of the feed pump") << QStringLiteral("标准");
        QTest::newRow("accent") << QStringLiteral("写入 1 到 HR11 进料泵的保持寄存器") << QStringLiteral("强调");
        QTest::newRow("outlined") << QStringLiteral("Write 1 to HR11 of the feed pump") << QStringLiteral("描边");
        // The tags must show up as typed characters. A tool tip that interpreted them would lose
        // "<b>" and no longer equal the text.
        QTest::newRow("rich-looking text") << QStringLiteral("<b>Write 1 to HR11 of the feed pump</b>")
                                           << QStringLiteral("轻量");
    }
    void textThatDoesNotFitEndsInAnEllipsis()
    {
        QFETCH(QString, text);
        QFETCH(QString, style);
        QJsonObject props = textTo(obj("{'command':'ON'}"));
        props.insert(QStringLiteral("text"), text);
        props.insert(QStringLiteral("buttonStyle"), style);
        Page page(QStringLiteral("PushButton"), props);
        auto *widget = page.as<PushButtonWidget>();
        // Too narrow for any of the texts, so each has to be shortened.
        widget->resize(120, 32);
        QPushButton *button = widget->button();
        QVERIFY2(button->text().endsWith(QChar(0x2026)), qPrintable(button->text()));
        // With the ellipsis taken off, the rest must be the beginning of the full text; a cut in
        // the middle or at the front would fail here.
        QVERIFY(text.startsWith(button->text().chopped(1)));
        // The shortened text has to be narrower than the whole button, measured in the button's
        // own font.
        QVERIFY(QFontMetrics(button->font()).horizontalAdvance(button->text()) < button->width());
        // Shown as plain text, as it stands.
        QCOMPARE(Qt::mightBeRichText(widget->toolTip()) ? QTextDocumentFragment::fromHtml(widget->toolTip()).toPlainText()
                                                        : widget->toolTip(),
                 text);

        // The same button has to recover the full text from the properties, not from its shortened
        // caption, and drop the tool tip it no longer needs.
        widget->resize(600, 32);
        QCOMPARE(button->text(), text);
        QCOMPARE(widget->toolTip(), QString());
    }

    void sendLogPerTriggerMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("afterPress");
        QTest::addColumn<QStringList>("afterRelease");

        // Click mode sends on release, and what it sends is the command itself, not the release
        // command.
        QTest::newRow("click") << QStringLiteral("单击发送") << false << QStringList() << QStringList{"ON"};
        // The release sends nothing here, although a release command is set.
        QTest::newRow("press") << QStringLiteral("按下即发") << false << QStringList{"ON"} << QStringList();
        // Send-on-press skips the confirmation.
        QTest::newRow("press, confirm set") << QStringLiteral("按下即发") << true << QStringList{"ON"}
                                            << QStringList();
        QTest::newRow("hold") << QStringLiteral("按住点动") << false << QStringList{"ON"} << QStringList{"OFF"};
        // A hold does not ask either: ON goes out with the press and OFF with the release, as
        // without the setting.
        QTest::newRow("hold, confirm set") << QStringLiteral("按住点动") << true << QStringList{"ON"}
                                           << QStringList{"OFF"};
    }
    void sendLogPerTriggerMode()
    {
        QFETCH(QString, mode);
        QFETCH(bool, confirm);
        QFETCH(QStringList, afterPress);
        QFETCH(QStringList, afterRelease);

        // Both commands are set for every mode, so a mode that wrongly used the release command
        // would show up in the log.
        QJsonObject props = textTo(obj("{'command':'ON','releaseCommand':'OFF'}"));
        props.insert(QStringLiteral("triggerMode"), mode);
        props.insert(QStringLiteral("confirmBeforeSend"), confirm);
        Page page(QStringLiteral("PushButton"), props);
        QPushButton *button = page.as<PushButtonWidget>()->button();
        QTest::mousePress(button, Qt::LeftButton);
        // Checked between press and release, which is what tells the modes apart: click mode has
        // sent nothing yet, the other two have sent ON.
        QCOMPARE(page.takeWritten(), afterPress);
        QTest::mouseRelease(button, Qt::LeftButton);
        QCOMPARE(page.takeWritten(), afterRelease);
        // Holds for the rows with confirmation too: no dialog may be left open, and no notice may
        // have been raised.
        QVERIFY(!page.dialog());
        QCOMPARE(page.notes, QStringList());
    }

    // However the hold ends, the release command goes out exactly once.
    void oneReleasePerHold_data()
    {
        // The names select the branch in the test. "page cleared" has no branch of its own and
        // takes the final else, as would a new name added without one.
        QTest::addColumn<QString>("ending");
        for (const char *ending : {"mouse release", "hidden", "parent disabled", "focus lost", "window deactivated",
                                   "mouse grab lost", "new properties", "detached", "page cleared"})
            QTest::newRow(ending) << QString::fromLatin1(ending);
    }
    void oneReleasePerHold()
    {
        QFETCH(QString, ending);
        Page page(QStringLiteral("PushButton"), holdButton());
        auto *widget = page.as<PushButtonWidget>();
        QPushButton *button = widget->button();
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(page.takeWritten(), QStringList{"ON"});
        // The hold is a state of the widget, apart from the button being down; it decides whether
        // a release is still owed.
        QVERIFY(widget->isHeld());
        // A second press while held sends nothing.
        Q_EMIT button->pressed();
        QCOMPARE(page.takeWritten(), QStringList());

        if (ending == QLatin1String("mouse release")) {
            QTest::mouseRelease(button, Qt::LeftButton);
        } else if (ending == QLatin1String("hidden")) {
            widget->hide();
        } else if (ending == QLatin1String("parent disabled")) {
            // Disabling the window disables its children as well, so the button loses its input
            // without being addressed itself.
            page.window.setEnabled(false);
        } else if (ending == QLatin1String("focus lost")) {
            // Sent straight to the button, so the test does not depend on the window system
            // granting or moving the focus.
            QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(button, &event);
        } else if (ending == QLatin1String("window deactivated")) {
            QEvent event(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(button, &event);
        } else if (ending == QLatin1String("mouse grab lost")) {
            // Stands for the mouse being taken away during the press; the button would then get no
            // release event.
            QEvent event(QEvent::UngrabMouse);
            QCoreApplication::sendEvent(button, &event);
        } else if (ending == QLatin1String("new properties")) {
            // The properties are the same as before, yet applying them ends the hold, and the old
            // release command still has to go out.
            widget->setProperties(holdButton());
        } else if (ending == QLatin1String("detached")) {
            // The release must be sent before the widget lets go of its runtime, or OFF would have
            // no way out.
            widget->detachRuntime();
        } else {
            // Called by name through the meta-object system. The direct connection runs it before
            // invokeMethod returns, and a missing or renamed method makes the check fail.
            QVERIFY(QMetaObject::invokeMethod(widget, "releaseHeld", Qt::DirectConnection));
        }
        // The list must hold exactly one OFF: an empty list would leave the device switched on,
        // and two entries would mean the hold was ended twice.
        QCOMPARE(page.takeWritten(), QStringList{"OFF"});
        QVERIFY(!widget->isHeld());
        // After these three endings the button is still visible and enabled but no mouse release
        // was delivered, so it has to be raised as well or it would stay drawn as pressed.
        if (ending.contains(QLatin1String("lost")) || ending.contains(QLatin1String("deactivated")))
            QVERIFY(!button->isDown());

        // Whatever follows owes nothing more.
        QMetaObject::invokeMethod(widget, "releaseHeld", Qt::DirectConnection);
        // Hiding ends a hold too, but this one is already over, so neither this nor the call above
        // may send a second OFF.
        widget->hide();
        QCOMPARE(page.takeWritten(), QStringList());
    }

    // A popup taking the focus does not end the hold.
    void popupFocusKeepsTheHold()
    {
        Page page(QStringLiteral("PushButton"), holdButton());
        auto *widget = page.as<PushButtonWidget>();
        QTest::mousePress(widget->button(), Qt::LeftButton);
        page.takeWritten();
        // Same event type as in the "focus lost" ending above; only the reason differs, and the
        // reason alone decides whether the hold goes on.
        QFocusEvent event(QEvent::FocusOut, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(widget->button(), &event);
        QVERIFY(widget->isHeld());
        QCOMPARE(page.takeWritten(), QStringList());
    }

    void periodicJobFollowsClicks()
    {
        // An interval above zero turns the click into a start and stop switch for a job that
        // repeats the command. The button's own text returns once the job is over.
        Page page(QStringLiteral("PushButton"),
                  textTo(obj("{'command':'TICK','sendIntervalMs':50,'text':'泵启动'}")));
        auto *widget = page.as<PushButtonWidget>();
        QPushButton *button = widget->button();
        QCOMPARE(button->text(), QStringLiteral("泵启动"));

        // A busy line holds the first send back.
        page.link->busy = true;
        // The click starts the job even though nothing can be sent yet.
        QTest::mouseClick(button, Qt::LeftButton);
        // The notices are printed on failure, because a refused start explains itself there.
        QVERIFY2(widget->isPeriodicActive(), qPrintable(page.notes.join(QLatin1Char('\n'))));
        // The caption follows the job: waiting for its first send, then sending.
        QVERIFY(widget->isPeriodicWaiting());
        QCOMPARE(button->text(), QStringLiteral("取消启动"));
        QCOMPARE(page.written(), QStringList());
        // No further click is needed: the waiting job notices by itself that the line is free.
        page.link->busy = false;
        QTRY_VERIFY(page.written().contains(QStringLiteral("TICK")));
        // Polled separately, since the caption may change a little after the first text was
        // written.
        QTRY_COMPARE(button->text(), QStringLiteral("停止周期发送"));

        // A click on the running job stops it and sends nothing.
        page.takeWritten();
        // The record was emptied just before, so a TICK caused by the stopping click itself would
        // be seen.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!widget->isPeriodicActive());
        QCOMPARE(button->text(), QStringLiteral("泵启动"));
        // More than two intervals of 50 ms, time enough for a job that was not really stopped to
        // send again.
        QTest::qWait(120);
        QCOMPARE(page.takeWritten(), QStringList());
    }

    // A click while the job still waits for its first send cancels it.
    void clickCancelsAWaitingJob()
    {
        Page page(QStringLiteral("PushButton"),
                  textTo(obj("{'command':'TICK','sendIntervalMs':50,'text':'泵启动'}")));
        auto *widget = page.as<PushButtonWidget>();
        // Keeps the job from sending, so the second click surely meets it in the waiting state.
        page.link->busy = true;
        QTest::mouseClick(widget->button(), Qt::LeftButton);
        QCOMPARE(widget->button()->text(), QStringLiteral("取消启动"));
        QTest::mouseClick(widget->button(), Qt::LeftButton);
        QVERIFY(!widget->isPeriodicActive());
        QCOMPARE(widget->button()->text(), QStringLiteral("泵启动"));
        // The line is freed only after the cancelling click. A job that was merely hidden from the
        // caption would now send within the 120 ms.
        page.link->busy = false;
        QTest::qWait(120);
        QCOMPARE(page.written(), QStringList());
    }

    void periodicWithoutContentIsRefused()
    {
        // The interval alone is not enough: with an empty command there is nothing to repeat, so
        // the job must not start.
        Page page(QStringLiteral("PushButton"), textTo(obj("{'command':'','sendIntervalMs':500}")));
        auto *widget = page.as<PushButtonWidget>();
        QTest::mouseClick(widget->button(), Qt::LeftButton);
        QVERIFY(!widget->isPeriodicActive());
        // One notice per click, naming the missing content.
        QCOMPARE(page.notes.size(), 1);
        QVERIFY2(page.notes.first().contains(QStringLiteral("请配置发送内容")), qPrintable(page.notes.first()));
    }

    // The success notice follows a real send only; nothing to send still notifies.
    void sendNotification_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<bool>("notified");

        // "written" is what reaches the device and "notified" whether the configured notice
        // appears. The two part ways in the second row, where an empty command writes nothing but
        // still notifies.
        QTest::newRow("sent") << "GO" << false << QStringList{"GO"} << true;
        QTest::newRow("nothing to send") << "" << false << QStringList() << true;
        QTest::newRow("device refuses") << "GO" << true << QStringList() << false;
    }
    void sendNotification()
    {
        QFETCH(QString, command);
        QFETCH(bool, refuse);
        QFETCH(QStringList, written);
        QFETCH(bool, notified);

        QJsonObject props = textTo(obj("{'notify':true,'notifyTitle':'泵','notifyContent':'按钮已按下',"
                                       "'notifyType':'成功'}"));
        props.insert(QStringLiteral("command"), command);
        Page page(QStringLiteral("PushButton"), props);
        // Set before the click, because the send is tried during the click itself.
        page.link->refuse = refuse;
        QTest::mouseClick(page.as<PushButtonWidget>()->button(), Qt::LeftButton);
        QCOMPARE(page.takeWritten(), written);
        // A notice is recorded as title|content|type. Looking for this one entry leaves room for
        // others, such as an error after a refused send.
        QCOMPARE(page.notes.contains(QStringLiteral("泵|按钮已按下|成功")), notified);
    }

    void confirmedClickSendsAfterAccept()
    {
        Page page(QStringLiteral("PushButton"), textTo(obj("{'command':'GO','confirmBeforeSend':true}")));
        QTest::mouseClick(page.as<PushButtonWidget>()->button(), Qt::LeftButton);
        // The dialog is already there when the click returns, so it does not block the caller; the
        // command waits for the answer.
        QVERIFY(page.dialog());
        QCOMPARE(page.takeWritten(), QStringList());
        QVERIFY(page.answer(true));
        // Polled, as the send may follow the answer only after another pass of the event loop.
        QTRY_COMPARE(page.written(), QStringList{"GO"});
    }

    void ruleTriggerSendsOnceWithoutDialog()
    {
        Page page(QStringLiteral("PushButton"), textTo(obj("{'command':'GO','confirmBeforeSend':true}")));
        auto *widget = page.as<PushButtonWidget>();
        // The same properties made the click above open a dialog; a rule has nobody to ask, so it
        // sends at once.
        QVERIFY(widget->triggerFromRule());
        QVERIFY(!page.dialog());
        QCOMPARE(page.takeWritten(), QStringList{"GO"});

        // Once detached the trigger reports failure through its return value and sends nothing, so
        // a rule can tell that the press did not happen.
        widget->detachRuntime();
        QVERIFY(!widget->triggerFromRule());
        QCOMPARE(page.takeWritten(), QStringList());
    }

    // On a running surface: a rule presses a button without its dialog, and clearing the
    // page sends the release a held button owes.
    void onARunningSurface()
    {
        // The card with id c1 is the connection; the link added further down is registered under
        // the same id.
        QJsonArray widgets{obj("{'id':'c1','type':'TcpConfigCard','properties':{}}")};
        QJsonObject go{{"id", "go"}, {"type", "PushButton"},
                       {"properties", textTo(obj("{'command':'GO','confirmBeforeSend':true}"))},
                       {"geometry", obj("{'x':10,'y':10,'w':100,'h':30}")}};
        QJsonObject jog{{"id", "jog"}, {"type", "PushButton"}, {"properties", holdButton()},
                        {"geometry", obj("{'x':10,'y':50,'w':100,'h':30}")}};
        widgets << go << jog;
        Project project;
        project.widgets = widgets;
        // The rule fires when its condition turns from false to true. p starts at 0, so raising it
        // to 1 makes T['p'] > 0 rise once. The target is the id of the button, not its text.
        project.logic = QJsonDocument::fromJson(R"({"points":[{"name":"p","initialValue":0}],
            "rules":[{"trigger":"conditionRising","condition":"T['p'] > 0",
                      "actions":[{"kind":"triggerButton","target":"go"}]}]})")
                            .object();

        QWidget window;
        window.resize(400, 300);
        auto *surface = new RuntimeSurface(&window);
        surface->resize(400, 300);
        window.show();
        surface->loadPage(project, true);
        // The link can be added only after the page is loaded, since the hub it joins is taken
        // from the surface's context.
        RuntimeContext *context = surface->context();
        auto *link = new hubtest::FakeLink(context->commHub());
        context->commHub()->addLink(link, QStringLiteral("c1"));
        link->connectNow();

        // The rule has run by the time this returns, so the next checks need no waiting.
        QVERIFY(context->projectData()->setParameter(QStringLiteral("p"), QStringLiteral("1"), false, std::nullopt));
        QVERIFY(!context->confirmationDialog());
        // One single entry shows that the rule pressed the button once. This link records the raw
        // bytes, including the line ending.
        QCOMPARE(link->written, QByteArrayList{"GO\r\n"});
        // Leaves only the traffic of the held button for the comparisons below.
        link->written.clear();

        auto *button = qobject_cast<PushButtonWidget *>(context->widget(QStringLiteral("jog")));
        QVERIFY(button);
        QTest::mousePress(button->button(), Qt::LeftButton);
        QCOMPARE(link->written, QByteArrayList{"ON\r\n"});
        // The held button has to send its release while the link is still connected. The widget
        // belongs to the cleared page, so it is not used after this call; the link's record is.
        surface->clear();
        QCOMPARE(link->written, (QByteArrayList{"ON\r\n", "OFF\r\n"}));
    }

    // The designer's button only shows its look.
    void detachedClickSendsNothing()
    {
        // The last argument leaves the widget without a runtime. The hold properties make the
        // check strict, as an attached button would send on press and again on release.
        Page page(QStringLiteral("PushButton"), holdButton(), QJsonObject(), false);
        auto *widget = page.as<PushButtonWidget>();
        QTest::mouseClick(widget->button(), Qt::LeftButton);
        QVERIFY(!widget->isHeld());
        QCOMPARE(page.takeWritten(), QStringList());
    }

    void styleRebuildsOnlyOnChange()
    {
        Page page(QStringLiteral("PushButton"), textTo(obj("{'buttonStyle':'标准','text':'A'}")));
        auto *widget = page.as<PushButtonWidget>();
        // A QPointer tells whether this very button object survives each change of properties.
        QPointer<QPushButton> first = widget->button();
        // The unknown style is treated like the standard one already in use, so the button is kept
        // and only its text changes.
        widget->setProperties(textTo(obj("{'buttonStyle':'未知样式','text':'B'}")));
        QCOMPARE(widget->button(), first.data());
        QCOMPARE(first->text(), QStringLiteral("B"));
        widget->setProperties(textTo(obj("{'buttonStyle':'强调','text':'C'}")));
        // The old button is gone as soon as setProperties() returns, so a pointer taken from
        // button() must be fetched again after a style change.
        QVERIFY(!first);
        QCOMPARE(widget->button()->text(), QStringLiteral("C"));
        // The accent style must come with its own button class, not just with a changed text.
        QVERIFY(dynamic_cast<SableQt::PrimaryPushButton *>(widget->button()));
    }
};

QTEST_MAIN(TestPushButton)
#include "tst_pushbutton.moc"
