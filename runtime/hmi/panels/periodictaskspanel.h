#pragma once

class QPushButton;
class QWidget;

namespace vtl {

class PeriodicSender;

// "周期任务 · n" for the sender's running tasks, hidden while none runs; a click opens
// the task dialog over the button's window. The sender must not be null.
QPushButton *createPeriodicTasksButton(PeriodicSender *sender, QWidget *parent);
void updatePeriodicTasksButton(PeriodicSender *sender, QPushButton *button);
// The task list with counters, the latest content and problem of the selected task, and
// stop commands; a visible one of the window is raised instead. Closes when the run ends.
void showPeriodicTasksDialog(PeriodicSender *sender, QWidget *parentWindow);

} // namespace vtl
