/*
 * Shows the periodic sends of a PeriodicSender: a button carrying their count, and a window-modal
 * dialog to inspect and stop them. The sender's changed signal updates the button and, while a
 * dialog is open, its table, which a timer also refreshes. A refresh copies each task into a row
 * and stores its serial, content and problem on the first cell; the details below the table and
 * the stop command read them from there, not from the sender. Serials, not row numbers, identify
 * tasks, because rows shift when a task ends.
 */
#include "runtime/hmi/panels/periodictaskspanel.h"

#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/tablelook.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/view/itemviews.h"
#include "runtime/periodicsender.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace vtl {

namespace {

constexpr int kTaskRefreshMs = 250;
// These roles are set on the item in column 0 only, so readers must go through selectedTask(),
// which returns that item whichever cell was clicked.
constexpr int kTaskIdRole = Qt::UserRole;
constexpr int kContentRole = Qt::UserRole + 1;
constexpr int kProblemRole = Qt::UserRole + 2;

QString panelText(const char *source)
{
    return QCoreApplication::translate("PeriodicTasks", source);
}

// The dialog's content and the behaviour behind it.
class PeriodicTasksView : public QObject
{
public:
    PeriodicTasksView(PeriodicSender *sender, AppDialog *dialog);

    void refresh();
    void updateDetails();
    void stopSelected();

    SableQt::TableWidget *table = nullptr;

private:
    QTableWidgetItem *selectedTask() const;

