#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QAction;
class QDialog;
class QEventLoop;
class QWidget;

namespace vtl {

class LongTaskDialog;

// A long task of a window: an open, a paste, an undo of the design page, the start of a page
// that runs. From its start no input reaches the window but
// the task's own dialog (and dialogs that appear while it runs, so that they can be
// answered); the dialog, with what is being done, how far it is and a Cancel button,
// appears only once the task has lasted the delay, so quick ones show nothing. The work
// runs in slices, and between two of them the window paints and its timers run.
class LongTask : public QObject
{
    Q_OBJECT

public:
    static constexpr int kShowDelayMs = 1000;
    // The longest a slice of work runs before the window turns.
    static constexpr int kSliceMs = 50;

    // The dialog covers the window of `over`; the title names the work.
    LongTask(QWidget *over, const QString &title, int showDelayMs = kShowDelayMs);
    ~LongTask() override;

    // What is being done now, shown as it stands under a busy bar.
    void setStep(const QString &text);
    // The same for a step that counts: %1 and %2 of the format take the part done and the
    // whole that proceed() reports, and a bar shows the share.
    void setCountedStep(const QString &format);
    // Called between two pieces of work. Once a slice has lasted its time, lets the window
    // turn and shows the dialog when the delay is over. False once the user has cancelled:
    // the caller then stops and takes back what it did.
    bool proceed(qsizetype done = 0, qsizetype total = 0);
    // proceed() as a function to hand to work that reports its own count; it lives as long as
    // this task.
    std::function<bool(qsizetype done, qsizetype total)> pacer()
    {
        return [this](qsizetype done, qsizetype total) { return proceed(done, total); };
    }
    // Runs the job on a worker thread while the window turns. False when the user cancelled
    // first: the job then runs to its end unseen, so it must own all it touches.
    bool runOnWorker(std::function<void()> job);
    bool isCancelled() const { return m_cancelled; }
    // Whether a task is under way: work of the window's own that can wait (a canvas painting
    // its widgets a share per turn) leaves the task's turns to the task.
    static bool anyRunning();
    // Past the point where the work can be taken back: the box offers no Cancel from here on,
    // and proceed() lets the window turn until the task ends.
    void setCancellable(bool cancellable);
    // The action's shortcut, or a click on a button that shows it (also through the box's mask
    // once the box covers the window), while the task runs is not lost with the rest of the
    // input: the task notes that it was asked for, and the caller acts on it once it is over.
    void holdAction(QAction *action);
    bool heldActionAsked() const { return m_heldAsked; }

    // Tests make a task long on any machine: each step between two proceed() calls, and each
    // job on the worker, then lasts at least this long. Zero (the default) adds nothing.
    static void setMinimumStepMsForTests(int stepMs, int workerJobMs = 0);
    // Tests also make the work itself long: each widget made (on the canvas or on a page that
    // runs), each tree put on the canvas and each taken off it, and each canvas widget written
    // out as a project entry, then costs at least this much of the process's CPU time wherever
    // it is done, so that work left out of the slices holds the window on any machine. Zero (the
    // default) adds nothing.
    static void setWorkCostForTests(int widgetMadeMs, int treePlacedMs = 0, int treeRemovedMs = 0,
                                    int widgetWrittenMs = 0);
    static void spendWidgetMadeCost();
    static void spendTreePlacedCost();
    static void spendTreeRemovedCost();
    static void spendWidgetWrittenCost();
    // The same for a page that runs and what goes with it: each widget attached to the run, each
    // detached from it at its stop, and each widget freed (on the canvas too) then costs at least
    // this much, and each received message offered to a binding this many microseconds, so that
    // work proportional to them left in one turn shows on any machine. Zero (the default) adds
    // nothing.
    static void setRunCostForTests(int widgetAttachedMs, int widgetFreedMs = 0, int messageOfferedUs = 0,
                                   int widgetDetachedMs = 0);
    static void spendWidgetAttachedCost();
    static void spendWidgetDetachedCost();
    static void spendWidgetFreedCost();
    static void spendMessageOfferedCost();
    // And each stream of a PDF scanned for its text this many microseconds, so that a scan
    // made on the window's thread holds it on any machine. Zero (the default) adds nothing.
    static void setScanCostForTests(int streamScannedUs);
    static void spendStreamScannedCost();
    // And each hand-back of freed memory to the system (a walk of the whole heap) this many
    // milliseconds, so that one made where it frees little shows. Zero (the default) adds nothing.
    static void setHeapTrimCostForTests(int trimMs);
    static void spendHeapTrimCost();
    // And each paint of a canvas widget's holder this many microseconds, so that a paint of a
    // whole large canvas in one turn holds the window on any machine, and each render of a
    // canvas widget's picture this many, so that a frame that renders more than its time allows
    // shows. Zero (the default) adds nothing.
    static void setPaintCostForTests(int itemPaintedUs, int widgetRenderedUs = 0);
    static void spendItemPaintedCost();
    static void spendWidgetRenderedCost();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void turn();
    void refreshDialog();
    void showDialog();
    void cancel();
    // The task's box or a dialog that appeared meanwhile, when the receiver lies in one.
    QWidget *openDialogReached(const QObject *receiver) const;
    bool showsHeldAction(const QAbstractButton *button) const;
    bool asksHeldAction(QObject *watched, QEvent *event) const;

    QPointer<QWidget> m_window;
    QString m_title;
    QString m_step;
    bool m_counted = false;
    int m_showDelayMs;
    qsizetype m_done = 0;
    qsizetype m_total = 0;
    bool m_cancelled = false;
    bool m_cancellable = true;
    QElapsedTimer m_started;
    QElapsedTimer m_slice;
    QPointer<LongTaskDialog> m_dialog;
    // Dialogs that appeared while the task runs: they take input too.
    QList<QPointer<QDialog>> m_laterDialogs;
    QEventLoop *m_waiting = nullptr;
    QPointer<QAction> m_held;
    bool m_heldAsked = false;
};

} // namespace vtl
