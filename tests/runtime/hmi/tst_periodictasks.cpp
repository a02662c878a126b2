/*
 * Runs periodic tasks on a real PeriodicSender and checks the button and the dialog that show
 * them. Each test builds a TaskRun, whose hub has one connected fake link, starts tasks by key,
 * and then finds the dialog and its parts by object name under a plain window. Changes go both
 * ways: the tests start and stop tasks on the sender and expect the table to follow, then click
 * the dialog's buttons and expect the sender's jobs to end. Most checks come straight after the
 * change, without the event loop; those that need a timer round or a deferred delete use the QTRY
 * macros.
 */
#include "core/command/commandresult.h"
#include "core/command/encodedcommand.h"
#include "gui/appdialog.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/view/itemviews.h"
#include "runtime/commhub.h"
#include "runtime/hmi/hmitestkit.h"
#include "runtime/hmi/panels/periodictaskspanel.h"
#include "runtime/hubtestkit.h"
#include "runtime/periodicsender.h"

#include <QPushButton>
#include <QTest>
#include <memory>

using namespace vtl;
using hmitest::column;

namespace {

// A fake link that can be made busy, so that rounds are skipped instead of sent.
class BusyLink : public hubtest::FakeLink
{
public:
    using FakeLink::FakeLink;
    bool busy = false;
    // Read at the moment a round is due, so a test can flip busy between two start() calls and
    // give each task a different first round.
    bool isBusy(const QString &) const override { return busy; }
};

// The hub is declared before the sender that holds its address, so the sender is destroyed first.
// The sender sits in a unique_ptr so that a test can end it early while the hub lives on.
struct TaskRun
{
    CommHub hub;
    std::unique_ptr<PeriodicSender> sender = std::make_unique<PeriodicSender>(&hub);
    BusyLink *link = nullptr;

    TaskRun()
    {
        link = new BusyLink(&hub);
        hub.addLink(link, QStringLiteral("c1"));
        link->connectNow();
    }
    // The title is the key in capitals, so key "a" appears as "A" in the table's first column. The
    // error text is dropped: a refused start shows only as false, which is why callers wrap this
    // in QVERIFY. With the default of 1000 ms a second round is not due while a short test runs.
    bool start(const QString &key, int intervalMs = 1000, PeriodicSender::Reencode reencode = {})
    {
        EncodedCommand command;
        command.kind = EncodedCommand::Bytes;
        command.bytes = QByteArray("AB");
        command.targetId = QStringLiteral("c1");
        QString error;
        return sender->start(key, key.toUpper(), command, QStringLiteral("HEX"), hub.targetsFor(command), intervalMs,
                             {}, &error, std::move(reencode));
    }
};

} // namespace

class TstPeriodicTasks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonCountsTasksAndHidesWithoutThem();
    void statusesFollowTheTask();
    void selectionStaysOnItsTaskAndStopsIt();
    void stopAllEmptiesTheList();
    void secondRequestRaisesTheOpenDialog();
    void dialogClosesWhenTheSenderGoes();
};

void TstPeriodicTasks::buttonCountsTasksAndHidesWithoutThem()
{
    TaskRun run;
    QWidget window;
    QPushButton *button = createPeriodicTasksButton(run.sender.get(), &window);
    QCOMPARE(button->objectName(), QStringLiteral("openPeriodicTasks"));
    // isHidden() reports an explicit hide, so it works although the window is never shown;
    // isVisible() would be false throughout.
    QVERIFY(button->isHidden());
    QVERIFY(run.start(QStringLiteral("a")));
    QCOMPARE(button->text(), QStringLiteral("周期任务 · 1"));
    QVERIFY(!button->isHidden());
    QVERIFY(run.start(QStringLiteral("b")));
    QCOMPARE(button->text(), QStringLiteral("周期任务 · 2"));
    run.sender->stopAll();
    QVERIFY(button->isHidden());
}

void TstPeriodicTasks::statusesFollowTheTask()
{
    TaskRun run;
    // Declared after run, so the window and its child dialog are destroyed before the sender they
    // watch.
    QWidget window;
    window.show();
    // start() makes its first round itself: busy is cleared right after the call, and the task has
    // still counted one skipped round.
    run.link->busy = true; // the first round is skipped: nothing sent yet
    QVERIFY(run.start(QStringLiteral("waiting")));
    run.link->busy = false;
    QVERIFY(run.start(QStringLiteral("running")));
    bool valid = true;
    // The lambda holds valid by reference, so changing the variable later changes what the
    // following rounds get. The 20 ms interval brings such a round quickly.
    QVERIFY(run.start(QStringLiteral("input"), 20, [&valid] {
        if (valid) {
            EncodedCommand command;
            command.kind = EncodedCommand::Bytes;
            command.bytes = QByteArray("CD");
            command.targetId = QStringLiteral("c1");
            return CommandResult::success(command);
        }
        return CommandResult::failure(QStringLiteral("温度不是数字"));
    }));
    showPeriodicTasksDialog(run.sender.get(), &window);
    auto *dialog = window.findChild<AppDialog *>(QStringLiteral("periodicTasksDialog"));
    QVERIFY(dialog);
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("periodicTasksTable"));
    QCOMPARE(column(table, 0), (QStringList{"WAITING", "RUNNING", "INPUT"}));
    QCOMPARE(column(table, 3), (QStringList{"等待首帧", "运行中", "运行中"}));
    QCOMPARE(column(table, 2), (QStringList{"1000", "1000", "20"}));
    // The one skipped round of the first task; its next one is a second away.
    QCOMPARE(table->item(0, 5)->text(), QStringLiteral("1"));
    QCOMPARE(table->currentRow(), 0); // the first row is selected on opening

    valid = false;
    // The failure arrives with a later round, so this has to run the event loop. The item is
    // fetched anew on each try.
    QTRY_COMPARE(table->item(2, 3)->text(), QStringLiteral("等待有效输入"));
    table->selectRow(2);
    auto *problem = dialog->findChild<SableQt::CaptionLabel *>(QStringLiteral("periodicTaskProblem"));
    QCOMPARE(problem->text(), QStringLiteral("温度不是数字"));
    // isVisibleTo() asks whether the label would show within the dialog, whatever the state of the
    // real window.
    QVERIFY(problem->isVisibleTo(dialog));
    auto *content = dialog->findChild<SableQt::PlainTextEdit *>(QStringLiteral("periodicTaskContent"));
    QVERIFY(!content->toPlainText().isEmpty());
    QVERIFY(content->isVisibleTo(dialog));
    // The running task has no problem text, so the label must hide again and not keep the message
    // of row 2.
    table->selectRow(1);
    QVERIFY(!problem->isVisibleTo(dialog));
    dialog->close();
}