    // Guarded because the sender can be destroyed while the dialog still exists; refresh() and
    // stopSelected() then do nothing.
    QPointer<PeriodicSender> m_sender;
    SableQt::BodyLabel *m_empty = nullptr;
    SableQt::CaptionLabel *m_caption = nullptr;
    SableQt::PlainTextEdit *m_content = nullptr;
    SableQt::CaptionLabel *m_problem = nullptr;
    SableQt::PushButton *m_stop = nullptr;
    SableQt::PushButton *m_stopAll = nullptr;
};

PeriodicTasksView::PeriodicTasksView(PeriodicSender *sender, AppDialog *dialog)
    : QObject(dialog)
    , m_sender(sender)
{
    QWidget *view = dialog->view();
    table = new SableQt::TableWidget(view);
    table->setObjectName(QStringLiteral("periodicTasksTable"));
    setupTableView(table, 42);
    enableHorizontalWheel(table);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // refresh() fills cells by row index, and a sorting table could move a row between two of its
    // writes.
    table->setSortingEnabled(false);
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels({panelText("任务"), panelText("发送目标"), panelText("间隔(ms)"),
                                      panelText("状态"), panelText("已提交"), panelText("跳过")});
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(56);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    // 0 marks the stretched column, whose width the header works out; the loop below skips it.
    const int widths[] = {190, 0, 86, 108, 78, 68};
    for (int column = 0; column < 6; ++column) {
        if (widths[column] > 0)
            table->setColumnWidth(column, widths[column]);
    }
    dialog->viewLayout()->addWidget(table, 1);

    m_empty = new SableQt::BodyLabel(panelText("当前没有周期任务"), view);
    m_empty->setObjectName(QStringLiteral("periodicTasksEmpty"));
    dialog->viewLayout()->addWidget(m_empty);
    m_caption = new SableQt::CaptionLabel(panelText("最近组帧内容"), view);
    dialog->viewLayout()->addWidget(m_caption);
    m_content = new SableQt::PlainTextEdit(view);
    m_content->setObjectName(QStringLiteral("periodicTaskContent"));
    m_content->setReadOnly(true);
    m_content->setAccessibleName(m_caption->text());
    m_content->setFixedHeight(72);
    dialog->viewLayout()->addWidget(m_content);
    m_problem = new SableQt::CaptionLabel(view);
    m_problem->setObjectName(QStringLiteral("periodicTaskProblem"));
    m_problem->setWordWrap(true);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setTextColor(QColor(QStringLiteral("#c42b1c")), QColor(QStringLiteral("#ff99a4")));
    dialog->viewLayout()->addWidget(m_problem);

    auto *buttons = new QHBoxLayout;
    m_stop = new SableQt::PushButton(panelText("停止所选"), view);
    m_stop->setObjectName(QStringLiteral("stopPeriodicTask"));
    m_stopAll = new SableQt::PushButton(panelText("停止全部"), view);
    m_stopAll->setObjectName(QStringLiteral("stopAllPeriodicTasks"));
    buttons->addWidget(m_stop);
    buttons->addWidget(m_stopAll);
    buttons->addStretch(1);
    dialog->viewLayout()->addLayout(buttons);

    connect(sender, &QObject::destroyed, dialog, &QDialog::reject);
    connect(table, &QTableWidget::itemSelectionChanged, this, &PeriodicTasksView::updateDetails);
    connect(m_stop, &QAbstractButton::clicked, this, &PeriodicTasksView::stopSelected);
    connect(m_stopAll, &QAbstractButton::clicked, sender, &PeriodicSender::stopAll);
    connect(sender, &PeriodicSender::changed, this, &PeriodicTasksView::refresh);
    // Refreshes every 250 ms besides the changed signal, so the counters and the last content keep
    // up even when no signal announces them.
    auto *timer = new QTimer(dialog);
    connect(timer, &QTimer::timeout, this, &PeriodicTasksView::refresh);
    timer->start(kTaskRefreshMs);
}

QTableWidgetItem *PeriodicTasksView::selectedTask() const
{
    // selectedRows() reports a row only when all its columns are selected; a partly selected row
    // counts as no selection.
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : table->item(rows.first().row(), 0);
}

// Brings the table in line with the sender's tasks, reusing existing cells, and keeps the same
// task selected even if its row moved.
void PeriodicTasksView::refresh()
{
    if (!m_sender)
        return;
    const QTableWidgetItem *selected = selectedTask();
    // Read before the row count changes: shrinking the table deletes the items of the dropped
    // rows, and the selected one may be among them.
    const quint64 remembered = selected ? selected->data(kTaskIdRole).toULongLong() : 0;
    const QList<PeriodicSender::TaskInfo> tasks = m_sender->tasks();
    // Keeps itemSelectionChanged from running updateDetails() on half-filled rows; it is called
    // once at the end instead. The model's own signals still go out, so the view repaints.
    const bool wasBlocked = table->blockSignals(true);
    table->setRowCount(int(tasks.size()));
    int rowToSelect = -1;
    for (int row = 0; row < tasks.size(); ++row) {
        const PeriodicSender::TaskInfo &task = tasks.at(row);
        // A pending takeover wins over the sent count, and an error wins over both: a task with 5
        // sends and a lastError shows "等待有效输入", not "运行中".
        QString status = task.takeoverPending ? panelText("等待接管")
                         : task.sentCount > 0 ? panelText("运行中")
                                              : panelText("等待首帧");
        if (!task.lastError.isEmpty())
            status = panelText("等待有效输入");
        const QString texts[] = {task.label,
                                 task.targetsText.simplified(),
                                 QString::number(task.intervalMs),
                                 status,
                                 QString::number(task.sentCount),
                                 QString::number(task.failureCount)};
        for (int column = 0; column < 6; ++column) {
            QTableWidgetItem *item = table->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                table->setItem(row, column, item);
            }
            if (item->text() != texts[column])
                item->setText(texts[column]);
        }
        QTableWidgetItem *first = table->item(row, 0);
        first->setData(kTaskIdRole, QVariant::fromValue<quint64>(task.serial));
        first->setData(kContentRole, task.commandText);
        first->setData(kProblemRole, task.lastError);
        first->setToolTip(task.key);
        table->item(row, 1)->setToolTip(task.targetsText);
        if (task.serial == remembered)
            rowToSelect = row;
    }
    if (rowToSelect < 0) {
        // The remembered task is gone, or none was selected. With serials 7, 8, 9 and row 1
        // selected, the end of 8 puts 9 into row 1; a selection left there would make the stop
        // button act on 9.
        table->selectionModel()->clear();
    } else if (table->currentRow() != rowToSelect || !table->selectionModel()->hasSelection()) {
        // The task moved: if 7 ends while 8 is selected, 8 goes from row 1 to row 0 and the
        // selection follows it.
        table->selectRow(rowToSelect);
    }
    m_empty->setVisible(tasks.isEmpty());
    m_stopAll->setEnabled(!tasks.isEmpty());
    table->blockSignals(wasBlocked);
    updateDetails();
}

