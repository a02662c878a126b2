#include "gui/longtask.h"
#include "core/common/spendcpu.h"

#include "kit/components/basic/label.h"
#include "kit/components/basic/progress.h"
#include "kit/components/buttons/button.h"
#include "kit/components/commandbar/commandbar.h"
#include "kit/components/dialogs/messageboxbase.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <memory>

namespace vtl {

namespace {

constexpr int kTextWidth = 380;

int s_minimumStepMs = 0;
int s_minimumWorkerJobMs = 0;
int s_widgetMadeMs = 0;
int s_treePlacedMs = 0;
int s_treeRemovedMs = 0;
int s_widgetWrittenMs = 0;
int s_widgetAttachedMs = 0;
int s_widgetFreedMs = 0;
int s_widgetDetachedMs = 0;
int s_messageOfferedUs = 0;
// Read by the scan wherever it runs, a worker too.
std::atomic<int> s_streamScannedUs{0};
int s_heapTrimMs = 0;
int s_itemPaintedUs = 0;
int s_widgetRenderedUs = 0;
// Tasks under way on the GUI thread (one may run inside another's turn).
int s_running = 0;

void spendCpu(int ms)
{
    spendCpuUs(qint64(ms) * 1000);
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

// The task's progress over the window: a title, what is being done, a bar and Cancel.
class LongTaskDialog final : public SableQt::MessageBoxBase
{
public:
    LongTaskDialog(const QString &title, QWidget *parent, std::function<void()> onCancel)
        : SableQt::MessageBoxBase(parent)
        , m_onCancel(std::move(onCancel))
    {
        setObjectName(QStringLiteral("longTaskDialog"));
        auto *heading = new SableQt::SubtitleLabel(title, this);
        heading->setObjectName(QStringLiteral("longTaskTitle"));
        m_text = new SableQt::BodyLabel(this);
        m_text->setObjectName(QStringLiteral("longTaskText"));
        m_text->setTextFormat(Qt::PlainText);
        m_text->setFixedWidth(kTextWidth);
        m_bar = new SableQt::ProgressBar(this, false);
        m_bar->setObjectName(QStringLiteral("longTaskBar"));
        m_busy = new SableQt::IndeterminateProgressBar(this, true);
        m_busy->setObjectName(QStringLiteral("longTaskBusyBar"));
        viewLayout()->addWidget(heading);
        viewLayout()->addWidget(m_text);
        viewLayout()->addWidget(m_bar);
        viewLayout()->addWidget(m_busy);
        m_bar->hide();

        yesButton()->hide();
        buttonLayout()->insertStretch(0, 1);
        cancelButton()->setText(LongTask::tr("取消"));
        cancelButton()->setObjectName(QStringLiteral("longTaskCancel"));
        setClosableOnMaskClicked(false);
    }

    void setProgress(const QString &text, qsizetype done, qsizetype total)
    {
        // Elided on the right, whole in the tool tip: a long file name must not widen the box.
        const QString shown = QFontMetrics(m_text->font()).elidedText(text, Qt::ElideRight, kTextWidth);
        if (shown != m_text->text()) {
            m_text->setText(shown);
            m_text->setToolTip(shown == text ? QString() : text);
        }
        const bool measured = total > 0;
        m_bar->setVisible(measured);
        m_busy->setVisible(!measured);
        if (measured) {
            // The bar counts in ints; what it shows is the share.
            constexpr qsizetype kSteps = 1000;
            m_bar->setRange(0, int(kSteps));
            m_bar->setValue(int(std::clamp<qsizetype>(done * kSteps / total, 0, kSteps)));
        }
    }

    void setCancellable(bool cancellable)
    {
        m_cancellable = cancellable;
        cancelButton()->setEnabled(cancellable && m_onCancel);
    }

    // Cancel, Escape and a close all come through here. The box goes with the task, which
    // stops at once.
    void reject() override
    {
        if (!m_onCancel || !m_cancellable)
            return;
        const std::function<void()> onCancel = std::move(m_onCancel);
        m_onCancel = nullptr;
        cancelButton()->setEnabled(false);
        onCancel();
    }

    // The window as it was when the box appeared, painted under the mask: drawn over a
    // translucent box, each change of the bar or the text would repaint what lies beneath,
    // a canvas of many live widgets, which can take longer than the slice of work itself.
    void setBackground(const QPixmap &window)
    {
        m_background = window;
        setAttribute(Qt::WA_OpaquePaintEvent, true);
        update();
    }

protected:
    // Without the fade of other boxes: each of its frames would repaint the whole window.
    void showEvent(QShowEvent *event) override
    {
        fitToWindow();
        QDialog::showEvent(event);
        cancelButton()->setFocus(Qt::OtherFocusReason);
    }

    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.fillRect(event->rect(), palette().color(QPalette::Window));
            painter.drawPixmap(0, 0, m_background);
        }
        SableQt::MessageBoxBase::paintEvent(event);
    }

private:
    QPixmap m_background;
    std::function<void()> m_onCancel;
    bool m_cancellable = true;
    SableQt::BodyLabel *m_text = nullptr;
    SableQt::ProgressBar *m_bar = nullptr;
    SableQt::IndeterminateProgressBar *m_busy = nullptr;
};

LongTask::LongTask(QWidget *over, const QString &title, int showDelayMs)
    : m_window(over ? over->window() : nullptr)
    , m_title(title)
    , m_showDelayMs(std::max(0, showDelayMs))
{
    m_started.start();
    m_slice.start();
    qApp->installEventFilter(this);
    ++s_running;
}

LongTask::~LongTask()
{
    --s_running;
    qApp->removeEventFilter(this);
    // Gone at once: a fade-out would keep the finished work's box over the window.
    delete m_dialog.data();
}

bool LongTask::anyRunning()
{
    return s_running > 0;
}

void LongTask::setCancellable(bool cancellable)
{
    m_cancellable = cancellable;
    if (m_dialog)
        m_dialog->setCancellable(cancellable);
}

void LongTask::setStep(const QString &text)
{
    m_step = text;
    m_counted = false;
    m_done = 0;
    m_total = 0;
    if (m_dialog)
        refreshDialog();
}

void LongTask::setCountedStep(const QString &format)
{
    setStep(format);
    m_counted = true;
}

void LongTask::setMinimumStepMsForTests(int stepMs, int workerJobMs)
{
    s_minimumStepMs = std::max(0, stepMs);
    s_minimumWorkerJobMs = std::max(0, workerJobMs);
}

void LongTask::setWorkCostForTests(int widgetMadeMs, int treePlacedMs, int treeRemovedMs, int widgetWrittenMs)
{
    s_widgetMadeMs = std::max(0, widgetMadeMs);
    s_treePlacedMs = std::max(0, treePlacedMs);
    s_treeRemovedMs = std::max(0, treeRemovedMs);
    s_widgetWrittenMs = std::max(0, widgetWrittenMs);
}

void LongTask::spendWidgetMadeCost()
{
    spendCpu(s_widgetMadeMs);
}

void LongTask::spendTreePlacedCost()
{
    spendCpu(s_treePlacedMs);
}

void LongTask::spendTreeRemovedCost()
{
    spendCpu(s_treeRemovedMs);
}

void LongTask::spendWidgetWrittenCost()
{
    spendCpu(s_widgetWrittenMs);
}

void LongTask::setRunCostForTests(int widgetAttachedMs, int widgetFreedMs, int messageOfferedUs, int widgetDetachedMs)
{
    s_widgetAttachedMs = std::max(0, widgetAttachedMs);
    s_widgetDetachedMs = std::max(0, widgetDetachedMs);
    s_widgetFreedMs = std::max(0, widgetFreedMs);
    s_messageOfferedUs = std::max(0, messageOfferedUs);
}

void LongTask::spendWidgetAttachedCost()
{
    spendCpu(s_widgetAttachedMs);
}

void LongTask::spendWidgetDetachedCost()
{
    spendCpu(s_widgetDetachedMs);
}

void LongTask::spendWidgetFreedCost()
{
    spendCpu(s_widgetFreedMs);
}

void LongTask::spendMessageOfferedCost()
{
    spendCpuUs(s_messageOfferedUs);
}

void LongTask::setScanCostForTests(int streamScannedUs)
{
    s_streamScannedUs = std::max(0, streamScannedUs);
}

void LongTask::spendStreamScannedCost()
{
    spendCpuUs(s_streamScannedUs);
}

void LongTask::setHeapTrimCostForTests(int trimMs)
{
    s_heapTrimMs = std::max(0, trimMs);
}

void LongTask::spendHeapTrimCost()
{
    spendCpuUs(qint64(s_heapTrimMs) * 1000);
}

void LongTask::setPaintCostForTests(int itemPaintedUs, int widgetRenderedUs)
{
    s_itemPaintedUs = std::max(0, itemPaintedUs);
    s_widgetRenderedUs = std::max(0, widgetRenderedUs);
}

void LongTask::spendItemPaintedCost()
{
    spendCpuUs(s_itemPaintedUs);
}

void LongTask::spendWidgetRenderedCost()
{
    spendCpuUs(s_widgetRenderedUs);
}

bool LongTask::proceed(qsizetype done, qsizetype total)
{
    if (s_minimumStepMs > 0)
        QThread::msleep(static_cast<unsigned long>(s_minimumStepMs));
    m_done = done;
    m_total = total;
    if (m_cancelled)
        return false;
    if (m_slice.elapsed() >= kSliceMs)
        turn();
    return !m_cancelled;
}

void LongTask::turn()
{
    refreshDialog();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_slice.restart();
}

void LongTask::refreshDialog()
{
    if (!m_dialog && m_started.elapsed() >= m_showDelayMs)
        showDialog();
    if (m_dialog) {
        const QString text =
            m_counted ? m_step.arg(QString::number(m_done), QString::number(m_total)) : m_step;
        m_dialog->setProgress(text, m_done, m_counted ? m_total : 0);
    }
}

bool LongTask::runOnWorker(std::function<void()> job)
{
    if (m_cancelled)
        return false;
    QEventLoop loop;
    if (s_minimumWorkerJobMs > 0) {
        job = [job = std::move(job), pause = s_minimumWorkerJobMs] {
            job();
            QThread::msleep(static_cast<unsigned long>(pause));
        };
    }
    QThread *worker = QThread::create(std::move(job));
    const QPointer<QThread> running(worker);
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    // A quick job is waited for, as if it ran here: only a slow one lets the window turn.
    if (worker->wait(QDeadlineTimer(kSliceMs)))
        return !m_cancelled;
    // A coarse timer may fire a little early, before the delay is over: it is then started
    // again for what is left, or the box would not show for the rest of the wait.
    QTimer show;
    show.setSingleShot(true);
    show.setTimerType(Qt::PreciseTimer);
    const auto showLater = [this, &show] {
        if (!m_dialog && !m_cancelled)
            show.start(int(std::max<qint64>(0, m_showDelayMs - m_started.elapsed())));
    };
    connect(&show, &QTimer::timeout, this, [this, showLater] {
        refreshDialog();
        showLater();
    });
    showLater();
    m_waiting = &loop;
    loop.exec();
    m_waiting = nullptr;
    m_slice.restart();
    if (!running || running->isFinished())
        return !m_cancelled;
    // Left to finish on its own; the program does not end under it.
    connect(qApp, &QCoreApplication::aboutToQuit, running, [running] {
        if (running)
            running->wait();
    });
    return false;
}

void LongTask::showDialog()
{
    if (!m_window)
        return;
    const QPixmap window = m_window->grab();
    m_dialog = new LongTaskDialog(m_title, m_window, [this] { cancel(); });
    m_dialog->setCancellable(m_cancellable);
    m_dialog->setBackground(window);
    m_dialog->show();
}

void LongTask::cancel()
{
    m_cancelled = true;
    if (m_waiting)
        m_waiting->quit();
}

QWidget *LongTask::openDialogReached(const QObject *receiver) const
{
    for (auto *widget = qobject_cast<const QWidget *>(receiver); widget; widget = widget->parentWidget()) {
        if (widget == m_dialog.data())
            return m_dialog;
        for (const QPointer<QDialog> &later : m_laterDialogs) {
            if (widget == later.data())
                return later;
        }
    }
    return nullptr;
}

void LongTask::holdAction(QAction *action)
{
    m_held = action;
    m_heldAsked = false;
}

bool LongTask::showsHeldAction(const QAbstractButton *button) const
{
    const auto *command = qobject_cast<const SableQt::CommandButton *>(button);
    return (command && command->action() == m_held) || m_held->associatedObjects().contains(button);
}

bool LongTask::asksHeldAction(QObject *watched, QEvent *event) const
{
    if (!m_held || !m_held->isEnabled())
        return false;
    // A dialog that appeared meanwhile takes its keys and clicks for itself.
    QWidget *dialog = openDialogReached(watched);
    if (dialog && dialog != m_dialog.data())
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // A text field takes such keys for itself (a paste there pastes its own text).
        if (key->isAutoRepeat() || qobject_cast<QLineEdit *>(watched) || qobject_cast<QAbstractSpinBox *>(watched)
            || qobject_cast<QPlainTextEdit *>(watched) || qobject_cast<QTextEdit *>(watched))
            return false;
        const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        return m_held->shortcuts().contains(pressed);
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (auto *button = qobject_cast<QAbstractButton *>(watched); button && !dialog)
        return showsHeldAction(button) && button->rect().contains(mouse->position().toPoint());
    // Once the box shows, its mask lies over the whole window and takes the click that the
    // user aimed at the button seen beneath it.
    if (!m_dialog || !m_window || watched != m_dialog->windowMask())
        return false;
    const QPoint at = mouse->globalPosition().toPoint();
    const QList<QAbstractButton *> buttons = m_window->findChildren<QAbstractButton *>();
    return std::any_of(buttons.cbegin(), buttons.cend(), [this, at](const QAbstractButton *button) {
        return button->isVisible() && !openDialogReached(button)
               && showsHeldAction(button) && button->rect().contains(button->mapFromGlobal(at));
    });
}

bool LongTask::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show) {
        auto *shown = qobject_cast<QDialog *>(watched);
        if (shown && shown != m_dialog && !m_laterDialogs.contains(shown))
            m_laterDialogs.append(shown);
        return false;
    }
    // The window stays while the task runs (its Cancel comes first).
    if (type == QEvent::Close) {
        if (!event->spontaneous() || watched != m_window)
            return false;
        event->ignore();
        return true;
    }
    // A window hands its input on to its widgets, where it is judged.
    if (!isUserInput(type) || qobject_cast<QWindow *>(watched))
        return false;
    if (!m_heldAsked && asksHeldAction(watched, event))
        m_heldAsked = true;
    if (openDialogReached(watched))
        return false;
    // Taken as the widget's own, the key can start no shortcut.
    if (type == QEvent::ShortcutOverride)
        event->accept();
    return true;
}

} // namespace vtl