void TstPeriodicTasks::selectionStaysOnItsTaskAndStopsIt()
{
    TaskRun run;
    QWidget window;
    window.show();
    for (const char *key : {"a", "b", "c"})
        QVERIFY(run.start(QLatin1String(key)));
    showPeriodicTasksDialog(run.sender.get(), &window);
    auto *dialog = window.findChild<AppDialog *>(QStringLiteral("periodicTasksDialog"));
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("periodicTasksTable"));
    auto *stop = dialog->findChild<QPushButton *>(QStringLiteral("stopPeriodicTask"));
    table->selectRow(2);
    QVERIFY(stop->isEnabled());
    // C moves from row 2 to row 1. The selection has to follow the task and not the row number, or
    // the stop button would act on the wrong task.
    run.sender->stop(QStringLiteral("a")); // a task before it ends
    QCOMPARE(column(table, 0), (QStringList{"B", "C"}));
    QCOMPARE(table->currentRow(), 1);
    QVERIFY(table->item(1, 0)->isSelected());

    stop->click();
    QCOMPARE(column(table, 0), QStringList{"B"});
    QVERIFY(!run.sender->hasJob(QStringLiteral("c")));
    // B takes no selection over from the stopped C, so a second click cannot stop a task nobody
    // chose.
    QVERIFY(table->selectedItems().isEmpty());
    QVERIFY(!stop->isEnabled());
    dialog->close();
}

void TstPeriodicTasks::stopAllEmptiesTheList()
{
    TaskRun run;
    QWidget window;
    window.show();
    QVERIFY(run.start(QStringLiteral("a")));
    QVERIFY(run.start(QStringLiteral("b")));
    showPeriodicTasksDialog(run.sender.get(), &window);
    auto *dialog = window.findChild<AppDialog *>(QStringLiteral("periodicTasksDialog"));
    auto *empty = dialog->findChild<SableQt::BodyLabel *>(QStringLiteral("periodicTasksEmpty"));
    auto *stopAll = dialog->findChild<QPushButton *>(QStringLiteral("stopAllPeriodicTasks"));
    QVERIFY(!empty->isVisibleTo(dialog));
    // The sender, the table, the empty note and the button are all checked with no event loop in
    // between, so they must update within the click.
    stopAll->click();
    QCOMPARE(run.sender->taskCount(), 0);
    QCOMPARE(dialog->findChild<QTableWidget *>(QStringLiteral("periodicTasksTable"))->rowCount(), 0);
    QVERIFY(empty->isVisibleTo(dialog));
    QVERIFY(!stopAll->isEnabled());
    dialog->close();
}

void TstPeriodicTasks::secondRequestRaisesTheOpenDialog()
{
    TaskRun run;
    QWidget window;
    window.show();
    // Without a sender the call must return without opening a dialog; the search by type alone
    // would find one of any name.
    showPeriodicTasksDialog(nullptr, &window);
    QVERIFY(!window.findChild<AppDialog *>());
    showPeriodicTasksDialog(run.sender.get(), &window);
    showPeriodicTasksDialog(run.sender.get(), &window);
    QCOMPARE(window.findChildren<AppDialog *>(QStringLiteral("periodicTasksDialog")).size(), 1);
}

void TstPeriodicTasks::dialogClosesWhenTheSenderGoes()
{
    TaskRun run;
    QWidget window;
    window.show();
    QVERIFY(run.start(QStringLiteral("a")));
    showPeriodicTasksDialog(run.sender.get(), &window);
    // QPointer turns null when the dialog is deleted, so the polls below never touch a dead
    // object.
    QPointer<AppDialog> dialog = window.findChild<AppDialog *>(QStringLiteral("periodicTasksDialog"));
    QVERIFY(dialog && dialog->isVisible());
    run.sender.reset();
    QTRY_VERIFY(!dialog || !dialog->isVisible());
    QTRY_VERIFY(!dialog); // deleted on close, its timer with it
}

QTEST_MAIN(TstPeriodicTasks)
#include "tst_periodictasks.moc"