void PeriodicTasksView::updateDetails()
{
    const QTableWidgetItem *task = selectedTask();
    const QString content = task ? task->data(kContentRole).toString() : QString();
    // Setting the text resets the cursor, selection and scroll position, so an unchanged text is
    // left alone; otherwise the timer would undo a user's selection several times a second.
    if (m_content->toPlainText() != content)
        m_content->setPlainText(content);
    const bool showContent = task && !content.isEmpty();
    m_caption->setVisible(showContent);
    m_content->setVisible(showContent);
    const QString problem = task ? task->data(kProblemRole).toString() : QString();
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    m_stop->setEnabled(task != nullptr);
}

void PeriodicTasksView::stopSelected()
{
    const QTableWidgetItem *task = selectedTask();
    if (!task || !m_sender)
        return;
    // Copied first, since stopping can lead to a refresh that deletes this item. Clearing the
    // selection also empties the details and disables the stop button before the task goes.
    const quint64 id = task->data(kTaskIdRole).toULongLong();
    table->selectionModel()->clear();
    m_sender->stopBySerial(id);
}

} // namespace

QPushButton *createPeriodicTasksButton(PeriodicSender *sender, QWidget *parent)
{
    auto *button = new SableQt::PushButton(parent);
    button->setObjectName(QStringLiteral("openPeriodicTasks"));
    // Sender and button are the two ends of both connections, so the destruction of either drops
    // them and the captured raw pointers are not used afterwards.
    QObject::connect(sender, &PeriodicSender::changed, button, [sender, button] { updatePeriodicTasksButton(sender, button); });
    QObject::connect(button, &QAbstractButton::clicked, sender,
                     [sender, button] { showPeriodicTasksDialog(sender, dialogParentWindow(button)); });
    updatePeriodicTasksButton(sender, button);
    return button;
}

// Hides the button at a count of 0; with three tasks it reads "周期任务 · 3".
void updatePeriodicTasksButton(PeriodicSender *sender, QPushButton *button)
{
    if (!sender || !button)
        return;
    const qint64 count = sender->taskCount();
    button->setText(panelText("周期任务 · %1").arg(QString::number(count)));
    button->setVisible(count > 0);
}

void showPeriodicTasksDialog(PeriodicSender *sender, QWidget *parentWindow)
{
    if (!sender)
        return;
    if (parentWindow) {
        // One dialog per parent window: a visible one is brought forward instead of opening a
        // second. The name must match the one set below. Without a parent window there is no such
        // search, and a new dialog opens.
        auto *open = parentWindow->findChild<AppDialog *>(QStringLiteral("periodicTasksDialog"),
                                                          Qt::FindDirectChildrenOnly);
        if (open && open->isVisible()) {
            open->raise();
            activateWindowSafely(open);
            return;
        }
    }
    auto *dialog = new AppDialog(panelText("周期任务"), parentWindow);
    dialog->setObjectName(QStringLiteral("periodicTasksDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setContentSize(QSize(840, 455));
    dialog->hideCancelButton();
    dialog->yesButton()->setText(panelText("关闭"));
    // Owned by the dialog through its QObject parent, so it needs no delete here.
    auto *view = new PeriodicTasksView(sender, dialog);
    // Fills the rows first, as there is nothing to select before; this first refresh leaves the
    // table unselected, so the first task is then chosen to show its details.
    view->refresh();
    if (view->table->rowCount() > 0)
        view->table->selectRow(0);
    dialog->setWindowModality(Qt::WindowModal);
    // Returns at once, so the dialog outlives this call and relies on WA_DeleteOnClose to be
    // freed.
    dialog->open();
}

} // namespace vtl
